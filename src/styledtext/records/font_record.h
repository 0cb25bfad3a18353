// The font of a run: one entry of a document's font table, reached through the run's style. Names are kept
// length-prefixed in 64 bytes (byte 0 the length, at most 63), as the native format stores them; a record built
// from a zero-terminated name carries a flag until ste_NormalizeFontNames converts it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "styledtext/records/field_mask.h"

namespace ruvi {

using SteFontName = std::array<uint8_t, 64>;

enum SteFontFlag : uint16_t {
  kFontNameUnnormalized = 0x0001,
  kFontDefaultFamily = 0x0002,
  kFontExists = 0x0004,
  kFontFamilyTaken = 0x0008,
  kFontAlternateInUse = 0x0020,
  kFontAlternateUnnormalized = 0x0040,
  kFontTransient = 0x0080,
  kFontSaveWord6 = 0x0100,
  kFontNoTranslation = 0x4000,
};

namespace font_field {
enum : size_t {
  name,
  alternateName,
  flags,
  kind,
  familyNumber,
  substituteFamilyNumber,
  defaultFace,
  auxNumber,
  encoding,
  platformWord1,
  platformWord2,
  platformWord3,
  platformWord4,
  charSet,
  platformWord6,
  platformWord7,
  platformWord8,
  platformWord9,
  platformWord10,
  count,
};
}  // namespace font_field

using SteFontMask = FieldMask<font_field::count>;

struct SteFontRecord {
  SteFontName name{};
  SteFontName alternateName{};
  uint16_t flags = 0;
  int16_t kind = 0;
  int16_t familyNumber = 0;
  int16_t substituteFamilyNumber = 0;
  int16_t defaultFace = 0;
  int16_t auxNumber = 0;
  int64_t encoding = 1;  // script code; bits 8..27 mark a multi-byte script
  int64_t platformWord1 = 0;
  int64_t platformWord2 = 0;
  int64_t platformWord3 = 0;
  int64_t platformWord4 = 0;
  int64_t charSet = 0;  // as the RTF word fcharset gives it
  int64_t platformWord6 = 0;
  int64_t platformWord7 = 0;
  int64_t platformWord8 = 0;
  int64_t platformWord9 = 0;
  int64_t platformWord10 = 0;

  bool operator==(const SteFontRecord& other) const { return ste_SameFields(*this, other); }

  template <class A, class B, class Fn>
  static void forEachField(A& a, B& b, Fn&& fn) {
    namespace f = font_field;
    fn(f::name, a.name, b.name);
    fn(f::alternateName, a.alternateName, b.alternateName);
    fn(f::flags, a.flags, b.flags);
    fn(f::kind, a.kind, b.kind);
    fn(f::familyNumber, a.familyNumber, b.familyNumber);
    fn(f::substituteFamilyNumber, a.substituteFamilyNumber, b.substituteFamilyNumber);
    fn(f::defaultFace, a.defaultFace, b.defaultFace);
    fn(f::auxNumber, a.auxNumber, b.auxNumber);
    fn(f::encoding, a.encoding, b.encoding);
    fn(f::platformWord1, a.platformWord1, b.platformWord1);
    fn(f::platformWord2, a.platformWord2, b.platformWord2);
    fn(f::platformWord3, a.platformWord3, b.platformWord3);
    fn(f::platformWord4, a.platformWord4, b.platformWord4);
    fn(f::charSet, a.charSet, b.charSet);
    fn(f::platformWord6, a.platformWord6, b.platformWord6);
    fn(f::platformWord7, a.platformWord7, b.platformWord7);
    fn(f::platformWord8, a.platformWord8, b.platformWord8);
    fn(f::platformWord9, a.platformWord9, b.platformWord9);
    fn(f::platformWord10, a.platformWord10, b.platformWord10);
  }
};

// The text of a length-prefixed name, and a name set from text (cut to 63 bytes at a character boundary).
std::string_view ste_FontNameText(const SteFontName& name);
void ste_SetFontNameText(SteFontName& name, std::string_view text);
// A name that still holds a zero-terminated string, as readers and callers first fill it.
void ste_SetZeroTerminatedName(SteFontName& name, std::string_view text);
// Converts the names flagged as zero-terminated to length-prefixed form (at most 62 bytes).
void ste_NormalizeFontNames(SteFontRecord& font);

}  // namespace ruvi
