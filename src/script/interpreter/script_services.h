// What the player does with scripts besides running them: compiling text, keeping each castLib's script context, and
// giving behaviours their initial properties. A context number is a slot index + 1; 0 stands for none.
#pragma once

#include <string_view>

#include "script/core/vm_context.h"

namespace ruvi {

struct ChunkFile;
enum class ScriptSaveMode : uint8_t;

// Score, Movie and Parent are also the script types of cast members.
enum class CompileKind : uint8_t { Statements, Score, Member, Movie, Plain, Startup, Message, Parent };

struct CompileMode {
  CompileKind kind;
  bool keepSource = false;
  bool javaScript = false;
  std::string_view fileName;  // the file the text was read from, which errors in it name
};

// Null after a compile error. `memberWord` is castLib << 16 | member.
Ref<ScriptBlock> zvq_CompileText(VmContext& vm, int contextNumber, std::string_view text, CompileMode mode,
                                 int32_t memberWord = 0);
// Takes the script and its movie handlers out of its context. It lives on while it runs or has instances.
void zvq_ReleaseScript(ScriptBlock* script);

int zvq_AddScriptContext(VmContext& vm);
void zvq_FreeScriptContext(VmContext& vm, int contextNumber);    // its chunks leave the castLib's file too
void zvq_ForgetScriptContext(VmContext& vm, int contextNumber);  // they stay
// Answers 0 or the loader's error. The version, a product version code, also sets the context's dialect.
int zvq_LoadScriptContext(VmContext& vm, ChunkFile& file, int32_t castLibId, int32_t contextChunk, int& contextNumber,
                          int version);
// Whether the context's stored name table was cut short when it was read.
bool zvq_ScriptNamesCut(VmContext& vm, int contextNumber);
// The three steps of a save, in order.
void zvq_AssignScriptContextChunks(VmContext& vm, int contextNumber, ChunkFile& file, ScriptSaveMode mode);
int zvq_SaveScriptContext(VmContext& vm, int contextNumber, ChunkFile& file, int32_t contextChunk, ScriptSaveMode mode);
void zvq_ClearScriptContextMarks(VmContext& vm, int contextNumber, ScriptSaveMode mode, bool forget);

ScriptBlock* zvq_GetContextScript(VmContext& vm, int contextNumber, int scriptNumber);

inline int zvq_ScriptNumber(const ScriptBlock* script) { return script ? script->number + 1 : 0; }
inline uint32_t zvq_ScriptEventMask(const ScriptBlock* script) { return script ? script->eventMask : 0; }
inline bool zvq_ScriptHandlesEvents(const ScriptBlock* script, uint32_t mask) {
  return zvq_ScriptEventMask(script) & mask;
}
inline bool zvq_ScriptIsEmpty(const ScriptBlock* script) {
  return !script || (script->handlers.empty() && !script->hasFlag(kScriptOwnsDependents));
}

// Each gives a property list, or VOID.
ScriptValue zvq_EvaluatePropListText(VmContext& vm, std::string_view text);
ScriptValue evt_GetPropertyDescriptions(VmContext& vm, ValueObject& instance);
ScriptValue evt_GetPropertyDefaults(VmContext& vm, ValueObject& instance);
// Sets the target's properties from the text of a property list, through `set` when one is given.
using PropertySetter = void (*)(VmContext&, ValueObject&, Symbol, const ScriptValue&);
void evt_ApplyInitializerText(VmContext& vm, ValueObject& target, std::string_view text, PropertySetter set = nullptr);

}  // namespace ruvi
