// Sprites and their channels: references, puppets, geometry, cursors and messages.
#include <algorithm>

#include "platform/base/scoped_value.h"
#include "player/commands/builtin_tables.h"
#include "player/facade/stage_functions.h"
#include "player/members/value_conversions.h"
#include "player/objects/touch_object.h"
#include "player/sprites/script_sprite_props.h"
#include "player/sprites/sprite_messages.h"
#include "player/sprites/sprite_object.h"
#include "script/upcalls.h"

namespace ruvi {
namespace {

// A string is looked up among the channel names and gives void when none matches; any other value
// is taken as a number, which is not checked here against the channel count.
ScriptValue channel(MovieScriptEnv& env, ScriptCall& call) {
  if (!call[1].isString()) return obj_NewChannelObject(int32Argument(call, 1));
  const int named = scr_FindChannelByName(env, call[1].text(), NameOf::Channel);
  return named > 0 ? obj_NewChannelObject(named) : kVoid;
}

// One body serves both flag commands. InRange decides what counts as a target: puppetSprite takes
// the stage too, immediateSprite takes channels only. A number out of range is ignored without an
// error, and it is tested in 64 bits, before the cast could wrap it into range.
template <ScriptSpritePropCode Code, bool (*InRange)(VmContext&, int64_t)>
ScriptValue setFlag(ScriptCall& call) {
  const int64_t channel = call.integer(1), on = call.integer(2);
  if (InRange(call.vm, channel)) scr_SetSpritePropCode(call.vm, static_cast<int>(channel), Code, on != 0);
  return {};
}

// The script gives left, top, right, bottom, but the rectangle is filled in the order top, left,
// bottom, right.
ScriptValue spriteBox(MovieScriptEnv& env, ScriptCall& call) {
  const int64_t channel = call.integer(1);
  const int64_t left = call.integer(2), top = call.integer(3), right = call.integer(4), bottom = call.integer(5);
  if (plr_ChannelInRange(call.vm, channel))
    scr_SetSpriteBox(env, static_cast<int>(channel), {top, left, bottom, right});
  return {};
}

ScriptValue zoomBox(MovieScriptEnv& env, ScriptCall& call) {
  const int64_t from = call.integer(1), to = call.integer(2);
  // The time is optional and is clamped before narrowing: absent or -5 becomes 0, and a huge value
  // becomes INT32_MAX rather than wrapping to a negative one.
  const int64_t ticks = call.integerOr(3, 0);
  if (plr_ChannelInRange(call.vm, from) && plr_ChannelInRange(call.vm, to)) {
    scr_ZoomBox(env, static_cast<int>(from), static_cast<int>(to),
                static_cast<int>(std::clamp<int64_t>(ticks, 0, INT32_MAX)));
  }
  return {};
}

// Low and High choose the axis: left and right for constrainH, top and bottom for constrainV. For
// a box from 100 to 300, 50 gives 100, 350 gives 300 and 200 stays 200. A channel out of range
// answers 0.
template <int64_t ScriptRect::*Low, int64_t ScriptRect::*High>
ScriptValue constrain(MovieScriptEnv& env, ScriptCall& call) {
  if (!plr_ChannelInRange(call.vm, call.integer(1))) return 0;
  const ScriptRect box = scr_GetSpriteBox(env, int32Argument(call, 1));
  // Not std::clamp, whose behaviour is undefined when the low bound exceeds the high one; for such
  // an inverted box this form answers the high edge.
  return std::min(std::max(call.integer(2), box.*Low), box.*High);
}

ScriptValue cursor(ScriptCall& call) {
  if (call.expectCount(1)) setCursorFromValue(call.vm, 0, call[1]);
  return {};
}

// The message is the argument at `position`, and those after it are its own.
template <class Deliver>
ScriptValue sendMessage(ScriptCall& call, int position, Deliver deliver) {
  // A bad message name ends the call before anything is delivered. Otherwise the result starts as
  // void, which is what the sender gets if no handler sets it.
  const Symbol name = call.symbol(position);
  if (call.failed()) return {};
  VmContext& vm = call.vm;
  ScriptValue result = kVoid;
  std::optional<ScriptError> error;
  {
    // The flag holds for the delivery alone: the inner block restores its former value before the
    // errors below are handled. That matters for nested sends, where the outer one must find its
    // own value again.
    const ScopedValue fromScript(vm.sendingFromScript, true);
    deliver(ScriptMessage{name, call.arguments(position + 1), &result, &error});
  }
  // An error that no handler told, as of calls nested too deeply to enter one, is the send's own.
  if (auto untold = std::exchange(vm.untoldBySend, std::nullopt)) {
    zvq_SetError(vm, untold->error, untold->value);
    vm.errorText = std::move(untold->text);
    return {};
  }
  // It has been reported; the sender ends with it.
  if (error) vm.runState = RunState::Stop;
  return result;
}

// The target is a name or a number, and whatever does not fit becomes 0: with 150 channels, both
// -1 and 151 do. The message is still handed on with channel 0 instead of raising an error. It
// stands second, so its own arguments begin at the third.
ScriptValue sendSprite(MovieScriptEnv& env, ScriptCall& call) {
  const int64_t number =
      call[1].isString() ? scr_FindChannelByName(env, call[1].text(), NameOf::Sprite) : call.integer(1);
  const int channel = number >= 1 && number <= plr_ChannelCount(call.vm) ? static_cast<int>(number) : 0;
  return sendMessage(call, 2, [&](const ScriptMessage& message) { scr_SendSprite(env, channel, message); });
}

// With no target argument the message comes first, so its own arguments begin at the second.
ScriptValue sendAllSprites(MovieScriptEnv& env, ScriptCall& call) {
  return sendMessage(call, 1, [&](const ScriptMessage& message) { scr_SendAllSprites(env, message); });
}

constexpr BuiltinRecord kBuiltins[] = {
    {sym::sprite, bi_Sprite, "x1"},
    {sym::channel, inMovie<channel>, "x1"},
    {sym::alltouches, bi_AllTouches, "x1"},
    {sym::lastMoved, bi_LastMoved, "x1"},
    {sym::puppetSprite, setFlag<ScriptSpritePropCode::Puppet, plr_ChannelOrStageInRange>, "-"},
    {sym::immediateSprite, setFlag<ScriptSpritePropCode::Immediate, plr_ChannelInRange>, "-"},
    {sym::moveableSprite, doNothing, "-"},
    {sym::editableText, actOnMovie<scr_EditableText>, "-"},
    {sym::spriteBox, inMovie<spriteBox>, "-"},
    {sym::zoomBox, inMovie<zoomBox>, "-"},
    {sym::constrainH, inMovie<constrain<&ScriptRect::left, &ScriptRect::right>>, "d2dd"},
    {sym::constrainV, inMovie<constrain<&ScriptRect::top, &ScriptRect::bottom>>, "d2dd"},
    {sym::cursor, cursor, "-"},
    {sym::sendSprite, inMovie<sendSprite>, "*"},
    {sym::sendAllSprites, inMovie<sendAllSprites>, "*"},
};

}  // namespace

BuiltinTable spriteBuiltins() { return kBuiltins; }

}  // namespace ruvi
