// The stop name in the 16-dot bitmap faces: the reader against the faces' own glyphs as
// pcf2bdf writes them out of the installed files, and the dots of whole names read back from
// the display against those glyphs.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <set>

#include "panel/ChimeiCtl_A.h"
#include "panel/DotFont.h"

using DotSet = std::set<std::pair<int, int>>;
using namespace panel::dotfont;
using namespace Qt::StringLiterals;

namespace {

const QString kFolder = QStringLiteral("/usr/share/fonts/X11/misc");

// One glyph of the converter's BDF text. Metrics are in dots: yoff is the distance from the
// baseline to the bottom row, so h + yoff dots stand above the baseline.
struct BdfGlyph
{
    int w = 0, h = 0, xoff = 0, yoff = 0, advance = 0;
    std::vector<QByteArray> rows; // hex
    // Each hex digit holds four columns, leftmost in its high bit. For x = 5 the digit is r[1] and
    // the shift is 3 - 1 = 2. There is no bounds check, so callers keep x below w and y below h.
    bool pixel(int x, int y) const
    {
        const QByteArray &r = rows[size_t(y)];
        const int nibble = QByteArray(1, r[x / 4]).toInt(nullptr, 16);
        return (nibble >> (3 - x % 4) & 1) != 0;
    }
};

struct Bdf
{
    int ascent = 0;
    std::map<int, BdfGlyph> glyphs;
};

// The face written out as BDF by a converter that shares no code with ours.
Bdf bdfOf(const QString &face)
{
    // When the converter cannot start, times out or fails, or its output cannot be opened, the
    // result is an empty Bdf. The callers notice that by the missing glyphs, not by an error
    // value.
    Bdf bdf;
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("face.bdf"));
    QProcess p;
    p.start(QStringLiteral("pcf2bdf"),
            {QStringLiteral("-o"), out, kFolder + u'/' + face + QStringLiteral(".pcf.gz")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return bdf;
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly))
        return bdf;
    // BDF marks a glyph outside the encoding with ENCODING -1. Such glyphs are parsed like the
    // others but not stored.
    int code = -1;
    BdfGlyph g;
    bool inBitmap = false;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        const QList<QByteArray> w = line.split(' ');
        // Between BITMAP and ENDCHAR the lines are bare hex rows, so they must be taken before the
        // keyword tests below.
        if (inBitmap) {
            if (line == "ENDCHAR") {
                inBitmap = false;
                if (code >= 0)
                    bdf.glyphs[code] = g;
                // Rows are appended, so without this reset the next glyph would begin with the
                // rows of this one.
                g = {};
            } else {
                g.rows.push_back(line);
            }
        } else if (w[0] == "FONT_ASCENT") {
            bdf.ascent = w[1].toInt();
        } else if (w[0] == "ENCODING") {
            code = w[1].toInt();
        } else if (w[0] == "DWIDTH") {
            g.advance = w[1].toInt();
        } else if (w[0] == "BBX") {
            g.w = w[1].toInt();
            g.h = w[2].toInt();
            g.xoff = w[3].toInt();
            g.yoff = w[4].toInt();
        } else if (w[0] == "BITMAP") {
            inBitmap = true;
        }
    }
    return bdf;
}

const Bdf &cachedBdf(const QString &face)
{
    // Every namesReadBack row asks for the same few faces, and each conversion runs a process.
    // References into a std::map stay valid while others are inserted, so callers may hold one
    // across later calls. An empty result is cached too.
    static std::map<QString, Bdf> cache;
    auto it = cache.find(face);
    if (it == cache.end())
        it = cache.emplace(face, bdfOf(face)).first;
    return it->second;
}

// One character unit as the display should lay it: its characters, where its cell stands in
// the raster and whether it is turned across the diagonal.
struct Unit
{
    QString text;
    // Offsets in dots within the 16 by 16 cell, not in pixels. They move the glyphs before the
    // clipping and the turn in namesReadBack.
    int dx = 0, dy = 0;
    bool transposed = false;
};

DotSet canvasDots(const ChimeiCtl_A &w)
{
    DotSet dots;
    const QImage &img = w.canvas();
    // The top-right pixel supplies the background colour, so this works only while that corner is
    // unlit. Every pixel of another colour counts as lit, whatever the colour.
    const QRgb back = img.pixel(img.width() - 1, 0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != back)
                dots.insert({x, y});
    return dots;
}

} // namespace

// The rows carry QList<Unit> through QVariant. The macro has to stand at global scope, which is
// why it comes after the unnamed namespace has closed.
Q_DECLARE_METATYPE(QList<Unit>)

class tst_DotFace : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls a slot ending in _data first, then runs its namesake once for each row added
    // there.
    void readerMatchesFace_data();
    void readerMatchesFace();
    void namesReadBack_data();
    void namesReadBack();
    void missingGlyphFallsBackToOutline();
    void brokenFiles_data();
    void brokenFiles();
    void widestGlyphKeepsEveryColumn();
    void shiftJisToJis_data();
    void shiftJisToJis();
};

// A failure here stops Qt Test from running the other slots, so a machine without the faces or the
// converter gives one clear message instead of a series of glyph mismatches.
void tst_DotFace::initTestCase()
{
    if (!QFile::exists(kFolder + QStringLiteral("/shnmk16.pcf.gz")))
        QFAIL("the 16-dot faces are missing: scripts/setup.sh installs xfonts-shinonome");
    if (QStandardPaths::findExecutable(QStringLiteral("pcf2bdf")).isEmpty())
        QFAIL("pcf2bdf is missing: scripts/setup.sh installs it");
    QVERIFY2(StopNameFaces::Installed().fullWidthLoaded(),
             qPrintable(StopNameFaces::Installed().problems().join(u'\n')));
}

void tst_DotFace::readerMatchesFace_data()
{
    QTest::addColumn<QString>("face");
    for (const char *f : {"shnmk16", "shnmk16minb", "shnm8x16a", "shnm8x16rb"})
        QTest::newRow(f) << QString::fromLatin1(f);
}

// Every glyph of the face, bit for bit, with its metrics.
void tst_DotFace::readerMatchesFace()
{
    QFETCH(QString, face);
    const Bdf &bdf = cachedBdf(face);
    // An empty Bdf from a failed conversion would make the loop below pass without comparing
    // anything.
    QVERIFY(bdf.glyphs.size() > 100);
    Result<Font> read = ReadPcf(kFolder + u'/' + face + QStringLiteral(".pcf.gz"));
    QVERIFY(std::holds_alternative<Font>(read));
    const Font &font = std::get<Font>(read);
    QCOMPARE(font.ascent, bdf.ascent);
    // Equal counts, together with every BDF code being found below, mean that the reader has no
    // surplus glyphs either.
    QCOMPARE(font.glyphCount(), int(bdf.glyphs.size()));
    for (const auto &[code, g] : bdf.glyphs) {
        const std::optional<Glyph> ours = font.glyph(quint16(code));
        QVERIFY2(ours, qPrintable(QString::number(code, 16)));
        QCOMPARE(ours->width, g.w);
        QCOMPARE(int(ours->rows.size()), g.h);
        QCOMPARE(ours->left, g.xoff);
        // The two sides measure from different ends: the reader gives rows above the baseline, BDF
        // gives the bottom edge. A glyph with h = 16 and yoff = -2 must therefore have ascent 14.
        QCOMPARE(ours->ascent, g.h + g.yoff);
        QCOMPARE(ours->advance, g.advance);
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x)
                if (ours->pixel(x, y) != g.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("glyph %1 differs at %2, %3")
                                         .arg(code, 0, 16)
                                         .arg(x)
                                         .arg(y)));
    }
    QVERIFY(!font.glyph(0x7F7F)); // outside the set
}

// Each row lists the units the name should split into. Two half-width characters share one unit; a
// single one is centred by dx = 4, since (16 - 8) / 2 = 4. The comma moves right and up by ten
// dots, and the long vowel and brackets are turned.
void tst_DotFace::namesReadBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<Unit>>("units");
    QTest::addColumn<bool>("mincho");
    QTest::addColumn<bool>("bold");
    QTest::newRow("full-width") << QStringLiteral("市役所前")
                                << QList<Unit>{{u"市"_qs}, {u"役"_qs}, {u"所"_qs}, {u"前"_qs}}
                                << false << false;
    QTest::newRow("mincho bold") << QStringLiteral("本町") << QList<Unit>{{u"本"_qs}, {u"町"_qs}}
                                 << true << true;
    QTest::newRow("half-width pair")
        << QStringLiteral("JR駅") << QList<Unit>{{u"JR"_qs}, {u"駅"_qs}} << false << false;
    QTest::newRow("lone half-width")
        << QStringLiteral("3丁目") << QList<Unit>{{u"3"_qs, 4}, {u"丁"_qs}, {u"目"_qs}} << false
        << false;
    QTest::newRow("half-width kana")
        << QStringLiteral("ﾊﾞｽ停") << QList<Unit>{{u"ﾊﾞ"_qs}, {u"ｽ"_qs, 4}, {u"停"_qs}} << false
        << false;
    QTest::newRow("long vowel and bracket") << QStringLiteral("センター（北）")
                                            << QList<Unit>{{u"セ"_qs},
                                                           {u"ン"_qs},
                                                           {u"タ"_qs},
                                                           {u"ー"_qs, 0, 0, true},
                                                           {u"（"_qs, 0, 0, true},
                                                           {u"北"_qs},
                                                           {u"）"_qs, 0, 0, true}}
                                            << false << false;
    QTest::newRow("comma and 申") << QStringLiteral("申、")
                                  << QList<Unit>{{u"申"_qs, 1}, {u"、"_qs, 10, -10}} << false
                                  << false;
    QTest::newRow("scrolling") << QStringLiteral("市役所前駅東口本町")
                               << QList<Unit>{{u"市"_qs}, {u"役"_qs}, {u"所"_qs},
                                              {u"前"_qs}, {u"駅"_qs}, {u"東"_qs},
                                              {u"口"_qs}, {u"本"_qs}, {u"町"_qs}}
                               << false << false;
}

// Each unit's dots are exactly its glyphs' bits at the pitch of two, where the layout puts
// the unit, and nothing else is lit.
void tst_DotFace::namesReadBack()
{
    QFETCH(QString, name);
    QFETCH(QList<Unit>, units);
    QFETCH(bool, mincho);
    QFETCH(bool, bold);
    ChimeiCtl_A w;
    // The settings go in before the name. The expected dots below are computed for exactly this
    // combination of face, mode and weight.
    w.setBitmapFace(true);
    w.setFontMode(mincho ? 1 : 0);
    w.setFontBold(bold);
    w.SetChimei(name);

    // Pixel row of the first cell's top and the distance between the tops of neighbouring cells.
    struct Place
    {
        int y0, step;
    };
    // Indexed by the number of units, entry 0 being unused. A cell is 16 dots at a pitch of two,
    // 32 pixels. Two units share 192 pixels in slots of 96, each with (96 - 32) / 2 = 32 above it;
    // five use slots of 38 and leave 4 at both ends.
    const Place places[] = {{0, 0}, {80, 0}, {32, 96}, {16, 64}, {8, 48}, {4, 38}, {0, 32}};
    const int c = int(units.size());
    // From seven units on, the cells stand edge to edge and the raster grows instead: nine units
    // give 32 * 9 = 288 rows.
    const Place place = c >= 7 ? Place{0, 32} : places[c];
    QCOMPARE(w.canvas().height(), c >= 7 ? 32 * c : 192);

    DotSet expected;
    for (int u = 0; u < c; ++u) {
        const Unit &unit = units[u];
        int pen = unit.dx;
        for (const QChar ch : unit.text) {
            // ASCII and the half-width kana block U+FF61 to U+FF9F use the 8-dot faces. The
            // full-width bracket U+FF08 lies below that block and stays with the kanji faces.
            const bool half =
                ch.unicode() < 0x100 || (ch.unicode() >= 0xFF61 && ch.unicode() <= 0xFF9F);
            const bool kana = ch.unicode() >= 0xFF61;
            const QString face =
                half ? (kana ? u"shnm8x16r"_qs : u"shnm8x16a"_qs)
                     : QStringLiteral("shnmk16%1%2").arg(mincho ? "min" : "", bold ? "b" : "");
            // Half-width characters follow the bold setting but not the mincho one, because there
            // is one pair of 8-dot faces for both styles.
            const QString fileFace = half && bold ? face + u'b' : face;
            const Bdf &bdf = cachedBdf(fileFace);
            int code;
            if (!half) {
                // iconv supplies the code, so ShiftJisToJis is not used to check itself. EUC-JP is
                // the JIS code with 0x80 added to both bytes: 0xB0A1 becomes 0x3021.
                const QByteArray euc = QStringView(&ch, 1).toString().toUtf8();
                QProcess conv;
                conv.start(u"iconv"_qs, {u"-f"_qs, u"UTF-8"_qs, u"-t"_qs, u"EUC-JP"_qs});
                conv.write(euc);
                conv.closeWriteChannel();
                QVERIFY(conv.waitForFinished(5000));
                const QByteArray e = conv.readAllStandardOutput();
                QCOMPARE(e.size(), 2);
                code = (uchar(e[0]) - 0x80) << 8 | (uchar(e[1]) - 0x80);
            } else {
                // Half-width kana are encoded from 0xA1 in JIS X 0201, so U+FF8A gives 0x29 + 0xA1
                // = 0xCA.
                code = kana ? ch.unicode() - 0xFF61 + 0xA1 : ch.unicode();
            }
            QVERIFY2(bdf.glyphs.count(code), qPrintable(QString(ch)));
            const BdfGlyph &g = bdf.glyphs.at(code);
            // Cell row of the glyph's top edge, found by lining up the baselines. With a font
            // ascent of 14, h = 16 and yoff = -2 it is 14 - 14 = 0, plus the unit's dy.
            const int top = unit.dy + bdf.ascent - (g.h + g.yoff);
            for (int y = 0; y < g.h; ++y)
                for (int x = 0; x < g.w; ++x) {
                    const int rx = pen + g.xoff + x, ry = top + y;
                    // Dots pushed out of the 16 by 16 cell by the offsets are dropped, not wrapped
                    // or carried into the neighbouring cell.
                    if (!g.pixel(x, y) || rx < 0 || rx >= 16 || ry < 0 || ry >= 16)
                        continue;
                    const int i = unit.transposed ? ry : rx, j = unit.transposed ? rx : ry;
                    // Dots start two pixels from the left at a pitch of two, so columns 0 to 15
                    // land on x = 2 to 32. In a two-unit name the second cell's top dot row is at
                    // 32 + 96 = 128.
                    expected.insert({2 + 2 * i, place.y0 + place.step * u + 2 * j});
                }
            // The next character of the unit starts where this one's advance ends; this is what
            // puts a pair side by side.
            pen += g.advance;
        }
    }
    QVERIFY(!expected.empty());
    const DotSet shown = canvasDots(w);
    // Comparing the sizes first makes a failure print both counts, which the set comparison alone
    // cannot do.
    QCOMPARE(shown.size(), expected.size());
    QVERIFY(shown == expected);
}

// A character the bitmap faces lack (an IBM extension kanji) is drawn from the outline face,
// the rest of the name from the bitmap face.
void tst_DotFace::missingGlyphFallsBackToOutline()
{
    // Three displays of two units each, so that the cells coincide. The third has a full-width
    // space in place of the first character, which leaves 島 alone in the bitmap face for
    // comparison.
    ChimeiCtl_A bitmap, outline, bitmapAlone;
    bitmap.setBitmapFace(true);
    bitmapAlone.setBitmapFace(true);
    const QString name = QStringLiteral("髙島");
    bitmap.SetChimei(name);
    outline.SetChimei(name);
    bitmapAlone.SetChimei(QStringLiteral("　島"));
    // Two cells occupy rows 32 to 63 and 128 to 159, so row 96 separates the characters.
    const auto half = [](const DotSet &all, bool top) {
        DotSet part;
        for (const auto &d : all)
            if ((d.second < 96) == top)
                part.insert(d);
        return part;
    };
    const DotSet b = canvasDots(bitmap), o = canvasDots(outline), a = canvasDots(bitmapAlone);
    QVERIFY(!half(o, true).empty());
    QVERIFY(half(b, true) == half(o, true));
    QVERIFY(half(b, false) == half(a, false));
    // Without this the test would also pass if the whole name had been drawn in the outline face.
    QVERIFY(half(b, false) != half(o, false));
}

void tst_DotFace::brokenFiles_data()
{
    QTest::addColumn<int>("cut");  // bytes kept of the inflated face; -1 the gzip stream's
    QTest::addColumn<int>("flip"); // a byte of the gzip stream turned over; -1 none
    QTest::addColumn<ErrorKind>("kind");
    QTest::newRow("empty") << 0 << -1 << ErrorKind::Magic;
    // A PCF file begins with a four-byte magic and a four-byte table count, then 16-byte table
    // entries. Six bytes break off within the count, 20 within the first entry.
    QTest::newRow("header only") << 6 << -1 << ErrorKind::Truncated;
    QTest::newRow("table list cut") << 20 << -1 << ErrorKind::Truncated;
    QTest::newRow("tables cut") << 4000 << -1 << ErrorKind::Truncated;
    QTest::newRow("gzip cut") << -1 << -1 << ErrorKind::Gzip;
    // Any negative cut selects the gzip branch; -2 acts just as -1 does, and flip decides what is
    // done to the stream.
    QTest::newRow("gzip flipped") << -2 << 500 << ErrorKind::Gzip;
}

void tst_DotFace::brokenFiles()
{
    QFETCH(int, cut);
    QFETCH(int, flip);
    QFETCH(ErrorKind, kind);
    QFile f(kFolder + QStringLiteral("/shnm8x16a.pcf.gz"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray gz = f.readAll();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"face.pcf.gz"_qs);
    // Starts out as a Font, so the check for an Error passes only if a branch below really stored
    // one.
    Result<Font> r = Font{};
    if (cut >= 0) {
        // The cut applies to the inflated bytes, so the parser itself meets the short data and not
        // the gzip layer.
        Result<QByteArray> bytes = ReadFontBytes(f.fileName());
        QVERIFY(std::holds_alternative<QByteArray>(bytes));
        r = ParsePcf(std::get<QByteArray>(bytes).first(cut));
    } else {
        if (flip >= 0)
            gz[flip] = char(~gz[flip]);
        else
            gz.truncate(gz.size() / 2);
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(gz);
        // The file is closed before ReadPcf opens it by name, so that no bytes are still waiting
        // in the write buffer.
        out.close();
        r = ReadPcf(path);
    }
    QVERIFY(std::holds_alternative<Error>(r));
    const Error &e = std::get<Error>(r);
    QCOMPARE(e.kind, kind);
    QVERIFY(!e.message.isEmpty());
    // With these rows the upper bound is always 1 << 20, since the largest cut is 4000.
    QVERIFY(e.offset >= 0 && e.offset <= qMax<qint64>(cut, 1 << 20));
}

// A face whose one glyph is the widest a cell can hold, 32 columns: none of its bits is
// padding (a fuzzer's find, once read as a blank row).
void tst_DotFace::widestGlyphKeepsEveryColumn()
{
    const QByteArray face = QByteArray::fromBase64(
        "AWZjcAQAAAACAAAADAAAADAAAABIAAAABAAAAAwBAAAQAAAAeAAAAAgAAAAMAAAAKAAAAIgAAAAgAAAADAAAABQAA"
        "ACwAAAADAAAAAAAAAAAAAAAAAAAAwAAAAEAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAADAEAAAACgKCIgIGIiIO"
        "Hgc4AAAAAAAACAAAAAAAAAAQAAAAIAAAACAAAAAgAAAAIWCRC/4FCJhgMAAAAAEEAQgAAAAAAAAAABAAAAAIAAAAAA"
        "AEAAA==");
    const Result<Font> read = ParsePcf(face);
    QVERIFY(std::holds_alternative<Font>(read));
    const std::optional<Glyph> g = std::get<Font>(read).glyph(u'A');
    QVERIFY(g);
    QCOMPARE(g->width, 32);
    // The leftmost column is the top bit, so column x is bit 31 - x. 0x58 starts with bits 0 and
    // 1, hence column 0 is dark and column 1 lit; the last F lights column 31.
    QCOMPARE(g->rows, std::vector<quint32>{0x582442FFu});
    QVERIFY(g->pixel(31, 0) && g->pixel(1, 0) && !g->pixel(0, 0));
}

// One lead byte covers two JIS rows, and trail 0x9F begins the second: 0x829E ends row 0x23,
// 0x829F starts row 0x24. Trail 0x7F is never used, and the result 0 stands for a code without a
// JIS counterpart.
void tst_DotFace::shiftJisToJis_data()
{
    QTest::addColumn<int>("sjis");
    QTest::addColumn<int>("jis");
    QTest::newRow("ideographic space") << 0x8140 << 0x2121;
    QTest::newRow("long vowel") << 0x815B << 0x213C;
    QTest::newRow("last of odd row") << 0x829E << 0x237E;
    QTest::newRow("first of even row") << 0x829F << 0x2421; // ぁ
    QTest::newRow("first kanji") << 0x889F << 0x3021;       // 亜
    QTest::newRow("upper block") << 0xEAA4 << 0x7426;       // 熙
    QTest::newRow("IBM extension") << 0xFA40 << 0;
    QTest::newRow("bad trail") << 0x817F << 0;
}

void tst_DotFace::shiftJisToJis()
{
    QFETCH(int, sjis);
    QFETCH(int, jis);
    QCOMPARE(int(ShiftJisToJis(quint16(sjis))), jis);
}

// A class with Q_OBJECT in a .cpp file needs its generated moc file included after the class
// definition.
QTEST_MAIN(tst_DotFace)
#include "tst_dotface.moc"
