#include "movie/member/linked_media.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "container/file_access.h"
#include "interfaces/module/transfers.h"
#include "movie/cast/cast_lib.h"
#include "movie/cast/cast_table.h"
#include "movie/file/movie_file.h"
#include "movie/file/net_wait.h"
#include "movie/member/media_data.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "movie/member/type_services.h"
#include "movie/records/player_record.h"
#include "movie/trace_log.h"
#include "movie/upcalls.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/files/files.h"
#include "registry/dictionary.h"
#include "registry/keys.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

bool assetCan(MemberRecord& member, int32_t capabilities) {
  MemberPropertyValue value;
  return member.type == MemberType::Plix &&
         getMediaProperty(nullptr, member, MemberPropertyCode::ClassCapabilities, value) &&
         (value.integer & capabilities) == capabilities;
}

bool loadsProgressively(MemberRecord& member) {
  return member.type == MemberType::Movie || assetCan(member, kAssetLoadsWhileStreaming);
}

bool isLinkedToNetwork(MovieRecord& movie, MemberRecord& member) {
  return mbr_IsLinked(member) && mbr_GetLinkedPathKind(movie, member) == PathStyle::Url;
}

void startLinkDownload(MovieRecord& movie, MemberRecord& member) {
  int64_t position = 0;
  if (member.linkStream->GetPos(position) != kErrStreamNotOpen) return;
  bool ready = false;
  ZunResult result = member.linkStream->Open(StreamMode::Read, StreamSettings::Random);
  if (!failed(result)) result = mbr_CheckStreamComplete(*member.linkStream, &member.linkCache, ready);
  if (failed(result)) return mbr_CloseLinkedStream(member, result);
  if (!ready) trace_MemberEvent(*movie.stage, member, MemberTraceEvent::DownloadStarted);
}

// Names the file and the member in the log, once, with what became of it.
void reportLink(MovieRecord& movie, MemberRecord& member, std::string_view outcome) {
  if (std::exchange(member.damageReported, true)) return;
  PathRef file;
  mbr_ResolveLinkedFile(movie, member, file, LinkSearch::None);
  const std::string_view name = mbr_GetName(member);
  logLine("{}: the media of member {} of castLib {}{} {}", path_ToShownText(file), member.ref.member,
          plr_CastLibIdToPos(movie, member.ref).castLib, name.empty() ? "" : fmt::format(" \"{}\"", name), outcome);
}

// A transfer that fails leaves the member without its media as a damaged file does. One that never began, as a server
// that does not have the file or cannot be reached, is told apart from one cut short or reset on the way, since the
// author mends the one at the address and the other at the server.
void reportFailedTransfer(MovieRecord& movie, MemberRecord& member, ZunResult failure) {
  const bool begun = failure == kErrTransferIncomplete || failure == kErrConnectionLost;
  const std::string_view why = transferFailureText(failure);
  reportLink(movie, member,
             begun || why.empty() ? std::string("did not arrive whole")
                                  : fmt::format("did not come from its server: {}", why));
}

void reportSlowTransfer(MovieRecord& movie, MemberRecord& member) {
  int64_t arrived = 0;
  int64_t total = 0;
  IZunStream2& stream = *member.linkStream;
  const bool counted = succeeded(stream.GetCurrentLength(arrived));
  const bool promised = succeeded(stream.GetEnd(total)) && total > 0;
  const std::string sent = !counted || arrived == 0 ? "none of it had come"
                           : promised               ? fmt::format("{} of its {} bytes had come", arrived, total)
                                                    : fmt::format("{} bytes of it had come", arrived);
  reportLink(movie, member,
             fmt::format("was not waited for longer than {} seconds: {}", kLongestLinkWait / 1000, sent));
}

// An error closes the link.
ZunResult pollLink(MovieRecord& movie, MemberRecord& member, bool& ready) {
  const bool needsFile = member.type == MemberType::DigitalVideo || member.type == MemberType::Plix;
  const bool allowed = path_IsStreamUrlAllowed(*member.linkStream);
  const ZunResult result =
      allowed ? mbr_CheckStreamComplete(*member.linkStream, needsFile ? &member.linkCache : nullptr, ready)
              : kErrFileNotFound;
  if (failed(result)) mbr_CloseLinkedStream(member, result);
  if (failed(result) && allowed) reportFailedTransfer(movie, member, result);
  return result;
}

// `check` answers kOk when the wait is over, and kErrDataNotAvailable while it is not.
template <class Check>
ZunResult waitFor(PlayerRecord& player, Check check) {
  NetWait wait(player);
  ZunResult result = check();
  while (result == kErrDataNotAvailable && wait.next()) result = check();
  const ZunResult network = wait.finish();
  return result == kErrDataNotAvailable && failed(network) ? network : result;
}

ZunResult waitForLink(MovieRecord& movie, MemberRecord& member) {
  if (member.has(kMemberLinkMissing)) return kErrInternal;
  if (mbr_AssetOpensOwnMedia(member)) return MediaLock(movie.stage, member) ? kOk : kErrDataNotAvailable;
  mbr_OpenLinkedStream(movie, member, true);
  if (!member.linkStream) return member.has(kMemberLinkMissing) ? kErrInternal : kErrDataNotAvailable;

  const bool progressive = loadsProgressively(member);
  const uint32_t begun = time_Milliseconds();
  return waitFor(*member.player, [&]() -> ZunResult {
    if (!member.linkStream) return kErrInternal;
    if (progressive) return MediaLock(movie.stage, member) || !member.has(kMemberNotReady) ? kOk : kErrDataNotAvailable;
    bool ready = false;
    const ZunResult result = pollLink(movie, member, ready);
    if (failed(result) || ready) return result;
    // The transfer goes on, and the member takes the file when a later look finds it arrived.
    if (time_Milliseconds() - begun < kLongestLinkWait) return kErrDataNotAvailable;
    reportSlowTransfer(movie, member);
    return kErrWaitCancelled;
  });
}

bool networkLinkIsReady(MovieRecord& movie, MemberRecord& member, bool force) {
  if (mbr_AssetOpensOwnMedia(member)) return true;
  if (force || !member.linkStream) mbr_OpenLinkedStream(movie, member, force);
  if (!member.linkStream) return false;
  if (!loadsProgressively(member)) return mbr_PollLinkedStream(movie, member);
  if (member.type == MemberType::Movie && !member.has(kMemberLoaded)) {
    // A transfer that failed ends the link, once, as for media that loads whole; else each look would start the movie
    // over from its server.
    bool arrived = false;
    if (failed(pollLink(movie, member, arrived))) return false;
    // A movie that is still arriving loads on at each look, and the look that finds it loaded is what tells the sprite
    // that shows it to begin it: nothing else loads it again.
    if (member.has(kMemberNotReady)) {
      const MediaLock lock(movie.stage, member);
    }
  }
  return !member.has(kMemberNotReady);
}

}  // namespace

ZunResult mbr_FetchFromServer(PlayerRecord& player, const PathRef& url, Ref<IZunStream2>& stream) {
  stream = newUrlStream(url);
  if (!stream) return kErrFileNotFound;
  if (const ZunResult opened = stream->Open(StreamMode::Read, StreamSettings::Random); failed(opened)) return opened;
  const uint32_t begun = time_Milliseconds();
  const ZunResult result = waitFor(player, [&]() -> ZunResult {
    if (!path_IsStreamUrlAllowed(*stream)) return kErrFileNotFound;
    bool ready = false;
    const ZunResult polled = mbr_CheckStreamComplete(*stream, nullptr, ready);
    if (failed(polled) || ready) return polled;
    return time_Milliseconds() - begun < kLongestLinkWait ? kErrDataNotAvailable : kErrWaitCancelled;
  });
  // A network that has nothing more to do for a stream that has not come gives it up too.
  return result == kErrDataNotAvailable ? kErrWaitCancelled : result;
}

bool mbr_AssetOpensOwnMedia(MemberRecord& member) {
  return assetCan(member, kAssetLoadsWhileStreaming | kAssetReadsOwnFile);
}

bool mbr_SetLinkedPath(MemberRecord& member, const PathRef& path) {
  if (!mbr_IsLinked(member)) return false;
  member.info.setCountedText(MemberInfoItem::LinkedFolder, path_ToString(path_GetFolder(path)));
  // A server may answer by the query, so an address keeps it with its last name, and the slash before it: to a server
  // "thumbs/?id=3" is not "thumbs?id=3".
  const bool slashed = path.isUrl() && path.endsInSeparator && !path.components.empty();
  member.info.setCountedText(MemberInfoItem::LinkedFileName,
                             path_GetLeafName(path) + (slashed ? "/" : "") + path.query);
  member.linkPathStyle = static_cast<int32_t>(path_GetStyle(path));
  member.clear(kMemberLinkMissing);
  return true;
}

bool mbr_ResolveLinkedFile(MovieRecord& movie, MemberRecord& member, PathRef& path, LinkSearch search) {
  path = {};
  const std::string_view name = member.info.countedText(MemberInfoItem::LinkedFileName);
  if (!mbr_IsLinked(member) || name.empty()) return false;
  path_Set(path, member.info.countedText(MemberInfoItem::LinkedFolder), static_cast<PathStyle>(member.linkPathStyle));
  // In an address a "?" or "#" begins its query, where on a disk it is a letter of the name.
  const size_t query = path.isUrl() ? name.find_first_of("?#") : name.npos;
  if (query > 0) path_Combine(path, name.substr(0, query));
  if (query != name.npos) path.query = name.substr(query);
  if (search == LinkSearch::None) return true;
  if (member.has(kMemberLinkMissing | kMemberLinkFound)) return !member.has(kMemberLinkMissing);

  const auto kind = static_cast<FileKind>(askMember(movie.stage, member, MediaMessageCode::mmLinkedFileKind));
  const bool found =
      mov_LocateFile(movie, mbr_GetCastLib(member), path, kind, {.prompt = search == LinkSearch::WithPrompt});
  if (found) mbr_SetLinkedPath(member, path);
  member.set(found ? kMemberLinkFound : kMemberLinkMissing);
  // A member whose file is gone plays without its media, a sound silent, so the log names the file, once, as it names
  // a damaged one. A module's asset names the files it opens itself.
  if (!found && !mbr_AssetOpensOwnMedia(member)) mbr_ReportMissingLinkedFile(movie, member);
  return found;
}

void mbr_ReportMissingLinkedFile(MovieRecord& movie, MemberRecord& member) {
  reportLink(movie, member, "is missing: its file was not found");
}

void mbr_ReportCutShortLinkedFile(MovieRecord& movie, MemberRecord& member) {
  reportLink(movie, member, "is cut short: the member holds what the file held");
}

// A second search, which may ask where the file is, is for a file on the disk: an address that the first could not
// reach was refused by the user, who would only be asked the same again.
PathStyle mbr_GetLinkedPathKind(MovieRecord& movie, MemberRecord& member) {
  PathRef path;
  if (mbr_IsLinked(member) && !member.has(kMemberLinkMissing | kMemberLinkFound) &&
      !mbr_ResolveLinkedFile(movie, member, path, LinkSearch::Quietly) &&
      static_cast<PathStyle>(member.linkPathStyle) != PathStyle::Url) {
    member.clear(kMemberLinkMissing);
    mbr_ResolveLinkedFile(movie, member, path, LinkSearch::WithPrompt);
  }
  return static_cast<PathStyle>(member.linkPathStyle);
}

std::unique_ptr<BufStream> openLinkedFile(MovieRecord& movie, MemberRecord& member) {
  PathRef path;
  if (!mbr_ResolveLinkedFile(movie, member, path, LinkSearch::WithPrompt)) return nullptr;
  if (path_GetStyle(path) != PathStyle::Url) {
    std::unique_ptr<BufStream> file = strm_OpenFile(path, StreamAccess::Read);
    // The search found the file once and keeps that answer, so one taken away since is found gone only here.
    if (!file && !mbr_AssetOpensOwnMedia(member)) mbr_ReportMissingLinkedFile(movie, member);
    return file;
  }
  if (!member.linkStream || failed(member.linkStream->SetPos(0))) return nullptr;
  return strm_OpenComponentStream(member.linkStream, StreamAccess::Read);
}

uint32_t mbr_GetLinkedFileSize(StageContext& stage, MemberRecord& member) {
  const auto file = openLinkedFile(*stage.movie, member);
  return file ? static_cast<uint32_t>(file->length()) : 0;
}

void mbr_OpenLinkedStream(MovieRecord& movie, MemberRecord& member, bool startDownload) {
  if (!member.linkStream) {
    PathRef path;
    if (mbr_IsMediaReady(member) || !mbr_IsLinked(member) || mbr_AssetOpensOwnMedia(member) ||
        !mbr_ResolveLinkedFile(movie, member, path, LinkSearch::WithPrompt) || path_GetStyle(path) != PathStyle::Url) {
      return;
    }
    member.linkStream = newUrlStream(path);
    member.linkCache = nullptr;
  }
  if (startDownload && member.linkStream) startLinkDownload(movie, member);
}

void mbr_CloseLinkedStream(MemberRecord& member, ZunResult error) {
  member.linkStream = nullptr;
  member.linkCache = nullptr;
  if (error != kOk) member.set(kMemberLinkMissing);
}

ZunResult mbr_CheckStreamComplete(IZunStream2& stream, Ref<IZunMIOProperties>* cache, bool& ready) {
  ZunResult result = strm_ReadAheadStatus(stream, ready);
  if (!ready || !cache) return result;
  if (!*cache) result = stream.GetProperties(*cache);
  std::string file;
  if (*cache) result = (*cache)->Get(key::kMioNetStreamCacheFile, file);
  ready = result == kOk;
  // The file gets its name a moment after the last byte, when the download is committed.
  return result == kErrDataNotAvailable || result == kErrKeyNotFound ? kOk : result;
}

bool mbr_PollLinkedStream(MovieRecord& movie, MemberRecord& member) {
  bool ready = false;
  return member.linkStream && !failed(pollLink(movie, member, ready)) && ready;
}

bool mbr_GetLinkedNetStream(MovieRecord& movie, MemberRecord& member, Ref<IZunStream2>& stream, bool open) {
  if (!isLinkedToNetwork(movie, member)) return false;
  if (open) mbr_OpenLinkedStream(movie, member, false);
  stream = member.linkStream;
  return true;
}

bool mbr_SetLinkedStream(MovieRecord& movie, MemberRecord& member, Ref<IZunStream2> stream) {
  if (!isLinkedToNetwork(movie, member)) return false;
  mbr_CloseLinkedStream(member);
  member.linkStream = std::move(stream);
  return true;
}

std::vector<Ref<IZunStream2>> mov_GetDownloadList(MovieRecord& movie) {
  std::vector<Ref<IZunStream2>> downloads;
  const auto addFile = [&](FileAccess* file) {
    if (file && file->netStream()) downloads.push_back(rif_GetNetStream(*file));
  };
  addFile(movie.download.get());
  for (const auto& entry : movie.casts) {
    CastLibRecord* const cast = mov_GetCastLib(movie, entry->position);
    if (!cast) continue;
    addFile(cast->download.get());
    forEachMember(*cast, [&](MemberRecord& member) {
      if (member.linkStream) downloads.push_back(member.linkStream);
      return true;
    });
  }
  return downloads;
}

bool mbr_ChunksAvailable(const MemberRecord& member) {
  const Ref<ChunkFile>& file = mbr_GetCastFile(member).file;
  if (!file || !rif_IsStreaming(*file)) return true;
  return std::ranges::all_of(storedChunksOf(member),
                             [&](const KeyEntry& key) { return rif_ChunkArrived(*file, key.chunk); });
}

bool plr_IsMemberMediaReady(MovieRecord& movie, MemberRecord& member, bool force) {
  if (!mbr_IsMediaReady(member)) {
    const bool arrived = !mbr_IsLinked(member)
                             ? mbr_ChunksAvailable(member)
                             : !isLinkedToNetwork(movie, member) || networkLinkIsReady(movie, member, force);
    if (!arrived) return false;
  }
  return member.type != MemberType::Plix || plx_GetMediaReady(movie.stage, member);
}

bool mbr_EnsureMediaAvailable(MovieRecord& movie, MemberRecord& member, ZunResult* status) {
  ZunResult result = kOk;
  if (!mbr_IsMediaReady(member) && isLinkedToNetwork(movie, member)) {
    result = waitForLink(movie, member);
  } else if (!mbr_IsMediaReady(member) && !mbr_IsLinked(member)) {
    result = waitFor(*member.player, [&] { return mbr_ChunksAvailable(member) ? kOk : kErrDataNotAvailable; });
  }
  if (status) *status = result;
  return result == kOk;
}

}  // namespace ruvi
