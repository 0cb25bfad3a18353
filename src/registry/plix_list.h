// The modules that a movie needs, as its `PLXl` chunk lists them.
//
// The stored form, big-endian: u32 header word, u32 count of entries that name packages, u32 entry count; then for each
// entry u32 flags, the class id (u32, u16, u16, 8 bytes), u32 item count; and for each item u16 type, u8 kind, u8
// length and the text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/result.h"
#include "platform/base/zun_id.h"

namespace ruvi {

// The properties of an entry by number. Any other number is a text item.
enum PlixProperty : int32_t {
  kPlixPackageUrl = 1,
  kPlixHasPackage = 2,  // The flags are also their own bits in the entry's word.
  kPlixClassId = 4,
  kPlixFileName = 6,
  kPlixEntryCount = 10,  // Of the list.
  kPlixFileCount = 11,
  kPlixListHeader = 12,  // Of the list.
  kPlixFlag16 = 16,
  kPlixHidden = 32,
  kPlixFirstPackageFile = 33,  // Then its version, then the next file.
  kPlixFlag256 = 256,
  kPlixFlag512 = 512,
};

// An entry can hold a text or a file count once for each family of platforms.
enum class PlixItemKind : uint8_t { Any = 0, Primary = 2, Secondary = 5, None = 7 };

struct PlixItem {
  int32_t type = 0;
  PlixItemKind kind = PlixItemKind::Any;
  std::string text;
  bool operator==(const PlixItem&) const = default;
};

struct PlixEntry {
  uint32_t flags = 0;  // The top two bytes are the file counts.
  ZunID classId = {};
  std::vector<PlixItem> items;

  bool has(PlixProperty flag) const { return (flags & static_cast<uint32_t>(flag)) != 0; }
  // The first item of that type and kind, or null.
  const PlixItem* find(int32_t type, PlixItemKind kind = PlixItemKind::Any) const;
  bool operator==(const PlixEntry&) const = default;
};

// A flag or a count is a number; the property says which field counts.
struct PlixValue {
  int64_t number = 0;
  ZunID id = {};
  std::string text = {};
  PlixItemKind kind = PlixItemKind::Any;  // Of a text item that was read.
};

struct PlixList {
  uint32_t header = 0;
  std::vector<PlixEntry> entries;

  // Indexes count from 0; one outside the list answers kErrBadPlixEntry.
  size_t AddPlixEntry();
  ZunResult RemovePlixEntry(size_t index);
  // kErrBadPlixProperty for an item that is missing or cannot be written.
  ZunResult GetPlixEntryProp(size_t index, int32_t property, PlixItemKind kind, PlixValue& value) const;
  ZunResult SetPlixEntryProp(size_t index, int32_t property, PlixItemKind kind, const PlixValue& value);

  bool names(const ZunID& classId) const;
  bool operator==(const PlixList&) const = default;
};

// The entries that name package files to download.
uint32_t pkg_CountPackageEntries(const PlixList& list);

std::optional<PlixList> readPlixList(ByteSpan chunk);
Bytes writePlixList(const PlixList& list);

}  // namespace ruvi
