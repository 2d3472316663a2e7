#include "Capture.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QDir>
#include <QImageWriter>
#include <QPainter>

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

QString Recorder::start(const QString &folder)
{
    stop();
    m_error.clear();
    if (!QDir().mkpath(folder))
        return QStringLiteral("フォルダを作れません: ") + folder;
    m_folder = folder;
    m_times.setFileName(QDir(folder).filePath(QStringLiteral("times.csv")));
    if (!m_times.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return QStringLiteral("書き込めません: ") + m_times.fileName();
    m_times.write("file,ms\n");
    m_times.flush();
    m_count = 0;
    m_last = QImage();
    m_clock.start();
    return {};
}

void Recorder::stop()
{
    if (m_times.isOpen())
        m_times.close();
}

bool Recorder::add(const QImage &frame)
{
    if (!recording() || frame.isNull() || frame == m_last)
        return false;
    const qint64 ms = m_clock.elapsed();
    const QString name = QStringLiteral("frame_%1.png").arg(m_count + 1, 6, 10, QLatin1Char('0'));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Little compression: a frame is written while the display goes on.
    writer.setCompression(1);
    if (!writer.write(frame)) {
        m_error = writer.errorString();
        return false;
    }
    if (const auto e = codec::WriteFileAtomically(QDir(m_folder).filePath(name), png)) {
        m_error = e->message();
        return false;
    }
    ++m_count;
    m_last = frame;
    m_times.write(QStringLiteral("%1,%2\n").arg(name).arg(ms).toUtf8());
    m_times.flush();
    return true;
}

} // namespace lcd
