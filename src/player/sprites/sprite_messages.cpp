/*
 * Carries a script's message along a fixed chain of receivers: the behaviour instances of a
 * channel, its member script, the frame script's instances on channel 0, then the movie scripts.
 * One Delivery object accompanies a message through the chain, and an error or a stopped
 * interpreter cuts the chain short. While instances and member scripts run, env.currentChannel
 * names their channel, and scoped values put the earlier one back. The other functions test two
 * sprites against each other and find channels by name.
 */
#include "player/sprites/sprite_messages.h"

#include "platform/base/scoped_value.h"
#include "player/members/value_conversions.h"
#include "player/score/markers.h"
#include "player/sprites/script_stage.h"
#include "script/collections/list.h"
#include "script/core/conversions.h"
#include "script/core/vm_context.h"
#include "script/upcalls.h"
#include "stage/channels/sprite_channels.h"
#include "stage/cycle/frame_advance.h"
#include "stage/score/span_table.h"
#include "stage/sprites/sprite_hits.h"

namespace ruvi {
namespace {

constexpr int32_t kProductWithUnknownSpriteNames = 0x1000;

// A message whose errors end its delivery, whether or not the sender asked for them.
class Delivery {
 public:
  // The message is copied so that its error pointer can aim at this object's own error_, while
  // asked_ keeps the sender's pointer, which may be null. The result starts as void for the case
  // that nobody answers.
  Delivery(MovieScriptEnv& env, const ScriptMessage& message) : env_(env), message_(message), asked_(message.error) {
    message_.error = &error_;
    if (message.result) *message.result = kVoid;
  }
  // A copy's message_.error would still point into the object it was copied from.
  Delivery(const Delivery&) = delete;
  Delivery& operator=(const Delivery&) = delete;
  // The sender's error is written only here, and an empty error_ overwrites whatever the sender's
  // variable held.
  ~Delivery() {
    if (asked_) *asked_ = error_;
  }

  bool failed() const { return error_.has_value(); }
  // A handler that failed or aborted ends the delivery; an abort also ends the handler that sent the message.
  bool ended() const { return failed() || env_.vm().runState == RunState::Stop; }

  // Each instance that returns a value replaces the result of the one before, so the last value
  // stands. Raising stopEvent is what makes offerToInstances leave its loop after an error or
  // abort.
  bool toInstances(const ScriptValue& instances, int channel) {
    return offerToInstances(env_, instances, channel, [this](ValueObject& instance) {
      ScriptValue result;
      const bool handled =
          evt_SendMessageToInstance(env_.vm(), &instance, message_.name, message_.arguments, &result, &error_);
      if (handled && message_.result && !result.isNone()) *message_.result = std::move(result);
      env_.stopEvent |= ended();
      return handled;
    });
  }

  // Behaviours are asked even on an empty sprite, but its member script is not. An ended delivery
  // counts as taken, which keeps callers from passing the message on.
  bool toSprite(StageContext& stage, int channel) {
    const SpriteRecord* sprite = spriteOf(stage, channel);
    if (!sprite) return false;
    if (toInstances(stage.channelScripts[channel].instances, channel)) return true;
    const ScopedValue running(env_.currentChannel, channel);
    return sprite->kind != SpriteKind::Empty && (evt_SendToScriptMember(env_, sprite->memberRef, message_) || ended());
  }

  bool toMovie(StageContext& stage) {
    const ChannelScripts* frame = channelScriptsOf(stage, 0);
    return (frame && toInstances(frame->instances, 0)) || evt_SendSymbolToMovieScripts(env_, message_);
  }

 private:
  MovieScriptEnv& env_;
  ScriptMessage message_;
  std::optional<ScriptError>* const asked_;
  std::optional<ScriptError> error_;
};

// Each sprite is tested where a script's change since the stage last drew it puts it, as its rect reads.
bool testSprites(MovieScriptEnv& env, int a, int b, bool (*test)(StageContext&, SpriteRecord&, SpriteRecord&)) {
  StageContext& stage = env.stage();
  for (const int channel : {a, b}) {
    // Channels count from 1 and the score's sprites from 0. The playable check comes before
    // stage.score is read.
    if (spriteOf(stage, channel) && stage.isPlayable() && channel - 1 < stage.score->bufferedSprites() &&
        stage.score->sprite(channel - 1) != stage.score->appliedSprite(channel - 1)) {
      stage_UpdateSpriteChannel(stage, channel - 1);
    }
  }
  SpriteRecord* first = spriteOf(stage, a);
  SpriteRecord* second = spriteOf(stage, b);
  return first && second && stage.isPlayable() && test(stage, *first, *second);
}

}  // namespace

bool offerToInstances(MovieScriptEnv& env, const ScriptValue& instances, int channel,
                      const std::function<bool(ValueObject&)>& send) {
  // This reference keeps the list alive if a handler gives the sprite another one. The count is
  // read once, so instances appended meanwhile are not offered the message.
  const Ref<ListObject> list(val_AsList(instances));
  if (!list) return false;
  const ScopedValue running(env.currentChannel, channel);
  // A handler's stop ends this list only: the flag starts cleared and the outer event's value
  // returns afterwards.
  const ScopedValue ownEvent(env.stopEvent, false);
  bool handled = false;
  for (int64_t i = 0, count = val_ListCount(*list); i < count && !env.stopEvent; ++i) {
    if (const Ref<ValueObject> instance{val_ListPeekAt(*list, i).object()}) handled |= send(*instance);
  }
  return handled;
}

bool scr_SendToInstances(MovieScriptEnv& env, ScriptValue instances, const ScriptMessage& message, int channel) {
  return Delivery(env, message).toInstances(instances, channel);
}

bool scr_SendSprite(MovieScriptEnv& env, int channel, const ScriptMessage& message) {
  const Ref<StageContext> stage(&env.stage());
  Delivery delivery(env, message);
  // The message is the sprite's wherever it is handled: the movie's scripts too see that sprite as the current
  // one, whatever sprite the player was busy with when the message was sent.
  const ScopedValue running(env.currentChannel, channel);
  return delivery.toSprite(*stage, channel) || delivery.ended() || delivery.toMovie(*stage);
}

bool scr_SendAllSprites(MovieScriptEnv& env, const ScriptMessage& message) {
  const Ref<StageContext> stage(&env.stage());
  Delivery delivery(env, message);
  bool handled = false;
  // Both bounds are zero-based and inclusive. A sprite that handles the message does not stop the
  // loop, so later sprites receive it too.
  for (int index = stage->firstActiveChannel; index <= stage->lastActiveChannel && !delivery.ended(); ++index) {
    handled |= delivery.toSprite(*stage, index + 1);
  }
  return handled || delivery.ended() || delivery.toMovie(*stage);
}

bool scr_SpriteWithin(MovieScriptEnv& env, int a, int b) { return testSprites(env, a, b, spr_Within); }

bool scr_SpritesIntersect(MovieScriptEnv& env, int a, int b) { return testSprites(env, a, b, spr_Intersects); }

ScriptValue plr_SpriteIntersectTest(VmContext& vm, bool intersects, const ScriptValue& a, const ScriptValue& b) {
  // Anything that is no integer, or lies outside the channels, becomes 0. Once the first value has
  // failed, the second is not converted, so the first error stays.
  const auto channelOf = [&vm](const ScriptValue& value) {
    const auto number = vm.failed() ? std::nullopt : val_ToIntegerOrError(vm, value);
    return number && plr_ChannelInRange(vm, *number) ? static_cast<int>(*number) : 0;
  };
  const int first = channelOf(a);
  const int second = channelOf(b);
  return scriptStage(vm) && (intersects ? scr_SpritesIntersect : scr_SpriteWithin)(*envOf(vm), first, second);
}

int scr_FindChannelByName(MovieScriptEnv& env, std::string_view name, NameOf what) {
  const StageContext& stage = env.stage();
  if (what == NameOf::Channel) return plr_ChannelOfName(*stage.movie, name);
  const int channel =
      stage.scoreAttached ? span_FindSpriteByName(*stage.score->data, stage_GetCurrentFrame(stage), name) : 0;
  // A detached score also gives 0 and so takes this fallback. A movieVersion of 0xFFF answers 1
  // for an unknown sprite name, and 0x1000 answers 0.
  return channel == 0 && env.movieVersion < kProductWithUnknownSpriteNames ? 1 : channel;
}

}  // namespace ruvi
