/*
 * Finds typefaces through Pango and Fontconfig and measures them once, in ems, so that a length at
 * some size is a plain multiplication. findTypeface is the way in: it keeps a cache and loads a
 * typeface on the first request for it. Loading finds the font that serves the space, takes its
 * metrics and measures the ASCII range at once, while other characters are measured when they are
 * first asked for. Cached typefaces are never removed, so pointers to them stay good until the
 * process ends.
 */
#include "platform/fonts/typeface.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <tuple>
#include <utility>

#include "platform/text/text.h"

namespace ruvi {
namespace {

// Typefaces are measured once, at a size at which a pixel is no more than a unit of their design.
constexpr double kReferenceSize = 2048;

using PatternPtr = std::unique_ptr<FcPattern, FreeWith<FcPatternDestroy>>;

// Families of the same measurements, which Fontconfig relates only weakly. Monaco is fixed-pitch with Courier's
// advance, so text set in it, as preformatted text and code are, keeps its columns in Courier's stand-in.
constexpr std::pair<std::string_view, std::string_view> kEquivalents[] = {
    {"Times", "Times New Roman"},
    {"Helvetica", "Arial"},
    {"Courier", "Courier New"},
    {"Monaco", "Courier New"},
};

// Hinting of metrics and rounding of glyph positions would both snap advances to whole pixels, and
// a width measured at one size would then no longer scale to another. Pango copies the options, so
// they are destroyed here.
PangoContext* newContext() {
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context, FALSE);
  return context;
}

// Fontconfig always finds some font. The families that it binds strongly are the one asked for and its equivalents.
bool standsFor(const std::string& found, const std::string& family) {
  // The pattern holds nothing but the family, so after the substitution its list shows just what
  // Fontconfig's configuration ties to that name.
  const PatternPtr pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcValue name;
  FcValueBinding binding;
  for (int i = 0; FcPatternGetWithBinding(pattern.get(), FC_FAMILY, i, &name, &binding) == FcResultMatch; ++i) {
    // A weakly bound name is only a fallback, so a match with one does not count as having the
    // family.
    if (binding != FcValueBindingWeak && txt_EqualNoCase(reinterpret_cast<const char*>(name.u.s), found)) return true;
  }
  return false;
}

// A character that no font has stands as the replacement character, as the text that holds it would otherwise lay out
// as nothing at all; `replaced` tells so.
float measureAdvance(PangoFontset* fonts, char32_t character, bool* replaced = nullptr) {
  // A tab is a control character and would measure 0 below, so it has to become a space first.
  if (character == '\t') character = ' ';
  if (g_unichar_iscntrl(character)) return 0;
  const GObjectPtr<PangoFont> font(pango_fontset_get_font(fonts, character));
  cairo_scaled_font_t* scaled = font ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font.get())) : nullptr;
  if (!scaled || !pango_font_has_char(font.get(), character)) {
    // A missing glyph does no harm to a character without width, so it measures 0 instead of
    // taking the replacement's advance.
    if (g_unichar_iszerowidth(character)) return 0;
    // This ends the recursion: when the replacement character itself is missing, there is nothing
    // left to fall back on.
    if (character == kReplacementCharacter) return Typeface::kNoGlyph;
    if (replaced) *replaced = true;
    return measureAdvance(fonts, kReplacementCharacter);
  }
  std::string text;
  txt_AppendScalar(text, character);
  cairo_text_extents_t extents{};
  cairo_scaled_font_text_extents(scaled, text.c_str(), &extents);
  // An advance of 1024 at the reference size is stored as 0.5 em, which makes 6 pixels at size 12.
  return static_cast<float>(extents.x_advance / kReferenceSize);
}

// The font that serves the space stands for the whole typeface. Gives null when no usable font
// comes back or, with `exact`, when the one found belongs to an unrelated family.
std::unique_ptr<Typeface> loadTypeface(const std::string& family, FontTraits traits, bool exact) {
  auto face = std::make_unique<Typeface>();
  face->family = family;
  face->traits = traits;
  // describe() reads the family and traits, so both are set before this. The family is still the
  // one asked for; it becomes the found one once the font is known.
  face->fonts.reset(pango_context_load_fontset(sharedPangoContext(), face->describe(kReferenceSize).get(),
                                               pango_language_from_string("en")));
  const GObjectPtr<PangoFont> font(face->fonts ? pango_fontset_get_font(face->fonts.get(), ' ') : nullptr);
  cairo_scaled_font_t* scaled = font ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font.get())) : nullptr;
  if (!scaled) return nullptr;

  face->family = pango_font_description_get_family(FontDescriptionPtr(pango_font_describe(font.get())).get());
  if (exact && !standsFor(face->family, family)) return nullptr;

  cairo_font_extents_t extents{};
  cairo_scaled_font_extents(scaled, &extents);
  // Leading is what the line height has beyond ascent and descent, and is held at 0 for fonts
  // whose height is less than their sum.
  face->metrics = {extents.ascent / kReferenceSize, extents.descent / kReferenceSize,
                   std::max(0.0, extents.height - extents.ascent - extents.descent) / kReferenceSize};
  if (PangoFontMetrics* metrics = pango_font_get_metrics(font.get(), pango_language_from_string("en"))) {
    // Pango counts in units of 1/PANGO_SCALE pixel, and PANGO_SCALE is 1024: at the reference size
    // 2097152 units make one em.
    const auto ems = [](int units) { return static_cast<double>(units) / PANGO_SCALE / kReferenceSize; };
    // The position is that of the line's top, above the baseline.
    face->metrics.underlineOffset = -ems(pango_font_metrics_get_underline_position(metrics));
    face->metrics.underlineThickness = ems(pango_font_metrics_get_underline_thickness(metrics));
    pango_font_metrics_unref(metrics);
  }
  // With the whole ASCII range filled here, advance() needs only an array index for it.
  for (char32_t c = 0; c < face->asciiAdvances.size(); ++c) {
    face->asciiAdvances[c] = measureAdvance(face->fonts.get(), c);
  }
  return face;
}

}  // namespace

PangoContext* sharedPangoContext() {
  static PangoContext* const context = newContext();
  return context;
}

float Typeface::otherAdvance(char32_t character) {
  // Inserts a zero and tells in the same lookup whether the character is new, so each is measured
  // once for this typeface.
  const auto [entry, isNew] = otherAdvances.try_emplace(character);
  if (isNew) {
    bool replaced = false;
    entry->second = measureAdvance(fonts.get(), character, &replaced);
    if (replaced) glyphless.insert(character);
  }
  return entry->second;
}

char32_t Typeface::drawnAs(char32_t character) {
  // Called for its side effect: measuring is what enters a character in `glyphless`. Without it,
  // one not measured yet would come back unchanged.
  advance(character);
  return glyphless.contains(character) ? kReplacementCharacter : character;
}

FontDescriptionPtr Typeface::describe(double size) const {
  FontDescriptionPtr description(pango_font_description_new());
  pango_font_description_set_family(description.get(), family.c_str());
  pango_font_description_set_weight(description.get(), traits.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description.get(), traits.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // An absolute size is in device units, not points, so the screen's resolution plays no part.
  // Size 12 is passed as 12288.
  pango_font_description_set_absolute_size(description.get(), size * PANGO_SCALE);
  return description;
}

std::string_view equivalentFamily(std::string_view family) {
  for (const auto& [name, equivalent] : kEquivalents) {
    if (txt_EqualNoCaseAscii(family, name)) return equivalent;
  }
  return {};
}

// Pango reads a comma-separated list in order of preference: "Courier" becomes "Courier,Courier
// New", while a family without an equivalent stays as it is.
std::string familiesToLookUp(std::string_view family) {
  const std::string_view equivalent = equivalentFamily(family);
  return equivalent.empty() ? std::string(family) : std::string(family) + "," + std::string(equivalent);
}

Typeface* findTypeface(std::string_view family, FontTraits traits, bool exact) {
  using Key = std::tuple<std::string, bool, bool, bool>;
  // Allocated and never destroyed, so typefaces outlive any static object that still points to one
  // at exit.
  static auto& typefaces = *new std::map<Key, std::unique_ptr<Typeface>>;
  if (!txt_IsValidUtf8(family)) return nullptr;
  // The folded name lets "ARIAL" and "arial" share an entry. `exact` is part of the key because
  // the same family may give null with it and a fallback font without it.
  const auto [entry, isNew] = typefaces.try_emplace({txt_FoldCase(family), traits.bold, traits.italic, exact});
  // A failure is stored as null too, so a missing family is not searched for again.
  if (isNew) entry->second = loadTypeface(std::string(family), traits, exact);
  return entry->second.get();
}

}  // namespace ruvi
