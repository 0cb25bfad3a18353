/*
 * Supplies the default behaviour behind a style's hooks: derived face bits, the style used for a
 * tag, clean-up of the insertion style, and conversion between UTF-8 and 16-bit units. The two
 * converters can be called without a destination to learn the size and then again to write, and
 * neither adds a terminator.
 */
#include "styledtext/styles/style_hooks.h"

#include <cstring>
#include <string>

#include "platform/text/text.h"
#include "styledtext/document/document.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/util/text_units.h"

namespace ruvi {
namespace {

constexpr int kSpecialUnderlines[] = {kAttrDoubleUnderline, kAttrWordUnderline, kAttrDottedUnderline,
                                      kAttrUnderlineVariant};

bool isHighSurrogate(uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(uint16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

void ste_DefaultStyleInit(SteDocument& document, SteStyleRecord& style, const SteFontRecord& font) {
  style.faceBits = ste_AttributesToBits(style);
  // A special underline takes the place of the plain one, so the plain bit is removed from the
  // face bits while the attribute itself stays set.
  for (const int underline : kSpecialUnderlines)
    if (style.attributes[underline]) style.faceBits &= ~(uint64_t{1} << kAttrUnderline);
  // Called without a destination, so an effective-style hook has to accept null; the default one
  // returns at once.
  if (style.hooks && style.hooks->effectiveStyle) style.hooks->effectiveStyle(document, style, font, nullptr, 0, 0);
}

void ste_DefaultEffectiveStyle(SteDocument& document, const SteStyleRecord& style, const SteFontRecord&,
                               SteStyleRecord* destination, int64_t tag, int) {
  if (!destination) return;
  if (tag != 0)
    ste_ApplyTagLook(document, style, *destination, nullptr, tag);
  else
    *destination = style;
}

// Returns whether the style was altered. The hidden attribute is removed only while the document
// hides such text.
bool ste_DefaultInsertionFixup(SteDocument& document, SteStyleRecord& style, int64_t) {
  bool changed = false;
  if (style.attributes[kAttrNotDrawn]) {
    style.attributes[kAttrNotDrawn] = 0;
    changed = true;
  }
  if ((document.attributes & kDocHideHidden) && style.attributes[kAttrHidden]) {
    style.attributes[kAttrHidden] = 0;
    changed = true;
  }
  return changed;
}

int64_t ste_DefaultToUnits(const char* text, uint16_t* destination, const SteFontRecord&, int64_t byteCount) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  if (byteCount >= 2 && byteCount % 2 == 0 &&
      ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    // The mark is copied along and counted: 6 bytes give 3 units.
    if (destination) std::memcpy(destination, text, static_cast<size_t>(byteCount));
    return byteCount / 2;
  }
  // Widening byte by byte would break every character beyond ASCII; the text is UTF-8.
  const std::string_view source(text, static_cast<size_t>(byteCount));
  int64_t count = 0;
  for (size_t at = 0; at < source.size(); at = txt_NextChar(source, at)) {
    // A sequence that does not decode becomes a replacement character, and the walk goes on.
    const char32_t scalar = txt_DecodeScalar(source.substr(at)).value_or(kReplacementCharacter);
    if (scalar >= 0x10000) {
      if (destination) {
        // U+1F600 leaves 0xF600 after the subtraction, which splits into 0xD83D and 0xDE00.
        destination[count] = static_cast<uint16_t>(0xD800 + ((scalar - 0x10000) >> 10));
        destination[count + 1] = static_cast<uint16_t>(0xDC00 + ((scalar - 0x10000) & 0x3FF));
      }
      count += 2;
    } else {
      if (destination) destination[count] = static_cast<uint16_t>(scalar);
      ++count;
    }
  }
  return count;
}

int64_t ste_DefaultFromUnits(const uint16_t* units, char* destination, const SteFontRecord&, int64_t unitCount) {
  int64_t bytes = 0;
  char buffer[4];
  for (int64_t i = 0; i < unitCount; ++i) {
    uint32_t code = units[i];
    // A pair is joined only if its second half lies within the count; 0xD83D and 0xDE00 give
    // U+1F600. A lone surrogate goes to the encoder as it is.
    if (isHighSurrogate(units[i]) && i + 1 < unitCount && isLowSurrogate(units[i + 1])) {
      code = 0x10000 + ((units[i] - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    const int count = ste_EncodeUtf8(code, buffer, buffer + sizeof buffer);
    if (destination) std::memcpy(destination + bytes, buffer, static_cast<size_t>(count));
    bytes += count;
  }
  return bytes;
}

}  // namespace ruvi
