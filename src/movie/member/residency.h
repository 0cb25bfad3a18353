// A member's media is loaded when something needs it, and purged by priority and least recent use.
#pragma once

#include <cstdint>

#include "movie/records/member_record.h"

namespace ruvi {

struct StageContext;

// Loads the media when it is not resident. Every success takes one lock, which keeps it from being purged.
bool mbr_LockMedia(StageContext* stage, MemberRecord& member);
// Whether there was a lock to drop.
bool mbr_UnlockMedia(MemberRecord& member);

// Holds a member's media resident for a scope; false when it could not be loaded.
class MediaLock {
 public:
  MediaLock(StageContext* stage, MemberRecord& member) : member_(mbr_LockMedia(stage, member) ? &member : nullptr) {}
  MediaLock(const MediaLock&) = delete;
  MediaLock& operator=(const MediaLock&) = delete;
  ~MediaLock() {
    if (member_) mbr_UnlockMedia(*member_);
  }
  explicit operator bool() const { return member_ != nullptr; }

 private:
  MemberRecord* member_;
};

// Shapes have no media, so they are always ready.
inline bool mbr_IsMediaReady(const MemberRecord& member) {
  return member.type == MemberType::Shape || member.has(kMemberLoaded);
}

void mbr_LinkPurgeList(MemberRecord& member);
void mbr_UnlinkPurgeList(MemberRecord& member);
// Makes the member the most recently used.
void mbr_TouchPurgeList(MemberRecord& member);
void mbr_SetPurgePriority(MemberRecord& member, int32_t priority);

// Unloads media that is neither locked nor changed since it was saved; answers whether it did.
bool mbr_TryPurgeMedia(StageContext* stage, MemberRecord& member);
void mbr_UnloadMedia(StageContext* stage, MemberRecord& member, bool keepScripts);
void mbr_DropMediaChunks(MemberRecord& member);
bool mbr_PurgeOne(StageContext& stage);

// Makes the media resident, or with `queueOnly` leaves that to idle time. Reports no errors.
bool mbr_Preload(StageContext* stage, MemberRecord& member, bool queueOnly);
// True when all the member's chunks are in memory; else `compressed` tells how the first missing one is stored.
bool mbr_FindMissingChunk(MemberRecord& member, bool& compressed);

// What resident media may take before a load purges some: a share of the memory that the player counts on, so that
// the media of a long movie does not pile up.
int64_t mbr_DefaultMediaBudget();

// The bytes that the member takes in memory.
int32_t mbr_GetMediaSize(MemberRecord& member);
// The same when it is loaded, else the bytes it takes in its file: for a linked member the length of the file that it
// links to, which only a stage of its movie finds.
int32_t mbr_GetSize(StageContext* stage, MemberRecord& member);

}  // namespace ruvi
