/*
 * Puts cast members and score frames on a small stage and compares what comes out, mostly as
 * pixels of the composed image. The usual path is to add members, hand `show` one frame or `play`
 * a whole score, advance with `step`, and read the image back; `redraw` serves where the frame
 * should stay the same. Random scores then check partial drawing against full drawing, and a
 * recorded score against its source. Members, sprites and image belong to the SpriteStage, so a
 * later part of a test starts from what the earlier part left.
 */
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "movie/media/field_data.h"
#include "movie/media/handler_kit.h"
#include "movie/member/linked_media.h"
#include "platform/window/display.h"
#include "platform/window/window.h"
#include "stage/members/clipboard_paste.h"
#include "stage/members/shape_media.h"
#include "stage/score/recording.h"
#include "stage/score/score_chunk.h"
#include "stage/sprites/sprite_media.h"
#include "stage/view/compositor.h"
#include "support/pixels.h"
#include "support/sprite_stage.h"
#include "support/temp_folder.h"

namespace ruvi {
namespace {

using namespace sprite_field;

// Colours are written as 0xRRGGBB with an empty top byte, so pixels that carry something in that
// byte have to be masked before they are compared with these.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0;

// Turns ink and sprite kind enumerators into the int that field values are written with; failure
// messages print the same number.
int number(auto value) { return static_cast<int>(value); }

// The stage is blue, a colour no test bitmap uses on purpose, so a blue pixel in an expected row
// means that nothing covered the stage there.
struct SpriteDrawing : testing::Test {
  SpriteStage movie{96, 64, ColorRecord::fromPixel32(kBlue)};

  // A member of one pixel makes position and stacking readable from single pixels, without sizes
  // or registration points getting in the way.
  void addDot(int member, uint32_t color) { movie.addBitmap(member, pixmapOf(kFormatRgb32, 1, {color})); }
  RawPixels topRow(int count) {
    RawPixels row;
    for (int x = 0; x < count; ++x) row.push_back(movie.pixel(x, 0));
    return row;
  }
};

// Member 1 is white, red, green in one row, and the expected rows are the stage's first four
// pixels. Member 2 is there for the Mask ink, which takes the member after the sprite's own as its
// mask: "##." lets white and red through and holds green back.
TEST_F(SpriteDrawing, BitmapsTakeTheirInksSizesAndFlips) {
  movie.addBitmap(1, pixmapOf(kFormatRgb32, 3, {kWhite, kRed, kGreen}));
  movie.addBitmap(2, maskOf({"##."}));
  const auto check = [&](int x, FieldValues values, const RawPixels& expected) {
    movie.show({spriteAt(1, {x, 0}, values)});
    EXPECT_EQ(topRow(4), expected);
  };
  check(0, {}, {kWhite, kRed, kGreen, kBlue});
  // Matte drops the white pixel because it lies at the bitmap's edge; white counts as outside
  // there, not as a colour.
  check(0, {{kInk, number(SpriteInk::Matte)}}, {kBlue, kRed, kGreen, kBlue});
  check(0, {{kInk, number(SpriteInk::Mask)}}, {kWhite, kRed, kBlue, kBlue});
  // AddPin adds to the blue below, so red becomes red with blue. The white edge pixel is left out
  // here as well, or the first pixel would be white.
  check(0, {{kInk, number(SpriteInk::AddPin)}}, {kBlue, kRed | kBlue, kGreen | kBlue, kBlue});
  // The blend field counts downwards: 255 leaves nothing of the sprite, and 0 leaves it whole.
  check(0, {{kBlendEnabled, 1}, {kBlend, 255}}, {kBlue, kBlue, kBlue, kBlue});
  // Doubling the width gives W W R R G G. Starting at x = -1, the first W falls off the stage and
  // the row reads W R R G.
  check(-1, {{kStretch, 1}, {kWidth, 6}, {kHeight, 1}}, {kWhite, kRed, kRed, kGreen});
  // A flip mirrors about the registration point, here the left edge, so a sprite placed at 3
  // covers columns 0 to 2 in reverse order.
  check(3, {{kFlipH, 1}}, {kGreen, kRed, kWhite, kBlue});
}

// Checks which ink and matte flag a sprite ends up with, once with the movie's ink mode
// limitations on and once with them off. Both are read from the sprite record after `show`, so no
// pixels are compared here.
TEST_F(SpriteDrawing, InksFollowTheMoviesRules) {
  movie.addBitmap(1, randomPixmap(kFormatRgb32, 4, 4, 1));
  // Member 2 is an ordinary eight-bit bitmap this time, not a mask, so the Mask ink below has
  // nothing to work with and comes out as Copy.
  movie.addBitmap(2, randomPixmap({8}, 4, 4, 1));
  struct Outcome {
    Ink code;
    bool matte;
    bool operator==(const Outcome&) const = default;
  };
  const auto check = [&](SpriteInk ink, FieldValues values, Outcome limited, Outcome current) {
    ChannelRecord record = spriteAt(1, {}, values);
    record.set(kInk, number(ink));
    for (const bool isLimited : {true, false}) {
      // The option has to be in place before `show`, since the sprite's ink is worked out from it
      // on the way.
      movie.movie().config.options = isLimited ? kConfigInkModeLimitations : 0;
      movie.show({record});
      const Outcome outcome{movie.sprite(1).inkParams.ink, movie.sprite(1).inkFlags.matte};
      EXPECT_TRUE(outcome == (isLimited ? limited : current)) << number(ink) << " " << isLimited;
    }
  };
  const FieldValues blended = {{kBlendEnabled, 1}, {kBlend, 128}};
  // The source is 4 by 4, so 9 by 9 is a real stretch; the cases below show that limited movies
  // treat stretched and unstretched sprites differently.
  const FieldValues stretched = {{kBlendEnabled, 1}, {kBlend, 128}, {kStretch, 1}, {kWidth, 9}, {kHeight, 9}};
  constexpr Outcome kKeyed{Ink::BlendBackgroundTransparent, false};
  // Enabling the blend without an amount matters only to a limited movie, which goes over to Blend
  // with a matte; otherwise Copy stays Copy.
  check(SpriteInk::Copy, {{kBlendEnabled, 1}}, {Ink::Blend, true}, {Ink::Copy, false});
  check(SpriteInk::BackgroundTransparent, blended, kKeyed, kKeyed);
  check(SpriteInk::BackgroundTransparent, stretched, {Ink::Blend, false}, kKeyed);
  check(SpriteInk::AddPin, stretched, {Ink::Blend, false}, {Ink::Blend, true});
  // The level is the field turned round: 255 - 128 = 127. It is read from the last run of `check`,
  // the one without limitations.
  EXPECT_EQ(movie.sprite(1).inkParams.blendLevel, 127);
  check(SpriteInk::Mask, {}, {Ink::Copy, true}, {Ink::Copy, false});
  // An ink code without a meaning of its own here falls back to Copy with a matte under both
  // settings.
  check(SpriteInk{20}, {}, {Ink::Copy, true}, {Ink::Copy, true});
  // A shape has no matte, and in a limited movie it ignores the blend altogether.
  check(SpriteInk::Copy, {{kType, number(SpriteKind::Oval)}, {kBlendEnabled, 1}, {kBlend, 9}}, {Ink::Copy, false},
        {Ink::Blend, false});
}

// Channel order decides who is on top until locZ says otherwise. Channel 3 names a member that
// does not exist yet, so its place at x = 1 stays blue at first.
TEST_F(SpriteDrawing, TheStageFollowsLocZAndChangesOfMembers) {
  addDot(1, kRed);
  addDot(2, kGreen);
  movie.show({spriteAt(1, {}), spriteAt(2, {}), spriteAt(3, {1, 0})});
  EXPECT_EQ(topRow(2), (RawPixels{kGreen, kBlue}));

  movie.sprite(1).locZ = 9;
  // Writing locZ alone changes just the number; the flag goes with it so that the next step sorts
  // the sprites again. With 9, channel 1 rises above channels 2 and 3.
  movie.sprite(1).draw.locZChanged = true;
  addDot(3, kGreen);
  movie.step();
  EXPECT_EQ(topRow(2), (RawPixels{kRed, kGreen}));

  // With its member gone, channel 1 leaves the draw order, the green dot of channel 2 shows again,
  // and two sprites remain to be drawn.
  mbr_EraseMember(movie.stage(), movie.refOf(1));
  movie.redraw();
  EXPECT_EQ(movie.pixel(0, 0), kGreen);
  EXPECT_EQ(movie.stage().drawOrder.size(), 2u);
}

// The dot moves from x = 0 to x = 2 with trails on, and both places stay red.
TEST_F(SpriteDrawing, TrailsStayAndAStillFrameDrawsNothing) {
  addDot(1, kRed);
  movie.play(scoreOf({{spriteAt(1, {0, 0}, {{kTrails, 1}})}, {spriteAt(1, {2, 0}, {{kTrails, 1}})}}));
  movie.step();
  EXPECT_EQ(topRow(3), (RawPixels{kRed, kBlue, kRed}));

  movie.show({spriteAt(1, {}), spriteAt(7, {})});
  // Advances the frame without drawing, so that the update list can be looked at before a draw
  // would empty it. Neither the unchanged dot nor the missing member 7 may have queued an area.
  stage_NextFrame(movie.stage());
  EXPECT_FALSE(movie.view().updates.changed);
}

// The loop's own area is 2 by 2 and starts at (50, 50), so its sprites have to be moved as well as
// scaled on their way to the stage.
TEST_F(SpriteDrawing, FilmLoopsPlayScaledOrCroppedAndEndTheirRecursion) {
  addDot(1, kRed);
  NestedMediaData& loop =
      movie.addFilmLoop(2, {50, 50, 52, 52}, scoreOf({{spriteAt(1, {50, 50})}, {spriteAt(1, {51, 50})}}));
  const auto sized = [](int side) {
    // Half the side as the position puts the sprite's top left corner at the origin, as a film
    // loop is placed by its centre.
    return spriteAt(2, {side / 2, side / 2}, {{kStretch, 1}, {kWidth, side}, {kHeight, side}});
  };
  movie.show({sized(4)});
  const RawPixels first = topRow(4);
  movie.step();
  // At 4 by 4 each loop pixel is two stage pixels wide, giving R R B B and B B R R. Comparing sets
  // checks that both loop frames appear without fixing which comes first.
  EXPECT_EQ((std::set{first, topRow(4)}),
            (std::set<RawPixels>{{kRed, kRed, kBlue, kBlue}, {kBlue, kBlue, kRed, kRed}}));

  // Assigns the whole flag word, so whatever else was set in the loop's flags is gone from here
  // on.
  loop.flags = kLoopPlaysOnce;
  movie.show({sized(1)});
  movie.step();
  movie.step();
  EXPECT_EQ(topRow(2), (RawPixels{kBlue, kBlue}));

  // This loop contains itself. The red dot sits at the same corner on each level, so pixel (0, 0)
  // is red however deep the nesting goes.
  movie.addFilmLoop(3, {0, 0, 2, 2}, scoreOf({{spriteAt(3, {1, 1}), spriteAt(1, {})}}));
  movie.show({spriteAt(3, {1, 1})});
  // Pins the depth at which the recursion ends. An empty frame must then release all nested
  // stages, and with them their locks on the member.
  EXPECT_EQ(movie.view().nestedStages, 19);
  EXPECT_EQ(movie.pixel(0, 0), kRed);
  movie.show({});
  EXPECT_EQ(movie.view().nestedStages, 0);
  EXPECT_EQ(mbr_FindMember(movie.player(), movie.refOf(3))->lockCount, 0);
}

// For a shape sprite the member number is read as the pattern, which is why `pattern` goes where a
// member would. The line size is stored plus one, so a line size of 0 is written as 1.
TEST_F(SpriteDrawing, ShapesFillOutlineOrStayAway) {
  const auto check = [&](SpriteKind kind, int pattern, int lineSize, const RawPixels& edgeAndMiddle) {
    movie.show({spriteAt(pattern, {},
                         {{kType, number(kind)}, {kWidth, 20}, {kHeight, 20}, {kLineSizePlusOne, lineSize + 1}})});
    // The two points tell the kinds apart: a filled rectangle covers both, an oval misses the
    // bottom left corner, and an outline covers the corner but not the middle.
    EXPECT_EQ((RawPixels{movie.pixel(0, 19), movie.pixel(10, 10)}), edgeAndMiddle) << number(kind) << " " << pattern;
  };
  check(SpriteKind::Rect, 1, 0, {kBlack, kBlack});
  check(SpriteKind::Oval, 1, 0, {kBlue, kBlack});
  check(SpriteKind::Rect, 0, 2, {kBlack, kBlue});
  // Neither a pattern nor a line leaves nothing to draw; pattern 65 in the next case draws nothing
  // either.
  check(SpriteKind::Rect, 0, 0, {kBlue, kBlue});
  check(SpriteKind::Rect, 65, 0, {kBlue, kBlue});
  // LineUp runs from the bottom left to the top right and so touches both points, while LineDown
  // touches only the middle.
  check(SpriteKind::LineUp, 1, 4, {kBlack, kBlack});
  check(SpriteKind::LineDown, 1, 4, {kBlue, kBlack});
}

TEST_F(SpriteDrawing, AShapeMemberStoresItsColoursAsIndexes) {
  movie.show({});
  MemberRecord& member = movie.add(1, MemberType::Shape);
  ShapeData shape{ShapeType::Oval, {1, 2, 3, 4}, 9, kBlackColor, ColorRecord::fromIndex(7), 1, 2, SpriteKind::LineUp};
  member.data<ShapeData>() = shape;
  const auto stored = makeRef<MemHandle>();
  // Writes the member and reads it back through the same handle. Each pass opens its own stream,
  // so that reading begins at the first byte again.
  for (const auto code : {MediaMessageCode::mmWriteTypeData, MediaMessageCode::mmReadTypeData}) {
    const auto stream = strm_OpenHandle(stored, StreamAccess::ReadWrite);
    MediaMessage message{.member = &member, .stage = &movie.stage(), .code = code, .stream = stream.get()};
    EXPECT_TRUE(mbr_SendMediaMessage(message));
  }
  // Numbers of two bytes have the high byte first, and the rectangle goes out as top, left,
  // bottom, right: {1, 2, 3, 4} becomes 2, 1, 4, 3. The two colours take one byte each, black as
  // index 255.
  EXPECT_EQ(stored->bytes(), (Bytes{0, 3, 0, 2, 0, 1, 0, 4, 0, 3, 0, 9, 255, 7, 1, 2, 6}));
  // Black went in as a colour and comes back as an index, so the expected value is adjusted before
  // the comparison; the other fields survive unchanged.
  shape.foreColor = ColorRecord::fromIndex(255);
  EXPECT_TRUE(member.data<ShapeData>() == shape);
}

// Pixel (30, 6) lies well to the right of the single letter, so it shows the field's background or
// the stage behind it.
TEST_F(SpriteDrawing, AFieldsBackgroundDependsOnItsInk) {
  FieldData& field = movie.add(1, MemberType::Field, terminatedText("I")).data<FieldData>();
  field.rect = {0, 0, 40, 12};
  const auto background = [&](SpriteInk ink, uint8_t border, uint8_t margin) {
    field.border = border;
    field.margin = margin;
    movie.show({spriteAt(1, {}, {{kInk, number(ink)}})});
    // Border and margin are added on both sides: with 1 and 1 the width is 40 + 2 * 2 = 44.
    EXPECT_EQ(movie.sprite(1).rect.width(), 40 + 2 * (border + margin));
    return movie.pixel(30, 6);
  };
  EXPECT_EQ(background(SpriteInk::Copy, 0, 0), kWhite);
  EXPECT_EQ(background(SpriteInk::Transparent, 1, 1), kBlue);
  // Under Matte a border alone does not keep the background; with a margin as well, as in the next
  // case, it stays white.
  EXPECT_EQ(background(SpriteInk::Matte, 1, 0), kBlue);
  EXPECT_EQ(background(SpriteInk::Matte, 1, 1), kWhite);
}

// Blended by half over the blue stage, the darkest pixel of a field's text comes halfway to blue, and so does a push
// button's label, which is drawn transparent onto the button before the button takes the blend.
TEST_F(SpriteDrawing, AFieldsTextTakesTheSpritesBlend) {
  const auto brightness = [](uint32_t pixel) { return (pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF); };
  // Shows the member twice, first plain to find its darkest pixel and then blended, and returns
  // that same pixel from both pictures.
  const auto darkestThenBlended = [&](MemberType type) {
    FieldData& data = movie.add(1, type, terminatedText("MMMM")).data<FieldData>();
    data.rect = {0, 0, 60, 20};
    if (type == MemberType::Button) data.buttonType = ButtonType::Push;
    movie.show({spriteAt(1, {})});
    // The search starts from the corner pixel and replaces it only by something strictly darker,
    // so the first of equally dark pixels is kept.
    GfxPoint darkest{};
    for (int y = 0; y < 20; ++y) {
      for (int x = 5; x < 55; ++x) {
        if (brightness(movie.pixel(x, y)) < brightness(movie.pixel(darkest.x, darkest.y))) darkest = {x, y};
      }
    }
    const uint32_t text = movie.pixel(darkest.x, darkest.y);
    movie.show({spriteAt(1, {}, {{kInk, number(SpriteInk::Blend)}, {kBlendEnabled, 1}, {kBlend, 128}})});
    return std::pair(text, movie.pixel(darkest.x, darkest.y));
  };

  for (const MemberType type : {MemberType::Field, MemberType::Button}) {
    const auto [text, blended] = darkestThenBlended(type);
    // Guards the comparison below: the stage itself has 0xFF in its low byte, so a high value
    // would mean that no dark text was found.
    ASSERT_LT(text & 0xFF, 0x40u) << std::hex << text;
    for (const int shift : {16, 8, 0}) {
      // For black text over blue the low byte should be near (0 + 255) / 2 = 127, the other two
      // near 0. The tolerance of 2 absorbs rounding and a blend of 128 not being exactly half.
      const int below = kBlue >> shift & 0xFF, above = text >> shift & 0xFF;
      EXPECT_NEAR(static_cast<int>(blended >> shift & 0xFF), (above + below) / 2, 2) << std::hex << blended;
    }
  }
}

// Plays random scores and, after each frame, compares the image made by drawing changed areas with
// one made from scratch. The members mix bitmap depths, a shape, text, a button and an animated
// film loop.
TEST_F(SpriteDrawing, ChangedAreasGiveWhatAFullRedrawGives) {
  constexpr int kMembers = 9, kChannels = 8, kFrames = 40;
  movie.addBitmap(1, randomPixmap(kFormatRgb32, 40, 30, 1));
  movie.addBitmap(2, randomPixmap({8}, 15, 21, 2));
  movie.addBitmap(3, randomPixmap(kFormatArgb32, 19, 12, 3));
  movie.addBitmap(4, randomPixmap({1}, 17, 9, 4));
  movie.add(5, MemberType::Shape).data<ShapeData>() = {.type = ShapeType::Oval, .pattern = 20, .filled = 1};
  movie.add(6, MemberType::Field, terminatedText("one two")).data<FieldData>().rect = {0, 0, 30, 20};
  movie.add(7, MemberType::Button, terminatedText("OK")).data<FieldData>().rect = {0, 0, 30, 20};
  movie.addFilmLoop(8, {0, 0, 30, 30},
                    scoreOf({{spriteAt(2, {20, 3})}, {spriteAt(3, {4, 4})}, {spriteAt(1, {-9, 9})}}));

  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 random(seed);
    const auto below = [&](int limit) { return static_cast<int>(random() % limit); };
    // Members 1 to 8 exist, so a drawn number of 0 or 9 leaves a channel without one. kInk appears
    // twice; the second entry can only yield 0 and so brings sprites back to that ink more often.
    const std::pair<ChannelField, int> choices[] = {{kMemberNumber, kMembers + 1},
                                                    {kLocH, 96},
                                                    {kLocV, 64},
                                                    {kInk, 42},
                                                    {kInk, 1},
                                                    {kStretch, 2},
                                                    {kBlendEnabled, 2},
                                                    {kBlend, 256},
                                                    {kWidth, 50},
                                                    {kHeight, 50},
                                                    {kForeColor, 256},
                                                    {kLineSizePlusOne, 5}};
    std::vector<std::vector<ChannelRecord>> frames{{}};
    for (int channel = 0; channel < kChannels; ++channel) {
      frames[0].push_back(spriteAt(channel + 1, {below(80), below(50)}, {{kStretch, 1}, {kWidth, 25}, {kHeight, 18}}));
    }
    // A frame is its predecessor with one random field changed in one channel and a new horizontal
    // position in another, possibly the same, so most of the picture stays still and partial
    // drawing has something to skip.
    while (frames.size() < kFrames) {
      frames.push_back(frames.back());
      const auto [field, limit] = choices[below(std::size(choices))];
      frames.back()[below(kChannels)].set(field, below(limit));
      frames.back()[below(kChannels)].set(kLocH, below(96));
    }

    movie.play(scoreOf(frames));
    for (int frame = 2; frame <= kFrames; ++frame) {
      // Visibility is switched on the live sprite, not in the score, and before the step, so that
      // the step has to notice it. Sprites count from 1, hence the + 1.
      if (below(4) == 0) movie.sprite(below(kChannels) + 1).state.invisible ^= true;
      movie.step();
      // The partial picture has to be copied before everything is invalidated. The full redraw
      // then also serves as the base of the next step, so a difference is reported at the frame
      // where it arises.
      const RawPixels partly = shownColors(movie.image());
      stage_InvalidateAll(movie.stage());
      movie.redraw();
      ASSERT_TRUE(partly == shownColors(movie.image())) << "seed " << seed << ", frame " << frame;
    }
  }
}

TEST_F(SpriteDrawing, ARecordedScoreShowsTheSamePicturesOnceSavedAndLoaded) {
  constexpr int kChannels = 6, kFrames = 24;
  movie.addBitmap(1, randomPixmap(kFormatRgb32, 30, 20, 5));
  movie.addBitmap(2, randomPixmap(kFormatArgb32, 17, 13, 6));
  movie.add(3, MemberType::Shape).data<ShapeData>() = {.type = ShapeType::Rect, .filled = 1};

  std::mt19937 random(7);
  const auto below = [&](int limit) { return static_cast<int>(random() % limit); };
  std::vector<std::vector<ChannelRecord>> frames{{}};
  for (int channel = 0; channel < kChannels; ++channel) {
    frames[0].push_back(spriteAt(channel % 3 + 1, {below(80), below(50)}, {{kWidth, 20}, {kHeight, 15}}));
  }
  while (frames.size() < kFrames) {
    frames.push_back(frames.back());
    // The order in which the arguments below draw their random numbers is up to the compiler. That
    // does no harm, because the same frames feed both the expected and the recorded pictures.
    ChannelRecord& changed = frames.back()[below(kChannels)];
    // Sprites come and go, so that spans begin and end while recording.
    changed = below(4) == 0 ? ChannelRecord{} : spriteAt(below(3) + 1, {below(90), below(60)}, {{kInk, below(9)}});
  }

  // Takes each picture before stepping, so the first one is of frame 1 and the last step's picture
  // is not used.
  const auto picturesOf = [&](Ref<ScoreData> score) {
    std::vector<RawPixels> pictures;
    movie.play(std::move(score));
    for (int frame = 1; frame <= kFrames; ++frame, movie.step()) pictures.push_back(shownColors(movie.image()));
    return pictures;
  };
  const std::vector<RawPixels> expected = picturesOf(scoreOf(frames));

  // Records each frame into an empty score, as a script would.
  const Ref<ScoreRecord> recorded = score_New(nullptr, 0, nullptr);
  // Recording needs data to write into and a current frame, so the empty data and the jump to
  // frame 1 come before it begins.
  ASSERT_TRUE(score_SetData(*recorded, score_NewEmptyData(), 0, false));
  score_GoToFrame(*recorded, 1, Tracking::On);
  ASSERT_TRUE(score_BeginRecording(*recorded, RecordingMode::WithSpans));
  for (const auto& sprites : frames) {
    for (int channel = 0; channel < kChannels; ++channel) {
      recorded->sprite(channel) = sprites[channel];
      // Assigning the sprite does not tell the score that it changed; each channel is marked, even
      // where it equals the previous frame. `sprite` counts from 0, and recordOfSprite turns that
      // into the record's own numbering.
      score_MarkChannelChanged(*recorded, recordOfSprite(channel));
    }
    // The order matters: the frame is stored while it is current, then the playhead moves on, and
    // only after that are pending spans applied and the frame counted.
    score_UpdateFrame(*recorded);
    score_StepFrame(*recorded, Tracking::On);
    score_ApplyPendingSpans(*recorded);
    score_CountUpdatedFrame(*recorded);
  }
  ASSERT_TRUE(score_EndRecording(*recorded));

  const Ref<ScoreData> loaded = decodeScore(encodeScore(*recorded->data)).data;
  ASSERT_TRUE(loaded);
  // The step after the last recorded frame must not leave an extra frame behind.
  EXPECT_EQ(loaded->frames.header.frameCount, kFrames);
  const std::vector<RawPixels> seen = picturesOf(loaded);
  for (int frame = 0; frame < kFrames; ++frame) EXPECT_TRUE(seen[frame] == expected[frame]) << "frame " << frame + 1;
}

TEST_F(SpriteDrawing, PastedTextBecomesAFieldThatFitsIt) {
  ui_ClipboardSetText("one\rtwo\rthree");
  ASSERT_TRUE(mbr_PasteFromClipboard(movie.context(), movie.refOf(1)));
  movie.show({spriteAt(1, {})});
  EXPECT_EQ(movie.sprite(1).drawType, SpriteDrawType::Field);
  // Carriage returns separate the lines; more than 30 pixels means that all three lines had room,
  // not just the first.
  EXPECT_GT(movie.sprite(1).rect.height(), 30);
}

// The host sees each area once it is composed, then all of them again with the trails; it may narrow what the stage
// colour fills.
TEST_F(SpriteDrawing, TheHostSeesEveryComposedAreaTwice) {
  // The red dot is drawn with its trail before the callbacks are set, so that first drawing is not
  // in `seen`.
  addDot(1, kRed);
  movie.show({spriteAt(1, {70, 0}, {{kTrails, 1}})});
  std::vector<std::string> seen;
  movie.host().beginUpdate = [&](MovieContext&, UpdateList& list) {
    seen.push_back(fmt::format("begin {}", list.rects.size()));
  };
  movie.host().backgroundRect = [](MovieContext&, GfxPort&, const GfxRect& area, GfxRect& fill) {
    // Leaves just the left five columns of an area to be filled with the stage colour.
    fill = {area.left, area.top, area.left + 5, area.bottom};
    return true;
  };
  movie.host().presentRect = [&](MovieContext&, GfxPort& port, const GfxRect& area, bool final) {
    const uint32_t corner = port.pixmap()->row32(area.top)[area.left] & 0xFFFFFF;
    seen.push_back(fmt::format("{} {},{},{},{} {:06x}", final ? "composed" : "shown", area.left, area.top, area.right,
                               area.bottom, corner));
  };

  UpdateList& updates = movie.view().updates;
  // Set directly in the update list, with two areas queued by hand, so green can appear only where
  // these are composed again.
  updates.stageColor = ColorRecord::fromPixel32(kGreen);
  stage_AddUpdateRect(updates, {0, 0, 10, 10}, 0);
  stage_AddUpdateRect(updates, {40, 0, 50, 10}, 0);
  movie.redraw();
  // The trail at 70 is not composed again, so it turns up only in the second round and is not
  // counted by "begin".
  EXPECT_EQ(seen,
            (std::vector<std::string>{"begin 2", "composed 0,0,10,10 00ff00", "composed 40,0,50,10 00ff00",
                                      "shown 0,0,10,10 00ff00", "shown 40,0,50,10 00ff00", "shown 70,0,71,1 ff0000"}));
  // Columns 5 to 9 belong to the composed area but were left out of the fill, so they keep their
  // old blue.
  EXPECT_EQ(topRow(12),
            (RawPixels{kGreen, kGreen, kGreen, kGreen, kGreen, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue}));
}

// What the host asks to fill stays within the area being composed.
TEST_F(SpriteDrawing, TheHostCannotFillBeyondTheComposedArea) {
  movie.show({});
  movie.host().backgroundRect = [](MovieContext&, GfxPort&, const GfxRect&, GfxRect& fill) {
    fill = {0, 0, 12, 10};
    return true;
  };
  UpdateList& updates = movie.view().updates;
  // The area is 4 wide and the host asks for 12; columns 4 and 5 stay blue because the fill is cut
  // at the area's edge.
  updates.stageColor = ColorRecord::fromPixel32(kGreen);
  stage_AddUpdateRect(updates, {0, 0, 4, 10}, 0);
  movie.redraw();
  EXPECT_EQ(topRow(6), (RawPixels{kGreen, kGreen, kGreen, kGreen, kBlue, kBlue}));
}

// The stage's window takes the stage colour where the stage does not reach, unless it shows another player's movie.
TEST(StageWindow, TakesTheStageColourBesideTheStage) {
  // The view keeps a plain pointer to the window, so the window is declared first and outlives the
  // stage.
  Window window({0, 0, 6, 5});
  SpriteStage movie(4, 3, ColorRecord::fromPixel32(kBlue));
  movie.view().window = &window;
  stage_SetStageColor(movie.movie(), movie.view(), ColorRecord::fromPixel32(kRed));
  EXPECT_EQ(window.backgroundColor(), kRed);
  Frame shown = window.contents();
  // The stage covers 4 by 3 of the window's 6 by 5. Pixel (5, 4) lies beside it and is red; (3, 0)
  // lies within it and stays black, as no picture has been presented.
  EXPECT_EQ(shown.at(5, 4) & kWhite, kRed);
  EXPECT_EQ(shown.at(3, 0) & kWhite, kBlack);

  // Without a main player the movie no longer counts as the one that owns the window, so green
  // must not reach it.
  movie.context().instance->engineData->mainPlayer = nullptr;
  stage_SetStageColor(movie.movie(), movie.view(), ColorRecord::fromPixel32(kGreen));
  EXPECT_EQ(window.backgroundColor(), kRed);
  shown = window.contents();
  EXPECT_EQ(shown.at(0, 4) & kWhite, kRed);
}

TEST(MovieSprites, PlayTheirOwnScoreAndCast) {
  const TempFolder folder;
  const PathRef path = path_FromText(folder / "inner.vmov");
  {
    // The inner stage lives only in this block; what the outer movie shows can come from nothing
    // but the saved file.
    SpriteStage inner(2, 2, kWhiteColor);
    inner.addBitmap(1, pixmapOf(kFormatRgb32, 1, {kRed}));
    inner.play(scoreOf({{spriteAt(1, {0, 0})}, {spriteAt(1, {1, 0})}}));
    ASSERT_TRUE(mov_SaveMovie(inner.movie(), &path, true));
  }
  for (const uint32_t scripts : {0u, uint32_t{kMovieRunsScripts}}) {
    SpriteStage outer(9, 9, ColorRecord::fromPixel32(kBlue));
    ASSERT_TRUE(mbr_ImportFromFile(outer.stage(), outer.refOf(1), folder / "inner.vmov", true, 0));
    // Runs the same check with and without scripts; the flag is added so that flags set by the
    // import remain.
    mbr_FindMember(outer.player(), outer.refOf(1))->data<NestedMediaData>().flags |= scripts;
    // Member 1 is the movie itself in the outer cast but the red dot in the inner one, so red
    // proves that the inner score uses its own cast. The 2 by 2 sprite is centred on (5, 5) and
    // starts at (4, 4).
    outer.show({spriteAt(1, {5, 5})});
    const RawPixels first{outer.pixel(4, 4), outer.pixel(5, 4)};
    outer.step();
    EXPECT_EQ((std::set{first, {outer.pixel(4, 4), outer.pixel(5, 4)}}),
              (std::set<RawPixels>{{kRed, kBlue}, {kBlue, kRed}}));
  }
}

TEST(UpdateRects, MergeWithWhatIsNearTheNewRectangle) {
  const auto after = [](RectList rects, const GfxRect& added, int slop) {
    UpdateList list{.bounds = {0, 0, 100, 100}, .rects = std::move(rects)};
    stage_AddUpdateRect(list, added, slop);
    return list.rects;
  };
  // An area that begins at the right bound, 100, has nothing inside and is dropped.
  EXPECT_EQ(after({}, {100, 0, 110, 9}, 0), RectList{});
  // The new area is cut from 120 to 100. The gap of 3 keeps the two apart with a slop of 0, but
  // the next case joins them with a slop of 5.
  EXPECT_EQ(after({{0, 0, 9, 9}}, {12, 0, 120, 9}, 0), (RectList{{0, 0, 9, 9}, {12, 0, 100, 9}}));
  EXPECT_EQ(after({{0, 0, 9, 9}}, {12, 0, 20, 9}, 5), (RectList{{0, 0, 20, 9}}));
  // The new area touches three of the four and becomes their union, {0, 0, 25, 50}. {20, 30, 25,
  // 35} stays although the union now covers it, because nearness is judged by the area that was
  // added.
  EXPECT_EQ(after({{0, 0, 5, 50}, {20, 30, 25, 35}, {10, 0, 15, 5}, {20, 0, 25, 5}}, {2, 2, 22, 4}, 0),
            (RectList{{0, 0, 25, 50}, {20, 30, 25, 35}}));
}

}  // namespace
}  // namespace ruvi
