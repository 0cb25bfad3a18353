/*
 * Carries a transition from a frame's reference to the finished picture in the window.
 * stage_StartTransition decodes the reference into a spec and builds a state object that runs
 * either a built-in pattern or a module's actor, which the view then holds. stage_StepTransition
 * ticks that object until it reports that it is done, and stage_EndTransition takes it out of the
 * view and shows the new frame. A view has one transition at a time, so starting one first ends
 * the one before.
 */
#include "stage/transitions/transition.h"

#include <algorithm>
#include <utility>

#include "graphics/port/window_port.h"
#include "interfaces/host/graphics_context.h"
#include "interfaces/module/asset.h"
#include "interfaces/module/sprite_actor.h"
#include "movie/cast/cast_table.h"
#include "movie/member/media_message.h"
#include "movie/member/residency.h"
#include "platform/base/clock.h"
#include "stage/transitions/patterns.h"
#include "stage/upcalls.h"
#include "stage/view/presentation.h"
#include "stage/view/window_layer.h"

namespace ruvi {

// The area is filled in by begin() after construction, so constructors and ModuleTransition::start
// cannot read it yet. Once `active` is false the object stays in the view, without further ticks,
// until stage_EndTransition.
struct TransitionState {
  virtual ~TransitionState() = default;
  // Answers whether there is more to do.
  virtual bool trn_Tick(uint32_t now) = 0;
  // Runs however far the ticks got, even after none. A built-in pattern needs nothing here,
  // because stage_EndTransition copies the new frame over the area.
  virtual void trn_End() {}

  GfxRect area{};
  TransitionPace pace;
  bool active = true;
};

namespace {

// Both the unit of the duration in a built-in word and the shortest duration that a built-in
// pattern gets.
constexpr uint32_t kQuarterSecondMs = 250;
constexpr uint32_t kShortestTickMs = 16;

struct TransitionSpec {
  int code = 0;
  int chunkSize = 0;
  int durationMs = 0;
  bool wholeStage = false;
  bool builtIn = true;
  MemberRecord* member = nullptr;
};

// A word from trn_EncodeBuiltin(5, 4, 16, true) has the halves 0x8510 and 0x8104, which give code
// 5, chunk size 16, 1000 ms and the whole stage. The mask 0x7F also drops the marker bit and the
// sign bits that the shift brings in.
std::optional<TransitionSpec> specOf(const MovieRecord& movie, MovieMemberRef ref) {
  if (stage_IsBuiltinWord(ref)) {
    return TransitionSpec{.code = ref.member >> 8 & 0x7F,
                          .chunkSize = ref.member & 0xFF,
                          .durationMs = static_cast<int>((ref.castLib & 0xFF) * kQuarterSecondMs),
                          .wholeStage = (ref.castLib & 0x100) != 0};
  }
  MemberRecord* member = ref.isNull() ? nullptr : mov_GetMember(movie, ref);
  if (!member || member->type != MemberType::Transition) return std::nullopt;
  const auto property = [&](MemberPropertyCode code) {
    MemberPropertyValue value;
    return getMediaProperty(movie.stage, *member, code, value) ? value.integer : 0;
  };
  // A property that cannot be read counts as 0, so an unreadable ChangeArea means the whole stage
  // and an unreadable BuiltInTransition means a module. The member is borrowed for the length of
  // the start.
  return TransitionSpec{.code = property(MemberPropertyCode::TransitionType),
                        .chunkSize = property(MemberPropertyCode::ChunkSize),
                        .durationMs = property(MemberPropertyCode::Duration),
                        .wholeStage = !property(MemberPropertyCode::ChangeArea),
                        .builtIn = property(MemberPropertyCode::BuiltInTransition) != 0,
                        .member = member};
}

class BuiltinTransition final : public TransitionState {
 public:
  BuiltinTransition(TransitionCanvas canvas, TransitionPattern pattern, uint32_t durationMs)
      : canvas_(std::move(canvas)), pattern_(std::move(pattern)) {
    pace = calibrateTransition(pattern_.steps, durationMs);
  }

  // Ignores the time, since the caller spaces the ticks by the pace. With 10 steps and 3 per tick
  // it draws steps 3, 6 and 9; the fourth tick reaches 12 and ends without drawing, and the copy
  // in stage_StepTransition shows the rest.
  bool trn_Tick(uint32_t) override {
    step_ += pace.stepsPerTick;
    if (step_ > pattern_.steps) return false;
    pattern_.draw(canvas_, step_);
    return true;
  }

 private:
  TransitionCanvas canvas_;
  TransitionPattern pattern_;
  int step_ = 0;
};

class ModuleTransition final : public TransitionState {
 public:
  ModuleTransition(Ref<IZunMmXTransitionActor> actor, Ref<IZunMmGC> window, Ref<IZunMmGC> image,
                   TransitionSettings settings)
      : actor_(std::move(actor)), window_(std::move(window)), image_(std::move(image)), settings_(settings) {
    pace.msPerTick = kCallIntervalMs;
  }

  // Gets the area as an argument because the member `area` is set after this returns. A failure
  // makes the caller drop the actor, without a call to Finish.
  bool start(const GfxRect& where) { return !failed(actor_->Start(*window_, *image_, where, settings_)); }

  bool trn_Tick(uint32_t now) override {
    // The signed difference stays right when the 32-bit clock wraps around between the start and
    // now.
    const auto elapsed = static_cast<int32_t>(now - startTime_);
    if (elapsed < nextDue_) return true;
    // Counts from this call and not from the time it was due, so a late tick is not followed by a
    // burst of calls.
    nextDue_ = elapsed + kCallIntervalMs;
    bool done = elapsed > kTimeLimitMs;
    // Past the time limit the actor is not asked to continue. Otherwise `done` is tested again
    // after Continue, which may have set it; a failed call ends the transition too.
    return !done && !failed(actor_->Continue(*window_, *image_, area, settings_, done)) && !done;
  }

  void trn_End() override { actor_->Finish(*window_, *image_, area, settings_); }

 private:
  static constexpr int32_t kCallIntervalMs = 5;
  static constexpr int32_t kTimeLimitMs = 30'000;

  Ref<IZunMmXTransitionActor> actor_;
  Ref<IZunMmGC> window_;
  Ref<IZunMmGC> image_;
  TransitionSettings settings_;
  // Taken at construction, so the time that Start needs counts towards the limit.
  uint32_t startTime_ = time_Milliseconds();
  int32_t nextDue_ = 0;
};

std::shared_ptr<TransitionState> trn_Begin(StageView& view, Ref<GfxPort> window, const GfxRect& area,
                                           const TransitionSpec& spec) {
  // A negative duration becomes 0 before the conversion to unsigned, which would turn it into a
  // huge one. Both -5 and 100 end up as 250.
  const uint32_t durationMs = std::max<uint32_t>(std::max(spec.durationMs, 0), kQuarterSecondMs);
  // The pattern needs a width, height and chunk size of at least 1: begin() has turned away an
  // empty area, and a chunk size of 0 is raised here.
  auto pattern = makeTransitionPattern({spec.code, area.width(), area.height(), std::max(spec.chunkSize, 1), durationMs,
                                        stage_GetScreenDepth(view.window)});
  if (!pattern) return nullptr;
  return std::make_shared<BuiltinTransition>(TransitionCanvas(std::move(window), view.updates.port, area),
                                             std::move(*pattern), durationMs);
}

std::shared_ptr<TransitionState> beginModuleTransition(StageContext& stage, GfxPort& window, const GfxRect& area,
                                                       const TransitionSpec& spec) {
  // The lock lasts to the end of the function, so the actor is also created and started under it.
  const MediaLock lock(&stage, *spec.member);
  MemberPropertyValue value;
  if (!lock || !getMediaProperty(&stage, *spec.member, MemberPropertyCode::Asset, value)) return nullptr;
  const Ref<IZunMmXAsset> asset = query<IZunMmXAsset>(value.object);
  Ref<IZunUnknown> object;
  if (!asset || failed(asset->NewSpriteActor(object))) return nullptr;

  Ref<IZunMmXTransitionActor> actor = query<IZunMmXTransitionActor>(object);
  Ref<IZunMmGC> windowContext = host_NewGraphicsContext(stage, window);
  Ref<IZunMmGC> imageContext = host_NewGraphicsContext(stage, *stage.view->updates.port);
  if (!actor || !windowContext || !imageContext) return nullptr;
  const auto transition = std::make_shared<ModuleTransition>(actor, windowContext, imageContext,
                                                             TransitionSettings{spec.chunkSize, spec.durationMs});
  return transition->start(area) ? transition : nullptr;
}

std::shared_ptr<TransitionState> begin(StageContext& stage, const TransitionSpec& spec) {
  StageView& view = *stage.view;
  const Ref<GfxPort> window = win_GetDrawPort(view);
  if (!window || !view.updates.port) return nullptr;
  // The stage as drawn, which a scaled stage need not fill.
  const GfxRect wholeStage = stage.isScaled ? stage.scaleDestination : view.bounds();
  // The changed area must still be known here, which is why stage_StartTransition clears it later.
  // Nothing changed, or a stage outside the window, leaves an empty area and no transition.
  const GfxRect area = window->bounds().intersection(spec.wholeStage ? wholeStage : stage_GetDirtyBounds(view));
  if (area.empty()) return nullptr;

  auto transition =
      spec.builtIn ? trn_Begin(view, window, area, spec) : beginModuleTransition(stage, *window, area, spec);
  if (transition) transition->area = area;
  return transition;
}

}  // namespace

bool stage_IsTransitionRef(const MovieRecord& movie, MovieMemberRef ref) { return specOf(movie, ref).has_value(); }

bool stage_IsBuiltinTransition(const MovieRecord& movie, MovieMemberRef ref) {
  const auto spec = specOf(movie, ref);
  return spec && spec->builtIn;
}

bool stage_TransitionCoversStage(const MovieRecord& movie, MovieMemberRef ref) {
  const auto spec = specOf(movie, ref);
  return spec && spec->wholeStage;
}

// Tries growing tick counts (2, 3, 4, 6, 8, 11 and so on) while a tick lasts at least
// kShortestTickMs and still covers more than one step. For 100 steps in 1000 ms the last count
// tried is 59, which gives 2 steps per tick, then 50 ticks of 20 ms. `steps` must be at least 1,
// as it ends up as a divisor.
TransitionPace calibrateTransition(int steps, uint32_t durationMs) {
  const auto ceilDiv = [](int a, int b) { return (a + b - 1) / b; };
  int stepsPerTick = steps;
  for (int ticks = 2; stepsPerTick > 1 && durationMs / ticks >= kShortestTickMs; ticks += ticks / 4 + 1) {
    stepsPerTick = ceilDiv(steps, ticks);
  }
  // Counted again from the rounded step size, since fewer ticks than the last count tried may do;
  // the time per tick then stretches to fill the duration.
  const int ticks = ceilDiv(steps, stepsPerTick);
  return {stepsPerTick, ticks, durationMs / ticks};
}

TransitionPace transitionPace(const StageView& view) {
  return view.transition ? view.transition->pace : TransitionPace{};
}

int stage_StartTransition(StageContext& stage, MovieMemberRef ref) {
  if (!stage.isPlayable()) return 0;
  // Ending the old transition and beginning the new one can both call into a module, so the stage
  // is held and asked after each whether it is still playable.
  const Ref<StageContext> hold(&stage);
  stage_EndTransition(*stage.view);
  const auto spec = stage.isPlayable() ? specOf(*stage.movie, ref) : std::nullopt;
  auto transition = spec ? begin(stage, *spec) : nullptr;
  if (!stage.isPlayable()) return 0;

  StageView& view = *stage.view;
  if (!transition) {
    stage_Redraw(stage, view);
    return 0;
  }
  view.dirty.clear();
  win_SetTransitionActive(false);
  view.transition = std::move(transition);
  // A module's pace leaves `ticks` at 0, so a caller tells it from a failed start by
  // view.transition and not by this result.
  return view.transition->pace.ticks;
}

bool stage_StepTransition(StageView& view, uint32_t now) {
  // This copy keeps the object alive through the tick, even if the view lets go of it meanwhile.
  const std::shared_ptr<TransitionState> transition = view.transition;
  if (!transition || !transition->active) return false;
  // It draws into the window's picture, which the screen may still be reading, or which may have moved.
  win_GetDrawPort(view);
  // The tick that ends the transition copies the finished image over the area and still answers
  // true; the call after it answers false.
  transition->active = transition->trn_Tick(now);
  if (transition->active) {
    win_ReleaseDrawPort(view, transition->area);
  } else {
    win_CopyPortToWindow(view, transition->area);
  }
  return true;
}

void stage_EndTransition(StageView& view) {
  // Taken out of the view before trn_End runs, so a nested call finds nothing to end and the
  // actor's Finish is not called twice.
  const std::shared_ptr<TransitionState> transition = std::exchange(view.transition, nullptr);
  if (!transition) return;
  // A transition's last step may draw into the window's picture too.
  win_GetDrawPort(view);
  transition->trn_End();
  win_SetTransitionActive(true);
  win_CopyPortToWindow(view, transition->area);
  presentWindowStep(view);
}

}  // namespace ruvi
