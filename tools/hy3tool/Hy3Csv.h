#pragma once
// The CSV form of a fare data file: UTF-8 without BOM, LF line ends, the header
// "name,ticket,v1,...,v150" and one line per record. A name is quoted only when it holds a
// comma, a double quote, CR or LF, or begins or ends with a blank; inner quotes are doubled.

#include <QByteArray>
#include <QString>

#include <variant>
#include <vector>

#include "codec/Error.h"
#include "fare/DataIo.h"

namespace hy3csv {

enum class CsvErrorKind { Encoding, Quotes, Header, Record };
// line: where the offending record starts (or, for a quote, the line it is on).
using CsvError = codec::Error<CsvErrorKind>;

QByteArray toCsv(const std::vector<StopRecord> &records);

// Also takes CR LF line ends and a UTF-8 BOM, as spreadsheets write them. Every record must
// be one the fare file can hold: names with a code page 932 form of at most 65535 bytes,
// signed 16-bit numbers, at most as many records as the fare table has rows.
std::variant<std::vector<StopRecord>, CsvError> fromCsv(const QByteArray &csv);

} // namespace hy3csv
