// Kept apart from the Qt sources: Xlib's macros (None, Bool, Status) clash with Qt's names.
#include "XWindows.h"

#include <X11/Xlib.h>

namespace {

bool g_xError = false;

int RecordError(Display *, XErrorEvent *)
{
    g_xError = true;
    return 0;
}

} // namespace

bool SendDeleteWindow(const char *display, unsigned long window)
{
    Display *d = XOpenDisplay(display);
    if (!d)
        return false;
    // What a window manager sends when the user presses a window's close button.
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = Window(window);
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d, Window(window), False, NoEventMask, &ev) != 0;
    XFlush(d);
    XCloseDisplay(d);
    return sent;
}

QRect OuterRect(const char *display, unsigned long window)
{
    Display *d = XOpenDisplay(display);
    if (!d)
        return {};
    const auto previous = XSetErrorHandler(RecordError);
    g_xError = false;
    // Up to the root's child: the frame a window manager put the window in, or the window.
    Window w = Window(window);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    while (XQueryTree(d, w, &root, &parent, &children, &count)) {
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            break;
        w = parent;
    }
    QRect r;
    XWindowAttributes a;
    if (!g_xError && XGetWindowAttributes(d, w, &a)) {
        // Relative to the root, with the X border on both sides.
        r = QRect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
    }
    XSync(d, False);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return g_xError ? QRect() : r;
}

QRect ClientRect(const char *display, unsigned long window)
{
    Display *d = XOpenDisplay(display);
    if (!d)
        return {};
    const auto previous = XSetErrorHandler(RecordError);
    g_xError = false;
    QRect r;
    XWindowAttributes a;
    Window child = 0;
    int x = 0, y = 0;
    if (XGetWindowAttributes(d, Window(window), &a) &&
        XTranslateCoordinates(d, Window(window), a.root, 0, 0, &x, &y, &child))
        r = QRect(x, y, a.width, a.height);
    XSync(d, False);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return g_xError ? QRect() : r;
}

bool WindowManagerRunning(const char *display)
{
    Display *d = XOpenDisplay(display);
    if (!d)
        return false;
    // Only a window manager redirects the root's children. Asked for, not tried: a probe that
    // took the redirect itself, however briefly, could turn away a window manager starting.
    XWindowAttributes a;
    const bool running = XGetWindowAttributes(d, DefaultRootWindow(d), &a) &&
                         (a.all_event_masks & SubstructureRedirectMask) != 0;
    XCloseDisplay(d);
    return running;
}
