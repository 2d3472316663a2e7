// The settings file: any bytes read into a record, and a complete record written back the same.
#include <cstddef>
#include <cstdint>

#include "settings/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    settings::SettingsRecord record;
    const settings::SettingsReadResult read = settings::ReadSettingsRecord(bytes, record);
    if (read.offset > bytes.size())
        __builtin_trap();
    if (read.complete) {
        const QByteArray written = settings::WriteSettingsRecord(record).bytes;
        settings::SettingsRecord again;
        if (!settings::ReadSettingsRecord(written, again).complete)
            __builtin_trap();
    }
    return 0;
}
