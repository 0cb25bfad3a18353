// The channel manager and the cue points as components, for modules that drive channels themselves.
#include "sound/channels/channel_access.h"

#include "registry/reg_cache.h"
#include "sound/sound_channels.h"
#include "sound/sound_reading.h"

namespace ruvi {

namespace {

// Both refusals have the same value, so a caller learns which one it met only from the method that
// returned it.
constexpr ZunResult kRefused = 1;
constexpr ZunResult kQueueFull = 1;

// The snd_ functions answer true for success; component callers expect a result code, so the
// answer is turned round here. Why a call was refused is lost on the way.
ZunResult inverted(bool done) { return done ? kOk : kRefused; }

// A buffered stream over the module's stream, from where that stream stands.
std::unique_ptr<BufStream> bufferedAt(IZunStream& stream, int64_t& position) {
  // A null answer stands both for a position that could not be read and for a stream that could
  // not be opened. Callers that must pass on the first error ask for the position themselves
  // beforehand.
  if (failed(stream.GetPos(position))) return nullptr;
  return strm_OpenComponentStream(Ref<IZunStream>(&stream), StreamAccess::Read);
}

// Checks the channel number, then hands the call to the snd_ function of the same purpose. It
// keeps no state of its own: everything about a channel lives in the channel table.
class CSoundChannels final : public Component<IZunSoundChannels> {
 public:
  static constexpr ZunID kClassId = kSoundChannelsClassId;

  int32_t GetChannelCount() override { return snd_GetChannelCount(); }
  // 0 is also the answer for a bad channel number, so it does not prove that the channel exists.
  uint32_t GetChannelTime(int32_t channel) override { return valid(channel) ? snd_GetChannelTime(channel) : 0; }

  // Decodes from the stream's present position. Without `samples` the call only finds out whether
  // the stream can be opened, and leaves `description` as it was.
  ZunResult DecodeStream(IZunStream& stream, SoundDescription& description, Ref<IZunStream>* samples,
                         std::vector<CueItem>* cues) override {
    int64_t position = 0;
    // Asked for here as well as in bufferedAt, so that the stream's own error reaches the caller
    // and not just kErrFailed.
    if (const ZunResult result = stream.GetPos(position); failed(result)) return result;
    std::unique_ptr<BufStream> source = bufferedAt(stream, position);
    if (!source) return kErrFailed;
    if (!samples) return kOk;
    std::optional<DecodedSound> decoded = snd_OpenSoundStream(*source, 0);
    if (!decoded) return kErrFailed;
    description = decoded->description;
    *samples = decoded->samples;
    // `decoded` is local and not read again, so its list can be moved out instead of copied.
    if (cues) *cues = std::move(decoded->cuePoints);
    return kOk;
  }

  ZunResult QueueStream(int32_t channel, const SoundDescription& description, IZunStream& stream,
                        uint64_t flags) override {
    if (!valid(channel)) return kErrBadSoundChannel;
    int64_t position = 0;
    if (const ZunResult result = stream.GetPos(position); failed(result)) return result;
    std::unique_ptr<BufStream> source = bufferedAt(stream, position);
    if (!source) return kErrFailed;
    // With kRawSamples no reader is looked for: the bytes are taken as samples laid out as
    // `description` says. snd_QueueStream moves `source` out, whether or not it succeeds.
    return inverted(snd_QueueStream(channel, description, source, kRawSamples, flags));
  }

  // The next four go through checked(), which tests the number before the operation runs, so a bad
  // channel gives kErrBadSoundChannel and a refusal gives kRefused.
  ZunResult PlayChannel(int32_t channel) override { return checked(channel, snd_PlayChannel); }
  ZunResult StopChannel(int32_t channel) override { return checked(channel, snd_StopChannel); }
  ZunResult PauseChannel(int32_t channel) override { return checked(channel, snd_PauseChannel); }
  ZunResult BreakLoop(int32_t channel) override { return checked(channel, snd_BreakLoop); }
  bool IsChannelWaiting(int32_t channel) override { return valid(channel) && snd_IsChannelWaiting(channel); }
  bool IsChannelBusy(int32_t channel) override { return valid(channel) && snd_IsChannelBusy(channel); }

  ZunResult SetTimeCallback(int32_t channel, uint32_t milliseconds, void* value, SoundTimeCallback callback) override {
    if (!valid(channel)) return kErrBadSoundChannel;
    return inverted(snd_SetTimeCallback(channel, milliseconds, value, callback));
  }

  // The answer is a count of bytes, and 0 can mean a bad channel as well as nothing to drop.
  uint32_t FlushChannel(int32_t channel) override { return valid(channel) ? snd_FlushChannel(channel) : 0; }

  ZunResult FadeChannel(int32_t channel, int32_t milliseconds, VolumePair change, VolumePair target) override {
    if (!valid(channel)) return kErrBadSoundChannel;
    return inverted(snd_FadeChannel(channel, milliseconds, change, &target, false));
  }

  ZunResult FadeOut(int32_t channel, int32_t milliseconds, VolumePair change) override {
    if (!valid(channel)) return kErrBadSoundChannel;
    const VolumePair silence;
    return inverted(snd_FadeChannel(channel, milliseconds, change, &silence, true));
  }

  ZunResult SetVolume(int32_t channel, VolumePair volume) override {
    if (!valid(channel)) return kErrBadSoundChannel;
    return inverted(snd_SetChannelVolume(channel, volume));
  }

  ZunResult GetVolume(int32_t channel, VolumePair* engine, VolumePair* resting) override {
    if (!valid(channel)) return kErrBadSoundChannel;
    return inverted(snd_GetChannelVolume(channel, engine, resting));
  }

  ZunResult GetChannelStream(int32_t channel, SoundDescription* description, Ref<IZunStream>* stream) override {
    if (!valid(channel)) return kErrBadSoundChannel;
    return inverted(snd_GetChannelStream(channel, description, stream));
  }

  ZunResult ReplaceChannelStream(int32_t channel, Ref<IZunStream> stream) override {
    if (!valid(channel)) return kErrBadSoundChannel;
    return inverted(snd_ReplaceChannelStream(channel, std::move(stream)));
  }

  // There is one callback for the whole table, not one for each channel, so a second call replaces
  // the first.
  ZunResult SetQueueCallback(SoundQueueCallback callback, int32_t value) override {
    snd_SetQueueCallback(callback, value);
    return kOk;
  }

  // Cues are numbered from 1 here, which leaves 0 for "none yet" and for a bad channel.
  uint32_t GetMostRecentCuePoint(int32_t channel) override {
    return valid(channel) ? snd_GetMostRecentCuePoint(channel) : 0;
  }

  // Reads only the description, then puts the stream back where it stood so that the caller can
  // still read or queue it from there.
  ZunResult ReadSoundDescription(IZunStream& stream, SoundDescription& description) override {
    int64_t position = 0;
    if (const ZunResult result = stream.GetPos(position); failed(result)) {
      stream.SetPos(0);
      return result;
    }
    std::optional<SoundMedia> sound;
    // `source` lives only as long as this statement, so the buffered stream is gone before the
    // position is put back below.
    if (std::unique_ptr<BufStream> source = bufferedAt(stream, position)) sound = snd_ReadSoundInfo(*source, 0);
    // A move that fails is tried once more before the position is given up.
    const bool back = succeeded(stream.SetPos(position)) || succeeded(stream.SetPos(position));
    if (!sound || !sound->description) return kErrFailed;
    description = *sound->description;
    // kErrStreamPosition comes with a description that is filled in; only the position was lost.
    return back ? kOk : kErrStreamPosition;
  }

 private:
  // With a count of 8, channels 0 to 7 pass, while -1 and 8 do not.
  static bool valid(int32_t channel) { return channel >= 0 && channel < snd_GetChannelCount(); }
  static ZunResult checked(int32_t channel, bool (*operation)(int)) {
    return valid(channel) ? inverted(operation(channel)) : kErrBadSoundChannel;
  }
};

// One class carries two interfaces: posting and asking about cues, and editing cue lists.
class CCuePoints final : public Component<IZunCuePointServices, IZunCuePointList> {
 public:
  static constexpr ZunID kClassId = kCuePointClassId;

  ZunResult PostCuePoint(const void* context, int32_t tag, int32_t index, std::string_view name) override {
    return cue_Post(tag, index, name, context) ? kOk : kQueueFull;
  }
  // `number` counts from 1, and the answer is 1 or 0.
  uint32_t IsPastCuePoint(const void* context, int32_t tag, uint32_t number) override {
    return snd_IsPastCuePoint(context, tag, number, {}, false);
  }
  // Here the answer is a count of cues passed, not just yes or no. The number 1 is a filler that
  // the search by name does not read.
  uint32_t IsPastNamedCuePoint(const void* context, int32_t tag, std::string_view name) override {
    return snd_IsPastCuePoint(context, tag, 1, name, true);
  }

  Ref<CueList> NewList(size_t count) override { return cue_NewList(count); }
  size_t CountCuePoints(const CueList* list) override { return cue_Count(list); }
  ZunResult GetCuePoint(const CueList& list, size_t index, uint32_t& time, std::string& name) override {
    return cue_Get(list, index, time, name) ? kOk : kRefused;
  }
  ZunResult SetCuePoint(CueList& list, size_t index, uint32_t time, std::string_view name) override {
    return cue_Set(list, index, time, &name) ? kOk : kRefused;
  }
  Ref<CueList> SelectRange(const CueList& list, uint32_t from, uint32_t to) override {
    return cue_SelectRange(list, from, to);
  }
  // The comma drops whatever the cue_ function answers, so this and the next three methods report
  // kOk in every case.
  ZunResult SortCuePoints(CueList& list) override { return cue_Sort(list), kOk; }
  ZunResult CleanNames(CueList& list) override { return cue_CleanNames(list), kOk; }
  ZunResult OffsetTimes(CueList& list, int64_t delta) override { return cue_OffsetTimes(list, delta), kOk; }
  ZunResult ScaleTimes(CueList& list, double factor) override { return cue_ScaleTimes(list, factor), kOk; }
};

// The cue class is entered twice, once for each interface it offers; an interface added to it
// needs its own entry here.
ZunResult registerSoundAccess(RegCache& cache, IZunCallback&) {
  cache.AddEntry(kSoundChannelsClassId, IZunSoundChannels::kId);
  cache.AddEntry(kCuePointClassId, IZunCuePointServices::kId);
  cache.AddEntry(kCuePointClassId, IZunCuePointList::kId);
  return kOk;
}

constexpr ClassRow kClasses[] = {classRow<CSoundChannels>(), classRow<CCuePoints>()};

}  // namespace

const ModuleRow kSoundAccessModule = {"SoundAccess", kClasses, &registerSoundAccess};

}  // namespace ruvi
