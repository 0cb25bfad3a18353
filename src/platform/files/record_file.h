// The keyed record file: a tree of named entries with text values in records of 64 bytes behind a 48-byte header,
// little-endian throughout. It is only read: a missing, foreign or newer file reads as absent and is left as it is.
// Entry 0 is the root. Every walk is bounded by the number of records, so a file whose links run in circles or past
// its end gives no value rather than a loop.
//
//   header   0 "LQPREF", 6 version (16-bit, above 0 refused), 8..47 not read
//   entry    2 first child, 4 next sibling (16-bit indexes, -1 for none), 6 name (34 bytes, NUL-terminated),
//            40 value length (signed byte: 0 to 16 inline at 48, -1 for a chain), 48 total length (64-bit) and
//            56 first continuation record (16-bit) of a chained value
//   chained  0 the next record, or the negated count of bytes in this last one, 2 up to 62 value bytes
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/bytes.h"
#include "platform/files/path_ref.h"

namespace ruvi {

class RecordFile {
 public:
  struct Cursor {
    int16_t index = -1;
  };
  static constexpr Cursor kRoot{0};

  // Nothing for a file that is missing, too short for its header, of another magic or of a later version.
  static std::optional<RecordFile> open(const PathRef& path);
  static std::optional<RecordFile> parse(Bytes contents);

  // The first entry below `parent` whose name is `key`, exactly.
  std::optional<Cursor> findChild(Cursor parent, std::string_view key) const;
  std::optional<std::string> valueText(Cursor entry) const;
  // The value's leading decimal digits, after spaces and a sign, as the C library reads a number: 0 without any.
  std::optional<int64_t> valueNumber(Cursor entry) const;

 private:
  explicit RecordFile(Bytes contents) : bytes_(std::move(contents)) {}
  size_t recordCount() const;
  std::optional<ByteSpan> record(int32_t index) const;

  Bytes bytes_;
};

}  // namespace ruvi
