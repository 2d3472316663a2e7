#pragma once
// Pictures of a display for recording videos: the display scaled by a whole number with every
// pixel repeated (no smoothing of the LED dots or digits), and a recording that writes one
// numbered PNG per change of the display with a time-stamp file beside them.

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QWidget>

#include <memory>
#include <thread>

class QPainter;

namespace lcd {

// The picture scaled by zoom (1..4), each pixel a zoom x zoom block.
QImage ScaleCrisp(const QImage &image, int zoom);

// The picture as a PNG file, written whole or not at all (an old file stays as it was).
// Empty on success, else the file and the reason. compression: QImageWriter's, 0..100.
QString SavePng(const QImage &picture, const QString &path, int compression = -1);

// A window that shows a display's picture at a zoom.
class ZoomView : public QWidget
{
    Q_OBJECT
public:
    explicit ZoomView(QWidget *parent = nullptr);
    void setZoom(int zoom);
    int zoom() const { return m_zoom; }
    // Scales only the part that differs from the picture before and repaints only that.
    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }
    // A part of the picture drawn anew, its top-left corner at `at`.
    void setPart(const QImage &part, QPoint at);
    // A part of the picture that shows `image` (cut to the part) with its top-left corner at
    // `imageAt`, and `background` where the image does not reach. The image is scaled once
    // and kept while it stays the same, so a part whose image only moves is copied, not
    // scaled again.
    void setImagePart(const QRect &part, QRgb background, const QImage &image, QPoint imageAt);

signals:
    void contextMenuAsked(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Brings the scaled picture up to date in `part` of the picture and asks for its repaint.
    void rescale(const QRect &part);
    // Writes the part of setImagePart into the scaled picture, which is behind there till then.
    void settleImagePart();
    void paintImagePart(QPainter &p, const QRect &r) const;

    QImage m_picture;
    QImage m_scaled; // m_picture at m_zoom, kept between paints
    int m_zoom = 2;
    // The last image of setImagePart at m_zoom, and the key of the image it was made from.
    QImage m_imageScaled;
    qint64 m_imageKey = 0;
    // The part of setImagePart at m_zoom: painted from m_imageScaled at m_imageAt over
    // m_imageBackground, and not yet written into m_scaled (a scroll step copies once).
    QRect m_imagePart;
    QPoint m_imageAt;
    QRgb m_imageBackground = 0;
};

// Writes frame_000001.png, frame_000002.png, ... into a folder, and times.csv with one line a
// frame: its file name and the milliseconds since the recording began. A frame the same as
// the one before is not written again. The frames are compressed and written on a thread of
// the recorder's own, in order, so the display goes on while they are written; a frame given
// while many are still waiting waits for room. The first failed write ends the recording and
// is reported once through failed().
class Recorder : public QObject
{
    Q_OBJECT
public:
    // zlib's fastest level on Qt's scale of 0..100: a fraction of the size of an uncompressed
    // frame, at about the time an uncompressed frame takes to write.
    static constexpr int kPngCompression = 15;
    static constexpr int kQueuedFrames = 16;

    Recorder();
    ~Recorder() override;

    // Starts a recording in folder (made when missing); returns an error text, empty on
    // success. Files of an earlier recording in the folder are overwritten.
    QString start(const QString &folder);
    // Ends the recording once every frame given is written.
    void stop();
    bool recording() const;
    // Returns whether the frame was taken (false for a repeated frame or no recording).
    bool add(const QImage &frame);
    // Frames taken so far; each is written by the time stop() returns.
    int frames() const { return m_count; }
    QString lastError() const;

signals:
    // A frame or times.csv could not be written: the file and the system's reason.
    void failed(const QString &message);

private:
    struct Queue;
    void work();

    std::unique_ptr<Queue> m_queue;
    std::thread m_worker;
    QString m_folder;
    QElapsedTimer m_clock;
    QImage m_last;
    int m_count = 0;
};

} // namespace lcd
