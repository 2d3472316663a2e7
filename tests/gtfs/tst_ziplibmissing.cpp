// A machine without libzip: the library is opened only when a zip is read, so the program
// starts and reads folder feeds as ever, and a zip gets a message that names the library.
// The zip readers here are given a library name that does not exist.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

#include "TestFeeds.h"
#include "gtfs/Feed.h"
#include "gtfs/FeedSource.h"
#include "gtfs/ZipLib.h"

using namespace gtfs;

namespace {

constexpr char kMissing[] = "libperumo-test-no-such-zip.so.4";

void put16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xFF)).append(char(v >> 8));
}
void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v & 0xFFFF));
    put16(b, quint16(v >> 16));
}

// A zip archive of stored (uncompressed) entries, written by hand: the library that would
// write one is the one missing here.
QByteArray StoredZip(const testfeeds::Files &files)
{
    QByteArray out, directory;
    for (const auto &[name, bytes] : files) {
        const QByteArray n = name.toUtf8();
        const quint32 crc = quint32(
            crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
        const quint32 offset = quint32(out.size());
        QByteArray common; // from "version needed" to the name's length, in both headers
        put16(common, 20);
        put16(common, 0x0800); // names in UTF-8
        put16(common, 0);      // stored
        put16(common, 0);
        put16(common, 0x21); // 1980-01-01
        put32(common, crc);
        put32(common, quint32(bytes.size()));
        put32(common, quint32(bytes.size()));
        put16(common, quint16(n.size()));
        put32(out, 0x04034b50);
        out += common;
        put16(out, 0);
        out += n + bytes;
        put32(directory, 0x02014b50);
        put16(directory, 20);
        directory += common;
        put16(directory, 0); // extra
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, offset);
        directory += n;
    }
    const quint32 at = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(files.size()));
    put16(out, quint16(files.size()));
    put32(out, quint32(directory.size()));
    put32(out, at);
    put16(out, 0);
    return out;
}

} // namespace

class tst_ZipLibMissing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void zipSaysWhy_data();
    void zipSaysWhy();
    void folderFeedUnaffected();
};

void tst_ZipLibMissing::initTestCase()
{
    SetZipLibraryName(kMissing);
}

void tst_ZipLibMissing::zipSaysWhy_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("feed from a file") << QStringLiteral("load");
    QTest::newRow("source from a file") << QStringLiteral("open");
    QTest::newRow("archive in memory") << QStringLiteral("memory");
}

void tst_ZipLibMissing::zipSaysWhy()
{
    QFETCH(QString, how);
    const QByteArray zip = StoredZip(testfeeds::Line(3));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("feed.zip"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(zip), zip.size());
    f.close();

    std::optional<Error> error;
    if (how == QLatin1String("load")) {
        auto r = LoadFeed(path);
        QVERIFY(std::holds_alternative<Error>(r));
        error = std::get<Error>(r);
    } else if (how == QLatin1String("open")) {
        auto r = FeedSource::Open(path);
        QVERIFY(std::holds_alternative<Error>(r));
        error = std::get<Error>(r);
    } else {
        auto r = FeedSource::OpenZip(zip, QStringLiteral("mem.zip"));
        QVERIFY(std::holds_alternative<Error>(r));
        error = std::get<Error>(r);
    }
    const QString text = error->text();
    QVERIFY2(text.startsWith(how == QLatin1String("memory") ? QStringLiteral("mem.zip") : path),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("libzip を開けません")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String(kMissing)), qPrintable(text));
}

void tst_ZipLibMissing::folderFeedUnaffected()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("feed"));
    QVERIFY(testfeeds::WriteFolder(folder, testfeeds::Line(3)));
    // A zip first: the failed opening leaves nothing behind that a folder would trip on.
    QVERIFY(std::holds_alternative<Error>(FeedSource::OpenZip(StoredZip(testfeeds::Line(3)), {})));
    auto r = LoadFeed(folder);
    QVERIFY2(std::holds_alternative<Feed>(r),
             std::holds_alternative<Error>(r) ? qPrintable(std::get<Error>(r).text()) : "");
    QCOMPARE(std::get<Feed>(r).stops.size(), size_t(3));
}

QTEST_GUILESS_MAIN(tst_ZipLibMissing)
#include "tst_ziplibmissing.moc"
