/*
 * Builds members in scratch records outside the cast and then copies them into their slots.
 * Creating and moving both end in mbr_InstallMember, which clears the slot, fills it, updates the
 * name index and lets the type's handler follow through media messages. Erasing and detaching
 * leave the slot in place with an empty record, and differ in whether the contents are disposed of
 * or handed on. Edits to a member in its slot are reported through mbr_NoteChange, which turns
 * change flags into revisions, notifications and redraws.
 */
#include "movie/member/member_store.h"

#include "movie/cast/cast_lib.h"
#include "movie/cast/cast_table.h"
#include "movie/member/linked_media.h"
#include "movie/member/media_data.h"
#include "movie/member/member_info.h"
#include "movie/member/name_index.h"
#include "movie/member/residency.h"
#include "movie/member/type_services.h"
#include "movie/modules/hosting.h"
#include "movie/records/player_record.h"
#include "movie/upcalls.h"
#include "platform/engine/host_callbacks.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

using enum MediaMessageCode;

constexpr uint8_t kChangedWholly = kChangedProperties | kChangedMedia;

void redraw(StageContext* stage, PlayerMemberRef ref, uint32_t flags) {
  if (stage) spr_RedrawMemberSprites(*stage, ref, flags);
}

// A display change is drawn as if both properties and media had changed. Otherwise just those two
// bits pass, moved to their place among the redraw flags.
uint32_t redrawFlagsFor(uint32_t changes) {
  return (changes & kChangedDisplay ? kChangedWholly : changes & kChangedWholly) << kRedrawChangeShift;
}

// A movie played by two sprites shows its members in the nested stage of each: a change is drawn wherever the window
// shows the member, whichever of its stages noted it.
StageContext* outermost(StageContext* stage) {
  while (stage && stage->parent) stage = stage->parent;
  return stage;
}

void markCastModified(const MemberRecord& member) {
  CastLibRecord* cast = mbr_GetCastLib(member);
  if (!cast) return;
  cast->modified = true;
  if (cast->movie) cast->movie->modified = true;
}

// The revisions go on counting, so that whoever remembers one sees that the slot changed.
void refill(MemberRecord& slot, MemberRecord contents) {
  // The slot keeps its own player and reference, whatever the contents say, since the cast is
  // sorted by the number in the reference.
  contents.player = slot.player;
  contents.ref = slot.ref;
  // With revision 7 in the slot and 3 in the contents, the slot gets 8. The script revision takes
  // the larger of the two without counting on.
  contents.mediaRevision = std::max(slot.mediaRevision, contents.mediaRevision) + 1;
  contents.scriptRevision = std::max(slot.scriptRevision, contents.scriptRevision);
  // Purge list links, locks and marks describe the record that the contents came from. Copied
  // along, they would tie the new record to a list it was not entered in; announceInstalled()
  // enters it afterwards.
  contents.nextInPurgeList = contents.previousInPurgeList = {};
  contents.listedBytes = 0;
  contents.lockCount = 0;
  contents.walkMarks = 0;
  contents.clear(kMemberLeaving | kMemberQueued);
  slot = std::move(contents);
}

// The sprites and the script environment are told while the reference still leads to the old
// member. The type data is released before the refill, because the handler needs the type and the
// name index needs the name.
void erase(StageContext* stage, MemberRecord& member) {
  redraw(stage, member.ref, kRedrawMemberGone);
  member.set(kMemberLeaving);
  if (stage) scr_MemberRemoved(stage->movie->scriptEnv, member.ref);
  mbr_ReleaseTypeData(stage, member, true);
  refill(member, {});
  mbr_NoteMemberReplaced(stage, member);
}

bool sameFile(const MemberRecord& a, const MemberRecord& b) {
  return a.player == b.player && mbr_GetCastFile(a).file == mbr_GetCastFile(b).file;
}

// Stored media names fonts and casts by numbers of its own cast, so in another cast it has to be written anew.
uint8_t changesAfterInstall(const MemberRecord& slot, const MemberRecord& from) {
  // Media that is not loaded is left out of this test: there is nothing in memory to write anew.
  const bool otherCast = from.ref.castLib != slot.ref.castLib && from.has(kMemberLoaded);
  const bool mediaChanged = (from.changes & kChangedMedia) || slot.chunkId == 0 || otherCast;
  // An unchanged member that goes to another slot of the same cast and still has its chunk id is
  // marked for its properties alone. The host's mark is carried over only together with a host
  // value.
  return kChangedProperties | (mediaChanged ? kChangedMedia : 0) |
         (from.hostValue ? from.changes & kChangedForHost : 0);
}

bool rebindMember(StageContext* stage, MemberRecord& member, const CastRefList& from) {
  // When the references were made against the same casts as the slot's own, they already fit and
  // no message is sent.
  if (member.type == MemberType::Empty || from == mbr_GetCastLib(member)->refs) return true;
  MediaMessage message{.member = &member, .stage = stage, .code = mmRebind, .sourceCasts = &from};
  if (!mbr_SendMediaMessage(message)) return false;
  plr_LoadMoviesCastFiles(*member.player);
  return true;
}

bool announceInstalled(StageContext* stage, MemberRecord& member, MemberRecord& scratch) {
  if (member.type == MemberType::Empty) return true;
  mbr_LinkPurgeList(member);
  // The scratch record goes along so that the handler can still reach the record the contents were
  // copied from.
  MediaMessage message{.member = &member, .stage = stage, .code = mmInstalled, .scratch = &scratch};
  return mbr_SendMediaMessage(message);
}

// Brings into memory all that a copy of the record needs to stand without the member's file.
bool makeSelfContained(StageContext& stage, MemberRecord& member) {
  if (member.type == MemberType::Empty) return true;
  // The lock is a temporary that ends with this statement; what is kept is whether the media could
  // be loaded.
  const bool loaded = static_cast<bool>(MediaLock(&stage, member));
  // Having no media chunk is no failure, but one that cannot be read is. A linked member passes
  // even when its media did not load.
  return mbr_LoadMediaHandle(member) == ChunkReadStatus::ReadOrAbsent && (loaded || mbr_IsLinked(member));
}

bool sendCreate(StageContext* stage, MemberRecord& member, MemberType type, MemberSource& source) {
  MediaMessage message{.member = &member, .stage = stage, .code = mmCreate, .source = &source};
  member.type = type;
  // Numbers from kFirstPlixClassKey on are keys of module classes, not member types. The key
  // travels in the message, and the record gets the general type, Transition or Plix.
  if (static_cast<int32_t>(type) >= kFirstPlixClassKey) {
    message.classKey = static_cast<int32_t>(type);
    const bool transition = reg_IsTransitionClass(*member.player, message.classKey);
    member.type = transition ? MemberType::Transition : MemberType::Plix;
  }
  return mbr_SendMediaMessage(message);
}

bool finishCreation(StageContext* stage, MemberRecord& member, uint32_t flags) {
  if (member.type != MemberType::Transition && member.type != MemberType::Plix) return true;
  MediaMessage message{.member = &member, .stage = stage, .code = mmAfterCreate, .creationFlags = flags};
  return mbr_SendMediaMessage(message);
}

}  // namespace

ScratchPtr mbr_NewScratchMember(PlayerRecord& player, PlayerMemberRef ref) {
  auto scratch = std::make_unique<ScratchMember>();
  scratch->member.player = &player;
  scratch->member.ref = ref;
  // Set apart from the binding below, so that the list names its cast even when the player has no
  // such cast.
  scratch->casts.castLib = ref.castLib;
  if (const CastLibRecord* cast = cast_GetCastLib(player, ref.castLib)) mbr_BindScratchMember(*scratch, *cast);
  return scratch;
}

void mbr_BindScratchMember(ScratchMember& scratch, const CastLibRecord& cast) { scratch.casts = cast.refs; }

void mbr_FreeScratchMember(StageContext* stage, ScratchPtr& scratch) {
  // After an installation the pointer is already null and nothing is released. A scratch member
  // that did not reach a slot is disposed of here.
  if (scratch) mbr_ReleaseTypeData(stage, scratch->member, true);
  scratch.reset();
}

bool mbr_CreateMember(StageContext* stage, PlayerRecord& player, PlayerMemberRef ref, MemberType type,
                      MemberSource source, const MemberInfo* info) {
  ScratchPtr scratch = mbr_NewScratchMember(player, ref);
  if (info) scratch->member.info = *info;
  stampCreation(scratch->member);
  // The order matters: the installation makes sure that the slot exists, which lets the next step
  // dereference the lookup, and mmAfterCreate goes to the record in the slot, not to the scratch.
  // Notification is off here because the redraw below waits until the creation is finished.
  const bool created = sendCreate(stage, scratch->member, type, source) &&
                       mbr_InstallMember(stage, ref, scratch, true, false) &&
                       finishCreation(stage, *mbr_FindMember(player, ref), source.creationFlags);
  mbr_FreeScratchMember(stage, scratch);
  if (!created) {
    plr_SetResultCode(player, kErrOutOfMemory);
    return false;
  }
  redraw(stage, ref, redrawFlagsFor(kChangedWholly));
  mov_NotifyMovieChange(stage, MovieChange::MemberCreated, ref);
  return true;
}

bool mbr_InstallMember(StageContext* stage, PlayerMemberRef ref, ScratchPtr& scratch, bool rebind, bool notify) {
  if (!scratch) return false;
  MemberRecord* member = ensureMemberSlot(stage ? playerOf(*stage->movie) : *scratch->member.player, ref);
  if (!member) return false;
  if (member->type != MemberType::Empty) erase(stage, *member);
  // A slot of type Empty skips erase() but may still have a name, which has to leave the index
  // before refill() replaces it.
  removeFromNameIndex(*member);

  // This empties the caller's pointer, so a later mbr_FreeScratchMember does not dispose of data
  // that the slot has taken over. The record itself lives until the end of this function, for the
  // comparisons and messages below.
  const ScratchPtr source = std::move(scratch);
  refill(*member, source->member);
  // A chunk id is valid within one file. It has to be cleared before changesAfterInstall() runs,
  // which takes 0 to mean that the media must be written.
  if (!sameFile(*member, source->member)) member->chunkId = 0;
  const uint8_t changes = member->changes = changesAfterInstall(*member, source->member);
  addToNameIndex(*member);
  cast_ResetLookupCache(*mbr_GetCastLib(*member));

  const bool followed =
      (!rebind || rebindMember(stage, *member, source->casts)) && announceInstalled(stage, *member, source->member);
  if (followed && notify && stage) {
    redraw(stage, ref, redrawFlagsFor(kChangedWholly));
    scr_MemberAdded(stage->movie->scriptEnv, ref);
  }
  mbr_NoteMemberReplaced(stage, *member);
  // Flags that were set while the handlers followed are dropped in favour of those worked out
  // above.
  member->changes = changes;
  return followed;
}

// The handler gets mmDispose while the type and its data are still there, so both are cleared
// last. Without `full`, the info and the host's value stay, but the slot counts as empty all the
// same.
void mbr_ReleaseTypeData(StageContext* stage, MemberRecord& member, bool full) {
  mbr_CloseLinkedStream(member);
  mbr_UnloadMedia(stage, member, true);
  mbr_SendMediaMessage(stage, member, mmDispose);
  if (full) {
    if (const auto& released = hostCallbacksOf(*member.player).memberReleased) {
      member.hostValue = released(*member.player, member.ref.packed(), member.hostValue);
    }
    // The index looks the entry up by name, so this comes before the info is cleared.
    removeFromNameIndex(member);
    member.info = {};
  }
  member.typeData.reset();
  member.type = MemberType::Empty;
}

bool mbr_EraseMember(StageContext& stage, PlayerMemberRef ref) {
  MemberRecord* member = mbr_FindMember(playerOf(*stage.movie), ref);
  if (!member || member->type == MemberType::Empty) return false;
  erase(&stage, *member);
  return true;
}

ScratchPtr mbr_DetachMember(StageContext& stage, PlayerMemberRef ref, bool loadMedia) {
  PlayerRecord& player = playerOf(*stage.movie);
  ScratchPtr scratch = mbr_NewScratchMember(player, ref);
  scratch->detached = true;
  MemberRecord* member = mbr_FindMember(player, ref);
  if (!member) return scratch;

  member->set(kMemberLeaving);
  // The media has to be in memory before the record is copied, as the copy takes what the record
  // holds at that moment.
  if (loadMedia) makeSelfContained(stage, *member);
  redraw(&stage, ref, kRedrawMemberGone | (hostCallbacksOf(player).memberReleased ? kRedrawHostKeepsMember : 0));
  mbr_UnlinkPurgeList(*member);
  scr_MemberRemoved(stage.movie->scriptEnv, ref);
  removeFromNameIndex(*member);
  // Unlike erase(), no mmDispose is sent: the contents live on in the scratch member, and the slot
  // merely lets go of them.
  scratch->member = *member;
  scratch->member.lockCount = 0;
  refill(*member, {});
  mbr_NoteMemberReplaced(&stage, *member);
  return scratch;
}

bool mbr_MoveMember(StageContext& stage, PlayerMemberRef from, PlayerMemberRef to) {
  PlayerRecord& player = playerOf(*stage.movie);
  // Once the member is detached there is no way back, so what could fail is tried first.
  const MemberRecord* target = ensureMemberSlot(player, to);
  if (!target) return false;
  MemberRecord* member = mbr_FindMember(player, from);
  // Within one file the chunk id stays usable, so loading is demanded only when the files differ.
  if (member && !sameFile(*member, *target) && !makeSelfContained(stage, *member)) return false;

  ScratchPtr scratch = mbr_DetachMember(stage, from, true);
  const bool installed = mbr_InstallMember(&stage, to, scratch, true, true);
  mbr_FreeScratchMember(&stage, scratch);
  return installed;
}

// Gives an empty scratch member when there is no original, and null when the copying failed.
ScratchPtr mbr_DuplicateMember(StageContext& stage, PlayerMemberRef ref) {
  PlayerRecord& player = playerOf(*stage.movie);
  ScratchPtr scratch = mbr_NewScratchMember(player, ref);
  MemberRecord* original = mbr_FindMember(player, ref);
  if (!original) return scratch;

  MemberRecord& copy = scratch->member;
  bool copied = makeSelfContained(stage, *original);
  if (copied) {
    refill(copy, *original);
    // The script handle and index stay with the original, and the media bytes are copied, so that
    // a change to one member's bytes does not show in the other.
    copy.info.scriptHandle = nullptr;
    copy.info.scriptIndex = 0;
    if (copy.mediaHandle) copy.mediaHandle = makeRef<MemHandle>(copy.mediaHandle->bytes());
    copied = copy.type == MemberType::Empty || mbr_SendMediaMessage(&stage, copy, mmDuplicate);
  }
  if (!copied) {
    // The copy may still share the original's media, so its handler must not be told to dispose of it.
    err_SetPlayerError(player, PlayerError::OutOfMemory);
    return nullptr;
  }
  if (const auto& duplicated = hostCallbacksOf(player).memberDuplicated) {
    copy.hostValue = duplicated(ref.packed(), copy.hostValue);
  }
  // Without a chunk id the copy's media counts as changed when it is installed, and without the
  // unique id it can be told from the original.
  copy.chunkId = 0;
  mbr_ClearUniqueId(copy);
  return scratch;
}

bool mbr_CopyToClipboard(StageContext& stage, PlayerMemberRef ref) {
  MemberRecord* member = mbr_FindMember(playerOf(*stage.movie), ref);
  if (!member) return false;
  const MediaLock lock(&stage, *member);
  return lock && mbr_SendMediaMessage(&stage, *member, mmCopyToClipboard);
}

void mbr_NoteChange(StageContext* stage, MemberRecord& member, uint32_t flags) {
  const bool media = flags & kChangedMedia;
  // A change of display or one for the host alone neither marks the cast modified nor raises the
  // media revision.
  if (!(flags & (kChangedDisplay | kChangedForHost))) {
    markCastModified(member);
    if (media) ++member.mediaRevision;
  }
  // Only these flags stay on the record; the script flag is added below, and just for members of
  // type Script.
  member.changes |= flags & (kChangedWholly | kChangedForHost);
  if (flags & kChangedWholly) mbr_StampModification(member);
  if (flags & (kChangedWholly | kChangedScript)) {
    mov_NotifyMovieChange(stage, media ? MovieChange::MemberMedia : MovieChange::MemberProperties, member.ref);
  }
  if (flags & kChangedScript) {
    ++member.scriptRevision;
    mov_NotifyMovieChange(stage, MovieChange::MemberScript, member.ref);
    if (member.type == MemberType::Script) member.changes |= kChangedScript;
  }
  // A change that is purely for the host, or one marked unseen, ends here without a redraw.
  if (flags == kChangedForHost || (flags & kChangedUnseen)) return;

  // The caches are brought up to date before the redraw, which would otherwise draw from the old
  // lines or bitmaps.
  if (member.type == MemberType::Field || member.type == MemberType::Button) fld_UpdateLineCache(stage, member);
  if (media && (member.type == MemberType::Bitmap || member.type == MemberType::Ole)) mbr_DropBitmapCaches(member);
  redraw(outermost(stage), member.ref, redrawFlagsFor(flags));
}

void mbr_MarkPlixSprites(StageContext& stage, const MemberRecord& member, bool guarded) {
  forEachActiveSprite(stage, [&](SpriteRecord& sprite) {
    // A sprite names the cast by its position in the movie and the member by the cast's id, so the
    // position is translated before the two are compared.
    const bool showsMember = plr_CastLibPosToId(*stage.movie, sprite.memberRef) == member.ref;
    if (sprite.drawType == SpriteDrawType::Plix && showsMember) sprite.noInvalidate = guarded;
  });
}

void mbr_NoteMemberReplaced(StageContext* stage, MemberRecord& member) {
  markCastModified(member);
  mov_NotifyMovieChange(stage, MovieChange::MemberMedia, member.ref);
  mov_NotifyMovieChange(stage, MovieChange::MemberProperties, member.ref);
}

}  // namespace ruvi
