#pragma once

// Asks the window to close, as a window manager's close button does.
bool SendDeleteWindow(const char *display, unsigned long window);
