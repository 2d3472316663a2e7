#include <QApplication>

#include "Startup.h"
#include "panel/Fonts.h"

int main(int argc, char **argv)
{
    StartReadingFontConfiguration();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("perumo"));
    QApplication::setApplicationVersion(QStringLiteral(PERUMO_VERSION));
    Startup startup;
    startup.Run();
    return app.exec();
}
