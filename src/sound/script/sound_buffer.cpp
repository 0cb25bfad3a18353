#include "sound/script/sound_buffer.h"

#include <algorithm>
#include <cmath>

namespace ruvi {

namespace {

constexpr double kMillisecondsPerSecond = 1000;

}  // namespace

CSoundBuffer::CSoundBuffer(QueueItem item) : item_(std::move(item)), loopsLeft_(item_.loopCount) {}

int64_t CSoundBuffer::byteOf(double milliseconds) const {
  const SoundDescription& format = item_.description;
  const int64_t frameBytes = std::max<int64_t>(format.iBytesPerFrame, 1);
  const auto byte = static_cast<int64_t>(
      std::trunc(milliseconds * static_cast<double>(format.iFrameRate * frameBytes) / kMillisecondsPerSecond));
  return (byte + frameBytes - 1) / frameBytes * frameBytes;
}

double CSoundBuffer::timeOf(int64_t byte) const {
  const SoundDescription& format = item_.description;
  const double rate = static_cast<double>(format.iFrameRate) * static_cast<double>(format.iBytesPerFrame);
  return rate > 0 ? static_cast<double>(byte) * kMillisecondsPerSecond / rate : 0;
}

double CSoundBuffer::SourceTime() const { return timeOf(position_); }

ZunResult CSoundBuffer::Preload() {
  position_ = byteOf(item_.startTime);
  return item_.stream ? item_.stream->SetPos(position_) : kErrStreamNotOpen;
}

ZunResult CSoundBuffer::SetPos(int64_t position) {
  position_ = std::max<int64_t>(position, 0);
  return item_.stream ? item_.stream->SetPos(position_) : kErrStreamNotOpen;
}

ZunResult CSoundBuffer::Restart() {
  loopsLeft_ = item_.loopCount;
  return Preload();
}

void CSoundBuffer::markRealEnd() {
  item_.endTime = timeOf(position_);
  item_.loopEndTime = std::min(item_.loopEndTime, item_.endTime);
  item_.loopStartTime = std::min(item_.loopStartTime, item_.loopEndTime);
  item_.startTime = std::min(item_.startTime, item_.loopStartTime);
}

ZunResult CSoundBuffer::Read(MutableByteSpan into, size_t& count) {
  count = 0;
  if (!item_.stream) return kErrEndOfStream;
  bool wrappedEmpty = false;
  while (count < into.size()) {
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
      position_ = byteOf(item_.loopStartTime);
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
    if (result == kErrEndOfStream || (succeeded(result) && got == 0)) {
      if (got > 0) continue;
      markRealEnd();
      if (!passesRemain) break;
      continue;
    }
    if (failed(result)) return result;
  }
  return count > 0 ? kOk : kErrEndOfStream;
}

}  // namespace ruvi
