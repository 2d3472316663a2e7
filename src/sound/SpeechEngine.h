#pragma once
// The speech engine that takes the place of the platform's text-to-speech object: speak,
// stop, read status and the adjustment dialog.

#include <QString>

#include <memory>

class QWidget;

class SpeechEngine
{
public:
    virtual ~SpeechEngine() = default;
    // Returns at once; a new text cuts the one being spoken.
    virtual void Speak(const QString &text) = 0;
    virtual void Stop() = 0;
    // -1 only for a failure.
    virtual qint32 Status() const = 0;
    virtual void AdjustDialog(QWidget *owner, const QString &title) = 0;
};

// The default engine, or nullptr when it cannot be created.
std::unique_ptr<SpeechEngine> CreateSpeechEngine();
