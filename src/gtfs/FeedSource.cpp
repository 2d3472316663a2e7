#include "FeedSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>
#include <memory>

namespace gtfs {

namespace {

struct ZipCloser
{
    void operator()(zip_t *z) const { zip_discard(z); }
};

QString zipMessage(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

Result<FeedFiles> readZip(zip_t *z, const QString &label, const QStringList &names)
{
    FeedFiles files;
    const zip_int64_t count = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw)
            continue;
        const QString entry = QString::fromUtf8(raw);
        QString wanted;
        for (const QString &n : names) {
            if (entry.compare(n, Qt::CaseInsensitive) == 0) {
                wanted = n;
                break;
            }
        }
        if (wanted.isEmpty() || files.count(wanted))
            continue;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return Error{label,
                         0,
                         {},
                         QStringLiteral("%1 の大きさが読めません（%2）。")
                             .arg(entry, zipMessage(zip_get_error(z)))};
        if (st.size > zip_uint64_t(kMaxFileBytes))
            return Error{label, 0, {}, QStringLiteral("%1 が大きすぎます。").arg(entry)};
        std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> f(zip_fopen_index(z, zip_uint64_t(i), 0),
                                                             zip_fclose);
        if (!f)
            return Error{
                label,
                0,
                {},
                QStringLiteral("%1 を開けません（%2）。").arg(entry, zipMessage(zip_get_error(z)))};
        // Grown as the data arrives, not from the size the archive claims.
        QByteArray bytes;
        bytes.reserve(qsizetype(std::min<zip_uint64_t>(st.size, 1 << 24)));
        char chunk[1 << 16];
        for (;;) {
            const zip_int64_t n = zip_fread(f.get(), chunk, sizeof chunk);
            if (n < 0)
                return Error{label,
                             0,
                             {},
                             QStringLiteral("%1 を読めません（%2）。")
                                 .arg(entry, zipMessage(zip_file_get_error(f.get())))};
            if (n == 0)
                break;
            if (bytes.size() + n > kMaxFileBytes)
                return Error{label, 0, {}, QStringLiteral("%1 が大きすぎます。").arg(entry)};
            bytes.append(chunk, qsizetype(n));
        }
        if (zip_uint64_t(bytes.size()) != st.size)
            return Error{
                label, 0, {}, QStringLiteral("%1 の大きさが書庫の目録と合いません。").arg(entry)};
        files.emplace(wanted, std::move(bytes));
    }
    return files;
}

Result<FeedFiles> readFolder(const QString &path, const QStringList &names)
{
    FeedFiles files;
    const QDir dir(path);
    const QStringList present = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &n : names) {
        QString found;
        for (const QString &p : present) {
            if (p == n) {
                found = p;
                break;
            }
            if (found.isEmpty() && p.compare(n, Qt::CaseInsensitive) == 0)
                found = p;
        }
        if (found.isEmpty())
            continue;
        QFile f(dir.filePath(found));
        if (!f.open(QIODevice::ReadOnly))
            return Error{found, 0, {}, QStringLiteral("開けません（%1）。").arg(f.errorString())};
        if (f.size() > kMaxFileBytes)
            return Error{found, 0, {}, QStringLiteral("大きすぎます。")};
        QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError)
            return Error{found, 0, {}, QStringLiteral("読めません（%1）。").arg(f.errorString())};
        files.emplace(n, std::move(bytes));
    }
    return files;
}

} // namespace

Result<FeedFiles> ReadFeedFiles(const QString &path, const QStringList &names)
{
    const QFileInfo info(path);
    if (info.isDir())
        return readFolder(path, names);
    if (!info.exists())
        return Error{path, 0, {}, QStringLiteral("フォルダーもファイルもありません。")};
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> z(
        zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
    if (!z) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString why = zipMessage(&error);
        zip_error_fini(&error);
        return Error{path, 0, {}, QStringLiteral("zip 書庫として開けません（%1）。").arg(why)};
    }
    return readZip(z.get(), path, names);
}

Result<FeedFiles> ReadZipFiles(const QByteArray &zip, const QString &label,
                               const QStringList &names)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *src =
        zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &error);
    if (!src) {
        zip_error_fini(&error);
        return Error{label, 0, {}, QStringLiteral("zip 書庫を読めません。")};
    }
    std::unique_ptr<zip_t, ZipCloser> z(zip_open_from_source(src, ZIP_RDONLY, &error));
    if (!z) {
        zip_source_free(src);
        const QString why = zipMessage(&error);
        zip_error_fini(&error);
        return Error{label, 0, {}, QStringLiteral("zip 書庫として開けません（%1）。").arg(why)};
    }
    zip_error_fini(&error);
    return readZip(z.get(), label, names);
}

} // namespace gtfs
