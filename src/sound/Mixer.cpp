#include "Mixer.h"

#include "NativeLibs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <QTimer>

#include <map>

namespace sound {
namespace {

enum class State { Closed, Open, Failed };
State g_state = State::Closed;
MixerSpec g_spec;
struct User
{
    std::function<void()> onClose;
    std::function<bool()> busy;
};

// Never destroyed: a speech engine held in a static may remove itself at exit.
std::map<int, User> &Users()
{
    static auto *users = new std::map<int, User>;
    return *users;
}
int g_nextUser = 1;
int g_idleTime = 30000;
QTimer *g_idleTimer = nullptr;

bool AnyUserBusy()
{
    for (const auto &[id, user] : Users()) {
        if (user.busy && user.busy())
            return true;
    }
    return false;
}

// 1024 frames at 44.1 kHz: about 23 ms from a play to the speaker.
constexpr int kRate = 44100;
constexpr int kFrames = 1024;

} // namespace

const char *SoundFontPath()
{
    // The small GM font first: FluidSynth loads the font again for every MIDI file opened.
    static const QByteArray path = [] {
        const char *candidates[] = {
            "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/sounds/sf2/default-GM.sf2",
            "/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/soundfonts/default.sf2",
            "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        };
        for (const char *c : candidates) {
            if (QFileInfo(QString::fromLatin1(c)).isFile())
                return QByteArray(c);
        }
        return QByteArray();
    }();
    return path.constData();
}

bool OpenMixer()
{
    if (g_state == State::Open)
        return true;
    if (g_state == State::Failed)
        return false;
    g_state = State::Failed;

    // Qt owns the process's signals.
    const SdlLib *sdl = Sdl();
    if (!sdl)
        return false;
    sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl->SDL_SetMainReady();
    if (sdl->SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    if (*SoundFontPath())
        sdl->Mix_SetSoundFonts(SoundFontPath());
    // Only the decoders that come up are used; a missing one fails its files' opens.
    sdl->Mix_Init(MIX_INIT_MP3 | MIX_INIT_MID);
    // No format changes allowed: SDL converts, so the speech samples have one known format.
    if (sdl->Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, kFrames, nullptr, 0) != 0) {
        sdl->Mix_Quit();
        sdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    sdl->Mix_AllocateChannels(kChannelCount);
    sdl->Mix_ReserveChannels(kChannelCount);
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    sdl->Mix_QuerySpec(&rate, &format, &channels);
    g_spec = {rate, format, channels};
    g_state = State::Open;
    return true;
}

bool MixerIsOpen()
{
    return g_state == State::Open;
}

MixerSpec CurrentMixerSpec()
{
    return g_spec;
}

int AddMixerUser(std::function<void()> onClose, std::function<bool()> busy)
{
    const int id = g_nextUser++;
    Users().emplace(id, User{std::move(onClose), std::move(busy)});
    return id;
}

void RemoveMixerUser(int id)
{
    Users().erase(id);
}

void NoteMixerUse()
{
    if (g_state != State::Open || !QCoreApplication::instance())
        return;
    if (!g_idleTimer) {
        g_idleTimer = new QTimer(QCoreApplication::instance());
        g_idleTimer->setSingleShot(true);
        QObject::connect(g_idleTimer, &QTimer::timeout, [] {
            if (AnyUserBusy())
                g_idleTimer->start(g_idleTime);
            else
                CloseMixer();
        });
    }
    g_idleTimer->start(g_idleTime);
}

void SetMixerIdleTime(int milliseconds)
{
    g_idleTime = milliseconds;
}

void CloseMixer()
{
    const State was = g_state;
    g_state = State::Closed;
    if (was != State::Open)
        return;
    if (g_idleTimer)
        g_idleTimer->stop();
    // Copy first: a user may remove itself.
    const auto users = Users();
    for (const auto &[id, user] : users) {
        if (user.onClose)
            user.onClose();
    }
    const SdlLib &sdl = OpenSdl();
    sdl.Mix_HaltChannel(-1);
    sdl.Mix_CloseAudio();
    sdl.Mix_Quit();
    sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_spec = {};
}

} // namespace sound
