/*
 * Opens, shares, creates and saves the chunk files that movies and casts hold, and opens streams
 * over their chunks. The player's openContainers list is the shared state: opening looks there
 * first and raises a use count, closing lowers it, and the entry goes with its last user. Local
 * files open in one step, while network files may take several attempts over one download. A
 * created container stays private until it is saved, and only then can later opens of its path
 * find it. The many error codes of the layers below are folded into ChunkFileStatus on the way
 * out.
 */
#include "movie/file/chunk_file_ref.h"

#include <fmt/format.h>

#include <algorithm>

#include "container/chunk_buf_stream.h"
#include "movie/file/net_wait.h"
#include "movie/records/player_record.h"
#include "platform/base/error_word.h"
#include "platform/files/file_kind.h"
#include "platform/files/files.h"

namespace ruvi {
namespace {

using enum ChunkFileStatus;

constexpr ZunResult kErrStreamReadFailed = 0x80040057;

ChunkFileStatus statusOfNetworkResult(ZunResult result) {
  switch (result) {
    case kErrOutOfMemory: return ComponentNoMemory;
    case kErrFileNotFound:
    case kErrStreamAlreadyOpen: return NotFound;
    case kErrEndOfStream:
    case kErrStreamReadFailed: return ReadError;
    case kErrStreamFull: return NoRoom;
    case kErrWaitCancelled: return Cancelled;
    default: return NetworkError;
  }
}

// A movie changes its container's maps as it plays, so each gets its own.
bool isShareable(const PathRef& path) {
  return !path.isUrl() && !file_IsOfKind(FileKind::Movie, path) && !file_IsOfKind(FileKind::CompressedMovie, path);
}

// Looks by container and not by path, since several entries can have the same path when they are
// not shareable.
auto findEntry(PlayerRecord& player, const ChunkFile* file) {
  return std::ranges::find_if(player.openContainers, [&](const OpenContainer& entry) { return entry.file == file; });
}

// At most one entry for a path is shareable at a time: openOrShare adds one only when this finds
// none, and saving withdraws the one that it replaces.
OpenContainer* findShared(PlayerRecord& player, const PathRef& path) {
  for (OpenContainer& entry : player.openContainers) {
    if (entry.shareable && path_Equal(entry.path, path)) return &entry;
  }
  return nullptr;
}

ChunkFileStatus openLocal(const PathRef& path, Ref<ChunkFile>& file) {
  ChunkError error = ChunkError::None;
  const Ref<FileAccess> access = openLocalFileAccess(path_ToNative(path_MakeAbsolute(path)), error);
  return chunkFileStatusOf(access ? rif_OpenChunkFile(access, file) : error);
}

ChunkFileStatus openDownload(const PathRef& url, Ref<FileAccess>& download, Ref<ChunkFile>& file) {
  // An earlier attempt may have left its stream here; then the transfer goes on and no second one
  // is started.
  if (!download) {
    const Ref<IZunStream2> stream = newUrlStream(url);
    if (!stream) return NetworkError;
    const ZunResult opened = stream->Open(StreamMode::Read, StreamSettings::Random);
    if (failed(opened)) return statusOfNetworkResult(opened);
    download = newStreamFileAccess(stream);
  }
  if (IZunStream2* stream = download->netStream()) {
    bool complete = false;
    if (const ZunResult result = strm_ReadAheadStatus(*stream, complete); failed(result))
      return statusOfNetworkResult(result);
    // Checked on every attempt, after the stream's status is known and before the container is
    // opened. An address that is not allowed looks like a missing file to the caller.
    if (!path_IsStreamUrlAllowed(*stream)) return NotFound;
  }
  return chunkFileStatusOf(rif_OpenChunkFile(download, file));
}

ChunkFileStatus openFromNetwork(PlayerRecord& player, const PathRef& url, const ChunkOpenOptions& options,
                                Ref<ChunkFile>& file) {
  Ref<FileAccess> ownDownload;
  // A caller that passes no download gets a local one, which is dropped on return, so its next
  // call starts from the beginning.
  Ref<FileAccess>& download = options.download ? *options.download : ownDownload;
  NetWait wait(player);
  ChunkFileStatus status = openDownload(url, download, file);
  while (status == StillArriving && options.wait && wait.next()) status = openDownload(url, download, file);
  const ZunResult network = wait.finish();
  // A file that is still arriving after the wait has failed will not get further by trying again,
  // so the network's reason replaces StillArriving. Any other status stands.
  return status == StillArriving && failed(network) ? statusOfNetworkResult(network) : status;
}

ChunkFileStatus openOrShare(PlayerRecord& player, ChunkFileRef& ref, const PathRef& path,
                            const ChunkOpenOptions& options) {
  if (path.empty()) return Failed;
  if (OpenContainer* shared = findShared(player, path)) {
    // A container that was opened read-only cannot serve someone who wants to write. The other way
    // round is fine: a reader shares a writable container, and its own `ref.access` still says
    // ReadOnly.
    if (ref.access == ChunkAccess::ReadWrite && shared->access == ChunkAccess::ReadOnly) return CannotOpen;
    ++shared->useCount;
    ref.file = shared->file;
    return Done;
  }
  const ChunkFileStatus status =
      path.isUrl() ? openFromNetwork(player, path, options, ref.file) : openLocal(path, ref.file);
  // Entries start with a use count of 1 for this opener, so a second opener of a shareable file
  // makes it 2. Files that are not shareable get an entry as well, because closing and saving look
  // them up.
  if (status == Done) player.openContainers.push_back({path, isShareable(path), ref.file, ref.access});
  return status;
}

// Why a chunk stream did not open, from what the stream posted.
ChunkFileStatus statusOfStreamError(ErrorWord code) {
  switch (code) {
    case ErrorWord::NoMemory: return NoMemory;
    case ErrorWord::NotFound: return NotFound;
    case ErrorWord::EndOfData: return ReadError;
    case ErrorWord::StillArriving: return StillArriving;
    case ErrorWord::Absent: return MapError;
    default: return Failed;
  }
}

ChunkStream openChunkStream(ChunkFile& file, ChunkIndex chunk, uint32_t length, StreamAccess access) {
  // The code of this open alone; one that was waiting to be taken is kept.
  const ErrorWord earlier = err_Take();
  std::unique_ptr<BufStream> stream = rif_NewChunkBufStream(file, chunk, length, access);
  const ErrorWord posted = err_Take();
  err_Post(earlier);
  if (!stream) return {.status = statusOfStreamError(posted)};
  return {Done, length, std::move(stream)};
}

}  // namespace

ChunkFileStatus chunkFileStatusOf(ChunkError error) {
  switch (error) {
    case ChunkError::None: return Done;
    case ChunkError::NotFound: return NotFound;
    case ChunkError::Locked:
    case ChunkError::Busy: return CannotOpen;
    case ChunkError::Io:
    case ChunkError::EndOfFile: return ReadError;
    case ChunkError::DiskFull:
    case ChunkError::NoRoom: return NoRoom;
    case ChunkError::NotAContainer: return NotAContainer;
    case ChunkError::BadIndex:
    case ChunkError::FreeChunk:
    case ChunkError::BadMap:
    case ChunkError::EndOfData:
    case ChunkError::Damaged: return MapError;
    case ChunkError::NewerVersion: return NewerVersion;
    case ChunkError::NoMemory: return NoMemory;
    case ChunkError::NoDecompressor: return NoDecompressor;
    case ChunkError::StillArriving: return StillArriving;
    default: return Failed;
  }
}

// The access has to be in `ref` before openOrShare runs, which compares it with that of a shared
// entry. After a failure `ref` keeps only the status and can be used for another attempt; a `ref`
// that still holds a file is left untouched.
ChunkFileStatus rif_OpenSharedChunkFile(PlayerRecord& player, ChunkFileRef& ref, const PathRef& path,
                                        const ChunkOpenOptions& options) {
  if (ref.file) return NotFound;
  const bool readOnly = options.readOnly || path.isUrl() || file_IsLocked(path);
  ref = {.player = &player, .access = readOnly ? ChunkAccess::ReadOnly : ChunkAccess::ReadWrite};
  const ChunkFileStatus status = openOrShare(player, ref, path, options);
  if (status != Done) ref = {.status = status};
  return status;
}

// Does no harm on an empty reference. With two users the count goes from 2 to 1 and the entry
// stays; the second close brings it to 0 and erases it.
void rif_CloseSharedChunkFile(ChunkFileRef& ref) {
  if (ref.file) {
    const auto entry = findEntry(*ref.player, ref.file.get());
    if (entry != ref.player->openContainers.end() && --entry->useCount == 0) ref.player->openContainers.erase(entry);
  }
  ref = {};
}

ChunkFileStatus rif_CreateSharedChunkFile(PlayerRecord& player, ChunkFileRef& ref, const PathRef& path,
                                          ContainerTarget target) {
  if (ref.file) return NotFound;
  // With New, a file that exists is a mismatch, and with Existing one that is missing. An empty
  // path skips this test and gets CannotOpen below.
  if (target != ContainerTarget::Either && !path.empty() &&
      file_Exists(path) != (target == ContainerTarget::Existing)) {
    return ExistenceMismatch;
  }
  if (path.empty() || path.isUrl() || (file_Exists(path) && file_IsLocked(path))) return CannotOpen;
  ref = {&player, rif_CreateChunkFile(), ChunkAccess::ReadWrite};
  // Not shareable yet, because until it is saved the file at that path, if there is one, has other
  // contents than this container.
  player.openContainers.push_back({path, false, ref.file, ref.access});
  return Done;
}

ChunkFileStatus rif_SaveChunkFileRef(ChunkFileRef& ref) {
  if (!ref.file || ref.access != ChunkAccess::ReadWrite) return CannotOpen;
  OpenContainer& entry = *findEntry(*ref.player, ref.file.get());
  const ChunkError error = rif_SaveChunkFile(*ref.file, path_ToNative(path_MakeAbsolute(entry.path)));
  if (error != ChunkError::None) return chunkFileStatusOf(error);
  // Whoever still has the replaced file open goes on reading that, alone.
  if (OpenContainer* replaced = findShared(*ref.player, entry.path)) replaced->shareable = false;
  entry.shareable = isShareable(entry.path);
  return Done;
}

std::optional<Bytes> captureStream(const std::function<bool(BufStream&)>& write) {
  const auto out = strm_NewMemory();
  // The flush comes before the bytes are taken, so that what the stream still buffers is included.
  if (!write(*out) || !out->flush()) return std::nullopt;
  return std::move(out->handle()->bytes());
}

ChunkStream rif_OpenChunkStream(ChunkFile& file, ChunkIndex chunk) {
  const uint32_t length = rif_ChunkLength(file, chunk);
  return openChunkStream(file, chunk, length, StreamAccess::Read);
}

ChunkStream rif_OpenChunkWriteStream(ChunkFile& file, ChunkIndex chunk, uint32_t length) {
  return openChunkStream(file, chunk, length, StreamAccess::Write);
}

ChunkStream rif_OpenChildChunkStream(const ChunkFileRef& ref, FourCC code, int32_t owner) {
  // Without an open file the default ChunkStream is returned, whose status is MapError, the same
  // one that stands for an absent chunk.
  return ref.file ? rif_OpenChunkStream(*ref.file, rif_FindChildChunk(*ref.file, code, owner)) : ChunkStream{};
}

uint32_t rif_GetChildChunkLength(const ChunkFileRef& ref, FourCC code, int32_t owner) {
  return ref.file ? rif_ChunkLength(*ref.file, rif_FindChildChunk(*ref.file, code, owner)) : 0;
}

void rif_ReportChunkError(PlayerRecord& player, ChunkFileStatus status, FourCC code, int32_t owner) {
  err_SetPlayerError(player, status == MapError ? PlayerError::DamagedData : PlayerError::ReadFailed,
                     fmt::format("chunk '{}' of owner {}", fourCCText(code), owner));
}

}  // namespace ruvi
