// Documents that another program wrote import with their words and styles, and that program reads our exports with
// the same words and styles. The words and styles expected come from that program's own reading of the source.
#include <gtest/gtest.h>

#include "format_fixture.h"
#include "styledtext/html/html_export_filter.h"
#include "styledtext/html/html_import_filter.h"
#include "styledtext/html/list_marks.h"
#include "styledtext/rtf/rtf_export_filter.h"
#include "styledtext/rtf/rtf_import_filter.h"
#include "support/temp_folder.h"

namespace ruvi {
namespace {

struct Source {
  const char* name;
  const char* markdown;
};

const Source kSources[] = {
    {"Words",
     "# Heading\n\nSome **bold** and *italic* text: caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xED\x95\x9C\xEA\xB5\xAD "
     "\xCE\xB1\xCE\xB2.\n\n"
     "- one\n- two\n\n[a link](http://example.org/a?b=1)\n"},
    {"Report",
     "# Title here\n\nFirst paragraph with **bold words**, *italic words*, `code span` and ~~struck~~ text.\n\n"
     "1. first item\n2. second item\n3. third item\n\n- alpha\n- beta\n\nH~2~O and E=mc^2^.\n\n"
     "------  -----\none     1\ntwo     2\n------  -----\n\n"
     "> A quoted paragraph.\n\nVisit [the site](http://example.org/) now.\n"},
    {"Letter",
     "Dear reader,\n\nThis letter has ***strong emphasis***, **bold with *italic* inside** and a "
     "[**bold link**](http://example.org/b).\n\nSecond paragraph\nwith a soft break, then a ~~strike~~ at its end.\n\n"
     "## Closing\n\nYours, *the writer*.\n"},
};

class PandocTest : public FormatTest, public testing::WithParamInterface<Source> {
 protected:
  void SetUp() override {
    FormatTest::SetUp();
    folder.write("in.md", GetParam().markdown);
  }
  // What the program writes for the source, in `format`.
  std::string written(std::string_view format) {
    EXPECT_TRUE(folder.run("pandoc -s -f markdown -t " + std::string(format) + " --metadata pagetitle=T -o out in.md"));
    return folder.read("out");
  }
  // The words and styles that the program reads from `file` in `format`.
  std::string wordsRead(std::string_view file, std::string_view format) {
    EXPECT_TRUE(folder.run("pandoc -f " + std::string(format) +
                           " -t plain -o /dev/null --lua-filter " RUVI_PANDOC_WORDS " " + std::string(file) +
                           " >words.txt 2>err.txt"));
    EXPECT_EQ(folder.read("err.txt"), "");
    return folder.read("words.txt");
  }

  // Our document as the program's filter prints one: a line a word, split where the styles change.
  static std::string words(SteDocument& document) {
    const std::string all = text(document);
    std::string lines;
    std::string word;
    std::string wordFlags;
    const auto end = [&] {
      if (!word.empty()) lines += word + "\t" + wordFlags + "\n";
      word.clear();
    };
    for (size_t at = 0; at < all.size();) {
      // A list item begins with the mark it shows.
      if (at == 0 || all[at - 1] == '\r') {
        const std::string mark = ste_ListMark(document, static_cast<int64_t>(at));
        if (!mark.empty()) {
          end();
          lines += mark + "\t\n";
        }
      }
      const auto byte = static_cast<uint8_t>(all[at]);
      size_t length = 1;
      while (at + length < all.size() && (static_cast<uint8_t>(all[at + length]) & 0xC0) == 0x80) ++length;
      if (byte <= ' ') {
        end();
      } else {
        const std::string flags = flagsAt(document, static_cast<int64_t>(at));
        if (flags != wordFlags) end();
        wordFlags = flags;
        word += all.substr(at, length);
      }
      at += length;
    }
    end();
    return lines;
  }
  static std::string flagsAt(SteDocument& document, int64_t at) {
    const SteStyleRecord& style = ste_StyleAtOffset(document, at);
    bool link = false;
    for (const SteLinkRecord& record : document.linkSources) link = link || (record.start <= at && at < record.end);
    std::string flags;
    const auto add = [&](bool on, const char* name) {
      if (!on) return;
      if (!flags.empty()) flags += ' ';
      flags += name;
    };
    add(style.attributes[kAttrBold] != 0, "bold");
    add(style.attributes[kAttrItalic] != 0, "italic");
    add(style.attributes[kAttrStrikethrough] != 0, "strike");
    add(style.attributes[kAttrSubscript] != 0, "sub");
    add(style.attributes[kAttrSuperscript] != 0, "super");
    add(link, "link");
    return flags;
  }

  TempFolder folder;
};

TEST_P(PandocTest, ImportsWhatItWritesAndItReadsWhatWeWrite) {
  const std::string expected = wordsRead("in.md", "markdown");
  const auto check = [&](SteDocument& document, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(words(document), expected);
    // A span in a group of its own keeps the font in force around it.
    if (text(document).find("bold") != std::string::npos) {
      EXPECT_EQ(fontOf(document, "bold"), fontOf(document, "a"));
    }
    folder.write("ours.rtf", exportAll<SteRTFExportFilter>(document));
    EXPECT_EQ(wordsRead("ours.rtf", "rtf"), expected) << folder.read("ours.rtf");
    folder.write("ours.html", exportAll<SteHTMLExportFilter>(document));
    EXPECT_EQ(wordsRead("ours.html", "html"), expected) << folder.read("ours.html");
  };
  SteDocPtr fromRtf = import <SteRTFImportFilter>(written("rtf"));
  check(*fromRtf, "rich text");
  SteDocPtr fromHtml = import <SteHTMLImportFilter>(written("html"));
  check(*fromHtml, "hypertext");
}

INSTANTIATE_TEST_SUITE_P(Documents, PandocTest, testing::ValuesIn(kSources),
                         [](const testing::TestParamInfo<Source>& info) { return std::string(info.param.name); });

// Characters that the program writes as escapes of its own, and its hypertext's title and indents.
TEST_F(FormatTest, PandocWritesTheWorldsTextAndATitle) {
  TempFolder folder;
  folder.write("in.md", "Some " + std::string(kWorldText) + ".\n\n- one\n- two\n");
  ASSERT_TRUE(folder.run("pandoc -s -f markdown -t rtf -o out.rtf in.md"));
  ASSERT_TRUE(folder.run("pandoc -s -f markdown -t html --metadata title=T -o out.html in.md"));
  // That program writes no character beyond U+FFFF into rich text.
  const std::string world(kWorldText);
  const std::string basic = world.substr(0, world.size() - 4);
  EXPECT_NE(text(*import <SteRTFImportFilter>(folder.read("out.rtf"))).find(basic), std::string::npos);
  SteDocPtr html = import <SteHTMLImportFilter>(folder.read("out.html"));
  EXPECT_NE(text(*html).find(world), std::string::npos) << text(*html);
  EXPECT_EQ(html->title, "T");
  EXPECT_GT(paragraphOf(*html, "one").leftIndent, 0);
}

}  // namespace
}  // namespace ruvi
