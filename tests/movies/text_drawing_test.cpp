// What the styled-text engine draws itself over a text member's text, as the stage shows it.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include "platform/window/window.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

// A rule is framed in shades of the page's colour, one side lighter than the page: the only pixels of a text of
// black letters on that colour that can be.
TEST(TextDrawing, AHorizontalRuleIsFramedInShadesOfThePage) {
  for (const auto& [body, framed] :
       {std::pair{"<p>Above</p><hr size=6><p>Below</p>", true}, std::pair{"<p>Above</p><p>Below</p>", false}}) {
    SCOPED_TRACE(body);
    AuthoringSession session;
    ASSERT_EQ(session.run(fmt::format("m = new(#text)\nm.html = \"<html><body>{}</body></html>\"\n"
                                      "m.width = 200\nsprite(1).member = m\nsprite(1).loc = point(100, 100)\n"
                                      "updateStage\nput m.bgColor",
                                      body)),
              "rgb(204, 204, 204)");
    const Frame shown = session.engine().window().contents();
    int lighter = 0;
    for (int y = 100; y < 200; ++y) {
      for (int x = 100; x < 300; ++x) {
        const uint32_t pixel = shown.at(x, y);
        if ((pixel & 0xFF) > 0xCC && (pixel & 0xFF) < 0xFF && (pixel & 0xFFFFFF) != 0xFFFFFF) ++lighter;
      }
    }
    if (framed) {
      EXPECT_GT(lighter, 3);
    } else {
      EXPECT_EQ(lighter, 0);
    }
  }
}

}  // namespace
}  // namespace ruvi
