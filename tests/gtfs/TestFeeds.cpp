/*
 * Makes small feeds as a map from table name to CSV bytes and stores them in a folder or a zip
 * archive. Line computes the tables, WriteFolder and WriteZip take such a map, and ZipBytes goes
 * through WriteZip and a temporary file to give the archive in memory. A caller can change or
 * remove tables in the map between the two steps.
 */
#include "TestFeeds.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

namespace testfeeds {

Files Line(int stops)
{
    QByteArray s = "stop_id,stop_name,zone_id\n";
    QByteArray st = "trip_id,stop_id,stop_sequence\n";
    QByteArray tr =
        "table_name,field_name,language,translation,record_id,record_sub_id,field_value\n";
    for (int i = 1; i <= stops; ++i) {
        const QByteArray n = QByteArray::number(i);
        s += "S" + n + ",停留所" + n + ",Z" + n + "\n";
        st += "T1,S" + n + "," + QByteArray::number(i * 10) + "\n";
        tr += "stops,stop_name,ja-Hrkt,ていりゅうじょ" + n + ",S" + n + ",,\n";
    }
    QByteArray fa = "fare_id,price\n";
    QByteArray fr = "fare_id,origin_id,destination_id\n";
    // Fd is the price for d stops of travel: with 3 stops, F1 is 110 and F2 is 120, and the pairs
    // 1-2, 1-3 and 2-3 take F1, F2 and F1. One stop leaves both tables with just a header.
    for (int d = 1; d < stops; ++d)
        fa += "F" + QByteArray::number(d) + "," + QByteArray::number(100 + 10 * d) + "\n";
    for (int a = 1; a <= stops; ++a)
        for (int b = a + 1; b <= stops; ++b)
            fr += "F" + QByteArray::number(b - a) + ",Z" + QByteArray::number(a) + ",Z" +
                  QByteArray::number(b) + "\n";
    return {
        {QStringLiteral("agency.txt"), "agency_id,agency_name\nA1,テストバス\n"},
        {QStringLiteral("stops.txt"), s},
        {QStringLiteral("routes.txt"), "route_id,route_long_name\nR1,テスト線\n"},
        {QStringLiteral("trips.txt"), "route_id,trip_id\nR1,T1\n"},
        {QStringLiteral("stop_times.txt"), st},
        {QStringLiteral("fare_attributes.txt"), fa},
        {QStringLiteral("fare_rules.txt"), fr},
        {QStringLiteral("translations.txt"), tr},
    };
}

bool WriteFolder(const QString &folder, const Files &files)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const auto &[name, bytes] : files) {
        QFile f(QDir(folder).filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

bool WriteZip(const QString &path, const Files &files)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return false;
    for (const auto &[name, bytes] : files) {
        // libzip copies nothing until it writes the archive: keep the bytes alive until then.
        void *copy = malloc(size_t(bytes.size()) + 1);
        memcpy(copy, bytes.constData(), size_t(bytes.size()));
        // The last argument hands the copy to libzip, which frees it along with the source. The
        // spare byte asked of malloc keeps an empty table from being a request for 0 bytes.
        zip_source_t *src = zip_source_buffer(z, copy, zip_uint64_t(bytes.size()), 1);
        // zip_file_add takes over the source only when it succeeds; after a failure it is still
        // ours to free, and zip_discard drops the archive unwritten.
        if (!src || zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    // The archive is written here, so errors of compressing or storing show up in this result.
    return zip_close(z) == 0;
}

QByteArray ZipBytes(const Files &files)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("feed.zip"));
    if (!WriteZip(path, files))
        return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace testfeeds
