// Node values: scripts walk a document with type, name, child, attributeName, attributeValue and text, and flatten a
// node with makeSubList. A node value keeps its document alive, and answers from it after the parser has moved on.
#include "interfaces/kit/default_value.h"
#include "interfaces/kit/vocabulary.h"
#include "modules/xml/xml_parser.h"

namespace ruvi {
namespace {

// The value behind each node that a script holds. The property methods look a name up in
// kProperties and branch on its Kind, so a new property needs a row there and a case in GetProp. A
// null node_ stands for a parser without a document root: properties then answer kErrFailed.
class XmlNodeRef final : public ModuleObject<DefaultPropertyReference> {
 public:
  XmlNodeRef(IZunCallback& callback, Ref<XmlDocument> document, const XmlItem* node)
      : ModuleObject(callback), document_(std::move(document)), node_(node) {}

  ZunResult CountProps(int32_t& count) override { return count = static_cast<int32_t>(std::size(kProperties)), kOk; }
  ZunResult GetPropDescription(int32_t, ScriptValue&) override { return kOk; }

  // Only child, attributeName and attributeValue can be counted. A text or an instruction has none
  // of them and answers 0, not an error.
  ZunResult CountElements(Symbol property, int32_t& count) override {
    if (!node_) return kErrFailed;
    const Property* row = findNamed<kProperties>(property);
    if (!row) return kErrNoSuchProperty;
    if (row->kind != Kind::Child && row->kind != Kind::AttributeName && row->kind != Kind::AttributeValue) {
      return kErrAccessNotSupported;
    }
    count = 0;
    if (const XmlElement* element = asElement()) {
      count = static_cast<int32_t>(row->kind == Kind::Child ? element->children.size() : element->attributes.size());
    }
    return kOk;
  }

  // The value starts as void, so a property that does not apply to the node's type, such as the
  // name of a text, answers void with kOk. The type, name and text properties refuse an index,
  // while the others need one or two.
  ZunResult GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& value) override {
    value = kVoid;
    if (!node_) return kErrFailed;
    const Property* row = findNamed<kProperties>(property);
    if (!row) return kErrNoSuchProperty;
    switch (row->kind) {
      case Kind::Type: return indexes.empty() ? answerType(value) : kErrAccessNotSupported;
      case Kind::Name: return indexes.empty() ? answerName(value) : kErrAccessNotSupported;
      case Kind::Text: return indexes.empty() ? answerText(value) : kErrAccessNotSupported;
      default: return indexed(row->kind, indexes, value);
    }
  }

  // Nothing can be set; the two errors tell a known property from an unknown one.
  ZunResult SetProp(Symbol property, ValueSpan, const ScriptValue&) override {
    return findNamed<kProperties>(property) ? kErrReadOnlyProperty : kErrNoSuchProperty;
  }

  // Only child with a single index can be taken further as a reference, since its value is itself
  // a node. GetProp does the checks of the index.
  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes,
                          ScriptValue& reference) override {
    if (!node_) return kErrFailed;
    const Property* row = findNamed<kProperties>(property);
    if (!row) return kErrNoSuchProperty;
    if (row->kind != Kind::Child || indexes.size() != 1) return kErrAccessNotSupported;
    return GetProp(self, property, indexes, reference);
  }

  ZunResult GetContents(ScriptValue&) override { return node_ ? kOk : kErrFailed; }
  ZunResult PutInto(const ScriptValue*) override { return node_ ? kOk : kErrFailed; }
  ZunResult PutBefore(const ScriptValue&) override { return node_ ? kOk : kErrFailed; }
  ZunResult PutAfter(const ScriptValue&) override { return kOk; }

  // Whitespace-only texts are always left out here, whatever the parser's setting.
  ZunResult CallMethod(ZunMmCallInfo& call) override {
    if (call.method != symbolFor("makeSubList")) return kErrNoSuchMethod;
    // The list is made before the node is looked at, so a missing node gives an empty list rather
    // than a failure.
    lists().NewPropList(call.result);
    if (node_) xml_AddListEntry(*this, call.result, *node_, true);
    return kOk;
  }

 private:
  enum class Kind { Type, Name, Child, AttributeName, AttributeValue, Text };
  struct Property {
    std::string_view name;
    Kind kind;
  };
  static constexpr Property kProperties[] = {
      {"type", Kind::Type},
      {"name", Kind::Name},
      {"child", Kind::Child},
      {"attributeName", Kind::AttributeName},
      {"attributeValue", Kind::AttributeValue},
      {"text", Kind::Text},
  };
  static constexpr size_t kMaxAttributeName = 128;

  // Reads node_ without a check: callers must have turned a null node away first, as CountElements
  // and GetProp do.
  const XmlElement* asElement() const {
    return node_->type == XmlNodeType::Element ? static_cast<const XmlElement*>(node_) : nullptr;
  }

  ZunResult answerType(ScriptValue& value) {
    // Indexed by the value of XmlNodeType, so the order here must follow that enumeration.
    constexpr std::string_view kTypes[] = {"element", "text", "procInst"};
    value = symbolValue(kTypes[static_cast<size_t>(node_->type)]);
    return kOk;
  }
  // A text has no name and leaves the value void.
  ZunResult answerName(ScriptValue& value) {
    if (const XmlElement* element = asElement()) value = utils().StringToValue(element->name);
    if (node_->type == XmlNodeType::ProcInst) {
      value = utils().StringToValue(static_cast<const XmlProcInst*>(node_)->target);
    }
    return kOk;
  }
  // An element leaves the value void: its texts are reached through its children.
  ZunResult answerText(ScriptValue& value) {
    if (node_->type == XmlNodeType::Text) value = utils().StringToValue(static_cast<const XmlText*>(node_)->text);
    if (node_->type == XmlNodeType::ProcInst) {
      value = utils().StringToValue(static_cast<const XmlProcInst*>(node_)->data);
    }
    return kOk;
  }

  // The node must be an element and the index, counted from 0, must be in range; indexed has
  // checked both. A child is handed document_ too, so it can outlive this node's value.
  ScriptValue item(Kind kind, size_t index) {
    const XmlElement& element = *asElement();
    if (kind == Kind::Child) return xml_NodeValue(callback(), document_, element.children[index]);
    const auto& [name, value] = element.attributes[index];
    return utils().StringToValue(kind == Kind::AttributeName ? name : value);
  }

  // One index gives an item, two a list of items from the first to the second.
  ZunResult indexed(Kind kind, ValueSpan indexes, ScriptValue& value) {
    if (indexes.empty() || indexes.size() > 2) return kErrAccessNotSupported;
    const XmlElement* element = asElement();
    // This comes before the indexes are checked: child[1] of a text is void, not out of range.
    if (!element) return kOk;
    // An attribute's value can also be asked for by the attribute's name. A name that the element
    // lacks gives void with kOk, unlike a number out of range.
    if (kind == Kind::AttributeValue && indexes.size() == 1 && utils().ValueType(indexes[0]) == MmValueType::String) {
      std::string name;
      utils().ValueToString(indexes[0], name);
      // The name is cut to 128 bytes before the search, so a longer one is compared by its first
      // 128 only.
      name.resize(std::min(name.size(), kMaxAttributeName));
      if (const XmlString* found = element->FindAttribute(name)) value = utils().StringToValue(*found);
      return kOk;
    }
    if (utils().ValueType(indexes[0]) != MmValueType::Integer) return kErrIntegerExpected;
    const int64_t count =
        static_cast<int64_t>(kind == Kind::Child ? element->children.size() : element->attributes.size());
    int64_t first = 0, last = 0;
    utils().ValueToInteger(indexes[0], first);
    // Scripts count from 1. With three children, child[3] reads children[2], while child[0] and
    // child[4] are out of range.
    if (first < 1 || first > count) return kErrOutOfRange;
    if (indexes.size() == 1) {
      value = item(kind, static_cast<size_t>(first - 1));
      return kOk;
    }
    // Both ends belong to the range: 2 and 3 of three children give the items at 1 and 2. A last
    // that lies before first, but is in range itself, gives an empty list.
    if (failed(utils().ValueToInteger(indexes[1], last)) || last < 1 || last > count) return kErrOutOfRange;
    lists().NewList(value);
    for (int64_t i = first; i <= last; ++i) lists().Append(value, item(kind, static_cast<size_t>(i - 1)));
    return kOk;
  }

  Ref<XmlDocument> document_;
  // Not owned: it points into document_, whose reference keeps it valid.
  const XmlItem* node_;
};

}  // namespace

// The node may be null; the value then exists, but its properties fail.
Ref<IZunMmPropertyReference> xml_NewNodeRef(IZunCallback& callback, Ref<XmlDocument> document, const XmlItem* node) {
  return makeRef<XmlNodeRef>(callback, std::move(document), node);
}

// Gives void when the callback offers no IZunMmInstance to wrap the reference with.
ScriptValue xml_NodeValue(IZunCallback& callback, Ref<XmlDocument> document, const XmlItem* node) {
  const auto instances = query<IZunMmInstance>(callback);
  if (!instances) return kVoid;
  const Ref<IZunMmPropertyReference> reference = xml_NewNodeRef(callback, std::move(document), node);
  return instances->InstanceToValue(*reference);
}

}  // namespace ruvi
