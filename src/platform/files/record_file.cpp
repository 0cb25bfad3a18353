/*
 * Looks up named text values in one byte buffer held in memory. parse checks the header before it
 * builds the object, which lets recordCount subtract the header size without wrapping. A caller
 * starts at kRoot, steps down with findChild and ends in valueText or valueNumber. Every record
 * index taken from the file goes through record, whose range check keeps a bad link inside the
 * buffer.
 */
#include "platform/files/record_file.h"

#include <cctype>

#include "platform/base/byte_reader.h"
#include "platform/files/files.h"

namespace ruvi {
namespace {

constexpr std::string_view kMagic = "LQPREF";
constexpr size_t kHeaderSize = 48;
constexpr size_t kRecordSize = 64;
constexpr int16_t kNewestVersion = 0;

constexpr size_t kNameAt = 6, kNameSize = 34;
constexpr size_t kLengthAt = 40, kValueAt = 48, kFirstChainAt = 56;
constexpr int8_t kChained = -1;
// The inline field runs from byte 48 to the record's end at 64, so 16 bytes are all that fit.
constexpr int8_t kLongestInline = 16;
constexpr size_t kChainBytes = kRecordSize - 2;

int16_t indexAt(ByteSpan record, size_t at) {
  ByteReader in(record.subspan(at, 2), ByteOrder::Little);
  return in.i16();
}

std::string_view nameOf(ByteSpan record) {
  const std::string_view field = asText(record.subspan(kNameAt, kNameSize));
  // A name that fills all 34 bytes has no NUL; find then gives npos and substr keeps the whole
  // field.
  return field.substr(0, field.find('\0'));
}

}  // namespace

std::optional<RecordFile> RecordFile::open(const PathRef& path) {
  std::optional<Bytes> contents = file_ReadAll(path);
  if (!contents) return std::nullopt;
  return parse(std::move(*contents));
}

std::optional<RecordFile> RecordFile::parse(Bytes contents) {
  ByteReader in(contents, ByteOrder::Little);
  const std::string magic = in.text(kMagic.size());
  const int16_t version = in.i16();
  if (!in.ok() || contents.size() < kHeaderSize || magic != kMagic || version > kNewestVersion) return std::nullopt;
  return RecordFile(std::move(contents));
}

// A partial record at the end is not counted: 200 bytes give (200 - 48) / 64 = 2 records, and the
// last 24 bytes are ignored.
size_t RecordFile::recordCount() const { return (bytes_.size() - kHeaderSize) / kRecordSize; }

std::optional<ByteSpan> RecordFile::record(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= recordCount()) return std::nullopt;
  return ByteSpan(bytes_).subspan(kHeaderSize + static_cast<size_t>(index) * kRecordSize, kRecordSize);
}

std::optional<RecordFile::Cursor> RecordFile::findChild(Cursor parent, std::string_view key) const {
  const std::optional<ByteSpan> above = record(parent.index);
  if (!above) return std::nullopt;
  int16_t index = indexAt(*above, 2);
  // No walk of siblings is longer than the file has records.
  for (size_t steps = 0; index >= 0 && steps < recordCount(); ++steps) {
    const std::optional<ByteSpan> entry = record(index);
    if (!entry) return std::nullopt;
    if (nameOf(*entry) == key) return Cursor{index};
    index = indexAt(*entry, 4);
  }
  return std::nullopt;
}

std::optional<std::string> RecordFile::valueText(Cursor entry) const {
  const std::optional<ByteSpan> found = record(entry.index);
  if (!found) return std::nullopt;
  const auto length = static_cast<int8_t>((*found)[kLengthAt]);
  if (length >= 0) {
    if (length > kLongestInline) return std::nullopt;
    return std::string(asText(found->subspan(kValueAt, static_cast<size_t>(length))));
  }
  if (length != kChained) return std::nullopt;
  ByteReader in(found->subspan(kValueAt), ByteOrder::Little);
  const int64_t total = in.i64();
  // The chain can hold no more than every record's share.
  if (total < 0 || static_cast<uint64_t>(total) > recordCount() * kChainBytes) return std::nullopt;
  std::string text;
  // The bound on the total must come before this, or a wild number in the file could ask for a
  // huge allocation.
  text.reserve(static_cast<size_t>(total));
  int16_t index = indexAt(*found, kFirstChainAt);
  for (size_t steps = 0; steps < recordCount(); ++steps) {
    const std::optional<ByteSpan> part = record(index);
    if (!part) return std::nullopt;
    const int16_t link = indexAt(*part, 0);
    // A last link of -6 means 6 bytes, so a value of 130 bytes takes parts of 62, 62 and 6.
    const size_t held = link >= 0 ? kChainBytes : static_cast<size_t>(-int32_t{link});
    // A last record claims no more than it holds, and the chain no more than its total.
    if (held > kChainBytes || text.size() + held > static_cast<uint64_t>(total)) return std::nullopt;
    text.append(asText(part->subspan(2, held)));
    // The parts must add up to the stated total; a chain that ends early gives nothing rather than
    // a cut value.
    if (link < 0) return text.size() == static_cast<uint64_t>(total) ? std::optional(text) : std::nullopt;
    index = link;
  }
  return std::nullopt;
}

std::optional<int64_t> RecordFile::valueNumber(Cursor entry) const {
  const std::optional<std::string> text = valueText(entry);
  if (!text) return std::nullopt;
  size_t at = 0;
  while (at < text->size() && std::isspace(static_cast<unsigned char>((*text)[at]))) ++at;
  const bool negative = at < text->size() && (*text)[at] == '-';
  if (at < text->size() && ((*text)[at] == '-' || (*text)[at] == '+')) ++at;
  int64_t number = 0;
  for (; at < text->size() && std::isdigit(static_cast<unsigned char>((*text)[at])); ++at) {
    const int digit = (*text)[at] - '0';
    // Clamps before the multiplication can overflow. At 922337203685477580 a next digit of 7 still
    // fits, as (INT64_MAX - 7) / 10 equals that number, while 8 does not; after a minus sign the
    // clamp for 8 gives INT64_MIN, which is that very value.
    if (number > (INT64_MAX - digit) / 10) return negative ? INT64_MIN : INT64_MAX;
    number = number * 10 + digit;
  }
  return negative ? -number : number;
}

}  // namespace ruvi
