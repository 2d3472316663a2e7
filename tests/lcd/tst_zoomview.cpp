// The zoom window keeps its scaled picture and scales only what changed: what it shows must be
// the whole picture scaled anew, frame after frame, at every zoom.

#include <QLabel>
#include <QRandomGenerator>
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
    for (int z : {2, 3, 4})
        QTest::addRow("zoom%d", z) << z;
}

// The panel as the zoom window shows it, against the whole panel grabbed and scaled: a name
// scrolling step by step, fare cells changing, the stop lamp.
void tst_ZoomView::ledFramesMatchWholeScaling()
{
    QFETCH(int, zoom);
    QTemporaryDir dir;
    Form1 panel;
    QWidget console;
    FareDisplayFanOut displays;
    DisplayStyles styles(panel, console, displays, {}, dir.filePath(u"d.ini"_s));
    connect(&styles, &DisplayStyles::stopLampChanged, &panel, &Form1::setStopLamp);
    panel.show();
    styles.start();
    LcdSettings s = styles.settings();
    s.zoom = zoom;
    styles.setSettings(s);
    QCOMPARE(styles.zoomView().zoom(), zoom);
    ChimeiCtl_A &chimei = *panel.ChimeiCtl;
    // Moved by hand only: the timer waits out a long hold.
    chimei.setScrollStartWait(1'000'000);
    chimei.setSpeed(40);
    chimei.SetChimei(u"県立中央病院前東口バス停"_s);
    settle();
    QCOMPARE(shown(styles.zoomView()), ScaleCrisp(shown(panel), zoom));
    chimei.advanceScroll(1'000'000ms);
    for (int frame = 0; frame < 6; ++frame) {
        chimei.advanceScroll(std::chrono::microseconds(250) * (frame + 1) * 5);
        if (frame == 2)
            panel.Degit[5]->setValue(QVariant::fromValue<qint16>(qint16(230)));
        if (frame == 4) {
            panel.Degit[72]->setValue(QVariant::fromValue<qint16>(qint16(1450)));
            styles.pressStopButton();
            QVERIFY(panel.stopLamp()->isVisible());
        }
        settle();
        QCOMPARE(shown(styles.zoomView()), ScaleCrisp(shown(panel), zoom));
    }
    QVERIFY(chimei.canvasTop() < 0);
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
