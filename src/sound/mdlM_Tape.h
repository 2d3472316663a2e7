#pragma once
// The announcement tape: the texts of one route's announcement file ("<route>tp.csv", code
// page 932, one entry a line: text, step flag, sound flag), stepped through by the console's
// tape buttons. Each step plays an optional pre-announcement sound and has the speech engine
// speak the entry. Nothing here reports a failure: a file that cannot be read empties the
// list and disables the tape frame, an engine that cannot be created leaves the tape unusable for
// the whole run. The console reaches the tape through TapeHost; the data step that an entry may ask
// for is the caller's business (fare/).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "SpeechEngine.h"

class QWidget;

namespace sound {

// What the tape needs of the console: its frame, the frame's caption and the four buttons.
class TapeHost
{
public:
    virtual ~TapeHost() = default;
    virtual void SetTapeFrameEnabled(bool on) = 0;
    virtual void SetTapeFrameCaption(const QString &caption) = 0;
    virtual void SetTapeButtonsEnabled(bool on) = 0;
};

} // namespace sound

struct AnnouncementEntry
{
    QString AnnounceText;
    qint16 StepFlag = 0;  // 1: the tape button also steps the fare display
    qint16 SoundFlag = 0; // 1..3: which pre-announcement sound plays first
};

namespace sound {

// The pre-announcement sound settings at the moment of a step.
struct PreAnnounceSounds
{
    bool byFlag = false;          // choose by the entry's SoundFlag instead of the fixed file
    bool sync = true;             // the sound plays to its end before speech begins
    QString file;                 // the fixed sound
    std::array<QString, 3> files; // by flag 1, 2, 3
};

} // namespace sound

// One route's tape, owned by the application's start-up and reached through the console. The
// members keep the system's own names; the player of the pre-announcement sounds is given.
class mdlM_Tape
{
public:
    using SoundPlayer = void (*)(const QString &file, const QString &slot, qint16 wait,
                                 qint16 pause);
    using EngineFactory = std::function<std::unique_ptr<sound::SpeechEngine>()>;

    // playSound: the player of the pre-announcement sounds, mdlSndAPI::PlaySlotSound.
    explicit mdlM_Tape(SoundPlayer playSound);
    ~mdlM_Tape();
    mdlM_Tape(const mdlM_Tape &) = delete;
    mdlM_Tape &operator=(const mdlM_Tape &) = delete;

    // Entries 1..AnnouncementCount at index 0..AnnouncementCount-1.
    std::vector<AnnouncementEntry> AnnouncementList;
    qint32 AnnouncementCount = 0;
    qint32 AnnouncementIndex = 0; // 0 before the first entry
    bool SpeechAvailable = false;

    // One line of an announcement file: text (in double quotes when it holds commas), step
    // flag, sound flag; blanks before a field are skipped. A blank line is an entry with
    // nothing to say. False for a line that lacks a field, has one too many or a flag that
    // is no 16-bit whole number; why (when given) then says which.
    static bool ParseAnnouncementLine(const QString &line, AnnouncementEntry *entry,
                                      QString *why = nullptr);

    // A whole announcement file's bytes: one entry per line, every line counted. Reading stops
    // at the first line that cannot be read; that and every later entry stay empty. A file
    // saved as UTF-8 (a byte order mark, or valid UTF-8 that is no code page 932 text) is
    // read as UTF-8 and marked so.
    struct AnnouncementFile
    {
        std::vector<AnnouncementEntry> entries;
        qint32 badLine = 0; // 1-based number of the line that stopped reading; 0 when none did
        QString badReason;  // what is wrong with that line
        bool utf8 = false;
    };
    static AnnouncementFile ParseAnnouncementFile(const QByteArray &bytes);

    // With the default engine, or the one the factory makes.
    void InitSpeech(sound::TapeHost &view);
    void InitSpeech(sound::TapeHost &view, const EngineFactory &factory);
    // folder as the options give it; the file is <folder><routeFileName>tp.csv in any letter
    // case.
    void LoadAnnouncements(sound::TapeHost &view, const QString &folder,
                           const QString &routeFileName);
    // What the last load found wrong with a file that is there (a line it cannot read, a
    // UTF-8 file, a FIFO in its place), for the console to show; empty when nothing, or when
    // the same was already said about the same file. Taking it clears it.
    QString takeLoadNotice();
    void AnnouncementNext(const sound::PreAnnounceSounds &sounds);
    void AnnouncementBack(const sound::PreAnnounceSounds &sounds);
    // 0 when n is outside 1..AnnouncementCount.
    qint16 StepFlag(qint32 n) const;
    qint16 SoundFlag(qint32 n) const;
    void StopSpeech();
    // The engine's adjustment dialog, over owner.
    void AdjustSpeech(QWidget *owner);
    void ReleaseSpeech();

    // The engine in use, for tests; nullptr when speech is unavailable.
    sound::SpeechEngine *Engine() const { return m_engine.get(); }
    void setSoundPlayer(SoundPlayer playSound) { m_playSound = playSound; }

private:
    void Speak(qint32 n);
    void Prepare(qint32 n);
    void Unload(sound::TapeHost &view);
    void PlaySound(const QString &file, const QString &slot, qint16 wait, qint16 pause);

    void Notice(const QString &text);

    SoundPlayer m_playSound;
    std::unique_ptr<sound::SpeechEngine> m_engine;
    QString m_notice;
    QStringList m_said; // notices shown already: each is said once
};
