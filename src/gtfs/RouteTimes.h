#pragma once
// The timetable of a built route: the calls of the pattern's trips (or of one trip) as the
// route's times file, each stop at its row of the fare file, stops without times filled in.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "Feed.h"

namespace gtfs {

// The bytes of <number>times.csv for the pattern's trips, or only for trip onlyTrip when it
// is given; empty when no trip has times. A trip whose first or last call is untimed is left
// out with a warning.
QByteArray BuildTimes(const Feed &feed, const Pattern &pattern, const QString &onlyTrip,
                      QStringList &warnings);

} // namespace gtfs
