#include "3d/worldfile/manager/write_manager.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "3d/animation/mixer/mixer_construct.h"
#include "3d/base/blocks/bit_stream.h"
#include "3d/base/blocks/block_types.h"
#include "3d/base/marker.h"
#include "3d/render/effects/effect_constants.h"
#include "3d/render/shaders/material_resource.h"
#include "3d/render/textures/texture_object.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/nodes/node.h"
#include "3d/scene/palette/palette.h"
#include "3d/worldfile/blocks/motion_blocks.h"
#include "3d/worldfile/blocks/node_blocks.h"
#include "3d/worldfile/blocks/shader_blocks.h"
#include "3d/worldfile/blocks/texture_blocks.h"
#include "3d/worldfile/layout/block_writer.h"
#include "3d/worldfile/layout/priority_queue.h"
#include "3d/worldfile/models/model_blocks.h"

namespace ruvi {

namespace {

// The text encoding that every file declares: the names are as the engine keeps them.
constexpr uint8_t kWrittenEncodingKind = 2;

using HandOut = std::function<QLXRESULT(Ref<QLXDataBlock>*)>;

// A shader that a script deletes leaves the material it was made with under its name, so that a shader made again
// under that name draws with it. Meanwhile no shader of the world draws with it, and a file holds only what the world
// draws with: such a material is left out, as the shader's name is.
struct ShaderMaterials {
  Ref<QLXPalette> shaders;
  std::vector<Ref<QLXMaterialResource>> drawnWith;

  explicit ShaderMaterials(QLXSceneGraph& graph) {
    if (qlxFailed(graph.GetPalette(uint32_t(QLXPaletteType::Shaders), &shaders))) return;
    uint32_t id = 0;
    for (QLXRESULT step = shaders->First(&id); !qlxFailed(step) && step != qlx::kPaletteEnd;
         step = shaders->Next(&id)) {
      Ref<QLXShader> shader;
      if (!qlxFailed(shaders->GetResourcePtr(id, &shader)) && shader) {
        if (Ref<QLXMaterialResource> material = qlxShaderMaterial(shader.get())) drawnWith.push_back(material);
      }
    }
  }

  bool leftByDeletedShader(QLXUnknown& object, const std::string& name) const {
    const Ref<QLXMaterialResource> material = qlxQuery<QLXMaterialResource>(&object);
    uint32_t namesake = 0;
    Ref<QLXUnknown> held;
    if (!material || !shaders || qlxFailed(shaders->Find(name, &namesake)) ||
        (!qlxFailed(shaders->GetResourcePtr(namesake, &held)) && held)) {
      return false;
    }
    return std::find(drawnWith.begin(), drawnWith.end(), material) == drawnWith.end();
  }
};

// Takes a block at a time from each in turn into the queue, until every one has handed out its last.
QLXRESULT takeInTurns(CQLXBlockPriorityQueue& queue, std::vector<HandOut> turns) {
  while (!turns.empty()) {
    for (auto it = turns.begin(); it != turns.end();) {
      Ref<QLXDataBlock> block;
      const QLXRESULT taken = (*it)(&block);
      if (qlxFailed(taken)) return taken;
      if (block) {
        if (const QLXRESULT added = queue.AppendBlock(block.get()); qlxFailed(added)) return added;
      }
      it = taken == qlx::kWriterComplete ? turns.erase(it) : it + 1;
    }
  }
  return qlx::kOk;
}

// A reader appends each node to its parent in the order of the blocks, so siblings take the places of their entries
// in the order in which they stand under their parent: a world read back, or a copy of a node, keeps the order of
// its children. Nodes of other parents keep their places, and a world whose children were added in the order of
// their entries is written as before.
void keepSiblingOrder(QLXPalette& entries, std::vector<uint32_t>& ids) {
  std::map<QLXNode*, std::vector<size_t>> byParent;
  for (size_t at = 0; at < ids.size(); ++at) {
    Ref<QLXNode> node;
    QLXNode* parent = nullptr;
    if (qlxFailed(entries.GetResourcePtr(ids[at], &node)) || !node || qlxFailed(node->GetParent(&parent)) || !parent)
      continue;
    byParent[parent].push_back(at);
  }
  for (auto& [parent, places] : byParent) {
    if (places.size() < 2) continue;
    std::map<const QLXNode*, size_t> standing;
    QLXNode* child = nullptr;
    parent->GetFirstChild(&child);
    for (size_t index = 0; child; ++index) {
      standing[child] = index;
      if (qlxFailed(child->GetNextSibling(&child))) break;
    }
    std::vector<std::pair<size_t, uint32_t>> siblings;
    for (const size_t at : places) {
      Ref<QLXNode> node;
      entries.GetResourcePtr(ids[at], &node);
      const auto found = standing.find(node.get());
      siblings.emplace_back(found == standing.end() ? standing.size() : found->second, ids[at]);
    }
    std::stable_sort(siblings.begin(), siblings.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < places.size(); ++i) ids[places[i]] = siblings[i].second;
  }
}

}  // namespace

QLXRESULT CQLXWriteManager::Initialize(QLXCoreServices* services) {
  mode_ = 0;
  if (!services) return qlx::kNullPointer;
  if (services_) return qlx::kWrongState;
  for (size_t kind = 0; kind < kQlxWriterKinds; ++kind) {
    writers_[kind] = qlxMakeWriter(QLXWriterKind(kind));
    if (writers_[kind]) {
      if (const QLXRESULT ready = writers_[kind]->Initialize(services); qlxFailed(ready)) return ready;
    }
  }
  services_ = services;
  return qlx::kOk;
}

QLXRESULT CQLXWriteManager::SetQualityFactor(uint32_t value, uint32_t flags) {
  const auto give = [value](QLXWriter* target) {
    if (const Ref<QLXQualityFactor> quality = qlxQuery<QLXQualityFactor>(target)) quality->SetQualityFactor(value);
  };
  if (flags & savequality::kMotions) give(writer(QLXWriterKind::Motion));
  if (flags & savequality::kModels) give(writer(QLXWriterKind::Model));
  return qlx::kOk;
}

void CQLXWriteManager::SetCopyOfMarked(bool copy) {
  if (auto* models = dynamic_cast<CQLXWriterModel*>(writer(QLXWriterKind::Model))) models->SetMarkedNodesOnly(copy);
}

void CQLXWriteManager::SetKeepWorld(bool keep) {
  if (auto* models = dynamic_cast<CQLXWriterModel*>(writer(QLXWriterKind::Model))) models->SetKeepMeshes(keep);
  if (auto* motions = dynamic_cast<CQLXWriterMotion*>(writer(QLXWriterKind::Motion))) motions->SetKeepKeys(keep);
}

void CQLXWriteManager::SetUserPropertySource(QLXUserPropertySource source) {
  if (auto* nodes = dynamic_cast<CQLXWriterNode*>(writer(QLXWriterKind::Node))) {
    nodes->SetUserPropertySource(std::move(source));
  }
}

QLXRESULT CQLXWriteManager::writePalette(QLXSceneGraph& graph, uint32_t palette, QLXWriterKind kind) {
  QLXWriter* target = writer(kind);
  if (!target) return qlx::kOk;
  Ref<QLXPalette> entries;
  if (const QLXRESULT found = graph.GetPalette(palette, &entries); qlxFailed(found)) return found;
  // Entries left only with a name hold nothing to write: the palette's own walk of the others passes them by.
  std::vector<uint32_t> ids;
  if (const auto* plain = dynamic_cast<const CQLXPalette*>(entries.get())) {
    // Only marked objects are written: where the mark found fewer objects than the palette holds, their entries are
    // all that need a look, in the palette's order.
    const auto marked = graph.MarkedNow();
    if (!unmarked_ && marked.size() < plain->heldCount()) {
      for (const QLXUnknown* object : marked) plain->appendIdsHolding(object, ids);
      std::sort(ids.begin(), ids.end());
      ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    } else {
      ids = plain->heldIds();
    }
  } else {
    uint32_t id = 0;
    for (QLXRESULT step = entries->First(&id); step != qlx::kPaletteEnd; step = entries->Next(&id)) {
      if (qlxFailed(step)) return step;
      ids.push_back(id);
    }
  }
  if (kind == QLXWriterKind::Node) keepSiblingOrder(*entries, ids);
  std::optional<ShaderMaterials> materials;
  if (kind == QLXWriterKind::Material) materials.emplace(graph);
  for (const uint32_t id : ids) {
    const bool defaultEntry = id == 0;
    if (defaultEntry && (mode_ != kQlxWriteEverything || kind == QLXWriterKind::Motion)) continue;
    Ref<QLXUnknown> object;
    const QLXRESULT got = entries->GetResourcePtr(id, &object);
    if (got == qlx::kPaletteEntryEmpty) continue;
    if (qlxFailed(got)) return got;
    const Ref<QLXMarker> marker = qlxQuery<QLXMarker>(object);
    bool marked = false;
    if (!marker || (!unmarked_ && (qlxFailed(marker->Marked(&marked)) || !marked))) continue;
    std::string name;
    entries->GetName(id, &name);
    if (materials && materials->leftByDeletedShader(*object, name)) continue;
    QLXRESULT encoded = target->Encode(object.get(), name);
    // The default texture keeps its settings even when its image cannot be written.
    auto* textures = dynamic_cast<CQLXWriterTexture*>(target);
    const Ref<QLXTextureObject> texture = qlxQuery<QLXTextureObject>(object);
    if (qlxFailed(encoded) && defaultEntry && textures && texture) encoded = textures->EncodeOptions(*texture, name);
    if (qlxFailed(encoded) && encoded != qlx::kPaletteEntryEmpty) return encoded;
  }
  return qlx::kOk;
}

QLXRESULT CQLXWriteManager::Write(QLXWriteBuffer* buffer, uint32_t palettes) {
  if (!buffer) return qlx::kNullPointer;
  if (!services_) return qlx::kNotInitialised;
  Ref<QLXSceneGraph> graph;
  if (const QLXRESULT found = services_->GetSceneGraph(&graph); qlxFailed(found)) return found;
  const auto output = makeRef<CQLXBlockWriter>();
  if (const QLXRESULT opened = output->Open(buffer); qlxFailed(opened)) return opened;
  CQLXBlockPriorityQueue queue;

  struct Pass {
    uint32_t flag;
    QLXPaletteType palette;
    QLXWriterKind kind;
  };
  static constexpr Pass kPasses[] = {
      {savepalette::kMaterials, QLXPaletteType::Materials, QLXWriterKind::Material},
      {savepalette::kTextures, QLXPaletteType::Textures, QLXWriterKind::Texture},
      {savepalette::kShaders, QLXPaletteType::Shaders, QLXWriterKind::Shader},
      {savepalette::kMotions, QLXPaletteType::Motions, QLXWriterKind::Motion},
      {savepalette::kLightResources, QLXPaletteType::LightResources, QLXWriterKind::Light},
      {savepalette::kModelResources, QLXPaletteType::ModelResources, QLXWriterKind::Model},
      {savepalette::kNodes, QLXPaletteType::Nodes, QLXWriterKind::Node},
  };
  mixersLeftOut_.clear();
  if (palettes & savepalette::kMotions) noteMixersLeftOut(*graph);
  for (const Pass& pass : kPasses) {
    if (!(palettes & pass.flag)) continue;
    // A save that cannot write the geometry reports it, so that a world is not saved without it unknowingly.
    if (const QLXRESULT written = writePalette(*graph, uint32_t(pass.palette), pass.kind); qlxFailed(written)) {
      return written;
    }
  }

  if (const QLXRESULT queued = queueBlocks(queue); qlxFailed(queued)) return queued;

  std::vector<Ref<QLXDataBlock>> written;
  for (;;) {
    Ref<QLXDataBlock> block;
    const QLXRESULT taken = queue.GetNextBlock(&block);
    if (taken == qlx::kQueueEmpty) break;
    if (qlxFailed(taken)) return taken;
    if (const QLXRESULT put = output->WriteBlock(block.get()); qlxFailed(put)) return put;
    written.push_back(block);
    if (taken == qlx::kLastBlock) break;
  }
  if (mode_ == kQlxWriteEverything && keep_) {
    Ref<QLXDataBlockQueue> kept;
    services_->GetDataBlockQueue(&kept);
    if (kept) {
      kept->Clear();
      for (const Ref<QLXDataBlock>& block : written) kept->AppendBlock(block.get());
    }
  }
  return qlx::kOk;
}

std::vector<std::string> CQLXWriteManager::LeftOut() const {
  const auto* shaders = dynamic_cast<const CQLXWriterShader*>(writer(QLXWriterKind::Shader));
  const auto* textures = dynamic_cast<const CQLXWriterTexture*>(writer(QLXWriterKind::Texture));
  const auto* nodes = dynamic_cast<const CQLXWriterNode*>(writer(QLXWriterKind::Node));
  const auto* models = dynamic_cast<const CQLXWriterModel*>(writer(QLXWriterKind::Model));
  std::vector<std::string> leftOut = shaders ? shaders->LeftOut() : std::vector<std::string>{};
  if (textures) leftOut.insert(leftOut.end(), textures->LeftOut().begin(), textures->LeftOut().end());
  if (nodes) leftOut.insert(leftOut.end(), nodes->LeftOut().begin(), nodes->LeftOut().end());
  if (models) leftOut.insert(leftOut.end(), models->LeftOut().begin(), models->LeftOut().end());
  leftOut.insert(leftOut.end(), mixersLeftOut_.begin(), mixersLeftOut_.end());
  return leftOut;
}

// A motion block carries a motion's keys, and its reader makes the mixer of the motion's name again; a mixer that
// plays no motion of its own, as scripts make one to map others into, has no block to travel in.
void CQLXWriteManager::noteMixersLeftOut(QLXSceneGraph& graph) {
  Ref<QLXPalette> mixers;
  if (qlxFailed(graph.GetPalette(uint32_t(QLXPaletteType::Mixers), &mixers))) return;
  uint32_t id = 0;
  for (QLXRESULT step = mixers->First(&id); !qlxFailed(step) && step != qlx::kPaletteEnd; step = mixers->Next(&id)) {
    Ref<QLXUnknown> object;
    if (id == 0 || qlxFailed(mixers->GetResourcePtr(id, &object))) continue;
    const Ref<QLXMixerConstruct> mixer = qlxQuery<QLXMixerConstruct>(object);
    bool marked = false;
    if (!mixer || mixer->GetMotionResource() || (!unmarked_ && (qlxFailed(mixer->Marked(&marked)) || !marked))) {
      continue;
    }
    std::string name;
    mixers->GetName(id, &name);
    mixersLeftOut_.push_back("the motion \"" + name + "\"");
  }
}

QLXRESULT CQLXWriteManager::queueBlocks(CQLXBlockPriorityQueue& queue) const {
  CQLXBitStream encoding;
  encoding.WriteU8(kWrittenEncodingKind);
  encoding.WriteU16(0);
  Ref<QLXDataBlock> encodingBlock;
  if (const QLXRESULT made = encoding.GetDataBlock(&encodingBlock); qlxFailed(made)) return made;
  encodingBlock->SetBlockType(block::kTextEncoding);
  encodingBlock->SetPriority(0);
  queue.AppendBlock(encodingBlock.get());

  const auto handOut = [](QLXWriter* from) -> HandOut {
    return [from](Ref<QLXDataBlock>* out) { return from->GetNextBlock(out); };
  };
  for (const QLXWriterKind kind :
       {QLXWriterKind::Node, QLXWriterKind::Light, QLXWriterKind::Material, QLXWriterKind::Shader}) {
    if (QLXWriter* each = writer(kind)) {
      if (const QLXRESULT drained = takeInTurns(queue, {handOut(each)}); qlxFailed(drained)) return drained;
    }
  }
  // Geometry, texture images, texture options and motions are interleaved a block at a time.
  std::vector<HandOut> turns;
  if (QLXWriter* models = writer(QLXWriterKind::Model)) turns.push_back(handOut(models));
  if (QLXWriter* textures = writer(QLXWriterKind::Texture)) turns.push_back(handOut(textures));
  if (auto* textures = dynamic_cast<CQLXWriterTexture*>(writer(QLXWriterKind::Texture))) {
    turns.push_back([textures](Ref<QLXDataBlock>* out) { return textures->GetNextOptionBlock(out); });
  }
  if (QLXWriter* motions = writer(QLXWriterKind::Motion)) turns.push_back(handOut(motions));
  if (const QLXRESULT interleaved = takeInTurns(queue, std::move(turns)); qlxFailed(interleaved)) return interleaved;
  QLXWriter* misc = writer(QLXWriterKind::Misc);
  return misc ? takeInTurns(queue, {handOut(misc)}) : qlx::kOk;
}

}  // namespace ruvi
