// The orders a view draws in: blended instances back to front whatever order they arrive in, lights nearest to an
// instance first, and the clipping range around what is visible.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>

#include "3d/scene/views/draw_order.h"

namespace ruvi {
namespace {

QLXModel* model(int i) { return reinterpret_cast<QLXModel*>(static_cast<uintptr_t>(i + 1) * 16); }

// Reverses model(): address 32 gives 32 / 16 - 1 = 1, so names[1]. The names must therefore be in
// insertion order, one letter per model.
std::string drawn(const BlendedInstances& list, const std::string& names) {
  std::string order;
  list.BackToFront([&](QLXModel* m) { order += names[reinterpret_cast<uintptr_t>(m) / 16 - 1]; });
  return order;
}

TEST(BlendedInstances, EqualDistancesKeepTheSideTheyArriveFrom) {
  struct Case {
    std::vector<std::pair<char, float>> inserted;  // name and distance
    std::string expected;
  } cases[] = {
      {{{'A', 10}, {'B', 5}, {'C', 10}}, "CAB"},
      {{{'A', 10}, {'C', 10}, {'B', 5}}, "ACB"},
  };
  // C ties with A at 10. Arriving after the nearer B it is drawn before A; arriving ahead of B it
  // is drawn after A.
  for (const Case& c : cases) {
    BlendedInstances list;
    std::string names;
    for (const auto& [name, distance] : c.inserted) {
      // The key is the negated squared distance, so 10 gives -100 and 5 gives -25, and the lowest
      // key is drawn first. The size of names is read before the letter is added, which makes it
      // that letter's index.
      list.Insert(model(int(names.size())), -distance * distance);
      names += name;
    }
    EXPECT_EQ(drawn(list, names), c.expected);
  }
}

TEST(BlendedInstances, AnyArrivalOrderIsDrawnFarthestFirst) {
  std::mt19937 random(3);
  std::vector<float> distances(200);
  for (auto& d : distances) d = float(random() % 1000);
  BlendedInstances list;
  for (size_t i = 0; i < distances.size(); ++i) list.Insert(model(int(i)), -distances[i] * distances[i]);
  std::vector<float> order;
  list.BackToFront([&](QLXModel* m) { order.push_back(distances[reinterpret_cast<uintptr_t>(m) / 16 - 1]); });
  ASSERT_EQ(order.size(), distances.size());
  // Walking backwards, distances must not fall. Equal neighbours pass, so ties among the random
  // values do not matter.
  EXPECT_TRUE(std::is_sorted(order.rbegin(), order.rend()));
  list.Clear();
  EXPECT_TRUE(list.empty());
}

TEST(LightOrder, AmbientAndDirectionalFirstThenByDistanceBeyondRange) {
  std::vector<LightFacts> lights;
  // Light 0 lies at x = 100 and light 9 at x = 10, so the nearest point light has the highest
  // index.
  for (int i = 0; i < 10; ++i) lights.push_back({true, LightFacts::kPoint, {float(10 * (10 - i)), 0, 0}, 1});
  lights.push_back({false, LightFacts::kPoint, {0, 0, 0}, 0});  // no resource: last
  lights.push_back({true, LightFacts::kDirectional, {500, 0, 0}, 0});
  lights.push_back({true, LightFacts::kSpot, {0, 0, 0}, 5});
  lights.push_back({true, LightFacts::kAmbient, {900, 0, 0}, 0});
  const auto order = orderLights(lights, {0, 0, 0}, 2);
  // Directional 11 and ambient 13 lead despite lying at 500 and 900. Light 10 sits at the origin
  // like spot 12, yet comes last.
  const std::vector<uint32_t> expected = {11, 13, 12, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 10};
  EXPECT_EQ(order, expected);
}

TEST(ClipRange, HoldsWhatIsVisibleWithinTheViewsOwnRange) {
  const ClipRange previous{3, 30};
  const ClipRange range = clipAround(10, 20, 1, 1000, previous);
  EXPECT_FLOAT_EQ(range.nearClip, 9);
  EXPECT_FLOAT_EQ(range.farClip, 25);
  const ClipRange bounded = clipAround(1, 1000, 2, 1200, previous);
  EXPECT_FLOAT_EQ(bounded.nearClip, 2);
  EXPECT_FLOAT_EQ(bounded.farClip, 1200);
  // An inverted range, as a minimum and maximum taken over nothing would leave it, yields the
  // previous range.
  const ClipRange empty =
      clipAround(std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 1, 1000, previous);
  EXPECT_EQ(empty.nearClip, 3);
  EXPECT_EQ(empty.farClip, 30);
}

}  // namespace
}  // namespace ruvi
