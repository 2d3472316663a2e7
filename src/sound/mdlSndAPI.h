#pragma once
// Sound and announcements: four sound slots over SDL2_mixer, the announcement tape and the
// speech engine that speaks its entries. Callers pass full file names; nothing here ever
// reports a failure to the user.

#include <QString>

namespace mdlSndAPI {

// slot is "S1".."S4"; wait non-zero blocks until the sound has ended, then pauses for pause ms.
void PlaySlotSound(const QString &file, const QString &slot, qint16 wait, qint16 pause);
void CloseAllSounds();

} // namespace mdlSndAPI
