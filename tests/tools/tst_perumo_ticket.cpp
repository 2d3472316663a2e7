// perumo-ticket run as its users run it: checking the sample plug-ins and broken ones, and
// rendering tickets that match the program's own drawing, with no picture left behind when
// something is wrong.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "ticket/TicketDrawing.h"
#include "ticket/TicketReader.h"

namespace {

// Ends in a slash, so a file name can be appended as it is.
const QString kSamples = QStringLiteral(PERUMO_SOURCE_DIR "/samples/tickets/");

// exitCode stays -1 when the tool did not start, crashed or ran out of time. No row expects -1, so
// such a run fails the first comparison in each test.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs perumo-ticket to its end and collects its exit code and both outputs. The run-time folder
// is static, so all runs share one and it lasts until the test program exits.
Run tool(const QStringList &args)
{
    // Qt warns on standard error when it has no run-time folder; the tool's output is checked.
    static QTemporaryDir runtime;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A folder the user's session already has is kept; ours is only the fallback.
    if (!env.contains(QStringLiteral("XDG_RUNTIME_DIR")))
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PERUMO_TICKET_PATH), args);
    Run r;
    // False after 30 seconds or when the program could not start; a crash is caught by the exit
    // status. Either way the untouched Run is returned, with empty output.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A short write counts as failure, so a test does not go on with a cut-off input file.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Gives an empty array when the file cannot be opened, so a picture that has vanished does not
// compare equal to "old".
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_PerumoTicket : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this first and skips the other tests if it fails, so they can use m_dir without
    // checking it.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void checkSamples_data();
    void checkSamples();
    void checkRefuses_data();
    void checkRefuses();
    void renderMatchesTheProgram_data();
    void renderMatchesTheProgram();
    void renderFailsWithoutAPicture_data();
    void renderFailsWithoutAPicture();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Shared by checkRefuses and renderMatchesTheProgram, and kept between rows. Files from
    // earlier rows are still there, so a new row needs a name of its own, and none.4SP must not be
    // created by any of them.
    QTemporaryDir m_dir;
};

void tst_PerumoTicket::checkSamples_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("lines"); // lines that must be printed, after "ok"

    QTest::newRow("hibari") << kSamples + QStringLiteral("hibari.4SP")
                            << QStringList{QStringLiteral("size 224 x 120"),
                                           QStringLiteral("日付の印字 ---> 可能"),
                                           QStringLiteral("バーコード系統方式 ---> 連番式"),
                                           QStringLiteral("設定可能な系統範囲 ---> 1 ～ 999"),
                                           QStringLiteral("社名切り替え:---> 可能"),
                                           QStringLiteral("company 2: みなと市交通局")};
    QTest::newRow("plain, code page 932")
        << kSamples + QStringLiteral("plain.4SP")
        << QStringList{QStringLiteral("size 120 x 110"), QStringLiteral("日付の印字 ---> 不可"),
                       QStringLiteral("停名の印字 ---> 可能"),
                       QStringLiteral("社名切り替え:---> 不可")};
}

void tst_PerumoTicket::checkSamples()
{
    QFETCH(QString, file);
    QFETCH(QStringList, lines);
    const Run r = tool({QStringLiteral("check"), file});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    const QStringList printed = r.out.split(u'\n');
    QCOMPARE(printed.value(0), QStringLiteral("ok"));
    // The list is searched for whole lines: "size 224 x 1200" would not pass for "size 224 x 120".
    // Their order is not checked.
    for (const QString &line : lines)
        QVERIFY2(printed.contains(line), qPrintable(line));
    // The cost itself is left open; only the wording and the limit of 10000 are fixed.
    QVERIFY(r.out.contains(QRegularExpression(QStringLiteral("drawing cost \\d+ of 10000\n"))));
}

void tst_PerumoTicket::checkRefuses_data()
{
    QTest::addColumn<QString>("name"); // written with bytes, unless bytes is null
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown keyword")
        << QStringLiteral("kw.4SP") << QByteArray("4SP 1\nsize 100 50\ncircle x=0\n") << 1
        << QStringLiteral("kw.4SP: プラグインではありません: line 3: unknown keyword \"circle\"");
    QTest::newRow("too much to draw")
        << QStringLiteral("big.4SP")
        << QByteArray("4SP 1\nsize 2000 500\n# a comment\n"
                      "text x=0 y=0 w=2000 h=400 size=400 bold text=WWWW\n")
        << 1 << QStringLiteral("big.4SP: プラグインではありません: line 4: too much to draw");
    // Both faults must be reported, in file order, and the second must repeat the program name and
    // the full path. "@" is replaced with the temporary folder in checkRefuses.
    QTest::newRow("every fault, one a line")
        << QStringLiteral("two.4SP")
        << QByteArray("4SP 1\nsize 100 50\ncircle x=0\nbox x=0 y=0 w=9 h=9 color=pink\n") << 1
        << QStringLiteral("two.4SP: プラグインではありません: line 3: unknown keyword "
                          "\"circle\"\nperumo-ticket: ") +
               QStringLiteral(
                   "@/two.4SP: プラグインではありません: line 4: \"color\" is not a colour\n");
    QTest::newRow("file too big") << QStringLiteral("huge.4SP") << QByteArray(70000, '#') << 1
                                  << QStringLiteral("huge.4SP: プラグインではありません: larger "
                                                    "than 65536 bytes");
    // QByteArray() is null, so checkRefuses writes no file. QByteArray("") would be empty but not
    // null, and would create one.
    QTest::newRow("missing file") << QStringLiteral("none.4SP") << QByteArray() << 1
                                  << QStringLiteral("none.4SP: ファイルがありません。");
    // With an empty name, path() gives the temporary folder itself.
    QTest::newRow("folder") << QString() << QByteArray() << 1 << QStringLiteral("フォルダーです");
}

void tst_PerumoTicket::checkRefuses()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const QString file = path(name);
    if (!bytes.isNull())
        QVERIFY(writeAll(file, bytes));
    const Run r = tool({QStringLiteral("check"), file});
    QCOMPARE(r.exitCode, exitCode);
    // A refused file must leave standard output empty, so no "ok" can come before the error.
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.startsWith(QStringLiteral("perumo-ticket: ")), qPrintable(r.err));
    // Works on a copy of the message; rows without "@" are compared as they stand.
    QVERIFY2(r.err.contains(QString(message).replace(QStringLiteral("@"), m_dir.path())),
             qPrintable(r.err));
}

void tst_PerumoTicket::renderMatchesTheProgram_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("route");
    QTest::addColumn<int>("ticket");
    QTest::addColumn<int>("company");

    const QString hibari = kSamples + QStringLiteral("hibari.4SP");
    // No options are given, so the columns here repeat the tool's own sample values. If those
    // change, this row and the plain one, which overrides only the ticket number, must change with
    // them.
    QTest::newRow("hibari, sample values") << hibari << QStringList() << QStringLiteral("市役所前")
                                           << QStringLiteral("05-12-2024") << 45 << 12 << 0;
    // The company -1 also checks that a value starting with a dash is not taken for an option. The
    // time has no column because the test sets 14:05:09 for every row, and the stop number is not
    // set in the expected values at all.
    QTest::newRow("hibari, every option")
        << hibari << QStringList{QStringLiteral("--stop"),        QStringLiteral("県立中央病院前"),
                                 QStringLiteral("--date"),        QStringLiteral("2026/04/01"),
                                 QStringLiteral("--time"),        QStringLiteral("14:05:09"),
                                 QStringLiteral("--route"),       QStringLiteral("7"),
                                 QStringLiteral("--ticket"),      QStringLiteral("3"),
                                 QStringLiteral("--company"),     QStringLiteral("-1"),
                                 QStringLiteral("--stop-number"), QStringLiteral("3")}
        << QStringLiteral("県立中央病院前") << QStringLiteral("2026/04/01") << 7 << 3 << -1;
    QTest::newRow("plain") << kSamples + QStringLiteral("plain.4SP")
                           << QStringList{QStringLiteral("--ticket"), QStringLiteral("88")}
                           << QStringLiteral("市役所前") << QStringLiteral("05-12-2024") << 45 << 88
                           << 0;
}

// The tool draws in its own process, then the same plug-in is drawn here through the library, and
// the two pictures must agree in every pixel.
void tst_PerumoTicket::renderMatchesTheProgram()
{
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    QFETCH(QString, stop);
    QFETCH(QString, date);
    QFETCH(int, route);
    QFETCH(int, ticket);
    QFETCH(int, company);

    const QString png = path(QStringLiteral("out.png"));
    // All rows write to the same out.png. Without this, a run that wrote nothing could pass on the
    // picture of the row before.
    QFile::remove(png);
    const Run r =
        tool(QStringList{QStringLiteral("render"), file, QStringLiteral("-o"), png} + options);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());

    const ticket::TicketPluginResult p = ticket::loadTicketPlugin(file);
    // Has to come before p.plugin.size is used for the picture below.
    QVERIFY(p.ok());
    ticket::TicketValues v;
    v.stopName = stop;
    v.date = date;
    v.time = QStringLiteral("14:05:09");
    v.route = route;
    v.ticketNumber = qint16(ticket);
    v.companyIndex = qint16(company);
    QImage want(p.plugin.size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so whatever the ticket leaves bare must be filled
    // first.
    want.fill(Qt::white);
    ticket::drawTicket(p.plugin, want, v);

    QImage got(png, "PNG");
    // If the tool's picture cannot be loaded, got is a null image of size 0 x 0 and the test ends
    // here.
    QCOMPARE(got.size(), p.plugin.size);
    // Images in different formats do not compare equal, and a loaded PNG need not be RGB32, hence
    // the conversion.
    QCOMPARE(got.convertToFormat(QImage::Format_RGB32), want);
}

void tst_PerumoTicket::renderFailsWithoutAPicture_data()
{
    QTest::addColumn<QStringList>("args"); // "@" stands for the temporary folder
    // 1 is for a plug-in that is refused or an output that cannot be written, 2 for a wrong
    // command line.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    const QString hibari = kSamples + QStringLiteral("hibari.4SP");
    QTest::newRow("refused plug-in")
        << QStringList{QStringLiteral("@/kw.4SP"), QStringLiteral("-o"), QStringLiteral("@/a.png")}
        << 1 << QStringLiteral("line 3: unknown keyword");
    QTest::newRow("missing plug-in") << QStringList{QStringLiteral("@/none.4SP"),
                                                    QStringLiteral("-o"), QStringLiteral("@/a.png")}
                                     << 1 << QStringLiteral("ファイルがありません");
    QTest::newRow("output in a missing folder")
        << QStringList{hibari, QStringLiteral("-o"), QStringLiteral("@/no/such/a.png")} << 1
        << QStringLiteral("書き込めません");
    QTest::newRow("output is a folder")
        << QStringList{hibari, QStringLiteral("-o"), QStringLiteral("@")} << 1
        << QStringLiteral("フォルダーです");
    QTest::newRow("output in a read-only folder")
        << QStringList{hibari, QStringLiteral("-o"), QStringLiteral("@/ro/a.png")} << 1
        << QStringLiteral("書き込めません");
    // Nobody can create files in /proc, not even root, so this row still tests a failed write
    // where the read-only row is skipped.
    QTest::newRow("output where nothing can be made")
        << QStringList{hibari, QStringLiteral("-o"), QStringLiteral("/proc/perumo-ticket.png")} << 1
        << QStringLiteral("書き込めません");
    QTest::newRow("no output") << QStringList{hibari} << 2 << QStringLiteral("使い方");
    // Starts with a digit on purpose: "4x" must be refused whole, not read as 4.
    QTest::newRow("route not a number")
        << QStringList{hibari, QStringLiteral("-o"), QStringLiteral("@/a.png"),
                       QStringLiteral("--route"), QStringLiteral("4x")}
        << 2 << QStringLiteral("--route");
    // The ticket number is a qint16, at most 32767. Simply cast, 40000 would become -25536.
    QTest::newRow("ticket out of range")
        << QStringList{hibari, QStringLiteral("-o"), QStringLiteral("@/a.png"),
                       QStringLiteral("--ticket"), QStringLiteral("40000")}
        << 2 << QStringLiteral("--ticket");
    QTest::newRow("unknown option")
        << QStringList{hibari, QStringLiteral("-o"), QStringLiteral("@/a.png"),
                       QStringLiteral("--colour"), QStringLiteral("red")}
        << 2 << QStringLiteral("使い方");
}

void tst_PerumoTicket::renderFailsWithoutAPicture()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    // A fresh folder for each row, so the listing at the end can be compared exactly.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeAll(dir.filePath(QStringLiteral("kw.4SP")), "4SP 1\nsize 100 50\ncircle x=0\n"));
    const QString ro = dir.filePath(QStringLiteral("ro"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ro")));
    // Write permission is taken away but execute is kept, so the folder can still be entered.
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner);
    // Permission bits do not stop root, so the test tries a write instead of relying on them. The
    // probe is removed again because ro must be empty at the end.
    const bool roWritable = writeAll(ro + QStringLiteral("/probe"), "x");
    QFile::remove(ro + QStringLiteral("/probe"));
    // Must run before "@" is replaced below, as it looks for "@/ro/" in the arguments. Other rows
    // go on even for root.
    if (roWritable && args.join(u' ').contains(QStringLiteral("@/ro/")))
        QSKIP("a read-only folder is writable for this user (root)");
    // A picture already there stays as it was.
    QVERIFY(writeAll(dir.filePath(QStringLiteral("a.png")), "old"));
    for (QString &a : args)
        a.replace(u'@', dir.path());

    const Run r = tool(QStringList{QStringLiteral("render")} + args);
    // Done before the comparisons, which return at once on failure, so that the temporary folder
    // can be cleared even if something was left in ro.
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Holds for every row, also those that name another output: a failed run may not empty,
    // replace or delete the old picture.
    QCOMPARE(readAll(dir.filePath(QStringLiteral("a.png"))), QByteArray("old"));
    // entryList sorts by name, and QDir::Files leaves out the folder ro, which is checked on its
    // own below. A half-written picture under another name would show up as an extra entry.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             (QStringList{QStringLiteral("a.png"), QStringLiteral("kw.4SP")}));
    QVERIFY(QDir(ro).entryList(QDir::Files).isEmpty());
}

// Unlike a plain core application, this main sets up the GUI side of Qt, which drawing text into a
// QImage needs.
QTEST_MAIN(tst_PerumoTicket)
#include "tst_perumo_ticket.moc"
