// Ten megabytes of XML built into a document, against expat building the same tree: elements with their names,
// attributes and children, and the text that is not only white space, all taken from one pool as ours are.

#include <benchmark/benchmark.h>
#include <expat.h>
#include <fmt/format.h>

#include <chrono>
#include <memory_resource>
#include <new>
#include <vector>

#include "modules/xml/xml_loader.h"

namespace ruvi {
namespace {

// Builds one generated XML text into a tree twice in each iteration, first with XmlLoader and then
// through expat's callbacks, and reports the ratio of the summed times. The peer's tree grows
// under a cursor: a start tag descends into a new node, an end tag climbs back to the parent, and
// text gathers in a buffer until either tag comes. The iteration's own time is the loader's alone,
// and expat's shows only through the counter.
template <class Work>
double secondsOf(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Records with attributes, text, entities and whitespace between them, as a data feed has.
std::string sampleDocument(size_t size) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog>\n";
  // Whole records are added until the size is reached, so the text ends a little above it. The
  // price wraps every hundred records: record 123 costs 23.95.
  for (int i = 0; text.size() < size; ++i) {
    text += fmt::format(
        "  <item id=\"{0}\" kind=\"book\">\n    <title>Title number {0} &amp; more</title>\n"
        "    <price currency=\"EUR\">{1}.95</price>\n    <note>Some text that runs on for a while, {0}.</note>\n"
        "  </item>\n",
        i, i % 100);
  }
  return text + "</catalog>\n";
}

// Nodes that the tree makes are never destroyed one by one, so their strings and vectors must draw
// on its pool too, or their memory would leak.
struct PeerNode {
  PeerNode(PeerNode* parent, std::string_view name, std::pmr::memory_resource* pool)
      : parent(parent), name(name, pool), attributes(pool), children(pool), text(pool) {}

  PeerNode* parent;
  std::pmr::string name;  // empty in a text node
  std::pmr::vector<std::pair<std::pmr::string, std::pmr::string>> attributes;
  std::pmr::vector<PeerNode*> children;
  std::pmr::string text;
};

class PeerTree {
 public:
  explicit PeerTree(XML_Parser parser) : root_(nullptr, "", &pool_), pending_(&pool_) {
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &PeerTree::start, &PeerTree::end);
    XML_SetCharacterDataHandler(parser, &PeerTree::characters);
  }
  const PeerNode& root() const { return root_; }

 private:
  PeerNode* made(std::string_view name) {
    return new (pool_.allocate(sizeof(PeerNode), alignof(PeerNode))) PeerNode(current_, name, &pool_);
  }
  // Expat may deliver one run of text in pieces, as around the entity in a title, so they are
  // joined before a node is made of them.
  void flushText() {
    if (pending_.find_first_not_of(" \t\r\n") != std::pmr::string::npos) {
      PeerNode* text = made("");
      text->text = pending_;
      current_->children.push_back(text);
    }
    pending_.clear();
  }
  static void start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& tree = *static_cast<PeerTree*>(data);
    // Text before this tag belongs to the element still open, so it is flushed before the cursor
    // moves.
    tree.flushText();
    PeerNode* element = tree.made(name);
    for (; *attributes; attributes += 2) element->attributes.emplace_back(attributes[0], attributes[1]);
    tree.current_->children.push_back(element);
    tree.current_ = element;
  }
  static void end(void* data, const XML_Char*) {
    auto& tree = *static_cast<PeerTree*>(data);
    tree.flushText();
    tree.current_ = tree.current_->parent;
  }
  static void characters(void* data, const XML_Char* text, int length) {
    static_cast<PeerTree*>(data)->pending_.append(text, static_cast<size_t>(length));
  }

  // Declared ahead of the root and the pending text, which take their memory from it and so must
  // be destroyed first.
  std::pmr::monotonic_buffer_resource pool_;
  PeerNode root_;
  PeerNode* current_ = &root_;
  std::pmr::string pending_;
};

void parseXml(benchmark::State& state) {
  const std::string text = sampleDocument(size_t(state.range(0)) << 20);
  double ours = 0, peer = 0;
  for (auto _ : state) {
    // The document and the peer's tree both go out of scope inside their timed work, so letting go
    // of them is counted.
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
      PeerTree tree(parser);
      // Expat takes the length as an int, which keeps the MB argument below 2048.
      if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_OK) {
        state.SkipWithError("expat did not parse the document");
      }
      benchmark::DoNotOptimize(tree.root().children.data());
      XML_ParserFree(parser);
    });
  }
  state.counters["times_expat"] = ours / peer;
}

BENCHMARK(parseXml)->ArgName("MB")->Arg(10)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
