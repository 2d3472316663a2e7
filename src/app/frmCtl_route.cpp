// The console's wiring: each control's event goes to the session, and the controls follow the
// session's signals.

#include "frmCtl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>

#include <functional>

#include "codec/Cp932.h"
#include "fare/ConsoleFunctions.h"
#include "fare/DataIo.h"
#include "fare/RouteSetting.h"
#include "reslib/reslib.h"
#include "sound/mdlM_Tape.h"

namespace {

// A double-click on the frame's own surface; one on a control inside it is the control's.
class FrameDoubleClick : public QObject
{
public:
    // The frame is the QObject parent, so the filter is deleted together with it, and callers can
    // drop the pointer that new returns.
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
        // A control that ignores a double-click lets Qt pass the event up to the frame, with the
        // position still over that control. childAt finds the control there, so the action runs
        // just for bare frame surface.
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
    // The array's order is the digit order, and a list with no selection adds nothing. With 1,
    // none and 5 selected in three lists the text is "15": the gap is closed up, not padded.
    QString text;
    for (QListWidget *l : lists) {
        const QList<QListWidgetItem *> selected = l->selectedItems();
        if (!selected.isEmpty())
            text += selected.first()->text();
    }
    return text;
}

} // namespace

// Meant to run once per console: a second call would connect the lambdas again, and one key press
// would then reach the session twice.
void frmCtl::setupRoute()
{
    for (int k = 0; k < 12; ++k)
        connect(CommandButton1[k], &QPushButton::clicked, this,
                [this, k] { m_session.pressKey(k); });
    // The two labels are more than a display. Command1[1] below reads them back as the route and
    // section to set, so whatever is written here is what that button submits.
    connect(&m_session, &core::Session::entryChanged, this,
            [this](const QString &route, const QString &section) {
                Label2[0]->setText(route);
                Label2[2]->setText(section);
            });
    for (int v = 0; v < 2; ++v)
        new FrameDoubleClick(Frame1[v], [this, v] { Frame1_DblClick(v); });
    connect(&m_session, &core::Session::entryFrameChanged, this, &frmCtl::showEntryFrame);

    connect(Command1[1], &QPushButton::clicked, this,
            [this] { SetRoute(Label2[0]->text(), Label2[2]->text()); });
    // SelectedDigits dereferences each list pointer, so ensureDigitLists has to come before the
    // two reads.
    connect(Command1[0], &QPushButton::clicked, this, [this] {
        ensureDigitLists();
        SetRoute(SelectedDigits(List2), SelectedDigits(List3));
    });
    // Button 0 steps by -1 and button 1 by +1.
    for (int k = 0; k < 2; ++k)
        connect(Command2[k], &QPushButton::clicked, this,
                [this, k] { m_session.step(k == 1 ? 1 : -1); });
    connect(&m_session, &core::Session::controlsChanged, this, &frmCtl::showControls);
}

// Wires the switches, scroll bars and tape buttons. Handlers here pass values to the session, and
// changes come back through scrollChanged and controlsChanged, whose slots block the controls' own
// signals so that no loop forms.
void frmCtl::setupConsole()
{
    connect(Check1, &QCheckBox::toggled, this,
            [this](bool on) { m_session.setDisplayCleared(on); });
    connect(Check2, &QCheckBox::toggled, this, [this](bool on) { m_session.setLateNight(on); });
    // Each bar's change sets both values; the bars and read-outs follow the session.
    for (QScrollBar *bar : HScroll1)
        connect(bar, &QScrollBar::valueChanged, this,
                [this] { m_session.setScroll(HScroll1[0]->value(), HScroll1[1]->value()); });
    connect(&m_session, &core::Session::scrollChanged, this, &frmCtl::showScroll);
    connect(Command4, &QPushButton::clicked, this, &frmCtl::Command4_Click);
    connect(Command8, &QPushButton::clicked, this, &frmCtl::Command8_Click);
    connect(cmdTapeNext, &QPushButton::clicked, this, &frmCtl::cmdTapeNext_Click);
    connect(cmdTapeBack, &QPushButton::clicked, this, &frmCtl::cmdTapeBack_Click);
    connect(cmdTapeStop, &QPushButton::clicked, this, &frmCtl::cmdTapeStop_Click);
    connect(cmdTapeSet, &QPushButton::clicked, this, &frmCtl::cmdTapeSet_Click);
    // The console's load ends with the speech engine.
    Tape().InitSpeech(m_session.tapeHost());
}

// Both bars are written with their signals blocked. Otherwise setting the first would call
// setScroll with the new speed and the second bar's old wait, sending a mixed pair back to the
// session.
void frmCtl::showScroll(int speed, int startWait)
{
    for (int k = 0; k < 2; ++k) {
        const QSignalBlocker quiet(HScroll1[k]);
        HScroll1[k]->setValue(k == 0 ? speed : startWait);
        // The read-out takes the bar's value rather than the argument, because QScrollBar clamps
        // to its range and the label should agree with the bar.
        Label1[k]->setText(QString::number(HScroll1[k]->value()));
    }
}

// Nothing is swapped here. The session is told which frame was double-clicked, and showEntryFrame
// changes the widgets when entryFrameChanged arrives.
void frmCtl::Frame1_DblClick(int v)
{
    m_session.setEntryFrame(v);
}

// v names the frame that goes away and has to be 0 or 1: for v = 0, Frame1[1] is shown and raised
// while Frame1[0] is lowered and hidden. Going back to frame 0 (v = 1) calls ensureDigitLists
// first.
void frmCtl::showEntryFrame(int v)
{
    if (v == 1)
        ensureDigitLists();
    QFrame *front = Frame1[size_t(1 - v)];
    front->show();
    front->raise();
    Frame1[size_t(v)]->lower();
    Frame1[size_t(v)]->hide();
}

// Hands both texts to the session and shows what came of it. The boxes are modal, so the caller
// gets the outcome after the user has closed them.
fare::routesetting::RouteSetOutcome frmCtl::SetRoute(const QString &routeText,
                                                     const QString &sectionText)
{
    const fare::routesetting::RouteSetOutcome outcome = m_session.setRoute(routeText, sectionText);
    // A queued setting returns before takeLoadNotice is called, so a waiting notice is not taken
    // and dropped here.
    if (outcome.kind == fare::routesetting::RouteSetOutcome::Kind::Queued)
        return outcome;
    // The route setting's messages: OK only, no icon, the application's own title. What the
    // announcement file's reader found comes after, once for each file and fault.
    const QString notice = Tape().takeLoadNotice();
    for (const QString &text : {fare::routesetting::RouteSetMessage(outcome), notice}) {
        if (text.isEmpty())
            continue;
        QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                        QMessageBox::Ok, this);
        box.exec();
    }
    return outcome;
}

// The options callback is optional. The stop name is shown again after it returns, so changes made
// during the call are picked up; the refresh also happens when no callback is set.
void frmCtl::Command4_Click()
{
    if (m_openOptions)
        m_openOptions();
    // Changed stop-name settings show at once.
    m_session.showStopNameAgain();
}

void frmCtl::Command8_Click()
{
    const QByteArray text = codec::toCp932(fare::VersionText(QDate::currentDate().year()));
    reslib::Call_dlg110(this, 1, text);
}

void frmCtl::cmdTapeNext_Click()
{
    m_session.tapeNext();
}

void frmCtl::cmdTapeBack_Click()
{
    m_session.tapeBack();
}

void frmCtl::cmdTapeStop_Click()
{
    m_session.tapeStop();
}

void frmCtl::cmdTapeSet_Click()
{
    Tape().AdjustSpeech(this);
}

// QComboBox gives -1 when nothing is selected, as with an empty list after clearCompanies, so
// callers have to expect a negative index.
int frmCtl::CompanyIndex() const
{
    return Combo1->currentIndex();
}

// The label gets a pixmap converted from the picture, while m_ticketPreview keeps the QImage
// itself. QImage shares its pixels until one side changes, so the assignment is cheap.
void frmCtl::showTicketPreview(const QImage &picture)
{
    m_ticketPreview = picture;
    picSeirikenPrev->setPixmap(QPixmap::fromImage(m_ticketPreview));
}

// parts is a set of bits saying which fields of c to apply. Several may be set in one call, and a
// control whose bit is clear keeps its present state whatever c holds for it.
void frmCtl::showControls(const core::ConsoleControls &c, quint32 parts)
{
    using P = core::ConsoleControls;
    if (parts & P::EntryFrames) {
        Frame1[0]->setEnabled(c.entryFrames);
        Frame1[1]->setEnabled(c.entryFrames);
    }
    if (parts & P::Stepping) {
        Command2[0]->setEnabled(c.stepping);
        Command2[1]->setEnabled(c.stepping);
    }
    if (parts & P::DisplayClear)
        Check1->setEnabled(c.displayClear);
    // Disabling a QWidget disables its children too, so the controls inside the frame need no
    // calls of their own.
    if (parts & P::ScrollFrame)
        Frame6->setEnabled(c.scrollFrame);
    if (parts & P::TapeFrame)
        grpM_Tape->setEnabled(c.tapeFrame);
    if (parts & P::TapeCaption)
        grpM_Tape->setTitle(c.tapeCaption);
    if (parts & P::TapeButtons)
        for (QPushButton *b : {cmdTapeBack, cmdTapeNext, cmdTapeStop, cmdTapeSet})
            b->setEnabled(c.tapeButtons);
    // Set by a client other than these controls, perhaps: no second change follows.
    if (parts & P::DisplayCleared) {
        const QSignalBlocker quiet(Check1);
        Check1->setChecked(c.displayCleared);
    }
    // As with Check1, an unblocked setChecked would fire toggled and send the value to
    // setLateNight again.
    if (parts & P::LateNight) {
        const QSignalBlocker quiet(Check2);
        Check2->setChecked(c.lateNight);
    }
}
