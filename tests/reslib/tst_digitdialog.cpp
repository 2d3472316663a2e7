/*
 * Opens the digit settings dialog through Call_dlg100, works its radio buttons and spin boxes by
 * object name, and checks the return value and the three numbers passed by pointer. Each test
 * gives whenShown an action before the call, because the call blocks until that action presses a
 * button or a key. An accepted dialog returns 1 and writes the numbers, a cancelled one returns 0
 * and leaves them alone. After the call m_seen tells whether the action ran at all.
 */
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>

#include "../common/ModalHelpers.h"
#include "reslib/reslib.h"

using namespace Qt::StringLiterals;

// Drives the digit settings dialog as a user would, from inside its own event loop.
class tst_DigitDialog : public QObject
{
    Q_OBJECT
private slots:
    void acceptReturnsTheChosenValues();
    void cancelLeavesTheValues_data();
    void cancelLeavesTheValues();
    void rangesFollowTheDigitCount();

private:
    // Runs `act` on the dialog once it is shown; fails the test if none shows up.
    void whenShown(std::function<void(QWidget *)> act)
    {
        // Cleared on every use, so a dialog seen by an earlier test cannot count for this one.
        m_seen = false;
        // The action runs only after this function has returned, inside the dialog's event loop,
        // so act is captured by copy.
        OnModal([this, act](QWidget *dialog) {
            m_seen = true;
            act(dialog);
        });
    }
    static QPushButton *button(QWidget *dialog, QDialogButtonBox::StandardButton which)
    {
        return dialog->findChild<QDialogButtonBox *>()->button(which);
    }
    // Set by the action and checked once the dialog call is back.
    bool m_seen = false;
};

void tst_DigitDialog::acceptReturnsTheChosenValues()
{
    QWidget owner;
    owner.show();
    qint16 zeroMode = 0, shift = 0, fillZero = 0;
    whenShown([](QWidget *dialog) {
        QVERIFY(dialog->findChild<QRadioButton *>(u"ZeroMode0"_s)->isChecked());
        dialog->findChild<QRadioButton *>(u"ZeroMode3"_s)->click();
        auto *shiftBox = dialog->findChild<QSpinBox *>(u"Shift"_s);
        // The keys go to the spin box as a user's would: two presses of Up take it from 0 to 2.
        shiftBox->setFocus();
        QTest::keyClick(shiftBox, Qt::Key_Up);
        QTest::keyClick(shiftBox, Qt::Key_Up);
        dialog->findChild<QSpinBox *>(u"FillZero"_s)->setValue(4);
        QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QCOMPARE(reslib::Call_dlg100(&owner, 4, &zeroMode, &shift, &fillZero), 1);
    QVERIFY(m_seen);
    QCOMPARE(zeroMode, qint16(3));
    QCOMPARE(shift, qint16(2));
    QCOMPARE(fillZero, qint16(4));
}

void tst_DigitDialog::cancelLeavesTheValues_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("cancel button") << false;
    QTest::newRow("escape key") << true;
}

void tst_DigitDialog::cancelLeavesTheValues()
{
    QFETCH(bool, escape);
    // The starting values differ from what the action enters, mode 1 and fill 0, so anything
    // written back on cancel would show.
    qint16 zeroMode = 2, shift = 1, fillZero = 3;
    whenShown([escape](QWidget *dialog) {
        QVERIFY(dialog->findChild<QRadioButton *>(u"ZeroMode2"_s)->isChecked());
        QCOMPARE(dialog->findChild<QSpinBox *>(u"Shift"_s)->value(), 1);
        QCOMPARE(dialog->findChild<QSpinBox *>(u"FillZero"_s)->value(), 3);
        dialog->findChild<QRadioButton *>(u"ZeroMode1"_s)->click();
        dialog->findChild<QSpinBox *>(u"FillZero"_s)->setValue(0);
        if (escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    QCOMPARE(reslib::Call_dlg100(nullptr, 4, &zeroMode, &shift, &fillZero), 0);
    QVERIFY(m_seen);
    QCOMPARE(zeroMode, qint16(2));
    QCOMPARE(shift, qint16(1));
    QCOMPARE(fillZero, qint16(3));
}

void tst_DigitDialog::rangesFollowTheDigitCount()
{
    // No radio button stands for -1, so the dialog opens with none checked and has no mode to
    // write back.
    qint16 zeroMode = -1, shift = 0, fillZero = 0;
    whenShown([](QWidget *dialog) {
        auto *shiftBox = dialog->findChild<QSpinBox *>(u"Shift"_s);
        auto *fillBox = dialog->findChild<QSpinBox *>(u"FillZero"_s);
        // These limits belong to a digit count of 2, the second argument of the call below.
        QCOMPARE(shiftBox->maximum(), 1);
        QCOMPARE(fillBox->maximum(), 2);
        for (int mode = 0; mode < 4; ++mode) // an unknown mode checks none
            QVERIFY(!dialog->findChild<QRadioButton *>(u"ZeroMode%1"_s.arg(mode))->isChecked());
        // The spin box clamps 5 to its maximum, which is why shift comes back as 1.
        shiftBox->setValue(5);
        QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QCOMPARE(reslib::Call_dlg100(nullptr, 2, &zeroMode, &shift, &fillZero), 1);
    QCOMPARE(shift, qint16(1));
    QCOMPARE(zeroMode, qint16(-1)); // none chosen: kept
}

QTEST_MAIN(tst_DigitDialog)
#include "tst_digitdialog.moc"
