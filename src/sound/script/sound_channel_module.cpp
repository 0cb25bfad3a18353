#include "sound/script/sound_channel_module.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "interfaces/host/media.h"
#include "interfaces/host/movie.h"
#include "interfaces/host/notifications.h"
#include "interfaces/host/player.h"
#include "interfaces/host/utilities.h"
#include "interfaces/kit/default_value.h"
#include "interfaces/kit/script_class.h"
#include "platform/files/file_kind.h"
#include "platform/files/files.h"
#include "registry/dictionary.h"
#include "sound/formats/sound_services.h"
#include "sound/script/sound_buffer.h"
#include "sound/sound_channels.h"
#include "sound/sound_reading.h"

namespace ruvi {

namespace {

constexpr int32_t kMaxVolume = 255;
constexpr int32_t kVolumeStep = 257;
constexpr int32_t kMaxPan = 100;
constexpr int64_t kDefaultFadeMilliseconds = 1000;
constexpr int64_t kDefaultPreloadMilliseconds = 1500;
constexpr int64_t kTicksPerSecond = 60;
constexpr double kMillisecondsPerSecond = 1000;
constexpr size_t kPropertyNameWidth = 20;
constexpr int32_t kPreferredChannels = 2;
constexpr int32_t kPreferredBits = 16;
constexpr ZunResult kErrWrongArguments = kErrArgumentCount + 5;

// What `status` says.
enum class QueueStatus : int32_t { Idle = 0, Loading = 1, Queued = 2, Playing = 3, Paused = 4, Suspended = 5 };

Symbol name(std::string_view text) { return ModuleServices::symbolFor(text); }

// The published timing of a sound that the channel has begun, from the channel time at which it began.
struct BegunSound {
  double beganAt = 0;  // channel milliseconds
  QueueItem item;
  std::vector<CueItem> cues;
};

class CSoundChannel;

// What the channel manager reads: the queued sounds one after another, as one stream.
class QueueStream final : public Component<IZunStream> {
 public:
  explicit QueueStream(CSoundChannel& owner) : owner_(&owner) {}
  void detach() { owner_ = nullptr; }

  ZunResult Open(StreamMode, StreamSettings) override { return kOk; }
  ZunResult Close() override { return kOk; }
  ZunResult Read(MutableByteSpan buffer, size_t* count) override;
  ZunResult ReadAhead(MutableByteSpan, size_t*) override { return kErrNotImplemented; }
  ZunResult Write(ByteSpan, size_t*) override { return kErrStreamMode; }
  ZunResult GetPos(int64_t& position) override {
    position = 0;
    return kOk;
  }
  ZunResult SetPos(int64_t) override { return kOk; }
  ZunResult GetEnd(int64_t& end) override {
    end = INT64_MAX;
    return kOk;
  }
  ZunResult Flush() override { return kOk; }
  ZunResult GetModeAndSettings(StreamMode& mode, StreamSettings& settings) override {
    mode = StreamMode::Read;
    settings = StreamSettings::Sequential;
    return kOk;
  }

 private:
  CSoundChannel* owner_;
};

class CSoundChannel final : public ModuleObject<DefaultValue, IZunNotificationClient> {
 public:
  static constexpr ZunID kClassId = kSoundChannelClassId;
  using ModuleObject::ModuleObject;

  ~CSoundChannel() override { close(); }

  void SetChannel(int32_t index, Ref<IZunVtMovie> movie, const void* cueContext) {
    channel_ = index;
    movie_ = std::move(movie);
    cueContext_ = cueContext;
    if (auto notifications = query<IZunNotificationServices>(callback())) {
      notifications->RegisterNotificationClient(*this, notificationId(NotificationKind::EngineIdle));
      notifications->RegisterNotificationClient(*this, notificationId(NotificationKind::SoundDeviceChosen));
      notifications->RegisterNotificationClient(*this, notificationId(NotificationKind::PlayState));
    }
  }

  void close() {
    if (closed_) return;
    closed_ = true;
    stop();
    if (stream_) stream_->detach();
    if (auto notifications = query<IZunNotificationServices>(callback()))
      notifications->UnregisterNotificationClient(*this, nullptr);
  }

  ZunResult Notify(const ZunID& id, void* data, void*) override {
    switch (notificationKind(id)) {
      case NotificationKind::EngineIdle: service(); break;
      case NotificationKind::SoundDeviceChosen: stop(); break;
      case NotificationKind::PlayState:
        if (data && *static_cast<int16_t*>(data) < 1) {
          stop();
          waiting_.clear();
        }
        break;
      default: break;
    }
    return kOk;
  }

  ZunResult GetIlk(Symbol& ilk) override {
    ilk = name("instance");
    return kOk;
  }

  ZunResult StringRep(ScriptValue& text) override {
    text = utils().StringToValue("<SoundChannel " + std::to_string(channel_ + 1) + ">");
    return kOk;
  }

  ZunResult GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& value) override;
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override;
  ZunResult CallMethod(ZunMmCallInfo& call) override;

  // Reads the next samples for the channel manager, going from one queued sound to the next.
  ZunResult readSamples(MutableByteSpan into, size_t& count);

  void stop();
  ZunResult fade(bool in, int64_t milliseconds);
  ZunResult PlayFile(std::string_view file);

 private:
  struct Timing {
    double time = 0;     // in the sound
    int64_t passes = 0;  // of the loop completed
    bool inLoop = false;
  };

  const BegunSound* published() const;
  Timing timingAt(const BegunSound& sound, double channelTime) const;
  double channelTime() const { return snd_GetChannelTime(channel_); }
  double handedMilliseconds() const;
  ZunResult QueueValue(const ScriptValue& entry);
  ZunResult loadItem(const ScriptValue& entry, QueueItem& item, std::vector<CueItem>& cues);
  void loadNext();
  void clearNext();
  ZunResult handOver();
  ZunResult play();
  void playNext();
  void service();
  void postCues();
  void SetVolumePan(int64_t volume, int64_t pan);
  VolumePair volumePanPair(int64_t volume, int64_t pan) const;
  ZunResult property(Symbol property, ScriptValue& value);
  void showProps();

  int32_t channel_ = 0;
  Ref<IZunVtMovie> movie_;
  const void* cueContext_ = nullptr;
  QueueStatus status_ = QueueStatus::Idle;
  std::vector<ScriptValue> waiting_;  // the entries of the play list not yet loaded
  std::unique_ptr<CSoundBuffer> current_;
  std::unique_ptr<CSoundBuffer> next_;
  std::vector<CueItem> nextCues_;
  std::vector<BegunSound> begun_;  // the sounds handed to the channel, in order
  int64_t handedBytes_ = 0;
  SoundDescription handedFormat_;
  Ref<QueueStream> stream_;
  int64_t pan_ = 0;
  int64_t preLoadTime_ = kDefaultPreloadMilliseconds;
  // The cue reports of the published sound: how far they went.
  const BegunSound* cueSound_ = nullptr;
  double cueTime_ = -1;
  int64_t cuePasses_ = 0;
  int32_t mostRecentCue_ = 0;
  bool finished_ = false;
  bool closed_ = false;
};

ZunResult QueueStream::Read(MutableByteSpan buffer, size_t* count) {
  size_t got = 0;
  const ZunResult result = owner_ ? owner_->readSamples(buffer, got) : kErrEndOfStream;
  if (count) *count = got;
  return result;
}

bool sameFormat(const SoundDescription& a, const SoundDescription& b) {
  return a.iFrameRate == b.iFrameRate && a.iNumChannels == b.iNumChannels && a.iBitsPerSample == b.iBitsPerSample;
}

ZunResult CSoundChannel::readSamples(MutableByteSpan into, size_t& count) {
  count = 0;
  while (count < into.size()) {
    if (!current_) break;
    size_t got = 0;
    const ZunResult result = current_->Read(into.subspan(count), got);
    count += got;
    handedBytes_ += static_cast<int64_t>(got);
    if (succeeded(result) && got > 0) continue;
    if (result != kErrEndOfStream) return count ? kOk : result;
    // The next sound follows without a gap when it is loaded and has the same format.
    if (!next_ || !sameFormat(next_->item().description, handedFormat_)) {
      current_.reset();
      break;
    }
    current_ = std::move(next_);
    begun_.push_back({handedMilliseconds(), current_->item(), std::move(nextCues_)});
  }
  if (count == 0) finished_ = true;
  return count ? kOk : kErrEndOfStream;
}

double CSoundChannel::handedMilliseconds() const {
  const double rate = static_cast<double>(handedFormat_.iFrameRate * handedFormat_.iBytesPerFrame);
  return rate > 0 ? static_cast<double>(handedBytes_) * kMillisecondsPerSecond / rate : 0;
}

const BegunSound* CSoundChannel::published() const {
  if (begun_.empty() || status_ == QueueStatus::Idle || status_ == QueueStatus::Loading) return nullptr;
  const double now = channelTime();
  const BegunSound* found = &begun_.front();
  for (const BegunSound& sound : begun_) {
    if (sound.beganAt <= now) found = &sound;
  }
  return found;
}

// The first pass runs from the start to the loop end, each further one through the loop, the last on to the end.
CSoundChannel::Timing CSoundChannel::timingAt(const BegunSound& sound, double now) const {
  const QueueItem& item = sound.item;
  const double elapsed = std::max(0.0, now - sound.beganAt);
  const double length = item.loopEndTime - item.loopStartTime;
  if (item.loopCount == 1 || length <= 0 || elapsed < item.loopEndTime - item.startTime) {
    return {std::min(item.startTime + elapsed, item.endTime), 0,
            item.loopCount != 1 && item.startTime + elapsed >= item.loopStartTime};
  }
  const double rest = elapsed - (item.loopEndTime - item.startTime);
  const auto passes = static_cast<int64_t>(rest / length) + 1;
  if (item.loopCount == 0 || passes < item.loopCount) {
    return {item.loopStartTime + std::fmod(rest, length), passes, true};
  }
  const double tail = rest - static_cast<double>(item.loopCount - 1) * length;
  return {std::min(item.loopEndTime + tail, item.endTime), item.loopCount - 1, false};
}

ZunResult CSoundChannel::loadItem(const ScriptValue& entry, QueueItem& item, std::vector<CueItem>& cues) {
  const auto media = query<IZunMmMediaUtils>(callback());
  const auto hostUtils = query<IZunVtUtils>(callback());
  if (!media || !hostUtils || !movie_) return kErrFailed;
  const bool isList = utils().ValueType(entry) == MmValueType::PropList;
  ScriptValue memberValue = entry;
  if (isList && failed(lists().GetProp(entry, symbolValue("member"), memberValue))) return kErrMemberExpected;
  MovieMemberRef member;
  if (const ZunResult result = media->ValueToMemberRef(memberValue, member); failed(result)) return result;
  SoundDescription description;
  Ref<IZunStream> samples;
  if (const ZunResult result = hostUtils->OpenSoundMemberStream(*movie_, member, description, samples, &cues);
      failed(result))
    return result;
  if (!samples) return kErrFailed;
  samples->Open(StreamMode::Read, StreamSettings::Random);
  // Every sound of the queue becomes the format of the first, so that one follows the other without a gap.
  auto preferences = makeRef<RegistryDict>();
  preferences->Put("PrefNumChannels", int64_t{kPreferredChannels});
  preferences->Put("PrefBitsSample", int64_t{kPreferredBits});
  if (handedFormat_.iFrameRate > 0) preferences->Put("PrefFrameRate", handedFormat_.iFrameRate);
  const Ref<IZunSoundServices> services = snd_SoundServices();
  item.description = description;
  item.stream = samples;
  if (services) {
    SoundDescription converted;
    Ref<IZunStream> stream;
    if (succeeded(services->NewPreferredStream(description, samples, description.SampleType, preferences.get(),
                                               converted, stream)) &&
        stream) {
      item.description = converted;
      item.stream = stream;
    }
  }
  const SoundDescription& format = item.description;
  const double rate = static_cast<double>(std::max<int64_t>(format.iFrameRate, 1));
  const int64_t endFrame = format.iPlaybackEndFrame ? format.iPlaybackEndFrame : format.iNumFrames;
  const double length = static_cast<double>(endFrame) * kMillisecondsPerSecond / rate;
  item.member = memberValue;
  item.startTime = 0;
  item.endTime = length;
  item.loopStartTime = static_cast<double>(format.iLoopStartFrame) * kMillisecondsPerSecond / rate;
  item.loopEndTime =
      format.iLoopEndFrame ? static_cast<double>(format.iLoopEndFrame) * kMillisecondsPerSecond / rate : length;
  item.loopCount = format.iLoopEndFrame > format.iLoopStartFrame ? 0 : 1;
  auto number = [&](std::string_view key, double& out) {
    ScriptValue value;
    double read = 0;
    if (isList && succeeded(lists().GetProp(entry, symbolValue(key), value)) &&
        succeeded(utils().ValueToFloat(value, read)))
      out = read;
  };
  if (isList) {
    number("startTime", item.startTime);
    number("endTime", item.endTime);
    // A sound without a loop "loops" over what is played, once.
    if (item.loopCount == 1) {
      item.loopStartTime = item.startTime;
      item.loopEndTime = item.endTime;
    }
    number("loopStartTime", item.loopStartTime);
    number("loopEndTime", item.loopEndTime);
    double loops = static_cast<double>(item.loopCount);
    number("loopCount", loops);
    item.loopCount = std::max<int64_t>(0, static_cast<int64_t>(loops));
    double preload = static_cast<double>(preLoadTime_);
    number("preLoadTime", preload);
  }
  item.startTime = std::max(item.startTime, 0.0);
  item.endTime = std::min(item.endTime, length);
  if (item.startTime > item.endTime) return kErrOutOfRange;
  item.loopStartTime = std::max(item.loopStartTime, 0.0);
  item.loopEndTime = std::min(item.loopEndTime, length);
  if (item.loopStartTime > item.loopEndTime || item.startTime > item.loopEndTime || item.endTime < item.loopStartTime)
    item.loopCount = 1;
  item.loopEndTime = std::min(item.loopEndTime, item.endTime);
  item.loopStartTime = std::min(item.loopStartTime, item.loopEndTime);
  item.startTime = std::min(item.startTime, item.loopStartTime);
  return kOk;
}

void CSoundChannel::loadNext() {
  while (!next_ && !finished_ && !waiting_.empty()) {
    const ScriptValue entry = waiting_.front();
    waiting_.erase(waiting_.begin());
    QueueItem item;
    std::vector<CueItem> cues;
    if (failed(loadItem(entry, item, cues))) continue;
    auto buffer = std::make_unique<CSoundBuffer>(std::move(item));
    if (failed(buffer->Preload())) continue;
    next_ = std::move(buffer);
    nextCues_ = std::move(cues);
    if (status_ == QueueStatus::Idle) status_ = QueueStatus::Loading;
  }
}

void CSoundChannel::clearNext() {
  next_.reset();
  nextCues_.clear();
  if (status_ == QueueStatus::Loading) status_ = QueueStatus::Idle;
}

ZunResult CSoundChannel::handOver() {
  if (!next_) return kErrFailed;
  current_ = std::move(next_);
  handedFormat_ = current_->item().description;
  handedBytes_ = 0;
  begun_ = {{0, current_->item(), std::move(nextCues_)}};
  cueSound_ = nullptr;
  if (stream_) stream_->detach();
  stream_ = makeRef<QueueStream>(*this);
  std::unique_ptr<BufStream> wrapped = strm_OpenComponentStream(stream_, StreamAccess::Read);
  if (!wrapped) return kErrFailed;
  SoundDescription description = handedFormat_;
  description.iLoopStart = description.iLoopStartFrame = description.iLoopEnd = description.iLoopEndFrame = 0;
  finished_ = false;
  if (!snd_QueueStream(channel_, description, wrapped, kRawSamples, PlayFlag::Once | PlayFlag::ReadToEnd)) {
    current_.reset();
    return kErrFailed;
  }
  status_ = QueueStatus::Queued;
  return kOk;
}

ZunResult CSoundChannel::play() {
  if (status_ == QueueStatus::Idle) loadNext();
  if (status_ == QueueStatus::Idle) return kOk;
  if (status_ == QueueStatus::Loading) {
    if (const ZunResult result = handOver(); failed(result)) return result;
  }
  if (!snd_PlayChannel(channel_)) return kErrFailed;
  status_ = QueueStatus::Playing;
  loadNext();
  return kOk;
}

void CSoundChannel::playNext() {
  const bool playing = status_ == QueueStatus::Playing || status_ == QueueStatus::Paused;
  snd_StopChannel(channel_);
  current_.reset();
  begun_.clear();
  status_ = next_ ? QueueStatus::Loading : QueueStatus::Idle;
  if (playing || next_) play();
}

void CSoundChannel::stop() {
  snd_StopChannel(channel_);
  status_ = QueueStatus::Idle;
  current_.reset();
  next_.reset();
  nextCues_.clear();
  begun_.clear();
  cueSound_ = nullptr;
  mostRecentCue_ = 0;
  finished_ = false;
}

void CSoundChannel::service() {
  if (closed_) return;
  if (!next_) loadNext();
  if (status_ == QueueStatus::Playing) postCues();
  const bool ended = status_ == QueueStatus::Playing && finished_ && !snd_IsChannelBusy(channel_);
  if (!ended) return;
  finished_ = false;
  if (next_) {
    // A sound of another format starts once the one before has been heard.
    status_ = QueueStatus::Loading;
    play();
  } else {
    stop();
  }
}

// Cue points of the published sound pass as it plays, once each pass through the loop.
void CSoundChannel::postCues() {
  const BegunSound* sound = published();
  if (!sound) return;
  if (sound != cueSound_) {
    cueSound_ = sound;
    cueTime_ = -1;
    cuePasses_ = 0;
    mostRecentCue_ = 0;
  }
  const Timing now = timingAt(*sound, channelTime());
  const QueueItem& item = sound->item;
  auto postBetween = [&](double after, double upTo) {
    for (size_t at = 0; at < sound->cues.size(); ++at) {
      const double time = static_cast<double>(sound->cues[at].milliseconds);
      if (time <= after || time > upTo || (cuePasses_ == 0 && time < item.startTime)) continue;
      cue_Post(~channel_, static_cast<int32_t>(at), sound->cues[at].name, cueContext_);
      mostRecentCue_ = static_cast<int32_t>(at + 1);
    }
  };
  for (; cuePasses_ < now.passes; ++cuePasses_) {
    postBetween(cueTime_, item.loopEndTime);
    cueTime_ = item.loopStartTime - std::numeric_limits<double>::epsilon();
  }
  postBetween(cueTime_, now.time);
  cueTime_ = now.time;
}

VolumePair CSoundChannel::volumePanPair(int64_t volume, int64_t pan) const {
  const auto level = static_cast<int32_t>(std::clamp<int64_t>(volume, 0, kMaxVolume) * kVolumeStep);
  const auto side = static_cast<int32_t>(std::clamp<int64_t>(pan, -kMaxPan, kMaxPan));
  VolumePair pair = {level, level};
  if (side < 0) pair.right = level + side * level / kMaxPan;
  if (side > 0) pair.left = level - side * level / kMaxPan;
  return pair;
}

void CSoundChannel::SetVolumePan(int64_t volume, int64_t pan) {
  snd_SetChannelVolume(channel_, volumePanPair(volume, pan));
}

int64_t volumeOf(int32_t channel) {
  VolumePair engine;
  snd_GetChannelVolume(channel, &engine, nullptr);
  return std::max(engine.left, engine.right) / kVolumeStep;
}

// The change is spread over the whole duration, so that a long or quiet fade still moves.
ZunResult CSoundChannel::fade(bool in, int64_t milliseconds) {
  if (milliseconds < 0) return kErrOutOfRange;
  const auto duration = static_cast<int32_t>(std::clamp<int64_t>(milliseconds, 1, INT32_MAX));
  VolumePair resting;
  snd_GetChannelVolume(channel_, nullptr, &resting);
  if (in) {
    snd_SetChannelVolume(channel_, {});
    snd_FadeChannel(channel_, duration, {std::max(resting.left, 1), std::max(resting.right, 1)}, &resting, false);
  } else {
    const VolumePair silence;
    snd_FadeChannel(channel_, duration, {-std::max(resting.left, 1), -std::max(resting.right, 1)}, &silence, true);
  }
  return kOk;
}

ZunResult CSoundChannel::QueueValue(const ScriptValue& entry) {
  const auto media = query<IZunMmMediaUtils>(callback());
  MovieMemberRef member;
  ScriptValue queued = entry;
  const bool isList = utils().ValueType(entry) == MmValueType::PropList;
  if (!isList && media && succeeded(media->ValueToMemberRef(entry, member))) {
    lists().NewPropList(queued);
    lists().AddProp(queued, symbolValue("member"), entry);
  } else {
    ScriptValue memberValue;
    if (!isList || failed(lists().GetProp(entry, symbolValue("member"), memberValue))) return kErrMemberExpected;
    if (!media) return kErrFailed;
    if (const ZunResult result = media->ValueToMemberRef(memberValue, member); failed(result)) return result;
  }
  const bool wasEmpty = waiting_.empty();
  waiting_.push_back(queued);
  if (wasEmpty) service();
  return kOk;
}

ZunResult CSoundChannel::PlayFile(std::string_view file) {
  const auto player = query<IZunVtPlayer>(callback());
  std::string path;
  if (!player || failed(player->ResolveFileName(file, path))) return kErrFailed;
  const PathRef located = path_FromText(path);
  std::unique_ptr<BufStream> source = strm_OpenFile(located, StreamAccess::Read);
  std::optional<DecodedSound> decoded = source ? snd_OpenSoundStream(*source, file_GetTypeCode(located)) : std::nullopt;
  if (!decoded || !decoded->samples) return kErrFailed;
  QueueItem item;
  item.description = decoded->description;
  item.stream = decoded->samples;
  const double rate = static_cast<double>(std::max<int64_t>(item.description.iFrameRate, 1));
  item.endTime = item.loopEndTime = static_cast<double>(item.description.iNumFrames) * kMillisecondsPerSecond / rate;
  stop();
  waiting_.clear();
  auto buffer = std::make_unique<CSoundBuffer>(std::move(item));
  if (failed(buffer->Preload())) return kErrFailed;
  next_ = std::move(buffer);
  nextCues_ = std::move(decoded->cuePoints);
  status_ = QueueStatus::Loading;
  return play();
}

const std::string_view kPropertyNames[] = {
    "currentTime", "elapsedTime", "startTime",      "loopStartTime",      "loopEndTime",
    "endTime",     "loopCount",   "loopsRemaining", "rateShift",          "member",
    "preLoadTime", "pan",         "volume",         "currentChannel",     "channelCount",
    "sampleCount", "sampleRate",  "sampleSize",     "mostRecentCuePoint", "status",
};

ZunResult CSoundChannel::property(Symbol property, ScriptValue& value) {
  const BegunSound* sound = published();
  const QueueItem empty{.loopCount = 1};
  const QueueItem& item = sound ? sound->item : empty;
  const SoundDescription& format = item.description;
  const Timing timing = sound ? timingAt(*sound, channelTime()) : Timing{};
  auto is = [&](std::string_view text) { return property == name(text); };
  if (is("currentTime")) return value = utils().FloatToValue(sound ? timing.time : channelTime()), kOk;
  if (is("elapsedTime")) return value = utils().FloatToValue(sound ? channelTime() - sound->beganAt : 0), kOk;
  if (is("startTime")) return value = utils().FloatToValue(item.startTime), kOk;
  if (is("loopStartTime")) return value = utils().FloatToValue(item.loopStartTime), kOk;
  if (is("loopEndTime")) return value = utils().FloatToValue(item.loopEndTime), kOk;
  if (is("endTime")) return value = utils().FloatToValue(item.endTime), kOk;
  if (is("loopCount")) return value = utils().IntegerToValue(sound ? item.loopCount : 1), kOk;
  if (is("loopsRemaining")) {
    int64_t remaining = 0;
    if (sound && item.loopCount > 1) {
      remaining = timing.passes == 0 && !timing.inLoop ? item.loopCount : item.loopCount - 1 - timing.passes;
    }
    return value = utils().IntegerToValue(std::max<int64_t>(remaining, 0)), kOk;
  }
  if (is("rateShift")) return value = utils().FloatToValue(0), kOk;
  if (is("member")) return value = item.member.isNone() ? kVoid : item.member, kOk;
  if (is("preLoadTime")) return value = utils().IntegerToValue(preLoadTime_), kOk;
  if (is("pan")) return value = utils().IntegerToValue(pan_), kOk;
  if (is("volume")) return value = utils().IntegerToValue(volumeOf(channel_)), kOk;
  if (is("currentChannel")) return value = utils().IntegerToValue(channel_ + 1), kOk;
  if (is("channelCount")) return value = utils().IntegerToValue(format.iNumChannels), kOk;
  if (is("sampleCount")) {
    const auto count = static_cast<int64_t>((item.endTime - item.startTime) * static_cast<double>(format.iFrameRate) /
                                            kMillisecondsPerSecond);
    return value = utils().IntegerToValue(count), kOk;
  }
  if (is("sampleRate")) return value = utils().IntegerToValue(format.iFrameRate), kOk;
  if (is("sampleSize")) return value = utils().IntegerToValue(format.iBitsPerSample), kOk;
  if (is("mostRecentCuePoint")) {
    if (status_ == QueueStatus::Playing) postCues();
    return value = utils().IntegerToValue(sound ? mostRecentCue_ : snd_GetMostRecentCuePoint(channel_)), kOk;
  }
  if (is("status")) return value = utils().IntegerToValue(static_cast<int32_t>(status_)), kOk;
  if (is("ilk")) return value = symbolValue("sound"), kOk;
  return kErrNoSuchProperty;
}

ZunResult CSoundChannel::GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& value) {
  if (!indexes.empty()) return kErrAccessNotSupported;
  return this->property(property, value);
}

ZunResult CSoundChannel::SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) {
  if (!indexes.empty()) return kErrAccessNotSupported;
  auto is = [&](std::string_view text) { return property == name(text); };
  if (is("volume") || is("pan") || is("preLoadTime")) {
    int64_t number = 0;
    if (const ZunResult result = utils().ValueToInteger(value, number); failed(result)) return result;
    if (is("volume")) SetVolumePan(std::clamp<int64_t>(number, 0, kMaxVolume), pan_);
    if (is("pan")) SetVolumePan(volumeOf(channel_), pan_ = std::clamp<int64_t>(number, -kMaxPan, kMaxPan));
    if (is("preLoadTime")) preLoadTime_ = std::max<int64_t>(number, 0);
    return kOk;
  }
  if (is("currentTime")) {
    // Only a rewind to the start is carried out: the queue's stream cannot go back.
    double time = 0;
    if (const ZunResult result = utils().ValueToFloat(value, time); failed(result)) return result;
    return kErrNotSupported;
  }
  ScriptValue unused;
  return succeeded(this->property(property, unused)) ? kErrReadOnlyProperty : kErrNoSuchProperty;
}

void CSoundChannel::showProps() {
  const auto output = query<IZunVtMessageOutput>(callback());
  const auto player = query<IZunVtPlayer>(callback());
  if (!output) return;
  for (const std::string_view property : kPropertyNames) {
    ScriptValue value;
    std::string text;
    if (failed(this->property(name(property), value))) {
      text = "<<error_1>>";
    } else if (value.isSymbol()) {
      text = "#" + std::string(sym_GetName(value.symbol()));
    } else if (ScriptValue shown; !player || failed(player->CallHandler(name("string"), {&value, 1}, &shown)) ||
                                  failed(utils().ValueToString(shown, text))) {
      text = "<<error_2>>";
    }
    std::string line = std::string(property) + ": ";
    line.resize(std::max(line.size(), kPropertyNameWidth), ' ');
    output->WriteText(line + text + "\r");
  }
}

ZunResult CSoundChannel::CallMethod(ZunMmCallInfo& call) {
  const Symbol method = call.method;
  const ValueSpan args = call.args.empty() ? call.args : call.args.subspan(1);
  auto is = [&](std::string_view text) { return method == name(text); };
  auto argumentCount = [&](size_t low, size_t high) { return args.size() >= low && args.size() <= high; };
  auto integerArgument = [&](size_t at, int64_t fallback) {
    int64_t number = fallback;
    if (args.size() > at) utils().ValueToInteger(args[at], number);
    return number;
  };
  call.result = ScriptValue();
  if (is("showProps")) return argumentCount(0, 0) ? (showProps(), kOk) : kErrWrongArguments;
  if (is("breakLoop")) {
    if (current_) current_->breakLoop();
    for (BegunSound& sound : begun_) sound.item.loopCount = 1;
    return kOk;
  }
  if (is("fadeIn") || is("fadeOut")) {
    if (!argumentCount(0, 1)) return kErrWrongArguments;
    return fade(is("fadeIn"), integerArgument(0, kDefaultFadeMilliseconds));
  }
  if (is("fadeTo")) {
    if (!argumentCount(1, 2)) return kErrWrongArguments;
    const int64_t milliseconds = integerArgument(1, kDefaultFadeMilliseconds);
    if (milliseconds < 0) return kErrOutOfRange;
    const VolumePair target = volumePanPair(integerArgument(0, 0), pan_);
    VolumePair present;
    snd_GetChannelVolume(channel_, &present, nullptr);
    const VolumePair change = {target.left - present.left, target.right - present.right};
    if (change == VolumePair{}) return kOk;
    // A side that does not change still needs a direction, or the fade would stop at once.
    const VolumePair moving = {change.left ? change.left : change.right, change.right ? change.right : change.left};
    snd_FadeChannel(channel_, static_cast<int32_t>(std::clamp<int64_t>(milliseconds, 1, INT32_MAX)), moving, &target,
                    false);
    return kOk;
  }
  if (is("getPlayList")) {
    lists().NewList(call.result);
    for (const ScriptValue& entry : waiting_) lists().Append(call.result, entry);
    return kOk;
  }
  if (is("setPlayList")) {
    if (!argumentCount(1, 1)) return kErrWrongArguments;
    if (utils().ValueType(args[0]) != MmValueType::List) return kErrTypeMismatch;
    clearNext();
    waiting_.clear();
    for (int32_t at = 1; at <= lists().Count(args[0]); ++at) {
      ScriptValue entry;
      lists().GetAt(args[0], at, entry);
      waiting_.push_back(entry);
    }
    service();
    return kOk;
  }
  if (is("pause") || is("suspend")) {
    if (status_ != QueueStatus::Playing) return kOk;
    snd_PauseChannel(channel_);
    status_ = is("pause") ? QueueStatus::Paused : QueueStatus::Suspended;
    return kOk;
  }
  if (is("resume")) {
    if (status_ == QueueStatus::Idle) snd_PlayChannel(channel_);
    if (status_ == QueueStatus::Suspended && snd_PlayChannel(channel_)) status_ = QueueStatus::Playing;
    return kOk;
  }
  if (is("play")) {
    if (!argumentCount(0, 1)) return kErrWrongArguments;
    if (args.size() == 1) {
      stop();
      waiting_.clear();
      if (const ZunResult result = QueueValue(args[0]); failed(result)) return result;
    }
    if (status_ == QueueStatus::Paused && snd_PlayChannel(channel_)) {
      status_ = QueueStatus::Playing;
      return kOk;
    }
    return play();
  }
  if (is("playNext")) return playNext(), kOk;
  if (is("queue")) return argumentCount(1, 1) ? QueueValue(args[0]) : kErrWrongArguments;
  if (is("rewind")) {
    if (!current_ && begun_.empty()) return kOk;
    const BegunSound* sound = published();
    if (!sound) return kOk;
    QueueItem again = sound->item;
    std::vector<CueItem> cues = sound->cues;
    snd_StopChannel(channel_);
    auto buffer = std::make_unique<CSoundBuffer>(std::move(again));
    if (failed(buffer->Restart())) return kErrFailed;
    std::unique_ptr<CSoundBuffer> following = std::move(next_);
    next_ = std::move(buffer);
    nextCues_ = std::move(cues);
    status_ = QueueStatus::Loading;
    const ZunResult result = play();
    if (!next_) next_ = std::move(following);
    return result;
  }
  if (is("stop")) return stop(), kOk;
  if (is("isBusy")) return call.result = utils().IntegerToValue(snd_IsChannelBusy(channel_)), kOk;
  if (is("isPaused")) return call.result = utils().IntegerToValue(snd_IsChannelWaiting(channel_)), kOk;
  if (is("isPastCuePoint")) {
    if (!argumentCount(1, 1)) return kErrWrongArguments;
    const BegunSound* sound = published();
    if (!sound) return call.result = utils().IntegerToValue(0), kOk;
    const double now = timingAt(*sound, channelTime()).time;
    int64_t passed = 0;
    if (utils().ValueType(args[0]) == MmValueType::String) {
      std::string wanted;
      utils().ValueToString(args[0], wanted);
      const auto cue = std::ranges::find(sound->cues, wanted, &CueItem::name);
      passed = cue != sound->cues.end() && static_cast<double>(cue->milliseconds) <= now;
    } else {
      const int64_t number = integerArgument(0, 0);
      passed = number >= 1 && number <= std::ssize(sound->cues) &&
               static_cast<double>(sound->cues[static_cast<size_t>(number - 1)].milliseconds) <= now;
    }
    return call.result = utils().IntegerToValue(passed), kOk;
  }
  if (is("playFile")) {
    if (!argumentCount(1, 1)) return kErrWrongArguments;
    std::string file;
    if (const ZunResult result = utils().ValueToString(args[0], file); failed(result)) return result;
    PlayFile(file);
    return kOk;
  }
  return kErrNoSuchMethod;
}

// The objects of each movie, by channel number; a channel that was never asked for has none.
using SoundObjectTable = std::map<int64_t, ScriptValue>;

class CSoundScript final : public ScriptClass<CSoundScript, IZunNotificationClient> {
 public:
  static constexpr ZunID kClassId = kSoundScriptClassId;
  using ScriptClass::ScriptClass;

  ZunResult init() {
    if (const ZunResult result = ModuleServices::init(); failed(result)) return result;
    if (auto notifications = query<IZunNotificationServices>(callback()))
      notifications->RegisterNotificationClient(*this, notificationId(NotificationKind::MovieReleased));
    return kOk;
  }

  ~CSoundScript() override {
    for (auto& [stage, objects] : movies_) closeAll(objects);
  }

  ZunResult sound(ZunMmCallInfo& call) {
    if (call.args.empty()) return kErrWrongArguments;
    if (utils().ValueType(call.args[0]) == MmValueType::Symbol) return soundPlix(call);
    int64_t number = 0;
    if (const ZunResult result = utils().ValueToInteger(call.args[0], number); failed(result)) return result;
    const ZunResult made = objectFor(number, call.result);
    return made;
  }

  ZunResult Notify(const ZunID& id, void* data, void*) override {
    if (notificationKind(id) != NotificationKind::MovieReleased || !data) return kOk;
    const void* stage = stageOf(static_cast<IZunVtMovie*>(data));
    if (const auto found = movies_.find(stage); found != movies_.end()) {
      closeAll(found->second);
      movies_.erase(found);
    }
    return kOk;
  }

  static constexpr MessageRow<CSoundScript> kMessages[] = {
      {"new object me"},
      {"-- Template handlers --"},
      {"+ sound * * -- Gets a sound object for the given channel.", &CSoundScript::sound},
  };

 private:
  const void* stageOf(IZunVtMovie* movie) {
    const auto hostUtils = query<IZunVtUtils>(callback());
    MovieData data;
    if (!hostUtils || failed(hostUtils->QueryMovieData(MovieDataSelector::Stage, movie, nullptr, nullptr, data)))
      return nullptr;
    return data.stage;
  }

  CSoundChannel* channelObject(const ScriptValue& value) const {
    Ref<IZunMmXValue> object;
    return succeeded(unwrap(value, object)) ? dynamic_cast<CSoundChannel*>(object.get()) : nullptr;
  }

  void closeAll(SoundObjectTable& objects) const {
    for (auto& [number, value] : objects) {
      if (CSoundChannel* object = channelObject(value)) object->close();
    }
  }

  ZunResult objectFor(int64_t number, ScriptValue& result) {
    if (number < 1) return kErrOutOfRange;
    const auto player = query<IZunVtPlayer>(callback());
    Ref<IZunVtMovie> movie;
    if (!player || failed(player->GetActiveMovie(movie)) || !movie) return kErrFailed;
    const void* stage = stageOf(movie.get());
    ScriptValue& entry = movies_[stage][number];
    if (!entry.isObject()) {
      Ref<IZunMmXValue> made;
      if (const ZunResult created = callback().CreateInstance(kSoundChannelClassId, made); failed(created))
        return created;
      auto* object = dynamic_cast<CSoundChannel*>(made.get());
      if (!object) return kErrNoInterface;
      // Numbers above the channels still give an object, which plays nowhere.
      object->SetChannel(static_cast<int32_t>(std::min<int64_t>(number, INT32_MAX) - 1), movie, stage);
      if (const ZunResult wrapped = wrap(*made, entry); failed(wrapped)) return wrapped;
    }
    result = entry;
    return kOk;
  }

  // `sound #stop, 1` and the other verbs of the sound command.
  ZunResult soundPlix(ZunMmCallInfo& call) {
    const ValueSpan args = call.args;
    if (args.size() < 2) return kErrWrongArguments;
    const Symbol verb = args[0].symbol();
    int64_t number = 0;
    if (const ZunResult result = utils().ValueToInteger(args[1], number); failed(result)) return result;
    ScriptValue value;
    if (const ZunResult result = objectFor(number, value); failed(result)) return result;
    CSoundChannel* object = channelObject(value);
    if (!object) return kErrFailed;
    auto is = [&](std::string_view text) { return verb == name(text); };
    if (is("stop") || is("close")) return args.size() <= 2 ? (object->stop(), kOk) : kErrWrongArguments;
    if (is("fadeIn") || is("fadeOut")) {
      if (args.size() > 3) return kErrWrongArguments;
      int64_t ticks = kDefaultFadeMilliseconds * kTicksPerSecond / 1000;
      if (args.size() == 3 && failed(utils().ValueToInteger(args[2], ticks))) return kErrIntegerExpected;
      return object->fade(is("fadeIn"), ticks * 1000 / kTicksPerSecond);
    }
    if (is("playFile")) {
      if (args.size() != 3) return kErrWrongArguments;
      std::string file;
      if (const ZunResult result = utils().ValueToString(args[2], file); failed(result)) return result;
      return object->PlayFile(file);
    }
    return kErrNotSupported;
  }

  std::map<const void*, SoundObjectTable> movies_;
};

ZunResult registerSoundChannels(RegCache& cache, IZunCallback&) {
  registerScript<CSoundScript>(cache, scriptBanner("SoundChannel"), Safety::SafeWhenRestricted);
  return kOk;
}

constexpr ClassRow kClasses[] = {classRow<CSoundScript>(), classRow<CSoundChannel>()};

}  // namespace

const ModuleRow kSoundChannelModule = {"SoundChannel", kClasses, &registerSoundChannels};

}  // namespace ruvi
