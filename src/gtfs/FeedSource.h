#pragma once
// Where a feed's files come from: a folder, or a .zip archive whose top level holds them.
// Only the files asked for are read, whole, into memory; nothing is ever written out, so an
// entry's name chooses no place on disk.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>

#include "FeedCsv.h"

namespace gtfs {

// File name (as asked for) -> its bytes, for the files that exist.
using FeedFiles = std::map<QString, QByteArray>;

// A folder, or a file taken as a zip archive. Names are matched without regard to letter
// case; in a zip only entries at the top level count.
Result<FeedFiles> ReadFeedFiles(const QString &path, const QStringList &names);

// The same from an archive in memory (what the fuzz target feeds).
Result<FeedFiles> ReadZipFiles(const QByteArray &zip, const QString &label,
                               const QStringList &names);

// An entry or file larger than this is refused rather than read into memory.
inline constexpr qint64 kMaxFileBytes = qint64(1) << 30;

} // namespace gtfs
