/*
 * Turns integers and length-prefixed text into little-endian bytes and back, whatever the byte
 * order of the machine. The signed calls go through the unsigned ones and keep the bits, so 0xFFFF
 * reads as -1 in 16 bits. A read checks what remains before it moves the position.
 */
#include "LeIo.h"

#include "Cp932.h"

#include <QtEndian>

namespace codec {

bool LeReader::readU16(quint16 &v)
{
    if (remaining() < 2)
        return false;
    auto b = reinterpret_cast<const uchar *>(m_data.data() + m_pos);
    v = quint16(b[0] | (b[1] << 8));
    m_pos += 2;
    return true;
}

bool LeReader::readI16(qint16 &v)
{
    quint16 u;
    if (!readU16(u))
        return false;
    v = qint16(u);
    return true;
}

bool LeReader::readU32(quint32 &v)
{
    if (remaining() < 4)
        return false;
    auto b = reinterpret_cast<const uchar *>(m_data.data() + m_pos);
    // The casts come before the shifts: a byte of 0x80 or more, shifted by 24 as an int, would not
    // fit its range.
    v = quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
    m_pos += 4;
    return true;
}

bool LeReader::readI32(qint32 &v)
{
    quint32 u;
    if (!readU32(u))
        return false;
    v = qint32(u);
    return true;
}

bool LeReader::readI16Array(qint16 *out, qsizetype n)
{
    // Halving the remainder instead of doubling n keeps a huge n from overflowing. With 5 bytes
    // left, 2 values fit and 3 are refused.
    if (n < 0 || remaining() / 2 < n)
        return false;
    qFromLittleEndian<qint16>(m_data.data() + m_pos, n, out);
    m_pos += 2 * n;
    return true;
}

bool LeReader::readBytes(qsizetype n, QByteArray &out)
{
    if (n < 0 || remaining() < n)
        return false;
    out = m_data.sliced(m_pos, n).toByteArray();
    m_pos += n;
    return true;
}

bool LeReader::readText(QString &out)
{
    const qsizetype start = m_pos;
    quint16 len;
    QByteArray bytes;
    if (!readU16(len) || !readBytes(len, bytes)) {
        // The length may already have been read, so the position goes back to it and offset()
        // shows where the text began.
        m_pos = start;
        return false;
    }
    out = fromCp932(bytes);
    return true;
}

void LeWriter::writeU16(quint16 v)
{
    m_data.append(char(v & 0xFF));
    m_data.append(char(v >> 8));
}

void LeWriter::writeI16(qint16 v)
{
    writeU16(quint16(v));
}

void LeWriter::writeU32(quint32 v)
{
    for (int i = 0; i < 4; ++i)
        m_data.append(char((v >> (8 * i)) & 0xFF));
}

void LeWriter::writeI32(qint32 v)
{
    writeU32(quint32(v));
}

bool LeWriter::writeText(const QString &text)
{
    const QByteArray bytes = toCp932(text);
    // The limit counts encoded bytes, not characters: 40000 two-byte characters make 80000 and are
    // refused.
    if (bytes.size() > 0xFFFF)
        return false;
    writeU16(quint16(bytes.size()));
    m_data.append(bytes);
    return true;
}

} // namespace codec
