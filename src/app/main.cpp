#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

#include "ConsoleGeometry.h"
#include "Startup.h"
#include "panel/Fonts.h"

namespace {

// The console's table of places for the programs that drive it; nothing is shown, and no
// settings of the user's are read (the windows are made over an empty folder).
int PrintConsoleGeometry()
{
    QTemporaryDir empty;
    if (!empty.isValid()) {
        std::fprintf(stderr, "perumo: no temporary folder: %s\n", qPrintable(empty.errorString()));
        return 1;
    }
    Startup startup(empty.filePath(QStringLiteral("perumo.in4")));
    const QByteArray json = ConsoleGeometryJson(*startup.console());
    return std::fwrite(json.constData(), 1, size_t(json.size()), stdout) == size_t(json.size()) &&
                   std::fflush(stdout) == 0
               ? 0
               : 1;
}

} // namespace

int main(int argc, char **argv)
{
    panel::StartReadingFontConfiguration();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("perumo"));
    QApplication::setApplicationVersion(QStringLiteral(PERUMO_VERSION));
    if (QApplication::arguments().contains(QStringLiteral("--console-geometry")))
        return PrintConsoleGeometry();
    Startup startup;
    startup.Run();
    return app.exec();
}
