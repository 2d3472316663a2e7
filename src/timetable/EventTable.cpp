/*
 * Lays out a ride along a trip as a list of timed events and works out when its announcements are
 * spoken. DrawChoices() settles from a seed where passengers ask to stop or board, and
 * BuildEvents() goes leg by leg, letting StopsAt() judge the stop ahead and AppendLeg() add the
 * events. ScheduleSpeech() then replays such a list against a single voice: SpeechItemOf() gives
 * an event its deadlines, and SpeechQueue hands items out in order, discarding late optional ones.
 * Trip times are in seconds, event times in milliseconds, and the speech code relies on events
 * being in time order.
 */
#include "EventTable.h"

#include <QRandomGenerator>

#include <algorithm>
#include <limits>

namespace timetable {

namespace {

// Means "no deadline" in a SpeechItem; as the limit of the last drain() it lets everything still
// queued be played or dropped.
constexpr qint64 kNever = std::numeric_limits<qint64>::max();

qint64 ms(qint32 seconds)
{
    return qint64(seconds) * 1000;
}

} // namespace

std::vector<StopChoice> DrawChoices(const Trip &trip, const RideOptions &options)
{
    const int n = int(trip.stops.size());
    std::vector<StopChoice> out(size_t(std::max(n, 0)));
    // The list still has one default entry per stop, because BuildEvents() returns nothing when
    // the sizes differ.
    if (options.requestRate <= 0)
        return out;
    QRandomGenerator random(options.seed);
    for (int i = 0; i < n; ++i) {
        // Three draws for every stop, so that one stop's types never shift another's draws.
        const double request = random.generateDouble();
        const double at = random.generateDouble();
        const double board = random.generateDouble();
        const TimedStop &s = trip.stops[size_t(i)];
        StopChoice &c = out[size_t(i)];
        // generateDouble() stays below 1, so a rate of 1 picks every stop that allows it. The
        // first and last stops get no request, and the last no boarding.
        c.request = i > 0 && i < n - 1 && s.dropOffType != 1 && request < options.requestRate;
        c.requestAt = at;
        c.boarding = i < n - 1 && s.pickupType != 1 && board < options.requestRate;
    }
    return out;
}

bool StopsAt(const Trip &trip, int i, const RideOptions &options, bool requested, bool boarding)
{
    if (i <= 0 || i >= int(trip.stops.size()) - 1 || !options.passStops)
        return true;
    return requested || boarding;
}

void AppendLeg(std::vector<Event> &out, const Trip &trip, int i, const Offsets &offsets,
               bool stoppedAtFrom, bool stopsAtTo, const StopChoice &choice)
{
    const int to = i + 1;
    const bool last = to == int(trip.stops.size()) - 1;
    const qint64 dep = ms(trip.stops[size_t(i)].departure);
    // An arrival earlier than the departure becomes a leg of no length, so the leg does not run
    // backwards.
    const qint64 arr = std::max(dep, ms(trip.stops[size_t(to)].arrival));
    if (stoppedAtFrom)
        out.push_back({EventKind::Depart, dep, i});
    const qint64 step = std::min(dep + ms(offsets.nextAfter), arr);
    out.push_back({EventKind::Next, step, to});
    const qint64 soon = arr - ms(offsets.soonBefore);
    // On a leg too short for Soon to come after Next, Soon is left out.
    const bool hasSoon = stopsAtTo && soon > step;
    // With departure 0 s, arrival 60 s, nextAfter 10 and soonBefore 20, step is 10000 and soon
    // 40000. A requestAt of 0.5 falls at 35000 and is added before Soon; 0.75 falls at 47500 and
    // is added after it. The two tests below keep the list in time order this way.
    const qint64 request = step + qint64(double(arr - step) * choice.requestAt);
    const bool hasRequest = choice.request;
    if (hasRequest && (!hasSoon || request < soon))
        out.push_back({EventKind::Request, request, to});
    if (hasSoon)
        out.push_back({EventKind::Soon, soon, to});
    if (hasRequest && hasSoon && request >= soon)
        out.push_back({EventKind::Request, request, to});
    if (stopsAtTo)
        out.push_back({last ? EventKind::Terminus : EventKind::Arrive, arr, to});
}

std::vector<Event> BuildEvents(const Trip &trip, const Offsets &offsets, const RideOptions &options,
                               int from)
{
    // Drawn for the whole trip whatever from is, so a ride joined midway meets the same choices as
    // one from the first stop.
    const std::vector<StopChoice> choices = DrawChoices(trip, options);
    return BuildEvents(trip, offsets, options, from, choices);
}

std::vector<Event> BuildEvents(const Trip &trip, const Offsets &offsets, const RideOptions &options,
                               int from, std::span<const StopChoice> choices)
{
    std::vector<Event> out;
    const int n = int(trip.stops.size());
    if (from < 0 || from >= n)
        return out;
    if (n == 1) {
        out.push_back({EventKind::Terminus, ms(trip.stops[0].arrival), 0});
        return out;
    }
    if (choices.size() != size_t(n))
        return out;
    // The ride begins standing at from, so its first leg has a Depart even if the choices would
    // have passed that stop. Later legs have one only when the leg before ended in a stop.
    bool stopped = true;
    for (int i = from; i < n - 1; ++i) {
        const StopChoice &c = choices[size_t(i + 1)];
        const bool stops = StopsAt(trip, i + 1, options, c.request, c.boarding);
        AppendLeg(out, trip, i, offsets, stopped, stops, c);
        stopped = stops;
    }
    return out;
}

QString EventName(EventKind kind)
{
    switch (kind) {
    case EventKind::Depart:
        return QStringLiteral("depart");
    case EventKind::Next:
        return QStringLiteral("next");
    case EventKind::Soon:
        return QStringLiteral("soon");
    case EventKind::Arrive:
        return QStringLiteral("arrive");
    case EventKind::Terminus:
        return QStringLiteral("terminus");
    case EventKind::Request:
        return QStringLiteral("request");
    }
    return {};
}

std::optional<SpeechItem>
SpeechQueue::take(qint64 nowMs, const std::function<qint64(const SpeechItem &)> &lastsMs,
                  std::vector<SpeechItem> *dropped)
{
    while (!m_items.empty()) {
        const SpeechItem item = m_items.front();
        m_items.erase(m_items.begin());
        // Say Soon may start until 60000 and the next step is at 75000. Free at 55000 with 6000 to
        // speak, it plays, even past the arrival; free at 61000, it is dropped. Items that are not
        // optional are played however late.
        if (item.optional &&
            (nowMs > item.latestStartMs || nowMs + lastsMs(item) > item.nextStepMs)) {
            if (dropped)
                dropped->push_back(item);
            continue;
        }
        return item;
    }
    return std::nullopt;
}

SpeechItem SpeechItemOf(std::span<const Event> events, int i)
{
    const Event &e = events[size_t(i)];
    SpeechItem item;
    item.event = i;
    item.dueMs = e.ms;
    item.optional = e.kind == EventKind::Soon;
    item.latestStartMs = kNever;
    item.nextStepMs = kNever;
    if (!item.optional)
        return item;
    for (size_t k = size_t(i) + 1; k < events.size(); ++k) {
        const Event &later = events[k];
        // For the last stop, the Terminus event sets both deadlines, so Soon must be finished by
        // then.
        if (item.latestStartMs == kNever && later.stop == e.stop &&
            (later.kind == EventKind::Arrive || later.kind == EventKind::Terminus))
            item.latestStartMs = later.ms;
        if (later.kind == EventKind::Next || later.kind == EventKind::Terminus) {
            item.nextStepMs = later.ms;
            break;
        }
    }
    return item;
}

std::vector<Spoken>
ScheduleSpeech(std::span<const Event> events, double speed,
               const std::function<std::optional<qint64>(const Event &)> &realMs)
{
    std::vector<Spoken> out;
    std::vector<qint64> lasts(events.size(), 0);
    const auto simMs = [&](const SpeechItem &item) { return lasts[size_t(item.event)]; };
    SpeechQueue queue;
    qint64 freeAt = std::numeric_limits<qint64>::min();
    const auto drain = [&](qint64 until) {
        while (!queue.empty()) {
            const qint64 t = std::max(freeAt, queue.front().dueMs);
            if (t > until)
                return;
            std::vector<SpeechItem> dropped;
            const std::optional<SpeechItem> item = queue.take(t, simMs, &dropped);
            // A dropped item is reported with equal start and end and does not move freeAt, so it
            // takes no voice time.
            for (const SpeechItem &d : dropped)
                out.push_back({d.event, t, t, true});
            if (!item)
                return;
            freeAt = t + simMs(*item);
            out.push_back({item->event, t, freeAt, false});
        }
    };
    for (int i = 0; i < int(events.size()); ++i) {
        const Event &e = events[size_t(i)];
        // Items able to start by now are settled before this event joins the queue; the second
        // drain() lets the new one start at once if the voice is free.
        drain(e.ms);
        if (e.kind != EventKind::Next && e.kind != EventKind::Soon && e.kind != EventKind::Terminus)
            continue;
        const std::optional<qint64> real = realMs(e);
        if (!real)
            continue;
        // Converts real length to ride time: 3000 ms of speech at speed 4 keeps the voice busy for
        // 12000 ms of the ride.
        lasts[size_t(i)] = qint64(double(*real) * speed);
        queue.push(SpeechItemOf(events, i));
        drain(e.ms);
    }
    drain(kNever);
    std::stable_sort(out.begin(), out.end(),
                     [](const Spoken &a, const Spoken &b) { return a.event < b.event; });
    return out;
}

// Ten characters give 1800 ms, and empty text still gives 400. Ride speed is not applied here.
qint64 EstimateSpeechMs(const QString &text)
{
    // About seven characters a second, and a breath.
    return 400 + qint64(text.size()) * 140;
}

} // namespace timetable
