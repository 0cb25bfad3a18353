// Arbitrary bytes parsed as XML, whole and in two pieces, with the declaration honoured and skipped. A parse that
// succeeds leaves a tree whose every node has the parent that holds it.
#include <cstdlib>

#include "modules/xml/xml_loader.h"
#include "platform/base/bytes.h"

namespace {

void checkTree(const ruvi::XmlElement& element, int depth) {
  if (depth > ruvi::kMaxXmlDepth + 1) std::abort();
  for (const ruvi::XmlItem* child : element.children) {
    if (child->parent != &element) std::abort();
    if (child->type == ruvi::XmlNodeType::Element) checkTree(static_cast<const ruvi::XmlElement&>(*child), depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ruvi;
  const std::string_view text = asText({data, size});
  for (const XmlDeclaration declaration : {XmlDeclaration::Honoured, XmlDeclaration::Skipped}) {
    for (const size_t split : {size, size / 2}) {
      const auto document = makeRef<XmlDocument>();
      XmlLoader loader(*document, split == size, declaration);
      const bool parsed = loader.parse(text.substr(0, split), split == size) &&
                          (split == size || loader.parse(text.substr(split), true));
      if (parsed != loader.errorText().empty()) std::abort();
      if (parsed && document->root()) checkTree(*document->root(), 0);
    }
  }
  return 0;
}
