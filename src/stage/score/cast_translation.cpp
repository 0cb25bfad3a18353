/*
 * Replaces the castLib numbers in a score's member references, both in channel records and in the
 * behaviours of spans. Frames go through `translateFrame`, with a map looked up from the film loop
 * for the current frame, or with the caller's map for the stored ones. Registration walks the same
 * references but hands their numbers to the cast and leaves the score unchanged.
 */
#include "stage/score/cast_translation.h"

#include "movie/cast/cast_lib.h"
#include "stage/score/span_table.h"

namespace ruvi {
namespace {

// Built-in palettes and transitions, and the commands in sound channels, belong to no cast.
bool namesMember(const ChannelRecord& record, int channel) {
  if (channel >= kEffectChannelCount) return record.get(sprite_field::kType) != 0;
  // The tempo record keeps half of its span number in these bytes, which would pass for a member.
  // Built-in palettes and transitions have negative numbers and fail the test.
  return channel != kTempoChannel && record.get(effect_field::kMemberNumber) > 0;
}

ChannelField memberFieldOf(int channel) {
  return channel >= kEffectChannelCount ? sprite_field::kMember : effect_field::kMember;
}

MovieMemberRef translated(MovieMemberRef ref, const CastLibNumberMap& map) {
  cast_MapMemberRef(ref.castLib, ref.member, map);
  return ref;
}

void translateFrame(FrameBuffer& frame, const CastLibNumberMap& map) {
  for (int channel = 0; channel < std::ssize(frame); ++channel) {
    ChannelRecord& record = frame[channel];
    if (!namesMember(record, channel)) continue;
    const MovieMemberRef stored = record.member(memberFieldOf(channel));
    const MovieMemberRef ref = translated(stored, map);
    record.setMember(memberFieldOf(channel), ref);
    // A sprite whose member maps to nothing is emptied. One that named no member before keeps its
    // type.
    if (channel >= kEffectChannelCount && ref.isNull() && !stored.isNull()) record.set(sprite_field::kType, 0);
  }
}

std::optional<CastLibNumberMap> filmLoopMapOf(const ScoreRecord& score) {
  const auto [movie, castLib] = score.filmLoop;
  CastLibRecord* cast = movie ? cast_GetCastLib(*score.player, static_cast<int16_t>(castLib)) : nullptr;
  // Without a movie or a cast there is no map, and the callers leave the references as they are.
  if (!cast) return std::nullopt;
  return cast_GetCastLibNumberMap(*cast, CastLibMapKind::StoredToMovie, *movie);
}

}  // namespace

void score_MapFrameCastLibs(ScoreRecord& score) {
  if (const auto map = filmLoopMapOf(score)) translateFrame(score.head.current, *map);
}

MovieMemberRef span_GetBehaviorRefMapped(const ScoreRecord& score, SpanItem item, int index) {
  const MovieMemberRef ref = score.data ? span_GetBehaviorRef(*score.data, item, index) : MovieMemberRef{};
  const auto map = filmLoopMapOf(score);
  return map ? translated(ref, *map) : ref;
}

void score_TranslateCastLibs(ScoreData& data, const CastLibNumberMap& map) {
  // Each stored record is a delta on the frame before, so the frames are decoded, edited and
  // encoded again rather than patched.
  rewriteFrames(data.frames, [&map](FrameBuffer& frame) { translateFrame(frame, map); });
  span_VisitBehaviors(data, [&map](MovieMemberRef& script) { script = translated(script, map); });
}

void score_RegisterCastLibsUsed(const ScoreData& data, CastLibRecord& cast) {
  const auto note = [&cast](MovieMemberRef ref) {
    if (ref.castLib > 0) cast_TranslateCastLibNumber(cast, ref.castLib);
  };
  for (FrameReader reader(data.frames); reader.next();) {
    for (int channel = 0; channel < kMaxFrameChannels; ++channel) {
      const ChannelRecord& record = reader.frame()[channel];
      if (namesMember(record, channel)) note(record.member(memberFieldOf(channel)));
    }
  }
  span_VisitBehaviors(data, note);
}

}  // namespace ruvi
