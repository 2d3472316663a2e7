// The ticket drawn at each stop: reading the plug-in file, and reading plus drawing as the
// display update does it.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include "codec/Cp932.h"
#include "reslib/reslib.h"
#include "ticket/TicketReader.h"

namespace {

const QByteArray kPath = PERUMO_SOURCE_DIR "/samples/tickets/hibari.4SP";

void BM_ParseSample(benchmark::State &state)
{
    QFile f(QString::fromUtf8(kPath));
    if (!f.open(QIODevice::ReadOnly))
        state.SkipWithError("sample missing");
    const QByteArray bytes = f.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(ticket::parseTicketPlugin(bytes));
}
BENCHMARK(BM_ParseSample)->Unit(benchmark::kMicrosecond);

void BM_DrawSeiriken(benchmark::State &state)
{
    reslib::PluginInfo info;
    if (!reslib::KZ4_GetPlgInfo(kPath, &info))
        state.SkipWithError("sample refused");
    QImage image(info.PreviewWidth, info.PreviewHeight, QImage::Format_RGB32);
    const QByteArray stop = codec::toCp932(u"市役所前");
    qint16 ticket = 1;
    for (auto _ : state) {
        image.fill(Qt::white);
        reslib::KZ4_DrawSeiriken(kPath, &image, stop, "05-12-2024", "14:05:09", 45, ticket, 1, 0);
        ticket = qint16(ticket % 99 + 1);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DrawSeiriken)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
