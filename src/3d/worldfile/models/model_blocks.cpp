#include "3d/worldfile/models/model_blocks.h"

#include <algorithm>
#include <vector>

#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/animation/skeleton/skeleton_param.h"
#include "3d/geometry/deform/deform_modifier.h"
#include "3d/geometry/particles/particle_generator.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/layout/vertex_layout.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/model_resource.h"
#include "3d/scene/palette/palette.h"

namespace ruvi {

namespace {

constexpr uint32_t kPalette = uint32_t(QLXPaletteType::ModelResources);
// The script's names of the particle blends that are not the one an emitter's block comes back with.
constexpr const char* kParticleBlendNames[] = {"#replace", "#add", "#multiply"};

// Only entries that hold a node can hold a model: those that deleted nodes leave with a name are passed by.
std::vector<uint32_t> nodeIds(QLXPalette& nodes) {
  if (const auto* plain = dynamic_cast<const CQLXPalette*>(&nodes)) return plain->heldIds();
  std::vector<uint32_t> ids;
  uint32_t id = 0;
  for (QLXRESULT step = nodes.First(&id); qlxSucceeded(step) && step != qlx::kPaletteEnd; step = nodes.Next(&id)) {
    ids.push_back(id);
  }
  return ids;
}

// Whether a mesh of the resource carries diffuse or specular colours.
bool hasVertexColours(QLXModifier& resource) {
  const Ref<QLXModelData> data = resource.GetInput();
  QLXMeshGroup* group = nullptr;
  if (!data || qlxFailed(data->GetMeshGroup(&group)) || !group) return false;
  for (uint32_t k = 0; k < group->GetNumMeshes(); ++k) {
    const QLXMesh* mesh = group->GetMesh(k);
    if (mesh && (mesh->GetAttributes() & (vertex::kDiffuse | vertex::kSpecular))) return true;
  }
  return false;
}

// The models of the world that wear the resource; overlays and backdrops wear their view's own plane.
QLXRESULT modelsUsing(QLXSceneGraph& graph, uint32_t resourceId, std::vector<Ref<QLXModel>>* out) {
  Ref<QLXPalette> nodes;
  if (const QLXRESULT found = graph.GetPalette(uint32_t(QLXPaletteType::Nodes), &nodes); qlxFailed(found)) {
    return found;
  }
  for (const uint32_t id : nodeIds(*nodes)) {
    Ref<QLXUnknown> held;
    nodes->GetResourcePtr(id, &held);
    Ref<QLXModel> model = qlxQuery<QLXModel>(held.get());
    uint32_t used = 0;
    if (!model || model->IsLayerItemModel() || qlxFailed(model->GetResourceId(&used)) || used != resourceId) continue;
    out->push_back(std::move(model));
  }
  return qlx::kOk;
}

// A resource that changed may carry another skeleton: the players of the models that use it follow it.
QLXRESULT rebindSkeletonPlayers(QLXSceneGraph& graph, uint32_t resourceId, QLXModifier& resource) {
  Ref<QLXModifier> skeleton;
  for (Ref<QLXModifier> member = &resource; member && !skeleton; member = member->GetNextModifier()) {
    if (qlxQuery<CQLXSkeletonModifier>(member.get())) skeleton = member;
  }
  std::vector<Ref<QLXModel>> models;
  if (const QLXRESULT found = modelsUsing(graph, resourceId, &models); qlxFailed(found)) return found;
  for (const Ref<QLXModel>& model : models) {
    for (Ref<QLXModifierParam> param = model->GetModifierParams(); param; param = param->GetNext()) {
      if (!qlxQuery<CQLXSkeletonModifierParam>(param.get())) continue;
      param->SetOwner(skeleton.get());
      break;
    }
  }
  return qlx::kOk;
}

// The models that name the resource, their shader lists looked up in its data while it is still theirs.
QLXRESULT modelsOfResource(QLXSceneGraph& graph, uint32_t resourceId, std::vector<Ref<QLXModel>>* out) {
  if (const QLXRESULT found = modelsUsing(graph, resourceId, out); qlxFailed(found)) return found;
  for (const Ref<QLXModel>& model : *out) {
    uint32_t list = 0;
    model->GetShaderListId(&list);
  }
  return qlx::kOk;
}

}  // namespace

QLXRESULT CQLXModelLoader::Initialize(QLXCoreServices* services) {
  if (!services) return qlx::kNullPointer;
  if (services_) return qlx::kWrongState;
  services_ = services;
  return qlx::kOk;
}

QLXRESULT CQLXModelLoader::QueueBlock(QLXDataBlock* block) {
  if (!block) return qlx::kNullPointer;
  if (!services_) return qlx::kNotInitialised;
  Ref<QLXNameConverter> converter;
  services_->GetLanguageTools(&converter);
  CQLXBitStream in;
  in.SetNameMap(converter.get());
  in.SetDataBlock(block);
  std::string name;
  if (const QLXRESULT read = in.ReadString(&name); qlxFailed(read)) return read;
  if (nameMap_) {
    if (CQLXNameMapTable* table = nameMap_->GetTable(kPalette)) {
      if (const QLXRESULT mapped = table->MapName(&name); qlxFailed(mapped)) return mapped;
    }
  }
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return decoders_[i]->QueueBlock(block);
  }
  const auto decoder = makeRef<CQLXModifierDecoder>();
  if (const QLXRESULT ready = decoder->Initialize(services_.get(), nameMap_.get()); qlxFailed(ready)) return ready;
  names_.push_back(std::move(name));
  decoders_.push_back(decoder);
  return decoder->QueueBlock(block);
}

QLXRESULT CQLXModelLoader::Process() {
  if (!services_) return qlx::kNotInitialised;
  // A file that arrives a little at a time asks at every step; with no decoder to go on, nothing is looked up.
  if (std::none_of(decoders_.begin(), decoders_.end(), [](const auto& decoder) { return decoder->HasWork(); }))
    return qlx::kOk;
  Ref<QLXSceneGraph> graph;
  if (const QLXRESULT found = services_->GetSceneGraph(&graph); qlxFailed(found)) return found;
  Ref<QLXPalette> palette;
  if (const QLXRESULT found = graph->GetPalette(kPalette, &palette); qlxFailed(found)) return found;
  QLXRESULT result = qlx::kOk;
  bool moreWork = false;
  for (size_t i = 0; i < decoders_.size(); ++i) {
    // A decoder with no new block and no stream to go on with has nothing to add, which saves the lookups of a
    // file that arrives a little at a time.
    if (!decoders_[i]->HasWork()) continue;
    uint32_t id = 0;
    bool store = false;
    Ref<QLXModifier> resource;
    if (qlxFailed(palette->Find(names_[i], &id))) {
      if (const QLXRESULT added = palette->Add(names_[i], &id); qlxFailed(added)) return added;
      store = true;
    } else {
      Ref<QLXUnknown> held;
      palette->GetResourcePtr(id, &held);
      resource = qlxQuery<QLXModifier>(held.get());
      if (!resource) store = true;
    }
    const Ref<QLXModifier> passed = resource;
    bool changed = false;
    result = decoders_[i]->Decode(&resource, &changed);
    if (qlxFailed(result)) return result;
    if (resource != passed) store = true;
    if (resource && store) {
      // The models of a resource that the file makes anew keep their shaders.
      std::vector<Ref<QLXModel>> models;
      const Ref<QLXModelData> replaced = passed && passed != resource ? passed->GetInput() : nullptr;
      if (replaced) {
        if (const QLXRESULT found = modelsOfResource(*graph, id, &models); qlxFailed(found)) return found;
      }
      QLXUnknown* object = static_cast<QLXMarker*>(resource.get());
      const QLXRESULT stored = id == 0 ? palette->SetDefaultResourcePtr(object) : palette->SetResourcePtr(id, object);
      if (qlxFailed(stored)) return stored;
      for (const Ref<QLXModel>& model : models) model->ResourceReplaced(*replaced);
    }
    if (changed && resource) {
      if (const QLXRESULT bound = rebindSkeletonPlayers(*graph, id, *resource); qlxFailed(bound)) return bound;
    }
    moreWork = moreWork || result == qlx::kMoreWork;
  }
  return moreWork ? qlx::kMoreWork : result;
}

QLXRESULT CQLXWriterModel::Initialize(QLXCoreServices* services) {
  if (!services) return qlx::kNullPointer;
  services_ = services;
  return qlx::kOk;
}

QLXRESULT CQLXWriterModel::Encode(QLXUnknown* object, const std::string& name) {
  if (!object) return qlx::kNullPointer;
  const Ref<QLXModifier> head = qlxQuery<QLXModifier>(object);
  if (!head) return qlx::kNotSupported;
  const auto encoder = makeRef<CQLXModifierEncoder>();
  if (const QLXRESULT set = encoder->SetObject(head.get(), name); qlxFailed(set)) return set;
  if (qualitySet_) encoder->SetQualityFactor(quality_);
  encoder->SetKeepMeshes(keepMeshes_);
  Ref<QLXSceneGraph> graph;
  Ref<QLXPalette> nodes;
  if (markedNodesOnly_ && !qlxFailed(services_->GetSceneGraph(&graph)) &&
      !qlxFailed(graph->GetPalette(uint32_t(QLXPaletteType::Nodes), &nodes))) {
    encoder->SetMarkedNodesOnly(nodes);
  }
  encoders_.push_back(encoder);
  // A mesh-deform block names its modifier only. A generator's meshes are built again from its settings, so what the
  // modifier changed in them is lost; a progressive mesh is written from the meshes as they stand, changes and added
  // texture layers and all, and only its vertex colours, which its blocks have no field for, stay behind.
  const bool progressive = qlxQuery<QLXModelResource>(head.get()) != nullptr;
  for (Ref<QLXModifier> member = head->GetNextModifier(); member; member = member->GetNextModifier()) {
    const auto deform = qlxQuery<CQLXDeformModifier>(member.get());
    if (!deform || !deform->Edited()) continue;
    if (!progressive) {
      leftOut_.push_back("what the meshDeform modifier changed in the meshes of model resource \"" + name + "\"");
    } else if (hasVertexColours(*head)) {
      leftOut_.push_back("every vertex colour of model resource \"" + name + "\"");
    }
  }
  // An emitter's block has no field for how its particles blend: they come back blended by their alpha.
  uint32_t blend = particle::kBlendAlpha;
  const auto particles = qlxQuery<CQLXParticleGenerator>(head.get());
  if (particles && qlxSucceeded(particles->GetBlendValue(&blend)) && blend < std::size(kParticleBlendNames)) {
    leftOut_.push_back(std::string("the blendFunction ") + kParticleBlendNames[blend] + " of particle \"" + name +
                       "\" (it comes back #blend)");
  }
  return qlx::kOk;
}

QLXRESULT CQLXWriterModel::GetNextBlock(Ref<QLXDataBlock>* out) {
  if (!out) return qlx::kNullPointer;
  *out = nullptr;
  for (size_t i = 0; i < encoders_.size();) {
    bool done = false;
    if (const QLXRESULT asked = encoders_[i]->IsDone(&done); qlxFailed(asked)) return asked;
    if (!done) {
      ++i;
      continue;
    }
    encoders_.erase(encoders_.begin() + ptrdiff_t(i));
    if (i < cursor_) --cursor_;
  }
  if (cursor_ >= encoders_.size()) cursor_ = 0;
  if (encoders_.empty()) return qlx::kWriterComplete;
  const QLXRESULT taken = encoders_[cursor_]->GetNextBlock(out);
  if (qlxFailed(taken)) return taken;
  cursor_ = (cursor_ + 1) % encoders_.size();
  return taken;
}

}  // namespace ruvi
