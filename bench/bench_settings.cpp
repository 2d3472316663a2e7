// Writing and reading the settings file: the record to and from its bytes on disk, and the
// whole exit write and start-up read through the real windows.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "StartupBench.h"
#include "app/AppSettings.h"
#include "app/Startup.h"
#include "codec/SafeFile.h"
#include "panel/Form1.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsWriter.h"
#include "settings/mdlIniIo.h"

namespace {

// A record with every text filled as a user's settings would be.
settings::SettingsRecord typicalRecord()
{
    settings::SettingsRecord r;
    r.Text2_0 = QStringLiteral("/home/user/ペルモ/運賃データ");
    r.Text2_1 = QStringLiteral("/home/user/ペルモ/放送データ");
    for (int i = 0; i < 3; ++i)
        r.txtSelectPanel[size_t(i)] = QStringLiteral("/home/user/ペルモ/パネル%1.bmp").arg(i);
    r.txtSelectSound0 = QStringLiteral("/home/user/ペルモ/音/系統設定.wav");
    r.txtSelectSound1 = QStringLiteral("/home/user/ペルモ/音/リセット.wav");
    r.txtSelectSound3 = QStringLiteral("/home/user/ペルモ/音/チャイム.mp3");
    r.txtSeiriPlgDir = QStringLiteral("/home/user/ペルモ/整理券.4SP");
    r.Label10 = QStringLiteral("2024/04/01");
    r.Command8 = {0x808080, 0x969696, 0x72D2F8};
    r.HScroll1_0 = 200;
    return r;
}

void BM_WriteSettingsFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("perumo.in4"));
    const settings::SettingsRecord r = typicalRecord();
    // As the program writes it: a temporary file, every write checked, synced and renamed.
    for (auto _ : state) {
        if (codec::WriteFileAtomically(path, settings::WriteSettingsRecord(r).bytes))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_WriteSettingsFile)->Unit(benchmark::kMicrosecond);

void BM_ReadSettingsFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("perumo.in4"));
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(settings::WriteSettingsRecord(typicalRecord()).bytes);
    out.close();
    for (auto _ : state) {
        const auto bytes = codec::ReadRegularFileHead(path, 2 * 1024 * 1024);
        settings::SettingsRecord r;
        if (!std::holds_alternative<QByteArray>(bytes) ||
            !settings::ReadSettingsRecord(std::get<QByteArray>(bytes), r).complete)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ReadSettingsFile)->Unit(benchmark::kMicrosecond);

// SaveIni at exit: every window's state into the record, then the file.
void BM_SaveIni(benchmark::State &state, Startup *startup)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("perumo.in4"));
    AppSettings host(startup->panel(), startup->console(), startup->optionsStore(),
                     startup->session());
    for (auto _ : state) {
        if (!mdlIniIo::SaveIni(host, path))
            state.SkipWithError("SaveIni failed");
    }
}

// What the user-interface thread does of a save now: the record built and handed to the
// writer thread, which writes it meanwhile (waited for between iterations, outside the time).
void BM_SaveOnUserThread(benchmark::State &state, Startup *startup)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("perumo.in4"));
    AppSettings host(startup->panel(), startup->console(), startup->optionsStore(),
                     startup->session());
    settings::SettingsWriter writer;
    for (auto _ : state) {
        std::optional<QByteArray> bytes = mdlIniIo::SettingsBytes(host);
        if (!bytes)
            state.SkipWithError("SettingsBytes failed");
        else
            writer.write(path, std::move(*bytes));
        state.PauseTiming();
        writer.waitForIdle();
        state.ResumeTiming();
    }
}

// LoadIni, last at start-up: the file, then every value applied to the windows, and the 72
// cells' pictures that the next paint draws.
void BM_LoadIni(benchmark::State &state, Startup *startup)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("perumo.in4"));
    AppSettings host(startup->panel(), startup->console(), startup->optionsStore(),
                     startup->session());
    mdlIniIo::SaveIni(host, path);
    for (auto _ : state) {
        if (!mdlIniIo::LoadIni(host, path))
            state.SkipWithError("LoadIni failed");
        for (int n = 1; n <= 72; ++n)
            benchmark::DoNotOptimize(startup->panel()->Degit[n]->image().constBits());
    }
}

} // namespace

int main(int argc, char **argv)
{
    return RunStartupBenchmarks(argc, argv, [](Startup *startup) {
        benchmark::RegisterBenchmark("BM_SaveIni", BM_SaveIni, startup)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_SaveOnUserThread", BM_SaveOnUserThread, startup)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_LoadIni", BM_LoadIni, startup)
            ->Unit(benchmark::kMicrosecond);
    });
}
