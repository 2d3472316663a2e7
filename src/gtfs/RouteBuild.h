#pragma once
// One route pattern of a feed made into the route's files: the fare file (one record per
// stop in route order: the name, the ticket number, and data value i = the fare from the
// stop that issued ticket i, IC fares at 72 + i), the announcement file ("次は、…です。" for
// every stop after the first, each also stepping the fares, then its "まもなく、…です。" that
// steps nothing, and the terminus's greeting last), the route names file and the timetable of
// the pattern's trips.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "Feed.h"
#include "fare/DataIo.h"
#include "fare/RouteNames.h"

namespace gtfs {

enum class Tickets { Stop, Stage };

struct BuildOptions
{
    Tickets tickets = Tickets::Stop;
    std::optional<qint16> missingFare; // written for pairs no rule gives a fare
    QString trip; // the times file of this trip alone; empty: of every trip of the pattern
};

inline constexpr int kMaxTickets = 72;

struct BuiltRoute
{
    std::vector<StopRecord> records;
    QByteArray announcements; // code page 932, CR LF
    std::vector<fare::routenames::Entry> names;
    QByteArray times;     // <number>times.csv, UTF-8; empty: no file written
    QStringList warnings; // notices included
    int ticketCount = 0;
    bool staged = false;
    bool hasFares = false; // any fare the feed gives; minFare..maxFare are of those alone
    int minFare = 0;
    int maxFare = 0;
    int readingsUsed = 0; // of the announced stops
    bool hasIcFares = false;
    int missingPairs = 0;

    // Stops, ticket numbers, fare range, readings used: one line.
    QString summary() const;
};

Result<BuiltRoute> BuildRoute(const Feed &feed, const Pattern &pattern,
                              const BuildOptions &options);

// The route's files: <number>.hy3 and, when there are times, <number>times.csv in the fare
// folder, <number>tp.csv and <number>names.csv in the announcement folder (an existing file
// of the same name in other letter case is replaced), as one unit: all are written to temporary
// files, and only when all are whole do they replace the old ones. Empty on success, else
// the file that failed and the system's reason.
QString WriteRoute(const BuiltRoute &route, const QString &fareFolder,
                   const QString &announcementFolder, const QString &number);

// The fare-file data value (cash) for boarding at stop a and alighting at stop b, as the
// records hold it: what the import dialog shows as the matrix. -1 (or the missing value)
// as the record has it; 0 when a is not before b.
int RecordFare(const BuiltRoute &route, int a, int b);

} // namespace gtfs
