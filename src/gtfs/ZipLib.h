#pragma once
// Which libzip the zip readers open, the first time a zip is read.

#include <QByteArray>

namespace gtfs {

// The library's file name, by default the one the program was built against. Only before the
// first zip is read: the library is opened once, and later calls change nothing. A test names
// one that does not exist, to see what a machine without libzip shows.
void SetZipLibraryName(const QByteArray &soname);

} // namespace gtfs
