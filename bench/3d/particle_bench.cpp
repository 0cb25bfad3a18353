// An update of 100,000 living particles, run turn about with a plain loop over arrays of the same layout that does
// the same arithmetic (gravity, drag towards the wind, a step of the position, ageing); `vs_plain` is the ratio of
// the two and is to stay within 1.5.
#include <benchmark/benchmark.h>

#include <vector>

#include "3d/geometry/particles/particle_system.h"
#include "peer_timing.h"

namespace ruvi {
namespace {

constexpr uint32_t kParticles = 100'000;

struct Plain {
  std::vector<float> px, py, pz, vx, vy, vz, age;
  std::vector<int32_t> state;
  explicit Plain(const QLXParticleSystem& system) {
    for (uint32_t i = 0; i < kParticles; ++i) {
      const QLXVector3 p = system.Position(i), v = system.Velocity(i);
      px.push_back(p.x), py.push_back(p.y), pz.push_back(p.z);
      vx.push_back(v.x), vy.push_back(v.y), vz.push_back(v.z);
      age.push_back(system.Age(i));
      state.push_back(system.StateOf(i));
    }
  }
  void update(float dt, float gy, float wx, float drag, float lifetime) {
    float *px = this->px.data(), *py = this->py.data(), *pz = this->pz.data(), *vx = this->vx.data(),
          *vy = this->vy.data(), *vz = this->vz.data(), *age = this->age.data();
    int32_t* state = this->state.data();
    for (uint32_t i = 0; i < kParticles; ++i) {
      float x = vx[i], y = vy[i] + gy, z = vz[i];
      x += (wx - x) * drag, y += (0 - y) * drag, z += (0 - z) * drag;
      vx[i] = x, vy[i] = y, vz[i] = z;
      px[i] += dt * x, py[i] += dt * y, pz[i] += dt * z;
      age[i] += dt;
      if (age[i] > lifetime) state[i] = 2;
    }
  }
};

void particleUpdate(benchmark::State& state) {
  QLXParticleSystem system;
  const uint32_t burst = 0;
  system.SetMode(1, &burst);
  // A lifetime long enough that every particle lives through the run.
  system.SetFloat(0, 1e9f);
  system.SetFloat(6, 0.01f);
  system.SetFloat(7, 1);
  system.SetVector(3, {1, 0, 0});
  system.SetFloat(8, 0.05f);
  system.ResetParticles(kParticles);
  Plain plain(system);
  PeerTiming timing(state);
  for (auto _ : state) {
    timing.time([&] { system.Update(0.016f); },
                [&] {
                  plain.update(0.016f, -0.01f, 1, 0.05f, 1e9f);
                  benchmark::DoNotOptimize(plain.px.data());
                });
  }
  timing.report("vs_plain");
}

BENCHMARK(particleUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ruvi
