/*
 * Asks the kernel to drop the resident pages of chosen read-only file mappings of this process.
 * ReleaseMappedPages makes the given paths canonical, has ParseFileMappings turn /proc/self/maps
 * into ranges, and calls madvise on the matching ones. Nothing is unmapped: pointers into the
 * files stay valid, and the next access faults the page in again.
 */
#include "MappedPages.h"

#include <QFile>
#include <QFileInfo>

#include <sys/mman.h>

namespace sound {

QList<FileMapping> ParseFileMappings(const QByteArray &maps)
{
    // start-end perms offset dev inode path
    QList<FileMapping> out;
    for (const QByteArray &line : maps.split('\n')) {
        // An anonymous mapping has five fields here and [heap] fails the slash test. "/a/b c"
        // becomes fields 5 and 6, put together again below.
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6 || !f[5].startsWith('/'))
            continue;
        const qsizetype dash = f[0].indexOf('-');
        if (dash <= 0 || f[1].size() < 4)
            continue;
        bool okStart = false, okEnd = false;
        FileMapping m;
        m.start = quintptr(f[0].first(dash).toULongLong(&okStart, 16));
        m.end = quintptr(f[0].sliced(dash + 1).toULongLong(&okEnd, 16));
        if (!okStart || !okEnd || m.end <= m.start)
            continue;
        m.writable = f[1][1] == 'w';
        // A path may hold blanks; simplified() made each run of them one.
        m.path = f.mid(5).join(' ');
        out << m;
    }
    return out;
}

int ReleaseMappedPages(const QList<QString> &foldersOrFiles)
{
    QList<QByteArray> names;
    for (const QString &p : foldersOrFiles) {
        const QFileInfo info(p);
        const QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty())
            continue;
        // The slash at the end marks a folder and keeps /a/dic from matching /a/dic2/x. Paths that
        // do not exist have no canonical form and were skipped above.
        names << QFile::encodeName(canonical) + (info.isDir() ? QByteArray("/") : QByteArray());
    }
    if (names.isEmpty())
        return 0;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    int released = 0;
    for (const FileMapping &m : ParseFileMappings(maps.readAll())) {
        // Never a writable mapping: its pages may hold changes that exist nowhere else.
        if (m.writable)
            continue;
        bool wanted = false;
        for (const QByteArray &n : names)
            wanted = wanted || (n.endsWith('/') ? m.path.startsWith(n) : m.path == n);
        if (wanted &&
            madvise(reinterpret_cast<void *>(m.start), m.end - m.start, MADV_DONTNEED) == 0)
            ++released;
    }
    return released;
}

} // namespace sound
