// The Pango side of a font, for the other files of platform/fonts.
#pragma once

#include <pango/pangocairo.h>

#include <array>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/fonts/platform_font.h"

namespace ruvi {

template <auto Free>
struct FreeWith {
  void operator()(auto* object) const { Free(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, FreeWith<g_object_unref>>;
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FreeWith<pango_font_description_free>>;

// Unhinted, and with glyphs at fractional positions. Fonts start when it is first asked for.
PangoContext* sharedPangoContext();

// A family with its traits. Lengths are in ems.
struct Typeface {
  static constexpr float kNoGlyph = -1;

  std::string family;  // of the font that was found
  FontTraits traits;
  GObjectPtr<PangoFontset> fonts;
  FontMetrics metrics;
  std::array<float, 128> asciiAdvances{};
  std::unordered_map<char32_t, float> otherAdvances;
  std::unordered_set<char32_t> glyphless;  // of those, the ones that no font has

  float advance(char32_t character) {
    return character < asciiAdvances.size() ? asciiAdvances[character] : otherAdvance(character);
  }
  float otherAdvance(char32_t character);
  // The character itself, or the replacement character that is measured and drawn for one that no font has.
  char32_t drawnAs(char32_t character);
  FontDescriptionPtr describe(double size) const;
};

// The family that the system takes for the same as `family` where it lacks it, or nothing.
std::string_view equivalentFamily(std::string_view family);
// `family` as Pango is to look it up: followed by its equivalent where it has one, so that a family the system lacks
// is drawn in its equivalent rather than in whatever Fontconfig falls back on.
std::string familiesToLookUp(std::string_view family);

// With `exact`, null unless the family or an equivalent of it is installed.
Typeface* findTypeface(std::string_view family, FontTraits traits, bool exact);

}  // namespace ruvi
