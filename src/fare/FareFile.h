#pragma once
// The fare data file (".hy3"): a signed 16-bit record count, then that many records of a
// length-prefixed code page 932 name, a ticket number and 150 signed 16-bit values, all
// little-endian. Nothing after the last record is read.

#include <QByteArray>
#include <QString>

#include <variant>
#include <vector>

#include "DataIo.h"

namespace DataIo {

struct FareFileError
{
    enum class Kind { Missing, Unreadable, Truncated, TooManyRecords, NegativeCount };
    Kind kind;
    qsizetype offset = 0; // byte offset where the problem was found
    QString description;  // Japanese, shown to the user as it stands
};

template<class T>
using Result = std::variant<T, FareFileError>;

// Opens the file for reading and closes it again; never creates it.
bool FareFileExists(const QString &path);

// Reads the whole file into memory (the route setting reads it once).
Result<QByteArray> ReadFareFileBytes(const QString &path);

// The record count at the start of the bytes.
Result<qint16> ParseFareCount(const QByteArray &bytes);

// All records; refuses a file that ends before its records are complete or that holds more
// records than the table has rows, before anything is stored.
Result<std::vector<StopRecord>> ParseFareRecords(const QByteArray &bytes);

// Clears the table and stores the records in rows 1..n.
void FillFareTable(const std::vector<StopRecord> &records);

} // namespace DataIo
