// libzip, opened the first time a zip is read instead of at program start: linked, it pulls
// its compression and crypto libraries into every start of the program and of hy3tool, and
// most runs never read a zip. These definitions stand in for the library's own: each calls
// the library's function of the same name. Where the library cannot be opened, the calls
// that open an archive fail with libzip's internal error and the error text says why; no
// other call can be reached without an archive.

#include "ZipLib.h"

#include <zip.h>

#include <dlfcn.h>

#include <QByteArray>

#include <cstring>

namespace {

#define PERUMO_ZIP_FUNCTIONS(X)                                                                    \
    X(zip_discard)                                                                                 \
    X(zip_error_fini)                                                                              \
    X(zip_error_init)                                                                              \
    X(zip_error_init_with_code)                                                                    \
    X(zip_error_strerror)                                                                          \
    X(zip_fclose)                                                                                  \
    X(zip_fdopen)                                                                                  \
    X(zip_file_get_error)                                                                          \
    X(zip_fopen_index)                                                                             \
    X(zip_fread)                                                                                   \
    X(zip_get_error)                                                                               \
    X(zip_get_name)                                                                                \
    X(zip_get_num_entries)                                                                         \
    X(zip_open_from_source)                                                                        \
    X(zip_source_buffer_create)                                                                    \
    X(zip_source_free)                                                                             \
    X(zip_stat_index)                                                                              \
    X(zip_stat_init)

struct ZipLib
{
#define PERUMO_ZIP_MEMBER(name) decltype(&::name) name = nullptr;
    PERUMO_ZIP_FUNCTIONS(PERUMO_ZIP_MEMBER)
#undef PERUMO_ZIP_MEMBER
    bool loaded = false;
    QByteArray error; // why it is not, in the words zip_error_strerror returns
};

QByteArray &LibraryName()
{
    static QByteArray name(PERUMO_LIBZIP_SONAME);
    return name;
}

const ZipLib &Lib()
{
    static const ZipLib lib = [] {
        ZipLib z;
        void *handle = dlopen(LibraryName().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            z.error = QByteArray("libzip を開けません: ") + dlerror();
            return z;
        }
        bool all = true;
#define PERUMO_ZIP_RESOLVE(name)                                                                   \
    z.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                            \
    all = all && z.name;
        PERUMO_ZIP_FUNCTIONS(PERUMO_ZIP_RESOLVE)
#undef PERUMO_ZIP_RESOLVE
        if (!all) {
            z.error = "libzip に必要な関数がありません（" + LibraryName() + "）";
            return z;
        }
        z.loaded = true;
        return z;
    }();
    return lib;
}

} // namespace

void gtfs::SetZipLibraryName(const QByteArray &soname)
{
    LibraryName() = soname;
}

extern "C" {

void zip_error_init(zip_error_t *error)
{
    if (Lib().loaded)
        return Lib().zip_error_init(error);
    std::memset(error, 0, sizeof *error);
}

void zip_error_init_with_code(zip_error_t *error, int code)
{
    if (Lib().loaded)
        return Lib().zip_error_init_with_code(error, code);
    std::memset(error, 0, sizeof *error);
    error->zip_err = code;
}

void zip_error_fini(zip_error_t *error)
{
    if (Lib().loaded)
        Lib().zip_error_fini(error);
}

const char *zip_error_strerror(zip_error_t *error)
{
    return Lib().loaded ? Lib().zip_error_strerror(error) : Lib().error.constData();
}

zip_t *zip_fdopen(int fd, int flags, int *errorp)
{
    if (Lib().loaded)
        return Lib().zip_fdopen(fd, flags, errorp);
    if (errorp)
        *errorp = ZIP_ER_INTERNAL;
    return nullptr;
}

zip_source_t *zip_source_buffer_create(const void *data, zip_uint64_t len, int freep,
                                       zip_error_t *error)
{
    if (Lib().loaded)
        return Lib().zip_source_buffer_create(data, len, freep, error);
    if (error)
        error->zip_err = ZIP_ER_INTERNAL;
    return nullptr;
}

zip_t *zip_open_from_source(zip_source_t *source, int flags, zip_error_t *error)
{
    if (Lib().loaded)
        return Lib().zip_open_from_source(source, flags, error);
    if (error)
        error->zip_err = ZIP_ER_INTERNAL;
    return nullptr;
}

// Reached only with an archive, a file or a source, which exist only once the library is open.
void zip_discard(zip_t *z)
{
    Lib().zip_discard(z);
}
int zip_fclose(zip_file_t *f)
{
    return Lib().zip_fclose(f);
}
zip_error_t *zip_file_get_error(zip_file_t *f)
{
    return Lib().zip_file_get_error(f);
}
zip_file_t *zip_fopen_index(zip_t *z, zip_uint64_t i, zip_flags_t flags)
{
    return Lib().zip_fopen_index(z, i, flags);
}
zip_int64_t zip_fread(zip_file_t *f, void *buf, zip_uint64_t n)
{
    return Lib().zip_fread(f, buf, n);
}
zip_error_t *zip_get_error(zip_t *z)
{
    return Lib().zip_get_error(z);
}
const char *zip_get_name(zip_t *z, zip_uint64_t i, zip_flags_t flags)
{
    return Lib().zip_get_name(z, i, flags);
}
zip_int64_t zip_get_num_entries(zip_t *z, zip_flags_t flags)
{
    return Lib().zip_get_num_entries(z, flags);
}
void zip_source_free(zip_source_t *s)
{
    if (s)
        Lib().zip_source_free(s);
}
int zip_stat_index(zip_t *z, zip_uint64_t i, zip_flags_t flags, zip_stat_t *st)
{
    return Lib().zip_stat_index(z, i, flags, st);
}
void zip_stat_init(zip_stat_t *st)
{
    Lib().zip_stat_init(st);
}

} // extern "C"
