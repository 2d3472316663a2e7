/*
 * Hands settings bytes to one worker thread through a single slot guarded by m_mutex. write()
 * fills the slot and wakes run(), which writes it to disk and posts finished() to the owner's
 * thread.
 */
#include "SettingsWriter.h"

#include <QMetaObject>

namespace settings {

// The thread starts here, so m_thread must stay declared after everything run() uses.
SettingsWriter::SettingsWriter(WriteFunction write, QObject *parent)
    : QObject(parent)
    , m_write(std::move(write))
    , m_thread([this] { run(); })
{}

SettingsWriter::~SettingsWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    // What is queued is still written: the settings asked for are never dropped.
    m_thread.join();
}

quint64 SettingsWriter::write(const QString &path, QByteArray bytes)
{
    quint64 number;
    {
        const std::lock_guard lock(m_mutex);
        m_path = path;
        m_bytes = std::move(bytes);
        number = ++m_asked;
        m_queued = number;
    }
    m_wake.notify_one();
    return number;
}

void SettingsWriter::waitForIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_written == m_asked; });
}

void SettingsWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_queued != 0 || m_stopping; });
        // Looks at the slot, not at m_stopping, so a request queued before destruction is still
        // written.
        if (m_queued == 0)
            return;
        const quint64 number = m_queued;
        const QString path = m_path;
        const QByteArray bytes = std::move(m_bytes);
        m_queued = 0;
        // Unlocked during the disk write, so requests 2 and 3 arriving during 1 leave only 3 to
        // write.
        lock.unlock();
        const std::optional<codec::FileError> error = m_write(path, bytes);
        QMetaObject::invokeMethod(
            this, [this, number, error] { emit finished(number, error); }, Qt::QueuedConnection);
        lock.lock();
        m_written = number;
        m_idle.notify_all();
    }
}

} // namespace settings
