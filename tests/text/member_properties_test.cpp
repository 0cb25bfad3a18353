// Text member properties through scripts: the box, the rendering options and their symbols.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "interfaces/kit/default_actor.h"
#include "interfaces/kit/default_asset.h"
#include "interfaces/kit/registration.h"
#include "movie/media/plix_asset.h"
#include "movie/member/member_store.h"
#include "movie/modules/call_context.h"
#include "movie/records/movie_context.h"
#include "movie/records/movie_record.h"
#include "platform/engine/player_instance.h"
#include "registry/files/path_name.h"
#include "registry/registry.h"
#include "shell/engine.h"
#include "support/authored_cases.h"
#include "support/headless_player.h"
#include "support/loopback_servers.h"
#include "support/movie_builder.h"
#include "support/movie_script.h"

namespace ruvi {
namespace {

TEST(TextMemberProperties, BoundTheBoxAndCentreTheRegistrationPoint) {
  expectAuthored({
      {"m = new(#text);put m.type;put [m.width, m.pageHeight, m.boxType]", "#text | [500, 200, #adjust]"},
      {"m = new(#text);m.width = 5;put m.width;m.width = 10000;put m.width", "16 | 8000"},
      {"m = new(#text);m.width = \"wide\"", "error 7"},
      {"m = new(#text);m.regPoint = point(-3, 4);put [m.regPoint, m.centerRegPoint]", "[point(-3, 4), 0]"},
      {"m = new(#text);m.centerRegPoint = 1;m.regPoint = point(1, 2);put m.centerRegPoint", "0"},
      {"m = new(#text);m.centerRegPoint = 1;put m.regPoint;m.boxType = #scroll;put m.regPoint",
       "point(250, 100) | point(258, 100)"},
      {"m = new(#text);m.boxType = #fixed;put m.rect", "rect(0, 0, 500, 200)"},
      {"m = new(#text);m.boxType = #sideways", "error 121"},
      {"m = new(#text);m.pageHeight = 3", "error 57"},
  });
}

// The picture of a text member and its alpha are its text drawn, in colour and as coverage, which a bitmap takes, as
// it takes a field's; they answered that memory ran out, since this platform writes no pictures of another form.
TEST(TextMemberProperties, PicturesOfTheTextAreTakenByABitmap) {
  expectAuthored({
      {"m = new(#text);m.text = \"Hello\";b = new(#bitmap);b.picture = m.picture;c = new(#bitmap);"
       "c.picture = m.alpha;put [ilk(m.picture), b.depth, c.depth, b.width > 10, b.width = c.width]",
       "[#picture, 16, 8, 1, 1]"},
      // The coverage is dark letters on white, in the greys its picture carries.
      {"m = new(#text);m.text = \"Hello\";c = new(#bitmap);c.picture = m.alpha;i = c.image;"
       "put [i.getPixel(0, 0), i.getPixel(i.width - 1, i.height - 1), i.getPixel(0, 0) <> i.getPixel(3, 5)]",
       "[rgb(255, 255, 255), rgb(255, 255, 255), 1]"},
      {"f = new(#field);f.text = \"Hello\";b = new(#bitmap);b.picture = f.picture;put [ilk(f.picture), b.width > 10]",
       "[#picture, 1]"},
  });
}

TEST(TextMemberProperties, MapRenderingOptionsToTheirSymbols) {
  expectAuthored({
      {"m = new(#text);put [m.antiAlias, m.antiAliasType, m.hinting, m.preRender]", "[1, #AutoAlias, #auto, #none]"},
      {"m = new(#text);m.antiAlias = 1;put [m.antiAliasType, m.antiAliasThreshold]", "[#GrayscaleLargerThanAlias, 0]"},
      {"m = new(#text);m.antiAliasType = #grayscaleLargerThanAlias;put m.antiAliasThreshold;"
       "m.antiAliasType = #autoAlias;put m.antiAliasThreshold",
       "14 | 0"},
      {"m = new(#text);m.antiAliasType = #shiny;put m.antiAliasType", "#GrayscaleAllAlias"},
      {"m = new(#text);m.antiAliasThreshold = 40000;put m.antiAliasThreshold", "0"},
      {"m = new(#text);m.preRender = #shiny;put m.preRender;m.hinting = #shiny", "#none | error 121"},
      {"m = new(#text);m.editable = 7;m.kerningThreshold = -4;put [m.editable, m.kerningThreshold]", "[1, 0]"},
      {"m = new(#text);put m.newContent;put m.newContent", "1 | 0"},
      {"m = new(#text);m.text = \"ab\";m.linespace = 2;put [m.linespace, m.fixedLinespace];m.fixedLinespace = 30;"
       "put [m.linespace, m.fixedLinespace]",
       "[2, 0] | [0, 30]"},
      // A first line may start left of the margin, as a hanging mark does.
      {"m = new(#text);m.text = \"ab\";m.firstIndent = -18;put [m.firstIndent, m.leftIndent]", "[-18, 0]"},
  });
}

// Spacing is kept in 16.16 points: a number beyond that stops at its limits and NaN is none, as the integer
// properties take them, whichever way it comes.
TEST(TextMemberProperties, SpacingBeyondWhatItCanHoldStopsAtItsLimits) {
  expectAuthored({
      {"m = new(#text);m.text = \"ab\";m.charSpacing = 2.5;put m.charSpacing;m.charSpacing = -3;put m.charSpacing",
       "2.5000 | -3"},
      {"m = new(#text);m.text = \"ab\";m.charSpacing = sqrt(-1);put m.charSpacing", "0"},
      {"m = new(#text);m.text = \"ab\";m.charSpacing = 1e300 * 1e300;put m.charSpacing;"
       "m.charSpacing = -1e300 * 1e300;put m.charSpacing",
       "32768.0000 | -32768"},
      {"m = new(#text);m.text = \"ab\";m.charSpacing = 1e300;put m.charSpacing;m.charSpacing = 100000;"
       "put m.charSpacing",
       "32768.0000 | 32768.0000"},
      {"m = new(#text);m.text = \"ab\";m.linespace = 1e300;put m.linespace;m.linespace = sqrt(-1);put m.linespace",
       "32768.0000 | 0"},
  });
}

TEST(TextMemberProperties, AFontStyleIsExactlyTheFacesItNames) {
  expectAuthored({
      {"m = new(#text);m.text = \"abc\";m.fontStyle = [#italic];m.fontStyle = [#bold];put m.fontStyle", "[#bold]"},
      {"m = new(#text);m.text = \"abc\";m.fontStyle = [#bold, #italic];m.fontStyle = [#bold];put m.fontStyle",
       "[#bold]"},
      {"m = new(#text);m.text = \"abc\";m.fontStyle = [#bold, #superScript];m.fontStyle = [#plain];put m.fontStyle",
       "[#plain]"},
  });
}

TEST(TextMemberProperties, DrawTheTextIntoAnImageOfTheBox) {
  // The text's ink lies at the top left, within the box; a longer text reaches further right.
  expectAuthored({
      {"m = new(#text);m.width = 300;m.text = \"one\";m.fontSize = 30;i = m.image;put [i.width, i.height = "
       "m.height, i.getPixel(299, 0)];r = i.trimWhiteSpace().rect;put [r.left, r.top, r.right < 100]",
       "[300, 1, rgb(255, 255, 255)] | [0, 0, 1]"},
      {"m = new(#text);m.text = \"one\";a = m.image.trimWhiteSpace().width;m.text = \"one one\";put "
       "m.image.trimWhiteSpace().width > a * 3 / 2",
       "1"},
  });
  // Smoothed text keeps its coverage in the image's alpha: copied onto red artwork, the letters lie on the red
  // without the box of their background.
  expectAuthored({
      {"m = new(#text);m.width = 100;m.text = \"Hi\";m.fontSize = 24;i = m.image;put i.useAlpha;"
       "c = image(100, i.height, 32);c.fill(c.rect, rgb(255, 0, 0));c.copyPixels(i, i.rect, i.rect);"
       "dark = 0;repeat with x = 0 to 99;if c.getPixel(x, 12).red < 64 then dark = dark + 1;end repeat;"
       "put [c.getPixel(99, 0), c.getPixel(60, 12), dark > 2]",
       "1 | [rgb(255, 0, 0), rgb(255, 0, 0), 1]"},
  });
  // The image shows the text alone, smoothed or not: neither the caret standing after its last letter nor the
  // highlight of a selected range, which the member's sprites show while its text is edited.
  for (const char* smoothing : {"", "m.antiAlias = 0;"}) {
    expectAuthored({
        {std::string("m = new(#text);m.text = \"ab\";m.fontSize = 30;") + smoothing +
             "x = m.charPosToLoc(3).locH;i = m.image;d = 0;repeat with y = 0 to i.height - 1;"
             "repeat with c = x to x + 1;if i.getPixel(c, y).red < 128 then d = d + 1;end repeat;end repeat;"
             "m.selection = [0, 2];"
             "put [d, m.image.getPixel(1, 2)]",
         "[0, rgb(255, 255, 255)]"},
    });
  }
  // The image owns its pixels: a change to it stays in it, and the member draws as before.
  for (const char* type : {"#text", "#field"}) {
    expectAuthored({
        {fmt::format("m = new({});m.text = \"one\";ib = m.image;ib.setPixel(0, 0, rgb(255, 0, 0));put "
                     "ib.getPixel(0, 0);put m.image.getPixel(0, 0)",
                     type),
         "rgb(255, 0, 0) | rgb(255, 255, 255)"},
    });
  }
}

// A face that changes the letters' case draws the letters so when it is given to text already laid out, and the
// letters as typed once it is taken off: the image is that of the text written so. Before, the layout made before
// the face was kept, since capitals are no part of a run's look, and the image showed the letters as typed.
TEST(TextMemberProperties, DrawCapitalsAndSmallLettersGivenAfterTheTextWasLaidOut) {
  const std::string same =
      "on same a, b\n  repeat with y = 0 to a.height - 1\n    repeat with x = 0 to a.width - 1\n"
      "      if a.getPixel(x, y) <> b.getPixel(x, y) then return 0\n    end repeat\n  end repeat\n  return 1\nend\n"
      "on drawn t\n  m = new(#text)\n  m.width = 90\n  m.fontSize = 20\n  m.text = t\n  return m\nend\n"
      "on main\n";
  const std::pair<const char*, const char*> cases[] = {
      {"m = drawn(\"Abc xy\")\nput m.image.width\nm.fontStyle = [#allCaps]", "ABC XY"},
      {"m = drawn(\"ABC xy\")\nput m.image.width\nm.fontStyle = [#allLower]", "abc xy"},
      {"m = drawn(\"Abc xy\")\nm.fontStyle = [#allCaps]\nput m.image.width\nm.fontStyle = [#plain]", "Abc xy"},
  };
  for (const auto& [faced, written] : cases) {
    AuthoringSession session;
    EXPECT_EQ(session.runScript(same + faced + fmt::format("\nput same(m.image, drawn(\"{}\").image)\nend", written)),
              "90\n1")
        << faced;
  }
}

// A text whose first line mixes small and large letters is laid out at fractional heights; its box still holds the
// whole of its last line: the descenders of the last line's first letter take as many rows as those of the line
// above it, where the box was a row short.
TEST(TextMemberProperties, TheBoxHoldsTheLastLineOfTextOfMixedSizes) {
  const std::string rows = authored(
      "m = new(#text)\nm.text = \"small BIG\" & RETURN & \"g one\" & RETURN & \"g two\" & RETURN & \"g three\" & "
      "RETURN & \"g four\"\n"
      "m.fontSize = 12\nm.word[1].fontSize = 9\nm.word[2].fontSize = 28\nm.width = 200\ni = m.image\n"
      "s = \"\"\nrepeat with y = 0 to i.height - 1\n  ink = \"-\"\n  repeat with x = 0 to 8\n"
      "    if i.getPixel(x, y).red < 128 then ink = \"#\"\n  end repeat\n  put ink after s\nend repeat\nput s");
  // The runs of inked rows of the first letters of the lines.
  std::vector<size_t> runs;
  for (size_t at = rows.find('#'); at != std::string::npos; at = rows.find('#', at)) {
    const size_t end = std::min(rows.find('-', at), rows.size() - 1);
    runs.push_back(end - at);
    at = end;
  }
  ASSERT_EQ(runs.size(), 5u) << rows;
  EXPECT_EQ(runs[4], runs[3]) << rows;
}

// A saved member's box is read back as it was made, even when the movie asks for its height or rect before anything
// else has read its text: a box that grows to its text measured an empty one and answered a single line.
TEST(TextMemberProperties, ASavedBoxIsReadBackAsMadeBeforeItsTextIsRead) {
  const std::string readBox = "put [m.boxType, m.rect, m.height, m.pageHeight]";
  for (const char* boxType : {"#adjust", "#scroll", "#fixed"}) {
    SCOPED_TRACE(boxType);
    TestBundle bundle;
    const std::string made = bundle.author("a.vmov",
                                           std::string("m = new(#text)\nm.text = \"one\" & RETURN & \"two\" & RETURN "
                                                       "& \"three\" & RETURN & \"four\"\nm.boxType = ") +
                                               boxType + "\nm.height = 40\nm.width = 120\n" + readBox +
                                               "\ns = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovie",
                                           {{"kMovie", "on startMovie\nm = member(1)\n" + readBox + "\nend"}});
    ASSERT_EQ(made.find("error"), std::string::npos) << made;
    HeadlessPlayer player(bundle);
    EXPECT_EQ(player.output(), made);
  }
}

// A size is held as a saved member keeps it, so that the movie played again reads the size it was made with: a text
// member's 100000 points came back as 34464, a field's as -31072, and a field's 0 read 0 until it was saved and 12
// after.
TEST(TextMemberProperties, AFontSizeReadsTheSameOnceSaved) {
  const std::string readSizes = "put [m.word[1].fontSize, m.word[2].fontSize, m.word[3].fontSize]";
  for (const char* type : {"#text", "#field"}) {
    SCOPED_TRACE(type);
    TestBundle bundle;
    const std::string made =
        bundle.author("a.vmov",
                      std::string("m = new(") + type +
                          ")\nm.text = \"one two three\"\nm.word[1].fontSize = 100000\nm.word[2].fontSize = 0\n"
                          "m.word[3].fontSize = 40\n" +
                          readSizes + "\ns = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovie",
                      {{"kMovie", "on startMovie\nm = member(1)\n" + readSizes + "\nend"}});
    EXPECT_EQ(made, "[32767, 12, 40]");
    HeadlessPlayer player(bundle);
    EXPECT_EQ(player.output(), made);
  }
}

// A link keeps the state a script gives it, active or visited, while other words change their faces and while the
// link styles are turned off and on again; a word without a link reads normal. Before, turning the styles on again
// gave every link its normal state.
TEST(TextMemberProperties, ALinkKeepsItsStateWhenTheLinkStylesComeBack) {
  expectAuthored(
      "m = new(#text);m.text = \"one two three\";m.word[1].hyperlink = \"a\";m.word[3].hyperlink = \"b\";"
      "m.word[1].hyperlinkState = #active;m.word[3].hyperlinkState = #visited;",
      {
          {"m.word[2].fontStyle = [#bold];put [m.word[1].hyperlinkState, m.word[2].hyperlinkState, "
           "m.word[3].hyperlinkState]",
           "[#active, #normal, #visited]"},
          {"m.useHypertextStyles = 0;put [m.word[1].hyperlinkState, m.word[3].hyperlinkState];"
           "m.useHypertextStyles = 1;put [m.word[1].hyperlinkState, m.word[3].hyperlinkState]",
           "[#active, #visited] | [#active, #visited]"},
      });
}

// Whatever a movie first sets or reads of a saved member, the member reads its text first: a setting that changes
// the text's layout, or the pre-rendering of a member whose bitmap is saved, set first, left the member with the
// empty text it had before its media were read, and wrapping read first answered the empty text's.
TEST(TextMemberProperties, ASavedMemberKeepsItsTextWhateverTheMovieFirstSetsOrReads) {
  const char* const first[] = {"member(1).wordWrap = 0",           "member(2).kerningThreshold = 3",
                               "member(3).useHypertextStyles = 0", "member(4).kerning = 0",
                               "member(5).saveBitmap = 1",         "put member(6).wordWrap",
                               "member(7).preRender = #copyInk"};
  std::string movie = "on startMovie\n";
  for (const char* statement : first) movie += std::string(statement) + "\n";
  movie +=
      "put [member(1).wordWrap, member(2).kerningThreshold, member(3).useHypertextStyles, member(4).kerning, "
      "member(5).saveBitmap, member(7).preRender = #copyInk]\nrepeat with i = 1 to 7\n  put member(i).text\nend "
      "repeat\nend";
  TestBundle bundle;
  ASSERT_EQ(authorWithMovieScript(bundle,
                                  "repeat with i = 1 to 7\n  m = new(#text)\n  m.text = \"words \" & i\nend repeat\n"
                                  "member(6).wordWrap = 0\nmember(7).saveBitmap = 1",
                                  movie),
            "");
  HeadlessPlayer player(bundle);
  EXPECT_EQ(player.output(),
            "0\n[0, 3, 0, 0, 1, 1]\n\"words 1\"\n\"words 2\"\n\"words 3\"\n\"words 4\"\n\"words 5\"\n\"words 6\"\n"
            "\"words 7\"");
}

// Text given to a member whose page began with a table is a paragraph, drawn and written as one, at the place and
// height of the same text in a new member (at the right where the table's first cell was aligned so). Before, it
// stayed in a one-cell row of the old table, inset and taller, and the page and its rich text wrote it as a table.
TEST(TextMemberProperties, TextGivenInPlaceOfATableIsAParagraph) {
  const std::string readBack =
      ";put [m.charPosToLoc(1), m.height, m.paragraph[1].alignment, offset(\"<table\", m.html), offset(\"trowd\", "
      "m.rtf)]";
  const std::string page =
      "m = new(#text);m.width = 300;m.html = \"<table border=1><tr><td>a</td><td>b</td></tr>"
      "</table><p>after</p>\"";
  expectAuthored({
      {"m = new(#text);m.width = 300;m.text = \"plain\"" + readBack, "[point(0, 16), 17, #left, 0, 0]"},
      {page + ";m.text = \"plain\"" + readBack, "[point(0, 16), 17, #left, 0, 0]"},
      {page + ";m.char[1..m.text.length].delete();m.text = \"plain\"" + readBack, "[point(0, 16), 17, #left, 0, 0]"},
      {page + ";m.text = \"\";put m.html contains \"<table\";m.text = \"plain\"" + readBack,
       "0 | [point(0, 16), 17, #left, 0, 0]"},
      {"m = new(#text);m.width = 300;m.html = \"<table border=1 align=center><tr><td align=right>a</td></tr>"
       "</table>\";m.text = \"plain\"" +
           readBack,
       "[point(271, 16), 17, #right, 0, 0]"},
      {"m = new(#text);m.width = 300;m.rtf = \"{\\rtf1\\trowd\\cellx2000\\cellx4000\\intbl "
       "a\\cell b\\cell\\row\\pard after\\par}\";m.text = \"plain\"" +
           readBack,
       "[point(0, 16), 17, #left, 0, 0]"},
  });
}

// Media that begin with a header of their own, as older movies store them, are read from past it.
TEST(TextMemberProperties, StoredMediaWithAHeaderAreReadPastIt) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov",
                          "m = new(#text)\nm.text = \"hello\"\ns = new(#script)\ns.scriptType = #movie\n"
                          "s.scriptText = kMovie",
                          {{"kMovie", "on startMovie\nput member(1).text\nend"}}),
            "");
  std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
  ASSERT_TRUE(movie);
  Bytes& media = movie->cast().members.at(1).chunks.at(0).second;
  const Bytes header = {'T', 'X', 'h', 'd', 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3};
  media.insert(media.begin(), header.begin(), header.end());
  movie->write(bundle / "a.vmov");
  HeadlessPlayer player(bundle);
  EXPECT_EQ(player.output(), "\"hello\"");
}

// Chunks carry their own character range down to the engine, so a format set over a part stays within it.
TEST(TextMemberProperties, ReadAndSetFontsOverTheWholeTextAndOverChunks) {
  const std::string text = "m = new(#text);m.text = \"one two three\";m.fontSize = 12;";
  expectAuthored({
      {text + "m.font = \"Liberation Serif\";put m.font", "\"Liberation Serif\""},
      // A new member names the font that it is drawn in.
      {"m = new(#text);put m.font <> EMPTY;m.text = \"ab\";put m.font <> EMPTY", "1 | 1"},
      // Its characters given that font again stay in it, and the page export writes it for them all.
      {"m = new(#text);m.text = \"abcdef\";m.char[2..3].font = m.font;"
       "put m.html contains \"<font face=\" & QUOTE & m.font & QUOTE & \">abcdef</font>\"",
       "1"},
      {"m = new(#text);m.html = \"<p>ab</p>\";put m.font <> EMPTY;m.rtf = \"{\\rtf1 ab}\";put m.font <> EMPTY",
       "1 | 1"},
      {"m = new(#text);m.html = \"<html>a <font face='No Such Face, Liberation Mono'>b</font> c</html>\";put "
       "[m.char[3].font, "
       "m.char[1].font = m.char[5].font, m.char[1].font <> m.char[3].font]",
       "[\"Liberation Mono\", 1, 1]"},
      // A face that is not installed keeps its name, as it does in RTF.
      {"m = new(#text);m.html = \"<html>a <font face='No Such Face'>b</font> c</html>\";put [m.html contains "
       "\"No Such Face\", m.rtf contains \"No Such Face\"]",
       "[1, 1]"},
      {text + "m.word[2].font = \"Liberation Mono\";put [m.word[2].font, m.word[1].font = m.font, m.char[5].font]",
       "[\"Liberation Mono\", 1, \"Liberation Mono\"]"},
      {text + "m.char[1..3].fontSize = 20;put [m.char[1].fontSize, m.char[3].fontSize, m.char[4].fontSize, "
              "m.word[2].fontSize]",
       "[20, 20, 12, 12]"},
      // A name longer than the 63 bytes kept is cut at a character: 40 two-byte letters keep 31, where the cut
      // left half a letter, and the name read as 32 characters, the last of them no letter.
      {text + "s = \"\";repeat with i = 1 to 40;put \"\u00E9\" after s;end repeat;m.word[2].font = s;"
              "f = m.word[2].font;put [f.length, f = s.char[1..31]]",
       "[31, 1]"},
  });
}

// A font renamed to one the text already has, in whatever case the name is given, takes that font's record: the page
// export writes the words in one face, and the rich text's font table names the font once. Before, the renamed record
// was a second of that name, whose words the page export wrote apart, in a font tag of their own, and the font table
// listed the name twice.
TEST(TextMemberMethods, AFontRenamedToOneTheTextHasJoinsIt) {
  const std::string twice =
      "r = m.rtf;f = m.word[1].font;put [m.word[2].font = f, offset(f, chars(r, offset(f, r) + 1, r.length)),"
      " m.html contains \"<font face=\" & QUOTE & f & QUOTE & \">abc def</font>\"]";
  expectAuthored({
      {"m = new(#text);m.text = \"abc def\";m.word[2].font = \"Liberation Serif\";"
       "m.substituteFont(\"Liberation Serif\", m.font);" +
           twice,
       "[1, 0, 1]"},
      {"m = new(#text);m.text = \"abc def\";m.word[1].font = \"Liberation Mono\";m.word[2].font = \"Liberation Serif\";"
       "m.substituteFont(\"liberation serif\", \"Liberation Mono\");m.font = \"Liberation Mono\";" +
           twice,
       "[1, 0, 1]"},
      {"m = new(#text);m.text = \"abc def\";m.word[1].font = \"Liberation Mono\";m.word[2].font = \"Liberation Serif\";"
       "m.substituteFont(\"Liberation Serif\", \"liberation mono\");m.font = \"Liberation Mono\";" +
           twice,
       "[1, 0, 1]"},
  });
}

TEST(TextMemberMethods, TabsPastTheLastStopGoToTheNextMultipleOfTheInterval) {
  // Stops every 24 points, whatever the size of the text, and on from the last stop that the paragraph sets. A line
  // of 24 points is 22 + 5 + 1 high (ascent, descent and leading rounded), one of 12 points 11 + 3 and a fifth of
  // that, 17; a character's point is on the line's last row.
  const std::string text =
      "m = new(#text);m.text = \"a\" & TAB & \"bcdefgh\" & TAB & \"X\";m.font = \"Liberation Sans\";";
  expectAuthored({
      {text + "m.fontSize = 24;put [m.charPosToLoc(3), m.charPosToLoc(11)]", "[point(24, 27), point(120, 27)]"},
      {text + "m.fontSize = 24;m.tabs = [[#position: 100]];put [m.charPosToLoc(3), m.charPosToLoc(11)]",
       "[point(100, 27), point(192, 27)]"},
      {text + "m.tabs = [[#position: 100]];put m.charPosToLoc(11)", "point(144, 16)"},
  });
}

// A paragraph that holds its 32 stops takes no more but can still be cleared and given others. Before, a set of 32
// stops stayed whatever the script set.
TEST(TextMemberMethods, AFullSetOfTabStopsCanBeClearedAndChanged) {
  const std::string text = "m = new(#text);m.text = \"a\" & TAB & \"b\" & TAB & \"c\";m.font = \"Liberation Sans\";";
  const std::string full = text + "l = [];repeat with i = 1 to 40;append l, [#position: 5 * i];end repeat;m.tabs = l;";
  expectAuthored({
      {full + "put m.tabs.count;m.tabs = [];put m.tabs;m.tabs = [[#position: 50, #type: #right]];put m.tabs",
       "32 | [] | [[#type: #right, #position: 50]]"},
  });
}

// A tab goes to the nearest stop after it, in whatever order the script gave the stops. Before, stops given as 200
// and 100 sent the second tab to 120, the interval's next multiple after the stop given last.
TEST(TextMemberMethods, ATabGoesToTheNearestStopWhateverTheirOrder) {
  expectAuthored({
      {"m = new(#text);m.text = \"a\" & TAB & \"b\" & TAB & \"c\";m.font = \"Liberation Sans\";"
       "m.tabs = [[#position: 200], [#position: 100]];put [m.charPosToLoc(3), m.charPosToLoc(5)]",
       "[point(100, 16), point(200, 16)]"},
  });
}

// A stop set millions of points away is beyond the line however far: the word after the tab goes to the next line,
// as for a stop two million points away. Before, a stop past some two million points came to the renderer as a
// negative length, which it refused with a warning on standard error, and the tab went where no stop was set.
TEST(TextMemberMethods, AStopFarBeyondTheLineSendsTheWordAfterItToTheNextLine) {
  const std::string text = "m = new(#text);m.text = \"a\" & TAB & \"b\";m.font = \"Liberation Sans\";";
  testing::internal::CaptureStderr();
  expectAuthored({
      {text + "m.tabs = [[#position: 2000000]];put m.charPosToLoc(3)", "point(0, 33)"},
      {text + "m.tabs = [[#position: 2100000]];put m.charPosToLoc(3)", "point(0, 33)"},
      {text + "m.tabs = [[#position: 6553600]];put m.charPosToLoc(3)", "point(0, 33)"},
  });
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A decimal stop is where the number's point begins, at any size and at a second stop on the line; a number with no
// point ends at the stop. Before, the point was centred on the stop, beginning at 98 for a stop at 100.
TEST(TextMemberMethods, ADecimalStopIsWhereTheNumbersPointBegins) {
  const std::string text =
      "m = new(#text);m.width = 300;m.font = \"Liberation Sans\";"
      "m.tabs = [[#type: #decimal, #position: 100], [#type: #decimal, #position: 200]];";
  expectAuthored({
      {text + "m.text = TAB & \"12.5\" & TAB & \"7.25\";put [m.charPosToLoc(4), m.charPosToLoc(8)]",
       "[point(100, 16), point(200, 16)]"},
      {text + "m.text = TAB & \"1234.5\";m.fontSize = 24;put m.charPosToLoc(6)", "point(100, 27)"},
      {text + "m.text = TAB & \"12\" & RETURN & TAB & \"3.5\";put [m.charPosToLoc(4), m.charPosToLoc(7)]",
       "[point(100, 16), point(100, 33)]"},
      // Each stop moves by the point that falls on it: after a left stop, after a number with no point, and in a
      // size of its own.
      {"m = new(#text);m.width = 300;m.font = \"Liberation Sans\";"
       "m.tabs = [[#type: #left, #position: 50], [#type: #decimal, #position: 200]];"
       "m.text = \"a\" & TAB & \"b\" & TAB & \"7.25\";put m.charPosToLoc(6)",
       "point(200, 16)"},
      {text + "m.text = TAB & \"12\" & TAB & \"7.25\";put [m.charPosToLoc(4), m.charPosToLoc(6)]",
       "[point(100, 16), point(200, 16)]"},
      {text + "m.text = TAB & \"12.5\" & TAB & \"7.25\";m.char[7..10].fontSize = 30;"
              "put [m.charPosToLoc(4), m.charPosToLoc(8)]",
       "[point(100, 33), point(200, 33)]"},
  });
}

TEST(TextMemberMethods, MapPositionsAndLinesToPointsAndBack) {
  const std::string text = "m = new(#text);m.text = \"abc\" & RETURN & \"def\" & RETURN & \"ghi\";m.fontSize = 20;";
  expectAuthored({
      {text + "p = m.charPosToLoc(6);put p.locH > 0;put m.locToCharPos(point(p.locH + 1, p.locV - 2))", "1 | 6"},
      {text + "put m.locToCharPos(point(1, 1))", "1"},
      {text + "a = m.linePosToLocV(1);b = m.linePosToLocV(2);put [a > 0, b > a, m.linePosToLocV(0)]", "[1, 1, 0]"},
      {text + "put [m.locVToLinePos(m.linePosToLocV(1) + 2), m.locVToLinePos(1)]", "[2, 1]"},
      // The space above a paragraph is its own: a point there finds the paragraph's first line.
      {text + "m.paragraph[2].topSpacing = 20;v = m.linePosToLocV(1) + 10;"
              "put [m.locToCharPos(point(1, v)), m.locVToLinePos(v)]",
       "[5, 2]"},
      // A point on the right half of a letter stands after it, but not after the last of a line that wrapped inside a
      // word; the letters f, f and i drawn as one share its width, each a third: 18 to 49 points.
      {"m = new(#text);m.fontSize = 40;m.width = 200;m.text = \"mmmmmmmmmm\";"
       "put [m.locToCharPos(point(100, 10)), m.locToCharPos(point(190, 10)), m.locToCharPos(point(40, 60))]",
       "[4, 5, 7]"},
      {"m = new(#text);m.font = \"DejaVu Serif\";m.fontSize = 30;m.text = \"office\";a = [];"
       "repeat with x = 4 to 9;a.add(m.locToCharPos(point(x * 5, 10)));end repeat;"
       "put [m.charPosToLoc(2).locH, m.charPosToLoc(5).locH, a]",
       "[18, 49, [2, 3, 3, 4, 4, 5]]"},
      {text + "put m.scrollByLine(0)", "0"},
      {text + "put m.charPosToLoc(\"x\")", "error 7"},
  });
}

// Letters are placed as the member draws them from the moment kerning is set, before anything draws it again: two
// words kerned to fit one line of 245 points take two lines without kerning, and the second word's first letter
// stands at the second line's start. Before, the box's height and every position still came from the kerned layout
// until the next drawing, so the movie read one line of text that was shown on two.
TEST(TextMemberMethods, PositionsFollowKerningAsSoonAsItIsSet) {
  const std::string text = "m = new(#text);m.fontSize = 30;m.width = 245;m.text = \"AVAVAV AVAVAV\";";
  const std::string read = "put [m.height, m.charPosToLoc(8), m.locToCharPos(point(2, 60)), m.linePosToLocV(2)];";
  expectAuthored({
      {text + read + "m.kerning = 0;" + read + "x = m.image;" + read,
       "[42, point(123, 41), 14, 42] | [84, point(0, 83), 8, 84] | [84, point(0, 83), 8, 84]"},
      {text + "m.kerning = 0;x = m.image;m.kerning = 1;" + read, "[42, point(123, 41), 14, 42]"},
  });
}

// Every line of a right-aligned paragraph ends at the right indent, 500 - 100 here, the line that its first-line or
// hanging indent narrows too, and a centred line stands in the middle of the room its indents leave it: the empty
// first line between 40 + 20 and 400, or 40 - 20 and 400. A left-aligned line still begins at the left indent and the
// first line's indent after it. Before, the narrowed line ended short of the others by its indent, where a click
// found the wrong character, and a centred one was centred as if it had no indent, and not narrowed.
TEST(TextMemberMethods, ALinesIndentNarrowsTheRoomItIsAlignedIn) {
  const std::string box = "m = new(#text);m.width = 500;m.leftIndent = 40;m.rightIndent = 100;";
  const std::string words = "m.text = \"words that wrap onto a second line in this narrow box, as they must\";";
  expectAuthored({
      {box + "m.firstIndent = 20;m.alignment = #right;m.text = \"\";put m.charPosToLoc(1).locH", "400"},
      {box + "m.firstIndent = 20;m.alignment = #right;m.text = \"x\";p = m.charPosToLoc(2);"
             "put [p.locH, m.locToCharPos(point(395, p.locV - 4))]",
       "[400, 1]"},
      {box + words + "m.firstIndent = -20;m.alignment = #right;put [m.charPosToLoc(m.text.length + 1).locH]", "[400]"},
      {box + words + "m.firstIndent = 20;m.alignment = #left;put [m.charPosToLoc(1).locH]", "[60]"},
      {box + "m.firstIndent = 20;m.alignment = #center;m.text = \"\";put m.charPosToLoc(1).locH", "230"},
      {box + "m.firstIndent = -20;m.alignment = #center;m.text = \"\";put m.charPosToLoc(1).locH", "210"},
      {box + words + "m.firstIndent = 200;m.alignment = #center;put m.charPosToLoc(1).locH >= 240", "1"},
  });
}

// A paragraph long enough to be kept in several blocks of text (about 4.2 and 8.4 kB of words of nine widths) is laid
// out where the blocks meet as it would be in one: no word is cut there, no character drawn over another, no space
// above or first-line indent comes between its lines, every line is aligned in the room its indents leave it (from 0,
// or 36 on the first line, to 300, or 280 with a right indent), every line but the last is full (the next line's first
// word would not have fitted after its words), and the blanks of a justified line all stretch alike. Each row prints
// the lines that break a word, the characters left of the one before them on a line, the lines further from the one
// above than the others, the lines out of their alignment, the lines not full and the justified lines whose gaps
// differ by more than a pixel. Before, the two blocks each laid out half of the line where they met: a justified one
// kept natural gaps in the first half and gave the second all the stretch (4 | 10), and a centred or right-aligned
// paragraph began a short line of its own there.
const std::string kLongParagraph =
    "s = \"\";w = [\"a\", \"bb\", \"word\", \"longer\", \"sentence\", \"of\", \"many\", \"different\", \"widths\"];"
    "repeat with i = 1 to count;put \" \" & w[1 + (i * 7) mod 9] after s;end repeat;"
    "m = new(#text);m.width = 300;m.rtf = \"{\\rtf1\\ansi\\f0\\fs24 \\sb480\\fi720\" & fmt & \" \" & s & \"\\par}\";"
    "b = new(#text);b.rtf = \"{\\rtf1\\ansi\\f0\\fs24 a b\\par}\";blank = b.charPosToLoc(3).locH - "
    "b.charPosToLoc(2).locH;";
// Where each line of the paragraph begins and where its words end, the blank after them left out.
const std::string kMeasureLines =
    "t = m.text;n = t.length - 1;first = 1;broken = 0;back = 0;uneven = 0;misaligned = 0;short = 0;gapsOff = 0;"
    "step = 0;p = m.charPosToLoc(1);repeat with c = 1 to n;q = m.charPosToLoc(c + 1);"
    "if q.locV <> p.locV or c = n then;"
    "  if c = n then;r = q.locH;else if chars(t, c, c) = \" \" then;r = m.charPosToLoc(c).locH;"
    "  else;broken = broken + 1;r = 0;end if;"
    "  l = m.charPosToLoc(first).locH;from = 0;if first = 1 then from = 36;"
    // The line's width with its blanks as wide as a blank is, and the least and most they are.
    "  natural = r - l;least = 999;most = 0;"
    "  repeat with k = first to c - 1;if chars(t, k, k) = \" \" then;"
    "    g = m.charPosToLoc(k + 1).locH - m.charPosToLoc(k).locH;natural = natural - g + blank;"
    "    least = min(least, g);most = max(most, g);end if;end repeat;"
    "  if r > 0 then;"
    "    if (align = #left or align = #justify) and l <> from then misaligned = misaligned + 1;"
    "    if align = #right and abs(r - right) > 1 then misaligned = misaligned + 1;"
    "    if align = #center and abs(l + r - from - right) > 2 then misaligned = misaligned + 1;"
    "    if align = #justify and c < n and abs(r - right) > 1 then misaligned = misaligned + 1;"
    "  end if;"
    "  if align = #justify and c < n and most - least > 1 then gapsOff = gapsOff + 1;"
    "  if c < n then;"
    "    e = c + 1;repeat while chars(t, e, e) <> \" \" and e < n;e = e + 1;end repeat;"
    "    if natural + blank + m.charPosToLoc(e).locH - q.locH < right - from then short = short + 1;"
    "    if step = 0 and first > 1 then step = q.locV - p.locV;"
    "    if first > 1 and q.locV - p.locV <> step then uneven = uneven + 1;"
    "  end if;"
    "  first = c + 1;"
    "else if q.locH < p.locH then;back = back + 1;end if;p = q;end repeat;"
    "put [broken, back, uneven, misaligned, short, gapsOff]";

TEST(TextMemberMethods, AParagraphAcrossBlocksIsLaidOutAsIfInOne) {
  for (const std::string count : {"count = 740;", "count = 1480;"}) {
    const auto row = [&](const std::string& alignment) { return count + alignment + kLongParagraph + kMeasureLines; };
    expectAuthored({
        {row("fmt = \"\\ql\";align = #left;right = 300;"), "[0, 0, 0, 0, 0, 0]"},
        {row("fmt = \"\\qr\";align = #right;right = 300;"), "[0, 0, 0, 0, 0, 0]"},
        {row("fmt = \"\\qr\\ri400\";align = #right;right = 280;"), "[0, 0, 0, 0, 0, 0]"},
        {row("fmt = \"\\qc\";align = #center;right = 300;"), "[0, 0, 0, 0, 0, 0]"},
        {row("fmt = \"\\qj\";align = #justify;right = 300;"), "[0, 0, 0, 0, 0, 0]"},
    });
  }
}

// Larger letters just after where the blocks of a long paragraph meet make the line they are on higher as a whole:
// every character of the line stands on one baseline, and the line's place is theirs. It prints how many places the
// characters about the edge stand at, and how many lines they are on. Before, the two halves of the line stood on
// baselines 17 points apart, the first half's as if it had no larger letters.
TEST(TextMemberMethods, ALineWhereTheBlocksOfAParagraphMeetStandsOnOneBaseline) {
  expectAuthored({{"count = 740;fmt = \"\\ql\";" + kLongParagraph +
                       "m.char[1585..1600].fontSize = 24;places = [];lines = [];"
                       "repeat with c = 1500 to 1700;v = m.charPosToLoc(c).locV;"
                       "  if places.getPos(v) = 0 then add places, v;"
                       "  if lines.getPos(m.locVToLinePos(v)) = 0 then add lines, m.locVToLinePos(v);"
                       "end repeat;put [places.count, lines.count]",
                   "[6, 6]"}});
}

// A line of a text that does not wrap, 8.4 kB long and so kept in three blocks, finds every character at its place: a
// point just inside a character's left edge names it, all along the line. It prints the characters of every seventh
// that are not found and how far right the line reaches. Before, a point past the end of the second block's words,
// some 31,000 points along, named the last character of that block.
TEST(TextMemberMethods, ALineThatDoesNotWrapAcrossBlocksFindsEveryCharacterAtItsPlace) {
  expectAuthored({{"count = 1480;fmt = \"\";" + kLongParagraph +
                       "m.wordWrap = false;missed = 0;"
                       "repeat with c = 7 to m.text.length - 1;if c mod 7 = 0 then;p = m.charPosToLoc(c);"
                       "  if m.locToCharPos(p + point(1, 0)) <> c then missed = missed + 1;end if;end repeat;"
                       "put [missed, m.charPosToLoc(m.text.length).locH > 50000]",
                   "[0, 1]"}});
}

// Typing, deleting, pasting and a return typed and taken away again about where the blocks of a long paragraph meet
// (some 3,150 and 5,110 bytes in) move the words across those edges; after each edit the stretch of text around them is
// laid out as a member given the same text afresh lays it out, character for character, and at the end the paragraph
// is as one laid out in one block. It prints the characters placed elsewhere than in the fresh member, those that a
// point at their place does not find and those whose line number their place gives otherwise, then the measures
// above.
TEST(TextMemberMethods, EditsWhereTheBlocksOfAParagraphMeetLayItOutAsIfAfresh) {
  const std::string edits =
      "differ = 0;missed = 0;lined = 0;f = new(#text);f.width = 300;"
      "repeat with k = 1 to 8;at = [3146, 5112][1 + k mod 2] - 60 + (k * 17) mod 120;"
      "  case k mod 4 of;"
      "    0: m.char[at] = \"\";"
      "    1: m.char[at] = \"zz\" & m.char[at];"
      "    2: m.char[at] = m.char[at] & \" pasted words of different widths\";"
      "    3: m.char[at] = RETURN & m.char[at];m.char[at] = \"\";"
      "  end case;"
      "  f.rtf = \"{\\rtf1\\ansi\\f0\\fs24 \\sb480\\fi720\" & fmt & \" \" & m.text & \"\\par}\";"
      "  ln = m.locVToLinePos(m.charPosToLoc(2800).locV);v = m.charPosToLoc(2800).locV;"
      "  t = m.text;repeat with c = 2800 to 5600;p = m.charPosToLoc(c);"
      "    if p <> f.charPosToLoc(c) then differ = differ + 1;"
      "    if p.locV <> v then;ln = ln + 1;v = p.locV;end if;"
      "    if m.locToCharPos(p) <> c and chars(t, c, c) <> \" \" then missed = missed + 1;"
      "    if m.locVToLinePos(p.locV) <> ln then lined = lined + 1;"
      "  end repeat;"
      "end repeat;put [differ, missed, lined];";
  const auto row = [&](const std::string& alignment) {
    return "count = 1480;" + alignment + kLongParagraph + edits + kMeasureLines;
  };
  expectAuthored({
      {row("fmt = \"\\qj\";align = #justify;right = 300;"), "[0, 0, 0] | [0, 0, 0, 0, 0, 0]"},
      {row("fmt = \"\\qc\";align = #center;right = 300;"), "[0, 0, 0] | [0, 0, 0, 0, 0, 0]"},
  });
}

// A paragraph of 4.7 kB whose lines end with line breaks is kept in two blocks, the second beginning after a break;
// there each line still follows the one above it a line lower, at the left, as everywhere in the paragraph. It prints
// the lines that do not. Before, the second block began as a new paragraph, 24 points lower and indented by 36.
TEST(TextMemberMethods, ALineBreakWhereTheBlocksOfAParagraphMeetStartsALineOfIt) {
  expectAuthored(
      {{"s = \"\";repeat with i = 1 to 300;put \"line number \" & i & \"\\line \" after s;end repeat;"
        "m = new(#text);m.width = 300;m.rtf = \"{\\rtf1\\ansi\\f0\\fs24 \\sb480\\fi720 \" & s & \"end\\par}\";"
        "t = m.text;p = m.charPosToLoc(1);odd = 0;"
        "repeat with c = 2 to t.length;q = m.charPosToLoc(c);"
        "  if q.locV <> p.locV and (q.locV - p.locV <> 17 or q.locH <> 0) then odd = odd + 1;p = q;"
        "end repeat;put [t.length, odd]",
        "[4696, 0]"}});
}

// A paragraph no longer than a block of text is laid out whole, wherever in the text its ends lie: a justified one
// of 3,700 bytes after a short one lays out as every line of equal words does, each line between its first and last
// as wide, as far in and with gaps as even as the others. It prints the paragraph's lines and those that are not.
// Before, the text was cut into blocks inside the long paragraph, since its ends lay outside the middle of the text,
// and the line where the two halves met was made of two lines' words, one gap taking all its stretch.
TEST(TextMemberMethods, AParagraphNotLongerThanABlockIsLaidOutWhole) {
  const std::string measure =
      "a = \"\";repeat with i = 1 to 83;put \" lead\" & (i mod 10) after a;end repeat;"
      "s = \"\";repeat with i = 1 to 617;put \" word\" & (i mod 10) after s;end repeat;"
      "m = new(#text);m.width = 400;"
      "m.rtf = \"{\\rtf1\\ansi\\f0\\fs24 \\qj\" & a & \"\\par \\qj\" & s & \"\\par}\";"
      "t = m.text;st = offset(RETURN, t) + 2;n = t.length - 1;first = \"\";odd = 0;lines = 0;gaps = [];"
      "p = m.charPosToLoc(st);l = p.locH;"
      "repeat with c = st to n;q = m.charPosToLoc(c + 1);"
      "if chars(t, c, c) = \" \" and q.locV = p.locV then add gaps, q.locH - m.charPosToLoc(c).locH;"
      "if q.locV <> p.locV and c < n then;"
      "  lines = lines + 1;shape = string([l, m.charPosToLoc(c).locH, min(gaps), max(gaps)]);"
      "  if lines = 2 then first = shape;if lines > 2 and shape <> first then odd = odd + 1;"
      "  gaps = [];l = q.locH;"
      "end if;p = q;end repeat;"
      "put [lines, odd]";
  expectAuthored({{measure, "[68, 0]"}});
}

// A line is as high as its ascent A, descent D and leading L make it, each rounded to whole points: A + D + L, or
// with no leading A + D and a fifth of that. DejaVu Sans stands 0.928 of its size above the baseline and 0.236 below,
// with no leading: 12 points are 11 + 3 + 3 = 17 high, 20 points 19 + 5 + 5 = 29, 28 points 26 + 7 + 7 = 40.
// Liberation Sans has 0.905, 0.212 and a leading of 0.033: 12 points are 11 + 3 + 3 = 17 again, as its leading
// rounds to none, but 28 points are 25 + 6 + 1 = 32. Beside it on one line, 28 points of DejaVu Sans make the line
// their own 40 high, though the line's largest ascent, descent and leading would give 26 + 7 + 1.
TEST(TextMemberMethods, LinesAreAsHighAsTheirFontsRoundedMeasuresMakeThem) {
  const std::string lines = "m = new(#text);m.text = \"abcd\" & RETURN & \"efgh\" & RETURN & \"ijkl\";";
  expectAuthored({
      {lines + "m.font = \"DejaVu Sans\";m.fontSize = 12;put [m.height, m.linePosToLocV(1), m.linePosToLocV(2)]",
       "[51, 17, 34]"},
      {lines + "m.font = \"DejaVu Sans\";m.fontSize = 12;put [m.locVToLinePos(16), m.locVToLinePos(18)]", "[1, 2]"},
      {lines + "m.font = \"Liberation Sans\";m.fontSize = 12;m.line[1].fontSize = 28;"
               "put [m.height, m.linePosToLocV(1), m.charPosToLoc(6)]",
       "[66, 32, point(0, 48)]"},
      {lines + "m.font = \"Liberation Sans\";m.fontSize = 12;m.line[1].fontSize = 28;"
               "m.char[3..4].font = \"DejaVu Sans\";put [m.height, m.linePosToLocV(1)]",
       "[74, 40]"},
      {"m = new(#text);m.font = \"DejaVu Sans\";m.fontSize = 20;put m.height", "29"},
      // The room above the first line counts in the height: three paragraphs of 10 + 17.
      {lines + "m.font = \"DejaVu Sans\";m.fontSize = 12;m.topSpacing = 10;put [m.height, m.linePosToLocV(1)]",
       "[81, 27]"},
  });
}

// The lines of a table row are those of its cells, numbered cell by cell: "a", "a2" and "a3" in the first cell,
// then "b" and "c", each cell's text 3 inside its box. At 12 points a line is 17 high, so the first row is 3 * 17 + 6
// high and the second, one line, 23: "d", "e" and "f" end at 57 + 3 + 17. Before, each row was one line, ending at
// the row's bottom.
TEST(TextMemberMethods, NumberTheLinesOfATableCellByCell) {
  const std::string table =
      "m = new(#text);m.rtf = \"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial\" & numToChar(59) & "
      "\"}}\\trowd\\cellx2000\\cellx4000\\cellx6000\\intbl "
      "a\\line a2\\line a3\\cell b\\cell c\\cell\\row\\trowd\\cellx2000\\cellx4000\\cellx6000\\intbl d\\cell "
      "e\\cell f\\cell\\row\\pard after\\par}\";m.fontSize = 12;m.width = 300;";
  expectAuthored({
      {table + "s = [];repeat with n = 1 to 9;s.add(m.linePosToLocV(n));end repeat;put s",
       "[20, 37, 54, 20, 20, 77, 77, 77, 97]"},
      {table + "put [m.locVToLinePos(25), m.locVToLinePos(40), m.locVToLinePos(62), m.locVToLinePos(90)]",
       "[2, 3, 6, 9]"},
      // The text is as high as the bottom of its last line, "after", the cell's margin above "a" included.
      {table + "put m.height", "114"},
  });
}

// A scrolling box 30 high scrolls a line at a time through a table row whose second cell holds "b", "b2" and "b3"
// (their bottoms at 20, 37 and 54) and then through the second row (77) and the line after it (97), to the end at
// 114 - 30; and back up by the lines' tops, 80, 60, 37, 20 and 3, and then to the room above the first line. Before,
// a row was one line, stepped over whole; numbered cell by cell, the lines of the next cell lie higher up again.
TEST(TextMemberMethods, ScrollByLineThroughTheLinesOfATableRow) {
  const std::string table =
      "m = new(#text);m.rtf = \"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial\" & numToChar(59) & \"}}\\trowd\\cellx2000"
      "\\cellx4000\\cellx6000\\intbl a\\cell b\\line b2\\line b3\\cell c\\cell\\row\\trowd\\cellx2000\\cellx4000"
      "\\cellx6000\\intbl d\\cell e\\cell f\\cell\\row\\pard after\\par}\";m.fontSize = 12;m.width = 300;"
      "m.boxType = #scroll;m.height = 30;";
  expectAuthored({
      {table + "s = [];repeat with n = 1 to 6;m.scrollByLine(1);s.add(m.scrollTop);end repeat;put s",
       "[7, 24, 47, 67, 84, 84]"},
      {table + "m.scrollTop = 84;s = [];repeat with n = 1 to 6;m.scrollByLine(-1);s.add(m.scrollTop);end repeat;put s",
       "[80, 60, 37, 20, 3, 0]"},
  });
}

// Six lines of 12-point DejaVu Sans, 17 high, scroll a box 40 high at most 102 - 40 = 62. Text made shorter than
// that leaves the box at its new end, and scrollTop says so: "l1" alone fits, two lines and an empty third scroll
// 51 - 40 = 11, six lines of 6 points, 8 high, 48 - 40 = 8, and one line of 12 over five of 6, 57 - 40 = 17; a box
// made 100 high scrolls 2, and six words, a line each in a narrow box, fit on one line of a wide one. Before,
// scrollTop went on reading 62 while the box showed the text's top.
TEST(TextMemberMethods, ScrollTopFollowsTextThatBecameShorter) {
  expectAuthored(
      "m = new(#text);m.font = \"DejaVu Sans\";m.fontSize = 12;m.boxType = #scroll;m.height = 40;"
      "m.text = \"l1\" & RETURN & \"l2\" & RETURN & \"l3\" & RETURN & \"l4\" & RETURN & \"l5\" & RETURN & "
      "\"l6\";m.scrollTop = 1000;put m.scrollTop;",
      {
          {"delete m.line[2..6];put m.scrollTop", "62 | 0"},
          {"put \"\" into m.line[3..6];put m.scrollTop", "62 | 11"},
          {"m.fontSize = 6;put m.scrollTop", "62 | 8"},
          {"m.line[2..6].fontSize = 6;put m.scrollTop", "62 | 17"},
          {"m.height = 100;put m.scrollTop", "62 | 2"},
          {"m.text = \"l1 l2 l3 l4 l5 l6\";m.width = 20;m.scrollTop = 1000;put m.scrollTop;m.width = 600;put "
           "m.scrollTop",
           "62 | 62 | 0"},
      });
}

TEST(TextMemberMethods, TakeStreamsOnlyAsModuleValuesNeverAsAddresses) {
  expectAuthored({
      {"m = new(#text);m.text = \"abc\";m.streamOut(123456)", "error 109"},
      {"m = new(#text);m.streamIn(7)", "error 109"},
  });
}

// A script's importFileInto hands the text module the files of its own kinds: rich text and hypertext become styled
// text, UTF-16 without a byte-order mark reads whole, also cut short, and a text taller than the stage scrolls in a box
// that fits it.
TEST(TextMemberImports, ReadFilesOfEachFormatAndScrollATextTallerThanTheStage) {
  TempFolder folder;
  std::string tall = "<html><body bgcolor=#FFFFFF>";
  for (int line = 1; line <= 60; ++line) tall += fmt::format("<p>line {}</p>", line);
  tall += "</body></html>";
  folder.write("tall.html", tall);
  folder.write("short.rtf", R"({\rtf1\ansi {\b bold} plain})");
  folder.write("short.htm", "<html><body><b>bold</b> plain</body></html>");
  std::string little, big;
  for (const char c : std::string("bold plain")) {
    little += {c, '\0'};
    big += {'\0', c};
  }
  folder.write("little.txt", little);
  folder.write("big.txt", big);
  // With U+0100 and U+1F600 (D83D DE00), whose units have a zero byte where Latin letters have theirs in the other
  // order.
  folder.write("little wide.txt", little + std::string("\0\x01\x3D\xD8\0\xDE", 6));
  folder.write("big wide.txt", big + std::string("\x01\0\xD8\x3D\xDE\0", 6));
  // Cut short inside the last unit, as a file with a mark is read: up to the cut, marked there.
  folder.write("little cut.txt", little.substr(0, little.size() - 1));
  folder.write("big cut.txt", big.substr(0, big.size() - 1));
  AuthoringSession session;
  const auto imported = [&](const std::string& file) {
    return session.run("m = new(#text)\nput m.importFileInto(\"" + folder.path() + "/" + file +
                       "\")\nput [m.type, m.boxType, m.text, m.word[1].fontStyle]");
  };
  EXPECT_EQ(imported("short.rtf"), "1\n[#text, #adjust, \"bold plain\", [#bold]]");
  EXPECT_EQ(imported("short.htm"), "1\n[#text, #adjust, \"bold plain\", [#bold]]");
  EXPECT_EQ(imported("little.txt"), "1\n[#text, #adjust, \"bold plain\", [#plain]]");
  EXPECT_EQ(imported("big.txt"), "1\n[#text, #adjust, \"bold plain\", [#plain]]");
  EXPECT_EQ(imported("little wide.txt"), "1\n[#text, #adjust, \"bold plain\u0100\U0001F600\", [#plain]]");
  EXPECT_EQ(imported("big wide.txt"), "1\n[#text, #adjust, \"bold plain\u0100\U0001F600\", [#plain]]");
  EXPECT_EQ(imported("little cut.txt"), "1\n[#text, #adjust, \"bold plai\uFFFD\", [#plain]]");
  EXPECT_EQ(imported("big cut.txt"), "1\n[#text, #adjust, \"bold plai\uFFFD\", [#plain]]");
  // A file that is not there is refused, and leaves the member as it was.
  EXPECT_EQ(session.run("m = new(#text)\nm.importFileInto(\"" + folder.path() +
                        "/tall.html\")\nput [m.boxType, m.pageHeight, m.text contains \"line 60\", m.height > 480]\n"
                        "put m.importFileInto(\"" +
                        folder.path() + "/none.rtf\")"),
            "[#scroll, 430, 1, 1]\n0");
  EXPECT_EQ(session.run("put member(\"tall\").text contains \"line 60\""), "1");
}

// A file named as a page is read as one when it holds tags, though no tag names it a page, as a converter writes a
// page's body alone (pandoc from Markdown here), and so are its bytes imported as a page's; the same bytes in a file
// of another name, or imported as text, are text. Before, such a page came in as its tags, since only a page that
// names itself was read as one; its bytes still did where the file was read as a page.
TEST(TextMemberImports, ReadAConvertersPageBodyAsAPage) {
  TempFolder folder;
  folder.write("note.md", "# Title\n\nSome *words* here.\n\n- one\n- two\n");
  ASSERT_TRUE(
      folder.run("pandoc -f markdown -t html -o note.html note.md && cp note.html NOTE.HTM && "
                 "cp note.html note.txt"));
  ASSERT_EQ(folder.read("note.html").substr(0, 4), "<h1 ");
  AuthoringSession session;
  const std::string bytes = "f = plix(\"fileio\").new()\nf.openFile(\"" + folder / "note.html" +
                            "\", 1)\nb = f.readByteArray(f.getLength())\n";
  const std::string imports[] = {"m.importFileInto(\"" + folder / "note.html" + "\")",
                                 "m.importFileInto(\"" + folder / "NOTE.HTM" + "\")",
                                 "m.importByteArrayInto(b, \"html\")"};
  for (const std::string& import : imports) {
    EXPECT_EQ(session.run(bytes + "m = new(#text)\nput " + import +
                          "\nput [m.text, m.word[3].fontStyle, m.line[1].fontSize > m.line[3].fontSize]"),
              "1\n[\"Title\n\nSome words here.\n\none\ntwo\", [#italic], 1]")
        << import;
  }
  for (const std::string& import :
       {"m.importFileInto(\"" + folder / "note.txt" + "\")", std::string("m.importByteArrayInto(b, \"txt\")")}) {
    EXPECT_EQ(session.run(bytes + "m = new(#text)\n" + import +
                          "\nput m.text starts \"<h1 id=\" & QUOTE & \"title\" & QUOTE & \">Title</h1>\""),
              "1")
        << import;
  }
}

// A document in the engine's own format, laid out item by item as each version of the format holds it: its text in
// two blocks, "hello" and "\tworld", two styles (12 points black, 24 points red), a paragraph format with a stop at
// 100 and the font "DejaVu Serif", its name in 16-bit units when the document says its names are held so. With an
// object number, the red text is "[]", the two characters that stand for
// embedded object 1 of its style, and an object 40 by 20 with no data, framed on every side by the border block of
// these versions, is given that number. With a named style, the document also names one style, "Body", whose
// character style and paragraph format are numbered 1, which no style or format here carries.
std::string ownFormatDocument(int64_t version, std::optional<int64_t> objectNumber = std::nullopt,
                              bool namesInUnits = false, bool namedStyle = false) {
  struct Payload {
    int64_t version;
    std::string bytes;
    Payload& number(int64_t value, int kind = 2) {
      bytes += static_cast<char>(kind);
      if (value < 0) bytes += '-';
      bytes += fmt::format("{:X}", value < 0 ? -value : value);
      return *this;
    }
    Payload& small(int64_t value) { return number(value, 1); }
    Payload& block(std::string_view data) {
      bytes += fmt::format("{}{:X},{}", '\0', data.size(), data);
      return *this;
    }
    // A 64-bit field that files of 0x1000B hold as its eight bytes.
    Payload& wide(int64_t value) {
      if (version != 0x1000B) return number(value);
      std::string data;
      for (int byte = 0; byte < 8; ++byte) data += static_cast<char>(value >> (8 * byte) & 0xFF);
      return block(data);
    }
    Payload& repeat(int count, int64_t value, int kind = 2) {
      for (int i = 0; i < count; ++i) number(value, kind);
      return *this;
    }
  };
  const auto record = [](int key, const Payload& payload, int64_t count) {
    const std::string bytes = payload.bytes + '\x03';
    return fmt::format("{:04X}{:08X}{:08X}", static_cast<uint16_t>(key), bytes.size(), count) + bytes;
  };
  const auto file = [&](int64_t version) {
    const auto payload = [&] { return Payload{version, {}}; };
    const auto textBlock = [&](Payload& p, int64_t start, int64_t end) {
      p.number(start).number(end).small(0).number(0).small(0).number(0).small(0).wide(7);
      p.repeat(4, 0).repeat(4, 0, 1).number(0).repeat(4, 0);  // bounds, then the end line record
      p.number(0);                                            // one number where later files list sub-references
    };
    // A style that holds an object has the class of one that draws an object in place of its text.
    const auto style = [&](Payload& p, int64_t points, int64_t red, int64_t object) {
      p.small(0).small(1).repeat(5, 0, 1).number(object ? 0x102004 : 0).number(0);
      p.small(red).small(0).small(0).small(0).small(0xFFFF).small(0xFFFF).small(0xFFFF).small(0);
      p.number(0).number(points << 16).repeat(9, 0);
      if (version >= 0x1000F) p.number(0);
      p.wide(5).number(1).repeat(7, 0).number(object).repeat(32, 0, 1).number(0);
      if (version >= 0x10010) p.number(0).repeat(3, 0, 1);
    };
    Payload header = payload(), blocks = payload(), first = payload(), second = payload(), runs = payload(),
            paragraphRuns = payload(), styles = payload(), paragraphs = payload(), fonts = payload();
    header.number(version).number(261);
    if (namesInUnits) header.number(0).number(0x4000);  // no attributes; the state of names held in units
    const std::string red = objectNumber ? "[]" : "\tworld";
    const auto end = static_cast<int64_t>(5 + red.size());
    textBlock(blocks, 0, 5);
    textBlock(blocks, 5, end);
    first.block("hello");
    second.block(red);
    runs.number(0).small(0).number(5).small(1).number(end).small(0);
    paragraphRuns.number(0).small(0).number(end).small(0);
    styles.small(0);
    style(styles, 12, 0, 0);
    style(styles, 24, 0xFFFF, objectNumber ? 1 : 0);
    paragraphs.repeat(3, 0, 1).repeat(6, 0).number(0).repeat(8, 0);
    if (version >= 0x10010) paragraphs.small(0);
    paragraphs.wide(3).number(1).repeat(8, 0).small(1);
    paragraphs.number(0).number(100).number(0).wide(9);  // the stop: kind, position, leader, reference
    paragraphs.number(0);
    if (version >= 0x1000C) paragraphs.small(0);
    if (version >= 0x10010) paragraphs.number(0).repeat(3, 0, 1);
    const std::string name =
        "\x0C"
        "DejaVu Serif";
    std::string units;
    for (const char c : name.substr(1)) units += std::string{c, '\0'};
    fonts.block(namesInUnits ? units + std::string(130 - units.size(), '\0')
                             : name + std::string(64 - name.size(), '\0'));
    fonts.repeat(4, 0, 1);
    if (version >= 0x10010) fonts.small(0);
    fonts.number(0).wide(11).repeat(8, 0).number(261).small(0);
    Payload object = payload();
    if (objectNumber) {
      // Number, record version, kind 8 (a frame alone), width, height; descent, value, size, reference and no data;
      // the pads.
      object.number(*objectNumber).number(6).number(8).number(40).number(20).repeat(5, 0).repeat(5, 0, 1);
      object.block(std::string(44, '\0'));
      // The border block: every side, double, 2 wide, in red.
      object.block(std::string("\x01\x01\x02\0\0\0\xFF\xFF\0\0\0\0\0\0", 14));
    }
    Payload named = payload();
    named.block("Body" + std::string(60, '\0')).small(1).small(1);
    Payload signature = payload();
    signature.small(0x77AA);
    return record(-1, signature, 0x40003) + record(0, header, 0) + record(1, blocks, 2) + record(2, first, 0) +
           record(2, second, 5) + record(4, runs, 3) + record(5, paragraphRuns, 2) + record(6, styles, 2) +
           record(7, paragraphs, 1) + record(8, fonts, 1) + (objectNumber ? record(20, object, 0) : "") +
           (namedStyle ? record(23, named, 1) : "") + record(-2, signature, 0x40003);
  };
  return file(version);
}

// A file of version 0x1000B holds a few 64-bit
// fields as blocks of eight bytes; before, those blocks were read as numbers, which read nothing, so every item after
// the first of them read as 0 and the second text block overlapped the first: the file did not import. A file whose
// names are held in 16-bit units names its font in 130 bytes of them; before, that block was taken for a name of at
// most 64 bytes, which read as nothing and ended the font table, so the text was drawn in the default font.
TEST(TextMemberImports, ADocumentOfEachVersionOfTheOwnFormatReadsItsTextAndStyles) {
  TempFolder folder;
  AuthoringSession session;
  for (const auto& [version, namesInUnits] :
       {std::pair{0x10010, false}, {0x1000C, false}, {0x1000B, false}, {0x10010, true}}) {
    const std::string path =
        folder.write(fmt::format("own{:X}.txt", version), ownFormatDocument(version, std::nullopt, namesInUnits));
    EXPECT_EQ(session.run("m = new(#text)\nput m.importFileInto(\"" + path +
                          "\")\nput [m.text, m.char[1].fontSize, m.char[7].fontSize, m.char[7].color, m.char[7].font, "
                          "m.paragraph[1].tabs]"),
              "1\n[\"hello\tworld\", 12, 24, rgb(255, 0, 0), \"DejaVu Serif\", [[#type: #left, #position: 100]]]")
        << fmt::format("{:X}", version) << (namesInUnits ? " in units" : "");
  }
}

// An embedded object is given to the styles that hold its number: the red "[]" becomes the object, 40 wide after the
// 30 of "hello", which the rich text keeps as a picture of its size. Number 0 is that of the styles that hold none, so
// an object of that number goes to no style and "[]" stays two letters. Before, every style without an object took
// it: "hello" was drawn as objects in place of its letters, and the rich text, which writes an object in place of its
// characters, lost the letters.
TEST(TextMemberImports, AnEmbeddedObjectGoesToTheStylesThatHoldItsNumber) {
  TempFolder folder;
  const std::pair<int64_t, const char*> cases[] = {
      {1, "1\n[\"hello[]\", 70, \"hello[]\", 70, 1]"},
      {0, "1\n[\"hello[]\", 48, \"hello[]\", 48, 0]"},
  };
  for (const auto& [number, expected] : cases) {
    const std::string path = folder.write("object.txt", ownFormatDocument(0x10010, number));
    EXPECT_EQ(authored("m = new(#text)\nput m.importFileInto(\"" + path +
                       "\")\nn = new(#text)\nn.rtf = m.rtf\nput [m.text, m.charPosToLoc(8).locH, n.text, "
                       "n.charPosToLoc(8).locH, m.rtf contains \"picw40\"]"),
              expected)
        << number;
  }
}

// The rich text of a document whose paragraph format holds a stop keeps the stop, whether or not the document names
// styles: "world" after the tab stands at 100, and so it does in the text read back from the rich text. Before, with
// a named style the sheet's first entry was that style, which holds no stop, and the text's own words were written
// only where they differed from the document's format, so the stop was written nowhere and "world" moved to 48.
TEST(TextMemberImports, TheRichTextOfADocumentThatNamesStylesKeepsItsTabStops) {
  TempFolder folder;
  for (const bool named : {false, true}) {
    const std::string path = folder.write("stop.txt", ownFormatDocument(0x10010, std::nullopt, false, named));
    EXPECT_EQ(authored("m = new(#text)\nput m.importFileInto(\"" + path +
                       "\")\nn = new(#text)\nn.rtf = m.rtf\nput [m.charPosToLoc(7).locH, n.charPosToLoc(7).locH, "
                       "n.paragraph[1].tabs, n.text = m.text]"),
              "1\n[100, 100, [[#type: #left, #position: 100]], 1]")
        << (named ? "with a named style" : "without named styles");
  }
}

// A document cut short is damaged, as a rich text file cut short is: cut inside its text, its import answers 0 and
// the member keeps its text. One cut inside its end record, which only marks the end, holds all of the document and
// reads whole. Before, the import answered 1 and the block whose text was cut read "hel" and two zeros.
TEST(TextMemberImports, ADocumentOfTheOwnFormatCutShortFailsAndLeavesTheText) {
  const std::string whole = ownFormatDocument(0x10010);
  TempFolder folder;
  const std::pair<size_t, const char*> cases[] = {
      {whole.find("hello") + 3, "0\n\"old\""},
      {whole.size() - 3, "1\n\"hello\tworld\""},
  };
  for (const auto& [kept, expected] : cases) {
    const std::string path = folder.write("cut.txt", whole.substr(0, kept));
    EXPECT_EQ(authored("m = new(#text)\nm.text = \"old\"\nput m.importFileInto(\"" + path + "\")\nput m.text"),
              expected)
        << kept;
  }
}

// A document whose text is longer than the block its table gives, "hello" in a block of three characters, is damaged:
// its import answers 0 and the member keeps its text. Before, the import answered 1 and the block read as three
// characters of value 0.
TEST(TextMemberImports, ADocumentOfTheOwnFormatWhoseTextOverrunsItsBlockFails) {
  std::string bytes = ownFormatDocument(0x10010);
  // The table's two blocks, 0 to 5 and 5 to 11, become 0 to 3 and 3 to 9: each number is a kind byte and its hex
  // digits, and the block's flags, a small number, follow.
  const auto span = [](std::string start, std::string end) { return "\x02" + start + "\x02" + end + "\x01"; };
  for (const auto& [from, to] : {std::pair{span("0", "5"), span("0", "3")}, {span("5", "B"), span("3", "9")}}) {
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 5, to);
  }
  TempFolder folder;
  EXPECT_EQ(authored("m = new(#text)\nm.text = \"old\"\nput m.importFileInto(\"" + folder.write("long.txt", bytes) +
                     "\")\nput m.text"),
            "0\n\"old\"");
}

// A block's text goes to the block that holds the start its record names, after what that block holds already, and
// one past every block begins a block there: the second block's "\tworld" written as "\tw" at 5 and "orld" at 7, or
// whole at 7, 11 or 16, reads "hello\tworld", the world in its own 24 points. A record inside a block that its text
// fills already is damaged, and the import answers 0. Before, a record whose start was no block's start was passed
// over: the import answered 1 and the words were lost.
TEST(TextMemberImports, ADocumentOfTheOwnFormatReadsTextFromTheBlockThatHoldsItsStart) {
  // The record that holds the second block's text, from its key to its end mark: the length and the start count in
  // hex, its text a block of bytes.
  const auto textRecord = [](int start, std::string_view text) {
    return fmt::format("0002{:08X}{:08X}", text.size() + 4, start) + '\0' +
           fmt::format("{:X},{}\x03", text.size(), text);
  };
  const std::pair<std::string, const char*> cases[] = {
      {textRecord(5, "\tw") + textRecord(7, "orld"), "1\n\"hello\tworld\"\n24"},
      {textRecord(7, "\tworld"), "1\n\"hello\tworld\"\n24"},
      {textRecord(11, "\tworld"), "1\n\"hello\tworld\"\n24"},
      {textRecord(16, "\tworld"), "1\n\"hello\tworld\"\n24"},
      {textRecord(3, "\tworld"), "0\n\"old\"\n12"},
  };
  TempFolder folder;
  for (const auto& [records, expected] : cases) {
    std::string bytes = ownFormatDocument(0x10010);
    const std::string whole = textRecord(5, "\tworld");
    const size_t at = bytes.find(whole);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, whole.size(), records);
    EXPECT_EQ(authored("m = new(#text)\nm.text = \"old\"\nput m.importFileInto(\"" + folder.write("parts.txt", bytes) +
                       "\")\nput m.text\nput m.char[m.text.length].fontSize"),
              expected)
        << records;
  }
}

// A file is rich text by its header, and one whose header's group never closes was cut short or is not rich text
// at all: its import answers 0 as a damaged file's does, the log names the file, and the member keeps its text. A brace
// that is escaped or in binary data closes nothing, and a source whose group closes imports, whatever words it holds.
TEST(TextMemberImports, ARichTextFileCutShortFailsAndLeavesTheText) {
  TempFolder folder;
  const std::pair<std::string, const char*> cases[] = {
      {R"({\rtf1\ansi{\fonttbl{\f0 Helvetica;}}\f0 new})", "1\n\"new\""},
      {R"({\rtf1 a\}b\{c})", "1\n\"a}b{c\""},
      {std::string(R"({\rtf1 a{\*\picprop \bin3 )") + "}}}" + "}b}", "1\n\"ab\""},
      {R"({\rtf1 \zzunknown x\'zz})", "1\n\"x\""},
      {R"({\rtf1\ansi{\fonttbl{\f0 Helv)", "0\n\"old\""},
      {R"({\rtf1 new {\b bold})", "0\n\"old\""},
      {R"({\rtf1 a\})", "0\n\"old\""},
      {std::string("{\\rtf1\x93\xfe{\x01\x7f garbage {{\xff", 15), "0\n\"old\""},
  };
  for (const auto& [source, expected] : cases) {
    SCOPED_TRACE(source);
    const std::string file = folder.write("new.rtf", source);
    AuthoringSession session;
    testing::internal::CaptureStderr();
    std::string output =
        session.run(fmt::format("m = new(#text, member 4)\nm.text = \"old\"\nput m.importFileInto(\"{}\")", file));
    output += "\n" + session.run("put member(4).text");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(output, expected);
    if (output.starts_with("0")) {
      EXPECT_NE(log.find(file + ": the file did not import into member 4 of castLib 1: it is damaged"), log.npos)
          << log;
    }
  }
}

// Rich text cut short and given to the rtf property fails as the file does: the error says what went wrong, where
// before it showed a bare number, and the member keeps its text.
TEST(TextMemberImports, RichTextCutShortGivenToItsPropertyFailsAndSaysWhy) {
  AuthoringSession session;
  testing::internal::CaptureStderr();
  std::string output =
      session.run("m = new(#text, member 4)\nm.text = \"old\"\nm.rtf = \"{\\rtf1\\ansi new \\b word\"");
  output += "\n" + session.run("put member(4).text");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(output, "error 97\n\"old\"");
  EXPECT_NE(log.find("Script error 97: The rtf given did not import: it is damaged, cut short"), log.npos) << log;
}

// A file in the member's own format whose text-block record ends before it starts is damaged: its import fails and
// the member keeps its text, where the records before the damage would be all it held. The records are laid out by
// hand: a 20-character header (key, length and count in hex) before each payload of numbers and blocks.
TEST(TextMemberImports, AFileOfTheMembersOwnFormatWithADamagedBlockFailsAndLeavesTheText) {
  const auto record = [](const char* key, const std::string& payload, const char* count) {
    return fmt::format("{}{:08X}{}", key, payload.size(), count) + payload;
  };
  // A number is its kind's byte, 1 for 16 bits or 2 for 64, and its hex digits; a payload ends with byte 3.
  const auto numbers = [](std::initializer_list<std::pair<char, const char*>> items) {
    std::string payload;
    for (const auto& [kind, digits] : items) payload += kind + std::string(digits);
    return payload + '\x03';
  };
  constexpr char k16 = '\x01', k64 = '\x02';
  const auto block = [&](const char* start, const char* end) {
    // start, end, flags, three layout values and two words, bounds, the end line's offset, words, flags, value and
    // bounds, the character range, and no nested text
    return numbers({{k64, start}, {k64, end}, {k16, "0"}, {k64, "0"},   {k16, "0"}, {k64, "0"},
                    {k16, "0"},   {k64, "0"}, {k64, "0"}, {k64, "0"},   {k64, "0"}, {k64, "0"},
                    {k16, "0"},   {k16, "0"}, {k16, "0"}, {k16, "0"},   {k64, "0"}, {k64, "0"},
                    {k64, "0"},   {k64, "0"}, {k64, "0"}, {k64, start}, {k64, end}, {k64, "0"}});
  };
  const std::string signature = numbers({{k16, "77AA"}});
  const std::string header =
      record("FFFF", signature, "00040003") + record("0000", numbers({{k64, "40003"}, {k64, "105"}}), "00000000");
  const std::string text = record("0002",
                                  std::string("\0"
                                              "5,hello\x03",
                                              9),
                                  "00000000") +
                           record("FFFE", signature, "00040003");
  TempFolder folder;
  const std::pair<std::string, const char*> cases[] = {
      {header + record("0001", block("0", "5"), "00000001") + text, "1\n\"hello\""},
      {header + record("0001", block("5", "2"), "00000001") + text, "0\n\"old\""},
  };
  for (const auto& [source, expected] : cases) {
    const std::string file = folder.write("new.txt", source);
    AuthoringSession session;
    std::string output =
        session.run(fmt::format("m = new(#text, member 4)\nm.text = \"old\"\nput m.importFileInto(\"{}\")", file));
    EXPECT_EQ(output + "\n" + session.run("put member(4).text"), expected);
  }
  // Style and paragraph runs that begin at one place, as no writer leaves them, read as one run each, the later, and
  // the member's text exports. Before, its rtf and html never came: the export stayed at that place for ever.
  const std::string runs = numbers({{k64, "0"}, {k16, "0"}, {k64, "0"}, {k16, "0"}});
  const std::string file =
      folder.write("runs.txt", header + record("0001", block("0", "5"), "00000001") + record("0004", runs, "00000003") +
                                   record("0005", runs, "00000003") + text);
  EXPECT_EQ(authored(fmt::format("m = new(#text)\nput m.importFileInto(\"{}\")\nput m.text\n"
                                 "put m.rtf contains \"hello\", m.html contains \"hello\"",
                                 file)),
            "1\n\"hello\"\n1 1");
}

// A text imported from a web server is read once it has all arrived, while the player waits. One whose transfer is
// cut short or reset, or that is not there, answers 0, the log names the file and why, and the member keeps its text.
TEST(TextMemberImports, AFileFromAServerIsReadWhenItHasArrivedAndOneThatDoesNotLeavesTheText) {
  constexpr std::string_view kHead = "HTTP/1.0 200 OK\r\nContent-Length: 11\r\n\r\n";
  const std::string cut = std::string(kHead) + "{\\rtf1 ";
  const std::pair<ScriptedServer::Reply, std::string> cases[] = {
      {{std::string(kHead) + "{\\rtf1 new}"}, "1\n\"new\""},
      {{cut}, "0\n\"old\""},
      {{.first = cut, .reset = true}, "0\n\"old\""},
      {{"HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\nnone"}, "0\n\"old\""},
  };
  const char* const why[] = {"", "its transfer ended before the length that the server promised",
                             "the connection to its server was lost", "its server did not send it"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& [reply, expected] = cases[i];
    SCOPED_TRACE(why[i]);
    ScriptedServer server(reply);
    AuthoringSession session;
    testing::internal::CaptureStderr();
    std::string output = session.run(
        fmt::format("m = new(#text, member 4)\nm.text = \"old\"\nput m.importFileInto(\"{}\", [#linked: 1])",
                    server.url("/new.rtf")));
    output += "\n" + session.run("put member(4).text");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(output, expected);
    if (i > 0) {
      EXPECT_NE(log.find(server.url("/new.rtf") +
                         ": the file for member 4 of castLib 1 did not come from its server: " + why[i]),
                log.npos)
          << log;
    }
  }
}

// Rich text and hypertext that a member writes name each imported font as it was named: one that is here by its
// own name, one that is not by the name that was asked for, though another stands in for it.
TEST(TextMemberExports, NameImportedFontsAsTheyWereNamed) {
  AuthoringSession session;
  EXPECT_EQ(session.run(R"(m = new(#text)
m.rtf = "{\rtf1\ansi{\fonttbl{\f0 Liberation Sans;}{\f1 Nowhere Font;}}\f0 a {\f1 b}\par}"
put [m.rtf contains "Liberation Sans;", m.rtf contains "Nowhere Font;", m.char[1].font]
put [m.html contains "face=" & QUOTE & "Liberation Sans", m.html contains "face=" & QUOTE & "Nowhere Font"])"),
            "[1, 1, \"Liberation Sans\"]\n[1, 1]");
}

// What the statements print on the new text member `m` of the text given.
std::string onTextMember(const std::string& text, const std::string& statements) {
  return authored("m = new(#text)\nm.text = \"" + text + "\"\n" + statements);
}

// A link over text that overlaps two links joins all three into one, with the new link's text; an empty link text
// takes the links off the range.
TEST(TextMemberLinks, JoinTheLinksTheyOverlap) {
  EXPECT_EQ(onTextMember("one two three", R"(m.word[1].hyperlink = "a"
m.word[3].hyperlink = "c"
m.char[2..10].hyperlink = "b"
put [m.hyperlinks, m.char[1].hyperlink, m.char[13].hyperlink]
m.char[5..7].hyperlink = ""
put m.hyperlinks)"),
            "[[[1, 13]], \"b\", \"b\"]\n[]");
}

// An empty link text takes off every link that the range holds or touches, from a range that begins outside a link
// or inside one, and from the whole member; a caret's place takes the link it stands in. Before, only a link at the
// range's first character went, so clearing the links of a line or of the member left them all.
TEST(TextMemberLinks, AnEmptyLinkTextTakesOffEveryLinkOfTheRange) {
  const std::pair<const char*, const char*> cases[] = {
      {"m.word[1..4].hyperlink = \"\"", "[]"},
      {"m.char[9..20].hyperlink = \"\"", "[]"},
      {"m.hyperlink = \"\"", "[]"},
      {"m.word[3].hyperlink = \"\"", "[[7, 10], [18, 22]]"},
      {"m.char[8].hyperlink = \"\"", "[[18, 22]]"},
  };
  for (const auto& [cleared, links] : cases) {
    EXPECT_EQ(authored(std::string("m = new(#text)\nm.text = \"alpha beta gamma delta\"\nm.word[2].hyperlink = \"b\"\n"
                                   "m.word[4].hyperlink = \"d\"\n") +
                       cleared + "\nput m.hyperlinks"),
              links)
        << cleared;
  }
}

// Links that touch are each listed, a link of one character after another too; before, the walk went on a character
// past each link's end and missed a one-character link that began there.
TEST(TextMemberLinks, ListEveryLinkOfARowThatTouch) {
  EXPECT_EQ(onTextMember("abcde", R"(m.char[1].hyperlink = "x"
m.char[2].hyperlink = "y"
m.char[3].hyperlink = "x"
m.char[4..5].hyperlink = "z"
put m.hyperlinks)"),
            "[[1, 1], [2, 2], [3, 3], [4, 5]]");
}

// The 3D settings are kept and saved while no 3D module is there to show them; asking for the 3D display mode fails
// and leaves the member as it was.
TEST(TextMemberCompanion, KeepTheThreeDSettingsInEitherDisplayMode) {
  expectAuthored({
      {"m = new(#text);put [m.displayMode, m.displayFace, m.smoothness, m.bevelType, m.directionalPreset]",
       "[#modeNormal, [#front, #back, #tunnel], 5, #none, #topCenter]"},
      {"m = new(#text);m.smoothness = 0;put m.smoothness;m.smoothness = 25;put m.smoothness;m.smoothness = -3;"
       "put m.smoothness",
       "1 | 10 | 10"},
      {"m = new(#text);m.displayFace = [#back];put m.displayFace", "[#back]"},
      {"m = new(#text);m.color = rgb(10, 20, 30);put m.diffuseColor;m.diffuseColor = rgb(1, 2, 3);put m.color",
       "rgb(10, 20, 30) | rgb(1, 2, 3)"},
      {"m = new(#text);m.directionalPreset = #bottomRight;m.textureType = #member;m.ambientColor = rgb(4, 5, 6);"
       "put [m.directionalPreset, m.textureType, m.ambientColor];m.directionalPreset = #sideways;"
       "put m.directionalPreset",
       "[#bottomRight, #member, rgb(4, 5, 6)] | #none"},
      {"m = new(#text);put m.autoCameraPosition;m.cameraPosition = vector(1, 2, 3);put m.autoCameraPosition", "1 | 0"},
      {"m = new(#text);m.boxType = #scroll;m.displayMode = #mode3D;put [m.displayMode = #mode3D, m.boxType]",
       "[1, #fixed]"},
      {"m = new(#text);m.boxType = #scroll;m.displayMode = #modeNormal;put [m.displayMode, m.boxType]",
       "[#modeNormal, #scroll]"},
  });
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", R"script(
    m = new(#text)
    m.smoothness = 7
    m.specularColor = rgb(9, 8, 7)
    m.directionalPreset = #middleLeft
    m.textureMember = "wood"
    s = new(#script)
    s.scriptType = #movie
    s.scriptText = "on startMovie" & RETURN & "m = member(1)" & RETURN & \
      "put [m.smoothness, m.specularColor, m.directionalPreset, m.textureMember, m.displayMode]" & RETURN & "end")script"),
            "");
  HeadlessPlayer player(bundle);
  EXPECT_EQ(player.output(), "[7, rgb(9, 8, 7), #middleLeft, \"wood\", #modeNormal]");
}

// In 3D the member's look and its 3D settings go to the 3D member, which answers what it keeps, and what that
// changes comes back with the normal display mode.
TEST(TextMemberCompanion, PushTheSettingsIntoTheThreeDMemberAndPullThemBack) {
  AuthoringSession session;
  EXPECT_EQ(session.run("m = new(#text)\nm.text = \"abc\"\nm.color = rgb(1, 2, 3)\nm.reflectivity = 40\n"
                        "m.boxType = #scroll\nm.displayMode = #mode3D\n"
                        "put [m.displayMode = #mode3D, m.boxType, m.reflectivity, m.diffuseColor, m.textureMember]"),
            "[1, #fixed, 40.0000, rgb(1, 2, 3), \"NoTexture\"]");
  // The 3D member takes only its own marker for the pushed no-op, and keeps it.
  EXPECT_EQ(session.run("put member(1).noop"), "#tib_my_cat");
  EXPECT_EQ(session.run("m = member(1)\nm.reflectivity = 70\nm.displayMode = #modeNormal\n"
                        "put [m.displayMode, m.reflectivity]"),
            "[#modeNormal, 70]");
  // The extrusion's own settings go to the extruder that the 3D member shows, and stay with the text after it.
  EXPECT_EQ(session.run("m = member(1)\nm.displayMode = #mode3D\nm.smoothness = 3\nm.bevelType = #miter\n"
                        "m.displayFace = [#front]\nm.tunnelDepth = 12\nr = m.model(\"Text\").resource\n"
                        "put [r.smoothness, r.bevelType, r.displayFace, r.tunnelDepth]\nm.displayMode = #modeNormal\n"
                        "put [m.smoothness, m.bevelType, m.displayFace, m.tunnelDepth]"),
            "[3, #miter, [#front], 12.0000]\n[3, #miter, [#front], 12.0000]");
}

// In 3D the models, cameras and lights of the 3D member that shows the text are reached by their place through the
// text member, as through a 3D member, and set through it; the text's own chunks still answer as text. Back in the
// normal mode the member has none. Before, a step on from a model or camera named by its place, as in
// m.model[1].name, was taken for a chunk of the text and failed.
TEST(TextMemberCompanion, ReachTheThreeDMembersObjectsByTheirPlace) {
  AuthoringSession session;
  ASSERT_EQ(session.run("m = new(#text)\nm.text = \"abc def\"\nm.displayMode = #mode3D"), "");
  const std::pair<const char*, const char*> cases[] = {
      {"put member(1).model[1].name", "\"Text\""},
      {"put member(1).model[1].resource.type", "#extruder"},
      {"member(1).camera[1].fieldOfView = 20\nput member(1).camera[1].fieldOfView", "20.0000"},
      {"put [member(1).word[2].text, member(1).char[1..3], member(1).word.count]", "[\"def\", \"abc\", 2]"},
      {"member(1).displayMode = #modeNormal\nput member(1).model[1].name", "error 55"},
  };
  for (const auto& [statements, said] : cases) EXPECT_EQ(session.run(statements), said) << statements;
}
}  // namespace
}  // namespace ruvi
