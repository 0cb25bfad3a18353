// A node's place among the others of its world: its children by name and a child added, the copies made of it,
// whether it is in the world, and the handlers of the world's events for it.
#include <algorithm>

#include <fmt/core.h>

#include "3d/base/blocks/data_block.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/lights/light.h"
#include "3d/scene/models/model.h"
#include "3d/scene/nodes/node.h"
#include "3d/scene/palette/palette.h"
#include "3d/script/nodes/node_wrapper.h"
#include "3d/script/support/results.h"
#include "3d/script/vocabulary/vocabulary.h"
#include "3d/script/world/plain_wrapper.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/host/values.h"

namespace ruvi {
namespace {

// The copies of a subtree use the light and model resources of their originals, node for node.
void shareResources(QLXNode& original, QLXNode& copy) {
  std::vector<std::pair<QLXNode*, QLXNode*>> pending{{&original, &copy}};
  for (size_t at = 0; at < pending.size() && at < 1000000; ++at) {
    auto [from, to] = pending[at];
    uint32_t id = 0;
    const auto fromLight = qlxQuery<QLXLight>(from), toLight = qlxQuery<QLXLight>(to);
    if (fromLight && toLight && !qlxFailed(fromLight->GetLightResourceId(&id))) toLight->SetLightResourceId(id);
    const auto fromModel = qlxQuery<QLXModel>(from), toModel = qlxQuery<QLXModel>(to);
    if (fromModel && toModel && !qlxFailed(fromModel->GetResourceId(&id))) toModel->SetResourceId(id);
    QLXNode *a = nullptr, *b = nullptr;
    from->GetFirstChild(&a);
    to->GetFirstChild(&b);
    while (a && b) {
      pending.emplace_back(a, b);
      if (qlxFailed(a->GetNextSibling(&a)) || qlxFailed(b->GetNextSibling(&b))) break;
    }
  }
}

}  // namespace

// A child of the node by its name, of any family of nodes; void when the node has none of that name.
ZunResult CZun3dNodeWrapper::childNamed(std::string_view name, ScriptValue& out) {
  Ref<QLXMarker> found;
  QLXNode* parent = nullptr;
  for (const Family3d family : {Family3d::Models, Family3d::Groups, Family3d::Lights, Family3d::Cameras}) {
    if (failed(world_->byName(family, name, found))) continue;
    auto* node = dynamic_cast<QLXNode*>(found.get());
    if (node && !qlxFailed(node->GetParent(&parent)) && parent == node_.get()) {
      return world_->valueOf(family, found.get(), out);
    }
  }
  out = ScriptValue::makeVoid();
  return kOk;
}

ZunResult CZun3dNodeWrapper::addChild(ZunMmCallInfo& call) {
  const ValueSpan args = call.args.subspan(1);
  if (args.empty() || args.size() > 2) return kErrArguments5;
  Ref<QLXNode> child;
  if (failed(nodeOf(args[0], child))) return kErrBadParam;
  int32_t keep = constant3d::kPreserveWorld;
  if (args.size() == 2) {
    keep = args[1].isSymbol() ? LookupConstant(args[1].symbol()) : -1;
    if (keep != constant3d::kPreserveWorld && keep != constant3d::kPreserveParent) return kErrBadParam;
  }
  QLXSGMatrix placement;
  if (args.size() == 2 && keep == constant3d::kPreserveWorld) {
    placement = worldOf(*child);
  } else {
    child->GetLocalMatrix(&placement);
  }
  for (QLXNode* above = node_.get(); above;) {
    if (above == child.get()) return kOk;
    if (qlxFailed(above->GetParent(&above))) break;
  }
  // The child keeps its place in the world, or its local matrix, only where its new world matrix can still hold it.
  const QLXSGMatrix parentWorld = worldOf(*node_);
  if (keep == constant3d::kPreserveWorld) placement = parentWorld.inverse() * placement;
  if (!placement.isPlaceable() || (parentWorld.isFinite() && !(parentWorld * placement).isFinite())) {
    return kErrOutOfRange;
  }
  if (qlxFailed(child->SetParent(node_.get()))) return kOk;
  child->SetLocalMatrix(&placement);
  return kOk;
}

// Handlers of the world's events for this node: its collisions, its animations and notifications, and timers.
ZunResult CZun3dNodeWrapper::registerScript(ZunMmCallInfo& call) {
  constexpr ZunResult kErrNotForNodes = 0x80040014;
  const ValueSpan args = call.args.subspan(1);
  if (args.size() < 2 || !args[0].isSymbol() || !args[1].isSymbol()) {
    return args.size() < 3 ? kErrArguments3 : kErrSymbolExpected;
  }
  const Event3d event = LookupEvent(args[0].symbol());
  CZun3dWorld::EventTiming timing;
  switch (event) {
    case Event3d::TimeFrame:
    case Event3d::TimeMS: {
      if (args.size() != 6) return kErrArguments5;
      uint32_t* const fields[] = {&timing.begin, &timing.period, &timing.repetitions};
      for (size_t i = 0; i < 3; ++i) {
        int64_t number = 0;
        if (const ZunResult result = utils().ValueToInteger(args[3 + i], number); failed(result)) return result;
        *fields[i] = static_cast<uint32_t>(std::clamp<int64_t>(number, 0, UINT32_MAX));
      }
      break;
    }
    case Event3d::CollideWith:
      if (args.size() != 3) return kErrArguments3;
      // Only models collide: a group, a light or a camera has no collisions of its own to report.
      if (!qlxQuery<QLXModel>(node_.get())) {
        call.failure = fmt::format(
            "The {} \"{}\" takes no #collideWith handler: only a model collides, and #collideAny hears every collision",
            sym_GetName(KindSymbol(kind())), NameInWorld(*world_, family_, *object()));
        return kErrBadParam;
      }
      break;
    case Event3d::CollideAny:
    case Event3d::AnimationStarted:
    case Event3d::AnimationEnded:
    case Event3d::Custom:
      if (args.size() != 3) return kErrArguments3;
      break;
    default: {
      // The world hears the mouse as a whole, over the sprite that shows it; a node has no handlers of its own for
      // it, nor for keys.
      const std::string_view eventName = sym_GetName(args[0].symbol());
      const std::string name = NameInWorld(*world_, family_, *object());
      const std::string_view kindWord = sym_GetName(KindSymbol(kind()));
      if (event == Event3d::KeyDown || event == Event3d::KeyUp) {
        call.failure = fmt::format("The {} \"{}\" takes no #{} handler: keys reach the movie's own handlers", kindWord,
                                   name, eventName);
      } else if (event == Event3d::MousePick) {
        call.failure = fmt::format("The {} \"{}\" takes no #mousePick handler: no handler can be registered for it",
                                   kindWord, name);
      } else {
        call.failure = fmt::format(
            "The {} \"{}\" takes no #{} handler: the 3D member's registerForEvent registers one for its world",
            kindWord, name, eventName);
      }
      return kErrNotForNodes;
    }
  }
  if (const ZunResult result = world_->registerEvent(args[0].symbol(), args[1].symbol(), args[2], timing, node_.get());
      failed(result)) {
    call.failure = timing.refusal(args[0].symbol());
    return result;
  }
  call.result = 1;
  return kOk;
}

bool CZun3dNodeWrapper::inWorld() {
  const Ref<QLXNode> root = world_->worldGroup();
  for (QLXNode* at = node_.get(); at;) {
    if (at == root.get()) return true;
    if (qlxFailed(at->GetParent(&at))) return false;
  }
  return false;
}

// A copy of the node within its world, made by writing it out and reading it back under the new name; a deep
// copy takes the resources it uses along.
ZunResult CZun3dNodeWrapper::clone(ZunMmCallInfo& call, bool deep) {
  const ValueSpan args = call.args.subspan(1);
  if (args.size() > 1 || (deep && args.size() != 1)) return kErrArguments1;
  std::string newName;
  if (args.size() == 1) {
    if (!args[0].isString()) return kErrBadParam;
    newName = std::string(args[0].text());
  }
  const bool unnamed = newName.empty();
  if (unnamed) newName = kUnnamedCloneName;
  // A copy under the name of a node of another kind would take that node's place.
  if (world_->holdsName(family_, newName)) return kErr3dNameTaken;
  const std::string sourceName = NameInWorld(*world_, family_, *object());
  if (sourceName.empty()) return kErr3dNotFound;
  std::vector<uint8_t> bytes;
  // A shallow copy shares the resources of the original.
  constexpr uint32_t kNodePalette = 0x10, kEveryPalette = 0xFFFF;
  if (const ZunResult result = world_->write(bytes, object(), deep ? kEveryPalette : kNodePalette); failed(result)) {
    return result;
  }
  // The shallow copy's references to resources, shaders and motions name the original's, and so take them.
  const uint32_t shared = deep ? 0 : ~(1u << FamilyPalette(Family3d::Models));
  const auto encoded = makeRef<CQLXDataBlock>();
  encoded->Write(bytes.data(), 0, uint32_t(bytes.size()));
  // The copy's own objects are what write() marked; what they refer to beyond them, the original's parent among
  // them, is the world's own.
  const WorldCopyNaming naming = {
      .renames = {{family_, sourceName, std::string(newName)}}, .shared = shared, .markedOnly = true};
  if (const ZunResult result = world_->read(*encoded, true, naming); failed(result)) {
    return result;
  }
  Ref<QLXMarker> made;
  if (failed(world_->byName(family_, newName, made))) return call.result = ScriptValue::makeVoid(), kOk;
  if (!deep) shareResources(*node_, *dynamic_cast<QLXNode*>(made.get()));
  if (const ZunResult result = world_->valueOf(family_, made.get(), call.result); failed(result)) return result;
  if (auto* copy = dynamic_cast<CZun3dNodeWrapper*>(WrapperOf(*made)); copy && !userData_.isNone()) {
    ScriptValue list;
    if (!failed(lists().NewPropList(list))) {
      const int32_t count = lists().Count(userData_);
      for (int32_t i = 1; i <= count; ++i) {
        ScriptValue name, item;
        if (failed(lists().GetPropAt(userData_, i, name)) || failed(lists().GetAt(userData_, i, item))) continue;
        lists().AddProp(list, name, item);
      }
      copy->userData_ = list;
    }
  }
  if (unnamed) {
    Ref<QLXPalette> entries;
    uint32_t id = 0;
    if (!qlxFailed(world_->sceneGraph()->GetPalette(FamilyPalette(family_), &entries)) &&
        !qlxFailed(entries->FindByResourcePtr(made.get(), &id))) {
      entries->DeleteById(id);
    }
  }
  return kOk;
}

}  // namespace ruvi
