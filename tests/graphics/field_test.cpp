/*
 * Checks how text is measured, drawn and laid out in fields. Expected positions are worked out by
 * hand from the Times metrics below, so a digit at size 20 counts as ten pixels and a line as 23.
 * The font tests compare pictures drawn into fresh white pixmaps. The field tests edit a
 * FieldText, have it laid out, and then read its runs, lines, offsets or pixels. Two of them
 * compare a field with a second one built to show the same thing, one laid out afresh and one
 * holding just the later lines.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "graphics/color/builtin_palettes.h"
#include "graphics/fields/field_drawing.h"
#include "graphics/fields/field_geometry.h"
#include "graphics/fields/field_lines.h"
#include "graphics/fonts/font_cache.h"
#include "graphics/port/port.h"
#include "support/pixels.h"

namespace ruvi {
namespace {

using testing::ElementsAre;
using Strings = std::vector<std::string>;

// Times has digits of half an em and spaces of a quarter, an ascent of 0.891 ems and a descent of 0.216; a line holds
// both, each rounded up to whole pixels.
const TextStyle kTwenty{.size = 20};
constexpr int kDigit = 10;
constexpr int kBaseline = 18;
constexpr int kLine = kBaseline + 5;

// The default width of 50 holds exactly five digits, which the expected breaks and centred
// positions rely on.
Ref<FieldText> digits(std::string_view chars, FieldLayout layout = {.width = 50}) {
  return fld_NewText(chars, kTwenty, layout);
}

// The lines exist only after fld_Layout, so it has to run first. The visible part of a line leaves
// out the spaces and the line end at its break, so "12 34   56" yields "12 34" and "56".
Strings visibleLines(FieldText& text) {
  fld_Layout(text);
  Strings lines;
  for (const FieldLine& line : text.lines) lines.emplace_back(fld_GetChars(text, line.start, line.visible));
  return lines;
}

// A character that no font has is as wide as the replacement character that stands for it; ill-formed text has no
// width.
TEST(Fonts, UnknownNamesFallBackAndMissingGlyphsAreReplaced) {
  const FontRecord font = *font_New(20, 0, "No Such Family");
  EXPECT_EQ(font.font.family(), PlatformFont::named("Times", 20)->family());
  // The carriage return adds nothing to the width: two digits of ten pixels make 20.
  EXPECT_EQ(font_MeasureText(font, "12\r").width, 2 * kDigit);
  EXPECT_GT(font_MeasureText(*font_New(20, kFaceBold, ""), "bold").width, font_MeasureText(font, "bold").width);
  // The four bytes are well-formed UTF-8 for one character, and the three are U+FFFD, the
  // replacement character.
  EXPECT_EQ(font_MeasureText(font, "1\xF4\x80\x80\x80").width, font_MeasureText(font, "1\xEF\xBF\xBD").width);
  EXPECT_GT(font_MeasureText(font, "\xF4\x80\x80\x80").width, 0);
  // 0xC3 opens a two-byte character that never comes. The width is then absent rather than zero,
  // while the height is still that of a line.
  EXPECT_EQ(font_MeasureText(font, "\xC3").width, std::nullopt);
  EXPECT_EQ(font_MeasureText(font, "\xC3").height, kLine);
}

TEST(Fonts, TextShowsItsColorAtEveryDepth) {
  const FontRecord font = *font_New(100, 0, "");
  // The 8-bit pixmap holds indexes, so its colours are looked up in the port's colour table.
  for (const int depth : {8, 16, 24, 32}) {
    const Ref<Pixmap> pixmap = pix_NewPixmap({depth}, {}, 60, 120);
    pix_FillBlackOrWhite(*pixmap, FillShade::White);
    GfxPort port(pixmap, PaletteCache().get(kSystemPalette, depth));
    font_DrawText(port, {0, 90}, font, "I", ColorRecord::fromRgb(255, 0, 0));
    const RawPixels shown = shownColors(*pixmap, port.colorTable());
    // Row 80 lies ten rows above the baseline at 90 and crosses the stem of the "I". Of its 60
    // pixels exactly 50 stay white and at least 8 are pure red, which leaves at most two blended
    // pixels at the stem's edges.
    const RawPixels row(shown.begin() + 80 * 60, shown.begin() + 81 * 60);
    EXPECT_GE(std::ranges::count(row, 0xFF0000u), 8) << depth;
    EXPECT_EQ(std::ranges::count(row, 0xFFFFFFu), 50) << depth;
  }
}

// Plain text is composed of characters drawn one by one: each lands where its advance puts it, and a clip cuts the
// run without moving it.
TEST(Fonts, PlainTextIsItsCharactersSideBySide) {
  const FontRecord font = *font_New(20, 0, "");
  const std::string_view digits = "31415926";
  // Each call draws into its own white pixmap, with the clip set before the drawing. The default
  // clip is the whole pixmap.
  const auto drawn = [&](auto draw, GfxRect clip = {0, 0, 120, 40}) {
    const Ref<Pixmap> pixmap = pix_NewPixmap(kFormatRgb32, nullptr, 120, 40);
    pix_FillBlackOrWhite(*pixmap, FillShade::White);
    GfxPort port(pixmap);
    gfx_ClipPortToRect(port, clip);
    draw(port);
    return shownColors(*pixmap);
  };
  const RawPixels whole = drawn([&](GfxPort& port) { font_DrawText(port, {10, 30}, font, digits, kBlackColor); });
  // Digit i starts at 10 + 10 * i, so the third one is drawn at 30, where the run's advances
  // should have put it too.
  const RawPixels apart = drawn([&](GfxPort& port) {
    for (int i = 0; i < 8; ++i) font_DrawText(port, {10 + i * kDigit, 30}, font, digits.substr(i, 1), kBlackColor);
  });
  EXPECT_EQ(whole, apart);
  // Two blank pictures would also be equal, so this asks for more than 160 inked pixels, over 20 a
  // digit on average.
  EXPECT_LT(std::ranges::count(whole, 0xFFFFFFu), 120 * 40 - 8 * 20);

  const RawPixels clipped = drawn(
      [&](GfxPort& port) {
        font_DrawText(port, {10, 30}, font, digits, kBlackColor);
      },
      {47, 0, 120, 40});
  // The clip's left edge, 47, cuts through the fourth digit, which spans 40 to 50. Left of it the
  // ground stays white, and from it on the pixels equal those of the unclipped run.
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 120; ++x) ASSERT_EQ(clipped[y * 120 + x], x < 47 ? 0xFFFFFFu : whole[y * 120 + x]) << x;
  }
}

// The cache of characters empties itself once it has grown large, which must leave the characters that the run being
// composed holds already as they were: every line of large type here drawn as it empties looks as it does again.
TEST(Fonts, TextDrawnWhileItsCharactersAreDroppedKeepsThem) {
  const auto drawn = [](int size, std::string_view text) {
    const Ref<Pixmap> pixmap = pix_NewPixmap(kFormatRgb32, nullptr, 1400, 300);
    pix_FillBlackOrWhite(*pixmap, FillShade::White);
    GfxPort port(pixmap);
    font_DrawText(port, {0, 250}, *font_New(size, 0, ""), text, kBlackColor);
    return shownColors(*pixmap);
  };
  // Forty sizes of large type bring in new characters at every step, which makes the cache grow.
  for (int size = 200; size < 240; ++size) {
    const RawPixels first = drawn(size, "MWQOMWQ");
    // The trailing space makes a different string without adding ink, so both pictures must match.
    // Comparing inside ASSERT_TRUE keeps a failure from printing 420,000 pixels twice.
    ASSERT_TRUE(first == drawn(size, "MWQOMWQ ")) << size;
  }
}

// A StyleRun holds a start, a length and a style number counted from 1. Inserted text takes the
// style of the character before it, or at offset 0 that of the first run: X joins the bold "cd"
// and Y the plain "ab", giving "YabcdXef" with runs of 3, 3 and 2.
TEST(FieldText, RunsFollowEdits) {
  const Ref<FieldText> text = digits("abcdef");
  const FieldAttribute bold[] = {faceAttribute(kFaceBold)};
  fld_SetAttributes(*text, 2, 2, bold);
  fld_InsertText(*text, "X", 4);
  fld_InsertText(*text, "Y", 0);
  EXPECT_THAT(text->runs, ElementsAre(StyleRun{0, 3, 1}, StyleRun{3, 3, 2}, StyleRun{6, 2, 1}));
  // The copy "dXe" numbers its styles anew in order of use, so bold, number 2 in the source, is
  // number 1 here.
  EXPECT_THAT(fld_CopyText(*text, 4, 3)->runs, ElementsAre(StyleRun{0, 2, 1}, StyleRun{2, 1, 2}));

  // A count past the end is cut to the text, so this removes "ef". The next call removes "Yab",
  // after which bold is the one style left and becomes the default style as well.
  fld_DeleteText(*text, 6, 100);
  fld_DeleteText(*text, 0, 3);
  EXPECT_EQ(text->chars, "cdX");
  EXPECT_EQ(text->styles.size(), 1u);
  EXPECT_EQ(text->defaultStyle.face, kFaceBold);
  // Offset 3 is the end of "cdX", so there is nothing to delete and the call answers false.
  EXPECT_FALSE(fld_DeleteText(*text, 3, 1));

  const FieldAttribute large[] = {{FieldAttributeTag::Size, 30}};
  // Setting attributes on zero characters changes the default style alone; the character at offset
  // 1 keeps size 20.
  fld_SetAttributes(*text, 1, 0, large);
  EXPECT_EQ(text->defaultStyle.size, 30);
  EXPECT_EQ(fld_GetStyleAt(*text, 1).size, 20);
}

TEST(FieldLines, BreakByTheRules) {
  // A digit is 10 wide and a space 5, so "12 34" takes 45 of the 50 pixels and the spaces after it
  // vanish in the break. A word too long for a line is cut between characters, and a line narrower
  // than a digit still takes one. "\r" ends a line and "\n" does not; a final "\r" leaves an empty
  // line behind it. A break may follow "×". Without wrap just "\r" breaks, so 75 pixels stay on
  // one line, and a field that is not multi-line keeps its first line alone. Width 0 gives no
  // lines.
  const struct {
    const char* chars;
    FieldLayout layout;
    Strings lines;
  } kCases[] = {
      {"12 34   56", {.width = 50}, {"12 34", "56"}},
      {"1234567", {.width = 50}, {"12345", "67"}},
      {"12", {.width = 3}, {"1", "2"}},
      {"1\n2\r\r", {.width = 50}, {"1\n2", "", ""}},
      {"üüüüüü", {.width = 45}, {"üüüü", "üü"}},
      {"12×3456", {.width = 50}, {"12×", "3456"}},
      {"12 3456", {.width = 50, .wordBreak = false}, {"12 34", "56"}},
      {"123 4567\r8", {.width = 50, .wordBreak = false, .wrap = false}, {"123 4567", "8"}},
      {"1\r2", {.width = 50, .multiLine = false}, {"1"}},
      {"1", {.width = 0}, {}},
  };
  for (const auto& c : kCases) EXPECT_EQ(visibleLines(*digits(c.chars, c.layout)), c.lines) << c.chars;
}

// Random edits are made to one text whose lines are kept between layouts, and the result is
// compared with a copy laid out from nothing. A difference means that an edit left a line standing
// that it should have renewed.
TEST(FieldLines, IncrementalLayoutEqualsAFullOne) {
  const char* const kPieces[] = {"a", "word ", "   ", "\r", "ü", "×", "unbreakable", "\r\r", "i i i "};
  // The fixed seed gives the same steps on every run, so a reported step and width can be
  // reproduced.
  std::mt19937 random(1);
  for (const int width : {4, 30, 70}) {
    const Ref<FieldText> text = fld_NewText("", {}, {.width = width, .alignment = FieldAlignment::Center});
    for (int step = 0; step < 400; ++step) {
      // fld_CharStart moves an offset back to the start of its character, because "ü" and "×" take
      // two bytes each. The + 1 lets an edit fall at the very end of the text.
      const int32_t at = fld_CharStart(*text, random() % (text->length() + 1));
      const int32_t end = fld_CharStart(*text, at + random() % 12);
      // The sizes are 8, 14 and 20.
      const FieldAttribute size[] = {{FieldAttributeTag::Size, 8 + static_cast<int>(random() % 3) * 6}};
      // Three of the five outcomes insert, so the text tends to grow.
      switch (random() % 5) {
        case 0: fld_DeleteText(*text, at, end - at); break;
        case 1: fld_SetAttributes(*text, at, random() % 9, size); break;  // may split a character
        default: fld_InsertText(*text, kPieces[random() % std::size(kPieces)], at);
      }
      // About a third of the steps skip the comparison, so that several edits pile up before the
      // next layout.
      if (random() % 3 == 0) continue;
      const Ref<FieldText> fresh = fld_CopyText(*text);
      // Without this the copy could bring lines along and would not be laid out in full.
      fld_DropLines(*fresh);
      // fld_Layout answers false for a text without characters.
      ASSERT_EQ(fld_Layout(*text), !text->chars.empty());
      fld_Layout(*fresh);
      ASSERT_TRUE(fld_Equal(*text, *fresh)) << "step " << step << " at width " << width;
      // The line may be one past the last, and y may lie below the text, so the probes cover the
      // ends as well.
      for (int probe = 0; probe < 3; ++probe) {
        const int line = static_cast<int>(random() % (text->lines.size() + 1));
        ASSERT_EQ(fld_LineTop(*text, line), fld_LineTop(*fresh, line)) << "step " << step << " line " << line;
        const int y = static_cast<int>(random() % 400);
        const auto a = fld_CharAtPoint(*text, {3, y});
        const auto b = fld_CharAtPoint(*fresh, {3, y});
        ASSERT_EQ(a.has_value(), b.has_value());
        if (a) {
          ASSERT_EQ(a->offset, b->offset) << "step " << step << " y " << y;
        }
      }
    }
  }
}

TEST(FieldGeometry, PointsAndOffsets) {
  // The lines are "123 ", "456\r" and "7\r", starting at offsets 0, 4 and 8. Three digits centred
  // in 50 pixels span 10 to 40, and one digit 20 to 30.
  const Ref<FieldText> text = digits("123 456\r7\r", {.width = 50, .alignment = FieldAlignment::Center});
  // The empty line after the final "\r" is not counted here, though the caret can stand on it.
  EXPECT_EQ(fld_CountLines(*text), 3);
  EXPECT_EQ(fld_GetLinesHeight(*text, 0, 2), 2 * kLine - 1);
  // A height of 24 reaches one pixel into the second line, so two lines are touched but just one
  // fits whole.
  EXPECT_EQ(fld_CountLinesInHeight(*text, 0, true, kLine + 1), 2);
  EXPECT_EQ(fld_CountFullLinesInHeight(*text, 0, true, kLine + 1), 1);

  // Points beside a line go to its ends: 2 lies left of "123" and gives offset 0, 49 lies right of
  // it and gives 3.
  EXPECT_EQ(fld_CharAtPoint(*text, {2, 2})->offset, 0);
  EXPECT_EQ(fld_CharAtPoint(*text, {49, 2})->offset, 3);
  // On the second line x = 27 falls in the "5", which spans 20 to 30 and has offset 5. The nearest
  // boundary between characters is at 30, hence 6 in the next check.
  EXPECT_EQ(fld_CharAtPoint(*text, {27, kLine})->offset, 5);
  EXPECT_EQ(fld_NearestOffsetAtPoint(*text, {27, kLine})->offset, 6);
  EXPECT_EQ(fld_CharAtPoint(*text, {0, 500})->offset, text->length());
  // 51 lies outside the field's width of 50, so there is no answer.
  EXPECT_FALSE(fld_NearestOffsetAtPoint(*text, {51, 0}));
  // The x counts along the line without the centring margin of 10: two digits make 20. The y is
  // the second line's baseline, 23 + 18.
  EXPECT_EQ(fld_PointOfOffset(*text, 6), (GfxPoint{2 * kDigit, kLine + kBaseline}));

  // Scrolled by one line, the rectangles below move up by 23, so the first line spans -23 to 0.
  // The result lists the line covered whole before the partly covered ones.
  text->scrollTop = kLine;
  EXPECT_THAT(fld_HighlightRects(*text, 1, 8, false),
              ElementsAre(GfxRect{10, 0, 40, kLine}, GfxRect{20, -kLine, 40, 0}, GfxRect{20, kLine, 30, 2 * kLine}));
  // With the last argument true the highlight begins at the field's left edge, 0, instead of the
  // text's, 10.
  EXPECT_THAT(fld_HighlightRects(*text, 4, 2, true), ElementsAre(GfxRect{0, 0, 30, kLine}));
  // The caret after the final "\r" stands on the fourth line, 69 pixels down, less the 23
  // scrolled.
  EXPECT_EQ(fld_CaretRect(*text, text->length())->top, 2 * kLine);
  // After a final line end the caret stands where the next character would, whatever the line before.
  for (const auto& [alignment, left] :
       {std::pair{FieldAlignment::Left, 1}, {FieldAlignment::Center, 25}, {FieldAlignment::Right, 49}}) {
    EXPECT_EQ(fld_CaretRect(*digits("7\r", {.width = 50, .alignment = alignment}), 2)->left, left);
  }
  EXPECT_EQ(fld_CaretRect(*digits(""), 0), (GfxRect{0, 0, 1, kLine}));
  EXPECT_EQ(fld_GetLinesHeight(*digits("")), kLine);
}

TEST(FieldGeometry, WordBounds) {
  const Ref<FieldText> text = digits("one, tü two");
  // Offsets count bytes. A comma or space is a word of its own; 7 is the second byte of "ü" and
  // still finds "tü", 5 to 8; 12, the end of the text, finds the last word. Past the end there is
  // none.
  const std::pair<int, FieldRange> kCases[] = {{0, {0, 3}}, {3, {3, 4}}, {4, {4, 5}}, {7, {5, 8}}, {12, {9, 12}}};
  for (const auto& [offset, word] : kCases) EXPECT_EQ(fld_WordBounds(*text, offset), word) << offset;
  EXPECT_FALSE(fld_WordBounds(*text, 13));
}

TEST(FieldDrawing, InkLiesOnTheBaselineInItsColor) {
  const TextStyle red{.size = 100, .color = ColorRecord::fromRgb(255, 0, 0)};
  // The field is opaque and paints its own ground, so the pixmap needs no white fill first.
  const Ref<FieldText> text = fld_NewText("I", red, {.width = 60, .transparent = false});
  for (const bool shadow : {false, true}) {
    GfxPort port(pix_NewPixmap(kFormatRgb32, nullptr, 60, 120));
    ASSERT_TRUE(fld_Draw(port, *text, {0, 0}, 120, shadow));
    const RawPixels pixels = shownColors(*port.pixmap());
    const int baseline = text->lines[0].baseline;
    // Column 16 runs through the stem of the "I". The row just above the baseline has ink, red or,
    // with the shadow, black, and the baseline's own row has none.
    EXPECT_EQ(pixels[(baseline - 1) * 60 + 16], shadow ? 0u : 0xFF0000u);
    EXPECT_EQ(pixels[baseline * 60 + 16], 0xFFFFFFu);
  }
}

// A field scrolled far down shows, and finds under a point, what a field of only its later lines shows unscrolled;
// so it does after scrolling back up, and after an edit above what it shows.
TEST(FieldDrawing, AScrolledFieldShowsTheLinesFromItsScrollTop) {
  std::string chars;
  // Each line is five characters, four digits and a "\r", so line n starts at offset 5 * n.
  for (int line = 0; line < 300; ++line) chars += std::to_string(1000 + line) + '\r';
  const FieldLayout layout{.width = 60, .transparent = false};
  const Ref<FieldText> text = digits(chars, layout);
  const auto shown = [](FieldText& field) {
    GfxPort port(pix_NewPixmap(kFormatRgb32, nullptr, 60, 100));
    EXPECT_TRUE(fld_Draw(port, field, {0, 0}, 100));
    return shownColors(*port.pixmap());
  };
  // The extra pixels scroll part of a line out of view: 200 and 7 give a scrollTop of 200 * 23 + 7
  // = 4607, against 7 in the field that starts at that line. Offsets and lines then differ by
  // exactly what was left out.
  const auto expectShowsFrom = [&](int firstLine, int32_t extra) {
    const Ref<FieldText> rest = digits(fld_GetChars(*text, firstLine * 5, text->length()), layout);
    text->scrollTop = firstLine * kLine + extra;
    rest->scrollTop = extra;
    EXPECT_EQ(shown(*text), shown(*rest)) << firstLine;
    for (const int y : {0, 40, 99}) {
      const auto far = fld_CharAtPoint(*text, {5, y});
      const auto near = fld_CharAtPoint(*rest, {5, y});
      ASSERT_TRUE(far && near);
      EXPECT_EQ(far->offset, near->offset + firstLine * 5) << y;
      EXPECT_EQ(far->line, near->line + firstLine) << y;
    }
    EXPECT_EQ(fld_CaretRect(*text, firstLine * 5 + 6)->top, fld_CaretRect(*rest, 6)->top);
  };
  expectShowsFrom(200, 7);
  expectShowsFrom(3, 0);
  expectShowsFrom(250, 21);
  fld_InsertText(*text, "9999\r", 0);
  expectShowsFrom(251, 7);
}

}  // namespace
}  // namespace ruvi
