// One video file from the ride's frames and its sound track, encoded by the ffmpeg program:
// H.264 with AAC in .mp4 and .mkv, VP9 with Opus in .webm. Everything goes to hidden
// temporary files beside the output, and the finished file is renamed onto it, so the output
// is whole or absent.
#pragma once

#include <QImage>
#include <QProcess>
#include <QString>

#include <memory>

class VideoFile
{
public:
    // An error for a name that is not .mp4, .webm or .mkv; empty when it is.
    static QString CheckName(const QString &path);

    explicit VideoFile(const QString &path);
    ~VideoFile(); // an unfinished file leaves nothing behind

    // Makes the temporary files in the output's folder: an unwritable output fails here,
    // before anything is rendered.
    QString open();
    // Where the caller writes the WAV track when it keeps none of its own.
    QString trackPath() const { return m_trackPath; }
    // Every frame the same size; odd sizes are padded by a line to even ones.
    QString addFrame(const QImage &frame, int fps);
    // Muxes the frames with the track at wavPath and renames the result onto the output.
    QString finish(const QString &wavPath);

private:
    QString encoderFailure(QProcess &p, const QString &what);
    void removeTemporaries();

    QString m_path, m_videoPath, m_muxPath, m_trackPath;
    QSize m_size;
    std::unique_ptr<QProcess> m_encoder;
};
