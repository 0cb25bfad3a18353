// One sound of a sound object's play list as it is read out to its channel: from the start time, the loop region as
// many times as the loop count says, then on to the end time. Times are milliseconds of the sound; a sound whose data
// ends early has its end, and the loop points beyond it, pulled in to where the data ended. The first part of the
// sound is preloaded into a block, a step at a time, so that playback can start without waiting for the decoder;
// a restart hands the block out again.
#pragma once

#include <utility>
#include <vector>

#include "interfaces/script_value.h"
#include "interfaces/sound_description.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

struct QueueItem {
  SoundDescription description;  // of the samples that `stream` reads
  Ref<IZunStream> stream;
  double startTime = 0;
  double loopStartTime = 0;
  int64_t loopCount = 1;  // 0 repeats the loop for ever; 1 plays the sound once
  double loopEndTime = 0;
  double endTime = 0;
  double rateShift = 0;     // semitones
  int64_t preloadTime = 0;  // ms of the sound kept in memory before it plays
  int64_t sourceRate = 0;   // frames a second of the samples before `stream` converts them; 0 when it does not
  ScriptValue member;
};

// The byte of a sound time in samples of the format, rounded up to a whole frame, and the time of a byte: the reads
// go round a loop at whole frames.
int64_t snd_ByteOfTime(const SoundDescription& format, double milliseconds);
double snd_TimeOfByte(const SoundDescription& format, int64_t byte);
// The frames of the item's format that a pass of its loop lasts. Samples converted from another rate go round the
// whole frames of their own, which may end part of the way through a frame of the queue: their passes then take a
// frame more or less in turn, so that on average each lasts as long as the frames it goes round.
double snd_LoopFrames(const QueueItem& item);

class CSoundBuffer {
 public:
  explicit CSoundBuffer(QueueItem item);

  // Positions the stream at the start and makes the block.
  ZunResult Preload();
  // Reads the next step into the block: false once the preload is complete.
  bool PreloadMore();
  // True when the block holds all that the preload reads, so that PreloadMore would read nothing more.
  bool preloaded() const;
  // Fills as much of the span as the sound gives; kErrEndOfStream once it has ended and nothing was read.
  ZunResult Read(MutableByteSpan into, size_t& count);
  // The sound time of the next byte to be read.
  double SourceTime() const;
  ZunResult Restart();
  // The stream byte of the next byte to be handed out.
  int64_t GetPos() const { return position_ - waiting_; }
  ZunResult SetPos(int64_t position);
  // The byte of a sound time, rounded up to a whole frame.
  int64_t byteOf(double milliseconds) const;

  const QueueItem& item() const { return item_; }
  // True once after the reads found the data ending before the end time and pulled the times in.
  bool takeRealEnd() { return std::exchange(realEndMarked_, false); }
  int64_t loopsLeft() const { return loopsLeft_; }
  // The passes through the loop region that the reads still make, this one included; 1 for the last.
  void setLoopsLeft(int64_t passes) { loopsLeft_ = passes; }
  void breakLoop() {
    item_.loopCount = loopsLeft_ = 1;
    loopBroken_ = true;
  }
  // Breaks the loop and goes on reading from the stream byte given, which the reads reach after going back to the loop
  // start `passesRead` times.
  ZunResult breakLoopAt(int64_t position, int64_t passesRead) {
    breakLoop();
    passesRead_ = passesRead;
    return SetPos(position);
  }
  // How many times the loop has been read, for a loop broken while it was being read; 0 for any other sound.
  int64_t brokenLoopPlays() const { return loopBroken_ ? passesRead_ + 1 : 0; }

 private:
  double timeOf(int64_t byte) const;
  // The bytes that the next PreloadMore reads: 0 once the preload is complete.
  size_t preloadStep() const;
  int64_t passStart(int64_t loopEnd) const;
  void markRealEnd();

  QueueItem item_;
  int64_t loopsLeft_;
  int64_t position_ = 0;        // in the stream, of the next byte read from it
  std::vector<uint8_t> block_;  // the preloaded start; its size is what it holds
  size_t capacity_ = 0;
  size_t step_ = 0;
  int64_t waiting_ = 0;     // preloaded bytes not yet handed out: the last ones of the block
  int64_t passesRead_ = 0;  // times the reads went back to the loop start since the sound started
  bool loopBroken_ = false;
  bool realEndMarked_ = false;
};

}  // namespace ruvi
