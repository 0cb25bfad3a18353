// A save builds a whole new container beside the open one, and changes the movie only once that is on the disk.

#include <algorithm>
#include <unordered_map>

#include "movie/cast/cast_lib.h"
#include "movie/cast/cast_table.h"
#include "movie/file/cast_reader.h"
#include "movie/file/movie_file.h"
#include "movie/file/stored_score.h"
#include "movie/file/stored_texts.h"
#include "movie/member/linked_media.h"
#include "movie/member/media_data.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "movie/records/movie_versions.h"
#include "movie/records/player_record.h"
#include "movie/upcalls.h"
#include "platform/files/files.h"

namespace ruvi {
namespace {

// The chunks of a movie or cast that a save writes from memory. Any others are carried over as they are.
constexpr FourCC kRewrittenChunks[] = {
    kConfigChunk,   kOldConfigChunk, kFileInfoChunk,      kCastListChunk,         kLoadListChunk,  kTilesChunk,
    kPlixListChunk, kScoreChunk,     kLabelsChunk,        kChannelNamesChunk,     kFontSubstChunk, kMemberTableChunk,
    kCastRefsChunk, kFontMapChunk,   kScriptContextChunk, kOldScriptContextChunk,
};

// The version in the config decides whether text is converted on reading, so it has to change
// together with the contents that a save writes.
MovieConfig asCurrent(MovieConfig config) {
  config.fileVersion = config.authoringVersion = kCurrentFileVersion;
  config.platform = MovieConfig{}.platform;
  return config;
}

// Links are whole paths; the folder that the file was saved in lets a search follow them when all of it has moved.
void setSearchBase(MovieInfoList& info, const PathRef& file) {
  // With no owner given, the folder is stored as a whole path.
  info.setCountedText(MovieInfoItem::SearchBase, storedPathText(path_GetFolder(file), {}));
}

// Brings a link up to date while the old search base can still find it.
void refreshLink(MovieRecord& movie, MemberRecord& member) {
  if (!mbr_IsLinked(member) || member.has(kMemberLinkMissing)) return;
  PathRef path;
  mbr_ResolveLinkedFile(movie, member, path, LinkSearch::Quietly);
  // A search that finds nothing does not stop the save, and it must not leave the link marked as
  // missing either.
  member.clear(kMemberLinkMissing);
}

// Fills the new container from the records and notes in memberChunks_ and casts_ what it wrote.
// The members' chunk ids still refer to the old file until commit(), so a failed save can drop the
// writer and go on with the old container. One writer serves one save, and `path` must outlive it
// because only a reference is held.
class FileWriter {
 public:
  FileWriter(MovieRecord& movie, ChunkFile& file, const PathRef& path) : movie_(movie), file_(file), path_(path) {}

  bool writeMovie() {
    writeHeader(movie_.config, movie_.info);
    add(kCastListChunk, kFileOwner, writeCastList(castList()));
    add(kTilesChunk, kFileOwner, writeTiles(movie_.tiles));
    if (!movie_.plixList.entries.empty()) add(kPlixListChunk, kFileOwner, writePlixList(movie_.plixList));
    if (!movie_.loadList.empty()) add(kLoadListChunk, kFileOwner, writeLoadList(movie_.loadList));
    // The exceptions matter even where nothing new is written: a list that has become empty gets
    // no chunk, and its old one must not come back.
    carryOver(movie_.file.file.get(), kFileOwner, kFileOwner, kRewrittenChunks);

    const std::optional<Bytes> score = storedScoreOf(movie_);
    if (!score) return false;
    add(kScoreChunk, kFileOwner, *score);
    if (!addWritten(kLabelsChunk, &mov_WriteFrameLabels) || !addWritten(kChannelNamesChunk, &mov_WriteChannelNames) ||
        !addWritten(kFontSubstChunk, &font_GetSubstMapText)) {
      return false;
    }
    // Media is laid out in the order in which it is written.
    for (const MovieMemberRef ref : movie_.loadList) {
      MemberRecord* member = mov_GetMember(movie_, ref);
      // A reference in the load list may no longer lead to a member, and members of external casts
      // belong to other files. What is written here is skipped when its cast's turn comes.
      if (member && mbr_GetCastLib(*member)->movie == &movie_ && !writeMember(*member)) return false;
    }
    for (int16_t position = 1; position <= movie_.castCount(); ++position) {
      CastLibRecord& cast = *mov_GetCastLib(movie_, position);
      // The owner must be the id that castList stored for this cast, since readers find its chunks
      // by it.
      if (cast.internal && !writeCast(cast, cast.ownerId)) return false;
    }
    return true;
  }

  bool writeCastFile(CastLibRecord& cast) {
    MovieConfig config = cast.config;
    config.firstMember = cast_GetFirstMemberNumber(cast);
    config.lastMember = cast_GetLastMemberNumber(cast);
    MovieInfoList info;
    // The info is taken from the cast's present file so that it survives the save. An internal
    // cast or an unreadable chunk gives the defaults.
    if (cast.file.file) readOptionalChunk(*cast.file.file, kFileInfoChunk, kFileOwner, &readFileInfo, info);
    writeHeader(config, info);
    // Alone in its file, the cast is owned by kFileOwner, whatever its id was in the movie.
    return writeCast(cast, kFileOwner);
  }

  // Makes what was written belong to the new file.
  void commit() {
    for (const auto& [member, chunk] : memberChunks_) {
      // The new ids are valid only in the new container, so the caller must adopt the file right
      // after this.
      member->chunkId = chunk;
      member->changes &= kChangedForHost;
      member->clear(kMemberQueued);
    }
    for (CastLibRecord* cast : casts_) {
      cast->modified = false;
      // writeMedia looks at this config to decide whether text needs converting, so the next save
      // does not convert again.
      cast->config = asCurrent(cast->config);
    }
  }

 private:
  void add(FourCC code, int32_t owner, Bytes data) {
    // Empty data means that there is nothing to store, and no chunk is made.
    if (!data.empty()) addChildChunk(file_, code, owner, std::move(data));
  }

  template <class Write>
  bool addWritten(FourCC code, int32_t owner, Write write) {
    std::optional<Bytes> data = captureStream(write);
    if (data) add(code, owner, std::move(*data));
    // False only when writing failed; having nothing to write is a success.
    return data.has_value();
  }

  bool addWritten(FourCC code, bool (*write)(MovieRecord&, BufStream*, uint32_t&)) {
    uint32_t length = 0;
    return addWritten(code, kFileOwner, [&](BufStream& out) { return write(movie_, &out, length); });
  }

  void carryOver(const ChunkFile* from, int32_t oldOwner, int32_t owner, std::span<const FourCC> except) {
    if (!from) return;
    for (const KeyEntry& key : keysOfOwner(from->keys, oldOwner)) {
      // A cast can share kFileOwner with the movie, so this may run twice for the same owner. The
      // second test keeps chunks that are already in the new file from being keyed again.
      if (std::ranges::count(except, key.code) || rif_FindChildChunk(file_, key.code, owner) != kNoChunk) continue;
      keyChunk(file_, borrowChunk(file_, *from, key.chunk), owner);
    }
  }

  // The info is a copy: the record must keep its old search base until the save is done, because
  // refreshLink still searches by it.
  void writeHeader(const MovieConfig& config, MovieInfoList info) {
    setSearchBase(info, path_);
    add(kConfigChunk, kFileOwner, writeMovieConfig(asCurrent(config)));
    add(kFileInfoChunk, kFileOwner, writeFileInfo(info));
  }

  StoredCastRef storedRefOf(int16_t id) const {
    const CastLibRecord* cast = cast_GetCastLib(playerOf(movie_), id);
    if (!cast) return {};
    // An external cast is stored with owner 0 and a path relative to the file being written, the
    // form that addStoredCast tells apart.
    return cast->internal ? StoredCastRef{cast->ownerId, {}} : StoredCastRef{0, storedPathText(cast->path, path_)};
  }

  std::vector<StoredCastEntry> castList() const {
    std::vector<StoredCastEntry> list;
    for (const auto& entry : movie_.casts) list.push_back({storedRefOf(entry->castLib), entry->loadMode, entry->name});
    return list;
  }

  // Chunks of the media that is in memory; `kinds` receives the kinds that this speaks for.
  bool writeResidentMedia(MemberRecord& member, ChunkIndex owner, std::vector<FourCC>& kinds) {
    kinds = mbr_ListChunkTypes(member, false);
    for (const FourCC code : kinds) {
      // A linked member's media stays in its own file. The kind remains in `kinds`, though, so an
      // old embedded copy is not carried over either.
      if (code != kSharedMediaChunk && mbr_IsLinked(member)) continue;
      std::optional<Bytes> data = mbr_TransferChunk(movie_, member, code, false);
      if (!data) return false;
      add(code, owner, std::move(*data));
    }
    return true;
  }

  bool writeMedia(MemberRecord& member, ChunkIndex owner) {
    // Old files store text in other character sets, so their media passes through its handler.
    const bool old = mov_GetProductVersion(mbr_GetCastLib(member)->config) < kProductWithUtf8;
    const bool convert = old && (member.type == MemberType::Field || member.type == MemberType::Button);
    // Media goes out from memory only when it has never been stored or has changed since.
    // Everything else can come straight from the old file.
    const bool changed = member.has(kMemberLoaded) && (member.chunkId == 0 || (member.changes & kChangedMedia));
    std::vector<FourCC> written;
    if (changed || convert) {
      // Text that needs converting comes this way even if the member was not loaded, so the lock
      // must succeed before its chunks are taken.
      const MediaLock lock(movie_.stage, member);
      if (!lock || !writeResidentMedia(member, owner, written)) return false;
    }
    // An unchanged member has an empty `written` and keeps all its chunks. For a changed one only
    // the kinds that its handler did not list are carried over, so media that was removed stays
    // removed.
    if (member.chunkId) carryOver(mbr_GetCastFile(member).file.get(), member.chunkId, owner, written);
    return true;
  }

  bool writeMember(MemberRecord& member) {
    // Members from the load list come by again with their cast, and must not be stored twice.
    if (member.type == MemberType::Empty || memberChunks_.contains(&member)) return true;
    refreshLink(movie_, member);
    // The chunk is reserved before it has contents, because the media written next is keyed to its
    // index. The member's own record is built last.
    const ChunkIndex chunk = memberChunks_[&member] = rif_AddChunk(file_, kMemberChunk);
    const Ref<MemHandle> record = writeMedia(member, chunk) ? mbr_BuildMemberChunk(movie_, member) : nullptr;
    return record && rif_WriteChunk(file_, chunk, record) == ChunkError::None;
  }

  bool writeScripts(const CastLibRecord& cast, int32_t owner) {
    if (!cast.scriptContext) return true;
    const ChunkIndex chunk = rif_AddChunk(file_, kScriptContextChunk);
    keyChunk(file_, chunk, owner);
    return evt_WriteScriptContext(movie_.scriptEnv, cast.scriptContext, file_, chunk);
  }

  // Writing members can add fonts and references to other casts, so those come after them.
  bool writeCast(CastLibRecord& cast, int32_t owner) {
    casts_.push_back(&cast);
    std::vector<StoredMemberSlot> table;
    const bool written = forEachMember(cast, [&](MemberRecord& member) {
      if (!writeMember(member)) return false;
      // The lookup also finds members that the load list wrote earlier. Empty members are kept
      // out, as looking them up would add them to memberChunks_ and so to the commit.
      if (member.type != MemberType::Empty) table.push_back({member.ref.member, memberChunks_[&member]});
      return true;
    });
    if (!written) return false;
    add(kMemberTableChunk, owner, writeMemberTable(table));

    std::vector<StoredCastRef> refs;
    // A cast that no longer exists still gets an empty entry, so the others keep their places in
    // the list.
    for (const int16_t id : cast.refs.castLibs) refs.push_back(storedRefOf(id));
    if (!refs.empty()) add(kCastRefsChunk, owner, writeCastRefs(refs));
    // The chunks move from the id that the cast had in its old file to its owner in the new one.
    carryOver(cast_GetFile(cast).file.get(), cast.ownerId, owner, kRewrittenChunks);

    const CastEntry* entry = plr_GetCastLibAtPosition(movie_, mov_FindCastEntry(movie_, cast.number));
    const auto writeFonts = [&](BufStream& out) {
      uint32_t length = 0;
      return font_WriteFmapChunk(cast, out, entry ? entry->fontMap.get() : nullptr, length);
    };
    return addWritten(kFontMapChunk, owner, writeFonts) && writeScripts(cast, owner);
  }

  MovieRecord& movie_;
  ChunkFile& file_;
  const PathRef& path_;
  std::unordered_map<MemberRecord*, ChunkIndex> memberChunks_;
  std::vector<CastLibRecord*> casts_;
};

void adoptFile(ChunkFileRef& holder, ChunkFileRef& saved) {
  rif_CloseSharedChunkFile(holder);
  // Leaves `saved` empty, so that closing it at the end of the save does not close the adopted
  // file.
  holder = std::exchange(saved, {});
}

void finishMovieSave(MovieRecord& movie, ChunkFileRef& saved, const PathRef& path) {
  adoptFile(movie.file, saved);
  setSearchBase(movie.info, path);
  movie.path = path;
  movie.hasFile = true;
  movie.openMode = 0;
  movie.modified = movie.configChanged = false;
  movie.config = asCurrent(movie.config);
  // Derived from the config, so it follows the change of version above.
  movie.productVersion = mov_GetProductVersion(movie.config);
}

}  // namespace

Ref<MemHandle> mbr_BuildMemberChunk(MovieRecord& movie, MemberRecord& member) {
  std::optional<Bytes> typeData = writeTypeData(movie.stage, member, false);
  if (!typeData) return nullptr;
  return makeRef<MemHandle>(
      writeStoredMember({member.type, static_cast<uint8_t>(member.purgePriority),
                         static_cast<uint8_t>(member.linkPathStyle), member.info, std::move(*typeData)}));
}

bool mov_SaveMovieFile(MovieRecord& movie, CastLibRecord* cast, const PathRef* path) {
  PlayerRecord& player = playerOf(movie);
  // Saving an internal cast without a path therefore saves the whole movie.
  if (cast && cast->internal && !path) cast = nullptr;  // its own file is the movie's
  const PathRef target = path ? path_MakeAbsolute(*path) : cast ? cast->path : movie.path;
  const ChunkFileRef& own = cast ? cast->file : movie.file;
  // Read-only access matters only when writing back to the same file; a movie opened that way can
  // still be saved elsewhere.
  const bool readOnly = !path && own.file && own.access != ChunkAccess::ReadWrite;
  // A movie in the middle of loading, or a cast that is not loaded, is refused because the file
  // would lack whatever has not been read yet.
  if (target.empty() || readOnly || (cast && !cast->loaded) || (!cast && movie.loadStep != LoadStep::None)) {
    reportFileError(player, PlayerError::WriteFailed, target);
    return false;
  }
  // Recording and edits by hand are brought to an end first, so that the writer finds them in the
  // score and the members.
  if (!cast) evt_EndScoreRecordingOnSave(movie.scriptEnv);
  if (movie.stage) stage_HandEditsToMembers(*movie.stage);

  ChunkFileRef saved;
  ChunkFileStatus status = rif_CreateSharedChunkFile(player, saved, target);
  if (status != ChunkFileStatus::Done) {
    reportFileError(player, PlayerError::WriteFailed, target);
    return false;
  }
  // The movie's file and every file that its media writes beside it (a linked 3D member's world) take their places
  // together, once all of them are written.
  FileSaveGroup files;
  FileWriter writer(movie, *saved.file, target);
  status = (cast ? writer.writeCastFile(*cast) : writer.writeMovie()) ? rif_SaveChunkFileRef(saved)
                                                                      : ChunkFileStatus::Failed;
  if (status == ChunkFileStatus::Done && !files.commit()) status = ChunkFileStatus::Failed;
  if (status != ChunkFileStatus::Done) {
    reportFileError(player, status == ChunkFileStatus::NoRoom ? PlayerError::DiskFull : PlayerError::WriteFailed,
                    target);
  } else if (!cast) {
    // The chunk ids and the file that they refer to change together, and only after everything is
    // on the disk.
    writer.commit();
    finishMovieSave(movie, saved, target);
  } else if (!cast->internal) {
    writer.commit();
    adoptFile(cast->file, saved);
    cast->searchBase = path_GetFolder(target);
    // The movie stores the paths of its external casts, so a cast that has moved leaves the movie
    // itself to be saved.
    if (!path_Equal(std::exchange(cast->path, target), target)) movie.modified = true;
  }
  // Closes the new file when nobody has adopted it: after a failure, or when an internal cast was
  // only copied out.
  rif_CloseSharedChunkFile(saved);
  return status == ChunkFileStatus::Done;
}

bool mov_SaveMovie(MovieRecord& movie, const PathRef* path, bool saveCasts) {
  bool saved = mov_SaveMovieFile(movie, nullptr, path);
  for (int16_t position = 1; saveCasts && position <= movie.castCount(); ++position) {
    CastLibRecord& cast = *mov_GetCastLib(movie, position);
    // A failure does not keep the remaining casts from being saved, but the result stays false.
    if (!cast.internal && cast.modified) saved &= mov_SaveMovieFile(movie, &cast, nullptr);
  }
  return saved;
}

}  // namespace ruvi
