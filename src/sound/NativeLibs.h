/*
 * Describes three C libraries as tables of function pointers that are filled at run time. Each
 * list macro names a library's functions once; it is expanded here to declare the members and in
 * NativeLibs.cpp to look each one up with dlsym. Callers take a table from Sdl(), Espeak() or
 * Mecab(), check it for null and then call through its members. OpenSdl() leaves the check out for
 * callers that could not have come so far without SDL.
 */
#pragma once
// The audio device, voice and dictionary libraries, opened on first use instead of at
// program start: loading them and what they pull in costs more than the rest of start-up
// before the windows show, and most runs make no sound until a route is set. Each table is
// null when its library cannot be opened; the reason is then in *error.

#include <SDL.h>
#include <SDL_mixer.h>
#include <espeak-ng/speak_lib.h>
#include <mecab.h>

#include <QString>

namespace sound {

// SDL_ and Mix_ names share one list because both are looked up through the one SDL2_mixer handle.
// An entry must be a function the library exports: a header macro has neither an address for
// decltype nor a symbol for dlsym. One name that is not found makes Sdl() return null for the
// whole table, so a new entry raises what the installed library must offer.
#define PERUMO_SDL_FUNCTIONS(X)                                                                    \
    X(SDL_SetHint)                                                                                 \
    X(SDL_SetMainReady)                                                                            \
    X(SDL_InitSubSystem)                                                                           \
    X(SDL_QuitSubSystem)                                                                           \
    X(SDL_Delay)                                                                                   \
    X(SDL_RWFromFile)                                                                              \
    X(SDL_NewAudioStream)                                                                          \
    X(SDL_AudioStreamPut)                                                                          \
    X(SDL_AudioStreamGet)                                                                          \
    X(SDL_AudioStreamAvailable)                                                                    \
    X(SDL_AudioStreamClear)                                                                        \
    X(SDL_AudioStreamFlush)                                                                        \
    X(SDL_FreeAudioStream)                                                                         \
    X(Mix_Init)                                                                                    \
    X(Mix_Quit)                                                                                    \
    X(Mix_SetSoundFonts)                                                                           \
    X(Mix_OpenAudioDevice)                                                                         \
    X(Mix_CloseAudio)                                                                              \
    X(Mix_AllocateChannels)                                                                        \
    X(Mix_ReserveChannels)                                                                         \
    X(Mix_QuerySpec)                                                                               \
    X(Mix_HaltChannel)                                                                             \
    X(Mix_Playing)                                                                                 \
    X(Mix_LoadWAV_RW)                                                                              \
    X(Mix_QuickLoad_RAW)                                                                           \
    X(Mix_FreeChunk)                                                                               \
    X(Mix_PlayChannelTimed)                                                                        \
    X(Mix_RegisterEffect)                                                                          \
    X(Mix_UnregisterEffect)                                                                        \
    X(Mix_UnregisterAllEffects)                                                                    \
    X(Mix_Volume)

// Looked up in this order. When several names are missing, the error text tells of the first,
// since Resolve writes it while it is still empty.
#define PERUMO_ESPEAK_FUNCTIONS(X)                                                                 \
    X(espeak_Initialize)                                                                           \
    X(espeak_Terminate)                                                                            \
    X(espeak_SetSynthCallback)                                                                     \
    X(espeak_SetVoiceByName)                                                                       \
    X(espeak_SetParameter)                                                                         \
    X(espeak_Synth)

// The objects made through these go back through their own calls: a model through
// mecab_model_destroy, a lattice through mecab_lattice_destroy, and a tagger through the plain
// mecab_destroy.
#define PERUMO_MECAB_FUNCTIONS(X)                                                                  \
    X(mecab_model_new)                                                                             \
    X(mecab_model_destroy)                                                                         \
    X(mecab_model_dictionary_info)                                                                 \
    X(mecab_model_new_tagger)                                                                      \
    X(mecab_model_new_lattice)                                                                     \
    X(mecab_destroy)                                                                               \
    X(mecab_strerror)                                                                              \
    X(mecab_parse_lattice)                                                                         \
    X(mecab_lattice_destroy)                                                                       \
    X(mecab_lattice_set_sentence2)                                                                 \
    X(mecab_lattice_get_bos_node)                                                                  \
    X(mecab_lattice_get_begin_nodes)

// For SDL_Delay this gives a member SDL_Delay of type pointer to ::SDL_Delay. The :: makes it the
// global function and not the member of the same name. decltype does not evaluate its operand, so
// the signature comes from the header without the program being linked to the library.
#define PERUMO_DECLARE_FUNCTION(name) decltype(&::name) name = nullptr;

// A table made by hand holds null pointers; the one to call through comes from Sdl(), which hands
// it out when every member was found.
struct SdlLib
{
    PERUMO_SDL_FUNCTIONS(PERUMO_DECLARE_FUNCTION)
};
struct EspeakLib
{
    PERUMO_ESPEAK_FUNCTIONS(PERUMO_DECLARE_FUNCTION)
};
struct MecabLib
{
    PERUMO_MECAB_FUNCTIONS(PERUMO_DECLARE_FUNCTION)
};

#undef PERUMO_DECLARE_FUNCTION

// SDL2 with SDL2_mixer. Opened once; a failure is remembered.
const SdlLib *Sdl(QString *error = nullptr);
// The table is a static of the function, so it is filled once, even if two threads ask first at
// the same moment. On success *error is left as it was.
const EspeakLib *Espeak(QString *error = nullptr);
// A later call after a failure does not try again: it returns null and gives the same reason.
const MecabLib *Mecab(QString *error = nullptr);

} // namespace sound

namespace sound {
// For code holding something SDL made (an open device, a chunk, a stream), which proves the
// library open.
inline const SdlLib &OpenSdl()
{
    // Needs an earlier Sdl() that returned a table, as there is no null check here. That result is
    // remembered, so it cannot turn null later.
    return *Sdl();
}
} // namespace sound
