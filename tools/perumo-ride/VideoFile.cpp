#include "VideoFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "codec/SafeFile.h"

namespace {

volatile std::sig_atomic_t g_stopAsked = 0;

void askStop(int)
{
    g_stopAsked = 1;
}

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

QString hiddenBeside(const QString &out, const QString &suffix)
{
    const QFileInfo fi(out);
    return fi.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX%2").arg(fi.fileName(), suffix));
}

// A hidden, unique, empty file in the output's folder, kept until we remove it.
QString makeTemporary(const QString &out, const QString &suffix, QString *error)
{
    QTemporaryFile t(hiddenBeside(out, QStringLiteral(".") + suffix));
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

QString pictureName(int i)
{
    return QStringLiteral("p%1.png").arg(i, 6, 10, QChar(u'0'));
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

void VideoFile::CatchStopSignals()
{
    struct sigaction sa
    {
    };
    sa.sa_handler = &askStop;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT})
        sigaction(sig, &sa, nullptr);
}

bool VideoFile::StopAsked()
{
    return g_stopAsked != 0;
}

VideoFile::VideoFile(const QString &path)
    : m_path(path)
{}

VideoFile::~VideoFile()
{
    removeTemporaries();
}

void VideoFile::removeTemporaries()
{
    for (const QString *p : {&m_muxPath, &m_trackPath})
        if (!p->isEmpty())
            QFile::remove(*p);
    m_pictures.reset();
}

QString VideoFile::open()
{
    if (const QString e = CheckName(m_path); !e.isEmpty())
        return e;
    QString error;
    m_muxPath = makeTemporary(m_path, QFileInfo(m_path).suffix(), &error);
    if (m_muxPath.isEmpty())
        return error;
    m_trackPath = makeTemporary(m_path, QStringLiteral("wav"), &error);
    if (m_trackPath.isEmpty())
        return error;
    m_pictures = std::make_unique<QTemporaryDir>(hiddenBeside(m_path, QStringLiteral(".frames")));
    if (!m_pictures->isValid())
        return QStringLiteral("%1: 書き込めません（%2）。").arg(m_path, m_pictures->errorString());
    return {};
}

QString VideoFile::encoderFailure(QProcess &p)
{
    if (p.error() == QProcess::FailedToStart)
        return QStringLiteral("%1 を起動できません（%2）。動画には FFmpeg が要ります。")
            .arg(p.program(), p.errorString());
    const QString log = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return QStringLiteral("%1: 符号化に失敗しました。%2").arg(m_path, log.right(600));
}

QString VideoFile::addFrame(const QImage &frame, int fps)
{
    if (!m_pictures)
        return QStringLiteral("%1: 開かれていません。").arg(m_path);
    m_fps = fps;
    ++m_frames;
    if (!m_runs.empty() && frame == m_last) {
        ++m_runs.back();
        return {};
    }
    if (!m_runs.empty() && frame.size() != m_last.size())
        return QStringLiteral("%1: 途中で画面の大きさが変わりました。").arg(m_path);
    const QString name = QDir(m_pictures->path()).filePath(pictureName(int(m_runs.size())));
    // Little compression: the encoder reads each once, soon.
    if (!frame.save(name, "PNG", 90))
        return QStringLiteral("%1: 書き込めません。").arg(name);
    m_last = frame;
    m_runs.push_back(1);
    return {};
}

QString VideoFile::finish(const QString &wavPath, const std::function<void(qint64 ms)> &encoded)
{
    if (m_runs.empty())
        return QStringLiteral("%1: 書き出す画面がありません。").arg(m_path);
    // Each picture for its frames; the last frame once more on its own, so the video ends
    // exactly where the frames do.
    QByteArray list = "ffconcat version 1.0\n";
    const auto entry = [&](int picture, qint64 frames) {
        list += "file " + pictureName(picture).toLatin1() + '\n';
        list += "duration " + QByteArray::number(double(frames) / m_fps, 'f', 6) + '\n';
    };
    for (size_t i = 0; i < m_runs.size(); ++i) {
        const bool last = i + 1 == m_runs.size();
        if (last && m_runs[i] > 1)
            entry(int(i), m_runs[i] - 1);
        if (last)
            entry(int(i), 1);
        else
            entry(int(i), m_runs[i]);
    }
    const QString listPath = QDir(m_pictures->path()).filePath(QStringLiteral("list.ffconcat"));
    if (const auto e = codec::WriteFileAtomically(listPath, list))
        return QStringLiteral("%1: 書き込めません（%2）。").arg(listPath, e->message);

    const Kind kind = kindOf(m_path);
    const QString rate = QString::number(m_fps);
    QStringList args{"-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                     // How far it is, as key=value lines on its standard output.
                     "-progress", "pipe:1", "-nostats",
                     // Only the pictures named in the list, from its own folder.
                     "-f", "concat", "-safe", "1", "-protocol_whitelist", "file", "-i",
                     asFile(listPath), "-i", asFile(wavPath), "-map", "0:v:0", "-map", "1:a:0",
                     // Every picture at its own frame, none repeated: frame-exact times.
                     "-fps_mode", "vfr", "-r", rate,
                     // Encoders take even sizes only: one black line or column more where odd.
                     "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-pix_fmt", "yuv420p"};
    if (kind == Kind::Webm)
        args << QStringList{"-c:v",    "libvpx-vp9", "-deadline", "good", "-cpu-used", "4",
                            "-row-mt", "1",          "-b:v",      "0",    "-crf",      "30",
                            "-c:a",    "libopus",    "-b:a",      "128k", "-f",        "webm"};
    else
        // No B-frames: with pictures of uneven lengths their decoding delay would shift
        // the track's times and shorten its length in .mp4.
        args << QStringList{"-c:v", "libx264", "-preset", "fast", "-crf", "18",
                            "-bf",  "0",       "-c:a",    "aac",  "-b:a", "160k"};
    if (kind == Kind::Mkv)
        args << QStringList{"-f", "matroska"};
    else if (kind == Kind::Mp4)
        args << QStringList{"-movflags", "+faststart", "-f", "mp4"};
    args << asFile(m_muxPath);
    QProcess enc;
    enc.setStandardInputFile(QProcess::nullDevice());
    enc.start(ffmpeg(), args);
    QByteArray said;
    const auto follow = [&] {
        said += enc.readAllStandardOutput();
        qsizetype nl;
        while ((nl = said.indexOf('\n')) >= 0) {
            const QByteArray line = said.left(nl).trimmed();
            said.remove(0, nl + 1);
            bool ok = false;
            const qint64 us = line.startsWith("out_time_us=") ? line.mid(12).toLongLong(&ok) : 0;
            if (ok && us >= 0 && encoded)
                encoded(us / 1000);
        }
    };
    // Looked at often, so a stop asked for ends the encoder too.
    while (enc.state() != QProcess::NotRunning && !enc.waitForFinished(100)) {
        follow();
        if (StopAsked()) {
            enc.kill();
            enc.waitForFinished();
            return QStringLiteral("中止しました。");
        }
    }
    follow();
    if (enc.error() == QProcess::FailedToStart || enc.exitStatus() != QProcess::NormalExit ||
        enc.exitCode() != 0)
        return encoderFailure(enc);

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
