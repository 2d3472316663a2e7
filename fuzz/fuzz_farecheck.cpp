// The fare checks on any input: the first byte chooses a fare file (with a route names file
// after the byte given by the second, when it is odd) or a feed as a zip archive. Whatever
// the bytes, every notice carries a code of the table with its severity and a pair inside
// what was checked.
#include <cstddef>
#include <cstdint>
#include <variant>

#include "check/FareCheck.h"

namespace {

void verify(const std::vector<check::Notice> &notices, int pairs)
{
    for (const check::Notice &n : notices) {
        bool known = false;
        for (const check::CodeInfo &c : check::Codes())
            known = known || (n.code == QLatin1String(c.code) && n.severity == c.severity);
        if (!known || n.message.isEmpty() || n.a >= pairs || n.b >= pairs ||
            (n.b >= 0 && n.a >= n.b))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 2, qsizetype(size - 2));
    if (data[0] % 2 == 0) {
        std::optional<QByteArray> names;
        QByteArray fare = rest;
        if (data[1] % 2 == 1) {
            const qsizetype at = std::min<qsizetype>(rest.size(), data[1] * 8);
            fare = rest.left(at);
            names = rest.mid(at);
        }
        verify(check::CheckFareFile(fare, names), 32768);
        return 0;
    }
    const auto files = gtfs::ReadZipFiles(rest, QStringLiteral("feed.zip"), gtfs::FeedFileNames());
    const auto *bytes = std::get_if<gtfs::FeedFiles>(&files);
    if (!bytes)
        return 0;
    const auto feed = gtfs::LoadFeed(*bytes);
    const auto *f = std::get_if<gtfs::Feed>(&feed);
    if (!f)
        return 0;
    const auto checker = check::FeedCheck::make(*f, *bytes);
    const auto *fc = std::get_if<check::FeedCheck>(&checker);
    if (!fc)
        return 0;
    int longest = 0;
    std::vector<const gtfs::Pattern *> all;
    for (const gtfs::Pattern &p : f->patterns) {
        all.push_back(&p);
        longest = std::max(longest, int(p.stops.size()));
    }
    verify(fc->run(*f, all), longest);
    return 0;
}
