// Two palette objects between stored motions and a playing skeleton. A mixer construct is the stored description
// of a mixer: one motion for the whole skeleton and further constructs, each mapped onto the subtree at a named
// bone; constructs may not contain themselves. A skeleton mixer is one playing entry of a model's motion queue:
// it owns a motion mixer bound to the character, holds the entry's playback settings (which the queue reads and
// writes), and turns bone poses into matrices and back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "3d/animation/mixer/motion_mixer.h"
#include "3d/animation/motion/motion.h"
#include "3d/base/matrix.h"
#include "3d/scene/palette/marker.h"

namespace ruvi {

class QLXMixerConstruct;
class QLXNode;

struct QLXMapEntry {
  Ref<QLXMixerConstruct> construct;
  std::string boneName;  // empty: the whole skeleton
};

class QLXMixerConstruct : virtual public QLXMarker {
 public:
  enum Type : uint32_t { kNothing = 0, kOneTrack = 1, kSeveralTracks = 2 };

  virtual QLXRESULT GetSceneGraph(QLXSceneGraph** out) = 0;
  // The duration and type follow the resource; null leaves the type as it was.
  virtual QLXRESULT SetMotionResource(QLXMotionResource* motion) = 0;
  virtual Ref<QLXMotionResource> GetMotionResource() = 0;
  // Maps the sub-construct onto the subtree at the bone and answers its type. An empty bone name first drops the
  // entries. kBadArgument, changing nothing, for a sub-construct that is or contains this one.
  virtual QLXRESULT AddConstruct(QLXMixerConstruct* sub, const std::string& boneName) = 0;
  virtual std::vector<QLXMapEntry>& GetEntryList() = 0;
  virtual float GetDuration() = 0;
  virtual uint32_t GetType() = 0;
  // Whether the construct is this one or is reached through its entries.
  virtual bool Contains(const QLXMixerConstruct* construct) = 0;
};

class CQLXMixerConstruct final : public CQLXMarker, public QLXMixerConstruct {
 public:
  QLXRESULT GetSceneGraph(QLXSceneGraph** out) override;
  QLXRESULT SetMotionResource(QLXMotionResource* motion) override;
  Ref<QLXMotionResource> GetMotionResource() override { return motion_; }
  QLXRESULT AddConstruct(QLXMixerConstruct* sub, const std::string& boneName) override;
  std::vector<QLXMapEntry>& GetEntryList() override { return entries_; }
  float GetDuration() override { return duration_; }
  uint32_t GetType() override { return type_; }
  bool Contains(const QLXMixerConstruct* construct) override;

 private:
  Ref<QLXMotionResource> motion_;
  std::vector<QLXMapEntry> entries_;
  float duration_ = 0;
  uint32_t type_ = kNothing;
};

class QLXSkeletonMixer : virtual public QLXMarker {
 public:
  enum Notice : uint32_t { kNoNotice = 0, kStartNotice = 1, kEndNotice = 2 };

  virtual QLXRESULT MapFullMotionToCharacter(int32_t motionId) = 0;
  virtual QLXRESULT SubMapMotionToCharacter(int32_t motionId, int32_t boneIndex) = 0;
  virtual QLXRESULT MapMotionTrackToBone(int32_t motionId, const std::string& trackName, int32_t boneIndex) = 0;
  // The entry's settings, to read and write in place.
  virtual bool* GetNoOffset() = 0;
  virtual float* GetOffset() = 0;  // minus the local time at which play begins or resumes
  virtual float* GetStartTime() = 0;
  virtual float* GetEndTime() = 0;  // negative: the end of the motion
  // Whether the end is one that a script or a file gave, not one that playing set to the motion's own.
  virtual bool* GetEndGiven() = 0;
  virtual uint32_t* GetPendingNotice() = 0;
  virtual float* GetRate() = 0;
  virtual bool* GetLoop() = 0;
  virtual bool* GetSync() = 0;
  virtual bool* GetActive() = 0;
  virtual bool* GetMappingPending() = 0;
  virtual bool* GetStartNoticed() = 0;
  virtual QLXRESULT GetMotionTimeLimits(float* start, float* end) = 0;
  // Location and rotation, without scale.
  virtual QLXRESULT GetBoneLocalMatrix(uint32_t boneIndex, QLXMatrix4x4* out) = 0;
  virtual QLXRESULT SetBoneLocalMatrix(uint32_t boneIndex, const QLXMatrix4x4* in) = 0;
  // The model node's local matrix times the bone's absolute matrix.
  virtual QLXRESULT GetBoneWorldMatrix(uint32_t boneIndex, float out[16]) = 0;
  virtual std::string GetName() = 0;
  virtual void SetName(std::string name) = 0;
  virtual void SetModelNode(QLXNode* node) = 0;
  virtual void SetOwnerParam(void* owner) = 0;
  virtual void* GetOwnerParam() = 0;
  virtual QLXMotionMixerInterface* GetMotionMixer() = 0;
  virtual QLXRESULT GetSceneGraph(QLXSceneGraph** out) = 0;
};

class CQLXSkeletonMixer final : public CQLXMarker, public QLXSkeletonMixer {
 public:
  QLXRESULT MapFullMotionToCharacter(int32_t motionId) override { return mixer_->MapFullMotionToCharacter(motionId); }
  QLXRESULT SubMapMotionToCharacter(int32_t motionId, int32_t boneIndex) override {
    return mixer_->SubMapMotionToCharacter(motionId, boneIndex);
  }
  QLXRESULT MapMotionTrackToBone(int32_t motionId, const std::string& trackName, int32_t boneIndex) override {
    return mixer_->MapMotionTrackToBone(motionId, trackName, boneIndex);
  }
  bool* GetNoOffset() override { return &noOffset_; }
  float* GetOffset() override { return &offset_; }
  float* GetStartTime() override { return &startTime_; }
  float* GetEndTime() override { return &endTime_; }
  bool* GetEndGiven() override { return &endGiven_; }
  uint32_t* GetPendingNotice() override { return &pendingNotice_; }
  float* GetRate() override { return &rate_; }
  bool* GetLoop() override { return &loop_; }
  bool* GetSync() override { return &sync_; }
  bool* GetActive() override { return &active_; }
  bool* GetMappingPending() override { return &mappingPending_; }
  bool* GetStartNoticed() override { return &startNoticed_; }
  QLXRESULT GetMotionTimeLimits(float* start, float* end) override;
  QLXRESULT GetBoneLocalMatrix(uint32_t boneIndex, QLXMatrix4x4* out) override;
  QLXRESULT SetBoneLocalMatrix(uint32_t boneIndex, const QLXMatrix4x4* in) override;
  QLXRESULT GetBoneWorldMatrix(uint32_t boneIndex, float out[16]) override;
  std::string GetName() override { return name_; }
  void SetName(std::string name) override { name_ = std::move(name); }
  void SetModelNode(QLXNode* node) override { node_ = node; }
  void SetOwnerParam(void* owner) override { owner_ = owner; }
  void* GetOwnerParam() override { return owner_; }
  QLXMotionMixerInterface* GetMotionMixer() override { return mixer_.get(); }
  QLXRESULT GetSceneGraph(QLXSceneGraph** out) override;

 private:
  QLXNode* node_ = nullptr;
  void* owner_ = nullptr;
  std::unique_ptr<QLXMotionMixerImpl> mixer_ = std::make_unique<QLXMotionMixerImpl>();
  float offset_ = 0;
  float startTime_ = 0;
  float endTime_ = -0.001f;
  bool endGiven_ = false;
  float rate_ = 1;
  bool loop_ = false;
  bool sync_ = false;
  bool active_ = false;
  bool mappingPending_ = false;
  bool startNoticed_ = false;
  bool noOffset_ = false;
  std::string name_ = "<no motion>";
  uint32_t pendingNotice_ = kStartNotice;
};

}  // namespace ruvi
