#pragma once
// Reading and writing whole files safely. Readers of outside input take regular files only
// (links followed) and never more than a bound, so a FIFO, a device or a folder given in a
// file's place is refused at once instead of blocking or filling memory. Writers go through a
// temporary file beside the target with every write checked, synced and renamed over the old
// file, so a full disk or a file-size limit leaves the old file byte for byte and is reported
// with the system's reason. Nothing here holds shared state: any thread may call it.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

#include "Error.h"

namespace codec {

enum class FileErrorKind { Missing, NotRegular, TooLarge, Unreadable, Unwritable };
// file: the path; message: the system's words, or what was wrong with the file; text():
// "<path>: <reason>".
using FileError = Error<FileErrorKind>;

// The whole file, at most maxBytes of it; anything but a regular file is refused without
// reading (or blocking on) it.
std::variant<QByteArray, FileError> ReadRegularFile(const QString &path, qint64 maxBytes);

// The first maxBytes of the file (all of it when shorter), for formats that ignore what
// follows their data; fileSize, when given, gets the file's whole size.
std::variant<QByteArray, FileError> ReadRegularFileHead(const QString &path, qint64 maxBytes,
                                                        qint64 *fileSize = nullptr);

// The same checks; on success the file is open for reading in `file` (for readers that
// stream and bound what they read themselves).
std::optional<FileError> OpenRegularFile(const QString &path, QFile &file);

// Whether path names a regular file (links followed) of at most maxBytes: for readers that
// hand the path to a library which opens it itself.
std::optional<FileError> CheckRegularFile(const QString &path, qint64 maxBytes);

// Writes bytes to a temporary file beside path (a link is written through to its target),
// checks every write, syncs, and renames it over path. On failure nothing at path changes,
// the temporary file is gone, and the error names path and the system's reason.
std::optional<FileError> WriteFileAtomically(const QString &path, QByteArrayView bytes);

// Several files as one unit: every file is written whole to its temporary file before any
// takes the place of its old one.
class AtomicFileSet
{
public:
    void add(const QString &path, const QByteArray &bytes);
    std::optional<FileError> commit();

private:
    struct Item
    {
        QString path;
        QByteArray bytes;
    };
    std::vector<Item> m_items;
};

// One file too large to build in memory, written piece by piece with the same checks: the
// old file stays byte for byte until commit() succeeds, and a writer given up (after an
// error, or dropped uncommitted) leaves no temporary file. The first error sticks: later
// writes and commit() return it again. commit() once.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const QString &path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    std::optional<FileError> write(QByteArrayView bytes);
    std::optional<FileError> commit();

private:
    std::optional<FileError> open();

    QString m_path;
    QByteArray m_tempNative;
    QByteArray m_targetNative;
    QString m_target;
    int m_fd = -1;
    std::optional<FileError> m_error;
};

// For a program's main(): a file-size limit then fails the write (EFBIG) instead of killing
// the process, so the program can report it.
void IgnoreFileSizeSignal();

} // namespace codec
