// The yardstick for start-up: a bare Qt program that shows two windows of perumo's sizes
// and kinds (a frameless one and a tool window) and nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget panel(nullptr, Qt::Window | Qt::FramelessWindowHint);
    panel.setWindowTitle(QStringLiteral("bare panel"));
    panel.setFixedSize(827, 284);
    QWidget console(nullptr, Qt::Tool);
    console.setWindowTitle(QStringLiteral("bare console"));
    console.setFixedSize(353, 173);
    console.show();
    panel.show();
    return app.exec();
}
