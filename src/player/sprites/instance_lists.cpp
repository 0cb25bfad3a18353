#include "player/sprites/instance_lists.h"

#include <algorithm>

#include "player/events/delivery.h"
#include "player/javascript/bindings.h"
#include "player/sprites/script_stage.h"
#include "player/sprites/sprite_props.h"
#include "script/collections/list.h"
#include "script/core/script_block.h"
#include "script/core/script_instance.h"
#include "script/upcalls.h"
#include "script/values/upcalls.h"
#include "stage/score/span_table.h"

namespace ruvi {
namespace {

constexpr uint32_t kAnyEvent = ~0u;
// Deeper than any script goes; a chain that loops is cut there.
constexpr int kLongestAncestry = 256;
// Stages nest no deeper than this.
constexpr int kDeepestNesting = 20;

// Gives the instances that have no sprite number the channel's, as the score's behaviours have it whether or not
// their script declares the property.
void numberInstances(MovieScriptEnv& env, const ListObject& list, int channel) {
  if (env.movieVersion < kProductWithHandlerMasks) return;
  const ScriptValue mine = channel == 0 ? kFrameScriptSpriteNumber : channel;
  for (int64_t i = 0; i < val_ListCount(list); ++i) {
    const Ref<ValueObject> instance(val_ListPeekAt(list, i).object());
    ScriptValue number;
    if (!instance) continue;
    const bool declared = instance->getProperty(env.vm(), sym::spriteNum, number);
    if (declared && number.isTruthy()) continue;
    if (auto* own = declared ? nullptr : dynamic_cast<ScriptInstance*>(instance.get())) {
      own->properties[sym::spriteNum] = mine;
    } else {
      jsb_AddInstanceProperty(env.vm(), *instance, sym::spriteNum, mine);
    }
  }
}

// Nothing is known of the instances that a script put there, so the sprite is offered every event.
void scr_SetInstanceListState(StageContext& stage, int channel, bool inUse) {
  ChannelScripts* entry = channelScriptsOf(stage, channel);
  if (!entry) return;
  entry->setByScript = inUse;
  entry->handlerMask = inUse ? kAnyEvent : 0;
  entry->maskStale = false;
  if (SpriteRecord* sprite = spriteOf(stage, channel)) {
    sprite->state.scriptListExposed = inUse;
    sprite->state.scriptListChanged |= !inUse;
    sprite->state.interestStale = true;
  }
}

// The list lasts as long as the channel's span; without one, for ever.
void storeList(StageContext& stage, ChannelScripts& entry, int channel, const ScriptValue& list) {
  const SpanItem span = channel > 0           ? spriteProp(stage, channel, SpritePropCode::Span)
                        : stage.scoreAttached ? stage.score->effect(kScriptChannel).get(effect_field::kSpan)
                                              : 0;
  const SpanRecord* frames = span ? span_Get(*stage.score->data, span) : nullptr;
  entry.firstFrame = frames ? std::max(frames->firstFrame, 1) : 1;
  entry.lastFrame = frames && frames->lastFrame >= entry.firstFrame ? frames->lastFrame : kEndlessSpan;
  entry.instances = list;
  entry.keptWithoutSprite = !frames;
  const ListObject* kept = val_AsList(list);
  entry.awaitsSprite = !frames && kept && kept->elements.empty();
}

void noteListChanged(MovieScriptEnv& env, StageContext& stage, int channel, ListObject& list) {
  const Ref<StageContext> hold(&stage);
  if (ChannelScripts* entry = channelScriptsOf(stage, channel))
    entry->awaitsSprite = entry->keptWithoutSprite && list.elements.empty();
  numberInstances(env, list, channel);
  scr_SetInstanceListState(stage, channel, !list.elements.empty());
}

}  // namespace

ScriptValue scr_GetScriptInstanceList(MovieScriptEnv& env, int channel) {
  ChannelScripts* entry = channelScriptsOf(env.stage(), channel);
  if (!entry) return kVoid;
  // A channel without instances has not begun its sprite's behaviours, or dropped them when their script was compiled
  // again: the list that the read makes is the one they go in when the sprite takes them up.
  if (!entry->instances.isObject()) {
    storeList(env.stage(), *entry, channel, val_NewList(env.vm()));
    entry->awaitsSprite = true;
  }
  val_MakeSpriteList(val_AsList(entry->instances));
  return entry->instances;
}

void scr_SetScriptInstanceList(MovieScriptEnv& env, int channel, const ScriptValue& value) {
  ChannelScripts* entry = channelScriptsOf(env.stage(), channel);
  const Ref<ListObject> list(val_AsList(value));
  if (!entry || !list) return;
  val_MakeSpriteList(list.get());
  storeList(env.stage(), *entry, channel, value);
  noteListChanged(env, env.stage(), channel, *list);
}

void plr_SpriteListChanged(VmContext& vm, ListObject& list) {
  StageContext* stage = scriptStage(vm);
  for (int channel = 0; stage && channelScriptsOf(*stage, channel); ++channel) {
    if (stage->channelScripts[channel].instances.object() != &list) continue;
    return noteListChanged(*envOf(vm), *stage, channel, list);
  }
}

namespace {

// Whether the behaviour is the instance or has it among its ancestors, which it then takes handlers from.
bool descendsFrom(ValueObject* behaviour, const ValueObject& instance) {
  for (int depth = 0; behaviour && depth < kLongestAncestry; ++depth) {
    if (behaviour == &instance) return true;
    if (behaviour->kind() != ObjectKind::Instance) return false;
    behaviour = static_cast<ScriptInstance*>(behaviour)->ancestor();
  }
  return false;
}

void renew(StageContext& stage, ChannelScripts& entry, int channel) {
  if (entry.setByScript) return;
  entry.maskStale = true;
  if (SpriteRecord* sprite = spriteOf(stage, channel))
    sprite->state.scriptListChanged = sprite->state.interestStale = true;
}

// Film loops and movies shown in the stage keep behaviours of their own, which may descend from the instance too.
bool renewHolders(StageContext& stage, const ValueObject& instance, int depth = 0) {
  bool held = false;
  int each = 0;
  for (ChannelScripts& channel : stage.channelScripts) {
    if (each > stage.channelCount) break;
    const ListObject* list = channel.instances.isObject() ? val_AsList(channel.instances) : nullptr;
    if (list &&
        std::ranges::any_of(list->elements, [&](const ScriptValue& e) { return descendsFrom(e.object(), instance); })) {
      renew(stage, channel, each);
      held = true;
    }
    ++each;
  }
  if (depth >= kDeepestNesting) return held;
  for (int index = stage.firstActiveChannel; index <= stage.lastActiveChannel && stage.hasChannel(index); ++index) {
    const SpriteRecord& sprite = stage.sprites[index];
    if (sprite.hasNestedStage() && sprite.media.nested) held |= renewHolders(*sprite.media.nested, instance, depth + 1);
  }
  return held;
}

}  // namespace

// The new ancestor may bring handlers for any event, or take them away, in every channel whose behaviours hold the
// instance or descend from it, whatever script gives it; an instance of no channel's list is taken to be one of the
// channel whose handler runs. The ancestor is not written yet, so each such channel makes its mask again when it is
// next read, and its sprite takes clicks and rollovers by what the new chain handles. A list that a script set is
// offered every event already. Objects take ancestors as they are made, far more often than a sprite's behaviours
// do, so the channels without behaviours are passed over at once.
void plr_NoteAncestorChange(VmContext& vm, const ValueObject& instance) {
  StageContext* stage = scriptStage(vm);
  if (!stage) return;
  // The handler may run in a film loop or a movie in a sprite, whose instances the stages around it may hold too.
  const bool held = renewHolders(stage_GetTopContext(*stage), instance);
  const int running = envOf(vm)->currentChannel;
  ChannelScripts* entry = channelScriptsOf(*stage, running);
  if (!held && entry && entry->instances.isObject()) renew(*stage, *entry, running);
}

}  // namespace ruvi
