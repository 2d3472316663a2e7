#pragma once
// A trip played by itself along the route's timetable: a clock walks the event table and
// steps the session, shows the running states, has the tape speak the stops' announcements
// and keeps the stop-request latch. A manual step wins: playback pauses at that stop and
// resumes from it. It needs QtCore alone and knows the rest through PlaybackHost, so the
// console and a test drive it alike; time comes from a core::Clock.

#include <QObject>

#include <optional>
#include <vector>

#include "Announcements.h"
#include "EventTable.h"
#include "TimesFile.h"
#include "core/Clock.h"
#include "fare/FareDisplay.h"

namespace timetable {

// What playback needs of the simulator.
class PlaybackHost
{
public:
    virtual ~PlaybackHost() = default;
    // The fare-table row shown, 1-based; 0 when none is.
    virtual int shownRecord() const = 0;
    // Shows the row: the next one as a data step does (its sound included), another at once.
    virtual void showRecord(int record) = 0;
    virtual void showRunningState(int record, fare::RunningState state) = 0;
    // The route's announcement tape and its speaker.
    virtual std::vector<TapeLine> tape() const = 0;
    virtual void speakEntry(int entry) = 0;
    virtual bool speaking() const = 0;
    // The stop button: a passenger's press (its chime and lamp), the lamp put out, and the
    // rules of the ride: refused (no chime, no lamp) and held (lit across steps until put
    // out).
    virtual void pressStop() = 0;
    virtual void clearStop() = 0;
    virtual void setStopRules(bool refused, bool held) = 0;
};

class Playback : public QObject
{
    Q_OBJECT
public:
    static constexpr double kSpeeds[] = {1, 2, 5, 10, 30, 60};

    Playback(PlaybackHost &host, core::Clock &clock, QObject *parent = nullptr);
    ~Playback() override;

    // The trip to play; none unloads. Playback starts from the stop shown.
    void setTrip(std::optional<Trip> trip);
    const std::optional<Trip> &trip() const { return m_trip; }
    void setOffsets(const Offsets &offsets);
    void setOptions(const RideOptions &options);
    const Offsets &offsets() const { return m_offsets; }
    void setSpeed(double speed);
    double speed() const { return m_speed; }

    bool playing() const { return m_playing; }
    bool ended() const { return m_ended; }
    void play();
    void pause();
    void toggle() { m_playing ? pause() : play(); }

    // Simulated time, milliseconds from the service day's midnight.
    qint64 simMs() const;
    // What comes next; none when nothing is planned.
    std::optional<Event> nextEvent() const;
    const std::vector<Event> &events() const { return m_events; }

    // Every stop the session shows; one that playback did not show is a manual step, which
    // pauses playback there.
    void rowShown(int row);
    // The speaker has finished (where the host can tell; otherwise playback looks every
    // tenth of a second while an announcement waits).
    void speechFinished() { pumpSpeech(); }
    // The display was cleared: the ride pauses, and plays on from the stop shown again.
    void displayCleared();
    // The stop button's lamp changed.
    void stopLampChanged(bool lit);

signals:
    // Playing, paused, speed, trip or position changed.
    void changed();
    void eventFired(const timetable::Event &event);
    void finished();

private:
    void restartFromShown();
    void schedule();
    void wake();
    void finish();
    void fire(int index);
    void enqueue(int index, int entry);
    void pumpSpeech();
    void applyStopRules();
    void replan();
    int recordOf(int stop) const { return m_trip->stops[size_t(stop)].record; }

    PlaybackHost &m_host;
    core::Clock &m_clock;
    std::optional<Trip> m_trip;
    Offsets m_offsets;
    RideOptions m_options;
    std::vector<StopChoice> m_choices;
    std::vector<Event> m_events;
    std::vector<int> m_entryOf; // per event, the tape entry it speaks
    TapeMap m_tape;
    SpeechQueue m_queue;
    size_t m_next = 0;
    double m_speed = 1;
    bool m_playing = false;
    bool m_ended = false;
    bool m_restart = true;
    bool m_ownStep = false;
    qint64 m_simAnchor = 0;
    qint64 m_realAnchor = 0;
    int m_wake = 0;
    int m_poll = 0;
    int m_lastStopped = 0; // the stop the bus last stood at
    int m_target = -1;     // the stop a press asks for; -1: none
    int m_shownStop = -1;  // the stop playback showed last
};

} // namespace timetable
