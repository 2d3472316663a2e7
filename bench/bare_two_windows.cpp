// The yardstick for start-up: a bare Qt program that shows two windows of perumo's sizes
// and kinds (a frameless one and a tool window) and nothing else. With --text each window
// also shows one line of Japanese in the IPA fonts, the least any window with Japanese text
// pays (reading the font configuration and loading a font); bench.sh prints it beside the
// budget's ratio, for scale.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    QWidget panel(nullptr, Qt::Window | Qt::FramelessWindowHint);
    panel.setWindowTitle(QStringLiteral("bare panel"));
    panel.setFixedSize(827, 284);
    QWidget console(nullptr, Qt::Tool);
    console.setWindowTitle(QStringLiteral("bare console"));
    console.setFixedSize(353, 173);
    QLabel words(QStringLiteral("整理券 運賃"));
    QLabel caption(QStringLiteral("系統設定"));
    if (text) {
        words.setParent(&panel);
        words.setFont(QFont(QStringLiteral("IPAPGothic"), 12));
        caption.setParent(&console);
        caption.setFont(QFont(QStringLiteral("IPAGothic"), 9));
    }
    console.show();
    panel.show();
    return app.exec();
}
