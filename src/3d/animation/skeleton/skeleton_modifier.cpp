#include "3d/animation/skeleton/skeleton_modifier.h"

#include "3d/animation/bones/bones_manager.h"
#include "3d/animation/character/character.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/palette/palette.h"
#include "3d/scene/schedule/scheduler.h"

namespace ruvi {

// The bits a skinning sets on its model data: positions and normals changed.
static constexpr uint32_t kSkinnedBits = 3;

CQLXSkeletonModifier::CQLXSkeletonModifier() { setFlag(1); }

CQLXSkeletonModifier::~CQLXSkeletonModifier() = default;

QLXRESULT CQLXSkeletonModifier::ChooseMode(Mode mode) {
  if (mode == Mode::kUndecided) return qlx::kBadArgument;
  if (mode_ != Mode::kUndecided && mode_ != mode) return qlx::kNotSupported;
  mode_ = mode;
  return qlx::kOk;
}

QLXRESULT CQLXSkeletonModifier::SetSceneGraph(QLXSceneGraph* graph) {
  QLXRESULT result = CQLXModifier::SetSceneGraph(graph);
  referencesStored_ = false;
  if (qlxFailed(result)) return result;
  scheduler_ = nullptr;
  motionSource_.Reset();
  if (graph) {
    // A world without core services has no clock; its motions still play at time 0.
    Ref<QLXCoreServices> services;
    if (!qlxFailed(graph->GetCoreServices(&services)) && services) services->GetScheduler(&scheduler_);
    Ref<QLXPalette> motions;
    result = graph->GetPalette(uint32_t(QLXPaletteType::Motions), &motions);
    motionSource_.SetPalette(motions);
  }
  // A new skeleton each time; the one before goes with its bones and weights.
  auto bones = std::make_unique<QLXBonesManagerImpl>();
  bones->ResetMotion();
  character_ = bones->GetCharacter();
  bones_ = std::move(bones);
  description_.SetCharacter(character_);
  meshDeformed_ = false;
  if (IsKeyFramePlayer() && GetBoneCount() < 1) {
    QLXBoneInfo info;
    info.name = "key";
    result = description_.SetBoneInfo(0, info);
  }
  return result;
}

void CQLXSkeletonModifier::SetInput(QLXModelData* data) {
  if (!referencesStored_ && character_) {
    referencesStored_ = true;
    character_->StoreReferences();
  }
  CQLXModifier::SetInput(data);
  QLXMeshGroup* group = inputMeshes();
  if (!group || !bones_) return;
  bones_->SetInputMeshGroup(group, nullptr);
  // The meshes have arrived by now, and are not yet posed: the packed vertices take their rest from them.
  if (!meshDeformed_) description_.RefreshRestPositions();
}

QLXMeshGroup* CQLXSkeletonModifier::inputMeshes() {
  Ref<QLXModelData> input = GetInput();
  QLXMeshGroup* group = nullptr;
  if (!input || qlxFailed(input->GetMeshGroup(&group))) return nullptr;
  return group;
}

void CQLXSkeletonModifier::meshesChanged() {
  if (Ref<QLXModelData> input = GetInput()) {
    input->AddChangeBits(kSkinnedBits);
    input->SetTreeDirty(true);
    input->InvalidateBounds();
  }
}

QLXRESULT CQLXSkeletonModifier::Update(QLXModel* model, QLXModifierParam* params) {
  // No parameter of this modifier's kind exists apart from the motion queue, so a parameter goes on to the
  // modifiers after this one, as every modifier passes on a parameter that is not its own.
  if (const Ref<QLXModifier> next = GetNextModifier()) {
    next->SetInput(GetInput().get());
    return next->Update(model, params);
  }
  return CQLXModifier::Update(model, params);
}

QLXRESULT CQLXSkeletonModifier::Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params,
                                       uint32_t lightCount, QLXLight** lights, QLXViewLink* view) {
  // Without a motion the meshes go back to their reference pose for the draw.
  if ((IsKeyFramePlayer() || GetBoneCount() > 0) && meshDeformed_) {
    ResetMesh(inputMeshes());
    meshDeformed_ = false;
    meshesChanged();
  }
  if (const Ref<QLXModifier> next = GetNextModifier()) {
    next->SetInput(GetInput().get());
    return next->Render(layer, model, params, lightCount, lights, view);
  }
  return CQLXModifier::Render(layer, model, params, lightCount, lights, view);
}

QLXBonesManagerInterface* CQLXSkeletonModifier::GetBonesManager() { return bones_.get(); }

uint32_t CQLXSkeletonModifier::GetBoneCount() { return character_ ? character_->GetBoneCount() : 0; }

QLXRESULT CQLXSkeletonModifier::GetBoneIndex(const std::string& name, int32_t* out) {
  if (!out) return qlx::kNullPointer;
  if (!bones_) return qlx::kNotFound;
  int32_t index = -1;
  const QLXRESULT result = bones_->GetBoneIndex(name, &index);
  if (!qlxFailed(result)) *out = index;
  return result;
}

float CQLXSkeletonModifier::GetTime(QLXBonesManagerInterface* other) {
  uint32_t milliseconds = 0;
  if (!scheduler_ || qlxFailed(scheduler_->GetSimulationTime(&milliseconds))) milliseconds = 0;
  const float seconds = float(milliseconds) * 0.001f;
  if (other) other->SetFloat(bones::kTime, seconds);
  if (!bones_) return seconds;
  bones_->SetFloat(bones::kTime, seconds);
  float time = 0;
  bones_->GetFloat(bones::kTime, &time);
  return time;
}

void CQLXSkeletonModifier::ResetMesh(QLXMeshGroup* group) {
  if (!bones_ || !character_) return;
  character_->AttachSkin();
  bones_->SetBool(bones::kReferencePose, true);
  bones_->SetBool(bones::kInUseOnly, false);
  bones_->SetBool(bones::kLockRotation, false);
  bones_->SetBool(bones::kLockTranslation, false);
  QLXMeshGroup* output = nullptr;
  bones_->Update(group, &output);
  bones_->SetBool(bones::kReferencePose, false);
  bones_->SetBool(bones::kInUseOnly, true);
  bones_->SetBool(bones::kLockTranslation, true);
  bones_->SetBool(bones::kLockRotation, true);
}

QLXRESULT CQLXSkeletonModifier::SkinPose(QLXBonesManagerInterface* posed) {
  QLXMeshGroup* group = inputMeshes();
  if (!group) return qlx::kNotInitialised;
  if (!posed) posed = bones_.get();
  if (!posed) return qlx::kNotInitialised;
  if (!meshDeformed_) description_.RefreshRestPositions();
  if (QLXCharacter* character = posed->GetCharacter()) {
    character->AttachSkin();
    character->ForEachNodeTransformed(QLXCharacter::kStoreTransforms, {});
  }
  QLXMeshGroup* output = nullptr;
  const QLXRESULT result = posed->DeformMesh(group, &output);
  if (qlxFailed(result)) return result;
  meshDeformed_ = true;
  meshesChanged();
  return result;
}

void CQLXSkeletonModifier::RegenerateWeights(const QLXVertexMapGroup* map, const QLXWeightSettings& settings) {
  if (!bones_) return;
  bones_->SetBool(bones::kRegenerateWeights, settings.regenerate);
  bones_->SetBool(bones::kRemoveRogueWeights, settings.removeRogue);
  bones_->SetBool(bones::kSmoothWeights, settings.smooth);
  bones_->SetBool(bones::kBoneLinks, settings.boneLinks);
  bones_->SetInteger(bones::kLinksPerBone, settings.linksPerBone);
  bones_->SetFloat(bones::kWeightFalloff, settings.falloff);
  bones_->SetFloat(bones::kWeightToleranceA, settings.toleranceA);
  bones_->SetFloat(bones::kWeightToleranceB, settings.toleranceB);
  bones_->SetProgressCallback([](const char*) {});
  QLXMeshGroup* group = inputMeshes();
  ResetMesh(group);
  if (!group || qlxFailed(bones_->SetInputMeshGroup(group, map))) return;
  ResetMesh(group);
  character_->skin()->UnpackWeights();
  bones_->PrepareSkin();
}

QLXRESULT CQLXSkeletonModifier::MapMotion(const std::string& name, QLXSkeletonMixer* mixer) {
  if (!mixer) return qlx::kNullPointer;
  Ref<QLXPalette> mixers;
  Ref<QLXPalette> motions;
  if (QLXSceneGraph* graph = sceneGraph()) {
    graph->GetPalette(uint32_t(QLXPaletteType::Mixers), &mixers);
    graph->GetPalette(uint32_t(QLXPaletteType::Motions), &motions);
  }
  QLXMotionBinding binding;
  binding.mixers = mixers.get();
  binding.motions = motions.get();
  binding.source = &motionSource_;
  binding.character = character_;
  binding.keyFrame = IsKeyFramePlayer();
  return qlxBindMotion(binding, name, *mixer);
}

float CQLXSkeletonModifier::MeasureExtent() {
  float extent = 0;
  if (bones_) bones_->GetFloat(bones::kStraightExtent, &extent);
  ResetMesh(inputMeshes());
  meshDeformed_ = false;
  return extent;
}

}  // namespace ruvi
