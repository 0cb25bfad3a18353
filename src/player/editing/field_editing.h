// Which sprite has the keyboard focus.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

void fld_BeginSpriteEdit(MovieScriptEnv& env, StageContext& stage, int channel, bool selectAll, EditKind kind);
void fld_EndSpriteEdit(MovieScriptEnv& env, bool force);

}  // namespace ruvi
