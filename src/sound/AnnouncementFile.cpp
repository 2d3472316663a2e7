// The announcement file's reader, apart from the tape so that it needs QtCore alone.
#include "mdlM_Tape.h"

#include <QStringList>

#include "codec/Cp932.h"

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

void SkipBlanks(QStringView line, qsizetype &pos)
{
    while (pos < line.size() && IsBlank(line[pos]))
        ++pos;
}

bool ParseFlag(QStringView field, qint16 *out)
{
    bool ok = false;
    const int v = field.trimmed().toInt(&ok, 10);
    if (!ok || v < -32768 || v > 32767)
        return false;
    *out = qint16(v);
    return true;
}

// Lines ended by CR LF (also a lone LF or CR, as an editor on another system may leave them);
// a last line without its end counts when it holds anything.
QStringList SplitLines(const QByteArray &bytes)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        lines << codec::fromCp932(QByteArrayView(bytes).sliced(start, i - start));
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines << codec::fromCp932(QByteArrayView(bytes).sliced(start));
    return lines;
}

} // namespace

bool mdlM_Tape::ParseAnnouncementLine(const QString &line, AnnouncementEntry *entry)
{
    *entry = AnnouncementEntry{};
    QStringView v(line);
    qsizetype pos = 0;
    SkipBlanks(v, pos);
    if (pos == v.size())
        return true; // a blank line is an entry with nothing to say
    QString text;
    if (v[pos] == u'"') {
        const qsizetype close = v.indexOf(u'"', pos + 1);
        if (close < 0)
            return false;
        text = v.sliced(pos + 1, close - pos - 1).toString();
        pos = close + 1;
        SkipBlanks(v, pos);
        if (pos == v.size() || v[pos] != u',')
            return false;
    } else {
        const qsizetype comma = v.indexOf(u',', pos);
        if (comma < 0)
            return false;
        text = v.sliced(pos, comma - pos).toString();
        pos = comma;
    }
    ++pos; // the comma after the text
    const QStringView rest = v.sliced(pos);
    const qsizetype comma = rest.indexOf(u',');
    if (comma < 0 || rest.indexOf(u',', comma + 1) >= 0)
        return false;
    AnnouncementEntry e;
    e.AnnounceText = text;
    if (!ParseFlag(rest.first(comma), &e.StepFlag) ||
        !ParseFlag(rest.sliced(comma + 1), &e.SoundFlag))
        return false;
    *entry = e;
    return true;
}

mdlM_Tape::AnnouncementFile mdlM_Tape::ParseAnnouncementFile(const QByteArray &bytes)
{
    const QStringList lines = SplitLines(bytes);
    AnnouncementFile file;
    file.entries.assign(size_t(lines.size()), AnnouncementEntry{});
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!ParseAnnouncementLine(lines[i], &file.entries[size_t(i)])) {
            file.badLine = qint32(i + 1);
            break;
        }
    }
    return file;
}
