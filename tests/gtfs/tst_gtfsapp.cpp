/*
 * Drives the whole program through its windows, from the options dialog to the running route. The
 * test writes a four-stop feed, imports it from within the options and lets the import set the
 * route. It then checks that fares, announcements and fare panel agree while the route is stepped
 * by button and by tape.
 */
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "TestFeeds.h"
#include "app/Startup.h"
#include "app/frmCtl.h"
#include "codec/Ruby.h"
#include "common/ModalHelpers.h"
#include "fare/DataIo.h"
#include "gtfs-ui/frmGtfsImport.h"
#include "panel/Form1.h"
#include "panel/M_Degit.h"
#include "settings/frmOption.h"
#include "sound/mdlM_Tape.h"

class tst_GtfsApp : public QObject
{
    Q_OBJECT
private slots:
    void importFromOptionsAndSet();
};

void tst_GtfsApp::importFromOptionsAndSet()
{
    QTemporaryDir dir;
    const QString feed = dir.filePath(QStringLiteral("feed.zip"));
    QVERIFY(testfeeds::WriteZip(feed, testfeeds::Line(4)));
    const QString fare = dir.filePath(QStringLiteral("fare"));
    const QString tape = dir.filePath(QStringLiteral("tape"));
    QDir().mkpath(fare);
    QDir().mkpath(tape);

    BoxAnswerer yes(QMessageBox::Yes);
    Startup s(dir.filePath(QStringLiteral("perumo.in4")));
    s.setExitAction([] {});
    s.Run();

    // A failed check inside a lambda would return from the lambda alone, so the result is carried
    // out in this flag and checked after the click.
    bool imported = false;
    OnModalOf<frmOption>([&](frmOption *options) {
        options->Text2[0]->setText(fare);
        options->Text2[1]->setText(tape);
        OnModalOf<gtfsui::frmGtfsImport>([&](gtfsui::frmGtfsImport *d) {
            QSignalSpy loaded(d, &gtfsui::frmGtfsImport::feedLoaded);
            d->loadFeed(feed);
            // The wait comes first: after a timeout the list may be empty, and first() must not be
            // called on it. Rejecting ends the dialog, and imported stays false.
            if (!loaded.wait(20000) || !loaded.first().first().toBool()) {
                d->reject();
                return;
            }
            d->lstPatterns->setCurrentItem(d->lstPatterns->topLevelItem(0));
            d->txtNumber->setText(QStringLiteral("23"));
            d->cmdWrite->click(); // the answerer says yes to setting it at once
            imported = d->setRouteNow();
        });
        options->cmdGtfsImport->click();
    });
    s.console()->Command4->click();
    QVERIFY(imported);
    QVERIFY(!s.options()->isVisible());

    // The route is set from its first stop, with the imported fares and announcements.
    QTRY_COMPARE_WITH_TIMEOUT(s.route().StopCount, qint16(4), 15000);
    QCOMPARE(s.console()->Label2[0]->text(), QStringLiteral("23"));
    QCOMPARE(s.route().FareTable[1].name, QStringLiteral("停留所1"));
    // 110 is the fare for one stop, so this is the third stop to the fourth: stops count from 1
    // here, values from 0.
    QCOMPARE(s.route().FareTable[4].values[2], qint16(110));
    // Each stop's 次は steps the fares, its まもなく after it does not; 終点 comes last.
    QCOMPARE(s.tape().AnnouncementCount, 7);
    // Three stops follow the first, with two announcements each, plus the closing one: 3 * 2 + 1 =
    // 7. Index 4 is thus the last stop's 次は.
    QCOMPARE(codec::ruby::Spoken(s.tape().AnnouncementList[0].AnnounceText),
             QStringLiteral("次は、ていりゅうじょ2です。"));
    QCOMPARE(codec::ruby::Spoken(s.tape().AnnouncementList[1].AnnounceText),
             QStringLiteral("まもなく、ていりゅうじょ2です。"));
    QCOMPARE(codec::ruby::Spoken(s.tape().AnnouncementList[4].AnnounceText),
             QStringLiteral("次は、終点、ていりゅうじょ4です。"));
    QCOMPARE(codec::ruby::Spoken(s.tape().AnnouncementList[6].AnnounceText),
             QStringLiteral("終点、ていりゅうじょ4です。ご乗車ありがとうございました。"));
    QCOMPARE(s.tape().AnnouncementList[0].StepFlag, qint16(1));
    QCOMPARE(s.tape().AnnouncementList[1].StepFlag, qint16(0));
    QCOMPARE(s.route().CurrentStop, qint16(0));

    // Stepping shows the next stop's fares: from ticket 1, 110 yen to the second stop.
    frmCtl *ctl = s.console();
    // click() does nothing on a disabled button, so wait for it.
    QTRY_VERIFY_WITH_TIMEOUT(ctl->Command2[1]->isEnabled(), 15000);
    ctl->Command2[1]->click();
    QTRY_COMPARE_WITH_TIMEOUT(s.route().CurrentStop, qint16(1), 5000);
    QCOMPARE(s.panel()->Degit[1]->Value().toInt(), 110);
    ctl->Command2[0]->click();
    QTRY_COMPARE_WITH_TIMEOUT(s.route().CurrentStop, qint16(0), 5000);
    // The tape's 送り announces the second stop and steps the fares with it.
    if (s.tape().SpeechAvailable) {
        QVERIFY(ctl->cmdTapeNext->isEnabled());
        ctl->cmdTapeNext->click();
        QTRY_COMPARE_WITH_TIMEOUT(s.route().CurrentStop, qint16(1), 5000);
        // Announcement 0 has StepFlag 1, so one press moves the stop from 0 to 1 and leaves the
        // index on the まもなく.
        QCOMPARE(s.tape().AnnouncementIndex, 1);
        QCOMPARE(s.panel()->Degit[1]->Value().toInt(), 110);
    }
    QVERIFY(s.RequestClose());
}

QTEST_MAIN(tst_GtfsApp)
#include "tst_gtfsapp.moc"
