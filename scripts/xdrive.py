"""The X side of driving the real perumo: windows by title, clicks and keys through XTest,
pixels read back from the windows, and a _NET_WM_PING round trip that tells the program has
handled everything sent before it. Plain ctypes over libX11 and libXtst, so nothing beyond
the X libraries the program itself needs is installed."""

import ctypes
import ctypes.util
import time

_x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
_xtst = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst") or "libXtst.so.6")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent),
                ("pad", ctypes.c_long * 24)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", Window), ("class_", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XImage(ctypes.Structure):
    pass


_DestroyImage = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(XImage))
XImage._fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                   ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                   ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                   ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                   ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                   ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                   ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                   ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p),
                   ("destroy_image", _DestroyImage), ("get_pixel", ctypes.c_void_p),
                   ("put_pixel", ctypes.c_void_p), ("sub_image", ctypes.c_void_p),
                   ("add_pixel", ctypes.c_void_p)]

_x.XOpenDisplay.restype = ctypes.c_void_p
_x.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x.XDefaultRootWindow.restype = Window
_x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x.XInternAtom.restype = Atom
_x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                          ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
_x.XFree.argtypes = [ctypes.c_void_p]
_x.XGetWindowProperty.argtypes = [ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long,
                                  ctypes.c_int, Atom, ctypes.POINTER(Atom),
                                  ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                  ctypes.POINTER(ctypes.c_ulong),
                                  ctypes.POINTER(ctypes.c_void_p)]
_x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
_x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                     ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(Window)]
_x.XSelectInput.argtypes = [ctypes.c_void_p, Window, ctypes.c_long]
_x.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long,
                          ctypes.POINTER(XEvent)]
_x.XPending.argtypes = [ctypes.c_void_p]
_x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
_x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x.XFlush.argtypes = [ctypes.c_void_p]
_x.XConnectionNumber.argtypes = [ctypes.c_void_p]
_x.XGetImage.restype = ctypes.POINTER(XImage)
_x.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                         ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x.XStringToKeysym.restype = ctypes.c_ulong
_x.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x.XKeysymToKeycode.restype = ctypes.c_ubyte
_x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x.XSetInputFocus.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_ulong]
_xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                       ctypes.c_ulong]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

# A window may go away between finding it and using it; such errors are answered, not fatal.
_ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_errors = _ErrorHandler(lambda display, error: 0)
_x.XSetErrorHandler.argtypes = [_ErrorHandler]
_x.XSetErrorHandler(_ignore_errors)

CLIENT_MESSAGE = 33
STRUCTURE_NOTIFY = 1 << 17
IS_VIEWABLE = 2
Z_PIXMAP = 2


class Display:
    def __init__(self, name):
        self.d = _x.XOpenDisplay(name.encode())
        if not self.d:
            raise RuntimeError(f"cannot open display {name}")
        self.root = _x.XDefaultRootWindow(self.d)
        self.utf8 = self.atom("UTF8_STRING")
        self.net_wm_name = self.atom("_NET_WM_NAME")
        self.wm_protocols = self.atom("WM_PROTOCOLS")
        self.wm_delete = self.atom("WM_DELETE_WINDOW")
        self.net_wm_ping = self.atom("_NET_WM_PING")
        # The program answers a ping by sending it on to the root window.
        _x.XSelectInput(self.d, self.root, STRUCTURE_NOTIFY)
        self.ping_serial = 0

    def atom(self, name):
        return _x.XInternAtom(self.d, name.encode(), 0)

    def sync(self):
        _x.XSync(self.d, 0)

    def top_windows(self):
        """(window, title) of every mapped top-level window that is not a popup."""
        root, parent = Window(), Window()
        children = ctypes.POINTER(Window)()
        n = ctypes.c_uint()
        if not _x.XQueryTree(self.d, self.root, ctypes.byref(root), ctypes.byref(parent),
                             ctypes.byref(children), ctypes.byref(n)):
            return []
        ids = [children[i] for i in range(n.value)]
        if children:
            _x.XFree(children)
        out = []
        for w in ids:
            a = self.attributes(w)
            if a is None or a.map_state != IS_VIEWABLE or a.override_redirect:
                continue
            out.append((w, self.title(w)))
        return out

    def attributes(self, w):
        a = XWindowAttributes()
        if not _x.XGetWindowAttributes(self.d, w, ctypes.byref(a)):
            return None
        return a

    def title(self, w):
        kind, fmt = Atom(), ctypes.c_int()
        n, after = ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if _x.XGetWindowProperty(self.d, w, self.net_wm_name, 0, 1024, 0, self.utf8,
                                 ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(n),
                                 ctypes.byref(after), ctypes.byref(data)) != 0:
            return ""
        if not data.value:
            return ""
        text = ctypes.string_at(data.value, n.value).decode("utf-8", "replace")
        _x.XFree(data)
        return text

    def find(self, title, timeout=30.0):
        end = time.monotonic() + timeout
        while True:
            for w, t in self.top_windows():
                if t == title:
                    return w
            if time.monotonic() > end:
                return None
            time.sleep(0.05)

    def origin(self, w):
        x, y, child = ctypes.c_int(), ctypes.c_int(), Window()
        _x.XTranslateCoordinates(self.d, w, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                 ctypes.byref(child))
        return x.value, y.value

    def size(self, w):
        a = self.attributes(w)
        return (a.width, a.height) if a else (0, 0)

    def click(self, w, x, y):
        ox, oy = self.origin(w)
        _xtst.XTestFakeMotionEvent(self.d, -1, ox + x, oy + y, 0)
        _xtst.XTestFakeButtonEvent(self.d, 1, 1, 0)
        _xtst.XTestFakeButtonEvent(self.d, 1, 0, 0)
        self.sync()

    def key(self, w, name):
        """Focuses w and presses the key of the X keysym name."""
        code = _x.XKeysymToKeycode(self.d, _x.XStringToKeysym(name.encode()))
        _x.XSetInputFocus(self.d, w, 1, 0)  # RevertToPointerRoot, CurrentTime
        self.sync()
        time.sleep(0.05)
        _xtst.XTestFakeKeyEvent(self.d, code, 1, 0)
        _xtst.XTestFakeKeyEvent(self.d, code, 0, 0)
        self.sync()

    def delete_window(self, w):
        """Asks the window to close, as a window manager's close button does."""
        e = XEvent()
        e.xclient.type = CLIENT_MESSAGE
        e.xclient.window = w
        e.xclient.message_type = self.wm_protocols
        e.xclient.format = 32
        e.xclient.l[0] = self.wm_delete
        e.xclient.l[1] = 0
        _x.XSendEvent(self.d, w, 0, 0, ctypes.byref(e))
        self.sync()

    def ping(self, w, timeout=2.0):
        """Seconds until the program has answered a ping sent after everything before it;
        None when it does not answer within timeout."""
        self.ping_serial += 1
        stamp = 0x5000 + self.ping_serial
        e = XEvent()
        e.xclient.type = CLIENT_MESSAGE
        e.xclient.window = w
        e.xclient.message_type = self.wm_protocols
        e.xclient.format = 32
        e.xclient.l[0] = self.net_wm_ping
        e.xclient.l[1] = stamp
        e.xclient.l[2] = w
        start = time.monotonic()
        _x.XSendEvent(self.d, w, 0, 0, ctypes.byref(e))
        self.sync()
        got = XEvent()
        while True:
            while _x.XPending(self.d):
                _x.XNextEvent(self.d, ctypes.byref(got))
                c = got.xclient
                if (got.type == CLIENT_MESSAGE and c.message_type == self.wm_protocols and
                        c.l[0] == self.net_wm_ping and c.l[1] == stamp):
                    return time.monotonic() - start
            elapsed = time.monotonic() - start
            if elapsed > timeout:
                return None
            time.sleep(0.005)

    def grab(self, w, x, y, width, height):
        """The pixels of a rectangle of the window as bytes (32-bit pixels); None when the
        window cannot be read."""
        img = _x.XGetImage(self.d, w, x, y, width, height, 0xFFFFFFFF, Z_PIXMAP)
        if not img:
            return None
        im = img.contents
        data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        im.destroy_image(img)
        return data
