/*
 * Pairs each trip's calls with the pattern's stops by position, has FillTimes fill the untimed
 * ones, and encodes the trips that pass; a trip that fails a check is dropped alone and the rest
 * go on.
 */
#include "RouteTimes.h"

#include <cmath>

#include "timetable/TimesFile.h"

namespace gtfs {

QByteArray BuildTimes(const Feed &feed, const Pattern &pattern, const QString &onlyTrip,
                      QStringList &warnings)
{
    timetable::Timetable table;
    const size_t n = pattern.stops.size();
    for (int trip : pattern.trips) {
        const std::string &id = feed.tripIds[size_t(trip)];
        const QString tripId = QString::fromUtf8(id.data(), qsizetype(id.size()));
        if (!onlyTrip.isEmpty() && tripId != onlyTrip)
            continue;
        const std::span<const StopTime> calls = feed.stopTimes(trip);
        // The pattern is the trip's stop list, so its calls are its stops one by one.
        if (calls.size() != n)
            continue;
        timetable::Trip t{tripId, {}};
        bool anyTime = false;
        for (size_t i = 0; i < n; ++i) {
            const StopTime &c = calls[i];
            const Stop &stop = feed.stops[size_t(pattern.stops[i])];
            timetable::TimedStop s;
            // Counted from 1 in route order, as BuildRoute lays out its records: the stop at index
            // 0 is record 1.
            s.record = int(i) + 1;
            s.stopId = QString::fromUtf8(stop.id.data(), qsizetype(stop.id.size()));
            s.arrival = c.arrival;
            s.departure = c.departure;
            s.pickupType = c.pickupType;
            s.dropOffType = c.dropOffType;
            if (!std::isnan(c.shapeDist))
                s.shapeDist = double(c.shapeDist);
            // A negative time means none given, so 0 (midnight) counts as a time.
            anyTime = anyTime || c.arrival >= 0 || c.departure >= 0;
            t.stops.push_back(std::move(s));
        }
        // Tested before FillTimes, so a trip with no times at all is dropped without a warning.
        if (!anyTime)
            continue;
        // Negative means success; otherwise 0 is reported as the first stop and anything above as
        // the last.
        const int bad = timetable::FillTimes(t.stops);
        if (bad >= 0) {
            warnings << QStringLiteral("便 %1 は%2の停留所に時刻がないので、時刻表に入れません。")
                            .arg(tripId,
                                 bad == 0 ? QStringLiteral("最初") : QStringLiteral("最後"));
            continue;
        }
        table.trips.push_back(std::move(t));
    }
    // Empty bytes tell WriteRoute to write no times file.
    if (table.trips.empty())
        return {};
    return timetable::EncodeTimes(table);
}

} // namespace gtfs
