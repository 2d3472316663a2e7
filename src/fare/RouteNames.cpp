/*
 * Converts between the route names file and a list of Entry values. Read fetches the bytes and
 * hands them to Parse; Write passes the result of Encode to an atomic file write. Parsing is all
 * or nothing: the first bad row ends it with an error carrying the row's line, and no partial list
 * comes back. Rows stay in file order, which ties them to the fare file's records.
 */
#include "RouteNames.h"

#include <QStringDecoder>

#include "codec/CsvRecords.h"
#include "codec/FileNames.h"
#include "codec/SafeFile.h"

namespace fare::routenames {

namespace {

// Quotes only where the text needs it: a"b becomes "a""b", while plain text goes out unchanged.
QByteArray field(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\r') ||
        bytes.contains('\n')) {
        bytes.replace("\"", "\"\"");
        bytes = '"' + bytes + '"';
    }
    return bytes;
}

Error fault(ErrorKind kind, qsizetype line, const QString &message)
{
    return Error::atLine(kind, line, message);
}

} // namespace

QString FilePath(const QString &folder, const QString &routeFileName)
{
    return codec::FindFileIgnoringCase(
        codec::JoinFolder(folder, routeFileName + QStringLiteral("names.csv")));
}

QByteArray Encode(const std::vector<Entry> &entries)
{
    QByteArray out = QByteArray(kHeader) + "\r\n";
    // An entry with five empty fields still gives ",,,,", which Parse does not take for a blank
    // line.
    for (const Entry &e : entries)
        out += field(e.name) + ',' + field(e.reading) + ',' + field(e.en) + ',' + field(e.zh) +
               ',' + field(e.ko) + "\r\n";
    return out;
}

Result<std::vector<Entry>> Parse(const QByteArray &input)
{
    QByteArray bytes = input;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    codec::CsvRecordReader in(bytes, codec::CsvRecordReader::LineEnds::CrLfOrCr);
    std::vector<QByteArray> head;
    const bool headOk = in.next(head);
    // The size is tested first, since the comparison indexes five fields. The fields are joined
    // after the reader has split them.
    if (!headOk || head.size() != 5 ||
        QByteArray(head[0] + ',' + head[1] + ',' + head[2] + ',' + head[3] + ',' + head[4]) !=
            kHeader)
        return fault(ErrorKind::Header, 1,
                     QStringLiteral("1 行目は「%1」でなければなりません。")
                         .arg(QString::fromLatin1(kHeader)));
    std::vector<Entry> entries;
    std::vector<QByteArray> f;
    while (!in.atEnd()) {
        if (!in.next(f))
            return fault(ErrorKind::Quotes, in.recordLine(),
                         QStringLiteral("引用符の使い方が正しくありません。"));
        const qsizetype line = in.recordLine();
        if (f.size() == 1 && f[0].isEmpty())
            continue; // a blank line, as spreadsheets leave at the end
        if (f.size() != 5)
            return fault(ErrorKind::Fields, line,
                         QStringLiteral("欄が 5 つではなく %1 つあります。").arg(f.size()));
        Entry e;
        QString *out[] = {&e.name, &e.reading, &e.en, &e.zh, &e.ko};
        for (size_t i = 0; i < 5; ++i) {
            // A new decoder for each field keeps one field's state out of the next. The error can
            // be asked for only after the assignment, which is what runs the decoding.
            QStringDecoder utf8(QStringDecoder::Utf8);
            *out[i] = utf8(f[i]);
            if (utf8.hasError())
                return fault(ErrorKind::Encoding, line,
                             QStringLiteral("UTF-8 ではないバイト列があります。"));
        }
        entries.push_back(e);
    }
    return entries;
}

Result<std::vector<Entry>> Read(const QString &path)
{
    // A FIFO or a device in the file's place is refused at once; no route needs more.
    constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
    const auto read = codec::ReadRegularFile(codec::FindFileIgnoringCase(path), kMaxBytes);
    if (const auto *f = std::get_if<codec::FileError>(&read)) {
        // Built by hand to carry the file; the errors from Parse carry a line instead.
        Error e;
        e.kind = ErrorKind::Unreadable;
        e.file = f->file;
        e.message = QStringLiteral("開けません（%1）。").arg(f->message);
        return e;
    }
    return Parse(std::get<QByteArray>(read));
}

QString Write(const QString &path, const std::vector<Entry> &entries)
{
    if (const auto e = codec::WriteFileAtomically(path, Encode(entries)))
        return e->text();
    return {};
}

} // namespace fare::routenames
