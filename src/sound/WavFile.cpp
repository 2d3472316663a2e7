/*
 * Builds a whole 16-bit PCM WAV in memory, a 44-byte header and then the samples, and writes it
 * out in one call.
 */
#include "WavFile.h"

#include "codec/SafeFile.h"

namespace sound {
namespace {

void Put32(QByteArray *b, quint32 v)
{
    // Lowest byte first, as RIFF wants: 0x0001F400 goes out as 00 F4 01 00.
    for (int i = 0; i < 4; ++i)
        b->append(char((v >> (8 * i)) & 0xFF));
}

void Put16(QByteArray *b, quint16 v)
{
    b->append(char(v & 0xFF));
    b->append(char(v >> 8));
}

} // namespace

bool WriteWav(const QString &path, const std::vector<qint16> &samples, int rate, int channels,
              QString *error)
{
    const quint32 dataBytes = quint32(samples.size() * 2);
    QByteArray b;
    b.reserve(int(44 + dataBytes));
    b.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 of header.
    Put32(&b, 36 + dataBytes);
    b.append("WAVEfmt ");
    Put32(&b, 16);
    Put16(&b, 1); // PCM
    Put16(&b, quint16(channels));
    Put32(&b, quint32(rate));
    Put32(&b, quint32(rate * channels * 2));
    Put16(&b, quint16(channels * 2));
    Put16(&b, 16);
    b.append("data");
    Put32(&b, dataBytes);
    for (qint16 s : samples)
        Put16(&b, quint16(s));

    if (const auto e = codec::WriteFileAtomically(path, b)) {
        if (error)
            *error = e->message;
        return false;
    }
    return true;
}

} // namespace sound
