#include "3d/script/nodes/node_wrapper.h"

#include <cmath>
#include <limits>

#include <fmt/core.h>

#include "3d/base/marker.h"
#include "3d/base/shader.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/nodes/node.h"
#include "3d/scene/nodes/user_property_list.h"
#include "3d/scene/palette/palette.h"
#include "3d/script/common/wrapper_common.h"
#include "3d/script/nodes/light_wrapper.h"
#include "3d/script/nodes/model_wrapper.h"
#include "3d/script/support/chain_steps.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/values/transform_value.h"
#include "3d/script/vocabulary/names.h"
#include "3d/script/vocabulary/vocabulary.h"
#include "3d/script/world/plain_wrapper.h"
#include "interfaces/host/player.h"
#include "interfaces/host/results.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/host/values.h"

namespace ruvi {
namespace {

enum SharedProperty : int32_t {
  kName,
  kTransform,
  kParentProperty,
  kUserData,
  kChild,
  kWorldPosition,
  kPointAtOrientation,
  kBoundingSphere,
  kBlurMotion,
};

enum SharedMethod : int32_t {
  kVoidP,
  kEquals,
  kString,
  kPut,
  kChildMethod,
  kAddChild,
  kAddToWorld,
  kRemoveFromWorld,
  kIsInWorld,
  kClone,
  kCloneDeep,
  kRegisterScript,
  kRotate,
  kTranslate,
  kScale,
  kGetWorldTransform,
  kPointAt,
};

// The blur kept as a float, truncated to a whole amount; amounts beyond an integer's reach answer its limit.
int64_t wholeBlurMotion(float amount) {
  constexpr float kBeyond = 0x1p63f;
  if (!(amount < kBeyond)) return std::numeric_limits<int64_t>::max();
  if (!(amount > -kBeyond)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(amount);
}

int64_t indexOf(const ScriptValue& value) { return WholeNumber<int64_t>(value); }

// The rest of a chained access into a node's world position: n.worldPosition.x.
class CZun3dWorldPositionPart final : public ModuleObject<DefaultValue> {
 public:
  CZun3dWorldPositionPart(IZunCallback& callback, CZun3dNodeWrapper& owner) : ModuleObject(callback), owner_(&owner) {}

  ZunResult GetProp(const ScriptValue&, Symbol component, ValueSpan indexes, ScriptValue& out) override {
    if (!indexes.empty()) return kErrAccessNotSupported;
    QLXSGVector position;
    if (const ZunResult result = owner_->worldPosition(position); failed(result)) return result;
    return GetVectorComponent(component, {position.x, position.y, position.z, 1}, out);
  }
  ZunResult SetProp(Symbol component, ValueSpan indexes, const ScriptValue& value) override {
    if (!indexes.empty()) return kErrAccessNotSupported;
    QLXSGVector position;
    if (const ZunResult result = owner_->worldPosition(position); failed(result)) return result;
    std::array<float, 4> vector{position.x, position.y, position.z, 1};
    if (const ZunResult result = SetVectorComponent(component, value, vector); failed(result)) return result;
    return owner_->setWorldPosition(QLXSGVector{vector[0], vector[1], vector[2], 1});
  }
  // A vector's method runs on a copy of the world position: the node stays where it is.
  ZunResult CallMethod(ZunMmCallInfo& call) override {
    QLXSGVector position;
    if (const ZunResult result = owner_->worldPosition(position); failed(result)) return result;
    std::array<float, 4> vector{position.x, position.y, position.z, 1};
    return CallVectorMethod(callback(), call, vector);
  }
  ZunResult GetIlk(Symbol& ilk) override { return owner_->GetIlk(ilk); }
  ZunResult StringRep(ScriptValue& text) override { return owner_->StringRep(text); }

 private:
  Ref<CZun3dNodeWrapper> owner_;
};

ZunResult makeNodeWrapper(CZun3dWorld& world, Family3d family, QLXMarker& object, Ref<World3dWrapper>& out) {
  auto* node = dynamic_cast<QLXNode*>(&object);
  if (!node) return makePlainWrapper(world, family, object, out);
  if (family == Family3d::Lights) {
    out = makeRef<CZun3dLightWrapper>(world, family, *node);
  } else if (family == Family3d::Models) {
    out = makeRef<CZun3dModelWrapper>(world, family, *node);
  } else {
    out = makeRef<CZun3dNodeWrapper>(world, family, *node);
  }
  return kOk;
}

}  // namespace

QLXSGMatrix CZun3dNodeWrapper::worldOf(QLXNode& node) {
  QLXSGMatrix world;
  node.GetWorldMatrix(&world);
  return world;
}

CZun3dNodeWrapper::CZun3dNodeWrapper(CZun3dWorld& world, Family3d family, QLXNode& node)
    : ModuleObject(world.callback()), world_(&world), family_(family), kind_(FamilyKind(family)), node_(&node) {
  QLXVector3 front{0, 0, 0}, up{0, 0, 0};
  node.GetPointAtOrientation(&front, &up);
  front_ = QLXSGVector(front, 1), up_ = QLXSGVector(up, 1);
}

void CZun3dNodeWrapper::detach() {
  // A transform that scripts took from the node stays with them as a free identity transform.
  Ref<IZunMmXValue> taken;
  if (!transform_.isNone() && !failed(unwrap(transform_, taken))) {
    if (auto* transform = dynamic_cast<CZun3dTransform*>(taken.get())) transform->attachNode(nullptr);
  }
  world_ = nullptr;
  node_.reset();
  userData_ = ScriptValue();
  transform_ = ScriptValue();
  transformObject_ = nullptr;
  // The cached value refers to this wrapper: letting it go ends the cycle.
  cached_ = ScriptValue();
}

QLXMarker* CZun3dNodeWrapper::object() const { return node_ ? dynamic_cast<QLXMarker*>(node_.get()) : nullptr; }

ZunResult CZun3dNodeWrapper::value(ScriptValue& out) {
  if (cached_.isNone()) {
    if (const ZunResult result = wrap(*this, cached_); failed(result)) return result;
  }
  out = cached_;
  return kOk;
}

ZunResult CZun3dNodeWrapper::vectorOf(const ScriptValue& value, QLXSGVector& out) {
  const auto vectors = query<IZunMmVectorServices>(callback());
  if (!vectors) return kErrNoInterface;
  MmVector v{};
  if (const ZunResult result = ReadFiniteVector(*vectors, value, v); failed(result)) return result;
  out = QLXSGVector{v[0], v[1], v[2], 1};
  return kOk;
}

ZunResult CZun3dNodeWrapper::vectorValue(const QLXSGVector& vector, ScriptValue& out) {
  const auto vectors = query<IZunMmVectorServices>(callback());
  return vectors ? vectors->VectorToValue({vector.x, vector.y, vector.z, 1}, out) : kErrNoInterface;
}

ZunResult CZun3dNodeWrapper::floatOf(const ScriptValue& value, float& out) {
  return ReadFiniteFloat(utils(), value, out);
}

ZunResult CZun3dNodeWrapper::editLocal(FunctionRef<ZunResult(QLXSGMatrix&)> edit) {
  QLXSGMatrix* local = nullptr;
  if (const QLXRESULT got = node_->GetLocalMatrixPtr(&local); qlxFailed(got) || !local) return MapEngineResult(got);
  const QLXSGMatrix before = *local;
  ZunResult result = edit(*local);
  if (!local->isPlaceable() && before.isPlaceable()) {
    *local = before;
    result = kErrOutOfRange;
  }
  node_->UpdateWorldMatrix(false);
  // A finite local matrix whose product with the parent's world matrix passes single precision is refused too.
  QLXSGMatrix world;
  if (!failed(result) && failed(finiteWorld(world)) && (parentWorld() * before).isFinite()) {
    *local = before;
    node_->UpdateWorldMatrix(false);
    result = kErrOutOfRange;
  }
  return result;
}

QLXSGMatrix CZun3dNodeWrapper::parentWorld() {
  QLXNode* parent = nullptr;
  if (qlxFailed(node_->GetParent(&parent)) || !parent) return QLXSGMatrix::identityMatrix();
  return worldOf(*parent);
}

ZunResult CZun3dNodeWrapper::finiteWorld(QLXSGMatrix& out) {
  out = worldOf(*node_);
  // Each local matrix is finite, but their product through the ancestors can pass single precision.
  return out.isFinite() ? kOk : kErrOutOfRange;
}

ZunResult CZun3dNodeWrapper::worldPosition(QLXSGVector& out) {
  if (!alive()) return kErr3dGone;
  QLXSGMatrix world;
  if (const ZunResult result = finiteWorld(world); failed(result)) return result;
  out = world.column(3);
  out.w = 1;
  return kOk;
}

ZunResult CZun3dNodeWrapper::setWorldPosition(const QLXSGVector& position) {
  if (!alive()) return kErr3dGone;
  QLXSGMatrix world = worldOf(*node_);
  if (!world.setTranslation(position.x, position.y, position.z)) return kOk;
  const QLXSGMatrix local = parentWorld().inverse() * world;
  if (!local.isPlaceable()) return kErrOutOfRange;
  return MapEngineResult(node_->SetLocalMatrix(&local));
}

ZunResult CZun3dNodeWrapper::transformValue(ScriptValue& out) {
  if (transform_.isNone()) {
    const auto transform = makeRef<CZun3dTransform>(callback());
    if (const ZunResult result = transform->init(); failed(result)) return result;
    if (const QLXRESULT result = transform->attachNode(node_.get()); qlxFailed(result)) {
      return MapEngineResult(result);
    }
    if (const ZunResult result = transform->wrap(*transform, transform_); failed(result)) return result;
    transformObject_ = transform.get();
  }
  out = transform_;
  return kOk;
}

ZunResult CZun3dNodeWrapper::parentValue(ScriptValue& out) {
  QLXNode* parent = nullptr;
  if (qlxFailed(node_->GetParent(&parent)) || !parent) return out = ScriptValue::makeVoid(), kOk;
  return world_->valueOf(NodeFamily(*parent), dynamic_cast<QLXMarker*>(parent), out);
}

ZunResult CZun3dNodeWrapper::nodeOf(const ScriptValue& value, Ref<QLXNode>& out) {
  const auto services = query<IZunMmXValueServices>(callback());
  Ref<IZunMmXValue> object;
  if (!services || failed(services->ValueToXValue(value, object))) return kErrBadParam;
  const auto wrapper = query<World3dWrapper>(*object);
  if (!wrapper) return kErrBadParam;
  if (!wrapper->alive()) return kErr3dGone;
  auto* node = dynamic_cast<QLXNode*>(wrapper->object());
  if (!node) return kErrBadParam;
  out = Ref<QLXNode>(node);
  return kOk;
}

ZunResult CZun3dNodeWrapper::setParent(const ScriptValue& value) {
  if (value.isVoid() || (value.isInteger() && value.integer() == 0)) {
    node_->RemoveFromParent();
    return kOk;
  }
  if (value.isNumber()) return kErrTypeMismatch;
  if (!value.isObject()) return kOk;
  Ref<QLXNode> parent;
  if (const ZunResult result = nodeOf(value, parent); failed(result)) return result;
  // A node whose local matrix, under the new parent's world matrix, would pass single precision stays where it is.
  QLXSGMatrix local;
  node_->GetLocalMatrix(&local);
  if (const QLXSGMatrix above = worldOf(*parent); above.isFinite() && !(above * local).isFinite()) {
    return kErrOutOfRange;
  }
  // The engine leaves the tree as it is when the new parent lies below this node.
  return MapEngineResult(node_->SetParent(parent.get()));
}

ZunResult CZun3dNodeWrapper::childAt(int64_t index, ScriptValue& out) {
  QLXNode* child = nullptr;
  node_->GetFirstChild(&child);
  for (int64_t at = 1; child && at < index; ++at) {
    if (qlxFailed(child->GetNextSibling(&child))) child = nullptr;
  }
  if (index < 1 || !child) return out = ScriptValue::makeVoid(), kOk;
  return world_->valueOf(NodeFamily(*child), dynamic_cast<QLXMarker*>(child), out);
}

// A number that names a place, a child, an element or an entry is made whole as the movie's scripts make one, so
// that child[1.6] is the second child as a list's [1.6] is its second entry; before the host can be asked, toward zero.
int64_t CZun3dNodeWrapper::placeOf(const ScriptValue& index) {
  int64_t place = 0;
  return failed(utils().ValueToInteger(index, place)) ? indexOf(index) : place;
}

// Without an index, a new empty list: the children are reached by place, by name or by count, as in child[2],
// child("k") and child.count.
ZunResult CZun3dNodeWrapper::childValue(ValueSpan indexes, ScriptValue& out) {
  if (indexes.size() > 1) return kErrAccessNotSupported;
  if (indexes.size() == 1) return childAt(placeOf(indexes[0]), out);
  return lists().NewList(out);
}

int32_t CZun3dNodeWrapper::childCount() const {
  int32_t count = 0;
  QLXNode* child = nullptr;
  node_->GetFirstChild(&child);
  for (; child && count < INT32_MAX; ++count) {
    if (qlxFailed(child->GetNextSibling(&child))) break;
  }
  return count;
}

ZunResult CZun3dNodeWrapper::CountElements(Symbol property, int32_t& count) {
  if (!alive()) return kErr3dGone;
  if (LookupPropertyIndex(kind(), property) != kChild) return kErrNoSuchProperty;
  count = childCount();
  return kOk;
}

ZunResult CZun3dNodeWrapper::userData(ScriptValue& out) {
  if (userData_.isNone()) {
    ScriptValue list;
    if (const ZunResult result = lists().NewPropList(list); failed(result)) return result;
    Ref<QLXUserPropertyList> properties;
    uint32_t count = 0;
    if (!qlxFailed(node_->GetUserPropertyList(&properties)) && properties && !qlxFailed(properties->GetCount(&count))) {
      for (uint32_t i = 0; i < count; ++i) {
        std::string name, text;
        if (qlxFailed(properties->GetName(i, &name)) || qlxFailed(properties->GetValueAt(i, &text))) continue;
        if (const ZunResult result = lists().AddProp(list, symbolValue(name), ScriptValue(text)); failed(result)) {
          return result;
        }
      }
    }
    userData_ = list;
  }
  out = userData_;
  return kOk;
}

std::optional<std::string> CZun3dNodeWrapper::userPropertyText(const std::string& name,
                                                               std::vector<std::string>& notes) {
  if (userData_.isNone()) return std::nullopt;
  // Each entry is "name=value;". A reader skips blanks before a name and ends a name at "=" and a value at ";",
  // and an empty value ends the reading of the whole text: such entries would cut or shift those after them.
  const auto unwritable = [](std::string_view text, bool isName) {
    if (text.empty() || text.find(';') != std::string_view::npos) return true;
    return isName && (text.find('=') != std::string_view::npos || text.front() == ' ' || text.front() == '\r' ||
                      text.front() == '\n');
  };
  const auto player = query<IZunVtPlayer>(callback());
  struct Entry {
    std::string name, value;
    bool writable;
    // A name's symbol, which stands for every casing of the name as the file spells it.
    std::optional<Symbol> symbol;
  };
  std::vector<Entry> entries;
  const int32_t count = lists().Count(userData_);
  for (int32_t i = 1; i <= count; ++i) {
    ScriptValue key, item;
    std::string keyText, itemText;
    if (failed(lists().GetPropAt(userData_, i, key)) || failed(lists().GetAt(userData_, i, item))) continue;
    if (key.isSymbol()) {
      keyText = utils().SymbolToString(key.symbol());
    } else if (failed(utils().ValueToString(key, keyText))) {
      continue;
    }
    // A value other than a string is kept as the string that a script makes of it.
    ScriptValue shown = item;
    if (!item.isString() && (!player || failed(player->CallHandler(sym_NameStoreFind("string"), {&item, 1}, &shown)))) {
      shown = ScriptValue();
    }
    const bool written = !failed(utils().ValueToString(shown, itemText));
    const bool writable = written && !unwritable(keyText, true) && !unwritable(itemText, false);
    entries.push_back({std::move(keyText), std::move(itemText), writable,
                       key.isSymbol() ? std::optional(key.symbol()) : std::nullopt});
  }
  // A list that still says what the node's own does keeps that text as it came, spacing and casing and all, and with
  // it entries that a text of our making could not hold but that the file's own text holds as it was read.
  Ref<QLXUserPropertyList> properties;
  uint32_t own = 0;
  const bool hasOwn =
      !qlxFailed(node_->GetUserPropertyList(&properties)) && properties && !qlxFailed(properties->GetCount(&own));
  if (hasOwn && own == entries.size()) {
    bool same = true;
    for (uint32_t i = 0; same && i < own; ++i) {
      std::string ownName, ownValue;
      same = !qlxFailed(properties->GetName(i, &ownName)) && !qlxFailed(properties->GetValueAt(i, &ownValue)) &&
             (entries[i].symbol ? *entries[i].symbol == symbolFor(ownName) : ownName == entries[i].name) &&
             ownValue == entries[i].value;
    }
    if (same) return std::nullopt;
  }
  std::string text;
  for (const Entry& entry : entries) {
    if (entry.writable) {
      text += entry.name + "=" + entry.value + ";";
    } else {
      notes.push_back(
          fmt::format("the userData entry \"{}\" of {} \"{}\"", entry.name, vocab::kKindNames[size_t(kind_)], name));
    }
  }
  // The node's own pairs that no script could reach, those after an empty value, follow the script's as they came,
  // so that they are not lost and still stand where a reader stops.
  std::string unread;
  if (hasOwn && !qlxFailed(properties->GetUnreadText(&unread)) &&
      unread.find_first_not_of(" \r\n") != std::string::npos) {
    text += unread;
  }
  return text.empty() ? " " : text;
}

ZunResult CZun3dNodeWrapper::userDataEntry(ValueSpan indexes, ScriptValue& out) {
  const auto player = query<IZunVtPlayer>(callback());
  if (indexes.size() != 1 || !player) return kErrAccessNotSupported;
  ScriptValue list;
  if (const ZunResult result = userData(list); failed(result)) return result;
  // A number is a place in the list, anything else a property of it, which reads as void when the list lacks it.
  if (indexes[0].isNumber()) {
    return failed(lists().GetAt(list, placeOf(indexes[0]), out)) ? kErr3dBadIndex : kOk;
  }
  const ScriptValue arguments[] = {list, indexes[0]};
  return player->CallHandler(sym_NameStoreFind("getaProp"), arguments, &out);
}

// The list keeps the entry as a list that a script holds does: a number sets the value at that place, anything else
// the property, added at the end when the list lacks it.
ZunResult CZun3dNodeWrapper::setUserDataEntry(ValueSpan indexes, const ScriptValue& value) {
  const auto player = query<IZunVtPlayer>(callback());
  if (indexes.size() != 1 || !player) return kErrAccessNotSupported;
  ScriptValue list;
  if (const ZunResult result = userData(list); failed(result)) return result;
  if (indexes[0].isNumber()) {
    const int64_t place = placeOf(indexes[0]);
    if (place < 1 || place > lists().Count(list)) return kErrIndexOutOfRange;
    return lists().SetAt(list, place, value);
  }
  const ScriptValue arguments[] = {list, indexes[0], value};
  return player->CallHandler(sym_NameStoreFind("setaProp"), arguments, nullptr);
}

ZunResult CZun3dNodeWrapper::boundingSphere(ValueSpan indexes, ScriptValue& out) {
  node_->UpdateBounds(nullptr);
  QLXSphere sphere;
  if (const QLXRESULT result = node_->GetBoundingSphere(&sphere); qlxFailed(result)) return MapEngineResult(result);
  ScriptValue centre;
  if (const ZunResult result = vectorValue(QLXSGVector{sphere.x, sphere.y, sphere.z, 1}, centre); failed(result)) {
    return result;
  }
  const ScriptValue radius = static_cast<double>(sphere.radius);
  if (indexes.size() == 1) {
    const int64_t item = placeOf(indexes[0]);
    if (item == 1) return out = centre, kOk;
    if (item == 2) return out = radius, kOk;
    return kErr3dBadIndex;
  }
  if (!indexes.empty()) return kErrAccessNotSupported;
  if (const ZunResult result = lists().NewList(out); failed(result)) return result;
  if (const ZunResult result = lists().Append(out, centre); failed(result)) return result;
  return lists().Append(out, radius);
}

ZunResult CZun3dNodeWrapper::pointAtValue(ValueSpan indexes, ScriptValue& out) {
  ScriptValue front, up;
  if (const ZunResult result = vectorValue(front_, front); failed(result)) return result;
  if (const ZunResult result = vectorValue(up_, up); failed(result)) return result;
  if (indexes.size() == 1) {
    const int64_t item = placeOf(indexes[0]);
    if (item == 1) return out = front, kOk;
    if (item == 2) return out = up, kOk;
    return kErr3dBadIndex;
  }
  if (!indexes.empty()) return kErrAccessNotSupported;
  if (const ZunResult result = lists().NewList(out); failed(result)) return result;
  if (const ZunResult result = lists().Append(out, front); failed(result)) return result;
  return lists().Append(out, up);
}

ZunResult CZun3dNodeWrapper::setPointAt(const ScriptValue& value) {
  if (lists().Count(value) != 2) return kErrTypeMismatch;
  ScriptValue first, second;
  QLXSGVector front, up;
  if (failed(lists().GetAt(value, 1, first)) || failed(lists().GetAt(value, 2, second))) return kErrTypeMismatch;
  for (auto [item, vector] : {std::pair{&first, &front}, std::pair{&second, &up}}) {
    if (const ZunResult result = vectorOf(*item, *vector); failed(result)) {
      return result == kErrOutOfRange ? result : kErrBadParam;
    }
  }
  front_ = front, up_ = up;
  node_->SetPointAtOrientation(front, up);
  return kOk;
}

ZunResult CZun3dNodeWrapper::worldPositionProp(ValueSpan indexes, ScriptValue& out) {
  QLXSGVector position;
  if (const ZunResult result = worldPosition(position); failed(result)) return result;
  if (indexes.empty()) return vectorValue(position, out);
  if (indexes.size() > 1) return kErrAccessNotSupported;
  int32_t component = 0;
  if (const ZunResult result = VectorComponentIndex(indexes, component); failed(result)) return result;
  out = static_cast<double>((&position.x)[component]);
  return kOk;
}

ZunResult CZun3dNodeWrapper::setWorldPositionProp(ValueSpan indexes, const ScriptValue& value) {
  QLXSGVector position;
  if (indexes.empty()) {
    if (const ZunResult result = vectorOf(value, position); failed(result)) return result;
    return setWorldPosition(position);
  }
  int32_t component = 0;
  if (const ZunResult result = VectorComponentIndex(indexes, component); failed(result)) return result;
  if (const ZunResult result = worldPosition(position); failed(result)) return result;
  if (const ZunResult result = floatOf(value, (&position.x)[component]); failed(result)) return result;
  return setWorldPosition(position);
}

ZunResult CZun3dNodeWrapper::GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) {
  if (!alive()) return kErr3dGone;
  const int32_t index = LookupPropertyIndex(kind(), property);
  switch (index) {
    case kName:
      // A name has no items: an index goes to the value read.
      if (!indexes.empty()) return kErr3dNoItems;
      out = WrapperName(NameInWorld(*world_, family_, *object()));
      return kOk;
    case kTransform: {
      if (indexes.empty()) return transformValue(out);
      const int64_t element = indexes.size() == 1 ? placeOf(indexes[0]) : 0;
      if (element < 1 || element > 16) return kErr3dBadIndex;
      QLXSGMatrix local;
      node_->GetLocalMatrix(&local);
      out = static_cast<double>((&local.column(static_cast<int>((element - 1) / 4)).x)[(element - 1) % 4]);
      return kOk;
    }
    case kParentProperty:
      if (!indexes.empty()) return kErrAccessNotSupported;
      return parentValue(out);
    case kUserData: return indexes.empty() ? userData(out) : userDataEntry(indexes, out);
    case kChild: return childValue(indexes, out);
    case kWorldPosition: return worldPositionProp(indexes, out);
    case kPointAtOrientation: return pointAtValue(indexes, out);
    case kBoundingSphere: return boundingSphere(indexes, out);
    case kBlurMotion: {
      if (!indexes.empty()) return kErrAccessNotSupported;
      if (family_ == Family3d::Lights) return kErr3dGone;
      out = wholeBlurMotion(node_->GetBlurMotion());
      return kOk;
    }
    default: return getOwnProp(index, indexes, out);
  }
}

ZunResult CZun3dNodeWrapper::SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) {
  const ZunResult result = setProp(property, indexes, value);
  // What a property that the node has refused is told in its words; a name that is no property keeps the player's.
  if (failed(result) && alive() && LookupPropertyIndex(kind(), property) != kNoSuchName) {
    refused_.note(*this, result, sym_GetName(KindSymbol(kind())), NameInWorld(*world_, family_, *object()), property,
                  indexes, value);
  }
  return result;
}

ZunResult CZun3dNodeWrapper::setProp(Symbol property, ValueSpan indexes, const ScriptValue& value) {
  if (!alive()) return kErr3dGone;
  const int32_t index = LookupPropertyIndex(kind(), property);
  switch (index) {
    case kTransform: {
      if (!indexes.empty()) return kErrAccessNotSupported;
      const auto vectors = query<IZunMmVectorServices>(callback());
      MmMatrix matrix{};
      if (!vectors || !vectors->IsTransform(value) || failed(vectors->TransformToMatrix(value, matrix))) {
        return kErrBadParam;
      }
      ScriptValue live;
      if (const ZunResult result = transformValue(live); failed(result)) return result;
      Ref<IZun3dTransformMatrix> transform;
      if (const ZunResult result = unwrap(live, transform); failed(result)) return result;
      return transform->SetMatrix(matrix);
    }
    case kParentProperty: return setParent(value);
    case kWorldPosition: return setWorldPositionProp(indexes, value);
    case kPointAtOrientation: return setPointAt(value);
    case kUserData: return indexes.empty() ? kErrAccessNotSupported : setUserDataEntry(indexes, value);
    case kName:
    case kChild:
    case kBoundingSphere: return kErrAccessNotSupported;
    case kBlurMotion: {
      if (!indexes.empty()) return kErrAccessNotSupported;
      int64_t amount = 0;
      if (failed(utils().ValueToInteger(value, amount))) return kErrTypeMismatch;
      // Lights keep no blur.
      if (family_ == Family3d::Lights) return kErr3dGone;
      node_->SetBlurMotion(static_cast<float>(amount));
      return kOk;
    }
    default: return setOwnProp(index, indexes, value);
  }
}

ZunResult CZun3dNodeWrapper::AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes,
                                           ScriptValue& reference) {
  if (!alive()) return kErr3dGone;
  const int32_t index = LookupPropertyIndex(kind(), property);
  if (index == kWorldPosition) {
    if (!indexes.empty()) return kErrAccessNotSupported;
    const auto part = makeRef<CZun3dWorldPositionPart>(callback(), *this);
    return part->wrap(*part, reference);
  }
  if (index == kTransform && indexes.empty()) return transformValue(reference);
  if (index < kSharedProperties && index != kPointAtOrientation) {
    const ZunResult read = GetProp(self, property, indexes, reference);
    const ZunResult result = ValueStep(read, reference);
    // A child past the last is an index out of range.
    return !failed(read) && failed(result) && index == kChild && !indexes.empty() ? kErr3dBadIndex : result;
  }
  // A class's own property is read as a value, from which the chain goes on; a name the node lacks is left for its
  // next step.
  if (index == kNoSuchName) return kOk;
  return ValueStep(GetProp(self, property, indexes, reference), reference);
}

size_t CZun3dNodeWrapper::AccessPropChain(const ScriptValue&, std::span<const PropertyStep> steps, ScriptValue& value) {
  // A transform not yet made is made the general way, which asks the host for a value.
  if (steps.empty() || !steps[0].dotted || !node_ || transform_.isNone()) return 0;
  // The built-in name is the one every kind's table holds for the transform: no lookup for the common spelling.
  if (steps[0].name != sym::transform && LookupPropertyIndex(kind(), steps[0].name) != kTransform) return 0;
  const auto rest = steps.subspan(1);
  if (transformObject_->positionComponent(rest, value)) return 3;
  const size_t taken = transformObject_->AccessPropChain(transform_, rest, value);
  if (taken == 0) value = transform_;
  return 1 + taken;
}

ZunResult CZun3dNodeWrapper::CallMethod(ZunMmCallInfo& call) {
  const ZunResult result = callMethod(call);
  if (failed(result) && call.failure.empty()) call.failure = describeFailure(call, result);
  return result;
}

// A failed method in the words of nodes: the name that a copy would take, or the point that the node cannot face.
std::string CZun3dNodeWrapper::describeFailure(const ZunMmCallInfo& call, ZunResult result) {
  if (!alive()) return {};
  const std::string_view kindWord = sym_GetName(KindSymbol(kind()));
  const int32_t index = LookupMethodIndex(kind(), call.method);
  const bool named = call.args.size() > 1 && call.args[1].isString() && !call.args[1].text().empty();
  if ((index == kClone || index == kCloneDeep) && result == kErr3dNameTaken && named) {
    const std::string holder = world_->holderWord(family_, call.args[1].text());
    return NameTakenText(holder.empty() ? std::string(kindWord) : holder, call.args[1].text());
  }
  if (index == kClone && result == kErr3dNameTaken && !named) {
    return fmt::format("clone() without a name makes its copy under the name \"{}\", which the 3D world already holds",
                       kUnnamedCloneName);
  }
  if (index != kPointAt) return {};
  const std::string name = NameInWorld(*world_, family_, *object());
  if (result == kErr3dOutsideClip) {
    return fmt::format("The {} \"{}\" cannot point at the point where it stands", kindWord, name);
  }
  if (result == kErr3dDegenerate) {
    return fmt::format("The {} \"{}\" cannot point at that point with an up direction along its line of sight",
                       kindWord, name);
  }
  return {};
}

ZunResult CZun3dNodeWrapper::callMethod(ZunMmCallInfo& call) {
  const int32_t index = LookupMethodIndex(kind(), call.method);
  if (!alive() || index <= kPut) return DeadWrapperMethod(callback(), !alive(), kind(), call);
  const size_t arguments = call.args.size() - 1;
  switch (index) {
    case kChildMethod: {
      if (arguments != 1) return kErrArguments2;
      const ScriptValue& which = call.args[1];
      if (which.isNumber()) return childAt(placeOf(which), call.result);
      if (!which.isString()) return kErrStringExpected;
      return childNamed(which.text(), call.result);
    }
    case kAddChild: return addChild(call);
    case kAddToWorld:
    case kRemoveFromWorld:
    case kIsInWorld: {
      if (arguments != 0) return kErrArguments1;
      const bool member = inWorld();
      if (index == kIsInWorld) return call.result = member ? 1 : 0, kOk;
      if (index == kAddToWorld && !member) {
        if (const QLXRESULT result = node_->SetParent(world_->worldGroup().get()); qlxFailed(result)) {
          return MapEngineResult(result);
        }
      }
      if (index == kRemoveFromWorld && member) {
        if (const QLXRESULT result = node_->RemoveFromParent(); qlxFailed(result)) return MapEngineResult(result);
      }
      call.result = 1;
      return kOk;
    }
    case kClone:
    case kCloneDeep: return clone(call, index == kCloneDeep);
    case kRotate:
    case kTranslate: return moveCall(call, index == kRotate);
    case kScale: return scaleCall(call);
    case kGetWorldTransform: {
      QLXSGMatrix world;
      if (const ZunResult result = finiteWorld(world); failed(result)) return result;
      return CZun3dTransform::Make(callback(), world, call.result);
    }
    case kPointAt: return pointAtCall(call);
    case kRegisterScript: return registerScript(call);
    default: {
      // A class that lists its properties its own way answers first.
      const ZunResult own = callOwnMethod(index, call);
      if (own != kErrNoSuchMethod || call.method != symbolFor("dbgPropList")) return own;
      if (const ZunResult result = lists().NewList(call.result); failed(result)) return result;
      for (const Symbol name : ListPropertyNames(kind(), false)) {
        if (const ZunResult result = lists().Append(call.result, name); failed(result)) return result;
      }
      return kOk;
    }
  }
}

ZunResult CZun3dNodeWrapper::StringRep(ScriptValue& text) {
  if (!alive()) return text = ScriptValue::makeVoid(), kOk;
  text = KindAndName(sym_GetName(KindSymbol(kind())), WrapperName(NameInWorld(*world_, family_, *object())));
  return kOk;
}

std::string CZun3dNodeWrapper::FailureText(ZunResult result, Symbol name) {
  std::string words = refused_.take(name);
  // A light answers for its blurmotion as a node that is gone answers, though it is there: it keeps no blur.
  if (result == kErr3dGone && alive() && family_ == Family3d::Lights &&
      LookupPropertyIndex(kind(), name) == kBlurMotion) {
    return fmt::format("The light \"{}\" has no blurmotion: only models, groups and cameras keep a blur",
                       NameInWorld(*world_, family_, *object()));
  }
  return words.empty() ? GoneFailureText(result, kind()) : words;
}

ZunResult CZun3dNodeWrapper::GetIlk(Symbol& ilk) {
  if (!alive()) return kErr3dGone;
  ilk = KindSymbol(kind());
  return kOk;
}

ZunResult CZun3dNodeWrapper::IsIlk(const ScriptValue& asked, ScriptValue& answer) {
  answer = asked.isSymbol() && asked.symbol() == KindSymbol(kind()) ? 1 : 0;
  return kOk;
}

void InstallNodeWrappers() {
  for (const Family3d family : {Family3d::Groups, Family3d::Models, Family3d::Lights, Family3d::Cameras}) {
    SetWrapperMaker(family, &makeNodeWrapper);
  }
}

}  // namespace ruvi
