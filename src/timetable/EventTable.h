#pragma once
// A trip played along its timetable, as one ordered list of events with their simulated
// times: the doors close at a stop's departure, next_after seconds later the display steps to
// the next stop and its "次は" plays, soon_before seconds before the arrival "まもなく" plays,
// at the arrival the doors open, and the last stop is the terminus. The program's playback and
// the ride export both walk this table, so that what the console shows and what a video shows
// agree. Speech is scheduled apart from the table (ScheduleSpeech): announcements are never
// cut, a later one waits for the one before, and an optional one (まもなく) is dropped rather
// than hold up the announcement of a step. QtCore only; no real time is read here.

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "TimesFile.h"

namespace timetable {

enum class EventKind {
    Depart,   // doors close at the stop
    Next,     // the display steps to the stop; "次は"
    Soon,     // "まもなく" before the stop
    Arrive,   // doors open at the stop; the stop request clears
    Terminus, // arrival at the last stop: "終点", the end of the ride
    Request,  // a passenger presses the stop button (random requests only)
};

struct Event
{
    EventKind kind = EventKind::Depart;
    qint64 ms = 0; // simulated time, milliseconds from the service day's midnight
    int stop = 0;  // index into the trip's stops: the stop the event concerns

    bool operator==(const Event &) const = default;
};

// Seconds; per route, with these defaults.
struct Offsets
{
    int nextAfter = 10;
    int soonBefore = 30;

    bool operator==(const Offsets &) const = default;
};

// Off by default: seeded random stop requests at a rate (0..1 per stop), the same rate of
// someone waiting to board, and passing a stop where nobody asked to alight and nobody boards.
struct RideOptions
{
    double requestRate = 0;
    quint32 seed = 1;
    bool passStops = false;

    bool operator==(const RideOptions &) const = default;
};

// What the random draws decided for a stop.
struct StopChoice
{
    bool request = false; // someone presses the button on the leg to it
    double requestAt = 0; // where on the leg, 0..1 after the step
    bool boarding = false;
};

// One choice per stop of the trip, the same for the same seed.
std::vector<StopChoice> DrawChoices(const Trip &trip, const RideOptions &options);

// Whether the bus stops at stop i: always at the first and the last; a passed stop needs the
// option, no request and nobody boarding.
bool StopsAt(const Trip &trip, int i, const RideOptions &options, bool requested, bool boarding);

// The events of the leg from stop i to stop i + 1 (the departure at i only when the bus
// stopped there; the arrival only when it stops at i + 1). A leg shorter than next_after steps
// at the arrival; one too short for both drops まもなく.
void AppendLeg(std::vector<Event> &out, const Trip &trip, int i, const Offsets &offsets,
               bool stoppedAtFrom, bool stopsAtTo, const StopChoice &choice);

// The whole ride from stop `from` (shown with its doors open before the first event) to the
// terminus.
std::vector<Event> BuildEvents(const Trip &trip, const Offsets &offsets,
                               const RideOptions &options = {}, int from = 0);
// The same with the choices given (DrawChoices, then a live press added).
std::vector<Event> BuildEvents(const Trip &trip, const Offsets &offsets, const RideOptions &options,
                               int from, std::span<const StopChoice> choices);

// "depart", "next", "soon", "arrive", "terminus", "request"
QString EventName(EventKind kind);

// An announcement waiting for the speaker.
struct SpeechItem
{
    int event = 0;            // index into the events
    qint64 dueMs = 0;         // the event's time
    bool optional = false;    // まもなく
    qint64 latestStartMs = 0; // optional only: its stop's arrival
    qint64 nextStepMs = 0;    // optional only: the next required announcement's event
};

// The rule of the announcements, kept in one place for the table and for live playback: the
// items in the order they came; the speaker takes the next when it is free. An optional item
// is dropped when it could no longer start before its stop's arrival, or when, spoken from
// now for the time it lasts, it would still be speaking at the next step's announcement.
class SpeechQueue
{
public:
    void push(const SpeechItem &item) { m_items.push_back(item); }
    bool empty() const { return m_items.empty(); }
    void clear() { m_items.clear(); }
    const SpeechItem &front() const { return m_items.front(); }
    // The speaker is free at nowMs: the item to speak now, if any. lastsMs gives how long an
    // item would speak, in simulated milliseconds; dropped items are added to *dropped.
    std::optional<SpeechItem> take(qint64 nowMs,
                                   const std::function<qint64(const SpeechItem &)> &lastsMs,
                                   std::vector<SpeechItem> *dropped = nullptr);

private:
    std::vector<SpeechItem> m_items;
};

// What was spoken of an event: from startMs to endMs, simulated; or dropped.
struct Spoken
{
    int event = 0;
    qint64 startMs = 0;
    qint64 endMs = 0;
    bool dropped = false;

    bool operator==(const Spoken &) const = default;
};

// The speaker's day along the events. realMs gives how long an event's announcement lasts at
// normal speed (nothing to say: none); speed turns it into simulated time.
std::vector<Spoken>
ScheduleSpeech(std::span<const Event> events, double speed,
               const std::function<std::optional<qint64>(const Event &)> &realMs);

// The speech items of events[i] (for Next, Soon, Terminus), with the optional item's limits
// taken from the events after it.
SpeechItem SpeechItemOf(std::span<const Event> events, int i);

// How long a text takes to speak, roughly, where the engine cannot say beforehand.
qint64 EstimateSpeechMs(const QString &text);

} // namespace timetable
