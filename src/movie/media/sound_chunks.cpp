/*
 * Converts an uncompressed sound between its stored chunks and the description, samples and cue
 * points used in memory. The reading and the writing of the header walk the same tables of member
 * pointers, which keeps the two in step. The header has to be read before the samples, because
 * snd_ReadSamples needs its sample width and frame size and then trims it to the bytes that are
 * present. Cue points stand apart from both.
 */
#include "movie/media/sound_chunks.h"

#include <algorithm>

#include "platform/text/text.h"

namespace ruvi {
namespace {

using Word = int64_t SoundDescription::*;
using Sound = SoundDescription;

// The order is that of the file: thirteen words, 52 bytes, ahead of the compression type. Moving
// or adding an entry changes the format for reading and writing alike.
constexpr Word kPositionWords[] = {
    &Sound::iOffset,        &Sound::iSize,
    &Sound::iPlaybackStart, &Sound::iPlaybackStartFrame,
    &Sound::iLoopStart,     &Sound::iLoopStartFrame,
    &Sound::iLoopEnd,       &Sound::iLoopEndFrame,
    &Sound::iPlaybackEnd,   &Sound::iPlaybackEndFrame,
    &Sound::iNumFrames,     &Sound::iFrameRate,
    &Sound::iByteRate,
};
constexpr Word kSampleWords[] = {&Sound::iBitsPerSample, &Sound::iBytesPerSample, &Sound::iNumChannels,
                                 &Sound::iBytesPerFrame};
// Values in bytes, limited by the length of the samples; the table after it holds values in
// frames, limited by the whole frames that fit.
constexpr Word kByteCounts[] = {&Sound::iSize, &Sound::iLoopStart, &Sound::iLoopEnd, &Sound::iPlaybackEnd};
constexpr Word kFrameCounts[] = {&Sound::iNumFrames, &Sound::iPlaybackStartFrame, &Sound::iLoopStartFrame,
                                 &Sound::iLoopEndFrame, &Sound::iPlaybackEndFrame};

constexpr size_t kCueNameSize = 32;
// A four-byte time and 32 bytes of name make 36 bytes for each record.
constexpr size_t kCueRecordSize = sizeof(int32_t) + kCueNameSize;

}  // namespace

std::optional<SoundDescription> readSoundHeader(ByteSpan chunk) {
  ByteReader in(chunk);
  SoundDescription sound;
  for (const Word word : kPositionWords) sound.*word = in.i32();
  sound.iCompressionType = readZunId(in);
  for (const Word word : kSampleWords) sound.*word = in.i32();
  sound.SampleType = readZunId(in);
  if (!in.ok()) return std::nullopt;

  // Some files have the ends of the loop and of the playback the wrong way round.
  if (sound.iPlaybackEndFrame < sound.iLoopEndFrame && sound.iLoopEndFrame == sound.iNumFrames) {
    // For example, with 1000 frames, a loop end at 1000 and a playback end at 600, the loop ends
    // at 600 afterwards and playback at 1000. Bytes and frames are swapped together so that they
    // still agree.
    std::swap(sound.iLoopEnd, sound.iPlaybackEnd);
    std::swap(sound.iLoopEndFrame, sound.iPlaybackEndFrame);
  }
  // The samples begin their own chunk, so the stored offsets no longer apply. The playback end
  // follows from the frame count, 1000 frames of 4 bytes giving 4000, and the loop end may not lie
  // beyond it.
  sound.iOffset = sound.iPlaybackStart = 0;
  sound.iPlaybackEnd = sound.iNumFrames * sound.iBytesPerFrame;
  sound.iLoopEnd = std::min(sound.iLoopEnd, sound.iPlaybackEnd);
  return sound;
}

Ref<MemHandle> snd_ReadSamples(Bytes chunk, SoundDescription& description) {
  const int64_t size = std::ssize(chunk);
  // Rounds down to whole frames: 4002 bytes in frames of 4 give 1000. The lower bound of 1 avoids
  // dividing by zero when the header has no frame size.
  const int64_t frames = size / std::max<int64_t>(description.iBytesPerFrame, 1);
  for (const Word word : kByteCounts) description.*word = std::clamp<int64_t>(description.*word, 0, size);
  for (const Word word : kFrameCounts) description.*word = std::clamp<int64_t>(description.*word, 0, frames);
  // Needs the clamping above, since iSize must not exceed the chunk when the span is cut.
  snd_SwapSamples(std::span(chunk).first(description.iSize), description.iBitsPerSample);
  return makeRef<MemHandle>(std::move(chunk));
}

std::vector<CueItem> readCuePoints(ByteSpan chunk) {
  ByteReader in(chunk);
  std::vector<CueItem> cuePoints(in.countOf(kCueRecordSize).value_or(0));
  // The braces make the time be read before the name, an order that function arguments would not
  // guarantee. Going through c_str() ends the name at its first zero byte, which drops the
  // padding.
  for (CueItem& cue : cuePoints) cue = {in.i32(), in.text(kCueNameSize).c_str()};
  return cuePoints;
}

Bytes writeSoundHeader(const SoundDescription& description) {
  ByteWriter out;
  for (const Word word : kPositionWords) out.i32(static_cast<int32_t>(description.*word));
  writeZunId(out, description.iCompressionType);
  for (const Word word : kSampleWords) out.i32(static_cast<int32_t>(description.*word));
  writeZunId(out, description.SampleType);
  return out.take();
}

// Reading takes the samples to start the chunk, so what lies before them is left out.
Bytes snd_WriteSamples(ByteSpan data, const SoundDescription& description) {
  // Works on a copy, as the swap must not alter the caller's samples. With 100 bytes, an offset of
  // 10 and a size of 200, 90 bytes are copied and 90 swapped. Bytes beyond iSize are written too,
  // but unswapped, as they are on reading.
  Bytes samples = toBytes(data.subspan(std::clamp<int64_t>(description.iOffset, 0, std::ssize(data))));
  const int64_t size = std::clamp<int64_t>(description.iSize, 0, std::ssize(samples));
  snd_SwapSamples(std::span(samples).first(size), description.iBitsPerSample);
  return samples;
}

Bytes writeCuePoints(std::span<const CueItem> cuePoints) {
  // No cue points give an empty chunk, not a count of zero.
  if (cuePoints.empty()) return {};
  ByteWriter out;
  out.u32(cuePoints.size());
  for (const CueItem& cue : cuePoints) {
    const std::string_view name = txt_Truncate(cue.name, kCueNameSize);
    out.i32(static_cast<int32_t>(cue.milliseconds));
    out.text(name);
    // Fills each name up to its fixed width: five letters are followed by 27 zeros. The name must
    // already be cut to 32 bytes, or this unsigned difference would wrap round.
    out.zeros(kCueNameSize - name.size());
  }
  return out.take();
}

}  // namespace ruvi
