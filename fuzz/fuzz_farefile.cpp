// The fare data file: any bytes either give a route the table can hold or a refusal with an
// offset inside the file; a route read whole is written back to the same records.
#include <cstddef>
#include <cstdint>
#include <variant>

#include "codec/Cp932.h"
#include "fare/FareFile.h"

using namespace DataIo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Result<qint16> count = ParseFareCount(bytes);
    const Result<std::vector<StopRecord>> parsed = ParseFareRecords(bytes);
    if (const auto *e = std::get_if<FareFileError>(&parsed)) {
        if (e->offset < 0 || e->offset > bytes.size() || e->message.isEmpty())
            __builtin_trap();
        return 0;
    }
    const auto &records = std::get<std::vector<StopRecord>>(parsed);
    if (!std::holds_alternative<qint16>(count) ||
        std::get<qint16>(count) != qint16(records.size()) || records.size() > size_t(kTableRows))
        __builtin_trap();

    // One table for every input, so what an earlier input left behind must be cleared.
    static fare::RouteState route;
    const Result<qint16> loaded = LoadFareTable(route, bytes);
    if (!std::holds_alternative<qint16>(loaded) ||
        std::get<qint16>(loaded) != qint16(records.size()))
        __builtin_trap();
    for (size_t i = 0; i < records.size(); ++i) {
        if (route.FareTable[i + 1] != records[i])
            __builtin_trap();
    }
    for (size_t row = records.size() + 1; row <= size_t(kTableRows); ++row) {
        if (route.FareTable[row] != StopRecord{})
            __builtin_trap();
    }

    for (const StopRecord &r : records) {
        if (r.name.contains(QChar(0xFFFD)) || !codec::canEncodeCp932(r.name))
            return 0; // such a name is not written back byte for byte
    }
    const Result<std::vector<StopRecord>> again = ParseFareRecords(EncodeFareFile(records));
    if (!std::holds_alternative<std::vector<StopRecord>>(again) ||
        std::get<std::vector<StopRecord>>(again) != records)
        __builtin_trap();
    return 0;
}
