// A route imported from a feed of our own (readings, English for some stops, IC prices)
// played on the LCD style of the real program: the name pane cycles, both fare rows and the
// next stops are shown, the stop button works on both styles, and the style survives a
// restart.

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "TestFeeds.h"
#include "app/Startup.h"
#include "app/frmCtl.h"
#include "common/ModalHelpers.h"
#include "fare/DataIo.h"
#include "gtfs/Feed.h"
#include "gtfs/RouteBuild.h"
#include "lcd/DisplayStyles.h"
#include "lcd/LcdPanel.h"
#include "panel/ChimeiCtl_A.h"
#include "panel/Form1.h"
#include "panel/M_Degit.h"
#include "settings/frmOption.h"

using namespace Qt::StringLiterals;

namespace {

testfeeds::Files feed()
{
    return {
        {u"agency.txt"_s, "agency_id,agency_name\nA1,みなとバス\n"},
        {u"stops.txt"_s, "stop_id,stop_name,zone_id\nS1,駅前,Z1\nS2,本町二丁目,Z2\n"
                         "S3,市役所前,Z3\nS4,みなと団地,Z4\n"},
        {u"routes.txt"_s, "route_id,route_long_name\nR1,みなと線\n"},
        {u"trips.txt"_s, "route_id,trip_id\nR1,T1\n"},
        {u"stop_times.txt"_s,
         "trip_id,stop_id,stop_sequence\nT1,S1,1\nT1,S2,2\nT1,S3,3\nT1,S4,4\n"},
        {u"fare_attributes.txt"_s, "fare_id,price,ic_price\nF1,170,168\nF2,210,206\nF3,250,-1\n"},
        {u"fare_rules.txt"_s, "fare_id,origin_id,destination_id\n"
                              "F1,Z1,Z2\nF2,Z1,Z3\nF3,Z1,Z4\nF1,Z2,Z3\nF2,Z2,Z4\nF1,Z3,Z4\n"},
        {u"translations.txt"_s,
         "table_name,field_name,language,translation,record_id,record_sub_id,field_value\n"
         "stops,stop_name,ja-Hrkt,えきまえ,S1,,\n"
         "stops,stop_name,ja-Hrkt,ほんちょうにちょうめ,S2,,\n"
         "stops,stop_name,ja-Hrkt,しやくしょまえ,S3,,\n"
         "stops,stop_name,ja-Hrkt,みなとだんち,S4,,\n"
         "stops,stop_name,en,Station,S1,,\n"
         "stops,stop_name,en,City Hall,S3,,\n"
         "stops,stop_name,zh,市政府,S3,,\n"
         "stops,stop_name,ko,시청,S3,,\n"},
    };
}

} // namespace

class tst_LcdApp : public QObject
{
    Q_OBJECT
private slots:
    void importedRoutePlaysOnTheLcd();
    void stopNameFaceKeptInStylesIni();
    void rightClickOnThePanelOpensTheStylesMenu();
};

void tst_LcdApp::importedRoutePlaysOnTheLcd()
{
    QTemporaryDir dir;
    const QString feedDir = dir.filePath(u"feed"_s);
    QVERIFY(testfeeds::WriteFolder(feedDir, feed()));
    const QString fare = dir.filePath(u"fare"_s), tape = dir.filePath(u"tape"_s);
    QDir().mkpath(fare);
    QDir().mkpath(tape);
    auto loaded = gtfs::LoadFeed(feedDir);
    QVERIFY(std::holds_alternative<gtfs::Feed>(loaded));
    const gtfs::Feed &f = std::get<gtfs::Feed>(loaded);
    QVERIFY(!f.patterns.empty());
    auto built = gtfs::BuildRoute(f, f.patterns.front(), {});
    QVERIFY(std::holds_alternative<gtfs::BuiltRoute>(built));
    QVERIFY(std::get<gtfs::BuiltRoute>(built).hasIcFares);
    QCOMPARE(gtfs::WriteRoute(std::get<gtfs::BuiltRoute>(built), fare, tape, u"5"_s), QString());

    const QString in4 = dir.filePath(u"perumo.in4"_s);
    {
        QFile ini(dir.filePath(u"perumo.display.ini"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Display]\nStyle=LCD\n[Lcd]\nIntervalMs=1000\n");
    }
    Startup s(in4);
    s.setExitAction([] {});
    s.Run();
    lcd::DisplayStyles *styles = s.displayStyles();
    QVERIFY(styles->lcdPanel().isVisible());
    QVERIFY(!s.panel()->isVisible());
    settings::OptionState o = s.options()->Options();
    o.FareDataFolder = fare;
    o.AnnouncementFolder = tape;
    s.options()->setOptions(o);

    // 系統 5, 区間 1, リセット.
    frmCtl *ctl = s.console();
    ctl->CommandButton1[10]->click();
    ctl->CommandButton1[5]->click();
    ctl->CommandButton1[11]->click();
    ctl->CommandButton1[1]->click();
    ctl->Command1[1]->click();
    QTRY_COMPARE_WITH_TIMEOUT(s.route().StopCount, qint16(4), 15000);
    const lcd::LcdPanel &panel = styles->lcdPanel();
    QTRY_COMPARE_WITH_TIMEOUT(panel.content().names[0], u"駅前"_s, 10000);

    // Two stops on: 市役所前 with its reading, its English from the feed, Chinese and Korean.
    ctl->Command2[1]->click();
    ctl->Command2[1]->click();
    QTRY_COMPARE(panel.content().names[0], u"市役所前"_s);
    const lcd::LcdContent c = panel.content();
    QCOMPARE(c.names[1], u"しやくしょまえ"_s);
    QCOMPARE(c.names[2], u"City Hall"_s);
    QCOMPARE(c.names[3], u"市政府"_s);
    QCOMPARE(c.names[4], u"시청"_s);
    QVERIFY(c.icRow);
    QCOMPARE(c.cells.size(), 4);
    QCOMPARE(c.cells[0].cash, 210);
    QCOMPARE(c.cells[0].ic, 206);
    QCOMPARE(c.cells[1].cash, 170);
    QCOMPARE(c.cells[1].ic, 168);
    QCOMPARE(c.nextStops.size(), 2);
    QCOMPARE(c.nextStops[1].name, u"みなと団地"_s);
    QCOMPARE(c.nextStops[1].cash, 250);
    QCOMPARE(c.nextStops[1].ic, 0); // an ic_price of -1 is none
    // The pane goes round the five languages at the interval of the settings.
    QCOMPARE(panel.cycle().languages(), (QList<int>{0, 1, 2, 3, 4}));
    QTRY_COMPARE_WITH_TIMEOUT(panel.paneFrame().language, 2, 5000);

    // The second stop had no English in the feed: its reading romanised.
    ctl->Command2[0]->click();
    QTRY_COMPARE(panel.content().names[0], u"本町二丁目"_s);
    QCOMPARE(panel.content().names[2], u"Honcho 2-chome"_s);

    // The stop button lights both styles until the next stop.
    ctl->stopButton()->click();
    QVERIFY(panel.content().stopRequested);
    QVERIFY(s.panel()->stopLamp()->isVisibleTo(s.panel()));
    // Its keys press it from the console and from the LCD window.
    const auto pressByKey = [&](QWidget *window, Qt::Key key) {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, key);
    };
    ctl->Command2[1]->click();
    QTRY_VERIFY(!panel.content().stopRequested);
    QVERIFY(!s.panel()->stopLamp()->isVisibleTo(s.panel()));
    pressByKey(ctl, Qt::Key_S);
    QVERIFY(panel.content().stopRequested);
    ctl->Command2[0]->click();
    QTRY_VERIFY(!panel.content().stopRequested);
    pressByKey(&styles->lcdPanel(), Qt::Key_Space);
    QVERIFY(panel.content().stopRequested);
    ctl->Command2[1]->click();
    QTRY_VERIFY(!panel.content().stopRequested);

    // The end of the route shows 終点.
    ctl->Command2[1]->click();
    QTRY_VERIFY(panel.content().terminal);

    // LED again, at once; the choice is in the file of our own, the .in4 has no such field.
    lcd::LcdSettings led = styles->settings();
    led.style = lcd::DisplayStyle::Led;
    styles->setSettings(led);
    QVERIFY(s.panel()->isVisible());
    QVERIFY(!panel.isVisible());
    QCOMPARE(lcd::LoadSettings(dir.filePath(u"perumo.display.ini"_s)).style,
             lcd::DisplayStyle::Led);
    // And from the LED panel, whose own lamp lights.
    pressByKey(s.panel(), Qt::Key_S);
    QVERIFY(s.panel()->stopLamp()->isVisible());
    QVERIFY(styles->stopLampLit());
}

// The bitmap face of the LED stop name is an option of the dialog's stop-name page, kept in
// the styles' INI file, never in the .in4.
void tst_LcdApp::stopNameFaceKeptInStylesIni()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(u"perumo.display.ini"_s);
    {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Led]\nStopNameFace=Bitmap16\n");
    }
    Startup s(dir.filePath(u"perumo.in4"_s));
    s.setExitAction([] {});
    s.Run();
    QVERIFY(s.panel()->ChimeiCtl->BitmapFace());
    frmOption *options = s.options();
    QVERIFY(options->Options().StopNameBitmapFace);

    options->show();
    QVERIFY(options->chkBitmapFace->isChecked());
    options->chkBitmapFace->setChecked(false);
    options->Command4->click();
    QVERIFY(!s.panel()->ChimeiCtl->BitmapFace());
    QVERIFY(!lcd::LoadSettings(ini).ledBitmapFace);

    // Cancelled, a change neither shows nor is kept.
    options->show();
    options->chkBitmapFace->setChecked(true);
    options->reject();
    QVERIFY(!lcd::LoadSettings(ini).ledBitmapFace);
}

// On the panel itself or on one of its cells, which take no right click of their own.
void tst_LcdApp::rightClickOnThePanelOpensTheStylesMenu()
{
    QTemporaryDir dir;
    Startup s(dir.filePath(u"perumo.in4"_s));
    s.setExitAction([] {});
    s.Run();
    lcd::DisplayStyles *styles = s.displayStyles();
    for (QWidget *w :
         {static_cast<QWidget *>(s.panel()), static_cast<QWidget *>(s.panel()->Degit[5])}) {
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(3, 3), w->mapToGlobal(QPoint(3, 3)));
        QApplication::sendEvent(w, &e);
        QVERIFY(e.isAccepted());
        QVERIFY(styles->menu());
        QTRY_VERIFY(styles->menu()->isVisible());
        styles->menu()->close();
        QTRY_VERIFY(!styles->menu()->isVisible());
    }
}

QTEST_MAIN(tst_LcdApp)
#include "tst_lcdapp.moc"
