/*
 * Implements the byte transfer for strings in memory and for procedures that merely count. Each
 * operator() branches on the verb, which also decides what data points at. The caller holds the
 * position and passes it by reference, and the objects keep none of their own, so SetPosition just
 * answers kSteOk. The helpers of SteFileProc fill in the arguments that a verb does not use.
 */
#include "styledtext/formats/file_proc.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <string_view>

namespace ruvi {

// The length is a copy, so after a short read the caller learns the count from how far the
// position moved.
int16_t SteFileProc::transfer(void* data, int64_t& position, int64_t length) {
  return (*this)(data, SteFileVerb::Transfer, position, length);
}

int16_t SteFileProc::endPosition(int64_t& end) {
  int64_t position = 0;
  int64_t length = 0;
  return (*this)(&end, SteFileVerb::EndPosition, position, length);
}

int16_t SteFileProc::setPosition(int64_t position) {
  int64_t length = 0;
  return (*this)(nullptr, SteFileVerb::SetPosition, position, length);
}

int16_t SteMemoryReader::operator()(void* data, SteFileVerb verb, int64_t& position, int64_t& length) {
  const auto size = static_cast<int64_t>(source_.size());
  switch (verb) {
    case SteFileVerb::EndPosition: *static_cast<int64_t*>(data) = size; return kSteOk;
    case SteFileVerb::SetFileNumber: *static_cast<std::string_view*>(data) = source_; return kSteOk;
    case SteFileVerb::Transfer:
    case SteFileVerb::TransferMemRef: {
      if (position < 0 || length < 0) return kSteFileError;
      // With 10 bytes, position 8 and length 5, two bytes are moved, the position becomes 10, the
      // length 2 and the answer kSteEndOfSource.
      const int64_t count = position >= size ? 0 : std::min(length, size - position);
      if (verb == SteFileVerb::TransferMemRef) {
        auto& into = *static_cast<std::string*>(data);
        into.assign(source_.substr(static_cast<size_t>(position), static_cast<size_t>(count)));
      } else if (count > 0) {
        std::memcpy(data, source_.data() + position, static_cast<size_t>(count));
      }
      position += count;
      const bool shortRead = count < length;
      length = count;
      return shortRead ? kSteEndOfSource : kSteOk;
    }
    default: return kSteOk;
  }
}

int16_t SteMemoryWriter::operator()(void* data, SteFileVerb verb, int64_t& position, int64_t& length) {
  switch (verb) {
    case SteFileVerb::Transfer:
    case SteFileVerb::TransferMemRef: {
      if (position < 0 || length < 0) return kSteFileError;
      const std::string_view bytes =
          verb == SteFileVerb::TransferMemRef
              ? std::string_view(*static_cast<const std::string*>(data))
              : std::string_view(static_cast<const char*>(data), static_cast<size_t>(length));
      // A string shorter than the length is written as far as it goes; the length handed in is
      // left unchanged.
      const size_t count = std::min(bytes.size(), static_cast<size_t>(length));
      // Inside the sink the bytes go over what is there, growing it where they pass its end; from past the end
      // they are appended.
      const size_t at = std::min(static_cast<size_t>(position), sink_.size());
      // Growing comes first, so a failed allocation is reported before a byte or the position has
      // changed, and the replacement below keeps the size.
      try {
        if (at + count > sink_.size()) sink_.resize(at + count);
      } catch (const std::exception&) {
        return kSteOutOfMemory;
      }
      sink_.replace(at, count, bytes.substr(0, count));
      position += static_cast<int64_t>(count);
      return kSteOk;
    }
    case SteFileVerb::EndOfOutput:
      // The output ends at the position: the sink is cut there, or grown to it.
      if (position < 0) return kSteOutOfMemory;
      try {
        sink_.resize(static_cast<size_t>(position));
      } catch (const std::exception&) {
        return kSteOutOfMemory;
      }
      return kSteOk;
    case SteFileVerb::EndPosition: *static_cast<int64_t*>(data) = static_cast<int64_t>(sink_.size()); return kSteOk;
    default: return kSteOk;
  }
}

int16_t SteNullProc::operator()(void* data, SteFileVerb verb, int64_t& position, int64_t& length) {
  switch (verb) {
    case SteFileVerb::Transfer:
    // Starting from 0, the position ends as the sum of the lengths, which is how output is
    // measured.
    case SteFileVerb::TransferMemRef: position += length; return kSteOk;
    case SteFileVerb::SetFileNumber: *static_cast<int16_t*>(data) = 0; return kSteOk;
    case SteFileVerb::EndPosition: *static_cast<int64_t*>(data) = 0; return kSteOk;
    default: return kSteOk;
  }
}

int16_t SteFileNumberProc::operator()(void* data, SteFileVerb verb, int64_t& position, int64_t& length) {
  switch (verb) {
    case SteFileVerb::SetFileNumber: *static_cast<int16_t*>(data) = fileNumber_; return kSteOk;
    case SteFileVerb::Transfer:
    case SteFileVerb::TransferMemRef: position += length; return kSteOk;  // no platform file moves bytes here
    default: return kSteOk;
  }
}

// Codes fold into fewer ones: -61 becomes -54, -40 becomes -39 and -33 becomes -34. Zero stays
// success, and a code not listed becomes kSteFileError.
int16_t ste_MapFileError(int code) {
  switch (code) {
    case 0: return kSteOk;
    case -61:
    case -54: return -54;
    case -45: return -45;
    case -44: return -44;
    case -40:
    case -39: return -39;
    case -38: return -38;
    case -34:
    case -33: return -34;
    default: return kSteFileError;
  }
}

}  // namespace ruvi
