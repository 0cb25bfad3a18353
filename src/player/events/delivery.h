// Who receives an event, in which order, and when its delivery stops. Each function answers whether a handler took it.
#pragma once

#include "player/records/script_env.h"
#include "script/interpreter/invoke.h"

namespace ruvi {

// A message with its arguments, and where its outcome goes.
struct ScriptMessage {
  Symbol name;
  Arguments arguments = {};
  ScriptValue* result = nullptr;
  std::optional<ScriptError>* error = nullptr;
};

// Null for a channel outside the stage's table.
ChannelScripts* channelScriptsOf(StageContext& stage, int channel);
SpriteRecord* spriteOf(StageContext& stage, int channel);
// The compiled script of a member of any type; null when it has none.
ScriptBlock* scriptOfMember(VmContext& vm, const MemberRecord* member);
// The script context of the cast at a position of the movie; 0 when it has none.
int scriptContextAt(const MovieRecord& movie, int position);

bool evt_SendToInstances(MovieScriptEnv& env, ScriptValue instances, ScriptEvent event, int channel);
bool evt_SendToChannelInstances(MovieScriptEnv& env, int channel, ScriptEvent event);
bool evt_SendToMemberScript(MovieScriptEnv& env, MovieMemberRef member, ScriptEvent event, int channel);
bool evt_SendToMovieScripts(MovieScriptEnv& env, ScriptEvent event);
bool evt_SendSymbolToMovieScripts(MovieScriptEnv& env, const ScriptMessage& message);
// The frame script, then the movie scripts.
bool evt_SendEvent(MovieScriptEnv& env, ScriptEvent event);
// The same after every sprite.
bool evt_SendFrameEvent(MovieScriptEnv& env, ScriptEvent event);
void plr_SendFrameEventToChannels(MovieScriptEnv& env, StageContext& stage, ScriptEvent event);

struct SpriteDelivery {
  bool fallThrough = false;  // to the frame and movie scripts
  bool skipActor = false;
  // The member that was in the channel when the sprite heard the event that this one ends: when a script has put
  // another there since, its script hears what the channel's member's script leaves.
  MovieMemberRef earlierMember = {};
};
// A sprite's actor, its behaviours and its member's script.
bool evt_SendSpriteEvent(MovieScriptEnv& env, int channel, const EventRecord& record, ScriptEvent event,
                         SpriteDelivery delivery);

// These two address the scripts that the score names, not their instances.
bool evt_SendToScriptMember(MovieScriptEnv& env, MovieMemberRef member, const ScriptMessage& message);
bool evt_SendToChannelScripts(MovieScriptEnv& env, StageContext* stage, int channel, const ScriptMessage& message);

// `the mouseDownScript` and its kin. The first answers whether there is one, the second whether it stopped the event.
bool obj_RunPrimaryHandler(MovieScriptEnv& env, ScriptEvent event);
bool evt_RunPrimaryHandler(MovieScriptEnv& env, ScriptEvent event);

void evt_SendAppActivation(MovieScriptEnv& env, bool active);
void evt_SendOpenURL(MovieScriptEnv& env);

}  // namespace ruvi
