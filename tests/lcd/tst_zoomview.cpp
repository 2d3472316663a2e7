// The zoom window keeps its scaled picture and scales only what changed: what it shows must be
// the whole picture scaled anew, frame after frame, at every zoom.

#include <QLabel>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

#include "fare/FareDisplay.h"
#include "lcd/Capture.h"
#include "lcd/DisplayStyles.h"
#include "lcd/LcdPanel.h"
#include "panel/ChimeiCtl_A.h"
#include "panel/Form1.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace lcd;

namespace {

QImage shown(QWidget &w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What the window's last paints left on the screen, partial paints and all.
QImage onScreen(QWidget &w)
{
    return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class tst_ZoomView : public QObject
{
    Q_OBJECT
private slots:
    void changedPartsScaledAlike_data();
    void changedPartsScaledAlike();
    void ledFramesMatchWholeScaling_data();
    void ledFramesMatchWholeScaling();
    void lcdPaintMatchesItsFrame_data();
    void lcdPaintMatchesItsFrame();
};

void tst_ZoomView::changedPartsScaledAlike_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QRect>("change"); // painted over between two frames
    for (int z : {1, 2, 4}) {
        QTest::addRow("zoom%d-corner-top-left", z) << z << QRect(0, 0, 1, 1);
        QTest::addRow("zoom%d-corner-bottom-right", z) << z << QRect(39, 19, 1, 1);
        QTest::addRow("zoom%d-column", z) << z << QRect(7, 0, 1, 20);
        QTest::addRow("zoom%d-block", z) << z << QRect(5, 3, 11, 9);
        QTest::addRow("zoom%d-none", z) << z << QRect();
    }
}

void tst_ZoomView::changedPartsScaledAlike()
{
    QFETCH(int, zoom);
    QFETCH(QRect, change);
    QImage a(40, 20, QImage::Format_RGB32);
    auto *rng = QRandomGenerator::global();
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            a.setPixel(x, y, rng->generate() | 0xFF000000);
    ZoomView view;
    view.setZoom(zoom);
    view.setPicture(a);
    view.show();
    QCOMPARE(shown(view), ScaleCrisp(a, zoom));
    QImage b = a.copy();
    for (int y = change.top(); y <= change.bottom(); ++y)
        for (int x = change.left(); x <= change.right(); ++x)
            b.setPixel(x, y, ~b.pixel(x, y) | 0xFF000000);
    view.setPicture(b);
    QCOMPARE(shown(view), ScaleCrisp(b, zoom));
    // A new zoom scales the whole picture again.
    view.setZoom(zoom == 4 ? 3 : zoom + 1);
    QCOMPARE(shown(view), ScaleCrisp(b, view.zoom()));
}

void tst_ZoomView::ledFramesMatchWholeScaling_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QString>("twist"); // what else happens while the name scrolls
    for (int z : {2, 3, 4})
        QTest::addRow("zoom%d", z) << z << QString();
    QTest::addRow("zoom4-thin-border") << 4 << u"thin-border"_s;
    // A label over the name: its pixels are the panel's, not the name's.
    QTest::addRow("zoom4-covered") << 4 << u"covered"_s;
    QTest::addRow("zoom3-renamed") << 3 << u"renamed"_s;
    QTest::addRow("zoom4-wraps") << 4 << u"wraps"_s;
    // The name's end leaves the top, and the blank inside stays blank.
    QTest::addRow("zoom4-leaves") << 4 << u"leaves"_s;
}

// The panel as the zoom window shows it, against the whole panel grabbed and scaled: a name
// scrolling step by step, fare cells changing, the stop lamp.
void tst_ZoomView::ledFramesMatchWholeScaling()
{
    QFETCH(int, zoom);
    QFETCH(QString, twist);
    QTemporaryDir dir;
    Form1 panel;
    fare::FareDisplayFanOut displays;
    DisplayStyles styles(panel, displays, {}, dir.filePath(u"d.ini"_s));
    // As the program connects the panel's paints and lamp.
    connect(&panel, &Form1::painted, &styles, &DisplayStyles::ledPainted);
    connect(&styles, &DisplayStyles::stopLampChanged, &panel, &Form1::setStopLamp);
    ChimeiCtl_A &chimei = *panel.ChimeiCtl;
    if (twist == u"thin-border")
        chimei.setAppearance(0);
    if (twist == u"covered") {
        auto *label = new QLabel(u"回送"_s, &panel);
        label->setAutoFillBackground(true);
        label->setGeometry(QRect(chimei.pos() + QPoint(5, 60), QSize(40, 20)));
        label->show();
    }
    panel.show();
    styles.start();
    LcdSettings s = styles.settings();
    s.zoom = zoom;
    styles.setSettings(s);
    QCOMPARE(styles.zoomView().zoom(), zoom);
    // Moved by hand only: the timer waits out a long hold.
    chimei.setScrollStartWait(1'000'000);
    chimei.setSpeed(40);
    chimei.SetChimei(u"県立中央病院前東口バス停"_s);
    settle();
    QCOMPARE(shown(styles.zoomView()), ScaleCrisp(shown(panel), zoom));
    settle();
    chimei.advanceScroll(1'000'000ms);
    // Jumping back past the end, with no hold there: frames of 97 pixels and more.
    const int pixels = twist == u"wraps" ? 97 : 1;
    if (twist == u"wraps")
        chimei.setScrollStartWait(0);
    const auto step = std::chrono::microseconds(250);
    if (twist == u"leaves")
        chimei.advanceScroll(step * 1850); // its last 14 rows left in sight
    for (int frame = 0; frame < 6; ++frame) {
        chimei.advanceScroll(step * (frame + 1) * 5 * pixels);
        if (frame == 2)
            panel.Degit[5]->setValue(QVariant::fromValue<qint16>(qint16(230)));
        if (frame == 3 && twist == u"renamed")
            chimei.SetChimei(u"市立美術館前広場北口バス停"_s);
        if (frame == 4) {
            panel.Degit[72]->setValue(QVariant::fromValue<qint16>(qint16(1450)));
            styles.pressStopButton();
            QVERIFY(panel.stopLamp()->isVisible());
        }
        settle();
        // First what the paints left on the screen: a grab paints the panel's parts anew,
        // and the zoom window would take them up as changes of its own.
        QCOMPARE(onScreen(styles.zoomView()), ScaleCrisp(onScreen(panel), zoom));
        QCOMPARE(onScreen(panel), shown(panel));
        QCOMPARE(shown(styles.zoomView()), ScaleCrisp(shown(panel), zoom));
        settle();
    }
    QVERIFY(twist == u"renamed" || chimei.canvasTop() < 0);
}

void tst_ZoomView::lcdPaintMatchesItsFrame_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<qint64>("ms"); // into the name's cycle
    for (int z : {1, 4})
        for (qint64 ms : {0, 500, 1700, 2900, 4100, 9000, 15000})
            QTest::addRow("zoom%d-%lldms", z, ms) << z << ms;
}

// The screen as painted (the name strip over the pane, the background around it) against the
// whole frame composed in one piece, while names fit, scroll and change language.
void tst_ZoomView::lcdPaintMatchesItsFrame()
{
    QFETCH(int, zoom);
    QFETCH(qint64, ms);
    LcdPanel panel;
    panel.setZoom(zoom);
    LcdContent c;
    c.names = {u"県立中央病院前東口バス停留所前広場"_s, u"けんりつちゅうおうびょういんまえ"_s,
               u"Prefectural Central Hospital East Gate"_s, u"市政府"_s,
               u"현립중앙병원 동쪽 입구"_s};
    panel.setContent(c);
    panel.seekPane(ms);
    QCOMPARE(shown(panel), panel.frame().convertToFormat(QImage::Format_RGB32));
}

QTEST_MAIN(tst_ZoomView)
#include "tst_zoomview.moc"
