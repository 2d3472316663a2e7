// Giving back the pages of read-only file mappings: what /proc/self/maps lists, which
// mappings are released, and that their contents read the same afterwards.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "sound/MappedPages.h"

using sound::FileMapping;

namespace {

// Below 256, so that each page gets a byte of its own and a page read from the wrong place is
// noticed.
constexpr size_t kPages = 64;

// Resident kilobytes of the mapping that starts at p, from /proc/self/smaps; -1 if none.
qint64 residentKb(const void *p)
{
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // A mapping's line starts with its address in hexadecimal without 0x. The dash ends the
    // number, so a longer address that begins with the same digits does not match.
    const QByteArray start = QByteArray::number(quintptr(p), 16) + '-';
    bool inside = false;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QByteArray first = line.split(' ').value(0);
        // Field names such as Rss: end with a colon and address ranges do not; each new range
        // therefore switches inside on or off for the fields below it.
        if (!first.endsWith(':')) // a mapping's own line: start-end perms ...
            inside = first.startsWith(start);
        else if (inside && first == "Rss:")
            return line.mid(4).trimmed().split(' ').value(0).toLongLong();
    }
    // Distinct from 0, which means that the mapping exists but none of its pages are in memory.
    return -1;
}

// A file of kPages pages, page i filled with the byte i.
QString makeFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // Asked of the system, since the page size differs between machines.
    const long page = sysconf(_SC_PAGESIZE);
    for (size_t i = 0; i < kPages; ++i)
        f.write(QByteArray(page, char(i)));
    // The file is closed on leaving, which writes out what is still buffered, so it has its full
    // size before it is mapped.
    return path;
}

// Owns the descriptor and the mapping and gives up both at its end. A failure leaves data null,
// which the tests check before reading. The tests declare it after the temporary folder, so it is
// unmapped before the folder is removed.
struct Mapping
{
    int fd = -1;
    char *data = nullptr;
    size_t size = 0;

    Mapping(const QString &path, int prot, int flags)
    {
        size = kPages * size_t(sysconf(_SC_PAGESIZE));
        // Opened for writing only if the mapping is to be writable.
        fd = open(QFile::encodeName(path).constData(), (prot & PROT_WRITE) ? O_RDWR : O_RDONLY);
        void *p = fd >= 0 ? mmap(nullptr, size, prot, flags, fd, 0) : MAP_FAILED;
        data = p == MAP_FAILED ? nullptr : static_cast<char *>(p);
    }
    ~Mapping()
    {
        if (data)
            munmap(data, size);
        if (fd >= 0)
            close(fd);
    }
    // Reads every page; true when page i holds the byte i throughout its first bytes.
    bool touchAndCheck() const
    {
        const size_t page = size / kPages;
        bool ok = true;
        // Looks at the first and last byte of each page, which brings the page into memory. It
        // stops reading at the first mismatch, so only a true result means that all pages were
        // touched.
        for (size_t i = 0; i < kPages; ++i)
            ok = ok && data[i * page] == char(i) && data[i * page + page - 1] == char(i);
        return ok;
    }
};

} // namespace

class tst_mappedpages : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void releasesReadOnlyMappingsOfTheFolder_data();
    void releasesReadOnlyMappingsOfTheFolder();
    void leavesWritableAndOtherMappings();
};

void tst_mappedpages::parse_data()
{
    QTest::addColumn<QByteArray>("maps");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("firstPath");
    QTest::addColumn<bool>("firstWritable");
    QTest::addColumn<quint64>("firstStart");
    QTest::addColumn<quint64>("firstEnd");

    QTest::newRow("read-only shared file")
        << QByteArray("7f353d000000-7f353feed000 r--s 00000000 fe:00 1067455    "
                      "/var/lib/mecab/dic/ipadic-utf8/sys.dic\n")
        << 1 << QByteArray("/var/lib/mecab/dic/ipadic-utf8/sys.dic") << false
        << quint64(0x7f353d000000) << quint64(0x7f353feed000);
    // Only the last line names a file. Its path holds a blank, so the path has to run to the end
    // of the line.
    QTest::newRow("anonymous, heap and stack left out")
        << QByteArray("00400000-00401000 rw-p 00000000 00:00 0\n"
                      "01000000-02000000 rw-p 00000000 00:00 0          [heap]\n"
                      "7ffc0000-7ffd0000 rw-p 00000000 00:00 0          [stack]\n"
                      "7f0000001000-7f0000002000 rw-p 00001000 08:01 42 /tmp/a b.dat\n")
        << 1 << QByteArray("/tmp/a b.dat") << true << quint64(0x7f0000001000)
        << quint64(0x7f0000002000);
    // Skipped in turn: an address that is not hexadecimal, an end before the start, a range
    // without a dash and an empty line. The good line after them still has to be found.
    QTest::newRow("malformed lines skipped")
        << QByteArray("zz-yy r--s 0 0 1 /x\n"
                      "1000-0800 r--s 0 0 1 /backwards\n"
                      "1000 r--s 0 0 1 /nodash\n"
                      "\n"
                      "2000-3000 r--p 00000000 08:01 7 /usr/lib/libx.so\n")
        << 1 << QByteArray("/usr/lib/libx.so") << false << quint64(0x2000) << quint64(0x3000);
    QTest::newRow("empty") << QByteArray() << 0 << QByteArray() << false << quint64(0)
                           << quint64(0);
}

void tst_mappedpages::parse()
{
    QFETCH(QByteArray, maps);
    QFETCH(int, count);
    const QList<FileMapping> got = sound::ParseFileMappings(maps);
    QCOMPARE(got.size(), count);
    // There is no first entry to compare, so the other columns of such a row go unused.
    if (count == 0)
        return;
    QTEST(got[0].path, "firstPath");
    QTEST(got[0].writable, "firstWritable");
    QTEST(quint64(got[0].start), "firstStart");
    QTEST(quint64(got[0].end), "firstEnd");
}

void tst_mappedpages::releasesReadOnlyMappingsOfTheFolder_data()
{
    QTest::addColumn<bool>("byFolder");
    QTest::addColumn<int>("flags");
    QTest::newRow("folder, shared") << true << int(MAP_SHARED);
    QTest::newRow("file, shared") << false << int(MAP_SHARED);
    QTest::newRow("folder, private") << true << int(MAP_PRIVATE);
}

// Takes the pages through a full round: all in memory, none after the release, all back after
// reading again.
void tst_mappedpages::releasesReadOnlyMappingsOfTheFolder()
{
    QFETCH(bool, byFolder);
    QFETCH(int, flags);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = makeFile(dir.filePath(QStringLiteral("sys.dic")));
    QVERIFY(!path.isEmpty());
    const Mapping m(path, PROT_READ, flags);
    QVERIFY(m.data);
    // Pages are loaded on reading, so all are touched before their number is compared.
    QVERIFY(m.touchAndCheck());
    const qint64 page = sysconf(_SC_PAGESIZE) / 1024;
    // With pages of 4 kB this is 64 times 4, or 256 kB.
    QCOMPARE(residentKb(m.data), qint64(kPages) * page);

    QCOMPARE(sound::ReleaseMappedPages({byFolder ? dir.path() : path}), 1);
    // 0 and not -1: the pages are gone but the mapping itself is still there.
    QCOMPARE(residentKb(m.data), qint64(0));
    // Mapped again from the file on the next reading, unchanged.
    QVERIFY(m.touchAndCheck());
    QCOMPARE(residentKb(m.data), qint64(kPages) * page);
}

void tst_mappedpages::leavesWritableAndOtherMappings()
{
    QTemporaryDir dir, other;
    QVERIFY(dir.isValid() && other.isValid());
    // Lies in the folder that is released, so only its being writable can keep it from being
    // counted.
    const Mapping written(makeFile(dir.filePath(QStringLiteral("w.dat"))), PROT_READ | PROT_WRITE,
                          MAP_PRIVATE);
    // Read-only like those that are released, but its folder is not named in the call below, only
    // a file in it that does not exist.
    const Mapping elsewhere(makeFile(other.filePath(QStringLiteral("r.dat"))), PROT_READ,
                            MAP_SHARED);
    QVERIFY(written.data && elsewhere.data);
    QVERIFY(elsewhere.touchAndCheck());
    // A private change exists only in this mapping's pages.
    const size_t page = written.size / kPages;
    // 0x55 is 85, above the highest byte in the file, 63, so a page read afresh from the file
    // could not pass for a changed one.
    for (size_t i = 0; i < kPages; ++i)
        written.data[i * page] = char(0x55);

    QCOMPARE(sound::ReleaseMappedPages({dir.path(), other.filePath(QStringLiteral("none"))}), 0);
    for (size_t i = 0; i < kPages; ++i)
        QCOMPARE(written.data[i * page], char(0x55));
    const qint64 kb = qint64(kPages) * sysconf(_SC_PAGESIZE) / 1024;
    // Still fully in memory, so it was left alone and not merely left out of the count.
    QCOMPARE(residentKb(elsewhere.data), kb);
    QCOMPARE(sound::ReleaseMappedPages({}), 0);
}

QTEST_GUILESS_MAIN(tst_mappedpages)
#include "tst_mappedpages.moc"
