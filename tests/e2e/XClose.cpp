// Kept apart from the Qt sources: Xlib's macros (None, Bool, Status) clash with Qt's names.
#include "XClose.h"

#include <X11/Xlib.h>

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
