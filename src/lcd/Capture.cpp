#include "Capture.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QDir>
#include <QImageWriter>
#include <QPainter>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "codec/SafeFile.h"

namespace lcd {

QImage ScaleCrisp(const QImage &image, int zoom)
{
    zoom = std::clamp(zoom, 1, 4);
    if (zoom == 1 || image.isNull())
        return image;
    // FastTransformation repeats each pixel; nothing is blended.
    return image.scaled(image.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QString SavePng(const QImage &picture, const QString &path, int compression)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (compression >= 0)
        writer.setCompression(compression);
    if (!writer.write(picture))
        return QStringLiteral("%1: %2").arg(path, writer.errorString());
    if (const auto e = codec::WriteFileAtomically(path, png))
        return e->message();
    return {};
}

ZoomView::ZoomView(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QStringLiteral("拡大表示"));
}

void ZoomView::setZoom(int zoom)
{
    m_zoom = std::clamp(zoom, 1, 4);
    if (!m_picture.isNull())
        setFixedSize(m_picture.size() * m_zoom);
    update();
}

void ZoomView::setPicture(const QImage &picture)
{
    const bool resized = picture.size() != m_picture.size();
    m_picture = picture;
    if (resized)
        setFixedSize(m_picture.size() * m_zoom);
    update();
}

void ZoomView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.scale(m_zoom, m_zoom);
    p.drawImage(0, 0, m_picture);
}

void ZoomView::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextMenuAsked(event->globalPos());
}

struct Recorder::Queue
{
    struct Frame
    {
        QImage image;
        QString name;
        qint64 ms = 0;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Frame> frames;
    bool open = false; // taking frames; false once stopped or failed
    QString error;
    QFile times;
};

Recorder::Recorder()
    : m_queue(std::make_unique<Queue>())
{}

Recorder::~Recorder()
{
    stop();
}

QString Recorder::start(const QString &folder)
{
    stop();
    if (!QDir().mkpath(folder))
        return QStringLiteral("フォルダを作れません: ") + folder;
    Queue &q = *m_queue;
    q.error.clear();
    q.times.setFileName(QDir(folder).filePath(QStringLiteral("times.csv")));
    if (!q.times.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) ||
        q.times.write("file,ms\n") < 0 || !q.times.flush()) {
        const QString error = q.times.fileName() + QStringLiteral(": ") + q.times.errorString();
        q.times.close();
        return error;
    }
    m_folder = folder;
    m_count = 0;
    m_last = QImage();
    q.open = true;
    m_clock.start();
    // From here on only the worker touches times.csv, until stop() has joined it.
    m_worker = std::thread([this] { work(); });
    return {};
}

void Recorder::stop()
{
    if (!m_worker.joinable())
        return;
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->open = false;
    }
    m_queue->changed.notify_all();
    m_worker.join();
    m_queue->times.close();
}

bool Recorder::recording() const
{
    std::lock_guard lock(m_queue->mutex);
    return m_queue->open;
}

QString Recorder::lastError() const
{
    std::lock_guard lock(m_queue->mutex);
    return m_queue->error;
}

bool Recorder::add(const QImage &frame)
{
    if (frame.isNull() || frame == m_last)
        return false;
    const qint64 ms = m_clock.elapsed();
    Queue &q = *m_queue;
    {
        std::unique_lock lock(q.mutex);
        q.changed.wait(lock, [&] { return !q.open || int(q.frames.size()) < kQueuedFrames; });
        if (!q.open)
            return false;
        const QString name =
            QStringLiteral("frame_%1.png").arg(m_count + 1, 6, 10, QLatin1Char('0'));
        // A copy of its own: the display's image changes while this one waits.
        QImage copy = frame;
        copy.detach();
        q.frames.push_back({std::move(copy), name, ms});
    }
    q.changed.notify_all();
    ++m_count;
    m_last = frame;
    return true;
}

void Recorder::work()
{
    Queue &q = *m_queue;
    for (;;) {
        Queue::Frame f;
        {
            std::unique_lock lock(q.mutex);
            q.changed.wait(lock, [&] { return !q.open || !q.frames.empty(); });
            if (q.frames.empty())
                return;
            f = std::move(q.frames.front());
        }
        QString error;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setCompression(kPngCompression);
        const QString path = QDir(m_folder).filePath(f.name);
        if (!writer.write(f.image))
            error = path + QStringLiteral(": ") + writer.errorString();
        else if (const auto e = codec::WriteFileAtomically(path, png))
            error = e->message();
        else if (q.times.write(QStringLiteral("%1,%2\n").arg(f.name).arg(f.ms).toUtf8()) < 0 ||
                 !q.times.flush())
            error = q.times.fileName() + QStringLiteral(": ") + q.times.errorString();
        {
            std::lock_guard lock(q.mutex);
            q.frames.pop_front();
            if (!error.isEmpty()) {
                q.open = false;
                q.frames.clear();
                q.error = error;
            }
        }
        q.changed.notify_all();
        if (!error.isEmpty()) {
            emit failed(error);
            return;
        }
    }
}

} // namespace lcd
