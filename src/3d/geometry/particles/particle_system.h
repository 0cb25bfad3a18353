// The simulation behind a particle emitter: particles leave a point, a line or a quad at a random speed inside a
// cone around the emitter's direction, are pulled by gravity, dragged towards the wind and optionally drawn along a
// path, and die when their age passes the lifetime; while looping, dead particles are emitted again. The state of
// every particle lives in parallel arrays, allocated only when the count changes, so that an update allocates
// nothing and runs as one loop over them.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/shader.h"
#include "3d/base/vector.h"
#include "3d/mesh/path/particle_path.h"
#include "3d/scene/core/random.h"

namespace ruvi {

namespace particle {
enum State : int32_t { kWaiting = 0, kAlive = 1, kDied = 2, kExpired = 4 };
enum Region : uint32_t { kPoint = 0, kLine = 1, kQuad = 2 };
enum Emission : uint32_t { kBurst = 0, kStream = 1 };
enum Distribution : uint32_t { kLinear = 0, kGaussian = 1 };
// Selectors of the setters.
enum FloatSetting : uint32_t {
  kLifetime = 0,
  kAngle = 1,
  kMinSpeed = 2,
  kMaxSpeed = 3,
  kPathStrength = 4,
  kPathThreshold = 5,
  kGravityStrength = 6,
  kWindStrength = 7,
  kDrag = 8,
};
enum VectorSetting : uint32_t { kEmitterPoint = 0, kDirection = 1, kGravityDirection = 2, kWindDirection = 3 };
enum PointSetting : uint32_t { kLinePoints = 0, kQuadPoints = 1 };
enum ModeSetting : uint32_t { kRegionMode = 0, kEmissionMode = 1, kDistributionMode = 3, kPathMode = 4 };
inline constexpr uint32_t kMaxParticles = 0x3FFFFFFF;
}  // namespace particle

// The points of an attraction path and how it runs through them.
struct QLXParticlePathSource {
  const QLXVector3* points = nullptr;
  uint32_t count = 0;
  uint32_t mode = QLXParticlePath::kSmooth;
};

class QLXParticleSystem {
 public:
  QLXParticleSystem();

  // Restarts every particle: streamed ones wait a random part of the lifetime, a burst emits them all at once.
  QLXRESULT ResetParticles(uint32_t count);
  // Advances by dt seconds; gravity and wind act once per update whatever dt is.
  QLXRESULT Update(float dt);
  // Copies the particles in that state, in order, into consecutive records; `outCount` may be null.
  QLXRESULT GatherParticles(QLXParticleRecord* buffer, uint32_t* outCount, int32_t state) const;
  uint32_t CountParticles(int32_t state) const;

  // Each setter refuses a value with kOutOfRange and keeps its previous one.
  QLXRESULT SetLoop(uint32_t which, uint32_t value);
  QLXRESULT SetFloat(uint32_t which, float value);
  QLXRESULT SetVector(uint32_t which, const QLXVector3& value);
  QLXRESULT SetPoints(uint32_t which, const QLXVector3* points, uint32_t count);
  QLXRESULT SetMode(uint32_t which, const uint32_t* value);
  // The path: null empties it.
  QLXRESULT SetPath(const QLXParticlePathSource* source);

  // Draws come from the world's source when one is given, else from the system's own.
  void SetRandom(QLXRandom* random) { random_ = random ? random : &ownRandom_; }

  uint32_t GetCount() const { return count_; }
  uint32_t GetDistribution() const { return distribution_; }
  float GetAngle() const { return angle_; }
  const QLXVector3& GetDirection() const { return direction_; }
  // Read access for tests and tools.
  float Age(uint32_t i) const { return age_[i]; }
  int32_t StateOf(uint32_t i) const { return state_[i]; }
  QLXVector3 Velocity(uint32_t i) const { return {vx_[i], vy_[i], vz_[i]}; }
  QLXVector3 Position(uint32_t i) const { return {px_[i], py_[i], pz_[i]}; }

 private:
  void emit(uint32_t i);
  void respawnWaiting();
  float draw() { return random_->NextUnit(); }
  float speed();
  void attract(uint32_t i);

  uint32_t count_ = 0;
  std::vector<float> px_, py_, pz_, vx_, vy_, vz_, age_;
  std::vector<int32_t> state_;
  uint32_t regionMode_ = particle::kPoint;
  uint32_t emissionMode_ = particle::kStream;
  float minSpeed_ = 0, maxSpeed_ = 1;
  float angle_;
  uint32_t distribution_ = particle::kLinear;
  bool loop_ = true;
  float lifetime_ = 10, inverseLifetime_ = 0.1f;
  QLXVector3 direction_{1, 0, 0};
  QLXVector3 point_{0, 0, 0};
  QLXVector3 line_[2]{};
  QLXVector3 quad_[4]{};
  QLXVector3 gravityDirection_{0, -1, 0};
  float gravityStrength_ = 0;
  QLXVector3 windDirection_{0, 0, 0};
  float windStrength_ = 0;
  float drag_ = 0;
  QLXParticlePath path_;
  float pathStrength_ = 0.1f;
  float pathThreshold_ = 1, pathThreshold2_ = 1;
  QLXRandom ownRandom_;
  QLXRandom* random_ = &ownRandom_;
};

}  // namespace ruvi
