// What the interpreter needs of the player.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "interfaces/script_value.h"

namespace ruvi {

class ScriptBlock;
class VmGlobals;
struct FieldRef;

void plr_RegisterBuiltins(VmGlobals& globals);

// Running
bool vm_ShouldAbort(VmContext& vm);
int plr_ChannelCount(VmContext& vm);
void play_GoPending(VmContext& vm);  // carries out vm.pendingRequest
void dbg_BreakOpcode(VmContext& vm);
int plr_ReportErrorText(VmContext& vm, ScriptBlock* script, std::string_view message, std::string_view sourceText,
                        std::string_view additionalText, bool flag, int number, int line);

// The movie's castLibs in search order, from 1, and the number (slot + 1) of each one's script context.
int plr_CastLibCount(VmContext& vm);
int plr_CastLibNumberAt(VmContext& vm, int position);
void plr_RemoveCastLibChunk(VmContext& vm, int32_t castLibId, int32_t chunkIndex);

// Opcodes that the player carries out. plr_TheProperty takes further operands with zvq_Pop.
void plr_TheProperty(VmContext& vm, int kind, int id, bool isSet, ScriptValue& value, bool variant);
ScriptValue plr_SpriteIntersectTest(VmContext& vm, bool intersects, const ScriptValue& a, const ScriptValue& b);
ScriptValue zvq_PushTopLevelObject(VmContext& vm, Symbol name);
ScriptValue zvq_NewObjectByType(ScriptCall& call);  // the message is the type's name
std::string plr_ResolveFileName(VmContext& vm, std::string_view name);
bool plr_FieldMemberOf(VmContext& vm, const ScriptValue& member, const ScriptValue& castLib, FieldRef& field);

// Scripts and instances
struct ScriptLocation {
  std::string moviePath;
  std::string memberName;
};
ScriptLocation win_LocateScriptInMovies(VmContext& vm, const ScriptBlock& script);
std::optional<std::string> plr_GetScriptMemberText(VmContext& vm, int32_t memberWord);
bool plr_ScriptMemberProperty(VmContext& vm, ScriptBlock& script, Symbol name, ScriptValue& out);
// Told before the #ancestor of the instance is set.
void plr_NoteAncestorChange(VmContext& vm, const ValueObject& instance);
void plr_DisposeScriptHook(VmContext& vm, ScriptBlock& script);

// JavaScript.
ScriptValue jsb_CallFunctionOp(VmContext& vm, const ScriptValue& scope, const ScriptValue& function);
// An instance of a script of either language.
ScriptValue jsb_NewScriptInstance(VmContext& vm, ScriptBlock& script);

}  // namespace ruvi
