// Reading a full 301-record fare file into the fare table, as a route setting does.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "fare/FareFile.h"

namespace {

// Fills the 150 values of each record from a cycle of thirty fares, 170 to 460, shifted by one per
// record: record 0 starts at 170, record 29 at 460, record 30 at 170 again.
std::vector<StopRecord> fullRoute()
{
    std::vector<StopRecord> records(DataIo::kTableRows);
    for (int r = 0; r < DataIo::kTableRows; ++r) {
        records[size_t(r)].name = QStringLiteral("中央図書館入口%1").arg(r + 1);
        records[size_t(r)].ticketNumber = qint16(r + 1);
        for (int i = 0; i < 150; ++i)
            records[size_t(r)].values[size_t(i)] = qint16(170 + 10 * ((r + i) % 30));
    }
    return records;
}

void BM_ReadFareFileIntoTable(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("1.hy3");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(DataIo::EncodeFareFile(fullRoute()));
    // Closed before the loop so that buffered bytes have reached the file when it is read by path.
    f.close();

    fare::RouteState route;
    for (auto _ : state) {
        if (!DataIo::FareFileExists(path))
            state.SkipWithError("file missing");
        auto bytes = DataIo::ReadFareFileBytes(path);
        // std::get throws if the read gave anything but bytes, so a failed read is not timed as a
        // load.
        auto count = DataIo::LoadFareTable(route, std::get<QByteArray>(bytes));
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_ReadFareFileIntoTable)->Unit(benchmark::kMicrosecond);

void BM_ParseAndFill(benchmark::State &state)
{
    const QByteArray bytes = DataIo::EncodeFareFile(fullRoute());
    // One table serves all iterations: from the second on, the load runs on a table already used.
    fare::RouteState route;
    for (auto _ : state) {
        auto count = DataIo::LoadFareTable(route, bytes);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_ParseAndFill)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
