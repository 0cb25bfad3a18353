/*
 * Turns numbered items into stored bytes and back. StrList puts a sized prefix in front and leaves
 * the rest to ItemList, so offsets are checked and written in one place. Counted texts are packed
 * into single items.
 */
#include "platform/lists/item_list.h"

#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"

namespace ruvi {
namespace {

constexpr uint32_t kHeaderSize = 12;
constexpr size_t kOffsetSize = 4;
constexpr size_t kLongText = 255;

}  // namespace

std::optional<ItemList> ItemList::read(ByteSpan stored) {
  const uint32_t totalSize = ByteReader(stored).u32();
  ByteReader in = ByteReader(stored).sub(totalSize);
  in.skip(sizeof totalSize);
  if (in.u32() != kHeaderSize) return std::nullopt;
  const auto count = in.countOf(kOffsetSize);
  if (!count || in.u32() != 0) return std::nullopt;

  // The leading 0 is already read, so each offset left ends one item and starts the next: 3 and 8
  // give items of 3 and 5 bytes.
  ByteReader ends = in.sub(*count * kOffsetSize);
  std::vector<Bytes> items;
  for (uint32_t start = 0; !ends.atEnd();) {
    const uint32_t end = ends.u32();
    if (end < start) return std::nullopt;
    items.push_back(toBytes(in.bytes(end - start)));
    start = end;
  }
  return in.ok() ? std::optional(ItemList(std::move(items))) : std::nullopt;
}

Bytes ItemList::write() const {
  ByteWriter out;
  out.u32(0);
  out.u32(kHeaderSize);
  out.u32(count());
  uint32_t offset = 0;
  out.u32(offset);
  for (const Bytes& item : items_) out.u32(offset += item.size());
  for (const Bytes& item : items_) out.bytes(item);
  // The total counts itself and is known only now: items of 3 and 5 bytes give 12 + 3 * 4 + 8 =
  // 32.
  out.patchU32(0, out.size());
  return out.take();
}

Bytes& ItemList::edit(size_t index) {
  // Growing may move the items, which ends references from earlier calls.
  if (index >= count()) items_.resize(index + 1);
  return items_[index];
}

std::optional<StrList> StrList::read(ByteSpan stored) {
  ByteReader in(stored);
  const ByteSpan prefix = in.bytes(in.u32());
  auto items = ItemList::read(in.rest());
  if (!items) return std::nullopt;
  return StrList{std::move(*items), toBytes(prefix)};
}

Bytes StrList::write() const {
  ByteWriter out;
  out.u32(prefix.size());
  out.bytes(prefix);
  out.bytes(ItemList::write());
  return out.take();
}

std::string StrList::countedText(size_t index) const {
  ByteReader in(item(index));
  const size_t length = in.u8();
  const std::string_view text = asText(in.rest());
  // A length of 255 may stand for more, so the text then runs to its zero, or to the item's end
  // without one.
  return std::string(text.substr(0, length == kLongText ? text.find('\0') : length));
}

void StrList::setCountedText(size_t index, std::string_view text) {
  ByteWriter out;
  out.u8(std::min(text.size(), kLongText));
  out.text(text);
  out.u8(0);
  edit(index) = out.take();
}

}  // namespace ruvi
