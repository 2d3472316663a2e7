#include "mdlSndAPI.h"

// Placeholder until the mixer is built: every play is silent.
namespace mdlSndAPI {

void PlaySlotSound(const QString &, const QString &, qint16, qint16) {}

void CloseAllSounds() {}

QString SlotAlias(const QString &)
{
    return {};
}

bool SlotIsOpen(const QString &)
{
    return false;
}

bool SlotIsPlaying(const QString &)
{
    return false;
}

bool AudioAvailable()
{
    return false;
}

void CloseMixer() {}

} // namespace mdlSndAPI
