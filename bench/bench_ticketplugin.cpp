// The ticket drawn at each stop: reading the plug-in file, reading plus drawing the sample
// tickets as the display update does it, and drawing the costliest plug-ins that the reader
// still accepts: each fills the drawing budget with one kind of element.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <functional>
#include <vector>

#include "codec/Cp932.h"
#include "reslib/reslib.h"
#include "ticket/TicketDrawing.h"
#include "ticket/TicketReader.h"

namespace {

// The macro must expand to a string literal, because it is joined to the path text by literal
// concatenation.
const QByteArray kSamples = PERUMO_SOURCE_DIR "/samples/tickets/";

void BM_ParseSample(benchmark::State &state)
{
    QFile f(QString::fromUtf8(kSamples + "hibari.4SP"));
    if (!f.open(QIODevice::ReadOnly))
        state.SkipWithError("sample missing");
    // Read once before the loop, so the timing covers the parser and not the disk.
    const QByteArray bytes = f.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(ticket::parseTicketPlugin(bytes));
}
BENCHMARK(BM_ParseSample)->Unit(benchmark::kMicrosecond);

void drawSample(benchmark::State &state, const char *name)
{
    const QString path = QString::fromUtf8(kSamples + name);
    reslib::PluginInfo info;
    if (!reslib::KZ4_GetPlgInfo(path, &info))
        state.SkipWithError("sample refused");
    // The image takes the size the plug-in itself reports and is allocated once, outside the timed
    // loop.
    QImage image(info.PreviewWidth, info.PreviewHeight, QImage::Format_RGB32);
    const QByteArray stop = codec::toCp932(u"市役所前");
    qint16 ticket = 1;
    for (auto _ : state) {
        image.fill(Qt::white);
        // The call is given the path rather than a parsed ticket, unlike drawOnce, which draws
        // from a plug-in parsed beforehand.
        reslib::KZ4_DrawSeiriken(path, &image, stop, "05-12-2024", "14:05:09", 45, ticket, 1, 0);
        // Runs 1 to 99 and then starts again: 98 gives 99, and 99 % 99 + 1 gives 1.
        ticket = qint16(ticket % 99 + 1);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK_CAPTURE(drawSample, hibari, "hibari.4SP")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drawSample, plain, "plain.4SP")->Unit(benchmark::kMicrosecond);

// The largest ticket with as many copies of one element as the reader accepts; "%1" in the
// element takes the copy's number.
ticket::TicketPlugin fill(const QByteArray &head, const QByteArray &element)
{
    QByteArray text = "4SP 1\nsize 2000 2000\n" + head;
    ticket::TicketPlugin best;
    for (int i = 0; i < 256; ++i) {
        // The replacement works on a copy, so the pattern keeps its "%1" for the next round: copy
        // 0 gets "Made Up 0", copy 1 "Made Up 1".
        text += QByteArray(element).replace("%1", QByteArray::number(i));
        const ticket::TicketPluginResult r = ticket::parseTicketPlugin(text);
        // The whole text is parsed again after each added element, so the first refusal ends the
        // search and best keeps the last accepted ticket. If even the first element is refused,
        // best stays default-constructed, which drawCase tests for.
        if (!r.ok())
            break;
        best = r.plugin;
    }
    return best;
}

struct WorstCase
{
    const char *name;
    // Kept already parsed, so the drawing loops don't include the reader's time.
    ticket::TicketPlugin plugin;
};

// Complex characters, a different name at every stop so that no drawing finds its glyphs
// already made at that width.
QString stopName(int i)
{
    static const QString complex = QStringLiteral("龘鬱驫麤籲灩鸞爨齉讟");
    QString s;
    // Gives 40 to 62 characters, starting at character i % 10 of the list. For i = 25 that is 42
    // characters starting at index 5. Length and start together repeat after 230 values of i.
    for (int k = 0; k < 40 + i % 23; ++k)
        s += complex[(k + i) % complex.size()];
    return s;
}

std::vector<WorstCase> worstCases()
{
    const QByteArray bars = "routes 99999\nroute-method serial\nstops 0 32767\n";
    // Every ticket is built by parsing its text up to 256 times, so callers build the list before
    // their timed loops.
    return {
        {"outline glyphs, size 65",
         fill("", "text x=0 y=0 w=2000 h=400 size=65 bold text=\"龘\"\n")},
        {"outline glyphs, size 200",
         fill("", "text x=0 y=0 w=2000 h=400 size=200 bold text=\"龘\"\n")},
        {"outline glyphs, size 400",
         fill("", "text x=0 y=0 w=2000 h=2000 size=400 bold spacing=100 text=\"W\"\n")},
        {"cached glyphs, size 64, condensed stop names",
         fill("", "field stop x=0 y=0 w=2000 h=64 size=64 bold\n")},
        {"huge spacing, cut", fill("", "text x=0 y=0 w=2000 h=20 size=4 spacing=100 text=\"" +
                                           QByteArray(256, 'W') + "\"\n")},
        {"template blow-up", fill("", "field stop x=0 y=0 w=2000 h=40 size=4 text=\"" +
                                          QByteArray(120, '{').replace("{", "{}") + "\"\n")},
        {"filled boxes with thick dashed borders",
         fill("", "box x=0 y=0 w=2000 h=2000 fill=red width=20 dash\n")},
        {"thick diagonal lines", fill("", "line x1=0 y1=0 x2=2000 y2=2000 width=20 dash\n")},
        {"bar codes", fill(bars, "barcode x=0 y=0 w=2000 h=2000 narrow=10 wide=30\n")},
        {"a font name of its own for each text",
         fill("", "text x=0 y=0 w=40 h=20 size=12 font=\"Made Up %1\" text=\"龘\"\n")},
        {"many one-character texts", fill("", "text x=0 y=0 w=2000 h=2000 size=64 text=\"龘\"\n")},
    };
}

void drawOnce(const ticket::TicketPlugin &plugin, QImage &image, int i)
{
    ticket::TicketValues values;
    values.stopName = stopName(i);
    values.date = QStringLiteral("05-12-2024");
    values.time = QStringLiteral("14:05:09");
    values.route = 45;
    values.ticketNumber = qint16(i % 99 + 1);
    values.companyIndex = 0;
    // Wipes the previous drawing, as the same image is used again for each call; this fill is part
    // of the time measured.
    image.fill(Qt::white);
    ticket::drawTicket(plugin, image, values);
}

void drawCase(benchmark::State &state, const WorstCase &c)
{
    if (c.plugin.elements.empty()) {
        state.SkipWithError("the reader refused even one element");
        return;
    }
    QImage image(c.plugin.size, QImage::Format_RGB32);
    // Moves on with each iteration, so successive drawings get different stop names and ticket
    // numbers.
    int i = 0;
    for (auto _ : state) {
        drawOnce(c.plugin, image, i++);
        benchmark::DoNotOptimize(image.constBits());
    }
    // Shows how far fill got before the reader's limit or its own cap of 256 copies.
    state.counters["elements"] = double(c.plugin.elements.size());
    state.counters["cost"] = double(c.plugin.drawCost);
}

// The slowest of the cases above, found by drawing each a few times first.
void BM_DrawWorstCase(benchmark::State &state)
{
    const std::vector<WorstCase> cases = worstCases();
    const WorstCase *worst = nullptr;
    // Below any elapsed time, so the first case is taken even at 0 ns and worst is set after one
    // pass.
    qint64 slowest = -1;
    for (const WorstCase &c : cases) {
        QImage image(c.plugin.size, QImage::Format_RGB32);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 5; ++i)
            drawOnce(c.plugin, image, i);
        if (t.nsecsElapsed() > slowest) {
            slowest = t.nsecsElapsed();
            // Points into cases, which therefore has to outlive the drawCase call below.
            worst = &c;
        }
    }
    state.SetLabel(worst->name);
    drawCase(state, *worst);
}
BENCHMARK(BM_DrawWorstCase)->Unit(benchmark::kMillisecond);

void registerCases()
{
    // Static because the registered lambdas hold references to its elements and run from main
    // after this function has returned.
    static const std::vector<WorstCase> cases = worstCases();
    for (const WorstCase &c : cases)
        benchmark::RegisterBenchmark((std::string("BM_DrawHostile/") + c.name).c_str(),
                                     [&c](benchmark::State &s) { drawCase(s, c); })
            ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QGuiApplication is constructed, which picks its platform plug-in then.
    // A value already in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Registration must come before the run. It also builds every worst case, so a run filtered to
    // other benchmarks still spends that time.
    registerCases();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
