// Documents that another program wrote import with their text and styles, and that program reads our exports.
#include <gtest/gtest.h>

#include "format_fixture.h"
#include "styledtext/html/html_export_filter.h"
#include "styledtext/html/html_import_filter.h"
#include "styledtext/rtf/rtf_export_filter.h"
#include "styledtext/rtf/rtf_import_filter.h"
#include "support/temp_folder.h"

namespace ruvi {
namespace {

constexpr std::string_view kMarkdown =
    "# Heading\n\nSome **bold** and *italic* text: caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xCE\xB1\xCE\xB2 "
    "\xF0\x9F\x98\x80.\n\n- one\n- two\n\n[a link](http://example.org/a?b=1)\n";

class PandocTest : public FormatTest {
 protected:
  // What the program writes for the markdown above, in `format`.
  std::string written(std::string_view format) {
    folder.write("in.md", kMarkdown);
    EXPECT_TRUE(folder.run("pandoc -s -f markdown -t " + std::string(format) + " --metadata title=T -o out in.md"));
    std::string bytes = folder.read("out");
    // A whole document, without its style block.
    const size_t style = bytes.find("<style");
    const size_t end = bytes.find("</style>");
    if (style != std::string::npos && end != std::string::npos) bytes.erase(style, end + 8 - style);
    return bytes;
  }
  // The plain text that the program reads from `bytes` in `format`.
  std::string readBack(std::string_view bytes, std::string_view format) {
    folder.write("ours", bytes);
    EXPECT_TRUE(folder.run("pandoc -f " + std::string(format) + " -t plain -o back.txt ours 2>err.txt"));
    EXPECT_EQ(folder.read("err.txt"), "");
    return folder.read("back.txt");
  }
  void expectStyles(SteDocument& document) {
    const std::string all = text(document);
    EXPECT_NE(all.find("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xCE\xB1\xCE\xB2 \xF0\x9F\x98\x80"), std::string::npos)
        << all;
    EXPECT_NE(styleOf(document, "bold").attributes[kAttrBold], 0);
    EXPECT_EQ(styleOf(document, "Some").attributes[kAttrBold], 0);
    EXPECT_NE(styleOf(document, "italic").attributes[kAttrItalic], 0);
    EXPECT_GT(styleOf(document, "Heading").pointSize, styleOf(document, "Some").pointSize);
  }

  TempFolder folder;
};

TEST_F(PandocTest, ImportsRichTextItWrites) {
  SteDocPtr document = import <SteRTFImportFilter>(written("rtf"));
  expectStyles(*document);
  EXPECT_NE(text(*document).find("one\r"), std::string::npos);
}

TEST_F(PandocTest, ImportsHypertextItWrites) {
  SteDocPtr document = import <SteHTMLImportFilter>(written("html"));
  expectStyles(*document);
  EXPECT_EQ(document->title, "T");
  EXPECT_GT(paragraphOf(*document, "one").leftIndent, 0);
  ASSERT_GE(document->linkSources.size(), 2u);
  EXPECT_EQ(document->linkSources[0].text, "http://example.org/a?b=1");
}

TEST_F(PandocTest, ReadsOurExports) {
  SteDocPtr document = import <SteHTMLImportFilter>(written("html"));
  const std::string words = "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xCE\xB1\xCE\xB2 \xF0\x9F\x98\x80";
  // That program reads no character beyond U+FFFF from rich text, its own included.
  const std::string fromRtf = readBack(exportAll<SteRTFExportFilter>(*document), "rtf");
  EXPECT_NE(fromRtf.find(words.substr(0, words.size() - 4)), std::string::npos) << fromRtf;
  EXPECT_NE(fromRtf.find("bold"), std::string::npos);
  const std::string fromHtml = readBack(exportAll<SteHTMLExportFilter>(*document), "html");
  EXPECT_NE(fromHtml.find(words), std::string::npos) << fromHtml;
  EXPECT_NE(fromHtml.find("bold"), std::string::npos);
}

}  // namespace
}  // namespace ruvi
