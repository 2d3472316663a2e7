#pragma once
// The fare data file (".hy3"): a signed 16-bit record count, then that many records of a
// length-prefixed code page 932 name, a ticket number and 150 signed 16-bit values, all
// little-endian. Nothing after the last record is read.

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

#include "DataIo.h"
#include "codec/Error.h"

namespace DataIo {

enum class FareFileErrorKind { Missing, Unreadable, Truncated, TooManyRecords, NegativeCount };
// offset: where the problem was found; the message names the file where it matters.
using FareFileError = codec::Error<FareFileErrorKind>;

template<class T> using Result = std::variant<T, FareFileError>;

// Fixed part of a record: name length, ticket number and the 150 values.
constexpr qsizetype kFareRecordFixedBytes = 2 + 2 + 150 * 2;

// Opens the file for reading and closes it again; never creates it. The name is matched
// without regard to letter case.
bool FareFileExists(const QString &path);

// Reads the file into memory (the route setting reads it once), as far as 301 records of the
// longest names could reach. Never creates it; the name is matched without regard to letter
// case; anything but a regular file is refused without waiting on it. fileSize, when given,
// gets the file's whole size.
Result<QByteArray> ReadFareFileBytes(const QString &path, qint64 *fileSize = nullptr);

// The record count at the start of the bytes, negative counts included: the route setting
// has its own message for a count that does not cover the section.
Result<qint16> ParseFareCount(const QByteArray &bytes);

// Where each record lies in the bytes, as the walk over them found it: for a tool that shows
// what a file holds beyond its records' values.
struct StoredRecord
{
    qsizetype offset = 0; // where the record starts
    QByteArray name;      // the name's bytes as stored
};
struct FareFileLayout
{
    std::vector<StoredRecord> records;
    qsizetype end = 0; // just after the last record
};

// The walk over the records that the readers share: every whole record in file order with
// where it lay, up to the count or to where the bytes end. For a checker, which reports on a
// broken file rather than refusing it.
struct FareFileWalk
{
    qint16 count = 0; // as stored; a negative count walks nothing
    std::vector<StopRecord> records;
    FareFileLayout layout; // end: just after the last whole record
    // Where the bytes ended inside a record (ParseFareRecords' message), if they did.
    std::optional<FareFileError> truncated;
};
// An error only when the bytes end before the count.
Result<FareFileWalk> WalkFareRecords(const QByteArray &bytes);

// All records; refuses a file that ends before its records are complete, a negative count
// or more records than the table has rows, before anything is stored. layout, when given,
// gets where the records lay (only when all were good).
Result<std::vector<StopRecord>> ParseFareRecords(const QByteArray &bytes,
                                                 FareFileLayout *layout = nullptr);

// ReadFareFileBytes and ParseFareRecords in one.
Result<std::vector<StopRecord>> ReadFareFile(const QString &path);

// ParseFareRecords, then FillFareTable only when the whole file was good; yields the number
// of records stored. A refused file leaves the table as it was.
Result<qint16> LoadFareTable(fare::RouteState &route, const QByteArray &bytes);

// The file bytes for the records. Each name must have a code page 932 form of at most 65535
// bytes and there may be at most 32767 records; check before (hy3tool does).
QByteArray EncodeFareFile(const std::vector<StopRecord> &records);

} // namespace DataIo
