// The parameter object of a skeleton modifier: the motion queue of one playing character and its playback
// settings. The head of the play list plays; play puts a motion in front of it (the old head fades out through
// the bones manager's cross-fade and waits behind), queue puts one at the end. Motions that reach their end or
// are removed go to the finished list, which keeps them until their local time passes 20 seconds. Start and end
// notices go to the world's notification manager as the queue steps.
//
// The object evaluates on its own bones manager, a copy of its modifier's skeleton made when it attaches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "3d/animation/mixer/mixer_construct.h"
#include "3d/base/transform.h"
#include "3d/scene/modifiers/modifier_param.h"

namespace ruvi {

class CQLXSkeletonModifier;
class QLXBoneNode;
class QLXBonesManagerImpl;
class QLXSkeletonStepTask;
class QLXTimeManager;

// A motion started or ended: what the queue tells the world's notification manager, and the test hook.
struct QLXMotionNotice {
  std::string name;
  bool started = false;
  float time = 0;  // the entry's local time
};

struct QLXPlayOptions {
  const float* offset = nullptr;
  const float* start = nullptr;
  const float* end = nullptr;
  const float* rate = nullptr;
  const bool* loop = nullptr;
  const bool* sync = nullptr;
  bool deferMapping = false;
};

class CQLXSkeletonModifierParam final : public CQLXModifierParam {
 public:
  CQLXSkeletonModifierParam();
  ~CQLXSkeletonModifierParam() override;

  // Registers the task that steps the owner every simulation step, replacing the one of an earlier world.
  QLXRESULT SetSceneGraph(QLXSceneGraph* graph) override;
  // Attaches to a skeleton modifier (or detaches with null). 4, changing nothing, for the present owner.
  QLXRESULT SetOwner(QLXUnknown* owner) override;
  CQLXSkeletonModifier* GetModifier() const { return modifier_; }
  QLXBonesManagerImpl* GetBonesManager() const { return bones_.get(); }

  // A pragma line is carried out and nothing is queued; otherwise a new entry goes to the head or the tail.
  QLXRESULT Play(const std::string& name, const QLXPlayOptions& options, bool append);
  QLXRESULT Queue(const std::string& name, const QLXPlayOptions& options) { return Play(name, options, true); }
  // 0 takes the head off (plays the next), other values the tail. kOutOfRange on an empty play list.
  QLXRESULT RemoveEntry(uint32_t which);
  // Advances the queue to the modifier's time; 1 when an end was reached in this step.
  uint32_t StepQueue();

  uint32_t GetPlayListCount() const { return uint32_t(playList_.size()); }
  // Puts the entries that ended by themselves back at the head of the play list, in their order, so that the list
  // reads as it stood before the motions' own time moved it on, since it last changed otherwise; answers how many
  // went back, for takeOwnEndsOff to undo once what reads the list is done. Nothing may step the queue between.
  size_t putOwnEndsBack();
  void takeOwnEndsOff(size_t count);
  uint32_t GetFinishedCount() const { return uint32_t(finished_.size()); }
  // The entry, mapped onto the skeleton first when its mapping waited; null past the end.
  CQLXSkeletonMixer* GetPlayListEntry(uint32_t i);
  // The entry as it was queued, its mapping left waiting; null past the end.
  CQLXSkeletonMixer* GetQueuedEntry(uint32_t i) { return i < playList_.size() ? playList_[i].get() : nullptr; }
  // The head's local time; kNotInitialised without a modifier, kOutOfRange past the play list.
  QLXRESULT GetCurrentTime(uint32_t index, float* out);
  QLXRESULT SetCurrentTime(uint32_t index, float t);
  bool IsKeyFrame() const;
  // The root transform that a new head whose root starts at (location, rotation, scale) is rebased onto from the
  // root transform `before`: the kept axes follow the head, the others stay as `before` had them.
  QLXTransform RebasedRoot(QLXTransform before, const QLXVector3& location, const QLXQuaternion& rotation,
                           const QLXVector3& scale) const;

  // A bone by its place in the character's bone table, its pose as a matrix (scale in the columns). A set goes to
  // the playing entry's mixer while something plays; otherwise a bone with a goal takes only the translation, as
  // its goal. kBadArgument for a bone that is not there.
  QLXRESULT GetBoneLocalMatrix(uint32_t bone, QLXMatrix4x4* out);
  QLXRESULT SetBoneLocalMatrix(uint32_t bone, const QLXMatrix4x4* in);
  // The model node's local matrix times the bone's stored absolute transform.
  QLXRESULT GetBoneWorldMatrix(uint32_t bone, QLXMatrix4x4* out);

  float playRate = 1;
  bool autoBlend = true;
  float blendTime = 0.5f;
  float blendFactor = 0;
  bool rootLock = false;
  bool playing = true;
  uint32_t keepFlags = 0;
  uint32_t lockTranslation = 0;
  float lockOffsets[3] = {0, 0, 0};
  // A file keeps the locked axes but not their offsets: a player read from one takes them from where its first step
  // puts the node, as if its axes were free then, so that the model stands where it was saved.
  bool offsetsFromFirstStep = false;
  uint32_t phase = 0;  // 0 attached, 3 first evaluation running, 2 evaluated once, 1 running
  // The root transform seen at the last step, and the first bone's pose at the first evaluation.
  QLXTransform previousRoot;
  QLXTransform startTransform;

  // Receives every notice as it is posted; may be empty.
  std::function<void(const QLXMotionNotice&)> noticeHook;

 private:
  using Entry = Ref<CQLXSkeletonMixer>;

  float now();
  QLXRESULT beginPlayback(bool append);
  void normalizeEntry(CQLXSkeletonMixer& entry);
  void prepareHead();
  QLXRESULT startBlend(CQLXSkeletonMixer* head);
  void pauseEntry(CQLXSkeletonMixer& entry, float t);
  // With the play list empty, the model rests where the last motion left it; a new head is rebased onto the
  // root as it stands.
  void rebaseRoot();
  void rebaseOntoHead();
  // Keeps the root moving across a loop jump of play-list entry i from local time `from` to local time `to`.
  void carryLoopRoot(uint32_t i, float to, float from);
  // The steps of StepQueue at time t.
  void dropFinished(float t);
  void advanceOffsets(float t, float delta, bool running);
  bool stepEntry(uint32_t i, float t, bool running);
  void postEndNotices(float t);
  void entryInterval(CQLXSkeletonMixer& entry, float* s, float* e);
  void postNotice(bool started, const std::string& name, float time);
  void detach();
  void unregisterTask();
  QLXRESULT removeEntry(uint32_t which);
  QLXBoneNode* boneAt(uint32_t bone) const;

  Ref<QLXSkeletonStepTask> task_;
  Ref<QLXTimeManager> timers_;
  uint32_t taskId_ = 0;
  CQLXSkeletonModifier* modifier_ = nullptr;
  std::unique_ptr<QLXBonesManagerImpl> bones_;
  std::deque<Entry> playList_;
  std::deque<Entry> finished_;
  // The entries that the queue's own steps ended, oldest first, since the play list last changed otherwise.
  std::vector<Entry> endedByTime_;
  float loopFraction_ = 0;
  float time_ = 0;
  bool endPending_ = false;
  bool silentStep_ = false;
  bool rebasing_ = false;
  bool destroying_ = false;
};

}  // namespace ruvi
