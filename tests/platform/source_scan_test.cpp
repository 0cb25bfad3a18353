/*
 * Skips leading comment and blank lines but keeps the indentation of the line it stops at.
 */
#include "platform/text/source_scan.h"

#include <gtest/gtest.h>

namespace ruvi {
namespace {

TEST(SourceScan, SkipsToTheFirstLineWithContent) {
  const std::pair<const char*, const char*> cases[] = {
      {"-- a\r\n \r; b\n  key=1", "  key=1"},
      {"-- a\r;b", ""},
      {"  ;$!$: setting", "setting"},
  };
  for (const auto& [text, rest] : cases) EXPECT_EQ(txt_SkipCommentLines(text, {true, true}), rest) << text;
  EXPECT_EQ(txt_SkipCommentLines("; kept", {.dashes = true}), "; kept");
  EXPECT_EQ(txt_TrimTrailingSpace("abc \r"), "abc");
  // Text that is nothing but space comes back whole instead of being trimmed to nothing.
  EXPECT_EQ(txt_TrimTrailingSpace(" \r"), " \r");
}

}  // namespace
}  // namespace ruvi
