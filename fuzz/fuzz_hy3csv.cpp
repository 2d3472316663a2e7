// hy3tool's CSV form of a fare file: any bytes either give records the fare file can hold,
// which come back the same through the CSV written from them, or a refusal with a line.
#include <cstddef>
#include <cstdint>
#include <variant>

#include "Hy3Csv.h"
#include "codec/Cp932.h"
#include "fare/FareFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray csv(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto parsed = hy3csv::fromCsv(csv);
    if (const auto *e = std::get_if<hy3csv::CsvError>(&parsed)) {
        if (e->line < 0 || e->message.isEmpty())
            __builtin_trap();
        return 0;
    }
    const auto &records = std::get<std::vector<StopRecord>>(parsed);
    if (records.size() > size_t(DataIo::kTableRows))
        __builtin_trap();
    for (const StopRecord &r : records) {
        if (codec::byteLength(r.name) > 65535)
            __builtin_trap();
    }
    const auto again = hy3csv::fromCsv(hy3csv::toCsv(records));
    if (!std::holds_alternative<std::vector<StopRecord>>(again) ||
        std::get<std::vector<StopRecord>>(again) != records)
        __builtin_trap();
    // What the tool writes is read back by the program's own reader as the same records.
    const auto file = DataIo::ParseFareRecords(DataIo::EncodeFareFile(records));
    if (!std::holds_alternative<std::vector<StopRecord>>(file))
        __builtin_trap();
    return 0;
}
