/*
 * Poses a model's meshes by a skeleton and moves the model's node with the motion. The modifier
 * owns one bones manager, whose character holds the skin and the reference pose, while a playing
 * parameter brings a manager with its own copy of the skeleton. A step advances the parameter's
 * queue, poses its bones and moves the node; a draw or a shape request then deforms the input
 * meshes in place and passes control along the modifier chain. meshDeformed_ tells whether those
 * meshes stand in a pose, which decides when they must be reset and when rest positions may be
 * read from them. SetSceneGraph must come first, because it creates the skeleton.
 */
#include "3d/animation/skeleton/skeleton_modifier.h"

#include "3d/animation/bones/bones_manager.h"
#include "3d/animation/bones/skeleton_display.h"
#include "3d/animation/character/character.h"
#include "3d/animation/skeleton/skeleton_param.h"
#include "3d/base/render_layer.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/interleaved/mesh.h"
#include "3d/mesh/multires/res_manager.h"
#include "3d/mesh/multires/updates_group.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/model_resource.h"
#include "3d/scene/nodes/node.h"
#include "3d/scene/palette/palette.h"
#include "3d/scene/schedule/notification_manager.h"
#include "3d/scene/schedule/scheduler.h"

namespace ruvi {

// The bits a skinning sets on its model data: positions and normals changed.
static constexpr uint32_t kSkinnedBits = 3;
// The world's debug flag that shows skeletons, and the polygon mode they are drawn in.
static constexpr uint32_t kSkeletonDisplayFlag = 0x4000;
static constexpr uint32_t kLinePolygons = 0x1B01;

CQLXSkeletonModifier::CQLXSkeletonModifier() { setFlag(1); }

CQLXSkeletonModifier::~CQLXSkeletonModifier() = default;

// The first mode chosen stays: asking for it again succeeds, and asking for a different one
// returns kNotSupported.
QLXRESULT CQLXSkeletonModifier::ChooseMode(Mode mode) {
  if (mode == Mode::kUndecided) return qlx::kBadArgument;
  if (mode_ != Mode::kUndecided && mode_ != mode) return qlx::kNotSupported;
  mode_ = mode;
  return qlx::kOk;
}

// A null graph also gives the modifier a new, empty skeleton, but no scheduler and no motion
// palette.
QLXRESULT CQLXSkeletonModifier::SetSceneGraph(QLXSceneGraph* graph) {
  QLXRESULT result = CQLXModifier::SetSceneGraph(graph);
  // Cleared before the failure test, so the next SetInput stores the references again even when
  // this call fails.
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
  // The description holds a plain pointer to the character, which belongs to the manager just
  // replaced, so it must be given the new one before more bones are described.
  description_.SetCharacter(character_);
  meshDeformed_ = false;
  // A key-frame player moves the node through bone 0, so an empty skeleton is given one. The
  // record's default parent of -1 hangs it from the character.
  if (IsKeyFramePlayer() && GetBoneCount() < 1) {
    QLXBoneInfo info;
    info.name = "key";
    result = description_.SetBoneInfo(0, info);
  }
  return result;
}

void CQLXSkeletonModifier::SetInput(QLXModelData* data) {
  // Done once for each skeleton, at its first input; SetSceneGraph clears the flag.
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

// Returns null both without an input and for an input that has no mesh group, so callers need a
// single test.
QLXMeshGroup* CQLXSkeletonModifier::inputMeshes() {
  Ref<QLXModelData> input = GetInput();
  QLXMeshGroup* group = nullptr;
  if (!input || qlxFailed(input->GetMeshGroup(&group))) return nullptr;
  return group;
}

// Vertices are rewritten in place, so the model data has to be told of it; otherwise its bounds
// could go on describing the earlier pose.
void CQLXSkeletonModifier::meshesChanged() {
  if (Ref<QLXModelData> input = GetInput()) {
    input->AddChangeBits(kSkinnedBits);
    input->SetTreeDirty(true);
    input->InvalidateBounds();
  }
}

QLXRESULT CQLXSkeletonModifier::Update(QLXModel* model, QLXModifierParam* params) {
  // This modifier's own parameter is taken off the chain; a parameter of another kind goes on to the modifiers
  // after this one, as every modifier passes on a parameter that is not its own.
  Ref<QLXModifierParam> handed(params);
  if (dynamic_cast<CQLXSkeletonModifierParam*>(params)) handed = params->GetNext();
  if (const Ref<QLXModifier> next = GetNextModifier()) {
    // Skinning works in place, so the next modifier gets the very data this one received.
    next->SetInput(GetInput().get());
    return next->Update(model, handed.get());
  }
  return CQLXModifier::Update(model, handed.get());
}

// Brings the meshes into the shape this model shows, without drawing. The meshes belong to the
// modifier's input and not to one model, so they may still hold a pose made with another
// parameter.
void CQLXSkeletonModifier::ShapeFor(QLXModel* model, QLXModifierParam* params) {
  if (IsKeyFramePlayer() || GetBoneCount() == 0 || !inputMeshes()) return CQLXModifier::ShapeFor(model, params);
  CQLXSkeletonModifierParam* own = nullptr;
  // The whole chain is searched, because parameters of other modifiers may stand before this
  // one's. A skeleton parameter that names another modifier or has no manager yet is passed over.
  for (Ref<QLXModifierParam> param(params); param && !own; param = param->GetNext()) {
    auto* skeleton = dynamic_cast<CQLXSkeletonModifierParam*>(param.get());
    if (skeleton && skeleton->GetModifier() == this && skeleton->GetBonesManager()) own = skeleton;
  }
  if (own) {
    SkinPose(own->GetBonesManager());
  } else if (meshDeformed_) {
    // No motion applies to this model, so a pose left in the meshes has to go before their shape
    // is used.
    ResetMesh(inputMeshes());
    meshDeformed_ = false;
    meshesChanged();
  }
  CQLXModifier::ShapeFor(model, params);
}

// The meshes are posed first, then the skeleton is drawn if asked for, and then the rest of the
// chain draws. Posing has to happen at each draw, since the last use of the meshes may have left
// another pose in them.
QLXRESULT CQLXSkeletonModifier::Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params,
                                       uint32_t lightCount, QLXLight** lights, QLXViewLink* view) {
  Ref<QLXModifierParam> handed(params);
  // Without a model the parameter counts as absent: Animate then puts posed meshes back to rest,
  // and the parameter chain is handed on whole.
  auto* param = model ? dynamic_cast<CQLXSkeletonModifierParam*>(params) : nullptr;
  if (param) handed = params->GetNext();
  Animate(true, model, param);
  // With the world's skeleton display on, the skeleton is drawn and the model draws as lines without culling.
  uint32_t debug = 0;
  const bool drawSkeleton = param && layer && param->GetBonesManager() && sceneGraph() &&
                            !qlxFailed(sceneGraph()->GetDebugFlags(&debug)) && (debug & kSkeletonDisplayFlag);
  uint32_t polygonMode = 0, cullMode = 0;
  if (drawSkeleton) {
    layer->GetPolygonMode(&polygonMode);
    layer->GetCullMode(&cullMode);
    layer->SetPolygonMode(kLinePolygons);
    layer->Disable(QLXFeature::Culling, 0);
    // The bones stand in the model's space, and the layer's model matrix is world space, as for every other draw.
    QLXSGMatrix world = QLXSGMatrix::identityMatrix();
    model->GetWorldMatrix(&world);
    const QLXMatrix4x4 matrix = world.toMatrix4x4();
    layer->SetModelMatrix(&matrix);
    QLXRenderLayerSkeletonDisplay display(layer);
    param->GetBonesManager()->SetDisplaySink(&display);
    param->GetBonesManager()->DrawSkeleton();
    // The display is a local object, so the manager must let go of it before this block ends.
    param->GetBonesManager()->SetDisplaySink(nullptr);
  }
  QLXRESULT result = qlx::kOk;
  if (const Ref<QLXModifier> next = GetNextModifier()) {
    next->SetInput(GetInput().get());
    result = next->Render(layer, model, handed.get(), lightCount, lights, view);
  } else {
    result = CQLXModifier::Render(layer, model, handed.get(), lightCount, lights, view);
  }
  // The modes are put back after the chain has drawn, since the model itself is also meant to
  // appear as lines.
  if (drawSkeleton) {
    layer->SetPolygonMode(polygonMode);
    layer->SetCullMode(cullMode);
    layer->Enable(QLXFeature::Culling, 0);
  }
  return result;
}

// Applies the change in the motion's root since the last step, not the root itself, so a placement
// the node got from elsewhere is kept. If the root went from x = 2 to x = 5, an unturned node at x
// = 10 goes to 13. Without a model the parameter's root and offsets still advance.
void CQLXSkeletonModifier::moveNode(QLXModel* model, CQLXSkeletonModifierParam& param, QLXBonesManagerImpl& posed) {
  QLXTransform root;
  QLXBoneNode* first = posed.GetCharacter() ? posed.GetCharacter()->GetBone(0) : nullptr;
  if (param.GetPlayListCount() > 0) {
    posed.GetModelTransform(&root);
  } else if (first && (param.phase == 1 || param.phase == 2)) {
    // At rest the model stands in the pose the first bone had when play began.
    first->pose = QLXCoreNode::Pose{};
    root = param.startTransform;
  }
  QLXMatrix4x4 previousInverse;
  // A root that cannot be inverted, such as one with zero scale, counts as identity, so the whole
  // new root becomes the change.
  if (qlxFailed(previousInverse.Invert3x4(param.previousRoot.matrix()))) previousInverse = QLXMatrix4x4::identity();
  QLXMatrix4x4 delta = previousInverse * root.matrix();
  param.previousRoot = root;
  // Under rootLock the node still turns and scales with the motion but keeps its own position.
  // That is also why the position worked out below is not written back in this case.
  if (param.rootLock) delta.setTranslationPart({0, 0, 0});
  QLXSGMatrix local = QLXSGMatrix::identityMatrix();
  if (model) model->GetLocalMatrix(&local);
  QLXMatrix4x4 moved = local.toMatrix4x4() * delta;
  // A locked axis keeps the node at the root's position there plus the offset it had while the axis was free.
  QLXMatrix4x4 turn = moved;
  turn.setTranslationPart({0, 0, 0});
  QLXMatrix4x4 unturn = root.inverse();
  unturn.setTranslationPart({0, 0, 0});
  // Taking the root's rotation back out of the node's new one leaves the frame in which the root's
  // translation is expressed. q is that translation as seen from the node's parent.
  const QLXMatrix4x4 toRoot = turn * unturn;
  const QLXVector3 t = root.translation();
  const float q[3] = {toRoot.at(0, 0) * t.x + toRoot.at(0, 1) * t.y + toRoot.at(0, 2) * t.z,
                      toRoot.at(1, 0) * t.x + toRoot.at(1, 1) * t.y + toRoot.at(1, 2) * t.z,
                      toRoot.at(2, 0) * t.x + toRoot.at(2, 1) * t.y + toRoot.at(2, 2) * t.z};
  QLXVector3 position = moved.translationPart();
  float* axes[3] = {&position.x, &position.y, &position.z};
  // No offsets exist at the first step, so every axis is treated as free once and its offset
  // recorded. After that, bits 0 to 2 lock x, y and z: a value of 5 locks x and z.
  const uint32_t locked = param.offsetsFromFirstStep ? 0 : param.lockTranslation;
  param.offsetsFromFirstStep = false;
  for (uint32_t j = 0; j < 3; ++j) {
    if ((locked >> j) & 1) {
      *axes[j] = q[j] + param.lockOffsets[j];
    } else {
      // Continuing the example, x = 13 with the root at 5 records an offset of 8. If x is then
      // locked and the root reaches 6, the node is set to 14, wherever else it was moved
      // meanwhile.
      param.lockOffsets[j] = *axes[j] - q[j];
    }
  }
  if (!param.rootLock) moved.setTranslationPart(position);
  if (model) {
    const QLXSGMatrix placed = QLXSGMatrix::fromMatrix4x4(moved);
    if (CQLXNode* node = model->nodeState()) {
      node->placeByMotion(placed);
    } else {
      model->SetLocalMatrix(&placed);
    }
  }
}

// The result is empty without a scheduler, so callers must test it.
Ref<QLXNotificationManager> CQLXSkeletonModifier::GetNotificationManager() {
  Ref<QLXNotificationManager> manager;
  if (scheduler_) scheduler_->GetNotificationManager(&manager);
  return manager;
}

QLXRESULT CQLXSkeletonModifier::Step(QLXModel* model, CQLXSkeletonModifierParam* param) {
  // Until there is an input the queue does not advance, so no motion plays unseen before the model
  // data arrives.
  if (!GetInput()) return qlx::kOk;
  return Animate(false, model, param);
}

// With render set it skins the meshes to the current pose; without it, it steps the queue, poses
// the bones and moves the node. Either way, a missing or foreign parameter sends posed meshes back
// to rest.
QLXRESULT CQLXSkeletonModifier::Animate(bool render, QLXModel* model, CQLXSkeletonModifierParam* param) {
  // Script run by a notice may let go of the parameter or of this modifier.
  const Ref<CQLXSkeletonModifier> self(this);
  const Ref<CQLXSkeletonModifierParam> held(param);
  if (param) {
    if (!param->GetOwner()) param->SetOwner(static_cast<QLXModifier*>(this));
    if (render) {
      if (param->phase == 2) {
        param->phase = 1;
        meshDeformed_ = false;
      } else if (param->phase == 0) {
        // A draw may come before the first step. The nested call then makes that step under phase
        // 3, which is neither 1 nor 2, so the start transform below is still recorded. Phase 2
        // marks that first draw, and the next draw turns it into 1.
        param->phase = 3;
        Animate(false, model, param);
        param->phase = 2;
      }
    }
  }
  if (!IsKeyFramePlayer() && GetBoneCount() == 0) return qlx::kOk;
  if (!param || param->GetModifier() != this || !param->GetBonesManager()) {
    // Without a motion the meshes go back to their reference pose for the draw.
    if (meshDeformed_) {
      ResetMesh(inputMeshes());
      meshDeformed_ = false;
      meshesChanged();
    }
    return qlx::kOk;
  }
  if (model) param->SetUserPointer(static_cast<QLXNode*>(model));
  QLXBonesManagerImpl* posed = param->GetBonesManager();
  // The skin may have gained bones (links) that the player's copy of the skeleton has yet to take.
  QLXCharacter* copy = posed->GetCharacter();
  if (copy && character_ && copy->GetBoneCount() < character_->GetBoneCount()) copy->AdoptNewBones(*character_);
  // Called for its effect: both managers get the same clock reading before the queue is stepped or
  // the skin is posed.
  GetTime(posed);
  // A draw ends here. The queue and the node advance in the steps below, so drawing more often
  // does not speed up the motion.
  if (render) return SkinPose(posed);
  QLXMeshGroup* group = inputMeshes();
  // Each end reached hands over in the step that follows, which runs at once; the count bounds a queue whose
  // motions all end at once.
  for (int round = 0; round < 64; ++round) {
    QLXBoneNode* first = posed->GetCharacter() ? posed->GetCharacter()->GetBone(0) : nullptr;
    // Remembers the first bone's pose until phase 1 or 2 is reached; moveNode returns to it once
    // the play list is empty.
    if (first && param->phase != 1 && param->phase != 2) {
      param->startTransform = QLXTransform();
      param->startTransform.setRotation(first->pose.rotation);
      param->startTransform.setScale(first->pose.scale);
      param->startTransform.setTranslation(first->pose.displacement);
    }
    posed->SetBool(bones::kAutoBlendWeight, param->autoBlend);
    if (!param->autoBlend) posed->SetFloat(bones::kBlendWeight, param->blendFactor);
    const uint32_t again = param->StepQueue();
    // Stepping the queue can send notices whose script detaches the parameter or replaces its
    // manager, so both are tested again and the pointer is fetched anew.
    if (param->GetModifier() != this || !param->GetBonesManager()) return qlx::kOk;
    posed = param->GetBonesManager();
    if (param->GetPlayListCount() > 0 && group) {
      posed->SetBool(bones::kReferencePose, false);
      posed->SetBool(bones::kLockRotation, true);
      // Only the bones are needed for moving the node. The vertices wait for a draw, which skins
      // them through SkinPose, so the switch is turned off again right after the update.
      posed->SetBool(bones::kNoSkinning, true);
      QLXMeshGroup* output = nullptr;
      posed->Update(group, &output);
      posed->SetBool(bones::kNoSkinning, false);
    }
    // Runs in each round, so the root movement of a motion that has just ended reaches the node
    // before the next motion takes over.
    moveNode(model, *param, *posed);
    if (again != 1) break;
  }
  return qlx::kOk;
}

QLXBonesManagerInterface* CQLXSkeletonModifier::GetBonesManager() { return bones_.get(); }

uint32_t CQLXSkeletonModifier::GetBoneCount() { return character_ ? character_->GetBoneCount() : 0; }

QLXRESULT CQLXSkeletonModifier::GetBoneIndex(const std::string& name, int32_t* out) {
  if (!out) return qlx::kNullPointer;
  if (!bones_) return qlx::kNotFound;
  int32_t index = -1;
  const QLXRESULT result = bones_->GetBoneIndex(name, &index);
  // On failure the caller's value stays untouched.
  if (!qlxFailed(result)) *out = index;
  return result;
}

// A clock_ function takes precedence over the scheduler. Otherwise simulation milliseconds become
// seconds, so 1500 gives 1.5, and a missing or failing scheduler gives 0. With a manager present,
// the result is the time it reports after being set.
float CQLXSkeletonModifier::GetTime(QLXBonesManagerInterface* other) {
  uint32_t milliseconds = 0;
  if (!scheduler_ || qlxFailed(scheduler_->GetSimulationTime(&milliseconds))) milliseconds = 0;
  const float seconds = clock_ ? clock_() : float(milliseconds) * 0.001f;
  if (other) other->SetFloat(bones::kTime, seconds);
  if (!bones_) return seconds;
  bones_->SetFloat(bones::kTime, seconds);
  float time = 0;
  bones_->GetFloat(bones::kTime, &time);
  return time;
}

// Puts the meshes into the reference pose through the modifier's own manager. It touches neither
// meshDeformed_ nor the change marks, so callers update those as their case needs.
void CQLXSkeletonModifier::ResetMesh(QLXMeshGroup* group) {
  if (!bones_ || !character_) return;
  // SkinPose attaches the skin to a player's character, so this one must be attached again before
  // its manager updates the meshes.
  character_->AttachSkin();
  bones_->SetBool(bones::kReferencePose, true);
  bones_->SetBool(bones::kInUseOnly, false);
  bones_->SetBool(bones::kLockRotation, false);
  bones_->SetBool(bones::kLockTranslation, false);
  QLXMeshGroup* output = nullptr;
  bones_->Update(group, &output);
  // The switches return to fixed playing values, not to what they were before; a different setting
  // made by a caller does not survive this.
  bones_->SetBool(bones::kReferencePose, false);
  bones_->SetBool(bones::kInUseOnly, true);
  bones_->SetBool(bones::kLockTranslation, true);
  bones_->SetBool(bones::kLockRotation, true);
}

// A null argument poses with the modifier's own manager. When deforming fails, neither the flag
// nor the change marks are touched.
QLXRESULT CQLXSkeletonModifier::SkinPose(QLXBonesManagerInterface* posed) {
  QLXMeshGroup* group = inputMeshes();
  if (!group) return qlx::kNotInitialised;
  if (!posed) posed = bones_.get();
  if (!posed) return qlx::kNotInitialised;
  // Rest positions may be read while the meshes are undeformed; taken from posed vertices, they
  // would build the pose into the rest shape.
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

// Weights are made from the distance and shape of meshes at rest, so the order matters: store the
// settings, reset the meshes, hand them to the manager with the map, reset again, unpack the
// existing weights, and then prepare the skin.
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

// The binding holds plain pointers, and the two local references keep the palettes alive until the
// call returns. Without a scene graph both palettes are null, and binding is still tried with
// motionSource_.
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
  mapped_ = name;
  // Emptied first, so a reason found here later belongs to this name and not to an earlier one.
  mappingFailure_.clear();
  binding.failure = &mappingFailure_;
  return qlxBindMotion(binding, name, *mixer);
}

namespace {

// Each vertex's position and normal beside its place in `pose`, over the capacity of each mesh that the pose holds.
template <class Pose, class Visit>
void visitVertexPlaces(QLXMeshGroup& group, Pose& pose, Visit&& visit) {
  for (uint32_t m = 0; m < group.GetNumMeshes() && m < pose.positions.size(); ++m) {
    QLXMesh* mesh = group.GetMesh(m);
    QLXVector3Iter positions, normals;
    if (!mesh || qlxFailed(mesh->GetPositionIter(positions))) continue;
    mesh->GetNormalIter(normals);
    // The pose's size sets the range, so vertices beyond the mesh's current count are visited too.
    // Each lookup is tested for null, which lets a mesh without normals still have its positions
    // handled.
    for (uint32_t v = 0; v < pose.positions[m].size(); ++v) {
      if (QLXVector3* p = positions.Index(v)) visit(*p, pose.positions[m][v]);
      if (QLXVector3* n = normals.Index(v)) visit(*n, pose.normals[m][v]);
    }
  }
}

}  // namespace

// The order is: keep the pose, raise progressive meshes to full resolution, measure, restore the
// vertex counts, reset the meshes, and put the pose back. Without a manager the result is 0.
float CQLXSkeletonModifier::MeasureExtent() {
  float extent = 0;
  QLXMeshGroup* group = inputMeshes();
  // Measuring skins the meshes anew, but models go on drawing and picking them as their pose left them.
  SkinnedPose kept;
  const bool posed = keepPose(kept);
  // Progressive meshes are measured with every vertex of their full resolution, however far they are refined now.
  QLXModifier* source = nullptr;
  QLXMultiResManager* resolutions = nullptr;
  const Ref<QLXModelData> input = GetInput();
  const auto resource =
      input && qlxSucceeded(input->GetModifierChain(&source)) && source ? qlxQuery<QLXModelResource>(source) : nullptr;
  std::vector<uint32_t> counts;
  if (group && resource && qlxSucceeded(resource->GetMultiResManager(&resolutions)) && resolutions) {
    for (uint32_t i = 0; i < group->GetNumMeshes(); ++i) {
      QLXMesh* mesh = group->GetMesh(i);
      QLXResManager* manager = resolutions->GetResManager(i);
      // A missing mesh also gets an entry, so that the list lines up with mesh indices when the
      // counts are restored.
      counts.push_back(mesh ? mesh->GetNumVertices() : 0);
      const QLXUpdates* steps = manager ? manager->GetUpdates() : nullptr;
      if (!mesh || !steps) continue;
      // Every step's vertices, not one a step: the first step of a mesh brings several.
      uint64_t full = 0;
      // Steps that bring 40, 1 and 1 vertices add up to 42. The sum is kept in 64 bits and then
      // capped at the mesh's capacity, so it cannot overflow or exceed the buffers.
      for (const QLXResolutionChange& change : steps->changes) full += change.numVertices;
      mesh->SetNumVertices(uint32_t(std::min<uint64_t>(mesh->GetMaxNumVertices(), full)));
    }
  }
  if (bones_) bones_->GetFloat(bones::kStraightExtent, &extent);
  for (uint32_t i = 0; i < counts.size(); ++i) {
    if (QLXMesh* mesh = group->GetMesh(i)) mesh->SetNumVertices(counts[i]);
  }
  ResetMesh(group);
  if (posed) {
    // Back as they were, to the bit: nothing that was built from them goes stale.
    visitVertexPlaces(*group, kept, [](QLXVector3& mesh, const QLXVector3& held) { mesh = held; });
  } else {
    meshDeformed_ = false;
  }
  return extent;
}

// False means that nothing was kept: either the meshes are not in a pose, or a part needed to
// reset them is absent.
bool CQLXSkeletonModifier::keepPose(SkinnedPose& kept) {
  QLXMeshGroup* group = inputMeshes();
  if (!meshDeformed_ || !group || !bones_ || !character_) return false;
  kept.positions.assign(group->GetNumMeshes(), {});
  kept.normals.assign(group->GetNumMeshes(), {});
  for (uint32_t m = 0; m < group->GetNumMeshes(); ++m) {
    // Sized by capacity, not by the current vertex count, so a mesh refined further in the
    // meantime still gets back every vertex. A missing mesh keeps an empty list in its place.
    const uint32_t count = group->GetMesh(m) ? group->GetMesh(m)->GetMaxNumVertices() : 0;
    kept.positions[m].resize(count);
    kept.normals[m].resize(count);
  }
  visitVertexPlaces(*group, kept, [](const QLXVector3& mesh, QLXVector3& held) { held = mesh; });
  return true;
}

// After a true result the caller owes a putBackPose with the same kept data. meshDeformed_ stays
// true throughout, which matches the meshes again once the pose is back.
bool CQLXSkeletonModifier::restPose(SkinnedPose& kept) {
  if (!keepPose(kept)) return false;
  ResetMesh(inputMeshes());
  meshesChanged();
  return true;
}

// Copies the kept vertices without skinning anew, so it does not depend on where the bones stand
// by now.
void CQLXSkeletonModifier::putBackPose(const SkinnedPose& kept) {
  QLXMeshGroup* group = inputMeshes();
  if (!group) return;
  visitVertexPlaces(*group, kept, [](QLXVector3& mesh, const QLXVector3& held) { mesh = held; });
  meshesChanged();
}

}  // namespace ruvi
