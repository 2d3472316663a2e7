#pragma once
// SDL's disk audio driver writes what the mixer plays to a file, in real time: the tests
// point it at a fresh file before the mixer opens and read it back after closing the mixer.

#include "sound/WavFile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdlib>
#include <vector>

// The mixer's output format: 44.1 kHz, signed 16-bit, two channels.
constexpr int kOutRate = 44100;

class DiskAudio
{
public:
    explicit DiskAudio(const QTemporaryDir &dir, const QString &name)
        : m_path(dir.filePath(name + QStringLiteral(".raw")))
    {
        qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(m_path));
    }

    // The left channel of everything written so far; call after the mixer is closed.
    std::vector<qint16> left() const
    {
        QFile f(m_path);
        std::vector<qint16> out;
        if (!f.open(QIODevice::ReadOnly))
            return out;
        const QByteArray raw = f.readAll();
        const auto *s = reinterpret_cast<const qint16 *>(raw.constData());
        const qsizetype frames = raw.size() / 4;
        out.reserve(size_t(frames));
        for (qsizetype i = 0; i < frames; ++i)
            out.push_back(s[2 * i]);
        return out;
    }

private:
    QString m_path;
};

inline int CountAbove(const std::vector<qint16> &s, int threshold)
{
    int n = 0;
    for (qint16 v : s)
        n += std::abs(int(v)) > threshold;
    return n;
}
