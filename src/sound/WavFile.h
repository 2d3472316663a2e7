#pragma once
// Plain 16-bit PCM WAV files: what perumo-speak writes and what the tests play.

#include <QString>

#include <vector>

namespace sound {

// Interleaved samples; written through QSaveFile so a failed write leaves no half file.
bool WriteWav(const QString &path, const std::vector<qint16> &samples, int rate, int channels,
              QString *error = nullptr);

} // namespace sound
