// Pages that other programs wrote, imported into a text member of a movie: the member's text has the words that a
// browser's parser reads from the page, line by line where the page breaks its lines.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/window/window.h"
#include "shell/engine.h"
#include "support/headless_player.h"
#include "support/page_tables.h"
#include "support/temp_folder.h"

namespace ruvi {
namespace {

// The member's text for a page, its returns as line feeds.
std::string imported(const std::string& page) {
  const std::string said = authored("m = new(#text)\nm.width = 400\nm.html = kPage\nput m.text", {{"kPage", page}});
  return said.size() >= 2 && said.front() == '"' && said.back() == '"' ? said.substr(1, said.size() - 2) : said;
}

// Reads each page of the cases into a new text member, runs the script after that, and checks what it says.
void expectEachPageSays(std::span<const std::pair<const char*, const char*>> cases, const std::string& script) {
  for (const auto& [page, said] : cases) {
    EXPECT_EQ(authored("m = new(#text)\nm.html = kPage\n" + script, {{"kPage", page}}), said) << page;
  }
}

// The addresses of the links in the page that ends what a script said, one a line, as a browser's parser reads them.
std::string linksAsAParserReadsThem(const std::string& said) {
  TempFolder folder;
  folder.write("page.html", said.substr(said.find("<html>"), said.rfind('"') - said.find("<html>")));
  folder.write("links.py", R"(import sys
from html.parser import HTMLParser
class Links(HTMLParser):
    def handle_starttag(self, tag, attributes):
        if tag == "a": print(dict(attributes).get("href"))
Links().feed(open(sys.argv[1], encoding="utf-8").read())
)");
  return folder.run("python3 links.py page.html > links.txt") ? folder.read("links.txt") : "(the parser failed)";
}

// What a page read back from its own export says: whether its text is the same, and how many lines it has.
constexpr const char* kReadBackLines = "n = new(#text)\nn.html = m.html\nput [n.text = m.text, n.line.count]";

// An index as documentation generators write them, after the scripts and style sheets of a saved page.
constexpr const char* kIndexPage = R"(<!DOCTYPE html>
<html lang="en">
<head>
<title>Index</title>
<script type="text/javascript">if (a < b && c > d) { document.write("<p>no</p>"); }</script>
<STYLE>p < span { color: red }</STYLE>
</head>
<body>
<header><nav>Overview</nav><nav>Packages</nav></header>
<main>
<dl>
<dt>JDK</dt><dd>xslt&mdash;transforms</dd>
<dt>Module</dt><dd>&ldquo;quoted&rdquo; &bull; item&hellip; it&rsquo;s &apos;a&apos; &ndash; &rarr; &alpha;&le;&infin;</dd>
</dl>
<section>One section</section><article>An article</article><div>A div</div><div>Second div</div>
</main>
<footer>Footer text</footer>
</body>
</html>
)";

TEST(HtmlDocuments, AGeneratedIndexKeepsItsWordsApart) {
  EXPECT_EQ(imported(kIndexPage),
            "Overview\nPackages\nJDK\nxslt\u2014transforms\nModule\n\u201Cquoted\u201D \u2022 item\u2026 "
            "it\u2019s 'a' \u2013 \u2192 \u03B1\u2264\u221E\n\nOne section\nAn article\nA div\nSecond div\n"
            "Footer text");
}

// A news page as a browser saves it: a script in its head, navigation, a figure and a table with a caption.
constexpr const char* kSavedPage = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>News</title>
<script>function g(){if(1<2&&3>2){}}</script><noscript><img src="pixel.gif"></noscript></head>
<body><nav class="top"><ul><li><a href="/">Home</a></li><li><a href="/news">News</a></li></ul></nav>
<main><article><h1>Big launch</h1><p class="byline">By <span>Jane&nbsp;Doe</span> &middot; <time>1 Jan</time></p>
<figure><img src="a.jpg" alt="A rocket"><figcaption>The rocket on the pad.</figcaption></figure>
<p>The launch went <strong>well</strong>.</p>
<table><caption>Timeline</caption><thead><tr><th>Time</th><th>Event</th></tr></thead>
<tbody><tr><td>T-10</td><td>Count</td></tr></tbody></table>
</article></main><footer><p>&copy; 2026 Example</p></footer></body></html>
)";

TEST(HtmlDocuments, ASavedPageKeepsEveryWord) {
  EXPECT_EQ(imported(kSavedPage),
            "Home\nNews\n\nBig launch\n\nBy Jane\u00A0Doe \u00B7 1 Jan\nThe rocket on the pad.\n\n"
            "The launch went well.\nTimeline\nTime\tEvent\nT-10\tCount\n\n\u00A9 2026 Example");
}

// A table's caption shows over the whole table, its words centred, as a browser shows it, and so its export writes
// it. Before, the caption was the first column's cell, its words wrapped at that column's width beside empty cells.
TEST(HtmlDocuments, ACaptionSpansItsTable) {
  const std::string said =
      authored("m = new(#text)\nm.width = 400\nm.html = kPage\nput m.text\nn = new(#text)\nn.html = m.html\nput n.html",
               {{"kPage",
                 "<table border=1><caption>Launch day</caption><tr><td width=60>T-10</td><td width=60>Count</td>"
                 "<td width=60>Go</td></tr></table>"}});
  EXPECT_NE(said.find("\"Launch day\nT-10\tCount\tGo\n"), std::string::npos) << said;
  EXPECT_NE(said.find("<tr><td align=\"center\" colspan=3 width=180>Launch day</td></tr>\n<tr><td width=60>T-10"),
            std::string::npos)
      << said;
}

// A quotation shows between quotation marks, single ones for a quotation inside it, as a browser shows it; a
// template's content is markup a page copies by script, which a browser never shows, templates inside it too.
// Before, a quotation had no marks and a template's words were read as the page's.
TEST(HtmlDocuments, QuotationsShowTheirMarksAndTemplatesNothing) {
  EXPECT_EQ(imported("<p>She said <q>go <q cite=x>now</q> please</q>, then</q> left.</p><template id=row><tr><td>"
                     "hidden</td></tr><TEMPLATE>deeper</TEMPLATE>still hidden</template><p>After <q>it</q>.</p>"),
            "She said \u201Cgo \u2018now\u2019 please\u201D, then left.\n\nAfter \u201Cit\u201D.");
}

// A search form as pages write one: each control is a box of its own on the page, so the words of the labels, the
// options and the buttons stay apart, where they ran together as one word. No blank opens a line or ends a cell.
TEST(HtmlDocuments, AFormKeepsTheWordsOfItsControlsApart) {
  EXPECT_EQ(imported("<html><body><form action=\"/s\"><label for=q>Search</label><input id=q name=q><select name=in>"
                     "<option>all</option><option selected>news</option></select><button type=submit>Go</button>"
                     "<br><textarea>Notes</textarea>here</form><table><tr><td>x<input>y</td><td>"
                     "<input type=checkbox>z</td></tr></table></body></html>"),
            "Search all news Go\nNotes here\nx y\tz\n");
}

// A converter's page lays out its head on lines of their own; the heading that begins the body still begins the
// text.
TEST(HtmlDocuments, APageBeginsWithItsFirstHeading) {
  EXPECT_EQ(imported("<!DOCTYPE html>\n<html>\n<head>\n  <meta charset=\"utf-8\" />\n  <title>doc</title>\n"
                     "  <style>\n    p { margin: 0 }\n  </style>\n</head>\n<body>\n<h1 id=\"notes\">Notes</h1>\n"
                     "<p>Text.</p>\n</body>\n</html>\n"),
            "Notes\n\nText.");
}

// A page written as XML, as documentation generators write theirs, opens with the XML declaration, which is no text.
TEST(HtmlDocuments, APageWrittenAsXmlBeginsWithItsText) {
  EXPECT_EQ(imported("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 "
                     "Transitional//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
                     "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Setup</title></head>"
                     "<body><p>Install it<br/>first.</p></body></html>"),
            "Install it\nfirst.");
}

// A page may leave out its html tag, naming itself by its document type or beginning with its head or body, and a
// page's file may hold a piece of a page alone.
TEST(HtmlDocuments, APageWithoutItsHtmlTagIsStillHypertext) {
  TempFolder folder;
  for (const auto& [page, text] :
       {std::pair{"<!DOCTYPE html>\n<title>T</title>\n<p>One &amp; <b>two</b></p>", "\"One & two\""},
        std::pair{"<body><p>In the body</p></body>", "\"In the body\""},
        std::pair{"<p>A piece of a page</p>", "\"A piece of a page\""}}) {
    const std::string path = folder.write("page.html", page);
    EXPECT_EQ(authored("m = new(#text)\nimportFileInto m, kPath\nput m.text", {{"kPath", path}}), text) << page;
  }
}

// Text given to the html property is hypertext as soon as it holds a tag, a fragment of a page as much as a whole one;
// text with no tag, and a source of another format, read as the import reads them. The rtf property, like a file,
// keeps to what the format scan finds.
TEST(HtmlDocuments, AFragmentGivenAsHtmlIsHypertext) {
  for (const auto& [statement, said] : {
           std::pair{"m.html = \"<p>a <b>b</b></p>\"\nput m.text, m.char[3].fontStyle", "\"a b\" [#bold]"},
           std::pair{"m.html = \"one<br>two &amp; three\"\nput m.text", "\"one\ntwo & three\""},
           std::pair{"m.html = \"a  b &amp; c\"\nput m.text", "\"a  b &amp; c\""},
           std::pair{"m.html = \"{\\rtf1\\ansi {\\i x}}\"\nput m.text, m.char[1].fontStyle", "\"x\" [#italic]"},
           std::pair{"m.rtf = \"<p>a</p>\"\nput m.text", "\"<p>a</p>\""},
       }) {
    EXPECT_EQ(authored(std::string("m = new(#text)\n") + statement), said) << statement;
  }
}

// A page's file is read in UTF-8 when its characters are, a stray byte of another code page among them showing as
// the replacement character, in the first block read or in a later one; a page with no characters of several bytes
// reads in the system's code page. Before, a block with one stray byte was read whole in that code page, so that each
// of its characters became two or three.
TEST(HtmlDocuments, APageInUtf8KeepsItsCharactersAroundAStrayByte) {
  TempFolder folder;
  const std::string later(5000, 'x');
  const std::pair<std::string, std::string> pages[] = {
      {"<html><head><meta charset=\"utf-8\"></head><body>caf\xC3\xA9 \xE4\xB8\xAD \xA9 2020 na\xC3\xAFve</body></html>",
       "caf\u00E9 \u4E2D \uFFFD 2020 na\u00EFve"},
      {"<html><body>caf\xC3\xA9 " + later + " \xA9 na\xC3\xAFve</body></html>",
       "caf\u00E9 " + later + " \uFFFD na\u00EFve"},
      {"<html><body>caf\xE9 na\xEFve \x80</body></html>", "caf\u00E9 na\u00EFve \u20AC"},
  };
  for (const auto& [page, text] : pages) {
    const std::string path = folder.write("page.html", page);
    EXPECT_EQ(authored("m = new(#text)\nimportFileInto m, kPath\nput m.text", {{"kPath", path}}), "\"" + text + "\"")
        << page.substr(0, 80);
  }
}

// A page in another code page that it names, as a browser saves one: a meta tag's content type or charset, or an XML
// declaration, says how its bytes read, however long the head before the tag, a character cut by the end of a block
// of the source read whole. A page whose bytes are UTF-8 throughout is read in UTF-8 whatever it says, as is the text
// a script gives. Before, every such page was read in the Windows Latin code page, and so was one that named its code
// page after a style sheet longer than a block of the source.
TEST(HtmlDocuments, APageIsReadInTheCodePageItNames) {
  TempFolder folder;
  const std::string nihongo = "\x93\xFA\x96\x7B\x8C\xEA";  // three characters in Shift_JIS
  const std::string head = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">";
  std::string many, manyText;
  for (int i = 0; i < 1500; ++i) many += nihongo, manyText += "\u65E5\u672C\u8A9E";
  std::string styleSheet = "<style>";
  for (int i = 0; i < 300; ++i) styleSheet += "p.note { color: #336; margin: 0 }\n";
  styleSheet += "</style>";
  const std::pair<std::string, std::string> pages[] = {
      {head + "</head><body>" + nihongo + " \xB6</body></html>", "\u65E5\u672C\u8A9E \uFF76"},
      {head + "</head><body>" + many + "</body></html>", manyText},
      {head + "</head><body>x" + many + "</body></html>", "x" + manyText},
      {"<html><head><meta charset=windows-1251></head><body>\xCF\xF0\xE8\xE2\xE5\xF2</body></html>",
       "\u041F\u0440\u0438\u0432\u0435\u0442"},
      {"<?xml version=\"1.0\" encoding=\"EUC-JP\"?>\n<html><body>\xC6\xFC\xCB\xDC\xB8\xEC</body></html>",
       "\u65E5\u672C\u8A9E"},
      {head + "</head><body>\u65E5\u672C\u8A9E</body></html>", "\u65E5\u672C\u8A9E"},
      // The name in a description's words is no declaration.
      {"<html><head><meta name=\"description\" content=\"Which charset to use\"><meta charset=\"Shift_JIS\">"
       "</head><body>" +
           nihongo + "</body></html>",
       "\u65E5\u672C\u8A9E"},
      // A saved page's style sheet puts its declaration blocks into the source.
      {"<html><head><title>\xCF\xF0\xE8\xE2\xE5\xF2</title>" + styleSheet +
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"></head><body>"
           "\xCF\xF0\xE8\xE2\xE5\xF2</body></html>",
       "\u041F\u0440\u0438\u0432\u0435\u0442"},
  };
  for (const auto& [page, text] : pages) {
    const std::string path = folder.write("page.html", page);
    EXPECT_EQ(authored("m = new(#text)\nimportFileInto m, kPath\nput m.text", {{"kPath", path}}), "\"" + text + "\"")
        << page.substr(0, 120);
  }
  EXPECT_EQ(imported(head + "</head><body>" + std::string(5000, 'x') + " \u65E5\u672C\u8A9E</body></html>"),
            std::string(5000, 'x') + " \u65E5\u672C\u8A9E");
}

// A mail's links carry long addresses, as those that count their clicks do: each is kept whole, on import and export.
TEST(HtmlDocuments, ALinkKeepsItsWholeAddress) {
  std::string address = "https://click.example.com/track?u=";
  for (int i = 0; i < 35; ++i) address += "a1b2c3d4e5";
  address += "&amp;id=42";
  const std::string said = authored(
      "m = new(#text)\nm.html = kPage\nput length(m.word[2].hyperlink), m.word[2].hyperlink contains \"&id=42\"\n"
      "put m.html contains kAddress",
      {{"kPage", "<html><body><p>Read <a href=\"" + address + "\">the offer</a> now</p></body></html>"},
       {"kAddress", address}});
  EXPECT_EQ(said, "390 1\n1");
}

// A link's address is written and read as it stands, escapes and all, as another program follows it: through the
// member's html, in the page that another program reads, and from a page that another program wrote. Before, the
// import decoded the escapes, so an address that holds %26 in its query or %2F in a name led elsewhere, and the
// export wrote each percent sign as %25, so that other programs followed a%2520b.
TEST(HtmlDocuments, AnAddressKeepsItsEscapes) {
  const std::string said = authored(R"(m = new(#text)
m.text = "one two three four"
m.word[1].hyperlink = "a%20b"
m.word[2].hyperlink = "http://x/?q=%26&r=%2F"
m.word[3].hyperlink = "100%"
n = new(#text)
n.html = m.html
put n.text = m.text, n.hyperlinks = m.hyperlinks
put [n.word[1].hyperlink, n.word[2].hyperlink, n.word[3].hyperlink, n.word[4].hyperlink]
n.html = "<html><body><a href=" & QUOTE & "x%20y%2Fz" & QUOTE & ">x</a></body></html>"
put n.word[1].hyperlink
put m.html)");
  EXPECT_EQ(said.substr(0, said.find("\n\"<html>")),
            "1 1\n[\"a%20b\", \"http://x/?q=%26&r=%2F\", \"100%\", \"\"]\n\"x%20y%2Fz\"");
  EXPECT_EQ(linksAsAParserReadsThem(said), "a%20b\nhttp://x/?q=%26&r=%2F\n100%\n");
}

// An address written without quotes, as older pages write them, runs to a blank with its case and the '=' of its
// query, as a browser reads it; tags, attribute names and the words of other attributes read in any case. Before, the
// address was lowered and ended at its first '=', so a link led to page.html where the page said Page.HTML.
TEST(HtmlDocuments, AnUnquotedAddressKeepsItsCaseAndQuery) {
  EXPECT_EQ(authored(R"(m = new(#text)
m.html = "<HTML><BODY><P ALIGN=CENTER><A HREF=Page.HTML>One</A> <A NAME=Top>T</A><a href = #Top>Up</a> " & \
  "<a href=find?q=Ruvi&amp;n=2 target=_blank>Find</a></P></BODY></HTML>"
put m.text
put [m.char[1].hyperlink, m.char[7].hyperlink, m.char[10].hyperlink, m.paragraph[1].alignment])"),
            "\"One TUp Find\"\n[\"Page.HTML\", \"#Top\", \"find?q=Ruvi&n=2\", #center]");
}

// A numbered reference ends at the first character that is not one of its figures, as a browser's parser reads it:
// &#8217s is the apostrophe and an s. One too large for any character is the replacement character. Before, the
// whole reference stayed as typed, and a reference too large for a number did too.
TEST(HtmlDocuments, ANumberedReferenceEndsAtItsLastFigure) {
  EXPECT_EQ(imported("<html><body><p>x&#65y &#x41g it&#8217s &#x2019;t &#;|&#xZZ;|&#9999999999;|&#65 end A&#38B"
                     "</p></body></html>"),
            "xAy Ag it\u2019s \u2019t &#;|&#xZZ;|\uFFFD|A end A&B");
}

// A '>' inside a quoted value, as a title or a handler's comparison holds one, is the value's, as a browser reads it;
// a quote left open ends at the tag's '>', so the text after it stays text. Before, every quoted value ended at a
// '>', so the rest of the tag became text and the link was lost.
TEST(HtmlDocuments, AQuotedValueKeepsItsAngleBracket) {
  EXPECT_EQ(authored(R"(m = new(#text)
m.html = "<html><body><a title='Home > News' href='news.html'>News</a> <img alt=" & QUOTE & "a > b" & QUOTE & \
  "><a onclick=" & QUOTE & "return n > 0" & QUOTE & " href=go>Go</a> <a href=" & QUOTE & "open>Open</a> end</body></html>"
put m.text
put [m.word[1].hyperlink, m.word[2].hyperlink, m.word[3].hyperlink])"),
            "\"News Go Open end\"\n[\"news.html\", \"go\", \"open\"]");
}

// A double quote in a value quoted by single ones is part of the value, as a browser's parser reads it, and the
// export writes it escaped. Before, it ended the value, so the address read "x".
TEST(HtmlDocuments, AValueInSingleQuotesKeepsItsDoubleQuote) {
  const std::string said = authored(R"(m = new(#text)
m.html = "<html><body><a href='x" & QUOTE & "y.html'>q</a> <a href='a&amp;b'>r</a></body></html>"
put [m.word[1].hyperlink, m.word[2].hyperlink]
put m.html)");
  EXPECT_EQ(said.substr(0, said.find('\n')), "[\"x\"y.html\", \"a&b\"]") << said;
  EXPECT_EQ(linksAsAParserReadsThem(said), "x\"y.html\na&b\n");
}

// A page's title is its words with one blank between them, however the page breaks its lines, and keeps a '<' that
// begins no tag; it goes to the export's head, where a strict parser reads it. A picture drawn in the page, as a saved
// page's icons are, names itself with a title of its own, which is no page title. Before, a line end between two words
// of the title joined them, such a '<' was lost, and an icon's title took the page title's place.
TEST(HtmlDocuments, APageTitleKeepsItsWordsApart) {
  TempFolder folder;
  folder.write("title.py", R"(import sys
from html.parser import HTMLParser
class Title(HTMLParser):
    inside, text = False, ""
    def handle_starttag(self, tag, attributes): self.inside = self.inside or tag == "title"
    def handle_endtag(self, tag): self.inside = self.inside and tag != "title"
    def handle_data(self, data): self.text += data if self.inside else ""
page = Title()
page.feed(open(sys.argv[1], encoding="utf-8").read())
page.close()
print("[%s]" % page.text)
)");
  const std::pair<const char*, const char*> cases[] = {
      {"<html><head><title>\n  Release\nnotes &amp; a <b>bold</b> < 3\n</title></head><body>text</body></html>",
       "[Release notes & a bold < 3]\n"},
      {"<html><head><title>Post</title></head><body><a href=\"/\"><svg viewBox=\"0 0 9 9\"><title>Logo</title>"
       "<circle r=\"4\"/></svg> Blog</a><svg/><p><svg><g><title>Icon</title></g></svg>text</p></body></html>",
       "[Post]\n"},
  };
  for (const auto& [page, title] : cases) {
    const std::string said = authored("m = new(#text)\nm.html = kPage\nput m.html", {{"kPage", page}});
    folder.write("page.html", said.substr(1, said.size() - 2));
    EXPECT_TRUE(folder.run("python3 title.py page.html > title.txt"));
    EXPECT_EQ(folder.read("title.txt"), title) << said;
  }
}

// Tags that close themselves, as pages written as XML do, act as the tags they are.
TEST(HtmlDocuments, SelfClosingTagsBreakLines) {
  EXPECT_EQ(imported("<html><p>one<br/>two<br />three</p><p/>four<hr/>five"), "one\ntwo\nthree\n\nfour\n-\nfive");
}

// The navigation footer of every page of a generated book: a table whose cells span rows, after a rule.
TEST(HtmlDocuments, ACellThatSpansRowsLeavesItsColumnEmptyBelow) {
  EXPECT_EQ(imported("<html><table border=1><tr><td rowspan=\"2\">Left</td><td>Top right</td></tr>"
                     "<tr><td>Bottom right</td></tr></table>"),
            "Left\tTop right\n\tBottom right\n");
  EXPECT_EQ(imported("<html><table><tr><td>a</td><td rowspan=3>b</td><td>c</td></tr><tr><td>d</td><td>e</td></tr>"
                     "<tr><td>f</td></tr></table>"),
            "a\tb\tc\nd\t\te\nf\t\t\n");
}

// A table as the document converter writes one, a cell a line, reads as a browser shows it: each cell's text ends at
// its last visible character, where the line end after each cell's closing tag left a blank at the end of every cell.
// The paragraph after the table stands a blank line below it, as one paragraph stands below another.
TEST(HtmlDocuments, TheCellsOfATableWrittenACellALineEndWithTheirText) {
  EXPECT_EQ(imported("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"\" xml:lang=\"\">\n<head>\n"
                     "  <meta charset=\"utf-8\" />\n  <title>t</title>\n</head>\n<body>\n<table>\n<thead>\n"
                     "<tr class=\"header\">\n<th>Name</th>\n<th>Age</th>\n</tr>\n</thead>\n<tbody>\n"
                     "<tr class=\"odd\">\n<td>Ann</td>\n<td>31</td>\n</tr>\n<tr class=\"even\">\n<td>Bob</td>\n"
                     "<td>4</td>\n</tr>\n</tbody>\n</table>\n<p>After the table.</p>\n</body>\n</html>\n"),
            "Name\tAge\nAnn\t31\nBob\t4\n\nAfter the table.");
  EXPECT_EQ(imported("<html><table><tr><td> a </td> <td><b>b</b> </td><td>c <i>d</i>\n</td></tr></table>"),
            "a\tb\tc d\n");
  EXPECT_EQ(imported("<html><table>\n<tr>\n<td>Ann</td>\n<td><p>first line</p>\n<p>second</p></td>\n</tr>\n</table>"),
            "Ann\tfirst line\n\nsecond\n");
}

// Every line ends with its last visible character, as a browser shows it: the line end after the closing tag of a
// list item, a paragraph or a term, as converters write them one a line, left a blank at the end of each. Blanks
// between words and inside a preformatted block stay.
TEST(HtmlDocuments, ListItemsParagraphsAndTermsEndWithTheirText) {
  EXPECT_EQ(imported("<html><body>\n<ul>\n<li>first item</li>\n<li>second with <strong>bold</strong></li>\n</ul>\n"
                     "<p>one </p>\n<dl>\n<dt>Term</dt>\n<dd>Definition.</dd>\n</dl>\n<p>a <b>b</b> <u>c</u><br>\nd</p>"
                     "<pre>kept  </pre></body></html>"),
            "first item\nsecond with bold\n\none\nTerm\nDefinition.\n\na b c\nd\n\nkept  \n");
  // The blanks after a closed block begin the next line, and at the page's end no line.
  EXPECT_EQ(imported("<html><body>x<div>a</div>  </body></html>"), "x\na");
}

// What a strict parser reads from an exported page's body, one a line: its words, each with the face and size of the
// innermost font tags around it when asked with --fonts, or with --align the alignment a browser gives it (that of the
// innermost block around it that has one, up to its cell; a block's start ends an open paragraph), and in their place
// each image with its source and size and each named place as # and its name.
constexpr const char* kPageReader = R"(import sys
from html.parser import HTMLParser
class Body(HTMLParser):
    blocks, cells = {"p", "div", "td", "th"}, {"td", "th"}
    ending = {"p", "div", "table", "ul", "ol", "dl", "pre", "blockquote", "hr", "h1", "h2", "h3", "h4", "h5", "h6"}
    def __init__(self, fonts, aligns):
        super().__init__()
        self.fonts, self.aligns, self.stack, self.open, self.body, self.read = fonts, aligns, [], [], False, []
    def handle_starttag(self, tag, attributes):
        self.body = self.body or tag == "body"
        if tag == "font": self.stack.append(dict(attributes))
        if tag in self.ending:
            for at in range(len(self.open) - 1, -1, -1):
                if self.open[at][0] in self.cells: break
                if self.open[at][0] == "p":
                    del self.open[at:]
                    break
        if tag in self.blocks: self.open.append((tag, dict(attributes).get("align", "-")))
        if tag == "a" and dict(attributes).get("name"): self.read.append("#" + dict(attributes)["name"])
        if tag == "img": self.read.append("img src=%s %sx%s" % tuple(dict(attributes).get(k) for k in ("src", "width", "height")))
    def handle_endtag(self, tag):
        if tag == "font" and self.stack: self.stack.pop()
        named = [at for at, (t, _) in enumerate(self.open) if t == tag]
        if tag in self.blocks and named: del self.open[named[-1]:]
    def handle_data(self, data):
        if not self.body: return
        given = lambda key: next((f[key] for f in reversed(self.stack) if key in f), "-")
        align = next((a for t, a in reversed(self.open) if a != "-" or t in self.cells), "-")
        if self.fonts: self.read += [f"{word} {given('face')} {given('size')}" for word in data.split()]
        elif self.aligns: self.read += [f"{word} {align}" for word in data.split()]
        else: self.read += data.split()
page = Body("--fonts" in sys.argv, "--align" in sys.argv)
page.feed(open(sys.argv[1], encoding="utf-8").read())
print("\n".join(page.read))
)";

// What the reader reads from the page that an authoring script put, its output being the page in quotes.
std::string readPage(const std::string& said, const std::string& options = "") {
  TempFolder folder;
  folder.write("read.py", kPageReader);
  folder.write("page.html", said.substr(1, said.size() - 2));
  EXPECT_TRUE(folder.run("python3 read.py page.html " + options + " > read.txt"));
  return folder.read("read.txt");
}

// What a strict parser finds wrong in an exported page: each closing tag that closes no innermost open element, with
// the elements open. Empty elements and those whose closing tag a page may leave out are not counted.
constexpr const char* kNestingReader = R"(import sys
from html.parser import HTMLParser
class Nesting(HTMLParser):
    loose = {"br", "hr", "img", "meta", "p", "li", "dd", "dt"}
    def __init__(self):
        super().__init__()
        self.open, self.wrong = [], []
    def handle_starttag(self, tag, attributes):
        if tag not in self.loose: self.open.append(tag)
    def handle_endtag(self, tag):
        if tag in self.loose: return
        if self.open and self.open[-1] == tag: self.open.pop()
        else: self.wrong.append("/%s in %s" % (tag, " ".join(self.open)))
page = Nesting()
page.feed(open(sys.argv[1], encoding="utf-8").read())
print("\n".join(page.wrong))
)";

// Lists, indented paragraphs and tables are blocks, which an export opens and closes outside the font and face tags
// of the text: those open close before them and open again after them, and a block that a cell opens closes in it.
// Before, a font that began inside a list and went on after it was left open across the list's closing tag, one that
// went on into a table was closed in the table's first cell, and a quotation that a cell opened stayed open across the
// cells after it.
TEST(HtmlDocuments, AnExportClosesTheTagsOfTheTextAroundItsBlocks) {
  const std::pair<std::string, const char*> cases[] = {
      {"m.text = \"one\" & RETURN & \"two\" & RETURN & \"three\"\nm.font = \"Liberation Serif\"\n"
       "m.line[2..3].font = \"Arial\"\nm.line[2].leftIndent = 36",
       "one Liberation Serif -\ntwo Arial -\nthree Arial -\n"},
      {"m.rtf = \"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 before\\par\\trowd\\cellx1440\\intbl cell\\cell\\row}\"",
       "before Arial -\ncell Arial -\n"},
      // An empty cell, first in the table or in a later row, holds no tag, and the cells after it keep the font.
      {"m.rtf = \"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 \\trowd\\cellx1440\\cellx2880\\intbl\\cell a\\cell\\row"
       "\\trowd\\cellx1440\\cellx2880\\intbl b\\cell c\\cell\\row\\trowd\\cellx1440\\cellx2880\\intbl\\cell "
       "d\\cell\\row}\"",
       "a Arial -\nb Arial -\nc Arial -\nd Arial -\n"},
      // Text put after the last row goes on in a row of its own, which closes with the table.
      {"m.rtf = \"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 \\trowd\\cellx1440\\intbl a\\cell\\row}\"\n"
       "put \"more\" after m",
       "a Arial -\nmore Arial -\n"},
      // A quotation's or a heading's tag that a cell opens closes in the cell; one open around the table goes on.
      {"m.html = \"<html><body><blockquote><table><tr><td>a</td><td>b</td></tr></table></blockquote>after\" & "
       "\"<blockquote>q<table><tr><td>c</td></tr></table>r</blockquote><table><tr><td><h3>d</h3></td><td>e</td>\" & "
       "\"</tr></table></body></html>\"",
       "a - -\nb - -\nafter - -\nq - -\nc - -\nr - -\nd - -\ne - -\n"},
      // A quotation that ends with its table closes after the table's closing tag, also where the page ends
      // there; one in the table's last cell closes in the cell. Before, it closed inside the table, and the words
      // after it read back as quoted.
      {"m.html = \"<blockquote>q<table><tr><td>c</td></tr></table></blockquote>after\"", "q - -\nc - -\nafter - -\n"},
      {"m.html = \"<blockquote>q<table><tr><td>c</td></tr></table></blockquote>\"", "q - -\nc - -\n"},
      {"m.html = \"<table><tr><td>c<blockquote>q</blockquote></td></tr></table>\"", "c - -\nq - -\n"},
  };
  for (const auto& [made, fonts] : cases) {
    const std::string said = authored("m = new(#text)\n" + made + "\nput m.html");
    TempFolder folder;
    folder.write("nesting.py", kNestingReader);
    folder.write("page.html", said.substr(1, said.size() - 2));
    EXPECT_TRUE(folder.run("python3 nesting.py page.html > wrong.txt"));
    EXPECT_EQ(folder.read("wrong.txt"), "\n") << said;
    EXPECT_EQ(readPage(said, "--fonts"), fonts);
  }
}

// Text over a blank line reads back from its own page as it was: the blank line's returns keep the size and style
// of the text around them, so the lines after it stay where they were, and a link over it stays one link.
TEST(HtmlDocuments, TextOverABlankLineReadsBackFromItsPageAsItWas) {
  EXPECT_EQ(authored("m = new(#text)\nm.html = \"<font size=7><b>one<p></p>two</b></font>\"\nn = new(#text)\n"
                     "n.html = m.html\nput n.text = m.text, n.char[4].fontSize = m.char[4].fontSize, "
                     "n.char[5].fontStyle = m.char[5].fontStyle, n.height = m.height"),
            "1 1 1 1");
  EXPECT_EQ(authored("m = new(#text)\nm.text = \"four\" & RETURN & RETURN & \"five\"\nm.char[1..10].hyperlink = \"x\"\n"
                     "m.char[1..4].fontStyle = [#bold]\nn = new(#text)\nn.html = m.html\n"
                     "put n.hyperlinks, n.text = m.text, n.char[4].fontStyle, n.char[7].fontStyle"),
            "[[1, 10]] 1 [#bold] [#plain]");
  // Text in a size or face that ends before the blank line, as pages close their tags before a paragraph's end,
  // leaves the blank line's returns out of it: each character reads back in its own size, face and colour, and the
  // lines stand where they were. Before, the returns were written inside the text's open tags and read back big and
  // italic, one blank line 17 points taller. A blank line whose first return is in the text's size and whose second
  // is not keeps each in its own.
  const char* const pages[] = {
      "<p>plain <b>bold</b> <font color=red>red</font> <i><font size=6>big</font></i></p><p>second line</p>",
      "<p align=center><font size=6>big</font></p><p align=center>c2</p>",
      "<h1>Title</h1><p>para <b>bold</b></p><h2>Sub <i>it</i></h2>text",
      "<font size=6>big<br></font><br>next",
  };
  for (const char* page : pages) {
    EXPECT_EQ(authored("m = new(#text)\nm.html = kPage\nn = new(#text)\nn.html = m.html\nchanged = 0\n"
                       "repeat with c = 1 to m.char.count\n"
                       "  if [m.char[c].fontSize, m.char[c].fontStyle, m.char[c].color] <> "
                       "[n.char[c].fontSize, n.char[c].fontStyle, n.char[c].color] then changed = changed + 1\n"
                       "end repeat\nput n.text = m.text, changed, n.height = m.height",
                       {{"kPage", page}}),
              "1 0 1")
        << page;
  }
}

// A grid table that holds a table that holds one, as pandoc writes it from markdown.
constexpr const char* kNestedGrid = R"(+-----------------------+-------+
| Outer                 | Right |
+=======================+=======+
| before                | side  |
|                       |       |
| +-----+-------------+ |       |
| | a   | b           | |       |
| +=====+=============+ |       |
| | c   | +---------+ | |       |
| |     | | deep    | | |       |
| |     | +---------+ | |       |
| +-----+-------------+ |       |
|                       |       |
| after                 |       |
+-----------------------+-------+
)";

// Tables in cells, two deep, are exported inside their cells, as the page had them: the parser reads the same tables,
// rows, cells and words from the export as from the page, every tag closed in order, and the export read back is
// exported as it was. Before, the nested rows were words of the outer cell.
TEST(HtmlDocuments, TablesInCellsAreExportedInTheirCells) {
  TempFolder folder;
  folder.write("grid.md", kNestedGrid);
  ASSERT_TRUE(folder.run("pandoc -s -f markdown -t html --metadata title=Grid grid.md -o page.html"));
  folder.write("tables.py", kTableReader);
  folder.write("nesting.py", kNestingReader);
  ASSERT_TRUE(folder.run("python3 tables.py page.html > page.txt"));
  EXPECT_EQ(folder.read("page.txt"),
            "Grid table{ tr{ th{ Outer } th{ Right } } tr{ td{ before table{ tr{ th{ a } th{ b } } tr{ td{ c } "
            "td{ table{ tr{ td{ deep } } } } } } after } td{ side } } }\n");
  // A row whose first cell begins with a table, and a table that is all of its cell, opens before it.
  const std::string pages[] = {
      folder.read("page.html"),
      "<html><body><table><tr><td><table><tr><td>a</td></tr></table>b</td><td>c</td></tr></table></body></html>",
      "<html><body><table><tr><td>x</td></tr><tr><td><table><tr><td>a</td><td>b</td></tr></table></td></tr>"
      "</table>z</body></html>",
  };
  for (const std::string& page : pages) {
    folder.write("page.html", page);
    const std::string said = authored(
        "m = new(#text)\nm.width = 400\nm.html = kPage\nput m.html\nm.html = m.html\nput m.html", {{"kPage", page}});
    const size_t second = said.find("\n\"<html>");
    ASSERT_NE(second, std::string::npos) << said;
    const std::string exported = said.substr(1, second - 2);
    EXPECT_EQ(said.substr(second + 2, said.size() - second - 3), exported) << "read back";
    folder.write("export.html", exported);
    ASSERT_TRUE(folder.run("python3 tables.py page.html > page.txt && python3 tables.py export.html > export.txt"));
    EXPECT_EQ(folder.read("export.txt"), folder.read("page.txt")) << exported;
    EXPECT_TRUE(folder.run("python3 nesting.py export.html > wrong.txt"));
    EXPECT_EQ(folder.read("wrong.txt"), "\n") << exported;
  }
}

// A page cut off inside its tables, as a mail or a saved page can be, keeps them as a browser does: each table ends
// with the page, a table in a cell inside that cell. Before, a table that the page left open lost its rows' formats,
// so its words were exported as lines of the page.
TEST(HtmlDocuments, TablesThatAPageLeavesOpenEndWithIt) {
  TempFolder folder;
  folder.write("tables.py", kTableReader);
  const std::pair<const char*, const char*> cases[] = {
      {"<table><tr><td>a<td>b", "table{ tr{ td{ a } td{ b } } }\n"},
      {"<table><tr><td>Outer<table><tr><td>in one<td>in two<tr><td>last",
       "table{ tr{ td{ Outer table{ tr{ td{ in one } td{ in two } } tr{ td{ last } td{ } } } } } }\n"},
  };
  for (const auto& [page, read] : cases) {
    const std::string said = authored("m = new(#text)\nm.html = kPage\nput m.html", {{"kPage", page}});
    folder.write("export.html", said.substr(1, said.size() - 2));
    ASSERT_TRUE(folder.run("python3 tables.py export.html > export.txt"));
    EXPECT_EQ(folder.read("export.txt"), read) << said;
  }
}

// A link that a page leaves open, as a mail cut off after its signature or a page written by hand can, ends with the
// page as a browser ends it, over its words; a named place left open names its words too, and the export writes both.
// Before, each was lost, its words kept as plain text.
TEST(HtmlDocuments, ALinkThatAPageLeavesOpenEndsWithIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"<html><body><p>See <a href=notes.html>the notes", "\"[[5, 13]] notes.html 0\""},
      {"<html><body><a href=x.html>link</body></html>", "\"[[1, 4]] x.html 0\""},
      {"<html><body><p>Top</p><a href=#end>down</a> <a name=end>Last words</body></html>", "\"[[5, 8]] #end 1\""},
  };
  expectEachPageSays(
      cases,
      "l = m.hyperlinks\nput l && m.char[l[1][1]].hyperlink && (m.html contains \"<a name=\" & QUOTE & \"end\")");
}

// Words that a page gives their look in a span's own style, as mail programs and word processors write every coloured
// or bold word, take that colour and those faces, and a bold tag whose style says normal weight, as a copy from an
// online word processor holds all its words in, leaves them plain; the export writes the looks in tags. Before, the
// span's style was not read and the whole copy came in bold.
TEST(HtmlDocuments, ASpansOwnStyleGivesItsWordsTheirLook) {
  const std::string said = authored(
      "m = new(#text)\nm.html = kPage\nrepeat with i = 1 to 7\nput m.word[i], m.word[i].color, m.word[i].fontStyle\n"
      "end repeat\nput m.html",
      {{"kPage",
        R"(<meta charset="utf-8"><b style="font-weight:normal;" id="docs-internal-guid-1a2b"><p dir="ltr">)"
        R"(<span style="font-size:11pt;color:#000000;font-weight:700;font-style:normal;text-decoration:none;">Heading)"
        R"(</span></p><p dir="ltr"><span style="color:#000000;font-weight:400;">Plain and </span><span )"
        R"(style="color:rgb(255, 0, 0);font-weight:400;font-style:italic;text-decoration:underline;">red</span>)"
        R"(<span style="font-weight:400"> after</span></p></b>)"
        R"(<p class=MsoNormal><span style='color:#1F497D'>Kind <span lang=EN-US>regards</span>,</span> Alex</p>)"}});
  EXPECT_EQ(said.substr(0, said.find("\n\"<html>")),
            "\"Heading\" rgb(0, 0, 0) [#bold]\n\"Plain\" rgb(0, 0, 0) [#plain]\n\"and\" rgb(0, 0, 0) [#plain]\n"
            "\"red\" rgb(255, 0, 0) [#italic, #underline]\n\"after\" rgb(0, 0, 0) [#plain]\n"
            "\"Kind\" rgb(31, 73, 125) [#plain]\n\"regards,\" rgb(31, 73, 125) [#plain]")
      << said;
  EXPECT_NE(said.find("<font color=\"#FF0000\"><i><u>red</u></i></font> after"), std::string::npos) << said;
}

// A span left open in a paragraph, an item or a block ends with it, as a browser closes it, where a paragraph or an
// item ends by its closing tag, by the next one or by its list's end; a span around blocks holds through them. Before,
// a span's look left open went on to the end of the page.
TEST(HtmlDocuments, ASpanLeftOpenEndsWithItsBlock) {
  const std::pair<const char*, const char*> cases[] = {
      {"<p><span style='color:red'>a</p><p>b</p><h2>c</h2>",
       "\"a\" rgb(255, 0, 0) [#plain]\n\"b\" rgb(0, 0, 0) [#plain]\n\"c\" rgb(0, 0, 0) [#bold]"},
      {"<ul><li><span style='color:red'>a<li>b</ul>c",
       "\"a\" rgb(255, 0, 0) [#plain]\n\"b\" rgb(0, 0, 0) [#plain]\n\"c\" rgb(0, 0, 0) [#plain]"},
      {"<p><span style='font-weight:bold'>a<p>b</span> c</p>",
       "\"a\" rgb(0, 0, 0) [#bold]\n\"b\" rgb(0, 0, 0) [#plain]\n\"c\" rgb(0, 0, 0) [#plain]"},
      {"<div><p>a <span style='color:red'>b</div>c",
       "\"a\" rgb(0, 0, 0) [#plain]\n\"b\" rgb(255, 0, 0) [#plain]\n\"c\" rgb(0, 0, 0) [#plain]"},
      {"<span style='color:red'><div>a</div>b</span> c",
       "\"a\" rgb(255, 0, 0) [#plain]\n\"b\" rgb(255, 0, 0) [#plain]\n\"c\" rgb(0, 0, 0) [#plain]"},
      {"<span style='color:red'><p>a</span> <span style='color:blue'>b</p>c",
       "\"a\" rgb(255, 0, 0) [#plain]\n\"b\" rgb(0, 0, 255) [#plain]\n\"c\" rgb(0, 0, 0) [#plain]"},
      // A paragraph and a span left open in a cell end with it: the paragraph after the table ends nothing of the look
      // around the table.
      {"<font color=blue><table><tr><td><p><span style='color:red'>a</td></tr></table><p>b</font> c",
       "\"a\" rgb(255, 0, 0) [#plain]\n\"b\" rgb(0, 0, 255) [#plain]\n\"c\" rgb(0, 0, 0) [#plain]"},
  };
  expectEachPageSays(
      cases, "repeat with i = 1 to m.word.count\nput m.word[i], m.word[i].color, m.word[i].fontStyle\nend repeat");
}

// A look that a cell's tags leave open, as older pages and mail leave a font tag open at a cell's end, ends with the
// cell, as a browser shows it, while the look around the table holds in every cell and its closing tag still ends it
// after the table. Before, the colour and faces went on into the cells after it.
TEST(HtmlDocuments, ALookLeftOpenInACellEndsWithIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"<table><tr><td><font color=red>a</td><td>b</td></tr><tr><td><span style='color:red'><i>c</td><td>d</td>"
       "</tr></table>e",
       "\"a\" rgb(255, 0, 0) [#plain]\n\"b\" rgb(0, 0, 0) [#plain]\n\"c\" rgb(255, 0, 0) [#italic]\n"
       "\"d\" rgb(0, 0, 0) [#plain]\n\"e\" rgb(0, 0, 0) [#plain]"},
      {"<font color=blue><table><tr><td>a</td><td><i>b</td><td>c</td></tr></table>d</font> e",
       "\"a\" rgb(0, 0, 255) [#plain]\n\"b\" rgb(0, 0, 255) [#italic]\n\"c\" rgb(0, 0, 255) [#plain]\n"
       "\"d\" rgb(0, 0, 255) [#plain]\n\"e\" rgb(0, 0, 0) [#plain]"},
  };
  expectEachPageSays(
      cases, "repeat with i = 1 to m.word.count\nput m.word[i], m.word[i].color, m.word[i].fontStyle\nend repeat");
}

// A browser's copy of a page writes every word's computed colour in its span's style, a translucent one as rgba()
// and newer pages' colours with their parts apart by blanks: each is the colour the page showed, over white. Before,
// such words came in black.
TEST(HtmlDocuments, ACopiedPagesTranslucentColoursAreTheColoursItShowed) {
  const std::string said = authored(
      "m = new(#text)\nm.html = kPage\nrepeat with i = 1 to 4\nput m.word[i], m.word[i].color\nend repeat\n"
      "put m.html",
      {{"kPage",
        R"(<meta charset="utf-8"><span style="color: rgba(0, 0, 0, 0.5); font-family: Roboto, Arial, sans-serif; )"
        R"(font-size: 16px; font-weight: 400; background-color: rgb(255, 255, 255); display: inline !important;">)"
        R"(Secondary</span> <span style="color: rgba(0, 0, 255, 87%);">link</span> )"
        R"(<span style="color: rgb(0 128 0);">green</span> <span style="color: rgb(0 0 255 / .5);">pale</span>)"}});
  EXPECT_EQ(said.substr(0, said.find("\n\"<html>")),
            "\"Secondary\" rgb(128, 128, 128)\n\"link\" rgb(33, 33, 255)\n\"green\" rgb(0, 128, 0)\n"
            "\"pale\" rgb(128, 128, 255)")
      << said;
  EXPECT_NE(said.find("color=\"#808080\"><span style=\"background-color: #FFFFFF\">Secondary</span></font> "
                      "<font color=\"#2121FF\">link</font>"),
            std::string::npos)
      << said;
}

// An online word processor's copy raises and lowers characters by their span's own style alone
// (`vertical-align:super`, `sub`), and gives every other span `vertical-align:baseline`, which keeps its parent's line:
// such characters are a superscript and a subscript, as a sup and a sub tag make them. Before, they stood on the line.
TEST(HtmlDocuments, ASpansOwnStyleRaisesAndLowersItsCharacters) {
  const std::string said = authored(
      "m = new(#text)\nm.html = kPage\nput m.html",
      {{"kPage",
        R"(<b style="font-weight:normal;" id="docs-internal-guid-7a1b"><p dir="ltr"><span style="font-size:11pt;)"
        R"(vertical-align:baseline;">E=mc</span><span style="font-size:6.6pt;vertical-align:super;">2</span>)"
        R"(<span style="font-size:11pt;vertical-align:baseline;"> and H</span><span style="font-size:6.6pt;)"
        R"(vertical-align:sub;">2</span><span style="vertical-align:baseline;">O</span> <sup>n<span )"
        R"(style="vertical-align:baseline;color:#ff0000">th</span></sup></p></b>)"}});
  for (const char* expected :
       {"E=mc</font><font size=1><sup>2</sup></font>", "H</font><font size=1><sub>2</sub></font>O",
        "<sup>n<font color=\"#FF0000\">th</font></sup>"}) {
    EXPECT_NE(said.find(expected), std::string::npos) << expected << "\n" << said;
  }
}

// A font list may end in a family a browser chooses, as a mail program writes its fixed width font ("monospace,
// monospace") and a style names its fallback: such words take the page's monospaced font, as code does, or its serif
// font, as Times. Before, the generic name was no font at hand, so fixed width words came in the proportional default.
TEST(HtmlDocuments, AFontListsGenericFamilyIsTheMonospacedOrSerifFont) {
  const std::string said = authored(
      "m = new(#text)\nm.html = kPage\nput m.word[1].font = m.word[4].font\nput m.word[3].font = m.word[4].font\n"
      "put m.word[6].font = m.word[5].font\nput m.word[1].font = m.word[5].font",
      {{"kPage",
        R"(<div dir="ltr"><font face="monospace, monospace">git pull</font> <span style="font-family:Consolas,)"
        R"(MONOSPACE">mono</span> <code>code</code> <font face="Times">times</font> <span )"
        R"(style="font-family:Georgia,serif">serif</span></div>)"}});
  EXPECT_EQ(said, "1\n1\n1\n0") << said;
}

// A span's own style gives its words their font and size as a font tag's face and size do, as a word processor's mail
// writes a heading (`font-size:14.0pt;font-family:"Liberation Serif",serif`, its quotes written as references in a
// quoted style), and a mail program its sizes in words or pixels; a length is that size in whole points, a word the
// step of the page's sizes it names, and a size in percent is left out. Before, the span's
// font and size were not read, and a quote written as a reference ended the style's declaration there.
TEST(HtmlDocuments, ASpansOwnStyleGivesItsWordsTheirFontAndSize) {
  const std::string said = authored(
      "m = new(#text)\nm.html = kPage\nrepeat with i = 1 to 6\nput m.word[i], m.word[i].font, m.word[i].fontSize\n"
      "end repeat\nput m.html",
      {{"kPage",
        R"(<p class=MsoNormal><b><span style='font-size:14.0pt;font-family:&quot;Liberation Serif&quot;,serif;)"
        R"(color:#2F5496'>Heading</span></b></p><p><span style="font-size:small">small</span> )"
        R"(<span style='font-size:24px'>big</span> <span style="font-size:150%">pct</span> <span )"
        R"(style="font-family:'Liberation Mono';font-size:16pt">mono</span> plain</p>)"}});
  EXPECT_EQ(said.substr(0, said.find("\n\"<html>")),
            "\"Heading\" \"Liberation Serif\" 14\n\"small\" \"DejaVu Sans\" 10\n\"big\" \"DejaVu Sans\" 18\n"
            "\"pct\" \"DejaVu Sans\" 12\n\"mono\" \"Liberation Mono\" 16\n\"plain\" \"DejaVu Sans\" 12")
      << said;
  EXPECT_NE(said.find("<font face=\"Liberation Serif\" size=4 color=\"#2F5496\"><b>Heading</b></font>"),
            std::string::npos)
      << said;
}

// Of a row of a page's picture at height h, the runs of yellow and of green pixels, each from its first x to past its
// last, kept in `found` by colour.
constexpr const char* kFindYellowAndGreenRuns =
    "found = [:]\nrepeat with x = 0 to 399\nc = i.getPixel(x, h)\n"
    "if c = rgb(255, 255, 0) or c = rgb(0, 255, 0) then\nif voidP(found[c]) then found[c] = [x, x]\n"
    "found[c][2] = x + 1\nend if\nend repeat\n";

// That a movie's output opens with the yellow run, the place of its words, the green run and the place of its words,
// and that each run spans its words within a pixel.
void expectRunsUnderTheirWords(const std::string& said) {
  int a1 = 0, a2 = 0, b1 = 0, b2 = 0, c1 = 0, c2 = 0, d1 = 0, d2 = 0;
  ASSERT_EQ(
      std::sscanf(said.c_str(), "[[%d, %d], [%d, %d], [%d, %d], [%d, %d]", &a1, &a2, &b1, &b2, &c1, &c2, &d1, &d2), 8)
      << said;
  EXPECT_NEAR(a1, b1, 1);
  EXPECT_NEAR(a2, b2, 1);
  EXPECT_NEAR(c1, d1, 1);
  EXPECT_NEAR(c2, d2, 1);
}

// Words that a mail program highlights, in a span whose own style gives a background colour (rgb() as a web mail
// writes it, a name as a desktop mail program does), are drawn on that colour from their first letter to their last,
// and the rich text export writes the highlight; a background of no alpha is not drawn, and a block's background fills
// the block's lines, not only its words. Before, a span's background was not read, and rgb() colours were read as no
// colour.
TEST(HtmlDocuments, AHighlightedSpanIsDrawnOnItsColour) {
  const std::string page =
      "<div>plain <span style=\"background-color: rgb(255, 255, 0);\">marked <b>bold</b></span> after "
      "<span style='background:lime;mso-highlight:lime'>desk</span> <span style='background-color: rgba(0, 0, 0, 0)'>"
      "clear</span></div><div style='background-color:#ff0000'>block</div>";
  // The first and last columns of the first line under each colour, and where the member puts the words' edges.
  const std::string script =
      std::string("m = new(#text)\nm.width = 400\nm.html = kPage\ni = m.image\nh = m.charPosToLoc(7).locV - 4\n") +
      kFindYellowAndGreenRuns +
      "put [found[rgb(255, 255, 0)], [m.charPosToLoc(7).locH, m.charPosToLoc(18).locH], found[rgb(0, 255, 0)], "
      "[m.charPosToLoc(25).locH, m.charPosToLoc(29).locH], i.getPixel(m.charPosToLoc(31).locH + 5, h) = "
      "i.getPixel(399, h), i.getPixel(5, m.linePosToLocV(2) - 4) = rgb(255, 0, 0)]\n"
      "put m.rtf contains \"\\highlight\"";
  const std::string said = authored(script, {{"kPage", page}});
  ASSERT_NO_FATAL_FAILURE(expectRunsUnderTheirWords(said));
  // The transparent span stands on the page's own background, the block on its own.
  EXPECT_NE(said.find("], 1, 1]\n1"), std::string::npos) << said;
}

// A list item whose own style gives a background, as a word processor's page writes a shaded item, fills its lines from
// its words' indent, up to the next item or its list's end, an item of a list inside it too; its mark stands on the
// page's background, as a browser draws it. Before, an item's background was not read.
TEST(HtmlDocuments, AnItemsBackgroundFillsItsLines) {
  EXPECT_EQ(
      authored(
          "m = new(#text)\nm.width = 300\nm.html = kPage\ni = m.image\ns = []\n"
          "repeat with n = 1 to m.line.count\ns.add(i.getPixel(295, m.linePosToLocV(n) - 3))\nend repeat\n"
          "put s\np = m.charPosToLoc(1)\nput [i.getPixel(p.locH - 3, p.locV - 3), i.getPixel(p.locH + 1, p.locV - 3)]",
          {{"kPage",
            "<ul><li style='background:#ffcccc'>one</li><li>two</li><li style='background-color: #ccffcc'>three"
            "<ul><li>inner</li></ul></li><li>four</li></ul><p>after</p><ol><li style='background:#ccccff'>last"
            "</li></ol>end"}}),
      "[rgb(255, 204, 204), rgb(204, 204, 204), rgb(204, 255, 204), rgb(204, 255, 204), rgb(204, 204, 204), "
      "rgb(204, 204, 204), rgb(204, 204, 204), rgb(204, 204, 204), rgb(204, 204, 255), rgb(204, 204, 204), "
      "rgb(204, 204, 204)]\n[rgb(204, 204, 204), rgb(255, 204, 204)]");
}

// A quotation whose own style gives a background fills its lines from its indent up to its closing tag, those of a
// quotation inside it too; the lines after it stand on the page's background again. Before, it was not read.
TEST(HtmlDocuments, AQuotationsBackgroundFillsItsLines) {
  EXPECT_EQ(
      authored(
          "m = new(#text)\nm.width = 300\nm.html = kPage\ni = m.image\ns = []\n"
          "repeat with n = 1 to m.line.count\ns.add(i.getPixel(295, m.linePosToLocV(n) - 3))\nend repeat\n"
          "put s\np = m.charPosToLoc(3)\nput [i.getPixel(p.locH - 3, p.locV - 3), i.getPixel(p.locH + 1, p.locV - 3)]",
          {{"kPage",
            "<p>a</p><blockquote style='background:#ccccff'>q<br>r<blockquote>inner</blockquote>s"
            "</blockquote><p>b</p>"}}),
      "[rgb(204, 204, 204), rgb(204, 204, 255), rgb(204, 204, 255), rgb(204, 204, 255), rgb(204, 204, 255), "
      "rgb(204, 204, 204), rgb(204, 204, 204)]\n[rgb(204, 204, 204), rgb(204, 204, 255)]");
}

// A background shorthand that gives a picture or a repeat beside its colour, as a browser's copy of a page writes every
// background and a mail's template writes its filled blocks, gives the blocks and words that colour. Before, only a
// colour alone was read: the copy's form gave no colour, and one that opened with a colour, as "#00ff00 url(x.png)",
// a black one, over which black words could not be read.
TEST(HtmlDocuments, ABackgroundShorthandGivesItsColour) {
  EXPECT_EQ(
      authored(
          "m = new(#text)\nm.width = 300\nm.html = kPage\ni = m.image\ns = []\n"
          "repeat with n = 1 to m.line.count - 1\ns.add(i.getPixel(295, m.linePosToLocV(n) - 3))\nend repeat\n"
          "p = m.charPosToLoc(14)\ns.add(i.getPixel(p.locH + 2, p.locV - 4))\nput s",
          {{"kPage",
            "<div style='background: rgb(255, 204, 204) none repeat scroll 0% 0%'>a</div>"
            "<div style='background: #ccccff url(a.png) no-repeat'>b</div>"
            "<div style=\"background: url('a b.png') repeat-x yellow\">c</div><div style='background: none'>d</div>"
            "<span style='background: #00ff00 url(x.png) left top'>green words</span> e"}}),
      "[rgb(255, 204, 204), rgb(204, 204, 255), rgb(255, 255, 0), rgb(204, 204, 204), rgb(0, 255, 0)]");
}

// Marked words, as a search result page or a wiki marks a found word, are drawn on yellow, as a browser draws them,
// or on the background their own style gives, from their first letter to their last. Before, a mark was read as a
// tag of no meaning and its words drawn on the page's background.
TEST(HtmlDocuments, MarkedWordsAreDrawnOnYellow) {
  const std::string said = authored(
      std::string("m = new(#text)\nm.width = 400\nm.html = kPage\ni = m.image\nh = m.charPosToLoc(3).locV - 4\n") +
          kFindYellowAndGreenRuns +
          "put [found[rgb(255, 255, 0)], [m.charPosToLoc(3).locH, m.charPosToLoc(9).locH], "
          "found[rgb(0, 255, 0)], [m.charPosToLoc(12).locH, m.charPosToLoc(17).locH]]",
      {{"kPage", "<p>a <mark>marked</mark> b <mark style=\"background-color: #00FF00\">green</mark> c</p>"}});
  ASSERT_NO_FATAL_FAILURE(expectRunsUnderTheirWords(said));
}

// A mark or a cell whose own style says it has no background (none, transparent, or a background shorthand without a
// colour) stands on the page's background, as a browser draws it over the mark's yellow and the cell's bgcolor
// attribute. Before, the mark was yellow and the cell took its attribute's colour.
TEST(HtmlDocuments, ABackgroundSaidToBeNoneTakesAwayTheMarksAndTheCellsColour) {
  EXPECT_EQ(
      authored("m = new(#text)\nm.width = 300\nm.html = kPage\ni = m.image\nh = m.charPosToLoc(3).locV - 4\n"
               "left = 0\nyes = 0\nrepeat with x = 0 to 299\nif i.getPixel(x, h) = rgb(255, 255, 0) then\n"
               "if x < m.charPosToLoc(14).locH then left = left + 1\nelse yes = yes + 1\nend if\nend repeat\n"
               "c = []\nrepeat with k in [19, 21, 23, 25]\np = m.charPosToLoc(k)\n"
               "c.add(i.getPixel(p.locH + 20, p.locV - 3))\nend repeat\nput [left, yes > 0], c",
               {{"kPage",
                 "<p>a <mark style='background:none'>none</mark> <mark style='background-color: transparent'>clear"
                 "</mark> <mark>yes</mark></p><table><tr><td bgcolor=#ff0000 style='background-color: transparent'>"
                 "t</td><td bgcolor=#00ff00 style='background: none'>n</td><td bgcolor=#0000ff>b</td>"
                 "<td bgcolor=#ff00ff style='background: transparent none repeat scroll 0% 0%'>s</td></tr></table>"}}),
      "[0, 1] [rgb(204, 204, 204), rgb(204, 204, 204), rgb(0, 0, 255), rgb(204, 204, 204)]");
}

// A division whose own style gives a background, as a mail program fills a quoted message or a signature, fills its
// lines from the text's left edge to its right, those of the blocks and line breaks in it too, and the lines after it
// stand on the page's background again; the rich text export writes the fill as a paragraph's background. Before, a
// block's background was not read.
TEST(HtmlDocuments, ADivisionsBackgroundFillsItsLines) {
  EXPECT_EQ(
      authored("m = new(#text)\nm.width = 300\nm.html = kPage\ni = m.image\ns = []\n"
               "repeat with n = 1 to m.line.count\ns.add(i.getPixel(295, m.linePosToLocV(n) - 3))\nend repeat\n"
               "put s\nput m.rtf contains \"\\cbpat\"",
               {{"kPage",
                 "<p>before</p><div style=\"background-color: #CCFFCC\">one<br>two<div>inner</div></div><p>after</p>"
                 "<div style='background:yellow'>y</div>tail"}}),
      "[rgb(204, 204, 204), rgb(204, 255, 204), rgb(204, 255, 204), rgb(204, 255, 204), rgb(204, 204, 204), "
      "rgb(204, 204, 204), rgb(255, 255, 0), rgb(204, 204, 204)]\n1");
}

// A paragraph or a heading whose own style gives a background, as a word processor writes a shaded paragraph, fills
// its lines, up to its closing tag, the next paragraph, or a list or a quotation that ends it, in a filled division
// too; the text is the page's without the backgrounds. Before, a paragraph's or a heading's background was not read.
TEST(HtmlDocuments, AParagraphsBackgroundFillsItsLines) {
  constexpr const char* kPage =
      "<p>before</p><p style='background:#CCFFCC'>one<br>two</p>after<p style='background-color:yellow'>y<p>next"
      "<div style='background:#ccccff'>d<p style='background:#ffcccc'>in</p>d2</div><p style='background:yellow'>y"
      "<ul><li>x</li></ul><h2 style='background:#CCFFCC'>Head</h2><p>after</p>";
  const std::string plain = std::regex_replace(kPage, std::regex(" style='[^']*'"), "");
  EXPECT_EQ(authored("m = new(#text)\nm.width = 300\nm.html = kPage\ni = m.image\ns = []\n"
                     "repeat with n = 1 to m.line.count\ns.add(i.getPixel(295, m.linePosToLocV(n) - 3))\nend repeat\n"
                     "put s\nn = new(#text)\nn.html = kPlain\nput n.text = m.text",
                     {{"kPage", kPage}, {"kPlain", plain}}),
            "[rgb(204, 204, 204), rgb(204, 204, 204), rgb(204, 255, 204), rgb(204, 255, 204), rgb(204, 204, 204), "
            "rgb(204, 204, 204), rgb(255, 255, 0), rgb(204, 204, 204), rgb(204, 204, 204), rgb(204, 204, 255), "
            "rgb(204, 204, 255), rgb(255, 204, 204), rgb(204, 204, 255), rgb(204, 204, 204), rgb(255, 255, 0), "
            "rgb(204, 204, 204), rgb(204, 204, 204), rgb(204, 204, 204), rgb(204, 255, 204), rgb(204, 204, 204), "
            "rgb(204, 204, 204)]\n1");
}

// A cell's, a row's or a table's own style that gives a background, as mail programs and online word processors shade
// a table, colours it as the bgcolor attribute does, over that attribute: the member reads the page as it reads the
// same table written with bgcolor. Before, only the attribute was read, and such a table was drawn unshaded.
TEST(HtmlDocuments, ATablesOwnStyleGivesItsCellsTheirColour) {
  const std::string script = "m = new(#text)\nm.html = kPage\nput m.rtf";
  const std::string styled = authored(
      script, {{"kPage",
                "<table border=1><tr><td style=\"background-color: rgb(255, 0, 0)\">a</td><td bgcolor=\"#00FF00\" "
                "style=\"background:#0000FF\">b</td></tr><tr style='background-color:yellow'><td>c</td></tr></table>"
                "<table style=\"background-color: #FF00FF\"><tr><td>d</td></tr></table>"}});
  const std::string given = authored(
      script, {{"kPage",
                "<table border=1><tr><td bgcolor=\"#FF0000\">a</td><td bgcolor=\"#0000FF\">b</td></tr>"
                "<tr bgcolor=yellow><td>c</td></tr></table><table bgcolor=\"#FF00FF\"><tr><td>d</td></tr></table>"}});
  EXPECT_EQ(styled, given);
  EXPECT_NE(given.find("\\clcbpat"), std::string::npos) << given;
}

// Keys and a program's output (kbd, samp), as a manual writes the keys to press, are set in the code font, as a browser
// shows them: the page reads as the same page written with code tags. Before, their words were plain text.
TEST(HtmlDocuments, KeysAndSampleOutputAreInTheCodeFont) {
  const std::string script =
      "m = new(#text)\nm.html = kPage\ns = []\nrepeat with i = 1 to m.word.count\n"
      "s.add([m.word[i], m.word[i].font, m.word[i].fontSize])\nend repeat\nput s";
  const std::string keys =
      authored(script, {{"kPage", "<p>press <kbd>Ctrl</kbd> and see <samp>out put</samp> end</p>"}});
  EXPECT_EQ(keys, authored(script, {{"kPage", "<p>press <code>Ctrl</code> and see <code>out put</code> end</p>"}}));
  EXPECT_NE(keys.find("[\"Ctrl\", \"Monaco\""), std::string::npos) << keys;
}

// A span whose own style keeps blanks (white-space pre or pre-wrap) keeps its tabs, its runs of blanks and its line
// ends, as a browser shows them: a mail program writes each typed tab so, a Google Docs copy every span. A span
// that says normal gathers blanks again inside a preformatted block; a span left open ends with its block. A block
// whose own style keeps blanks keeps them as well, a paragraph, an item, a quotation and a table cell too. Before, a
// span's white-space was not read, and a mail's tab came in as a blank; later a cell's was still not read.
TEST(HtmlDocuments, ASpanOrABlockThatKeepsBlanksKeepsItsTabsAndLineEnds) {
  const std::pair<const char*, const char*> cases[] = {
      {"<div>Name:<span class=\"Apple-tab-span\" style=\"white-space:pre\">\t</span>Bob   Smith</div>",
       "Name:\tBob Smith"},
      {"<p dir=\"ltr\"><span style=\"font-size:11pt;font-family:Arial;white-space:pre;white-space:pre-wrap;\">"
       "a  b</span><span style=\"font-size:11pt\"> and  c</span></p>",
       "a  b and c"},
      {"<p>x <span style='white-space: pre-wrap'>one\ntwo</span> y</p><p>after  it</p>", "x one\ntwo y\n\nafter it"},
      // The block ends with its line, as a block alone does.
      {"<pre>a  <span style=\"white-space:normal\">b   c</span>  d</pre>", "a  b c  d\n"},
      // A block inside the span is the span's, and keeps its blanks too.
      {"<div><span style=\"white-space:pre\">open  <div>next  block</div></div><p>a  b</p>",
       "open  \nnext  block\n\na b"},
      // A block's own style keeps them too, as a mail program writes a plain-text message, up to the block's end.
      {"<div style=\"white-space: pre-wrap\">Name:\tBob\nAge:  42</div><div>after   it</div>",
       "Name:\tBob\nAge:  42\nafter it"},
      // So does a paragraph's, an item's or a quotation's, up to its end, where the next one ends it too.
      {"<p style=\"white-space:pre-wrap\">a  b<p>c  d", "a  b\n\nc d"},
      {"<ul><li style=\"white-space:pre\">Name:\tBob<li>c  d</ul>", "Name:\tBob\nc d"},
      {"<blockquote style=\"white-space:pre-wrap\">one\ntwo  three</blockquote>four  five",
       "one\ntwo  three\nfour five"},
      // So does a table cell's, up to its closing tag, the next cell or the row's end.
      {"<table><tr><td style=\"white-space:pre\">a   b\nc</td><td>d   e</td></tr>"
       "<tr><td style='white-space:pre-wrap'>f  g<td>h   i</table>after   it",
       "a   b\nc\td e\nf  g\th i\nafter it"},
  };
  for (const auto& [page, text] : cases) EXPECT_EQ(imported(page), text) << page;
}

// A block whose own style gives its words a look, as a mail program wraps a message written in the writer's default
// font and colour, gives it to every word in it, in its lists and tables too, up to its end, the lines kept as the
// blocks break them; a span of colour that names a place still names it. Before, a block's style was not read.
TEST(HtmlDocuments, ABlocksOwnStyleGivesItsWordsTheirLook) {
  const std::string said = authored(
      "m = new(#text)\nm.html = kPage\nput m.text\nrepeat with i = 1 to 8\nput m.word[i], m.word[i].color, "
      "m.word[i].fontStyle\nend repeat\nput m.html",
      {{"kPage", R"(<div dir="ltr"><div class="gmail_default" style="font-family:verdana,sans-serif;color:#073763">)"
                 R"(Hello <b>there</b><div>second</div><ul><li>item</ul></div><div>after</div><section )"
                 R"(style="font-weight:bold">bold</section><p>see <span id="here" style="color:red">red</span> )"
                 R"(<a href="#here">go</a></p></div>)"}});
  EXPECT_EQ(said.substr(0, said.find("\n\"<html>")),
            "\"Hello there\nsecond\n\nitem\n\nafter\nbold\n\nsee red go\"\n"
            "\"Hello\" rgb(7, 55, 99) [#plain]\n\"there\" rgb(7, 55, 99) [#bold]\n\"second\" rgb(7, 55, 99) [#plain]\n"
            "\"item\" rgb(7, 55, 99) [#plain]\n\"after\" rgb(0, 0, 0) [#plain]\n\"bold\" rgb(0, 0, 0) [#bold]\n"
            "\"see\" rgb(0, 0, 0) [#plain]\n\"red\" rgb(255, 0, 0) [#plain]")
      << said;
  EXPECT_NE(said.find("<a name=\"here\"></a>red"), std::string::npos) << said;
}

// A note's mark that leads to its note and is the place the note leads back to, as pandoc writes every footnote, is
// both a link and a named place: each address of the export leads to a place it names. Before, such an anchor was a
// link alone, so the note's way back led nowhere.
TEST(HtmlDocuments, AnAnchorThatLeadsAndNamesIsBoth) {
  const std::string said = authored("m = new(#text)\nm.html = kPage\nput m.html", {{"kPage", R"(<body>
<h1 id="one">One</h1>
<p>A note.<a href="#fn1" class="footnote-ref" id="fnref1"
role="doc-noteref"><sup>1</sup></a> See <a href="#one">one</a>.</p>
<section class="footnotes footnotes-end-of-document"
role="doc-endnotes">
<hr />
<ol>
<li id="fn1" role="doc-endnote"><p>The note.<a href="#fnref1"
class="footnote-back" role="doc-backlink">back</a></p></li>
</ol>
</section>
</body>)"}});
  // Each named place reads None among the addresses, before the word it names.
  EXPECT_EQ(linksAsAParserReadsThem(said), "None\nNone\n#fn1\n#one\nNone\n#fnref1\n") << said;
  const std::string read = readPage(said);
  for (const char* place : {"#fn1\n", "#one\n", "#fnref1\n"}) EXPECT_NE(read.find(place), std::string::npos) << read;
}

// A link open around a table in a cell holds the cell's words before the table and after it, and a link inside the
// table its own words, as a browser shows them: a strict parser reads each address with its words from the export.
// Before, the link around the table ended inside it, over a blank of the table's first cell, and its words had none.
// Prints each piece of text that a link holds, after its address, a line each, as a strict parser reads the page.
constexpr const char* kLinkWordsReader = R"(import sys
from html.parser import HTMLParser
class Links(HTMLParser):
    href = None
    def handle_starttag(self, tag, attributes):
        if tag == "a": self.href = dict(attributes).get("href")
    def handle_endtag(self, tag):
        if tag == "a": self.href = None
    def handle_data(self, data):
        if self.href: print(self.href, data)
Links().feed(open(sys.argv[1], encoding="utf-8").read())
)";

TEST(HtmlDocuments, ALinkAroundATableInACellHoldsTheWordsBesideIt) {
  TempFolder folder;
  folder.write("links.py", kLinkWordsReader);
  // The other pages leave a link open in a cell: the link ends with its cell, as a browser ends it, and the words of
  // the next cell, or after the table, have none. Before, such a link was lost in a table, and in a table in a cell
  // it ran on over the next cell.
  const std::pair<const char*, const char*> cases[] = {
      {"<html><body><table><tr><td>a <a href=o>open<table><tr><td>in <a href=i>inner</a> z</td><td>q</td></tr>"
       "</table>after</a> b</td><td>x</td></tr></table></body></html>",
       "o open\ni inner\no after\n"},
      {"<html><body><table><tr><td>a<table><tr><td>in <a href=i>inner</td><td>q</td></tr></table>after</td>"
       "<td>x</td></tr></table></body></html>",
       "i inner\n"},
      {"<html><body><table><tr><td>in <a href=i>inner</td><td>q</td></tr><tr><td><a href=r>row</td></tr></table>"
       "after</body></html>",
       "i inner\nr row\n"},
  };
  for (const auto& [page, links] : cases) {
    const std::string said = authored("m = new(#text)\nm.html = kPage\nput m.html", {{"kPage", page}});
    folder.write("page.html", said.substr(1, said.size() - 2));
    EXPECT_TRUE(folder.run("python3 links.py page.html > links.txt"));
    EXPECT_EQ(folder.read("links.txt"), links) << said;
  }
}

// A link that a named place begins, as a wiki marks each reference to a note with the id of the face around its
// link, is exported as one link that holds all its words, after the place. Before, the link was cut where the place
// named its first character, and a reader found two links, "[" and "1]".
TEST(HtmlDocuments, ALinkThatANamedPlaceBeginsStaysOneLink) {
  const std::pair<const char*, const char*> cases[] = {
      {"<p>Seen<sup id=\"cite_ref-1\" class=\"reference\"><a href=\"#cite_note-1\">[1]</a></sup> here.</p>"
       "<ol><li id=\"cite_note-1\"><a href=\"#cite_ref-1\">^</a> The note.</li></ol>",
       "#cite_note-1 [1]\n#cite_ref-1 ^\n"},
      {"one <a name=t></a><a href=\"#n\">two three</a> four <a name=n></a><b><a href=\"#t\">five</a></b>",
       "#n two three\n#t five\n"},
  };
  TempFolder folder;
  folder.write("links.py", kLinkWordsReader);
  for (const auto& [page, links] : cases) {
    const std::string said = authored("m = new(#text)\nm.html = kPage\nput m.html", {{"kPage", page}});
    folder.write("page.html", said.substr(1, said.size() - 2));
    EXPECT_TRUE(folder.run("python3 links.py page.html > links.txt"));
    EXPECT_EQ(folder.read("links.txt"), links) << said;
  }
}

// A link is written inside the font and face tags of each run of its text, and again in each run when it goes on
// across a change of face or a paragraph of another alignment, so a strict parser finds every tag closed in order and
// the other program reads every word with its link and its faces. Before, the link stayed open across the tags of
// the runs, and the other program read the words of a link that began before a bold word without their link, and
// those of one that went on after it without their bold.
TEST(HtmlDocuments, ALinkAcrossFacesAndParagraphsNestsInTheirTags) {
  const std::pair<const char*, const char*> cases[] = {
      {"m.char[1..7].hyperlink = \"http://x/\"\nm.char[5..12].fontStyle = [#bold]",
       "one\tlink\ntwo\tbold link\nthre\tbold\ne\t\nfour\t\n"},
      {"m.char[5..12].hyperlink = \"http://x/\"\nm.char[1..7].fontStyle = [#bold]",
       "one\tbold\ntwo\tbold link\nthre\tlink\ne\t\nfour\t\n"},
      {"m.text = \"one two\" & RETURN & \"three four\"\nm.char[5..10].hyperlink = \"http://x/\"\n"
       "m.line[2].alignment = #right",
       "one\t\ntwo\tlink\nth\tlink\nree\t\nfour\t\n"},
  };
  for (const auto& [made, words] : cases) {
    const std::string said =
        authored(std::string("m = new(#text)\nm.text = \"one two three four\"\n") + made + "\nput m.html");
    TempFolder folder;
    folder.write("nesting.py", kNestingReader);
    folder.write("page.html", said.substr(1, said.size() - 2));
    EXPECT_TRUE(folder.run("python3 nesting.py page.html > wrong.txt"));
    EXPECT_EQ(folder.read("wrong.txt"), "\n") << said;
    EXPECT_TRUE(
        folder.run("pandoc -f html -t plain -o /dev/null --lua-filter " RUVI_PANDOC_WORDS " page.html >words.txt"));
    EXPECT_EQ(folder.read("words.txt"), words) << said;
  }
}

// A member given a font and a size keeps them in its export, for a reader that knows nothing of the member's own
// first style, also once one of its words is bold: every word stands inside a font tag of that face and size.
// Before, runs were written against the member's first style, so the member's own font was never written.
TEST(HtmlDocuments, AnExportKeepsTheFontTheMemberWasGiven) {
  for (const char* change : {"", "m.word[2].fontStyle = [#bold]"}) {
    const std::string said = authored(std::string("m = new(#text)\nm.text = \"hello big world\"\nm.font = \"Arial\"\n"
                                                  "m.fontSize = 24\n") +
                                      change + "\nput m.html");
    EXPECT_EQ(readPage(said, "--fonts"), "hello Arial 6\nbig Arial 6\nworld Arial 6\n") << said;
  }
}

// Rich text whose default font is not its first, as LibreOffice writes it, keeps that font in the export: the words
// in it stand in a font tag of its face, as those in another font do. Before, the default font took the document's
// first entry, which the export took for a reader's own font, and named no face for it.
TEST(HtmlDocuments, AnExportNamesTheDefaultFontOfRichText) {
  const std::string said = authored(
      "m = new(#text)\nm.rtf = \"{\\rtf1\\ansi\\deff4\\adeflang1025{\\fonttbl{\\f0\\froman Times New Roman;}"
      "{\\f4\\fswiss Liberation Sans{\\*\\falt Arial};}}\\fs28 Title\\par\\fs24 one {\\f0 two}\\par}\"\nput m.html");
  EXPECT_EQ(readPage(said, "--fonts"), "Title Liberation Sans 4\none Liberation Sans -\ntwo Times New Roman -\n")
      << said;
}

// A list inside a table cell shows each item's mark in the room the mark takes, 5 beside its size of 6: a disc before
// each item at the first level, where its two placeholder characters were drawn as brackets.
TEST(HtmlDocuments, AListInACellDrawsItsMarks) {
  EXPECT_EQ(authored(R"(m = new(#text)
m.html = "<html><table><tr><td><ul><li>alpha<li>beta</ul></td></tr></table>"
put m.text
put m.charPosToLoc(3).locH - m.charPosToLoc(1).locH
-- The middle of the mark, above the line's descent and the room below it, is solid: no bracket's stroke is three
-- pixels wide.
p = m.charPosToLoc(1)
img = m.image
dark = 0
repeat with y = p.locV - 9 to p.locV - 7
  repeat with x = p.locH + 4 to p.locH + 6
    if img.getPixel(x, y).red < 128 then dark = dark + 1
  end repeat
end repeat
put dark)"),
            "\"[]alpha\n[]beta\n\"\n11\n9");
}

// A numbered list in a cell writes its numbers as the page's list says: letters or roman figures for its type, from
// its start, down where it is reversed, from its number of items where it gives no start, and an item given its
// number takes it. The export keeps them, so the other program reads them in the cell. Before, every list in a cell
// numbered in figures from 1, and later a reversed one without a start counted up.
TEST(HtmlDocuments, AListInACellNumbersAsItsPageSays) {
  const std::string said =
      authored("m = new(#text)\nm.html = kPage\nput m.text\nput m.html",
               {{"kPage",
                 "<table border=1><tr><td><ol type=a><li>x<li>y</ol><ol type=I start=3><li>z<li>w</ol>"
                 "<ol><li>p<li value=7>q<li>r</ol><ol reversed start=2><li>u<li>v</ol></td><td>"
                 "<ol reversed><li>s<li>t<li>o</ol><ol reversed><li>e<ol reversed><li>f<li>g</ol><li>h</ol></td></tr>"
                 "</table>"}});
  const size_t page = said.find("\n\"<html>");
  ASSERT_NE(page, std::string::npos) << said;
  EXPECT_EQ(said.substr(0, page),
            "\"a. x\nb. y\nIII. z\nIV. w\n1. p\n7. q\n8. r\n2. u\n1. v\t3. s\n2. t\n1. o\n2. e\n2. f\n1. g\n1. h\n\"")
      << said;
  TempFolder folder;
  folder.write("page.html", said.substr(page + 2, said.size() - page - 3));
  EXPECT_TRUE(folder.run("pandoc -f html -t plain -o cell.txt page.html"));
  const std::string read = folder.read("cell.txt");
  for (const char* words : {"a. x", "b. y", "III. z", "IV. w", "7. q", "8. r", "2. u", "1. v", "3. s", "1. o", "2. e"})
    EXPECT_NE(read.find(words), std::string::npos) << words << "\n" << read;
}

// A script in a cell, as pages that write their menus with document.write hold one, opens no cells and no lists:
// the row keeps its two columns and a reversed list after it counts down from its own items. Before, the table was
// read ahead with the script's words as markup, so the row took a third, empty column and the list counted 3. 2.
TEST(HtmlDocuments, AScriptInACellOpensNoCellsOrLists) {
  const std::string said = authored(
      "m = new(#text)\nm.html = kPage\nput m.text\nput m.html",
      {{"kPage",
        "<table border=1><tr><td><script>document.write('<td>w</td><td>v</td></tr><tr><td><ol><li>x<li>y<li>z</ol>');"
        "</script>"
        "<ol reversed><li>a<li>b</ol></td><td>two</td></tr></table>"}});
  const size_t page = said.find("\n\"<html>");
  ASSERT_NE(page, std::string::npos) << said;
  EXPECT_EQ(said.substr(0, page), "\"2. a\n1. b\ttwo\n\"") << said;
  EXPECT_NE(said.find("<tr><td>2. a<br>\n1. b</td><td>two</td></tr>"), std::string::npos) << said;
}

// A listing's tags are its text, where it stands in a cell too: a cell tag in it opens no cell, and a style sheet's
// tag in it hides nothing. Before, the table was read ahead with the listing's tags as markup, so the row took a third,
// empty column, and a style tag in a listing passed over the words up to its closing tag.
// An example block's tags are its text in the same way; before, they were read as markup, so its words were lost.
TEST(HtmlDocuments, AListingsTagsAreItsText) {
  const std::pair<const char*, const char*> cases[] = {
      {"<table border=1><tr><td>a<listing>x<td>y</td></listing>b</td><td>two</td></tr></table>",
       "\"a\nx<td>y</td>\nb\ttwo\n\"\n0"},
      {"<p>a<listing>x<style>y</style>z</listing>b</p>", "\"a\nx<style>y</style>z\nb\"\n0"},
      // An example block reads as a listing does, as a browser shows it, up to its own closing tag.
      {"<table border=1><tr><td>a<XMP>x<td>y</td></XMP>b</td><td>two</td></tr></table>",
       "\"a\nx<td>y</td>\nb\ttwo\n\"\n0"},
      {"<p>a<xmp>x<b>y</b> &amp; </listing></xmp>b<listing>c</xmp></listing></p>",
       "\"a\nx<b>y</b> &amp; </listing>\nb\nc</xmp>\n\"\n0"},
  };
  expectEachPageSays(cases, "put m.text\nput m.html contains \"<td></td>\"");
}

// An empty item in a cell is a line of its own with its mark, as a browser shows it, where it opens the page and after
// words of the cell, and a list that opens an item goes on on the item's line; the export keeps the lines. Before,
// the next item's mark followed an empty item on its line (1. 2. two) where nothing came before it in the cell.
TEST(HtmlDocuments, AnEmptyItemInACellIsALineOfItsOwn) {
  const std::string said =
      authored("m = new(#text)\nm.html = kPage\nput m.text\nput m.html",
               {{"kPage",
                 "<table border=1><tr><td><ol><li></li><li>two</li></ol></td><td>x<ul><li><li>b</ul></td>"
                 "<td>t<ol><li><ul><li>n</ul><li>c</ol></td></tr></table>"}});
  const size_t page = said.find("\n\"<html>");
  ASSERT_NE(page, std::string::npos) << said;
  EXPECT_EQ(said.substr(0, page), "\"1. \n2. two\tx\n[]\n[]b\tt\n1. []n\n2. c\n\"") << said;
  TempFolder folder;
  folder.write("page.html", said.substr(page + 2, said.size() - page - 3));
  EXPECT_TRUE(folder.run("pandoc -f html -t plain -o cell.txt page.html"));
  const std::string read = folder.read("cell.txt");
  EXPECT_EQ(read.find("1. 2."), std::string::npos) << read;
  EXPECT_NE(read.find("2. two"), std::string::npos) << read;
}

// Puts whether each line of the member m draws a mark in the room its indent leaves before it.
constexpr const char* kPutMarksDrawn = R"(
img = m.image
pos = 1
marks = []
repeat with i = 1 to m.line.count
  p = charPosToLoc(m, pos)
  dark = 0
  repeat with y = p.locV - 12 to p.locV
    repeat with x = max(p.locH - 30, 0) to p.locH - 2
      if img.getPixel(x, y).red < 128 then dark = dark + 1
    end repeat
  end repeat
  marks.add(dark > 10)
  pos = pos + length(m.line[i]) + 1
end repeat
put marks
)";

// A page's text, the marks its lines draw, whether its export reads back as the same text, and the export.
std::string marksAndExport(const std::string& page) {
  return authored(std::string("m = new(#text)\nm.width = 300\nm.html = kPage\nput m.text") + kPutMarksDrawn +
                      "n = new(#text)\nn.html = m.html\nput n.text = m.text\nput m.html",
                  {{"kPage", page}});
}

// An empty item is a line of its own that shows its mark, as a browser shows it, the list's last too, and the list's
// blank line still follows it (one that ends the page leaves an empty line after it, which holds its format); the
// export writes each as an item, which pandoc and our own import read back. Before, an empty last item was lost,
// drawn with no mark and exported as nothing, and an empty item before another was exported as a paragraph of the
// item above it.
TEST(HtmlDocuments, AnEmptyItemIsAnItemWhereverItStands) {
  const std::string said =
      marksAndExport("<ul><li>one</li><li></li><li>three</li><li></li></ul><p>end</p><ol><li>a<li></ol>");
  const size_t page = said.find("\n\"<html>");
  ASSERT_NE(page, std::string::npos) << said;
  EXPECT_EQ(said.substr(0, page), "\"one\n\nthree\n\n\nend\n\na\n\n\"\n[1, 1, 1, 1, 0, 0, 0, 1, 1, 0]\n1") << said;
  TempFolder folder;
  folder.write("page.html", said.substr(page + 2, said.size() - page - 3));
  EXPECT_TRUE(folder.run("pandoc -f html -t plain -o read.txt page.html"));
  EXPECT_EQ(folder.read("read.txt"), "-   one\n-   \n-   three\n-   \n\nend\n\n1.  a\n2.  \n") << said;
}

// An item that opens with a list, as pandoc writes a numbered point whose first words are a bulleted list, is a line
// of its own that shows the item's number, the list under it, as a word processor reads the page; the items after
// it count it, and the export writes the list inside the item, which pandoc reads so. Before, the item showed no
// number, the next item took 1, and the export wrote the list in a list of the inner list's kind, which pandoc
// read as a bulleted list in a bulleted list.
TEST(HtmlDocuments, AnItemThatOpensWithAListShowsItsNumber) {
  const std::string source =
      "<ol>\n<li><ul>\n<li>inner a</li>\n<li>inner b</li>\n</ul></li>\n<li>second</li>\n</ol>\n"
      "<ul>\n<li><ol type=\"a\"><li>x</li></ol></li><li>y</li></ul>";
  const std::string said = marksAndExport(source);
  const size_t page = said.find("\n\"<html>");
  ASSERT_NE(page, std::string::npos) << said;
  EXPECT_EQ(said.substr(0, page), "\"\ninner a\ninner b\nsecond\n\n\nx\ny\"\n[1, 1, 1, 1, 0, 1, 1, 1]\n1") << said;
  // pandoc reads the export as it reads the page: 1. and 2., the bullets inside the first.
  TempFolder folder;
  folder.write("source.html", source);
  folder.write("page.html", said.substr(page + 2, said.size() - page - 3));
  EXPECT_TRUE(folder.run("pandoc -f html -t plain -o read.txt page.html"));
  EXPECT_TRUE(folder.run("pandoc -f html -t plain -o source.txt source.html"));
  EXPECT_EQ(folder.read("read.txt"), folder.read("source.txt")) << said;
  EXPECT_EQ(folder.read("read.txt").substr(0, 24), "1.  -   inner a\n    -   ") << said;
}

// A list after a block closed in the same cell, as a menu's title above its items, begins each item on a line of its
// own with its mark before its words. Before, the line end that the closed block owed came with the first item's
// first word, so the first mark stood alone on a line and the word on the next.
TEST(HtmlDocuments, AListAfterABlockInACellKeepsItsMarksWithTheirWords) {
  for (const char* block : {"<center>Menu</center>", "<div>Menu</div>", "<h3>Menu</h3>"}) {
    EXPECT_EQ(authored("m = new(#text)\nm.html = kPage\nput m.text",
                       {{"kPage", std::string("<html><table><tr><td>") + block +
                                      "<ul><li><a href=a.html>Home</a><li>Intro</ul></td></tr></table>"}}),
              "\"Menu\n[]Home\n[]Intro\n\"")
        << block;
  }
}

// The words after a list in a cell begin a line of their own, and a list that ends the cell adds no line. Before,
// they ran into the last item's words ("[]atail").
TEST(HtmlDocuments, WordsAfterAListInACellBeginALine) {
  const std::pair<const char*, const char*> cases[] = {
      {"<ul><li>a</ul>tail", "\"[]a\ntail\tN\n\""},
      {"<ol><li>a</ol>tail", "\"1. a\ntail\tN\n\""},
      {"<ul><li>a<ul><li>b</ul>c</ul>", "\"[]a\n[]b\nc\tN\n\""},
      {"<ul><li>a</ul>", "\"[]a\tN\n\""},
  };
  for (const auto& [cell, text] : cases) {
    EXPECT_EQ(authored("m = new(#text)\nm.html = kPage\nput m.text",
                       {{"kPage", std::string("<html><table><tr><td>") + cell + "</td><td>N</td></tr></table>"}}),
              text)
        << cell;
  }
}

// A list item's mark in a cell is exported as its bullet, which a page shows as text, where it was an image with no
// source that a browser shows broken. A picture is one image, also when a style change cuts its two placeholder
// characters into two runs, each of which wrote an image before.
TEST(HtmlDocuments, AnExportShowsMarksAsBulletsAndEachPictureOnce) {
  const std::pair<const char*, const char*> cases[] = {
      {"m.html = \"<html><table><tr><td><ul><li>alpha<li>beta</ul></td></tr></table>\"",
       "\u2022\nalpha\n\u2022\nbeta\n"},
      {"m.rtf = kPicture\nm.char[4].fontStyle = [#bold]", "ab\nimg src= 72x48\ncd\n"},
      {"m.rtf = kPicture\nm.char[3].fontStyle = [#italic]", "ab\nimg src= 72x48\ncd\n"},
  };
  for (const auto& [made, read] : cases) {
    SCOPED_TRACE(made);
    const std::string said = authored(std::string("m = new(#text)\n") + made + "\nput m.html",
                                      {{"kPicture",
                                        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ab{\\pict\\picw423\\pich423"
                                        "\\picwgoal1440\\pichgoal960\\wmetafile8 010009000003}cd\\par}"}});
    EXPECT_EQ(readPage(said), read) << said;
  }
}

// The phrase tags show as a browser shows them: a citation, a variable, a definition and an address in italics over
// the faces around them, code in its own size, and none of them ends its line or the alignment of
// the block it stands in. Before, the italics were dropped, and a paragraph after teletype words in a centred block
// was left aligned.
TEST(HtmlDocuments, PhraseTagsKeepTheirLookInsideTheirSentence) {
  EXPECT_EQ(authored(R"(m = new(#text)
m.html = "<html><body><div align=center>a <cite>Book</cite> <code>x</code> <var>n</var> <b><dfn>t</dfn></b> " & \
  "<tt>y</tt> <address>Here</address><p>c</p></div></body></html>"
put m.text
s = []
repeat with i = 1 to 7
  s.add(m.word[i].fontStyle)
end repeat
put s
put [m.word[1].fontSize, m.word[3].fontSize, m.paragraph[3].alignment])"),
            "\"a Book x n t y Here\n\nc\"\n[[#plain], [#italic], [#plain], [#italic], [#bold, #italic], [#plain], "
            "[#italic]]\n[12, 9, #center]");
}

// A tab in monospaced text, as a code block holds them, is written as the blanks up to the column nearest the next
// stop, the stops lying the paragraph's tab interval of 24 points apart and a column as wide as a space of the text's
// font and size: four columns in a code block's 10 points, 3.33 in 12 points, where "abcdefgh" goes on at column 10,
// 72 points in, as the member draws it; the page's reader finds each line's words at those columns. In 9 points a tab
// 0.6 points short of a stop goes to that stop, as the member draws it, one blank on. Before, a space was taken as 7
// points wide at every size, so a code block's columns came out three wide where the member draws them four wide;
// and a tab within a point of a stop was written on to the stop after it.
TEST(HtmlDocuments, TabsInMonospacedTextBecomeBlanksUpToTheNextStop) {
  const std::pair<const char*, const char*> cases[] = {
      {"m.html = \"<html><body><pre>int\" & TAB & \"x;\" & RETURN & \"double\" & TAB & \"y;\" & RETURN & \"a\" & TAB & "
       "\"b\" & TAB & \"c</pre></body></html>\"",
       "int x;|double  y;|a   b   c"},
      {"m.text = \"ab\" & TAB & \"c\" & RETURN & TAB & \"d\" & RETURN & \"abcdefgh\" & TAB & \"e\"\n"
       "m.font = \"Courier New\"",
       "ab c|   d|abcdefgh  e"},
      {"m.text = \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\" & TAB & \"x\"\nm.font = \"Courier New\"\nm.fontSize = 9",
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa x"},
  };
  for (const auto& [made, lines] : cases) {
    const std::string said = authored(std::string("m = new(#text)\n") + made + "\nput m.html");
    TempFolder folder;
    folder.write("page.html", said.substr(1, said.size() - 2));
    folder.write("lines.py", R"(import sys
from html.parser import HTMLParser
class Lines(HTMLParser):
    text, body = "", False
    def handle_starttag(self, tag, attributes):
        self.body = self.body or tag == "body"
        if tag == "br": self.text += "\n"
    def handle_data(self, data):
        if self.body: self.text += data
page = Lines()
page.feed(open(sys.argv[1], encoding="utf-8").read())
print("|".join(line for line in page.text.replace("\r", "\n").split("\n") if line.strip()))
)");
    EXPECT_TRUE(folder.run("python3 lines.py page.html > lines.txt"));
    EXPECT_EQ(folder.read("lines.txt"), std::string(lines) + "\n") << said;
  }
}

// Preformatted text and code keep their columns: their font, which the system may lack, is drawn in a fixed-pitch
// stand-in, so five narrow letters are as wide as five wide ones. Before, the missing font fell back on the default
// proportional one, and a code block's columns went out of line.
TEST(HtmlDocuments, PreformattedTextAndCodeKeepTheirColumns) {
  constexpr const char* kMade[] = {
      "m.html = \"<html><body><pre>iiiii\" & RETURN & \"MMMMM</pre></body></html>\"",
      "m.html = \"<html><body><p><code>iiiii</code><br><code>MMMMM</code></p></body></html>\"",
      "m.text = \"iiiii\" & RETURN & \"MMMMM\"\nm.font = \"Monaco\"",
  };
  for (const char* made : kMade) {
    EXPECT_EQ(authored(std::string("m = new(#text)\n") + made +
                       "\nnarrow = charPosToLoc(m, 6).locH\nwide = charPosToLoc(m, 12).locH\n"
                       "put narrow > 20, narrow = wide"),
              "1 1")
        << made;
  }
}

// Alignment changes after a single line end read back with the lines and alignments they were: the aligned lines
// stand in a division, where a paragraph tag read back as a blank line before them. After a blank line the paragraph
// tag stands for it, and a page written by another program aligns a division's lines as a browser does. After a
// preformatted block or a table the aligned lines stand in a division too: before, they opened as a paragraph there.
// A line after an aligned quotation says its alignment again, which a reader ends with the quotation: before, a
// centred line after a centred quotation read back at the left. A paragraph that a centred or aligned block holds
// ends with it: before, the block's end gave back the paragraph's alignment, so the lines after it kept the block's.
TEST(HtmlDocuments, AlignedLinesReadBackWithNoBlankLineGained) {
  constexpr const char* kAlignments = R"(
s = []
repeat with i = 1 to n.paragraph.count
  s.add(n.paragraph[i].alignment)
end repeat
put n.text, s)";
  const struct {
    const char* made;
    const char* read;
  } cases[] = {
      {"m.text = \"one\" & RETURN & \"two\" & RETURN & \"three\"\nm.paragraph[2].alignment = #center",
       "\"one\ntwo\nthree\" [#left, #center, #left]"},
      {"m.text = \"one\" & RETURN & \"two\" & RETURN & \"three\" & RETURN & \"four\"\n"
       "m.paragraph[1].alignment = #right\nm.paragraph[2].alignment = #center\nm.paragraph[3].alignment = #right",
       "\"one\ntwo\nthree\nfour\" [#right, #center, #right, #left]"},
      {"m.text = \"one\" & RETURN & RETURN & \"two\" & RETURN & \"three\"\nm.paragraph[3].alignment = #right",
       "\"one\n\ntwo\nthree\" [#left, #left, #right, #left]"},
      {"m.html = \"<html><body>one<div align=right>two<div>three</div>four</div>five</body></html>\"",
       "\"one\ntwo\nthree\nfour\nfive\" [#left, #right, #right, #right, #left]"},
      // A paragraph left open in a block ends with it, as a browser ends it, and the line after the block is not
      // aligned by it.
      {"m.html = \"x<center>q<p>r</center>y<div align=right>s<p>t</div>z\"",
       "\"x\nq\n\nr\ny\ns\n\nt\nz\" [#left, #center, #center, #center, #left, #right, #right, #right, #left]"},
      // A preformatted block and a table end their last line, as a single line end does.
      {"m.html = \"<pre>one</pre><center>two</center>\"", "\"one\ntwo\n\" [#left, #center, #center]"},
      {"m.html = \"<table><tr><td>one</td></tr></table><center>two</center>\"",
       "\"one\ntwo\n\" [#left, #center, #center]"},
      // A reader leaves a quotation at the left: a line after an aligned one says its alignment again.
      {"m.html = \"<center><blockquote>one</blockquote></center><center>two</center>\"",
       "\"one\ntwo\n\" [#center, #center, #center]"},
      // A last aligned paragraph gains no line end, nor loses one it has.
      {"m.text = \"one\"\nm.paragraph[1].alignment = #center", "\"one\" [#center]"},
      {"m.text = \"one\" & RETURN\nm.paragraph[1].alignment = #right", "\"one\n\" [#right, #right]"},
      {"m.text = \"one\" & RETURN & \"two\"\nm.paragraph[2].alignment = #right", "\"one\ntwo\" [#left, #right]"},
      // A closed block ends its line only when something follows it, here or in a page that another program wrote.
      {"m.html = \"<html><body><p align=center>one</p>\" & RETURN & \"<div>two</div><script>x</script></body>\"",
       "\"one\ntwo\" [#center, #left]"},
      // The blank line after an aligned paragraph that a list follows is the list's, as a browser reads the page.
      {"m.html = \"<html><body><p align=center>Title</p><ul><li>one</li></ul><p>after</p></body></html>\"",
       "\"Title\n\none\n\nafter\" [#center, #left, #left, #left, #left]"},
      // Lines after a blank line keep the alignment they go on with; the blank line's own is none.
      {"m.text = \"one\" & RETURN & RETURN & \"two\" & RETURN & \"three\"\nm.alignment = #right",
       "\"one\n\ntwo\nthree\" [#right, #left, #right, #right]"},
      // Justified lines as well, made here or in a page that another program wrote.
      {"m.text = \"one\" & RETURN & \"two\" & RETURN & \"three\"\nm.paragraph[1].alignment = #full\n"
       "m.paragraph[2].alignment = #center",
       "\"one\ntwo\nthree\" [#full, #center, #left]"},
      {"m.html = \"<html><body><P ALIGN=JUSTIFY>one</P><div align=Justify>two</div>three</body></html>\"",
       "\"one\ntwo\nthree\" [#full, #full, #left]"},
  };
  for (const auto& [made, read] : cases) {
    SCOPED_TRACE(made);
    EXPECT_EQ(authored(std::string("m = new(#text)\n") + made + "\nn = new(#text)\nn.html = m.html" + kAlignments),
              read);
  }
}

// Paragraphs indented without a list, as a word processor's letter or a script indents them, keep their indents
// through the page export, one definition a step, each inside the one before, as a reader indents them. Before, a
// paragraph indented two steps was written as a definition list's term, which stands at the margin, so the page read
// back had lost its indent.
TEST(HtmlDocuments, IndentedParagraphsKeepTheirIndentsInTheExport) {
  EXPECT_EQ(authored("m = new(#text)\nm.rtf = kDocument\nn = new(#text)\nn.html = m.html\ns = []\n"
                     "repeat with i = 1 to n.paragraph.count\n"
                     "  if n.paragraph[i].text <> EMPTY then s.add(n.paragraph[i].leftIndent)\nend repeat\nput s",
                     {{"kDocument",
                       "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}\n"
                       "\\viewkind4\\uc1\\pard\\sa200\\f0\\fs22 Body text.\\par\n"
                       "\\pard\\li720\\sa200 Indented once.\\par\n\\pard\\li1440\\sa200 Indented twice.\\par\n"
                       "\\pard\\li2160\\sa200 Three times.\\par\n\\pard\\li720\\sa200 Once again.\\par\n"
                       "\\pard\\sa200 Back.\\par\n}"}}),
            "[0, 36, 72, 108, 36, 0]");
}

// A browser shows each exported line aligned as the member aligns it. Justified paragraphs and cells are written with
// their alignment as centred and right ones are; a paragraph that a blank line begins in an aligned block says the
// alignment again, since it ends the paragraph open. Before, justified lines were written with no alignment, and lines
// after a blank line in a centred or right block read as left-aligned. An aligned quotation stands in a division,
// which may hold it: before, it stood in a paragraph, which a quotation ends, so it showed at the left.
TEST(HtmlDocuments, ABrowserShowsEachExportedLineAligned) {
  const std::pair<const char*, const char*> cases[] = {
      {"m.text = \"one\" & RETURN & \"two\" & RETURN & \"three\"\nm.paragraph[1].alignment = #full\n"
       "m.paragraph[2].alignment = #center",
       "one justify\ntwo center\nthree -\n"},
      // A blank line between aligned lines goes on with their alignment.
      {"m.text = \"one\" & RETURN & RETURN & \"two\" & RETURN & \"three\" & RETURN & RETURN & \"four\"\n"
       "m.alignment = #center\nm.paragraph[6].alignment = #left",
       "one center\ntwo center\nthree center\nfour -\n"},
      {"m.html = \"<html><body>a<table><tr><td align=justify>x</td><td>y</td></tr></table></body></html>\"",
       "a -\nx justify\ny -\n"},
      // A quotation ends a paragraph open around it: a division holds it, and the line after it.
      {"m.html = \"<center>zero<blockquote>one</blockquote></center><center>two</center>\"",
       "zero center\none center\ntwo center\n"},
  };
  for (const auto& [made, read] : cases) {
    SCOPED_TRACE(made);
    const std::string said = authored(std::string("m = new(#text)\n") + made + "\nput m.html");
    EXPECT_EQ(readPage(said, "--align"), read) << said;
  }
}

// A page break keeps the words on either side of it apart in the export, as the text draws them: a page has no page
// breaks. Before, the export dropped it and ran the words together.
TEST(HtmlDocuments, APageBreakKeepsTheWordsBesideItApart) {
  const std::string said = authored("m = new(#text)\nm.rtf = \"{\\rtf1\\ansi one\\page two\\par}\"\nput m.html");
  EXPECT_EQ(readPage(said), "one\ntwo\n") << said;
}

// A named place around no text, as pages write one before a heading or a word and as the export writes each one, names
// the word after it, and is exported there again; one at the very end names the last character. Before, it was given
// the text read before it, back to the start of the text or of the line, and exported there; then it named only the
// first byte of an accented letter or an emoji after it, which the export wrote as two or four other characters, and
// one at the end was lost.
TEST(HtmlDocuments, ANamedPlaceAroundNoTextNamesTheWordAfterIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"one <a name=t></a>three four", "one\n#t\nthree\nfour\n"},
      {"one <b>two</b> <a name=t>three</a>", "one\ntwo\n#t\nthree\n"},
      {"<a name=top></a><h2>Title</h2>one<br><a name=a></a>two <a name=b></a>three",
       "#top\nTitle\none\n#a\ntwo\n#b\nthree\n"},
      // The character it names is a whole one, of however many bytes, and one at the very end names the last.
      {"one <a name=t></a>\u00E9t\u00E9 <a name=u></a>\U0001F44D x", "one\n#t\n\u00E9t\u00E9\n#u\n\U0001F44D\nx\n"},
      {"<a href=#end>down</a> one tw\u00F6<a name=end></a>", "down\none\ntw\n#end\n\u00F6\n"},
      // A place marked by its id, as newer pages and documentation generators mark them.
      {"one <a id=Two></a>three <a id=f>four</a> <a href=#Two>up</a>", "one\n#Two\nthree\n#f\nfour\nup\n"},
      // Or by the id of a heading, a paragraph, an item, a cell or a face, as converters mark each heading.
      {"<h2 id=Sub>Sub</h2><p id=p>one <b id=b>two</b></p><ul><li id=i>three</ul><table><tr><td id=c>four</table>",
       "#Sub\nSub\n#p\none\n#b\ntwo\n#i\nthree\n#c\nfour\n"},
      // Or by the id of a tag that is read for nothing else, as documentation generators mark sections.
      {"<section id=S><h2>Head</h2></section>one <span id=sp>two</span><div id=d>three</div><script id=x>y</script>",
       "#S\nHead\none\n#sp\ntwo\n#d\nthree\n"},
  };
  for (const auto& [body, read] : cases) {
    SCOPED_TRACE(body);
    const std::string said = authored("m = new(#text)\nm.html = \"<html><body>" + std::string(body) +
                                      "</body></html>\"\nn = new(#text)\nn.html = m.html\nput n.html");
    EXPECT_EQ(readPage(said), read) << said;
  }
}

// The first end tag that closes another element than the innermost one open, with what was open; empty when every
// element nests. Elements whose end tag a page may leave out are not counted.
std::string misnested(std::string_view page) {
  constexpr std::string_view kUnclosed[] = {"br", "dd", "dt", "hr", "img", "li", "meta", "p"};
  std::vector<std::string> open;
  for (size_t at = page.find('<'); at != std::string_view::npos; at = page.find('<', at + 1)) {
    const bool closing = at + 1 < page.size() && page[at + 1] == '/';
    const size_t from = at + (closing ? 2 : 1);
    const std::string name(page.substr(from, page.find_first_of(" >", from) - from));
    if (std::find(std::begin(kUnclosed), std::end(kUnclosed), name) != std::end(kUnclosed)) continue;
    if (!closing) {
      open.push_back(name);
    } else if (open.empty() || open.back() != name) {
      std::string said = "</" + name + "> in";
      for (const std::string& o : open) said += " " + o;
      return said;
    } else {
      open.pop_back();
    }
  }
  return open.empty() ? "" : "left open: " + open.back();
}

// An aligned line of a quotation is exported aligned inside the quotation, whose tags close in order around it: the
// page reads back as it was, and the other program reads the alignment in the quotation and the block or line after
// it where they were. Before, the division stood around the quotation and closed inside it or after it, so the
// preformatted block after an aligned first line read as aligned, and a line after the quotation read as part of it.
TEST(HtmlDocuments, AnAlignedLineOfAQuotationIsAlignedInsideIt) {
  constexpr std::pair<const char*, const char*> kCases[] = {
      {"<blockquote><p align=right>a</p><pre>p</pre></blockquote>",
       "> ::: {align=\"right\"}\n> a\n> :::\n>\n>     p\n"},
      {"<blockquote><p>a</p><p align=right>b</p></blockquote><p>c</p>",
       "> a\n>\n> ::: {align=\"right\"}\n> b\n> :::\n\nc\n"},
      {"<blockquote><p align=right>a</p><p align=center>b</p></blockquote>",
       "> ::: {align=\"right\"}\n> a\n> :::\n>\n> ::: {align=\"center\"}\n> b\n> :::\n"},
  };
  TempFolder folder;
  folder.write("nesting.py", kNestingReader);
  for (const auto& [page, markdown] : kCases) {
    SCOPED_TRACE(page);
    const std::string said =
        authored(std::string("m = new(#text)\nm.html = kPage\n") + kReadBackLines + "\nput m.html", {{"kPage", page}});
    EXPECT_EQ(said.substr(0, said.find('\n')).substr(0, 4), "[1, ") << said;
    folder.write("page.html", said.substr(said.find("<html>"), said.rfind('"') - said.find("<html>")));
    EXPECT_TRUE(folder.run("python3 nesting.py page.html > wrong.txt"));
    EXPECT_EQ(folder.read("wrong.txt"), "\n") << said;
    EXPECT_TRUE(folder.run("pandoc -f html -t markdown -o page.md page.html"));
    EXPECT_EQ(folder.read("page.md"), markdown) << said;
  }
}

// A quotation is exported as the quotation it is: its indent is its tag's, and reads back as it was. Before, the
// indent also counted as a level of a definition list, so a reader indented the quotation twice and met a list
// item inside it at each of its line ends.
TEST(HtmlDocuments, AQuotationIsExportedAsOneAndReadsBack) {
  const std::string said = authored(
      "m = new(#text)\nm.html = kPage\nput m.html\nn = new(#text)\nn.html = m.html\n"
      "put [n.text = m.text, n.paragraph[2].leftIndent, n.paragraph[3].leftIndent, n.paragraph[5].leftIndent]",
      {{"kPage",
        "<html><body><p>before</p><blockquote>quoted words<br>second line</blockquote>"
        "<p>after</p></body></html>"}});
  const std::string exported = said.substr(0, said.rfind('\n'));
  EXPECT_EQ(misnested(exported), "") << exported;
  EXPECT_EQ(exported.find("<d"), std::string::npos) << exported;
  EXPECT_EQ(said.substr(said.rfind('\n') + 1), "[1, 36, 36, 0]") << exported;
}

// The line that follows a quotation straight after its closing tag, another quotation's or a centred one too, reads
// back from the export on the next line, as it was. Before, the export wrote a line break after the closing tag,
// which ends the line itself, or opened the centred line as a paragraph, so each round trip put a blank line under
// the quotation. A quotation whose own last line end comes before its closing tag ends no line with it.
TEST(HtmlDocuments, TheLineAfterAQuotationReadsBackWithNoBlankLineGained) {
  const std::pair<const char*, const char*> cases[] = {
      {"<blockquote>quoted</blockquote>after", "[1, 2]"},
      {"<p>before</p><blockquote>quoted</blockquote>after", "[1, 3]"},
      {"<blockquote>one</blockquote><blockquote>two</blockquote>after", "[1, 3]"},
      {"<blockquote>quoted</blockquote><br>after", "[1, 3]"},
      {"<blockquote>quoted<br></blockquote><br>after", "[1, 3]"},
      {"<blockquote>quoted</blockquote><center>centred</center>", "[1, 3]"},
  };
  expectEachPageSays(cases, kReadBackLines);
}

// A centred block whose last block ends the page, as a quotation, a heading or a list inside a center tag, leaves no
// empty line after it, as a browser shows it, and the page reads back from its export with the lines it has; the
// line after such a block is not centred. Before, the centre's end wrote the line end that the block inside had left
// owed, so such a page ended with an empty line, which its export did not keep.
TEST(HtmlDocuments, ACentredBlockAtThePagesEndEndsNoLineMore) {
  const std::pair<const char*, const char*> cases[] = {
      {"<p>a</p><center><blockquote>q</blockquote></center>", "[2, 1, #center]"},
      {"<center><blockquote>q<blockquote>r</blockquote></blockquote></center>", "[2, 1, #center]"},
      {"<center><ul><li>a</li></ul></center>", "[1, 1, #center]"},
      {"<center><h2>h</h2></center>", "[1, 1, #center]"},
      {"<center><h2>h</h2></center>after", "[3, 1, #left]"},
      {"<center><blockquote>q</blockquote></center>after", "[2, 1, #left]"},
  };
  expectEachPageSays(cases,
                     "n = new(#text)\nn.html = m.html\n"
                     "put [m.line.count, n.text = m.text, m.paragraph[m.paragraph.count].alignment]");
}

// The page read by a text member and exported, and what a second member that reads the export says of it:
// [its text = the first's, its line count, and each of `properties` of its paragraph `line`].
std::pair<std::string, std::string> readFromItsExport(const char* page, int line,
                                                      std::initializer_list<const char*> properties) {
  std::string read = "n.text = m.text, n.line.count";
  for (const char* property : properties) read += fmt::format(", n.paragraph[{}].{}", line, property);
  const std::string out = authored(
      fmt::format("m = new(#text)\nm.html = kPage\nput m.html\nn = new(#text)\nn.html = m.html\nput [{}]", read),
      {{"kPage", page}});
  return {out.substr(0, out.rfind('\n')), out.substr(out.rfind('\n') + 1)};
}

// A quotation inside a list's item is exported inside the item and reads back as it was, its lines and the item's
// words after it in their places. Before, the export closed the list around the quotation and opened it again after,
// which a reader takes for a blank line on each side: two lines more on the first round trip.
TEST(HtmlDocuments, AQuotationInAListItemStaysInTheItem) {
  // The page, the line its quotation begins on, and what the copy read from its export says.
  const std::tuple<const char*, int, const char*> cases[] = {
      {"<ul><li>a<blockquote>q</blockquote>b</li></ul>z", 2, "[1, 5, 36]"},
      {"<ul><li>a<blockquote>q</blockquote></li><li>c</li></ul>z", 2, "[1, 5, 36]"},
      {"<ol><li>a<ul><li>b<blockquote>q1<br>q2</blockquote>c</li></ul></li></ol>z", 3, "[1, 7, 36]"},
      {"<ul><li>a<blockquote>q1<br><br>q2</blockquote></li></ul>", 2, "[1, 4, 36]"},
  };
  for (const auto& [page, line, said] : cases) {
    const auto [exported, copySays] = readFromItsExport(page, line, {"leftIndent"});
    EXPECT_EQ(misnested(exported), "") << exported;
    EXPECT_EQ(copySays, said) << page << "\n" << exported;
  }
}

// A preformatted block inside a quotation is exported inside it and reads back as it was, at the quotation's indent
// and in its own font, the quotation's words after it in the quotation. Before, the block's indent was written as a
// definition list between two quotations, which a reader ends with a blank line: one line more on the first trip, and
// in a list's item the quotations closed the list around the block, a blank line on each side.
TEST(HtmlDocuments, APreformattedBlockInAQuotationStaysInIt) {
  // The page, the line its block begins on, and what the copy read from its export says.
  const std::tuple<const char*, int, const char*> cases[] = {
      {"<blockquote>q<pre>p1\np2</pre>r</blockquote>z", 2, "[1, 5, 36, \"Monaco\"]"},
      {"<blockquote>q<pre>p1</pre></blockquote><pre>p2</pre>z", 2, "[1, 5, 36, \"Monaco\"]"},
      {"a<blockquote><pre>p1</pre></blockquote>z", 3, "[1, 4, 36, \"Monaco\"]"},
      {"<ul><li>a<blockquote>q<pre>p1</pre>r</blockquote></ul>z", 3, "[1, 6, 36, \"Monaco\"]"},
  };
  for (const auto& [page, line, said] : cases) {
    const auto [exported, copySays] = readFromItsExport(page, line, {"leftIndent", "font"});
    EXPECT_EQ(misnested(exported), "") << exported;
    EXPECT_EQ(exported.find("<d"), std::string::npos) << exported;
    EXPECT_EQ(copySays, said) << page << "\n" << exported;
  }
}

// A preformatted block inside a list's item is part of that item: only the item's first line shows its mark, as a
// browser shows it, and the page read from the export shows the same lines and marks. Before, the lines of the block
// and those after it in the item each drew a mark of their own, as items, and the export wrote each as an item,
// which read back with an empty item more.
TEST(HtmlDocuments, APreformattedBlockInAListItemIsPartOfTheItem) {
  const std::string marks = R"(on marks m
  -- Whether each line has dark pixels where a mark stands, left of its first character.
  img = m.image
  result = []
  start = 1
  repeat with i = 1 to m.line.count
    p = m.charPosToLoc(start)
    dark = 0
    repeat with y = p.locV - 10 to p.locV - 1
      repeat with x = max(0, p.locH - 16) to p.locH - 3
        if img.getPixel(x, y).red < 128 then dark = dark + 1
      end repeat
    end repeat
    result.add(dark > 0)
    start = start + m.line[i].length + 1
  end repeat
  return result
end)";
  const std::pair<const char*, const char*> cases[] = {
      {"<ul><li>a<pre>p</pre>b</li><li>c</li></ul>", "[[1, 0, 0, 1], [1, 0, 0, 1], 1]"},
      {"<ul><li>a<pre>p1\np2</pre></li><li>c</li></ul>", "[[1, 0, 0, 1], [1, 0, 0, 1], 1]"},
      {"<ul><li>a<ul><li>b<pre>p</pre>c</li></ul></li></ul>", "[[1, 1, 0, 0], [1, 1, 0, 0], 1]"},
  };
  for (const auto& [page, said] : cases) {
    EXPECT_EQ(authored("s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMarks\nm = new(#text)\n"
                       "m.html = kPage\nn = new(#text)\nn.html = m.html\nput [marks(m), marks(n), m.text = n.text]",
                       {{"kPage", page}, {"kMarks", marks}}),
              said)
        << page;
  }
}

// A quotation after a table begins with its words in the export, the blank line before it written outside it, and
// reads back as it was. Before, the blank line was a line break inside the quotation, which the other program read
// as the quotation's first line.
TEST(HtmlDocuments, AQuotationAfterATableBeginsWithItsWords) {
  TempFolder folder;
  folder.write("first.lua", "function BlockQuote(b) io.write(b.content[1].content[1].t, '\\n') end");
  for (const char* quotation : {"<blockquote>quoted</blockquote>", "<blockquote><p>one</p><p>two</p></blockquote>"}) {
    const std::string said =
        authored("m = new(#text)\nm.html = kPage\nput m.html\nn = new(#text)\nn.html = m.html\nput n.text = m.text",
                 {{"kPage", std::string("<table><tr><td>a</td></tr></table>") + quotation}});
    const std::string exported = said.substr(1, said.rfind('\n') - 2);
    EXPECT_EQ(said.substr(said.rfind('\n') + 1), "1") << exported;
    folder.write("page.html", exported);
    EXPECT_TRUE(folder.run("pandoc -f html -t plain -o /dev/null --lua-filter first.lua page.html >first.txt"));
    EXPECT_EQ(folder.read("first.txt"), "Str\n") << exported;
  }
}

// Two tables that nothing stands between stay two through an export, each with its own rows, and read back as they
// were. Before, the export wrote their rows as one table.
TEST(HtmlDocuments, NeighbouringTablesStayApart) {
  const std::string said = authored(
      "m = new(#text)\nm.html = kPage\nput m.html\nn = new(#text)\nn.html = m.html\nput n.text = m.text",
      {{"kPage",
        "<html><body><table><tr><td>a</td><td>b</td></tr></table><table><tr><td>c</td><td>d</td><td>e</td></tr>"
        "<tr><td>f</td></tr></table></body></html>"}});
  const std::string exported = said.substr(0, said.rfind('\n'));
  EXPECT_EQ(misnested(exported), "") << exported;
  const size_t second = exported.find("<table", exported.find("<table") + 1);
  ASSERT_NE(second, std::string::npos) << exported;
  EXPECT_LT(exported.find("</table>"), second) << exported;
  EXPECT_LT(exported.find("b</td>"), second) << exported;
  EXPECT_GT(exported.find("c</td>"), second) << exported;
  EXPECT_EQ(said.substr(said.rfind('\n') + 1), "1") << exported;
}

// A table's cells are drawn as wide as the page says, in points or as a share of the table, and the cells without a
// width share what the others leave of the table's width, which the widths of its cells widen; widths that the text
// has no room for give way together. The widths are those of the cells' fills, in the widest row of pixels of the
// first row. Before, every column had an equal share, and the table was as wide as the text whatever its width.
TEST(HtmlDocuments, TableCellsAreAsWideAsThePageSays) {
  const std::pair<const char*, const char*> cases[] = {
      {"<td width=50 bgcolor=red>a</td><td width=300 bgcolor=blue>b</td>", "[50, 300]"},
      {"<td bgcolor=red>a</td><td bgcolor=blue>b</td>", "[150, 150]"},
      {"<td width=20% bgcolor=red>a</td><td width=80% bgcolor=blue>b</td>", "[60, 240]"},
      {"<td width=100 bgcolor=red>a</td><td bgcolor=blue>b</td>", "[100, 200]"},
      {"<td width=300 bgcolor=red>a</td><td width=300 bgcolor=blue>b</td>", "[200, 200]"},
  };
  for (const auto& [cells, widths] : cases) {
    EXPECT_EQ(authored(R"(m = new(#text)
m.width = 400
m.html = "<html><body><table width=300><tr>" & kCells & "</tr></table></body></html>"
img = m.image
most = [0, 0]
repeat with y = 0 to 15
  counts = [0, 0]
  repeat with x = 0 to img.width - 1
    c = img.getPixel(x, y)
    if c = rgb(255, 0, 0) then counts[1] = counts[1] + 1
    if c = rgb(0, 0, 255) then counts[2] = counts[2] + 1
  end repeat
  most = [max(most[1], counts[1]), max(most[2], counts[2])]
end repeat
put most)",
                       {{"kCells", cells}}),
              widths)
        << cells;
  }
}

// What kPutWidestColourRuns puts for a 400-wide text member given the page that holds `table`, and, when `exported`,
// then for another member given the first one's html.
std::string colourWidthsDrawn(std::string_view table, bool exported = false) {
  return authored(
      "m = new(#text)\nm.width = 400\nm.html = \"<html><body>\" & kTable & \"</body></html>\"\n" +
          std::string(exported ? "n = new(#text)\nn.width = 400\nn.html = m.html\nrepeat with drawn in [m, n]\n"
                                 "img = drawn.image\n"
                               : "img = m.image\n") +
          std::string(kPutWidestColourRuns) + (exported ? "\nend repeat" : ""),
      {{"kTable", std::string(table)}});
}

// A table is drawn as wide as the page makes it, in points or as a share of the text, and its columns as wide as its
// col and colgroup tags say where the cells give no width of their own; its export draws the same. Before, every
// table was as wide as the text and the column tags were not read, so every column had an equal share of the text;
// and a cell over several columns kept its width only in a table given a width, and over columns of which one had none.
TEST(HtmlDocuments, TablesAndColumnsAreAsWideAsTheirTagsSay) {
  const std::pair<const char*, const char*> cases[] = {
      {"<table width=200><tr><td bgcolor=red>a</td><td bgcolor=blue>b</td></tr></table>", "[100, 100, 0, 0, 0]"},
      {"<table width=50%><tr><td bgcolor=red>a</td><td bgcolor=blue>b</td></tr></table>", "[100, 100, 0, 0, 0]"},
      {"<table><colgroup><col width=100><col width=300></colgroup><tr><td bgcolor=red>a</td><td bgcolor=blue>b</td>"
       "</tr></table>",
       "[100, 300, 0, 0, 0]"},
      {"<table width=200><col width=25%><tr><td bgcolor=red>a</td><td bgcolor=blue>b</td></tr></table>",
       "[50, 150, 0, 0, 0]"},
      // A width that one row gives holds for its column in the rows below, which give none.
      {"<table width=200><tr><td width=50 bgcolor=red>a</td><td bgcolor=blue>b</td></tr><tr><td bgcolor=lime>c</td>"
       "<td bgcolor=yellow>d</td></tr></table>",
       "[50, 150, 50, 150, 0]"},
      // A cell over two columns given a width gives it to them, in the rows below as in its own.
      {"<table width=300><tr><td colspan=2 width=250 bgcolor=red>a</td><td bgcolor=blue>b</td></tr><tr>"
       "<td bgcolor=lime>c</td><td bgcolor=yellow>d</td><td bgcolor=fuchsia>e</td></tr></table>",
       "[250, 50, 125, 125, 50]"},
      // So it does in a table without a width, over columns without one or beside one, and over columns that the
      // rows below give narrower widths, which widen in proportion.
      {"<table><tr><td colspan=2 width=250 bgcolor=red>a</td><td bgcolor=blue>b</td></tr><tr><td bgcolor=lime>c</td>"
       "<td bgcolor=yellow>d</td><td bgcolor=fuchsia>e</td></tr></table>",
       "[250, 150, 125, 125, 150]"},
      {"<table><tr><td colspan=2 width=250 bgcolor=red>a</td><td bgcolor=blue>b</td></tr><tr><td width=80 "
       "bgcolor=lime>c</td><td bgcolor=yellow>d</td><td bgcolor=fuchsia>e</td></tr></table>",
       "[250, 150, 80, 170, 150]"},
      {"<table width=300><tr><td colspan=2 width=250 bgcolor=red>a</td><td bgcolor=blue>b</td></tr><tr><td width=100 "
       "bgcolor=lime>c</td><td width=50 bgcolor=yellow>d</td><td bgcolor=fuchsia>e</td></tr></table>",
       "[250, 50, 166, 84, 50]"},
      // A group of columns gives its width to each, unless cols of its own describe them.
      {"<table><colgroup width=60 span=2></colgroup><colgroup width=90><col width=100></colgroup><tr><td bgcolor=red>a"
       "</td><td bgcolor=blue>b</td><td bgcolor=lime>c</td><td bgcolor=yellow>d</td></tr></table>",
       "[60, 60, 100, 180, 0]"},
      // A cell over two columns is as wide as the two, the second widened by the width of a cell below.
      {"<table><col width=50><col width=70><tr><td colspan=2 bgcolor=red>a</td><td bgcolor=blue>b</td></tr>"
       "<tr><td bgcolor=lime>c</td><td width=100 bgcolor=yellow>d</td><td bgcolor=fuchsia>e</td></tr></table>",
       "[150, 250, 50, 100, 250]"},
      // A converter gives the widths in the tags' own style, which goes over their attributes.
      {"<table><colgroup><col style=\"width: 25%\" /><col style=\"width: 75%\" /></colgroup><tr><td bgcolor=red>a"
       "</td><td bgcolor=blue>b</td></tr></table>",
       "[100, 300, 0, 0, 0]"},
      {"<table style=\"width:50%\"><tr><td width=150 style=\"color: red; width: 120px\" bgcolor=red>a</td>"
       "<td bgcolor=blue>b</td></tr></table>",
       "[120, 80, 0, 0, 0]"},
      {"<table><tr><td style=\"width: 10em\" bgcolor=red>a</td><td bgcolor=blue>b</td></tr></table>",
       "[200, 200, 0, 0, 0]"},
      // A word processor gives its cells' widths in points, of which three are four of the page's pixels.
      {"<table><tr><td width=295 style='width:221.4pt;border:solid windowtext 1.0pt' bgcolor=red>a</td>"
       "<td style='width:1in' bgcolor=blue>b</td></tr></table>",
       "[295, 96, 0, 0, 0]"},
  };
  for (const auto& [table, widths] : cases) {
    // The member the export makes draws as the page does.
    EXPECT_EQ(colourWidthsDrawn(table, true), std::string(widths) + "\n" + widths) << table;
  }
}

// Script lines that count the red and the blue pixels of row 1 (the second) of the image `img` into `red` and `blue`.
constexpr const char* kRedAndBlueOfRowOne = R"(  red = 0
  blue = 0
  repeat with x = 0 to img.width - 1
    c = img.getPixel(x, 1)
    if c = rgb(255, 0, 0) then red = red + 1
    if c = rgb(0, 0, 255) then blue = blue + 1
  end repeat
)";

// A table keeps the width its page gives it when the member's width changes after the page is read. Before, the
// table took the room the text had when the page was read, less what it lacked of the page's width, so a member made
// narrower afterwards drew it narrower still.
TEST(HtmlDocuments, ATableKeepsItsWidthWhenTheTextsChanges) {
  EXPECT_EQ(authored(R"(m = new(#text)
m.html = "<html><body><table width=200><tr><td bgcolor=red>a</td><td bgcolor=blue>b</td></tr></table></body></html>"
repeat with w in [300, 600]
  m.width = w
  img = m.image
)" + std::string(kRedAndBlueOfRowOne) +
                     R"(  put red, blue
end repeat)"),
            "100 100\n100 100");
}

// A table's columns give way together in a text too narrow for them, whether the text was narrowed after the page
// was read or the page was read into it, and its export keeps the widths they want. Each case reads a page at one
// width, draws it at the widths listed, then reads its export at the last of them. Before, a table that a page gave
// a width kept its cells' widths in a text made narrower afterwards, so its last cell was cut at the text's edge, and
// the widths of cells that had no room at the page's reading were left out of its export.
TEST(HtmlDocuments, ATablesColumnsGiveWayInANarrowerText) {
  struct Case {
    const char* table;
    int read;
    const char* drawn;
  };
  const Case cases[] = {
      {"<table width=300><tr><td bgcolor=red>alpha</td><td bgcolor=blue>beta</td></tr></table>", 400,
       "[400, 150, 150]\n[200, 100, 100]\n[600, 150, 150]\n[600, 150, 150]"},
      {"<table><tr><td width=150 bgcolor=red>alpha</td><td width=150 bgcolor=blue>beta</td></tr></table>", 200,
       "[200, 100, 100]\n[400, 150, 150]\n[400, 150, 150]"},
      // A table without a width gives way as one given a width does, a cell over columns given theirs too.
      {"<table><tr><td width=120 bgcolor=red>alpha</td><td width=120 bgcolor=blue>beta</td><td>c</td></tr></table>",
       400, "[400, 120, 120]\n[200, 78, 78]\n[600, 120, 120]\n[600, 120, 120]"},
      {"<table><tr><td colspan=2 width=240 bgcolor=red>alpha</td><td bgcolor=blue>c</td></tr><tr><td>d</td><td>e</td>"
       "<td>f</td></tr></table>",
       400, "[400, 240, 160]\n[200, 156, 44]\n[600, 240, 360]\n[600, 240, 360]"},
  };
  for (const auto& [table, read, drawn] : cases) {
    const std::string widths = read == 400 ? "[400, 200, 600]" : "[200, 400]";
    EXPECT_EQ(authored(R"(m = new(#text)
m.width = value(kRead)
m.html = "<html><body>" & kTable & "</body></html>"
widths = value(kWidths)
n = new(#text)
n.width = widths[widths.count]
n.html = m.html
steps = []
repeat with w in widths
  steps.add([m, w])
end repeat
steps.add([n, widths[widths.count]])
repeat with step in steps
  step[1].width = step[2]
  img = step[1].image
)" + std::string(kRedAndBlueOfRowOne) +
                           R"(  put [step[2], red, blue]
end repeat)",
                       {{"kTable", table}, {"kRead", std::to_string(read)}, {"kWidths", widths}}),
              drawn)
        << table;
  }
}

// A cell's words stand as its tag, its row's tag or a rich-text document's paragraph in it aligns them, and a
// centred or right-aligned table narrower than the text stands in the middle or at the right. Each case is one row of
// one cell across the text: the left and right edges of its dark pixels, and of the red of a narrow table. Before,
// every cell's words stood at its left and every table at the text's left edge, and a center tag after the words of
// a cell set the whole cell centred.
TEST(HtmlDocuments, CellsAndTablesStandWhereTheyAreAligned) {
  const std::pair<const char*, const char*> cases[] = {
      {"m.html = kPage & \"<td>word</td>\" & kEnd", "left"},
      {"m.html = kPage & \"<td align=right>word</td>\" & kEnd", "right"},
      {"m.html = kPage & \"<td align=center>word</td>\" & kEnd", "centre"},
      // A center tag centres the cell that it begins, and no other: a cell's words have one alignment.
      {"m.html = kPage & \"<td><center>word</center></td>\" & kEnd", "centre"},
      {"m.html = kPage & \"<td>it<center>word</center></td>\" & kEnd", "left"},
      {"m.html = \"<html><body><table width=400><tr align=right><td>word</td></tr></table></body></html>\"", "right"},
      // A table's own alignment places the table; its cells' words stay at their left.
      {"m.html = \"<html><body><table align=center><tr><td>word</td></tr></table></body></html>\"", "left"},
      {"m.html = \"<html><body><table align=right><tr><td>word</td></tr></table></body></html>\"", "left"},
      // The alignment given in a tag's own style, as a converter writes every aligned column, over its attribute.
      {"m.html = kPage & \"<td style='text-align: right;'>word</td>\" & kEnd", "right"},
      {"m.html = kPage & \"<td align=right style='TEXT-ALIGN:center !important'>word</td>\" & kEnd", "centre"},
      {"m.html = \"<html><body><p style='text-align: right'>word</p></body></html>\"", "right"},
      {"m.html = \"<html><body><div style='text-align: center'>word</div></body></html>\"", "centre"},
      {"m.rtf = \"{\\rtf1\\ansi\\trowd\\cellx8000\\pard\\intbl\\qc word\\cell\\row}\"", "centre"},
      {"m.rtf = \"{\\rtf1\\ansi\\trowd\\cellx8000\\pard\\intbl\\qr word\\cell\\row}\"", "right"},
      {"m.html = \"<html><body><table width=100 align=center><tr><td bgcolor=red>w</td></tr></table></body></html>\"",
       "red 150 250"},
      {"m.html = \"<html><body><table width=100 align=right><tr><td bgcolor=red>w</td></tr></table></body></html>\"",
       "red 300 400"},
  };
  for (const auto& [made, where] : cases) {
    EXPECT_EQ(authored(std::string("m = new(#text)\nm.width = 400\n") + made + R"(
img = m.image
first = img.width
last = -1
redFirst = img.width
redLast = -1
repeat with y = 0 to img.height - 1
  repeat with x = 0 to img.width - 1
    c = img.getPixel(x, y)
    if c.red < 100 then
      first = min(first, x)
      last = max(last, x)
    end if
    if c = rgb(255, 0, 0) then
      redFirst = min(redFirst, x)
      redLast = max(redLast, x + 1)
    end if
  end repeat
end repeat
if redLast >= 0 then
  put "red" && redFirst && redLast
else if first < 40 then
  put "left"
else if last > 360 then
  put "right"
else if abs(first + last - 400) < 20 then
  put "centre"
else
  put first && last
end if)",
                       {{"kPage", "<html><body><table width=400><tr>"}, {"kEnd", "</tr></table></body></html>"}}),
              "\"" + std::string(where) + "\"")
        << made;
  }
}

// A cell's words keep clear of its borders however wide they are, each drawn whole: the dark pixels of a word are as
// many within thick borders as within none. Before, the words began a few points in whatever the borders' width, so
// borders wider than that covered the tops and left edges of the letters.
TEST(HtmlDocuments, ACellsWordsKeepClearOfItsBorders) {
  EXPECT_EQ(authored(R"(m = new(#text)
m.width = 400
counts = []
repeat with border in [0, 5]
  m.html = "<html><body><table border=" & border & "><tr><td>Tall</td><td>Hj</td></tr></table></body></html>"
  img = m.image
  dark = 0
  repeat with y = 0 to img.height - 1
    repeat with x = 0 to img.width - 1
      if img.getPixel(x, y).red < 60 then dark = dark + 1
    end repeat
  end repeat
  counts.add(dark)
end repeat
put counts[1] = counts[2], counts[1] > 0)"),
            "1 1");
}

// A row's colour fills the cells that have none of their own, as wide as the cell beside it that has its own. Before,
// the colour of a row was not read.
TEST(HtmlDocuments, ARowIsFilledWithItsColour) {
  EXPECT_EQ(authored(R"(m = new(#text)
m.width = 400
m.html = "<html><body><table><tr bgcolor=yellow><td>a</td><td bgcolor=lime>b</td></tr><tr><td>c</td></tr>" & \
  "</table></body></html>"
img = m.image
most = [0, 0]
repeat with y = 0 to img.height - 1
  counts = [0, 0]
  repeat with x = 0 to img.width - 1
    c = img.getPixel(x, y)
    if c = rgb(255, 255, 0) then counts[1] = counts[1] + 1
    if c = rgb(0, 255, 0) then counts[2] = counts[2] + 1
  end repeat
  most = [max(most[1], counts[1]), max(most[2], counts[2])]
end repeat
put most)"),
            "[200, 200]");
}

// The colour of a row, or of its table, goes through the page export: the page read back fills its rows as the
// first did. Before, only the cells' own colours were written, and the rows came back white.
TEST(HtmlDocuments, ARowKeepsItsColourThroughTheExport) {
  EXPECT_EQ(authored(R"(m = new(#text)
m.width = 400
m.html = "<html><body><table bgcolor=silver><tr><td>a</td><td bgcolor=lime>b</td></tr><tr bgcolor=yellow>" & \
  "<td>c</td><td>d</td></tr></table></body></html>"
n = new(#text)
n.width = 400
n.html = m.html
repeat with w in [m, n]
  img = w.image
  most = [0, 0, 0]
  repeat with y = 0 to img.height - 1
    counts = [0, 0, 0]
    repeat with x = 0 to img.width - 1
      c = img.getPixel(x, y)
      if c = rgb(192, 192, 192) then counts[1] = counts[1] + 1
      if c = rgb(0, 255, 0) then counts[2] = counts[2] + 1
      if c = rgb(255, 255, 0) then counts[3] = counts[3] + 1
    end repeat
    most = [max(most[1], counts[1]), max(most[2], counts[2]), max(most[3], counts[3])]
  end repeat
  put most
end repeat
put n.rtf = m.rtf)"),
            "[200, 200, 400]\n[200, 200, 400]\n1");
}

// A cell that spans columns leaves the next cell's width to the column that cell stands in, so that the rows stay in
// line, and one that spans columns of given widths is as wide as they are together; where the widths a page gives are
// wider than the text, a column without a width keeps its share of the room, its words in view. Before, the width of
// the cell after a spanning one went to the column spanned, a cell spanning a wide column and a narrow one left out
// the narrow one, a column without a width beside wide ones was pushed past the edge, and a cell over a column given a
// width in another row and one without was shared out apart from the row that gives it, out of line with it.
TEST(HtmlDocuments, ColumnsStayInLineAndInView) {
  const std::pair<const char*, const char*> cases[] = {
      {"<tr><td colspan=2 bgcolor=red>span two</td><td width=100 bgcolor=blue>c</td></tr>"
       "<tr><td width=50 bgcolor=lime>a</td><td bgcolor=yellow>b</td><td bgcolor=fuchsia>c2</td></tr>",
       "[300, 100, 50, 250, 100]"},
      {"<tr><td width=400 bgcolor=red>wide one</td><td width=400 bgcolor=blue>wide two</td>"
       "<td bgcolor=lime>auto</td></tr>",
       "[171, 171, 58, 0, 0]"},
      // A documentation generator's header gives the shares; a row that spans them all is as wide as the table.
      {"<tr><th width=20% bgcolor=red>Modifier</th><th width=80% bgcolor=blue>Method</th></tr>"
       "<tr><td colspan=2 bgcolor=yellow>Section</td></tr>"
       "<tr><td bgcolor=lime>int</td><td bgcolor=fuchsia>count()</td></tr>",
       "[80, 320, 80, 400, 320]"},
      // A cell over a column that a cell below gives a width and one that none does is as wide as the two below,
      // the one given a width narrower or wider than its share, and with a long word below in the other.
      {"<tr><td colspan=2 bgcolor=red>a</td><td bgcolor=blue>b</td></tr>"
       "<tr><td width=80 bgcolor=lime>c</td><td bgcolor=yellow>d</td><td bgcolor=fuchsia>e</td></tr>",
       "[240, 160, 80, 160, 160]"},
      {"<tr><td colspan=2 bgcolor=red>a</td><td bgcolor=blue>b</td></tr>"
       "<tr><td width=200 bgcolor=lime>c</td><td bgcolor=yellow>Incomprehensibilities</td><td bgcolor=fuchsia>e</td>"
       "</tr>",
       "[336, 64, 200, 136, 64]"},
      {"<tr><td bgcolor=red>a</td><td colspan=2 bgcolor=blue>b</td></tr>"
       "<tr><td bgcolor=lime>c</td><td bgcolor=yellow>d</td><td width=300 bgcolor=fuchsia>e</td></tr>",
       "[50, 350, 50, 50, 300]"},
  };
  for (const auto& [rows, widths] : cases) {
    EXPECT_EQ(colourWidthsDrawn(std::string("<table>") + rows + "</table>"), widths) << rows;
  }
}

// A table inside a list item or a run of faces leaves the list and the faces as they were when it began, as a browser
// keeps them around it: the items after it are items of their own, and the words after it have the faces of the words
// before it, not those of its last cell. Before, the cells ended the lists, so the items after the table ran together
// as one word, and the words after the table took its last cell's faces.
TEST(HtmlDocuments, TheTextAfterATableGoesOnAsBeforeIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"<ul><li>item<table><tr><td>a</td></tr></table></li><li>two</li><li>three</li></ul>",
       "\"item\na\ntwo\nthree\"\n[0, 0, 0, 0]"},
      {"<ol><li>item<table><tr><td>a</td></tr></table>more</li><li>two</li></ol>",
       "\"item\na\nmore\ntwo\"\n[0, 0, 0, 0]"},
      {"<b>bold <table><tr><td>a</td></tr></table>still</b> plain", "\"bold\na\nstill plain\"\n[1, 0, 1, 0]"},
      {"<table><tr><td><b>x</td></tr></table>after", "\"x\nafter\"\n[1, 0]"},
  };
  for (const auto& [body, read] : cases) {
    EXPECT_EQ(authored(R"(m = new(#text)
m.html = "<html><body>" & kBody & "</body></html>"
put m.text
faces = []
repeat with i = 1 to m.word.count
  faces.add(m.word[i].fontStyle.getPos(#bold) > 0)
end repeat
put faces)",
                       {{"kBody", body}}),
              read)
        << body;
  }
}

// Words that a page puts in a table outside its cells, between its rows or in a row before its first cell, are kept
// as a row of their own, as a browser shows them on their own before the table. Before, those between rows were lost
// and those before a row's first cell ran into its first word.
TEST(HtmlDocuments, WordsOutsideATablesCellsAreKept) {
  for (const auto& [page, text] :
       {std::pair{"a<table>loose text<tr><td>c</td></tr></table>b", "a\nloose text\nc\nb"},
        std::pair{"<table><tr>row text<td>c</td><td>d</td></tr></table>", "row text\t\nc\td\n"}}) {
    EXPECT_EQ(imported(std::string("<html><body>") + page + "</body></html>"), text) << page;
  }
}

// A cell's blocks read back from the cell's export with the lines they had: the line end after a heading or a
// preformatted block in a cell is written as its closing tag, which a reader ends the line at, and the one before a
// preformatted block after words as its opening tag; the block's own last line end is a line break. Before, a line
// break was written beside those tags too, so the words after a heading, and those on either side of a preformatted
// block, stood one line further away at each export; and a preformatted block's last line end was lost. A quotation
// in a cell is such a block too, and the blank line before one after a heading is written before its tag: it stood
// one line further from the heading at each export. A preformatted block after a heading or a quotation in a cell
// opens a blank line below it, which is its tag's: written as a line break in the block too, it grew by a line at
// each export.
TEST(HtmlDocuments, ACellsBlocksReadBackFromItsExportAsTheyWere) {
  for (const char* cell :
       {"<h3>Title</h3><p>words</p>", "<h3>Title</h3>words", "<p>a</p><h2>Title</h2>",
        "<div>a</div><div>b</div><p>c</p>", "a<pre>code</pre>z", "<pre>code\n</pre>",
        "<b>a</b><br><pre>one\ntwo\n</pre><br>z", "<blockquote>q</blockquote>z", "a<blockquote>q</blockquote><br>z",
        "x<h3>h</h3><blockquote>r</blockquote>", "<h3>h</h3><pre>p</pre>z", "a<blockquote>q</blockquote><pre>p</pre>",
        "<h3>h</h3><br><pre>p</pre>z"}) {
    const std::string said = authored(
        "m = new(#text)\nm.html = \"<html><table><tr><td>\" & kCell & \"</td><td>x</td></tr></table>\"\n"
        "n = new(#text)\nn.html = m.html\nput n.text = m.text\nput m.text\nput n.text",
        {{"kCell", cell}});
    EXPECT_EQ(said.substr(0, said.find('\n')), "1") << cell << "\n" << said;
  }
}

// Blocks inside a cell are lines of the cell, and the cell's words stay apart; the row goes on after them. Before, a
// centred block in a cell left its cell as it was and ended it with an empty line, and a paragraph after a closed
// block had two empty lines before it.
TEST(HtmlDocuments, BlocksInACellAreLinesOfIt) {
  const struct {
    const char* cell;
    const char* text;
  } cases[] = {
      {"<p>one</p><p>two</p>", "one\n\ntwo"},
      // A paragraph or a heading after a closed block or list is one blank line after it, not two.
      {"<div>one</div><p>two</p>", "one\n\ntwo"},
      {"<ol><li>one</ol><h3>two</h3>", "1. one\n\ntwo"},
      {"a<div>b</div>c", "a\nb\nc"},
      {"a<dl><dt>term<dd>said</dl>", "a\nterm\nsaid"},
      {"<div>alone</div>", "alone"},
      // A centred block centres its cell, as older pages centre a cell's words.
      {"<center>mid</center>", "mid"},
      {"a<center>mid</center>b", "a\nmid\nb"},
      // A quotation ends its line, as a browser shows it. Before, the words after it ran on in its line.
      {"<blockquote>q</blockquote>z", "q\nz"},
      {"a<blockquote>q</blockquote>b", "a\nq\nb"},
      // A table in a cell is nested text, which the cell holds at its anchor, a line of its own.
      {"outer<table><tr><td>in1</td><td>in2</td></tr><tr><td>in3</td></tr></table>", "outer\n\a"},
      {"<table><tr><td>in</td></tr></table>after", "\a\nafter"},
      // An ordered list's items are numbered, as a page shows them; a bulleted list's marks are objects.
      {"<ol><li>one<li>two<ul><li>in</ul><li>three</ol>", "1. one\n2. two\n[]in\n3. three"},
      // A tab of preformatted text goes to the next stop of eight columns: a tab in a row is a cell break.
      {"<pre>a\tb\n\t\u00E9\tc</pre>", "a       b\n        \u00E9       c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(imported(std::string("<html><table><tr><td>") + c.cell + "</td><td>x</td></tr></table>"),
              std::string(c.text) + "\tx\n")
        << c.cell;
  }
  // A rule, a quotation or a definition list that begins a cell is its first line, in a table after text and in a
  // cell after a tab alike. Before, a quotation or a list there began with an empty line, one more at each export.
  EXPECT_EQ(imported("<html>y<table><tr><td><hr>a</td><td><hr>b</td><td>c<hr></td></tr></table>"),
            "y\n-\na\t-\nb\tc\n-\n\n");
  EXPECT_EQ(imported("<html>y<table><tr><td><blockquote>a</blockquote></td><td><dl><dt>b</dl></td>"
                     "<td>c<blockquote>d</blockquote></td></tr></table>"),
            "y\na\tb\tc\nd\n");
  const std::string said = authored(
      "m = new(#text)\nm.html = \"<html><table><tr><td><center>mid</center></td><td>x</td></tr></table>\"\nput m.html");
  EXPECT_NE(said.find("<td align=\"center\">mid</td><td>x</td>"), std::string::npos) << said;
  const std::string pre = authored(
      "m = new(#text)\nm.html = \"<html><table><tr><td><pre>a\" & TAB & \"b</pre></td>"
      "<td>x</td></tr></table>\"\nput m.html");
  EXPECT_EQ(pre.find("a</font></td>"), std::string::npos) << pre;
  EXPECT_NE(pre.find("a       b</pre></td><td>x</td></tr>"), std::string::npos) << pre;
}

// A paragraph that begins a cell's words aligns the cell, as word processors write a column of figures; one after
// other words leaves the cell as it was, since only its own lines are aligned in a browser. Before, the paragraph's
// alignment was dropped in every cell, so the figures stood at the left.
TEST(HtmlDocuments, AParagraphThatBeginsACellAlignsIt) {
  const std::string said =
      authored("m = new(#text)\nm.html = kPage\nput m.html",
               {{"kPage",
                 "<html><table><tr><td><p>Apples</p></td><td>\n  <p align=\"right\">2.40</p></td>"
                 "<td><p align=center>mid</p></td><td>x<p align=\"right\">late</p></td></tr></table>"}});
  EXPECT_NE(said.find("<tr><td>Apples</td><td align=\"right\">2.40</td><td align=\"center\">mid</td><td>x"),
            std::string::npos)
      << said;
}

// Preformatted text keeps a tab or a line feed written as a reference as it keeps a typed one, a tab in a cell going
// to the next stop; elsewhere such a reference is a blank. Before, a referenced tab in a code block was a blank.
TEST(HtmlDocuments, PreformattedTextKeepsReferencedTabsAndLineFeeds) {
  const std::pair<const char*, const char*> cases[] = {
      {"<html><body><pre>a&#9;b&#x9;c&#10;d</pre></body></html>", "a\tb\tc\nd\n"},
      {"<html><body><p>a&#9;b&#10;c</p></body></html>", "a b c"},
      {"<html><table><tr><td><pre>a&#9;b</pre></td><td>x</td></tr></table></html>", "a       b\tx\n"},
  };
  for (const auto& [page, text] : cases) EXPECT_EQ(imported(page), text) << page;
}

// A page's text ends with its last line, whatever block closes it, as a browser shows it: the empty line after a
// list or a heading, the line end after a quotation, as a mail ends, and the line end of a block closed before an
// empty named anchor come only before something that follows them. Before, such a page ended with one or two line
// ends, and a heading that ended a cell left two.
TEST(HtmlDocuments, APageEndsWithItsLastLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"<p>Intro</p><ul><li>one</li><li>two</li></ul>\n", "Intro\n\none\ntwo"},
      {"<p>Intro</p><ol><li>one<ul><li>in</li></ul></li></ol>", "Intro\n\none\nin"},
      {"<p>Intro</p><h2>Head</h2>", "Intro\n\nHead"},
      {"<p>Intro</p><dl><dt>Term</dt><dd>Said</dd></dl>", "Intro\nTerm\nSaid"},
      {"<p>Intro</p><a name=\"end\"></a>", "Intro"},
      {"<h1>T</h1><a name=\"s\"></a><ul><li>a</li></ul>b<h3>c</h3> <p>d</p>", "T\n\na\n\nb\n\nc\n\nd"},
      {"<table><tr><td><h2>X</h2></td><td>y</td></tr></table>", "X\ty\n"},
      {"<p>Intro</p><blockquote>Quoted<br>more</blockquote>\n", "Intro\nQuoted\nmore"},
  };
  for (const auto& [body, text] : cases) {
    EXPECT_EQ(imported(std::string("<html><body>") + body + "</body></html>"), text) << body;
  }
  // A named anchor after a closed block marks the words on the line after it.
  EXPECT_EQ(authored("m = new(#text)\nm.html = \"<html><body><p>One</p><a name=s>Two</a> <a href=x>three</a>\"\n"
                     "put m.hyperlinks"),
            "[[9, 13]]");
}

// Items whose text stands in a paragraph or a block of its own, as converters write loose lists, keep their marks:
// each item's first words are the item's, as the export shows, and no empty item comes before them.
TEST(HtmlDocuments, AnItemBegunByAParagraphKeepsItsMark) {
  const std::string page =
      "<html><body><ol><li><p>First</p></li><li><p>Second</p><p>More of it.</p></li></ol>"
      "<ul><li><div>Div item</div></li></ul></body></html>";
  const std::string said = authored("m = new(#text)\nm.html = kPage\nput m.text\nput m.html", {{"kPage", page}});
  EXPECT_EQ(said.substr(0, said.find("\n\"<html>")), "\"First\nSecond\n\nMore of it.\n\nDiv item\"");
  for (const char* item : {"<li>First", "<li>Second", "<li>Div item"}) {
    EXPECT_NE(said.find(item), std::string::npos) << item << " in " << said;
  }
}

// A list, a definition list and a table with a header row, as a converter writes them, exported again: each cell
// holds its own character tags, a term and its definition keep their tags and leave the list before them, and the
// page says how its characters are written.
TEST(HtmlDocuments, AnExportedPageNestsItsTags) {
  const std::string page =
      "<html><body><ul><li>First item</li></ul><dl><dt>Term</dt><dd>Its definition.</dd></dl>"
      "<table><thead><tr class=\"header\"><th>Name</th><th>Value</th></tr></thead><tbody>"
      "<tr class=\"odd\"><td>one</td><td><b>caf\u00E9</b></td></tr></tbody></table></body></html>";
  const std::string exported = authored("m = new(#text)\nm.html = kPage\nput m.html", {{"kPage", page}});
  EXPECT_EQ(misnested(exported), "") << exported;
  EXPECT_NE(exported.find("<dt>Term"), std::string::npos) << exported;
  EXPECT_NE(exported.find("<dd>Its definition."), std::string::npos) << exported;
  EXPECT_NE(exported.find("charset=utf-8"), std::string::npos) << exported;
  EXPECT_NE(exported.find("caf\u00E9"), std::string::npos) << exported;
}

// A row given an alignment or an indent of its own, other than the row before it, is exported as a row of the table
// all the same: the blocks its format opens or closes stand around the table, so the page nests, and the line after
// the table reads back from it where it stood. Before, the block was opened or closed inside the row's first cell,
// and a reader that took the closing tag for a stray one kept the block open past the table: the line after it came
// back centred or indented.
TEST(HtmlDocuments, ARowFormattedApartFromTheRowBeforeStaysInItsTable) {
  const std::string rows = "<tr><td>c1</td><td>c2</td></tr>\n<tr><td>d1</td><td>d2</td></tr>\n</table>";
  for (const char* format : {"m.paragraph[2].alignment = #center", "m.paragraph[2].leftIndent = 40",
                             "m.paragraph[3].leftIndent = 40", "m.paragraph[3].alignment = #right"}) {
    SCOPED_TRACE(format);
    const std::string said = authored(
        std::string("m = new(#text)\nm.width = 300\nm.html = \"<p>one</p><table border=1><tr><td>c1</td><td>c2</td>"
                    "</tr><tr><td>d1</td><td>d2</td></tr></table><p>two</p>\"\n") +
        format +
        "\nput m.html\nn = new(#text)\nn.width = 300\nn.html = m.html\nat = offset(\"two\", m.text)\n"
        "put [m.charPosToLoc(at), n.charPosToLoc(at), m.paragraph[5].alignment, n.paragraph[5].alignment]");
    const std::string page = said.substr(0, said.rfind('\n'));
    EXPECT_NE(page.find(rows), std::string::npos) << page;
    EXPECT_EQ(misnested(page), "") << page;
    EXPECT_EQ(said.substr(said.rfind('\n') + 1), "[point(0, 96), point(0, 96), #left, #left]");
  }
}

// A cell that gives no alignment of its own is drawn with its row's, as in a word processor's table whose row the
// author centred or put at the right by script; the page says that alignment on the cell, where the row's alignment
// only places the table, so the cell's word stands where it was drawn when the page is read again. Before, such a cell
// was written with no alignment and came back at its left.
TEST(HtmlDocuments, ACellDrawnWithItsRowsAlignmentSaysSoOnThePage) {
  TempFolder folder;
  folder.write("table.rtf",
               "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Liberation Sans;}}\n\\pard\\plain\\f0\\fs24 "
               "Before\\par\n\\trowd\\trql\\trleft0\\cellx1600\\cellx4000\n\\pard\\plain\\intbl\\f0\\fs24 a\\cell"
               "\\pard\\plain\\intbl\\qc\\f0\\fs24 b\\cell\\row\n\\pard\\plain\\f0\\fs24 After\\par\n}\n");
  folder.write("cells.py", R"(import sys
from html.parser import HTMLParser
class Cells(HTMLParser):
    def handle_starttag(self, tag, attributes):
        if tag == "td": print(dict(attributes).get("align"))
Cells().feed(open(sys.argv[1], encoding="utf-8").read())
)");
  const struct {
    const char* alignment;
    const char* cells;  // the alignment of each cell on the page
  } cases[] = {{"center", "center\ncenter\n"}, {"right", "right\ncenter\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alignment);
    const std::string said = authored(
        fmt::format("m = new(#text)\nif m.importFileInto(\"{}\") <> 1 then put \"not imported\"\nm.width = 400\n"
                    "m.paragraph[2].alignment = #{}\nn = new(#text)\nn.width = 400\nn.html = m.html\n"
                    "put m.charPosToLoc(8) = n.charPosToLoc(8), m.charPosToLoc(10) = n.charPosToLoc(10)\nput m.html",
                    folder / "table.rtf", c.alignment));
    EXPECT_EQ(said.substr(0, said.find('\n')), "1 1") << said;
    folder.write("page.html", said.substr(said.find("<html>"), said.rfind('"') - said.find("<html>")));
    EXPECT_TRUE(folder.run("python3 cells.py page.html > cells.txt"));
    EXPECT_EQ(folder.read("cells.txt"), c.cells);
  }
}

// An empty row of a one-column table, whose row is its line end alone, is exported with its row and cell opened as
// any other's, so the page nests and reads back with the row. Before, a row that began with its line end inside the
// run of the rows before it was written as closing tags alone, and the row was lost on reading.
TEST(HtmlDocuments, AnEmptyRowIsExportedAsARow) {
  for (const char* rows : {"<tr><td>a</td></tr><tr><td></td></tr><tr><td>b</td></tr>",
                           "<tr><td>a</td></tr><tr><td></td></tr><tr><td></td></tr>"}) {
    const std::string said =
        authored("m = new(#text)\nm.html = kPage\nn = new(#text)\nn.html = m.html\nput n.text = m.text\nput m.html",
                 {{"kPage", std::string("<table border=1>") + rows + "</table><p>after</p>"}});
    EXPECT_EQ(said.substr(0, said.find('\n')), "1") << said;
    EXPECT_EQ(misnested(said), "") << said;
  }
}

// A table whose rows are headed by a cell of their own, as pages of names and values are, keeps each cell's kind in
// the export: a cell is a header by its own text, bold throughout. Before, the cell after a header took the header's
// face from the tab that ends it, and a cell that began with a bold word was written as a header, so both read back
// bold throughout.
TEST(HtmlDocuments, ACellAfterAHeaderCellIsExportedAsTheCellItIs) {
  const std::string page =
      "<html><body><table><tr><th>Name</th><td>Ada</td><td></td></tr><tr><td>one</td><th>Two</th><td>"
      "three</td></tr><tr><td><b>Note</b> rest</td><td><b>all</b></td><td>y</td></tr></table></body></html>";
  const std::string said = authored(
      "m = new(#text)\nm.html = kPage\nput m.html\nn = new(#text)\nn.html = m.html\n"
      "put [m.word[2].fontStyle, n.word[2].fontStyle, n.word[4].fontStyle, n.word[5].fontStyle, "
      "n.word[7].fontStyle]",
      {{"kPage", page}});
  const std::string exported = said.substr(0, said.rfind('\n'));
  std::string kinds;
  const std::regex cell("<(t[dh])[ >]");
  for (auto found = std::sregex_iterator(exported.begin(), exported.end(), cell); found != std::sregex_iterator();
       ++found) {
    kinds += (*found)[1].str() + " ";
  }
  EXPECT_EQ(kinds, "th td td td th td td th td ") << exported;
  EXPECT_EQ(misnested(exported), "") << exported;
  EXPECT_EQ(said.substr(said.rfind('\n') + 1), "[[#plain], [#plain], [#bold], [#plain], [#plain]]") << exported;
}

// A preformatted block that a table follows closes before the table, and one that the table's first cell begins opens
// again in that cell, so that a strict parser finds every tag closed where it was opened, and the page reads back as
// it was. Before, the block's tag stayed open across the table's start and was closed in its first cell.
TEST(HtmlDocuments, APreformattedBlockThatATableFollowsClosesBeforeIt) {
  for (const char* page : {"<pre>a</pre><table><tr><td><pre>b</pre>c</td></tr></table>",
                           "<pre>a\nb</pre><table><tr><td><pre>c</pre></td></tr></table>"}) {
    const std::string said =
        authored("m = new(#text)\nm.html = kPage\nput m.html\nn = new(#text)\nn.html = m.html\nput n.text = m.text",
                 {{"kPage", page}});
    const std::string exported = said.substr(0, said.rfind('\n'));
    EXPECT_EQ(misnested(exported), "") << exported;
    EXPECT_EQ(said.substr(said.rfind('\n') + 1), "1") << exported;
  }
}

// A rule inside a cell, as documentation generators put one between a class's sections, stays a line of its cell in
// the export, and the page reads back as it was. Before, the export opened a new row after the rule without closing
// the cell or the row, so the words after it stood in a row of their own.
TEST(HtmlDocuments, ARuleInACellStaysInItsCell) {
  const std::string page =
      "<html><body><table><tr><td>a<hr>b</td><td>c</td></tr><tr><td><hr></td><td>d</td></tr></table>"
      "<p>x<hr>y</p></body></html>";
  const std::string said =
      authored("m = new(#text)\nm.html = kPage\nput m.html\nn = new(#text)\nn.html = m.html\nput n.text = m.text",
               {{"kPage", page}});
  const std::string exported = said.substr(0, said.rfind('\n'));
  EXPECT_EQ(misnested(exported), "") << exported;
  size_t rows = 0;
  for (size_t at = exported.find("<tr>"); at != std::string::npos; at = exported.find("<tr>", at + 1)) ++rows;
  EXPECT_EQ(rows, 2u) << exported;
  EXPECT_EQ(said.substr(said.rfind('\n') + 1), "1") << exported;
}

// Rules that follow one another share a run, and a rule before a paragraph takes on its blank line: each rule and
// the blank line are exported, in a cell and in the page, so the page reads back as it was. Before, such a run gave
// one rule alone.
TEST(HtmlDocuments, RulesThatFollowOneAnotherAreEachExported) {
  const std::string page =
      "<html><body><table><tr><td><hr><hr>b</td><td>c</td></tr></table>x<hr><hr>y<div><hr></div><p>z</p>"
      "</body></html>";
  const std::string said =
      authored("m = new(#text)\nm.html = kPage\nput m.html\nn = new(#text)\nn.html = m.html\nput n.text = m.text",
               {{"kPage", page}});
  const std::string exported = said.substr(0, said.rfind('\n'));
  size_t rules = 0;
  for (size_t at = exported.find("<hr>"); at != std::string::npos; at = exported.find("<hr>", at + 1)) ++rules;
  EXPECT_EQ(rules, 5u) << exported;
  EXPECT_EQ(misnested(exported), "") << exported;
  EXPECT_EQ(said.substr(said.rfind('\n') + 1), "1") << exported;
}

// A converter's code block puts an empty anchor before each of its lines; only the words that an anchor holds lead
// anywhere, so the code's lines are no links and the page's one link keeps its words.
TEST(HtmlDocuments, AnAnchorAroundNoTextIsNoLink) {
  const std::string page =
      "<html><body><pre><code><span id=\"cb1-1\"><a href=\"#cb1-1\" aria-hidden=\"true\" tabindex=\"-1\"></a>"
      "int x;</span>\n<span id=\"cb1-2\"><a href=\"#cb1-2\" aria-hidden=\"true\" tabindex=\"-1\"></a>"
      "x = 1;</span></code></pre><p>See <a href=\"https://example.com/\">the site</a>.</p></body></html>";
  EXPECT_EQ(authored("m = new(#text)\nm.html = kPage\nput m.hyperlinks\nput m.word[7].hyperlink", {{"kPage", page}}),
            "[[20, 27]]\n\"https://example.com/\"");
}

// Exported headings end before the paragraph that follows them, as a heading holds no paragraph, and a page read
// again from the export has the same lines.
TEST(HtmlDocuments, AnExportedHeadingEndsBeforeItsParagraph) {
  const std::string page =
      "<html><body><h1>Title <b>bold</b></h1><p>Text.</p><h2>One</h2><h2>Two</h2><p>More.</p></body></html>";
  const std::string said =
      authored("m = new(#text)\nm.html = kPage\nput m.html\nn = new(#text)\nn.html = m.html\nput n.text = m.text",
               {{"kPage", page}});
  const std::string exported = said.substr(0, said.rfind('\n'));
  for (const char* level : {"1", "2"}) {
    for (size_t at = exported.find(std::string("<h") + level); at != std::string::npos;
         at = exported.find(std::string("<h") + level, at + 1)) {
      const size_t end = exported.find(std::string("</h") + level, at);
      ASSERT_NE(end, std::string::npos) << exported;
      EXPECT_EQ(exported.substr(at, end - at).find("<p>"), std::string::npos) << exported;
    }
  }
  EXPECT_EQ(misnested(exported), "") << exported;
  EXPECT_EQ(said.substr(said.rfind('\n') + 1), "1") << exported;
}

// A heading whose own line ends inside it, as with a line break before its closing tag, reads back from the export
// with the lines after it as they were. Before, the export wrote a line break for the blank line that the heading's
// closing tag already leaves, so each round trip put one more blank line under the heading.
TEST(HtmlDocuments, AHeadingEndedByALineBreakReadsBackWithNoBlankLineGained) {
  const std::pair<const char*, const char*> cases[] = {
      {"<h1>Title<br></h1>after", "[1, 3]"},
      {"<h1>Title<br></h1><br>after", "[1, 4]"},
      {"<h2>One<br></h2><h2>Two</h2>", "[1, 3]"},
  };
  expectEachPageSays(cases, kReadBackLines);
}

// A list that a paragraph or the page's end follows reads back from its export as it was: each item ends at its last
// word, the blank line after the list is the list's end, not an empty item, and the page exported again is written as
// before. An item that holds a table reads back without a blank line before the table, which begins a line of its own;
// before, the export put a paragraph there. A paragraph after a list whose last item ends with a table stands one
// blank line below it; before, the export wrote a line break for that blank line beside the list's end, and the
// page read back with two.
TEST(HtmlDocuments, AListReadsBackFromItsExportWithoutAnEmptyItem) {
  for (const char* items : {"<li>First<ul><li>nested</li></ul></li><li>Second</li></ol><p>After.</p>",
                            "<li>First<ul><li>nested</li></ul></li><li>Second</li></ol>",
                            "<li>First<table><tr><td>x</td><td>y</td></tr></table></li><li>Second</li></ol>",
                            "<li>First<table><tr><td>x</td></tr></table></li></ol><p>After.</p>"}) {
    const std::string page = std::string("<html><body><ol>") + items + "</body></html>";
    const std::string said = authored(
        "m = new(#text)\nm.html = kPage\nn = new(#text)\nn.html = m.html\nput n.text = m.text, n.html = m.html\n"
        "put m.html",
        {{"kPage", page}});
    EXPECT_EQ(said.substr(0, said.find('\n')), "1 1") << said;
    EXPECT_EQ(said.find("<p>\n\n</ol>"), std::string::npos) << said;
  }
}

// Two lists of one kind with a blank line between them read back from the export as two lists, their marks where
// they were: the second list numbers from 1 again and the blank line has no mark. Before, the export wrote the blank
// line as a paragraph inside the first list's last item and went on with the second list's items in it, so the
// page read back as one list whose blank line was an item, numbered or bulleted, and the second list counted on.
TEST(HtmlDocuments, TwoListsInARowReadBackAsTwo) {
  constexpr std::pair<const char*, const char*> kCases[] = {
      {"<ol><li>a</li></ol><ol><li>b</li></ol>", "[1, 1]"},
      {"<ul><li>a</li><li>b</li></ul><ul><li>c</li></ul>", "[1, 1]"},
      {"<ul><li>a<ul><li>b</li></ul></li></ul><ul><li>c</li></ul>", "[1, 1]"},
      {"<dl><dt>t</dt><dd>d</dd></dl><dl><dt>u</dt><dd>e</dd></dl>", "[1, 1]"},
      {"<ol><li>a</li></ol><ul><li>b</li></ul>", "[1, 1]"},
  };
  expectEachPageSays(kCases, "n = new(#text)\nn.html = m.html\nput [n.text = m.text, n.rtf = m.rtf]");
}

// The lines of a list item after its first, a preformatted block's, a quotation's or the words after a list inside
// the item, draw no mark, and the items after them count on, as a browser numbers them: each line of the played page
// draws in its mark's room what the line of a plain list draws for that item, or nothing. Before, the number after
// such a line began again at 1; and the line after a line break, a paragraph's blank line or a heading in the item
// drew a mark of its own, as an item of the list. The item after one that holds a definition list is still the
// ordered list's: it drew a bullet. A list given a start counts from it: it counted from 1.
TEST(HtmlDocuments, AnItemsLaterLinesDrawNoMarkAndTheCountGoesOn) {
  const struct {
    const char* page;
    std::vector<int> marks;  // for each line of the page, the item whose mark it draws, 0 for none, -1 for one in
                             // the face of a block that opens the item
    const char* type = "";   // of the plain list, whose items draw those marks
  } cases[] = {
      {"<ol><li>i<pre>p</pre></li><li>z</li></ol>", {1, 0, 2}},
      {"<ol><li>i<blockquote>q</blockquote></li><li>z</li></ol>", {1, 0, 2}},
      // A quotation that opens the item is its first line.
      {"<ol><li><blockquote>q</blockquote>r</li><li>z</li></ol>", {1, 0, 2}},
      // An empty item is a line of its own, which draws its mark.
      {"<ol><li></li><li>b</li><li></li><li></li><li>e</li></ol>", {1, 2, 3, 4, 5}},
      // So is a preformatted block, or a table's first row.
      {"<ol><li>a</li><li><pre>p\nq</pre>r</li><li>z</li></ol>", {1, -1, 0, 0, 3}},
      {"<ol><li><table border=1><tr><td>x</td></tr><tr><td>y</td></tr></table></li><li>z</li><li>w</li></ol>",
       {-1, 0, -1, 3}},
      {"<ol><li>a<ul><li>x</li></ul>more</li><li>b</li></ol>", {1, 0, 0, 2}},
      {"<ol><li>a<div>d</div></li><li>b</li><li>c</li></ol>", {1, 0, 2, 3}},
      // A line break, a paragraph or a heading in the item.
      {"<ol><li>i<br>j</li><li>z</li></ol>", {1, 0, 2}},
      {"<ol><li>a<p>b</p></li><li>z</li></ol>", {1, 0, 0, 2}},
      {"<ol><li>a<h3>h</h3>c</li><li>b</li></ol>", {1, 0, 0, 0, 0, 2}},
      // A definition list in the item, as generated references write a parameter list in a step.
      {"<ol><li>a<dl><dt>t</dt><dd>d</dd></dl></li><li>b</li></ol>", {1, 0, 0, 0, 2}},
      // Two lists in a definition list's term, a quotation between them: the second is a list of its own.
      {"<dl><dt><ol><li>a</li></ol><blockquote>text</blockquote><ol><li>b</li></ol></dt></dl>", {1, 0, 0, 1}},
      // A list that begins at another number, as converters write one that a paragraph interrupts.
      {"<ol start=\"3\" type=\"1\"><li>three</li><li>four</li></ol>", {3, 4}},
      {"<ol start=5><li>a<ol start=2><li>x</li></ol></li><li>b<pre>p</pre></li><li>c</li></ol>", {5, 0, 6, 0, 7}},
      {"<ol><li>a</li><li value=\"5\">b</li><li>c</li></ol>", {1, 5, 6}},
      {"<ol><li>a</li><li>b</li><li value=1>c</li><li>d</li></ol>", {1, 2, 1, 2}},
      // Letters, where the plain list of the same type draws the item's mark.
      {"<ol type=\"a\"><li>a</li><li>b<pre>p</pre></li><li>c</li></ol>", {1, 2, 0, 3}, " type=a"},
      // A reversed list counts down, from its number of items or from its start.
      {"<ol reversed><li>a</li><li>b<pre>p</pre></li><li>c</li></ol>", {3, 2, 0, 1}},
      {"<ol reversed><li>a<ol><li>x</li><li>y</li></ol></li><li>b</li></ol>", {2, 0, 0, 1}},
      {"<ol reversed start=\"5\"><li>a</li><li>b</li></ol><ol reversed><li>c</li></ol>", {5, 4, 0, 1}},
      {"<ol reversed><li>a</li><li value=7>b</li><li>c</li></ol>", {3, 7, 6}},
  };
  constexpr int kMarkRoom = 30;  // where a first-level item's mark is drawn, left of the gap before its words
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    TestBundle bundle;
    // The bottom of each line of a member, from the top of the stage.
    const std::string said = authorFrameMovie(
        bundle,
        "plain = new(#text)\nplain.width = 200\nplain.html = kPlain\n"
        "m = new(#text)\nm.width = 200\nm.html = kPage\n"
        "repeat with w in [plain, m]\n  b = []\n  repeat with n = 1 to w.line.count\n"
        "    b.add(w.linePosToLocV(n))\n  end repeat\n  put b\nend repeat",
        "sprite(1).member = plain\nsprite(1).loc = point(300, 0)\nsprite(2).member = m\nsprite(2).loc = point(0, 0)",
        {{"kPage", c.page}, {"kPlain", std::string("<ol") + c.type + "><li>x<li>x<li>x<li>x<li>x<li>x<li>x</ol>"}});
    std::vector<std::vector<int>> bottoms;
    for (const std::string& line : {said.substr(0, said.find('\n')), said.substr(said.find('\n') + 1)}) {
      std::vector<int> list;
      const std::regex number("\\d+");
      for (std::sregex_iterator it(line.begin(), line.end(), number), end; it != end; ++it)
        list.push_back(std::stoi(it->str()));
      bottoms.push_back(list);
    }
    ASSERT_EQ(bottoms.size(), 2u) << said;
    ASSERT_EQ(bottoms[1].size(), c.marks.size()) << said;
    HeadlessPlayer player(bundle);
    player.tick(2);
    const Frame frame = player.engine().window().contents();
    const auto top = [&](const std::vector<int>& b, size_t line) { return line == 0 ? 0 : b[line - 1]; };
    for (size_t line = 0; line < c.marks.size(); ++line) {
      SCOPED_TRACE(line + 1);
      const int from = top(bottoms[1], line), to = bottoms[1][line];
      const uint32_t ground = frame.at(190, from);
      int differing = 0, drawn = 0;
      if (c.marks[line] == 0) {
        for (int y = from; y < to; ++y)
          for (int x = 0; x < kMarkRoom; ++x) drawn += frame.at(x, y) != ground;
        EXPECT_EQ(drawn, 0);
        continue;
      }
      if (c.marks[line] < 0) {
        for (int y = from; y < to; ++y)
          for (int x = 0; x < kMarkRoom; ++x) drawn += frame.at(x, y) != ground;
        EXPECT_GT(drawn, 0);
        continue;
      }
      // Lines of one height draw their marks alike, from the bottom up.
      const auto item = static_cast<size_t>(c.marks[line] - 1);
      const int plainTo = bottoms[0][item];
      ASSERT_EQ(to - from, plainTo - top(bottoms[0], item));
      for (int y = 1; y <= to - from; ++y) {
        for (int x = 0; x < kMarkRoom; ++x) {
          differing += frame.at(x, to - y) != frame.at(300 + x, plainTo - y);
          drawn += frame.at(x, to - y) != ground;
        }
      }
      EXPECT_EQ(differing, 0);
      EXPECT_GT(drawn, 0);
    }
  }
}

// What another program reads of a page's export. The page is read by a text member m and exported; a second member n
// reads the export, and a third k reads n's. Expects each of the `checks` (a list of truths about m, n and k) to hold,
// and answers what pandoc reads of m's export as `format`.
std::string readByPandocFromItsExport(const char* page, std::string_view checks = "[n.text = m.text, n.rtf = m.rtf]",
                                      const char* format = "markdown") {
  const std::string said = authored(fmt::format("m = new(#text)\nm.html = kPage\nn = new(#text)\nn.html = m.html\n"
                                                "k = new(#text)\nk.html = n.html\nput {}\nput m.html",
                                                checks),
                                    {{"kPage", page}});
  EXPECT_TRUE(std::regex_match(said.substr(0, said.find('\n')), std::regex(R"(\[1(, 1)*\])"))) << checks << "\n"
                                                                                               << said;
  TempFolder folder;
  const std::string exported = said.substr(said.find('\n') + 1);
  folder.write("page.html", exported.substr(1, exported.size() - 2));
  EXPECT_TRUE(folder.run(fmt::format("pandoc -f html -t {} -o read.txt page.html", format)));
  return folder.read("read.txt");
}

// For each page: pandoc reads its export as it reads the page itself, and the export reads back as the page did.
void expectPandocReadsEachExportAsItsPage(
    std::span<const char* const> pages, std::string_view checks = "[n.text = m.text, n.rtf = m.rtf, k.html = n.html]") {
  TempFolder folder;
  for (const char* page : pages) {
    folder.write("page.html", page);
    EXPECT_TRUE(folder.run("pandoc -f html -t markdown -o read.txt page.html"));
    EXPECT_EQ(readByPandocFromItsExport(page, checks), folder.read("read.txt")) << page;
  }
}

// Filled lines, as a page's division, paragraph or heading fills them, are exported in a division whose style gives the
// fill, aligned lines in one that aligns them too, with the blank line after them outside it: pandoc reads the fills,
// and the export reads back with the fills and the blank lines the page gave. Before, no fill was written, so a page
// read, exported and read again lost every background.
TEST(HtmlDocuments, AnExportKeepsTheFillOfItsLines) {
  constexpr std::pair<const char*, const char*> kCases[] = {
      {"<div style='background-color: #CCFFCC'>one<br>two</div><p>after</p>",
       "::: {style=\"background-color: #CCFFCC\"}\none\\\ntwo\n:::\n\nafter\n"},
      {"<p style='background:#ffcccc'>a</p><p style='background:#ffcccc;text-align:center'>b</p>"
       "<h2 style='background:#ccffcc'>H</h2><p>x</p>",
       "::: {style=\"background-color: #FFCCCC\"}\na\n:::\n\n::: {align=\"center\" style=\"background-color: "
       "#FFCCCC\"}\n"
       "b\n:::\n\n::: {style=\"background-color: #CCFFCC\"}\n## H\n:::\n\nx\n"},
      {"<blockquote><p style='background:#ccccff'>a</p><p>b</p></blockquote>",
       "> ::: {style=\"background-color: #CCCCFF\"}\n> a\n> :::\n>\n> b\n"},
  };
  for (const auto& [page, markdown] : kCases)
    EXPECT_EQ(
        readByPandocFromItsExport(page, "[n.text = m.text, n.rtf = m.rtf, k.html = n.html, m.rtf contains \"cbpat\"]"),
        markdown)
        << page;
  // The blank line between filled lines and a quotation stands on the page's background in the export's reading too.
  EXPECT_EQ(authored("m = new(#text)\nm.width = 300\nm.html = kPage\nn = new(#text)\nn.width = 300\nn.html = m.html\n"
                     "repeat with t in [m, n]\ni = t.image\ns = []\nrepeat with k = 1 to t.line.count\n"
                     "s.add(i.getPixel(295, t.linePosToLocV(k) - 3))\nend repeat\nput s\nend repeat",
                     {{"kPage", "<div style='background:#ffcccc'>f</div><blockquote><p>q</p></blockquote>e"}}),
            "[rgb(255, 204, 204), rgb(204, 204, 204), rgb(204, 204, 204), rgb(204, 204, 204)]\n"
            "[rgb(255, 204, 204), rgb(204, 204, 204), rgb(204, 204, 204), rgb(204, 204, 204)]");
}

// Words right above or at the end of an aligned or filled division end their line with the division's tag, as a
// quotation's words do: pandoc reads no hard break after them. Before, a line break was written before the tag.
TEST(HtmlDocuments, ADivisionsTagEndsTheLineBeforeIt) {
  constexpr const char* kPages[] = {
      "<p>before</p><div align=center>one<br>two</div>after<div align=right>y</div>tail",
      "<p>x</p><div style='background-color: #CCFFCC'>f<br>g</div>y",
      "a<div align=center><b>bold</b> <i>it</i></div><div align=right>r</div>z",
  };
  expectPandocReadsEachExportAsItsPage(kPages);
}

// A line of an item after its first under a single line end, as a line break, a division or the words after a list
// inside the item leave it, is exported as a line break in the item: the page reads back with the lines it had, and the
// other program reads them in the item. Before, the export wrote a paragraph there, which reads as a blank line more.
TEST(HtmlDocuments, AnItemsLaterLinesReadBackFromItsExport) {
  constexpr std::pair<const char*, const char*> kCases[] = {
      {"<ol><li>a<div>d</div></li><li>b</li></ol>", "1.  a\\\n    d\n2.  b\n"},
      {"<ol><li>i<br>j</li><li>z</li></ol>", "1.  i\\\n    j\n2.  z\n"},
      {"<ol><li>a<ul><li>x</li></ul>more</li><li>b</li></ol>", "1.  a\n    -   x\n\n    more\n2.  b\n"},
      {"<ol><li><blockquote>q</blockquote>r</li><li>z</li></ol>", "1.  q\n\n    r\n\n2.  z\n"},
      // A preformatted block or a table that opens the item is written in it.
      {"<ol><li><pre>p</pre>r</li><li>z</li></ol>", "1.  p\n\n    r\n\n2.  z\n"},
      {"<ol><li>a</li><li><table border=1><tr><td>x</td></tr></table></li><li>z</li></ol>",
       "1.  a\n\n2.  ---\n      x\n      ---\n\n3.  z\n"},
  };
  for (const auto& [page, markdown] : kCases) EXPECT_EQ(readByPandocFromItsExport(page), markdown) << page;
}

// A reply's quotation inside a list's item, as a mail quotes one under a numbered point, stands a step in at each
// level, as a browser shows it, and is exported a quotation in the one around it, so that it reads back with its
// levels, a preformatted block in it too; the line before a quotation that opens in it ends with the quotation's tag,
// as in the page, not with a line break more. Before, every level in an item stood at the item's quotation indent and
// was exported as one quotation, and later the line before the inner one ended with a line break that pandoc kept.
TEST(HtmlDocuments, QuotationsInAnItemKeepTheirLevels) {
  constexpr const char* kPage =
      "<ol><li>Reply<blockquote>They wrote<blockquote>Earlier words<pre>a  b</pre></blockquote>Back</blockquote></li>"
      "<li>Next</li></ol>";
  EXPECT_EQ(authored("m = new(#text)\nm.html = kPage\nn = new(#text)\nn.html = m.html\ns = []\n"
                     "repeat with i = 1 to m.paragraph.count\n"
                     "  s.add([m.paragraph[i].leftIndent, n.paragraph[i].leftIndent])\nend repeat\nput s",
                     {{"kPage", kPage}}),
            "[[36, 36], [36, 36], [72, 72], [72, 72], [36, 36], [36, 36]]");
  EXPECT_EQ(
      readByPandocFromItsExport(kPage, "[n.text = m.text, n.rtf = m.rtf, k.html = n.html]"),
      "1.  Reply\n\n    > They wrote\n    >\n    > > Earlier words\n    > >\n    > >     a  b\n    >\n    > Back\n\n"
      "2.  Next\n");
}

// A quotation in an item of a list that a quotation holds, as a mail quotes a reply that quoted under its numbered
// points, stands in both: at the item's indent, as a quotation in an item does, and exported a quotation in the item
// in the quotation, which pandoc reads as it reads the page, and which reads back with its levels. Before, it stood a
// level out, at the outer quotation's indent, and was exported as lines of the item, its quotation lost.
TEST(HtmlDocuments, AQuotationInAnItemOfAQuotedListStandsInBoth) {
  constexpr const char* kPage =
      "<blockquote type=\"cite\"><ol><li>Point one<blockquote>quoted words</blockquote>my answer</li>"
      "<li>Point two</li></ol></blockquote><p>Thanks</p>";
  EXPECT_EQ(authored("m = new(#text)\nm.html = kPage\nn = new(#text)\nn.html = m.html\ns = []\n"
                     "repeat with i = 1 to m.paragraph.count\n"
                     "  s.add([m.paragraph[i].leftIndent, n.paragraph[i].leftIndent])\nend repeat\nput s",
                     {{"kPage", kPage}}),
            "[[72, 72], [72, 72], [72, 72], [72, 72], [0, 0], [0, 0]]");
  EXPECT_EQ(readByPandocFromItsExport(kPage, "[n.text = m.text, n.rtf = m.rtf, k.html = n.html]"),
            "> 1.  Point one\n>\n>     > quoted words\n>\n>     my answer\n>\n> 2.  Point two\n\nThanks\n");
}

// A quotation that ends the last item of a quoted list, as a mail quotes a reply whose last point quoted, closes in
// the item, before the list and the quotation around it: pandoc reads the export as it reads the page, the item's
// number kept. Before, the export closed the list inside the inner quotation, and pandoc read the item as words.
TEST(HtmlDocuments, AQuotationThatEndsAQuotedListsLastItemClosesInIt) {
  constexpr const char* kTight[] = {"<blockquote><ol><li>a<blockquote>q</blockquote></li></ol></blockquote>"};
  expectPandocReadsEachExportAsItsPage(kTight);
  // The empty line above the inner quotation reads back in the format of the line above it (it draws nothing).
  constexpr const char* kLoose[] = {
      "<blockquote type=\"cite\"><ol><li><p>a</p><blockquote><p>q</p></blockquote></li></ol></blockquote><p>b</p>"};
  expectPandocReadsEachExportAsItsPage(kLoose, "[n.text = m.text, k.html = n.html]");
}

// Highlighted words, from a page's span or a document's marker colour, are exported in a span whose style gives the
// colour, inside and around the face tags and a link, so that pandoc reads the export as it reads the page and the
// export reads back with its highlights. Before, the page export dropped every highlight.
TEST(HtmlDocuments, AnExportKeepsTheColourOfHighlightedWords) {
  constexpr const char* kPages[] = {
      "<p>a <span style=\"background-color: #FFFF00\">x <b>y</b> z</span> b</p>",
      "<p><b>x<span style=\"background-color: #00FF00\">y</span>z</b></p>",
      ("<p><span style=\"background-color: #FFFF00\">one<br>two</span></p>"
       "<table><tr><td><span style=\"background-color: #FFFF00\">c</span></td><td>d</td></tr></table>"),
  };
  expectPandocReadsEachExportAsItsPage(kPages);
  const std::string said = authored(
      "m = new(#text)\nm.rtf = \"{\\rtf1\\ansi{\\colortbl;\\red255\\green255\\blue0;}plain "
      "{\\highlight1 marked} end\\par}\"\nn = new(#text)\nn.html = m.html\nput n.rtf contains \"\\highlight\"\n"
      "put m.html");
  EXPECT_TRUE(said.starts_with("1\n")) << said;
  EXPECT_NE(said.find("<span style=\"background-color: #FFFF00\">marked</span>"), std::string::npos) << said;
}

// A quotation under the words of a definition, as a glossary quotes a source after its words, and the empty line above
// it where the words are a paragraph, are exported in the words' definition: pandoc reads the export as it reads the
// page, the quotation in the definition. Before, the quotation began a definition of its own, which pandoc reads
// without its quotation, and the empty line above it was written as a line break, which pandoc keeps as a hard break.
TEST(HtmlDocuments, AQuotationUnderTheWordsOfADefinitionStaysInIt) {
  constexpr const char* kPages[] = {
      "<dl><dt>Term</dt><dd>para one<blockquote>quoted</blockquote></dd></dl><p>after</p>",
      "<dl><dt>Term</dt><dd><p>para one</p><blockquote><p>quoted</p></blockquote></dd></dl><p>after</p>",
      ("<dl><dt>T</dt><dd>words<blockquote>q</blockquote></dd><dt>U</dt><dd><p>w2</p><blockquote><p>q2</p>"
       "<blockquote><p>q3</p></blockquote></blockquote></dd></dl>"),
  };
  // The empty line above a quotation reads back in the format of the line above it (it draws nothing).
  expectPandocReadsEachExportAsItsPage(kPages, "[n.text = m.text, k.html = n.html]");
}

// A quotation right under words, with no empty line between them, as a reply quotes under its first line, ends the
// words' line with its own tag in the export: pandoc reads the words with no hard break after them, as in the page.
// Before, a line break was written before the quotation, which pandoc kept as a hard break.
TEST(HtmlDocuments, AQuotationRightUnderWordsEndsTheirLine) {
  constexpr const char* kPages[] = {
      "<p>x</p><blockquote>q</blockquote>",
      "x<blockquote>q</blockquote>after",
      ("<p><b>x</b> <span style=\"background-color: #FFFF00\">y</span></p><blockquote>q<blockquote>r</blockquote>"
       "</blockquote>"),
  };
  expectPandocReadsEachExportAsItsPage(kPages);
}

// The empty line after a preformatted block, as a page leaves one between the block and a paragraph after it, is the
// space between them in the export, a paragraph's, in a list's item too and after a table there: pandoc reads the
// export as it reads the page. Before, it was written as a line break after the block's closing tag, which pandoc
// read as an empty line holding a hard break.
TEST(HtmlDocuments, AnEmptyLineAfterAPreformattedBlockIsNoLineBreak) {
  constexpr const char* kPages[] = {
      "<p>x</p><pre>p  q</pre><p>y</p>",
      "x<pre>p  q</pre><p>y</p>",
      "<pre>a</pre><p>b</p><pre>c</pre><h2>h</h2>",
      // In a list's item too, after a table as well, where the item's words go on in a paragraph.
      "<ol><li>a<pre>p  q</pre><p>b</p></li><li>c</li></ol>",
      "<ul><li><pre>p  q</pre><p>b</p></li></ul>",
      "<ol><li>a<table border=1><tr><td>t</td></tr></table><p>b</p></li></ol>",
  };
  expectPandocReadsEachExportAsItsPage(kPages);
}

// A header cell is exported without a bold tag of its own, which its tag says already, and a bold cell after it in
// the row says its bold again: pandoc reads the header row as the page's, not as words made strong. Before, every
// header cell held a bold tag, which pandoc read as strong words in a table without a header.
TEST(HtmlDocuments, AHeaderCellIsBoldOfItself) {
  constexpr const char* kPages[] = {
      "<table border=\"1\"><tr><th>H1</th><th>H2</th></tr><tr><td>a</td><td>b</td></tr></table><p>after</p>",
      "<table border=\"1\"><tr><th>H <i>it</i></th><td><b>bold</b> x</td></tr></table>",
  };
  expectPandocReadsEachExportAsItsPage(kPages);
}

// Three levels of lists and quotations, as a mail quotes a reply that quoted a list under its numbered points, close
// their tags from the inside out, each quotation after the lists opened in it, whether the next item, the end of the
// outer quotation or the words after the lists end them: pandoc reads each export as it reads the page. Before, the
// quotations closed first and their lists after them, and pandoc read the outer items without their numbers.
TEST(HtmlDocuments, ThreeLevelsOfListsAndQuotationsCloseFromTheInsideOut) {
  constexpr const char* kPages[] = {
      "<blockquote><ol><li>a<blockquote>b<ul><li>c<blockquote>d</blockquote></li></ul></blockquote></li><li>e</li></ol>"
      "</blockquote><p>f</p>",
      "<blockquote><ol><li>a<blockquote>b<ul><li>c<blockquote>d</blockquote></li></ul></blockquote></li></ol>"
      "</blockquote><p>f</p>",
      "<ol><li>a<blockquote>b<ul><li>c<blockquote>d<ol><li>x</li></ol></blockquote></li></ul></blockquote></li>"
      "<li>e</li></ol>",
  };
  expectPandocReadsEachExportAsItsPage(kPages);
}

// A list in a quotation in a list's item, as a mail quotes a reply's bulleted points under a numbered one, is exported
// in the quotation in the item, each item at its level, so that pandoc reads the export as it reads the page.
// Before, its items were taken for a list at the outer list's level: the export closed the outer list inside the
// quotation and the quotation inside the inner list, and pandoc read the outer list's first item without its number.
TEST(HtmlDocuments, AListInAQuotationInAnItemStaysInBoth) {
  EXPECT_EQ(readByPandocFromItsExport("<ol><li>Plan<ol><li>step</li></ol></li><li>Reply<blockquote>They listed<ul>"
                                      "<li>one</li><li>two</li></ul>and more</blockquote>mine</li><li>End</li></ol>",
                                      "[n.text = m.text, n.rtf = m.rtf, k.html = n.html]"),
            "1.  Plan\n    1.  step\n\n2.  Reply\n\n    > They listed\n    >\n    > -   one\n    > -   two\n    >\n"
            "    > and more\n\n    mine\n\n3.  End\n");
}

// Quotations in a definition, one inside another, as a glossary quotes its sources, are exported inside the
// definition, each quotation inside the one around it and the words after the inner one in the outer: pandoc reads
// the levels as the page has them, and the page reads back with the indents it had. Before, the export began a
// definition inside the outer quotation for each of its later lines, so the words after the inner quotation read
// back a level in, inside it.
TEST(HtmlDocuments, QuotationsInADefinitionKeepTheirLevels) {
  constexpr const char* kPage =
      "<dl><dt>Term</dt><dd>said<blockquote>quoted<blockquote>inner</blockquote>back</blockquote>words</dd></dl>";
  EXPECT_EQ(authored("m = new(#text)\nm.html = kPage\nn = new(#text)\nn.html = m.html\ns = []\n"
                     "repeat with i = 1 to m.paragraph.count\n"
                     "  s.add([m.paragraph[i].leftIndent, n.paragraph[i].leftIndent])\nend repeat\nput s",
                     {{"kPage", kPage}}),
            "[[0, 0], [36, 36], [36, 36], [72, 72], [36, 36], [36, 36]]");
  const std::string read =
      readByPandocFromItsExport(kPage, "[n.text = m.text, k.html = n.html]", "markdown-definition_lists");
  EXPECT_NE(read.find("> quoted\n>\n> > inner\n>\n> back\n\nwords\n"), std::string::npos) << read;
}

// A definition list inside a definition, as generated references list a call's parameters under it, shows its terms
// at the definition's indent and their definitions a step in, a step a level as a browser shows them, and the page
// export writes each at its level, so that the other program reads the inner list inside the definition. Before, an
// inner term stood at its definition's indent, a third level twice as far in, and the export wrote the inner terms
// and definitions into the outer list.
TEST(HtmlDocuments, ADefinitionListInADefinitionStandsAStepIn) {
  constexpr const char* kPage =
      "<dl><dt>open(path, mode)</dt><dd>Opens a file.<dl><dt>path</dt><dd>Where the file is.</dd><dt>mode</dt>"
      "<dd>How to open it.<dl><dt>r</dt><dd>To read.</dd></dl></dd></dl></dd><dt>close()</dt><dd>Closes it.</dd></dl>";
  EXPECT_EQ(authored("m = new(#text)\nm.html = kPage\ns = []\nrepeat with i = 1 to m.paragraph.count\n"
                     "  s.add(m.paragraph[i].leftIndent)\nend repeat\nput s",
                     {{"kPage", kPage}}),
            "[0, 36, 36, 72, 36, 72, 72, 108, 0, 36]");
  EXPECT_EQ(readByPandocFromItsExport(kPage),
            "open(path, mode)\n:   Opens a file.\n\n    path\n    :   Where the file is.\n\n    mode\n"
            "    :   How to open it.\n\n        r\n        :   To read.\n\nclose()\n:   Closes it.\n");
}

// A definition that opens with a paragraph, as pandoc writes every definition of more than one line, stands a blank
// line below its term, and the page export writes that blank line in the definition, so the other program reads the
// list as the page has it. Before, the export wrote a paragraph in the term, after which the other program read no
// definition list at all.
TEST(HtmlDocuments, ADefinitionOpeningWithAParagraphIsExportedInTheList) {
  EXPECT_EQ(readByPandocFromItsExport("<dl><dt>Term one</dt><dd>Its definition.</dd><dt>Term two</dt><dd><p>Another "
                                      "definition.</p><dl><dt>Nested term</dt><dd><p>Nested definition.</p></dd></dl>"
                                      "</dd></dl><p>After.</p>"),
            "Term one\n:   Its definition.\n\nTerm two\n\n:   Another definition.\n\n    Nested term\n\n"
            "    :   Nested definition.\n\nAfter.\n");
}

// A mail's reply levels, as a mail program writes its hypertext part: each quotation inside another stands an indent
// further in, and the page export writes a quotation inside another for each level, so that the other program reads
// each line at the level the mail gives it. Before, every level came in at the first quotation's indent and was
// exported as one quotation, so the levels of the replies were lost.
TEST(HtmlDocuments, AMailsReplyLevelsKeepTheirIndents) {
  constexpr const char* kMail =
      "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\"></head><body>"
      "<p>Sounds good.</p><div class=\"moz-cite-prefix\">On 1/2/27 9:00, Ann wrote:<br></div>"
      "<blockquote type=\"cite\"><p>Shall we meet?</p><div class=\"moz-cite-prefix\">On 1/1/27 18:00, Bob wrote:<br>"
      "</div><blockquote type=\"cite\"><p>Are you free?</p><blockquote type=\"cite\">First message.<pre>x = 1\ny = 2"
      "</pre></blockquote><p>Bob</p></blockquote><p>Ann</p></blockquote></body></html>";
  EXPECT_EQ(authored("m = new(#text)\nm.html = kPage\nrepeat with i = 1 to m.paragraph.count\n"
                     "  if m.paragraph[i].text <> EMPTY then put m.paragraph[i].leftIndent && m.paragraph[i].word[1]\n"
                     "end repeat",
                     {{"kPage", kMail}}),
            "\"0 Sounds\"\n\"0 On\"\n\"36 Shall\"\n\"36 On\"\n\"72 Are\"\n\"108 First\"\n\"108 x\"\n\"108 y\"\n"
            "\"72 Bob\"\n\"36 Ann\"");
  // The other program's lines of the export, each indented by its level, are those it reads from the mail.
  TempFolder folder;
  folder.write("mail.html", kMail);
  ASSERT_TRUE(folder.run("pandoc -f html -t plain -o read.txt mail.html"));
  const auto lines = [](const std::string& read) {
    std::string kept;
    for (size_t at = 0; at < read.size();) {
      const size_t end = std::min(read.find('\n', at), read.size());
      if (end > at) kept += read.substr(at, end - at) + "\n";
      at = end + 1;
    }
    return kept;
  };
  EXPECT_EQ(lines(readByPandocFromItsExport(kMail, "[n.text = m.text, k.html = n.html]", "plain")),
            lines(folder.read("read.txt")));
}

// Where a quotation inside another opens or ends, as at each level of a mail's reply, its tag ends the line in the
// export, as in the page: pandoc reads the export as it reads the page. Before, the line before each such tag ended
// with a line break too, which pandoc kept as a hard break at the end of the line ("out\").
TEST(HtmlDocuments, NestedQuotationsEndTheirLinesWithTheirTags) {
  constexpr const char* kPages[] = {
      "<blockquote>On Monday you wrote:<blockquote>Shall we?</blockquote>Yes.</blockquote><p>After</p>",
      "<blockquote><blockquote>deep</blockquote>mid</blockquote>out",
      "<blockquote>a<blockquote>b<blockquote>c</blockquote></blockquote>d</blockquote>",
  };
  expectPandocReadsEachExportAsItsPage(kPages);
}

// A rule after words, in a paragraph, a list's item or a cell, ends their line in the export, as in the page, and so
// does a table after words: pandoc reads the export as it reads the page, and the page reads back as it was. Before,
// the export wrote a line break before the rule or the table as well, which pandoc kept as a hard break at the end of
// the words.
TEST(HtmlDocuments, ARuleOrATableAfterWordsEndsTheirLine) {
  constexpr const char* kPages[] = {
      "<p>Regards,<hr>Sent from my phone</p>",
      "<ul><li>a<br>b</li><li>c<hr>d</li></ul>",
      "<table border=1><tr><td>x<hr>y</td><td>z</td></tr></table>",
      "Totals:<table border=1><tr><td>a</td><td>1</td></tr></table>after",
      "<blockquote>Quoted:<table border=1><tr><td>a</td></tr></table></blockquote>",
  };
  expectPandocReadsEachExportAsItsPage(kPages);
}

// The empty line between a rule or a table and the words under it is exported as a paragraph, which pandoc reads as
// it reads the page, and which reads back as the empty line it was. Before, it was exported as a line break, which
// pandoc read as an empty line of its own.
TEST(HtmlDocuments, TheSpaceUnderARuleOrATableIsAParagraph) {
  constexpr const char* kPages[] = {
      "<p>one</p><hr><p>two</p>",
      "<p>a</p><hr><hr><p>b</p>",
      "<p>x</p><table border=1><tr><td>a</td></tr></table><p>y</p><p>z</p>",
  };
  expectPandocReadsEachExportAsItsPage(kPages);
}

// The empty line between a paragraph and a quotation under it, as pandoc and word processors write a quotation after
// a paragraph, in a list's item or a table's cell too, is exported as a paragraph: pandoc reads the export as it reads
// the page, and the page reads back with its lines. Before, the line end and the empty line were each exported as a
// line break, which pandoc read as a hard break after the words ("two\") and, outside a list, an empty line of its own.
TEST(HtmlDocuments, TheSpaceAboveAQuotationIsAParagraph) {
  constexpr const char* kPages[] = {
      "<p>two</p><blockquote><p>q</p></blockquote><p>three</p>",
      "<p><b>Ann</b> wrote:</p><blockquote><p>Hi</p><p>there</p></blockquote>",
      "<ol><li><p>one</p></li><li><p>two</p><blockquote><p>q</p></blockquote></li></ol>",
      "<ul><li><p>two</p><p>more</p><blockquote><p>q</p></blockquote>after</li></ul>",
      // A quotation that opens with a preformatted block or a heading.
      "<p>a</p><blockquote><pre>x  y</pre></blockquote>",
      "<p>a</p><blockquote><h3>Notes</h3><p>q</p></blockquote>",
      // In a cell too, where under words alone the quotation's tag ends their line.
      "<table border=1><tr><td><p>a</p><blockquote><p>q</p></blockquote></td><td>z</td></tr></table>",
      "<table border=1><tr><td>x</td><td><b>a</b><blockquote>q</blockquote>after</td></tr></table>",
  };
  // The empty line reads back as a line of the paragraph above it, not of the quotation: its indent draws nothing.
  expectPandocReadsEachExportAsItsPage(kPages, "[n.text = m.text, k.html = n.html]");
}

// A quotation inside another that opens with a preformatted block, as a reply quoting code, is exported with the
// block inside both quotations, its tags nested, and pandoc reads it as it reads the page. Before, the inner quotation
// was opened inside the block and closed before it, so the other program read the code one level out; later the blank
// line after the block was written as a line break, which pandoc read as a hard break of its own.
TEST(HtmlDocuments, ABlockOpeningANestedQuotationIsExportedInIt) {
  EXPECT_EQ(readByPandocFromItsExport("<blockquote><blockquote><pre>x = 1\ny = 2</pre><p>said</p></blockquote>"
                                      "</blockquote><p>after</p>",
                                      "[n.text = m.text, k.html = n.html]"),
            "> >     x = 1\n> >     y = 2\n> >\n> > said\n\nafter\n");
}

// A heading inside a quotation, as a forwarded message's subject, is exported inside the quotation, one inside
// another too, so that the other program reads it in the quotation. Before, the export wrote it outside the
// quotation, as a definition of a list of its own, and split the quotation around it.
TEST(HtmlDocuments, AHeadingInAQuotationIsExportedInIt) {
  EXPECT_EQ(readByPandocFromItsExport("<blockquote><h3>Re: plans</h3><p>Sounds good.</p><blockquote><h4>Earlier</h4>"
                                      "<p>Shall we?</p></blockquote></blockquote><p>after</p>",
                                      "[n.text = m.text, k.html = n.html]"),
            "> ### Re: plans\n>\n> Sounds good.\n>\n> > #### Earlier\n> >\n> > Shall we?\n\nafter\n");
}

// A list inside a quotation, as a mail quotes the steps of another, is exported inside the quotation, its items apart,
// so that the other program reads the list in the quotation as the page has it. Before, the export wrote the
// quotation inside the list's first item and closed it in the last, so the other program read the items as one
// item's lines and the list outside the quotation. A definition list was written with the quotation opened in its
// first term and closed after the list, so its terms and definitions read as plain lines.
TEST(HtmlDocuments, AListInAQuotationIsExportedInIt) {
  constexpr std::pair<const char*, const char*> kCases[] = {
      {"<blockquote><p>Steps:</p><ol><li>Open</li><li>Save</li></ol><p>Done.</p></blockquote>",
       "> Steps:\n>\n> 1.  Open\n> 2.  Save\n>\n> Done.\n"},
      {"<blockquote><ul><li>a</li><li>b</li></ul></blockquote><p>After</p>", "> -   a\n> -   b\n\nAfter\n"},
      {"<blockquote><p>On Monday:</p><blockquote><ul><li>x</li><li>y</li></ul></blockquote></blockquote>",
       "> On Monday:\n>\n> > -   x\n> > -   y\n"},
      {"<blockquote><dl><dt>Term</dt><dd>Its meaning.</dd></dl><p>Done.</p></blockquote><p>After</p>",
       "> Term\n> :   Its meaning.\n>\n> Done.\n\nAfter\n"},
      {"<blockquote><blockquote><dl><dt>A</dt><dd>first</dd><dt>B</dt><dd>second</dd></dl></blockquote>"
       "<p>Words.</p></blockquote>",
       "> > A\n> > :   first\n> >\n> > B\n> > :   second\n>\n> Words.\n"},
  };
  for (const auto& [page, markdown] : kCases)
    EXPECT_EQ(readByPandocFromItsExport(page, "[n.text = m.text, k.html = n.html]"), markdown) << page;
}

// A preformatted block under the words of a definition, as generated references show an example, is exported in
// that definition: the page reads back with the lines it had, and the other program reads the block with the words.
// Before, the export began a definition of its own for the block, which reads back as a blank line before it.
TEST(HtmlDocuments, APreformattedBlockInADefinitionReadsBackAsItWas) {
  constexpr std::pair<const char*, const char*> kCases[] = {
      {"<dl><dt>t</dt><dd>a<pre>p</pre>b</dd></dl>", "t\n\n:   a\n\n        p\n\n:   b\n"},
      {"<dl><dt>t</dt><dd>a<pre>p\nq</pre></dd><dt>u</dt><dd>v</dd></dl>",
       "t\n\n:   a\n\n        p\n        q\n\nu\n:   v\n"},
  };
  for (const auto& [page, markdown] : kCases) EXPECT_EQ(readByPandocFromItsExport(page), markdown) << page;
}

// A rule runs across the room of its line, as a page draws one: from the margin, or the quotation's indent, to the
// text's right edge, thin and in the middle of its line. Before, it was a narrow box around its character.
TEST(HtmlDocuments, ARuleRunsAcrossItsLine) {
  const struct {
    const char* page;
    int left;  // where the rule begins; it ends at the member's right edge, 300
  } cases[] = {
      {"<p>a</p><hr><p>b</p>", 0},
      {"<blockquote>q<hr noshade size=3>r</blockquote>", 36},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    TestBundle bundle;
    // The top and bottom of the rule's line.
    const std::string said = authorFrameMovie(
        bundle,
        "m = new(#text)\nm.width = 300\nm.html = kPage\nrepeat with n = 1 to m.line.count\n"
        "  if m.line[n] = \"-\" then put m.linePosToLocV(n - 1)\n  if m.line[n] = \"-\" then put m.linePosToLocV(n)\n"
        "end repeat",
        "sprite(1).member = m\nsprite(1).loc = point(0, 0)", {{"kPage", c.page}});
    const size_t split = said.find('\n');
    ASSERT_NE(split, std::string::npos) << said;
    const int top = std::stoi(said.substr(0, split)), bottom = std::stoi(said.substr(split + 1));
    HeadlessPlayer player(bundle);
    player.tick(2);
    const Frame frame = player.engine().window().contents();
    // The longest stretch of one row of the line drawn apart from the ground, and the rows that hold one as long.
    const uint32_t ground = frame.at(150, top);
    int from = -1, to = -1, rows = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = 0, start = -1; x <= 300; ++x) {
        const bool drawn = x < 300 && frame.at(x, y) != ground;
        if (drawn && start < 0) start = x;
        if (drawn || start < 0) continue;
        if (x - start > to - from) from = start, to = x, rows = 0;
        if (x - start == to - from) ++rows;
        start = -1;
      }
    }
    EXPECT_NEAR(from, c.left, 1);
    EXPECT_GE(to, 298);
    EXPECT_LE(rows, 4) << "rows";
  }
}

// A list that begins at another number is exported with its start, so that the other program numbers its items as
// they are drawn, and the page reads back with the same numbers, as an item given a number of its own does. Before,
// neither was read, and the items were numbered from 1.
TEST(HtmlDocuments, AListThatBeginsAtAnotherNumberKeepsItsNumbers) {
  EXPECT_EQ(
      readByPandocFromItsExport("<ol><li>a</li></ol><p>x</p><ol start=\"2\" type=\"1\"><li>b</li><li>c</li></ol>"),
      "1.  a\n\nx\n\n2.  b\n3.  c\n");
  // An item given a number of its own keeps it in the export, and the items after it count on from it.
  const std::string valued = authored(
      "m = new(#text)\nm.html = \"<ol><li>a</li><li value=5>b</li><li>c</li></ol>\"\nn = new(#text)\n"
      "n.html = m.html\nput [n.rtf = m.rtf, m.rtf contains \"{\\listtext\\uc0 6.\"]");
  EXPECT_EQ(valued, "[1, 1]");
}

// A list of letters or roman figures, as its type says, numbers its items so, on the stage as in the RTF export's
// list text, and the page export says its type, which the other program reads. Before, every such list was numbered
// in figures.
TEST(HtmlDocuments, AListOfLettersOrRomanFiguresKeepsThem) {
  EXPECT_EQ(
      readByPandocFromItsExport("<ol type=\"a\"><li>x</li><li>y</li></ol><p>t</p><ol start=3 type=I><li>z</li></ol>",
                                "[m.rtf contains \"{\\listtext\\uc0 b.\", m.rtf contains \"{\\listtext\\uc0 III.\"]"),
      "a.  x\nb.  y\n\nt\n\nIII. z\n");
}

// A reversed list counts down, from its start or else from its number of items, in the RTF export's list text as on
// the stage, and its page export says so, as another program's parser reads it: the page reads back as it was.
// Before, the attribute was not read and its items counted up from 1.
TEST(HtmlDocuments, AReversedListCountsDown) {
  const std::string said = authored(
      "m = new(#text)\nm.html = kPage\nn = new(#text)\nn.html = m.html\nput [n.text = m.text, n.rtf = m.rtf]\n"
      "r = []\nrepeat with mark in [\"3.\\tab}p\", \"1.\\tab}r\", \"1.\\tab}a\", \"0.\\tab}b\", \"x.\\tab}c\", "
      "\"iii.\\tab}e\"]\n  r.add(m.rtf contains \"{\\listtext\\uc0 \" & mark)\nend repeat\nput r\nput m.html",
      {{"kPage",
        "<ol reversed><li>p<li>q<li>r</ol><p>t</p><ol reversed start=1><li>a<li>b</ol><ol reversed start=10 "
        "type=i><li>c<li value=4>d<li>e</ol>"}});
  EXPECT_EQ(said.substr(0, said.find("\n\"<html>")), "[1, 1]\n[1, 1, 1, 1, 1, 1]") << said;
  TempFolder folder;
  folder.write("page.html", said.substr(said.find("<html>"), said.rfind('"') - said.find("<html>")));
  folder.write("lists.py", R"(import sys
from html.parser import HTMLParser
class Lists(HTMLParser):
    def handle_starttag(self, tag, attributes):
        if tag == "ol": print(sorted(dict(attributes).items()))
Lists().feed(open(sys.argv[1], encoding="utf-8").read())
)");
  EXPECT_TRUE(folder.run("python3 lists.py page.html > lists.txt"));
  EXPECT_EQ(folder.read("lists.txt"),
            "[('reversed', 'reversed')]\n[('reversed', 'reversed'), ('start', '1')]\n"
            "[('reversed', 'reversed'), ('start', '10'), ('type', 'i')]\n");
}

// A list's start and an item's value are read as a browser reads them: after blanks, up to the first character that
// is no digit, and not at all without a digit, where the count goes on. Before, a blank before the digits or a word
// read as 0, so the item drew 0., and a percent sign made the number negative.
TEST(HtmlDocuments, AListsNumbersAreReadAsABrowserReadsThem) {
  constexpr std::pair<const char*, const char*> kCases[] = {
      {"<ol start=\" 3\"><li>a<li>b</ol>", "3. 4."},
      {"<ol start=abc><li>a<li>b</ol>", "1. 2."},
      {"<ol start=\"5%\"><li>a</ol>", "5."},
      {"<ol><li>a<li value=\"\n 7\">b<li>c<li value=x>d</ol>", "1. 7. 8. 9."},
      {"<ol reversed start=\"x\"><li>a<li>b<li>c</ol>", "3. 2. 1."},
  };
  for (const auto& [page, marks] : kCases) {
    const std::string rtf = authored("m = new(#text)\nm.html = kPage\nput m.rtf", {{"kPage", page}});
    std::string read;
    const std::regex mark("\\{\\\\listtext\\\\uc0 ([^\\\\]*)\\\\tab\\}");
    for (std::sregex_iterator it(rtf.begin(), rtf.end(), mark), end; it != end; ++it) {
      std::string number = (*it)[1].str();
      std::erase(number, '\n');  // the export's line breaks
      read += (read.empty() ? "" : " ") + number;
    }
    EXPECT_EQ(read, marks) << page;
  }
}

// The RTF export's list table says where each list begins and how it writes its numbers, so that a program that
// numbers the items itself, as pandoc and word processors do, shows the numbers drawn; an item's later lines keep it
// in its list. Before, every list began at 1 in figures, and a block in an item began a list of its own after it.
TEST(HtmlDocuments, TheRtfListTableSaysHowEachListNumbers) {
  const std::string said = authored(
      "m = new(#text)\nm.html = kPage\nput m.rtf",
      {{"kPage",
        "<ol type=I><li>a<li>b</ol><p>x</p><ol start=3 type=a><li>c<li>d</ol><ol><li>e<pre>p</pre><li>f</ol>"}});
  const std::string rtf = said.substr(1, said.size() - 2);
  size_t lists = 0;
  for (size_t at = rtf.find("\\listoverride\\listid"); at != std::string::npos;
       at = rtf.find("\\listoverride\\listid", at + 1))
    ++lists;
  EXPECT_EQ(lists, 3u) << rtf;
  TempFolder folder;
  folder.write("list.rtf", rtf);
  EXPECT_TRUE(folder.run("pandoc -f rtf -t plain -o list.txt list.rtf"));
  EXPECT_EQ(folder.read("list.txt").substr(0, 30), "I.  a\n\nII. b\n\nx\n\nc.  c\n\nd.  d\n") << rtf;
}

// Two ordered lists one after the other in an item are two lists: the second numbers from its own start, on the
// stage as in the RTF export's list text, and the page export writes them apart, so the other program reads both as
// they were. Before, the second counted on from the first, and the export joined them into one list.
TEST(HtmlDocuments, TwoListsInOneItemNumberApart) {
  EXPECT_EQ(
      readByPandocFromItsExport("<ol><li>a<ol><li>x</li><li>y</li></ol><ol type=\"i\"><li>z</li></ol><ol><li>w</li>"
                                "</ol></li><li>b</li></ol>",
                                "[n.text = m.text, n.rtf = m.rtf, m.rtf contains \"{\\listtext\\uc0 i.\\tab}z\", "
                                "m.rtf contains \"{\\listtext\\uc0 1.\\tab}w\"]",
                                "plain"),
      "1.  a\n    1.  x\n    2.  y\n\n    i.  z\n\n    1.  w\n2.  b\n");
}

// A definition list in a list's item, as generated references write a step's parameters, is exported in the item,
// its terms as terms: the page reads back with its words and numbers, and the other program reads the list where it
// was. Before, the export closed the item's list around it and took its terms for definitions and its definitions
// for terms, so the item after it read back unnumbered or from 1 again.
TEST(HtmlDocuments, ADefinitionListInAnItemIsExportedInIt) {
  constexpr std::pair<const char*, const char*> kCases[] = {
      {"<ol><li>a<dl><dt>t</dt><dd>d</dd></dl></li><li>b</li></ol>", "1.  a\n\n    t\n    :   d\n2.  b\n"},
      {"<ul><li>a<ol><li>b<dl><dt>t<dd>d</dl></ol><li>c</ul>", "-   a\n    1.  b\n\n        t\n        :   d\n-   c\n"},
  };
  for (const auto& [page, markdown] : kCases)
    EXPECT_EQ(readByPandocFromItsExport(page, "[n.text = m.text, k.rtf = n.rtf]"), markdown) << page;
}

// Each list stands one step in from the item that holds it, so that lists nested three and four deep are exported
// at their own depth, and the other program reads every item where it was. Before, the third level stood two steps
// in and the fourth three more, so the export nested them four and seven deep, and the other program read the item
// after them as no item of the list.
TEST(HtmlDocuments, ListsNestedDeepAreExportedAtTheirDepth) {
  TempFolder folder;
  const std::string page =
      "<ul>\n<li>a1\n<ul>\n<li>b1\n<ul>\n<li>c1\n<ul>\n<li>d1</li>\n</ul></li>\n<li>c2</li>\n"
      "</ul></li>\n</ul></li>\n<li>a2</li>\n</ul>";
  const std::string said = authored("m = new(#text)\nm.html = kPage\nput m.html", {{"kPage", page}});
  folder.write("page.html", said.substr(1, said.size() - 2));
  EXPECT_TRUE(folder.run("pandoc -f html -t markdown -o list.md page.html"));
  EXPECT_EQ(folder.read("list.md"), "-   a1\n    -   b1\n        -   c1\n            -   d1\n        -   c2\n-   a2\n");
}

// A closing face tag gives back the face that its opening tag found, as a browser shows it: the words of a heading
// after a bold word in it stay bold, as those of a quotation's title after an italic one stay italic. A closing tag
// that opened nothing turns its face off. Before, every closing tag turned its face off.
TEST(HtmlDocuments, AClosingFaceTagGivesBackTheFaceItFound) {
  const struct {
    const char* page;
    const char* faces;  // of the words one by one
  } cases[] = {
      {"<h2>Two <strong>bold</strong> head</h2>", "[#bold] [#bold] [#bold]"},
      {"<b>a <b>b</b> c</b> d", "[#bold] [#bold] [#bold] [#plain]"},
      {"<cite>a <em>b</em> c</cite> d", "[#italic] [#italic] [#italic] [#plain]"},
      {"<u>a <i>b <u>c</u> d</i> e</u> f",
       "[#underline] [#italic, #underline] [#italic, #underline] "
       "[#italic, #underline] [#underline] [#plain]"},
      {"<b>a</i> b</b> c</b> d", "[#bold] [#bold] [#plain] [#plain]"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(authored("m = new(#text)\nm.html = kPage\ns = string(m.word[1].fontStyle)\n"
                       "repeat with i = 2 to m.word.count\n  s = s && string(m.word[i].fontStyle)\nend repeat\nput s",
                       {{"kPage", test.page}}),
              std::string("\"") + test.faces + "\"")
        << test.page;
  }
}

// Blank lines read back from the export as many as they were: after text, after a list, also one whose last item
// ends with a table or holds a face or an alignment. Before, every two line ends after a list were taken for the
// blank line that the list's closing tags stand for, and after a blank line a paragraph tag was written for two line
// ends, which a reader takes for none, so from the third line end on they were lost.
TEST(HtmlDocuments, BlankLinesReadBackFromTheExportAsManyAsTheyWere) {
  for (const char* page :
       {"a<br><br><br><br>b", "<ul><li>a</li></ul><br><br>x", "<ul><li>a</li></ul><br><p>x</p>",
        "<ol><li>one<table><tr><td>c</td></tr></table></li></ol><br><br><p>out</p>",
        "<ul><li><b>bold</b></li></ul><br>x", "<ul><li><p align=center>mid</p></li></ul><br><br>x"}) {
    const std::string said = authored(
        "m = new(#text)\nm.html = kPage\nn = new(#text)\nn.html = m.html\nput [n.text = m.text, n.line.count]\n"
        "put m.html",
        {{"kPage", page}});
    const std::string exported = said.substr(said.find('\n') + 1);
    EXPECT_EQ(said.substr(0, said.find(',')), "[1") << page << "\n" << said;
    EXPECT_EQ(misnested(exported.substr(1, exported.size() - 2)), "") << exported;
  }
}

// What a browser's parser makes of the paragraph tags of a page: a block's start tag ends the paragraph open before
// it, and a closing paragraph tag with none open is an empty paragraph of its own. Prints one line for each such tag.
constexpr const char* kParagraphReader = R"(import sys
from html.parser import HTMLParser
class Paragraphs(HTMLParser):
    blocks = {"p", "div", "ul", "ol", "dl", "table", "pre", "blockquote", "hr", "h1", "h2", "h3", "h4", "h5", "h6"}
    def __init__(self):
        super().__init__()
        self.open, self.empty = False, []
    def handle_starttag(self, tag, attributes):
        if tag in self.blocks: self.open = tag == "p"
    def handle_endtag(self, tag):
        if tag == "p" and not self.open: self.empty.append(self.getpos())
        if tag in self.blocks: self.open = False
page = Paragraphs()
page.feed(open(sys.argv[1], encoding="utf-8").read())
print("\n".join("empty paragraph at line %d" % line for line, _ in page.empty))
)";

// An aligned paragraph next to a list ends before the list's tags, so a browser reads no empty paragraph from its
// closing tag. Before, a centred paragraph before a list wrote its closing tag after the list's opening one.
TEST(HtmlDocuments, AnAlignedParagraphEndsBeforeTheListBesideIt) {
  for (const char* page :
       {"<html><body><p align=center>Title</p><ul><li>one</li><li>two</li></ul><p>after</p></body></html>",
        "<html><body><ol><li>one</li><li>two</li></ol><p align=right>Signed</p><ul><li>three</li></ul></body></html>",
        "<html><body><ul><li>one</li></ul><p align=center>middle</p><dl><dt>Term</dt><dd>Its definition.</dd></dl>"
        "</body></html>"}) {
    const std::string said = authored("m = new(#text)\nm.html = kPage\nput m.html", {{"kPage", page}});
    TempFolder folder;
    folder.write("paragraphs.py", kParagraphReader);
    folder.write("page.html", said.substr(1, said.size() - 2));
    EXPECT_TRUE(folder.run("python3 paragraphs.py page.html > empty.txt"));
    EXPECT_EQ(folder.read("empty.txt"), "\n") << said;
    EXPECT_EQ(misnested(said), "") << said;
  }
}

// Each word of a page with the alignment a browser shows it in, one a line: a paragraph ends at the start of a block
// or an item, as a browser's tree builder ends it, and an item at the next item.
constexpr const char* kAlignmentReader = R"(import sys
from html.parser import HTMLParser
class Aligned(HTMLParser):
    ends_p = {"p", "div", "ul", "ol", "li", "dl", "dt", "dd", "table", "pre", "blockquote", "center", "hr"}
    empty = {"br", "hr", "img", "meta"}
    def __init__(self):
        super().__init__()
        self.open, self.read = [], []
    def close(self, tag):
        while any(t == tag for t, _ in self.open):
            if self.open.pop()[0] == tag: break
    def handle_starttag(self, tag, attributes):
        if tag in self.ends_p: self.close("p")
        if tag == "li": self.close("li")
        if tag in self.empty: return
        align = "center" if tag == "center" else dict(attributes).get("align")
        self.open.append((tag, align))
    def handle_endtag(self, tag):
        self.close(tag)
    def handle_data(self, data):
        if any(t == "title" for t, _ in self.open): return
        align = next((a for _, a in reversed(self.open) if a), "left")
        self.read += ["%s %s" % (word, align) for word in data.split()]
page = Aligned()
page.feed(open(sys.argv[1], encoding="utf-8").read())
print("\n".join(page.read))
)";

// A list's items aligned by a paragraph, a division or a center tag in the item, or by a block around the list, are
// aligned as a browser shows them, and so are they in the export, each keeping its mark. Before, an item begun by an
// aligned paragraph or division was not aligned, and the export of an aligned item opened its paragraph before the
// item's tag, which ends it in a browser's reading, so the items showed unaligned; an item begun by a center tag lost
// its mark, and the export wrote its words in the list outside any item, where other programs drop them.
TEST(HtmlDocuments, AnAlignedItemIsShownAlignedAndExportedSo) {
  const auto aligned = [](const std::string& page) {
    TempFolder folder;
    folder.write("aligned.py", kAlignmentReader);
    folder.write("page.html", page);
    EXPECT_TRUE(folder.run("python3 aligned.py page.html > aligned.txt"));
    return folder.read("aligned.txt");
  };
  const std::pair<const char*, const char*> cases[] = {
      {"<ul><li><p align=center>one</p></li><li>two</li></ul>", "[#center, #left]"},
      {"<ol><li><div align=right>one</div></li><li>two</li></ol>", "[#right, #left]"},
      {"<ul><li><center>one <a href=x.html>link</a></center></li><li>two</li></ul>", "[#center, #left]"},
      {"<center><ul><li>one</li><li>two</li></ul></center><p>after</p>", "[#center, #center, #center, #left]"},
  };
  for (const auto& [list, alignments] : cases) {
    const std::string page = std::string("<html><body>") + list + "</body></html>";
    const std::string said = authored(R"(m = new(#text)
m.html = kPage
s = []
repeat with i = 1 to m.paragraph.count
  s.add(m.paragraph[i].alignment)
end repeat
put s
put m.html)",
                                      {{"kPage", page}});
    const size_t split = said.find('\n');
    EXPECT_EQ(said.substr(0, split), alignments) << list;
    const std::string exported = said.substr(split + 2, said.size() - split - 3);
    EXPECT_EQ(aligned(exported), aligned(page)) << exported;
    EXPECT_NE(exported.find("<li>one"), std::string::npos) << exported;
  }
}

// A preformatted block, as converters write code, reads back from its export with the lines around it as they were,
// however often the page goes through the export: the block's tags end lines of their own. A block in a quotation
// keeps its lines in one block; before, each line was written as an item of the list that stood for the quotation's
// indent, inside the block, and read back with a blank line after it.
TEST(HtmlDocuments, APreformattedBlockKeepsItsLinesThroughTheExport) {
  for (const char* page : {"<html><body><p>Left</p><pre>code\nmore</pre><p>after</p></body></html>",
                           "<html><body>Left<br><pre>code <b>bold</b></pre>after</body></html>",
                           "<html><body><pre>code</pre>after</body></html>",
                           "<html><body><blockquote><pre>one\ntwo\nthree</pre></blockquote></body></html>"}) {
    EXPECT_EQ(authored("m = new(#text)\nm.html = kPage\nn = new(#text)\nn.html = m.html\nput n.text = m.text",
                       {{"kPage", page}}),
              "1")
        << page;
  }
}

// Colours as pages write them: a table's and a cell's background by name or in the short #rgb form, as text colours
// are, the short form of a text colour, and a colour a digit or two short, its first digits red and green as a
// browser reads them. Before, a background given by name was lost, #00f read as 0x00000F and #FF800 as 0x0FF800.
TEST(HtmlDocuments, ColoursByNameAndInTheShortFormColourCellsAndText) {
  EXPECT_EQ(authored(R"(m = new(#text)
m.width = 300
m.html = "<html><body bgcolor=#FFFFFF><table bgcolor=Yellow><tr><td bgcolor=red>aa</td><td bgcolor=#00f>bb</td>" & \
  "<td>cc</td><td bgcolor=nocolour>dd</td><td bgcolor=#80FF>ee</td></tr></table><font color=navy>n</font>" & \
  "<font color=#0F0>g</font><font color=#FF800>o</font></body></html>"
img = m.image
repeat with n in [1, 4, 7, 10, 13]
  put img.getPixel(m.charPosToLoc(n).locH + 1, 1)
end repeat
put m.char[16].color && m.char[17].color && m.char[18].color)"),
            "rgb(255, 0, 0)\nrgb(0, 0, 255)\nrgb(255, 255, 0)\nrgb(255, 255, 0)\nrgb(128, 255, 0)\n"
            "\"rgb(0, 0, 128) rgb(0, 255, 0) rgb(255, 128, 0)\"");
}

// The closing tags of big and small give back the size the text had before them, 18 points after a basefont of 5
// and 24 inside a heading, as a page shows them; before, each closing tag did nothing, so the text after stayed large
// or small, and a heading's words after a small one stayed small.
TEST(HtmlDocuments, BigAndSmallEndWithTheirTags) {
  EXPECT_EQ(authored(R"(m = new(#text)
m.html = "<html><body><basefont size=5>a<big>b</big>c<small>d<small>e</small>f</small>g<h1>h<small>i</small>j</h1></body></html>"
s = ""
repeat with i = 1 to m.char.count
  if m.char[i] <> RETURN then put m.char[i] & m.char[i].fontSize & " " after s
end repeat
put s)"),
            "\"a18 b24 c18 d14 e12 f14 g18 h24 i14 j24 \"");
}

// A font size that is not a number leaves the text at the size it had, as a browser ignores it, and one with blanks
// before it is read after them; before, each was read as size 1, and a basefont of that kind left the rest of the page
// at 9 points.
TEST(HtmlDocuments, AFontSizeThatIsNoNumberLeavesTheSize) {
  EXPECT_EQ(authored(R"(m = new(#text)
m.html = "<html><body>a<font size=abc>b</font><font size=''>c</font><font size=' 5'>d</font><font size=+x>e</font><basefont size=zz>f<font size=-1>g</font></body></html>"
s = ""
repeat with i = 1 to m.char.count
  put m.char[i] & m.char[i].fontSize & " " after s
end repeat
put s)"),
            "\"a12 b12 c12 d18 e12 f12 g10 \"");
}

// A link left open, as older pages leave each link of a row, ends where the next one begins and keeps its last
// letter; before, it ended a character short.
TEST(HtmlDocuments, ALinkLeftOpenEndsWhereTheNextBegins) {
  EXPECT_EQ(authored(R"(m = new(#text)
m.html = "<html><body><a href=one.html>One<a href=two.html>Two</a> <a name=top>Top<a href=#top>Up</a></body></html>"
put m.text
put m.hyperlinks
repeat with l in m.hyperlinks
  put m.char[l[1]..l[2]] && m.char[l[1]..l[2]].hyperlink
end repeat)"),
            "\"OneTwo TopUp\"\n[[1, 3], [4, 6], [11, 12]]\n\"One one.html\"\n\"Two two.html\"\n\"Up #top\"");
}

// Anchors of neighbouring list items, blocks and cells are the links a browser reads, even when they lead to the same
// address, as a navigation list or a heading and its "Read more" do; an anchor left open over the end of an item is
// one link. Before, every anchor to the address after only line ends and cell breaks joined the last one, so a table's
// rows read as one link over their tabs and line ends.
TEST(HtmlDocuments, NeighbouringAnchorsToOneAddressStayApart) {
  const std::pair<const char*, const char*> cases[] = {
      {"<ul><li><a href=/>Home</a></li><li><a href=/>Start</a></li></ul>", "[[1, 4], [6, 10]]"},
      {"<h2><a href=a>Title</a></h2><p><a href=a>Read more</a></p>", "[[1, 5], [8, 16]]"},
      {"<table><tr><td><a href=p>Item one</a></td><td><a href=p>details</a></td></tr><tr><td><a href=p>x</a></td>"
       "</tr></table>",
       "[[1, 8], [10, 16], [18, 18]]"},
      {"<div><a href=a>one</a></div><div><a href=a>two</a></div>", "[[1, 3], [5, 7]]"},
      {"<ul><li>one <a href=x>two</li><li>three</a> four</li></ul>", "[[5, 13]]"},
  };
  for (const auto& [body, links] : cases) {
    EXPECT_EQ(authored("m = new(#text)\nm.html = \"<html><body>\" & kBody & \"</body></html>\"\nput m.hyperlinks",
                       {{"kBody", body}}),
              links)
        << body;
  }
}

// A member's link over words of several faces, sizes and colours, or over a line end, is exported as a link in each
// run; the page and the member's RTF both read back as the one link the member had. Before, the page read back as a
// link for each run, with one address.
TEST(HtmlDocuments, ALinkOverSeveralRunsReadsBackAsOneLink) {
  const std::pair<const char*, const char*> cases[] = {
      {"m.text = \"one two three four five six\"\nm.char[5..23].hyperlink = \"http://x/\"\n"
       "m.char[5..7].fontStyle = [#bold]\nm.char[9..13].fontStyle = [#italic]\nm.char[15..18].fontSize = 24\n"
       "m.char[20..23].color = rgb(255, 0, 0)",
       "[[5, 23]]"},
      {"m.text = \"one two\" & RETURN & \"three four\"\nm.char[5..13].hyperlink = \"http://x/\"", "[[5, 13]]"},
      {"m.text = \"one two\" & RETURN & \"three four\"\nm.char[5..13].hyperlink = \"http://x/\"\n"
       "m.line[2].alignment = #right\nm.char[1..6].fontStyle = [#bold]",
       "[[5, 13]]"},
  };
  for (const auto& [made, links] : cases) {
    const std::string said = authored(std::string("m = new(#text)\n") + made +
                                      "\nh = new(#text)\nh.html = m.html\nr = new(#text)\nr.rtf = m.rtf\n"
                                      "put m.hyperlinks\nput h.hyperlinks\nput r.hyperlinks\n"
                                      "put [h.char[6].hyperlink, h.char[12].hyperlink]");
    EXPECT_EQ(said, std::string(links) + "\n" + links + "\n" + links + "\n[\"http://x/\", \"http://x/\"]") << made;
  }
}

// Anchors written by hand join into one link only where one begins just where another to the same address ends; a
// blank between them, or another address, keeps them apart, and a link of one character after another is listed.
TEST(HtmlDocuments, AdjacentAnchorsToOneAddressAreOneLink) {
  EXPECT_EQ(authored(R"(m = new(#text)
m.html = "<html><body>one <a href=x>two</a><a href=x><b>three</b></a> <a href=x>four</a><a href=y>five</a></body></html>"
put m.text
put m.hyperlinks
m.html = "<html><body><a href=y>a</a><a href=x>b</a><a href=x>c</a>d <a href=x>e<a href=x>f</a></body></html>"
put m.hyperlinks)"),
            "\"one twothree fourfive\"\n[[5, 12], [14, 17], [18, 21]]\n[[1, 1], [2, 3], [6, 7]]");
}

// A defined term, as glossaries and reference pages mark one, stands in its sentence in its own face, and the
// sentence goes on after it on the same line with the paragraph's alignment; before, the term ended the paragraph and
// the rest of the sentence was a left-aligned line of its own.
TEST(HtmlDocuments, ADefinedTermStaysInItsSentence) {
  EXPECT_EQ(authored(R"(m = new(#text)
m.html = "<html><body><p align=right>A <dfn>port</dfn> is a door.</p>Next</body></html>"
put m.text
put m.paragraph[1].alignment && m.word[2].fontSize && m.word[3].fontSize)"),
            "\"A port is a door.\nNext\"\n\"right 9 12\"");
}

// A preformatted block begins a line of its own, as a browser shows it: the empty line between it and a paragraph
// before it stays, and at the page's start or after a heading, as converters write a code block under a heading,
// it adds no empty line of its own; the member's html reads back as it was. Before, the block always began with a
// line end, so a page that began with one began with an empty line, and one under a heading stood two empty lines
// below it. A block at the start of a table's cell begins the cell's first line, and its lines read back through the
// export one for one, the last ending the cell; before, it began with an empty line and each of its line ends came back
// as two. An empty line just before a block was dropped by the export, which wrote the line end before the block as
// the block's tag, whose reader adds none under an empty line or at the page's start.
TEST(HtmlDocuments, APreformattedBlockBeginsALineOfItsOwn) {
  const std::pair<const char*, const char*> cases[] = {
      {"<pre>code</pre>after", "code\nafter"},
      {"<h2>Install</h2>\n<pre><code>make</code></pre>", "Install\n\nmake\n"},
      {"<p>text</p><pre>code</pre>", "text\n\ncode\n"},
      {"text<pre>code</pre>", "text\ncode\n"},
      {"<table><tr><td><pre>a\nb</pre></td><td>c</td></tr></table>z", "a\nb\tc\nz"},
      {"<h2>Synopsis</h2><table><tr><td><pre>   /a\n   /b</pre></td></tr></table>", "Synopsis\n\n   /a\n   /b\n"},
      // An empty line before a block is a line of the page, at its start, after a paragraph, a heading or a list.
      {"<br><pre>code</pre>z", "\ncode\nz"},
      {"<br><br><pre>code</pre>z", "\n\ncode\nz"},
      {"a<p><br><pre>code</pre>", "a\n\n\ncode\n"},
      {"<h3>h</h3><br><pre>code</pre>", "h\n\n\ncode\n"},
      {"<ol><li>i</ol><br><pre>code</pre>", "i\n\n\ncode\n"},
  };
  for (const auto& [body, text] : cases) {
    const std::string page = std::string("<html><body>") + body + "</body></html>";
    EXPECT_EQ(imported(page), text) << body;
    EXPECT_EQ(authored("m = new(#text)\nm.html = kPage\nn = new(#text)\nn.html = m.html\nput n.text = m.text",
                       {{"kPage", page}}),
              "1")
        << body;
  }
}

// A preformatted block as pages write one by hand, its opening tag on a line of its own, reads as one whose code
// follows the tag, as a browser's parser reads it, whichever character ends the page's lines. Before, the line end
// after the tag added an empty line, two after a paragraph.
TEST(HtmlDocuments, ALineEndJustAfterAPreformattedTagIsNoLineOfIt) {
  for (const char* end : {"\n", "\r"}) {
    const std::string page = std::string("<html><body>before<pre>") + end + "line1" + end + "  line2</pre>after" +
                             "<p>para</p><pre>" + end + end + "gap</pre></body></html>";
    EXPECT_EQ(imported(page), "before\nline1\n  line2\nafter\n\npara\n\n\ngap\n") << page;
  }
}

}  // namespace
}  // namespace ruvi
