#pragma once
// Where the console's controls stand, in pixels inside the console window, by their names:
// the one table that programs driving the real console (the end-to-end test, the soak, the
// benchmarks) click and read by. It is taken from the console's own widgets, so it cannot
// drift from the layout; `perumo --console-geometry` prints it.

#include <QByteArray>
#include <QRect>
#include <QString>

#include <vector>

class frmCtl;

struct ConsoleControlPlace
{
    QString name; // the control's name in the code: "CommandButton1[10]", "cmdTapeStop"
    QRect rect;   // inside the console window
};

std::vector<ConsoleControlPlace> ConsoleGeometry(const frmCtl &console);
// {"console": [w, h], "controls": {"name": [x, y, w, h], ...}}, the console closed.
QByteArray ConsoleGeometryJson(const frmCtl &console);
