/*
 * Edits a movie's list of needed modules in memory and converts it to and from its stored bytes.
 * Reading and writing share the field order of readEntry and writeEntry, so a change to one needs
 * the same change in the other. Flags and file counts are packed into one word of the entry, while
 * texts are separate items found by type and kind. The count of package entries is worked out from
 * the flags when writing and skipped when reading.
 */
#include "registry/plix_list.h"

#include <algorithm>

#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"

namespace ruvi {

namespace {

// pkg_CountPackageEntries looks no further than this many entries from the start.
constexpr size_t kMaxCountedEntries = 5001;
// An item's length is stored in one byte.
constexpr size_t kMaxItemLength = UINT8_MAX;
// The least an entry takes: 4 bytes of flags, 16 of class id and 4 of item count, with no items.
constexpr size_t kStoredEntrySize = 24;
// The least an item takes: 2 bytes of type, 1 of kind and 1 of length, with an empty text.
constexpr size_t kStoredItemSize = 4;

// Compares whole numbers, not bits: 33 is a text item although it contains bit 32.
bool isFlag(int32_t property) {
  return property == kPlixHasPackage || property == kPlixFlag16 || property == kPlixHidden ||
         property == kPlixFlag256 || property == kPlixFlag512;
}

// Where in the flags word a kind keeps its file count.
std::optional<int> fileCountShift(PlixItemKind kind) {
  // With flags 0x03020002 the Secondary count is 3, the Primary count is 2, and the low bits say
  // kPlixHasPackage.
  if (kind == PlixItemKind::Secondary) return 24;
  if (kind == PlixItemKind::Primary) return 16;
  return std::nullopt;
}

// Replaces every item of exactly this type and kind, so the new one ends up last. Any is stored as
// a kind of its own here and leaves Primary and Secondary items alone. The type must fit the 16
// bits it is stored in.
ZunResult setText(PlixEntry& entry, int32_t type, PlixItemKind kind, std::string_view text) {
  if (type < 0 || type > UINT16_MAX || kind == PlixItemKind::None) return kErrBadPlixProperty;
  std::erase_if(entry.items, [&](const PlixItem& item) { return item.type == type && item.kind == kind; });
  entry.items.push_back({type, kind, std::string(text.substr(0, kMaxItemLength))});
  return kOk;
}

bool readEntry(ByteReader& in, PlixEntry& entry) {
  entry.flags = in.u32();
  entry.classId = readZunId(in);
  const auto count = in.countOf(kStoredItemSize);
  // Leaves before the resize, so a count that countOf rejects allocates nothing.
  if (!count) return false;
  entry.items.resize(*count);
  for (PlixItem& item : entry.items) {
    item.type = in.u16();
    // The byte is not checked against the named kinds; an unknown one is kept and written back
    // unchanged.
    item.kind = static_cast<PlixItemKind>(in.u8());
    item.text = in.text(in.u8());
  }
  return in.ok();
}

void writeEntry(ByteWriter& out, const PlixEntry& entry) {
  out.u32(entry.flags);
  writeZunId(out, entry.classId);
  out.u32(static_cast<uint32_t>(entry.items.size()));
  for (const PlixItem& item : entry.items) {
    // Items can be filled without setText, so the text is cut here as well; the length byte must
    // match the bytes that follow.
    const std::string_view text = std::string_view(item.text).substr(0, kMaxItemLength);
    out.u16(static_cast<uint16_t>(item.type));
    out.u8(static_cast<uint8_t>(item.kind));
    out.u8(static_cast<uint8_t>(text.size()));
    out.text(text);
  }
}

}  // namespace

// A specific kind does not fall back to an item stored as Any. The pointer leads into items and is
// void once they change.
const PlixItem* PlixEntry::find(int32_t type, PlixItemKind kind) const {
  if (kind == PlixItemKind::None) return nullptr;
  const auto item = std::ranges::find_if(items, [&](const PlixItem& each) {
    return each.type == type && (kind == PlixItemKind::Any || each.kind == kind);
  });
  return item == items.end() ? nullptr : &*item;
}

size_t PlixList::AddPlixEntry() {
  entries.emplace_back();
  return entries.size() - 1;
}

ZunResult PlixList::RemovePlixEntry(size_t index) {
  if (index >= entries.size()) return kErrBadPlixEntry;
  // Later entries move down by one, so indexes held by callers beyond this one must be adjusted.
  entries.erase(entries.begin() + static_cast<ptrdiff_t>(index));
  return kOk;
}

ZunResult PlixList::GetPlixEntryProp(size_t index, int32_t property, PlixItemKind kind, PlixValue& value) const {
  value = {};
  // These two belong to the list, so they are answered before the index is checked and work on an
  // empty list.
  if (property == kPlixEntryCount || property == kPlixListHeader) {
    value.number = property == kPlixEntryCount ? std::ssize(entries) : header;
    return kOk;
  }
  if (index >= entries.size()) return kErrBadPlixEntry;
  const PlixEntry& entry = entries[index];
  if (isFlag(property)) {
    value.number = entry.has(static_cast<PlixProperty>(property));
  } else if (property == kPlixClassId) {
    value.id = entry.classId;
  } else if (property == kPlixFileCount) {
    const auto shift = fileCountShift(kind);
    if (!shift) return kErrBadPlixEntry;
    // The cast keeps one byte: 0x03020002 shifted by 16 is 0x0302, which gives 2.
    value.number = static_cast<uint8_t>(entry.flags >> *shift);
  } else if (const PlixItem* item = entry.find(property, kind)) {
    value.text = item->text;
    value.kind = item->kind;
  } else {
    value.kind = PlixItemKind::None;
    return kErrBadPlixProperty;
  }
  return kOk;
}

ZunResult PlixList::SetPlixEntryProp(size_t index, int32_t property, PlixItemKind kind, const PlixValue& value) {
  if (index >= entries.size()) return kErrBadPlixEntry;
  if (property == kPlixEntryCount || property == kPlixListHeader) return kErrBadPlixProperty;
  PlixEntry& entry = entries[index];
  if (isFlag(property)) {
    const auto bit = static_cast<uint32_t>(property);
    entry.flags = value.number != 0 ? entry.flags | bit : entry.flags & ~bit;
  } else if (property == kPlixClassId) {
    entry.classId = value.id;
  } else if (property == kPlixFileCount) {
    const auto shift = fileCountShift(kind);
    if (!shift) return kErrBadPlixProperty;
    // Clears the one byte, then fills it: setting Primary to 5 turns 0x03020002 into 0x03000002
    // and then 0x03050002. The other count and the flags stay.
    entry.flags = (entry.flags & ~(uint32_t{UINT8_MAX} << *shift)) | uint32_t{static_cast<uint8_t>(value.number)}
                                                                         << *shift;
  } else {
    return setText(entry, property, kind, value.text);
  }
  return kOk;
}

bool PlixList::names(const ZunID& classId) const {
  return std::ranges::find(entries, classId, &PlixEntry::classId) != entries.end();
}

uint32_t pkg_CountPackageEntries(const PlixList& list) {
  const auto counted = std::span(list.entries).first(std::min(list.entries.size(), kMaxCountedEntries));
  return static_cast<uint32_t>(
      std::ranges::count_if(counted, [](const PlixEntry& entry) { return entry.has(kPlixHasPackage); }));
}

std::optional<PlixList> readPlixList(ByteSpan chunk) {
  ByteReader in(chunk);
  PlixList list;
  list.header = in.u32();
  in.skip(sizeof(uint32_t));  // The package count follows from the entries.
  const auto count = in.countOf(kStoredEntrySize);
  if (!count) return std::nullopt;
  list.entries.resize(*count);
  for (PlixEntry& entry : list.entries) {
    // One entry that cannot be read discards the whole list; bytes after the last entry are not
    // looked at.
    if (!readEntry(in, entry)) return std::nullopt;
  }
  return list;
}

Bytes writePlixList(const PlixList& list) {
  ByteWriter out;
  out.u32(list.header);
  out.u32(pkg_CountPackageEntries(list));
  out.u32(static_cast<uint32_t>(list.entries.size()));
  for (const PlixEntry& entry : list.entries) writeEntry(out, entry);
  return out.take();
}

}  // namespace ruvi
