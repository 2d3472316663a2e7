#include <QApplication>

#include "Startup.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Startup startup;
    startup.Run();
    return app.exec();
}
