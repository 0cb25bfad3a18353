/*
 * Converts floating objects, pictures and bitmaps to and from a sequence of numbers and byte
 * blocks. Fields carry no tags, so a writer and its reader must keep the same order. What belongs
 * to a running document stays out of the object record: the anchor offset and the embedded record
 * are not written, and the hook is set again on reading.
 */
#include <algorithm>

#include "styledtext/floating/floating_objects.h"
#include "styledtext/native/native_codec.h"

namespace ruvi {
namespace {

constexpr size_t kFloatNameBytes = 32;
constexpr uint64_t kFlagsNotWritten = kFloatHighlighted | kFloatNeedsDrawing;
// Flags written as 0x4087 come back as 0x81: the file cannot claim that its embedded object has
// already been taken.
constexpr uint64_t kFlagsNotRead = kFlagsNotWritten | kFloatFromFile;
constexpr int64_t kPictureHeaderBytes = 8;
constexpr int64_t kPointBytes = 16;

}  // namespace

void ste_PutFloatingObject(SteNativeWriter& w, const SteFloatingObject& object, int64_t objectNumber) {
  // A name that fills all 32 bytes has no terminator; the search then stops at the array's end and
  // gives length 32.
  const auto end = std::find(object.floatName.begin(), object.floatName.end(), '\0');
  const auto length = static_cast<size_t>(end - object.floatName.begin());
  ste_PutShort(w, static_cast<int64_t>(length));
  ste_PutBlock(w, std::string_view(object.floatName.data(), length));
  ste_PutLong(w, object.hostValue);
  ste_PutLong(w, static_cast<int64_t>(object.floatFlags & ~kFlagsNotWritten));
  ste_PutLong(w, object.floatBorder);
  ste_PutLong(w, object.floatColor);
  ste_PutRect(w, object.floatBounds);
  ste_PutRect(w, object.floatWrap);
  // The engine's own data is written as the number of its embedded-object record, which the reader attaches.
  ste_PutLong(w, object.hostValue != 0 ? object.floatData : objectNumber);
}

SteFloatingObject ste_GetFloatingObject(SteNativeReader& r) {
  SteFloatingObject object;
  const int64_t length = r.number();
  if (length >= 0 && length <= static_cast<int64_t>(kFloatNameBytes)) {
    std::string name;
    r.block(name, kFloatNameBytes);
    std::copy_n(name.begin(), std::min(name.size(), kFloatNameBytes), object.floatName.begin());
  }
  object.hostValue = r.number();
  object.floatFlags = static_cast<uint64_t>(r.number()) & ~kFlagsNotRead;
  object.floatBorder = r.number();
  object.floatColor = r.number();
  object.floatBounds = ste_GetRect(r);
  object.floatWrap = ste_GetRect(r);
  // A host's value, or the number of the embedded-object record that holds the engine's own data.
  object.floatData = r.number();
  object.floatHook = &ste_DefaultFloatingHook;
  return object;
}

void ste_PutPicture(SteNativeWriter& w, const StePicture* picture) {
  if (!picture) {
    ste_PutLong(w, 0);
    return;
  }
  // Three points give 8 + 3 * 16 = 56. A picture without points still states 8, which tells it
  // from a null picture's 0.
  const int64_t size = kPictureHeaderBytes + kPointBytes * static_cast<int64_t>(picture->points.size());
  ste_PutLong(w, size);
  ste_PutShort(w, picture->width);
  ste_PutShort(w, picture->height);
  ste_PutShort(w, picture->value);
  ste_PutShort(w, static_cast<int64_t>(picture->points.size()));
  for (const StePoint& point : picture->points) {
    ste_PutLong(w, point.v);
    ste_PutLong(w, point.h);
  }
}

std::optional<StePicture> ste_GetPicture(SteNativeReader& r) {
  const int64_t size = r.number();
  if (size <= 0) return std::nullopt;
  StePicture picture;
  picture.width = static_cast<int16_t>(r.number());
  picture.height = static_cast<int16_t>(r.number());
  picture.value = static_cast<int16_t>(r.number());
  const int64_t count = r.number();
  // Points that the stated size cannot hold are read past and dropped.
  const int64_t room = std::max<int64_t>(size - kPictureHeaderBytes, 0) / kPointBytes;
  for (int64_t i = 0; i < count && !r.atEnd(); ++i) {
    StePoint point;
    point.v = r.number();
    point.h = r.number();
    if (i < room) picture.points.push_back(point);
  }
  return picture;
}

void ste_PutBitmap(SteNativeWriter& w, int64_t elementCount, std::string_view bytes, std::string_view inner) {
  ste_PutLong(w, elementCount);
  ste_PutBlock(w, bytes);
  // The length goes out even when it is 0, since it alone tells that no inner block follows.
  ste_PutLong(w, static_cast<int64_t>(inner.size()));
  if (!inner.empty()) ste_PutBlock(w, inner);
}

}  // namespace ruvi
