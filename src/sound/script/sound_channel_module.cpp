#include "sound/script/sound_channel_module.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "interfaces/host/cast.h"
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
#include "sound/script/channel_link.h"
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

using SharedCues = std::shared_ptr<const std::vector<CueItem>>;

// A sound whose data has reached the channel, waiting for the channel's clock to reach it.
struct RingItem {
  QueueItem item;
  SharedCues cues;
};

// The published times, kept in single precision as scripts read them.
struct PublishedSound {
  float startTime = 0;
  float loopStartTime = 0;
  float loopEndTime = 0;
  float endTime = 0;
  int64_t loopCount = 1;
  int64_t loopsRemaining = 1;
  double rateShift = 0;
  SoundDescription format;
  ScriptValue member;
};

// A channel time in whole milliseconds, as the manager's clock counts them.
uint32_t whole(double milliseconds) {
  const double rounded = std::trunc(milliseconds + 0.5);
  if (!(rounded > 0)) return 0;
  return rounded >= static_cast<double>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(rounded);
}

uint32_t wholeCue(const CueItem& cue) {
  return static_cast<uint32_t>(std::clamp<int64_t>(cue.milliseconds, 0, UINT32_MAX));
}

// Semitones of a rate shift become a factor on the sound's times, built from whole octaves, semitones and cents so
// that the usual shifts come out exact.
double rateFactor(double semitones) {
  constexpr double kSemitone = 1.0594630943592953;
  constexpr double kCent = 1.0005777895065548;
  constexpr int64_t kCentsPerOctave = 1200;
  constexpr int64_t kCentsPerSemitone = 100;
  const auto cents = static_cast<int64_t>(std::trunc(std::clamp(semitones, -1e6, 1e6) * 100));
  const bool up = cents > 0;
  int64_t rest = up ? cents : -cents;
  double factor = 1;
  for (; rest >= kCentsPerOctave; rest -= kCentsPerOctave) factor *= up ? 0.5 : 2;
  for (; rest >= kCentsPerSemitone; rest -= kCentsPerSemitone) factor = up ? factor / kSemitone : factor * kSemitone;
  for (; rest > 0; --rest) factor = up ? factor / kCent : factor * kCent;
  return factor;
}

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
    link_ = ChannelLink(index);
    movie_ = std::move(movie);
    cueContext_ = cueContext;
    if (auto notifications = query<IZunNotificationServices>(callback())) {
      notifications->RegisterNotificationClient(*this, notificationId(NotificationKind::FrameStepped));
      notifications->RegisterNotificationClient(*this, notificationId(NotificationKind::EngineIdle));
      notifications->RegisterNotificationClient(*this, notificationId(NotificationKind::SoundDeviceChosen));
      notifications->RegisterNotificationClient(*this, notificationId(NotificationKind::PlayState));
    }
  }

  void close() {
    if (closed_) return;
    closed_ = true;
    if (!idle()) stop();
    if (stream_) stream_->detach();
    if (auto notifications = query<IZunNotificationServices>(callback()))
      notifications->UnregisterNotificationClient(*this, nullptr);
  }

  ZunResult Notify(const ZunID& id, void* data, void*) override {
    switch (notificationKind(id)) {
      case NotificationKind::FrameStepped:
      case NotificationKind::EngineIdle: service(); break;
      // An object with nothing on its channel leaves the channel to whoever plays there.
      case NotificationKind::SoundDeviceChosen:
        if (!idle()) stop();
        break;
      case NotificationKind::PlayState:
        if (data && *static_cast<int16_t*>(data) < 1) {
          if (!idle()) stop();
          clearNext();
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
  // The clock half: the channel's clock against the current sound's own time.
  double TimeInSound(double channelTime) const { return channelTime - began_; }
  double SoundTime(double channelTime) const;
  double ChannelTimeOf(double soundTime) const;
  double ChannelEndOf(int64_t passes) const;
  double loopLength() const { return static_cast<double>(published_.loopEndTime - published_.loopStartTime); }
  void BeginSound(const RingItem& sound, uint32_t channelTime);
  void OnTime(uint32_t channelTime);
  void ArmTimer(uint32_t channelTime, uint32_t soundTime, size_t cueIndex, bool loopRunsOn, const QueueItem& copy);
  void arm(uint32_t channelTime);
  void setCallback(uint32_t channelTime);
  void rearm();
  void postCue(size_t index);
  void refreshCopy(const QueueItem& item);
  void adjustAfterFlush(uint32_t droppedBytes, double before, double after);
  ZunResult Rewind();
  ZunResult Seek(double soundTime);
  ZunResult BreakLoop();
  int64_t IsPastCuePoint(const ScriptValue& cue);
  ZunResult requeue();
  bool idle() const { return status_ == QueueStatus::Idle || status_ == QueueStatus::Loading; }
  double channelTime() const { return link_.time(); }
  ZunResult QueueValue(const ScriptValue& entry);
  ZunResult loadItem(const ScriptValue& entry, QueueItem& item, std::vector<CueItem>& cues);
  std::optional<bool> memberLoops(MovieMemberRef member);
  void loadNext();
  void clearNext();
  // The first entry of the play list goes once its sound has begun to be read.
  void dropFirst();
  ZunResult handOver();
  ZunResult play();
  void playNext();
  void service();
  void postCues();
  void SetVolumePan(int64_t volume, int64_t pan);
  VolumePair volumePanPair(int64_t volume, int64_t pan) const;
  int64_t volume() const;
  ZunResult property(Symbol property, ScriptValue& value);
  void showProps();

  int32_t channel_ = 0;
  ChannelLink link_;
  Ref<IZunVtMovie> movie_;
  const void* cueContext_ = nullptr;
  QueueStatus status_ = QueueStatus::Idle;
  // The play list. While the next sound is loaded from its first entry, that entry stays until the sound begins to
  // be read.
  std::vector<ScriptValue> waiting_;
  bool nextFromList_ = false;
  std::unique_ptr<CSoundBuffer> current_;
  SharedCues currentCues_;
  std::unique_ptr<CSoundBuffer> next_;
  SharedCues nextCues_;
  std::deque<RingItem> ring_;  // oldest first
  SoundDescription handedFormat_;
  Ref<QueueStream> stream_;
  int64_t pan_ = 0;
  int64_t preLoadTime_ = kDefaultPreloadMilliseconds;
  // The clock of the published sound.
  PublishedSound published_;
  QueueItem copy_{.loopCount = 1};  // the current sound's timing, as the clock follows it
  double began_ = 0;                // the channel time at which it began
  double adjustment_ = 0;           // of its own time against the channel's, from a rewind or a seek
  double pendingAdjustment_ = 0;
  uint32_t adjustmentMark_ = 0;  // the channel time at which the pending adjustment takes effect; 0 for none
  int64_t passes_ = 0;           // of the loop played
  uint32_t timeTarget_ = 0;      // where the current sound ends, or the next one begins
  SharedCues cues_;
  size_t cueIndex_ = 0;
  int32_t rememberedCue_ = 0;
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
    if (succeeded(result) && got > 0) continue;
    if (result != kErrEndOfStream) return count ? kOk : result;
    // The buffer may have pulled its end in to where the data ended: the sound keeps that end.
    if (!ring_.empty()) {
      ring_.back().item = current_->item();
    } else {
      refreshCopy(current_->item());
    }
    // The next sound follows when it is loaded; it begins on the channel's clock when the sound before has been
    // heard. One of another format makes the channel change format once what it holds has played, so this read ends
    // with the sound before.
    if (!next_) {
      current_.reset();
      currentCues_.reset();
      break;
    }
    current_ = std::move(next_);
    currentCues_ = std::move(nextCues_);
    dropFirst();
    ring_.push_back({current_->item(), currentCues_});
    if (!sameFormat(current_->item().description, handedFormat_)) {
      handedFormat_ = current_->item().description;
      link_.changeFormat(handedFormat_);
      return kOk;
    }
  }
  if (count == 0) finished_ = true;
  return count ? kOk : kErrEndOfStream;
}

void CSoundChannel::refreshCopy(const QueueItem& item) {
  copy_.startTime = item.startTime;
  copy_.loopStartTime = item.loopStartTime;
  copy_.loopEndTime = item.loopEndTime;
  copy_.endTime = item.endTime;
  published_.startTime = static_cast<float>(item.startTime);
  published_.loopStartTime = static_cast<float>(item.loopStartTime);
  published_.loopEndTime = static_cast<float>(item.loopEndTime);
  published_.endTime = static_cast<float>(item.endTime);
  if (copy_.loopCount >= 1) timeTarget_ = whole(ChannelEndOf(copy_.loopCount));
  rearm();
}

double CSoundChannel::SoundTime(double channelTime) const {
  return adjustment_ + (channelTime - began_) + published_.startTime - loopLength() * static_cast<double>(passes_);
}

double CSoundChannel::ChannelTimeOf(double soundTime) const {
  return began_ + (soundTime - published_.startTime) - adjustment_ + loopLength() * static_cast<double>(passes_);
}

double CSoundChannel::ChannelEndOf(int64_t passes) const {
  return began_ + (published_.endTime - published_.startTime) - adjustment_ +
         static_cast<double>(passes - 1) * loopLength();
}

void CSoundChannel::setCallback(uint32_t channelTime) {
  link_.setTimeCallback(channelTime, this, [](int, uint32_t target, uint32_t, void* value) {
    static_cast<CSoundChannel*>(value)->OnTime(target);
  });
}

void CSoundChannel::arm(uint32_t channelTime) {
  timeTarget_ = channelTime;
  setCallback(channelTime);
}

// Arms the next event from the present, after the current sound's times have changed.
void CSoundChannel::rearm() {
  if (idle()) return;
  const uint32_t now = link_.time();
  const bool runsOn = published_.loopCount == 0 || published_.loopsRemaining != 0;
  ArmTimer(now, whole(SoundTime(now)), cueIndex_, runsOn, copy_);
}

void CSoundChannel::BeginSound(const RingItem& sound, uint32_t channelTime) {
  const QueueItem& item = sound.item;
  began_ = channelTime;
  published_ = {.startTime = static_cast<float>(item.startTime),
                .loopStartTime = static_cast<float>(item.loopStartTime),
                .loopEndTime = static_cast<float>(item.loopEndTime),
                .endTime = static_cast<float>(item.endTime),
                .loopCount = item.loopCount,
                .loopsRemaining = item.loopCount,
                .rateShift = item.rateShift,
                .format = item.description,
                .member = item.member};
  rememberedCue_ = 0;
  cues_ = sound.cues;
  cueIndex_ = 0;
  passes_ = 0;
  adjustmentMark_ = 0;
  pendingAdjustment_ = adjustment_ = 0;
  copy_ = item;
  if (item.loopCount >= 1) arm(whole(ChannelEndOf(item.loopCount)));
}

void CSoundChannel::postCue(size_t index) {
  if (status_ == QueueStatus::Idle) return;
  cue_Post(~channel_, static_cast<int32_t>(index), (*cues_)[index].name, cueContext_);
  rememberedCue_ = static_cast<int32_t>(index + 1);
}

// Each time callback begins a sound that the channel has reached, posts the cues passed, counts the loop and arms
// the next event: a cue, a loop point or the end.
void CSoundChannel::OnTime(uint32_t channelTime) {
  const uint32_t a = channelTime;
  double d = SoundTime(a);
  if (adjustmentMark_ != 0 && a == adjustmentMark_) {
    adjustment_ += std::exchange(pendingAdjustment_, 0);
    adjustmentMark_ = 0;
    if (copy_.loopCount > 0) arm(whole(ChannelEndOf(copy_.loopCount)));
  }
  if (a == timeTarget_ && !ring_.empty()) {
    const RingItem item = std::move(ring_.front());
    ring_.pop_front();
    BeginSound(item, a);
    d = SoundTime(a);
  }
  const double c = SoundTime(a);
  size_t next = cueIndex_;
  if (cues_) {
    const std::vector<CueItem>& cues = *cues_;
    const uint32_t upTo = whole(d);
    const uint32_t start = whole(published_.startTime);
    for (; next < cues.size() && wholeCue(cues[next]) <= upTo; ++next) {
      if (passes_ == 0 && wholeCue(cues[next]) < start) continue;
      postCue(next);
    }
    if (whole(c) != upTo) {
      // An adjustment moved the sound's time: go on from there, posting a cue right at it once.
      const uint32_t now = whole(c);
      for (next = 0; next < cues.size() && wholeCue(cues[next]) <= now; ++next) {
        if (wholeCue(cues[next]) == now && rememberedCue_ != static_cast<int32_t>(next + 1)) postCue(next);
      }
    }
  }
  const uint32_t f = whole(c);
  if (f == whole(published_.loopStartTime) && passes_ == 0 && published_.loopsRemaining > 0)
    --published_.loopsRemaining;
  const bool runsOn = published_.loopCount == 0 || published_.loopsRemaining != 0;
  if (f == whole(published_.loopEndTime) && published_.loopCount != 1) {
    if (runsOn) ++passes_;
    if (published_.loopsRemaining > 0) --published_.loopsRemaining;
    next = 0;
  }
  ArmTimer(a, f, next, runsOn, copy_);
}

void CSoundChannel::ArmTimer(uint32_t channelTime, uint32_t soundTime, size_t cueIndex, bool loopRunsOn,
                             const QueueItem& copy) {
  double target = copy.endTime;
  double floor = copy.startTime;
  if (copy.loopCount != 1) {
    if (soundTime < whole(copy.loopStartTime)) {
      target = copy.loopStartTime;
    } else if (soundTime <= whole(copy.loopEndTime) && loopRunsOn) {
      target = copy.loopEndTime;
      floor = copy.loopStartTime;
    } else {
      floor = !loopRunsOn && soundTime >= whole(copy.loopEndTime) ? copy.loopEndTime : copy.startTime;
    }
  }
  if (cues_) {
    const std::vector<CueItem>& cues = *cues_;
    while (cueIndex < cues.size() && wholeCue(cues[cueIndex]) <= whole(floor)) ++cueIndex;
    if (cueIndex < cues.size() && wholeCue(cues[cueIndex]) < whole(target))
      target = static_cast<double>(wholeCue(cues[cueIndex]));
  }
  cueIndex_ = cueIndex;
  // A target at or before the present is the end of the sound, already reached.
  const uint32_t at = whole(ChannelTimeOf(target));
  if (at > channelTime) setCallback(at);
}

std::optional<bool> CSoundChannel::memberLoops(MovieMemberRef member) {
  Ref<IZunVtMember> sound;
  ScriptValue loops;
  int64_t flag = 0;
  if (!movie_ || failed(movie_->GetMemberFromMemberRef(member, sound)) || !sound ||
      failed(sound->GetProp(name("loop"), loops)) || failed(utils().ValueToInteger(loops, flag)))
    return std::nullopt;
  return flag != 0;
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
  auto number = [&](std::string_view key, double& out) {
    ScriptValue value;
    double read = 0;
    if (isList && succeeded(lists().GetProp(entry, symbolValue(key), value)) &&
        succeeded(utils().ValueToFloat(value, read))) {
      out = read;
      return true;
    }
    return false;
  };
  // Every sound of the queue becomes the format of the first, so that one follows the other without a gap. A rate
  // shift plays the samples as if recorded at another rate, and the conversion brings them back to the queue's.
  auto preferences = makeRef<RegistryDict>();
  preferences->Put("PrefNumChannels", int64_t{kPreferredChannels});
  preferences->Put("PrefBitsSample", int64_t{kPreferredBits});
  double factor = 1;
  if (number("rateShift", item.rateShift)) {
    factor = rateFactor(item.rateShift);
    if (handedFormat_.iFrameRate <= 0) preferences->Put("PrefFrameRate", description.iFrameRate);
    description.iFrameRate = static_cast<int64_t>(std::trunc(static_cast<double>(description.iFrameRate) / factor));
    if (description.iFrameRate <= 0) return kErrOutOfRange;
  }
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
  const double rate = static_cast<double>(std::max<int64_t>(description.iFrameRate, 1));
  const int64_t endFrame = description.iPlaybackEndFrame ? description.iPlaybackEndFrame : description.iNumFrames;
  const double length = static_cast<double>(endFrame) * kMillisecondsPerSecond / rate;
  item.member = memberValue;
  item.preloadTime = preLoadTime_;
  item.startTime = 0;
  item.endTime = length;
  item.loopStartTime = static_cast<double>(description.iLoopStartFrame) * kMillisecondsPerSecond / rate;
  item.loopEndTime = description.iLoopEndFrame
                         ? static_cast<double>(description.iLoopEndFrame) * kMillisecondsPerSecond / rate
                         : length;
  item.loopCount = description.iLoopEndFrame > description.iLoopStartFrame ? 0 : 1;
  if (isList) {
    if (number("startTime", item.startTime)) item.startTime *= factor;
    if (number("endTime", item.endTime)) item.endTime *= factor;
  }
  // The member's loop setting decides: a looping member repeats its loop, or the whole sound, for ever; any other
  // "loops" once over what is played.
  if (const std::optional<bool> loops = memberLoops(member)) item.loopCount = *loops ? 0 : 1;
  if (item.loopCount == 1) {
    item.loopStartTime = item.startTime;
    item.loopEndTime = item.endTime;
  }
  if (isList) {
    if (number("loopStartTime", item.loopStartTime)) item.loopStartTime *= factor;
    double loops = static_cast<double>(item.loopCount);
    number("loopCount", loops);
    item.loopCount = std::max<int64_t>(0, static_cast<int64_t>(std::clamp(loops, -1.0, 1e15)));
    if (number("loopEndTime", item.loopEndTime)) item.loopEndTime *= factor;
    double preload = static_cast<double>(item.preloadTime);
    if (number("preLoadTime", preload)) item.preloadTime = static_cast<int64_t>(std::clamp(preload, 0.0, 1e9));
  }
  item.startTime = std::max(item.startTime, 0.0);
  item.endTime = std::min(item.endTime, length);
  if (item.startTime > item.endTime) return kErrOutOfRange;
  item.loopStartTime = std::max(item.loopStartTime, 0.0);
  item.loopEndTime = std::min(item.loopEndTime, length);
  if (item.loopStartTime > item.loopEndTime || item.startTime > item.loopEndTime || item.endTime < item.loopStartTime)
    item.loopCount = 1;
  if (factor != 1) {
    for (CueItem& cue : cues)
      cue.milliseconds = static_cast<int64_t>(std::llround(static_cast<double>(cue.milliseconds) * factor));
  }
  item.loopEndTime = std::min(item.loopEndTime, item.endTime);
  item.loopStartTime = std::min(item.loopStartTime, item.loopEndTime);
  item.startTime = std::min(item.startTime, item.loopStartTime);
  return kOk;
}

void CSoundChannel::loadNext() {
  while (!next_ && !finished_ && !waiting_.empty()) {
    const ScriptValue entry = waiting_.front();
    QueueItem item;
    std::vector<CueItem> cues;
    if (failed(loadItem(entry, item, cues))) {
      waiting_.erase(waiting_.begin());
      continue;
    }
    auto buffer = std::make_unique<CSoundBuffer>(std::move(item));
    if (failed(buffer->Preload())) {
      waiting_.erase(waiting_.begin());
      continue;
    }
    next_ = std::move(buffer);
    nextFromList_ = true;
    nextCues_ = std::make_shared<const std::vector<CueItem>>(std::move(cues));
    if (status_ == QueueStatus::Idle) status_ = QueueStatus::Loading;
  }
}

void CSoundChannel::dropFirst() {
  if (nextFromList_ && !waiting_.empty()) waiting_.erase(waiting_.begin());
  nextFromList_ = false;
}

void CSoundChannel::clearNext() {
  next_.reset();
  nextFromList_ = false;
  nextCues_.reset();
  if (status_ == QueueStatus::Loading) status_ = QueueStatus::Idle;
}

// Queues the engine on the channel, with the next sound as the one being read; it begins at the first time callback.
ZunResult CSoundChannel::handOver() {
  if (!next_) return kErrFailed;
  current_ = std::move(next_);
  currentCues_ = std::move(nextCues_);
  dropFirst();
  handedFormat_ = current_->item().description;
  ring_ = {{current_->item(), currentCues_}};
  if (stream_) stream_->detach();
  stream_ = makeRef<QueueStream>(*this);
  std::unique_ptr<BufStream> wrapped = strm_OpenComponentStream(stream_, StreamAccess::Read);
  if (!wrapped) return kErrFailed;
  SoundDescription description = handedFormat_;
  description.iLoopStart = description.iLoopStartFrame = description.iLoopEnd = description.iLoopEndFrame = 0;
  finished_ = false;
  if (failed(link_.queue(description, wrapped, kRawSamples, PlayFlag::Once | PlayFlag::ReadToEnd))) {
    current_.reset();
    ring_.clear();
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
  if (status_ != QueueStatus::Playing && status_ != QueueStatus::Paused && status_ != QueueStatus::Suspended) {
    // The present is already reached: the sound begins now rather than at the clock's next step.
    const uint32_t now = link_.time();
    arm(now);
    OnTime(now);
  }
  if (const ZunResult result = link_.play(); failed(result)) return result;
  status_ = QueueStatus::Playing;
  loadNext();
  return kOk;
}

void CSoundChannel::playNext() {
  const bool playing = status_ == QueueStatus::Playing || status_ == QueueStatus::Paused;
  link_.stop();
  current_.reset();
  currentCues_.reset();
  ring_.clear();
  status_ = next_ ? QueueStatus::Loading : QueueStatus::Idle;
  if (playing || next_) play();
}

void CSoundChannel::stop() {
  link_.stop();
  status_ = QueueStatus::Idle;
  current_.reset();
  currentCues_.reset();
  next_.reset();
  nextCues_.reset();
  nextFromList_ = false;
  ring_.clear();
  BeginSound({.item = {.loopCount = 0}, .cues = nullptr}, 0);
  finished_ = false;
}

void CSoundChannel::service() {
  if (closed_) return;
  if (!next_) loadNext();
  if (next_) next_->PreloadMore();
  const bool ended = status_ == QueueStatus::Playing && finished_ && !link_.busy();
  if (!ended) return;
  finished_ = false;
  if (next_) {
    // A sound of another format starts once the one before has been heard.
    status_ = QueueStatus::Loading;
    play();
  } else {
    // The last cues, up to the end that the channel has now played.
    OnTime(timeTarget_);
    stop();
  }
}

// The channel still plays what it kept before a flush; once that is heard, the sound's time moves from where the
// kept data ends to where the source now stands.
void CSoundChannel::adjustAfterFlush(uint32_t droppedBytes, double before, double after) {
  const SoundDescription& format = current_->item().description;
  const double bytesPerMillisecond =
      static_cast<double>(std::max<int64_t>(format.iBytesPerFrame, 1) * std::max<int64_t>(format.iFrameRate, 1)) /
      kMillisecondsPerSecond;
  const double kept = before - static_cast<double>(droppedBytes) / bytesPerMillisecond;
  adjustmentMark_ = std::max<uint32_t>(whole(ChannelTimeOf(kept)), 1);
  pendingAdjustment_ += after - kept;
  setCallback(adjustmentMark_);
}

// Rewinding keeps what the channel holds, then goes back: the sound's time jumps to its start when the channel has
// played what was kept.
ZunResult CSoundChannel::Rewind() {
  if (!current_) return idle() ? kOk : requeue();
  const uint32_t dropped = link_.flush();
  const double before = current_->SourceTime();
  if (const ZunResult result = current_->Restart(); failed(result)) return result;
  const double after = current_->SourceTime();
  adjustAfterFlush(dropped, before, after);
  return kOk;
}

// The channel has read all its data already: the current sound is queued again from its start.
ZunResult CSoundChannel::requeue() {
  if (!copy_.stream) return kOk;
  auto buffer = std::make_unique<CSoundBuffer>(copy_);
  if (failed(buffer->Restart())) return kErrFailed;
  std::unique_ptr<CSoundBuffer> following = std::move(next_);
  SharedCues followingCues = std::move(nextCues_);
  const bool followingFromList = std::exchange(nextFromList_, false);
  link_.stop();
  next_ = std::move(buffer);
  nextCues_ = cues_;
  status_ = QueueStatus::Loading;
  const ZunResult handed = handOver();
  next_ = std::move(following);
  nextCues_ = std::move(followingCues);
  nextFromList_ = followingFromList;
  if (failed(handed)) return handed;
  return play();
}

ZunResult CSoundChannel::Seek(double soundTime) {
  if (!current_) return kOk;
  const int64_t byte = current_->byteOf(soundTime);
  if (byte == current_->GetPos()) return kOk;
  const uint32_t dropped = link_.flush();
  const double before = current_->SourceTime();
  if (const ZunResult result = current_->SetPos(byte); failed(result)) return result;
  const double after = current_->SourceTime();
  if (status_ == QueueStatus::Loading) return kOk;
  adjustAfterFlush(dropped, before, after);
  return kOk;
}

ZunResult CSoundChannel::BreakLoop() {
  if (!current_) return kOk;
  current_->breakLoop();
  copy_.loopCount = 1;
  published_.loopCount = 1;
  published_.loopsRemaining = 0;
  if (const ZunResult result = link_.breakLoop(); failed(result)) return result;
  timeTarget_ = whole(ChannelEndOf(passes_ + 1));
  return kOk;
}

int64_t CSoundChannel::IsPastCuePoint(const ScriptValue& cue) {
  constexpr size_t kMaxCueName = 32;
  const bool byName = utils().ValueType(cue) == MmValueType::String;
  std::string wanted;
  int64_t number = 0;
  if (byName ? failed(utils().ValueToString(cue, wanted)) : failed(utils().ValueToInteger(cue, number))) return 0;
  if (wanted.size() > kMaxCueName) wanted.resize(kMaxCueName);
  if (status_ == QueueStatus::Idle) {
    return snd_IsPastCuePoint(cueContext_, ~channel_, static_cast<uint32_t>(std::clamp<int64_t>(number, 0, UINT32_MAX)),
                              wanted, byName);
  }
  if (!cues_) return 0;
  const std::vector<CueItem>& cues = *cues_;
  const CueItem* found = nullptr;
  if (byName) {
    const auto at = std::ranges::find(cues, wanted, &CueItem::name);
    if (at != cues.end()) found = &*at;
  } else if (number >= 1 && number <= std::ssize(cues)) {
    found = &cues[static_cast<size_t>(number - 1)];
  }
  if (!found) return 0;
  const double time = static_cast<double>(found->milliseconds);
  const double now = whole(SoundTime(channelTime()));
  const bool inReach = (passes_ == 0 && published_.startTime <= time && time <= published_.loopEndTime) ||
                       (passes_ >= 1 && published_.loopStartTime <= time && time <= published_.loopEndTime) ||
                       (published_.loopEndTime <= time && time <= published_.endTime);
  return now >= time && inReach;
}

VolumePair CSoundChannel::volumePanPair(int64_t volume, int64_t pan) const {
  const auto level = static_cast<int32_t>(std::clamp<int64_t>(volume, 0, kMaxVolume) * kVolumeStep);
  const auto side = static_cast<int32_t>(std::clamp<int64_t>(pan, -kMaxPan, kMaxPan));
  VolumePair pair = {level, level};
  if (side < 0) pair.right = level + side * level / kMaxPan;
  if (side > 0) pair.left = level - side * level / kMaxPan;
  return pair;
}

void CSoundChannel::SetVolumePan(int64_t volume, int64_t pan) { link_.setVolume(volumePanPair(volume, pan)); }

int64_t CSoundChannel::volume() const {
  VolumePair engine;
  link_.volumes(&engine, nullptr);
  return std::max(engine.left, engine.right) / kVolumeStep;
}

// The change is spread over the whole duration, so that a long or quiet fade still moves.
ZunResult CSoundChannel::fade(bool in, int64_t milliseconds) {
  if (milliseconds < 0) return kErrOutOfRange;
  const auto duration = static_cast<int32_t>(std::clamp<int64_t>(milliseconds, 1, INT32_MAX));
  VolumePair resting;
  link_.volumes(nullptr, &resting);
  if (!in) return link_.fadeOut(duration, {-std::max(resting.left, 1), -std::max(resting.right, 1)});
  link_.setVolume({});
  return link_.fade(duration, {std::max(resting.left, 1), std::max(resting.right, 1)}, resting);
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
  nextCues_ = std::make_shared<const std::vector<CueItem>>(std::move(decoded->cuePoints));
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
  const PublishedSound& sound = published_;
  const SoundDescription& format = sound.format;
  auto is = [&](std::string_view text) { return property == name(text); };
  auto real = [&](double number) { return value = utils().FloatToValue(number), kOk; };
  auto integer = [&](int64_t number) { return value = utils().IntegerToValue(number), kOk; };
  if (is("currentTime")) return real(status_ == QueueStatus::Idle ? channelTime() : SoundTime(channelTime()));
  if (is("elapsedTime")) return real(status_ == QueueStatus::Idle ? 0 : TimeInSound(channelTime()));
  if (is("startTime")) return real(sound.startTime);
  if (is("loopStartTime")) return real(sound.loopStartTime);
  if (is("loopEndTime")) return real(sound.loopEndTime);
  if (is("endTime")) return real(sound.endTime);
  if (is("loopCount")) return integer(sound.loopCount);
  if (is("loopsRemaining")) return integer(sound.loopsRemaining);
  if (is("rateShift")) return real(sound.rateShift);
  if (is("member")) return value = sound.member.isNone() ? kVoid : sound.member, kOk;
  if (is("preLoadTime")) return integer(preLoadTime_);
  if (is("pan")) return integer(pan_);
  if (is("volume")) return integer(volume());
  if (is("currentChannel")) return integer(channel_ + 1);
  if (is("channelCount")) return integer(format.iNumChannels);
  if (is("sampleCount")) {
    return integer(static_cast<int64_t>(static_cast<double>(sound.endTime - sound.startTime) *
                                        static_cast<double>(format.iFrameRate) / kMillisecondsPerSecond));
  }
  if (is("sampleRate")) return integer(format.iFrameRate);
  if (is("sampleSize")) return integer(format.iBitsPerSample);
  if (is("mostRecentCuePoint"))
    return integer(status_ == QueueStatus::Idle ? snd_GetMostRecentCuePoint(channel_) : rememberedCue_);
  if (is("status")) return integer(static_cast<int32_t>(status_));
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
    if (is("pan")) SetVolumePan(volume(), pan_ = std::clamp<int64_t>(number, -kMaxPan, kMaxPan));
    if (is("preLoadTime")) preLoadTime_ = std::max<int64_t>(number, 0);
    return kOk;
  }
  if (is("currentTime")) {
    double time = 0;
    if (const ZunResult result = utils().ValueToFloat(value, time); failed(result)) return result;
    time = std::clamp(time, 0.0, static_cast<double>(published_.endTime));
    if (time > published_.loopEndTime) {
      if (const ZunResult result = BreakLoop(); failed(result)) return result;
    }
    return Seek(time);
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

// The methods of a sound object, with how many arguments each takes after the object.
struct MethodArity {
  std::string_view name;
  size_t least;
  size_t most;
};

constexpr MethodArity kMethodArities[] = {
    {"showProps", 0, 0},   {"breakLoop", 0, 0},   {"fadeIn", 0, 1},         {"fadeOut", 0, 1},  {"fadeTo", 1, 2},
    {"getPlayList", 0, 0}, {"setPlayList", 1, 1}, {"pause", 0, 0},          {"suspend", 0, 0},  {"resume", 0, 0},
    {"play", 0, 1},        {"playNext", 0, 0},    {"queue", 1, 1},          {"rewind", 0, 0},   {"stop", 0, 0},
    {"isBusy", 0, 0},      {"isPaused", 0, 0},    {"isPastCuePoint", 1, 1}, {"playFile", 1, 1},
};

ZunResult CSoundChannel::CallMethod(ZunMmCallInfo& call) {
  const Symbol method = call.method;
  const ValueSpan args = call.args.empty() ? call.args : call.args.subspan(1);
  auto is = [&](std::string_view text) { return method == name(text); };
  const auto* arity = std::ranges::find_if(kMethodArities, [&](const MethodArity& row) { return is(row.name); });
  if (arity == std::end(kMethodArities)) return kErrNoSuchMethod;
  if (args.size() < arity->least || args.size() > arity->most) return kErrWrongArguments;
  auto argumentCount = [&](size_t low, size_t high) { return args.size() >= low && args.size() <= high; };
  auto integerArgument = [&](size_t at, int64_t fallback) {
    int64_t number = fallback;
    if (args.size() > at) utils().ValueToInteger(args[at], number);
    return number;
  };
  call.result = ScriptValue();
  if (is("showProps")) return argumentCount(0, 0) ? (showProps(), kOk) : kErrWrongArguments;
  if (is("breakLoop")) {
    return BreakLoop();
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
    link_.volumes(&present, nullptr);
    const VolumePair change = {target.left - present.left, target.right - present.right};
    if (change == VolumePair{}) return kOk;
    // A side that does not change still needs a direction, or the fade would stop at once.
    const VolumePair moving = {change.left ? change.left : change.right, change.right ? change.right : change.left};
    return link_.fade(static_cast<int32_t>(std::clamp<int64_t>(milliseconds, 1, INT32_MAX)), moving, target);
  }
  // The play list goes in and out as a copy, its entries with it, so that the script's list and ours stay apart.
  auto duplicate = [&](const ScriptValue& list) {
    ScriptValue copy;
    const auto player = query<IZunVtPlayer>(callback());
    if (!player || failed(player->CallHandler(name("duplicate"), {&list, 1}, &copy))) return list;
    return copy;
  };
  if (is("getPlayList")) {
    ScriptValue list;
    lists().NewList(list);
    for (const ScriptValue& entry : waiting_) lists().Append(list, entry);
    call.result = duplicate(list);
    return kOk;
  }
  if (is("setPlayList")) {
    if (!argumentCount(1, 1)) return kErrWrongArguments;
    if (utils().ValueType(args[0]) != MmValueType::List) return kErrTypeMismatch;
    clearNext();
    waiting_.clear();
    const ScriptValue list = duplicate(args[0]);
    for (int32_t at = 1; at <= lists().Count(list); ++at) {
      ScriptValue entry;
      lists().GetAt(list, at, entry);
      waiting_.push_back(entry);
    }
    service();
    return kOk;
  }
  if (is("pause") || is("suspend")) {
    if (status_ != QueueStatus::Playing) return kOk;
    if (const ZunResult result = link_.pause(); failed(result)) return result;
    status_ = is("pause") ? QueueStatus::Paused : QueueStatus::Suspended;
    return kOk;
  }
  if (is("resume")) {
    if (status_ == QueueStatus::Idle) link_.play();
    if (status_ == QueueStatus::Suspended && succeeded(link_.play())) status_ = QueueStatus::Playing;
    return kOk;
  }
  if (is("play")) {
    if (!argumentCount(0, 1)) return kErrWrongArguments;
    if (args.size() == 1) {
      stop();
      waiting_.clear();
      if (const ZunResult result = QueueValue(args[0]); failed(result)) return result;
    }
    if (status_ == QueueStatus::Paused && succeeded(link_.play())) {
      status_ = QueueStatus::Playing;
      return kOk;
    }
    return play();
  }
  if (is("playNext")) return playNext(), kOk;
  if (is("queue")) return argumentCount(1, 1) ? QueueValue(args[0]) : kErrWrongArguments;
  if (is("rewind")) return Rewind();
  if (is("stop")) return stop(), kOk;
  if (is("isBusy")) return call.result = utils().IntegerToValue(link_.busy()), kOk;
  if (is("isPaused")) return call.result = utils().IntegerToValue(!link_.notWaiting()), kOk;
  if (is("isPastCuePoint")) {
    if (!argumentCount(1, 1)) return kErrWrongArguments;
    return call.result = utils().IntegerToValue(IsPastCuePoint(args[0])), kOk;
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

  // The player's own sound commands find the objects that scripts made; they make none, since an object would
  // take part in the channel's life from then on.
  ZunResult privateSound(ZunMmCallInfo& call) {
    if (call.args.empty()) return kErrWrongArguments;
    if (utils().ValueType(call.args[0]) == MmValueType::Symbol) return soundPlix(call);
    int64_t number = 0;
    if (const ZunResult result = utils().ValueToInteger(call.args[0], number); failed(result)) return result;
    const auto player = query<IZunVtPlayer>(callback());
    Ref<IZunVtMovie> movie;
    if (!player || failed(player->GetActiveMovie(movie)) || !movie) return kErrFailed;
    const auto objects = movies_.find(stageOf(movie.get()));
    if (objects == movies_.end()) return kErrFailed;
    const auto found = objects->second.find(number);
    if (found == objects->second.end() || !found->second.isObject()) return kErrFailed;
    call.result = found->second;
    return kOk;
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
      {"/* _soundPlix * * -- Private routine to get a sound object.", &CSoundScript::privateSound},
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
