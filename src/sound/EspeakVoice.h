#pragma once
// espeak-ng, which keeps global state, driven from one synthesis thread of its own: jobs run
// there one after another, in the order they were posted.

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace sound {

struct VoiceParams
{
    int rate = 175;   // words a minute, 80..450
    int pitch = 50;   // 0..100
    int volume = 100; // 0..100, 100 the voice's normal loudness
};

namespace espeakvoice {

// Starts espeak-ng and checks that the voice exists. False with *error set when not.
bool Load(const QString &voice, QString *error);
// Samples a second of what the voice produces (mono, signed 16-bit).
int SampleRate();

// Runs job on the synthesis thread.
void Post(std::function<void()> job);

// Receives samples as they are made; returning false stops the synthesis.
using Sink = std::function<bool(const qint16 *samples, int count)>;
// Only from inside a posted job. False when the voice failed (not when the sink stopped it).
bool Synthesize(const QString &voice, const QString &text, const VoiceParams &params,
                const Sink &sink);

// Blocking, for the command-line tool: the whole text's samples, or false.
bool SynthesizeAll(const QString &voice, const QString &text, const VoiceParams &params,
                   std::vector<qint16> *samples);

} // namespace espeakvoice
} // namespace sound
