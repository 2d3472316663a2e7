#pragma once
// Little-endian reads and writes for the binary file formats. A read past the end fails
// and leaves the value untouched, so a reader can stop with the offset where it ran out.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace codec {

class LeReader
{
public:
    // The reader views the bytes; they must outlive it, so a temporary is refused.
    explicit LeReader(QByteArrayView data)
        : m_data(data)
    {}
    explicit LeReader(QByteArray &&) = delete;

    bool readI16(qint16 &v);
    bool readU16(quint16 &v);
    bool readI32(qint32 &v);
    bool readU32(quint32 &v);
    // n values at once; fails as a whole, reading nothing, when fewer than n remain.
    bool readI16Array(qint16 *out, qsizetype n);
    bool readBytes(qsizetype n, QByteArray &out);
    // 16-bit byte length followed by that many code page 932 bytes.
    bool readText(QString &out);

    qsizetype offset() const { return m_pos; }
    qsizetype remaining() const { return m_data.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_data.size(); }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

class LeWriter
{
public:
    void writeI16(qint16 v);
    void writeU16(quint16 v);
    void writeI32(qint32 v);
    void writeU32(quint32 v);
    void writeBytes(QByteArrayView bytes) { m_data.append(bytes); }
    // Returns false when the text is longer than a 16-bit length can say; nothing is
    // written then.
    bool writeText(const QString &text);

    const QByteArray &data() const { return m_data; }

private:
    QByteArray m_data;
};

} // namespace codec
