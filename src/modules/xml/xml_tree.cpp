/*
 * Cleans up line ends as pieces of text arrive and makes the root in the document's pool, which
 * clear() only lets go of, without freeing its memory.
 */
#include "modules/xml/xml_tree.h"

#include <algorithm>

namespace ruvi {

bool xml_IsWhitespace(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

const XmlString* XmlElement::FindAttribute(std::string_view attribute) const {
  for (const auto& [name, value] : attributes) {
    if (name == attribute) return &value;
  }
  return nullptr;
}

void XmlElement::RemoveChild(const XmlItem* child) {
  const auto found = std::ranges::find(children, child);
  if (found != children.end()) children.erase(found);
}

XmlText::XmlText(XmlElement* parent, std::string_view text, std::pmr::memory_resource* pool)
    : XmlItem(XmlNodeType::Text, parent), text(pool) {
  AppendLines(text);
}

void XmlText::AppendLines(std::string_view more) {
  const size_t start = text.size();
  text.reserve(start + more.size());
  for (const char c : more) {
    // The flag outlives the call, so the pieces "a\r" and "\nb" join as "a\rb": the CR is kept and
    // the LF after it dropped.
    if (c != '\n') {
      text += c;
    } else if (!endsInReturn_) {
      text += '\r';
    }
    endsInReturn_ = c == '\r';
  }
  // Only the new part is scanned; once a piece holds other characters, the answer stays false.
  whitespaceOnly = whitespaceOnly && xml_IsWhitespace(std::string_view(text).substr(start));
}

XmlElement& XmlDocument::makeRoot() {
  root_ = std::pmr::polymorphic_allocator<>(&pool_).new_object<XmlElement>(nullptr, kXmlRootName, &pool_);
  return *root_;
}

void XmlDocument::clear() { root_ = nullptr; }

}  // namespace ruvi
