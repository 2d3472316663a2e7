// The route operation driven through the real console: keypad and lists, route setting with
// its messages, stepping, DispData, the late-night fare, display clear and restore, the
// scroll settings, the options dialog and the tape buttons' data steps.

#include <cerrno>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/Startup.h"
#include "app/frmCtl.h"
#include "codec/Cp932.h"
#include "fare/ConsoleFunctions.h"
#include "fare/DataIo.h"
#include "fare/DispData.h"
#include "fare/FareFile.h"
#include "fare/RouteSetting.h"
#include "lcd/DisplayStyles.h"
#include "lcd/LcdPanel.h"
#include "panel/Form1.h"
#include "settings/OptionWidgets.h"
#include "settings/frmOption.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"

namespace {

// Data value c of row r is r * 100 + c, so every cell tells which row it came from.
qint16 cellValue(int row, int column)
{
    // The largest table built here has 302 rows, so the largest value is 302 * 100 + 150 = 30350,
    // which fits in qint16. A table of 327 rows would pass the limit: 327 * 100 + 150 = 32850.
    return qint16(row * 100 + column);
}

// Rows and data values are counted from 1 in the tests but stored from 0. The loop runs on the
// test numbers and subtracts 1 at each access, so row 2 gets ticket number 2 and the values 201 to
// 350.
std::vector<StopRecord> routeRecords(int rows)
{
    std::vector<StopRecord> records(static_cast<size_t>(rows));
    for (int r = 1; r <= rows; ++r) {
        StopRecord &s = records[size_t(r - 1)];
        s.name = QStringLiteral("停留所%1").arg(r);
        s.ticketNumber = qint16(r);
        for (int c = 1; c <= 150; ++c)
            s.values[size_t(c - 1)] = cellValue(r, c);
    }
    return records;
}

// Names are relative to the current directory, which initTestCase points at the temporary folder.
// A failed QVERIFY in a helper returns from the helper alone: the failure is recorded, but the
// calling test runs on.
void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The bytes come from the application's own encoder. Tests that need a damaged file start from the
// same bytes and alter them.
void writeRoute(const QString &name, int rows)
{
    writeFile(name, DataIo::EncodeFareFile(routeRecords(rows)));
}

// The mask drops the alpha byte, so a pixel counts when its red, green and blue match exactly.
// Blended edge pixels of another shade do not count.
int pixelsOf(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
    return n;
}

// Lit segments of a fare cell, dots of the stop-name display.
int litPixels(const M_Degit *cell)
{
    // The colour is asked of the cell itself, so the count stays right when the display colours
    // are changed.
    return pixelsOf(cell->image(), panel::ToQColor(cell->DegitForeColor()).rgb());
}

int dots(const ChimeiCtl_A *display)
{
    // This reads the canvas that the display draws on and not a grab of the widget, so the window
    // need not be shown.
    return pixelsOf(display->canvas(), panel::ToQColor(display->ForeColor()).rgb());
}

// The values are copied out of the box, because the box is already closed when the test looks at
// them.
struct Caught
{
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Answers every message box that opens while it lives, keeping what it showed.
class MessageCatcher : public QObject
{
public:
    // A message box blocks its caller in an event loop of its own, and timers still run there.
    // That is how this polling timer can close a box while the test is stuck inside the click that
    // opened it. Create the catcher before the action that may open a box, or the test waits for a
    // user.
    MessageCatcher()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The cast gives null both when nothing modal is open and when the modal window is
            // another kind of dialog, so the options dialog is left alone.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // The box must be read before accept(), which ends its event loop and lets the caller
            // go on.
            caught.append({box->text(), box->windowTitle(), box->icon(), box->standardButtons()});
            box->accept();
        });
        m_timer.start();
    }
    QList<Caught> caught;

private:
    QTimer m_timer;
};

// One request to the sound player. The defaulted comparison lets QCOMPARE check a whole list of
// requests, and so their order and number too.
struct Played
{
    QString file;
    QString slot;
    qint16 wait;
    bool operator==(const Played &) const = default;
};

// The recorder is a free function with no object to write to, hence a global list. cleanup()
// empties it after each test, and tests also clear it between steps to look at one action alone.
QList<Played> g_played;

// The fourth argument is dropped, since no test compares it.
void recordSound(const QString &file, const QString &slot, qint16 wait, qint16)
{
    g_played.append({file, slot, wait});
}

// Clicks that the user makes while a sound holds the console: queued as mouse events when the
// sound of the armed slot is played, so the next event pump (the one inside the display
// update or the route setting) handles them.
QString g_armedSlot;
// Filled by a test together with g_armedSlot. It is emptied when the armed sound is played, so an
// empty list afterwards proves that the sound was really asked for.
QList<QWidget *> g_queued;

// Stands in for the sound player and records like recordSound. The events are posted and not sent,
// so no click is handled inside this call; they wait for the next time the application pumps
// events.
void queueClicksOnSound(const QString &file, const QString &slot, qint16 wait, qint16 pause)
{
    recordSound(file, slot, wait, pause);
    if (slot != g_armedSlot)
        return;
    // Disarmed before anything is posted. A queued step plays the same slot again, and that sound
    // must not start another round.
    g_armedSlot.clear();
    // The exchange takes the list and leaves g_queued empty in one step.
    for (QWidget *w : std::exchange(g_queued, {})) {
        const QPointF at = QRectF(w->rect()).center();
        const QPointF global = w->mapToGlobal(at);
        // Press and release are both needed for a button to count a click. postEvent takes
        // ownership of the event, so it must be on the heap and must not be deleted here.
        QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                       Qt::LeftButton, Qt::LeftButton, {}));
        // In a release event the left button is the one that changed, but it is no longer among
        // the buttons held down, hence NoButton as the state.
        QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                       Qt::LeftButton, Qt::NoButton, {}));
    }
}

// Keeps what would have been spoken, so the tape tests need no speech engine on the machine. The
// Tape object owns the engine; tests keep a plain pointer to it, which holds until speech is set
// up again.
class FakeEngine : public sound::SpeechEngine
{
public:
    void Speak(const QString &text) override { spoken << text; }
    void Stop() override { ++stops; }
    qint32 Status() const override { return 0; }
    void AdjustDialog(QWidget *, const QString &) override {}
    QStringList spoken;
    int stops = 0;
};

} // namespace

// One application instance serves all the tests, so what a test leaves in the keypad, the lists or
// the route is still there for the next. init() and cleanup() reset options, sounds and the
// display clear, but not the route or its files. Qt Test runs the slots in the order of their
// declaration.
class tst_Route : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // This one has to stay first: it relies on no test having pressed the route or section key
    // yet.
    void keypadStartsOnSectionAndKeepsLimits();
    void frameSwitchOnTheFrameSurfaceOnly();
    void listFrameUsesTheLists();
    void routeEntryReadsFileWithoutLeadingZeros_data();
    void routeEntryReadsFileWithoutLeadingZeros();
    void sectionIsHeldTo1To300_data();
    void sectionIsHeldTo1To300();
    void lampTestShowsEightsWhileHeld();
    void refusedSettingKeepsThePreviousRoute_data();
    void refusedSettingKeepsThePreviousRoute();
    void steppingStopsAtBothEnds();
    void cellsBelowTheSectionKeepZero_data();
    void cellsBelowTheSectionKeepZero();
    void lateNightDoublesAtTheNextUpdate();
    void queuedClicksKeepNameAndFaresTogether_data();
    void queuedClicksKeepNameAndFaresTogether();
    void unreadableFareFileGivesTheReason_data();
    void unreadableFareFileGivesTheReason();
    void routeWithoutAnnouncementsKeepsTheTapeOff();
    void announcementFaultIsShownOnce();
    void keysDoWhatClicksDo_data();
    void keysDoWhatClicksDo();
    void clearThenRestoreShowsTheSameStop_data();
    void clearThenRestoreShowsTheSameStop();
    void scrollBarsSetSpeedAndWait();
    void optionsDialogIsModalOverBothWindows();
    void consoleMessageHoldsThePanel();
    void versionText();
    void tapeNextAtTheEndStillSteps();
    void sampleRouteAnnouncesEveryStop();
    void informationDigits();
    void soundsOfKeysListsAndSteps();
    void foldersDatesAndTicketPreview();

private:
    void press(const QString &keys);
    void setRoute(const QString &route, const QString &section);
    // The lamp test runs on the clock; what was clicked meanwhile comes after it.
    void settle();
    // Returns the QVariant itself, so a test can tell a number from a text and not just compare
    // what both convert to.
    QVariant cell(int i) const { return m_panel->Degit[i]->Value(); }
    // The dots that the display shows for a name; leaves that name shown.
    QImage nameDots(const QString &name);
    // Row is counted from 1, as in the fare table, while CurrentStop counts from 0: after
    // CurrentStop 3 the cells hold row 4.
    void checkRow(int row, int fromCell);

    // Deleted with the test object, after cleanupTestCase has moved the process out of it. Some
    // systems refuse to remove a directory that is still the current one.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldDir;
    std::unique_ptr<Startup> m_startup;
    // Borrowed from m_startup, like m_panel; neither may be used once cleanupTestCase has reset
    // it.
    frmCtl *m_ctl = nullptr;
    Form1 *m_panel = nullptr;
};

void tst_Route::initTestCase()
{
    // The order matters: the old directory is noted and the temporary one made current before the
    // application starts, so that it never looks for files in the folder the test was started
    // from.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The default options name no folders: files are found in the current directory.
    m_oldDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_startup = std::make_unique<Startup>();
    m_startup->Run();
    m_ctl = m_startup->console();
    m_panel = m_startup->panel();
    // These tests set options through the dialog's controls, and routes through the lists.
    m_startup->options()->ensurePages();
    m_ctl->ensureDigitLists();
    // The other tests write fare files under bare names and count on this. With a folder set, the
    // console would look for them elsewhere.
    QVERIFY(m_startup->options()->Options().FareDataFolder.isEmpty());
}

// Qt Test runs this after each test and each data row, failed ones too, so an option set halfway
// through a test does not leak into the next.
void tst_Route::cleanup()
{
    // Back to the options of a first start.
    frmOption *o = m_startup->options();
    for (QCheckBox *c : o->Check3)
        c->setChecked(false);
    // The list can hold null entries for sounds without an edit field, hence the check.
    for (QLineEdit *e : o->txtSelectSound)
        if (e)
            e->clear();
    for (QLineEdit *e : o->Text2)
        e->clear();
    // One step sound for all stops, and on the next line a step that does not wait for its sound
    // to end.
    o->Option2[0]->setChecked(true);
    o->Option6[1]->setChecked(true);
    o->chkUseSeiriPrev->setChecked(false);
    o->txtSeiriPlgDir->clear();
    o->Option4[0]->setChecked(true);
    // Puts the application's own player back, so the recorders stay in use just for the tests that
    // set them.
    m_ctl->setSoundPlayer(&mdlSndAPI::PlaySlotSound);
    g_played.clear();
}

void tst_Route::init()
{
    // A test that failed before its sound was played would leave clicks armed for the next one.
    g_armedSlot.clear();
    g_queued.clear();
    // The lamp test holds the console for this long at each route setting. 20 ms keeps the many
    // settings quick; a test that looks inside the hold sets its own time afterwards.
    m_startup->route().LampTestMs = 20;
    // A test that failed while the display was cleared leaves the box ticked, and with it the
    // keypad and the step buttons disabled.
    if (m_ctl->Check1->isChecked())
        m_ctl->Check1->setChecked(false);
    m_ctl->Check2->setChecked(false);
}

void tst_Route::cleanupTestCase()
{
    // The application goes first, while its files can still be found in the current directory.
    m_startup.reset();
    QDir::setCurrent(m_oldDir);
}

// Types on the keypad by clicking its buttons, R and S standing for the route and section keys.
// "R45S1" clicks the buttons 10, 4, 5, 11 and 1.
void tst_Route::press(const QString &keys)
{
    for (QChar c : keys) {
        // digitValue() gives -1 for a character that is no digit, which the next line turns into a
        // failure instead of a bad index.
        int k = c == u'R' ? 10 : c == u'S' ? 11 : c.digitValue();
        QVERIFY2(k >= 0, "unknown key");
        QTest::mouseClick(m_ctl->CommandButton1[size_t(k)], Qt::LeftButton);
    }
}

// Goes the user's whole way: keypad, display, reset button, lamp test. Give at most five route
// digits and three section digits, since the displays take no more and the comparisons would fail.
// If the setting is expected to show a message, a MessageCatcher must be alive before the call.
void tst_Route::setRoute(const QString &route, const QString &section)
{
    press(QStringLiteral("R") + route + QStringLiteral("S") + section);
    QCOMPARE(m_ctl->Label2[0]->text(), route);
    QCOMPARE(m_ctl->Label2[2]->text(), section);
    QTest::mouseClick(m_ctl->Command1[1], Qt::LeftButton);
    settle();
}

// The wait keeps the event loop running until the session is free or the time limit of QTRY_VERIFY
// ends it. The pump after it handles what was still queued at that moment.
void tst_Route::settle()
{
    QTRY_VERIFY(!m_startup->session().busy());
    QCoreApplication::processEvents();
}

// The type is compared as well, because a text such as "203" would convert to the same number. A
// fromCell above 72 checks nothing, so callers with high sections test the cells in another way.
void tst_Route::checkRow(int row, int fromCell)
{
    for (int i = fromCell; i <= 72; ++i) {
        QCOMPARE(cell(i).toInt(), int(cellValue(row, i)));
        QCOMPARE(cell(i).typeId(), QMetaType::Short);
    }
}

void tst_Route::keypadStartsOnSectionAndKeepsLimits()
{
    // Nothing has chosen a field yet: digits go to the section display.
    press(QStringLiteral("12"));
    QCOMPARE(m_ctl->Label2[0]->text(), QString());
    QCOMPARE(m_ctl->Label2[2]->text(), QStringLiteral("12"));
    // Six digits are typed and five stay: the route display ignores the rest. The section keeps
    // its 12, so R changed the field and touched nothing else.
    press(QStringLiteral("R111111"));
    QCOMPARE(m_ctl->Label2[0]->text(), QStringLiteral("11111"));
    QCOMPARE(m_ctl->Label2[2]->text(), QStringLiteral("12"));
    // The section key empties its field first. Had the old 12 stayed, the display would end as 125
    // and not 555.
    press(QStringLiteral("S5555"));
    QCOMPARE(m_ctl->Label2[2]->text(), QStringLiteral("555"));
    QCOMPARE(m_ctl->Label2[0]->text(), QStringLiteral("11111"));
    // The key alone is enough to clear the field; no digit has to follow.
    press(QStringLiteral("R"));
    QCOMPARE(m_ctl->Label2[0]->text(), QString());
}

void tst_Route::frameSwitchOnTheFrameSurfaceOnly()
{
    QFrame *pad = m_ctl->Frame1[1];
    QFrame *lists = m_ctl->Frame1[0];
    // A point that both frames cover, so whichever frame is on top answers for it.
    const QPoint probe = pad->geometry().center();
    // childAt() returns the innermost widget at the point, often a button or a label inside the
    // frame, so being a descendant of the frame counts as well.
    auto inFront = [&](QFrame *f) {
        QWidget *w = m_ctl->childAt(probe);
        return w == f || f->isAncestorOf(w);
    };
    QVERIFY(inFront(pad));
    QCOMPARE(m_startup->route().EntryFrame, qint16(0));

    // A double-click on a control inside the frame is the control's.
    QTest::mouseDClick(m_ctl->Label2[0], Qt::LeftButton);
    QVERIFY(inFront(pad));

    // An empty spot of the keypad frame, below the reset button.
    const QPoint bare(4, pad->height() - 3);
    // Guards the test itself: if a later layout put a control on this spot, the double-click would
    // no longer reach the frame.
    QVERIFY(!pad->childAt(bare));
    QTest::mouseDClick(pad, Qt::LeftButton, {}, bare);
    QCOMPARE(m_startup->route().EntryFrame, qint16(1));
    QVERIFY(inFront(lists));

    QTest::mouseDClick(m_ctl->Label6, Qt::LeftButton);
    QVERIFY(inFront(lists));
    // The spot is checked again for this frame, since its controls are placed differently.
    QVERIFY(!lists->childAt(bare));
    QTest::mouseDClick(lists, Qt::LeftButton, {}, bare);
    QCOMPARE(m_startup->route().EntryFrame, qint16(0));
    QVERIFY(inFront(pad));

    // The settings restore runs the same switch.
    m_ctl->Frame1_DblClick(1);
    QCOMPARE(m_startup->route().EntryFrame, qint16(1));
    QVERIFY(inFront(lists));
    // Ends with the keypad in front, as the test found it.
    m_ctl->Frame1_DblClick(0);
    QVERIFY(inFront(pad));
}

void tst_Route::listFrameUsesTheLists()
{
    writeRoute(QStringLiteral("7.hy3"), 6);
    writeRoute(QStringLiteral("45.hy3"), 6);
    // Gives the keypad a different but valid entry. If the reset button of the lists read the
    // keypad by mistake, the test would see route 45 and not 00007.
    press(QStringLiteral("R45S1"));
    const char *route = "00007";
    // One list per digit, and row n stands for the digit n.
    for (int i = 0; i < 5; ++i)
        m_ctl->List2[size_t(i)]->setCurrentRow(route[i] - '0');
    // With List3(0) at 0 and List3(2) at 3 the section reads 3; the unselected middle list counts
    // for nothing.
    m_ctl->List3[0]->setCurrentRow(0);
    // List3(1) keeps no selection and adds nothing.
    m_ctl->List3[2]->setCurrentRow(3);
    QTest::mouseClick(m_ctl->Command1[0], Qt::LeftButton);
    settle();
    QCOMPARE(m_startup->route().RouteText, QStringLiteral("00007"));
    QCOMPARE(m_startup->route().SectionNo, qint16(3));
    QCOMPARE(m_startup->route().StopCount, qint16(6));

    // And the keypad's reset the keypad, whatever the lists hold.
    QTest::mouseClick(m_ctl->Command1[1], Qt::LeftButton);
    settle();
    QCOMPARE(m_startup->route().RouteText, QStringLiteral("45"));
    QCOMPARE(m_startup->route().SectionNo, qint16(1));
    // Removes the selections so that later tests do not find digits chosen here.
    for (QListWidget *l : m_ctl->List2)
        l->clearSelection();
    for (QListWidget *l : m_ctl->List3)
        l->clearSelection();
}

void tst_Route::routeEntryReadsFileWithoutLeadingZeros_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("as written") << QStringLiteral("45.hy3");
    QTest::newRow("other letter case") << QStringLiteral("45.HY3");
}

void tst_Route::routeEntryReadsFileWithoutLeadingZeros()
{
    QFETCH(QString, fileName);
    // An earlier test writes 45.hy3. If it stayed, the row with the other letter case would pass
    // by reading that file.
    QFile::remove(QStringLiteral("45.hy3"));
    writeRoute(fileName, 8);
    // The file is looked up without the zeros, as 45, while RouteText keeps the five characters as
    // typed.
    setRoute(QStringLiteral("00045"), QStringLiteral("002"));
    QCOMPARE(m_startup->route().RouteText, QStringLiteral("00045"));
    QCOMPARE(m_startup->route().SectionNo, qint16(2));
    QCOMPARE(m_startup->route().StopCount, qint16(8));
    // Section 2 starts the route at its own stop, and since CurrentStop counts from 0 that is 1.
    // The cells then hold row 2.
    QCOMPARE(m_startup->route().CurrentStop, qint16(1));
    QCOMPARE(m_startup->route().FareTable[8].name, QStringLiteral("停留所8"));
    // The table is indexed from 1, so the eighth record is the last one filled and entry 9 lies
    // just behind it.
    QVERIFY(m_startup->route().FareTable[9].name.isEmpty());
    // Cells below the section receive no fare but a real qint16 zero, so this compares the type as
    // well as the number.
    QCOMPARE(cell(1), QVariant::fromValue<qint16>(0));
    checkRow(2, 2);
    QVERIFY(m_ctl->Command2[0]->isEnabled());
    QVERIFY(m_ctl->Command2[1]->isEnabled());
    QVERIFY(m_ctl->Check1->isEnabled());
    // Removed under the name it was written with, so it cannot answer for the other data row.
    QVERIFY(QFile::remove(fileName));
}

void tst_Route::sectionIsHeldTo1To300_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("expected");
    // Both ends are clamped: 000 and an empty entry become 1, and 999 becomes 300.
    QTest::newRow("000") << QStringLiteral("000") << 1;
    QTest::newRow("empty") << QString() << 1;
    QTest::newRow("999") << QStringLiteral("999") << 300;
    QTest::newRow("300") << QStringLiteral("300") << 300;
    QTest::newRow("017") << QStringLiteral("017") << 17;
}

void tst_Route::sectionIsHeldTo1To300()
{
    QFETCH(QString, section);
    QFETCH(int, expected);
    // A full table accepts every section.
    if (!QFile::exists(QStringLiteral("301.hy3")))
        writeRoute(QStringLiteral("301.hy3"), 301);
    // A refused setting would open a box here; the catcher closes it so that the test fails on the
    // next check and does not hang.
    MessageCatcher messages;
    setRoute(QStringLiteral("301"), section);
    QVERIFY(messages.caught.isEmpty());
    QCOMPARE(m_startup->route().SectionNo, qint16(expected));
    // The start follows the clamped value and not the typed one: 999 gives section 300 and
    // CurrentStop 299.
    QCOMPARE(m_startup->route().CurrentStop, qint16(expected - 1));
    QCOMPARE(m_startup->route().StopCount, qint16(301));
    // Section 300 lies above all 72 cells, so there are no fares to compare.
    if (expected <= 72)
        checkRow(expected, expected);
}

void tst_Route::lampTestShowsEightsWhileHeld()
{
    writeRoute(QStringLiteral("3.hy3"), 4);
    // Long enough for the look at 100 ms to fall well inside the hold.
    m_startup->route().LampTestMs = 300;
    int eights = 0, litCells = 0, fullEights = 0, full = 0;
    bool held = false;
    // The values are only collected here and judged after the setting. A QVERIFY in the lambda
    // would return from the lambda and not from the test.
    QTimer::singleShot(100, this, [&] {
        // Inside the hold: the route is read, every cell lit, the stop not shown yet.
        held = m_startup->route().StopCount == 4 && !m_ctl->Command2[1]->isEnabled();
        // Cell 1 gives the measure. If the other cells light the same number of pixels, they all
        // show the same full figure.
        full = litPixels(m_panel->Degit[1]);
        for (int i = 1; i <= 72; ++i) {
            eights += cell(i) == QVariant(QStringLiteral("8888")) ? 1 : 0;
            litCells += litPixels(m_panel->Degit[i]) > 0 ? 1 : 0;
            fullEights += litPixels(m_panel->Degit[i]) == full ? 1 : 0;
        }
    });
    // Switched off beforehand, so that finding the step button on at the end proves that the
    // setting enabled it, and finding it off during the hold proves that this comes later.
    m_ctl->Command2[0]->setEnabled(false);
    m_ctl->Command2[1]->setEnabled(false);
    setRoute(QStringLiteral("3"), QStringLiteral("1"));
    QVERIFY(held);
    QCOMPARE(eights, 72);
    QCOMPARE(litCells, 72);
    QCOMPARE(fullEights, 72);
    checkRow(1, 1);
    // After the hold the fares replace the eights: 105 lights three digits, fewer segments.
    QVERIFY(litPixels(m_panel->Degit[5]) > 0);
    QVERIFY(litPixels(m_panel->Degit[5]) < full);
    QVERIFY(m_ctl->Command2[1]->isEnabled());
}

void tst_Route::refusedSettingKeepsThePreviousRoute_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message"); // empty: the reader's own description

    // Five good records are the base for the damaged files below.
    const QByteArray five = DataIo::EncodeFareFile(routeRecords(5));
    QByteArray truncated = five;
    // Seven bytes off the end leave the last record incomplete, while the count at the front still
    // promises five.
    truncated.chop(7);
    QByteArray negative = five;
    // The file starts with the record count in two bytes. Both set to FF make it -1 as a signed
    // 16-bit number.
    negative[0] = char(0xFF);
    negative[1] = char(0xFF);
    const QString sectionMessage = QStringLiteral(
        "指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい.");

    // A null QByteArray means that no file is written at all, unlike an array that has bytes in
    // it.
    QTest::newRow("missing") << QStringLiteral("99") << QStringLiteral("1") << QByteArray()
                             << QStringLiteral("指定した系統のデータがありません...");
    QTest::newRow("count 0") << QStringLiteral("98") << QStringLiteral("1") << QByteArray("\0\0", 2)
                             << QStringLiteral(
                                    "指定した系統はデータの数が0(未登録)の可能性があります...");
    // The section must be smaller than the number of stops: 5 of 5 is refused, while 300 of 301 is
    // accepted in the section test.
    QTest::newRow("section 5 of 5")
        << QStringLiteral("97") << QStringLiteral("5") << five << sectionMessage;
    // With a count of -1 even section 1 is too large, so this ends in the same message as a
    // section out of range.
    QTest::newRow("negative count")
        << QStringLiteral("96") << QStringLiteral("1") << negative << sectionMessage;
    QTest::newRow("truncated") << QStringLiteral("95") << QStringLiteral("2") << truncated
                               << QString();
    // One record more than the largest table that the section test loads without a message.
    QTest::newRow("302 records") << QStringLiteral("94") << QStringLiteral("2")
                                 << DataIo::EncodeFareFile(routeRecords(302)) << QString();
}

void tst_Route::refusedSettingKeepsThePreviousRoute()
{
    QFETCH(QString, route);
    QFETCH(QString, section);
    QFETCH(QByteArray, file);
    QFETCH(QString, message);

    writeRoute(QStringLiteral("10.hy3"), 10);
    setRoute(QStringLiteral("10"), QStringLiteral("3"));
    // One step on, so that the stop to be kept (3) differs from the one where the setting began
    // (2).
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(m_startup->route().CurrentStop, qint16(3));

    // isNull() and not isEmpty() decides, matching the null array of the missing-file row.
    if (!file.isNull())
        writeFile(route + QStringLiteral(".hy3"), file);
    // For damaged files the expected text is taken from the parser, so its wording is not repeated
    // here. The test also checks that the parser really gives a reason.
    if (message.isEmpty()) {
        const auto parsed = DataIo::ParseFareRecords(file);
        QVERIFY(std::holds_alternative<DataIo::FareFileError>(parsed));
        message = std::get<DataIo::FareFileError>(parsed).message;
        QVERIFY(!message.isEmpty());
    }
    // Created after the good route is set, so that exactly one message can be counted for the
    // refused one.
    MessageCatcher messages;
    setRoute(route, section);
    QCOMPARE(messages.caught.size(), 1);
    const Caught &m = messages.caught.first();
    QCOMPARE(m.text, message);
    QCOMPARE(m.icon, QMessageBox::NoIcon);
    QCOMPARE(m.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(m.title, QGuiApplication::applicationDisplayName());

    // The entry is taken, the route is not.
    QCOMPARE(m_startup->route().RouteText, route);
    QCOMPARE(m_startup->route().StopCount, qint16(10));
    QCOMPARE(m_startup->route().CurrentStop, qint16(3));
    QCOMPARE(m_startup->route().FareTable[10].name, QStringLiteral("停留所10"));
    checkRow(4, 3);
    // Twelve clicks on a route of ten stops: the old table still sets the end, and the position
    // halts at 9.
    for (int i = 0; i < 12; ++i)
        QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(m_startup->route().CurrentStop, qint16(9));
    // The refused section stays the first cell that receives fares.
    QCOMPARE(m_startup->route().SectionNo, fare::routesetting::SectionNumber(section));
    checkRow(10, m_startup->route().SectionNo);
    // Stepping through the kept route brings up no further message.
    QCOMPARE(messages.caught.size(), 1);
    if (!file.isNull())
        QFile::remove(route + QStringLiteral(".hy3"));
}

void tst_Route::steppingStopsAtBothEnds()
{
    writeRoute(QStringLiteral("10.hy3"), 10);
    setRoute(QStringLiteral("10"), QStringLiteral("3"));
    checkRow(3, 3);
    // Stepping back may go below the section where the setting began. The section limits which
    // cells are filled, not which stops can be reached.
    QTest::mouseClick(m_ctl->Command2[0], Qt::LeftButton);
    checkRow(2, 3);
    QTest::mouseClick(m_ctl->Command2[0], Qt::LeftButton);
    checkRow(1, 3);
    QCOMPARE(m_startup->route().CurrentStop, qint16(0));
    // Already at the first stop: the click changes neither the position nor the cells.
    QTest::mouseClick(m_ctl->Command2[0], Qt::LeftButton);
    QCOMPARE(m_startup->route().CurrentStop, qint16(0));
    checkRow(1, 3);
    for (int row = 2; row <= 10; ++row) {
        QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
        checkRow(row, 3);
    }
    // Row 10 is the last, at CurrentStop 9, and one more click must not run past the table.
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(m_startup->route().CurrentStop, qint16(9));
    checkRow(10, 3);
}

void tst_Route::cellsBelowTheSectionKeepZero_data()
{
    QTest::addColumn<int>("section");
    QTest::newRow("section 5") << 5;
    QTest::newRow("section 80, above every cell") << 80;
}

void tst_Route::cellsBelowTheSectionKeepZero()
{
    QFETCH(int, section);
    writeRoute(QStringLiteral("100.hy3"), 100);
    setRoute(QStringLiteral("100"), QString::number(section));
    for (int step = 0; step < 3; ++step) {
        // The limit of 73 keeps the loop within the 72 cells. Section 5 checks cells 1 to 4,
        // section 80 checks all 72.
        for (int i = 1; i < std::min(section, 73); ++i)
            QCOMPARE(cell(i), QVariant::fromValue<qint16>(0));
        if (section <= 72)
            checkRow(section + step, section);
        QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    }
    // The setting starts at section - 1 and three steps follow, so section 5 ends at 7. For
    // section 80 this shows that the position moves although no cell changes.
    QCOMPARE(m_startup->route().CurrentStop, qint16(section + 2));
}

void tst_Route::lateNightDoublesAtTheNextUpdate()
{
    // All three stops carry the same first six values, so a change in those cells after a step
    // comes from the late-night switch and not from the new stop.
    std::vector<StopRecord> records = routeRecords(3);
    for (StopRecord &r : records) {
        r.values[0] = 230;
        r.values[1] = -1;
        r.values[2] = 0;
        r.values[3] = 20000;
        r.values[4] = -20000;
        r.values[5] = 16383;
    }
    writeFile(QStringLiteral("23.hy3"), DataIo::EncodeFareFile(records));
    setRoute(QStringLiteral("23"), QStringLiteral("1"));
    QCOMPARE(cell(1).toInt(), 230);

    // Ticking it shows nothing until the next update.
    m_ctl->Check2->click();
    QVERIFY(m_ctl->Check2->isChecked());
    QCOMPARE(cell(1).toInt(), 230);
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    // 230 becomes 460, while -1 stays as it is and is not doubled to -2. 20000 and -20000 would
    // leave the qint16 range at 40000 and -40000 and are held at its ends. 16383 is the largest
    // value that doubles without being held: 32766.
    const int expected[] = {460, -1, 0, 32767, -32768, 32766};
    for (int i = 1; i <= 6; ++i) {
        QCOMPARE(cell(i).toInt(), expected[i - 1]);
        QCOMPARE(cell(i).typeId(), QMetaType::Short);
    }
    // An ordinary cell for comparison: row 2 has 207 there, shown as 414.
    QCOMPARE(cell(7).toInt(), 2 * cellValue(2, 7));
    // Switching off works in the same delayed way, hence the step before the fare is compared.
    m_ctl->Check2->click();
    QTest::mouseClick(m_ctl->Command2[0], Qt::LeftButton);
    QCOMPARE(cell(1).toInt(), 230);
}

QImage tst_Route::nameDots(const QString &name)
{
    // The same control draws the reference picture, so font, colour and layout match what the test
    // compares with. Save the picture under test before calling this, because it is overwritten.
    m_panel->ChimeiCtl->SetChimei(name);
    // copy() makes a picture of its own that later drawing on the canvas cannot change.
    return m_panel->ChimeiCtl->canvas().copy();
}

void tst_Route::queuedClicksKeepNameAndFaresTogether_data()
{
    QTest::addColumn<QString>("action"); // F forward, B back, R reset with section 2
    QTest::addColumn<QString>("queued"); // clicks made while its sound plays: F, B, C clear
    QTest::addColumn<int>("shown");      // row shown afterwards; 0 for a cleared display
    QTest::addColumn<int>("restored");   // row the restore shows

    // The route starts at row 3 in every case. Here the clicked step shows row 4 and the queued
    // one row 5, so neither is lost.
    QTest::newRow("second step") << "F"
                                 << "F" << 5 << 5;
    // From 3 back to 2 and forward to 3 again: the two steps must run one after the other and in
    // this order.
    QTest::newRow("back then forward") << "B"
                                       << "F" << 3 << 3;
    QTest::newRow("three steps") << "F"
                                 << "FF" << 6 << 6;
    // The step to row 4 counts although the display is cleared in the middle of it, so the restore
    // shows 4 and not 3.
    QTest::newRow("clear during a step") << "F"
                                         << "C" << 0 << 4;
    QTest::newRow("step then clear during a step") << "F"
                                                   << "FC" << 0 << 5;
    // Here the reset with section 2 is the running action, so the restore has to show row 2 of the
    // new setting.
    QTest::newRow("clear during the lamp test") << "R"
                                                << "C" << 0 << 2;
    QTest::newRow("step during the lamp test") << "R"
                                               << "F" << 3 << 3;
}

void tst_Route::queuedClicksKeepNameAndFaresTogether()
{
    QFETCH(QString, action);
    QFETCH(QString, queued);
    QFETCH(int, shown);
    QFETCH(int, restored);
    // Maps a letter of the data table to its control. R is the default case and gives the keypad's
    // reset button.
    auto button = [this](QChar c) -> QWidget * {
        switch (c.unicode()) {
        case u'F':
            return m_ctl->Command2[1];
        case u'B':
            return m_ctl->Command2[0];
        case u'C':
            return m_ctl->Check1;
        default:
            return m_ctl->Command1[1];
        }
    };
    frmOption *o = m_startup->options();
    // Field 0 is the sound of the route setting and field 7 that of a step. Without a file name in
    // them there would be no sound to hang the clicks on.
    o->txtSelectSound[0]->setText(QStringLiteral("routeset.wav"));
    o->txtSelectSound[7]->setText(QStringLiteral("step.wav"));
    o->Option6[0]->setChecked(true); // the step waits for its sound
    m_ctl->setSoundPlayer(&queueClicksOnSound);
    // Names that differ in every unit, so the dots tell which stop is named.
    std::vector<StopRecord> records = routeRecords(10);
    // Full-width digits: row 3 is named 第３停, and row 10 ends up with ０ because of the remainder.
    for (int r = 1; r <= 10; ++r)
        records[size_t(r - 1)].name =
            QStringLiteral("第") + QChar(0xFF10 + r % 10) + QStringLiteral("停");
    writeFile(QStringLiteral("10.hy3"), DataIo::EncodeFareFile(records));
    // Nothing is armed yet, so the sound of this first setting queues no clicks.
    setRoute(QStringLiteral("10"), QStringLiteral("3"));
    checkRow(3, 3);
    if (action == u"R")
        press(QStringLiteral("S2"));

    // The route setting plays in slot S1 and a step in S2. The slot is armed after the keypad has
    // been used, since key sounds go to S1 too.
    g_armedSlot = action == u"R" ? QStringLiteral("S1") : QStringLiteral("S2");
    for (QChar c : queued)
        g_queued << button(c);
    QTest::mouseClick(button(action[0]), Qt::LeftButton);
    // Without this check the test could pass although the sound was not played and no click was
    // ever queued.
    QVERIFY(g_queued.isEmpty());
    QCoreApplication::processEvents();
    settle();

    const int section = m_startup->route().SectionNo;
    // Saved at once, because both the restore and nameDots() draw on the same canvas.
    const QImage dotsShown = m_panel->ChimeiCtl->canvas().copy();
    if (shown == 0) {
        // Cleared means that cells and name are dark and the controls are locked, all at the same
        // time. A late update that lit a part of the panel again would show here.
        QVERIFY(m_ctl->Check1->isChecked());
        for (int i = 1; i <= 72; ++i)
            QCOMPARE(litPixels(m_panel->Degit[i]), 0);
        QCOMPARE(dots(m_panel->ChimeiCtl), 0);
        QVERIFY(!m_ctl->Command2[0]->isEnabled());
        QVERIFY(!m_ctl->Command2[1]->isEnabled());
        QVERIFY(!m_ctl->Frame1[1]->isEnabled());
        // The restore is part of the case: it must show the stop that the last finished step
        // reached.
        QTest::mouseClick(m_ctl->Check1, Qt::LeftButton);
        QVERIFY(!m_ctl->Check1->isChecked());
    } else {
        QVERIFY(!m_ctl->Check1->isChecked());
    }
    const int row = shown == 0 ? restored : shown;
    QCOMPARE(m_startup->route().CurrentStop + 1, row);
    checkRow(row, section);
    QVERIFY(m_ctl->Command2[1]->isEnabled());
    if (shown != 0) {
        QCOMPARE(dotsShown, nameDots(m_startup->route().FareTable[row].name));
        // The neighbouring name must give other dots, or the comparison above would prove nothing.
        QVERIFY(dotsShown != nameDots(m_startup->route().FareTable[row - 1].name));
    } else {
        QVERIFY(dots(m_panel->ChimeiCtl) > 0);
        // After a restore the name has to belong to the same row as the fares checked above.
        QCOMPARE(m_panel->ChimeiCtl->canvas(), nameDots(m_startup->route().FareTable[row].name));
    }
}

void tst_Route::unreadableFareFileGivesTheReason_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("a folder of that name") << true;
    QTest::newRow("no read permission") << false;
}

void tst_Route::unreadableFareFileGivesTheReason()
{
    QFETCH(bool, folder);
    const QString name = QStringLiteral("88.hy3");
    if (folder) {
        QVERIFY(QDir().mkdir(name));
    } else {
        writeRoute(name, 4);
        // Write permission alone: the file is found, but opening it for reading fails.
        QVERIFY(QFile::setPermissions(name, QFileDevice::WriteOwner));
    }
    // Runs on every way out, the skip included. Permissions come back first. After that remove()
    // deals with the file and rmdir() with the folder, and the one that does not apply simply
    // fails.
    auto cleanUp = qScopeGuard([&] {
        QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(name);
        QDir().rmdir(name);
    });
    // A trial open tells whether the case can be tested at all, as a superuser reads files
    // whatever their permissions say. The error text of this attempt is also the reason expected
    // later.
    QFile probe(name);
    if (probe.open(QIODevice::ReadOnly))
        QSKIP("this user reads files without read permission");
    // A folder is refused before it is opened as a file, with the system's word for it.
    const QString reason = folder ? qt_error_string(EISDIR) : probe.errorString();
    QVERIFY(!reason.isEmpty());

    writeRoute(QStringLiteral("10.hy3"), 10);
    setRoute(QStringLiteral("10"), QStringLiteral("3"));
    MessageCatcher messages;
    setRoute(QStringLiteral("88"), QStringLiteral("1"));
    QCOMPARE(messages.caught.size(), 1);
    const QString text = messages.caught.first().text;
    // A file that is there but cannot be read must not be reported as missing.
    QVERIFY2(text != QStringLiteral("指定した系統のデータがありません..."), qPrintable(text));
    QVERIFY2(text.contains(reason) && text.contains(name), qPrintable(text));
    QCOMPARE(messages.caught.first().icon, QMessageBox::NoIcon);
    // Refused like any other read failure: the previous route stays.
    QCOMPARE(m_startup->route().StopCount, qint16(10));
    checkRow(3, 3);
}

void tst_Route::routeWithoutAnnouncementsKeepsTheTapeOff()
{
    FakeEngine *engine = nullptr;
    // The factory hands a new engine over to the tape and leaves its address in the local pointer,
    // through which the test sees what was spoken.
    m_ctl->Tape().InitSpeech(m_startup->session().tapeHost(),
                             [&engine]() -> std::unique_ptr<sound::SpeechEngine> {
                                 auto e = std::make_unique<FakeEngine>();
                                 engine = e.get();
                                 return e;
                             });
    // The second field of a line is the step flag: 1 asks for a data step together with the
    // announcement. The capital T in the name also shows that the letter case of the file does not
    // matter.
    writeFile(QStringLiteral("31Tp.csv"),
              codec::toCp932(QStringLiteral("次は、一丁目です。,1,0\r\n"
                                            "次は、二丁目です。,1,0\r\n")));
    writeRoute(QStringLiteral("31.hy3"), 6);
    writeRoute(QStringLiteral("32.hy3"), 6);
    // Makes sure that route 32 has no announcements, whatever was in the folder before.
    QFile::remove(QStringLiteral("32tp.csv"));
    setRoute(QStringLiteral("31"), QStringLiteral("1"));
    QVERIFY(m_ctl->cmdTapeNext->isEnabled());

    setRoute(QStringLiteral("32"), QStringLiteral("1"));
    QVERIFY(!m_ctl->grpM_Tape->isEnabled());
    QCOMPARE(m_ctl->Tape().AnnouncementCount, 0);
    // The restore does not bring route 31's texts back.
    QTest::mouseClick(m_ctl->Check1, Qt::LeftButton);
    QTest::mouseClick(m_ctl->Check1, Qt::LeftButton);
    QVERIFY(!m_ctl->Check1->isChecked());
    QVERIFY(!m_ctl->grpM_Tape->isEnabled());
    QVERIFY(!m_ctl->cmdTapeNext->isEnabled());
    // Called directly, because a click on the disabled button would not arrive. The handler itself
    // must do nothing when no texts are loaded: no speech and no data step.
    m_ctl->cmdTapeNext_Click();
    QVERIFY(engine->spoken.isEmpty());
    QCOMPARE(m_startup->route().CurrentStop, qint16(0));

    // A route with a file enables it again.
    setRoute(QStringLiteral("31"), QStringLiteral("1"));
    QVERIFY(m_ctl->cmdTapeNext->isEnabled());
    // Removed so that no later setting of route 31 finds it.
    QFile::remove(QStringLiteral("31Tp.csv"));
}

void tst_Route::announcementFaultIsShownOnce()
{
    writeFile(QStringLiteral("33tp.csv"),
              codec::toCp932(QStringLiteral("次は、一丁目です。,1,0\r\n次は、二丁目です。\r\n")));
    writeRoute(QStringLiteral("33.hy3"), 6);
    auto removeFiles = qScopeGuard([] {
        QFile::remove(QStringLiteral("33tp.csv"));
        QFile::remove(QStringLiteral("33.hy3"));
    });
    MessageCatcher messages;
    setRoute(QStringLiteral("33"), QStringLiteral("1"));
    QCOMPARE(messages.caught.size(), 1);
    const QString text = messages.caught.first().text;
    QVERIFY2(text.contains(QStringLiteral("2 行目")) && text.contains(QStringLiteral("33tp.csv")),
             qPrintable(text));
    QCOMPARE(messages.caught.first().icon, QMessageBox::NoIcon);
    // The route is set all the same, without its tape; the next setting says nothing again.
    QCOMPARE(m_startup->route().StopCount, qint16(6));
    QVERIFY(!m_ctl->cmdTapeNext->isEnabled());
    // The same route again: the count of messages stays at 1, so the fault is remembered beyond a
    // single setting.
    setRoute(QStringLiteral("33"), QStringLiteral("1"));
    QCOMPARE(messages.caught.size(), 1);
}

void tst_Route::keysDoWhatClicksDo_data()
{
    // The same keys must work from each of these windows, so each row repeats the whole test with
    // another one in front.
    QTest::addColumn<QString>("window");
    QTest::newRow("console in front") << QStringLiteral("console");
    QTest::newRow("panel in front") << QStringLiteral("panel");
    QTest::newRow("LCD display in front") << QStringLiteral("lcd");
}

void tst_Route::keysDoWhatClicksDo()
{
    QFETCH(QString, window);
    FakeEngine *engine = nullptr;
    m_ctl->Tape().InitSpeech(m_startup->session().tapeHost(),
                             [&engine]() -> std::unique_ptr<sound::SpeechEngine> {
                                 auto e = std::make_unique<FakeEngine>();
                                 engine = e.get();
                                 return e;
                             });
    frmOption *o = m_startup->options();
    o->txtSelectSound[0]->setText(QStringLiteral("routeset.wav"));
    o->txtSelectSound[1]->setText(QStringLiteral("key.wav"));
    o->txtSelectSound[7]->setText(QStringLiteral("step.wav"));
    m_ctl->setSoundPlayer(&recordSound);
    writeRoute(QStringLiteral("45.hy3"), 6);
    writeFile(QStringLiteral("45tp.csv"), codec::toCp932(QStringLiteral("一,0,0\r\n二,1,0\r\n")));
    auto removeFiles = qScopeGuard([] { QFile::remove(QStringLiteral("45tp.csv")); });

    m_ctl->show();
    m_panel->show();
    // The LCD display is a window of its own and is reached through the display styles.
    QWidget *lcd = &m_startup->displayStyles()->lcdPanel();
    QWidget *front = window == u"panel" ? m_panel : window == u"lcd" ? lcd : m_ctl;
    front->show();
    // Hidden again on every way out, so the other tests do not run with the LCD window open.
    auto hideLcd = qScopeGuard([lcd] { lcd->hide(); });
    front->activateWindow();
    // Shortcuts are matched against the active window, and activation takes time on many systems.
    // Keys sent too early would be lost.
    QVERIFY(QTest::qWaitForWindowActive(front));
    // Every key goes to the window in front and not to the console's buttons, so it reaches them
    // through the shortcuts.
    auto key = [front](Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(front, k, m); };
    // The three sounds that can occur here. Comparing whole lists shows that a key causes the
    // sound of its click once and no other.
    const Played keySound{QStringLiteral("key.wav"), QStringLiteral("S1"), 0};
    const Played routeSet{QStringLiteral("routeset.wav"), QStringLiteral("S1"), 0};
    const Played step{QStringLiteral("step.wav"), QStringLiteral("S2"), 0};

    // 系統 4 5, 区間 2 on the keypad's keys, then リセット.
    key(Qt::Key_R);
    key(Qt::Key_4);
    key(Qt::Key_5, Qt::KeypadModifier);
    // The asterisk is the section key. Here and for the 5 the keypad modifier stands for the
    // numeric block of the keyboard.
    key(Qt::Key_Asterisk, Qt::KeypadModifier);
    key(Qt::Key_2);
    QCOMPARE(m_ctl->Label2[0]->text(), QStringLiteral("45"));
    QCOMPARE(m_ctl->Label2[2]->text(), QStringLiteral("2"));
    // Five keys so far (R, 4, 5, asterisk and 2), each with one key sound.
    QCOMPARE(g_played, QList<Played>(5, keySound));
    g_played.clear();
    key(Qt::Key_Return);
    settle();
    QCOMPARE(m_startup->route().StopCount, qint16(6));
    QCOMPARE(m_startup->route().CurrentStop, qint16(1));
    QCOMPARE(g_played, QList<Played>{routeSet});

    // Stepping, with the step sound of a click.
    g_played.clear();
    // From stop 1, the arrow and PageDown each go one forward to 3, which is row 4.
    key(Qt::Key_Right);
    key(Qt::Key_PageDown);
    QCOMPARE(m_startup->route().CurrentStop, qint16(3));
    checkRow(4, 2);
    key(Qt::Key_Left);
    key(Qt::Key_PageUp);
    key(Qt::Key_PageUp);
    QCOMPARE(m_startup->route().CurrentStop, qint16(0));
    key(Qt::Key_PageUp); // at the first stop: nothing, no sound
    // Two steps forward and three back make five sounds; the sixth press backwards had nowhere to
    // go.
    QCOMPARE(g_played, QList<Played>(5, step));

    // The tape: the second entry asks for a data step; Esc stops the speech.
    key(Qt::Key_N);
    key(Qt::Key_N);
    // The flags in the file are 0 and 1, so of two announcements only the second moves the route,
    // from stop 0 to 1.
    QCOMPARE(engine->spoken, (QStringList{QStringLiteral("一"), QStringLiteral("二")}));
    QCOMPARE(m_startup->route().CurrentStop, qint16(1));
    // Going back speaks the first entry again, the third text in all.
    key(Qt::Key_B);
    QCOMPARE(engine->spoken.size(), 3);
    // The engine may have been stopped before, so the Escape key is measured as one more than now.
    const int stops = engine->stops;
    key(Qt::Key_Escape);
    QCOMPARE(engine->stops, stops + 1);

    // Display clear: the keys of disabled buttons do nothing, as their clicks do.
    key(Qt::Key_Delete);
    QVERIFY(m_ctl->Check1->isChecked());
    g_played.clear();
    // Noted so that the digit keys below can be shown to leave the section as it was.
    const QString shown = m_ctl->Label2[2]->text();
    for (Qt::Key k : {Qt::Key_Right, Qt::Key_Left, Qt::Key_1, Qt::Key_R, Qt::Key_N, Qt::Key_Return})
        key(k);
    QCOMPARE(m_startup->route().CurrentStop, qint16(1));
    QCOMPARE(m_ctl->Label2[2]->text(), shown);
    QVERIFY(g_played.isEmpty());
    QCOMPARE(engine->spoken.size(), 3);
    // The same key restores the display, and the route is still at the stop where it was cleared.
    key(Qt::Key_Delete);
    QVERIFY(!m_ctl->Check1->isChecked());
    checkRow(2, 2);

    // With the digit lists in front the keypad cannot be reached, by key either.
    m_ctl->Frame1_DblClick(1);
    key(Qt::Key_7);
    QCOMPARE(m_ctl->Label2[2]->text(), shown);
    QVERIFY(g_played.isEmpty());
    m_ctl->Frame1_DblClick(0);

    // The tooltips name the keys.
    QVERIFY(m_ctl->Command2[1]->toolTip().contains(QStringLiteral("PageDown")));
    QVERIFY(m_ctl->Command2[0]->toolTip().contains(QStringLiteral("PageUp")));
    QVERIFY(m_ctl->CommandButton1[7]->toolTip().contains(QStringLiteral("7")));
    QVERIFY(m_ctl->Check1->toolTip().contains(QStringLiteral("Delete")));
    QVERIFY(m_ctl->cmdTapeStop->toolTip().contains(QStringLiteral("Esc")));
}

void tst_Route::clearThenRestoreShowsTheSameStop_data()
{
    QTest::addColumn<bool>("speech");
    QTest::newRow("with speech") << true;
    QTest::newRow("without speech") << false;
}

void tst_Route::clearThenRestoreShowsTheSameStop()
{
    QFETCH(bool, speech);
    m_ctl->Tape().InitSpeech(m_startup->session().tapeHost(),
                             [speech]() -> std::unique_ptr<sound::SpeechEngine> {
                                 // Returning no engine stands for a machine without speech, where
                                 // the tape buttons have to stay off.
                                 if (speech)
                                     return std::make_unique<FakeEngine>();
                                 return nullptr;
                             });
    writeRoute(QStringLiteral("10.hy3"), 10);
    writeFile(QStringLiteral("10tp.csv"),
              codec::toCp932(QStringLiteral("次は、一丁目です。,0,0\r\n")));
    setRoute(QStringLiteral("10"), QStringLiteral("1"));
    // The announcements are already loaded. With the file gone, the restore must manage with what
    // is in memory, and later settings of route 10 find no texts.
    QFile::remove(QStringLiteral("10tp.csv"));
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    checkRow(4, 1);

    // Shows that there was a name to clear, or the zero below would mean nothing.
    QVERIFY(dots(m_panel->ChimeiCtl) > 0);

    QTest::mouseClick(m_ctl->Check1, Qt::LeftButton);
    QVERIFY(m_ctl->Check1->isChecked());
    for (int i = 1; i <= 72; ++i) {
        // A cleared cell holds an empty text and not the number 0, which would light a digit.
        QCOMPARE(cell(i), QVariant(QString()));
        QCOMPARE(litPixels(m_panel->Degit[i]), 0);
    }
    QCOMPARE(dots(m_panel->ChimeiCtl), 0);
    QVERIFY(!m_panel->Timer1->isActive());
    QCOMPARE(m_panel->TimeDegit[0]->Value(), QVariant(QString()));
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_ctl->Frame1[0], m_ctl->Frame1[1], m_ctl->Command2[0],
                                          m_ctl->Command2[1], m_ctl->grpM_Tape, m_ctl->Frame6})
        QVERIFY(!w->isEnabled());
    // The controls in these three checks stay usable while cleared. Check1 must, since it is the
    // way back.
    QVERIFY(m_ctl->Frame2->isEnabled());
    QVERIFY(m_ctl->Command4->isEnabled());
    QVERIFY(m_ctl->Check1->isEnabled());
    // Stepping is out of reach while cleared.
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(m_startup->route().CurrentStop, qint16(3));

    QTest::mouseClick(m_ctl->Check1, Qt::LeftButton);
    QVERIFY(!m_ctl->Check1->isChecked());
    checkRow(4, 1);
    for (int i = 1; i <= 72; ++i)
        QVERIFY(litPixels(m_panel->Degit[i]) > 0);
    QVERIFY(dots(m_panel->ChimeiCtl) > 0);
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_ctl->Frame1[0], m_ctl->Frame1[1], m_ctl->Command2[0],
                                          m_ctl->Command2[1], m_ctl->Frame6})
        QVERIFY(w->isEnabled());
    // The restore must not enable the tape group blindly: it comes back only in the run with a
    // speech engine.
    QCOMPARE(m_ctl->grpM_Tape->isEnabled(), speech);
    QVERIFY(!m_panel->Timer1->isActive()); // the clock cells are hidden
}

void tst_Route::scrollBarsSetSpeedAndWait()
{
    QScrollBar *speed = m_ctl->HScroll1[0];
    QScrollBar *wait = m_ctl->HScroll1[1];
    speed->setValue(700);
    wait->setValue(1200);
    // The scroll bar values reach the display unchanged, and the labels show the same numbers.
    QCOMPARE(m_panel->ChimeiCtl->Speed(), qint16(700));
    QCOMPARE(m_panel->ChimeiCtl->ScrollStartWait(), 1200);
    QCOMPARE(m_ctl->Label1[0]->text(), QStringLiteral("700"));
    QCOMPARE(m_ctl->Label1[1]->text(), QStringLiteral("1200"));

    // Fully right is the fast end, fully left the slow one.
    speed->triggerAction(QAbstractSlider::SliderToMinimum);
    // The lowest speed is 1 and not 0. Together with the checks below, the ranges go up to 2000
    // for the speed and 3000 for the wait.
    QCOMPARE(m_panel->ChimeiCtl->Speed(), qint16(1));
    QCOMPARE(m_ctl->Label1[0]->text(), QStringLiteral("1"));
    speed->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(m_panel->ChimeiCtl->Speed(), qint16(2000));
    wait->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(m_panel->ChimeiCtl->ScrollStartWait(), 3000);
    QCOMPARE(m_ctl->Label1[1]->text(), QStringLiteral("3000"));
    // Each change sets both.
    m_panel->ChimeiCtl->setSpeed(5);
    // The speed of 5 was set on the display behind the scroll bar's back. Moving the wait bar
    // alone has to bring back the 2000 that the speed bar still holds.
    wait->setValue(10);
    QCOMPARE(m_panel->ChimeiCtl->Speed(), qint16(2000));
}

void tst_Route::optionsDialogIsModalOverBothWindows()
{
    writeRoute(QStringLiteral("10.hy3"), 10);
    setRoute(QStringLiteral("10"), QStringLiteral("1"));
    // The display is emptied by hand, so dots found at the end can only come from the name being
    // sent again after the dialog.
    m_panel->ChimeiCtl->SetChimei(QString());
    QCOMPARE(dots(m_panel->ChimeiCtl), 0);
    bool modal = false, panelDisabled = false, consoleDisabled = false;
    // The click below does not return while the dialog is open, so this look has to run from the
    // dialog's own event loop. It keeps its findings for the checks afterwards.
    QTimer::singleShot(0, this, [&] {
        QWidget *w = QApplication::activeModalWidget();
        modal = w == m_startup->options();
        panelDisabled = !m_panel->isEnabled();
        consoleDisabled = !m_ctl->isEnabled();
        // Closes the dialog, which lets the click return; without it the test would wait forever.
        m_startup->options()->accept();
    });
    QTest::mouseClick(m_ctl->Command4, Qt::LeftButton);
    QVERIFY(modal);
    QVERIFY(panelDisabled);
    QVERIFY(consoleDisabled);
    // Both windows must be usable again after the dialog.
    QVERIFY(m_panel->isEnabled());
    QVERIFY(m_ctl->isEnabled());
    // The stop name is sent again.
    QVERIFY(dots(m_panel->ChimeiCtl) > 0);
}

// Any box of the console holds the panel, as the options and the version box do; the console
// under it is left to the box's modality.
void tst_Route::consoleMessageHoldsThePanel()
{
    bool seen = false, consoleEnabled = false, panelDisabled = false;
    QTimer::singleShot(0, this, [&] {
        QWidget *w = QApplication::activeModalWidget();
        // The parent is compared to make sure that the box belongs to the console and not to some
        // other window.
        seen = w && w->parentWidget() == m_ctl;
        consoleEnabled = m_ctl->isEnabled();
        panelDisabled = !m_panel->isEnabled();
        // Whatever is modal gets closed, even when it is not the expected box, so a failure does
        // not become a hang.
        if (w)
            w->close();
    });
    // No such route: its message box.
    m_ctl->SetRoute(QStringLiteral("99"), QStringLiteral("1"));
    QVERIFY(seen);
    // isEnabled() stays true here although the box blocks input to the console, which is the
    // difference from the options dialog, where the console is disabled as well.
    QVERIFY(consoleEnabled);
    QVERIFY(panelDisabled);
    QVERIFY(m_panel->isEnabled());
    QVERIFY(m_ctl->isEnabled());
}

void tst_Route::versionText()
{
    // A fixed year is passed in, so the text does not depend on the day of the test.
    const QStringList lines = fare::VersionText(2031).split(QStringLiteral("\r\n"));
    // Five line ends split the text into six parts, the last of them empty.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0], QStringLiteral("型番：tst_route"));
    QCOMPARE(lines[1], QStringLiteral("バージョン：4.0.0"));
    QCOMPARE(lines[2], QString());
    QVERIFY(!lines[3].isEmpty());
    QVERIFY(lines[4].endsWith(QStringLiteral("2031")));
    QCOMPARE(lines[5], QString()); // every credit line ends in CR LF
    // The version box is modal over the console, with the panel disabled meanwhile.
    bool panelDisabled = false;
    QWidget *owner = nullptr;
    QString shown;
    QTimer::singleShot(0, this, [&] {
        panelDisabled = !m_panel->isEnabled();
        if (QWidget *w = QApplication::activeModalWidget()) {
            owner = w->parentWidget();
            // The box is searched for its labels and their texts are joined, so the test does not
            // depend on which label carries the version.
            for (const QLabel *l : w->findChildren<QLabel *>())
                shown += l->text();
            w->close();
        }
    });
    QTest::mouseClick(m_ctl->Command8, Qt::LeftButton);
    QVERIFY(panelDisabled);
    QVERIFY(m_panel->isEnabled());
    QCOMPARE(owner, m_ctl);
    // The box uses the year of today, unlike the fixed one above.
    const QString year = QString::number(QDate::currentDate().year());
    // In the box the lines are separated by a plain LF, where VersionText() itself gives CR LF.
    QVERIFY2(shown.contains(QStringLiteral("型番：tst_route\nバージョン：4.0.0\n\n")),
             qPrintable(shown));
    QVERIFY(shown.endsWith(year + QStringLiteral("\n")));
}

void tst_Route::tapeNextAtTheEndStillSteps()
{
    FakeEngine *engine = nullptr;
    m_ctl->Tape().InitSpeech(m_startup->session().tapeHost(),
                             [&engine]() -> std::unique_ptr<sound::SpeechEngine> {
                                 auto e = std::make_unique<FakeEngine>();
                                 engine = e.get();
                                 return e;
                             });
    // The first entry has step flag 0 and the second 1. The second text is in quotes, which must
    // be gone when it is spoken.
    writeFile(QStringLiteral("12Tp.csv"),
              codec::toCp932(QStringLiteral("次は、一丁目です。,0,0\r\n"
                                            "\"次は、二丁目、終点です。\",1,0\r\n")));
    writeRoute(QStringLiteral("12.hy3"), 5);
    setRoute(QStringLiteral("12"), QStringLiteral("1"));
    QVERIFY(m_ctl->cmdTapeNext->isEnabled());
    QCOMPARE(m_ctl->Tape().AnnouncementCount, 2);

    // The data step does not go through the stepping buttons.
    m_ctl->Command2[1]->setEnabled(false);
    // Entry 1 is spoken without a step, so the route stays at stop 0.
    QTest::mouseClick(m_ctl->cmdTapeNext, Qt::LeftButton);
    QCOMPARE(m_startup->route().CurrentStop, qint16(0));
    QTest::mouseClick(m_ctl->cmdTapeNext, Qt::LeftButton);
    QCOMPARE(m_startup->route().CurrentStop, qint16(1));
    checkRow(2, 1);
    // At the end nothing is spoken, but the last entry still asks for the step.
    QTest::mouseClick(m_ctl->cmdTapeNext, Qt::LeftButton);
    QCOMPARE(m_startup->route().CurrentStop, qint16(2));
    // Three presses but two texts: the third press found no further entry and spoke nothing.
    QCOMPARE(engine->spoken, QStringList({QStringLiteral("次は、一丁目です。"),
                                          QStringLiteral("次は、二丁目、終点です。")}));
    QTest::mouseClick(m_ctl->cmdTapeBack, Qt::LeftButton); // entry 1, no step
    QCOMPARE(m_startup->route().CurrentStop, qint16(2));
    QTest::mouseClick(m_ctl->cmdTapeBack, Qt::LeftButton); // stays at 1
    QCOMPARE(m_ctl->Tape().AnnouncementIndex, 1);
    // The first press back spoke entry 1 again and made it three; the second had no earlier entry
    // and added none.
    QCOMPARE(engine->spoken.size(), 3);
    // Given back, because the console is shared with the tests that follow.
    m_ctl->Command2[1]->setEnabled(true);
}

// The sample announcements walk the sample route: each data step lands on the stop that its
// announcement names, and the last one on the terminal.
void tst_Route::sampleRouteAnnouncesEveryStop()
{
    // The samples are found through the source directory, which the build passes in as a string,
    // because the current directory is the temporary one.
    const QDir samples(QStringLiteral(PERUMO_SOURCE_DIR "/samples"));
    for (const char *file : {"fare/1.hy3", "announce/1tp.csv"}) {
        const QString from = samples.filePath(QString::fromLatin1(file));
        const QString to = QFileInfo(from).fileName();
        // QFile::copy does not overwrite, so a file of that name from an earlier test has to go
        // first.
        QFile::remove(to);
        QVERIFY2(QFile::copy(from, to), file);
    }
    FakeEngine *engine = nullptr;
    m_ctl->Tape().InitSpeech(m_startup->session().tapeHost(),
                             [&engine]() -> std::unique_ptr<sound::SpeechEngine> {
                                 auto e = std::make_unique<FakeEngine>();
                                 engine = e.get();
                                 return e;
                             });
    setRoute(QStringLiteral("1"), QStringLiteral("1"));
    QVERIFY(m_ctl->cmdTapeNext->isEnabled());
    const int count = m_ctl->Tape().AnnouncementCount;
    // There are more announcements than stops, so some must come without a step and both branches
    // of the loop below are used.
    QVERIFY(count > m_startup->route().StopCount);
    for (int i = 1; i <= count; ++i) {
        const qint16 before = m_startup->route().CurrentStop;
        QTest::mouseClick(m_ctl->cmdTapeNext, Qt::LeftButton);
        // Each press speaks exactly one text; a skipped or doubled entry shows at once.
        QCOMPARE(engine->spoken.size(), i);
        const QString &text = engine->spoken.last();
        if (m_ctl->Tape().StepFlag(i) == 1) {
            QCOMPARE(m_startup->route().CurrentStop, qint16(before + 1));
            // The step has already been made at this point, so CurrentStop + 1 is the row of the
            // stop just reached and must be the one announced.
            const QString &stop =
                m_startup->route().FareTable[m_startup->route().CurrentStop + 1].name;
            QVERIFY2(text.startsWith(QStringLiteral("次は、")) && text.contains(stop),
                     qPrintable(text + QStringLiteral(" / ") + stop));
        } else {
            QCOMPARE(m_startup->route().CurrentStop, before);
        }
    }
    // CurrentStop counts from 0, so at the terminal it is one less than the number of stops.
    QCOMPARE(m_startup->route().CurrentStop + 1, int(m_startup->route().StopCount));
}

void tst_Route::informationDigits()
{
    frmOption *o = m_startup->options();
    writeRoute(QStringLiteral("45.hy3"), 8);
    // Each check box switches one piece of information on, and the combo box beside it chooses the
    // cell. The index counts from 0, so index 9 means cell 10.
    o->Check3[0]->setChecked(true);
    o->Combo4[0]->setCurrentIndex(9); // stop number in cell 10
    o->Check3[1]->setChecked(true);
    o->Combo4[1]->setCurrentIndex(10); // ticket number in cell 11
    o->Check3[2]->setChecked(true);
    o->Combo4[2]->setCurrentIndex(11); // route number in cell 12
    o->Check3[3]->setChecked(true);
    o->Combo4[3]->setCurrentIndex(12); // data value 100 in cell 13
    // This fifth combo box chooses which data value is shown: index 99 is value 100.
    o->Combo4[4]->setCurrentIndex(99);
    QVERIFY(o->Options().InfoRouteNumberOn);
    QCOMPARE(o->Options().InfoColumnIndex, qint16(100));
    // Late-night doubles fares only.
    m_ctl->Check2->setChecked(true);
    setRoute(QStringLiteral("00045"), QStringLiteral("002"));
    QCOMPARE(cell(10), QVariant::fromValue<qint16>(2));
    QCOMPARE(cell(11), QVariant::fromValue<qint16>(2));
    QCOMPARE(cell(12), QVariant(QStringLiteral("00045")));
    QCOMPARE(cell(12).typeId(), QMetaType::QString);
    // Value 100 of row 2 is 300 and is shown as such, although the late-night fare is on; the fare
    // in cell 14 is doubled from 214 to 428.
    QCOMPARE(cell(13), QVariant::fromValue<qint16>(cellValue(2, 100)));
    QCOMPARE(cell(14).toInt(), 2 * cellValue(2, 14));
    // The route text keeps its zeros on the panel: 0045 lights more than 45.
    M_Degit *route = m_panel->Degit[12];
    // Counted before the cell is overwritten with the plain number for comparison.
    const int withZeros = litPixels(route);
    route->setValue(QVariant::fromValue<qint16>(45));
    QVERIFY(litPixels(route) > 0);
    QVERIFY(withZeros > litPixels(route));

    // Counting from zero affects the stop number alone: back at the first stop it shows 0, while
    // the ticket number is still 1.
    o->Check3[4]->setChecked(true);
    QVERIFY(o->Options().InfoCountFromZero);
    QTest::mouseClick(m_ctl->Command2[0], Qt::LeftButton);
    QCOMPARE(cell(10), QVariant::fromValue<qint16>(0));
    QCOMPARE(cell(11), QVariant::fromValue<qint16>(1));

    // All four in one cell: the data value comes last.
    for (int i = 0; i < 4; ++i)
        o->Combo4[size_t(i)]->setCurrentIndex(19);
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(cell(20), QVariant::fromValue<qint16>(cellValue(2, 100)));

    // Above every fare cell, the information still shows.
    m_ctl->Check2->setChecked(false);
    // Without the data value, the route number is the last one written, so the shared cell shows
    // 100 as text.
    o->Check3[3]->setChecked(false);
    writeRoute(QStringLiteral("100.hy3"), 100);
    setRoute(QStringLiteral("100"), QStringLiteral("90"));
    QCOMPARE(cell(20), QVariant(QStringLiteral("100")));
    // Section 90 lies above all the cells, so apart from the information cell there are only
    // zeros.
    for (int i = 1; i <= 72; ++i)
        if (i != 20)
            QCOMPARE(cell(i), QVariant::fromValue<qint16>(0));
    // The information must survive a step as well, even though no fares are written.
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(m_startup->route().CurrentStop, qint16(90));
    QCOMPARE(cell(20), QVariant(QStringLiteral("100")));
    QCOMPARE(cell(19), QVariant::fromValue<qint16>(0));
}

void tst_Route::soundsOfKeysListsAndSteps()
{
    frmOption *o = m_startup->options();
    o->txtSelectSound[0]->setText(QStringLiteral("routeset.wav"));
    o->txtSelectSound[1]->setText(QStringLiteral("key.wav"));
    o->txtSelectSound[7]->setText(QStringLiteral("step.wav"));
    o->txtSelectSound[8]->setText(QStringLiteral("one.wav"));
    o->txtSelectSound[9]->setText(QStringLiteral("two.mp3"));
    o->txtSelectSound[10]->setText(QStringLiteral("three.mid"));
    std::vector<StopRecord> records = routeRecords(6);
    // Data value 150 of rows 1 to 6, stored at index 149. 4 and 0 lie on either side of the valid
    // choices 1 to 3.
    const qint16 byRow[] = {1, 2, 3, 4, 0, 1};
    for (int r = 0; r < 6; ++r)
        records[size_t(r)].values[149] = byRow[r];
    writeFile(QStringLiteral("33.hy3"), DataIo::EncodeFareFile(records));
    m_ctl->setSoundPlayer(&recordSound);

    const Played key{QStringLiteral("key.wav"), QStringLiteral("S1"), 0};
    const Played routeSet{QStringLiteral("routeset.wav"), QStringLiteral("S1"), 0};
    press(QStringLiteral("R33S1"));
    QCOMPARE(g_played, QList<Played>({key, key, key, key, key}));
    g_played.clear();
    // A choice in a route list sounds like a key, while one in a section list plays the sound of
    // the route setting.
    m_ctl->List2[0]->setCurrentRow(3);
    m_ctl->List3[1]->setCurrentRow(4);
    QCOMPARE(g_played, QList<Played>({key, routeSet}));
    m_ctl->List2[0]->clearSelection();
    m_ctl->List3[1]->clearSelection();
    // Cleared after the selections are removed, so that anything they may have played is not
    // counted with the reset below.
    g_played.clear();
    QTest::mouseClick(m_ctl->Command1[1], Qt::LeftButton);
    settle();
    QCOMPARE(g_played, QList<Played>({routeSet}));

    // One sound for every step, played to its end when so chosen.
    g_played.clear();
    o->Option6[0]->setChecked(true);
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    // A wait of -1 asks the player to hold until the sound has ended; 0 in the other cases means
    // not to wait.
    QCOMPARE(g_played, QList<Played>({{QStringLiteral("step.wav"), QStringLiteral("S2"), -1}}));

    // By data value 150: 1..3 choose, anything else plays nothing but still shows the stop.
    g_played.clear();
    o->Option6[1]->setChecked(true);
    o->Option2[1]->setChecked(true);
    o->Combo1->setCurrentIndex(149);
    QVERIFY(o->Options().StepSoundByColumn);
    // The steps lead to rows 3, 4, 5 and 6 with the values 3, 4, 0 and 1. The middle two are
    // silent, which leaves three.mid and one.wav.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(g_played, QList<Played>({{QStringLiteral("three.mid"), QStringLiteral("S2"), 0},
                                      {QStringLiteral("one.wav"), QStringLiteral("S2"), 0}}));
    QCOMPARE(m_startup->route().CurrentStop, qint16(5));
    checkRow(6, 1);
    // At the end: no step, no sound.
    g_played.clear();
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QVERIFY(g_played.isEmpty());
    QTest::mouseClick(m_ctl->Command2[0], Qt::LeftButton);
    // The stop that is reached decides, not the one that is left: row 5 has 0 and stays silent,
    // although row 6 has 1.
    QCOMPARE(g_played, QList<Played>());
    checkRow(5, 1);
}

void tst_Route::foldersDatesAndTicketPreview()
{
    frmOption *o = m_startup->options();
    QVERIFY(QDir().mkpath(QStringLiteral("data/fare")));
    QVERIFY(QDir().mkpath(QStringLiteral("data/tape")));
    writeRoute(QStringLiteral("data/fare/61.hy3"), 4);
    writeFile(QStringLiteral("data/tape/61tp.csv"),
              codec::toCp932(QStringLiteral("次は、港です。,1,0\r\n")));
    // The fare folder is given as a full path without a closing slash, the announcement folder as
    // a relative one with it. Both forms must work.
    o->Text2[0]->setText(QDir::current().filePath(QStringLiteral("data/fare")));
    o->Text2[1]->setText(QStringLiteral("data/tape/"));
    // The third choice takes the ticket date from the label, which is used as text without being
    // reformatted.
    o->Option4[2]->setChecked(true);
    o->Label10->setText(QStringLiteral("2026/04/01"));
    QCOMPARE(o->Options().TicketFixedDate, QStringLiteral("2026/04/01"));
    MessageCatcher messages;
    setRoute(QStringLiteral("61"), QStringLiteral("1"));
    QVERIFY(messages.caught.isEmpty());
    QCOMPARE(m_startup->route().StopCount, qint16(4));
    QCOMPARE(m_ctl->Tape().AnnouncementCount, 1);
    QCOMPARE(m_startup->route().RouteSetDate, QStringLiteral("2026/04/01"));
    QCOMPARE(fare::TicketDateText(m_startup->route(), o->Options()), QStringLiteral("2026/04/01"));

    const QString today = QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy"));
    // A day and month that differ show the order: 3 February gives 02-03, month first.
    QCOMPARE(fare::TicketDate(QDate(2009, 2, 3)), QStringLiteral("02-03-2009"));
    // The second choice holds the date on which the route was set, so the route is set again to
    // renew it.
    o->Option4[1]->setChecked(true);
    QTest::mouseClick(m_ctl->Command1[1], Qt::LeftButton);
    settle();
    QCOMPARE(m_startup->route().RouteSetDate, today);
    // Held from the route setting, whatever the date is now.
    m_startup->route().RouteSetDate = QStringLiteral("12-31-2025");
    QCOMPARE(fare::TicketDateText(m_startup->route(), o->Options()), QStringLiteral("12-31-2025"));
    // The first choice ignores the held date and gives the present one at each call.
    o->Option4[0]->setChecked(true);
    QCOMPARE(fare::TicketDateText(m_startup->route(), o->Options()), today);

    // The preview is cleared at each update and drawn only while it is in use.
    auto inked = [this] {
        const QImage &image = *m_ctl->TicketPreviewImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
        return n;
    };
    o->chkUseSeiriPrev->setChecked(true);
    o->txtSeiriPlgDir->setText(QStringLiteral(PERUMO_SOURCE_DIR "/samples/tickets/hibari.4SP"));
    // Changing the options draws nothing by itself; the step brings the update that does.
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QVERIFY(!m_ctl->TicketPreviewImage()->isNull());
    QVERIFY(inked() > 0);
    o->chkUseSeiriPrev->setChecked(false);
    // With the preview off, the next update leaves it white and does not keep the old ticket.
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(inked(), 0);
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_Route)
#include "tst_route.moc"
