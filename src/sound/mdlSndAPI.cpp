#include "mdlSndAPI.h"

// Placeholder until the mixer is built: every play is silent.
namespace mdlSndAPI {

void PlaySlotSound(const QString &, const QString &, qint16, qint16) {}

void CloseAllSounds() {}

} // namespace mdlSndAPI
