// Particle emitters: emission in a cone around the direction, bursts and streams, gravity once per update, the
// settings a generator refuses and keeps out of its copies, and the particles a world draws through its shader.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "3d/geometry/factory/geometry_factory.h"
#include "3d/geometry/particles/particle_generator.h"
#include "3d/render/defaults/render_factory.h"
#include "3d/render/recording/recording_layer.h"
#include "3d/scene/core/services.h"
#include "3d/scene/model_fixture.h"
#include "3d/scene/schedule/scheduler.h"
#include "3d/scene/views/view.h"

namespace ruvi {
namespace {

using namespace testing_scene;

// Gives the angle in degrees. Rounding can push the cosine of two parallel vectors just past 1,
// where acos returns NaN, so it is clamped first. Both vectors need a length above zero, since the
// product of the lengths is the divisor.
float angleBetween(const QLXVector3& a, const QLXVector3& b) {
  return std::acos(std::clamp(a.dot(b) / (a.length() * b.length()), -1.0f, 1.0f)) * 180 / 3.14159265f;
}

// Builds a system whose particles are all alive as soon as it returns. The mode and the loop flag
// are set before ResetParticles, because in burst mode the reset itself emits.
QLXParticleSystem burst(uint32_t count, bool loop = true) {
  QLXParticleSystem system;
  const uint32_t mode = particle::kBurst;
  system.SetMode(particle::kEmissionMode, &mode);
  system.SetLoop(0, loop);
  system.ResetParticles(count);
  return system;
}

TEST(ParticleSystem, EmitsInsideTheConeAroundTheDirection) {
  struct Case {
    QLXVector3 direction;
    float angle;
  };
  // All the directions have length 1. They cover an axis, slanted directions and both negative
  // axes, and the angle of 0 demands velocities along the direction itself.
  for (const Case& c : {Case{{0, 0, 1}, 10}, Case{{0.6f, 0, 0.8f}, 10}, Case{{0, -1, 0}, 30}, Case{{-1, 0, 0}, 5},
                        Case{{0, 0.6f, 0.8f}, 0}}) {
    QLXParticleSystem system;
    ASSERT_EQ(system.SetVector(particle::kDirection, c.direction), qlx::kOk);
    ASSERT_EQ(system.SetFloat(particle::kAngle, c.angle), qlx::kOk);
    system.SetFloat(particle::kMinSpeed, 1);
    system.SetFloat(particle::kMaxSpeed, 2);
    const uint32_t mode = particle::kBurst;
    system.SetMode(particle::kEmissionMode, &mode);
    system.ResetParticles(200);
    for (uint32_t i = 0; i < 200; ++i) {
      const QLXVector3 v = system.Velocity(i);
      // The margin of 0.05 degrees is for float rounding: near a cosine of 1, a single float step
      // below 1 (about 6e-8) already reads as about 0.02 degrees.
      EXPECT_LE(angleBetween(v, c.direction), c.angle + 0.05f) << c.direction.x << " " << c.direction.z;
      EXPECT_GE(v.length(), 1 - 1e-5f);
      EXPECT_LE(v.length(), 2 + 1e-5f);
    }
  }
}

TEST(ParticleSystem, ABurstWithoutLoopDiesOnceAndStaysDead) {
  QLXParticleSystem system = burst(50, false);
  EXPECT_EQ(system.CountParticles(particle::kAlive), 50u);
  // The lifetime is 10 seconds. At 9.5 all still live; the next second takes them to 10.5, past
  // the limit, and they die together.
  system.Update(9.5f);
  EXPECT_EQ(system.CountParticles(particle::kAlive), 50u);
  system.Update(1);
  EXPECT_EQ(system.CountParticles(particle::kDied), 50u);
  system.Update(20);
  EXPECT_EQ(system.CountParticles(particle::kAlive), 0u);
  // With loop, the dead come back.
  system.SetLoop(0, 1);
  // Changing the flag revives nothing by itself; the next update emits the dead again.
  system.Update(0.1f);
  EXPECT_EQ(system.CountParticles(particle::kAlive), 50u);
}

TEST(ParticleSystem, AStreamStartsEvenlyOverTheFirstLifetime) {
  QLXParticleSystem system;
  system.ResetParticles(4000);
  EXPECT_EQ(system.CountParticles(particle::kAlive), 0u);
  // Waiting particles have their ages spread over the lifetime, so each second about a tenth of
  // the 4000 expire and are emitted by the update of 0 that follows. The loop stops at ten
  // seconds, before those emitted first have outlived a lifetime of their own; beyond that the
  // count would no longer grow by 400.
  for (int tenth = 1; tenth <= 10; ++tenth) {
    system.Update(1);  // a lifetime of 10 seconds: a tenth each update
    system.Update(0);  // those that expired are emitted
    const double expected = 400.0 * tenth;
    // The ages are random, so the margin grows with the root of the expected count: 400 may be off
    // by 4 * 20 + 1 = 81, and 4000 by about 254.
    EXPECT_NEAR(system.CountParticles(particle::kAlive), expected, 4 * std::sqrt(expected) + 1) << tenth;
  }
}

TEST(ParticleSystem, TheSecondDistributionKeepsSpeedsInItsBandWhateverTheSpeedLimits) {
  QLXParticleSystem system;
  // These limits lie far outside the band checked below, so a speed drawn from them would stand
  // out at once.
  system.SetFloat(particle::kMinSpeed, 50);
  system.SetFloat(particle::kMaxSpeed, 60);
  const uint32_t gaussian = particle::kGaussian, mode = particle::kBurst;
  system.SetMode(particle::kDistributionMode, &gaussian);
  system.SetMode(particle::kEmissionMode, &mode);
  // The burst draws its speeds in this call, so both modes have to be set by now.
  system.ResetParticles(2000);
  for (uint32_t i = 0; i < 2000; ++i) {
    const float speed = system.Velocity(i).length();
    // The band is 0.5 plus or minus 0.3125, with a little room for rounding in the length.
    EXPECT_GE(speed, 0.1875f - 1e-5f);
    EXPECT_LE(speed, 0.8125f + 1e-5f);
  }
}

TEST(ParticleSystem, GravityActsOncePerUpdateWhateverTheTimeStep) {
  QLXParticleSystem system = burst(20);
  system.SetFloat(particle::kGravityStrength, 1);
  // The strength of 1 is taken off the y speed whole, not multiplied by the time step: an update
  // of 0.5 seconds lowers y by 1, not by 0.5. Both steps together stay far below the lifetime of
  // 10 seconds, so no particle is emitted anew with another speed in between.
  for (float dt : {0.001f, 0.5f}) {
    std::vector<float> before;
    for (uint32_t i = 0; i < 20; ++i) before.push_back(system.Velocity(i).y);
    system.Update(dt);
    for (uint32_t i = 0; i < 20; ++i) EXPECT_FLOAT_EQ(system.Velocity(i).y, before[i] - 1) << dt;
  }
}

TEST(ParticleSystem, AnAgeFarBeyondATinyLifetimeComesBackWithinIt) {
  QLXParticleSystem system = burst(10);
  const float lifetime = 1e-6f;
  system.SetFloat(particle::kLifetime, lifetime);
  system.Update(1e6f);  // ten to the twelfth lifetimes: a loop of subtractions would not end
  // The first update only lets the particles die; this one emits them again and brings their age
  // back into the lifetime. As it adds no time, the age read below is exactly the one that was
  // brought back.
  system.Update(0);
  for (uint32_t i = 0; i < 10; ++i) {
    EXPECT_GT(system.Age(i), 0);
    EXPECT_LE(system.Age(i), lifetime);
  }
  // A whole number of lifetimes is the lifetime itself, not 0 (which marks a particle waiting to be emitted).
  system.SetFloat(particle::kLifetime, 0.5f);
  system.ResetParticles(10);
  // An age of 2 is four lifetimes of 0.5. The particles die here and come back in the next update
  // with age 0.5, which still counts as alive because only an age above the lifetime ends a
  // particle.
  system.Update(2);
  system.Update(0);
  EXPECT_EQ(system.StateOf(0), particle::kAlive);
  EXPECT_FLOAT_EQ(system.Age(0), 0.5f);
}

// A looping stream, some of its particles waiting, some living, some emitted anew, steps each one as the rules say: a
// living one is pulled by gravity, dragged towards the wind and moved; every one ages, and one past the lifetime dies,
// or expires if it was still waiting. The dead and the expired are emitted again, at a speed drawn at random, and are
// left out.
TEST(ParticleSystem, StepsEveryParticleByTheRulesWhateverItsNeighbours) {
  constexpr uint32_t kCount = 3000;
  QLXParticleSystem system;
  system.SetFloat(particle::kLifetime, 2);
  system.SetFloat(particle::kGravityStrength, 0.3f);
  system.SetVector(particle::kGravityDirection, {0, -1, 0});
  system.SetFloat(particle::kWindStrength, 2);
  system.SetVector(particle::kWindDirection, {0.6f, 0, 0.8f});
  system.SetFloat(particle::kDrag, 0.05f);
  system.ResetParticles(kCount);
  // The same products the settings give: strength 0.3 along -y, and wind 2 along (0.6, 0, 0.8).
  // They are kept in float because the results are compared bit for bit.
  const float gy = -0.3f, wx = 0.6f * 2, wz = 0.8f * 2, drag = 0.05f;
  // An index of kCount means that no particle has gone wrong yet, as real indices stay below it.
  // Both loops stop at the first wrong particle, so the message names that one.
  uint32_t living = 0, stepped = 0, wrong = kCount;
  for (int update = 0; update < 120 && wrong == kCount; ++update) {
    // Two step sizes are mixed so that time must enter the motion and the age correctly. 18 of the
    // 120 updates take 0.25 and 102 take 0.013, about 5.8 seconds in all, so particles pass
    // through nearly three lifetimes of 2 seconds.
    const float dt = update % 7 == 0 ? 0.25f : 0.013f;
    std::vector<QLXVector3> p, v;
    std::vector<float> age;
    std::vector<int32_t> state;
    // Update changes the particles in place, so everything the prediction needs is copied out
    // beforehand.
    for (uint32_t i = 0; i < kCount; ++i) {
      p.push_back(system.Position(i)), v.push_back(system.Velocity(i));
      age.push_back(system.Age(i)), state.push_back(system.StateOf(i));
    }
    system.Update(dt);
    for (uint32_t i = 0; i < kCount && wrong == kCount; ++i) {
      if (state[i] == particle::kExpired || state[i] == particle::kDied) continue;
      QLXVector3 speed = v[i], place = p[i];
      // A waiting particle keeps its place and speed and only ages, so the copies made above
      // remain the expected values.
      if (state[i] == particle::kAlive) {
        // The order matters: gravity first, then the drag on the speed gravity has changed, then
        // the move with the new speed. From y speed 0, gravity gives -0.3, drag takes back a
        // twentieth of it to -0.285, and a step of 0.25 moves the particle by -0.07125.
        float x = v[i].x, y = v[i].y + gy, z = v[i].z;
        x += (wx - x) * drag, y += (0 - y) * drag, z += (wz - z) * drag;
        speed = {x, y, z};
        place = {p[i].x + dt * x, p[i].y + dt * y, p[i].z + dt * z};
        ++living;
      }
      const float older = age[i] + dt;
      // An age of exactly 2 does not end a particle yet. The age is expected to stay above the
      // lifetime after this step, since it is brought back only when the particle is emitted
      // again.
      const int32_t after =
          older > 2 ? (state[i] == particle::kWaiting ? particle::kExpired : particle::kDied) : state[i];
      const QLXVector3 gotSpeed = system.Velocity(i), gotPlace = system.Position(i);
      // Exact equality is intended. Any other order or grouping of the float operations in the
      // update can change the last bit and fail here, even where the motion looks the same.
      const bool same = gotSpeed.x == speed.x && gotSpeed.y == speed.y && gotSpeed.z == speed.z &&
                        gotPlace.x == place.x && gotPlace.y == place.y && gotPlace.z == place.z &&
                        system.Age(i) == older && system.StateOf(i) == after;
      if (!same) wrong = i;
      ++stepped;
    }
  }
  EXPECT_EQ(wrong, kCount) << "particle " << wrong << " was not stepped by the rules";
  // Makes sure that both branches were really exercised: over a quarter of the checked steps were
  // of living particles, and at least one was of a waiting particle.
  EXPECT_GT(living, stepped / 4);
  EXPECT_LT(living, stepped);
}

// Each refused value is followed by a read that must still give the default, so a setter has to
// check before it stores.
TEST(ParticleGenerator, RefusedSettingsAreNotKept) {
  auto generator = makeRef<CQLXParticleGenerator>();
  EXPECT_EQ(generator->SetAngle(400), qlx::kOutOfRange);
  EXPECT_EQ(generator->GetAngle(), 180);
  EXPECT_EQ(generator->SetDirection({0, 0, 0}), qlx::kOutOfRange);
  EXPECT_EQ(generator->GetDirection().x, 1);
  EXPECT_EQ(generator->SetGravityDirection({0, 0, 0}), qlx::kOutOfRange);
  EXPECT_EQ(generator->GetGravityDirection().y, -1);
  EXPECT_EQ(generator->SetMinSpeed(-1), qlx::kOutOfRange);
  EXPECT_EQ(generator->GetMinSpeed(), 0);
  EXPECT_EQ(generator->SetDrag(-0.5f), qlx::kOutOfRange);
  EXPECT_EQ(generator->GetDrag(), 0);
  const QLXVector3 three[3] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
  EXPECT_EQ(generator->SetRegion(3, three), qlx::kOutOfRange);
  // Starts at 1 so that the 0 expected from GetPath below must have been written by the call.
  uint32_t none = 1;
  // The region is still the one point a new system has.
  QLXVector3 region[2] = {{9, 9, 9}, {9, 9, 9}};
  // Asking for more points than the region holds is refused, not filled up.
  EXPECT_EQ(generator->GetRegion(2, region), qlx::kOutOfRange);
  EXPECT_EQ(generator->GetRegion(1, region), qlx::kOk);
  EXPECT_EQ(region[0].x, 0);
  EXPECT_EQ(generator->SetLifetime(0), qlx::kOutOfRange);
  // The generator counts its lifetime in milliseconds, while the particle system counts in
  // seconds: 10000 here is the 10 seconds of a new system.
  EXPECT_EQ(generator->GetLifetime(), 10000);
  // Unlike the two directions above, a zero up vector is accepted, and the y axis is read back.
  EXPECT_EQ(generator->SetUpVector({0, 0, 0}), qlx::kOk);
  EXPECT_EQ(generator->GetUpVector().y, 1);
  EXPECT_EQ(generator->GetPath(&none, nullptr), qlx::kOk);
  EXPECT_EQ(none, 0u);
}

TEST(ParticleGenerator, TweenModeAndTheDistributionValue) {
  auto generator = makeRef<CQLXParticleGenerator>();
  // A new system tweens by age.
  EXPECT_EQ(generator->GetTweenMode(), particle::kTweenByAge);
  EXPECT_EQ(generator->GetParticleData().tweenByAge, 1);
  generator->SetTweenMode(particle::kTweenBySpeed);
  EXPECT_EQ(generator->GetParticleData().tweenByAge, 0);
  // The auxiliary value chooses the speed distribution.
  EXPECT_EQ(generator->SetAuxValue(particle::kGaussian), qlx::kOk);
  EXPECT_EQ(generator->GetSystem().GetDistribution(), particle::kGaussian);
}

// A world on a clock the test steps, with rendering and geometry added.
struct ParticleWorld {
  // Declared first, so both factories are in place before the services are built and are removed
  // only after all the members below are gone.
  QLXScopedEngineFactory rendering{&qlxRenderFactory()};
  QLXScopedEngineFactory geometry{&qlxGeometryFactory()};
  uint32_t now = 1000;
  // The clock reads the member now through this, so now has to be declared before it, and a
  // ParticleWorld must stay where it was built: in a copy the clock would still read the old
  // object.
  Ref<CQLXCoreServices> services = makeRef<CQLXCoreServices>([this] { return now; });
  Ref<QLXScheduler> scheduler;
  Ref<QLXSceneGraph> graph;
  Ref<CQLXParticleGenerator> generator = makeRef<CQLXParticleGenerator>();
  Ref<CQLXModel> model;

  ParticleWorld() {
    EXPECT_EQ(services->Initialize(), qlx::kOk);
    services->GetScheduler(&scheduler);
    services->GetSceneGraph(&graph);
    scheduler->SetRunning(true, false);
    EXPECT_EQ(generator->SetSceneGraph(graph.get()), qlx::kOk);
    Ref<QLXPalette> palette;
    uint32_t id = 0;
    graph->GetPalette(QLXPaletteType::ModelResources, &palette);
    EXPECT_EQ(palette->Add("Sparks", &id), qlx::kOk);
    // The generator goes into the palette as a modifier, and the model made below finds it through
    // the same id.
    EXPECT_EQ(palette->SetResourcePtr(id, static_cast<QLXModifier*>(generator.get())), qlx::kOk);
    model = addModel(graph.get(), "Sparks", worldRoot(graph.get()).get(), id);
  }
  // The order counts: the clock moves, the scheduler takes over the new time, and only then does
  // the generator update by it. Updating before Service would work with the time of the previous
  // step.
  void step(uint32_t milliseconds) {
    now += milliseconds;
    bool fired = false;
    EXPECT_EQ(scheduler->Service(&fired), qlx::kOk);
    EXPECT_EQ(generator->Update(model.get(), nullptr), qlx::kOk);
  }
};

TEST(ParticleGenerator, UpdatesBySimulationTimeAndRestartsWhenTheClockGoesBack) {
  ParticleWorld world;
  world.generator->SetEmissionMode(particle::kBurst);
  world.generator->SetLoop(0);
  EXPECT_EQ(world.generator->SetLifetime(2000), qlx::kOk);
  EXPECT_EQ(world.generator->GetLifetime(), 2000);
  // The first update emits the burst without ageing it, so the ages below count from here.
  world.step(0);
  EXPECT_EQ(world.generator->GetParticleData().count, 1000u);
  world.step(1000);
  EXPECT_EQ(world.generator->GetParticleData().count, 1000u);
  EXPECT_FLOAT_EQ(world.generator->GetParticleData().particles[0].age, 1);
  // 2.5 seconds in all exceed the lifetime of 2. With the loop off nothing is emitted again, and
  // the data handed out for drawing is empty.
  world.step(1500);
  EXPECT_EQ(world.generator->GetParticleData().count, 0u);
  // Back in time: the burst restarts, and nothing advances in that update.
  dynamic_cast<CQLXScheduler*>(world.scheduler.get())->clock().SetSimulationTime(500);
  // Calls the generator directly instead of step(), which would move the clock and service the
  // scheduler again after the time was set back.
  EXPECT_EQ(world.generator->Update(world.model.get(), nullptr), qlx::kOk);
  EXPECT_EQ(world.generator->GetParticleData().count, 1000u);
  EXPECT_EQ(world.generator->GetParticleData().particles[0].age, 0);
}

TEST(ParticleGenerator, AParticleModelDrawsThroughTheParticleShaderWithItsBlend) {
  ParticleWorld world;
  world.generator->SetEmissionMode(particle::kBurst);
  world.generator->SetNumParticles(12);
  EXPECT_TRUE(qlxEngineFactory().IsParticleResource(world.generator.get()));
  world.step(10);
  auto layer = CQLXRecordingRenderLayer::Create();
  QLXRenderLayerInit init;
  ASSERT_EQ(layer->Initialize(layer.get(), &init), qlx::kOk);
  auto view = addNode<CQLXView>(world.graph.get(), "Camera", worldRoot(world.graph.get()).get());
  view->SetViewportSize(64, 64);
  // The light count passed to Render is 0; the array has one null entry because C++ has no arrays
  // of length zero.
  QLXLight* noLights[1] = {nullptr};
  for (uint32_t blend : {particle::kBlendAlpha, particle::kBlendAdd}) {
    world.generator->SetBlendValue(blend);
    // The recording layer collects calls until it is cleared, so without this the second blend
    // would also see the calls of the first.
    layer->clearCalls();
    ASSERT_EQ(world.generator->Render(layer.get(), world.model.get(), nullptr, 0, noLights, view.get()), qlx::kOk);
    EXPECT_EQ(layer->callsTo("SetBlendMode"), std::vector<std::string>{"SetBlendMode " + std::to_string(blend)});
    EXPECT_EQ(layer->callsTo("DrawParticles"), std::vector<std::string>{"DrawParticles 12 false true"});
    EXPECT_EQ(layer->particleBlend()[1], blend == particle::kBlendAdd ? 1u : 0x303u);
  }
}

}  // namespace
}  // namespace ruvi
