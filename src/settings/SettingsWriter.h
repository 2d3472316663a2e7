#pragma once
// Writes the settings file on a thread of its own, so that the disk's flush never holds up
// the user-interface thread. One write runs at a time; a write asked for while another waits
// takes the waiting one's place (the newer settings supersede it), so two writes never race
// and the file always ends as the last one asked for. finished() arrives on the thread that
// owns the writer; the destructor waits for whatever is still asked for to reach the disk.

#include <QByteArray>
#include <QObject>
#include <QString>

#include "codec/SafeFile.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace settings {

class SettingsWriter : public QObject
{
    Q_OBJECT
public:
    using WriteFunction =
        std::function<std::optional<codec::FileError>(const QString &, QByteArrayView)>;

    // write: how the bytes reach the disk (tests give one they can hold up).
    explicit SettingsWriter(WriteFunction write = &codec::WriteFileAtomically,
                            QObject *parent = nullptr);
    ~SettingsWriter() override;

    // Asks for bytes to be written to path; returns the request's number (counting from 1).
    quint64 write(const QString &path, QByteArray bytes);
    // Blocks until every request asked for so far has ended.
    void waitForIdle();

signals:
    // A write ended; it covers every request up to number `upTo` (the ones it superseded).
    // error is empty on success.
    void finished(quint64 upTo, const std::optional<codec::FileError> &error);

private:
    void run();

    WriteFunction m_write;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    QString m_path;
    QByteArray m_bytes;
    quint64 m_asked = 0;   // the last request's number
    quint64 m_queued = 0;  // the waiting request's number; 0: none waits
    quint64 m_written = 0; // the last request that has ended
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace settings
