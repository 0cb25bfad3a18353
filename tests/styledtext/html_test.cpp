/*
 * Feeds short HTML fragments to the import filter and checks the document that results: its text,
 * styles, paragraph formats, links and nested texts. Other tests export a document and check the
 * markup, or read that markup again and compare the two documents. In the text a paragraph or
 * table row ends in \r, a line break is \n and a tab parts the cells of a row. Styles and
 * paragraph formats are looked up at the first occurrence of a word, so a probe word must not
 * occur earlier in the same text. Font tests need the Liberation families installed.
 */
#include <gtest/gtest.h>

#include "format_fixture.h"
#include "styledtext/embedded/embed_record.h"
#include "styledtext/html/html_export_filter.h"
#include "styledtext/html/html_import_filter.h"
#include "styledtext/html/html_styles.h"
#include "styledtext/html/list_marks.h"
#include "styledtext/records/named_style.h"
#include "styledtext/rtf/rtf_export_filter.h"
#include "styledtext/rtf/rtf_import_filter.h"
#include "styledtext/styles/named_styles.h"
#include "styledtext/subrefs/sub_ref.h"

namespace ruvi {
namespace {

// Import problems are reported as a failed expectation inside the helper, yet the document is
// still returned, so later checks run and may fail as a consequence.
class HtmlTest : public FormatTest {
 protected:
  SteDocPtr read(std::string_view body) { return import <SteHTMLImportFilter>(body); }
  std::string write(SteDocument& document) { return exportAll<SteHTMLExportFilter>(document); }
};

TEST_F(HtmlTest, ReadsEntitiesAndWhiteSpace) {
  struct Case {
    const char* html;
    const char* text;
  };
  // Entity names match in any case, while an unknown name or a lone ampersand stays as typed. Runs
  // of white space shrink to one space except in preformatted text, where a line end becomes \r. A
  // comment ends at its closing mark, not at the first ">" inside it. The long expected string is
  // split before "a b" because a hex escape would otherwise take the letter a as another digit.
  const Case cases[] = {
      {"a &amp; b", "a & b"},
      {"&AMP;&lt;&gt;&quot;", "&<>\""},
      {"&#65;&#233;&#x263A;&#128512;", "A\xC3\xA9\xE2\x98\xBA\xF0\x9F\x98\x80"},
      // 128 to 159 are Windows Latin characters, and a number that code page lacks a space; from 160 on numbers are
      // the characters' own.
      {"&#128;&#133;&#150;&#151;&#x96;&#173;a&#129;b&#255;&#8212;",
       "\xE2\x82\xAC\xE2\x80\xA6\xE2\x80\x93\xE2\x80\x94\xE2\x80\x93\xC2\xAD"
       "a b\xC3\xBF\xE2\x80\x94"},
      {"&eacute;&Auml;&nbsp;&euro;&shy;", "\xC3\xA9\xC3\x84\xC2\xA0\xE2\x82\xAC\xC2\xAD"},
      {"&bogus; &", "&bogus; &"},
      {"one  \t\r\n  two", "one two"},
      {"<pre>a  b\nc</pre>", "a  b\rc\r"},
      {"<B>x</b><X-Y>y</x-y><!-- a > b -->z", "xyz"},
      {"<listing><b>raw</b></listing>", "<b>raw</b>\r"},
      {"<title>The title</title>text<img src=x.png>", "text"},
      {"<script>var a = '<b>';</script>after", "after"},
  };
  for (const Case& c : cases) {
    SteDocPtr document = read(c.html);
    EXPECT_EQ(text(*document), c.text) << c.html;
  }
  // The filter is driven directly here because its notes are lost once the helper returns. The
  // unknown entity is recorded by its bare name, without the ampersand and semicolon, and the
  // words around it cause no note.
  SteHTMLImportFilter filter;
  SteDocPtr document = newDocument();
  importInto(filter, *document, "&bogus; fine");
  ASSERT_EQ(filter.notes().size(), 1u);
  EXPECT_EQ(filter.notes()[0].kind, kHtmlNoteEntity);
  EXPECT_EQ(filter.notes()[0].name, "bogus");
}

TEST_F(HtmlTest, TagsChangeStyles) {
  SteDocPtr document = read("<basefont size=5>plain <b>bold</b> <font size=+1>bigger</font> <i>it</i> after");
  EXPECT_EQ(text(*document), "plain bold bigger it after");
  EXPECT_NE(styleOf(*document, "bold").attributes[kAttrBold], 0);
  EXPECT_EQ(styleOf(*document, "after").attributes[kAttrBold], 0);
  // Point sizes are stored with 16 fractional bits. The base size of 5 gives 18 points, and +1
  // counts from that base, so size 6 gives 24 points.
  EXPECT_EQ(styleOf(*document, "bigger").pointSize, 24 << 16);
  EXPECT_EQ(styleOf(*document, "plain").pointSize, 18 << 16);
  EXPECT_NE(styleOf(*document, "it").attributes[kAttrItalic], 0);
}

// The first face of the list that is installed is taken; the closing tag returns to the font before.
TEST_F(HtmlTest, FontFaceChoosesTheFirstInstalledName) {
  SteDocPtr document = read(
      "plain <font face=\"No Such Face, Liberation Mono\">mono <b>bold</b></font> "
      "<font face='Liberation Serif'>serif</font> after");
  EXPECT_EQ(text(*document), "plain mono bold serif after");
  // The default font is read from the document itself, so the last check holds whatever that font
  // is.
  const std::string plain = fontOf(*document, "plain");
  EXPECT_EQ(fontOf(*document, "mono"), "Liberation Mono");
  // A bold tag inside the font tag changes the weight and keeps the face.
  EXPECT_EQ(fontOf(*document, "bold"), "Liberation Mono");
  EXPECT_EQ(fontOf(*document, "serif"), "Liberation Serif");
  EXPECT_EQ(fontOf(*document, "after"), plain);
}

// A face list of which nothing is installed keeps its first name, drawn in the default font as imported RTF is.
TEST_F(HtmlTest, FontFaceKeepsANameThatIsNotInstalled) {
  SteDocPtr document = read("a <font face=\"No Such Face, Nor This\">b</font> c");
  // The record draws with the default font's name and keeps the requested one as its alternate.
  // Only the first name of the list is kept, and text after the closing tag goes back to a font
  // without an alternate.
  const SteFontRecord& missing = ste_FontOfStyle(*document, styleOf(*document, "b"));
  EXPECT_EQ(ste_FontNameText(missing.name), fontOf(*document, "a"));
  EXPECT_EQ(ste_FontNameText(missing.alternateName), "No Such Face");
  EXPECT_EQ(ste_FontNameText(ste_FontOfStyle(*document, styleOf(*document, "c")).alternateName), "");
}

// The lookup takes a pointer to the name, so the name needs an object with an address and cannot
// be passed as a literal.
constexpr std::string_view kHeading1 = "HTML Heading 1";

TEST_F(HtmlTest, HeadingsUseTheNamedStyles) {
  SteDocPtr document = read("<h1>Head</h1>Body text");
  // One \r ends the heading and the second leaves an empty paragraph before the body.
  EXPECT_EQ(text(*document), "Head\r\rBody text");
  const SteStyleRecord& head = styleOf(*document, "Head");
  EXPECT_EQ(head.pointSize, 24 << 16);
  EXPECT_NE(head.attributes[kAttrBold], 0);
  // The class is stored in the style record as a number, next to the size and weight it implies.
  EXPECT_EQ(head.auxValue15, static_cast<int64_t>(HtmlClass::Heading1));
  // A single heading is enough to create the named styles of the whole class set, not just the one
  // used.
  EXPECT_EQ(document->namedStyles.size(), kHtmlClassCount);
  EXPECT_NE(ste_FindNamedStyle(*document, &kHeading1), 0);

  // Making the set again adds none.
  HtmlStyleIds ids{};
  MakeHTMLStyles(*document, "Times", ids);
  EXPECT_EQ(document->namedStyles.size(), kHtmlClassCount);
}

// Each level adds 36 to the left indent, so the inner item is at 72. The items have no closing
// tags: a new item or the end of its list closes them, and text after the outer list is back at 0.
TEST_F(HtmlTest, ListsIndentTheirItems) {
  SteDocPtr document = read("<ul><li>one<li>two<ul><li>inner</ul></ul>after");
  EXPECT_EQ(paragraphOf(*document, "one").leftIndent, 36);
  EXPECT_EQ(paragraphOf(*document, "two").leftIndent, 36);
  EXPECT_EQ(paragraphOf(*document, "inner").leftIndent, 72);
  EXPECT_EQ(paragraphOf(*document, "after").leftIndent, 0);
  EXPECT_NE(paragraphOf(*document, "one").formatFlags & kParagraphMarkWidth, 0);
}

TEST_F(HtmlTest, TablesBecomeRowsOfCells) {
  SteDocPtr document = read("<table border=1><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>after");
  const std::string all = text(*document);
  EXPECT_NE(all.find("a\tb\r"), std::string::npos) << all;
  // The second row has one cell in a table of two columns, so it is filled up with an empty cell,
  // which shows as the tab before the \r.
  EXPECT_NE(all.find("c\t\r"), std::string::npos) << all;
  const SteParagraphRecord& row = paragraphOf(*document, "a");
  EXPECT_TRUE(row.isTable());
  EXPECT_EQ(row.tableBlock[kTableColumns], 2);
  EXPECT_TRUE(paragraphOf(*document, "c").isTable()) << "the last row too";
  EXPECT_FALSE(paragraphOf(*document, "after").isTable());
  SteDocPtr last = read("<html><body><table bgcolor=#00FF00><tr><td>x</td><td>y</td></tr></table></body></html>");
  EXPECT_TRUE(paragraphOf(*last, "x").isTable()) << "a table that ends the text";
  // This green reads the same whether red or blue comes first, so the check says nothing about
  // byte order.
  EXPECT_EQ(paragraphOf(*last, "x").tableBlock[kTableShading], 0x00FF00);
  // Its cells give no widths, and rich text lays them side by side in equal shares.
  const std::string rtf = exportAll<SteRTFExportFilter>(*document);
  std::vector<int> rights;
  // Each \cellx is followed by the right edge of its cell, and 6 is the length of that control
  // word. Two rows of two cells give four edges, and equal shares put the second edge at twice the
  // first.
  for (size_t at = rtf.find("\\cellx"); at != std::string::npos; at = rtf.find("\\cellx", at + 1)) {
    rights.push_back(std::atoi(rtf.c_str() + at + 6));
  }
  ASSERT_EQ(rights.size(), 4u) << rtf;
  EXPECT_GT(rights[0], 0) << rtf;
  EXPECT_EQ(rights[1], 2 * rights[0]) << rtf;
  // Written again, each row opens, those that share their format too.
  SteDocPtr same = read("<table><tr><td>one</td><td>1</td></tr><tr><td>two</td><td>2</td></tr></table>");
  const std::string html = write(*same);
  size_t rows = 0;
  // Only the bare tag is counted, so a row written with attributes would be missed.
  for (size_t at = html.find("<tr>"); at != std::string::npos; at = html.find("<tr>", at + 1)) ++rows;
  EXPECT_EQ(rows, 2u) << html;
}

// A table in a cell, as pandoc writes a grid table that holds one, is the cell's nested text: the cell holds its
// anchor on a line of its own, and the nested text holds the table's rows, a table of their own. Before, the nested
// rows were words of the outer cell.
TEST_F(HtmlTest, ATableInACellIsNestedTextOfTheCell) {
  SteDocPtr document = read(
      "<html><body><table><thead><tr class=\"header\"><th>Outer</th><th>Right</th></tr></thead><tbody>"
      "<tr class=\"odd\"><td>before<table style=\"width:17%;\"><colgroup><col style=\"width: 8%\" />"
      "<col style=\"width: 8%\" /></colgroup><thead><tr class=\"header\"><th>a</th><th>b</th></tr></thead>"
      "<tbody><tr class=\"odd\"><td>c</td><td><table border=1><tr><td>deep</td></tr></table></td></tr></tbody>"
      "</table>after</td><td>side</td></tr></tbody></table><p>end</p></body></html>");
  const std::string outer = text(*document);
  EXPECT_EQ(outer, "Outer\tRight\rbefore\n\x07\nafter\tside\r\rend") << outer;
  // The nested text hangs on the \x07 character in the outer text, so the position of that
  // character is the way to it.
  const SteSubRefPtr nested = ste_SubRefAt(*document, static_cast<int64_t>(outer.find('\x07')));
  ASSERT_TRUE(nested);
  // This is read before entering the nested text, because from then on the document's text and
  // formats are those of the nested one.
  const int64_t outerId = paragraphOf(*document, "side").tableBlock[kTableId];
  ste_EnterSubRef(*document, nested);
  const std::string inner = text(*document);
  // The inner table's last cell holds nothing but a table, so its anchor stands alone, without the
  // line breaks that part it from words in the outer cell.
  EXPECT_EQ(inner, "a\tb\rc\t\x07\r") << inner;
  for (const char* word : {"a", "c"}) {
    const SteParagraphRecord& row = paragraphOf(*document, word);
    EXPECT_TRUE(row.isTable()) << word;
    EXPECT_EQ(row.tableBlock[kTableColumns], 2) << word;
    EXPECT_NE(row.tableBlock[kTableId], outerId) << word;
  }
  EXPECT_NE(styleOf(*document, "a").attributes[kAttrBold], 0) << "a header cell";
  EXPECT_EQ(styleOf(*document, "c").attributes[kAttrBold], 0);
  // Two deep, the nested text has its own, whose parent is the text around it.
  const SteSubRefPtr deeper = ste_SubRefAt(*document, static_cast<int64_t>(inner.find('\x07')));
  ASSERT_TRUE(deeper);
  // The parent is held weakly, so it has to be locked before it can be compared with the nested
  // text entered above.
  EXPECT_EQ(deeper->records.front().parent.lock(), nested);
  ste_EnterSubRef(*document, deeper);
  EXPECT_EQ(text(*document), "deep\r");
  // The deepest table alone asks for a border; the two around it have none to pass on.
  EXPECT_EQ(paragraphOf(*document, "deep").tableBlock[kTableBorderFlags] & 0x7, 1) << "the border of its own tag";
  // Two levels were entered, and this one call leaves both; the outer text must then read exactly
  // as before.
  ste_LeaveAllSubRefs(*document, true);
  EXPECT_EQ(text(*document), outer);
  // An empty table leaves nothing in its cell.
  EXPECT_EQ(text(*read("<table><tr><td>a<table></table>b</td></tr></table>")), "a\nb\r");
  // A page that ends inside a nested table keeps its words.
  SteDocPtr cut = read("<table><tr><td>x<table><tr><td>y</td><td>z");
  // The end of input closes the open cell, row and table, so the nested text is a complete row
  // even without closing tags.
  const std::string cutText = text(*cut);
  ASSERT_NE(cutText.find('\x07'), std::string::npos) << cutText;
  const SteSubRefPtr open = ste_SubRefAt(*cut, static_cast<int64_t>(cutText.find('\x07')));
  ASSERT_TRUE(open);
  ste_EnterSubRef(*cut, open);
  EXPECT_EQ(text(*cut), "y\tz\r");
  ste_LeaveSubRef(*cut);
}

// Each list item is marked: a bullet for its level in an unordered list, its number in an ordered one, counted
// from the start of its own list.
TEST_F(HtmlTest, ListItemsHaveTheirMarks) {
  SteDocPtr document = read(
      "<ul><li>one<li>two<ul><li>deep</ul></ul><p>between<ol><li>first<li>second<ul><li>inner</ul><li>third</ol>"
      "<ol><li>again</ol>");
  // Bullets go by depth, counting ordered lists too, so an item below a numbered one has the
  // second-level bullet. The inner list does not disturb the outer count, which goes on with 3,
  // and a new list starts again at 1.
  const std::pair<const char*, const char*> cases[] = {
      {"one", "\xE2\x80\xA2"}, {"two", "\xE2\x80\xA2"},   {"deep", "\xE2\x97\xA6"}, {"between", ""}, {"first", "1."},
      {"second", "2."},        {"inner", "\xE2\x97\xA6"}, {"third", "3."},          {"again", "1."}};
  const std::string all = text(*document);
  for (const auto& [word, mark] : cases) {
    EXPECT_EQ(ste_ListMark(*document, static_cast<int64_t>(all.find(word))), mark) << word;
  }
}

// In a table cell the mark is part of the text, an embedded object shown as "[]" in front of the
// item.
TEST_F(HtmlTest, ListsInCellsDrawTheirMarks) {
  SteDocPtr document = read("<table><tr><td><ul><li>x</ul></td></tr></table>");
  const std::string all = text(*document);
  const size_t mark = all.find("[]x");
  ASSERT_NE(mark, std::string::npos) << all;
  const SteStyleRecord& style = ste_StyleAtOffset(*document, static_cast<int64_t>(mark));
  // The embedded object is dereferenced next, so a plain style has to end the test here.
  ASSERT_TRUE(style.isEmbedded());
  EXPECT_EQ(style.embedRef->kind(), kEmbedMarker);
  EXPECT_FALSE(styleOf(*document, "x").isEmbedded());
}

TEST_F(HtmlTest, AnchorsBecomeLinks) {
  SteDocPtr document = read("see <a href=\"x%20y\">this</a> and <a name=here>there</a>.");
  EXPECT_EQ(text(*document), "see this and there.");
  ASSERT_EQ(document->linkSources.size(), 2u);
  // The address is kept as written, with its percent escape undecoded.
  EXPECT_EQ(document->linkSources[0].text, "x%20y");
  // The range is half open: "this" covers 4 up to but not including 8. The named anchor starts at
  // 13, after "see this and ".
  EXPECT_EQ(document->linkSources[0].start, 4);
  EXPECT_EQ(document->linkSources[0].end, 8);
  ASSERT_EQ(document->linkTargets.size(), 2u);
  EXPECT_EQ(document->linkTargets[0].text, "here");
  EXPECT_EQ(document->linkTargets[0].start, 13);
}

constexpr std::string_view kMeta = R"(<meta http-equiv="Content-Type" content="text/html; charset=utf-8">)";

TEST_F(HtmlTest, WritesEscapedTextTagsAndTitle) {
  SteDocPtr document = read("<title>a \"b\" &amp; c</title>x &lt; y &amp; z \"q\" <b>bold</b> plain <h2>Two</h2>");
  const std::string html = write(*document);
  // The title is stored with its entities decoded, so the writer has to escape the quotes and the
  // ampersand again.
  EXPECT_TRUE(html.starts_with("<html>\r<head>\r" + std::string(kMeta) + "\r<title>a &quot;b&quot; &amp; c</title>"))
      << html;
  EXPECT_NE(html.find("x &lt; y &amp; z &quot;q&quot; <b>bold</b> plain"), std::string::npos) << html;
  EXPECT_NE(html.find("<h2>Two"), std::string::npos) << html;
  EXPECT_TRUE(html.ends_with("</body>\r</html>\r")) << html;
}

TEST_F(HtmlTest, WritesEmbeddedObjectsAsImages) {
  // The object comes from rich text because an image tag leaves no text when HTML is read. The
  // picture's width and height of 150 and 50 become the image's, and its text "[]" becomes the
  // alternative text.
  SteDocPtr document = import <SteRTFImportFilter>("{\\rtf1 a{\\pict\\macpict\\picw150\\pich50 0a0b}b}");
  const std::string html = write(*document);
  EXPECT_NE(html.find("a<img src=\"\" width=150 height=50 alt=\"[]\">b"), std::string::npos) << html;
}

TEST_F(HtmlTest, AnEmptyDocumentIsUntitled) {
  SteDocPtr document = newDocument();
  const std::string html = write(*document);
  // The whole output is compared, so any change to the frame around the body shows up here.
  EXPECT_EQ(html, "<html>\r<head>\r" + std::string(kMeta) +
                      "\r<title>Untitled</title>\r</head>\r<body bgcolor=\"#FFFFFF\">\r</body>\r</html>\r");
}

TEST_F(HtmlTest, RoundTripsTextStylesAndLinks) {
  SteDocPtr original = read(std::string("<p>") + std::string(kWorldText) +
                            " <b>bold</b> <i>it</i> <a href=\"http://x.org/?a=1&amp;b=\'2\'\">link</a></p>");
  const std::string expected = text(*original);
  SteDocPtr copy = read(write(*original));
  // Both texts are compared from the first word on, so differences in what the paragraph tag puts
  // before it do not count. If the word were lost, substr would throw and fail the test.
  EXPECT_EQ(text(*copy).substr(text(*copy).find("caf")), expected.substr(expected.find("caf")));
  EXPECT_NE(styleOf(*copy, "bold").attributes[kAttrBold], 0);
  EXPECT_NE(styleOf(*copy, "it").attributes[kAttrItalic], 0);
  ASSERT_GE(copy->linkSources.size(), 2u);
  // Entities in an attribute are decoded on reading and must survive the escaping on writing,
  // unlike percent escapes, which are left alone.
  EXPECT_EQ(copy->linkSources[0].text, "http://x.org/?a=1&b='2'");
}

TEST_F(HtmlTest, EveryItemOfAListIsWrittenAsOne) {
  // The first source leaves its items unclosed and has text after the list; the second closes them
  // and ends with the list.
  for (const char* source :
       {"<ul><li>one<li>two<li>three</ul>after", "<ol><li>one</li><li>two</li><li>three</li></ol>"}) {
    SteDocPtr original = read(source);
    const std::string html = write(*original);
    size_t items = 0;
    for (size_t at = html.find("<li>"); at != std::string::npos; at = html.find("<li>", at + 1)) ++items;
    EXPECT_EQ(items, 3u) << html;
    SteDocPtr copy = read(html);
    // Equal text also shows that no list mark or additional paragraph end was written out as
    // words.
    EXPECT_EQ(text(*copy), text(*original)) << html;
    for (const char* item : {"one", "two", "three"}) EXPECT_TRUE(paragraphOf(*copy, item).formatFlags & 0x1000) << item;
  }
}

TEST_F(HtmlTest, WhiteSpaceAfterTheBodyAddsNoTrailingSpace) {
  SteDocPtr original = read("<b>bold</b> plain");
  // The writer puts a \r after the closing body tag and another at the end, and neither may come
  // back as a space.
  EXPECT_EQ(text(*read(write(*original))), text(*original));
  EXPECT_EQ(text(*read("<body>x</body>\r\n</html>\r\n")), "x");
  // White space after the body still counts once words follow it: it becomes the one space between
  // them.
  EXPECT_EQ(text(*read("<body>x</body>\n more")), "x more");
}

// A break or a rule that clears the margins marks the paragraph end that follows it, and that one only.
TEST_F(HtmlTest, AClearingBreakMarksOneParagraphEnd) {
  for (const char* tag : {"<br clear=all>", "<hr clear=left>"}) {
    SteDocPtr document = read(std::string("a") + tag + "b<p>c<p>d<p>e");
    // The flag shows on "c", whose paragraph starts at the first paragraph tag after the clearing
    // tag. "d" and "e" show that it is used up there and not carried on.
    EXPECT_TRUE(paragraphOf(*document, "c").formatFlags & kHtmlClearBreak) << tag;
    EXPECT_FALSE(paragraphOf(*document, "d").formatFlags & kHtmlClearBreak) << tag;
    EXPECT_FALSE(paragraphOf(*document, "e").formatFlags & kHtmlClearBreak) << tag;
  }
  // A rule without the attribute sets no flag. The document is a temporary that lives to the end
  // of this expression, so the record must be used within it and not kept by reference.
  EXPECT_FALSE(paragraphOf(*read("a<hr>b<p>c"), "c").formatFlags & kHtmlClearBreak);
}

}  // namespace
}  // namespace ruvi
