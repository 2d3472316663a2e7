#pragma once
// Test helpers for code that opens modal dialogs and message boxes.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

// Closes every pop-up and modal dialog still open, innermost first, so that the calls that
// opened them return.
inline void CloseModals()
{
    for (int i = 0; i < 16; ++i) {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            popup->close();
            continue;
        }
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->done(QDialog::Rejected);
        else
            w->close();
    }
}

// Runs f, which works on an open dialog or menu. A check that fails inside f returns from f
// only, and the dialog it should have closed would keep the test waiting until the time-out:
// after a failure everything still open is closed, so the test ends at once.
inline void Checked(const std::function<void()> &f)
{
    f();
    if (QTest::currentTestFailed())
        CloseModals();
}

// Runs f on the modal dialog once it is up. f must close the dialog; checks happen after the
// dialog's call has returned, or inside f, which then closes nothing on a failure.
inline void OnModal(std::function<void(QWidget *)> f, int tries = 200)
{
    QTimer::singleShot(10, qApp, [f, tries] {
        if (QWidget *w = QApplication::activeModalWidget())
            Checked([&] { f(w); });
        else if (tries > 0)
            OnModal(f, tries - 1);
    });
}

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
    explicit BoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::NoButton)
        : m_answer(answer)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts << box->text();
            titles << box->windowTitle();
            icons << box->icon();
            buttons << box->standardButtons();
            if (QAbstractButton *b = box->button(m_answer))
                b->click();
            else
                box->accept();
        });
        m_timer.start();
    }
    QStringList texts;
    QStringList titles;
    QList<QMessageBox::Icon> icons;
    QList<QMessageBox::StandardButtons> buttons;

private:
    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
};
