#include "SpeechEngine.h"

#include "EspeakVoice.h"
#include "KanaReader.h"
#include "MappedPages.h"
#include "Mixer.h"
#include "VoiceAdjustDialog.h"
#include "codec/FileNames.h"

#include "NativeLibs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>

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
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return codec::JoinFolder(codec::AppSettingsFolder(), base + QStringLiteral(".voice.ini"));
}

class DefaultSpeechEngine final : public SpeechEngine
{
public:
    DefaultSpeechEngine(std::shared_ptr<KanaReader> reader, QList<QString> dictionaries,
                        QString voice, QString settingsFile)
        : m_reader(std::move(reader))
        , m_dictionaries(std::move(dictionaries))
        , m_voice(std::move(voice))
        , m_settingsFile(std::move(settingsFile))
        , m_out(std::make_shared<SpeechOutput>())
    {
        loadParams();
        m_mixerUser = sound::AddMixerUser([this] { detach(); },
                                          [this] { return Status() == StatusSpeaking; });
    }

    ~DefaultSpeechEngine() override
    {
        Stop();
        detach();
        sound::RemoveMixerUser(m_mixerUser);
    }

    void Speak(const QString &text) override { speakWith(text, m_params); }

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
        VoiceAdjustDialog dialog(
            m_params,
            [this](const VoiceParams &p) {
                speakWith(QStringLiteral("次は、市役所前です。お降りの方はお知らせください。"), p);
            },
            owner);
        dialog.setWindowTitle(title);
        const int result = dialog.exec();
        Stop();
        if (result == QDialog::Accepted) {
            m_params = dialog.params();
            saveParams();
        }
    }

private:
    bool attach()
    {
        if (!sound::OpenMixer())
            return false;
        if (m_silence)
            return true;
        const sound::MixerSpec mix = sound::CurrentMixerSpec();
        const int voiceRate = sound::EspeakVoice::SampleRate();
        SDL_AudioStream *stream = sound::OpenSdl().SDL_NewAudioStream(
            AUDIO_S16SYS, 1, voiceRate, mix.format, Uint8(mix.channels), mix.rate);
        if (!stream)
            return false;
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
        std::lock_guard lock(m_out->mutex);
        ++m_out->generation;
        m_out->producing = false;
        sound::OpenSdl().SDL_FreeAudioStream(m_out->stream);
        m_out->stream = nullptr;
    }

    void speakWith(const QString &text, const VoiceParams &params)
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
        // Without an audio device speech is silent, like every other sound.
        if (!attach())
            return;
        {
            std::lock_guard lock(m_out->mutex);
            m_out->producing = true;
        }
        sound::NoteMixerUse();
        // Reading and synthesis both run on the synthesis thread: Speak returns at once.
        sound::EspeakVoice::Post([out = m_out, reader = m_reader, dictionaries = m_dictionaries,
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
            // The voice opens with some 40 ms of silence; the announcement starts without it.
            bool leading = true;
            const sound::EspeakVoice::Sink sink = [&](const qint16 *samples, int count) {
                if (leading) {
                    while (count > 0 && std::abs(int(*samples)) <= 64) {
                        ++samples;
                        --count;
                    }
                    leading = count == 0;
                }
                std::lock_guard lock(out->mutex);
                if (out->generation != generation || !out->stream)
                    return false;
                if (count > 0)
                    sound::OpenSdl().SDL_AudioStreamPut(out->stream, samples,
                                                        count * int(sizeof(qint16)));
                return true;
            };
            const bool ok =
                kana.isEmpty() || sound::EspeakVoice::Synthesize(voice, kana, params, sink);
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
    }

    void saveParams()
    {
        QSettings s(m_settingsFile, QSettings::IniFormat);
        s.setValue(QStringLiteral("Voice/Rate"), m_params.rate);
        s.setValue(QStringLiteral("Voice/Pitch"), m_params.pitch);
        s.setValue(QStringLiteral("Voice/Volume"), m_params.volume);
        s.sync();
    }

    std::shared_ptr<KanaReader> m_reader;
    QList<QString> m_dictionaries; // the reader's files, mapped whole
    QString m_voice;
    QString m_settingsFile;
    std::shared_ptr<SpeechOutput> m_out;
    VoiceParams m_params;
    Mix_Chunk *m_silence = nullptr;
    int m_mixerUser = 0;
};

} // namespace

std::unique_ptr<SpeechEngine> CreateSpeechEngine()
{
    return CreateSpeechEngine(SpeechEngineConfig{});
}

std::unique_ptr<SpeechEngine> CreateSpeechEngine(const SpeechEngineConfig &config, QString *error)
{
    QString why;
    std::shared_ptr<KanaReader> reader =
        KanaReader::Create(config.mecabDicDir, config.userDic, &why);
    if (!reader || !sound::EspeakVoice::Load(config.voice, &why)) {
        if (error)
            *error = why;
        return nullptr;
    }
    const QString settings =
        config.settingsFile.isEmpty() ? DefaultSettingsFile() : config.settingsFile;
    QList<QString> dictionaries = {
        config.mecabDicDir.isEmpty() ? KanaReader::DefaultDicDir() : config.mecabDicDir,
        config.userDic.isEmpty() ? KanaReader::DefaultUserDic() : config.userDic};
    return std::make_unique<DefaultSpeechEngine>(std::move(reader), std::move(dictionaries),
                                                 config.voice, settings);
}
