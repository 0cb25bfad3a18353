// Editing a large document: 1,000 and 10,000 mixed insertions, deletions and style changes in a document of about
// 1 MB, whose cost should grow as the edits do though each bold edit adds style runs, and 1,000 edits at 100 kB,
// 1 MB and 10 MB, which should differ little: each edit touches its own text block and runs, not the whole document.
// Pasting 10 MB should cost ten times 1 MB. The limits count the two comparisons timed turn about.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "peer_timing.h"
#include "styledtext/document/document.h"
#include "styledtext/editing/delete_text.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/engine/globals.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/table_entries.h"

namespace ruvi {
namespace {

struct Edit {
  int kind;  // 0 insert, 1 delete, 2 bold over a range
  int64_t at;
  int64_t length;
};

std::string paragraphText(int64_t bytes) {
  std::string text;
  const std::string line = "The quick brown fox jumps over the lazy dog, and keeps on running.\r";
  while (static_cast<int64_t>(text.size()) < bytes) text += line;
  text.resize(static_cast<size_t>(bytes));
  return text;
}

std::vector<Edit> edits(int64_t size, int count) {
  std::mt19937 random(7);
  std::vector<Edit> list;
  int64_t length = size;
  for (int i = 0; i < count; ++i) {
    const int kind = static_cast<int>(random() % 3);
    const int64_t at = static_cast<int64_t>(random() % static_cast<uint64_t>(length - 64));
    const int64_t span = 1 + static_cast<int64_t>(random() % 32);
    list.push_back({kind, at, span});
    length += kind == 0 ? span : kind == 1 ? -span : 0;
  }
  return list;
}

class Engine {
 public:
  Engine() {
    ste_InitMemGlobals(memory_, 0);
    ste_InitGlobals(globals_, memory_);
  }
  ~Engine() {
    ste_DisposeGlobals(globals_, 0);
    ste_DisposeMemGlobals(memory_);
  }
  SteGlobals& globals() { return globals_; }

 private:
  SteMemGlobals memory_;
  SteGlobals globals_;
};

void bold(SteDocument& document, int64_t from, int64_t to) {
  SteRunChange change;
  change.document = &document;
  change.styles = true;
  ste_ApplyOverRuns(
      document, document.styleRuns, change,
      [&](SteRunChange&, const SteRun& run) {
        SteStyleRecord style = document.styleTable[run.runIndex];
        style.attributes[kAttrBold] = style.attributes[kAttrBold] ? 0 : 1;
        return ste_FindOrAddStyle(document, nullptr, kReasonApply, style);
      },
      from, to);
  ste_FinishRunChange(document, change, true, 0);
}

void runEdits(SteDocument& document, const std::vector<Edit>& list) {
  const std::string bytes(64, 'x');
  for (const Edit& edit : list) {
    if (edit.kind == 0) {
      ste_InsertText(document, bytes.data(), edit.length, edit.at, kInsertRaw, 0, 0);
    } else if (edit.kind == 1) {
      const SteRange range{edit.at, edit.at + edit.length};
      ste_DeleteRange(document, &range, 0);
    } else {
      bold(document, edit.at, edit.at + edit.length);
    }
  }
}

void engineEdits(benchmark::State& state) {
  Engine engine;
  const std::string text = paragraphText(state.range(0));
  const std::vector<Edit> list = edits(state.range(0), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    SteDocPtr document = ste_NewDefaultDocument(engine.globals());
    ste_InsertText(*document, text.data(), static_cast<int64_t>(text.size()), 0, kInsertRaw, 0, 0);
    state.ResumeTiming();
    runEdits(*document, list);
    benchmark::DoNotOptimize(document->textLength);
    state.PauseTiming();
    document.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}
BENCHMARK(engineEdits)
    ->ArgNames({"bytes", "edits"})
    ->Args({100 << 10, 1000})
    ->Args({1 << 20, 1000})
    ->Args({1 << 20, 10000})
    ->Args({10 << 20, 1000})
    ->Unit(benchmark::kMillisecond);

// The two comparisons that hold edits to their limits, each timed turn about in one run: 1,000 edits in 10 MB with
// 1,000 in 100 kB, and 10,000 edits in 1 MB with 1,000 in 1 MB. Both documents of a round are filled before either is
// timed, the larger first, and freed after; `vs_smaller` is the median of the rounds' ratios.
void editsTurnAbout(benchmark::State& state) {
  Engine engine;
  const int64_t large = state.range(0), small = state.range(1);
  const int largeEdits = static_cast<int>(state.range(2)), smallEdits = static_cast<int>(state.range(3));
  const std::string largeText = paragraphText(large), smallText = paragraphText(small);
  const std::vector<Edit> largeList = edits(large, largeEdits), smallList = edits(small, smallEdits);
  AlternateTiming timing(state);
  for (auto _ : state) {
    SteDocPtr larger = ste_NewDefaultDocument(engine.globals());
    ste_InsertText(*larger, largeText.data(), static_cast<int64_t>(largeText.size()), 0, kInsertRaw, 0, 0);
    SteDocPtr smaller = ste_NewDefaultDocument(engine.globals());
    ste_InsertText(*smaller, smallText.data(), static_cast<int64_t>(smallText.size()), 0, kInsertRaw, 0, 0);
    timing.time([&] { runEdits(*larger, largeList); }, [&] { runEdits(*smaller, smallList); });
    benchmark::DoNotOptimize(larger->textLength + smaller->textLength);
  }
  timing.report("vs_smaller");
}
BENCHMARK(editsTurnAbout)
    ->ArgNames({"bytes", "over", "edits", "over_edits"})
    ->Args({10 << 20, 100 << 10, 1000, 1000})
    ->Args({1 << 20, 1 << 20, 10000, 1000})
    ->Iterations(21)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Pasting 1 MB and 10 MB of text into an empty document in one go, whose cost should grow as the text does: each
// piece that goes in cuts only the block it lands in.
void enginePaste(benchmark::State& state) {
  Engine engine;
  const std::string text = paragraphText(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    SteDocPtr document = ste_NewDefaultDocument(engine.globals());
    state.ResumeTiming();
    ste_InsertText(*document, text.data(), static_cast<int64_t>(text.size()), 0, kInsertRaw, 0, 0);
    benchmark::DoNotOptimize(document->textBlocks.size());
    state.PauseTiming();
    document.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(enginePaste)->ArgName("bytes")->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
