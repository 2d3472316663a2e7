// Redraw cost of the fare cells: one four-position cell, and the 72 cells of one stop, each
// written and its picture drawn.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "panel/M_Degit.h"

namespace {

// Fares as a stop shows them: three and four digits, the odd 0 and -1.
constexpr std::array<qint16, 8> kFares = {230, 1450, 0, 380, -1, 990, 160, 2100};

void BM_DrawValueOneCell(benchmark::State &state)
{
    M_Degit cell;
    cell.setDegitStyle(qint16(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        cell.setValue(QVariant::fromValue<qint16>(kFares[i++ % kFares.size()]));
        benchmark::DoNotOptimize(cell.image().constBits()); // the picture, drawn
    }
}
BENCHMARK(BM_DrawValueOneCell)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_DrawValue72Cells(benchmark::State &state)
{
    QWidget panel;
    std::array<M_Degit *, 72> cells{};
    for (auto &cell : cells) {
        cell = new M_Degit(&panel);
        cell->setFillZero(qint16(state.range(0)));
    }
    size_t stop = 0;
    for (auto _ : state) {
        for (size_t n = 0; n < cells.size(); ++n) {
            cells[n]->setValue(QVariant::fromValue<qint16>(kFares[(n + stop) % kFares.size()]));
            benchmark::DoNotOptimize(cells[n]->image().constBits());
        }
        ++stop;
    }
}
BENCHMARK(BM_DrawValue72Cells)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Drawing goes to the cells' own images; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
