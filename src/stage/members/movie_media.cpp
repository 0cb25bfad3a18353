// The media messages of movie members, whose media is a whole movie loaded from its own file.

#include "container/file_access.h"
#include "movie/file/movie_file.h"
#include "movie/member/linked_media.h"
#include "movie/preloading.h"
#include "platform/files/file_kind.h"
#include "stage/members/nested_media.h"
#include "stage/stage_context.h"
#include "stage/upcalls.h"

namespace ruvi {
namespace {

using enum MediaMessageCode;

constexpr int32_t kOpenReadOnly = 1;

std::shared_ptr<MovieRecord> newLinkedMovie(MovieContext& context) {
  const auto dispose = [](MovieRecord* done) {
    plr_DisposeMovieRecord(*done, nullptr);
    delete done;
  };
  const std::shared_ptr<MovieRecord> movie(new MovieRecord, dispose);
  return mov_NewMovieRecord(context, *movie, false) ? movie : nullptr;
}

// A movie that is still arriving leaves the member not ready, and its load goes on at the next attempt.
bool load(MediaMessage& message, NestedMediaData& data) {
  MemberRecord& member = *message.member;
  if (member.has(kMemberLoaded)) return true;
  if (!message.stage) return false;
  MovieRecord& host = *message.stage->movie;
  LoadResult result = LoadResult::Done;
  if (PathRef path; mbr_ResolveLinkedFile(host, member, path, LinkSearch::WithPrompt)) {
    if (!data.linkedMovie) data.linkedMovie = newLinkedMovie(*host.context);
    // The movie on a server is read from the member's own download of it: asked for again, an address with a query,
    // whose reply is never kept, would be fetched twice.
    // Its download begins here if nothing began it, as when a script links the member to the movie.
    if (path.isUrl()) mbr_OpenLinkedStream(host, member, true);
    int64_t position = 0;
    Ref<FileAccess> arriving;
    if (member.linkStream && member.linkStream->GetPos(position) != kErrStreamNotOpen)
      arriving = newStreamFileAccess(member.linkStream);
    // Without preloading, a movie that links to itself is only loaded as deeply as it is shown.
    result = data.linkedMovie
                 ? mov_LoadMovie(*data.linkedMovie->stage, path, kOpenReadOnly, kLoadSkipPreload, std::move(arriving))
                 : LoadResult::Failed;
  }
  if (result == LoadResult::Failed) data.linkedMovie = nullptr;
  if (result == LoadResult::Done && data.linkedMovie) data.rect = data.linkedMovie->config.stageRect;
  member.set(kMemberNotReady, result == LoadResult::StillStreaming);
  member.set(kMemberLoaded, result == LoadResult::Done);
  return result != LoadResult::Failed;
}

}  // namespace

bool mbr_MovieMedia(MediaMessage& message) {
  MemberRecord& member = *message.member;
  NestedMediaData& data = member.data<NestedMediaData>();
  switch (message.code) {
    case mmImport:  // loading tells the member its size
    case mmLoad: return load(message, data);
    case mmDuplicate:
    case mmUnload:
      data.linkedMovie = nullptr;
      member.clear(kMemberLoaded | kMemberNotReady);
      return true;
    case mmReadChunk: return true;
    case mmLinkedFileKind: message.answer = static_cast<int32_t>(FileKind::Movie); return true;
    case mmSpriteKind: message.answer = static_cast<int32_t>(SpriteKind::Movie); return true;
    case mmDependentsReady: {
      ZunResult status = kOk;
      message.answer = !member.has(kMemberNotReady) &&
                       (!data.linkedMovie || mov_FramesReady(*data.linkedMovie, 1, 1, false, false, status));
      return true;
    }
    default: return handleTimedMessage(message, data);
  }
}

}  // namespace ruvi
