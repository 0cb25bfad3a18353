#include "platform/fonts/platform_font.h"

#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/drawing/draw_context.h"
#include "platform/fonts/typeface.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr double kDefaultSize = 12;
// The system's own font, for text that names none.
constexpr std::string_view kInterfaceFamily = "Sans";
// Outlines are taken at one size and scaled, so that any size costs the same.
constexpr double kOutlineSize = 256;
constexpr int64_t kLargestKeptRun = 1 << 17;  // in pixels, as is the next
constexpr size_t kRunCacheSize = 1 << 22;
constexpr size_t kRunOverhead = 128;
// Characters are kept at this many positions between two pixels.
constexpr int kGlyphPhases = 8;
constexpr size_t kGlyphCacheSize = 1 << 22;
// Below combining marks, every character is one glyph that nothing around it changes.
constexpr char32_t kFirstCombining = 0x300;
// Rows of glyphs and of the runs composed from them are padded to a multiple of this, so that they can be added a
// vector at a time.
constexpr int32_t kCoverageAlign = 16;

constexpr int32_t alignedStride(int32_t width) {
  return (width + kCoverageAlign - 1) / kCoverageAlign * kCoverageAlign;
}

// The coverage of a run, over an area that is relative to the pen.
struct RenderedRun {
  GfxRect area;
  int stride = 0;
  Bytes coverage;
};

// Pango would give control characters boxes and tab stops of its own.
std::string withoutControls(std::string_view text) {
  std::string plain;
  for (size_t at = 0; at < text.size(); at = txt_NextChar(text, at)) {
    const char32_t character = txt_DecodeScalar(text.substr(at)).value_or(kReplacementCharacter);
    if (character == '\t') plain += ' ';
    if (!g_unichar_iscntrl(character)) txt_AppendScalar(plain, character);
  }
  return plain;
}

// Characters that no font has become the replacement character that they were measured as. Measuring the text has
// already found every such character.
std::string withReplacements(Typeface& typeface, std::string_view text) {
  if (typeface.glyphless.empty()) return std::string(text);
  std::string drawn;
  drawn.reserve(text.size());
  for (size_t at = 0; at < text.size(); at = txt_NextChar(text, at)) {
    const size_t length = txt_NextChar(text, at) - at;
    const auto byte = static_cast<uint8_t>(text[at]);
    const std::optional<char32_t> character = byte < 0x80 ? byte : txt_DecodeScalar(text.substr(at));
    if (character && typeface.drawnAs(*character) != *character) {
      txt_AppendScalar(drawn, kReplacementCharacter);
    } else {
      drawn.append(text.substr(at, length));
    }
  }
  return drawn;
}

class RunOutline {
 public:
  RunOutline(const Typeface& typeface, double size, std::string_view text)
      : layout_(pango_layout_new(sharedPangoContext())), scale_(size / kOutlineSize) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_font_features_new("kern off, liga off, clig off"));
    pango_layout_set_attributes(layout_.get(), attributes);
    pango_attr_list_unref(attributes);
    pango_layout_set_font_description(layout_.get(), typeface.describe(kOutlineSize).get());
    pango_layout_set_single_paragraph_mode(layout_.get(), TRUE);
    pango_layout_set_auto_dir(layout_.get(), FALSE);
    pango_layout_set_text(layout_.get(), withoutControls(text).c_str(), -1);
  }

  GfxRect bounds() const {
    PangoRectangle ink;
    pango_layout_line_get_extents(line(), &ink, nullptr);
    const auto pixels = [&](double units) { return static_cast<int32_t>(units * scale_ / PANGO_SCALE); };
    const GfxRect rect{pixels(ink.x), pixels(ink.y), pixels(1.0 * ink.x + ink.width), pixels(1.0 * ink.y + ink.height)};
    return rect.inset(-1, -1);
  }

  // `shift` moves the pen right by a part of a pixel.
  RenderedRun render(const GfxRect& area, double shift = 0, int32_t stride = 0) const {
    if (area.empty()) return {};
    RenderedRun run{area, std::max(stride, cairo_format_stride_for_width(CAIRO_FORMAT_A8, area.width())), {}};
    run.coverage.resize(static_cast<size_t>(run.stride) * area.height());
    cairo_surface_t* surface = cairo_image_surface_create_for_data(run.coverage.data(), CAIRO_FORMAT_A8, area.width(),
                                                                   area.height(), run.stride);
    cairo_t* cairo = cairo_create(surface);
    cairo_translate(cairo, shift - area.left, -area.top);
    cairo_scale(cairo, scale_, scale_);
    cairo_move_to(cairo, 0, 0);
    pango_cairo_layout_line_path(cairo, line());
    cairo_fill(cairo);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    return run;
  }

 private:
  PangoLayoutLine* line() const { return pango_layout_get_line_readonly(layout_.get(), 0); }

  GObjectPtr<PangoLayout> layout_;
  double scale_;
};

// The same runs are drawn again whenever anything near them changes.
class RunCache {
 public:
  using Key = std::tuple<const Typeface*, double, std::string>;

  const RenderedRun* find(const Key& key) const {
    const auto found = runs_.find(key);
    return found == runs_.end() ? nullptr : &found->second;
  }
  const RenderedRun& keep(Key key, RenderedRun run) {
    if (bytes_ > kRunCacheSize) *this = {};
    bytes_ += run.coverage.size() + std::get<std::string>(key).size() + kRunOverhead;
    return runs_[std::move(key)] = std::move(run);
  }

 private:
  std::map<Key, RenderedRun> runs_;
  size_t bytes_ = 0;
};

// Each character drawn alone at each of the phases, to compose runs from.
class GlyphCache {
 public:
  struct Key {
    const Typeface* typeface;
    double size;
    char32_t character;
    int phase;
    bool operator==(const Key&) const = default;
  };

  // Empties the cache once it has grown too large. Never while a run is being placed, whose characters it would take.
  void trim() {
    if (bytes_ > kGlyphCacheSize) *this = {};
  }

  // Valid until the next trim.
  const RenderedRun& find(const Typeface& typeface, double size, char32_t character, int phase) {
    const Key key{&typeface, size, character, phase};
    if (const auto found = glyphs_.find(key); found != glyphs_.end()) return found->second;
    std::string text;
    txt_AppendScalar(text, character);
    const RunOutline outline(typeface, size, text);
    const double shift = static_cast<double>(phase) / kGlyphPhases;
    const GfxRect area = outline.bounds().inset(-1, 0);
    RenderedRun glyph = outline.render(area, shift, alignedStride(area.width()));
    bytes_ += glyph.coverage.size() + kRunOverhead;
    return glyphs_[key] = std::move(glyph);
  }

 private:
  struct Hash {
    size_t operator()(const Key& key) const {
      const size_t mixed = std::hash<const void*>{}(key.typeface) ^ std::hash<double>{}(key.size) * 31;
      return mixed ^ (size_t{key.character} * kGlyphPhases + static_cast<size_t>(key.phase)) * 0x9E3779B97F4A7C15;
    }
  };

  std::unordered_map<Key, RenderedRun, Hash> glyphs_;
  size_t bytes_ = 0;
};

struct PlacedGlyph {
  const RenderedRun* glyph;
  int32_t x;
};

struct PlacedRun {
  std::vector<PlacedGlyph> glyphs;
  GfxRect area;  // of them all
};

// Plain text is composed of cached characters at the pen positions that their advances give; nothing when it holds a
// character that shaping could join to another, a control or one without a glyph.
std::optional<PlacedRun> placeGlyphs(Typeface& typeface, double size, std::string_view text) {
  static GlyphCache cache;
  cache.trim();
  PlacedRun run;
  double pen = 0;
  for (size_t at = 0; at < text.size(); at = txt_NextChar(text, at)) {
    const auto byte = static_cast<uint8_t>(text[at]);
    const char32_t character = byte < 0x80 ? byte : txt_DecodeScalar(text.substr(at)).value_or(kFirstCombining);
    if (character >= kFirstCombining || g_unichar_iscntrl(character)) return std::nullopt;
    const float advance = typeface.advance(character);
    if (advance < 0) return std::nullopt;
    const double left = std::floor(pen);
    const auto phases = static_cast<int>((pen - left) * kGlyphPhases + 0.5);
    const int32_t x = static_cast<int32_t>(left) + phases / kGlyphPhases;
    pen += advance * size;
    if (character == ' ') continue;
    const RenderedRun& glyph = cache.find(typeface, size, character, phases % kGlyphPhases);
    if (glyph.coverage.empty()) continue;
    run.area = run.area.united(glyph.area.offset(x, 0));
    run.glyphs.push_back({&glyph, x});
  }
  return run;
}

// Sixteen bytes at a time where both rows have room for them, which glyphs and composed runs leave.
void addCoverage(uint8_t* target, const uint8_t* source, int32_t width, int32_t room) {
  using Bytes16 = uint8_t __attribute__((vector_size(kCoverageAlign)));
  int32_t i = 0;
  for (; i < width && i + kCoverageAlign <= room; i += kCoverageAlign) {
    Bytes16 a, b;
    std::memcpy(&a, target + i, sizeof a);
    std::memcpy(&b, source + i, sizeof b);
    const Bytes16 sum = a + b;
    const Bytes16 saturated = sum | __builtin_convertvector(sum < a, Bytes16);  // all ones where it overflowed
    std::memcpy(target + i, &saturated, sizeof saturated);
  }
  for (; i < width; ++i) target[i] = static_cast<uint8_t>(std::min(255, target[i] + source[i]));
}

// Coverage adds up where glyphs meet, as it does when their outlines are filled together.
RenderedRun compose(const PlacedRun& placed, const GfxRect& area) {
  RenderedRun run{area, alignedStride(area.width()) + kCoverageAlign, {}};
  if (area.empty()) return {};
  run.coverage.resize(static_cast<size_t>(run.stride) * area.height());
  for (const auto& [glyph, x] : placed.glyphs) {
    const GfxRect from = glyph->area.offset(x, 0);
    const GfxRect part = from.intersection(area);
    const int32_t width = part.width();
    const uint8_t* source =
        glyph->coverage.data() + static_cast<size_t>(part.top - from.top) * glyph->stride + (part.left - from.left);
    uint8_t* target =
        run.coverage.data() + static_cast<size_t>(part.top - area.top) * run.stride + (part.left - area.left);
    const int32_t room = std::min(glyph->stride - (part.left - from.left), run.stride - (part.left - area.left));
    for (int32_t y = part.top; y < part.bottom; ++y, source += glyph->stride, target += run.stride) {
      addCoverage(target, source, width, room);
    }
  }
  return run;
}

void paint(DrawContext& context, GfxPoint pen, const RenderedRun& run) {
  if (run.coverage.empty()) return;
  context.fillCoverage({run.coverage.data(), run.stride, run.area.width(), run.area.height()},
                       pen + run.area.topLeft());
}

}  // namespace

PlatformFont::PlatformFont(Typeface& typeface, double size)
    : typeface_(&typeface), size_(size > 0 ? std::min(size, kLargestSize) : kDefaultSize) {}

std::optional<PlatformFont> PlatformFont::named(std::string_view family, double size, FontTraits traits) {
  Typeface* typeface = findTypeface(family, traits, true);
  const std::string_view equivalent = equivalentFamily(family);
  if (!typeface && !equivalent.empty()) typeface = findTypeface(equivalent, traits, true);
  return typeface ? std::optional(PlatformFont(*typeface, size)) : std::nullopt;
}

std::optional<PlatformFont> PlatformFont::any(double size, FontTraits traits) {
  Typeface* typeface = findTypeface(kInterfaceFamily, traits, false);
  return typeface ? std::optional(PlatformFont(*typeface, size)) : std::nullopt;
}

std::string_view PlatformFont::family() const { return typeface_->family; }

FontMetrics PlatformFont::metrics() const {
  const FontMetrics& em = typeface_->metrics;
  return {em.ascent * size_, em.descent * size_, em.leading * size_, em.underlineOffset * size_,
          em.underlineThickness * size_};
}

std::optional<double> PlatformFont::advance(char32_t character) const {
  const float ems = typeface_->advance(character);
  return ems < 0 ? std::nullopt : std::optional(ems * size_);
}

bool PlatformFont::draws(char32_t character) const { return typeface_->drawnAs(character) == character; }

std::optional<double> PlatformFont::width(std::string_view text) const {
  double ems = 0;
  for (size_t at = 0; at < text.size(); at += txt_CharLength(text[at])) {
    const auto byte = static_cast<uint8_t>(text[at]);
    const std::optional<char32_t> character = byte < 0x80 ? byte : txt_DecodeScalar(text.substr(at));
    const float advance = character ? typeface_->advance(*character) : Typeface::kNoGlyph;
    if (advance < 0) return std::nullopt;
    ems += advance;
  }
  return ems * size_;
}

void PlatformFont::draw(DrawContext& context, GfxPoint pen, std::string_view text) const {
  static RunCache cache;
  const GfxRect visible = context.state().clip.offset(-pen);
  if (visible.empty() || visible.top > 2 * size_ || visible.bottom < -2 * size_) return;

  // What lies far beyond the clip is not even shaped.
  size_t end = 0;
  for (double x = 0; end < text.size() && x < visible.right + size_; end = txt_NextChar(text, end)) {
    const auto byte = static_cast<uint8_t>(text[end]);
    const char32_t character = byte < 0x80 ? byte : txt_DecodeScalar(text.substr(end)).value_or(kReplacementCharacter);
    x += advance(character).value_or(0);
  }
  const std::string drawn = withReplacements(*typeface_, text.substr(0, end));
  text = drawn;

  RunCache::Key key{typeface_, size_, text};
  if (const RenderedRun* run = cache.find(key)) return paint(context, pen, *run);
  if (const std::optional<PlacedRun> placed = placeGlyphs(*typeface_, size_, text)) {
    const GfxRect& area = placed->area;
    if (int64_t{area.width()} * area.height() > kLargestKeptRun) {
      return paint(context, pen, compose(*placed, area.intersection(visible)));
    }
    return paint(context, pen, cache.keep(std::move(key), compose(*placed, area)));
  }
  const RunOutline outline(*typeface_, size_, text);
  const GfxRect bounds = outline.bounds();
  if (int64_t{bounds.width()} * bounds.height() > kLargestKeptRun) {
    return paint(context, pen, outline.render(bounds.intersection(visible)));
  }
  paint(context, pen, cache.keep(std::move(key), outline.render(bounds)));
}

}  // namespace ruvi
