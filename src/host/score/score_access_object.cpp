/*
 * Lets a module edit a copy of a score, either started empty or read from an owner's media, and
 * write it back to the owner as a film loop blob. The score sits in a ScoreEdit shared with the
 * frame, sound and sprite objects handed out here, so replacing or dropping it there affects them
 * all at once. The usual order is to begin a score, call BeginUpdate, change and update frames,
 * call EndUpdate and then commit. Frame edits outside an update are refused with kErrNotUpdating.
 */
#include "host/score/score_access_object.h"

#include "host/score/score_edit.h"
#include "host/support/from_value.h"
#include "host/support/host_classes.h"
#include "movie/movie_settings.h"
#include "registry/module.h"
#include "stage/cycle/frame_advance.h"

namespace ruvi {
namespace {

class ScoreAccessObject final : public HostComponent<IZunVtScoreAccess> {
 public:
  explicit ScoreAccessObject(StageContext* stage = callingStage()) { edit_->stage = stage; }
  // Channel objects may outlive this one, as they hold the edit too. Clearing its score makes
  // their later calls return kErrNoScore.
  ~ScoreAccessObject() override { CloseScore(); }

  ScoreOwner GetOwner() override { return owner_; }
  void SetOwner(ScoreOwner owner) override { owner_ = std::move(owner); }
  void SetOwnerScore(Ref<IZunMmMediaOwner> owner) override { owner_ = {std::move(owner), sym::score, sym::zunHandle}; }

  ZunResult BeginNewScore() override { return load(nullptr); }
  ZunResult BeginOwnerScore() override {
    if (!owner_.owner) return kErrNoScoreOwner;
    MediaInfo media{sym::score, sym::zunHandle};
    // The owner is asked before load() drops the present score, so a failure here leaves that
    // score in place. Success with null data starts an empty score.
    const ZunResult result = owner_.owner->GetMedia(media);
    return failed(result) ? result : load(media.data);
  }
  ZunResult CommitToOwner() override {
    if (!owner_.owner) return kErrNoScoreOwner;
    return withScore([&](ScoreRecord& score) {
      const GfxRect rect = ownerRect();
      MediaInfo media{sym::score, sym::zunHandle, mov_ScoreToFilmLoopBlob(*edit_->stage->movie, *score.data, rect)};
      return media.data ? owner_.owner->SetMedia(media) : kErrInternal;
    });
  }

  // Calling this during an update is harmless: the running recording goes on and kOk is returned.
  ZunResult BeginUpdate() override {
    return withScore([](ScoreRecord& score) {
      return score_IsRecording(score) || score_BeginRecording(score, RecordingMode::WithSpans) ? kOk : kErrInternal;
    });
  }
  ZunResult EndUpdate() override {
    return withScore([&](ScoreRecord& score) {
      if (!score_IsRecording(score)) return kOk;
      // The frame in hand is written at least once, and further frames follow until no span is
      // pending. The current frame therefore moves on.
      do {
        UpdateFrame();
      } while (score_HasPendingSpans(score));
      return score_EndRecording(score) ? kOk : kErrInternal;
    });
  }
  ZunResult SetCurFrame(int32_t frame) override {
    return withScore([&](ScoreRecord& score) {
      // This must be read before EndUpdate, which stops the recording. The update is closed so
      // that edits land in the old frame, then opened again at the new one.
      const bool updating = score_IsRecording(score);
      EndUpdate();
      score_GoToFrame(score, frame, Tracking::On);
      if (updating) BeginUpdate();
      return kOk;
    });
  }
  ZunResult GetCurFrame(int32_t& frame) override {
    return withScore([&](ScoreRecord& score) { return frame = score_GetCurrentFrame(score), kOk; });
  }
  // The count comes back twice, in `count` and as the result: 12 frames return 12.
  ZunResult GetFrameCount(int32_t& count) override {
    return withScore([&](ScoreRecord& score) { return static_cast<ZunResult>(count = score_GetFrameCount(score)); });
  }

  ZunResult UpdateFrame() override {
    return whileUpdating([](ScoreRecord& score) {
      score_UpdateFrame(score);
      step(score);
      score_CountUpdatedFrame(score);
    });
  }
  ZunResult DeleteFrame() override {
    return whileUpdating([](ScoreRecord& score) {
      // Unlike in UpdateFrame, the step comes before the frame operation.
      step(score);
      score_RecordDeleteFrame(score);
      score_CountUpdatedFrame(score);
    });
  }
  ZunResult InsertFrame() override { return whileUpdating(score_RecordInsertFrame); }
  ZunResult ClearFrame() override { return whileUpdating(score_RecordClearFrame); }

  ZunResult NewScoreFrame(Ref<IZunVtScoreFrame>& frame) override {
    // The new object holds the edit, not the score, so it follows a later load to the new score.
    frame = edit_->score ? newScoreFrameObject(*edit_) : nullptr;
    return frame ? kOk : kErrNoScore;
  }
  ZunResult NewScoreSound(int32_t channel, Ref<IZunVtScoreSound>& sound) override {
    sound = edit_->score ? newScoreSoundObject(*edit_, channel) : nullptr;
    return sound ? kOk : kErrNoScore;
  }
  ZunResult NewScoreSprite(int32_t channel, Ref<IZunVtScoreSprite>& sprite) override {
    sprite = edit_->score ? newScoreSpriteObject(*edit_, channel) : nullptr;
    return sprite ? kOk : kErrNoScore;
  }

 private:
  static void step(ScoreRecord& score) {
    score_StepFrame(score, Tracking::On);
    score_ApplyPendingSpans(score);
  }

  template <class Work>
  ZunResult withScore(Work work) {
    // This reference keeps the score alive while `work` runs, even if the edit lets go of it.
    const Ref<ScoreRecord> score = edit_->score;
    return score ? inMovie(edit_->stage, kErrNoScore, [&](StageContext&) -> ZunResult { return work(*score); })
                 : kErrNoScore;
  }

  template <class Work>
  ZunResult whileUpdating(Work work) {
    if (!edit_->isUpdating()) return kErrNotUpdating;
    return withScore([&](ScoreRecord& score) { return work(score), kOk; });
  }

  void CloseScore() { edit_->score = nullptr; }

  // The copy has no stage to tell of its changes: nothing plays it.
  ZunResult load(const Ref<MemHandle>& blob) {
    // The old score goes before anything can fail, so a failed load leaves no score at all.
    CloseScore();
    return inMovie(edit_->stage, kErrInternal, [&](StageContext& stage) {
      const Ref<ScoreData> data = blob ? mov_ReadFilmLoopBlob(*stage.movie, blob) : score_NewEmptyData();
      const Ref<ScoreRecord> score = score_New(stage.player, mov_GetScoreSetting(*stage.movie), nullptr);
      if (!data || !score_SetData(*score, data, 0, false)) return kErrInternal;
      // A loaded copy opens at the stage's frame, kept within the score: stage frame 40 in a score
      // of 12 frames gives 12. The lower limit of 1 below covers a score with no frames.
      const int frame = blob ? std::min(stage_GetCurrentFrame(stage), score_GetFrameCount(*score)) : 1;
      score_GoToFrame(*score, std::max(frame, 1), Tracking::Off);
      edit_->score = score;
      return kOk;
    });
  }

  GfxRect ownerRect() const {
    ScriptValue value;
    GfxRect rect;
    // The second property is asked for only if the first fails. If both fail, `rect` keeps its
    // initial value.
    if (succeeded(owner_.owner->GetProp(sym::defaultStageRect, value)) ||
        succeeded(owner_.owner->GetProp(sym::rect, value)))
      fromValue(value, rect);
    return rect;
  }

  const Ref<ScoreEdit> edit_ = makeRef<ScoreEdit>();
  ScoreOwner owner_;
};

}  // namespace

ZunResult createScoreAccess(IZunCallback& callback, Ref<IZunUnknown>& object) {
  return createObject<ScoreAccessObject>(callback, object);
}

ZunResult host_NewScoreAccessObject(StageContext* stage, IZunMmMediaOwner* owner, Ref<IZunVtScoreAccess>& access) {
  access = makeRef<ScoreAccessObject>(stage);
  // Without an owner the object is returned with no score; one of the Begin calls has to supply
  // it.
  if (!owner) return kOk;
  access->SetOwnerScore(owner);
  const ZunResult result = access->BeginOwnerScore();
  if (failed(result)) access = nullptr;
  return result;
}

}  // namespace ruvi
