/*
 * Drives the LCD fare display at three depths with Qt Test: the functions that turn stop records
 * into labels, fares and texts, the display object that feeds a panel, and the window manager that
 * switches between the LED and LCD styles. Sample routes pass from route() through view() into
 * RouteSet and then RowShown, and the checks read the panel's content or its picture. Widget tests
 * wire console, panel, fan-out and styles alike and keep their settings file in a temporary
 * folder, so no saved state passes from one to the next. A route has to be set before one of its
 * rows is shown.
 */
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "common/ModalHelpers.h"

#include "codec/Cp932.h"
#include "fare/FareDisplay.h"
#include "fare/RouteNames.h"
#include "lcd/Capture.h"
#include "lcd/DisplayStyles.h"
#include "lcd/LcdDisplay.h"
#include "lcd/LcdPanel.h"
#include "lcd/StopNames.h"
#include "lcd/StopRequest.h"
#include "panel/Form1.h"
#include "panel/M_Degit.h"

using namespace Qt::StringLiterals;
using namespace lcd;

// nightFollowsBacklight_data() keeps Theme values in a table column, so the type has to be known
// to Qt's meta-type system.
Q_DECLARE_METATYPE(lcd::Theme)

namespace {

// A route of four stops: tickets 1..4, cash fares 100 + 50 per section, IC fares 4 yen less
// where ic is set.
std::vector<StopRecord> route(bool ic)
{
    // The last name is in kana alone, so it can be romanised with no reading given; the three in
    // kanji need a reading from a names file or an announcement.
    const QString names[4] = {u"駅前"_s, u"本町二丁目"_s, u"市役所前"_s, u"みなと"_s};
    std::vector<StopRecord> stops;
    for (int r = 0; r < 4; ++r) {
        StopRecord s;
        s.name = names[r];
        s.ticketNumber = qint16(r + 1);
        // Column t holds the fare for ticket t + 1, and a stop has fares only up to its own
        // ticket. Stop 3 (r = 2) gets 200, 150 and 100 in columns 0 to 2, and the columns after
        // them stay as StopRecord leaves them.
        for (int t = 0; t <= r; ++t) {
            s.values[size_t(t)] = qint16(100 + 50 * (r - t));
            // IC fares lie 72 places after the cash fare of the same ticket. Stop 3 gets 196, 146
            // and 96 in places 72 to 74.
            if (ic)
                s.values[size_t(72 + t)] = qint16(96 + 50 * (r - t));
        }
        stops.push_back(s);
    }
    return stops;
}

// The folder is where ReadRouteNames() finds the files named after routeFileName, such as
// 7names.csv. Tests that need only the stops leave it empty.
fare::RouteView view(const std::vector<StopRecord> &stops, const QString &folder = {})
{
    fare::RouteView v;
    v.routeText = u"7"_s;
    v.routeFileName = u"7"_s;
    v.announcementFolder = folder;
    v.stops = stops;
    return v;
}

// The console's part as the program wires it: the menu and boxes over it, the first places
// clear of it.
DisplayStyles::Hooks beside(QWidget &console, DisplayStyles::Hooks hooks = {})
{
    hooks.owner = &console;
    // The geometry is read at each call, so a console moved later is still kept clear. The lambda
    // holds a reference: the console must outlive the DisplayStyles given these hooks, which is
    // why the tests declare it first.
    hooks.keepClear = [&console] { return console.frameGeometry(); };
    return hooks;
}

// The zoom window and the recording follow the panel's paints, as the program connects them.
void watchPaints(Form1 &panel, DisplayStyles &styles)
{
    // Qt drops the connection when either object goes, so a second DisplayStyles on the same panel
    // needs its own call, as in stylesSwitchAndSurviveRestart().
    QObject::connect(&panel, &Form1::painted, &styles, &DisplayStyles::ledPainted);
}

QString plainLabel(int n)
{
    // Style 0 without padding gives the bare number, 1 for cell 1 and 10 for cell 10, which keeps
    // the labels out of the way in tests about fares and names.
    return TicketLabel(0, n, false);
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test of
// its own: it fills the table for the slot of the same name, which then runs once per row.
class tst_LcdDisplay : public QObject
{
    Q_OBJECT
private slots:
    void runningStates();
    void flatFareAndChildren();
    void routeLanguagesAndShortForm();
    void routeHeader_data();
    void routeHeader();
    void ticketLabels_data();
    void ticketLabels();
    void rowContent();
    void rowContentLateNightAndSection();
    void rowContentSharedTickets();
    void readingInText_data();
    void readingInText();
    void paneTexts();
    void routeNamesFromFiles();
    void sameNameDrawnAgainKeepsLanguages();
    void lampTestShowsNoStaleRoute();
    void stopLampUntilNextStop();
    void stylesSwitchAndSurviveRestart();
    void stopButtonOnBothStyles();
    void chimeFound_data();
    void chimeFound();
    void crispZoom();
    void recorderWritesChanges();
    void recorderCompressesAndReportsAFailedWrite();
    void recordingTakesOnlyWholeUpdates();
    void savePicture();
    void nightFollowsBacklight_data();
    void nightFollowsBacklight();
    void recordingFollowsTheShownDisplay();
    void copyPutsThePictureOnTheClipboard();
    void menuFileDialogsAreJapanese_data();
    void menuFileDialogsAreJapanese();
    void failedSaveIsSaidOnce();
    void fittingZoom_data();
    void fittingZoom();
    void firstLcdPlace_data();
    void firstLcdPlace();
    void menuOffersOnlyZoomsThatFit();
    void windowsKeepOffTheConsole();
};

void tst_LcdDisplay::ticketLabels_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("pad");
    QTest::addColumn<QStringList>("labels"); // cells 1, 2, 10
    QTest::newRow("1,2,3") << 0 << false << QStringList{u"1"_s, u"2"_s, u"10"_s};
    // Styles 1 and 4 count from one less than the cell, so cell 10 reads 9. Styles 5, 7 and 11
    // change cell 1 alone and leave 2 and 10 with their own numbers.
    QTest::newRow("0,1,2") << 1 << false << QStringList{u"0"_s, u"1"_s, u"9"_s};
    QTest::newRow("無券 1,2") << 4 << false << QStringList{u"無券"_s, u"1"_s, u"9"_s};
    QTest::newRow("無券 2,3") << 5 << false << QStringList{u"無券"_s, u"2"_s, u"10"_s};
    QTest::newRow("券なし") << 7 << false << QStringList{u"券なし"_s, u"2"_s, u"10"_s};
    // Style 11 gives cell 1 no text at all; the other cells are numbered as usual.
    QTest::newRow("plain word") << 11 << false << QStringList{QString(), u"2"_s, u"10"_s};
    QTest::newRow("padded") << 0 << true << QStringList{u"01"_s, u"02"_s, u"10"_s};
    // A style outside the known ones, here -1, falls back to plain numbers and not to empty
    // labels.
    QTest::newRow("no style") << -1 << false << QStringList{u"1"_s, u"2"_s, u"10"_s};
}

void tst_LcdDisplay::ticketLabels()
{
    QFETCH(int, style);
    QFETCH(bool, pad);
    QFETCH(QStringList, labels);
    QCOMPARE(TicketLabel(qint16(style), 1, pad), labels[0]);
    QCOMPARE(TicketLabel(qint16(style), 2, pad), labels[1]);
    QCOMPARE(TicketLabel(qint16(style), 10, pad), labels[2]);
}

void tst_LcdDisplay::rowContent()
{
    const std::vector<StopRecord> stops = route(true);
    // After the stops come the stop where the section starts and the stop shown, both counted from
    // 1, then late night. At stop 3, ticket 1 has ridden two sections: 100 + 50 * 2 = 200, and 196
    // by IC.
    const LcdContent c = BuildRowContent(stops, 1, 3, false, {}, plainLabel);
    QCOMPARE(c.cells.size(), 4);
    QVERIFY(c.icRow);
    QCOMPARE(c.cells[0].cash, 200);
    QCOMPARE(c.cells[0].ic, 196);
    QCOMPARE(c.cells[2].cash, 100);
    QCOMPARE(c.cells[3].cash, 0); // ticket 4 is not taken before stop 3
    QCOMPARE(c.names[0], u"市役所前"_s);
    QVERIFY(!c.terminal);
    // This stop and the two after it, from ticket 1; the route ends after one.
    QCOMPARE(c.nextStops.size(), 2);
    QCOMPARE(c.nextStops[0], (NextStop{u"市役所前"_s, 200, 196}));
    QCOMPARE(c.nextStops[1], (NextStop{u"みなと"_s, 250, 246}));
    // Stop 4 is the last of the four, which is what sets terminal; at stop 3 above it was still
    // clear.
    const LcdContent last = BuildRowContent(stops, 1, 4, false, {}, plainLabel);
    QVERIFY(last.terminal);
    // The IC row depends on the stops having IC fares, and this route has only cash ones.
    const LcdContent noIc = BuildRowContent(route(false), 1, 2, false, {}, plainLabel);
    QVERIFY(!noIc.icRow);
    // A row past the last stop gives default content, with no cells and no names, and not the last
    // stop's.
    QCOMPARE(BuildRowContent(stops, 1, 5, false, {}, plainLabel), LcdContent{});
}

void tst_LcdDisplay::rowContentLateNightAndSection()
{
    const std::vector<StopRecord> stops = route(true);
    // The section starts at stop 2 and stop 4 is shown late at night. Ticket 2 has ridden two
    // sections, so its cash fare is 200 and its IC fare 196 before doubling.
    const LcdContent c = BuildRowContent(stops, 2, 4, true, {}, plainLabel);
    // Cells before the section show nothing, as the LED panel leaves them.
    QCOMPARE(c.cells[0].cash, 0);
    QCOMPARE(c.cells[1].cash, 400); // 200, doubled
    QCOMPARE(c.cells[1].ic, 392);
    // The next stops' fares come from the section's first ticket.
    QCOMPARE(c.nextStops[0].cash, 400);
}

void tst_LcdDisplay::rowContentSharedTickets()
{
    // Stops 1..3 share ticket 1, stops 4..6 ticket 2: a section set at stop 5 boards on
    // ticket 2, and its fares show under cell 2.
    std::vector<StopRecord> stops(6);
    for (int r = 0; r < 6; ++r) {
        StopRecord &s = stops[size_t(r)];
        s.name = QStringLiteral("停留所%1").arg(r + 1);
        // Integer division gives stops 1 to 3 (r = 0 to 2) ticket 1 and stops 4 to 6 ticket 2.
        s.ticketNumber = qint16(1 + r / 3);
        if (r > 0)
            s.values[0] = qint16(100 + 10 * r);
        // Stop 4 (r = 3) is where ticket 2 is first taken, so it has no fare for that ticket. Stop
        // 5 costs 110 from there and stop 6 costs 120.
        if (r > 3)
            s.values[1] = qint16(100 + 10 * (r - 3));
    }
    const LcdContent c = BuildRowContent(stops, 5, 5, false, {}, plainLabel);
    // There is one cell per ticket number, not per stop: six stops on two tickets make two cells.
    QCOMPARE(c.cells.size(), 2);
    // Ticket 1 has a fare of 140 at stop 5, but it belongs before the section and so its cell
    // shows nothing.
    QCOMPARE(c.cells[0].cash, 0);
    QCOMPARE(c.cells[1].cash, 110);
    QCOMPARE(c.nextStops.size(), 2);
    QCOMPARE(c.nextStops[0].cash, 110);
    QCOMPARE(c.nextStops[1].cash, 120);
}

void tst_LcdDisplay::readingInText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reading");
    // The bar ｜ marks where the annotated base begins and 《》 holds its reading. Here the base is
    // the whole stop name, so the reading is taken as it stands.
    QTest::newRow("whole name") << u"次は、｜本町二丁目《ほんちょうにちょうめ》です。"_s
                                << u"本町二丁目"_s << u"ほんちょうにちょうめ"_s;
    // With no bar, the base is the run of kanji before 《, here 本町. The kana after it in the name
    // stand for themselves and are added to the reading.
    QTest::newRow("part annotated") << u"次は、本町《ほんまち》にちょうめです。"_s
                                    << u"本町にちょうめ"_s << u"ほんまちにちょうめ"_s;
    // Katakana comes back as hiragana, character for character: the full-size ヤ stays a full-size
    // や and the small ョ a small ょ.
    QTest::newRow("katakana reading")
        << u"｜市役所前《シヤクショマエ》"_s << u"市役所前"_s << u"しやくしょまえ"_s;
    // The name covers only part of the base, and nothing tells which part of the reading belongs
    // to it, so no reading is given.
    QTest::newRow("name cuts a base")
        << u"｜本町二丁目《ほんちょうにちょうめ》"_s << u"本町"_s << QString();
    QTest::newRow("no ruby") << u"次は、本町です。"_s << u"本町"_s << QString();
    // A reading that still holds kanji cannot be read out or romanised as kana, so it counts as
    // none.
    QTest::newRow("reading with kanji") << u"｜本町《本まち》"_s << u"本町"_s << QString();
    QTest::newRow("other name") << u"｜本町《ほんまち》"_s << u"駅前"_s << QString();
}

void tst_LcdDisplay::readingInText()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, reading);
    QCOMPARE(ReadingInText(text, name), reading);
}

void tst_LcdDisplay::paneTexts()
{
    // An entry holds the name, its kana, then English, Chinese and Korean, the same order as the
    // panes. Entries are looked up by the stop's index, and the name must match as well.
    std::vector<fare::routenames::Entry> names = {
        {u"駅前"_s, u"えきまえ"_s, u"Station"_s, u"车站"_s, u"역 앞"_s},
        {u"違う名前"_s, u"ちがう"_s, u"Wrong"_s, {}, {}},
        {u"市役所前"_s, {}, {}, {}, {}}};
    // Both lists have three items, while stops at index 3 and 4 are asked for below: an index past
    // the end has to count as no entry and no reading.
    const std::vector<QString> readings = {{}, u"ほんちょうにちょうめ"_s, u"しやくしょまえ"_s};
    using T = std::array<QString, kLanguages>;
    QCOMPARE(PaneTexts(u"駅前"_s, 0, names, readings),
             (T{u"駅前"_s, u"えきまえ"_s, u"Station"_s, u"车站"_s, u"역 앞"_s}));
    // An entry for another name is not this stop's: the announcement reading, romanised.
    QCOMPARE(PaneTexts(u"本町二丁目"_s, 1, names, readings),
             (T{u"本町二丁目"_s, u"ほんちょうにちょうめ"_s, u"Honcho 2-chome"_s, {}, {}}));
    // The entry matches by name but its other fields are empty, so the announcement's reading
    // fills the kana pane and is romanised for the English one.
    QCOMPARE(PaneTexts(u"市役所前"_s, 2, names, readings),
             (T{u"市役所前"_s, u"しやくしょまえ"_s, u"Shiyakusho-mae"_s, {}, {}}));
    // A name in kana alone needs no reading and is romanised from itself.
    QCOMPARE(PaneTexts(u"みなと"_s, 3, names, readings), (T{u"みなと"_s, {}, u"Minato"_s, {}, {}}));
    // A kanji name with neither entry nor reading keeps only its own text; no romanisation is made
    // up for it.
    QCOMPARE(PaneTexts(u"港"_s, 4, names, readings), (T{u"港"_s, {}, {}, {}, {}}));
}

void tst_LcdDisplay::routeNamesFromFiles()
{
    QTemporaryDir dir;
    const std::vector<StopRecord> stops = route(false);
    // Write() returns an error text, empty on success. The file names only the first stop, so the
    // others have to get their reading from the announcements.
    QVERIFY(fare::routenames::Write(dir.filePath(u"7names.csv"_s),
                                    {{u"駅前"_s, u"えきまえ"_s, u"Ekimae"_s, {}, {}}})
                .isEmpty());
    QFile tape(dir.filePath(u"7TP.csv"_s));
    QVERIFY(tape.open(QIODevice::WriteOnly));
    tape.write(codec::toCp932(u"次は、｜本町二丁目《ほんちょうにちょうめ》です。,1,1\r\n"
                              u"次は、｜市役所前《しやくしょまえ》、市役所へは、こちら,1,0\r\n"_s));
    // Closing flushes the text to disk; otherwise ReadRouteNames() could find an empty or partial
    // file.
    tape.close();
    const RouteNamesData d = ReadRouteNames(view(stops, dir.path()));
    QCOMPARE(d.names.size(), size_t(1));
    // The readings run parallel to the stops, with an empty string for a stop that has no ruby, so
    // that an index into one list fits the other.
    QCOMPARE(d.readings,
             (std::vector<QString>{{}, u"ほんちょうにちょうめ"_s, u"しやくしょまえ"_s, {}}));
    LcdPanel panel;
    StopRequest stop;
    LcdDisplay display(panel, stop, plainLabel);
    display.RouteSet(view(stops, dir.path()));
    display.RowShown(view(stops, dir.path()), 1, false);
    // Pane 2 is English. Stop 1 takes it from the names file as written; stop 2 has no entry
    // there, so its reading is romanised.
    QCOMPARE(panel.content().names[2], u"Ekimae"_s);
    display.RowShown(view(stops, dir.path()), 2, false);
    QCOMPARE(panel.content().names[2], u"Honcho 2-chome"_s);
}

void tst_LcdDisplay::sameNameDrawnAgainKeepsLanguages()
{
    const std::vector<StopRecord> stops = route(false);
    LcdPanel panel;
    StopRequest stop;
    LcdDisplay display(panel, stop, plainLabel);
    display.RouteSet(view(stops));
    display.RowShown(view(stops), 4, false);
    // Held by value, since the panel's content changes with the calls below and the comparison
    // needs the names as they were.
    const auto full = panel.content().names;
    QCOMPARE(full[2], u"Minato"_s);
    display.SetStopName(QString());
    QVERIFY(panel.content().names[0].isEmpty());
    // Giving the name of the stop already shown brings back its other languages too, not just the
    // first pane. A blank in between, as when a stop is redrawn, must not lose them.
    display.SetStopName(u"みなと"_s);
    QCOMPARE(panel.content().names, full);
    // This is not the name of the stop shown, so the other panes empty; otherwise the English of
    // みなと would stand beside it.
    display.SetStopName(u"系統設定"_s);
    QCOMPARE(panel.content().names[0], u"系統設定"_s);
    QVERIFY(panel.content().names[2].isEmpty());
}

// A route setting as the route logic makes it: the new route, 系統設定, the lamp test, then the
// first stop. Nothing of the route before stays on the screen meanwhile.
void tst_LcdDisplay::lampTestShowsNoStaleRoute()
{
    const std::vector<StopRecord> before = route(true);
    // The new route differs from the old in its first name, its number of stops and its lack of IC
    // fares, so whatever is left of the old one shows up in a comparison.
    std::vector<StopRecord> after = route(false);
    after.resize(3);
    after[0].name = u"新町"_s;
    LcdPanel panel;
    StopRequest stop;
    LcdDisplay display(panel, stop, plainLabel);
    display.RouteSet(view(before));
    display.RowShown(view(before), 3, false);
    QVERIFY(!panel.content().cells.isEmpty());

    // Comparing with a default LcdContent covers all its compared fields at once: names, cells,
    // next stops and state.
    const LcdContent blank;
    display.RouteSet(view(after));
    QCOMPARE(panel.content(), blank);
    display.SetStopName(u"系統設定"_s);
    QCOMPARE(panel.content(), blank);
    display.LampTest();
    QCOMPARE(panel.content(), blank);
    // RowShown() ends the blank period that RouteSet() began. From here the content has to be the
    // new route's, with three cells for its three tickets.
    display.SetStopName(u"新町"_s);
    display.RowShown(view(after), 1, false);
    QCOMPARE(panel.content().names[0], u"新町"_s);
    QCOMPARE(panel.content().cells.size(), 3);
    QCOMPARE(panel.content().nextStops.size(), 3);
    // Once the stop is shown, a name set alone shows again (a restore of the same stop).
    display.SetStopName(u"系統設定"_s);
    QCOMPARE(panel.content().names[0], u"系統設定"_s);
}

void tst_LcdDisplay::stopLampUntilNextStop()
{
    const std::vector<StopRecord> stops = route(false);
    LcdPanel panel;
    StopRequest stop;
    LcdDisplay display(panel, stop, plainLabel);
    // StopRequest is shared between the test and the display: press() lights it here, and the
    // display puts it out when the stop changes. The spy counts how often the lamp signals.
    QSignalSpy lamped(&stop, &StopRequest::lamped);
    display.RouteSet(view(stops));
    display.RowShown(view(stops), 1, false);
    QVERIFY(stop.press(display.currentRow()));
    // Nothing in this test connects the lamp to the display, so refresh() is what carries its new
    // state into the panel's content.
    display.refresh();
    QVERIFY(panel.content().stopRequested);
    QVERIFY(!stop.press(display.currentRow())); // lit already: nothing
    QCOMPARE(lamped.size(), 1);
    display.RowShown(view(stops), 1, true); // the same stop drawn again (late-night on)
    QVERIFY(panel.content().stopRequested);
    // Only a change of row puts the lamp out; the redraw of row 1 above left it lit. The next
    // press is then accepted again.
    display.RowShown(view(stops), 2, false);
    QVERIFY(!stop.lit());
    QVERIFY(!panel.content().stopRequested);
    QVERIFY(stop.press(display.currentRow()));
    // Clearing the display ends the request too, with no next stop needed.
    display.ClearAll();
    QVERIFY(!stop.lit());
}

// The playback's states change the label of the stop shown; a step by hand is 次は again, a
// state for another stop shows that stop, and at the end the label itself says 終点.
void tst_LcdDisplay::runningStates()
{
    const std::vector<StopRecord> stops = route(false);
    LcdPanel panel;
    StopRequest stop;
    LcdDisplay display(panel, stop, plainLabel);
    display.RouteSet(view(stops));
    display.RowShown(view(stops), 1, false);
    QCOMPARE(panel.content().state, fare::RunningState::Next);
    display.RunningStateShown(view(stops), 1, fare::RunningState::Soon);
    QCOMPARE(panel.content().state, fare::RunningState::Soon);
    display.RunningStateShown(view(stops), 1, fare::RunningState::Arrived);
    QCOMPARE(panel.content().state, fare::RunningState::Arrived);
    QCOMPARE(panel.content().names[0], u"駅前"_s);
    display.refresh(); // the stop lamp or the labels changed: the state stays
    QCOMPARE(panel.content().state, fare::RunningState::Arrived);

    // Showing a row sets the state back to Next, even straight after Arrived.
    display.RowShown(view(stops), 2, false);
    QCOMPARE(panel.content().state, fare::RunningState::Next);
    // Row 2 is on the screen, so a state for stop 3 has to change the row and the names as well as
    // the label.
    display.RunningStateShown(view(stops), 3, fare::RunningState::Soon);
    QCOMPARE(display.currentRow(), 3);
    QCOMPARE(panel.content().names[0], u"市役所前"_s);
    QCOMPARE(panel.content().state, fare::RunningState::Soon);

    display.RunningStateShown(view(stops), 4, fare::RunningState::Next);
    QVERIFY(panel.layout().terminalShown); // 次は, with 終点 beside it
    display.RunningStateShown(view(stops), 4, fare::RunningState::Terminus);
    QCOMPARE(panel.content().state, fare::RunningState::Terminus);
    QVERIFY(!panel.layout().terminalShown);                              // the label says it
    // The route has four stops. A state for row 9 is ignored as a whole: neither the row nor the
    // state changes.
    display.RunningStateShown(view(stops), 9, fare::RunningState::Soon); // no such stop
    QCOMPARE(display.currentRow(), 4);
    QCOMPARE(panel.content().state, fare::RunningState::Terminus);
}

// A route whose every fare is the same is a flat-fare route; the child row follows the option
// and 6 and 9 the convention chosen.
void tst_LcdDisplay::flatFareAndChildren()
{
    std::vector<StopRecord> stops = route(true);
    ContentOptions children, underline, kanjiNumbers;
    children.childRow = true;
    underline.sixNine = SixNine::Underline;
    kanjiNumbers.sixNine = SixNine::Kanji;
    // The options are the last argument and their default shows no child row. Child cash fares are
    // halved and brought to a multiple of ten: 200 gives 100, while 150 gives 75 and so 80. IC
    // fares are halved to the yen.
    const LcdContent graded = BuildRowContent(stops, 1, 3, false, {}, plainLabel, children);
    QVERIFY(!graded.flat);
    QVERIFY(graded.childRow);
    QCOMPARE(graded.cells[0].cash, qint16(200));
    QCOMPARE(graded.cells[0].childCash, qint16(100));
    QCOMPARE(graded.cells[1].cash, qint16(150));
    QCOMPARE(graded.cells[1].childCash, qint16(80));
    QCOMPARE(graded.cells[1].childIc, qint16(73)); // 146 / 2

    // Only fares above zero are set. Empty columns stay empty, and the route still has to count as
    // flat, so they are not taken for a different fare.
    for (StopRecord &s : stops)
        for (int t = 0; t < 72; ++t) {
            if (s.values[size_t(t)] > 0)
                s.values[size_t(t)] = 220;
            if (s.values[size_t(72 + t)] > 0)
                s.values[size_t(72 + t)] = 216;
        }
    // Late night doubles the one fare as it does those in the cells: 220 gives 440 and 216 gives
    // 432.
    const LcdContent flat = BuildRowContent(stops, 1, 2, true, {}, plainLabel);
    QVERIFY(flat.flat);
    QCOMPARE(flat.flatCash, qint16(440)); // late at night, doubled
    QCOMPARE(flat.flatIc, qint16(432));
    // The odd fare is at stop 4 while stop 2 is shown: whether a route is flat is judged over the
    // whole route, not over the row on the screen.
    stops[3].values[0] = 230;
    QVERIFY(!BuildRowContent(stops, 1, 2, false, {}, plainLabel).flat);

    // Cells 1 to 4 are labelled 6, 7, 8 and 9 here, so both digits that can be misread upside down
    // appear with two that cannot.
    const auto labels = [](int n) { return QString::number(n + 5); }; // 6, 7, 8, 9
    const LcdContent nines = BuildRowContent(route(false), 1, 1, false, {}, labels, underline);
    QVERIFY(nines.cells[0].underlined);
    QVERIFY(!nines.cells[1].underlined);
    QVERIFY(nines.cells[3].underlined);
    const LcdContent kanji = BuildRowContent(route(false), 1, 1, false, {}, labels, kanjiNumbers);
    QCOMPARE(kanji.cells[0].label, u"六"_s);
    QCOMPARE(kanji.cells[3].label, u"九"_s);
}

// The languages of route 7's own, and the short form, reach the screen with its stops.
void tst_LcdDisplay::routeLanguagesAndShortForm()
{
    const std::vector<StopRecord> stops = route(false);
    LcdPanel panel;
    StopRequest stop;
    LcdDisplay display(panel, stop, plainLabel);
    ContentOptions o;
    o.shortForm = true;
    // Orders are kept per route, and the numbers are pane indexes: route 7 shows English (2) and
    // then the name itself (0). The entry for 8 must not be picked up.
    o.routeLanguages = {{u"7"_s, {2, 0}}, {u"8"_s, {1}}};
    display.setOptions(o);
    display.RouteSet(view(stops));
    display.RowShown(view(stops), 2, false);
    QCOMPARE(panel.content().languageOrder, (QList<int>{2, 0}));
    QVERIFY(panel.content().shortForm);
    fare::RouteView other = view(stops);
    // Only the file name changes and the route text stays 7, so this shows that the order is
    // looked up by file name. A route with no entry gets an empty order.
    other.routeFileName = u"9"_s;
    display.RouteSet(other);
    display.RowShown(other, 2, false);
    QVERIFY(panel.content().languageOrder.isEmpty());
}

void tst_LcdDisplay::routeHeader_data()
{
    QTest::addColumn<QString>("announcement");
    QTest::addColumn<QString>("routeText");
    QTest::addColumn<QString>("kanji");
    QTest::addColumn<QString>("english");
    // With no announcement file, the last stop is the destination. The route number loses its
    // leading zeros, 0016 becoming 16.
    QTest::newRow("last stop") << QString() << u"0016"_s << u"16 みなと 行"_s << u"16 for Minato"_s;
    // Only the words between the comma and 行き are the destination; the route number before them
    // must not end up in it.
    QTest::newRow("first entry names it") << u"このバスは16系統、市役所前行きです。"_s << u"16"_s
                                          << u"16 市役所前 行"_s << u"16 for Shiyakusho-mae"_s;
    // ゆき in kana counts as 行き does, and the ruby is removed from the name before it is shown.
    QTest::newRow("ruby in the entry")
        << u"｜駅前《えきまえ》ゆきです"_s << u"7"_s << u"7 駅前 行"_s << u"7 for Eki-mae"_s;
    // Read as the tape reads it: a quoted text keeps its comma.
    QTest::newRow("quoted entry with a comma") << u"\"このバスは、市役所前行きです。\""_s << u"16"_s
                                               << u"16 市役所前 行"_s << u"16 for Shiyakusho-mae"_s;
}

// 系統 and 行先 from the announcement file's first entry or else the route's last stop, in
// each language of the names file.
void tst_LcdDisplay::routeHeader()
{
    QFETCH(QString, announcement);
    QFETCH(QString, routeText);
    QFETCH(QString, kanji);
    QFETCH(QString, english);
    QTemporaryDir dir;
    const std::vector<StopRecord> stops = route(false);
    // The English fields are left empty, so the English header has to be made from the kana
    // readings.
    QVERIFY(fare::routenames::Write(fare::routenames::FilePath(dir.path(), u"7"_s),
                                    {{u"駅前"_s, u"えきまえ"_s, {}, {}, {}},
                                     {u"本町二丁目"_s, u"ほんちょうにちょうめ"_s, {}, {}, {}},
                                     {u"市役所前"_s, u"しやくしょまえ"_s, {}, u"市政府"_s, {}},
                                     {u"みなと"_s, u"みなと"_s, {}, {}, u"미나토"_s}})
                .isEmpty());
    if (!announcement.isEmpty()) {
        QFile tape(dir.filePath(u"7tp.csv"_s));
        QVERIFY(tape.open(QIODevice::WriteOnly));
        // The second entry names another stop and must not become the destination. The file is
        // closed at the end of this block, so its text is on disk before ReadRouteNames() looks
        // for it.
        tape.write(codec::toCp932(announcement + u",0,0\r\n次は本町二丁目,1,0\r\n"_s));
    }
    fare::RouteView v = view(stops, dir.path());
    // The number shown comes from routeText, while the files are still found under routeFileName,
    // which stays 7.
    v.routeText = routeText;
    const RouteNamesData d = ReadRouteNames(v);
    QCOMPARE(d.header[0], kanji);
    QCOMPARE(d.header[2], english);
    QVERIFY(!d.header[1].isEmpty());
    // The header goes into the row's content unchanged, in all the languages.
    const LcdContent c = BuildRowContent(stops, 1, 1, false, d, plainLabel);
    QCOMPARE(c.header, d.header);
}

void tst_LcdDisplay::stylesSwitchAndSurviveRestart()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(u"perumo.display.ini"_s);
    Form1 panel;
    QWidget console;
    fare::FareDisplayFanOut displays;
    panel.show();
    {
        // The inner block stands for one run of the program: its DisplayStyles is destroyed before
        // a second one reads the same settings file.
        DisplayStyles styles(panel, displays, beside(console), ini);
        watchPaints(panel, styles);
        styles.start();
        QVERIFY(panel.isVisible());
        QVERIFY(!styles.lcdPanel().isVisible());
        // The settings are changed on a local value and take effect only when handed back to
        // setSettings().
        LcdSettings s = styles.settings();
        s.style = DisplayStyle::Lcd;
        styles.setSettings(s);
        QVERIFY(!panel.isVisible());
        QVERIFY(styles.lcdPanel().isVisible());
        // The fan-out drives the LCD as well.
        const std::vector<StopRecord> stops = route(true);
        displays.RouteSet(view(stops));
        displays.RowShown(view(stops), 2, false);
        QCOMPARE(styles.lcdPanel().content().cells.size(), 4);
        // The LCD window keeps the place it was moved to.
        styles.lcdPanel().move(30, 40);
        // The windows are hidden after the move, and the place must still be found by the second
        // run.
        styles.hideAll();
    }
    QCOMPARE(LoadSettings(ini).style, DisplayStyle::Lcd);
    // The LED panel is put back on the screen first, so that start() has to hide it when it
    // restores the LCD style.
    panel.show();
    DisplayStyles again(panel, displays, beside(console), ini);
    watchPaints(panel, again);
    again.start();
    QVERIFY(again.lcdPanel().isVisible());
    QVERIFY(!panel.isVisible());
    QCOMPARE(again.lcdPanel().pos(), QPoint(30, 40));
}

void tst_LcdDisplay::stopButtonOnBothStyles()
{
    QTemporaryDir dir;
    Form1 panel;
    fare::FareDisplayFanOut displays;
    QStringList chimes;
    DisplayStyles::Hooks hooks;
    // The hook notes the file instead of playing it, so chimes can be counted and nothing sounds
    // during the test.
    hooks.chime = [&](const QString &file) { chimes << file; };
    QWidget console;
    DisplayStyles styles(panel, displays, beside(console, hooks), dir.filePath(u"d.ini"_s));
    watchPaints(panel, styles);
    // As the program connects the panel's lamp.
    connect(&styles, &DisplayStyles::stopLampChanged, &panel, &Form1::setStopLamp);
    const std::vector<StopRecord> stops = route(false);
    displays.RouteSet(view(stops));
    displays.RowShown(view(stops), 1, false);
    panel.show();
    styles.start();
    QLabel *lamp = panel.stopLamp();
    QVERIFY(!lamp->isVisible());
    styles.pressStopButton();
    QVERIFY(lamp->isVisible());
    QVERIFY(styles.stopLampLit());
    // The LED style is the one shown, yet the hidden LCD's content follows the request too, so
    // switching style while the lamp is lit keeps it.
    QVERIFY(styles.lcdPanel().content().stopRequested);
    // The relative name arrives as written as long as neither the working folder nor the settings
    // folder holds such a file; chimeFound() covers the cases where one does.
    QCOMPARE(chimes, QStringList{u"sounds/stop_button.wav"_s});
    styles.pressStopButton();
    QCOMPARE(chimes.size(), 1);
    // The lamp covers no cell, label or the stop name.
    const QRect r = lamp->geometry();
    // Cells and ticket labels are indexed from 1 to 72. geometry() is relative to the parent
    // widget, so these comparisons hold only while the lamp and the cells share one.
    for (int n = 1; n <= 72; ++n) {
        QVERIFY(!r.intersects(panel.Degit[n]->geometry()));
        QVERIFY(!r.intersects(panel.lblSeiriNum[n]->geometry()));
    }
    QVERIFY(!r.intersects(panel.ChimeiCtl->geometry()));
    QVERIFY(panel.rect().contains(r));
    displays.RowShown(view(stops), 2, false);
    QVERIFY(!lamp->isVisible());
    QVERIFY(!styles.stopLampLit());
    QVERIFY(!styles.lcdPanel().content().stopRequested);
    // With the lamp out again a press counts as a new request, so the chime sounds a second time.
    styles.pressStopButton();
    QCOMPARE(chimes.size(), 2);
}

void tst_LcdDisplay::chimeFound_data()
{
    QTest::addColumn<bool>("inWorkingFolder");
    QTest::addColumn<bool>("besideSettings");
    QTest::addColumn<QString>("played"); // w: from the working folder, s: beside the settings
    QTest::newRow("beside the settings, started elsewhere") << false << true << "s";
    // With the file in both places the working folder wins; the settings folder is only the second
    // choice.
    QTest::newRow("the working folder first") << true << true << "w";
    QTest::newRow("nowhere: the name as written") << false << false << "";
}

void tst_LcdDisplay::chimeFound()
{
    // The chime named relative, as the default is: found wherever the program was started.
    QFETCH(bool, inWorkingFolder);
    QFETCH(bool, besideSettings);
    QFETCH(QString, played);
    QTemporaryDir settings, working;
    const QString name = u"sounds/bell.wav"_s;
    // QFile does not create folders, so sounds/ is made first. The result covers folder, open and
    // write, so a failed setup stops the test at its QVERIFY.
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        return QDir().mkpath(QFileInfo(path).path()) && f.open(QIODevice::WriteOnly) &&
               f.write(bytes) == bytes.size();
    };
    if (besideSettings)
        QVERIFY(write(settings.filePath(name), "RIFF"));
    if (inWorkingFolder)
        QVERIFY(write(working.filePath(name), "RIFF"));
    // Written before DisplayStyles is constructed, so that the relative chime name is already
    // there when the settings are loaded.
    QVERIFY(write(settings.filePath(u"d.ini"_s), "[Lcd]\nStopChime=" + name.toUtf8() + '\n'));
    // The working folder belongs to the whole process. It is restored right after the press and
    // before the comparison, since a failing QCOMPARE returns at once and would leave later tests
    // in a temporary folder that is then deleted.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(working.path()));
    Form1 panel;
    fare::FareDisplayFanOut displays;
    QStringList chimes;
    DisplayStyles::Hooks hooks;
    hooks.chime = [&](const QString &file) { chimes << file; };
    QWidget console;
    DisplayStyles styles(panel, displays, beside(console, hooks), settings.filePath(u"d.ini"_s));
    const std::vector<StopRecord> stops = route(false);
    displays.RouteSet(view(stops));
    displays.RowShown(view(stops), 1, false);
    styles.pressStopButton();
    QVERIFY(QDir::setCurrent(before));
    const QString expected = played == u"s"   ? settings.filePath(name)
                             : played == u"w" ? working.filePath(name)
                                              : name;
    QCOMPARE(chimes, QStringList{expected});
}

void tst_LcdDisplay::crispZoom()
{
    QImage src(3, 2, QImage::Format_RGB32);
    // Six different colours, so that a pixel taken from the wrong place, or blended with its
    // neighbour, shows up.
    const QRgb colours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000};
    for (int i = 0; i < 6; ++i)
        src.setPixel(i % 3, i / 3, colours[i]);
    for (int z = 1; z <= 4; ++z) {
        const QImage big = ScaleCrisp(src, z);
        QCOMPARE(big.size(), src.size() * z);
        // A pixel of the enlarged picture comes from the source pixel at its coordinates divided
        // by the zoom: at 3x, (7, 4) is (2, 1). The mask drops the alpha byte, which the source
        // colours above leave at zero.
        for (int y = 0; y < big.height(); ++y)
            for (int x = 0; x < big.width(); ++x)
                QCOMPARE(big.pixel(x, y) & 0xFFFFFF, src.pixel(x / z, y / z) & 0xFFFFFF);
    }
    // The zoom window shows the LED panel that way.
    QTemporaryDir dir;
    Form1 panel;
    QWidget console;
    fare::FareDisplayFanOut displays;
    DisplayStyles styles(panel, displays, beside(console), dir.filePath(u"d.ini"_s));
    watchPaints(panel, styles);
    panel.show();
    styles.start();
    LcdSettings s = styles.settings();
    s.zoom = 3;
    styles.setSettings(s);
    QVERIFY(styles.zoomView().isVisible());
    // QImage compares as equal only in the same format, so both pictures are brought to RGB32
    // first.
    const QImage one = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(styles.zoomView().size(), one.size() * 3);
    const QImage shown = styles.zoomView().grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, ScaleCrisp(one, 3));
    // currentPicture() gives the picture at the chosen zoom, not the panel's own size.
    QCOMPARE(styles.currentPicture(), ScaleCrisp(one, 3));
}

void tst_LcdDisplay::recorderWritesChanges()
{
    QTemporaryDir dir;
    // Neither rec nor take1 exists yet: start() has to make the whole path.
    const QString folder = dir.filePath(u"rec/take1"_s);
    Recorder r;
    QCOMPARE(r.start(folder), QString());
    QImage a(8, 4, QImage::Format_RGB32);
    a.fill(Qt::red);
    // One pixel differs, which is enough to count as a change.
    QImage b = a.copy();
    b.setPixel(3, 2, qRgb(0, 0, 255));
    QVERIFY(r.add(a));
    QVERIFY(!r.add(a)); // no change, no frame
    // Puts a known gap between the two frames, so that the times in times.csv can be checked to be
    // at least 20 ms apart.
    QTest::qWait(20);
    QVERIFY(r.add(b));
    r.stop();
    QCOMPARE(r.frames(), 2);
    // The files are read only after stop(), when the writing is done. PNG loses nothing, so the
    // pixels must match exactly.
    QCOMPARE(QImage(folder + u"/frame_000001.png"_s).convertToFormat(QImage::Format_RGB32), a);
    QCOMPARE(QImage(folder + u"/frame_000002.png"_s).convertToFormat(QImage::Format_RGB32), b);
    QVERIFY(!QFile::exists(folder + u"/frame_000003.png"_s));
    QFile times(folder + u"/times.csv"_s);
    QVERIFY(times.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = times.readAll().split('\n');
    QCOMPARE(lines[0], QByteArray("file,ms"));
    QVERIFY(lines[1].startsWith("frame_000001.png,"));
    QVERIFY(lines[2].startsWith("frame_000002.png,"));
    QVERIFY(lines[2].split(',')[1].toInt() >= lines[1].split(',')[1].toInt() + 20);
    QVERIFY(!r.add(b)); // stopped
    // A folder that cannot be made is reported.
    QFile blocker(dir.filePath(u"file"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file stands where the parent folder would be, so the folder cannot be made whatever
    // the user's rights. start() returns the reason and the recorder stays idle.
    QVERIFY(!r.start(dir.filePath(u"file/sub"_s)).isEmpty());
    QVERIFY(!r.recording());
}

void tst_LcdDisplay::recorderCompressesAndReportsAFailedWrite()
{
    QTemporaryDir dir;
    Recorder r;
    QSignalSpy failed(&r, &Recorder::failed);
    QCOMPARE(r.start(dir.path()), QString());
    // A screen of large even areas, as the displays are: 1.9 MB as raw pixels.
    QImage a(1280, 400, QImage::Format_RGB32);
    a.fill(qRgb(30, 80, 160));
    QImage b = a.copy();
    b.fill(qRgb(250, 250, 250));
    QImage c = a.copy();
    c.setPixel(0, 0, qRgb(0, 0, 0));
    QVERIFY(r.add(a));
    // Something in the place of the second frame's file: its write fails.
    QVERIFY(QDir(dir.path()).mkdir(u"frame_000002.png"_s));
    // The frame is accepted although its write will fail: the result is known only later, which is
    // why the next check waits for the recorder to stop itself.
    QVERIFY(r.add(b));
    QTRY_VERIFY(!r.recording());
    QVERIFY(!r.add(c));
    // Stopping after the failure must not report it again: the spy still holds a single signal,
    // and its text is the one lastError() keeps.
    r.stop();
    QCOMPARE(failed.size(), 1);
    QVERIFY(failed.at(0).at(0).toString().contains(u"frame_000002.png"_s));
    QCOMPARE(r.lastError(), failed.at(0).at(0).toString());
    const QFileInfo first(dir.filePath(u"frame_000001.png"_s));
    QVERIFY(first.size() > 0);
    QVERIFY2(first.size() < 100 * 1024, qPrintable(QString::number(first.size())));
    QCOMPARE(QImage(first.filePath()).convertToFormat(QImage::Format_RGB32), a);
    // times.csv names only the frame written.
    QFile times(dir.filePath(u"times.csv"_s));
    QVERIFY(times.open(QIODevice::ReadOnly));
    // Trimming removes the final line break, which would otherwise count as an empty third line.
    // What is left is the heading and one frame.
    const QList<QByteArray> lines = times.readAll().trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[1].startsWith("frame_000001.png,"));
}

// A step reaches the displays as cells, a pause for pending events, the name and the row; a
// recording takes one picture of it, once it is all shown.
void tst_LcdDisplay::recordingTakesOnlyWholeUpdates()
{
    QTemporaryDir dir;
    Form1 panel;
    QWidget console;
    fare::FareDisplayFanOut displays;
    DisplayStyles styles(panel, displays, beside(console), dir.filePath(u"d.ini"_s));
    watchPaints(panel, styles);
    panel.show();
    styles.start();
    LcdSettings s = styles.settings();
    s.style = DisplayStyle::Lcd;
    styles.setSettings(s);
    const std::vector<StopRecord> stops = route(true);
    displays.RouteSet(view(stops));
    displays.RowShown(view(stops), 1, false);
    const QString folder = dir.filePath(u"rec"_s);
    QCOMPARE(styles.startRecording(folder), QString());
    QCOMPARE(styles.recorder().frames(), 1);
    for (qint16 row : {qint16(2), qint16(3)}) {
        // Cells count from 1 and the arrays from 0, hence the two subtractions of one.
        for (int cell = 1; cell <= 72; ++cell)
            displays.SetFareCell(cell, stops[size_t(row - 1)].values[size_t(cell - 1)]);
        // Lets pending paints run with the cells half updated, the moment when a recording could
        // catch a mixed picture. The count below must still be that of the row before: 1 while row
        // 2 is being shown.
        QCoreApplication::processEvents();
        displays.SetStopName(stops[size_t(row - 1)].name);
        QCOMPARE(styles.recorder().frames(), row - 1);
        displays.RowShown(view(stops), row, false);
        QCOMPARE(styles.recorder().frames(), int(row));
    }
    styles.stopRecording();
    // The start gave frame 1 and rows 2 and 3 gave one each, so the third file is the picture now
    // on the screen and there is no fourth.
    QCOMPARE(QImage(folder + u"/frame_000003.png"_s).convertToFormat(QImage::Format_RGB32),
             styles.lcdPanel().frame().convertToFormat(QImage::Format_RGB32));
    QVERIFY(!QFile::exists(folder + u"/frame_000004.png"_s));
}

void tst_LcdDisplay::savePicture()
{
    QTemporaryDir dir;
    Form1 panel;
    QWidget console;
    fare::FareDisplayFanOut displays;
    DisplayStyles styles(panel, displays, beside(console), dir.filePath(u"d.ini"_s));
    watchPaints(panel, styles);
    panel.show();
    styles.start();
    LcdSettings s = styles.settings();
    s.style = DisplayStyle::Lcd;
    s.zoom = 2;
    styles.setSettings(s);
    const QString path = dir.filePath(u"shot.png"_s);
    QCOMPARE(styles.savePicture(path), QString());
    const QImage saved = QImage(path).convertToFormat(QImage::Format_RGB32);
    // The picture is saved at the zoom shown, twice the layout's size each way, and matches the
    // panel's own frame pixel for pixel.
    QCOMPARE(saved.size(), QSize(LcdLayout::kWidth * 2, LcdLayout::kHeight * 2));
    QCOMPARE(saved, styles.lcdPanel().frame().convertToFormat(QImage::Format_RGB32));
    // The folder is not created on the way: saving fails and the returned text contains the path.
    QVERIFY(styles.savePicture(dir.filePath(u"missing/folder/shot.png"_s)).contains(u"missing"_s));
}

void tst_LcdDisplay::nightFollowsBacklight_data()
{
    QTest::addColumn<bool>("follow");
    QTest::addColumn<int>("mode");
    QTest::addColumn<Theme>("theme");
    QTest::newRow("following, OFF") << true << 0 << Theme::Black;
    QTest::newRow("following, ON1") << true << 1 << Theme::Night;
    QTest::newRow("following, ON2") << true << 2 << Theme::Night;
    QTest::newRow("not following, ON1") << false << 1 << Theme::Black;
}

void tst_LcdDisplay::nightFollowsBacklight()
{
    QFETCH(bool, follow);
    QFETCH(int, mode);
    QFETCH(Theme, theme);
    QTemporaryDir dir;
    Form1 panel;
    QWidget console;
    fare::FareDisplayFanOut displays;
    DisplayStyles styles(panel, displays, beside(console), dir.filePath(u"d.ini"_s));
    watchPaints(panel, styles);
    LcdSettings s = styles.settings();
    // The chosen theme is Black, so a change to Night can only come from the backlight. Both ON
    // modes call for it, and only while following is set.
    s.theme = Theme::Black;
    s.nightFollowsBacklight = follow;
    styles.setSettings(s);
    styles.setBacklightMode(mode);
    QCOMPARE(styles.lcdPanel().theme(), theme);
    // Night is laid over the chosen theme and does not replace it: with the backlight off, Black
    // is back.
    styles.setBacklightMode(0);
    QCOMPARE(styles.lcdPanel().theme(), Theme::Black);
}

void tst_LcdDisplay::recordingFollowsTheShownDisplay()
{
    QTemporaryDir dir;
    Form1 panel;
    QWidget console;
    fare::FareDisplayFanOut displays;
    DisplayStyles styles(panel, displays, beside(console), dir.filePath(u"d.ini"_s));
    watchPaints(panel, styles);
    panel.show();
    styles.start();
    LcdSettings s = styles.settings();
    s.style = DisplayStyle::Lcd;
    styles.setSettings(s);
    const QString folder = dir.filePath(u"rec"_s);
    QCOMPARE(styles.startRecording(folder), QString());
    QCOMPARE(styles.recorder().frames(), 1); // what was shown when the recording began
    const std::vector<StopRecord> stops = route(true);
    displays.RouteSet(view(stops));
    displays.RowShown(view(stops), 4, false);
    // RouteSet() blanks the screen before the row comes, yet the two calls add one frame, not two.
    QCOMPARE(styles.recorder().frames(), 2);
    displays.RowShown(view(stops), 4, false); // the same picture again: no frame
    QCOMPARE(styles.recorder().frames(), 2);
    // Moving to another language pane changes the picture with no new row, and that counts as a
    // frame too.
    styles.lcdPanel().seekPane(3500); // Minato
    QCOMPARE(styles.recorder().frames(), 3);
    styles.stopRecording();
    const QImage last(folder + u"/frame_000003.png"_s);
    QCOMPARE(last.convertToFormat(QImage::Format_RGB32),
             styles.lcdPanel().frame().convertToFormat(QImage::Format_RGB32));
    displays.RowShown(view(stops), 3, false);
    QCOMPARE(styles.recorder().frames(), 3);

    // On the LED style, a change of a cell is a change of the picture.
    s.style = DisplayStyle::Led;
    styles.setSettings(s);
    QCOMPARE(styles.startRecording(dir.filePath(u"led"_s)), QString());
    QCOMPARE(styles.recorder().frames(), 1);
    // The LED picture reaches the recorder through a paint event, which comes later, so the next
    // check waits for the second frame instead of reading the count at once.
    panel.Degit[5]->setValue(QVariant::fromValue<qint16>(230));
    QTRY_COMPARE(styles.recorder().frames(), 2);
    styles.stopRecording();
    const QImage led(dir.filePath(u"led/frame_000002.png"_s));
    QCOMPARE(led.convertToFormat(QImage::Format_RGB32),
             panel.grab().toImage().convertToFormat(QImage::Format_RGB32));
}

void tst_LcdDisplay::copyPutsThePictureOnTheClipboard()
{
    QTemporaryDir dir;
    Form1 panel;
    QWidget console;
    fare::FareDisplayFanOut displays;
    DisplayStyles styles(panel, displays, beside(console), dir.filePath(u"d.ini"_s));
    watchPaints(panel, styles);
    panel.show();
    styles.start();
    styles.copyPicture();
    // The clipboard may hand the image back in another format, so it is converted before the
    // comparison.
    const QImage copied = QApplication::clipboard()->image();
    QCOMPARE(copied.convertToFormat(QImage::Format_RGB32), styles.currentPicture());
}

void tst_LcdDisplay::menuFileDialogsAreJapanese_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("title");
    QTest::newRow("save") << u"PNGで保存..."_s << u"PNGで保存"_s;
    QTest::newRow("record") << u"録画"_s << u"録画の保存先"_s;
}

void tst_LcdDisplay::menuFileDialogsAreJapanese()
{
    QFETCH(QString, action);
    QFETCH(QString, title);
    QTemporaryDir dir;
    Form1 panel;
    QWidget console;
    fare::FareDisplayFanOut displays;
    DisplayStyles styles(panel, displays, beside(console), dir.filePath(u"d.ini"_s));
    watchPaints(panel, styles);
    // showMenu() returns while the menu is open. The menu object outlives close(), so its actions
    // can still be searched and triggered.
    styles.showMenu(QPoint(10, 10));
    QVERIFY(styles.menu());
    styles.menu()->close();
    QAction *chosen = nullptr;
    for (QAction *a : styles.menu()->findChildren<QAction *>())
        if (a->text() == action)
            chosen = a;
    QVERIFY(chosen);
    // Starts as true, so the test also fails if no file dialog comes up at all.
    bool native = true;
    QString shownTitle, cancel;
    // Set up before trigger(), which returns only once the modal dialog has closed. A native
    // dialog would take its button texts from the system, so the Qt one has to be in use for them
    // to be read.
    OnModalOf<QFileDialog>([&](QFileDialog *dlg) {
        native = !dlg->testOption(QFileDialog::DontUseNativeDialog);
        shownTitle = dlg->windowTitle();
        if (auto *box = dlg->findChild<QDialogButtonBox *>())
            if (QAbstractButton *b = box->button(QDialogButtonBox::Cancel))
                cancel = b->text();
        dlg->reject();
    });
    chosen->trigger();
    QVERIFY(!native);
    QCOMPARE(shownTitle, title);
    QCOMPARE(cancel, u"キャンセル"_s);
    // Cancelling the folder choice must leave no recording running.
    QVERIFY(!styles.recorder().recording());
}

void tst_LcdDisplay::failedSaveIsSaidOnce()
{
    QTemporaryDir dir;
    // A file where the settings' folder should be: every save fails.
    QFile blocker(dir.filePath(u"file"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Form1 panel;
    QWidget console;
    fare::FareDisplayFanOut displays;
    DisplayStyles styles(panel, displays, beside(console), dir.filePath(u"file/d.ini"_s));
    watchPaints(panel, styles);
    // Message boxes are counted among the visible top-level windows, since a box that is not modal
    // cannot be found through activeModalWidget().
    auto boxes = [] {
        QList<QMessageBox *> shown;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                shown << box;
        return shown;
    };
    LcdSettings s = styles.settings();
    s.theme = Theme::Night;
    styles.setSettings(s);
    // Said without holding the console: no modal box, and the setting took effect.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(styles.lcdPanel().theme(), Theme::Night);
    QCOMPARE(boxes().size(), 1);
    QVERIFY(boxes().constFirst()->text().contains(u"d.ini"_s));
    s.theme = Theme::White;
    // This save fails as well, but the first box already said so: the count stays at one.
    styles.setSettings(s);
    QCOMPARE(boxes().size(), 1);
    // Closed here so that no box is left on the screen for the tests that follow.
    for (QMessageBox *b : boxes())
        b->close();
}

void tst_LcdDisplay::fittingZoom_data()
{
    QTest::addColumn<QSize>("base");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<int>("largest");
    const QSize lcd(1280, 400), led(827, 284);
    // The whole-number zoom is limited by the tighter side: 1920 / 1280 gives 1 although 1050 /
    // 400 would allow 2. On the 4K screen the width allows 3 and the height 5, so 3.
    QTest::newRow("LCD, full HD") << lcd << QSize(1920, 1050) << 1;
    QTest::newRow("LCD, 4K") << lcd << QSize(3840, 2130) << 3;
    QTest::newRow("LED, full HD") << led << QSize(1920, 1050) << 2;
    QTest::newRow("LED, 4K") << led << QSize(3840, 2130) << 4;
    // 827 does not go into 800 even once, yet the result is 1: the zoom never drops below life
    // size.
    QTest::newRow("LED, a screen it does not fit") << led << QSize(800, 600) << 1;
    // 2560 by 800 is exactly twice the LCD, and a picture that just fills the screen counts as
    // fitting.
    QTest::newRow("exactly the screen") << lcd << QSize(2560, 800) << 2;
}

void tst_LcdDisplay::fittingZoom()
{
    QFETCH(QSize, base);
    QFETCH(QSize, available);
    QFETCH(int, largest);
    QCOMPARE(LargestFittingZoom(base, available), largest);
}

void tst_LcdDisplay::firstLcdPlace_data()
{
    QTest::addColumn<QRect>("console");
    QTest::addColumn<QPoint>("place");
    QTest::newRow("console clear of the panel's place") << QRect(1300, 700, 460, 300) << QPoint();
    // The console starts at y = 395 and so cuts 5 pixels into the 400 high LCD. Its lower edge is
    // 395 + 265 = 660, and 660 + 400 = 1060 still fits the 1080 high screen.
    QTest::newRow("console under it: below") << QRect(620, 395, 460, 265) << QPoint(0, 660);
    // Below does not fit, as 900 + 400 = 1300 exceeds 1080. To the right does, as 460 + 1280 =
    // 1740 stays within 1920.
    QTest::newRow("console at the top left: right of it")
        << QRect(0, 0, 460, 900) << QPoint(460, 0);
    // The console fills the width from y = 300 to 800, leaving 300 above and 280 below for a
    // window 400 high, so the LCD takes the panel's place and overlaps.
    QTest::newRow("no room: the panel's place") << QRect(0, 300, 1920, 500) << QPoint();
}

void tst_LcdDisplay::firstLcdPlace()
{
    QFETCH(QRect, console);
    QFETCH(QPoint, place);
    const QRect screen(0, 0, 1920, 1080);
    const QSize lcd(1280, 400);
    const QPoint at = FirstLcdPlace(QPoint(0, 0), lcd, console, screen);
    QCOMPARE(at, place);
    // Leaves out only the case with no room, where the place is the origin and the overlap is
    // accepted. Otherwise the LCD must be clear of the console and wholly on the screen.
    if (at != QPoint() || !QRect(at, lcd).intersects(console)) {
        QVERIFY(!QRect(at, lcd).intersects(console));
        QVERIFY(screen.contains(QRect(at, lcd)));
    }
}

// On this 3840 x 2160 screen the LED panel fits at every zoom, the LCD up to 3x.
void tst_LcdDisplay::menuOffersOnlyZoomsThatFit()
{
    QTemporaryDir dir;
    Form1 panel;
    QWidget console;
    fare::FareDisplayFanOut displays;
    DisplayStyles styles(panel, displays, beside(console), dir.filePath(u"d.ini"_s));
    watchPaints(panel, styles);
    panel.show();
    styles.start();
    auto offered = [&] {
        styles.showMenu(QPoint(10, 10));
        QList<int> zooms;
        // Zoom actions carry data such as "zoom3", from which mid(4) takes the 3. Actions that are
        // hidden do not count as offered.
        for (QAction *a : styles.menu()->findChildren<QAction *>())
            if (a->data().toString().startsWith(u"zoom") && a->isVisible())
                zooms << a->data().toString().mid(4).toInt();
        styles.menu()->close();
        return zooms;
    };
    QCOMPARE(offered(), (QList<int>{1, 2, 3, 4}));
    LcdSettings s = styles.settings();
    s.style = DisplayStyle::Lcd;
    s.zoom = 4; // as a larger screen left it
    styles.setSettings(s);
    // Four times the LCD would be 5120 wide. The zoom drops to 3 in the settings too, not only in
    // the menu, and 3 * 1280 by 3 * 400 gives the size checked below.
    QCOMPARE(offered(), (QList<int>{1, 2, 3}));
    QCOMPARE(styles.settings().zoom, 3);
    QCOMPARE(styles.lcdPanel().size(), QSize(3840, 1200));
}

// The console stands where the LED panel does: the zoom window and the LCD, shown for the
// first time, stand beside it.
void tst_LcdDisplay::windowsKeepOffTheConsole()
{
    QTemporaryDir dir;
    Form1 panel;
    QWidget console;
    fare::FareDisplayFanOut displays;
    panel.move(0, 0);
    panel.show();
    console.setGeometry(200, 100, 460, 300);
    console.show();
    // The window manager's frame is known only once the window is on the screen, and
    // frameGeometry(), which the windows are placed by, includes it.
    QVERIFY(QTest::qWaitForWindowExposed(&console));
    DisplayStyles styles(panel, displays, beside(console), dir.filePath(u"d.ini"_s));
    watchPaints(panel, styles);
    styles.start();
    LcdSettings s = styles.settings();
    s.zoom = 2;
    styles.setSettings(s);
    QVERIFY(styles.zoomView().isVisible());
    QVERIFY(!styles.zoomView().frameGeometry().intersects(console.frameGeometry()));
    s.style = DisplayStyle::Lcd;
    // The zoom goes back to 1 with the change of style, so this checks the LCD's first place at
    // its own size. The console covers x 200 to 660 and y 100 to 400, inside what an LCD at the
    // panel's place would take.
    s.zoom = 1;
    styles.setSettings(s);
    QVERIFY(styles.lcdPanel().isVisible());
    QVERIFY(!styles.lcdPanel().frameGeometry().intersects(console.frameGeometry()));
}

// Supplies main() with the QApplication the widgets need. The moc output is included below because
// the Q_OBJECT class is declared in a .cpp file and not in a header.
QTEST_MAIN(tst_LcdDisplay)
#include "tst_lcddisplay.moc"
