// Particle systems of a 3D member's world, played headless: where a particle goes as the world's time runs, read
// through the bounding sphere of its model.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "support/headless_player.h"

namespace ruvi {
namespace {

// A movie whose world holds one particle that starts at rest under a gravity of 10, and whose handler, at each step
// of the world, reads the particle's model's bounding sphere `reads` times and puts the milliseconds since the step
// before and the height of the sphere's centre, the particle's. `more` adds to the world once the model is made.
std::string fallingParticle(int reads, const std::string& more = "") {
  TestBundle bundle;
  const std::string behaviour =
      "property pModel\n"
      "on beginSprite me\n"
      "  w = sprite(me.spriteNum).member\n"
      "  r = w.newModelResource(\"p\", #particle)\n"
      "  r.emitter.mode = #burst\n"
      "  r.emitter.loop = 0\n"
      "  r.emitter.numParticles = 1\n"
      "  r.emitter.minSpeed = 0\n"
      "  r.emitter.maxSpeed = 0\n"
      "  r.lifetime = 100000\n"
      "  r.gravity = vector(0, -10, 0)\n"
      "  pModel = w.newModel(\"m\", r)\n" +
      more +
      "  w.registerForEvent(#timeFrame, #step, me, 0, 1, 0)\n"
      "end\n"
      "on step me, zero, since\n"
      "  repeat with i = 1 to " +
      std::to_string(reads) +
      "\n"
      "    sphere = pModel.boundingSphere\n"
      "  end repeat\n"
      "  put since, sphere[1].y\n"
      "end\n";
  EXPECT_EQ(authorWorldBehaviour(bundle, behaviour, {.frameScript = kLoopOnFrame}), "");
  HeadlessPlayer player(bundle);
  player.tick(16);
  return player.output();
}

// Gravity adds to a particle's speed once in each step of the world, whatever the step's length, and the speed carries
// it on by the step's length: from rest, the first update gives -10, and each later step adds -10 more and then moves
// it. Reading where its model is takes no step of its own, however often a handler reads it, nor does drawing it
// again in the same step: for a second model of its resource, or through a second camera of the sprite.
TEST(WorldParticles, FallOnceAStepHoweverOftenTheirModelIsRead) {
  const struct {
    int reads;
    const char* more;
  } cases[] = {
      {1, ""},
      {4, ""},
      {1, "  w.newModel(\"n\", r)\n"},
      {1, "  sprite(me.spriteNum).addCamera(w.newCamera(\"second\"), 2)\n"},
  };
  for (const auto& [reads, more] : cases) {
    SCOPED_TRACE(testing::Message() << reads << " " << more);
    std::istringstream lines(fallingParticle(reads, more));
    float speed = -10, height = 0;
    int steps = 0;
    for (std::string line; std::getline(lines, line); ++steps) {
      int since = 0;
      float read = 0;
      ASSERT_EQ(std::sscanf(line.c_str(), "%d %f", &since, &read), 2) << line;
      if (since > 0) {
        speed -= 10;
        height += speed * float(since) / 1000;
      }
      EXPECT_NEAR(read, height, 0.0001) << line;
    }
    EXPECT_GE(steps, 6);
  }
}

}  // namespace
}  // namespace ruvi
