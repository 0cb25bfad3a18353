// Collision detection as scripts add and set it: the switches and bounding mode of model.collision, the modifier on
// the resource's chain, and the registration of the handler of a model's collisions.
#include <gtest/gtest.h>

#include "support/authored_cases.h"

namespace ruvi {
namespace {

const std::string kBall =
    "m = new(#quellarin3d);b = m.newModel(\"b\", m.newModelResource(\"r\", #sphere));b.addModifier(#collision);";

TEST(CollisionModifier, SwitchesAndMode) {
  expectAuthored({
      {kBall + "put [b.collision.mode, b.collision.enabled, b.collision.resolve, b.collision.immovable, b.modifier]",
       "[#sphere, 1, 1, 0, [#collision]]"},
      {kBall + "put b.collision.name", "error 108"},
      // Another symbol leaves the mode; flags count by their low 8 bits.
      {kBall + "b.collision.mode = #cylinder;put b.collision.mode;b.collision.mode = #box;put "
               "b.collision.mode;b.collision.mode = #mesh;put b.collision.mode;b.collision.mode = 2",
       "#sphere | #box | #mesh | error 19"},
      {kBall + "b.collision.enabled = 256;b.collision.immovable = 3;b.collision.resolve = 0;put [b.collision.enabled, "
               "b.collision.immovable, b.collision.resolve];b.collision.enabled = 1.5",
       "[0, 1, 0] | error 19"},
      {kBall + "put b.collision.teapot", "error 55"},
      {kBall + "b.collision.voidP()", "error 5"},
      {kBall + "b.collision.setCollisionCallback(#onHit)", "error 22"},
      {kBall + "b.collision.setCollisionCallback(\"onHit\", 0)", "error 19"},
      {kBall + "put b.collision.setCollisionCallback(#onHit, 0)", "0"},
      // The modifier on the resource's chain keeps its own name and a number that reads as nothing.
      {kBall + "g = b.resource.modifier;put [g, g.type, ilk(g)];g.ModelResource = 3;put g.ModelResource",
       "[genPhysics(\"\"), #collision, #collision] | VOID"},
      {kBall + "g = b.resource.modifier;put g.teapot", "error 55"},
      {kBall + "put b.removeModifier(#collision);put b.modifier;put b.collision.mode", "1 | [] | error 55"},
  });
}

}  // namespace
}  // namespace ruvi
