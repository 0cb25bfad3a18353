// The media messages of film loops.

#include <set>

#include "movie/cast/cast_lib.h"
#include "movie/member/media_blob.h"
#include "movie/member/media_data.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "movie/member/type_services.h"
#include "movie/movie_settings.h"
#include "movie/preloading.h"
#include "stage/members/nested_media.h"
#include "stage/score/cast_translation.h"
#include "stage/score/score_chunk.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

using enum MediaMessageCode;

constexpr FourCC kLoopScoreChunk = fourCC("SCKQ");

NestedMediaData& dataOf(const MediaMessage& message) { return message.member->data<NestedMediaData>(); }
// Null when the message comes without a stage, so callers test it before they need the movie.
MovieRecord* movieOf(const MediaMessage& message) { return message.stage ? message.stage->movie : nullptr; }

// The translation runs on a copy because the score passed in may be shared. Without a cast the
// copy comes back with its numbers unchanged.
Ref<ScoreData> translated(const ScoreData& score, CastLibRecord* cast, CastLibMapKind kind, MovieRecord* movie) {
  const Ref<ScoreData> copy = score_CopyData(score);
  if (cast) score_TranslateCastLibs(*copy, {cast, kind, movie});
  return copy;
}

// A blob names casts by their positions in the movie, as the movie's own score does.
bool readScore(MediaMessage& message, BufStream& in, uint32_t length, bool blobForm) {
  MovieRecord* movie = movieOf(message);
  CastLibRecord* cast = mbr_GetCastLib(*message.member);
  // The member's own chunk is loaded with its cast at hand. A blob is loaded with none, and its
  // numbers are turned from movie positions into stored ones afterwards. If the load fails, or
  // there is no movie, the previous score stays in place.
  Ref<ScoreData> score = movie ? score_LoadChunk(in, length, *movie, false, blobForm ? nullptr : cast) : nullptr;
  if (!score) return false;
  dataOf(message).score = blobForm ? translated(*score, cast, CastLibMapKind::MovieToStored, movie) : score;
  return true;
}

bool load(MediaMessage& message) {
  if (message.member->has(kMemberLoaded)) return true;
  const MemberChunk chunk = mbr_ReadChildChunk(*message.member, kLoopScoreChunk);
  if (chunk.status != ChunkReadStatus::ReadOrAbsent) return false;
  // A member without a score chunk is no error: it gets an empty score and counts as loaded.
  if (chunk.length == 0) {
    dataOf(message).score = score_NewEmptyData();
  } else if (!readScore(message, *chunk.stream, chunk.length, false)) {
    return false;
  }
  // Set only after success, so a load that failed is tried again at the next message.
  message.member->set(kMemberLoaded);
  return true;
}

// The lock covers only the time it takes to fetch the score; the returned Ref keeps the data alive
// after that. No empty score is made when the lock fails, so the result can be null and callers
// check for it.
Ref<ScoreData> loadedScore(MediaMessage& message) {
  const MediaLock lock(message.stage, *message.member);
  if (lock && !dataOf(message).score) dataOf(message).score = score_NewEmptyData();
  return dataOf(message).score;
}

bool writeScore(MediaMessage& message) {
  if (message.chunkKind != kLoopScoreChunk) return mbr_HandleCommonMessage(message);
  MovieRecord* movie = movieOf(message);
  Ref<ScoreData> score = movie ? loadedScore(message) : nullptr;
  if (!score) return false;
  // The reverse of what reading a blob does: stored numbers become movie positions in a copy, and
  // the member keeps its own numbering.
  if (message.blobForm)
    score = translated(*score, mbr_GetCastLib(*message.member), CastLibMapKind::StoredToMovie, movie);
  const std::optional<uint32_t> length = score_WriteChunk(*score, message.stream, *movie);
  if (!length) mbr_SetError(*message.member, PlayerError::WriteFailed);
  message.length = length.value_or(0);
  return length.has_value();
}

// Moves the loop to another cast's numbering in two steps, since a stored number means something
// only beside the refs of its cast. Say the source refs give stored castLib 2 the player's id 5:
// the first step turns 2 into 5, the second turns 5 into the number the member's present cast has
// for it.
bool rebind(MediaMessage& message) {
  const Ref<ScoreData> score = loadedScore(message);
  if (!score) return false;
  // A temporary cast that carries just the refs of the source, which is what the numbers in the
  // score still go by.
  CastLibRecord source{.player = message.member->player, .refs = *message.sourceCasts};
  const Ref<ScoreData> rebound = translated(*score, &source, CastLibMapKind::StoredToPlayer, movieOf(message));
  // Translating in place is allowed here because `rebound` is a fresh copy that nobody else holds
  // yet.
  score_TranslateCastLibs(*rebound,
                          {mbr_GetCastLib(*message.member), CastLibMapKind::PlayerToStored, movieOf(message)});
  dataOf(message).score = rebound;
  message.member->changes |= kChangedMedia;
  return true;
}

// The score of a loop travels as the score of a movie does.
MediaStatus exchangeScore(MediaMessage& message) {
  MediaRequest& request = *message.request;
  MovieRecord* movie = movieOf(message);
  if (request.label != MediaLabel::Score) return MediaStatus::LabelNotServed;
  if (request.format != MediaFormat::ZunHandle) return MediaStatus::FormatNotServed;
  if (!movie) return MediaStatus::Failed;
  if (message.code == mmGetMedia) {
    // A separate request fetches the media of the whole member, and only its data is handed back,
    // so the caller's label and format stay as they were.
    MediaRequest whole;
    const MediaStatus status = mbr_GetMediaData(*movie, *message.member, whole, false);
    request.data = whole.data;
    return status;
  }
  const Ref<ScoreData> score = mov_ReadFilmLoopBlob(*movie, request.data);
  if (!score) return MediaStatus::ConversionFailed;
  // The old score is replaced only once the blob has been read, so a failed conversion leaves the
  // loop unchanged.
  dataOf(message).score = translated(*score, mbr_GetCastLib(*message.member), CastLibMapKind::MovieToStored, movie);
  return MediaStatus::Done;
}

// The members of the loop's sprites and sounds.
std::vector<MemberRecord*> membersUsed(const MemberRecord& loop, const ScoreData& score) {
  // A set, because a sprite usually keeps its member over many frames: each distinct member is
  // then looked up once.
  std::set<uint32_t> refs;
  const int records = recordOfSprite(score_CountUsedChannels(score.frames));
  for (FrameReader reader(score.frames); reader.next();) {
    const FrameBuffer& frame = reader.frame();
    // The two sound channels are read apart from the sprites, as their records keep the member in
    // a different field.
    for (const int channel : {kSound1Channel, kSound2Channel})
      refs.insert(frame[channel].member(effect_field::kMember).packed());
    // The upper bound is capped so that the index stays within the frame buffer even if the score
    // counts more channels.
    for (int index = recordOfSprite(0); index < std::min(records, kMaxFrameChannels); ++index) {
      refs.insert(frame[index].member(sprite_field::kMember).packed());
    }
  }
  std::vector<MemberRecord*> members;
  for (const uint32_t packed : refs) {
    const auto stored = MovieMemberRef::fromPacked(packed);
    // The frames hold stored castLib numbers, which the refs of the loop's own cast turn into the
    // player's ids.
    const int16_t castLib = castref_Get(mbr_GetCastLib(loop)->refs, stored.castLib);
    // A member number of 0 or less names no member. Such refs, and those whose member is gone or
    // empty, are left out.
    MemberRecord* member = stored.member > 0 ? mbr_FindMember(*loop.player, {castLib, stored.member}) : nullptr;
    if (member && member->type != MemberType::Empty) members.push_back(member);
  }
  return members;
}

// Puts `ask` to the members the loop uses, stopping at the first that answers false. The flag
// guards against endless recursion: if loop A contains A, asking A leads back here, the inner call
// finds the flag set and answers true, and the result rests on the other members.
bool holdsForDependents(MediaMessage& message, bool (*ask)(MovieRecord&, MemberRecord&)) {
  if (dataOf(message).askingDependents || !message.stage) return true;
  const Ref<ScoreData> score = loadedScore(message);
  if (!score) return false;
  dataOf(message).askingDependents = true;
  const bool holds = std::ranges::all_of(membersUsed(*message.member, *score),
                                         [&](MemberRecord* member) { return ask(*message.stage->movie, *member); });
  dataOf(message).askingDependents = false;
  return holds;
}

}  // namespace

void mbr_SetFilmLoopFrame(MemberRecord& member, const GfxRect& rect) { member.data<NestedMediaData>().rect = rect; }

// Cases that return are settled here. Those that break leave their answer in the message and still
// go through the handler shared by timed media, as do unknown codes.
bool mbr_FilmLoopMedia(MediaMessage& message) {
  NestedMediaData& data = dataOf(message);
  switch (message.code) {
    // Nothing to do: a score is replaced and not edited in place, so duplicates may share it.
    case mmDuplicate: return true;
    case mmRebind: return rebind(message);
    case mmLoad: return load(message);
    case mmUnload:
      data.score = nullptr;
      // The flag must go together with the score, since loading returns at once while it is set.
      message.member->clear(kMemberLoaded);
      return true;
    case mmReadChunk:
      // Chunks of other kinds are accepted without being read.
      return message.chunkKind != kLoopScoreChunk ||
             readScore(message, *message.stream, message.length, message.blobForm);
    case mmWriteChunk: return writeScore(message);
    case mmSpriteKind: message.answer = static_cast<int32_t>(SpriteKind::FilmLoop); return true;
    case mmGetMedia:
    case mmSetMedia: message.status = exchangeScore(message); return true;
    case mmDependentsReady: message.answer = holdsForDependents(message, &mov_IsMemberReadyToShow); return true;
    case mmSaveDependents: message.answer = holdsForDependents(message, &mov_AddToLoadList); return true;
    case mmCreate: data.score = score_NewEmptyData(); break;
    case mmMemorySize: message.answer = data.score ? static_cast<int32_t>(data.score->frames.records.size()) : 0; break;
    case mmStoredSize:
      message.answer = static_cast<int32_t>(memberChunkLength(*message.member, kLoopScoreChunk));
      break;
    case mmCountChunkKinds: message.answer = 1; break;
    case mmListChunkKinds: message.chunkKinds->push_back(kLoopScoreChunk); break;
    default: break;
  }
  return handleTimedMessage(message, data);
}

}  // namespace ruvi
