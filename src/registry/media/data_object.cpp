/*
 * Keeps at most one item per format, because the setters all go through set, which overwrites a
 * held item whole. A lookup tries the format asked for and then unknown data.
 */
#include "registry/media/data_object.h"

#include <algorithm>

#include "registry/streams/mem_stream.h"

namespace ruvi {

void DataObject::set(Item item) {
  if (const auto held = std::ranges::find(items_, item.format, &Item::format); held != items_.end()) {
    *held = std::move(item);
  } else {
    items_.push_back(std::move(item));
  }
}

void DataObject::SetStream(FormatCode format, Ref<IZunStream> stream) { set({format, std::move(stream), nullptr}); }

void DataObject::SetBytes(FormatCode format, ByteSpan bytes) { SetStream(format, makeRef<CMemStream>(bytes)); }

void DataObject::SetRecord(FormatCode format, Ref<RefCounted> record) { set({format, nullptr, std::move(record)}); }

// The pointer leads into items_ and holds only until the next item is set.
const DataObject::Item* DataObject::find(FormatCode format) const {
  for (const FormatCode wanted : {format, kUnknownFormat}) {
    if (const auto item = std::ranges::find(items_, wanted, &Item::format); item != items_.end()) return &*item;
  }
  return nullptr;
}

ZunResult DataObject::GetStream(FormatCode format, Ref<IZunStream>& stream) const {
  const Item* item = find(format);
  // An item that holds only a record answers like a missing one.
  stream = item ? item->stream : nullptr;
  return stream ? kOk : kErrUnknownFormat;
}

}  // namespace ruvi
