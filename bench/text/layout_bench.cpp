// Laying out text members: 100 kB of paragraphs through the view tree beside Pango laying out the same paragraphs
// alone (the counter "ratio" is ours over Pango's, measured in the same run), a typed character, which lays out
// one paragraph again, and a draw of an unchanged text and scrolling through laid-out text, which lay out nothing.
// Each runs with paragraphs of about 150 bytes and of about 8.4 kB, which are kept in more than one block of text.
// Last, a place asked on a long line that does not wrap, and the character at a point on it.

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <string>
#include <vector>

#include "styledtext/document/document.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/engine/globals.h"
#include "styledtext/memory/mem_ref.h"
#include "styledtext/scrolling/scrolling.h"
#include "styledtext/selection/selection.h"
#include "text/views/document_view.h"

namespace ruvi {
namespace {

constexpr double kWidth = 400;
constexpr int64_t kTextBytes = 100 * 1024;

// Paragraphs of the words `repeats` times, and some more.
std::vector<std::string> paragraphs(int64_t repeats) {
  const std::string words = "The quick brown fox jumps over the lazy dog and keeps on running through the field ";
  std::vector<std::string> list;
  int64_t total = 0;
  for (int i = 0; total < kTextBytes; ++i) {
    std::string paragraph = words.substr(0, 40 + static_cast<size_t>(i * 37) % 40);
    for (int64_t r = 0; r < repeats; ++r) paragraph += words;
    paragraph += std::to_string(i);
    total += static_cast<int64_t>(paragraph.size()) + 1;
    list.push_back(std::move(paragraph));
  }
  return list;
}

class Document {
 public:
  explicit Document(const std::vector<std::string>& list) {
    ste_InitMemGlobals(memory_, 0);
    ste_InitGlobals(globals_, memory_);
    document_ = ste_NewDefaultDocument(globals_);
    const SteRect page{0, 0, 100000, static_cast<int64_t>(kWidth)};
    ste_SetViewRects(*document_, &page, &page);
    std::string text;
    for (const std::string& paragraph : list) text += paragraph + "\r";
    ste_InsertText(*document_, text.data(), static_cast<int64_t>(text.size()), 0, kInsertRaw, 0, 0);
  }
  ~Document() {
    document_.reset();
    ste_DisposeGlobals(globals_, 0);
    ste_DisposeMemGlobals(memory_);
  }
  SteDocument& get() { return *document_; }

 private:
  SteMemGlobals memory_;
  SteGlobals globals_;
  SteDocPtr document_;
};

double pangoSeconds(const std::vector<std::string>& list) {
  const auto start = std::chrono::steady_clock::now();
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(map);
  PangoFontDescription* font = pango_font_description_from_string("Liberation Sans 12");
  int lines = 0;
  for (const std::string& paragraph : list) {
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_width(layout, static_cast<int>(kWidth * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_text(layout, paragraph.data(), static_cast<int>(paragraph.size()));
    lines += pango_layout_get_line_count(layout);
    g_object_unref(layout);
  }
  benchmark::DoNotOptimize(lines);
  pango_font_description_free(font);
  g_object_unref(context);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LayOut100kB(benchmark::State& state) {
  const std::vector<std::string> list = paragraphs(state.range(0));
  Document document(list);
  double ours = 0, peer = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    CDocumentView view(document.get());
    view.SetLayoutWidth(kWidth);
    benchmark::DoNotOptimize(view.lineCount());
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peer += pangoSeconds(list);
  }
  state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_LayOut100kB)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TypeOneCharacter(benchmark::State& state) {
  Document document(paragraphs(state.range(0)));
  CDocumentView view(document.get());
  view.SetLayoutWidth(kWidth);
  view.lineCount();
  const int64_t before = view.layoutCount();
  int64_t typed = 0;
  for (auto _ : state) {
    ste_InsertText(document.get(), "x", 1, 5000, kInsertRaw, 0, 0);
    benchmark::DoNotOptimize(view.lineCount());
    ++typed;
  }
  state.counters["paragraphs_per_character"] = static_cast<double>(view.layoutCount() - before) / typed;
}
BENCHMARK(BM_TypeOneCharacter)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_DrawUnchanged(benchmark::State& state) {
  Document document(paragraphs(state.range(0)));
  CDocumentView view(document.get());
  view.SetLayoutWidth(kWidth);
  std::vector<uint32_t> pixels(400 * 300);
  const TextBitmap target{reinterpret_cast<uint8_t*>(pixels.data()), 400, 300, 400 * 4, 1};
  view.Draw(target, {0, 0}, 0xFFFFFF, true, 0, 0, 0);
  const int64_t before = view.layoutCount();
  for (auto _ : state) view.Draw(target, {0, 0}, 0xFFFFFF, true, 0, 0, 0);
  state.counters["layouts"] = static_cast<double>(view.layoutCount() - before);
}
BENCHMARK(BM_DrawUnchanged)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_ScrollThroughLaidOutText(benchmark::State& state) {
  Document document(paragraphs(state.range(0)));
  const SteRect page{0, 0, 100000, static_cast<int64_t>(kWidth)}, shown{0, 0, 300, static_cast<int64_t>(kWidth)};
  ste_SetViewRects(document.get(), &page, &shown);
  CDocumentView view(document.get());
  view.SetLayoutWidth(kWidth);
  int64_t width = 0, height = 0;
  view.GetSize(width, height);
  std::vector<uint32_t> pixels(400 * 300);
  const TextBitmap target{reinterpret_cast<uint8_t*>(pixels.data()), 400, 300, 400 * 4, 1};
  const int64_t before = view.layoutCount();
  int64_t v = 0, moved = 0;
  for (auto _ : state) {
    v = (v + 40) % std::max<int64_t>(height - 300, 1);
    ste_ScrollToPosition(document.get(), 0, v, 0);
    moved += document.get().scroll.position.v != 0;
    view.Draw(target, {document.get().scroll.position.v, 0}, 0xFFFFFF, true, 0, 0, 0);
  }
  state.counters["layouts"] = static_cast<double>(view.layoutCount() - before);
  state.counters["scrolled"] = static_cast<double>(moved) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScrollThroughLaidOutText)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

// One line of the given kilobytes that does not wrap, laid out: the layout library alone walks it from its start for
// every place or point asked on it.
class UnwrappedLine {
 public:
  explicit UnwrappedLine(int64_t kilobytes) : document_({words(kilobytes)}), view_(document_.get()) {
    view_.SetLayoutWidth(-1);
    view_.lineCount();
  }
  CDocumentView& view() { return view_; }
  int64_t length() { return ste_GetTextLength(document_.get()) - 1; }  // less the paragraph's end

 private:
  static std::string words(int64_t kilobytes) {
    const std::string words = "The quick brown fox jumps over the lazy dog and keeps on running through the field ";
    std::string line;
    while (static_cast<int64_t>(line.size()) < kilobytes * 1024) line += words;
    return line;
  }
  Document document_;
  CDocumentView view_;
};

// Where a character stands, asked at places all along the line.
void BM_PlaceOnALineThatDoesNotWrap(benchmark::State& state) {
  UnwrappedLine line(state.range(0));
  const int64_t length = line.length();
  int64_t index = 0;
  SteRect rect;
  for (auto _ : state) {
    index = (index + 7919) % length;
    line.view().charRect(index, true, 0, rect);
    benchmark::DoNotOptimize(rect);
  }
}
BENCHMARK(BM_PlaceOnALineThatDoesNotWrap)->Arg(8)->Arg(96)->Unit(benchmark::kMicrosecond);

// The character at points all along the line, as a click or locToCharPos asks.
void BM_CharacterAtAPointOnALineThatDoesNotWrap(benchmark::State& state) {
  UnwrappedLine line(state.range(0));
  SteRect last;
  line.view().charRect(line.length(), true, 0, last);
  const int64_t width = std::max<int64_t>(last.left, 1);
  int64_t h = 0;
  for (auto _ : state) {
    h = (h + 7919) % width;
    benchmark::DoNotOptimize(line.view().hitTest({(last.top + last.bottom) / 2, h}, true));
  }
}
BENCHMARK(BM_CharacterAtAPointOnALineThatDoesNotWrap)->Arg(8)->Arg(96)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ruvi
