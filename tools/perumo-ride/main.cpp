// perumo-ride: a whole ride along a route's timetable rendered offscreen, frame by frame, on
// the same session, playback and event table as the program's playback group. Rendering runs
// as fast as it can; the session's clock moves by one frame at a time.
//
//   perumo-ride --fare-folder DIR --announce-folder DIR --route N [--section K]
//               [--trip TRIP_ID | --departure HH:MM] [--style led|lcd] [--zoom 1..4] [--fps N]
//               [--speed X] [--from RECORD] [--to RECORD] [--settings FILE | --defaults]
//               [--next-after S] [--soon-before S] [--options FILE.in4]
//               [--quiet] [--progress] (--frames DIR | -o OUT.mp4|OUT.webm|OUT.mkv)
//
// --progress: "progress T TOTAL" lines while rendering (ride ms), then with -o
// "encoding T TOTAL" (video ms) from the end of the frames until the file is whole.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <type_traits>

#include <unistd.h>

#include "codec/FileNames.h"
#include "codec/SafeFile.h"
#include "core/Clock.h"
#include "core/Session.h"
#include "lcd/LcdDisplay.h"
#include "lcd/LcdPanel.h"
#include "lcd/LcdSettings.h"
#include "lcd/StopRequest.h"
#include "panel/Fonts.h"
#include "panel/Form1.h"
#include "panel/M_Degit.h"
#include "panel/PanelAppearance.h"
#include "panel/PanelDisplay.h"
#include "settings/OptionRecord.h"
#include "sound/EspeakVoice.h"
#include "sound/KanaReader.h"
#include "sound/SpeechEngine.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"
#include "timetable/PlaybackSettings.h"
#include "timetable/SessionPlayback.h"

#include "VideoFile.h"

using namespace timetable;

namespace {

void say(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stderr);
}

int usage()
{
    say(QStringLiteral(
        "使い方: perumo-ride --fare-folder DIR --announce-folder DIR --route N [--section K]\n"
        "        [--trip TRIP_ID | --departure HH:MM] [--style led|lcd] [--zoom 1..4] [--fps N]\n"
        "        [--speed X] [--from RECORD] [--to RECORD] [--settings FILE | --defaults]\n"
        "        [--next-after S] [--soon-before S] [--options FILE.in4]\n"
        "        [--quiet] [--progress] (--frames DIR | -o OUT.mp4|OUT.webm|OUT.mkv)"));
    return 2;
}

constexpr int kTrackRate = 48000;

// One announcement on the sound track: where it starts (video ms) and its samples at the
// voice's rate, mono.
struct Clip
{
    qint64 startMs = 0;
    const std::vector<qint16> *samples = nullptr;
};

// The voice rendered ahead, not played: each announcement lasts as long as its samples, on
// the ride's clock, so the queue of announcements runs as in the program, and its samples go
// on the sound track where it starts. Without a voice it lasts the estimated time, silent.
class RenderedVoice final : public sound::SpeechEngine
{
public:
    explicit RenderedVoice(core::Clock &clock)
        : m_clock(clock)
    {
        QString error;
        m_reader = sound::KanaReader::Create({}, {}, &error);
        m_voiced = m_reader && sound::espeakvoice::Load(QStringLiteral("ja"), &error);
        if (!m_voiced)
            m_why = error;
    }
    bool voiced() const { return m_voiced; }
    const QString &why() const { return m_why; }
    const std::vector<Clip> &clips() const { return m_clips; }
    // A sound played with waiting holds the speech back to its end, as the program's wait
    // inside the slot's play does.
    void holdUntil(qint64 ms) { m_notBefore = std::max(m_notBefore, ms); }
    void Speak(const QString &text) override
    {
        const qint64 now = std::max(m_clock.elapsedMs(), m_notBefore);
        if (!m_voiced) {
            m_until = now + EstimateSpeechMs(text);
            return;
        }
        auto it = m_cache.find(text);
        if (it == m_cache.end()) {
            std::vector<qint16> samples;
            const sound::KanaReader::Reading r = m_reader->Read(text);
            if (!r.kana.isEmpty())
                sound::espeakvoice::SynthesizeAll(QStringLiteral("ja"), r.kana,
                                                  sound::VoiceParams{}, &samples);
            it = m_cache.emplace(text, std::move(samples)).first;
        }
        m_clips.push_back({now, &it->second});
        m_until = now + qint64(it->second.size()) * 1000 / sound::espeakvoice::SampleRate();
    }
    void Stop() override { m_until = 0; }
    qint32 Status() const override
    {
        return m_clock.elapsedMs() < m_until ? StatusSpeaking : StatusIdle;
    }
    void AdjustDialog(QWidget *, const QString &) override {}
    qint64 until() const { return m_until; }

private:
    core::Clock &m_clock;
    qint64 m_until = 0;
    qint64 m_notBefore = 0;
    std::unique_ptr<sound::KanaReader> m_reader;
    bool m_voiced = false;
    QString m_why;
    std::map<QString, std::vector<qint16>> m_cache;
    std::vector<Clip> m_clips;
};

// A slot's sound on the track: where it starts (video ms), on which slot (0..3), and its
// samples, 48 kHz stereo.
struct SlotClip
{
    qint64 startMs = 0;
    int slot = 0;
    const std::vector<qint16> *samples = nullptr;
};

// What the slots would play, kept instead of played: each sound decoded once, placed at the
// clock's time. Nothing is kept before the ride starts (the route set and its lamp test).
class SlotSounds
{
public:
    explicit SlotSounds(core::Clock &clock)
        : m_clock(clock)
    {}
    bool recording = false;
    QString settingsFolder; // where relative sound names are looked for after the working folder
    const std::vector<SlotClip> &clips() const { return m_clips; }
    qint64 now() const { return m_clock.elapsedMs(); }

    // How long the sound lasts on the track, in ms; 0 when nothing plays.
    qint64 play(const QString &file, const QString &slot)
    {
        if (!recording || file.isEmpty())
            return 0;
        const QString alias = mdlSndAPI::SlotAlias(slot);
        if (alias.isEmpty())
            return 0;
        const int n = alias.right(1).toInt() - 1;
        auto it = m_decoded.find(file);
        if (it == m_decoded.end()) {
            std::vector<qint16> samples;
            QStringList looked;
            const QString path = codec::FindNamedFile(file, settingsFolder, &looked);
            if (path.isEmpty())
                say(QStringLiteral("perumo-ride: 注意: 音「%1」が見つからないので、鳴らしません"
                                   "（探した所: %2）。")
                        .arg(file, looked.join(QStringLiteral("、"))));
            else if (!mdlSndAPI::DecodeStereo(path, kTrackRate, &samples) || samples.empty())
                say(QStringLiteral("perumo-ride: 注意: 音「%1」を読めないので、鳴らしません。")
                        .arg(path));
            it = m_decoded.emplace(file, std::move(samples)).first;
        }
        // As on a slot, a file that does not open leaves the slot's sound playing.
        if (it->second.empty())
            return 0;
        m_clips.push_back({m_clock.elapsedMs(), n, &it->second});
        return qint64(it->second.size() / 2) * 1000 / kTrackRate;
    }

private:
    core::Clock &m_clock;
    std::map<QString, std::vector<qint16>> m_decoded;
    std::vector<SlotClip> m_clips;
};

// The whole track as a WAV file: 48 kHz, 16-bit, stereo, as long as the video, each clip
// mixed in where it starts. Written a second at a time, so a long ride needs no whole track
// in memory; whole or not at all.
QString WriteTrack(const QString &path, const std::vector<Clip> &clips,
                   const std::vector<SlotClip> &slotClips, qint64 lengthMs, int voiceRate)
{
    const qint64 frames = lengthMs * kTrackRate / 1000;
    // A new sound on a slot cuts the one it still plays there; the other slots go on.
    std::vector<qint64> slotEnds(slotClips.size());
    for (size_t c = 0; c < slotClips.size(); ++c) {
        const SlotClip &a = slotClips[c];
        slotEnds[c] = a.startMs * kTrackRate / 1000 + qint64(a.samples->size() / 2);
        for (size_t d = c + 1; d < slotClips.size(); ++d) {
            if (slotClips[d].slot == a.slot) {
                slotEnds[c] = std::min(slotEnds[c], slotClips[d].startMs * kTrackRate / 1000);
                break;
            }
        }
    }
    codec::AtomicFileWriter f(path);
    QByteArray head;
    const auto u16 = [&](quint32 v) { head.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF)); };
    const auto u32 = [&](quint32 v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const quint32 bytes = quint32(frames * 4);
    head += "RIFF";
    u32(36 + bytes);
    head += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(2);
    u32(kTrackRate);
    u32(kTrackRate * 4);
    u16(4);
    u16(16);
    head += "data";
    u32(bytes);
    if (const auto e = f.write(head))
        return e->message;
    std::vector<qint32> mix;
    QByteArray chunk;
    for (qint64 from = 0; from < frames; from += kTrackRate) {
        if (VideoFile::StopAsked())
            return QStringLiteral("中止しました。");
        const qint64 to = std::min(frames, from + kTrackRate);
        mix.assign(size_t(to - from) * 2, 0);
        for (const Clip &c : clips) {
            const qint64 at = c.startMs * kTrackRate / 1000;
            const std::vector<qint16> &in = *c.samples;
            const qint64 n = qint64(in.size()) * kTrackRate / voiceRate;
            for (qint64 i = std::max(from, at); i < std::min(to, at + n); ++i) {
                // Linear between the voice's samples.
                const double pos = double(i - at) * voiceRate / kTrackRate;
                const size_t k = size_t(pos);
                const double x = pos - double(k);
                const double va = in[k];
                const double vb = k + 1 < in.size() ? in[k + 1] : va;
                const qint32 v = qint32(std::lround(va + (vb - va) * x));
                mix[size_t(i - from) * 2] += v;
                mix[size_t(i - from) * 2 + 1] += v;
            }
        }
        for (size_t c = 0; c < slotClips.size(); ++c) {
            const qint64 at = slotClips[c].startMs * kTrackRate / 1000;
            const qint16 *in = slotClips[c].samples->data();
            for (qint64 i = std::max(from, at); i < std::min(to, slotEnds[c]); ++i) {
                mix[size_t(i - from) * 2] += in[2 * (i - at)];
                mix[size_t(i - from) * 2 + 1] += in[2 * (i - at) + 1];
            }
        }
        // Summed in 32 bits and clipped once, so loud sounds together saturate, never wrap.
        chunk.resize(qsizetype(mix.size()) * 2);
        for (size_t i = 0; i < mix.size(); ++i) {
            const qint16 v = qint16(std::clamp(mix[i], -32768, 32767));
            chunk[qsizetype(2 * i)] = char(v & 0xFF);
            chunk[qsizetype(2 * i + 1)] = char(v >> 8 & 0xFF);
        }
        if (const auto e = f.write(chunk))
            return e->message;
    }
    if (const auto e = f.commit())
        return e->message;
    return {};
}

// The tape takes a plain function: the one recorder and the one voice of this run.
SlotSounds *g_slotSounds = nullptr;
RenderedVoice *g_voice = nullptr;
void playSlot(const QString &file, const QString &slot, qint16 wait, qint16 pause)
{
    if (!g_slotSounds)
        return;
    const qint64 ms = g_slotSounds->play(file, slot);
    if (wait != 0 && ms > 0 && g_voice)
        g_voice->holdUntil(g_slotSounds->now() + ms + std::max<qint16>(pause, 0));
}

QString simTime(qint64 ms)
{
    return FormatTime(qint32(ms / 1000)) + QStringLiteral(".%1").arg(ms % 1000, 3, 10, QChar(u'0'));
}

QString stateName(fare::RunningState s)
{
    switch (s) {
    case fare::RunningState::Next:
        return QStringLiteral("next");
    case fare::RunningState::Soon:
        return QStringLiteral("soon");
    case fare::RunningState::Arrived:
        return QStringLiteral("arrived");
    case fare::RunningState::Terminus:
        return QStringLiteral("terminus");
    }
    return {};
}

// Which state the screen shows, from the running states sent to the displays.
class StateWatch final : public fare::FareDisplayFollower
{
public:
    fare::RunningState state = fare::RunningState::Arrived;
    qint64 shownAt = 0; // clock ms of the last stop or state shown
    core::Clock *clock = nullptr;

    void RowShown(const fare::RouteView &, qint16, bool) override { shownAt = clock->elapsedMs(); }
    void RunningStateShown(const fare::RouteView &, qint16, fare::RunningState s) override
    {
        state = s;
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Our own options, --style among them, are read before Qt's: none of them goes to Qt.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    codec::IgnoreFileSizeSignal();
    int qtArgc = 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(qtArgc, argv);
    // The same settings folder as the program's.
    QApplication::setApplicationName(QStringLiteral("perumo"));
    QString fareFolder, announceFolder, route, section = QStringLiteral("1"), tripId, departure;
    QString style = QStringLiteral("lcd"), framesDir, settingsFile, output, optionsFile;
    int zoom = 1, fps = 30;
    double speed = 1;
    bool defaults = false, quiet = false, progressLines = false;
    std::optional<int> nextAfter, soonBefore, fromRecord, toRecord;
    QCommandLineParser parser;
    for (const char *name : {"defaults", "quiet", "progress"})
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));
    for (const char *name : {"fare-folder", "announce-folder", "route", "section", "trip",
                             "departure", "style", "zoom", "fps", "speed", "settings", "next-after",
                             "soon-before", "options", "frames", "o", "from", "to"})
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), {}, QStringLiteral("V")));
    if (!parser.parse(QStringList{QStringLiteral("perumo-ride")} + args) ||
        !parser.positionalArguments().isEmpty())
        return usage();
    // An option given twice: the last one counts.
    const auto text = [&](const char *name, QString &to) {
        if (parser.isSet(QString::fromLatin1(name)))
            to = parser.value(QString::fromLatin1(name));
    };
    bool ok = true;
    const auto number = [&](const char *name, auto &to) {
        if (!parser.isSet(QString::fromLatin1(name)))
            return;
        bool good = false;
        const QString v = parser.value(QString::fromLatin1(name));
        if constexpr (std::is_same_v<std::decay_t<decltype(to)>, double>)
            to = v.toDouble(&good);
        else
            to = v.toInt(&good);
        ok = ok && good;
    };
    defaults = parser.isSet(QStringLiteral("defaults"));
    quiet = parser.isSet(QStringLiteral("quiet"));
    progressLines = parser.isSet(QStringLiteral("progress"));
    text("fare-folder", fareFolder);
    text("announce-folder", announceFolder);
    text("route", route);
    text("section", section);
    text("trip", tripId);
    text("departure", departure);
    text("style", style);
    text("settings", settingsFile);
    text("options", optionsFile);
    text("frames", framesDir);
    text("o", output);
    number("zoom", zoom);
    number("fps", fps);
    number("speed", speed);
    number("next-after", nextAfter);
    number("soon-before", soonBefore);
    number("from", fromRecord);
    number("to", toRecord);
    if (!ok)
        return usage();
    if (fareFolder.isEmpty() || announceFolder.isEmpty() || route.isEmpty() ||
        (framesDir.isEmpty() && output.isEmpty()) || (!tripId.isEmpty() && !departure.isEmpty()) ||
        (defaults && !settingsFile.isEmpty()))
        return usage();
    // -o, with --frames or without: the frames go straight to the encoder.
    if (!output.isEmpty()) {
        if (const QString e = VideoFile::CheckName(output); !e.isEmpty()) {
            say(QStringLiteral("perumo-ride: %1").arg(e));
            return 2;
        }
    }
    if (style != u"lcd" && style != u"led") {
        say(QStringLiteral("perumo-ride: --style は led か lcd です。"));
        return 2;
    }
    const bool led = style == u"led";
    if (zoom < 1 || zoom > 4 || fps < 1 || fps > 120 || !(speed > 0 && speed <= 600) ||
        (nextAfter && (*nextAfter < 0 || *nextAfter > 3600)) ||
        (soonBefore && (*soonBefore < 0 || *soonBefore > 3600)))
        return usage();

    // The slots' sounds as the program reads them from its settings file; the folders are the
    // command line's.
    settings::OptionState options;
    const QString in4Path =
        optionsFile.isEmpty()
            ? QDir(codec::AppSettingsFolder()).filePath(QStringLiteral("perumo.in4"))
            : optionsFile;
    if (!optionsFile.isEmpty() || !defaults) {
        const QString &path = in4Path;
        QFile in4(path);
        if (in4.open(QIODevice::ReadOnly)) {
            settings::SettingsRecord record;
            const settings::SettingsReadResult read =
                settings::ReadSettingsRecord(in4.readAll(), record);
            if (!read.complete)
                say(QStringLiteral("perumo-ride: 注意: %1: 途中までしか読めません。").arg(path));
            options = settings::OptionsFromRecord(record, options);
        } else if (!optionsFile.isEmpty()) {
            say(QStringLiteral("perumo-ride: %1: 読めません（%2）。").arg(path, in4.errorString()));
            return 1;
        }
    }
    // The stop button's chime, from the display styles' file beside the settings file, as the
    // program keeps it: perumo.display.ini beside perumo.in4.
    const QFileInfo in4Info(in4Path);
    const QString displayIni =
        in4Info.dir().filePath(in4Info.completeBaseName() + QStringLiteral(".display.ini"));
    const lcd::LcdSettings lcdSettings =
        defaults && optionsFile.isEmpty() ? lcd::LcdSettings{} : lcd::LoadSettings(displayIni);
    options.FareDataFolder = fareFolder;
    options.AnnouncementFolder = announceFolder;
    PlaybackSettings settings;
    if (!defaults) {
        // The program's own file, beside its settings file as the program reads it.
        const QString path =
            settingsFile.isEmpty() ? PlaybackSettingsPath(displayIni) : settingsFile;
        if (!settingsFile.isEmpty() && !QFileInfo::exists(path)) {
            say(QStringLiteral("perumo-ride: %1: ありません。").arg(path));
            return 1;
        }
        settings = LoadPlaybackSettings(path);
    }
    if (nextAfter)
        settings.defaults.nextAfter = *nextAfter;
    if (soonBefore)
        settings.defaults.soonBefore = *soonBefore;
    if (nextAfter || soonBefore)
        settings.path.clear(); // the command line's offsets, for every route

    VideoFile::CatchStopSignals();
    core::ManualClock clock;
    // Sounds are decoded, never played: the mixer needs no real device.
    qputenv("SDL_AUDIODRIVER", "dummy");
    SlotSounds slotSounds(clock);
    slotSounds.settingsFolder = in4Info.absolutePath();
    g_slotSounds = &slotSounds;
    mdlM_Tape tape(&playSlot);
    lcd::LcdPanel panel;
    panel.setZoom(zoom);
    lcd::StopRequest stop;
    lcd::LcdDisplay lcdDisplay(panel, stop, [](int n) { return QString::number(n); });
    StateWatch watch;
    watch.clock = &clock;
    // The LED panel as the program shows it at start-up: the built-in face, the options'
    // colours and labels.
    std::unique_ptr<Form1> ledPanel;
    std::unique_ptr<panel::PanelDisplay> ledDisplay;
    fare::FareDisplayFanOut displays;
    if (led) {
        panel::InstallPanelFonts();
        ledPanel = std::make_unique<Form1>();
        ledPanel->setPicture(Form1::BuiltInPicture());
        panel::PanelAppearance look;
        look.ticketNumbersShown = true;
        look.ticketNumberColor = 0x008000;
        panel::ApplyAppearance(*ledPanel, look);
        for (int n = 1; n <= 72; ++n)
            ledPanel->Degit[n]->ResetDegit(false);
        ledDisplay = std::make_unique<panel::PanelDisplay>(*ledPanel);
        displays.Add(*ledDisplay);
    } else {
        displays.Add(lcdDisplay);
    }
    displays.Add(watch);
    core::Session::Ports ports;
    ports.options = [&options]() -> const settings::OptionState & { return options; };
    ports.playSound = &playSlot;
    // A stepping sound the fares wait for holds the stop shown to its end, on the clock.
    ports.startSound = [&slotSounds](const QString &file, const QString &slot) {
        return int(slotSounds.play(file, slot));
    };
    core::Session session(displays, tape, clock, ports);
    RenderedVoice *voice = nullptr;
    tape.InitSpeech(session.tapeHost(), [&] {
        auto e = std::make_unique<RenderedVoice>(clock);
        voice = g_voice = e.get();
        return e;
    });
    session.setStopRequest(&stop);
    // The chime has the fourth slot to itself, as in the program. Looked for once, up front:
    // a missing one is said before the ride, not at the first press.
    QString chime;
    if (!lcdSettings.stopChime.isEmpty()) {
        QStringList looked;
        chime = codec::FindNamedFile(lcdSettings.stopChime, slotSounds.settingsFolder, &looked);
        if (chime.isEmpty())
            say(QStringLiteral("perumo-ride: 注意: 降車ボタンの音「%1」が見つからないので、"
                               "鳴らしません（探した所: %2）。")
                    .arg(lcdSettings.stopChime, looked.join(QStringLiteral("、"))));
    }
    QObject::connect(&stop, &lcd::StopRequest::lamped, [&] {
        if (!chime.isEmpty())
            slotSounds.play(chime, QStringLiteral("S4"));
    });
    if (voice && !voice->voiced())
        say(QStringLiteral(
                "perumo-ride: 注意: 音声を作れないので、音声の無い音声トラックにします（%1）。")
                .arg(voice->why()));
    SessionPlayback ride(
        session, displays, &stop, [&options]() -> const settings::OptionState & { return options; },
        settings);
    displays.Add(ride);
    session.route().LampTestMs = 0;
    const fare::routesetting::RouteSetOutcome set = session.setRoute(route, section);
    if (!set.isSet()) {
        say(QStringLiteral("perumo-ride: %1").arg(fare::routesetting::RouteSetMessage(set)));
        return 1;
    }
    clock.advance(0);
    if (!ride.timetable()) {
        say(QStringLiteral("perumo-ride: %1").arg(ride.unavailableReason()));
        return 1;
    }
    const std::vector<Trip> &trips = ride.timetable()->trips;
    int chosen = 0;
    if (!tripId.isEmpty() || !departure.isEmpty()) {
        chosen = -1;
        for (int i = 0; i < int(trips.size()) && chosen < 0; ++i) {
            if (!tripId.isEmpty()
                    ? trips[size_t(i)].id == tripId
                    : FormatTime(trips[size_t(i)].firstDeparture()).left(5) == departure)
                chosen = i;
        }
        if (chosen < 0) {
            say(QStringLiteral("perumo-ride: 便「%1」は時刻表にありません。")
                    .arg(tripId.isEmpty() ? departure : tripId));
            return 1;
        }
    }
    // An unwritable output fails here, before anything is rendered.
    std::optional<VideoFile> video;
    if (!output.isEmpty()) {
        video.emplace(output);
        if (const QString e = video->open(); !e.isEmpty()) {
            say(QStringLiteral("perumo-ride: %1").arg(e));
            return 1;
        }
    }
    const bool keepFrames = !framesDir.isEmpty();
    if (keepFrames && !QDir().mkpath(framesDir)) {
        say(QStringLiteral("perumo-ride: %1: フォルダーを作れません。").arg(framesDir));
        return 1;
    }
    QFile times(QDir(framesDir).filePath(QStringLiteral("times.csv")));
    if (keepFrames && !times.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        say(QStringLiteral("perumo-ride: %1: 書き込めません（%2）。")
                .arg(times.fileName(), times.errorString()));
        return 1;
    }
    QTextStream out(&times);
    if (keepFrames)
        out << "frame,t_ms,sim_time,record,state,event\n";

    ride.selectTrip(chosen);
    const Trip &trip = trips[size_t(chosen)];
    const auto indexOf = [&](int record) {
        for (int i = 0; i < int(trip.stops.size()); ++i)
            if (trip.stops[size_t(i)].record == record)
                return i;
        return -1;
    };
    const int fromIndex = fromRecord ? indexOf(*fromRecord) : 0;
    const int toIndex = toRecord ? indexOf(*toRecord) : int(trip.stops.size()) - 1;
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= toIndex) {
        say(QStringLiteral(
            "perumo-ride: --from と --to は便の停留所（record）で、--from が先です。"));
        return 2;
    }
    if (fromIndex > 0) {
        // The ride starts at the stop shown, as the program's playback does.
        session.route().CurrentStop = qint16(*fromRecord - 1);
        session.showRow(qint16(*fromRecord));
        clock.advance(0);
    }
    Playback &p = ride.playback();
    p.setSpeed(speed);
    QString lastEvent;
    qint64 terminusAt = -1;
    QObject::connect(&p, &Playback::eventFired, [&](const Event &e) {
        // Of the events that fall on one frame, the last that changes what is shown names it.
        if (e.kind == EventKind::Depart ? lastEvent.isEmpty() : e.kind != EventKind::Request)
            lastEvent = EventName(e.kind);
        if (e.kind == EventKind::Terminus ||
            (e.kind == EventKind::Arrive && e.stop == toIndex && terminusAt < 0)) {
            terminusAt = clock.elapsedMs();
            // A ride that ends before the terminus ends at that stop's doors.
            if (e.kind == EventKind::Arrive)
                p.pause();
        }
    });
    slotSounds.recording = true;
    p.play();
    const bool progress = !quiet && isatty(STDERR_FILENO);
    const qint64 rideMs = trip.stops[size_t(toIndex)].arrival * 1000LL -
                          trip.stops[size_t(fromIndex)].arrival * 1000LL;
    QElapsedTimer wall;
    wall.start();
    qint64 frames = 0;
    QImage lastPicture;
    QString lastPath;
    for (qint64 frame = 0;; ++frame) {
        if (VideoFile::StopAsked()) {
            say(QStringLiteral("perumo-ride: 中止しました。"));
            return 1;
        }
        frames = frame;
        const qint64 t = qint64(std::llround(double(frame) * 1000.0 / fps));
        clock.advance(t - clock.elapsedMs());
        const bool speaking = voice && voice->Status() == sound::SpeechEngine::StatusSpeaking;
        if (terminusAt >= 0 && (p.ended() || !p.playing()) && !speaking && t >= terminusAt + 1000)
            break;
        QImage picture;
        if (led) {
            // Painted as the screen would show it; the cells and the name are widgets.
            QCoreApplication::processEvents();
            picture = ledPanel->grab().toImage().convertToFormat(QImage::Format_RGB32);
            if (zoom > 1)
                picture = picture.scaled(picture.size() * zoom, Qt::IgnoreAspectRatio,
                                         Qt::FastTransformation);
        } else {
            panel.seekPane(t - watch.shownAt);
            picture = panel.frame();
        }
        // Even sides, as video encoders need them.
        if (picture.width() % 2 || picture.height() % 2)
            picture = picture.copy(0, 0, picture.width() + picture.width() % 2,
                                   picture.height() + picture.height() % 2);
        if (video) {
            if (const QString e = video->addFrame(picture, fps); !e.isEmpty()) {
                say(QStringLiteral("perumo-ride: %1").arg(e));
                return 1;
            }
        }
        if (keepFrames) {
            const QString path = QDir(framesDir).filePath(
                QStringLiteral("frame_%1.png").arg(frame, 6, 10, QChar(u'0')));
            // Most frames show what the one before showed: that file again, as a hard link.
            QFile::remove(path);
            const bool same = !lastPath.isEmpty() && picture == lastPicture &&
                              ::link(QFile::encodeName(lastPath).constData(),
                                     QFile::encodeName(path).constData()) == 0;
            if (!same && !picture.save(path, "PNG")) {
                say(QStringLiteral("perumo-ride: %1: 書き込めません。").arg(path));
                return 1;
            }
            lastPicture = picture;
            lastPath = path;
            out << frame << ',' << t << ',' << simTime(p.simMs()) << ',' << session.shownRow()
                << ',' << stateName(watch.state) << ',' << lastEvent << '\n';
        }
        lastEvent.clear();
        if (progress && frame % fps == 0 && t > 0) {
            const double left = std::max(0.0, double(rideMs) / speed - double(t)) *
                                double(wall.elapsed()) / double(t) / 1000.0;
            std::fprintf(stderr, "\r%lld 枚、%s、残り約 %.0f 秒  ", qlonglong(frame + 1),
                         qPrintable(FormatTime(qint32(p.simMs() / 1000))), left);
        }
        // For a program that runs us: how far along the ride, in simulated ms.
        if (progressLines && frame % fps == 0)
            std::fprintf(stderr, "progress %lld %lld\n", qlonglong(double(t) * speed),
                         qlonglong(rideMs));
        if (double(t) * speed > double(rideMs) + 3600.0 * 1000) {
            say(QStringLiteral("perumo-ride: 終点に着きません。"));
            return 1;
        }
    }
    if (progress)
        std::fputs("\n", stderr);
    // As long as the frames: frame n shows the time from n / fps to (n + 1) / fps.
    const qint64 lengthMs = qint64(std::llround(double(frames) * 1000.0 / fps));
    // The frames are done, the file is not: the track and the encoder come next, a phase of
    // their own for a program that shows how far we are.
    const auto encodedLine = [&](qint64 ms) {
        if (progressLines)
            std::fprintf(stderr, "encoding %lld %lld\n",
                         qlonglong(std::clamp(ms, qint64(0), lengthMs)), qlonglong(lengthMs));
    };
    if (video)
        encodedLine(0);
    const QString wav =
        keepFrames ? QDir(framesDir).filePath(QStringLiteral("audio.wav")) : video->trackPath();
    const QString wavError =
        WriteTrack(wav, voice ? voice->clips() : std::vector<Clip>{}, slotSounds.clips(), lengthMs,
                   sound::espeakvoice::SampleRate());
    if (!wavError.isEmpty()) {
        say(QStringLiteral("perumo-ride: %1: %2").arg(wav, wavError));
        return 1;
    }
    out.flush();
    if (times.error() != QFileDevice::NoError) {
        say(QStringLiteral("perumo-ride: %1: 書き込めません（%2）。")
                .arg(times.fileName(), times.errorString()));
        return 1;
    }
    if (video) {
        if (const QString e = video->finish(wav, encodedLine); !e.isEmpty()) {
            say(QStringLiteral("perumo-ride: %1").arg(e));
            return 1;
        }
    }
    return 0;
}
