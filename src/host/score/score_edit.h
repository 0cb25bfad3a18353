// The score that an access object works on. Its channel objects share this record, and find it empty once the access
// object has gone.
#pragma once

#include "interfaces/host/score_access.h"
#include "stage/score/recording.h"
#include "stage/score/score.h"
#include "stage/stage_context.h"

namespace ruvi {

struct ScoreEdit : RefCounted {
  Ref<StageContext> stage;  // in whose movie the members are numbered
  Ref<ScoreRecord> score;

  bool isUpdating() const { return score && score_IsRecording(*score); }
};

Ref<IZunVtScoreFrame> newScoreFrameObject(ScoreEdit& edit);
Ref<IZunVtScoreSound> newScoreSoundObject(ScoreEdit& edit, int32_t channel);
Ref<IZunVtScoreSprite> newScoreSpriteObject(ScoreEdit& edit, int32_t channel);

}  // namespace ruvi
