/*
 * Checks how an M_Degit turns a value and its settings into a row of segment digits, mostly by
 * examining the pixels of image(). Reader draws one-position cells with known characters and
 * matches slices of a larger cell against them, so a test can state the expected display as a
 * string such as " 005". A value goes through ZeroMode, FillZero and Shift and is then cut to the
 * rightmost positions, and the table of shows() exercises these stages singly and together. Other
 * tests show that setters correct bad values and redraw, while ReadProperties does neither.
 */
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>

#include "panel/M_Degit.h"

using namespace Qt::StringLiterals;

namespace {

// Width and height of one position, indexed by DegitSize 0 to 3. An element is Keta widths wide: 4
// * 13 = 52 by 20 for a new one.
constexpr int kCellWidth[] = {13, 17, 19, 11};
constexpr int kCellHeight[] = {20, 26, 29, 15};
// The order ties each character to its picture in Reader, which looks up both by the same index.
// The blank stands for a position with just its unlit segments.
const QString kGlyphs = QStringLiteral("0123456789- ");

QVariant Short(int v)
{
    // The variant must hold a 16-bit integer, since Value() gives back the type it was assigned.
    return QVariant::fromValue<qint16>(qint16(v));
}

// Reads back, position by position, which character a cell shows, by comparing each
// position with a one-position cell of the same face and size showing one known character.
class Reader
{
public:
    explicit Reader(int style = 0, int size = 0)
        : m_width(kCellWidth[size])
    {
        // The character goes in as text, not as a number. In the default ZeroMode the number 0 is
        // shown as blank, so a numeric 0 would give the same picture as the blank and the two
        // could not be told apart.
        for (QChar c : kGlyphs) {
            M_Degit cell;
            cell.setDegitStyle(qint16(style));
            cell.setDegitSize(qint16(size));
            cell.setKeta(1);
            cell.setValue(QString(c));
            m_refs.append(cell.image());
        }
    }

    QString read(const M_Degit &cell) const
    {
        // The references use the default colours, so a cell with other colours reads as question
        // marks. So does one of another style or size than the Reader was built for.
        QString shown;
        const QImage &image = cell.image();
        for (int x = 0; x + m_width <= image.width(); x += m_width) {
            const QImage block = image.copy(x, 0, m_width, image.height());
            const qsizetype i = m_refs.indexOf(block);
            shown += i < 0 ? u'?' : kGlyphs[i];
        }
        return shown;
    }

    bool allDistinct() const
    {
        // indexOf returns the first match, so two equal references would make the later character
        // read as the earlier one. Tests check this before they rely on a reading.
        for (qsizetype i = 0; i < m_refs.size(); ++i)
            for (qsizetype j = i + 1; j < m_refs.size(); ++j)
                if (m_refs[i] == m_refs[j])
                    return false;
        return true;
    }

private:
    int m_width;
    QList<QImage> m_refs;
};

// Pixels that differ from the background.
QList<QPoint> Ink(const QImage &image, QRgb background)
{
    // pixel() returns an opaque value for these images, so the background passed in must have full
    // alpha too, as qRgb() and QColor::rgb() give it.
    QList<QPoint> ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                ink.append(QPoint(x, y));
    return ink;
}

} // namespace

class tst_Degit : public QObject
{
    Q_OBJECT
private slots:
    void newElementShowsOnlyItsBackground();
    void shows_data();
    void shows();
    void litSegmentsLieOnTheUnlitEight_data();
    void litSegmentsLieOnTheUnlitEight();
    void facesDiffer();
    void setterCorrections_data();
    void setterCorrections();
    void ketaDoesNotReclampFillAndShift();
    void sizeClasses_data();
    void sizeClasses();
    void colours();
    void resetKeepsTheThreeSettings();
    void valueReadsBackAsAssigned();
    void persistedProperties();
    void readingAssignsDirectly();
    void doubleClickRaisesDblClick();
    void settingsDialogAcceptedRedraws();
};

void tst_Degit::newElementShowsOnlyItsBackground()
{
    M_Degit cell;
    QCOMPARE(cell.size(), QSize(52, 20));
    // A new element has not drawn its unlit segments yet. They appear with the first redraw, which
    // a setter is enough to cause, as sizeClasses shows.
    QVERIFY(Ink(cell.image(), panel::ToQColor(0x808080).rgb()).isEmpty());
}

void tst_Degit::shows_data()
{
    QTest::addColumn<int>("zeroMode");
    QTest::addColumn<int>("fillZero");
    QTest::addColumn<int>("shift");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");

    // Modes 1 and 3 show 0 for zero and for an empty string, and modes 2 and 3 show 0 for -1.
    // Numbers are compared by value whatever their type, but the texts "00000" and "-1" are not
    // taken for numbers here. A single blank is not an empty string, so mode 3 leaves it blank.
    const QVariant zero = Short(0), minusOne = Short(-1), empty = QString();
    QTest::newRow("0, mode 0") << 0 << 0 << 0 << zero << "    ";
    QTest::newRow("0, mode 1") << 1 << 0 << 0 << zero << "   0";
    QTest::newRow("0, mode 2") << 2 << 0 << 0 << zero << "    ";
    QTest::newRow("0, mode 3") << 3 << 0 << 0 << zero << "   0";
    QTest::newRow("-1, mode 0") << 0 << 0 << 0 << minusOne << "  -1";
    QTest::newRow("-1, mode 1") << 1 << 0 << 0 << minusOne << "  -1";
    QTest::newRow("-1, mode 2") << 2 << 0 << 0 << minusOne << "   0";
    QTest::newRow("-1, mode 3") << 3 << 0 << 0 << minusOne << "   0";
    QTest::newRow("empty, mode 0") << 0 << 0 << 0 << empty << "    ";
    QTest::newRow("empty, mode 1") << 1 << 0 << 0 << empty << "   0";
    QTest::newRow("empty, mode 2") << 2 << 0 << 0 << empty << "    ";
    QTest::newRow("empty, mode 3") << 3 << 0 << 0 << empty << "   0";
    QTest::newRow("32-bit 0, mode 1") << 1 << 0 << 0 << QVariant(0) << "   0";
    QTest::newRow("double -1, mode 2") << 2 << 0 << 0 << QVariant(-1.0) << "   0";
    QTest::newRow("mode -1 leaves 0") << -1 << 0 << 0 << zero << "   0";
    QTest::newRow("fare") << 0 << 0 << 0 << Short(230) << " 230";
    QTest::newRow("double") << 0 << 0 << 0 << QVariant(12.0) << "  12";
    // FillZero is the least number of digits, not counting a minus: -5 with 3 gives "-005". Text
    // that reads as a number is filled too, so " 7" becomes "007", while "1-2" stays as it is.
    QTest::newRow("fill 005") << 0 << 3 << 0 << Short(5) << " 005";
    QTest::newRow("fill keeps minus in front") << 0 << 3 << 0 << Short(-5) << "-005";
    QTest::newRow("fill numeric text") << 0 << 3 << 0 << QVariant(QStringLiteral(" 7")) << " 007";
    QTest::newRow("fill leaves other text")
        << 0 << 3 << 0 << QVariant(QStringLiteral("1-2")) << " 1-2";
    QTest::newRow("fill narrower than value") << 0 << 2 << 0 << Short(1234) << "1234";
    QTest::newRow("negative fill") << 0 << -2 << 0 << Short(5) << "   5";
    QTest::newRow("fill of 0, mode 1") << 1 << 4 << 0 << zero << "0000";
    QTest::newRow("shift") << 0 << 0 << 1 << Short(5) << "  5 ";
    QTest::newRow("shift and fill") << 0 << 2 << 1 << Short(5) << " 05 ";
    QTest::newRow("cut to 3456") << 0 << 0 << 0 << QVariant(123456) << "3456";
    // Shift adds blanks on the right before the cut to four positions. "123456" becomes "123456
    // ", and its last four characters are "56  ".
    QTest::newRow("cut after shift") << 0 << 0 << 2 << QVariant(123456) << "56  ";
    QTest::newRow("route text keeps its zeros") << 0 << 0 << 0 << QVariant(u"00045"_s) << "0045";
    QTest::newRow("text of zeros is not 0") << 0 << 0 << 0 << QVariant(u"00000"_s) << "0000";
    QTest::newRow("text -1 is not -1") << 2 << 0 << 0 << QVariant(u"-1"_s) << "  -1";
    QTest::newRow("one blank") << 3 << 0 << 0 << QVariant(u" "_s) << "    ";
    QTest::newRow("eights") << 0 << 0 << 0 << QVariant(u"8888"_s) << "8888";
    QTest::newRow("other characters draw nothing") << 0 << 0 << 0 << QVariant(u"AB12"_s) << "  12";
}

void tst_Degit::shows()
{
    QFETCH(int, zeroMode);
    QFETCH(int, fillZero);
    QFETCH(int, shift);
    QFETCH(QVariant, value);
    QFETCH(QString, shown);

    // Static, so the twelve reference cells are drawn once for the whole table. It is created on
    // first use, when the application object that widgets need already exists.
    static const Reader reader;
    QVERIFY(reader.allDistinct());
    M_Degit cell;
    cell.setZeroMode(qint16(zeroMode));
    cell.setFillZero(qint16(fillZero));
    cell.setShift(qint16(shift));
    cell.setValue(value);
    QCOMPARE(reader.read(cell), shown);
    // Filling, shifting and cutting affect the picture only; the stored value stays as it was
    // given.
    QCOMPARE(cell.Value(), value);
}

void tst_Degit::litSegmentsLieOnTheUnlitEight_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("size");
    for (int style = 0; style < 3; ++style)
        for (int size = 0; size < 4; ++size)
            QTest::addRow("style %d, size %d", style, size) << style << size;
}

// Each character is drawn at each of four positions with the unlit segments invisible; every
// pixel it lights must belong to the unlit "8" of that position.
void tst_Degit::litSegmentsLieOnTheUnlitEight()
{
    QFETCH(int, style);
    QFETCH(int, size);
    const QRgb black = qRgb(0, 0, 0);
    // Returns a pointer because a widget can't be copied. With a black background, setting just
    // one of the two segment colours to white makes lit or unlit segments visible alone.
    auto cell = [&](Colorref unlit, const QString &text) {
        auto c = std::make_unique<M_Degit>();
        c->setBackColor(0);
        c->setBaseForeColor(unlit);
        c->setDegitForeColor(0xFFFFFF);
        c->setDegitStyle(qint16(style));
        c->setDegitSize(qint16(size));
        c->setValue(text);
        return c;
    };
    // Copied into a QImage of its own, since the cell is destroyed at the end of this statement
    // and a reference into it would dangle.
    const QImage unlit = cell(0xFFFFFF, QString())->image();
    QCOMPARE(unlit.size(), QSize(4 * kCellWidth[size], kCellHeight[size]));
    const QList<QPoint> unlitInk = Ink(unlit, black);

    for (QChar ch : QStringLiteral("0123456789-8")) {
        const QImage lit = cell(0, QString(4, ch))->image();
        const QList<QPoint> ink = Ink(lit, black);
        for (const QPoint &p : ink)
            QVERIFY2(unlit.pixel(p) != black,
                     qPrintable(QStringLiteral("'%1' lights %2,%3 outside the unlit 8")
                                    .arg(ch)
                                    .arg(p.x())
                                    .arg(p.y())));
        // Checked position by position, because a character drawn four times on the same spot
        // would also stay inside the unlit segments.
        for (int pos = 0; pos < 4; ++pos) {
            const QRect position(pos * kCellWidth[size], 0, kCellWidth[size], lit.height());
            QVERIFY2(std::any_of(ink.begin(), ink.end(),
                                 [&](const QPoint &p) { return position.contains(p); }),
                     qPrintable(QStringLiteral("'%1' lights nothing at %2").arg(ch).arg(pos)));
        }
        if (ch == u'8')
            QCOMPARE(lit, unlit); // every segment, exactly where the unlit ones are
    }
}

void tst_Degit::facesDiffer()
{
    QList<QImage> eights;
    for (int style = 0; style < 3; ++style) {
        M_Degit cell;
        // An "8" lights every segment, so its picture shows the full shape of a face. Comparing
        // with the earlier ones before appending covers each pair of styles.
        cell.setDegitStyle(qint16(style));
        cell.setValue(QStringLiteral("8"));
        QVERIFY(!eights.contains(cell.image()));
        eights.append(cell.image());
        QVERIFY(Reader(style, 0).allDistinct());
    }
    M_Degit other; // any style but 1 and 2 is the first face
    other.setDegitStyle(7);
    other.setValue(QStringLiteral("8"));
    QCOMPARE(other.image(), eights[0]);
}

void tst_Degit::setterCorrections_data()
{
    // Each row starts from a new cell with four positions. Keta outside 1 to 15 goes back to 4 and
    // is not moved to the nearest limit. FillZero is held to at most 4 and Shift to 0 to 3, so one
    // position is left for a digit. Negative FillZero and ZeroMode pass unchanged, and DegitStyle
    // takes any value.
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("stored");

    QTest::newRow("Keta 0") << "Keta" << 0 << 4;
    QTest::newRow("Keta 16") << "Keta" << 16 << 4;
    QTest::newRow("Keta -3") << "Keta" << -3 << 4;
    QTest::newRow("Keta 1") << "Keta" << 1 << 1;
    QTest::newRow("Keta 15") << "Keta" << 15 << 15;
    QTest::newRow("FillZero 9") << "FillZero" << 9 << 4;
    QTest::newRow("FillZero 4") << "FillZero" << 4 << 4;
    QTest::newRow("FillZero -2") << "FillZero" << -2 << -2;
    QTest::newRow("Shift -2") << "Shift" << -2 << 0;
    QTest::newRow("Shift 7") << "Shift" << 7 << 3;
    QTest::newRow("Shift 2") << "Shift" << 2 << 2;
    QTest::newRow("ZeroMode 4") << "ZeroMode" << 4 << 0;
    QTest::newRow("ZeroMode 3") << "ZeroMode" << 3 << 3;
    QTest::newRow("ZeroMode -1") << "ZeroMode" << -1 << -1;
    QTest::newRow("DegitSize 4") << "DegitSize" << 4 << 0;
    QTest::newRow("DegitSize -1") << "DegitSize" << -1 << 0;
    QTest::newRow("DegitSize 3") << "DegitSize" << 3 << 3;
    QTest::newRow("DegitStyle 7") << "DegitStyle" << 7 << 7;
    QTest::newRow("DegitStyle -1") << "DegitStyle" << -1 << -1;
}

void tst_Degit::setterCorrections()
{
    QFETCH(QString, property);
    QFETCH(int, written);
    QFETCH(int, stored);

    using Setter = std::function<void(M_Degit &, qint16)>;
    using Getter = std::function<qint16(const M_Degit &)>;
    // Links a table row's name to its setter and getter. std::function accepts a member function
    // pointer and takes the object as its first argument. A name missing here makes at() throw.
    static const std::map<QString, std::pair<Setter, Getter>> properties = {
        {"Keta", {&M_Degit::setKeta, &M_Degit::Keta}},
        {"FillZero", {&M_Degit::setFillZero, &M_Degit::FillZero}},
        {"Shift", {&M_Degit::setShift, &M_Degit::Shift}},
        {"ZeroMode", {&M_Degit::setZeroMode, &M_Degit::ZeroMode}},
        {"DegitSize", {&M_Degit::setDegitSize, &M_Degit::DegitSize}},
        {"DegitStyle", {&M_Degit::setDegitStyle, &M_Degit::DegitStyle}},
    };
    const auto &[set, get] = properties.at(property);
    M_Degit cell;
    set(cell, qint16(written));
    QCOMPARE(get(cell), qint16(stored));
}

void tst_Degit::ketaDoesNotReclampFillAndShift()
{
    M_Degit cell;
    // 4 and 3 are the largest values a cell of four positions takes. After Keta drops to 2 both
    // lie beyond its width and still must stay.
    cell.setFillZero(4);
    cell.setShift(3);
    cell.setKeta(2);
    QCOMPARE(cell.FillZero(), qint16(4));
    QCOMPARE(cell.Shift(), qint16(3));
}

void tst_Degit::sizeClasses_data()
{
    QTest::addColumn<int>("degitSize");
    QTest::addColumn<int>("keta");
    QTest::addColumn<QSize>("size");
    QTest::newRow("0") << 0 << 4 << QSize(52, 20);
    QTest::newRow("1") << 1 << 4 << QSize(68, 26);
    QTest::newRow("2") << 2 << 4 << QSize(76, 29);
    QTest::newRow("3") << 3 << 4 << QSize(44, 15);
    QTest::newRow("other") << 9 << 4 << QSize(52, 20);
    QTest::newRow("clock cell") << 0 << 2 << QSize(26, 20);
    QTest::newRow("15 positions") << 2 << 15 << QSize(285, 29);
}

void tst_Degit::sizeClasses()
{
    QFETCH(int, degitSize);
    QFETCH(int, keta);
    QFETCH(QSize, size);
    M_Degit cell;
    cell.setKeta(qint16(keta));
    cell.setDegitSize(qint16(degitSize));
    QCOMPARE(cell.size(), size);
    QCOMPARE(cell.image().size(), size);
    // The unlit "8"s fill the element up to its right edge.
    const QList<QPoint> ink = Ink(cell.image(), panel::ToQColor(cell.BackColor()).rgb());
    // Left edge of the last position: 285 - 19 = 266 for fifteen positions of size 2. Size 9 is
    // drawn as size 0, so the index is replaced to keep it inside the array.
    const int last = size.width() - kCellWidth[degitSize == 9 ? 0 : degitSize];
    QVERIFY(std::any_of(ink.begin(), ink.end(), [&](const QPoint &p) { return p.x() >= last; }));
}

void tst_Degit::colours()
{
    M_Degit cell;
    QCOMPARE(cell.BaseForeColor(), Colorref(9868950));
    QCOMPARE(cell.DegitForeColor(), Colorref(7525112));
    QCOMPARE(cell.BackColor(), Colorref(8421504));
    cell.setBackColor(0x112233);
    cell.setBaseForeColor(0x445566);
    cell.setDegitForeColor(0x0000FF); // red
    // The trailing blanks are part of the text and keep the 8 in the first of the four positions,
    // leaving the last one unlit.
    cell.setValue(QStringLiteral("8   "));
    const QImage &image = cell.image();
    QCOMPARE(image.pixel(0, 0), qRgb(0x33, 0x22, 0x11));
    QSet<QRgb> left, right;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 13; ++x) {
            left.insert(image.pixel(x, y));
            // The last position starts at column 3 * 13 = 39, so one pass over 13 columns samples
            // both ends.
            right.insert(image.pixel(x + 39, y));
        }
    QVERIFY(left.contains(qRgb(0xFF, 0, 0)));
    // An 8 leaves no segment unlit, so the unlit colour must be gone from its position. The blank
    // position shows the opposite.
    QVERIFY(!left.contains(qRgb(0x66, 0x55, 0x44)));
    QVERIFY(right.contains(qRgb(0x66, 0x55, 0x44)));
    QVERIFY(!right.contains(qRgb(0xFF, 0, 0)));
    QCOMPARE(panel::FromQColor(panel::ToQColor(0x72D2F8)), Colorref(0x72D2F8));
    QCOMPARE(panel::ToQColor(0x72D2F8), QColor(248, 210, 114));
}

void tst_Degit::resetKeepsTheThreeSettings()
{
    const Reader reader;
    M_Degit cell;
    cell.setFillZero(3);
    cell.setShift(1);
    cell.setZeroMode(3);
    // The reset ignores the settings for its own picture: a shift of 1 would have given "888 ". It
    // also replaces the value with as many eights as there are positions, as the check with Keta 2
    // shows further down.
    cell.ResetDegit(true);
    QCOMPARE(reader.read(cell), u"8888"_s);
    QCOMPARE(cell.Value(), QVariant(u"8888"_s));
    QCOMPARE(cell.FillZero(), qint16(3));
    QCOMPARE(cell.Shift(), qint16(1));
    QCOMPARE(cell.ZeroMode(), qint16(3));

    // ZeroMode 3 normally shows 0 for an empty string, yet the reset leaves the cell blank.
    cell.ResetDegit(false);
    QCOMPARE(reader.read(cell), u"    "_s);
    QCOMPARE(cell.Value(), QVariant(QString()));
    cell.setValue(Short(5)); // the kept settings take effect at the next redraw
    QCOMPARE(reader.read(cell), u"005 "_s);

    cell.setKeta(2);
    cell.ResetDegit(true);
    QCOMPARE(cell.Value(), QVariant(u"88"_s));
}

void tst_Degit::valueReadsBackAsAssigned()
{
    M_Degit cell;
    cell.setFillZero(3);
    cell.setValue(Short(5));
    // The type is checked apart from the number, since the padded "005" on display must not find
    // its way back into the value.
    QCOMPARE(cell.Value().typeId(), int(QMetaType::Short));
    QCOMPARE(cell.Value().value<qint16>(), qint16(5));
    QCOMPARE(Reader().read(cell), u" 005"_s);
}

void tst_Degit::persistedProperties()
{
    M_Degit fresh;
    panel::PropertyBag untouched;
    fresh.WriteProperties(untouched);
    QCOMPARE(untouched.size(), 0); // defaults are not written

    M_Degit cell;
    // Each of the eleven values differs from its default, because a default is not stored and
    // would lower the count below. Keta comes before FillZero and Shift, so these are set for a
    // cell that already has two positions.
    cell.setKeta(2);
    cell.setDegitSize(1);
    cell.setDegitStyle(2);
    cell.setFillZero(2);
    cell.setShift(1);
    cell.setZeroMode(3);
    cell.setBaseForeColor(1);
    cell.setDegitForeColor(2);
    cell.setBackColor(3);
    cell.setUserSet(false);
    cell.setValue(u"12"_s);
    panel::PropertyBag bag;
    cell.WriteProperties(bag);
    QCOMPARE(bag.size(), 11);
    QVERIFY(bag.contains(u"keta"_s)); // keys match without regard to case
    QCOMPARE(bag.ReadProperty(u"VALUE"_s, {}), QVariant(u"12"_s));

    M_Degit copy;
    copy.ReadProperties(bag);
    QCOMPARE(copy.Keta(), qint16(2));
    QCOMPARE(copy.DegitSize(), qint16(1));
    QCOMPARE(copy.DegitStyle(), qint16(2));
    QCOMPARE(copy.FillZero(), qint16(2));
    QCOMPARE(copy.Shift(), qint16(1));
    QCOMPARE(copy.ZeroMode(), qint16(3));
    QCOMPARE(copy.BaseForeColor(), Colorref(1));
    QCOMPARE(copy.DegitForeColor(), Colorref(2));
    QCOMPARE(copy.BackColor(), Colorref(3));
    QCOMPARE(copy.UserSet(), false);
    QCOMPARE(copy.Value(), QVariant(u"12"_s));

    // Writing a default again removes the key.
    copy.setKeta(4);
    // Writes into the bag that is already filled. Keta is now the default and its key must go; the
    // other ten are written again under the same keys.
    copy.WriteProperties(bag);
    QVERIFY(!bag.contains(u"Keta"_s));
    QCOMPARE(bag.size(), 10);
}

void tst_Degit::readingAssignsDirectly()
{
    panel::PropertyBag bag;
    // The last argument is the default; these values differ from it and are therefore stored. The
    // setters would turn 20 into 4, -5 into 0 and 9 into 0, so getting them back unchanged shows
    // that reading bypasses the setters.
    bag.WriteProperty(u"keta"_s, Short(20), Short(4));
    bag.WriteProperty(u"shift"_s, Short(-5), Short(0));
    bag.WriteProperty(u"zeromode"_s, Short(9), Short(0));
    bag.WriteProperty(u"value"_s, Short(77), Short(0));
    bag.WriteProperty(u"userset"_s, false, true);
    M_Degit cell;
    cell.setBackColor(0x010203);
    // Taken with the background set just above. Reading puts BackColor back to its default, yet
    // the picture keeps the old colour until something redraws it.
    const QImage before = cell.image();
    cell.ReadProperties(bag);
    QCOMPARE(cell.Keta(), qint16(20));
    QCOMPARE(cell.Shift(), qint16(-5));
    QCOMPARE(cell.ZeroMode(), qint16(9));
    QCOMPARE(cell.Value(), Short(77));
    QCOMPARE(cell.UserSet(), false);
    QCOMPARE(cell.BackColor(), Colorref(8421504)); // missing key: the default
    QCOMPARE(cell.FillZero(), qint16(0));
    QCOMPARE(cell.size(), QSize(52, 20)); // not resized
    QCOMPARE(cell.image(), before);       // not redrawn

    // The stored layout sizes the element; the next redraw fills that size.
    cell.setFixedSize(3 * 13, 20);
    // 0x969696 is 9868950, the default, so the call changes no colour but makes the cell redraw.
    // The picture takes the element's 39 pixels, not the 260 that a Keta of 20 would need, and the
    // default colours let Reader recognise the digits.
    cell.setBaseForeColor(0x969696);
    QCOMPARE(cell.image().size(), QSize(39, 20));
    QCOMPARE(Reader().read(cell), u" 77"_s);
}

void tst_Degit::doubleClickRaisesDblClick()
{
    M_Degit cell;
    QSignalSpy spy(&cell, &M_Degit::DblClick);
    QTest::mouseDClick(&cell, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(spy.count(), 1);
    // A single click must not raise the signal, so the count stays at 1.
    QTest::mouseClick(&cell, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(spy.count(), 1);
}

void tst_Degit::settingsDialogAcceptedRedraws()
{
    QWidget owner;
    auto *cell = new M_Degit(&owner);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    cell->setValue(Short(5));
    bool seen = false;
    // ShowSetDlg does not return until the dialog is closed, so the answer has to be queued first;
    // it runs inside the dialog's own event loop. The references captured stay valid because this
    // function is still waiting in that call.
    QTimer::singleShot(0, this, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        seen = true;
        // The controls are found by object name, so renaming one in the dialog makes findChild
        // return null here.
        dialog->findChild<QSpinBox *>(u"FillZero"_s)->setValue(3);
        dialog->findChild<QSpinBox *>(u"Shift"_s)->setValue(1);
        dialog->findChild<QRadioButton *>(u"ZeroMode2"_s)->setChecked(true);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    // 1 is the result for a dialog closed with OK, the value of QDialog::Accepted.
    QCOMPARE(cell->ShowSetDlg(), 1);
    QVERIFY(seen);
    QCOMPARE(cell->FillZero(), qint16(3));
    QCOMPARE(cell->Shift(), qint16(1));
    QCOMPARE(cell->ZeroMode(), qint16(2));
    // No value is assigned after the dialog, so the new fill and shift can show only if accepting
    // it redrew the cell: 5 becomes "005" and moves one position to the left.
    QCOMPARE(Reader().read(*cell), u"005 "_s);
}

QTEST_MAIN(tst_Degit)
#include "tst_degit.moc"
