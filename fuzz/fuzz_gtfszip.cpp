// A feed given as a zip archive: any bytes either give the files at the archive's top level
// or a refusal, and the files found are read as a feed.
#include <cstddef>
#include <cstdint>
#include <variant>

#include "gtfs/Feed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray zip(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto files = gtfs::ReadZipFiles(zip, QStringLiteral("feed.zip"), gtfs::FeedFileNames());
    if (const auto *e = std::get_if<gtfs::Error>(&files)) {
        if (e->message.isEmpty())
            __builtin_trap();
        return 0;
    }
    for (const auto &[name, bytes] : std::get<gtfs::FeedFiles>(files)) {
        if (!gtfs::FeedFileNames().contains(name) || bytes.size() > gtfs::kMaxFileBytes)
            __builtin_trap();
    }
    const auto feed = gtfs::LoadFeed(std::get<gtfs::FeedFiles>(files));
    if (const auto *e = std::get_if<gtfs::Error>(&feed); e && e->message.isEmpty())
        __builtin_trap();
    return 0;
}
