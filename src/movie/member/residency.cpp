#include "movie/member/residency.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "movie/cast/cast_table.h"
#include "movie/member/linked_media.h"
#include "movie/member/media_data.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/member/type_services.h"
#include "movie/records/movie_record.h"
#include "movie/records/player_record.h"
#include "movie/trace_log.h"
#include "movie/trace_settings.h"
#include "movie/upcalls.h"
#include "platform/base/log.h"
#include "platform/files/path_ref.h"
#include "platform/system/system_info.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

using enum MediaMessageCode;

constexpr int kNeverPurged = kPurgePriorityCount - 1;
constexpr int64_t kMemoryPerMediaByte = 8;

PurgeList& purgeListOf(const MemberRecord& member) { return member.player->purgeLists[member.purgePriority]; }

// A scratch record has the reference of a slot but is not in it, and so is in no list.
bool isInSlot(const MemberRecord& member) {
  return member.player && mbr_FindMember(*member.player, member.ref) == &member;
}

bool isListed(const MemberRecord& member) {
  return !member.previousInPurgeList.isNull() || purgeListOf(member).head == member.ref;
}

void trace(StageContext* stage, const MemberRecord& member, MemberTraceEvent event) {
  if (stage) trace_MemberEvent(*stage, member, event);
}

// What a load answers when its stored data is not what the member can read: a chunk that does not fit its member's
// type, or text that does not parse, is damage as much as a damaged container is.
// A movie member's file that is no movie is named as damaged too.
constexpr PlayerError kDamageErrors[] = {PlayerError::DamagedData, PlayerError::WrongMemberType,
                                         PlayerError::BadTextChunk, PlayerError::NotAMovieFile};

// Damaged media would only leave the stage empty, so the log says so, once a member, naming it and its file. The
// member is left out and the rest plays on: the error does not stay behind to fail the entry point that drew it
// (a `go the frame` that would end a movie of one frame), though the latest error still tells of it.
void reportDamage(StageContext* stage, MemberRecord& member, const ErrorRecord& errorBefore) {
  ErrorRecord& error = member.player->errors.current;
  if (std::ranges::count(kDamageErrors, error.code) == 0 || error.text == errorBefore.text) return;
  error = errorBefore;
  // The media of a linked member is its file, which a module that opens the file itself names.
  const bool linked = mbr_IsLinked(member);
  if (linked && mbr_AssetOpensOwnMedia(member)) return;
  if (std::exchange(member.damageReported, true)) return;
  const CastLibRecord* cast = mbr_GetCastLib(member);
  PathRef file = !cast ? PathRef{} : cast->movie ? cast->movie->path : cast->path;
  if (PathRef linkedFile;
      linked && stage && mbr_ResolveLinkedFile(*stage->movie, member, linkedFile, LinkSearch::None)) {
    file = linkedFile;
  }
  const int castLib = stage ? plr_CastLibIdToPos(*stage->movie, member.ref).castLib : member.ref.castLib;
  const std::string_view name = mbr_GetName(member);
  logLine("{}: the media of member {} of castLib {}{} is damaged", path_ToShownText(file), member.ref.member, castLib,
          name.empty() ? "" : fmt::format(" \"{}\"", name));
}

// The bytes that the media of the members in the purge lists take, counted afresh, which brings the running count up
// to date as well.
int64_t residentMediaBytes(PlayerRecord& player) {
  int64_t total = 0;
  for (const PurgeList& list : player.purgeLists) {
    for (PlayerMemberRef ref = list.head; !ref.isNull();) {
      MemberRecord* member = mbr_FindMember(player, ref);
      if (!member) break;
      member->listedBytes = mbr_GetMediaSize(*member);
      total += member->listedBytes;
      ref = member->nextInPurgeList;
    }
  }
  player.listedBytes = total;
  return total;
}

// Purges the least recently used media that can go; false when no room came of it, as when all that went was a
// script, which comes straight back.
bool purgeSome(StageContext& stage, PlayerRecord& player) {
  const int64_t before = residentMediaBytes(player);
  return mbr_PurgeOne(stage) && residentMediaBytes(player) < before;
}

// Media that would take the player past its budget makes room, as far as anything can go. Stored sizes can fall
// short of what the media takes once loaded, so the room is made again when the load has taken its lock.
// The running count, kept as members enter and leave the lists, spares a load the walk over every resident member
// while the media is well within the budget.
void makeRoom(StageContext* stage, PlayerRecord* player, int64_t needed) {
  if (!stage || !player || player->mediaBudget <= 0 || player->listedBytes + needed <= player->mediaBudget) return;
  while (residentMediaBytes(*player) + needed > player->mediaBudget && purgeSome(*stage, *player)) {
  }
}

bool lackedMemory(const MemberRecord& member) {
  return member.player && member.player->errors.current.code == PlayerError::OutOfMemory;
}

bool sendLoad(StageContext* stage, MemberRecord& member) {
  return mbr_SendMediaMessage(stage, member, mmLoad) && !member.has(kMemberNotReady);
}

bool load(StageContext* stage, MemberRecord& member) {
  trace_NoteLoadStart(member);
  const ErrorRecord errorBefore = member.player ? member.player->errors.current : ErrorRecord{};
  makeRoom(stage, member.player, mbr_GetSize(stage, member));
  bool loaded = sendLoad(stage, member);
  // A load that could not get its memory tries again each time a purge has made some room.
  while (!loaded && !member.has(kMemberNotReady) && stage && lackedMemory(member) &&
         purgeSome(*stage, *member.player)) {
    member.player->errors.current = errorBefore;
    loaded = sendLoad(stage, member);
  }
  if (!loaded && !member.has(kMemberNotReady) && member.player) reportDamage(stage, member, errorBefore);
  member.set(kMemberLoaded, loaded);
  mbr_LinkPurgeList(member);
  trace(stage, member,
        loaded                        ? MemberTraceEvent::Loaded
        : member.has(kMemberNotReady) ? MemberTraceEvent::NotReady
                                      : MemberTraceEvent::Failed);
  return loaded;
}

bool queueForReading(MemberRecord& member) {
  if (mbr_IsMediaReady(member) || member.has(kMemberQueued)) return true;
  if (storedChunksOf(member).empty()) return false;
  LoaderRecord& loader = member.player->loader;
  loader.queue.push_back({member.ref, loader.settings.tag});
  member.set(kMemberQueued);
  return true;
}

// A member that only moves to the head keeps its count: measuring some media walks the whole of it, and sprites move
// their members to the head at each draw.
void linkAtHead(MemberRecord& member, std::optional<int64_t> bytes) {
  if (!member.has(kMemberLoaded) || !isInSlot(member) || isListed(member)) return;
  PurgeList& list = purgeListOf(member);
  if (MemberRecord* head = mbr_FindMember(*member.player, list.head)) head->previousInPurgeList = member.ref;
  member.nextInPurgeList = std::exchange(list.head, member.ref);
  if (list.tail.isNull()) list.tail = member.ref;
  member.listedBytes = bytes ? *bytes : mbr_GetMediaSize(member);
  member.player->listedBytes += member.listedBytes;
}

}  // namespace

bool mbr_LockMedia(StageContext* stage, MemberRecord& member) {
  if (!member.has(kMemberLoaded)) {
    if (member.type == MemberType::Empty) return false;
    if (!member.has(kMemberNotReady) && stage && !plr_IsMemberMediaReady(*stage->movie, member, true)) return false;
    if (!load(stage, member)) return false;
    ++member.lockCount;
    makeRoom(stage, member.player, 0);
    return true;
  }
  ++member.lockCount;
  return true;
}

bool mbr_UnlockMedia(MemberRecord& member) {
  if (member.lockCount <= 0) return false;
  --member.lockCount;
  return true;
}

void mbr_LinkPurgeList(MemberRecord& member) { linkAtHead(member, std::nullopt); }

void mbr_UnlinkPurgeList(MemberRecord& member) {
  if (!isInSlot(member) || !isListed(member)) return;
  PurgeList& list = purgeListOf(member);
  const PlayerMemberRef next = std::exchange(member.nextInPurgeList, {});
  const PlayerMemberRef previous = std::exchange(member.previousInPurgeList, {});
  MemberRecord* newer = mbr_FindMember(*member.player, previous);
  MemberRecord* older = mbr_FindMember(*member.player, next);
  (newer ? newer->nextInPurgeList : list.head) = next;
  (older ? older->previousInPurgeList : list.tail) = previous;
  member.player->listedBytes -= std::exchange(member.listedBytes, 0);
}

void mbr_TouchPurgeList(MemberRecord& member) {
  if (!member.player || purgeListOf(member).head == member.ref) return;
  const std::optional<int64_t> bytes =
      isInSlot(member) && isListed(member) ? std::optional(member.listedBytes) : std::nullopt;
  mbr_UnlinkPurgeList(member);
  linkAtHead(member, bytes);
}

void mbr_SetPurgePriority(MemberRecord& member, int32_t priority) {
  mbr_UnlinkPurgeList(member);
  member.purgePriority = std::clamp(priority, 0, kNeverPurged);
  mbr_LinkPurgeList(member);
}

bool mbr_TryPurgeMedia(StageContext* stage, MemberRecord& member) {
  const bool purgeable = member.has(kMemberLoaded)
                             ? member.lockCount == 0 && !(member.changes & kChangedMedia)
                             : member.type == MemberType::Bitmap && mbr_HasOnlyPendingImage(member);
  if (purgeable) {
    mbr_UnloadMedia(stage, member, false);
  } else {
    mbr_DropMediaChunks(member);
  }
  return purgeable;
}

void mbr_UnloadMedia(StageContext* stage, MemberRecord& member, bool keepScripts) {
  const bool wasLoaded = member.has(kMemberLoaded);
  mbr_SendMediaMessage(stage, member, mmUnload);
  member.mediaHandle = nullptr;
  mbr_DropMediaChunks(member);
  member.clear(kMemberLoaded | kMemberNotReady);
  member.lockCount = 0;
  mbr_UnlinkPurgeList(member);
  if (wasLoaded) trace(stage, member, MemberTraceEvent::Purged);
  // A script comes back at once, since its handlers must go on answering, and counts as loaded again.
  if (member.type == MemberType::Script && !keepScripts) load(stage, member);
}

void mbr_DropMediaChunks(MemberRecord& member) {
  for (const KeyEntry& key : storedChunksOf(member)) rif_DropCachedChunk(*mbr_GetCastFile(member).file, key.chunk);
  member.clear(kMemberQueued);
}

bool mbr_PurgeOne(StageContext& stage) {
  PlayerRecord& player = playerOf(*stage.movie);
  if (player.loading) return false;
  // A link that names no member means the lists no longer hold together: the walk stops rather than guess.
  for (const PurgeList& list : std::span(player.purgeLists).first(kNeverPurged)) {
    for (PlayerMemberRef ref = list.tail; !ref.isNull();) {
      MemberRecord* member = mbr_FindMember(player, ref);
      if (!member) return false;
      if (mbr_TryPurgeMedia(&stage, *member)) return true;
      ref = member->previousInPurgeList;
    }
  }
  return false;
}

bool mbr_Preload(StageContext* stage, MemberRecord& member, bool queueOnly) {
  PlayerRecord& player = *member.player;
  PlayerErrors errors = err_SavePlayerErrors(player);
  const bool wasLoading = std::exchange(player.loading, true);
  const bool done = (queueOnly && queueForReading(member)) || MediaLock(stage, member);
  player.loading = wasLoading;
  err_RestorePlayerErrors(player, std::move(errors));
  return done;
}

bool mbr_FindMissingChunk(MemberRecord& member, bool& compressed) {
  for (const KeyEntry& key : storedChunksOf(member)) {
    const ChunkFile& file = *mbr_GetCastFile(member).file;
    if (rif_ChunkLength(file, key.chunk) == 0 || rif_ChunkIsCached(file, key.chunk)) continue;
    compressed = rif_ChunkIsCompressed(file, key.chunk);
    return false;
  }
  return true;
}

int64_t mbr_DefaultMediaBudget() { return mem_GetTotalMemory() / kMemoryPerMediaByte; }

int32_t mbr_GetMediaSize(MemberRecord& member) { return askMember(nullptr, member, mmMemorySize); }

int32_t mbr_GetSize(StageContext* stage, MemberRecord& member) {
  return askMember(stage, member, mbr_IsMediaReady(member) ? mmMemorySize : mmStoredSize);
}

}  // namespace ruvi
