#include "platform/fonts/line_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/fonts/font_catalog.h"
#include "platform/fonts/typeface.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

double fromPango(int value) { return static_cast<double>(value) / PANGO_SCALE; }
// Pango's units are ints: a length beyond them, as a stop or an indent an author may set millions of points away,
// stops at the farthest one, where it would wrap round to a negative length that Pango refuses or draws backwards.
int toPango(double value) {
  constexpr double kFarthest = std::numeric_limits<int>::max();
  return static_cast<int>(std::lround(std::clamp(value * PANGO_SCALE, -kFarthest, kFarthest)));
}

// Bytes of the UTF-8 character that starts with `lead`; 1 for a byte that starts none.
size_t sequenceLength(std::string_view text, size_t at) {
  const auto lead = static_cast<uint8_t>(text[at]);
  const size_t length = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
  if (length == 1 || at + length > text.size()) return 1;
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<uint8_t>(text[at + i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

// Where the glyphs of the bytes [first, end) are drawn on the line, in Pango units from its start: the leftmost and
// the rightmost edge. Pango measures the characters of one glyph cluster as equal shares of it, which for an emoji with
// its skin tone or a flag whose font draws its parts as glyphs of their own is only the first glyph: the glyphs say it
// whole. False when none of them is on the line.
bool glyphSpan(PangoLayoutLine* line, int first, int end, int& left, int& right) {
  bool found = false;
  int x = 0;
  for (GSList* node = line->runs; node; node = node->next) {
    const auto* run = static_cast<const PangoGlyphItem*>(node->data);
    const PangoGlyphString* glyphs = run->glyphs;
    for (int g = 0; g < glyphs->num_glyphs; ++g) {
      const int width = glyphs->glyphs[g].geometry.width;
      const int byte = run->item->offset + glyphs->log_clusters[g];
      if (byte >= first && byte < end) {
        left = found ? std::min(left, x) : x;
        right = found ? std::max(right, x + width) : x + width;
        found = true;
      }
      x += width;
    }
  }
  return found;
}

PangoTabAlign tabAlign(LineTabKind kind) {
  switch (kind) {
    case LineTabKind::Center: return PANGO_TAB_CENTER;
    case LineTabKind::Right: return PANGO_TAB_RIGHT;
    case LineTabKind::Decimal: return PANGO_TAB_DECIMAL;
    case LineTabKind::Left: break;
  }
  return PANGO_TAB_LEFT;
}

void addAttribute(PangoAttrList* list, PangoAttribute* attribute, size_t start, size_t end) {
  attribute->start_index = static_cast<guint>(start);
  attribute->end_index = static_cast<guint>(end);
  pango_attr_list_insert(list, attribute);
}

// How far above the baseline a mark's centre stands, in parts of the text's size: about the middle of a small letter.
constexpr double kMarkRise = 0.3;

// What an object's character draws: the object's mark or its picture, or nothing.
struct ObjectShape {
  LineMark mark = LineMark::None;
  std::shared_ptr<const LinePicture> picture;
};

gpointer copyObjectShape(gconstpointer data) { return new ObjectShape(*static_cast<const ObjectShape*>(data)); }
void freeObjectShape(gpointer data) { delete static_cast<ObjectShape*>(data); }

// The picture scaled into its rectangle, from the shape's origin on the baseline.
void drawObjectPicture(cairo_t* cairo, const LinePicture& picture, double x, double y) {
  if (picture.width <= 0 || picture.height <= 0 || picture.shownWidth <= 0 || picture.shownHeight <= 0 ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height))
    return;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return;
  }
  cairo_surface_flush(surface);
  unsigned char* rows = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int row = 0; row < picture.height; ++row) {
    std::memcpy(rows + static_cast<ptrdiff_t>(row) * stride,
                picture.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(picture.width),
                static_cast<size_t>(picture.width) * sizeof(uint32_t));
  }
  cairo_surface_mark_dirty(surface);
  cairo_save(cairo);
  // The picture starts on a whole pixel of the device: the text before it ends between two, and a picture shown at
  // its own size drawn from there would blend every column with the next.
  double left = x + picture.left, top = y + picture.top;
  cairo_user_to_device(cairo, &left, &top);
  left = std::round(left);
  top = std::round(top);
  cairo_device_to_user(cairo, &left, &top);
  cairo_translate(cairo, left, top);
  cairo_rectangle(cairo, 0, 0, picture.shownWidth, picture.shownHeight);
  cairo_clip(cairo);
  cairo_scale(cairo, picture.shownWidth / picture.width, picture.shownHeight / picture.height);
  cairo_set_source_surface(cairo, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
  cairo_paint(cairo);
  cairo_restore(cairo);
  cairo_surface_destroy(surface);
}

// Draws an object's mark in its ink rectangle, from the shape's origin on the baseline, in the run's colour, or its
// picture. Shapes without either leave nothing.
void drawObjectMark(cairo_t* cairo, PangoAttrShape* shape, gboolean pathOnly, gpointer) {
  const auto* object = static_cast<const ObjectShape*>(shape->data);
  if (!object) return;
  double x = 0, y = 0;
  cairo_get_current_point(cairo, &x, &y);
  if (object->picture) {
    if (!pathOnly) drawObjectPicture(cairo, *object->picture, x, y);
    return;
  }
  const LineMark mark = object->mark;
  if (mark == LineMark::None) return;
  const double left = x + fromPango(shape->ink_rect.x), top = y + fromPango(shape->ink_rect.y);
  const double size = fromPango(shape->ink_rect.width);
  cairo_new_sub_path(cairo);
  if (mark == LineMark::Square) {
    cairo_rectangle(cairo, left, top, size, size);
  } else {
    cairo_arc(cairo, left + size / 2, top + size / 2, size / 2, 0, 2 * G_PI);
  }
  if (pathOnly) return;
  if (mark == LineMark::Circle) {
    cairo_set_line_width(cairo, 1);
    cairo_stroke(cairo);
  } else {
    cairo_fill(cairo);
  }
}

// Each character of an object's room as a shape of the room's measures; the opening bracket carries the mark.
// Small capitals are made from the font's capitals where it has no small capitals of its own. A letter whose capital
// no font has keeps its own form, as Georgian's, which would otherwise be drawn as boxes.
void addSmallCaps(PangoAttrList* list, std::string_view text, size_t start, size_t end, Typeface* face) {
  size_t from = start;
  // The run of an empty line reaches past the text's end, where there are no letters to look at.
  for (size_t at = start; at < std::min(end, text.size());) {
    const size_t next = std::min(txt_NextChar(text, at), end);
    const std::optional<char32_t> scalar = txt_DecodeScalar(text.substr(at, next - at));
    const char32_t capital = scalar ? g_unichar_toupper(*scalar) : 0;
    if (face && scalar && capital != *scalar && face->drawnAs(capital) != capital) {
      if (from < at) addAttribute(list, pango_attr_variant_new(PANGO_VARIANT_SMALL_CAPS), from, at);
      from = next;
    }
    at = next;
  }
  if (from < end) addAttribute(list, pango_attr_variant_new(PANGO_VARIANT_SMALL_CAPS), from, end);
}

// Capitals or small letters drawn over stretches of the run, each character of the text keeping its own position:
// one whose case form holds a letter that no font has keeps its own form, as Georgian's capitals would be boxes.
void addLetterCase(PangoAttrList* list, std::string_view text, size_t start, size_t end, LineCase letterCase,
                   Typeface* face) {
  const PangoTextTransform transform =
      letterCase == LineCase::Capitals ? PANGO_TEXT_TRANSFORM_UPPERCASE : PANGO_TEXT_TRANSFORM_LOWERCASE;
  size_t from = start;
  for (size_t at = start; at < std::min(end, text.size());) {
    const size_t next = std::min(txt_NextChar(text, at), end);
    const std::string_view letter = text.substr(at, next - at);
    bool drawn = true;
    // ASCII letters have their case forms in ASCII, which every font draws.
    if (face && static_cast<uint8_t>(letter[0]) >= 0x80 && txt_DecodeScalar(letter)) {
      gchar* changed = letterCase == LineCase::Capitals
                           ? g_utf8_strup(letter.data(), static_cast<gssize>(letter.size()))
                           : g_utf8_strdown(letter.data(), static_cast<gssize>(letter.size()));
      const std::string_view formed(changed);
      for (size_t i = 0; drawn && i < formed.size(); i = txt_NextChar(formed, i)) {
        const std::optional<char32_t> scalar = txt_DecodeScalar(formed.substr(i, txt_NextChar(formed, i) - i));
        drawn = !scalar || face->drawnAs(*scalar) == *scalar;
      }
      g_free(changed);
    }
    if (!drawn) {
      if (from < at) addAttribute(list, pango_attr_text_transform_new(transform), from, at);
      from = next;
    }
    at = next;
  }
  if (from < end) addAttribute(list, pango_attr_text_transform_new(transform), from, end);
}

void addObjectShapes(PangoAttrList* list, std::string_view text, size_t start, size_t end, double size,
                     const LineObjectRoom& room) {
  const PangoRectangle logical{0, toPango(-room.ascent), toPango(room.width), toPango(room.ascent + room.descent)};
  for (size_t at = start; at < end;) {
    const size_t length = sequenceLength(text, at);
    const bool opening = text[at] == '[';
    const bool marked = room.mark != LineMark::None && opening;
    PangoRectangle ink{};
    ObjectShape object;
    if (room.picture && opening) {
      const LinePicture& picture = *room.picture;
      object.picture = room.picture;
      ink = {toPango(picture.left), toPango(picture.top), toPango(picture.shownWidth), toPango(picture.shownHeight)};
    } else if (marked) {
      // Centred in the room of both of the object's characters.
      const double side = room.markSize;
      ink = {toPango(room.width - side / 2), toPango(-size * kMarkRise - side / 2), toPango(side), toPango(side)};
      object.mark = room.mark;
    }
    addAttribute(list,
                 pango_attr_shape_new_with_data(&ink, &logical, new ObjectShape(std::move(object)), &copyObjectShape,
                                                &freeObjectShape),
                 at, at + length);
    at += length;
  }
}

// The shared context draws smoothed, unhinted glyphs; the other renderings each have a context of their own, with
// the same measures.
PangoContext* contextFor(LineSmoothing smoothing, LineHinting hinting) {
  if (smoothing == LineSmoothing::Gray && hinting == LineHinting::None) {
    static PangoContext* const shared = [] {
      PangoContext* context = sharedPangoContext();
      pango_cairo_context_set_shape_renderer(context, &drawObjectMark, nullptr, nullptr);
      return context;
    }();
    return shared;
  }
  static std::array<PangoContext*, 9> contexts{};
  PangoContext*& context = contexts[static_cast<size_t>(smoothing) * 3 + static_cast<size_t>(hinting)];
  if (context) return context;
  context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  pango_cairo_context_set_shape_renderer(context, &drawObjectMark, nullptr, nullptr);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, hinting == LineHinting::Full     ? CAIRO_HINT_STYLE_FULL
                                             : hinting == LineHinting::Slight ? CAIRO_HINT_STYLE_SLIGHT
                                                                              : CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, smoothing == LineSmoothing::None       ? CAIRO_ANTIALIAS_NONE
                                            : smoothing == LineSmoothing::Subpixel ? CAIRO_ANTIALIAS_SUBPIXEL
                                                                                   : CAIRO_ANTIALIAS_GRAY);
  if (smoothing == LineSmoothing::Subpixel) cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_RGB);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context, FALSE);
  return context;
}

bool isBlank(std::string_view text, int32_t byte) { return text[byte] == ' ' || text[byte] == '\t'; }

// A line is as high as its ascent, descent and leading say, each rounded to whole points: with no leading, a fifth
// of ascent and descent is added below them, so that the descenders of one line keep clear of what follows it.
double ruledLineHeight(double ascent, double descent, double leading) {
  const double a = std::floor(ascent + 0.5), d = std::floor(std::abs(descent) + 0.5);
  const double l = std::max(0.0, std::floor(leading + 0.5));
  return l > 0 ? a + d + l : a + d + std::floor(0.2 * (a + d) + 0.5);
}

struct FontHeights {
  double ascent = 0;
  double descent = 0;
  double leading = 0;
};

FontHeights heightsOf(PangoFont* font) {
  FontHeights heights;
  if (!font) return heights;
  PangoFontMetrics* metrics = pango_font_get_metrics(font, nullptr);
  if (!metrics) return heights;
  heights.ascent = fromPango(pango_font_metrics_get_ascent(metrics));
  heights.descent = fromPango(pango_font_metrics_get_descent(metrics));
  // The font's own gap between lines, which its line height adds to its ascent and descent.
  heights.leading = std::max(0.0, fromPango(pango_font_metrics_get_height(metrics)) - heights.ascent - heights.descent);
  pango_font_metrics_unref(metrics);
  return heights;
}

bool isObject(const PangoGlyphItem* run) {
  for (GSList* extra = run->item->analysis.extra_attrs; extra; extra = extra->next) {
    if (static_cast<const PangoAttribute*>(extra->data)->klass->type == PANGO_ATTR_SHAPE) return true;
  }
  return false;
}

// The font that a run of the given style is drawn in, for a line that holds no glyph to ask.
GObjectPtr<PangoFont> fontOfRun(PangoContext* context, const LineStyleRun& run, const std::string& family) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, family.c_str());
  pango_font_description_set_absolute_size(description, std::max(1, toPango(run.size)));
  pango_font_description_set_weight(description, run.traits.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description, run.traits.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  GObjectPtr<PangoFont> font(pango_context_load_font(context, description));
  pango_font_description_free(description);
  return font;
}

}  // namespace

struct LineLayout::Pango {
  GObjectPtr<PangoLayout> layout;
  std::string text;  // as laid out: every byte that starts no character became '?'
  std::vector<PangoLayoutLine*> lines;
  std::vector<PangoRectangle> extents;  // each line's logical extents
  // Lines of ASCII text only, which run left to right throughout: their edges are read from the line itself, where
  // Pango's own questions walk the whole layout and measure every run on the way.
  std::vector<bool> plain;
  // Lines some of whose text is drawn right to left.
  std::vector<bool> mixed;
  // The tab stops as Pango places them, from the layout's left, each with its leader.
  std::vector<std::pair<double, char>> stops;
  // For a line of ASCII text, where each character's edges lie from the line's start, taken once when first asked:
  // Pango finds one by counting the layout's characters up to it and walking the glyphs of its run, which on a line
  // that does not wrap grows with the line.
  struct Edges {
    bool taken = false;
    std::vector<int> x;  // each character's leading edge, then the trailing edge of the last; empty where not kept
    std::vector<bool> joined;  // whether a character is drawn in one cluster of glyphs with the one before it
  };
  mutable std::vector<Edges> edges;
};

LineLayout::LineLayout(std::string_view text, std::span<const LineStyleRun> runs, const LineParagraphStyle& style,
                       size_t ownBytes)
    : pango_(std::make_unique<Pango>()) {
  std::string& clean = pango_->text;
  clean.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t length = sequenceLength(text, at);
    charBytes_.push_back(static_cast<int32_t>(at));
    if (length == 1 && static_cast<uint8_t>(text[at]) >= 0x80) {
      clean.push_back('?');
    } else {
      clean.append(text.substr(at, length));
    }
    at += length;
  }
  charBytes_.push_back(static_cast<int32_t>(text.size()));

  PangoLayout* layout = pango_layout_new(contextFor(style.smoothing, style.hinting));
  pango_->layout.reset(layout);
  pango_layout_set_auto_dir(layout, FALSE);
  // A line or paragraph separator in the text starts a new line, as a line feed in a cell does; laid out as one
  // paragraph, they would be drawn as symbols within the line.
  const bool separated =
      clean.find("\xE2\x80\xA8") != std::string::npos || clean.find("\xE2\x80\xA9") != std::string::npos;
  pango_layout_set_single_paragraph_mode(layout, style.lineFeedBreaks || separated ? FALSE : TRUE);
  pango_layout_set_text(layout, clean.data(), static_cast<int>(clean.size()));

  // A run in no family is drawn in the system's own font, as text that names none is.
  static const std::string interfaceFamily = fnt_InterfaceFontName();
  PangoAttrList* attributes = pango_attr_list_new();
  for (size_t i = 0; i < runs.size(); ++i) {
    const LineStyleRun& run = runs[i];
    const size_t start = std::min(run.start, clean.size());
    size_t end = i + 1 < runs.size() ? std::min(runs[i + 1].start, clean.size()) : clean.size();
    // An empty line is as tall as the font of its first run, which must reach past its end to be looked at.
    if (clean.empty() && i == 0) end = PANGO_ATTR_INDEX_TO_TEXT_END;
    if (start >= end) continue;
    const std::string family = run.family.empty() ? interfaceFamily : familiesToLookUp(run.family);
    addAttribute(attributes, pango_attr_family_new(family.c_str()), start, end);
    addAttribute(attributes, pango_attr_size_new_absolute(std::max(1, toPango(run.size))), start, end);
    addAttribute(attributes, pango_attr_weight_new(run.traits.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL), start,
                 end);
    addAttribute(attributes, pango_attr_style_new(run.traits.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL), start,
                 end);
    addAttribute(attributes,
                 pango_attr_foreground_new(static_cast<guint16>(((run.color >> 16) & 0xFF) * 257),
                                           static_cast<guint16>(((run.color >> 8) & 0xFF) * 257),
                                           static_cast<guint16>((run.color & 0xFF) * 257)),
                 start, end);
    if (run.background) {
      addAttribute(attributes,
                   pango_attr_background_new(static_cast<guint16>(((*run.background >> 16) & 0xFF) * 257),
                                             static_cast<guint16>(((*run.background >> 8) & 0xFF) * 257),
                                             static_cast<guint16>((*run.background & 0xFF) * 257)),
                   start, end);
    }
    // Cairo treats an alpha this low as clear and paints nothing; an alpha of 0 would mean "unset" to Pango.
    if (!run.inked) addAttribute(attributes, pango_attr_foreground_alpha_new(1), start, end);
    if (!run.kerning) addAttribute(attributes, pango_attr_font_features_new("kern 0"), start, end);
    if (run.rise != 0) addAttribute(attributes, pango_attr_rise_new(toPango(run.rise)), start, end);
    if (run.letterSpacing != 0) {
      addAttribute(attributes, pango_attr_letter_spacing_new(toPango(run.letterSpacing)), start, end);
    }
    // Lines in the text's colour; a dotted underline is drawn as the broken line that the platform has.
    constexpr PangoUnderline kUnderlines[] = {PANGO_UNDERLINE_NONE, PANGO_UNDERLINE_SINGLE, PANGO_UNDERLINE_DOUBLE,
                                              PANGO_UNDERLINE_ERROR};
    if (run.underline != LineUnderline::None) {
      addAttribute(attributes, pango_attr_underline_new(kUnderlines[static_cast<size_t>(run.underline)]), start, end);
    }
    if (run.strikeout) addAttribute(attributes, pango_attr_strikethrough_new(TRUE), start, end);
    if (run.overline) addAttribute(attributes, pango_attr_overline_new(PANGO_OVERLINE_SINGLE), start, end);
    if (run.smallCaps) {
      addSmallCaps(attributes, clean, start, end,
                   findTypeface(run.family.empty() ? interfaceFamily : run.family, run.traits, false));
    }
    if (run.letterCase != LineCase::AsWritten) {
      addLetterCase(attributes, clean, start, end, run.letterCase,
                    findTypeface(run.family.empty() ? interfaceFamily : run.family, run.traits, false));
    }
    if (run.object) {
      addObjectShapes(attributes, clean, start, end, run.size, *run.object);
      // Where a line must break beside an object, as before a table in a cell too wide to share its line, Pango
      // marks the break with a hyphen, shaped as the object's room: the line before the object would be as wide as
      // the object. No hyphen goes at either side of one.
      size_t before = start > 0 ? start - 1 : 0;
      while (before > 0 && (static_cast<uint8_t>(clean[before]) & 0xC0) == 0x80) --before;
      addAttribute(attributes, pango_attr_insert_hyphens_new(FALSE), before, end);
    }
  }
  // A word too long for its line breaks between two of its letters and no hyphen is drawn there, as the text holds
  // none; where the text has a soft hyphen the break there shows it. Each stretch that ends just after a soft hyphen
  // leaves that break its hyphen.
  constexpr std::string_view kSoftHyphen = "\xC2\xAD";
  for (size_t from = 0; from < clean.size();) {
    const size_t found = clean.find(kSoftHyphen, from);
    const size_t to = found == std::string::npos ? clean.size() : found + kSoftHyphen.size();
    addAttribute(attributes, pango_attr_insert_hyphens_new(FALSE), from, to);
    from = to;
  }
  pango_layout_set_attributes(layout, attributes);
  pango_attr_list_unref(attributes);

  // Pango indents the first line by a positive indent and the others by a negative one; the left edge is ours.
  const double firstLeft = style.leftIndent + style.firstIndent;
  const double baseLeft = std::min(style.leftIndent, firstLeft);
  const bool centredByHand = style.alignment == LineAlignment::Center && firstLeft != style.leftIndent;
  pango_layout_set_indent(layout, toPango(firstLeft - style.leftIndent));
  if (style.width >= 0) {
    const double width = std::max(1.0, style.width - baseLeft - style.rightIndent);
    pango_layout_set_width(layout, toPango(width));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    // Pango centres a line as if the paragraph had no indent, neither narrowing the line nor moving it: an indented
    // paragraph is laid out flush left, each line then centred by hand in the room its indent leaves it.
    pango_layout_set_alignment(layout, style.alignment == LineAlignment::Center && !centredByHand ? PANGO_ALIGN_CENTER
                                       : style.alignment == LineAlignment::Right                  ? PANGO_ALIGN_RIGHT
                                                                                                  : PANGO_ALIGN_LEFT);
    pango_layout_set_justify(layout, style.alignment == LineAlignment::Justify);
  }
  if (!style.tabs.empty()) {
    // Each stop's own shift, for decimal stops; 0 for the others.
    const auto setTabs = [&](const std::vector<double>& shifts) {
      PangoTabArray* tabs = pango_tab_array_new(static_cast<int>(style.tabs.size()), FALSE);
      for (size_t i = 0; i < style.tabs.size(); ++i) {
        pango_tab_array_set_tab(tabs, static_cast<int>(i), tabAlign(style.tabs[i].kind),
                                toPango(std::max(0.0, style.tabs[i].position - baseLeft + shifts[i])));
        if (style.tabs[i].kind == LineTabKind::Decimal)
          pango_tab_array_set_decimal_point(tabs, static_cast<int>(i), '.');
      }
      pango_layout_set_tabs(layout, tabs);
      pango_tab_array_free(tabs);
    };
    std::vector<double> shifts(style.tabs.size(), 0.0);
    setTabs(shifts);
    // A decimal stop is where the decimal point begins, the text before it ending there; Pango centres the point on
    // the stop instead. So each decimal stop moves on by half the width of the point that Pango centred on it, in
    // that point's own font and size; the stop is found by where the point's centre fell. Text with no point after
    // its tab ends at the stop, as Pango has it.
    constexpr double kSameStop = 0.5;
    bool shifted = false;
    for (size_t tab = clean.find('\t'); tab != std::string::npos; tab = clean.find('\t', tab + 1)) {
      const size_t point = clean.find_first_of(".\t\n\r", tab + 1);
      if (point == std::string::npos || clean[point] != '.') continue;
      PangoRectangle extents;
      pango_layout_index_to_pos(layout, static_cast<int>(point), &extents);
      if (extents.width <= 0) continue;
      const double centre = fromPango(extents.x) + fromPango(extents.width) / 2;
      for (size_t i = 0; i < style.tabs.size(); ++i) {
        const double stop = std::max(0.0, style.tabs[i].position - baseLeft);
        if (style.tabs[i].kind == LineTabKind::Decimal && shifts[i] == 0 && std::abs(centre - stop) < kSameStop) {
          shifts[i] = fromPango(extents.width) / 2;
          shifted = true;
          break;
        }
      }
    }
    if (shifted) setTabs(shifts);
    // Only a paragraph with a leader keeps its stops, so that drawing the others walks no glyphs for them.
    if (std::ranges::any_of(style.tabs, [](const LineTabStop& tab) { return tab.leader != 0; })) {
      for (size_t i = 0; i < style.tabs.size(); ++i)
        pango_->stops.emplace_back(std::max(0.0, style.tabs[i].position - baseLeft + shifts[i]), style.tabs[i].leader);
    }
  }

  // Pango moves an indented line of right-aligned text left by its indent, where a paragraph's indent narrows the
  // room its line has and nothing else: such a line ends at the right indent, as the lines beside it do, and a centred
  // one stands in the middle of its room.
  const double indent = std::abs(firstLeft - style.leftIndent);
  const auto alignmentShift = [&](const PangoLayoutLine* line, const PangoRectangle& logical) {
    if (style.width < 0) return 0.0;
    const bool indented = line->is_paragraph_start ? firstLeft > style.leftIndent : firstLeft < style.leftIndent;
    if (centredByHand) {
      const double room = std::max(1.0, style.width - baseLeft - style.rightIndent) - (indented ? indent : 0.0);
      return (room - fromPango(logical.width)) / 2;
    }
    return indented && style.alignment == LineAlignment::Right ? indent : 0.0;
  };
  lineOffsets_.clear();
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  double top = 0;
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    const double naturalTop = fromPango(logical.y);
    const double ascent = fromPango(pango_layout_iter_get_baseline(iter)) - naturalTop;
    const double descent = fromPango(logical.height) - ascent;
    // The line's ascent and descent are those of its tallest parts, raised and lowered text and objects included;
    // its leading is the largest of its fonts'. A run of one font whose own line would be higher than that makes
    // the line as high as its own.
    // A table in a cell stands in its line as high as it is: the room below that line is what its fonts leave
    // below their own letters, not a fifth of the table, which would open a gap under a tall table. Pictures and
    // other objects keep the ruled height.
    double leading = 0;
    double runHeight = 0;
    double fontGap = 0;
    bool glyphs = false;
    const auto gapOf = [](const FontHeights& own) {
      return ruledLineHeight(own.ascent, own.descent, own.leading) - std::floor(own.ascent + 0.5) -
             std::floor(std::abs(own.descent) + 0.5);
    };
    for (GSList* item = line->runs; item; item = item->next) {
      const auto* run = static_cast<const PangoGlyphItem*>(item->data);
      if (isObject(run)) continue;
      const FontHeights own = heightsOf(run->item->analysis.font);
      leading = std::max(leading, own.leading);
      runHeight = std::max(runHeight, ruledLineHeight(own.ascent, own.descent, own.leading));
      fontGap = std::max(fontGap, gapOf(own));
      glyphs = true;
    }
    if (!glyphs && !runs.empty()) {
      // An empty line takes the font of the run it starts in.
      size_t k = 0;
      while (k + 1 < runs.size() && runs[k + 1].start <= static_cast<size_t>(line->start_index)) ++k;
      const std::string family = runs[k].family.empty() ? interfaceFamily : familiesToLookUp(runs[k].family);
      const GObjectPtr<PangoFont> font = fontOfRun(pango_layout_get_context(layout), runs[k], family);
      const FontHeights own = heightsOf(font.get());
      leading = own.leading;
      fontGap = gapOf(own);
    }
    const auto lineStart = static_cast<size_t>(line->start_index);
    const size_t lineEnd = lineStart + static_cast<size_t>(std::max(line->length, 0));
    bool holdsTable = false;
    double tableHeight = 0;
    for (size_t k = 0; k < runs.size(); ++k) {
      const size_t runEnd = k + 1 < runs.size() ? runs[k + 1].start : clean.size();
      if (runs[k].object && runs[k].object->keepsItsHeight && runs[k].start < lineEnd && runEnd > lineStart) {
        holdsTable = true;
        tableHeight = std::max(tableHeight, std::floor(runs[k].object->ascent + runs[k].object->descent + 0.5));
      }
    }
    const double ruled =
        holdsTable ? std::max(std::floor(ascent + 0.5) + std::floor(std::abs(descent) + 0.5) + fontGap, runHeight)
                   : std::max(ruledLineHeight(ascent, descent, leading), runHeight);
    double height = style.fixedLineHeight > 0 ? style.fixedLineHeight
                                              : std::max(ruled * style.lineSpacingFactor, style.leastLineHeight);
    // A table in a cell cut to a fixed line height would stand over the lines above it, out of its cell.
    height = std::max(height, tableHeight);
    LineBox box;
    box.start = charOfByte(line->start_index);
    box.end = charOfByte(line->start_index + line->length);
    box.top = top;
    box.bottom = top + height;
    box.baseline = top + std::min(ascent, height);
    const double offset = baseLeft + alignmentShift(line, logical);
    box.left = offset + fromPango(logical.x);
    box.right = box.left + fromPango(logical.width);
    lines_.push_back(box);
    lineOffsets_.push_back(offset);
    pango_->lines.push_back(line);
    pango_->extents.push_back(logical);
    const std::string_view lineText = std::string_view(clean).substr(static_cast<size_t>(line->start_index),
                                                                     static_cast<size_t>(std::max(line->length, 0)));
    pango_->plain.push_back(
        std::ranges::none_of(lineText, [](char byte) { return static_cast<uint8_t>(byte) >= 0x80; }));
    bool mixed = false;
    for (GSList* item = line->runs; item && !mixed; item = item->next)
      mixed = (static_cast<const PangoGlyphItem*>(item->data)->item->analysis.level & 1) != 0;
    pango_->mixed.push_back(mixed);
    width_ = std::max(width_, box.right);
    top = box.bottom;
    if (ownBytes < clean.size() && lineEnd >= ownBytes) {
      // The line that holds the last byte of the text's own: what follows only decided where it ends.
      cut_ = !pango_layout_iter_at_last_line(iter);
      if (cut_) charBytes_.resize(static_cast<size_t>(charOfByte(static_cast<int64_t>(lineEnd))) + 1);
      break;
    }
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  height_ = top;
  if (!lines_.empty()) lines_.back().end = length();
}

LineLayout::~LineLayout() = default;
LineLayout::LineLayout(LineLayout&&) noexcept = default;
LineLayout& LineLayout::operator=(LineLayout&&) noexcept = default;

int64_t LineLayout::byteOf(int64_t index) const {
  return charBytes_[static_cast<size_t>(std::clamp<int64_t>(index, 0, length()))];
}

int64_t LineLayout::charOfByte(int64_t byte) const {
  const auto found = std::upper_bound(charBytes_.begin(), charBytes_.end(), byte);
  return std::max<int64_t>(0, found - charBytes_.begin() - 1);
}

void LineLayout::clusterBounds(int64_t index, int64_t& start, int64_t& end) const {
  const int64_t count = length();
  start = std::clamp<int64_t>(index, 0, count);
  end = std::min(start + 1, count);
  int attributeCount = 0;
  const PangoLogAttr* attributes = pango_layout_get_log_attrs_readonly(pango_->layout.get(), &attributeCount);
  if (!attributes || attributeCount <= count) return;
  while (start > 0 && !attributes[start].is_cursor_position) --start;
  while (end < count && !attributes[end].is_cursor_position) ++end;
}

size_t LineLayout::lineOf(int64_t index) const {
  for (size_t i = 0; i + 1 < lines_.size(); ++i) {
    if (index < lines_[i + 1].start) return i;
  }
  return lines_.size() - 1;
}

int64_t LineLayout::charAt(double x, double y) const {
  if (y >= height_) return length();
  size_t i = 0;
  while (i + 1 < lines_.size() && y >= lines_[i].bottom) ++i;
  const LineBox& line = lines_[i];
  PangoLayoutLine* pangoLine = pango_->lines[i];
  // A line of a paragraph that runs right to left begins at its right.
  const bool backwards = runsBackwards(i);
  if (backwards ? x >= line.right : x <= line.left) return line.start;
  if (backwards ? x <= line.left : x >= line.right) {
    const bool wrapped = (i + 1 < lines_.size() || cut_) && line.end > line.start;
    return wrapped && isBlank(pango_->text, charBytes_[line.end - 1]) ? line.end - 1 : line.end;
  }
  int byte = 0;
  int trailing = 0;
  PangoRectangle own;
  pango_layout_line_get_extents(pangoLine, nullptr, &own);
  const double origin = line.left - fromPango(own.x);
  const int at = toPango(x - origin);
  // A line of ASCII text that does not wrap can be as long as the text: the edges of its characters, taken once, say
  // where the point falls, as Pango would.
  if (const std::optional<int64_t> found = plainCharAt(i, at)) return std::clamp(*found, line.start, line.end);
  pango_layout_line_x_to_index(pangoLine, at, &byte, &trailing);
  // Over what is drawn as one character from several, the nearer of its edges.
  int64_t first = 0, last = 0;
  clusterBounds(charOfByte(byte), first, last);
  int left = 0, right = 0;
  if (last - first > 1 &&
      glyphSpan(pangoLine, static_cast<int>(byteOf(first)), static_cast<int>(byteOf(last)), left, right)) {
    int leading = 0;
    pango_layout_line_index_to_x(pangoLine, static_cast<int>(byteOf(first)), FALSE, &leading);
    const int far = std::abs(leading - left) <= std::abs(leading - right) ? right : left;
    return std::clamp(std::abs(at - leading) <= std::abs(at - far) ? first : last, line.start, line.end);
  }
  return std::clamp(charOfByte(byte) + trailing, line.start, line.end);
}

void LineLayout::takeEdges(size_t line) const {
  PangoLayoutLine* own = pango_->lines[line];
  if (pango_->edges.size() < pango_->lines.size()) pango_->edges.resize(pango_->lines.size());
  Pango::Edges& edges = pango_->edges[line];
  if (edges.taken) return;
  edges.taken = true;
  int attributeCount = 0;
  const PangoLogAttr* attributes = pango_layout_get_log_attrs_readonly(pango_->layout.get(), &attributeCount);
  const int64_t first = charOfByte(own->start_index);
  bool kept = pango_->plain[line] && attributes && first + own->length <= attributeCount;
  for (int i = 0; kept && i < own->length; ++i) kept = attributes[first + i].is_cursor_position;
  // The glyphs run left to right; each cluster of them shares its width among its characters, as Pango shares it
  // where every character is a place for the caret.
  int at = own->start_index, x = 0;
  for (GSList* item = kept ? own->runs : nullptr; item && kept; item = item->next) {
    const auto* run = static_cast<const PangoGlyphItem*>(item->data);
    const PangoGlyphString* glyphs = run->glyphs;
    kept = run->item->offset == at && (glyphs->num_glyphs == 0 ? run->item->length == 0 : glyphs->log_clusters[0] == 0);
    for (int g = 0; kept && g < glyphs->num_glyphs;) {
      const int start = glyphs->log_clusters[g];
      int width = 0;
      for (; g < glyphs->num_glyphs && glyphs->log_clusters[g] == start; ++g) width += glyphs->glyphs[g].geometry.width;
      const int end = g < glyphs->num_glyphs ? glyphs->log_clusters[g] : run->item->length;
      kept = end > start;
      const int64_t count = end - start;
      for (int64_t j = 0; kept && j < count; ++j) {
        edges.x.push_back(static_cast<int>(((count - j) * x + j * (int64_t{x} + width)) / count));
        edges.joined.push_back(j > 0);
      }
      x += width;
    }
    at += run->item->length;
  }
  edges.x.push_back(x);
  if (!kept || at != own->start_index + own->length) {
    edges.x.clear();
    edges.joined.clear();
  }
}

int LineLayout::plainX(size_t line, int64_t byte, bool trailing) const {
  PangoLayoutLine* own = pango_->lines[line];
  takeEdges(line);
  const std::vector<int>& edges = pango_->edges[line].x;
  const int64_t offset = byte - own->start_index;
  if (!edges.empty() && offset >= 0 && offset + 1 < static_cast<int64_t>(edges.size())) {
    return edges[static_cast<size_t>(offset + (trailing ? 1 : 0))];
  }
  int x = 0;
  pango_layout_line_index_to_x(own, static_cast<int>(byte), trailing ? TRUE : FALSE, &x);
  return x;
}

std::optional<int64_t> LineLayout::plainCharAt(size_t line, int x) const {
  takeEdges(line);
  const Pango::Edges& edges = pango_->edges[line];
  if (edges.x.empty()) return std::nullopt;
  // Pango's rule over the edges taken: the cluster that holds the point shares its width evenly among its
  // characters, and the point goes before the character it falls in or, past that character's middle, after it.
  const auto count = static_cast<int64_t>(edges.x.size()) - 1;
  int64_t offset = 0;
  if (count > 0 && x >= edges.x.back()) {
    offset = count;
  } else if (count > 0 && x >= edges.x.front()) {
    int64_t first = std::upper_bound(edges.x.begin(), edges.x.end() - 1, x) - edges.x.begin() - 1;
    while (first > 0 && edges.joined[static_cast<size_t>(first)]) --first;
    int64_t end = first + 1;
    while (end < count && edges.joined[static_cast<size_t>(end)]) ++end;
    const int start = edges.x[static_cast<size_t>(first)];
    const int width = edges.x[static_cast<size_t>(end)] - start;
    const int64_t shared = end - first;
    const double place = width > 0 ? static_cast<double>(x - start) * static_cast<double>(shared) / width : 0;
    if (place >= static_cast<double>(shared)) {
      offset = end;
    } else {
      const auto whole = static_cast<int64_t>(place);
      offset = first + whole + (place - static_cast<double>(whole) >= 0.5 ? 1 : 0);
    }
  }
  // After the last character of a line that wrapped, the caret would stand at the start of the next line: Pango
  // keeps a point over that character's right half before it.
  if (count > 0 && offset == count) {
    const PangoLayoutLine* next = pango_layout_get_line_readonly(pango_->layout.get(), static_cast<int>(line) + 1);
    if (next && !next->is_paragraph_start) offset = count - 1;
  }
  return charOfByte(pango_->lines[line]->start_index) + offset;
}

bool LineLayout::runsBackwards(size_t line) const {
  int lowest = -1;
  for (GSList* item = pango_->mixed[line] ? pango_->lines[line]->runs : nullptr; item; item = item->next) {
    const int level = static_cast<const PangoGlyphItem*>(item->data)->item->analysis.level;
    lowest = lowest < 0 ? level : std::min(lowest, level);
  }
  return lowest >= 0 && (lowest & 1) != 0;
}

LineRect LineLayout::caretRect(int64_t index) const {
  index = std::clamp<int64_t>(index, 0, length());
  const size_t at = lineOf(index);
  const LineBox& line = lines_[at];
  const int byte = static_cast<int>(byteOf(index));
  PangoRectangle strong;
  // After the last character kept, the caret ends its line, where Pango would put it at the start of the next.
  if (pango_->plain[at] || (cut_ && index == length())) {
    // Left to right throughout, the caret stands at the leading edge of the character after it, or at the line's
    // end after its last.
    PangoLayoutLine* own = pango_->lines[at];
    const PangoRectangle& extents = pango_->extents[at];
    int x = extents.width;
    if (byte < own->start_index + own->length) x = plainX(at, byte, false);
    strong.x = extents.x + x;
  } else if (runsBackwards(at)) {
    // Pango places the caret as in a paragraph that runs left to right, the layout keeping the author's alignment
    // rather than the paragraph's direction, so at the ends of such a line it stood at the wrong side. Its own rule,
    // with the paragraph running right to left: the caret stands at the trailing edge of the character before it
    // where that runs right to left too (at the line's right edge at its start), and otherwise at the leading edge
    // of the character after it (at the line's left edge at its end).
    PangoLayoutLine* own = pango_->lines[at];
    const PangoRectangle& extents = pango_->extents[at];
    int x = 0;
    if (byte == own->start_index) {
      x = extents.width;
    } else if (rightToLeft(index - 1)) {
      pango_layout_line_index_to_x(own, static_cast<int>(byteOf(index - 1)), TRUE, &x);
    } else if (byte < own->start_index + own->length) {
      pango_layout_line_index_to_x(own, byte, FALSE, &x);
    }
    strong.x = extents.x + x;
  } else {
    pango_layout_get_cursor_pos(pango_->layout.get(), byte, &strong, nullptr);
  }
  const double x = lineOffsets_[at] + fromPango(strong.x);
  return {line.top, x, line.bottom, x};
}

LineRect LineLayout::charRect(int64_t index) const {
  if (index >= length()) return caretRect(index);
  index = std::max<int64_t>(index, 0);
  const size_t at = lineOf(index);
  const LineBox& line = lines_[at];
  const int byte = static_cast<int>(byteOf(index));
  PangoRectangle box;
  if (pango_->plain[at]) {
    // From the character's leading edge to its trailing one, on its own line.
    const int leading = plainX(at, byte, false), trailing = plainX(at, byte, true);
    box.x = pango_->extents[at].x + leading;
    box.width = pango_->extents[at].x + trailing - box.x;
  } else {
    pango_layout_index_to_pos(pango_->layout.get(), byte, &box);
    // A character drawn as one with others has the box of all of them.
    int64_t first = 0, last = 0;
    clusterBounds(index, first, last);
    int left = 0, right = 0;
    if (last - first > 1 &&
        glyphSpan(pango_->lines[at], static_cast<int>(byteOf(first)), static_cast<int>(byteOf(last)), left, right)) {
      // The glyphs are measured from the line's start, the layout's boxes from its own: the cluster's leading edge,
      // which both give, relates them.
      int leading = 0;
      pango_layout_line_index_to_x(pango_->lines[at], static_cast<int>(byteOf(first)), FALSE, &leading);
      pango_layout_index_to_pos(pango_->layout.get(), static_cast<int>(byteOf(first)), &box);
      box.x += left - leading;
      box.width = right - left;
    }
  }
  const double a = lineOffsets_[at] + fromPango(box.x);
  const double b = a + fromPango(box.width);
  return {line.top, std::min(a, b), line.bottom, std::max(a, b)};
}

bool LineLayout::rightToLeft(int64_t index) const {
  if (index < 0 || index >= length()) return false;
  const size_t at = lineOf(index);
  if (!pango_->mixed[at]) return false;
  const int64_t byte = byteOf(index);
  for (GSList* item = pango_->lines[at]->runs; item; item = item->next) {
    const PangoItem* run = static_cast<const PangoGlyphItem*>(item->data)->item;
    if (byte >= run->offset && byte < run->offset + run->length) return (run->analysis.level & 1) != 0;
  }
  return false;
}

bool LineLayout::holdsRightToLeft(size_t line) const { return line < pango_->mixed.size() && pango_->mixed[line]; }

std::vector<std::pair<double, double>> LineLayout::rangeSpans(size_t line, int64_t from, int64_t to) const {
  std::vector<std::pair<double, double>> spans;
  if (line >= pango_->lines.size()) return spans;
  PangoLayoutLine* own = pango_->lines[line];
  // Within the line only: Pango takes a range that goes on past the line's end to the edge of the layout.
  const int64_t start = std::max<int64_t>(byteOf(from), own->start_index);
  const int64_t end = std::min<int64_t>(byteOf(to), own->start_index + own->length);
  if (start >= end) return spans;
  int* ranges = nullptr;
  int count = 0;
  pango_layout_line_get_x_ranges(own, static_cast<int>(start), static_cast<int>(end), &ranges, &count);
  for (int i = 0; i < count; ++i) {
    const double left = lineOffsets_[line] + fromPango(ranges[2 * i]);
    const double right = lineOffsets_[line] + fromPango(ranges[2 * i + 1]);
    if (!spans.empty() && left <= spans.back().second) {
      spans.back().second = std::max(spans.back().second, right);
    } else {
      spans.emplace_back(left, right);
    }
  }
  g_free(ranges);
  return spans;
}

namespace {

// Drawing a single line of a layout leaves out its overlines, which are drawn here: over each run that has one, at
// the top of its font's ascent, as thick as its underline and in its colour.
void drawOverlines(cairo_t* cairo, PangoLayoutLine* line, double x, double baseline) {
  for (GSList* item = line->runs; item; item = item->next) {
    auto* run = static_cast<PangoGlyphItem*>(item->data);
    PangoRectangle logical;
    pango_glyph_string_extents(run->glyphs, run->item->analysis.font, nullptr, &logical);
    bool overline = false;
    PangoColor color = {0, 0, 0};
    for (GSList* extra = run->item->analysis.extra_attrs; extra; extra = extra->next) {
      const auto* attribute = static_cast<const PangoAttribute*>(extra->data);
      if (attribute->klass->type == PANGO_ATTR_OVERLINE) {
        overline = reinterpret_cast<const PangoAttrInt*>(attribute)->value != PANGO_OVERLINE_NONE;
      } else if (attribute->klass->type == PANGO_ATTR_FOREGROUND) {
        color = reinterpret_cast<const PangoAttrColor*>(attribute)->color;
      }
    }
    if (overline) {
      PangoFontMetrics* metrics = pango_font_get_metrics(run->item->analysis.font, nullptr);
      const double thickness = std::max(1.0, fromPango(pango_font_metrics_get_underline_thickness(metrics)));
      const double top = baseline - fromPango(pango_font_metrics_get_ascent(metrics));
      pango_font_metrics_unref(metrics);
      cairo_save(cairo);
      cairo_set_source_rgb(cairo, color.red / 65535.0, color.green / 65535.0, color.blue / 65535.0);
      cairo_rectangle(cairo, x + fromPango(logical.x), top, fromPango(logical.width), thickness);
      cairo_fill(cairo);
      cairo_restore(cairo);
    }
    x += fromPango(logical.width);
  }
}

// A tab to a stop with a leader fills the room it leaves with the leader, in the colour of the tab's run: dots or a
// line on the line's baseline, or dashes, dots or a double line at the height of a hyphen, each as thick as the run's
// underline. A tab goes to the first stop after where it starts, as Pango places it.
void drawLeaders(cairo_t* cairo, PangoLayout* layout, PangoLayoutLine* line, const std::string& text,
                 const std::vector<std::pair<double, char>>& stops, double x, double baseline) {
  PangoRectangle first;
  pango_layout_index_to_pos(layout, line->start_index, &first);
  const double lineStart = fromPango(first.x);
  double at = lineStart;  // from the layout's left
  for (GSList* item = line->runs; item; item = item->next) {
    auto* run = static_cast<PangoGlyphItem*>(item->data);
    for (int g = 0; g < run->glyphs->num_glyphs; ++g) {
      const double advance = fromPango(run->glyphs->glyphs[g].geometry.width);
      const auto byte = static_cast<size_t>(run->item->offset + run->glyphs->log_clusters[g]);
      if (byte < text.size() && text[byte] == '\t' && advance > 0) {
        const auto stop = std::ranges::find_if(stops, [&](const auto& s) { return s.first > at + 0.01; });
        if (stop != stops.end() && stop->second != 0) {
          PangoColor color = {0, 0, 0};
          for (GSList* extra = run->item->analysis.extra_attrs; extra; extra = extra->next) {
            const auto* attribute = static_cast<const PangoAttribute*>(extra->data);
            if (attribute->klass->type == PANGO_ATTR_FOREGROUND)
              color = reinterpret_cast<const PangoAttrColor*>(attribute)->color;
          }
          PangoFontMetrics* metrics = pango_font_get_metrics(run->item->analysis.font, nullptr);
          const double thickness = std::max(1.0, fromPango(pango_font_metrics_get_underline_thickness(metrics)));
          const double ascent = fromPango(pango_font_metrics_get_ascent(metrics));
          pango_font_metrics_unref(metrics);
          const char leader = stop->second;
          const bool dots = leader == '.' || leader == '\xB7', line = leader == '_', twoLines = leader == '=';
          const double mark = dots ? thickness : 3 * thickness, step = dots ? 4 * thickness : 5 * thickness;
          const double top = leader == '.' ? baseline - thickness : line ? baseline : baseline - ascent * 0.3;
          cairo_save(cairo);
          cairo_set_source_rgb(cairo, color.red / 65535.0, color.green / 65535.0, color.blue / 65535.0);
          // Marks stand on a grid from the layout's left, as word processors line up the leaders of lines above one
          // another, and keep a step clear of the words on either side.
          if (line) {
            // A line runs under the whole room, as a form's blank to fill in has it.
            cairo_rectangle(cairo, x + at - lineStart, top, advance, thickness);
          } else if (twoLines) {
            // Two lines twice their thickness apart, as equals signs set one after the other join into, clear of the
            // words by half a step.
            if (advance > step)
              for (const double edge : {std::round(top) - 2 * thickness, std::round(top) + thickness})
                cairo_rectangle(cairo, x + at - lineStart + step / 2, edge, advance - step, thickness);
          } else {
            for (double left = (std::floor((at + step) / step) + 0.5) * step; left + mark + step / 2 <= at + advance;
                 left += step)
              cairo_rectangle(cairo, x + left - lineStart, top, mark, thickness);
          }
          cairo_fill(cairo);
          cairo_restore(cairo);
        }
      }
      at += advance;
    }
  }
}

}  // namespace

void LineLayout::draw(uint8_t* pixels, int width, int height, int stride, double x, double y, double scale) const {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, stride);
  cairo_t* cairo = cairo_create(surface);
  cairo_scale(cairo, scale, scale);
  cairo_translate(cairo, x, y);
  for (size_t i = 0; i < lines_.size(); ++i) {
    PangoRectangle own;
    pango_layout_line_get_extents(pango_->lines[i], nullptr, &own);
    cairo_move_to(cairo, lines_[i].left - fromPango(own.x), lines_[i].baseline);
    pango_cairo_show_layout_line(cairo, pango_->lines[i]);
    drawOverlines(cairo, pango_->lines[i], lines_[i].left - fromPango(own.x), lines_[i].baseline);
    if (!pango_->stops.empty())
      drawLeaders(cairo, pango_->layout.get(), pango_->lines[i], pango_->text, pango_->stops,
                  lines_[i].left - fromPango(own.x), lines_[i].baseline);
  }
  cairo_destroy(cairo);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}

void LineLayout::outline(double x, double y, std::vector<OutlineStep>& out) const {
  // Only the path that the glyphs leave is wanted, but glyphs that fall outside a bounded surface leave none: a
  // surface without bounds keeps the whole text.
  cairo_surface_t* surface = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
  cairo_t* cairo = cairo_create(surface);
  for (size_t i = 0; i < lines_.size(); ++i) {
    PangoRectangle own;
    pango_layout_line_get_extents(pango_->lines[i], nullptr, &own);
    cairo_move_to(cairo, x + lines_[i].left - fromPango(own.x), y + lines_[i].baseline);
    pango_cairo_layout_line_path(cairo, pango_->lines[i]);
  }
  cairo_path_t* path = cairo_copy_path(cairo);
  for (int at = 0; path && path->status == CAIRO_STATUS_SUCCESS && at < path->num_data;
       at += path->data[at].header.length) {
    const cairo_path_data_t* data = &path->data[at];
    OutlineStep step;
    int points = 1;
    switch (data->header.type) {
      case CAIRO_PATH_MOVE_TO: step.kind = OutlineStep::Kind::Move; break;
      case CAIRO_PATH_LINE_TO: step.kind = OutlineStep::Kind::Line; break;
      case CAIRO_PATH_CURVE_TO: step.kind = OutlineStep::Kind::Curve, points = 3; break;
      case CAIRO_PATH_CLOSE_PATH: step.kind = OutlineStep::Kind::Close, points = 0; break;
    }
    for (int p = 0; p < points && p + 1 < data->header.length; ++p) {
      step.x[p] = data[p + 1].point.x;
      step.y[p] = data[p + 1].point.y;
    }
    out.push_back(step);
  }
  cairo_path_destroy(path);
  cairo_destroy(cairo);
  cairo_surface_destroy(surface);
}

}  // namespace ruvi
