// Rich text and hypertext of 100 kB and of 1 MB imported into documents, and those documents exported again as rich
// text and hypertext: the time for the larger over the time for the smaller, which stays near ten while an import or
// an export grows linearly with its document.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <string>
#include <type_traits>

#include "styledtext/document/document.h"
#include "styledtext/engine/globals.h"
#include "styledtext/html/html_export_filter.h"
#include "styledtext/html/html_import_filter.h"
#include "styledtext/rtf/rtf_export_filter.h"
#include "styledtext/rtf/rtf_import_filter.h"

namespace ruvi {
namespace {

// Returns wall time in seconds from a monotonic clock, so a change of the system time can't skew a
// result. The callers' lambdas capture by reference, so what they build outlives the timed call.
template <class Work>
double secondsOf(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The size is a floor, not an exact length: whole paragraphs are added until the text reaches it,
// so the result runs over by up to one paragraph and the closing brace.
std::string richText(size_t size) {
  std::string text =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}{\\f1\\froman Times;}}"
      "{\\colortbl;\\red200\\green0\\blue0;}\n";
  for (int i = 0; text.size() < size; ++i) {
    // Doubled braces are fmt's escape for a literal one, so {{\\b bold}} reaches the text as {\b
    // bold}. The indent cycles through 0, 360, 720 and 1080, so neighbouring paragraphs differ in
    // format.
    text += fmt::format(
        "\\pard\\ql\\li{0}\\sa120 Paragraph {1} with {{\\b bold}}, {{\\i\\f1 italic}} and {{\\cf1 coloured}} words, "
        "caf\\'e9 and \\u26085?\\u26412? in it, and some more text to make a line.\\par\n",
        (i % 4) * 360, i);
  }
  return text + "}";
}

std::string hypertext(size_t size) {
  std::string text = "<html><head><title>Sample</title></head><body>\n";
  for (int i = 0; text.size() < size; ++i) {
    // The list items are left unclosed, and accented text comes both as an entity and as raw UTF-8
    // bytes, so the importer meets both forms.
    text += fmt::format(
        "<p>Paragraph {0} with <b>bold</b>, <i>italic</i> and <a href=\"#p{0}\">linked</a> words, caf&eacute; "
        "&amp; \xE6\x97\xA5\xE6\x9C\xAC, and some more text to make a line.</p>\n<ul><li>one<li>two</ul>\n",
        i);
  }
  return text + "</body></html>";
}

// The seconds that importing the source takes, or with an export filter, that exporting what it imported takes.
template <class Filter, class Export = void>
double importSeconds(const std::string& source) {
  SteMemGlobals memory;
  SteGlobals globals;
  ste_InitMemGlobals(memory, 0);
  ste_InitGlobals(globals, memory);
  // Declared outside the block below, whose end releases the document while the globals it was
  // made from still exist; they are disposed of only after it.
  double seconds = 0;
  {
    SteDocPtr document = ste_NewDefaultDocument(globals);
    seconds = secondsOf([&] {
      Filter filter;
      filter.AttachSource(globals, nullptr, source, 0, -1);
      filter.ImportInto(*document, -1, kImportTextMember, 1, 0);
    });
    benchmark::DoNotOptimize(document->textLength);
    // Must be if constexpr: with Export left as void, the declaration of the export filter inside
    // would not compile.
    if constexpr (!std::is_void_v<Export>) {
      std::string bytes;
      // Overwrites the import's time, so with an export filter the import is only untimed
      // preparation.
      seconds = secondsOf([&] {
        Export filter;
        filter.InitExport(globals, nullptr, &bytes, 0);
        filter.ExportDocument(*document, nullptr, kExportTextMember, false);
      });
      benchmark::DoNotOptimize(bytes.size());
    }
  }
  ste_DisposeGlobals(globals, 0);
  ste_DisposeMemGlobals(memory);
  return seconds;
}

template <class Filter, class Export = void>
void importScales(benchmark::State& state, std::string (*make)(size_t)) {
  // 102,400 against 1,048,576 bytes, so exactly linear work gives about 10.24 in the counter.
  const std::string small = make(100 << 10);
  const std::string large = make(1 << 20);
  double smallTime = 0;
  double largeTime = 0;
  for (auto _ : state) {
    const double seconds = importSeconds<Filter, Export>(large);
    // Only the larger run is reported as the benchmark's time; the smaller one shows up in the
    // counter alone.
    state.SetIterationTime(seconds);
    largeTime += seconds;
    smallTime += importSeconds<Filter, Export>(small);
  }
  // A ratio of the sums over all iterations, not a mean of each iteration's ratio.
  state.counters["times_100kB"] = largeTime / smallTime;
}

void importRichText(benchmark::State& state) { importScales<SteRTFImportFilter>(state, richText); }
void importHypertext(benchmark::State& state) { importScales<SteHTMLImportFilter>(state, hypertext); }
void exportRichText(benchmark::State& state) { importScales<SteRTFImportFilter, SteRTFExportFilter>(state, richText); }
void exportHypertext(benchmark::State& state) {
  importScales<SteHTMLImportFilter, SteHTMLExportFilter>(state, hypertext);
}

// UseManualTime makes the benchmark report what SetIterationTime was given, leaving out set-up,
// disposal and the smaller run.
BENCHMARK(importRichText)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(importHypertext)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(exportRichText)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(exportHypertext)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
