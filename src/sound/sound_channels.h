// The channels that sounds play in. They count from 0.
#pragma once

#include <string>
#include <vector>

namespace ruvi {

// At most 16; 0 when there is no sound.
int snd_GetChannelCount();
// Asking also does the channels' housekeeping.
bool snd_IsChannelBusy(int channel);
bool snd_StopChannel(int channel);
// In milliseconds.
int snd_GetChannelTime(int channel);
void snd_PauseAllChannels();
void snd_PlayAllChannels();

// From 0 to 7.
int snd_GetSoundLevel();
void snd_SetSoundLevel(int level);

// Engines are named by their index in the list; -2 is the default one.
std::vector<std::string> snd_ListSoundEngines();
int snd_GetSoundEngine();
bool snd_SelectSoundEngine(int index);

}  // namespace ruvi
