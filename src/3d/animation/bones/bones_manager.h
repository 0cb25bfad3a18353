// The bones manager drives one character each frame: it samples the current motion mixer (and, during a
// cross-fade, the one being faded out, blending their poses), carries the root motion that looping motions
// accumulate, can move the root's translation and rotation out into the model's transform, runs inverse
// kinematics and bone links, stores the bones' transforms and skins the input meshes. It also prepares the skin
// (links, packing) and exposes numbered boolean, integer and float properties, which the skeleton modifier's
// parameters and pragma text set.
//
// The manager owns its character but not its mixers: the skeleton mixers of a motion queue own them and must
// outlive their use here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "3d/animation/character/character.h"
#include "3d/animation/skin/skin.h"
#include "3d/base/quaternion.h"
#include "3d/base/result.h"
#include "3d/base/transform.h"
#include "3d/base/vector.h"

namespace ruvi {

class QLXBoneNode;
class QLXCharacter;
class QLXMeshGroup;
class QLXMotionMixerInterface;
class QLXSkeletonDisplay;
class QLXVertexMapGroup;

// The numbered properties.
namespace bones {
inline constexpr uint32_t kBoolCount = 47;
inline constexpr uint32_t kIntegerCount = 8;
inline constexpr uint32_t kFloatCount = 20;

enum Bool : uint32_t {
  kShowBones = 0,
  kShowLabels = 1,
  kShowDisplacements = 2,
  kShowGrid = 3,
  kShowWorldAxes = 4,
  kShowBoneAxes = 5,
  kShowJointRings = 6,
  kShowJointBands = 7,
  kShowConstraints = 8,
  kShowSelectedWeights = 9,
  kShowWeights = 10,
  kShowGoals = 11,
  kShowLinks = 12,
  kRewindWeights = 13,
  kShowNormals = 14,
  kRunIK = 15,
  kIKLimitAngularVelocity = 16,
  kReferencePose = 17,
  kRootsAtReference = 18,
  kLockTranslation = 19,
  kLockRotation = 20,
  kNoSkinning = 21,
  kRenormalize = 22,
  kIKIncremental = 23,
  kAveragesReady = 24,  // read-only; reading clears it
  kInUseOnly = 25,
  kKeepDisplacementX = 26,  // 26-28 displacement, 29-31 rotation, 32-34 scale
  kKeepRotationX = 29,
  kKeepScaleX = 32,
  kAutoBlendWeight = 35,
  kRemoveLinks = 36,
  kBoneLinks = 37,
  kRegenerateWeights = 38,
  kRemoveRogueWeights = 39,
  kSmoothWeights = 40,
  kKeepSavedWeights = 42,
  kSelectedJointFitting = 43,
  kSelectedAutoLink = 44,
  kJointSelector = 45,  // 0 the start joint, 1 the end joint, for the joint floats
  kSelectedWeightable = 46,
};

enum Integer : uint32_t {
  kSelectedBone = 0,  // -1 to bone count - 1
  kBoneCount = 1,     // read-only
  kLinksPerBone = 2,
  kShownMesh = 3,  // 0 all, n the mesh n - 1
  kIKIterations = 6,
  kSelectedLinkCount = 7,
};

enum Float : uint32_t {
  kTime = 0,
  kMotionStart = 1,
  kMotionEnd = 2,
  kJointSizePerLength = 3,
  kLargestJointSize = 4,
  kGridSpacing = 5,
  kAxisLength = 6,
  kWorldAxesLength = 7,
  kIKMaxAngularVelocity = 8,
  kBlendWeight = 9,
  kBlendStart = 10,
  kStraightExtent = 11,  // read-only
  kWeightToleranceB = 12,
  kWeightFalloff = 13,
  kWeightToleranceA = 14,
  kSelectedLinkLength = 15,
  kSelectedJointCentreY = 16,
  kSelectedJointCentreZ = 17,
  kSelectedJointScaleY = 18,
  kSelectedJointScaleZ = 19,
};

// Stage timers.
inline constexpr uint32_t kTimerCount = 12;
}  // namespace bones

struct QLXBlendParam {
  bool freezeOutgoing = true;
  bool snapshotBlend = true;
  float blendStart = 0;
  float leadTime = 0;
  float duration = 0.5f;
  float exponent = 1;
};

// Receives the skin's weight records one at a time.
class QLXSkinVertexVisitor {
 public:
  virtual ~QLXSkinVertexVisitor() = default;
  virtual void Visit(const QLXVertexWeight& record, int32_t index) = 0;
};

class QLXBonesManagerInterface {
 public:
  virtual ~QLXBonesManagerInterface() = default;

  // Indices outside the property tables answer kOutOfRange and change nothing.
  virtual QLXRESULT SetBool(uint32_t index, bool value) = 0;
  virtual QLXRESULT GetBool(uint32_t index, bool* out) = 0;
  virtual QLXRESULT SetInteger(uint32_t index, int32_t value) = 0;
  virtual QLXRESULT GetInteger(uint32_t index, int32_t* out) = 0;
  virtual QLXRESULT SetFloat(uint32_t index, float value) = 0;
  virtual QLXRESULT GetFloat(uint32_t index, float* out) = 0;

  // Binds the skin to the meshes (deformed in place) and, when given and new, the map from author vertices.
  virtual QLXRESULT SetInputMeshGroup(QLXMeshGroup* input, const QLXVertexMapGroup* map) = 0;
  // One frame at the time in float 0: pose, blend, accumulate, lock, IK, links, transforms, skin.
  virtual QLXRESULT Update(QLXMeshGroup* input, QLXMeshGroup** output) = 0;
  virtual QLXRESULT DeformMesh(QLXMeshGroup* input, QLXMeshGroup** output) = 0;
  virtual void ResetToDefaults() = 0;
  virtual void ResetMotion() = 0;
  virtual void SetRenderable(void* renderable) = 0;
  virtual QLXRESULT InitializeSkin(const bool* flag) = 0;
  virtual QLXRESULT PrepareSkin() = 0;
  virtual QLXRESULT ValidateSavedWeights() = 0;
  virtual QLXRESULT GetBoneIndex(const std::string& name, int32_t* out) = 0;
  virtual QLXRESULT GetBoneName(int32_t index, std::string* out) = 0;

  // The mixer becomes current at once (kWrongState when it serves another character; null clears).
  virtual QLXRESULT SetMotionMixer(QLXMotionMixerInterface* mixer) = 0;
  // Cross-fades from the current mixer to this one.
  virtual QLXRESULT BlendToMotionMixer(QLXMotionMixerInterface* mixer, const QLXBlendParam* param) = 0;
  // The effector and each ancestor below the root serve the effector's goal.
  virtual QLXRESULT CreateIKChain(int32_t root, int32_t effector) = 0;
  virtual QLXRESULT GetModelTransform(QLXTransform* out) = 0;
  // Accumulated root motion: set A goes with the current mixer, set B with the outgoing one.
  virtual void SetAccumulatedDisplacement(const QLXVector3& value, bool setB) = 0;
  virtual void SetAccumulatedRotation(const QLXQuaternion& value, bool setB) = 0;
  virtual void SetAccumulatedScale(const QLXVector3& value, bool setB) = 0;
  virtual void AddAccumulatedDisplacement(const QLXVector3& delta, bool setB) = 0;
  virtual void AddAccumulatedRotation(const QLXQuaternion& delta, bool setB) = 0;
  virtual void MultiplyAccumulatedScale(const QLXVector3& factor, bool setB) = 0;
  // 0 the current mixer, other values the outgoing one.
  virtual QLXMotionMixerInterface* GetMotionMixer(uint32_t which) = 0;
  virtual QLXCharacter* GetCharacter() = 0;
  virtual QLXRESULT GetSkinOutput(const bool* request, QLXMeshGroup** out) = 0;
  virtual QLXRESULT VisitSkinVertex(QLXSkinVertexVisitor* visitor, int32_t index) = 0;
  virtual void SetDisplaySink(QLXSkeletonDisplay* sink) = 0;
  virtual QLXRESULT DrawSkeleton() = 0;
  // Process-wide: the stages of skin preparation by name, "" when it is done.
  virtual void SetProgressCallback(std::function<void(const char*)> progress) = 0;
  virtual void SetTimerFunction(std::function<float()> now) = 0;
  virtual QLXRESULT GetTimerAverage(uint32_t timer, float* out) = 0;
};

class QLXBonesManagerImpl final : public QLXBonesManagerInterface {
 public:
  // A new character, or a copy of the other manager's, sharing its skeleton and skin.
  explicit QLXBonesManagerImpl(QLXBonesManagerImpl* other = nullptr);
  ~QLXBonesManagerImpl() override;

  QLXRESULT SetBool(uint32_t index, bool value) override;
  QLXRESULT GetBool(uint32_t index, bool* out) override;
  QLXRESULT SetInteger(uint32_t index, int32_t value) override;
  QLXRESULT GetInteger(uint32_t index, int32_t* out) override;
  QLXRESULT SetFloat(uint32_t index, float value) override;
  QLXRESULT GetFloat(uint32_t index, float* out) override;
  QLXRESULT SetInputMeshGroup(QLXMeshGroup* input, const QLXVertexMapGroup* map) override;
  QLXRESULT Update(QLXMeshGroup* input, QLXMeshGroup** output) override;
  QLXRESULT DeformMesh(QLXMeshGroup* input, QLXMeshGroup** output) override;
  void ResetToDefaults() override;
  void ResetMotion() override;
  void SetRenderable(void* renderable) override { renderable_ = renderable; }
  QLXRESULT InitializeSkin(const bool* flag) override;
  QLXRESULT PrepareSkin() override;
  QLXRESULT ValidateSavedWeights() override;
  QLXRESULT GetBoneIndex(const std::string& name, int32_t* out) override;
  QLXRESULT GetBoneName(int32_t index, std::string* out) override;
  QLXRESULT SetMotionMixer(QLXMotionMixerInterface* mixer) override;
  QLXRESULT BlendToMotionMixer(QLXMotionMixerInterface* mixer, const QLXBlendParam* param) override;
  QLXRESULT CreateIKChain(int32_t root, int32_t effector) override;
  QLXRESULT GetModelTransform(QLXTransform* out) override;
  void SetAccumulatedDisplacement(const QLXVector3& value, bool setB) override { set(setB).displacement = value; }
  void SetAccumulatedRotation(const QLXQuaternion& value, bool setB) override { set(setB).rotation = value; }
  void SetAccumulatedScale(const QLXVector3& value, bool setB) override { set(setB).scale = value; }
  void AddAccumulatedDisplacement(const QLXVector3& delta, bool setB) override;
  void AddAccumulatedRotation(const QLXQuaternion& delta, bool setB) override;
  void MultiplyAccumulatedScale(const QLXVector3& factor, bool setB) override;
  QLXMotionMixerInterface* GetMotionMixer(uint32_t which) override { return which == 0 ? current_ : outgoing_; }
  QLXCharacter* GetCharacter() override { return character_.get(); }
  QLXRESULT GetSkinOutput(const bool* request, QLXMeshGroup** out) override;
  QLXRESULT VisitSkinVertex(QLXSkinVertexVisitor* visitor, int32_t index) override;
  void SetDisplaySink(QLXSkeletonDisplay* sink) override { display_ = sink; }
  QLXRESULT DrawSkeleton() override;
  void SetProgressCallback(std::function<void(const char*)> progress) override;
  void SetTimerFunction(std::function<float()> now) override { now_ = std::move(now); }
  QLXRESULT GetTimerAverage(uint32_t timer, float* out) override;

  // The pose that a root had in the last update before the locks moved its place out to the model, which is where a
  // script that poses it puts it; none for a bone the locks left alone, or one posed by hand since.
  const QLXCoreNode::Pose* UnlockedPose(uint32_t bone) const;
  void ForgetUnlockedPose(uint32_t bone);

  // Starts or stops a stage timer; the skin's phases come here through the process-wide stage hook.
  void OnStage(uint32_t timer, bool start) { start ? startTimer(timer) : stopTimer(timer); }

  // The 65 points of the unit circle in the y-z plane that joints are drawn with, the first repeated last.
  static constexpr int kCirclePoints = 65;
  const std::array<QLXVector3, kCirclePoints>& circle() const { return circle_; }
  const QLXVertexWeights& savedWeights() const { return savedWeights_; }

 private:
  struct Accumulation {
    QLXVector3 displacement;
    QLXQuaternion rotation;
    QLXVector3 scale{1, 1, 1};
  };

  Accumulation& set(bool setB) { return setB ? accumulatedB_ : accumulatedA_; }
  QLXBoneNode* selectedBone() const;
  void calculateJoints();
  void accumulateRoots(bool snapshot);
  void standIdleRoots(QLXMotionMixerInterface& mixer, bool toSecondPose);
  void lockRoots();
  void startTimer(uint32_t timer);
  void stopTimer(uint32_t timer);
  static void progress(const char* stage);
  // The parts of the skeleton's display, each shown when its setting is on.
  void drawGrid(QLXSkeletonDisplay& sink) const;
  void drawWorldAxes(QLXSkeletonDisplay& sink) const;
  bool meshShown(uint32_t mesh) const;
  void drawNormals(QLXSkeletonDisplay& sink, QLXMeshGroup& shown) const;
  void drawWeights(QLXSkeletonDisplay& sink, const QLXSkin& skin, QLXMeshGroup* shown) const;
  void drawBone(QLXSkeletonDisplay& sink, QLXBoneNode& bone, const QLXSkin& skin) const;
  void drawJointRings(QLXSkeletonDisplay& sink, QLXBoneNode& bone) const;
  void drawSelectedWeights(QLXSkeletonDisplay& sink, const QLXBoneNode& bone, const QLXSkin& skin) const;

  std::unique_ptr<QLXCharacter> character_;
  QLXVertexWeights savedWeights_;
  void* renderable_ = nullptr;
  QLXSkeletonDisplay* display_ = nullptr;
  std::array<bool, bones::kBoolCount> bools_{};
  std::array<int32_t, bones::kIntegerCount> integers_{};
  std::array<float, bones::kFloatCount> floats_{};
  bool jointsCalculated_ = false;
  std::array<QLXVector3, kCirclePoints> circle_;
  std::function<float()> now_;
  uint32_t samples_ = 0;
  std::array<float, bones::kTimerCount> timerStart_{}, timerTotal_{}, timerAverage_{};

  QLXMotionMixerInterface* current_ = nullptr;
  QLXMotionMixerInterface* outgoing_ = nullptr;
  QLXBlendParam blend_;
  float outgoingTimeBase_ = 0;
  float rateFactor_ = 1;
  QLXTransform modelTransform_;
  Accumulation accumulatedA_, accumulatedB_;
  std::vector<std::pair<uint32_t, QLXCoreNode::Pose>> unlockedPoses_;
};

}  // namespace ruvi
