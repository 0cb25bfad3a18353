// The codes and sizes of the container's own structures (docs/movie-format.md), for its reader and its writer.
#pragma once

#include <cstdint>

#include "platform/base/bytes.h"
#include "platform/base/four_cc.h"

namespace ruvi::layout {

constexpr FourCC kFile = fourCC("RIFX");
constexpr FourCC kSwappedFile = fourCC("XFIR");
constexpr FourCC kPlainForm = fourCC("MV93");
constexpr FourCC kCompressedForm = fourCC("MVZ1");
constexpr FourCC kMapPointer = fourCC("imap");
constexpr FourCC kMap = fourCC("mmap");
constexpr FourCC kKeys = fourCC("KEY*");
constexpr FourCC kFree = fourCC("free");
constexpr FourCC kJunk = fourCC("junk");
constexpr FourCC kConfig = fourCC("VTCF");
constexpr FourCC kOldConfig = fourCC("KQCF");

constexpr uint32_t kWordSize = 4;
constexpr uint32_t kChunkHeaderSize = 8;
constexpr uint32_t kMapPointerOffset = 12;
constexpr uint32_t kMapPointerSize = 8;
constexpr uint32_t kPreambleSize = kMapPointerOffset + kChunkHeaderSize + kMapPointerSize;
constexpr uint32_t kPlainEntrySize = 12;
constexpr uint32_t kCompressedEntrySize = 20;
constexpr uint32_t kFormatIdSize = 16;
constexpr uint32_t kKeyEntrySize = 12;

// The container's own structures are all 32-bit words, in the byte order of the file.
struct WordWriter {
  bool byteSwapped = false;
  Bytes bytes{};

  void word(uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> 8 * (byteSwapped ? i : 3 - i)));
  }
};

}  // namespace ruvi::layout
