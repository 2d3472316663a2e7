#pragma once
// The simulator's session: the route set and where it stands, the keypad entry, the display
// clear and the late-night switch, the announcement tape's position and the lamp test, with
// the console's operations as methods. It needs QtCore alone. The console, a timetable's
// playback or a ride rendered to video drive it alike; what changed comes back as signals,
// and windows follow them. It shows stops on a FareDisplay, plays sounds and draws tickets
// through the ports it is given, and keeps time by a Clock, so a test or an export can run
// it on a ManualClock.
//
// The lamp test and a stepping sound that the fares wait for are timed states: while one runs
// the session is busy, and operations asked for meanwhile wait and run in order when it ends,
// as the console's clicks did.

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <deque>
#include <functional>
#include <memory>

#include "Clock.h"
#include "fare/ConsoleHost.h"
#include "fare/DataIo.h"
#include "fare/FareDisplay.h"
#include "fare/RouteSetting.h"
#include "settings/OptionState.h"

class mdlM_Tape;

namespace sound {
class TapeHost;
class SpeechEngine;
} // namespace sound

namespace lcd {
class StopRequest;
}

namespace core {

using fare::routesetting::RouteSetOutcome;

// What the console shows of its controls: enabled, checked, captions.
struct ConsoleControls
{
    // One bit per control, to say which ones a change sets.
    enum Part : quint32 {
        EntryFrames = 1 << 0,
        Stepping = 1 << 1,
        DisplayClear = 1 << 2,
        DisplayCleared = 1 << 3,
        ScrollFrame = 1 << 4,
        LateNight = 1 << 5,
        TapeFrame = 1 << 6,
        TapeButtons = 1 << 7,
        TapeCaption = 1 << 8,
        All = (1 << 9) - 1,
    };

    bool entryFrames = true;     // both entry frames, keypad, lists and "リセット"
    bool stepping = false;       // "データ戻し", "データ送り"
    bool displayClear = false;   // "表示消去" usable
    bool displayCleared = false; // "表示消去" held down
    bool scrollFrame = true;     // scroll bars and "深夜料金"
    bool lateNight = false;      // "深夜料金" ticked
    bool tapeFrame = false;      // the tape's frame
    bool tapeButtons = false;    // the four buttons inside it
    QString tapeCaption = QStringLiteral("音合使用不可");

    bool operator==(const ConsoleControls &) const = default;
};

// One backlight mode with what the options ask of it, as the panel switches to it.
struct Backlight
{
    int mode = 0;            // 0 OFF, 1 ON1, 2 ON2
    Colorref labelColor = 0; // the ticket-number labels' text colour
    bool userPanel = false;  // the mode's own picture file in place of the built-in face
    QString userPanelFile;
};

class Session : public QObject
{
    Q_OBJECT
public:
    using SoundPlayer =
        std::function<void(const QString &file, const QString &slot, qint16 wait, qint16 pause)>;

    struct Ports
    {
        // The options, read at the moment of use.
        std::function<const settings::OptionState &()> options;
        // The console's key, route-set and stepping sounds.
        SoundPlayer playSound;
        // Plays a sound without waiting and says how long it lasts (ms, 0: nothing plays),
        // for the stepping sound the fares wait for; none: playSound waits for it.
        std::function<int(const QString &file, const QString &slot)> startSound;
        // The ticket preview of a stop; both may be left empty.
        std::function<void()> clearTicket;
        std::function<void(const fare::TicketPrint &)> drawTicket;
    };

    Session(fare::FareDisplay &display, mdlM_Tape &tape, Clock &clock, Ports ports,
            QObject *parent = nullptr);
    ~Session() override;

    fare::RouteState &route() { return m_route; }
    const fare::RouteState &route() const { return m_route; }
    mdlM_Tape &tape() { return m_tape; }
    Clock &clock() { return m_clock; }
    const ConsoleControls &controls() const { return m_controls; }
    // The keypad's route and section displays.
    const QString &routeEntry() const { return m_routeEntry; }
    const QString &sectionEntry() const { return m_sectionEntry; }
    // The fare-table row last shown whole, 0 when none is (before a route, while cleared).
    qint16 shownRow() const { return m_shownRow; }
    // A timed state runs (the lamp test); operations wait for its end.
    bool busy() const { return m_timer != 0; }
    // The tape's window on the console: what it enables and captions lands in controls().
    sound::TapeHost &tapeHost();

    // Keypad key k: 0..9 the digits, 10 "系統", 11 "区間".
    void pressKey(int k);
    // The keypad displays as given (an importer's "set this route now").
    void setEntry(const QString &route, const QString &section);
    // A selection change in a route list or a section list: their sounds.
    void routeListChanged();
    void sectionListChanged();
    // The entry frame double-clicked, which puts the other in front: 0 the keypad in front,
    // 1 the digit lists (entryFrameChanged, also when it stays). Others are ignored.
    void setEntryFrame(int v);
    // "リセット" with an entry. The lamp test that follows a route read whole runs on the
    // clock; the outcome is Queued when the session was busy.
    RouteSetOutcome setRoute(const QString &routeText, const QString &sectionText);
    // "リセット" of the keypad frame.
    RouteSetOutcome setRouteFromEntry();
    // One stop forward (delta > 0) or back (delta < 0).
    void step(int delta);
    void setDisplayCleared(bool cleared);
    // Takes effect at the next stop shown.
    void setLateNight(bool on);
    // The stop name's scroll, each value held to its range (scrollChanged), also when it stays.
    void setScroll(int speed, int startWait);
    static constexpr int kScrollSpeedMin = 1, kScrollSpeedMax = 2000;
    static constexpr int kScrollStartWaitMin = 0, kScrollStartWaitMax = 3000;
    // The stop name's scroll as last set; at first the console's bars' first values.
    qint16 scrollSpeed() const { return m_scrollSpeed; }
    qint32 scrollStartWait() const { return m_scrollStartWait; }
    // The tape's "送り", "戻し" and "■"; an entry that asks for it steps the fares as well.
    void tapeNext();
    void tapeBack();
    void tapeStop();
    // Stop n (fare-table row 1..StopCount) shown, the route's position unmoved: the display's
    // update alone.
    void showRow(qint16 n);
    // The stop name shown again (changed stop-name settings show at once).
    void showStopNameAgain();
    // The passenger's stop button: lights its lamp unless lit. Returns whether it did.
    bool stopRequest();
    // The lamp that stopRequest() lights; its changes come as stopShown. None: no lamp.
    void setStopRequest(lcd::StopRequest *stop);
    // The console's backlight switch, mode 0..2 (another does nothing): the options of that
    // mode, looked up now, go out as backlightSwitched, also when the mode stays the same
    // (changed options show at once).
    void setBacklight(int mode);
    int backlight() const { return m_backlight; }

    // A player of every sound; one that also starts the waited-for ones, or none, so that
    // playSound is given those too and waits for them (a test's recorder).
    void setSoundPlayer(SoundPlayer playSound,
                        std::function<int(const QString &, const QString &)> startSound = {})
    {
        m_ports.playSound = std::move(playSound);
        m_ports.startSound = std::move(startSound);
    }

signals:
    // parts: the controls this change set (ConsoleControls::Part bits), also when one of them
    // already stood so: the route logic's "enable" means usable from now on.
    void controlsChanged(const core::ConsoleControls &controls, quint32 parts);
    void entryChanged(const QString &route, const QString &section);
    void entryFrameChanged(int v);
    void scrollChanged(int speed, int startWait);
    // The stop button's lamp.
    void stopShown(bool lit);
    void backlightSwitched(const core::Backlight &backlight);
    // The tape's list or position changed.
    void tapeChanged();
    // A timed state began or ended.
    void busyChanged(bool busy);
    // Every route setting's end, the lamp test included; queued ones too.
    void routeSetDone(const fare::routesetting::RouteSetOutcome &outcome);

private:
    class Host;
    class ShownRowTracker;

    // Runs op now, or when the timed state ends. Returns whether it ran now.
    bool runOrQueue(std::function<void()> op);
    // Busy for ms of the clock; then end, and what was asked for meanwhile.
    void holdFor(int ms, std::function<void()> end);
    void stepNow(int k);
    void runQueued();
    void updateControls(quint32 parts, const std::function<void(ConsoleControls &)> &change);

    fare::RouteState m_route;
    mdlM_Tape &m_tape;
    Clock &m_clock;
    Ports m_ports;
    std::unique_ptr<ShownRowTracker> m_shown;
    std::unique_ptr<Host> m_host;
    ConsoleControls m_controls;
    QString m_routeEntry;
    QString m_sectionEntry;
    qint16 m_shownRow = 0;
    bool m_lateNight = false;
    qint16 m_scrollSpeed = 1;
    qint32 m_scrollStartWait = 0;
    int m_backlight = 0;
    int m_timer = 0;
    std::deque<std::function<void()>> m_queued;
    lcd::StopRequest *m_stop = nullptr;
};

} // namespace core
