// What can go wrong with a chunk file. Negative numbers come from the file system, the others from the container.
#pragma once

#include <cstdint>

#include "platform/base/result.h"

namespace ruvi {

enum class ChunkError : int32_t {
  None = 0,
  DiskFull = -34,
  Io = -36,
  EndOfFile = -39,
  NotFound = -43,
  Locked = -45,
  Busy = -47,
  NotAContainer = 201,
  WrongState = 202,
  BadIndex = 203,
  FreeChunk = 204,
  BadMap = 205,
  EndOfData = 206,
  NewerVersion = 207,
  Damaged = 208,
  NoMemory = 209,
  NoRoom = 210,
  NoDecompressor = 211,
  StillArriving = 502,
};

// The component result that stands for a container error; numbers without one pass unchanged.
ZunResult rif_ErrorToResult(ChunkError error);

}  // namespace ruvi
