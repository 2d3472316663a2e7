/*
 * Enlarges pictures by whole factors for a window and records changing pictures as numbered PNG
 * files. ZoomView keeps the unscaled picture and a scaled copy; a change goes into the unscaled
 * one first, then just the touched rectangle is scaled and repainted. An image that moves inside a
 * part is held back: it is painted from its own scaled copy until something else needs that area,
 * and then written into the scaled picture. Recorder passes frames through a bounded queue to a
 * worker thread, whose life start() and stop() bracket; the queue's mutex guards what both threads
 * use while it runs.
 */
#include "Capture.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QDir>
#include <QImageWriter>
#include <QPaintEvent>
#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "codec/SafeFile.h"

namespace lcd {

QImage ScaleCrisp(const QImage &image, int zoom)
{
    // Out-of-range zooms are held to the nearest end: 0 gives 1 and 9 gives 4.
    zoom = std::clamp(zoom, 1, 4);
    if (zoom == 1 || image.isNull())
        return image;
    // FastTransformation repeats each pixel; nothing is blended.
    return image.scaled(image.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QString SavePng(const QImage &picture, const QString &path, int compression)
{
    // Encoded in memory first, so a picture that cannot be encoded leaves the file at path
    // untouched.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (compression >= 0)
        writer.setCompression(compression);
    if (!writer.write(picture))
        return QStringLiteral("%1: %2").arg(path, writer.errorString());
    if (const auto e = codec::WriteFileAtomically(path, png))
        return e->text();
    return {};
}

ZoomView::ZoomView(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::Window);
    // Qt does not erase the background before paintEvent. The window is fixed to the scaled
    // picture's size, so painting that picture covers it.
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
    // The held-back part is dropped without being settled: setImagePart has already put its pixels
    // into m_picture, and the rescale of the whole picture below brings them back at the new zoom.
    m_scaled = QImage();
    m_imageScaled = QImage();
    m_imageKey = 0;
    m_imagePart = QRect();
    rescale(m_picture.rect());
}

namespace {

// The smallest rectangle holding every pixel in which two pictures of one size and format
// differ; empty when they are the same.
QRect ChangedPart(const QImage &a, const QImage &b)
{
    const int w = a.width(), h = a.height();
    // Four bytes a pixel: both pictures must be RGB32 and of one size, which setPicture sees to
    // before calling.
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
    // The span starts inside out and each row can only widen it. With w = 10, a difference at x =
    // 5 in one row gives 5..5; a later row differing at x = 3 moves left to 3, and its search from
    // the right stops at 5.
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

// Rows top..bottom of `part` of src written into dst at zoom, each pixel a zoom x zoom block.
template<int Z> void ScaleRows(const QImage &src, const QRect &part, QImage &dst, QPoint to)
{
    const qsizetype rowBytes = qsizetype(part.width()) * Z * 4;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const auto *s = reinterpret_cast<const quint32 *>(src.constScanLine(y)) + part.left();
        // Nothing is clipped here, so dst must already hold the whole block. With part.top() 10,
        // to.y() 30 and Z 3, source row 12 lands on rows 36 to 38: the first is widened pixel by
        // pixel, the others are copied from it.
        const int dy = to.y() + (y - part.top()) * Z;
        auto *d = reinterpret_cast<quint32 *>(dst.scanLine(dy)) + to.x();
        for (int x = 0; x < part.width(); ++x)
            for (int k = 0; k < Z; ++k)
                d[x * Z + k] = s[x];
        for (int k = 1; k < Z; ++k)
            std::memcpy(dst.scanLine(dy + k) + qsizetype(to.x()) * 4, d, size_t(rowBytes));
    }
}

// `part` of src at zoom (1..4) into dst with its top-left corner at `to` (in dst's pixels).
void ScaleInto(const QImage &src, const QRect &part, QImage &dst, QPoint to, int zoom)
{
    switch (zoom) {
    case 1:
        return ScaleRows<1>(src, part, dst, to);
    case 2:
        return ScaleRows<2>(src, part, dst, to);
    case 3:
        return ScaleRows<3>(src, part, dst, to);
    default:
        return ScaleRows<4>(src, part, dst, to);
    }
}

// Pixels left..left + width - 1 of row y of a picture that shows src placed at `at`, and
// background where src does not reach, written to d.
void PlaceRow(quint32 *d, int left, int width, int y, QRgb background, const QImage &src, QPoint at)
{
    // Offsets within d where the image begins and ends. For left 10, width 20 and an image 8 wide
    // at x = 25, from is 15 and to is 20: 15 background pixels, then the image's first 5. With the
    // image at x = 4 they are 0 and 2, and copying starts at its pixel 6.
    const int from = std::clamp(at.x() - left, 0, width);
    const int to = std::clamp(at.x() + src.width() - left, from, width);
    if (y < at.y() || y >= at.y() + src.height() || from == to) {
        std::fill(d, d + width, background);
        return;
    }
    std::fill(d, d + from, background);
    std::memcpy(d + from, src.constScanLine(y - at.y()) + qsizetype(left + from - at.x()) * 4,
                size_t(to - from) * 4);
    std::fill(d + to, d + width, background);
}

// Rows of `part` of dst set to src placed at `at` (in dst's pixels), and to background
// where src does not reach.
void PlaceImage(QImage &dst, const QRect &part, QRgb background, const QImage &src, QPoint at)
{
    // Taken once before the loop: bits() gives dst pixels of its own if they are shared, and the
    // rows are then reached by plain arithmetic.
    uchar *bits = dst.bits();
    for (int y = part.top(); y <= part.bottom(); ++y)
        PlaceRow(reinterpret_cast<quint32 *>(bits + qsizetype(y) * dst.bytesPerLine()) +
                     part.left(),
                 part.left(), part.width(), y, background, src, at);
}

} // namespace

void ZoomView::setPicture(const QImage &picture)
{
    const QImage next = picture.format() == QImage::Format_RGB32
                            ? picture
                            : picture.convertToFormat(QImage::Format_RGB32);
    // ChangedPart needs two pictures of one size, so a new size, or no scaled picture yet, counts
    // as changed everywhere.
    const bool whole = next.size() != m_picture.size() || m_scaled.isNull();
    const QRect changed = whole ? next.rect() : ChangedPart(m_picture, next);
    const bool resized = next.size() != m_picture.size();
    m_picture = next;
    // The held-back part is in the old picture's coordinates, so it is forgotten rather than
    // settled.
    if (resized) {
        setFixedSize(m_picture.size() * m_zoom);
        m_scaled = QImage();
        m_imagePart = QRect();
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
    // How much of the piece is cut off at the top left: a part placed at x = -3 is read from its
    // column 3.
    const QPoint from = r.topLeft() - at;
    // scanLine() separates m_picture from images sharing its pixels, so a picture handed in or out
    // earlier does not change with it.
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
    if (r.isEmpty())
        return;
    const QRect scaledPart(r.topLeft() * m_zoom, r.size() * m_zoom);
    // Settled before the new pixels are written, as the settling would otherwise overwrite them.
    // Left held back, the part would still be painted over them, and m_scaled would stay out of
    // date around them.
    if (m_imagePart.intersects(scaledPart))
        settleImagePart();
    // Each pixel repeated into a zoom x zoom block, written straight into the kept picture.
    ScaleInto(m_picture, r, m_scaled, r.topLeft() * m_zoom, m_zoom);
    update(scaledPart);
}

void ZoomView::settleImagePart()
{
    if (m_imagePart.isEmpty())
        return;
    PlaceImage(m_scaled, m_imagePart, m_imageBackground, m_imageScaled, m_imageAt);
    m_imagePart = QRect();
}

void ZoomView::setImagePart(const QRect &part, QRgb background, const QImage &image, QPoint imageAt)
{
    const QRect r = part.intersected(m_picture.rect());
    if (r.isEmpty())
        return;
    const QImage source = image.format() == QImage::Format_RGB32
                              ? image
                              : image.convertToFormat(QImage::Format_RGB32);
    // RGB32 pixels are stored with 0xFF in the top byte. Without it a background row would compare
    // as different from the same colour already in the picture.
    background |= 0xFF000000u;
    // Only the rows that differ from what is shown are painted again: a blank stretch that
    // stays blank is left as it is.
    int first = -1, last = -1;
    // Each row is composed unscaled and compared with m_picture, which is therefore up to date at
    // once, while m_scaled may lag until the part is settled.
    QVarLengthArray<quint32, 64> row(r.width());
    uchar *bits = m_picture.bits();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        PlaceRow(row.data(), r.left(), r.width(), y, background, source, imageAt);
        auto *d = bits + qsizetype(y) * m_picture.bytesPerLine() + qsizetype(r.left()) * 4;
        if (std::memcmp(d, row.constData(), size_t(r.width()) * 4) == 0)
            continue;
        std::memcpy(d, row.constData(), size_t(r.width()) * 4);
        if (first < 0)
            first = y;
        last = y;
    }
    if (m_scaled.isNull()) {
        rescale(r);
        return;
    }
    const int z = m_zoom;
    const QRect scaledPart(r.topLeft() * z, r.size() * z);
    // The key changes with every change of the image's pixels.
    const qint64 key = image.cacheKey();
    const QSize size = source.size() * z;
    // The key is that of the caller's image, not of source: a converted copy would have a new key
    // at each call, and the image would be scaled every time.
    const bool newImage = key != m_imageKey || m_imageScaled.size() != size;
    // Another part or image: the one held back goes into the kept picture first.
    if (newImage || scaledPart != m_imagePart)
        settleImagePart();
    // Only after the settling above, which still reads the old scaled image.
    if (newImage) {
        m_imageScaled = QImage(size, QImage::Format_RGB32);
        ScaleInto(source, source.rect(), m_imageScaled, {}, z);
        m_imageKey = key;
    }
    // Painted from the scaled image: copied once, into the window.
    m_imagePart = scaledPart;
    m_imageAt = imageAt * z;
    m_imageBackground = background;
    // Changed rows 4 to 6 of a part at x = 10, 50 wide, at zoom 2 ask for a repaint of 100 x 6
    // pixels at (20, 8).
    if (first >= 0)
        update(QRect(r.left() * z, first * z, r.width() * z, (last - first + 1) * z));
}

void ZoomView::paintImagePart(QPainter &p, const QRect &r) const
{
    const QRect over = r.intersected(QRect(m_imageAt, m_imageScaled.size()));
    for (const QRect &rest : QRegion(r).subtracted(over))
        p.fillRect(rest, QColor::fromRgb(m_imageBackground));
    if (over.isEmpty())
        return;
    const QPoint from = over.topLeft() - m_imageAt;
    // A view into m_imageScaled with that image's row stride, so it must not outlive this paint.
    // The offsets cannot be negative, because over lies inside the image.
    const QImage part(m_imageScaled.constScanLine(from.y()) + qsizetype(from.x()) * 4, over.width(),
                      over.height(), m_imageScaled.bytesPerLine(), QImage::Format_RGB32);
    p.drawImage(over.topLeft(), part);
}

void ZoomView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // Only what was exposed, one to one from the kept picture.
    for (const QRect &exposed : event->region()) {
        const QRect shown = exposed.intersected(m_scaled.rect());
        // m_scaled is behind in the held-back part, so that area is left out of the copy and
        // painted from the image instead.
        const QRect held = shown.intersected(m_imagePart);
        for (const QRect &r : QRegion(shown).subtracted(held)) {
            // A view into the kept picture: drawn without a copy of the part.
            const QImage part(m_scaled.constScanLine(r.top()) + qsizetype(r.left()) * 4, r.width(),
                              r.height(), m_scaled.bytesPerLine(), QImage::Format_RGB32);
            p.drawImage(r.topLeft(), part);
        }
        if (!held.isEmpty())
            paintImagePart(p, held);
    }
}

void ZoomView::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextMenuAsked(event->globalPos());
}

// What the caller's thread and the worker share. The mutex guards frames, open and error; times is
// not guarded, since start() and stop() touch it only while no worker runs. One condition variable
// serves both the wait for room and the wait for frames, hence notify_all.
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
    // Also needed after a failed write: the worker has returned by then but is still joinable, and
    // assigning a new thread over a joinable one ends the program.
    stop();
    if (!QDir().mkpath(folder))
        return QStringLiteral("フォルダを作れません: ") + folder;
    Queue &q = *m_queue;
    q.error.clear();
    q.times.setFileName(QDir(folder).filePath(QStringLiteral("times.csv")));
    // The heading is flushed at once, so a folder that cannot be written to is reported here and
    // not at the first frame.
    if (!q.times.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) ||
        q.times.write("file,ms\n") < 0 || !q.times.flush()) {
        // Read before close(), which resets the error text.
        const QString error = q.times.fileName() + QStringLiteral(": ") + q.times.errorString();
        q.times.close();
        return error;
    }
    m_folder = folder;
    m_count = 0;
    m_last = QImage();
    // Set before the worker starts: finding the queue closed and empty, it would return at once.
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
        // Changed under the lock, so a thread between testing its condition and going to sleep
        // cannot miss it. The worker still writes the frames left in the queue before join()
        // returns.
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
    // Taken before the wait for room, so a slow disk does not shift the time stamps.
    const qint64 ms = m_clock.elapsed();
    Queue &q = *m_queue;
    {
        std::unique_lock lock(q.mutex);
        // Blocks the caller while kQueuedFrames are waiting. A failed write closes the queue,
        // which also ends this wait.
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
            // The emptied entry stays at the front until its file is written, so the frame in work
            // still counts against the limit.
            f = std::move(q.frames.front());
        }
        QString error;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setCompression(kPngCompression);
        const QString path = QDir(m_folder).filePath(f.name);
        // The PNG comes before its line in times.csv, so a line names a file that has been
        // written.
        if (!writer.write(f.image))
            error = path + QStringLiteral(": ") + writer.errorString();
        else if (const auto e = codec::WriteFileAtomically(path, png))
            error = e->text();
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
        // After a failure too: an add() waiting for room must wake to find the queue closed.
        q.changed.notify_all();
        if (!error.isEmpty()) {
            // Emitted on the worker's thread. A receiver living in another thread gets it through
            // its event loop, with the default kind of connection.
            emit failed(error);
            return;
        }
    }
}

} // namespace lcd
