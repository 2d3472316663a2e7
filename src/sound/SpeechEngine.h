#pragma once
// The speech engine that takes the place of the platform's text-to-speech object: speak,
// stop, read status and the adjustment dialog. The default engine reads Japanese text with
// MeCab into katakana pronunciations and speaks them with espeak-ng's Japanese voice on a
// mixer channel reserved for speech. Speak returns at once; nothing waits for speech to end.

#include <QString>

#include <memory>

class QWidget;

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
};

// Where the default engine finds what it needs. Empty fields take the installed defaults.
struct SpeechEngineConfig
{
    QString voice = QStringLiteral("ja");
    QString mecabDicDir;  // the UTF-8 IPA dictionary
    QString userDic;      // our compiled user dictionary of bus vocabulary
    QString settingsFile; // rate, pitch and volume, beside the settings file by default
};

// The default engine, or nullptr when the voice or a dictionary cannot be loaded.
std::unique_ptr<SpeechEngine> CreateSpeechEngine();
std::unique_ptr<SpeechEngine> CreateSpeechEngine(const SpeechEngineConfig &config,
                                                 QString *error = nullptr);
