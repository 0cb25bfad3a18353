/*
 * Holds one world's shared objects: a palette for each object type, given named defaults, and a
 * linked list of the nodes in the world. Initialize makes the palettes, then the defaults, and
 * then opens GetPalette. Marking and setting priority go through eachObject, which walks palette
 * by palette. A mark is a stamp compared with a current counter, so unmarking the world normally
 * costs one increment and no walk. On destruction the nodes are told first and the core services
 * are released last.
 */
#include "3d/scene/graph/scene_graph.h"

#include "3d/base/exact_cast.h"
#include "3d/scene/core/engine_factory.h"
#include "3d/scene/core/services.h"
#include "3d/scene/lights/light_resource.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/style.h"
#include "3d/scene/modifiers/modifier.h"
#include "3d/scene/nodes/group.h"
#include "3d/scene/nodes/watch.h"

namespace ruvi {

namespace {
constexpr uint32_t kPaletteSize = 10;
constexpr uint32_t kPaletteGrowth = 0;  // doubling
}  // namespace

CQLXSceneGraph::~CQLXSceneGraph() {
  // Nodes let go of their world before the palettes that hold them go.
  const auto* self = static_cast<const QLXSceneGraph*>(this);
  // ObjectDestroyed may itself take the node off the list; if it is still the head afterwards it
  // is unlinked here, so the loop does not meet it again.
  while (CQLXNode* node = firstNode_) {
    node->ObjectDestroyed(self);
    if (firstNode_ == node) unlinkNode(*node);
  }
  qlxNotifyDestroyed(self);
  // The core services outlast the palettes, so GetCoreServices still answers while the palettes
  // let go of their objects.
  for (auto& palette : palettes_) palette.reset();
  meshFactory_.reset();
  particleShader_.reset();
  textureManager_.reset();
  coreServices_.reset();
}

// The node must not be on a list already: its links are overwritten without mending its old
// neighbours.
void CQLXSceneGraph::linkNode(CQLXNode& node) {
  node.graphPrevious_ = nullptr;
  node.graphNext_ = firstNode_;
  if (firstNode_) firstNode_->graphPrevious_ = &node;
  firstNode_ = &node;
}

// Clearing both links makes a second call harmless, as a node with no neighbours that is not the
// head changes nothing.
void CQLXSceneGraph::unlinkNode(CQLXNode& node) {
  if (node.graphPrevious_) {
    node.graphPrevious_->graphNext_ = node.graphNext_;
  } else if (firstNode_ == &node) {
    firstNode_ = node.graphNext_;
  }
  if (node.graphNext_) node.graphNext_->graphPrevious_ = node.graphPrevious_;
  node.graphPrevious_ = node.graphNext_ = nullptr;
}

// Refused until Initialize has finished, so the makers of the default objects cannot reach a
// palette this way.
QLXRESULT CQLXSceneGraph::GetPalette(uint32_t type, Ref<QLXPalette>* out) {
  if (!initialised_) return qlx::kNotInitialised;
  if (type >= kPaletteTypeCount) return qlx::kBadArgument;
  if (!palettes_[type] || !out) return qlx::kNullPointer;
  *out = palettes_[type];
  return qlx::kOk;
}

QLXRESULT CQLXSceneGraph::GetDebugFlags(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = debugFlags_;
  return qlx::kOk;
}

QLXRESULT CQLXSceneGraph::SetDebugFlags(uint32_t flags) {
  debugFlags_ = flags;
  return qlx::kOk;
}

QLXRESULT CQLXSceneGraph::makePalettes() {
  for (auto& palette : palettes_) {
    palette.reset();
    auto made = makeRef<CQLXPalette>();
    if (const QLXRESULT result = made->Initialize(kPaletteSize, kPaletteGrowth); qlxFailed(result)) return result;
    palette = Ref<QLXPalette>(made.get());
  }
  return qlx::kOk;
}

QLXRESULT CQLXSceneGraph::setDefault(QLXPaletteType type, const char* name, QLXMarker* object) {
  QLXPalette& palette = *palettes_[static_cast<uint32_t>(type)];
  // The name is set even when there is no object, as when every factory declines.
  if (const QLXRESULT result = palette.SetDefault(name); qlxFailed(result)) return result;
  return object ? palette.SetDefaultResourcePtr(object) : qlx::kOk;
}

// The shader list goes into a palette of the model's own data, not one of the graph's, so the
// model must be a modifier whose input exists.
QLXRESULT CQLXSceneGraph::defaultStyle(QLXMarker* model) {
  Ref<QLXModelData> data;
  if (const auto head = qlxQuery<QLXModifier>(model)) data = head->GetInput();
  if (!data) return qlx::kNotInitialised;
  Ref<QLXPalette> styles;
  QLXRESULT step = data->GetShaderListPalette(&styles);
  if (qlxFailed(step)) return step;
  auto style = makeRef<CQLXStyle>();
  if (step = style->SetShaderCount(1, this); qlxFailed(step)) return step;
  if (step = styles->SetDefault("DefaultStyle"); qlxFailed(step)) return step;
  return styles->SetDefaultResourcePtr(static_cast<QLXStyle*>(style.get()));
}

QLXRESULT CQLXSceneGraph::makeDefaults() {
  QLXEngineFactory& factory = qlxEngineFactory();
  QLXRESULT result = qlx::kOk;
  QLXRESULT styleResult = qlx::kOk;
  // Does nothing once a step has failed, so the first failure skips the later steps and is what
  // the method answers.
  const auto made = [&](QLXPaletteType type, const char* name, auto make) {
    if (qlxFailed(result)) return;
    Ref<QLXMarker> object;
    if (result = make(&object); qlxSucceeded(result)) result = setDefault(type, name, object.get());
  };

  made(QLXPaletteType::LightResources, "DefaultLight", [&](Ref<QLXMarker>* out) {
    auto light = makeRef<CQLXLightResource>();
    light->SetSceneGraph(this);
    *out = Ref<QLXMarker>(light.get());
    return qlx::kOk;
  });
  made(QLXPaletteType::Materials, "DefaultMaterial",
       [&](Ref<QLXMarker>* out) { return factory.MakeDefaultMaterial(this, out); });
  made(QLXPaletteType::ModelResources, "DefaultModel", [&](Ref<QLXMarker>* out) {
    if (const QLXRESULT step = factory.MakeDefaultModel(this, out); qlxFailed(step) || !*out) return step;
    // The default model's one mesh is drawn with the default shader, through the shader list "DefaultStyle"; the
    // model is kept whether or not that list can be made, and a failure to make it is the answer.
    styleResult = defaultStyle(out->get());
    return qlx::kOk;
  });
  // Merged in after the model is stored; returned from the maker above, this failure would have
  // kept the model out of its palette.
  if (qlxSucceeded(result)) result = styleResult;
  made(QLXPaletteType::Shaders, "DefaultShader",
       [&](Ref<QLXMarker>* out) { return factory.MakeDefaultShader(this, out); });
  made(QLXPaletteType::Motions, "DefaultQLXMotion",
       [&](Ref<QLXMarker>* out) { return factory.MakeDefaultMotion(this, out); });
  // The name "DefaultMotion" belongs to the mixer palette, not to the motion palette.
  made(QLXPaletteType::Mixers, "DefaultMotion",
       [&](Ref<QLXMarker>* out) { return factory.MakeDefaultMixer(this, out); });
  made(QLXPaletteType::Textures, "DefaultTexture", [&](Ref<QLXMarker>* out) {
    textureManager_.reset();
    return factory.MakeDefaultTexture(this, &textureManager_, out);
  });
  made(QLXPaletteType::Nodes, "World", [&](Ref<QLXMarker>* out) {
    auto world = makeRef<CQLXGroup>();
    world->SetSceneGraph(this);
    *out = Ref<QLXMarker>(static_cast<QLXNode*>(world.get()));
    return qlx::kOk;
  });
  if (qlxFailed(result)) return result;
  particleShader_.reset();
  if (result = factory.MakeParticleShader(this, &particleShader_); qlxFailed(result)) return result;
  // This palette gets a default name with no object behind it.
  return palettes_[static_cast<uint32_t>(QLXPaletteType::MaterialEffects)]->SetDefault("DefaultMaterialEffects");
}

QLXRESULT CQLXSceneGraph::Initialize(QLXCoreServices* services) {
  // A null argument keeps the services given before. The flag is down during the rebuild and stays
  // down on failure, even if an earlier call succeeded.
  if (services) coreServices_ = services;
  initialised_ = false;
  QLXRESULT result = makePalettes();
  if (qlxSucceeded(result)) result = makeDefaults();
  if (qlxSucceeded(result)) initialised_ = true;
  return result;
}

// A failure ends the walk of its own palette but not of the others, and the last failure is the
// answer. If the third of five objects fails, the last two are skipped and the next palette is
// still walked.
template <class Visit>
QLXRESULT CQLXSceneGraph::eachObject(Visit&& visit) {
  QLXRESULT answer = qlx::kOk;
  for (const auto& palette : palettes_) {
    if (!palette) {
      answer = qlx::kNotInitialised;
      continue;
    }
    uint32_t id = 0;
    for (QLXRESULT step = palette->First(&id); step != qlx::kPaletteEnd; step = palette->Next(&id)) {
      Ref<QLXUnknown> entry;
      QLXRESULT found = palette->GetResourcePtr(id, &entry);
      // Gaps are passed over, while an entry that is no QLXMarker counts as a failure.
      if (found == qlx::kPaletteEntryEmpty || found == qlx::kOutOfRange) continue;
      // A palette holds many objects of few classes.
      QLXMarker* object = qlxFailed(found) ? nullptr : qlxRememberedCast<QLXMarker>(entry.get());
      if (!qlxFailed(found) && !object) found = qlx::kNotSupported;
      const QLXRESULT result = qlxFailed(found) ? found : visit(*object);
      if (qlxFailed(result)) {
        answer = result;
        break;
      }
    }
  }
  return answer;
}

QLXRESULT CQLXSceneGraph::Mark() {
  ownMark_ = currentMark_;
  return eachObject([](QLXMarker& object) { return object.Mark(); });
}

QLXRESULT CQLXSceneGraph::Marked(bool* out) {
  if (!out) return qlx::kNullPointer;
  *out = ownMark_ == currentMark_;
  return qlx::kOk;
}

QLXRESULT CQLXSceneGraph::SetPriority(uint32_t priority, bool recursive, bool promoteOnly) {
  // A lower number ranks higher: with promoteOnly, a graph at 5 ignores 7 and takes 3. The objects
  // are passed the number asked for, not the graph's result, and their answers are dropped.
  if (!promoteOnly || priority < priority_) priority_ = priority;
  if (!recursive) return qlx::kOk;
  eachObject([&](QLXMarker& object) {
    object.SetPriority(priority, true, promoteOnly);
    return qlx::kOk;
  });
  return qlx::kOk;
}

QLXRESULT CQLXSceneGraph::AdvanceMark() {
  marked_.clear();
  if (++currentMark_ != 0) return qlx::kOk;
  // The counter wrapped: every object is stamped 0, and counting goes on from 1 so none is taken for marked.
  const QLXRESULT result = Mark();
  ++currentMark_;
  marked_.clear();
  return result;
}

// The pointer is lent without a count, unlike the Ref results of the other getters.
QLXRESULT CQLXSceneGraph::GetMeshFactory(QLXMeshInterleavedFactory** out) {
  if (!out) return qlx::kNullPointer;
  if (!meshFactory_) return qlx::kNotInitialised;
  *out = meshFactory_.get();
  return qlx::kOk;
}

QLXRESULT CQLXSceneGraph::GetParticleShader(Ref<QLXUnknown>* out) {
  if (!out) return qlx::kNullPointer;
  if (!particleShader_) return qlx::kNotInitialised;
  *out = Ref<QLXUnknown>(particleShader_.get());
  return qlx::kOk;
}

QLXRESULT CQLXSceneGraph::GetCoreServices(Ref<QLXCoreServices>* out) {
  if (!out) return qlx::kNullPointer;
  if (!coreServices_) return qlx::kNotInitialised;
  *out = coreServices_;
  return qlx::kOk;
}

QLXRESULT CQLXSceneGraph::GetTextureManager(Ref<QLXUnknown>* out) {
  if (!textureManager_) return qlx::kNotInitialised;
  if (!out) return qlx::kNullPointer;
  *out = textureManager_;
  return qlx::kOk;
}

QLXRESULT CQLXSceneGraph::GetSceneFlag(bool* out) {
  if (!coreServices_) return qlx::kNotInitialised;
  if (!out) return qlx::kNullPointer;
  *out = sceneFlag_;
  return qlx::kOk;
}

QLXRESULT CQLXSceneGraph::SetSceneFlag(bool value) {
  if (!coreServices_) return qlx::kNotInitialised;
  sceneFlag_ = value;
  return qlx::kOk;
}

}  // namespace ruvi
