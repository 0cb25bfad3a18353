// A movie without scripts whose members are made in code, for looking at its sprites and its stage's image.
#pragma once

#include <initializer_list>
#include <utility>

#include "movie/cast/cast_table.h"
#include "movie/media/bitmap_data.h"
#include "movie/member/member_store.h"
#include "stage/cycle/frame_advance.h"
#include "stage/members/nested_media.h"
#include "stage/movie_state.h"
#include "stage/score/cast_translation.h"
#include "stage/view/placement.h"
#include "stage/view/presentation.h"
#include "support/score_builder.h"
#include "support/test_player.h"

namespace ruvi {

using FieldValues = std::initializer_list<std::pair<ChannelField, int32_t>>;

// In black on white, unless the values say otherwise.
inline ChannelRecord spriteAt(int member, GfxPoint loc, FieldValues values = {}) {
  ChannelRecord record = spriteRecord(member, loc.x);
  record.set(sprite_field::kLocV, loc.y);
  record.set(sprite_field::kForeColor, UINT8_MAX);
  // Applied last, so these values can replace any set above, the location included.
  for (const auto& [field, value] : values) record.set(field, value);
  return record;
}

// One list of sprites for each frame.
inline Ref<ScoreData> scoreOf(const std::vector<std::vector<ChannelRecord>>& frames) {
  return buildScore(static_cast<int>(frames.size()), [&](int number, FrameBuffer& frame) {
    // Frame numbers start at 1 and the lists at 0. The copy checks no bounds, so a list must fit
    // in the frame's sprite records.
    std::ranges::copy(frames[number - 1], frame.begin() + recordOfSprite(0));
  });
}

// A player whose cast and score are filled by the test. Members go into the first cast under the
// numbers that the sprite records name; then play or show attaches a score and draws it, and the
// image can be read. Members should be added before the score that shows them is played.
class SpriteStage : public TestPlayer {
 public:
  SpriteStage(int width, int height, ColorRecord color) {
    movie().config.stageRect = {0, 0, width, height};
    stage_SetRect(stage(), movie().config.stageRect, false);
    stage_SetStageColor(movie(), view(), color);
  }

  PlayerMemberRef refOf(int number) { return plr_CastLibPosToId(movie(), {1, static_cast<int16_t>(number)}); }

  MemberRecord& add(int number, MemberType type, std::any media = {}) {
    mbr_CreateMember(&stage(), player(), refOf(number), type, {.media = std::move(media)});
    return *mbr_FindMember(player(), refOf(number));
  }

  // Registered at its top left.
  BitmapData& addBitmap(int number, const Ref<Pixmap>& image) {
    BitmapData& data = add(number, MemberType::Bitmap, image).data<BitmapData>();
    // Sets the flags outright, so alpha is used exactly when the image has it and no other flag
    // stays.
    data.flags = image->hasAlpha() ? kBitmapUsesAlpha : 0;
    setBitmapImage(data, image);
    data.regPoint = {};
    return data;
  }

  NestedMediaData& addFilmLoop(int number, const GfxRect& rect, Ref<ScoreData> score) {
    MemberRecord& member = add(number, MemberType::FilmLoop);
    member.set(kMemberLoaded);
    NestedMediaData& data = member.data<NestedMediaData>();
    data.rect = rect;
    // The score is written with the movie's cast numbers, which are translated here to the stored
    // kind, as seen from the member's own cast. This must come before the move below, which gives
    // the score away.
    score_TranslateCastLibs(*score, {mbr_GetCastLib(member), CastLibMapKind::MovieToStored, &movie()});
    data.score = std::move(score);
    return data;
  }

  // Shows frame 1 of a score that loops.
  void play(Ref<ScoreData> score) {
    stage_AttachScore(stage(), std::move(score), 0, false);
    stage_SetLoop(stage(), true);
    plr_SetMovieLatch(movie(), true);
    plr_SetMovieLatchValue(movie(), 1);
    stage_InvalidateAll(stage());
    step();
  }
  // A score of a single frame, so stepping on has no other frame to show.
  void show(const std::vector<ChannelRecord>& sprites) { play(scoreOf({sprites})); }
  void step() {
    stage_NextFrame(stage());
    redraw();
  }
  // Draws without moving to another frame, so a change made directly to a sprite or member can be
  // looked at where the movie stands.
  void redraw() { stage_Update(stage(), kUpdateRedraw); }

  StageView& view() { return *stage().view; }
  // Channels count from 1: sprite(1) is the first element, and 0 would fall before it.
  SpriteRecord& sprite(int channel) { return stage().sprites[channel - 1]; }
  // What the last update drew. pixel() reads it by 32-bit rows, so the port's pixmap must have
  // that depth.
  Pixmap& image() { return *view().updates.port->pixmap(); }
  // As 0xRRGGBB.
  uint32_t pixel(int x, int y) { return image().row32(y)[x] & 0xFFFFFF; }
};

}  // namespace ruvi
