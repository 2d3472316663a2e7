#pragma once
// Test helpers for code that opens modal dialogs and message boxes (perumo_testmodal).

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

// Closes every pop-up and modal dialog still open, innermost first, so that the calls that
// opened them return.
void CloseModals();

// Runs f, which works on an open dialog or menu. A check that fails inside f returns from f
// only, and the dialog it should have closed would keep the test waiting until the time-out:
// after a failure everything still open is closed, so the test ends at once.
void Checked(const std::function<void()> &f);

// Runs f on the modal dialog once it is up. f must close the dialog; checks happen after the
// dialog's call has returned, or inside f, which then closes nothing on a failure.
void OnModal(std::function<void(QWidget *)> f, int tries = 200);

// OnModal for a dialog of one kind: f gets it as a T; any other modal widget is closed.
template<class T> void OnModalOf(std::function<void(T *)> f, int tries = 200)
{
    OnModal(
        [f](QWidget *w) {
            if (auto *dlg = qobject_cast<T *>(w))
                f(dlg);
            else
                w->close();
        },
        tries);
}

// Answers every message box that opens while it lives: with the given button where the box has
// it, else by accepting. Remembers what each box showed.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::NoButton);
    QStringList texts;
    QStringList titles;
    QList<QMessageBox::Icon> icons;
    QList<QMessageBox::StandardButtons> buttons;

private:
    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
};
