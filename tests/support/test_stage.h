// A movie that stands on a stage of its own, without scripts, casts or a window.
#pragma once

#include "movie/records/player_record.h"
#include "platform/engine/player_instance.h"
#include "stage/cycle/frame_advance.h"
#include "stage/movie_state.h"
#include "stage/view/stage_view.h"

namespace ruvi {

// Wires the engine's records to one another by hand instead of starting a player. The links are
// plain addresses of members, so the object must stay where it was made.
class TestStage {
 public:
  TestStage() {
    engineData.engine = &engine;
    player.engineData = instance.engineData = &engineData;
    context.instance = &instance;
    context.ready = true;
    context.player = &player;
    context.graphics = &graphics;
    // movie() dereferences this pointer, so the record must exist before the lines below use it.
    context.movie = std::make_unique<MovieRecord>();
    movie().context = &context;
    movie().stage = stage_.get();
    graphics.view.owner = &context;
    stage_InitContext(*stage_, movie());
    stage_->isRoot = true;
    stage_AttachWindow(*stage_, graphics.view);
  }
  // Runs before any member is destroyed, so the stage can still reach the movie, context and view
  // it was attached to.
  ~TestStage() { stage_Dispose(*stage_); }

  // Starts the movie on frame 1.
  bool play(Ref<ScoreData> score, int16_t tempo = 0) {
    // A score that cannot be attached ends here, with the movie's latch untouched and no frame
    // advanced.
    if (!stage_AttachScore(*stage_, std::move(score), tempo, true)) return false;
    plr_SetMovieLatch(movie(), true);
    plr_SetMovieLatchValue(movie(), 1);
    return stage_AdvanceFrame(*stage_);
  }

  MovieRecord& movie() { return *context.movie; }
  StageContext& operator*() { return *stage_; }
  StageContext* operator->() { return stage_.get(); }

  EngineRecord engine;
  EngineData engineData;
  PlayerInstance instance;
  PlayerRecord player;
  MovieContext context;
  MovieGraphics graphics;

 private:
  // Declared last and so released first, ahead of the public records; it is already made when the
  // constructor's body begins.
  Ref<StageContext> stage_ = makeRef<StageContext>();
};

}  // namespace ruvi
