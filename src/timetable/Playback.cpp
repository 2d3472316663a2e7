/*
 * Walks a trip's event table against a clock that can run faster than real time. Simulated time is
 * an anchor plus the real time since then, multiplied by the speed. One timer sleeps until the
 * next event, wake fires what is due, and fire turns it into calls on the host. Announcements go
 * through a queue that a second, polling timer drains, so a busy speaker does not hold up the
 * events. After a manual step, a new trip or the end of a ride, play rebuilds the table from the
 * stop shown; otherwise it resumes at the paused time.
 */
#include "Playback.h"

#include <algorithm>
#include <cmath>

namespace timetable {

namespace {

// While an announcement waits for the speaker, how often to look whether it is free.
constexpr int kSpeechPollMs = 100;

} // namespace

Playback::Playback(PlaybackHost &host, core::Clock &clock, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_clock(clock)
{}

// Both pending calls capture this, so they must not outlive the object.
Playback::~Playback()
{
    if (m_wake)
        m_clock.cancel(m_wake);
    if (m_poll)
        m_clock.cancel(m_poll);
}

void Playback::setTrip(std::optional<Trip> trip)
{
    pause();
    m_trip = std::move(trip);
    m_events.clear();
    m_next = 0;
    m_ended = false;
    m_restart = true;
    m_simAnchor = m_trip && !m_trip->stops.empty() ? qint64(m_trip->firstDeparture()) * 1000 : 0;
    emit changed();
}

void Playback::setOffsets(const Offsets &offsets)
{
    m_offsets = offsets;
    // A ride in progress keeps its table, and the new offsets reach it at the next build, be it a
    // replan or a restart. When paused, the next play rebuilds.
    m_restart = m_restart || !m_playing;
}

void Playback::setOptions(const RideOptions &options)
{
    m_options = options;
    m_restart = m_restart || !m_playing;
}

void Playback::setSpeed(double speed)
{
    if (speed <= 0 || speed == m_speed)
        return;
    // The time so far is banked at the old speed before the new one applies, or the clock would
    // jump: 10 s into a ride at speed 1, a change to 60 would suddenly read 600 s.
    m_simAnchor = simMs();
    m_realAnchor = m_clock.elapsedMs();
    m_speed = speed;
    if (m_playing)
        schedule();
    emit changed();
}

qint64 Playback::simMs() const
{
    if (!m_playing)
        return m_simAnchor;
    return m_simAnchor + qint64(std::floor(double(m_clock.elapsedMs() - m_realAnchor) * m_speed));
}

std::optional<Event> Playback::nextEvent() const
{
    if (m_restart || m_next >= m_events.size())
        return std::nullopt;
    return m_events[m_next];
}

void Playback::play()
{
    if (m_playing || !m_trip || m_trip->stops.empty())
        return;
    // Nothing shown (the display cleared, no route yet): no stop to ride from.
    if ((m_restart || m_ended) && m_host.shownRecord() <= 0)
        return;
    if (m_restart || m_ended)
        restartFromShown();
    m_realAnchor = m_clock.elapsedMs();
    m_playing = true;
    applyStopRules();
    schedule();
    emit changed();
}

void Playback::pause()
{
    if (!m_playing)
        return;
    // Read while m_playing is still true; afterwards simMs just returns the old anchor.
    m_simAnchor = simMs();
    m_playing = false;
    for (int *id : {&m_wake, &m_poll}) {
        if (*id)
            m_clock.cancel(*id);
        *id = 0;
    }
    // What was waiting to be said belongs to a ride that stopped.
    m_queue.clear();
    m_host.setStopRules(false, false);
    emit changed();
}

void Playback::restartFromShown()
{
    const Trip &trip = *m_trip;
    const int n = int(trip.stops.size());
    const int shown = m_host.shownRecord();
    int from = 0;
    // Finds the first stop at or after the row shown: with stops on rows 1, 3, 5 and 7 and row 4
    // shown, the ride starts at row 5, which is then put on the display.
    while (from < n && trip.stops[size_t(from)].record < shown)
        ++from;
    // From the terminus, or from beyond the trip, the ride starts again.
    if (from >= n - 1 && n > 1)
        from = 0;
    if (recordOf(from) != shown) {
        // The host reports this step back through rowShown; the flag keeps it from counting as a
        // manual one.
        m_ownStep = true;
        m_host.showRecord(recordOf(from));
        m_ownStep = false;
    }
    m_choices = DrawChoices(trip, m_options);
    m_events = BuildEvents(trip, m_offsets, m_options, from, m_choices);
    m_entryOf.assign(m_events.size(), 0);
    m_next = 0;
    m_ended = false;
    m_restart = false;
    m_queue.clear();
    m_tape = MapTape(m_host.tape());
    m_simAnchor = qint64(trip.stops[size_t(from)].arrival) * 1000;
    m_lastStopped = from;
    m_shownStop = from;
    m_target = from + 1 < n ? from + 1 : -1;
    m_host.showRunningState(recordOf(from),
                            n == 1 ? fare::RunningState::Terminus : fare::RunningState::Arrived);
}

void Playback::schedule()
{
    if (m_wake)
        m_clock.cancel(m_wake);
    m_wake = 0;
    if (!m_playing || m_next >= m_events.size())
        return;
    const qint64 ahead = m_events[m_next].ms - simMs();
    // Rounded up so that the event is due on waking: 1000 ms ahead at speed 30 is 33.3 ms, and
    // waiting 33 would reach just 990. A delay cut to the cap wakes early, finds nothing due and
    // is scheduled again.
    const qint64 delay = ahead <= 0 ? 0 : qint64(std::ceil(double(ahead) / m_speed));
    m_wake = m_clock.callAfter(int(std::min<qint64>(delay, 1 << 30)), [this] {
        m_wake = 0;
        wake();
    });
}

void Playback::wake()
{
    if (!m_playing)
        return;
    const qint64 now = simMs();
    // Several events can be due at once at high speed. m_next moves on before the event fires, so
    // a replan during it counts it as fired; m_playing is tested again because firing can pause or
    // finish the ride.
    while (m_playing && m_next < m_events.size() && m_events[m_next].ms <= now)
        fire(int(m_next++));
    if (!m_playing)
        return;
    if (m_next >= m_events.size()) {
        // The ride ends when the terminus's announcement has had its turn.
        if (m_queue.empty())
            finish();
        return;
    }
    schedule();
}

void Playback::finish()
{
    m_simAnchor = simMs();
    m_playing = false;
    m_ended = true;
    if (m_poll)
        m_clock.cancel(m_poll);
    m_poll = 0;
    // Back to the hand's rules.
    m_host.setStopRules(false, false);
    emit changed();
    emit finished();
}

void Playback::fire(int index)
{
    // Copied, since a replan during the host calls below would replace m_events.
    const Event e = m_events[size_t(index)];
    const int record = recordOf(e.stop);
    switch (e.kind) {
    case EventKind::Depart:
        m_lastStopped = e.stop;
        break;
    case EventKind::Next:
        m_ownStep = true;
        m_host.showRecord(record);
        m_ownStep = false;
        m_shownStop = e.stop;
        m_host.showRunningState(record, fare::RunningState::Next);
        m_target = e.stop;
        applyStopRules();
        enqueue(index, m_tape.at(record).next);
        break;
    case EventKind::Soon:
        m_host.showRunningState(record, fare::RunningState::Soon);
        enqueue(index, m_tape.at(record).soon);
        break;
    case EventKind::Arrive:
        m_lastStopped = e.stop;
        m_host.clearStop();
        m_host.showRunningState(record, fare::RunningState::Arrived);
        // Relies on the last stop getting Terminus and not Arrive, because applyStopRules indexes
        // the stops with this target.
        m_target = e.stop + 1;
        applyStopRules();
        break;
    case EventKind::Terminus:
        m_lastStopped = e.stop;
        m_host.clearStop();
        m_host.showRunningState(record, fare::RunningState::Terminus);
        m_target = -1;
        applyStopRules();
        enqueue(index, m_tape.terminus);
        break;
    case EventKind::Request:
        m_host.pressStop();
        break;
    }
    emit eventFired(e);
}

void Playback::enqueue(int index, int entry)
{
    if (entry <= 0)
        return;
    m_entryOf[size_t(index)] = entry;
    m_queue.push(SpeechItemOf(m_events, index));
    pumpSpeech();
}

void Playback::pumpSpeech()
{
    if (m_queue.empty())
        return;
    if (!m_host.speaking()) {
        const std::vector<TapeLine> tape = m_host.tape();
        const auto lasts = [&](const SpeechItem &item) {
            const int entry = m_entryOf[size_t(item.event)];
            const QString text =
                entry >= 1 && entry <= int(tape.size()) ? tape[size_t(entry - 1)].text : QString();
            // Speech lasts real time while the ride runs at m_speed: 4000 ms of speech at speed 10
            // covers 40000 simulated ms, and that is what take weighs against the item's limits.
            return qint64(double(EstimateSpeechMs(text)) * m_speed);
        };
        if (const std::optional<SpeechItem> item = m_queue.take(simMs(), lasts))
            m_host.speakEntry(m_entryOf[size_t(item->event)]);
        if (m_queue.empty() && m_playing && m_next >= m_events.size()) {
            finish();
            return;
        }
    }
    if (!m_queue.empty() && !m_poll && m_playing) {
        m_poll = m_clock.callAfter(kSpeechPollMs, [this] {
            m_poll = 0;
            pumpSpeech();
        });
    }
}

void Playback::applyStopRules()
{
    if (!m_playing || !m_trip)
        return;
    const bool refused = m_target < 0 || m_trip->stops[size_t(m_target)].dropOffType == 1;
    m_host.setStopRules(refused, true);
}

void Playback::rowShown(int row)
{
    if (m_ownStep || !m_trip)
        return;
    if (!m_restart && m_shownStop >= 0 && row == recordOf(m_shownStop))
        return;
    pause();
    m_restart = true;
    emit changed();
}

void Playback::displayCleared()
{
    pause();
    m_restart = true;
    emit changed();
}

void Playback::stopLampChanged(bool lit)
{
    // Without passStops the bus calls at every stop anyway, so a press changes nothing in the
    // plan.
    if (!lit || !m_playing || !m_options.passStops || m_target < 0)
        return;
    StopChoice &c = m_choices[size_t(m_target)];
    if (c.request)
        return;
    c.request = true;
    c.requestAt = 2; // pressed by hand: no request event of its own
    replan();
}

void Playback::replan()
{
    // Everything up to the last event fired stays as it was; the rest follows the choices.
    const std::vector<Event> fired(m_events.begin(), m_events.begin() + qsizetype(m_next));
    // Built from the stop the bus last stood at, not the one shown, so the result repeats events
    // of this leg that have already fired.
    std::vector<Event> events =
        BuildEvents(*m_trip, m_offsets, m_options, m_lastStopped, m_choices);
    const qint64 lastMs = fired.empty() ? std::numeric_limits<qint64>::min() : fired.back().ms;
    std::vector<Event> rest;
    for (const Event &e : events) {
        if (e.kind == EventKind::Request && m_choices[size_t(e.stop)].requestAt > 1)
            continue;
        // With Depart fired at 08:00:00 and Next at 08:00:10, the rebuilt Depart is too early and
        // the rebuilt Next equals a fired event, so both are skipped; a different event at
        // 08:00:10 is kept.
        if (e.ms < lastMs || std::find(fired.begin(), fired.end(), e) != fired.end())
            continue;
        rest.push_back(e);
    }
    // The fired events keep their indices, so speech items still queued find their tape entries.
    std::vector<int> entries(m_entryOf.begin(), m_entryOf.begin() + qsizetype(m_next));
    m_events = fired;
    m_events.insert(m_events.end(), rest.begin(), rest.end());
    entries.resize(m_events.size(), 0);
    m_entryOf = std::move(entries);
    schedule();
    emit changed();
}

} // namespace timetable
