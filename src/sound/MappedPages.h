#pragma once
// Read-only file mappings of this process, and giving back their pages. A dictionary that
// is mapped whole (MeCab's) stays resident page by page as lookups touch it: the program's
// resident memory then grows with every new word read, up to the size of the files. Dropping
// the mappings' pages after a reading keeps it flat. The pages stay in the system's page
// cache, so the next reading maps them again without reading the disk.

#include <QByteArray>
#include <QList>
#include <QString>

namespace sound {

struct FileMapping
{
    quintptr start = 0;
    quintptr end = 0;
    bool writable = false;
    QByteArray path; // as the kernel names it: the canonical path
};

// The file mappings in the text of a /proc/<pid>/maps file; anonymous ones are left out.
QList<FileMapping> ParseFileMappings(const QByteArray &maps);

// Drops this process's pages of every read-only mapping of a file under one of the folders
// (or of one of the files) given. Returns the number of mappings released; 0 also when
// /proc/self/maps cannot be read.
int ReleaseMappedPages(const QList<QString> &foldersOrFiles);

} // namespace sound
