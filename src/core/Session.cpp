/*
 * Runs a ride by passing keypad, route, step, tape and display operations to the fare functions
 * and the tape. These answer through Host, which reads the session's state and calls its ports,
 * and through ShownRowTracker, which notes the row before the real display hears of it. A lamp
 * test or a synced sound starts a timed hold with holdFor. Operations that could disturb it go
 * through runOrQueue or queue themselves, and runQueued makes them in order once the hold has
 * ended. Control changes gather in one ConsoleControls value that is sent out whole.
 */
#include "Session.h"

#include <algorithm>

#include "CoreLog.h"
#include "fare/ConsoleFunctions.h"
#include "fare/DispData.h"
#include "fare/Stepping.h"
#include "lcd/StopRequest.h"
#include "sound/mdlM_Tape.h"

namespace core {

namespace {

// Called anew for each tape move, so a changed option counts from the next move on.
sound::PreAnnounceSounds PreSounds(const settings::OptionState &o)
{
    sound::PreAnnounceSounds s;
    s.byFlag = o.PreAnnounceByFlag;
    s.sync = o.PreAnnounceSoundSync;
    s.file = o.PreAnnounceSoundFile;
    s.files = o.PreAnnounceSoundFiles;
    return s;
}

} // namespace

// Passes everything on to the displays and keeps which row they show.
class Session::ShownRowTracker final : public fare::FareDisplay
{
public:
    ShownRowTracker(fare::FareDisplay &display, Session &session)
        : m_display(display)
        , m_s(session)
    {}

    void SetFareCell(int cell, qint16 fare) override { m_display.SetFareCell(cell, fare); }
    void SetInfoCell(int cell, const QVariant &value) override
    {
        m_display.SetInfoCell(cell, value);
    }
    void LampTest() override { m_display.LampTest(); }
    void SetStopName(const QString &name) override { m_display.SetStopName(name); }
    void SetStopNameScroll(qint16 speed, qint32 startWait) override
    {
        m_display.SetStopNameScroll(speed, startWait);
    }
    void ClearAll() override { m_display.ClearAll(); }
    void ResumeAfterClear() override { m_display.ResumeAfterClear(); }
    void RouteSet(const fare::RouteView &route) override
    {
        // Stored before the call goes on, so a stop request made while the display handles the new
        // route already counts for row 0, not for a row of the old route.
        m_s.m_shownRow = 0;
        m_display.RouteSet(route);
    }
    void RowShown(const fare::RouteView &route, qint16 row, bool lateNight) override
    {
        m_s.m_shownRow = row;
        m_display.RowShown(route, row, lateNight);
        // The stop button's lamp goes out at the next stop, whichever display shows it.
        if (m_s.m_stop)
            m_s.m_stop->rowShown(row);
    }
    void RouteCleared() override
    {
        m_s.m_shownRow = 0;
        m_display.RouteCleared();
    }
    void RunningStateShown(const fare::RouteView &route, qint16 row,
                           fare::RunningState state) override
    {
        m_display.RunningStateShown(route, row, state);
    }

private:
    fare::FareDisplay &m_display;
    Session &m_s;
};

// What the route logic and the tape need of their host, answered from the session's state.
class Session::Host final : public fare::ConsoleHost, public sound::TapeHost
{
public:
    explicit Host(Session &s)
        : m_s(s)
    {}

    fare::RouteState &Route() override { return m_s.m_route; }
    // The tracker, not the bare display: a row shown past it would leave m_shownRow stale and the
    // stop button untold.
    fare::FareDisplay &Display() override { return *m_s.m_shown; }
    const settings::OptionState &Options() const override
    {
        // Stands in when no options port is given. It is static because the caller gets a
        // reference that must outlive this call.
        static const settings::OptionState none;
        return m_s.m_ports.options ? m_s.m_ports.options() : none;
    }
    bool LateNight() const override { return m_s.m_lateNight; }
    void ClearTicketPreview() override
    {
        if (m_s.m_ports.clearTicket)
            m_s.m_ports.clearTicket();
    }
    void DrawTicketPreview(const fare::TicketPrint &ticket) override
    {
        if (m_s.m_ports.drawTicket)
            m_s.m_ports.drawTicket(ticket);
    }
    void SetControlEnabled(fare::ConsoleControl control, bool on) override
    {
        switch (control) {
        case fare::ConsoleControl::EntryFrames:
            m_s.updateControls(ConsoleControls::EntryFrames,
                               [on](ConsoleControls &c) { c.entryFrames = on; });
            return;
        case fare::ConsoleControl::Stepping:
            m_s.updateControls(ConsoleControls::Stepping,
                               [on](ConsoleControls &c) { c.stepping = on; });
            return;
        case fare::ConsoleControl::DisplayClear:
            m_s.updateControls(ConsoleControls::DisplayClear,
                               [on](ConsoleControls &c) { c.displayClear = on; });
            return;
        case fare::ConsoleControl::ScrollFrame:
            m_s.updateControls(ConsoleControls::ScrollFrame,
                               [on](ConsoleControls &c) { c.scrollFrame = on; });
            return;
        }
    }
    void PlaySound(const QString &file, const QString &slot, qint16 wait, qint16 pause) override
    {
        if (m_s.m_ports.playSound)
            m_s.m_ports.playSound(file, slot, wait, pause);
    }
    void LoadAnnouncements(const QString &folder, const QString &routeFileName) override
    {
        m_s.m_tape.LoadAnnouncements(*this, folder, routeFileName);
        // Sent whatever the load brought, since an empty list is a change to show as well.
        emit m_s.tapeChanged();
    }
    bool TapeUsable() const override
    {
        // Speech alone is not enough: without a loaded announcement the tape has nothing to play.
        return m_s.m_tape.SpeechAvailable && m_s.m_tape.AnnouncementCount > 0;
    }
    void SetTapeFrameEnabled(bool on) override
    {
        m_s.updateControls(ConsoleControls::TapeFrame,
                           [on](ConsoleControls &c) { c.tapeFrame = on; });
    }
    QDateTime Now() const override { return m_s.m_clock.currentDateTime(); }

    // TapeHost
    void SetTapeFrameCaption(const QString &caption) override
    {
        m_s.updateControls(ConsoleControls::TapeCaption,
                           [&caption](ConsoleControls &c) { c.tapeCaption = caption; });
    }
    void SetTapeButtonsEnabled(bool on) override
    {
        m_s.updateControls(ConsoleControls::TapeButtons,
                           [on](ConsoleControls &c) { c.tapeButtons = on; });
    }

private:
    Session &m_s;
};

// The display and the clock are kept by reference and must outlive the session. The tracker and
// the host receive a session still being built, which works because their constructors only store
// the reference.
Session::Session(fare::FareDisplay &display, mdlM_Tape &tape, Clock &clock, Ports ports,
                 QObject *parent)
    : QObject(parent)
    , m_tape(tape)
    , m_clock(clock)
    , m_ports(std::move(ports))
    , m_shown(std::make_unique<ShownRowTracker>(display, *this))
    , m_host(std::make_unique<Host>(*this))
{}

// The waiting call captures this, so it must be dropped before the session goes. Operations still
// in the queue are never run.
Session::~Session()
{
    if (m_timer != 0)
        m_clock.cancel(m_timer);
}

sound::TapeHost &Session::tapeHost()
{
    return *m_host;
}

// Nothing here compares old and new: the signal goes out even for an equal value, and the caller
// must name in parts exactly the fields its function changes.
void Session::updateControls(quint32 parts, const std::function<void(ConsoleControls &)> &change)
{
    change(m_controls);
    emit controlsChanged(m_controls, parts);
}

// Returns true when op has already run and false when it waits. A waiting op outlives the caller's
// frame, so it must capture its arguments by value.
bool Session::runOrQueue(std::function<void()> op)
{
    if (busy()) {
        m_queued.push_back(std::move(op));
        return false;
    }
    op();
    return true;
}

void Session::runQueued()
{
    // Asked again before each operation, because one of them may start a hold: with a route
    // setting and a step queued, the step waits on until the new lamp test is over.
    while (!busy() && !m_queued.empty()) {
        std::function<void()> op = std::move(m_queued.front());
        // Removed before it runs, since op may add to the queue itself.
        m_queued.pop_front();
        op();
    }
}

// The entry is read when the operation runs, not when the key goes down, so several keys queued
// during a hold build on one another.
void Session::pressKey(int k)
{
    runOrQueue([this, k] {
        QString route = m_routeEntry;
        QString section = m_sectionEntry;
        fare::routesetting::KeypadPress(*m_host, k, route, section);
        setEntry(route, section);
    });
}

void Session::setEntry(const QString &route, const QString &section)
{
    // Equal text sends no signal, which ends the round trip when a view writes back what it was
    // just told.
    if (route == m_routeEntry && section == m_sectionEntry)
        return;
    m_routeEntry = route;
    m_sectionEntry = section;
    emit entryChanged(m_routeEntry, m_sectionEntry);
}

void Session::routeListChanged()
{
    runOrQueue([this] { fare::routesetting::RouteListChanged(*m_host); });
}

void Session::sectionListChanged()
{
    runOrQueue([this] { fare::routesetting::SectionListChanged(*m_host); });
}

void Session::setEntryFrame(int v)
{
    if (v != 0 && v != 1)
        return;
    m_route.EntryFrame = qint16(v);
    emit entryFrameChanged(v);
}

// Route setting in two halves with the lamp test between them. A refused route sends routeSetDone
// with its reason and stops there. For a set route the second half runs at once when LampTestMs is
// 0 or less; otherwise it runs at the end of the hold, so the caller has the outcome before
// routeSetDone comes. A call made while busy returns Queued, and its real outcome arrives by
// routeSetDone alone.
RouteSetOutcome Session::setRoute(const QString &routeText, const QString &sectionText)
{
    if (busy()) {
        m_queued.push_back([this, routeText, sectionText] { setRoute(routeText, sectionText); });
        return {RouteSetOutcome::Kind::Queued, {}};
    }
    const RouteSetOutcome outcome =
        fare::routesetting::BeginRouteSetting(*m_host, routeText, sectionText);
    if (!outcome.isSet()) {
        qCInfo(lcCore).noquote() << "route" << routeText << "section" << sectionText
                                 << "not set:" << fare::routesetting::RouteSetMessage(outcome);
        emit routeSetDone(outcome);
        return outcome;
    }
    const auto finish = [this] {
        fare::routesetting::FinishRouteSetting(*m_host);
        emit routeSetDone({});
    };
    if (m_route.LampTestMs <= 0)
        finish();
    else
        holdFor(m_route.LampTestMs, finish);
    return outcome;
}

RouteSetOutcome Session::setRouteFromEntry()
{
    return setRoute(m_routeEntry, m_sectionEntry);
}

// Must not be called during another hold: m_timer has room for one id, and the first could no
// longer be cancelled.
void Session::holdFor(int ms, std::function<void()> end)
{
    // Relies on the clock never calling back from inside callAfter. Otherwise the 0 set in the
    // callback would be overwritten by the id of a call already made.
    m_timer = m_clock.callAfter(ms, [this, end = std::move(end)] {
        m_timer = 0;
        // The held operation is completed before the queue moves on, so a step queued during a
        // lamp test starts from the finished route.
        end();
        emit busyChanged(false);
        runQueued();
    });
    emit busyChanged(true);
}

// Only the sign counts: 3 makes one step forward (k = 1) and -2 one step back (k = 0).
void Session::step(int delta)
{
    if (delta == 0)
        return;
    runOrQueue([this, delta] { stepNow(delta > 0 ? 1 : 0); });
}

// Called from within queued operations, so no hold is running when it may start one. BeginStep
// plans the step without showing it; the row appears only through DispData, either below or at the
// end of a hold.
void Session::stepNow(int k)
{
    const std::optional<fare::StepPlan> plan = fare::BeginStep(*m_host, k);
    if (!plan)
        return;
    if (!plan->sound.isEmpty()) {
        // A sound the fares wait for: its length on the clock, the stop shown at its end.
        if (plan->sync && m_ports.startSound) {
            const int ms = m_ports.startSound(plan->sound, QStringLiteral("S2"));
            // With a length of 0 or less there is nothing to wait for, and the row is shown at
            // once below.
            if (ms > 0) {
                // The row is copied into the callback because plan is gone by the time the hold
                // ends.
                holdFor(ms, [this, row = plan->row] { DispData(*m_host, row); });
                return;
            }
        } else {
            // Reached for a sound that is not synced, or for a synced one when no startSound port
            // is given. No hold starts, so the row follows as soon as this call returns.
            m_host->PlaySound(plan->sound, QStringLiteral("S2"), plan->sync ? -1 : 0, 0);
        }
    }
    DispData(*m_host, plan->row);
}

void Session::setDisplayCleared(bool cleared)
{
    runOrQueue([this, cleared] {
        // Compared when the operation runs, as one queued before it may have changed the state
        // since the request.
        if (cleared == m_route.DisplayCleared)
            return;
        updateControls(ConsoleControls::DisplayCleared,
                       [cleared](ConsoleControls &c) { c.displayCleared = cleared; });
        fare::DisplayClear(*m_host, cleared);
    });
}

// Sets the flag that Host::LateNight() hands out and the matching control; it does not itself show
// the current row again.
void Session::setLateNight(bool on)
{
    runOrQueue([this, on] {
        m_lateNight = on;
        updateControls(ConsoleControls::LateNight, [on](ConsoleControls &c) { c.lateNight = on; });
    });
}

void Session::setScroll(int speed, int startWait)
{
    // Clamped while still an int: 70000 cast first would wrap to 4464 and could pass for a value
    // in range. The limited values are also the ones sent out, so a view can correct itself.
    m_scrollSpeed = qint16(std::clamp(speed, kScrollSpeedMin, kScrollSpeedMax));
    m_scrollStartWait = std::clamp(startWait, kScrollStartWaitMin, kScrollStartWaitMax);
    fare::ApplyScrollSettings(*m_host, m_scrollSpeed, m_scrollStartWait);
    emit scrollChanged(m_scrollSpeed, m_scrollStartWait);
}

// The tape moves first, then the flag of the entry it reached decides whether the fares step too.
// Both happen in one operation and use stepNow directly, so nothing queued can come between them.
void Session::tapeNext()
{
    runOrQueue([this] {
        m_tape.AnnouncementNext(PreSounds(m_host->Options()));
        emit tapeChanged();
        // Also at the end of the list, where next stopped on the last entry.
        if (m_tape.StepFlag(m_tape.AnnouncementIndex) == 1)
            stepNow(1);
    });
}

// As in tapeNext, the flag read is that of the entry reached by going back, not of the one just
// left.
void Session::tapeBack()
{
    runOrQueue([this] {
        m_tape.AnnouncementBack(PreSounds(m_host->Options()));
        emit tapeChanged();
        if (m_tape.StepFlag(m_tape.AnnouncementIndex) == 1)
            stepNow(0);
    });
}

// Not queued, so that speech can be stopped during a hold too.
void Session::tapeStop()
{
    m_tape.StopSpeech();
}

void Session::showRow(qint16 n)
{
    runOrQueue([this, n] { DispData(*m_host, n); });
}

void Session::showStopNameAgain()
{
    // The empty name makes the second call a change even when the stop is the same.
    m_shown->SetStopName(QString());
    m_shown->SetStopName(fare::CurrentStopName(m_route));
}

// False when no stop button is set. The row goes along with the press, and the tracker reports
// each later row to the same object.
bool Session::stopRequest()
{
    return m_stop && m_stop->press(m_shownRow);
}

void Session::setBacklight(int mode)
{
    // The mode indexes the option arrays below, so anything outside 0 to 2 is ignored and the old
    // backlight stays.
    if (mode < 0 || mode > 2)
        return;
    m_backlight = mode;
    const settings::OptionState &o = m_host->Options();
    Backlight b;
    b.mode = mode;
    b.labelColor = o.TicketNumberColors[size_t(mode)];
    b.userPanel = o.PanelImagesIndividual && o.UserPanelSelected[size_t(mode)];
    // Filled in even when userPanel is false, so a receiver has to look at the flag before using
    // the file.
    b.userPanelFile = o.UserPanelFiles[size_t(mode)];
    emit backlightSwitched(b);
}

void Session::setStopRequest(lcd::StopRequest *stop)
{
    // Without this the former button would go on triggering stopShown, and setting the same one
    // twice would send it twice. Null just takes the button away.
    if (m_stop)
        disconnect(m_stop, nullptr, this, nullptr);
    m_stop = stop;
    if (m_stop)
        connect(m_stop, &lcd::StopRequest::changed, this, &Session::stopShown);
}

} // namespace core
