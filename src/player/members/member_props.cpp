/*
 * Reads and writes single properties of a cast member, each named by a code. The four functions at
 * the end lead into access, which finds the member, looks the code up in a table and runs the
 * getter or setter of that row; a code without a row goes to the handler of the member's own type.
 * One MemberPropertyValue carries the input in and the answer out, so a getter may first read
 * fields of it that it then overwrites. Setters report what kind of change they made through
 * mbr_NoteChange. Giving a linked member a new file is the longest path: where media must be kept,
 * the file is read into a copy of the record before the member itself is touched.
 */
#include "player/members/member_props.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "movie/cast/cast_table.h"
#include "movie/file/movie_file.h"
#include "movie/media/bitmap_data.h"
#include "movie/member/linked_media.h"
#include "movie/member/media_data.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "movie/modules/upcalls.h"
#include "movie/records/entry_scope.h"
#include "movie/upcalls.h"
#include "platform/base/log.h"
#include "player/events/member_scripts.h"
#include "player/records/script_env.h"
#include "registry/streams/mem_stream.h"

namespace ruvi {
namespace {

using Code = MemberPropertyCode;
using Flag = MemberInfoFlag;
using Item = MemberInfoItem;

// The script type of every member that is no script.
constexpr int32_t kMemberScriptType = 4;
// No change flags at all: a setter that uses this stores its value and mbr_NoteChange is not
// called.
constexpr uint32_t kUnnoted = 0;

// Everything a getter or setter works on, bundled so that all of them share one signature and fit
// the table. It holds references and lives for one call; value can be written through a const
// Access because only the reference is const.
struct Access {
  StageContext& stage;
  MemberRecord& member;
  Code code;
  MemberPropertyValue& value;

  // Narrows to 32 bits, so an unsigned field of 4294967295 is answered as -1. It returns true so
  // that a getter can end with it.
  bool answer(int64_t integer) const {
    value.integer = static_cast<int32_t>(integer);
    return true;
  }
  // Returns true so that a setter can end with it, or put it after && to note a change only once
  // the step before has succeeded.
  bool noted(uint32_t changes = kChangedProperties) const {
    if (changes != kUnnoted) mbr_NoteChange(&stage, member, changes);
    return true;
  }
};

bool getFromHandler(const Access& a) { return getMediaProperty(&a.stage, a.member, a.code, a.value); }
bool setInHandler(const Access& a) { return setMediaProperty(&a.stage, a.member, a.code, a.value); }

// Field is auto because the fields differ in type: the same template serves the enum in type and
// the number in chunkId.
template <auto Field>
bool getField(const Access& a) {
  return a.answer(static_cast<int64_t>(a.member.*Field));
}

// Notes no change, unlike setFlag. The cast undoes the one in answer: -1 is stored as 4294967295
// and read back as -1.
template <uint32_t MemberRecord::*Field>
bool setField(const Access& a) {
  a.member.*Field = static_cast<uint32_t>(a.value.integer);
  return true;
}

template <Flag Bit>
bool getFlag(const Access& a) {
  return a.answer(a.member.info.flag(Bit));
}

// Any value but 0 sets the flag, so 5 does the same as 1.
template <Flag Bit>
bool setFlag(const Access& a) {
  a.member.info.setFlag(Bit, a.value.integer != 0);
  return a.noted();
}

template <Item Which>
bool getItem(const Access& a) {
  a.value.text = a.member.info.text(Which);
  return true;
}

// The texts of a member's information are shown by no sprite.
template <Item Which, uint32_t Changes = kChangedProperties | kChangedUnseen>
bool setItem(const Access& a) {
  a.member.info.setText(Which, a.value.text);
  return a.noted(Changes);
}

template <Item Which>
bool getTime(const Access& a) {
  return a.answer(memberTime(a.member, Which));
}

// An empty name counts as a failed read, so the caller gets false and not an empty text with true.
bool getName(const Access& a) { return !(a.value.text = mbr_GetName(a.member)).empty(); }

// Neither is shown: a sprite that shows the member is left as it is, and a movie playing in it plays on.
bool setName(const Access& a) {
  mbr_SetName(a.member, a.value.text);
  return a.noted(kChangedProperties | kChangedUnseen);
}

bool setPurgePriority(const Access& a) {
  mbr_SetPurgePriority(a.member, a.value.integer);
  return a.noted(kChangedProperties | kChangedUnseen);
}

// A link can only be taken away here. Writing 0 to a linked member succeeds; writing 1, or writing
// 0 to a member without a link, is refused and changes nothing.
bool unlink(const Access& a) { return a.value.integer == 0 && mbr_IsLinked(a.member) && setFlag<Flag::Linked>(a); }

// Takes the kind of search in start and answers three things: the result of the search in integer,
// the path's style in end and the path in text. It returns true even with an empty path, so a
// caller has to look at integer.
bool getFileName(const Access& a) {
  PathRef path;
  a.value.integer = mbr_ResolveLinkedFile(*a.stage.movie, a.member, path, LinkSearch{a.value.start});
  a.value.end = static_cast<int32_t>(path_GetStyle(path));
  a.value.text = path.empty() ? "" : path_ToString(path);
  return true;
}

// Points the member at its new file and lets the media of the old one go.
void linkTo(StageContext& stage, MemberRecord& member, const PathRef& path, LinkSearch search) {
  mbr_SetLinkedPath(member, path);
  // With LinkSearch::None nobody has looked for the file, so it does not count as found. With the
  // other kinds, relink gets here only after the file was located.
  member.set(kMemberLinkFound, search != LinkSearch::None);
  // The damage that the log named was the old file's: the new one is read afresh, and named if it is damaged too.
  member.damageReported = false;
  // Media and stream both belong to the old file, so both go. The caller then supplies the new
  // stream, by opening it or by taking it from the copy.
  mbr_SendMediaMessage(&stage, member, MediaMessageCode::mmUnload);
  mbr_CloseLinkedStream(member);
}

// The state that a member's media and its link leave in its record.
constexpr uint16_t kMediaStates = kMemberLoaded | kMemberNotReady | kMemberLinkMissing | kMemberLinkFound;

// A bitmap or a sound reads its new file into a copy of itself, which is in no purge list, waiting for a file on a
// server to arrive; null when the file does not arrive whole or does not read, which the log has named.
std::optional<MemberRecord> readNewLink(StageContext& stage, const MemberRecord& member, const PathRef& path,
                                        LinkSearch search) {
  // The unload and the new path in linkTo fall on this copy, so returning nullopt leaves the link
  // and settings in the member's own record as they were.
  MemberRecord copy = member;
  linkTo(stage, copy, path, search);
  mbr_OpenLinkedStream(*stage.movie, copy, true);
  // The lock is a temporary that ends with this condition. It is taken to learn whether the media
  // of the new file can be loaded.
  if (!mbr_EnsureMediaAvailable(*stage.movie, copy) || !MediaLock(&stage, copy)) return std::nullopt;
  return copy;
}

// The member takes the media, the link and the settings of the copy that read its new file.
void takeNewLink(MemberRecord& member, MemberRecord&& read) {
  // The member is out of the purge list while its media are swapped and goes back in as the last
  // step. An early return added between the two would leave it out.
  mbr_UnlinkPurgeList(member);
  member.typeData = std::move(read.typeData);
  member.mediaHandle = std::move(read.mediaHandle);
  member.linkStream = std::move(read.linkStream);
  member.linkCache = std::move(read.linkCache);
  member.linkPathStyle = read.linkPathStyle;
  // The information is taken whole, names and texts included; they are the member's own, since the
  // copy was made from it. Fields not moved here, such as purgePriority and changes, stay the
  // member's.
  member.info = std::move(read.info);
  // Only the four media bits come from the copy. A member with kMemberLinkMissing and some other
  // bit, given a copy with kMemberLoaded, ends with kMemberLoaded and that other bit.
  member.state = (member.state & ~kMediaStates) | (read.state & kMediaStates);
  member.damageReported = read.damageReported;
  mbr_LinkPurgeList(member);
}

// A bitmap given a JPEG remembers the quality that the file was saved at, as one that imports the file does.
void keepFileQuality(StageContext& stage, MemberRecord& member) {
  // Sounds come through here too, and their data may not be read as BitmapData.
  if (member.type != MemberType::Bitmap) return;
  MemberPropertyValue quality{.integer = member.data<BitmapData>().fileQuality};
  // A negative fileQuality leaves the member's setting alone; 0 and above are written to it.
  if (quality.integer >= 0) setMediaProperty(&stage, member, Code::ImageQuality, quality);
}

// Takes the path in text and the kind of search in start, and answers in integer whether the file
// was located. That answer outlasts a failure: 1 with false means that the file was located but a
// later step failed.
bool relink(const Access& a) {
  MemberRecord& member = a.member;
  MovieRecord& movie = *a.stage.movie;
  const LinkSearch search{a.value.start};
  PathRef path;
  // On this return integer still holds what the caller passed in, as no search was made.
  if (!mbr_IsLinked(member) || !path_Set(path, a.value.text)) return false;
  const FileKind kind{askMember(&a.stage, member, MediaMessageCode::mmLinkedFileKind)};
  // LinkSearch::None passes without a look at the disk, so integer becomes 1 even for a file that
  // is not there.
  a.value.integer = search == LinkSearch::None ||
                    mov_LocateFile(movie, nullptr, path, kind, {.prompt = search == LinkSearch::WithPrompt});
  if (!a.value.integer) {
    // As an import of a file that is not there is named, so is a link to one.
    const MovieMemberRef place = plr_CastLibIdToPos(movie, member.ref);
    logLine("{}: the file for member {} of castLib {} was not found, and the member is as it was",
            path_ToShownText(path), place.member, place.castLib);
    return false;
  }
  // A file that does not arrive whole or does not read leaves a bitmap or a sound with the media and the link that it
  // had, as a missing file does. Only media in memory is worth waiting for a server: one that is not takes its link
  // and loads when its file has arrived.
  std::optional<MemberRecord> read;
  const bool keepsMedia = member.type == MemberType::Bitmap || member.type == MemberType::Sound;
  // A loaded bitmap given a URL is read first, and so is an unloaded one given a local path. An
  // unloaded bitmap given a URL skips this and takes its link below.
  if (keepsMedia && (member.has(kMemberLoaded) || !path.isUrl())) {
    read = readNewLink(a.stage, member, path, search);
    if (!read) return false;
  }

  // Sprites are dealt with while the member still has its old media, which the next call lets go.
  spr_RedrawMemberSprites(a.stage, member.ref, kRedrawMemberGone);
  // This time the member itself is unlinked from its old file; readNewLink did so only to its
  // copy. From here on a failure leaves the member with the new link.
  linkTo(a.stage, member, path, search);
  mov_NotifyMovieChange(&a.stage, MovieChange::MemberMedia, member.ref);
  if (read) {
    takeNewLink(member, std::move(*read));
    // Has to follow takeNewLink, because it reads fileQuality from the member's data, which until
    // then are those of the old file.
    keepFileQuality(a.stage, member);
    return a.noted(kChangedProperties | kChangedMedia);
  }

  if (member.type == MemberType::Script && !mbr_SendMediaMessage(&a.stage, member, MediaMessageCode::mmLoad)) {
    return false;
  }
  mbr_OpenLinkedStream(movie, member, true);
  // The change is noted only if the media load.
  return MediaLock(&a.stage, member) && a.noted(kChangedProperties | kChangedMedia);
}

// A button answers 1 whatever its flag says, a bitmap answers its flag, and other types answer 0.
// Only a bitmap can be written.
bool getAutoHilite(const Access& a) {
  return a.answer(a.member.type == MemberType::Button ||
                  (a.member.type == MemberType::Bitmap && a.member.info.flag(Flag::AutoHilite)));
}

bool setAutoHilite(const Access& a) { return a.member.type == MemberType::Bitmap && setFlag<Flag::AutoHilite>(a); }

bool getScriptContext(const Access& a) {
  CastLibRecord* cast = mbr_GetCastLib(a.member);
  const MovieScriptEnv* env = a.stage.movie->scriptEnv;
  // Without a cast or a script environment the answer is 0, and the read still counts as done.
  return a.answer(cast && env ? ensureScriptContext(env->vm(), *cast) : 0);
}

bool getNetStream(const Access& a) {
  Ref<IZunStream2> stream;
  const bool linked = mbr_GetLinkedNetStream(*a.stage.movie, a.member, stream, true);
  a.value.object = stream;
  return linked;
}

bool setNetStream(const Access& a) {
  return mbr_SetLinkedStream(*a.stage.movie, a.member, query<IZunStream2>(a.value.object)) && a.noted();
}

// Media in memory are read there; media that are not are read from their chunk as the caller goes.
bool getMediaStream(const Access& a) {
  Ref<IZunStream> stream;
  // A handle in memory goes before the chunk in the file, so media set through setMediaHandle are
  // what a caller reads.
  if (a.member.mediaHandle) {
    stream = makeRef<CMemStream>(a.member.mediaHandle);
  } else if (const Ref<ChunkFile>& file = mbr_GetCastFile(a.member).file; file && a.member.chunkId) {
    const ChunkIndex chunk = rif_FindChildChunk(*file, kSharedMediaChunk, a.member.chunkId);
    if (chunk == kNoChunk || failed(host_NewChunkStream(*file, chunk, rif_ChunkLength(*file, chunk), stream))) {
      return false;
    }
  } else {
    return false;
  }
  a.value.object = stream;
  // Opened here for either source, so the caller receives a stream that is ready to read. If
  // opening fails, plr_GetMemberProp drops the object again.
  return succeeded(stream->Open(StreamMode::Read, StreamSettings::Random));
}

bool getMediaHandle(const Access& a) {
  const bool read = mbr_LoadMediaHandle(a.member) == ChunkReadStatus::ReadOrAbsent;
  // Taken from the record only after the load, which may have filled it. ReadOrAbsent counts as
  // success, so true can come with an empty handle.
  a.value.handle = a.member.mediaHandle;
  return read;
}

bool setMediaHandle(const Access& a) {
  // The handle is moved on, so the caller must not count on finding it in value afterwards.
  return mbr_SetMediaHandle(&a.stage, a.member, std::move(a.value.handle)) &&
         a.noted(kChangedMedia | kChangedProperties);
}

bool setMediaFormat(const Access& a) {
  return mbr_SetMediaFormatById(a.member, static_cast<uint32_t>(a.value.integer)) && a.noted();
}

// The chunk's code comes in through integer; the status goes out in start, the length in end and
// the bytes in handle. Only Failed makes the read fail, so a caller that gets true still checks
// start.
bool getChunk(const Access& a) {
  const MemberChunk chunk = mbr_ReadChildChunk(a.member, static_cast<FourCC>(a.value.integer));
  a.value.start = static_cast<int32_t>(chunk.status);
  a.value.end = static_cast<int32_t>(chunk.length);
  a.value.handle = chunk.handle;
  return chunk.status != ChunkReadStatus::Failed;
}

bool setHasThumbnail(const Access& a) {
  // Clearing a flag that is already clear succeeds without noting a change. Clearing a set one
  // removes the thumbnail and then notes the change; a value other than 0 only sets the flag.
  if (a.value.integer == 0 && !a.member.info.flag(Flag::Thumbnail)) return true;
  if (a.value.integer == 0) mbr_RemoveThumbnail(a.member);
  return setFlag<Flag::Thumbnail>(a);
}

bool getScriptType(const Access& a) {
  return a.member.type == MemberType::Script ? getFromHandler(a) : a.answer(kMemberScriptType);
}

bool setScriptSyntax(const Access& a) {
  // Only 1 chooses JavaScript. A 2 clears the flag here, where setFlag would set it.
  a.member.info.setFlag(Flag::JavaScript, a.value.integer == 1);
  return a.noted();
}

bool setScriptIndex(const Access& a) {
  mbr_SetScriptIndex(a.member, a.value.integer);
  return a.noted();
}

bool getScriptHandle(const Access& a) {
  a.value.handle = a.member.info.scriptHandle;
  return true;
}

bool setScriptHandle(const Access& a) {
  mbr_SetScriptHandle(a.member, a.value.handle);
  return a.noted();
}

// Not done through setItem, since new text also has to be noted as kChangedScript.
bool setScriptText(const Access& a) {
  mbr_SetScriptText(a.member, a.value.text);
  return a.noted(kChangedProperties | kChangedScript);
}

bool setScriptStyles(const Access& a) {
  // The styles are bytes that merely travel in the text field, so they need not be readable text.
  mbr_SetScriptStyles(a.member, asBytes(a.value.text));
  return a.noted(kChangedProperties | kChangedScript);
}

bool getClassIndex(const Access& a) {
  return (a.member.type == MemberType::Transition || a.member.type == MemberType::Plix) && getFromHandler(a);
}

bool getMediaReady(const Access& a) {
  // The second question is asked only when the member's own media are ready. A 0 is an answer and
  // not a failed read.
  return a.answer(plr_IsMemberMediaReady(*a.stage.movie, a.member, false) &&
                  askMember(&a.stage, a.member, MediaMessageCode::mmDependentsReady));
}

// One code with its two directions. A null pointer refuses that direction, which differs from
// setInHandler, where the member's type decides; a row that names no setter is read-only.
struct CodeRow {
  Code code;
  bool (*get)(const Access&);
  bool (*set)(const Access&) = nullptr;
};

// The first row with a matching code is used, so a code belongs here once. None has a row to be
// refused outright instead of reaching the type's handler. Modified leaves out the host's bit:
// with only kChangedForHost in changes, it answers 0 and ChangedForHost answers 1. Writing either
// of those two notes the change whatever the value is.
constexpr CodeRow kCommonCodes[] = {
    {Code::None, nullptr},
    {Code::Name, &getName, &setName},
    {Code::Type, &getField<&MemberRecord::type>},
    {Code::Loaded, [](const Access& a) { return a.answer(mbr_IsMediaReady(a.member)); }},
    {Code::PurgePriority, &getField<&MemberRecord::purgePriority>, &setPurgePriority},
    {Code::Linked, &getFlag<Flag::Linked>, &unlink},
    {Code::LinkMissing, [](const Access& a) { return a.answer(a.member.has(kMemberLinkMissing)); }},
    {Code::FileName, &getFileName, &relink},
    {Code::AutoHilite, &getAutoHilite, &setAutoHilite},
    {Code::Modified, [](const Access& a) { return a.answer((a.member.changes & ~kChangedForHost) != 0); },
     [](const Access& a) { return a.noted(kChangedProperties | kChangedMedia); }},
    {Code::ChangedForHost, [](const Access& a) { return a.answer((a.member.changes & kChangedForHost) != 0); },
     [](const Access& a) { return a.noted(kChangedForHost); }},
    {Code::CastScriptContext, &getScriptContext, &setInHandler},
    {Code::MediaRevision, &getField<&MemberRecord::mediaRevision>, &setField<&MemberRecord::mediaRevision>},
    {Code::ScriptRevision, &getField<&MemberRecord::scriptRevision>, &setInHandler},
    {Code::LinkedNetStream, &getNetStream, &setNetStream},
    {Code::MediaStream, &getMediaStream, &setInHandler},
    {Code::MediaHandle, &getMediaHandle, &setMediaHandle},
    {Code::MediaFormat, [](const Access& a) { return a.answer(mbr_GetMediaFormatId(a.member)); }, &setMediaFormat},
    {Code::LinkedFileKind,
     [](const Access& a) { return a.answer(askMember(&a.stage, a.member, MediaMessageCode::mmLinkedFileKind)); },
     &setInHandler},
    {Code::ChunkOwnerId, &getField<&MemberRecord::chunkId>, &setInHandler},
    {Code::Chunk, &getChunk, &setInHandler},
    {Code::HostValue, &getField<&MemberRecord::hostValue>, &setField<&MemberRecord::hostValue>},
    {Code::Thumbnail, &getFlag<Flag::Thumbnail>, &setHasThumbnail},
    {Code::AuthoringFlag2, &getFlag<Flag::Authoring2>, &setInHandler},
    {Code::CreationTime, &getTime<Item::CreationTime>, &setInHandler},
    {Code::ModificationTime, &getTime<Item::ModificationTime>, &setInHandler},
    {Code::ModifiedBy, &getItem<Item::ModifiedBy>, &setItem<Item::ModifiedBy>},
    {Code::Comments, &getItem<Item::Comments>, &setItem<Item::Comments>},
    {Code::ScriptType, &getScriptType, &setInHandler},
    {Code::ScriptSyntax, &getFlag<Flag::JavaScript>, &setScriptSyntax},
    {Code::AuthoringData4, &getItem<Item::AuthoringData4>, &setItem<Item::AuthoringData4, kUnnoted>},
    {Code::ScriptIndex, [](const Access& a) { return a.answer(mbr_GetScriptIndex(a.member)); }, &setScriptIndex},
    {Code::ScriptObject, &getScriptHandle, &setScriptHandle},
    {Code::ScriptText, &getItem<Item::ScriptText>, &setScriptText},
    {Code::ScriptStyles, &getItem<Item::ScriptStyles>, &setScriptStyles},
    {Code::CompileFailed, &getFlag<Flag::CompileFailed>, &setFlag<Flag::CompileFailed>},
    {Code::AuthoringFlag3, &getFlag<Flag::Authoring3>, &setFlag<Flag::Authoring3>},
    {Code::AuthoringFlag1, &getFlag<Flag::Authoring1>, &setFlag<Flag::Authoring1>},
    {Code::AuthoringData1, &getItem<Item::AuthoringData1>, &setItem<Item::AuthoringData1>},
    {Code::AuthoringData2, &getItem<Item::AuthoringData2>, &setItem<Item::AuthoringData2, kUnnoted>},
    {Code::AuthoringData3, &getItem<Item::AuthoringData3>, &setItem<Item::AuthoringData3, kUnnoted>},
    {Code::ClassIndex, &getClassIndex},
    {Code::Depth, &getFromHandler},
    {Code::MediaReady, &getMediaReady, &setInHandler},
};

// The pointer to member direction picks get or set from the row, so one lookup serves both.
bool access(MovieContext& context, StageContext* stage, PlayerMemberRef id, Code code, MemberPropertyValue& value,
            bool (*CodeRow::*direction)(const Access&)) {
  static constexpr CodeRow kOfType{Code::None, &getFromHandler, &setInHandler};
  // With no stage given, the movie's own must be there to stand in; this is checked before the
  // scope is entered.
  if (!stage && (!context.movie || !context.movie->stage)) return false;
  // Stays alive until the getter or setter has returned, as the stage handed to it comes from this
  // scope.
  const EntryScope scope(context, stage);
  MemberRecord* member = mbr_FindMember(*context.player, id);
  const auto* row = std::ranges::find(kCommonCodes, code, &CodeRow::code);
  const auto run = (row == std::end(kCommonCodes) ? kOfType : *row).*direction;
  // A missing member or a null direction ends in false before anything is called.
  return member && run && run({scope.stage(), *member, code, value});
}

}  // namespace

bool plr_GetMemberProp(MovieContext& context, StageContext* stage, PlayerMemberRef id, Code code,
                       MemberPropertyValue& value) {
  const bool read = access(context, stage, id, code, value, &CodeRow::get);
  // A getter may have filled part of the value before failing, so it is emptied. This also wipes
  // the caller's inputs, such as start, which must be set again before another try.
  if (!read) value = {};
  return read;
}

bool plr_SetMemberProp(MovieContext& context, StageContext* stage, PlayerMemberRef id, Code code,
                       MemberPropertyValue& value) {
  // The value is not emptied on failure, which lets the answer that relink leaves in integer reach
  // the caller.
  return access(context, stage, id, code, value, &CodeRow::set);
}

// The query carries inputs such as the chunk code in integer or the kind of search in start. A
// failed read gives an empty value, which looks the same as a property that is 0.
MemberPropertyValue getMemberProp(VmContext& vm, PlayerMemberRef id, Code code, MemberPropertyValue query) {
  const MovieScriptEnv* env = envOf(vm);
  return env && plr_GetMemberProp(*env->movieContext, env->movie->stage, id, code, query) ? std::move(query)
                                                                                          : MemberPropertyValue{};
}

// The value is a copy, so what a setter writes back into it is lost and only success or failure is
// returned.
bool setMemberProp(VmContext& vm, PlayerMemberRef id, Code code, MemberPropertyValue value) {
  const MovieScriptEnv* env = envOf(vm);
  return env && plr_SetMemberProp(*env->movieContext, env->movie->stage, id, code, value);
}

}  // namespace ruvi
