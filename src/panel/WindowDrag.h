#pragma once
// Moving a frameless display window by dragging its surface: the window system moves it
// where it can (so the drag stays smooth and knows the screen edges), and the window follows
// the mouse itself where it cannot. The move starts only once the pointer has travelled the
// platform's drag distance with the button held: a window manager handed a move on a mere
// click keeps the window on the mouse after the button is up. The window catches up with
// that distance by hand before the window system takes over.

#include <QPoint>

#include <functional>

class QMouseEvent;
class QWidget;
class QWindow;

namespace panel {

class WindowDrag
{
public:
    // Asks the window system to move the window; false where it cannot.
    using SystemMove = std::function<bool(QWindow *)>;

    WindowDrag();
    explicit WindowDrag(SystemMove systemMove);

    // A left press on the window's own surface may start a move.
    void press(QWidget *window, QMouseEvent *event);
    void move(QWidget *window, QMouseEvent *event);
    void release(QMouseEvent *event);

private:
    SystemMove m_systemMove;
    bool m_pressed = false;  // left button down, the move not yet started
    bool m_catching = false; // past the drag distance, the window system not yet asked
    bool m_dragging = false; // the window follows the mouse itself
    QPoint m_asked;          // where the window was last moved while catching up
    QPoint m_startGlobal;
    QPoint m_startPos;
};

} // namespace panel
