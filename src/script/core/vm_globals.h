// What all script environments of one player share: globals, built-ins, castLib contexts and the collector's lists.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/chunks/text_chunks.h"
#include "script/core/script_context.h"
#include "script/core/script_instance.h"

namespace ruvi {

enum class CompileError;
struct LexerState;
struct JsEngineState;
struct ModuleLibraries;

// Answers the result, or none (`{}`) when there is no value or an error was raised.
using BuiltinFunction = ScriptValue (*)(ScriptCall& call);
// The usual case of a function that the signature gives a count of arguments, answered as its BuiltinFunction would
// answer it, but at once, with no call made: the arguments in order and their count, then the result. It answers
// false, changing nothing, for any case that it leaves to the function, which must be every case that can fail.
using QuickBuiltin = bool (*)(const ScriptValue* arguments, int count, ScriptValue& result);

// The signature is a kind, then optionally the exact argument count, then for `d` and `o` a letter for each argument.
//   kind      `-` command, `*` command or function; `x`, `d`, `o` function only
//   argument  `d` integer (a float is truncated before the call), `o` native word
struct BuiltinRecord {
  Symbol name;
  BuiltinFunction function;
  std::string_view signature;  // a literal
  int32_t subcode = 0;
  QuickBuiltin quick = nullptr;
};

// The chunk cursors of the last few long strings whose chunks were read. Each entry holds its string, so that the
// block is neither freed nor extended in place while its cursors are kept: a changed text is another block.
class TextChunkCursorCache {
 public:
  static constexpr size_t kShortest = 256;  // bytes; shorter texts are searched from the start

  // Null for a short text or a value that is no string.
  TextChunkCursors* cursorsOf(const ScriptValue& string);
  void clear() { entries_ = {}; }

 private:
  struct Entry {
    ScriptValue text;
    TextChunkCursors cursors;
  };
  std::array<Entry, 4> entries_;
  size_t next_ = 0;
};

class VmGlobals {
 public:
  VmGlobals();  // with castLib slot 0, and without built-ins: see zvq_InitVmGlobals
  VmGlobals(const VmGlobals&) = delete;
  VmGlobals& operator=(const VmGlobals&) = delete;
  ~VmGlobals();

  ScriptContextSlot* slotAt(int index) const {
    return static_cast<size_t>(index) < slots.size() ? slots[index].get() : nullptr;
  }
  // Empties every container, script and table. The destructor does it too.
  void releaseValues();

  ObjectList roots;       // scripts, the globals, and what native code was handed
  ObjectList references;  // every other container

  std::vector<VmContext*> contexts;
  Ref<ScriptInstance> variables;  // the globals, as `the globals` shows them
  SymbolTable methodObjects;      // name -> the object that answers a plain call of that name
  std::vector<BuiltinRecord> builtins;
  std::unordered_map<Symbol, int32_t> builtinIndexes;
  int32_t languageBuiltinCount = 0;                       // the player's follow
  std::vector<std::unique_ptr<ScriptContextSlot>> slots;  // null where free

  int32_t floatPrecision = 4;
  TextDelimiter itemDelimiter = ',';
  TextChunkCursorCache chunkCursors;
  // Strings of one ASCII character, shared by every value of that text that a chunk read makes.
  std::array<ScriptValue, 128> asciiCharacters;
  int32_t outsideCalls = 0;                      // calls of zvq_CallHandler under way
  void (*reportRunError)(VmContext&) = nullptr;  // null while reports are suppressed

  // Answers whether the compile must stop; without it the first error does.
  bool (*reportCompileError)(VmContext&, ScriptBlock&, const LexerState&, CompileError) = nullptr;
  std::function<bool(std::string_view)> messageWindow;  // when set, it takes the output in place of the player

  std::vector<ScriptValue> topLevelObjects;  // `_player` and its kin
  std::shared_ptr<ModuleLibraries> modules;
  std::shared_ptr<JsEngineState> javaScript;  // null until first used
};

// Registers the language's built-ins, then the player's.
void zvq_InitVmGlobals(VmGlobals& globals);

// A later registration of a name wins.
void bi_Register(VmGlobals& globals, const BuiltinRecord& builtin);
void bi_Register(VmGlobals& globals, std::span<const BuiltinRecord> builtins);

}  // namespace ruvi
