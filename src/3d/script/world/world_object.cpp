/*
 * Gives scripts one world of 3D objects, sorted into families that are looked up, counted, created
 * and deleted by name or by place. Families are views on the scene graph's palettes, and the four
 * node families share a single palette, so lookups there also check what kind of node was found.
 * valueOf makes a wrapper the first time an object is handed to a script and stores it both in the
 * object's user data and in wrappers_; deleting an object detaches its wrapper. attach fetches the
 * scene graph and scheduler, end lets them go, and many methods answer kErr3dGone from then on.
 */
#include "3d/script/world/world_object.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

#include "3d/animation/mixer/mixer_construct.h"
#include "3d/render/shaders/material_resource.h"
#include "3d/render/textures/texture_object.h"
#include "3d/scene/core/engine_factory.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/lights/light.h"
#include "3d/scene/lights/light_resource.h"
#include "3d/scene/models/model.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/modifiers/modifier.h"
#include "3d/scene/nodes/group.h"
#include "3d/scene/nodes/node.h"
#include "3d/scene/palette/palette.h"
#include "3d/scene/schedule/scheduler.h"
#include "3d/scene/views/view.h"
#include "3d/script/engine/world_engine.h"
#include "3d/script/modifiers/modifier_wrappers.h"
#include "3d/script/resources/resource_wrappers.h"
#include "3d/script/support/results.h"
#include "3d/script/vocabulary/vocabulary.h"
#include "3d/script/world/plain_wrapper.h"
#include "3d/worldfile/manager/load_manager.h"
#include "3d/worldfile/models/modifier_coding.h"

namespace ruvi {
namespace {

// Both tables are indexed by Family3d, so their rows must stay in the order of its values. Places
// 5 to 8 are groups, models, lights and cameras, which all lie in palette 6; a name used by one of
// them is therefore taken for the other three.
constexpr uint32_t kPaletteOf[kFamily3dCount] = {0, 1, 2, 3, 4, 6, 6, 6, 6, 7};
constexpr Kind3d kKindOf[kFamily3dCount] = {Kind3d::Light,   Kind3d::Material, Kind3d::ModelResource, Kind3d::Shader,
                                            Kind3d::Texture, Kind3d::Group,    Kind3d::Model,         Kind3d::Light,
                                            Kind3d::Camera,  Kind3d::Motion};
// Orientation of new planes as the core services keep it.
constexpr uint32_t kFacingNegZ = 1, kFacingZ = 2, kFacingPreRelease = 3;

// The default camera is kept whatever case its name is given in.
bool isDefaultView(QLXPalette& entries, uint32_t id) {
  std::string stored;
  entries.GetName(id, &stored);
  return std::ranges::equal(stored, kDefaultViewName,
                            [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); });
}

// The table is a local static, so it exists from the first call on, even if a maker is registered
// while other globals are still being set up.
std::array<WrapperMaker, kFamily3dCount>& makers() {
  static std::array<WrapperMaker, kFamily3dCount> table{};
  return table;
}

bool isNodeFamily(Family3d family) { return family >= Family3d::Groups && family <= Family3d::Cameras; }
size_t at(Family3d family) { return static_cast<size_t>(family); }

// The models of a view's overlays and backdrops are the view's own, in no family of the world.
bool inFamily(Family3d family, QLXUnknown& object) {
  // Other families have a palette to themselves, so whatever lies in it belongs to them.
  if (!isNodeFamily(family)) return true;
  const auto node = qlxQuery<QLXNode>(&object);
  if (!node || NodeFamily(*node) != family) return false;
  const auto model = family == Family3d::Models ? qlxQuery<QLXModel>(node) : nullptr;
  return !model || !model->IsLayerItemModel();
}

// The ids of the entries that hold an object, in ascending order. A deleted object's name stays in its palette, so
// a world that made and deleted many objects has many empty entries, which the plain palette skips at no cost.
std::vector<uint32_t> heldIds(QLXPalette& entries) {
  // The result is a copy in either case, so callers may change the palette while they walk the
  // ids.
  if (const auto* plain = dynamic_cast<const CQLXPalette*>(&entries)) return plain->heldIds();
  std::vector<uint32_t> ids;
  uint32_t id = 0;
  // Another kind of palette is walked entry by entry, and entries whose object is gone are passed
  // over.
  for (QLXRESULT step = entries.First(&id); !qlxFailed(step); step = entries.Next(&id)) {
    Ref<QLXUnknown> object;
    if (qlxSucceeded(entries.GetResourcePtr(id, &object)) && object) ids.push_back(id);
  }
  return ids;
}

bool sameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y)); });
}

// A deleted model's shader lists go with it, from every resource that it used, unless another model of the world
// shares the list's name: no later model of its name takes its shaders, and no file keeps them.
void dropShaderLists(QLXPalette& nodes, uint32_t id, QLXModel& model, QLXPalette& resources) {
  std::string list;
  if (qlxFailed(model.GetShaderListName(&list)) || list.empty()) return;
  // Names are compared without regard to case, so a peer whose list is called \"Toon\" keeps the
  // list \"toon\" alive. The peers are searched before anything is deleted, and one match ends the
  // call with every resource untouched.
  for (const uint32_t other : heldIds(nodes)) {
    Ref<QLXModel> peer;
    std::string peerList;
    if (other != id && qlxSucceeded(nodes.GetResourcePtr(other, &peer)) && peer &&
        qlxSucceeded(peer->GetShaderListName(&peerList)) && sameName(peerList, list)) {
      return;
    }
  }
  uint32_t resource = 0;
  for (QLXRESULT step = resources.First(&resource); !qlxFailed(step); step = resources.Next(&resource)) {
    Ref<QLXModifier> head;
    Ref<QLXPalette> lists;
    uint32_t entry = 0;
    // A model resource is held as the head of its modifier chain, and the model data with the
    // shader lists is that head's input. Resources without a head, data or such a list are
    // skipped, as is entry 0.
    if (qlxFailed(resources.GetResourcePtr(resource, &head)) || !head) continue;
    const Ref<QLXModelData> data = head->GetInput();
    if (data && qlxSucceeded(data->GetShaderListPalette(&lists)) && qlxSucceeded(lists->Find(list, &entry)) &&
        entry != 0) {
      lists->DeleteById(entry);
    }
  }
}

// Answers null for shaders and model resources, which create turns into kErrNotSupported. The
// casts name the base class through which each object is seen as a QLXMarker.
Ref<QLXMarker> makeObject(Family3d family) {
  switch (family) {
    case Family3d::Groups: return Ref<QLXMarker>(static_cast<QLXNode*>(makeRef<CQLXGroup>().get()));
    case Family3d::Models: return Ref<QLXMarker>(static_cast<QLXNode*>(makeRef<CQLXModel>().get()));
    case Family3d::Lights: return Ref<QLXMarker>(static_cast<QLXNode*>(makeRef<CQLXLight>().get()));
    case Family3d::Cameras: return Ref<QLXMarker>(static_cast<QLXNode*>(makeRef<CQLXView>().get()));
    case Family3d::LightResources: return qlxQuery<QLXMarker>(makeRef<CQLXLightResource>().get());
    case Family3d::Textures: return Ref<QLXMarker>(static_cast<CQLXMarker*>(makeRef<CQLXTextureObject>().get()));
    case Family3d::Motions: return Ref<QLXMarker>(static_cast<CQLXMarker*>(makeRef<CQLXMixerConstruct>().get()));
    case Family3d::Materials: return qlxQuery<QLXMarker>(makeRef<CQLXMaterialResource>().get());
    default: return nullptr;
  }
}

// Nodes that leave their world tell every factory; the wrapper of such a node goes dead at once.
class WrapperDetacher final : public QLXEngineFactory {
 public:
  void DetachWrapper(QLXNode* node) override {
    // Only the wrapper is told here. The object's user data and its place in wrappers_ stay until
    // detachWrapper or detachWrappers clears them.
    if (World3dWrapper* wrapper = node ? WrapperOf(*node) : nullptr) wrapper->detach();
  }
};

// Modifiers read from a world file carry the symbols of the script constants that name their kinds, or of the
// modifier names that are no constants (the toons drawn by an engraver or a newsprint shader).
uint32_t kindSymbolOf(std::string_view constant) {
  // The script constants are tried first. The second lookup is passed false and may find no symbol
  // at all, in which case the answer is 0.
  const int32_t index = LookupConstant(sym_NameStoreFind(constant));
  if (index != kNoSuchConstant) return uint32_t(ConstantSymbol(index));
  const Symbol name = sym_NameStoreFind(constant, false);
  return name == kNoSymbol ? 0 : uint32_t(name);
}

void useEngineHooks() {
  // Never destroyed: it stays in the factories, which a world that goes at exit still asks.
  static auto& detacher = *new WrapperDetacher;
  // The static's initializer runs once in the process, so the factory and the symbol source are
  // registered by the first world and not again by later ones.
  static const bool added = (qlxAddEngineFactory(&detacher), qlxSetKindSymbolSource(&kindSymbolOf), true);
  (void)added;
}

}  // namespace

void SetWrapperMaker(Family3d family, WrapperMaker maker) { makers()[at(family)] = maker; }

// The user data is cast back without a check, so it must be null or a pointer stored as exactly
// World3dWrapper*, as valueOf does. Storing a pointer to a derived class could give a wrong
// address here.
World3dWrapper* WrapperOf(QLXMarker& object) { return static_cast<World3dWrapper*>(object.GetUserData()); }

// Any node that is neither model, light nor view counts as a group.
Family3d NodeFamily(QLXNode& node) {
  if (qlxQuery<QLXModel>(&node)) return Family3d::Models;
  if (qlxQuery<QLXLight>(&node)) return Family3d::Lights;
  if (qlxQuery<QLXView>(&node)) return Family3d::Cameras;
  return Family3d::Groups;
}

Kind3d FamilyKind(Family3d family) { return kKindOf[at(family)]; }
uint32_t FamilyPalette(Family3d family) { return kPaletteOf[at(family)]; }

// Maps handles to the worlds that are alive now. The pointers do not own: the constructor adds a
// world and the destructor removes it, so FromHandle answers null for a world that is gone.
static std::unordered_map<int64_t, CZun3dWorld*>& liveWorlds() {
  static std::unordered_map<int64_t, CZun3dWorld*> worlds;
  return worlds;
}

CZun3dWorld::CZun3dWorld(IZunCallback& callback, QLXCoreServices& services)
    : callback_(&callback), services_(&services) {
  // Handles count up from 1 and are not used again, so an old handle cannot reach a newer world.
  static int64_t lastHandle = 0;
  handle_ = ++lastHandle;
  liveWorlds()[handle_] = this;
  useEngineHooks();
  InstallResourceWrappers();
  InstallModifierWrappers();
  // The result is dropped: if the scene graph cannot be had, graph_ stays empty and later calls
  // answer kErr3dGone.
  attach();
}

CZun3dWorld::~CZun3dWorld() {
  liveWorlds().erase(handle_);
  end();
}

CZun3dWorld* CZun3dWorld::FromHandle(int64_t handle) {
  const auto found = liveWorlds().find(handle);
  return found == liveWorlds().end() ? nullptr : found->second;
}

ZunResult CZun3dWorld::attach() {
  if (const QLXRESULT result = services_->GetSceneGraph(&graph_); qlxFailed(result)) return MapEngineResult(result);
  return MapEngineResult(services_->GetScheduler(&scheduler_));
}

// Events are unregistered and wrappers detached while the scene graph and the scheduler are still
// held, so those two are let go last. A second call finds everything empty.
void CZun3dWorld::end() {
  unregisterAllEvents();
  for (FamilyIndex& index : families_) index = {};
  notificationTypes_.clear();
  keyframePlayLists_.clear();
  bonesPlayLists_.clear();
  detachWrappers();
  graph_.reset();
  scheduler_.reset();
}

ZunResult CZun3dWorld::palette(Family3d family, Ref<QLXPalette>& out) {
  if (!graph_) return kErr3dGone;
  return MapEngineResult(graph_->GetPalette(kPaletteOf[at(family)], &out));
}

// The ids of a family's objects, kept until the palette's change count moves. The pointer leads
// into families_, so the next call for the same family may refill the list under it. Null means
// that the palette could not be had.
const std::vector<uint32_t>* CZun3dWorld::familyIds(Family3d family) {
  Ref<QLXPalette> entries;
  if (failed(palette(family, entries))) return nullptr;
  FamilyIndex& index = families_[at(family)];
  const auto* counted = dynamic_cast<const CQLXPalette*>(entries.get());
  // The index holds a reference to the palette it was built from, so a new palette cannot turn up
  // at the same address and pass for the old one. A palette that is not a CQLXPalette has no
  // change count, and its list is built anew on each call.
  if (counted && index.palette == entries && index.changes == counted->changes()) return &index.ids;
  index.palette = entries;
  index.changes = counted ? counted->changes() : 0;
  index.ids.clear();
  for (const uint32_t id : heldIds(*entries)) {
    Ref<QLXUnknown> object;
    if (qlxFailed(entries->GetResourcePtr(id, &object)) || !object || !inFamily(family, *object)) continue;
    index.ids.push_back(id);
  }
  return &index.ids;
}

// A world that is gone counts 0, the same as an empty family.
int32_t CZun3dWorld::count(Family3d family) {
  const std::vector<uint32_t>* ids = familyIds(family);
  return ids ? static_cast<int32_t>(ids->size()) : 0;
}

// The object at that place among the family's objects, in ascending id.
ZunResult CZun3dWorld::nodeAt(Family3d family, int32_t index, Ref<QLXMarker>& out, uint32_t* id) {
  out = nullptr;
  if (!graph_) return kErr3dGone;
  if (index < 0) return kErrOutOfRange;
  const std::vector<uint32_t>* ids = familyIds(family);
  // Places start at 0 and follow the ids: with ids 0, 4 and 9, place 1 is the object with id 4,
  // and place 3 answers kErr3dNotFound. A negative place answers kErrOutOfRange instead.
  if (!ids || static_cast<size_t>(index) >= ids->size()) return kErr3dNotFound;
  Ref<QLXPalette> entries;
  if (const ZunResult result = palette(family, entries); failed(result)) return result;
  entries->GetResourcePtr((*ids)[index], &out);
  if (id) *id = (*ids)[index];
  return out ? kOk : kErr3dNotFound;
}

ZunResult CZun3dWorld::byIndex(Family3d family, int32_t index, Ref<QLXMarker>& out) {
  return nodeAt(family, index, out, nullptr);
}

ZunResult CZun3dWorld::byName(Family3d family, std::string_view name, Ref<QLXMarker>& out) {
  out = nullptr;
  Ref<QLXPalette> entries;
  if (const ZunResult result = palette(family, entries); failed(result)) return result;
  uint32_t id = 0;
  if (qlxFailed(entries->Find(std::string(name), &id))) return kErr3dNotFound;
  Ref<QLXUnknown> object;
  const QLXRESULT fetched = entries->GetResourcePtr(id, &object);
  // A deleted object leaves its name behind.
  if (fetched == qlx::kPaletteEntryEmpty || (!qlxFailed(fetched) && !object)) return kErrInternal;
  if (qlxFailed(fetched)) return MapEngineResult(fetched);
  // The name may belong to another node family, because they share a palette. Asking for a group
  // then answers kErr3dNotFound, and asking for a model, light or camera answers
  // kErr3dNotSupported.
  if (!inFamily(family, *object)) return family == Family3d::Groups ? kErr3dNotFound : kErr3dNotSupported;
  out = qlxQuery<QLXMarker>(object);
  return out ? kOk : kErr3dNotFound;
}

// Looks at the palette only, not at the family: a light called \"a\" makes this true for the model
// family as well, which is also when addEntry would refuse the name.
bool CZun3dWorld::holdsName(Family3d family, std::string_view name) {
  Ref<QLXPalette> entries;
  uint32_t id = 0;
  Ref<QLXUnknown> held;
  return !failed(palette(family, entries)) && !qlxFailed(entries->Find(std::string(name), &id)) &&
         !qlxFailed(entries->GetResourcePtr(id, &held)) && held;
}

std::string CZun3dWorld::holderWord(Family3d family, std::string_view name) {
  Ref<QLXPalette> entries;
  uint32_t id = 0;
  Ref<QLXUnknown> held;
  if (failed(palette(family, entries)) || qlxFailed(entries->Find(std::string(name), &id)) ||
      qlxFailed(entries->GetResourcePtr(id, &held)) || !held) {
    return {};
  }
  // In the shared node palette the holder may be of another family than the one asked for, so the
  // word follows the object that is really there.
  if (const Ref<QLXNode> node = qlxQuery<QLXNode>(held.get())) family = NodeFamily(*node);
  if (family == Family3d::ModelResources) return "model resource";
  return std::string(sym_GetName(KindSymbol(FamilyKind(family))));
}

// Empties an entry but leaves its name in the palette, where addEntry can fill it again. Entry 0
// is the default and is refused.
ZunResult CZun3dWorld::deleteEntry(QLXPalette& entries, uint32_t id) {
  if (id == 0) return MapEngineResult(qlx::kDefaultEntry);
  Ref<QLXMarker> object;
  entries.GetResourcePtr(id, &object);
  if (object) {
    // The wrapper goes dead before the object leaves the scene graph. `object` keeps the object
    // alive until the entry has been emptied.
    detachWrapper(*object);
    object->SetSceneGraph(nullptr);
  }
  return MapEngineResult(entries.SetResourcePtr(id, nullptr));
}

// Undoes what other objects hold of a node before its own entry is emptied: light resource, camera
// chains, shader lists and parent. The order matters, since these steps still need the node in its
// palette and its links intact.
ZunResult CZun3dWorld::deleteNode(Family3d family, uint32_t id) {
  Ref<QLXPalette> entries;
  if (const ZunResult result = palette(family, entries); failed(result)) return result;
  Ref<QLXNode> node;
  entries->GetResourcePtr(id, &node);
  if (!node || id == 0) return kErr3dNotFound;
  if (family == Family3d::Lights) {
    // A light takes its own light resource with it, never the default one nor one that others share.
    uint32_t resourceId = 0;
    const auto light = qlxQuery<QLXLight>(node);
    Ref<QLXPalette> resources;
    if (light && !qlxFailed(light->GetLightResourceId(&resourceId)) && resourceId != 0 &&
        !failed(palette(Family3d::LightResources, resources))) {
      bool shared = false;
      for (const uint32_t other : heldIds(*entries)) {
        Ref<QLXLight> peer;
        uint32_t peerResource = 0;
        entries->GetResourcePtr(other, &peer);
        // A peer shares the resource when it is another light with the same resource id. Other
        // kinds of node give no QLXLight and so do not count.
        shared =
            other != id && peer && !qlxFailed(peer->GetLightResourceId(&peerResource)) && peerResource == resourceId;
        if (shared) break;
      }
      if (!shared) deleteEntry(*resources, resourceId);
    }
  }
  // Every chain of cameras that went through a deleted camera goes on past it. Its overlays and backdrops go with
  // it, as each would go when removed, leaving a shader that a model wears.
  if (const auto gone = qlxQuery<QLXView>(node)) {
    for (uint32_t layer = 0; layer < kLayerCount; ++layer) {
      uint32_t count = 0;
      gone->GetLayerItemCount(layer, &count);
      // Items are numbered from 1 and removed from the last down: with three items the calls are
      // for 3, 2 and 1, so no removal moves an item that is still to go.
      for (; count > 0; --count) gone->RemoveLayerItem(layer, count);
    }
    Ref<QLXView> after;
    gone->GetChainedView(&after);
    for (const uint32_t other : heldIds(*entries)) {
      Ref<QLXUnknown> held;
      entries->GetResourcePtr(other, &held);
      const auto view = qlxQuery<QLXView>(held);
      Ref<QLXView> next;
      // If camera A is chained to the deleted camera and that one to B, A is chained to B
      // afterwards. If the deleted camera ended the chain, `after` is null and A becomes the end.
      if (view && view != gone && !qlxFailed(view->GetChainedView(&next)) && next == gone) {
        view->SetChainedView(after.get());
      }
    }
  }
  Ref<QLXPalette> resources;
  if (const auto model = qlxQuery<QLXModel>(node); model && !failed(palette(Family3d::ModelResources, resources))) {
    dropShaderLists(*entries, id, *model, *resources);
  }
  node->RemoveFromParent();
  return deleteEntry(*entries, id);
}

ZunResult CZun3dWorld::deleteByName(Family3d family, std::string_view name) {
  Ref<QLXPalette> entries;
  if (const ZunResult result = palette(family, entries); failed(result)) return result;
  uint32_t id = 0;
  if (qlxFailed(entries->Find(std::string(name), &id))) return kErr3dNotFound;
  const bool protectsDefault = family == Family3d::Textures || family == Family3d::Shaders ||
                               family == Family3d::ModelResources || family == Family3d::Cameras;
  // Entry 0 is refused in every family, but the answer differs: textures, shaders, model resources
  // and cameras say kErr3dBadIndex, the other node families kErr3dNotFound, and the rest give the
  // engine's answer for a default entry.
  if (id == 0) {
    if (protectsDefault) return kErr3dBadIndex;
    return isNodeFamily(family) ? kErr3dNotFound : MapEngineResult(qlx::kDefaultEntry);
  }
  // The default camera need not lie at id 0, so it is known by its name.
  if (family == Family3d::Cameras && isDefaultView(*entries, id)) return kErr3dBadIndex;
  Ref<QLXUnknown> object;
  entries->GetResourcePtr(id, &object);
  if (!object || !inFamily(family, *object)) return kErr3dNotFound;
  // Nodes take the longer way because other objects refer to them; anything else only has its
  // entry emptied.
  return isNodeFamily(family) ? deleteNode(family, id) : deleteEntry(*entries, id);
}

ZunResult CZun3dWorld::deleteByIndex(Family3d family, int32_t index) {
  Ref<QLXMarker> object;
  uint32_t id = 0;
  if (const ZunResult result = nodeAt(family, index, object, &id); failed(result)) return result;
  // Place 0 is often the entry with id 0, but the check is on the id, since places shift as
  // objects come and go. Only the group family answers kErr3dNotFound here.
  if (id == 0) return family == Family3d::Groups ? kErr3dNotFound : kErr3dBadIndex;
  Ref<QLXPalette> cameras;
  if (family == Family3d::Cameras && !failed(palette(family, cameras)) && isDefaultView(*cameras, id)) {
    return kErr3dBadIndex;
  }
  if (isNodeFamily(family)) return deleteNode(family, id);
  Ref<QLXPalette> entries;
  if (const ZunResult result = palette(family, entries); failed(result)) return result;
  return deleteEntry(*entries, id);
}

// A name that is new gets a new entry, a name whose object is gone is filled again under its old
// id, and a name whose object is still there answers kErr3dNameTaken.
ZunResult CZun3dWorld::addEntry(Family3d family, std::string_view name, QLXMarker& object) {
  Ref<QLXPalette> entries;
  if (const ZunResult result = palette(family, entries); failed(result)) return result;
  uint32_t id = 0;
  if (qlxFailed(entries->Find(std::string(name), &id))) {
    if (qlxFailed(entries->Add(std::string(name), &id))) return kErr3dFailed;
    return MapEngineResult(entries->SetResourcePtr(id, &object));
  }
  Ref<QLXUnknown> held;
  const QLXRESULT fetched = entries->GetResourcePtr(id, &held);
  // An empty entry is reported as a failure by the engine, yet it is the case wanted here, so that
  // one code is let through.
  if (qlxFailed(fetched) && fetched != qlx::kPaletteEntryEmpty) return kErr3dFailed;
  if (held) return kErr3dNameTaken;
  // The name of a deleted object is taken again.
  return MapEngineResult(entries->SetResourcePtr(id, &object));
}

ZunResult CZun3dWorld::create(Family3d family, std::string_view name, Ref<QLXMarker>& out) {
  out = nullptr;
  if (!graph_) return kErr3dGone;
  const Ref<QLXMarker> object = makeObject(family);
  if (!object) return kErrNotSupported;
  if (name.empty()) return kErrBadParam;
  // The object joins the scene graph before it gets its entry. If the name is taken, it has to
  // leave the graph again, or it would stay attached without being reachable by name.
  if (const ZunResult result = MapEngineResult(object->SetSceneGraph(graph_.get())); failed(result)) return result;
  if (const ZunResult result = addEntry(family, name, *object); failed(result)) {
    object->SetSceneGraph(nullptr);
    return result;
  }
  if (family == Family3d::Lights) {
    // A light has a light resource of its own name.
    Ref<QLXMarker> resource;
    // The light already has its entry at this point. If a light resource of the same name still
    // exists, the inner call fails, the light is deleted again and the caller gets that failure,
    // with `out` left null.
    if (const ZunResult result = create(Family3d::LightResources, name, resource); failed(result)) {
      deleteByName(Family3d::Lights, name);
      return result;
    }
    Ref<QLXPalette> resources;
    uint32_t id = 0;
    palette(Family3d::LightResources, resources);
    resources->FindByResourcePtr(resource.get(), &id);
    // The light refers to its resource by palette id, not by pointer, so the id has to be looked
    // up after the resource has been added.
    qlxQuery<QLXLight>(object)->SetLightResourceId(id);
  }
  out = object;
  return kOk;
}

ZunResult CZun3dWorld::entryId(Family3d family, QLXMarker& object, uint32_t& id) {
  Ref<QLXPalette> entries;
  if (const ZunResult result = palette(family, entries); failed(result)) return result;
  return qlxFailed(entries->FindByResourcePtr(&object, &id)) ? kErr3dNotFound : kOk;
}

// The world's root group is entry 0 of the node palette. Null means that the palette or the entry
// could not be had.
Ref<QLXNode> CZun3dWorld::worldGroup() {
  Ref<QLXPalette> nodes;
  Ref<QLXNode> root;
  if (!failed(palette(Family3d::Groups, nodes))) nodes->GetResourcePtr(0, &root);
  return root;
}

ZunResult CZun3dWorld::replaceWorldGroup(std::string_view name) {
  if (!graph_) return kErrBadParam;
  Ref<QLXPalette> nodes;
  if (const ZunResult result = palette(Family3d::Groups, nodes); failed(result)) return result;
  uint32_t id = 0;
  Ref<QLXUnknown> named;
  // The name only has to belong to a node that is there. What becomes the palette's default entry
  // is a new, empty group.
  if (qlxFailed(nodes->Find(std::string(name), &id)) || qlxFailed(nodes->GetResourcePtr(id, &named)) || !named) {
    return kErr3dNotFound;
  }
  const Ref<QLXMarker> group = makeObject(Family3d::Groups);
  if (const ZunResult result = MapEngineResult(group->SetSceneGraph(graph_.get())); failed(result)) return result;
  return MapEngineResult(nodes->SetDefaultResourcePtr(group.get()));
}

// Gives the script value of an object. A null object is void and no error, and an object that
// already has a wrapper gives that one again, so one object does not get two wrappers.
ZunResult CZun3dWorld::valueOf(Family3d family, QLXMarker* object, ScriptValue& out) {
  out = ScriptValue::makeVoid();
  if (!object) return kOk;
  if (World3dWrapper* wrapper = WrapperOf(*object)) return wrapper->value(out);
  if (!graph_) return kErr3dGone;
  // The caller's family may be a neighbour in the shared palette; the maker is chosen by what the
  // node really is.
  if (const auto node = isNodeFamily(family) ? qlxQuery<QLXNode>(object) : nullptr) family = NodeFamily(*node);
  Ref<World3dWrapper> wrapper;
  const WrapperMaker maker = makers()[at(family)];
  const ZunResult made =
      maker ? maker(*this, family, *object, wrapper) : makePlainWrapper(*this, family, *object, wrapper);
  if (failed(made)) return made;
  if (!wrapper) return kErrNotSupported;
  // From here on the list holds a reference to both object and wrapper, which keeps the plain
  // pointer in the user data valid. placeInWorld lets detachWrapper find the row without a search.
  object->SetUserData(static_cast<World3dWrapper*>(wrapper.get()));
  wrapper->placeInWorld = wrappers_.size();
  wrappers_.push_back({Ref<QLXMarker>(object), wrapper});
  return wrapper->value(out);
}

void CZun3dWorld::detachWrapper(QLXMarker& object) {
  World3dWrapper* wrapper = WrapperOf(object);
  object.SetUserData(nullptr);
  if (!wrapper) return;
  // The list may hold the last reference, so this one keeps the wrapper alive to the end of the
  // call.
  const Ref<World3dWrapper> kept(wrapper);
  wrapper->detach();
  const size_t place = wrapper->placeInWorld;
  // The place is checked against the wrapper, because detachWrappers may have taken the list away,
  // leaving a place that no longer fits.
  if (place >= wrappers_.size() || wrappers_[place].wrapper.get() != wrapper) return;
  // What the list held goes once the list is whole again, since letting it go may detach other wrappers.
  const Wrapped gone = std::exchange(wrappers_[place], {});
  // Rows are emptied in place and the list is closed up only once more than half are empty. With
  // 10 rows, the fifth empty one returns here (5 * 2 = 10) and the sixth (12 > 10) starts the
  // sweep, so deleting many objects does not renumber the list each time.
  if (++emptyWrapperPlaces_ * 2 <= wrappers_.size()) return;
  std::erase_if(wrappers_, [](const Wrapped& held) { return !held.wrapper; });
  // The sweep moves rows, so every remaining wrapper must learn its new place before anything else
  // can be detached.
  for (size_t at = 0; at < wrappers_.size(); ++at) wrappers_[at].wrapper->placeInWorld = at;
  emptyWrapperPlaces_ = 0;
}

void CZun3dWorld::detachWrappers() {
  // Detaching may let nodes go, which tells the detacher again: work on a list of our own.
  std::deque<Wrapped> all;
  all.swap(wrappers_);
  emptyWrapperPlaces_ = 0;
  for (const Wrapped& held : all) {
    if (!held.wrapper) continue;
    held.object->SetUserData(nullptr);
    held.wrapper->detach();
  }
}

ZunResult CZun3dWorld::makeDefaultView() {
  const Ref<QLXNode> root = worldGroup();
  if (!root) return kErr3dGone;
  return MapEngineResult(AddDefaultView(*graph_, *root));
}

// Empties the world and fills it again, in one of two ways: renew_, when set, may swap in other
// core services; otherwise the scene graph is initialized again in place. The observer is told
// only after the world is usable again.
ZunResult CZun3dWorld::reset(bool reload, const Fill& fill) {
  if (!graph_) return kErr3dGone;
  // A world is not emptied under a load that is still decoding.
  if (const int32_t state = loadState();
      state != loadstate::kNothing && state != loadstate::kComplete && state != loadstate::kFailed) {
    return kErr3dNotSupported;
  }
  if (renew_) {
    QLXCoreServices* const before = services_.get();
    QLXCoreServices* renewed = before;
    const QLXRESULT result = renew_(reload, fill, renewed);
    // With the services unchanged and a failure, nothing has happened to this world and its
    // wrappers stay alive. In the other cases the old objects are given up, even if `result` is a
    // failure that is answered at the end.
    if (renewed == before && qlxFailed(result)) return MapEngineResult(result);
    // The old world's objects and timers go with it; its scheduler is still held here to unregister from.
    unregisterAllEvents();
    notificationTypes_.clear();
    detachWrappers();
    if (!renewed) return end(), kErr3dGone;
    // attach has to follow at once, since graph_ and scheduler_ still belong to the old services.
    services_ = renewed;
    ZunResult made = attach();
    if (!failed(made) && resetObserver_) resetObserver_();
    return failed(made) ? made : MapEngineResult(result);
  }
  // Emptied in place, the world tries what fills it on a world of its own first, so that a failure changes nothing.
  if (fill) {
    // `fill` runs twice on this path, first on the trial and then on the real world, so it must be
    // able to do its work again. The trial world goes at the end of this block.
    const auto trial = makeRef<CQLXCoreServices>();
    QLXRESULT tried = trial->Initialize();
    if (qlxSucceeded(tried)) tried = fill(*trial);
    if (qlxFailed(tried)) return MapEngineResult(tried);
  }
  unregisterAllEvents();
  notificationTypes_.clear();
  detachWrappers();
  if (scheduler_) scheduler_->Reset();
  Ref<QLXCoreServices> weak;
  services_->GetWeakInterface(&weak);
  if (const QLXRESULT result = graph_->Initialize(weak.get()); qlxFailed(result)) return MapEngineResult(result);
  // The default view hangs on the root group, so it can be made only after the graph is
  // initialized. Kept blocks are loaded before `fill` runs, and the first failure skips the steps
  // after it.
  ZunResult made = makeDefaultView();
  if (!failed(made) && reload) made = MapEngineResult(qlxReloadKeptBlocks(services_.get()));
  if (!failed(made) && fill) made = MapEngineResult(fill(*services_));
  if (!failed(made) && resetObserver_) resetObserver_();
  return made;
}

ZunResult CZun3dWorld::enableAnimation(bool on) {
  if (!graph_) return kErr3dGone;
  return MapEngineResult(graph_->SetSceneFlag(on));
}

ZunResult CZun3dWorld::setOrientation(Symbol mode) {
  // Without a world the mode is accepted and dropped, even an unknown one, whereas enableAnimation
  // answers kErr3dGone.
  if (!graph_) return kOk;
  uint32_t value = 0;
  switch (LookupConstant(mode)) {
    case constant3d::kDefaultOrientation:
    case constant3d::kNegZForwardYUp: value = kFacingNegZ; break;
    case constant3d::kZForwardYUp: value = kFacingZ; break;
    case constant3d::kPreRelease: value = kFacingPreRelease; break;
    default: return kErrBadParam;
  }
  return MapEngineResult(services_->SetOptionValue(value));
}

Symbol CZun3dWorld::orientation() {
  uint32_t value = 0;
  if (services_) services_->GetOptionValue(&value);
  if (value == kFacingPreRelease) return ConstantSymbol(constant3d::kPreRelease);
  if (value == kFacingZ) return ConstantSymbol(constant3d::kZForwardYUp);
  // Any other value, including the 0 left when the option cannot be read, is reported as the
  // default orientation.
  return ConstantSymbol(constant3d::kNegZForwardYUp);
}

}  // namespace ruvi
