// Field text: laying out a long text afresh and after one typed character, and drawing a box full of it beside
// Pango drawing the same lines through Cairo's glyph cache, each line shaped beforehand, as `vs_pango`.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <vector>

#include "graphics/fields/field_drawing.h"
#include "graphics/fields/field_geometry.h"
#include "graphics/fields/field_lines.h"
#include "graphics/port/port.h"

namespace ruvi {
namespace {

// Ten bytes a word, in paragraphs of 50 words: 10,000 words are 100 kB.
Ref<FieldText> longText(int words = 10000) {
  std::string chars;
  for (int word = 1; word <= words; ++word)
    chars += "word" + std::to_string(10000 + word % 90000) + (word % 50 ? ' ' : '\r');
  return fld_NewText(chars, {}, {.width = 400});
}

void fullLayout(benchmark::State& state) {
  const Ref<FieldText> text = longText();
  for (auto _ : state) {
    fld_DropLines(*text);
    fld_Layout(*text);
  }
}

// A keystroke: the text of 100 kB, or of 10 MB, should make no difference.
void layoutAfterAnEdit(benchmark::State& state) {
  const Ref<FieldText> text = longText(static_cast<int>(state.range(0)));
  fld_Layout(*text);
  for (auto _ : state) {
    fld_DeleteText(*text, 50250, 1);
    fld_InsertText(*text, "w", 50250);
    fld_Layout(*text);
  }
}

// A keystroke in the middle of the text, with the caret placed and the box drawn scrolled to it.
void keystrokeShown(benchmark::State& state) {
  const Ref<FieldText> text = longText(static_cast<int>(state.range(0)));
  GfxPort port(pix_NewPixmap(kFormatRgb32, nullptr, 400, 300));
  fld_Layout(*text);
  const int32_t at = fld_CharStart(*text, text->length() / 2);
  text->scrollTop = fld_LineTop(*text, fld_LineOfOffset(*text, at));
  for (auto _ : state) {
    fld_DeleteText(*text, at, 1);
    fld_InsertText(*text, "w", at);
    benchmark::DoNotOptimize(fld_CaretRect(*text, at + 1));
    fld_Draw(port, *text, {}, 300);
  }
}

// Each line of the text as a layout of its own, at 72 dots an inch as ours are.
class PangoLines {
 public:
  explicit PangoLines(const FieldText& text) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    context_ = pango_font_map_create_context(map);
    pango_cairo_context_set_resolution(context_, 72);
    PangoFontDescription* font = pango_font_description_from_string("Sans 12");
    for (const FieldLine& line : text.lines) {
      PangoLayout* layout = pango_layout_new(context_);
      pango_layout_set_font_description(layout, font);
      const std::string_view chars = text.chars.view(line.start, line.visible);
      pango_layout_set_text(layout, chars.data(), static_cast<int>(chars.size()));
      pango_layout_get_line_readonly(layout, 0);
      layouts_.push_back(layout);
    }
    pango_font_description_free(font);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400, 300);
    cairo_ = cairo_create(surface_);
  }
  ~PangoLines() {
    for (PangoLayout* layout : layouts_) g_object_unref(layout);
    g_object_unref(context_);
    cairo_destroy(cairo_);
    cairo_surface_destroy(surface_);
  }

  // Draws the lines that a box of `height` shows from `scrollTop`, on white.
  void draw(const FieldText& text, int32_t height) {
    cairo_set_source_rgb(cairo_, 1, 1, 1);
    cairo_paint(cairo_);
    cairo_set_source_rgb(cairo_, 0, 0, 0);
    int64_t top = -int64_t{text.scrollTop};
    for (size_t i = 0; i < text.lines.size() && top <= height; top += text.lines[i++].height) {
      if (top + text.lines[i].height < 0) continue;
      cairo_move_to(cairo_, text.lines[i].x, static_cast<double>(top + text.lines[i].baseline));
      pango_cairo_show_layout_line(cairo_, pango_layout_get_line_readonly(layouts_[i], 0));
    }
    cairo_surface_flush(surface_);
  }

 private:
  PangoContext* context_;
  std::vector<PangoLayout*> layouts_;
  cairo_surface_t* surface_;
  cairo_t* cairo_;
};

// With an argument, every frame shows lines that were not drawn lately.
void drawField(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const Ref<FieldText> text = longText();
  GfxPort port(pix_NewPixmap(kFormatRgb32, nullptr, 400, 300));
  fld_Layout(*text);
  PangoLines peer(*text);
  std::chrono::duration<double> ours{}, theirs{};
  for (auto _ : state) {
    text->scrollTop = (text->scrollTop + state.range()) % 18000;
    const auto start = Clock::now();
    fld_Draw(port, *text, {}, 300);
    const auto drawn = Clock::now();
    peer.draw(*text, 300);
    theirs += Clock::now() - drawn;
    ours += drawn - start;
    state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());
  }
  state.counters["vs_pango"] = ours / theirs;
}

BENCHMARK(fullLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(layoutAfterAnEdit)->ArgName("words")->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(keystrokeShown)->ArgName("words")->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(drawField)->Arg(0)->Arg(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ruvi
