#pragma once
// The CSV of a feed's tables, as the feed format allows it: UTF-8 with or without a BOM,
// quoted or bare fields, CR LF, LF or CR alone, blanks around fields, columns in any order.
// A table is read row by row from its text as it arrives, so a table of millions of rows
// never sits in memory whole: a row's cells are views into the bytes read, valid until the
// next row. Only the columns asked for are kept; others are ignored.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "codec/Error.h"

namespace gtfs {

// A pair of stops without a fare is the one error that an option can get past; a cancelled
// load is no fault of the feed.
enum class ErrorKind { Other, MissingFare, Cancelled };
// What went wrong, and where: the file, the 1-based line (0: the file as a whole) and the
// column by its name (empty: the row or file as a whole).
using Error = codec::Error<ErrorKind, QString>;
// Error::text(): "file: N 行目: column 列: message", the parts that are known.
QString ErrorText(const Error &e);

template<class T> using Result = std::variant<T, Error>;

// A value from the feed as an error message quotes it: at most 40 characters, cut with "…",
// line ends and tabs shown as spaces, so a huge or broken field makes no huge message.
QString Quoted(std::string_view value);

struct Column
{
    const char *name;
    bool required;
};

// Hands the reader the next piece of a table's text: at most n bytes into buf; the count,
// 0 at the end, or -1 with the reason in *why.
using TextPull = std::function<qint64(char *buf, qint64 n, QString *why)>;

class CsvReader
{
public:
    CsvReader(const QString &file, TextPull pull);
    // Rows that carry on a table whose header `like` read (a piece of it from a row's
    // start on): the same columns, no header and no BOM, lines counted from 1.
    CsvReader(const QString &file, TextPull pull, const CsvReader &like);
    // The same over a whole text already in memory, read where it lies: nothing is copied,
    // and doubled quotes are undone in place. takeText() hands the bytes back.
    CsvReader(const QString &file, std::vector<char> text, const CsvReader &like);
    std::vector<char> takeText()
    {
        m_pos = m_end = m_asciiEnd = 0;
        return std::move(m_buf);
    }

    // Reads the header row (the first line that is not empty). False on an error.
    bool readHeader();
    // The header's column names, trimmed.
    const std::vector<std::string> &header() const { return m_header; }
    // Chooses the columns that at() serves; a required one missing from the header is an
    // error on line 1. A column named twice: the first one counts.
    bool select(std::span<const Column> columns);

    // The next data row; false at the end or on an error (error() tells which). Lines that
    // are empty or hold only empty fields are skipped, but counted.
    bool next();
    // The asked-for column c of the current row; empty when absent or the row is short.
    std::string_view at(int c) const { return m_cells[size_t(c)]; }
    bool has(int c) const { return m_present[size_t(c)]; }
    qsizetype line() const { return m_rowLine; }
    QString columnName(int c) const { return QString::fromLatin1(m_columns[size_t(c)].name); }
    const QString &file() const { return m_file; }
    const std::optional<Error> &error() const { return m_error; }
    // Whether the error is a quoted field still open where the text ends.
    bool endedInQuote() const { return m_endedInQuote; }
    // The line at the next byte not yet read as a row, and the bytes pulled past it.
    qsizetype lineAt() const { return m_line; }
    std::string_view unread() const { return {m_buf.data() + m_pos, m_end - m_pos}; }
    bool pulledAll() const { return m_eof; }

    // An error at the current row and the asked-for column c.
    Error fieldError(int c, const QString &message) const;

private:
    enum class Scan { Row, Blank, NeedMore, End, Bad };
    Scan scan();
    bool fill();
    void markAscii();
    bool fail(qsizetype line, const QString &message);

    QString m_file;
    TextPull m_pull;
    std::vector<char> m_buf;
    size_t m_pos = 0, m_end = 0;
    size_t m_asciiEnd = 0; // from m_pos up to here the bytes are known to be ASCII
    bool m_eof = false, m_started = false, m_lastFull = false, m_endedInQuote = false;
    qsizetype m_line = 1;    // the line at m_pos
    qsizetype m_rowLine = 0; // the first line of the current row
    QString m_badWhy;
    std::vector<std::string> m_header;
    std::vector<Column> m_columns;
    std::vector<int> m_slotOf; // field index -> asked-for column, or -1
    // (asked-for column, field index) of the asked-for columns the header has; the cells of
    // the others stay empty.
    std::vector<std::pair<size_t, size_t>> m_wanted;
    std::vector<bool> m_present;
    std::vector<std::string_view> m_cells;
    struct Field
    {
        char *begin;
        size_t size;
        bool escaped; // a quoted field with doubled quotes still in it
    };
    std::vector<Field> m_fields;
    size_t m_fieldCount = 0;
    std::optional<Error> m_error;
};

// Line ends in a text (LF, CR LF or CR alone: the larger count), for reserving room.
qsizetype CountLineEnds(QByteArrayView bytes);
// The same over a piece, added to the counts of LF and CR so far.
void CountLineEnds(const char *bytes, size_t n, qsizetype *lf, qsizetype *cr);

// One table held whole: the asked-for columns of every data row, in file order (small
// tables and tests; the feed reader reads rows as they come).
class Table
{
public:
    QString file;

    size_t rows() const { return m_lines.size(); }
    bool has(int c) const { return m_present[size_t(c)]; }
    std::string_view at(size_t row, int c) const
    {
        const Cell &cell = m_cells[row * m_width + size_t(c)];
        return std::string_view(m_text).substr(cell.offset, cell.size);
    }
    qsizetype line(size_t row) const { return m_lines[row]; }
    QString columnName(int c) const { return QString::fromLatin1(m_names[size_t(c)]); }

private:
    friend Result<Table> ParseCsv(QByteArrayView, const QString &, std::span<const Column>);
    struct Cell
    {
        size_t offset, size;
    };
    size_t m_width = 0;
    std::vector<const char *> m_names;
    std::vector<bool> m_present;
    std::string m_text; // every kept cell's text, one after the other
    std::vector<Cell> m_cells;
    std::vector<qsizetype> m_lines;
};

// A required column missing from the header, a quoted field never closed, or text that is
// not UTF-8 is an error.
Result<Table> ParseCsv(QByteArrayView bytes, const QString &file, std::span<const Column> columns);

// A pull over bytes in memory.
TextPull PullFrom(QByteArray bytes);

} // namespace gtfs
