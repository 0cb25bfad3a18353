// What the styled-text engine draws itself over a text member's text, as the stage shows it.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/window.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

// A rule is framed in shades of the page's colour, one side lighter than the page: the only pixels of a text of
// black letters on that colour that can be.
TEST(TextDrawing, AHorizontalRuleIsFramedInShadesOfThePage) {
  for (const auto& [body, framed] :
       {std::pair{"<p>Above</p><hr size=6><p>Below</p>", true}, std::pair{"<p>Above</p><p>Below</p>", false}}) {
    SCOPED_TRACE(body);
    AuthoringSession session;
    ASSERT_EQ(session.run(fmt::format("m = new(#text)\nm.html = \"<html><body>{}</body></html>\"\n"
                                      "m.width = 200\nsprite(1).member = m\nsprite(1).loc = point(100, 100)\n"
                                      "updateStage\nput m.bgColor",
                                      body)),
              "rgb(204, 204, 204)");
    const Frame shown = session.engine().window().contents();
    int lighter = 0;
    for (int y = 100; y < 200; ++y) {
      for (int x = 100; x < 300; ++x) {
        const uint32_t pixel = shown.at(x, y);
        if ((pixel & 0xFF) > 0xCC && (pixel & 0xFF) < 0xFF && (pixel & 0xFFFFFF) != 0xFFFFFF) ++lighter;
      }
    }
    if (framed) {
      EXPECT_GT(lighter, 3);
    } else {
      EXPECT_EQ(lighter, 0);
    }
  }
}

// The rule's own character (the "-" the import puts in its paragraph) keeps its room but is not drawn: at a size
// where the dash would be a thick bar at the line's left, the line holds only the rule, a few rows across the member.
TEST(TextDrawing, TheCharacterOfAHorizontalRuleIsNotDrawn) {
  AuthoringSession session;
  const std::string said = session.run(
      "m = new(#text)\nm.html = \"<html><body><p>Above</p><hr size=1><p>Below</p></body></html>\"\n"
      "m.fontSize = 40\nm.width = 200\nsprite(1).member = m\nsprite(1).loc = point(100, 100)\n"
      "updateStage\nput m.line[2] = \"-\"\nput m.linePosToLocV(1)\nput m.linePosToLocV(2)");
  ASSERT_EQ(said.substr(0, 2), "1\n") << said;
  const int top = 100 + std::stoi(said.substr(2)), bottom = 100 + std::stoi(said.substr(said.rfind('\n') + 1));
  ASSERT_GT(bottom, top + 20) << said;
  const Frame shown = session.engine().window().contents();
  // Each row of the line with ink on it is a row of the rule, inked across the member; the dash would ink rows of
  // its own at the line's left.
  int rows = 0;
  for (int y = top; y < bottom; ++y) {
    int inked = 0;
    for (int x = 100; x < 300; ++x) inked += (shown.at(x, y) & 0xFFFFFF) != 0xCCCCCC;
    if (inked == 0) continue;
    ++rows;
    EXPECT_GE(inked, 195) << "row " << y;
  }
  EXPECT_GE(rows, 1);
  EXPECT_LE(rows, 3);
}

// The first row from `top` down, between `left` and `right`, with a pixel darker than the page; -1 when none.
int firstInkedRow(const Frame& shown, int left, int right, int top, int bottom) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if ((shown.at(x, y) & 0xFF) < 0x80) return y;
    }
  }
  return -1;
}

// A line break inside a cell starts a new line in that cell; the row goes on beside it.
TEST(TextDrawing, ALineBreakInACellKeepsTheRowTogether) {
  AuthoringSession session;
  ASSERT_EQ(session.run("m = new(#text)\nm.html = \"<html><body><table><tr><td>one<br>two</td><td>three</td></tr>"
                        "</table></body></html>\"\nm.width = 200\nsprite(1).member = m\n"
                        "sprite(1).loc = point(100, 100)\nupdateStage\nput m.text"),
            "\"one\ntwo\tthree\n\"");
  const Frame shown = session.engine().window().contents();
  const int left = firstInkedRow(shown, 100, 200, 100, 200);
  const int right = firstInkedRow(shown, 200, 300, 100, 200);
  ASSERT_GT(left, 0);
  EXPECT_NEAR(right, left, 2);
  // The cell's second line is drawn below its first, in the cell's column, and nothing more below the row.
  const int below = left + 8;  // under the first line's letters
  const int second = firstInkedRow(shown, 100, 200, below, 200);
  EXPECT_GT(second, below);
  EXPECT_EQ(firstInkedRow(shown, 200, 300, below, 200), -1);
  EXPECT_EQ(firstInkedRow(shown, 100, 300, second + 14, 200), -1);
}

// A cell that spans columns is drawn as wide as they are: its row has fewer lines between cells than a row of one
// cell a column, and the cells after it stand in their own columns.
TEST(TextDrawing, ACellThatSpansColumnsIsAsWideAsThey) {
  AuthoringSession session;
  ASSERT_EQ(session.run("m = new(#text)\nm.html = \"<html><body><table border=1><tr><td colspan=2>wide</td>"
                        "<td>c</td></tr><tr><td>a</td><td>b</td><td>c</td></tr></table></body></html>\"\n"
                        "m.width = 300\nsprite(1).member = m\nsprite(1).loc = point(100, 100)\nupdateStage\n"
                        "put m.text"),
            "\"wide\tc\na\tb\tc\n\"");
  const Frame shown = session.engine().window().contents();
  // The rows' lines: dark grey columns of pixels across the middle of each row, found from the left edge down.
  std::vector<int> rows;
  for (int y = 99; y < 160; ++y) {
    if ((shown.at(104, y) & 0xFFFFFF) == 0x808080 && (rows.empty() || y > rows.back() + 1)) rows.push_back(y);
  }
  ASSERT_GE(rows.size(), 3u);
  const auto lines = [&](int y) {
    std::vector<int> at;
    for (int x = 100; x < 400; ++x) {
      if ((shown.at(x, y) & 0xFFFFFF) == 0x808080 && (at.empty() || x > at.back() + 1)) at.push_back(x);
    }
    return at;
  };
  const std::vector<int> first = lines((rows[0] + rows[1]) / 2);
  const std::vector<int> second = lines((rows[1] + rows[2]) / 2);
  ASSERT_EQ(second.size(), first.size() + 1);
  // The spanning cell ends where the second row's second cell does.
  EXPECT_NEAR(first[1], second[2], 2);
}

constexpr const char* kNestedTablePage =
    "<html><body><table border=1><tr><td>outer<table border=1><tr><td bgcolor=#00FF00>in1</td><td>in2</td></tr>"
    "<tr><td>in3</td><td>in4</td></tr></table>after</td><td>x</td></tr></table></body></html>";

// The page's table in a cell, drawn in a 300-point member at (100, 100): inside that cell, below the cell's words
// before it and above those after it, with its own borders and cells.
void expectNestedTableDrawn(const Frame& shown) {
  int top = 1000, bottom = -1, left = 1000, right = -1;
  for (int y = 100; y < 250; ++y) {
    for (int x = 100; x < 400; ++x) {
      if ((shown.at(x, y) & 0xFFFFFF) != 0x00FF00) continue;
      top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
    }
  }
  ASSERT_GT(bottom, top) << "the nested cell's own colour";
  const auto greyLines = [&](int y) {
    std::vector<int> at;
    for (int x = 99; x < 402; ++x) {
      if ((shown.at(x, y) & 0xFFFFFF) == 0x808080 && (at.empty() || x > at.back() + 1)) at.push_back(x);
    }
    return at;
  };
  // Across the nested table: the outer cell's left edge, the nested table's three lines, then the outer cell's
  // right edge and the table's.
  const std::vector<int> across = greyLines((top + bottom) / 2);
  ASSERT_EQ(across.size(), 6u) << (top + bottom) / 2;
  EXPECT_LT(across[0], left);
  EXPECT_LE(across[1], left);
  EXPECT_GE(across[2], right);
  EXPECT_LT(across[3], across[4]) << "the nested table keeps inside its cell";
  // The cell's words stand above and below it, in its column; the second cell's beside its first line.
  const int outerWord = firstInkedRow(shown, across[0] + 2, across[4] - 1, 101, 250);
  EXPECT_LT(outerWord, top);
  EXPECT_NEAR(firstInkedRow(shown, across[4] + 2, across[5] - 1, 101, 250), outerWord, 2);
  int nestedBottom = bottom;
  while (nestedBottom < 250 && (shown.at(across[1], nestedBottom + 1) & 0xFFFFFF) == 0x808080) ++nestedBottom;
  EXPECT_GT(firstInkedRow(shown, across[0] + 2, across[4] - 1, nestedBottom + 1, 250), nestedBottom);
  // The nested table's second column holds its words.
  EXPECT_GT(firstInkedRow(shown, across[2] + 2, across[3] - 1, top, nestedBottom), 0);
}

// Made by a script, and saved in a movie that plays it: the nested text goes with the member. Before, its cells were
// words of the outer cell and it had no lines of its own.
TEST(TextDrawing, ATableInACellIsDrawnInsideIt) {
  const std::string made = "m = new(#text)\nm.html = kPage\nm.width = 300\n";
  const std::string shown = "sprite(1).member = m\nsprite(1).loc = point(100, 100)\n";
  {
    SCOPED_TRACE("made");
    AuthoringSession session;
    ASSERT_EQ(session.run(made + shown + "updateStage\nput m.text", {{"kPage", kNestedTablePage}}),
              "\"outer\n\a\nafter\tx\n\"");
    expectNestedTableDrawn(session.engine().window().contents());
  }
  {
    // Shown first, then given the page, whose import fits the nested table while the member is on the stage.
    SCOPED_TRACE("shown");
    AuthoringSession session;
    ASSERT_EQ(session.run("m = new(#text)\nm.text = \"before\"\nm.width = 300\n" + shown +
                              "updateStage\nm.html = kPage\nupdateStage\nput m.text",
                          {{"kPage", kNestedTablePage}}),
              "\"outer\n\a\nafter\tx\n\"");
    expectNestedTableDrawn(session.engine().window().contents());
  }
  SCOPED_TRACE("saved");
  TestBundle bundle;
  authorFrameMovie(bundle, made, shown, {{"kPage", kNestedTablePage}});
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(2));
  expectNestedTableDrawn(player.engine().window().contents());
}

// The words after a table in a cell follow it as closely as a table of one row as of six: the line that holds the
// table is as high as the table and what its font leaves below a line. Before, a fifth of the table's height was
// added below it, so under a tall table a gap opened as high as a line or more.
TEST(TextDrawing, TheWordsAfterATableInACellFollowItClosely) {
  std::vector<int> gaps;
  for (const int rows : {1, 6}) {
    std::string page = "<html><body><table border=1><tr><td>outer<table border=1>";
    for (int row = 0; row < rows; ++row) page += "<tr><td bgcolor=#00FF00>in</td></tr>";
    page += "</table>after</td></tr></table></body></html>";
    AuthoringSession session;
    ASSERT_EQ(session.run("m = new(#text)\nm.html = kPage\nm.width = 300\nsprite(1).member = m\n"
                          "sprite(1).loc = point(100, 100)\nupdateStage",
                          {{"kPage", page}}),
              "");
    const Frame& shown = session.engine().window().contents();
    int nestedBottom = -1;
    for (int y = 100; y < 480; ++y) {
      for (int x = 100; x < 400; ++x) {
        if ((shown.at(x, y) & 0xFFFFFF) == 0x00FF00) nestedBottom = y;
      }
    }
    ASSERT_GT(nestedBottom, 100) << rows;
    // Past the nested table's bottom edge, to the first letter of "after".
    gaps.push_back(firstInkedRow(shown, 104, 200, nestedBottom + 2, 480) - nestedBottom);
  }
  EXPECT_NEAR(gaps[1], gaps[0], 1);
}

// A table in a cell keeps its height in a text whose lines are of a fixed height: the line that holds it is as high
// as the table, under the line of the words before it, and the cell grows to hold it. Before, that line was cut to
// the fixed height, so the table stood over the words above it and out of the top of its cell.
TEST(TextDrawing, ATableInACellKeepsItsHeightAmongFixedLines) {
  AuthoringSession session;
  ASSERT_EQ(session.run("m = new(#text)\nm.html = kPage\nm.width = 300\nm.fixedLineSpace = 14\nsprite(1).member = m\n"
                        "sprite(1).loc = point(100, 100)\nupdateStage",
                        {{"kPage", kNestedTablePage}}),
            "");
  const Frame& shown = session.engine().window().contents();
  int greenTop = -1;
  for (int y = 480; y-- > 0;) {
    for (int x = 100; x < 400; ++x) {
      if ((shown.at(x, y) & 0xFFFFFF) == 0x00FF00) greenTop = y;
    }
  }
  ASSERT_GT(greenTop, 0);
  // The words of the first line, then a row clear of them and of the nested table, then its green cell.
  const int wordsTop = firstInkedRow(shown, 100, 400, 90, 480);
  bool clear = false;
  for (int y = wordsTop + 1; y < greenTop && !clear; ++y) clear = firstInkedRow(shown, 100, 400, y, y + 1) < 0;
  EXPECT_TRUE(clear) << wordsTop << " " << greenTop;
}

// The rows of the box from `top` down that hold a pixel darker than the page, as bands of consecutive rows.
int inkedBands(const Frame& shown, int left, int right, int top, int bottom) {
  int bands = 0;
  bool inBand = false;
  for (int y = top; y < bottom; ++y) {
    bool inked = false;
    for (int x = left; x < right && !inked; ++x) inked = (shown.at(x, y) & 0xFF) < 0x80;
    if (inked && !inBand) ++bands;
    inBand = inked;
  }
  return bands;
}

// A table's columns make room for the words of their cells, a table's nested in one of them too, as a browser's do:
// each green cell's word stays whole on one line, and the columns beside it share what is left. Before, every column
// without a width of its own took an equal share, so the long word, or the nested table's third of a third, broke
// its words over lines.
TEST(TextDrawing, AColumnHasTheRoomItsWordsNeed) {
  constexpr const char* kGreen = "<td bgcolor=#00FF00>";
  const std::vector<std::pair<const char*, std::string>> pages = {
      {"flat", fmt::format("<table border=1><tr>{}Incomprehensibilities</td><td>x</td><td>y</td><td>z</td></tr>"
                           "</table>",
                           kGreen)},
      {"spanning", std::string("<table border=1><tr><td colspan=2 bgcolor=#00FF00>Incomprehensibilities</td><td>x</td>"
                               "<td>y</td><td>z</td></tr><tr><td>a</td><td>b</td><td>c</td><td>d</td><td>e</td></tr>"
                               "</table>")},
      // A page's widths wider than the text give way for the word of the cell without one.
      {"wider", fmt::format("<table border=1 width=600><tr><td width=250>a</td>{}Incomprehensibilities</td><td>x</td>"
                            "</tr></table>",
                            kGreen)},
      {"nested", fmt::format("<table border=1><tr><td><table border=1><tr>{0}Remarkable</td>{0}Wonderful</td>{0}"
                             "Delightful</td></tr></table></td><td>x</td><td>y</td></tr></table>",
                             kGreen)},
  };
  for (const auto& [name, table] : pages) {
    SCOPED_TRACE(name);
    AuthoringSession session;
    ASSERT_EQ(session.run("m = new(#text)\nm.html = kPage\nm.width = 300\nsprite(1).member = m\n"
                          "sprite(1).loc = point(100, 100)\nupdateStage",
                          {{"kPage", "<html><body>" + table + "</body></html>"}}),
              "");
    const Frame& shown = session.engine().window().contents();
    int top = 1000, bottom = -1, left = 1000, right = -1;
    for (int y = 100; y < 300; ++y) {
      for (int x = 100; x < 400; ++x) {
        if ((shown.at(x, y) & 0xFFFFFF) != 0x00FF00) continue;
        top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
      }
    }
    ASSERT_GT(bottom, top);
    // The letters darken the green; the grey lines between the nested cells do not reach below half of it.
    int lines = 0;
    bool inLine = false;
    for (int y = top; y <= bottom; ++y) {
      bool inked = false;
      for (int x = left; x <= right && !inked; ++x) inked = (shown.at(x, y) >> 8 & 0xFF) < 0x80;
      lines += inked && !inLine;
      inLine = inked;
    }
    EXPECT_EQ(lines, 1) << "rows " << top << " to " << bottom;
    // The cells beside it keep their words, in view.
    EXPECT_GT(firstInkedRow(shown, right + 4, 400, 100, 300), 0);
  }
}

// A text set to the text of a member with a nested table keeps the anchor's character without its table, which draws
// as a blank in its cell, as a control character does outside tables: the cell shows its two lines of words and
// nothing between them. Before, the character drew as a box with its code in a cell.
TEST(TextDrawing, AnAnchorWithoutItsTableDrawsAsABlank) {
  AuthoringSession session;
  ASSERT_EQ(session.run("m = new(#text)\nm.html = kPage\nm.width = 300\nm.text = m.text\nm.fontSize = 24\n"
                        "sprite(1).member = m\nsprite(1).loc = point(100, 100)\nupdateStage\nput m.text",
                        {{"kPage", kNestedTablePage}}),
            "\"outer\n\a\nafter\tx\n\"");
  EXPECT_EQ(inkedBands(session.engine().window().contents(), 102, 240, 101, 200), 2);
}

// Pixels of the link colour in the box: blue well above red and green.
int bluePixels(const Frame& shown, int left, int top, int right, int bottom) {
  int blue = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const uint32_t pixel = shown.at(x, y);
      const int r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
      if (b > r + 80 && b > g + 80) ++blue;
    }
  }
  return blue;
}

// A link shows in its link style whether a page brought it, a rich text field did or a script made it, and still
// after other characters of the text change style.
TEST(TextDrawing, LinksDrawInTheirLinkStyle) {
  const char* const setUps[] = {
      "m.html = \"<html><body><p>Go <a href=\" & QUOTE & \"http://example.com/\" & QUOTE & \">to the site</a> "
      "now</p></body></html>\"",
      "m.rtf = \"{\\rtf1\\ansi Go {\\field{\\*\\fldinst HYPERLINK \" & QUOTE & \"http://example.com/\" & QUOTE &"
      " \"}{\\fldrslt to the site}} now\\par}\"",
      "m.text = \"Go to the site now\"\nm.word[2..4].hyperlink = \"http://example.com/\"\n"
      "m.word[1].fontStyle = [#bold]\nm.word[5].fontSize = 20",
  };
  for (const char* setUp : setUps) {
    SCOPED_TRACE(setUp);
    AuthoringSession session;
    ASSERT_EQ(session.run(std::string("m = new(#text)\n") + setUp +
                          "\nm.width = 300\nsprite(1).member = m\nsprite(1).loc = point(100, 100)\nupdateStage\n"
                          "put m.hyperlinks"),
              "[[4, 14]]");
    const Frame shown = session.engine().window().contents();
    EXPECT_GT(bluePixels(shown, 100, 100, 400, 140), 40);
  }
}

// With hypertext styles off a link draws as the text around it, and with them on again in its link style, also once
// the whole text has taken another size, so that no text uses the text's first style any more and the purge moves
// the link styles down into its place. Before, the first link style was then left showing. Links that a page or a
// rich text brings into a text whose hypertext styles are already off show none either; before, they drew blue and
// underlined until the styles were turned on and off again.
TEST(TextDrawing, LinksShowTheirStyleOnlyWhileHypertextStylesAreOn) {
  const char* const setUps[] = {
      "m.useHypertextStyles = 0\nm.html = \"<p>Go <a href=one>to the</a> <a href=two>site</a> now</p>\"",
      "m.useHypertextStyles = 0\nm.rtf = \"{\\rtf1\\ansi Go {\\field{\\*\\fldinst HYPERLINK \" & QUOTE & "
      "\"http://example.com/\" & QUOTE & \"}{\\fldrslt to the site}} now\\par}\"",
      "m.html = \"<html><body><p>Go <a href=\" & QUOTE & \"http://example.com/\" & QUOTE & \">to the site</a> "
      "now</p></body></html>\"",
      "m.html = \"<html><body><p>Go <a href=\" & QUOTE & \"http://example.com/\" & QUOTE & \">to the site</a> "
      "now</p></body></html>\"\nm.fontSize = 20",
      "m.rtf = \"{\\rtf1\\ansi Go {\\field{\\*\\fldinst HYPERLINK \" & QUOTE & \"http://example.com/\" & QUOTE &"
      " \"}{\\fldrslt to the site}} now\\par}\"\nm.fontSize = 20",
      "m.text = \"Go to the site now\"\nm.word[2..4].hyperlink = \"http://example.com/\"\nm.fontSize = 20",
  };
  for (const char* setUp : setUps) {
    SCOPED_TRACE(setUp);
    AuthoringSession session;
    const std::string shown = "\nm.width = 300\nsprite(1).member = m\nsprite(1).loc = point(100, 100)\nupdateStage";
    ASSERT_EQ(session.run(std::string("m = new(#text)\n") + setUp + "\nm.useHypertextStyles = 0" + shown), "");
    EXPECT_EQ(bluePixels(session.engine().window().contents(), 100, 100, 400, 140), 0);
    ASSERT_EQ(session.run("m = member(1)\nm.useHypertextStyles = 1\nupdateStage"), "");
    EXPECT_GT(bluePixels(session.engine().window().contents(), 100, 100, 400, 140), 40);
  }
}

// A page that names the colour of its links has its links drawn in that colour.
TEST(TextDrawing, APageNamesTheColourOfItsLinks) {
  AuthoringSession session;
  ASSERT_EQ(session.run("m = new(#text)\nm.html = \"<html><body link=#00AA00><p>Go <a href=\" & QUOTE & "
                        "\"http://example.com/\" & QUOTE & \">to the site</a> now</p></body></html>\"\n"
                        "m.width = 300\nsprite(1).member = m\nsprite(1).loc = point(100, 100)\nupdateStage\n"
                        "put m.hyperlinks"),
            "[[4, 14]]");
  const Frame shown = session.engine().window().contents();
  int green = 0;
  for (int y = 100; y < 140; ++y) {
    for (int x = 100; x < 400; ++x) {
      const uint32_t pixel = shown.at(x, y);
      const int r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
      if (g > r + 60 && g > b + 60) ++green;
    }
  }
  EXPECT_GT(green, 40);
  EXPECT_EQ(bluePixels(shown, 100, 100, 400, 140), 0);
}

// Capitals draw the letters as capitals; small capitals draw the small letters as capitals of a smaller size: on the
// line with no descender, and lower than the capital before them.
TEST(TextDrawing, CapitalsAndSmallCapitalsDrawAsSuch) {
  AuthoringSession session;
  ASSERT_EQ(session.runScript("on show n, words, face\n  m = new(#text)\n  m.text = words\n  m.fontSize = 24\n"
                              "  m.fontStyle = face\n  m.width = 200\n  sprite(n).member = m\n"
                              "  sprite(n).loc = point(100, n * 60)\nend\n"
                              "on main\n  show(1, \"gggg\", [#plain])\n  show(2, \"GGGG\", [#plain])\n"
                              "  show(3, \"gggg\", [#AllCaps])\n  show(4, \"Gggg\", [#SmallCaps])\n  updateStage\n"
                              "  put member(4).fontStyle\nend\n"),
            "[#SmallCaps]");
  const Frame shown = session.engine().window().contents();
  const auto top = [&](int n, int left = 100) { return firstInkedRow(shown, left, 300, n * 60, n * 60 + 50) - n * 60; };
  const auto bottom = [&](int n) {
    int last = -1;
    for (int y = 0; y < 50; ++y) {
      if (firstInkedRow(shown, 100, 300, n * 60 + y, n * 60 + y + 1) >= 0) last = y;
    }
    return last;
  };
  const auto row = [&](int n, int y) {
    std::string pixels;
    for (int x = 100; x < 300; ++x) pixels += (shown.at(x, n * 60 + y) & 0xFF) < 0x80 ? '#' : '.';
    return pixels;
  };
  ASSERT_GT(bottom(1), bottom(2) + 2);
  for (int y = 0; y < 50; ++y) EXPECT_EQ(row(3, y), row(2, y)) << y;
  EXPECT_NEAR(bottom(4), bottom(2), 1);
  EXPECT_EQ(top(4), top(2));
  EXPECT_GT(top(4, 124), top(2) + 2);  // past the first letter
}

}  // namespace
}  // namespace ruvi
