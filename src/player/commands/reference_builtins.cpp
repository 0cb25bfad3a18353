// The functions that answer a member, a castLib, a script, a window or an actor.
#include "player/commands/builtin_tables.h"
#include "player/members/cast_lib_object.h"
#include "player/members/member_commands.h"
#include "player/members/member_lookup.h"
#include "player/members/member_object.h"
#include "player/members/script_members.h"
#include "player/objects/actor_object.h"
#include "player/windows/window_list.h"
#include "script/values/class_support.h"

namespace ruvi {
namespace {

// A reference without a member becomes void in the current execution style, while the older style
// still gets an object for it.
ScriptValue member(ScriptCall& call) {
  const MovieMemberRef ref = plr_ReadMemberArgs(call);
  if (call.failed()) return {};
  return ref.member == kNoMember && hasCurrentExecutionStyle(call.vm) ? kVoid : obj_NewMemberObject(ref);
}

// The library's existence is judged by whether an object came back. If none did, the current style
// answers void and the older one raises an error, unless the conversion of the argument has
// already failed.
ScriptValue castLib(ScriptCall& call) {
  const ScriptValue object = obj_NewCastLibObject(call.vm, val_ToCastLibNum(call.vm, call[1]));
  if (call.failed() || object.isObject()) return object;
  return hasCurrentExecutionStyle(call.vm) ? kVoid : call.fail(ScriptError::FieldExpected, call[1]);
}

// A member object names the exact slot, even an occupied one. A cast library object, or library 1
// when there is no second argument, gives its first empty slot, searched from member 1. Any other
// value yields nothing, which newMember reports as a wrong type.
std::optional<MovieMemberRef> slotForNewMember(ScriptCall& call) {
  if (const auto ref = obj_IsMemberObject(call[2])) return ref;
  const auto position = call.has(2) ? obj_IsCastLibObject(call[2]) : int16_t{1};
  if (!position) return std::nullopt;
  return MovieMemberRef{*position, static_cast<int16_t>(plr_FindEmptyMember(call.vm, {*position, 1}))};
}

ScriptValue newMember(ScriptCall& call) {
  if (!call.has(1)) return call.fail(ScriptError::WrongArgumentCount);
  const Symbol type = call.symbol(1);
  if (call.failed()) return {};
  const auto slot = slotForNewMember(call);
  if (!slot) return call.fail(ScriptError::WrongType, call[2]);
  const ZunResult result = plr_NewMember(call.vm, plr_MemberRefToId(call.vm, *slot), type);
  // A failed creation is not a script error: the result code comes back as an integer, so a script
  // tells success by getting an object.
  return failed(result) ? ScriptValue(static_cast<int32_t>(result)) : obj_NewMemberObject(*slot);
}

constexpr BuiltinRecord kBuiltins[] = {
    {sym::member, member, "x"},
    {sym::cast, member, "x"},
    {sym::castLib, castLib, "x1"},
    {sym::new_, newMember, "*"},
    {sym::script, bi_Script, "x"},
    {sym::actor, bi_Actor, "x"},
    {sym::window, bi_Window, "x"},
    {sym::windowPresent, bi_WindowPresent, "x1"},
    {sym::mergeDisplayTemplate, bi_MergeDisplayTemplate, "-"},
};

}  // namespace

BuiltinTable referenceBuiltins() { return kBuiltins; }

}  // namespace ruvi
