/*
 * Creates, tracks and ends the behaviour instances of a stage's channels, where each channel's
 * entry holds a list of instances and the frames they last for. When a sprite begins, the score's
 * behaviours are instantiated into the list, and only the finished list is sent beginSprite. Once
 * the playhead is outside those frames, the instances hear endSprite and the entry is emptied. A
 * mask of the events that the instances handle is kept beside the list and tells which mouse
 * events the sprite wants. Creating instances and sending events both run scripts, which may
 * change the stage, so entries are looked up again and conditions tested anew after such steps.
 */
#include "player/events/behaviours.h"

#include "movie/cast/cast_table.h"
#include "platform/base/scoped_value.h"
#include "player/events/delivery.h"
#include "player/events/input_events.h"
#include "player/javascript/bindings.h"
#include "player/sprites/instance_lists.h"
#include "script/collections/list.h"
#include "script/core/conversions.h"
#include "script/interpreter/script_services.h"
#include "script/upcalls.h"
#include "stage/score/span_table.h"
#include "stage/upcalls.h"

namespace ruvi {
namespace {

using enum ScriptEvent;

constexpr uint32_t kClickEvents =
    eventBit(MouseDown) | eventBit(MouseUp) | eventBit(RightMouseDown) | eventBit(RightMouseUp);
constexpr uint32_t kRolloverEvents = eventBit(MouseEnter) | eventBit(MouseLeave) | eventBit(MouseWithin);
// Bounds the walk in handlerMaskOf, so a chain of ancestors that leads back to itself still comes
// to an end.
constexpr int kLongestAncestry = 256;

int interestOfMask(uint32_t mask) {
  return (mask & kClickEvents ? kWantsClicks : 0) | (mask & kRolloverEvents ? kWantsRollovers : 0);
}

// In old movies a sprite takes clicks just for having a script.
int interestOfScript(const MovieScriptEnv& env, const ScriptBlock* script) {
  if (!script) return 0;
  // From kProductWithSpriteFrameEvents up to but not including kProductWithDotSyntax, only an
  // empty script takes clicks this way; one with contents is judged by its handlers.
  const bool anyScriptWill = env.legacyEvents || env.movieVersion < kProductWithSpriteFrameEvents ||
                             (env.movieVersion < kProductWithDotSyntax && zvq_ScriptIsEmpty(script));
  return interestOfMask(script->eventMask) | (anyScriptWill ? kWantsClicks : 0);
}

// Gathers the events handled by an instance or by any of its ancestors, since an ancestor answers
// for what the instance lacks. An object that is not a ScriptInstance ends the chain with its own
// script's mask.
uint32_t handlerMaskOf(ValueObject* object) {
  uint32_t mask = 0;
  for (int depth = 0; object && depth < kLongestAncestry; ++depth) {
    if (object->kind() == ObjectKind::Script) return mask | static_cast<ScriptBlock*>(object)->eventMask;
    if (object->kind() != ObjectKind::Instance) return mask | zvq_ScriptEventMask(jsb_InstanceScript(*object));
    auto& instance = static_cast<ScriptInstance&>(*object);
    mask |= zvq_ScriptEventMask(instance.script());
    object = instance.ancestor();
  }
  return mask;
}

ScriptValue instantiate(MovieScriptEnv& env, ScriptBlock& script, int channel) {
  // Set before the instance is made, so that script code run on the way sees the right channel;
  // the former value returns on leaving.
  const ScopedValue running(env.currentChannel, channel);
  const ScriptValue instance = jsb_NewScriptInstance(env.vm(), script);
  if (!instance.isObject()) return kVoid;
  // Channel 0 is the frame script, which gets a number of its own in place of 0.
  const ScriptValue number = channel == 0 ? kFrameScriptSpriteNumber : channel;
  if (auto* own = instance.as<ScriptInstance>()) {
    own->properties[sym::spriteNum] = number;
  } else {
    jsb_AddInstanceProperty(env.vm(), *instance.object(), sym::spriteNum, number);
  }
  return instance;
}

void appendBehaviour(MovieScriptEnv& env, ListObject& list, MovieMemberRef script, std::string_view initializer,
                     int channel) {
  const ScriptValue instance = evt_NewBehaviourInstance(env, script, channel);
  // A member that yields no object is left out, and the behaviours after it still get their turn.
  if (!instance.isObject()) return;
  // A JavaScript behaviour declares no properties, so it takes all that its parameters give.
  if (!initializer.empty())
    evt_ApplyInitializerText(env.vm(), *instance.object(), initializer, &jsb_AddInstanceProperty);
  val_ListAppend(list, instance);
}

bool sendSystemEvent(MovieScriptEnv& env, const ScriptValue& instances, ScriptEvent event, int channel) {
  const ScopedValue inside(env.inSystemEvent, true);
  return evt_SendToInstances(env, instances, event, channel);
}

// The handlers that made the instances may have taken the channel away.
bool beginSprite(MovieScriptEnv& env, StageContext& stage, int channel, const ScriptValue& instances) {
  ChannelScripts* entry = channelScriptsOf(stage, channel);
  // If a handler has given the channel another list meanwhile, the new one is not this call's to
  // begin.
  if (!entry || !entry->instances.identical(instances)) return false;
  // Worked out from the finished list, which is why the mask is no longer stale.
  entry->handlerMask = evt_ListHandlerMask(instances);
  entry->maskStale = false;
  if (SpriteRecord* sprite = spriteOf(stage, channel)) sprite->state.interestStale = true;
  return sendSystemEvent(env, instances, BeginSprite, channel);
}

}  // namespace

ScriptValue evt_NewBehaviourInstance(MovieScriptEnv& env, MovieMemberRef member, int channel) {
  const Ref<ScriptBlock> script = scriptOfMember(env.vm(), mov_GetMember(*env.movie, member));
  const ScriptValue instance = script ? instantiate(env, *script, channel) : kVoid;
  // The instance already has its spriteNum here, so its `new` handler can read it. In older movies
  // no such message is sent.
  if (instance.isObject() && env.movieVersion >= kProductWithSpriteFrameEvents) {
    const ScopedValue running(env.currentChannel, channel);
    evt_SendMessageToInstance(env.vm(), instance.object(), sym::new_, {});
  }
  return instance;
}

void evt_BeginChannelScripts(MovieScriptEnv& env, StageContext& stage, int channel, int32_t span, bool begin) {
  const StageScope scope(env, stage);
  // A script that read or set the channel's list before the sprite came holds the list that its behaviours go in.
  const ChannelScripts* before = channelScriptsOf(stage, channel);
  // Copied before the entry is emptied by the next call, which also clears awaitsSprite.
  const ScriptValue kept = before && before->awaitsSprite ? before->instances : kVoid;
  // Runs even if nothing is to begin; `begin` then only decides whether the old behaviours hear
  // endSprite.
  evt_EndChannelScripts(env, stage, channel, begin);
  ChannelScripts* entry = channelScriptsOf(stage, channel);
  if (!begin || !env.eventsEnabled || !entry || !stage.isPlayable()) return;

  // Both are held for the whole loop, because a behaviour's script could make the stage let go of
  // its score while the span is still being read.
  const Ref<ScoreRecord> score = stage.score;
  const Ref<ScoreData> data = score->data;
  if (span_BehaviorCount(*data, span) == 0) return;
  const ListObject* waiting = val_AsList(kept);
  // The waiting list is used again only while it is empty, so that variables which hold it see the
  // new behaviours. Otherwise a new list is made.
  const ScriptValue instances = entry->instances = waiting && waiting->elements.empty() ? kept : val_NewList(env.vm());
  entry->keptWithoutSprite = entry->awaitsSprite = false;
  entry->firstFrame = span_GetFirstFrame(*data, span);
  entry->lastFrame = span_GetLastFrame(*data, span);
  // Tested on each turn, since a behaviour just created may have stopped the stage.
  for (int i = 0; stage.isPlayable() && i < span_BehaviorCount(*data, span); ++i) {
    appendBehaviour(env, *val_AsList(instances), span_GetBehaviorRefMapped(*score, span, i),
                    span_GetBehaviorParams(*data, span, i), channel);
  }
  beginSprite(env, stage, channel, instances);
}

void evt_EndChannelScripts(MovieScriptEnv& env, StageContext& stage, int channel, bool sendEnd) {
  ChannelScripts* entry = channelScriptsOf(stage, channel);
  if (!entry || !entry->instances.isObject()) return;
  const StageScope scope(env, stage);
  // A handler of endSprite that moves the playhead ends this channel again.
  if (sendEnd && env.eventsEnabled && !entry->ending) {
    const ScopedValue ending(entry->ending, true);
    // The rollover ends while the instances are still in place, so they hear the pointer leave
    // before they hear endSprite.
    evt_EndRollover(stage, channel);
    sendSystemEvent(env, entry->instances, EndSprite, channel);
  }
  // Emptied after the events, whose handlers may still look for the channel's instances.
  entry->instances = {};
  entry->handlerMask = 0;
  entry->maskStale = false;
  entry->setByScript = entry->keptWithoutSprite = entry->awaitsSprite = false;
  if (SpriteRecord* sprite = spriteOf(stage, channel)) {
    sprite->state.scriptListExposed = false;
    sprite->state.scriptListChanged = sprite->state.interestStale = true;
  }
}

// A sprite with no behaviours keeps no frames of its own here, yet its member's script hears the pointer go before
// the sprite does; one with behaviours hears it as they end.
void evt_EndRolloverOutside(StageContext& stage, int frame) {
  const int rolled = evt_RolloverChannelOn(stage);
  if (rolled == 0 || !stage.isPlayable()) return;
  const SpriteRecord* sprite = spriteOf(stage, rolled);
  const ScoreData& data = *stage.score->data;
  // Both ends belong to the span: one of frames 5 to 10 is left at 4 or at 11, not at 10. A sprite
  // with span 0 has no frames to leave.
  if (sprite && sprite->span != 0 &&
      (frame < span_GetFirstFrame(data, sprite->span) || frame > span_GetLastFrame(data, sprite->span))) {
    evt_EndRollover(stage, rolled);
  }
}

void evt_EndSpritesOutside(MovieScriptEnv& env, StageContext& stage, int frame) {
  // Keeps the stage alive should a handler drop the last other reference to it.
  const Ref<StageContext> hold(&stage);
  evt_EndRolloverOutside(stage, frame);
  // The entry is looked up afresh for each channel, as endSprite handlers may change the channels.
  // The first one without an entry ends the loop.
  for (int channel = 0; const ChannelScripts* entry = channelScriptsOf(stage, channel); ++channel) {
    const bool leaves = frame < entry->firstFrame || frame > entry->lastFrame;
    if (leaves && entry->instances.isObject()) evt_EndChannelScripts(env, stage, channel, true);
  }
}

void evt_EndAllChannelScripts(MovieScriptEnv& env, StageContext& stage) {
  const Ref<StageContext> hold(&stage);
  // Channel 0 is the frame script, so a stage of 8 channels takes 9 turns.
  for (int channel = 0; channel <= stage.channelCount; ++channel) evt_EndChannelScripts(env, stage, channel, true);
}

bool evt_SetScriptNum(MovieScriptEnv& env, StageContext& stage, int channel, MovieMemberRef script,
                      std::string_view initializer) {
  const StageScope scope(env, stage);
  // The old behaviours hear endSprite before the new one is created, so the two are never in the
  // list together.
  evt_EndChannelScripts(env, stage, channel, true);
  ChannelScripts* entry = channelScriptsOf(stage, channel);
  if (!entry) return false;
  const ScriptValue instances = entry->instances = val_NewList(env.vm());
  entry->keptWithoutSprite = entry->awaitsSprite = false;
  // The behaviour lasts as long as the sprite's span, as one that the score gave it does, even when the score gave
  // the sprite none; a sprite without a span keeps it.
  const SpriteRecord* sprite = spriteOf(stage, channel);
  const SpanItem span = sprite && stage.score ? sprite->span : 0;
  entry->firstFrame = span ? span_GetFirstFrame(*stage.score->data, span) : 1;
  entry->lastFrame = span ? span_GetLastFrame(*stage.score->data, span) : kEndlessSpan;
  appendBehaviour(env, *val_AsList(instances), script, initializer, channel);
  return beginSprite(env, stage, channel, instances);
}

uint32_t evt_ListHandlerMask(const ScriptValue& instances) {
  uint32_t mask = 0;
  if (const ListObject* list = val_AsList(instances)) {
    for (const ScriptValue& instance : list->elements) mask |= handlerMaskOf(instance.object());
  }
  return mask;
}

uint32_t evt_ChannelHandlerMask(ChannelScripts& entry) {
  // Anything that changes the list has to set maskStale, or the old mask goes on being used.
  if (entry.maskStale) entry.handlerMask = evt_ListHandlerMask(entry.instances);
  entry.maskStale = false;
  return entry.handlerMask;
}

int evt_SpriteMouseInterest(MovieScriptEnv& env, StageContext& stage, int channel) {
  ChannelScripts* entry = channelScriptsOf(stage, channel);
  const ListObject* list = entry ? val_AsList(entry->instances) : nullptr;
  if (!list) return 0;
  int interest = interestOfMask(evt_ChannelHandlerMask(*entry));
  // In newer movies the handlers alone decide. In older ones each instance's script is asked too,
  // because having a script can be enough to take clicks.
  if (!env.legacyEvents && env.movieVersion >= kProductWithHandlerMasks) return interest;
  for (const ScriptValue& element : list->elements) {
    if (const auto* instance = element.as<ScriptInstance>()) interest |= interestOfScript(env, instance->script());
  }
  return interest;
}

int evt_ScriptMouseInterest(MovieScriptEnv& env, SpriteRecord&, MemberRecord& scripted) {
  return interestOfScript(env, scriptOfMember(env.vm(), &scripted));
}

std::string evt_GetBehaviourDefaults(MovieScriptEnv& env, MemberRecord& member, int channel) {
  const Ref<ScriptBlock> script = scriptOfMember(env.vm(), &member);
  // The instance serves only to be asked for its defaults: it joins no channel's list and is not
  // sent `new`.
  const ScriptValue instance = script ? instantiate(env, *script, channel) : kVoid;
  if (!instance.isObject()) return "";
  // Set again, since the scope inside instantiate ended when it returned.
  const ScopedValue running(env.currentChannel, channel);
  const ScriptValue defaults = evt_GetPropertyDefaults(env.vm(), *instance.object());
  return defaults.isObject() ? val_LiteralText(env.vm(), defaults) : "";
}

}  // namespace ruvi
