/*
 * Turns numbers and byte blocks into the payload bytes of a key record and back. The put functions
 * append items to a SteNativeWriter, which remembers the last number so that an equal one shrinks
 * to a single byte. ste_FinishPayload then packs runs of those bytes and adds the end mark, so it
 * comes last and once for each payload. SteNativeReader keeps the same memory of the last number
 * while it walks the bytes, so its calls must follow the order of writing. The header functions
 * handle the twenty characters in front of a payload.
 */
#include "styledtext/native/native_codec.h"

#include <fmt/format.h>

namespace ruvi {
namespace {

constexpr uint8_t kBlockByte = 0x00;
constexpr uint8_t kEndMark = 0x03;
constexpr uint8_t kRepeatBit = 0x80;
constexpr uint8_t kCountedBit = 0x40;
constexpr size_t kLongestRun = 127;
// The counted form takes two bytes, so packing a run of two would gain nothing.
constexpr size_t kShortestRun = 3;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void putHex(std::string& out, uint64_t value) { out += fmt::format("{:X}", value); }

bool isKindByte(uint8_t byte) { return byte == 1 || byte == 2; }

// The item at `at` and the offset just after it; a repeat stands alone.
size_t itemEnd(std::string_view bytes, size_t at) {
  const auto first = static_cast<uint8_t>(bytes[at]);
  size_t end = at + 1;
  if (isKindByte(first)) {
    if (end < bytes.size() && bytes[end] == '-') ++end;
    while (end < bytes.size() && hexValue(bytes[end]) >= 0) ++end;
  } else if (first == kBlockByte) {
    // For 0x00, "1F", ',' the digits give 31, and the item ends 1 + 31 bytes after them. The
    // length must be followed because the bytes of a block may hold 0x81 or 0x82, which are not
    // repeats there.
    uint64_t length = 0;
    while (end < bytes.size() && hexValue(bytes[end]) >= 0) length = length * 16 + hexValue(bytes[end++]);
    end += 1 + length;  // the ',' and the bytes
  }
  return std::min(end, bytes.size());
}

}  // namespace

void ste_PutNumber(SteNativeWriter& writer, SteNumberKind kind, int64_t value) {
  const auto kindByte = static_cast<uint8_t>(kind);
  writer.accounted += kind == SteNumberKind::Short ? 2 : 8;
  // Both kinds share one previous value: a Short 5 and then a Long 5 give 0x01, '5', 0x82. The
  // first number of a payload is written in full, even a 0, since previous is still unset.
  if (writer.previous == value) {
    writer.bytes += static_cast<char>(kindByte | kRepeatBit);
    return;
  }
  writer.previous = value;
  writer.bytes += static_cast<char>(kindByte);
  uint64_t magnitude = static_cast<uint64_t>(value);
  if (value < 0) {
    writer.bytes += '-';
    // Unsigned negation also holds for the lowest int64_t, where -value would overflow. For -26 it
    // gives 0x1A, written as "-1A".
    magnitude = 0 - magnitude;
  }
  putHex(writer.bytes, magnitude & 0xFFFFFFFFu);
}

void ste_PutBlock(SteNativeWriter& writer, std::string_view block) {
  // An empty block leaves no item, so a reader that asks for it looks at whatever item follows. No
  // block changes previous, on either side.
  if (block.empty()) return;
  writer.bytes += static_cast<char>(kBlockByte);
  putHex(writer.bytes, block.size());
  writer.bytes += ',';
  writer.bytes += block;
  writer.accounted += static_cast<int64_t>(block.size());
}

void ste_PutTextBlock(SteNativeWriter& writer, std::string_view units) {
  if (units.empty()) return;
  writer.bytes += static_cast<char>(kBlockByte);
  // The length counts the mark too: four bytes of units are announced as 5.
  putHex(writer.bytes, units.size() + 1);
  writer.bytes += ',';
  writer.bytes += static_cast<char>(kSteTextUnitsMark);
  writer.bytes += units;
  writer.accounted += static_cast<int64_t>(units.size() + 1);
}

std::string ste_UnitBytes(const std::vector<uint16_t>& units) {
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (const uint16_t unit : units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

std::vector<uint16_t> ste_BytesToUnits(std::string_view bytes) {
  std::vector<uint16_t> units(bytes.size() / 2);
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  }
  return units;
}

void ste_FinishPayload(SteNativeWriter& writer) {
  const std::string_view bytes = writer.bytes;
  std::string packed;
  packed.reserve(bytes.size() + 1);
  size_t at = 0;
  while (at < bytes.size()) {
    const auto first = static_cast<uint8_t>(bytes[at]);
    if ((first & kRepeatBit) != 0 && isKindByte(first & ~kRepeatBit)) {
      size_t run = 1;
      while (at + run < bytes.size() && bytes[at + run] == bytes[at]) ++run;
      at += run;
      // A run of 300 Short repeats becomes C1 7F, C1 7F, C1 2E; a run of 129 becomes C1 7F and two
      // plain 81 bytes.
      while (run >= kShortestRun) {
        const size_t part = std::min(run, kLongestRun);
        packed += static_cast<char>(first | kCountedBit);
        packed += static_cast<char>(part);
        run -= part;
      }
      packed.append(run, static_cast<char>(first));
      continue;
    }
    const size_t end = itemEnd(bytes, at);
    packed.append(bytes.substr(at, end - at));
    at = end;
  }
  packed += static_cast<char>(kEndMark);
  writer.bytes = std::move(packed);
}

// Gives 0 without moving on when the payload is used up or the next item is the end mark or a
// block, so a loop over numbers needs a bound of its own.
int64_t SteNativeReader::number() {
  if (repeats_ > 0) {
    --repeats_;
    return previous_;
  }
  if (at_ >= payload_.size()) return 0;
  const auto first = static_cast<uint8_t>(payload_[at_]);
  const uint8_t kind = first & ~(kRepeatBit | kCountedBit);
  if (!isKindByte(kind) || first == (kind | kCountedBit)) return 0;
  ++at_;
  if ((first & kRepeatBit) != 0) {
    if ((first & kCountedBit) != 0 && at_ < payload_.size()) {
      // This call already returns the first of the n numbers, so n - 1 stay owed; a count of 0
      // still yields one number.
      repeats_ = std::max(0, static_cast<uint8_t>(payload_[at_++]) - 1);
    }
    return previous_;
  }
  const bool negative = at_ < payload_.size() && payload_[at_] == '-';
  if (negative) ++at_;
  uint64_t magnitude = 0;
  for (int digit; at_ < payload_.size() && (digit = hexValue(payload_[at_])) >= 0; ++at_) {
    magnitude = magnitude << 4 | static_cast<uint64_t>(digit);
  }
  previous_ = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
  return previous_;
}

bool SteNativeReader::nextIsBlock() const {
  // Numbers still owed from a counted repeat come before the item at at_.
  return repeats_ == 0 && at_ < payload_.size() && static_cast<uint8_t>(payload_[at_]) == kBlockByte;
}

int64_t SteNativeReader::blockLength() const {
  if (!nextIsBlock()) return -1;
  int64_t length = 0;
  // The cap ends the loop on a long string of digits before length can overflow.
  for (size_t at = at_ + 1; at < payload_.size() && hexValue(payload_[at]) >= 0 && length <= (int64_t{1} << 40); ++at) {
    length = length * 16 + hexValue(payload_[at]);
  }
  return length;
}

size_t SteNativeReader::offsetAfterBlockHeader() const {
  if (!nextIsBlock()) return 0;
  size_t at = at_ + 1;
  while (at < payload_.size() && hexValue(payload_[at]) >= 0) ++at;
  // 0 can stand for "no block" because the bytes of a real one start at offset 2 or later.
  return at < payload_.size() && payload_[at] == ',' ? at + 1 : 0;
}

bool SteNativeReader::block(std::string& into, size_t maximum) {
  if (!nextIsBlock()) return false;
  size_t at = at_ + 1;
  uint64_t length = 0;
  bool tooLong = false;
  for (int digit; at < payload_.size() && (digit = hexValue(payload_[at])) >= 0; ++at) {
    length = length * 16 + static_cast<uint64_t>(digit);
    // Stays set once true: past sixteen digits length wraps around and could fall below maximum
    // again.
    tooLong = tooLong || length > maximum;
  }
  const bool comma = at < payload_.size() && payload_[at] == ',';
  ++at;
  if (!comma || tooLong) {
    into.assign(maximum, '\0');
    at_ = payload_.size();
    return true;
  }
  // A payload cut short inside the block keeps the bytes it holds; the rest of the block reads as zeros.
  const size_t held = payload_.size() - std::min(at, payload_.size());
  // A length of 10 with only 4 bytes held gives those 4 and then 6 zeros.
  if (length > held) {
    into.assign(payload_.substr(std::min(at, payload_.size())));
    into.resize(length, '\0');
    at_ = payload_.size();
    return true;
  }
  into.assign(payload_.substr(at, length));
  at_ = at + length;
  return true;
}

int64_t ste_GetByteLong(SteNativeReader& reader, int64_t version) {
  if (version != kSteVersionWithByteLongs || !reader.nextIsBlock()) return reader.number();
  constexpr size_t kLongBytes = 8;
  std::string bytes;
  reader.block(bytes, kLongBytes);
  uint64_t value = 0;
  // Goes from the last byte down, so 34 12 gives 0x1234. A block of more than eight bytes arrives
  // as zeros and gives 0.
  for (size_t i = bytes.size(); i > 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[i - 1]);
  return static_cast<int64_t>(value);
}

std::string ste_FormatKeyHeader(int16_t key, uint32_t length, uint32_t count) {
  // The cast makes key -1 print as FFFF instead of with a minus sign.
  return fmt::format("{:04X}{:08X}{:08X}", static_cast<uint16_t>(key), length, count);
}

std::optional<SteKeyHeader> ste_ParseKeyHeader(std::string_view header) {
  if (header.size() < kSteKeyHeaderSize) return std::nullopt;
  uint64_t fields[3] = {};
  constexpr size_t widths[3] = {4, 8, 8};
  size_t at = 0;
  for (int field = 0; field < 3; ++field) {
    for (size_t i = 0; i < widths[field]; ++i, ++at) {
      const int digit = hexValue(header[at]);
      if (digit < 0) return std::nullopt;
      fields[field] = fields[field] << 4 | static_cast<uint64_t>(digit);
    }
  }
  return SteKeyHeader{static_cast<int16_t>(fields[0]), static_cast<uint32_t>(fields[1]),
                      static_cast<uint32_t>(fields[2])};
}

// The count, characters 12 to 19, is not compared, since it holds the version and may differ
// between files.
bool ste_HasNativeSignature(std::string_view bytes) {
  return bytes.size() >= kSteKeyHeaderSize + kSteSignaturePayload.size() &&
         bytes.substr(0, kSteSignatureStart.size()) == kSteSignatureStart &&
         bytes.substr(kSteKeyHeaderSize, kSteSignaturePayload.size()) == kSteSignaturePayload;
}

void ste_PutRect(SteNativeWriter& writer, const SteRect& rect) {
  // Four zeros after some other number come out as 02 '0' C2 03 once packed.
  for (const int64_t value : {rect.top, rect.left, rect.bottom, rect.right}) ste_PutLong(writer, value);
}

SteRect ste_GetRect(SteNativeReader& reader) {
  SteRect rect;
  rect.top = reader.number();
  rect.left = reader.number();
  rect.bottom = reader.number();
  rect.right = reader.number();
  return rect;
}

}  // namespace ruvi
