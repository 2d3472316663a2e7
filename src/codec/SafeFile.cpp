#include "SafeFile.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace codec {
namespace {

QString systemReason(int error)
{
    return qt_error_string(error);
}

FileError makeError(FileError::Kind kind, const QString &path, const QString &reason)
{
    FileError e;
    e.kind = kind;
    e.file = path;
    e.message = reason;
    return e;
}

QString kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("デバイス");
    if (S_ISSOCK(mode))
        return QStringLiteral("ソケット");
    return QStringLiteral("特殊なファイル");
}

// An open descriptor of a regular file, or the error. O_NONBLOCK keeps the open of a FIFO
// from waiting for a writer; the type is checked on the descriptor itself, so a link swapped
// in between cannot slip past.
std::variant<int, FileError> openRegular(const QString &path, struct stat *st)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int e = errno;
        return makeError(e == ENOENT ? FileError::Kind::Missing : FileError::Kind::Unreadable, path,
                         systemReason(e));
    }
    if (::fstat(fd, st) != 0) {
        const int e = errno;
        ::close(fd);
        return makeError(FileError::Kind::Unreadable, path, systemReason(e));
    }
    if (!S_ISREG(st->st_mode)) {
        ::close(fd);
        // A folder has the system's own words; a FIFO or a device has none.
        return makeError(
            FileError::Kind::NotRegular, path,
            S_ISDIR(st->st_mode)
                ? systemReason(EISDIR)
                : QStringLiteral("通常のファイルではありません（%1）").arg(kindOf(st->st_mode)));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

FileError tooLarge(const QString &path, qint64 maxBytes)
{
    return makeError(FileError::Kind::TooLarge, path,
                     QStringLiteral("大きすぎます（上限 %1 バイト）").arg(maxBytes));
}

bool writeAll(int fd, const char *data, qint64 size, int *error)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        if (n == 0) {
            *error = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

struct Temp
{
    QString target;
    QByteArray targetNative;
    QByteArray tempNative;
};

// The file a write to path lands in: a link's target, so the link stays a link.
QString writeTarget(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        // Through every link of a chain; a dangling link is written at what it names.
        const QString canonical = info.canonicalFilePath();
        const QString target = canonical.isEmpty() ? info.symLinkTarget() : canonical;
        if (!target.isEmpty())
            return target;
    }
    return path;
}

// What stands at path's target if it is neither a regular file nor nothing.
std::optional<FileError> refusedTarget(const QString &path)
{
    struct stat st;
    const QByteArray target = QFile::encodeName(writeTarget(path));
    if (::stat(target.constData(), &st) != 0 || S_ISREG(st.st_mode))
        return std::nullopt;
    return makeError(
        FileError::Kind::Unwritable, path,
        S_ISDIR(st.st_mode)
            ? systemReason(EISDIR)
            : QStringLiteral("通常のファイルではありません（%1）").arg(kindOf(st.st_mode)));
}

// A new temporary file beside path's target, open for writing in *fd.
std::variant<Temp, FileError> openTemp(const QString &path, int *fd)
{
    Temp t;
    t.target = writeTarget(path);
    t.targetNative = QFile::encodeName(t.target);
    const QFileInfo info(t.target);
    const QString folder = info.absolutePath();

    struct stat old;
    const bool hadOld = ::stat(t.targetNative.constData(), &old) == 0 && S_ISREG(old.st_mode);
    *fd = -1;
    for (int attempt = 0; *fd < 0 && attempt < 100; ++attempt) {
        const QString name =
            QStringLiteral(".%1.%2.tmp")
                .arg(info.fileName())
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        t.tempNative = QFile::encodeName(folder + u'/' + name);
        *fd = ::open(t.tempNative.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (*fd < 0 && errno != EEXIST && errno != EINTR)
            break;
    }
    if (*fd < 0)
        return makeError(FileError::Kind::Unwritable, path, systemReason(errno));

    // The old file's permissions are kept where they can be; the data matter more.
    if (hadOld)
        (void)::fchmod(*fd, old.st_mode & 07777);
    return t;
}

// Synced and closed; on a failure the temporary file is gone. error: a failed write's errno.
std::optional<FileError> closeTemp(const QString &path, const QByteArray &tempNative, int fd,
                                   int error)
{
    bool ok = error == 0;
    if (ok && ::fsync(fd) != 0) {
        error = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (ok)
        return std::nullopt;
    ::unlink(tempNative.constData());
    return makeError(FileError::Kind::Unwritable, path, systemReason(error));
}

std::variant<Temp, FileError> writeTemp(const QString &path, QByteArrayView bytes)
{
    int fd;
    auto opened = openTemp(path, &fd);
    if (std::holds_alternative<FileError>(opened))
        return opened;
    const Temp &t = std::get<Temp>(opened);
    int error = 0;
    writeAll(fd, bytes.data(), bytes.size(), &error);
    if (auto e = closeTemp(path, t.tempNative, fd, error))
        return *e;
    return opened;
}

void syncFolder(const QByteArray &fileNative)
{
    const QByteArray folder =
        QFile::encodeName(QFileInfo(QFile::decodeName(fileNative)).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// refuse: more than maxBytes is an error; else only the first maxBytes are read.
std::variant<QByteArray, FileError> readBounded(const QString &path, qint64 maxBytes, bool refuse,
                                                qint64 *fileSize)
{
    struct stat st;
    auto opened = openRegular(path, &st);
    if (auto *e = std::get_if<FileError>(&opened))
        return *e;
    const int fd = std::get<int>(opened);
    if (fileSize)
        *fileSize = st.st_size;
    if (refuse && st.st_size > maxBytes) {
        ::close(fd);
        return tooLarge(path, maxBytes);
    }
    // Read to the end even when the size was stale: one byte past the bound refuses it.
    const qint64 cap = refuse ? maxBytes + 1 : maxBytes;
    QByteArray bytes;
    bytes.resize(qsizetype(qMin<qint64>(st.st_size + 1, cap)));
    qint64 done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done == cap)
                break;
            bytes.resize(qsizetype(qMin<qint64>(qMax<qint64>(done * 2, 4096), cap)));
        }
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            return makeError(FileError::Kind::Unreadable, path, systemReason(e));
        }
        if (n == 0)
            break;
        done += n;
    }
    ::close(fd);
    if (refuse && done > maxBytes)
        return tooLarge(path, maxBytes);
    bytes.resize(qsizetype(done));
    return bytes;
}

} // namespace

std::variant<QByteArray, FileError> ReadRegularFile(const QString &path, qint64 maxBytes)
{
    return readBounded(path, maxBytes, true, nullptr);
}

std::variant<QByteArray, FileError> ReadRegularFileHead(const QString &path, qint64 maxBytes,
                                                        qint64 *fileSize)
{
    return readBounded(path, maxBytes, false, fileSize);
}

std::optional<FileError> OpenRegularFile(const QString &path, QFile &file)
{
    struct stat st;
    auto opened = openRegular(path, &st);
    if (auto *e = std::get_if<FileError>(&opened))
        return *e;
    const int fd = std::get<int>(opened);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const QString why = file.errorString();
        ::close(fd);
        return makeError(FileError::Kind::Unreadable, path, why);
    }
    return std::nullopt;
}

std::optional<FileError> CheckRegularFile(const QString &path, qint64 maxBytes)
{
    struct stat st;
    auto opened = openRegular(path, &st);
    if (auto *e = std::get_if<FileError>(&opened))
        return *e;
    ::close(std::get<int>(opened));
    if (st.st_size > maxBytes)
        return tooLarge(path, maxBytes);
    return std::nullopt;
}

std::optional<FileError> WriteFileAtomically(const QString &path, QByteArrayView bytes)
{
    AtomicFileSet one;
    one.add(path, bytes.toByteArray());
    return one.commit();
}

void AtomicFileSet::add(const QString &path, const QByteArray &bytes)
{
    m_items.push_back({path, bytes});
}

std::optional<FileError> AtomicFileSet::commit()
{
    const std::vector<Item> items = std::exchange(m_items, {});
    // A folder where a file should go would refuse its rename only after the others had
    // taken their places.
    // A device or a FIFO there is never renamed over: as root that would put a plain file in
    // the place of /dev/null.
    for (const Item &item : items) {
        if (auto e = refusedTarget(item.path))
            return e;
    }
    std::vector<Temp> temps;
    // A second name for each old file; "" where there is none, or where the file system
    // would not give one.
    std::vector<QByteArray> backups;
    std::vector<bool> hadOld;
    const auto dropAll = [&] {
        for (const Temp &t : temps)
            ::unlink(t.tempNative.constData());
        for (const QByteArray &b : backups) {
            if (!b.isEmpty())
                ::unlink(b.constData());
        }
    };
    for (const Item &item : items) {
        auto written = writeTemp(item.path, item.bytes);
        if (auto *e = std::get_if<FileError>(&written)) {
            dropAll();
            return *e;
        }
        temps.push_back(std::get<Temp>(std::move(written)));
    }
    // Every file is whole on disk. The old files keep a second name until all are in place,
    // so that a rename refused halfway puts back the ones already done (where the file
    // system has hard links; a rename within one folder seldom fails).
    for (const Temp &t : temps) {
        struct stat st;
        hadOld.push_back(::lstat(t.targetNative.constData(), &st) == 0);
        QByteArray backup = t.tempNative + ".old";
        if (!hadOld.back() || ::link(t.targetNative.constData(), backup.constData()) != 0)
            backup.clear();
        backups.push_back(backup);
    }
    for (size_t i = 0; i < temps.size(); ++i) {
        if (::rename(temps[i].tempNative.constData(), temps[i].targetNative.constData()) == 0)
            continue;
        const int e = errno;
        for (size_t j = 0; j < i; ++j) {
            if (!backups[j].isEmpty())
                ::rename(backups[j].constData(), temps[j].targetNative.constData());
            else if (!hadOld[j])
                ::unlink(temps[j].targetNative.constData());
        }
        dropAll();
        return makeError(FileError::Kind::Unwritable, temps[i].target, systemReason(e));
    }
    for (const QByteArray &b : backups) {
        if (!b.isEmpty())
            ::unlink(b.constData());
    }
    for (const Temp &t : temps)
        syncFolder(t.targetNative);
    return std::nullopt;
}

AtomicFileWriter::AtomicFileWriter(const QString &path)
    : m_path(path)
{}

AtomicFileWriter::~AtomicFileWriter()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_tempNative.constData());
    }
}

std::optional<FileError> AtomicFileWriter::open()
{
    if (m_error || m_fd >= 0)
        return m_error;
    // Refused at the first piece, not after the whole file is made.
    m_error = refusedTarget(m_path);
    if (m_error)
        return m_error;
    auto opened = openTemp(m_path, &m_fd);
    if (auto *e = std::get_if<FileError>(&opened))
        m_error = *e;
    else {
        const Temp &t = std::get<Temp>(opened);
        m_target = t.target;
        m_targetNative = t.targetNative;
        m_tempNative = t.tempNative;
    }
    return m_error;
}

std::optional<FileError> AtomicFileWriter::write(QByteArrayView bytes)
{
    if (open())
        return m_error;
    int error = 0;
    if (!writeAll(m_fd, bytes.data(), bytes.size(), &error))
        m_error = closeTemp(m_path, m_tempNative, std::exchange(m_fd, -1), error);
    return m_error;
}

std::optional<FileError> AtomicFileWriter::commit()
{
    if (open())
        return m_error;
    m_error = closeTemp(m_path, m_tempNative, std::exchange(m_fd, -1), 0);
    if (m_error)
        return m_error;
    m_error = refusedTarget(m_path);
    if (!m_error && ::rename(m_tempNative.constData(), m_targetNative.constData()) != 0)
        m_error = makeError(FileError::Kind::Unwritable, m_target, systemReason(errno));
    if (m_error) {
        ::unlink(m_tempNative.constData());
        return m_error;
    }
    syncFolder(m_targetNative);
    return std::nullopt;
}

void IgnoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace codec
