#include "Mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <QFileInfo>
#include <QString>

#include <map>

namespace sound {
namespace {

enum class State { Closed, Open, Failed };
State g_state = State::Closed;
MixerSpec g_spec;
// Never destroyed: a speech engine held in a static may remove its hook at exit.
std::map<int, std::function<void()>> &Hooks()
{
    static auto *hooks = new std::map<int, std::function<void()>>;
    return *hooks;
}
int g_nextHook = 1;

// 1024 frames at 44.1 kHz: about 23 ms from a play to the speaker.
constexpr int kRate = 44100;
constexpr int kFrames = 1024;

} // namespace

const char *SoundFontPath()
{
    // The small GM font first: FluidSynth loads the font again for every MIDI file opened.
    static const QByteArray path = [] {
        const char *candidates[] = {
            "/usr/share/sounds/sf2/TimGM6mb.sf2",
            "/usr/share/sounds/sf2/default-GM.sf2",
            "/usr/share/sounds/sf3/default-GM.sf3",
            "/usr/share/soundfonts/default.sf2",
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
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetMainReady();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    if (*SoundFontPath())
        Mix_SetSoundFonts(SoundFontPath());
    // Only the decoders that come up are used; a missing one fails its files' opens.
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_MID);
    // No format changes allowed: SDL converts, so the speech samples have one known format.
    if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, kFrames, nullptr, 0) != 0) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kChannelCount);
    Mix_ReserveChannels(kChannelCount);
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&rate, &format, &channels);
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

int AddMixerCloseHook(std::function<void()> hook)
{
    const int id = g_nextHook++;
    Hooks().emplace(id, std::move(hook));
    return id;
}

void RemoveMixerCloseHook(int id)
{
    Hooks().erase(id);
}

void CloseMixer()
{
    const State was = g_state;
    g_state = State::Closed;
    if (was != State::Open)
        return;
    // Copy first: a hook may remove itself.
    const auto hooks = Hooks();
    for (const auto &[id, hook] : hooks)
        hook();
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_spec = {};
}

} // namespace sound
