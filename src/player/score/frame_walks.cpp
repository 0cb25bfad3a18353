// Visiting the members that a range of frames uses: also those inside its film loops and movies, and the masks and
// palettes of its bitmaps. The frames are decoded on the side, so the playhead stays where it is.
#include <unordered_set>

#include "movie/cast/cast_numbers.h"
#include "movie/cast/cast_table.h"
#include "movie/media/bitmap_data.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "movie/records/movie_context.h"
#include "movie/upcalls.h"
#include "stage/members/nested_media.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

// Counts the walks that may be open inside one another, the top one included: depth_ runs from 0
// to 18, and anything nested deeper is passed over without ending the walk.
constexpr int kDeepestWalk = 19;
constexpr int kMaskInk = 9;

// The frames of a movie name casts by position, those of a film loop by the numbers of its own cast.
struct Frames {
  MovieRecord& movie;
  Ref<ScoreData> data;
  const CastLibRecord* loopCast = nullptr;

  // Null for a number of 0 or less. In a film loop the cast number of `ref` means an entry of the
  // loop cast's own `refs`, so it is translated by castref_Get before the player is asked; looked
  // up by position, it could name a member of another cast.
  MemberRecord* member(MovieMemberRef ref) const {
    if (ref.member <= 0) return nullptr;
    if (!loopCast) return mov_GetMember(movie, ref);
    return mbr_FindMember(playerOf(movie), {castref_Get(loopCast->refs, ref.castLib), ref.member});
  }
};

// Its functions answer whether to go on.
class FrameWalk {
 public:
  FrameWalk(bool nested, const FrameMemberVisitor& visitor) : nested_(nested), visitor_(visitor) {}

  // Both ends count. For frames 3 to 5 the reader skips to 2 and reads on while its number is
  // below 5. Data that is null or nested too deep answers true, so that the walk around it
  // continues; false comes only from the visitor.
  bool walk(const Frames& frames, int first, int last, int* reached = nullptr) {
    if (!frames.data || depth_ >= kDeepestWalk) return true;
    ++depth_;
    FrameReader reader(frames.data->frames);
    reader.skipTo(first - 1);
    bool goesOn = true;
    while (goesOn && reader.frameNumber() < last && reader.next()) {
      if (reached) *reached = reader.frameNumber();
      goesOn = walkFrame(frames, reader.frame());
    }
    --depth_;
    return goesOn;
  }

 private:
  // Asking also marks the member as visited, so a second question about the same member answers
  // false. Null and empty members are never marked.
  bool isNew(const MemberRecord* member) {
    return member && member->type != MemberType::Empty && visited_.insert(member).second;
  }

  bool visit(MemberRecord* member) { return !isNew(member) || visitor_(*member); }

  bool walkFrame(const Frames& frames, const FrameBuffer& frame) {
    for (const EffectChannel channel : {kPaletteChannel, kTransitionChannel, kSound1Channel, kSound2Channel}) {
      if (!visit(frames.member(frame[channel].member(effect_field::kMember)))) return false;
    }
    const int count = std::clamp(score_GetDataSpriteCount(*frames.data), 0, kMaxSpriteChannels);
    for (int index = 0; index < count; ++index) {
      if (!plr_WalkSpriteMember(frames, frame[recordOfSprite(index)])) return false;
    }
    return true;
  }

  bool plr_WalkSpriteMember(const Frames& frames, const ChannelRecord& record) {
    const auto kind = static_cast<SpriteKind>(record.get(sprite_field::kType));
    // Shapes are drawn without a member, so their record names nothing to visit.
    if (kind == SpriteKind::Empty || isShapeKind(kind)) return true;
    MemberRecord* member = frames.member(record.member(sprite_field::kMember));
    // The member is marked before its inside is walked, so a film loop that contains itself is not
    // entered again.
    if (isNew(member) && !(visitor_(*member) && walkInside(frames.movie, *member))) return false;
    if (!member || member->type != MemberType::Bitmap) return true;
    PlayerRecord& player = *member->player;
    // The mask of a bitmap is the next member of the same cast: member 12 has its mask in 13. This
    // is looked at even when the bitmap was visited before, since an earlier sprite may have shown
    // it with another ink.
    const PlayerMemberRef mask{member->ref.castLib, static_cast<int16_t>(member->ref.member + 1)};
    if (record.get(sprite_field::kInk) == kMaskInk && !visit(mbr_FindMember(player, mask))) return false;
    PlayerMemberRef palette;
    return !mbr_GetPaletteRef(*member, palette) || palette.member <= 0 || visit(mbr_FindMember(player, palette));
  }

  bool walkInside(MovieRecord& movie, MemberRecord& member) {
    if (!nested_ || (member.type != MemberType::FilmLoop && member.type != MemberType::Movie)) return true;
    // The lock lasts until the nested walk has ended, as the film loop's score is read from the
    // locked data. Media that cannot be locked is passed over.
    const MediaLock lock(movie.stage, member);
    const auto* media = lock ? member.findData<NestedMediaData>() : nullptr;
    if (!media) return true;
    if (member.type == MemberType::FilmLoop) return walk({movie, media->score, mbr_GetCastLib(member)}, 1, INT32_MAX);
    // A reference of its own keeps the linked movie alive while visitors run.
    const std::shared_ptr<MovieRecord> linked = media->linkedMovie;
    return !linked || !linked->stage || walk({*linked, linked->stage->score->data}, 1, INT32_MAX);
  }

  const bool nested_;
  const FrameMemberVisitor& visitor_;
  std::unordered_set<const MemberRecord*> visited_;
  int depth_ = 0;
};

}  // namespace

// Answers the last frame that was read, which is the one where the visitor stopped if it did, or 0
// when none was. Nested walks do not report theirs, so the number is one of this stage's score.
int32_t plr_WalkFramesFromTop(MovieRecord& movie, StageContext& stage, bool nested, int32_t first, int32_t last,
                              const FrameMemberVisitor& visit) {
  int reached = 0;
  if (stage.score) FrameWalk(nested, visit).walk({movie, stage.score->data}, std::max(first, 1), last, &reached);
  return reached;
}

}  // namespace ruvi
