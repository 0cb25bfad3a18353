/*
 * Offers an event or message to scripts and sprite actors from the most specific receiver to the
 * most general, and reports whether one took it. A sprite event passes through actor, behaviour
 * instances and member script, then falls to the frame and movie scripts when its delivery asks
 * for that. Frame events instead walk the active channels first and go on to the frame and movie
 * scripts whatever the sprites answered. Handlers run in the middle of these walks and report
 * through the stopEvent and abort flags in the environment, so stages are held by reference and
 * loop bounds are mostly read afresh.
 */
#include "player/events/delivery.h"

#include "interfaces/module/sprite_actor.h"
#include "movie/cast/cast_lib.h"
#include "movie/cast/cast_table.h"
#include "movie/member/member_store.h"
#include "platform/base/scoped_value.h"
#include "player/events/behaviours.h"
#include "player/events/member_scripts.h"
#include "player/playback/sprite_input.h"
#include "player/windows/movie_windows.h"
#include "script/collections/list.h"
#include "script/interpreter/script_services.h"
#include "stage/score/span_table.h"
#include "stage/upcalls.h"
#include "stage/view/window_events.h"

namespace ruvi {
namespace {

// The script event is looked at before the record's type, so a MouseEnter yields the actor's
// MouseEnter whatever type the record has. An empty answer means that evt_SendSpriteEvent leaves
// the actor out.
std::optional<ActorEvent> actorEventOf(EventType type, ScriptEvent event) {
  if (event == ScriptEvent::MouseEnter) return ActorEvent::MouseEnter;
  if (event == ScriptEvent::MouseLeave) return ActorEvent::MouseLeave;
  if (event == ScriptEvent::MouseWithin) return ActorEvent::MouseWithin;
  switch (type) {
    case EventType::MouseDown: return ActorEvent::MouseDown;
    case EventType::DoubleClick: return ActorEvent::DoubleClick;
    case EventType::RightMouseDown: return ActorEvent::RightMouseDown;
    case EventType::RightDoubleClick: return ActorEvent::RightDoubleClick;
    case EventType::KeyDown: return ActorEvent::KeyDown;
    case EventType::KeyUp: return ActorEvent::KeyUp;
    case EventType::TouchBegan: return ActorEvent::TouchBegan;
    default: return std::nullopt;
  }
}

MovieMemberRef memberOfChannel(StageContext& stage, int channel) {
  const SpriteRecord* sprite = spriteOf(stage, channel);
  return sprite ? sprite->memberRef : MovieMemberRef{};
}

// A suspended entry answers false like a missing one, so the event goes on to the next receiver.
// Channel 0 is the frame script's entry.
bool sendToEntry(MovieScriptEnv& env, StageContext& stage, int channel, ScriptEvent event) {
  const ChannelScripts* entry = channelScriptsOf(stage, channel);
  return entry && !entry->suspended && evt_SendToInstances(env, entry->instances, event, channel);
}

// The first context that takes it ends the delivery. A handler may change the cast table.
template <class Send>
bool offerToEachCast(MovieScriptEnv& env, Send send) {
  // Positions start at 1, and the count is read on each round because a handler may have changed
  // it.
  for (int position = 1; position <= env.movie->castCount(); ++position) {
    if (const int context = scriptContextAt(*env.movie, position); context && send(context)) return true;
  }
  return false;
}

bool sendToSpanScripts(MovieScriptEnv& env, StageContext& stage, SpanItem span, int most,
                       const ScriptMessage& message) {
  // The conditions are tested again after each script that declines: its handlers may have left
  // the stage unplayable, and the score is only read once that is ruled out.
  for (int i = 0; i < most && stage.isPlayable() && i < span_BehaviorCount(*stage.score->data, span); ++i) {
    if (evt_SendToScriptMember(env, span_GetBehaviorRefMapped(*stage.score, span, i), message)) return true;
  }
  return false;
}

void broadcastToApplication(MovieScriptEnv& env, Symbol message) {
  // The engine's idle callback is null until this function returns, and then gets its former value
  // back.
  const ScopedValue noIdle(env.runtime->engine->callbacks.idle, nullptr);
  // Channel 0 has no sprite, so the message goes to the frame script and then the movie scripts.
  // The windows are told below even when the player is not playing.
  if (env.player->state == PlayState::Playing) evt_SendToChannelScripts(env, nullptr, 0, {message});
  win_BroadcastMessage(*env.runtime, message);
}

}  // namespace

// Both ends of the range count, since entry 0 belongs to the frame: with 10 channels, 0 to 10 are
// accepted and the table needs 11 entries.
ChannelScripts* channelScriptsOf(StageContext& stage, int channel) {
  const bool exists = channel >= 0 && channel <= stage.channelCount && !stage.channelScripts.empty();
  return exists ? &stage.channelScripts[channel] : nullptr;
}

// Sprites are stored from index 0 without a place for the frame, so channel 5 is sprites[4] and
// channel 0 gives null.
SpriteRecord* spriteOf(StageContext& stage, int channel) {
  return channel > 0 && stage.hasChannel(channel - 1) ? &stage.sprites[channel - 1] : nullptr;
}

ScriptBlock* scriptOfMember(VmContext& vm, const MemberRecord* member) {
  if (!member || member->info.scriptIndex <= 0) return nullptr;
  return zvq_GetContextScript(vm, mbr_GetCastLib(*member)->scriptContext, member->info.scriptIndex);
}

int scriptContextAt(const MovieRecord& movie, int position) {
  const CastLibRecord* cast = mov_GetCastLib(movie, position);
  return cast ? cast->scriptContext : 0;
}

// The list is taken by value, which keeps it alive when a handler replaces the channel's instances
// during the walk.
bool evt_SendToInstances(MovieScriptEnv& env, ScriptValue instances, ScriptEvent event, int channel) {
  const ListObject* list = val_AsList(instances);
  if (!list) return false;
  const ScopedValue running(env.currentChannel, channel);
  // An abort left from before would end the loop after the first instance. It is set aside here
  // and merged back after the loop, so the caller still sees it.
  const bool aborted = std::exchange(env.abort, false);
  bool handled = false;
  // The count is taken once: an instance that a handler appends does not hear this event.
  for (int64_t i = 0, count = val_ListCount(*list); i < count; ++i) {
    const ScriptValue instance = val_ListGetAt(*list, i);
    if (!instance.isObject()) continue;
    env.stopEvent = false;
    // An instance that handles the event does not keep it from the next ones; only stopEvent or
    // abort does.
    handled |= evt_SendEventToInstance(env.vm(), instance.object(), event);
    if (env.stopEvent || env.abort) break;
  }
  env.abort |= aborted;
  return handled;
}

bool evt_SendToChannelInstances(MovieScriptEnv& env, int channel, ScriptEvent event) {
  return sendToEntry(env, env.stage(), channel, event);
}

bool evt_SendToMemberScript(MovieScriptEnv& env, MovieMemberRef member, ScriptEvent event, int channel) {
  ScriptBlock* script = member.member > 0 ? scriptOfMember(env.vm(), mov_GetMember(*env.movie, member)) : nullptr;
  const ScopedValue running(env.currentChannel, channel);
  return script && evt_SendEventToScript(env.vm(), script, event);
}

bool evt_SendToMovieScripts(MovieScriptEnv& env, ScriptEvent event) {
  return offerToEachCast(env, [&](int context) { return evt_SendEventToCastLibScripts(env.vm(), context, event); });
}

bool evt_SendSymbolToMovieScripts(MovieScriptEnv& env, const ScriptMessage& message) {
  return offerToEachCast(env, [&](int context) {
    return zvq_CallCastLibHandler(env.vm(), context, message.name, message.arguments, message.result, message.error);
  });
}

bool evt_SendEvent(MovieScriptEnv& env, ScriptEvent event) {
  // Under legacyEvents a MouseUp goes straight to the movie scripts.
  const bool skipsFrameScript = env.legacyEvents && event == ScriptEvent::MouseUp;
  return (!skipsFrameScript && sendToEntry(env, env.root(), 0, event)) || evt_SendToMovieScripts(env, event);
}

bool evt_SendFrameEvent(MovieScriptEnv& env, ScriptEvent event) {
  // With legacyEvents or an older movie version, PrepareFrame is the one frame event that sprites
  // hear.
  const bool allReachSprites = !env.legacyEvents && env.movieVersion >= kProductWithSpriteFrameEvents;
  if (allReachSprites || event == ScriptEvent::PrepareFrame) plr_SendFrameEventToChannels(env, env.root(), event);
  return evt_SendEvent(env, event);
}

void plr_SendFrameEventToChannels(MovieScriptEnv& env, StageContext& stage, ScriptEvent event) {
  const Ref<StageContext> hold(&stage);
  for (int index = stage.firstActiveChannel; index <= stage.lastActiveChannel && stage.hasChannel(index); ++index) {
    const int channel = index + 1;
    ChannelScripts& entry = stage.channelScripts[channel];
    if (entry.suspended) continue;
    // The mask spares a walk over instances that have no handler for the event. The member's
    // script hears it only if no instance took it.
    if ((evt_ChannelHandlerMask(entry) & eventBit(event)) && evt_SendToInstances(env, entry.instances, event, channel))
      continue;
    const SpriteRecord& sprite = stage.sprites[index];
    if (sprite.drawType != SpriteDrawType::None && sprite.memberType != MemberType::Script) {
      evt_SendToMemberScript(env, sprite.memberRef, event, channel);
    }
  }
}

bool evt_SendSpriteEvent(MovieScriptEnv& env, int channel, const EventRecord& record, ScriptEvent event,
                         SpriteDelivery delivery) {
  const Ref<StageContext> stage(&env.stage());
  if (const SpriteRecord* sprite = spriteOf(*stage, channel)) {
    const auto code = delivery.skipActor ? std::nullopt : actorEventOf(record.type, event);
    const bool actorLast = sprite->media.actorFlags & kActorComesAfterScripts;
    const auto actorTakesIt = [&] { return code && plr_SendActorEvent(*stage, channel, *code, record); };
    // Both members are copied before anything is sent, since a handler may put another member into
    // the channel.
    const MovieMemberRef member = sprite->memberRef;
    const MovieMemberRef earlier = delivery.earlierMember;
    // The first receiver to take the event ends the chain. If the channel held A earlier and holds
    // B now, B's script is asked before A's; if they are the same member, its script is asked
    // once. The actor is asked either first or last, never twice.
    if ((!actorLast && actorTakesIt()) || sendToEntry(env, *stage, channel, event) ||
        evt_SendToMemberScript(env, member, event, channel) ||
        (earlier != member && evt_SendToMemberScript(env, earlier, event, channel)) || (actorLast && actorTakesIt())) {
      return true;
    }
  }
  return delivery.fallThrough && evt_SendEvent(env, event);
}

bool evt_SendToScriptMember(MovieScriptEnv& env, MovieMemberRef member, const ScriptMessage& message) {
  ScriptBlock* script = member.member > 0 ? scriptOfMember(env.vm(), mov_GetMember(*env.movie, member)) : nullptr;
  return script && zvq_SendToObject(env.vm(), script, message.name, message.arguments, message.result, message.error);
}

bool evt_SendToChannelScripts(MovieScriptEnv& env, StageContext* given, int channel, const ScriptMessage& message) {
  const Ref<StageContext> stage(given ? given : env.movie->stage);
  if (const SpriteRecord* sprite = spriteOf(*stage, channel)) {
    // The channel's member is read after the span's scripts have declined, so one that they have
    // just put there gets the message.
    if (sendToSpanScripts(env, *stage, sprite->span, INT32_MAX, message) ||
        evt_SendToScriptMember(env, memberOfChannel(*stage, channel), message)) {
      return true;
    }
  }
  return evt_SendToScriptMember(env, plr_CastLibIdToPos(*env.movie, stage->frameScript), message) ||
         evt_SendSymbolToMovieScripts(env, message);
}

bool obj_RunPrimaryHandler(MovieScriptEnv& env, ScriptEvent event) {
  const ScriptContextSlot* slot =
      env.runtime->globals.slotAt(scriptContextAt(*env.movie, env.movie->activeCastLib) - 1);
  // Event scripts are likewise stored from index 0, with Timeout as the last event looked up. The
  // reference keeps the script alive while it runs, even if it replaces itself.
  const Ref<ScriptBlock> script =
      slot && event <= ScriptEvent::Timeout ? slot->eventScripts[static_cast<size_t>(event) - 1] : nullptr;
  if (script) evt_SendEventToScript(env.vm(), script.get(), ScriptEvent{});
  return static_cast<bool>(script);
}

bool evt_RunPrimaryHandler(MovieScriptEnv& env, ScriptEvent event) {
  // Cleared first, so that a stop left by an earlier event is not taken for this script's answer.
  env.stopEvent = false;
  return obj_RunPrimaryHandler(env, event) && env.stopEvent;
}

void evt_MapEngineEvent(MovieScriptEnv& env, int32_t code) {
  using enum StageEventCode;
  static constexpr std::pair<StageEventCode, Symbol> kMessages[] = {
      {Open, sym::openWindow},
      {Close, sym::closeWindow},
      {Move, sym::moveWindow},
      {Resize, sym::resizeWindow},
      {ZoomIn, sym::zoomWindow},
      {ZoomOut, sym::zoomWindow},
      {TrayMouseDown, sym::trayIconMouseDown},
      {TrayDoubleClick, sym::trayIconMouseDoubleClick},
      {TrayRightMouseDown, sym::trayIconRightMouseDown},
      {Reveal, sym::revealWindow},
      {Collapse, sym::collapseWindow},
  };
  if (env.player->state != PlayState::Playing) return;
  // Both zoom codes send zoomWindow, and a code without a row sends nothing.
  for (const auto& [known, message] : kMessages) {
    if (known == StageEventCode{code}) evt_SendSymbolToMovieScripts(env, {message});
  }
}

void evt_SendAppActivation(MovieScriptEnv& env, bool active) {
  broadcastToApplication(env, active ? sym::activateApplication : sym::deactivateApplication);
}

// The message carries no arguments, so a handler is not given the address by it.
void evt_SendOpenURL(MovieScriptEnv& env) { broadcastToApplication(env, sym::handleOpenURL); }

}  // namespace ruvi
