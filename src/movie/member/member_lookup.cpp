/*
 * Resolves a member reference to its record and makes slots on demand. A cast's members are kept
 * sorted by number, and mbr_FindMemberSlot gives both the record and the index that preserves this
 * order, which ensureMemberSlot uses to insert. The search for an empty slot goes through
 * ensureMemberSlot, so it may add the slot that it returns.
 */
#include <fmt/format.h>

#include <algorithm>

#include "movie/cast/cast_lib.h"
#include "movie/member/member_store.h"
#include "movie/records/player_record.h"

namespace ruvi {
namespace {

bool isMemberNumber(int32_t number) { return number >= 1 && number <= kMaxMemberNumber; }

}  // namespace

MemberSlot mbr_FindMemberSlot(PlayerRecord& player, PlayerMemberRef ref) {
  const CastLibRecord* cast = cast_GetCastLib(player, ref.castLib);
  if (!cast || cast->members.empty()) return {};
  const auto& members = cast->members;
  const auto numberOf = [](const auto& member) { return member->ref.member; };

  // Most casts have no gaps, and a cast being read adds its members in order, each past the last.
  auto index = static_cast<size_t>(ref.member - numberOf(members.front()));
  // The guess is right when no number is missing: with numbers from 1, member 5 is at index 4.
  // With 1, 2, 4, 5, member 4 is guessed at index 3, which holds 5, and the binary search finds
  // index 2. A number below the first gives a negative difference, which turns into a huge index
  // and fails the range test.
  if (index >= members.size() || numberOf(members[index]) != ref.member) {
    index = ref.member > numberOf(members.back())
                ? members.size()
                : std::ranges::lower_bound(members, ref.member, {}, numberOf) - members.begin();
  }
  const bool found = index < members.size() && numberOf(members[index]) == ref.member;
  return {index, found ? members[index].get() : nullptr};
}

MemberRecord* mbr_FindMember(PlayerRecord& player, PlayerMemberRef ref) {
  return mbr_FindMemberSlot(player, ref).member;
}

MemberRecord* ensureMemberSlot(PlayerRecord& player, PlayerMemberRef ref) {
  CastLibRecord* cast = cast_GetCastLib(player, ref.castLib);
  if (!cast || !isMemberNumber(ref.member)) return nullptr;
  const MemberSlot slot = mbr_FindMemberSlot(player, ref);
  if (slot.member) return slot.member;
  auto member = std::make_unique<MemberRecord>(MemberRecord{.player = &player, .ref = ref});
  // The cast holds its records through pointers, so an insertion shifts the later indexes but
  // leaves pointers to the records valid.
  return cast->members.insert(cast->members.begin() + slot.index, std::move(member))->get();
}

PlayerMemberRef cast_FindEmptySlot(PlayerRecord& player, PlayerMemberRef start) {
  PlayerMemberRef ref{start.castLib, isMemberNumber(start.member) ? start.member : int16_t{1}};
  for (int tried = 0; tried < kMaxMemberNumber; ++tried) {
    const MemberRecord* member = ensureMemberSlot(player, ref);
    if (!member) break;
    if (member->type == MemberType::Empty) return ref;
    // At kMaxMemberNumber the remainder is 0, so the search goes on at 1.
    ref.member = static_cast<int16_t>(ref.member % kMaxMemberNumber + 1);
  }
  return {};
}

CastLibRecord* mbr_GetCastLib(const MemberRecord& member) {
  return member.player ? cast_GetCastLib(*member.player, member.ref.castLib) : nullptr;
}

const ChunkFileRef& mbr_GetCastFile(const MemberRecord& member) {
  // Static, because the function returns a reference that has to outlive the call.
  static const ChunkFileRef kNoFile;
  const CastLibRecord* cast = mbr_GetCastLib(member);
  return cast ? cast_GetFile(*cast) : kNoFile;
}

bool mbr_IsExternalCast(PlayerRecord& player, int16_t castLib) {
  const CastLibRecord* cast = cast_GetCastLib(player, castLib);
  return cast && !cast->internal;
}

std::string mbr_Describe(const MemberRecord& member) {
  return fmt::format("member {} of PLAYER-CAST {}{}", member.ref.member, member.ref.castLib,
                     isMemberNumber(member.ref.member) ? "" : " (invalid)");
}

void mbr_SetError(const MemberRecord& member, PlayerError code) {
  if (member.player) err_SetPlayerError(*member.player, code, mbr_Describe(member));
}

}  // namespace ruvi
