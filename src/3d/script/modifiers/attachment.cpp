/*
 * Adds or takes away the engine objects that a script modifier name stands for, by editing linked
 * chains. Both entry points go through run, which asks the modifier manager for the name's parts
 * and hands each to the attach or detach function of its category. Those functions know a part by
 * its tag and its engine kind together. Modifiers hang on the model's resource and shaders on
 * palette entries, both found by id, so models with the same ids share them, while parameters
 * belong to one model.
 */
#include "3d/script/modifiers/attachment.h"

#include <span>

#include "3d/base/shader.h"
#include "3d/geometry/collision/collision_param.h"
#include "3d/mesh/multires/res_manager.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/model_resource.h"
#include "3d/scene/models/style.h"
#include "3d/scene/modifiers/modifier_param.h"
#include "3d/scene/palette/palette.h"
#include "3d/script/common/modifier_manager.h"
#include "3d/script/support/results.h"

namespace ruvi {
namespace {

uint32_t tagOf(Symbol symbol) { return static_cast<uint32_t>(symbol); }
Symbol named(std::string_view name) { return sym_NameStoreFind(name); }

// Whether an engine object is of a row's kind.
bool isKind(const EngineKind& kind, QLXMarker& object) { return kind.hooks.answers && kind.hooks.answers(object); }

const EngineKind* kindNamed(std::string_view name) {
  for (const EngineKind& kind : CZun3dModifierMgr::Get().kinds()) {
    if (kind.name == name) return &kind;
  }
  return nullptr;
}

bool isBonesPlayer(QLXMarker& object) {
  const EngineKind* bones = kindNamed("bonesAnimation");
  return bones && isKind(*bones, object);
}

bool isBonesPlayerParam(QLXMarker& object) {
  const EngineKind* bones = kindNamed("bonesParam");
  return bones && isKind(*bones, object);
}

// The model, its resource, its world: what every step needs.
struct Target {
  CZun3dWorld& world;
  QLXModel& model;
  Ref<QLXModifier> resource;
};

// The walk begins after the resource, so the resource's own tag is never tested. A null resource
// gives null.
Ref<QLXModifier> modifierTagged(QLXModifier* resource, Symbol tag) {
  for (Ref<QLXModifier> member = resource ? resource->GetNextModifier() : nullptr; member;
       member = member->GetNextModifier()) {
    if (member->GetKind() == tagOf(tag)) return member;
  }
  return nullptr;
}

// Reads the tags on the resource's chain, so a modifier added through another model with the same
// resource conflicts too. A line style over itself is a conflict; sds over sds is not, and
// attachModifier finds that duplicate instead.
bool hasConflictingModifier(Target& target, Symbol modifier) {
  const Symbol toon = named("toon"), inker = named("Inker"), sds = named("sds");
  const auto taggedAny = [&](std::initializer_list<Symbol> tags) {
    for (const Symbol tag : tags) {
      if (modifierTagged(target.resource.get(), tag)) return true;
    }
    return false;
  };
  // Every line style finds its edges itself, so no two of them go on one model, nor one on subdivided geometry.
  if (modifier == toon || modifier == inker || modifier == named("toon1") || modifier == named("toon2")) {
    return taggedAny({sds, toon, inker, named("toon1"), named("toon2")});
  }
  if (modifier != sds) return false;
  // Progressive geometry without adjacency control cannot be subdivided.
  if (const auto resource = qlxQuery<QLXModelResource>(target.resource.get())) {
    QLXMultiResManager* manager = nullptr;
    QLXNeighborResController* controller = nullptr;
    if (qlxSucceeded(resource->GetMultiResManager(&manager)) && manager && manager->GetUpdatesGroup() &&
        (qlxFailed(resource->GetNeighborResController(&controller)) || !controller)) {
      return true;
    }
  }
  return taggedAny({toon, inker, named("toon1"), named("toon2")});
}

// A duplicate is reported as a failure, yet out still gives the modifier already there. When two
// models share a resource, the second add fails here, but run passes that modifier on as the owner
// of the second model's parameters, and the add can still succeed through them.
ZunResult attachModifier(Target& target, Symbol tag, const EngineKind& kind, Ref<QLXModifier>& out) {
  out = nullptr;
  QLXModifier* head = target.resource.get();
  if (!head) return kErr3dNotSupported;
  QLXModifier* bones = nullptr;
  QLXModifier* tail = head;
  for (Ref<QLXModifier> member = head->GetNextModifier(); member; member = member->GetNextModifier()) {
    if (!bones && isBonesPlayer(*member)) bones = member.get();
    if (member->GetKind() == tagOf(tag) && isKind(kind, *member)) {
      out = member;
      return kErr3dNotSupported;
    }
    tail = member.get();
  }
  const Ref<QLXMarker> made = kind.hooks.make ? kind.hooks.make() : nullptr;
  const Ref<QLXModifier> modifier = made ? qlxQuery<QLXModifier>(made.get()) : nullptr;
  if (!modifier) return kErr3dNotSupported;
  modifier->SetKind(tagOf(tag));
  // A failure here leaves the chain untouched and out null, because the modifier is linked in only
  // afterwards.
  if (qlxFailed(modifier->SetSceneGraph(target.world.sceneGraph()))) return kErr3dNotSupported;
  // With resource, bones player and sds on the chain, a key-frame player lands between the bones
  // player and sds. Without a bones player it follows the resource directly.
  QLXModifier* after = tag == named("keyFramePlayer") ? (bones ? bones : head) : tail;
  const Ref<QLXModifier> next = after->GetNextModifier();
  after->SetNextModifier(modifier.get());
  modifier->SetNextModifier(next.get());
  out = modifier;
  return kOk;
}

// Removes every match after the resource. The variable before stays where it is after a removal,
// so two matches in a row are both unlinked.
ZunResult detachModifier(Target& target, Symbol tag, const EngineKind& kind) {
  if (!target.resource) return kErr3dNotFound;
  const bool bonesPlayer = kind.name == "bonesAnimation";
  int removed = 0;
  Ref<QLXModifier> before = target.resource;
  for (Ref<QLXModifier> member = before->GetNextModifier(); member;) {
    Ref<QLXModifier> next = member->GetNextModifier();
    if (member->GetKind() == tagOf(tag) && isKind(kind, *member)) {
      // A bones player is counted although it stays, so its removal reports success. It keeps its
      // tag as well: a later add finds it in attachModifier and makes it the owner of the new
      // parameters.
      ++removed;
      // A bones player stays with the skeleton it animates; only its parameters go.
      if (!bonesPlayer) {
        member->SetKind(0);
        before->SetNextModifier(next.get());
        member->SetNextModifier(nullptr);
        member = std::move(next);
        continue;
      }
    }
    before = member;
    member = std::move(next);
  }
  return removed ? kOk : kErr3dNotFound;
}

// The search for a duplicate covers the whole chain, which also leaves last at its end for the
// default place. The owner is null when run has met no modifier part before this one.
ZunResult attachModifierParam(Target& target, Symbol tag, const EngineKind& kind, QLXModifier* owner) {
  if (!target.resource) return kErr3dNotSupported;
  const Ref<QLXModifierParam> first = target.model.GetModifierParams();
  Ref<QLXModifierParam> last;
  for (Ref<QLXModifierParam> member = first; member; member = member->GetNext()) {
    if (member->GetKind() == tagOf(tag) && isKind(kind, *member)) return kErr3dNotSupported;
    last = member;
  }
  const Ref<QLXMarker> made = kind.hooks.make ? kind.hooks.make() : nullptr;
  const Ref<QLXModifierParam> param = made ? qlxQuery<QLXModifierParam>(made.get()) : nullptr;
  if (!param) return kErr3dNotSupported;
  param->SetKind(tagOf(tag));
  // The pointer becomes a QLXNode before it loses its type, so a reader must cast it back to
  // QLXNode first; with several base classes another type could mean another address.
  param->SetUserPointer(static_cast<void*>(static_cast<QLXNode*>(&target.model)));
  if (owner) param->SetOwner(owner);
  param->SetSceneGraph(target.world.sceneGraph());
  // Collision parameters make the model one that collides.
  if (const auto physics = qlxQuery<QLXPhysicsModifierParam>(param)) physics->AttachModel(&target.model);

  const EngineKind* lod = kindNamed("lod");
  const bool firstIsLod = first && lod && isKind(*lod, *first);
  // A null place means the front of the chain, where the model's own head pointer has to change
  // rather than a neighbour's link.
  const auto insertAfter = [&](QLXModifierParam* before) {
    if (!before) {
      param->SetNext(target.model.GetModifierParams().get());
      target.model.SetModifierParams(param.get());
      return;
    }
    param->SetNext(before->GetNext().get());
    before->SetNext(param.get());
  };
  if (tag == named("lod")) {
    // Only a progressive resource takes a level of detail from its model.
    if (qlxQuery<QLXModelResource>(target.resource.get())) insertAfter(nullptr);
  } else if (tag == named("bonesPlayer")) {
    insertAfter(firstIsLod ? first.get() : nullptr);
  } else if (tag == named("keyFramePlayer")) {
    // A level of detail at the front keeps its place. With level of detail, bones parameters and
    // collision on the chain, the new parameters go between the bones parameters and collision;
    // with collision alone they go first.
    QLXModifierParam* candidate = firstIsLod ? first->GetNext().get() : first.get();
    if (candidate && isBonesPlayerParam(*candidate)) {
      insertAfter(candidate);
    } else {
      insertAfter(firstIsLod ? first.get() : nullptr);
    }
  } else {
    insertAfter(last.get());
  }
  return kOk;
}

// Undoes the ties that attachModifierParam made, so parameters still held elsewhere no longer
// point to the model or the modifier. Unlinking them from the chain is left to the caller.
void clearParam(QLXModifierParam& param) {
  if (auto* physics = dynamic_cast<QLXPhysicsModifierParam*>(&param)) physics->AttachModel(nullptr);
  param.SetKind(0);
  param.SetOwner(nullptr);
  param.SetUserPointer(nullptr);
}

// Works in two passes, since a removal at the front moves the model's head pointer and one further
// on only relinks a neighbour. In a chain A A B A where A matches, the first loop leaves the model
// starting at B and the second drops the last A.
ZunResult detachModifierParam(Target& target, Symbol tag, const EngineKind& kind) {
  int removed = 0;
  const auto matches = [&](QLXModifierParam& param) { return param.GetKind() == tagOf(tag) && isKind(kind, param); };
  Ref<QLXModifierParam> first = target.model.GetModifierParams();
  while (first && matches(*first)) {
    clearParam(*first);
    const Ref<QLXModifierParam> next = first->GetNext();
    first->SetNext(nullptr);
    target.model.SetModifierParams(next.get());
    first = next;
    ++removed;
  }
  for (Ref<QLXModifierParam> before = first, member = first ? first->GetNext() : nullptr; member;) {
    const Ref<QLXModifierParam> next = member->GetNext();
    if (matches(*member)) {
      clearParam(*member);
      before->SetNext(next.get());
      member->SetNext(nullptr);
      ++removed;
    } else {
      before = member;
    }
    member = next;
  }
  return removed ? kOk : kErr3dNotFound;
}

// The shader slots of the model: its shader list and the world's shader palette.
struct Slots {
  Ref<QLXStyle> list;
  Ref<QLXPalette> shaders;
  uint32_t count() const { return list ? list->GetShaderCount() : 0; }
  // Null when the slot's id cannot be read or the palette gives no shader for it. This and set use
  // the list and the palette unchecked, so the slot must be below count().
  Ref<QLXShader> at(uint32_t slot) const {
    uint32_t id = 0;
    Ref<QLXShader> shader;
    if (qlxSucceeded(list->GetShaderId(slot, &id))) shaders->GetResourcePtr(id, &shader);
    return shader;
  }
  void set(uint32_t slot, QLXShader* shader) const {
    uint32_t id = 0;
    if (!shader || qlxFailed(shaders->FindByResourcePtr(static_cast<QLXMarker*>(shader), &id))) id = 0;
    list->SetShaderId(slot, id);
  }
};

Slots slotsOf(Target& target) {
  Slots slots;
  slots.list = ModelShaderList(target.world, target.model);
  if (QLXSceneGraph* graph = target.world.sceneGraph()) {
    graph->GetPalette(FamilyPalette(Family3d::Shaders), &slots.shaders);
  }
  // Without the palette no id leads to a shader. Dropping the list makes count() 0, so the slot
  // loops do nothing.
  if (!slots.shaders) slots.list = nullptr;
  return slots;
}

// Slots that name the same palette shader share one chain: the first visit adds the new shader,
// and the next finds it present and skips. When no slot takes one, even because all have it
// already, the result is kErr3dNotSupported.
ZunResult attachModifierShader(Target& target, Symbol tag, const EngineKind& kind, bool replacing) {
  const Slots slots = slotsOf(target);
  bool added = false;
  for (uint32_t slot = 0; slot < slots.count(); ++slot) {
    const Ref<QLXShader> head = slots.at(slot);
    // A slot without a shader has nothing to draw after.
    if (!head) continue;
    bool present = false;
    Ref<QLXShader> last;
    for (Ref<QLXShader> member = head; member;) {
      if (member->GetChainTag() == int32_t(tagOf(tag)) && isKind(kind, *member)) {
        present = true;
        break;
      }
      // Every shader ahead of a replacing one gives up its own pass; detachModifierShader gives it
      // back to one of them.
      if (replacing && member->GetChainTag() != int32_t(tagOf(tag))) member->SetOwnPass(false);
      last = member;
      Ref<QLXShader> next;
      member->GetNextShader(&next);
      member = next;
    }
    if (present) continue;
    const Ref<QLXMarker> made = kind.hooks.make ? kind.hooks.make() : nullptr;
    const Ref<QLXShader> shader = made ? qlxQuery<QLXShader>(made.get()) : nullptr;
    if (!shader) continue;
    shader->SetChainTag(int32_t(tagOf(tag)));
    if (qlxFailed(shader->SetSceneGraph(target.world.sceneGraph()))) continue;
    last->SetNextShader(shader.get());
    added = true;
  }
  return added ? kOk : kErr3dNotSupported;
}

ZunResult detachModifierShader(Target& target, Symbol tag, const EngineKind& kind, bool replacing) {
  const Slots slots = slotsOf(target);
  const auto matches = [&](QLXShader& shader) {
    return shader.GetChainTag() == int32_t(tagOf(tag)) && isKind(kind, shader);
  };
  const auto nextOf = [](QLXShader& shader) {
    Ref<QLXShader> next;
    shader.GetNextShader(&next);
    return next;
  };
  bool removed = false;
  for (uint32_t slot = 0; slot < slots.count(); ++slot) {
    Ref<QLXShader> head = slots.at(slot);
    // The slot itself names the head, so removing a match there moves the slot's id on to the next
    // shader, or to 0 when the chain ends.
    while (head && matches(*head)) {
      head->SetChainTag(0);
      head = nextOf(*head);
      slots.set(slot, head.get());
      removed = true;
    }
    if (!head) continue;
    // Follows the last remaining shader whose aux flag is set. With X and Y, both flagged, ahead
    // of a removed replacing shader, Y gets its own pass back and X is left as it was.
    Ref<QLXShader> drawing = head->GetAuxFlag() ? head : nullptr;
    for (Ref<QLXShader> before = head, member = nextOf(*head); member;) {
      const Ref<QLXShader> next = nextOf(*member);
      if (matches(*member)) {
        member->SetChainTag(0);
        before->SetNextShader(next.get());
        member->SetNextShader(nullptr);
        removed = true;
      } else {
        if (member->GetAuxFlag()) drawing = member;
        before = member;
      }
      member = next;
    }
    if (replacing && drawing) drawing->SetOwnPass(true);
  }
  return removed ? kOk : kErr3dNotFound;
}

// Adding takes the parts in the manager's order, so a modifier listed before its parameters is
// there to be their owner. Removing goes backwards: three parts are visited as 2, 1, 0.
ZunResult run(CZun3dWorld& world, QLXModel& model, Symbol modifier, bool adding) {
  CZun3dModifierMgr& manager = CZun3dModifierMgr::Get();
  std::span<const EngineKind* const> parts;
  if (const ZunResult result = manager.composition(modifier, parts); failed(result)) return result;
  if (parts.empty()) return kErr3dNotFound;
  if (!world.sceneGraph()) return kErr3dGone;
  Target target{world, model, ModelResourceOf(world, model)};
  int successes = 0;
  bool conflict = false;
  Ref<QLXModifier> owner;
  const auto count = [&](ZunResult result) { successes += failed(result) ? 0 : 1; };
  for (size_t i = 0; i < parts.size(); ++i) {
    const EngineKind& kind = *parts[adding ? i : parts.size() - 1 - i];
    using enum KindCategory;
    switch (kind.category) {
      case Modifier:
        if (!adding) {
          count(detachModifier(target, modifier, kind));
          break;
        }
        owner = nullptr;
        // Tested before the modifier joins the chain, where a line style would conflict with its
        // own tag. Once set, the conflict also holds back the parameters and shaders that follow.
        conflict = conflict || hasConflictingModifier(target, modifier);
        if (!conflict) count(attachModifier(target, modifier, kind, owner));
        break;
      case Parameters:
        if (!adding) {
          count(detachModifierParam(target, modifier, kind));
        } else if (!conflict) {
          count(attachModifierParam(target, modifier, kind, owner.get()));
        }
        break;
      case ReplacingShader:
      case AddingShader: {
        const bool replacing = kind.category == ReplacingShader;
        if (!adding) {
          count(detachModifierShader(target, modifier, kind, replacing));
        } else if (!conflict) {
          count(attachModifierShader(target, modifier, kind, replacing));
        }
        break;
      }
      default: ++successes; break;
    }
  }
  // One part done is enough for kOk, and the errors of the others are dropped. Parts already
  // attached stay when a later one fails.
  return successes ? kOk : kErr3dNotSupported;
}

}  // namespace

ZunResult AddScriptModifier(CZun3dWorld& world, QLXModel& model, Symbol modifier) {
  return run(world, model, modifier, true);
}

ZunResult RemoveScriptModifier(CZun3dWorld& world, QLXModel& model, Symbol modifier) {
  return run(world, model, modifier, false);
}

Ref<QLXModifier> ModelResourceOf(CZun3dWorld& world, QLXModel& model) {
  uint32_t id = 0;
  Ref<QLXPalette> resources;
  Ref<QLXModifier> resource;
  QLXSceneGraph* graph = world.sceneGraph();
  if (!graph || qlxFailed(model.GetResourceId(&id)) || id == kNoResource ||
      qlxFailed(graph->GetPalette(FamilyPalette(Family3d::ModelResources), &resources))) {
    return nullptr;
  }
  resources->GetResourcePtr(id, &resource);
  return resource;
}

// The list id is the model's own but is looked up in the model data that feeds the resource, so
// models on one resource can use different lists.
Ref<QLXStyle> ModelShaderList(CZun3dWorld& world, QLXModel& model) {
  const Ref<QLXModifier> resource = ModelResourceOf(world, model);
  const Ref<QLXModelData> data = resource ? resource->GetInput() : nullptr;
  uint32_t listId = 0;
  Ref<QLXStyle> list;
  if (data && qlxSucceeded(model.GetShaderListId(&listId))) data->GetShaderList(listId, &list);
  return list;
}

// Compares tags only, not kinds. Parameters win over a modifier of the same tag, so the caller
// gets the object that belongs to this model rather than the one on the resource. Shaders are not
// searched.
Ref<QLXMarker> FindModifierObject(CZun3dWorld& world, QLXModel& model, Symbol tag) {
  for (Ref<QLXModifierParam> param = model.GetModifierParams(); param; param = param->GetNext()) {
    if (param->GetKind() == tagOf(tag)) return Ref<QLXMarker>(param.get());
  }
  const Ref<QLXModifier> resource = ModelResourceOf(world, model);
  if (Ref<QLXModifier> found = modifierTagged(resource.get(), tag)) return Ref<QLXMarker>(found.get());
  return nullptr;
}

std::vector<Symbol> ModelModifierList(CZun3dWorld& world, QLXModel& model) {
  std::vector<Symbol> list;
  const Ref<QLXModifier> resource = ModelResourceOf(world, model);
  // The resource itself counts only when it is progressive geometry, whose level of detail scripts set.
  Ref<QLXModifier> member = resource && qlxQuery<QLXModelResource>(resource.get()) ? resource
                            : resource                                             ? resource->GetNextModifier()
                                                                                   : nullptr;
  constexpr uint8_t kParameterDriven = 1;
  for (; member; member = member->GetNextModifier()) {
    const uint32_t kind = member->GetKind();
    if (kind == 0) continue;
    if (!(member->GetFlag() & kParameterDriven)) {
      list.push_back(static_cast<Symbol>(kind));
      continue;
    }
    // A modifier on a shared resource counts only for a model that has parameters with its tag.
    // Each match adds the name, so attachModifierParam's refusal of duplicates matters here.
    for (Ref<QLXModifierParam> param = model.GetModifierParams(); param; param = param->GetNext()) {
      if (param->GetKind() == kind) list.push_back(static_cast<Symbol>(kind));
    }
  }
  return list;
}

}  // namespace ruvi
