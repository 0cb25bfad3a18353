// From what a script wrote (a name, a number, an object) to a member of the movie that it runs in.
//
// Without a movie nothing is found.
#pragma once

#include "interfaces/script_value.h"
#include "movie/records/member_record.h"
#include "player/members/member_object.h"
#include "script/core/script_error.h"

namespace ruvi {

inline constexpr MovieMemberRef kMemberNotFound{0, kNoMember};

// A null reference when the movie has no such castLib.
PlayerMemberRef plr_MemberRefToId(VmContext& vm, MovieMemberRef ref);
MovieMemberRef plr_MemberRefToScript(VmContext& vm, PlayerMemberRef id);
constexpr bool plr_IsValidMemberId(PlayerMemberRef id) {
  return id.castLib > 0 && id.member >= 1 && id.member <= kMaxMemberNumber;
}

// The number that scripts see: castLib * 65536 + member, and in castLib 1 the member number alone.
int32_t plr_MemberRefToInt(MovieMemberRef ref);
MovieMemberRef plr_IntToMemberRef(VmContext& vm, int32_t number);
// Puts a reference that has a member but no castLib into castLib 1.
void plr_DefaultCastLib(VmContext& vm, MovieMemberRef& ref);

// Null for a missing or an empty slot.
MemberRecord* findMember(VmContext& vm, PlayerMemberRef id);
MemberRecord* findMember(VmContext& vm, MovieMemberRef ref);
// MemberType::Empty when there is none.
MemberType plr_MemberType(VmContext& vm, PlayerMemberRef id);
MemberType plr_MemberType(VmContext& vm, MovieMemberRef ref);
Symbol plr_MemberTypeSymbol(VmContext& vm, PlayerMemberRef id);
// Whether the transition is one of the player's own, not a module's.
bool plr_TransitionMemberFlag(VmContext& vm, PlayerMemberRef id);
constexpr bool isFieldOrButton(MemberType type) { return type == MemberType::Field || type == MemberType::Button; }

// The highest member number of a castLib; 0 stands for castLib 1.
int plr_MemberCountOfCastLib(VmContext& vm, int castLib);
// Whether the reference lies within its castLib. Its slot may still be empty.
bool plr_MemberRefExists(VmContext& vm, MovieMemberRef ref);

// Searches one castLib, or with 0 all of them in order. Answers kMemberNotFound when none has that name and type.
MovieMemberRef plr_FindMemberByName(VmContext& vm, std::string_view name, int16_t castLib = 0,
                                    MemberType type = MemberType::Any);
// The position, or -1.
int16_t plr_FindCastLibByName(VmContext& vm, std::string_view name);

// A castLib that `ref` already has is kept; a name is looked up among the members of `type`. Nothing is checked.
void val_ParseMemberRef(VmContext& vm, const ScriptValue& value, MovieMemberRef& ref,
                        MemberType type = MemberType::Any);
void val_ParseCastLibRef(VmContext& vm, const ScriptValue& value, MovieMemberRef& ref);

// These parse, default the castLib, and raise `error` unless the member exists (the first) or could exist (the others).
// They answer false after any error.
bool val_MemberRefOrError(VmContext& vm, const ScriptValue& value, MovieMemberRef& ref,
                          ScriptError error = ScriptError::BadMemberNumber, MemberType type = MemberType::Any);
bool val_MemberIdOrError(VmContext& vm, const ScriptValue& value, MovieMemberRef& ref,
                         ScriptError error = ScriptError::BadMemberNumber, MemberType type = MemberType::Any);
bool val_CastLibRefOrError(VmContext& vm, const ScriptValue& value, MovieMemberRef& ref,
                           ScriptError error = ScriptError::BadMemberNumber);

// The arguments (member) or (member, castLib). Test `call.failed()` afterwards.
MovieMemberRef plr_ReadMemberArgs(ScriptCall& call);

}  // namespace ruvi
