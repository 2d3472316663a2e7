// Every reader of the program's own files and of the tools' inputs, given a FIFO, a link to
// /dev/zero or a folder in the file's place: each returns an error at once, without waiting on
// the FIFO, reading the device without end or taking the folder for a file. Each reader runs
// in a child process that is killed if it hangs and has a memory limit, so a fault fails the
// row instead of the machine.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>

#include "../common/ModalHelpers.h"
#include "ChildRun.h"
#include "fare/FareFile.h"
#include "fare/RouteNames.h"
#include "lcd/LcdDisplay.h"
#include "lcd/LcdSettings.h"
#include "settings/mdlIniIo.h"
#include "sound/mdlM_Tape.h"
#include "timetable/TimesFile.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define PERUMO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PERUMO_ASAN 1
#endif
#endif

void limitMemory()
{
    // The address sanitizer reserves far more address space than any limit would allow.
#if !defined(PERUMO_ASAN)
    // Enough for the program, far too little for a device read without end.
    rlimit r{};
    getrlimit(RLIMIT_AS, &r);
    r.rlim_cur = rlim_t(2) << 30;
    setrlimit(RLIMIT_AS, &r);
#endif
}

class Tape : public sound::TapeHost
{
public:
    void SetTapeFrameEnabled(bool on) override { frameEnabled = on; }
    void SetTapeFrameCaption(const QString &) override {}
    void SetTapeButtonsEnabled(bool on) override { buttonsEnabled = on; }
    bool frameEnabled = true;
    bool buttonsEnabled = true;
};

class Settings : public settings::SettingsHost
{
public:
    void GetOptionInfo(settings::SettingsRecord &) override {}
    void SetOptionInfo(const settings::SettingsRecord &) override { applied = true; }
    void GetCtrlDataInfo(settings::SettingsRecord &) override {}
    QString SetCtrlDataInfo(const settings::SettingsRecord &) override { return {}; }
    void GetFormInfo(settings::SettingsRecord &) override {}
    void SetFormInfo(const settings::SettingsRecord &) override {}
    void GetCellSettings(settings::SettingsRecord &) override {}
    void ApplyLoadedDisplay(const settings::SettingsRecord &) override { applied = true; }
    void SetProp() override {}
    QWidget *MessageOwner() override { return nullptr; }
    bool applied = false;
};

// What a tool run with a time limit wrote on standard error, with its exit code.
QString tool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(HY3TOOL_PATH), args);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("hung");
    }
    if (p.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("crashed");
    if (p.exitCode() == 0)
        return {};
    return QString::fromUtf8(p.readAllStandardError());
}

} // namespace

class tst_SpecialFiles : public QObject
{
    Q_OBJECT
private slots:
    void refusedAtOnce_data();
    void refusedAtOnce();
};

void tst_SpecialFiles::refusedAtOnce_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("name");   // the file the reader reads, in the test's folder
    QTest::addColumn<QString>("kind");   // what stands in its place
    QTest::addColumn<QString>("expect"); // a part of what the reader says
    const struct
    {
        const char *reader;
        const char *name;
    } readers[] = {
        {"fare file", "10.hy3"},
        {"announcement file", "10tp.csv"},
        {"route names file", "10names.csv"},
        {"settings file", "perumo.in4"},
        {"display styles", "perumo.display.ini"},
        {"LCD readings", "10tp.csv"},
        {"times file", "10times.csv"},
        {"hy3tool dump", "in.hy3"},
        {"hy3tool build", "in.csv"},
    };
    const struct
    {
        const char *kind;
        const char *says;
    } kinds[] = {{"FIFO", "FIFO"}, {"link to /dev/zero", "デバイス"}, {"folder", "Is a directory"}};
    for (const auto &r : readers) {
        for (const auto &k : kinds) {
            // Unreadable display styles are the defaults, as a missing file is; the LCD
            // shows no readings, as without the file.
            const QByteArrayView reader(r.reader);
            const QString expect = reader == "display styles" ? QStringLiteral("defaults")
                                   : reader == "LCD readings" ? QStringLiteral("no readings")
                                                              : QString::fromUtf8(k.says);
            QTest::addRow("%s, %s", r.reader, k.kind)
                << QString::fromLatin1(r.reader) << QString::fromLatin1(r.name)
                << QString::fromLatin1(k.kind) << expect;
        }
    }
}

void tst_SpecialFiles::refusedAtOnce()
{
    QFETCH(QString, reader);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, expect);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    if (kind == u"FIFO")
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == u"folder")
        QVERIFY(QDir(dir.path()).mkdir(name));
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));

    const auto piece = [&]() -> QString {
        if (reader == u"fare file") {
            const auto read = DataIo::ReadFareFile(path);
            const auto *e = std::get_if<DataIo::FareFileError>(&read);
            return e ? e->message : QStringLiteral("read");
        }
        if (reader == u"announcement file") {
            Tape host;
            mdlM_Tape tape(nullptr);
            tape.LoadAnnouncements(host, dir.path(), QStringLiteral("10"));
            if (tape.AnnouncementCount != 0 || host.buttonsEnabled)
                return QStringLiteral("loaded");
            return tape.takeLoadNotice();
        }
        if (reader == u"route names file") {
            const auto read = fare::routenames::Read(path);
            const auto *e = std::get_if<fare::routenames::Error>(&read);
            return e ? e->message : QStringLiteral("read");
        }
        if (reader == u"settings file") {
            Settings host;
            BoxAnswerer boxes;
            const bool ok = mdlIniIo::LoadIni(host, path);
            return ok || host.applied ? QStringLiteral("applied") : boxes.texts.join(u'\n');
        }
        if (reader == u"display styles")
            return lcd::LoadSettings(path) == lcd::LcdSettings{} ? QStringLiteral("defaults")
                                                                 : QStringLiteral("changed");
        if (reader == u"times file") {
            const auto read = timetable::ReadTimes(path);
            const auto *e = std::get_if<timetable::TimesError>(&read);
            return e ? e->text() : QStringLiteral("read");
        }
        if (reader == u"LCD readings") {
            fare::RouteView route;
            route.routeText = route.routeFileName = QStringLiteral("10");
            route.announcementFolder = dir.path();
            return lcd::ReadRouteNames(route).readings.empty() ? QStringLiteral("no readings")
                                                               : QStringLiteral("readings");
        }
        if (reader == u"hy3tool dump")
            return tool({QStringLiteral("dump"), path});
        if (reader == u"hy3tool build")
            return tool({QStringLiteral("build"), path, QStringLiteral("-o"),
                         dir.filePath(QStringLiteral("out.hy3"))});
        return QStringLiteral("unknown reader");
    };
    // The tools are child processes already, with a time limit of their own.
    const childrun::Outcome o = reader.startsWith(u"hy3tool") ? childrun::Outcome{true, piece(), {}}
                                                              : childrun::Run(piece, limitMemory);
    QVERIFY2(o.finished, qPrintable(o.why));
    QVERIFY2(o.said.contains(expect), qPrintable(o.said));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.hy3"))));
}

QTEST_MAIN(tst_SpecialFiles)
#include "tst_specialfiles.moc"
