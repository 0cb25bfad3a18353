// Ten megabytes of XML built into a document, against expat alone reading the same text with no handlers.

#include <benchmark/benchmark.h>
#include <expat.h>
#include <fmt/format.h>

#include <chrono>

#include "modules/xml/xml_loader.h"

namespace ruvi {
namespace {

template <class Work>
double secondsOf(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Records with attributes, text, entities and whitespace between them, as a data feed has.
std::string sampleDocument(size_t size) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog>\n";
  for (int i = 0; text.size() < size; ++i) {
    text += fmt::format(
        "  <item id=\"{0}\" kind=\"book\">\n    <title>Title number {0} &amp; more</title>\n"
        "    <price currency=\"EUR\">{1}.95</price>\n    <note>Some text that runs on for a while, {0}.</note>\n"
        "  </item>\n",
        i, i % 100);
  }
  return text + "</catalog>\n";
}

void parseXml(benchmark::State& state) {
  const std::string text = sampleDocument(size_t(state.range(0)) << 20);
  double ours = 0, peer = 0;
  for (auto _ : state) {
    const double seconds = secondsOf([&] {
      const auto document = makeRef<XmlDocument>();
      XmlLoader loader(*document, true, XmlDeclaration::Honoured);
      if (!loader.parse(text, true)) state.SkipWithError("the document did not parse");
      benchmark::DoNotOptimize(document->root());
    });
    state.SetIterationTime(seconds);
    ours += seconds;
    peer += secondsOf([&] {
      XML_Parser parser = XML_ParserCreate(nullptr);
      XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1);
      XML_ParserFree(parser);
    });
  }
  state.counters["times_expat"] = ours / peer;
}

BENCHMARK(parseXml)->ArgName("MB")->Arg(10)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
