/*
 * Writes a made-up route as the files of one folder and returns false at the first file that
 * fails, leaving those already written.
 */
#include "RideRoute.h"

#include <QDir>
#include <QFile>

#include <vector>

#include "codec/Cp932.h"
#include "fare/FareFile.h"

namespace testcommon {

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as a failure too.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool WriteRideRoute(const QString &folder, const RideRoute &route)
{
    std::vector<StopRecord> stops(size_t(route.stops));
    for (int i = 0; i < route.stops; ++i) {
        stops[size_t(i)].name = route.stopPrefix + QString::number(i + 1);
        stops[size_t(i)].ticketNumber = qint16(i + 1);
        // Only tickets of earlier stops get a fare. With baseFare 200 and fareStep 10, the stop at
        // i = 3 gets 230, 220 and 210 for t = 0, 1 and 2.
        for (int t = 0; t < i; ++t)
            stops[size_t(i)].values[size_t(t)] = qint16(route.baseFare + route.fareStep * (i - t));
    }
    const QDir dir(folder);
    if (!WriteFile(dir.filePath(route.number + QStringLiteral(".hy3")),
                   DataIo::EncodeFareFile(stops)))
        return false;
    if (!route.times.isEmpty() &&
        !WriteFile(dir.filePath(route.number + QStringLiteral("times.csv")), route.times))
        return false;
    return route.tape.isEmpty() || WriteFile(dir.filePath(route.number + QStringLiteral("tp.csv")),
                                             codec::toCp932(route.tape));
}

} // namespace testcommon
