// The sound channels as scripts command them. Channels count from 1, and a number outside 1 to 32 means the first.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

int vm_SoundChannel(int channel);  // the channel that a number means

// Channel 0 puppets the score's sound; a null member stops the channel.
void vm_PuppetSound(MovieScriptEnv& env, int channel, MovieMemberRef member);
// Every `period` ticks the volume changes by `step` of 255.
void vm_SoundFade(MovieScriptEnv& env, int channel, int period, int step);
void vm_SoundPlayFile(MovieScriptEnv& env, int channel, std::string_view name);
void vm_SoundStop(MovieScriptEnv& env, int channel);
void vm_SoundClose(MovieScriptEnv& env, int channel);
bool vm_SoundBusy(MovieScriptEnv& env, int channel);

// From 0 to 255.
int vm_GetChannelVolume(MovieScriptEnv& env, int channel);
int vm_GetChannelFadeLevel(MovieScriptEnv& env, int channel, bool in);
void vm_SetChannelVolume(MovieScriptEnv& env, int channel, int volume);
int vm_ChannelTime(int channel);
int vm_MostRecentCuePoint(MovieScriptEnv& env, int channel);
// Here the channel is a sprite's, or minus a sound channel's. A name answers how many cue points of it were passed.
int vm_IsPastCuePoint(MovieScriptEnv& env, int channel, const ScriptValue& numberOrName);

ScriptValue vm_SoundDeviceList(VmContext& vm);
ScriptValue vm_GetSoundDevice();
// Without a name, the default one.
void vm_SetSoundDevice(MovieScriptEnv& env, std::optional<std::string_view> name);

}  // namespace ruvi
