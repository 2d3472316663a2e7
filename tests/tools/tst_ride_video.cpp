// perumo-ride -o on a short route of the test's own: ffprobe finds one video and one audio
// stream, both as long as the frames the same run wrote; a failed run leaves no file behind.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "codec/Cp932.h"
#include "common/RideRoute.h"
#include "common/ToolRun.h"
#include "fare/FareFile.h"

namespace {

using Run = testcommon::ToolRun;

Run ride(const QStringList &args, const QProcessEnvironment &env = {})
{
    return testcommon::RunTool(QStringLiteral(PERUMO_RIDE_PATH), args, 120000, env);
}

// On a timeout or a non-zero exit the result is an empty object. It then yields no streams, so the
// caller fails at its count of two instead of reading half an answer.
QJsonObject probe(const QString &path)
{
    QProcess p;
    // The file: prefix keeps a colon in the path from being taken for a protocol name. No stream
    // is selected, so the frames list mixes audio with video and the caller has to sort them by
    // media_type.
    p.start(QStringLiteral("ffprobe"),
            {"-v", "error", "-show_streams", "-show_format", "-show_entries",
             "frame=media_type,pts_time", "-of", "json", QStringLiteral("file:") + path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace

// Qt Test runs initTestCase first, so both routes exist before any row starts. Each _data slot
// feeds the slot of the same name, which runs once per row.
class tst_RideVideo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void encoded_data();
    void encoded();
    void failureLeavesNothing_data();
    void failureLeavesNothing();

private:
    QStringList base() const
    {
        return {QStringLiteral("--fare-folder"),
                m_dir.path(),
                QStringLiteral("--announce-folder"),
                m_dir.path(),
                QStringLiteral("--defaults"),
                QStringLiteral("--fps"),
                QString::number(kFps),
                QStringLiteral("--speed"),
                QStringLiteral("20")};
    }
    // Passed to the tool and also used to turn frame numbers into seconds, so the two must stay
    // one value: at 10, frame 3 starts at 0.3 s.
    static constexpr int kFps = 10;
    // Shared by all rows: the routes go in once, then the videos and frame folders of the encoded
    // rows gather beside them.
    QTemporaryDir m_dir;
};

void tst_RideVideo::initTestCase()
{
    QVERIFY(testcommon::WriteRideRoute(
        m_dir.path(),
        {QStringLiteral("3"), QStringLiteral("駅"), 3, 150, 20,
         "trip_id,record,stop_id,arrival,departure,pickup_type,drop_off_type,"
         "shape_dist_traveled\n"
         "T1,1,A,07:00:00,07:00:00,0,0,\nT1,2,B,07:01:30,07:01:30,0,0,\n"
         "T1,3,C,07:03:00,07:03:00,0,0,\n",
         QStringLiteral(
             "次は、駅2です。,1,0\r\n次は、終点、駅3です。,1,0\r\n終点です。,0,0\r\n")}));
    // Route 4 leaves the last two texts empty; the failure row that expects 4times.csv in the
    // message relies on it.
    QVERIFY(testcommon::WriteRideRoute(
        m_dir.path(), {QStringLiteral("4"), QStringLiteral("駅"), 3, 150, 20, {}, {}}));
}

void tst_RideVideo::encoded_data()
{
    // Apart from the style, rows differ only in the output name, so its ending alone must lead to
    // the expected pair of codecs. Names must also be unique, since files and frame folders are
    // named after them.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<QString>("style");
    QTest::newRow("mp4") << "ride.mp4"
                         << "h264"
                         << "aac"
                         << "lcd";
    QTest::newRow("webm") << "ride.webm"
                          << "vp9"
                          << "opus"
                          << "lcd";
    QTest::newRow("mkv") << "ride.mkv"
                         << "h264"
                         << "aac"
                         << "lcd";
    QTest::newRow("led panel, mp4") << "led.mp4"
                                    << "h264"
                                    << "aac"
                                    << "led";
}

void tst_RideVideo::encoded()
{
    QFETCH(QString, name);
    QFETCH(QString, videoCodec);
    QFETCH(QString, audioCodec);
    QFETCH(QString, style);
    const QString out = m_dir.filePath(name);
    const QString frames = m_dir.filePath(QStringLiteral("frames-") + name);
    // The same run writes the frames too: they say how long the video must be.
    const Run r =
        ride(base() + QStringList{"--route", "3", "--style", style, "-o", out, "--frames", frames});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // entryList sorts by name, and the indexes below are taken as frame numbers, so name order has
    // to be time order.
    const QStringList pngs = QDir(frames).entryList({"frame_*.png"}, QDir::Files);
    // More than 20 pictures, over two seconds. This also makes first() and size() - 1 below valid.
    QVERIFY(pngs.size() > 2 * kFps);
    const double seconds = double(pngs.size()) / kFps;
    const QImage first(QDir(frames).filePath(pngs.first()));
    QVERIFY(!first.isNull());

    const QJsonObject doc = probe(out);
    const QJsonArray streams = doc.value("streams").toArray();
    QCOMPARE(streams.size(), 2);
    // Whatever is not video lands in a, so two streams of one kind leave the other object empty
    // and one of the codec_type checks fails.
    QJsonObject v, a;
    for (const QJsonValue &s : streams)
        (s.toObject().value("codec_type").toString() == u"video" ? v : a) = s.toObject();
    QCOMPARE(v.value("codec_type").toString(), QStringLiteral("video"));
    QCOMPARE(a.value("codec_type").toString(), QStringLiteral("audio"));
    QCOMPARE(v.value("codec_name").toString(), videoCodec);
    QCOMPARE(a.value("codec_name").toString(), audioCodec);
    QCOMPARE(a.value("sample_rate").toString(), QStringLiteral("48000"));
    // Each picture once, at the very frame where the frames show it first (and the last
    // frame once more, to end the video there).
    std::vector<double> starts;
    // A repeated picture is recognised by its inode: neighbouring frame names that lead to the
    // same file are one picture. If frames 0 to 2 share a file and frame 3 has another, the starts
    // are 0 and 0.3.
    ino_t before = 0;
    for (qsizetype i = 0; i < pngs.size(); ++i) {
        struct stat st
        {
        };
        QVERIFY(::stat(QFile::encodeName(QDir(frames).filePath(pngs[i])).constData(), &st) == 0);
        if (i == 0 || st.st_ino != before)
            starts.push_back(double(i) / kFps);
        before = st.st_ino;
    }
    // With 45 frames this adds 4.4, and a tenth of a second of display from there ends the video
    // at 4.5.
    starts.push_back(double(pngs.size() - 1) / kFps);
    std::vector<double> shown;
    for (const QJsonValue &f : doc.value("frames").toArray())
        if (f.toObject().value("media_type").toString() == u"video")
            shown.push_back(f.toObject().value("pts_time").toString().toDouble());
    // Equal counts also keep the loop below inside starts, and as starts holds at least two
    // entries, shown[0] exists.
    QCOMPARE(shown.size(), starts.size());
    // Matroska holds no negative times: both streams may start later by the audio
    // encoder's priming, less than a codec frame.
    QVERIFY2(shown[0] >= 0 && shown[0] < 0.025, qPrintable(QString::number(shown[0])));
    // The common late start is taken off first: with shown[0] at 0.021, a picture due at 0.3 may
    // appear at 0.321. The 2 ms left over allow for times rounded to milliseconds, as Matroska
    // usually stores them.
    for (size_t i = 0; i < shown.size(); ++i)
        QVERIFY2(std::abs(shown[i] - shown[0] - starts[i]) < 0.002,
                 qPrintable(QStringLiteral("picture %1 at %2 s, frames say %3 s")
                                .arg(i)
                                .arg(shown[i])
                                .arg(starts[i])));
    // Odd sizes are rounded up to even ones: 641 becomes 642, while 640 stays.
    QCOMPARE(v.value("width").toInt(), (first.width() + 1) / 2 * 2);
    QCOMPARE(v.value("height").toInt(), (first.height() + 1) / 2 * 2);
    // Audio as long as the video, within a codec frame (20 ms Opus, 21 ms AAC) and a bit.
    const double whole = doc.value("format").toObject().value("duration").toString().toDouble();
    QVERIFY2(std::abs(whole - seconds) <= 0.03,
             qPrintable(QStringLiteral("%1 s, frames say %2 s").arg(whole).arg(seconds)));
    // .mp4 gives each stream's own length too.
    for (const QJsonObject &o : {v, a}) {
        // A stream without a length of its own is passed over; the length of the whole file was
        // checked above.
        if (!o.contains("duration"))
            continue;
        const double own = o.value("duration").toString().toDouble();
        QVERIFY2(std::abs(own - seconds) <= 0.03,
                 qPrintable(QStringLiteral("%1 %2 s, frames say %3 s")
                                .arg(o.value("codec_type").toString())
                                .arg(own)
                                .arg(seconds)));
    }
    // Nothing but the output is left in its folder.
    QCOMPARE(QDir(m_dir.path()).entryList({"." + name + "*"}, QDir::Files | QDir::Hidden),
             QStringList());
}

void tst_RideVideo::failureLeavesNothing_data()
{
    // An empty ffmpeg leaves the environment as it is; words is a part of the error text that
    // shows the run failed for the intended reason.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("ffmpeg");
    QTest::addColumn<QString>("words");
    QTest::newRow("folder missing") << QStringList{"--route", "3", "-o", "no/such/ride.mp4"} << ""
                                    << "no/such/ride.mp4";
    QTest::newRow("no times file") << QStringList{"--route", "4", "-o", "ride.mp4"} << ""
                                   << "4times.csv";
    QTest::newRow("not a video name") << QStringList{"--route", "3", "-o", "ride.avi"} << ""
                                      << ".webm";
    QTest::newRow("no encoder") << QStringList{"--route", "3", "-o", "ride.mp4"}
                                << "/nonexistent/ffmpeg"
                                << "FFmpeg";
    // Unlike the path in the row before, this program does start, but it exits with failure at
    // once, so the error comes from a running encoder.
    QTest::newRow("encoder fails") << QStringList{"--route", "3", "-o", "ride.mp4"} << "/bin/false"
                                   << "ride.mp4";
}

void tst_RideVideo::failureLeavesNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, ffmpeg);
    QFETCH(QString, words);
    // A fresh folder for each row, apart from m_dir with its routes and videos, so that any entry
    // found at the end was left by this run.
    QTemporaryDir where;
    QVERIFY(where.isValid());
    // Only the output names contain "ride.", so options and route numbers stay as they are. The
    // missing folder's path keeps its tail, no/such/ride.mp4, which the expected words still
    // match.
    for (QString &s : args)
        if (s.contains(u"ride."))
            s = where.filePath(s);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!ffmpeg.isEmpty())
        env.insert("PERUMO_FFMPEG", ffmpeg);
    const Run r = ride(base() + args, env);
    QVERIFY2(r.exitCode != 0 && r.err.contains(words), qPrintable(r.err));
    // Hidden files and folders count too, so neither a temporary dot file nor a newly made "no"
    // folder would go unnoticed.
    QCOMPARE(QDir(where.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

QTEST_MAIN(tst_RideVideo)
#include "tst_ride_video.moc"
