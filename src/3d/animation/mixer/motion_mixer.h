// The motion mixer poses a character from motions. It keeps one reader per bone; a reader plays one key track
// of one motion through its own time warp (scale, offset, loop or ping-pong). Motions map onto bones by name: a
// track whose name is a bone's name drives that bone. Once a frame ApplyMotion samples every reader and writes
// the samples into the bones' poses (or their second poses, which blends start from), or, for a reader in goal
// mode, the sampled location into the bone's inverse-kinematics goal.
//
// Motions come by id from a motion manager (the skeleton modifier's binding looks them up in the motion palette)
// or from an array; readers hold plain pointers into them, so a motion must outlive the readers that play it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "3d/animation/motion/motion.h"
#include "3d/base/result.h"

namespace ruvi {

class QLXCharacter;
class QLXBonesManagerInterface;

class QLXMotionManagerInterface {
 public:
  virtual ~QLXMotionManagerInterface() = default;
  // The motion with the id; a failure or a null motion counts as not found.
  virtual QLXRESULT GetMotion(int32_t id, QLXMotion** out) = 0;
};

class QLXMotionReader {
 public:
  virtual ~QLXMotionReader() = default;

  // Every setting back to its start; the reader plays nothing.
  void Reset();
  // scale * t + offset, wrapped into the loop interval when looping; ping-pong plays every other cycle, and every
  // cycle before the start, backwards.
  float WarpTime(float t) const;
  // The warped times of the track's first and last keys; false without a motion.
  bool GetTimeLimits(float* start, float* end) const;
  // The track sampled at the warped time; false, with the identity instant, when the reader plays nothing.
  bool Read(float t, QLXInstant* out) const;
  // A motion is set and the track is one of its tracks.
  bool playsTrack() const;

  float timeScale = 1;
  float timeOffset = 0;
  float loopStart = 0;
  float loopLength = 1;
  bool loop = false;
  bool pingPong = false;
  bool goalMode = false;       // the track's location becomes the bone's goal
  bool referencePose = false;  // the bone holds its reference pose
  // A bone posed by hand plays nothing and holds that pose: a root's place goes on moving out to the model from it.
  bool posedByHand = false;
  QLXVector3 handDisplacement;
  QLXQuaternion handRotation;
  QLXVector3 handScale{1, 1, 1};
  QLXMotion* motion = nullptr;
  uint32_t track = 0;
};

class QLXMotionMixerInterface {
 public:
  virtual ~QLXMotionMixerInterface() = default;

  virtual void Reset() = 0;
  virtual QLXRESULT SetMotionManager(QLXMotionManagerInterface* manager) = 0;
  // kWrongState when the mixer already serves another character.
  virtual QLXRESULT AssociateWithBonesManager(QLXBonesManagerInterface* bones) = 0;
  virtual QLXRESULT AssociateWithCharacter(QLXCharacter* character) = 0;
  // Every track of the motion onto the bone of its name; tracks without a bone are left out.
  virtual QLXRESULT MapFullMotionToCharacter(int32_t motionId) = 0;
  // The bone (-1: the character) and its descendants, each taking the track of its own name; stops at the first
  // bone without one, answering kNotFound.
  virtual QLXRESULT SubMapMotionToCharacter(int32_t motionId, int32_t boneIndex) = 0;
  // An empty track name takes the motion's first track.
  virtual QLXRESULT MapMotionTrackToBone(int32_t motionId, const std::string& trackName, int32_t boneIndex) = 0;
  // Detaches the bone's reader and poses it by hand; null parts are left.
  virtual QLXRESULT SetPositionExplicitly(int32_t boneIndex, const QLXVector3* location, const QLXQuaternion* rotation,
                                          const QLXVector3* scale) = 0;
  virtual QLXRESULT GetMotionTimeLimits(float* start, float* end) = 0;
  virtual QLXRESULT SetGoalMode(int32_t boneIndex, bool on) = 0;
  virtual void IncrementTimeOffset(float delta) = 0;
  virtual void SetTimeOffset(float offset) = 0;
  virtual QLXRESULT GetTimeOffset(float* out) = 0;
  // -1 reads the character's own pose.
  virtual QLXRESULT GetPositionExplicitly(int32_t boneIndex, QLXVector3* location, QLXQuaternion* rotation,
                                          QLXVector3* scale) = 0;
  // The bone's (-1: the character's) absolute matrix, 16 values column by column.
  virtual QLXRESULT GetAbsoluteBoneMatrix(int32_t boneIndex, float out[16]) = 0;
  virtual QLXRESULT CalcBonePositionAtTime(int32_t boneIndex, QLXVector3* location, QLXQuaternion* rotation,
                                           QLXVector3* scale, float time) = 0;
  // Poses every bone at the time (less the time offset), into the second poses when toSecondPose.
  virtual QLXRESULT ApplyMotion(bool toSecondPose, float time) = 0;
  virtual QLXRESULT ApplyIK() = 0;
  virtual QLXRESULT GetMotionReader(int32_t boneIndex, QLXMotionReader** out) = 0;
  virtual QLXRESULT UseCustomMotionArray(uint32_t count, QLXMotion* motions) = 0;
  virtual QLXCharacter* GetCharacter() const = 0;
};

class QLXMotionMixerImpl final : public QLXMotionMixerInterface {
 public:
  void Reset() override;
  QLXRESULT SetMotionManager(QLXMotionManagerInterface* manager) override;
  QLXRESULT AssociateWithBonesManager(QLXBonesManagerInterface* bones) override;
  QLXRESULT AssociateWithCharacter(QLXCharacter* character) override;
  QLXRESULT MapFullMotionToCharacter(int32_t motionId) override;
  QLXRESULT SubMapMotionToCharacter(int32_t motionId, int32_t boneIndex) override;
  QLXRESULT MapMotionTrackToBone(int32_t motionId, const std::string& trackName, int32_t boneIndex) override;
  QLXRESULT SetPositionExplicitly(int32_t boneIndex, const QLXVector3* location, const QLXQuaternion* rotation,
                                  const QLXVector3* scale) override;
  QLXRESULT GetMotionTimeLimits(float* start, float* end) override;
  QLXRESULT SetGoalMode(int32_t boneIndex, bool on) override;
  void IncrementTimeOffset(float delta) override { timeOffset_ += delta; }
  void SetTimeOffset(float offset) override { timeOffset_ = offset; }
  QLXRESULT GetTimeOffset(float* out) override;
  QLXRESULT GetPositionExplicitly(int32_t boneIndex, QLXVector3* location, QLXQuaternion* rotation,
                                  QLXVector3* scale) override;
  QLXRESULT GetAbsoluteBoneMatrix(int32_t boneIndex, float out[16]) override;
  QLXRESULT CalcBonePositionAtTime(int32_t boneIndex, QLXVector3* location, QLXQuaternion* rotation, QLXVector3* scale,
                                   float time) override;
  QLXRESULT ApplyMotion(bool toSecondPose, float time) override;
  QLXRESULT ApplyIK() override;
  QLXRESULT GetMotionReader(int32_t boneIndex, QLXMotionReader** out) override;
  QLXRESULT UseCustomMotionArray(uint32_t count, QLXMotion* motions) override;
  QLXCharacter* GetCharacter() const override { return character_; }

 private:
  QLXMotion* findMotion(int32_t id);
  QLXMotionReader& readerAt(int32_t boneIndex);

  QLXMotionManagerInterface* manager_ = nullptr;
  float timeOffset_ = 0;
  uint32_t motionCount_ = 0;
  QLXMotion* motions_ = nullptr;
  QLXCharacter* character_ = nullptr;
  std::vector<QLXMotionReader> readers_;
};

}  // namespace ruvi
