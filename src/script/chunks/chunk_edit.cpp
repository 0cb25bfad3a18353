/*
 * Reads, replaces and deletes stretches of text in strings, variables and field members. A read
 * resolves the chunk to a range of bytes and cuts it out. A change fetches the target's contents,
 * turns them into a string, resolves the range over that string and passes the range with the new
 * bytes to one helper that writes them back. Resolving also records how far each level of the
 * chunk got, and padding is worked out from that, so it has to come first. Errors stay in the VM.
 */
#include "script/chunks/chunk_edit.h"

#include "script/chunks/upcalls.h"
#include "script/core/conversions.h"
#include "script/interpreter/invoke.h"
#include "script/interpreter/variables.h"

namespace ruvi {
namespace {

// Null, with the error raised, when the code names no variable.
ScriptValue* variableOf(VmContext& vm, const TextTarget& target) {
  ScriptValue* slot = zvq_VarSlot(vm, target.kind, target.variable, true);
  // A missing property raises nothing here, and an error that the lookup raised itself is not
  // covered by a second one.
  if (!slot && !vm.failed() && target.kind != VarKind::Property) zvq_RaiseError(vm, ScriptError::CorruptCode);
  return slot;
}

// What the target holds; none when it does not exist.
ScriptValue contentsOf(VmContext& vm, const TextTarget& target) {
  if (target.isField()) return val_FieldTextOrError(vm, target.field);
  const ScriptValue* variable = variableOf(vm, target);
  // Callers take none to mean that there is no target, so a variable that exists but holds none is
  // passed on as void.
  return !variable ? ScriptValue() : variable->isNone() ? kVoid : *variable;
}

void assign(VmContext& vm, const TextTarget& target, ScriptValue value) {
  if (ScriptValue* variable = variableOf(vm, target)) *variable = std::move(value);
}

void replaceRange(VmContext& vm, const TextTarget& target, const ScriptValue& old, ChunkRange range,
                  std::string_view text) {
  const std::string_view whole = old.text();
  // The range lies within the old text, so subtracting its size first cannot wrap below zero.
  // Replacing 4 of 10 bytes by 6 gives 12.
  if (whole.size() - range.size() + text.size() > kMaxStringLength) return zvq_RaiseError(vm, ScriptError::OutOfMemory);
  if (target.isField()) return plr_ReplaceFieldRange(vm, target.field, range, text);
  // A range that starts at the end is empty, so this is a plain append and needs no cut in a copy.
  if (range.start == whole.size()) return assign(vm, target, old.joined(text));
  assign(vm, target, std::string(whole).replace(range.start, range.size(), text));
}

// Outermost first: new lines, then the items of the last of them, then its characters. Words are never made up.
bool padToChunk(const TextChunkSpec& spec, TextDelimiter itemDelimiter, std::string& padding) {
  return chunk_PadLevel(spec[ChunkKind::Line], '\r', padding) &&
         chunk_PadLevel(spec[ChunkKind::Item], itemDelimiter, padding) &&
         chunk_PadLevel(spec[ChunkKind::Char], ' ', padding);
}

// A chunk of a chunk past the end pads the outer one first, then the inner one within it.
bool padToChunk(const TextChunkPath& chunk, TextDelimiter itemDelimiter, std::string& padding) {
  for (const TextChunkSpec& spec : chunk.outer) {
    if (!padToChunk(spec, itemDelimiter, padding)) return false;
  }
  return padToChunk(chunk.spec, itemDelimiter, padding);
}

// Before and after become empty ranges, so that the replacement removes nothing: for the chunk 2
// to 5 they are 2 to 2 and 5 to 5.
ChunkRange placeOf(PutMode mode, ChunkRange chunk) {
  if (mode == PutMode::After) return {chunk.end, chunk.end};
  if (mode == PutMode::Before) return {chunk.start, chunk.start};
  return chunk;
}

// An object takes `put ... after` and `put ... before` as messages, if it likes.
bool offerToObject(VmContext& vm, PutMode mode, const ScriptValue& receiver, const ScriptValue& value) {
  const ScriptValue arguments[] = {receiver, value};
  const Symbol message = mode == PutMode::After ? sym::setContentsAfter : sym::setContentsBefore;
  return receiver.isObject() && zvq_SendNested(vm, *receiver.object(), message, arguments);
}

// The bytes of a chunk as a string: the string itself when they are all of it.
ScriptValue textOf(VmContext& vm, const ScriptValue& string, ChunkRange range) {
  if (string.isString() && range.size() == string.text().size()) return string;
  const std::string_view text = string.text().substr(range.start, range.size());
  // A single byte within the table of ASCII characters shares the string kept there. Any other
  // text gets the table's size as its code, which fails the test below and makes a new string.
  const auto code = text.size() == 1 ? static_cast<unsigned char>(text[0]) : vm.globals.asciiCharacters.size();
  return code < vm.globals.asciiCharacters.size() ? vm.globals.asciiCharacters[code] : ScriptValue(text);
}

}  // namespace

ChunkedText chunkedText(VmContext& vm, const ScriptValue& string) {
  return {string.text(), vm.globals.itemDelimiter, string.isAsciiString(), vm.globals.chunkCursors.cursorsOf(string)};
}

TextChunkSpec chunk_PopSpec(VmContext& vm) {
  const auto popNumber = [&]() -> int64_t {
    const ScriptValue number = vm.failed() ? kVoid : zvq_Pop(vm);
    return vm.failed() ? 0 : val_ToIntegerOrError(vm, number).value_or(0);
  };
  TextChunkSpec spec;
  // The numbers come off in reverse: the highest level first, and in each level the last before
  // the first. After an error nothing more is popped and the rest are 0.
  for (size_t level = kChunkKindCount; level-- > 0;) {
    spec.levels[level].last = popNumber();
    spec.levels[level].first = popNumber();
  }
  return spec;
}

// The chunk is a copy because resolving writes into it. No cursors are given, so the search starts
// from the beginning of the text.
ChunkRange zvq_ChunkToRange(VmContext& vm, TextChunkPath chunk, std::string_view text) {
  return chunk_Resolve(chunk, {text, vm.globals.itemDelimiter});
}

ScriptValue chunk_GetText(VmContext& vm, TextChunkSpec spec, const ScriptValue& string) {
  return textOf(vm, string, chunk_Resolve(spec, chunkedText(vm, string)));
}

ScriptValue chunk_GetText(VmContext& vm, TextChunkPath chunk, const ScriptValue& string) {
  return textOf(vm, string, chunk_Resolve(chunk, chunkedText(vm, string)));
}

void chunk_Put(VmContext& vm, PutMode mode, const TextChunkPath* chunk, const TextTarget& target,
               const ScriptValue& value) {
  // A whole variable is overwritten without being read or made a string, so the value keeps its
  // type.
  if (!chunk && mode == PutMode::Into && !target.isField()) return assign(vm, target, value);
  const ScriptValue contents = contentsOf(vm, target);
  if (contents.isNone() || (!chunk && offerToObject(vm, mode, contents, value))) return;

  const ScriptValue old = val_ToStringValue(vm, contents);
  const ScriptValue added = val_ToStringValue(vm, value);
  if (vm.failed()) return;
  if (!chunk) return replaceRange(vm, target, old, placeOf(mode, {0, old.text().size()}), added.text());

  // The caller's chunk is const, and resolving fills in the reached numbers that the padding below
  // needs.
  TextChunkPath resolved = *chunk;
  const ChunkRange range = chunk_Resolve(resolved, chunkedText(vm, old));
  std::string text;
  if (!padToChunk(resolved, vm.globals.itemDelimiter, text)) return zvq_RaiseError(vm, ScriptError::OutOfMemory);
  replaceRange(vm, target, old, placeOf(mode, range), text.append(added.text()));
}

void chunk_Delete(VmContext& vm, TextChunkPath chunk, const TextTarget& target) {
  const ScriptValue contents = contentsOf(vm, target);
  if (contents.isNone()) return;
  const ScriptValue old = val_ToStringValue(vm, contents);
  // The range takes a delimiter along: with a comma as delimiter, deleting item 2 of "a,b,c"
  // leaves "a,c", and deleting item 3 leaves "a,b".
  if (!vm.failed()) replaceRange(vm, target, old, chunk_ResolveForDelete(chunk, chunkedText(vm, old)), {});
}

}  // namespace ruvi
