// One of the system's fonts at one size. Nothing is hinted or kerned, so a run is as wide as the sum of its characters
// and a width scales with the size.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/base/geometry.h"

namespace ruvi {

class DrawContext;

struct FontTraits {
  bool bold = false;
  bool italic = false;

  bool operator==(const FontTraits&) const = default;
};

// In pixels.
struct FontMetrics {
  double ascent = 0;
  double descent = 0;
  double leading = 0;
  double underlineOffset = 0;  // from the baseline down to the underline's top
  double underlineThickness = 0;
};

struct Typeface;

// Cheap to copy: the typeface behind it is shared by all sizes, and lasts as long as the process.
class PlatformFont {
 public:
  static constexpr double kLargestSize = 32767;

  // Nothing when neither the family nor one that the system takes for the same is installed.
  static std::optional<PlatformFont> named(std::string_view family, double size, FontTraits traits = {});
  // The system's interface font, else whatever it has; nothing on a system without any font.
  static std::optional<PlatformFont> any(double size, FontTraits traits = {});

  double size() const { return size_; }
  std::string_view family() const;
  FontMetrics metrics() const;

  // A character that the font lacks comes from another; one that no font has is drawn as the replacement character,
  // and nothing only when no font has that either. Control characters are blank.
  std::optional<double> advance(char32_t character) const;
  // Whether the font, or another that stands in for it, has a glyph for the character.
  bool draws(char32_t character) const;
  // Nothing for ill-formed text, or for a character that has no glyph, not even a replacement.
  std::optional<double> width(std::string_view text) const;
  // Draws one line with the context's fill; `pen` lies on the baseline.
  void draw(DrawContext& context, GfxPoint pen, std::string_view text) const;

 private:
  PlatformFont(Typeface& typeface, double size);

  Typeface* typeface_;
  double size_;
};

}  // namespace ruvi
