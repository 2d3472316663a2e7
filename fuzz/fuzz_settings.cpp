// The settings file: any bytes read into a record, and a complete record written back the same.
#include <cstddef>
#include <cstdint>

#include "settings/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    SettingsRecord record;
    const SettingsReadResult read = ReadSettingsRecord(bytes, record);
    if (read.offset > bytes.size())
        __builtin_trap();
    if (read.complete) {
        const QByteArray written = WriteSettingsRecord(record).bytes;
        SettingsRecord again;
        if (!ReadSettingsRecord(written, again).complete)
            __builtin_trap();
    }
    return 0;
}
