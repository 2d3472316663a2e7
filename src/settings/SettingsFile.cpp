#include "SettingsFile.h"

#include "codec/LeIo.h"

namespace settings {

namespace {

class Writer
{
public:
    void text(int field, const QString &t)
    {
        if (!m_out.writeText(t) && m_failed == 0) {
            m_failed = field;
            m_out.writeU16(0);
        }
    }
    void i16(int, qint16 v) { m_out.writeI16(v); }
    void i32(int, qint32 v) { m_out.writeI32(v); }

    codec::LeWriter m_out;
    int m_failed = 0;
};

// Reads values in file order; only fields numbered below limit are stored, so a field made of
// several values (71, 73) is either taken whole or not at all.
class Reader
{
public:
    Reader(const QByteArray &bytes, int limit)
        : m_in(bytes)
        , m_limit(limit)
    {}

    void text(int field, QString &t)
    {
        QString v;
        if (read(field, [&] { return m_in.readText(v); }))
            t = v;
    }
    void i16(int field, qint16 &value)
    {
        qint16 v;
        if (read(field, [&] { return m_in.readI16(v); }))
            value = v;
    }
    void i32(int field, qint32 &value)
    {
        qint32 v;
        if (read(field, [&] { return m_in.readI32(v); }))
            value = v;
    }

    codec::LeReader m_in;
    int m_stoppedAt = 0; // first field not read whole

private:
    template<class F> bool read(int field, F &&readValue)
    {
        if (m_stoppedAt != 0)
            return false;
        if (!readValue()) {
            m_stoppedAt = field;
            return false;
        }
        return field < m_limit;
    }

    int m_limit;
};

} // namespace

SettingsWriteResult WriteSettingsRecord(const SettingsRecord &record)
{
    Writer w;
    VisitSettingsFields(record, w);
    return {w.m_out.data(), w.m_failed};
}

SettingsReadResult ReadSettingsRecord(const QByteArray &bytes, SettingsRecord &record)
{
    // First find where the bytes run out, then take every field before that one.
    SettingsRecord scratch = record;
    Reader probe(bytes, kSettingsFieldCount + 1);
    VisitSettingsFields(scratch, probe);
    const int limit = probe.m_stoppedAt == 0 ? kSettingsFieldCount + 1 : probe.m_stoppedAt;
    Reader reader(bytes, limit);
    VisitSettingsFields(record, reader);

    SettingsReadResult result;
    result.complete = probe.m_stoppedAt == 0;
    result.fieldsRead = limit - 1;
    result.offset = probe.m_in.offset();
    return result;
}

} // namespace settings
