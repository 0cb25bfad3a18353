#include <gtest/gtest.h>

#include <filesystem>

#include "platform/text/text.h"
#include "support/headless_player.h"

namespace ruvi {

TEST(Tour, GreetsWhoeverTypesTheirName) {
  const TempFolder bundle;
  std::filesystem::copy(RUVI_TOUR_FOLDER, bundle.path());
  HeadlessPlayer player(bundle);
  player.tick(3);
  const uint32_t nightSky = player.pixel(5, 400);

  player.click({410, 338});
  constexpr uint8_t kKeyM = 46;
  player.key(kKeyM, 'm');
  player.key(kKeySynthetic, txt_PackChar("é"));
  player.click({318, 395});
  ASSERT_TRUE(player.tick(60));
  EXPECT_EQ(player.output(), "\"Welcome, Adamé\"");
  EXPECT_NE(player.pixel(5, 400), nightSky);

  player.click({318, 435});
  ASSERT_TRUE(player.tick(5));
  EXPECT_EQ(player.pixel(5, 400), nightSky);
}

}  // namespace ruvi
