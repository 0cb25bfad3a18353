// A movie as modules see it. A stage keeps one such object from when it is first asked for until it is disposed.
#pragma once

#include "interfaces/host/movie.h"
#include "stage/stage_context.h"

namespace ruvi {

// kErrNoActiveMovie without a stage.
ZunResult host_GetMovieObject(StageContext* stage, Ref<IZunVtMovie>& movie);
// Null when the object is no movie's, or its movie has closed.
StageContext* host_MovieFromInterface(IZunUnknown& movie);

ZunResult getMovieProperty(StageContext& stage, Symbol name, ScriptValue& value);
ZunResult setMovieProperty(StageContext& stage, Symbol name, const ScriptValue& value);

ZunResult host_SpriteSendMessage(StageContext* stage, int32_t channel, Symbol message, ValueSpan args,
                                 ScriptValue* result, bool* handled);

}  // namespace ruvi
