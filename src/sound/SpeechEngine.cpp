#include "SpeechEngine.h"

#include "EspeakVoice.h"
#include "KanaReader.h"
#include "MappedPages.h"
#include "Mixer.h"
#include "OpenJTalkVoice.h"
#include "SoundLog.h"
#include "VoiceAdjustDialog.h"
#include "codec/FileNames.h"

#include "NativeLibs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace sound {

namespace {

using sound::VoiceParams;

// What the synthesis thread, the audio thread and the interface share. Each text spoken
// gets a new generation; samples of an older one are dropped, which is how a new text or a
// stop cuts the one being spoken at once.
struct SpeechOutput
{
    std::mutex mutex;
    SDL_AudioStream *stream = nullptr; // voice samples converted to the mixer's format
    quint64 generation = 0;
    bool producing = false; // the synthesis of the current generation is still running
    bool failed = false;    // the voice failed on the current generation
};

// The speech channel plays this silence for ever; the effect below puts the voice in it.
alignas(8) std::array<Uint8, 4096> g_silence{};

void MixVoice(int, void *buffer, int length, void *data)
{
    auto *out = static_cast<SpeechOutput *>(data);
    std::lock_guard lock(out->mutex);
    int got = out->stream ? sound::OpenSdl().SDL_AudioStreamGet(out->stream, buffer, length) : 0;
    if (got < 0)
        got = 0;
    std::memset(static_cast<Uint8 *>(buffer) + got, 0, size_t(length - got));
}

QString DefaultSettingsFile()
{
    const QString base = codec::ExeBaseName();
    return codec::JoinFolder(codec::AppSettingsFolder(), base + QStringLiteral(".voice.ini"));
}

bool SameParams(const VoiceParams &a, const VoiceParams &b)
{
    return a.rate == b.rate && a.pitch == b.pitch && a.volume == b.volume;
}

// Open JTalk's renderings, made on a thread of their own one after another and kept for a
// few texts: the tape asks for the next entry while the current one plays, so that speaking
// it only hands over samples already made.
class JTalkRenderer
{
public:
    using Result = std::shared_ptr<const sound::openjtalk::Rendered>;
    using Done = std::function<void(const Result &)>;

    JTalkRenderer(sound::openjtalk::Installation where, std::shared_ptr<KanaReader> reader,
                  std::unique_ptr<sound::openjtalk::Steering> steering, QList<QString> dictionaries)
        : m_where(std::move(where))
        , m_reader(std::move(reader))
        , m_steering(std::move(steering))
        , m_dictionaries(std::move(dictionaries))
        , m_thread([this] { run(); })
    {}

    ~JTalkRenderer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_cv.notify_one();
        m_thread.join();
    }

    // done runs at once when the text is ready, else on the rendering thread when it is;
    // urgent puts it before the texts only prepared.
    void request(const QString &text, const VoiceParams &params, Done done, bool urgent)
    {
        Result ready;
        {
            std::lock_guard lock(m_mutex);
            auto e = find(text, params);
            if (e == m_entries.end()) {
                m_entries.push_front({text, params, nullptr, false, {}});
                e = m_entries.begin();
                queue(&*e, urgent);
            } else if (urgent && !e->rendering && !e->result) {
                queue(&*e, true);
            }
            if (e->result)
                ready = e->result;
            else if (done)
                e->waiting.push_back(std::move(done));
            m_entries.splice(m_entries.begin(), m_entries, e); // the most recent first
            trim();
        }
        m_cv.notify_one();
        if (ready && done)
            done(ready);
    }

    bool ready(const QString &text, const VoiceParams &params)
    {
        std::lock_guard lock(m_mutex);
        const auto e = find(text, params);
        return e != m_entries.end() && e->result;
    }

private:
    struct Entry
    {
        QString text;
        VoiceParams params;
        Result result;
        bool rendering = false;
        std::vector<Done> waiting;
    };

    std::list<Entry>::iterator find(const QString &text, const VoiceParams &params)
    {
        for (auto e = m_entries.begin(); e != m_entries.end(); ++e) {
            if (e->text == text && SameParams(e->params, params))
                return e;
        }
        return m_entries.end();
    }

    void queue(Entry *e, bool urgent)
    {
        std::erase(m_queue, e);
        if (urgent)
            m_queue.push_front(e);
        else
            m_queue.push_back(e);
    }

    // Keeps a few finished renderings; one being made or waited for is never dropped.
    void trim()
    {
        int kept = 0;
        for (auto e = m_entries.begin(); e != m_entries.end();) {
            const bool busy = e->rendering || !e->result;
            if (!busy && ++kept > kKept) {
                e = m_entries.erase(e);
                continue;
            }
            ++e;
        }
        // Prepared texts that no one waits for make way for newer ones.
        while (m_queue.size() > size_t(kKept)) {
            Entry *last = m_queue.back();
            if (!last->waiting.empty())
                break;
            m_queue.pop_back();
            for (auto e = m_entries.begin(); e != m_entries.end(); ++e) {
                if (&*e == last) {
                    m_entries.erase(e);
                    break;
                }
            }
        }
    }

    void run()
    {
        for (;;) {
            Entry *e = nullptr;
            QString text;
            VoiceParams params;
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [this] { return m_quit || !m_queue.empty(); });
                if (m_quit)
                    return;
                e = m_queue.front();
                m_queue.pop_front();
                e->rendering = true;
                text = e->text;
                params = e->params;
            }
            // The samples wait in a file of their own (the page cache), not in this
            // process's memory; the file goes with the last holder of the rendering.
            std::shared_ptr<sound::openjtalk::Rendered> result(new sound::openjtalk::Rendered,
                                                               [](sound::openjtalk::Rendered *r) {
                                                                   if (!r->wavFile.isEmpty())
                                                                       QFile::remove(r->wavFile);
                                                                   delete r;
                                                               });
            const KanaReader::Reading reading = m_reader->Read(text);
            if (!reading.kana.isEmpty()) {
                const QString given = m_steering->Text(reading);
                const QString file = m_files.filePath(QStringLiteral("%1.wav").arg(++m_rendered));
                *result = sound::openjtalk::Render(m_where, given, params, file);
                if (result->wavFile.isEmpty())
                    QFile::remove(file);
            }
            // Otherwise every new word read leaves more of the dictionaries resident.
            sound::ReleaseMappedPages(m_dictionaries);
            std::vector<Done> waiting;
            {
                std::lock_guard lock(m_mutex);
                e->rendering = false;
                e->result = result;
                waiting.swap(e->waiting);
                trim();
            }
            for (const Done &done : waiting)
                done(result);
            // Renderings are large and short-lived; the heap gives back the pages of those
            // dropped instead of keeping them, so a long ride does not grow the program.
            malloc_trim(0);
        }
    }

    // The entry spoken and the two a tape button speaks next.
    static constexpr int kKept = 3;

    const sound::openjtalk::Installation m_where;
    const std::shared_ptr<KanaReader> m_reader;
    const std::unique_ptr<sound::openjtalk::Steering> m_steering; // the thread's alone
    const QList<QString> m_dictionaries;
    QTemporaryDir m_files;
    quint64 m_rendered = 0; // the thread's alone
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::list<Entry> m_entries;
    std::deque<Entry *> m_queue;
    bool m_quit = false;
    std::thread m_thread;
};

// Puts samples on the speech stream, leaving out the silence a voice opens with. Under the
// output's lock.
void PutVoice(SpeechOutput &out, const qint16 *samples, int count, bool *leading)
{
    if (*leading) {
        while (count > 0 && std::abs(int(*samples)) <= 64) {
            ++samples;
            --count;
        }
        *leading = count == 0;
    }
    // In blocks: the stream keeps a conversion buffer as large as the largest put, which for a
    // whole rendering would be megabytes.
    constexpr int kBlock = 4096;
    for (int at = 0; at < count && out.stream; at += kBlock) {
        const int n = std::min(kBlock, count - at);
        sound::OpenSdl().SDL_AudioStreamPut(out.stream, samples + at, n * int(sizeof(qint16)));
    }
}

class DefaultSpeechEngine final : public SpeechEngine
{
public:
    DefaultSpeechEngine(std::shared_ptr<KanaReader> reader, QList<QString> dictionaries,
                        QString voice, bool espeak, std::shared_ptr<JTalkRenderer> jtalk,
                        QString whyNoJTalk, QString settingsFile, QString engine)
        : m_reader(std::move(reader))
        , m_dictionaries(std::move(dictionaries))
        , m_voice(std::move(voice))
        , m_espeak(espeak)
        , m_jtalk(std::move(jtalk))
        , m_whyNoJTalk(std::move(whyNoJTalk))
        , m_settingsFile(std::move(settingsFile))
        , m_out(std::make_shared<SpeechOutput>())
    {
        loadParams();
        if (!engine.isEmpty())
            m_engine = engine;
        m_engine = usable(m_engine);
        m_mixerUser = sound::AddMixerUser([this] { detach(); },
                                          [this] { return Status() == StatusSpeaking; });
    }

    ~DefaultSpeechEngine() override
    {
        Stop();
        detach();
        sound::RemoveMixerUser(m_mixerUser);
    }

    void Speak(const QString &text) override { speakWith(text, m_params, m_engine); }

    void Prepare(const QString &text) override
    {
        if (m_engine == kOpenJTalk && m_jtalk && !text.isEmpty())
            m_jtalk->request(text, m_params, nullptr, false);
    }

    bool Ready(const QString &text) const override
    {
        return m_engine != kOpenJTalk || !m_jtalk || m_jtalk->ready(text, m_params);
    }

    QString VoiceName() const override { return m_engine; }

    void Stop() override
    {
        std::lock_guard lock(m_out->mutex);
        ++m_out->generation;
        m_out->producing = false;
        m_out->failed = false;
        if (m_out->stream)
            sound::OpenSdl().SDL_AudioStreamClear(m_out->stream);
    }

    qint32 Status() const override
    {
        std::lock_guard lock(m_out->mutex);
        if (m_out->failed)
            return StatusFailed;
        const bool pending =
            m_out->stream && sound::OpenSdl().SDL_AudioStreamAvailable(m_out->stream) > 0;
        return m_out->producing || pending ? StatusSpeaking : StatusIdle;
    }

    void AdjustDialog(QWidget *owner, const QString &title) override
    {
        VoiceAdjustDialog::Voices voices;
        voices.engine = m_engine;
        voices.openJTalk = m_jtalk != nullptr;
        voices.whyNoOpenJTalk = m_whyNoJTalk;
        VoiceAdjustDialog dialog(
            m_params, voices,
            [this](const VoiceParams &p, const QString &engine) {
                speakWith(QStringLiteral("次は、市役所前です。お降りの方はお知らせください。"), p,
                          usable(engine));
            },
            owner);
        dialog.setWindowTitle(title);
        const int result = dialog.exec();
        Stop();
        if (result == QDialog::Accepted) {
            m_params = dialog.params();
            m_engine = usable(dialog.engine());
            saveParams();
        }
    }

private:
    // The voice that speaks when engine is asked for: the other one where it is missing.
    QString usable(const QString &engine) const
    {
        if (engine == kEspeak && m_espeak)
            return kEspeak;
        if (m_jtalk)
            return kOpenJTalk;
        return kEspeak;
    }

    bool attach(int voiceRate)
    {
        if (!sound::OpenMixer())
            return false;
        if (m_silence && m_streamRate == voiceRate)
            return true;
        const sound::MixerSpec mix = sound::CurrentMixerSpec();
        SDL_AudioStream *stream = sound::OpenSdl().SDL_NewAudioStream(
            AUDIO_S16SYS, 1, voiceRate, mix.format, Uint8(mix.channels), mix.rate);
        if (!stream)
            return false;
        if (m_silence) {
            // Another voice's rate: only the stream changes.
            std::lock_guard lock(m_out->mutex);
            sound::OpenSdl().SDL_FreeAudioStream(m_out->stream);
            m_out->stream = stream;
            m_streamRate = voiceRate;
            return true;
        }
        Mix_Chunk *silence =
            sound::OpenSdl().Mix_QuickLoad_RAW(g_silence.data(), Uint32(g_silence.size()));
        if (!silence) {
            sound::OpenSdl().SDL_FreeAudioStream(stream);
            return false;
        }
        {
            std::lock_guard lock(m_out->mutex);
            m_out->stream = stream;
        }
        m_streamRate = voiceRate;
        sound::OpenSdl().Mix_RegisterEffect(sound::kSpeechChannel, MixVoice, nullptr, m_out.get());
        sound::OpenSdl().Mix_Volume(sound::kSpeechChannel, MIX_MAX_VOLUME);
        sound::OpenSdl().Mix_PlayChannelTimed(sound::kSpeechChannel, silence, -1, -1);
        m_silence = silence;
        return true;
    }

    void detach()
    {
        if (!m_silence)
            return;
        sound::OpenSdl().Mix_HaltChannel(sound::kSpeechChannel);
        sound::OpenSdl().Mix_UnregisterAllEffects(sound::kSpeechChannel);
        sound::OpenSdl().Mix_FreeChunk(m_silence);
        m_silence = nullptr;
        m_streamRate = 0;
        std::lock_guard lock(m_out->mutex);
        ++m_out->generation;
        m_out->producing = false;
        sound::OpenSdl().SDL_FreeAudioStream(m_out->stream);
        m_out->stream = nullptr;
    }

    void speakWith(const QString &text, const VoiceParams &params, const QString &engine)
    {
        quint64 generation = 0;
        {
            std::lock_guard lock(m_out->mutex);
            generation = ++m_out->generation;
            m_out->failed = false;
            m_out->producing = false;
            if (m_out->stream)
                sound::OpenSdl().SDL_AudioStreamClear(m_out->stream);
        }
        const bool jtalk = engine == kOpenJTalk && m_jtalk;
        // Without an audio device speech is silent, like every other sound.
        if (!attach(jtalk ? sound::openjtalk::kSampleRate : sound::espeakvoice::SampleRate()))
            return;
        {
            std::lock_guard lock(m_out->mutex);
            m_out->producing = true;
        }
        sound::NoteMixerUse();
        if (jtalk) {
            // Made ahead, the samples are on the stream before this returns.
            m_jtalk->request(
                text, params,
                [out = m_out, generation](const JTalkRenderer::Result &r) {
                    // Block by block, each under the lock on its own, so that neither the audio
                    // thread nor a Stop waits for a whole rendering's conversion.
                    bool leading = true;
                    int rate = 0;
                    bool current = true;
                    auto put = [&](const qint16 *samples, int count) {
                        if (rate != sound::openjtalk::kSampleRate)
                            return false;
                        std::lock_guard lock(out->mutex);
                        current = out->generation == generation;
                        if (current)
                            PutVoice(*out, samples, count, &leading);
                        return current;
                    };
                    const bool ok =
                        r->error.isEmpty() &&
                        sound::openjtalk::ForEachWavBlock(r->wavFile, 4096, &rate, put) &&
                        rate == sound::openjtalk::kSampleRate;
                    std::lock_guard lock(out->mutex);
                    if (!current || out->generation != generation)
                        return;
                    if (out->stream)
                        sound::OpenSdl().SDL_AudioStreamFlush(out->stream);
                    out->producing = false;
                    out->failed = !ok;
                },
                true);
            return;
        }
        // Reading and synthesis both run on the synthesis thread: Speak returns at once.
        sound::espeakvoice::Post([out = m_out, reader = m_reader, dictionaries = m_dictionaries,
                                  voice = m_voice, text, params, generation] {
            auto current = [&] {
                std::lock_guard lock(out->mutex);
                return out->generation == generation;
            };
            if (!current())
                return;
            const QString kana = reader->Read(text).kana;
            // Otherwise every new word read leaves more of the dictionary resident.
            sound::ReleaseMappedPages(dictionaries);
            bool leading = true;
            const sound::espeakvoice::Sink sink = [&](const qint16 *samples, int count) {
                std::lock_guard lock(out->mutex);
                if (out->generation != generation || !out->stream)
                    return false;
                PutVoice(*out, samples, count, &leading);
                return true;
            };
            const bool ok =
                kana.isEmpty() || sound::espeakvoice::Synthesize(voice, kana, params, sink);
            std::lock_guard lock(out->mutex);
            if (out->generation != generation)
                return;
            if (out->stream)
                sound::OpenSdl().SDL_AudioStreamFlush(out->stream);
            out->producing = false;
            out->failed = !ok;
        });
    }

    void loadParams()
    {
        const QSettings s(m_settingsFile, QSettings::IniFormat);
        const VoiceParams normal;
        m_params.rate = qBound(80, s.value(QStringLiteral("Voice/Rate"), normal.rate).toInt(), 450);
        m_params.pitch =
            qBound(0, s.value(QStringLiteral("Voice/Pitch"), normal.pitch).toInt(), 100);
        m_params.volume =
            qBound(0, s.value(QStringLiteral("Voice/Volume"), normal.volume).toInt(), 100);
        m_engine = s.value(QStringLiteral("Voice/Engine"), kOpenJTalk).toString();
    }

    void saveParams()
    {
        QSettings s(m_settingsFile, QSettings::IniFormat);
        s.setValue(QStringLiteral("Voice/Rate"), m_params.rate);
        s.setValue(QStringLiteral("Voice/Pitch"), m_params.pitch);
        s.setValue(QStringLiteral("Voice/Volume"), m_params.volume);
        s.setValue(QStringLiteral("Voice/Engine"), m_engine);
        s.sync();
    }

    std::shared_ptr<KanaReader> m_reader;
    QList<QString> m_dictionaries; // the reader's files, mapped whole
    QString m_voice;
    bool m_espeak = false;                  // espeak-ng and its voice loaded
    std::shared_ptr<JTalkRenderer> m_jtalk; // null where Open JTalk is not installed
    QString m_whyNoJTalk;
    QString m_settingsFile;
    std::shared_ptr<SpeechOutput> m_out;
    VoiceParams m_params;
    QString m_engine;
    Mix_Chunk *m_silence = nullptr;
    int m_streamRate = 0;
    int m_mixerUser = 0;
};

} // namespace

std::unique_ptr<SpeechEngine> CreateSpeechEngine()
{
    QString why;
    auto engine = CreateSpeechEngine(SpeechEngineConfig{}, &why);
    // The console only says 音合使用不可; the reason goes to the log.
    if (!engine)
        qCWarning(lcSound).noquote() << "no speech engine:" << why;
    return engine;
}

std::unique_ptr<SpeechEngine> CreateSpeechEngine(const SpeechEngineConfig &config, QString *error)
{
    QString why;
    std::shared_ptr<KanaReader> reader =
        KanaReader::Create(config.mecabDicDir, config.userDic, &why);
    if (!reader) {
        if (error)
            *error = why;
        return nullptr;
    }
    QList<QString> dictionaries = {
        config.mecabDicDir.isEmpty() ? KanaReader::DefaultDicDir() : config.mecabDicDir,
        config.userDic.isEmpty() ? KanaReader::DefaultUserDic() : config.userDic};

    QString whyNoJTalk;
    std::shared_ptr<JTalkRenderer> jtalk;
    sound::openjtalk::Installation where;
    sound::openjtalk::Installation wanted;
    wanted.dicDir = config.openJTalkDicDir;
    wanted.voice = config.openJTalkVoice;
    if (sound::openjtalk::Find(wanted, &where, &whyNoJTalk)) {
        auto steering = sound::openjtalk::Steering::Create(where.dicDir, &whyNoJTalk);
        if (steering) {
            QList<QString> all = dictionaries;
            all << where.dicDir;
            // Loading it touched pages that the first rendering may not need.
            sound::ReleaseMappedPages({where.dicDir});
            jtalk = std::make_shared<JTalkRenderer>(where, reader, std::move(steering), all);
        }
    }
    QString whyNoEspeak;
    const bool espeak = sound::espeakvoice::Load(config.voice, &whyNoEspeak);
    if (!espeak && !jtalk) {
        if (error)
            *error = whyNoEspeak + QStringLiteral("; ") + whyNoJTalk;
        return nullptr;
    }
    const QString settings =
        config.settingsFile.isEmpty() ? DefaultSettingsFile() : config.settingsFile;
    return std::make_unique<DefaultSpeechEngine>(std::move(reader), std::move(dictionaries),
                                                 config.voice, espeak, std::move(jtalk), whyNoJTalk,
                                                 settings, config.engine);
}

} // namespace sound
