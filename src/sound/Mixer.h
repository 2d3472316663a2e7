#pragma once
// The one SDL2_mixer device shared by the sound slots and the speech engine. Channels 0..3
// belong to the slots S1..S4, channel 4 to speech; all five are reserved so nothing else
// can take them.

#include <functional>

namespace sound {

constexpr int kSlotCount = 4;
constexpr int kSpeechChannel = 4;
constexpr int kChannelCount = 5;

struct MixerSpec
{
    int rate = 0;
    unsigned short format = 0; // an SDL AUDIO_* value
    int channels = 0;
};

// Opens the device once. Returns false, and keeps returning false until CloseMixer(), when
// no audio device can be opened.
bool OpenMixer();
bool MixerIsOpen();
MixerSpec CurrentMixerSpec();

// A user of the mixer: onClose runs on the caller's thread just before the device closes, so
// it can drop what it holds on its channels; busy says whether it is playing. Returns an id
// for RemoveMixerUser().
int AddMixerUser(std::function<void()> onClose, std::function<bool()> busy);
void RemoveMixerUser(int id);

// Runs the users' onClose, closes the device and forgets an earlier failure to open it.
void CloseMixer();

// Called after each play: once no user has been busy for the idle time, the device closes,
// so an idle program keeps no audio thread waking every period. The next play opens it
// again. Needs a running event loop; without one the device stays open.
void NoteMixerUse();
void SetMixerIdleTime(int milliseconds); // 30 s unless set

// The General MIDI soundfont MIDI files are rendered with; empty when none is installed.
const char *SoundFontPath();

} // namespace sound
