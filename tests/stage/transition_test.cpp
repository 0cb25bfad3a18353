/*
 * Runs the 52 built-in transition codes on marked frames and checks which frame shows where, at
 * which step. The pattern tests draw on a canvas directly, through Playback, and between them look
 * at each code midway: most in a table of nine points, the scattered ones by counting pixels, the
 * zooms by their outlines. One test then sends each code through the frame cycle with a stepped
 * clock and a window, and the last checks how steps are spread over ticks.
 */
#include "stage/transitions/transition.h"

#include <gtest/gtest.h>

#include "graphics/port/port_drawing.h"
#include "platform/base/clock.h"
#include "platform/window/window.h"
#include "stage/cycle/frame_cycle.h"
#include "stage/transitions/patterns.h"
#include "support/score_builder.h"
#include "support/test_stage.h"

namespace ruvi {
namespace {

constexpr int kCodeCount = 52;
constexpr int kMargin = 3;
// One bit that no coordinate reaches, so the mark and the position can be read from the same
// pixel.
constexpr uint32_t kNewFrame = 0x800000;

// Every pixel says which frame it is of, and where in it.
Ref<GfxPort> frameOf(uint32_t mark, int width, int height) {
  // Holds for sides up to 256: x takes the low byte and y the next. A larger y would spill into
  // the bits that `at` takes as a sign of foreign pixels.
  const Ref<Pixmap> pixels = pix_NewPixmap(kFormatRgb32, {}, width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels->row32(y)[x] = mark | y << 8 | x;
  }
  return makeRef<GfxPort>(pixels);
}

// The canvas starts on the old frame and has a margin of 3 pixels around the transition's area,
// which shows when a pattern draws outside. An unknown code makes `value` throw.
struct Playback {
  TransitionCanvas canvas;
  TransitionPattern pattern;

  Playback(int code, int width, int height, int chunkSize)
      : canvas(frameOf(0, width + 2 * kMargin, height + 2 * kMargin),
               frameOf(kNewFrame, width + 2 * kMargin, height + 2 * kMargin),
               GfxRect{0, 0, width, height}.offset(kMargin, kMargin)),
        pattern(makeTransitionPattern({code, width, height, chunkSize, 1000, 32}).value()) {}

  // O and N are the old and the new frame in their places; o and n moved; ? anything else.
  char at(int x, int y) const {
    const uint32_t pixel = canvas.window().pixmap()->row32(y + kMargin)[x + kMargin] & 0xFFFFFF;
    if (pixel & 0x7F0000) return '?';
    const bool inPlace = (pixel & 0xFFFF) == static_cast<uint32_t>((y + kMargin) << 8 | (x + kMargin));
    // The index is 2 for the new frame plus 1 for being in place, so a new pixel that has not
    // moved gives 3, 'N'. A black pixel drawn by a pattern would read as old, since it carries no
    // mark.
    return "oOnN"[(pixel & kNewFrame ? 2 : 0) + inPlace];
  }

  // Coordinates are relative to the area, so a rectangle may reach into the margin with values
  // down to -3.
  int count(char kind, const GfxRect& area) const {
    int found = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) found += at(x, y) == kind;
    }
    return found;
  }
};

TEST(Transitions, ShowBothFramesMidwayWhereTheyShould) {
  // The middle of each ninth of the area, row by row, two fifths of the way through.
  const std::pair<int, const char*> cases[] = {
      {1, "NOO NOO NOO"},  {2, "OON OON OON"},  {3, "NNN OOO OOO"},  {4, "OOO OOO NNN"},  {5, "ONO ONO ONO"},
      {6, "NON NON NON"},  {7, "OOO NNN OOO"},  {8, "NNN OOO NNN"},  {9, "OOO ONO OOO"},  {10, "NNN NON NNN"},
      {11, "oon oon oon"}, {12, "noo noo noo"}, {13, "nnn ooo ooo"}, {14, "ooo ooo nnn"}, {15, "ooo ooo NNN"},
      {16, "Noo Noo NNN"}, {17, "Noo Noo Noo"}, {18, "NNN Noo Noo"}, {19, "NNN ooo ooo"}, {20, "NNN ooN ooN"},
      {21, "ooN ooN ooN"}, {22, "ooN ooN NNN"}, {29, "nnn OOO OOO"}, {30, "OOn OOO OOO"}, {31, "nOO OOO OOO"},
      {32, "OOn OOn OOn"}, {33, "nOO nOO nOO"}, {34, "OOO OOO nnn"}, {35, "OOO OOO OOn"}, {36, "OOO OOO nOO"},
      {39, "OOO OON ONN"}, {40, "OOO NOO NNO"}, {41, "NNO NOO OOO"}, {42, "OOO NOO NNO"}, {43, "ONN OON OOO"},
      {44, "OOO OON ONN"}, {45, "ONN OON OOO"}, {46, "NNO NOO OOO"},
  };
  for (const auto& [code, expected] : cases) {
    Playback run(code, 96, 96, 1);
    // Jumps to the step without drawing the earlier ones. For code 1 two fifths of 96 is about 38
    // columns, which covers the point at 16 but not the one at 48: N O O.
    run.pattern.draw(run.canvas, run.pattern.steps * 2 / 5);
    std::string seen;
    for (const int y : {16, 48, 80}) seen += {run.at(16, y), run.at(48, y), run.at(80, y), ' '};
    // Each row adds a space, and the twelfth character, the last of them, is cut off.
    EXPECT_EQ(seen.substr(0, 11), expected) << "code " << code;
  }
}

TEST(Transitions, ScatteredPatternsAreHalfDoneMidwayAndWholeAtTheEnd) {
  constexpr GfxRect kArea = {0, 0, 96, 48};
  constexpr int kPixels = 96 * 48;
  for (const int code : {23, 24, 25, 26, 27, 28, 37, 38, 49, 50, 51, 52}) {
    Playback run(code, kArea.right, kArea.bottom, 2);
    run.pattern.draw(run.canvas, run.pattern.steps / 2);
    // Half of the 4608 pixels is 2304, with 230 either way allowed, since whole chunks of uneven
    // number may be drawn.
    EXPECT_NEAR(run.count('N', kArea), kPixels / 2, kPixels / 20) << "code " << code;
    // Goes from the half straight to the last step, after which not one old or displaced pixel may
    // remain.
    run.pattern.draw(run.canvas, run.pattern.steps);
    EXPECT_EQ(run.count('N', kArea), kPixels) << "code " << code;
  }
}

TEST(Transitions, ZoomsDrawOutlinesOverTheOldFrame) {
  for (const int code : {47, 48}) {
    Playback run(code, 60, 60, 5);
    run.pattern.draw(run.canvas, 4);
    // Outlines have colours outside the marking scheme and so count as '?'. The new frame must not
    // show at all this early.
    EXPECT_GT(run.count('?', {0, 0, 60, 60}), 0);
    EXPECT_EQ(run.count('N', {0, 0, 60, 60}), 0);
  }
}

TEST(Transitions, OddSizesStayWithinTheArea) {
  for (int code = 1; code <= kCodeCount; ++code) {
    // Covers a single pixel, chunks far larger than the area, and a side narrower than a chunk.
    for (const auto& [width, height, chunkSize] : {std::tuple(1, 1, 1), {11, 3, 128}, {2, 37, 3}}) {
      Playback run(code, width, height, chunkSize);
      for (int step = 1; step <= run.pattern.steps; ++step) run.pattern.draw(run.canvas, step);
      const GfxRect area = {0, 0, width, height};
      const GfxRect window = area.inset(-kMargin, -kMargin);
      // Old pixels in the window less those in the area are those of the margin, and all must be
      // untouched: for 1 by 1 that is 7 * 7 - 1 = 48.
      EXPECT_EQ(run.count('O', window) - run.count('O', area), window.width() * window.height() - width * height)
          << code;
    }
  }
  EXPECT_FALSE(makeTransitionPattern({kCodeCount + 1, 1, 1, 1, 250, 32}));
}

TEST(Transitions, EveryCodeTakesItsDurationInTheCycleAndEndsOnTheNewFrame) {
  constexpr ColorRecord kRed = ColorRecord::fromRgb(255, 0, 0);
  constexpr GfxRect kStage = {0, 0, 48, 36};
  for (int code = 1; code <= kCodeCount; ++code) {
    SteppedClock clock;
    // Declared before the stage, whose view keeps a pointer to it.
    Window window(kStage);
    TestStage stage;
    StageView& view = stage.graphics.view;
    view.window = &window;
    view.width = kStage.right;
    view.height = kStage.bottom;
    view.updates = {.owner = &view, .port = frameOf(0, view.width, view.height), .bounds = kStage, .stageColor = kRed};
    // Covers the marks that frameOf left; here it only supplied a port of the right size. The new
    // frame is therefore plain red.
    gfx_FillRectWithColor(*view.updates.port, kStage, kRed);
    stage.play(buildScore(1, [code](int, FrameBuffer& frame) {
      frame[kTransitionChannel].setMember(effect_field::kMember, trn_EncodeBuiltin(code, 4, 1, true));
    }));

    int ticks = 0;
    // One slice per tick of the clock. The limit of 100 ends the loop when a transition never
    // finishes, and the bounds below then fail.
    for (; !stage_IsPastEffects(*stage) && ticks < 100; ++ticks, clock.advanceTicks()) {
      stage_RunCycleSlice(*stage, kDefaultSliceBudget, nullptr);
    }
    EXPECT_GE(ticks, 58) << "code " << code;
    EXPECT_LE(ticks, 82) << "code " << code;  // the new frame stays for one more tick, of as few as three
    // The window has to be red in full, which proves that the last step reached it.
    EXPECT_EQ(std::ranges::count(window.contents().pixels, 0xFFFF0000), view.width * view.height) << "code " << code;
  }
}

TEST(Transitions, TicksLastAtLeastADisplayFrame) {
  const auto pace = [](int steps, uint32_t durationMs) {
    const TransitionPace result = calibrateTransition(steps, durationMs);
    return std::tuple(result.stepsPerTick, result.ticks, result.msPerTick);
  };
  // One step per tick would last 12.5 ms, less than a display frame at 60 Hz, so two go together:
  // 40 ticks of 25 ms.
  EXPECT_EQ(pace(80, 1000), std::tuple(2, 40, 25u));
  // Five steps per tick would need 16 ticks of 15.6 ms, still too short. Six need 14, the last not
  // full, and 250 / 14 is cut to 17.
  EXPECT_EQ(pace(80, 250), std::tuple(6, 14, 17u));
  EXPECT_EQ(pace(1, 250), std::tuple(1, 1, 250u));
}

}  // namespace
}  // namespace ruvi
