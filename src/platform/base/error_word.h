// The last-error word of streams, files and codecs. It keeps the most important code posted since it was last
// taken: 1 to 99 outrank the higher codes, and among equals the first stays.
#pragma once

#include <cstdint>

namespace ruvi {

enum class ErrorWord : int32_t {
  None = 0,
  NotPermitted = 101,  // not readable, or not writable
  NoMemory = 102,
  NotFound = 103,
  EndOfData = 104,
  TransferFailed = 105,
  BadData = 107,
  UnknownKind = 108,
  StillArriving = 109,
  Absent = 117,
};

void err_Post(ErrorWord code);
ErrorWord err_Peek();
ErrorWord err_Take();

}  // namespace ruvi
