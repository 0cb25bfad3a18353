// The character style of a run: one entry of a document's style table. Records are shared by use count; every
// set operation builds a new record and finds or adds it in the table, so two runs with equal settable fields
// share an entry. `bookkeeping` and `useCount` lie outside the settable part: they are never compared or applied.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "styledtext/records/field_mask.h"

namespace ruvi {

struct SteDocument;
struct SteGlobals;
struct SteStyleWalker;
struct SteFontRecord;
struct SteEmbedRecord;
struct SteSelectionPoint;
struct SteLineRecord;

// Four 16-bit channels; an 8-bit value v is kept as v << 8.
struct SteColor {
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;
  uint16_t spare = 0;

  bool operator==(const SteColor&) const = default;
  static constexpr SteColor fromBytes(uint8_t r, uint8_t g, uint8_t b) {
    return {static_cast<uint16_t>(r << 8), static_cast<uint16_t>(g << 8), static_cast<uint16_t>(b << 8), 0};
  }
};

// A run's background colour is drawn behind its letters only when its spare channel holds this mark, as a highlight
// that a document gives is; the background colours that styles otherwise carry are kept and not drawn.
inline constexpr uint16_t kSteHighlightMark = 1;

inline constexpr int kStyleAttributeCount = 32;

// Attribute words with behaviour in the engine or the filters; the others are kept, compared and saved.
enum SteAttribute : uint8_t {
  kAttrBold = 0,
  kAttrItalic = 1,
  kAttrUnderline = 2,
  kAttrOutline = 3,
  kAttrShadow = 4,
  kAttrDoubleUnderline = 7,
  kAttrWordUnderline = 8,
  kAttrDottedUnderline = 9,
  kAttrHidden = 10,
  kAttrStrikethrough = 11,
  kAttrSuperscript = 12,  // raise in points, or in percent of the size (kShiftInPercent)
  kAttrSubscript = 13,    // drop in points, or in percent of the size
  kAttrAllCaps = 15,
  kAttrLowerCase = 16,
  kAttrSmallCaps = 17,  // size of the small letters in percent; -1 means 75
  kAttrUnderlineVariant = 18,
  kAttrTag = 21,  // the styleId of a style laid over this one when measuring and drawing
  kAttrBlink = 24,
  kAttrNotDrawn = 26,
};

// Bits of classFlags.
enum SteStyleClass : uint64_t {
  kClassSelectsRun = 0x08,
  kClassUnitBounded = 0x40,
  kClassNotText = 0x20,
  kClassNotText2 = 0x100,
  kClassBroadcast01 = 0x200,
  kClassBroadcast2 = 0x800,
  kClassFaceBits = 0x1000,
  kClassNoCaseBuffer = 0x2000,
  kClassTransient = 0x80000,
};

// auxWord5 of a style whose raise or drop is in percent of its size, as the HTML reader gives it.
inline constexpr int16_t kShiftInPercent = 1;
// The raise or drop of a page's sup and sub, in percent of the size.
inline constexpr int16_t kPageShiftPercent = 50;

// Bits of bookkeeping.
inline constexpr int64_t kBookkeepingDefinition = 0x2;
inline constexpr int64_t kBookkeepingKept = 0xF000;

inline constexpr int64_t kDefaultPointSize = 0xC0000;  // 12 pt in 16.16

// One mask unit for each field of the settable part, in record order.
namespace style_field {
enum : size_t {
  fontIndex,
  attributes,  // one unit a word
  charUnitStep = attributes + kStyleAttributeCount,
  auxWord1,
  auxWord2,
  auxWord3,
  auxWord4,
  auxWord5,
  auxWord6,
  auxWord7,
  auxWord8,
  auxWord9,
  textColor,
  backColor,
  classFlags,
  styleId,
  namedStyleIndex,
  smallCapsStyle,
  faceBits,
  auxValue1,
  auxValue2,
  pointSize,
  auxValue3,
  auxValue4,
  auxValue5,
  auxValue6,
  auxValue7,
  charSpacing,
  auxValue8,
  auxValue9,
  auxValue10,
  auxValue11,
  auxValue12,
  auxValue13,
  auxValue14,
  auxValue15,
  embedHandler,
  embedData,
  embedWord1,
  embedWord2,
  embedRef,
  auxValue16,
  hooks,
  spare1,
  spare2,
  count,
};
constexpr size_t attribute(int index) { return attributes + static_cast<size_t>(index); }
}  // namespace style_field

using SteStyleMask = FieldMask<style_field::count>;
struct SteStyleRecord;

// The hooks through which measuring, drawing, classification and life-cycle events of a run are delegated. A
// style holds a pointer to one shared table: the engine's defaults, or an embedded object's own.
struct SteStyleHooks {
  void (*init)(SteDocument& document, SteStyleRecord& style, const SteFontRecord& font);
  void (*effectiveStyle)(SteDocument& document, const SteStyleRecord& style, const SteFontRecord& font,
                         SteStyleRecord* destination, int64_t tag, int flag);
  void (*measure)(SteDocument& document, SteStyleWalker& walker, const char* text, int64_t length, int64_t pieceIndex,
                  int64_t* positions, uint16_t* types);
  int64_t (*reserved)();
  uint64_t (*charClass)(SteDocument& document, SteStyleWalker& walker, const char* text, int64_t start, int64_t length,
                        int64_t offset, uint64_t classMask);
  void (*draw)(SteDocument& document, SteStyleWalker& walker, const char* text, int64_t length, int64_t baseline,
               int64_t left);
  void (*enteredTable)(SteDocument* source, SteDocument& document, int reason, SteStyleRecord& style);
  void (*removedFromTable)(SteDocument& document, SteGlobals& globals, int reason, SteStyleRecord& style);
  void (*afterApply)(SteDocument& document, const SteStyleRecord& before, SteStyleRecord& after,
                     const SteStyleMask& mask);
  void (*beforeSave)(SteDocument& document, SteStyleRecord& copy);
  void (*broadcast0)(void* data, SteDocument& document, int reason, SteStyleRecord& style, int64_t runStart,
                     int64_t offset, const char* text, int64_t available);
  void (*broadcast1)(SteDocument& document, int reason, SteStyleRecord& style, int64_t runStart, int64_t offset,
                     const char* text, int64_t available);
  bool (*insertionFixup)(SteDocument& document, SteStyleRecord& style, int64_t offset);
  int64_t (*click)(SteDocument& document, int phase, const SteSelectionPoint& point, SteSelectionPoint& newPoint,
                   SteStyleWalker& walker, const char* runText, const SteLineRecord& line, uint16_t modifiers,
                   void* data);
  void (*broadcast2)(SteDocument& document, SteStyleRecord& style, int64_t start, int64_t end, const char* text,
                     int64_t first, int64_t second, int64_t third);
  int64_t (*toUnits)(const char* text, uint16_t* destination, const SteFontRecord& font, int64_t byteCount);
  int64_t (*fromUnits)(const uint16_t* units, char* destination, const SteFontRecord& font, int64_t unitCount);
};

struct SteStyleRecord {
  int16_t fontIndex = 0;  // -1: no font of its own, treated as 0
  std::array<int16_t, kStyleAttributeCount> attributes{};
  int16_t charUnitStep = 0;
  int16_t auxWord1 = 0;
  int16_t auxWord2 = 0;  // ascent of an embedded object
  int16_t auxWord3 = 0;  // its descent
  int16_t auxWord4 = 0;  // its leading
  int16_t auxWord5 = 0;
  int16_t auxWord6 = 0;
  int16_t auxWord7 = 0;
  int16_t auxWord8 = 0;  // not saved
  int16_t auxWord9 = 0;
  SteColor textColor;
  SteColor backColor;
  uint64_t classFlags = 0;
  int64_t styleId = 0;  // +n: definition of named style id n; -n: derived from it
  int64_t namedStyleIndex = 0;
  int64_t smallCapsStyle = 0;
  uint64_t faceBits = 0;
  int64_t auxValue1 = 0;
  int64_t auxValue2 = 0;
  int64_t pointSize = 0;  // 16.16 points
  int64_t auxValue3 = 0;
  int64_t auxValue4 = 0;
  int64_t auxValue5 = 0;
  int64_t auxValue6 = 0;
  int64_t auxValue7 = 0;
  int64_t charSpacing = 0;  // 16.16 points
  int64_t auxValue8 = 0;
  int64_t auxValue9 = 0;
  int64_t auxValue10 = 0;
  int64_t auxValue11 = 0;
  int64_t auxValue12 = 0;
  int64_t auxValue13 = 0;
  int64_t auxValue14 = 0;
  int64_t auxValue15 = 0;
  int64_t embedHandler = 0;  // the kind of embedded object, an ordinal: never an address
  int64_t embedData = 0;
  int64_t embedWord1 = 0;
  int64_t embedWord2 = 0;
  std::shared_ptr<SteEmbedRecord> embedRef;  // non-null makes the run an embedded-object run
  int64_t auxValue16 = 0;
  const SteStyleHooks* hooks = nullptr;
  int64_t spare1 = 0;
  int64_t spare2 = 0;
  // Outside the settable part.
  int64_t bookkeeping = 0;
  int64_t useCount = 0;

  bool isEmbedded() const { return embedRef != nullptr; }
  // The entry of the font table the style draws with.
  int16_t fontInUse() const { return fontIndex < 0 ? int16_t{0} : fontIndex; }
  bool isDefinition() const { return (bookkeeping & kBookkeepingDefinition) != 0; }
  // Equal settable parts: the same style.
  bool operator==(const SteStyleRecord& other) const;

  template <class A, class B, class Fn>
  static void forEachField(A& a, B& b, Fn&& fn) {
    namespace f = style_field;
    fn(f::fontIndex, a.fontIndex, b.fontIndex);
    for (size_t i = 0; i < kStyleAttributeCount; ++i) fn(f::attributes + i, a.attributes[i], b.attributes[i]);
    fn(f::charUnitStep, a.charUnitStep, b.charUnitStep);
    fn(f::auxWord1, a.auxWord1, b.auxWord1);
    fn(f::auxWord2, a.auxWord2, b.auxWord2);
    fn(f::auxWord3, a.auxWord3, b.auxWord3);
    fn(f::auxWord4, a.auxWord4, b.auxWord4);
    fn(f::auxWord5, a.auxWord5, b.auxWord5);
    fn(f::auxWord6, a.auxWord6, b.auxWord6);
    fn(f::auxWord7, a.auxWord7, b.auxWord7);
    fn(f::auxWord8, a.auxWord8, b.auxWord8);
    fn(f::auxWord9, a.auxWord9, b.auxWord9);
    fn(f::textColor, a.textColor, b.textColor);
    fn(f::backColor, a.backColor, b.backColor);
    fn(f::classFlags, a.classFlags, b.classFlags);
    fn(f::styleId, a.styleId, b.styleId);
    fn(f::namedStyleIndex, a.namedStyleIndex, b.namedStyleIndex);
    fn(f::smallCapsStyle, a.smallCapsStyle, b.smallCapsStyle);
    fn(f::faceBits, a.faceBits, b.faceBits);
    fn(f::auxValue1, a.auxValue1, b.auxValue1);
    fn(f::auxValue2, a.auxValue2, b.auxValue2);
    fn(f::pointSize, a.pointSize, b.pointSize);
    fn(f::auxValue3, a.auxValue3, b.auxValue3);
    fn(f::auxValue4, a.auxValue4, b.auxValue4);
    fn(f::auxValue5, a.auxValue5, b.auxValue5);
    fn(f::auxValue6, a.auxValue6, b.auxValue6);
    fn(f::auxValue7, a.auxValue7, b.auxValue7);
    fn(f::charSpacing, a.charSpacing, b.charSpacing);
    fn(f::auxValue8, a.auxValue8, b.auxValue8);
    fn(f::auxValue9, a.auxValue9, b.auxValue9);
    fn(f::auxValue10, a.auxValue10, b.auxValue10);
    fn(f::auxValue11, a.auxValue11, b.auxValue11);
    fn(f::auxValue12, a.auxValue12, b.auxValue12);
    fn(f::auxValue13, a.auxValue13, b.auxValue13);
    fn(f::auxValue14, a.auxValue14, b.auxValue14);
    fn(f::auxValue15, a.auxValue15, b.auxValue15);
    fn(f::embedHandler, a.embedHandler, b.embedHandler);
    fn(f::embedData, a.embedData, b.embedData);
    fn(f::embedWord1, a.embedWord1, b.embedWord1);
    fn(f::embedWord2, a.embedWord2, b.embedWord2);
    fn(f::embedRef, a.embedRef, b.embedRef);
    fn(f::auxValue16, a.auxValue16, b.auxValue16);
    fn(f::hooks, a.hooks, b.hooks);
    fn(f::spare1, a.spare1, b.spare1);
    fn(f::spare2, a.spare2, b.spare2);
  }
};

inline bool SteStyleRecord::operator==(const SteStyleRecord& other) const { return ste_SameFields(*this, other); }

// Bit i set when attribute word i is non-zero, and back (a set bit becomes the word -1).
uint64_t ste_AttributesToBits(const SteStyleRecord& style);
void ste_BitsToAttributes(uint64_t bits, SteStyleRecord& style);

}  // namespace ruvi
