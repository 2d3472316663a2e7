/*
 * Turns PCF bitmap fonts, plain or gzipped, into glyphs held as rows of bits, and finds the glyph
 * for a character given as one or two Shift-JIS bytes. ReadPcf passes what ReadFontBytes loads to
 * ParsePcf, which checks the tables against each other and brings the bitmaps into one bit and
 * byte order, so that Font::glyph has a single layout to decode. StopNameFaces::Load fills a slot
 * for each style from the first usable file, and find picks a slot, converts the code and goes
 * through a cache. Errors travel as return values; Load notes them as problems and tries the next
 * file.
 */
#include "DotFont.h"

#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>

namespace panel::dotfont {
namespace {

// Table types of a PCF file.
constexpr quint32 kProperties = 1u << 0;
constexpr quint32 kAccelerators = 1u << 1;
constexpr quint32 kMetrics = 1u << 2;
constexpr quint32 kBitmaps = 1u << 3;
constexpr quint32 kEncodings = 1u << 5;
constexpr quint32 kBdfAccelerators = 1u << 8;

// Compared only after kFormatMask has removed the low byte, which holds the padding, byte order,
// bit order and scan unit.
constexpr quint32 kCompressedMetrics = 0x100;
constexpr quint32 kFormatMask = 0xFFFFFF00;
// No real face has more tables, glyphs or properties than this.
constexpr quint32 kMaxTables = 64;
constexpr qint32 kMaxGlyphs = 65536;
constexpr qint32 kMaxProperties = 4096;
// A glyph row is kept in one 32-bit word, so no wider glyph can be stored. Heights may reach twice
// this.
constexpr int kMaxGlyphSide = 32;

Error fail(ErrorKind kind, qint64 offset, const QString &what)
{
    return Error::atOffset(kind, offset, what);
}

// Reads fields of one table in the byte order its format gives, never past its end.
class Fields
{
public:
    // Reads are checked against end alone, so the caller must keep start and end within bytes.
    Fields(QByteArrayView bytes, qint64 start, qint64 end)
        : m_bytes(bytes)
        , m_pos(start)
        , m_end(end)
    {}

    // Failure is sticky: once a read fails, the number reads return 0. Callers can therefore read
    // a run of fields and test once, before they use the values.
    bool ok() const { return m_ok; }
    qint64 pos() const { return m_pos; }
    // Where the first read past the end was tried.
    qint64 failedAt() const { return m_failedAt; }
    // Affects i32 and i16 only; u32LE keeps its fixed order, which the header, the table list and
    // each table's format field need.
    void setBigEndian(bool big) { m_big = big; }
    void seek(qint64 pos)
    {
        if (pos < 0 || pos > m_end)
            markFailed(pos);
        else
            m_pos = pos;
    }

    quint32 u32LE() { return read(4, false); }
    qint32 i32() { return qint32(read(4, m_big)); }
    qint16 i16() { return qint16(read(2, m_big)); }
    quint8 u8() { return quint8(read(1, false)); }
    QByteArrayView take(qint64 n)
    {
        // Compares n with what is left instead of adding it to the position, so a huge size from
        // the file cannot overflow. A negative size fails too.
        if (n < 0 || n > m_end - m_pos) {
            markFailed(m_pos);
            return {};
        }
        const QByteArrayView v = m_bytes.sliced(m_pos, n);
        m_pos += n;
        return v;
    }

private:
    void markFailed(qint64 at)
    {
        if (m_ok)
            m_failedAt = at;
        m_ok = false;
    }
    quint32 read(int n, bool big)
    {
        if (!m_ok || n > m_end - m_pos) {
            markFailed(m_pos);
            return 0;
        }
        quint32 v = 0;
        for (int i = 0; i < n; ++i) {
            // Through uchar, because a plain char of 0x80 or more could be negative and spread its
            // sign over the higher bytes.
            const quint32 b = uchar(m_bytes[m_pos + i]);
            // The bytes 12 34 give 0x1234 in big-endian order and 0x3412 in little-endian order.
            v |= big ? b << (8 * (n - 1 - i)) : b << (8 * i);
        }
        m_pos += n;
        return v;
    }

    // A view, not a copy: the font's bytes must outlive this reader.
    QByteArrayView m_bytes;
    qint64 m_pos;
    qint64 m_end;
    bool m_big = false;
    bool m_ok = true;
    qint64 m_failedAt = 0;
};

struct Table
{
    quint32 format = 0;
    qint64 offset = 0;
    qint64 size = 0;
    bool present = false;
};

// left and right bound the dots, counted from the drawing origin, while width is the advance to
// the next character. With left 1, right 15 and width 16 the bitmap is 14 dots wide.
struct Metric
{
    qint16 left, right, width, ascent, descent;
};

// Swaps the nibbles, then the pairs of bits, then neighbouring bits: 0x16 becomes 0x61, then 0x94,
// then 0x68.
uchar reverseBits(uchar b)
{
    b = uchar((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = uchar((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return uchar((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

QString truncatedAt(const char *table)
{
    return QStringLiteral("the %1 table ends early").arg(QLatin1StringView(table));
}

} // namespace

// The high byte of the code is the row and the low byte the column, so a one-byte code lies in row
// 0. The bitmap reads below have no bounds test of their own; they rely on the checks made in
// ParsePcf.
std::optional<Glyph> Font::glyph(quint16 code) const
{
    const int row = code >> 8, col = code & 0xFF;
    if (row < m_firstRow || row > m_lastRow || col < m_firstCol || col > m_lastCol)
        return std::nullopt;
    // The index runs row by row. With rows from 0x21 and columns 0x21 to 0x7E, 94 to a row, code
    // 0x3021 is entry 15 * 94 + 0 = 1410.
    const size_t at = size_t((row - m_firstRow) * (m_lastCol - m_firstCol + 1) + col - m_firstCol);
    // 0xFFFF marks a code without a glyph. A glyph number beyond the list is not refused while
    // parsing, so it has to be caught here.
    if (at >= m_index.size() || m_index[at] == 0xFFFF || m_index[at] >= m_glyphs.size())
        return std::nullopt;
    const Stored &s = m_glyphs[m_index[at]];
    Glyph g;
    g.left = s.left;
    g.ascent = s.ascent;
    g.width = s.right - s.left;
    g.advance = s.width;
    g.faceAscent = ascent;
    const int height = s.ascent + s.descent;
    // Rounds the row up to whole padding units: 17 dots with 2-byte padding take (17 + 15) / 16 *
    // 2 = 4 bytes.
    const int rowBytes = (g.width + 8 * m_rowPad - 1) / (8 * m_rowPad) * m_rowPad;
    g.rows.assign(size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        quint32 bits = 0;
        // The leftmost dot ends up in bit 31. With 8-byte padding a row is longer than the word,
        // but a width of at most 32 keeps its dots in the first four bytes.
        for (int i = 0; i < std::min(rowBytes, 4); ++i)
            bits |= quint32(uchar(m_bits[s.offset + y * rowBytes + i])) << (24 - 8 * i);
        // Columns past the width are padding, whatever they hold.
        // A shift by the full 32 bits is undefined, so the widest glyph keeps every bit.
        g.rows[size_t(y)] = g.width >= 32 ? bits : bits & ~(0xFFFFFFFFu >> g.width);
    }
    return g;
}

// The order of the steps matters: the metrics give the count and sizes against which the bitmaps
// are checked. The result copies what it keeps, so bytes may go away afterwards.
Result<Font> ParsePcf(QByteArrayView bytes)
{
    const qint64 size = bytes.size();
    if (size > kMaxFileBytes)
        return fail(ErrorKind::TooLarge, 0, QStringLiteral("the file is too large for a face"));
    Fields head(bytes, 0, size);
    // Read as little-endian, so a face begins with the bytes 01 66 63 70. A file shorter than four
    // bytes reads as 0 and is reported here, not as truncated.
    if (head.u32LE() != 0x70636601)
        return fail(ErrorKind::Magic, 0, QStringLiteral("not a PCF font file"));
    const quint32 count = head.u32LE();
    if (!head.ok())
        return fail(ErrorKind::Truncated, 4, QStringLiteral("the header ends early"));
    if (count > kMaxTables)
        return fail(ErrorKind::Format, 4, QStringLiteral("%1 tables").arg(count));

    // One slot for each type bit from 0 to 8, found again by counting trailing zeros: kEncodings,
    // 1 << 5, is in slot 5.
    std::array<Table, 9> tables{};
    for (quint32 i = 0; i < count; ++i) {
        const qint64 at = head.pos();
        const quint32 type = head.u32LE();
        const quint32 format = head.u32LE();
        const quint32 tsize = head.u32LE();
        const quint32 offset = head.u32LE();
        if (!head.ok())
            return fail(ErrorKind::Truncated, at, QStringLiteral("the table list ends early"));
        if (qint64(offset) > size)
            return fail(ErrorKind::Truncated, at,
                        QStringLiteral("a table lies past the end of the file"));
        // Writers round the last table's size up past the end; what it holds must still be
        // there, which its fields' reads check.
        const qint64 kept = std::min<qint64>(tsize, size - qint64(offset));
        // A type with no slot is passed over, and of two entries with the same type the later one
        // stays.
        for (int t = 0; t < 9; ++t) {
            if (type == 1u << t)
                tables[size_t(t)] = {format, qint64(offset), kept, true};
        }
    }

    // Opens a table: its format is the first field, little-endian, and gives the byte order
    // of the rest.
    const auto open = [&](quint32 type, Fields &f) -> quint32 {
        const Table &t = tables[size_t(std::countr_zero(type))];
        f = Fields(bytes, t.offset, t.offset + t.size);
        const quint32 format = f.u32LE();
        f.setBigEndian((format & 4) != 0);
        return format;
    };
    // Properties and accelerators may be absent; without these three no glyph can be found or
    // drawn.
    for (quint32 need : {kMetrics, kBitmaps, kEncodings}) {
        if (!tables[size_t(std::countr_zero(need))].present)
            return fail(ErrorKind::Missing, 0, QStringLiteral("a table the face needs is missing"));
    }

    Font font;
    Fields f(bytes, 0, 0);

    // Properties: the character set, and the ascent where no accelerators give it.
    if (tables[0].present) {
        open(kProperties, f);
        const qint32 n = f.i32();
        if (f.ok() && (n < 0 || n > kMaxProperties))
            return fail(ErrorKind::Format, f.pos() - 4, QStringLiteral("%1 properties").arg(n));
        struct Prop
        {
            qint32 name;
            bool isString;
            qint32 value;
        };
        std::vector<Prop> props;
        for (qint32 i = 0; i < n && f.ok(); ++i) {
            const qint32 name = f.i32();
            const bool isString = f.u8() != 0;
            props.push_back({name, isString, f.i32()});
        }
        // An entry takes nine bytes, so n entries leave the same remainder by 4 as n does. Five
        // entries take 45 bytes and need 3 more to reach 48.
        if (n % 4 != 0)
            f.take(4 - n % 4);
        const qint32 stringSize = f.i32();
        const QByteArrayView strings = f.take(stringSize);
        if (!f.ok())
            return fail(ErrorKind::Truncated, f.failedAt(), truncatedAt("properties"));
        // Names and string values are offsets into the string block. An offset outside it gives an
        // empty text, which matches no property, and a string without a terminator stops at the
        // block's end.
        const auto text = [&](qint32 at) {
            if (at < 0 || at >= strings.size())
                return QByteArray();
            const QByteArrayView rest = strings.sliced(at);
            const qsizetype end = rest.indexOf('\0');
            return (end < 0 ? rest : rest.first(end)).toByteArray();
        };
        QByteArray registry, encoding;
        for (const Prop &p : props) {
            const QByteArray name = text(p.name);
            if (name == "CHARSET_REGISTRY" && p.isString)
                registry = text(p.value);
            else if (name == "CHARSET_ENCODING" && p.isString)
                encoding = text(p.value);
            else if (name == "FONT_ASCENT" && !p.isString)
                font.ascent = p.value;
            else if (name == "FONT_DESCENT" && !p.isString)
                font.descent = p.value;
        }
        if (!registry.isEmpty())
            font.charset = QString::fromLatin1(registry + '-' + encoding);
    }

    // The BDF accelerators win where a file has both tables. Their ascent and descent then replace
    // those from the properties.
    const quint32 accel = tables[8].present ? kBdfAccelerators : kAccelerators;
    if (tables[size_t(std::countr_zero(accel))].present) {
        open(accel, f);
        // Eight bytes come before the ascent, and nothing here needs them.
        f.take(8);
        const qint32 ascent = f.i32();
        const qint32 descent = f.i32();
        if (!f.ok())
            return fail(ErrorKind::Truncated, f.failedAt(), truncatedAt("accelerators"));
        font.ascent = ascent;
        font.descent = descent;
    }
    if (font.ascent < -kMaxGlyphSide || font.ascent > kMaxGlyphSide)
        return fail(ErrorKind::Format, 0, QStringLiteral("an ascent of %1").arg(font.ascent));

    // Metrics.
    std::vector<Metric> metrics;
    {
        const quint32 format = open(kMetrics, f);
        // The compressed form has a 16-bit count and one byte for each value, stored with 0x80
        // added: 0x90 means 16 and 0x7E means -2.
        const bool compressed = (format & kFormatMask) == kCompressedMetrics;
        const qint64 at = f.pos();
        const qint32 n = compressed ? f.i16() : f.i32();
        if (f.ok() && (n < 0 || n > kMaxGlyphs))
            return fail(ErrorKind::Format, at, QStringLiteral("%1 glyphs").arg(n));
        metrics.reserve(size_t(std::max(n, 0)));
        for (qint32 i = 0; i < n && f.ok(); ++i) {
            Metric m{};
            if (compressed) {
                m.left = qint16(f.u8() - 0x80);
                m.right = qint16(f.u8() - 0x80);
                m.width = qint16(f.u8() - 0x80);
                m.ascent = qint16(f.u8() - 0x80);
                m.descent = qint16(f.u8() - 0x80);
            } else {
                m.left = f.i16();
                m.right = f.i16();
                m.width = f.i16();
                m.ascent = f.i16();
                m.descent = f.i16();
                f.i16(); // attributes
            }
            metrics.push_back(m);
        }
        if (!f.ok())
            return fail(ErrorKind::Truncated, f.failedAt(), truncatedAt("metrics"));
    }

    // Bitmaps, turned into MSB-first bit order and big-endian scan units once.
    {
        const quint32 format = open(kBitmaps, f);
        const qint64 at = f.pos();
        const qint32 n = f.i32();
        // Metrics and bitmaps are matched by position, so their counts must agree. This also
        // limits the offset list below to kMaxGlyphs entries.
        if (f.ok() && n != qint32(metrics.size()))
            return fail(ErrorKind::Format, at,
                        QStringLiteral("%1 bitmaps for %2 glyphs").arg(n).arg(metrics.size()));
        std::vector<qint32> offsets(size_t(std::max(n, 0)));
        for (qint32 &o : offsets)
            o = f.i32();
        // The table gives a data size for each of the four possible row paddings, 1, 2, 4 and 8
        // bytes. Only the one for this file's own padding says how much data follows.
        qint32 sizes[4];
        for (qint32 &s : sizes)
            s = f.i32();
        const int pad = int(format & 3);
        const QByteArrayView data = f.take(sizes[pad]);
        if (!f.ok())
            return fail(ErrorKind::Truncated, f.failedAt(), truncatedAt("bitmaps"));
        font.m_rowPad = 1 << pad;
        font.m_bits = data.toByteArray();
        const bool msbBit = (format & 8) != 0;
        const bool msbByte = (format & 4) != 0;
        const int unit = 1 << ((format >> 4) & 3);
        char *bits = font.m_bits.data();
        const qint64 total = font.m_bits.size();
        if (!msbBit) {
            for (qint64 i = 0; i < total; ++i)
                bits[i] = char(reverseBits(uchar(bits[i])));
        }
        // When bit and byte order agree, the bytes already run from left to right. When they
        // differ, each unit is stored backwards: with 2-byte units, B A becomes A B.
        if (msbBit != msbByte && unit > 1) {
            for (qint64 i = 0; i + unit <= total; i += unit)
                std::reverse(bits + i, bits + i + unit);
        }
        font.m_glyphs.reserve(metrics.size());
        for (size_t i = 0; i < metrics.size(); ++i) {
            const Metric &m = metrics[i];
            const int width = m.right - m.left;
            const int height = m.ascent + m.descent;
            if (width < 0 || width > kMaxGlyphSide || height < 0 || height > 2 * kMaxGlyphSide)
                return fail(ErrorKind::Format, at,
                            QStringLiteral("glyph %1 is %2 x %3").arg(i).arg(width).arg(height));
            const qint64 rowBytes =
                (width + 8 * font.m_rowPad - 1) / (8 * font.m_rowPad) * font.m_rowPad;
            // Font::glyph depends on this check, since it reads the rows without testing the
            // offset again. The sum is 64-bit and cannot overflow.
            if (offsets[i] < 0 || offsets[i] + rowBytes * height > total)
                return fail(ErrorKind::Format, at,
                            QStringLiteral("glyph %1 lies past the bitmaps").arg(i));
            font.m_glyphs.push_back({m.left, m.right, m.width, m.ascent, m.descent, offsets[i]});
        }
    }

    // Encodings: which glyph each code has.
    {
        open(kEncodings, f);
        const qint64 at = f.pos();
        font.m_firstCol = f.i16();
        font.m_lastCol = f.i16();
        font.m_firstRow = f.i16();
        font.m_lastRow = f.i16();
        f.i16(); // the default character
        if (!f.ok())
            return fail(ErrorKind::Truncated, f.failedAt(), truncatedAt("encodings"));
        // hi may be lo - 1, which makes an empty range: the index then has no entries and every
        // code is without a glyph. The limit of 0xFF keeps the index to 256 * 256 entries.
        const auto inRange = [](int lo, int hi) { return lo >= 0 && hi <= 0xFF && lo <= hi + 1; };
        if (!inRange(font.m_firstCol, font.m_lastCol) || !inRange(font.m_firstRow, font.m_lastRow))
            return fail(ErrorKind::Format, at, QStringLiteral("an encoding range out of bounds"));
        const qint64 n =
            qint64(font.m_lastCol - font.m_firstCol + 1) * (font.m_lastRow - font.m_firstRow + 1);
        font.m_index.resize(size_t(n));
        // The read is signed, and the cast restores the bits: 0xFFFF comes back as -1 and is
        // stored as 0xFFFF, the mark for no glyph.
        for (quint16 &g : font.m_index)
            g = quint16(f.i16());
        if (!f.ok())
            return fail(ErrorKind::Truncated, f.failedAt(), truncatedAt("encodings"));
    }
    return font;
}

Result<QByteArray> ReadFontBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(ErrorKind::Open, 0, file.errorString());
    if (file.size() > kMaxFileBytes)
        return fail(ErrorKind::TooLarge, 0, QStringLiteral("the file is too large for a face"));
    // Asks for one byte more than allowed, so a file that grew after the size test, or whose size
    // is not reported properly, is still noticed.
    const QByteArray raw = file.read(kMaxFileBytes + 1);
    if (raw.size() > kMaxFileBytes)
        return fail(ErrorKind::TooLarge, 0, QStringLiteral("the file is too large for a face"));
    // 1F 8B opens a gzip stream. Other content is returned as it is, whatever the file's name
    // says.
    if (raw.size() < 2 || uchar(raw[0]) != 0x1F || uchar(raw[1]) != 0x8B)
        return raw;

    z_stream z{};
    // 16 + the window size: a gzip header, not a zlib one.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return fail(ErrorKind::Gzip, 0, QStringLiteral("the inflater does not start"));
    QByteArray out;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.data()));
    z.avail_in = uInt(raw.size());
    char chunk[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        // Only the filled part of the chunk counts: with 65000 bytes still free, 536 are appended.
        out.append(chunk, qsizetype(sizeof chunk - z.avail_out));
        // Tested after each chunk, so a small file that inflates enormously is stopped at most one
        // chunk past the limit.
        if (out.size() > kMaxFileBytes) {
            inflateEnd(&z);
            return fail(ErrorKind::TooLarge, kMaxFileBytes,
                        QStringLiteral("the face inflates past its largest size"));
        }
        // Input used up with output room to spare means nothing more can come. If the chunk is
        // full, more output may be waiting, so the loop goes round again. Leaving here keeps rc at
        // Z_OK, which is reported as broken data below.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0)
            break; // the input ended before the stream did
    }
    // Taken before inflateEnd releases the stream; it counts compressed bytes.
    const qint64 consumed = qint64(z.total_in);
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        return fail(ErrorKind::Gzip, consumed, QStringLiteral("the compressed data is broken"));
    return out;
}

// For a gzipped face, an offset in an error from ParsePcf counts inflated bytes, not bytes of the
// file on disk.
Result<Font> ReadPcf(const QString &path)
{
    Result<QByteArray> bytes = ReadFontBytes(path);
    if (auto *e = std::get_if<Error>(&bytes))
        return *e;
    return ParsePcf(std::get<QByteArray>(bytes));
}

// Gives the JIS row and column bytes, or 0 for what is not a two-byte code; lookup takes 0 as no
// glyph. For 0x889F the row starts as (0x88 - 0x71) * 2 + 1 = 0x2F; the trail becomes 0x9E, which
// moves the row to 0x30 and gives column 0x21, so the result is 0x3021.
quint16 ShiftJisToJis(quint16 sjis)
{
    int lead = sjis >> 8, trail = sjis & 0xFF;
    if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF)))
        return 0;
    if (trail < 0x40 || trail == 0x7F || trail > 0xFC)
        return 0;
    int row = (lead <= 0x9F ? lead - 0x71 : lead - 0xB1) * 2 + 1;
    // 0x7F is never a trail byte. Closing that gap makes 0x80 follow 0x7E directly, as columns
    // 0x60 and 0x5F.
    if (trail > 0x7F)
        --trail;
    int col;
    // One lead byte covers two rows of 94 columns, and the upper half of the trail bytes belongs
    // to the second.
    if (trail >= 0x9E) {
        ++row;
        col = trail - 0x7D;
    } else {
        col = trail - 0x1F;
    }
    if (row < 0x21 || row > 0x7E || col < 0x21 || col > 0x7E)
        return 0;
    return quint16(row << 8 | col);
}

QStringList StopNameFaces::DefaultFolders()
{
    return {QStringLiteral("/usr/share/fonts/X11/misc"),
            QStringLiteral("/usr/local/share/fonts/X11/misc")};
}

// kana counts only for half-width faces and mincho only for full-width ones. A bold full-width
// mincho face is shnmk16minb, and the regular kana face is shnm8x16r.
QString StopNameFaces::FileOf(bool fullWidth, bool kana, bool mincho, bool bold)
{
    if (fullWidth)
        return QStringLiteral("shnmk16%1%2").arg(mincho ? "min" : "", bold ? "b" : "");
    return QStringLiteral("shnm8x16%1%2").arg(kana ? "r" : "a", bold ? "b" : "");
}

// Each slot is filled on its own, so one bad or absent face leaves the others usable. A file that
// does not exist is passed over silently; one that cannot be used is added to the problems.
StopNameFaces StopNameFaces::Load(const QStringList &folders)
{
    StopNameFaces faces;
    const auto load = [&](const QString &base, const char *charset) -> std::optional<Face> {
        for (const QString &folder : folders) {
            for (const char *ext : {".pcf.gz", ".pcf"}) {
                const QString path = folder + u'/' + base + QLatin1StringView(ext);
                if (!QFileInfo(path).isFile())
                    continue;
                Result<Font> font = ReadPcf(path);
                if (auto *e = std::get_if<Error>(&font)) {
                    faces.m_problems.append(
                        QStringLiteral("%1: %2 (offset %3)").arg(path, e->message).arg(e->offset));
                    continue;
                }
                Font &f = std::get<Font>(font);
                // Codes are looked up by number alone, so a face with another character set would
                // show wrong characters instead of none.
                if (!f.charset.startsWith(QLatin1StringView(charset), Qt::CaseInsensitive)) {
                    faces.m_problems.append(
                        QStringLiteral("%1: the character set is %2").arg(path, f.charset));
                    continue;
                }
                return Face{std::move(f), {}};
            }
        }
        return std::nullopt;
    };
    // The first index is mincho and the second bold; find relies on the same order.
    for (int m = 0; m < 2; ++m)
        for (int b = 0; b < 2; ++b)
            faces.m_full[m][b] = load(FileOf(true, false, m, b), "JISX0208");
    for (int b = 0; b < 2; ++b) {
        faces.m_ascii[b] = load(FileOf(false, false, false, b), "ISO8859");
        faces.m_kana[b] = load(FileOf(false, true, false, b), "JISX0201");
    }
    return faces;
}

const StopNameFaces &StopNameFaces::Installed()
{
    // Loaded at the first call and kept until the program ends, so faces installed later are not
    // seen before a restart.
    static const StopNameFaces faces = Load();
    return faces;
}

// Decodes a glyph at its first use and remembers a missing one as well, so neither is worked out
// twice. The cache changes although the method is const, and there is no lock, so calls on one
// object must not overlap between threads. The pointer leads into the cache and must not outlive
// this object.
const Glyph *StopNameFaces::lookup(const std::optional<Face> &face, quint16 code) const
{
    if (!face || code == 0)
        return nullptr;
    auto it = face->cache.find(code);
    if (it == face->cache.end())
        it = face->cache.emplace(code, face->font.glyph(code)).first;
    return it->second ? &*it->second : nullptr;
}

const Glyph *StopNameFaces::find(QByteArrayView c, bool mincho, bool bold) const
{
    // A bold cut that is not there gives way to the regular one.
    const auto pick = [bold](const std::optional<Face> *cuts) -> const std::optional<Face> & {
        // The choice is made for the whole face: a character missing from a bold face that did
        // load is not looked for in the regular one.
        return bold && cuts[1] ? cuts[1] : cuts[0];
    };
    if (c.size() == 2)
        return lookup(pick(m_full[mincho]), ShiftJisToJis(quint16(uchar(c[0]) << 8 | uchar(c[1]))));
    if (c.size() != 1)
        return nullptr;
    const uchar b = uchar(c[0]);
    // These codes go to the face unchanged, as do the half-width kana from 0xA1 to 0xDF below.
    // Other single bytes, such as control codes, have no glyph.
    if (b >= 0x20 && b < 0x7F)
        return lookup(pick(m_ascii), b);
    if (b >= 0xA1 && b <= 0xDF)
        return lookup(pick(m_kana), b);
    return nullptr;
}

} // namespace panel::dotfont
