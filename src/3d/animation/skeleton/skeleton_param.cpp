#include "3d/animation/skeleton/skeleton_param.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "3d/animation/bones/bones_manager.h"
#include "3d/animation/character/character.h"
#include "3d/animation/skeleton/pragma.h"
#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/nodes/node.h"
#include "3d/scene/schedule/notification_manager.h"
#include "3d/scene/schedule/scheduler.h"
#include "3d/scene/schedule/time_manager.h"

namespace ruvi {
namespace {

// Finished entries are kept until their local time passes this many seconds.
constexpr float kFinishedLifetime = 20.0f;
constexpr float kLoopSlack = 0.001f;
// The fastest an entry's time runs either way, in motion seconds a second: a million times its own speed already
// passes a whole motion in every step, and time offsets moved at any faster rate would overflow single precision.
constexpr float kMostRate = 1.0e6f;

// The rate of an entry's time: the player's rate times the entry's own, held within kMostRate, and none (the entry
// standing) where the two make no number, as an infinity times zero does.
float entryRate(float playRate, float entry) {
  const float rate = playRate * entry;
  return std::isnan(rate) ? 0.0f : std::clamp(rate, -kMostRate, kMostRate);
}

float timeOffsetOf(CQLXSkeletonMixer& entry) {
  float offset = 0;
  entry.GetMotionMixer()->GetTimeOffset(&offset);
  return offset;
}

// Every step, from the step after registration.
constexpr uint32_t kEveryStepFlags = 0x21;

// The rotation with `kept`'s Euler angles on the axes whose bit is set in `axes` (x lowest) and `other`'s on the
// rest; all three bits take `kept` itself and none `other`.
QLXQuaternion mixEulerAngles(const QLXQuaternion& kept, const QLXQuaternion& other, uint32_t axes) {
  if (axes == 7) return kept;
  if (axes == 0) return other;
  float k[3], o[3];
  kept.GetEulerAngles(k[0], k[1], k[2]);
  other.GetEulerAngles(o[0], o[1], o[2]);
  for (uint32_t j = 0; j < 3; ++j) {
    if (!((axes >> j) & 1)) k[j] = o[j];
  }
  QLXQuaternion mixed;
  mixed.SetFromEulerAngles(k[0], k[1], k[2]);
  return mixed;
}

}  // namespace

// Steps the parameter object's owner once per simulation step; it does nothing while the object has no owner.
class QLXSkeletonStepTask final : public QLXTask {
 public:
  explicit QLXSkeletonStepTask(CQLXSkeletonModifierParam* param) : param_(param) {}
  void Forget() { param_ = nullptr; }
  QLXRESULT Execute(QLXTaskData*, QLXUnknown*, uint64_t, QLXScheduler*) override {
    CQLXSkeletonModifier* modifier = param_ ? param_->GetModifier() : nullptr;
    if (!modifier) return qlx::kOk;
    auto* node = static_cast<QLXNode*>(param_->GetUserPointer());
    return modifier->Step(node ? dynamic_cast<QLXModel*>(node) : nullptr, param_);
  }

 private:
  CQLXSkeletonModifierParam* param_;
};

CQLXSkeletonModifierParam::CQLXSkeletonModifierParam() = default;

CQLXSkeletonModifierParam::~CQLXSkeletonModifierParam() {
  destroying_ = true;
  SetOwner(nullptr);
  unregisterTask();
}

void CQLXSkeletonModifierParam::unregisterTask() {
  if (timers_ && taskId_ != 0) timers_->UnregisterTimer(taskId_);
  taskId_ = 0;
  timers_ = nullptr;
  if (task_) task_->Forget();
  task_ = nullptr;
}

QLXRESULT CQLXSkeletonModifierParam::SetSceneGraph(QLXSceneGraph* graph) {
  QLXRESULT result = CQLXModifierParam::SetSceneGraph(graph);
  if (qlxFailed(result) || !graph) return result;
  unregisterTask();
  Ref<QLXCoreServices> services;
  Ref<QLXScheduler> scheduler;
  if (qlxFailed(graph->GetCoreServices(&services)) || !services) return qlx::kOk;  // a world without a clock
  result = services->GetScheduler(&scheduler);
  if (qlxFailed(result) || !scheduler) return result;
  Ref<QLXTimeManager> timers;
  result = scheduler->GetTimeManager(&timers);
  if (qlxFailed(result) || !timers) return result;
  auto task = makeRef<QLXSkeletonStepTask>(this);
  uint32_t id = 0;
  result = timers->RegisterTimer(1, kEveryStepFlags, 0, 1, periodunit::kSteps, task.get(), nullptr, 0, &id);
  if (qlxFailed(result)) return result;
  task_ = task;
  timers_ = timers;
  taskId_ = id;
  return result;
}

float CQLXSkeletonModifierParam::now() { return modifier_ && bones_ ? modifier_->GetTime(bones_.get()) : 0; }

void CQLXSkeletonModifierParam::detach() {
  playList_.clear();
  endedByTime_.clear();
  finished_.clear();
  startTransform = QLXTransform();
  if (modifier_ && bones_) {
    // A last step with nothing queued puts the first bone at rest and gives back the root motion that the steps moved
    // the node by, so that the skin, drawn at rest from then on, stands where the node stood before the motions;
    // without it the node kept the root's travel and the skin its rest offset on top. A model that is going away has
    // no node to move.
    const Ref<CQLXSkeletonModifier> modifier(modifier_);
    auto* node = destroying_ ? nullptr : static_cast<QLXNode*>(GetUserPointer());
    QLXModel* model = node ? dynamic_cast<QLXModel*>(node) : nullptr;
    modifier->Step(model, this);
    modifier->Animate(true, model, this);
  }
  if (modifier_) modifier_->CountParam(false);
  // The mixers that served the manager are gone with the lists.
  if (bones_) {
    bones_->SetMotionMixer(nullptr);
  }
  bones_.reset();
  modifier_ = nullptr;
}

QLXRESULT CQLXSkeletonModifierParam::SetOwner(QLXUnknown* owner) {
  if (owner == GetOwner()) return 4;
  auto* next = dynamic_cast<CQLXSkeletonModifier*>(owner);
  // The queued motions move to the new owner, each from its beginning.
  struct Saved {
    std::string name;
    float rate;
    bool loop, sync;
  };
  std::vector<Saved> saved;
  if (modifier_) {
    if (next)
      for (const Entry& entry : playList_)
        saved.push_back({entry->GetName(), *entry->GetRate(), *entry->GetLoop(), *entry->GetSync()});
    detach();
  }
  const QLXRESULT replaced = CQLXModifierParam::SetOwner(owner);
  if (qlxFailed(replaced) || !next) return replaced;
  auto* source = dynamic_cast<QLXBonesManagerImpl*>(next->GetBonesManager());
  if (!source) return qlx::kNotInitialised;
  modifier_ = next;
  bones_ = std::make_unique<QLXBonesManagerImpl>(source);
  bones_->SetBool(bones::kShowGrid, false);
  bones_->SetBool(bones::kShowBones, true);
  bones_->SetBool(bones::kShowWeights, true);
  bones_->SetBool(bones::kShowWorldAxes, false);
  bones_->SetBool(bones::kShowBoneAxes, false);
  bones_->SetBool(bones::kLockTranslation, true);
  phase = 0;
  time_ = modifier_->GetTime(bones_.get());
  modifier_->CountParam(true);
  QLXRESULT result = qlx::kOk;
  for (const Saved& entry : saved) {
    if (qlxFailed(result)) break;
    QLXPlayOptions options;
    options.rate = &entry.rate;
    options.loop = &entry.loop;
    options.sync = &entry.sync;
    result = Queue(entry.name, options);
  }
  return result;
}

QLXRESULT CQLXSkeletonModifierParam::Play(const std::string& name, const QLXPlayOptions& options, bool append) {
  QLXPragmaTarget target;
  target.manager = bones_.get();
  target.headMixer = playList_.empty() ? nullptr : playList_.front()->GetMotionMixer();
  if (modifier_) {
    CQLXSkeletonModifier* modifier = modifier_;
    target.regenerateWeights = [modifier](const QLXWeightSettings& s) { modifier->RegenerateWeights(nullptr, s); };
  }
  if (qlxRunPragma(name, target)) return qlx::kOk;

  auto entry = makeRef<CQLXSkeletonMixer>();
  bool noticeChanged = false;
  uint32_t headNotice = QLXSkeletonMixer::kNoNotice;
  if (append) {
    playList_.push_back(entry);
  } else {
    if (!playList_.empty()) {
      headNotice = *playList_.front()->GetPendingNotice();
      *playList_.front()->GetPendingNotice() = QLXSkeletonMixer::kEndNotice;
      noticeChanged = true;
    }
    playList_.push_front(entry);
  }
  if (bones_) entry->GetMotionMixer()->AssociateWithBonesManager(bones_.get());
  QLXRESULT result = qlx::kOk;
  if (!options.deferMapping && modifier_) result = modifier_->MapMotion(name, entry.get());
  *entry->GetNoOffset() = options.offset == nullptr;
  const float t = now();
  float offset = 0;
  if (options.offset) offset = *options.offset + (t - time_) * (options.rate ? *options.rate : 1);
  entry->SetName(name);
  *entry->GetOffset() = offset;
  if (options.start) *entry->GetStartTime() = *options.start;
  if (options.end) *entry->GetEndTime() = *options.end;
  *entry->GetEndGiven() = options.end != nullptr;
  if (options.rate) *entry->GetRate() = *options.rate;
  if (options.loop) *entry->GetLoop() = *options.loop;
  if (options.sync) *entry->GetSync() = *options.sync;
  bool deferred = options.deferMapping;
  if (qlxFailed(result) || options.deferMapping) {
    if (result == qlx::kNotInitialised) {
      deferred = true;
      result = qlx::kOk;
    }
  } else if (modifier_) {
    result = beginPlayback(append);
  }
  if (qlxFailed(result)) {
    // The queue is left as it was.
    auto at = std::find(playList_.begin(), playList_.end(), entry);
    if (at != playList_.end()) playList_.erase(at);
    // The old head's notice is what it was: a start still due stays due.
    if (noticeChanged && !playList_.empty()) *playList_.front()->GetPendingNotice() = headNotice;
    return result;
  }
  if (deferred || silentStep_ || rebasing_ || !modifier_ || modifier_->GetBoneCount() == 0) {
    *entry->GetMappingPending() = true;
  }
  endedByTime_.clear();
  return result;
}

QLXRESULT CQLXSkeletonModifierParam::beginPlayback(bool append) {
  prepareHead();
  if (append && playList_.size() != 1) return qlx::kOk;
  const QLXRESULT result = startBlend(GetPlayListEntry(0));
  if (!qlxFailed(result)) rebaseRoot();
  return result;
}

void CQLXSkeletonModifierParam::rebaseRoot() {
  if (playList_.empty()) {
    startTransform = previousRoot;
    loopFraction_ = 0;
  } else {
    rebaseOntoHead();
  }
  // A player that has not evaluated yet shows the new head at once.
  if (phase == 0 && modifier_) {
    rebasing_ = true;
    auto* node = static_cast<QLXNode*>(GetUserPointer());
    modifier_->Animate(true, node ? dynamic_cast<QLXModel*>(node) : nullptr, this);
    rebasing_ = false;
  }
}

// The root transforms are re-expressed for the new head, so that the change of motion does not move the model:
// the axes that are kept follow the new motion's root from where the model stands, the others stay where they
// were, and accumulation set B carries the difference.
void CQLXSkeletonModifierParam::rebaseOntoHead() {
  silentStep_ = true;
  StepQueue();
  silentStep_ = false;
  QLXVector3 location, scale{1, 1, 1};
  QLXQuaternion rotation;
  if (!bones_ || playList_.empty() ||
      qlxFailed(playList_.front()->GetMotionMixer()->CalcBonePositionAtTime(0, &location, &rotation, &scale, time_))) {
    previousRoot = QLXTransform();
    return;
  }
  bones_->SetAccumulatedDisplacement({0, 0, 0}, false);
  QLXTransform before;
  before.setRotation(previousRoot.rotation());
  before.setScale(previousRoot.scale());
  before.setTranslation(previousRoot.translation());
  QLXTransform rebased = RebasedRoot(before, location, rotation, scale);
  previousRoot = rebased;
  const QLXMatrix4x4 difference = rebased.matrix() * before.inverse();
  QLXVector3 displacement, stretch{1, 1, 1};
  QLXQuaternion turn;
  difference.Decompose(&displacement, &turn, &stretch);
  bones_->SetAccumulatedDisplacement(displacement, true);
  bones_->SetAccumulatedRotation(turn, true);
  bones_->SetAccumulatedScale(stretch, true);
  bones_->SetAccumulatedRotation(QLXQuaternion(), false);
  bones_->SetAccumulatedScale({1, 1, 1}, false);
}

QLXTransform CQLXSkeletonModifierParam::RebasedRoot(QLXTransform before, const QLXVector3& location,
                                                    const QLXQuaternion& rotation, const QLXVector3& scale) const {
  const QLXVector3 pt = before.translation();
  const QLXQuaternion pq = before.rotation();
  const QLXVector3 ps = before.scale();
  float loc[3] = {location.x, location.y, location.z};
  float sc[3] = {scale.x, scale.y, scale.z};
  const float previousLoc[3] = {pt.x, pt.y, pt.z}, previousScale[3] = {ps.x, ps.y, ps.z};
  for (uint32_t j = 0; j < 3; ++j) {
    if (!((keepFlags >> j) & 1) || ((lockTranslation >> j) & 1)) loc[j] = previousLoc[j];
    if (!((keepFlags >> (8 + j)) & 1)) sc[j] = previousScale[j];
  }
  const QLXQuaternion kept = mixEulerAngles(rotation, pq, (keepFlags >> 4) & 7);
  const QLXVector3 turned = (kept * pq.conjugate()).rotate({loc[0], loc[1], loc[2]});
  float t[3] = {turned.x, turned.y, turned.z};
  for (uint32_t j = 0; j < 3; ++j) {
    if ((keepFlags >> j) & 1) t[j] = loc[j];
  }
  QLXTransform rebased;
  rebased.setRotation(kept);
  rebased.setScale({sc[0], sc[1], sc[2]});
  rebased.setTranslation({t[0], t[1], t[2]});
  return rebased;
}

void CQLXSkeletonModifierParam::normalizeEntry(CQLXSkeletonMixer& entry) {
  float s = 0, e = 0;
  entry.GetMotionMixer()->GetMotionTimeLimits(&s, &e);
  float& start = *entry.GetStartTime();
  start = std::max(start, s);
  float& offset = *entry.GetOffset();
  if (*entry.GetNoOffset()) offset = -start;
  if (*entry.GetLoop()) {
    if (e < s) std::swap(s, e);
    const float length = e - s;
    float x = -offset;
    if (length > 0) {
      if (x > e) x -= length * std::trunc((x - e) / length + 1.0f);
      if (x < s) x += length * std::trunc((s - x) / length + 1.0f);
      offset = -x;
    }
  }
  // An entry played without an end plays to the motion's end, and never ends before it starts.
  float& end = *entry.GetEndTime();
  if (end < 0) end = e;
  end = std::max({end, start, s});
}

void CQLXSkeletonModifierParam::prepareHead() {
  if (playList_.empty()) return;
  const Entry head = playList_.front();
  normalizeEntry(*head);
  const float f = loopFraction_;
  loopFraction_ = f >= 0 ? f - std::trunc(f) : f - std::trunc(f - 1);
  const float t = time_;
  QLXMotionMixerInterface* mixer = head->GetMotionMixer();
  if (!*head->GetActive()) {
    mixer->SetTimeOffset(*head->GetOffset() + t);
    *head->GetPendingNotice() = QLXSkeletonMixer::kStartNotice;
  }
  *head->GetActive() = true;
  if (*head->GetSync()) {
    float s = 0, e = 0;
    mixer->GetMotionTimeLimits(&s, &e);
    mixer->SetTimeOffset(*head->GetOffset() + t - (e - s) * loopFraction_);
  }
}

void CQLXSkeletonModifierParam::entryInterval(CQLXSkeletonMixer& entry, float* s, float* e) {
  float start = 0, end = 0;
  entry.GetMotionMixer()->GetMotionTimeLimits(&start, &end);
  start = std::max(start, *entry.GetStartTime());
  if (*entry.GetEndTime() >= 0) end = *entry.GetEndTime();
  if (end < start) std::swap(start, end);
  *s = start;
  *e = end;
}

QLXRESULT CQLXSkeletonModifierParam::startBlend(CQLXSkeletonMixer* head) {
  if (!bones_) return qlx::kNotInitialised;
  for (uint32_t axis = 0; axis < 3; ++axis) {
    const bool locked = (lockTranslation >> axis) & 1;
    bones_->SetBool(bones::kKeepDisplacementX + axis, ((keepFlags >> axis) & 1) && !locked);
    bones_->SetBool(bones::kKeepRotationX + axis, (keepFlags >> (4 + axis)) & 1);
    bones_->SetBool(bones::kKeepScaleX + axis, (keepFlags >> (8 + axis)) & 1);
  }
  QLXBlendParam blend;
  blend.freezeOutgoing = false;
  blend.snapshotBlend = false;
  blend.blendStart = now();
  blend.duration = blendTime;
  if (head && !*head->GetLoop()) {
    float s = 0, e = 0;
    entryInterval(*head, &s, &e);
    blend.duration = std::min(blend.duration, e - s);
  }
  return bones_->BlendToMotionMixer(head ? head->GetMotionMixer() : nullptr, &blend);
}

QLXRESULT CQLXSkeletonModifierParam::RemoveEntry(uint32_t which) {
  endedByTime_.clear();
  return removeEntry(which);
}

QLXRESULT CQLXSkeletonModifierParam::removeEntry(uint32_t which) {
  if (playList_.empty()) return qlx::kOutOfRange;
  const Entry removed = which == 0 ? playList_.front() : playList_.back();
  finished_.push_back(removed);
  *removed->GetPendingNotice() = QLXSkeletonMixer::kEndNotice;
  if (which == 0) {
    playList_.pop_front();
  } else {
    playList_.pop_back();
  }
  prepareHead();
  const QLXRESULT result = startBlend(GetPlayListEntry(0));
  rebaseRoot();
  return result;
}

size_t CQLXSkeletonModifierParam::putOwnEndsBack() {
  playList_.insert(playList_.begin(), endedByTime_.begin(), endedByTime_.end());
  return endedByTime_.size();
}

void CQLXSkeletonModifierParam::takeOwnEndsOff(size_t count) {
  playList_.erase(playList_.begin(),
                  playList_.begin() + static_cast<std::ptrdiff_t>(std::min(count, playList_.size())));
}

CQLXSkeletonMixer* CQLXSkeletonModifierParam::GetPlayListEntry(uint32_t i) {
  if (i >= playList_.size()) return nullptr;
  const Entry entry = playList_[i];
  if (*entry->GetMappingPending() && modifier_ && modifier_->GetBoneCount() > 0 && !silentStep_ && !rebasing_ &&
      bones_) {
    entry->GetMotionMixer()->AssociateWithBonesManager(bones_.get());
    if (!qlxFailed(modifier_->MapMotion(entry->GetName(), entry.get()))) {
      normalizeEntry(*entry);
      *entry->GetMappingPending() = false;
      beginPlayback(false);
    }
  }
  return entry.get();
}

void CQLXSkeletonModifierParam::pauseEntry(CQLXSkeletonMixer& entry, float t) {
  if (!*entry.GetActive()) return;
  *entry.GetOffset() = *entry.GetSync() ? 0 : timeOffsetOf(entry) - t;
  *entry.GetActive() = false;
}

void CQLXSkeletonModifierParam::postNotice(bool started, const std::string& name, float time) {
  if (noticeHook) noticeHook({name, started, time});
  if (!modifier_) return;
  Ref<QLXNotificationManager> manager = modifier_->GetNotificationManager();
  if (!manager) return;
  MotionNoticeRecord record;
  auto text = makeRef<QLXNotificationName>(name);
  record.kind = taskkind::kNamedNotification;
  record.type = started ? notificationtype::kAnimationStarted : notificationtype::kAnimationEnded;
  // The plain pointer is the model's node, set by the modifier.
  record.source = GetUserPointer() ? static_cast<QLXNode*>(GetUserPointer()) : nullptr;
  record.size = sizeof(record);
  record.name = text.get();
  record.param = this;
  record.started = started;
  record.time = time;
  manager->SubmitNotification(&record);
}

// Entries that finished long enough ago go, with the end notice of one that was noticed starting.
void CQLXSkeletonModifierParam::dropFinished(float t) {
  while (!finished_.empty()) {
    const Entry f = finished_.front();
    const float d = t - timeOffsetOf(*f);
    if (std::fabs(d) <= kFinishedLifetime) break;
    // The bones manager only points at its mixers: one it still fades from stays.
    if (bones_ &&
        (bones_->GetMotionMixer(0) == f->GetMotionMixer() || bones_->GetMotionMixer(1) == f->GetMotionMixer()))
      break;
    finished_.pop_front();
    if (*f->GetPendingNotice() == QLXSkeletonMixer::kEndNotice && *f->GetStartNoticed()) {
      *f->GetStartNoticed() = false;
      postNotice(false, f->GetName(), d);
    }
  }
}

// Time moves on for every entry at its own rate; a stopped player holds its blend where it is, and entries behind
// the first two wait.
void CQLXSkeletonModifierParam::advanceOffsets(float t, float delta, bool running) {
  if (!running && bones_) {
    float blendStart = 0;
    bones_->GetFloat(bones::kBlendStart, &blendStart);
    bones_->SetFloat(bones::kBlendStart, blendStart + delta);
  }
  std::vector<Entry> all(finished_.begin(), finished_.end());
  all.insert(all.end(), playList_.begin(), playList_.end());
  for (const Entry& entry : all) {
    const float g = running && *entry->GetActive() ? 1 - entryRate(playRate, *entry->GetRate()) : 1;
    entry->GetMotionMixer()->IncrementTimeOffset(delta * g);
  }
  QLXMotionMixerInterface* outgoing = bones_ ? bones_->GetMotionMixer(1) : nullptr;
  for (size_t i = 1; i < playList_.size(); ++i)
    if (playList_[i]->GetMotionMixer() != outgoing) pauseEntry(*playList_[i], t);
}

// One of the first two entries: its start notice, then a loop carried round at either end, or an end reached
// (within the blend time of the next entry). Answers whether the entry ended.
bool CQLXSkeletonModifierParam::stepEntry(uint32_t i, float t, bool running) {
  CQLXSkeletonMixer* e = GetPlayListEntry(i);
  if (!e || !*e->GetActive()) return false;
  const Entry held(e);
  const bool loop = *e->GetLoop();
  if (i == 1 && !loop) return false;
  const float rate = entryRate(playRate, *e->GetRate());
  float s = 0, end = 0;
  entryInterval(*e, &s, &end);
  const float length = end - s;
  const float local = t - timeOffsetOf(*e);
  QLXMotionMixerInterface* mixer = e->GetMotionMixer();
  if (!silentStep_ && !rebasing_ && running && *e->GetPendingNotice() == QLXSkeletonMixer::kStartNotice) {
    *e->GetPendingNotice() = QLXSkeletonMixer::kNoNotice;
    *e->GetStartNoticed() = true;
    postNotice(true, e->GetName(), local);
  }
  loopFraction_ = *e->GetSync() && length != 0 ? (local - s) / length : 0;
  float bt = playList_.size() >= 2 ? blendTime : 0;
  bt = std::min(bt, length - kLoopSlack);
  if (loop && local - end > kLoopSlack) {
    if (rebasing_) return false;
    if (length <= kLoopSlack) {
      mixer->SetTimeOffset(t);
    } else {
      const float n = std::trunc((local - end) / length) + 1;
      mixer->IncrementTimeOffset(n * length);
      loopFraction_ -= n;
      if (!silentStep_) carryLoopRoot(i, s, end);
    }
  } else if (!loop && local > end - bt && rate > 0) {
    if (local > end) mixer->SetTimeOffset(t - end);
    return !rebasing_;
  } else if (loop && s - local > kLoopSlack) {
    if (rebasing_) return false;
    if (length <= kLoopSlack) {
      mixer->SetTimeOffset(t);
    } else {
      const float n = std::trunc((local - s) / length - 0.99999f);
      mixer->IncrementTimeOffset(n * length);
      loopFraction_ -= n;
      if (n < 0 && !silentStep_) carryLoopRoot(i, end, s);
    }
  } else if (!loop && local < s + bt && rate < 0) {
    if (local < s) mixer->SetTimeOffset(t - s);
    return !rebasing_;
  }
  return false;
}

// The end notices still pending, but for the entry the bones manager fades out from.
void CQLXSkeletonModifierParam::postEndNotices(float t) {
  QLXMotionMixerInterface* outgoing = bones_ ? bones_->GetMotionMixer(1) : nullptr;
  std::vector<Entry> noticed(finished_.begin(), finished_.end());
  noticed.insert(noticed.end(), playList_.begin(), playList_.end());
  const bool listed = !playList_.empty();
  for (const Entry& entry : noticed) {
    if (listed && entry->GetMotionMixer() == outgoing) continue;
    if (*entry->GetPendingNotice() != QLXSkeletonMixer::kEndNotice) continue;
    *entry->GetPendingNotice() = QLXSkeletonMixer::kNoNotice;
    if (*entry->GetStartNoticed()) {
      *entry->GetStartNoticed() = false;
      postNotice(false, entry->GetName(), t - timeOffsetOf(*entry));
    }
  }
}

uint32_t CQLXSkeletonModifierParam::StepQueue() {
  // A notice may run script that plays, removes or lets go of this object: hold it and the entries.
  const Ref<CQLXSkeletonModifierParam> self(this);
  const float t = now();
  // The world's animation switch stops every player of the world as a pause would.
  bool running = playing;
  if (bool animating = true; running && sceneGraph() && !qlxFailed(sceneGraph()->GetSceneFlag(&animating))) {
    running = animating;
  }
  if (!silentStep_ && !rebasing_) dropFinished(t);
  advanceOffsets(t, t - time_, running);
  bool ended = false;
  for (uint32_t i = 0; i < 2; ++i) {
    if (stepEntry(i, t, running)) ended = true;
  }
  if ((ended || endPending_) && !silentStep_) {
    if (endPending_) {
      endPending_ = false;
      if (!playList_.empty()) endedByTime_.push_back(playList_.front());
      removeEntry(0);
    } else {
      endPending_ = true;
    }
  }
  if (!silentStep_ && !rebasing_) postEndNotices(t);
  time_ = now();
  return ended ? 1 : 0;
}

void CQLXSkeletonModifierParam::carryLoopRoot(uint32_t i, float to, float from) {
  if (i >= playList_.size() || !bones_) return;
  QLXMotionMixerInterface* mixer = playList_[i]->GetMotionMixer();
  const float offset = timeOffsetOf(*playList_[i]);
  QLXVector3 l1, l2, s1{1, 1, 1}, s2{1, 1, 1};
  QLXQuaternion q1, q2;
  if (qlxFailed(mixer->CalcBonePositionAtTime(0, &l1, &q1, &s1, offset + to)) ||
      qlxFailed(mixer->CalcBonePositionAtTime(0, &l2, &q2, &s2, offset + from)))
    return;
  const bool head = i == 0;
  float d[3] = {l1.x - l2.x, l1.y - l2.y, l1.z - l2.z};
  for (uint32_t j = 0; j < 3; ++j)
    if (!((keepFlags >> j) & 1) || ((lockTranslation >> j) & 1)) d[j] = 0;
  const QLXVector3 step{d[0], d[1], d[2]};
  QLXVector3 position = previousRoot.translation();
  if (head) {
    bones_->AddAccumulatedDisplacement(step, true);
    position = position + step;
  } else {
    bones_->AddAccumulatedDisplacement(QLXVector3{-d[0], -d[1], -d[2]}, true);
  }
  // The kept rotation axes carry their part of the loop's turn.
  QLXQuaternion turn;
  if (const uint32_t kept = (keepFlags >> 4) & 7) {
    turn = q2.conjugate() * mixEulerAngles(q1, q2, kept);
    bones_->AddAccumulatedRotation(head ? turn : turn.conjugate(), true);
  }
  float a[3] = {s1.x, s1.y, s1.z};
  const float b[3] = {s2.x, s2.y, s2.z};
  for (uint32_t j = 0; j < 3; ++j)
    if (!((keepFlags >> (8 + j)) & 1)) a[j] = b[j];
  const bool divisible = b[0] * b[0] + b[1] * b[1] + b[2] * b[2] != 0;
  float k[3];
  for (uint32_t j = 0; j < 3; ++j) k[j] = divisible && b[j] != 0 ? a[j] / b[j] : a[j];
  if (head) {
    bones_->MultiplyAccumulatedScale({k[0], k[1], k[2]}, true);
    const QLXQuaternion rotation = previousRoot.rotation() * turn;
    const QLXVector3 scale = previousRoot.scale();
    QLXTransform carried;
    carried.setRotation(rotation);
    carried.setScale({scale.x * k[0], scale.y * k[1], scale.z * k[2]});
    carried.setTranslation(position);
    previousRoot = carried;
  } else {
    float inverse[3];
    for (uint32_t j = 0; j < 3; ++j) inverse[j] = k[j] != 0 ? 1 / k[j] : 0;
    bones_->MultiplyAccumulatedScale({inverse[0], inverse[1], inverse[2]}, true);
  }
}

QLXRESULT CQLXSkeletonModifierParam::GetCurrentTime(uint32_t index, float* out) {
  if (!out) return qlx::kNullPointer;
  if (!modifier_) return qlx::kNotInitialised;
  if (index >= playList_.size()) return qlx::kOutOfRange;
  *out = time_ - timeOffsetOf(*playList_.front());
  return qlx::kOk;
}

QLXRESULT CQLXSkeletonModifierParam::SetCurrentTime(uint32_t index, float t) {
  if (!modifier_) return qlx::kNotInitialised;
  if (index >= playList_.size()) return qlx::kOutOfRange;
  playList_.front()->GetMotionMixer()->SetTimeOffset(time_ - t);
  return qlx::kOk;
}

bool CQLXSkeletonModifierParam::IsKeyFrame() const { return modifier_ && modifier_->IsKeyFramePlayer(); }

QLXBoneNode* CQLXSkeletonModifierParam::boneAt(uint32_t bone) const {
  QLXCharacter* character = bones_ ? bones_->GetCharacter() : nullptr;
  return character ? character->GetBone(bone) : nullptr;
}

QLXRESULT CQLXSkeletonModifierParam::GetBoneLocalMatrix(uint32_t bone, QLXMatrix4x4* out) {
  if (!out) return qlx::kNullPointer;
  QLXBoneNode* node = boneAt(bone);
  if (!node) return qlx::kBadArgument;
  // A locked root reads where it stands before the locks move it out, so that a pose read, changed and given back
  // keeps the model where it stood.
  const QLXCoreNode::Pose* unlocked = bones_->UnlockedPose(bone);
  const QLXCoreNode::Pose& pose = unlocked ? *unlocked : node->pose;
  QLXMatrix4x4 matrix;
  matrix.SetRotation(pose.rotation);
  const float scale[3] = {pose.scale.x, pose.scale.y, pose.scale.z};
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 3; ++row) matrix.at(row, column) *= scale[column];
  }
  matrix.setTranslationPart(pose.displacement);
  *out = matrix;
  return qlx::kOk;
}

QLXRESULT CQLXSkeletonModifierParam::SetBoneLocalMatrix(uint32_t bone, const QLXMatrix4x4* in) {
  if (!in) return qlx::kNullPointer;
  if (bones_) bones_->ForgetUnlockedPose(bone);
  if (!playList_.empty()) return playList_.front()->SetBoneLocalMatrix(bone, in);
  QLXVector3 translation, scale;
  QLXQuaternion rotation;
  in->Decompose(&translation, &rotation, &scale);
  QLXBoneNode* node = boneAt(bone);
  if (!node) return qlx::kBadArgument;
  if (node->goalFlag) {
    node->goal = translation;
    return qlx::kOk;
  }
  node->pose.displacement = translation;
  node->pose.rotation = rotation;
  node->pose.scale = scale;
  return qlx::kOk;
}

QLXRESULT CQLXSkeletonModifierParam::GetBoneWorldMatrix(uint32_t bone, QLXMatrix4x4* out) {
  if (!out) return qlx::kNullPointer;
  QLXBoneNode* node = boneAt(bone);
  if (!node) return qlx::kBadArgument;
  // The bone's transform is the model's own space: the model's place in the world, under every group above it,
  // carries it into the world.
  QLXMatrix4x4 model;
  if (auto* owner = static_cast<QLXNode*>(GetUserPointer())) {
    QLXSGMatrix world;
    if (qlxSucceeded(owner->GetWorldMatrix(&world))) model = world.toMatrix4x4();
  }
  *out = model * node->transform.matrix();
  return qlx::kOk;
}

}  // namespace ruvi
