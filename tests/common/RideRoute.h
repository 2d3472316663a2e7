#pragma once
// A short route of a test's own for the ride tools: the fare file, and beside it the times
// file and the tape's announcements when given.

#include <QByteArray>
#include <QString>

namespace testcommon {

bool WriteFile(const QString &path, const QByteArray &bytes);

struct RideRoute
{
    QString number;     // the route's file names: <number>.hy3, <number>times.csv, <number>tp.csv
    QString stopPrefix; // stop i (1-based) is named stopPrefix + i, ticket number i
    int stops = 0;
    // The fare from ticket t to stop i (t < i) is baseFare + fareStep * (i - t).
    int baseFare = 0;
    int fareStep = 0;
    QByteArray times; // empty: no times file
    QString tape;     // the announcements' lines; empty: no tape file (written in code page 932)
};

bool WriteRideRoute(const QString &folder, const RideRoute &route);

} // namespace testcommon
