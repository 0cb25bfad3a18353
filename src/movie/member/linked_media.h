// Members whose media lies in another file or at a network address, and waiting for media that is still arriving.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "movie/records/member_record.h"
#include "platform/base/result.h"
#include "platform/files/file_kind.h"

namespace ruvi {

struct MovieRecord;
struct PlayerRecord;
struct StageContext;
class BufStream;
struct DecodedImage;

enum class LinkSearch : int32_t { None = 0, WithPrompt = 1, Quietly = 2 };

// Bits of MemberPropertyCode::ClassCapabilities.
constexpr int32_t kAssetLoadsWhileStreaming = 0x4000;
constexpr int32_t kAssetReadsOwnFile = 0x8000;

// Only for linked members.
bool mbr_SetLinkedPath(MemberRecord& member, const PathRef& path);
// A search is made once for each link; its outcome is remembered.
bool mbr_ResolveLinkedFile(MovieRecord& movie, MemberRecord& member, PathRef& path, LinkSearch search);
// Names in the log, once for the member, a linked file that is not where its link says.
void mbr_ReportMissingLinkedFile(MovieRecord& movie, MemberRecord& member);
// A file from a server that ends before its media does, taken in with what it held, is named in the log once.
void mbr_ReportCutShortLinkedFile(MovieRecord& movie, MemberRecord& member);
// A module's member whose asset opens its linked file itself, and says itself what is wrong with the file.
bool mbr_AssetOpensOwnMedia(MemberRecord& member);
PathStyle mbr_GetLinkedPathKind(MovieRecord& movie, MemberRecord& member);
// The linked file, or what has arrived of a network link; null when it cannot be opened.
std::unique_ptr<BufStream> openLinkedFile(MovieRecord& movie, MemberRecord& member);
uint32_t mbr_GetLinkedFileSize(StageContext& stage, MemberRecord& member);

void mbr_OpenLinkedStream(MovieRecord& movie, MemberRecord& member, bool startDownload);
// An error marks the link as missing.
void mbr_CloseLinkedStream(MemberRecord& member, ZunResult error = kOk);
// With `cache`, the stream is ready only once it can name the file that holds its data.
ZunResult mbr_CheckStreamComplete(IZunStream2& stream, Ref<IZunMIOProperties>* cache, bool& ready);
bool mbr_PollLinkedStream(MovieRecord& movie, MemberRecord& member);
// Both answer false unless the member is linked to a network address.
bool mbr_GetLinkedNetStream(MovieRecord& movie, MemberRecord& member, Ref<IZunStream2>& stream, bool open);
bool mbr_SetLinkedStream(MovieRecord& movie, MemberRecord& member, Ref<IZunStream2> stream);

// The network streams that the movie holds: those of its file and its casts while they arrive, and those of its
// members' linked media.
std::vector<Ref<IZunStream2>> mov_GetDownloadList(MovieRecord& movie);

// While a movie waits for a file on a server, every frame and script holds still; a server that sends nothing, or a
// byte now and then, is given up on after this long, and the member stays as it was.
constexpr uint32_t kLongestLinkWait = 10'000;
// Waits for the whole of a file on a server, which no member links to yet, as long as for a linked member's file.
// The stream stays open, at its start, for the member that takes it.
ZunResult mbr_FetchFromServer(PlayerRecord& player, const PathRef& url, Ref<IZunStream2>& stream);

bool mbr_ChunksAvailable(const MemberRecord& member);
// Whether the media could be loaded without waiting. With `force`, a download that has not begun is started.
bool plr_IsMemberMediaReady(MovieRecord& movie, MemberRecord& member, bool force);
// Waits until the media can be loaded; `status` tells why it cannot.
bool mbr_EnsureMediaAvailable(MovieRecord& movie, MemberRecord& member, ZunResult* status = nullptr);

// The bit of the import flags that cuts the white border off an image.
constexpr uint32_t kImportTrimWhiteSpace = 4;

bool mbr_ImportFromFile(StageContext& stage, PlayerMemberRef ref, std::string_view pathText, bool link, uint32_t flags);
// Reads the stream as the file `named` would be read, its extension giving the kind and format.
bool mbr_ImportFromStream(StageContext& stage, PlayerMemberRef ref, Ref<IZunStream> stream, const PathRef& named);
// A movie of 8 bits or less shows every image in the colours of its palette, so an image from a file, imported or
// linked, is read into them. A masked image keeps its own, as its mask makes it one of 32 bits.
bool mbr_FitImageToMovieColors(StageContext& stage, DecodedImage& image);

}  // namespace ruvi
