// Embedded objects: pictures, bitmaps, shared images, boxes, text drawn as a unit and markers that sit in the
// flow of the text. In the text an object is two placeholder bytes "[" "]" under a style whose `embedRef` holds
// the object and whose hooks measure, draw and route clicks to it. Everything the engine asks of an object goes
// through one handler with a message code.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "styledtext/floating/floating_objects.h"
#include "styledtext/geometry/shape.h"
#include "styledtext/records/font_record.h"
#include "styledtext/records/style_record.h"

namespace ruvi {

struct SteDocument;
struct SteFontRecord;
struct SteGlobals;
struct SteStyleHooks;
struct SteStyleRecord;
struct SteStyleWalker;
struct SteSelectionPoint;
struct SteLineRecord;

inline constexpr int16_t kSteEmbedVersion = 6;
inline constexpr size_t kSteEmbedInlineBytes = 44;
inline constexpr char kSteEmbedOpen = '[';
inline constexpr char kSteEmbedClose = ']';

enum SteEmbedKind : int64_t {
  kEmbedRect = 0,
  kEmbedOval = 1,
  kEmbedRoundRect = 2,
  kEmbedNone4 = 4,
  kEmbedBitmap = 5,
  kEmbedPicture = 6,
  kEmbedObject = 7,
  kEmbedFrameOnly = 8,
  kEmbedMetafile = 9,
  kEmbedText = 11,
  kEmbedBytes = 12,
  kEmbedBoundedText = 13,
  kEmbedRect14 = 14,
  kEmbedReference20 = 20,
  kEmbedSharedImage = 33,
  kEmbedArray = 36,
  kEmbedMarker = 37,
  kEmbedUnknown = 1024,
};

enum SteEmbedFlag : int64_t {
  kEmbedKindMask = 0xFFFF,
  kEmbedWholeLine = 0x10000,
  kEmbedTrailingBlanks = 0x20000,
  kEmbedOwnUse = 0x40000,
  kEmbedCopied = 0x80000,
  kEmbedNotTextClass = 0x100000,
  kEmbedOnBaseline = 0x400000,
  kEmbedCentred = 0x800000,
  kEmbedActivates = 0x2000000,
  kEmbedTextClass = 0x4000000,
  kEmbedObjLabel = 0x8000000,
  kEmbedDescentFromAscent = 0x20000000,
  kEmbedClips = 0x40000000,
};

enum SteEmbedMessage : int {
  kEmbedAttached = 0,
  kEmbedDraw = 1,
  kEmbedMeasure = 2,
  kEmbedPrepareStyle = 3,
  kEmbedTextLength = 4,
  kEmbedActivate = 6,
  kEmbedDeactivate = 7,
  kEmbedPress = 8,
  kEmbedDrag = 9,
  kEmbedRelease = 10,
  kEmbedPressWord = 11,
  kEmbedDispose = 12,
  kEmbedDuplicate = 13,
  kEmbedSave = 14,
  kEmbedRead = 15,
  kEmbedLoadImage = 19,
};

// One image that kind-33 objects of a document share.
struct SteSharedImage {
  std::string name;         // at most 127 bytes
  std::string displayName;  // at most 63 bytes; "image" is shown when empty
  std::string data;
  int16_t loaded = 0;
  int16_t width = 0;
  int16_t height = 0;
  int16_t value = 0;
  int64_t dataKind = 8;  // 8 no data, 9 data present; 0x8 set when an object takes the image
  int64_t value1 = 0;
  int64_t value2 = 0;
  int64_t useCount = 0;
};

struct SteEmbedRecord;
using SteEmbedPtr = std::shared_ptr<SteEmbedRecord>;

// (document, record, kind, message, call data, argument, additional) -> answer.
using SteEmbedHandler = int64_t (*)(SteDocument* document, SteEmbedRecord& record, int64_t kind, int message,
                                    int64_t callData, void* argument, void* additional);
using SteEmbedLoaded = int16_t (*)(SteDocument& document, SteEmbedRecord& record, int phase);

struct SteEmbedRecord {
  SteEmbedRecord() = default;
  SteEmbedRecord(const SteEmbedRecord&) = default;
  SteEmbedRecord& operator=(const SteEmbedRecord&) = default;
  // Lets go of the chain behind it one record at a time: a chain read from a file may be long.
  ~SteEmbedRecord();

  int16_t version = kSteEmbedVersion;
  int64_t kindFlags = 0;
  int64_t width = 0;
  int64_t preferredWidth = 0;
  int64_t height = 0;
  int64_t descent = 0;
  int64_t value1 = 0;
  int64_t dataSize = 0;
  int64_t minimumWidth = 0;
  int16_t lineWord = 0;
  int16_t padAbove = 0;
  int16_t padBelow = 0;
  int16_t padLeft = 0;
  int16_t padRight = 0;
  std::string data;                   // the object's bytes, by kind
  std::optional<StePicture> picture;  // kind 6
  std::shared_ptr<SteSharedImage> image;
  SteEmbedPtr next;
  std::string data2;
  std::array<uint8_t, kSteEmbedInlineBytes> inlineBytes{};
  int16_t frameWord1 = 1;
  int16_t frameWord2 = 0;
  int64_t frameValue1 = 0;
  int64_t frameValue2 = 0;
  SteRect frame;
  std::array<int64_t, 7> frameValues{};
  int64_t borderFlags = 0;
  int64_t borderColor = 0;
  int64_t fillColor = 0xFFFFFF;
  const SteStyleRecord* currentStyle = nullptr;
  int64_t refCon = 0;
  int64_t callData = 0;
  int64_t spare = 0;
  int64_t useCount = 0;

  int64_t kind() const { return kindFlags & kEmbedKindMask; }
  bool hasData() const { return !data.empty() || image != nullptr || picture.has_value(); }
  // The zero-terminated text of the text kinds, from `data` or from `inline`.
  std::string text() const;
};

// A bitmap object's data (kind 5): a header of 86 bytes whose 16-bit values at bytes 56, 58 and 62 are the width,
// the height and the row bytes, then the rows from the top. This system writes 32-bit pixels, which its 16-bit value
// at byte 64 says: bytes blue, green, red and alpha, the alpha not multiplied in.
inline constexpr int16_t kSteBitmapDepth = 32;
inline constexpr int32_t kSteBitmapWidthLimit = INT16_MAX / 4;  // its row bytes are a 16-bit number
inline constexpr int32_t kSteBitmapHeightLimit = INT16_MAX;
struct SteBitmapPixels {
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowBytes = 0;
  std::string_view rows;
};
// The record's bytes for pixels of that size; none when the size does not fit the header's numbers.
std::optional<std::string> ste_MakeBitmap(int32_t width, int32_t height, std::string_view rows);
// The record's pixels when they are complete and of this system's depth.
std::optional<SteBitmapPixels> ste_BitmapPixels(const SteEmbedRecord& record);
// The record of the part of the pixels left when the given parts of its width and height (0 to 1) are cut off each
// side; none when nothing is left.
std::optional<std::string> ste_CropBitmap(std::string_view record, double left, double top, double right,
                                          double bottom);
// The pixels as a PNG file, as documents carry pictures to other programs.
std::optional<std::string> ste_BitmapAsPng(const SteEmbedRecord& record);

// The data a kind takes at creation: a rectangle (kinds 0, 1, 2, 14), a metafile frame (9), bytes (5, 12 and the
// reference kinds), a text (11, 13, 28, 29) or a shared image (33).
struct SteEmbedData {
  SteRect rect;
  std::string bytes;
  std::optional<StePicture> picture;
  std::shared_ptr<SteSharedImage> image;
};

SteEmbedPtr ste_NewEmbed(SteGlobals& globals, int64_t kindFlags, const SteEmbedData* data, int64_t dataSize,
                         int64_t flags, int64_t descent, int64_t refCon, bool ownUse);
void ste_DisposeEmbed(SteEmbedPtr record);
int64_t ste_DefaultEmbedHandler(SteDocument* document, SteEmbedRecord& record, int64_t kind, int message,
                                int64_t callData, void* argument, void* additional);
// Fills the style that the caller inserts with the object's placeholder text; answers the object's kind. With a
// mask, the style is the one in force over the selection and the mask says which of its fields agree there, and the
// object's own fields; with a font, the style's font comes out too (its mask all ones).
int64_t ste_PrepareEmbedStyle(SteDocument& document, int64_t offset, const SteEmbedPtr& record, int16_t tag,
                              int64_t handler, int64_t callData, SteStyleRecord& style, bool keepOnce,
                              SteStyleMask* mask = nullptr, SteFontRecord* font = nullptr,
                              SteFontMask* fontMask = nullptr);
// The room a view lays an object's placeholder bytes out in: each byte's share of the object's width, with its pads,
// and the ascent and descent it gives its line, as the object hooks measure it. An object drawn over its whole line
// gives none. A list marker names its shape, the marker number of its level; other objects draw nothing of their own.
struct SteEmbedExtent {
  double byteWidth = 0;
  int64_t ascent = 0;
  int64_t descent = 0;
  int64_t marker = 0;
  int64_t markSize = 0;  // the marker's width and height
  // A bitmap's pixels, and where they are shown: from the room's left edge and from the baseline (negative above).
  const SteEmbedRecord* bitmap = nullptr;
  SteRect bitmapRect;
};
// None for a style without an object, and for an object of text, which the view lays out as text.
std::optional<SteEmbedExtent> ste_EmbedExtent(const SteDocument& document, const SteStyleRecord& style);

void ste_InstallEmbedHandlers(SteGlobals& globals, SteEmbedHandler application, SteEmbedLoaded loaded);
// The handler a style names: 0 the default, 1 the application's.
SteEmbedHandler ste_EmbedHandlerOf(const SteGlobals& globals, int64_t ordinal);
// Sends a message to the record's chain, through the style's handler.
int64_t ste_SendEmbed(SteDocument* document, const SteStyleRecord& style, SteEmbedRecord& record, int message,
                      void* argument, void* additional);

// The hook table of an object style: with the object's own class query or the engine's, and with the insertion
// fixup that keeps the object for one derived style.
const SteStyleHooks* ste_EmbedHooks(bool objectClass, bool fixupOnce);

// The object hooks of an embedded-object style.
void ste_EmbedInitHook(SteDocument& document, SteStyleRecord& style, const SteFontRecord& font);
void ste_EmbedMeasureHook(SteDocument& document, SteStyleWalker& walker, const char* text, int64_t length, int64_t mode,
                          int64_t* positions, uint16_t* types);
uint64_t ste_EmbedClassHook(SteDocument& document, SteStyleWalker& walker, const char* text, int64_t start,
                            int64_t length, int64_t position, uint64_t mask);
void ste_EmbedDrawHook(SteDocument& document, SteStyleWalker& walker, const char* text, int64_t length,
                       int64_t baseline, int64_t left);
void ste_EmbedEnterTableHook(SteDocument* source, SteDocument& document, int reason, SteStyleRecord& style);
void ste_EmbedLeaveTableHook(SteDocument& document, SteGlobals& globals, int reason, SteStyleRecord& style);
int64_t ste_EmbedClickHook(SteDocument& document, int phase, const SteSelectionPoint& point,
                           SteSelectionPoint& newPoint, SteStyleWalker& walker, const char* runText,
                           const SteLineRecord& line, uint16_t modifiers, void* data);
// Told of activation through the style broadcasts of kind 2; only objects with kEmbedActivates take part.
void ste_EmbedActivateHook(SteDocument& document, SteStyleRecord& style, int64_t start, int64_t end, const char* text,
                           int64_t first, int64_t second, int64_t third);
bool ste_EmbedFixupHook(SteDocument& document, SteStyleRecord& style, int64_t offset);
bool ste_EmbedFixupOnceHook(SteDocument& document, SteStyleRecord& style, int64_t offset);

}  // namespace ruvi
