// The modal-dialog helpers end a test at once when a check fails inside them: the failing
// program of modalhelpers_failing.cpp must report every failure and finish in seconds, where
// it used to wait in an open dialog until the test's time-out.

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

class tst_ModalHelpers : public QObject
{
    Q_OBJECT
private slots:
    void failedChecksCloseTheirDialogs()
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral(PERUMO_FAILING), {});
        QVERIFY(p.waitForStarted());
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            QFAIL("a failed check left a dialog open: the program was still waiting after 60 s");
        }
        const QString out = QString::fromUtf8(p.readAll());
        QVERIFY2(t.elapsed() < 30000, qPrintable(out));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // Qt Test's exit code is the number of failed tests; the two passes are its init
        // and cleanup.
        QCOMPARE(p.exitCode(), 4);
        for (const char *name : {"failsInsideADialog()", "failsInsideAMessageBox()",
                                 "failsInsideADialogOverADialog()", "failsInsideAMenu()"}) {
            QVERIFY2(out.contains(QStringLiteral("FAIL!  : FailingChecks::") +
                                  QString::fromLatin1(name)),
                     qPrintable(out));
        }
        QVERIFY2(!out.contains(QStringLiteral("the check above returns first")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("Totals: 2 passed, 4 failed")), qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(tst_ModalHelpers)
#include "tst_modalhelpers.moc"
