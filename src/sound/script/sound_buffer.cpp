/*
 * Turns the times of a queued sound into whole-frame byte positions and reads the sound out in
 * order, first from the preloaded block and then from the stream, going back at the loop's end
 * while passes remain. Preload or SetPos has to place the stream before the first Read. The stream
 * stands at position_, and waiting_ counts the block's bytes not yet handed out, so the difference
 * of the two is the place the reader has reached. When the data ends early, markRealEnd shortens
 * the times, and later reads go by the shortened ones.
 */
#include "sound/script/sound_buffer.h"

#include <algorithm>
#include <cmath>

namespace ruvi {

namespace {

constexpr double kMillisecondsPerSecond = 1000;
// A preload time from a script is not trusted with memory: a step is at most a second of 32-bit 8-channel sound.
constexpr int64_t kMaxStepBytes = 192000 * 32;

}  // namespace

// The loop count is read from item_, as the parameter has been moved from by then; this relies on
// item_ being declared before loopsLeft_.
CSoundBuffer::CSoundBuffer(QueueItem item) : item_(std::move(item)), loopsLeft_(item_.loopCount) {}

int64_t snd_ByteOfTime(const SoundDescription& format, double milliseconds) {
  const int64_t frameBytes = std::max<int64_t>(format.iBytesPerFrame, 1);
  const auto byte = static_cast<int64_t>(
      std::trunc(milliseconds * static_cast<double>(format.iFrameRate * frameBytes) / kMillisecondsPerSecond));
  // At 44100 frames a second of 4 bytes, 3 ms is 529.2 bytes, cut to 529 and rounded up to 532,
  // which is frame 133.
  return (byte + frameBytes - 1) / frameBytes * frameBytes;
}

double snd_TimeOfByte(const SoundDescription& format, int64_t byte) {
  const double rate = static_cast<double>(format.iFrameRate) * static_cast<double>(format.iBytesPerFrame);
  return rate > 0 ? static_cast<double>(byte) * kMillisecondsPerSecond / rate : 0;
}

// A loop of 1 ms in samples converted from 48000 to 44100 frames a second goes round 48 source
// frames, which last 48 * 44100 / 48000 = 44.1 frames of the queue. Without a conversion the
// length is the whole frames between the two loop points.
double snd_LoopFrames(const QueueItem& item) {
  const SoundDescription& format = item.description;
  const int64_t frameBytes = std::max<int64_t>(format.iBytesPerFrame, 1);
  const double whole =
      static_cast<double>(snd_ByteOfTime(format, item.loopEndTime) - snd_ByteOfTime(format, item.loopStartTime)) /
      static_cast<double>(frameBytes);
  if (item.sourceRate <= 0 || format.iFrameRate <= 0 || item.sourceRate == format.iFrameRate) return whole;
  // A time made from a frame lands back on that frame, whatever its last bits.
  const auto sourceFrame = [&](double milliseconds) {
    return std::ceil(milliseconds * static_cast<double>(item.sourceRate) / kMillisecondsPerSecond - 1e-6);
  };
  const double frames = (sourceFrame(item.loopEndTime) - sourceFrame(item.loopStartTime)) *
                        static_cast<double>(format.iFrameRate) / static_cast<double>(item.sourceRate);
  // Passes shorter than a frame of the queue would go round no frame at all in turn.
  return frames >= 1 ? frames : whole;
}

int64_t CSoundBuffer::byteOf(double milliseconds) const { return snd_ByteOfTime(item_.description, milliseconds); }

double CSoundBuffer::timeOf(int64_t byte) const { return snd_TimeOfByte(item_.description, byte); }

double CSoundBuffer::SourceTime() const { return timeOf(position_ - waiting_); }

// A step is a tenth of the preload time, a whole number of frames; the block holds ten.
ZunResult CSoundBuffer::Preload() {
  constexpr size_t kStepsPerBlock = 10;
  constexpr float kStepsPerMillisecond = 10000;
  const SoundDescription& format = item_.description;
  // Dividing the rate by 10000 gives the frames in a tenth of a millisecond: at 48000 frames of 4
  // bytes, a preload of 1000 ms makes a step of 4 * 4.8 * 1000 = 19200 bytes and a block of
  // 192000. A preload time of 0 leaves both at 0, and the sound is read straight from the stream.
  const auto stepBytes = static_cast<int64_t>(std::trunc(static_cast<double>(format.iBytesPerFrame) *
                                                         static_cast<float>(format.iFrameRate / kStepsPerMillisecond) *
                                                         static_cast<double>(std::max<int64_t>(item_.preloadTime, 0))));
  step_ = static_cast<size_t>(std::clamp<int64_t>(byteOf(timeOf(stepBytes)), 0, kMaxStepBytes));
  capacity_ = step_ * kStepsPerBlock;
  block_.clear();
  waiting_ = 0;
  passesRead_ = 0;
  position_ = byteOf(item_.startTime);
  if (!item_.stream) return kErrStreamNotOpen;
  const ZunResult result = item_.stream->SetPos(position_);
  // With no capacity preloadStep answers 0, so nothing is preloaded from a stream that stands at
  // an unknown place.
  if (failed(result)) capacity_ = 0;
  return result;
}

size_t CSoundBuffer::preloadStep() const {
  // The block grows only while none of it has been handed out. Once Read has used it up and gone
  // on in the stream, bytes added here would no longer follow on from the block's end.
  if (!item_.stream || waiting_ != std::ssize(block_)) return 0;
  // With passes still to come the preload stops at the loop's end, so the block stays one unbroken
  // run of the stream, as Restart needs when it works out where the stream goes on.
  const int64_t stop = loopsLeft_ != 1 ? byteOf(item_.loopEndTime) : byteOf(item_.endTime);
  return static_cast<size_t>(
      std::clamp<int64_t>(stop - position_, 0, static_cast<int64_t>(std::min(step_, capacity_ - block_.size()))));
}

bool CSoundBuffer::preloaded() const { return preloadStep() == 0; }

bool CSoundBuffer::PreloadMore() {
  const size_t wanted = preloadStep();
  if (wanted == 0) return false;
  const size_t held = block_.size();
  block_.resize(held + wanted);
  size_t got = 0;
  const ZunResult result = item_.stream->Read(MutableByteSpan(block_.data() + held, wanted), &got);
  // The block's size stands for what it holds, so the part that the read did not fill is cut off,
  // or it would be handed out as sound.
  block_.resize(held + got);
  position_ += static_cast<int64_t>(got);
  waiting_ += static_cast<int64_t>(got);
  if (failed(result) && got == 0) markRealEnd();
  return got > 0 && succeeded(result);
}

ZunResult CSoundBuffer::SetPos(int64_t position) {
  const int64_t frameBytes = std::max<int64_t>(item_.description.iBytesPerFrame, 1);
  // The block keeps its bytes for a later Restart but is passed over until then. The loop counters
  // are left alone: a caller that moves to another pass sets them itself.
  waiting_ = 0;
  position_ = (std::max<int64_t>(position, 0) + frameBytes - 1) / frameBytes * frameBytes;
  return item_.stream ? item_.stream->SetPos(position_) : kErrStreamNotOpen;
}

// The block is handed out again before the stream is read on from where the block ends.
ZunResult CSoundBuffer::Restart() {
  // After breakLoop the item's own count is 1, so a broken loop stays broken through a restart.
  loopsLeft_ = item_.loopCount;
  passesRead_ = 0;
  waiting_ = std::ssize(block_);
  position_ = byteOf(item_.startTime) + waiting_;
  return item_.stream ? item_.stream->SetPos(position_) : kErrStreamNotOpen;
}

// Pass n goes round the frames that n passes take less those that the n - 1 before took, back from the loop's end.
int64_t CSoundBuffer::passStart(int64_t loopEnd) const {
  const double frames = snd_LoopFrames(item_);
  const auto framesBy = [&](int64_t passes) { return std::floor(frames * static_cast<double>(passes) + 1e-6); };
  // With 44.1 frames a pass, the first nine passes take 44 frames each, 396 in all, and the tenth
  // takes 441 - 396 = 45, so the fractions do not add up to a drift.
  const auto taken = static_cast<int64_t>(framesBy(passesRead_) - framesBy(passesRead_ - 1));
  return std::max<int64_t>(loopEnd - taken * std::max<int64_t>(item_.description.iBytesPerFrame, 1), 0);
}

void CSoundBuffer::markRealEnd() {
  realEndMarked_ = true;
  item_.endTime = timeOf(position_);
  // The order matters, as each time is held to the one just corrected: with data ending at 600 ms,
  // a loop from 700 to 900 ms shrinks to an empty one at 600.
  item_.loopEndTime = std::min(item_.loopEndTime, item_.endTime);
  item_.loopStartTime = std::min(item_.loopStartTime, item_.loopEndTime);
  item_.startTime = std::min(item_.startTime, item_.loopStartTime);
}

ZunResult CSoundBuffer::Read(MutableByteSpan into, size_t& count) {
  count = 0;
  // What is left of the block is handed out by itself, even if it fills less than the span; the
  // next call goes on in the stream.
  if (waiting_ > 0) {
    const auto from = static_cast<size_t>(std::ssize(block_) - waiting_);
    count = std::min(static_cast<size_t>(waiting_), into.size());
    std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(from), count, into.begin());
    waiting_ -= static_cast<int64_t>(count);
    return kOk;
  }
  if (!item_.stream) return kErrEndOfStream;
  // Set when the reads go back and cleared by the first bytes that follow. Reaching the loop's end
  // with it still set means that a whole pass gave nothing, and the loop is given up.
  bool wrappedEmpty = false;
  while (count < into.size()) {
    // Worked out afresh on each turn, because markRealEnd may have moved both ends on the turn
    // before.
    const int64_t loopEnd = byteOf(item_.loopEndTime);
    const int64_t end = byteOf(item_.endTime);
    const bool passesRemain = loopsLeft_ != 1;
    if (passesRemain && position_ >= loopEnd) {
      // The loop wraps; a loop that holds no data would wrap for ever.
      if (loopEnd <= byteOf(item_.loopStartTime) || wrappedEmpty) {
        loopsLeft_ = 1;
        continue;
      }
      if (loopsLeft_ > 1) --loopsLeft_;
      ++passesRead_;
      position_ = passStart(loopEnd);
      if (const ZunResult result = item_.stream->SetPos(position_); failed(result)) return result;
      wrappedEmpty = true;
      continue;
    }
    const int64_t stop = passesRemain ? loopEnd : end;
    if (position_ >= stop) break;
    const size_t wanted =
        static_cast<size_t>(std::min<int64_t>(stop - position_, static_cast<int64_t>(into.size() - count)));
    size_t got = 0;
    const ZunResult result = item_.stream->Read(into.subspan(count, wanted), &got);
    position_ += static_cast<int64_t>(got);
    count += got;
    if (got > 0) wrappedEmpty = false;
    // A read that succeeds with no bytes counts as the end too. An end that comes along with bytes
    // is not acted on yet: the next turn reads again and marks the end once nothing comes.
    if (result == kErrEndOfStream || (succeeded(result) && got == 0)) {
      if (got > 0) continue;
      markRealEnd();
      if (!passesRemain) break;
      // With passes left, the next turn takes the pulled-in loop end as the place to go back from.
      continue;
    }
    // Bytes read before the failure are already in count and position_, so the caller can keep
    // them and a later call goes on after them.
    if (failed(result)) return result;
  }
  return count > 0 ? kOk : kErrEndOfStream;
}

}  // namespace ruvi
