// A sprite's behaviour instances, from beginSprite to endSprite. The stage begins them; see stage/upcalls.h.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

// VOID when the member has no script.
ScriptValue evt_NewBehaviourInstance(MovieScriptEnv& env, MovieMemberRef script, int channel);
void evt_EndChannelScripts(MovieScriptEnv& env, StageContext& stage, int channel, bool sendEnd);
void evt_EndSpritesOutside(MovieScriptEnv& env, StageContext& stage, int frame);
// Replaces the channel's behaviours by one; `initializer` is the text of a property list, or empty.
bool evt_SetScriptNum(MovieScriptEnv& env, StageContext& stage, int channel, MovieMemberRef script,
                      std::string_view initializer = {});
// The events that any of the instances, or of their ancestors, has a handler for.
uint32_t evt_ListHandlerMask(const ScriptValue& instances);
// The channel's mask, made again from its instances when an ancestor of theirs has changed since.
uint32_t evt_ChannelHandlerMask(ChannelScripts& entry);

}  // namespace ruvi
