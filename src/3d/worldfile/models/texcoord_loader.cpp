#include "3d/worldfile/models/texcoord_loader.h"

#include <vector>

#include "3d/base/blocks/block_types.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/multires/updates_group.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/modifiers/modifier.h"
#include "3d/scene/palette/palette.h"

namespace ruvi {

namespace {

constexpr uint32_t kModelResources = uint32_t(QLXPaletteType::ModelResources);

// Reads `count` (u, v) pairs, into `pairs` when it is given; a count beyond the block fails once the bits run out.
QLXRESULT readPairs(CQLXBitStream& in, uint32_t count, std::vector<float>* pairs) {
  for (uint32_t i = 0; i < count; ++i) {
    float u = 0, v = 0;
    QLX_TRY(in.ReadF32(&u));
    QLX_TRY(in.ReadF32(&v));
    if (in.PastEnd()) return qlx::kBadFileData;
    if (pairs) {
      pairs->push_back(u);
      pairs->push_back(v);
    }
  }
  return qlx::kOk;
}

}  // namespace

QLXRESULT CQLXModelTexCoordLoader::Initialize(QLXCoreServices* services) {
  if (!services) return qlx::kNullPointer;
  if (services_) return qlx::kWrongState;
  services_ = services;
  return qlx::kOk;
}

QLXRESULT CQLXModelTexCoordLoader::QueueBlock(QLXDataBlock* block) {
  if (!block) return qlx::kNullPointer;
  if (!services_) return qlx::kNotInitialised;
  uint32_t type = 0;
  block->GetBlockType(&type);
  (type == block::kTexCoordsSecond ? layers_ : saved_).push_back({block});
  return qlx::kOk;
}

QLXRESULT CQLXModelTexCoordLoader::Process() {
  if (!services_) return qlx::kNotInitialised;
  // Saved coordinates of a resource that the file does not hold, or that has no mesh, only go unused: the load goes
  // on without them. Layer coordinates of such a resource, and any block that is damaged, fail the load.
  const QLXRESULT saved = pass(saved_, &CQLXModelTexCoordLoader::readSaved);
  const QLXRESULT layers = pass(layers_, &CQLXModelTexCoordLoader::readLayers);
  return qlxFailed(saved) && saved != qlx::kFailed ? saved : layers;
}

QLXRESULT CQLXModelTexCoordLoader::pass(std::deque<Queued>& queue, Reader reader) {
  for (Queued& queued : queue) {
    if (queued.resource) {
      // A block read whole with no layer flags has nothing to store again.
      if (queued.flags.empty()) continue;
      const Ref<QLXModelData> data = queued.resource->GetInput();
      std::vector<QLXRenderRecord>* records = nullptr;
      if (data) QLX_TRY(data->GetRenderRecords(&records));
      for (const Flag& flag : queued.flags) {
        if (records && flag.mesh < records->size()) (*records)[flag.mesh].layerChanged[flag.layer] = flag.value;
      }
      continue;
    }
    // The world is asked for its palette once, when a block first has to be read.
    if (!palette_) {
      Ref<QLXSceneGraph> graph;
      QLX_TRY(services_->GetSceneGraph(&graph));
      QLX_TRY(graph->GetPalette(kModelResources, &palette_));
      services_->GetLanguageTools(&converter_);
    }
    QLXPalette* palette = palette_.get();
    CQLXBitStream in;
    in.SetNameMap(converter_.get());
    std::string name;
    if (!queued.named) {
      QLX_TRY(in.SetDataBlock(queued.block.get()));
      QLX_TRY(in.ReadString(&name));
      if (nameMap_) {
        if (CQLXNameMapTable* table = nameMap_->GetTable(kModelResources)) QLX_TRY(table->MapName(&name));
      }
      queued.name = name;
      queued.named = true;
    }
    if (queued.id == 0 && qlxFailed(palette->Find(queued.name, &queued.id))) return qlx::kFailed;
    // A block waits through many passes for its mesh; the palette's object is asked for its interface only when
    // the entry holds another.
    Ref<QLXUnknown> held;
    QLX_TRY(palette->GetResourcePtr(queued.id, &held));
    if (held != queued.found) {
      queued.found = held;
      queued.waiting = qlxQuery<QLXModifier>(held.get());
    }
    if (held && !queued.waiting) return qlx::kNotSupported;
    const Ref<QLXModifier> resource = queued.waiting;
    const Ref<QLXModelData> data = resource ? resource->GetInput() : nullptr;
    if (!data) return qlx::kFailed;
    // Coordinates of a mesh still streaming in would be overwritten by the vertices that follow.
    QLXUpdatesGroup* updates = nullptr;
    data->GetUpdatesGroup(&updates);
    if (updates && updates->availableResolution < updates->finalResolution) continue;
    QLX_TRY(in.SetDataBlock(queued.block.get()));
    QLX_TRY(in.ReadString(&name));
    QLX_TRY((this->*reader)(in, *data, queued));
    queued.resource = resource;
    queued.found = nullptr;
    queued.waiting = nullptr;
  }
  return qlx::kOk;
}

QLXRESULT CQLXModelTexCoordLoader::readSaved(CQLXBitStream& in, QLXModelData& data, Queued&) {
  std::vector<QLXRenderRecord>* records = nullptr;
  QLX_TRY(data.GetRenderRecords(&records));
  uint32_t meshCount = 0;
  QLX_TRY(in.ReadU32(&meshCount));
  for (uint32_t i = 0; i < meshCount; ++i) {
    uint32_t count = 0;
    QLX_TRY(in.ReadU32(&count));
    if (in.PastEnd()) return qlx::kBadFileData;
    QLXRenderRecord* record = i < records->size() ? &(*records)[i] : nullptr;
    if (count == 0 || !record || !record->authoredCoordinates.empty()) {
      QLX_TRY(readPairs(in, count, nullptr));
      continue;
    }
    std::vector<float> pairs;
    QLX_TRY(readPairs(in, count, &pairs));
    record->authoredCoordinates = std::move(pairs);
    record->vertexCount = int32_t(count);
  }
  return qlx::kOk;
}

QLXRESULT CQLXModelTexCoordLoader::readLayers(CQLXBitStream& in, QLXModelData& data, Queued& queued) {
  std::vector<QLXRenderRecord>* records = nullptr;
  QLX_TRY(data.GetRenderRecords(&records));
  QLXMeshGroup* group = nullptr;
  data.GetMeshGroup(&group);
  uint32_t meshCount = 0;
  QLX_TRY(in.ReadU32(&meshCount));
  for (uint32_t i = 0; i < meshCount; ++i) {
    QLXMesh* mesh = group ? group->GetMesh(i) : nullptr;
    if (!mesh) return qlx::kFailed;
    uint32_t layers = 0, count = 0;
    QLX_TRY(in.ReadU32(&layers));
    QLX_TRY(in.ReadU32(&count));
    QLXRenderRecord* record = i < records->size() ? &(*records)[i] : nullptr;
    for (uint32_t layer = 0; layer < layers; ++layer) {
      uint8_t flag = 0;
      QLX_TRY(in.ReadU8(&flag));
      if (in.PastEnd()) return qlx::kBadFileData;
      const bool kept = record && layer < kQlxTextureLayers;
      if (kept) {
        record->layerChanged[layer] = flag;
        queued.flags.push_back({i, layer, flag});
      }
      if (count == 0 || !kept || !record->layerCoordinates[layer].empty()) {
        QLX_TRY(readPairs(in, count, nullptr));
        continue;
      }
      std::vector<float> pairs;
      QLX_TRY(readPairs(in, count, &pairs));
      QLXVector2Iter coordinates;
      mesh->GetTexCoordIter(coordinates, layer);
      for (uint32_t v = 0; v < count; ++v) {
        if (QLXVector2* uv = coordinates.Index(v)) *uv = {pairs[2 * v], pairs[2 * v + 1]};
      }
      record->layerCoordinates[layer] = std::move(pairs);
    }
  }
  return qlx::kOk;
}

}  // namespace ruvi
