// A sound channel object and the stream of queued sounds that the channel manager reads from it: the queue,
// the channel's clock against each sound's own time, loops and cues. Its script face, properties and methods, is
// in sound_channel_module.cpp.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "interfaces/host/movie.h"
#include "interfaces/host/notifications.h"
#include "interfaces/kit/default_value.h"
#include "interfaces/kit/script_class.h"
#include "sound/script/channel_link.h"
#include "sound/script/sound_buffer.h"
#include "sound/script/sound_channel_module.h"
#include "sound/streams/owned_view.h"

namespace ruvi {

constexpr int32_t kMaxVolume = 255;
constexpr int32_t kMaxPan = 100;
constexpr int64_t kDefaultPreloadMilliseconds = 1500;
constexpr double kMillisecondsPerSecond = 1000;

// What `status` says.
enum class QueueStatus : int32_t { Idle = 0, Loading = 1, Queued = 2, Playing = 3, Paused = 4, Suspended = 5 };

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
  int64_t sampleCount = 0;  // the frames from startTime to endTime, counted from the times at full precision
  int64_t loopCount = 1;
  int64_t loopsRemaining = 0;
  double rateShift = 0;
  SoundDescription format;
  ScriptValue member;
};

class CSoundChannel;

// What the channel manager reads: the queued sounds one after another, as one stream.
class QueueStream final : public OwnedView<CSoundChannel> {
 public:
  using OwnedView::OwnedView;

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

  ZunResult GetIlk(Symbol& ilk) override;
  ZunResult StringRep(ScriptValue& text) override;

  ZunResult GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& value) override;
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override;
  ZunResult CallMethod(ZunMmCallInfo& call) override;

  // Reads the next samples for the channel manager, going from one queued sound to the next.
  ZunResult readSamples(MutableByteSpan into, size_t& count);

  void stop();
  // Forgets the sound that played and what was read ahead, leaving the channel as it is.
  void letGo();
  // Whether the channel plays or holds a queued sound. A sound loaded whole that waits for another sound to leave the
  // channel takes it first, once that sound has gone, so that the channel never reads free between the two.
  bool busy();
  ZunResult fade(bool in, int64_t milliseconds);
  ZunResult PlayFile(std::string_view file);

 private:
  friend struct SoundObjectMethods;
  friend struct SoundObjectProperties;

  // The clock half: the channel's clock against the current sound's own time.
  double TimeInSound(double channelTime) const { return channelTime - began_; }
  double SoundTime(double channelTime) const;
  double ChannelTimeOf(double soundTime) const;
  double ChannelEndOf(int64_t passes) const;
  bool loopRunsOn() const { return published_.loopCount == 0 || published_.loopsRemaining != 0 || passes_ < lastPass_; }
  double loopLength() const;
  void BeginSound(const RingItem& sound, uint32_t channelTime);
  void OnTime(uint32_t channelTime);
  void ArmTimer(uint32_t channelTime, uint32_t soundTime, size_t cueIndex, bool loopRunsOn, const QueueItem& copy);
  void arm(uint32_t channelTime);
  void setCallback(uint32_t channelTime);
  void catchUp();
  void rearm();
  void postCue(size_t index);
  size_t cuesFrom(uint32_t place);
  // The end and loop points of the sound being heard, once its data has ended, which it reached after its loop played
  // `loopPlays` times.
  // The times of the sound being read, as its buffer has them, for the sound being heard or the one that follows.
  void takeBufferTimes();
  void refreshCopy(const QueueItem& item, int64_t loopPlays);
  static double bytesPerMillisecondOf(const SoundDescription& format);
  uint32_t flush();
  void adjustAfterFlush(double after);
  void applyAdjustment();
  ZunResult Rewind();
  ZunResult Seek(double soundTime);
  ZunResult BreakLoop();
  int64_t IsPastCuePoint(const ScriptValue& cue);
  ZunResult requeue(std::optional<double> soundTime = std::nullopt);
  void setAsideUnheard();
  bool readHeardAgain();
  bool readAgainFromHeard();
  void goOnFrom(double soundTime, SharedCues cues, int32_t remembered);
  // Whether the reads have gone on past the sound being heard into sounds that have not begun.
  bool readPastHeard() const {
    return current_ && !ring_.empty() &&
           (status_ == QueueStatus::Playing || status_ == QueueStatus::Paused || status_ == QueueStatus::Suspended);
  }
  bool idle() const { return status_ == QueueStatus::Idle || status_ == QueueStatus::Loading; }
  // The channel's play time. The manager reads 0 for a channel that has played all it was given, until the sound
  // object hears that it has ended: the time the channel reached then is the end of its last sound.
  double channelTime() const { return finished_ && !link_.busy() ? timeTarget_ : link_.time(); }
  ZunResult QueueValue(const ScriptValue& entry);
  // A number of the play-list entry's, when it is a property list that has one.
  bool entryNumber(const ScriptValue& entry, std::string_view key, double& number);
  // The member of a play-list entry and the samples that it decodes to.
  ZunResult openEntry(const ScriptValue& entry, QueueItem& item, MovieMemberRef& member, std::vector<CueItem>& cues);
  ZunResult toQueueFormat(const ScriptValue& entry, QueueItem& item, SoundDescription& sound, double& factor);
  ZunResult timeEntry(const ScriptValue& entry, const SoundDescription& sound, double factor, MovieMemberRef member,
                      QueueItem& item, std::vector<CueItem>& cues);
  ZunResult loadItem(const ScriptValue& entry, QueueItem& item, std::vector<CueItem>& cues);
  std::optional<bool> memberLoops(MovieMemberRef member);
  void loadNext();
  void clearNext();
  // The first entry of the play list goes once its sound has begun to be read.
  void dropFirst();
  ZunResult handOver();
  ZunResult play();
  void playNext();
  void goOnToNext();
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
  // The entry of the sound queued on the channel and not yet played, which the play list still shows until it plays.
  std::optional<ScriptValue> queuedEntry_;
  std::unique_ptr<CSoundBuffer> current_;
  SharedCues currentCues_;
  std::unique_ptr<CSoundBuffer> next_;
  SharedCues nextCues_;
  std::deque<RingItem> ring_;  // oldest first
  // Sounds that had been read but not yet heard when playNext went on to them, read again before the play list.
  std::deque<RingItem> again_;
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
  bool pendingRestart_ = false;  // the pending adjustment is a rewind: the loop's passes start over
  double adjustedPlace_ = 0;     // the sound's time that the last rewind or seek went to, once what was kept is heard
  int64_t passes_ = 0;           // of the loop played
  bool firstPassBegun_ = false;  // loopsRemaining counts the first pass of the loop, begun at its start
  int64_t lastPass_ = 0;         // of a broken loop, the pass whose end the channel goes on to play past the loop
  uint32_t timeTarget_ = 0;      // where the current sound ends, or the next one begins
  std::optional<uint32_t> callbackAt_;  // the channel time of the callback that the manager holds, until it runs
  SharedCues cues_;
  size_t cueIndex_ = 0;
  int32_t rememberedCue_ = 0;
  double handedTime_ = 0;  // ms of sound read out to the channel since it was queued, on the channel's clock
  bool finished_ = false;
  bool drained_ = false;     // the sound being read has been read whole, and no other follows yet
  bool heardWhole_ = false;  // and it has been heard: the stream ends
  bool failing_ = false;     // a read failed: the stream ends once what was read before has been heard
  bool closed_ = false;
};

}  // namespace ruvi
