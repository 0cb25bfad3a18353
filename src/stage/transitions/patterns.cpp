/*
 * Turns a transition code into a number of steps and a function that draws one step on a
 * TransitionCanvas. makeTransitionPattern finds the code's maker and variant in a table, and the
 * maker works out the geometry from the request's size and chunk size. Moving patterns derive
 * their position from the step number alone. randomCells and pixelDissolve remember how much they
 * have shown, so their steps must come in rising order and a pattern serves one run.
 */
#include "stage/transitions/patterns.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "graphics/blit/dissolve.h"
#include "platform/system/random.h"

namespace ruvi {
namespace {

// The way that an edge or a picture moves.
enum Direction { kLeft = 1, kRight = 2, kUp = 4, kDown = 8, kSideways = kLeft | kRight, kUpright = kUp | kDown };

int ceilDiv(int a, int b) { return (a + b - 1) / b; }

// A distance that grows with every step.
struct Progress {
  // The remainder of the division goes here and is covered in the first step: a length of 100 in 3
  // steps stands at 34, 67 and 100.
  int start = 0;
  int increment = 0;

  // Gets through the whole length in exactly that many steps.
  static Progress over(int length, int steps) { return {length % steps, length / steps}; }
  int at(int step) const { return start + increment * step; }
};

struct Motion {
  int steps;
  Progress x;
  Progress y;
};

// Over a width and a height, in as many steps as the shorter of those that move has chunks.
Motion motionOver(int width, int height, int chunkSize, int axes) {
  const bool sideways = axes & kSideways;
  const bool upright = axes & kUpright;
  // For 640 by 480 and chunks of 8 on both axes, the shorter side gives 60 steps. Then x starts at
  // 40 and grows by 10, y grows by 8, and both are done at step 60. A chunk longer than the side
  // still gives one step.
  const int steps = std::max((sideways && upright ? std::min(width, height)
                              : sideways          ? width
                                                  : height) /
                                 chunkSize,
                             1);
  return {steps, sideways ? Progress::over(width, steps) : Progress{},
          upright ? Progress::over(height, steps) : Progress{}};
}

// A straight motion keeps to the chunk size; a diagonal one reaches both edges together.
Motion slideMotion(const PatternRequest& request, int direction) {
  Motion motion = motionOver(request.width, request.height, request.chunkSize, direction);
  if (!(direction & kUpright)) motion.x.increment = std::min(request.chunkSize, request.width);
  if (!(direction & kSideways)) motion.y.increment = std::min(request.chunkSize, request.height);
  return motion;
}

// Each half is rounded up, so that the two sides still meet on an odd size: a width of 101 moves
// over 51.
Motion halfMotion(const PatternRequest& request, int axes) {
  return motionOver(ceilDiv(request.width, 2), ceilDiv(request.height, 2), request.chunkSize, axes);
}

// `draw` gets how far the old picture has gone and how far the new one has still to come, both as offsets.
template <typename Draw>
TransitionPattern slide(const PatternRequest& request, int direction, Draw draw) {
  const Motion motion = slideMotion(request, direction);
  const int dx = direction & kRight ? 1 : direction & kLeft ? -1 : 0;
  const int dy = direction & kDown ? 1 : direction & kUp ? -1 : 0;
  return {motion.steps, [=](TransitionCanvas& canvas, int step) {
            const int x = std::min(motion.x.at(step), canvas.width());
            const int y = std::min(motion.y.at(step), canvas.height());
            // Moving right over a width of 100, at 30 the old picture is offset by 30 and the new
            // one by -70. An axis that does not move has a factor of zero, so both offsets are
            // zero there.
            draw(canvas, GfxPoint{dx * x, dy * y}, GfxPoint{dx * (x - canvas.width()), dy * (y - canvas.height())});
          }};
}

TransitionPattern wipe(const PatternRequest& request, int direction) {
  return slide(request, direction, [](TransitionCanvas& canvas, GfxPoint, GfxPoint toCome) {
    // The rectangle is where a pushed picture would lie, but the new frame appears in its final
    // place within it: -70 to 30 is clipped to 0 to 30.
    canvas.reveal({toCome.x, toCome.y, toCome.x + canvas.width(), toCome.y + canvas.height()});
  });
}

TransitionPattern push(const PatternRequest& request, int direction) {
  return slide(request, direction, [](TransitionCanvas& canvas, GfxPoint gone, GfxPoint toCome) {
    // Both pictures come from kept copies, so no step depends on what the last one left in the
    // window.
    canvas.showOld(gone);
    canvas.showNew(toCome);
  });
}

TransitionPattern cover(const PatternRequest& request, int direction) {
  return slide(request, direction, [](TransitionCanvas& canvas, GfxPoint, GfxPoint toCome) { canvas.showNew(toCome); });
}

TransitionPattern uncover(const PatternRequest& request, int direction) {
  return slide(request, direction, [](TransitionCanvas& canvas, GfxPoint gone, GfxPoint) {
    // The new frame goes down first, as the old one is laid over it.
    canvas.showNew({});
    canvas.showOld(gone);
  });
}

GfxRect centred(const TransitionCanvas& canvas, int halfWidth, int halfHeight) {
  // An odd width rounds the centre down: at 101, a half width of 51 reaches from -1 to 101, and
  // the canvas clips the overhang.
  const int x = canvas.width() / 2;
  const int y = canvas.height() / 2;
  return {x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight};
}

TransitionPattern centreOut(const PatternRequest& request, int axes) {
  const Motion motion = halfMotion(request, axes);
  return {motion.steps, [=](TransitionCanvas& canvas, int step) {
            // An axis that stays still gets the whole size as its half, which overshoots both
            // edges and is clipped.
            canvas.reveal(centred(canvas, axes & kSideways ? motion.x.at(step) : canvas.width(),
                                  axes & kUpright ? motion.y.at(step) : canvas.height()));
          }};
}

TransitionPattern edgesIn(const PatternRequest& request, int axes) {
  const Motion motion = halfMotion(request, axes);
  return {motion.steps, [=](TransitionCanvas& canvas, int step) {
            const int w = canvas.width(), h = canvas.height(), x = motion.x.at(step), y = motion.y.at(step);
            // On an axis that does not move, the bands have no thickness and copyMoved skips them.
            for (const GfxRect& edge : {GfxRect{0, 0, x, h}, {w - x, 0, w, h}, {0, 0, w, y}, {0, h - y, w, h}}) {
              canvas.reveal(edge);
            }
          }};
}

// The outlines of a box that opens or closes; the new frame only comes at the end.
TransitionPattern zoom(const PatternRequest& request, int opens) {
  constexpr int kOutlines = 3;
  const Motion motion = halfMotion(request, kSideways | kUpright);
  return {
      motion.steps, [=](TransitionCanvas& canvas, int lastStep) {
        canvas.showOld({});
        // Step 5 draws the outlines of steps 3, 4 and 5. The first two steps draw fewer, as none
        // lies before step 1.
        for (int step = std::max(lastStep - kOutlines + 1, 1); step <= lastStep; ++step) {
          const int x = motion.x.at(step), y = motion.y.at(step);
          canvas.invertOutline(opens ? centred(canvas, x, y) : GfxRect{x, y, canvas.width() - x, canvas.height() - y});
        }
      }};
}

// A rectangle given along and across a direction.
GfxRect oriented(bool sideways, int alongFrom, int alongTo, int acrossFrom, int acrossTo) {
  return sideways ? GfxRect{alongFrom, acrossFrom, alongTo, acrossTo}
                  : GfxRect{acrossFrom, alongFrom, acrossTo, alongTo};
}

TransitionPattern blinds(const PatternRequest& request, int direction) {
  constexpr int kSlats = 12;
  const bool sideways = direction & kSideways;
  const int length = sideways ? request.width : request.height;
  const int breadth = sideways ? request.height : request.width;
  const int slat = std::max(length / kSlats, 1);
  // The remainder is taken first, so that the last step opens the slat fully: a height of 480 in
  // chunks of 7 gives slats of 40, which start at 5 and grow by 7 over 5 steps.
  const Progress open = {slat % request.chunkSize, request.chunkSize};
  return {std::max(slat / request.chunkSize, 1), [=](TransitionCanvas& canvas, int step) {
            for (int at = 0; at < length; at += slat)
              canvas.reveal(oriented(sideways, at, at + open.at(step), 0, breadth));
          }};
}

// Bands two squares high sweep down alternate columns: over one colour of the board, then over the other.
TransitionPattern checkerboard(const PatternRequest& request, int) {
  constexpr int kColumns = 16;
  const int side = std::max(request.width / kColumns, 2 * request.chunkSize);
  const Progress swept = {side % request.chunkSize, request.chunkSize};
  return {2 * side / request.chunkSize, [=](TransitionCanvas& canvas, int step) {
            // Row 0 starts one square above the canvas. With squares of 40, a sweep of 40 fills
            // the top squares of the columns at 0 and 80, and a sweep of 80 also brings row 0's
            // bands down over the top squares at 40 and 120.
            for (int row = 0, top = -side; top < canvas.height(); ++row, top += side) {
              for (int left = row % 2 == 0 ? side : 0; left < canvas.width(); left += 2 * side) {
                canvas.reveal({left, top, left + side, top + swept.at(step)});
              }
            }
          }};
}

// Strips that grow in one direction, each lagging behind the one before.
constexpr int kFromFarSide = 16;  // the first strip is the lowest, or the rightmost

TransitionPattern strips(const PatternRequest& request, int variant) {
  constexpr int kStrips = 16;
  const bool sideways = variant & kSideways;
  const bool backwards = variant & (kLeft | kUp);
  const int chunk = request.chunkSize;
  const int length = sideways ? request.width : request.height;
  const int breadth = sideways ? request.height : request.width;
  const int lag = ceilDiv(length, kStrips);
  const int thickness = ceilDiv(breadth, kStrips);
  const Progress lead = {length % chunk, chunk};
  return {request.width / chunk + request.height / chunk + 2, [=](TransitionCanvas& canvas, int step) {
            for (int strip = 0; strip * thickness < breadth; ++strip) {
              // Zero or less until the strip's turn comes. Going up a height of 320 in chunks of
              // 8, the lag is 20, so strip 3 has 8 * step - 60 and begins at step 8 with 4 lines.
              const int grown = lead.at(step) - strip * lag + (backwards ? 0 : chunk - lag);
              // kFromFarSide is 16, clear of the four direction bits, so one variant can hold
              // both.
              const int across = variant & kFromFarSide ? breadth - (strip + 1) * thickness : strip * thickness;
              canvas.reveal(oriented(sideways, backwards ? length - grown : 0, backwards ? length : grown, across,
                                     across + thickness));
            }
          }};
}

// Visits every cell of a grid once, in the order of a maximal-length shift register.
class CellWalk {
 public:
  // The register's low bits hold the column and the bits above them the row. A grid of one cell
  // needs no bits at all, so the size is kept to at least 2.
  CellWalk(int columns, int rows)
      : columns_(columns),
        rows_(rows),
        columnBits_(bitsFor(columns)),
        order_(num_LfsrInit(std::max(columnBits_ + bitsFor(rows), 2))) {}

  // The register never gives the first cell, so that one leads.
  GfxPoint next() {
    if (!std::exchange(started_, true)) return {0, 0};
    for (;;) {
      const uint32_t state = order_.next();
      const GfxPoint cell = {static_cast<int>(state & ((1u << columnBits_) - 1)),
                             static_cast<int>(state >> columnBits_)};
      // States outside the grid are passed over. With 5 columns and 3 rows there are 3 column
      // bits: state 12 is column 4 of row 1, while state 13 would be column 5 and is skipped.
      if (cell.x < columns_ && cell.y < rows_) return cell;
    }
  }

 private:
  static int bitsFor(int count) { return static_cast<int>(std::bit_width(static_cast<unsigned>(count - 1))); }

  int columns_;
  int rows_;
  int columnBits_;
  Lfsr order_;
  bool started_ = false;
};

TransitionPattern randomCells(const PatternRequest& request, int cellWidth, int cellHeight) {
  const int columns = ceilDiv(request.width, cellWidth);
  const int rows = ceilDiv(request.height, cellHeight);
  // Steps times cells per step make up the whole grid: 10 by 4 cells take 10 steps of 4.
  const int cellsPerStep = std::min(columns, rows);
  return {std::max(columns, rows),
          [=, walk = CellWalk(columns, rows), shown = 0](TransitionCanvas& canvas, int step) mutable {
            // The count carries over between calls, so a step left out is made up by the next one,
            // and an earlier step number draws nothing.
            for (; shown < step * cellsPerStep; ++shown) {
              const auto [x, y] = walk.next();
              canvas.reveal({x * cellWidth, y * cellHeight, (x + 1) * cellWidth, (y + 1) * cellHeight});
            }
          }};
}

TransitionPattern randomLines(const PatternRequest& request, int direction) {
  return direction & kSideways ? randomCells(request, request.width, request.chunkSize)
                               : randomCells(request, request.chunkSize, request.height);
}

TransitionPattern boxySquares(const PatternRequest& request, int) {
  return randomCells(request, request.chunkSize, request.chunkSize);
}

// Cells in the shape of the area.
TransitionPattern boxyRects(const PatternRequest& request, int) {
  const int chunk = request.chunkSize;
  // The number of cells along the shorter side. An area of 640 by 480 in chunks of 16 gives 30, so
  // the cells are 21 wide and 16 high.
  const int across = std::max(std::min(request.width, request.height) / chunk, 1);
  return request.width < request.height ? randomCells(request, chunk, request.height / across)
                                        : randomCells(request, request.width / across, chunk);
}

// Large areas and short durations take larger cells, to get done in time.
TransitionPattern dissolve(const PatternRequest& request, int chunkIsBits) {
  constexpr int64_t kSmallArea = 50'000;
  constexpr int64_t kLargeArea = 500'000;
  constexpr uint32_t kShortDurationMs = 500;
  const int64_t area = int64_t{request.width} * request.height;
  const int asked = chunkIsBits ? request.chunkSize / request.screenDepth : request.chunkSize;
  // The lower limit also catches a chunk of fewer bits than a pixel, which divides to 0. An area
  // of 640 by 480 has 307200 pixels, so its cells are at least 2 wide, or 4 when the duration is
  // under 500 ms.
  const int size = std::max(asked, area >= kLargeArea ? 3 : area >= kSmallArea ? 2 : 1);
  const int cell = request.durationMs < kShortDurationMs ? 2 * size : size;
  return randomCells(request, cell, cell);
}

TransitionPattern pixelDissolve(const PatternRequest& request, int) {
  const int steps = std::max(request.width, request.height);
  DissolveRecord record;
  record.areaWidth = request.width;
  record.areaHeight = request.height;
  // The added 1 makes the calls together cover at least the count from prepareDissolve: 1000 over
  // 300 steps gives 4 for each call.
  record.pixelsPerCall = static_cast<int>(prepareDissolve(record) / steps + 1);
  return {steps, [record, done = 0](TransitionCanvas& canvas, int step) mutable {
            record.source = gfx_GetPortBounds(canvas.newFrame());
            record.destination = gfx_GetPortBounds(canvas.window());
            record.sourceStart = record.destinationStart = {canvas.area().left, canvas.area().top};
            for (; done < step; ++done) stepDissolve(record);
          }};
}

struct TransitionCode {
  TransitionPattern (*make)(const PatternRequest&, int variant);
  // Its meaning belongs to the maker: a direction, a set of axes, or a yes or no for zoom and
  // dissolve. Makers with an unnamed parameter ignore it.
  int variant = 0;
};

// clang-format off
constexpr TransitionCode kTransitionCodes[] = {
    /*  1 */ {wipe, kRight}, {wipe, kLeft}, {wipe, kDown}, {wipe, kUp},
    /*  5 */ {centreOut, kSideways}, {edgesIn, kSideways}, {centreOut, kUpright}, {edgesIn, kUpright},
    /*  9 */ {centreOut, kSideways | kUpright}, {edgesIn, kSideways | kUpright},
    /* 11 */ {push, kLeft}, {push, kRight}, {push, kDown}, {push, kUp},
    /* 15 */ {uncover, kUp}, {uncover, kUp | kRight}, {uncover, kRight}, {uncover, kDown | kRight},
    /* 19 */ {uncover, kDown}, {uncover, kDown | kLeft}, {uncover, kLeft}, {uncover, kUp | kLeft},
    /* 23 */ {dissolve, false}, {boxyRects}, {boxySquares}, {pixelDissolve},
    /* 27 */ {randomLines, kSideways}, {randomLines, kUpright},
    /* 29 */ {cover, kDown}, {cover, kDown | kLeft}, {cover, kDown | kRight}, {cover, kLeft},
    /* 33 */ {cover, kRight}, {cover, kUp}, {cover, kUp | kLeft}, {cover, kUp | kRight},
    /* 37 */ {blinds, kDown}, {checkerboard},
    /* 39 */ {strips, kUp | kFromFarSide}, {strips, kUp}, {strips, kRight}, {strips, kRight | kFromFarSide},
    /* 43 */ {strips, kLeft}, {strips, kLeft | kFromFarSide}, {strips, kDown | kFromFarSide}, {strips, kDown},
    /* 47 */ {zoom, true}, {zoom, false}, {blinds, kRight},
    /* 50 */ {dissolve, true}, {dissolve, false}, {dissolve, true},
};
// clang-format on

}  // namespace

std::optional<TransitionPattern> makeTransitionPattern(const PatternRequest& request) {
  // Codes count from 1 and the table has 52 entries, so 0 and 53 give no pattern.
  if (request.code < 1 || request.code > std::ssize(kTransitionCodes)) return std::nullopt;
  const TransitionCode& code = kTransitionCodes[request.code - 1];
  // The chunk size must be above zero, as motionOver, blinds, checkerboard and strips divide by
  // it.
  return code.make(request, code.variant);
}

}  // namespace ruvi
