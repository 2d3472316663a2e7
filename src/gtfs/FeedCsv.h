#pragma once
// The CSV of a feed's tables, as the feed format allows it: UTF-8 with or without a BOM,
// quoted or bare fields, CR LF or LF, blanks around fields, columns in any order. Only the
// columns asked for are kept; others are ignored. Parsing itself is libcsv's.

#include <QByteArrayView>
#include <QString>

#include <span>
#include <string>
#include <variant>
#include <vector>

namespace gtfs {

// What went wrong, and where: the file, the 1-based line (0: the file as a whole) and the
// column (empty: the row or file as a whole).
struct Error
{
    QString file;
    qsizetype line = 0;
    QString column;
    QString message;
    // A pair of stops without a fare is the one error that an option can get past.
    enum class Kind { Other, MissingFare } kind = Kind::Other;

    // "file: N 行目: column 列: message", the parts that are known.
    QString text() const;
};

template<class T> using Result = std::variant<T, Error>;

class Table;
struct Column;
Result<Table> ParseCsv(QByteArrayView bytes, const QString &file, std::span<const Column> columns);

struct Column
{
    const char *name;
    bool required;
};

// One table: the asked-for columns of every data row, in file order.
class Table
{
public:
    QString file;

    size_t rows() const { return m_lines.size(); }
    // Whether the header has the column asked for at index c.
    bool has(int c) const { return m_present[size_t(c)]; }
    // Empty when the column is absent or the row is short.
    const std::string &at(size_t row, int c) const { return m_cells[row * m_width + size_t(c)]; }
    qsizetype line(size_t row) const { return m_lines[row]; }
    QString columnName(int c) const { return QString::fromLatin1(m_names[size_t(c)]); }

private:
    friend struct CsvBuilder;
    friend Result<Table> ParseCsv(QByteArrayView, const QString &, std::span<const Column>);
    size_t m_width = 0;
    std::vector<const char *> m_names;
    std::vector<bool> m_present;
    std::vector<std::string> m_cells;
    std::vector<qsizetype> m_lines;
};

// A required column missing from the header, or a quoted field never closed, is an error.
Result<Table> ParseCsv(QByteArrayView bytes, const QString &file, std::span<const Column> columns);

// The header's column names, trimmed (for telling the two forms of a table apart).
std::vector<std::string> CsvHeader(QByteArrayView bytes);

} // namespace gtfs
