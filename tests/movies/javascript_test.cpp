#include <gtest/gtest.h>

#include "support/headless_player.h"

namespace ruvi {

TEST(JavaScriptMovies, StoredCodeOfAnotherPlayerIsCompiledAgainFromTheText) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov",
                          "m = new(#script)\nm.scriptType = #movie\nm.scriptSyntax = #javascript\nm.scriptText = kText",
                          {{"kText", "function startMovie() { put('from the text'); }"}}),
            "");
  // The stored code becomes engine code of some other form.
  std::string movie = bundle.read("a.vmov");
  const size_t mark = movie.find("JSrc");
  ASSERT_NE(mark, std::string::npos);
  bundle.write("a.vmov", movie.replace(mark, 4, std::string("\xCA\xFE\x00\x07", 4)));
  HeadlessPlayer player(bundle);
  EXPECT_EQ(player.output(), "// from the text ");
}

}  // namespace ruvi
