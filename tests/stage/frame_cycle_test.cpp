/*
 * Plays small built scores on a TestStage and checks how long the frame cycle waits, where it goes
 * next and what entering a frame does to the effect and sprite channels. The stage is moved on by
 * runAt at a chosen clock reading, by slices with a step budget, or by whole advances. Later
 * expectations rest on the frame and state that earlier calls in the same test left behind, so
 * their order matters. A few tests need no score and check record comparison, scaling and dirty
 * rectangles on plain values.
 */
#include "stage/cycle/frame_cycle.h"

#include <gtest/gtest.h>

#include "stage/channels/effect_channels.h"
#include "stage/channels/sprite_channels.h"
#include "stage/view/placement.h"
#include "stage/view/presentation.h"
#include "stage/view/window_events.h"
#include "support/score_builder.h"
#include "support/test_stage.h"

namespace ruvi {
namespace {

using enum CycleState;

Ref<ScoreData> scoreWithTempo(int frames, int waitCode, int argument) {
  return buildScore(frames, [=](int, FrameBuffer& frame) { frame[kTempoChannel] = tempoRecord(waitCode, argument); });
}

// Steps at one reading of the clock until the cycle waits or comes round; answers the hint.
uint32_t runAt(StageContext& stage, uint32_t time) {
  uint32_t hint = 0;
  // Time stands still here, so a step that leaves the state unchanged means the cycle is waiting,
  // and the loop stops.
  for (CycleState before{}; before != stage.state;) {
    before = stage.state;
    uint32_t now = time;
    stage_RunFrameCycle(stage, now, &hint, false);
    // Without this stop, a frame whose wait is over would run on into the next one.
    if (stage_IsAtFrameStart(stage)) break;
  }
  return hint;
}

TEST(FrameCycle, HoldsAFrameForItsTempoOrItsDelay) {
  // Speed scales a delay in 256ths: three seconds at 128 last 3000 * 128 / 256 = 1500 ms. A tempo
  // of 10 gives 1000 / 10 = 100 ms, waited out in FrameEnd instead of Delay.
  const struct {
    int waitCode, argument;
    uint16_t speed;
    CycleState waitsIn;
    uint32_t milliseconds;
  } cases[] = {
      {kWaitTempo, 10, 256, FrameEnd, 100}, {kWaitSeconds, 3, 256, Delay, 3000}, {kWaitSeconds, 3, 128, Delay, 1500}};
  for (const auto& test : cases) {
    TestStage stage;
    stage.play(scoreWithTempo(1, test.waitCode, test.argument));
    stage_SetSpeed(*stage, test.speed);
    // The 32-bit clock wraps during the wait: 100 ms after this start it reads 49. Comparing plain
    // times would go wrong; the unsigned difference from the start does not.
    constexpr uint32_t kStart = UINT32_MAX - 50;
    stage->frameStartTime = kStart;
    EXPECT_EQ(runAt(*stage, kStart + test.milliseconds - 1), 1u);
    EXPECT_EQ(stage->state, test.waitsIn);
    runAt(*stage, kStart + test.milliseconds);
    EXPECT_EQ(stage->state, FrameStart);
  }
}

TEST(FrameCycle, TempoSpreadsItsFractionOverFrames) {
  TestStage stage;
  stage.play(scoreWithTempo(4, kWaitTempo, 30));
  std::vector<uint32_t> times;
  // The first frame's time is taken before any advance, so four frames give four entries. They add
  // up to 134 ms, against an exact 4 * 1000 / 30 = 133.3.
  do times.push_back(stage->frameMs);
  while (stage_AdvanceFrame(*stage));
  EXPECT_EQ(times, (std::vector<uint32_t>{33, 34, 33, 34}));
}

TEST(FrameCycle, ASliceReturnsAtEachHalfAndAtEveryWait) {
  TestStage stage;
  stage.play(scoreWithTempo(2, kWaitClick, 0), 1);
  EXPECT_EQ(stage_RunCycleSlice(*stage, kDefaultSliceBudget, nullptr), CycleResult::Running);
  EXPECT_EQ(stage->state, EffectsDone);
  // The first slice stopped at EffectsDone; the phase is set by hand so that the next one takes up
  // the waits.
  stage->phase = CyclePhase::Waits;
  EXPECT_EQ(stage_RunCycleSlice(*stage, kFewStepsBudget, nullptr), CycleResult::WaitingForClick);

  // A key press ends a click wait too. The next slice goes on to FrameEnd, where the hint is the
  // time still to wait.
  stage_HandleWindowEvent(stage.movie(), {.code = StageEventCode::KeyPress});
  uint32_t hint = 0;
  EXPECT_EQ(stage_RunCycleSlice(*stage, kDefaultSliceBudget, &hint), CycleResult::Running);
  EXPECT_EQ(stage->state, FrameEnd);
  EXPECT_GT(hint, 0u);

  stage.context.ready = false;
  stage_FinishCycle(*stage);
  EXPECT_EQ(stage->state, FrameEnd);
  stage.context.ready = true;
  EXPECT_TRUE(stage_AdvanceFrame(*stage));
  EXPECT_FALSE(stage->hurry);
}

TEST(FrameAdvance, EndsLoopsAndJumps) {
  TestStage stage;
  stage.play(scoreWithTempo(10, kWaitNone, 0));
  stage_SetPendingFrame(*stage, 10);
  EXPECT_TRUE(stage_AdvanceFrame(*stage));
  EXPECT_FALSE(stage_AdvanceFrame(*stage));
  EXPECT_EQ(stage_GetCurrentFrame(*stage), 10);

  stage_SetLoop(*stage, true);
  EXPECT_TRUE(stage_AdvanceFrame(*stage));
  EXPECT_EQ(stage_GetCurrentFrame(*stage), 1);
  EXPECT_EQ(stage_GoToFrame(*stage, -3), 1);

  stage_SetLoop(*stage, false);
  // Frame 11 is past the end, so without looping this fails like an advance from the last frame.
  stage_SetPendingFrame(*stage, 11);
  EXPECT_FALSE(stage_AdvanceFrame(*stage));
  EXPECT_FALSE(plr_GetMovieLatch(stage.movie()));
}

TEST(FrameAdvance, AnUnplayableScoreIsAnError) {
  TestStage stage;
  const auto data = score_NewEmptyData();
  data->frames.header.spriteCount = 1001;
  EXPECT_FALSE(stage.play(data));
  EXPECT_EQ(static_cast<int>(err_GetPlayerErrorCode(stage.player)), -122);
  EXPECT_EQ(stage_GoToFrame(*stage, 1), 0);
}

TEST(EffectChannels, APuppetedTransitionActsOnce) {
  TestStage stage;
  stage.play(scoreWithTempo(3, kWaitNone, 0));
  setEffectPuppet(*stage->score, kPuppetTransition, true);
  // The first advance takes up the transition. The second finds none, although the puppet is still
  // on.
  frame_SetTransitionCode(*stage, 1, 4, 8, true);
  stage_AdvanceFrame(*stage);
  EXPECT_EQ(stage->transitionRef.packed(), 0x81088004u);
  stage_AdvanceFrame(*stage);
  EXPECT_TRUE(stage->transitionRef.isNull());
}

TEST(EffectChannels, APaletteFadesInItsOwnFrameAndIsInheritedAfterwards) {
  constexpr MovieMemberRef kRainbow = {-1, -2};
  TestStage stage;
  stage.play(buildScore(2, [=](int number, FrameBuffer& frame) {
    // Frame 2 has no palette of its own, so what it shows is inherited, without the fade.
    if (number != 1) return;
    frame[kPaletteChannel].setMember(effect_field::kMember, kRainbow);
    frame[kPaletteChannel].set(palette_field::kRate, 28);
    frame[kPaletteChannel].set(palette_field::kFlags, 0x60);
  }));
  const PaletteSettings& palette = stage->palette;
  EXPECT_EQ(palette.paletteMode, PaletteMode::FadeThroughColor);
  EXPECT_EQ(std::tuple(palette.fadeSteps, palette.holdMs, palette.fadeColor), std::tuple(21, 500, 0));

  stage_AdvanceFrame(*stage);
  EXPECT_EQ(std::tuple(palette.paletteMode, palette.paletteRef, palette.fadeSteps),
            std::tuple(PaletteMode::Change, kRainbow, 0));
  stage_RunCycleSlice(*stage, kDefaultSliceBudget, nullptr);
  stage_EnterFrame(*stage, false);
  EXPECT_EQ(palette.paletteMode, PaletteMode::None);
}

TEST(SpriteChannels, EachFieldHasItsChangeBit) {
  // Each case sets one byte of an otherwise empty record. Bits of one byte may belong to different
  // changes (byte 1: 0x40 gives 0x8, 0x80 gives 0x400), and an expected 0 marks bits whose change
  // is not reported.
  const struct {
    int offset, bits;
    uint32_t expected;
  } cases[] = {{0, 1, 0x2},   {1, 0x01, 0x8},    {1, 0x40, 0x8},   {1, 0x80, 0x400}, {2, 1, 0x10},
               {7, 1, 0x4},   {11, 1, 0x400000}, {13, 1, 0x80},    {17, 1, 0},       {20, 0x10, 0x10},
               {20, 0x0F, 0}, {21, 1, 0x8},      {22, 0x01, 0x40}, {22, 0x10, 0x8},  {22, 0x20, 0x40000},
               {22, 0x80, 0}, {27, 1, 0x10},     {35, 1, 0x40000}, {36, 1, 0}};
  for (const auto& test : cases) {
    ChannelRecord record;
    record.bytes[test.offset] = static_cast<uint8_t>(test.bits);
    EXPECT_EQ(compareChannelRecords(record, {}), test.expected) << test.offset << " " << test.bits;
  }
}

TEST(SpriteChannels, SpritesAndTheActiveRangeFollowTheScore) {
  TestStage stage;
  stage.play(buildScore(3, [](int number, FrameBuffer& frame) {
    if (number < 3) frame[recordOfSprite(4)] = spriteRecord(1, number * 10);
    if (number == 1) frame[recordOfSprite(999)] = spriteRecord(2);
  }));
  const auto range = [&] { return std::pair(stage->firstActiveChannel, stage->lastActiveChannel); };
  EXPECT_EQ(range(), std::pair(4, 999));
  stage_AdvanceFrame(*stage);
  EXPECT_EQ(range(), std::pair(4, 4));
  EXPECT_EQ(stage->sprites[4].loc.x, 20);
  stage_AdvanceFrame(*stage);
  // A last channel below the first makes the range empty.
  EXPECT_EQ(range(), std::pair(0, -1));
  EXPECT_EQ(stage->sprites[4].kind, SpriteKind::Empty);
}

TEST(StagePlacement, MapsThroughNestedScaling) {
  TestStage outer, inner;
  inner->parent = &*outer;
  // The inner stage doubles and adds 5, so 0..5 becomes 5..15; the outer one then doubles x and
  // triples y, giving 10..30 and 15..45. Distances take only the factors: 3 * 2 * 2 = 12 and 3 * 2
  // * 3 = 18.
  stage_SetScaleRects(*outer, {0, 0, 100, 100}, {0, 0, 200, 300});
  stage_SetScaleRects(*inner, {0, 0, 10, 10}, {5, 5, 25, 25});
  EXPECT_EQ(stage_MapRectOut(*inner, {0, 0, 5, 5}), (GfxRect{10, 15, 30, 45}));
  EXPECT_EQ(stage_MapRectIn(*inner, {10, 15, 30, 45}), (GfxRect{0, 0, 5, 5}));
  EXPECT_EQ(stage_ScaleDistances(*inner, {3, 3}), (GfxPoint{12, 18}));
}

TEST(StagePresentation, DirtyRectanglesMergeWhereTheyTouch) {
  StageView view;
  view.width = view.height = 100;
  // With nothing marked dirty, the bounds are the whole view. Below, the first rectangle is cut at
  // x = 0 and joined to the second, which it meets at x = 10.
  EXPECT_EQ(stage_GetDirtyBounds(view), view.bounds());
  for (const GfxRect& rect : {GfxRect{-5, 0, 10, 10}, {10, 0, 20, 10}, {50, 50, 60, 60}})
    stage_AddDirtyRect(view, rect);
  EXPECT_EQ(view.dirty, (RectList{{0, 0, 20, 10}, {50, 50, 60, 60}}));
}

}  // namespace
}  // namespace ruvi
