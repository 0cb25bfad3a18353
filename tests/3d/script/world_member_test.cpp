// 3D members as scripts make them, and the media chunk a saved movie keeps of their world.
#include <gtest/gtest.h>

#include "support/authored_cases.h"
#include "support/movie_builder.h"

namespace ruvi {
namespace {

TEST(WorldMember, ScriptsMakeThem) {
  expectAuthored({
      {"m = new(#quellarin3d);put m.type;put m.rect;put m.number", "#quellarin3d | rect(0, 0, 320, 240) | 1"},
      {"m = new(#quellarin3d, member 5);put m.number;put member(5).type", "5 | #quellarin3d"},
  });
}

// The chunk holds its tag, its size, version 2 and the size of the world file behind it, each 32 bits big-endian.
TEST(WorldMember, ASavedMovieKeepsTheWorldAsAMediaChunk) {
  TestBundle bundle;
  bundle.author("a.vmov", "new(#quellarin3d)");
  const std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
  ASSERT_TRUE(movie);
  const BuiltMember& member = movie->cast().members.at(1);
  ASSERT_EQ(member.chunks.size(), 1u);
  const Bytes& chunk = member.chunks[0].second;
  ASSERT_GT(chunk.size(), 20u);
  ASSERT_LT(chunk.size(), 0x10000u);
  const auto size = static_cast<uint8_t>(chunk.size()), high = static_cast<uint8_t>(chunk.size() >> 8);
  const auto file = static_cast<uint8_t>(chunk.size() - 16), fileHigh = static_cast<uint8_t>((chunk.size() - 16) >> 8);
  EXPECT_EQ(Bytes(chunk.begin(), chunk.begin() + 16),
            (Bytes{'3', 'D', 'E', 'M', 0, 0, high, size, 0, 0, 0, 2, 0, 0, fileHigh, file}));
  EXPECT_EQ(Bytes(chunk.begin() + 16, chunk.begin() + 20), (Bytes{'I', 'F', 'X', 0}));
}

}  // namespace
}  // namespace ruvi
