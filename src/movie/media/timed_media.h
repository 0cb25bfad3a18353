// What film loops, movie members and digital videos have in common: a rectangle and a word of options.
#pragma once

#include "movie/member/media_message.h"

namespace ruvi {

enum TimedFlag : uint32_t {
  kTimedCentered = 0x01,
  kTimedScaled = 0x02,  // rather than cropped
  kTimedPalettes = 0x04,
  kTimedSound = 0x08,
  kMovieRunsScripts = 0x10,
  kLoopPlaysOnce = 0x20,  // film loops and movies
  kVideoLoops = 0x10,
  kVideoDirectToStage = 0x20,
  kVideoHasController = 0x40,
  kVideoPausedAtStart = 0x100,
  kVideoHidden = 0x200,
  kVideoPreloads = 0x400,
};

struct TimedData {
  GfxRect rect;
  uint32_t flags = kTimedCentered | kTimedScaled | kTimedSound;

  bool has(TimedFlag flag) const { return (flags & flag) != 0; }
};

// Answers the messages about type data and properties, and gives all others their default answers.
bool handleTimedMessage(MediaMessage& message, TimedData& data);

}  // namespace ruvi
