// Floating objects and the exclusion shape that goes with them, the page area used for tab origins, drawing a
// document into a rectangle, and the engine's drawing primitives, which on this platform only collect line
// segments in the document's line list (the view draws the text itself).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "styledtext/floating/floating_object.h"
#include "styledtext/geometry/shape.h"

namespace ruvi {

struct SteDocument;
struct SteDevice;

inline constexpr uint64_t kClassFloatingObject = 0x800000;
inline constexpr uint64_t kDocFramesNotDrawn = 0x200000;

void ste_AddFloatingObject(SteDocument& document, const SteFloatingObject& object, int64_t handler, int16_t drawMode);
void ste_DrawFloatingObjects(SteDocument& document, int message);
void ste_DisposeFloatingObjects(SteDocument& document);
int64_t ste_DefaultFloatingHook(SteDocument& document, SteFloatingObject& object, const SteRect& exclusion,
                                StePoint point, int message);
void ste_AddExclusionRect(SteDocument& document, const SteRect& rect, size_t index,
                          const std::shared_ptr<SteFloatingObject>& object, int16_t drawMode);
// One entry of exclusionRefs for each exclusion rectangle.
void ste_SyncExclusionRefs(SteDocument& document);
void ste_RelayoutForRect(SteDocument& document, const SteRect& rect);
int64_t ste_SetAnchor(SteDocument& document, int64_t offset, int16_t rectNumber, int16_t drawMode);
// The object's bounds, wrap and data rectangles at its current exclusion rectangle.
void ste_FloatingRects(const SteDocument& document, const SteFloatingObject& object, const SteRect& exclusion,
                       SteRect* bounds, SteRect* wrap, SteRect* data);
SteRect ste_PageAreaAt(SteDocument& document, int64_t offset, int64_t origin);
int64_t ste_DrawIntoRect(SteDocument& document, const SteDevice* device, int64_t start, const SteRect& rect,
                         int16_t drawMode);

// A picture of the native format: a few numbers and points joined in pairs into segments.
struct StePicture {
  int16_t width = 0;
  int16_t height = 0;
  int16_t value = 0;
  std::vector<StePoint> points;
};

// The records of the native format: a floating object of key 17, a picture and a bitmap of an embedded object.
// A floating object's data is written as the host's number, or 0 for the engine's own: never as an address.
struct SteNativeWriter;
class SteNativeReader;
// For the engine's own data, `objectNumber` is the number under which its embedded-object record is written.
void ste_PutFloatingObject(SteNativeWriter& payload, const SteFloatingObject& object, int64_t objectNumber);
SteFloatingObject ste_GetFloatingObject(SteNativeReader& payload);
void ste_PutPicture(SteNativeWriter& payload, const StePicture* picture);
std::optional<StePicture> ste_GetPicture(SteNativeReader& payload);
void ste_PutBitmap(SteNativeWriter& payload, int64_t elementCount, std::string_view bytes, std::string_view inner);

// The drawing primitives: each line goes to the document's line list, when it keeps one, and to its view, with its
// width, colour (0x00BBGGRR) and pattern.
void ste_AppendSegment(std::vector<SteRect>& lineList, StePoint from, StePoint to);
void ste_DrawSegment(SteDocument& document, StePoint from, StePoint to, int64_t width, int64_t color, int64_t pattern);
void ste_DrawLine(SteDocument& document, StePoint from, StePoint to);
void ste_FrameShape(SteDocument& document, const SteRect& rect, int64_t color, int shapeKind, int64_t penWidth);
void ste_DrawPicture(SteDocument& document, const StePicture& picture, const SteRect& rect);
int64_t ste_TextWidth(SteDocument& document, const char* text, int64_t length);
int64_t ste_SetPenColor(SteDevice& device, const SteRect& rect, bool clip);
void ste_FillRect(SteDocument& document, const SteRect& rect, int64_t color);
void ste_HiliteRect(SteDocument& document, const SteRect& rect);
void ste_DrawBitmap(SteDocument& document, const SteRect& rect);
void ste_PenNormal(SteDocument& document);
void ste_DrawDone(SteDocument& document);

}  // namespace ruvi
