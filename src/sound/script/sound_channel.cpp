#include "sound/script/sound_channel.h"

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
#include "platform/base/log.h"
#include "platform/files/file_kind.h"
#include "platform/files/path_ref.h"
#include "registry/dictionary.h"
#include "registry/files/file_object.h"
#include "registry/files/path_name.h"
#include "sound/formats/sound_services.h"
#include "sound/script/channel_link.h"
#include "sound/script/sound_buffer.h"
#include "sound/sound_channels.h"
#include "sound/sound_reading.h"

namespace ruvi {

namespace {

constexpr int32_t kVolumeStep = 257;
constexpr int32_t kPreferredChannels = 2;
constexpr int32_t kPreferredBits = 16;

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

bool sameFormat(const SoundDescription& a, const SoundDescription& b) {
  return a.iFrameRate == b.iFrameRate && a.iNumChannels == b.iNumChannels && a.iBitsPerSample == b.iBitsPerSample;
}

// The frames that a sound's span from its start to its end time holds. The times are milliseconds that seldom come out
// whole, so a span of a whole number of frames can come back from them a hair short of it, and that hair is no frame.
int64_t framesBetween(const QueueItem& item) {
  const double frames =
      (item.endTime - item.startTime) * static_cast<double>(item.description.iFrameRate) / kMillisecondsPerSecond;
  return frames > 0 ? static_cast<int64_t>(frames + 1e-6) : 0;
}

}  // namespace

ZunResult QueueStream::Read(MutableByteSpan buffer, size_t* count) {
  size_t got = 0;
  const ZunResult result = owner_ ? owner_->readSamples(buffer, got) : kErrEndOfStream;
  if (count) *count = got;
  return result;
}

ZunResult CSoundChannel::readSamples(MutableByteSpan into, size_t& count) {
  count = 0;
  const double bytesPerMillisecond = bytesPerMillisecondOf(handedFormat_);
  const struct Count {
    double& handed;
    const size_t& count;
    double rate;
    ~Count() { handed += static_cast<double>(count) / rate; }
  } counted{handedTime_, count, bytesPerMillisecond};
  while (count < into.size()) {
    if (!current_) break;
    size_t got = 0;
    const ZunResult result = current_->Read(into.subspan(count), got);
    count += got;
    // A loop that runs on past where the data ended goes round without the read ending: its times are taken now.
    if (current_->takeRealEnd() && result != kErrEndOfStream) takeBufferTimes();
    if (succeeded(result) && got > 0) {
      drained_ = false;
      continue;
    }
    if (result != kErrEndOfStream) {
      if (count > 0) return kOk;
      // A sound still coming is waited for; any other failure ends it, and the channel goes on to the next sound or
      // stops. The stream ends once what was read before the failure has been heard: the channel drops what it has
      // not played when its stream ends, as it does where the data of the last sound ends.
      if (result == kErrDataNotAvailable) return result;
      failing_ = link_.time() + 1 < handedTime_;
      if (failing_) return kOk;
      finished_ = true;
      return result;
    }
    // The buffer may have pulled its end in to where the data ended: the sound keeps that end.
    if (!std::exchange(drained_, true)) takeBufferTimes();
    // The next sound follows when it is loaded; it begins on the channel's clock when the sound before has been
    // heard. One of another format makes the channel change format once what it holds has played, so this read ends
    // with the sound before. A sound read whole before the next was loaded, being short, has it loaded now, so that
    // the channel goes on into it rather than ending.
    if (!next_) loadNext();
    if (!next_) {
      // The last sound stays the one being read until it has been heard, so that a rewind, or a sound queued
      // meanwhile, goes on in the same stream rather than after the channel has stopped and started again.
      if (!heardWhole_) return kOk;
      current_.reset();
      currentCues_.reset();
      break;
    }
    drained_ = false;
    current_ = std::move(next_);
    currentCues_ = std::move(nextCues_);
    dropFirst();
    ring_.push_back({current_->item(), currentCues_});
    // The channel may already have played up to the end of the sound before, as when it was sought to its end: the
    // time callback there came before this sound was read, and this one begins at that end.
    if (ring_.size() == 1 && !idle() && timeTarget_ <= link_.time() &&
        whole(SoundTime(timeTarget_)) + 1 >= whole(published_.endTime))
      setCallback(timeTarget_);
    if (!sameFormat(current_->item().description, handedFormat_)) {
      handedFormat_ = current_->item().description;
      link_.changeFormat(handedFormat_);
      return kOk;
    }
  }
  if (count == 0) finished_ = true;
  return count ? kOk : kErrEndOfStream;
}

void CSoundChannel::takeBufferTimes() {
  if (!ring_.empty()) {
    ring_.back().item = current_->item();
    return;
  }
  // A loop broken while it played ends the sound after the passes that the reads had made of it by then.
  const int64_t brokenPlays = current_->brokenLoopPlays();
  refreshCopy(current_->item(), brokenPlays > 0 ? brokenPlays : copy_.loopCount);
}

double CSoundChannel::bytesPerMillisecondOf(const SoundDescription& format) {
  return static_cast<double>(std::max<int64_t>(format.iBytesPerFrame, 1) * std::max<int64_t>(format.iFrameRate, 1)) /
         kMillisecondsPerSecond;
}

void CSoundChannel::refreshCopy(const QueueItem& item, int64_t loopPlays) {
  copy_.startTime = item.startTime;
  copy_.loopStartTime = item.loopStartTime;
  copy_.loopEndTime = item.loopEndTime;
  copy_.endTime = item.endTime;
  published_.startTime = static_cast<float>(item.startTime);
  published_.loopStartTime = static_cast<float>(item.loopStartTime);
  published_.loopEndTime = static_cast<float>(item.loopEndTime);
  published_.endTime = static_cast<float>(item.endTime);
  published_.sampleCount = framesBetween(item);
  if (copy_.loopCount >= 1) timeTarget_ = whole(ChannelEndOf(loopPlays));
  rearm();
}

// A pass lasts as long as the frames that the reads go round, its points each rounded up to a whole frame of the
// queue, or of the sound's own rate when it was converted: counted as the points' difference, the clock would move
// away from the sound by up to a frame each pass.
double CSoundChannel::loopLength() const {
  const SoundDescription& format = copy_.description;
  if (format.iFrameRate <= 0 || format.iBytesPerFrame <= 0)
    return static_cast<double>(published_.loopEndTime - published_.loopStartTime);
  return snd_LoopFrames(copy_) * kMillisecondsPerSecond / static_cast<double>(format.iFrameRate);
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

// The manager holds one callback a channel: a pending adjustment's mark comes first, or the time would not move.
void CSoundChannel::setCallback(uint32_t channelTime) {
  if (adjustmentMark_ != 0) channelTime = std::min(channelTime, adjustmentMark_);
  callbackAt_ = channelTime;
  link_.setTimeCallback(channelTime, this, [](int, uint32_t target, uint32_t, void* value) {
    auto& self = *static_cast<CSoundChannel*>(value);
    self.callbackAt_.reset();
    self.OnTime(target);
  });
}

// The manager's timer serves a callback on the main loop's next turn, while a script may read the clock on to the
// callback's moment first. Armed again, a callback whose moment has come runs at once, so that the cues that the
// channel has reached are posted and remembered, as isPastCuePoint already sees them passed.
void CSoundChannel::catchUp() {
  if (!idle() && callbackAt_ && link_.time() >= *callbackAt_) setCallback(*callbackAt_);
}

void CSoundChannel::arm(uint32_t channelTime) {
  timeTarget_ = channelTime;
  setCallback(channelTime);
}

// Arms the next event from the present, after the current sound's times have changed. A callback whose moment has
// come, with a cue or a loop point still to serve, runs first: it arms the next event itself, from the times as they
// are now, and arming past it would leave that cue to the sound's end.
void CSoundChannel::rearm() {
  if (idle()) return;
  const uint32_t now = link_.time();
  if (callbackAt_ && now >= *callbackAt_) {
    setCallback(*callbackAt_);
    return;
  }
  ArmTimer(now, whole(SoundTime(now)), cueIndex_, loopRunsOn(), copy_);
}

void CSoundChannel::BeginSound(const RingItem& sound, uint32_t channelTime) {
  const QueueItem& item = sound.item;
  began_ = channelTime;
  published_ = {.startTime = static_cast<float>(item.startTime),
                .loopStartTime = static_cast<float>(item.loopStartTime),
                .loopEndTime = static_cast<float>(item.loopEndTime),
                .endTime = static_cast<float>(item.endTime),
                .sampleCount = framesBetween(item),
                .loopCount = item.loopCount,
                .loopsRemaining = item.loopCount,
                .rateShift = item.rateShift,
                .format = item.description,
                .member = item.member};
  rememberedCue_ = 0;
  cues_ = sound.cues;
  cueIndex_ = 0;
  passes_ = lastPass_ = 0;
  firstPassBegun_ = false;
  adjustmentMark_ = 0;
  pendingAdjustment_ = adjustment_ = 0;
  pendingRestart_ = false;
  copy_ = item;
  if (item.loopCount >= 1) arm(whole(ChannelEndOf(item.loopCount)));
}

void CSoundChannel::postCue(size_t index) {
  if (status_ == QueueStatus::Idle) return;
  cue_Post(~channel_, static_cast<int32_t>(index), (*cues_)[index].name, cueContext_);
  rememberedCue_ = static_cast<int32_t>(index + 1);
}

// The sound's time has moved to `place`: the cues before it are passed over, and one right at it is posted, unless it
// was the last one posted. Answers the index of the first cue after it.
size_t CSoundChannel::cuesFrom(uint32_t place) {
  size_t next = 0;
  for (; cues_ && next < cues_->size() && wholeCue((*cues_)[next]) <= place; ++next) {
    if (wholeCue((*cues_)[next]) == place && rememberedCue_ != static_cast<int32_t>(next + 1)) postCue(next);
  }
  return next;
}

// Each time callback begins a sound that the channel has reached, posts the cues passed, counts the loop and arms
// the next event: a cue, a loop point or the end.
void CSoundChannel::OnTime(uint32_t channelTime) {
  const uint32_t a = channelTime;
  double d = SoundTime(a);
  bool adjusted = false;
  if (adjustmentMark_ != 0 && a == adjustmentMark_) {
    applyAdjustment();
    adjusted = true;
    adjustmentMark_ = 0;
    if (copy_.loopCount > 0) arm(whole(ChannelEndOf(copy_.loopCount)));
  }
  if (a == timeTarget_ && !ring_.empty()) {
    const RingItem item = std::move(ring_.front());
    ring_.pop_front();
    BeginSound(item, a);
    d = SoundTime(a);
    adjusted = false;
  }
  const double c = SoundTime(a);
  // A loop point between whole milliseconds is reached by a callback at its channel time rounded, where the sound's
  // time, rounded again, may read a millisecond off the point: the callback there is at the point.
  const bool atLoopEnd = a == whole(ChannelTimeOf(published_.loopEndTime));
  size_t next = cueIndex_;
  // An endless loop shorter than the channel's millisecond goes round many times between two callbacks; posted every
  // pass, its cues would come tens of thousands of times a second and fill the queue that the cues of every sound
  // share, so that those of other sounds were lost. In one callback it posts each cue once: the passes that go round
  // within one millisecond of the channel's clock are heard together.
  std::vector<bool> postedNow;
  const auto heard = [&](size_t index) {
    if (published_.loopCount == 0) {
      postedNow.resize(cues_->size());
      if (postedNow[index]) return;
      postedNow[index] = true;
    }
    postCue(index);
  };
  if (cues_) {
    const std::vector<CueItem>& cues = *cues_;
    // At the loop's end the cues up to it have been heard; where the loop goes round, none past it.
    const uint32_t upTo = whole(d);
    const uint32_t loopEnd = whole(published_.loopEndTime);
    uint32_t reach = upTo;
    if (atLoopEnd && published_.loopCount != 1) reach = loopRunsOn() ? loopEnd : std::max(upTo, loopEnd);
    const uint32_t start = whole(published_.startTime);
    for (; next < cues.size() && wholeCue(cues[next]) <= reach; ++next) {
      if (passes_ == 0 && wholeCue(cues[next]) < start) continue;
      heard(next);
    }
    // An adjustment moved the sound's time: go on from the place it went to.
    if (adjusted || whole(c) != upTo) next = cuesFrom(adjusted ? whole(adjustedPlace_) : whole(c));
  }
  uint32_t f = whole(c);
  if (atLoopEnd) {
    f = whole(published_.loopEndTime);
  } else if (passes_ == 0 && a == whole(ChannelTimeOf(published_.loopStartTime))) {
    f = whole(published_.loopStartTime);
  }
  if (f == whole(published_.loopStartTime) && passes_ == 0 && published_.loopsRemaining > 0 && !firstPassBegun_) {
    --published_.loopsRemaining;
    firstPassBegun_ = true;
  }
  bool runsOn = loopRunsOn();
  if (f == whole(published_.loopEndTime) && (published_.loopCount != 1 || passes_ < lastPass_)) {
    const uint32_t loopEnd = whole(published_.loopEndTime);
    const uint32_t loopStart = whole(published_.loopStartTime);
    // Posts the cues of the loop from the next index up to `limit`: those from its start on.
    const auto post = [&](uint32_t limit) {
      if (!cues_) return;
      for (; next < cues_->size() && wholeCue((*cues_)[next]) <= limit; ++next) {
        if (wholeCue((*cues_)[next]) >= loopStart) heard(next);
      }
    };
    // A loop that holds no whole frame is read through once, as if it had no loop: its passes are all counted, and
    // the cues after it come as the sound reaches them.
    if (!(loopLength() > 0)) {
      published_.loopsRemaining = 0;
      runsOn = false;
    }
    for (;;) {
      if (published_.loopsRemaining > 0) --published_.loopsRemaining;
      // After the last pass, the cues already posted are not posted again.
      if (!runsOn) break;
      // The next pass begins at the loop's start, where its cues are heard again: those that the channel reaches
      // within this millisecond come now, as no callback can be armed at the millisecond it runs in.
      ++passes_;
      next = 0;
      post(std::clamp(whole(SoundTime(a)), loopStart, loopEnd));
      // A loop shorter than the channel's millisecond ends again before another callback can come: its passes are
      // counted here, each with the cues it holds.
      if (!(loopLength() > 0) || whole(ChannelTimeOf(published_.loopEndTime)) > a) break;
      post(loopEnd);
      runsOn = loopRunsOn();
    }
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
  // A target at or before the present is the end of the sound, already reached. A sound whose loop was broken after
  // the reads had gone round it again is heard on past that end, up to the time target, where the next begins.
  const uint32_t at = whole(ChannelTimeOf(target));
  if (at > channelTime) {
    setCallback(at);
  } else if (timeTarget_ > channelTime) {
    setCallback(timeTarget_);
  }
}

std::optional<bool> CSoundChannel::memberLoops(MovieMemberRef member) {
  Ref<IZunVtMember> sound;
  ScriptValue loops;
  int64_t flag = 0;
  if (!movie_ || failed(movie_->GetMemberFromMemberRef(member, sound)) || !sound ||
      failed(sound->GetProp(ModuleServices::symbolFor("loop"), loops)) || failed(utils().ValueToInteger(loops, flag)))
    return std::nullopt;
  return flag != 0;
}

bool CSoundChannel::entryNumber(const ScriptValue& entry, std::string_view key, double& number) {
  ScriptValue value;
  double read = 0;
  if (utils().ValueType(entry) != MmValueType::PropList || failed(lists().GetProp(entry, symbolValue(key), value)) ||
      failed(utils().ValueToFloat(value, read)) || std::isnan(read))
    return false;
  number = read;
  return true;
}

ZunResult CSoundChannel::openEntry(const ScriptValue& entry, QueueItem& item, MovieMemberRef& member,
                                   std::vector<CueItem>& cues) {
  const auto media = query<IZunMmMediaUtils>(callback());
  const auto hostUtils = query<IZunVtUtils>(callback());
  if (!media || !hostUtils || !movie_) return kErrFailed;
  item.member = entry;
  if (utils().ValueType(entry) == MmValueType::PropList &&
      failed(lists().GetProp(entry, symbolValue("member"), item.member)))
    return kErrMemberExpected;
  if (const ZunResult result = media->ValueToMemberRef(item.member, member); failed(result)) return result;
  if (const ZunResult result = hostUtils->OpenSoundMemberStream(*movie_, member, item.description, item.stream, &cues);
      failed(result))
    return result;
  if (!item.stream) return kErrFailed;
  item.stream->Open(StreamMode::Read, StreamSettings::Random);
  return kOk;
}

// Every sound of the queue becomes the format of the first, so that one follows the other without a gap. A rate
// shift plays the samples as if recorded at another rate, and the conversion brings them back to the queue's. The
// description of the sound itself, at its shifted rate, comes back in `sound`.
ZunResult CSoundChannel::toQueueFormat(const ScriptValue& entry, QueueItem& item, SoundDescription& sound,
                                       double& factor) {
  sound = item.description;
  auto preferences = makeRef<RegistryDict>();
  preferences->Put("PrefNumChannels", int64_t{kPreferredChannels});
  preferences->Put("PrefBitsSample", int64_t{kPreferredBits});
  factor = 1;
  if (entryNumber(entry, "rateShift", item.rateShift)) {
    factor = rateFactor(item.rateShift);
    if (handedFormat_.iFrameRate <= 0) preferences->Put("PrefFrameRate", sound.iFrameRate);
    // A shift far enough up halves the factor to nothing, and the rate it asks for is no number a rate can be.
    const double shifted = std::trunc(static_cast<double>(sound.iFrameRate) / factor);
    if (!(shifted > 0 && shifted < 0x1p63)) return kErrOutOfRange;
    sound.iFrameRate = static_cast<int64_t>(shifted);
  }
  if (handedFormat_.iFrameRate > 0) preferences->Put("PrefFrameRate", handedFormat_.iFrameRate);
  item.description = sound;
  const Ref<IZunSoundServices> services = snd_SoundServices();
  SoundDescription converted;
  Ref<IZunStream> stream;
  if (services &&
      succeeded(
          services->NewPreferredStream(sound, item.stream, sound.SampleType, preferences.get(), converted, stream)) &&
      stream) {
    item.description = converted;
    item.stream = stream;
    if (converted.iFrameRate != sound.iFrameRate) item.sourceRate = sound.iFrameRate;
  }
  return kOk;
}

// The times of the sound: its own, the entry's given in the sound's time before a rate shift, and the member's loop,
// kept within the sound and in order.
ZunResult CSoundChannel::timeEntry(const ScriptValue& entry, const SoundDescription& sound, double factor,
                                   MovieMemberRef member, QueueItem& item, std::vector<CueItem>& cues) {
  const double rate = static_cast<double>(std::max<int64_t>(sound.iFrameRate, 1));
  const int64_t endFrame = sound.iPlaybackEndFrame ? sound.iPlaybackEndFrame : sound.iNumFrames;
  const double length = static_cast<double>(endFrame) * kMillisecondsPerSecond / rate;
  item.preloadTime = preLoadTime_;
  item.startTime = 0;
  item.endTime = length;
  item.loopStartTime = static_cast<double>(sound.iLoopStartFrame) * kMillisecondsPerSecond / rate;
  item.loopEndTime =
      sound.iLoopEndFrame ? static_cast<double>(sound.iLoopEndFrame) * kMillisecondsPerSecond / rate : length;
  item.loopCount = sound.iLoopEndFrame > sound.iLoopStartFrame ? 0 : 1;
  if (entryNumber(entry, "startTime", item.startTime)) item.startTime *= factor;
  if (entryNumber(entry, "endTime", item.endTime)) item.endTime *= factor;
  // The member's loop setting decides: a looping member repeats its loop, or the whole sound, for ever; any other
  // "loops" once over what is played.
  if (const std::optional<bool> loops = memberLoops(member)) item.loopCount = *loops ? 0 : 1;
  if (item.loopCount == 1) {
    item.loopStartTime = item.startTime;
    item.loopEndTime = item.endTime;
  }
  if (entryNumber(entry, "loopStartTime", item.loopStartTime)) item.loopStartTime *= factor;
  double loops = static_cast<double>(item.loopCount);
  entryNumber(entry, "loopCount", loops);
  item.loopCount = std::max<int64_t>(0, static_cast<int64_t>(std::clamp(loops, -1.0, 1e15)));
  if (entryNumber(entry, "loopEndTime", item.loopEndTime)) item.loopEndTime *= factor;
  double preload = static_cast<double>(item.preloadTime);
  if (entryNumber(entry, "preLoadTime", preload))
    item.preloadTime = static_cast<int64_t>(std::clamp(preload, 0.0, 1e9));

  item.startTime = std::max(item.startTime, 0.0);
  item.endTime = std::min(item.endTime, length);
  if (item.startTime > item.endTime) return kErrOutOfRange;
  item.loopStartTime = std::max(item.loopStartTime, 0.0);
  item.loopEndTime = std::min(item.loopEndTime, length);
  if (item.loopStartTime > item.loopEndTime || item.startTime > item.loopEndTime || item.endTime < item.loopStartTime)
    item.loopCount = 1;
  // The cues move with the sound, to the whole millisecond at or before their shifted times.
  if (factor != 1) {
    for (CueItem& cue : cues)
      cue.milliseconds = static_cast<int64_t>(std::trunc(static_cast<double>(cue.milliseconds) * factor));
  }
  item.loopEndTime = std::min(item.loopEndTime, item.endTime);
  item.loopStartTime = std::min(item.loopStartTime, item.loopEndTime);
  item.startTime = std::min(item.startTime, item.loopStartTime);
  return kOk;
}

ZunResult CSoundChannel::loadItem(const ScriptValue& entry, QueueItem& item, std::vector<CueItem>& cues) {
  MovieMemberRef member;
  if (const ZunResult result = openEntry(entry, item, member, cues); failed(result)) return result;
  SoundDescription sound;
  double factor = 1;
  if (const ZunResult result = toQueueFormat(entry, item, sound, factor); failed(result)) return result;
  return timeEntry(entry, sound, factor, member, item, cues);
}

// The reads may have ended before an entry was loaded, when the sound before is short: the entry still loads, and
// follows once that sound has been heard.
void CSoundChannel::loadNext() {
  while (!next_ && !closed_ && !again_.empty()) {
    RingItem sound = std::move(again_.front());
    again_.pop_front();
    auto buffer = std::make_unique<CSoundBuffer>(std::move(sound.item));
    if (failed(buffer->Preload())) continue;
    next_ = std::move(buffer);
    nextFromList_ = false;
    nextCues_ = std::move(sound.cues);
    if (status_ == QueueStatus::Idle) status_ = QueueStatus::Loading;
  }
  while (!next_ && !closed_ && !waiting_.empty()) {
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
  // A sound queued on the channel and not yet played goes too, and the channel with it.
  if (status_ == QueueStatus::Queued) {
    queuedEntry_.reset();
    stop();
    return;
  }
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
  queuedEntry_.reset();
  if (nextFromList_ && !waiting_.empty()) queuedEntry_ = waiting_.front();
  dropFirst();
  handedFormat_ = current_->item().description;
  ring_ = {{current_->item(), currentCues_}};
  if (stream_) stream_->detach();
  stream_ = makeRef<QueueStream>(*this);
  // A channel that takes no sound, as one past the manager's last, has nothing loading once the sound is let go.
  const auto refused = [&] {
    current_.reset();
    ring_.clear();
    status_ = QueueStatus::Idle;
    return kErrFailed;
  };
  std::unique_ptr<BufStream> wrapped = strm_OpenComponentStream(stream_, StreamAccess::Read);
  if (!wrapped) return refused();
  SoundDescription description = handedFormat_;
  description.iLoopStart = description.iLoopStartFrame = description.iLoopEnd = description.iLoopEndFrame = 0;
  finished_ = failing_ = false;
  drained_ = heardWhole_ = false;
  handedTime_ = 0;
  if (failed(link_.queue(description, wrapped, kRawSamples, PlayFlag::Once | PlayFlag::ReadToEnd))) return refused();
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
  queuedEntry_.reset();
  loadNext();
  return kOk;
}

// The reads run ahead of what is heard, and may have gone on past the sound being heard into those after it. Those
// sounds, read but not yet heard, are set aside to be read again from their starts, before the sound loaded from the
// play list, which stays in the list until it is loaded again.
void CSoundChannel::setAsideUnheard() {
  std::deque<RingItem> unheard = std::move(ring_);
  ring_.clear();
  if (next_ && !nextFromList_) unheard.push_back({next_->item(), nextCues_});
  clearNext();
  unheard.insert(unheard.end(), std::make_move_iterator(again_.begin()), std::make_move_iterator(again_.end()));
  again_ = std::move(unheard);
  current_.reset();
  currentCues_.reset();
}

// What the channel has not played is dropped, and the reads go back into the sound heard, to where what the channel
// keeps of it ends, with the passes of its loop still to be heard there; the sounds after it are read again after it.
// Its clock goes on as it was, so that a rewind, a seek, a broken loop or a new play list finds the sound being read
// the one heard, as it is earlier in a sound. False, with nothing dropped, where the reads cannot go back so: a sound
// after it is of another format, which the channel has already been asked for, or a rewind or seek is still to take
// effect.
bool CSoundChannel::readHeardAgain() { return readPastHeard() && readAgainFromHeard(); }

bool CSoundChannel::readAgainFromHeard() {
  if (!copy_.stream || adjustmentMark_ != 0 || published_.loopCount == 0) return false;
  const auto heardFormat = [&](const RingItem& sound) { return sameFormat(sound.item.description, copy_.description); };
  if (!sameFormat(copy_.description, handedFormat_) || !std::ranges::all_of(ring_, heardFormat)) return false;
  flush();
  // The passes that the kept data goes round, as the clock counts them: those of a broken loop too.
  const int64_t passes = copy_.loopCount;
  int64_t pass = passes_;
  double place = SoundTime(handedTime_);
  for (; loopLength() > 0 && pass + 1 < passes && place >= copy_.loopEndTime; ++pass) place -= loopLength();
  place = std::clamp(place, copy_.startTime, copy_.endTime);
  QueueItem item = copy_;
  if (published_.loopCount == 1) item.loopCount = 1;
  auto heard = std::make_unique<CSoundBuffer>(std::move(item));
  if (failed(heard->SetPos(heard->byteOf(place)))) return false;
  heard->setLoopsLeft(passes > 1 && place < copy_.loopEndTime ? passes - pass : 1);
  setAsideUnheard();
  current_ = std::move(heard);
  currentCues_ = cues_;
  drained_ = false;
  return true;
}

void CSoundChannel::playNext() {
  // Queued and not yet played, the first sound has not begun: it is the one to go on to.
  if (status_ == QueueStatus::Queued) {
    play();
    return;
  }
  const bool playing = status_ == QueueStatus::Playing || status_ == QueueStatus::Paused;
  // The channel still reads the queue: it can go on into the next sound where it is heard. A suspended channel goes
  // on so too, and plays.
  const bool reading = (playing || status_ == QueueStatus::Suspended) && current_ && !finished_ && !heardWhole_;
  // The first sound that has not begun is the one to go on to, and those after it follow.
  if (readPastHeard()) setAsideUnheard();
  if (reading && !next_) loadNext();
  if (reading && next_) {
    goOnToNext();
    return;
  }
  link_.stop();
  current_.reset();
  currentCues_.reset();
  ring_.clear();
  if (!again_.empty()) loadNext();
  status_ = next_ ? QueueStatus::Loading : QueueStatus::Idle;
  if (playing || next_) play();
  // With nothing to go on to, the object is left as a stop leaves it: the sound that was cut short is no longer its
  // own, and its clock no longer counts from where that sound began on the stopped channel.
  if (status_ == QueueStatus::Idle) stop();
}

// What the channel holds and has not played is dropped, and the next sound is read from there on, beginning on the
// channel's clock at once: it follows what has been heard without the channel stopping and starting again.
void CSoundChannel::goOnToNext() {
  flush();
  link_.breakLoop();
  current_ = std::move(next_);
  currentCues_ = std::move(nextCues_);
  dropFirst();
  ring_ = {{current_->item(), currentCues_}};
  drained_ = false;
  if (!sameFormat(current_->item().description, handedFormat_)) {
    handedFormat_ = current_->item().description;
    link_.changeFormat(handedFormat_);
  }
  status_ = QueueStatus::Queued;
  play();
  link_.refill();
}

void CSoundChannel::stop() {
  link_.stop();
  letGo();
}

void CSoundChannel::letGo() {
  // A sound queued on the channel and not yet played has not begun: it stays first in the play list, as the sounds
  // after one being heard do, and is loaded again.
  if (status_ == QueueStatus::Queued && queuedEntry_) waiting_.insert(waiting_.begin(), *queuedEntry_);
  status_ = QueueStatus::Idle;
  current_.reset();
  currentCues_.reset();
  next_.reset();
  nextCues_.reset();
  nextFromList_ = false;
  queuedEntry_.reset();
  ring_.clear();
  again_.clear();
  BeginSound({.item = {.loopCount = 0}, .cues = nullptr}, 0);
  finished_ = drained_ = heardWhole_ = failing_ = false;
  // The next sound sets the format of the queue afresh.
  handedFormat_ = {};
}

bool CSoundChannel::busy() {
  if (!closed_ && next_ && status_ == QueueStatus::Loading && !link_.busy() && next_->preloaded()) handOver();
  return link_.busy();
}

void CSoundChannel::service() {
  if (closed_) return;
  // A sound that another queued on the channel, another movie's sound object on the same channel, a streaming member
  // or a sound the player plays without this object, has cut off the sound of this object: it stops here as if its
  // own stop had come, and leaves the channel to the sound that took it.
  if ((status_ == QueueStatus::Queued || status_ == QueueStatus::Playing || status_ == QueueStatus::Paused) &&
      link_.taken()) {
    letGo();
    return;
  }
  if (!next_) loadNext();
  // A sound that comes once the last has been read to its end would follow the silence that the output pads that end
  // with: the end is read again from where it is heard, and the new sound straight after it.
  if (next_ && drained_ && !heardWhole_ && current_ && ring_.empty() && status_ == QueueStatus::Playing &&
      readAgainFromHeard())
    link_.refill();
  // A sound loaded whole while none plays is queued on the channel, ready for the play that starts it. While another
  // sound plays there, as a streaming member's, that sound plays on: queueing onto the channel would stop it, so the
  // loaded sound waits for the channel to be free, or for a play.
  if (next_ && !next_->PreloadMore() && status_ == QueueStatus::Loading && !link_.busy()) handOver();
  // The last sound, read whole, has been heard to its end (to the millisecond, as the clock counts): the stream ends
  // now, and the channel once the output has played the rest.
  if (drained_ && !next_ && ring_.empty() && !heardWhole_ && status_ == QueueStatus::Playing &&
      channelTime() + 1 >= timeTarget_) {
    heardWhole_ = true;
    link_.refill();
  }
  if (failing_ && status_ == QueueStatus::Playing && link_.time() + 1 >= handedTime_) link_.refill();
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

// What the channel had been given but not yet played is dropped: the time handed out goes back to where what it keeps
// ends, as later reads count on from there.
uint32_t CSoundChannel::flush() {
  const uint32_t dropped = link_.flush();
  handedTime_ -= static_cast<double>(dropped) / bytesPerMillisecondOf(handedFormat_);
  return dropped;
}

// The channel still plays what it kept before a flush; once that is heard, the sound's time moves from where the
// kept data ends to where the source now stands. Where the kept data ends is read on the clock: the source's place
// less what was dropped would be a whole loop early once the reads have gone back to the loop's start. Where an
// earlier rewind or seek has still to take effect, what is kept past its mark comes from the place it went to, which
// its pending shift already counts: the new shift goes from there, and the one mark is moved to the later end.
// The mark is the millisecond that the channel's clock, which reads whole milliseconds cut short, shows once the kept
// data has played: rounded up, it would be reached only as the channel played on, and never while it is paused. At
// the mark the clock reads the new place less the part of that millisecond already heard.
void CSoundChannel::adjustAfterFlush(double after) {
  const double keptOnClock = SoundTime(handedTime_);
  const double kept = adjustmentMark_ != 0 ? keptOnClock + pendingAdjustment_ : keptOnClock;
  pendingAdjustment_ += after - kept;
  adjustedPlace_ = after;
  const uint32_t mark = whole(std::floor(ChannelTimeOf(keptOnClock)));
  if (mark == 0) {
    // Nothing was heard nor kept, as when a sound is sought before it has begun to sound: the time moves at once,
    // since a mark that waits for the channel to play on would never come to a sound sought to its end. The cues go
    // on from the place, as they do where the time moves at a mark.
    adjustmentMark_ = 0;
    applyAdjustment();
    cueIndex_ = cuesFrom(whole(adjustedPlace_));
    if (copy_.loopCount > 0) arm(whole(ChannelEndOf(copy_.loopCount)));
    rearm();
  } else {
    adjustmentMark_ = mark;
    setCallback(adjustmentMark_);
  }
  link_.refill();
}

// A restarted sound plays its loop as many times again as a new one: the passes counted so far are folded into the
// adjustment, so that the sound's time stays where the adjustment puts it. In the first pass the time may move across
// the loop's start, which the clock then never reaches: the pass counts as begun where the sound's time went, at or
// past that start, and as not begun before it, as it would have counted had the sound played there.
void CSoundChannel::applyAdjustment() {
  adjustment_ += std::exchange(pendingAdjustment_, 0);
  if (std::exchange(pendingRestart_, false)) {
    adjustment_ -= loopLength() * static_cast<double>(passes_);
    passes_ = lastPass_ = 0;
    published_.loopsRemaining = published_.loopCount;
    firstPassBegun_ = false;
  }
  if (passes_ != 0 || published_.loopCount <= 1 || !(loopLength() > 0)) return;
  const bool begun = whole(adjustedPlace_) >= whole(published_.loopStartTime);
  if (begun == firstPassBegun_) return;
  published_.loopsRemaining += begun ? -1 : 1;
  firstPassBegun_ = begun;
}

// Rewinding keeps what the channel holds, then goes back: the sound's time jumps to its start when the channel has
// played what was kept.
ZunResult CSoundChannel::Rewind() {
  if (readPastHeard() && !readHeardAgain()) setAsideUnheard();
  if (!current_) return idle() ? kOk : requeue();
  flush();
  if (const ZunResult result = current_->Restart(); failed(result)) return result;
  const double after = current_->SourceTime();
  pendingRestart_ = true;
  adjustAfterFlush(after);
  return kOk;
}

// The channel has read all its data already: the current sound is queued again from its start, or from the place
// sought, where its time then stands.
ZunResult CSoundChannel::requeue(std::optional<double> soundTime) {
  if (!copy_.stream) return kOk;
  auto buffer = std::make_unique<CSoundBuffer>(copy_);
  if (failed(buffer->Restart())) return kErrFailed;
  // The reads had gone round all the loop's passes before they left the sound: it plays on from the place once.
  if (soundTime) buffer->breakLoop();
  if (soundTime && failed(buffer->SetPos(buffer->byteOf(*soundTime)))) return kErrFailed;
  const double from = buffer->SourceTime();
  const bool paused = status_ == QueueStatus::Paused;
  const SharedCues cues = cues_;
  const int32_t remembered = rememberedCue_;
  std::unique_ptr<CSoundBuffer> following = std::move(next_);
  SharedCues followingCues = std::move(nextCues_);
  const bool followingFromList = std::exchange(nextFromList_, false);
  link_.stop();
  next_ = std::move(buffer);
  // Sought, the sound begins again without its cues, which go on from the place sought once its time stands there.
  nextCues_ = soundTime ? nullptr : cues_;
  status_ = QueueStatus::Loading;
  const ZunResult handed = handOver();
  next_ = std::move(following);
  nextCues_ = std::move(followingCues);
  nextFromList_ = followingFromList;
  if (failed(handed)) return handed;
  if (const ZunResult result = play(); failed(result)) return result;
  if (soundTime) goOnFrom(from, cues, remembered);
  if (paused && succeeded(link_.pause())) status_ = QueueStatus::Paused;
  return kOk;
}

// The sound queued again at a place, its loop broken, goes on from there on the clock: its time is that place, the
// cues before it are passed over and one right at it is posted, unless it was the last one posted.
void CSoundChannel::goOnFrom(double soundTime, SharedCues cues, int32_t remembered) {
  adjustment_ = soundTime - published_.startTime;
  published_.loopsRemaining = 0;
  cues_ = std::move(cues);
  rememberedCue_ = remembered;
  cueIndex_ = cuesFrom(whole(soundTime));
  arm(whole(ChannelEndOf(copy_.loopCount)));
  rearm();
}

ZunResult CSoundChannel::Seek(double soundTime) {
  if (readPastHeard() && !readHeardAgain()) {
    setAsideUnheard();
    return requeue(soundTime);
  }
  if (!current_) return kOk;
  const int64_t byte = current_->byteOf(soundTime);
  if (byte == current_->GetPos()) return kOk;
  flush();
  if (const ZunResult result = current_->SetPos(byte); failed(result)) return result;
  // The flush may have dropped reads that had gone back to the loop's start: the reads make the passes that the
  // clock has still to count, this one included, all of them after a rewind that has still to take effect.
  if (copy_.loopCount > 1 && current_->brokenLoopPlays() == 0) {
    current_->setLoopsLeft(std::max<int64_t>(copy_.loopCount - (pendingRestart_ ? 0 : passes_), 1));
  }
  const double after = current_->SourceTime();
  if (status_ == QueueStatus::Loading) return kOk;
  adjustAfterFlush(after);
  return kOk;
}

// The reads run ahead of what is heard, round a short loop several times over. What the channel has read but not
// played is dropped, and the reads go on past the loop from where the kept data ends, so that the pass being heard is
// the last. The clock goes on counting the passes that the kept data completes.
ZunResult CSoundChannel::BreakLoop() {
  if (!current_) return kOk;
  const bool readAgain = readHeardAgain();
  int64_t lastPass = passes_;
  // Where the reads are still in a sound after the one heard, or a rewind or seek is pending, the loop ends after the
  // passes already read.
  if (ring_.empty() && copy_.loopCount != 1 && adjustmentMark_ == 0 && loopLength() > 0) {
    flush();
    // The sound time at which the kept data ends, counted on through the passes of the loop.
    const double reached = adjustment_ + (handedTime_ - began_) + published_.startTime;
    const double loopEnd = published_.loopEndTime;
    if (reached > loopEnd) lastPass = static_cast<int64_t>(std::ceil((reached - loopEnd) / loopLength()));
    // A loop of a number of passes goes round no more than that: past its last, the sound is in its tail.
    if (copy_.loopCount > 1) lastPass = std::min(lastPass, copy_.loopCount - 1);
    lastPass = std::max(lastPass, passes_);
    const double resumeAt = std::max<double>(reached - loopLength() * static_cast<double>(lastPass), copy_.startTime);
    if (const ZunResult result = current_->breakLoopAt(current_->byteOf(resumeAt), lastPass); failed(result))
      return result;
    link_.refill();
  } else if (ring_.empty()) {
    current_->breakLoop();
  } else if (copy_.loopCount > 1) {
    // The reads went round every pass of the sound heard before they left it: all of them are heard.
    lastPass = std::max(lastPass, copy_.loopCount - 1);
  }
  if (readAgain) link_.refill();
  lastPass_ = lastPass;
  // The clock follows the loop through the passes still to be heard.
  copy_.loopCount = lastPass > passes_ ? lastPass + 1 : 1;
  published_.loopCount = 1;
  published_.loopsRemaining = 0;
  if (const ZunResult result = link_.breakLoop(); failed(result)) return result;
  timeTarget_ = whole(ChannelEndOf(lastPass + 1));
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
  // A silent side, as on a channel panned to the other, has nothing to move: the side that is heard ends the fade.
  if (!in) return link_.fadeOut(duration, {-resting.left, -resting.right});
  // A fade out that this cuts short has not changed the volume to come back to.
  link_.restingVolume(&resting);
  link_.setVolume({});
  return link_.fade(duration, resting, resting);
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
  if (!player) return kErrFailed;
  // The script hears of no failure, so the log names the file and why nothing plays.
  if (file.empty()) {
    logLine("sound channel {} was given an empty file name to play, and nothing plays", channel_ + 1);
    return kErrFailed;
  }
  if (const int channels = snd_GetChannelCount(); channels > 0 && channel_ >= channels) {
    logLine("{}: there is no sound channel {}, as there are {}, and nothing plays", file, channel_ + 1, channels);
    return kErrFailed;
  }
  std::string path;
  if (failed(player->ResolveFileName(file, path))) {
    logLine("{}: the file for sound channel {} was not found, and nothing plays", file, channel_ + 1);
    return kErrFailed;
  }
  const PathRef located = path_FromText(path);
  const auto unplayable = [&] {
    logLine("{}: the file did not play on sound channel {}: it {} of a kind that a sound channel does not play", path,
            channel_ + 1, located.isUrl() ? "has not come from its server, is damaged or is" : "is damaged or");
    return kErrFailed;
  };
  // Through the file services, which read an address on a server as well as a file: one that has come whole, as a
  // preloaded one, plays; one still to come has no sound to read yet.
  Ref<IZunStream2> stream;
  if (failed(newStreamForPath(callback(), *newPathName(located), stream))) return unplayable();
  std::unique_ptr<BufStream> source = strm_OpenComponentStream(stream, StreamAccess::Read);
  std::optional<DecodedSound> decoded = source ? snd_OpenSoundStream(*source, file_GetTypeCode(located)) : std::nullopt;
  if (!decoded || !decoded->samples) return unplayable();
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

}  // namespace ruvi
