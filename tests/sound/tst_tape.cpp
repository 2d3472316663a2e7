// The announcement tape: reading announcement files, stepping through them with the sounds
// chosen by flag or fixed, and speaking, against a console and an engine that record.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "codec/Cp932.h"
#include "sound/mdlM_Tape.h"

namespace {

// One call of the sound player as recordSound saw it. The defaulted == compares all three fields,
// so a whole QList<Played> can be checked against the expected plays in order.
struct Played
{
    QString file;
    QString slot;
    qint16 wait;
    bool operator==(const Played &) const = default;
};

// recordSound is a free function with no object to keep its plays in, so they are gathered here.
// init() empties the list before every test and data row.
QList<Played> g_played;

void recordSound(const QString &file, const QString &slot, qint16 wait, qint16 pause)
{
    // No test expects a pause, so it is checked here rather than stored. A failing QCOMPARE
    // returns at once, so such a play is missing from g_played as well.
    QCOMPARE(pause, qint16(0));
    g_played.append({file, slot, wait});
}

// Stands in for the speech engine. Calls that would be heard or seen go to log in the order they
// arrive, so tests can check that a stop comes before the speaking.
class FakeEngine : public sound::SpeechEngine
{
public:
    void Speak(const QString &text) override { log << QStringLiteral("speak:") + text; }
    void Stop() override { log << QStringLiteral("stop"); }
    qint32 Status() const override { return status; }
    void AdjustDialog(QWidget *, const QString &title) override
    {
        log << QStringLiteral("adjust:") + title;
    }
    // Kept out of log on purpose: preparing happens on loading and after each step, and would
    // otherwise turn up in the exact comparisons of stop and speak.
    void Prepare(const QString &text) override { prepared << text; }
    QStringList log;
    QStringList prepared;
    // The tape reads this through Status(). It reports speaking until a test sets StatusFailed to
    // take the failure path.
    qint32 status = sound::SpeechEngine::StatusSpeaking;
};

// Stands in for the console and keeps the last value of each setting. Frame, buttons and caption
// start out as disabled and unavailable, so a test that finds them on knows the tape switched
// them.
class FakeTape : public sound::TapeHost
{
public:
    void SetTapeFrameEnabled(bool on) override { frameEnabled = on; }
    void SetTapeFrameCaption(const QString &c) override { caption = c; }
    void SetTapeButtonsEnabled(bool on) override { buttonsEnabled = on; }
    bool frameEnabled = false;
    bool buttonsEnabled = false;
    QString caption = QStringLiteral("音合使用不可");
};

} // namespace

// Each test writes small files named after a route, such as 5tp.csv for route 5, loads them
// through load() and then steps the tape. What the tape did is read back from m_view, m_engine and
// g_played. The folder and m_tape last for the whole run, so files and the memory of notices
// already said carry over from one test to the next, while the view, the engine and the sounds are
// new each time.
class tst_Tape : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void parseLine_data();
    void parseLine();
    void initSpeech();
    void loadCountsEveryLine();
    void failedLoadsDisableTheFrame_data();
    void failedLoadsDisableTheFrame();
    void loadNotices_data();
    void loadNotices();
    void aNoticeIsSaidOnce();
    void nextAndBackStopAtTheEnds();
    void soundsByFlagAndFixed();
    void speakingStopsFirstAndAgainOnFailure();
    void entriesNextAreMadeAhead();

private:
    void write(const QString &name, const QString &text);
    void load(const QString &route) { m_tape.LoadAnnouncements(m_view, m_dir.path(), route); }

    QTemporaryDir m_dir;
    FakeTape m_view;
    mdlM_Tape m_tape{&recordSound};
    // Not owned: the tape holds the engine through the unique_ptr it was given. The pointer is
    // good until the tape lets go of that engine, and init() sets it again for the next test.
    FakeEngine *m_engine = nullptr;
    sound::PreAnnounceSounds m_sounds;
};

void tst_Tape::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void tst_Tape::init()
{
    m_view = FakeTape{};
    // The factory keeps a plain pointer before ownership moves to the tape, which is the tests'
    // way to reach the log and the status afterwards.
    m_tape.InitSpeech(m_view, [this] {
        auto e = std::make_unique<FakeEngine>();
        m_engine = e.get();
        return e;
    });
    g_played.clear();
    m_sounds = sound::PreAnnounceSounds{};
    m_sounds.file = QStringLiteral("fixed.wav");
    // Sound flags count from 1, so flag 1 means one.wav, flag 2 two.mp3 and flag 3 three.mid. Flag
    // 0 means no sound.
    m_sounds.files = {QStringLiteral("one.wav"), QStringLiteral("two.mp3"),
                      QStringLiteral("three.mid")};
}

void tst_Tape::write(const QString &name, const QString &text)
{
    // Writes the text as code page 932. The file is flushed and closed when f goes out of scope,
    // so it is complete before a test loads it. A failed QVERIFY here leaves only this helper, not
    // the test that called it.
    QFile f(QDir(m_dir.path()).filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(codec::toCp932(text));
}

void tst_Tape::parseLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("sound");

    QTest::newRow("plain") << QStringLiteral("次は、市役所前です。,0,1") << true
                           << QStringLiteral("次は、市役所前です。") << 0 << 1;
    QTest::newRow("quoted with commas") << QStringLiteral("\"Next, City Hall, please\",1,2") << true
                                        << QStringLiteral("Next, City Hall, please") << 1 << 2;
    QTest::newRow("blanks before fields")
        << QStringLiteral("  \"駅前\" ,\t1,  3") << true << QStringLiteral("駅前") << 1 << 3;
    // The flags are held in 16 bits, and both ends of that range must come through unchanged. The
    // row with 40000 below lies above 32767 and must be refused instead of wrapping round.
    QTest::newRow("16-bit ends") << QStringLiteral("終点,-32768,32767") << true
                                 << QStringLiteral("終点") << -32768 << 32767;
    // A line of blanks is accepted as an entry with no text and both flags 0. This is what lets an
    // empty line inside a file keep its place in the numbering.
    QTest::newRow("blank line") << QStringLiteral("   ") << true << QString() << 0 << 0;
    // In the refused rows the last three columns are only fillers: parseLine() returns before it
    // fetches them.
    QTest::newRow("one field short")
        << QStringLiteral("終点です,1") << false << QString() << 0 << 0;
    QTest::newRow("one field too many")
        << QStringLiteral("a,0,1,2") << false << QString() << 0 << 0;
    QTest::newRow("flag not a number") << QStringLiteral("a,x,1") << false << QString() << 0 << 0;
    QTest::newRow("flag beyond 16 bits")
        << QStringLiteral("a,0,40000") << false << QString() << 0 << 0;
    QTest::newRow("unclosed quote") << QStringLiteral("\"a,0,1") << false << QString() << 0 << 0;
}

void tst_Tape::parseLine()
{
    QFETCH(QString, line);
    QFETCH(bool, ok);
    AnnouncementEntry e;
    QCOMPARE(mdlM_Tape::ParseAnnouncementLine(line, &e), ok);
    if (!ok)
        return;
    QFETCH(QString, text);
    QFETCH(int, step);
    QFETCH(int, sound);
    QCOMPARE(e.AnnounceText, text);
    // QCOMPARE wants the same type on both sides, so the 16-bit flags are widened to the int of
    // the data columns.
    QCOMPARE(int(e.StepFlag), step);
    QCOMPARE(int(e.SoundFlag), sound);
}

void tst_Tape::initSpeech()
{
    QVERIFY(m_tape.SpeechAvailable);
    QVERIFY(m_view.frameEnabled);
    QCOMPARE(m_view.caption, QStringLiteral("音合使用可"));
    QVERIFY(!m_view.buttonsEnabled); // until a file is loaded

    FakeTape none;
    // Set to true beforehand, so that finding it false below shows that InitSpeech switched it
    // off.
    none.frameEnabled = true;
    // An empty unique_ptr from the factory is how a machine without a speech engine is played.
    m_tape.InitSpeech(none, [] { return std::unique_ptr<sound::SpeechEngine>(); });
    QVERIFY(!m_tape.SpeechAvailable);
    QVERIFY(!none.frameEnabled);
    QCOMPARE(none.caption, QStringLiteral("音合使用不可"));
    // Files are still read, but the tape stays out of reach.
    write(QStringLiteral("3tp.csv"), QStringLiteral("a,0,0\r\n"));
    m_tape.LoadAnnouncements(none, m_dir.path(), QStringLiteral("3"));
    QCOMPARE(m_tape.AnnouncementCount, 1);
    QVERIFY(!none.frameEnabled);
    QVERIFY(!none.buttonsEnabled);
}

void tst_Tape::loadCountsEveryLine()
{
    // Eight entries are loaded first, so that the count of 5 for the next file shows that a load
    // replaces the list and does not add to it, which would give 13.
    QString eight;
    for (int i = 1; i <= 8; ++i)
        eight += QStringLiteral("%1番目,0,0\r\n").arg(i);
    write(QStringLiteral("8tp.csv"), eight);
    load(QStringLiteral("8"));
    QCOMPARE(m_tape.AnnouncementCount, 8);

    // An empty line counts; a last line without its CR LF too; the name in any letter case.
    write(QStringLiteral("5TP.CSV"),
          QStringLiteral("一,0,0\r\n二,1,2\r\n\r\n\"四、五\",0,3\r\n五,1,1"));
    load(QStringLiteral("5"));
    QCOMPARE(m_tape.AnnouncementCount, 5);
    QCOMPARE(m_tape.AnnouncementIndex, 0);
    QVERIFY(m_view.frameEnabled);
    QVERIFY(m_view.buttonsEnabled);
    // The list itself counts from 0 while StepFlag and SoundFlag take the entry's number from 1.
    // Index 3 and SoundFlag(4) therefore both mean the fourth line, which is fourth only because
    // the empty third line was counted.
    QCOMPARE(m_tape.AnnouncementList[3].AnnounceText, QStringLiteral("四、五"));
    QCOMPARE(m_tape.StepFlag(2), qint16(1));
    QCOMPARE(m_tape.SoundFlag(2), qint16(2));
    QCOMPARE(m_tape.SoundFlag(4), qint16(3));
    QCOMPARE(m_tape.StepFlag(5), qint16(1));
    // Numbers outside 1 to 5 give flag 0 and do not read past the list. Number 0 matters most, as
    // it is the index right after loading.
    QCOMPARE(m_tape.StepFlag(6), qint16(0));
    QCOMPARE(m_tape.StepFlag(0), qint16(0));
}

void tst_Tape::failedLoadsDisableTheFrame_data()
{
    QTest::addColumn<QString>("content"); // null: no file
    QTest::newRow("missing") << QString();
    QTest::newRow("empty") << QStringLiteral("");
    // One bad line refuses the whole file: the two good entries before it are not kept either.
    QTest::newRow("last entry lacks a field") << QStringLiteral("a,0,0\r\nb,0,0\r\nc,1\r\n");
    QTest::newRow("a folder of that name") << QStringLiteral("/");
}

void tst_Tape::failedLoadsDisableTheFrame()
{
    QFETCH(QString, content);
    // A good file is loaded and stepped into first, so the tape has a count, an index and step
    // flags of 1 that the failed load has to wipe out.
    write(QStringLiteral("2tp.csv"), QStringLiteral("前,1,0\r\n後,1,0\r\n"));
    load(QStringLiteral("2"));
    QVERIFY(m_view.frameEnabled);
    QVERIFY(m_view.buttonsEnabled);
    m_tape.AnnouncementNext(m_sounds);
    QCOMPARE(m_tape.AnnouncementIndex, 1);

    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("4tp.csv"));
    // Clears what an earlier row left under this name. It may be a file or a folder, so both
    // removals are tried and the one that does not fit simply fails.
    QFile::remove(file);
    QDir(m_dir.path()).rmdir(QStringLiteral("4tp.csv"));
    // The slash is no content but the sign for making a folder, which has the right name yet
    // cannot be read as a file.
    if (content == QStringLiteral("/"))
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("4tp.csv")));
    else if (!content.isNull())
        write(QStringLiteral("4tp.csv"), content);
    load(QStringLiteral("4"));
    QVERIFY(!m_view.frameEnabled);
    QVERIFY(!m_view.buttonsEnabled);
    // Nothing of route 2 is left to speak or to step by.
    QCOMPARE(m_tape.AnnouncementCount, 0);
    QCOMPARE(m_tape.AnnouncementIndex, 0);
    QVERIFY(m_tape.AnnouncementList.empty());
    // Entry 1 of route 2 had step flag 1, so a 0 here shows that the old entry is gone.
    QCOMPARE(m_tape.StepFlag(1), qint16(0));
    // Loading and stepping route 2 left calls in the log. Emptied now, it shows whether the next
    // step touches the engine at all.
    m_engine->log.clear();
    m_tape.AnnouncementNext(m_sounds);
    QVERIFY(m_engine->log.isEmpty());
    QCOMPARE(m_tape.StepFlag(m_tape.AnnouncementIndex), qint16(0));
    QDir(m_dir.path()).rmdir(QStringLiteral("4tp.csv"));
}

void tst_Tape::loadNotices_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");          // entries loaded
    QTest::addColumn<QString>("first");      // the first entry's text, when loaded
    QTest::addColumn<QStringList>("notice"); // parts of what is said; empty: nothing
    // These bytes are UTF-8. The first row turns them into code page 932, and the last two use
    // them as they are.
    const QByteArray text = "次は、本町です。,0,1\r\n終点です。,1,0\r\n";
    QTest::newRow("code page 932") << codec::toCp932(QString::fromUtf8(text)) << 2
                                   << QStringLiteral("次は、本町です。") << QStringList();
    // The fault is on the second of three lines. The notice has to name the line, the file and the
    // number of fields found, and nothing is loaded.
    QTest::newRow("a missing field on line 2")
        << codec::toCp932(QStringLiteral("一,0,0\r\n二,1\r\n三,0,0\r\n")) << 0 << QString()
        << QStringList{QStringLiteral("2 行目"), QStringLiteral("7tp.csv"),
                       QStringLiteral("欄が 2 つしかありません")};
    QTest::newRow("a flag that is no number")
        << codec::toCp932(QStringLiteral("一,x,0\r\n")) << 0 << QString()
        << QStringList{QStringLiteral("1 行目"), QStringLiteral("「x」は")};
    // A UTF-8 file is loaded in full and only remarked upon. The three bytes of the mark must not
    // end up in front of the first entry's text.
    QTest::newRow("UTF-8 with a byte order mark")
        << "\xEF\xBB\xBF" + text << 2 << QStringLiteral("次は、本町です。")
        << QStringList{QStringLiteral("UTF-8"), QStringLiteral("7tp.csv")};
    QTest::newRow("UTF-8 without one")
        << text << 2 << QStringLiteral("次は、本町です。") << QStringList{QStringLiteral("UTF-8")};
}

void tst_Tape::loadNotices()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QStringList, notice);
    QFile f(QDir(m_dir.path()).filePath(QStringLiteral("7tp.csv")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    // Closed by hand because f lives on until the end of the test: bytes still in its buffer would
    // be missing when the tape reads the file.
    f.close();
    // The member tape would not do, since it remembers across tests what it has said. This one
    // never had InitSpeech called, and reading a file does not need it.
    mdlM_Tape tape(&recordSound); // a new tape has said nothing yet
    tape.LoadAnnouncements(m_view, m_dir.path(), QStringLiteral("7"));
    QCOMPARE(tape.AnnouncementCount, count);
    if (count > 0)
        QCOMPARE(tape.AnnouncementList[0].AnnounceText, first);
    const QString said = tape.takeLoadNotice();
    QCOMPARE(said.isEmpty(), notice.isEmpty());
    for (const QString &part : notice)
        QVERIFY2(said.contains(part), qPrintable(said));
    // Taking the notice also empties it, so a second call has nothing to give.
    QCOMPARE(tape.takeLoadNotice(), QString());
}

void tst_Tape::aNoticeIsSaidOnce()
{
    write(QStringLiteral("3tp.csv"), QStringLiteral("一,0\r\n"));
    load(QStringLiteral("3"));
    QVERIFY(!m_tape.takeLoadNotice().isEmpty());
    write(QStringLiteral("2tp.csv"), QStringLiteral("前,1,0\r\n"));
    // A good load in between leaves no notice of its own, and it must not make the tape forget
    // that route 3's fault was already said.
    load(QStringLiteral("2"));
    QCOMPARE(m_tape.takeLoadNotice(), QString());
    // The same file with the same fault again: already said.
    load(QStringLiteral("3"));
    QCOMPARE(m_tape.takeLoadNotice(), QString());
    QCOMPARE(m_tape.AnnouncementCount, 0);
}

void tst_Tape::nextAndBackStopAtTheEnds()
{
    write(QStringLiteral("6tp.csv"), QStringLiteral("一,0,0\r\n二,0,0\r\n三,0,0\r\n"));
    load(QStringLiteral("6"));
    // Back at the start speaks nothing and stays at 1.
    m_tape.AnnouncementBack(m_sounds);
    QCOMPARE(m_tape.AnnouncementIndex, 1);
    QVERIFY(m_engine->log.isEmpty());
    m_tape.AnnouncementBack(m_sounds);
    QCOMPARE(m_tape.AnnouncementIndex, 1);
    QVERIFY(m_engine->log.isEmpty());

    m_tape.AnnouncementIndex = 0;
    for (int i = 0; i < 3; ++i)
        m_tape.AnnouncementNext(m_sounds);
    QCOMPARE(m_engine->log.filter(QStringLiteral("speak:")),
             QStringList({QStringLiteral("speak:一"), QStringLiteral("speak:二"),
                          QStringLiteral("speak:三")}));
    m_engine->log.clear();
    g_played.clear();
    // At the last entry Next does nothing at all: the empty log means not even a stop was sent, so
    // an announcement still being spoken would not be cut off.
    m_tape.AnnouncementNext(m_sounds);
    QCOMPARE(m_tape.AnnouncementIndex, 3);
    QVERIFY(m_engine->log.isEmpty());
    QVERIFY(g_played.isEmpty());
    m_tape.AnnouncementBack(m_sounds);
    QCOMPARE(m_engine->log.filter(QStringLiteral("speak:")),
             QStringList(QStringLiteral("speak:二")));
}

void tst_Tape::soundsByFlagAndFixed()
{
    // The sound flags are 2, 0 and 3, so entry 1 has two.mp3, entry 2 nothing and entry 3
    // three.mid.
    write(QStringLiteral("7tp.csv"), QStringLiteral("一,0,2\r\n二,0,0\r\n三,0,3\r\n"));
    load(QStringLiteral("7"));

    // Fixed: every next plays the one file on S3; back plays by flag on S2, never the fixed one.
    m_sounds.sync = false;
    // The six steps land on entries 1, 2, 1, 2, 3 and 2. The four Next calls play fixed.wav, Back
    // to entry 1 plays two.mp3, and Back to entry 2 has flag 0 and plays nothing: five plays for
    // six spoken texts.
    m_tape.AnnouncementNext(m_sounds);
    m_tape.AnnouncementNext(m_sounds);
    m_tape.AnnouncementBack(m_sounds);
    m_tape.AnnouncementNext(m_sounds);
    m_tape.AnnouncementNext(m_sounds);
    m_tape.AnnouncementBack(m_sounds);
    QCOMPARE(g_played, QList<Played>({{QStringLiteral("fixed.wav"), QStringLiteral("S3"), 0},
                                      {QStringLiteral("fixed.wav"), QStringLiteral("S3"), 0},
                                      {QStringLiteral("two.mp3"), QStringLiteral("S2"), 0},
                                      {QStringLiteral("fixed.wav"), QStringLiteral("S3"), 0},
                                      {QStringLiteral("fixed.wav"), QStringLiteral("S3"), 0}}));
    // Entry 2 has no sound going back, but is spoken.
    QCOMPARE(m_engine->log.filter(QStringLiteral("speak:")).size(), 6);

    // By flag, waiting: flag 0 is spoken without a sound.
    g_played.clear();
    m_sounds.byFlag = true;
    m_sounds.sync = true;
    m_tape.AnnouncementIndex = 0;
    for (int i = 0; i < 3; ++i)
        m_tape.AnnouncementNext(m_sounds);
    // With sync on the player gets a wait of -1, and with it off it got 0. Entry 2 adds no play,
    // so two plays stand for three steps.
    QCOMPARE(g_played, QList<Played>({{QStringLiteral("two.mp3"), QStringLiteral("S3"), -1},
                                      {QStringLiteral("three.mid"), QStringLiteral("S3"), -1}}));
    // The log was not emptied after the first half, so the three new texts come on top of the six.
    QCOMPARE(m_engine->log.filter(QStringLiteral("speak:")).size(), 9);
}

void tst_Tape::speakingStopsFirstAndAgainOnFailure()
{
    write(QStringLiteral("9tp.csv"), QStringLiteral("一,0,0\r\n二,0,0\r\n"));
    load(QStringLiteral("9"));
    m_tape.AnnouncementNext(m_sounds);
    QCOMPARE(m_engine->log, QStringList({QStringLiteral("stop"), QStringLiteral("speak:一")}));
    m_engine->log.clear();
    // The status is looked at after speaking: the log below shows a third call, a stop, that the
    // successful step before did not have.
    m_engine->status = sound::SpeechEngine::StatusFailed;
    m_tape.AnnouncementNext(m_sounds);
    QCOMPARE(m_engine->log, QStringList({QStringLiteral("stop"), QStringLiteral("speak:二"),
                                         QStringLiteral("stop")}));
    m_engine->log.clear();
    m_tape.StopSpeech();
    m_tape.AdjustSpeech(nullptr);
    QCOMPARE(m_engine->log,
             QStringList({QStringLiteral("stop"), QStringLiteral("adjust:音声の調節")}));
    // This frees the engine, so m_engine must not be used from here on. init() brings a new one
    // before the next test.
    m_tape.ReleaseSpeech();
    QVERIFY(!m_tape.Engine());
}

// The entries that a tape button can speak next are handed to the engine ahead: the first
// on loading, then the neighbours of the one spoken.
void tst_Tape::entriesNextAreMadeAhead()
{
    write(QStringLiteral("7tp.csv"), QStringLiteral("一,0,0\r\n二,0,0\r\n三,0,0\r\n"));
    load(QStringLiteral("7"));
    QCOMPARE(m_engine->prepared, QStringList{QStringLiteral("一")});
    // The order within a step matters too: the entry after the one spoken comes first, then the
    // one before it. At either end only one neighbour is left.
    const QList<QStringList> after = {
        {QStringLiteral("二")},                       // 送り to 一
        {QStringLiteral("三"), QStringLiteral("一")}, // 送り to 二
        {QStringLiteral("二")},                       // 送り to 三, the last
        {},                                           // 送り past the end speaks nothing
    };
    for (const QStringList &expected : after) {
        m_engine->prepared.clear();
        m_tape.AnnouncementNext(m_sounds);
        QCOMPARE(m_engine->prepared, expected);
    }
    m_engine->prepared.clear();
    // Back goes from entry 3 to entry 2. The order is still following entry first, then the one
    // before, whichever way the tape moved.
    m_tape.AnnouncementBack(m_sounds);
    QCOMPARE(m_engine->prepared, QStringList({QStringLiteral("三"), QStringLiteral("一")}));
}

// No window is ever opened here, so a core application is enough. The dialog call passes a null
// widget to an engine that ignores it.
QTEST_GUILESS_MAIN(tst_Tape)
#include "tst_tape.moc"
