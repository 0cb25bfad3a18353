// A parsed XML document: elements, texts and processing instructions under one root element named
// "ROOT OF XML DOCUMENT". Text is UTF-8 with every line end a single CR. All nodes and their strings live in the
// document's pool and go with it at once; parsers and the node values that scripts hold share it by reference.
#pragma once

#include <memory_resource>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/ref.h"

namespace ruvi {

enum class XmlNodeType { Element = 0, Text = 1, ProcInst = 2 };

struct XmlElement;
using XmlString = std::pmr::string;

// Nodes are never destroyed one by one: everything they hold comes from the pool.
struct XmlItem {
  XmlItem(XmlNodeType type, XmlElement* parent) : type(type), parent(parent) {}

  const XmlNodeType type;
  XmlElement* parent;
};

struct XmlElement final : XmlItem {
  XmlElement(XmlElement* parent, std::string_view name, std::pmr::memory_resource* pool)
      : XmlItem(XmlNodeType::Element, parent), name(name, pool), attributes(pool), children(pool) {}

  // The value of the first attribute of exactly that name, or null.
  const XmlString* FindAttribute(std::string_view attribute) const;
  // A node that is no child changes nothing.
  void RemoveChild(const XmlItem* child);

  XmlString name;
  std::pmr::vector<std::pair<XmlString, XmlString>> attributes;  // in document order
  std::pmr::vector<XmlItem*> children;
};

struct XmlText final : XmlItem {
  XmlText(XmlElement* parent, std::string_view text, std::pmr::memory_resource* pool);
  // With each LF turned into CR. Expat has already made the CR LF and lone CR it reads into LF, but a CR given by
  // reference (&#13;, as some writers save the CR of CR LF) stays, and comes in its own piece: a CR LF so made, in one
  // piece or across two, becomes one CR.
  void AppendLines(std::string_view more);

  XmlString text;
  bool whitespaceOnly = true;  // tabs, line ends and spaces only, or empty

 private:
  bool endsInReturn_ = false;  // the last character given was a CR, not an LF made into one
};

struct XmlProcInst final : XmlItem {
  XmlProcInst(XmlElement* parent, std::string_view target, std::string_view data, std::pmr::memory_resource* pool)
      : XmlItem(XmlNodeType::ProcInst, parent), target(target, pool), data(data, pool) {}

  XmlString target;
  XmlString data;
};

inline constexpr std::string_view kXmlRootName = "ROOT OF XML DOCUMENT";

class XmlDocument final : public RefCounted {
 public:
  static constexpr size_t kFirstBlock = 10000;

  // Null until a load has made it.
  XmlElement* root() const { return root_; }
  XmlElement& makeRoot();
  // A node of the document, appended to its parent's children.
  template <class Node, class... Args>
  Node& add(XmlElement& parent, Args&&... args) {
    Node* node =
        std::pmr::polymorphic_allocator<>(&pool_).new_object<Node>(&parent, std::forward<Args>(args)..., &pool_);
    parent.children.push_back(node);
    return *node;
  }
  // The document is empty again and can be loaded again. The nodes' memory stays until the document goes, since the
  // node values that scripts hold may still point into it.
  void clear();

 private:
  std::pmr::monotonic_buffer_resource pool_{kFirstBlock};
  XmlElement* root_ = nullptr;
};

bool xml_IsWhitespace(std::string_view text);

}  // namespace ruvi
