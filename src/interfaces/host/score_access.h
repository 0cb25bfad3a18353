// Reading and editing the score of a movie or a film loop. The work is done on a copy until CommitToOwner; writing
// needs an update in progress.
#pragma once

#include "interfaces/host/media.h"

namespace ruvi {

// The channels of the access object's current frame.
class IZunVtScoreFrame : public IZunMmPropOwner {
 public:
  static constexpr ZunID kId = ZunID("AC5E8742-00FE-19A7-0000-0800072C6326");
};
class IZunVtScoreSound : public IZunMmPropOwner {
 public:
  static constexpr ZunID kId = ZunID("AC5E8765-00FE-21EC-0000-0800072C6326");
};
class IZunVtScoreSprite : public IZunMmPropOwner {
 public:
  static constexpr ZunID kId = ZunID("AC5E8782-00FE-28B4-0000-0800072C6326");
};

struct ScoreOwner {
  Ref<IZunMmMediaOwner> owner;
  Symbol label = {};
  Symbol format = {};
};

class IZunVtScoreAccess : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("AC401B2A-0000-E888-0000-0800072C6326");

  virtual ZunResult BeginNewScore() = 0;
  virtual ZunResult BeginOwnerScore() = 0;
  virtual ZunResult CommitToOwner() = 0;
  virtual ScoreOwner GetOwner() = 0;
  virtual void SetOwner(ScoreOwner owner) = 0;
  // With #score and #zunHandle.
  virtual void SetOwnerScore(Ref<IZunMmMediaOwner> owner) = 0;

  virtual ZunResult BeginUpdate() = 0;
  virtual ZunResult EndUpdate() = 0;
  virtual ZunResult SetCurFrame(int32_t frame) = 0;
  virtual ZunResult GetCurFrame(int32_t& frame) = 0;
  virtual ZunResult GetFrameCount(int32_t& count) = 0;
  // Records the current frame and steps to the next.
  virtual ZunResult UpdateFrame() = 0;
  virtual ZunResult InsertFrame() = 0;
  ZunResult InsertFrame2() { return InsertFrame(); }
  virtual ZunResult ClearFrame() = 0;
  virtual ZunResult DeleteFrame() = 0;

  // The channel is checked when a property is used.
  virtual ZunResult NewScoreFrame(Ref<IZunVtScoreFrame>& frame) = 0;
  virtual ZunResult NewScoreSound(int32_t channel, Ref<IZunVtScoreSound>& sound) = 0;
  virtual ZunResult NewScoreSprite(int32_t channel, Ref<IZunVtScoreSprite>& sprite) = 0;
};

}  // namespace ruvi
