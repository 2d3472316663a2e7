// The real perumo program on its own X server, driven as a user drives it: mouse clicks and
// keys on the console, screenshots of the panel, and the settings file it leaves behind. The
// program runs from a fresh folder of its own, so its settings file starts out missing. With
// PERUMO_E2E_WM=twm (or openbox) the server also runs that window manager, which frames the
// windows as a desktop does. With CI set, a missing tool fails the test instead of skipping it.

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <signal.h>
#include <sys/prctl.h>

#include "TestFeeds.h"
#include "XWindows.h"
#include "codec/Cp932.h"
#include "fare/FareFile.h"
#include "gtfs/Feed.h"
#include "gtfs/RouteBuild.h"
#include "settings/OptionState.h"
#include "settings/SettingsFile.h"

namespace {

// Where the panel's fare cells sit (pixels inside the panel window) and how big they are.
constexpr int kColumnLeft[12] = {129, 185, 242, 298, 355, 411, 467, 524, 581, 638, 695, 752};
constexpr int kCellTop[6] = {47, 86, 124, 163, 202, 241};
const QSize kCellSize(52, 20);
const QRect kStopNameRect(32, 43, 37, 195);
const QRect kLabel1Rect(129, 30, 52, 16);

// The console's controls, pixels inside the console window, as the program lays them out
// (`perumo --console-geometry`), by their names in the code. Read in initTestCase().
QHash<QString, QRect> g_console;

QString readConsoleGeometry()
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PERUMO_BINARY), {QStringLiteral("--console-geometry")});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("perumo --console-geometry failed: ") + p.errorString();
    const QJsonObject controls =
        QJsonDocument::fromJson(p.readAllStandardOutput()).object().value(u"controls").toObject();
    for (auto it = controls.begin(); it != controls.end(); ++it) {
        const QJsonArray r = it.value().toArray();
        g_console.insert(it.key(), QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()));
    }
    return g_console.isEmpty() ? QStringLiteral("perumo --console-geometry named no control")
                               : QString();
}

// The middle of a control, where a click lands on it whatever its size.
QPoint consoleControl(const QString &name)
{
    if (!g_console.contains(name))
        qFatal("the console has no control named %s", qPrintable(name));
    const QRect r = g_console.value(name);
    return QPoint(r.x() + r.width() / 2, r.y() + r.height() / 2);
}
// 0..9, 10 系統, 11 区間
QPoint keypadKey(int k)
{
    return consoleControl(QStringLiteral("CommandButton1[%1]").arg(k));
}
QPoint backlightButton(int mode) // OFF, ON1, ON2
{
    return consoleControl(QStringLiteral("Option4[%1]").arg(mode));
}

const QString kConsoleTitle = QStringLiteral("^集中操作盤$");
const QString kPanelTitle = QStringLiteral("^ペルモ - 型番:perumo$");
const QString kQuestionTitle = QStringLiteral("^ペルモの終了確認$");

QRgb fromColorref(qint32 c)
{
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

bool near(QRgb a, QRgb b, int tolerance = 40)
{
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db <= tolerance * tolerance;
}

int count(const QImage &image, const QRect &r, QRgb color, int tolerance = 40)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += near(image.pixel(x, y), color, tolerance) ? 1 : 0;
    return n;
}

// The X server and the program end with the test, even when it is killed.
void endWithTheTest(QProcess &p)
{
    p.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

QRect cellRect(int cell)
{
    return QRect(QPoint(kColumnLeft[(cell - 1) % 12], kCellTop[(cell - 1) / 12]), kCellSize);
}

StopRecord stop(const QString &name, qint16 ticket, std::initializer_list<qint16> fares)
{
    StopRecord r;
    r.name = name;
    r.ticketNumber = ticket;
    std::copy(fares.begin(), fares.end(), r.values.begin());
    return r;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qsizetype textBytes(const QString &t)
{
    return codec::toCp932(t).size();
}

} // namespace

class tst_e2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void firstRunWritesItsSettings();
    void panelCloseAsksTheSameQuestion();
    void routeOnTheRealConsole();
    void importedRoutePlaysAt60x();
    void quickClickLeavesTheWindowAlone();

private:
    bool run(const QString &program, const QStringList &args, QString *out = nullptr,
             int timeoutMs = 20000);
    QString waitForWindow(const QString &title);
    QString findWindow(const QString &title);
    QRect geometry(const QString &window);
    QRect outer(const QString &window)
    {
        return OuterRect(qPrintable(m_display), window.toULong());
    }
    bool key(const QString &window, const QString &keys);
    void ensureFirstRunSettings();
    QImage shot(const QString &name);
    bool click(const QString &window, QPoint at);
    QImage waitForPanel(const QString &name, const std::function<bool(const QImage &)> &ready);
    void startPerumo(QString &console, QString &panel);
    void closeWithYes(const QString &console);

    QTemporaryDir m_dir;
    QProcess m_xvfb;
    QProcess m_wm;
    QProcess m_perumo;
    QString m_wmName; // empty: no window manager
    QString m_display;
    QString m_folder; // the program's own folder
    QRect m_panelRect;
    int m_shots = 0;
    bool m_failed = false;
};

bool tst_e2e::run(const QString &program, const QStringList &args, QString *out, int timeoutMs)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        qWarning() << program << args << "did not finish";
        return false;
    }
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString tst_e2e::waitForWindow(const QString &title)
{
    QString id;
    if (!run(QStringLiteral("xdotool"),
             {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
              QStringLiteral("--name"), title},
             &id))
        return {};
    return id.section(u'\n', 0, 0);
}

// A visible window of that title now; empty when there is none.
QString tst_e2e::findWindow(const QString &title)
{
    QString id;
    run(QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
         title},
        &id);
    return id.section(u'\n', 0, 0);
}

QRect tst_e2e::geometry(const QString &window)
{
    return ClientRect(qPrintable(m_display), window.toULong());
}

QImage tst_e2e::shot(const QString &name)
{
    const QString path = m_dir.filePath(
        QStringLiteral("shot-%1-%2.png").arg(++m_shots, 3, 10, QChar(u'0')).arg(name));
    if (!run(QStringLiteral("import"), {QStringLiteral("-display"), m_display,
                                        QStringLiteral("-window"), QStringLiteral("root"), path}))
        return {};
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

bool tst_e2e::click(const QString &window, QPoint at)
{
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                QStringLiteral("--sync"), QString::number(at.x()), QString::number(at.y()),
                QStringLiteral("click"), QStringLiteral("1")});
}

bool tst_e2e::key(const QString &window, const QString &keys)
{
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}) &&
           run(QStringLiteral("xdotool"),
               {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

// What a first run leaves, for a test that runs alone.
void tst_e2e::ensureFirstRunSettings()
{
    if (QFile::exists(QDir(m_folder).filePath(QStringLiteral("perumo.in4"))))
        return;
    QString console, panel;
    startPerumo(console, panel);
    if (QTest::currentTestFailed())
        return;
    closeWithYes(console);
}

// Screenshots until the panel shows what ready() looks for; the panel part of the last one.
QImage tst_e2e::waitForPanel(const QString &name, const std::function<bool(const QImage &)> &ready)
{
    QImage panel;
    QElapsedTimer t;
    t.start();
    do {
        panel = shot(name).copy(m_panelRect);
        if (!panel.isNull() && ready(panel))
            return panel;
        QTest::qWait(100);
    } while (t.elapsed() < 15000);
    qWarning() << "the panel did not show" << name;
    return {};
}

void tst_e2e::startPerumo(QString &console, QString &panel)
{
    QProcess &p = m_perumo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("DISPLAY"), m_display);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(m_folder);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithTheTest(p);
    p.start(QDir(m_folder).filePath(QStringLiteral("perumo")), {});
    QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
    console = waitForWindow(kConsoleTitle);
    panel = waitForWindow(kPanelTitle);
    if (console.isEmpty() || panel.isEmpty()) {
        // What the screen held instead, for the one who reads the failure.
        QString windows;
        run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral(".")}, &windows);
        for (const QString &id : windows.split(u'\n', Qt::SkipEmptyParts)) {
            QString title;
            run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}, &title);
            qWarning() << "window" << id << title;
        }
        qWarning() << "program state" << p.state() << "exit code" << p.exitCode();
        shot(QStringLiteral("start-failed"));
    }
    QVERIFY(!console.isEmpty());
    QVERIFY(!panel.isEmpty());
    m_panelRect = geometry(panel);
    QCOMPARE(m_panelRect.size(), QSize(827, 284));
}

void tst_e2e::closeWithYes(const QString &console)
{
    QProcess &p = m_perumo;
    QVERIFY(SendDeleteWindow(qPrintable(m_display), console.toULong()));
    const QString box = waitForWindow(kQuestionTitle);
    QVERIFY(!box.isEmpty());
    // The program is still running while it asks.
    QCOMPARE(p.state(), QProcess::Running);
    // Y is the Yes button's key.
    QVERIFY(run(QStringLiteral("xdotool"),
                {QStringLiteral("windowfocus"), QStringLiteral("--sync"), box}));
    QVERIFY(run(QStringLiteral("xdotool"),
                {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("y")}));
    QVERIFY2(p.waitForFinished(15000), "the program did not end after Yes");
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
}

void tst_e2e::initTestCase()
{
    m_wmName = qEnvironmentVariable("PERUMO_E2E_WM");
    QStringList tools{QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import")};
    if (!m_wmName.isEmpty())
        tools << m_wmName;
    for (const QString &tool : tools) {
        if (!QStandardPaths::findExecutable(tool).isEmpty())
            continue;
        const QString why =
            QStringLiteral("%1 is not installed (scripts/setup.sh installs it)").arg(tool);
        // A CI run that skipped would pass without having tested anything.
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL(qPrintable(why));
        QSKIP(qPrintable(why));
    }
    QVERIFY(m_dir.isValid());
    const QString geometry = readConsoleGeometry();
    QVERIFY2(geometry.isEmpty(), qPrintable(geometry));
    // A display number of the server's own choosing, so parallel runs never meet. An X server
    // resets whenever its last client leaves and drops whoever connects meanwhile: between
    // one tool and the next there is often no client at all, so it must not reset.
    endWithTheTest(m_xvfb);
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                  QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24"),
                  QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QVERIFY(m_xvfb.waitForStarted());
    QElapsedTimer t;
    t.start();
    QByteArray number;
    while (!number.endsWith('\n') && t.elapsed() < 20000) {
        m_xvfb.waitForReadyRead(500);
        number += m_xvfb.readAllStandardOutput();
    }
    QVERIFY2(number.endsWith('\n'), "Xvfb gave no display number");
    m_display = u':' + QString::fromLatin1(number.trimmed());

    if (m_wmName == u"twm") {
        // Xvfb has only its built-in fonts; twm decorates every window, the console included.
        const QString rc = m_dir.filePath(QStringLiteral("twmrc"));
        QVERIFY(writeFile(rc, "NoGrabServer\nRandomPlacement\nDecorateTransients\n"
                              "TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\n"
                              "IconFont \"fixed\"\nIconManagerFont \"fixed\"\n"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        m_wm.setProcessEnvironment(env);
        m_wm.setStandardOutputFile(m_dir.filePath(QStringLiteral("twm.log")));
        m_wm.setStandardErrorFile(m_dir.filePath(QStringLiteral("twm.log")), QIODevice::Append);
        endWithTheTest(m_wm);
        m_wm.start(m_wmName, {QStringLiteral("-f"), rc});
        QVERIFY2(m_wm.waitForStarted(), qPrintable(m_wm.errorString()));
        // Until it has taken the root window over; a window manager that gave up ends.
        QElapsedTimer waited;
        waited.start();
        while (!WindowManagerRunning(qPrintable(m_display)) && waited.elapsed() < 30000 &&
               m_wm.state() == QProcess::Running)
            m_wm.waitForFinished(100);
        QVERIFY2(WindowManagerRunning(qPrintable(m_display)),
                 readFile(m_dir.filePath(QStringLiteral("twm.log"))).right(300).constData());
    } else if (m_wmName == u"openbox") {
        // Its own default configuration; no session manager to talk to.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        m_wm.setProcessEnvironment(env);
        m_wm.setStandardOutputFile(m_dir.filePath(QStringLiteral("openbox.log")));
        m_wm.setStandardErrorFile(m_dir.filePath(QStringLiteral("openbox.log")), QIODevice::Append);
        endWithTheTest(m_wm);
        m_wm.start(m_wmName, {QStringLiteral("--sm-disable")});
        QVERIFY2(m_wm.waitForStarted(), qPrintable(m_wm.errorString()));
        QElapsedTimer waited;
        waited.start();
        while (!WindowManagerRunning(qPrintable(m_display)) && waited.elapsed() < 30000 &&
               m_wm.state() == QProcess::Running)
            m_wm.waitForFinished(100);
        QVERIFY2(WindowManagerRunning(qPrintable(m_display)),
                 readFile(m_dir.filePath(QStringLiteral("openbox.log"))).right(300).constData());
    } else {
        QVERIFY2(m_wmName.isEmpty(), "PERUMO_E2E_WM knows only twm and openbox");
    }

    m_folder = m_dir.filePath(QStringLiteral("app"));
    QVERIFY(QDir().mkpath(m_folder));
    QVERIFY(QFile::copy(QStringLiteral(PERUMO_BINARY),
                        QDir(m_folder).filePath(QStringLiteral("perumo"))));
}

void tst_e2e::cleanup()
{
    m_failed = m_failed || QTest::currentTestFailed();
    if (m_perumo.state() != QProcess::NotRunning) {
        m_perumo.kill();
        m_perumo.waitForFinished();
    }
}

void tst_e2e::cleanupTestCase()
{
    if (m_failed) {
        m_dir.setAutoRemove(false);
        qWarning() << "screenshots and files kept in" << m_dir.path();
    }
    if (m_wm.state() != QProcess::NotRunning) {
        m_wm.terminate();
        if (!m_wm.waitForFinished(5000))
            m_wm.kill();
    }
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(5000))
            m_xvfb.kill();
    }
}

void tst_e2e::firstRunWritesItsSettings()
{
    const QString settings = QDir(m_folder).filePath(QStringLiteral("perumo.in4"));
    QFile::remove(settings);
    QString console, panel;
    startPerumo(console, panel);
    if (QTest::currentTestFailed())
        return;
    // Every cell starts blank: unlit segments, nothing lit.
    const settings::OptionState defaults;
    const QImage shown = waitForPanel(QStringLiteral("first-start"), [&](const QImage &img) {
        return count(img, cellRect(1), fromColorref(qint32(defaults.DigitUnlitColor)), 8) > 20;
    });
    QVERIFY(!shown.isNull());
    for (int cell = 1; cell <= 72; ++cell)
        QCOMPARE(count(shown, cellRect(cell), fromColorref(qint32(defaults.DigitLitColor))), 0);
    // Once the window manager has framed them, the frames stand in their places.
    QRect consoleRect, panelRect;
    QElapsedTimer placed;
    placed.start();
    do {
        consoleRect = outer(console);
        panelRect = outer(panel);
        if (consoleRect.bottomRight() == QPoint(1279, 799) && panelRect.topLeft() == QPoint(0, 0))
            break;
        QTest::qWait(100);
    } while (placed.elapsed() < 15000);
    closeWithYes(console);
    if (QTest::currentTestFailed())
        return;

    const QByteArray bytes = readFile(settings);
    settings::SettingsRecord r;
    const settings::SettingsReadResult read = settings::ReadSettingsRecord(bytes, r);
    QVERIFY(read.complete);
    QCOMPARE(read.offset, bytes.size());
    // The only text a first start stores is the fixed ticket date, today.
    QCOMPARE(r.Label10, QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    QCOMPARE(bytes.size(), 670 + r.Label10.size());
    QCOMPARE(r.CellCount, qint16(72));
    QCOMPARE(r.Command8[2], qint32(defaults.DigitLitColor));
    // The console's frame stood at the bottom right of the 1280 x 800 screen, its title bar and
    // borders included, the panel's at the top left.
    QCOMPARE(consoleRect.bottomRight(), QPoint(1279, 799));
    QCOMPARE(QPoint(r.CtlLeft, r.CtlTop), consoleRect.topLeft() * 15);
    QCOMPARE(panelRect.topLeft(), QPoint(0, 0));
    QCOMPARE(QPoint(r.FormLeft, r.FormTop), QPoint(0, 0));
}

void tst_e2e::panelCloseAsksTheSameQuestion()
{
    QString console, panel;
    startPerumo(console, panel);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!waitForPanel(QStringLiteral("before-close"), [](const QImage &) {
                 return true;
             }).isNull());
    // Until the start-up has put the frames in place: the console's in the corner, the panel's
    // at the top left.
    QTRY_VERIFY_WITH_TIMEOUT(outer(console).bottomRight() == QPoint(1279, 799) &&
                                 outer(panel).topLeft() == QPoint(0, 0),
                             15000);
    const QRect consoleAt = outer(console);
    const QRect panelAt = outer(panel);

    QVERIFY(SendDeleteWindow(qPrintable(m_display), panel.toULong()));
    const QString box = waitForWindow(kQuestionTitle);
    QVERIFY(!box.isEmpty());
    shot(QStringLiteral("panel-close-question"));
    // N is the No button's key.
    QVERIFY(key(box, QStringLiteral("n")));
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(kQuestionTitle).isEmpty(), 5000);
    QTest::qWait(300);
    QCOMPARE(m_perumo.state(), QProcess::Running);
    QCOMPARE(findWindow(kPanelTitle), panel);
    QCOMPARE(findWindow(kConsoleTitle), console);
    QCOMPARE(outer(panel), panelAt);
    QCOMPARE(outer(console), consoleAt);
    shot(QStringLiteral("after-no"));
    closeWithYes(console);
}

void tst_e2e::importedRoutePlaysAt60x()
{
    ensureFirstRunSettings();
    if (QTest::currentTestFailed())
        return;
    // A feed of our own: five stops a minute apart (the fourth untimed), fares 110 + 10 a zone.
    testfeeds::Files files = testfeeds::Line(5);
    files[QStringLiteral("stop_times.txt")] =
        "trip_id,stop_id,stop_sequence,arrival_time,departure_time\n"
        "T1,S1,10,08:00:00,08:00:00\nT1,S2,20,08:01:00,08:01:10\nT1,S3,30,08:02:10,08:02:20\n"
        "T1,S4,40,,\nT1,S5,50,08:04:20,08:04:20\n";
    const QString feedDir = m_dir.filePath(QStringLiteral("feed"));
    QVERIFY(testfeeds::WriteFolder(feedDir, files));
    auto feed = gtfs::LoadFeed(feedDir);
    QVERIFY(std::holds_alternative<gtfs::Feed>(feed));
    const gtfs::Feed &f = std::get<gtfs::Feed>(feed);
    auto built = gtfs::BuildRoute(f, f.patterns[0], {});
    QVERIFY(std::holds_alternative<gtfs::BuiltRoute>(built));
    const QString fares = m_dir.filePath(QStringLiteral("ride-fares"));
    const QString tape = m_dir.filePath(QStringLiteral("ride-tape"));
    QVERIFY(QDir().mkpath(fares) && QDir().mkpath(tape));
    QCOMPARE(gtfs::WriteRoute(std::get<gtfs::BuiltRoute>(built), fares, tape, QStringLiteral("23")),
             QString());
    const QString settings = QDir(m_folder).filePath(QStringLiteral("perumo.in4"));
    settings::SettingsRecord r;
    QVERIFY(settings::ReadSettingsRecord(readFile(settings), r).complete);
    const QByteArray firstRun = readFile(settings);
    r.Text2_0 = fares;
    r.Text2_1 = tape;
    QVERIFY(writeFile(settings, settings::WriteSettingsRecord(r).bytes));
    // The voice needs the bus vocabulary beside the program; what the mixer plays goes to a file.
    QFile::remove(QDir(m_folder).filePath(QStringLiteral("perumo-bus.dic")));
    QVERIFY(QFile::copy(
        QFileInfo(QStringLiteral(PERUMO_BINARY)).dir().filePath(QStringLiteral("perumo-bus.dic")),
        QDir(m_folder).filePath(QStringLiteral("perumo-bus.dic"))));
    const QString audio = m_dir.filePath(QStringLiteral("ride-audio.raw"));
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(audio));
    QString console, panel;
    startPerumo(console, panel);
    qputenv("SDL_AUDIODRIVER", "dummy");
    if (QTest::currentTestFailed())
        return;
    const QRgb lit = fromColorref(r.Command8[2]);
    const QRgb ink = fromColorref(r.Command9[1]);
    auto litCells = [lit](const QImage &img) {
        int n = 0;
        for (int cell = 1; cell <= 72; ++cell)
            n += count(img, cellRect(cell), lit) > 15 ? 1 : 0;
        return n;
    };
    auto inked = [ink](const QImage &img) { return count(img, kStopNameRect, ink) > 30; };

    // 系統 2 3, 区間 1, リセット: stop 1 once the lamp test is over.
    for (int k : {10, 2, 3, 11, 1})
        QVERIFY(click(console, keypadKey(k)));
    QVERIFY(click(console, consoleControl(QStringLiteral("Command1[1]"))));
    QVERIFY(!waitForPanel(QStringLiteral("ride-stop-1"), [&](const QImage &img) {
                 return litCells(img) == 0 && inked(img);
             }).isNull());
    QTest::qWait(300);
    const qint64 silentBytes = QFileInfo(audio).size();
    // P plays; ] five times: 60×. The ride of four minutes takes about four seconds.
    QVERIFY(key(console, QStringLiteral("p")));
    for (int i = 0; i < 5; ++i)
        QVERIFY(key(console, QStringLiteral("bracketright")));
    // At stop k the fares of the k - 1 tickets taken before are lit, with the stop's name; the
    // pictures follow the ride forward, stop by stop, to the terminus.
    QList<int> seen{0};
    QElapsedTimer t;
    t.start();
    while (seen.last() < 4 && t.elapsed() < 30000) {
        const QImage img = shot(QStringLiteral("ride")).copy(m_panelRect);
        const int n = litCells(img);
        if (n != seen.last() && inked(img))
            seen << n;
    }
    QVERIFY2(seen.last() == 4, qPrintable(QStringLiteral("stops seen: %1").arg(seen.size())));
    for (qsizetype i = 1; i < seen.size(); ++i)
        QVERIFY2(seen[i] > seen[i - 1], "the ride went back");
    // The terminus stays on show.
    QTest::qWait(1500);
    QCOMPARE(litCells(shot(QStringLiteral("ride-terminus")).copy(m_panelRect)), 4);
    // The announcements were spoken, none cut: at this speed they queue and go on after the
    // ride, until the speaker falls silent; the mixer's output (44.1 kHz, 16-bit stereo) then
    // holds the five (次は for stops 2 to 5, the terminus's greeting; まもなく dropped or not).
    qint64 loud = 0, quiet = 0;
    int stretches = 0;
    t.restart();
    do {
        QTest::qWait(500);
        QFile raw(audio);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        raw.seek(silentBytes);
        const QByteArray bytes = raw.readAll();
        const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData());
        loud = 0;
        quiet = 0;
        stretches = 0;
        for (qsizetype i = 0; i < bytes.size() / 4; ++i) {
            if (std::abs(int(samples[2 * i])) > 300) {
                stretches += quiet > 44100 / 20 || loud == 0 ? 1 : 0;
                ++loud;
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        // A gap between two announcements can pass a second on a loaded machine, while the
        // next one is still being rendered: wait for all of them, not for the first silence.
    } while ((stretches < 5 || loud < 4 * 44100 || quiet < 44100) && t.elapsed() < 30000);
    closeWithYes(console);
    QVERIFY(writeFile(settings, firstRun));
    QFile::remove(QDir(m_folder).filePath(QStringLiteral("perumo-bus.dic")));
    qInfo("%d stretches of sound, %.1f s loud", stretches, double(loud) / 44100);
    QVERIFY2(quiet >= 44100, "the speaker did not fall silent");
    QVERIFY2(stretches >= 5 && loud >= 4 * 44100,
             qPrintable(QStringLiteral("%1 stretches of sound").arg(stretches)));
}

void tst_e2e::routeOnTheRealConsole()
{
    ensureFirstRunSettings();
    if (QTest::currentTestFailed())
        return;
    // Route 12: four stops; at stop k the cells of the tickets taken so far show their fares.
    const QString fares = m_dir.filePath(QStringLiteral("運賃"));
    const QString announcements = m_dir.filePath(QStringLiteral("放送"));
    QVERIFY(QDir().mkpath(fares));
    QVERIFY(QDir().mkpath(announcements));
    const std::vector<StopRecord> route = {
        stop(QStringLiteral("市役所前"), 1, {170}),
        stop(QStringLiteral("県立中央病院前東口バス停"), 2, {210, 170}),
        stop(QStringLiteral("本町一丁目"), 3, {250, 210, 170}),
        stop(QStringLiteral("港ターミナル"), 4, {290, 250, 210, 170}),
    };
    QVERIFY(
        writeFile(QDir(fares).filePath(QStringLiteral("12.HY3")), DataIo::EncodeFareFile(route)));
    QVERIFY(writeFile(QDir(announcements).filePath(QStringLiteral("12Tp.csv")),
                      codec::toCp932(QStringLiteral("次は、県立中央病院前です。,1,0\r\n"))));
    // A user picture for ON2, one colour all over.
    const QRgb userColor = qRgb(40, 90, 160);
    QImage picture(827, 284, QImage::Format_RGB32);
    picture.fill(userColor);
    const QString picturePath = m_dir.filePath(QStringLiteral("夜間パネル.bmp"));
    QVERIFY(picture.save(picturePath, "BMP"));

    // The settings of the first run, pointed at the route and the picture.
    const QString settings = QDir(m_folder).filePath(QStringLiteral("perumo.in4"));
    settings::SettingsRecord r;
    QVERIFY2(settings::ReadSettingsRecord(readFile(settings), r).complete,
             "the first run left no settings");
    r.Text2_0 = fares;
    r.Text2_1 = announcements;
    r.Option3_0 = 0;
    r.Option3_1 = -1; // panels set one by one
    r.Option3_4 = 0;
    r.Option3_5 = -1; // ON2: the user picture
    r.txtSelectPanel[2] = picturePath;
    const settings::SettingsWriteResult written = settings::WriteSettingsRecord(r);
    QCOMPARE(written.failedField, 0);
    QVERIFY(writeFile(settings, written.bytes));

    QString console, panel;
    startPerumo(console, panel);
    if (QTest::currentTestFailed())
        return;
    const QRgb lit = fromColorref(r.Command8[2]);
    const QRgb unlit = fromColorref(r.Command8[1]);
    const QRgb ink = fromColorref(r.Command9[1]);
    auto litCells = [lit](const QImage &img) {
        QList<int> cells;
        for (int cell = 1; cell <= 72; ++cell) {
            if (count(img, cellRect(cell), lit) > 15)
                cells << cell;
        }
        return cells;
    };
    auto inked = [ink](const QImage &img) { return count(img, kStopNameRect, ink) > 30; };

    QImage before = waitForPanel(QStringLiteral("before-route"), [unlit](const QImage &img) {
        return count(img, cellRect(72), unlit, 8) > 20;
    });
    QVERIFY(!before.isNull());
    QCOMPARE(litCells(before), QList<int>());
    QVERIFY(!inked(before));

    // 系統 1 2, 区間 1, リセット.
    for (int k : {10, 1, 2, 11, 1})
        QVERIFY(click(console, keypadKey(k)));
    QElapsedTimer sinceReset;
    sinceReset.start();
    QVERIFY(click(console, consoleControl(QStringLiteral("Command1[1]"))));
    // The lamp test lights every cell for three seconds. A click on "データ送り" meanwhile
    // waits: the cells stay lit, and once the route is set the click steps on to stop 2.
    QList<int> all;
    for (int cell = 1; cell <= 72; ++cell)
        all << cell;
    QVERIFY(!waitForPanel(QStringLiteral("lamp-test"), [&](const QImage &img) {
                 return litCells(img) == all;
             }).isNull());
    QVERIFY(click(console, consoleControl(QStringLiteral("Command2[1]"))));
    const QImage afterClick = shot(QStringLiteral("lamp-test-after-click")).copy(m_panelRect);
    // The lamp test began after the reset click was sent, so a picture taken within three
    // seconds of sending it falls inside the lamp test; on a machine slow enough to take it
    // later, the lamp test may rightly be over and stop 2 on show.
    if (sinceReset.elapsed() < 3000)
        QCOMPARE(litCells(afterClick), all);
    else
        qInfo("the picture after the click came %lld ms after the reset click",
              qlonglong(sinceReset.elapsed()));
    QImage second = waitForPanel(QStringLiteral("stop-2"), [&](const QImage &img) {
        return litCells(img) == QList<int>{1, 2} && inked(img);
    });
    QVERIFY2(!second.isNull(), "stop 2 did not show cells 1 and 2 lit and its name");

    // Keys, from either window: → steps on, PageUp back.
    QVERIFY(key(console, QStringLiteral("Right")));
    QVERIFY2(!waitForPanel(QStringLiteral("stop-3-by-key"),
                           [&](const QImage &img) {
                               return litCells(img) == QList<int>{1, 2, 3};
                           })
                  .isNull(),
             "→ on the console did not step to stop 3");
    QVERIFY(key(panel, QStringLiteral("Prior")));
    second = waitForPanel(QStringLiteral("stop-2-by-key"), [&](const QImage &img) {
        return litCells(img) == QList<int>{1, 2} && inked(img);
    });
    QVERIFY2(!second.isNull(), "PageUp on the panel did not step back to stop 2");

    // ON1: the built-in face with the ticket numbers in their ON1 colour; ON2: the user's
    // picture behind the cells; OFF again: the first colour.
    const QRgb offColor = fromColorref(r.Command5[0]);
    const QRgb on1Color = fromColorref(r.Command5[1]);
    QVERIFY(count(second, kLabel1Rect, offColor, 20) > 10);
    QVERIFY(click(console, backlightButton(1)));
    QVERIFY(!waitForPanel(QStringLiteral("on1"), [&](const QImage &img) {
                 return count(img, kLabel1Rect, on1Color, 20) > 10 &&
                        count(img, kLabel1Rect, offColor, 20) == 0;
             }).isNull());
    QVERIFY(click(console, backlightButton(2)));
    const QImage on2 = waitForPanel(QStringLiteral("on2"), [&](const QImage &img) {
        return count(img, img.rect(), userColor, 4) > img.width() * img.height() / 3;
    });
    QVERIFY2(!on2.isNull(), "ON2 did not show the user picture");
    QCOMPARE(litCells(on2), (QList<int>{1, 2}));
    QVERIFY(click(console, backlightButton(0)));
    QVERIFY(!waitForPanel(QStringLiteral("off"), [&](const QImage &img) {
                 return count(img, img.rect(), userColor, 4) == 0 &&
                        count(img, kLabel1Rect, offColor, 20) > 10;
             }).isNull());

    QVERIFY(click(console, consoleControl(QStringLiteral("Check2"))));
    const QRect consoleRect = outer(console);
    closeWithYes(console);
    if (QTest::currentTestFailed())
        return;

    // Written at exit: every field in place, the texts it was given, the late-night fare on.
    const QByteArray bytes = readFile(settings);
    settings::SettingsRecord after;
    const settings::SettingsReadResult read = settings::ReadSettingsRecord(bytes, after);
    QVERIFY(read.complete);
    QCOMPARE(bytes.size(), 670 + textBytes(fares) + textBytes(announcements) +
                               textBytes(picturePath) + textBytes(r.Label10));
    QCOMPARE(after.Text2_0, fares);
    QCOMPARE(after.Text2_1, announcements);
    QCOMPARE(after.txtSelectPanel[2], picturePath);
    QCOMPARE(after.Option3_1, qint16(-1));
    QCOMPARE(after.Option3_5, qint16(-1));
    QCOMPARE(after.CtlCheck2, qint16(1));
    QCOMPARE(QPoint(after.CtlLeft, after.CtlTop), consoleRect.topLeft() * 15);
    QCOMPARE(after.CellCount, qint16(72));
}

// A click on the panel's surface is no drag: the mouse moved afterwards with no button held
// leaves the panel where it stands. A drag with the button held moves it with the mouse,
// less at most the pointer's last step before the window system took the move over.
void tst_e2e::quickClickLeavesTheWindowAlone()
{
    ensureFirstRunSettings();
    if (QTest::currentTestFailed())
        return;
    QString console, panel;
    startPerumo(console, panel);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!waitForPanel(QStringLiteral("before-click"), [](const QImage &) {
                 return true;
             }).isNull());
    // Until the start-up has put the panel in place and the frame stands still.
    QRect at;
    QTRY_VERIFY_WITH_TIMEOUT((at = outer(panel)).topLeft() == QPoint(0, 0), 15000);
    const QPoint surface(60, 270); // below the stop name, left of the cells
    QVERIFY(click(panel, surface));
    for (const QPoint p : {QPoint(700, 500), QPoint(720, 540), QPoint(400, 300)}) {
        QVERIFY(
            run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                            QString::number(p.x()), QString::number(p.y())}));
        QTest::qWait(150);
    }
    QTest::qWait(300);
    QCOMPARE(outer(panel), at);
    shot(QStringLiteral("after-click"));

    QVERIFY(run(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QStringLiteral("--window"), panel,
                 QStringLiteral("--sync"), QString::number(surface.x()),
                 QString::number(surface.y()), QStringLiteral("mousedown"), QStringLiteral("1")}));
    for (int i = 0; i < 10; ++i) {
        QVERIFY(run(QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove_relative"), QStringLiteral("--sync"),
                     QStringLiteral("--"), QStringLiteral("10"), QStringLiteral("8")}));
        QTest::qWait(40);
    }
    QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")}));
    const QPoint wanted = at.topLeft() + QPoint(100, 80);
    // Where the window system moves it, from the pointer as it is when it takes over.
    auto arrived = [&] {
        const QPoint d = wanted - outer(panel).topLeft();
        return d.x() >= 0 && d.y() >= 0 && d.manhattanLength() <= 18;
    };
    QTRY_VERIFY_WITH_TIMEOUT(arrived(), 5000);
    // The drag is over: the mouse moves on alone.
    const QRect dropped = outer(panel);
    QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                            QStringLiteral("900"), QStringLiteral("700")}));
    QTest::qWait(400);
    QCOMPARE(outer(panel), dropped);
    shot(QStringLiteral("after-drag"));
    closeWithYes(console);
}

QTEST_GUILESS_MAIN(tst_e2e)
#include "tst_e2e.moc"
