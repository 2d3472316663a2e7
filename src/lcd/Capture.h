#pragma once
// Pictures of a display for recording videos: the display scaled by a whole number with every
// pixel repeated (no smoothing of the LED dots or digits), and a recording that writes one
// numbered PNG per change of the display with a time-stamp file beside them.

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QWidget>

namespace lcd {

// The picture scaled by zoom (1..4), each pixel a zoom x zoom block.
QImage ScaleCrisp(const QImage &image, int zoom);

// A window that shows a display's picture at a zoom.
class ZoomView : public QWidget
{
    Q_OBJECT
public:
    explicit ZoomView(QWidget *parent = nullptr);
    void setZoom(int zoom);
    int zoom() const { return m_zoom; }
    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }

signals:
    void contextMenuAsked(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QImage m_picture;
    int m_zoom = 2;
};

// Writes frame_000001.png, frame_000002.png, ... into a folder, and times.csv with one line a
// frame: its file name and the milliseconds since the recording began. A frame the same as
// the one before is not written again.
class Recorder
{
public:
    // Starts a recording in folder (made when missing); returns an error text, empty on
    // success. Files of an earlier recording in the folder are overwritten.
    QString start(const QString &folder);
    void stop();
    bool recording() const { return m_times.isOpen(); }
    // Returns whether the frame was written (false for a repeated frame or a failed write).
    bool add(const QImage &frame);
    int frames() const { return m_count; }
    QString lastError() const { return m_error; }

private:
    QString m_folder;
    QFile m_times;
    QElapsedTimer m_clock;
    QImage m_last;
    int m_count = 0;
    QString m_error;
};

} // namespace lcd
