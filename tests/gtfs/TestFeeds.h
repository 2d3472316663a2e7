#pragma once
// Small feeds of the tests' own making: invented stops, routes and fares.

#include <QByteArray>
#include <QString>

#include <map>

namespace testfeeds {

using Files = std::map<QString, QByteArray>;

// A line of stops S1..Sn ("停留所1".."停留所n", zones Z1..Zn), one route R1 "テスト線" with
// one trip T1 over all of them, and zone fares 100 + 10 × (distance) from every zone to every
// later one; readings "ていりゅうじょN" in the current translations form.
Files Line(int stops);

// Writes the files into a folder (made if missing) / a zip archive; false on failure.
bool WriteFolder(const QString &folder, const Files &files);
bool WriteZip(const QString &path, const Files &files);
QByteArray ZipBytes(const Files &files);

} // namespace testfeeds
