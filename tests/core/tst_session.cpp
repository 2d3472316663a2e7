// The session alone, with no widget and no event loop: a whole route setting, the lamp test on
// a manual clock, stepping, the tape, the display clear and the stop button, against a
// recording display, a recording sound port and a speech engine of the test's making.

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "codec/Cp932.h"
#include "core/Clock.h"
#include "core/Session.h"
#include "fare/FareFile.h"
#include "lcd/StopRequest.h"
#include "sound/mdlM_Tape.h"

namespace {

// Writes each call as a line of text, so that tests can compare both what was shown and in which
// order. The fares array also keeps the last fare of each cell, indexed by the cell's own number,
// so a cell must lie within 0 to 72.
class RecordingDisplay : public fare::FareDisplay
{
public:
    QStringList calls;

    void SetFareCell(int cell, qint16 fare) override
    {
        fares[size_t(cell)] = fare;
        calls << QStringLiteral("fare %1 %2").arg(cell).arg(fare);
    }
    void SetInfoCell(int cell, const QVariant &value) override
    {
        calls << QStringLiteral("info %1 %2").arg(cell).arg(value.toString());
    }
    void LampTest() override { calls << QStringLiteral("lamp test"); }
    void SetStopName(const QString &name) override { calls << QStringLiteral("name ") + name; }
    void SetStopNameScroll(qint16 speed, qint32 startWait) override
    {
        calls << QStringLiteral("scroll %1 %2").arg(speed).arg(startWait);
    }
    void ClearAll() override { calls << QStringLiteral("clear all"); }
    void ResumeAfterClear() override { calls << QStringLiteral("resume"); }
    void RowShown(const fare::RouteView &, qint16 row, bool lateNight) override
    {
        calls << QStringLiteral("row %1%2").arg(row).arg(lateNight ? " late" : "");
    }
    void RouteCleared() override { calls << QStringLiteral("route cleared"); }

    // The calls that start with prefix.
    QStringList only(const QString &prefix) const
    {
        QStringList out;
        for (const QString &c : calls)
            if (c.startsWith(prefix))
                out << c;
        return out;
    }
    std::array<qint16, 73> fares{};
};

// Makes no sound: each text is appended to a list that belongs to the caller and must outlive the
// engine. The fixture can so read what was spoken without reaching into the tape, which gets the
// engine.
class FakeEngine : public sound::SpeechEngine
{
public:
    explicit FakeEngine(QStringList &spoken)
        : m_spoken(spoken)
    {}
    void Speak(const QString &text) override { m_spoken << text; }
    void Stop() override {}
    qint32 Status() const override { return 0; }
    void AdjustDialog(QWidget *, const QString &) override {}

private:
    QStringList &m_spoken;
};

// Global because recordSound is a plain function with no object to write to; init() empties it.
QStringList g_sounds;

// The fourth argument is not recorded. A key press, for example, leaves "key.wav S1 0".
void recordSound(const QString &file, const QString &slot, qint16 wait, qint16)
{
    g_sounds << QStringLiteral("%1 %2 %3").arg(file, slot).arg(wait);
}

// Makes fares that tell where they came from: stop r holds r * 100 + c in column c, so stop 2 has
// 202 in column 2. The values fit a qint16 for up to 326 stops (326 * 100 + 150 = 32750).
std::vector<StopRecord> Stops(int n)
{
    std::vector<StopRecord> stops(static_cast<size_t>(n));
    for (int r = 1; r <= n; ++r) {
        StopRecord &s = stops[size_t(r - 1)];
        s.name = QStringLiteral("停留所%1").arg(r);
        s.ticketNumber = qint16(r);
        for (int c = 1; c <= 150; ++c)
            s.values[size_t(c - 1)] = qint16(r * 100 + c);
    }
    return stops;
}

} // namespace

// Each test runs on a new tape, clock and session made by init(). The order of the members
// matters: they are destroyed in reverse, so the session goes before the clock, the tape and the
// display it was built on.
class tst_Session : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void manualClockRunsCallsInOrder();
    void wholeRouteOnAManualClock();
    void operationsWaitForTheLampTest_data();
    void operationsWaitForTheLampTest();
    void refusedRouteNeedsNoClock();
    void stepSoundTheFaresWaitFor_data();
    void stepSoundTheFaresWaitFor();
    void stopButtonGoesOutAtTheNextStop();
    void backlightTakesTheOptionsOfItsMode_data();
    void backlightTakesTheOptionsOfItsMode();
    void scrollAndEntryFrameAsRestored_data();
    void scrollAndEntryFrameAsRestored();

private:
    void writeFile(const QString &name, const QByteArray &bytes);
    // Keys as the keypad has them: R 系統, S 区間, digits.
    void press(const QString &keys);

    // Lives as long as the test object, so init() writes the route's files over those of the test
    // before.
    QTemporaryDir m_dir;
    settings::OptionState m_options;
    RecordingDisplay m_display;
    QStringList m_spoken;
    QStringList m_tickets;
    std::unique_ptr<mdlM_Tape> m_tape;
    std::unique_ptr<core::ManualClock> m_clock;
    std::unique_ptr<core::Session> m_session;
};

void tst_Session::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(m_dir.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// R45S2 sends the keys 10, 4, 5, 11 and 2. Any other character would be sent as -1, which is what
// digitValue gives for a non-digit.
void tst_Session::press(const QString &keys)
{
    for (QChar c : keys)
        m_session->pressKey(c == u'R' ? 10 : c == u'S' ? 11 : c.digitValue());
}

// Qt Test calls this before every test function and again for every data row, so no row sees the
// state another one left.
void tst_Session::init()
{
    QVERIFY(m_dir.isValid());
    g_sounds.clear();
    m_spoken.clear();
    m_tickets.clear();
    m_display = RecordingDisplay();
    m_options = settings::OptionState();
    m_options.FareDataFolder = m_dir.path();
    m_options.AnnouncementFolder = m_dir.path();
    m_options.ResetSound = QStringLiteral("key.wav");
    m_options.RouteSetSound = QStringLiteral("set.wav");
    m_options.StepSoundFile = QStringLiteral("step.wav");
    m_options.UseTicketPreview = true;
    m_options.TicketDateMode = 0;
    writeFile(QStringLiteral("45.hy3"), DataIo::EncodeFareFile(Stops(5)));
    // The second entry steps the fares with it.
    writeFile(QStringLiteral("45tp.csv"), codec::toCp932(QStringLiteral("発車します,0,0\r\n"
                                                                        "次は停留所3,1,0\r\n")));

    // The old session must go first, as it was built on the tape and the clock that are replaced
    // next.
    m_session.reset();
    m_tape = std::make_unique<mdlM_Tape>(&recordSound);
    // A fixed start makes the printed times predictable: a lamp test of three seconds ends at
    // 14:05:12.
    m_clock = std::make_unique<core::ManualClock>(QDateTime(QDate(2009, 2, 3), QTime(14, 5, 9)));
    core::Session::Ports ports;
    // The return type is spelled out so that the lambda hands out m_options itself and not a copy;
    // options that a test changes after init() then reach the session.
    ports.options = [this]() -> const settings::OptionState & { return m_options; };
    ports.playSound = &recordSound;
    ports.drawTicket = [this](const fare::TicketPrint &t) {
        m_tickets << QStringLiteral("%1 %2 %3 %4")
                         .arg(t.stopName, t.dateText, t.timeText)
                         .arg(t.stopIndex);
    };
    m_session = std::make_unique<core::Session>(m_display, *m_tape, *m_clock, ports);
    // Comes last because the session takes the tape in its constructor, while the tape's speech
    // needs the session's host.
    m_tape->InitSpeech(m_session->tapeHost(),
                       [this] { return std::make_unique<FakeEngine>(m_spoken); });
}

// The user's picture needs both PanelImagesIndividual and the mode's own entry in
// UserPanelSelected, which the test sets for mode 2 only. Mode 1 therefore expects false even with
// individual pictures on.
void tst_Session::backlightTakesTheOptionsOfItsMode_data()
{
    QTest::addColumn<bool>("individual");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("switched"); // -1: no switch
    QTest::addColumn<bool>("userPanel");
    QTest::newRow("OFF, built-in") << false << 0 << 0 << false;
    QTest::newRow("ON2, own pictures") << true << 2 << 2 << true;
    QTest::newRow("ON1, own pictures, not chosen for it") << true << 1 << 1 << false;
    // The option arrays have entries for modes 0 to 2, so 3 must be ignored and not used as an
    // index.
    QTest::newRow("no such mode") << true << 3 << -1 << false;
}

void tst_Session::backlightTakesTheOptionsOfItsMode()
{
    QFETCH(bool, individual);
    QFETCH(int, mode);
    QFETCH(int, switched);
    QFETCH(bool, userPanel);
    m_options.TicketNumberColors = {0x000011, 0x000022, 0x000033};
    m_options.PanelImagesIndividual = individual;
    m_options.UserPanelSelected = {false, false, true};
    m_options.UserPanelFiles = {QStringLiteral("off.bmp"), QStringLiteral("on1.bmp"),
                                QStringLiteral("on2.bmp")};
    // Mode 1 is set before the spy exists, so only the next call is counted. It is the mode that
    // the refused 3 must leave in place, and the ON1 row sets it once more and still expects a
    // signal.
    m_session->setBacklight(1);
    QSignalSpy spy(m_session.get(), &core::Session::backlightSwitched);
    m_session->setBacklight(mode);
    if (switched < 0) {
        QCOMPARE(spy.size(), 0);
        QCOMPARE(m_session->backlight(), 1);
        return;
    }
    QCOMPARE(spy.size(), 1);
    const auto b = spy[0][0].value<core::Backlight>();
    QCOMPARE(b.mode, switched);
    QCOMPARE(m_session->backlight(), switched);
    QCOMPARE(b.labelColor, m_options.TicketNumberColors[size_t(switched)]);
    QCOMPARE(b.userPanel, userPanel);
    // The file name is passed on even when userPanel is false: mode 0 carries off.bmp.
    QCOMPARE(b.userPanelFile, m_options.UserPanelFiles[size_t(switched)]);
}

// The speed is held to 1 to 2000 and the wait to 0 to 3000, each on its own: 0 and -7 become 1 and
// 0, 32767 and 5000 become 2000 and 3000.
void tst_Session::scrollAndEntryFrameAsRestored_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("wait");
    QTest::addColumn<int>("heldSpeed");
    QTest::addColumn<int>("heldWait");
    QTest::newRow("within") << 300 << 2500 << 300 << 2500;
    QTest::newRow("below both") << 0 << -7 << 1 << 0;
    QTest::newRow("above both") << 32767 << 5000 << 2000 << 3000;
}

// Values from a settings file are held to the bars' ranges, and the display and the console
// get them even when they stay; an entry frame other than 0 and 1 is not taken.
void tst_Session::scrollAndEntryFrameAsRestored()
{
    QFETCH(int, speed);
    QFETCH(int, wait);
    QFETCH(int, heldSpeed);
    QFETCH(int, heldWait);
    QSignalSpy scrolled(m_session.get(), &core::Session::scrollChanged);
    for (int twice = 0; twice < 2; ++twice)
        m_session->setScroll(speed, wait);
    QCOMPARE(int(m_session->scrollSpeed()), heldSpeed);
    QCOMPARE(m_session->scrollStartWait(), heldWait);
    const QString call = QStringLiteral("scroll %1 %2").arg(heldSpeed).arg(heldWait);
    QCOMPARE(m_display.only(QStringLiteral("scroll")), QStringList({call, call}));
    QCOMPARE(scrolled.size(), 2);
    QCOMPARE(scrolled[1], QVariantList({heldSpeed, heldWait}));

    QSignalSpy frame(m_session.get(), &core::Session::entryFrameChanged);
    m_session->setEntryFrame(1);
    m_session->setEntryFrame(2);
    m_session->setEntryFrame(1);
    QCOMPARE(m_session->route().EntryFrame, qint16(1));
    // Three calls give two signals: the refused 2 sends none, while the second 1 is reported
    // although the frame was 1 already.
    QCOMPARE(frame.size(), 2);
}

// Calls run by the time they are due and, when due together, in the order they were asked for: b
// and c are both due at 30, and b runs first.
void tst_Session::manualClockRunsCallsInOrder()
{
    core::ManualClock clock;
    QStringList ran;
    clock.callAfter(30, [&] { ran << QStringLiteral("b"); });
    const int dropped = clock.callAfter(20, [&] { ran << QStringLiteral("x"); });
    clock.callAfter(10, [&] {
        ran << QStringLiteral("a");
        // Asked for within the span: still run in it, at its own time.
        clock.callAfter(15, [&] { ran << QStringLiteral("a+15"); });
    });
    clock.callAfter(30, [&] { ran << QStringLiteral("c"); });
    clock.cancel(dropped);
    clock.advance(29);
    // The nested call is due at 10 + 15 = 25. Counted from the end of the span it would be due at
    // 44 and be absent here.
    QCOMPARE(ran, QStringList({"a", "a+15"}));
    QCOMPARE(clock.elapsedMs(), qint64(29));
    clock.advance(1);
    QCOMPARE(ran, QStringList({"a", "a+15", "b", "c"}));
    // A cancelled call must not stay behind in the count.
    QCOMPARE(clock.pending(), 0);
}

// One long run in which each part starts from the state the part before it left, so the parts
// cannot be reordered or taken out on their own.
void tst_Session::wholeRouteOnAManualClock()
{
    QSignalSpy entry(m_session.get(), &core::Session::entryChanged);
    QSignalSpy busy(m_session.get(), &core::Session::busyChanged);
    QVERIFY(m_session->controls().tapeFrame);
    QCOMPARE(m_session->controls().tapeCaption, QStringLiteral("音合使用可"));
    QVERIFY(!m_session->controls().stepping);

    // Keypad: digits go to the section first; each display keeps to its length.
    press(QStringLiteral("2R000456S"));
    // The first 2 goes to the section. R turns to the route, which takes 00045 and ignores the 6
    // as a sixth digit; S turns back to the section and empties it.
    QCOMPARE(m_session->routeEntry(), QStringLiteral("00045"));
    QCOMPARE(m_session->sectionEntry(), QString());
    press(QStringLiteral("2"));
    QCOMPARE(entry.last(), QVariantList({QStringLiteral("00045"), QStringLiteral("2")}));
    // Nine keys and one more make ten clicks, so the ignored 6 clicks as well.
    QCOMPARE(g_sounds, QStringList(10, QStringLiteral("key.wav S1 0")));
    g_sounds.clear();

    // リセット: read at once, then the lamp test holds for three seconds of the clock.
    QVERIFY(m_session->setRouteFromEntry().isSet());
    QCOMPARE(g_sounds, QStringList({QStringLiteral("set.wav S1 0")}));
    QCOMPARE(m_tape->AnnouncementCount, 2);
    QVERIFY(m_session->controls().tapeButtons);
    QCOMPARE(m_session->route().StopCount, qint16(5));
    QVERIFY(m_session->busy());
    QCOMPARE(busy.size(), 1);
    QCOMPARE(m_display.calls,
             QStringList({QStringLiteral("name 系統設定"), QStringLiteral("lamp test")}));
    // One millisecond short of the end nothing more may be shown; the next advance of 1 completes
    // the three seconds.
    m_clock->advance(2999);
    QCOMPARE(m_display.calls.size(), 2);
    QVERIFY(!m_session->controls().stepping);
    m_clock->advance(1);
    QVERIFY(!m_session->busy());
    QCOMPARE(m_display.only(QStringLiteral("fare ")).size(), 72 + 71);
    // Section 2 starts the route at row 2. Cell 1 ends at 0 and not at the 201 in the stop's first
    // column, while cell 2 shows 2 * 100 + 2 = 202.
    QCOMPARE(m_display.fares[1], qint16(0));
    QCOMPARE(m_display.fares[2], qint16(202));
    QCOMPARE(m_display.calls.last(), QStringLiteral("row 2"));
    QCOMPARE(m_session->shownRow(), qint16(2));
    QVERIFY(m_session->controls().stepping);
    QVERIFY(m_session->controls().displayClear);
    // The ticket has the time at which the lamp test ended, 14:05:09 plus three seconds, and date
    // mode 0 puts the month before the day.
    QCOMPARE(m_tickets, QStringList({QStringLiteral("停留所2 02-03-2009 14:05:12 2")}));

    // Stepping with its sound; late-night fares from the next stop shown on.
    g_sounds.clear();
    m_session->setLateNight(true);
    QCOMPARE(m_display.fares[2], qint16(202));
    m_session->step(+1);
    QCOMPARE(g_sounds, QStringList({QStringLiteral("step.wav S2 0")}));
    // The late-night fare is double: stop 3 holds 302 in column 2, which shows as 604.
    QCOMPARE(m_display.fares[2], qint16(604));
    QCOMPARE(m_display.calls.last(), QStringLiteral("row 3 late"));
    m_session->setLateNight(false);
    m_session->step(-1);
    m_session->step(-1);
    m_session->step(-1); // at the first stop: nothing
    // CurrentStop counts from 0 and the rows from 1, so stop 0 is row 1. The third step back adds
    // no row to the list below.
    QCOMPARE(m_session->route().CurrentStop, qint16(0));
    QCOMPARE(m_display.only(QStringLiteral("row ")),
             QStringList({"row 2", "row 3 late", "row 2", "row 1"}));

    // The tape: the second entry steps the fares as well.
    m_session->tapeNext();
    m_session->tapeNext();
    QCOMPARE(m_spoken, QStringList({QStringLiteral("発車します"), QStringLiteral("次は停留所3")}));
    QCOMPARE(m_session->route().CurrentStop, qint16(1));

    // Clear and restore: controls locked, then the same stop back.
    m_display.calls.clear();
    m_session->setDisplayCleared(true);
    QVERIFY(m_session->controls().displayCleared);
    QVERIFY(!m_session->controls().stepping);
    QVERIFY(!m_session->controls().entryFrames);
    QVERIFY(!m_session->controls().tapeFrame);
    QCOMPARE(m_session->shownRow(), qint16(0));
    m_session->step(+1); // the route logic runs, but shows nothing while cleared
    m_session->setDisplayCleared(false);
    QVERIFY(m_session->controls().stepping);
    QVERIFY(m_session->controls().tapeFrame);
    // The hidden step moved CurrentStop from 1 to 2, so the display returns with row 3 and not
    // with the row 2 it was cleared at. Only the restore itself shows a row.
    QCOMPARE(m_display.only(QStringLiteral("row ")), QStringList({"row 3"}));
    QCOMPARE(m_clock->pending(), 0);
}

// What comes in during the lamp test runs after it, in its order; nothing is lost.
void tst_Session::operationsWaitForTheLampTest_data()
{
    // Each letter is one call made during the lamp test: F steps forward, B steps back, C clears
    // the display and R sets the route again.
    QTest::addColumn<QString>("during");
    QTest::addColumn<int>("row");      // the row shown in the end; 0: cleared
    QTest::addColumn<QString>("rows"); // every row shown, in order

    QTest::newRow("step") << "F" << 3 << "2 3";
    QTest::newRow("two steps and back") << "FFB" << 3 << "2 3 4 3";
    // The route's first row is still shown before the waiting clear takes effect.
    QTest::newRow("clear") << "C" << 0 << "2";
    // The second setting starts again from section 2, so row 2 is shown twice.
    QTest::newRow("second route setting") << "R" << 2 << "2 2";
}

void tst_Session::operationsWaitForTheLampTest()
{
    QFETCH(QString, during);
    QFETCH(int, row);
    QFETCH(QString, rows);

    press(QStringLiteral("R45S2"));
    QVERIFY(m_session->setRouteFromEntry().isSet());
    for (QChar c : during) {
        if (c == u'F' || c == u'B')
            m_session->step(c == u'F' ? 1 : -1);
        else if (c == u'C')
            m_session->setDisplayCleared(true);
        else
            QCOMPARE(m_session->setRouteFromEntry().kind, core::RouteSetOutcome::Kind::Queued);
    }
    // Every operation has been asked for by now, yet no row may show until the clock moves.
    QVERIFY(m_display.only(QStringLiteral("row ")).isEmpty());
    // This single advance ends the lamp test and runs what waited behind it, up to a new lamp test
    // if a route setting was among it.
    m_clock->advance(3000);
    if (during == u"R") {
        // The queued setting has its own lamp test.
        QVERIFY(m_session->busy());
        m_clock->advance(3000);
    }
    QVERIFY(!m_session->busy());
    QStringList expected;
    for (const QString &r : rows.split(u' '))
        expected << QStringLiteral("row ") + r;
    QCOMPARE(m_display.only(QStringLiteral("row ")), expected);
    QCOMPARE(m_session->shownRow(), qint16(row));
    QCOMPARE(m_session->controls().displayCleared, row == 0);
}

// The folder has no 9.hy3, so the setting ends as Missing within the call: no lamp test is
// scheduled, but routeSetDone is still sent once.
void tst_Session::refusedRouteNeedsNoClock()
{
    QSignalSpy done(m_session.get(), &core::Session::routeSetDone);
    const core::RouteSetOutcome outcome =
        m_session->setRoute(QStringLiteral("9"), QStringLiteral("1"));
    QCOMPARE(outcome.kind, core::RouteSetOutcome::Kind::Missing);
    QVERIFY(!m_session->busy());
    QCOMPARE(m_clock->pending(), 0);
    QCOMPARE(done.size(), 1);
    // No announcements for route 9: the tape goes out of reach.
    QVERIFY(!m_session->controls().tapeButtons);
    QVERIFY(!m_session->controls().tapeFrame);
}

// A stepping sound that the fares wait for holds the session for its length on the clock; a
// step asked for meanwhile comes after it, with its own sound.
void tst_Session::stepSoundTheFaresWaitFor_data()
{
    // Only a sound that is both waited for and longer than 0 holds the session; the other two rows
    // must show both steps at once.
    QTest::addColumn<bool>("sync");
    QTest::addColumn<int>("length"); // what the sound port says the sound lasts
    QTest::newRow("waited for") << true << 800;
    QTest::newRow("nothing played") << true << 0;
    QTest::newRow("not waited for") << false << 800;
}

void tst_Session::stepSoundTheFaresWaitFor()
{
    QFETCH(bool, sync);
    QFETCH(int, length);
    m_options.StepSoundSync = sync;
    QStringList started;
    // This second player stands for the waited-for sound: it notes the start and returns the
    // length in milliseconds, which the session then waits on the clock.
    m_session->setSoundPlayer(&recordSound, [&](const QString &file, const QString &slot) {
        started << file + u' ' + slot;
        return length;
    });
    // Without a lamp test the route setting is complete when setRoute returns, so the clock is
    // still unused when the steps begin.
    m_session->route().LampTestMs = 0;
    QVERIFY(m_session->setRoute(QStringLiteral("45"), QStringLiteral("1")).isSet());
    g_sounds.clear();
    m_display.calls.clear();

    m_session->step(+1);
    m_session->step(+1);
    // For a held step of 800 ms, row 2 is due at 800 and row 3 at 1600. The checks at 799 and 800
    // pin down the first of these.
    const bool held = sync && length > 0;
    QCOMPARE(m_session->busy(), held);
    if (held) {
        QCOMPARE(started, QStringList({QStringLiteral("step.wav S2")}));
        QVERIFY(g_sounds.isEmpty());
        QVERIFY(m_display.only(QStringLiteral("row ")).isEmpty());
        m_clock->advance(length - 1);
        QVERIFY(m_display.only(QStringLiteral("row ")).isEmpty());
        m_clock->advance(1);
        QCOMPARE(m_display.only(QStringLiteral("row ")), QStringList({"row 2"}));
        // The second step's sound has begun; its stop shows at its end.
        QCOMPARE(started.size(), 2);
        QVERIFY(m_session->busy());
        m_clock->advance(length);
    } else if (sync) {
        // The player is still asked for both sounds, but a length of 0 leaves nothing to wait for.
        QCOMPARE(started.size(), 2);
    } else {
        QVERIFY(started.isEmpty());
        // Steps that are not waited for use the ordinary sound port, and the length-reporting
        // player is never called.
        QCOMPARE(g_sounds, QStringList(2, QStringLiteral("step.wav S2 0")));
    }
    QVERIFY(!m_session->busy());
    QCOMPARE(m_display.only(QStringLiteral("row ")), QStringList({"row 2", "row 3"}));
}

// The button may be lit once per stop: a second press is refused, showing the same name again
// changes nothing, and only the step to another stop puts it out.
void tst_Session::stopButtonGoesOutAtTheNextStop()
{
    lcd::StopRequest stop;
    m_session->setStopRequest(&stop);
    QSignalSpy shown(m_session.get(), &core::Session::stopShown);
    m_session->route().LampTestMs = 0;
    QVERIFY(m_session->setRoute(QStringLiteral("45"), QStringLiteral("1")).isSet());
    QVERIFY(m_session->stopRequest());
    QVERIFY(!m_session->stopRequest()); // lit already
    m_session->showStopNameAgain();     // the same stop again keeps it lit
    // Setting the route and showing its name again send stopShown only once between them; the step
    // below sends the second.
    QCOMPARE(shown.size(), 1);
    m_session->step(+1);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.last().first().toBool(), false);
}

QTEST_GUILESS_MAIN(tst_Session)
#include "tst_session.moc"
