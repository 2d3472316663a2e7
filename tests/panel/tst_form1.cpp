/*
 * Exercises the ticket panel window as a whole: its layout and built-in picture, the captions over
 * the cells, the cell dialog, the clock, dragging, and the switch between backlight modes. Most
 * tests build a fresh Form1, act on it through its public members or through mouse events, and
 * compare widget state or pixels. Dialogs block the code that opens them, so a probe is armed
 * beforehand and answers from the event loop. The later tests put the display adapter, session and
 * console around the panel and check that calls and clicks arrive at it.
 */
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QResource>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QTimer>

#include <functional>

#include "app/ModalHold.h"
#include "app/Startup.h"
#include "app/frmCtl.h"
#include "panel/Backlight.h"
#include "panel/Fonts.h"
#include "panel/Form1.h"
#include "panel/PanelAppearance.h"
#include "panel/PanelDisplay.h"
#include "panel/PanelPixels.h"
#include "panel/TicketNumbering.h"
#include "panel/WindowDrag.h"
#include "settings/frmOption.h"

namespace {

// The labels are made with the installed stand-ins of these faces.
QString TicketFace()
{
    return panel::SystemFace(QStringLiteral("カナリエ数字平体"));
}
QString WordFace()
{
    return panel::SystemFace(QStringLiteral("ＭＳ Ｐゴシック"));
}

// Runs `react` on the next modal widget that opens, then closes it.
struct ModalProbe
{
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Called while the dialog is still open, so it can press buttons or record what other windows
    // look like at that moment. It may close the dialog itself.
    std::function<void(QWidget *)> react;

    // Each look is a zero timer that runs when events are next handled, including in a dialog's
    // own loop. If no modal widget is up, it queues the next look. The default gives up to 51
    // looks, arm(0) exactly one, and seen stays false when none finds a dialog.
    void arm(int triesLeft = 50)
    {
        QTimer::singleShot(0, [this, triesLeft] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w) {
                if (triesLeft > 0)
                    arm(triesLeft - 1);
                return;
            }
            seen = true;
            title = w->windowTitle();
            // Text and icon exist only for message boxes; for other dialogs they keep their
            // initial values.
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                text = box->text();
                icon = box->icon();
            }
            if (react)
                react(w);
            // A button clicked in react may have closed the dialog already. Otherwise it is closed
            // here, so the blocked caller can return.
            if (w->isVisible())
                w->close();
        });
    }
};

QColor labelColor(const QLabel *label)
{
    // The caption colour is read from the palette, the place where the tests expect a backlight
    // switch to put it.
    return label->palette().color(QPalette::WindowText);
}

QImage filledImage(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Sixty rounds, more than the 51 looks of a default ModalProbe, so a probe that finds nothing has
// finished before the test reads it and it goes out of scope.
void flushEvents()
{
    for (int i = 0; i < 60; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class tst_Form1 : public QObject
{
    Q_OBJECT

private slots:
    // Runs before all tests. The label families are compared with what SystemFace answers, so the
    // fonts must be in place before the first Form1 is built.
    void initTestCase() { panel::InstallPanelFonts(); }

    void layout();
    void builtInPictureLiesUnderTheCells();
    void builtInPictureIsItsGif();
    void malformedPanelPixels_data();
    void malformedPanelPixels();
    void captions_data();
    void captions();
    void firstLabelFace();
    void noStyleLeavesCaptions();
    void cellDialogCancelled();
    void cellDialogAccepted();
    void cellWithoutUserSet();
    void clockTick();
    void dragMovesOnlyFromTheSurface_data();
    void dragMovesOnlyFromTheSurface();
    void moveStartsOnlyAfterTheDragDistance_data();
    void moveStartsOnlyAfterTheDragDistance();
    void builtInBacklightChangesOnlyLabelColours();
    void userPanelForOneMode();
    void deletedUserPanelKeepsPicture();
    void emptyFileBoxKeepsPicture();
    void nonPictureFile();
    void pictureLoadErrors_data();
    void pictureLoadErrors();
    void fileExists_data();
    void fileExists();
    void largerAndSmallerPictures();
    void consoleButtonsSwitchBacklight();
    void fanOutDrivesEveryPanel();
    void appearanceParts();
    void errorTexts_data();
    void errorTexts();
    void captionErrorText();
};

// Cells 1 to 72 stand in six rows of twelve; index 0 exists but stays hidden. The positions are
// pinned one by one because the spacing is not even: the caption sits 17 pixels above its cell in
// the first row and 18 in the second and the last.
void tst_Form1::layout()
{
    Form1 panel;
    QCOMPARE(panel.size(), QSize(827, 284));
    QCOMPARE(panel.Degit[1]->geometry(), QRect(129, 47, 52, 20));
    QCOMPARE(panel.lblSeiriNum[1]->geometry(), QRect(129, 30, 52, 16));
    QCOMPARE(panel.Degit[72]->geometry(), QRect(752, 241, 52, 20));
    QCOMPARE(panel.lblSeiriNum[72]->geometry(), QRect(752, 223, 52, 16));
    QCOMPARE(panel.Degit[17]->pos(), QPoint(355, 86)); // row 2, column 5
    QCOMPARE(panel.lblSeiriNum[17]->pos(), QPoint(355, 68));
    QCOMPARE(panel.ChimeiCtl->geometry(), QRect(32, 43, 37, 196));
    QCOMPARE(panel.TimeDegit[1]->geometry(), QRect(390, 2, 26, 20));
    QVERIFY(panel.TimeDegit[0]->isHidden() && panel.TimeDegit[1]->isHidden());
    QVERIFY(panel.Degit[0]->isHidden() && panel.lblSeiriNum[0]->isHidden());
    // A new panel does not run its clock; the timer is only set to one tick a second.
    QVERIFY(!panel.Timer1->isActive());
    QCOMPARE(panel.Timer1->interval(), 1000);
    const QLabel *label = panel.lblSeiriNum[40];
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    QVERIFY(!label->autoFillBackground());
    QCOMPARE(label->font().family(), TicketFace());
    QCOMPARE(label->font().pointSizeF(), 12.75);
    QVERIFY(label->font().bold());
    QCOMPARE(labelColor(label), QColor(0, 128, 0));
}

// Checks that cells drawn by code blend into the picture beneath. Each of the 72 unlit cells is
// compared pixel by pixel with the part of the face it covers, and the largest difference in any
// colour channel is kept.
void tst_Form1::builtInPictureLiesUnderTheCells()
{
    Form1 panel;
    const QImage face = Form1::BuiltInPicture();
    QCOMPARE(face.size(), QSize(827, 284));
    QCOMPARE(panel.imgRes[0], face);
    QCOMPARE(panel.Picture(), face);
    // The face's cell windows are what an unlit cell shows, up to the GIF palette.
    int worst = 0;
    for (int n = 1; n <= 72; ++n) {
        M_Degit *cell = panel.Degit[n];
        cell->ResetDegit(false);
        // The cell image is brought to RGB32 so that its colours are compared without alpha.
        const QImage shown = cell->image().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor a = shown.pixelColor(x, y);
                const QColor b = face.pixelColor(cell->x() + x, cell->y() + y);
                worst = std::max({worst, std::abs(a.red() - b.red()),
                                  std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
            }
        }
    }
    // One limit for the worst pixel: a difference of 8 out of 255 in a channel passes, 9 fails.
    // The message gives the value found.
    QVERIFY2(worst <= 8, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
}

void tst_Form1::builtInPictureIsItsGif()
{
    // The copy start-up reads must be the GIF pixel for pixel, or regenerating one of the
    // two assets without the other has gone unnoticed.
    const QImage gif =
        QImage(QStringLiteral(":/panel/panel.gif")).convertToFormat(QImage::Format_RGB32);
    // Checked for null separately, since two images that both failed to load would compare equal.
    QVERIFY(!gif.isNull());
    // Resources may be stored compressed in the program, so the raw bytes are requested unpacked
    // before decoding.
    const QImage copy = panel::DecodePanelPixels(
        QResource(QStringLiteral(":/panel/panel.pixels")).uncompressedData());
    QVERIFY(!copy.isNull());
    QCOMPARE(copy, gif);
    QCOMPARE(Form1::BuiltInPicture(), gif);
}

// Builds the smallest useful picture, two pixels with two colours, and then damages its encoded
// form in one way per row. A valid row comes first to show that the starting point decodes.
void tst_Form1::malformedPanelPixels_data()
{
    QImage two(2, 1, QImage::Format_Indexed8);
    two.setColorTable({qRgb(1, 2, 3), qRgb(200, 100, 50)});
    two.setPixel(0, 0, 0);
    two.setPixel(1, 0, 1);
    const QByteArray good = panel::EncodePanelPixels(two);

    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("valid");
    QTest::newRow("good") << good << true;
    QTest::newRow("empty") << QByteArray() << false;
    // Four bytes replace four, so the length stays right and only the magic is wrong.
    QTest::newRow("wrong magic") << QByteArray(good).replace(0, 4, "GIF8") << false;
    QTest::newRow("one pixel short") << good.left(good.size() - 1) << false;
    // Surplus data is refused as well as missing data: the length must match exactly.
    QTest::newRow("one byte too many") << good + '\0' << false;
    QByteArray pastPalette = good;
    // The last byte is the second pixel's palette index. With two colours the valid indexes are 0
    // and 1, so 2 is the first one past the end.
    pastPalette[pastPalette.size() - 1] = 2;
    QTest::newRow("index past the palette") << pastPalette << false;
    QByteArray noColours = good;
    // With both bytes cleared the data claims to have no colours, and it must be refused although
    // the rest is unchanged.
    noColours[8] = 0;
    noColours[9] = 0;
    QTest::newRow("no palette") << noColours << false;
}

void tst_Form1::malformedPanelPixels()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, valid);
    const QImage image = panel::DecodePanelPixels(data);
    // Damaged data has to give a null image, not a partly filled one.
    QCOMPARE(!image.isNull(), valid);
    if (valid) {
        QCOMPARE(image.size(), QSize(2, 1));
        QCOMPARE(image.pixel(0, 0), qRgb(1, 2, 3));
        QCOMPARE(image.pixel(1, 0), qRgb(200, 100, 50));
    }
}

// Styles 0 and 1 number all labels, from 1 and from 0. From style 2 on, label 1 takes a word or
// stays blank, and the others count n - 1 for even styles and n for odd ones: label 10 shows ９ in
// style 4 and １０ in style 5. Padding fills up to two full-width digits.
void tst_Form1::captions_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("pad");
    QTest::addColumn<QStringList>("expected"); // labels 1, 2, 10, 72

    auto row = [](const char *tag, int style, int pad, QStringList expected) {
        QTest::newRow(tag) << style << pad << expected;
    };
    row("0", 0, 0, {"１", "２", "１０", "７２"});
    row("0 pad", 0, 1, {"０１", "０２", "１０", "７２"});
    row("1", 1, 0, {"０", "１", "９", "７１"});
    row("1 pad", 1, 1, {"００", "０１", "０９", "７１"});
    row("2", 2, 0, {"な し", "１", "９", "７１"});
    row("2 pad", 2, 1, {"な し", "０１", "０９", "７１"});
    row("3", 3, 0, {"な し", "２", "１０", "７２"});
    row("3 pad", 3, 1, {"な し", "０２", "１０", "７２"});
    row("4", 4, 0, {"無 券", "１", "９", "７１"});
    row("4 pad", 4, 1, {"無 券", "０１", "０９", "７１"});
    row("5", 5, 0, {"無 券", "２", "１０", "７２"});
    row("5 pad", 5, 1, {"無 券", "０２", "１０", "７２"});
    row("6", 6, 0, {"券なし", "１", "９", "７１"});
    row("6 pad", 6, 1, {"券なし", "０１", "０９", "７１"});
    row("7", 7, 0, {"券なし", "２", "１０", "７２"});
    row("7 pad", 7, 1, {"券なし", "０２", "１０", "７２"});
    row("8", 8, 0, {"券無し", "１", "９", "７１"});
    row("8 pad", 8, 1, {"券無し", "０１", "０９", "７１"});
    row("9", 9, 0, {"券無し", "２", "１０", "７２"});
    row("9 pad", 9, 1, {"券無し", "０２", "１０", "７２"});
    row("10", 10, 0, {"", "１", "９", "７１"});
    // The flag is -1 here instead of 1, and the captions are padded all the same.
    row("10 pad", 10, -1, {"", "０１", "０９", "７１"});
    row("11", 11, 0, {"", "２", "１０", "７２"});
    row("11 pad", 11, 1, {"", "０２", "１０", "７２"});
}

void tst_Form1::captions()
{
    QFETCH(int, style);
    QFETCH(int, pad);
    QFETCH(QStringList, expected);
    Form1 panel;
    // The marker text shows up any label that SeirikenNumSet leaves out. Label 1 is not in the
    // later loop because the probe list already checks its exact text.
    for (int n = 1; n <= 72; ++n)
        panel.lblSeiriNum[n]->setText(QStringLiteral("?"));
    panel.SeirikenNumSet(qint16(style), qint16(pad));
    const int probe[4] = {1, 2, 10, 72};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(panel.lblSeiriNum[probe[i]]->text(), expected[i]);
    for (int n = 2; n <= 72; ++n)
        QVERIFY2(panel.lblSeiriNum[n]->text() != QStringLiteral("?"),
                 qPrintable(QString::number(n)));
    // Label 0 is outside the numbering and keeps its caption in every style.
    QCOMPARE(panel.lblSeiriNum[0]->text(), QStringLiteral("１"));
    // Only label 1 changes its face: the word face from style 2 on, even for the blank styles 10
    // and 11, and the ticket face for plain numbers. Label 2 keeps the ticket face throughout.
    QCOMPARE(panel.lblSeiriNum[1]->font().family(), style < 2 ? TicketFace() : WordFace());
    QCOMPARE(panel.lblSeiriNum[2]->font().family(), TicketFace());
}

// Goes from a word style back to a number style on the same panel. Size and weight have to survive
// both changes of family, which a freshly made font would not ensure.
void tst_Form1::firstLabelFace()
{
    Form1 panel;
    QLabel *first = panel.lblSeiriNum[1];
    panel.SeirikenNumSet(4, 0);
    QCOMPARE(first->font().family(), WordFace());
    QCOMPARE(first->font().pointSizeF(), 12.75);
    QVERIFY(first->font().bold());
    panel.SeirikenNumSet(0, 0);
    QCOMPARE(first->font().family(), TicketFace());
    QCOMPARE(first->text(), QStringLiteral("１"));
    QCOMPARE(first->font().pointSizeF(), 12.75);
    QVERIFY(first->font().bold());
}

void tst_Form1::noStyleLeavesCaptions()
{
    Form1 panel;
    // Gives labels 1 and 2 captions that differ from the initial ones, so an unwanted rewrite by
    // the next calls would be seen.
    panel.SeirikenNumSet(3, 1);
    // No selection: only the face of label 1 follows; a style past the list changes the face
    // and leaves every caption.
    panel.SeirikenNumSet(-1, 0);
    QCOMPARE(panel.lblSeiriNum[1]->text(), QStringLiteral("な し"));
    QCOMPARE(panel.lblSeiriNum[1]->font().family(), TicketFace());
    QCOMPARE(panel.lblSeiriNum[2]->text(), QStringLiteral("０２"));
    // The face still follows the rule "below 2 ticket, otherwise word" outside the list: -1 gave
    // the ticket face, 12 gives the word face.
    panel.SeirikenNumSet(12, 0);
    QCOMPARE(panel.lblSeiriNum[1]->text(), QStringLiteral("な し"));
    QCOMPARE(panel.lblSeiriNum[1]->font().family(), WordFace());
    QCOMPARE(panel.lblSeiriNum[72]->text(), QStringLiteral("７２"));
}

// A double click on a cell opens the settings dialog. This test changes two settings, cancels, and
// checks the clicked cell as well as another one with settings of its own.
void tst_Form1::cellDialogCancelled()
{
    Form1 panel;
    QWidget console;
    // As the program holds the two windows.
    ModalHold hold;
    hold.hold(&console);
    hold.hold(&panel);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    for (int n = 1; n <= 72; ++n)
        panel.Degit[n]->setValue(QVariant::fromValue<qint16>(qint16(n)));
    // Cell 9 gets values that differ from the defaults and from the choices made in the dialog, so
    // an accidental write to all cells would change it.
    panel.Degit[9]->setZeroMode(2);
    panel.Degit[9]->setFillZero(3);
    const QImage before = panel.Degit[9]->image();

    bool consoleDisabled = false;
    ModalProbe probe;
    probe.react = [&](QWidget *dialog) {
        consoleDisabled = !console.isEnabled();
        // Choices made and then cancelled reach no cell.
        dialog->findChild<QAbstractButton *>(QStringLiteral("ZeroMode3"))->click();
        dialog->findChild<QSpinBox *>(QStringLiteral("Shift"))->setValue(2);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    };
    // Armed before the double click, because a dialog that blocks inside the click can be answered
    // only by a timer already queued.
    probe.arm();
    QTest::mouseDClick(panel.Degit[30], Qt::LeftButton);
    flushEvents();

    QVERIFY(probe.seen);
    QVERIFY(consoleDisabled);
    // The console was disabled while the dialog was open and has to be usable again once it has
    // closed.
    QVERIFY(console.isEnabled());
    QCOMPARE(panel.Degit[30]->ZeroMode(), qint16(0));
    QCOMPARE(panel.Degit[30]->Shift(), qint16(0));
    QCOMPARE(panel.Degit[30]->Value(), QVariant::fromValue<qint16>(30));
    QCOMPARE(panel.Degit[9]->ZeroMode(), qint16(2));
    QCOMPARE(panel.Degit[9]->FillZero(), qint16(3));
    // The picture is compared as well as the properties, which catches a redraw with settings that
    // were put back afterwards.
    QCOMPARE(panel.Degit[9]->image(), before);
}

// Settings accepted in the dialog of one cell go to all 72 cells, while each cell keeps its own
// value. The cells start with different modes and values so that both effects can be seen.
void tst_Form1::cellDialogAccepted()
{
    Form1 panel;
    QWidget console;
    // As the program holds the two windows.
    ModalHold hold;
    hold.hold(&console);
    hold.hold(&panel);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    for (int n = 1; n <= 72; ++n) {
        panel.Degit[n]->setZeroMode(n % 4);
        // Every third cell shows 0, where the zero mode matters; the others show seven times their
        // number, such as 308 in cell 44.
        panel.Degit[n]->setValue(QVariant::fromValue<qint16>(qint16(n % 3 == 0 ? 0 : n * 7)));
    }

    bool consoleDisabled = false;
    ModalProbe probe;
    probe.react = [&](QWidget *dialog) {
        consoleDisabled = !console.isEnabled();
        dialog->findChild<QAbstractButton *>(QStringLiteral("ZeroMode1"))->click();
        dialog->findChild<QSpinBox *>(QStringLiteral("Shift"))->setValue(1);
        dialog->findChild<QSpinBox *>(QStringLiteral("FillZero"))->setValue(3);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    };
    probe.arm();
    QTest::mouseDClick(panel.Degit[44], Qt::LeftButton);
    flushEvents();

    QVERIFY(probe.seen);
    QVERIFY(consoleDisabled);
    QVERIFY(console.isEnabled());
    for (int n = 1; n <= 72; ++n) {
        M_Degit *cell = panel.Degit[n];
        QCOMPARE(cell->ZeroMode(), qint16(1));
        QCOMPARE(cell->Shift(), qint16(1));
        QCOMPARE(cell->FillZero(), qint16(3));
        const QVariant value = QVariant::fromValue<qint16>(qint16(n % 3 == 0 ? 0 : n * 7));
        QCOMPARE(cell->Value(), value);
        // Redrawn with the new settings: the same picture as a cell set up that way.
        M_Degit reference;
        reference.setShift(1);
        reference.setFillZero(3);
        reference.setZeroMode(1);
        reference.setValue(value);
        QVERIFY2(cell->image() == reference.image(), qPrintable(QString::number(n)));
    }
}

// With UserSet off, a double click must neither open the dialog nor disable the console. The react
// function would record a disabled console, but it is not expected to run.
void tst_Form1::cellWithoutUserSet()
{
    Form1 panel;
    QWidget console;
    // As the program holds the two windows.
    ModalHold hold;
    hold.hold(&console);
    hold.hold(&panel);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.Degit[5]->setUserSet(false);
    bool consoleDisabled = false;
    ModalProbe probe;
    probe.react = [&](QWidget *) { consoleDisabled = !console.isEnabled(); };
    probe.arm();
    QTest::mouseDClick(panel.Degit[5], Qt::LeftButton);
    // Lets the probe use up its looks, so that seen being false means no dialog came and not that
    // nobody looked.
    flushEvents();
    QVERIFY(!probe.seen);
    QVERIFY(!consoleDisabled);
    QVERIFY(console.isEnabled());
}

// The tick is called directly between two readings of the clock. If the minute changes in between,
// either reading is accepted: 10:59 before and 11:00 after both pass, a mixture such as 10:00 does
// not.
void tst_Form1::clockTick()
{
    Form1 panel;
    const QTime before = QTime::currentTime();
    panel.Timer1_Timer();
    const QTime after = QTime::currentTime();
    const QVariant hours = panel.TimeDegit[0]->Value();
    const QVariant minutes = panel.TimeDegit[1]->Value();
    // Plain numbers, not texts: the cells show 7, not 07.
    QCOMPARE(hours.metaType(), QMetaType::fromType<qint16>());
    QCOMPARE(minutes.metaType(), QMetaType::fromType<qint16>());
    const int h = hours.toInt(), m = minutes.toInt();
    QVERIFY((h == before.hour() && m == before.minute()) ||
            (h == after.hour() && m == after.minute()));

    // Started, the timer drives the same tick.
    panel.TimeDegit[1]->setValue(QStringLiteral("x"));
    // Interval 0 makes the timer fire as soon as events are handled, which spares the test a wait
    // of one second.
    panel.Timer1->setInterval(0);
    panel.Timer1->start();
    QTRY_VERIFY(panel.TimeDegit[1]->Value().metaType() == QMetaType::fromType<qint16>());
    panel.Timer1->stop();
}

// Steps: "p" left press, "m dx dy" a move with the button held, "f dx dy" a move with no
// button, "r" the release; offsets from the press.
void tst_Form1::moveStartsOnlyAfterTheDragDistance_data()
{
    // Every case runs twice, with a window system that accepts the move and with one that refuses
    // it. In both, the system is asked at most once per drag; after a refusal the window goes on
    // following by hand.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("systemMoves"); // the window system can move windows
    QTest::addColumn<int>("asked");        // moves asked of the window system
    QTest::addColumn<QPoint>("moved");     // how far the window moved itself

    const int d = QApplication::startDragDistance();
    // One pixel short of the platform's drag distance, the longest move that must still count as a
    // click.
    const QString within = QStringLiteral("m %1 0").arg(d - 1);
    for (const bool system : {true, false}) {
        const char *tag = system ? "window system" : "by hand";
        // The window follows by hand up to the move that hands it to the window system.
        const QPoint away = system ? QPoint(30, 10) : QPoint(60, 30);
        QTest::addRow("%s: click", tag) << "p r" << system << 0 << QPoint();
        QTest::addRow("%s: click, then the mouse moves", tag)
            << "p r f 300 200 f 320 240" << system << 0 << QPoint();
        QTest::addRow("%s: a wiggle within the distance", tag)
            << QStringLiteral("p %1 r").arg(within) << system << 0 << QPoint();
        QTest::addRow("%s: a drag", tag)
            << QStringLiteral("p %1 m 30 10 m 60 30 r f 200 200").arg(within) << system << 1
            << away;
        // A single move past the distance is followed by hand and the system is not asked yet.
        QTest::addRow("%s: one move past the distance", tag)
            << "p m 30 10 r f 200 200" << system << 0 << QPoint(30, 10);
        // A move without a button means that the release went elsewhere. It ends the drag, so the
        // later move with the button held does not bring it back.
        QTest::addRow("%s: a release not seen", tag)
            << "p f 40 40 m 60 30" << system << 0 << QPoint();
    }
}

void tst_Form1::moveStartsOnlyAfterTheDragDistance()
{
    QFETCH(QString, steps);
    QFETCH(bool, systemMoves);
    QFETCH(int, asked);
    QFETCH(QPoint, moved);

    QWidget window;
    window.resize(200, 100);
    window.move(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Read after the window is exposed, because a window manager may have placed it somewhere
    // other than at 100, 100.
    const QPoint start = window.pos();
    int calls = 0;
    // Stands in for the request to the window system: it counts the calls and returns the answer
    // set by the row.
    panel::WindowDrag drag([&](QWindow *) {
        ++calls;
        return systemMoves;
    });
    const QPoint press(20, 20);
    const QStringList words = steps.split(u' ');
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &w = words[i];
        if (w == u"p" || w == u"r") {
            const bool down = w == u"p";
            // The events are made by hand so that the held buttons can be set exactly. A release
            // lists no held button, and so does an "f" move.
            QMouseEvent e(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease,
                          QPointF(press), QPointF(start + press), Qt::LeftButton,
                          down ? Qt::LeftButton : Qt::NoButton, {});
            if (down)
                drag.press(&window, &e);
            else
                drag.release(&e);
            continue;
        }
        const QPoint by(words[i + 1].toInt(), words[i + 2].toInt());
        // Skips the two offsets just read; the loop's own increment then goes to the next step
        // letter.
        i += 2;
        // The global position is counted from the starting place even after the window has moved,
        // as a real pointer's would be. The offsets in the steps are therefore totals from the
        // press and do not add up.
        QMouseEvent e(QEvent::MouseMove, QPointF(press + by), QPointF(start + press + by),
                      Qt::NoButton, w == u"m" ? Qt::LeftButton : Qt::NoButton, {});
        drag.move(&window, &e);
    }
    QCOMPARE(calls, asked);
    QCOMPARE(window.pos(), start + moved);
}

// Only the left button on the bare face may move the window. Cells, captions and the stop name
// keep their presses to themselves.
void tst_Form1::dragMovesOnlyFromTheSurface_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("moves");
    QTest::newRow("left on the face") << "face" << int(Qt::LeftButton) << true;
    QTest::newRow("right on the face") << "face" << int(Qt::RightButton) << false;
    QTest::newRow("middle on the face") << "face" << int(Qt::MiddleButton) << false;
    QTest::newRow("left on a cell") << "cell" << int(Qt::LeftButton) << false;
    QTest::newRow("left on a label") << "label" << int(Qt::LeftButton) << false;
    QTest::newRow("left on the stop name") << "chimei" << int(Qt::LeftButton) << false;
}

void tst_Form1::dragMovesOnlyFromTheSurface()
{
    QFETCH(QString, target);
    QFETCH(int, button);
    QFETCH(bool, moves);
    Form1 panel;
    panel.move(100, 100);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QPoint start = panel.pos();

    QWidget *w = &panel;
    QPoint at(400, 12);
    if (target == QLatin1String("cell"))
        w = panel.Degit[20];
    else if (target == QLatin1String("label"))
        w = panel.lblSeiriNum[20];
    else if (target == QLatin1String("chimei"))
        w = panel.ChimeiCtl;
    // The child widgets are smaller than the panel, so the press needs a point inside each of
    // them; the caption is only 16 pixels high.
    if (w != &panel)
        at = QPoint(10, 8);
    const auto b = Qt::MouseButton(button);
    QTest::mousePress(w, b, {}, at);
    // A single long move is enough, because the window follows by hand as soon as the drag
    // distance is passed. The result does not depend on the window system.
    QTest::mouseMove(w, at + QPoint(40, 25));
    QTest::mouseRelease(w, b, {}, at + QPoint(40, 25));
    QCOMPARE(panel.pos(), moves ? start + QPoint(40, 25) : start);
}

// With the same face in all three modes, a switch may recolour captions 1 to 72 and nothing else.
// Label 0, the picture and the cells' background have to stay as they were.
void tst_Form1::builtInBacklightChangesOnlyLabelColours()
{
    Form1 panel;
    panel.imgRes[1] = panel.imgRes[0];
    panel.imgRes[2] = panel.imgRes[0];
    const QImage face = panel.imgRes[0];
    const QColor label0 = labelColor(panel.lblSeiriNum[0]);
    // Colorref keeps red in the lowest byte, then green, then blue: 0x8000 is green 128 and 0xC000
    // green 192.
    const Colorref colors[3] = {0x8000, 0xC000, 0xC000};
    // Ends with mode 0 again, so going back to the first mode is covered too.
    for (int mode : {0, 1, 2, 0}) {
        // A background that no mode uses; if the switch touched the cells, it would be gone.
        panel.Degit[3]->setBackColor(0x123456);
        panel::BacklightSetting s;
        s.mode = mode;
        s.labelColor = colors[mode];
        QCOMPARE(panel::SwitchBacklight(panel, s, &panel), 0);
        QCOMPARE(panel.Picture(), face);
        QCOMPARE(labelColor(panel.lblSeiriNum[1]), panel::ToQColor(colors[mode]));
        QCOMPARE(labelColor(panel.lblSeiriNum[72]), panel::ToQColor(colors[mode]));
        QCOMPARE(labelColor(panel.lblSeiriNum[0]), label0);
        QCOMPARE(panel.Degit[3]->BackColor(), Colorref(0x123456));
    }
}

void tst_Form1::userPanelForOneMode()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("on1.bmp"));
    QVERIFY(filledImage(827, 284, QColor(200, 30, 30)).save(file, "BMP"));

    Form1 panel;
    panel.imgRes[1] = panel.imgRes[0];
    panel.imgRes[2] = panel.imgRes[0];
    const QImage face = panel.imgRes[0];
    // Only ON1 has its own panel; the others use the built-in face whatever file is named.
    auto settingFor = [&](int mode) {
        panel::BacklightSetting s;
        s.mode = mode;
        s.labelColor = mode == 0 ? 0x8000 : 0xC000;
        s.userPanel = mode == 1;
        s.userPanelFile = file;
        return s;
    };
    QCOMPARE(panel::SwitchBacklight(panel, settingFor(0), &panel), 0);
    QCOMPARE(panel.Picture(), face);
    QCOMPARE(panel::SwitchBacklight(panel, settingFor(1), &panel), 0);
    QCOMPARE(panel.Picture().pixelColor(10, 10), QColor(200, 30, 30));
    QCOMPARE(panel.Picture().size(), QSize(827, 284));
    // Leaving mode 1 has to bring the built-in face back from imgRes, since the user's picture had
    // replaced the shown one.
    QCOMPARE(panel::SwitchBacklight(panel, settingFor(2), &panel), 0);
    QCOMPARE(panel.Picture(), face);
}

// A user panel that no longer exists is passed over quietly: result 0, no message, the picture
// unchanged, and the captions still take the new colour.
void tst_Form1::deletedUserPanelKeepsPicture()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("on2.gif"));
    QVERIFY(filledImage(100, 50, Qt::blue).save(file, "PNG"));
    QVERIFY(QFile::remove(file));

    Form1 panel;
    // A plain yellow picture is put up first, so that falling back to the built-in face would be
    // noticed as well as loading something else.
    const QImage before = filledImage(827, 284, Qt::yellow);
    panel.setPicture(before);
    panel::BacklightSetting s;
    s.mode = 2;
    s.labelColor = 0x0000FF;
    s.userPanel = true;
    s.userPanelFile = file;
    ModalProbe probe;
    // One look is enough: a message box opened by the switch would run its own loop, and the
    // queued look would find it there.
    probe.arm(0);
    QCOMPARE(panel::SwitchBacklight(panel, s, &panel), 0);
    flushEvents();
    QVERIFY(!probe.seen);
    QCOMPARE(panel.Picture(), before);
    QCOMPARE(labelColor(panel.lblSeiriNum[37]), QColor(255, 0, 0));
}

void tst_Form1::emptyFileBoxKeepsPicture()
{
    // The working folder holds files; an empty name still names none of them.
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("any.bmp")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QString cwd = QDir::currentPath();
    // If the empty name were resolved against the working folder it would point at this folder,
    // which exists and contains a file.
    QDir::setCurrent(dir.path());

    Form1 panel;
    const QImage before = panel.Picture();
    panel::BacklightSetting s;
    s.mode = 1;
    s.labelColor = 0x00FF00;
    s.userPanel = true;
    ModalProbe probe;
    probe.arm(0);
    const int code = panel::SwitchBacklight(panel, s, &panel);
    flushEvents();
    // Restored before the first check, because a failing QCOMPARE returns at once and would leave
    // the later tests in a temporary folder.
    QDir::setCurrent(cwd);
    QCOMPARE(code, 0);
    QVERIFY(!probe.seen);
    QCOMPARE(panel.Picture(), before);
    QCOMPARE(labelColor(panel.lblSeiriNum[1]), QColor(0, 255, 0));
}

// A file that exists but holds no picture gives code 481 and a message box, unlike a deleted one.
// The old picture stays, and the captions are still recoloured once the message is closed.
void tst_Form1::nonPictureFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("panel.jpg"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("This is a note, not a picture.\r\n");
    f.close();

    Form1 panel;
    const QImage before = panel.Picture();
    panel::BacklightSetting s;
    s.mode = 1;
    s.labelColor = 0x00C000;
    s.userPanel = true;
    s.userPanelFile = file;
    QColor colourWhileShown;
    ModalProbe probe;
    // Reads a caption while the message is open. It must still be the initial green 128, and green
    // 192 only after the switch has returned.
    probe.react = [&](QWidget *) { colourWhileShown = labelColor(panel.lblSeiriNum[5]); };
    probe.arm();
    // This call does not return until the message box is closed, so the probe armed above has to
    // close it.
    QCOMPARE(panel::SwitchBacklight(panel, s, &panel), 481);
    QVERIFY(probe.seen);
    QCOMPARE(probe.title, QStringLiteral("エラー"));
    QCOMPARE(probe.icon, QMessageBox::Critical);
    QCOMPARE(probe.text,
             QStringLiteral("エラーです。\r\n\r\nエラーコード：481"
                            "　指定した画像の内容が不正です。この部分では扱えません。"));
    // The colours follow the message.
    QCOMPARE(colourWhileShown, QColor(0, 128, 0));
    QCOMPARE(panel.Picture(), before);
    QCOMPARE(labelColor(panel.lblSeiriNum[5]), QColor(0, 192, 0));
}

// The codes tell three failures apart: 53 for a missing file in an existing folder, 76 for a
// missing folder, and 481 for a file whose content is no complete picture.
void tst_Form1::pictureLoadErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::newRow("bmp") << "ok.bmp" << 0;
    QTest::newRow("gif") << "ok.gif" << 0;
    QTest::newRow("jpeg") << "ok.jpg" << 0;
    QTest::newRow("content decides, not the name") << "bmp-named.gif" << 0;
    QTest::newRow("missing file") << "gone.gif" << 53;
    QTest::newRow("missing folder") << "nowhere/gone.gif" << 76;
    QTest::newRow("truncated picture") << "cut.gif" << 481;
    QTest::newRow("empty file") << "empty.bmp" << 481;
}

void tst_Form1::pictureLoadErrors()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QTemporaryDir dir;
    const QImage image = filledImage(40, 30, QColor(10, 200, 90));
    QVERIFY(image.save(dir.filePath(QStringLiteral("ok.bmp")), "BMP"));
    QVERIFY(image.save(dir.filePath(QStringLiteral("ok.jpg")), "JPEG"));
    // BMP content under a .gif name, for the row that expects the loader to go by content.
    QVERIFY(image.save(dir.filePath(QStringLiteral("bmp-named.gif")), "BMP"));
    QFile::copy(QStringLiteral(":/panel/panel.gif"), dir.filePath(QStringLiteral("ok.gif")));
    QFile gif(dir.filePath(QStringLiteral("ok.gif")));
    QVERIFY(gif.open(QIODevice::ReadOnly));
    const QByteArray gifBytes = gif.readAll();
    QFile cut(dir.filePath(QStringLiteral("cut.gif")));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // Twenty bytes keep the 13-byte GIF header and screen descriptor but cannot contain an image,
    // so the format is recognised and decoding fails.
    cut.write(gifBytes.left(20));
    cut.close();
    QFile empty(dir.filePath(QStringLiteral("empty.bmp")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();

    const panel::PanelPictureLoad load = panel::LoadPanelPicture(dir.filePath(name));
    QCOMPARE(load.errorCode, code);
    // A picture is returned exactly when the code is 0; with an error it must be null.
    QCOMPARE(load.picture.isNull(), code != 0);
}

// Only an ordinary visible file counts as existing. Hidden files, folders and the empty name are
// answered with false, although the first two are on the disk.
void tst_Form1::fileExists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::newRow("normal file") << "panel.bmp" << true;
    QTest::newRow("hidden file") << ".panel.bmp" << false;
    QTest::newRow("folder") << "pictures" << false;
    QTest::newRow("missing") << "other.bmp" << false;
    QTest::newRow("empty name") << "" << false;
}

void tst_Form1::fileExists()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    for (const char *file : {"panel.bmp", ".panel.bmp"}) {
        QFile f(dir.filePath(QString::fromLatin1(file)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pictures")));
    // The empty name is passed on as it is. Joined to the folder it would become the folder's own
    // path, and the row would test the same thing as the folder row.
    QCOMPARE(panel::FileExists(name.isEmpty() ? name : dir.filePath(name)), exists);
}

// The picture is drawn at its own size from the top-left corner. A larger one is cut off at the
// panel's edge, a smaller one leaves the rest in the window colour, and neither changes the
// panel's size.
void tst_Form1::largerAndSmallerPictures()
{
    Form1 panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    // Larger: every column its own colour, so any scaling or offset shows.
    QImage large(1000, 400, QImage::Format_RGB32);
    for (int x = 0; x < large.width(); ++x)
        for (int y = 0; y < large.height(); ++y)
            large.setPixelColor(x, y, QColor(x % 256, (x / 256) * 60, y % 256));
    panel.setPicture(large);
    QImage shot = panel.grab().toImage();
    QCOMPARE(shot.size(), QSize(827, 284));
    // The points lie on the bare face, clear of the cells and captions, so the grab shows the
    // picture itself.
    for (QPoint at : {QPoint(0, 0), QPoint(300, 10), QPoint(826, 283), QPoint(700, 275)})
        QCOMPARE(shot.pixelColor(at), large.pixelColor(at));

    // Smaller: the picture in the top-left corner, the dialog grey right of it and below.
    const QColor grey = panel.palette().color(QPalette::Window);
    panel.setPicture(filledImage(400, 20, QColor(0, 0, 200)));
    shot = panel.grab().toImage();
    QCOMPARE(shot.pixelColor(0, 0), QColor(0, 0, 200));
    QCOMPARE(shot.pixelColor(399, 19), QColor(0, 0, 200));
    // One pixel right of the last column 399, and in the next line one below the last row 19: the
    // edges must be exact.
    QCOMPARE(shot.pixelColor(400, 19), grey);
    QCOMPARE(shot.pixelColor(399, 20), grey);
    QCOMPARE(shot.pixelColor(820, 278), grey);
}

// Follows a click on the console's mode buttons through the session to the panel. The captions
// must take the option colour with the same index as the button.
void tst_Form1::consoleButtonsSwitchBacklight()
{
    Form1 panel;
    frmOption options;
    panel::PanelDisplay display(panel);
    mdlM_Tape tape(nullptr);
    core::ManualClock clock;
    core::Session::Ports ports;
    // The port returns a reference into options, which therefore has to outlive the session. It is
    // declared earlier and so destroyed later.
    ports.options = [&options]() -> const settings::OptionState & { return options.Options(); };
    core::Session session(display, tape, clock, std::move(ports));
    frmCtl console(options.store(), session);
    // Without this connection the console and the session would run with no panel following them.
    ConnectPanel(panel, session, options.store(), &console);
    console.show();
    QVERIFY(QTest::qWaitForWindowExposed(&console));
    const auto &colors = options.Options().TicketNumberColors;
    QTest::mouseClick(console.Option4[2], Qt::LeftButton);
    QCOMPARE(labelColor(panel.lblSeiriNum[12]), panel::ToQColor(colors[2]));
    QTest::mouseClick(console.Option4[1], Qt::LeftButton);
    QCOMPARE(labelColor(panel.lblSeiriNum[12]), panel::ToQColor(colors[1]));
    QTest::mouseClick(console.Option4[0], Qt::LeftButton);
    QCOMPARE(labelColor(panel.lblSeiriNum[12]), panel::ToQColor(colors[0]));
}

// Two panels behind one fan-out see every call; cells outside 1..72 reach neither.
void tst_Form1::fanOutDrivesEveryPanel()
{
    Form1 a, b;
    panel::PanelDisplay da(a), db(b);
    fare::FareDisplayFanOut displays;
    displays.Add(da);
    displays.Add(db);
    // Showing a child of a window that is not shown only clears its hidden flag; nothing becomes
    // visible until the panel itself is shown near the end.
    a.TimeDegit[0]->show();
    b.TimeDegit[0]->show();
    a.Timer1->start();
    b.Timer1->start();

    // Cell 0 exists on the panel although it is not addressable, so a write that slipped past the
    // range check would change this value.
    const QVariant hidden = a.Degit[0]->Value();
    displays.SetFareCell(3, 210);
    // Info cells keep the type they are given: a text stays a text, while the fare 210 above
    // arrives as a qint16.
    displays.SetInfoCell(72, QVariant(QStringLiteral("45")));
    displays.SetInfoCell(0, QVariant::fromValue<qint16>(7));
    displays.SetInfoCell(73, QVariant::fromValue<qint16>(7));
    displays.SetFareCell(-1, 7);
    for (Form1 *p : {&a, &b}) {
        QCOMPARE(p->Degit[3]->Value(), QVariant::fromValue<qint16>(210));
        QCOMPARE(p->Degit[72]->Value(), QVariant(QStringLiteral("45")));
        QCOMPARE(p->Degit[0]->Value(), hidden);
    }

    displays.LampTest();
    // The lamp test fills each place of the cell with an 8, so the text is as long as the cell's
    // Keta.
    for (Form1 *p : {&a, &b})
        QCOMPARE(p->Degit[3]->Value(), QVariant(QString(p->Degit[3]->Keta(), u'8')));

    displays.SetStopNameScroll(40, 700);
    QCOMPARE(b.ChimeiCtl->Speed(), qint16(40));
    QCOMPARE(b.ChimeiCtl->ScrollStartWait(), 700);

    // Panel b is removed before the clearing. Its timer, still running afterwards, shows that a
    // removed display gets no further calls.
    displays.Remove(db);
    displays.ClearAll();
    QVERIFY(!a.Timer1->isActive());
    // A cleared cell holds an empty text and not the number 0, which would be shown according to
    // its zero mode.
    QCOMPARE(a.Degit[3]->Value(), QVariant(QString()));
    QCOMPARE(a.TimeDegit[1]->Value(), QVariant(QString()));
    QVERIFY(b.Timer1->isActive());
    displays.ResumeAfterClear();
    // A hidden panel's clock waits until the panel is shown.
    QVERIFY(!a.Timer1->isActive());
    // The marker text is replaced by a number as soon as the panel is shown, so the clock is set
    // at once and not a second later.
    a.TimeDegit[1]->setValue(QStringLiteral("x"));
    a.show();
    QVERIFY(a.Timer1->isActive());
    QCOMPARE(a.TimeDegit[1]->Value().metaType(), QMetaType::fromType<qint16>());
    a.hide();
    QVERIFY(!a.Timer1->isActive());
}

// The colours alone leave the labels and the stop name's font as they are; the whole
// appearance sets them too.
void tst_Form1::appearanceParts()
{
    // Every colour gets a value of its own, so that a colour sent to the wrong property cannot
    // pass by coincidence.
    Form1 panel;
    panel::PanelAppearance a;
    a.ticketNumbersShown = true;
    a.ticketNumberStyle = 1;
    a.ticketNumberColor = 0x0000FF;
    a.digitBackColor = 0x112233;
    a.digitUnlitColor = 0x445566;
    a.digitLitColor = 0x778899;
    a.stopNameBackColor = 0x010203;
    a.stopNameForeColor = 0x040506;
    a.stopNameFontMode = 3;
    a.stopNameBold = true;
    // The state before the first call, against which the colours-only step is compared.
    const QString firstCaption = panel.lblSeiriNum[1]->text();
    const bool labelsHidden = panel.lblSeiriNum[5]->isHidden();

    panel::ApplyAppearance(panel, a, panel::AppearanceParts::Colors);
    // First and last fare cell and a clock cell: the digit colours apply to both kinds.
    for (M_Degit *cell : {panel.Degit[1], panel.Degit[72], panel.TimeDegit[1]}) {
        QCOMPARE(cell->BackColor(), Colorref(0x112233));
        QCOMPARE(cell->BaseForeColor(), Colorref(0x445566));
        QCOMPARE(cell->DegitForeColor(), Colorref(0x778899));
    }
    QCOMPARE(panel.ChimeiCtl->BackColor(), Colorref(0x010203));
    QCOMPARE(panel.ChimeiCtl->ForeColor(), Colorref(0x040506));
    // A control fresh from its constructor supplies the default font mode, so the test does not
    // depend on its number.
    QCOMPARE(panel.ChimeiCtl->FontMode(), ChimeiCtl_A().FontMode());
    QVERIFY(!panel.ChimeiCtl->FontBold());
    QCOMPARE(panel.lblSeiriNum[1]->text(), firstCaption);
    QCOMPARE(panel.lblSeiriNum[5]->isHidden(), labelsHidden);

    // Called without the parts argument, it applies everything, including what the first call had
    // to leave alone.
    panel::ApplyAppearance(panel, a);
    QCOMPARE(panel.ChimeiCtl->FontMode(), qint16(3));
    QVERIFY(panel.ChimeiCtl->FontBold());
    QCOMPARE(panel.lblSeiriNum[1]->text(), QStringLiteral("０")); // style 1 counts from 0
    QVERIFY(!panel.lblSeiriNum[5]->isHidden());
    QCOMPARE(labelColor(panel.lblSeiriNum[5]), panel::ToQColor(0x0000FF));
}

// The codes fall into groups that share an explanation: 7, 28 and 51 internal errors, 53, 75 and
// 76 file or folder not found, 57 and 68 device errors. A code outside the groups, here 13, gets
// the heading and its number and no explanation.
void tst_Form1::errorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    const QString head = QStringLiteral("エラーです。\r\n\r\nエラーコード：");
    const QString internal = QStringLiteral(
        "　内部的なエラーです。ソラネコ社へ報告してください。エラー場所：frmCtl.Option4_Click()");
    const QString notFound =
        QStringLiteral("　画像ファイルが見つからないか、指定している場所が不正です。");
    const QString device = QStringLiteral("　デバイスエラーもしくは準備が出来ていません。");
    QTest::newRow("7") << 7 << head + "7" + internal;
    QTest::newRow("28") << 28 << head + "28" + internal;
    QTest::newRow("51") << 51 << head + "51" + internal;
    QTest::newRow("53") << 53 << head + "53" + notFound;
    QTest::newRow("75") << 75 << head + "75" + notFound;
    QTest::newRow("76") << 76 << head + "76" + notFound;
    QTest::newRow("57") << 57 << head + "57" + device;
    QTest::newRow("68") << 68 << head + "68" + device;
    QTest::newRow("other") << 13 << head + "13";
}

void tst_Form1::errorTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(panel::BacklightErrorText(code), text);
}

// The caption message has a layout of its own, with the code, the description passed in and the
// module each set apart by a blank line. It takes the description from the caller instead of
// choosing one by code.
void tst_Form1::captionErrorText()
{
    QCOMPARE(panel::SeirikenNumSetErrorText(7, QStringLiteral("メモリが不足しています。")),
             QStringLiteral("エラーです！\r\n\r\nコード：7\r\n\r\n内容：メモリが不足しています。"
                            "\r\n\r\nモジュール：IniIO-SeirikenNumSet( )"));
}

QTEST_MAIN(tst_Form1)
#include "tst_form1.moc"
