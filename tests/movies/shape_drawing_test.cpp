// Shape sprites draw their outlines over whole pixels inside their rectangles, and script images take shapes, bitmaps
// and text at every depth.
#include <gtest/gtest.h>

#include <fmt/ranges.h>

#include <set>
#include <sstream>

#include "platform/window/window.h"
#include "support/headless_player.h"
#include "support/movie_script.h"

namespace ruvi {
namespace {

// The grey levels across the left edge of an unfilled black rectangle from (10, 20) to (30, 40), and across the top
// edge of a filled one from (50, 20) to (70, 40).
struct Across {
  std::vector<uint32_t> outline, filled;
};

Across drawn(int lineSize) {
  TestBundle bundle;
  const std::string made = bundle.author("a.vmov", fmt::format(R"(
    f = new(#shape)
    f.shapeType = #rect
    f.filled = 1
    f.pattern = 1
    f.lineSize = {0}
    r = new(#shape)
    r.shapeType = #rect
    r.filled = 0
    r.lineSize = {0}
    beginRecording
    sprite(1).member = f
    sprite(1).rect = rect(50, 20, 70, 40)
    sprite(1).color = rgb(0, 0, 0)
    sprite(1).lineSize = {0}
    sprite(2).member = r
    sprite(2).rect = rect(10, 20, 30, 40)
    sprite(2).color = rgb(0, 0, 0)
    sprite(2).lineSize = {0}
    updateFrame
    endRecording)",
                                                               lineSize));
  EXPECT_EQ(made, "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  Across across;
  for (int x = 8; x <= 13; ++x) across.outline.push_back(player.pixel(x, 30) & 0xFF);
  for (int y = 18; y <= 23; ++y) across.filled.push_back(player.pixel(60, y) & 0xFF);
  return across;
}

TEST(ShapeSprites, OutlinesCoverWholePixelsInsideTheRect) {
  const struct {
    int lineSize;
    std::vector<uint32_t> outline, filled;
  } cases[] = {
      {1, {255, 255, 0, 255, 255, 255}, {255, 255, 0, 0, 0, 0}},
      {2, {255, 255, 0, 0, 255, 255}, {255, 255, 0, 0, 0, 0}},
  };
  for (const auto& [lineSize, outline, filled] : cases) {
    const Across across = drawn(lineSize);
    EXPECT_EQ(across.outline, outline) << lineSize;
    EXPECT_EQ(across.filled, filled) << lineSize;
  }
}

// A sprite made from a shape member draws the member's outline: an unfilled rectangle whose member has a line size of
// 3 is framed 3 pixels wide, whether the score recorded it or a JavaScript movie script puppeted it as the movie
// started. A line size that the script gave the empty channel first stays, here 1. Before, every new sprite of a
// shape had a line size of 0, so the outline drew nothing until the sprite's own line size was set. A member's outline
// wider than a sprite keeps, 15 or 20, is drawn 14 wide; it once wrapped to none and to 4. So is one given to the
// sprite itself, 20 or 16, and one below -1 is no line; those once wrapped to 4, to none and to 13.
TEST(ShapeSprites, ANewSpriteDrawsItsShapesOutline) {
  TestBundle bundle;
  ASSERT_EQ(authorFrameMovie(bundle, R"(
    r = new(#shape)
    r.name = "r"
    r.shapeType = #rect
    r.filled = 0
    r.lineSize = 3
    repeat with size in [15, 20]
      w = new(#shape)
      w.name = "w" & size
      w.filled = 0
      w.lineSize = size
    end repeat
    j = new(#script)
    j.scriptType = #movie
    j.scriptSyntax = #javascript
    j.scriptText = "function startMovie() { sprite(3).puppet = true; sprite(3).member = member('r'); " & \
      "sprite(3).rect = rect(110, 10, 150, 40); }")",
                             R"(
    sprite(1).member = r
    sprite(1).rect = rect(10, 10, 50, 40)
    sprite(2).lineSize = 1
    sprite(2).member = r
    sprite(2).rect = rect(60, 10, 100, 40)
    sprite(4).member = member("w15")
    sprite(4).rect = rect(160, 10, 200, 40)
    sprite(5).member = member("w20")
    sprite(5).rect = rect(210, 10, 250, 40)
    repeat with row in [[6, 20], [7, 16], [8, -3]]
      sprite(row[1]).member = r
      sprite(row[1]).rect = rect(row[1] * 50 - 40, 10, row[1] * 50, 40)
      sprite(row[1]).lineSize = row[2]
    end repeat)"),
            "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(3));
  const struct {
    int left;
    std::string across;
  } cases[] = {{10, "..###.."},
               {60, "..#...."},
               {110, "..###.."},
               {160, "..##############.."},
               {210, "..##############.."},
               {260, "..##############.."},
               {310, "..##############.."},
               {360, "......."}};
  for (const auto& [left, across] : cases) {
    std::string drawn;
    for (int x = left - 2; x < left - 2 + static_cast<int>(across.size()); ++x) {
      drawn += player.pixel(x, 25) == 0 ? '#' : '.';
    }
    EXPECT_EQ(drawn, across) << left;
  }
  EXPECT_EQ(player.output(), "");
}

// A shape's pattern of bits, or a tile, repeats from the stage's corner, so two sprites a whole number of tiles apart
// show it alike; a sprite given a filter that changes nothing shows it as the one without, and so does a film loop of
// the patterned shape that reaches past the stage's left edge, also when the shape in it has a filter of its own.
// Before, the filtered shape was drawn for its filter with the pattern repeating from its own corner, 13 pixels across
// and 11 down, and the loop's from where its layout was moved to, so both showed the pattern shifted; and the filtered
// shape in the filtered loop took its own corner in the moved layout for the stage's.
TEST(ShapeSprites, APatternKeepsItsPlaceOnTheStageUnderAFilter) {
  TestBundle bundle;
  ASSERT_EQ(authorWithMovieScript(bundle, R"(
    repeat with pattern in [3, 59]
      s = new(#shape)
      s.shapeType = #rect
      s.filled = 1
      s.pattern = pattern
    end repeat
    beginRecording
    sprite(1).member = member(1)
    sprite(1).rect = rect(0, 0, 40, 30)
    sprite(1).color = rgb(0, 0, 200)
    sprite(1).bgColor = rgb(255, 255, 0)
    updateFrame
    endRecording
    loops = []
    repeat with filtered in [FALSE, TRUE]
      if filtered then
        go 1
        beginRecording
        sprite(1).filterList.add(filter(#AdjustColorFilter))
        updateFrame
        endRecording
      end if
      loop = new(#filmLoop)
      loop.media = the score
      loop.rect = rect(0, 0, 40, 30)
      loops.add(loop)
    end repeat
    go 1
    beginRecording
    deleteFrame
    endRecording
    beginRecording
    repeat with c = 1 to 4
      sprite(c).member = member(1 + (c > 2))
      sprite(c).rect = rect(13 + (c mod 2) * 128, 11 + (c > 2) * 50, 53 + (c mod 2) * 128, 41 + (c > 2) * 50)
      sprite(c).color = rgb(0, 0, 200)
      sprite(c).bgColor = rgb(255, 255, 0)
    end repeat
    repeat with c = 5 to 6
      sprite(c).member = loops[1]
      sprite(c).loc = point(5 + (c - 5) * 128, 130)
      sprite(c + 2).member = loops[2]
      sprite(c + 2).loc = point(5 + (c - 5) * 128, 200)
    end repeat
    updateFrame
    endRecording)",
                                  "on startMovie\n  repeat with c in [1, 3, 5, 7]\n"
                                  "    sprite(c).filterList.add(filter(#AdjustColorFilter))\n  end repeat\nend\n"
                                  "on exitFrame\n  go the frame\nend"),
            "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(3));
  EXPECT_EQ(player.output(), "");
  const Frame shown = player.engine().window().shown();
  // The filtered sprite's visible part, from its top left.
  for (const GfxRect& filtered :
       {GfxRect{13, 11, 53, 41}, GfxRect{13, 61, 53, 91}, GfxRect{0, 115, 25, 145}, GfxRect{0, 185, 25, 215}}) {
    int differing = 0;
    std::set<uint32_t> colors;
    for (int y = filtered.top; y < filtered.bottom; ++y) {
      for (int x = filtered.left; x < filtered.right; ++x) {
        colors.insert(shown.at(x, y));
        differing += shown.at(x, y) != shown.at(x + 128, y);
      }
    }
    EXPECT_GE(colors.size(), 2u) << filtered.top;
    EXPECT_EQ(differing, 0) << filtered.top;
  }
}

// Rows of a 12 by 12 image after one shape, '#' for black, 'r' for red, '.' for white and '?' for a mix.
constexpr const char* kShowRows = R"(
on rowsOf i
  s = ""
  repeat with y = 0 to i.height - 1
    repeat with x = 0 to i.width - 1
      c = i.getPixel(x, y)
      if c = rgb(255, 255, 255) then put "." after s
      else if c = rgb(0, 0, 0) then put "#" after s
      else if c = rgb(255, 0, 0) then put "r" after s
      else put "?" after s
    end repeat
    put "|" after s
  end repeat
  return s
end
)";

std::string shapeRows(const std::string& call) {
  AuthoringSession session;
  return session.runScript(std::string(kShowRows) + "on main\ni = image(12, 12, 32)\nput i." + call +
                           "\nput rowsOf(i)\nend");
}

// The script's output for rows given top first, the rest of the 12 rows blank.
std::string printedRows(std::initializer_list<std::pair<int, std::string>> runs) {
  std::string rows = "1\n\"";
  int count = 0;
  for (const auto& [times, row] : runs) {
    for (int i = 0; i < times; ++i, ++count) rows += row + "|";
  }
  for (; count < 12; ++count) rows += "............|";
  return rows + "\"";
}

// An outline is as wide as asked within the shape's rectangle, however wide that leaves the fill, and an outline
// of half the shape or wider covers all of it; drawn, a shape is an outline whichever corners come first.
TEST(ImageShapes, OutlinesKeepTheirWidthAndCornersTheirShape) {
  const std::string frame =
      printedRows({{1, "............"}, {2, "..#######..."}, {3, "..##rrr##..."}, {2, "..#######..."}});
  const std::string square = printedRows({{2, "............"}, {8, "..########.."}});
  const struct {
    std::string call, rows;
  } cases[] = {
      {"fill(rect(2, 1, 9, 8), [#lineSize: 2, #color: rgb(255, 0, 0), #bgColor: rgb(0, 0, 0)])", frame},
      {"fill(rect(9, 8, 2, 1), [#lineSize: 2, #color: rgb(255, 0, 0), #bgColor: rgb(0, 0, 0)])", frame},
      {"fill(rect(2, 2, 10, 10), [#lineSize: 5, #color: rgb(255, 0, 0), #bgColor: rgb(0, 0, 0)])", square},
      {"fill(rect(2, 2, 10, 10), [#lineSize: 4, #color: rgb(255, 0, 0), #bgColor: rgb(0, 0, 0)])", square},
      {"draw(rect(2, 2, 10, 10), [#shapeType: #rect, #lineSize: 4, #color: rgb(0, 0, 0)])", square},
      {"draw(rect(2, 2, 10, 10), [#shapeType: #rect, #lineSize: 9, #color: rgb(0, 0, 0)])", square},
      // A level or upright line of width 1 ends at its corners, as one of width 2 does.
      {"draw(rect(10, 2, 2, 2), [#shapeType: #line, #lineSize: 1, #color: rgb(0, 0, 0)])",
       printedRows({{2, "............"}, {1, "..########.."}})},
      {"draw(rect(2, 2, 10, 2), [#shapeType: #line, #lineSize: 2, #color: rgb(0, 0, 0)])",
       printedRows({{1, "............"}, {2, "..########.."}})},
      {"draw(rect(5, 1, 5, 9), [#shapeType: #line, #lineSize: 1, #color: rgb(0, 0, 0)])",
       printedRows({{1, "............"}, {8, ".....#......"}})},
  };
  for (const auto& [call, rows] : cases) EXPECT_EQ(shapeRows(call), rows) << call;

  // Each shape drawn between the corners of each diagonal, in either order, is the one drawn from its top left.
  for (const char* shape : {"#rect", "#oval", "#roundRect"}) {
    const std::string options = fmt::format(", [#shapeType: {}, #color: rgb(0, 0, 0)])", shape);
    const std::string drawn = shapeRows("draw(rect(1, 2, 10, 11)" + options);
    const std::string middle = drawn.substr(3 + 13 * 6, 12);
    EXPECT_TRUE(middle[1] != '.' && middle[5] == '.') << shape << " " << middle;
    for (const char* corners : {"10, 11, 1, 2", "1, 11, 10, 2", "10, 2, 1, 11"}) {
      EXPECT_EQ(shapeRows(fmt::format("draw(rect({}){}", corners, options)), drawn) << shape << " " << corners;
    }
  }

  // An oval or round rectangle whose outline is half its size or wider is the outline's colour all over, filled or
  // drawn, as it is when the outline is as wide as the shape.
  for (const char* shape : {"#oval", "#roundRect"}) {
    for (const char* method : {"fill", "draw"}) {
      const auto rows = [&](int lineSize) {
        return shapeRows(
            fmt::format("{}(rect(2, 2, 10, 10), [#shapeType: {}, #lineSize: {}, #color: rgb({}, 0, 0), "
                        "#bgColor: rgb(0, 0, 0)])",
                        method, shape, lineSize, method == std::string("fill") ? 255 : 0));
      };
      const std::string whole = rows(8);
      EXPECT_EQ(whole.substr(3 + 13 * 6 + 3, 6), "######") << shape << " " << method;
      for (const int lineSize : {4, 5, 6, 7})
        EXPECT_EQ(rows(lineSize), whole) << shape << " " << method << " " << lineSize;
    }
  }
}

// A filled oval or round rectangle with an outline, as a sprite of one colour and in an image of a red fill with a
// black outline over blue, lets nothing that lay beneath show within the outline: the fill runs on under its smoothed
// inner edge.
TEST(ImageShapes, OutlinesCloseOverTheirFill) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", R"(
    beginRecording
    repeat with i = 1 to 2
      s = new(#shape)
      s.shapeType = [#oval, #roundRect][i]
      s.filled = 1
      s.pattern = 1
      s.lineSize = 3
      sprite(i).member = s
      sprite(i).rect = rect(100 * i - 80, 20, 100 * i, 80)
      sprite(i).color = rgb(0, 0, 0)
      sprite(i).lineSize = 3
      a = image(80, 60, 32)
      a.fill(a.rect, rgb(0, 0, 255))
      a.fill(a.rect, [#shapeType: [#oval, #roundRect][i], #lineSize: 2, #color: rgb(255, 0, 0), #bgColor: rgb(0, 0, 0)])
      b = new(#bitmap)
      b.image = a
      sprite(2 + i).member = b
      sprite(2 + i).rect = rect(100 * i - 80, 100, 100 * i, 160)
    end repeat
    updateFrame
    endRecording)"),
            "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  const Frame shown = player.engine().window().shown();
  const auto pixel = [&](int x, int y) { return shown.at(x, y) & 0xFFFFFF; };
  // Within an ellipse a pixel and a half inside the outline's outer edge, where the corners of a round rectangle
  // also lie, nothing but ink.
  const auto inside = [](int x, int y, int left, int top) {
    const double dx = (x + 0.5 - (left + 40)) / (40 - 1.5), dy = (y + 0.5 - (top + 30)) / (30 - 1.5);
    return dx * dx + dy * dy <= 1;
  };
  for (const int left : {20, 120}) {
    int sprite = 0, image = 0;
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 80; ++x) {
        if (inside(left + x, 20 + y, left, 20)) sprite += pixel(left + x, 20 + y) != 0 ? 1 : 0;
        if (inside(left + x, 100 + y, left, 100)) image += (pixel(left + x, 100 + y) & 0xFF) != 0 ? 1 : 0;
      }
    }
    EXPECT_EQ(sprite, 0) << left;
    EXPECT_EQ(image, 0) << left;
    EXPECT_EQ(pixel(left + 40, 50), 0u);
    EXPECT_EQ(pixel(left + 40, 130), 0xFF0000u);
  }
}

// Each shape is drawn into a 20 by 20 image of each depth when the movie starts, and its pixels read back: 1 where a
// probe finds ink, 0 where it finds the image's white.
constexpr const char* kShapesAtEachDepth = R"(on startMovie
  repeat with d in [1, 2, 4, 8, 16, 32]
    white = image(1, 1, d).getPixel(0, 0)
    drawn = [:]
    a = image(20, 20, d)
    a.fill(rect(2, 2, 18, 18), [#shapeType: #oval, #color: rgb(0, 0, 0)])
    drawn[#oval] = [a, point(10, 10), point(3, 3)]
    a = image(20, 20, d)
    a.fill(rect(2, 2, 18, 18), [#shapeType: #roundRect, #color: rgb(0, 0, 0)])
    drawn[#roundRect] = [a, point(10, 2), point(2, 2)]
    a = image(20, 20, d)
    a.fill(rect(2, 2, 18, 18), [#shapeType: #rect, #lineSize: 2, #color: rgb(255, 255, 255), #bgColor: rgb(0, 0, 0)])
    drawn[#frame] = [a, point(3, 10), point(4, 10)]
    a = image(20, 20, d)
    a.draw(rect(0, 10, 20, 10), [#shapeType: #line, #lineSize: 1, #color: rgb(0, 0, 0)])
    drawn[#line] = [a, point(10, 10), point(10, 12)]
    a = image(20, 20, d)
    a.fill(rect(2, 2, 18, 18), rgb(0, 0, 0))
    drawn[#rect] = [a, point(2, 17), point(1, 17)]
    said = string(d) & ":"
    repeat with i = 1 to drawn.count
      probe = drawn[i]
      inked = []
      repeat with p in [probe[2], probe[3]]
        inked.add(probe[1].getPixel(p) <> white)
      end repeat
      put " " & drawn.getPropAt(i) & " " & inked[1] & inked[2] after said
    end repeat
    put said
  end repeat
end
)";

TEST(ImageShapes, DrawAtEveryDepth) {
  TestBundle bundle;
  // Ovals drawn while authoring into images of 1, 2 and 4 bits, shown on the stage side by side.
  const std::string made = bundle.author("a.vmov", R"(
    m = new(#script)
    m.scriptType = #movie
    m.scriptText = kMovie
    beginRecording
    repeat with i = 1 to 3
      a = image(20, 20, [1, 2, 4][i])
      a.fill(rect(2, 2, 18, 18), [#shapeType: #oval, #color: rgb(0, 0, 0)])
      b = new(#bitmap)
      b.image = a
      sprite(i).member = b
      sprite(i).rect = rect(30 * i, 10, 30 * i + 20, 30)
    end repeat
    updateFrame
    endRecording)",
                                         {{"kMovie", kShapesAtEachDepth}});
  ASSERT_EQ(made, "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  std::vector<std::string> lines;
  for (const int depth : {1, 2, 4, 8, 16, 32}) {
    // Below 8 bits a rect's line size is ignored, so the outlined white rect is white to its edge.
    lines.push_back(
        fmt::format(R"("{}: oval 10 roundRect 10 frame {} line 10 rect 10")", depth, depth < 8 ? "00" : "10"));
  }
  EXPECT_EQ(player.output(), fmt::format("{}", fmt::join(lines, "\n")));
  for (const int left : {30, 60, 90}) {
    EXPECT_EQ(player.pixel(left + 10, 20), 0x000000u) << left;
    EXPECT_EQ(player.pixel(left + 1, 11), 0xFFFFFFu) << left;
  }
}

// Below 8 bits a filled rectangle has no outline: its line size is ignored and the fill colour reaches its edge.
TEST(ImageShapes, RectanglesBelowEightBitsIgnoreTheLineSize) {
  EXPECT_EQ(authored(R"(
    repeat with d in [1, 4]
      i = image(4, 4, d)
      put i.fill(0, 0, 3, 3, [#color: rgb(0, 0, 0), #bgColor: rgb(255, 255, 255), #lineSize: 1]), \
        i.getPixel(0, 0, #integer), i.getPixel(1, 1, #integer), i.getPixel(3, 3, #integer)
    end repeat)"),
            "1 1 1 0\n1 15 15 0");
}

// As the movie starts, the picture of member 1 and the image of the text member 2 are copied into images of 1, 2, 4 and
// 8 bits, read back, and shown by the sprites of members 4 to 11. For each depth it prints the picture's paper, whether
// its black is the palette's last colour, the colour of its red centre, the text's pixels whose black or white the copy
// lost, and the text's pixels of the last colour.
constexpr const char* kCopiesAtEachDepth = R"(on startMovie
  art = member(1).image
  ti = member(2).image
  -- The edges of its letters are partly clear: their colours alone are copied here.
  ti.useAlpha = FALSE
  repeat with i = 1 to 4
    last = paletteIndex([1, 3, 15, 255][i])
    a = image(20, 20, [1, 2, 4, 8][i])
    a.copyPixels(art, a.rect, art.rect)
    back = image(1, 1, 32)
    back.copyPixels(a, back.rect, rect(10, 10, 11, 11))
    c = back.getPixel(0, 0)
    if c.red > 200 and c.green = 0 and c.blue = 0 then c = #red
    b = image(ti.width, ti.height, a.depth)
    b.copyPixels(ti, b.rect, ti.rect)
    lost = 0
    inked = 0
    repeat with y = 0 to ti.height - 1
      repeat with x = 0 to ti.width - 1
        p = ti.getPixel(x, y)
        q = b.getPixel(x, y)
        if q = last then inked = inked + 1
        if (p = rgb(0, 0, 0) and q <> last) or (p = rgb(255, 255, 255) and q <> paletteIndex(0)) then lost = lost + 1
      end repeat
    end repeat
    put a.depth, a.getPixel(1, 1), a.getPixel(5, 5) = last, c, lost, inked
    member(3 + i).image = a
    member(7 + i).image = b
  end repeat
end
on exitFrame
  go the frame
end
)";

// A sprite of background-transparent ink and a copy with that ink leave out their background colour, grey here, and
// blend the rest as it is at any level: red (200, 10, 10) over the stage's blue at level 252 (blend 99) and 127
// (blend 50), and a copy of blend 50 (level 128). The grey is not laid over the red as it would be for a colour.
TEST(ImageCopies, KeyedBlendsKeepTheirColours) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", R"(
    art = image(10, 10, 32)
    art.fill(art.rect, rgb(200, 10, 10))
    art.fill(rect(0, 0, 5, 5), rgb(100, 100, 100))
    new(#bitmap).image = art
    copy = image(10, 10, 32)
    copy.fill(copy.rect, rgb(0, 0, 255))
    copy.copyPixels(art, copy.rect, art.rect, [#ink: #backgroundTransparent, #bgColor: rgb(100, 100, 100), #blend: 50])
    new(#bitmap).image = copy
    beginRecording
    repeat with i = 1 to 4
      sprite(i).member = member(1 + (i = 4))
      sprite(i).loc = point(30 * i, 20)
      if i < 4 then
        sprite(i).ink = 36
        sprite(i).bgColor = rgb(100, 100, 100)
      end if
      sprite(i).blend = [100, 99, 50, 100][i]
    end repeat
    updateFrame
    endRecording
    the stageColor = 210)"),
            "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  const uint32_t reds[] = {0xC80A0A, 0xC4090D, 0x630485, 0x640584};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(player.pixel(30 * (i + 1) - 3, 17), 0x0000FFu);
    EXPECT_EQ(player.pixel(30 * (i + 1) + 3, 23), reds[i]);
  }
}

// Each copy keeps the black and the white of its source, the red comes back as the palette's nearest (black in two
// colours, the lighter grey of four as their colour cubes meet it first, a red in 16 and 256), and the stage shows
// the copies as their pixels read.
TEST(ImageCopies, BitmapsAndTextKeepTheirInkAtEveryIndexedDepth) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", R"(
    art = image(20, 20, 32)
    art.fill(art.rect, rgb(255, 255, 255))
    art.fill(rect(4, 4, 16, 16), rgb(0, 0, 0))
    art.fill(rect(8, 8, 12, 12), rgb(255, 0, 0))
    new(#bitmap).image = art
    t = new(#text)
    t.text = "Hg"
    t.fontSize = 40
    t.rect = rect(0, 0, 80, 50)
    m = new(#script)
    m.scriptType = #movie
    m.scriptText = kMovie
    beginRecording
    repeat with i = 1 to 8
      d = [1, 2, 4, 8][(i - 1) mod 4 + 1]
      if i <= 4 then new(#bitmap).image = image(20, 20, d)
      else new(#bitmap).image = image(t.image.width, t.image.height, d)
      sprite(i).member = member(3 + i)
      sprite(i).rect = member(3 + i).rect.offset(100 * ((i - 1) mod 4) + 20, 100 * ((i - 1) / 4) + 20)
    end repeat
    updateFrame
    endRecording)",
                          {{"kMovie", kCopiesAtEachDepth}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(4);
  const Frame shown = player.engine().window().shown();
  const auto pixel = [&](int x, int y) { return shown.at(x, y) & 0xFFFFFF; };
  std::istringstream lines(player.output());
  const struct {
    int depth;
    std::string read;
    uint32_t red;
  } cases[] = {{1, "paletteIndex(0) 1 rgb(0, 0, 0) 0", 0x000000},
               {2, "paletteIndex(0) 1 rgb(170, 170, 170) 0", 0xAAAAAA},
               {4, "paletteIndex(0) 1 #red 0", 0},  // a red of the 16 colours
               {8, "paletteIndex(0) 1 #red 0", 0xFF0000}};
  for (int i = 0; i < 4; ++i) {
    const auto& each = cases[i];
    SCOPED_TRACE(each.depth);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const size_t inkedAt = line.rfind(' ');
    EXPECT_EQ(line.substr(0, inkedAt), fmt::format("{} {}", each.depth, each.read));
    const int inked = std::stoi(line.substr(inkedAt + 1));
    EXPECT_GT(inked, 300);

    // The picture's square from (24, 24) to (36, 36) within its sprite, and its centre.
    const int left = 20 + 100 * i;
    EXPECT_EQ(pixel(left + 1, 21), 0xFFFFFFu);
    EXPECT_EQ(pixel(left + 5, 25), 0x000000u);
    const uint32_t centre = pixel(left + 10, 30);
    if (each.depth == 4) {
      EXPECT_TRUE(centre >> 16 > 200 && (centre & 0xFFFF) == 0) << std::hex << centre;
    } else {
      EXPECT_EQ(centre, each.red);
    }

    // The text's black pixels on the stage are those that read as the last colour.
    int black = 0;
    for (int y = 120; y < 180; ++y) {
      for (int x = left; x < left + 80; ++x) black += pixel(x, y) == 0 ? 1 : 0;
    }
    EXPECT_EQ(black, inked);
  }
}

// Stitched noise repeats with the image's size, so a pattern moved by whole tiles, either way and octave by octave, is
// the pattern unmoved; noise that is not stitched does not repeat. Before, a point a tile or more away took its last
// lattice cell of each tile from the next tile, and a point left of or above the tile was not wrapped at all.
TEST(ImageNoise, StitchedNoiseRepeatsWhereverItsOffsetsMoveIt) {
  TestBundle bundle;
  EXPECT_EQ(playMovieScript(bundle, R"(
on noise stitch, moved
  i = image(37, 23, 32)
  i.perlinNoise(13.3, 9.1, 3, 77, stitch, 1, [#offsets: moved])
  return i
end
on startMovie
  still = noise(1, point(0, 0))
  put noise(1, point(37, 0)) = still, noise(1, point(-37, 0)) = still, noise(1, point(74, -23)) = still
  put noise(1, [point(37, 0), point(0, 23), point(-74, 46)]) = still, noise(0, point(37, 0)) = noise(0, point(0, 0))
end)",
                            2),
            "1 1 1\n1 0");
}

}  // namespace
}  // namespace ruvi
