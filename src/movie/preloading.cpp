/*
 * Loads, purges, measures and checks the media of members reached through the casts, a range of
 * frames or the movie's load list. The walks take a callback that returns false to stop, which a
 * loading step does when the player must give way or a load fails. Requests for idle time wait in
 * one queue of the player: a timed step works on the front one, while finishing or cancelling
 * takes out all requests of a tag. Marks on the members keep repeats out of the load list and the
 * size total.
 */
#include "movie/preloading.h"

#include <algorithm>

#include "movie/cast/cast_lib.h"
#include "movie/cast/cast_table.h"
#include "movie/member/linked_media.h"
#include "movie/member/media_data.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "movie/upcalls.h"
#include "platform/base/clock.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

// The yield stands first so that it is called even when the movie does not let events abort a
// preload.
bool mustGiveWay(MovieRecord& movie) { return plr_PeriodicYield(playerOf(movie)) && movie.preloadEventAbort; }

bool preloadStep(MovieRecord& movie, MemberRecord& member, bool queueOnly) {
  return member.type == MemberType::Empty ||
         (!mustGiveWay(movie) && mov_PreloadMember(*movie.stage, member, queueOnly));
}

// Pairs compare the cast first, so member 1 of cast 2 comes after member 500 of cast 1.
bool comesAfter(MovieMemberRef a, MovieMemberRef b) {
  return std::pair(a.castLib, a.member) > std::pair(b.castLib, b.member);
}

// Answers the last member that `visit` was called with.
template <class Visit>
MovieMemberRef walkMembers(MovieRecord& movie, MovieMemberRef from, MovieMemberRef to, Visit visit) {
  // Keeps this default value when the walk meets no member in the range.
  MovieMemberRef reached;
  MemberWalk walk = mov_BeginMemberWalk(movie);
  mov_SeekMemberWalk(walk, from);
  while (MemberRecord* member = mov_NextMemberInWalk(walk)) {
    const MovieMemberRef ref{walk.position, member->ref.member};
    if (!to.isNull() && comesAfter(ref, to)) break;
    reached = ref;
    if (!visit(*member)) break;
  }
  return reached;
}

int32_t walkFrames(MovieRecord& movie, int32_t first, int32_t last, const FrameMemberVisitor& visit) {
  return plr_WalkFramesFromTop(movie, *movie.stage, true, first, last, visit);
}

// Reads up to `budget` bytes of the member's chunks; true when nothing is left to read.
bool readAhead(MemberRecord& member, uint32_t budget) {
  if (!member.has(kMemberQueued) || member.has(kMemberLoaded)) return true;
  ChunkFile& file = *mbr_GetCastFile(member).file;
  const auto keys = storedChunksOf(member);
  for (const KeyEntry& key : keys) {
    // A positive result ends the call, which leaves this chunk and the later ones to another step;
    // a cached chunk or a result of 0 is passed over.
    if (!rif_ChunkIsCached(file, key.chunk) && readChunkAhead(file, key.chunk, budget) > 0) return false;
  }
  return true;
}

// Removes the requests of the tag, and hands their members to `action`.
template <class Action>
void takeRequests(PlayerRecord& player, int32_t tag, Action action) {
  std::erase_if(player.loader.queue, [&](const LoaderRecord::Request& request) {
    if (request.tag != tag) return false;
    // A request whose member no longer exists is removed as well, just without the action.
    if (MemberRecord* member = mbr_FindMember(player, request.member)) action(*member);
    return true;
  });
}

}  // namespace

bool mov_PreloadMember(StageContext& stage, MemberRecord& member, bool queueOnly) {
  MovieRecord& movie = *stage.movie;
  // True here means "carry on", not "loaded": media that cannot be made available is skipped and
  // the walk goes on to the next member. mov_PreloadFrames stops in the same case.
  if (!plr_IsMemberMediaReady(movie, member, true) && !mbr_EnsureMediaAvailable(movie, member)) return true;
  return mbr_Preload(&stage, member, queueOnly);
}

void mov_PreloadList(MovieRecord& movie, int32_t minimumMode) {
  // Goes through a copy, so the loop stays valid if the load list changes while a member loads.
  for (const MovieMemberRef ref : std::vector(movie.loadList)) {
    const CastEntry* entry = plr_GetCastLibAtPosition(movie, ref.castLib);
    MemberRecord* member = entry && entry->loadMode >= minimumMode ? mov_GetMember(movie, ref) : nullptr;
    if (member && !preloadStep(movie, *member, false)) return;
  }
}

void mov_PreloadMembersByMode(StageContext& stage, int32_t minimumMode) {
  MovieRecord& movie = *stage.movie;
  if (!movie.loadList.empty()) return mov_PreloadList(movie, minimumMode);
  for (int16_t position = 1; position <= movie.castCount(); ++position) {
    if (plr_GetCastLibAtPosition(movie, position)->loadMode < minimumMode) continue;
    const auto step = [&](MemberRecord& member) { return preloadStep(movie, member, false); };
    if (!forEachMember(*mov_GetCastLib(movie, position), step)) return;
  }
}

bool mov_AddToLoadList(MovieRecord& movie, MemberRecord& member) {
  if (member.walkMarks & kMarkListed) return true;
  // Marked before the message is sent, so if handling it leads back to this member, the call
  // returns at once instead of looping.
  member.walkMarks |= kMarkListed;
  // The answer starts at 1, so a message that leaves it alone counts as success.
  MediaMessage message{.member = &member,
                       .stage = movie.stage,
                       .code = MediaMessageCode::mmSaveDependents,
                       .movie = &movie,
                       .answer = 1};
  mbr_SendMediaMessage(message);
  // Appended after the message, so members that its handling adds to the list stand, and load,
  // before this one. The member is listed even when the answer is 0.
  movie.loadList.push_back(plr_CastLibIdToPos(movie, member.ref));
  return message.answer != 0;
}

MovieMemberRef mov_PreloadMembers(MovieRecord& movie, MovieMemberRef from, MovieMemberRef to, bool queueOnly) {
  return walkMembers(movie, from, to, [&](MemberRecord& member) { return preloadStep(movie, member, queueOnly); });
}

void mov_UnloadMembers(MovieRecord& movie, MovieMemberRef from, MovieMemberRef to, bool force) {
  walkMembers(movie, from, to, [&](MemberRecord& member) {
    // Media that exists nowhere else is never forced out.
    const bool reloadable = member.chunkId != 0 || mbr_IsLinked(member);
    // Force applies only to unlocked media that can be read again; any other member is handled as
    // it would be without force.
    if (force && member.lockCount == 0 && reloadable) {
      mbr_UnloadMedia(movie.stage, member, false);
    } else {
      mbr_TryPurgeMedia(movie.stage, member);
    }
    return true;
  });
}

int32_t mov_PreloadFrames(MovieRecord& movie, int32_t first, int32_t last, bool queueOnly) {
  return walkFrames(movie, first, last, [&](MemberRecord& member) {
    if (mustGiveWay(movie)) return false;
    // With `queueOnly` this check is skipped, and the member goes to mbr_Preload whether or not
    // its media is there.
    if (!queueOnly && !plr_IsMemberMediaReady(movie, member, true) && !mbr_EnsureMediaAvailable(movie, member)) {
      return false;
    }
    return member.type == MemberType::Empty || mbr_Preload(movie.stage, member, queueOnly);
  });
}

int32_t mov_UnloadFrames(MovieRecord& movie, int32_t first, int32_t last) {
  return walkFrames(movie, first, last, [&](MemberRecord& member) {
    mbr_TryPurgeMedia(movie.stage, member);
    return true;
  });
}

int32_t mov_FramesSize(MovieRecord& movie, int32_t first, int32_t last) {
  int64_t total = 0;
  // Marks left by an earlier count would keep members out of this total. With them cleared, a
  // member of 10,000 bytes shown in three frames adds 10,000, not 30,000.
  mov_ClearVisitedMarks(movie);
  walkFrames(movie, first, last, [&](MemberRecord& member) {
    if (!(member.walkMarks & kMarkCounted)) total += mbr_GetSize(movie.stage, member);
    member.walkMarks |= kMarkCounted;
    return true;
  });
  // Summed in 64 bits and capped, so 3,000,000,000 is answered as 2,147,483,647.
  return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

bool mov_FramesReady(MovieRecord& movie, int32_t first, int32_t last, bool fetch, bool keepGoing, ZunResult& status) {
  bool ready = true;
  status = kOk;
  walkFrames(movie, first, last, [&](MemberRecord& member) {
    if (plr_IsMemberMediaReady(movie, member, fetch)) return true;
    ZunResult outcome = kOk;
    // Without `fetch` one member that is not ready settles the answer; with it, a member whose
    // media can be made available now still counts as ready.
    if (!fetch || !mbr_EnsureMediaAvailable(movie, member, &outcome)) ready = false;
    // Data that is not available yet only makes the frames unready. Other failures reach the
    // caller through `status`, where a later one replaces an earlier one.
    if (outcome != kOk && outcome != kErrDataNotAvailable) status = outcome;
    // With `keepGoing` the walk goes on past unready members, so the later ones are also checked
    // and, if asked for, fetched.
    return ready || keepGoing;
  });
  return ready && status == kOk;
}

bool mov_IsMemberReadyToShow(MovieRecord& movie, MemberRecord& member) {
  // The dependents are asked about only once the member's own media is ready.
  return plr_IsMemberMediaReady(movie, member, true) &&
         askMember(movie.stage, member, MediaMessageCode::mmDependentsReady) != 0;
}

void mov_SetIdleReadChunkSize(PlayerRecord& player, int32_t size) {
  // Zero or less leaves the old size in place. The size serves as an unsigned byte budget, in
  // which -1 would become 4,294,967,295.
  if (size > 0) player.loader.settings.readChunkSize = size;
}

void mov_IdleLoadStep(PlayerRecord& player) {
  LoaderRecord& loader = player.loader;
  if (loader.queue.empty()) return;
  const int64_t now = time_Ticks();
  // A negative time means that no step has run yet, so the first one need not wait. With a period
  // of 15 and a last step at 100, 114 is too early and 115 reads.
  if (loader.lastStepTime >= 0 && now - loader.lastStepTime < loader.settings.period) return;
  loader.lastStepTime = now;
  MemberRecord* member = mbr_FindMember(player, loader.queue.front().member);
  // The request stays at the front until its member has nothing left to read, so members are
  // finished in queue order; one whose member is gone is dropped.
  if (!member || readAhead(*member, loader.settings.readChunkSize)) loader.queue.pop_front();
}

void mov_FinishIdleLoad(PlayerRecord& player, int32_t tag) {
  // Uses the largest budget instead of the setting and waits for no period; the requests leave the
  // queue whatever readAhead answers.
  takeRequests(player, tag, [](MemberRecord& member) { readAhead(member, UINT32_MAX); });
}

void mov_CancelIdleLoad(PlayerRecord& player, int32_t tag) { takeRequests(player, tag, &mbr_DropMediaChunks); }

// Looks only for waiting requests, so a tag that was cancelled or never queued also counts as
// done.
bool mov_IsIdleLoadDone(const PlayerRecord& player, int32_t tag) {
  return std::ranges::count(player.loader.queue, tag, &LoaderRecord::Request::tag) == 0;
}

}  // namespace ruvi
