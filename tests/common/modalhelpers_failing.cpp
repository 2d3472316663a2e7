// Checks that fail on purpose inside the modal-dialog helpers, for tst_modalhelpers: each test
// must fail and end at once, with its dialog or menu closed, instead of waiting in it.

#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "ModalHelpers.h"

class FailingChecks : public QObject
{
    Q_OBJECT
private slots:
    void failsInsideADialog()
    {
        QDialog dialog;
        OnModal([](QWidget *) {
            QCOMPARE(1, 2);
            QFAIL("the check above returns first");
        });
        dialog.exec();
    }

    void failsInsideAMessageBox()
    {
        OnModalOf<QMessageBox>([](QMessageBox *) { QVERIFY(false); });
        QMessageBox::question(nullptr, QStringLiteral("t"), QStringLiteral("q"));
    }

    void failsInsideADialogOverADialog()
    {
        QDialog outer;
        OnModal([](QWidget *w) {
            OnModal([](QWidget *) { QVERIFY(false); });
            QDialog inner(w);
            inner.exec();
        });
        outer.exec();
    }

    void failsInsideAMenu()
    {
        QMenu menu;
        menu.addAction(QStringLiteral("a"));
        QTimer::singleShot(10, [] { Checked([] { QVERIFY(false); }); });
        menu.exec(QPoint(0, 0));
    }
};

QTEST_MAIN(FailingChecks)
#include "modalhelpers_failing.moc"
