// The skeleton modifier is the animation's link in a model's modifier chain. It owns the model's skeleton (a
// bones manager with its character and skin), describes it to the world file, and at each draw skins the model's
// meshes in place: in the motion pose once a motion has posed the skeleton, back in the reference pose otherwise.
//
// One class serves two players, fixed by the first choice a client makes: a bones player animates every bone of
// a skinned model; a key-frame player animates only the model node, through a skeleton of one bone named "key".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "3d/animation/skeleton/motion_binding.h"
#include "3d/animation/skeleton/pragma.h"
#include "3d/animation/skeleton/skeleton_description.h"
#include "3d/scene/modifiers/modifier.h"

namespace ruvi {

class QLXBonesManagerImpl;
class QLXBonesManagerInterface;
class QLXCharacter;
class QLXMeshGroup;
class CQLXSkeletonModifierParam;
class QLXNotificationManager;
class QLXScheduler;
class QLXSkeletonMixer;
class QLXVertexMapGroup;

class CQLXSkeletonModifier final : public CQLXModifier {
 public:
  enum class Mode : uint8_t { kUndecided, kBones, kKeyFrame };

  CQLXSkeletonModifier();
  ~CQLXSkeletonModifier() override;

  // Fixes the player; kNotSupported, changing nothing, once the other one is fixed.
  QLXRESULT ChooseMode(Mode mode);
  Mode mode() const { return mode_; }
  bool IsKeyFramePlayer() const { return mode_ == Mode::kKeyFrame; }

  // Builds a new skeleton (replacing any earlier one); a key-frame player gets its bone "key".
  QLXRESULT SetSceneGraph(QLXSceneGraph* graph) override;
  // The first input after an attachment makes the present pose the reference pose; the input's meshes are bound
  // to the skin and the packed weights take their rest positions from them.
  void SetInput(QLXModelData* data) override;
  QLXRESULT Update(QLXModel* model, QLXModifierParam* params) override;
  QLXRESULT Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params, uint32_t lightCount,
                   QLXLight** lights, QLXViewLink* view) override;
  // Skins the input meshes in the pose of the model's own player, or in the reference pose when it has none here.
  void ShapeFor(QLXModel* model, QLXModifierParam* params) override;

  QLXSkeletonDescription& description() { return description_; }
  QLXBonesManagerInterface* GetBonesManager();
  QLXCharacter* GetCharacter() { return character_; }
  uint32_t GetBoneCount();
  // kNotFound when no bone has the name; out is written only on success.
  QLXRESULT GetBoneIndex(const std::string& name, int32_t* out);
  void CountParam(bool attach) { paramCount_ += attach ? 1 : -1; }
  int32_t GetParamCount() const { return paramCount_; }
  // The scheduler's simulation time in seconds, given to this skeleton and to the other manager when given.
  float GetTime(QLXBonesManagerInterface* other);
  // Skins the group in the skeleton's reference pose.
  void ResetMesh(QLXMeshGroup* group);
  // Skins the input meshes in the skeleton's present pose, as a draw does after a motion has posed it.
  QLXRESULT SkinPose(QLXBonesManagerInterface* posed);
  // Generates the input's skin weights and links afresh with the settings.
  void RegenerateWeights(const QLXVertexMapGroup* map, const QLXWeightSettings& settings);
  // Binds the mixer construct of that name from the world's mixer palette to the skeleton mixer's motion mixer,
  // which then takes its motions from the world's motion palette.
  QLXRESULT MapMotion(const std::string& name, QLXSkeletonMixer* mixer);
  // Why the last mapping failed, when it was of the motion of that name, in words for the movie's author; empty
  // when it did not fail, or gave no cause.
  std::string MappingFailure(const std::string& name) const { return name == mapped_ ? mappingFailure_ : ""; }
  QLXMotionManagerInterface* motionSource() { return &motionSource_; }
  // The clock in seconds that replaces the scheduler's simulation time; empty: the scheduler's.
  void SetClock(std::function<float()> seconds) { clock_ = std::move(seconds); }
  // Where the motion queue posts its notices; null without a scheduler.
  Ref<QLXNotificationManager> GetNotificationManager();
  // One simulation step of the parameter object: the queue advances and the skeleton is posed.
  QLXRESULT Step(QLXModel* model, CQLXSkeletonModifierParam* param);
  // With render, the posed skeleton skins the meshes; else the queue is stepped (again at once after an end).
  QLXRESULT Animate(bool render, QLXModel* model, CQLXSkeletonModifierParam* param);
  // The largest distance of a vertex from the model's origin with the skeleton straightened.
  float MeasureExtent();

  // The positions and normals of the input meshes as a motion skinned them, mesh by mesh.
  struct SkinnedPose {
    std::vector<std::vector<QLXVector3>> positions, normals;
  };
  // While a motion's pose skins the input meshes: keeps that pose in `kept` and puts the meshes in the reference
  // pose, so that what reads them next sees the model's own geometry; putBackPose gives them the kept pose again, to
  // the bit. False, keeping nothing, when the meshes are at rest.
  bool restPose(SkinnedPose& kept);
  void putBackPose(const SkinnedPose& kept);

 private:
  QLXMeshGroup* inputMeshes();
  // Copies the pose that a motion skinned the input meshes in, as restPose does, leaving them as they are.
  bool keepPose(SkinnedPose& kept);
  // Moves the model node by the root motion since the last step, within the parameter's locks.
  void moveNode(QLXModel* model, CQLXSkeletonModifierParam& param, QLXBonesManagerImpl& posed);
  void meshesChanged();

  std::unique_ptr<QLXBonesManagerImpl> bones_;
  QLXCharacter* character_ = nullptr;
  QLXSkeletonDescription description_;
  QLXPaletteMotionSource motionSource_;
  Ref<QLXScheduler> scheduler_;
  std::function<float()> clock_;
  int32_t paramCount_ = 0;
  Mode mode_ = Mode::kUndecided;
  bool referencesStored_ = false;
  bool meshDeformed_ = false;
  std::string mapped_, mappingFailure_;
};

}  // namespace ruvi
