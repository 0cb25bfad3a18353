/*
 * Turns script values into member references and checks them, working between two numberings:
 * MovieMemberRef counts castLibs by their position in the running movie, PlayerMemberRef is the id
 * that records and properties are found by. The parsers only fill in a reference, then
 * plr_DefaultCastLib moves one without a castLib to castLib 1, and only then can it be tested or
 * converted. A castLib set before parsing takes precedence over one packed into a number. The
 * movie comes from the script's environment, and without one the lookups answer empty references,
 * null or 0.
 */
#include "player/members/member_lookup.h"

#include "movie/cast/cast_lib.h"
#include "movie/cast/cast_table.h"
#include "movie/member/member_store.h"
#include "movie/records/entry_scope.h"
#include "player/members/cast_lib_object.h"
#include "player/members/member_props.h"
#include "player/records/script_env.h"
#include "script/core/conversions.h"
#include "script/core/script_call.h"

namespace ruvi {
namespace {

constexpr ScriptError kNamesNoMember{36};
constexpr int kCastLibShift = 16;

MovieRecord* movieOf(VmContext& vm) { return envOf(vm) ? envOf(vm)->movie : nullptr; }

// The number in a value that is no name; otherwise an error, after which `ref` names no member.
std::optional<int64_t> referenceNumber(VmContext& vm, const ScriptValue& value, MovieMemberRef& ref) {
  if (value.isInteger()) return value.integer();
  if (value.isFloat()) return truncateToInt32(value.floating());
  if (const auto number = value.isObject() ? value.object()->toInteger(vm) : std::nullopt) return number;
  zvq_SetError(vm, kNamesNoMember, value);
  ref.member = kNoMember;
  return std::nullopt;
}

// An error raised while parsing is kept, since it tells more than the general one given here. The
// answer is false after such an error even when `holds` is true.
bool require(VmContext& vm, bool holds, ScriptError error, const ScriptValue& offender) {
  if (!holds && !vm.failed()) zvq_SetError(vm, error, offender);
  return !vm.failed();
}

// A castLib that the movie lacks holds no member, though in a newer movie its number reads as 0, which is castLib 1.
bool namesSomeCastLib(const ScriptValue& castLib) {
  return castLib.isString() || (castLib.isInteger() && castLib.integer() != 0) ||
         (castLib.isFloat() && truncateToInt32(castLib.floating()) != 0);
}

}  // namespace

PlayerMemberRef plr_MemberRefToId(VmContext& vm, MovieMemberRef ref) {
  return movieOf(vm) ? plr_CastLibPosToId(*movieOf(vm), ref) : PlayerMemberRef{};
}

MovieMemberRef plr_MemberRefToScript(VmContext& vm, PlayerMemberRef id) {
  return movieOf(vm) ? plr_CastLibIdToPos(*movieOf(vm), id) : MovieMemberRef{};
}

// Member 5 of castLib 2 gives 2 * 65536 + 5 = 131077, and member 5 of castLib 1 gives just 5. The
// cast to 16 unsigned bits matters for a negative member, whose sign bits would otherwise
// overwrite the castLib half.
int32_t plr_MemberRefToInt(MovieMemberRef ref) {
  return ref.castLib == 1 ? ref.member : ref.castLib << kCastLibShift | static_cast<uint16_t>(ref.member);
}

MovieMemberRef plr_IntToMemberRef(VmContext& vm, int32_t number) {
  // 131077 splits into castLib 2 and member 5. A plain 5 leaves castLib 0, which the next line
  // makes castLib 1.
  MovieMemberRef ref{static_cast<int16_t>(number >> kCastLibShift), static_cast<int16_t>(number)};
  plr_DefaultCastLib(vm, ref);
  return ref;
}

void plr_DefaultCastLib(VmContext& vm, MovieMemberRef& ref) {
  // Member 0 is left without a castLib, so a reference that names nothing does not begin to look
  // like one into castLib 1.
  if (ref.castLib == 0 && ref.member != 0 && movieOf(vm)) ref.castLib = 1;
}

MemberRecord* findMember(VmContext& vm, PlayerMemberRef id) {
  MemberRecord* member = envOf(vm) ? mbr_FindMember(*envOf(vm)->runtime->player, id) : nullptr;
  // A record can exist for a slot that holds nothing; callers get null for both cases and need
  // test only once.
  return member && member->type != MemberType::Empty ? member : nullptr;
}

MemberRecord* findMember(VmContext& vm, MovieMemberRef ref) { return findMember(vm, plr_MemberRefToId(vm, ref)); }

MemberType plr_MemberType(VmContext& vm, PlayerMemberRef id) {
  const MemberRecord* member = findMember(vm, id);
  return member ? member->type : MemberType::Empty;
}

MemberType plr_MemberType(VmContext& vm, MovieMemberRef ref) { return plr_MemberType(vm, plr_MemberRefToId(vm, ref)); }

// A built-in id is accepted without a lookup, as it has no member record to be asked for its type.
bool plr_TransitionMemberFlag(VmContext& vm, PlayerMemberRef id) {
  return id.isBuiltIn() || (plr_MemberType(vm, id) == MemberType::Transition &&
                            getMemberProp(vm, id, MemberPropertyCode::BuiltInTransition).integer != 0);
}

Symbol plr_MemberTypeSymbol(VmContext& vm, PlayerMemberRef id) {
  const MemberType type = plr_MemberType(vm, id);
  if (type == MemberType::Plix || (type == MemberType::Transition && !plr_TransitionMemberFlag(vm, id))) {
    // The class index of a module's member is itself a symbol number. One below kFirstPlixClassKey
    // stands for no module class, and the type is then given as empty.
    const Symbol classKey{getMemberProp(vm, id, MemberPropertyCode::ClassIndex).integer};
    return symbolNumber(classKey) >= kFirstPlixClassKey ? classKey : sym::empty;
  }
  return type == MemberType::Empty ? sym::empty : symbolOfMemberType(type);
}

int plr_MemberCountOfCastLib(VmContext& vm, int castLib) {
  const CastLibRecord* cast = movieOf(vm) ? mov_GetCastLib(*movieOf(vm), castLib == 0 ? 1 : castLib) : nullptr;
  return cast ? cast_GetLastMemberNumber(*cast) : 0;
}

// CastLib 0 fails here, so plr_DefaultCastLib has to run first. The upper bound is the last member
// number in use, which is why an empty slot below it passes and one beyond it does not.
bool plr_MemberRefExists(VmContext& vm, MovieMemberRef ref) {
  return movieOf(vm) && ref.castLib >= 1 && ref.castLib <= movieOf(vm)->castCount() && ref.member >= 1 &&
         ref.member <= plr_MemberCountOfCastLib(vm, ref.castLib);
}

MovieMemberRef plr_FindMemberByName(VmContext& vm, std::string_view name, int16_t castLib, MemberType type) {
  if (!movieOf(vm) || !movieOf(vm)->stage) return kMemberNotFound;
  // The search works on the stage that this scope provides, so the scope has to last until the id
  // is found.
  const EntryScope scope(*movieOf(vm)->stage);
  const std::optional<PlayerMemberRef> id = mbr_FindMemberByName(scope.stage(), castLib, name, type);
  return id ? plr_MemberRefToScript(vm, *id) : kMemberNotFound;
}

int16_t plr_FindCastLibByName(VmContext& vm, std::string_view name) {
  const CastEntry* entry = movieOf(vm) ? mov_FindCastEntryByName(*movieOf(vm), name) : nullptr;
  return entry ? entry->position : int16_t{-1};
}

// A name replaces the whole reference, so a failed search also clears the castLib that narrowed
// it. A number fills in the member from its low 16 bits, and the castLib from the high ones only
// if none was set: 131077 becomes member 5 of castLib 2, but member 5 of castLib 3 if `ref` came
// with castLib 3.
void val_ParseMemberRef(VmContext& vm, const ScriptValue& value, MovieMemberRef& ref, MemberType type) {
  if (value.isString()) {
    ref = plr_FindMemberByName(vm, value.text(), ref.castLib, type);
  } else if (const auto number = referenceNumber(vm, value, ref)) {
    ref.member = static_cast<int16_t>(*number);
    if (ref.castLib == 0) ref.castLib = static_cast<int16_t>(*number >> kCastLibShift);
  }
}

void val_ParseCastLibRef(VmContext& vm, const ScriptValue& value, MovieMemberRef& ref) {
  // Asked first, because a castLib object would otherwise go to referenceNumber and be treated
  // like any other object.
  std::optional<int64_t> position = obj_IsCastLibObject(value);
  if (!position)
    position = value.isString() ? plr_FindCastLibByName(vm, value.text()) : referenceNumber(vm, value, ref);
  // A name that no castLib has arrives as -1 and is stored as such. It is not 0, so
  // plr_DefaultCastLib will not turn it into castLib 1.
  if (position && ref.castLib == 0) ref.castLib = static_cast<int16_t>(*position);
}

bool val_MemberRefOrError(VmContext& vm, const ScriptValue& value, MovieMemberRef& ref, ScriptError error,
                          MemberType type) {
  val_ParseMemberRef(vm, value, ref, type);
  plr_DefaultCastLib(vm, ref);
  return require(vm, plr_MemberRefExists(vm, ref), error, value);
}

// Tests only that the number could be a member's, not that it lies within the castLib's present
// range, so a slot past the last member is accepted as a target.
bool val_MemberIdOrError(VmContext& vm, const ScriptValue& value, MovieMemberRef& ref, ScriptError error,
                         MemberType type) {
  val_ParseMemberRef(vm, value, ref, type);
  plr_DefaultCastLib(vm, ref);
  return require(vm, plr_IsValidMemberId(plr_MemberRefToId(vm, ref)), error, value);
}

bool val_CastLibRefOrError(VmContext& vm, const ScriptValue& value, MovieMemberRef& ref, ScriptError error) {
  val_ParseCastLibRef(vm, value, ref);
  plr_DefaultCastLib(vm, ref);
  // The id's member number is tested along with its castLib, so `ref` must already have its member
  // when this is called.
  return require(vm, plr_IsValidMemberId(plr_MemberRefToId(vm, ref)), error, value);
}

MovieMemberRef plr_ReadMemberArgs(ScriptCall& call) {
  if (call.count() < 1 || call.count() > 2) call.fail(ScriptError::WrongArgumentCount);
  MovieMemberRef ref;
  if (call.count() == 2) ref.castLib = val_ToCastLibNum(call.vm, call[2]);
  // Also catches the wrong argument count, as fail() above does not leave the function. A castLib
  // that was named but came out as 0 must stop here, or the default below would quietly look in
  // castLib 1; a literal 0 goes on and gets that default.
  if (call.failed() || (ref.castLib == 0 && namesSomeCastLib(call[2]))) return kMemberNotFound;
  val_ParseMemberRef(call.vm, call[1], ref);
  plr_DefaultCastLib(call.vm, ref);
  return ref;
}

}  // namespace ruvi
