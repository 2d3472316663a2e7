#pragma once
// The windows held disabled while a modal dialog is open, whichever window opened it: each
// window shows itself disabled until the last dialog has closed. The window a dialog stands
// over is left as it is (the dialog would be disabled with it; its modality holds it anyway).

#include <QObject>
#include <QPointer>

#include <vector>

class QWidget;

class ModalHold : public QObject
{
public:
    explicit ModalHold(QObject *parent = nullptr);
    ~ModalHold() override;

    // A window held while a dialog of another window (or of none) is open.
    void hold(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    std::vector<QPointer<QWidget>> m_windows;
    std::vector<QPointer<QWidget>> m_dialogs;  // the modal dialogs open, in their order
    std::vector<QPointer<QWidget>> m_disabled; // what this hold disabled
};
