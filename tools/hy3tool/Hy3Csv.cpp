/*
 * Converts fare records to CSV text and back. Writing is a single pass with no failure path;
 * reading goes through stages that each rely on the one before: drop the BOM, verify the UTF-8,
 * split into rows, compare the header, then check and convert each record. The first problem ends
 * the reading with an error that carries a line number and a message for the user, so a caller
 * gets either all the records or none.
 */
#include "Hy3Csv.h"

#include <QList>
#include <QStringDecoder>

#include <optional>

#include "codec/Cp932.h"
#include "codec/CsvRecords.h"

namespace hy3csv {
namespace {

// name, ticket and the 150 values that header() numbers; the two must change together, along with
// the range of StopRecord::values that fromCsv fills.
constexpr int kFields = 152;

QByteArray header()
{
    QByteArray h("name,ticket");
    for (int i = 1; i <= 150; ++i)
        h += ",v" + QByteArray::number(i);
    return h;
}

// isSpace() follows Unicode, so a full-width space at either end also leads to quotes. An empty
// name needs none and has to return early, since front() and back() require a character.
bool needsQuotes(const QString &name)
{
    if (name.isEmpty())
        return false;
    if (name.front().isSpace() || name.back().isSpace())
        return true;
    for (QChar c : name) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

struct Row
{
    // Kept separately because a quoted name may contain line ends, after which a row's index no
    // longer gives its line.
    qsizetype line = 0;
    std::vector<QByteArray> fields;
};

CsvError errorAt(CsvErrorKind kind, qsizetype line, const QString &message)
{
    return CsvError::atLine(kind, line, message);
}

std::variant<std::vector<Row>, CsvError> splitRows(QByteArrayView text)
{
    using Reader = codec::CsvRecordReader;
    std::vector<Row> rows;
    Reader in(text, Reader::LineEnds::LfOrCrLf);
    while (!in.atEnd()) {
        Row row;
        if (!in.next(row.fields)) {
            switch (in.fault()) {
            case Reader::Fault::Unclosed:
                // An unclosed quote can run on to the end of the text, so the line where the
                // record starts is reported; the other faults use the reader's current line.
                return errorAt(CsvErrorKind::Quotes, in.recordLine(),
                               QStringLiteral("引用符 \" が閉じられていません。"));
            case Reader::Fault::AfterQuote:
                return errorAt(CsvErrorKind::Quotes, in.line(),
                               QStringLiteral("閉じた引用符の後に , か改行以外の文字があります。"));
            case Reader::Fault::BareQuote:
            case Reader::Fault::None:
                break;
            }
            return errorAt(CsvErrorKind::Quotes, in.line(),
                           QStringLiteral("引用符で囲まれていない項目に \" があります。"));
        }
        row.line = in.recordLine();
        rows.push_back(std::move(row));
    }
    // Blank lines at the very end are an editor's doing, not records.
    while (!rows.empty() && rows.back().fields.size() == 1 && rows.back().fields[0].isEmpty())
        rows.pop_back();
    // A blank line between records stays in and is refused by fromCsv, having 1 field instead of
    // 152.
    return rows;
}

// A field of text known to be UTF-8, a BOM at its start kept as the character it is.
QString decoded(const QByteArray &field)
{
    // With the default flags a leading BOM would vanish here unnoticed. Kept, it makes parseInt16
    // refuse a number and lets unencodable examine it in a name.
    QStringDecoder d(QStringDecoder::Utf8,
                     QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return d.decode(field);
}

QByteArray joined(const std::vector<QByteArray> &fields)
{
    QByteArray out;
    for (size_t i = 0; i < fields.size(); ++i)
        out += (i ? "," : "") + fields[i];
    return out;
}

// Takes an optional minus sign and ASCII digits, nothing else. "-5" and "007" pass; "", "-", "+5"
// and "32768" do not.
std::optional<qint16> parseInt16(const QString &s)
{
    qsizetype i = 0;
    if (s.startsWith(u'-'))
        i = 1;
    if (i == s.size())
        return std::nullopt;
    // toInt() alone would also accept a plus sign and surrounding blanks.
    for (qsizetype k = i; k < s.size(); ++k) {
        if (s[k] < u'0' || s[k] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const int v = s.toInt(&ok);
    if (!ok || v < -32768 || v > 32767)
        return std::nullopt;
    return qint16(v);
}

// The first character of the name without a code page 932 form, if any.
std::optional<QString> unencodable(const QString &name)
{
    // Steps by whole characters: a surrogate pair is tested and reported as one, not as two halves
    // that mean nothing alone.
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype len =
            (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) ? 2
                                                                                               : 1;
        const QString c = name.sliced(i, len);
        if (!codec::canEncodeCp932(c))
            return c;
        i += len;
    }
    return std::nullopt;
}

QString describeChar(const QString &c)
{
    // Pads to at least four hex digits: é gives U+00E9, while a surrogate pair gives its single
    // code point, such as U+1F68C.
    const char32_t code = QStringView(c).toUcs4().value(0);
    return QStringLiteral("「%1」(U+%2)")
        .arg(c, QString::number(quint32(code), 16).toUpper().rightJustified(4, u'0'));
}

} // namespace

QByteArray toCsv(const std::vector<StopRecord> &records)
{
    QByteArray out = header() + '\n';
    // Only an estimate per record; longer rows still fit, at the cost of a reallocation.
    out.reserve(out.size() + qsizetype(records.size()) * 700);
    for (const StopRecord &r : records) {
        if (needsQuotes(r.name)) {
            QString quoted = r.name;
            quoted.replace(u'"', QStringLiteral("\"\""));
            out += '"' + quoted.toUtf8() + '"';
        } else {
            out += r.name.toUtf8();
        }
        out += ',' + QByteArray::number(r.ticketNumber);
        for (qint16 v : r.values)
            out += ',' + QByteArray::number(v);
        out += '\n';
    }
    return out;
}

std::variant<std::vector<StopRecord>, CsvError> fromCsv(const QByteArray &csv)
{
    QByteArrayView bytes(csv);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        // Find the line for the message.
        qsizetype line = 1;
        // A line feed byte never occurs inside a multi-byte UTF-8 sequence, so cutting the raw
        // bytes there splits no valid character. The break skips ++line, leaving the number of the
        // first bad line.
        for (QByteArrayView rest = bytes; !rest.isEmpty(); ++line) {
            const qsizetype end = rest.indexOf('\n');
            const QByteArrayView one = end < 0 ? rest : rest.first(end);
            QStringDecoder check(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            // The decoding happens on conversion to QString, so hasError() means nothing until
            // this result is stored.
            [[maybe_unused]] const QString decoded = check.decode(one);
            if (check.hasError())
                break;
            rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        }
        return errorAt(CsvErrorKind::Encoding, line,
                       QStringLiteral("UTF-8 として正しくないバイトがあります。"));
    }

    // Split as the text was read: a second BOM, which the decoder drops, goes here too.
    const QByteArray utf8 = text.toUtf8();
    auto split = splitRows(utf8);
    if (auto *e = std::get_if<CsvError>(&split))
        return *e;
    const std::vector<Row> &rows = std::get<std::vector<Row>>(split);

    // Reached for an empty file or one of blank lines only; the uses of rows[0] and rows.size() -
    // 1 below depend on it.
    if (rows.empty())
        return errorAt(CsvErrorKind::Header, 1, QStringLiteral("見出し行がありません。"));
    // Lines ended by CR alone (an old Mac editor's) make one long line; say why.
    if (joined(rows[0].fields) != header() && !text.contains(u'\n') && text.contains(u'\r'))
        return errorAt(CsvErrorKind::Header, 1,
                       QStringLiteral("改行が CR だけなので行に分けられません。"
                                      "LF か CR LF の改行で保存してください。"));
    if (joined(rows[0].fields) != header())
        return errorAt(CsvErrorKind::Header, rows[0].line,
                       QStringLiteral("見出し行が name,ticket,v1,v2,...,v150 ではありません。"));

    std::vector<StopRecord> records;
    records.reserve(rows.size() - 1);
    for (size_t i = 1; i < rows.size(); ++i) {
        const Row &row = rows[i];
        // Tested before the record is added, so a full table passes and the first row beyond it is
        // the one reported.
        if (records.size() == size_t(DataIo::kTableRows))
            return errorAt(CsvErrorKind::Record, row.line,
                           QStringLiteral("データが %1 件を超えています。料金データは "
                                          "%1 件までです。")
                               .arg(DataIo::kTableRows));
        // The fixed indexes into row.fields below rely on this count.
        if (row.fields.size() != kFields)
            return errorAt(CsvErrorKind::Record, row.line,
                           QStringLiteral("項目の数が %1 個です。name、ticket と "
                                          "v1〜v150 の %2 個が要ります。")
                               .arg(row.fields.size())
                               .arg(kFields));
        StopRecord r;
        r.name = decoded(row.fields[0]);
        if (const auto bad = unencodable(r.name))
            return errorAt(CsvErrorKind::Record, row.line,
                           QStringLiteral("停名の文字%1は Shift_JIS (CP932) で書けません。")
                               .arg(describeChar(*bad)));
        // The limit counts encoded bytes, not characters: 32768 two-byte characters make 65536 and
        // are refused.
        if (codec::byteLength(r.name) > 0xFFFF)
            return errorAt(CsvErrorKind::Record, row.line,
                           QStringLiteral("停名が長すぎます（Shift_JIS で 65535 バイトまで）。"));
        // Field 1 is the ticket; field f from 2 on is values[f - 2], called v(f - 1) in messages.
        // So field 2 is values[0] or v1, and field 151 is values[149] or v150.
        for (int f = 1; f < kFields; ++f) {
            const QString field = decoded(row.fields[size_t(f)]);
            const auto v = parseInt16(field);
            if (!v) {
                const QString column =
                    f == 1 ? QStringLiteral("ticket") : QStringLiteral("v%1").arg(f - 1);
                // Both texts go into one arg() call, so a field that itself contains "%2" is shown
                // as it stands and not taken for a placeholder.
                return errorAt(CsvErrorKind::Record, row.line,
                               QStringLiteral("%1 の値「%2」は -32768〜32767 の整数で"
                                              "はありません。")
                                   .arg(column, field));
            }
            if (f == 1)
                r.ticketNumber = *v;
            else
                r.values[size_t(f - 2)] = *v;
        }
        records.push_back(r);
    }
    return records;
}

} // namespace hy3csv
