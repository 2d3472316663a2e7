// A route imported from a feed of the test's own, played on the program's console from the
// first stop to the terminus at 60×: the steps, the fares and the stop name, the LCD's running
// states and the stop lamp, and the announcements read back in order; and a route without a
// times file, whose playback group stays disabled and says why.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "TestFeeds.h"
#include "app/Startup.h"
#include "app/frmCtl.h"
#include "app/frmCtl_playback.h"
#include "codec/Ruby.h"
#include "common/ModalHelpers.h"
#include "gtfs/Feed.h"
#include "gtfs/RouteBuild.h"
#include "lcd/DisplayStyles.h"
#include "lcd/LcdPanel.h"
#include "panel/Form1.h"
#include "panel/M_Degit.h"
#include "settings/frmOption.h"
#include "sound/mdlM_Tape.h"
#include "timetable/SessionPlayback.h"

using namespace timetable;

namespace {

// The stop names the route logic sends, as every display gets them.
class NameRecorder final : public fare::FareDisplayFollower
{
public:
    QString name;
    void SetStopName(const QString &n) override { name = n; }
};

// Speaks for a fifth of a second of real time.
class QuickEngine final : public sound::SpeechEngine
{
public:
    explicit QuickEngine(QStringList &said)
        : m_said(said)
    {}
    void Speak(const QString &text) override
    {
        m_said << codec::ruby::Spoken(text);
        m_timer.start();
    }
    void Stop() override { m_timer.invalidate(); }
    qint32 Status() const override
    {
        return m_timer.isValid() && m_timer.elapsed() < 200 ? StatusSpeaking : StatusIdle;
    }
    void AdjustDialog(QWidget *, const QString &) override {}

private:
    QStringList &m_said;
    QElapsedTimer m_timer;
};

} // namespace

class tst_PlaybackApp : public QObject
{
    Q_OBJECT
private slots:
    void importedRouteAt60x();
};

void tst_PlaybackApp::importedRouteAt60x()
{
    QTemporaryDir dir;
    const QString fare = dir.filePath(QStringLiteral("fare"));
    const QString tape = dir.filePath(QStringLiteral("tape"));
    QDir().mkpath(fare);
    QDir().mkpath(tape);
    // Five stops a minute apart, the fourth untimed; nobody may alight at the third.
    testfeeds::Files files = testfeeds::Line(5);
    files[QStringLiteral("stop_times.txt")] =
        "trip_id,stop_id,stop_sequence,arrival_time,departure_time,drop_off_type\n"
        "T1,S1,10,23:58:00,23:58:00,\nT1,S2,20,23:59:00,23:59:00,\nT1,S3,30,24:00:00,24:00:20,1\n"
        "T1,S4,40,,,\nT1,S5,50,24:02:20,24:02:20,\n";
    QVERIFY(testfeeds::WriteFolder(dir.filePath(QStringLiteral("feed")), files));
    auto feed = gtfs::LoadFeed(dir.filePath(QStringLiteral("feed")));
    QVERIFY(std::holds_alternative<gtfs::Feed>(feed));
    const gtfs::Feed &f = std::get<gtfs::Feed>(feed);
    auto built = gtfs::BuildRoute(f, f.patterns[0], {});
    QVERIFY(std::holds_alternative<gtfs::BuiltRoute>(built));
    QCOMPARE(gtfs::WriteRoute(std::get<gtfs::BuiltRoute>(built), fare, tape, QStringLiteral("23")),
             QString());
    // A route of the same stops without a times file.
    QVERIFY(QFile::copy(QDir(fare).filePath(QStringLiteral("23.hy3")),
                        QDir(fare).filePath(QStringLiteral("24.hy3"))));

    BoxAnswerer yes(QMessageBox::Yes);
    Startup s(dir.filePath(QStringLiteral("perumo.in4")));
    s.setExitAction([] {});
    NameRecorder names;
    s.displays().Add(names);
    s.Run();
    settings::OptionState o = s.options()->Options();
    o.FareDataFolder = fare;
    o.AnnouncementFolder = tape;
    s.options()->setOptions(o);
    QStringList said;
    s.tape().InitSpeech(s.session().tapeHost(),
                        [&] { return std::make_unique<QuickEngine>(said); });
    s.route().LampTestMs = 0;
    PlaybackGroup *group = s.playbackGroup();
    QVERIFY(group);
    QVERIFY(!group->isEnabled());

    QVERIFY(s.session().setRoute(QStringLiteral("24"), QStringLiteral("1")).isSet());
    QTRY_COMPARE(s.session().shownRow(), qint16(1));
    QVERIFY(!group->isEnabled());
    QVERIFY2(group->toolTip().contains(QStringLiteral("24times.csv")),
             qPrintable(group->toolTip()));

    QVERIFY(s.session().setRoute(QStringLiteral("23"), QStringLiteral("1")).isSet());
    QTRY_COMPARE(s.session().shownRow(), qint16(1));
    QVERIFY(group->isEnabled());
    QCOMPARE(group->cboTrip->currentText(), QStringLiteral("23:58 T1"));

    // What every event leaves on the displays.
    QStringList seen;
    const lcd::LcdPanel &lcd = s.displayStyles()->lcdPanel();
    Playback &p = s.ride()->playback();
    connect(&p, &Playback::eventFired, this, [&](const Event &e) {
        static const char *states[] = {"next", "soon", "arrived", "terminus"};
        seen << QStringLiteral("%1 %2 %3 %4 %5%6")
                    .arg(EventName(e.kind))
                    .arg(s.route().CurrentStop + 1)
                    .arg(names.name)
                    .arg(s.panel()->Degit[1]->Value().toInt())
                    .arg(QLatin1String(states[int(lcd.content().state)]))
                    .arg(lcd.content().stopRequested ? " lamp" : "");
    });
    QSignalSpy finished(&p, &Playback::finished);
    group->cboSpeed->setCurrentIndex(5);
    QCOMPARE(p.speed(), 60.0);
    group->cmdPlay->click();
    QVERIFY(p.playing());
    QCOMPARE(group->cmdPlay->text(), QStringLiteral("❚❚"));
    // On the way to stop 2 a passenger asks; the lamp holds until its doors open.
    QTRY_VERIFY(s.route().CurrentStop == 1);
    s.console()->stopButton()->click();
    QVERIFY(lcd.content().stopRequested);
    // Towards stop 3, where nobody may alight: the button is refused.
    QTRY_VERIFY_WITH_TIMEOUT(s.route().CurrentStop == 2, 5000);
    s.console()->stopButton()->click();
    QVERIFY(!lcd.content().stopRequested);
    QVERIFY(finished.wait(15000));
    QCOMPARE(group->cmdPlay->text(), QStringLiteral("▶"));
    QCOMPARE(group->lblClock->text(), QStringLiteral("24:02:20"));

    // Fares from ticket 1: 110 to the second stop, 10 more a stop after it.
    QCOMPARE(seen, QStringList({
                       "depart 1 停留所1 0 arrived",
                       "next 2 停留所2 110 next",
                       "soon 2 停留所2 110 soon lamp",
                       "arrive 2 停留所2 110 arrived",
                       "depart 2 停留所2 110 arrived",
                       "next 3 停留所3 120 next",
                       "soon 3 停留所3 120 soon",
                       "arrive 3 停留所3 120 arrived",
                       "depart 3 停留所3 120 arrived",
                       "next 4 停留所4 130 next",
                       "soon 4 停留所4 130 soon",
                       "arrive 4 停留所4 130 arrived",
                       "depart 4 停留所4 130 arrived",
                       "next 5 停留所5 140 next",
                       "soon 5 停留所5 140 soon",
                       "terminus 5 停留所5 140 terminus",
                   }));
    // 次は for every stop; of the まもなく those the speaker had time for; 終点 last.
    QVERIFY2(said.size() >= 5, qPrintable(said.join(u'|')));
    QStringList steps;
    for (const QString &t : said)
        if (t.startsWith(QStringLiteral("次は")))
            steps << t;
    QCOMPARE(steps,
             QStringList({"次は、ていりゅうじょ2です。", "次は、ていりゅうじょ3です。",
                          "次は、ていりゅうじょ4です。", "次は、終点、ていりゅうじょ5です。"}));
    QCOMPARE(said.last(),
             QStringLiteral("終点、ていりゅうじょ5です。ご乗車ありがとうございました。"));
    QVERIFY(s.RequestClose());
}

QTEST_MAIN(tst_PlaybackApp)
#include "tst_playbackapp.moc"
