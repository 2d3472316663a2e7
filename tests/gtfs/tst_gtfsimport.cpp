/*
 * Tests the import dialog by working its widgets: load a feed, pick a pattern, enter a number,
 * write the files. The helpers build small feeds and change single files in them, so an expected
 * fare or message can be traced to a few rows of text. A load reports its end through feedLoaded,
 * and the tests wait for that signal before they look at the patterns. Each test makes its own
 * temporary folder and dialog.
 */
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <QThreadPool>
#include <QTreeWidget>
#include <csignal>
#include <sys/resource.h>

#include "TestFeeds.h"
#include "common/ModalHelpers.h"
#include "fare/FareFile.h"
#include "gtfs-ui/frmGtfsImport.h"

using testfeeds::Files;

namespace {

// Row is the stop boarded at and column the stop left at, both from 0: cell(d, 1, 3) is the fare
// from the second stop to the fourth.
QString cell(const gtfsui::frmGtfsImport &d, int row, int column)
{
    const QAbstractItemModel *m = d.tblMatrix->model();
    return m->data(m->index(row, column)).toString();
}

// Rows hidden by the search are still counted by topLevelItemCount(), so they are skipped here.
// The ids come in list order, which the comparisons rely on.
QStringList visiblePatterns(const gtfsui::frmGtfsImport &d)
{
    QStringList ids;
    for (int i = 0; i < d.lstPatterns->topLevelItemCount(); ++i)
        if (!d.lstPatterns->topLevelItem(i)->isHidden())
            ids << d.lstPatterns->topLevelItem(i)->text(0);
    return ids;
}

// wait() returns true just for a signal that arrives while it runs, so loadFeed must report from
// the event loop and not before it returns. False means either a load that reported failure or 20
// seconds without a report; && keeps first() off an empty list.
bool load(gtfsui::frmGtfsImport &d, const QString &path)
{
    QSignalSpy spy(&d, &gtfsui::frmGtfsImport::feedLoaded);
    d.loadFeed(path);
    return spy.wait(20000) && spy.first().first().toBool();
}

// R1 runs T1 over the four stops of the line; R2 runs T2 back from S4 to S3. stop_times.txt is
// added to, not replaced, so T1 keeps its calls. F1 alone has an IC price.
Files twoRoutes()
{
    Files f = testfeeds::Line(4);
    f[QStringLiteral("routes.txt")] = "route_id,route_long_name\nR1,本町線\nR2,新町線\n";
    f[QStringLiteral("trips.txt")] = "route_id,trip_id\nR1,T1\nR2,T2\n";
    f[QStringLiteral("stop_times.txt")] += "T2,S4,1\nT2,S3,2\n";
    f[QStringLiteral("fare_attributes.txt")] =
        "fare_id,price,ic_price\nF1,110,108\nF2,120,\nF3,130,\n";
    return f;
}

// A feed that takes a while to read: 300,000 calls.
QString slowFeed(const QTemporaryDir &dir)
{
    Files f = testfeeds::Line(3);
    QByteArray trips = "route_id,trip_id\n", times = "trip_id,stop_id,stop_sequence\n";
    // The trips all call at S1, S2 and S3 in that order, so however many there are they make one
    // pattern; loadCancelled counts on this.
    for (int t = 0; t < 100000; ++t) {
        const QByteArray id = "T" + QByteArray::number(t);
        trips += "R1," + id + "\n";
        times += id + ",S1,1\n" + id + ",S2,2\n" + id + ",S3,3\n";
    }
    f[QStringLiteral("trips.txt")] = trips;
    f[QStringLiteral("stop_times.txt")] = times;
    const QString path = dir.filePath(QStringLiteral("slow"));
    return testfeeds::WriteFolder(path, f) ? path : QString();
}

} // namespace

class tst_GtfsImport : public QObject
{
    Q_OBJECT
private slots:
    void loadSearchShowWrite();
    void setRouteAtOnce();
    void fullDiskIsSaid();
    void feedErrorsSaid_data();
    void feedErrorsSaid();
    void missingFares();
    void stagesForLongPattern();
    void loadCancelled_data();
    void loadCancelled();
};

void tst_GtfsImport::loadSearchShowWrite()
{
    QTemporaryDir dir;
    const QString feed = dir.filePath(QStringLiteral("feed.zip"));
    QVERIFY(testfeeds::WriteZip(feed, twoRoutes()));
    QDir().mkpath(dir.filePath(QStringLiteral("fare")));
    QDir().mkpath(dir.filePath(QStringLiteral("tape")));
    gtfsui::frmGtfsImport d(dir.filePath(QStringLiteral("fare")),
                            dir.filePath(QStringLiteral("tape")));
    d.show();
    QVERIFY(load(d, feed));
    QCOMPARE(d.prgLoad->value(), d.prgLoad->maximum());
    QCOMPARE(visiblePatterns(d), QStringList({QStringLiteral("R1:1"), QStringLiteral("R2:1")}));
    QCOMPARE(d.lstPatterns->topLevelItem(0)->text(7), QStringLiteral("IC"));

    // Found by a stop in the middle, by the route's name, by the id.
    d.txtSearch->setText(QStringLiteral("停留所2"));
    QCOMPARE(visiblePatterns(d), QStringList({QStringLiteral("R1:1")}));
    d.txtSearch->setText(QStringLiteral("新町"));
    QCOMPARE(visiblePatterns(d), QStringList({QStringLiteral("R2:1")}));
    d.txtSearch->setText(QStringLiteral("r1:"));
    QCOMPARE(visiblePatterns(d), QStringList({QStringLiteral("R1:1")}));
    d.txtSearch->setText(QStringLiteral("どこにもない"));
    QCOMPARE(visiblePatterns(d), QStringList());
    d.txtSearch->clear();

    QVERIFY(!d.cmdWrite->isEnabled());
    d.lstPatterns->setCurrentItem(d.lstPatterns->topLevelItem(0));
    QCOMPARE(d.tblMatrix->model()->rowCount(), 4);
    // Fares rise with distance: one stop is F1 at 110, with its IC price 108 in brackets; three
    // stops are F3 at 130 and two are F2 at 120, both without an IC price. Row 3, column 0 would
    // run backwards and stays empty.
    QCOMPARE(cell(d, 0, 1), QStringLiteral("110 (108)"));
    QCOMPARE(cell(d, 0, 3), QStringLiteral("130"));
    QCOMPARE(cell(d, 1, 3), QStringLiteral("120"));
    QCOMPARE(cell(d, 3, 0), QString());
    QVERIFY(d.txtMessages->toPlainText().contains(QStringLiteral("停留所 4、整理券番号 4")));
    QVERIFY(!d.cmdWrite->isEnabled()); // no number yet
    // Leading zeros are dropped: 0045 becomes 45 in the question, in writtenNumber() and in the
    // file names.
    QTest::keyClicks(d.txtNumber, QStringLiteral("0045"));
    QVERIFY(d.cmdWrite->isEnabled());

    // No refuses the setting of the route, not the writing: the files are there afterwards and the
    // dialog stays open. The folders were new, so the question about replacing does not come and
    // the count is one box.
    BoxAnswerer no(QMessageBox::No);
    d.cmdWrite->click();
    QCOMPARE(no.texts.size(), 1);
    QVERIFY(no.texts[0].contains(QStringLiteral("系統 45")));
    QCOMPARE(d.writtenNumber(), QStringLiteral("45"));
    QVERIFY(!d.setRouteNow());
    QVERIFY(d.isVisible());
    // Reading the file back with the program's own reader checks the format as well as the values.
    // The variant is tested first, since std::get throws when it holds another alternative.
    const auto read = DataIo::ReadFareFile(dir.filePath(QStringLiteral("fare/45.hy3")));
    QVERIFY(std::holds_alternative<std::vector<StopRecord>>(read));
    QCOMPARE(std::get<std::vector<StopRecord>>(read), d.builtRoute()->records);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("tape/45tp.csv"))));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("tape/45names.csv"))));
}

void tst_GtfsImport::setRouteAtOnce()
{
    QTemporaryDir dir;
    QVERIFY(testfeeds::WriteFolder(dir.filePath(QStringLiteral("feed")), twoRoutes()));
    QFile old(dir.filePath(QStringLiteral("7.hy3")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    gtfsui::frmGtfsImport d(dir.path(), dir.path());
    d.show();
    QVERIFY(load(d, dir.filePath(QStringLiteral("feed"))));
    d.txtNumber->setText(QStringLiteral("7"));
    d.lstPatterns->setCurrentItem(d.lstPatterns->topLevelItem(0));
    BoxAnswerer yes(QMessageBox::Yes);
    d.cmdWrite->click();
    // First whether to replace the old files, then whether to set the route.
    QCOMPARE(yes.texts.size(), 2);
    QVERIFY(yes.texts[0].contains(QStringLiteral("置き換えますか")));
    QVERIFY(d.setRouteNow());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // The old file held 3 bytes, so a larger one shows that it was replaced.
    QVERIFY(QFile(dir.filePath(QStringLiteral("7.hy3"))).size() > 3);
}

void tst_GtfsImport::fullDiskIsSaid()
{
    QTemporaryDir dir;
    QVERIFY(testfeeds::WriteFolder(dir.filePath(QStringLiteral("feed")), twoRoutes()));
    QFile old(dir.filePath(QStringLiteral("7.hy3")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    gtfsui::frmGtfsImport d(dir.path(), dir.path());
    d.show();
    QVERIFY(load(d, dir.filePath(QStringLiteral("feed"))));
    d.txtNumber->setText(QStringLiteral("7"));
    d.lstPatterns->setCurrentItem(d.lstPatterns->topLevelItem(0));

    // A disk that takes no more than 40 bytes a file.
    rlimit before{};
    // Just the soft limit is lowered, so the process may raise it again. SIGXFSZ would end the
    // process by default; ignored, it lets the write fail with an error the dialog can show. No
    // check stands between the two setrlimit calls, because a failing one would return with the
    // limit still in force.
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 40;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    BoxAnswerer yes(QMessageBox::Yes);
    d.cmdWrite->click();
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);

    // Asked to replace, then told why it could not: nothing is said to be written.
    QCOMPARE(yes.texts.size(), 2);
    QVERIFY2(yes.texts[1].contains(QStringLiteral("File too large")) &&
                 yes.texts[1].contains(QStringLiteral("7.hy3")),
             qPrintable(yes.texts[1]));
    QVERIFY(!d.txtMessages->toPlainText().contains(QStringLiteral("書き込みました")));
    QCOMPARE(d.writtenNumber(), QString());
    QVERIFY(!d.setRouteNow());
    // The old file must be intact, and the listing with hidden files shows that no partial or
    // temporary file stays behind. The feed is a folder, so QDir::Files leaves it out.
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("7.hy3")});
}

void tst_GtfsImport::feedErrorsSaid_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("needle");
    QTest::newRow("missing file") << QStringLiteral("stop_times.txt") << QByteArray()
                                  << QStringLiteral("stop_times.txt");
    QTest::newRow("missing column") << QStringLiteral("trips.txt") << QByteArray("trip_id\nT1\n")
                                    << QStringLiteral("trips.txt: 1 行目: route_id 列");
    QTest::newRow("unknown stop") << QStringLiteral("stop_times.txt")
                                  << QByteArray("trip_id,stop_id,stop_sequence\nT1,X9,1\n")
                                  << QStringLiteral("stop_times.txt: 2 行目: stop_id 列");
    QTest::newRow("price not whole")
        << QStringLiteral("fare_attributes.txt") << QByteArray("fare_id,price\nF1,1e3\n")
        << QStringLiteral("fare_attributes.txt: 2 行目: price 列");
}

void tst_GtfsImport::feedErrorsSaid()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, needle);
    Files f = twoRoutes();
    // Empty bytes stand for a feed without the file, not for an empty file.
    if (bytes.isEmpty())
        f.erase(file);
    else
        f[file] = bytes;
    QTemporaryDir dir;
    QVERIFY(testfeeds::WriteFolder(dir.filePath(QStringLiteral("feed")), f));
    gtfsui::frmGtfsImport d(dir.path(), dir.path());
    d.show();
    BoxAnswerer ok;
    QVERIFY(!load(d, dir.filePath(QStringLiteral("feed"))));
    QTRY_COMPARE(ok.texts.size(), 1);
    QVERIFY2(ok.texts[0].contains(needle), qPrintable(ok.texts[0]));
    QCOMPARE(d.lstPatterns->topLevelItemCount(), 0);
    QVERIFY(!d.cmdWrite->isEnabled());
    QVERIFY(d.cmdLoad->isEnabled());
}

void tst_GtfsImport::missingFares()
{
    Files f = twoRoutes();
    // Without F2 the two-stop journeys have no fare: first to third and second to fourth, the 2 組
    // of the message.
    f[QStringLiteral("fare_attributes.txt")] = "fare_id,price\nF1,110\nF3,130\n";
    QTemporaryDir dir;
    QVERIFY(testfeeds::WriteFolder(dir.filePath(QStringLiteral("feed")), f));
    gtfsui::frmGtfsImport d(dir.path(), dir.path());
    d.show();
    QVERIFY(load(d, dir.filePath(QStringLiteral("feed"))));
    d.txtNumber->setText(QStringLiteral("3"));
    d.lstPatterns->setCurrentItem(d.lstPatterns->topLevelItem(0));
    QVERIFY(d.txtMessages->toPlainText().contains(QStringLiteral("全部で 2 組")));
    QVERIFY(!d.cmdWrite->isEnabled());
    // Shown with 0 where no fare is, those cells marked, but not to be written.
    QCOMPARE(d.tblMatrix->model()->rowCount(), 4);
    QCOMPARE(cell(d, 0, 2), QStringLiteral("0"));
    QVERIFY(!d.builtRoute());
    d.chkMissing->setChecked(true);
    QVERIFY(d.cmdWrite->isEnabled());
    QCOMPARE(cell(d, 0, 2), QStringLiteral("-1"));
    // A new value fills the gaps at once; the fare from the first stop to the fourth is a real one
    // and stays 130.
    d.spnMissing->setValue(999);
    QCOMPARE(cell(d, 0, 2), QStringLiteral("999"));
    QCOMPARE(cell(d, 0, 3), QStringLiteral("130"));
}

void tst_GtfsImport::stagesForLongPattern()
{
    Files f = testfeeds::Line(90);
    // One fare everywhere: every stop shares the first stop's ticket.
    f[QStringLiteral("fare_rules.txt")] = "fare_id\nF1\n";
    QTemporaryDir dir;
    QVERIFY(testfeeds::WriteFolder(dir.filePath(QStringLiteral("feed")), f));
    gtfsui::frmGtfsImport d(dir.path(), dir.path());
    d.show();
    QVERIFY(load(d, dir.filePath(QStringLiteral("feed"))));
    d.lstPatterns->setCurrentItem(d.lstPatterns->topLevelItem(0));
    QVERIFY(d.txtMessages->toPlainText().contains(QStringLiteral("整理券番号 1（運賃区間ごと）")));
    QVERIFY(d.txtMessages->toPlainText().contains(QStringLiteral("注意:")));
    QCOMPARE(d.tblMatrix->model()->rowCount(), 90);
    // Even the 41st stop to the 90th costs 110, as the single rule names no stops and so holds for
    // the whole line.
    QCOMPARE(cell(d, 40, 89), QStringLiteral("110"));
}

void tst_GtfsImport::loadCancelled_data()
{
    QTest::addColumn<bool>("close"); // close the dialog, else press 中止
    QTest::newRow("中止") << false;
    QTest::newRow("dialog closed while loading") << true;
}

void tst_GtfsImport::loadCancelled()
{
    QFETCH(bool, close);
    QTemporaryDir dir;
    const QString feed = slowFeed(dir);
    QVERIFY(!feed.isEmpty());
    // On the heap, so that one branch can delete the dialog while the feed is still being read.
    auto *d = new gtfsui::frmGtfsImport(dir.path(), dir.path());
    QSignalSpy spy(d, &gtfsui::frmGtfsImport::feedLoaded);
    d->loadFeed(feed);
    QVERIFY(d->isLoading());
    QVERIFY(d->cmdCancelLoad->isEnabled());
    if (close) {
        // The dialog goes at once; the reader, told to stop, ends on its own.
        delete d;
        // The reader must finish before the temporary folder it reads from is removed on return.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        return;
    }
    // A cancelled load still ends in feedLoaded, with false. load() cannot be used here, since the
    // click has to fall between the start and the wait.
    d->cmdCancelLoad->click();
    QVERIFY(spy.wait(20000));
    QCOMPARE(spy.first().first().toBool(), false);
    QVERIFY(!d->isLoading());
    QVERIFY(d->txtMessages->toPlainText().contains(QStringLiteral("中止")));
    QCOMPARE(d->lstPatterns->topLevelItemCount(), 0);
    // The next load runs as usual.
    QVERIFY(load(*d, feed));
    QCOMPARE(d->lstPatterns->topLevelItemCount(), 1);
    delete d;
}

QTEST_MAIN(tst_GtfsImport)
#include "tst_gtfsimport.moc"
