// The movie's sound channels for modules, counted from 1, over the player's layer of the channel manager, which counts
// from 0. A stream played here is taken as plain samples of its description and read until it ends.

#include <algorithm>
#include <map>
#include <memory>
#include <span>

#include "host/movie/movie_object.h"
#include "host/support/host_classes.h"
#include "host/support/module_call.h"
#include "interfaces/host/results.h"
#include "interfaces/host/sound.h"
#include "interfaces/host/values.h"
#include "interfaces/sound_engine.h"
#include "platform/base/error_word.h"
#include "platform/base/four_cc.h"
#include "platform/streams/buf_stream.h"
#include "player/sound/sound_commands.h"
#include "sound/cues/cue_points.h"
#include "sound/sound_channels.h"
#include "sound/sound_reading.h"

namespace ruvi {
namespace {

constexpr ZunResult kErrNoSuchSoundChannel = 0x80040bce;
// Also the answer when no movie made the call.
constexpr ZunResult kErrSoundRefused = kErrInternal;

constexpr ZunID kRawSampleType = ZunID("8F584C70-A892-11D1-A6C0-00A0C98B9FF5");

// A module's description of plain samples covers at least all its frames, and its loop lies within what plays.
SoundDescription rawDescription(const SoundDescription& given) {
  SoundDescription d = given;
  d.SampleType = kRawSampleType;
  const int64_t frames = d.iNumFrames * d.iBytesPerFrame;
  d.iSize = std::max(d.iSize, frames);
  d.iPlaybackEnd = std::max(d.iPlaybackEnd, frames);
  d.iLoopStart = std::clamp<int64_t>(d.iLoopStart, 0, d.iPlaybackEnd);
  d.iLoopEnd = std::clamp<int64_t>(d.iLoopEnd, 0, d.iPlaybackEnd);
  return d;
}

// A module sees only the result code: whatever the sound manager posts to the error word on the way is dropped, so
// that it is not taken later as the failure of the player's next sound.
struct ErrorWordDropped {
  ErrorWordDropped() = default;
  ErrorWordDropped(const ErrorWordDropped&) = delete;
  ErrorWordDropped& operator=(const ErrorWordDropped&) = delete;
  ~ErrorWordDropped() { err_Take(); }
};

class SoundServices final : public Service<IZunVtSound3> {
 public:
  int32_t GetChannelCount() override {
    const EngineLock lock;
    return snd_GetChannelCount();
  }

  // A channel where this caller's stream played, and another sound has since taken, no longer plays for it: its
  // sound has ended there, though the channel is busy with the other.
  ZunResult IsChannelPlaying(int32_t channel) override {
    const EngineLock lock;
    if (!exists(channel)) return kErrNoSuchSoundChannel;
    if (takenSince(channel)) return kFalse;
    return snd_IsChannelBusy(channel - 1) ? kOk : kFalse;
  }

  ZunResult GetPlayingChannel(int32_t& channel) override {
    const EngineLock lock;
    MovieRecord* record = movieOf(nullptr);
    for (channel = record ? snd_GetChannelCount() : 0; channel >= 1; --channel) {
      if (snd_IsChannelBusy(channel - 1)) continue;
      plr_SoundChannelClaim(*record, channel - 1);
      return kOk;
    }
    channel = 0;
    return record ? kFalse : kErrSoundRefused;
  }

  ZunResult PlayMember(int32_t channel, IZunStream& file, std::string_view formatName, const ScriptValue* tag,
                       IZunVtMovie* movie) override {
    const EngineLock lock;
    const ErrorWordDropped dropped;
    PlayRequest request;
    if (const ZunResult result = openForPlay(channel, file, tag, movie, request); failed(result)) return result;
    FourCC format = 0;
    if (formatName.size() == 4) {
      for (const char c : formatName) format = format << 8 | static_cast<uint8_t>(c);
    }
    const int64_t start = request.source->position();
    std::optional<SoundMedia> info = snd_ReadSoundInfo(*request.source, format);
    if (!info || !info->description || !request.source->seek(start)) return kErrSoundRefused;
    return noteStream(channel, queueAndPlay(channel, request, *info->description, format, info->cuePoints));
  }

  ZunResult PlayStream(int32_t channel, IZunStream& samples, const SoundDescription& description,
                       std::span<const CueItem> cues, const ScriptValue* tag, IZunVtMovie* movie) override {
    const EngineLock lock;
    const ErrorWordDropped dropped;
    PlayRequest request;
    if (const ZunResult result = openForPlay(channel, samples, tag, movie, request); failed(result)) return result;
    return noteStream(channel, queueAndPlay(channel, request, rawDescription(description), kRawSamples, cues));
  }

  // Stopped as the player stops a channel, so that a sound object playing there stops with its sound rather than
  // going on as if it still played.
  ZunResult StopChannel(int32_t channel) override {
    const EngineLock lock;
    const ErrorWordDropped dropped;
    if (!exists(channel)) return kErrNoSuchSoundChannel;
    MovieRecord* record = movieOf(nullptr);
    const bool stopped = record ? plr_SoundChannelStop(*record, channel - 1) : snd_StopChannel(channel - 1);
    return stopped ? kOk : kErrSoundRefused;
  }

  ZunResult SetVolume(int32_t channel, int32_t volume) override {
    const EngineLock lock;
    const ErrorWordDropped dropped;
    if (!exists(channel)) return kErrNoSuchSoundChannel;
    const int32_t level = std::clamp(volume, 0, 255) * kFullVolume / 255;
    return snd_SetChannelVolume(channel - 1, {level, level}) ? kOk : kErrSoundRefused;
  }

  ZunResult GetChannelInfo(int32_t channel, int64_t& milliseconds) override {
    const EngineLock lock;
    if (!exists(channel)) return kErrNoSuchSoundChannel;
    milliseconds = snd_GetChannelTime(channel - 1);
    return kOk;
  }

  ZunResult PauseChannel(int32_t channel, bool pause) override {
    const EngineLock lock;
    const ErrorWordDropped dropped;
    if (!exists(channel)) return kErrNoSuchSoundChannel;
    return (pause ? snd_PauseChannel(channel - 1) : snd_PlayChannel(channel - 1)) ? kOk : kErrSoundRefused;
  }

  ZunResult GetSoundEngineEx(Ref<IZunSoundEngineEx>& engine) override {
    const EngineLock lock;
    engine = snd_GetSoundEngineEx();
    return kOk;
  }

  ZunResult ReleaseSoundEngineEx(Ref<IZunSoundEngineEx>& engine) override {
    engine = nullptr;
    return kOk;
  }

 private:
  static bool exists(int32_t channel) { return channel >= 1 && channel <= snd_GetChannelCount(); }

  static Ref<IZunStream> channelStream(int32_t channel) {
    Ref<IZunStream> stream;
    snd_GetChannelStream(channel - 1, nullptr, &stream);
    return stream;
  }

  // The stream that the channel reads for what this caller played there, kept to know it again.
  ZunResult noteStream(int32_t channel, ZunResult played) {
    played_[channel] = succeeded(played) ? channelStream(channel) : nullptr;
    return played;
  }

  bool takenSince(int32_t channel) {
    Ref<IZunStream>& mine = played_[channel];
    if (!mine) return false;
    const Ref<IZunStream> now = channelStream(channel);
    if (!now || now == mine) return false;
    mine = nullptr;
    return true;
  }

  std::map<int32_t, Ref<IZunStream>> played_;

  // The given movie, else the one that called.
  static MovieRecord* movieOf(IZunVtMovie* movie) {
    StageContext* stage = movie ? host_MovieFromInterface(*movie) : callingStage();
    return isOpen(stage) ? stage->movie : nullptr;
  }

  // Cue events go to a sprite by its channel number, to a sound channel as the complement of its index, and by
  // default (0) to the channel that plays. Any other value is refused.
  ZunResult tagOf(const ScriptValue* tag, int32_t& cueTag) {
    if (!tag) return kOk;
    const auto values = query<IZunVtValue>(*this);
    if (!values) return kErrInternal;
    if (succeeded(values->ValueToSpriteNum(*tag, cueTag))) return kOk;
    int32_t soundChannel = 0;
    const ZunResult result = values->ValueToSoundChannel(*tag, soundChannel);
    cueTag = succeeded(result) ? ~(soundChannel - 1) : 0;
    return result;
  }

  // What a module's sound needs on its way to a channel: the movie that plays it, where its cues go and its stream,
  // opened for reading.
  struct PlayRequest {
    MovieRecord* record = nullptr;
    int32_t cueTag = 0;
    std::unique_ptr<BufStream> source;
  };

  ZunResult openForPlay(int32_t channel, IZunStream& stream, const ScriptValue* tag, IZunVtMovie* movie,
                        PlayRequest& request) {
    request.record = movieOf(movie);
    if (!exists(channel)) return kErrNoSuchSoundChannel;
    if (!request.record) return kErrSoundRefused;
    if (const ZunResult result = tagOf(tag, request.cueTag); failed(result)) return result;
    request.source = strm_OpenComponentStream(Ref<IZunStream>(&stream), StreamAccess::Read);
    return request.source ? kOk : kErrSoundRefused;
  }

  // Queues the stream, read once to its end, with its cues, and starts the channel. What plays there is stopped first,
  // as the player stops a channel, so that a sound object playing there stops with its sound rather than going on
  // as if it still played.
  static ZunResult queueAndPlay(int32_t channel, PlayRequest& request, const SoundDescription& description,
                                FourCC format, std::span<const CueItem> cues) {
    const int index = channel - 1;
    plr_SoundChannelStop(*request.record, index);
    const bool played =
        snd_QueueStream(index, description, request.source, format, PlayFlag::Once | PlayFlag::ReadToEnd) &&
        snd_SetChannelCuePoints(index, cue_FromItems(cues), request.cueTag, request.record->context) &&
        plr_SoundChannelPlay(*request.record, index);
    return played ? kOk : kErrSoundRefused;
  }
};

}  // namespace

void* querySoundServices(const ZunID& id, Ref<IZunUnknown>& holder) { return queryAmong<SoundServices>(id, holder); }

}  // namespace ruvi
