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

// Run on the caller's thread just before the device closes, so users of a channel can
// drop what they hold there. Returns an id for RemoveMixerCloseHook().
int AddMixerCloseHook(std::function<void()> hook);
void RemoveMixerCloseHook(int id);

// Runs the close hooks, closes the device and forgets an earlier failure to open it.
void CloseMixer();

// The General MIDI soundfont MIDI files are rendered with; empty when none is installed.
const char *SoundFontPath();

} // namespace sound
