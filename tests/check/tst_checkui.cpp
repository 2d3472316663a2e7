// Fare notices in the windows: the import dialog's matrix coloured and listed, a pattern with
// errors written only when the user says so, and the fare-table window following the route
// set on the console.
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "TestFeeds.h"
#include "app/Startup.h"
#include "app/frmCtl.h"
#include "check-ui/NoticeView.h"
#include "check-ui/frmFareTable.h"
#include "common/ModalHelpers.h"
#include "fare/FareFile.h"
#include "gtfs-ui/frmGtfsImport.h"

namespace {

// Reads through the model, as the view does when it paints. A role the model has nothing for comes
// back as an invalid QVariant, which is what the isValid() checks below rely on.
QVariant cellData(const QAbstractItemModel *m, int row, int column, int role)
{
    return m->data(m->index(row, column), role);
}

// True only when feedLoaded arrives within 20 seconds and its first argument is true.
// QSignalSpy::wait counts only signals emitted while it waits, so this needs loadFeed to report
// later, from the event loop. On a timeout the && stops before first() is called on an empty spy.
bool load(gtfsui::frmGtfsImport &d, const QString &path)
{
    QSignalSpy spy(&d, &gtfsui::frmGtfsImport::feedLoaded);
    d.loadFeed(path);
    return spy.wait(20000) && spy.first().first().toBool();
}

// 停留所1 → 停留所3 has no fare; 停留所1 → 停留所4 (110 yen) is cheaper than → 停留所2 (120);
// 停留所2 has no reading.
testfeeds::Files faulty()
{
    testfeeds::Files f = testfeeds::Line(4);
    QByteArray &rules = f[QStringLiteral("fare_rules.txt")];
    // QByteArray::replace changes nothing when the text is not found, so these strings must match
    // the rows of testfeeds::Line exactly. A mismatch would show only later, as a wrong set of
    // notices.
    rules.replace("F2,Z1,Z3\n", "");
    rules.replace("F1,Z1,Z2\n", "F2,Z1,Z2\n");
    rules.replace("F3,Z1,Z4\n", "F1,Z1,Z4\n");
    // 停留所2 has no reading.
    f[QStringLiteral("translations.txt")].replace("stops,stop_name,ja-Hrkt,ていりゅうじょ2,S2,,\n",
                                                  "");
    return f;
}

// Four stops, tickets 1..4; the fare from 停1 to 停3 is 0 between fares.
std::vector<StopRecord> records()
{
    std::vector<StopRecord> r(4);
    for (int b = 0; b < 4; ++b) {
        // Ticket t is the one taken at stop t, counted from 1, so b - t + 1 is the number of stops
        // ridden. With ticket 1 at 停4 (b = 3) that gives 100 + 50 × 3 = 250.
        r[size_t(b)].name = QStringLiteral("停%1").arg(b + 1);
        r[size_t(b)].ticketNumber = qint16(b + 1);
        for (int t = 1; t <= b; ++t)
            r[size_t(b)].values[size_t(t - 1)] = qint16(100 + 50 * (b - t + 1));
    }
    // The zero stands between 150 at 停2 and 250 at 停4, so it counts as a missing fare and not as
    // the end of that ticket's fares.
    r[2].values[0] = 0;
    return r;
}

} // namespace

// Qt Test runs the private slots in the order declared; the slot ending in _data only fills the
// table for its namesake. Each test makes its own windows and files.
class tst_CheckUi : public QObject
{
    Q_OBJECT
private slots:
    void importDialogColours();
    void writeWithErrorsAsks_data();
    void writeWithErrorsAsks();
    void fareTableFollowsRoute();
    void consoleOpensFareTable();
    void fareTableMadeWhenFirstOpened();
};

void tst_CheckUi::importDialogColours()
{
    QTemporaryDir dir;
    QVERIFY(testfeeds::WriteFolder(dir.filePath(QStringLiteral("feed")), faulty()));
    gtfsui::frmGtfsImport d(dir.path(), dir.path());
    d.show();
    QVERIFY(load(d, dir.filePath(QStringLiteral("feed"))));
    // The feed must be loaded by now: topLevelItem(0) is null while the list is empty.
    d.lstPatterns->setCurrentItem(d.lstPatterns->topLevelItem(0));
    const QAbstractItemModel *m = d.tblMatrix->model();
    QCOMPARE(m->rowCount(), 4); // shown although a pair has no fare
    // A row of the matrix is the stop of boarding and a column the stop of alighting, both from 0,
    // so (0, 2) is 停留所1 → 停留所3.
    QCOMPARE(cellData(m, 0, 2, Qt::BackgroundRole).value<QColor>(),
             checkui::NoticeColor(check::Severity::Error));
    QCOMPARE(cellData(m, 0, 2, Qt::ToolTipRole).toString(),
             QStringLiteral("「停留所1」から「停留所3」までの運賃がありません。"));
    QCOMPARE(cellData(m, 0, 3, Qt::BackgroundRole).value<QColor>(),
             checkui::NoticeColor(check::Severity::Warning));
    // A priced pair without a notice must give no colour and no tooltip, so the marks do not spill
    // over to neighbouring cells.
    QVERIFY(!cellData(m, 0, 1, Qt::BackgroundRole).isValid());
    QVERIFY(!cellData(m, 1, 3, Qt::ToolTipRole).isValid());

    // A stop's own notice marks its row.
    QCOMPARE(m->headerData(1, Qt::Vertical, Qt::BackgroundRole).value<QColor>(),
             checkui::NoticeColor(check::Severity::Info));
    QVERIFY(m->headerData(1, Qt::Vertical, Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("読み")));
    QVERIFY(!m->headerData(0, Qt::Vertical, Qt::BackgroundRole).isValid());

    // The list below: one row a notice; activating one about a pair goes to its cell.
    QCOMPARE(d.lstNotices->topLevelItemCount(), 3);
    // The reading notice belongs to no pattern and stands first although it is only an Info; the
    // pattern's own notices follow by stop.
    QCOMPARE(d.lstNotices->topLevelItem(0)->text(1), QStringLiteral("missing-reading"));
    QCOMPARE(d.lstNotices->topLevelItem(1)->text(1), QStringLiteral("missing-fare"));
    QCOMPARE(d.lstNotices->topLevelItem(2)->text(1), QStringLiteral("fare-decreases"));
    // Emitted by hand, because which click or key activates an item depends on the platform's
    // style.
    emit d.lstNotices->itemActivated(d.lstNotices->topLevelItem(2), 0);
    QCOMPARE(d.tblMatrix->currentIndex(), m->index(0, 3));
}

void tst_CheckUi::writeWithErrorsAsks_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("no: nothing written") << false;
    QTest::newRow("yes: written") << true;
}

void tst_CheckUi::writeWithErrorsAsks()
{
    QFETCH(bool, yes);
    QTemporaryDir dir;
    QVERIFY(testfeeds::WriteFolder(dir.filePath(QStringLiteral("feed")), faulty()));
    gtfsui::frmGtfsImport d(dir.path(), dir.path());
    d.show();
    QVERIFY(load(d, dir.filePath(QStringLiteral("feed"))));
    d.lstPatterns->setCurrentItem(d.lstPatterns->topLevelItem(0));
    d.chkMissing->setChecked(true);
    d.txtNumber->setText(QStringLiteral("8"));
    QVERIFY(d.cmdWrite->isEnabled());
    // Must exist before the click: the question box is modal, and click() does not return until it
    // has been answered.
    BoxAnswerer answer(yes ? QMessageBox::Yes : QMessageBox::No);
    d.cmdWrite->click();
    QVERIFY(!answer.texts.isEmpty());
    // Only errors are counted here: the missing fare. The falling fare is a warning and the absent
    // reading an info.
    QVERIFY2(answer.texts[0].contains(QStringLiteral("誤りが 1 件")), qPrintable(answer.texts[0]));
    QCOMPARE(answer.texts.size(), yes ? 2 : 1); // then whether to set the route now
    // The file is named after the number typed above and lands in the folder handed to the dialog.
    QCOMPARE(QFile::exists(dir.filePath(QStringLiteral("8.hy3"))), yes);
}

// Calls RouteSet and RowShown on the window directly, in the order a route is run, so no console
// or route file is needed.
void tst_CheckUi::fareTableFollowsRoute()
{
    checkui::frmFareTable w;
    const std::vector<StopRecord> stops = records();
    // The names file beside the announcements: 停2 has no reading.
    QTemporaryDir tape;
    QFile names(tape.filePath(QStringLiteral("12names.csv")));
    QVERIFY(names.open(QIODevice::WriteOnly));
    names.write("name,reading,en,zh,ko\n停1,てい,,,\n停2,,,,\n停3,てい,,,\n停4,てい,,,\n");
    // Closed before RouteSet, so that the whole text is on disk when the names are read.
    names.close();
    fare::RouteView route{QStringLiteral("0012"), QStringLiteral("12"), tape.path(), 1, stops};
    w.RouteSet(route);
    const QAbstractItemModel *m = w.tblFares->model();
    QCOMPARE(m->rowCount(), 4);
    QCOMPARE(cellData(m, 0, 3, Qt::DisplayRole).toString(), QStringLiteral("250"));
    QCOMPARE(cellData(m, 0, 2, Qt::BackgroundRole).value<QColor>(),
             checkui::NoticeColor(check::Severity::Error));
    QCOMPARE(m->headerData(1, Qt::Vertical, Qt::BackgroundRole).value<QColor>(),
             checkui::NoticeColor(check::Severity::Info));
    // The zero fare from 停1 to 停3 and the absent reading of 停2.
    QCOMPARE(w.lstNotices->topLevelItemCount(), 2);
    QVERIFY(w.lblRoute->text().contains(QStringLiteral("誤り 1")));

    // The stop shown: its row and column marked, the others not.
    w.RowShown(route, 3, false);
    QCOMPARE(w.currentStop(), 2);
    QVERIFY(m->headerData(2, Qt::Vertical).toString().startsWith(QStringLiteral("▶")));
    QVERIFY(!m->headerData(0, Qt::Vertical).toString().startsWith(QStringLiteral("▶")));
    // (2, 3) lies in the marked row and (1, 2) in the marked column; (0, 3) is in neither and has
    // no notice, so it stays plain.
    QVERIFY(cellData(m, 2, 3, Qt::BackgroundRole).isValid());
    QVERIFY(cellData(m, 1, 2, Qt::BackgroundRole).isValid());
    QVERIFY(!cellData(m, 0, 3, Qt::BackgroundRole).isValid());
    QVERIFY(cellData(m, 2, 3, Qt::FontRole).value<QFont>().bold());
    // A notice's colour stands before the mark.
    QCOMPARE(cellData(m, 0, 2, Qt::BackgroundRole).value<QColor>(),
             checkui::NoticeColor(check::Severity::Error));

    // A route set afresh replaces the table and the mark.
    std::vector<StopRecord> two(stops.begin(), stops.begin() + 2);
    // With no tape folder there are no names to check, and the first two stops hold only the fare
    // of 150, so no notice is left.
    w.RouteSet(fare::RouteView{QStringLiteral("5"), QStringLiteral("5"), {}, 1, two});
    // The model pointer was taken before this route, so the window has to refill the same model
    // and not put a new one in its place.
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(w.currentStop(), -1);
    QCOMPARE(w.lstNotices->topLevelItemCount(), 0);
}

void tst_CheckUi::consoleOpensFareTable()
{
    QTemporaryDir dir;
    QVERIFY(QDir::setCurrent(dir.path())); // an empty fare folder is the current one
    QFile f(dir.filePath(QStringLiteral("23.hy3")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(DataIo::EncodeFareFile(records()));
    f.close();

    // In place before Run, so that a box raised while starting or setting the route is answered
    // and does not hold up the test.
    BoxAnswerer yes(QMessageBox::Yes);
    Startup s(dir.filePath(QStringLiteral("perumo.in4")));
    s.setExitAction([] {});
    s.Run();
    s.route().LampTestMs = 0;
    frmCtl *ctl = s.console();
    ctl->SetRoute(QStringLiteral("23"), QStringLiteral("1"));
    // The route is set in steps after SetRoute returns; the stop count tells when the file has
    // been read.
    QTRY_COMPARE_WITH_TIMEOUT(s.route().StopCount, qint16(4), 15000);
    // Nothing has opened the window yet, so fareTable() itself has to make it here. The next test
    // therefore keeps away from this call until the key has been pressed.
    QVERIFY(!s.fareTable()->isVisible());
    ctl->activateWindow();
    // A key shortcut works only in the active window, and activation takes time, so wait for it
    // before sending T.
    QVERIFY(QTest::qWaitForWindowActive(ctl));
    QTest::keyClick(ctl, Qt::Key_T);
    QVERIFY(s.fareTable()->isVisible());
    QCOMPARE(s.fareTable()->tblFares->model()->rowCount(), 4);
    QTRY_COMPARE(s.fareTable()->currentStop(), 0);
    // A click on a disabled button does nothing, so wait until the console takes the next step.
    QTRY_VERIFY_WITH_TIMEOUT(ctl->Command2[1]->isEnabled(), 15000);
    ctl->Command2[1]->click();
    QTRY_COMPARE_WITH_TIMEOUT(s.fareTable()->currentStop(), 1, 5000);
    QVERIFY(s.RequestClose());
}

// The window is made only when it is first opened, and then shows the route and the stop
// reached before it existed.
void tst_CheckUi::fareTableMadeWhenFirstOpened()
{
    QTemporaryDir dir;
    QVERIFY(QDir::setCurrent(dir.path()));
    QFile f(dir.filePath(QStringLiteral("23.hy3")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(DataIo::EncodeFareFile(records()));
    f.close();
    // Counts hidden windows as well as visible ones, since topLevelWidgets() lists both.
    const auto fareTables = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<checkui::frmFareTable *>(w) != nullptr;
        return n;
    };
    // Counted first, so that a window still alive from elsewhere does not upset the comparisons
    // below.
    const int before = fareTables();
    // The rows every display has been told of, to know when a step has been shown.
    struct RowsShown : fare::FareDisplayFollower
    {
        void RowShown(const fare::RouteView &, qint16 row, bool) override { last = row; }
        // Rows count from 1, so 0 means that none has been shown.
        qint16 last = 0;
    } shown;

    BoxAnswerer yes(QMessageBox::Yes);
    Startup s(dir.filePath(QStringLiteral("perumo.in4")));
    // Added before Run so that no row is missed. As shown is declared before s it outlives s, even
    // when a failed check returns early and skips the Remove.
    s.displays().Add(shown);
    s.setExitAction([] {});
    s.Run();
    s.route().LampTestMs = 0;
    frmCtl *ctl = s.console();
    ctl->SetRoute(QStringLiteral("23"), QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(shown.last, qint16(1), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(ctl->Command2[1]->isEnabled(), 15000);
    ctl->Command2[1]->click();
    QTRY_COMPARE_WITH_TIMEOUT(shown.last, qint16(2), 15000);
    // Neither setting the route nor stepping to row 2 may make the window.
    QCOMPARE(fareTables(), before);

    ctl->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(ctl));
    QTest::keyClick(ctl, Qt::Key_T);
    QCOMPARE(fareTables(), before + 1);
    checkui::frmFareTable *table = s.fareTable();
    QVERIFY(table->isVisible());
    QCOMPARE(table->tblFares->model()->rowCount(), 4);
    QVERIFY(table->lblRoute->text().startsWith(QStringLiteral("系統 23（23.hy3）")));
    // Row 2 was shown before the window existed, so the window has to be given the current row
    // when it is made.
    QCOMPARE(table->currentStop(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(ctl->Command2[1]->isEnabled(), 15000);
    ctl->Command2[1]->click();
    QTRY_COMPARE_WITH_TIMEOUT(table->currentStop(), 2, 5000);
    QVERIFY(s.RequestClose());
    s.displays().Remove(shown);
}

// QTEST_MAIN sets up the QApplication that widgets need. The moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_CheckUi)
#include "tst_checkui.moc"
