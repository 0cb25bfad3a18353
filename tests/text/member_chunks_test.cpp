// Chunk expressions on text members through scripts: counting, reading, putting and deleting.
#include <gtest/gtest.h>

#include "support/authored_cases.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

TEST(TextMemberChunks, CountAndReadWordsItemsLinesAndCharacters) {
  expectAuthored({
      {"m = new(#text);m.text = \"a b \";put m.word.count", "3"},
      {"m = new(#text);put [m.word.count, m.char.count, m.text]", "[1, 0, \"\"]"},
      {"m = new(#text);m.text = \"a,b,\";put m.item.count", "3"},
      {"m = new(#text);m.text = \"one two three\";put [m.word[2], m.word[2..3], m.char[5..7]]",
       "[\"two\", \"two three\", \"two\"]"},
      {"m = new(#text);m.text = \"one\" & RETURN & \"two\";put [m.line.count, m.line[2]]", "[2, \"two\"]"},
      {"m = new(#text);m.text = \"h\xC3\xA9llo w\";put [m.char.count, m.char[2], m.word[2]]",
       "[7, \"\xC3\xA9\", \"w\"]"},
      {"m = new(#text);m.text = \"one two\";r = m.word[2].ref;put r.range", "[5, 7]"},
      {"m = new(#text);m.text = \"one two three\";m.selection = [4, 7];r = m.selectedText;put [r.text, r.range]",
       "[\"two\", [5, 7]]"},
  });
}

// A chunk read through a member answers what the same chunk of a field or a string does: its length, its counts, its
// characters, and its text joined, compared or searched. `m` is the member or the string.
TEST(TextMemberChunks, ReadsOfAChunkAnswerAsInAFieldOrAString) {
  const std::string text = "\"one two three\" & RETURN & \"a,b four\"";
  const OutputCase cases[] = {
      {"put [m.word[2].length, m.word[2..3].length, m.word[2].char[2..3].length]", "[3, 9, 2]"},
      {"put [m.word[2].count(#char), m.word[2].char.count, the number of chars in m.word[2]]", "[3, 3, 3]"},
      {"put [m.char[1], m.line[2].item[1], m.line[2].item[2].word[2].length]", "[\"o\", \"a\", 4]"},
      {"put string(m.word[2]) & \"|\" & m.word[2] & \"x\"", "\"two|twox\""},
      {"put [m.word[2] = \"TWO\", m.word[2] contains \"W\", m.word[3] = \"two\"]", "[1, 1, 0]"},
      {"put [m.word[9], m.word[9].length, m.line[3].item[2].char.count, m.char[30].length]", "[\"\", 0, 0, 0]"},
  };
  for (const OutputCase& test : cases) {
    expectAuthored({{"m = new(#text);m.text = " + text + ";" + test.statements, test.output},
                    {"m = new(#field);m.text = " + text + ";" + test.statements, test.output},
                    {"m = " + text + ";" + test.statements, test.output}});
  }
  // JavaScript reaches a member's chunks by reference.
  const std::string script =
      "function g(m) { return [m.getPropRef('word', 2).length, m.getPropRef('word', 2).count('char'), "
      "m.getPropRef('line', 2).getProp('item', 1), m.getPropRef('word', 9).length].join(' ') }";
  for (const std::string type : {"#text", "#field"}) {
    expectAuthored({{"m = new(" + type + ");m.text = " + text +
                         ";s = new(#script);s.scriptType = #movie;s.scriptSyntax = #javascript;s.scriptText = \"" +
                         script + "\";put g(m)",
                     "\"3 3 a 0\""}});
  }
}

TEST(TextMemberChunks, PutIntoBeforeAndAfterChunksAndDeleteThem) {
  expectAuthored({
      {"m = new(#text);m.text = \"a,b,c\";m.item[5] = \"x\";put m.text", "\"a,b,c,,x\""},
      {"m = new(#text);m.text = \"a b c\";m.word[2].setContentsAfter(\"x\");put m.text", "\"a bx c\""},
      {"m = new(#text);m.text = \"a b c\";m.word[2].setContentsBefore(\"x\");put m.text", "\"a xb c\""},
      {"m = new(#text);m.text = \"a b c\";m.word[2].delete();put m.text", "\"a c\""},
      {"m = new(#text);m.text = \"a\" & RETURN & \"b\" & RETURN & \"c\";m.line[2].delete();put m.line.count;put "
       "m.line[2]",
       "2 | \"c\""},
      {"m = new(#text);m.text = \"a\" & RETURN;m.line[2].delete();put m.text", "\"a\""},
      {"m = new(#text);m.text = \"abcde\";m.char[10] = \"x\";put m.text", "\"abcde    x\""},
      {"m = new(#text);m.text = \"one two\";m.word[1] = 42;put m.text", "\"42 two\""},
  });
}

// A chunk that names one of a picture's two placeholder characters names the picture to an edit: a deletion or a
// put into it takes the picture whole, and text put before or after it goes beside it, so the picture stays one
// 72-pixel piece after the 25 pixels of "ab" (each of its characters 36 of them), or is gone, and its rich text
// reads back the same. Before, the edit split it: "X" put after char 3 stood between two 36-pixel halves, and came
// back after the picture from the rich text; a deletion left one half.
TEST(TextMemberChunks, AnEditNamingHalfAPictureTakesThePictureWhole) {
  const std::string setUp = R"(m = new(#text);m.rtf = "{\rtf1\ansi\fs40 ab{\pict\picw423\pich423\picwgoal1440)"
                            R"(\pichgoal960\wmetafile8 010009000003}cd}";)";
  const std::string readBack =
      ";n = new(#text);n.rtf = m.rtf;put [m.text, n.text, m.charPosToLoc(3).locH, m.charPosToLoc(5).locH]";
  expectAuthored(setUp, {
                            {"put \"X\" after m.char[3]" + readBack, "[\"ab[]Xcd\", \"ab[]Xcd\", 25, 97]"},
                            {"put \"X\" before m.char[4]" + readBack, "[\"abX[]cd\", \"abX[]cd\", 25, 75]"},
                            {"put \"X\" into m.char[4]" + readBack, "[\"abXcd\", \"abXcd\", 25, 50]"},
                            {"delete m.char[3]" + readBack, "[\"abcd\", \"abcd\", 25, 49]"},
                            {"delete m.char[2..3]" + readBack, "[\"acd\", \"acd\", 23, 36]"},
                        });
}

// A link or a format given to one of a picture's placeholder characters is given to the picture, so that its rich
// text keeps the link. Before, the link covered half the picture and was lost from the rich text.
TEST(TextMemberChunks, AFormatGivenToHalfAPictureGoesToThePictureWhole) {
  const std::string setUp = R"(m = new(#text);m.rtf = "{\rtf1\ansi\fs40 ab{\pict\picw423\pich423\picwgoal1440)"
                            R"(\pichgoal960\wmetafile8 010009000003}cd}";n = new(#text);)";
  expectAuthored(
      setUp, {
                 {"m.char[4].hyperlink = \"L\";n.rtf = m.rtf;put [m.hyperlinks, n.hyperlinks]", "[[[3, 4]], [[3, 4]]]"},
                 {"m.char[3].fontSize = 10;put [m.char[3].fontSize, m.char[4].fontSize]", "[10, 10]"},
             });
}

// Deleting an item or a line takes the delimiter after it, or the one before the last; putting after a chunk past the
// end makes that chunk: in a text member as in a field and a string.
TEST(TextMemberChunks, DeletingAndPuttingAfterItemsAndLinesActAsOnAFieldOrAString) {
  struct Case {
    std::string text;
    std::string onMember;
    std::string onString;
    std::string shown;
  };
  const Case cases[] = {
      {"\"a,b,c\"", "m.item[2].delete()", "delete item 2 of m", "\"a,c\""},
      {"\"a,b,c\"", "m.item[3].delete()", "delete item 3 of m", "\"a,b\""},
      {"\"x/y/z\"", "the itemDelimiter = \"/\";m.item[2].delete()", "the itemDelimiter = \"/\";delete item 2 of m",
       "\"x/z\""},
      {"\"a\" & RETURN & \"b\"", "m.line[2].delete()", "delete line 2 of m", "\"a\""},
      {"\"a,b c\"", "put \"x\" after m.item[4]", "put \"x\" after item 4 of m", "\"a,b c,,x\""},
      {"\"a,b c\"", "put \"x\" after m.line[3]", "put \"x\" after line 3 of m", "\"a,b c |  | x\""},
  };
  for (const Case& test : cases) {
    expectAuthored({{"m = new(#text);m.text = " + test.text + ";" + test.onMember + ";put m.text", test.shown},
                    {"m = new(#field);m.text = " + test.text + ";" + test.onMember + ";put m.text", test.shown},
                    {"m = " + test.text + ";" + test.onString + ";put m", test.shown}});
  }
}

// A word deleted from a line or an item takes the blanks after it only up to the end of that line or item: the return
// or the delimiter stays, and the next line or item keeps to itself. A word of the whole text takes every blank after
// it, returns among them. In a text member, a field and a string alike; `%` is where a statement finds the text.
TEST(TextMemberChunks, AWordDeletedFromALineOrAnItemLeavesItsEnd) {
  struct Case {
    std::string text;
    std::string onMember;
    std::string statement;
    std::string shown;
  };
  const std::string lines = "\"one two\" & RETURN & \"three four\"";
  const Case cases[] = {
      {lines, "m.line[1].word[2].delete()", "delete word 2 of line 1 of %", "\"one  | three four\""},
      {lines, "m.line[2].word[1].delete()", "delete word 1 of line 2 of %", "\"one two | four\""},
      {lines, "m.line[2].word[2].delete()", "delete word 2 of line 2 of %", "\"one two | three \""},
      {"\"one two \" & TAB & RETURN & \"three\"", "m.line[1].word[2].delete()", "delete word 2 of line 1 of %",
       "\"one  | three\""},
      {"\"a b, c d\"", "m.item[2].word[1].delete()", "delete word 1 of item 2 of %", "\"a b, d\""},
      {"\"a b,c d\"", "m.item[1].word[2].delete()", "delete word 2 of item 1 of %", "\"a ,c d\""},
      {lines, "m.line[1].char[1..7].word[2].delete()", "delete word 2 of line 1 of %", "\"one  | three four\""},
      {lines, "m.word[2].delete()", "delete word 2 of %", "\"one three four\""},
  };
  for (const Case& test : cases) {
    const std::string field = "m = new(#field);m.text = " + test.text + ";";
    expectAuthored({{"m = new(#text);m.text = " + test.text + ";" + test.onMember + ";put m.text", test.shown},
                    {field + test.onMember + ";put m.text", test.shown},
                    {field + replacingAll(test.statement, "%", "member m.number") + ";put m.text", test.shown},
                    {"m = " + test.text + ";" + replacingAll(test.statement, "%", "m") + ";put m", test.shown}});
  }
}

// Edits and a restyle after the text was laid out keep the layouts of the lines they left alone and lay the others
// out again: the characters and lines lie where they lie in the same text laid out afresh.
// Chunks numbered below 1, ranges that end before they start and indexes that are not numbers read and change a
// text member as they do a field and a string. `m` is the member or the string; a change is put into a member's chunk,
// or into the chunk of the variable that holds the string, and the whole text is printed.
TEST(TextMemberChunks, NumbersBelowOneAndBackwardRangesActAsOnAFieldOrAString) {
  struct Case {
    std::string onMember;
    std::string onString;  // empty when it reads alike
    std::string shown;
  };
  const std::string text = "\"ab cd,ef\" & RETURN & \"gh\"";
  const std::string whole = "\"ab cd,ef | gh\"";
  const Case cases[] = {
      {"put m.char[0]", "", whole},
      {"put m.char[-1]", "", whole},
      {"put m.char[0..2]", "", whole},
      {"put m.word[0]", "", whole},
      {"put m.line[0]", "", whole},
      {"put m.item[0]", "", whole},
      {"put m.word[-2]", "", whole},
      {"put m.char[2..1]", "", "\"\""},
      {"put m.char[1..0]", "", "\"a\""},
      {"put m.word[2..1]", "", "\"cd,ef\""},
      {"put m.item[1..0]", "", "\"ab cd\""},
      {"put m.line[0].word[2]", "", "\"cd,ef\""},
      {"put m.word[2].char[0]", "", "\"cd,ef\""},
      {"put m.word[0].word.count", "", "3"},
      {"m.char[0] = \"X\";put m.text", "put \"X\" into char 0 of m;put m", "\"X\""},
      {"m.word[-1] = \"X\";put m.text", "put \"X\" into word -1 of m;put m", "\"X\""},
      {"m.char[2..1] = \"X\";put m.text", "put \"X\" into char 2 to 1 of m;put m", "\"aXb cd,ef | gh\""},
      {"m.word[1..0] = \"X\";put m.text", "put \"X\" into word 1 to 0 of m;put m", "\"X cd,ef | gh\""},
      {"m.word[0].char[1] = \"X\";put m.text", "put \"X\" into char 1 of word 0 of m;put m", "\"Xb cd,ef | gh\""},
      {"m.line[0].delete();put m.text", "delete line 0 of m;put m", "\"\""},
      {"m.char[0].delete();put m.text", "delete char 0 of m;put m", "\"\""},
      {"put \"X\" after m.item[0];put m.text", "put \"X\" after item 0 of m;put m", "\"ab cd,ef | ghX\""},
      {"put \"X\" before m.line[-1];put m.text", "put \"X\" before line -1 of m;put m", "\"Xab cd,ef | gh\""},
      {"put m.word[\"x\"]", "", "error 7"},
      {"m.char[\"2\"] = \"X\"", "put \"X\" into char \"2\" of m", "error 7"},
      {"m.word[1].char[\"x\"].fontSize = 30", "put char \"x\" of word 1 of m", "error 7"},
  };
  for (const Case& test : cases) {
    const std::string onString = test.onString.empty() ? test.onMember : test.onString;
    expectAuthored({{"m = new(#text);m.text = " + text + ";" + test.onMember, test.shown},
                    {"m = new(#field);m.text = " + text + ";" + test.onMember, test.shown},
                    {"m = " + text + ";" + onString, test.shown}});
  }
  // Hiliting a member's chunk selects it, and hiliting the member selects all of it.
  for (const std::string type : {"#text", "#field"}) {
    const std::string member = "m = new(" + type + ");m.text = " + text + ";";
    expectAuthored({{member + "m.line[2].char[1..2].hilite();put m.selection", "[9, 11]"},
                    {member + "m.char[0].hilite();put m.selection", "[0, 11]"},
                    {member + "m.selection = [2, 3];hilite member(m.number);put m.selection", "[0, 11]"},
                    {member + "m.selection = [2, 3];m.hilite();put m.selection", "[0, 11]"}});
  }
}

// A chunk of a chunk selects within it, whatever the two kinds: read, counted, changed or deleted, it acts as one
// selection of the chunk that it comes to, in a text member, a field and a string alike. `%` is the whole text.
TEST(TextMemberChunks, AChunkOfAChunkActsAsOneSelectionOfWhereItLies) {
  struct Case {
    std::string nested;
    std::string single;
    std::string shown;
  };
  const std::string text = "\"one two,three\" & RETURN & \"four five\"";
  const Case cases[] = {
      {"put m.word[2].word[1]", "put m.word[2]", "\"two,three\""},
      {"put m.char[10].char[1]", "put m.char[10]", "\"h\""},
      {"put m.item[2].item[1]", "put m.item[2]", "\"three | four five\""},
      {"put m.line[2].line[1].word[2]", "put m.line[2].word[2]", "\"five\""},
      {"put m.word[2..4].word[2]", "put m.word[3]", "\"four\""},
      {"put m.char[1..7].word[2]", "put m.char[5..7]", "\"two\""},
      {"put m.line[2].word[2].char[1..2]", "put m.char[20..21]", "\"fi\""},
      {"put m.word[2].word[0]", "put m.word[2]", "\"two,three\""},
      {"put [m.word[2].word[2], m.line[3].line[1]]", "put [m.word[9], m.line[3]]", "[\"\", \"\"]"},
      {"put [m.word[2].word[1].char.count, m.line[2].line[1].word.count]",
       "put [m.word[2].char.count, m.line[2].word.count]", "[9, 2]"},
      {"put \"X\" into m.word[2].word[1];put %", "put \"X\" into m.word[2];put %", "\"one X | four five\""},
      {"put \"X\" after m.item[2].word[1].item[1];put %", "put \"X\" after m.char[9..13];put %",
       "\"one two,threeX | four five\""},
      {"put \"X\" before m.line[2].line[1];put %", "put \"X\" before m.line[2];put %",
       "\"one two,three | Xfour five\""},
      {"put \"X\" into m.item[1].item[2];put %", "put \",X\" after m.item[1];put %", "\"one two,X,three | four five\""},
      {"put \"X\" into m.line[2].line[3];put %", "put \"X\" into m.line[4];put %",
       "\"one two,three | four five |  | X\""},
      {"put \"X\" into m.word[4].char[6];put %", "put \" X\" after m.word[4];put %", "\"one two,three | four five X\""},
      {"delete m.word[2].word[1];put %", "delete m.word[2];put %", "\"one four five\""},
      {"delete m.line[1].line[1];put %", "delete m.line[1];put %", "\"four five\""},
      {"delete m.word[3..4].char[1..4];put %", "delete m.char[15..18];put %", "\"one two,three |  five\""},
  };
  for (const Case& test : cases) {
    for (const std::string type : {"#text", "#field", ""}) {
      const std::string made = type.empty() ? "m = " + text + ";" : "m = new(" + type + ");m.text = " + text + ";";
      const std::string whole = type.empty() ? "m" : "m.text";
      expectAuthored({{made + replacingAll(test.nested, "%", whole), test.shown},
                      {made + replacingAll(test.single, "%", whole), test.shown}});
    }
  }
  // Hiliting or styling a chunk of a chunk of a member takes where it lies.
  for (const std::string type : {"#text", "#field"}) {
    const std::string member = "m = new(" + type + ");m.text = " + text + ";";
    expectAuthored({{member + "m.word[2].word[1].hilite();put m.selection", "[4, 13]"},
                    {member + "m.line[2].char[3..8].word[2].hilite();put m.selection", "[19, 22]"},
                    {member + "m.word[3].word[1].fontSize = 30;put [m.word[2].fontSize, m.line[2].word[1].fontSize]",
                     "[12, 30]"}});
  }
}

// An empty line, a whole empty text or the one after a final return, is as tall as a line of its font.
TEST(TextMemberChunks, AnEmptyLineIsAsTallAsALineOfItsFont) {
  for (const char* size : {"12", "40"}) {
    SCOPED_TRACE(size);
    expectAuthored({{std::string("m = new(#text);m.fontSize = ") + size +
                         ";m.text = \"a\";h = m.height;m.text = \"\"\n"
                         "e = [m.height, m.charPosToLoc(1).locV];m.text = \"a\" & RETURN\n"
                         "put [e = [h, h - 1], m.height = 2 * h]",
                     "[1, 1]"}});
  }
}

TEST(TextMemberChunks, EditsOfALaidOutTextPlaceItsCharactersAsALayoutAfresh) {
  expectAuthored({
      {"t = \"one two three\" & RETURN & \"four five\" & RETURN & \"six seven eight nine ten\" & RETURN & \"eleven\"\n"
       "m = new(#text);m.text = t;m.width = 120;h = m.height;p = m.charPosToLoc(30)\n"
       "m.char[5] = \"T\";m.line[3].fontSize = 30;m.char[15] = \"F\";m.char[56] = \"E\"\n"
       "a = [m.height, m.charPosToLoc(3), m.charPosToLoc(20), m.charPosToLoc(40), m.charPosToLoc(55)]\n"
       "n = new(#text);n.rtf = m.rtf;n.width = 120\n"
       "b = [n.height, n.charPosToLoc(3), n.charPosToLoc(20), n.charPosToLoc(40), n.charPosToLoc(55)]\n"
       "put [a = b, m.height > h + 50, m.text = n.text]",
       "[1, 1, 1]"},
      // A text of many blocks: an edit that puts back the same character, one that changes it, a restyle and
      // lines put in, each after the text was measured; places before, at and well after them, against the same
      // document laid out afresh at another width and back (its blocks are as they were).
      {"t = \"\"\nrepeat with i = 1 to 300\nput \"Line\" && i && \"of the text\" & TAB & \"end  \" & RETURN after t\n"
       "end repeat\nm = new(#text);m.text = t;m.width = 200;h = m.height\n"
       "m.char[6000] = m.char[6000];m.char[6001] = \"Q\";m.word[1200].fontStyle = [#bold];m.line[150] = \"short\"\n"
       "m.char[7000] = RETURN\n"
       "a = [m.height, m.charPosToLoc(6001), m.charPosToLoc(9500), m.linePosToLocV(250), m.charPosToLoc(100)]\n"
       "a.add(m.locToCharPos(point(30, m.linePosToLocV(280) + 2)))\n"
       "m.width = 201;m.width = 200\n"
       "b = [m.height, m.charPosToLoc(6001), m.charPosToLoc(9500), m.linePosToLocV(250), m.charPosToLoc(100)]\n"
       "b.add(m.locToCharPos(point(30, m.linePosToLocV(280) + 2)))\n"
       "put [a = b, m.line.count, a[4] > 3000]",
       "[1, 302, 1]"},
  });
}

// A box that grows to its text grows as lines are put in, and so never scrolls: the member reads and draws as the
// same text given at once.
TEST(TextMemberChunks, LinesPutIntoATextThatGrowsLeaveItUnscrolled) {
  expectAuthored({
      {"m = new(#text);m.width = 160\nm.text = \"one two three four\" & RETURN & \"five six seven eight nine ten "
       "eleven "
       "twelve\" & RETURN & \"short\" & RETURN & \"short\" & RETURN & \"the last line, which wraps at the width\"\n"
       "h = m.height;put \"x\" & RETURN before m.line[5];put \"y\" & RETURN after m.line[6]\n"
       "n = new(#text);n.width = 160;n.text = m.text\n"
       "a = [m.scrollTop, m.height, m.linePosToLocV(1), m.charPosToLoc(60), m.locToCharPos(point(5, 20))]\n"
       "b = [n.scrollTop, n.height, n.linePosToLocV(1), n.charPosToLoc(60), n.locToCharPos(point(5, 20))]\n"
       "i = m.image;j = n.image;d = 0\nrepeat with y = 0 to j.height - 1\nrepeat with x = 0 to j.width - 1\n"
       "if i.getPixel(x, y) <> j.getPixel(x, y) then d = d + 1\nend repeat\nend repeat\n"
       "put [a = b, a[1], a[2] > h, i.height = j.height, d]",
       "[1, 0, 1, 1, 0]"},
  });
}

// A run of edits read straight after: every place, line and height is that of a member given the final text at
// once, and the selection follows the last edit.
TEST(TextMemberChunks, ReadAfterARunOfEditsAsAfterTheFinalTextAtOnce) {
  const std::string reads =
      "[%.height, %.rect, %.charPosToLoc(1), %.charPosToLoc(2490), %.charPosToLoc(5400), %.linePosToLocV(90), "
      "%.linePosToLocV(190), %.locToCharPos(point(60, 1500)), %.line.count, %.scrollTop, %.image.rect, "
      "%.image.getPixel(30, %.linePosToLocV(40) + 6)]";
  const auto of = [&](const char* name) { return replacingAll(reads, "%", name); };
  expectAuthored({
      {"t = \"\"\nrepeat with i = 1 to 200\nput \"Line\" && i && \"of the text\" & RETURN after t\nend repeat\n"
       "m = new(#text);m.text = t;m.width = 150;h = m.height\n"
       "repeat with i = 1 to 60\nm.char[2400 + i] = \"w\"\nend repeat\n"
       "repeat with i = 1 to 20\nm.char[5300 - i * 40] = RETURN & \"new\"\nend repeat\n"
       "m.word[30].delete();m.char[1] = \"Q\"\n"
       "a = " +
           of("m") + "\ns = m.selection\nn = new(#text);n.text = m.text;n.width = 150\nb = " + of("n") +
           "\n"
           "put [a = b, s, m.height > h]",
       "[1, [1, 1], 1]"},
  });
}

// A delimiter beyond ASCII is one whole character of several bytes wherever items are found: in variables, string
// chunks, fields and text members alike.
TEST(TextMemberChunks, ItemsSplitAtAWholeCharacterOfSeveralBytes) {
  const std::string field = "f = new(#field);f.text = \"aéb€éc\";n = f.number;";
  const std::string text = "m = new(#text);m.text = \"aéb€éc\";";
  expectAuthored(
      "the itemDelimiter = \"é\";",
      {
          {"put the itemDelimiter;the itemDelimiter = \"€x\";put the itemDelimiter", "\"é\" | \"€\""},
          {"s = \"aéb€éc\";put [item 2 of s, the number of items in s, the last item of s]", "[\"b€\", 3, \"c\"]"},
          {"put [\"aébéc\".item[3], \"aébéc\".item.count]", "[\"c\", 3]"},
          {"s = \"aébéc\";put \"XY\" into item 2 of s;put s", "\"aéXYéc\""},
          {"s = \"aébéc\";delete item 2 of s;put s;delete the last item of s;put s", "\"aéc\" | \"a\""},
          {"s = \"a\";put \"x\" into item 3 of s;put s", "\"aééx\""},
          {field + "put \"XY\" into item 2 of field n;put [f.text, the number of items in field n]", "[\"aéXYéc\", 3]"},
          {field + "delete item 3 of field n;put f.text;put \"z\" into item 3 of field n;put f.text",
           "\"aéb€\" | \"aéb€éz\""},
          {field + "hilite item 2 of field n;put f.selection;f.item[3].delete();put f.text", "[2, 4] | \"aéb€\""},
          {text + "put [m.item.count, m.item[2]];m.item[2].hilite();put m.selection", "[3, \"b€\"] | [2, 4]"},
          {text + "m.item[5] = \"x\";put m.text", "\"aéb€écééx\""},
      });
  // Only the first character of a longer text is kept, as for a one-byte delimiter.
  expectAuthored({
      {"the itemDelimiter = \"/x\";s = \"a/bé/c\";put [the itemDelimiter, item 2 of s, the number of items in s]",
       "[\"/\", \"bé\", 3]"},
  });
}

// With no item delimiter the whole text is one item of a text member, as of a field: the first item is all of it, a
// later one is empty at its end, and a put into one adds the words there.
TEST(TextMemberChunks, WithNoItemDelimiterTheWholeTextIsOneItem) {
  const std::string field = "f = new(#field);f.text = \"a/b\";n = f.number;";
  const std::string text = "m = new(#text);m.text = \"a/b\";";
  expectAuthored("the itemDelimiter = \"\";",
                 {
                     {field + "put [item 1 of field n, item 2 of field n]", "[\"a/b\", \"\"]"},
                     {text + "put [m.item[1], m.item[2], m.item.count]", "[\"a/b\", \"\", 1]"},
                     {field + "put \"x\" into item 2 of field n;put f.text", "\"a/bx\""},
                     {text + "m.item[2] = \"x\";put m.text", "\"a/bx\""},
                     {text + "m.item[1].delete();put m.text", "\"\""},
                 });
}

// An index after a property that is no chunk takes the item of the property's value, however many indexes follow it,
// in a text member and a field, in Ormel and in JavaScript, in a movie that plays. Only the kinds of chunk narrow the
// text; a property that the member lacks is still not found.
TEST(TextMemberChunks, AnIndexAfterAPropertyThatIsNoChunkTakesAnItemOfItsValue) {
  TestBundle bundle;
  EXPECT_EQ(authorFrameMovie(bundle, R"(
    m = new(#text)
    m.name = "t"
    m.html = "<html><body><a href=x.html>one</a> and <a href=y.html>two</a></body></html>"
    f = new(#field)
    f.name = "f"
    f.text = "a b"
    s = new(#script)
    s.scriptType = #movie
    s.scriptSyntax = #javascript
    s.scriptText = kScript)",
                             "",
                             {{"kMovie",
                               "on startMovie\n  m = member(\"t\")\n  f = member(\"f\")\n"
                               "  put m.hyperlinks[2][1], member(1).hyperlinks[1][2], m.hyperlinks[2].count\n"
                               "  put m.hyperlinks[1][2] + 1, m.word[3].hyperlinks[1][1], m.word[3].char[2]\n"
                               "  put f.rect[3], f.rect[3] + 1, f.word[2].char[1], f.line[1]\n"
                               "  put m.rect[3].ilk, m.rect[3][1], m.regPoint[1][1], f.rect[3][1]\n"
                               "  put js(m, f)\n  put m.nosuch[1][1]\nend"},
                              {"kScript",
                               "function js(m, f) { return [m.hyperlinks[2][1], m.hyperlinks[1][2], "
                               "f.rect[3], f.getPropRef('word', 2).getProp('char', 1)].join(' ') }"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  EXPECT_EQ(player.output(),
            "9 3 2\n4 9 \"w\"\n200 201 \"b\" \"a b\"\n#integer VOID VOID VOID\n\"9 3 200 b\"\nerror 55");
}

}  // namespace
}  // namespace ruvi
