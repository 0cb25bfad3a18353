/*
 * Runs a sound filter over a source stream and hands out its output as a stream of its own. Read
 * lends its buffer to the object and calls the filter's Process, which delivers through Write on
 * the same object; Write drops, resamples or copies the bytes and moves the shared counters on.
 * The stream needs init, then Open, before it can be read. After a seek, skip_ holds the output
 * still to be dropped, and the resampler's state carries over from one Write to the next.
 */
#include "sound/streams/filter_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/base/clock.h"
#include "sound/formats/format_dict.h"
#include "sound/formats/sound_ids.h"

namespace ruvi {

namespace {

// A read that has run longer than this after a Process call gives what it has, so a slow filter
// cannot hold its caller for the whole buffer.
constexpr uint32_t kReadTimeLimitMs = 250;
constexpr int kCallsWithoutProgress = 3;
constexpr int kFractionBits = 16;
constexpr int64_t kOne = int64_t{1} << kFractionBits;

// Samples as the converting streams hold them: 8 bits unsigned, wider ones signed in our byte order.
template <size_t Width>
struct Sample {
  // Eight-bit samples come out as 0 to 255 with silence at 128. Three bytes are put in the top of
  // a 32-bit word and shifted down again, which extends the sign: FF FF FF gives -1. The memcpy is
  // there because a sample may lie at an odd address.
  static int32_t load(const uint8_t* at) {
    if constexpr (Width == 1) {
      return at[0];
    } else if constexpr (Width == 2) {
      int16_t value;
      std::memcpy(&value, at, 2);
      return value;
    } else if constexpr (Width == 3) {
      return static_cast<int32_t>(static_cast<uint32_t>(at[0]) << 8 | static_cast<uint32_t>(at[1]) << 16 |
                                  static_cast<uint32_t>(at[2]) << 24) >>
             8;
    } else {
      int32_t value;
      std::memcpy(&value, at, 4);
      return value;
    }
  }
  // Narrows without clamping. That is enough for interpolated values, which lie between two
  // samples of the same width.
  static void store(uint8_t* at, int64_t value) {
    if constexpr (Width == 1) {
      at[0] = static_cast<uint8_t>(value);
    } else if constexpr (Width == 2) {
      const auto narrow = static_cast<int16_t>(value);
      std::memcpy(at, &narrow, 2);
    } else if constexpr (Width == 3) {
      const auto bits = static_cast<uint32_t>(value);
      at[0] = static_cast<uint8_t>(bits);
      at[1] = static_cast<uint8_t>(bits >> 8);
      at[2] = static_cast<uint8_t>(bits >> 16);
    } else {
      const auto narrow = static_cast<int32_t>(value);
      std::memcpy(at, &narrow, 4);
    }
  }
};

// References to the stream's own members, so that what one block leaves behind is there for the
// next.
struct ResampleState {
  std::vector<int32_t>& previous;
  uint32_t& fraction;
  uint64_t& carry;
};

// Linear interpolation between neighbouring frames in 16.16 fixed point. The output at index i and fraction f lies f
// past the frame before input frame i; the one before frame 0 is the last frame of the previous block.
template <size_t Width>
void resampleFrames(ByteSpan input, MutableByteSpan output, size_t channels, uint64_t step, ResampleState state,
                    size_t& consumed, size_t& produced) {
  using S = Sample<Width>;
  const size_t frameBytes = Width * channels;
  const size_t frames = input.size() / frameBytes;
  const size_t capacity = output.size() / frameBytes;
  consumed = produced = 0;
  // The loop below writes a frame before it tests for room, and frames - 1 would wrap on an empty
  // input.
  if (frames == 0 || capacity == 0) return;
  const uint8_t* in = input.data();
  auto last = [&](size_t frame) {
    for (size_t c = 0; c < channels; ++c) state.previous[c] = S::load(in + frame * frameBytes + c * Width);
  };
  // The step reached past this whole block. It is consumed without output, and its last frame is
  // kept for the next: a carry of 5 over a block of 2 frames leaves 3.
  if (state.carry >= frames) {
    state.carry -= frames;
    last(frames - 1);
    consumed = frames * frameBytes;
    return;
  }
  uint64_t index = state.carry;
  uint64_t fraction = state.fraction;
  uint8_t* out = output.data();
  // With a step of 32768, a previous sample of 0 and the input 100, 200, this gives 0, 50, 100,
  // 150. The index is then 2, the input is used up, and 200 becomes the previous sample.
  while (true) {
    const uint8_t* high = in + index * frameBytes;
    for (size_t c = 0; c < channels; ++c) {
      const int64_t low = index == 0 ? state.previous[c] : S::load(high - frameBytes + c * Width);
      int64_t product = (S::load(high + c * Width) - low) * static_cast<int64_t>(fraction);
      // A right shift rounds down, so negative products are raised first to round towards zero as
      // positive ones do: a difference of -3 at one half gives -1, not -2.
      if (product < 0) product += kOne - 1;
      S::store(out + c * Width, low + (product >> kFractionBits));
    }
    out += frameBytes;
    ++produced;
    const uint64_t position = (index << kFractionBits) + fraction + step;
    index = position >> kFractionBits;
    fraction = position & (kOne - 1);
    if (index >= frames || produced == capacity) break;
  }
  state.fraction = static_cast<uint32_t>(fraction);
  // Input used up: what the index overshot is carried into the next block. Three frames at a step
  // of two end at index 4, which leaves a carry of 1.
  if (index >= frames) {
    last(frames - 1);
    state.carry = index - frames;
    consumed = frames * frameBytes;
  } else {
    // Output full: the frame at index is not consumed and must be the first of the next input. At
    // index 0 the previous frame still holds, and only the fraction has moved.
    if (index > 0) last(index - 1);
    state.carry = 0;
    consumed = index * frameBytes;
  }
  produced *= frameBytes;
}

}  // namespace

// End answers a Begin that succeeded, so a stream that was never opened, or is already closed,
// does not call it.
CSoundFilterStream::~CSoundFilterStream() {
  if (open_ && filter_) filter_->End(source_.get(), this);
}

ZunResult CSoundFilterStream::init(Ref<RegistryDict> source, Ref<IZunStream> sourceStream, Ref<IZunSoundFilter> filter,
                                   int64_t bitsPerSample, int64_t channels, Ref<RegistryDict> destination,
                                   double ratio) {
  sourceDict_ = std::move(source);
  source_ = std::move(sourceStream);
  filter_ = std::move(filter);
  destinationDict_ = std::move(destination);
  atEnd_ = false;
  bits_ = bitsPerSample;
  // At least one channel keeps the frame size from being zero, and a ratio of zero or less means
  // no resampling.
  channels_ = std::max<int64_t>(channels, 1);
  ratio_ = ratio > 0 ? ratio : 1.0;
  try {
    previous_.assign(static_cast<size_t>(channels_), bits_ == 8 ? 128 : 0);
  } catch (const std::exception&) {
    return kErrOutOfMemory;
  }
  return kOk;
}

void CSoundFilterStream::resetResampler() {
  std::fill(previous_.begin(), previous_.end(), bits_ == 8 ? 128 : 0);
  fraction_ = 0;
  carry_ = 0;
}

// After a seek the first output lies between the frame before the source's new place and the one at it, as it would
// in a stream read through to there; the frame the resampler last saw lies elsewhere, and silence in its place would
// be a click at every loop of a sound at a rate not the output's. The source goes back one frame, which the first step
// passes over and keeps as the frame before the next, so that a source that decodes does so only as it is read.
void CSoundFilterStream::takeFrameBeforeSource() {
  resetResampler();
  const auto frameBytes = static_cast<int64_t>((bits_ + 7) / 8 * channels_);
  int64_t at = 0;
  // Without resampling no earlier frame is needed. At the very start there is none, and the
  // silence just set stands in for it.
  if (ratio_ == 1.0 || failed(source_->GetPos(at)) || at < frameBytes) return;
  if (succeeded(source_->SetPos(at - frameBytes))) {
    carry_ = 1;
  } else {
    (void)source_->SetPos(at);
  }
}

ZunResult CSoundFilterStream::Open(StreamMode, StreamSettings) {
  if (open_) return kErrStreamAlreadyOpen;
  if (!filter_ || !source_ || !sourceDict_ || !destinationDict_) return kErrNoSource;
  // The stream counts as open only once Begin has succeeded; after a failure neither Close nor the
  // destructor calls End.
  if (const ZunResult result = filter_->Begin(*sourceDict_, *source_, *destinationDict_, *this); failed(result)) {
    return result;
  }
  open_ = true;
  return kOk;
}

ZunResult CSoundFilterStream::Close() {
  if (!open_) return kErrStreamNotOpen;
  // Cleared first, so that the stream is closed even when End reports a failure.
  open_ = false;
  return filter_->End(source_.get(), this);
}

ZunResult CSoundFilterStream::Read(MutableByteSpan buffer, size_t* count) {
  if (count) *count = 0;
  if (!open_) return kErrStreamNotOpen;
  if (atEnd_) return kErrEndOfStream;
  const size_t frameBytes = static_cast<size_t>(std::max<int64_t>(1, (bits_ + 7) / 8 * channels_));
  destination_ = buffer.data();
  delivered_ = 0;
  // Cut to whole frames: with 4-byte frames a buffer of 1023 bytes takes 1020.
  wanted_ = buffer.size() < frameBytes ? buffer.size() : buffer.size() - buffer.size() % frameBytes;

  ZunResult outcome = kOk;
  const uint32_t began = time_Milliseconds();
  int idleCalls = 0;
  while (wanted_ > 0) {
    const size_t before = delivered_;
    const int64_t skipBefore = skip_;
    const ZunResult result = filter_->Process(*source_, *this);
    if (result == kErrDataNotAvailable) {
      // The source is still arriving: what was made is given, with that answer, so that the reader waits for more.
      outcome = result;
      break;
    }
    if (result == kErrSoundExhausted) {
      atEnd_ = true;
      break;
    }
    // A full stream is the normal end of a read when nothing more is wanted; with room left it is
    // passed on as an error.
    if (result == kErrStreamFull) {
      if (wanted_ == 0) break;
      outcome = result;
      break;
    }
    if (result != kOk && result != kErrNothingYet) {
      outcome = result;
      break;
    }
    // Less than a frame of room is left, which another call could not fill.
    if (result == kOk && wanted_ < frameBytes) break;
    // Output dropped to reach a place sought is progress too: a filter that cannot seek decodes its way there.
    idleCalls = delivered_ == before && skip_ == skipBefore ? idleCalls + 1 : 0;
    if (idleCalls >= kCallsWithoutProgress) break;
    // Unsigned subtraction stays right when the millisecond clock wraps round.
    if (time_Milliseconds() - began > kReadTimeLimitMs) break;
  }
  // The end is told only by a read that delivered nothing. If the last samples came with it, this
  // read succeeds and the next one answers from atEnd_.
  if (outcome == kOk && delivered_ == 0 && atEnd_) outcome = kErrEndOfStream;
  // The buffer belongs to the caller, so from here on Write refuses output until the next read.
  destination_ = nullptr;
  position_ += static_cast<int64_t>(delivered_);
  // A caller that passes no count could not see a short read, so it gets an end of stream instead.
  if (count) {
    *count = delivered_;
  } else if (outcome == kOk && delivered_ < buffer.size()) {
    outcome = kErrEndOfStream;
  }
  return outcome;
}

ZunResult CSoundFilterStream::ReadAhead(MutableByteSpan, size_t* count) {
  if (count) *count = 0;
  return kOk;
}

ZunResult CSoundFilterStream::resample(ByteSpan input, MutableByteSpan output, size_t& consumed, size_t& produced) {
  const auto channels = static_cast<size_t>(channels_);
  // Input frames per output frame in 16.16: a ratio of 2.0 gives 32768, half a frame.
  const auto step = static_cast<uint64_t>(1.0 / ratio_ * static_cast<double>(kOne));
  const ResampleState state{previous_, fraction_, carry_};
  switch ((bits_ + 7) / 8) {
    case 1: resampleFrames<1>(input, output, channels, step, state, consumed, produced); return kOk;
    case 2: resampleFrames<2>(input, output, channels, step, state, consumed, produced); return kOk;
    case 3: resampleFrames<3>(input, output, channels, step, state, consumed, produced); return kOk;
    case 4: resampleFrames<4>(input, output, channels, step, state, consumed, produced); return kOk;
    default: return kErrNotImplemented;
  }
}

// Called by the filter from within Process. It may take less than it is offered, and the count
// tells the filter how much of its input is done with.
ZunResult CSoundFilterStream::Write(ByteSpan bytes, size_t* count) {
  if (count) *count = 0;
  if (!destination_) return kErrStreamPosition;
  if (wanted_ == 0) return kErrStreamFull;
  // Without resampling, bytes to skip are taken straight from the input, however many there are.
  size_t dropped = 0;
  if (ratio_ == 1.0 && skip_ > 0) {
    dropped = static_cast<size_t>(std::min<int64_t>(skip_, static_cast<int64_t>(bytes.size())));
    skip_ -= static_cast<int64_t>(dropped);
    bytes = bytes.subspan(dropped);
  }
  size_t consumed = 0;
  size_t produced = 0;
  if (ratio_ == 1.0) {
    consumed = produced = std::min(bytes.size(), wanted_);
    std::memcpy(destination_, bytes.data(), produced);
  } else if (const ZunResult result = resample(bytes, {destination_, wanted_}, consumed, produced); failed(result)) {
    return result;
  }
  // The bytes to skip are counted in output, so when resampling they can be dropped only after
  // they are made. With 10 to skip and 16 produced, the last 6 move to the front and only they
  // count as delivered.
  if (skip_ > 0) {
    const auto skipped = static_cast<size_t>(std::min<int64_t>(skip_, static_cast<int64_t>(produced)));
    std::memmove(destination_, destination_ + skipped, produced - skipped);
    skip_ -= static_cast<int64_t>(skipped);
    produced -= skipped;
  }
  wanted_ -= produced;
  delivered_ += produced;
  destination_ += produced;
  // Dropped input counts as taken: of 300 bytes with 100 to skip and 150 wanted, 250 are reported.
  if (count) *count = consumed + dropped;
  return kOk;
}

ZunResult CSoundFilterStream::GetPos(int64_t& position) {
  position = position_;
  return kOk;
}

ZunResult CSoundFilterStream::SetPos(int64_t position) {
  if (position == position_) return kOk;
  if (position < 0) return kErrStreamPosition;
  if (!open_) return kErrStreamNotOpen;
  int64_t skip = 0;
  // The filter is asked first. It moves the source itself and says in skip how much output lies
  // before the place sought; kErrNotImplemented leads to the slower way below.
  const ZunResult result = filter_->Seek(position, *source_, *this, skip);
  if (result != kErrNotImplemented) {
    if (succeeded(result)) {
      skip_ = skip;
      // Must follow the seek, because it starts from where the filter has left the source.
      takeFrameBeforeSource();
      position_ = position;
      atEnd_ = false;
    }
    return result;
  }
  if (position > position_) {
    skip_ = position - position_;
  } else {
    // Going back without a seek means starting again: the filter is ended, the source rewound and
    // the filter begun afresh, since its state belongs to the old place.
    filter_->End(source_.get(), this);
    if (const ZunResult moved = source_->SetPos(0); failed(moved)) return moved;
    atEnd_ = false;
    resetResampler();
    if (const ZunResult begun = filter_->Begin(*sourceDict_, *source_, *destinationDict_, *this); failed(begun)) {
      // Begin failed, so there is nothing for a later Close or the destructor to end.
      open_ = false;
      return begun;
    }
    // Output now restarts at zero, so everything before the place sought is decoded and dropped by
    // the reads that follow.
    skip_ = position;
  }
  position_ = position;
  atEnd_ = false;
  return kOk;
}

ZunResult CSoundFilterStream::GetEnd(int64_t& end) {
  // The size is the one stated in the destination's description, so it can be asked of a closed
  // stream too.
  if (!destinationDict_) return kErrNoSource;
  return destinationDict_->Get(key::kSoundSize, end);
}

ZunResult CSoundFilterStream::GetModeAndSettings(StreamMode& mode, StreamSettings& settings) {
  mode = StreamMode::Read;
  settings = StreamSettings::Sequential;
  return kOk;
}

}  // namespace ruvi
