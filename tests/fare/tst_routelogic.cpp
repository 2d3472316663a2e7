// The route operation on its own: route setting, DispData, stepping and the display clear
// against a recording display and a console of the test's making, without any widget.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "fare/ConsoleFunctions.h"
#include "fare/ConsoleHost.h"
#include "fare/DataIo.h"
#include "fare/DispData.h"
#include "fare/FareDisplay.h"
#include "fare/FareFile.h"
#include "fare/RouteSetting.h"
#include "fare/Stepping.h"

namespace {

// Every call as one line of text, in order.
class RecordingDisplay : public fare::FareDisplay
{
public:
    // The expected lists in the tests compare these strings literally, so a changed wording in an
    // override below has to be changed in the tests too.
    QStringList calls;
    int routeStops = -1; // stops of the last route handed over

    void SetFareCell(int cell, qint16 fare) override
    {
        calls << QStringLiteral("fare %1 %2").arg(cell).arg(fare);
    }
    void SetInfoCell(int cell, const QVariant &value) override
    {
        // The type name is recorded beside the value, so "info 70 short 3" and "info 70 QString 3"
        // differ. A number sent as text would fail the comparison.
        calls << QStringLiteral("info %1 %2 %3")
                     .arg(cell)
                     .arg(QString::fromLatin1(value.typeName()), value.toString());
    }
    void LampTest() override { calls << QStringLiteral("lamp test"); }
    void SetStopName(const QString &name) override { calls << QStringLiteral("name ") + name; }
    void SetStopNameScroll(qint16 speed, qint32 startWait) override
    {
        calls << QStringLiteral("scroll %1 %2").arg(speed).arg(startWait);
    }
    void ClearAll() override { calls << QStringLiteral("clear all"); }
    void ResumeAfterClear() override { calls << QStringLiteral("resume"); }
    void RouteSet(const fare::RouteView &route) override
    {
        routeStops = int(route.stops.size());
        calls << QStringLiteral("route set %1 %2 %3 %4 %5")
                     .arg(route.routeText, route.routeFileName, route.announcementFolder)
                     .arg(route.sectionNo)
                     .arg(route.stops.size());
    }
    // Rows count from 1 while the stops vector counts from 0, hence the row - 1 for the name. The
    // late marker carries its own leading space, giving "row 2 of 3 late 停留所2" or "row 2 of 3
    // 停留所2".
    void RowShown(const fare::RouteView &route, qint16 row, bool lateNight) override
    {
        calls << QStringLiteral("row %1 of %2%3 %4")
                     .arg(row)
                     .arg(route.stops.size())
                     .arg(lateNight ? QStringLiteral(" late") : QString())
                     .arg(route.stops[size_t(row - 1)].name);
    }
    void RouteCleared() override { calls << QStringLiteral("route cleared"); }

    // The calls that start with prefix.
    QStringList only(const QString &prefix) const
    {
        // Keeps the recorded order. Callers pass the prefix with its trailing space, for example
        // "fare ", to match the whole first word.
        QStringList out;
        for (const QString &c : calls)
            if (c.startsWith(prefix))
                out << c;
        return out;
    }
};

// The operator's side of the route logic, reduced to plain fields. A test sets the fields, runs an
// operation and reads back events, while display calls go to whatever display points at. The two
// logs are separate, so the order between a display call and a console event is not recorded.
class FakeConsole : public fare::ConsoleHost
{
public:
    // Not owned, and null until init() sets it. Display() dereferences it unchecked, so it must be
    // set before any route operation runs.
    fare::FareDisplay *display = nullptr;
    fare::RouteState route;
    settings::OptionState options;
    bool lateNight = false;
    bool tapeUsable = false;
    QStringList events; // sounds, announcements, controls, tickets

    fare::RouteState &Route() override { return route; }
    fare::FareDisplay &Display() override { return *display; }
    const settings::OptionState &Options() const override { return options; }
    bool LateNight() const override { return lateNight; }
    void ClearTicketPreview() override { events << QStringLiteral("ticket cleared"); }
    void DrawTicketPreview(const fare::TicketPrint &t) override
    {
        events << QStringLiteral("ticket %1 %2 route %3 no %4 row %5")
                      .arg(t.stopName, t.dateText)
                      .arg(t.routeNumber)
                      .arg(t.ticketNumber)
                      .arg(t.stopIndex);
    }
    // The control is logged as its enum number. Stepping() in this file builds the same text for
    // the expected lists, so the two formats must stay equal.
    void SetControlEnabled(fare::ConsoleControl control, bool on) override
    {
        events << QStringLiteral("control %1 %2").arg(int(control)).arg(on ? "on" : "off");
    }
    // The last argument is left unnamed and is not logged, so no test here can notice a change in
    // it.
    void PlaySound(const QString &file, const QString &slot, qint16 wait, qint16) override
    {
        events << QStringLiteral("sound %1 %2 %3").arg(file, slot).arg(wait);
    }
    void LoadAnnouncements(const QString &folder, const QString &routeFileName) override
    {
        events << QStringLiteral("announcements %1 %2").arg(folder, routeFileName);
    }
    bool TapeUsable() const override { return tapeUsable; }
    void SetTapeFrameEnabled(bool on) override
    {
        events << QStringLiteral("tape frame %1").arg(on ? "on" : "off");
    }
};

// Stop r (1-based) is named "停留所r", has ticket number r and fares 100 * r + cell.
std::vector<StopRecord> Stops(int n)
{
    // No value is zero and each tells its origin: stop 2 has 205 in cell 5, stop 3 has 450 in cell
    // 150. With the ten stops used at most the largest value is 1150, well inside qint16.
    std::vector<StopRecord> stops(static_cast<size_t>(n));
    for (int r = 1; r <= n; ++r) {
        StopRecord &s = stops[size_t(r - 1)];
        s.name = QStringLiteral("停留所%1").arg(r);
        s.ticketNumber = qint16(r);
        for (int v = 0; v < 150; ++v)
            s.values[size_t(v)] = qint16(100 * r + v + 1);
    }
    return stops;
}

// A route as the importer writes it: stop r takes ticket tickets[r - 1], and the fare under
// ticket k at stop r comes from the first stop that issued k, 100 + 10 per stop between.
std::vector<StopRecord> Tickets(const QList<int> &tickets)
{
    // The ticket list must start at 1 and leave no number out, because a number that is missing
    // makes indexOf return -1, which would pass as an issuer before the first stop.
    std::vector<StopRecord> stops(size_t(tickets.size()));
    for (qsizetype r = 0; r < tickets.size(); ++r) {
        StopRecord &s = stops[size_t(r)];
        s.name = QStringLiteral("停留所%1").arg(r + 1);
        s.ticketNumber = qint16(tickets[r]);
        for (int k = 1; k <= tickets[r]; ++k) {
            // indexOf finds the first stop with ticket k. With stops 1 to 4 on ticket 1 and 5 to 8
            // on ticket 2, stop 7 (r = 6) gets 100 + 10 * 6 = 160 under ticket 1 and 100 + 10 * 2
            // = 120 under ticket 2. Stop 5 issues ticket 2 itself, so it gets no fare under it.
            const qsizetype issuer = tickets.indexOf(k);
            if (issuer < r)
                s.values[size_t(k - 1)] = qint16(100 + 10 * (r - issuer));
        }
    }
    return stops;
}

// Ticket numbers for stages of perStage stops each, by integer division: Staged(20, 4) is
// 1,1,1,1,2,2,2,2 and so on up to 5. The last stage is shorter when stops is not a multiple of
// perStage, which must not be 0.
QList<int> Staged(int stops, int perStage)
{
    QList<int> t;
    for (int r = 0; r < stops; ++r)
        t << 1 + r / perStage;
    return t;
}

// The event FakeConsole::SetControlEnabled logs for the same arguments.
QString Stepping(fare::ConsoleControl c, bool on)
{
    return QStringLiteral("control %1 %2").arg(int(c)).arg(on ? "on" : "off");
}

} // namespace

// Qt Test runs the private slots as tests, calls init() before each test and each data row, and
// takes the rows from the slot of the same name ending in _data. Tests therefore start from an
// empty folder and fresh recorders, and none may rely on what another one left.
class tst_RouteLogic : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void refusedRoutes_data();
    void refusedRoutes();
    void routeSetDrivesTheDisplay();
    void informationCells_data();
    void informationCells();
    void lateNightFares();
    void ticketPreview();
    void steppingStopsAtTheEnds();
    void stepSoundByColumn_data();
    void stepSoundByColumn();
    void displayClearAndRestore();
    void fanOutSeesTheSameCalls();
    void firstFareCell_data();
    void firstFareCell();

private:
    void writeFare(const QString &name, const QByteArray &bytes);
    fare::routesetting::RouteSetOutcome setRoute(const QString &route, const QString &section);

    // One folder serves the whole run, which is why init() deletes its files rather than making a
    // new folder.
    QTemporaryDir m_dir;
    RecordingDisplay m_display;
    FakeConsole m_console;
};

// Also called directly by fanOutSeesTheSameCalls() to start a second run from the same state.
void tst_RouteLogic::init()
{
    QVERIFY(m_dir.isValid());
    // Leftover files would change results: one test writes 45.HY3 and others 45.hy3, and the
    // "missing" row needs neither to exist.
    for (const QString &f : QDir(m_dir.path()).entryList(QDir::Files))
        QFile::remove(m_dir.filePath(f));
    m_display = RecordingDisplay();
    m_console = FakeConsole();
    // Must come after the console is replaced, since a new FakeConsole has a null display.
    // Assigning to m_display keeps its address, so the pointer stays good.
    m_console.display = &m_display;
    m_console.route.LampTestMs = 0;
    // Both folders are given with their closing slash. The announcement folder reappears unchanged
    // as /ann/ in the expected events.
    m_console.options.FareDataFolder = m_dir.path() + QLatin1Char('/');
    m_console.options.AnnouncementFolder = QStringLiteral("/ann/");
    m_console.options.RouteSetSound = QStringLiteral("set.wav");
}

// An existing file of that name is overwritten. The QFile closes when the function returns, so the
// bytes are on disk before the caller sets the route. A failed check here marks the test as failed
// but returns only from this helper, and the caller goes on.
void tst_RouteLogic::writeFare(const QString &name, const QByteArray &bytes)
{
    QFile f(m_dir.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The route is passed as typed, leading zeros included: "00045" finds 45.hy3. The section is text
// too and counts stops from 1.
fare::routesetting::RouteSetOutcome tst_RouteLogic::setRoute(const QString &route,
                                                             const QString &section)
{
    return fare::routesetting::SetRoute(m_console, route, section);
}

// Every refusal leaves the display and the table alone, after the announcements were
// replaced, and names its message.
void tst_RouteLogic::refusedRoutes_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file at all
    QTest::addColumn<QString>("section");
    // The enum travels as an int, which Qt Test can store and print without a registered type.
    QTest::addColumn<int>("kind");
    // Left empty where the text comes from the reader. The test then requires a description and
    // expects RouteSetMessage to return it unchanged.
    QTest::addColumn<QString>("message");

    using K = fare::routesetting::RouteSetOutcome::Kind;
    const QString tooHigh = QStringLiteral("指定した区間はデータの数よりも多いです...\r\n"
                                           "  解決法：正しい区間を入力して下さい.");
    QTest::newRow("missing") << QByteArray() << "1" << int(K::Missing)
                             << QStringLiteral("指定した系統のデータがありません...");
    // A file that exists but holds no stops is a different refusal from no file at all, with its
    // own message.
    QTest::newRow("empty") << DataIo::EncodeFareFile({}) << "1" << int(K::Empty)
                           << QStringLiteral(
                                  "指定した系統はデータの数が0(未登録)の可能性があります...");
    // Three records reach section 2 at most: the last stop has no stop after it.
    QTest::newRow("section at the count")
        << DataIo::EncodeFareFile(Stops(3)) << "3" << int(K::SectionTooHigh) << tooHigh;
    // The file is just the two bytes ff ff, a count of -1 when read as signed 16 bits. It is
    // reported as too high a section and not as an empty file.
    QTest::newRow("negative count")
        << QByteArray::fromHex("ffff") << "1" << int(K::SectionTooHigh) << tooHigh;
    // Section 1 would be fine for three stops, so the refusal comes from the ten bytes missing at
    // the end and not from the section.
    QByteArray truncated = DataIo::EncodeFareFile(Stops(3));
    truncated.chop(10);
    QTest::newRow("truncated") << truncated << "1" << int(K::ReaderError) << QString();
}

void tst_RouteLogic::refusedRoutes()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(int, kind);
    QFETCH(QString, message);

    // A route already set stays as it is.
    writeFare(QStringLiteral("7.hy3"), DataIo::EncodeFareFile(Stops(4)));
    QVERIFY(setRoute(QStringLiteral("7"), QStringLiteral("2")).isSet());
    // A copy, taken to compare after the refused attempt. FareTable is indexed by stop number from
    // 1, so this is stop 2, the one route 7 was set to.
    const StopRecord before = m_console.route.FareTable[2];
    // Drops what setting route 7 recorded, so the lists checked below hold the refused attempt
    // alone.
    m_display.calls.clear();
    m_console.events.clear();

    if (!file.isEmpty())
        writeFare(QStringLiteral("45.hy3"), file);
    const auto outcome = setRoute(QStringLiteral("00045"), section);
    QCOMPARE(int(outcome.kind), kind);
    QVERIFY(!outcome.isSet());
    if (message.isEmpty()) {
        QVERIFY(!outcome.description.isEmpty());
        QCOMPARE(fare::routesetting::RouteSetMessage(outcome), outcome.description);
    } else {
        QCOMPARE(fare::routesetting::RouteSetMessage(outcome), message);
    }
    QCOMPARE(m_display.calls, QStringList());
    // The sound and the announcements come before the refusal, and nothing follows them: no
    // control is enabled and no ticket is cleared.
    QCOMPARE(m_console.events, QStringList({QStringLiteral("sound set.wav S1 0"),
                                            QStringLiteral("announcements /ann/ 45")}));
    // Still the four stops of route 7, not the count of the refused file.
    QCOMPARE(m_console.route.StopCount, qint16(4));
    QCOMPARE(m_console.route.FareTable[2], before);
}

// Follows one successful route set from start to end. The upper-case extension must be found too,
// and the text "045" must reach the display as typed beside the file name 45.
void tst_RouteLogic::routeSetDrivesTheDisplay()
{
    writeFare(QStringLiteral("45.HY3"), DataIo::EncodeFareFile(Stops(5)));
    const auto outcome = setRoute(QStringLiteral("045"), QStringLiteral("2"));
    QVERIFY(outcome.isSet());
    QCOMPARE(fare::routesetting::RouteSetMessage(outcome), QString());

    QStringList expected;
    // The first line holds the typed text, the file name, the announcement folder, section 2 and
    // the 5 stops. The placeholder name and the lamp test come before any fare.
    expected << QStringLiteral("route set 045 45 /ann/ 2 5") << QStringLiteral("name 系統設定")
             << QStringLiteral("lamp test");
    // All 72 cells are set to zero first, which is what leaves cell 1 at 0 when the fares of
    // section 2 begin at cell 2.
    for (int i = 1; i <= 72; ++i)
        expected << QStringLiteral("fare %1 0").arg(i);
    // Stop 2 from cell 2 on: the cells before the section keep their zero.
    for (int i = 2; i <= 72; ++i)
        expected << QStringLiteral("fare %1 %2").arg(i).arg(200 + i);
    expected << QStringLiteral("name 停留所2") << QStringLiteral("row 2 of 5 停留所2");
    QCOMPARE(m_display.calls, expected);
    QCOMPARE(m_console.events, QStringList({QStringLiteral("sound set.wav S1 0"),
                                            QStringLiteral("announcements /ann/ 45"),
                                            Stepping(fare::ConsoleControl::Stepping, true),
                                            Stepping(fare::ConsoleControl::DisplayClear, true),
                                            QStringLiteral("ticket cleared")}));
    // CurrentStop is one less than the row shown: section 2 shows row 2 and leaves 1 here.
    QCOMPARE(m_console.route.CurrentStop, qint16(1));
}

void tst_RouteLogic::informationCells_data()
{
    QTest::addColumn<int>("which"); // 0 stop order, 1 from zero, 2 ticket, 3 route, 4 column
    QTest::addColumn<int>("cell");
    QTest::addColumn<QString>("expected"); // empty: nothing sent

    // All rows show stop 3 of Stops(5). The order is 3, or 2 when counting from zero, the ticket
    // number is 3 and value 150 is 300 + 150 = 450. The numbers arrive as short, the route number
    // as text with its zeros.
    QTest::newRow("stop order") << 0 << 70 << "info 70 short 3";
    QTest::newRow("stop order from zero") << 1 << 70 << "info 70 short 2";
    QTest::newRow("ticket number") << 2 << 1 << "info 1 short 3";
    QTest::newRow("route number as entered") << 3 << 72 << "info 72 QString 0012";
    QTest::newRow("data value 150") << 4 << 5 << "info 5 short 450";
    // Cells run from 1 to 72. The values just outside on either side must send nothing, even with
    // the option switched on.
    QTest::newRow("cell 0 is no choice") << 0 << 0 << "";
    QTest::newRow("cell 73 is no choice") << 2 << 73 << "";
}

void tst_RouteLogic::informationCells()
{
    QFETCH(int, which);
    QFETCH(int, cell);
    QFETCH(QString, expected);

    writeFare(QStringLiteral("12.hy3"), DataIo::EncodeFareFile(Stops(5)));
    QVERIFY(setRoute(QStringLiteral("0012"), QStringLiteral("1")).isSet());
    settings::OptionState &o = m_console.options;
    // Cases 0 and 1 both need the stop order on, and case 1 adds counting from zero. Just one of
    // the four kinds of information is on in each row, so at most one info call is expected.
    o.InfoStopOrderOn = which <= 1;
    o.InfoCountFromZero = which == 1;
    o.InfoStopOrderCell = qint16(cell);
    o.InfoTicketNumberOn = which == 2;
    o.InfoTicketNumberCell = qint16(cell);
    o.InfoRouteNumberOn = which == 3;
    o.InfoRouteNumberCell = qint16(cell);
    o.InfoColumnOn = which == 4;
    o.InfoColumnCell = qint16(cell);
    o.InfoColumnIndex = 150;
    // Setting the route has already shown stop 1. That is dropped so the list holds the one
    // DispData call for stop 3.
    m_display.calls.clear();

    DispData(m_console, 3);
    const QStringList info = m_display.only(QStringLiteral("info "));
    QCOMPARE(info, expected.isEmpty() ? QStringList() : QStringList(expected));
    // After the fares, before the name.
    if (!expected.isEmpty()) {
        // expected is known to be in the list here, as the comparison above would have ended the
        // test otherwise. Section 1 starts the fares at cell 1, so the last one is cell 72 with
        // 300 + 72 = 372.
        const qsizetype at = m_display.calls.indexOf(expected);
        QCOMPARE(m_display.calls.at(at - 1), QStringLiteral("fare 72 372"));
        QCOMPARE(m_display.calls.at(at + 1), QStringLiteral("name 停留所3"));
    }
}

// Late-night fares are doubled: 204 becomes 408 and -7 becomes -14. Two cases differ: -1 stands
// for no fare and is kept, and 20000 would give 40000, beyond qint16, so it stops at 32767.
void tst_RouteLogic::lateNightFares()
{
    std::vector<StopRecord> stops = Stops(3);
    stops[1].values[0] = -1;
    stops[1].values[1] = 20000;
    stops[1].values[2] = -7;
    writeFare(QStringLiteral("3.hy3"), DataIo::EncodeFareFile(stops));
    // Section 1 puts cell 1 at the head of the fare calls, so fares.at(i) below is cell i + 1.
    QVERIFY(setRoute(QStringLiteral("3"), QStringLiteral("1")).isSet());
    m_console.lateNight = true;
    m_display.calls.clear();

    DispData(m_console, 2);
    const QStringList fares = m_display.only(QStringLiteral("fare "));
    QCOMPARE(fares.size(), 72);
    QCOMPARE(fares.at(0), QStringLiteral("fare 1 -1"));    // no fare stays no fare
    QCOMPARE(fares.at(1), QStringLiteral("fare 2 32767")); // held to 16 bits
    QCOMPARE(fares.at(2), QStringLiteral("fare 3 -14"));
    QCOMPARE(fares.at(3), QStringLiteral("fare 4 408"));
    QCOMPARE(m_display.calls.last(), QStringLiteral("row 2 of 3 late 停留所2"));
}

// Mode 2 prints the fixed date, so the result does not depend on the day of the run. The old
// ticket is cleared before the new one is drawn, and the typed "00045" is printed as the number
// 45.
void tst_RouteLogic::ticketPreview()
{
    writeFare(QStringLiteral("45.hy3"), DataIo::EncodeFareFile(Stops(4)));
    m_console.options.UseTicketPreview = true;
    m_console.options.TicketDateMode = 2;
    m_console.options.TicketFixedDate = QStringLiteral("2009/02/03");
    QVERIFY(setRoute(QStringLiteral("00045"), QStringLiteral("3")).isSet());
    const QStringList tickets = m_console.events.filter(QStringLiteral("ticket"));
    QCOMPARE(tickets,
             QStringList({QStringLiteral("ticket cleared"),
                          QStringLiteral("ticket 停留所3 2009/02/03 route 45 no 3 row 3")}));
}

// Direction 0 steps back and 1 steps forward. A step beyond either end does nothing: no display
// call and no change of CurrentStop.
void tst_RouteLogic::steppingStopsAtTheEnds()
{
    writeFare(QStringLiteral("5.hy3"), DataIo::EncodeFareFile(Stops(3)));
    QVERIFY(setRoute(QStringLiteral("5"), QStringLiteral("1")).isSet());
    m_display.calls.clear();

    fare::StepData(m_console, 0); // at the first stop
    QCOMPARE(m_display.calls, QStringList());
    fare::StepData(m_console, 1);
    fare::StepData(m_console, 1);
    fare::StepData(m_console, 1); // past the last stop
    // Three steps forward from stop 1 of 3 give only two rows, because the third finds no further
    // stop.
    QCOMPARE(
        m_display.only(QStringLiteral("row ")),
        QStringList({QStringLiteral("row 2 of 3 停留所2"), QStringLiteral("row 3 of 3 停留所3")}));
    QCOMPARE(m_console.route.CurrentStop, qint16(2));
    m_display.calls.clear();
    // One step back from the last stop shows stop 2, so the step refused at the end was not
    // counted.
    fare::StepData(m_console, 0);
    QCOMPARE(m_display.only(QStringLiteral("name ")), QStringList(QStringLiteral("name 停留所2")));
}

void tst_RouteLogic::stepSoundByColumn_data()
{
    QTest::addColumn<qint16>("value"); // data value 150 of the stop stepped to
    QTest::addColumn<QString>("sound");

    // The value picks a file counting from 1: 1 is s1.wav and 3 is s3.wav. With three files, 0 and
    // 4 lie just outside and play nothing.
    QTest::newRow("1") << qint16(1) << "s1.wav";
    QTest::newRow("3") << qint16(3) << "s3.wav";
    QTest::newRow("0 is none") << qint16(0) << "";
    QTest::newRow("4 is none") << qint16(4) << "";
}

void tst_RouteLogic::stepSoundByColumn()
{
    QFETCH(qint16, value);
    QFETCH(QString, sound);

    std::vector<StopRecord> stops = Stops(3);
    // Index 149 is value 150 of stop 2, the stop that the single step from section 1 arrives at.
    stops[1].values[149] = value;
    writeFare(QStringLiteral("5.hy3"), DataIo::EncodeFareFile(stops));
    QVERIFY(setRoute(QStringLiteral("5"), QStringLiteral("1")).isSet());
    settings::OptionState &o = m_console.options;
    o.StepSoundByColumn = true;
    o.StepSoundColumn = 150;
    o.StepSoundFiles = {QStringLiteral("s1.wav"), QStringLiteral("s2.wav"),
                        QStringLiteral("s3.wav")};
    o.StepSoundSync = true;
    // Removes the route set sound, which would otherwise pass the "sound " filter below.
    m_console.events.clear();

    fare::StepData(m_console, 1);
    const QStringList sounds = m_console.events.filter(QStringLiteral("sound "));
    // Step sounds use slot S2, apart from the route set sound in S1. With StepSoundSync on, the
    // wait logged is -1.
    QCOMPARE(sounds, sound.isEmpty() ? QStringList()
                                     : QStringList(QStringLiteral("sound %1 S2 -1").arg(sound)));
}

// Clearing blanks the display and disables the controls, but the route stays loaded. Restoring
// therefore brings back row 2 without the route being set again.
void tst_RouteLogic::displayClearAndRestore()
{
    writeFare(QStringLiteral("5.hy3"), DataIo::EncodeFareFile(Stops(3)));
    QVERIFY(setRoute(QStringLiteral("5"), QStringLiteral("2")).isSet());
    m_display.calls.clear();
    m_console.events.clear();

    fare::DisplayClear(m_console, true);
    QCOMPARE(m_display.calls,
             QStringList({QStringLiteral("clear all"), QStringLiteral("route cleared")}));
    QCOMPARE(m_console.events, QStringList({Stepping(fare::ConsoleControl::EntryFrames, false),
                                            Stepping(fare::ConsoleControl::Stepping, false),
                                            QStringLiteral("tape frame off"),
                                            Stepping(fare::ConsoleControl::ScrollFrame, false)}));
    // Nothing shows while the display is cleared.
    m_display.calls.clear();
    DispData(m_console, 1);
    QCOMPARE(m_display.calls, QStringList());

    // Now the tape counts as usable, and the restore must enable its frame again.
    m_console.tapeUsable = true;
    m_console.events.clear();
    fare::DisplayClear(m_console, false);
    // The display has to be resumed before anything is sent to it, and the row shown before the
    // clear comes last.
    QCOMPARE(m_display.calls.first(), QStringLiteral("resume"));
    QCOMPARE(m_display.calls.last(), QStringLiteral("row 2 of 3 停留所2"));
    QVERIFY(m_console.events.contains(QStringLiteral("tape frame on")));

    fare::ApplyScrollSettings(m_console, 40, 900);
    QCOMPARE(m_display.calls.last(), QStringLiteral("scroll 40 900"));
}

// The route logic drives a fan-out exactly as one display.
void tst_RouteLogic::fanOutSeesTheSameCalls()
{
    writeFare(QStringLiteral("5.hy3"), DataIo::EncodeFareFile(Stops(4)));
    QVERIFY(setRoute(QStringLiteral("5"), QStringLiteral("1")).isSet());
    fare::StepData(m_console, 1);
    fare::DisplayClear(m_console, true);
    fare::DisplayClear(m_console, false);
    // A copy, needed because init() empties m_display before the second run.
    const QStringList alone = m_display.calls;

    init();
    writeFare(QStringLiteral("5.hy3"), DataIo::EncodeFareFile(Stops(4)));
    // The displays are handed over by reference and stay owned by the test, so they are declared
    // before the fan-out and outlive it. The next init() points the console back at m_display.
    RecordingDisplay first, second;
    fare::FareDisplayFanOut both;
    both.Add(first);
    both.Add(second);
    m_console.display = &both;
    QVERIFY(setRoute(QStringLiteral("5"), QStringLiteral("1")).isSet());
    fare::StepData(m_console, 1);
    fare::DisplayClear(m_console, true);
    fare::DisplayClear(m_console, false);
    QCOMPARE(first.calls, alone);
    QCOMPARE(second.calls, alone);
    // The text log cannot show this by itself: the second display also received the route with its
    // four stops.
    QCOMPARE(second.routeStops, 4);
}

// The fares start at the ticket taken at the section's stop: the section's own number while
// every stop has its ticket, the stage's ticket where stops share one.
void tst_RouteLogic::firstFareCell_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("first"); // the first fare cell written; 73: none

    QList<int> perStop;
    for (int r = 1; r <= 10; ++r)
        perStop << r;
    QTest::newRow("ticket per stop") << DataIo::EncodeFareFile(Tickets(perStop)) << "7" << 7;
    // Here cells beyond a stop's own ticket hold fares too. Ticket and stop numbers are still
    // equal, so section 7 starts at cell 7.
    QTest::newRow("every value filled") << DataIo::EncodeFareFile(Stops(10)) << "7" << 7;
    // Section 80 takes ticket 80, above the last cell 72, so no fare is written. Ninety stops make
    // the section itself valid.
    QList<int> longPerStop;
    for (int r = 1; r <= 90; ++r)
        longPerStop << r;
    QTest::newRow("per stop, section above the cells")
        << DataIo::EncodeFareFile(Tickets(longPerStop)) << "80" << 73;
    // Stops 1..4 ticket 1, 5..8 ticket 2, ...: stop 7 takes ticket 2.
    QTest::newRow("shared, inside a stage")
        << DataIo::EncodeFareFile(Tickets(Staged(20, 4))) << "7" << 2;
    // Stop 9 opens the third stage: 1 + 8 / 4 = 3.
    QTest::newRow("shared, a stage's first stop")
        << DataIo::EncodeFareFile(Tickets(Staged(20, 4))) << "9" << 3;
    QTest::newRow("shared, section 1")
        << DataIo::EncodeFareFile(Tickets(Staged(20, 4))) << "1" << 1;
    // The section number 75 is above the 72 cells, but its ticket is 1 + 74 / 5 = 15, so cells 15
    // to 72 are written.
    QTest::newRow("shared, 77 stops, beyond the cells")
        << DataIo::EncodeFareFile(Tickets(Staged(77, 5))) << "75" << 15;
    // Files that do not read as shared tickets keep the section.
    std::vector<StopRecord> skipping = Tickets(Staged(20, 4));
    // The last stop goes from ticket 5 to 7, so the numbers no longer run on without a gap. Stop 7
    // itself is untouched, yet the start falls back to cell 7, which shows that the whole file is
    // judged.
    skipping[19].ticketNumber = 7;
    QTest::newRow("numbers skip") << DataIo::EncodeFareFile(skipping) << "7" << 7;
    std::vector<StopRecord> later = Tickets(Staged(20, 4));
    later[10].values[5] = 300; // a fare under ticket 6 at a stop of ticket 3
    QTest::newRow("a fare under a later ticket") << DataIo::EncodeFareFile(later) << "7" << 7;
    std::vector<StopRecord> own = Tickets(Staged(20, 4));
    own[8].values[2] = 300; // stop 9 issues ticket 3 and has a fare under it already
    QTest::newRow("a fare under its own new ticket") << DataIo::EncodeFareFile(own) << "7" << 7;
    std::vector<StopRecord> zero = Tickets(Staged(20, 4));
    for (StopRecord &r : zero)
        r.ticketNumber = 0;
    // With every ticket number 0 there is nothing to start from, so the section number decides.
    QTest::newRow("no ticket numbers") << DataIo::EncodeFareFile(zero) << "7" << 7;
}

void tst_RouteLogic::firstFareCell()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(int, first);

    writeFare(QStringLiteral("8.hy3"), file);
    QVERIFY(setRoute(QStringLiteral("8"), section).isSet());
    // One less than the section, so n + 1 is the section's stop and n + 2 the one after it. Both
    // exist, because a section must be below the number of stops.
    const qint16 n = m_console.route.CurrentStop;
    // Both rows must start at the same cell: the start is fixed by the section and does not move
    // with the row shown.
    for (qint16 row : {qint16(n + 1), qint16(n + 2)}) {
        m_display.calls.clear();
        DispData(m_console, row);
        QStringList expected;
        // The values come from the loaded table, so this checks where the fares start and that
        // each cell gets its own value. With first at 73 the loop does not run and no fare call is
        // expected.
        for (int i = first; i <= 72; ++i)
            expected << QStringLiteral("fare %1 %2")
                            .arg(i)
                            .arg(m_console.route.FareTable[row].values[size_t(i - 1)]);
        QCOMPARE(m_display.only(QStringLiteral("fare ")), expected);
    }
}

QTEST_GUILESS_MAIN(tst_RouteLogic)
#include "tst_routelogic.moc"
