/*
 * Finds the script block behind a cast member, for scripts that ask for a script or a new instance
 * of one and for the player's own lookups. The lookups end in scriptOfMember, and a null result
 * means that there is no script. What follows then can depend on the execution style of the VM.
 * The remaining functions answer script properties, convert old text and unload JavaScript.
 */
#include "player/members/script_members.h"

#include "movie/fonts/subst_map.h"
#include "player/events/delivery.h"
#include "player/events/member_scripts.h"
#include "player/javascript/bindings.h"
#include "player/members/member_lookup.h"
#include "script/core/script_block.h"
#include "script/core/script_call.h"
#include "script/stored/upcalls.h"
#include "script/upcalls.h"
#include "script/values/class_support.h"
#include "script/values/upcalls.h"

namespace ruvi {
namespace {

constexpr ScriptError kScriptNotFound{67};
constexpr int kModernSyntaxVersion = 100;

ScriptBlock* scriptOf(VmContext& vm, MovieMemberRef ref) { return scriptOfMember(vm, findMember(vm, ref)); }

}  // namespace

ScriptValue bi_Script(ScriptCall& call) {
  const MovieMemberRef ref = plr_ReadMemberArgs(call);
  if (call.failed() || ref.member <= 0) return kVoid;
  ScriptBlock* script = scriptOf(call.vm, ref);
  // With the current execution style a missing script is no error, and the null pointer itself
  // becomes the answer.
  return script || hasCurrentExecutionStyle(call.vm) ? script : call.fail(kScriptNotFound, call[1]);
}

ScriptValue obj_NewScriptInstance(ScriptCall& call) {
  if (call.count() < 1) return call.fail(ScriptError::OneArgumentExpected);
  MovieMemberRef ref;
  val_ParseMemberRef(call.vm, call[1], ref);
  plr_DefaultCastLib(call.vm, ref);
  if (call.failed()) return {};
  const Ref<ScriptBlock> script(scriptOf(call.vm, ref));
  if (!script) return call.fail(kScriptNotFound, call[1]);
  // The handler for new gets the script itself as its first argument, in place of the member
  // reference that the caller passed.
  call.replaceArgument(1, script);
  return call.forward(*script, sym::new_) ? call.result : call.fail(ScriptError::MessageNotAccepted, sym::new_);
}

// The name takes precedence; the member word is tried only when the name leads to no script.
ScriptBlock* plr_FindScriptByMember(VmContext& vm, std::string_view name, int32_t memberWord) {
  ScriptBlock* named = scriptOf(vm, plr_FindMemberByName(vm, name));
  return named ? named : scriptOfMember(vm, findMember(vm, memberOfWord(memberWord)));
}

// False leaves out untouched.
bool plr_ScriptMemberProperty(VmContext& vm, ScriptBlock& script, Symbol name, ScriptValue& out) {
  if ((name != sym::size && name != sym::version) || !hasCurrentExecutionStyle(vm)) return false;
  out = name == sym::size ? script.byteSize() : script.hasFlag(kScriptModernSyntax) ? kModernSyntaxVersion : 0;
  return true;
}

void plr_ConvertLegacyText(VmContext& vm, std::string& text) {
  font_MapCharsFromMac(envOf(vm) ? envOf(vm)->movie->fontSubstMap.get() : nullptr, text);
}

void plr_DisposeScriptHook(VmContext& vm, ScriptBlock& script) {
  if (script.hasFlag(kScriptJavaScript)) jsb_UnloadScript(vm, script);
}

}  // namespace ruvi
