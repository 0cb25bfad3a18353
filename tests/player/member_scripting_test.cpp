// Members and casts as scripts see them.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "graphics/codecs/dib.h"
#include "movie/cast/cast_table.h"
#include "movie/member/member_store.h"
#include "player/members/member_commands.h"
#include "player/members/member_object.h"
#include "player/members/member_props.h"
#include "player/records/script_env.h"
#include "script/collections/list.h"
#include "script/interpreter/invoke.h"
#include "script/interpreter/variables.h"
#include "support/headless_player.h"
#include "support/temp_folder.h"

namespace ruvi {
namespace {

struct Case {
  std::string statements;  // separated by "; "
  std::string output;      // its lines, likewise
};

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

void expectCases(const std::string& setup, std::initializer_list<Case> cases) {
  for (const auto& [statements, output] : cases) {
    EXPECT_EQ(replaced(authored(replaced(setup + "; " + statements, "; ", "\n")), "\n", "; "), output) << statements;
  }
}

TEST(MemberScripting, ReferencesStandForPositions) {
  expectCases("m = new(#field); m.name = \"Title\"; b = new(#bitmap)",
              {{"put m; put m.ilk; put member(\"title\") = m; put m < b", "member(1, 1); #member; 1; 1"},
               {"put b.number; put member(131075).castLibNum; put member(131075, 1).number; put member(131075).number",
                "2; 2; 3; 131075"},
               {"put m.type; put m.castType; put b.member = b", "#field; #text; 1"},
               {"put member(9).type; put member(9).name; put member(9).width", "#empty; \"\"; VOID"},
               {"put member(0, 1).count; put castLib(1).member[\"Title\"].number", "2; 1"},
               {"member(9).name = \"x\"; member(9).text = \"x\"", "error 35"},
               {"m.memberNum = 3", "error 57"},
               {"m.width = 3", "error 57"},
               {"m.name = 3", "error 10"},
               {"put m.depth", "error 55"},
               {"put member(#a)", "error 36"},
               {"put member(2, 3); put member(2, \"None\")", "VOID; VOID"},
               {"put castLib(1); put castLib(1).count; put castLib(1).findEmpty()", "castLib(1); 1; 3"},
               {"castLib(1).name = \"Art\"; put castLib(\"art\") = castLib(1); put member(2, \"Art\") = b", "1; 1"},
               {"castLib(1).preloadMode = 2; put castLib(1).preloadMode; castLib(1).number = 2", "2; error 57"}});
}

TEST(MemberScripting, MembersAreCopiedMovedAndErased) {
  expectCases("m = new(#field); m.name = \"a\"; m.text = \"one\"",
              {{"put m.duplicate(); member(2).text = \"two\"; put m.text; put member(2).name", "2; \"one\"; \"a\""},
               {"put m.move(7, castLib(1)); put m.type; put member(\"a\").text", "7; #empty; \"one\""},
               {"put m.move(m); put m.text", "1; \"one\""},
               {"b = new(#bitmap); put m.erase(); put m.erase(); put m.findEmpty()", "0; -1; 1"},
               // The cast ends at its last member, whatever slots were erased or found empty after it.
               {"put m.duplicate(9); put member(9).erase(); put castLib(1).findEmpty(member(20)); "
                "put [the number of members, _movie.member.count]",
                "9; 0; 20; [1, 1]"},
               {"b = new(#bitmap); b.media = m.media; put b.type; put b.text", "#field; \"one\""},
               {"m.duplicate(32001)", "error 35"},
               {"m.duplicate(2, 5)", "error 35"},
               {"member(5).erase()", "error 35"},
               {"m.puppetTransition()", "error 93"},
               {"m.purgePriority = 1; put m.purgePriority; m.comments = \"c\"; put m.comments", "1; \"c\""}});
}

TEST(MemberScripting, FieldsHaveTextStylesAndChunks) {
  expectCases(
      "m = new(#field); m.name = \"f\"; m.text = \"né two\" & RETURN & \"three\"",
      {{"put m.word[2]; put m.line.count; put m.lineCount; put word 3 of field \"f\"", "\"two\"; 2; 2; \"three\""},
       {"put \"2\" into word 2 of field \"f\"; delete line 2 of field 1; put field 1", "\"né 2\""},
       {"put \"4\" into the last word of field \"f\"; put \"!\" after the last line of field 1; put field 1",
        "\"né two; 4!\""},
       {"put \"x\" into the last word of line 1 of field \"f\"; delete the last char of word 1 of line 2 of field 1; "
        "put field 1; hilite the last word of line 1 of field 1; put m.selection",
        "\"né x; thre\"; [3, 4]"},
       {"put \"!\" after m.word[1]; m.word[2] = \"x\"; put m.line[1]", "\"né! x\""},
       {"put \"new\" into field 4; put member(4).text", "\"new\""},
       {"new(#bitmap); put field 2", "error 37"},
       {"m.fontStyle = \"bold bold\"; put m.fontStyle", "\"bold\""},
       {"m.fontStyle = \"italic plain shadow, extend 5 bold\"; put m.fontStyle", "\"shadow,extend\""},
       {"m.fontStyle = \"heavy\"", "error 38"},
       // A style set takes the place of the one there, as a font or a size does.
       {"m.word[2].fontStyle = \"italic\"; set the textStyle of word 2 of field 1 to \"bold\"; put "
        "m.word[2].fontStyle; "
        "set the textStyle of word 2 of field 1 to \"plain\"; put m.word[2].fontStyle; m.fontStyle = \"underline\"; "
        "m.fontStyle = \"bold italic\"; put m.line[2].fontStyle",
        "\"bold\"; \"plain\"; \"bold,italic\""},
       {"m.word[2].fontSize = 30; put m.word[2].fontSize; put m.fontSize", "30; 12"},
       {"m.line[2].color = rgb(1, 2, 3); put m.word[3].color; put m.color", "rgb(1, 2, 3); rgb(0, 0, 0)"},
       {"m.backColor = 255; put m.backColor; put m.bgColor", "255; rgb(0, 0, 0)"},
       {"m.alignment = \"Right\"; put m.alignment; m.boxType = #limit; put m.boxType", "\"right\"; #limit"},
       {"m.selection = [6, 3]; put m.selection; hilite word 1 of field 1; put m.selection", "[3, 6]; [0, 2]"},
       {"put m.locVToLinePos(m.linePosToLocV(2) + 1); put m.lineHeight(1) > 0", "2; 1"},
       {"m.locToCharPos(3)", "error 15"},
       // Characters, not bytes: é takes two.
       {"put m.charPosToLoc(2).locH < m.charPosToLoc(3).locH; p = m.charPosToLoc(5); "
        "put m.locToCharPos(point(p.locH + 1, p.locV - 2))",
        "1; 5"},
       {"e = new(#field); e.fontSize = 20; e.text = \"a\"; put e.fontSize", "20"}});
}

// Five lines of 14 pixels in a scroll box that shows two of them whole, or two and a part of the third. Scrolled to
// its end, the box shows the last line at its foot; a page keeps the last line that showed whole, or the part. A
// line's place is the text's own, whatever the scroll.
TEST(MemberScripting, AScrollingFieldEndsWithItsLastLineInView) {
  const std::string lines =
      "m = new(#field); m.name = \"f\"; m.text = \"a\" & RETURN & \"b\" & RETURN & \"c\" & "
      "RETURN & \"d\" & RETURN & \"e\"; m.boxType = #scroll; put m.lineHeight";
  expectCases(lines + "; m.rect = rect(0, 0, 100, 28)",
              {{"m.scrollByLine(100); put m.scrollTop", "14; 42"},
               {"m.scrollByPage(1); put m.scrollTop; m.scrollByPage(5); put m.scrollTop", "14; 14; 42"},
               {"put \"X\" after line 5 of field \"f\"; put m.scrollTop", "14; 42"},
               // Lines count from 1: no line lies above the first, nor below the last, so both stand at the top.
               {"m.scrollByLine(2); put [m.linePosToLocV(0), m.linePosToLocV(1), m.linePosToLocV(5), "
                "m.linePosToLocV(6)]",
                "14; [0, 0, 56, 0]"}});
  expectCases(lines + "; m.rect = rect(0, 0, 100, 34)",
              {{"m.scrollByLine(100); put m.scrollTop", "14; 42"}, {"m.scrollByPage(1); put m.scrollTop", "14; 28"}});
}

TEST(MemberScripting, BitmapsHavePixelsAndPalettes) {
  expectCases(
      "m = new(#bitmap); m.trimWhiteSpace = 0; m.image = image(8, 6, 8)",
      {{"put m.rect; put m.depth; put m.regPoint", "rect(0, 0, 8, 6); 8; point(4, 3)"},
       {"m.image.fill(0, 0, 8, 6, paletteIndex(7)); put m.getPixel(2, 2)", "7"},
       {"m.setPixel(3, 2, 9); m.crop(rect(2, 1, 20, 4)); put m.rect; put m.getPixel(1, 1); put m.regPoint",
        "rect(0, 0, 6, 3); 9; point(2, 2)"},
       {"m.image = image(16, 2, 1); m.setPixel(5, 1, 1); m.crop(rect(3, 0, 9, 2)); put m.getPixel(2, 1)", "1"},
       {"m.crop(rect(20, 20, 30, 30)); put m.width", "0"},
       {"m.paletteRef = #rainbow; put m.palette; m.palette = -3; put m.paletteRef", "-2; #grayscale"},
       {"m.paletteRef = new(#palette); put m.paletteRef; put m.palette", "member(2, 1); 2"},
       {"m.paletteRef = #bold", "error 121"},
       {"m.imageCompression = #jpeg; put m.imageCompression; m.imageQuality = 101", "#jpeg; error 61"},
       {"m.setPixel(1, 1, 255); m.setPixel(3, 2, 255); b = new(#bitmap); b.picture = m.picture; put b.width", "3"},
       {"m.setPixel(3, 2, 255); m.trimWhiteSpace = 0; m.picture = m.picture; put m.rect; put m.getPixel(3, 2)",
        "rect(0, 0, 8, 6); 255"},
       {"m.getPixel(1)", "error 23"}});
}

TEST(MemberScripting, OtherTypesHaveTheirOwnProperties) {
  expectCases(
      "x = 0",
      {{"m = new(#digitalVideo); m.frameRate = -2; put m.frameRate; m.frameRate = 12; put m.frameRate", "-2; 12"},
       {"m = new(#digitalVideo); m.video = 0; m.controller = 1; put [m.video, m.controller, m.tracks]", "[0, 1, 0]"},
       {"m = new(#transition); m.duration = 500; put [m.type, m.duration]", "[#transition, 500]"},
       {"m = new(#button); m.buttonType = #checkBox; m.hilite = 5; put [m.buttonType, m.hilite]", "[#checkBox, 1]"},
       {"m = new(#sound); m.loop = 0; put [m.loop, m.cuePointNames]; m.duration = 1", "[0, []]; error 57"},
       {"m = new(#shape); m.shapeType = #oval; m.lineSize = 3; put [m.shapeType, m.lineSize]; m.regPoint = point(1, 1)",
        "[#oval, 3]; error 57"},
       // A line's direction is 0 or 1.
       {"m = new(#shape); m.shapeType = #line; m.lineDirection = 1; put m.lineDirection; m.lineDirection = 6",
        "1; error 61"},
       {"m = new(#filmLoop); m.loop = 0; m.crop = 1; put [m.loop, m.crop]", "[0, 1]"}});
}

TEST(MemberScripting, ScriptsFollowTheirText) {
  expectCases(
      "m = new(#script); m.name = \"s\"; m.scriptText = \"on twice n\" & RETURN & \"return 2 * n\" & RETURN & \"end\"",
      {{"put twice(4); put m.scriptType; put m.scriptSyntax", "8; #movie; #ormel"},
       {"m.move(5); put twice(4); member(5).erase(); put twice(4)", "8; error 4"},
       {"m.scriptType = #parent; put script(\"s\").ilk; put twice(4)", "#script; error 4"},
       {"m.scriptType = #parent; put ilk(new script(\"s\")); put script(0)", "#instance; VOID"},
       {"b = new(#bitmap); x = new script(b)", "error 67"},
       // Linking answers 1 even where the host keeps no script sources and the member stays unlinked.
       {"put m.linkAs(\"s.ls\"); put m.linkAs(); put m.linked", "1; 1; 0"}});
}

TEST(MemberScripting, FilesAreImportedLinkedAndTakenIn) {
  TestBundle bundle;
  for (const int width : {4, 9}) {
    const Ref<Pixmap> black = pix_NewPixmap(kFormatRgb32, {}, width, 2);
    bundle.write(std::to_string(width) + ".bmp", asText(img_WriteDib(*black, nullptr)));
  }
  // One pixel of index 0, which is red and must not be trimmed away.
  constexpr char kRedGif[] = "GIF87a\1\0\1\0\x80\0\0\xFF\0\0\0\0\0,\0\0\0\0\1\0\1\0\0\2\2\x44\1\0;";
  bundle.write("red.gif", {kRedGif, sizeof kRedGif - 1});
  expectCases(
      "m = new(#bitmap); m.name = \"kept\"; d = \"" + bundle.path() + "/\"",
      {{"put m.importFileInto(d & \"4.bmp\"); put [m.width, m.linked, m.name]", "1; [4, 0, \"4\"]"},
       {"m.importFileInto(d & \"4.bmp\", [#linked: 1]); m.fileName = d & \"9.bmp\"; put [m.width, m.linked]", "[9, 1]"},
       {"m.fileName = d & \"4.bmp\"; m.fileName = d & \"no.bmp\"; put the result; put m.width", "-43; 4"},
       // Read again from its own file, to which it stays linked.
       {"m.fileName = d & \"9.bmp\"; m.fileName = 0; put [the result, m.width, m.linked, m.name, m.fileName = d & "
        "\"9.bmp\"]",
        "[0, 9, 1, \"kept\", 1]"},
       {"m.importFileInto(d & \"red.gif\"); put m.width", "1"},
       {"put m.importFileInto(d & \"no.bmp\"); put m.type", "0; #bitmap"}});
}

// A picture whose name gives no kind is known by its first bytes, whether imported or linked by fileName: a bitmap
// with its file header, whatever its reserved words hold, or without it; a text that opens with the letters of a
// bitmap is still no picture.
TEST(MemberScripting, PicturesWithoutAnExtensionAreKnownByTheirBytes) {
  TestBundle bundle;
  ASSERT_TRUE(
      bundle.run("ppmmake rgb:ff/00/00 5 3 > a.ppm && pnmtopng a.ppm > png 2>/dev/null && "
                 "ppmtobmp -bpp 8 a.ppm > bmp 2>/dev/null && ppmtobmp -bpp 24 a.ppm > b24 2>/dev/null && pamtogif "
                 "a.ppm > gif 2>/dev/null && cjpeg a.ppm > jpeg "
                 "&& printf 'BMW cars, a list of them' > list && tail -c +15 b24 > dib && cp bmp reserved && "
                 "printf 'Rv' | dd of=reserved bs=1 seek=6 conv=notrunc 2>/dev/null"));
  const std::string notRead =
      "the file did not import into member 1 of castLib 1: it is damaged or of a kind that a bitmap member does not "
      "read";
  for (const std::string file : {"png", "bmp", "dib", "reserved", "gif", "jpeg", "list"}) {
    const bool picture = file != "list";
    const struct {
      std::string statements, output;
    } ways[] = {
        {"put m.importFileInto(p); put [m.width, m.height, m.name]",
         picture ? "1; [5, 3, \"" + file + "\"]" : "0; [2, 2, \"\"]"},
        {"m.fileName = p; put [m.fileName = p, m.width, m.height]", picture ? "[1, 5, 3]" : "[0, 2, 2]"},
    };
    for (const auto& [statements, output] : ways) {
      testing::internal::CaptureStderr();
      const std::string shown = authored(replaced(
          "m = new(#bitmap); m.image = image(2, 2, 32); p = \"" + bundle / file + "\"; " + statements, "; ", "\n"));
      const std::string log = testing::internal::GetCapturedStderr();
      EXPECT_EQ(replaced(shown, "\n", "; "), output) << file << ": " << statements;
      EXPECT_EQ(log, picture ? "" : bundle / file + ": " + notRead + "\n") << file << ": " << statements;
    }
  }
}

// An indexed picture keeps the colours of its file, and its pixels read as those colours; an image made in a palette
// still reads as indices into it.
TEST(MemberScripting, IndexedPicturesReadAsTheColoursTheyShow) {
  TestBundle bundle;
  ASSERT_TRUE(
      bundle.run("printf 'P3 3 1 255 255 0 0 0 0 255 0 128 0\\n' > a.ppm && ppmtobmp -bpp 8 a.ppm > a.bmp "
                 "2>/dev/null && pnmtopng a.ppm > a.png 2>/dev/null && pamtogif a.ppm > a.gif 2>/dev/null"));
  for (const std::string file : {"a.bmp", "a.png", "a.gif"}) {
    // A member given its picture shows those colours too.
    EXPECT_EQ(authored("m = new(#bitmap)\nput m.importFileInto(\"" + bundle / file +
                       "\")\ni = m.image\nput i.depth, i.getPixel(0, 0), i.getPixel(1, 0), i.getPixel(2, 0).green\n"
                       "p = new(#bitmap)\np.picture = m.picture\ni = p.image\n"
                       "put i.depth, i.getPixel(0, 0), i.getPixel(1, 0), i.getPixel(2, 0).green"),
              "1\n8 rgb(255, 0, 0) rgb(0, 0, 255) 128\n8 rgb(255, 0, 0) rgb(0, 0, 255) 128")
        << file;
  }
  EXPECT_EQ(authored("i = image(2, 1, 8)\ni.setPixel(1, 0, paletteIndex(7))\nm = new(#bitmap)\nm.image = i\n"
                     "put i.getPixel(1, 0), m.image.getPixel(1, 0)"),
            "paletteIndex(7) paletteIndex(7)");

  // Another member given the image keeps those colours in the saved movie, which plays it and reads it in them, while
  // an image made in a palette still reads as indices into it.
  ASSERT_EQ(bundle.author("a.vmov",
                          "m = new(#bitmap)\nm.importFileInto(\"" + bundle / "a.bmp" +
                              "\")\nc = new(#bitmap)\nc.image = m.image\ng = new(#bitmap)\n"
                              "g.image = image(2, 1, 8, #grayscale)\ng.image.setPixel(1, 0, paletteIndex(7))\n"
                              "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovie\nbeginRecording\n"
                              "sprite(1).member = c\nsprite(1).loc = point(40, 40)\nupdateFrame\nendRecording",
                          {{"kMovie",
                            "on startMovie\nput member(1).image.getPixel(0, 0), member(2).image.getPixel(1, 0), "
                            "member(2).image.crop(rect(2, 0, 3, 1)).getPixel(0, 0), "
                            "member(3).image.getPixel(1, 0)\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  // The sprite is centred, so its three pixels start at 39.
  EXPECT_EQ(std::vector({player.pixel(39, 40), player.pixel(40, 40), player.pixel(41, 40)}),
            std::vector<uint32_t>({0xFF0000, 0x0000FF, 0x008000}));
  EXPECT_EQ(player.output(), "rgb(255, 0, 0) rgb(0, 0, 255) rgb(0, 128, 0) paletteIndex(7)");
}

// A wrapped field never begins a line with a mark that may not begin one, such as a degree sign or a closing quote
// after a letter, nor parts such a mark from the letter after it: at no width are "25°C" and "don’t" broken, nor the
// Greek word "μέσα".
TEST(MemberScripting, AWrappedLineNeverBeginsWithAClosingMark) {
  EXPECT_EQ(authored(R"(bad = 0
wrapped = 0
greek = numToChar(956) & numToChar(941) & numToChar(963) & numToChar(945)
repeat with t in ["aaaa bbbb 25" & numToChar(176) & "C dd", "aaaa bbbb don" & numToChar(8217) & "t cc", "aaaa bbbb " & greek & " cc"]
  repeat with w = 20 to 55
    m = new(#field)
    m.wordWrap = TRUE
    m.rect = rect(0, 0, w * 2, 20)
    m.text = t
    repeat with c = 2 to t.length
      if charPosToLoc(m, c).locV <> charPosToLoc(m, c - 1).locV then
        wrapped = wrapped + 1
        if [176, 8217, 67, 116, 941, 963, 945].getPos(charToNum(char c of t)) > 0 then bad = bad + 1
      end if
    end repeat
    m.erase()
  end repeat
end repeat
put bad, wrapped > 10)"),
            "0 1");
}

// A character's place is where the field draws it, whatever the line's alignment: the place of the end of "abc" in a
// right-aligned field is the box's right edge, and the character found a pixel right of each place is that character.
TEST(MemberScripting, ACharactersPlaceFollowsItsLinesAlignment) {
  EXPECT_EQ(authored(R"(m = new(#field)
m.rect = rect(0, 0, 100, 20)
m.text = "abc"
w = m.charPosToLoc(4).locH
repeat with a in ["left", "center", "right"]
  m.alignment = a
  s = m.charPosToLoc(1).locH
  found = []
  repeat with c = 1 to 3
    found.add(m.locToCharPos(m.charPosToLoc(c) + point(1, -2)))
  end repeat
  put a, s = [0, (100 - w) / 2, 100 - w][[#left, #center, #right].getPos(symbol(a))], m.charPosToLoc(4).locH - s = w, found
end repeat)"),
            "\"left\" 1 1 [1, 2, 3]\n\"center\" 1 1 [1, 2, 3]\n\"right\" 1 1 [1, 2, 3]");
}

// The picture of a two-bit image, which the file form cannot hold at two bits, is one of four bits in the same four
// colours: a member given it, saved and played, reads and shows them.
TEST(MemberScripting, ATwoBitImageHasAPictureInItsColours) {
  TestBundle bundle;
  ASSERT_EQ(
      bundle.author("a.vmov",
                    "i = image(4, 1, 2)\nrepeat with x = 0 to 3\n  i.setPixel(x, 0, paletteIndex(x))\nend repeat\n"
                    "m = new(#bitmap)\nm.image = i\np = new(#bitmap)\np.trimWhiteSpace = 0\np.picture = m.picture\n"
                    "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovie\nbeginRecording\n"
                    "sprite(1).member = p\nsprite(1).loc = point(40, 40)\nupdateFrame\nendRecording",
                    {{"kMovie",
                      "on startMovie\ni = member(2).image\nput member(2).depth, i.getPixel(0, 0), i.getPixel(1, 0), "
                      "i.getPixel(2, 0), i.getPixel(3, 0)\nend"}}),
      "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  EXPECT_EQ(player.output(), "4 rgb(255, 255, 255) rgb(170, 170, 170) rgb(85, 85, 85) rgb(0, 0, 0)");
  // The sprite is centred, so its four pixels start at 38.
  EXPECT_EQ(std::vector({player.pixel(38, 40), player.pixel(39, 40), player.pixel(40, 40), player.pixel(41, 40)}),
            std::vector<uint32_t>({0xFFFFFF, 0xAAAAAA, 0x555555, 0x000000}));
}

// Paint programs write the longer headers, often with bit-field masks, a gap before the bits and rows from the top;
// laid out here from the format's description, one without the file header. Each file holds red, green, blue over
// white, black and a mid colour.
TEST(MemberScripting, BitmapsAsPaintProgramsWriteThemShowTheirPixels) {
  TestBundle bundle;
  bundle.write("make.py", R"(import struct
RED, GREEN, BLUE, WHITE, BLACK, MID = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0), (132, 134, 8)
COLOURS = [[RED, GREEN, BLUE], [WHITE, BLACK, MID]]
MONO = [[WHITE, BLACK, WHITE], [BLACK, WHITE, BLACK]]

def field(value, mask):
    if not mask:
        return 0
    shift = (mask & -mask).bit_length() - 1
    width = bin(mask).count("1")
    wide = value >> (8 - width) if width <= 8 else (value << (width - 8)) | (value >> (16 - width))
    return wide << shift

def bmp(name, bits, size, compression=0, masks=(0, 0, 0, 0), top=False, gap=0, image=COLOURS, alpha=None,
        bare=False):
    palette = []
    for c in sum(image, []) if bits <= 8 else []:
        palette += [] if c in palette else [c]
    rows = []
    for y, row in enumerate(image):
        data, index = b"", 0
        for x, c in enumerate(row):
            a = alpha[y][x] if alpha else 255
            if bits <= 8:
                index = index << bits | palette.index(c)
            elif compression == 3:
                data += struct.pack("<H" if bits == 16 else "<I", sum(map(field, c + (a,), masks)))
            elif bits == 24:
                data += bytes((c[2], c[1], c[0]))
            else:
                data += bytes((c[2], c[1], c[0], 0))
        if bits <= 8:
            used = len(row) * bits
            data = (index << (-used % 8)).to_bytes((used + 7) // 8, "big")
        rows.append(data + bytes(-len(data) % 4))
    bits_data = b"".join(rows if top else rows[::-1])
    info = struct.pack("<IiiHHIIiiII", size, 3, -2 if top else 2, 1, bits, compression, len(bits_data), 2835, 2835,
                       len(palette), 0)
    if size >= 108:
        info += struct.pack("<4I", *masks) + b"BGRs" + bytes(48) + bytes(size - 108)
    elif size > 40:
        info += struct.pack("<%dI" % ((size - 40) // 4), *masks[:(size - 40) // 4])
    elif compression == 3:
        info += struct.pack("<3I", *masks[:3])
    colours = b"".join(bytes((c[2], c[1], c[0], 0)) for c in palette)
    offset = 14 + len(info) + len(colours) + gap
    head = b"BM" + struct.pack("<IHHI", offset + len(bits_data), 0, 0, offset)
    open(name, "wb").write((b"" if bare else head) + info + colours + b"\xA5" * gap + bits_data)

bmp("1.bmp", 1, 124, image=MONO)
bmp("4.bmp", 4, 108, top=True)
bmp("8.bmp", 8, 124, gap=10)
bmp("565.bmp", 16, 124, 3, (0xF800, 0x07E0, 0x001F, 0), top=True)
bmp("555.bmp", 16, 108, 3, (0x7C00, 0x03E0, 0x001F, 0))
bmp("565-40.bmp", 16, 40, 3, (0xF800, 0x07E0, 0x001F, 0))
bmp("565-52.bmp", 16, 52, 3, (0xF800, 0x07E0, 0x001F, 0))
bmp("4444.bmp", 16, 108, 3, (0x0F00, 0x00F0, 0x000F, 0xF000), alpha=[[255, 255, 255], [255, 136, 255]])
bmp("bare.dat", 8, 124, top=True, bare=True)
bmp("24.bmp", 24, 108, top=True, gap=6)
bmp("32-40.bmp", 32, 40, top=True)
bmp("rgbx.bmp", 32, 108, 3, (0x000000FF, 0x0000FF00, 0x00FF0000, 0), top=True)
bmp("10-bit.bmp", 32, 124, 3, (0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000))
bmp("argb.bmp", 32, 124, 3, (0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000), gap=2,
    alpha=[[255, 255, 255], [255, 128, 255]])
)");
  ASSERT_TRUE(bundle.run("python3 make.py"));
  // Sixteen bits keep five of each channel, which widen back by repeating their top bits; a file with more bits than
  // that, or with alpha, keeps them in 32. Four bits widen as five do.
  constexpr uint32_t kMid = 0x848608, kMid15 = 0x848408, kMid12 = 0x888800;
  constexpr uint32_t kColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, kMid};
  const struct {
    std::string file;
    int depth;
    uint32_t mid = kMid;
    std::string alpha = "VOID";  // of the black pixel; the plain 32-bit form keeps its spare byte
    bool halfClear = false;
    std::string extension = ".bmp";
  } cases[] = {{"1", 1},
               {"4", 4},
               {"8", 8},
               {"565", 32, kMid, "255"},
               {"555", 16, kMid15},
               {"565-40", 32, kMid, "255"},
               {"565-52", 32, kMid, "255"},
               {"4444", 32, kMid12, "136", true},
               {"24", 24},
               {"32-40", 32, kMid, "0"},
               {"rgbx", 32, kMid, "255"},
               {"10-bit", 32, kMid, "255"},
               {"argb", 32, kMid, "128", true},
               {"bare", 8, kMid, "VOID", false, ".dat"}};
  std::string script = "the stageColor = 4\n";
  std::string sprites = "beginRecording\n";
  std::string expected;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string path = "\"" + bundle / (cases[i].file + cases[i].extension) + "\"";
    // The member whose file is named and the one imported from it.
    script += "m = new(#bitmap)\nm.fileName = " + path + "\nn = new(#bitmap)\nput n.importFileInto(" + path +
              ")\nput m.image.depth, n.image.depth, n.image.extractAlpha().getPixel(1, 1, #integer)\n"
              "m.regPoint = point(0, 0)\nn.regPoint = point(0, 0)\n";
    for (int j = 0; j < 2; ++j) {
      sprites += fmt::format("sprite({0}).member = member({0})\nsprite({0}).loc = point({1}, {2})\n", 2 * i + j + 1,
                             10 + 10 * i, 10 + 10 * j);
    }
    expected += fmt::format("1\n{0} {0} {1}\n", cases[i].depth, cases[i].alpha);
  }
  EXPECT_EQ(bundle.author("a.vmov", script + sprites + "updateFrame\nendRecording"),
            expected.substr(0, expected.size() - 1));
  HeadlessPlayer player(bundle);
  player.tick(2);
  for (size_t i = 0; i < std::size(cases); ++i) {
    for (int j = 0; j < 2; ++j) {
      std::vector<uint32_t> shown, wanted;
      for (int k = 0; k < 6; ++k) {
        // The half-clear black pixel is drawn over the stage.
        if (cases[i].halfClear && k == 4) continue;
        shown.push_back(player.pixel(10 + 10 * int(i) + k % 3, 10 + 10 * j + k / 3));
        const uint32_t colour = k == 5 ? cases[i].mid : kColours[k];
        wanted.push_back(cases[i].file == "1" ? k % 2 == 0 ? 0xFFFFFF : 0 : colour);
      }
      EXPECT_EQ(shown, wanted) << cases[i].file << (j == 0 ? " named" : " imported");
    }
  }
}

// An imported picture loses its white borders whatever the order of its colours: an indexed file may list black
// before white, and its colours filled out to a whole table may hold white more than once.
TEST(MemberScripting, ImportedPicturesLoseTheirWhiteBordersInTheirOwnColours) {
  TestBundle bundle;
  ASSERT_TRUE(bundle.run(
      "printf 'P3 4 1 255 255 255 255 0 0 0 0 255 0 255 255 255\\n' > w.ppm && pnmtopng w.ppm > w.png 2>/dev/null && "
      "ppmtobmp -bpp 8 w.ppm > w.bmp 2>/dev/null && pamtogif w.ppm > w.gif 2>/dev/null"));
  for (const std::string file : {"w.png", "w.bmp", "w.gif"}) {
    EXPECT_EQ(authored("m = new(#bitmap)\nput m.importFileInto(\"" + bundle / file +
                       "\")\nput m.width, m.image.getPixel(0, 0), m.image.getPixel(1, 0)"),
              "1\n2 rgb(0, 0, 0) rgb(0, 255, 0)")
        << file;
  }
}

// A picture whose file lists black before white, with a black pixel at (2, 1) and a red one at (3, 2): copies of its
// image keep its colours, read from them, drawn into a 32-bit image and given to a member, and its white space is
// the white of those colours, not index 0.
TEST(MemberScripting, CopiesOfAnIndexedPictureKeepItsColours) {
  TestBundle bundle;
  std::string pixels = "P3 5 4 255\n";
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x)
      pixels += x == 2 && y == 1 ? "0 0 0\n" : x == 3 && y == 2 ? "255 0 0\n" : "255 255 255\n";
  }
  bundle.write("a.ppm", pixels);
  bundle.write("colours.ppm", "P3 3 1 255 0 0 0 255 255 255 255 0 0\n");
  ASSERT_TRUE(bundle.run("pnmtopng -palette=colours.ppm a.ppm > a.png 2>/dev/null"));
  // Imported whole, its white borders kept.
  const std::string import =
      "m = new(#bitmap)\nm.importFileInto(\"" + bundle / "a.png" + "\", [#trimWhiteSpace: 0])\ni = m.image\n";
  struct Copy {
    std::string made;
    std::string black, red;  // where the copy has them
  };
  for (const auto& [made, black, red] :
       {Copy{"i.crop(rect(1, 1, 5, 4))", "1, 0", "2, 1"}, Copy{"i.duplicate()", "2, 1", "3, 2"},
        Copy{"i.crop(1, 1, 5, 4).duplicate()", "1, 0", "2, 1"}}) {
    const std::string drawn =
        "put [#white: d.getPixel(0, 0), #black: d.getPixel(" + black + "), #red: d.getPixel(" + red + ")]\n";
    EXPECT_EQ(authored(import + "c = " + made + "\nput c.getPixel(0, 0), c.getPixel(" + red +
                       ")\nd = image(c.width, c.height, 32)\nd.copyPixels(c, d.rect, c.rect)\n" + drawn +
                       "n = new(#bitmap)\nn.image = c\nd.copyPixels(n.image, d.rect, c.rect)\n" + drawn),
              "rgb(255, 255, 255) rgb(255, 0, 0)\n"
              "[#white: rgb(255, 255, 255), #black: rgb(0, 0, 0), #red: rgb(255, 0, 0)]\n"
              "[#white: rgb(255, 255, 255), #black: rgb(0, 0, 0), #red: rgb(255, 0, 0)]")
        << made;
  }
  // The member's own image given back to it, as after drawing into it, keeps the colours it shows.
  EXPECT_EQ(authored(import + "i.setPixel(0, 0, rgb(255, 0, 0))\nm.image = i\nd = image(5, 4, 32)\n"
                              "d.copyPixels(m.image, d.rect, m.rect)\n"
                              "put m.image.getPixel(0, 0), m.image.getPixel(1, 0), d.getPixel(0, 0), d.getPixel(2, 1)"),
            "rgb(255, 0, 0) rgb(255, 255, 255) rgb(255, 0, 0) rgb(0, 0, 0)");
  EXPECT_EQ(authored(import + "t = i.trimWhiteSpace()\nput t.rect, t.getPixel(0, 0), t.getPixel(1, 1)\n"
                              "put i.duplicate().trimWhiteSpace().rect, image(3, 3, 8).trimWhiteSpace().rect"),
            "rect(0, 0, 2, 2) rgb(0, 0, 0) rgb(255, 0, 0)\nrect(0, 0, 2, 2) rect(0, 0, 0, 0)");
}

// A file that a bitmap cannot take leaves it with its picture, and the log names the file and what failed, whether it
// was imported or set as the fileName of a member linked or not, and whether or not its name gives a kind of file.
TEST(MemberScripting, FilesThatDoNotImportAreNamedInTheLog) {
  TestBundle bundle;
  const Ref<Pixmap> black = pix_NewPixmap(kFormatRgb32, {}, 4, 2);
  bundle.write("4.bmp", asText(img_WriteDib(*black, nullptr)));
  const auto bmp = [](std::initializer_list<std::pair<uint32_t, int>> fields, size_t length) {
    std::string file = "BM";
    for (const auto& [value, size] : fields) {
      for (int i = 0; i < size; ++i) file.push_back(static_cast<char>(value >> 8 * i));
    }
    file.resize(length, '\0');
    return file;
  };
  // A BMP whose pixels are JPEG data (compression 4) under a 124-byte header, which is no form that the reader takes;
  // nor are bit fields (compression 3) under the 60-byte header, which has no masks to read them by.
  const std::string jpegInside =
      bmp({{14 + 124 + 4, 4}, {0, 4}, {14 + 124, 4}, {124, 4}, {1, 4}, {1, 4}, {1, 2}, {24, 2}, {4, 4}, {4, 4}}, 142);
  bundle.write("alpha.bmp", jpegInside);
  bundle.write("fields.bmp",
               bmp({{14 + 60 + 4, 4}, {0, 4}, {14 + 60, 4}, {60, 4}, {1, 2}, {1, 2}, {1, 2}, {16, 2}, {3, 4}}, 78));
  bundle.write("photo.dat", jpegInside);  // a name that gives no kind of file
  bundle.write("notes.dat", "neither a name nor bytes of any kind");
  const std::string notFound = "the file for member 1 of castLib 1 was not found, and the member is as it was";
  const std::string notRead =
      "the file did not import into member 1 of castLib 1: it is damaged or of a kind that a bitmap member does not "
      "read";
  // An empty slot has no member to read the file, which is named all the same.
  const std::string emptyNotFound = "the file for member 2 of castLib 1 was not found, and the member is as it was";
  const std::string emptyNotRead =
      "the file did not import into member 2 of castLib 1: it is damaged or of a kind that no member reads";
  const struct {
    std::string statements, file, output, logged;
  } rows[] = {
      {"put member(2).importFileInto(d & f); put member(2).type", "notes.dat", "0; #empty", emptyNotRead},
      {"put member(2).importFileInto(d & f); put member(2).type", "photo", "0; #empty", emptyNotFound},
      {"put m.importFileInto(d & f); put m.width", "none.png", "0; 3", notFound},
      {"put m.importFileInto(d & f); put m.width", "alpha.bmp", "0; 3", notRead},
      {"m.fileName = d & f; put [the result, m.width]", "alpha.bmp", "[-1, 3]", notRead},
      {"put m.importFileInto(d & f); put m.width", "fields.bmp", "0; 3", notRead},
      {"put m.importFileInto(d & f); put m.width", "photo", "0; 3", notFound},
      {"put m.importFileInto(d & f); put m.width", "photo.dat", "0; 3", notRead},
      {"m.fileName = d & f; put m.width", "photo.dat", "3", notRead},
      {"m.importFileInto(d & \"4.bmp\", [#linked: 1]); m.fileName = d & f; put [the result, m.width]", "none.png",
       "[-43, 4]", notFound},
  };
  for (const auto& [statements, file, output, logged] : rows) {
    testing::internal::CaptureStderr();
    const std::string shown = authored(replaced("m = new(#bitmap); m.image = image(3, 2, 32); d = \"" + bundle.path() +
                                                    "/\"; f = \"" + file + "\"; " + statements,
                                                "; ", "\n"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(replaced(shown, "\n", "; "), output) << statements;
    EXPECT_EQ(log, bundle / file + ": " + logged + "\n") << statements;
  }
}

// A text file that is not there leaves a field with its text, as a missing picture leaves a bitmap: the import answers
// 0, the script goes on, and the log names the file, whichever reader its kind would have gone to.
TEST(MemberScripting, AMissingTextFileLeavesAFieldAsItWas) {
  TestBundle bundle;
  const std::string notFound = "the file for member 1 of castLib 1 was not found, and the member is as it was";
  const struct {
    std::string statements, file, output;
  } rows[] = {
      {"put m.importFileInto(d & f); put [m.type, m.text]", "none.txt", "0; [#field, \"old\"]"},
      {"put m.importFileInto(d & f); put [m.type, m.text]", "none.rtf", "0; [#field, \"old\"]"},
      {"put m.importFileInto(d & f, [#linked: 1]); put [m.type, m.text]", "none.html", "0; [#field, \"old\"]"},
      {"m.fileName = d & f; put [the result, m.type, m.text]", "none.txt", "[-1, #field, \"old\"]"},
  };
  for (const auto& [statements, file, output] : rows) {
    testing::internal::CaptureStderr();
    const std::string shown = authored(replaced(
        "m = new(#field); m.text = \"old\"; d = \"" + bundle.path() + "/\"; f = \"" + file + "\"; " + statements, "; ",
        "\n"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(replaced(shown, "\n", "; "), output) << statements;
    EXPECT_EQ(log, bundle / file + ": " + notFound + "\n") << statements;
  }
}

// A run-length bitmap file laid out field by field: the file header, the 40-byte info header, a palette whose entry i
// has blue 255 - i, and the coded rows.
Bytes runLengthBitmap(int depth, int width, int height, std::initializer_list<uint8_t> rows) {
  const auto paletteCount = uint32_t{1} << depth;
  const uint32_t bitsOffset = 14 + 40 + 4 * paletteCount;
  const uint32_t compression = depth == 8 ? 1 : 2;
  Bytes file;
  const auto field = [&](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) file.push_back(static_cast<uint8_t>(value >> 8 * i));
  };
  file.insert(file.end(), {'B', 'M'});
  field(bitsOffset + static_cast<uint32_t>(rows.size()), 4);
  field(0, 4);
  field(bitsOffset, 4);
  for (const auto& [value, size] : std::initializer_list<std::pair<uint32_t, int>>{{40, 4},
                                                                                   {uint32_t(width), 4},
                                                                                   {uint32_t(height), 4},
                                                                                   {1, 2},
                                                                                   {uint32_t(depth), 2},
                                                                                   {compression, 4},
                                                                                   {uint32_t(rows.size()), 4},
                                                                                   {2834, 4},
                                                                                   {2834, 4},
                                                                                   {0, 4},
                                                                                   {0, 4}})
    field(value, size);
  for (uint32_t i = 0; i < paletteCount; ++i) file.insert(file.end(), {uint8_t(255 - i), 0, uint8_t(i * 16), 0});
  file.insert(file.end(), rows);
  return file;
}

// Each imported bitmap's pixels, as the palette entries that they show, its top row first, one hex digit a pixel.
TEST(MemberScripting, RunLengthBitmapsImportAsTheirDataSays) {
  struct Fixture {
    std::string_view name;
    Bytes file;
    std::string output;
  };
  const Fixture fixtures[] = {
      // Runs, absolute runs of odd length with their padding byte, the ends of lines and of the bitmap.
      {"every escape",
       runLengthBitmap(8, 5, 3, {2, 1, 0, 3, 2, 3, 4, 0, 0, 0, 5, 5, 0, 0, 0, 5, 6, 7, 8, 9, 10, 0, 0, 1}),
       "1; [5, 3]; \"6789a\"; \"55555\"; \"11234\""},
      // The end of the bitmap before the last rows leaves them blank.
      {"ended early", runLengthBitmap(8, 5, 3, {5, 3, 0, 1}), "1; [5, 3]; \"00000\"; \"00000\"; \"33333\""},
      {"tall and ended early", runLengthBitmap(8, 4, 3000, {4, 7, 0, 1}), "1; [4, 3000]; \"0000\"; \"7777\""},
      // A delta moves right and up; what it skips stays blank.
      {"delta", runLengthBitmap(8, 5, 3, {1, 2, 0, 2, 2, 1, 2, 4, 0, 0, 0, 1}),
       "1; [5, 3]; \"00000\"; \"00044\"; \"20000\""},
      // Data that follows the end of the bitmap is the next row's.
      {"ended in each row", runLengthBitmap(8, 5, 3, {5, 1, 0, 1, 5, 2, 0, 0, 5, 3, 0, 1}),
       "1; [5, 3]; \"33333\"; \"22222\"; \"11111\""},
      {"cut in a pair", runLengthBitmap(8, 5, 3, {5, 1, 0, 0, 5}), "0; [0, 0]"},
      {"cut after a row", runLengthBitmap(8, 5, 3, {5, 1, 0, 0}), "0; [0, 0]"},
      {"cut in an absolute run", runLengthBitmap(8, 5, 3, {0, 5, 1, 2, 3}), "0; [0, 0]"},
      {"cut after the end of the bitmap", runLengthBitmap(8, 5, 3, {5, 1, 0, 1, 0, 5, 1, 2}), "0; [0, 0]"},
      // Four-bit runs take the high nibble first; an absolute run of 3 fills two bytes, one of 5 three and a pad.
      {"four-bit escapes",
       runLengthBitmap(4, 5, 3, {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 2, 0x66, 0, 0, 0, 5, 0x78, 0x9a, 0xb0, 0, 0, 1}),
       "1; [5, 3]; \"789ab\"; \"34566\"; \"12121\""},
      {"four-bit ended early", runLengthBitmap(4, 5, 3, {3, 0xfe, 0, 1}), "1; [5, 3]; \"00000\"; \"00000\"; \"fef00\""},
      {"four-bit delta", runLengthBitmap(4, 5, 3, {0, 2, 1, 0, 0, 1}), "0; [0, 0]"},
  };
  TestBundle bundle;
  for (const auto& [name, file, output] : fixtures) {
    bundle.write("f.bmp", asText(file));
    EXPECT_EQ(replaced(authored("m = new(#bitmap)\n"
                                "put m.importFileInto(\"" +
                                bundle.path() +
                                "/f.bmp\")\n"
                                "put [m.width, m.height]\n"
                                "if m.width > 0 then\n"
                                "  rows = [0, m.height - 1]\n"
                                "  if m.height < 4 then rows = [0, 1, 2]\n"
                                "  shown = image(m.width, m.height, 32)\n"
                                "  shown.copyPixels(m.image, shown.rect, m.image.rect)\n"
                                "  repeat with y in rows\n"
                                "    s = \"\"\n"
                                "    repeat with x = 0 to m.width - 1\n"
                                "      put \"0123456789abcdef\".char[256 - shown.getPixel(x, y).blue] after s\n"
                                "    end repeat\n"
                                "    put s\n"
                                "  end repeat\n"
                                "end if"),
                       "\n", "; "),
              output)
        << name;
  }
}

// The bytes of a file, handed over in a byte array, make the member that the file would, in each kind the path takes;
// bytes of another kind than the name says leave the member as it was.
TEST(MemberScripting, ByteArraysImportAsTheirFilesWould) {
  TestBundle bundle;
  ASSERT_TRUE(
      bundle.run("ppmmake rgb:ff/00/00 8 6 > a.ppm && pnmtopng a.ppm > a.png 2>/dev/null && "
                 "ppmtobmp a.ppm > a.bmp 2>/dev/null && pamtogif a.ppm > a.gif 2>/dev/null && "
                 "cjpeg a.ppm > a.jpg && sox -n -r 22050 -c 1 -b 16 a.wav synth 0.5 sine 440 && "
                 "sox a.wav a.aiff && printf 'new text' > a.txt && "
                 "printf 'hello **bold**' | pandoc -f markdown -t rtf -s > a.rtf"));
  const std::string read = "on bytesOf name\nf = plix(\"fileio\").new()\nf.openFile(\"" + bundle.path() +
                           "/\" & name, 1)\nreturn f.readByteArray(f.getLength())\nend\n";
  const Case cases[] = {
      {"m = new(#bitmap); put m.importByteArrayInto(bytesOf(\"a.png\"), \"png\"); put [m.type, m.width, m.height]",
       "1; [#bitmap, 8, 6]"},
      {"m = new(#bitmap); put m.importByteArrayInto(bytesOf(\"a.bmp\"), \"bmp\"); put [m.width, m.height]",
       "1; [8, 6]"},
      {"m = new(#bitmap); put m.importByteArrayInto(bytesOf(\"a.gif\"), \"gif\"); put [m.width, m.height]",
       "1; [8, 6]"},
      {"m = new(#bitmap); put m.importByteArrayInto(bytesOf(\"a.jpg\"), \"jpeg\"); put m.image.getPixel(3, 3)",
       "1; rgb(254, 0, 0)"},  // as djpeg decodes it
      {"m = new(#field); m.text = \"old\"; put m.importByteArrayInto(bytesOf(\"a.txt\"), \"txt\"); put m.text",
       "1; \"new text\""},
      {"m = new(#sound); put m.importByteArrayInto(bytesOf(\"a.wav\"), \"wav\"); put [m.type, m.duration]",
       "1; [#sound, 500]"},
      {"m = new(#sound); put m.importByteArrayInto(bytesOf(\"a.aiff\"), \"aif\"); put [m.type, m.duration]",
       "1; [#sound, 500]"},
      {"m = new(#bitmap); m.image = image(3, 2, 32); put m.importByteArrayInto(bytesOf(\"a.txt\"), \"png\"); "
       "put [m.type, m.width]",
       "0; [#bitmap, 3]"},
      // Bytes that a module's member reads, as it reads the file.
      {"m = new(#text); put m.importByteArrayInto(bytesOf(\"a.rtf\"), \"rtf\"); put [m.type, m.word[2].fontStyle]",
       "1; [#text, [#bold]]"},
      {"m = new(#text); m.text = \"old\"; put m.importByteArrayInto(byteArray(\"{\\rtf1 cut\"), \"rtf\"); "
       "put [m.type, m.text]",
       "0; [#text, \"old\"]"},
  };
  for (const auto& [statements, output] : cases) {
    AuthoringSession session;
    EXPECT_EQ(replaced(session.runScript(read + "on main\n" + replaced(statements, "; ", "\n") + "\nend"), "\n", "; "),
              output)
        << statements;
  }
}

// A text member and a 3D member, which read their files themselves, given a file that is not there, cut short or
// damaged, or bytes that they cannot read, answer 0 as a bitmap does: the movie's script goes on, in either language,
// each member keeps what it held, the log names each file and the member, and a good file then imports. Before, a
// file cut short or damaged raised a script error that stopped the handler.
TEST(MemberScripting, AFileThatDoesNotImportIntoATextOrA3DMemberAnswers0AndTheMovieGoesOn) {
  TestBundle bundle;
  bundle.write("good.rtf", "{\\rtf1 new {\\b words}}");
  bundle.write("cut.rtf", "{\\rtf1 new {\\b words}");
  bundle.write("bad.rtf", std::string("{\\rtf1\x93\xfe{\x01\x7f garbage {{\xff", 15));
  writeBoxWorldFiles(bundle, "good.w3d", "bad.w3d");
  const std::string made =
      "t = new(#text, member 11)\nt.text = \"old\"\nnew(#quellarin3d, member 12)\n"
      "m = new(#script, member 13)\nm.scriptType = #movie\n";
  const std::string ormel = fmt::format(
      "on startMovie\n  t = member(11)\n  w = member(12)\n  w.newModel(\"mine\", w.newModelResource(\"s\", #sphere))\n"
      "  repeat with f in [\"none\", \"cut\", \"bad\"]\n"
      "    put t.importFileInto(\"{0}/\" & f & \".rtf\"), w.importFileInto(\"{0}/\" & f & \".w3d\"), t.text, "
      "w.model.count, w.model(1).name\n  end repeat\n"
      "  put t.importByteArrayInto(byteArray(\"{{\\rtf1 cut {{\\b\"), \"rtf\"), "
      "w.importByteArrayInto(byteArray(\"no world\"), \"w3d\"), t.text, w.model.count\n"
      "  put t.importFileInto(\"{0}/good.rtf\"), w.importFileInto(\"{0}/good.w3d\"), t.text, "
      "w.model.count, w.model(6).name\nend",
      bundle.path());
  const std::string javaScript = fmt::format(
      "function startMovie() {{\n  var t = member(11);\n  var w = member(12);\n"
      "  w.newModel(\"mine\", w.newModelResource(\"s\", symbol(\"sphere\")));\n"
      "  var files = [\"none\", \"cut\", \"bad\"];\n  for (var i = 0; i < 3; i++) {{\n"
      "    put(t.importFileInto(\"{0}/\" + files[i] + \".rtf\"), w.importFileInto(\"{0}/\" + files[i] + \".w3d\"), "
      "t.text, w.model.count, w.model(1).name);\n  }}\n"
      "  put(t.importByteArrayInto(byteArray(\"{{\\\\rtf1 cut {{\\\\b\"), \"rtf\"), "
      "w.importByteArrayInto(byteArray(\"no world\"), \"w3d\"), t.text, w.model.count);\n"
      "  put(t.importFileInto(\"{0}/good.rtf\"), w.importFileInto(\"{0}/good.w3d\"), t.text, "
      "w.model.count, w.model(6).name);\n}}",
      bundle.path());
  const std::string ormelOutput =
      "0 0 \"old\" 1 \"mine\"\n0 0 \"old\" 1 \"mine\"\n0 0 \"old\" 1 \"mine\"\n0 0 \"old\" 1\n"
      "1 1 \"new words\" 6 \"box6\"";
  const std::string javaScriptOutput =
      "// 0 0 old 1 mine \n// 0 0 old 1 mine \n// 0 0 old 1 mine \n// 0 0 old 1 \n// 1 1 new words 6 box6 ";
  for (const auto& [syntax, script] : {std::pair{"", ormel}, {"m.scriptSyntax = #javascript\n", javaScript}}) {
    SCOPED_TRACE(syntax);
    ASSERT_EQ(bundle.author("a.vmov", made + syntax + "m.scriptText = kText", {{"kText", script}}), "");
    const auto [output, log] = playWithLog(bundle, 2);
    EXPECT_EQ(output, syntax[0] ? javaScriptOutput : ormelOutput);
    for (const char* file : {"none.rtf", "none.w3d", "cut.rtf", "cut.w3d", "bad.rtf", "bad.w3d"}) {
      const int member = std::string_view(file).ends_with("rtf") ? 11 : 12;
      const std::string expected = fmt::format(
          fmt::runtime(file[0] == 'n'
                           ? "{}: the file for member {} of castLib 1 was not found, and the member is as it was\n"
                           : "{}: the file did not import into member {} of castLib 1: it is damaged, cut short or of "
                             "another kind than its member reads, and the member is as it was\n"),
          bundle / file, member);
      EXPECT_NE(log.find(expected), log.npos) << log;
    }
  }
}

// Bytes that do not import leave the member as it was and the log names the kind they were given as, the member and
// why, as for a file: for the player's own kinds, for a module's member and for a kind that no member reads.
TEST(MemberScripting, BytesThatDoNotImportAreNamedInTheLog) {
  TestBundle bundle;
  const std::string made =
      "b = new(#bitmap, member 11)\nb.image = image(3, 2, 32)\nnew(#sound, member 12)\nt = new(#text, member 13)\n"
      "t.text = \"old\"\nm = new(#script, member 14)\nm.scriptType = #movie\nm.scriptText = kText";
  const std::string script =
      "on startMovie\n  g = byteArray(\"no media\")\n"
      "  put member(11).importByteArrayInto(g, \"png\"), member(12).importByteArrayInto(g, \"wav\"), "
      "member(13).importByteArrayInto(byteArray(\"{\\rtf1 cut\"), \"rtf\"), member(11).importByteArrayInto(g, "
      "\"xyz\"), "
      "member(11).width, member(12).type, member(13).text\nend";
  ASSERT_EQ(bundle.author("a.vmov", made, {{"kText", script}}), "");
  const auto [output, log] = playWithLog(bundle, 2);
  EXPECT_EQ(output, "0 0 0 0 3 #sound \"old\"");
  const struct {
    const char* kind;
    int member;
    std::string why;
  } lines[] = {{"png", 11, "they are damaged or of a kind that a bitmap member does not read"},
               {"wav", 12, "they are damaged or of a kind that a sound member does not read"},
               {"rtf", 13, "they are damaged, cut short or of another kind than its member reads"},
               {"xyz", 11, "no member reads bytes of that kind"}};
  for (const auto& [kind, member, why] : lines) {
    EXPECT_NE(log.find(fmt::format("The bytes given as \"{}\" did not import into member {} of castLib 1: {}, and the "
                                   "member is as it was\n",
                                   kind, member, why)),
              log.npos)
        << log;
  }
}

// A linked sound has no media of its own to hand over, so its media reads as void, as an imported one's does not;
// before, it read as an empty media object.
// A field keeps a zero byte wherever its text comes from, as a text member does, saved and played again.
TEST(MemberScripting, AFieldKeepsTheCharacterZeroInItsText) {
  TestBundle bundle;
  const std::string made =
      "z = numToChar(0)\nf = new(#field, member 11)\nf.text = \"ab\" & z & \"cd\"\n"
      "new(#field, member 12)\nput \"ab\" & z into member 12\nput \"cd\" after member 12\n"
      "h = new(#field, member 13)\nh.text = \"abXcd\"\nput z into char 3 of member 13\n"
      "m = new(#script, member 14)\nm.scriptType = #movie\n";
  const std::string ormel =
      "on startMovie\n  repeat with i = 11 to 13\n    t = member(i).text\n"
      "    put length(t), charToNum(char 3 of t), char 4 to 5 of t\n  end repeat\n"
      "  member(11).text = member(11).text & numToChar(0)\n  put length(member(11).text)\nend";
  const std::string javaScript =
      "function startMovie() {\n  for (var i = 11; i <= 13; i++) {\n    var t = member(i).text;\n"
      "    put(t.length, t.charCodeAt(2), t.substr(3, 2));\n  }\n"
      "  member(11).text = member(11).text + String.fromCharCode(0);\n  put(member(11).text.length);\n}";
  for (const auto& [syntax, script, output] :
       {std::tuple{"", ormel, "5 0 \"cd\"\n5 0 \"cd\"\n5 0 \"cd\"\n6"},
        {"m.scriptSyntax = #javascript\n", javaScript, "// 5 0 cd \n// 5 0 cd \n// 5 0 cd \n// 6 "}}) {
    SCOPED_TRACE(syntax);
    ASSERT_EQ(bundle.author("a.vmov", made + syntax + "m.scriptText = kText", {{"kText", script}}), "");
    EXPECT_EQ(playWithLog(bundle, 2).output, output);
  }
}

// Lines, items and words go on past a zero byte, which is blank between words.
TEST(MemberScripting, ChunksGoOnPastTheCharacterZero) {
  TestBundle bundle;
  const std::string script =
      "on startMovie\n  t = field 11\n"
      "  put the number of lines in t, length(line 2 of field 11), the number of words in t, word 2 of t, item 2 of t\n"
      "  put \"x\" after line 1 of field 11\n  put length(line 1 of field 11), charToNum(char 3 of t)\nend";
  ASSERT_EQ(bundle.author("a.vmov",
                          "z = numToChar(0)\nf = new(#field, member 11)\n"
                          "f.text = \"ab\" & z & \"cd\" & RETURN & \"x\" & z & \",y\"\n"
                          "m = new(#script, member 12)\nm.scriptType = #movie\nm.scriptText = kText",
                          {{"kText", script}}),
            "");
  EXPECT_EQ(playWithLog(bundle, 2).output, "2 4 4 \"cd\" \"y\"\n6 0");
}

TEST(MemberScripting, ALinkedSoundHasNoMediaToGive) {
  TestBundle bundle;
  ASSERT_TRUE(bundle.run("sox -n -r 22050 -c 1 -b 16 a.wav synth 0.2 sine 440"));
  EXPECT_EQ(authored("s = new(#sound)\ns.fileName = kPath\nput s.linked, s.duration, s.media, s.compressedMedia\n"
                     "i = new(#sound)\ni.importFileInto(kPath)\nput ilk(i.media)",
                     {{"kPath", bundle / "a.wav"}}),
            "1 200 VOID VOID\n#media");
}

TEST(MemberScripting, WhatScriptsMakeIsSavedWithTheMovie) {
  TestBundle bundle;
  const std::string statements =
      "f = new(#field); f.text = \"kept\"; f.fontSize = 18; b = new(#bitmap); b.image = image(3, 2, 32); "
      "b.setPixel(1, 1, 255); s = new(#script); s.scriptText = kText";
  EXPECT_EQ(bundle.author("a.vmov", replaced(statements, "; ", "\n"),
                          {{"kText",
                            "on startMovie\nput member(2).loaded\n"
                            "put [member(1).text, member(1).fontSize, member(2).getPixel(1, 1) mod 256]\nend"}}),
            "");
  EXPECT_EQ(HeadlessPlayer(bundle).output(), "0\n[\"kept\", 18, 255]");
}

// A text written on this system ends its lines with line feeds alone, as one read from a file does; its handlers are
// lines as a text with carriage returns has them, and one with carriage returns keeps its text as it was given.
TEST(MemberScripting, AScriptTextWhoseLinesEndInLineFeedsIsCompiledLineByLine) {
  const std::string lines = "\"on f\" & e & \"return 42\" & e & \"end\"";
  expectCases(
      "lf = numToChar(10); m = new(#script)",
      {{"e = lf; m.scriptText = " + lines + "; put f(); put m.scriptText = " + replaced(lines, "e &", "RETURN &"),
        "42; 1"},
       {"e = RETURN & lf; m.scriptText = " + lines + "; put f(); put m.scriptText = " + lines, "42; 1"},
       {"e = RETURN; m.scriptText = " + lines + "; put f(); put length(m.scriptText)", "42; 18"}});

  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov",
                          "lf = numToChar(10)\ns = new(#script)\n"
                          "s.scriptText = \"on startMovie\" & lf & \"put 7\" & lf & \"end\""),
            "");
  EXPECT_EQ(HeadlessPlayer(bundle).output(), "7");
}

// The properties that the player answers for every member, whatever its type.
TEST(MemberScripting, EveryMemberHasTheCommonProperties) {
  using Code = MemberPropertyCode;
  AuthoringSession session;
  ASSERT_EQ(session.run("new(#bitmap)\nnew(#button)"), "");
  MovieScriptEnv& env = session.engine().env();
  const auto memberAt = [&](int16_t number) { return plr_CastLibPosToId(*env.movie, {1, number}); };
  const auto get = [&](int16_t number, Code code) {
    MemberPropertyValue value{.integer = -7};
    const bool read = plr_GetMemberProp(*env.movieContext, nullptr, memberAt(number), code, value);
    return read ? std::optional(value.integer) : std::nullopt;
  };
  const auto set = [&](int16_t number, Code code, int32_t integer) {
    MemberPropertyValue value{.integer = integer};
    return plr_SetMemberProp(*env.movieContext, nullptr, memberAt(number), code, value);
  };
  EXPECT_EQ(get(1, Code::Name), std::nullopt);
  EXPECT_EQ(get(1, Code::ScriptType), 4);
  EXPECT_EQ(get(2, Code::AutoHilite), 1);
  EXPECT_EQ(get(1, Code::ClassIndex), std::nullopt);
  EXPECT_EQ(get(1, Code::None), std::nullopt);
  EXPECT_FALSE(set(1, Code::Linked, 1));
  EXPECT_FALSE(set(1, Code::Linked, 0));
  EXPECT_FALSE(set(1, Code::Type, 2));

  MemberRecord& bitmap = *mbr_FindMember(*env.runtime->player, memberAt(1));
  bitmap.changes = 0;
  EXPECT_TRUE(set(1, Code::Thumbnail, 0));
  EXPECT_EQ(bitmap.changes, 0u);
  EXPECT_TRUE(set(1, Code::AutoHilite, 1));
  EXPECT_NE(bitmap.changes, 0u);
  EXPECT_EQ(get(1, Code::AutoHilite), 1);
}

// The integer 0 clears a member's thumbnail. No kind of member keeps a picture given as its thumbnail, so the picture
// is refused where it used to be taken in silence and read back VOID; a value of another kind is refused too.
TEST(MemberScripting, AThumbnailPictureIsRefusedWhereNoMemberKeepsIt) {
  for (const char* type : {"bitmap", "field", "richText", "picture", "shape", "script"}) {
    expectCases(std::string("p = new(#bitmap); p.image = image(4, 4, 32); m = new(#") + type + ")",
                {{"m.thumbnail = 0; put the result, m.thumbnail", "VOID VOID"},
                 {"m.thumbnail = p.picture", "error 57"},
                 {"m.thumbnail = 5", "error 121"}});
  }
}

// A member's media stream reads its media from memory, or from the movie file when they are not in memory.
TEST(MemberScripting, TheMediaStreamReadsTheMediaWhereTheyAre) {
  using Code = MemberPropertyCode;
  AuthoringSession session;
  ASSERT_EQ(session.run("new(#bitmap)"), "");
  MovieScriptEnv& env = session.engine().env();
  const PlayerMemberRef ref = plr_CastLibPosToId(*env.movie, {1, 1});
  const auto streamed = [&]() -> std::optional<std::string> {
    MemberPropertyValue value;
    if (!plr_GetMemberProp(*env.movieContext, nullptr, ref, Code::MediaStream, value)) return std::nullopt;
    const auto stream = query<IZunStream>(value.object);
    int64_t end = 0;
    Bytes bytes(64);
    size_t count = 0;
    EXPECT_EQ(stream->GetEnd(end), kOk);
    EXPECT_EQ(stream->Read(bytes, &count), kOk);
    EXPECT_EQ(stream->Close(), kOk);
    EXPECT_EQ(end, static_cast<int64_t>(count));
    return std::string(asText(std::span(bytes).first(count)));
  };
  EXPECT_EQ(streamed(), std::nullopt) << "no media";

  MemberPropertyValue media{.handle = makeRef<MemHandle>(toBytes("shared media"))};
  ASSERT_TRUE(plr_SetMemberProp(*env.movieContext, nullptr, ref, Code::MediaHandle, media));
  EXPECT_EQ(streamed(), "shared media");
  const TempFolder folder;
  ASSERT_TRUE(session.save(folder / "a.vmov"));
  mbr_FindMember(*env.runtime->player, ref)->mediaHandle = nullptr;
  EXPECT_EQ(streamed(), "shared media");
}

TEST(MemberScripting, NoValueHarmsAnyPropertyOfAnyType) {
  AuthoringSession session;
  session.run(
      "global gValues\nf = new(#field)\nf.text = \"a\"\n"
      "gValues = [-2147483647 - 1, -1, 0, 2147483647, \"\", \"x\", #oval, [9, -9], f, f.media, f.picture, "
      "image(2, 2, 1), point(2147483647, -2147483647), rect(2147483647, 9, -2147483647, -9)]");
  VmContext& vm = session.engine().env().vm();
  const ScriptValue values = zvq_GetGlobal(vm, sym_NameStoreFind("gValues"));
  ASSERT_TRUE(val_AsList(values));
  const ScriptValue member = obj_NewMemberObject({1, 2});
  const auto remake = [&](Symbol type) {
    zvq_ClearError(vm);
    return plr_NewMember(vm, {session.engine().env().movie->casts[0]->castLib, 2}, type);
  };
  for (const Symbol type :
       {sym::bitmap, sym::filmLoop, sym::field, sym::palette, sym::picture, sym::sound, sym::button, sym::shape,
        sym::movie, sym::digitalVideo, sym::script, sym::richText, sym::ole, sym::transition}) {
    ASSERT_EQ(remake(type), kOk) << sym_GetName(type);
    for (int number = 0; number <= symbolNumber(sym::screenScale); ++number) {
      const Symbol name{number};
      ScriptValue read;
      if (name == sym::scriptText || !member.object()->getProperty(vm, name, read)) continue;
      for (const ScriptValue& value : val_AsList(values)->elements) {
        member.object()->setProperty(vm, name, value);
        zvq_ClearError(vm);
        member.object()->getProperty(vm, name, read);
        zvq_ClearError(vm);
      }
      remake(type);
    }
  }
}

}  // namespace
}  // namespace ruvi
