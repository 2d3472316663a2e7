// The video export dialog as a user drives it: an export that finishes leaves its file and
// says so, its bar full only then (the encoding is a phase of its own); one that fails says
// perumo-ride's own reason and leaves nothing; 中止 ends the process and leaves nothing, not even
// the hidden temporaries beside the output.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include "app/Startup.h"
#include "app/dlgRideVideo.h"
#include "app/frmCtl.h"
#include "app/frmCtl_playback.h"
#include "common/RideRoute.h"
#include "settings/OptionRecord.h"
#include "settings/frmOption.h"

namespace {

QStringList everything(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

} // namespace

class tst_RideVideoDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void exported();
    void failed_data();
    void failed();
    void stopped_data();
    void stopped();
    void settingsPassed_data();
    void settingsPassed();
    void consoleHandsItsSettings();

private:
    // perumo-ride as the dialog runs it, with the default settings, so that no settings file
    // of this machine's counts; "noisy" says a library's notice on its way out, after any
    // error of its own.
    QString program(bool noisy);
    void setUp(RideVideoDialog &dialog, const QString &out, int speed, int fps);
    RideVideoJob job(const QString &route) const
    {
        RideVideoJob j;
        j.fareFolder = j.announceFolder = m_route.path();
        j.route = route;
        j.section = QStringLiteral("1");
        j.trips = QStringList{QStringLiteral("T1")};
        return j;
    }
    QTemporaryDir m_route, m_bin;
};

void tst_RideVideoDialog::initTestCase()
{
    QVERIFY(m_route.isValid() && m_bin.isValid());
    QVERIFY(testcommon::WriteRideRoute(
        m_route.path(), {QStringLiteral("3"), QStringLiteral("駅"), 3, 150, 20,
                         "trip_id,record,stop_id,arrival,departure,pickup_type,drop_off_type,"
                         "shape_dist_traveled\n"
                         "T1,1,A,07:00:00,07:00:00,0,0,\nT1,2,B,07:01:30,07:01:30,0,0,\n"
                         "T1,3,C,07:03:00,07:03:00,0,0,\n",
                         QStringLiteral("次は、駅2です。,1,0\r\n次は、終点、駅3です。,1,0\r\n")}));
    // No times file: perumo-ride refuses the route.
    QVERIFY(testcommon::WriteRideRoute(
        m_route.path(), {QStringLiteral("4"), QStringLiteral("駅"), 3, 150, 20, {}, {}}));
}

QString tst_RideVideoDialog::program(bool noisy)
{
    const QString path = QDir(m_bin.path()).filePath(noisy ? "noisy-ride" : "ride");
    const QByteArray ride = "'" PERUMO_RIDE_PATH "' --defaults \"$@\"\n";
    const QByteArray body =
        noisy ? ride + "rc=$?\necho \"QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to "
                       "'/tmp/runtime-test'\" >&2\nexit $rc\n"
              : "exec " + ride;
    if (!testcommon::WriteFile(path, "#!/bin/sh\n" + body) ||
        !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    return path;
}

void tst_RideVideoDialog::setUp(RideVideoDialog &dialog, const QString &out, int speed, int fps)
{
    dialog.txtOut->setText(out);
    dialog.cboSpeed->setCurrentIndex(dialog.cboSpeed->findData(speed));
    dialog.spnFps->setValue(fps);
    dialog.spnZoom->setValue(1);
    dialog.show();
}

void tst_RideVideoDialog::exported()
{
    QTemporaryDir where;
    RideVideoJob j = job(QStringLiteral("3"));
    j.program = program(false);
    QVERIFY(!j.program.isEmpty());
    RideVideoDialog dialog(j, nullptr);
    const QString out = where.filePath(QStringLiteral("ride.mp4"));
    setUp(dialog, out, 60, 10);
    // An encoder slow to start: the frames are done long before the file is.
    const QString encoder = QDir(m_bin.path()).filePath(QStringLiteral("slow-ffmpeg"));
    const QString started = QDir(m_bin.path()).filePath(QStringLiteral("encoding"));
    QFile::remove(started);
    QVERIFY(testcommon::WriteFile(encoder, "#!/bin/sh\n: >'" + QFile::encodeName(started) +
                                               "'\nsleep 1\nexec ffmpeg \"$@\"\n"));
    QVERIFY(QFile::setPermissions(encoder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("PERUMO_FFMPEG", QFile::encodeName(encoder));
    QTest::mouseClick(dialog.cmdStart, Qt::LeftButton);
    QVERIFY(!dialog.cmdStart->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 120000);
    // While it encodes the bar says so, short of its end.
    QTRY_VERIFY(dialog.bar->text().startsWith(QStringLiteral("符号化")));
    QVERIFY(dialog.process().state() != QProcess::NotRunning);
    QVERIFY2(dialog.bar->value() < dialog.bar->maximum(), qPrintable(dialog.bar->text()));
    QTRY_VERIFY_WITH_TIMEOUT(dialog.cmdStart->isEnabled(), 120000);
    qunsetenv("PERUMO_FFMPEG");
    QCOMPARE(dialog.lblStatus->text(), QStringLiteral("書き出しました: %1").arg(out));
    QCOMPARE(dialog.bar->value(), dialog.bar->maximum());
    QCOMPARE(dialog.bar->text(), QStringLiteral("100%"));
    QVERIFY(QFileInfo(out).size() > 0);
    QCOMPARE(everything(where.path()), QStringList{QStringLiteral("ride.mp4")});
}

void tst_RideVideoDialog::failed_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("noisy");
    QTest::addColumn<QByteArray>("ffmpeg");
    QTest::addColumn<QString>("words");
    QTest::newRow("no times file") << "4" << false << QByteArray() << "4times.csv";
    QTest::newRow("a notice after the error") << "4" << true << QByteArray() << "4times.csv";
    QTest::newRow("encoder fails, a notice after")
        << "3" << true << QByteArray("/bin/false") << "符号化に失敗しました";
}

void tst_RideVideoDialog::failed()
{
    QFETCH(QString, route);
    QFETCH(bool, noisy);
    QFETCH(QByteArray, ffmpeg);
    QFETCH(QString, words);
    QTemporaryDir where;
    RideVideoJob j = job(route);
    j.program = program(noisy);
    QVERIFY(!j.program.isEmpty());
    RideVideoDialog dialog(j, nullptr);
    const QString out = where.filePath(QStringLiteral("ride.mp4"));
    setUp(dialog, out, 60, 10);
    // The dialog's process inherits this one's environment.
    if (!ffmpeg.isEmpty())
        qputenv("PERUMO_FFMPEG", ffmpeg);
    QTest::mouseClick(dialog.cmdStart, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.cmdStart->isEnabled(), 120000);
    qunsetenv("PERUMO_FFMPEG");
    const QString said = dialog.lblStatus->text();
    QVERIFY2(said.startsWith(QStringLiteral("書き出せませんでした: ")) && said.contains(words),
             qPrintable(said));
    QVERIFY2(!said.contains(u"QStandardPaths"), qPrintable(said));
    QCOMPARE(everything(where.path()), QStringList());
}

void tst_RideVideoDialog::stopped_data()
{
    QTest::addColumn<bool>("deaf");
    QTest::newRow("perumo-ride") << false;
    // A tool that ignores the request and leaves its files: killed, and the dialog removes them.
    QTest::newRow("a tool deaf to the request") << true;
}

void tst_RideVideoDialog::stopped()
{
    QFETCH(bool, deaf);
    QTemporaryDir where;
    RideVideoJob j = job(QStringLiteral("3"));
    if (deaf) {
        j.program = QDir(m_bin.path()).filePath(QStringLiteral("deaf-ride"));
        QVERIFY(testcommon::WriteFile(
            j.program, "#!/bin/sh\nfor a; do out=$a; done\nt=\"${out%/*}/.${out##*/}.q1w2e3\"\n"
                       "mkdir \"$t.frames\" && : >\"$t.frames/p000000.png\" && : >\"$t.wav\"\n"
                       "echo 'progress 1000 180000' >&2\ntrap '' TERM\nexec sleep 60\n"));
        QVERIFY(QFile::setPermissions(j.program,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    } else {
        j.program = program(false);
        QVERIFY(!j.program.isEmpty());
    }
    RideVideoDialog dialog(j, nullptr);
    // At 1× the ride takes long enough to be stopped half way.
    const QString out = where.filePath(QStringLiteral("ride.mp4"));
    // Another export's temporary, of the same name: not this run's to remove.
    const QString other = where.filePath(QStringLiteral(".ride.mp4.zzzzzz.wav"));
    QVERIFY(testcommon::WriteFile(other, "RIFF"));
    setUp(dialog, out, 1, 30);
    QTest::mouseClick(dialog.cmdStart, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.bar->value() > 0, 60000);
    QVERIFY(!dialog.cmdStart->isEnabled());
    const qint64 pid = dialog.process().processId();
    QVERIFY(pid > 0);
    // Its temporaries are there while it works.
    QTRY_VERIFY(everything(where.path()).size() > 1);
    QTest::mouseClick(dialog.cmdStop, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.cmdStart->isEnabled(), 20000);
    QCOMPARE(dialog.lblStatus->text(), QStringLiteral("中止しました。"));
    QCOMPARE(dialog.process().state(), QProcess::NotRunning);
    QCOMPARE(::kill(pid_t(pid), 0), -1);
    QCOMPARE(everything(where.path()), QStringList{QFileInfo(other).fileName()});
}

void tst_RideVideoDialog::settingsPassed_data()
{
    QTest::addColumn<bool>("saved");
    QTest::newRow("the settings file in use") << true;
    QTest::newRow("none saved yet: the defaults") << false;
}

void tst_RideVideoDialog::settingsPassed()
{
    // The settings file goes to perumo-ride as one argument of its own, whatever its name
    // holds; a tool of the test's writes down what it was given.
    QFETCH(bool, saved);
    QTemporaryDir where;
    const QString got = where.filePath(QStringLiteral("args"));
    RideVideoJob j = job(QStringLiteral("3"));
    j.program = where.filePath(QStringLiteral("args-ride"));
    QVERIFY(testcommon::WriteFile(j.program, "#!/bin/sh\nprintf '%s\\n' \"$@\" >\"$RIDE_ARGS\"\n"));
    QVERIFY(
        QFile::setPermissions(j.program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    j.optionsFile = where.filePath(QStringLiteral("my settings; $(touch owned).in4"));
    if (saved)
        QVERIFY(testcommon::WriteFile(j.optionsFile, "in4"));
    qputenv("RIDE_ARGS", QFile::encodeName(got));
    RideVideoDialog dialog(j, nullptr);
    setUp(dialog, where.filePath(QStringLiteral("ride.mp4")), 60, 10);
    QTest::mouseClick(dialog.cmdStart, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.cmdStart->isEnabled(), 20000);
    qunsetenv("RIDE_ARGS");
    QFile f(got);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList args = QString::fromUtf8(f.readAll()).split(u'\n');
    const qsizetype at = args.indexOf(QStringLiteral("--options"));
    if (saved) {
        QVERIFY2(at >= 0 && args.value(at + 1) == j.optionsFile, qPrintable(args.join(u' ')));
        QVERIFY(!args.contains(QStringLiteral("--defaults")));
    } else {
        QVERIFY2(at < 0 && args.contains(QStringLiteral("--defaults")),
                 qPrintable(args.join(u' ')));
    }
    QVERIFY(!QFile::exists(where.filePath(QStringLiteral("owned"))));
}

void tst_RideVideoDialog::consoleHandsItsSettings()
{
    // The console's 動画… gives the dialog the settings file the program runs on.
    QTemporaryDir dir;
    const QString in4 = dir.filePath(QStringLiteral("elsewhere.in4"));
    Startup s(in4);
    s.setExitAction([] {});
    s.Run();
    settings::OptionState o = s.options()->Options();
    o.FareDataFolder = o.AnnouncementFolder = m_route.path();
    s.options()->setOptions(o);
    s.route().LampTestMs = 0;
    QVERIFY(s.session().setRoute(QStringLiteral("3"), QStringLiteral("1")).isSet());
    PlaybackGroup *group = s.playbackGroup();
    QTRY_VERIFY(group->isEnabled());
    QTest::mouseClick(group->cmdVideo, Qt::LeftButton);
    RideVideoDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = s.console()->window()->findChild<RideVideoDialog *>()) != nullptr);
    QCOMPARE(dialog->job().optionsFile, in4);
    dialog->close();
}

QTEST_MAIN(tst_RideVideoDialog)
#include "tst_ridevideodialog.moc"
