/*
 * Checks where a sprite lies, from its score values to its rectangle and back again, and then what
 * that means for clicks and for sprites that touch. The fixture supplies three bitmaps; a test
 * shows them with different field values and asks the stage or the sprite functions about the
 * result. Positions are worked out by `show`, so it has to come before a rectangle is read or a
 * point is tested.
 */
#include <gtest/gtest.h>

#include "stage/channels/channel_walks.h"
#include "support/pixels.h"
#include "support/sprite_stage.h"

namespace ruvi {
namespace {

using namespace sprite_field;

constexpr auto kMatte = static_cast<int>(SpriteInk::Matte);

struct SpriteGeometry : testing::Test {
  SpriteStage movie{200, 200, kWhiteColor};

  SpriteGeometry() {
    // An off-centre registration point on an oblong bitmap makes flips, turns and stretches each
    // give a different rectangle.
    movie.addBitmap(1, pix_NewPixmap(kFormatRgb32, nullptr, 40, 20)).regPoint = {10, 5};
    // The gap at the top right is open to the edge, so Matte leaves it out while other inks count
    // the full 4 by 4 box.
    movie.addBitmap(2, maskOf({"##..", "##..", "####", "####"}));
    movie.addBitmap(3, maskOf({"#"}));
  }
};

TEST_F(SpriteGeometry, RectanglesFollowTheRegistrationPoint) {
  const auto check = [&](FieldValues values, const GfxRect& rect, bool upright) {
    movie.show({spriteAt(1, {100, 100}, values)});
    EXPECT_EQ(movie.sprite(1).rect, rect);
    EXPECT_EQ(movie.sprite(1).rectMode, upright);
  };
  // Without kStretch the width of 7 is ignored. Angles are in hundredths of a degree, so -36000 is
  // a full turn and the sprite still counts as upright.
  check({{kWidth, 7}, {kRotation, -36000}}, {90, 95, 130, 115}, true);
  // The registration point scales along: 10 * 80 / 40 = 20 and 5 * 4 / 20 = 1, which puts the
  // corner at (80, 99).
  check({{kStretch, 1}, {kWidth, 80}, {kHeight, 4}}, {80, 99, 160, 103}, true);
  // Mirrored, the point lies 40 - 10 = 30 from the left, so the sprite starts at 70.
  check({{kFlipH, 1}}, {70, 95, 110, 115}, false);
  check({{kFlipV, 1}}, {90, 85, 130, 105}, false);
  check({{kRotation, 9000}}, {85, 90, 105, 130}, false);
  // A shape takes its size without kStretch, hangs from its top left corner and is not moved by a
  // flip.
  check({{kType, static_cast<int>(SpriteKind::Oval)}, {kWidth, 8}, {kHeight, 6}, {kFlipH, 1}}, {100, 100, 108, 106},
        true);

  movie.show({spriteAt(1, {100, 100})});
  // Twice the width doubles 90 and 130 to 180 and 260 while the vertical values stay.
  stage_SetScaleRects(movie.stage(), {0, 0, 200, 200}, {0, 0, 400, 200});
  EXPECT_EQ(movie.sprite(1).rect, (GfxRect{180, 95, 260, 115}));
}

TEST_F(SpriteGeometry, ARectangleTurnsBackIntoAPose) {
  movie.show({spriteAt(1, {100, 100})});
  const auto fitted = [&](const GfxRect& rect, double rotation) {
    SpriteRecord& sprite = movie.sprite(1);
    const SpritePose pose =
        spr_RectToRotation(movie.stage(), sprite, sprite.member, rect, {{100, 100}, 40, 20, rotation});
    return std::vector<double>{1. * pose.loc.x,  1. * pose.loc.y, 1. * pose.width,
                               1. * pose.height, pose.rotation,   pose.skew};
  };
  EXPECT_EQ(fitted({0, 0, 80, 4}, 0), (std::vector<double>{20, 1, 80, 4, 0, 0}));
  // 450 degrees lies like 90 but is returned unchanged. In the 40 by 40 rectangle the point scales
  // to (10, 10), and the quarter turn puts it at (40 - 10, 10) = (30, 10).
  EXPECT_EQ(fitted({0, 0, 40, 40}, 450), (std::vector<double>{30, 10, 40, 40, 450, 0}));
}

TEST_F(SpriteGeometry, AMatteIsHitOnlyWhereItShows) {
  const auto hit = [&](FieldValues values, GfxPoint point, uint32_t mode = kHitAnyVisible) {
    movie.show({spriteAt(2, {10, 10}, values)});
    return static_cast<bool>(stage_HitTest(movie.stage(), point, mode));
  };
  // Column 13 is the last of the box at 10; 14 is already outside, since right edges are
  // exclusive.
  EXPECT_TRUE(hit({}, {13, 10}));
  EXPECT_FALSE(hit({}, {14, 10}));
  EXPECT_FALSE(hit({}, {13, 10}, kHitClickable));
  // An ordinary sprite is not clickable, but being moveable makes it so.
  EXPECT_TRUE(hit({{kMoveable, 1}}, {13, 10}, kHitClickable));
  EXPECT_FALSE(hit({{kInk, kMatte}}, {13, 10}));
  // At double size x = 13 falls on source column 1, which is set; at normal size it was column 3,
  // in the gap.
  EXPECT_TRUE(hit({{kInk, kMatte}, {kStretch, 1}, {kWidth, 8}, {kHeight, 8}}, {13, 10}));
  // Flipped, the sprite covers 6 to 9: x = 9 shows source column 0, and x = 7 shows column 2,
  // which is empty in that row.
  EXPECT_TRUE(hit({{kInk, kMatte}, {kFlipH, 1}}, {9, 11}));
  EXPECT_FALSE(hit({{kInk, kMatte}, {kFlipH, 1}}, {7, 11}));
}

TEST_F(SpriteGeometry, SpritesMeetAndContainEachOther) {
  const auto check = [&](const ChannelRecord& a, int inkOfB, bool intersects, bool within) {
    movie.show({a, spriteAt(2, {10, 10}, {{kInk, inkOfB}})});
    EXPECT_EQ(spr_Intersects(movie.stage(), movie.sprite(1), movie.sprite(2)), intersects);
    // Asks whether the first sprite lies inside the second, so the order of the two matters,
    // unlike for the intersection.
    EXPECT_EQ(spr_Within(movie.stage(), movie.sprite(1), movie.sprite(2)), within);
  };
  check(spriteAt(3, {13, 10}), 0, true, true);
  check(spriteAt(3, {14, 10}), 0, false, false);
  check(spriteAt(3, {13, 10}), kMatte, false, false);
  check(spriteAt(3, {13, 12}), kMatte, true, true);
  check(spriteAt(2, {12, 12}), kMatte, true, false);
  // The boxes overlap in columns 12 and 13, rows 10 and 11. Only the first sprite has pixels
  // there, so with both mattes they do not meet.
  check(spriteAt(2, {12, 8}, {{kInk, kMatte}}), kMatte, false, false);
  check(spriteAt(2, {10, 10}, {{kInk, kMatte}}), kMatte, true, true);
  check(spriteAt(3, {12, 11}, {{kFlipH, 1}}), 0, true, true);
}

}  // namespace
}  // namespace ruvi
