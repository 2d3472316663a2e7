// One video file from the ride's frames and its sound track, encoded by the ffmpeg program:
// H.264 with AAC in .mp4 and .mkv, VP9 with Opus in .webm. A ride shows the same picture for
// seconds on end, so each picture is kept once with how many frames it lasts, and the encoder
// gets each once with its exact time. Everything goes to hidden temporary files beside the
// output, and the finished file is renamed onto it, so the output is whole or absent.
#pragma once

#include <QImage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

class VideoFile
{
public:
    // An error for a name that is not .mp4, .webm or .mkv; empty when it is.
    static QString CheckName(const QString &path);

    // SIGTERM and SIGINT end the ride at its next step, through the destructors, so the
    // temporaries go: the in-program dialog's 中止 asks this way.
    static void CatchStopSignals();
    static bool StopAsked();

    explicit VideoFile(const QString &path);
    ~VideoFile(); // an unfinished file leaves nothing behind

    // Makes the temporary files in the output's folder: an unwritable output fails here,
    // before anything is rendered.
    QString open();
    // Where the caller writes the WAV track when it keeps none of its own.
    QString trackPath() const { return m_trackPath; }
    // Every frame the same size; odd sizes are padded by a line to even ones.
    QString addFrame(const QImage &frame, int fps);
    // Frames given, and pictures kept for them.
    qint64 frames() const { return m_frames; }
    int pictures() const { return int(m_runs.size()); }
    // As long as the frames.
    qint64 lengthMs() const { return m_frames * 1000 / m_fps; }
    // Muxes the frames with the track at wavPath and renames the result onto the output;
    // encoded tells how far the encoder has come, in ms of the video, as it goes.
    QString finish(const QString &wavPath, const std::function<void(qint64 ms)> &encoded = {});

private:
    QString encoderFailure(QProcess &p);
    void removeTemporaries();

    QString m_path, m_muxPath, m_trackPath;
    std::unique_ptr<QTemporaryDir> m_pictures;
    QImage m_last;
    std::vector<qint64> m_runs; // frames each kept picture lasts, in order
    qint64 m_frames = 0;
    int m_fps = 30;
};
