// Ticket plug-ins: refusal of bad files, what a plug-in reports, reading both encodings,
// drawing into the preview image and the NW-7 bar code read back from the pixels.
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <map>

#include "codec/Cp932.h"
#include "reslib/reslib.h"
#include "ticket/TicketDrawing.h"
#include "ticket/TicketReader.h"

using namespace reslib;
using namespace ticket;

namespace {

// The samples are read from the source tree, whose path the build passes in as a macro.
const QString kSamples = QStringLiteral(PERUMO_SOURCE_DIR "/samples/tickets/");

// Stops the whole run when a sample is missing. Data functions call this too, and an empty array
// would only look like a bad plug-in.
QByteArray sample(const char *name)
{
    QFile f(kSamples + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("sample %s missing", name);
    return f.readAll();
}

// A plug-in of 100 x 50 pixels with the given lines after its size.
QByteArray small(const QByteArray &body)
{
    return "4SP 1\nsize 100 50\n" + body;
}

QByteArray repeated(const QByteArray &line, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += line;
    return out;
}

QImage whiteImage(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    // A new QImage has undefined contents, and the comparisons need a known background.
    img.fill(Qt::white);
    return img;
}

bool isDark(QRgb px)
{
    // Smoothed glyph edges give greys; those darker than the middle count as ink.
    return qGray(px) < 128;
}

// Bounding box of the pixels in which two images differ; null when identical.
QRect diffBounds(const QImage &a, const QImage &b)
{
    // Uniting with a null rectangle gives the other rectangle, so the first differing pixel sets
    // the bounds. Both images must have the same size, as only the first one's is used.
    QRect r;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                r |= QRect(x, y, 1, 1);
    return r;
}

int darkPixels(const QImage &img, QRect r)
{
    int n = 0;
    // QRect's bottom and right are the last row and column inside it, hence <= in both loops. The
    // rectangle has to lie inside the image.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += isDark(img.pixel(x, y)) ? 1 : 0;
    return n;
}

// Reads an NW-7 symbol from one pixel row: bars and spaces by width, narrow or wide by
// the middle of the narrowest and widest run.
QString decodeNw7(const QImage &img, int y)
{
    // A key holds seven elements, bar and space in turn with a bar at both ends, where 1 is wide
    // and 0 is narrow.
    static const std::map<QString, QChar> table{
        {"0000011", u'0'}, {"0000110", u'1'}, {"0001001", u'2'}, {"1100000", u'3'},
        {"0010010", u'4'}, {"1000010", u'5'}, {"0100001", u'6'}, {"0100100", u'7'},
        {"0110000", u'8'}, {"1001000", u'9'}, {"0001100", u'-'}, {"0011000", u'$'},
        {"1000101", u':'}, {"1010001", u'/'}, {"1010100", u'.'}, {"0010101", u'+'},
        {"0011010", u'A'}, {"0101001", u'B'}, {"0001011", u'C'}, {"0001110", u'D'},
    };
    // First and last dark column of the row. The white margins outside them are not part of the
    // symbol and would spoil the width measurement.
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
        if (isDark(img.pixel(x, y))) {
            if (first < 0)
                first = x;
            last = x;
        }
    // A row without ink gives an empty string, which the callers use as the sign that no bar code
    // was drawn. It also guarantees at least one run for the search for the narrowest and widest
    // below.
    if (first < 0)
        return {};
    // Lengths of the runs from the first dark pixel on, so even positions are bars and odd ones
    // are spaces.
    std::vector<int> runs;
    bool dark = true;
    int len = 0;
    for (int x = first; x <= last; ++x) {
        if (isDark(img.pixel(x, y)) == dark) {
            ++len;
        } else {
            runs.push_back(len);
            dark = !dark;
            len = 1;
        }
    }
    // A run is stored only when the colour changes, so the last bar has to be added after the
    // loop.
    runs.push_back(len);
    const auto [lo, hi] = std::minmax_element(runs.begin(), runs.end());
    // With bars of 2 and 5 pixels the limit is 3.5. No scale has to be known beforehand.
    const double threshold = (*lo + *hi) / 2.0;
    QString out;
    // Each character takes seven runs and is followed by one gap, hence the step of 8. The last
    // character has no gap after it: the seven characters of A04512A give 7 * 8 - 1 = 55 runs, and
    // the last one starts at 48, where 48 + 7 still fits.
    for (size_t i = 0; i + 7 <= runs.size(); i += 8) {
        QString pattern;
        for (size_t k = 0; k < 7; ++k)
            pattern += runs[i + k] > threshold ? u'1' : u'0';
        const auto it = table.find(pattern);
        // One unreadable character spoils the whole result, so that part of a code is never taken
        // for a match.
        if (it == table.end())
            return QStringLiteral("?");
        out += it->second;
    }
    return out;
}

} // namespace

// Feeds plug-in text to the parser and, through temporary files, to the KZ4 functions that take a
// path. Refusals are checked by line number and reason, drawings by comparing pixels with a second
// drawing or by reading the bar code back.
class tst_TicketPlugin : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so paths that a data function puts into its rows still
    // exist when the rows run.
    QTemporaryDir m_dir;
    // Numbers the files, so each call of file() gets a name of its own and no row overwrites
    // another's plug-in.
    int m_files = 0;

    // Writes the bytes to a new file and returns its path.
    QString file(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("p%1.4SP").arg(++m_files));
        QFile f(path);
        // The QFile closes when the function returns, so the bytes are on disk before a caller
        // opens the path.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void refused_data();
    void refused();
    void refusedPaths_data();
    void refusedPaths();
    void info_data();
    void info();
    void encodings_data();
    void encodings();
    void fieldTemplates_data();
    void fieldTemplates();
    void sampleDrawing();
    void blankForBadPlugin();
    void barcode_data();
    void barcode();
    void drawingCostAccepted_data();
    void drawingCostAccepted();
    void longTextsCut_data();
    void longTextsCut();
    void refusalReasons_data();
    void refusalReasons();
    void everyFaultListed();
};

void tst_TicketPlugin::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");

    const QByteArray ok = "field stop x=0 y=0 w=100 h=20\n";
    QTest::newRow("empty") << QByteArray() << 1;
    QTest::newRow("no magic line") << QByteArray("size 10 10\n") << 1;
    QTest::newRow("other version") << QByteArray("4SP 2\nsize 10 10\n") << 1;
    QTest::newRow("no size") << QByteArray("4SP 1\nremark a\n") << 0;
    // One more than the largest size, 2000, which a row of info_data accepts.
    QTest::newRow("width 2001") << QByteArray("4SP 1\nsize 2001 10\n") << 2;
    QTest::newRow("height 2001") << QByteArray("4SP 1\nsize 10 2001\n") << 2;
    QTest::newRow("width 0") << QByteArray("4SP 1\nsize 0 10\n") << 2;
    QTest::newRow("negative size") << QByteArray("4SP 1\nsize -5 10\n") << 2;
    // This is 2 to the power 32 plus 1 and would turn into 1 if it were cut to 32 bits, a width
    // that is allowed.
    QTest::newRow("size overflow") << QByteArray("4SP 1\nsize 4294967297 10\n") << 2;
    QTest::newRow("size twice") << QByteArray("4SP 1\nsize 10 10\nsize 20 20\n") << 3;
    QTest::newRow("element before size") << QByteArray("4SP 1\n" + ok + "size 100 50\n") << 2;
    // Columns of a 100 pixel ticket run from 0 to 99, so x=100 is already outside.
    QTest::newRow("x past the edge") << small("text x=100 y=0 w=1 h=1 text=a\n") << 3;
    // Start and width are each in range, but 50 + 51 = 101 goes past the edge.
    QTest::newRow("w past the edge") << small("text x=50 y=0 w=51 h=1 text=a\n") << 3;
    QTest::newRow("negative y") << small("box x=0 y=-1 w=10 h=10\n") << 3;
    // One more than a signed 32-bit number can hold.
    QTest::newRow("absurd coordinate") << small("box x=0 y=0 w=2147483648 h=10\n") << 3;
    // The end point of a line may lie on the edge itself, here 100, as the row at the limits in
    // info_data shows, but not beyond it.
    QTest::newRow("line end outside") << small("line x1=0 y1=0 x2=101 y2=0\n") << 3;
    QTest::newRow("101 companies") << small(repeated("company X\n", 101)) << 103;
    QTest::newRow("company without name") << small("company\n") << 3;
    QTest::newRow("101 remark lines") << small(repeated("remark\n", 101)) << 103;
    QTest::newRow("257 elements") << small(repeated("box x=0 y=0 w=10 h=10 width=0\n", 257)) << 259;
    QTest::newRow("unknown keyword") << small("circle x=0 y=0 w=10 h=10\n") << 3;
    QTest::newRow("unknown attribute") << small("box x=0 y=0 w=10 h=10 colour=red\n") << 3;
    QTest::newRow("attribute twice") << small("box x=0 y=0 x=1 w=10 h=10\n") << 3;
    QTest::newRow("unknown field") << small("field fare x=0 y=0 w=10 h=10\n") << 3;
    // Placeholders depend on case: the year is {yyyy}.
    QTest::newRow("unknown placeholder")
        << small("field date x=0 y=0 w=90 h=20 text=\"{YYYY}\"\n") << 3;
    QTest::newRow("unclosed brace") << small("field ticket x=0 y=0 w=90 h=20 text={00\n") << 3;
    QTest::newRow("unclosed quote") << small("text x=0 y=0 w=90 h=20 text=\"abc\n") << 3;
    QTest::newRow("text without text") << small("text x=0 y=0 w=90 h=20\n") << 3;
    QTest::newRow("font size 401") << small("field stop x=0 y=0 w=90 h=20 size=401\n") << 3;
    QTest::newRow("bad colour") << small("box x=0 y=0 w=9 h=9 color=#12345g\n") << 3;
    QTest::newRow("bar code without ranges") << small("barcode x=0 y=0 w=100 h=20\n") << 3;
    // With five digits each for route and stop and an A at both ends the code has 12 characters.
    // At bars of 1 and 3 pixels a digit takes 11, an A 13 and each of the 11 gaps 1, so 110 + 26 +
    // 11 = 147 pixels are needed, one more than the box has.
    QTest::newRow("bar code too wide")
        << QByteArray("4SP 1\nsize 300 50\nroutes 99999\nroute-method serial\nstops 0 32767\n"
                      "barcode x=0 y=0 w=146 h=20\n")
        << 6;
    // Wide bars of 7 to narrow ones of 2 make 3.5 to 1, which is too much; 2 to 5 is accepted in
    // barcode_data.
    QTest::newRow("wide bars out of ratio")
        << small("routes 9\nroute-method serial\nstops 1 9\nbarcode x=0 y=0 w=100 h=9 "
                 "narrow=2 wide=7\n")
        << 6;
    QTest::newRow("five bar codes") << small("routes 9\nroute-method serial\nstops 1 9\n" +
                                             repeated("barcode x=0 y=0 w=100 h=9\n", 5))
                                    << 10;
    // The length is given because the array would otherwise end at the NUL: seven bytes of keyword
    // and space, then a, NUL, b and the line feed make 11.
    QTest::newRow("NUL byte") << small(QByteArray("remark a\0b\n", 11)) << 3;
    // The literal is split after the BOM since the hex escape would otherwise swallow the 4 that
    // follows. The bytes C3 28 are not UTF-8 but would be readable as code page 932, so the BOM
    // has to rule that reading out.
    QTest::newRow("bad UTF-8 after BOM") << QByteArray("\xEF\xBB\xBF"
                                                       "4SP 1\nsize 10 10\nremark \xC3\x28\n")
                                         << 3;
    // 81 cannot begin a UTF-8 character. In code page 932 it is a lead byte, and a space is no
    // valid second byte.
    QTest::newRow("neither UTF-8 nor 932") << small("remark \x81 \n") << 3;
    // The keyword and its space are 7 bytes, so 7 + 1018 = 1025 bytes, one more than a line may
    // have.
    QTest::newRow("line of 1025") << small("remark " + QByteArray(1018, 'a') + "\n") << 3;
    QTest::newRow("remark of 257") << small("remark " + QByteArray(257, 'a') + "\n") << 3;
    // What a drawing may cost: big glyphs are drawn as outlines, and cost far more.
    QTest::newRow("four glyphs of 400 pixels")
        << QByteArray("4SP 1\nsize 2000 500\ntext x=0 y=0 w=2000 h=400 size=400 bold text=WWWW\n")
        << 3;
    QTest::newRow("long text of 200 pixels")
        << QByteArray("4SP 1\nsize 2000 500\ntext x=0 y=0 w=2000 h=400 size=200 text=" +
                      QByteArray(256, 'W') + "\n")
        << 3;
    QTest::newRow("stop name of 100 pixels in a wide box")
        << QByteArray("4SP 1\nsize 2000 500\nfield stop x=0 y=0 w=2000 h=120 size=100\n") << 3;
    QTest::newRow("many full-page fills")
        << QByteArray("4SP 1\nsize 2000 2000\nbox x=0 y=0 w=2000 h=2000 width=0 fill=red\n")
               .append(repeated("box x=0 y=0 w=2000 h=2000 width=20 fill=red dash\n", 9))
        << 7;
    // 120 each: ten glyphs of size 30 and what a text costs itself.
    QTest::newRow("many long texts")
        << small(repeated("text x=0 y=0 w=100 h=20 size=30 text=WWWWWWWWWW\n", 100)) << 86;
    // Each line has 2 + 98 + 1 = 101 bytes, so 700 of them make 70700, above the limit of 65536.
    // The lines are plain comments, so only the size can be at fault.
    QTest::newRow("file over 64 KiB")
        << small(repeated("# " + QByteArray(98, 'x') + "\n", 700)) << 0;
}

void tst_TicketPlugin::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);

    // The parser is asked first, because the line number is only known there; the call with a file
    // below reports no more than success or failure.
    const TicketPluginResult r = parseTicketPlugin(bytes);
    QVERIFY(!r.ok());
    QCOMPARE(r.errorLine, line);

    PluginInfo info;
    QCOMPARE(KZ4_GetPlgInfo(file(bytes), &info), 0);
    // The whole struct is compared with a fresh one, so a field filled in before the fault was met
    // would show.
    const PluginInfo zero;
    QVERIFY(std::memcmp(&info, &zero, sizeof info) == 0);
}

void tst_TicketPlugin::refusedPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << QString();
    QTest::newRow("missing") << m_dir.filePath(QStringLiteral("none.4SP"));
    QTest::newRow("folder") << m_dir.path();
    // Reading this device never comes to an end, so it has to be turned down without reading to
    // the end of the data.
    QTest::newRow("device") << QStringLiteral("/dev/zero");
}

void tst_TicketPlugin::refusedPaths()
{
    QFETCH(QString, path);
    PluginInfo info;
    QCOMPARE(KZ4_GetPlgInfo(path, &info), 0);
    // The company list is filled from the same kind of path, and a refused one must add nothing to
    // it.
    QComboBox list;
    KZ4_SetCorpAddList(path, &list);
    QCOMPARE(list.count(), 0);
}

void tst_TicketPlugin::info_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Width, height, date, time, route, stop, bar code, count, max route, method, first,
    // last stop, companies.
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("full sample") << sample("hibari.4SP")
                                 << QList<int>{224, 120, 1, 1, 1, 1, 1, 1, 999, 1, 1, 99, 3};
    QTest::newRow("plain sample") << sample("plain.4SP")
                                  << QList<int>{120, 110, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    // Every number here is the largest accepted, with 100 companies and four bar codes. The time
    // field fills the last pixel, 1999 + 1 = 2000, and the line ends exactly on the corner. Only a
    // time field is present, so the other printing flags stay 0.
    QTest::newRow("at the limits")
        << QByteArray("4SP 1\nsize 2000 2000\nroutes 99999\nroute-method route-direction\n"
                      "stops 0 32767\n" +
                      repeated("company 社\n", 100) +
                      repeated("barcode x=0 y=0 w=2000 h=10 narrow=10 wide=20\n", 4) +
                      "field time x=1999 y=1999 w=1 h=1\nline x1=0 y1=0 x2=2000 y2=2000\n")
        << QList<int>{2000, 2000, 0, 1, 0, 0, 1, 4, 99999, 0, 0, 32767, 100};
}

void tst_TicketPlugin::info()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, expected);

    PluginInfo info;
    QCOMPARE(KZ4_GetPlgInfo(file(bytes), &info), 1);
    // The order has to be that of the list in info_data, since the comparison goes by position.
    const QList<int> got{info.PreviewWidth,       info.PreviewHeight,  info.CanPrintDate,
                         info.CanPrintTime,       info.CanPrintRoute,  info.CanPrintStopName,
                         info.CanPrintBarcode,    info.BarcodeCount,   info.MaxRouteNumber,
                         info.BarcodeRouteMethod, info.StopRangeFirst, info.StopRangeLast,
                         info.CompanyCount};
    QCOMPARE(got, expected);
}

void tst_TicketPlugin::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");

    // The text has CR LF line ends, a remark without text, and characters such as 髙 and ① that
    // code page 932 has but plain Shift_JIS lacks. All three encodings of it must read the same.
    const QString text = QStringLiteral("4SP 1\r\nsize 50 20\r\nremark 降車時に運賃箱へ\r\n"
                                        "remark\r\nremark ２行目　ｶﾅ\r\ncompany ひばり交通\r\n"
                                        "company 髙島バス①\r\n");
    QTest::newRow("UTF-8") << text.toUtf8() << int(TicketEncoding::Utf8);
    QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + text.toUtf8() << int(TicketEncoding::Utf8);
    QTest::newRow("code page 932") << codec::toCp932(text) << int(TicketEncoding::Cp932);
}

void tst_TicketPlugin::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);

    const TicketPluginResult r = parseTicketPlugin(bytes);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(int(r.plugin.encoding), encoding);

    const QString path = file(bytes);
    QPlainTextEdit remarks;
    KZ4_SetPlgComment(path, &remarks);
    // Each remark line gives one line of text, the empty one included, and no CR is left over.
    QCOMPARE(remarks.toPlainText(), QStringLiteral("降車時に運賃箱へ\n\n２行目　ｶﾅ"));
    QComboBox list;
    // An entry that is already there must stay in front: the companies are added behind it, which
    // makes three.
    list.addItem(QStringLiteral("前から"));
    KZ4_SetCorpAddList(path, &list);
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.itemText(1), QStringLiteral("ひばり交通"));
    QCOMPARE(list.itemText(2), QStringLiteral("髙島バス①"));
}

void tst_TicketPlugin::fieldTemplates_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("date");
    // Index into the companies of the plug-in, counted from 0.
    QTest::addColumn<int>("company");
    QTest::addColumn<QString>("expected");

    const QByteArray ymd = "date text=\"{yyyy}年{MM}月{dd}日\"";
    // With hyphens the month comes first, so 05-12-2024 is the 12th of May. With slashes, as in
    // the next row, the year comes first.
    QTest::newRow("date with hyphens") << ymd << "05-12-2024" << 0 << "2024年05月12日";
    QTest::newRow("date with slashes") << ymd << "2024/05/12" << 0 << "2024年05月12日";
    QTest::newRow("short date") << QByteArray("date text={yy}.{M}.{d}") << "05-02-2024" << 0
                                << "24.5.2";
    // Without a template the date is not taken apart but printed as it was passed in.
    QTest::newRow("date as given") << QByteArray("date") << "05-12-2024" << 0 << "05-12-2024";
    QTest::newRow("no date yet") << ymd << "" << 0 << "";
    QTest::newRow("time") << QByteArray("time text=\"{hh}時{mm}分{ss}\"") << "" << 0
                          << "14時05分09";
    // Without a template the time loses its seconds: 14:05:09 prints as 14:05.
    QTest::newRow("default time") << QByteArray("time") << "" << 0 << "14:05";
    // The number of zeros sets the least number of digits, so route 45 becomes 045.
    QTest::newRow("route padded") << QByteArray("route text=\"系統{000}\"") << "" << 0 << "系統045";
    QTest::newRow("ticket") << QByteArray("ticket") << "" << 0 << "7";
    // A doubled brace stands for a single one. The template therefore reads as an opening brace,
    // the value 7 and a closing brace.
    QTest::newRow("braces") << QByteArray("ticket text={{{}}}") << "" << 0 << "{7}";
    QTest::newRow("stop") << QByteArray("stop text=\"{}から\"") << "" << 0 << "市役所前から";
    QTest::newRow("second company") << QByteArray("company") << "" << 1 << "南交通";
    // The test's plug-in has two companies, so -1 and 2 both lie outside the list and print
    // nothing.
    QTest::newRow("no company chosen") << QByteArray("company") << "" << -1 << "";
    QTest::newRow("company past the list") << QByteArray("company") << "" << 2 << "";
}

// A field draws exactly what a fixed text with the expanded value draws.
void tst_TicketPlugin::fieldTemplates()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, date);
    QFETCH(int, company);
    QFETCH(QString, expected);

    const QByteArray head = "4SP 1\nsize 200 24\ncompany 北交通\ncompany 南交通\n";
    const QByteArray place = " x=2 y=2 w=196 h=20 size=14";
    const TicketPluginResult f = parseTicketPlugin(head + "field " + field + place + "\n");
    QVERIFY2(f.ok(), qPrintable(f.error));

    // One set of values serves every row. Only the date and the company vary, and each field picks
    // out what it needs.
    TicketValues v;
    v.stopName = QStringLiteral("市役所前");
    v.date = date;
    v.time = QStringLiteral("14:05:09");
    v.route = 45;
    v.ticketNumber = 7;
    v.companyIndex = qint16(company);
    QImage got = whiteImage(f.plugin.size);
    drawTicket(f.plugin, got, v);

    QImage want = whiteImage(f.plugin.size);
    // When nothing is expected the picture to compare with stays white, so the field must not
    // leave a single pixel.
    if (!expected.isEmpty()) {
        // A fixed text takes braces as they are, so the expected value needs no doubling. Both
        // elements share the same place and font size, or the pictures could not match.
        QByteArray literal = "text text=\"" + expected.toUtf8() + "\"" + place + "\n";
        const TicketPluginResult t = parseTicketPlugin(head + literal);
        QVERIFY2(t.ok(), qPrintable(t.error));
        drawTicket(t.plugin, want, v);
        // Two blank pictures would be equal as well, so the expected one must have ink.
        QVERIFY(darkPixels(want, want.rect()) > 0);
    }
    QCOMPARE(got, want);
}

// Each value lands in its own field of the full sample, and a long stop name is condensed
// into its box.
void tst_TicketPlugin::sampleDrawing()
{
    const QString path = file(sample("hibari.4SP"));
    PluginInfo info;
    QVERIFY(KZ4_GetPlgInfo(path, &info));
    const QSize size(info.PreviewWidth, info.PreviewHeight);
    // These are the places of the fields in the sample, so a change to the layout of hibari.4SP
    // has to be repeated here.
    const QRect ticketBox(6, 22, 80, 52), stopBox(94, 45, 126, 18), companyBox(4, 104, 100, 13),
        barcodeBox(94, 78, 126, 20);

    // Draws on a new white image each time, with date, time and route fixed, so two results differ
    // only through the stop, ticket number or company passed in.
    auto draw = [&](const QString &stop, qint16 ticket, qint16 company) {
        QImage img = whiteImage(size);
        KZ4_DrawSeiriken(path, &img, codec::toCp932(stop), "05-12-2024", "14:05:09", 45, ticket, 3,
                         company);
        return img;
    };
    const QImage base = draw(QStringLiteral("市役所前"), 12, 0);
    QVERIFY(darkPixels(base, ticketBox) > 400); // a big number
    QVERIFY(darkPixels(base, stopBox) > 0);
    QVERIFY(darkPixels(base, companyBox) > 0);
    // Row 10 of the cut-out is row 88 of the ticket. The code holds route 45 in three digits and
    // ticket 12 in two, between the two A characters.
    QCOMPARE(decodeNw7(base.copy(barcodeBox), 10), QStringLiteral("A04512A"));

    // The bar code holds the ticket number as well, so a new number may alter both places. The
    // union is the rectangle around the two boxes.
    const QRect ticketChange = diffBounds(base, draw(QStringLiteral("市役所前"), 13, 0));
    QVERIFY(!ticketChange.isNull());
    QVERIFY((ticketBox | barcodeBox).contains(ticketChange));

    const QImage longName =
        draw(QStringLiteral("国立病院機構医療センター前北口バスターミナル"), 12, 0);
    const QRect stopChange = diffBounds(base, longName);
    QVERIFY(stopBox.contains(stopChange));
    // Condensing has to use the box, not just stay inside it: 126 * 9 / 10 is 113, so the change
    // must be at least 114 pixels wide.
    QVERIFY(stopChange.width() > stopBox.width() * 9 / 10);

    const QImage noCompany = draw(QStringLiteral("市役所前"), 12, -1);
    QCOMPARE(darkPixels(noCompany, companyBox), 0);
    QVERIFY(companyBox.contains(diffBounds(base, noCompany)));
    // Index 2 is the last of the sample's three companies, and choosing it changes the company's
    // box alone.
    QVERIFY(companyBox.contains(diffBounds(base, draw(QStringLiteral("市役所前"), 12, 2))));
}

void tst_TicketPlugin::blankForBadPlugin()
{
    // No path, a file that is no plug-in and a file that does not exist: in all three cases the
    // image must come back exactly as it was passed in.
    const QStringList paths{QString(), file("not a plug-in"),
                            m_dir.filePath(QStringLiteral("gone.4SP"))};
    for (const QString &path : paths) {
        QImage img = whiteImage(QSize(220, 93));
        KZ4_DrawSeiriken(path, &img, "stop", "05-12-2024", "14:05:09", 1, 1, 1, 0);
        QCOMPARE(img, whiteImage(QSize(220, 93)));
    }
    // No image at all, and below it an image without pixels. Both calls have to return without
    // drawing, and the second must not give the image a size.
    KZ4_DrawSeiriken(file(sample("plain.4SP")), nullptr, "", "", "", 1, 1, 1, 0);
    QImage none;
    KZ4_DrawSeiriken(file(sample("plain.4SP")), &none, "", "", "", 1, 1, 1, 0);
    QVERIFY(none.isNull());
}

void tst_TicketPlugin::barcode_data()
{
    QTest::addColumn<QByteArray>("ranges");
    QTest::addColumn<int>("route");
    QTest::addColumn<int>("ticket");
    QTest::addColumn<QByteArray>("bars");
    QTest::addColumn<QString>("expected");

    // The upper limits set the number of digits: three for routes up to 999 and two for stops up
    // to 99.
    const QByteArray serial = "routes 999\nroute-method serial\nstops 1 99\n";
    // Here the last digit of the route argument is the direction. 451 is route 45 in direction 1
    // and is coded as 0451, and stops up to 150 take three digits.
    const QByteArray direction = "routes 999\nroute-method route-direction\nstops 0 150\n";
    QTest::newRow("serial") << serial << 45 << 12 << QByteArray() << "A04512A";
    QTest::newRow("serial, 2:5 bars")
        << serial << 7 << 3 << QByteArray("narrow=2 wide=5") << "A00703A";
    QTest::newRow("route and direction")
        << direction << 451 << 7 << QByteArray("narrow=2") << "A0451007A";
    // 9990 is route 999 in direction 0. The limit applies to the route without its direction
    // digit, so this is still in range.
    QTest::newRow("outbound") << direction << 9990 << 150 << QByteArray() << "A9990150A";
    // A value out of range leaves the bar code out altogether, since its digits would not fit or
    // would name something else.
    QTest::newRow("route above range") << serial << 1000 << 12 << QByteArray() << "";
    QTest::newRow("route 0") << serial << 0 << 12 << QByteArray() << "";
    // Without its last digit, 5 leaves route 0, which is not a valid route.
    QTest::newRow("direction without route") << direction << 5 << 12 << QByteArray() << "";
    QTest::newRow("ticket below range") << serial << 45 << 0 << QByteArray() << "";
    QTest::newRow("ticket above range") << serial << 45 << 100 << QByteArray() << "";
}

void tst_TicketPlugin::barcode()
{
    QFETCH(QByteArray, ranges);
    QFETCH(int, route);
    QFETCH(int, ticket);
    QFETCH(QByteArray, bars);
    QFETCH(QString, expected);

    // The ticket number takes rows 0 to 11 and the bar code rows 14 to 39, so a row read from the
    // bar code cannot meet any other ink. The company index of -1 in the call below plays no part,
    // as no field prints it.
    const QByteArray text = "4SP 1\nsize 300 40\n" + ranges +
                            "field ticket x=0 y=0 w=30 h=12 size=10\n"
                            "barcode x=0 y=14 w=300 h=26 " +
                            bars + "\n";
    QImage img = whiteImage(QSize(300, 40));
    KZ4_DrawSeiriken(file(text), &img, "", "", "", route, qint16(ticket), 1, -1);
    QVERIFY(darkPixels(img, QRect(0, 0, 30, 12)) > 0); // the rest of the ticket is printed
    QCOMPARE(decodeNw7(img, 14), expected);
    // Row 39 is the last of the box, 14 + 26 - 1. Together with row 14 above it shows that the
    // bars run from top to bottom.
    QCOMPARE(decodeNw7(img, 39), expected); // bars fill the box's height
    // The row just above the box has to be empty in every case.
    QCOMPARE(decodeNw7(img, 13), QString());
    if (!expected.isEmpty()) {
        // The symbol sits in the middle of its box.
        int first = 0, last = 299;
        // A bar code is expected on this branch, so there is a dark pixel that ends both searches.
        while (!isDark(img.pixel(first, 30)))
            ++first;
        while (!isDark(img.pixel(last, 30)))
            --last;
        // The left margin is first and the right one is 299 - last. They may differ by one pixel
        // when the space left over is odd: 213 pixels divide into 106 and 107.
        QVERIFY(qAbs(first - (299 - last)) <= 1);
    }
}

// Real tickets stay far inside the drawing budget, and so do the largest honest elements.
void tst_TicketPlugin::drawingCostAccepted_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // An upper bound, not the exact cost, so small changes to the cost rules do not break the
    // rows. The budget itself is 10000.
    QTest::addColumn<int>("most");

    QTest::newRow("hibari sample") << sample("hibari.4SP") << 2000;
    QTest::newRow("plain sample") << sample("plain.4SP") << 2000;
    QTest::newRow("a few dozen texts, a bar code and lines")
        << QByteArray("4SP 1\nsize 400 400\nroutes 999\nroute-method serial\nstops 1 99\n" +
                      repeated("text x=0 y=0 w=200 h=20 size=16 text=\"市役所前東口\"\n", 36) +
                      repeated("line x1=0 y1=0 x2=400 y2=0 width=2\n", 10) +
                      "barcode x=0 y=200 w=200 h=40\nfield stop x=0 y=300 w=400 h=40 size=32\n")
        << 10000;
    // refused_data turns down a stop name of the same font size in a box as wide. A ticket number
    // runs to a few digits only and is accepted, even in bold.
    QTest::newRow("one big ticket number")
        << QByteArray("4SP 1\nsize 2000 500\nfield ticket x=0 y=0 w=2000 h=400 size=100 bold\n")
        << 10000;
}

void tst_TicketPlugin::drawingCostAccepted()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, most);
    const TicketPluginResult r = parseTicketPlugin(bytes);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // A cost of 0 would pass the next check without having been worked out.
    QVERIFY(r.plugin.drawCost > 0);
    QVERIFY2(r.plugin.drawCost <= most, qPrintable(QString::number(r.plugin.drawCost)));
}

// A text longer than its box holds condensed to a third is cut: the drawing is that of its
// start alone. Values are cut after they are put into the template, not before.
void tst_TicketPlugin::longTextsCut_data()
{
    QTest::addColumn<QByteArray>("element"); // keyword and attributes but the place
    QTest::addColumn<QByteArray>("place");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QByteArray>("same"); // a plain text in that place that draws alike

    const QString kana = QStringLiteral("あいうえおかきくけこさしすせそたちつてと");
    // 60 pixels at size 20 show at most 9 characters.
    const QByteArray nine = "x=0 y=0 w=60 h=24 size=20";
    // A full-width character of size 20 takes a third of 20 pixels when condensed as far as
    // allowed, and 60 / (20 / 3) = 9. The 20 characters of kana are therefore cut after the ninth.
    QTest::newRow("stop name") << QByteArray("field stop") << nine << kana << QString()
                               << QByteArray("あいうえおかきくけ");
    QTest::newRow("text") << QByteArray("text text=") + kana.toUtf8() << nine << QString()
                          << QString() << QByteArray("あいうえおかきくけ");
    // The template repeats the value 120 times, and the value has 20 * 3000 = 60000 characters,
    // which would make 7.2 million if it were all expanded. The result still has to be the first
    // nine.
    QTest::newRow("template blow-up")
        << QByteArray("field stop text=\"") + repeated("{}", 120) + "\"" << nine
        << kana.repeated(3000) << QString() << QByteArray("あいうえおかきくけ");
    // The three characters in front count towards the nine, which leaves room for six of the stop
    // name, and the character behind it is lost. Cutting the name to nine before inserting it
    // would make the text too long.
    QTest::newRow("literal then stop") << QByteArray("field stop text=\"停留所{}前\"") << nine
                                       << kana << QString() << QByteArray("停留所あいうえおか");
    // A date that cannot be read prints as given, up to 16 characters.
    QTest::newRow("unreadable date")
        << QByteArray("field date text={yyyy}") << QByteArray("x=0 y=0 w=190 h=24 size=8")
        << QString() << QStringLiteral("0123456789abcdefghijklmnop")
        << QByteArray("0123456789abcdef");
}

// Draws the long text and the short one it should be reduced to, and demands equal pixels. For the
// unreadable date the box is wide enough for far more than 16 characters at size 8, so that row
// shows the date's own limit and not that of the box.
void tst_TicketPlugin::longTextsCut()
{
    QFETCH(QByteArray, element);
    QFETCH(QByteArray, place);
    QFETCH(QString, stop);
    QFETCH(QString, date);
    QFETCH(QByteArray, same);

    const QByteArray head = "4SP 1\nsize 200 30\n";
    const TicketPluginResult cut = parseTicketPlugin(head + element + " " + place + "\n");
    QVERIFY2(cut.ok(), qPrintable(cut.error));
    const TicketPluginResult plain =
        parseTicketPlugin(head + "text " + place + " text=\"" + same + "\"\n");
    QVERIFY2(plain.ok(), qPrintable(plain.error));

    TicketValues v;
    v.stopName = stop;
    v.date = date;
    QImage got = whiteImage(QSize(200, 30)), want = whiteImage(QSize(200, 30));
    drawTicket(cut.plugin, got, v);
    drawTicket(plain.plugin, want, v);
    // Rules out that both drawings are equal because nothing was printed.
    QVERIFY(darkPixels(got, got.rect()) > 0);
    QCOMPARE(got, want);
}

// What the options dialog shows below its refusal box: what is wrong and on which line.
void tst_TicketPlugin::refusalReasons_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");

    QTest::newRow("accepted") << file(sample("hibari.4SP")) << QString();
    QTest::newRow("unknown keyword") << file(small("circle x=0 y=0 w=10 h=10\n"))
                                     << QStringLiteral("line 3: unknown keyword \"circle\"");
    QTest::newRow("too much to draw")
        << file(small(repeated("text x=0 y=0 w=100 h=20 size=30 text=WWWWWWWWWW\n", 100)))
        << QStringLiteral("line 86: too much to draw: the elements up to here cost 10080, a "
                          "ticket may cost 10000 (larger or longer texts cost the most)");
    // Several reasons come as one string, one to a line, in the order of the file.
    QTest::newRow("two faults")
        << file(small("circle x=0\nbox x=0 y=0 w=9 h=9 color=pink\n"))
        << QStringLiteral("line 3: unknown keyword \"circle\"\nline 4: \"color\" is not a colour");
    // The size is checked before any line is read, so the reason carries no line number.
    QTest::newRow("too big, no line")
        << file(QByteArray(70000, '#')) << QStringLiteral("larger than 65536 bytes");
    QTest::newRow("folder") << m_dir.path() << QStringLiteral("not a file");
    QTest::newRow("no path") << QString() << QStringLiteral("no file given");
}

void tst_TicketPlugin::refusalReasons()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QCOMPARE(KZ4_GetPlgError(path), reason);
}

// The reader goes on past the first fault, so that an author sees all there is to fix; a
// fault repeated line after line is listed once, and the list has an end.
void tst_TicketPlugin::everyFaultListed()
{
    const QByteArray bytes = "4SP 1\n"
                             "circle x=0\n"
                             "text x=0 y=0 w=1 h=1 text=a\n"
                             "text x=0 y=0 w=1 h=1 text=b\n"
                             "size 100 50\n"
                             "box x=0 y=0 w=200 h=10\n"
                             "remark " +
                             QByteArray(300, 'a') +
                             "\n"
                             "text x=0 y=0 w=10 h=10 text=fine\n"
                             "barcode x=0 y=0 w=100 h=20\n";
    const TicketPluginResult r = parseTicketPlugin(bytes);
    QVERIFY(!r.ok());
    // The single line number is that of the first fault, here the unknown keyword.
    QCOMPARE(r.errorLine, 2);
    QCOMPARE(
        ticket::refusalReasons(r),
        (QStringList{QStringLiteral("line 2: unknown keyword \"circle\""),
                     QStringLiteral("line 3: size must come before the elements"),
                     QStringLiteral("line 6: \"w\" must be a number 1..100"),
                     QStringLiteral("line 7: remark longer than 256 characters"),
                     QStringLiteral("line 9: a bar code needs routes, route-method and stops")}));
    // The short form gives just the first entry of the list.
    QCOMPARE(ticket::refusalReason(r), QStringLiteral("line 2: unknown keyword \"circle\""));

    // Two different faults take turns over 60 lines. Neither follows directly on its like, so they
    // are not merged and the list fills up to its limit.
    const TicketPluginResult many =
        parseTicketPlugin(small(repeated("circle\nbox x=0 y=0 w=1 h=1 color=pink\n", 30)));
    QCOMPARE(ticket::refusalReasons(many).size(), 20);
    QCOMPARE(ticket::refusalReasons(many).last(),
             QStringLiteral("line 22: \"color\" is not a colour"));
    // Refused before its lines are read: the one reason.
    QCOMPARE(ticket::refusalReasons(parseTicketPlugin(QByteArray(70000, '#'))),
             QStringList{QStringLiteral("larger than 65536 bytes")});
}

// The company list and the remarks are widgets and the tickets are drawn with fonts, so a
// QApplication is needed.
QTEST_MAIN(tst_TicketPlugin)
#include "tst_ticketplugin.moc"
