#pragma once
// Bitmap faces for the stop-name display: a reader of X11 PCF font files (plain or gzip
// compressed) and the 16-dot faces of the system put together, so that a character is drawn
// dot for dot as its face designer drew it instead of an outline scaled down to 16 pixels.
// The files come from outside the program: every read is bounded and a broken file gives an
// error with its offset, never a crash. QtCore only, so the reader is fuzzed alone.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

#include "codec/Error.h"

namespace panel::dotfont {

enum class ErrorKind {
    Open,      // the file cannot be read
    TooLarge,  // past the size a bitmap face can have
    Gzip,      // compressed data that does not inflate
    Magic,     // not a PCF file
    Truncated, // a table or a field lies past the end
    Format,    // a table that contradicts itself
    Missing,   // a table the face needs is not there
};

// offset: in the uncompressed bytes.
using Error = codec::Error<ErrorKind>;

template<class T> using Result = std::variant<T, Error>;

// One glyph: rows top to bottom, pixel x of a row in bit (31 - x).
struct Glyph
{
    int left = 0;       // from the pen position to the first column
    int ascent = 0;     // rows above the baseline
    int width = 0;      // columns, at most 32
    int advance = 0;    // how far the pen moves
    int faceAscent = 0; // the face's rows above the baseline: the cell's top is that far up
    std::vector<quint32> rows;

    bool pixel(int x, int y) const
    {
        return x >= 0 && x < width && y >= 0 && y < int(rows.size()) &&
               (rows[size_t(y)] >> (31 - x) & 1) != 0;
    }
};

class Font
{
public:
    // CHARSET_REGISTRY and CHARSET_ENCODING, as "JISX0208.1983-0"; empty when not given.
    QString charset;
    int ascent = 0; // of the face, rows above the baseline
    int descent = 0;

    // The glyph of an encoding's code (for a two-byte set row << 8 | column), none when the
    // face has no glyph there.
    std::optional<Glyph> glyph(quint16 code) const;
    int glyphCount() const { return int(m_glyphs.size()); }

private:
    friend Result<Font> ParsePcf(QByteArrayView bytes);
    struct Stored
    {
        qint16 left, right, width, ascent, descent;
        qint32 offset; // into m_bits
    };
    std::vector<Stored> m_glyphs;
    std::vector<quint16> m_index; // code - first -> glyph, 0xFFFF none
    int m_firstCol = 0, m_lastCol = -1, m_firstRow = 0, m_lastRow = -1;
    int m_rowPad = 1;
    QByteArray m_bits; // in MSB-first bit order
};

// Larger than any bitmap face (a 16-dot JIS face is some 300 kB uncompressed).
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

Result<Font> ParsePcf(QByteArrayView bytes);
// The file's bytes, inflated when they are gzip compressed, at most kMaxFileBytes of either.
Result<QByteArray> ReadFontBytes(const QString &path);
Result<Font> ReadPcf(const QString &path);

// The code of a double-byte code page 932 character in JIS X 0208 (row << 8 | column, both
// 0x21..0x7E); 0 for a code outside the 94 x 94 set (the NEC and IBM extensions).
quint16 ShiftJisToJis(quint16 sjis);

// The 16-dot faces of the stop name: full-width characters from a JIS X 0208 face, gothic or
// mincho, half-width ones from the 8 x 16 faces (ASCII, and the half-width katakana of
// JIS X 0201), each in a bold cut too.
class StopNameFaces
{
public:
    // Folders searched for the face files, the system's own first.
    static QStringList DefaultFolders();
    // Reads whatever faces are there; a missing or broken file leaves its face empty.
    static StopNameFaces Load(const QStringList &folders = DefaultFolders());
    // Loaded once for the whole program.
    static const StopNameFaces &Installed();

    // The glyph of one code page 932 character (one or two bytes); none when the face for it
    // is missing or has no such glyph.
    const Glyph *find(QByteArrayView cp932Char, bool mincho, bool bold) const;
    bool fullWidthLoaded() const { return m_full[0][0].has_value(); }
    // The file names tried for each face, for messages and tests.
    static QString FileOf(bool fullWidth, bool kana, bool mincho, bool bold);
    // What went wrong with the faces that did not load.
    const QStringList &problems() const { return m_problems; }

private:
    struct Face
    {
        Font font;
        // Decoded once: a name is drawn from a handful of glyphs over and over.
        mutable std::unordered_map<quint16, std::optional<Glyph>> cache;
    };
    const Glyph *lookup(const std::optional<Face> &face, quint16 code) const;

    std::optional<Face> m_full[2][2]; // [mincho][bold]
    std::optional<Face> m_ascii[2];   // [bold]
    std::optional<Face> m_kana[2];
    QStringList m_problems;
};

} // namespace panel::dotfont
