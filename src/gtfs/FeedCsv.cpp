#include "FeedCsv.h"

#include <csv.h>

#include <algorithm>

namespace gtfs {

QString Error::text() const
{
    QString t = file;
    if (file.isEmpty())
        return message;
    if (line > 0)
        t += QStringLiteral(": %1 行目").arg(line);
    if (!column.isEmpty())
        t += QStringLiteral(": %1 列").arg(column);
    return t + QStringLiteral(": ") + message;
}

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

QByteArrayView withoutBom(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView(kBom)) ? bytes.sliced(3) : bytes;
}

std::string trimmed(const char *s, size_t n)
{
    while (n > 0 && (*s == ' ' || *s == '\t')) {
        ++s;
        --n;
    }
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t'))
        --n;
    return std::string(s, n);
}

} // namespace

// Fed by libcsv's callbacks: the first row is the header, the rest are data rows. Lines are
// counted by line feeds, those inside quoted fields included, so a message names the line an
// editor shows.
struct CsvBuilder
{
    Table table;
    std::span<const Column> columns;
    bool headerDone = false;
    std::vector<std::string> header;
    std::vector<int> slotOf; // data field index -> asked-for column, or -1
    size_t field = 0;        // index of the next field in the current row
    bool inRow = false;
    bool rowHasText = false;
    qsizetype newlines = 0;
    qsizetype rowLine = 0;

    void beginRowIfNeeded()
    {
        if (inRow)
            return;
        inRow = true;
        rowHasText = false;
        field = 0;
        rowLine = newlines + 1;
        if (headerDone) {
            table.m_lines.push_back(rowLine);
            table.m_cells.resize(table.m_cells.size() + table.m_width);
        }
    }

    void onField(const char *s, size_t n)
    {
        beginRowIfNeeded();
        if (!headerDone) {
            header.push_back(trimmed(s, n));
        } else if (field < slotOf.size() && slotOf[field] >= 0) {
            table.m_cells[(table.m_lines.size() - 1) * table.m_width + size_t(slotOf[field])]
                .assign(s, n);
        }
        ++field;
        rowHasText = rowHasText || n > 0;
        newlines += std::count(s, s + n, '\n');
    }

    void onRowEnd(int c)
    {
        if (inRow && !headerDone) {
            headerDone = true;
            if (!header.empty() && header[0].starts_with(kBom))
                header[0].erase(0, 3);
            for (const std::string &name : header) {
                const auto it = std::find_if(columns.begin(), columns.end(),
                                             [&](const Column &col) { return name == col.name; });
                const int slot = it == columns.end() ? -1 : int(it - columns.begin());
                // A column named twice: the first one counts.
                if (slot >= 0 && table.m_present[size_t(slot)])
                    slotOf.push_back(-1);
                else
                    slotOf.push_back(slot);
                if (slot >= 0)
                    table.m_present[size_t(slot)] = true;
            }
        }
        // A row of nothing but empty fields, as spreadsheets leave, is no row.
        if (inRow && headerDone && !rowHasText && !table.m_lines.empty() &&
            table.m_lines.back() == rowLine) {
            table.m_lines.pop_back();
            table.m_cells.resize(table.m_cells.size() - table.m_width);
        }
        inRow = false;
        if (c == '\n')
            ++newlines;
    }
};

namespace {

void fieldCallback(void *s, size_t n, void *data)
{
    static_cast<CsvBuilder *>(data)->onField(static_cast<const char *>(s), n);
}

void rowCallback(int c, void *data)
{
    static_cast<CsvBuilder *>(data)->onRowEnd(c);
}

bool parse(QByteArrayView bytes, CsvBuilder &b)
{
    csv_parser p;
    if (csv_init(&p, CSV_REPALL_NL | CSV_STRICT | CSV_STRICT_FINI) != 0)
        return false;
    const size_t n = size_t(bytes.size());
    bool ok = csv_parse(&p, bytes.data(), n, fieldCallback, rowCallback, &b) == n;
    ok = csv_fini(&p, fieldCallback, rowCallback, &b) == 0 && ok;
    csv_free(&p);
    return ok;
}

} // namespace

Result<Table> ParseCsv(QByteArrayView bytes, const QString &file, std::span<const Column> columns)
{
    CsvBuilder b;
    b.columns = columns;
    b.table.file = file;
    b.table.m_width = columns.size();
    b.table.m_present.assign(columns.size(), false);
    for (const Column &c : columns)
        b.table.m_names.push_back(c.name);
    if (!parse(withoutBom(bytes), b))
        return Error{
            file,
            b.rowLine,
            {},
            QStringLiteral(
                "引用符の使い方が正しくありません（閉じられていないか、欄の途中にあります）。")};
    for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].required && !b.table.m_present[c])
            return Error{file, 1, QString::fromLatin1(columns[c].name),
                         QStringLiteral("必要な列がありません。")};
    }
    return std::move(b.table);
}

std::vector<std::string> CsvHeader(QByteArrayView bytes)
{
    // Only the first row is wanted; a first line is enough unless a name is quoted over lines.
    const qsizetype end = bytes.indexOf('\n');
    CsvBuilder b;
    parse(withoutBom(end < 0 ? bytes : bytes.first(end + 1)), b);
    return b.header;
}

} // namespace gtfs
