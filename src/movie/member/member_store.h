// Finding, making, copying, moving and erasing members, and recording that they changed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "interfaces/symbol.h"
#include "movie/member/media_message.h"
#include "movie/records/cast_lib_record.h"
#include "movie/records/player_error.h"

namespace ruvi {

struct MemberSlot {
  size_t index = 0;                // where the member is in its cast, or where it belongs
  MemberRecord* member = nullptr;  // may be an empty slot
};

MemberSlot mbr_FindMemberSlot(PlayerRecord& player, PlayerMemberRef ref);
// Null when the cast has no slot of that number. The slot of an erased member stays, with MemberType::Empty.
MemberRecord* mbr_FindMember(PlayerRecord& player, PlayerMemberRef ref);
// Adds an empty slot when there is none; null without the cast or for a number outside 1..kMaxMemberNumber.
MemberRecord* ensureMemberSlot(PlayerRecord& player, PlayerMemberRef ref);
// The first empty slot from `start` on, going round; a null reference when the cast is full.
PlayerMemberRef cast_FindEmptySlot(PlayerRecord& player, PlayerMemberRef start);
// Searches the cast at a position of the movie, or with position 0 all its casts in order.
std::optional<PlayerMemberRef> mbr_FindMemberByName(StageContext& stage, int16_t position, std::string_view name,
                                                    MemberType type = MemberType::Any);

CastLibRecord* mbr_GetCastLib(const MemberRecord& member);
// The file of the member's cast; the reference holds no file for a cast that was never saved.
const ChunkFileRef& mbr_GetCastFile(const MemberRecord& member);
bool mbr_IsExternalCast(PlayerRecord& player, int16_t castLib);

// A member outside any slot: being built, copied or moved.
struct ScratchMember {
  MemberRecord member;
  CastRefList casts;      // that its references were made against
  bool detached = false;  // it was cut out of a slot
};
using ScratchPtr = std::unique_ptr<ScratchMember>;

bool mbr_CreateMember(StageContext* stage, PlayerRecord& player, PlayerMemberRef ref, MemberType type,
                      MemberSource source = {}, const MemberInfo* info = nullptr);
ScratchPtr mbr_NewScratchMember(PlayerRecord& player, PlayerMemberRef ref);
void mbr_BindScratchMember(ScratchMember& scratch, const CastLibRecord& cast);
// Takes the scratch member once it is in its slot, even when its handler then fails to follow.
bool mbr_InstallMember(StageContext* stage, PlayerMemberRef ref, ScratchPtr& scratch, bool rebind, bool notify);
void mbr_FreeScratchMember(StageContext* stage, ScratchPtr& scratch);
// Whether there was a member.
bool mbr_EraseMember(StageContext& stage, PlayerMemberRef ref);
// Leaves an empty slot; with `full`, its info goes too.
void mbr_ReleaseTypeData(StageContext* stage, MemberRecord& member, bool full);
ScratchPtr mbr_DetachMember(StageContext& stage, PlayerMemberRef ref, bool loadMedia);
ScratchPtr mbr_DuplicateMember(StageContext& stage, PlayerMemberRef ref);
bool mbr_MoveMember(StageContext& stage, PlayerMemberRef from, PlayerMemberRef to);
bool mbr_CopyToClipboard(StageContext& stage, PlayerMemberRef ref);

// `flags` are MemberChangeFlags.
void mbr_NoteChange(StageContext* stage, MemberRecord& member, uint32_t flags);
inline void mbr_NoteMediaChange(StageContext* stage, MemberRecord& member) {
  mbr_NoteChange(stage, member, kChangedMedia);
}
void mbr_NoteMemberReplaced(StageContext* stage, MemberRecord& member);
// While guarded, the sprites that show a module's member do not echo changes of its properties.
void mbr_MarkPlixSprites(StageContext& stage, const MemberRecord& member, bool guarded);

std::string mbr_Describe(const MemberRecord& member);
// Records a player error that names the member.
void mbr_SetError(const MemberRecord& member, PlayerError code);

// The type that a symbol names; any other symbol is taken for the key of a module's class.
MemberType mbr_TypeFromSymbol(Symbol symbol);
// kNoSymbol for the types that have none of their own.
Symbol symbolOfMemberType(MemberType type);

}  // namespace ruvi
