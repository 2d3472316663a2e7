// Speech latency and the cost of sound plays. The mixer runs on SDL's disk driver into
// /dev/null, which consumes samples in real time like a sound card, 1024 frames (23 ms) a
// period.

#include "sound/EspeakVoice.h"
#include "sound/KanaReader.h"
#include "sound/MappedPages.h"
#include "sound/Mixer.h"
#include "sound/OpenJTalkVoice.h"
#include "sound/SpeechEngine.h"
#include "sound/mdlSndAPI.h"

#include <SDL_mixer.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>

namespace {

using Clock = std::chrono::steady_clock;

// 30 characters, as an announcement file holds them.
const QString kAnnouncement =
    QStringLiteral("次は、市役所前です。お降りの方は、ボタンでお知らせください。");

std::atomic<Clock::rep> g_firstVoiced{0};

// Chained after the engine's own effect on the speech channel: sees what the mixer mixes.
void WatchVoice(int, void *buffer, int length, void *)
{
    if (g_firstVoiced.load())
        return;
    const auto *s = static_cast<const Sint16 *>(buffer);
    for (int i = 0; i < length / 2; ++i) {
        if (s[i] > 64 || s[i] < -64) {
            g_firstVoiced = Clock::now().time_since_epoch().count();
            return;
        }
    }
}

// A tape entry: the tape has had the engine make it ahead (Open JTalk renders a whole text
// before the first sample; espeak-ng starts at once and needs nothing ahead).
void BM_SpeakToFirstMixedSamples(benchmark::State &state, const QString &voice)
{
    sound::SpeechEngineConfig config;
    config.settingsFile = QDir::temp().filePath(QStringLiteral("bench_sound.voice.ini"));
    config.engine = voice;
    auto engine = sound::CreateSpeechEngine(config);
    if (!engine || engine->VoiceName() != voice || kAnnouncement.size() != 30) {
        state.SkipWithError("no such voice");
        return;
    }
    engine->Speak(QStringLiteral("テスト")); // attaches the engine to the mixer
    QThread::msleep(300);
    engine->Stop();
    Mix_RegisterEffect(sound::kSpeechChannel, WatchVoice, nullptr, nullptr);
    for (auto _ : state) {
        engine->Stop();
        engine->Prepare(kAnnouncement);
        while (!engine->Ready(kAnnouncement))
            QThread::msleep(5);
        QThread::msleep(60); // let the stopped voice drain from the device
        g_firstVoiced = 0;
        const auto t0 = Clock::now();
        engine->Speak(kAnnouncement);
        while (!g_firstVoiced.load())
            QThread::usleep(200);
        const Clock::time_point t1{Clock::duration(g_firstVoiced.load())};
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    engine->Stop();
    Mix_UnregisterEffect(sound::kSpeechChannel, WatchVoice);
}
BENCHMARK_CAPTURE(BM_SpeakToFirstMixedSamples, espeak, sound::kEspeak)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK_CAPTURE(BM_SpeakToFirstMixedSamples, openjtalk, sound::kOpenJTalk)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// The CPU this process and the programs it ran have used so far, in seconds.
double CpuSeconds()
{
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) +
           seconds(children.ru_stime);
}

// Each text new, as at the first announcement after a route setting: Open JTalk from the
// tape's request ahead until the text is ready, espeak-ng until its first sample is made.
// Counters: the CPU one announcement costs and the seconds of speech it makes.
void BM_MakeAnnouncement(benchmark::State &state, const QString &voice)
{
    auto reader = std::shared_ptr<sound::KanaReader>(sound::KanaReader::Create({}, {}));
    sound::openjtalk::Installation where;
    std::unique_ptr<sound::openjtalk::Steering> steering;
    if (voice == sound::kOpenJTalk && sound::openjtalk::Find({}, &where, nullptr))
        steering = sound::openjtalk::Steering::Create(where.dicDir, nullptr);
    QString error;
    if (!reader || (voice == sound::kOpenJTalk && !steering) ||
        (voice == sound::kEspeak && !sound::espeakvoice::Load(QStringLiteral("ja"), &error))) {
        state.SkipWithError("no such voice");
        return;
    }
    int n = 0;
    double cpu = 0, audio = 0, first = 0;
    for (auto _ : state) {
        // A new text each time: 1番 .. n番のりば.
        const QString text =
            kAnnouncement + QString::number(++n) + QStringLiteral("番のりばです。");
        const double cpu0 = CpuSeconds();
        const auto t0 = Clock::now();
        if (voice == sound::kOpenJTalk) {
            const auto made = sound::openjtalk::Render(where, steering->Text(reader->Read(text)),
                                                       sound::VoiceParams{});
            audio += double(made.samples.size()) / std::max(1, made.rate);
            first += std::chrono::duration<double>(Clock::now() - t0).count();
        } else {
            std::vector<qint16> samples;
            bool seen = false;
            std::promise<void> done;
            sound::espeakvoice::Post([&] {
                const QString kana = reader->Read(text).kana;
                sound::espeakvoice::Synthesize(
                    QStringLiteral("ja"), kana, {}, [&](const qint16 *s, int count) {
                        if (!seen) {
                            seen = true;
                            first += std::chrono::duration<double>(Clock::now() - t0).count();
                        }
                        samples.insert(samples.end(), s, s + count);
                        return true;
                    });
                done.set_value();
            });
            done.get_future().wait();
            audio += double(samples.size()) / sound::espeakvoice::SampleRate();
        }
        cpu += CpuSeconds() - cpu0;
    }
    state.counters["first_sample_ms"] = first * 1000 / n;
    state.counters["cpu_ms"] = cpu * 1000 / n;
    state.counters["speech_s"] = audio / n;
}
BENCHMARK_CAPTURE(BM_MakeAnnouncement, espeak, sound::kEspeak)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_MakeAnnouncement, openjtalk, sound::kOpenJTalk)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

long ResidentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// Resident memory over many texts made ahead and spoken, each new: what a long ride costs.
void BM_ManyAnnouncementsMemory(benchmark::State &state, const QString &voice)
{
    sound::SpeechEngineConfig config;
    config.settingsFile = QDir::temp().filePath(QStringLiteral("bench_sound.voice.ini"));
    config.engine = voice;
    auto engine = sound::CreateSpeechEngine(config);
    if (!engine || engine->VoiceName() != voice) {
        state.SkipWithError("no such voice");
        return;
    }
    int n = 0;
    long first = 0, last = 0;
    for (auto _ : state) {
        const QString text = QStringLiteral("次は、%1丁目です。").arg(++n);
        engine->Prepare(text);
        while (!engine->Ready(text))
            QThread::msleep(2);
        engine->Speak(text);
        engine->Stop();
        QCoreApplication::processEvents();
        if (n == 20)
            first = ResidentKb();
        last = ResidentKb();
    }
    state.counters["rss_first_mb"] = double(first) / 1024;
    state.counters["rss_last_mb"] = double(last) / 1024;
}
BENCHMARK_CAPTURE(BM_ManyAnnouncementsMemory, openjtalk, sound::kOpenJTalk)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

// The synthesis part alone: reading and the voice's first 20 ms block, on its own thread.
// The counter says how much silence the voice puts before the first sound it makes.
void BM_SpeakToFirstSynthesisedSamples(benchmark::State &state)
{
    auto reader = sound::KanaReader::Create({}, {});
    QString error;
    if (!reader || !sound::espeakvoice::Load(QStringLiteral("ja"), &error)) {
        state.SkipWithError("no voice");
        return;
    }
    const int rate = sound::espeakvoice::SampleRate();
    double leadingSilence = 0;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        double seconds = 0;
        const auto t0 = Clock::now();
        sound::espeakvoice::Post([&] {
            const QString kana = reader->Read(kAnnouncement).kana;
            long before = 0;
            sound::espeakvoice::Synthesize(
                QStringLiteral("ja"), kana, {}, [&](const qint16 *s, int n) {
                    if (seconds == 0)
                        seconds = std::chrono::duration<double>(Clock::now() - t0).count();
                    for (int i = 0; i < n; ++i, ++before) {
                        if (s[i] > 64 || s[i] < -64)
                            return false;
                    }
                    return true;
                });
            leadingSilence = double(before) / rate;
            done = true;
        });
        while (!done.load())
            QThread::usleep(100);
        state.SetIterationTime(seconds);
    }
    state.counters["leading_silence_ms"] = leadingSilence * 1000;
}
BENCHMARK(BM_SpeakToFirstSynthesisedSamples)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the console's load spends on the engine: MeCab's dictionaries and the voice.
void BM_CreateSpeechEngine(benchmark::State &state)
{
    sound::SpeechEngineConfig config;
    config.settingsFile = QDir::temp().filePath(QStringLiteral("bench_sound.voice.ini"));
    for (auto _ : state) {
        auto engine = sound::CreateSpeechEngine(config);
        if (!engine) {
            state.SkipWithError("no speech engine");
            return;
        }
    }
}
BENCHMARK(BM_CreateSpeechEngine)->Unit(benchmark::kMillisecond);

void BM_Reading(benchmark::State &state)
{
    auto reader = sound::KanaReader::Create({}, {});
    if (!reader) {
        state.SkipWithError("no dictionary");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(reader->Read(kAnnouncement));
}
BENCHMARK(BM_Reading)->Unit(benchmark::kMicrosecond);

// The same reading as the speech engine does it: the dictionary's pages given back after
// each one, so every reading maps again from the page cache what it touches.
void BM_ReadingThenReleasing(benchmark::State &state)
{
    auto reader = sound::KanaReader::Create({}, {});
    if (!reader) {
        state.SkipWithError("no dictionary");
        return;
    }
    const QList<QString> dictionaries = {sound::KanaReader::DefaultDicDir(),
                                         sound::KanaReader::DefaultUserDic()};
    int released = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader->Read(kAnnouncement));
        released = sound::ReleaseMappedPages(dictionaries);
    }
    state.counters["mappings_released"] = released;
}
BENCHMARK(BM_ReadingThenReleasing)->Unit(benchmark::kMicrosecond);

QString Sample(const char *name)
{
    return QStringLiteral(PERUMO_SOURCE_DIR "/samples/sounds/") + QString::fromLatin1(name);
}

// A non-waiting play of a sound played before: closing the slot and starting it again.
void BM_NonWaitingPlay(benchmark::State &state, const char *name)
{
    const QString file = Sample(name);
    if (!mdlSndAPI::AudioAvailable()) {
        state.SkipWithError("no audio device");
        return;
    }
    mdlSndAPI::PlaySlotSound(file, QStringLiteral("S1"), 0, 0);
    for (auto _ : state)
        mdlSndAPI::PlaySlotSound(file, QStringLiteral("S1"), 0, 0);
    mdlSndAPI::CloseAllSounds();
}
BENCHMARK_CAPTURE(BM_NonWaitingPlay, wav, "chime_pinpon.wav")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NonWaitingPlay, mp3, "chime_pinpon.mp3")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NonWaitingPlay, mid, "routeset.mid")->Unit(benchmark::kMicrosecond);

// The first play of a file: it is decoded, a MIDI file rendered by FluidSynth.
void BM_NonWaitingPlayFirstTime(benchmark::State &state, const char *name)
{
    QTemporaryDir dir;
    if (!mdlSndAPI::AudioAvailable() || !dir.isValid()) {
        state.SkipWithError("no audio device");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString copy =
            dir.filePath(QString::number(n++) + QLatin1Char('_') + QString::fromLatin1(name));
        QFile::copy(Sample(name), copy);
        state.ResumeTiming();
        mdlSndAPI::PlaySlotSound(copy, QStringLiteral("S1"), 0, 0);
    }
    mdlSndAPI::CloseAllSounds();
}
BENCHMARK_CAPTURE(BM_NonWaitingPlayFirstTime, wav, "chime_pinpon.wav")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NonWaitingPlayFirstTime, mp3, "chime_pinpon.mp3")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NonWaitingPlayFirstTime, mid, "routeset.mid")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    setenv("SDL_AUDIODRIVER", "disk", 0);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    mdlSndAPI::CloseMixer();
    return 0;
}
