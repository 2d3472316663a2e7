// The stop-name display: rendering one character unit, a whole six-character name, and what
// the display costs while it stands still or scrolls.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <ctime>

#include "BenchHelpers.h"
#include "panel/ChimeiCtl_A.h"
#include "panel/Fonts.h"

namespace {

void BM_DrawDot16(benchmark::State &state, const char *text, int fontMode)
{
    ChimeiCtl_A w;
    w.setFontMode(qint16(fontMode));
    const QString unit = QString::fromUtf8(text);
    for (auto _ : state)
        w.DrawDot16(2, 80, unit);
}
BENCHMARK_CAPTURE(BM_DrawDot16, kanji_gothic, "駅", 0);
BENCHMARK_CAPTURE(BM_DrawDot16, kana_mincho, "え", 1);
BENCHMARK_CAPTURE(BM_DrawDot16, arrow_transposed, "→", 0);
BENCHMARK_CAPTURE(BM_DrawDot16, half_width_centred, "3", 0);
BENCHMARK_CAPTURE(BM_DrawDot16, half_width_pair, "JR", 0);
BENCHMARK_CAPTURE(BM_DrawDot16, empty, "", 0);

// The same units from the 16-dot bitmap faces (read once, before the timing).
void BM_DrawDot16Bitmap(benchmark::State &state, const char *text)
{
    ChimeiCtl_A w;
    w.setBitmapFace(true);
    const QString unit = QString::fromUtf8(text);
    w.DrawDot16(2, 80, unit);
    for (auto _ : state)
        w.DrawDot16(2, 80, unit);
}
BENCHMARK_CAPTURE(BM_DrawDot16Bitmap, kanji, "駅");
BENCHMARK_CAPTURE(BM_DrawDot16Bitmap, long_vowel_transposed, "ー");
BENCHMARK_CAPTURE(BM_DrawDot16Bitmap, half_width_pair, "JR");

void BM_SetChimei(benchmark::State &state, const char *text)
{
    ChimeiCtl_A w;
    const QString name = QString::fromUtf8(text);
    for (auto _ : state)
        w.SetChimei(name);
}
BENCHMARK_CAPTURE(BM_SetChimei, six_characters, "市役所前駅東");
BENCHMARK_CAPTURE(BM_SetChimei, five_units_half_width, "1-2-3番地");
// Draws the name and starts its scroll; the next call stops it again.
BENCHMARK_CAPTURE(BM_SetChimei, ten_characters, "県立中央病院前北口通");

// Runs the event loop for a while with the display shown and reports the timer events it
// woke for, the paints, and the CPU time as a share of one core.
void runShown(benchmark::State &state, const char *before, const char *text, int ms)
{
    for (auto _ : state) {
        ChimeiCtl_A w;
        w.setScrollStartWait(0);
        w.show();
        w.SetChimei(QString::fromUtf8(before));
        w.SetChimei(QString::fromUtf8(text));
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
        state.counters["canvas_top"] = w.canvasTop();
    }
}

void BM_Idle(benchmark::State &state, const char *before, const char *text)
{
    runShown(state, before, text, 1000);
}
BENCHMARK_CAPTURE(BM_Idle, short_name, "", "市役所前")->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_Idle, long_then_short, "県立中央病院前北口通", "市役所前")
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Idle, long_then_empty, "県立中央病院前北口通", "")
    ->Iterations(1)
    ->UseRealTime();

void BM_Scrolling(benchmark::State &state)
{
    runShown(state, "", "県立中央病院前北口通", 3000);
}
BENCHMARK(BM_Scrolling)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    panel::InstallPanelFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
