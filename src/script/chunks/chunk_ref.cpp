/*
 * Lets scripts read, count and change a chunk through messages and properties of a reference
 * object. Messages go through a table of methods, and a table of chunk words turns names into
 * kinds. Selecting narrows the path that the reference holds, and nothing is resolved until text
 * is read, counted or changed. Each of those starts again from the held string, the field or the
 * variable, so a reference to a field or variable follows its later changes. Changes and text
 * styles are checked against what the reference stands on first.
 */
#include "script/chunks/chunk_ref.h"

#include "script/chunks/upcalls.h"
#include "script/core/vocabulary.h"
#include "script/interpreter/variables.h"

namespace ruvi {
namespace {

struct ChunkWord {
  Symbol name;
  ChunkKind kind;
  bool selects;  // a plural only counts
};

// Paragraph and line share one kind, so they select and count the same chunks.
constexpr ChunkWord kChunkWords[] = {
    {sym::char_, ChunkKind::Char, true},     {sym::word, ChunkKind::Word, true},
    {sym::item, ChunkKind::Item, true},      {sym::line, ChunkKind::Line, true},
    {sym::paragraph, ChunkKind::Line, true}, {sym::chars, ChunkKind::Char, false},
    {sym::words, ChunkKind::Word, false},    {sym::items, ChunkKind::Item, false},
    {sym::lines, ChunkKind::Line, false},    {sym::paragraphs, ChunkKind::Line, false},
};

// Narrows the reference by the call's first `count` arguments: itself, a kind, and optionally first and last.
bool chunk_RefSelect(TextChunkRef& ref, ScriptCall& call, int count) {
  if (count < 2) call.fail(ScriptError::WrongArgumentCount);
  const Symbol name = call.symbol(2);
  // Missing numbers are 0. A last below 1 is later taken to equal the first, so `#word, 2` is the
  // second word and `#word, 2, 4` is words 2 to 4.
  const int64_t first = count >= 3 ? call.integer(3) : 0;
  const int64_t last = count >= 4 ? call.integer(4) : 0;
  if (call.failed()) return false;
  const ChunkWord* word = findRow(kChunkWords, name);
  if (word && word->selects) {
    // The path keeps what was selected before: a word chosen after a line is looked for within
    // that line.
    ref.chunk.select(word->kind, {first, last});
  } else {
    call.fail(ScriptError::NoSuchProperty, name);
  }
  return !call.failed();
}

bool checkChangeable(const TextChunkRef& ref, ScriptCall& call) {
  // A held string belongs to no variable or field, so there is nowhere to write a change to.
  if (ref.holdsString()) call.fail(ScriptError::WrongType, ref.held);
  return !call.failed();
}

ScriptValue chunk_RefPut(TextChunkRef& ref, ScriptCall& call, int position, PutMode mode) {
  if (!checkChangeable(ref, call)) return {};
  if (!call.has(position)) return call.fail(ScriptError::WrongArgumentCount, position);
  chunk_Put(call.vm, mode, &ref.chunk, ref.target, call[position]);
  return {};
}

// The text styles of a chunk of a field.
void accessFieldProperty(VmContext& vm, TextChunkRef& ref, bool isSet, Symbol name, ScriptValue& value) {
  if (!ref.target.isField()) return zvq_SetError(vm, ScriptError::WrongType, name);
  plr_FieldChunkProperty(vm, ref.target.field, ref.chunk, isSet, name, value);
}

ScriptValue accessFieldProperty(TextChunkRef& ref, ScriptCall& call, bool isSet) {
  const Symbol name = call.symbol(2);
  // One variable serves both directions: it carries the new value in on a set and the answer out
  // on a get.
  ScriptValue value = call[3];
  if (!call.failed()) accessFieldProperty(call.vm, ref, isSet, name, value);
  return isSet ? ScriptValue() : value;
}

// The mode is a template argument, so that each one can stand in the method table as a plain
// function. The value is argument 2, after the reference itself.
template <PutMode mode>
ScriptValue setContents(TextChunkRef& ref, ScriptCall& call) {
  return chunk_RefPut(ref, call, 2, mode);
}

ScriptValue deleteChunk(TextChunkRef& ref, ScriptCall& call) {
  if (checkChangeable(ref, call)) chunk_Delete(call.vm, ref.chunk, ref.target);
  return {};
}

ScriptValue getPropRef(TextChunkRef& ref, ScriptCall& call) {
  // The result is the receiver itself, now narrower, so a chain of selections builds up in one
  // object.
  return chunk_RefSelect(ref, call, call.count()) ? ScriptValue(&ref) : ScriptValue();
}

ScriptValue getProp(TextChunkRef& ref, ScriptCall& call) {
  // Two arguments are the reference and a property name. A chunk needs at least one number more.
  if (call.count() == 2) return accessFieldProperty(ref, call, false);
  return chunk_RefSelect(ref, call, call.count()) ? chunk_RefGetText(call.vm, ref) : ScriptValue();
}

ScriptValue setProp(TextChunkRef& ref, ScriptCall& call) {
  if (call.count() == 3) return accessFieldProperty(ref, call, true);
  // The value comes last and is kept out of the selection: in `setProp(ref, #word, 2, "x")` the
  // first three arguments select and the fourth is put.
  if (!chunk_RefSelect(ref, call, call.count() - 1)) return {};
  return chunk_RefPut(ref, call, call.count(), PutMode::Into);
}

ScriptValue countChunks(VmContext& vm, const TextChunkRef& ref, ChunkKind kind) {
  // The view points into a temporary string, which lives until this expression ends, so it must
  // not be moved into a variable that outlives it. An empty text counts 0 words but 1 line.
  return chunk_Count(kind, chunkedText(vm, chunk_RefGetText(vm, ref)));
}

ScriptValue count(TextChunkRef& ref, ScriptCall& call) {
  const Symbol name = call.symbol(2);
  if (call.failed()) return {};
  const ChunkWord* word = findRow(kChunkWords, name);
  // Singular and plural names both count, since `selects` is not looked at here.
  return word ? countChunks(call.vm, ref, word->kind) : call.fail(ScriptError::MessageNotAccepted, name);
}

ScriptValue hilite(TextChunkRef& ref, ScriptCall& call) {
  if (!ref.target.isField()) return call.fail(ScriptError::WrongType, call[1]);
  plr_HiliteFieldChunk(call.vm, &ref.chunk, ref.target.field);
  return {};
}

constexpr MethodRow<TextChunkRef> kMethods[] = {
    {sym::getProp, &getProp},
    {sym::getaProp, &getProp},
    {sym::getPropRef, &getPropRef},
    {sym::count, &count},
    {sym::setProp, &setProp},
    {sym::setaProp, &setProp},
    {sym::setContents, &setContents<PutMode::Into>},
    {sym::setContentsBefore, &setContents<PutMode::Before>},
    {sym::prepend, &setContents<PutMode::Before>},
    {sym::setContentsAfter, &setContents<PutMode::After>},
    {sym::append, &setContents<PutMode::After>},
    {sym::delete_, &deleteChunk},
    {sym::hilite, &hilite},
    {sym::ilk, &ilkMethod<TextChunkRef>},
};

ScriptValue wholeText(VmContext& vm, const TextChunkRef& ref) {
  if (ref.holdsString()) return ref.held;
  if (ref.target.isField()) return obj_GetFieldText(vm, ref.target.field);
  // The slot is looked up anew on each read. A variable that is missing gives none and raises
  // nothing here.
  const ScriptValue* variable = zvq_VarSlot(vm, ref.target.kind, ref.target.variable, false);
  return variable ? *variable : ScriptValue();
}

}  // namespace

bool TextChunkRef::handleMessage(ScriptCall& call) { return callMethod(kMethods, *this, call); }

bool TextChunkRef::getProperty(VmContext& vm, Symbol name, ScriptValue& out) {
  if (name == sym::length) {
    // Length works on every kind of reference, while other names reach the field check and fail
    // unless the target is a field.
    out = countChunks(vm, *this, ChunkKind::Char);
  } else {
    accessFieldProperty(vm, *this, false, name, out);
  }
  return true;
}

bool TextChunkRef::setProperty(VmContext& vm, Symbol name, const ScriptValue& value) {
  // The accessor takes a value it may change, as it also serves reads, so the caller's const value
  // is copied.
  ScriptValue copy = value;
  accessFieldProperty(vm, *this, true, name, copy);
  return true;
}

bool chunk_IsChunkWord(Symbol name) { return findRow(kChunkWords, name) != nullptr; }

ScriptValue chunk_RefGetText(VmContext& vm, const TextChunkRef& ref) {
  const ScriptValue text = wholeText(vm, ref);
  // None is tested before the type, so a missing variable gives none and no type error.
  if (text.isNone() || vm.failed() || !val_CheckString(vm, text)) return {};
  // The path is passed by value, so resolving it leaves the reference as it was, ready for a text
  // that has changed.
  return chunk_GetText(vm, ref.chunk, text);
}

}  // namespace ruvi
