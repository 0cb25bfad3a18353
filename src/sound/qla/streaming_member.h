// The streaming audio member: it holds a URL, a volume, a preload time and a preferred channel, and plays the MPEG
// audio that the URL names while it arrives. Loading and playing move on in small steps on the player's idle
// notification, so a slow download never holds the engine.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "interfaces/host/movie.h"
#include "interfaces/host/notifications.h"
#include "interfaces/host/player.h"
#include "interfaces/host/sound.h"
#include "interfaces/kit/default_asset.h"
#include "interfaces/kit/module_object.h"
#include "interfaces/kit/vocabulary.h"
#include "interfaces/sound_description.h"
#include "platform/streams/zun_stream.h"
#include "sound/qla/decompression_driver.h"
#include "sound/qla/stream_header.h"
#include "sound/readers/mpeg_scanner.h"

namespace ruvi::qla {

// Used in two places: the class table of the module makes the member under this id, and the
// registration enters the member type under it. Both take this one constant, so the registered
// type can't name a class that the module is unable to make.
inline constexpr ZunID kMemberClassId = ZunID("AC404223-000A-10EF-0000-0800072C6327");

// The internal states; scripts see 10 to 12 as 1.
enum class MemberState : int64_t {
  Closed = 0,
  Preloading = 1,
  Ready = 2,
  Playing = 3,
  Paused = 4,
  Finished = 5,
  Error = 9,
  // The last three values are stages of preloading, kept apart so that each idle step knows which
  // part of the file it is in. Code that tests for Preloading alone misses a member that is in one
  // of them.
  ReadingHeader = 10,
  ReadingCues = 11,
  SkippingToData = 12,
};

// One object faces three sides: the host through the asset base, the player through its
// notifications, and the decompression driver through DriverOwner, while the member itself holds
// the driver by a counted reference.
class CQlaAsset final : public ModuleObject<DefaultAsset, IZunNotificationClient>, public DriverOwner {
 public:
  static constexpr ZunID kClassId = kMemberClassId;

  explicit CQlaAsset(IZunCallback& callback);
  // Kept apart from the constructor because it can fail and a constructor has no result to return.
  ZunResult init();
  ~CQlaAsset() override;

  ZunResult GetProp(Symbol name, ScriptValue& value) override;
  ZunResult SetProp(Symbol name, const ScriptValue& value) override;
  ZunResult CallFunction(ZunMmCallInfo& call) override;
  ZunResult Notify(int32_t code, void* data) override;
  ZunResult GetDefaultRect(GfxRect& rect) override;
  ZunResult InitNewMedia(uint32_t flags) override;
  ZunResult Close() override;
  ZunResult NewSpriteActor(Ref<IZunUnknown>& actor) override;
  ZunResult Notify(const ZunID& id, void* data, void* refCon) override;

  // True in Playing alone. Paused, Finished and the preload stages all answer false, even though a
  // stream may be open in them.
  bool isPlaying() const override { return state_ == MemberState::Playing; }
  // Gives native callers the unfolded value: a member reading its cues is 11 here, whereas the
  // state property of the scripts shows 1.
  MemberState state() const { return state_; }
  int32_t channel() const { return channel_; }

  // The operations that scripts and sprites start.
  void Play(const int16_t* sprite);
  void Pause();
  void Stop();
  void PreLoadBuffer();
  void Idle();
  void ForcePreloadCuepoints();
  // Plays, and returns once the member has been read far enough to play. No script reaches it.
  void PlayAndWait();

 private:
  Bytes saveProps() override;
  ZunResult loadProps(ByteSpan bytes) override;

  // States and their steps.
  void Reset();
  ZunResult OpenStream();
  ZunResult BeginCuePoints();
  ZunResult BeginDataSkip();
  ZunResult CreateDriver();
  ZunResult FinishPreload();
  ZunResult StartPlayback();
  ZunResult PausePlayback();
  void FinishPlayback();
  void SetError(ZunResult code);
  ZunResult readHeader();
  std::optional<StreamFacts> readOtherFormat(ByteSpan start, bool endKnown);
  std::optional<StreamFacts> readMpegFurtherIn(int64_t start, std::optional<int64_t> end);
  void countMpegFrames(StreamFacts& facts, int64_t start, int64_t end);
  bool sourceSeeks();
  ZunResult passOverToFrame(std::optional<StreamFacts>& facts);
  ZunResult passOver(int64_t count);
  void countTalliedFrames();
  ZunResult readCues();
  ZunResult skipToData();
  ZunResult preloadStep();
  ZunResult playStep();
  void ReleaseStream();
  void PostStreamStatus(StreamStatusNote::Kind kind);
  void ApplyVolume();

  ZunResult OpenSourceStream();
  std::string GetResolvedUrl();
  bool channelIdle();
  // The condition is a template parameter, so a lambda can be passed as it is. The body has to be
  // visible wherever this is called, or be instantiated explicitly for that type.
  template <class Waiting>
  void idleWhile(Waiting waiting);
  // Gives two answers: the time as the return value and, through the reference, whether the sound
  // has come to its end.
  int64_t GetCurrentTime(bool& finished);
  double GetPercentPlayed();
  double GetPercentStreamed();
  double GetDuration() const;
  int64_t GetStateCode();
  int64_t GetError() const;
  std::string GetErrorString() const;
  // Empty when the end isn't known, which a caller must keep apart from an end at 0.
  std::optional<int64_t> streamEnd();
  int64_t received();
  int64_t position();
  ZunResult sourceFailure();

  // Properties.
  ZunResult getUrl(ScriptValue& value);
  ZunResult SetUrl(const ScriptValue& value);
  // The comma makes one statement of two: the assignment fills the script value, then kOk becomes
  // the return value. The short getters below work the same way and so can't fail by themselves.
  ZunResult getPreLoadTime(ScriptValue& value) { return value = preLoadTime_, kOk; }
  ZunResult setPreLoadTime(const ScriptValue& value);
  ZunResult getVolume(ScriptValue& value) { return value = volume_, kOk; }
  ZunResult setVolume(const ScriptValue& value);
  ZunResult getSoundChannel(ScriptValue& value) { return value = soundChannel_, kOk; }
  ZunResult setSoundChannel(const ScriptValue& value);
  ZunResult getState(ScriptValue& value) { return value = GetStateCode(), kOk; }
  ZunResult getStatus(ScriptValue& value) { return value = "", kOk; }
  ZunResult getCurrentChannel(ScriptValue& value);
  ZunResult getCurrentTime(ScriptValue& value);
  // Before infoKnown_ is set this reads as 0.0 and still succeeds, so a script that polls early
  // gets a number and not an error.
  ZunResult getDuration(ScriptValue& value) { return value = infoKnown_ ? GetDuration() : 0.0, kOk; }
  ZunResult getPercentPlayed(ScriptValue& value) { return value = GetPercentPlayed(), kOk; }
  ZunResult getPercentStreamed(ScriptValue& value) { return value = GetPercentStreamed(), kOk; }
  ZunResult getBitrate(ScriptValue& value) { return value = infoKnown_ ? facts_.bitRate : 0, kOk; }
  ZunResult getMpegLayer(ScriptValue& value) { return value = infoKnown_ ? facts_.mpegLayer : 0, kOk; }
  // The sample rate and the channel count come from description_, but the bit rate and the layer
  // come from facts_. One flag guards both, so both have to be filled before infoKnown_ turns
  // true.
  ZunResult getSampleRate(ScriptValue& value) { return value = infoKnown_ ? description_.iFrameRate : 0, kOk; }
  ZunResult getNumChannels(ScriptValue& value) { return value = infoKnown_ ? description_.iNumChannels : 0, kOk; }
  ZunResult getBitsPerSample(ScriptValue& value);
  ZunResult getCopyright(ScriptValue& value);
  ZunResult getId3Tags(ScriptValue& value);
  ZunResult getCueNames(ScriptValue& value);
  ZunResult getCueTimes(ScriptValue& value);

  // Methods.
  ZunResult callPlay(ZunMmCallInfo&) { return Play(nullptr), kOk; }
  // These adapters pass no arguments on, and the operations they call return nothing. The script
  // call therefore ends in kOk whatever came of the operation; errors are asked for through
  // GetError and GetErrorString.
  ZunResult callPause(ZunMmCallInfo&) { return Pause(), kOk; }
  ZunResult callStop(ZunMmCallInfo&) { return Stop(), kOk; }
  ZunResult callPreLoadBuffer(ZunMmCallInfo&) { return PreLoadBuffer(), kOk; }
  ZunResult callIdle(ZunMmCallInfo&) { return Idle(), kOk; }
  ZunResult callForcePreload(ZunMmCallInfo&) { return ForcePreloadCuepoints(), kOk; }
  ZunResult callGetError(ZunMmCallInfo& call) { return call.result = GetError(), kOk; }
  ZunResult callGetErrorString(ZunMmCallInfo& call) { return call.result = GetErrorString(), kOk; }

  using Row = NamedProperty<CQlaAsset>;
  // The table has to stand below the accessors it names, since the initializer of a static member
  // sees only what the class has declared so far. URL and streamName share one getter and one
  // setter, so a write to either shows in both. The rows from state onwards give no setter.
  static constexpr Row kProperties[] = {
      {"URL", &CQlaAsset::getUrl, &CQlaAsset::SetUrl},
      {"streamName", &CQlaAsset::getUrl, &CQlaAsset::SetUrl},
      {"preLoadTime", &CQlaAsset::getPreLoadTime, &CQlaAsset::setPreLoadTime},
      {"volume", &CQlaAsset::getVolume, &CQlaAsset::setVolume},
      {"soundChannel", &CQlaAsset::getSoundChannel, &CQlaAsset::setSoundChannel},
      {"state", &CQlaAsset::getState},
      {"status", &CQlaAsset::getStatus},
      {"currentChannel", &CQlaAsset::getCurrentChannel},
      {"currentTime", &CQlaAsset::getCurrentTime},
      {"duration", &CQlaAsset::getDuration},
      {"percentPlayed", &CQlaAsset::getPercentPlayed},
      {"percentStreamed", &CQlaAsset::getPercentStreamed},
      {"bitrate", &CQlaAsset::getBitrate},
      {"mpegLayer", &CQlaAsset::getMpegLayer},
      {"samplerate", &CQlaAsset::getSampleRate},
      {"numChannels", &CQlaAsset::getNumChannels},
      {"bitsPerSample", &CQlaAsset::getBitsPerSample},
      {"copyrightInfo", &CQlaAsset::getCopyright},
      {"id3Tags", &CQlaAsset::getId3Tags},
      {"cuepointNames", &CQlaAsset::getCueNames},
      {"cuepointTimes", &CQlaAsset::getCueTimes},
  };

  // Each name leads to an adapter with the common call signature and not to the operation itself,
  // because Play takes a sprite pointer that a script call can't supply; its adapter passes null.
  static constexpr NamedMethod<CQlaAsset> kMethods[] = {
      {"Play", &CQlaAsset::callPlay},         {"Pause", &CQlaAsset::callPause},
      {"Stop", &CQlaAsset::callStop},         {"PreLoadBuffer", &CQlaAsset::callPreLoadBuffer},
      {"Idle", &CQlaAsset::callIdle},         {"ForcePreloadCuepoints", &CQlaAsset::callForcePreload},
      {"GetError", &CQlaAsset::callGetError}, {"GetErrorString", &CQlaAsset::callGetErrorString},
  };

  Ref<IZunVtPlayer> player_;
  Ref<IZunVtSound2> sound_;
  bool registered_ = false;

  int32_t volume_ = 255;
  int32_t preLoadTime_ = 5;
  // The channel asked for by scripts. The one reported by channel() is held separately in
  // channel_, so the wish and the channel in use may differ.
  int32_t soundChannel_ = 0;
  std::string url_;
  MemberState state_ = MemberState::Closed;
  int64_t netId_ = 0;

  // Guards facts_ and description_. The getters read them with no other test, so this must be
  // false whenever either holds nothing valid for the current URL.
  bool infoKnown_ = false;
  Ref<IZunStream2> source_;
  Ref<IZunVtMovie> movie_;
  int16_t spriteNumber_ = 0;
  StreamFacts facts_;
  SoundDescription description_;
  // A field and not a local, because the work is split over idle steps and the rest of the count
  // has to last from one to the next.
  int64_t bytesToSkip_ = 0;
  int64_t preloadBytes_ = 0;
  Ref<CDecompressionDriver> driver_;
  // What the driver reads of a plain file from a server whose frames no header counts, counted as it goes by.
  std::optional<MpegFrameTally> tally_;
  Ref<IZunStream> talliedSource_;
  bool aheadCounted_ = false;
  bool autoplay_ = false;
  ZunResult lastError_ = kOk;
  int32_t channel_ = 0;
  std::vector<CueItem> cues_;
  // Unset differs from a size of 0: the first means that the start is still to be examined, the
  // second that there are no tag bytes to take.
  std::optional<uint32_t> id3Size_;  // once the start has been looked at
  // Measure progress through the tag by this and not by the size of id3Buffer_. With a tag of 1000
  // bytes, 300 held and 100 passed over give 400 here, so 600 are still to come.
  uint32_t id3Taken_ = 0;            // of the tag, held in the buffer or passed over
  Bytes id3Buffer_;
  std::optional<Id3Frames> id3Tags_;  // none without a readable tag
};

}  // namespace ruvi::qla
