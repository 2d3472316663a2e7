#pragma once
// The route names file, <number>names.csv in the announcement folder beside <number>tp.csv:
// for every fare-file record, in the fare file's order, the stop's reading and its names in
// other languages, so that a display can show more than the fare file holds. UTF-8 (a BOM
// is taken on reading, none is written), CR LF written and LF taken, fields quoted as in
// RFC 4180, the header row "name,reading,en,zh,ko"; an empty field means none. The importer
// writes it; users may edit it; the LCD display reads it.

#include <QByteArray>
#include <QString>

#include "codec/Error.h"

#include <variant>
#include <vector>

namespace fare::routenames {

struct Entry
{
    QString name;    // the stop name as in the fare file
    QString reading; // hiragana
    QString en;
    QString zh;
    QString ko;

    bool operator==(const Entry &) const = default;
};

enum class ErrorKind { Unreadable, Header, Quotes, Fields, Encoding };
// line: where the offending row starts; 0 for the file itself. The message names no file.
using Error = codec::Error<ErrorKind>;

template<class T> using Result = std::variant<T, Error>;

inline constexpr char kHeader[] = "name,reading,en,zh,ko";

// <folder>/<routeFileName>names.csv, matched without regard to letter case.
QString FilePath(const QString &folder, const QString &routeFileName);

QByteArray Encode(const std::vector<Entry> &entries);
Result<std::vector<Entry>> Parse(const QByteArray &bytes);

// A missing file is an error of its own kind of message; callers that treat "no names" as
// normal test for the file first.
Result<std::vector<Entry>> Read(const QString &path);

// Through a temporary file: a failed write leaves the old file whole. Returns an empty
// text on success, else the file and the system's reason.
QString Write(const QString &path, const std::vector<Entry> &entries);

} // namespace fare::routenames
