// The announcement file: any bytes give one entry per line and stop at the first bad line;
// every line read is read the same again when written back in its quoted form.
#include <cstddef>
#include <cstdint>

#include "sound/mdlM_Tape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const mdlM_Tape::AnnouncementFile file = mdlM_Tape::ParseAnnouncementFile(bytes);
    const qint32 count = qint32(file.entries.size());
    if (file.badLine < 0 || file.badLine > count || count > qint32(size))
        __builtin_trap();
    const qint32 good = file.badLine == 0 ? count : file.badLine - 1;
    for (qint32 i = 0; i < count; ++i) {
        const AnnouncementEntry &e = file.entries[size_t(i)];
        if (i >= good) {
            if (!e.AnnounceText.isEmpty() || e.StepFlag != 0 || e.SoundFlag != 0)
                __builtin_trap();
            continue;
        }
        if (e.AnnounceText.contains(u'"') || e.AnnounceText.contains(u'\r') ||
            e.AnnounceText.contains(u'\n'))
            continue;
        const QString line = u'"' + e.AnnounceText + QStringLiteral("\",") +
                             QString::number(e.StepFlag) + u',' + QString::number(e.SoundFlag);
        AnnouncementEntry again;
        if (!mdlM_Tape::ParseAnnouncementLine(line, &again) ||
            again.AnnounceText != e.AnnounceText || again.StepFlag != e.StepFlag ||
            again.SoundFlag != e.SoundFlag)
            __builtin_trap();
    }
    return 0;
}
