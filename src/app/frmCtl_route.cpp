// The console's wiring: each control's event goes to the route operation (fare/) or the tape
// (sound/); what the route operation needs of the console is ConsoleView, implemented here.

#include "frmCtl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>

#include <functional>

#include "fare/ConsoleFunctions.h"
#include "fare/RouteSetting.h"
#include "fare/Stepping.h"
#include "sound/mdlM_Tape.h"

namespace {

// A double-click on the frame's own surface; one on a control inside it is the control's.
class FrameDoubleClick : public QObject
{
public:
    FrameDoubleClick(QFrame *frame, std::function<void()> action)
        : QObject(frame)
        , m_frame(frame)
        , m_action(std::move(action))
    {
        frame->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_frame || event->type() != QEvent::MouseButtonDblClick)
            return false;
        const auto *me = static_cast<QMouseEvent *>(event);
        if (m_frame->childAt(me->position().toPoint()))
            return false;
        m_action();
        return true;
    }

private:
    QFrame *m_frame;
    std::function<void()> m_action;
};

// The ticket preview's persistent picture, kept with the preview box.
template<size_t N> QString SelectedDigits(const std::array<QListWidget *, N> &lists)
{
    QString text;
    for (QListWidget *l : lists) {
        const QList<QListWidgetItem *> selected = l->selectedItems();
        if (!selected.isEmpty())
            text += selected.first()->text();
    }
    return text;
}

} // namespace

void frmCtl::setupRoute()
{
    for (int k = 0; k < 12; ++k) {
        connect(CommandButton1[k], &QPushButton::clicked, this, [this, k] {
            QString route = Label2[0]->text();
            QString section = Label2[2]->text();
            RouteSetting::KeypadPress(*this, k, route, section);
            Label2[0]->setText(route);
            Label2[2]->setText(section);
        });
    }
    for (int v = 0; v < 2; ++v)
        new FrameDoubleClick(Frame1[v], [this, v] { Frame1_DblClick(v); });

    connect(Command1[1], &QPushButton::clicked, this,
            [this] { RouteSetting::SetRoute(*this, Label2[0]->text(), Label2[2]->text()); });
    connect(Command1[0], &QPushButton::clicked, this, [this] {
        ensureDigitLists();
        RouteSetting::SetRoute(*this, SelectedDigits(List2), SelectedDigits(List3));
    });
    for (int k = 0; k < 2; ++k)
        connect(Command2[k], &QPushButton::clicked, this, [this, k] { StepData(*this, k); });
}

void frmCtl::setupConsole()
{
    connect(Check1, &QCheckBox::toggled, this, [this](bool on) { DisplayClear(*this, on); });
    for (int k = 0; k < 2; ++k) {
        connect(HScroll1[k], &QScrollBar::valueChanged, this, [this, k](int value) {
            Label1[k]->setText(QString::number(value));
            ApplyScrollSettings(*this, qint16(HScroll1[0]->value()), HScroll1[1]->value());
        });
    }
    connect(Command4, &QPushButton::clicked, this, [this] { ShowOptionsDialog(*this); });
    connect(Command8, &QPushButton::clicked, this, [this] { ShowVersionBox(*this); });
    connect(cmdTapeNext, &QPushButton::clicked, this, [this] { TapeNext(*this); });
    connect(cmdTapeBack, &QPushButton::clicked, this, [this] { TapeBack(*this); });
    connect(cmdTapeStop, &QPushButton::clicked, this, [this] { TapeStop(*this); });
    connect(cmdTapeSet, &QPushButton::clicked, this, [this] { TapeSet(*this); });
    // The console's load ends with the speech engine.
    mdlM_Tape::InitSpeech(*this);
}

void frmCtl::Frame1_DblClick(int v)
{
    if (v != 0 && v != 1)
        return;
    RouteSetting::EntryFrame = qint16(v);
    if (v == 1)
        ensureDigitLists();
    QFrame *front = Frame1[size_t(1 - v)];
    front->show();
    front->raise();
    Frame1[size_t(v)]->lower();
    Frame1[size_t(v)]->hide();
}

bool frmCtl::LateNight() const
{
    return Check2->isChecked();
}

int frmCtl::CompanyIndex() const
{
    return Combo1->currentIndex();
}

QImage *frmCtl::TicketPreviewImage()
{
    return &m_ticketPreview;
}

void frmCtl::ClearTicketPreview()
{
    m_ticketPreview = QImage(picSeirikenPrev->size(), QImage::Format_RGB32);
    m_ticketPreview.fill(Qt::white);
    picSeirikenPrev->setPixmap(QPixmap::fromImage(m_ticketPreview));
}

void frmCtl::RepaintTicketPreview()
{
    picSeirikenPrev->setPixmap(QPixmap::fromImage(m_ticketPreview));
}

void frmCtl::SetControlEnabled(ConsoleControl control, bool on)
{
    switch (control) {
    case ConsoleControl::EntryFrames:
        Frame1[0]->setEnabled(on);
        Frame1[1]->setEnabled(on);
        return;
    case ConsoleControl::Stepping:
        Command2[0]->setEnabled(on);
        Command2[1]->setEnabled(on);
        return;
    case ConsoleControl::DisplayClear:
        Check1->setEnabled(on);
        return;
    case ConsoleControl::ScrollFrame:
        Frame6->setEnabled(on);
        return;
    }
}

void frmCtl::SetTapeFrameEnabled(bool on)
{
    grpM_Tape->setEnabled(on);
}

void frmCtl::SetTapeFrameCaption(const QString &caption)
{
    grpM_Tape->setTitle(caption);
}

void frmCtl::SetTapeButtonsEnabled(bool on)
{
    for (QPushButton *b : {cmdTapeBack, cmdTapeNext, cmdTapeStop, cmdTapeSet})
        b->setEnabled(on);
}
