/*
 * Drives modal dialogs from timers, which still fire while a dialog's own event loop blocks its
 * caller. OnModal polls until a dialog is up and hands it to a callback through Checked, which
 * closes whatever is open after a failure. BoxAnswerer polls for as long as it lives.
 */
#include "ModalHelpers.h"

void CloseModals()
{
    // The bound ends the loop even when a widget refuses to close.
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

void Checked(const std::function<void()> &f)
{
    f();
    if (QTest::currentTestFailed())
        CloseModals();
}

// With the default 200 tries this gives up silently after about two seconds.
void OnModal(std::function<void(QWidget *)> f, int tries)
{
    QTimer::singleShot(10, qApp, [f, tries] {
        if (QWidget *w = QApplication::activeModalWidget())
            Checked([&] { f(w); });
        else if (tries > 0)
            OnModal(f, tries - 1);
    });
}

BoxAnswerer::BoxAnswerer(QMessageBox::StandardButton answer)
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
