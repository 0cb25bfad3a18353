// Rich text as word processors and converters write it, imported into a text member by a script and exported again,
// the export also read by another program. What each document should read as is what it says, word for word.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "platform/window/window.h"
#include "shell/engine.h"
#include "support/headless_player.h"
#include "support/page_tables.h"
#include "support/temp_folder.h"

namespace ruvi {
namespace {

// Imports the file into a new member, then runs `statements` on it as `m`; answers what they print.
std::string imported(AuthoringSession& session, const std::string& file, std::string_view statements) {
  return session.run(
      fmt::format("m = new(#text)\nif m.importFileInto(\"{}\") <> 1 then put \"not imported\"\n{}", file, statements));
}

std::string repeated(std::string_view piece, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += piece;
  return all;
}

struct TextCase {
  const char* source;
  const char* text;  // what the member's text reads, its returns as line ends
};

// Each source is the body of a file that word processors write; what it says is the member's text.
void expectTexts(std::initializer_list<TextCase> cases) {
  TempFolder folder;
  AuthoringSession session;
  for (const TextCase& test : cases) {
    folder.write("case.rtf", test.source);
    EXPECT_EQ(imported(session, folder / "case.rtf", "put m.text"), fmt::format("\"{}\"", test.text)) << test.source;
  }
}

TEST(RtfDocuments, ReadTheirText) {
  expectTexts({
      // A style sheet holds character and table styles in groups marked as skippable.
      {R"({\rtf1\ansi{\stylesheet{ Normal;}{\*\cs10 \additive Default Paragraph Font;}{\s1\b Heading;}}hello})",
       "hello"},
      {R"({\rtf1{\stylesheet{\*\cs10{\*\x deep}\additive A;}{\*\ts11\tsrowd B;}}one {\b two}\par})", "one two\n"},
      // A section's end ends a paragraph too, as the word processor ends the last paragraph of each section.
      {R"({\rtf1\ansi {one}{\sect }\sectd {two\par}})", "one\ntwo\n"},
      // A column's break, in text that a word processor sets in columns, keeps the words on either side apart as a
      // page's break does. Before, it was passed over and the two words ran into one.
      {R"({\rtf1\ansi\sectd\sbknone\cols2\colsx708\linex0 \pard\plain left\column right\page end\par})",
       "left\fright\fend\n"},
      // A text box whose last words, left open, stand in a table of its own ends once. Before, the reading never ended.
      {R"({\rtf1\ansi Before {\shp{\*\shpinst{\shptxt \trowd\cellx2000\pard\intbl In box\cell\row\pard\intbl Open}}}after.\par})",
       "Before \nIn box\nOpen\nafter.\n"},
      // A text box in a table's cell is lines of its cell, and one in a footnote lines of the footnote, as word
      // processors show them. Before, both were passed over and their words lost.
      {R"({\rtf1\ansi\trowd\cellx3000\cellx6000\pard\intbl One {\shp{\*\shpinst{\sp{\sn shapeType}{\sv 202}})"
       R"({\shptxt \pard\plain Boxed\par}}{\shprslt{\*\do\dobxcolumn\dptxbx{\dptxbxtext\pard\plain Boxed\par}}}} two)"
       R"(\cell {\shp{\*\shpinst{\shptxt \pard Open}}}\cell\row\pard After\par})",
       "One \nBoxed\n two\tOpen\nAfter\n"},
      {R"({\rtf1\ansi\trowd\cellx3000\cellx6000\pard\intbl One {\shp{\*\shpinst{\shptxt \trowd\cellx2000\pard\intbl)"
       R"( In box\cell\row\pard\intbl Open}}}two\cell Three\cell\row\pard After\par})",
       "One \nIn box\nOpen\ntwo\tThree\nAfter\n"},
      {R"({\rtf1\ansi Text{\super\chftn}{\footnote\pard\plain{\super\chftn} Note {\shp{\*\shpinst{\shptxt \pard)"
       R"(\plain In the box\par}}}end.}\par Next\par})",
       "Text1\nNext\n1 Note \nIn the box\nend.\n"},
      {R"({\rtf1\ansi Para\par{\footnote\pard\plain Note {\shp{\*\shpinst{\shptxt \pard\plain In box\par}}}end.}Next\par})",
       "Para\nNext\nNote \nIn box\nend.\n"},
      // A picture in a footnote, whose words follow the text as plain words, leaves no mark there. Before, it read as
      // the two characters that hold a picture's place in the text, "[]".
      {R"({\rtf1\ansi Text{\super\chftn}{\footnote\pard\plain{\super\chftn} See {\*\shppict{\pict\pngblip\picwgoal300)"
       R"(\pichgoal150 89504e47}}{\nonshppict{\pict\wmetafile8 0100}}this.}\par Next\par})",
       "Text1\nNext\n1 See this.\n"},
      // A drawn title's words are its shape's property, read as a text box's; the picture of it that the shape shows
      // to other readers is no second copy. Before, the words were lost and the picture stood in their place.
      {R"({\rtf1\ansi Before {\shp{\*\shpinst{\sp{\sn shapeType}{\sv 136}}{\sp{\sn gtextUNICODE}{\sv Caf\'e9 {\\})"
       R"(\u8364\'3f\'0d\'0a\u-10179\'3f\u-8704\'3f}}{\sp{\sn gtextFont}{\sv Arial Black}}}{\shprslt{\pict\picwgoal2880)"
       R"(\pichgoal1440\wmetafile8 0100}}}after.\par})",
       "Before \nCaf\u00E9 \\\u20AC\n\U0001F600\nafter.\n"},
      // A SYMBOL field whose writer left its result to be worked out is the character its instruction names, in the
      // symbol font's own encoding; one with a result reads it once. Before, the bullets of such lists were lost.
      {R"({\rtf1\ansi{\fonttbl{\f0 Times New Roman;}{\f3\fcharset2 Symbol;}}{\field{\*\fldinst SYMBOL 183 \\f "Symbol")"
       R"( \\s 10}{\fldrslt\f3\fs20}}\tab One\par{\field{\*\fldinst SYMBOL 0xB7 \\f Symbol}{\fldrslt\f3 \'b7}}\tab Two\par)"
       R"({\field\flddirty{\*\fldinst SYMBOL 252 \\f Wingdings \\s 12}}Three\par{\field{\*\fldinst {SYMBOL 8594 \\u}})"
       R"({\fldrslt }} Four\par})",
       "\u2022\tOne\n\u2022\tTwo\n\u2713Three\n\u2192 Four\n"},
      {R"({\rtf1\ansi{\fonttbl{\f0 Times;}{\f3\fcharset2 Symbol;}}Text{\super\chftn}{\footnote{\super\chftn} A )"
       R"({\field{\*\fldinst SYMBOL 183 \\f "Symbol"}{\fldrslt\f3 \'b7}} B {\field{\*\fldinst SYMBOL 183 \\f "Symbol"})"
       R"({\fldrslt }} C}\par})",
       "Text1\n1 A \u2022 B \u2022 C\n"},
      // The tables of lists and of their overrides hold no text, with the star or without it, also where an override
      // gives a level's format whole. Before, their level texts and names read as words before the document's.
      {R"({\rtf1\ansi{\listtable{\list\listtemplateid1{\listlevel\levelnfc0{\leveltext\'02\'00.;}{\levelnumbers\'01;})"
       R"(\fi-360\li720}{\listname Steps;}\listid5}}{\listoverridetable{\listoverride\listid5\listoverridecount1)"
       R"({\lfolevel\listoverrideformat{\listlevel\levelnfc4{\leveltext\'02\'00);}{\levelnumbers\'01;}}}\ls1}})"
       R"(\pard\ls1{\listtext a)\tab}Item\par})",
       "a)\tItem\n"},
      // The symbol font has an encoding of its own, in which list bullets are written.
      {R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1\fcharset2 Symbol;}}\f0 {\f1 a\'b3b p\'b7} a})",
       "\u03B1\u2265\u03B2 \u03C0\u2022 a"},
      // A word processor writes the same characters as the font's private codes, U+F020 on.
      {R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1\fcharset2 Symbol;}}\f0 {\f1\uc1\u-3913\'b7 \u61537?\u-3917?} a})",
       "\u2022 \u03B1\u2265 a"},
      // The bullets of a word processor's lists in Wingdings are the signs they show; its other pictures keep their
      // bytes.
      {R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f10\fnil\fcharset2 Wingdings;}}\f0{\listtext\pard\plain\f10 \'a7\tab}One)"
       R"(\par{\listtext\pard\plain\f10 \'d8\tab}Two\par{\f10 v\u-3929 ?J}\par})",
       "\u25AA\tOne\n\u27A2\tTwo\n\u2756\u25AAJ\n"},
      // Bytes written one after the other are each a sign of their own, those the table lacks beside them too.
      {R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f10\fnil\fcharset2 Wingdings;}}{\f10 \'a7\'4a\'d8}\par})",
       "\u25AAJ\u27A2\n"},
      // A font table may give a font's code page instead of its character set.
      {R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fnil\cpg1251 Arial;}{\f1\fcharset238 Arial CE;}}\f0 \'cf\'f0 {\f1 \'b9\'e8}\par})",
       "\u041F\u0440 \u0105\u010D\n"},
      // A Japanese word processor writes the second byte of a character as it stands where it is printable, and as
      // a control symbol where it is a brace or a backslash.
      {R"({\rtf1\ansi\ansicpg932{\fonttbl{\f0\fcharset128 MS Gothic;}}\f0 \'83e\'83L\'83X\'83g \'83\\\'93\'fa\'96\{\par})",
       "\u30C6\u30AD\u30B9\u30C8 \u30BD\u65E5\u672C\n"},
      // Quotes, dashes and bullets are the characters they name whatever code page the letters are in.
      {R"({\rtf1\ansi\ansicpg932{\fonttbl{\f0\fcharset128 MS Mincho;}}\f0 \ldblquote\'93\'fa\rdblquote\lquote a\rquote )"
       R"(\bullet\emdash\endash\par})",
       "\u201C\u65E5\u201D\u2018a\u2019\u2022\u2014\u2013\n"},
      // A document's code page may have a number past the short numbers of other words, as UTF-8's and GB18030's.
      {R"({\rtf1\ansi\ansicpg65001{\fonttbl{\f0\fswiss Arial;}}\f0 caf\'c3\'a9 \'e2\'82\'ac\par})",
       "caf\u00E9 \u20AC\n"},
      {R"({\rtf1\ansi\ansicpg54936{\fonttbl{\f0\fnil SimSun;}}\f0 \'d6\'d0\'81\'30\'81\'30\par})", "\u4E2D\u0080\n"},
      // A document written in a PC's character set.
      {R"({\rtf1\pc{\fonttbl{\f0 Courier;}}\f0 caf\'82 \'9c\par})", "caf\u00E9 \u00A3\n"},
      {R"({\rtf1\pca{\fonttbl{\f0 Courier;}}\f0 caf\'82 \'d5\par})", "caf\u00E9 \u0131\n"},
      // Footnotes, as a converter and a word processor write them, keep their words after the text, each a paragraph
      // that its number begins, and their numbers stand where they are marked.
      {R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\pard \ql \f0 \sa180 Text too.{\super\chftn}{\*\footnote\chftn\~\plain\pard )"
       R"({\pard \ql \f0 \sa180 The footnote text.\par}}\par}})",
       "Text too.1\n1\u00A0The footnote text.\n"},
      {R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\pard\li720\f0 One{\super\chftn}{\footnote\pard\plain {\super\chftn} First)"
       R"(\par note.} two.\par\pard Next{\super\chftn}{\*\footnote\pard {\super\chftn} Second.}\par})",
       "One1 two.\nNext2\n1 First\nnote.\n2 Second.\n"},
      // A footnote marked with a sign of its own keeps it and takes no number; one without a mark in it takes the
      // number that marked it in the text.
      {R"({\rtf1\ansi A{\super *}{\footnote\pard {\super *} Starred.} B{\super\chftn}{\footnote\pard Plain.})"
       R"( C{\super\chftn}{\footnote\pard {\super\chftn} Numbered.}\par})",
       "A* B1 C2\n* Starred.\n1 Plain.\n2 Numbered.\n"},
      // A footnote within a footnote keeps its words in the one around it.
      {R"({\rtf1\ansi A{\super\chftn}{\footnote\pard Outer {\footnote inner} end.}\par})", "A1\n1 Outer inner end.\n"},
      // A tab character in the source is a tab, as a text editor writes one after each list mark and between words;
      // in a cell it keeps the words apart as a tab word does. Before, it was dropped as a line end is, so the mark
      // ran into the item's words.
      {"{\\rtf1\\ansi {\\listtext\t\\uc0\\u8226 \t}Call Anna\\par a\tb\\par"
       "\\trowd\\cellx1000\\cellx2000\\intbl c\td\\cell e\\cell\\row}",
       "\t\u2022\tCall Anna\na\tb\nc d\te\n"},
      // A word processor writes a space a quarter of an em wide as a word of its own, which keeps its words apart.
      {R"({\rtf1\ansi 9\qmspace kg\par})", "9\u2005kg\n"},
      // Marks of direction and joiners choose how the letters beside them are set.
      {R"({\rtf1\ansi a\ltrmark b\rtlmark c\zwj d\zwnj e\par})", "a\u200Eb\u200Fc\u200Dd\u200Ce\n"},
  });
}

std::string document(std::string_view name) { return std::string(RUVI_TEXT_DOCUMENTS "/") + std::string(name); }

// A document ends with the brace that closes its outermost group: the NUL and line end that some programs write
// after it, or anything else there, add no text, and the footnotes still follow the text. Before, a NUL there read
// as a blank at the text's end, and words after the brace were joined to its last word.
TEST(RtfDocuments, NothingAfterTheDocumentsLastBraceIsText) {
  using namespace std::string_literals;
  const std::pair<std::string, const char*> cases[] = {
      {"{\\rtf1\\ansi Last words.\\par}\r\n\0"s, "\"Last words.\n\""},
      {"{\\rtf1\\ansi Last words.}\0"s, "\"Last words.\""},
      {"{\\rtf1\\ansi Last words.}\r\nmore", "\"Last words.\""},
      {"{\\rtf1\\ansi Last words.}}", "\"Last words.\""},
      {"{\\rtf1\\ansi Text{\\super\\chftn}{\\*\\footnote\\pard{\\super\\chftn} Note.\\par}.\\par}\0"s,
       "\"Text1.\n1 Note.\n\""},
  };
  TempFolder folder;
  AuthoringSession session;
  for (const auto& [source, text] : cases) {
    folder.write("case.rtf", source);
    EXPECT_EQ(imported(session, folder / "case.rtf", "put m.text"), text) << source;
  }
}

// The footnotes after the text read as their own words give them, in the document's plain font and size, at the left,
// whatever the text ends in: a centred heading, with its paragraph's end or without, a code block in another font, a
// bold paragraph. Before, they took the look of the paragraph that ends the text, so a converter's notes after its
// last code block were drawn as code, and after a heading as large, centred words.
TEST(RtfDocuments, FootnotesAfterTheTextReadInPlainWords) {
  const std::string note =
      R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Helvetica;}{\f1\fmodern Courier;}}{\pard\f0 Text.{\super\chftn})"
      R"({\*\footnote\chftn\~\plain\pard {\pard\ql\f0 The note.\par}}\par})";
  const std::pair<const char*, const char*> cases[] = {
      {R"({\pard\qc\fs48 Big\par}})", "[\"Big\", \"Helvetica\", [#plain], 24, #center]"},
      {R"({\pard\f1 code\par}})", "[\"code\", \"Courier\", [#plain], 12, #left]"},
      {R"(\pard\qc\fs48 Big})", "[\"Big\", \"Helvetica\", [#plain], 24, #center]"},
      {R"(\pard\f1\b\fs20 code\par})", "[\"code\", \"Courier\", [#bold], 10, #left]"},
  };
  TempFolder folder;
  AuthoringSession session;
  for (const auto& [ending, last] : cases) {
    folder.write("case.rtf", note + ending);
    EXPECT_EQ(
        imported(session, folder / "case.rtf",
                 "repeat with i = 2 to 3\n  put [m.paragraph[i].text, m.paragraph[i].font, m.paragraph[i].fontStyle, "
                 "m.paragraph[i].fontSize, m.paragraph[i].alignment]\nend repeat"),
        fmt::format("{}\n[\"1\u00A0The note.\", \"Helvetica\", [#plain], 12, #left]", last))
        << ending;
  }
}

// The words of the member's text, each with its style and size.
constexpr std::string_view kStyledWords = R"(
s = ""
repeat with i = 1 to m.word.count
  w = m.word[i]
  s = s & w & " " & m.word[i].fontStyle & m.word[i].fontSize & RETURN
end repeat
put s)";

// A letter of the system's small word processor, which ends an underline with "ulnone", a raised or lowered text with
// "nosupersub", and writes its bullets in old-style numbering groups.
TEST(RtfDocuments, ReadALetterAsItsWordProcessorWroteIt) {
  AuthoringSession session;
  const std::string letter = document("wordpad-letter.rtf");
  EXPECT_EQ(imported(session, letter, "put m.text"),
            "\"Dear Ms.\u00A0Smith,\n"
            "Thank you for your letter of 3\u00A0March. I have underlined the parts that matter and marked the urgent "
            "ones.\n"
            "Water is H2O and the area is 5\u00A0m2.\n"
            "\u2022\tFirst point\n\u2022\tSecond point\n"
            "Yours sincerely,\n"
            "J.\u2003Doe\u2002(non\u2011breaking)\n\"");
  // The spaces within "Ms. Smith", "3 March" and "5 m2" are non-breaking ones, and the last word holds an em space,
  // an en space and a non-breaking hyphen.
  EXPECT_EQ(imported(session, letter, kStyledWords), R"("Dear [#plain]11
Ms. Smith, [#plain]11
Thank [#plain]11
you [#plain]11
for [#plain]11
your [#plain]11
letter [#plain]11
of [#plain]11
3 March. [#bold]11
I [#plain]11
have [#plain]11
underlined [#underline]11
the [#plain]11
parts [#plain]11
that [#plain]11
matter [#italic]11
and [#plain]11
marked [#plain]11
the [#plain]11
urgent [#plain]11
ones. [#plain]11
Water [#plain]11
is [#plain]11
H2O [#plain]11
and [#plain]11
the [#plain]11
area [#plain]11
is [#plain]11
5 m2. [#plain]11
• [#plain]11
First [#plain]11
point [#plain]11
• [#plain]11
Second [#plain]11
point [#plain]11
Yours [#plain]11
sincerely, [#plain]11
J. Doe (non‑breaking) [#plain]11
 [#plain]11
")");
  // Only the 2s are lowered and raised, to three quarters of the size.
  EXPECT_EQ(imported(session, letter,
                     "put [m.word[24].char[2].fontStyle = [#subscript], m.word[24].char[2].fontSize, "
                     "m.word[24].char[3].fontStyle, m.word[24].char[3].fontSize]\n"
                     "put [m.word[29].char[4].fontStyle = [#superscript], m.word[29].char[4].fontSize, "
                     "m.word[29].char[5].fontSize]\n"
                     "put [m.paragraph[4].leftIndent, m.paragraph[4].firstIndent, m.paragraph[6].leftIndent]"),
            "[1, 8, [#plain], 11]\n[1, 8, 11]\n[36, -18, 0]");
}

// A report of the big word processor: a style sheet with character and table styles, a heading, a list whose marks
// are in groups of their own that reset the paragraph, a hyperlink field, a table with a tab in a cell, and a picture.
TEST(RtfDocuments, ReadAReportAsItsWordProcessorWroteIt) {
  AuthoringSession session;
  const std::string report = document("word-report.rtf");
  EXPECT_EQ(imported(session, report, "put m.text"),
            "\"Quarterly report\n"
            "Sales rose by twelve percent, as the figures show. See the full report.\n"
            "\u2022\tNorth\n\u2022\tSouth\n\n"
            "Region\tUnits\nNorth East\t1200\n"
            "[] Chart above.\n\"");
  EXPECT_EQ(imported(session, report,
                     "put [m.word[1].fontSize, m.word[3].fontSize, m.word[6].fontStyle, m.word[10].fontStyle]\n"
                     "put [m.word[14].hyperlink, m.word[15].hyperlink, m.word[13].hyperlink]\n"
                     "repeat with i = 2 to 5\n"
                     "  put [m.paragraph[i].leftIndent, m.paragraph[i].firstIndent]\n"
                     "end repeat\n"
                     "put [m.paragraph[2].bottomSpacing, m.paragraph[6].bottomSpacing, m.paragraph[7].bottomSpacing]"),
            "[16, 11, [#bold], [#italic]]\n"
            "[\"https://example.com/report\", \"https://example.com/report\", \"\"]\n"
            "[0, 0]\n[36, -18]\n[36, -18]\n[0, 0]\n"
            // The normal paragraph's space after it keeps paragraphs apart but not the rows of a table.
            "[8, 0, 0]");
}

// The converter writes every cell's paragraphs in groups of their own, each closed by its paragraph's end, and a tab
// after each bullet: the paragraphs are the cell's lines, with no line after the last, and a tab keeps its words
// apart.
TEST(RtfDocuments, ReadTheCellsOfAConvertersTable) {
  AuthoringSession session;
  EXPECT_EQ(imported(session, document("pandoc-table.rtf"), "put m.text"),
            "\"Introduction with a link and bold text.\n"
            "Section\tPages\n"
            "\u2022 Home\n\u2022 Intro\tFirst line\nsecond line\n"
            "Notes\ttwo\u00A0\u00A0three\n\n"
            "1.\tfirst\n2.\tsecond\n\"");
  expectTexts({
      {R"({\rtf1\ansi\trowd\cellx2000\cellx4000\pard\intbl one\cell two\tab three\cell\row\pard after\par})",
       "one\ttwo three\nafter\n"},
      // A table of one column has lines in its cells too.
      {R"({\rtf1\ansi\trowd\cellx2000\pard\intbl one\par two\par\cell\row})", "one\ntwo\n"},
  });
}

// A table within a cell whose rows are each defined before their cells, at their level, and ended by the row word
// alone, as some writers lay them out.
constexpr const char* kRowsDefinedFirst =
    R"({\rtf1\ansi\itap1\trowd\cellx3000\cellx6000\pard\intbl\itap1 outer\cell\pard\intbl\itap1 top\line)"
    R"(\itap2\trowd\cellx1000\cellx2500\pard\intbl\itap2 in1\nestcell\pard\intbl\itap2 in2\nestcell\lastrow\nestrow)"
    R"(\itap2\trowd\cellx1000\pard\intbl\itap2 in3\nestcell\lastrow\nestrow\pard\intbl\itap1 \cell\lastrow\row)"
    R"(\pard after})";

// Cells merged across, as word processors write a heading over two columns (\clmgf, then \clmrg for each cell it
// takes in), are one cell as wide as they, whose words are those of the first: the row reads "Wide", "Third", its
// cell drawn over both columns with no line between them, and the page and the rich text written from it give one cell
// as wide as the two. Before, the merged cell stood as a cell of its own, drawn with a line between the two, and its
// words stood apart from the cell's.
TEST(RtfDocuments, CellsMergedAcrossAreOneCell) {
  TempFolder folder;
  folder.write("merged.rtf",
               R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0)"
               R"(\trowd\clmgf\cellx2000\clmrg\cellx4000\cellx6000)"
               R"(\pard\intbl Wide\cell\cell Third\cell\row)"
               R"(\trowd\cellx2000\cellx4000\cellx6000\pard\intbl A\cell B\cell C\cell\row\pard After\par})");
  AuthoringSession session;
  // The grey lines between the cells at 100 points, in the first row and the second.
  constexpr std::string_view kLinesBetween = R"(img = m.image
lines = []
repeat with y in [5, 28]
  n = 0
  repeat with x = 95 to 104
    if img.getPixel(x, y) = rgb(128, 128, 128) then n = n + 1
  end repeat
  lines.add(n)
end repeat
put lines)";
  EXPECT_EQ(imported(session, folder / "merged.rtf",
                     std::string("put m.text\nput m.html contains \"<td colspan=2 width=200>\"\n"
                                 "r = m.rtf\nput [r contains \"Wide\\cell Third\\cell\", "
                                 "offset(\"\\cellx2000\", r) > offset(\"Wide\", r)]\n") +
                         std::string(kLinesBetween)),
            "\"Wide\tThird\nA\tB\tC\nAfter\n\"\n1\n[1, 1]\n[0, 2]");
  // The words of a merged cell are a line of the cell it is merged into, as a paragraph of it.
  expectTexts({{R"({\rtf1\ansi\trowd\clmgf\cellx2000\clmrg\cellx4000\cellx6000\pard\intbl a\cell b\cell c\cell\row)"
                R"(\trowd\clmgf\cellx2000\clmrg\cellx4000\clmrg\cellx6000\pard\intbl x\par y\cell\cell\cell\row})",
                "a\nb\tc\nx\ny\n"}});
}

// A character style of the style sheet (\cs) gives its words its look, as a word processor shows them, where the
// words name only the style: bold, italic and blue; another font and size; a style under words that take its bold
// away again; a style in a heading, which keeps the heading's size. The look reads back from the export too, where
// the style sheet keeps only the paragraph styles. Before, words that named only a character style read plain.
TEST(RtfDocuments, WordsOfACharacterStyleTakeItsLook) {
  TempFolder folder;
  folder.write(
      "styles.rtf",
      R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}{\f1 Courier New;}}{\colortbl;\red0\green0\blue255;})"
      R"({\stylesheet{\s0\fs24 Normal;}{\*\cs10 \additive Default Paragraph Font;})"
      R"({\*\cs15 \additive \b\i\cf1 Strong Blue;}{\*\cs16 \additive \f1\fs32 Code;}{\s1\fs40 Heading;}})"
      R"(\pard\plain\fs24 plain {\cs15 styled} {\cs16 code} {\cs15\b0 unbold}\par\pard\s1 Head {\cs15 word}})");
  constexpr std::string_view kLooks = R"(repeat with t in [m, n]
  repeat with w = 1 to t.word.count
    put [t.word[w], t.word[w].fontStyle, t.word[w].color, t.word[w].font, t.word[w].fontSize]
  end repeat
end repeat
put m.rtf contains "Strong")";
  AuthoringSession session;
  const std::string looks = R"(["plain", [#plain], rgb(0, 0, 0), "Arial", 12]
["styled", [#bold, #italic], rgb(0, 0, 255), "Arial", 12]
["code", [#plain], rgb(0, 0, 0), "Courier New", 16]
["unbold", [#italic], rgb(0, 0, 255), "Arial", 12]
["Head", [#plain], rgb(0, 0, 0), "Arial", 20]
["word", [#bold, #italic], rgb(0, 0, 255), "Arial", 20]
)";
  EXPECT_EQ(imported(session, folder / "styles.rtf", "n = new(#text)\nn.rtf = m.rtf\n" + std::string(kLooks)),
            looks + looks + "0");
}

// Cells merged down a column, as word processors write a cell over rows (\clvmgf, then \clvmrg in each row below),
// stay a cell of each row, the words in the first, but are drawn as one: no line between the first and the one
// merged into it, where the column beside them keeps its lines, and the export writes the cells without those sides:
// of the eight cells, six with a top and seven with a bottom.
// Of three rows merged, the line between the second and the third is that of the second's bottom alone. Before, each
// merged cell was drawn as a cell of its own, boxed, with a line between it and the cell above.
TEST(RtfDocuments, CellsMergedDownAreDrawnAsOne) {
  TempFolder folder;
  folder.write("merged.rtf", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0)"
                             R"(\trowd\clvmgf\cellx2000\cellx4000\pard\intbl Tall\cell One\cell\row)"
                             R"(\trowd\clvmrg\cellx2000\cellx4000\pard\intbl\cell Two\cell\row)"
                             R"(\trowd\clvmrg\cellx2000\cellx4000\pard\intbl\cell Three\cell\row)"
                             R"(\trowd\cellx2000\cellx4000\pard\intbl A\cell B\cell\row\pard After\par})");
  AuthoringSession session;
  // The rows of the grey lines across the first column, and across the second.
  constexpr std::string_view kLinesAcross = R"(img = m.image
repeat with x in [50, 150]
  ys = []
  repeat with y = 0 to 90
    if img.getPixel(x, y) = rgb(128, 128, 128) then ys.add(y)
  end repeat
  put ys
end repeat
sides = []
repeat with side in ["\clbrdrt", "\clbrdrb"]
  r = m.rtf
  n = 0
  repeat while offset(side, r) > 0
    n = n + 1
    r = r.char[offset(side, r) + 1..r.length]
  end repeat
  sides.add(n)
end repeat
put sides)";
  EXPECT_EQ(imported(session, folder / "merged.rtf", "put m.text\n" + std::string(kLinesAcross)),
            "\"Tall\tOne\n\tTwo\n\tThree\nA\tB\nAfter\n\"\n[0, 45, 68, 69]\n[0, 22, 23, 45, 46, 68, 69]\n[6, 7]");
  // A block of cells merged across and down keeps its right side beside the cell after it, as the rows below do: the
  // grey columns across the first row, and across the third.
  folder.write(
      "block.rtf",
      R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0)"
      R"(\trowd\clmgf\clvmgf\cellx2000\clmrg\clvmgf\cellx4000\cellx6000\pard\intbl Block\cell\cell One\cell\row)"
      R"(\trowd\clmgf\clvmrg\cellx2000\clmrg\clvmrg\cellx4000\cellx6000\pard\intbl\cell\cell Two\cell\row)"
      R"(\trowd\cellx2000\cellx4000\cellx6000\pard\intbl A\cell B\cell C\cell\row})");
  EXPECT_EQ(imported(session, folder / "block.rtf", R"(img = m.image
repeat with y in [10, 56]
  xs = []
  repeat with x = 0 to 310
    if img.getPixel(x, y) = rgb(128, 128, 128) then xs.add(x)
  end repeat
  put xs
end repeat)"),
            "[0, 199, 200, 299]\n[0, 99, 100, 199, 200, 299]");
}

// A word processor writes a table within a cell as paragraphs of a deeper level whose rows are each defined after
// their cells, and a paragraph for readers that know no such tables. Each is read as a table within its cell, as a
// page's is: a strict parser reads from the member's page the tables, rows, cells and words that it reads from the
// same tables written as a page, three levels deep, and from the shorter forms. Before, the inner tables' words ran
// into the cells around them.
TEST(RtfDocuments, ReadATableWithinACellAsATableInThatCell) {
  TempFolder folder;
  folder.write("tables.py", kTableReader);
  AuthoringSession session;
  const auto tablesOf = [&](const std::string& said) {
    folder.write("page.html", said.substr(1, said.size() - 2));
    EXPECT_TRUE(folder.run("python3 tables.py page.html > page.txt"));
    return folder.read("page.txt");
  };
  const std::string week =
      "Plan table{ tr{ td{ Week one table{ tr{ td{ Mon } td{ Tue off } } tr{ td{ Wed Thu } td{ table{ tr{ td{ am } "
      "td{ pm } } } } } } Review } td{ table{ tr{ td{ Fri } } } } } } Done\n";
  EXPECT_EQ(tablesOf(imported(session, document("word-nested-table.rtf"), "put m.html")), week);
  EXPECT_EQ(
      tablesOf(session.run("m = new(#text)\nm.html = kPage\nput m.html",
                           {{"kPage",
                             "<p>Plan</p><table><tr><td>Week one<table><tr><td>Mon</td><td><b>Tue</b> off</td></tr>"
                             "<tr><td>Wed<br>Thu</td><td><table><tr><td>am</td><td>pm</td></tr></table></td>"
                             "</tr></table>Review</td><td><table><tr><td>Fri</td></tr></table></td></tr></table>"
                             "<p>Done</p>"}})),
      week);
  const struct {
    const char* source;
    const char* tables;
  } cases[] = {
      {R"({\rtf1\ansi\trowd\cellx3000\cellx6000\pard\intbl outer\cell\pard\intbl\itap2 in1\nestcell in2\nestcell)"
       R"({\*\nesttableprops\trowd\cellx1000\cellx2000\nestrow}{\nonesttables\par}\pard\intbl\itap1 \cell\row})",
       "table{ tr{ td{ outer } td{ table{ tr{ td{ in1 } td{ in2 } } } } } }\n"},
      // A table that begins its row's first cell, and words after it with no line between.
      {R"({\rtf1\ansi\trowd\cellx3000\pard\intbl\itap2 a\nestcell{\*\nesttableprops\trowd\cellx1000\nestrow})"
       R"(\pard\intbl\itap1 b\cell\row})",
       "table{ tr{ td{ table{ tr{ td{ a } } } b } } }\n"},
      // Two levels of tables begun at once at the document's start, and paragraphs after them.
      {R"({\rtf1\ansi\trowd\cellx3000\pard\intbl\itap3 x\nestcell{\*\nesttableprops\trowd\cellx500\nestrow})"
       R"(\pard\intbl\itap2\nestcell{\*\nesttableprops\trowd\cellx900\nestrow}\pard\intbl\itap1 b\cell\row)"
       R"(\pard z\par y\par})",
       "table{ tr{ td{ table{ tr{ td{ table{ tr{ td{ x } } } } } } b } } } z y\n"},
      // Each inner row defined before its cells, at their level, and ended by its word alone.
      {kRowsDefinedFirst,
       "table{ tr{ td{ outer } td{ top table{ tr{ td{ in1 } td{ in2 } } tr{ td{ in3 } } } } } } after\n"},
      // A list item's mark and a text box, each of which sets its own paragraph with \pard, leave the words in the
      // table within the cell. Before, the inner table ended there and its words ran into the cell around it.
      {R"({\rtf1\ansi\trowd\cellx4000\pard\intbl Outer\par\pard\fi-360\li720\intbl\itap2 {\listtext\pard\plain )"
       R"(\bullet\tab}one\par{\listtext\pard\plain \bullet\tab}two\nestcell{\*\nesttableprops\trowd\cellx3000)"
       R"(\nestrow}{\nonesttables\par}\pard\intbl\itap1 tail\cell\row})",
       "table{ tr{ td{ Outer table{ tr{ td{ • one • two } } } tail } } }\n"},
      {R"({\rtf1\ansi\trowd\cellx4000\pard\intbl Outer\par\pard\intbl\itap2 In {\shp{\*\shpinst{\shptxt \pard)"
       R"(\plain Boxed\par}}} ner\nestcell{\*\nesttableprops\trowd\cellx3000\nestrow}{\nonesttables\par}\pard)"
       R"(\intbl\itap1 tail\cell\row})",
       "table{ tr{ td{ Outer table{ tr{ td{ In Boxed ner } } } tail } } }\n"},
      // A text box in a cell that holds a table of its own holds its rows as lines of the cell, and the row around
      // it goes on. Before, the box's rows ended the row around it, whose words went into rows of their own.
      {R"({\rtf1\ansi\trowd\cellx3000\cellx6000\pard\intbl One {\shp{\*\shpinst{\shptxt \trowd\cellx1000\cellx2000)"
       R"(\pard\intbl a1\cell a2\cell\row\trowd\cellx1000\cellx2000\pard\intbl b1\cell b2\cell\row\pard Below\par}}})"
       R"( two\cell Three\cell\row\trowd\cellx3000\cellx6000\pard\intbl Four\cell Five\cell\row\pard After\par})",
       "table{ tr{ td{ One a1 a2 b1 b2 Below two } td{ Three } } tr{ td{ Four } td{ Five } } } After\n"},
  };
  for (const auto& test : cases) {
    folder.write("cells.rtf", test.source);
    EXPECT_EQ(tablesOf(imported(session, folder / "cells.rtf", "put m.html")), test.tables) << test.source;
  }
  // A paragraph within the table aligns its own cell, though its words give the alignment before the level: the
  // cells' alignments as the page has them, the outer cell's first.
  folder.write("aligned.rtf", R"({\rtf1\ansi\trowd\cellx3000\pard\qc\intbl\itap2 a\nestcell\pard\qr\intbl\itap2 b)"
                              R"(\nestcell{\*\nesttableprops\trowd\cellx1000\cellx2000\nestrow}\pard\intbl\itap2 c)"
                              R"(\nestcell\pard\qc\intbl\itap2 d\nestcell{\*\nesttableprops\trowd\cellx1000\cellx2000)"
                              R"(\nestrow}\pard\intbl\itap1\cell\row})");
  const std::string page = imported(session, folder / "aligned.rtf", "put m.html");
  std::string alignments;
  const std::regex cell(R"re(<td( align="(\w+)")?)re");
  for (auto at = std::sregex_iterator(page.begin(), page.end(), cell); at != std::sregex_iterator(); ++at) {
    alignments += (*at)[2].matched ? (*at)[2].str() + " " : "- ";
  }
  EXPECT_EQ(alignments, "- center right - center ") << page;
  // Rows defined before their cells keep their own widths, the row around its own.
  folder.write("defined.rtf", kRowsDefinedFirst);
  const std::string defined = imported(session, folder / "defined.rtf", "put m.html");
  std::string widths;
  const std::regex width(R"re(<td width=(\d+))re");
  for (auto at = std::sregex_iterator(defined.begin(), defined.end(), width); at != std::sregex_iterator(); ++at) {
    widths += (*at)[1].str() + " ";
  }
  EXPECT_EQ(widths, "150 150 50 75 50 ") << defined;
  // A link just after the table stands over its own words in the cell around the table.
  folder.write("link.rtf",
               R"({\rtf1\ansi\trowd\cellx3000\pard\intbl\itap2 in\nestcell{\*\nesttableprops\trowd\cellx900)"
               R"(\nestrow}\pard\intbl\itap1 {\field{\*\fldinst{HYPERLINK "https://example.com/"}}{\fldrslt{top}}})"
               R"(\cell\row})");
  EXPECT_EQ(imported(session, folder / "link.rtf", "put m.hyperlinks, m.char[m.hyperlinks[1][1]..m.hyperlinks[1][2]]"),
            "[[3, 5]] \"top\"");
}

// The system editor of another platform ends every paragraph with a backslash before the line end, and writes its
// font table without a group for each font.
TEST(RtfDocuments, ReadANoteThatEndsParagraphsWithBackslashes) {
  AuthoringSession session;
  EXPECT_EQ(imported(session, document("textedit-note.rtf"),
                     "put m.paragraph.count\nrepeat with i = 1 to 4\n"
                     "  put [m.paragraph[i], m.paragraph[i].alignment]\nend repeat\n"
                     "put [m.word[2].fontStyle, m.word[5].color, m.word[1].font]"),
            "4\n[\"Hello bold world\", #left]\n[\"Second red line\", #left]\n[\"\", #left]\n"
            "[\"Centred caf\u00E9 \u20AC done.\", #center]\n"
            "[[#bold], rgb(251, 0, 7), \"Helvetica\"]");
}

// What the other program reads from rich text: a line for each link, its address and its text.
std::string linksThatPandocReads(const TempFolder& folder, std::string_view rtf) {
  folder.write("export.rtf", rtf);
  // It may read one link as several pieces with the same address.
  folder.write("links.lua", R"(local texts, order = {}, {}
function Link(l)
  if not texts[l.target] then texts[l.target] = ''; table.insert(order, l.target) end
  texts[l.target] = texts[l.target] .. pandoc.utils.stringify(l)
end
function Pandoc(d) for _, t in ipairs(order) do io.write(t, ' ', texts[t], '\n') end end)");
  EXPECT_TRUE(folder.run("pandoc -f rtf -t plain --lua-filter links.lua -o /dev/null export.rtf >links.txt"));
  return folder.read("links.txt");
}

// What the other program reads from rich text: a line for each word, its text, a tab and its faces.
std::string wordsThatPandocReads(const TempFolder& folder, std::string_view rtf) {
  folder.write("ours.rtf", rtf);
  EXPECT_TRUE(folder.run("pandoc -f rtf -t plain -o /dev/null --lua-filter " RUVI_PANDOC_WORDS " ours.rtf >words.txt"));
  return folder.read("words.txt");
}

// What the other program reads of the tables in rich text: a line for each row, its cells' words apart by bars.
std::string rowsThatPandocReads(const TempFolder& folder, std::string_view rtf) {
  folder.write("export.rtf", rtf);
  folder.write("rows.lua", R"(function Table(t)
  local rows = {}
  for _, row in ipairs(t.head.rows) do rows[#rows + 1] = row end
  for _, body in ipairs(t.bodies) do for _, row in ipairs(body.body) do rows[#rows + 1] = row end end
  for _, row in ipairs(rows) do
    local cells = {}
    for _, cell in ipairs(row.cells) do cells[#cells + 1] = pandoc.utils.stringify(cell.contents) end
    io.write(table.concat(cells, " | "), "\n")
  end
end)");
  EXPECT_TRUE(folder.run("pandoc -f rtf -t plain --lua-filter rows.lua -o /dev/null export.rtf >rows.txt"));
  return folder.read("rows.txt");
}

// Tables in cells, two deep, are exported to rich text as lines of the cells that hold them, their cells apart, since
// readers know no tables in tables there: the other program reads the outer table whole, a row of two cells with
// every word, and so does our own import. Before, the nested rows were written as rows of the outer table, which cut
// the outer cell's row in three.
TEST(RtfDocuments, TablesInCellsAreExportedAsLinesOfTheirCells) {
  const std::string said = authored(
      "m = new(#text)\nm.width = 400\nm.html = \"<html><body><table border=1><tr><td>outer<table><tr><td>in1</td>"
      "<td>in2</td></tr><tr><td>in3<table><tr><td>deep</td></tr></table></td><td>in4</td></tr></table>after</td>"
      "<td>x</td></tr></table><p>end</p></body></html>\"\nput m.rtf\nn = new(#text)\nn.rtf = m.rtf\nput n.text");
  const size_t read = said.find("\n\"outer");
  ASSERT_NE(read, std::string::npos) << said;
  EXPECT_EQ(said.substr(read + 1), "\"outer\nin1 in2\nin3\ndeep in4\nafter\tx\n\nend\"");
  TempFolder folder;
  EXPECT_EQ(rowsThatPandocReads(folder, said.substr(1, read - 2)), "outer in1 in2 in3 deep in4 after | x\n");
}

// A field's address may be a place in the document, given by a switch, and may hold letters beyond ASCII; switches
// with words of their own are no address. The export writes such letters so that they read back as they were.
// A picture, written as word processors write one in bold large text, takes the room of its goal size, 1440 by 960
// twips, on its line: 72 points, half of it each of its two placeholder characters, and a line at least 48 high;
// before, its placeholder characters were drawn as brackets. The words after it keep the style around it.
TEST(RtfDocuments, APictureTakesItsRoomAndLeavesTheStyleAroundIt) {
  TempFolder folder;
  AuthoringSession session;
  folder.write("picture.rtf",
               "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs40\\b one {\\pict\\picw423\\pich423"
               "\\picwgoal1440\\pichgoal960\\wmetafile8\n010009000003}\n two\\par}");
  EXPECT_EQ(imported(session, folder / "picture.rtf",
                     "put m.text\n"
                     "put [m.word[1].fontSize, m.word[3].fontSize, m.word[3].fontStyle]\n"
                     "put [m.charPosToLoc(6).locH - m.charPosToLoc(5).locH, m.charPosToLoc(7).locH - "
                     "m.charPosToLoc(5).locH, m.linePosToLocV(1) >= 48]"),
            "\"one [] two\n\"\n[20, 20, [#bold]]\n[36, 72, 1]");
}

// A PNG image of one pixel, as a picture's data.
constexpr const char* kPng =
    "89504e470d0a1a0a0000000d49484452000000010000000108000000003a7e9b550000000a49444154789c636000000002000148afa4"
    "710000000049454e44ae426082";

// A picture as converters and word processors write one today, its data a PNG image, takes its room as a metafile
// does: 1440 by 720 twips is 72 points, half of it each placeholder character. Before, it was dropped with
// its room. A word processor's picture written twice, as a shape and for readers without shapes, is one picture.
TEST(RtfDocuments, APictureWrittenAsAnImageTakesItsRoom) {
  TempFolder folder;
  AuthoringSession session;
  folder.write("picture.rtf",
               fmt::format("{{\\rtf1\\ansi{{\\fonttbl{{\\f0 Arial;}}}}\\f0\\fs40 a {{\\pict\\pngblip\\picw1"
                           "\\pich1\\picwgoal1440\\pichgoal720\n{}}} b\\par}}",
                           kPng));
  EXPECT_EQ(imported(session, folder / "picture.rtf",
                     "put m.text\nput [m.charPosToLoc(4).locH - m.charPosToLoc(3).locH, "
                     "m.charPosToLoc(5).locH - m.charPosToLoc(3).locH]"),
            "\"a [] b\n\"\n[36, 72]");
  // A shape's picture is the picture, and the one beside it for readers that cannot read shapes is passed over, as
  // the word processor that wrote both reads them; some writers give the shape's alone. Before, the shape's picture
  // was passed over: alone it was lost with its room, and beside the other it took the other's size.
  const std::string shape = fmt::format(
      "{{\\*\\shppict{{\\pict{{\\*\\picprop\\shplid1025{{\\sp{{\\sn shapeType}}{{\\sv 75}}}}{{\\sp{{\\sn pibName}}"
      "{{\\sv image1.png}}}}}}\\picscalex50\\picscaley50\\piccropl0\\piccropr0\\piccropt0\\piccropb0\\picw5080"
      "\\pich2540\\picwgoal2880\\pichgoal1440\\pngblip\\bliptag-1{{\\*\\blipuid ab12cd34}}\n{}}}}}",
      kPng);
  for (const std::string& picture :
       {shape, shape + "{\\nonshppict{\\pict\\picwgoal2880\\pichgoal1440\\wmetafile8\n0100090000}}"}) {
    folder.write("shape.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs40 a " + picture + " b\\par}");
    EXPECT_EQ(imported(session, folder / "shape.rtf",
                       "put m.text\nput [m.charPosToLoc(4).locH - m.charPosToLoc(3).locH, "
                       "m.charPosToLoc(5).locH - m.charPosToLoc(3).locH]"),
              "\"a [] b\n\"\n[36, 72]")
        << picture.size();
  }
}

// A text box, which a word processor writes as a shape whose instructions hold its words, reads its words where the
// shape stands, as paragraphs of their own, before the paragraph that it is anchored to, which keeps its own format;
// the shape's properties and the old drawing written for other readers are no text, a box among the shapes of a
// group shape reads too, and a floating picture reads once. A box that stands among a paragraph's words, its last
// paragraph left open, keeps its words apart from the words on either side, each in its own paragraph's format.
// Before, the box was passed over whole and its words were lost; then such a box ran into the words around it.
TEST(RtfDocuments, ATextBoxReadsItsWordsWhereItStands) {
  TempFolder folder;
  AuthoringSession session;
  folder.write(
      "box.rtf",
      R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\pard\plain\qc\fs24 {\shp{\*\shpinst\shpleft1800\shptop120\shpright5400)"
      R"(\shpbottom1560\shpwr3\shpz0\shplid1026{\sp{\sn shapeType}{\sv 202}}{\sp{\sn fFlipH}{\sv 0}}{\shptxt \ltrpar)"
      R"(\pard\plain \ltrpar\ql \li0\ri0\widctlpar\fs24 {\insrsid1 Box }{\i words}\par }}{\shprslt{\*\do\dobxcolumn)"
      R"(\dptxbx{\dptxbxtext\pard\plain Box words\par }\dpx0\dpy0}}}Centred words.\par)"
      R"(\pard\plain {\shpgrp{\*\shpinst{\sp{\sn groupLeft}{\sv 0}}{\shp{\*\shpinst{\sp{\sn shapeType}{\sv 202}})"
      R"({\shptxt \pard\plain Grouped\par }}}}}\pard\qr Before {\shp{\*\shpinst{\sp{\sn shapeType}{\sv 202}}{\shptxt)"
      R"( \pard\plain\ql Open box}}}after.\par\pard Float {\shp{\*\shpinst\shpleft0\shptop0\shpright2880\shpbottom1440)"
      R"({\sp{\sn shapeType}{\sv 75}})"
      R"({\sp{\sn pib}{\sv {\pict\picwgoal2880\pichgoal1440\pngblip 8950}}}}{\shprslt{\pict\picwgoal2880)"
      R"(\pichgoal1440\wmetafile8 0100}}} end\par})");
  const std::string said =
      "put m.text\nput [m.paragraph[1].alignment, m.paragraph[2].alignment, m.word[2].fontStyle]\n"
      "put [m.paragraph[4].alignment, m.paragraph[5].alignment, m.paragraph[6].alignment]";
  EXPECT_EQ(
      imported(session, folder / "box.rtf", said + "\nm.rtf = m.rtf\n" + said),
      "\"Box words\nCentred words.\nGrouped\nBefore \nOpen box\nafter.\nFloat [] end\n\"\n[#left, #center, [#italic]]\n"
      "[#right, #left, #right]\n"
      "\"Box words\nCentred words.\nGrouped\nBefore \nOpen box\nafter.\nFloat [] end\n\"\n[#left, #center, [#italic]]\n"
      "[#right, #left, #right]");
}

// The items of a list in a text box keep the box's paragraph through their marks, as the items of the text keep
// theirs: each mark's own \pard is the mark's. Before, the mark's \pard gave the items in a box no indent.
TEST(RtfDocuments, AListInATextBoxKeepsItsIndents) {
  TempFolder folder;
  AuthoringSession session;
  folder.write("list.rtf", R"({\rtf1\ansi Before\par{\shp{\*\shpinst{\shptxt \pard\fi-360\li720 {\listtext\pard\plain )"
                           R"(\bullet\tab}One\par{\listtext\pard\plain \bullet\tab}Two\par}}}\pard\qc After\par})");
  EXPECT_EQ(imported(session, folder / "list.rtf",
                     "repeat with i = 1 to 4\n  put [m.paragraph[i].leftIndent, m.paragraph[i].firstIndent, "
                     "m.paragraph[i].alignment]\nend repeat"),
            "[0, 0, #left]\n[36, -18, #left]\n[36, -18, #left]\n[0, 0, #center]");
}

// A line that holds a picture is ruled as a line of text is: as high as the picture over the baseline and the font's
// descent below it, 3 points, with a fifth of the two added below for a font that gives no leading. A 144-point
// picture's line ends at 144 + 3 + 29 = 176, and the next line is a line of text, 17 points, lower. Before, the
// picture's line was as high as a table's in a cell, whose fifth is the font's and not the picture's: it ended at 150.
TEST(RtfDocuments, APicturesLineIsRuledAsALineOfText) {
  TempFolder folder;
  AuthoringSession session;
  folder.write("picture.rtf",
               fmt::format("{{\\rtf1\\ansi{{\\fonttbl{{\\f0 Arial;}}}}\\f0\\fs24 a {{\\pict\\pngblip\\picw1"
                           "\\pich1\\picwgoal1440\\pichgoal2880\n{}}}\\par b\\par}}",
                           kPng));
  EXPECT_EQ(
      imported(session, folder / "picture.rtf", "put [m.linePosToLocV(1), m.linePosToLocV(2) - m.linePosToLocV(1)]"),
      "[176, 17]");
}

// A bitmap written without the size it is shown at takes the size of its pixels, 100 by 50 here, on a line of
// 50 + 3 + 11 = 64, whether its form comes before its size or after it; a metafile's size is in twentieths of a
// point, so 2000 by 1000 is 100 by 50 too. Before, a bitmap whose form came first was read as a metafile, and took
// 5 by 2 points.
TEST(RtfDocuments, ABitmapWithoutItsShownSizeTakesItsPixels) {
  TempFolder folder;
  AuthoringSession session;
  const std::string pictures[] = {
      fmt::format("\\pngblip\\picw100\\pich50\n{}", kPng),
      fmt::format("\\picw100\\pich50\\pngblip\n{}", kPng),
      "\\jpegblip\\picw100\\pich50\\bin4 \\{}x",
      "\\wmetafile8\\picw2000\\pich1000\n0100090000",
  };
  for (const std::string& picture : pictures) {
    folder.write("bitmap.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 a {\\pict" + picture + "} b\\par}");
    EXPECT_EQ(imported(session, folder / "bitmap.rtf",
                       "put [m.charPosToLoc(5).locH - m.charPosToLoc(3).locH, m.linePosToLocV(1)]"),
              "[100, 64]")
        << picture;
  }
}

// A picture that its author made smaller or cropped in a word processor is written with its own size, what is cut
// off each side and the scale at which the rest is shown, and takes the room it is shown in, through the member's
// own rich text too: 2880 twips square at 50 by 25 percent is 72 by 36 points, on a line of 36 + 3 + 8 = 47; with
// 720 twips cut off left and right and 1440 off the bottom, at 50 percent, it is 36 by 36. Before, the scale and
// the cuts were passed over and the picture took 144 points square, pushing the words after it aside.
TEST(RtfDocuments, AResizedPictureTakesTheRoomItIsShownIn) {
  TempFolder folder;
  AuthoringSession session;
  const std::pair<const char*, const char*> cases[] = {
      {"\\picscalex50\\picscaley25\\piccropl0\\piccropr0\\piccropt0\\piccropb0", "[36, 72, 47]"},
      {"\\picscalex50\\picscaley50\\piccropl720\\piccropr720\\piccropt0\\piccropb1440", "[18, 36, 47]"},
  };
  const std::string room =
      "[m.charPosToLoc(4).locH - m.charPosToLoc(3).locH, m.charPosToLoc(5).locH - m.charPosToLoc(3).locH, "
      "m.linePosToLocV(1)]";
  for (const auto& [shown, said] : cases) {
    folder.write("resized.rtf",
                 fmt::format("{{\\rtf1\\ansi{{\\fonttbl{{\\f0 Arial;}}}}\\f0\\fs24 a {{\\*\\shppict{{\\pict"
                             "{{\\*\\picprop\\shplid1025{{\\sp{{\\sn shapeType}}{{\\sv 75}}}}}}{0}\\picw2540"
                             "\\pich2540\\picwgoal2880\\pichgoal2880\\pngblip\\bliptag1\n{1}}}}}{{\\nonshppict{{"
                             "\\pict{0}\\picw2540\\pich2540\\picwgoal2880\\pichgoal2880\\wmetafile8\n0100090000}}}}"
                             " b\\par}}",
                             shown, kPng));
    EXPECT_EQ(imported(session, folder / "resized.rtf", "put m.text\nput " + room + "\nm.rtf = m.rtf\nput " + room),
              fmt::format("\"a [] b\n\"\n{0}\n{0}", said))
        << shown;
  }
}

// An embedded object as word processors write one, its data and the picture that shows it, is one object of the
// picture's size, 1200 twips wide; one with no data, as a link is written, is shown by that picture; one with data
// and no picture takes the room that it gives itself; one with neither is nothing. Before, the picture of an object
// without data was passed over with it.
TEST(RtfDocuments, AnEmbeddedObjectTakesThePictureThatShowsIt) {
  constexpr const char* kClass = "{\\*\\objclass Excel.Sheet.8}";
  constexpr const char* kData = "{\\*\\objdata 01050000020000000b000000}";
  constexpr const char* kResult =
      "{\\result{\\pict\\wmetafile8\\picw3000\\pich1500\\picwgoal1200\\pichgoal600 0100090000}}";
  const std::string kMeasure = "put [m.text, m.charPosToLoc(4).locH - m.charPosToLoc(2).locH]";
  TempFolder folder;
  AuthoringSession session;
  struct Case {
    std::string object;
    const char* read;
  };
  for (const Case& test : {
           Case{fmt::format("\\objemb\\objw2000\\objh1000{}{}{}", kClass, kData, kResult), "[\"a[]b\n\", 60]"},
           Case{fmt::format("\\objlink\\objw2000\\objh1000{}{}", kClass, kResult), "[\"a[]b\n\", 60]"},
           Case{fmt::format("\\objemb\\objw2000\\objh1000{}{}", kClass, kData), "[\"a[]b\n\", 100]"},
       }) {
    folder.write("object.rtf", "{\\rtf1\\ansi a{\\object" + test.object + "}b\\par}");
    EXPECT_EQ(imported(session, folder / "object.rtf", kMeasure), test.read) << test.object;
  }
  folder.write("object.rtf", fmt::format("{{\\rtf1\\ansi a{{\\object\\objemb{}}}b\\par}}", kClass));
  EXPECT_EQ(imported(session, folder / "object.rtf", "put m.text"), "\"ab\n\"");
}

// An embedded object read from a document is written to rich text again with its own words, its class among them,
// and, inside its group, the picture that shows it, and it reads back as the same object. Before, it was written
// with its size alone, so that a word processor knew no program for it, and without its picture.
TEST(RtfDocuments, AnEmbeddedObjectIsWrittenWithItsClassAndPicture) {
  constexpr const char* kObject =
      "{\\object\\objemb\\objw2000\\objh1000{\\*\\objclass Excel.Sheet.8}{\\*\\objdata 01050000020000000b000000}"
      "{\\result{\\pict\\wmetafile8\\picw3000\\pich1500\\picwgoal1200\\pichgoal600 0100090000}}}";
  TempFolder folder;
  AuthoringSession session;
  const auto objectGroup = [](std::string rtf) {
    std::erase_if(rtf, [](char c) { return c == '\r' || c == '\n'; });
    const size_t start = rtf.find("{\\object");
    if (start == std::string::npos) return rtf;
    int depth = 0;
    for (size_t at = start; at < rtf.size(); ++at) {
      if (rtf[at] == '\\') {
        ++at;
      } else if (rtf[at] == '{') {
        ++depth;
      } else if (rtf[at] == '}' && --depth == 0) {
        return rtf.substr(start, at + 1 - start);
      }
    }
    return rtf.substr(start);
  };
  const std::pair<std::string, std::string> cases[] = {
      {kObject,
       "{\\object\\objemb\\objw2000\\objh1000{\\*\\objclass Excel.Sheet.8}{\\*\\objdata 01050000020000000b000000}"
       "{\\result{\\pict\\macpict\\picw60\\pich30 }}}"},
      {"{\\object\\objemb{\\*\\objclass Paint.Picture}\\objw400\\objh200 {\\*\\objdata 0a0b}}",
       "{\\object\\objemb{\\*\\objclass Paint.Picture}\\objw400\\objh200 {\\*\\objdata 0a0b}}"},
  };
  for (const auto& [object, written] : cases) {
    folder.write("object.rtf", "{\\rtf1\\ansi a" + object + "b\\par}");
    const std::string exported = imported(session, folder / "object.rtf", "put m.rtf");
    EXPECT_EQ(objectGroup(exported), written) << object;
  }
  folder.write("object.rtf", std::string("{\\rtf1\\ansi a") + kObject + "b\\par}");
  EXPECT_EQ(imported(session, folder / "object.rtf",
                     "n = new(#text)\nn.rtf = m.rtf\nput [n.text, n.charPosToLoc(4).locH - n.charPosToLoc(2).locH]"),
            "[\"a[]b\n\", 60]");
}

// Text that a script puts beside a picture, before it at the start of the text or after it, is text: each letter as
// wide as in the words around it, where it joined the picture's run and took a half of the picture's room.
TEST(RtfDocuments, TextPutBesideAPictureIsNoPartOfIt) {
  TempFolder folder;
  AuthoringSession session;
  folder.write("picture.rtf",
               "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs40{\\pict\\picw423\\pich423\\picwgoal1440\\pichgoal960"
               "\\wmetafile8\n010009000003}\\par}");
  const std::string widths =
      "put m.text\n"
      "w = []\n"
      "repeat with i = 1 to 4\n"
      "  w.add(m.charPosToLoc(i + 1).locH - m.charPosToLoc(i).locH)\n"
      "end repeat\n"
      "put w";
  // "x", "y" and "z" at 20 points are 10 wide; the picture's two characters 36 each.
  EXPECT_EQ(imported(session, folder / "picture.rtf", "put \"xy\" before m.char[1]\n" + widths),
            "\"xy[]\n\"\n[10, 10, 36, 36]");
  EXPECT_EQ(
      imported(session, folder / "picture.rtf", "put \"xy\" after m.char[2]\nput \"z\" before m.char[1]\n" + widths),
      "\"z[]xy\n\"\n[10, 36, 36, 10]");
}

// The export writes a picture as a picture group, which the other program skips, and a list item's mark in a cell as
// its bullet, which it reads as text; each was written as the text "[]", also the picture whose characters two
// styles hold.
TEST(RtfDocuments, AnExportWritesPicturesAndMarksAsNoPlaceholderText) {
  TempFolder folder;
  const std::pair<const char*, const char*> cases[] = {
      {"m.rtf = kPicture", "ab\tbold\ncd\t\n"},
      {"m.rtf = kPicture\nm.char[4].fontStyle = [#italic]", "ab\tbold\ncd\t\n"},
      {"m.html = \"<html><table><tr><td><ul><li>alpha<li>beta</ul></td></tr></table>\"",
       "\u2022\t\nalpha\t\n\u2022\t\nbeta\t\n"},
  };
  for (const auto& [made, words] : cases) {
    SCOPED_TRACE(made);
    const std::string said =
        authored(std::string("m = new(#text)\n") + made + "\nput m.rtf",
                 {{"kPicture",
                   "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24{\\b ab}{\\pict\\picw423\\pich423"
                   "\\picwgoal1440\\pichgoal960\\wmetafile8 010009000003}cd\\par}"}});
    ASSERT_GE(said.size(), 2u);
    const std::string rtf = said.substr(1, said.size() - 2);
    EXPECT_EQ(wordsThatPandocReads(folder, rtf), words);
    EXPECT_EQ(rtf.find("[]"), std::string::npos) << rtf;
  }
}

// Writes two.ppm, 20 red columns and 20 blue ones 20 rows high, and two.png, which netpbm makes of it; answers the
// PNG's name.
std::string twoColourPng(const TempFolder& folder) {
  std::string two = "P6\n40 20\n255\n";
  for (int i = 0; i < 40 * 20; ++i) two += i % 40 < 20 ? std::string("\xff\0\0", 3) : std::string("\0\0\xff", 3);
  folder.write("two.ppm", two);
  EXPECT_TRUE(folder.run("pnmtopng two.ppm >two.png 2>/dev/null"));
  return "two.png";
}

std::string hexOf(std::string_view bytes) {
  std::string hex;
  for (const char c : bytes) hex += fmt::format("{:02x}", static_cast<uint8_t>(c));
  return hex;
}

// A word processor's PNG in the text and its JPEG in a table's cell, files that netpbm and libjpeg wrote, are drawn
// in the room they are shown in, scaled, through a saved movie; the export writes each as a PNG of its pixels, which
// pandoc reads as an image of that size, and the page export as a PNG in the page. The PNG is 20 red columns and 20
// blue ones shown 60 by 30 points, the JPEG green shown 30 points square. Before, the pictures took their room and drew
// nothing, and the export wrote them as frames without their pixels.
TEST(RtfDocuments, PicturesAreDrawnWhereTheyStandAndExportedWithTheirPixels) {
  TestBundle bundle;
  twoColourPng(bundle);
  std::string green = "P6 8 8 255\n";
  for (int i = 0; i < 64; ++i) green += std::string("\0\xc0\0", 3);
  bundle.write("green.ppm", green);
  ASSERT_TRUE(bundle.run("cjpeg -quality 95 green.ppm >green.jpg"));
  const std::string document = fmt::format(
      "{{\\rtf1\\ansi\\ansicpg1252\\deff0{{\\fonttbl{{\\f0\\fswiss\\fcharset0 Arial;}}}}\n"
      "\\pard\\f0\\fs24 Before {{\\*\\shppict{{\\pict{{\\*\\picprop}}\\picscalex100\\picscaley100\\piccropl0"
      "\\piccropr0\\piccropt0\\piccropb0\\picw1058\\pich529\\picwgoal1200\\pichgoal600\\pngblip\n{}}}}}"
      "{{\\nonshppict{{\\pict\\picwgoal1200\\pichgoal600\\wmetafile8 0100090000}}}} after\\par\n"
      "\\trowd\\cellx3000\\cellx6000\\pard\\intbl cell {{\\pict\\jpegblip\\picw8\\pich8\\picwgoal600\\pichgoal600\n"
      "{}}}\\cell two\\cell\\row\n\\pard End\\par}}",
      hexOf(bundle.read("two.png")), hexOf(bundle.read("green.jpg")));
  const std::string said =
      authorFrameMovie(bundle, "m = new(#text)\nm.width = 400\nm.rtf = kDocument\nput m.text\nput m.rtf",
                       "sprite(1).member = m\nsprite(1).loc = point(0, 0)", {{"kDocument", document}});
  const size_t rtf = said.find("\n\"{\\rtf");
  ASSERT_EQ(said.substr(0, rtf), "\"Before [] after\ncell []\ttwo\nEnd\n\"") << said;
  HeadlessPlayer player(bundle);
  player.tick(2);
  const Frame frame = player.engine().window().contents();
  // The pixels of each colour and the box around them.
  struct Found {
    int count = 0, left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  };
  const auto find = [&](uint32_t wanted) {
    Found found;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const uint32_t pixel = frame.at(x, y) & 0xFFFFFF;
        int off = 0;
        for (int shift = 0; shift <= 16; shift += 8)
          off = std::max(off,
                         std::abs(static_cast<int>(pixel >> shift & 0xFF) - static_cast<int>(wanted >> shift & 0xFF)));
        if (off > 24) continue;
        ++found.count;
        found.left = std::min(found.left, x), found.right = std::max(found.right, x + 1);
        found.top = std::min(found.top, y), found.bottom = std::max(found.bottom, y + 1);
      }
    }
    return found;
  };
  const Found red = find(0xFF0000), blue = find(0x0000FF), shownGreen = find(0x00C000);
  // Edges at a fraction of a pixel blend with what is beside them.
  EXPECT_GE(red.count, 28 * 29);
  EXPECT_GE(blue.count, 28 * 29);
  EXPECT_GE(shownGreen.count, 28 * 28);
  EXPECT_NEAR(blue.right - red.left, 60, 1);
  EXPECT_NEAR(red.bottom - red.top, 30, 1);
  EXPECT_EQ(blue.top, red.top);
  EXPECT_LE(red.right, blue.left + 1);
  EXPECT_NEAR(shownGreen.right - shownGreen.left, 30, 1);
  EXPECT_NEAR(shownGreen.bottom - shownGreen.top, 30, 1);
  EXPECT_GT(shownGreen.top, red.bottom);  // in the row below the first paragraph
  const std::string exported = said.substr(rtf + 2, said.size() - rtf - 3);
  bundle.write("export.rtf", exported);
  bundle.write("images.lua",
               "function Image(i) io.write(i.attributes.width, ' ', i.attributes.height, ' ', i.src, '\\n') end");
  ASSERT_TRUE(bundle.run(
      "pandoc -f rtf -t plain --extract-media=media --lua-filter images.lua -o /dev/null export.rtf >images.txt"));
  const std::string images = bundle.read("images.txt");
  const std::regex line("(\\S+) (\\S+) (\\S+)\n");
  std::vector<std::string> sizes, files;
  for (std::sregex_iterator it(images.begin(), images.end(), line), end; it != end; ++it) {
    sizes.push_back((*it)[1].str() + " " + (*it)[2].str());
    const std::string file = (*it)[3].str();
    files.push_back("media/" + file.substr(file.rfind('/') + 1));
  }
  ASSERT_EQ(sizes, (std::vector<std::string>{"0.8333333333333334in 0.4166666666666667in",
                                             "0.4166666666666667in 0.4166666666666667in"}))
      << images;
  ASSERT_TRUE(bundle.run("pngtopnm " + files[0] + " >back.ppm"));
  EXPECT_EQ(bundle.read("back.ppm"), bundle.read("two.ppm"));
  // The page export carries each picture in its page, as a PNG at its size.
  AuthoringSession session;
  const std::string page = session.run("m = new(#text)\nm.rtf = kDocument\nput m.html", {{"kDocument", document}});
  bundle.write("export.html", page.substr(1, page.size() - 2));
  ASSERT_TRUE(
      bundle.run("rm -rf media && pandoc -f html -t plain --extract-media=media --lua-filter images.lua -o "
                 "/dev/null export.html >page.txt && for f in media/*.png; do pngtopnm $f; done >pixels.ppm"));
  EXPECT_EQ(std::regex_replace(bundle.read("page.txt"), std::regex(" data:image/png;base64,\\S+"), ""),
            "60 30\n30 30\n");
  EXPECT_NE(bundle.read("pixels.ppm").find(bundle.read("two.ppm")), std::string::npos);
}

// A picture shape, as word processors write a picture that the text flows around, shows its picture where the shape
// stands, once: the drawing or picture that the shape's result holds for readers of old is passed over. Before, the
// shape's picture was passed over, and the words read on with nothing between them, or with the old reader's
// picture, which drew nothing.
TEST(RtfDocuments, APictureShapeShowsItsPictureWhereItStands) {
  TempFolder folder;
  const std::string png = hexOf(folder.read(twoColourPng(folder)));
  AuthoringSession session;
  for (const char* result : {R"({\*\do\dobxcolumn\dobypara\dodhgt8193\dppolygon\dppolycount2})",
                             R"({\pict\picwgoal1200\pichgoal600\wmetafile8 0100})"}) {
    folder.write("shape.rtf", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 Float {\shp{\*\shpinst\shpleft0\shptop0)"
                              R"(\shpright1200\shpbottom600\shpwr2\shplid1025{\sp{\sn shapeType}{\sv 75}}{\sp{\sn pib})"
                              R"({\sv {\pict\picscalex100\picscaley100\picw1058\pich529\picwgoal1200\pichgoal600)"
                              "\\pngblip\n" +
                                  png + "}}}}{\\shprslt " + result + "}} end\\par}");
    EXPECT_EQ(imported(session, folder / "shape.rtf",
                       "m.width = 400\np = m.charPosToLoc(7)\ni = m.image\n"
                       "put [m.text, i.getPixel(p.locH + 10, p.locV - 10), i.getPixel(p.locH + 50, p.locV - 10)]"),
              "[\"Float [] end\n\", rgb(255, 0, 0), rgb(0, 0, 255)]")
        << result;
  }
}

// A picture wider than a bitmap object holds, 9000 pixels, as a scan or a panorama is, is made smaller to fit, its
// proportions kept, and is shown at its size: red on the left, blue on the right. Before, it kept its room and drew
// nothing.
TEST(RtfDocuments, AVeryWidePictureIsShownSmaller) {
  TempFolder folder;
  const std::string row = repeated(std::string("\xff\0\0", 3), 4500) + repeated(std::string("\0\0\xff", 3), 4500);
  folder.write("wide.ppm", "P6\n9000 40\n255\n" + repeated(row, 40));
  ASSERT_TRUE(folder.run("pnmtopng wide.ppm >wide.png 2>/dev/null"));
  folder.write("wide.rtf", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 a {\pict\pngblip\picw9000\pich40)"
                           R"(\picwgoal6000\pichgoal400 )" +
                               hexOf(folder.read("wide.png")) + "} b\\par}");
  AuthoringSession session;
  EXPECT_EQ(imported(session, folder / "wide.rtf",
                     "m.width = 400\np = m.charPosToLoc(3)\ni = m.image\n"
                     "put [m.charPosToLoc(5).locH - p.locH, i.getPixel(p.locH + 10, p.locV - 10), "
                     "i.getPixel(p.locH + 290, p.locV - 10), m.rtf contains \"\\pngblip\\picw8191\\pich36\"]"),
            "[300, rgb(255, 0, 0), rgb(0, 0, 255), 1]");
}

// A picture shown smaller than its pixels keeps them all, as the document holds them: a PNG of 400 pixels square that
// netpbm wrote, in red, green, blue and white quarters, shown 50 points square, is drawn in its quarters, each 25
// points square, by the saved movie, and the export carries its 400 by 400 pixels, which pandoc and netpbm read back
// as the picture that came in. A picture kept at the size it is shown would come out of the export blurred, wherever
// it is printed or shown larger.
TEST(RtfDocuments, APictureShownSmallKeepsItsPixels) {
  TestBundle bundle;
  std::string quarters = "P6\n400 400\n255\n";
  for (int y = 0; y < 400; ++y) {
    const char* left = y < 200 ? "\xff\0\0" : "\0\0\xff";
    const char* right = y < 200 ? "\0\xff\0" : "\xff\xff\xff";
    quarters += repeated(std::string(left, 3), 200) + repeated(std::string(right, 3), 200);
  }
  bundle.write("quarters.ppm", quarters);
  ASSERT_TRUE(bundle.run("pnmtopng quarters.ppm >quarters.png 2>/dev/null"));
  const std::string document =
      R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 {\pict\pngblip\picw400\pich400\picwgoal1000\pichgoal1000 )" +
      hexOf(bundle.read("quarters.png")) + "} b\\par}";
  const std::string said =
      authorFrameMovie(bundle, "m = new(#text)\nm.width = 400\nm.rtf = kDocument\nput m.rtf",
                       "sprite(1).member = m\nsprite(1).loc = point(0, 0)", {{"kDocument", document}});
  ASSERT_GT(said.size(), 2u);
  bundle.write("export.rtf", said.substr(1, said.size() - 2));
  ASSERT_TRUE(
      bundle.run("pandoc -f rtf -t plain --extract-media=media -o /dev/null export.rtf && "
                 "pngtopnm media/*.png >back.ppm"));
  EXPECT_EQ(bundle.read("back.ppm"), quarters);
  HeadlessPlayer player(bundle);
  player.tick(2);
  const Frame frame = player.engine().window().contents();
  const auto quarter = [&](int left, int top, uint32_t pixel) {
    int count = 0;
    for (int y = top + 2; y < top + 23; ++y) {
      for (int x = left + 2; x < left + 23; ++x) count += (frame.at(x, y) & 0xFFFFFF) == pixel ? 1 : 0;
    }
    return count;
  };
  // Below the line's top by what its 12-point letters need above the picture's foot.
  int top = 0;
  while (top < 100 && (frame.at(10, top) & 0xFFFFFF) != 0xFF0000) ++top;
  EXPECT_EQ(quarter(0, top, 0xFF0000), 21 * 21);
  EXPECT_EQ(quarter(25, top, 0x00FF00), 21 * 21);
  EXPECT_EQ(quarter(0, top + 25, 0x0000FF), 21 * 21);
  EXPECT_EQ(quarter(25, top + 25, 0xFFFFFF), 21 * 21);
}

// A picture that its author cropped in a word processor shows the part that is kept, over the room it takes, and is
// exported as that part: the right half cut off 20 red and 20 blue columns leaves red alone, 30 points square, and
// the export's PNG is 20 pixels wide. Before, the whole picture was squeezed into the room that its kept part takes.
TEST(RtfDocuments, ACroppedPictureShowsThePartItKeeps) {
  TempFolder folder;
  const std::string png = twoColourPng(folder);
  folder.write(
      "cropped.rtf",
      fmt::format("{{\\rtf1\\ansi{{\\fonttbl{{\\f0 Arial;}}}}\\f0\\fs24 Cut {{\\*\\shppict{{\\pict\\picscalex100"
                  "\\picscaley100\\piccropl0\\piccropr600\\piccropt0\\piccropb0\\picw1058\\pich529"
                  "\\picwgoal1200\\pichgoal600\\pngblip\n{}}}}} end\\par}}",
                  hexOf(folder.read(png))));
  AuthoringSession session;
  EXPECT_EQ(imported(session, folder / "cropped.rtf",
                     "m.width = 400\np = m.charPosToLoc(5)\ni = m.image\nblue = 0\n"
                     "repeat with x = p.locH to m.charPosToLoc(7).locH - 1\n"
                     "  if i.getPixel(x, p.locV - 10).blue > 128 then blue = blue + 1\nend repeat\n"
                     "put [m.charPosToLoc(7).locH - p.locH, blue, i.getPixel(p.locH + 25, p.locV - 10), "
                     "m.rtf contains \"\\pngblip\\picw20\\pich20\\picwgoal600\\pichgoal600\"]"),
            "[30, 0, rgb(255, 0, 0), 1]");
}

// A picture shown at its own size after letters, which end between two pixels, keeps its columns as they are: its 20
// red ones and 20 blue ones, across a row, hold no colour of their own. Before, it was drawn from where the letters
// ended, so each column blended with the next and a purple one stood between the red and the blue.
TEST(RtfDocuments, APictureAtItsOwnSizeAfterLettersKeepsItsPixels) {
  TempFolder folder;
  const std::string png = twoColourPng(folder);
  for (const char* paragraph : {"", "\\qc", "\\qr"}) {
    SCOPED_TRACE(paragraph);
    folder.write("own.rtf", fmt::format("{{\\rtf1\\ansi{{\\fonttbl{{\\f0 Arial;}}}}\\pard{}\\f0\\fs24 abi "
                                        "{{\\pict\\pngblip\\picw40\\pich20\\picwgoal800\\pichgoal400\n{}}} end\\par}}",
                                        paragraph, hexOf(folder.read(png))));
    AuthoringSession session;
    EXPECT_EQ(imported(session, folder / "own.rtf",
                       "m.width = 300\ni = m.image\nred = 0\nblue = 0\nother = 0\n"
                       "repeat with x = m.charPosToLoc(5).locH - 2 to m.charPosToLoc(7).locH + 1\n"
                       "  c = i.getPixel(x, 10)\n  if c = rgb(255, 0, 0) then\n    red = red + 1\n"
                       "  else if c = rgb(0, 0, 255) then\n    blue = blue + 1\n"
                       "  else if c <> rgb(255, 255, 255) then\n    other = other + 1\n  end if\nend repeat\n"
                       "put [red, blue, other]"),
              "[20, 20, 0]");
  }
}

// A picture that the player cannot read keeps its place and size, not its bytes, so the export writes it as a frame
// without data, which reads back as the same picture: before, the reading took a picture group with no bytes for
// none, and a picture was lost from a member's text when its rich text was exported and read again. A PNG or a JPEG
// that it reads is written as a PNG of its pixels, shown at its size. Its bytes may be hex digits or binary, which
// may hold braces and backslashes. A picture with no size is still nothing.
TEST(RtfDocuments, APictureSurvivesAnExportAndAReading) {
  const std::string head = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs40 a {\\pict";
  const std::string goal = "\\picwgoal1440\\pichgoal720";
  // What the member read again says: its text, whether it holds a picture of 72 by 36 points, and whether its export
  // writes that picture again.
  const std::pair<std::string, const char*> cases[] = {
      {head + "\\pngblip\\picw1\\pich1" + goal + "\n" + kPng + "} b\\par}", "\"a [] b\n\"\n1\n1"},
      {head + "\\picw1\\pich1" + goal + "\\jpegblip\\bin6 }\\{\\}x} b\\par}", "\"a [] b\n\"\n1\n1"},
      {head + "\\macpict\\picw72\\pich36 0011} b\\par}", "\"a [] b\n\"\n1\n1"},
      {head + "\\macpict\\picw72\\pich36 } b\\par}", "\"a [] b\n\"\n1\n1"},
      {head + "\\macpict } b\\par}", "\"a  b\n\"\n0\n0"},
  };
  TempFolder folder;
  AuthoringSession session;
  for (const auto& [source, said] : cases) {
    folder.write("picture.rtf", source);
    EXPECT_EQ(imported(session, folder / "picture.rtf",
                       "n = new(#text)\nn.rtf = m.rtf\nput n.text\n"
                       "put offset(\"width=72 height=36\", n.html) > 0\n"
                       "put offset(\"{\\pict\\macpict\\picw72\\pich36 }\", n.rtf) + "
                       "offset(\"{\\pict\\pngblip\\picw1\\pich1\\picwgoal1440\\pichgoal720 89\", n.rtf) > 0"),
              said)
        << source;
  }
}

// Binary picture data is as long as "bin" says, in the file's own bytes, however many of them lie beyond ASCII and
// across the blocks in which the file is read, and beyond the 16 bits of the format's other numbers; before, a block
// that was not UTF-8 was read in the system's encoding first, which lengthened the data, and a count above 32767
// wrapped, so that the rest of it became text. A skipped group of a picture steps over its binary data, braces and
// all, where before a brace in the data left the group open and the rest of the document was skipped with it.
// Letters written as they stand, as 8-bit writers do, are in the document's code page.
TEST(RtfDocuments, BinaryPictureDataIsNoText) {
  const auto binary = [](int size) {
    std::string data;
    for (int i = 0; i < size; ++i) data += static_cast<char>((i * 37 + 11) % 256);
    return "\\bin" + std::to_string(size) + " " + data;
  };
  const std::string pict = "{\\pict\\pngblip\\picwgoal1440\\pichgoal720";
  TempFolder folder;
  AuthoringSession session;
  for (const std::string& picture :
       {pict + binary(9000) + "}", pict + binary(40000) + "}",
        "{\\*\\shppict" + pict + binary(9000) + "}}{\\nonshppict" + pict + "\\wmetafile8 0102}}"}) {
    folder.write("picture.rtf", "{\\rtf1\\ansi before " + picture + " after\\par}");
    EXPECT_EQ(imported(session, folder / "picture.rtf", "put m.text"), "\"before [] after\n\"")
        << picture.substr(0, 40);
  }
  // Bytes given as they are outside a picture are data the reader passes over, braces and all, as another program
  // does. Before, they were read as text, and the braces among them ended the document, so that only "a" was read.
  const std::pair<const char*, const char*> passedOver[] = {
      {"{\\rtf1\\ansi a{\\xdata\\bin3 }}}b} c\\par}", "\"ab c\n\""},
      {"{\\rtf1\\ansi a\\bin2 xy b\\par}", "\"a b\n\""},
  };
  for (const auto& [source, text] : passedOver) {
    folder.write("data.rtf", source);
    EXPECT_EQ(imported(session, folder / "data.rtf", "put m.text"), text) << source;
    EXPECT_TRUE(folder.run("pandoc -f rtf -t plain -o data.txt data.rtf"));
    EXPECT_EQ("\"" + folder.read("data.txt") + "\"", text) << source;
  }
  folder.write("letters.rtf", "{\\rtf1\\ansi\\ansicpg1251 \xCF\xF0\xE8 caf\xC3\xA9\\par}");
  EXPECT_EQ(imported(session, folder / "letters.rtf", "put m.text"), "\"\u041F\u0440\u0438 caf\u00E9\n\"");
  // So are those of a style's name and of a link's address.
  folder.write("styles.rtf",
               "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1\\b \xC9tiquette;}}\\s1 "
               "{\\field{\\*\\fldinst HYPERLINK \"http://x.example/caf\xE9\"}{\\fldrslt a}}\\par}");
  EXPECT_EQ(imported(session, folder / "styles.rtf", "put m.rtf contains \"\\u201 ?tiquette;\", m.word[1].hyperlink"),
            "1 \"http://x.example/caf\u00E9\"");
}

// A line break breaks the line inside its paragraph, as a converter writes the lines of a code block and a word
// processor a break in a list item: the line after it stands straight below, with no space between, at the
// paragraph's left indent. Before, it was drawn as a paragraph of its own, the space after the paragraph below each
// line and the hanging first line's indent before the next. Each row puts how far below the first line the second
// stands and where it begins.
TEST(RtfDocuments, ALineBreakGoesOnInItsParagraph) {
  const std::pair<const char*, const char*> cases[] = {
      {"{\\rtf1\\ansi{\\pard\\sa180 first:\\line second\\par}{\\pard\\sa180 next\\par}}", "\"17 0 43\""},
      {"{\\rtf1\\ansi\\pard\\li360\\fi-360 1.\\tab first\\line second\\par}", "\"17 18 0\""},
  };
  for (const auto& [document, where] : cases) {
    EXPECT_EQ(authored(std::string("m = new(#text)\nm.width = 400\nm.rtf = \"") + document + R"("
first = m.charPosToLoc(1)
second = m.charPosToLoc(offset("second", m.text))
third = 0
if m.text contains "next" then third = m.charPosToLoc(offset("next", m.text)).locV - first.locV
put second.locV - first.locV && second.locH && third)"),
              where)
        << document;
  }
}

// A row stands where the indents given for it and its \trleft place it, as a word processor draws it: the rows of a
// table that follows a list, whose indents last past its end until a \pard, stand at the left and in line. Before,
// the first row took the list's indent and the rows after it did not. Each row's word is put with its left edge.
TEST(RtfDocuments, ARowStandsWhereItsOwnWordsPlaceIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"{\\rtf1\\ansi\\pard\\fi-360\\li720 item\\par\\trowd\\cellx2000\\pard\\intbl a\\cell\\row"
       "\\pard\\trowd\\cellx2000\\pard\\intbl b\\cell\\row}",
       "\" a 3 b 3\""},
      {"{\\rtf1\\ansi\\trowd\\trleft720\\cellx2000\\pard\\intbl a\\cell\\row\\trowd\\trleft-108"
       "\\cellx2000\\pard\\intbl b\\cell\\row}",
       "\" a 39 b 3\""},
      // Indents given before the rows, as our own export gives them, are the table's.
      {"{\\rtf1\\ansi\\pard\\li720\\trowd\\cellx2000\\intbl a\\cell\\row\\trowd\\cellx2000\\intbl b"
       "\\cell\\row}",
       "\" a 39 b 39\""},
  };
  for (const auto& [document, where] : cases) {
    EXPECT_EQ(authored(std::string("m = new(#text)\nm.width = 400\nm.rtf = \"") + document + R"("
s = ""
repeat with w in ["a", "b"]
  p = offset(RETURN & w, RETURN & m.text)
  s = s && w && m.charPosToLoc(p).locH
end repeat
put s)"),
              where)
        << document;
  }
}

// A row's cells end where their \cellx places them, measured from the text's left edge whatever the \trleft, as a
// word processor writes an indented table: the first cell is as wide as from the row's left to its edge. Before, the
// edges were counted from the row's left, so an indented table's cells each stood the indent further right. Each
// case puts the left edges of the words of the two cells, as read, as read from our export, and as read from it by
// a reader that places a row by its own words alone, here the export without its indents. Before, the export gave
// an indented row's place only as indents and its edges as if it stood at the left, so such a reader put the row
// at the left.
TEST(RtfDocuments, ACellEndsWhereItsEdgeIsWhateverTheRowsPlace) {
  const std::pair<const char*, const char*> cases[] = {
      {"\\trowd\\trgaph108\\trleft612\\cellx2612\\cellx4612\\pard\\intbl a\\cell b\\cell\\row", "\"33 133\""},
      {"\\trowd\\trgaph108\\trleft-108\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row", "\"3 103\""},
      // Our own export gave the row's place as indents and its edges from there.
      {"\\pard\\li720\\trowd\\cellx2000\\cellx4000\\intbl a\\cell b\\cell\\row", "\"39 139\""},
  };
  const std::string where =
      "put m.charPosToLoc(offset(\"a\", m.text)).locH && m.charPosToLoc(offset(\"b\", m.text)).locH";
  for (const auto& [row, place] : cases) {
    const std::string said = authored(std::string("m = new(#text)\nm.width = 400\nm.rtf = \"{\\rtf1\\ansi") + row +
                                      "}\"\n" + where + "\nput m.rtf\nm.rtf = m.rtf\n" + where);
    const std::string exported = said.substr(said.find('\n') + 2, said.rfind('\n') - said.find('\n') - 3);
    EXPECT_EQ(said.substr(0, said.find('\n')), place) << row;
    EXPECT_EQ(said.substr(said.rfind('\n') + 1), place) << exported;
    const std::string withoutIndents = std::regex_replace(exported, std::regex(R"(\\li-?[0-9]+)"), "");
    EXPECT_EQ(authored("m = new(#text)\nm.width = 400\nm.rtf = kRtf\n" + where, {{"kRtf", withoutIndents}}), place)
        << withoutIndents;
  }
}

// A tab stop or a cell's edge beyond the 1638 points that the format's numbers hold is written at the farthest they
// hold, and reads back there; before, its number wrapped, so a tab stop at 2000 points was written at -25536 twips
// and read back at 0, and the second cell of a table 3000 points wide ended to the left of its first.
TEST(RtfDocuments, FarTabStopsAndCellEdgesStayOnTheRight) {
  EXPECT_EQ(authored("m = new(#text)\nm.text = \"x\" & TAB & \"y\"\nm.tabs = [[#type: #left, #position: 2000]]\n"
                     "n = new(#text)\nn.rtf = m.rtf\nput n.tabs\n"
                     "m.width = 3000\nm.html = \"<html><table><tr><td width=1500>a</td><td width=1500>b</td></tr>"
                     "</table>\"\nput m.rtf contains \"\\cellx30000 \\cellx32767 \", m.rtf contains \"\\cellx-\""),
            "[[#type: #left, #position: 1638]]\n1 0");
}

// A row whose cells share one "intbl" aligns each cell as its words say, as a row whose cells each open their own
// paragraph does; before, the words came after the row's paragraph had been taken, and every cell was left aligned.
TEST(RtfDocuments, EachCellOfARowKeepsItsAlignment) {
  const std::string cells =
      "<td align=\"center\" width=72><font face=\"DejaVu Sans\">A</font></td><td align=\"right\" width=72><font "
      "face=\"DejaVu Sans\">B</font></td><td width=72><font face=\"DejaVu Sans\">C</font></td>";
  for (const char* row : {"\\intbl\\qc A\\cell\\qr B\\cell\\ql C\\cell\\row",
                          "\\pard\\intbl\\qc A\\cell\\pard\\intbl\\qr B\\cell\\pard\\intbl C\\cell\\row"}) {
    EXPECT_EQ(authored(std::string("m = new(#text)\nm.rtf = \"{\\rtf1\\ansi\\trowd\\cellx1440\\cellx2880\\cellx4320") +
                           row + "}\"\nput m.html contains kCells",
                       {{"kCells", cells}}),
              "1")
        << row;
  }
}

// A movie saved with a picture in a member plays with the picture where it was: its room on the line and its size in
// the export. One of the picture's two characters is set in another face first, so that two styles hold the picture
// and the saved member names it from both.
TEST(RtfDocuments, APictureKeepsItsPlaceInASavedMovie) {
  constexpr const char* kShow =
      "put [m.charPosToLoc(6).locH - m.charPosToLoc(5).locH, m.charPosToLoc(7).locH - m.charPosToLoc(5).locH]\n"
      "put offset(\"width=72 height=48\", m.html) > 0";
  TestBundle bundle;
  EXPECT_EQ(
      bundle.author("a.vmov",
                    std::string("m = new(#text)\nm.rtf = kPicture\nm.char[6].fontStyle = [#italic]\n") + kShow +
                        "\ns = new(#script)\ns.scriptType = #movie\ns.scriptText = kStart",
                    {{"kPicture",
                      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs40 one {\\pict\\picw423\\pich423\\picwgoal1440"
                      "\\pichgoal960\\wmetafile8 010009000003} two\\par}"},
                     {"kStart", std::string("on startMovie\nm = member(1)\n") + kShow + "\nend"}}),
      "[36, 72]\n1");
  HeadlessPlayer player(bundle);
  EXPECT_EQ(player.output(), "[36, 72]\n1");
}

// Links keep their addresses, places and letters beyond ASCII, through an export and in pandoc's reading; a field
// name in small letters, as word processors also read it, is a link too (before, "hyperlink" made no link).
TEST(RtfDocuments, HyperlinksKeepTheirAddresses) {
  TempFolder folder;
  folder.write("links.rtf",
               R"({\rtf1\ansi\ansicpg1252 {\field{\*\fldinst {HYPERLINK \\l "_Toc1"}}{\fldrslt {Contents}}}, )"
               R"({\field{\*\fldinst { HYPERLINK "https://example.com/caf\'e9" \\o "A tip"}{\*\datafield 00d0c9}})"
               R"({\fldrslt {\ul caf\'e9}}} and {\field{\*\fldinst {HYPERLINK "a.html" \\l "end"}}{\fldrslt {end}}})"
               R"( {\field{\*\fldinst {hyperlink "low.html"}}{\fldrslt {low}}}\par})");
  AuthoringSession session;
  constexpr std::string_view kLinks =
      "put [m.word[1].hyperlink, m.word[2].hyperlink, m.word[4].hyperlink, m.word[3].hyperlink, m.word[3].fontStyle, "
      "m.word[5].hyperlink]";
  EXPECT_EQ(imported(session, folder / "links.rtf", std::string(kLinks) + "\nm.rtf = m.rtf\n" + std::string(kLinks)),
            "[\"#_Toc1\", \"https://example.com/caf\u00E9\", \"a.html#end\", \"\", [#plain], \"low.html\"]\n"
            "[\"#_Toc1\", \"https://example.com/caf\u00E9\", \"a.html#end\", \"\", [#plain], \"low.html\"]");
  std::string exported = imported(session, folder / "links.rtf", "put m.rtf");
  exported = exported.substr(1, exported.size() - 2);
  EXPECT_NE(exported.find("caf\\u233 ??\""), std::string::npos) << exported;
  // The other program keeps only the ASCII of an address.
  EXPECT_EQ(linksThatPandocReads(folder, exported),
            "#_Toc1 Contents\nhttps://example.com/caf caf\u00E9\na.html#end end\nlow.html low\n");
}

// An address with a character beyond U+FFFF, which rich text gives as the two halves of its UTF-16 form, reads
// back whole, from our own export and as other writers give the halves; a half alone is no character.
TEST(RtfDocuments, AnAddressKeepsACharacterBeyondTheFirstPlane) {
  const std::pair<const char*, const char*> cases[] = {
      {R"(http://x/\u-10179?\u-8704?z)", "http://x/\U0001F600z"},
      {R"(\uc2 http://x/\u55357 ??\u56832 ??z)", "http://x/\U0001F600z"},
      {R"(http://x/\u55357?z\u55357?)", "http://x/\uFFFDz\uFFFD"},
  };
  TempFolder folder;
  AuthoringSession session;
  for (const auto& [address, expected] : cases) {
    folder.write("link.rtf", std::string(R"({\rtf1\ansi {\field{\*\fldinst {HYPERLINK ")") + address +
                                 R"("}}{\fldrslt {go}}}\par})");
    EXPECT_EQ(imported(session, folder / "link.rtf", "put m.word[1].hyperlink"), fmt::format("\"{}\"", expected))
        << address;
  }
  EXPECT_EQ(session.run("m = new(#text)\nm.text = \"go\"\nm.word[1].hyperlink = \"http://x/\U0001F600z\"\n"
                        "n = new(#text)\nn.rtf = m.rtf\nput n.word[1].hyperlink"),
            "\"http://x/\U0001F600z\"");
}

// A font named with a letter beyond U+FFFF, which the font table gives as its two halves, keeps the letter: the
// page export and the rich text written again name it. Before, each half read as a replacement mark of its own. A
// fallback count that one font's group gives ends with that group: before, it went on into the fonts after it, whose
// own letters after a Unicode word were passed over as fallbacks ("C\u233 ?D" read "Cé").
TEST(RtfDocuments, AFontNameKeepsALetterBeyondTheFirstPlane) {
  const std::pair<const char*, const char*> cases[] = {
      {R"(A\u-10179?\u-8704?B)", "A\U0001F600B"},
      {R"(\uc2 A\u55357 ??\u56832 ??B)", "A\U0001F600B"},
      {R"(A\u55357?B\u55357?)", "A\uFFFDB\uFFFD"},
  };
  TempFolder folder;
  AuthoringSession session;
  for (const auto& [name, expected] : cases) {
    folder.write("font.rtf",
                 std::string(R"({\rtf1\ansi{\fonttbl{\f0 Liberation Serif;}{\f1 )") + name + R"(;}}\f1 go\par})");
    EXPECT_NE(imported(session, folder / "font.rtf", "put m.html").find(fmt::format("face=\"{}\"", expected)),
              std::string::npos)
        << name;
  }
  folder.write("font.rtf", R"({\rtf1\ansi{\fonttbl{\f0 Liberation Serif;}{\f1 A\u-10179?\u-8704?B;}}\f1 go\par})");
  EXPECT_NE(
      imported(session, folder / "font.rtf", "n = new(#text)\nn.rtf = m.rtf\nput n.html").find("face=\"A\U0001F600B\""),
      std::string::npos);
  folder.write("font.rtf", R"({\rtf1\ansi{\fonttbl{\f0\uc2 A\u55357 ??\u56832 ??B;}{\f1 C\u233 ?D;}}\f0 x\f1 y\par})");
  const std::string said = imported(session, folder / "font.rtf", "put m.html");
  EXPECT_NE(said.find("face=\"A\U0001F600B\""), std::string::npos) << said;
  EXPECT_NE(said.find("face=\"C\u00E9D\""), std::string::npos) << said;
}

// Each face that a word of other text loses is turned off in the export, also where its size or colour changes too,
// so that our reading and the other program's see the faces that the member shows.
TEST(RtfDocuments, AnExportTurnsOffTheFacesThatAWordLoses) {
  TempFolder folder;
  AuthoringSession session;
  const std::string exported = session.run(
      "m = new(#text, member 5)\nm.text = \"one two three four\"\nm.fontStyle = [#bold]\n"
      "m.word[2].fontStyle = [#plain]\nm.word[2].fontSize = 24\n"
      "m.word[3].fontStyle = [#italic]\nm.word[3].color = rgb(255, 0, 0)\nput m.rtf");
  EXPECT_EQ(session.run("n = new(#text)\nn.rtf = member(5).rtf\nrepeat with i = 1 to 4\n"
                        "  put [n.word[i].fontStyle, n.word[i].fontSize, n.word[i].color]\nend repeat"),
            "[[#bold], 12, rgb(0, 0, 0)]\n[[#plain], 24, rgb(0, 0, 0)]\n[[#italic], 12, rgb(255, 0, 0)]\n"
            "[[#bold], 12, rgb(0, 0, 0)]");
  EXPECT_EQ(wordsThatPandocReads(folder, exported.substr(1, exported.size() - 2)),
            "one\tbold\ntwo\t\nthree\titalic\nfour\tbold\n");
}

// A word that loses the faces of its named style, as a plain word in a heading, is exported so that it stays in
// that style: "plain", which ends the style in our reading, is followed by the style's number and the style's faces
// turned off. The other program reads the word plain too. Before, the style's number came first, so our reading
// took the word out of the heading, and the page export cut the heading before it.
TEST(RtfDocuments, AWordThatLosesItsStylesFacesStaysInTheStyle) {
  TempFolder folder;
  AuthoringSession session;
  const std::string exported = session.run(
      "m = new(#text, member 5)\nm.html = \"<h2>Two <i>it</i> head</h2><p>x</p>\"\n"
      "m.word[3].fontStyle = [#plain]\nput m.rtf");
  const std::string page = session.run(
      "n = new(#text)\nn.rtf = member(5).rtf\nput [n.word[2].fontStyle, n.word[3].fontStyle, n.word[3].fontSize]\n"
      "put n.html");
  EXPECT_EQ(page.substr(0, page.find('\n')), "[[#bold, #italic], [#plain], 18]");
  EXPECT_NE(page.find("<h2>Two <i>it</i> head</h2>"), std::string::npos) << page;
  folder.write("ours.rtf", exported.substr(1, exported.size() - 2));
  EXPECT_TRUE(folder.run("pandoc -f rtf -t markdown -o ours.md ours.rtf"));
  EXPECT_EQ(folder.read("ours.md"), "## **Two *it* **head\n\nx\n");
}

// A page's text in its headings, quotations, code and preformatted blocks reads back from the page's rich-text
// export in those styles, so the page export of what was read is the page's own, headings 5 and 6 too, whose style
// carries no outline level for the rich text to keep. Before, the page export gave the classes only to the text the
// page had tagged, so headings 5 and 6 read back as bold lines.
TEST(RtfDocuments, APagesStylesReadBackFromItsRichTextExport) {
  const std::string said = authored(
      "m = new(#text)\nm.html = \"<h1>One</h1><h4>Four</h4><h5>Five</h5><h6>Six <i>six</i></h6><p>a "
      "<cite>Book</cite> <code>x</code> c</p><blockquote>Quote</blockquote><pre>pre  text</pre><p>end</p>\"\n"
      "n = new(#text)\nn.rtf = m.rtf\nput m.html\nput n.html");
  // What follows the body's tag, whose colour is the page's and no part of the rich text.
  const auto body = [](std::string_view page) {
    const size_t at = page.find("<body");
    return std::string(page.substr(page.find('>', at) + 1, page.find("</body>") - page.find('>', at) - 1));
  };
  const size_t second = said.find("<html>", said.find("</html>"));
  ASSERT_NE(second, std::string::npos) << said;
  EXPECT_EQ(body(std::string_view(said).substr(second)), body(said));
  EXPECT_NE(body(said).find("<h5>Five</h5>"), std::string::npos) << said;
}

// A raised or lowered word says how far it moves in half points: the half of its size that a page's <sup> and <sub>
// give, or the 3 points that a script's superscript gives, also over a page's sub. Before, a page's half was written
// as 50 points, which a word processor draws far above the line.
TEST(RtfDocuments, ARaiseOrDropIsWrittenInHalfPoints) {
  struct Case {
    const char* made;
    const char* shifts;
  };
  for (const Case& test : {
           Case{"m.html = \"<html><body>x<sup>2</sup> H<sub>2</sub>O</body></html>\"", "up12 dn12"},
           Case{"m.html = \"<html><body><font size=6>x<sup>2</sup> H<sub>2</sub>O</font></body></html>\"", "up24 dn24"},
           Case{"m.text = \"x2\"\nm.char[2].fontStyle = [#superscript]", "up6"},
           Case{"m.html = \"<html><body>H<sub>2</sub>O</body></html>\"\nm.char[2].fontStyle = [#superscript]", "up6"},
       }) {
    const std::string rtf = authored(std::string("m = new(#text)\n") + test.made + "\nput m.rtf");
    std::string shifts;
    const std::regex shift(R"(\\(up|dn)(\d+))");
    for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), shift); it != std::sregex_iterator(); ++it)
      shifts += (shifts.empty() ? "" : " ") + (*it)[1].str() + (*it)[2].str();
    EXPECT_EQ(shifts, test.shifts) << rtf;
  }
}

// Once a link's style has become the first of the member's styles, the export's base formatting is the link's, and
// each word says what it lacks of it as well as what it adds to its named style: a reader that keeps the formatting
// of the group through a named style's number reads the same faces and colours as one that starts from the style.
// Before, the words after the first were written as their named style alone, so such a reader read them all
// underlined and blue.
TEST(RtfDocuments, EachWordUndoesTheBaseFormattingItLacks) {
  TempFolder folder;
  AuthoringSession session;
  const std::string exported = session.run(
      "m = new(#text, member 5)\nm.html = \"<html><body>one <i>it</i> <a href=\" & QUOTE & \"http://x/\" & QUOTE & "
      "\">link</a> end</body></html>\"\nm.char[1].fontStyle = [#bold, #underline]\nput m.rtf");
  const std::string rtf = exported.substr(1, exported.size() - 2);
  // The same document for a reader that keeps the group's formatting: the named styles' numbers are gone.
  const size_t body = rtf.find("}}\\pard");
  const std::string kept = rtf.substr(0, body) + std::regex_replace(rtf.substr(body), std::regex(R"(\\s\d+)"), "");
  constexpr const char* kFaces =
      "n = new(#text)\nn.rtf = kDocument\nrepeat with i in [1, 2, 5, 8, 14]\n"
      "  put [n.char[i].fontStyle, n.char[i].color]\nend repeat";
  const char* faces =
      "[[#bold, #underline], rgb(0, 0, 0)]\n[[#plain], rgb(0, 0, 0)]\n[[#italic], rgb(0, 0, 0)]\n"
      "[[#plain], rgb(0, 0, 0)]\n[[#plain], rgb(0, 0, 0)]";
  for (const std::string& document : {rtf, kept}) {
    EXPECT_EQ(authored(kFaces, {{"kDocument", document}}), faces) << document;
  }
  EXPECT_EQ(wordsThatPandocReads(folder, rtf), "o\tbold\nne\t\nit\titalic\nlink\tlink\nend\t\n");
}

// Paragraphs in one box stay in one box across the text's blocks, as a boxed listing of 400 lines is, space before and
// after each of them included: the box's sides run unbroken from its top line to its bottom line, and no line
// crosses it between. Before, the box was cut in two where a block ended, each part with its own top and bottom.
TEST(RtfDocuments, ParagraphsInOneBoxShareItAcrossTheTextsBlocks) {
  const std::string scan = R"(m = new(#text)
s = "{\rtf1\ansi{\fonttbl{\f0 DejaVu Sans;}}\f0\fs24 before\par\pard\sb40\sa40\box\brdrs\brdrw20\brsp80 "
repeat with n = 1 to 400
  s = s & "line number " & n & " of a boxed listing\par "
end repeat
m.rtf = s & "\pard after\par}"
m.width = 300
m.boxType = #adjust
i = m.image
black = rgb(0, 0, 0)
lines = []
repeat with y = 0 to i.height - 1
  full = 1
  repeat with x = 10 to 290
    if i.getPixel(x, y) <> black then
      full = 0
      exit repeat
    end if
  end repeat
  if full then lines.add(y)
end repeat
side = 0
repeat with y = lines[1] to lines[lines.count]
  if i.getPixel(0, y) = black and i.getPixel(299, y) = black then side = side + 1
end repeat
put [lines.count, side = lines[lines.count] - lines[1] + 1])";
  EXPECT_EQ(authored(scan), "[2, 1]");
}

// A tab that no stop of its paragraph takes goes to the next multiple of the document's tab distance, which word
// processors write after the style sheet (\deftab, in twips; Word's is half an inch): "c" after "ab" and a tab stands
// at 36 points with \deftab720, at 18 with \deftab360, and at the engine's 24 without one, also in the text read back
// from the export, which writes the distance. Before, \deftab was not read, so every such tab stood at a multiple of
// 24 points, where the word processor had put it.
TEST(RtfDocuments, TabsWithoutStopsKeepTheDocumentsDistance) {
  TempFolder folder;
  AuthoringSession session;
  for (const auto& [words, at] : {std::pair{"\\deftab720", 36}, {"\\deftab360", 18}, {"", 24}}) {
    folder.write("tabs.rtf",
                 fmt::format(R"({{\rtf1\ansi{{\fonttbl{{\f0 DejaVu Sans;}}}}{{\stylesheet{{\s0\f0\fs24 Normal;}}}})"
                             R"({}\pard\plain\f0\fs24 ab\tab c\par}})",
                             words));
    EXPECT_EQ(imported(session, folder / "tabs.rtf",
                       "n = new(#text)\nn.rtf = m.rtf\nput [m.charPosToLoc(4).locH, n.charPosToLoc(4).locH]"),
              fmt::format("[{}, {}]", at, at))
        << words;
  }
}

// A line leader, as a form's blank to fill in has (a thick one read as one), is written back as a line leader, a
// dotted one as dots, and middle dots and an equals leader as themselves, also from a saved movie; before, a line
// leader was not read and the export wrote the tab without it, and middle dots and equals leaders were lost.
TEST(RtfDocuments, ATabsLineLeaderSurvivesAnExport) {
  EXPECT_EQ(authored(R"(m = new(#text)
m.rtf = "{\rtf1\ansi\pard\tlul\tx4000 Name:\tab\par\pard\tlth\tx4000 Date:\tab\par\pard\tldot\tx4000 Page\tab 3\par}"
r = m.rtf
put [r contains "\tlul\tx4000 Name", r contains "Date", r contains "\tlhyph", r contains "\tldot\tx4000 Page"])"),
            "[1, 1, 0, 1]");
  constexpr const char* kShow = R"(r = member(1).rtf
put [r contains "\tlmdot\tx4000 One", r contains "\tleq\tx4000 Two"])";
  TestBundle bundle;
  EXPECT_EQ(bundle.author("a.vmov", std::string(R"(m = new(#text)
m.rtf = "{\rtf1\ansi\pard\tqr\tlmdot\tx4000 One\tab 3\par\pard\tqr\tleq\tx4000 Two\tab 5\par}"
s = new(#script)
s.scriptType = #movie
s.scriptText = kStart
)") + kShow,
                          {{"kStart", std::string("on startMovie\n") + kShow + "\nend"}}),
            "[1, 1]");
  HeadlessPlayer player(bundle);
  EXPECT_EQ(player.output(), "[1, 1]");
}

// A paragraph's shading, as word processors write it, is written back as the shading word, so that the export, read
// again, shades the paragraph in the same grey: 20 and 37 percent of black over white, greys 204 and 161, and all of
// it, the darkest grey. A fill in a colour of the table (`\cbpat`) fills the paragraph in that colour, and is
// written back so. Before, the export left the shading out and the paragraph read back white, and a fill in a colour
// was not read.
TEST(RtfDocuments, AParagraphsShadingSurvivesAnExport) {
  const std::pair<const char*, const char*> cases[] = {
      {"\\shading2000", "204, 204, 204"},
      {"\\shading3700", "161, 161, 161"},
      {"\\shading10000", "1, 1, 1"},
      {"\\cbpat1", "200, 230, 255"},
  };
  for (const auto& [words, colour] : cases) {
    const std::string document =
        fmt::format(R"({{\rtf1\ansi{{\fonttbl{{\f0 DejaVu Sans;}}}}{{\colortbl;\red200\green230\blue255;}})"
                    R"(\f0\fs24 above\par\pard{} shaded\par\pard below\par}})",
                    words);
    EXPECT_EQ(authored("m = new(#text)\nm.rtf = kDocument\nn = new(#text)\nn.rtf = m.rtf\n"
                       "put [m.image.getPixel(200, 25), n.image.getPixel(200, 25), n.image.getPixel(200, 5)]",
                       {{"kDocument", document}}),
              fmt::format("[rgb({0}), rgb({0}), rgb(255, 255, 255)]", colour))
        << words;
  }
}

// Highlighted words, as a word processor marks them (`\highlight`) or shades their characters (`\chcbpat` with `\cb`),
// are drawn on their colour from their first letter to their last, and the words beside them on none; the export
// writes each highlight in its colour, and the text read back from it draws them so again. Before, the words were
// read and drawn plain, and the export lost their colours.
TEST(RtfDocuments, HighlightedWordsAreDrawnOnTheirColour) {
  TestBundle bundle;
  const std::string document =
      R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss\fcharset0 DejaVu Sans;}})"
      R"({\colortbl ;\red255\green255\blue0;\red0\green255\blue0;}\pard\f0\fs24 plain {\highlight1 marked} after )"
      R"(\chcbpat2\cb2 shaded\chcbpat0\cb0  end\par})";
  // Where each coloured word begins and ends, and the colours under them in the text read back from the export.
  const std::string said = authorFrameMovie(
      bundle,
      "m = new(#text)\nm.width = 400\nm.rtf = kDocument\nn = new(#text)\nn.rtf = m.rtf\n"
      "put m.charPosToLoc(7).locH && m.charPosToLoc(13).locH && m.charPosToLoc(20).locH && m.charPosToLoc(26).locH\n"
      "put [n.image.getPixel(m.charPosToLoc(9).locH, 4), n.image.getPixel(m.charPosToLoc(22).locH, 4)]",
      "sprite(1).member = m\nsprite(1).loc = point(0, 0)", {{"kDocument", document}});
  int edges[4] = {};
  ASSERT_EQ(std::sscanf(said.c_str(), "\"%d %d %d %d\"", &edges[0], &edges[1], &edges[2], &edges[3]), 4) << said;
  EXPECT_EQ(said.substr(said.find('\n') + 1), "[rgb(255, 255, 0), rgb(0, 255, 0)]");
  HeadlessPlayer player(bundle);
  player.tick(2);
  const Frame frame = player.engine().window().contents();
  // The columns of the first line that hold the colour.
  const auto columns = [&](uint32_t colour) {
    int first = -1, last = -1;
    for (int x = 0; x < 300; ++x) {
      for (int y = 0; y < 20; ++y) {
        if ((frame.at(x, y) & 0xFFFFFF) != colour) continue;
        if (first < 0) first = x;
        last = x;
      }
    }
    return std::pair{first, last + 1};
  };
  const auto [yellowFrom, yellowTo] = columns(0xFFFF00);
  const auto [greenFrom, greenTo] = columns(0x00FF00);
  EXPECT_NEAR(yellowFrom, edges[0], 1);
  EXPECT_NEAR(yellowTo, edges[1], 1);
  EXPECT_NEAR(greenFrom, edges[2], 1);
  EXPECT_NEAR(greenTo, edges[3], 1);
}

// The colour that an export's first border colour word, or the first `colourWord`, names in its colour table, as
// "r g b"; "none" without one.
std::string borderColourOf(const std::string& rtf, const std::string& colourWord = "brdrcf") {
  std::string flat;
  for (const char c : rtf) {
    if (c != '\n') flat += c;
  }
  std::smatch word;
  if (!std::regex_search(flat, word, std::regex("\\\\" + colourWord + R"((\d+))"))) return "none";
  std::smatch table;
  if (!std::regex_search(flat, table, std::regex(R"(\{\\colortbl([^}]*)\})"))) return "no colour table";
  std::vector<std::string> entries;
  std::string entriesText = table[1];
  for (size_t at = 0, end = 0; (end = entriesText.find(';', at)) != std::string::npos; at = end + 1)
    entries.push_back(entriesText.substr(at, end - at));
  const size_t index = std::stoul(word[1]);
  if (index >= entries.size()) return "beyond the table";
  std::smatch rgb;
  const std::string& entry = entries[index];
  if (!std::regex_search(entry, rgb, std::regex(R"(\\red(\d+)\s*\\green(\d+)\s*\\blue(\d+))"))) return entry;
  return fmt::format("{} {} {}", rgb[1].str(), rgb[2].str(), rgb[3].str());
}

// A border keeps its width and colour through an export: the kind words give only a plain or a thick line, so a
// wider one was read back as thick, and its colour was not written at all.
TEST(RtfDocuments, ABordersWidthAndColourSurviveAnExport) {
  struct Case {
    const char* words;
    const char* exported;  // the border words of the export
    const char* colour;    // the border's colour in the export's table
  };
  const Case cases[] = {
      {R"(\box\brdrs\brdrw100)", R"(\box\brdrs\brdrth\brdrw100)", "none"},
      {R"(\box\brdrs\brdrw40)", R"(\brdrs\brdrth\brdrt)", "none"},
      {R"(\brdrb\brdrs\brdrw60)", R"(\brdrs\brdrth\brdrw60)", "none"},
      {R"(\box\brdrs)", R"(\box\brdrs\brsp40)", "none"},
      // A border thinner than a point, as word processors write their usual one, is a plain line, not none.
      {R"(\brdrt\brdrs\brdrw10)", R"(\brdrt\brdrs\brsp40)", "none"},
      {R"(\box\brdrs\brdrw15)", R"(\box\brdrs\brsp40)", "none"},
      {R"(\box\brdrdb\brdrcf1)", R"(\box\brdrdb\brdrcf)", "255 0 0"},
      {R"(\brdrt\brdrs\brdrw40\brdrcf2)", R"(\brdrs\brdrth\brdrcf)", "0 0 255"},
      // Four sides that differ in their colour or kind are no box, whose one kind and colour would stand for all.
      {R"(\brdrl\brdrs\brdrt\brdrs\brdrcf2\brdrr\brdrs\brdrb\brdrs)", R"(\brdrt\brdrs\brdrcf)", "0 0 255"},
      {R"(\brdrl\brdrs\brdrt\brdrs\brdrr\brdrdot\brdrb\brdrs)", R"(\brdrr\brdrs\brdrdot\brdrb)", "none"},
      // A shadowed box keeps its shadow on the right and bottom; a raised or embossed one is bevelled, written as
      // raised. Before, the raised and embossed sides were not read, and the box was lost.
      {R"(\box\brdrsh)", R"(\brdrr\brdrsh\brdrb\brdrsh)", "none"},
      {R"(\box\brdroutset\brdrcf1)", R"(\box\brdroutset\brdrcf)", "255 0 0"},
      {R"(\box\brdremboss)", R"(\box\brdroutset\brsp40)", "none"},
  };
  TempFolder folder;
  AuthoringSession session;
  for (const Case& test : cases) {
    folder.write(
        "case.rtf",
        fmt::format(R"({{\rtf1\ansi{{\fonttbl{{\f0 Times;}}}}{{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}})"
                    R"(\pard{} Boxed\par}})",
                    test.words));
    // Exported, then read again and exported once more, which must keep the same words.
    const std::string both =
        imported(session, folder / "case.rtf", "put m.rtf\nput \"--\"\nn = new(#text)\nn.rtf = m.rtf\nput n.rtf");
    const size_t split = both.find("\"--\"");
    ASSERT_NE(split, std::string::npos) << both;
    for (const std::string& exported : {both.substr(0, split), both.substr(split)}) {
      EXPECT_NE(exported.find(test.exported), std::string::npos) << test.words << "\n" << exported;
      EXPECT_EQ(borderColourOf(exported), test.colour) << test.words << "\n" << exported;
    }
  }
}

// A table's borders and its cells' colours are written as word processors write them: each side of each cell after the
// cell's word for it, with its kind and its colour, and a cell's own colour as its background. Our import reads them
// back as they were, a reader that knows no borders reads the table whole, and what the export writes for a table read
// from rich text is what that text said. Before, a page's bordered table went out as a box around the paragraphs of its
// rows, which read back with no borders, and a cell's colour as the colour of its sides, which was lost.
TEST(RtfDocuments, ATablesBordersAndCellColoursAreWrittenAsWordProcessorsWriteThem) {
  const std::string said = authored(
      "m = new(#text)\nm.width = 400\nm.html = \"<table border=1><tr><td>a</td><td bgcolor=#00FF00>b</td></tr>"
      "</table>\"\nput m.rtf\nput \"--\"\nn = new(#text)\nn.rtf = m.rtf\nput n.html");
  const size_t split = said.find("\"--\"");
  ASSERT_NE(split, std::string::npos) << said;
  const std::string rtf = said.substr(1, split - 3), html = said.substr(split);
  const auto count = [](const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
  };
  for (const char* side : {"\\clbrdrl\\brdrs", "\\clbrdrt\\brdrs", "\\clbrdrr\\brdrs", "\\clbrdrb\\brdrs"})
    EXPECT_EQ(count(rtf, side), 2u) << side << "\n" << rtf;
  EXPECT_EQ(count(rtf, "\\box"), 0u) << rtf;
  EXPECT_EQ(borderColourOf(rtf, "clcbpat"), "0 255 0") << rtf;
  EXPECT_NE(html.find("<table border=1>"), std::string::npos) << html;
  EXPECT_NE(html.find("bgcolor=\"#00FF00\""), std::string::npos) << html;
  EXPECT_EQ(rowsThatPandocReads(TempFolder(), rtf), "a | b\n");
  // Red sides and a green cell, as a word processor writes them, go out again in their colours.
  const std::string again = authored(
      "m = new(#text)\nm.rtf = \"{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;\\red0\\green255\\blue0;}\\trowd"
      "\\clbrdrt\\brdrs\\brdrw10\\brdrcf1\\clcbpat2\\cellx2000\\pard\\intbl a\\cell\\row\\pard after\\par}\"\nput "
      "m.rtf");
  EXPECT_NE(again.find("\\clbrdrt\\brdrs\\brdrcf"), std::string::npos) << again;
  EXPECT_EQ(borderColourOf(again), "255 0 0") << again;
  EXPECT_EQ(borderColourOf(again, "clcbpat"), "0 255 0") << again;
}

// A cell that spans columns is written as one cell as wide as they are together, so that a reader puts its edge and
// the next cell's where the page drew them. Before, every column was written a cell, so the spanning cell was read
// one column wide, the cell after it stood under the second column, and an empty cell hung past the row's end.
TEST(RtfDocuments, ACellOverTwoColumnsIsWrittenAsWideAsThey) {
  const std::string said = authored(
      "m = new(#text)\nm.width = 300\nm.html = \"<table border=1><tr><td>a</td><td>b</td><td>c</td></tr><tr>"
      "<td colspan=2 bgcolor=#00FF00>spanning two</td><td>last</td></tr></table>\"\nput m.rtf\nput \"--\"\n"
      "n = new(#text)\nn.width = 300\nn.rtf = m.rtf\nput n.html");
  const size_t split = said.find("\"--\"");
  ASSERT_NE(split, std::string::npos) << said;
  const std::string rtf = said.substr(0, split), html = said.substr(split);
  const size_t spanning = rtf.rfind("\\trowd");
  ASSERT_NE(spanning, std::string::npos) << rtf;
  std::vector<std::string> edges;
  for (size_t at = rtf.find("\\cellx", spanning); at != std::string::npos; at = rtf.find("\\cellx", at + 1))
    edges.push_back(rtf.substr(at + 6, rtf.find(' ', at) - at - 6));
  EXPECT_EQ(edges, (std::vector<std::string>{"4000", "6000"})) << rtf;
  EXPECT_NE(html.find("<td bgcolor=\"#00FF00\" width=200>spanning two</td><td width=100>last</td></tr>"),
            std::string::npos)
      << html;
}

// A table whose cells do not all give a width is written where the text draws it, each edge where its cell ends:
// cells without a width take what those with one leave, one over a column that another row gives a width is as
// wide there as that row, and where the words need it a cell keeps their room and the others give way. Our own
// reader draws the export as the page (each cell's fill inset a point on either side), and the other program reads
// every row and word. Before, a cell without a width was written no narrower than an equal share of the text, so
// beside a cell that took more than its share the table was written wider than drawn (400 points of 300 beside a
// cell of 200), and a reader cut its last column at the text's edge.
TEST(RtfDocuments, ATableIsWrittenAsWideAsItIsDrawn) {
  struct Case {
    int width;
    const char* table;
    const char* edges;  // of each row's cells, in twentieths of a point
    const char* drawn;  // kPutWidestColourRuns of the page
    const char* rows;   // as the other program reads them, which pads a row with a cell over two columns
  };
  const Case cases[] = {
      {300,
       "<table><tr><th width=60 bgcolor=red>a</th><th bgcolor=blue>b</th><th bgcolor=lime>c</th></tr><tr><td>d</td>"
       "<td>e</td><td>f</td></tr></table>",
       "1200 3600 6000 | 1200 3600 6000", "[60, 120, 120, 0, 0]", "a | b | c\nd | e | f\n"},
      {300,
       "<table><tr><td colspan=2 bgcolor=red>a</td><td bgcolor=blue>b</td></tr><tr><td width=80 bgcolor=lime>c</td>"
       "<td bgcolor=yellow>d</td><td bgcolor=fuchsia>e</td></tr></table>",
       "3800 6000 | 1600 3800 6000", "[190, 110, 80, 110, 110]", "a | b | \nc | d | e\n"},
      // Beside a cell of 200 the two others share the 100 left.
      {300, "<table><tr><td width=200 bgcolor=red>a</td><td bgcolor=blue>b</td><td bgcolor=lime>c</td></tr></table>",
       "4000 5000 6000", "[200, 50, 50, 0, 0]", "a | b | c\n"},
      // 40% of 400 is 160, the two below share 240 and the header over them spans it.
      {400,
       "<table width=100%><tr><th width=40% bgcolor=red>h</th><th colspan=2 bgcolor=blue>g</th></tr><tr>"
       "<td bgcolor=lime>a</td><td bgcolor=yellow>b</td><td bgcolor=fuchsia>c</td></tr></table>",
       "3200 8000 | 3200 5600 8000", "[160, 240, 160, 120, 120]", "h | g | \na | b | c\n"},
      // A cell of 250 over two columns leaves the third 50 and gives the two below 125 each.
      {300,
       "<table><tr><td colspan=2 width=250 bgcolor=red>a</td><td bgcolor=blue>b</td></tr><tr><td bgcolor=lime>c</td>"
       "<td bgcolor=yellow>d</td><td bgcolor=fuchsia>e</td></tr></table>",
       "5000 6000 | 2500 5000 6000", "[250, 50, 125, 125, 50]", "a | b | \nc | d | e\n"},
      // The long word keeps the 136 it needs; the cell of 200 and the last, an equal share of 100, give way to the
      // 164 left in proportion: 109.33 and 54.67.
      {300,
       "<table><tr><td width=200 bgcolor=red>a</td><td bgcolor=blue>Incomprehensibilities</td><td bgcolor=lime>b</td>"
       "</tr></table>",
       "2187 4907 6000", "[109, 136, 55, 0, 0]", "a | Incomprehensibilities | b\n"},
      // A nested table needs 83, which leaves the last cell 17.
      {300,
       "<table><tr><td width=200 bgcolor=red>a</td><td bgcolor=blue><table><tr><td>alpha</td><td>beta</td></tr>"
       "</table></td><td bgcolor=lime>c</td></tr></table>",
       "4000 5660 6000", "[200, 83, 17, 0, 0]", "a | alpha beta | c\n"},
  };
  // The widths our reader draws a cell's fill at, a point in from its edges on either side.
  const auto inset = [](const std::string& widths) {
    std::string out;
    auto last = widths.cbegin();
    const std::regex number("[0-9]+");
    for (std::sregex_iterator it(widths.begin(), widths.end(), number), end; it != end; ++it) {
      out.append(last, (*it)[0].first);
      const int width = std::stoi(it->str());
      out += std::to_string(width > 0 ? width - 2 : 0);
      last = (*it)[0].second;
    }
    return out.append(last, widths.cend());
  };
  for (const Case& c : cases) {
    const std::string said = authored(
        "m = new(#text)\nm.width = value(kWidth)\nm.html = \"<html><body>\" & kTable & \"</body></html>\"\n"
        "n = new(#text)\nn.width = m.width\nn.rtf = m.rtf\nrepeat with drawn in [m, n]\nimg = drawn.image\n" +
            std::string(kPutWidestColourRuns) +
            "\nend repeat\nwhole = 1\nrepeat with i = 1 to n.word.count\n  w = n.word[i].text\n"
            "  at = offset(w, n.text)\n"
            "  whole = whole and n.charPosToLoc(at).locV = n.charPosToLoc(at + w.length - 1).locV\nend repeat\n"
            "put whole\nput m.rtf",
        {{"kWidth", std::to_string(c.width)}, {"kTable", c.table}});
    const size_t split = said.find("\n\"{");
    ASSERT_NE(split, std::string::npos) << said;
    const std::string rtf = said.substr(split + 2, said.size() - split - 3);
    std::string written;
    for (size_t row = rtf.find("\\trowd"); row != std::string::npos; row = rtf.find("\\trowd", row + 1)) {
      if (!written.empty()) written += " |";
      const size_t end = rtf.find("\\intbl", row);
      for (size_t at = rtf.find("\\cellx", row); at < end; at = rtf.find("\\cellx", at + 1))
        written += " " + rtf.substr(at + 6, rtf.find(' ', at) - at - 6);
    }
    EXPECT_EQ(written.substr(std::min<size_t>(written.size(), 1)), c.edges) << c.table << "\n" << rtf;
    // Read back, every cell is drawn as wide less its inset, and every word stays whole.
    EXPECT_EQ(said.substr(0, split), std::string(c.drawn) + "\n" + inset(c.drawn) + "\n1") << c.table;
    TempFolder folder;
    EXPECT_EQ(rowsThatPandocReads(folder, rtf), c.rows) << c.table;
  }
}

// A table narrower than the text whose cells all give their widths is written where the member draws it, centred or
// put right, its cells as wide as they were given, and our reader draws it there again (its fill a point in from the
// cell's edge). 200 points in 400 stand at 100 centred and at 200 put right. Before, every such row was written at the
// left margin and read back there.
TEST(RtfDocuments, ATableNarrowerThanTheTextIsWrittenWhereItIsDrawn) {
  const struct {
    const char* align;
    const char* row;
    const char* drawn;  // where the first cell's fill starts in the member and in one that read its export
  } cases[] = {
      {"center", "\\trowd \\trqc \\trleft2000 \\clcbpat1\\cellx3600 \\clcbpat2\\cellx6000 \\intbl", "100\n101"},
      {"right", "\\trowd \\trqr \\trleft4000 \\clcbpat1\\cellx5600 \\clcbpat2\\cellx8000 \\intbl", "200\n201"},
      {"left", "\\trowd \\clcbpat1\\cellx1600 \\clcbpat2\\cellx4000 \\intbl", "0\n1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.align);
    const std::string said = authored(
        "m = new(#text)\nm.width = 400\nm.html = \"<table width=200 align=\" & kAlign & \"><tr><td width=80 "
        "bgcolor=red>a</td><td width=120 bgcolor=blue>b</td></tr></table>\"\n"
        "n = new(#text)\nn.width = 400\nn.rtf = m.rtf\nrepeat with drawn in [m, n]\n  img = drawn.image\n"
        "  x = 0\n  repeat while x < img.width and img.getPixel(x, 5) <> rgb(255, 0, 0)\n    x = x + 1\n"
        "  end repeat\n  put x\nend repeat\nput m.rtf",
        {{"kAlign", c.align}});
    const size_t split = said.find("\n\"{");
    ASSERT_NE(split, std::string::npos) << said;
    EXPECT_EQ(said.substr(0, split), c.drawn);
    const size_t row = said.find("\\trowd");
    ASSERT_NE(row, std::string::npos) << said;
    const size_t end = said.find("\\intbl", row);
    EXPECT_EQ(said.substr(row, end + 6 - row), c.row);
  }
}

// A table narrower than the text, centred or put at the right, keeps its cells' words where they were drawn through
// the export, which writes the row's alignment as the row's own word, placing the table, and each cell's alignment
// before its words. Before, the row's alignment was written as the alignment of its paragraph, which a reader takes
// for the alignment of its first cell's text: the cells of a centred hypertext table, drawn at their left, came back
// centred, and of a table from a word processor's file whose row the author aligned, in which the cells follow the
// row, the second cell came back at the left. Both members are shown on the stage, their cells' words in red.
TEST(RtfDocuments, AnAlignedTableKeepsItsCellsWordsWhereTheyWereThroughAnExport) {
  const std::string wordProcessorTable =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Liberation Sans;}}"
      "{\\colortbl;\\red255\\green0\\blue0;}\n\\pard\\plain\\ql\\f0\\fs24 Before\\par\n"
      "\\trowd\\trql\\trleft0\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
      "\\clbrdrr\\brdrs\\brdrw10\\cellx1600\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb"
      "\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx4000\n\\pard\\plain\\intbl\\ql\\f0\\fs24\\cf1 a\\cell"
      "\\pard\\plain\\intbl\\ql\\f0\\fs24\\cf1 b\\cell\\row\n\\pard\\plain\\ql\\f0\\fs24 After\\par\n}\n";
  const struct {
    const char* made;
    const char* row;  // the row's words in the export
    int a, b;         // where the words of the two cells begin on the stage, within a pixel
  } cases[] = {
      // The table stands at 100 to 300, its cells 80 and 120 wide, each drawing its word in its middle.
      {"m.paragraph[2].alignment = #center", "\\trowd \\trqc \\trleft2000 ", 137, 237},
      // At 200 to 400, each word at its cell's right.
      {"m.paragraph[2].alignment = #right", "\\trowd \\trqr \\trleft4000 ", 271, 391},
      // The page's table is centred and its cells' words are at their left.
      {"m.html = \"<p>Before</p><table width=200 align=center><tr><td width=80><font color=red>a</font></td>"
       "<td width=120><font color=red>b</font></td></tr></table>\"",
       "\\trowd \\trqc \\trleft2000 ", 104, 184},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.made);
    TestBundle bundle;
    bundle.write("table.rtf", wordProcessorTable);
    const std::string members = fmt::format(
        "m = new(#text)\nput m.importFileInto(\"{}\")\nm.width = 400\n{}\nn = new(#text)\nn.width = 400\n"
        "n.rtf = m.rtf\nput m.rtf",
        bundle / "table.rtf", c.made);
    const std::string said =
        authorFrameMovie(bundle, members,
                         "sprite(1).member = m\nsprite(1).loc = point(0, 0)\nsprite(2).member = n\n"
                         "sprite(2).loc = point(0, 200)");
    ASSERT_EQ(said.substr(0, 2), "1\n") << said;
    const std::string rtf = said.substr(3, said.size() - 4);
    EXPECT_NE(rtf.find(c.row), std::string::npos) << rtf;
    HeadlessPlayer player(bundle);
    player.tick(3);
    const Frame frame = player.engine().window().contents();
    // The left edge of the red word between `from` and `to` on the rows of the table of the member shown at `top`.
    const auto redFrom = [&](int top, int from, int to) {
      for (int x = from; x < to; ++x) {
        for (int y = top + 16; y < top + 40; ++y) {
          const uint32_t p = frame.at(x, y);
          if ((p >> 16 & 0xFF) > 160 && (p >> 8 & 0xFF) < 120 && (p & 0xFF) < 120) return x;
        }
      }
      return -1;
    };
    for (const int top : {0, 200}) {
      SCOPED_TRACE(top);
      EXPECT_NEAR(redFrom(top, 0, c.b - 30), c.a, 1);
      EXPECT_NEAR(redFrom(top, c.b - 30, 400), c.b, 1);
    }
    // The other program reads the export's table with its words in their cells.
    EXPECT_EQ(rowsThatPandocReads(TempFolder(), rtf), "a | b\n");
  }
}

// A font's name beyond ASCII is written in Unicode words, which every reader takes whatever the header's code page,
// where its UTF-8 bytes went as escapes of that code page; a name read in the code page of the font's character set
// goes out the same way.
TEST(RtfDocuments, FontNamesBeyondAsciiKeepTheirLetters) {
  TempFolder folder;
  AuthoringSession session;
  folder.write("fonts.rtf", R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fswiss\fcharset0 Caf\'e9 Sans;})"
                            R"({\f1\fmodern\fcharset128 \'82\'6c\'82\'72 Gothic;}}\f0 a {\f1 b}\par})");
  EXPECT_EQ(imported(session, folder / "fonts.rtf",
                     "put [m.rtf contains \"Caf\\u233 ? Sans;\", m.rtf contains \"\\u65325 ?\\u65331 ? Gothic;\"]"),
            "[1, 1]");
  // The text is in the header's default font until a font word says otherwise.
  folder.write("default.rtf", R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman Liberation Serif;}{\f1 Liberation Sans;}})"
                              R"(serif {\f1 sans}})");
  EXPECT_EQ(imported(session, folder / "default.rtf", "put [m.word[1].font, m.word[2].font]"),
            "[\"Liberation Serif\", \"Liberation Sans\"]");
  // A font's long name, in a group of its own that ends with ';' as the table's items do, ends no item.
  folder.write("named.rtf", R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman{\*\fname Serif Long;}Liberation Serif;})"
                            R"({\f1{\*\falt Arial;}Liberation Sans;}}serif {\f1 sans}})");
  EXPECT_EQ(imported(session, folder / "named.rtf", "put [m.word[1].font, m.word[2].font]"),
            "[\"Liberation Serif\", \"Liberation Sans\"]");
  // So is a style of the style sheet that names no font, and the paragraphs in that style.
  folder.write("styles.rtf", R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman Liberation Serif;}{\f1 Liberation Sans;}})"
                             R"({\stylesheet{\s0\fs24 Normal;}{\s1\b\f1\fs32 heading 1;}})"
                             R"(\pard\plain\s1\b\f1\fs32 Title\par\pard\plain\s0\fs24 Body\par})");
  EXPECT_EQ(imported(session, folder / "styles.rtf", "put [m.word[1].font, m.word[2].font, m.word[2].fontSize]"),
            "[\"Liberation Sans\", \"Liberation Serif\", 12]");
  EXPECT_EQ(session.run("m = new(#text)\nm.text = \"x\"\nm.font = \"Caf\u00E9 \u00D1and\u00FA\"\nr = m.rtf\n"
                        "n = new(#text)\nn.rtf = r\n"
                        "put [r contains \"Caf\\u233 ? \\u209 ?and\\u250 ?;\", r contains \"\\'\", n.rtf contains "
                        "\"Caf\\u233 ? \\u209 ?and\\u250 ?;\"]"),
            "[1, 0, 1]");
  // A name cut at the 62 bytes that a font table keeps of it loses the letter that the cut splits, not the name:
  // 21 euro signs read back as 20, where the halves left made it a name of other letters.
  EXPECT_EQ(session.run("s = \"\"\nrepeat with i = 1 to 21\nput \"\u20AC\" after s\nend repeat\n"
                        "m = new(#text)\nm.text = \"x\"\nm.font = s\nn = new(#text)\nn.rtf = m.rtf\n"
                        "put [n.html contains s.char[1..20], n.html contains s]"),
            "[1, 0]");
}

// A face word with the number 0 turns its face off, and "ulnone" or "ul" with the number 0 every kind of underline.
// Before, "ul0" ended only the plain underline, so a double, dotted or word underline ran on to the document's end.
TEST(RtfDocuments, FacesEndWhereTheDocumentEndsThem) {
  TempFolder folder;
  AuthoringSession session;
  folder.write("faces.rtf", R"({\rtf1\ansi {\caps\caps0 a} {\scaps\scaps0 b} {\ulw\ulw0 c} {\uld\uld0 d} )"
                            R"({\uldb\uldb0 e} {\shad\shad0 f} {\uldb\ulnone g} {\ulw\ulnone h} {\uldb\ul0 i} )"
                            R"({\ul\uld\ulw\ul0 j} {\caps k}})");
  EXPECT_EQ(imported(session, folder / "faces.rtf",
                     "s = []\nrepeat with i = 1 to 10\n  s.add(m.word[i].fontStyle = [#plain])\nend repeat\n"
                     "put [s, m.word[11].fontStyle = [#allCaps]]"),
            "[[1, 1, 1, 1, 1, 1, 1, 1, 1, 1], 1]");
}

// The paragraph that a footnote stands in keeps its format through the footnote's own, and its mark keeps its face.
TEST(RtfDocuments, AFootnoteLeavesItsParagraphAsItWas) {
  TempFolder folder;
  AuthoringSession session;
  folder.write("note.rtf", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\pard\li720\qr\f0 One{\super\chftn})"
                           R"({\*\footnote\pard\plain\chftn\~Said.\par} two.\par})");
  EXPECT_EQ(imported(session, folder / "note.rtf",
                     "put [m.paragraph[1].leftIndent, m.paragraph[1].alignment, m.char[4].fontStyle = [#superscript], "
                     "m.line[2]]"),
            "[36, #right, 1, \"1\u00A0Said.\"]");
}

// A footnote in a table's cell, its words in paragraphs of their own, or holding a table, leaves the table it stands in
// as it was: the cell's level, its neighbours, its alignment and the row's widths, and the note follows the text in
// words. Before, the note's paragraph words took the cell out of the table within the cell, the note's row ended that
// table there and sent the cell's words after the notes, its row's end took the separator between two cells, its row
// definition gave the next row its widths, and its alignment the cell.
TEST(RtfDocuments, AFootnoteInACellLeavesTheTableAsItWas) {
  TempFolder folder;
  folder.write("tables.py", kTableReader);
  AuthoringSession session;
  constexpr std::string_view kHead = R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Helvetica;}})";
  const std::string inner =
      R"(\trowd\cellx3000\cellx4000\pard\intbl outer\par\pard\intbl\itap2 in1{\super\chftn}{NOTE})"
      R"(\nestcell in2\nestcell{\*\nesttableprops\trowd\cellx1000\cellx2000\nestrow})"
      R"({\nonesttables\par}\pard\intbl\itap1 \cell x\cell\row\pard End.\par})";
  const std::string twoRows = R"(\trowd\cellx1500\cellx3000\pard\intbl a1{\super\chftn}{NOTE} more\cell)"
                              R"(\pard\intbl a2\cell\row\pard\intbl b1\cell b2\cell\row\pard End.\par})";
  const std::string nested = "table{ tr{ td{ outer table{ tr{ td{ in1 1 } td{ in2 } } } } td{ x } } } End. 1 ";
  const std::string rows = "table{ tr{ td{ a1 1 more } td{ a2 } } tr{ td{ b1 } td{ b2 } } } End. 1 ";
  const struct {
    std::string body;
    const char* note;
    std::string read;   // the page's tables and words, as the other program reads them
    const char* cells;  // the cells' widths on the page, and which are aligned
  } cases[] = {
      {inner, R"(\*\footnote\chftn\~\pard\plain The note.)", nested + "The note.", "150 50 50 50"},
      {inner, R"(\*\footnote\chftn\~ n1\cell n2\cell\row)", nested + "n1 n2", "150 50 50 50"},
      {R"(\trowd\cellx1500\cellx3000\pard\intbl t1\cell{NOTE}t2\cell\row\pard End.\par})",
       R"(\*\footnote\pard\plain\chftn\~n1\cell n2\cell\row)", "table{ tr{ td{ t1 } td{ t2 } } } End. 1 n1 n2",
       "75 75"},
      {twoRows, R"(\*\footnote\chftn\~\pard\plain\trowd\cellx500\cellx700\intbl n1\cell n2\cell\row)", rows + "n1 n2",
       "75 75 75 75"},
      {twoRows, R"(\*\footnote\chftn\~\pard\plain\qc\li720 The note.\par)", rows + "The note.", "75 75 75 75"},
  };
  for (const auto& [body, note, read, cells] : cases) {
    std::string source = std::string(kHead) + body;
    source.replace(source.find("NOTE"), 4, note);
    folder.write("note.rtf", source);
    const std::string said = imported(session, folder / "note.rtf", "put m.html");
    folder.write("page.html", said.substr(1, said.size() - 2));
    EXPECT_TRUE(folder.run("python3 tables.py page.html > page.txt"));
    EXPECT_EQ(folder.read("page.txt"), read + "\n") << source;
    std::string attributes;
    const std::regex cell(R"re(<td( align="\w+")? width=(\d+))re");
    for (auto at = std::sregex_iterator(said.begin(), said.end(), cell); at != std::sregex_iterator(); ++at) {
      attributes += (attributes.empty() ? "" : " ") + std::string((*at)[1].matched ? "aligned " : "") + (*at)[2].str();
    }
    EXPECT_EQ(attributes, cells) << said;
  }
}

// A footnote as a converter writes it, its mark raised in a group of its own and its words in paragraphs, leaves the
// words after it as they were: plain and of the document's size, as is the footnote itself. Before, the end of the
// mark's group went unheeded where the footnote's paragraph ended the read, and the rest of the document was raised
// and small.
TEST(RtfDocuments, TheWordsAfterAFootnoteKeepTheirFormatting) {
  TempFolder folder;
  AuthoringSession session;
  folder.write("note.rtf", R"({\rtf1\ansi\deff0{\fonttbl{\f0 \fswiss Helvetica;}}{\pard \ql \f0 \sa180 One )"
                           R"({\b two}{\super\chftn}{\*\footnote\chftn\~\plain\pard {\pard \ql \f0 \sa180 Said )"
                           R"(so far.\par}} three\par}{\pard \ql \f0 \sa180 Four\par}})");
  EXPECT_EQ(
      imported(session, folder / "note.rtf", std::string(kStyledWords) + "\nput m.char[8].fontStyle = [#superscript]"),
      "\"One [#plain]12\ntwo1 [#bold]12\nthree [#plain]12\nFour [#plain]12\n1\u00A0Said [#plain]12\n"
      "so [#plain]12\nfar. [#plain]12\n [#plain]12\n\"\n1");
}

// Thick, dashed and wavy underlines, as word processors write them, underline their words as the plain underline does
// and end as it does, where their words read plain before.
TEST(RtfDocuments, EveryKindOfUnderlineUnderlines) {
  TempFolder folder;
  AuthoringSession session;
  folder.write("lines.rtf",
               R"({\rtf1\ansi a {\ulth thick} {\ulwave wavy} \uldashd dashed\ulnone  b \ulthd c\ulthd0  d\par})");
  EXPECT_EQ(imported(session, folder / "lines.rtf",
                     "s = []\nrepeat with i = 1 to 7\n  s.add(m.word[i].fontStyle)\nend repeat\nput s"),
            "[[#plain], [#underline], [#underline], [#underline], [#plain], [#underline], [#plain]]");
}

// A double strikethrough, as word processors write the effect, and words that a record of changes marks as deleted,
// as the word processor shows them with the changes, strike their words through to the end of their group or their
// number 0; the export writes them as a strikethrough. Before, both were passed over and their words read plain.
TEST(RtfDocuments, DoublyStruckAndDeletedWordsStrikeThrough) {
  TempFolder folder;
  AuthoringSession session;
  const std::string styles = "s = []\nrepeat with i = 1 to 5\n  s.add(m.word[i].fontStyle)\nend repeat\nput s";
  for (const char* source : {
           R"({\rtf1\ansi a {\striked1 gone} b \striked1 on\striked0  off\par})",
           R"({\rtf1\ansi{\*\revtbl {Unknown;}{Jane Doe;}}{\insrsid1 a }{\deleted\revauthdel1\revdttmdel1234567890)"
           R"(\delrsid2 gone }{\revised\revauth1\revdttm1234567890 b} \deleted on\deleted0  off\par})",
       }) {
    folder.write("struck.rtf", source);
    EXPECT_EQ(imported(session, folder / "struck.rtf", styles + "\nm.rtf = m.rtf\n" + styles),
              "[[#plain], [#StrikeOut], [#plain], [#StrikeOut], [#plain]]\n"
              "[[#plain], [#StrikeOut], [#plain], [#StrikeOut], [#plain]]")
        << source;
  }
}

// Letter spacing is read in quarter points, as word processors write it beside its twips and as the export writes
// it, and ends with its group or with plain. Before, it was dropped, so a member's spacing was lost on its way
// through its own rich text.
TEST(RtfDocuments, LetterSpacingIsReadBack) {
  TempFolder folder;
  AuthoringSession session;
  folder.write("spaced.rtf",
               R"({\rtf1\ansi a{\expnd12\expndtw60 bcd}{\expnd-4\expndtw-20 ef} g\expnd8 h\plain i\par})");
  const std::string spacings = "s = []\nrepeat with i = 1 to 10\n  s.add(m.char[i].charSpacing)\nend repeat\nput s";
  EXPECT_EQ(imported(session, folder / "spaced.rtf", spacings), "[0, 3, 3, 3, -1, -1, 0, 0, 2, 0]");
  EXPECT_EQ(session.run("n = new(#text)\nn.text = \"abcdefghij\"\nn.char[2..4].charSpacing = 3\n"
                        "n.char[5..6].charSpacing = -2\nm = new(#text)\nm.rtf = n.rtf\n" +
                        spacings),
            "[0, 3, 3, 3, -2, -2, 0, 0, 0, 0]");
}

// Plain resets the font with the faces and the size, to the document's default; a font word after it still
// chooses its own, and a plain inside a group leaves the text after the group in the group's font.
TEST(RtfDocuments, PlainGoesBackToTheDefaultFont) {
  TempFolder folder;
  AuthoringSession session;
  folder.write("plain.rtf",
               R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman Times New Roman;}{\f1\fmodern Courier New;})"
               R"({\f2\fswiss Arial;}}\f1\b mono \plain serif \plain\f2 sans \f1 {\plain inner} outer\par})");
  EXPECT_EQ(imported(session, folder / "plain.rtf",
                     "s = []\nrepeat with i = 1 to 5\n  s.add(m.word[i].font)\nend repeat\nput s"),
            R"(["Courier New", "Times New Roman", "Arial", "Times New Roman", "Courier New"])");
}

// A word in a font of its own after a named style whose font is missing keeps that font through the exports, as word
// processors write a heading style in a font that this system lacks. Before, the word kept the missing font's name as
// the one it stood in for, and both exports named that font, so the word read back in the default font.
TEST(RtfDocuments, AFontChosenAfterAStyleInAMissingFontKeepsItsName) {
  TempFolder folder;
  AuthoringSession session;
  folder.write("styled.rtf", R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Calibri Light;}{\f1\fswiss Arial;}})"
                             R"({\stylesheet{\s0\f0 Normal;}{\s1\f0\fs32 heading 1;}}\pard\plain\s1\f0 Head\par)"
                             R"(\pard\plain\s0\f0 Body {\f1 in Arial} end\par})");
  EXPECT_EQ(imported(session, folder / "styled.rtf",
                     "n = new(#text)\nn.rtf = m.rtf\nh = new(#text)\nh.html = m.html\n"
                     "put [m.word[4].font, n.word[4].font, h.word[4].font, m.rtf contains \"Arial;\"]"),
            R"(["Arial", "Arial", "Arial", 1])");
}

// Word processors give the spacing of their normal paragraphs as a multiple of a single line, which grows with the
// text: a title's lines keep apart, where they were set 12 points apart and drawn over each other.
TEST(RtfDocuments, LineSpacingAsAMultipleGrowsWithTheText) {
  TempFolder folder;
  AuthoringSession session;
  folder.write("spacing.rtf",
               R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}}\pard\sa160\sl259\slmult1\fs56 )"
               R"(A title long enough to wrap across lines in the box\par\pard\sl-300\fs22 Exactly\par})");
  constexpr std::string_view kSpacing =
      "m.width = 400\nput [m.linePosToLocV(2) - m.linePosToLocV(1) > 28, m.paragraph[1].fixedLineSpace, "
      "m.paragraph[2].fixedLineSpace]";
  EXPECT_EQ(imported(session, folder / "spacing.rtf",
                     std::string(kSpacing) + "\nput m.rtf contains \"\\sl259\\slmult1\"\nm.rtf = m.rtf\n" +
                         std::string(kSpacing)),
            "[1, 0, 15]\n1\n[1, 0, 15]");
}

// A fixed line spacing is the height of every line, which word processors read from a negative spacing word; a
// positive one they take as the least height, so 8 points under 24-point text kept the lines apart. Before, the
// export wrote the fixed spacing as a positive number.
TEST(RtfDocuments, AFixedLineSpacingIsWrittenAsTheHeightOfEveryLine) {
  AuthoringSession session;
  EXPECT_EQ(session.run("m = new(#text)\nm.text = \"one\" & RETURN & \"two\"\nm.fontSize = 24\n"
                        "m.paragraph[1].fixedLineSpace = 8\nm.paragraph[2].fixedLineSpace = 30\n"
                        "put [m.rtf contains \"\\sl-160 \", m.rtf contains \"\\sl-600 \"]\n"
                        "n = new(#text)\nn.rtf = m.rtf\n"
                        "put [n.paragraph[1].fixedLineSpace, n.paragraph[2].fixedLineSpace]"),
            "[1, 1]\n[8, 30]");
}

// The export writes a field for each change of formatting within a link's text; the fields read back as one link.
TEST(RtfDocuments, ALinkWhoseTextChangesStyleReadsBackAsOneLink) {
  EXPECT_EQ(authored("m = new(#text)\nm.text = \"see the full report now\"\nm.char[5..15].hyperlink = \"http://x/\"\n"
                     "m.word[3].fontStyle = [#bold]\nn = new(#text)\nn.rtf = m.rtf\n"
                     "put [m.hyperlinks, n.hyperlinks, n.word[3].fontStyle, n.word[4].fontStyle]"),
            "[[[5, 15]], [[5, 15]], [#bold], [#plain]]");
}

// A link's text may hold quotes and backslashes, as a link that carries a command for the movie's handler does: the
// field writes each after a backslash inside its quotes, and reads it so, from our export and from a field written
// by hand, where a backslash before another letter stays as it is. Before, the text ended at its first quote.
TEST(RtfDocuments, ALinkKeepsTheQuotesAndBackslashesOfItsText) {
  EXPECT_EQ(authored(R"(m = new(#text)
m.text = "abc def"
m.char[1..3].hyperlink = "say " & QUOTE & "hi" & QUOTE & " to C:\dir"
n = new(#text)
n.rtf = m.rtf
put n.char[1].hyperlink = m.char[1].hyperlink
n.rtf = "{\rtf1\ansi{\field{\*\fldinst{HYPERLINK " & QUOTE & "a\\" & QUOTE & "b\\\\c\\d" & QUOTE & "}}{\fldrslt x}}}"
put n.char[1].hyperlink)"),
            "1\n\"a\"b\\c\\d\"");
}

// The other program reads our export of each document with the words the member shows, and with their faces.
// A letter that a word processor wrote on a Cyrillic system: the document's code page is Cyrillic, and each font
// names the set of its bytes, Western, Cyrillic, Central European or Greek. A Western font's bytes are Western
// letters, though the document's code page would read them as Cyrillic ones. The other program reads every byte as
// Western, so it agrees on the Western words and on our export, which writes each letter by its number.
TEST(RtfDocuments, EachFontReadsItsBytesInTheSetItNames) {
  TempFolder folder;
  AuthoringSession session;
  const std::string letter = document("word-cyrillic-letter.rtf");
  const std::string text =
      "\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440!\n"
      "Caf\u00E9 d\u00E9j\u00E0 vu, na\u00EFve No\u00EBl \u2013 \u00E7\u00E0 et l\u00E0\n"
      "\u0414\u0430 \u0438 Gr\u00FC\u00DFe aus K\u00F6ln \u0438 \u0435\u0449\u0451\n"
      "\u0141\u00F3d\u017A \u0438 \u0391\u03B8\u03AE\u03BD\u03B1 \u20AC 5\n";
  EXPECT_EQ(imported(session, letter, "put m.text"), "\"" + text + "\"");
  // The words that the other program reads, in order.
  auto pandocWords = [&](std::string_view rtf) {
    std::vector<std::string> words;
    const std::string read = wordsThatPandocReads(folder, rtf);
    for (size_t at = 0; at < read.size(); at = read.find('\n', at) + 1) {
      words.push_back(read.substr(at, read.find('\t', at) - at));
      if (read.find('\n', at) == std::string::npos) break;
    }
    return words;
  };
  std::vector<std::string> ours;
  for (size_t at = 0; at < text.size(); ++at) {
    const size_t end = text.find_first_of(" \n", at);
    if (end > at) ours.push_back(text.substr(at, end - at));
    at = end;
  }
  ASSERT_TRUE(folder.run("cp '" + letter + "' letter.rtf"));
  const std::vector<std::string> source = pandocWords(folder.read("letter.rtf"));
  ASSERT_EQ(source.size(), ours.size());
  for (const size_t western : {2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15, 21, 22})
    EXPECT_EQ(source[western], ours[western]) << western;
  const std::string exported = imported(session, letter, "put m.rtf");
  EXPECT_EQ(pandocWords(exported.substr(1, exported.size() - 2)), ours);
}

// A named style whose font names the Western set reads its text in that set where the number alone is given, as
// where the font's number follows it, also when the font is not installed here and another stands in for it. Before,
// the stand-in's name hid the set that the font table gave, and the letters read in the document's Cyrillic.
TEST(RtfDocuments, ANamedStyleReadsItsTextInItsFontsSet) {
  expectTexts({
      {R"({\rtf1\ansi\ansicpg1251\deff1{\fonttbl{\f0\froman\fcharset0 Zzyzx Garamond;}{\f1\fcharset204 Arial;}})"
       R"({\stylesheet{\s0\f1 Normal;}{\s1\f0\b Heading;}}\pard\plain\f1 \'cf\'f0 {\s1 caf\'e9} {\s1\f0 caf\'e9})"
       R"(\par\pard\plain\s1 d\'e9j\'e0\par})",
       "\u041F\u0440 caf\u00E9 caf\u00E9\nd\u00E9j\u00E0\n"},
  });
}

TEST(RtfDocuments, TheOtherProgramReadsOurExportsWordForWord) {
  TempFolder folder;
  AuthoringSession session;
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"word-report.rtf", {"twelve\tbold", "figures\titalic", "full\tlink", "North\t"}},
      {"wordpad-letter.rtf", {"3\u00A0March\tbold", "matter\titalic", "2\tsub", "2\tsuper"}},
      {"textedit-note.rtf", {"bold\tbold", "Centred\t"}},
      {"pandoc-table.rtf", {"link\tlink", "bold\tbold", "Intro\t"}},
  };
  for (const auto& [name, faces] : cases) {
    SCOPED_TRACE(name);
    std::string exported = imported(session, document(name), "put m.rtf");
    const std::string words = wordsThatPandocReads(folder, exported.substr(1, exported.size() - 2));
    std::string read;
    for (size_t at = 0; at < words.size();) {
      const size_t end = words.find('\n', at);
      read += words.substr(at, words.find('\t', at) - at);
      at = end == std::string::npos ? words.size() : end + 1;
    }
    std::string shown = imported(session, document(name), "put m.text");
    std::erase_if(shown, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    // A picture is no word: its two placeholder characters stand for it in the member's text only.
    for (size_t at = shown.find("[]"); at != std::string::npos; at = shown.find("[]", at)) shown.erase(at, 2);
    EXPECT_EQ(read, shown.substr(1, shown.size() - 2));
    for (const std::string& face : faces)
      EXPECT_NE(words.find(face + "\n"), std::string::npos) << face << "\n" << words;
  }
}

// What the other program reads from rich text as headings: a line for each, its level and its words.
std::string headingsThatPandocReads(const TempFolder& folder, std::string_view rtf) {
  folder.write("export.rtf", rtf);
  folder.write("headings.lua", "function Header(h) io.write(h.level, ' ', pandoc.utils.stringify(h), '\\n') end");
  EXPECT_TRUE(folder.run("pandoc -f rtf -t plain --lua-filter headings.lua -o /dev/null export.rtf >headings.txt"));
  return folder.read("headings.txt");
}

// A heading keeps its level through the export: a word processor's, given by its paragraph and by its style, one
// that a style alone makes a heading, a converter's, and a page's h1 to h3. Before, no level was read or written, so
// the other program read every heading as a bold paragraph.
TEST(RtfDocuments, HeadingsKeepTheirLevelsInTheExport) {
  TempFolder folder;
  AuthoringSession session;
  // "pard" alone gives the next paragraph the default style: it keeps the heading's faces, but is no heading. Before,
  // its words kept the heading's style too, and the export wrote its number for them.
  const std::string headingThenPard =
      R"(m.rtf = "{\rtf1\ansi{\stylesheet{\s0 Normal;}{\s1\outlinelevel0\b\fs32 heading 1;}})"
      R"(\pard\plain\s1 Title\par\pard Body after it\par}")";
  EXPECT_EQ(session.run("m = new(#text)\n" + headingThenPard + "\nput m.word[2].fontStyle & m.word[2].fontSize"),
            "\"[#bold]16\"");
  const std::pair<std::string, const char*> cases[] = {
      {"importFileInto(m, \"" + document("word-report.rtf") + "\")", "1 Quarterly report\n"},
      {R"(m.rtf = "{\rtf1\ansi{\stylesheet{Normal;}{\s1\outlinelevel0\b heading 1;}{\s2\outlinelevel1\i heading 2;}})"
       R"(\pard\plain\s1 Intro\par\pard\plain Body\par\pard\plain\s2 Details\par}")",
       "1 Intro\n2 Details\n"},
      {R"(m.rtf = "{\rtf1\ansi\deff0{\fonttbl{\f0 \fswiss Helvetica;}}{\pard \ql \f0 \sa180 \li0 \fi0 \outlinelevel0 \b \fs36 Title\par})"
       R"({\pard \ql \f0 \sa180 \li0 \fi0 Some text.\par}{\pard \ql \f0 \sa180 \li0 \fi0 \outlinelevel2 \b \fs28 Third\par}}")",
       "1 Title\n3 Third\n"},
      {headingThenPard, "1 Title\n"},
      {R"(m.html = "<html><body><h1>Big</h1><p>one</p><h2>Sub</h2><p>two</p><h3>Small</h3></body></html>")",
       "1 Big\n2 Sub\n3 Small\n"},
  };
  for (const auto& [made, headings] : cases) {
    const std::string exported = session.run("m = new(#text)\n" + made + "\nput m.rtf");
    EXPECT_EQ(headingsThatPandocReads(folder, exported.substr(1, exported.size() - 2)), headings) << made;
    // Read back, the export is the same document again.
    const std::string again = session.run("m = new(#text)\n" + made + "\nn = new(#text)\nn.rtf = m.rtf\nput n.rtf");
    EXPECT_EQ(headingsThatPandocReads(folder, again.substr(1, again.size() - 2)), headings) << made;
  }
}

// What a strict HTML parser reads from a page as headings: a line for each, its level and its words.
std::string headingsThatAParserReads(const TempFolder& folder, std::string_view html) {
  folder.write("page.html", html);
  folder.write("headings.py", R"(import sys
from html.parser import HTMLParser
class Headings(HTMLParser):
    level = 0
    def handle_starttag(self, tag, attributes):
        if tag in ("h1", "h2", "h3", "h4", "h5", "h6"): self.level, self.words = int(tag[1]), ""
    def handle_endtag(self, tag):
        if self.level and tag == "h%d" % self.level: print(self.level, self.words.strip()); self.level = 0
    def handle_data(self, data):
        if self.level: self.words += data
Headings().feed(open(sys.argv[1], encoding="utf-8").read())
)");
  EXPECT_TRUE(folder.run("python3 headings.py page.html > headings.txt"));
  return folder.read("headings.txt");
}

// A word processor's headings, which a paragraph's level or its style's makes, are the page export's headings of
// that level, and so are a page's headings read back from our rich text; a paragraph that its own words make body
// text in a heading's style is none, in the rich text read back too, and a style sheet with no plain entry leaves the
// text in no style body text. Before, the page export wrote such headings as bold text, the rich-text export left
// out the body text's own level, so that it read back as its style's heading, and it numbered a sheet's first
// entry 0, which readers give to text in no style.
TEST(RtfDocuments, HeadingsAreThePagesHeadings) {
  TempFolder folder;
  AuthoringSession session;
  const std::pair<std::string, const char*> cases[] = {
      {"importFileInto(m, \"" + document("word-report.rtf") + "\")", "1 Quarterly report\n"},
      {R"(m.rtf = "{\rtf1\ansi{\stylesheet{\s0 Normal;}{\s1\outlinelevel0\b heading 1;}{\s2\outlinelevel1\i heading 2;}})"
       R"(\pard\plain\s1 Intro\par\pard\plain Body\par\pard\plain\s2 Details\par\pard\plain\s2\outlinelevel9 Aside\par}")",
       "1 Intro\n2 Details\n"},
      {R"(m.rtf = "{\rtf1\ansi\deff0{\fonttbl{\f0 \fswiss Helvetica;}}{\pard \ql \f0 \sa180 \outlinelevel0 \b \fs36 Title\par})"
       R"({\pard \ql \f0 \sa180 Some text.\par}{\pard \ql \f0 \sa180 \outlinelevel2 \b \fs28 Third\par}}")",
       "1 Title\n3 Third\n"},
      {R"(m.rtf = "{\rtf1\ansi{\stylesheet{\s1\outlinelevel0\b heading 1;}}\pard\plain\s1 One\par\pard\plain Body\par)"
       R"(\pard\plain\s1 Two\par}")",
       "1 One\n1 Two\n"},
      {R"(m.html = "<h1>Big</h1><p>one</p><h2>Sub</h2><p>two</p>")", "1 Big\n2 Sub\n"},
  };
  for (const auto& [made, headings] : cases) {
    for (const char* exported : {"put m.html", "n = new(#text)\nn.rtf = m.rtf\nput n.html"}) {
      const std::string page = session.run("m = new(#text)\n" + made + "\n" + exported);
      EXPECT_EQ(headingsThatAParserReads(folder, page.substr(1, page.size() - 2)), headings) << made << "\n" << page;
    }
  }
  const std::string noPlainEntry = session.run("m = new(#text)\n" + cases[3].first + "\nput m.rtf");
  EXPECT_EQ(headingsThatPandocReads(folder, noPlainEntry.substr(1, noPlainEntry.size() - 2)), "1 One\n1 Two\n");
}

// Words right above a heading, as a word processor's paragraph stands above the next heading, end their line with the
// heading's tag in the page export: pandoc reads them with no hard break after them, and the heading as one. Before, a
// line break was written before the heading's tag, which pandoc kept as a hard break at the end of the words.
TEST(RtfDocuments, AHeadingsTagEndsTheLineOfTheWordsAboveIt) {
  TempFolder folder;
  AuthoringSession session;
  const char* documents[] = {
      R"(m.rtf = "{\rtf1\ansi\deff0{\fonttbl{\f0 \fswiss Helvetica;}}{\pard \ql \f0 \sa180 \outlinelevel0 \b \fs36 Title\par})"
      R"({\pard \ql \f0 \sa180 Some text.\par}{\pard \ql \f0 \sa180 \outlinelevel2 \b \fs28 Third\par}{\pard Last.\par}}")",
      R"(m.rtf = "{\rtf1\ansi{\stylesheet{\s0 Normal;}{\s1\outlinelevel0\b heading 1;}{\s2\outlinelevel1\i heading 2;}})"
      R"(\pard\plain\s1 Intro\par\pard\plain Body\par\pard\plain\s2 Details\par\pard\plain End\par}")",
  };
  const char* headings[] = {"Third", "Details"};
  for (size_t i = 0; i < std::size(documents); ++i) {
    const std::string page = session.run(std::string("m = new(#text)\n") + documents[i] + "\nput m.html");
    folder.write("page.html", page.substr(1, page.size() - 2));
    EXPECT_TRUE(folder.run("pandoc -f html -t markdown -o read.txt page.html"));
    const std::string read = folder.read("read.txt");
    EXPECT_EQ(read.find("\\\n\n#"), std::string::npos) << read;
    EXPECT_NE(read.find(headings[i]), std::string::npos) << read;
  }
}

// A paragraph keeps its own format over that of its named style through the export: a reader takes the style's
// format at its number, then the paragraph's words, as it took them from the word processor. Before, the words
// were written only where they differed from the document's first format, so a heading set left, unindented and
// with no space after read back centred, indented and spaced as its style. A reader that takes nothing from the
// style sheet (here, the export with its sheet cut out) reads the same format from the paragraph's own words.
TEST(RtfDocuments, AParagraphKeepsItsOwnFormatOverItsStyle) {
  AuthoringSession session;
  const std::string sheet = R"({\rtf1\ansi{\stylesheet{\s0 Normal;}{\s1\li720\sa240\qc\b heading 1;}})";
  const std::pair<std::string, const char*> cases[] = {
      {sheet + R"(\pard\plain\s1\li0\sa0\ql\b Own\par\pard\plain Body\par})", "[#left, 0, 0]"},
      {sheet + R"(\pard\plain\s1\b Styled\par\pard\plain Body\par})", "[#center, 36, 12]"},
  };
  const std::string withoutSheet =
      R"(chars(m.rtf, 1, offset("{\stylesheet", m.rtf) - 1) & chars(m.rtf, offset("\pard", m.rtf), m.rtf.length))";
  for (const auto& [source, format] : cases) {
    for (const std::string& exported : {std::string("m.rtf"), withoutSheet}) {
      const std::string read = fmt::format(
          "m = new(#text)\nm.rtf = \"{}\"\nn = new(#text)\nn.rtf = {}\n"
          "put [n.paragraph[1].alignment, n.paragraph[1].leftIndent, n.paragraph[1].bottomSpacing]",
          source, exported);
      EXPECT_EQ(session.run(read), format) << source << "\n" << exported;
    }
  }
}

// A page's lists are lists of the export's list table, each item's paragraph naming its list and level, so that the
// other program reads bulleted, nested and numbered lists; our own reading still takes each item's mark as its
// text. Before, the marks were written as text only, and the other program read every item as a paragraph that
// began with "1." or a bullet.
TEST(RtfDocuments, ListsAreListsToTheOtherProgram) {
  TempFolder folder;
  AuthoringSession session;
  const std::string exported = session.run(
      "m = new(#text, member 5)\nm.html = \"<p>Before</p><ul><li>First</li><li>Second <b>bold</b><ul><li>Deep</li>"
      "</ul></li></ul><ol><li>One</li><li>Two</li></ol><p>Mid</p><ol><li>Again</li></ol>\"\nput m.rtf");
  folder.write("export.rtf", exported.substr(1, exported.size() - 2));
  EXPECT_TRUE(folder.run("pandoc -f rtf -t markdown -o list.md export.rtf"));
  EXPECT_EQ(folder.read("list.md"),
            "Before\n\n-   First\n\n-   Second **bold**\n\n    -   Deep\n\n1.  One\n\n2.  Two\n\nMid\n\n1.  Again\n");
  EXPECT_EQ(session.run("n = new(#text)\nn.rtf = member(5).rtf\nput n.line[4]"), "\"\u2022\tSecond bold\"");
}

// A list whose writer gives its items' marks only in the list table, each paragraph naming its list style and level
// (\ls, \ilvl) and no mark of its own, reads with the marks that the table describes: figures, then letters under
// them that begin again under each figure and carry the figure above as the level's text says, a bullet of the
// symbol font, and an item whose own mark is given kept as given, once; the export carries the marks to pandoc.
// Before, the items read without their marks.
TEST(RtfDocuments, ListItemsWithoutMarksOfTheirOwnTakeTheListTables) {
  const std::string source =
      R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1 Symbol;}}{\*\listtable{\list\listtemplateid1)"
      R"({\listlevel\levelnfc0\levelstartat1{\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720})"
      R"({\listlevel\levelnfc4\levelstartat1{\leveltext\'03\'00.\'01;}{\levelnumbers\'01\'03;}\fi-360\li1440})"
      R"(\listid100}{\list\listtemplateid2{\listlevel\levelnfc23{\leveltext\'01\u-3913 ?;}\f1\fi-360\li720})"
      R"(\listid200}}{\*\listoverridetable{\listoverride\listid100\listoverridecount0\ls1})"
      R"({\listoverride\listid200\listoverridecount0\ls2}})"
      R"(\pard\ls1\ilvl0\fi-360\li720 First\par Second\par\pard\ls1\ilvl1\fi-360\li1440 Sub {\b a}\par)"
      R"(\pard\ls1\ilvl0\fi-360\li720 Third\par\pard\ls1\ilvl1\fi-360\li1440 Sub\par\pard Plain\par)"
      R"(\pard\ls2\fi-360\li720 Dot\par\pard\ls1\ilvl0\fi-360\li720{\listtext 9.\tab}Given\par})";
  const char* text = "1.\tFirst\n2.\tSecond\n2.a\tSub a\n3.\tThird\n3.a\tSub\nPlain\n\u2022\tDot\n9.\tGiven\n";
  // A list that begins at 0 counts on from it, at every level.
  const std::string fromZero =
      R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc0\levelstartat0)"
      R"({\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720}{\listlevel\levelnfc0\levelstartat0)"
      R"({\leveltext\'04\'00.\'01.;}{\levelnumbers\'01\'03;}\fi-360\li1440}\listid1}})"
      R"({\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}})"
      R"(\pard\ls1\ilvl0 a\par b\par\pard\ls1\ilvl1 c\par d\par\pard\ls1\ilvl0 e\par})";
  // A list style that begins its list again at another number (\listoverridestartat) counts from there.
  const std::string startedAgain =
      R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc0\levelstartat3)"
      R"({\leveltext\'02\'00.;}{\levelnumbers\'01;}}\listid1}}{\*\listoverridetable{\listoverride\listid1)"
      R"(\listoverridecount1{\lfolevel\listoverridestartat\levelstartat7}\ls1}{\listoverride\listid1\listoverridecount0\ls2}})"
      R"(\pard\ls1\ilvl0 a\par b\par\pard\ls2\ilvl0 c\par})";
  expectTexts({{source.c_str(), text},
               {fromZero.c_str(), "0.\ta\n1.\tb\n1.0.\tc\n1.1.\td\n2.\te\n"},
               {startedAgain.c_str(), "7.\ta\n8.\tb\n3.\tc\n"}});
  TempFolder folder;
  folder.write("list.rtf", source);
  AuthoringSession session;
  const std::string exported = imported(session, folder / "list.rtf", "put m.rtf");
  folder.write("export.rtf", exported.substr(1, exported.size() - 2));
  EXPECT_TRUE(folder.run("pandoc -f rtf -t plain -o list.txt export.rtf"));
  EXPECT_EQ(folder.read("list.txt"),
            "1. First\n\n2. Second\n\n2.a Sub a\n\n3. Third\n\n3.a Sub\n\nPlain\n\n\u2022 Dot\n\n9. Given\n");
}

// A page's list read back from the export by a reader that keeps no lists, ours, has each item's mark and words once,
// the mark hanging before the words as the list's level says, so that the words begin where they stood, at every
// depth and for numbers. Before, the mark stood at the item's indent and its tab pushed the words on past it.
TEST(RtfDocuments, ListItemsReadBackWithTheirWordsWhereTheyStood) {
  EXPECT_EQ(authored("m = new(#text)\nm.html = \"<p>Before</p><ul><li>First<ul><li>Deep<ul><li>Third</li></ul></li>"
                     "</ul></li></ul><ol><li>One</li><li>Two</li></ol><p>After</p>\"\nn = new(#text)\nn.rtf = m.rtf\n"
                     "put n.text\nwords = [\"First\", \"Deep\", \"Third\", \"One\", \"Two\", \"After\"]\nstood = []\n"
                     "stands = []\nrepeat with w in words\n  stood.add(m.charPosToLoc(offset(w, m.text)))\n"
                     "  stands.add(n.charPosToLoc(offset(w, n.text)))\nend repeat\nput stands = stood, stood"),
            "\"Before\n\n\u2022\tFirst\n\u25E6\tDeep\n\u25AA\tThird\n\n1.\tOne\n2.\tTwo\n\nAfter\"\n"
            "1 [point(36, 50), point(72, 67), point(108, 84), point(36, 118), point(36, 135), point(0, 169)]");
}

// A link that begins a table's row or a line of its cell is written after the row's words and the cell's line end,
// outside the field, where the row's definition went into the field's text and the other program lost the link.
TEST(RtfDocuments, LinksInTableCellsReachTheOtherProgram) {
  TempFolder folder;
  const std::string exported = authored(R"(m = new(#text)
m.html = "<html><body><table><tr><td><a href='a.html'>first</a><br><a href='b.html'>second</a></td><td>x</td></tr></table></body></html>"
put m.rtf)");
  EXPECT_EQ(linksThatPandocReads(folder, exported.substr(1, exported.size() - 2)), "a.html first\nb.html second\n");
}

// A page's named places go through rich text as bookmarks over their words: a member's own export reads back with
// each place where it was, a word processor's contents line leads to its heading, and the other program reads each
// place over its words. Before, the export wrote none and the reader read none, so a link to a place led nowhere.
TEST(RtfDocuments, NamedPlacesGoThroughAsBookmarks) {
  TempFolder folder;
  AuthoringSession session;
  const std::string places = session.run(R"(m = new(#text)
m.html = "<html><body><p><a href=#here>go</a> <a href=#caf&eacute;>on</a></p><p>Some <a name=here>place</a> and <a name='caf&eacute;'>more</a></p><table><tr><td><a name=cell>in</a> a cell</td><td>b</td></tr></table></body></html>"
n = new(#text)
n.rtf = m.rtf
put m.rtf
put n.html)");
  const size_t split = places.find("}\"\n\"");
  ASSERT_NE(split, std::string::npos) << places;
  const std::string page = places.substr(split + 3);
  EXPECT_NE(page.find("Some <a name=\"here\"></a>place and <a name=\"caf\u00E9\"></a>more"), std::string::npos) << page;
  EXPECT_NE(page.find("<a name=\"cell\"></a>in a cell"), std::string::npos) << page;
  folder.write("places.rtf", places.substr(1, split));
  ASSERT_TRUE(folder.run("pandoc -f rtf -t html -o places.html places.rtf"));
  const std::string read = folder.read("places.html");
  EXPECT_NE(read.find("Some <span id=\"here\">place</span>"), std::string::npos) << read;
  EXPECT_NE(read.find("<span id=\"cell\">in</span> a cell"), std::string::npos) << read;
  folder.write("contents.rtf", R"({\rtf1\ansi{\field{\*\fldinst{HYPERLINK \\l "_Toc1"}}{\fldrslt Intro}}\par)"
                               R"(\pard{\*\bkmkstart _Toc1}{\b Intro}{\*\bkmkend _Toc1}\par Words\par})");
  EXPECT_EQ(imported(session, folder / "contents.rtf",
                     "put m.hyperlinks && m.char[1].hyperlink\n"
                     "put m.html contains \"<a name=\" & QUOTE & \"_Toc1\" & QUOTE & \"></a>Intro\""),
            "\"[[1, 5]] #_Toc1\"\n1");
}

// Bookmarks that overlap, as a word processor writes them, each come back from the member's own rich text: a place
// that another begins inside ends where that one begins, so that every bookmark written has its end, and both are
// read back here and by another program.
TEST(RtfDocuments, OverlappingBookmarksComeBackEachWithItsEnd) {
  TempFolder folder;
  AuthoringSession session;
  folder.write("overlap.rtf",
               R"({\rtf1\ansi {\*\bkmkstart one}x{\*\bkmkstart two}y{\*\bkmkend one}z{\*\bkmkend two} end\par})");
  const std::string said =
      imported(session, folder / "overlap.rtf",
               "n = new(#text)\nn.rtf = m.rtf\nput n.html contains \"<a name=\" & QUOTE & \"one\" & "
               "QUOTE & \"></a>x<a name=\" & QUOTE & \"two\" & QUOTE & \"></a>yz end\"\nput m.rtf");
  ASSERT_EQ(said.substr(0, 2), "1\n") << said;
  const std::string rtf = said.substr(3, said.size() - 4);
  EXPECT_NE(rtf.find("bkmkstart one}x{\\*\\bkmkend one}{\\*\\bkmkstart two}yz{\\*\\bkmkend two}"), std::string::npos)
      << rtf;
  folder.write("back.rtf", rtf);
  ASSERT_TRUE(folder.run("pandoc -f rtf -t html -o back.html back.rtf"));
  const std::string read = folder.read("back.html");
  EXPECT_NE(read.find("<span id=\"one\">x</span><span id=\"two\">yz</span> end"), std::string::npos) << read;
}

// An exported table's cells keep their alignment in the document, each cell saying it before its words and a cell
// at the left after an aligned one saying so, since a paragraph's alignment lasts into the next cell. Before, the
// export wrote none, so every cell read back at its left. Each third of the row is one cell; its word's dark pixels
// stand at the left, the middle or the right of it.
TEST(RtfDocuments, ExportedCellsKeepTheirAlignment) {
  EXPECT_EQ(authored(R"(m = new(#text)
m.width = 300
m.html = "<html><body><table width=300><tr><td align=right>r</td><td>l</td><td align=center>c</td><td>l</td></tr></table></body></html>"
n = new(#text)
n.width = 300
n.rtf = m.rtf
repeat with t in [m, n]
  img = t.image
  s = ""
  repeat with c = 0 to 3
    first = c * 75 + 75
    last = c * 75
    repeat with y = 0 to img.height - 1
      repeat with x = c * 75 to c * 75 + 74
        if img.getPixel(x, y).red < 100 then
          first = min(first, x)
          last = max(last, x)
        end if
      end repeat
    end repeat
    if first - c * 75 < 20 then
      s = s && "left"
    else if c * 75 + 75 - last < 20 then
      s = s && "right"
    else
      s = s && "centre"
    end if
  end repeat
  put s
end repeat)"),
            "\" right left centre left\"\n\" right left centre left\"");
}

// A line break that ends a cell stays in it through our export, which writes the cell's line breaks as such.
TEST(RtfDocuments, ACellsLastLineBreakReadsBack) {
  EXPECT_EQ(authored("m = new(#text)\nm.rtf = \"{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\intbl "
                     "one\\line\\line\\cell two\\cell\\row}\"\n"
                     "n = new(#text)\nn.rtf = m.rtf\nput [n.text = m.text, m.text.length]"),
            "[1, 10]");
}

// A reader looks ahead across the blocks in which it reads a source and across the source's line breaks: a
// character of two code-page bytes, a surrogate pair and a negative number read the same wherever they fall.
TEST(RtfDocuments, CharactersReadWholeAcrossBlocksAndLineBreaks) {
  TempFolder folder;
  AuthoringSession session;
  const std::string hiragana = "\xE3\x81\x82";  // written as \'82\'a0 in code page 932
  const std::string face = "\xF0\x9F\x98\x80";  // as \u-10179?\u-8704?
  for (int shift = 0; shift < 8; ++shift) {
    SCOPED_TRACE(shift);
    std::string japanese = "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fnil\\fcharset128 MS Gothic;}}\\f0" +
                           std::string(static_cast<size_t>(shift), '\n');
    std::string faces = "{\\rtf1\\ansi\\uc1 " + std::string(static_cast<size_t>(shift), '\n');
    for (int i = 0; i < 700; ++i) {
      // The lines break after the first half of every seventh character.
      japanese += i % 7 == 0 ? "\\'82\r\n\\'a0" : "\\'82\\'a0";
      faces += i % 7 == 0 ? "\\u-10179?\r\n\\u-8704?" : "\\u-10179?\\u-8704?";
    }
    folder.write("japanese.rtf", japanese + "}");
    folder.write("faces.rtf", faces + "}");
    EXPECT_EQ(
        imported(session, folder / "japanese.rtf", "put [m.text = \"" + repeated(hiragana, 700) + "\", m.text.length]"),
        "[1, 700]");
    EXPECT_EQ(imported(session, folder / "faces.rtf", "put [m.text = \"" + repeated(face, 700) + "\", m.text.length]"),
              "[1, 700]");
  }
}

// Our export keeps the halves of a pair on one line, so that every character comes back.
TEST(RtfDocuments, AnExportOfCharactersBeyondTheBasicPlaneReadsBack) {
  std::string faces;
  for (char32_t c = 0x1F600; c < 0x1F600 + 380; ++c) {
    faces += {static_cast<char>(0xF0), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
              static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
  }
  EXPECT_EQ(authored("m = new(#text)\nm.text = \"" + faces +
                     "\"\nn = new(#text)\nn.rtf = m.rtf\nput [n.text = m.text, n.text.length]"),
            "[1, 380]");
}

}  // namespace
}  // namespace ruvi
