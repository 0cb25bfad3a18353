// Particle systems as scripts set them: what a new one starts with, the emitter and the colour, size and opacity
// ranges through chains, forces split into direction and strength, the ranges each setting keeps, and its texture.
#include <gtest/gtest.h>

#include "support/authored_cases.h"

namespace ruvi {
namespace {

std::string withParticles(std::string_view statements) {
  return "m = new(#quellarin3d);p = m.newParticle(\"spray\");" + std::string(statements);
}

TEST(ParticleResource, DefaultsAndStringForms) {
  expectAuthored({
      {withParticles("put [p, p.type, ilk(p)]"), "[particle(\"spray\"), #particle, #particle]"},
      {withParticles("put [p.emitter.numParticles, p.emitter.mode, p.lifetime, p.emitter.angle, "
                     "p.emitter.direction, p.emitter.region]"),
       "[1000, #stream, 10000.0000, 180.0000, vector(1.0000, 0.0000, 0.0000), [vector(0.0000, 0.0000, 0.0000)]]"},
      {withParticles("put [p.colorRange.start, p.colorRange.end, p.blendRange.end, p.sizeRange.start, p.tweenMode, "
                     "p.blendFunction, p.drag, p.texture]"),
       "[rgb(255, 255, 255), rgb(255, 255, 255), 100.0000, 1.0000, #age, #blend, 0.0000, VOID]"},
      // A new system's gravity points down with no strength: its product is a negative zero.
      {withParticles("put [p.emitter.minSpeed, p.emitter.maxSpeed, p.emitter.loop, p.emitter.distribution, "
                     "p.emitter.pathStrength, p.emitter.path, p.gravity, p.paused, p.facecamera, p.upvector]"),
       "[0.0000, 1.0000, 1, #linear, 0.1000, [], vector(0.0000, -0.0000, 0.0000), 0, 1, "
       "vector(0.0000, 1.0000, 0.0000)]"},
      {withParticles("put p.dbgPropList()"),
       "[#name, #type, #gravity, #wind, [#emitter, #mode, #minSpeed, #maxSpeed, #numParticles, #direction, #loop, "
       "#path, #pathStrength, #angle, #region, #distribution], [#colorRange, #start, #end], [#sizeRange, #start, "
       "#end], [#blendRange, #start, #end], #lifeTime, #texture, #drag, #tweenMode, #paused, #facecamera, "
       "#useupvector, #upvector, #blendFunction]"},
      {"m = new(#quellarin3d);put m.newParticle(3);put m.newModelResource(\"q\", #particle)", "VOID | particle(\"q\")"},
  });
}

TEST(ParticleResource, EmitterSettingsAndTheirRanges) {
  struct Case {
    const char* set;
    const char* expected;
  };
  const Case cases[] = {
      {"p.emitter.numParticles = 100000;put p.emitter.numParticles", "100000"},
      {"p.emitter.numParticles = 100001", "error 61"},
      {"p.emitter.numParticles = 2.5", "error 19"},
      {"p.emitter.mode = #burst;put p.emitter.mode;p.emitter.mode = #spray", "#burst | error 55"},
      {"p.emitter.angle = -1", "error 61"},
      {"p.emitter.angle = 45;put p.emitter.angle;p.emitter.angle = 181", "45.0000 | error 61"},
      {"p.emitter.minSpeed = -0.5", "error 61"},
      {"p.emitter.maxSpeed = 20;put p.emitter.maxSpeed;p.emitter.maxSpeed = #fast", "20.0000 | error 19"},
      {"p.emitter.loop = 256;put p.emitter.loop;p.emitter.loop = 1;put p.emitter.loop", "0 | 1"},
      {"p.emitter.distribution = #gaussian;put p.emitter.distribution;p.emitter.distribution = #flat",
       "#gaussian | error 55"},
      {"p.emitter.direction = vector(0, 1, 0);p.emitter.direction.z = 2;put p.emitter.direction;"
       "put p.emitter.direction[3]",
       "vector(0.0000, 1.0000, 2.0000) | 2.0000"},
      // The force cannot be set; the player reports the code it does not know as a missing property.
      {"p.emitter.force = 1", "error 55"},
      {"p.emitter.pathStrength = -1", "error 61"},
      // A region is a point, a line or a quad.
      {"p.emitter.region = [vector(0, 0, 0), vector(1, 0, 0), vector(1, 1, 0)]", "error 61"},
      {"p.emitter.region = [vector(0, 0, 0), vector(1, 0, 0), vector(1, 1, 0), vector(0, 1, 0)];"
       "put [p.emitter.region.count, p.emitter.region[3]];p.emitter.region[9] = vector(5, 5, 5);"
       "put p.emitter.region[5]",
       "[4, vector(1.0000, 1.0000, 0.0000)] | error 60"},
      {"p.emitter.region = [vector(0, 0, 0), 7]", "error 19"},
      {"p.emitter.path = [vector(0, 0, 0), vector(0, 9, 0)];p.emitter.path[2] = vector(1, 2, 3);"
       "put p.emitter.path;p.emitter.path = [];put p.emitter.path.count;p.emitter.path[1] = vector(0, 0, 0)",
       "[vector(0.0000, 0.0000, 0.0000), vector(1.0000, 2.0000, 3.0000)] | 0 | error 61"},
      {"put [p.emitter.start, p.emitter.end]", "[VOID, VOID]"},
      // A point of the region or the path takes a component set through a chain, as the point set whole does.
      // Before, the component went to a copy of the point and was lost without a word.
      {"p.emitter.region = [vector(0, 0, 0), vector(1, 0, 0), vector(1, 1, 0), vector(0, 1, 0)];"
       "p.emitter.region[2].x = 3;p.emitter.path = [vector(0, 0, 0), vector(0, 9, 0)];p.emitter.path[2].z = 4;"
       "put [p.emitter.region[2], p.emitter.path[2], p.emitter.region[2].x];p.emitter.path[2].y = sqrt(-1)",
       "[vector(3.0000, 0.0000, 0.0000), vector(0.0000, 9.0000, 4.0000), 3.0000] | error 61"},
      // A point past the list is refused as its read is; before, the chain said "Property not found: #path".
      {"p.emitter.path = [vector(0, 0, 0), vector(0, 9, 0)];p.emitter.path[3].z = 4", "error 60"},
  };
  for (const Case& c : cases) {
    const std::string statements = withParticles(c.set);
    EXPECT_EQ(replacingAll(authored(replacingAll(statements, ";", "\n")), "\n", " | "), c.expected) << statements;
  }
}

TEST(ParticleResource, ForcesRangesAndOwnSettings) {
  struct Case {
    const char* set;
    const char* expected;
  };
  const Case cases[] = {
      // Forces keep a direction and a strength: a vector reads back as written.
      {"p.gravity = vector(0, -9.8, 0);put [p.gravity, p.gravity.y, p.gravity[2]]",
       "[vector(0.0000, -9.8000, 0.0000), -9.8000, -9.8000]"},
      {"p.gravity.length = 3", "error 108"},
      {"p.gravity = vector(0, 0, 4);put p.gravity.length;p.gravity = vector(0, 0, 0);put p.gravity;"
       "p.gravity.y = 2;put p.gravity",
       "4.0000 | vector(0.0000, 0.0000, 0.0000) | vector(0.0000, 2.0000, 0.0000)"},
      {"p.wind[1] = 3;put p.wind;put p.wind[4]", "vector(3.0000, 0.0000, 0.0000) | error 60"},
      // Vector methods work on a copy of a force or of the direction; a colour has none, a group takes them idly.
      {"p.gravity = vector(3, 4, 0);put p.gravity.getNormalized();p.gravity.normalize();put p.gravity",
       "vector(0.6000, 0.8000, 0.0000) | vector(3.0000, 4.0000, 0.0000)"},
      {"p.wind = vector(0, 0, 2);p.emitter.direction = vector(0, 1, 0);"
       "put [p.wind.dot(vector(0, 0, 3)), p.emitter.direction.cross(vector(1, 0, 0))]",
       "[6.0000, vector(0.0000, 0.0000, -1.0000)]"},
      {"put p.colorRange.start.getNormalized()", "error 5"},
      {"put p.emitter.getNormalized()", "VOID"},
      {"p.colorRange.end.green = 128;put p.colorRange.end;put p.colorRange.start[3]", "rgb(255, 128, 255) | 255"},
      {"p.colorRange.start[1] = 300;put p.colorRange.start", "rgb(255, 255, 255)"},
      {"p.colorRange.start = rgb(10, 20, 30);p.blendRange.start = 40;put [p.colorRange.start, p.blendRange.start]",
       "[rgb(10, 20, 30), 40.0000]"},
      // An index colour is one of the player's colours, not a red level.
      {"p.colorRange.start = paletteIndex(255);put p.colorRange.start", "rgb(0, 0, 0)"},
      {"put p.colorRange.middle", "error 108"},
      {"p.blendRange.start = 150", "error 61"},
      {"p.sizeRange.end = 4;put p.sizeRange.end;p.sizeRange.end = -1", "4.0000 | error 61"},
      {"p.sizeRange.middle = 1", "error 55"},
      {"p.lifetime = 0", "error 61"},
      {"p.lifetime = 250;put p.lifetime;p.lifetime = \"long\"", "250.0000 | error 19"},
      {"p.drag = 25;put p.drag", "25.0000"},
      {"p.tweenMode = #velocity;put p.tweenMode;p.tweenMode = #speed", "#velocity | error 55"},
      {"p.blendFunction = #add;put p.blendFunction;p.blendFunction = #screen", "#add | error 121"},
      {"p.paused = 1;p.useupvector = 512;p.facecamera = 0;put [p.paused, p.useupvector, p.facecamera];p.paused = 0.5",
       "[1, 0, 0] | error 19"},
      {"p.upvector = vector(0, 0, 1);p.upvector = vector(0, 0, 0);put p.upvector", "vector(0.0000, 0.0000, 1.0000)"},
      {"put p.emitter", "error 55"},
      {"p.emitter = 1", "error 55"},
  };
  for (const Case& c : cases) {
    const std::string statements = withParticles(c.set);
    EXPECT_EQ(replacingAll(authored(replacingAll(statements, ";", "\n")), "\n", " | "), c.expected) << statements;
  }
}

TEST(ParticleResource, TextureAndDeadSystems) {
  expectAuthored({
      // Each read answers the texture's one wrapper.
      {withParticles("t = m.newTexture(\"dot\");p.texture = t;put [p.texture, p.texture.name];m.deleteTexture(\"dot\");"
                     "put t;p.texture = 0;put p.texture;p.texture = 5"),
       "[texture(\"dot\"), \"dot\"] | VOID | VOID | error 19"},
      {withParticles("p.texture = m.newShader(\"s\", #standard)"), "error 19"},
      {withParticles("p.texture = \"dot\";put p.texture"), "VOID"},
      {withParticles("m.deleteModelResource(\"spray\");put p;put p.lifetime"), "VOID | error 116"},
      // Settings go with a model into another member's world through a world file.
      {withParticles("p.lifetime = 250;t = m.newModel(\"t\", p);n = new(#quellarin3d);"
                     "c = n.cloneModelFromCastmember(\"t2\", \"t\", m);put [c.resource, c.resource.lifetime]"),
       "[particle(\"spray\"), 250.0000]"},
      {withParticles("m.deleteModelResource(\"spray\");put p.emitter.numParticles"), "error 116"},
  });
}

}  // namespace
}  // namespace ruvi
