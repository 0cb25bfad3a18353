// The sound channel manager: the one owner of sound output. It keeps up to 16 channels over one sound engine, and
// turns a stream of decoded samples queued on a channel into buffers of an eighth of a second that it hands the engine
// one after another, with loops, fades, volumes and cue points. Channels count from 0.
//
// Every operation takes the engine lock. Fades, refills and time callbacks run from timers on the main loop, which
// only try the lock and wait for their next period when it is held.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/sound_description.h"
#include "platform/base/four_cc.h"
#include "platform/streams/buf_stream.h"
#include "sound/cues/cue_points.h"

namespace ruvi {

class IZunSoundEngine;
class IZunSoundEngineEx;

enum class ChannelState : uint32_t { Stopped = 1, Queued = 2, Playing = 3, Paused = 4 };

namespace PlayFlag {
inline constexpr uint64_t Once = 1;       // the loop points are ignored
inline constexpr uint64_t ReadToEnd = 2;  // when not looping, read until the decoder ends
}  // namespace PlayFlag

// A raw stream holds samples in the description's format, and is played as it is.
inline constexpr FourCC kRawSamples = fourCC("raw ");

// Sound errors posted to the error word.
namespace SoundError {
inline constexpr int32_t MissingStream = 101;
inline constexpr int32_t NoBufferMemory = 102;
inline constexpr int32_t NothingToPlay = 103;
inline constexpr int32_t ReaderRefused = 109;
inline constexpr int32_t NoReader = 110;
inline constexpr int32_t BadChannel = 111;
}  // namespace SoundError

bool snd_StartChannels();
// With an empty list the registry's engines are listed; the index chooses among them, or -1 the first that opens.
void snd_InitChannels(int engineIndex = -1);
void snd_CloseChannels();
bool snd_ShutdownChannels();

// At most 16; 0 when there is no sound.
int snd_GetChannelCount();

// Reads `stream` as a sound of `format` and makes the channel ready to play it. The manager takes the stream.
bool snd_QueueStream(int channel, const SoundDescription& description, std::unique_ptr<BufStream>& stream,
                     FourCC format, uint64_t flags);
// Samples already in memory: plain PCM in our byte order, or data for the description's decompressor.
bool snd_QueueSoundData(int channel, const SoundDescription& description, Ref<MemHandle> samples, uint64_t flags);
// Moves on with each sound queued on the channel, so that whoever queued one can tell when another took the channel.
uint32_t snd_GetQueueSerial(int channel);
bool snd_PlayChannel(int channel);
bool snd_PauseChannel(int channel);
bool snd_StopChannel(int channel);
void snd_PlayAllChannels();
void snd_PauseAllChannels();
void snd_StopAllChannels();

// Queued, paused, or still playing. Asking also does the channels' housekeeping.
bool snd_IsChannelBusy(int channel);
// Queued or paused.
bool snd_IsChannelWaiting(int channel);
ChannelState snd_GetChannelState(int channel);
bool snd_BreakLoop(int channel);

bool snd_SetChannelVolume(int channel, VolumePair volume);
bool snd_GetChannelVolume(int channel, VolumePair* engine, VolumePair* resting);
// The volume that the channel comes back to, also while a fade runs: what a fade in goes to.
bool snd_GetRestingVolume(int channel, VolumePair* resting);
// Changes the volume by `change` every `milliseconds` until it reaches the target: the given one, or silence for a
// fade out and the present volume for a fade in. Restores the resting volume when the channel stops, if asked to and
// the fade goes to silence.
bool snd_FadeChannel(int channel, int32_t milliseconds, VolumePair change, const VolumePair* target, bool restore);

// The play position in milliseconds, folded into the loop of the channel's cue list, whose passes it counts.
uint32_t snd_GetChannelTime(int channel, uint32_t* loops = nullptr);
bool snd_SetTimeCallback(int channel, uint32_t target, void* value, SoundTimeCallback callback);
// Drops what waits to be played; the bytes dropped.
uint32_t snd_FlushChannel(int channel);
// Refills a playing channel at once, as its service tick does: after a flush, so that the output does not run dry.
void snd_RefillChannelNow(int channel);
bool snd_ChangeChannelFormat(int channel, const SoundDescription& description);
bool snd_GetChannelStream(int channel, SoundDescription* description, Ref<IZunStream>* stream);
bool snd_ReplaceChannelStream(int channel, Ref<IZunStream> stream);
void snd_SetQueueCallback(SoundQueueCallback callback, int32_t value);

// Binds the list, or appends it to the one already bound. A tag of 0 becomes ~channel.
bool snd_SetChannelCuePoints(int channel, Ref<CueList> list, int32_t tag, const void* context);
uint32_t snd_GetMostRecentCuePoint(int channel);
// By number, whether the cue has passed; by name, how many cues of that name have passed.
uint32_t snd_IsPastCuePoint(const void* context, int32_t tag, uint32_t number, std::string_view name, bool byName);
uint32_t snd_MostRecentCuePoint(const void* context, int32_t tag);

// The master volume, from 0 to 7.
int snd_GetSoundLevel();
void snd_SetSoundLevel(int level);

// Engines are named by their index in the list, which is highest priority first.
std::vector<std::string> snd_ListSoundEngines(bool refresh = false);
// -2 before sound starts or without an engine.
int snd_GetSoundEngine(Ref<IZunSoundEngine>* engine = nullptr);
bool snd_SelectSoundEngine(int index);
Ref<IZunSoundEngineEx> snd_GetSoundEngineEx();

void snd_Idle();

}  // namespace ruvi
