/*
 * Splits CSV text that arrives in pieces into rows of cells, and words the errors met on the way.
 * CsvReader works on one buffer: scan() tries to split the row at m_pos, and when the bytes run
 * out before the row is decided, fill() moves the rest to the front, pulls more, and the row is
 * scanned again from its start. readHeader() comes first, select() then maps header fields to the
 * asked-for columns, and next() fills the cells row by row. ParseCsv() runs that whole sequence
 * and copies the cells into a Table.
 */
#include "FeedCsv.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>

namespace gtfs {

QString ErrorText(const Error &e)
{
    QString t = e.file;
    if (e.file.isEmpty())
        return e.message;
    if (e.line > 0)
        t += QStringLiteral(": %1 行目").arg(e.line);
    if (!e.column.isEmpty())
        t += QStringLiteral(": %1 列").arg(e.column);
    return t + QStringLiteral(": ") + e.message;
}

QString Quoted(std::string_view value)
{
    constexpr qsizetype kMax = 40;
    // 40 characters take at most 160 bytes; a few more tell whether there is more.
    const bool longer = value.size() > size_t(kMax * 4 + 4);
    // 164 bytes hold at least 41 characters of four bytes each, so a character split by this cut
    // lies past the fortieth and is dropped below.
    QString s = QString::fromUtf8(value.data(), qsizetype(std::min(value.size(), size_t(164))));
    qsizetype units = 0;
    // Counts characters but steps in UTF-16 units, two for a surrogate pair, so the cut does not
    // leave half a pair behind.
    for (qsizetype chars = 0; units < s.size() && chars < kMax; ++chars)
        units += s[units].isHighSurrogate() && units + 1 < s.size() ? 2 : 1;
    if (units < s.size() || longer)
        s = s.first(units) + u'…';
    for (QChar &c : s) {
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    }
    return s;
}

namespace {

// Small tables are read in one small piece; a large one soon in pieces of a megabyte.
constexpr size_t kFirstBuffer = size_t(1) << 16;
constexpr size_t kLargeBuffer = size_t(1) << 20;

// The bytes that stop the scan of a bare field. The quote is one of them so that a quote in
// mid-field is noticed and refused.
constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> t{};
    t[','] = t['"'] = t['\n'] = t['\r'] = true;
    return t;
}();

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing
// past U+10FFFF. Rows are mostly ASCII, so eight bytes are looked at at once.
bool validUtf8(const unsigned char *s, size_t n)
{
    size_t i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            quint64 w;
            std::memcpy(&w, s + i, 8);
            if (!(w & 0x8080808080808080ull)) {
                i += 8;
                continue;
            }
        }
        const unsigned c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len = 0;
        // Only the second byte has a range that depends on the lead byte; later ones are plain
        // continuation bytes. ED A0 80 would be the surrogate U+D800: after ED the second byte may
        // go up to 9F, so A0 is refused.
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            lo = c == 0xE0 ? 0xA0 : 0x80;
            hi = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            lo = c == 0xF0 ? 0x90 : 0x80;
            hi = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The length test must come first: it keeps the reads of s[i + 1] and of the bytes after
        // it inside the n bytes.
        if (i + len > n || s[i + 1] < lo || s[i + 1] > hi)
            return false;
        for (size_t k = 2; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += len;
    }
    return true;
}

// Doubled quotes of a quoted field to single ones, in place.
size_t unescape(char *s, size_t n)
{
    // w does not overtake r, so nothing unread is overwritten: the four bytes a""b become a"b and
    // 3 is returned. This relies on scan() having let only doubled quotes into the field. It must
    // run once per field, as a second pass would swallow the byte after each remaining quote.
    size_t w = 0;
    for (size_t r = 0; r < n; ++r) {
        s[w++] = s[r];
        if (s[r] == '"')
            ++r;
    }
    return w;
}

} // namespace

CsvReader::CsvReader(const QString &file, TextPull pull)
    : m_file(file)
    , m_pull(std::move(pull))
{}

// `like` should have been through select(), since its column mapping is copied as it stands. The
// cells are made new and empty, because those of `like` are views into its own buffer.
CsvReader::CsvReader(const QString &file, TextPull pull, const CsvReader &like)
    : m_file(file)
    , m_pull(std::move(pull))
    , m_started(true)
    , m_header(like.m_header)
    , m_columns(like.m_columns)
    , m_slotOf(like.m_slotOf)
    , m_wanted(like.m_wanted)
    , m_present(like.m_present)
    , m_cells(like.m_cells.size())
{}

CsvReader::CsvReader(const QString &file, std::vector<char> text, const CsvReader &like)
    : CsvReader(file, TextPull(), like)
{
    // With m_eof set, scan() has no path to NeedMore, so fill() and the empty pull are not
    // reached.
    m_buf = std::move(text);
    m_end = m_buf.size();
    m_eof = true;
    markAscii();
}

bool CsvReader::fail(qsizetype line, const QString &message)
{
    // The first error stays; later ones are ignored. The result is false so that callers can
    // return it directly.
    if (!m_error)
        m_error = Error{m_file, line, {}, message};
    return false;
}

bool CsvReader::fill()
{
    // Moving or resizing the buffer ends the life of every pointer into it, the current row's
    // cells included. Offsets such as m_asciiEnd are shifted along with the bytes.
    const size_t tail = m_end - m_pos;
    if (m_pos > 0) {
        if (tail > 0)
            std::memmove(m_buf.data(), m_buf.data() + m_pos, tail);
        m_asciiEnd = m_asciiEnd > m_pos ? m_asciiEnd - m_pos : 0;
        m_pos = 0;
        m_end = tail;
    }
    // Full reads double the buffer from 64 KiB to 1 MiB in four steps; past that it grows only
    // when one unfinished row fills it. Either way the pull gets room for at least one byte, as a
    // request for none would look like the end of the text.
    if (m_buf.empty())
        m_buf.resize(kFirstBuffer);
    else if (m_end == m_buf.size() || (m_lastFull && m_buf.size() < kLargeBuffer))
        m_buf.resize(m_buf.size() * 2); // a row longer than what is held, or a large table
    QString why;
    const qint64 n = m_pull(m_buf.data() + m_end, qint64(m_buf.size() - m_end), &why);
    if (n < 0)
        return fail(0, why);
    if (n == 0)
        m_eof = true;
    // Has to be worked out before m_end moves, while the difference is still the room that was
    // offered.
    m_lastFull = n == qint64(m_buf.size() - m_end);
    m_end += size_t(n);
    // A BOM can only be told from three bytes, so a shorter first piece leaves m_started false and
    // scan() asks for more. At the end of a text under three bytes there is no BOM to find.
    if (!m_started && (m_end >= 3 || m_eof)) {
        m_started = true;
        if (m_end >= 3 && std::memcmp(m_buf.data(), "\xEF\xBB\xBF", 3) == 0)
            m_pos = 3;
    }
    markAscii();
    return true;
}

// What arrived is looked at for bytes past ASCII once, eight at a time, so rows of plain
// ASCII need no check of their own.
void CsvReader::markAscii()
{
    // Stops at the first byte past ASCII and stays there until m_pos has passed it and more text
    // is pulled. Rows ending beyond it are checked one by one in scan().
    size_t a = std::max(m_asciiEnd, m_pos);
    const auto *b = reinterpret_cast<const unsigned char *>(m_buf.data());
    for (; a + 8 <= m_end; a += 8) {
        quint64 w;
        std::memcpy(&w, b + a, 8);
        if (w & 0x8080808080808080ull)
            break;
    }
    while (a < m_end && b[a] < 0x80)
        ++a;
    m_asciiEnd = a;
}

CsvReader::Scan CsvReader::scan()
{
    if (!m_started)
        return Scan::NeedMore;
    char *const base = m_buf.data();
    char *const end = base + m_end;
    char *p = base + m_pos;
    if (p == end)
        return m_eof ? Scan::End : Scan::NeedMore;
    // Nothing is committed until the row is complete: m_pos and m_line keep their values on
    // NeedMore and Bad. The bytes are not changed here either, since the same row may be scanned
    // again after fill().
    char *const rowStart = p;
    qsizetype line = m_line;
    m_fieldCount = 0;
    for (;;) {
        while (p < end && isBlank(*p))
            ++p;
        // Grows 0, 16, 48 and so on, and does not shrink; m_fieldCount tells how many entries
        // belong to this row. The reference below is taken after the resize, which may move the
        // entries.
        if (m_fieldCount == m_fields.size())
            m_fields.resize(m_fields.size() * 2 + 16);
        // Written member by member in place: a field built aside and copied in costs a
        // stalled store per field.
        Field &f = m_fields[m_fieldCount];
        f.begin = p;
        f.size = 0;
        f.escaped = false;
        if (p < end && *p == '"') {
            f.begin = ++p;
            for (;;) {
                char *q = p;
                for (; q < end && *q != '"'; ++q) {
                    // Line ends inside the field count as lines, as an editor shows them.
                    if (*q == '\n' || (*q == '\r' && (q + 1 == end || q[1] != '\n')))
                        ++line;
                }
                if (q == end) {
                    if (!m_eof)
                        return Scan::NeedMore;
                    m_badWhy = QStringLiteral("引用符が閉じられていません。");
                    m_endedInQuote = true;
                    return Scan::Bad;
                }
                // A quote as the last byte held may be the first half of a doubled one, so the
                // next byte is needed to decide.
                if (q + 1 == end && !m_eof)
                    return Scan::NeedMore;
                if (q + 1 < end && q[1] == '"') {
                    f.escaped = true;
                    p = q + 2;
                    continue;
                }
                // Blanks inside the quotes belong to the value; only those outside them are
                // skipped.
                f.size = size_t(q - f.begin);
                p = q + 1;
                break;
            }
            while (p < end && isBlank(*p))
                ++p;
            if (p < end && *p != ',' && *p != '\n' && *p != '\r') {
                m_badWhy = QStringLiteral("閉じた引用符のあとに文字があります。");
                return Scan::Bad;
            }
        } else {
            // The cast matters where char is signed: a byte from 0x80 up would otherwise be a
            // negative index.
            while (p < end && !kSpecial[static_cast<unsigned char>(*p)])
                ++p;
            if (p < end && *p == '"') {
                m_badWhy = QStringLiteral("引用符が欄の途中にあります。");
                return Scan::Bad;
            }
            char *e = p;
            while (e > f.begin && isBlank(e[-1]))
                --e;
            f.size = size_t(e - f.begin);
        }
        // More of this field may still come. Once the text has ended, a last row without a line
        // end counts as a row, and "a," gives two fields, the second one empty.
        if (p == end && !m_eof)
            return Scan::NeedMore;
        ++m_fieldCount;
        if (p == end)
            break;
        if (*p == ',') {
            ++p;
            continue;
        }
        if (*p == '\r') {
            // Whether an LF follows is not known yet. Ending the row here would turn that LF into
            // a blank row and count one line too many.
            if (p + 1 == end && !m_eof)
                return Scan::NeedMore;
            if (p + 1 < end && p[1] == '\n')
                ++p;
        }
        ++p;
        ++line;
        break;
    }
    // A row that ends within the known ASCII stretch skips the check; any other is checked whole,
    // ignored columns included.
    if (size_t(p - base) > m_asciiEnd &&
        !validUtf8(reinterpret_cast<const unsigned char *>(rowStart), size_t(p - rowStart))) {
        m_badWhy = QStringLiteral("UTF-8 ではない文字があります（フィードの文字コードは UTF-8 "
                                  "です。Shift_JIS などのファイルは UTF-8 に直してください）。");
        return Scan::Bad;
    }
    // The row is accepted: m_rowLine keeps its first line and m_line moves to the line after it. A
    // row of empty fields such as ",," is also passed over here, so it still counts in later line
    // numbers.
    m_pos = size_t(p - base);
    m_rowLine = m_line;
    m_line = line;
    for (size_t i = 0; i < m_fieldCount; ++i) {
        if (m_fields[i].size > 0)
            return Scan::Row;
    }
    return Scan::Blank;
}

bool CsvReader::readHeader()
{
    for (;;) {
        switch (scan()) {
        case Scan::NeedMore:
            if (!fill())
                return false;
            continue;
        // m_line has not moved, so the error names the line where the row starts, even if an open
        // quote ran on for many lines.
        case Scan::Bad:
            return fail(m_line, m_badWhy);
        case Scan::Blank:
            continue;
        // A text without any filled row gives an empty header and no error here; select() then
        // reports the first required column as missing.
        case Scan::End:
            return true;
        case Scan::Row:
            for (size_t i = 0; i < m_fieldCount; ++i) {
                Field &f = m_fields[i];
                if (f.escaped)
                    f.size = unescape(f.begin, f.size);
                // Copied into strings, because the next fill() may move the bytes.
                m_header.emplace_back(f.begin, f.size);
            }
            return true;
        }
    }
}

bool CsvReader::select(std::span<const Column> columns)
{
    m_columns.assign(columns.begin(), columns.end());
    m_present.assign(columns.size(), false);
    m_cells.assign(columns.size(), {});
    m_slotOf.clear();
    for (const std::string &name : m_header) {
        const auto it = std::find_if(columns.begin(), columns.end(),
                                     [&](const Column &col) { return name == col.name; });
        const int slot = it == columns.end() ? -1 : int(it - columns.begin());
        // The later of two equal names gets no slot, so each asked-for column is fed by one field
        // at most. next() depends on this to unescape a field only once.
        if (slot >= 0 && m_present[size_t(slot)]) {
            m_slotOf.push_back(-1);
        } else {
            m_slotOf.push_back(slot);
            if (slot >= 0)
                m_present[size_t(slot)] = true;
        }
    }
    m_wanted.clear();
    for (size_t i = 0; i < m_slotOf.size(); ++i) {
        if (m_slotOf[i] >= 0)
            m_wanted.emplace_back(size_t(m_slotOf[i]), i);
    }
    for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].required && !m_present[c]) {
            m_error = Error{m_file, 1, QString::fromLatin1(columns[c].name),
                            QStringLiteral("必要な列がありません。")};
            return false;
        }
    }
    return true;
}

bool CsvReader::next()
{
    for (;;) {
        switch (scan()) {
        case Scan::NeedMore:
            if (!fill())
                return false;
            continue;
        case Scan::Bad:
            return fail(m_line, m_badWhy);
        case Scan::End:
            return false;
        case Scan::Blank:
            continue;
        case Scan::Row:
            break;
        }
        break;
    }
    // Fields beyond the header or not asked for are not touched. A short row must clear its
    // missing cells, or they would keep views of an earlier row.
    for (const auto &[c, i] : m_wanted) {
        if (i >= m_fieldCount) {
            m_cells[c] = {};
            continue;
        }
        Field &f = m_fields[i];
        if (f.escaped)
            f.size = unescape(f.begin, f.size);
        m_cells[c] = std::string_view(f.begin, f.size);
    }
    return true;
}

Error CsvReader::fieldError(int c, const QString &message) const
{
    return Error{m_file, m_rowLine, columnName(c), message};
}

namespace {

// Bytes of w equal to zero, eight at a time.
int zeroBytes(quint64 w)
{
    constexpr quint64 low7 = 0x7F7F7F7F7F7F7F7Full;
    // 0x7F is added to the low seven bits of each byte, which cannot carry into its neighbour:
    // 0x00 gives 0x7F with the top bit clear, 0x01 gives 0x80. OR with w also covers 0x80 itself.
    // The multiplication then sums the eight flags into the top byte, 8 at most.
    const quint64 high = ~(((w & low7) + low7) | w | low7); // 0x80 where a byte is zero
    return int(((high >> 7) * 0x0101010101010101ull) >> 56);
}

} // namespace

void CountLineEnds(const char *b, size_t n, qsizetype *lf, qsizetype *cr)
{
    constexpr quint64 lfs = 0x0A0A0A0A0A0A0A0Aull, crs = 0x0D0D0D0D0D0D0D0Dull;
    size_t i = 0;
    qsizetype l = 0, c = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, b + i, 8);
        // XOR turns each byte equal to the one looked for into zero, and leaves the others
        // nonzero.
        l += zeroBytes(w ^ lfs);
        c += zeroBytes(w ^ crs);
    }
    for (; i < n; ++i) {
        l += b[i] == '\n';
        c += b[i] == '\r';
    }
    *lf += l;
    *cr += c;
}

qsizetype CountLineEnds(QByteArrayView bytes)
{
    qsizetype lf = 0, cr = 0;
    CountLineEnds(bytes.data(), size_t(bytes.size()), &lf, &cr);
    // Two CR LF line ends count as 2 LF and 2 CR, so the larger count gives 2 where a sum would
    // give 4.
    return std::max(lf, cr);
}

TextPull PullFrom(QByteArray bytes)
{
    // The position is shared, so copies of the returned function carry on from one another instead
    // of starting over.
    auto at = std::make_shared<qsizetype>(0);
    return [bytes = std::move(bytes), at](char *buf, qint64 n, QString *) -> qint64 {
        const qint64 k = std::min<qint64>(n, bytes.size() - *at);
        std::memcpy(buf, bytes.constData() + *at, size_t(k));
        *at += k;
        return k;
    };
}

Result<Table> ParseCsv(QByteArrayView bytes, const QString &file, std::span<const Column> columns)
{
    CsvReader r(file, PullFrom(bytes.toByteArray()));
    if (!r.readHeader() || !r.select(columns))
        return *r.error();
    Table t;
    t.file = file;
    t.m_width = columns.size();
    t.m_present.assign(columns.size(), false);
    for (size_t c = 0; c < columns.size(); ++c) {
        // Only the pointer is kept, so the column names must outlive the table, as string literals
        // do.
        t.m_names.push_back(columns[c].name);
        t.m_present[c] = r.has(int(c));
    }
    while (r.next()) {
        t.m_lines.push_back(r.line());
        for (size_t c = 0; c < columns.size(); ++c) {
            const std::string_view v = r.at(int(c));
            // Cells are stored as offsets because m_text may move as it grows. Each row adds one
            // cell per column, empty ones too, which Table::at() needs for row * m_width + c.
            t.m_cells.push_back({t.m_text.size(), v.size()});
            t.m_text.append(v);
        }
    }
    // next() returns false both at the end and on an error, so the rows read so far count only if
    // no error is set.
    if (r.error())
        return *r.error();
    return t;
}

} // namespace gtfs
