#include "VideoFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

enum class Kind { Mp4, Mkv, Webm, None };

Kind kindOf(const QString &path)
{
    const QString s = QFileInfo(path).suffix().toLower();
    if (s == u"mp4")
        return Kind::Mp4;
    if (s == u"mkv")
        return Kind::Mkv;
    if (s == u"webm")
        return Kind::Webm;
    return Kind::None;
}

// ffmpeg reads "name:" prefixes as protocols and "-" starts as options: an absolute path
// behind file: is taken as nothing but a file.
QString asFile(const QString &path)
{
    return QStringLiteral("file:") + QFileInfo(path).absoluteFilePath();
}

// A hidden, unique, empty file in the output's folder, kept until we remove it.
QString makeTemporary(const QString &out, const QString &suffix, QString *error)
{
    const QFileInfo fi(out);
    QTemporaryFile t(
        fi.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.%2").arg(fi.fileName(), suffix)));
    t.setAutoRemove(false);
    if (!t.open()) {
        *error = QStringLiteral("%1: 書き込めません（%2）。").arg(out, t.errorString());
        return {};
    }
    return t.fileName();
}

QString ffmpeg()
{
    const QString env = qEnvironmentVariable("PERUMO_FFMPEG");
    return env.isEmpty() ? QStringLiteral("ffmpeg") : env;
}

} // namespace

QString VideoFile::CheckName(const QString &path)
{
    if (kindOf(path) == Kind::None)
        return QStringLiteral("%1: 書き出せるのは .mp4、.webm、.mkv です。").arg(path);
    if (QFileInfo(path).isDir())
        return QStringLiteral("%1: フォルダーです。").arg(path);
    return {};
}

VideoFile::VideoFile(const QString &path)
    : m_path(path)
{}

VideoFile::~VideoFile()
{
    if (m_encoder && m_encoder->state() != QProcess::NotRunning) {
        m_encoder->kill();
        m_encoder->waitForFinished(5000);
    }
    removeTemporaries();
}

void VideoFile::removeTemporaries()
{
    for (const QString *p : {&m_videoPath, &m_muxPath, &m_trackPath})
        if (!p->isEmpty())
            QFile::remove(*p);
}

QString VideoFile::open()
{
    if (const QString e = CheckName(m_path); !e.isEmpty())
        return e;
    QString error;
    m_videoPath = makeTemporary(m_path, QStringLiteral("video.mkv"), &error);
    if (m_videoPath.isEmpty())
        return error;
    m_muxPath = makeTemporary(m_path, QFileInfo(m_path).suffix(), &error);
    if (m_muxPath.isEmpty())
        return error;
    m_trackPath = makeTemporary(m_path, QStringLiteral("wav"), &error);
    return error;
}

QString VideoFile::encoderFailure(QProcess &p, const QString &what)
{
    if (p.error() == QProcess::FailedToStart)
        return QStringLiteral("%1 を起動できません（%2）。動画には FFmpeg が要ります。")
            .arg(p.program(), p.errorString());
    const QString log = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return QStringLiteral("%1: %2に失敗しました。%3").arg(m_path, what, log.right(600));
}

QString VideoFile::addFrame(const QImage &frame, int fps)
{
    if (!m_encoder) {
        m_size = frame.size();
        const bool webm = kindOf(m_path) == Kind::Webm;
        QStringList args{
            "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s",
            QStringLiteral("%1x%2").arg(m_size.width()).arg(m_size.height()), "-framerate",
            QString::number(fps), "-i", "pipe:0",
            // Encoders take even sizes only: one black line or column more where it is odd.
            "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-pix_fmt", "yuv420p"};
        if (webm)
            args << QStringList{"-c:v",      "libvpx-vp9", "-deadline", "realtime",
                                "-cpu-used", "8",          "-row-mt",   "1",
                                "-b:v",      "0",          "-crf",      "30"};
        else
            args << QStringList{"-c:v", "libx264", "-preset", "veryfast", "-crf", "18"};
        args << QStringList{"-f", "matroska", asFile(m_videoPath)};
        m_encoder = std::make_unique<QProcess>();
        m_encoder->setProcessChannelMode(QProcess::SeparateChannels);
        m_encoder->setStandardOutputFile(QProcess::nullDevice());
        m_encoder->start(ffmpeg(), args);
        if (!m_encoder->waitForStarted(10000))
            return encoderFailure(*m_encoder, QStringLiteral("符号化"));
    }
    if (frame.size() != m_size)
        return QStringLiteral("%1: 途中で画面の大きさが変わりました。").arg(m_path);
    const QImage bgra = frame.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < bgra.height(); ++y) {
        m_encoder->write(reinterpret_cast<const char *>(bgra.constScanLine(y)),
                         qint64(bgra.width()) * 4);
    }
    // Wait for the pipe: what the encoder has not taken yet stays in memory.
    while (m_encoder->bytesToWrite() > 0) {
        if (m_encoder->state() != QProcess::Running || !m_encoder->waitForBytesWritten(60000)) {
            m_encoder->waitForFinished(5000);
            return encoderFailure(*m_encoder, QStringLiteral("符号化"));
        }
    }
    return {};
}

QString VideoFile::finish(const QString &wavPath)
{
    if (!m_encoder)
        return QStringLiteral("%1: 書き出す画面がありません。").arg(m_path);
    m_encoder->closeWriteChannel();
    if (!m_encoder->waitForFinished(-1) || m_encoder->exitStatus() != QProcess::NormalExit ||
        m_encoder->exitCode() != 0)
        return encoderFailure(*m_encoder, QStringLiteral("符号化"));

    const Kind kind = kindOf(m_path);
    QStringList args{"-hide_banner", "-loglevel",     "error", "-y",    "-i",   asFile(m_videoPath),
                     "-i",           asFile(wavPath), "-map",  "0:v:0", "-map", "1:a:0",
                     "-c:v",         "copy"};
    if (kind == Kind::Webm)
        args << QStringList{"-c:a", "libopus", "-b:a", "128k", "-f", "webm"};
    else if (kind == Kind::Mkv)
        args << QStringList{"-c:a", "aac", "-b:a", "160k", "-f", "matroska"};
    else
        args << QStringList{"-c:a", "aac", "-b:a", "160k", "-movflags", "+faststart", "-f", "mp4"};
    args << asFile(m_muxPath);
    QProcess mux;
    mux.setStandardOutputFile(QProcess::nullDevice());
    mux.setStandardInputFile(QProcess::nullDevice());
    mux.start(ffmpeg(), args);
    if (!mux.waitForFinished(-1) || mux.exitStatus() != QProcess::NormalExit || mux.exitCode() != 0)
        return encoderFailure(mux, QStringLiteral("音声との結合"));

    // The whole file, on disk, then under its name.
    QFile done(m_muxPath);
    if (!done.open(QIODevice::ReadWrite) || ::fsync(done.handle()) != 0)
        return QStringLiteral("%1: 書き込めません（%2）。").arg(m_path, done.errorString());
    done.close();
    if (std::rename(QFile::encodeName(m_muxPath).constData(),
                    QFile::encodeName(m_path).constData()) != 0)
        return QStringLiteral("%1: 名前を付けられません（%2）。")
            .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
    m_muxPath.clear();
    return {};
}
