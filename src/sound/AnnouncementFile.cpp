// The announcement file's reader, apart from the tape so that it needs QtCore alone.
#include "mdlM_Tape.h"

#include <QStringDecoder>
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

bool ParseFlag(QStringView field, qint16 *out, QString *why)
{
    bool ok = false;
    const int v = field.trimmed().toInt(&ok, 10);
    if (!ok || v < -32768 || v > 32767) {
        if (why)
            *why = QStringLiteral("「%1」は -32768〜32767 の整数ではありません")
                       .arg(field.trimmed().left(40));
        return false;
    }
    *out = qint16(v);
    return true;
}

bool Fail(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}

// A file saved as UTF-8 where code page 932 is expected: a byte order mark, or valid UTF-8
// with characters beyond ASCII that make no code page 932 text.
bool LooksUtf8(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return true;
    bool ascii = true;
    for (const char c : bytes) {
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return !utf8.hasError() && codec::fromCp932(bytes).contains(QChar::ReplacementCharacter);
}

QString Decode(QByteArrayView bytes, bool utf8)
{
    return utf8 ? QString::fromUtf8(bytes) : codec::fromCp932(bytes);
}

// Lines ended by CR LF (also a lone LF or CR, as an editor on another system may leave them);
// a last line without its end counts when it holds anything.
QStringList SplitLines(QByteArrayView bytes, bool utf8)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        lines << Decode(bytes.sliced(start, i - start), utf8);
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines << Decode(bytes.sliced(start), utf8);
    return lines;
}

} // namespace

bool mdlM_Tape::ParseAnnouncementLine(const QString &line, AnnouncementEntry *entry, QString *why)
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
            return Fail(why, QStringLiteral("引用符が閉じていません"));
        text = v.sliced(pos + 1, close - pos - 1).toString();
        pos = close + 1;
        SkipBlanks(v, pos);
        if (pos == v.size() || v[pos] != u',')
            return Fail(why, QStringLiteral("閉じた引用符の後にコンマがありません"));
    } else {
        const qsizetype comma = v.indexOf(u',', pos);
        if (comma < 0)
            return Fail(why, QStringLiteral("コンマがありません（欄は 3 つです）"));
        text = v.sliced(pos, comma - pos).toString();
        pos = comma;
    }
    ++pos; // the comma after the text
    const QStringView rest = v.sliced(pos);
    const qsizetype comma = rest.indexOf(u',');
    if (comma < 0)
        return Fail(why, QStringLiteral("欄が 2 つしかありません（欄は 3 つです）"));
    if (rest.indexOf(u',', comma + 1) >= 0)
        return Fail(why, QStringLiteral("欄が多すぎます（欄は 3 つです。"
                                        "コンマを含む文は \" で囲みます）"));
    AnnouncementEntry e;
    e.AnnounceText = text;
    if (!ParseFlag(rest.first(comma), &e.StepFlag, why) ||
        !ParseFlag(rest.sliced(comma + 1), &e.SoundFlag, why))
        return false;
    *entry = e;
    return true;
}

mdlM_Tape::AnnouncementFile mdlM_Tape::ParseAnnouncementFile(const QByteArray &bytes)
{
    AnnouncementFile file;
    file.utf8 = LooksUtf8(bytes);
    QByteArrayView body(bytes);
    if (file.utf8 && body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    const QStringList lines = SplitLines(body, file.utf8);
    file.entries.assign(size_t(lines.size()), AnnouncementEntry{});
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!ParseAnnouncementLine(lines[i], &file.entries[size_t(i)], &file.badReason)) {
            file.badLine = qint32(i + 1);
            break;
        }
    }
    return file;
}
