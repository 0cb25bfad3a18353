// Strings, characters and symbols.
#include <algorithm>

#include "platform/text/text.h"
#include "script/builtins/language_builtins.h"
#include "script/chunks/chunk_edit.h"
#include "script/compiler/lexer.h"
#include "script/core/conversions.h"
#include "script/core/operators.h"

namespace ruvi {
namespace {

constexpr int64_t kLastScalar = 0x10FFFF;

// Counting characters needs no chunk cursors, and asking for them would keep the string in their cache.
int64_t lengthOf(const ScriptValue& string) {
  return chunk_Count(ChunkKind::Char, {.bytes = string.text(), .singleByte = string.isAsciiString()});
}

ScriptValue length(ScriptCall& call) { return lengthOf(call[1]); }

bool quickLength(const ScriptValue* arguments, int count, ScriptValue& result) {
  if (count != 1 || !arguments[0].isString()) return false;
  result = lengthOf(arguments[0]);
  return true;
}

ScriptValue toSymbol(ScriptCall& call) {
  ScriptValue value = call[1];
  return ocmp_StringToSymbol(call.vm, value) ? value : kVoid;
}

// Any Unicode scalar, as a literal character in a script keeps it; a number that is none gives the replacement
// character.
ScriptValue numToChar(ScriptCall& call) {
  const int64_t code = val_ToInteger(call.vm, call[1]).value_or(0);
  std::string character;
  txt_AppendScalar(character, code < 0 || code > kLastScalar ? kReplacementCharacter : static_cast<char32_t>(code));
  return character;
}

// A byte that starts no whole character is its own code.
ScriptValue charToNum(ScriptCall& call) {
  const std::string_view text = call.text(1);
  if (text.empty()) return 0;
  return txt_DecodeScalar(text).value_or(static_cast<unsigned char>(text.front()));
}

ScriptValue characterRange(ScriptCall& call) {
  call.text(1);
  const int64_t first = std::max<int64_t>(call.integer(2), 1);
  const int64_t last = call.integer(3);
  if (call.failed() || last < first) return "";
  TextChunkSpec spec;
  spec[ChunkKind::Char] = {first, last};
  return chunk_GetText(call.vm, spec, call[1]);
}

constexpr BuiltinRecord kBuiltins[] = {
    {sym::space, [](ScriptCall&) -> ScriptValue { return " "; }, "x0"},
    {sym::length, length, "x1", 0, quickLength},
    {sym::string, [](ScriptCall& call) { return val_ToStringValue(call.vm, call[1]); }, "x1"},
    {sym::symbol, toSymbol, "x1"},
    {sym::numToChar, numToChar, "x1"},
    {sym::charToNum, charToNum, "x1"},
    {sym::offset, [](ScriptCall& call) -> ScriptValue { return val_StringOffset(call[1], call[2]) + 1; }, "x2"},
    {sym::chars, characterRange, "x3"},
};

}  // namespace

void registerTextBuiltins(VmGlobals& globals) { bi_Register(globals, kBuiltins); }

}  // namespace ruvi
