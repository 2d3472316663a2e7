#pragma once
// File names as the data files name each other: folders joined the way the options store
// them, and names matched without regard to letter case, as on the platform the data
// files come from.

#include <QString>

namespace codec {

// A separator is added unless the folder is empty or already ends in "/" or "\".
QString JoinFolder(const QString &folder, const QString &fileName);

// The existing file whose name matches the last component of path without regard to letter
// case, in the folder of path (the folder itself is taken as given). Returns path unchanged
// when it exists as written or when nothing matches.
QString FindFileIgnoringCase(const QString &path);

} // namespace codec
