#include "player/properties/channel_settings.h"

#include "player/members/member_object.h"
#include "player/properties/movie_properties.h"
#include "player/sprites/sprite_props.h"
#include "script/collections/list.h"
#include "script/core/script_call.h"
#include "script/core/script_error.h"
#include "stage/score/span_table.h"

namespace ruvi {
namespace {

std::optional<SpanBehavior> behaviourOf(const ScriptValue& element) {
  const ListObject* pair = val_AsList(element);
  const auto script = pair && val_ListCount(*pair) == 2 ? obj_IsMemberObject(pair->elements[0]) : std::nullopt;
  if (!script || script->member < 1) return std::nullopt;
  return SpanBehavior{*script, std::string(pair->elements[1].text())};
}

}  // namespace

ScriptValue vm_SetScriptList(ScriptCall& call, int channel) {
  MovieScriptEnv* env = envOf(call.vm);
  if (call.count() != 2) return call.fail(ScriptError::WrongArgumentCount);
  if (!env || !env->stage().isPlayable()) return 0;
  if (env->recordingStage) {
    // The number is the one a module gives for what it cannot do; the words say why here.
    call.fail(ScriptError::ModuleNotImplemented);
    zvq_SetErrorText(call.vm, "setScriptList cannot be used while the score is being recorded");
    return {};
  }
  const ListObject* list = val_AsList(call[2]);
  if (!list) return call.fail(ScriptError::ListExpected, call[2]);
  std::vector<SpanBehavior> behaviours;
  for (const ScriptValue& element : list->elements) {
    const auto behaviour = behaviourOf(element);
    if (!behaviour) return call.fail(ScriptError::BadInitializer, element);
    behaviours.push_back(*behaviour);
  }
  // A channel that shows no sprite in the current frame, as every channel before the first frame is entered (in
  // prepareMovie), has no span to take the list.
  const SpanItem span = spriteProp(env->stage(), channel, SpritePropCode::Span);
  if (!score_SetSpanBehaviors(*env->stage().score->data, span, std::move(behaviours))) return 0;
  plr_SetMovieProp(*env->movie, MoviePropCode::Modified, 1);
  return 1;
}

}  // namespace ruvi
