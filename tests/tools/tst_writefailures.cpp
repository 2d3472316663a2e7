// Every writer of the program and its tools on a disk that takes no more than a few bytes a
// file (a file-size limit, with the signal it sends ignored, so a write fails as on a full
// disk): the failure is reported with the file and the system's reason, the old file stays
// byte for byte, and with no old file nothing is left behind, not even a temporary file.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <sys/resource.h>

#include "ChildRun.h"
#include "TestFeeds.h"
#include "codec/SafeFile.h"
#include "fare/RouteNames.h"
#include "gtfs/Feed.h"
#include "gtfs/RouteBuild.h"
#include "lcd/Capture.h"
#include "lcd/LcdSettings.h"

namespace {

constexpr rlim_t kLimit = 40; // bytes a file may hold

void limitFileSize()
{
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit r;
    getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = kLimit;
    setrlimit(RLIMIT_FSIZE, &r);
}

struct Outcome
{
    bool failed = false;
    QString message; // what the writer said
};

// A tool run under the limit: its exit code and standard error.
Outcome runTool(const QString &program, const QStringList &args)
{
    static QTemporaryDir runtime;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setChildProcessModifier(limitFileSize);
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return {true, QStringLiteral("crashed or hung")};
    return {p.exitCode() != 0, QString::fromUtf8(p.readAllStandardError())};
}

// A library writer run in a child process under the limit: the error text it returned.
Outcome runChild(const std::function<QString()> &write)
{
    const childrun::Outcome o = childrun::Run(write, limitFileSize);
    if (!o.finished)
        return {true, o.why};
    return {!o.said.isEmpty(), o.said};
}

gtfs::BuiltRoute builtRoute()
{
    const testfeeds::Files files = testfeeds::Line(3);
    gtfs::Feed feed;
    {
        QTemporaryDir dir;
        testfeeds::WriteFolder(dir.path(), files);
        auto loaded = gtfs::LoadFeed(dir.path());
        feed = std::move(std::get<gtfs::Feed>(loaded));
    }
    return std::get<gtfs::BuiltRoute>(gtfs::BuildRoute(feed, feed.patterns.front(), {}));
}

// A picture no PNG squeezes into a few bytes.
QImage frame()
{
    QImage image(64, 32, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 8, (x * y) & 0xFF));
    return image;
}

QMap<QString, QByteArray> contents(const QString &dir)
{
    QMap<QString, QByteArray> out;
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(QDir(dir).filePath(name));
        f.open(QIODevice::ReadOnly);
        out[name] = f.readAll();
    }
    return out;
}

} // namespace

class tst_WriteFailures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fullDisk_data();
    void fullDisk();

private:
    QTemporaryDir m_feed;
};

void tst_WriteFailures::initTestCase()
{
    QVERIFY(testfeeds::WriteFolder(m_feed.path(), testfeeds::Line(3)));
}

void tst_WriteFailures::fullDisk_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QStringList>("outputs"); // files the writer makes in its folder
    QTest::addColumn<bool>("old");            // whether they are there before
    const QStringList route = {QStringLiteral("10.hy3"), QStringLiteral("10tp.csv"),
                               QStringLiteral("10names.csv")};
    const struct
    {
        const char *writer;
        QStringList outputs;
    } writers[] = {
        {"hy3tool gtfs build", route},
        {"hy3tool build", {QStringLiteral("out.hy3")}},
        {"perumo-ticket render", {QStringLiteral("out.png")}},
        {"perumo-speak -w", {QStringLiteral("out.wav")}},
        {"WriteRoute with times", route + QStringList{QStringLiteral("10times.csv")}},
        {"route names file", {QStringLiteral("10names.csv")}},
        {"display styles", {QStringLiteral("perumo.display.ini")}},
        {"capture frame", {QStringLiteral("frame_000001.png")}},
        {"saved picture", {QStringLiteral("shot.png")}},
        {"streamed file", {QStringLiteral("audio.wav")}},
    };
    for (const auto &w : writers) {
        QTest::addRow("%s, old file", w.writer)
            << QString::fromLatin1(w.writer) << w.outputs << true;
        QTest::addRow("%s, no file", w.writer)
            << QString::fromLatin1(w.writer) << w.outputs << false;
    }
}

void tst_WriteFailures::fullDisk()
{
    QFETCH(QString, writer);
    QFETCH(QStringList, outputs);
    QFETCH(bool, old);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto at = [&](const QString &name) { return dir.filePath(name); };
    if (old) {
        for (const QString &name : outputs) {
            QFile f(at(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old " + name.toUtf8());
        }
    }
    const QMap<QString, QByteArray> before = contents(dir.path());

    Outcome o;
    if (writer == u"hy3tool gtfs build") {
        o = runTool(QStringLiteral(HY3TOOL_PATH), {"gtfs", "build", m_feed.path(), "--trip", "T1",
                                                   "--number", "10", "-o", dir.path()});
    } else if (writer == u"hy3tool build") {
        o = runTool(QStringLiteral(HY3TOOL_PATH),
                    {"build", QStringLiteral(PERUMO_SOURCE_DIR "/samples/fare/1.csv"), "-o",
                     at(outputs[0])});
    } else if (writer == u"perumo-ticket render") {
        o = runTool(QStringLiteral(PERUMO_TICKET_PATH),
                    {"render", QStringLiteral(PERUMO_SOURCE_DIR "/samples/tickets/plain.4SP"), "-o",
                     at(outputs[0])});
    } else if (writer == u"perumo-speak -w") {
        // The WAV file is the writer under test; Open JTalk's own scratch files would meet
        // the size limit before it, so the voice that renders in memory speaks.
        o = runTool(QStringLiteral(PERUMO_SPEAK_PATH), {"--engine", "espeak", "-w", at(outputs[0]),
                                                        QStringLiteral("次は、市役所前です。")});
    } else if (writer == u"WriteRoute with times") {
        gtfs::BuiltRoute built = builtRoute();
        built.times = "trip,stop,arrival\r\n";
        o = runChild([&] { return gtfs::WriteRoute(built, dir.path(), dir.path(), "10"); });
    } else if (writer == u"route names file") {
        const std::vector<fare::routenames::Entry> names = {
            {"本町", "ほんまち", "Honmachi", {}, {}}, {"新町", "しんまち", "Shinmachi", {}, {}}};
        o = runChild([&] { return fare::routenames::Write(at(outputs[0]), names); });
    } else if (writer == u"display styles") {
        lcd::LcdSettings s;
        s.notice = QStringLiteral("本日は運転を見合わせています");
        o = runChild([&] { return lcd::SaveSettings(s, at(outputs[0])); });
    } else if (writer == u"capture frame") {
        o = runChild([&] {
            lcd::Recorder r;
            QString error = r.start(dir.path());
            if (error.isEmpty() && !r.add(frame()))
                error = QStringLiteral("frame refused");
            // Frames are written on the recorder's thread: its failure is known once stopped.
            r.stop();
            if (error.isEmpty())
                error = r.lastError();
            // The time-stamp file grows line by line; the frame is what is checked here.
            QFile::remove(at(QStringLiteral("times.csv")));
            return error;
        });
    } else if (writer == u"saved picture") {
        o = runChild([&] { return lcd::SavePng(frame(), at(outputs[0])); });
    } else if (writer == u"streamed file") {
        // The ride's sound track: made and written a piece at a time, never whole in memory.
        o = runChild([&] {
            codec::AtomicFileWriter f(at(outputs[0]));
            for (int i = 0; i < 4; ++i) {
                if (const auto e = f.write(QByteArray(16, char('a' + i))))
                    return e->text();
            }
            const auto e = f.commit();
            return e ? e->text() : QString();
        });
    } else {
        QFAIL("unknown writer");
    }

    QVERIFY2(o.failed, qPrintable(o.message));
    QVERIFY2(o.message.contains(QStringLiteral("File too large")), qPrintable(o.message));
    QVERIFY2(o.message.contains(dir.path()), qPrintable(o.message));
    QCOMPARE(contents(dir.path()), before);
}

QTEST_MAIN(tst_WriteFailures)
#include "tst_writefailures.moc"
