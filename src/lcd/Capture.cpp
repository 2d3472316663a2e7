#include "Capture.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QDir>
#include <QImageWriter>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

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
    zoom = std::clamp(zoom, 1, 4);
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    if (!m_picture.isNull())
        setFixedSize(m_picture.size() * m_zoom);
    m_scaled = QImage();
    rescale(m_picture.rect());
}

namespace {

// The smallest rectangle holding every pixel in which two pictures of one size and format
// differ; empty when they are the same.
QRect ChangedPart(const QImage &a, const QImage &b)
{
    const int w = a.width(), h = a.height();
    const qsizetype rowBytes = qsizetype(w) * 4;
    int top = -1, bottom = -1;
    for (int y = 0; y < h; ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(rowBytes)) != 0) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    if (top < 0)
        return {};
    int left = w, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const auto *pa = reinterpret_cast<const quint32 *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const quint32 *>(b.constScanLine(y));
        for (int x = 0; x < left; ++x)
            if (pa[x] != pb[x]) {
                left = x;
                break;
            }
        for (int x = w - 1; x > right; --x)
            if (pa[x] != pb[x]) {
                right = x;
                break;
            }
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

void ZoomView::setPicture(const QImage &picture)
{
    const QImage next = picture.format() == QImage::Format_RGB32
                            ? picture
                            : picture.convertToFormat(QImage::Format_RGB32);
    const bool whole = next.size() != m_picture.size() || m_scaled.isNull();
    const QRect changed = whole ? next.rect() : ChangedPart(m_picture, next);
    const bool resized = next.size() != m_picture.size();
    m_picture = next;
    if (resized) {
        setFixedSize(m_picture.size() * m_zoom);
        m_scaled = QImage();
    }
    if (!changed.isEmpty())
        rescale(changed);
}

void ZoomView::setPart(const QImage &part, QPoint at)
{
    const QImage piece =
        part.format() == QImage::Format_RGB32 ? part : part.convertToFormat(QImage::Format_RGB32);
    const QRect r = QRect(at, piece.size()).intersected(m_picture.rect());
    if (r.isEmpty())
        return;
    const QPoint from = r.topLeft() - at;
    for (int y = 0; y < r.height(); ++y)
        std::memcpy(m_picture.scanLine(r.top() + y) + r.left() * 4,
                    piece.constScanLine(from.y() + y) + from.x() * 4, size_t(r.width()) * 4);
    if (!m_scaled.isNull())
        rescale(r);
}

void ZoomView::rescale(const QRect &part)
{
    if (m_picture.isNull())
        return;
    const QSize size = m_picture.size() * m_zoom;
    if (m_scaled.size() != size) {
        m_scaled = QImage(size, QImage::Format_RGB32);
        m_scaled.fill(Qt::black);
    }
    const QRect r = part.intersected(m_picture.rect());
    // Each pixel repeated into a zoom x zoom block, written straight into the kept picture.
    const int z = m_zoom;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto *src = reinterpret_cast<const quint32 *>(m_picture.constScanLine(y));
        auto *dst = reinterpret_cast<quint32 *>(m_scaled.scanLine(y * z));
        for (int x = r.left(); x <= r.right(); ++x)
            std::fill_n(dst + x * z, z, src[x]);
        for (int k = 1; k < z; ++k)
            std::memcpy(m_scaled.scanLine(y * z + k) + r.left() * z * 4,
                        m_scaled.constScanLine(y * z) + r.left() * z * 4,
                        size_t(r.width()) * size_t(z) * 4);
    }
    update(QRect(r.topLeft() * z, r.size() * z));
}

void ZoomView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // Only what was exposed, one to one from the kept picture.
    for (const QRect &exposed : event->region()) {
        const QRect r = exposed.intersected(m_scaled.rect());
        if (r.isEmpty())
            continue;
        // A view into the kept picture: drawn without a copy of the part.
        const QImage part(m_scaled.constScanLine(r.top()) + qsizetype(r.left()) * 4, r.width(),
                          r.height(), m_scaled.bytesPerLine(), QImage::Format_RGB32);
        p.drawImage(r.topLeft(), part);
    }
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
