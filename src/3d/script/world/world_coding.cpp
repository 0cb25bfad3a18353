// A world's bytes: the file it saves in its save mode, whole or from the blocks its load kept; one object or some
// palettes written alone; and a world file read into it, its names kept apart from those already there when asked.
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "3d/base/blocks/data_block.h"
#include "3d/base/exact_cast.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/modifiers/modifier_param.h"
#include "3d/scene/palette/palette.h"
#include "3d/scene/views/view.h"
#include "3d/script/cameras/camera_wrapper.h"
#include "3d/script/nodes/node_wrapper.h"
#include "3d/script/support/results.h"
#include "3d/script/world/world_files.h"
#include "3d/script/world/world_object.h"
#include "3d/worldfile/layout/block_writer.h"
#include "3d/worldfile/layout/stdio_buffer.h"
#include "3d/worldfile/manager/load_manager.h"
#include "3d/worldfile/manager/name_map.h"
#include "3d/worldfile/manager/write_manager.h"

namespace ruvi {

namespace {

// Every entry of every palette carries the scene graph's current mark.
void MarkAllPaletteEntries(QLXSceneGraph& graph) {
  for (uint32_t type = 0; type < kPaletteTypeCount; ++type) {
    Ref<QLXPalette> entries;
    if (qlxFailed(graph.GetPalette(type, &entries))) continue;
    uint32_t id = 0;
    for (QLXRESULT step = entries->First(&id); !qlxFailed(step); step = entries->Next(&id)) {
      Ref<QLXUnknown> object;
      if (qlxFailed(entries->GetResourcePtr(id, &object))) continue;
      // A palette holds many objects of few classes.
      if (QLXMarker* marker = qlxRememberedCast<QLXMarker>(object.get())) marker->Mark();
    }
  }
}

// A name map that takes the names of every palette but their defaults as reserved, so that loaded objects whose
// names are taken get fresh ones; the names of the palettes of `shared`, a bit for each palette type, go on naming
// what they name. With `markedOnly`, a copy of what the world has just marked, only marked objects get fresh names.
Ref<CQLXNameMap> RegisterNamesForCopy(QLXSceneGraph& graph, uint32_t shared, bool markedOnly) {
  auto names = makeRef<CQLXNameMap>(kPaletteTypeCount);
  for (uint32_t type = 0; type < kPaletteTypeCount; ++type) {
    Ref<QLXPalette> entries;
    CQLXNameMapTable* table = names->GetTable(type);
    if (table && !(shared & (1u << type)) && !qlxFailed(graph.GetPalette(type, &entries))) {
      table->SetTakenNames(entries, markedOnly);
    }
  }
  return names;
}

// Puts into `kept` again the blocks of `before`, a copy made of it.
void restoreBlocks(QLXDataBlockQueue& kept, QLXDataBlockQueue& before) {
  kept.Clear();
  for (;;) {
    Ref<QLXDataBlock> block;
    const QLXRESULT taken = before.GetNextBlock(&block);
    if (qlxFailed(taken)) return;
    if (block) kept.AppendBlock(block.get());
    if (taken == qlx::kLastBlock) return;
  }
}

void applyPostEffects(QLXSceneGraph& graph) {
  Ref<QLXPalette> nodes;
  if (qlxFailed(graph.GetPalette(uint32_t(QLXPaletteType::Nodes), &nodes))) return;
  uint32_t id = 0;
  for (QLXRESULT step = nodes->First(&id); qlxSucceeded(step) && step != qlx::kPaletteEnd; step = nodes->Next(&id)) {
    Ref<QLXUnknown> held;
    nodes->GetResourcePtr(id, &held);
    if (const Ref<QLXView> view = qlxQuery<QLXView>(held.get())) ApplyCameraPostEffects(*view);
  }
}

// A node's userData, once a script has taken it, is what the node's block keeps as its user properties.
QLXUserPropertySource userDataOfWrappers() {
  return [](QLXNode& node, const std::string& name, std::vector<std::string>& notes) -> std::optional<std::string> {
    QLXMarker* marker = dynamic_cast<QLXMarker*>(&node);
    auto* wrapper = marker ? dynamic_cast<CZun3dNodeWrapper*>(WrapperOf(*marker)) : nullptr;
    return wrapper ? wrapper->userPropertyText(name, notes) : std::nullopt;
  };
}

}  // namespace

// The model resources that the save wrote whose wrappers hold what no block carries.
void CZun3dWorld::describeUnsavedOfWrappers(std::vector<std::string>& notes) {
  const int32_t count = this->count(Family3d::ModelResources);
  for (int32_t at = 0; at < count; ++at) {
    Ref<QLXMarker> resource;
    bool marked = false;
    if (failed(byIndex(Family3d::ModelResources, at, resource)) || qlxFailed(resource->Marked(&marked)) || !marked) {
      continue;
    }
    if (World3dWrapper* wrapper = WrapperOf(*resource)) wrapper->describeUnsaved(notes);
  }
}

ZunResult CZun3dWorld::setSaveMode(int32_t mode) {
  if (!graph_) return kErr3dGone;
  if (mode < 1 || mode > 4) return saveMode_ = 0, kOk;
  if (mode != 1 || saveMode_ != 1) {
    if (const QLXRESULT result = graph_->AdvanceMark(); qlxFailed(result)) return MapEngineResult(result);
  }
  if (mode == 2 || mode == 4) {
    if (const QLXRESULT result = graph_->Mark(); qlxFailed(result)) return MapEngineResult(result);
  }
  if (mode == 3 || mode == 4) MarkAllPaletteEntries(*graph_);
  saveMode_ = mode;
  return kOk;
}

ZunResult CZun3dWorld::encode(std::vector<uint8_t>& out) {
  const auto file = makeRef<CQLXDataBlock>();
  if (const ZunResult result = encodeInto(*file, [&file] { return check(*file); }); failed(result)) return result;
  out.assign(file->data(), file->data() + file->size());
  return kOk;
}

ZunResult CZun3dWorld::encodeInto(QLXWriteBuffer& file, const std::function<ZunResult()>& loadsBack) {
  saveFailure_ = SaveFailure::NotWritten;
  if (!graph_) return kErr3dGone;
  if (const ZunResult result = setSaveMode(saveMode_); failed(result)) return result;
  leftOut_.clear();
  if (saveMode_ != 0) {
    // A camera takes the effects of its script list as it draws: the file is told of those it has now.
    applyPostEffects(*graph_);
    CQLXWriteManager writer;
    if (const QLXRESULT result = writer.Initialize(services_.get()); qlxFailed(result)) return MapEngineResult(result);
    writer.SetQualityFactor(savequality::kBest, savequality::kAllWriters);
    writer.SetWriteMode(static_cast<uint32_t>(saveMode_));
    writer.SetKeepBlocks(writeFlag_);
    writer.SetUserPropertySource(userDataOfWrappers());
    // The blocks kept from the load, which a write of everything replaces, come back when the file is refused.
    Ref<QLXDataBlockQueue> kept, before;
    services_->GetDataBlockQueue(&kept);
    if (kept) {
      if (const QLXRESULT result = kept->Copy(&before); qlxFailed(result)) return MapEngineResult(result);
    }
    if (const QLXRESULT result = writer.Write(&file, savepalette::kAll); qlxFailed(result)) {
      if (kept && before) restoreBlocks(*kept, *before);
      return MapEngineResult(result);
    }
    // A file that its own reader refuses would lose the whole world at its next load: such a world, holding a value
    // that no load takes, is not saved.
    saveFailure_ = SaveFailure::NotLoadedBack;
    if (failed(loadsBack())) {
      if (kept && before) restoreBlocks(*kept, *before);
      return kErrOutOfRange;
    }
    leftOut_ = writer.LeftOut();
    describeUnsavedOfWrappers(leftOut_);
  } else {
    // The blocks kept from the load, after a header of our own in place of the loaded one; the kept queue itself
    // stays whole for a later reset.
    Ref<QLXDataBlockQueue> kept, copy;
    services_->GetDataBlockQueue(&kept);
    if (kept) {
      if (const QLXRESULT result = kept->Copy(&copy); qlxFailed(result)) return MapEngineResult(result);
    }
    const auto writer = makeRef<CQLXBlockWriter>();
    if (const QLXRESULT result = writer->Open(&file); qlxFailed(result)) return MapEngineResult(result);
    for (bool first = true; copy; first = false) {
      Ref<QLXDataBlock> block;
      const QLXRESULT taken = copy->GetNextBlock(&block);
      if (taken == qlx::kQueueEmpty) break;
      if (qlxFailed(taken)) return MapEngineResult(taken);
      if (!first && block) {
        if (const QLXRESULT result = writer->WriteBlock(block.get()); qlxFailed(result)) {
          return MapEngineResult(result);
        }
      }
      if (taken == qlx::kLastBlock) break;
    }
  }
  saveFailure_ = SaveFailure::None;
  return kOk;
}

ZunResult CZun3dWorld::saveToFile(std::string_view name) {
  // A failure of the disk, however far the save came, is the disk's.
  saveFailure_ = SaveFailure::None;
  bool stored = true;
  const auto notStored = [&stored] {
    stored = false;
    return kErrInternal;
  };
  const ZunResult result = SaveWorldThrough(callback(), name, [&](const std::string& draft) {
    const auto out = makeRef<CQLXStdioWriteBuffer>();
    if (qlxFailed(out->Open(draft))) return notStored();
    const ZunResult encoded = encodeInto(*out, [&] {
      if (qlxFailed(out->Close())) return notStored();
      const auto in = makeRef<CQLXStdioReadBuffer>();
      if (qlxFailed(in->Open(draft))) return notStored();
      return check(*in);
    });
    if (out->failed()) stored = false;
    return encoded;
  });
  if (!failed(result)) return saveFailure_ = SaveFailure::None, kOk;
  if (!stored || (saveFailure_ == SaveFailure::None && result == kErrInternal)) {
    return saveFailure_ = SaveFailure::NotStored, kErrInternal;
  }
  return result;
}

std::string_view CZun3dWorld::describe(SaveFailure failure) {
  switch (failure) {
    case SaveFailure::NotWritten: return "the world could not be written as a world file";
    case SaveFailure::NotLoadedBack: return "the file written of it would not load back";
    case SaveFailure::NotStored: return "the file could not be stored on the disk";
    case SaveFailure::None: break;
  }
  return "nothing failed";
}

ZunResult CZun3dWorld::write(std::vector<uint8_t>& out, QLXMarker* only, uint32_t palettes,
                             std::span<const Ref<QLXMarker>> alsoWritten) {
  if (!graph_) return kErr3dGone;
  if (const QLXRESULT result = graph_->AdvanceMark(); qlxFailed(result)) return MapEngineResult(result);
  const QLXRESULT marked = only ? only->Mark() : graph_->Mark();
  if (qlxFailed(marked)) return MapEngineResult(marked);
  for (const Ref<QLXMarker>& object : alsoWritten) {
    if (const QLXRESULT result = object->Mark(); qlxFailed(result)) return MapEngineResult(result);
  }
  CQLXWriteManager writer;
  if (const QLXRESULT result = writer.Initialize(services_.get()); qlxFailed(result)) return MapEngineResult(result);
  writer.SetQualityFactor(savequality::kBest, savequality::kAllWriters);
  writer.SetCopyOfMarked(only != nullptr);
  writer.SetUserPropertySource(userDataOfWrappers());
  const auto file = makeRef<CQLXDataBlock>();
  leftOut_.clear();
  if (const QLXRESULT result = writer.Write(file.get(), palettes); qlxFailed(result)) {
    return MapEngineResult(result);
  }
  leftOut_ = writer.LeftOut();
  out.assign(file->data(), file->data() + file->size());
  return kOk;
}

namespace {

// The table of a name map through which a world file names a family's objects: a motion block names its motion in
// the motion palette, and the mixer that scripts know as the motion takes the same name.
uint32_t nameTableOf(Family3d family) {
  return family == Family3d::Motions ? uint32_t(QLXPaletteType::Motions) : FamilyPalette(family);
}

// Reads a whole world file into the world of `services` at once.
ZunResult loadWorldFile(QLXCoreServices& services, QLXReadBuffer& file, bool uniqueNames,
                        const WorldCopyNaming& naming) {
  Ref<QLXSceneGraph> graph;
  if (const QLXRESULT result = services.GetSceneGraph(&graph); qlxFailed(result)) return MapEngineResult(result);
  Ref<CQLXNameMap> names;
  if (uniqueNames) {
    names = RegisterNamesForCopy(*graph, naming.shared, naming.markedOnly);
    for (uint32_t type = 0; !naming.suffix.empty() && type < kPaletteTypeCount; ++type) {
      if (CQLXNameMapTable* table = names->GetTable(type)) table->SetSuffix(naming.suffix);
    }
    for (const auto& [family, from, to] : naming.renames) {
      if (CQLXNameMapTable* table = names->GetTable(nameTableOf(family))) table->AddMapping(from, to);
    }
  }
  auto loader = makeRef<CQLXLoadManager>();
  if (const QLXRESULT result = loader->Initialize(&services); qlxFailed(result)) return MapEngineResult(result);
  loader->SetStreamComplete();
  const QLXRESULT loaded = loader->Load(&file, nullptr, names.get(), true);
  if (qlxFailed(loaded)) return LoadAnswer(loaded);
  return loader->state() == loadstate::kComplete ? kOk : kErrUnknownFormat;
}

}  // namespace

ZunResult CZun3dWorld::writeWhole(QLXWriteBuffer& file) {
  if (!graph_) return kErr3dGone;
  CQLXWriteManager writer;
  if (const QLXRESULT result = writer.Initialize(services_.get()); qlxFailed(result)) return MapEngineResult(result);
  writer.SetQualityFactor(savequality::kBest, savequality::kAllWriters);
  writer.SetWriteMode(kQlxWriteEverything);
  writer.SetKeepBlocks(false);
  writer.SetWriteUnmarked(true);
  writer.SetUserPropertySource(userDataOfWrappers());
  // A digest, or a copy to try a file on, leaves the world as it was: no author saved it.
  writer.SetKeepWorld(true);
  return MapEngineResult(writer.Write(&file, savepalette::kAll));
}

ZunResult CZun3dWorld::wholeDigest(uint64_t& out) {
  // A model makes its shader list in its resource's data the first time it is asked for one, as the marking of a
  // save asks: the digest asks first, so that a save, or a draw, that asks later is no change of a script's.
  const int32_t models = count(Family3d::Models);
  for (int32_t at = 0; at < models; ++at) {
    Ref<QLXMarker> marker;
    uint32_t list = 0;
    if (failed(byIndex(Family3d::Models, at, marker))) continue;
    if (const Ref<QLXModel> model = qlxQuery<QLXModel>(marker)) (void)model->GetShaderListId(&list);
  }
  const auto file = makeRef<CQLXDataBlock>();
  if (const ZunResult result = writeWhole(*file); failed(result)) return result;
  // FNV-1a over the file's bytes.
  constexpr uint64_t kOffsetBasis = 0xcbf29ce484222325, kPrime = 0x100000001b3;
  out = kOffsetBasis;
  for (const uint8_t byte : std::span(file->data(), file->size())) out = (out ^ byte) * kPrime;
  return kOk;
}

ZunResult CZun3dWorld::check(QLXReadBuffer& file) {
  const auto trial = makeRef<CQLXCoreServices>();
  if (const QLXRESULT result = trial->Initialize(); qlxFailed(result)) return MapEngineResult(result);
  return loadWorldFile(*trial, file, false, {});
}

ZunResult CZun3dWorld::checkJoining(QLXReadBuffer& file, bool uniqueNames) {
  if (!graph_) return kErr3dGone;
  // Most files hold all that they name, and need no copy of the world to be tried.
  const ZunResult alone = check(file);
  if (!failed(alone)) return alone;
  // A world that cannot be copied is not one the file can be tried on: the file stays refused as it is.
  const auto copy = makeRef<CQLXDataBlock>();
  const auto trial = makeRef<CQLXCoreServices>();
  if (failed(writeWhole(*copy)) || qlxFailed(trial->Initialize()) || failed(loadWorldFile(*trial, *copy, false, {}))) {
    return alone;
  }
  return loadWorldFile(*trial, file, uniqueNames, {});
}

namespace {

// A family for each palette of the objects that scripts hold; the families of nodes share one.
constexpr Family3d kWrappedPalettes[] = {Family3d::LightResources, Family3d::Materials, Family3d::ModelResources,
                                         Family3d::Shaders,        Family3d::Textures,  Family3d::Models,
                                         Family3d::Motions};

// Whether a palette of the graph holds the object.
bool heldInPalette(QLXSceneGraph& graph, const QLXMarker& object) {
  for (const Family3d family : kWrappedPalettes) {
    Ref<QLXPalette> entries;
    uint32_t id = 0;
    if (qlxSucceeded(graph.GetPalette(FamilyPalette(family), &entries)) &&
        qlxSucceeded(entries->FindByResourcePtr(static_cast<const QLXUnknown*>(&object), &id))) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<CZun3dWorld::WrappedEntry> CZun3dWorld::wrappedEntries(uint32_t palettes) {
  // The palettes are walked, not the wrappers: a copy into the world, which can replace nothing of the palettes whose
  // names it makes fresh, costs the same however many nodes scripts hold.
  std::vector<WrappedEntry> entries;
  for (const Family3d family : kWrappedPalettes) {
    Ref<QLXPalette> held;
    if (!(palettes & (1u << FamilyPalette(family))) || failed(palette(family, held))) continue;
    uint32_t id = 0;
    for (QLXRESULT step = held->First(&id); !qlxFailed(step) && step != qlx::kPaletteEnd; step = held->Next(&id)) {
      Ref<QLXUnknown> object;
      if (qlxFailed(held->GetResourcePtr(id, &object))) continue;
      const Ref<QLXMarker> marker = qlxQuery<QLXMarker>(object.get());
      if (!marker || !WrapperOf(*marker)) continue;
      WrappedEntry entry{marker, {}, family == Family3d::ModelResources};
      if (entry.resource) entry.resource = qlxSucceeded(held->GetName(id, &entry.resourceName));
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

void CZun3dWorld::detachLeft(std::span<const WrappedEntry> entries) {
  Ref<QLXPalette> resources;
  if (failed(palette(Family3d::ModelResources, resources))) resources = nullptr;
  for (const WrappedEntry& entry : entries) {
    QLXMarker& object = *entry.object;
    if (heldInPalette(*graph_, object)) continue;
    uint32_t id = 0;
    Ref<QLXUnknown> held;
    const Ref<QLXMarker> replacement = entry.resource && resources &&
                                               qlxSucceeded(resources->Find(entry.resourceName, &id)) &&
                                               qlxSucceeded(resources->GetResourcePtr(id, &held))
                                           ? qlxQuery<QLXMarker>(held.get())
                                           : nullptr;
    World3dWrapper* const wrapper = WrapperOf(object);
    if (replacement && wrapper && !WrapperOf(*replacement) && wrapper->placeInWorld < wrappers_.size() &&
        wrappers_[wrapper->placeInWorld].wrapper.get() == wrapper && wrapper->takeOver(*replacement)) {
      object.SetUserData(nullptr);
      replacement->SetUserData(wrapper);
      wrappers_[wrapper->placeInWorld].object = replacement;
      continue;
    }
    detachWrapper(object);
  }
}

// A file joined to the world may put an object of its own in the place of one of the same name, as a model resource
// that it builds anew: a script's handle of the old one goes on with the new one when it is of the same kind, as the
// handles of the shaders and models that a file fills go on, and is gone from the world otherwise, as if deleted.
std::vector<CZun3dWorld::WrappedParam> CZun3dWorld::wrappedParams() {
  std::vector<WrappedParam> params;
  Ref<QLXPalette> nodes;
  if (failed(palette(Family3d::Models, nodes))) return params;
  uint32_t id = 0;
  for (QLXRESULT step = nodes->First(&id); !qlxFailed(step) && step != qlx::kPaletteEnd; step = nodes->Next(&id)) {
    Ref<QLXUnknown> object;
    if (qlxFailed(nodes->GetResourcePtr(id, &object))) continue;
    const Ref<QLXModel> model = qlxQuery<QLXModel>(object.get());
    if (!model) continue;
    for (Ref<QLXModifierParam> param = model->GetModifierParams(); param; param = param->GetNext()) {
      if (WrapperOf(*param)) params.push_back({model, param});
    }
  }
  return params;
}

void CZun3dWorld::detachLeftParams(std::span<const WrappedParam> params) {
  for (const WrappedParam& held : params) {
    bool kept = false;
    if (heldInPalette(*graph_, *held.model)) {
      for (Ref<QLXModifierParam> param = held.model->GetModifierParams(); param && !kept; param = param->GetNext()) {
        kept = param == held.param;
      }
    }
    if (!kept) detachWrapper(*held.param);
  }
}

ZunResult CZun3dWorld::read(QLXReadBuffer& file, bool uniqueNames, const WorldCopyNaming& naming) {
  if (!graph_) return kErr3dGone;
  const std::vector<WrappedEntry> entries = wrappedEntries(uniqueNames ? naming.shared : ~0u);
  // A model that a joined file names takes its modifiers' parameters from the file: those that scripts held of the
  // old ones are gone, as a removed modifier's are. A copy, whose names are fresh, fills no model of the world.
  const std::vector<WrappedParam> params = uniqueNames ? std::vector<WrappedParam>() : wrappedParams();
  if (nestedLoad_) nestedLoad_(true);
  const ZunResult loaded = loadWorldFile(*services_, file, uniqueNames, naming);
  if (nestedLoad_) nestedLoad_(false);
  if (graph_) detachLeft(entries);
  if (graph_) detachLeftParams(params);
  return loaded;
}

ZunResult CZun3dWorld::replace(QLXReadBuffer& file, bool uniqueNames) {
  if (!graph_) return kErr3dGone;
  ZunResult loaded = kOk;
  const ZunResult reset = this->reset(false, [&](QLXCoreServices& services) {
    loaded = loadWorldFile(services, file, uniqueNames, {});
    return failed(loaded) ? qlx::kFailed : qlx::kOk;
  });
  return failed(loaded) ? loaded : reset;
}

}  // namespace ruvi
