#pragma once
// What the end-to-end test asks of the X server directly, as a window manager would see it.

#include <QRect>

// Asks the window to close, as a window manager's close button does.
bool SendDeleteWindow(const char *display, unsigned long window);
// The window's outer rectangle on the screen: its window manager's frame with the borders, or
// the window itself when nothing frames it. Empty when the window is not there.
QRect OuterRect(const char *display, unsigned long window);
// The window's own rectangle on the screen, without any frame.
QRect ClientRect(const char *display, unsigned long window);
// Whether a window manager runs on the display.
bool WindowManagerRunning(const char *display);
