#include "sound/qla/streaming_member.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "interfaces/host/results.h"
#include "interfaces/host/values.h"
#include "interfaces/sound_access.h"
#include "net/upcalls.h"
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/files/path_ref.h"
#include "registry/files/file_object.h"
#include "registry/streams/mem_stream.h"
#include "sound/channels/channel_access.h"
#include "sound/formats/sound_ids.h"
#include "sound/qla/streaming_actor.h"
#include "sound/readers/mpeg_scanner.h"

namespace ruvi::qla {

namespace {

// The member's source as the driver reads it, the bytes that it gives counted by a tally of frames as they go by. A
// stream that is moved elsewhere or written no longer goes by in order, and is counted no more.
class TalliedSource final : public Component<IZunStream> {
 public:
  TalliedSource(IZunStream& source, std::optional<MpegFrameTally>& tally) : source_(source), tally_(tally) {}

  ZunResult Open(StreamMode mode, StreamSettings settings) override { return source_.Open(mode, settings); }
  ZunResult Close() override { return source_.Close(); }
  ZunResult Read(MutableByteSpan buffer, size_t* count) override {
    size_t got = 0;
    const ZunResult result = source_.Read(buffer, count ? &got : nullptr);
    if (count) *count = got;
    const size_t taken = count ? got : succeeded(result) ? buffer.size() : 0;
    if (tally_) tally_->take(ByteSpan(buffer).first(taken));
    return result;
  }
  ZunResult ReadAhead(MutableByteSpan buffer, size_t* count) override { return source_.ReadAhead(buffer, count); }
  ZunResult Write(ByteSpan bytes, size_t* count) override {
    tally_.reset();
    return source_.Write(bytes, count);
  }
  ZunResult GetPos(int64_t& position) override { return source_.GetPos(position); }
  ZunResult SetPos(int64_t position) override {
    tally_.reset();
    return source_.SetPos(position);
  }
  ZunResult GetEnd(int64_t& end) override { return source_.GetEnd(end); }
  ZunResult Flush() override { return source_.Flush(); }
  ZunResult GetModeAndSettings(StreamMode& mode, StreamSettings& settings) override {
    return source_.GetModeAndSettings(mode, settings);
  }

 private:
  IZunStream& source_;
  std::optional<MpegFrameTally>& tally_;
};

constexpr std::string_view kDefaultUrl = "http://localhost/samples/noURL.qla";
constexpr size_t kMaxUrl = 4095;
constexpr uint32_t kPropsMagic = 0x50454C4C;  // "PELL"
constexpr size_t kPropsHeaderSize = 20;
constexpr int64_t kIdleInterval = 75;  // milliseconds
constexpr int64_t kStreamBuffer = 0x8000;
constexpr int32_t kCacheInMemoryOnly = 2;
constexpr int64_t kSkipStep = 1000;
// A stream is looked through for its first frame this much at a time.
constexpr int64_t kFrameSearchWindow = 64 * 1024;
// A tag is read as far as it has come, and at least this far; one that is too large to hold, this far at most a step.
constexpr int64_t kId3Step = 4096;
constexpr int64_t kId3SkipStep = 8 << 20;
constexpr int32_t kMaxVolume = 255;
constexpr int64_t kMinPreload = 2;
constexpr int64_t kMaxPreload = 100;
// The ring holds at least this much, whatever the stream says of its bit rate.
constexpr int64_t kMinRing = 16 * 1024;
constexpr int64_t kMaxRing = 8 * 1024 * 1024;
constexpr double kUnknownTotal = 999999999;
constexpr GfxRect kDefaultRect = {-16, -16, 16, 16};
constexpr int32_t kNotifyPlay = 14;
constexpr int32_t kNotifyStop = 15;
// How long ForcePreloadCuepoints waits for the cue points at most, and how often it looks.
constexpr std::chrono::seconds kForcedWait{10};
constexpr std::chrono::milliseconds kForcedStep{5};

constexpr ZunResult kErrWrongState = 0x80040014;
constexpr ZunResult kErrNoUrl = 0x80040006;
constexpr ZunResult kErrNoChannel = 0x8004000d;
constexpr ZunResult kErrNoCompanion = 0x800407ea;

// How a failure is reported to scripts: its class and the id of its message.
struct ErrorRow {
  ZunResult from;
  ZunResult to;
  int64_t errorClass;
  int32_t message;
};
constexpr ErrorRow kErrorTable[] = {
    {0, 0, 0, 6},
    {0x80041030, 0x80041038, 2, 8},
    {0x80041039, 0x80041039, 2, 10},
    {0x8004103A, 0x8004103A, 2, 8},
    {0x8004103B, 0x8004103B, 1, 9},
    {0x80040001, 0x80040001, 2, 11},
    {0x8004103C, 0x8004103C, 2, 8},
    {0x8004103D, 0x8004103D, 2, 12},
    {0x8004103E, 0x8004103E, 2, 8},
    {0x8004103F, 0x8004103F, 2, 11},
    {0x80041040, 0x80041044, 2, 8},
    {0x80041045, 0x80041045, 2, 11},
    {0x80041046, 0x80041048, 2, 8},
    {0x80040384, 0x80040386, 2, 8},
    {0x80040387, 0x80040387, 2, 13},
    {0x80040388, 0x80040388, 2, 14},
    {0x80040389, 0x80040389, 2, 11},
    {0x80040050, 0x80040052, 2, 10},
    {0x80040053, 0x80040053, 2, 8},
    {0x80040054, 0x80040054, 2, 15},
    {0x80040055, 0x80040057, 2, 10},
    {0x80040058, 0x80040058, 2, 8},
    {0x80040002, 0x80040002, 1, 9},
    {0x80040006, 0x80040006, 2, 11},
    {0x80040003, 0x8004000A, 2, 10},
    {0x8004000B, 0x8004000B, 2, 16},
    {0x8004000C, 0x8004000C, 2, 17},
    {0x8004000D, 0x8004000D, 3, 18},
    {0x8004000E, 0x8004000F, 2, 19},
    {0x80040010, 0x80040010, 2, 13},
    {0x80040011, 0x80040011, 2, 9},
    {0x80040012, 0x80040017, 2, 10},
    {0x80040BB8, 0x80040BBD, 3, 10},
    {0x80040BBE, 0x80040BBE, 3, 20},
    {0x80040BBF, 0x80040BBF, 3, 11},
    {0x80040BC0, 0x80040BC2, 3, 10},
    {0x80040BC4, 0x80040BC5, 3, 10},
    {0x800407DE, 0x800407DE, 3, 10},
    {0x80040BC7, 0x80040BCD, 3, 10},
    {0x80040BCE, 0x80040BCE, 3, 18},
    {0x80040BD4, 0x80040BD4, 3, 21},
    {0x80041090, 0x80041093, 3, 8},
    {0x800412E0, 0x800412E1, 2, 8},
    {0x800412E2, 0x800412E3, 2, 10},
    {0x800412E4, 0x800412E5, 2, 8},
    {0x800412E6, 0x800412E6, 2, 10},
};
constexpr int64_t kUnlistedClass = 99;
constexpr int32_t kUnlistedMessage = 7;

const ErrorRow* errorRow(ZunResult code) {
  for (const ErrorRow& row : kErrorTable) {
    if (code >= row.from && code <= row.to) return &row;
  }
  return nullptr;
}

// The texts of the messages are the host's; in this player it has none.
std::string messageText(int32_t) { return {}; }

bool hasScheme(std::string_view url) {
  const size_t colon = url.find("://");
  return colon != std::string_view::npos && colon > 1;
}

}  // namespace

CQlaAsset::CQlaAsset(IZunCallback& callback) : ModuleObject(callback), url_(kDefaultUrl) {}

ZunResult CQlaAsset::init() {
  if (const ZunResult result = ModuleServices::init(); failed(result)) return result;
  player_ = query<IZunVtPlayer>(callback());
  sound_ = query<IZunVtSound2>(callback());
  if (!player_ || !sound_) return kErrNoInterface;
  if (const auto notifications = query<IZunNotificationServices>(callback())) {
    notifications->RegisterNotificationClient(*this, NotifyEngineIdle, NotificationPeriod{kIdleInterval});
    notifications->RegisterNotificationClient(*this, NotifyPlayState);
    registered_ = true;
  }
  // Asking makes the network script module ready for our status notes; without it we send none.
  if (failed(player_->CallHandler(symbolFor("getLatestNetID"), {}, nullptr))) netId_ = -1;
  return kOk;
}

CQlaAsset::~CQlaAsset() { Close(); }

ZunResult CQlaAsset::Close() {
  Stop();
  if (registered_) {
    registered_ = false;
    // Unregistering may release the last reference but ours.
    const Ref<IZunUnknown> self(static_cast<IZunMmXAsset*>(this));
    if (const auto notifications = query<IZunNotificationServices>(callback())) {
      notifications->UnregisterNotificationClient(*this, nullptr);
    }
  }
  return kOk;
}

// Properties and methods.

ZunResult CQlaAsset::GetProp(Symbol name, ScriptValue& value) { return getNamed<kProperties>(*this, name, value); }

ZunResult CQlaAsset::SetProp(Symbol name, const ScriptValue& value) {
  const Row* row = findNamed<kProperties>(name);
  if (!row || !row->set) return kErrNoSuchProperty;
  const ZunResult result = (this->*row->set)(value);
  const bool isUrl = row->set == &CQlaAsset::SetUrl;
  if (isUrl || succeeded(result)) noteChange(kAssetPropsChanged);
  return result;
}

ZunResult CQlaAsset::CallFunction(ZunMmCallInfo& call) {
  const auto* row = findNamed<kMethods>(call.method);
  if (!row) return kErrNoSuchMethod;
  (this->*row->call)(call);
  return kOk;
}

ZunResult CQlaAsset::Notify(int32_t code, void* data) {
  if (code == kNotifyPlay) Play(static_cast<const int16_t*>(data));
  if (code == kNotifyStop) Stop();
  return kOk;
}

ZunResult CQlaAsset::Notify(const ZunID& id, void* data, void*) {
  const Ref<IZunUnknown> self(static_cast<IZunMmXAsset*>(this));
  if (id == NotifyEngineIdle) {
    Idle();
  } else if (id == NotifyPlayState && data && *static_cast<const int16_t*>(data) <= 0) {
    Stop();
  }
  return kOk;
}

ZunResult CQlaAsset::GetDefaultRect(GfxRect& rect) { return rect = kDefaultRect, kOk; }

// No editor of our own asks the author for a URL.
ZunResult CQlaAsset::InitNewMedia(uint32_t flags) { return flags & kInitMediaInteractive ? kErrNoCompanion : kOk; }

ZunResult CQlaAsset::NewSpriteActor(Ref<IZunUnknown>& actor) { return newStreamingActor(callback(), *this, actor); }

ZunResult CQlaAsset::getUrl(ScriptValue& value) {
  value = GetResolvedUrl();
  return kOk;
}

ZunResult CQlaAsset::SetUrl(const ScriptValue& value) {
  if (!value.isString()) {
    SetError(kErrStringExpected);
    return kErrStringExpected;
  }
  std::string text;
  utils().ValueToString(value, text);
  if (text.size() > kMaxUrl) text.resize(kMaxUrl);
  url_ = std::move(text);
  return kOk;
}

ZunResult CQlaAsset::setPreLoadTime(const ScriptValue& value) {
  if (!value.isInteger()) return kErrIntegerExpected;
  int64_t seconds = 0;
  utils().ValueToInteger(value, seconds);
  preLoadTime_ = static_cast<int32_t>(seconds);
  return kOk;
}

ZunResult CQlaAsset::setVolume(const ScriptValue& value) {
  if (!value.isInteger()) return kErrIntegerExpected;
  int64_t volume = 0;
  utils().ValueToInteger(value, volume);
  volume_ = static_cast<int32_t>(std::clamp<int64_t>(volume, 0, kMaxVolume));
  ApplyVolume();
  return kOk;
}

ZunResult CQlaAsset::setSoundChannel(const ScriptValue& value) {
  if (!value.isInteger()) return kErrIntegerExpected;
  int64_t channel = 0;
  utils().ValueToInteger(value, channel);
  soundChannel_ = static_cast<int32_t>(std::clamp<int64_t>(channel, INT32_MIN, INT32_MAX));
  return kOk;
}

ZunResult CQlaAsset::getCurrentChannel(ScriptValue& value) {
  value = state_ == MemberState::Playing || state_ == MemberState::Paused ? channel_ : 0;
  return kOk;
}

ZunResult CQlaAsset::getCurrentTime(ScriptValue& value) {
  bool finished = false;
  value = GetCurrentTime(finished);
  return kOk;
}

ZunResult CQlaAsset::getBitsPerSample(ScriptValue& value) {
  value = infoKnown_ ? description_.iBitsPerSample : 0;
  return kOk;
}

ZunResult CQlaAsset::getCopyright(ScriptValue& value) {
  value = infoKnown_ ? ScriptValue(facts_.copyright) : ScriptValue();
  return kOk;
}

ZunResult CQlaAsset::getId3Tags(ScriptValue& value) {
  value = ScriptValue();
  if (!infoKnown_ || !id3Tags_) return kOk;
  ScriptValue tags;
  if (failed(lists().NewPropList(tags))) return kOk;
  for (const auto& [id, text] : *id3Tags_) lists().AddProp(tags, symbolValue(id), ScriptValue(text));
  value = tags;
  return kOk;
}

ZunResult CQlaAsset::getCueNames(ScriptValue& value) {
  if (const ZunResult result = lists().NewList(value); failed(result)) return result;
  for (const CueItem& cue : cues_) lists().Append(value, ScriptValue(cue.name));
  return kOk;
}

ZunResult CQlaAsset::getCueTimes(ScriptValue& value) {
  if (const ZunResult result = lists().NewList(value); failed(result)) return result;
  for (const CueItem& cue : cues_) lists().Append(value, cue.milliseconds);
  return kOk;
}

// The stored properties: "PELL", the URL's length, volume, preload time and channel, then the URL's bytes.

Bytes CQlaAsset::saveProps() {
  ByteWriter out;
  out.u32(kPropsMagic);
  out.u32(static_cast<uint32_t>(url_.size()));
  out.u32(static_cast<uint32_t>(volume_));
  out.u32(static_cast<uint32_t>(preLoadTime_));
  out.u32(static_cast<uint32_t>(soundChannel_));
  out.bytes(ByteSpan(reinterpret_cast<const uint8_t*>(url_.data()), url_.size()));
  return out.take();
}

ZunResult CQlaAsset::loadProps(ByteSpan bytes) {
  ByteReader in(bytes);
  if (in.remaining() < kPropsHeaderSize || in.u32() != kPropsMagic) return kOk;
  const int32_t length = in.i32();
  const int32_t volume = in.i32();
  const int32_t preload = in.i32();
  const int32_t channel = in.i32();
  volume_ = std::clamp(volume, 0, kMaxVolume);
  preLoadTime_ = preload;
  soundChannel_ = channel;
  const size_t n = std::min({static_cast<size_t>(std::max(length, 0)), kMaxUrl, in.remaining()});
  url_ = in.text(n);
  return kOk;
}

// The operations.

void CQlaAsset::Play(const int16_t* sprite) {
  if (sprite) spriteNumber_ = *sprite;
  switch (state_) {
    case MemberState::Ready:
    case MemberState::Paused:
      if (const ZunResult result = StartPlayback(); failed(result)) SetError(result);
      break;
    case MemberState::Finished:
    case MemberState::Error:
      Reset();
      if (sprite) spriteNumber_ = *sprite;
      [[fallthrough]];
    case MemberState::Closed:
      if (const ZunResult result = OpenStream(); failed(result)) {
        SetError(result);
        break;
      }
      autoplay_ = true;
      break;
    case MemberState::Preloading:
    case MemberState::ReadingHeader:
    case MemberState::ReadingCues:
    case MemberState::SkippingToData: autoplay_ = true; break;
    case MemberState::Playing: break;
  }
}

void CQlaAsset::Pause() {
  if (state_ != MemberState::Playing) return;
  if (const ZunResult result = PausePlayback(); failed(result)) SetError(result);
}

void CQlaAsset::Stop() { Reset(); }

void CQlaAsset::PreLoadBuffer() {
  if (state_ == MemberState::Finished || state_ == MemberState::Error) Reset();
  if (state_ != MemberState::Closed) return;
  if (const ZunResult result = OpenStream(); failed(result)) SetError(result);
}

// The caller wants an answer on return, so the network is given its time here, within a bound. The network answers
// in real time even when the engine's clock is stepped, so the wait is on the system's clock.
template <class Waiting>
void CQlaAsset::idleWhile(Waiting waiting) {
  const auto deadline = std::chrono::steady_clock::now() + kForcedWait;
  while (waiting() && std::chrono::steady_clock::now() < deadline) {
    if (const Ref<IZunNetManager> manager = reg_GetActiveNetManager()) {
      ZunResult status = kOk;
      manager->Idle(status);
    }
    Idle();
    if (waiting()) std::this_thread::sleep_for(kForcedStep);
  }
}

void CQlaAsset::ForcePreloadCuepoints() {
  PreLoadBuffer();
  idleWhile([this] { return state_ == MemberState::ReadingHeader || state_ == MemberState::ReadingCues; });
}

void CQlaAsset::PlayAndWait() {
  Play(nullptr);
  idleWhile([this] {
    return state_ == MemberState::Preloading || state_ == MemberState::ReadingHeader ||
           state_ == MemberState::ReadingCues || state_ == MemberState::SkippingToData;
  });
}

void CQlaAsset::Idle() {
  const Ref<IZunUnknown> self(static_cast<IZunMmXAsset*>(this));
  ZunResult result = kOk;
  switch (state_) {
    case MemberState::Closed:
    case MemberState::Finished: return;
    case MemberState::ReadingHeader: result = readHeader(); break;
    case MemberState::ReadingCues: result = readCues(); break;
    case MemberState::SkippingToData: result = skipToData(); break;
    case MemberState::Preloading: result = preloadStep(); break;
    case MemberState::Ready: result = driver_ ? driver_->Pump() : kOk; break;
    case MemberState::Playing:
    case MemberState::Paused: result = playStep(); break;
    case MemberState::Error: ReleaseStream(); return;
  }
  if (failed(result) && result != kErrDataNotAvailable) return SetError(result);
  if (tally_ && facts_.framesEstimated) countTalliedFrames();
}

// A plain file from a server is as long as its frames once it has all come, as a file on the disk is when its header
// is read: those that the driver has read were counted as they went by, and the rest are counted in a copy of them.
void CQlaAsset::countTalliedFrames() {
  const std::optional<int64_t> end = streamEnd();
  if (!end || received() < *end) return;
  std::optional<int64_t> samples = tally_->samples(*end);
  if (int64_t at = 0; !samples && !std::exchange(aheadCounted_, true) && succeeded(source_->GetPos(at)) && at < *end) {
    try {
      Bytes ahead(static_cast<size_t>(*end - at));
      size_t got = 0;
      if (succeeded(source_->ReadAhead(ahead, &got)) && got == ahead.size()) {
        MpegFrameTally rest = *tally_;
        rest.take(ahead);
        samples = rest.samples(*end);
      }
    } catch (const std::bad_alloc&) {
    }
  }
  if (!samples) return;
  facts_.frames = std::max<int64_t>(*samples - facts_.silentFrames, 0);
  facts_.framesEstimated = false;
  description_ = describeSamples(facts_);
  tally_.reset();
}

void CQlaAsset::Reset() {
  ReleaseStream();
  lastError_ = kOk;
  state_ = MemberState::Closed;
  PostStreamStatus(StreamStatusNote::Kind::Ended);
}

ZunResult CQlaAsset::OpenStream() {
  if (state_ != MemberState::Closed) return kErrWrongState;
  // Nothing is known of the new stream, also when it cannot be opened: what is known is of the one before.
  infoKnown_ = false;
  id3Size_.reset();
  id3Taken_ = 0;
  id3Buffer_.clear();
  id3Tags_.reset();
  cues_.clear();
  if (const ZunResult result = OpenSourceStream(); failed(result)) return result;
  player_->GetActiveMovie(movie_);
  state_ = MemberState::ReadingHeader;
  PostStreamStatus(StreamStatusNote::Kind::Opened);
  return kOk;
}

ZunResult CQlaAsset::OpenSourceStream() {
  if (url_.empty()) return kErrNoUrl;
  Ref<IZunFile2> file;
  if (const ZunResult result = callback().CreateInstance(kUrlFileClassId, file); failed(result)) return result;
  std::string name = url_;
  if (!hasScheme(url_)) player_->ResolveFileName(url_, name);
  // A movie in the safe player reaches only the addresses that the player lets it, as its other transfers do.
  if (const auto access = query<IZunVtNetAccess>(callback()); access && failed(access->CheckUrlAccess(name))) {
    return kErrFileNotFound;
  }
  if (const ZunResult result = file->SetPathFromString(name); failed(result)) return result;
  file->SetCacheMode(kCacheInMemoryOnly);
  Ref<IZunStream2> stream;
  if (const ZunResult result = file->NewStream(kStreamBuffer, stream); failed(result)) return result;
  if (const ZunResult result = stream->Open(StreamMode::Read, StreamSettings::Sequential); failed(result)) {
    stream->Close();
    return result;
  }
  source_ = stream;
  return kOk;
}

std::string CQlaAsset::GetResolvedUrl() {
  if (hasScheme(url_)) return url_;
  std::string path = url_;
  if (succeeded(player_->ResolveFileName(url_, path))) return path;
  // A name of no file there, or of one still to come, is read from the movie's folder, where the search starts.
  PathRef named;
  if (url_.empty() || !path_Set(named, url_)) return url_;
  return path_ToString(path_MakeAbsolute(named));
}

ZunResult CQlaAsset::BeginCuePoints() {
  if (state_ != MemberState::ReadingHeader) return kErrWrongState;
  cues_.clear();
  state_ = MemberState::ReadingCues;
  return facts_.cueCount == 0 ? BeginDataSkip() : kOk;
}

ZunResult CQlaAsset::BeginDataSkip() {
  if (state_ != MemberState::ReadingCues) return kErrWrongState;
  state_ = MemberState::SkippingToData;
  bytesToSkip_ = std::max<int64_t>(0, facts_.dataStart - position());
  return bytesToSkip_ == 0 ? CreateDriver() : kOk;
}

ZunResult CQlaAsset::CreateDriver() {
  if (state_ != MemberState::SkippingToData) return kErrWrongState;
  driver_ = makeRef<CDecompressionDriver>(callback());
  const auto ring = static_cast<size_t>(std::clamp(preloadBytes_, kMinRing, kMaxRing));
  tally_.reset();
  talliedSource_ = nullptr;
  aheadCounted_ = false;
  std::array<uint8_t, 4> header{};
  size_t got = 0;
  int64_t at = 0;
  if (facts_.framesEstimated && succeeded(source_->GetPos(at)) && succeeded(source_->ReadAhead(header, &got)) &&
      got == header.size()) {
    if (const std::optional<MpegFrameInfo> first = MpegHeaderScanner::ReadHeaderAt(header)) {
      tally_.emplace(*first, at);
      talliedSource_ = makeRef<TalliedSource>(*source_, tally_);
    }
  }
  IZunStream& read = talliedSource_ ? *talliedSource_ : *source_;
  if (const ZunResult result = driver_->Begin(read, facts_.decompressor, facts_.primingBytes, ring, *this);
      failed(result)) {
    return result;
  }
  state_ = MemberState::Preloading;
  return kOk;
}

ZunResult CQlaAsset::FinishPreload() {
  if (state_ != MemberState::Preloading) return kErrWrongState;
  state_ = MemberState::Ready;
  return autoplay_ ? StartPlayback() : kOk;
}

ZunResult CQlaAsset::StartPlayback() {
  if (state_ == MemberState::Paused) {
    state_ = MemberState::Playing;
    driver_->SetPaused(false);
    return sound_->PauseChannel(channel_, false);
  }
  if (state_ != MemberState::Ready) return kErrWrongState;
  driver_->SetPaused(false);
  int32_t channel = soundChannel_;
  if (channel == 0 && (sound_->GetPlayingChannel(channel) != kOk || channel == 0)) return kErrNoChannel;
  Ref<IZunStream> samples;
  if (const ZunResult result = driver_->GetDecompressedStream(samples); failed(result)) return result;
  ScriptValue sprite;
  const ScriptValue* tag = nullptr;
  if (spriteNumber_ != 0) {
    if (const auto values = query<IZunVtValue>(callback());
        values && succeeded(values->SpriteNumToValue(spriteNumber_, sprite))) {
      tag = &sprite;
    }
  }
  sound_->SetVolume(channel, volume_);
  state_ = MemberState::Playing;
  const ZunResult result = sound_->PlayStream(channel, *samples, description_, cues_, tag, movie_.get());
  if (succeeded(result)) channel_ = channel;
  return result;
}

ZunResult CQlaAsset::PausePlayback() {
  const ZunResult result = sound_->PauseChannel(channel_, true);
  driver_->SetPaused(true);
  state_ = MemberState::Paused;
  return result;
}

void CQlaAsset::FinishPlayback() {
  if (state_ != MemberState::Playing && state_ != MemberState::Paused) return;
  state_ = MemberState::Finished;
  PostStreamStatus(StreamStatusNote::Kind::Ended);
  channel_ = 0;
}

void CQlaAsset::SetError(ZunResult code) {
  if (state_ != MemberState::Error) {
    lastError_ = code;
    state_ = MemberState::Error;
    PostStreamStatus(StreamStatusNote::Kind::Ended);
  }
  state_ = MemberState::Error;
}

void CQlaAsset::ReleaseStream() {
  if (driver_) driver_->EndDecompression();
  if (channel_ != 0) {
    sound_->StopChannel(channel_);
    channel_ = 0;
  }
  if (driver_) driver_->Close();
  driver_ = nullptr;
  talliedSource_ = nullptr;
  tally_.reset();
  if (source_) source_->Close();
  source_ = nullptr;
  autoplay_ = false;
  movie_ = nullptr;
  spriteNumber_ = 0;
}

void CQlaAsset::PostStreamStatus(StreamStatusNote::Kind kind) {
  if (netId_ == -1) return;
  const auto notifications = query<IZunNotificationServices>(callback());
  if (!notifications) {
    netId_ = -1;
    return;
  }
  StreamStatusNote note{static_cast<IZunMmXAsset*>(this), kind, lastError_, netId_};
  notifications->SendNotification(NotifyStreamStatus, &note);
  netId_ = note.netId;
}

void CQlaAsset::ApplyVolume() {
  if (state_ == MemberState::Playing || state_ == MemberState::Paused) sound_->SetVolume(channel_, volume_);
}

// Reading the start of the stream. Each step reads only what has arrived, and waits for the rest.

int64_t CQlaAsset::position() {
  int64_t at = 0;
  return source_ && succeeded(source_->GetPos(at)) ? at : 0;
}

int64_t CQlaAsset::received() {
  int64_t length = 0;
  return source_ && succeeded(source_->GetCurrentLength(length)) ? length : 0;
}

// A step that waits for bytes reads nothing until enough have come, so it asks the stream whether they never will.
ZunResult CQlaAsset::sourceFailure() {
  int64_t length = 0;
  const ZunResult result = source_ ? source_->GetCurrentLength(length) : kOk;
  return result == kErrDataNotAvailable ? kOk : result;
}

std::optional<int64_t> CQlaAsset::streamEnd() {
  int64_t end = 0;
  if (!source_ || failed(source_->GetEnd(end))) return std::nullopt;
  return end;
}

ZunResult CQlaAsset::readHeader() {
  if (const ZunResult failure = sourceFailure(); failed(failure)) return failure;
  const int64_t available = received() - position();
  const std::optional<int64_t> end = streamEnd();
  if (!id3Size_) {
    if (available < int64_t{kId3HeaderSize} && !(end && *end - position() < int64_t{kId3HeaderSize})) return kOk;
    std::array<uint8_t, kId3HeaderSize> first{};
    size_t got = 0;
    const ZunResult result = source_->ReadAhead(first, &got);
    if (failed(result)) return result;
    const uint32_t size = got == first.size() ? GetId3TagSize(first) : 0;
    id3Size_ = size;
    id3Taken_ = 0;
    // A tag too large to hold, as one with a large picture, is passed over unread: it costs its tags, not the sound.
    if (size <= kMaxId3TagSize) id3Buffer_.reserve(size);
  }
  if (id3Taken_ < *id3Size_) {
    // What has come of the tag is taken at once, so that a tag of some size does not hold the sound back for long.
    const bool held = *id3Size_ <= kMaxId3TagSize;
    const int64_t arrived = std::max(available, int64_t{kId3Step});
    const int64_t most = held ? arrived : std::min(arrived, int64_t{kId3SkipStep});
    const auto want = static_cast<size_t>(std::min<int64_t>(most, *id3Size_ - id3Taken_));
    Bytes skipped;
    Bytes& into = held ? id3Buffer_ : skipped;
    const size_t before = into.size();
    into.resize(before + want);
    size_t got = 0;
    const ZunResult result = source_->Read(std::span(into).subspan(before), &got);
    into.resize(before + got);
    if (failed(result) && result != kErrDataNotAvailable && !(result == kErrEndOfStream && got > 0)) return result;
    if (result == kErrEndOfStream && got == 0) return kErrShortStream;
    id3Taken_ += static_cast<uint32_t>(got);
    if (id3Taken_ < *id3Size_) return kOk;
    // A damaged tag costs its tags, not the sound.
    if (held) id3Tags_ = ReadId3Tags(id3Buffer_);
    id3Buffer_ = {};
    id3Size_ = id3Taken_ = 0;  // all of it has been taken, so that a later step goes on after it
  }

  const int64_t start = position();
  const int64_t ready = received() - start;
  if (ready < int64_t{kHeaderImageSize}) {
    if (!end) return kOk;
    if (*end - start < int64_t{kHeaderImageSize}) return kErrShortStream;
    return kOk;
  }
  std::array<uint8_t, kHeaderImageSize> image{};
  size_t got = 0;
  if (const ZunResult result = source_->ReadAhead(image, &got); failed(result)) return result;
  if (got < image.size()) return kOk;
  std::optional<StreamFacts> facts;
  if (isQlaHeaderImage(image)) {
    facts = readQlaHeader(image);
    if (!facts) return kErrBadStreamHeader;
    // The tag in front is part of what comes before the audio.
    facts->dataStart += start;
    if (const ZunResult result = source_->Read(image, &got); failed(result)) return result;
  } else {
    // Frames are looked for in the first 4096 bytes, or all there are; not in what has arrived of them so far.
    const int64_t wanted = end ? std::min<int64_t>(*end - start, kMpegSearchSize) : int64_t{kMpegSearchSize};
    if (ready < wanted) return kOk;
    Bytes search(static_cast<size_t>(std::min<int64_t>(ready, kMpegSearchSize)));
    if (const ZunResult result = source_->ReadAhead(search, &got); failed(result)) return result;
    search.resize(got);
    facts = readMpegStart(search, end ? std::optional(*end - start) : std::nullopt);
    if (facts && facts->framesEstimated && end && received() >= *end) countMpegFrames(*facts, start, *end);
    // The readers move through what they are given, which a stream that goes only forward cannot give back.
    const bool whole = end && sourceSeeks();
    if (!facts) facts = readOtherFormat(search, whole);
    // Given the whole stream, the sound readers look on past the first bytes. What they find to be MPEG audio, as
    // behind a second tag or bytes of something else, is a plain file whose first frame lies there, and its frames
    // are decoded as such.
    if (facts && whole && facts->decompressor == kMpegSampleType) {
      if (std::optional<StreamFacts> plain = readMpegFurtherIn(start, end)) facts = std::move(plain);
    }
    if (!facts && !whole) {
      if (const ZunResult result = passOverToFrame(facts); failed(result) || !facts) return result;
      facts->dataStart += position() - start;
    }
    if (!facts) return kErrUnknownStreamFormat;
    facts->dataStart += start;
  }
  facts_ = std::move(*facts);
  description_ = describeSamples(facts_);
  infoKnown_ = true;
  const int64_t seconds = preLoadTime_ < 0 ? kMaxPreload : std::clamp<int64_t>(preLoadTime_, kMinPreload, kMaxPreload);
  preloadBytes_ = seconds * (facts_.bitRate / 8);
  return BeginCuePoints();
}

// A plain file that has arrived whole, and that no Xing header counts, has its frames counted: the bit rate that the
// estimate goes by is its first frame's, which the frames of a variable-rate file do not keep to. The frames are
// walked in a copy of what lies ahead, since a stream from a server goes only forward.
void CQlaAsset::countMpegFrames(StreamFacts& facts, int64_t start, int64_t end) {
  Bytes ahead;
  size_t got = 0;
  try {
    ahead.resize(static_cast<size_t>(end - start));
  } catch (const std::bad_alloc&) {
    return;
  }
  if (failed(source_->ReadAhead(ahead, &got)) || got < ahead.size()) return;
  const auto memory = makeRef<CMemStream>(makeRef<MemHandle>(std::move(ahead)));
  if (failed(memory->Open(StreamMode::Read, StreamSettings::Random))) return;
  MpegHeaderScanner scanner{Ref<IZunStream>(memory)};
  MpegFrameInfo first;
  if (scanner.SeekBit(facts.dataStart * 8) && succeeded(scanner.FindFrame(first))) {
    scanner.CountFrames(first, end - start, &facts.frames);
    facts.frames = std::max<int64_t>(facts.frames - facts.silentFrames, 0);
    facts.framesEstimated = false;
  }
}

// The first frame that the readers found is looked for again, in the whole stream after `start`, which could be
// positioned since the readers read it so. The stream is left at the frame, or where it was when there is none.
std::optional<StreamFacts> CQlaAsset::readMpegFurtherIn(int64_t start, std::optional<int64_t> end) {
  MpegFrameInfo frame;
  bool found = false;
  if (succeeded(source_->SetPos(start))) {
    MpegHeaderScanner scanner{source_};
    found = succeeded(scanner.FindFrame(frame));
  }
  const int64_t offset = frame.frameStart / 8;
  Bytes window(kMpegSearchSize);
  size_t got = 0;
  const bool read = found && succeeded(source_->SetPos(start + offset)) && succeeded(source_->ReadAhead(window, &got));
  if (failed(source_->SetPos(start)) || !read) return std::nullopt;
  window.resize(got);
  std::optional<StreamFacts> facts = readMpegStart(window, end ? std::optional(*end - start - offset) : std::nullopt);
  if (!facts) return std::nullopt;
  facts->dataStart += offset;
  if (facts->framesEstimated && end && received() >= *end) countMpegFrames(*facts, start, *end);
  // What lies before the frame, which may be large, is passed over at once rather than in the steps of a skip.
  source_->SetPos(start + offset);
  return facts;
}

// Whether the source can be moved back to where it stands once read, as a file can and a download cannot.
bool CQlaAsset::sourceSeeks() {
  const int64_t at = position();
  if (failed(source_->SetPos(at + 1))) return false;
  return succeeded(source_->SetPos(at));
}

// A stream that goes only forward and whose first bytes show nothing known is looked through as it comes for the first
// frame of a plain file, as the sound readers look through a file for one that lies behind a second tag or bytes of
// something else. What lies before the frame is read as it is passed over, so that the download goes on, except the
// last bytes, in which a frame may begin whose confirming header has not come yet. The frame's facts are given with
// the stream standing at it, or none while neither a frame nor the stream's end has come.
ZunResult CQlaAsset::passOverToFrame(std::optional<StreamFacts>& facts) {
  const std::optional<int64_t> end = streamEnd();
  Bytes window;
  for (;;) {
    const int64_t start = position();
    const int64_t ready = received() - start;
    const bool arrived = end && start + ready >= *end;
    if (ready < int64_t{kMpegSearchSize} && !arrived) return kOk;
    window.resize(static_cast<size_t>(std::min(ready, kFrameSearchWindow)));
    size_t got = 0;
    if (const ZunResult result = source_->ReadAhead(window, &got); failed(result)) return result;
    window.resize(got);
    const auto memory = makeRef<CMemStream>(ByteSpan(window));
    if (failed(memory->Open(StreamMode::Read, StreamSettings::Random))) return kErrUnknownStreamFormat;
    MpegHeaderScanner scanner{Ref<IZunStream>(memory)};
    MpegFrameInfo frame;
    if (succeeded(scanner.FindFrame(frame))) {
      const auto offset = static_cast<size_t>(frame.frameStart / 8);
      const ByteSpan from = ByteSpan(window).subspan(offset);
      const std::optional<int64_t> after = end ? std::optional(*end - start - int64_t(offset)) : std::nullopt;
      if (from.size() < kMpegSearchSize && !(after && int64_t(from.size()) >= *after)) {
        return passOver(int64_t(offset));  // the next step reads the frame where the stream then stands
      }
      facts = readMpegStart(from, after);
      if (!facts) return kErrUnknownStreamFormat;
      if (const ZunResult result = passOver(int64_t(offset)); failed(result)) return result;
      if (facts->framesEstimated && end && received() >= *end) countMpegFrames(*facts, position(), *end);
      return kOk;
    }
    if (arrived && int64_t(got) >= ready) return kErrUnknownStreamFormat;
    if (got <= kMpegSearchSize) return kOk;
    if (const ZunResult result = passOver(int64_t(got - kMpegSearchSize)); failed(result)) return result;
  }
}

ZunResult CQlaAsset::passOver(int64_t count) {
  std::array<uint8_t, kSkipStep> skipped;
  while (count > 0) {
    size_t got = 0;
    const ZunResult result = source_->Read(std::span(skipped).first(size_t(std::min(count, kSkipStep))), &got);
    if (failed(result) && result != kErrEndOfStream) return result;
    if (got == 0) return kErrShortStream;
    count -= int64_t(got);
  }
  return kOk;
}

// Any other sound that the player's readers know. Only the whole stream gives its length; otherwise the first bytes
// are read for the format alone.
std::optional<StreamFacts> CQlaAsset::readOtherFormat(ByteSpan start, bool endKnown) {
  Ref<IZunSoundChannels> channels;
  if (failed(callback().CreateInstance(kSoundChannelsClassId, channels)) || !channels) return std::nullopt;
  Ref<IZunStream> stream = source_;
  const Ref<CMemStream> memory = makeRef<CMemStream>(start);
  if (!endKnown) {
    if (failed(memory->Open(StreamMode::Read, StreamSettings::Random))) return std::nullopt;
    stream = memory;
  }
  SoundDescription d;
  if (failed(channels->ReadSoundDescription(*stream, d)) || d.iNumChannels < 1 || d.iBytesPerSample < 1) {
    return std::nullopt;
  }
  StreamFacts facts;
  facts.dataStart = d.iOffset;
  facts.bitRate = d.iByteRate * 8;
  facts.mpegLayer = 3;
  facts.sampleRate = d.iFrameRate;
  facts.frames = endKnown ? d.iNumFrames : 0;
  facts.bytesPerSample = d.iBytesPerSample;
  facts.channels = d.iNumChannels;
  facts.decompressor = d.SampleType;
  return facts;
}

ZunResult CQlaAsset::readCues() {
  if (const ZunResult failure = sourceFailure(); failed(failure)) return failure;
  const size_t size = size_t{facts_.cueCount} * kCueRecordSize;
  if (received() - position() < static_cast<int64_t>(size)) {
    if (const auto end = streamEnd(); end && *end - position() < static_cast<int64_t>(size)) return kErrShortStream;
    return kOk;
  }
  Bytes records(size);
  size_t got = 0;
  if (const ZunResult result = source_->Read(records, &got); failed(result)) return result;
  if (got < size) return kErrShortStream;
  cues_ = SortCuePoints(readCueRecords(records, facts_.cueCount));
  return BeginDataSkip();
}

ZunResult CQlaAsset::skipToData() {
  std::array<uint8_t, kSkipStep> skipped;
  const auto want = static_cast<size_t>(std::min(bytesToSkip_, kSkipStep));
  size_t got = 0;
  const ZunResult result = source_->Read(std::span(skipped).first(want), &got);
  if (result == kErrEndOfStream && got == 0) return kErrShortStream;
  if (failed(result) && result != kErrDataNotAvailable && result != kErrEndOfStream) return result;
  bytesToSkip_ -= static_cast<int64_t>(got);
  return bytesToSkip_ <= 0 ? CreateDriver() : kOk;
}

ZunResult CQlaAsset::preloadStep() {
  if (const ZunResult result = driver_->Pump(); failed(result)) return result;
  const int64_t arrived = received();
  const std::optional<int64_t> end = streamEnd();
  if (driver_->IsEndOfData() || arrived >= preloadBytes_ + facts_.dataStart || (end && arrived >= *end)) {
    return FinishPreload();
  }
  return kOk;
}

ZunResult CQlaAsset::playStep() {
  if (channelIdle()) {
    FinishPlayback();
    return kOk;
  }
  return driver_ ? driver_->Pump() : kOk;
}

bool CQlaAsset::channelIdle() { return channel_ == 0 || sound_->IsChannelPlaying(channel_) != kOk; }

// Timing and errors.

int64_t CQlaAsset::GetCurrentTime(bool& finished) {
  finished = state_ == MemberState::Finished;
  if (state_ != MemberState::Playing && state_ != MemberState::Paused) return 0;
  if (channelIdle()) {
    finished = true;
    return 0;
  }
  int64_t milliseconds = 0;
  if (const ZunResult result = sound_->GetChannelInfo(channel_, milliseconds); failed(result)) {
    SetError(result);
    return 0;
  }
  return milliseconds;
}

double CQlaAsset::GetDuration() const {
  return description_.iFrameRate > 0 ? double(description_.iNumFrames) / double(description_.iFrameRate) : 0.0;
}

double CQlaAsset::GetPercentPlayed() {
  bool finished = false;
  const int64_t time = GetCurrentTime(finished);
  if (finished) return 100;
  const double seconds = GetDuration();
  return time == 0 || seconds <= 0 ? 0 : double(time) / 10 / seconds;
}

double CQlaAsset::GetPercentStreamed() {
  switch (state_) {
    case MemberState::Preloading:
    case MemberState::Ready:
    case MemberState::Playing:
    case MemberState::Paused:
    case MemberState::Finished:
    case MemberState::ReadingCues:
    case MemberState::SkippingToData: break;
    default: return 0;
  }
  const double arrived = double(received());
  const std::optional<int64_t> end = streamEnd();
  const double seconds = GetDuration();
  // A stream that gives neither its length nor its duration has no total yet: what comes before its audio is no
  // measure of it.
  double total = end ? double(*end) : seconds > 0 ? double(facts_.dataStart) + seconds * double(facts_.bitRate / 8) : 0;
  if (total <= 0) total = kUnknownTotal;
  return arrived * 100 / total;
}

int64_t CQlaAsset::GetStateCode() {
  switch (state_) {
    case MemberState::ReadingHeader:
    case MemberState::ReadingCues:
    case MemberState::SkippingToData: return int64_t(MemberState::Preloading);
    default: return int64_t(state_);
  }
}

int64_t CQlaAsset::GetError() const {
  if (state_ != MemberState::Error) return 0;
  const ErrorRow* row = errorRow(lastError_);
  return row ? row->errorClass : kUnlistedClass;
}

std::string CQlaAsset::GetErrorString() const {
  if (state_ != MemberState::Error) return messageText(kErrorTable[0].message);
  const ErrorRow* row = errorRow(lastError_);
  return fmt::format("{}. {:x}.", messageText(row ? row->message : kUnlistedMessage), uint32_t(lastError_));
}

}  // namespace ruvi::qla
