#pragma once
// The timetable of a route: "<route>times.csv" beside the route's fare file, one row per stop
// of each trip, written by the feed import or by hand. Timed playback and the ride export
// read it into a Timetable and make their events from it (EventTable.h). QtCore only.
//
//   trip_id,record,stop_id,arrival,departure,pickup_type,drop_off_type,shape_dist_traveled
//
// record is the stop's row in the fare file (1-based); times are HH:MM:SS from the service
// day's midnight, hours past 24 allowed (25:10:00). A stop without times between two timed
// ones gets them by interpolation (FillTimes).

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <limits>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "codec/Error.h"

namespace timetable {

struct TimedStop
{
    int record = 0; // fare-table row, 1-based
    QString stopId;
    qint32 arrival = -1; // seconds from the service day's midnight; -1: not given
    qint32 departure = -1;
    quint8 pickupType = 0;  // 1: nobody may board
    quint8 dropOffType = 0; // 1: nobody may alight
    double shapeDist = std::numeric_limits<double>::quiet_NaN();

    bool operator==(const TimedStop &o) const
    {
        const bool sameDist =
            (shapeDist == o.shapeDist) || (shapeDist != shapeDist && o.shapeDist != o.shapeDist);
        return record == o.record && stopId == o.stopId && arrival == o.arrival &&
               departure == o.departure && pickupType == o.pickupType &&
               dropOffType == o.dropOffType && sameDist;
    }
};

struct Trip
{
    QString id;
    std::vector<TimedStop> stops; // in record order

    qint32 firstDeparture() const { return stops.empty() ? -1 : stops.front().departure; }
    bool operator==(const Trip &) const = default;
};

struct Timetable
{
    std::vector<Trip> trips; // by first departure, then trip_id

    const Trip *find(const QString &tripId) const;
    bool operator==(const Timetable &) const = default;
};

enum class TimesErrorKind { Unreadable, Format };
// A reader's failure: where (line and column 1-based; 0 when it concerns the whole file) and
// why, in the system's words; text() gives "file:line:column: message".
using TimesError = codec::Error<TimesErrorKind>;

template<class T> using Result = std::variant<T, TimesError>;

// "HH:MM:SS" (one or two hour digits, hours 0..99) to seconds; none for anything else.
std::optional<qint32> ParseTime(QStringView text);
// Seconds to "HH:MM:SS", the hour zero-padded to two digits: 6:28:00 is "06:28:00".
QString FormatTime(qint32 seconds);

// Gives every stop a time: a stop with one of arrival and departure takes it for both; a run
// of stops with neither between two timed stops gets arrival = departure = the timed stop
// before's departure + (the next timed stop's arrival − that departure) × f, rounded to the
// second, where f is the stop's share of the distance when it and both timed stops have a
// shape distance, else its share of the stop count. Returns the index of the first stop that
// cannot get a time (the first or last stop untimed), or -1.
int FillTimes(std::span<TimedStop> stops);

// The file's bytes (UTF-8, with or without BOM, LF or CR LF). Columns are found by name;
// trip_id, record, arrival and departure are required. Rows of a trip come in record order
// and their times never go back. Missing times are filled as FillTimes does.
Result<Timetable> ParseTimes(QByteArrayView bytes, const QString &fileName);
Result<Timetable> ReadTimes(const QString &path);

// The file's bytes: trips by first departure then trip_id, each trip's rows by record.
QByteArray EncodeTimes(const Timetable &timetable);

// "<folder>/<routeFileName>times.csv", in whatever letter case it exists; the path where it
// would be when it does not.
QString TimesFilePath(const QString &fareFolder, const QString &routeFileName);

} // namespace timetable
