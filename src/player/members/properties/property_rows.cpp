/*
 * Finds a property by name in a table of rows and runs that row's getter or setter on an Access,
 * which ties together the VM, the member, the row and the script value. The value is a reference
 * used both ways: a setter converts what it holds, and a getter overwrites it with the answer. The
 * shared accessors reach the member through Access::read and Access::write, mostly under the row's
 * own code, so one function can serve many rows. Errors about the value go through reject, so that
 * the report can show it.
 */
#include "player/members/properties/property_rows.h"

#include <algorithm>

#include "player/playback/playback.h"
#include "player/records/script_env.h"
#include "script/core/conversions.h"
#include "script/core/vocabulary.h"
#include "script/values/media.h"
#include "stage/view/presentation.h"

namespace ruvi::member_properties {
namespace {

// The new state is on XOR inverted. With flags 0x05 and bit 0x04, writing 1 inverted gives 0x01;
// writing 1 plainly changes nothing, and then the member is not written at all.
ZunResult changeBit(const Access& a, bool inverted) {
  const auto on = a.integer();
  if (!on) return a.reject(kErrIntegerExpected);
  const int32_t flags = a.read().integer;
  const int32_t changed = (*on != 0) != inverted ? flags | a.row.bit : flags & ~a.row.bit;
  return changed == flags ? kOk : a.store({.integer = changed});
}

}  // namespace

// The range of the Access is copied in, so that a write for a chunk of text touches that chunk. A
// plain Access has the range 0 to INT32_MAX.
ZunResult Access::store(MemberPropertyValue stored) const {
  stored.start = start;
  stored.end = end;
  write(row.code, std::move(stored));
  return kOk;
}

ZunResult Access::answer(ScriptValue result) const {
  value = std::move(result);
  return kOk;
}

ZunResult Access::reject(ZunResult why) const { return val_ErrorAndResult(vm, why, value); }

// Empty when the value does not convert, which keeps a failed conversion apart from a real 0.
std::optional<int32_t> Access::integer() const {
  const std::optional<int64_t> number = val_ToInteger(vm, value);
  return number ? std::optional(static_cast<int32_t>(*number)) : std::nullopt;
}

const Choice* Access::chosen() const { return value.isSymbol() ? findRow(row.choices, value.symbol()) : nullptr; }

// The pointer leads into the row's choices. A row without choices always gives null.
const Choice* Access::storedChoice() const {
  const auto choice = std::ranges::find(row.choices, read().integer, &Choice::stored);
  return choice == row.choices.end() ? nullptr : &*choice;
}

// The Access made here keeps the default range. An unknown name returns its error code directly,
// while a missing setter is reported with the name of the property.
ZunResult accessRow(Table table, VmContext& vm, PlayerMemberRef id, bool isSet, Symbol name, ScriptValue& value) {
  const Row* row = findRow(table, name);
  if (!row) return kErrNoSuchProperty;
  const Accessor run = isSet ? row->set : row->get;
  return run ? run({vm, id, *row, value}) : val_ErrorAndResult(vm, kErrReadOnlyProperty, name);
}

ZunResult getInteger(const Access& a) { return a.answer(a.read().integer); }

ZunResult setInteger(const Access& a) {
  const auto number = a.integer();
  return number ? a.store({.integer = *number}) : a.reject(kErrIntegerExpected);
}

// Differs from setInteger in heeding the result of write, which store drops.
ZunResult setIntegerIfTaken(const Access& a) {
  const auto number = a.integer();
  if (!number) return a.reject(kErrIntegerExpected);
  return a.write(a.row.code, {.integer = *number}) ? kOk : kErrReadOnlyProperty;
}

ZunResult setBoolean(const Access& a) {
  const auto number = a.integer();
  return number ? a.store({.integer = *number != 0}) : a.reject(kErrIntegerExpected);
}

ZunResult getBit(const Access& a) { return a.answer((a.read().integer & a.row.bit) != 0); }
ZunResult setBit(const Access& a) { return changeBit(a, false); }
ZunResult getInvertedBit(const Access& a) { return a.answer((a.read().integer & a.row.bit) == 0); }
ZunResult setInvertedBit(const Access& a) { return changeBit(a, true); }

ZunResult getChoice(const Access& a) {
  const Choice* choice = a.storedChoice();
  return a.answer(choice ? ScriptValue(choice->name) : 0);
}

ZunResult setChoice(const Access& a) {
  if (!a.value.isSymbol()) return a.reject(kErrSymbolExpected);
  return a.store({.integer = a.chosen() ? a.chosen()->stored : 0});
}

// A value that is no symbol gives kErrSymbolExpected, and a symbol outside the row's choices gives
// kErrInternal. Nothing is written in either case.
ZunResult setKnownChoice(const Access& a) {
  if (!a.chosen()) return a.reject(a.value.isSymbol() ? kErrInternal : kErrSymbolExpected);
  return a.write(a.row.code, {.integer = a.chosen()->stored}) ? kOk : kErrReadOnlyProperty;
}

ZunResult getString(const Access& a) { return a.answer(a.read().text); }

ZunResult setString(const Access& a) {
  return a.value.isString() ? a.store({.text = std::string(a.value.text())}) : a.reject(kErrStringExpected);
}

ZunResult getPicture(const Access& a) {
  const Ref<MemHandle> picture = a.read().handle;
  return a.answer(picture ? val_NewPictureObject(picture) : kVoid);
}

// Only a picture that the member takes clears the kept media handle and redraws the stage; a
// refused one changes nothing further and still answers kOk.
ZunResult setPicture(const Access& a) {
  const Ref<MemHandle> picture(val_ToPictureHandle(a.value));
  if (!picture) return a.reject(kErrPictureExpected);
  if (!a.write(Code::Picture, {.handle = picture})) return kOk;
  a.write(Code::MediaHandle, {});
  plr_UpdateStage(*envOf(a.vm)->movieContext, kUpdateRedraw);
  return kOk;
}

}  // namespace ruvi::member_properties
