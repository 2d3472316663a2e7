// The LCD display style: showing a stop (72 cells with IC fares, the name in five languages,
// the next stops), and what the screen costs while its name changes language and scrolls or
// while nothing moves.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QTimer>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ctime>

#include "BenchHelpers.h"
#include "fare/FareDisplay.h"
#include "lcd/DisplayStyles.h"
#include "lcd/LcdDisplay.h"
#include "lcd/LcdPanel.h"
#include "lcd/StopRequest.h"
#include "panel/ChimeiCtl_A.h"
#include "panel/Fonts.h"
#include "panel/Form1.h"

namespace {

std::vector<StopRecord> route72()
{
    std::vector<StopRecord> stops;
    for (int r = 0; r < 72; ++r) {
        StopRecord s;
        s.name = r % 2 ? QStringLiteral("市役所前") : QStringLiteral("県立中央病院前");
        s.ticketNumber = qint16(r + 1);
        for (int t = 0; t <= r; ++t) {
            s.values[size_t(t)] = qint16(170 + 10 * (r - t));
            s.values[size_t(72 + t)] = qint16(168 + 10 * (r - t));
        }
        stops.push_back(s);
    }
    return stops;
}

fare::RouteView view(const std::vector<StopRecord> &stops)
{
    fare::RouteView v;
    v.routeFileName = QStringLiteral("1");
    v.stops = stops;
    return v;
}

lcd::RouteNamesData names(size_t n)
{
    lcd::RouteNamesData d;
    for (size_t i = 0; i < n; ++i)
        d.names.push_back({i % 2 ? QStringLiteral("市役所前") : QStringLiteral("県立中央病院前"),
                           i % 2 ? QStringLiteral("しやくしょまえ")
                                 : QStringLiteral("けんりつちゅうおうびょういんまえ"),
                           {},
                           QStringLiteral("市政府前"),
                           QStringLiteral("시청 앞")});
    return d;
}

// Paints what the windows were asked to paint, as the event loop does next; repaint() would
// paint the whole window, which a stop shown never asks for.
void paintPending()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

// RowShown of stop after stop on the 72-stop route, each with the painting of the window
// that follows it; options and zoom as given.
void showStops(benchmark::State &state, int zoom, const lcd::ContentOptions &options = {})
{
    const std::vector<StopRecord> stops = route72();
    lcd::LcdPanel panel;
    panel.setZoom(zoom);
    lcd::StopRequest stop;
    lcd::LcdDisplay display(panel, stop, [](int n) { return lcd::TicketLabel(0, n, false); });
    display.setOptions(options);
    panel.show();
    display.RouteSet(view(stops));
    QCoreApplication::processEvents();
    qint16 row = 1;
    for (auto _ : state) {
        display.RowShown(view(stops), row, false);
        paintPending();
        row = qint16(row % 72 + 1);
    }
}

// 72 cells with IC fares: two pages.
void BM_LcdShowStop(benchmark::State &state)
{
    showStops(state, 1);
}
BENCHMARK(BM_LcdShowStop)->Unit(benchmark::kMillisecond);

// The same at zoom 4 (5120 x 1600), as a recording at full size has it.
void BM_LcdShowStopZoom4(benchmark::State &state)
{
    showStops(state, 4);
}
BENCHMARK(BM_LcdShowStopZoom4)->Unit(benchmark::kMillisecond);

// A route whose stops are all named differently, so that only the stop drawn ahead is ready.
std::vector<StopRecord> routeOfNames()
{
    std::vector<StopRecord> stops = route72();
    const QString marks = QStringLiteral("東西南北上下本新大小");
    for (size_t r = 0; r < stops.size(); ++r)
        stops[r].name = QStringLiteral("県立中央病院") + marks[qsizetype(r % 10)] +
                        marks[qsizetype(r / 10)] + QStringLiteral("前");
    return stops;
}

// Stop after stop at zoom 4, every `step` rows, the program idle for 50 ms between stops (not
// timed; a bus takes a minute or so), as the event loop runs it meanwhile.
void showStopsIdle(benchmark::State &state, int step)
{
    const std::vector<StopRecord> stops = routeOfNames();
    lcd::LcdPanel panel;
    panel.setZoom(4);
    lcd::StopRequest stop;
    lcd::LcdDisplay display(panel, stop, [](int n) { return lcd::TicketLabel(0, n, false); });
    panel.show();
    display.RouteSet(view(stops));
    QCoreApplication::processEvents();
    qint16 row = 1;
    for (auto _ : state) {
        display.RowShown(view(stops), row, false);
        paintPending();
        state.PauseTiming();
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 50) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        state.ResumeTiming();
        row = qint16((row + step - 1) % 72 + 1);
    }
}

// The next stop, whose name was drawn ahead while idle.
void BM_LcdShowNextStopZoom4(benchmark::State &state)
{
    showStopsIdle(state, 1);
}
BENCHMARK(BM_LcdShowNextStopZoom4)->Unit(benchmark::kMillisecond);

// A stop skipped each time: the names drawn ahead were the stops either side, the name is drawn
// when shown.
void BM_LcdJumpStopsZoom4(benchmark::State &state)
{
    showStopsIdle(state, 2);
}
BENCHMARK(BM_LcdJumpStopsZoom4)->Unit(benchmark::kMillisecond);

// The same with the child rows: three pairs of pages.
void BM_LcdShowStopChildRows(benchmark::State &state)
{
    lcd::ContentOptions options;
    options.childRow = true;
    options.sixNine = lcd::SixNine::Underline;
    showStops(state, 1, options);
}
BENCHMARK(BM_LcdShowStopChildRows)->Unit(benchmark::kMillisecond);

// A page turn of the 72 cells with IC: the two grids painted again and shown.
void BM_LcdPageTurn(benchmark::State &state)
{
    const std::vector<StopRecord> stops = route72();
    lcd::LcdPanel panel;
    lcd::StopRequest stop;
    lcd::LcdDisplay display(panel, stop, [](int n) { return lcd::TicketLabel(0, n, false); });
    panel.show();
    display.RouteSet(view(stops));
    display.RowShown(view(stops), 40, false);
    panel.repaint();
    int page = 0;
    for (auto _ : state) {
        panel.showPage(++page);
        panel.repaint();
    }
}
BENCHMARK(BM_LcdPageTurn)->Unit(benchmark::kMillisecond);

// The content building alone, without the painting.
void BM_LcdBuildContent(benchmark::State &state)
{
    const std::vector<StopRecord> stops = route72();
    const lcd::RouteNamesData d = names(stops.size());
    int row = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lcd::BuildRowContent(
            stops, 1, row, false, d, [](int n) { return lcd::TicketLabel(0, n, false); }));
        row = row % 72 + 1;
    }
}
BENCHMARK(BM_LcdBuildContent)->Unit(benchmark::kMicrosecond);

// The screen shown for ms with the names given; timer events, paints and CPU share of a core.
void runShown(benchmark::State &state, const std::array<QString, lcd::kLanguages> &texts, int ms,
              lcd::LcdContent c = {})
{
    for (auto _ : state) {
        lcd::LcdPanel panel;
        c.names = texts;
        panel.show();
        panel.setContent(c);
        QCoreApplication::processEvents();

        EventCounter counter;
        qApp->installEventFilter(&counter);
        const double cpu0 = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(ms, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        const double cpu = processCpuSeconds() - cpu0;
        qApp->removeEventFilter(&counter);

        // The quit timer itself is one timer event.
        state.counters["timer_events_per_s"] = (counter.timers - 1) / seconds;
        state.counters["paints_per_s"] = counter.paints / seconds;
        state.counters["cpu_percent"] = 100.0 * cpu / seconds;
    }
}

// Five languages, the long reading scrolling, over one whole round and a little more.
void BM_LcdCycleAndScroll(benchmark::State &state)
{
    runShown(state,
             {QStringLiteral("県立中央病院前"), QStringLiteral("けんりつちゅうおうびょういんまえ"),
              QStringLiteral("Kenritsu Chuo Byoin-mae"), QStringLiteral("县立中央医院前"),
              QStringLiteral("현립 중앙병원 앞")},
             20000);
}
BENCHMARK(BM_LcdCycleAndScroll)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same with 72 cells and IC fares paging: the pairs turn every 5 s meanwhile.
void BM_LcdCycleScrollAndPages(benchmark::State &state)
{
    const std::vector<StopRecord> stops = route72();
    const lcd::LcdContent c = lcd::BuildRowContent(
        stops, 1, 40, false, {}, [](int n) { return lcd::TicketLabel(0, n, false); });
    runShown(state,
             {QStringLiteral("県立中央病院前"), QStringLiteral("けんりつちゅうおうびょういんまえ"),
              QStringLiteral("Kenritsu Chuo Byoin-mae"), QStringLiteral("县立中央医院前"),
              QStringLiteral("현립 중앙병원 앞")},
             20000, c);
}
BENCHMARK(BM_LcdCycleScrollAndPages)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A name in one language that fits: nothing moves, nothing wakes.
void BM_LcdIdle(benchmark::State &state)
{
    runShown(state, {QStringLiteral("市役所前"), {}, {}, {}, {}}, 2000);
}
BENCHMARK(BM_LcdIdle)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

bool within(const QObject *o, const QObject *a, const QObject *b)
{
    for (; o; o = o->parent())
        if (o == a || o == b)
            return true;
    return false;
}

// Timer events and paints of the hidden style's windows, beside all of them.
class StyleCounter : public QObject
{
public:
    const QObject *hiddenA = nullptr;
    const QObject *hiddenB = nullptr;
    int timers = 0;
    int hiddenTimers = 0;
    int hiddenPaints = 0;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        const bool hidden = within(o, hiddenA, hiddenB);
        if (e->type() == QEvent::Timer) {
            ++timers;
            hiddenTimers += hidden;
        } else if (e->type() == QEvent::Paint) {
            hiddenPaints += hidden;
        }
        return false;
    }
};

// Both styles driven as the program drives them, a twelve-character name scrolling on the LED
// panel (speed 5, 100 pixels a second) and a long name scrolling on the LCD, for 10 s. Args:
// style (0 LED, 1 LCD) and zoom. The LED style at a zoom shows the zoom window as well.
void BM_StylesScrolling(benchmark::State &state)
{
    const auto style = lcd::DisplayStyle(state.range(0));
    const int zoom = int(state.range(1));
    for (auto _ : state) {
        QTemporaryDir dir;
        Form1 panel;
        fare::FareDisplayFanOut displays;
        lcd::DisplayStyles styles(panel, displays, {}, dir.filePath(QStringLiteral("d.ini")));
        QObject::connect(&panel, &Form1::painted, &styles, &lcd::DisplayStyles::ledPainted);
        panel.show();
        styles.start();
        lcd::LcdSettings s = styles.settings();
        s.style = style;
        s.zoom = zoom;
        styles.setSettings(s);
        if (styles.settings().zoom != zoom) {
            state.SkipWithError("the screen is too small for this zoom");
            return;
        }
        const QString name = QStringLiteral("県立中央病院前東口バス停");
        std::vector<StopRecord> stops(2);
        stops[0].name = name;
        stops[0].ticketNumber = 1;
        stops[1].name = QStringLiteral("市役所前");
        stops[1].ticketNumber = 2;
        const fare::RouteView v = view(stops);
        displays.RouteSet(v);
        displays.RowShown(v, 1, false);
        panel.ChimeiCtl->setScrollStartWait(0);
        panel.ChimeiCtl->setSpeed(5);
        panel.ChimeiCtl->SetChimei(name);
        QCoreApplication::processEvents();

        StyleCounter counter;
        if (style == lcd::DisplayStyle::Lcd) {
            counter.hiddenA = &panel;
            counter.hiddenB = &styles.zoomView();
        } else {
            counter.hiddenA = &styles.lcdPanel();
        }
        qApp->installEventFilter(&counter);
        const double cpu0 = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(10000, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        const double cpu = processCpuSeconds() - cpu0;
        qApp->removeEventFilter(&counter);
        state.counters["cpu_percent"] = 100.0 * cpu / seconds;
        state.counters["timer_events_per_s"] = (counter.timers - 1) / seconds;
        state.counters["hidden_timer_events_per_s"] = counter.hiddenTimers / seconds;
        state.counters["hidden_paints_per_s"] = counter.hiddenPaints / seconds;
    }
}
BENCHMARK(BM_StylesScrolling)
    ->ArgsProduct({{0, 1}, {1, 4}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Offscreen, a screen on which both styles fit at zoom 4 (the LCD is 5120 pixels wide).
    QTemporaryDir screenDir;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        const QString config = QDir(screenDir.path()).filePath(QStringLiteral("screen.json"));
        QFile f(config);
        if (f.open(QIODevice::WriteOnly) &&
            f.write(R"({"screens": [{"name": "big", "x": 0, "y": 0, "width": 5400, )"
                    R"("height": 2400, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") > 0) {
            f.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
        }
    }
    QApplication app(argc, argv);
    panel::InstallPanelFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
