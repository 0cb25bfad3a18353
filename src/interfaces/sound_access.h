// What modules may do with the player's sound channels directly, below the movie's sound interfaces: queue their own
// decoded streams, control and time the channels, and keep and post cue points.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interfaces/sound_description.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

// A channel index outside the channels.
inline constexpr ZunResult kErrBadSoundChannel = 0x80040bce;
inline constexpr size_t kCueNameMax = 32;

// Left and right, 0 to 0xFFFF.
struct VolumePair {
  int32_t left = 0;
  int32_t right = 0;
  bool operator==(const VolumePair&) const = default;
};
inline constexpr int32_t kFullVolume = 0xFFFF;

using SoundTimeCallback = void (*)(int channel, uint32_t target, uint32_t now, void* value);
// Called with each newly queued channel's stream, which it may replace.
using SoundQueueCallback = void (*)(int channel, Ref<IZunStream>& stream, const SoundDescription& description,
                                    int32_t value);

struct CueEntry {
  uint32_t time = 0;  // milliseconds once bound to a channel
  std::string name;   // UTF-8, at most 32 bytes
};

// The cue points of a sound, and how far the reports of a playing one have gone.
struct CueList : RefCounted {
  uint32_t nextCue = 0;  // the first not yet reported
  int32_t tag = 0;       // of its events: the caller's, or ~channel
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;  // 0 when the sound does not loop
  uint32_t loopsSeen = 0;
  uint32_t lastPosition = 0;
  uint32_t mostRecentCue = 0;  // from 1; 0 before any
  bool passedLoop = false;
  std::vector<CueEntry> entries;
};

// Channels count from 0. "Inverted" results are kOk when the channel manager did it and 1 when it refused.
class IZunSoundChannels : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("816BE4A0-C470-11D4-BAE4-0090278ED13D");

  virtual int32_t GetChannelCount() = 0;
  virtual uint32_t GetChannelTime(int32_t channel) = 0;
  // Reads the sound at the stream's position into plain samples.
  virtual ZunResult DecodeStream(IZunStream& stream, SoundDescription& description, Ref<IZunStream>* samples,
                                 std::vector<CueItem>* cues) = 0;
  // The stream holds plain samples of the description.
  virtual ZunResult QueueStream(int32_t channel, const SoundDescription& description, IZunStream& stream,
                                uint64_t flags) = 0;
  virtual ZunResult PlayChannel(int32_t channel) = 0;
  virtual ZunResult StopChannel(int32_t channel) = 0;
  virtual ZunResult PauseChannel(int32_t channel) = 0;
  virtual bool IsChannelWaiting(int32_t channel) = 0;
  virtual bool IsChannelBusy(int32_t channel) = 0;
  virtual ZunResult BreakLoop(int32_t channel) = 0;
  virtual ZunResult SetTimeCallback(int32_t channel, uint32_t milliseconds, void* value,
                                    SoundTimeCallback callback) = 0;
  virtual uint32_t FlushChannel(int32_t channel) = 0;
  virtual ZunResult FadeChannel(int32_t channel, int32_t milliseconds, VolumePair change, VolumePair target) = 0;
  virtual ZunResult SetVolume(int32_t channel, VolumePair volume) = 0;
  virtual ZunResult GetVolume(int32_t channel, VolumePair* engine, VolumePair* resting) = 0;
  virtual ZunResult GetChannelStream(int32_t channel, SoundDescription* description, Ref<IZunStream>* stream) = 0;
  virtual ZunResult ReplaceChannelStream(int32_t channel, Ref<IZunStream> stream) = 0;
  virtual ZunResult SetQueueCallback(SoundQueueCallback callback, int32_t value) = 0;
  // To silence; the resting volume comes back when the channel stops.
  virtual ZunResult FadeOut(int32_t channel, int32_t milliseconds, VolumePair change) = 0;
  virtual uint32_t GetMostRecentCuePoint(int32_t channel) = 0;
  // Leaves the stream where it was.
  virtual ZunResult ReadSoundDescription(IZunStream& stream, SoundDescription& description) = 0;
};

// Contexts are the owners that cue events are delivered to, such as a movie.
class IZunCuePointServices : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("3A7304AF-DD93-4010-AB95-8F7E6526F2D6");

  // kOk when it was queued, 1 when the queue is full. The index counts from 0.
  virtual ZunResult PostCuePoint(const void* context, int32_t tag, int32_t index, std::string_view name) = 0;
  virtual uint32_t IsPastCuePoint(const void* context, int32_t tag, uint32_t number) = 0;
  virtual uint32_t IsPastNamedCuePoint(const void* context, int32_t tag, std::string_view name) = 0;
};

class IZunCuePointList : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("24BDFCAD-CA4B-43EC-B4E9-637F9C9F775D");

  virtual Ref<CueList> NewList(size_t count) = 0;
  virtual size_t CountCuePoints(const CueList* list) = 0;
  // 1 when the index is past the end.
  virtual ZunResult GetCuePoint(const CueList& list, size_t index, uint32_t& time, std::string& name) = 0;
  virtual ZunResult SetCuePoint(CueList& list, size_t index, uint32_t time, std::string_view name) = 0;
  virtual Ref<CueList> SelectRange(const CueList& list, uint32_t from, uint32_t to) = 0;
  virtual ZunResult SortCuePoints(CueList& list) = 0;
  virtual ZunResult CleanNames(CueList& list) = 0;
  virtual ZunResult OffsetTimes(CueList& list, int64_t delta) = 0;
  virtual ZunResult ScaleTimes(CueList& list, double factor) = 0;
};

}  // namespace ruvi
