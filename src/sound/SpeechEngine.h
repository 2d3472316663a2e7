#pragma once
// The speech engine that takes the place of the platform's text-to-speech object: speak,
// stop, read status and the adjustment dialog. Our reader decides how a text is read (MeCab
// with our user dictionary and rules); a voice only voices it. Two voices: Open JTalk with its
// HTS voice, where installed, which renders a whole text ahead and gives each word its
// accent; and espeak-ng's Japanese voice, which speaks our katakana as it goes. The samples
// play on a mixer channel reserved for speech. Speak returns at once; nothing waits for speech
// to end.

#include <QString>

#include <memory>

class QWidget;

namespace sound {

class SpeechEngine
{
public:
    enum : qint32 { StatusIdle = 0, StatusSpeaking = 1, StatusFailed = -1 };

    virtual ~SpeechEngine() = default;
    // Returns at once; a new text cuts the one being spoken.
    virtual void Speak(const QString &text) = 0;
    virtual void Stop() = 0;
    // StatusSpeaking or StatusIdle; StatusFailed (-1) only for a failure.
    virtual qint32 Status() const = 0;
    // Modal; the voice settings it changes are kept by the engine itself.
    virtual void AdjustDialog(QWidget *owner, const QString &title) = 0;
    // A text likely to be spoken next, to be made ready ahead so that it starts at once.
    virtual void Prepare(const QString &text) { Q_UNUSED(text); }
    // Whether Speak(text) would start at once.
    virtual bool Ready(const QString &text) const
    {
        Q_UNUSED(text);
        return true;
    }
    // "openjtalk" or "espeak": the voice that speaks now; empty for an engine of neither.
    virtual QString VoiceName() const { return {}; }
};

inline const QString kOpenJTalk = QStringLiteral("openjtalk");
inline const QString kEspeak = QStringLiteral("espeak");

// Where the default engine finds what it needs. Empty fields take the installed defaults.
struct SpeechEngineConfig
{
    QString voice = QStringLiteral("ja");
    QString mecabDicDir;  // the UTF-8 IPA dictionary
    QString userDic;      // our compiled user dictionary of bus vocabulary
    QString settingsFile; // rate, pitch and volume, beside the settings file by default
    // kOpenJTalk or kEspeak before the settings file's choice; empty: that choice, else Open
    // JTalk where it is installed.
    QString engine;
    QString openJTalkDicDir; // empty: the installed ones
    QString openJTalkVoice;
};

// The default engine, or nullptr when our dictionaries or both voices cannot be loaded.
std::unique_ptr<SpeechEngine> CreateSpeechEngine();
std::unique_ptr<SpeechEngine> CreateSpeechEngine(const SpeechEngineConfig &config,
                                                 QString *error = nullptr);

} // namespace sound
