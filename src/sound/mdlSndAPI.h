#pragma once
// Sound and announcements: four sound slots over SDL2_mixer, the announcement tape and the
// speech engine that speaks its entries. Callers pass full file names; nothing here ever
// reports a failure to the user.
//
// Each slot "S1".."S4" is known by its alias (the executable's base name followed by the
// slot name) and holds at most one opened sound on a mixer channel of its own, so a new
// sound on a slot cuts that slot only. WAV, MP3 and MIDI files are decoded whole when they
// are opened. The mixer opens on first use and closes again after 30 s in which nothing
// played; without an audio device every play is silent.

#include <QString>

#include <vector>

namespace mdlSndAPI {

// slot is "S1".."S4"; wait non-zero blocks until the sound has ended, then pauses for pause ms.
void PlaySlotSound(const QString &file, const QString &slot, qint16 wait, qint16 pause);
// Plays as PlaySlotSound does without waiting, and says how long the sound lasts in ms (0 when
// nothing plays): a caller that waits for its end keeps the time itself.
int StartSlotSound(const QString &file, const QString &slot);
void CloseAllSounds();
// The file decoded whole as a slot would play it (WAV, MP3, MIDI), as interleaved 16-bit
// stereo at rate, for a sound track rendered ahead. False, with nothing in out, when it cannot
// be opened or decoded, or no mixer (the dummy device is enough) can be opened.
bool DecodeStereo(const QString &file, int rate, std::vector<qint16> *out);

// The alias a slot is known by, e.g. "perumoS1"; empty for a name that is not a slot.
QString SlotAlias(const QString &slot);
// Whether the slot holds an opened sound, and whether that sound is still playing.
bool SlotIsOpen(const QString &slot);
bool SlotIsPlaying(const QString &slot);

// Whether an audio device is open (opening it on first call).
bool AudioAvailable();
// Closes every slot, the speech channel and the audio device; the next play opens it again.
void CloseMixer();

} // namespace mdlSndAPI
