/*
 * Steps through one route's announcements: loading fills a list, and each move forward or back
 * shifts a 1-based index, plays an optional sound and hands the entry's text to the speech engine.
 * InitSpeech has to come before loading, which enables the buttons only when speech is available
 * and readies the first text through the engine. Without an engine the index still moves and the
 * sounds still play. Load problems wait as a notice until the caller takes it.
 */
#include "mdlM_Tape.h"

#include "codec/Cp932.h"
#include "codec/FileNames.h"
#include "codec/SafeFile.h"

#include <utility>

namespace {

// Far more than any route's announcements; a bigger file is no announcement file.
constexpr qint64 kMaxAnnouncementBytes = 16 * 1024 * 1024;

QString SoundByFlag(const sound::PreAnnounceSounds &sounds, qint16 flag)
{
    if (flag >= 1 && flag <= 3)
        return sounds.files[size_t(flag - 1)];
    return {};
}

} // namespace

mdlM_Tape::mdlM_Tape(SoundPlayer playSound)
    : m_playSound(playSound)
{}

mdlM_Tape::~mdlM_Tape() = default;

void mdlM_Tape::PlaySound(const QString &file, const QString &slot, qint16 wait, qint16 pause)
{
    if (m_playSound)
        m_playSound(file, slot, wait, pause);
}

void mdlM_Tape::Speak(qint32 n)
{
    // List and count are separate public members, so n is checked against both.
    if (!m_engine || n < 1 || n > AnnouncementCount || n > qint32(AnnouncementList.size()))
        return;
    m_engine->Stop();
    m_engine->Speak(AnnouncementList[size_t(n - 1)].AnnounceText);
    if (m_engine->Status() == -1)
        m_engine->Stop();
    // The entries a tape button speaks next are made while this one plays.
    Prepare(n + 1);
    // At either end one neighbour does not exist: for n = 1 this asks for entry 0, which Prepare
    // ignores.
    Prepare(n - 1);
}

void mdlM_Tape::Prepare(qint32 n)
{
    if (m_engine && n >= 1 && n <= AnnouncementCount && n <= qint32(AnnouncementList.size()))
        m_engine->Prepare(AnnouncementList[size_t(n - 1)].AnnounceText);
}

// A route whose file failed to load has no announcements: the previous route's list would
// otherwise be spoken, and step the fares, once a display restore enables the tape again.
void mdlM_Tape::Unload(sound::TapeHost &view)
{
    // SpeechAvailable is left alone, so a later good file can enable the tape again.
    AnnouncementList.clear();
    AnnouncementCount = 0;
    AnnouncementIndex = 0;
    view.SetTapeButtonsEnabled(false);
    view.SetTapeFrameEnabled(false);
}

void mdlM_Tape::InitSpeech(sound::TapeHost &view)
{
    InitSpeech(view, [] { return sound::CreateSpeechEngine(); });
}

void mdlM_Tape::InitSpeech(sound::TapeHost &view, const EngineFactory &factory)
{
    // Destroys the old engine before the factory runs; the assignment alone would keep it alive
    // until the new one was made.
    m_engine.reset();
    m_engine = factory ? factory() : nullptr;
    if (m_engine) {
        view.SetTapeFrameEnabled(true);
        view.SetTapeFrameCaption(QStringLiteral("音合使用可"));
        SpeechAvailable = true;
        return;
    }
    SpeechAvailable = false;
    view.SetTapeFrameCaption(QStringLiteral("音合使用不可"));
    view.SetTapeFrameEnabled(false);
}

void mdlM_Tape::LoadAnnouncements(sound::TapeHost &view, const QString &folder,
                                  const QString &routeFileName)
{
    const QString path = codec::FindFileIgnoringCase(
        codec::JoinFolder(folder, routeFileName + QStringLiteral("tp.csv")));
    m_notice.clear();
    // A FIFO, a device or a folder in the file's place is refused at once.
    const auto read = codec::ReadRegularFile(path, kMaxAnnouncementBytes);
    // A missing file empties the tape without a notice; other read errors are told.
    if (const auto *e = std::get_if<codec::FileError>(&read)) {
        if (e->kind != codec::FileError::Kind::Missing)
            Notice(QStringLiteral("放送用データを読めません。\n%1\n(%2)").arg(path, e->message));
        Unload(view);
        return;
    }
    AnnouncementFile parsed = ParseAnnouncementFile(std::get<QByteArray>(read));
    if (parsed.badLine != 0) {
        // Path and reason go in through one arg call, so a "%3" inside the path is not taken for a
        // place marker.
        Notice(QStringLiteral("放送用データの %1 行目を読めないので、放送は使えません。\n%2\n(%3)")
                   .arg(parsed.badLine)
                   .arg(path, parsed.badReason));
    } else if (parsed.utf8) {
        Notice(QStringLiteral("放送用データが Shift_JIS ではなく UTF-8 で書かれているので、"
                              "UTF-8 として読みました。\n%1")
                   .arg(path));
    }
    // An empty file holds no entry to step to.
    if (parsed.entries.empty() || parsed.badLine != 0) {
        Unload(view);
        return;
    }
    // Counted before the move below, which takes the entries out of parsed.
    AnnouncementCount = qint32(parsed.entries.size());
    AnnouncementList = std::move(parsed.entries);
    if (SpeechAvailable) {
        view.SetTapeFrameEnabled(true);
        view.SetTapeButtonsEnabled(true);
    }
    AnnouncementIndex = 0;
    Prepare(1);
}

void mdlM_Tape::Notice(const QString &text)
{
    // m_said outlives each load, so reloading the same bad file stays quiet, while another path or
    // line number makes a new text and is told.
    if (m_said.contains(text))
        return;
    m_said << text;
    m_notice = text;
}

QString mdlM_Tape::takeLoadNotice()
{
    return std::exchange(m_notice, QString());
}

void mdlM_Tape::AnnouncementNext(const sound::PreAnnounceSounds &sounds)
{
    // Past the end the index is put back with no sound or speech: with 5 entries, 5 becomes 6,
    // then 5 again.
    ++AnnouncementIndex;
    if (AnnouncementIndex > AnnouncementCount) {
        AnnouncementIndex = AnnouncementCount;
        return;
    }
    const QString sound =
        sounds.byFlag ? SoundByFlag(sounds, SoundFlag(AnnouncementIndex)) : sounds.file;
    // With PlaySlotSound as the player, -1 holds this call while the sound plays, so speech
    // follows it; 0 returns at once and the two may overlap.
    if (!sound.isEmpty())
        PlaySound(sound, QStringLiteral("S3"), sounds.sync ? -1 : 0, 0);
    Speak(AnnouncementIndex);
}

void mdlM_Tape::AnnouncementBack(const sound::PreAnnounceSounds &sounds)
{
    --AnnouncementIndex;
    // At entry 1 the index drops to 0 and is put back, silently.
    if (AnnouncementIndex < 1) {
        AnnouncementIndex = 1;
        return;
    }
    // Going back never plays the fixed sound, whatever the choice for going forward.
    const QString sound = SoundByFlag(sounds, SoundFlag(AnnouncementIndex));
    if (!sound.isEmpty())
        PlaySound(sound, QStringLiteral("S2"), sounds.sync ? -1 : 0, 0);
    Speak(AnnouncementIndex);
}

qint16 mdlM_Tape::StepFlag(qint32 n) const
{
    // The 0 for a number out of range reads the same as an entry that asks for no step.
    if (n < 1 || n > AnnouncementCount || n > qint32(AnnouncementList.size()))
        return 0;
    return AnnouncementList[size_t(n - 1)].StepFlag;
}

qint16 mdlM_Tape::SoundFlag(qint32 n) const
{
    if (n < 1 || n > AnnouncementCount || n > qint32(AnnouncementList.size()))
        return 0;
    return AnnouncementList[size_t(n - 1)].SoundFlag;
}

void mdlM_Tape::StopSpeech()
{
    if (m_engine)
        m_engine->Stop();
}

void mdlM_Tape::AdjustSpeech(QWidget *owner)
{
    if (m_engine)
        m_engine->AdjustDialog(owner, QStringLiteral("音声の調節"));
}

void mdlM_Tape::ReleaseSpeech()
{
    // After this, speaking, preparing, stopping and adjusting find no engine and do nothing, until
    // InitSpeech makes another.
    m_engine.reset();
}
