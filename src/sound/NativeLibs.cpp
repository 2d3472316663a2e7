#include "NativeLibs.h"

#include <dlfcn.h>

namespace sound {
namespace {

template<class Lib> struct Opened
{
    Lib lib;
    QString error; // empty when every function was found
};

// Resolves one function into its pointer; false, with the reason, when it is missing.
template<class Fn> bool Resolve(void *handle, const char *name, Fn &fn, QString &error)
{
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!fn && error.isEmpty())
        error = QString::fromUtf8(dlerror());
    return fn != nullptr;
}

// RTLD_LOCAL: the libraries' symbols stay out of the program's namespace; dlsym on the
// handle still finds those of the libraries it depends on (SDL2 under SDL2_mixer).
template<class Lib, class FillFn> Opened<Lib> Open(const char *soname, FillFn fill)
{
    Opened<Lib> o;
    void *handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        o.error = QString::fromUtf8(dlerror());
        return o;
    }
    fill(handle, o.lib, o.error);
    return o;
}

template<class Lib> const Lib *Result(const Opened<Lib> &o, QString *error)
{
    if (o.error.isEmpty())
        return &o.lib;
    if (error)
        *error = o.error;
    return nullptr;
}

#define PERUMO_RESOLVE_FUNCTION(name) Resolve(handle, #name, lib.name, error);

} // namespace

const SdlLib *Sdl(QString *error)
{
    static const Opened<SdlLib> o =
        Open<SdlLib>(PERUMO_SDL2_MIXER_SONAME, [](void *handle, SdlLib &lib, QString &error) {
            PERUMO_SDL_FUNCTIONS(PERUMO_RESOLVE_FUNCTION)
        });
    return Result(o, error);
}

const EspeakLib *Espeak(QString *error)
{
    static const Opened<EspeakLib> o =
        Open<EspeakLib>(PERUMO_ESPEAK_NG_SONAME, [](void *handle, EspeakLib &lib, QString &error) {
            PERUMO_ESPEAK_FUNCTIONS(PERUMO_RESOLVE_FUNCTION)
        });
    return Result(o, error);
}

const MecabLib *Mecab(QString *error)
{
    static const Opened<MecabLib> o =
        Open<MecabLib>(PERUMO_MECAB_SONAME, [](void *handle, MecabLib &lib, QString &error) {
            PERUMO_MECAB_FUNCTIONS(PERUMO_RESOLVE_FUNCTION)
        });
    return Result(o, error);
}

#undef PERUMO_RESOLVE_FUNCTION

} // namespace sound
