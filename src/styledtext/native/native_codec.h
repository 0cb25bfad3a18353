// The value encoding of the native document format. A file is a run of key records, each a 20-character header
// (four hex digits of key, eight of payload length, eight of count) and a payload. A payload is a run of items
// closed by the end mark 0x03:
//   0x01 / 0x02  a number held in 16 or 64 bits: optional '-', upper-case hex digits of the magnitude's low 32 bits
//   0x81 / 0x82  the previous number again;  0xC1 / 0xC2, n  the previous number n times (3..127)
//   0x00         a block: hex length, ',', the bytes
// The writer packs runs of repeats at the end; the reader reads past the end of a payload as zeros.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "styledtext/geometry/shape.h"

namespace ruvi {

enum class SteNumberKind : uint8_t { Short = 1, Long = 2 };

inline constexpr size_t kSteKeyHeaderSize = 20;
inline constexpr int16_t kSteSignatureKey = -1;
inline constexpr int16_t kSteEndKey = -2;
inline constexpr int64_t kSteSignatureNumber = 0x77AA;
inline constexpr int64_t kSteNativeVersion = 0x40003;
inline constexpr std::string_view kSteSignatureStart = "FFFF00000006";
inline constexpr std::string_view kSteSignaturePayload =
    "\x01"
    "77AA\x03";

// Builds one payload.
struct SteNativeWriter {
  std::string bytes;
  std::optional<int64_t> previous;  // unset at the start of every payload
  int64_t accounted = 0;            // the bytes the items take in memory: 2 or 8 a number, the length of a block

  void clear() {
    bytes.clear();
    previous.reset();
    accounted = 0;
  }
};

void ste_PutNumber(SteNativeWriter& writer, SteNumberKind kind, int64_t value);
inline void ste_PutShort(SteNativeWriter& writer, int64_t value) { ste_PutNumber(writer, SteNumberKind::Short, value); }
inline void ste_PutLong(SteNativeWriter& writer, int64_t value) { ste_PutNumber(writer, SteNumberKind::Long, value); }
void ste_PutBlock(SteNativeWriter& writer, std::string_view block);
// A rectangle as four 64-bit numbers: top, left, bottom, right.
void ste_PutRect(SteNativeWriter& writer, const SteRect& rect);
// The block of a text held in 16-bit units: a 0xFE byte before the units.
void ste_PutTextBlock(SteNativeWriter& writer, std::string_view units);
// 16-bit units as the file holds them, low byte first; an odd last byte is dropped.
std::string ste_UnitBytes(const std::vector<uint16_t>& units);
std::vector<uint16_t> ste_BytesToUnits(std::string_view bytes);
inline constexpr uint8_t kSteTextUnitsMark = 0xFE;
// Closes the payload with the end mark and packs runs of repeats; the payload is then ready to write.
void ste_FinishPayload(SteNativeWriter& writer);

// Reads one payload.
class SteNativeReader {
 public:
  static constexpr int64_t kMostItemsPerByte = 64;
  explicit SteNativeReader(std::string_view payload) : payload_(payload) {}

  int64_t number();  // `ste_GetNumber`
  // The next item when it is a block: copied into `into` when it fits `maximum`. A longer block gives `maximum` zero
  // bytes and ends the payload; one that the payload holds only in part gives the bytes held, then zeros.
  bool block(std::string& into, size_t maximum);  // `ste_GetBlock`
  bool nextIsBlock() const;
  // Of the next item, a block: its length, and the offset of its bytes in the payload (0 when it is none).
  int64_t blockLength() const;
  size_t offsetAfterBlockHeader() const;
  // Whether any item but the end mark remains.
  bool atEnd() const { return at_ >= payload_.size() || static_cast<uint8_t>(payload_[at_]) == 0x03; }
  size_t remaining() const { return at_ >= payload_.size() ? 0 : payload_.size() - at_; }
  // No more items than this remain: a number takes a byte at least, and a repeat of up to 127 numbers two.
  int64_t itemsLeft() const { return repeats_ + static_cast<int64_t>(remaining()) * kMostItemsPerByte; }

 private:
  std::string_view payload_;
  size_t at_ = 0;
  int64_t previous_ = 0;
  int repeats_ = 0;
};

inline int64_t ste_GetNumber(SteNativeReader& reader) { return reader.number(); }
SteRect ste_GetRect(SteNativeReader& reader);
inline bool ste_GetBlock(SteNativeReader& reader, std::string& into, size_t maximum) {
  return reader.block(into, maximum);
}

// Files of this one version hold a few 64-bit fields as a block of their eight bytes, low byte first, where every
// other version has a number.
inline constexpr int64_t kSteVersionWithByteLongs = 0x1000B;
// One of those fields, read as the file of `version` holds it.
int64_t ste_GetByteLong(SteNativeReader& reader, int64_t version);

struct SteKeyHeader {
  int16_t key = 0;
  uint32_t length = 0;
  uint32_t count = 0;
};

std::string ste_FormatKeyHeader(int16_t key, uint32_t length, uint32_t count);
// Fails unless all twenty characters are upper-case hex digits.
std::optional<SteKeyHeader> ste_ParseKeyHeader(std::string_view header);

// Whether `key record header + payload` at the start of `bytes` is the native signature record.
bool ste_HasNativeSignature(std::string_view bytes);

}  // namespace ruvi
