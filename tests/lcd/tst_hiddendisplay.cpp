// Of the two display styles only the one chosen is shown; the other keeps being driven but
// holds no timer and paints nothing until it is shown again, when it takes up where its clock
// stands.

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "fare/FareDisplay.h"
#include "lcd/DisplayStyles.h"
#include "lcd/LcdPanel.h"
#include "panel/ChimeiCtl_A.h"
#include "panel/Form1.h"

using namespace Qt::StringLiterals;
using namespace lcd;

// Lets addColumn and QFETCH carry the enum; it has to stand at global scope, ahead of its first
// use there.
Q_DECLARE_METATYPE(lcd::DisplayStyle)

namespace {

const QString kLongName = u"県立中央病院前東口バス停留所前広場"_s;

std::vector<StopRecord> stops()
{
    std::vector<StopRecord> out;
    for (int r = 0; r < 2; ++r) {
        StopRecord s;
        s.name = r == 0 ? kLongName : u"市役所前"_s;
        s.ticketNumber = qint16(r + 1);
        s.values[0] = qint16(100 + 50 * r);
        out.push_back(s);
    }
    return out;
}

// An object that is itself a root counts as inside; the walk ends at an object with no parent.
bool within(const QObject *o, const std::vector<const QObject *> &roots)
{
    for (; o; o = o->parent())
        if (std::find(roots.begin(), roots.end(), o) != roots.end())
            return true;
    return false;
}

// findChildren goes down through all descendants but finds QTimer objects only. A timer started
// with startTimer() is not counted here; its events show up in EventCount.
int activeTimers(const std::vector<const QObject *> &roots)
{
    int n = 0;
    for (const QObject *root : roots)
        for (const QTimer *t : root->findChildren<QTimer *>())
            n += t->isActive();
    return n;
}

// Timer and paint events that reach a display's objects.
class EventCount : public QObject
{
public:
    explicit EventCount(std::vector<const QObject *> roots)
        : m_roots(std::move(roots))
    {
        // On the application the filter sees the events of every object in this thread, including
        // objects made after it was installed; within() picks out the display's own.
        qApp->installEventFilter(this);
    }
    ~EventCount() override { qApp->removeEventFilter(this); }
    int timers = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A QTimer receives its own timer event, so its chain of parents leads up to the display
        // that owns it.
        if ((event->type() == QEvent::Timer || event->type() == QEvent::Paint) &&
            within(watched, m_roots))
            ++(event->type() == QEvent::Timer ? timers : paints);
        // Counted and passed on: returning true would swallow the event and stop the very activity
        // being measured.
        return false;
    }

private:
    std::vector<const QObject *> m_roots;
};

} // namespace

class tst_HiddenDisplay : public QObject
{
    Q_OBJECT
private slots:
    void hiddenDisplayRunsNoTimer_data();
    void hiddenDisplayRunsNoTimer();
};

void tst_HiddenDisplay::hiddenDisplayRunsNoTimer_data()
{
    QTest::addColumn<DisplayStyle>("style");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("ledWatched"); // the display looked at: the LED panel or the LCD
    for (const DisplayStyle style : {DisplayStyle::Led, DisplayStyle::Lcd})
        for (const int zoom : {1, 4})
            for (const bool led : {true, false}) {
                // The display looked at is shown when both sides agree: the LCD (led false) under
                // the LCD style gives false == false, so shown.
                const bool shown = led == (style == DisplayStyle::Led);
                QTest::addRow("%s-zoom%d-%s-%s", style == DisplayStyle::Led ? "LED" : "LCD", zoom,
                              led ? "led" : "lcd", shown ? "shown" : "hidden")
                    << style << zoom << led;
            }
}

void tst_HiddenDisplay::hiddenDisplayRunsNoTimer()
{
    QFETCH(DisplayStyle, style);
    QFETCH(int, zoom);
    QFETCH(bool, ledWatched);
    const bool shown = ledWatched == (style == DisplayStyle::Led);

    QTemporaryDir dir;
    Form1 panel;
    fare::FareDisplayFanOut displays;
    DisplayStyles styles(panel, displays, {}, dir.filePath(u"d.ini"_s));
    connect(&panel, &Form1::painted, &styles, &DisplayStyles::ledPainted);
    panel.show();
    styles.start();
    LcdSettings s = styles.settings();
    s.style = style;
    s.zoom = zoom;
    s.intervalMs = 1000;
    styles.setSettings(s);
    QCOMPARE(styles.settings().zoom, zoom);
    // Both displays get a name that moves at once: the LED panel's scrolls from the start,
    // the LCD's is wider than its pane.
    ChimeiCtl_A &chimei = *panel.ChimeiCtl;
    chimei.setScrollStartWait(0);
    chimei.setSpeed(20);
    chimei.SetChimei(kLongName);
    panel.startClock();
    const std::vector<StopRecord> route = stops();
    fare::RouteView v;
    v.routeText = u"7"_s;
    v.routeFileName = u"7"_s;
    v.stops = route;
    displays.RouteSet(v);
    displays.RowShown(v, 1, false);
    // Checked under both styles, so the LED name counts as scrolling even while its panel is
    // hidden.
    QVERIFY(chimei.isScrolling());

    // The zoom view belongs to the LED style, so under the LCD style both windows have to be
    // still.
    std::vector<const QObject *> roots;
    if (ledWatched)
        roots = {&panel, &styles.zoomView()};
    else
        roots = {&styles.lcdPanel()};
    QCOMPARE(ledWatched ? panel.isVisible() : styles.lcdPanel().isVisible(), shown);
    QCOMPARE(styles.zoomView().isVisible(), style == DisplayStyle::Led && zoom > 1);

    const double topBefore = chimei.canvasTop();
    {
        // The block takes the filter off again before the style is switched below.
        EventCount count(roots);
        QTest::qWait(300);
        if (shown) {
            QVERIFY(activeTimers(roots) > 0);
        } else {
            QCOMPARE(activeTimers(roots), 0);
            QCOMPARE(count.timers, 0);
            QCOMPARE(count.paints, 0);
        }
    }
    // The start wait is 0, so the name has to have moved within the 300 ms.
    if (shown && ledWatched)
        QVERIFY(chimei.canvasTop() != topBefore);
    if (shown)
        return;

    // Shown again, it runs again, from where the time that passed puts it.
    s.style = style == DisplayStyle::Led ? DisplayStyle::Lcd : DisplayStyle::Led;
    styles.setSettings(s);
    QVERIFY(ledWatched ? panel.isVisible() : styles.lcdPanel().isVisible());
    QVERIFY(activeTimers(roots) > 0);
    if (ledWatched) {
        QVERIFY(chimei.isScrolling());
        // topBefore was taken while the panel was hidden, so a different top shows that the time
        // spent without a timer was made up for.
        QVERIFY(chimei.canvasTop() != topBefore);
        QVERIFY(panel.Timer1->isActive());
    }
}

// The test shows widgets, so it needs a full QApplication rather than the guiless main.
QTEST_MAIN(tst_HiddenDisplay)
#include "tst_hiddendisplay.moc"
