// Field text: laying out a long text afresh and after one typed character, and drawing a box full of it.
#include <benchmark/benchmark.h>

#include "graphics/fields/field_drawing.h"
#include "graphics/fields/field_lines.h"
#include "graphics/port/port.h"

namespace ruvi {
namespace {

// 100 kB in 200 paragraphs.
Ref<FieldText> longText() {
  std::string chars;
  for (int word = 1; word <= 10000; ++word) chars += "word" + std::to_string(10000 + word) + (word % 50 ? ' ' : '\r');
  return fld_NewText(chars, {}, {.width = 400});
}

void fullLayout(benchmark::State& state) {
  const Ref<FieldText> text = longText();
  for (auto _ : state) {
    fld_DropLines(*text);
    fld_Layout(*text);
  }
}

void layoutAfterAnEdit(benchmark::State& state) {
  const Ref<FieldText> text = longText();
  fld_Layout(*text);
  for (auto _ : state) {
    fld_DeleteText(*text, 50250, 1);
    fld_InsertText(*text, "w", 50250);
    fld_Layout(*text);
  }
}

// With an argument, every frame shows lines that were not drawn lately.
void drawField(benchmark::State& state) {
  const Ref<FieldText> text = longText();
  GfxPort port(pix_NewPixmap(kFormatRgb32, nullptr, 400, 300));
  for (auto _ : state) {
    text->scrollTop = (text->scrollTop + state.range()) % 18000;
    fld_Draw(port, *text, {}, 300);
  }
}

BENCHMARK(fullLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(layoutAfterAnEdit)->Unit(benchmark::kMicrosecond);
BENCHMARK(drawField)->Arg(0)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ruvi
