// What the mouse and the keyboard are doing, and what lies under the mouse.
#include "platform/input/input_state.h"
#include "platform/text/text.h"
#include "player/bridge/input_queue.h"
#include "player/bridge/system_services.h"
#include "player/commands/builtin_tables.h"
#include "player/facade/stage_functions.h"
#include "player/members/member_commands.h"
#include "player/members/member_lookup.h"
#include "player/members/member_object.h"
#include "player/members/member_text.h"
#include "player/members/value_conversions.h"
#include "player/properties/global_properties.h"
#include "script/chunks/text_chunks.h"
#include "script/values/rect_point.h"

namespace ruvi {
namespace {

// The answer of `mouseCast` and of the four chunk functions when the mouse is over no member or no
// text. `mouseMember` answers void instead.
constexpr int kNothingThere = -1;
constexpr int kKeyCodeRightMouseButton = 0x81;

// The right button is read through the keyboard state, as if it were a key with this code.
bool isRightMouseDown() { return ui_IsKeyDown(kKeyCodeRightMouseButton); }

// One query serves both forms of a button function. With `Wanted` false the answer is turned
// round, so `mouseUp` is true exactly when `mouseDown` is false.
template <bool (*IsDown)(), bool Wanted = true>
ScriptValue buttonIs(ScriptCall&) {
  return IsDown() == Wanted;
}

template <int32_t GfxPoint::*Axis>
ScriptValue mouseCoordinate(MovieScriptEnv& env, ScriptCall&) {
  return scr_MouseLoc(env).*Axis;
}

ScriptValue clickLoc(MovieScriptEnv& env, ScriptCall& call) {
  return val_NewPoint(call.vm, ScriptPoint::from(scr_ClickLoc(env)));
}

ScriptValue clickOn(MovieScriptEnv& env, ScriptCall&) { return scr_ClickOn(env); }

// Without an argument, or with 0, this answers the channel under the mouse. With any other number
// it answers whether the mouse is over that channel.
ScriptValue rollover(MovieScriptEnv& env, ScriptCall& call) {
  const int64_t channel = call.integerOr(1, 0);
  if (channel == 0) return channelUnderMouse(env);
  // The range is checked on the 64-bit value, before the cast to `int`, so a huge number answers
  // false rather than being cut down to some valid channel.
  return plr_ChannelInRange(call.vm, channel) && scr_Rollover(env, static_cast<int>(channel));
}

ScriptValue mouseCast(ScriptCall& call) {
  const MovieMemberRef ref = plr_MemberUnderMouse(call.vm);
  return ref.member > 0 ? plr_MemberRefToInt(ref) : kNothingThere;
}

ScriptValue mouseMember(ScriptCall& call) {
  const MovieMemberRef ref = plr_MemberUnderMouse(call.vm);
  return ref.member > 0 ? obj_NewMemberObject(ref) : kVoid;
}

// The rows for `mouseChar`, `mouseWord`, `mouseItem` and `mouseLine` all come here, and
// `call.subcode` tells which kind is asked for. The number is found by counting the chunks in the
// text up to the mouse.
ScriptValue plr_MouseChunkNumber(ScriptCall& call) {
  const auto under = plr_GetMouseTextInfo(call.vm);
  if (!under || under->offset < 0) return kNothingThere;
  const auto kind = static_cast<ChunkKind>(call.subcode);
  // The character index arrives ready and counts from 0, while scripts count from 1. The other
  // kinds need `offset`, which is a position in `text`.
  if (kind == ChunkKind::Char) return under->character + 1;
  const std::string_view text = under->text;
  // A word counts from its first character; an item or a line includes the delimiter that ends it.
  const size_t end = kind == ChunkKind::Word ? txt_NextChar(text, under->offset) : under->offset;
  // With "one two" and offset 4, the word case counts "one t" and answers 2. At offset 0 an item
  // or line has an empty text to count, and the lower limit of 1 keeps the answer at the first
  // chunk.
  return std::max<int64_t>(chunk_Count(kind, {text.substr(0, end), call.vm.globals.itemDelimiter}), 1);
}

ScriptValue selection(ScriptCall& call) { return plr_GetSelectedText(call.vm); }

ScriptValue lastKey(ScriptCall& call) {
  return txt_UnpackChar(static_cast<uint32_t>(scr_GetMovieProp(call.vm, GlobalPropCode::Key)));
}

// The argument count is tested here because both the form without arguments and the form with one
// are allowed.
ScriptValue keyPressed(MovieScriptEnv& env, ScriptCall& call) {
  if (call.count() == 0) return vm_KeyPressedText(env);
  if (call.count() > 1) return call.fail(ScriptError::WrongArgumentCount);
  if (call[1].isInteger()) return vm_KeyPressedCode(env, int32Argument(call, 1));
  // A string is turned into a key code first, so both forms with an argument end in the same test.
  if (call[1].isString()) return vm_KeyPressedCode(env, vm_KeyCodeOfChar(call[1].text()));
  return call.fail(ScriptError::WrongType, call[1]);
}

ScriptValue flushInputEvents(MovieScriptEnv& env, ScriptCall&) { return evt_FlushInputEvents(env); }

// Packs the chunk kind into the row's subcode, which `plr_MouseChunkNumber` casts back.
constexpr BuiltinRecord chunkRow(Symbol name, ChunkKind kind) {
  return {name, plr_MouseChunkNumber, "d0", static_cast<int32_t>(kind)};
}

constexpr BuiltinRecord kBuiltins[] = {
    {sym::commandDown, buttonIs<vm_CommandDown>, "d0"},
    {sym::optionDown, buttonIs<vm_OptionDown>, "d0"},
    {sym::shiftDown, buttonIs<vm_ShiftDown>, "d0"},
    {sym::controlDown, buttonIs<vm_ControlDown>, "d0"},
    {sym::key, lastKey, "x0"},
    {sym::keyPressed, inMovie<keyPressed>, "x"},
    {sym::selection, selection, "x0"},
    {sym::flushInputEvents, inMovie<flushInputEvents>, "*0"},

    {sym::mouseDown, buttonIs<ui_IsMouseDown>, "d0"},
    {sym::stillDown, buttonIs<ui_IsMouseDown>, "d0"},
    {sym::mouseUp, buttonIs<ui_IsMouseDown, false>, "d0"},
    {sym::rightMouseDown, buttonIs<isRightMouseDown>, "d0"},
    {sym::rightMouseUp, buttonIs<isRightMouseDown, false>, "d0"},
    {sym::mouseH, inMovie<mouseCoordinate<&GfxPoint::x>>, "d0"},
    {sym::mouseV, inMovie<mouseCoordinate<&GfxPoint::y>>, "d0"},
    {sym::clickLoc, inMovie<clickLoc>, "x0"},
    {sym::clickOn, inMovie<clickOn>, "d0"},
    {sym::rollover, inMovie<rollover>, "x"},
    {sym::mouseCast, mouseCast, "d0"},
    {sym::mouseMember, mouseMember, "x0"},
    chunkRow(sym::mouseChar, ChunkKind::Char),
    chunkRow(sym::mouseWord, ChunkKind::Word),
    chunkRow(sym::mouseItem, ChunkKind::Item),
    chunkRow(sym::mouseLine, ChunkKind::Line),
};

}  // namespace

BuiltinTable inputBuiltins() { return kBuiltins; }

}  // namespace ruvi
