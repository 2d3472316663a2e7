/*
 * Reads fare data files into StopRecords and turns records back into file bytes. Reading goes in
 * steps that callers can also take singly: fetch the bytes up to a size cap, read the count, then
 * let walk() go through the records. ParseFareRecords is strict and refuses a bad count or a
 * cut-off file, so LoadFareTable touches the route state after a full success only.
 * WalkFareRecords keeps the whole records and reports the cut beside them. Failures travel as the
 * FareFileError side of a Result, and the functions share no state of their own.
 */
#include "FareFile.h"

#include <QFileInfo>

#include <algorithm>

#include "codec/Cp932.h"
#include "codec/FileNames.h"
#include "codec/LeIo.h"
#include "codec/SafeFile.h"

namespace DataIo {
namespace {

// No valid file needs more than this: 301 records with the longest names.
constexpr qint64 kMaxUsefulBytes = 2 + qint64(kTableRows) * (kFareRecordFixedBytes + 0xFFFF);

FareFileError makeError(FareFileError::Kind kind, qsizetype offset, const QString &description)
{
    return FareFileError::atOffset(kind, offset, description);
}

// record counts from 1, unlike the loop index in walk(); offset goes into both the message and the
// error itself.
FareFileError truncated(qint16 count, int record, const QString &field, qsizetype offset,
                        qsizetype size)
{
    return makeError(
        FareFileError::Kind::Truncated, offset,
        QStringLiteral("料金データファイルが壊れています。\n"
                       "%1 件中 %2 件目のデータの「%3」の途中でファイルが終わっています"
                       "（%4 バイト目から、ファイルの大きさは %5 バイト）。")
            .arg(count)
            .arg(record)
            .arg(field)
            .arg(offset)
            .arg(size));
}

// Records from just after the count on, as far as count or the bytes go; the names' bytes
// and offsets only when keepLayout.
void walk(const QByteArray &bytes, qint16 count, FareFileWalk &out, bool keepLayout)
{
    out.count = count;
    codec::LeReader in(bytes);
    qint16 skipped = 0;
    in.readI16(skipped); // the count, read by the caller
    // With no whole record the end stays here, just after the two count bytes.
    out.layout.end = in.offset();
    // A count is no promise: room for what the bytes can hold.
    out.records.reserve(size_t(std::clamp<qsizetype>(
        qsizetype(count), 0, (bytes.size() - in.offset()) / kFareRecordFixedBytes)));
    // A negative count never enters the loop. The first field that cannot be read ends it, and the
    // records before that one stay in out.
    for (int e = 0; e < count; ++e) {
        StopRecord r;
        const qsizetype start = in.offset();
        const int number = e + 1;
        quint16 length = 0;
        if (!in.readU16(length)) {
            out.truncated =
                truncated(count, number, QStringLiteral("停名の長さ"), in.offset(), bytes.size());
            break;
        }
        QByteArray name;
        if (!in.readBytes(length, name)) {
            out.truncated =
                truncated(count, number, QStringLiteral("停名"), in.offset(), bytes.size());
            break;
        }
        r.name = codec::fromCp932(name);
        if (!in.readI16(r.ticketNumber)) {
            out.truncated =
                truncated(count, number, QStringLiteral("整理券番号"), in.offset(), bytes.size());
            break;
        }
        if (!in.readI16Array(r.values.data(), qsizetype(r.values.size()))) {
            // Names the first value that is not whole. With 7 bytes left, whole is 3, so the
            // message names value 4 at 6 bytes past the start of the values; the odd last byte
            // counts for nothing.
            const qsizetype whole = in.remaining() / 2;
            out.truncated = truncated(count, number, QStringLiteral("データ値 %1").arg(whole + 1),
                                      in.offset() + 2 * whole, bytes.size());
            break;
        }
        // Stored only once name, ticket number and all 150 values are read, so a cut record leaves
        // nothing behind. The layout entry follows at the same index, and the end moves last,
        // which keeps it after a whole record.
        out.records.push_back(std::move(r));
        if (keepLayout)
            out.layout.records.push_back({start, name});
        out.layout.end = in.offset();
    }
}

} // namespace

bool FareFileExists(const QString &path)
{
    // Opened without waiting (a FIFO has no writer) and closed. A FIFO or a device counts as
    // there, so that reading it says what is wrong; a folder, as before, does not.
    const QString found = codec::FindFileIgnoringCase(path);
    const auto e = codec::CheckRegularFile(found, kMaxUsefulBytes);
    // A file over the cap still counts as there, since ReadFareFileBytes takes just its head.
    if (!e || e->kind == codec::FileError::Kind::TooLarge)
        return true;
    return e->kind == codec::FileError::Kind::NotRegular && !QFileInfo(found).isDir();
}

Result<QByteArray> ReadFareFileBytes(const QString &path, qint64 *fileSize)
{
    const QString found = codec::FindFileIgnoringCase(path);
    // Regular files only, and no more than the records can fill: what follows them is not
    // read.
    auto read = codec::ReadRegularFileHead(found, kMaxUsefulBytes, fileSize);
    if (const auto *e = std::get_if<codec::FileError>(&read)) {
        if (e->kind == codec::FileError::Kind::Missing)
            return makeError(FareFileError::Kind::Missing, 0,
                             QStringLiteral("料金データファイルがありません。\n%1").arg(path));
        return makeError(
            FareFileError::Kind::Unreadable, 0,
            QStringLiteral("料金データファイルを開けません。\n%1\n(%2)").arg(found, e->message));
    }
    // A longer file comes back cut at the cap without an error; fileSize is how a caller can tell.
    return std::get<QByteArray>(std::move(read));
}

// Fewer than two bytes is the one failure here; a count of 0 or below is returned as a success for
// the caller to judge.
Result<qint16> ParseFareCount(const QByteArray &bytes)
{
    codec::LeReader in(bytes);
    qint16 count = 0;
    if (!in.readI16(count))
        return makeError(FareFileError::Kind::Truncated, 0,
                         QStringLiteral("料金データファイルが壊れています。\n"
                                        "データの数を読む前にファイルが終わっています"
                                        "（ファイルの大きさは %1 バイト）。")
                             .arg(bytes.size()));
    return count;
}

// The count is not held to the table's size here: a stored count of 500 is walked as far as the
// bytes go.
Result<FareFileWalk> WalkFareRecords(const QByteArray &bytes)
{
    const Result<qint16> counted = ParseFareCount(bytes);
    if (const auto *e = std::get_if<FareFileError>(&counted))
        return *e;
    FareFileWalk walked;
    walk(bytes, std::get<qint16>(counted), walked, true);
    return walked;
}

Result<std::vector<StopRecord>> ParseFareRecords(const QByteArray &bytes, FareFileLayout *layout)
{
    const Result<qint16> counted = ParseFareCount(bytes);
    if (const auto *e = std::get_if<FareFileError>(&counted))
        return *e;
    const qint16 count = std::get<qint16>(counted);
    // Both count limits are tested before the walk, so a bad count is reported as such and not as
    // a truncated file.
    if (count < 0)
        return makeError(FareFileError::Kind::NegativeCount, 0,
                         QStringLiteral("料金データファイルが壊れています。\n"
                                        "データの数が負の値（%1）になっています。")
                             .arg(count));
    if (count > kTableRows)
        return makeError(FareFileError::Kind::TooManyRecords, 0,
                         QStringLiteral("料金データの数（%1 件）が多すぎます。\n"
                                        "読み込めるのは %2 件までです。")
                             .arg(count)
                             .arg(kTableRows));

    FareFileWalk walked;
    walk(bytes, count, walked, layout != nullptr);
    // Past this point records holds exactly count entries, which BeginRouteSetting relies on for
    // its StopCount. The caller's layout is written only after this test and keeps its old content
    // on an error.
    if (walked.truncated)
        return *walked.truncated;
    if (layout)
        *layout = std::move(walked.layout);
    return std::move(walked.records);
}

Result<std::vector<StopRecord>> ReadFareFile(const QString &path)
{
    Result<QByteArray> bytes = ReadFareFileBytes(path);
    if (const auto *e = std::get_if<FareFileError>(&bytes))
        return *e;
    return ParseFareRecords(std::get<QByteArray>(bytes));
}

Result<qint16> LoadFareTable(fare::RouteState &route, const QByteArray &bytes)
{
    Result<std::vector<StopRecord>> parsed = ParseFareRecords(bytes);
    if (const auto *e = std::get_if<FareFileError>(&parsed))
        return *e;
    const auto &records = std::get<std::vector<StopRecord>>(parsed);
    route.FillFareTable(records);
    // Fits in 16 bits, because ParseFareRecords lets no more than kTableRows records through.
    return qint16(records.size());
}

QByteArray EncodeFareFile(const std::vector<StopRecord> &records)
{
    Q_ASSERT(records.size() <= 0x7FFF);
    codec::LeWriter out;
    out.writeI16(qint16(records.size()));
    for (const StopRecord &r : records) {
        // The write stands outside the assertion because Q_ASSERT does not evaluate its argument
        // in a build without assertions, and the name would then be left out of the bytes.
        const bool fits = out.writeText(r.name);
        Q_ASSERT(fits);
        Q_UNUSED(fits);
        out.writeI16(r.ticketNumber);
        for (qint16 v : r.values)
            out.writeI16(v);
    }
    return out.data();
}

} // namespace DataIo
