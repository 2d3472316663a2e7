// scripts/run.sh builds what running needs and nothing else: the build commands of its targets,
// as this build's own Ninja rules list them from scratch, make the program and its tools and
// compile no test or benchmark.

#include <QDir>
#include <QProcess>
#include <QTest>

class tst_RunScript : public QObject
{
    Q_OBJECT

private slots:
    void buildsOnlyWhatRunningNeeds();
};

void tst_RunScript::buildsOnlyWhatRunningNeeds()
{
    if (QStringLiteral(PERUMO_GENERATOR) != u"Ninja")
        QSKIP("the build rules are read through Ninja");
    QProcess script;
    script.start(
        QStringLiteral("bash"),
        {QDir(QStringLiteral(PERUMO_SOURCE_DIR)).filePath(QStringLiteral("scripts/run.sh")),
         QStringLiteral("--print-targets")});
    QVERIFY(script.waitForFinished(10000));
    QCOMPARE(script.exitCode(), 0);
    const QStringList targets =
        QString::fromUtf8(script.readAllStandardOutput()).simplified().split(u' ');
    for (const char *needed : {"perumo", "hy3tool", "perumo-speak", "perumo-ticket", "perumo-ride"})
        QVERIFY2(targets.contains(QLatin1String(needed)), needed);

    QProcess ninja;
    ninja.setWorkingDirectory(QStringLiteral(PERUMO_BINARY_DIR));
    ninja.start(QStringLiteral(PERUMO_MAKE_PROGRAM),
                QStringList{QStringLiteral("-t"), QStringLiteral("commands")} + targets);
    QVERIFY(ninja.waitForFinished(30000));
    QCOMPARE(ninja.exitCode(), 0);
    const QStringList commands = QString::fromUtf8(ninja.readAllStandardOutput()).split(u'\n');
    QVERIFY(commands.filter(QStringLiteral("-o bin/perumo ")).size() == 1);
    QVERIFY(!commands.filter(QStringLiteral("perumo-bus.dic")).isEmpty());
    for (const QString &c : commands) {
        QVERIFY2(!c.contains(u"/tst_") && !c.contains(u"tests/"), qPrintable(c.left(200)));
        QVERIFY2(!c.contains(u"/bench_") && !c.contains(u"bench/"), qPrintable(c.left(200)));
    }
}

QTEST_GUILESS_MAIN(tst_RunScript)
#include "tst_runscript.moc"
