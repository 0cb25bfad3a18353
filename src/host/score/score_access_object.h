// A module's private copy of a score.
#pragma once

#include "interfaces/host/score_access.h"
#include "stage/stage_context.h"

namespace ruvi {

// With an owner, its score is loaded. A failure leaves `access` null.
ZunResult host_NewScoreAccessObject(StageContext* stage, IZunMmMediaOwner* owner, Ref<IZunVtScoreAccess>& access);

}  // namespace ruvi
