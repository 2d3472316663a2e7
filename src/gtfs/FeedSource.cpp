/*
 * Opens a feed from a folder, a zip archive or bytes in memory and hands out its tables as pulls,
 * under a limit per file and a budget for the whole feed. Open(), OpenZip() and FromFiles() choose
 * a subclass whose openRaw() finds the table through pick() and returns a plain pull; open() wraps
 * that pull with the counting. A table that is absent is an empty optional, not an error. Charges
 * are kept by name in m_charged and summed in m_used. The pulls from open() refer back to their
 * source, so the source must outlive them.
 */
#include "FeedSource.h"

#include <QDir>
#include <QFile>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gtfs {

QString BudgetText(qint64 bytes)
{
    // Only whole multiples are shown in MiB, so no limit is rounded: 3145728 gives "3 MiB",
    // 1500000 and 0 are given in bytes.
    if (bytes > 0 && bytes % (qint64(1) << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    return QStringLiteral("%1 バイト").arg(bytes);
}

FeedSource::~FeedSource() = default;

QString FeedSource::overBudget() const
{
    return QStringLiteral("フィードの文字が上限の %1 を超えます（ここまでで読むのを止めました）。")
        .arg(BudgetText(m_budget));
}

Result<std::optional<TextPull>> FeedSource::open(const QString &name, qint64 *size, Tally *tally)
{
    // Stays -1 when openRaw() does not get as far as a size, for instance for an absent table.
    // *size is set in that case as well.
    qint64 known = -1;
    auto raw = openRaw(name, &known);
    if (size)
        *size = known;
    // An error or an absent table goes back as it is; there is nothing to count.
    if (std::holds_alternative<Error>(raw) || !std::get<std::optional<TextPull>>(raw))
        return raw;
    TextPull pull = std::move(*std::get<std::optional<TextPull>>(raw));
    // Counted per table, so reading a table twice (its lines first, then its rows) costs
    // the budget once.
    auto read = std::make_shared<qint64>(0);
    // Bytes are counted after they have arrived, so the piece that crosses a limit is already in
    // buf when -1 is returned, and the caller has to discard it. The count goes by what was read,
    // not by the size reported on opening.
    return std::optional<TextPull>([this, name, read, tally, pull = std::move(pull)](
                                       char *buf, qint64 n, QString *why) -> qint64 {
        const qint64 k = pull(buf, n, why);
        if (k <= 0)
            return k;
        *read += k;
        if (*read > kMaxFileBytes) {
            *why =
                QStringLiteral("%1 を超えるファイルは読めません。").arg(BudgetText(kMaxFileBytes));
            return -1;
        }
        // With a tally the shared m_used and m_charged are left alone, and the tally by itself is
        // held against the whole budget. What other tables have used is only taken into account
        // when charge() books the tally. The tally must live as long as the pull.
        if (tally) {
            // The maximum rather than a sum, so a second pass with the same tally adds nothing
            // until it gets further than the first.
            tally->bytes = std::max(tally->bytes, *read);
            if (tally->bytes > m_budget) {
                *why = overBudget();
                return -1;
            }
            return k;
        }
        qint64 &charged = m_charged[name];
        // Only bytes beyond the furthest point reached so far are charged. If a first pass read
        // 100 bytes, a second pass adds nothing for its first 100 and starts to charge at byte
        // 101.
        if (*read > charged) {
            m_used += *read - charged;
            charged = *read;
        }
        if (m_used > m_budget) {
            *why = overBudget();
            return -1;
        }
        return k;
    });
}

std::optional<QString> FeedSource::charge(const QString &name, const Tally &tally)
{
    qint64 &charged = m_charged[name];
    // Books just the part of the tally not charged yet, so calling this twice with the same tally
    // costs the budget once. The charge stays booked even when it goes over the budget and the
    // message is returned.
    if (tally.bytes > charged) {
        m_used += tally.bytes - charged;
        charged = tally.bytes;
    }
    if (m_used > m_budget)
        return overBudget();
    return std::nullopt;
}

qint64 FeedSource::room(const QString &name) const
{
    const auto it = m_charged.find(name);
    // What this table has already been charged is added back, since reading it again is free up to
    // there. With a budget of 100 and 60 used, 20 of them by this table, the room is 60. The
    // result is negative once the other tables alone exceed the budget.
    return m_budget - m_used + (it == m_charged.end() ? 0 : it->second);
}

Result<std::optional<QByteArray>> FeedSource::readAll(const QString &name)
{
    auto r = open(name);
    if (auto *e = std::get_if<Error>(&r))
        return *e;
    auto &pull = std::get<std::optional<TextPull>>(r);
    // An absent table is passed on as an empty optional, which keeps it apart from a table of zero
    // bytes.
    if (!pull)
        return std::optional<QByteArray>();
    QByteArray bytes;
    QString why;
    for (;;) {
        // Keeps the room offered to the pull above zero, because a pull asked for no bytes returns
        // 0 and that would be taken for the end. Doubling keeps the number of copies low for a
        // large table.
        if (bytes.capacity() - bytes.size() < (1 << 16))
            bytes.reserve(std::max<qsizetype>(bytes.size() * 2, 1 << 16));
        const qsizetype at = bytes.size();
        // The array is stretched over its whole capacity so the pull can write straight into it,
        // then cut back to what arrived. A negative n is taken as 0 there, so the size stays valid
        // on an error too.
        bytes.resize(bytes.capacity());
        const qint64 n = (*pull)(bytes.data() + at, bytes.size() - at, &why);
        bytes.resize(at + std::max<qint64>(n, 0));
        if (n < 0)
            return Error{name, 0, {}, why};
        if (n == 0)
            break;
    }
    return std::optional<QByteArray>(std::move(bytes));
}

namespace {

QString zipMessage(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

QString zipMessage(int code)
{
    // The text is copied into a QString before zip_error_fini(), which may free the string it came
    // from.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString why = zipMessage(&error);
    zip_error_fini(&error);
    return why;
}

// Opens a path for reading only when it is a regular file (links followed). A FIFO opened
// without O_NONBLOCK would wait for a writer, and a device has no end: both are refused
// before any read.
int openRegular(const QString &path, QString *why, qint64 *size = nullptr)
{
    // The descriptor returned belongs to the caller, who has to close it or hand it on.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *why =
            QStringLiteral("開けません（%1）。").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    // The type is read from the open descriptor, not from the path, so the file checked is the one
    // that will be read even if the name is replaced in between.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = S_ISDIR(st.st_mode) ? QStringLiteral("フォルダーです。ファイルではありません。")
                                   : QStringLiteral("通常のファイルではありません（FIFO "
                                                    "やデバイスなどは読みません）。");
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // By now the descriptor is blocking again, as O_NONBLOCK was only wanted for the opening
    // itself.
    if (size)
        *size = qint64(st.st_size);
    return fd;
}

// Of the names present, the one meant by `wanted`: the exact name, else one that differs
// only in letter case; two such names give a warning.
QString pick(const QStringList &present, const QString &wanted, QStringList *warnings)
{
    QStringList matches;
    for (const QString &p : present) {
        if (p.compare(wanted, Qt::CaseInsensitive) == 0)
            matches << p;
    }
    if (matches.isEmpty())
        return {};
    // Without an exact match the first one in the order of `present` is taken. If stops.txt is
    // wanted and both Stops.txt and STOPS.TXT exist, the one listed first is read and the warning
    // names it.
    const QString chosen = matches.contains(wanted) ? wanted : matches.front();
    QString note;
    if (matches.size() > 1)
        note = QStringLiteral("%1 が大文字と小文字の違いで %2 個あります（%3）。%4 を読みます。")
                   .arg(wanted)
                   .arg(matches.size())
                   .arg(matches.join(QStringLiteral("、")), chosen);
    // A table may be opened more than once, and the same note would otherwise be added each time.
    if (!note.isEmpty() && !warnings->contains(note))
        *warnings << note;
    return chosen;
}

class FolderSource : public FeedSource
{
public:
    FolderSource(const QString &path, qint64 budget)
        : FeedSource(budget)
        , m_dir(path)
    {
        // Folders, FIFOs and other special entries are listed on purpose: one that bears a table's
        // name is then refused by openRegular() with a reason instead of passing for an absent
        // table. The list is taken once, so files added later are not found.
        m_present =
            m_dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

protected:
    Result<std::optional<TextPull>> openRaw(const QString &name, qint64 *size) override
    {
        const QString found = pick(m_present, name, &m_warnings);
        if (found.isEmpty())
            return std::optional<TextPull>();
        QString why;
        const int fd = openRegular(m_dir.filePath(found), &why, size);
        if (fd < 0)
            return Error{found, 0, {}, why};
        // std::function needs a callable that can be copied, so the descriptor sits in a shared
        // pointer and is closed when the last copy of the pull goes.
        auto owned = std::shared_ptr<int>(new int(fd), [](int *f) {
            ::close(*f);
            delete f;
        });
        return std::optional<TextPull>([owned](char *buf, qint64 n, QString *why) -> qint64 {
            // A read interrupted by a signal before any byte arrived is repeated; any other
            // failure ends the pull. At the end of the file read() returns 0, which is what a pull
            // reports there.
            for (;;) {
                const ssize_t k = ::read(*owned, buf, size_t(n));
                if (k >= 0)
                    return k;
                if (errno != EINTR) {
                    *why = QStringLiteral("読めません（%1）")
                               .arg(QString::fromLocal8Bit(std::strerror(errno)));
                    return -1;
                }
            }
        });
    }

private:
    QDir m_dir;
    QStringList m_present;
};

// zip_discard() closes the archive without writing anything back, and frees the source or file
// handle the archive has taken over.
struct ZipCloser
{
    void operator()(zip_t *z) const { zip_discard(z); }
};

class ZipSource : public FeedSource
{
public:
    // Takes ownership of z. index() has to run before any table is opened, as the lists that
    // openRaw() searches are empty until then.
    ZipSource(zip_t *z, QByteArray keep, qint64 budget)
        : FeedSource(budget)
        , m_zip(z)
        , m_keep(std::move(keep))
    {}

    // Indexes the entries: the tables sit at the top level or, as when a folder is zipped,
    // in one folder; anything else is named in the refusal.
    std::optional<Error> index(const QString &label)
    {
        // Two passes: the first collects all file entries and the folders that hold one of the
        // four tables below, the second keeps the entries that lie directly in the chosen folder.
        const zip_int64_t count = zip_get_num_entries(m_zip.get(), 0);
        std::map<QString, QStringList> byFolder; // folder ("" top level) -> table names
        const QStringList tables = {QStringLiteral("stops.txt"), QStringLiteral("routes.txt"),
                                    QStringLiteral("trips.txt"), QStringLiteral("stop_times.txt")};
        std::map<QString, zip_uint64_t> seen;
        for (zip_int64_t i = 0; i < count; ++i) {
            const char *raw = zip_get_name(m_zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            if (!raw)
                continue;
            const QString entry = QString::fromUtf8(raw);
            // Entries ending in a slash are folders and hold no text.
            if (entry.endsWith(u'/'))
                continue;
            // The whole path is compared, letter case included. Names that differ only in case
            // pass here and are left to pick().
            if (!seen.try_emplace(entry, zip_uint64_t(i)).second)
                return Error{
                    label,
                    0,
                    {},
                    QStringLiteral("書庫に %1 が二つあります。どちらが正しいか決められません。")
                        .arg(Quoted(entry.toStdString()))};
            const qsizetype slash = entry.lastIndexOf(u'/');
            const QString base = entry.mid(slash + 1);
            for (const QString &t : tables) {
                if (base.compare(t, Qt::CaseInsensitive) == 0)
                    byFolder[entry.left(slash + 1)] << entry;
            }
        }
        QString folder;
        // The top level wins as soon as it holds one of the four tables, whatever the folders
        // contain. Otherwise exactly one folder may hold them, one level deep: "feed/" has one
        // slash and is taken, "a/b/" has two and is refused. With none of the tables anywhere,
        // folder stays empty and the top level is indexed.
        if (!byFolder.count(QString()) && !byFolder.empty()) {
            const QString first = byFolder.begin()->first;
            if (byFolder.size() > 1 || first.count(u'/') > 1)
                return Error{
                    label,
                    0,
                    {},
                    QStringLiteral("表が書庫の最上位にありません（%1 など）。最上位か一つの"
                                   "フォルダーに置いてください。")
                        .arg(Quoted(byFolder.begin()->second.front().toStdString()))};
            folder = first;
        }
        for (const auto &[entry, i] : seen) {
            // With folder "feed/", the entry "feed/stops.txt" is kept as "stops.txt", while
            // "feed/old/stops.txt" still has a slash after the cut and is left out.
            if (entry.startsWith(folder) && !entry.mid(folder.size()).contains(u'/')) {
                m_present << entry.mid(folder.size());
                m_index[entry.mid(folder.size())] = i;
            }
        }
        m_label = label;
        return {};
    }

    // One archive's entries share its reader, which is not safe across threads.
    bool parallelReads() const override { return false; }

protected:
    Result<std::optional<TextPull>> openRaw(const QString &name, qint64 *size) override
    {
        const QString found = pick(m_present, name, &m_warnings);
        if (found.isEmpty())
            return std::optional<TextPull>();
        // pick() returned a name out of m_present, and index() fills m_index with the same names,
        // so this lookup does not add an entry.
        const zip_uint64_t i = m_index[found];
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return Error{found,
                         0,
                         {},
                         QStringLiteral("大きさが読めません（%1）。")
                             .arg(zipMessage(zip_get_error(m_zip.get())))};
        // The size in the directory is enough to refuse a table before anything is unpacked.
        // open() applies the same limit again to the bytes that arrive.
        if (st.size > zip_uint64_t(kMaxFileBytes))
            return Error{
                found,
                0,
                {},
                QStringLiteral("%1 を超えるファイルは読めません。").arg(BudgetText(kMaxFileBytes))};
        // The deleter tests for null because it also runs when zip_fopen_index() failed and the
        // pointer is empty.
        auto f = std::shared_ptr<zip_file_t>(zip_fopen_index(m_zip.get(), i, 0), [](zip_file_t *z) {
            if (z)
                zip_fclose(z);
        });
        if (!f)
            return Error{
                found,
                0,
                {},
                QStringLiteral("開けません（%1）。").arg(zipMessage(zip_get_error(m_zip.get())))};
        // Shared by all copies of the pull, since they also share the one read position of the
        // entry.
        auto read = std::make_shared<zip_uint64_t>(0);
        *size = qint64(st.size);
        // What the archive's directory claims is checked against what arrives.
        return std::optional<TextPull>(
            [f, read, size = st.size](char *buf, qint64 n, QString *why) -> qint64 {
                // k is tested for an error before it is added, as the sum is unsigned.
                const zip_int64_t k = zip_fread(f.get(), buf, zip_uint64_t(n));
                if (k < 0) {
                    *why = QStringLiteral("読めません（%1）。")
                               .arg(zipMessage(zip_file_get_error(f.get())));
                    return -1;
                }
                *read += zip_uint64_t(k);
                // Too much is caught at once, too little only at the end. For a stated size of
                // 100, reads of 60 and 50 fail at 110, and 60 followed by 0 fails because 60 is
                // not 100.
                if (*read > size || (k == 0 && *read != size)) {
                    *why = QStringLiteral("大きさが書庫の目録と合いません。");
                    return -1;
                }
                return k;
            });
    }

private:
    std::unique_ptr<zip_t, ZipCloser> m_zip;
    QByteArray m_keep; // an archive in memory lives as long as its reader
    QString m_label;
    QStringList m_present;
    std::map<QString, zip_uint64_t> m_index;
};

class MemorySource : public FeedSource
{
public:
    MemorySource(const FeedFiles &files, qint64 budget)
        : FeedSource(budget)
        , m_files(files)
    {
        // Only the names go into the list; pick() then finds them regardless of letter case, as in
        // the other sources.
        for (const auto &[name, bytes] : files)
            m_present << name;
    }

protected:
    Result<std::optional<TextPull>> openRaw(const QString &name, qint64 *size) override
    {
        const QString found = pick(m_present, name, &m_warnings);
        if (found.isEmpty())
            return std::optional<TextPull>();
        *size = m_files.at(found).size();
        return std::optional<TextPull>(PullFrom(m_files.at(found)));
    }

private:
    FeedFiles m_files;
    QStringList m_present;
};

Result<std::unique_ptr<FeedSource>> openZip(zip_t *z, QByteArray keep, const QString &label,
                                            qint64 budget)
{
    // The source owns the archive from here on, so when index() refuses it the return also closes
    // it.
    auto source = std::make_unique<ZipSource>(z, std::move(keep), budget);
    if (auto e = source->index(label))
        return *e;
    return std::unique_ptr<FeedSource>(std::move(source));
}

Result<FeedFiles> readAll(FeedSource &source, const QStringList &names)
{
    FeedFiles files;
    // Stops at the first error and drops what was read before it. Names that are absent are left
    // out of the result, so the caller has to look for them there.
    for (const QString &n : names) {
        auto r = source.readAll(n);
        if (auto *e = std::get_if<Error>(&r))
            return *e;
        if (auto &bytes = std::get<std::optional<QByteArray>>(r))
            files.emplace(n, std::move(*bytes));
    }
    return files;
}

} // namespace

Result<std::unique_ptr<FeedSource>> FeedSource::Open(const QString &path, qint64 budget)
{
    struct stat st;
    // Links are followed, so a link to a folder is opened as a folder. A link whose target is gone
    // is reported as not there.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return Error{path, 0, {}, QStringLiteral("フォルダーもファイルもありません。")};
    if (S_ISDIR(st.st_mode))
        return std::unique_ptr<FeedSource>(std::make_unique<FolderSource>(path, budget));
    QString why;
    const int fd = openRegular(path, &why);
    if (fd < 0)
        return Error{path, 0, {}, why};
    int code = 0;
    // On success the archive takes over the descriptor, which must not be closed here any more; on
    // failure it is still ours and is closed below.
    zip_t *z = zip_fdopen(fd, 0, &code);
    if (!z) {
        ::close(fd);
        return Error{
            path, 0, {}, QStringLiteral("zip 書庫として開けません（%1）。").arg(zipMessage(code))};
    }
    return openZip(z, {}, path, budget);
}

Result<std::unique_ptr<FeedSource>> FeedSource::OpenZip(const QByteArray &zip, const QString &label,
                                                        qint64 budget)
{
    // Holds the reason for either of the two calls below. Each way out ends it with
    // zip_error_fini(), but only after its text has been taken.
    zip_error_t error;
    zip_error_init(&error);
    // The buffer is not copied, and the 0 tells libzip not to free it. Its bytes must therefore
    // stay in place for as long as the archive is open.
    zip_source_t *src =
        zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &error);
    if (!src) {
        const QString why = zipMessage(&error);
        zip_error_fini(&error);
        return Error{label, 0, {}, QStringLiteral("zip 書庫を読めません（%1）。").arg(why)};
    }
    zip_t *z = zip_open_from_source(src, ZIP_RDONLY, &error);
    if (!z) {
        // zip_open_from_source() takes the source over only when it succeeds, so after a failure
        // it has to be freed here, and after a success it must not be.
        zip_source_free(src);
        const QString why = zipMessage(&error);
        zip_error_fini(&error);
        return Error{label, 0, {}, QStringLiteral("zip 書庫として開けません（%1）。").arg(why)};
    }
    zip_error_fini(&error);
    // Passing zip on as `keep` shares the same block of bytes, because QByteArray copies share
    // their data until one is changed. That keeps the pointer given to libzip valid after the
    // caller's array is gone.
    return openZip(z, zip, label, budget);
}

std::unique_ptr<FeedSource> FeedSource::FromFiles(const FeedFiles &files, qint64 budget)
{
    return std::make_unique<MemorySource>(files, budget);
}

Result<FeedFiles> ReadFeedFiles(const QString &path, const QStringList &names, qint64 budget)
{
    auto source = FeedSource::Open(path, budget);
    if (auto *e = std::get_if<Error>(&source))
        return *e;
    // The source ends with this call. The byte arrays returned own their data, so they do not
    // depend on it. Warnings gathered in the source are not handed back.
    return readAll(*std::get<std::unique_ptr<FeedSource>>(source), names);
}

Result<FeedFiles> ReadZipFiles(const QByteArray &zip, const QString &label,
                               const QStringList &names, qint64 budget)
{
    auto source = FeedSource::OpenZip(zip, label, budget);
    if (auto *e = std::get_if<Error>(&source))
        return *e;
    // The budget covers all the names together, and an archive that goes over it returns the error
    // without the tables already read.
    return readAll(*std::get<std::unique_ptr<FeedSource>>(source), names);
}

} // namespace gtfs
