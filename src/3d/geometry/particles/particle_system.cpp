/*
 * Sizes, emits and steps the particles. ResetParticles gives the starting ages and states, then
 * Update moves, ages and re-emits, with a branch-free path for blocks that need no emission and a
 * one-by-one path for the rest. Both paths do the same arithmetic in the same order, so a change
 * to one belongs in the other. A state set at the end of one step is acted on in the next Update.
 * Random draws are taken in a fixed order from one source, so adding or moving a draw changes what
 * later particles get.
 */
#include "3d/geometry/particles/particle_system.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ruvi {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kSmallSquare = 1e-7f;

// Unit length, or false when the vector is too short to give a direction.
bool unitOf(const QLXVector3& v, QLXVector3* out) {
  const float squared = v.lengthSquared();
  // Written as a negated comparison so that a NaN length is refused too. The limit is on the
  // square, so lengths up to about 0.0003 count as too short, and `out` is then left untouched.
  if (!(squared > kSmallSquare)) return false;
  *out = v * (1.0f / std::sqrt(squared));
  return true;
}

// Turns a velocity about local +y so that +y becomes the unit direction (a, b, c).
QLXVector3 alongDirection(const QLXVector3& v, const QLXVector3& direction) {
  const float a = direction.x, b = direction.y, c = direction.z;
  const float d = std::sqrt(a * a + c * c);
  // The direction lies along y, where a / d and c / d below would divide by zero. The two cases
  // after this one swap axes instead of turning, which mirrors the velocity but keeps its length
  // and its angle to the direction.
  if (d == 0) return b >= 0 ? v : -v;
  if (b == 0 && c == 0) return {a > 0 ? v.y : -v.y, v.x, v.z};
  if (a == 0 && b == 0) return {v.x, v.z, c > 0 ? v.y : -v.y};
  const float m = b * v.x + d * v.y;
  // For v = (0, 1, 0), m is d and the result is (a, b, c), the direction itself.
  return {(a / d) * m - (c / d) * v.z, b * v.y - d * v.x, (c / d) * m + (a / d) * v.z};
}

// What pulls and drags the particles in one step.
struct StepForces {
  float gx, gy, gz, wx, wy, wz, drag, lifetime, dt;
};

// `a` where the mask is all ones, `b` where it is none, bit for bit.
float pick(uint32_t mask, float a, float b) {
  return std::bit_cast<float>((std::bit_cast<uint32_t>(a) & mask) | (std::bit_cast<uint32_t>(b) & ~mask));
}

// One step of a run of particles, none of which is emitted, without a branch: every particle's new velocity and place
// are made, and kept where it lives, by their bits, since a choice of floats would keep the arithmetic in a branch; so
// a compiler vectorises the loop, and each value is the one that the step one by one makes.
void stepLiving(float* __restrict px, float* __restrict py, float* __restrict pz, float* __restrict vx,
                float* __restrict vy, float* __restrict vz, float* __restrict age, int32_t* __restrict state,
                uint32_t count, const StepForces f) {
  const float gx = f.gx, gy = f.gy, gz = f.gz, wx = f.wx, wy = f.wy, wz = f.wz, drag = f.drag, dt = f.dt;
  const float lifetime = f.lifetime;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t was = state[i];
    // Subtracting 1 from 0 wraps to all ones and subtracting 0 leaves none, the two masks that
    // pick expects.
    const uint32_t alive = 0u - uint32_t{was == particle::kAlive};
    const float ox = vx[i], oy = vy[i], oz = vz[i];
    float x = ox + gx, y = oy + gy, z = oz + gz;
    // Drag is the share of the gap to the wind closed in one step: velocity 2 with gravity -1,
    // wind 0 and drag 0.1 goes to 1, then to 0.9. Gravity comes first, so it is dragged as well.
    x += (wx - x) * drag, y += (wy - y) * drag, z += (wz - z) * drag;
    const float qx = px[i], qy = py[i], qz = pz[i];
    const float nx = qx + dt * x, ny = qy + dt * y, nz = qz + dt * z;
    vx[i] = pick(alive, x, ox), vy[i] = pick(alive, y, oy), vz[i] = pick(alive, z, oz);
    px[i] = pick(alive, nx, qx), py[i] = pick(alive, ny, qy), pz[i] = pick(alive, nz, qz);
    // Age grows in every state, since a waiting particle counts down to its emission by ageing.
    const float older = age[i] + dt;
    age[i] = older;
    // A waiting particle that passes the lifetime becomes expired, which asks Update to emit it;
    // an alive one becomes died, and a died one stays so. An age equal to the lifetime changes
    // nothing yet.
    const int32_t ended = was != particle::kWaiting ? particle::kDied : particle::kExpired;
    state[i] = older > lifetime ? ended : was;
  }
}

}  // namespace

// With an angle of pi, emission can go in every direction until kAngle is set.
QLXParticleSystem::QLXParticleSystem() : angle_(kPi) {}

QLXRESULT QLXParticleSystem::ResetParticles(uint32_t count) {
  if (count != count_) {
    count_ = count;
    // Swapping with an empty vector releases the memory, which clear() need not do, so the old
    // arrays are gone before the new ones are allocated.
    for (auto* array : {&px_, &py_, &pz_, &vx_, &vy_, &vz_, &age_}) std::vector<float>().swap(*array);
    std::vector<int32_t>().swap(state_);
    if (count == 0) return qlx::kOk;
    // A refused count leaves an empty system behind, not the previous particles.
    if (count >= particle::kMaxParticles) {
      count_ = 0;
      return qlx::kOutOfMemory;
    }
    for (auto* array : {&px_, &py_, &pz_, &vx_, &vy_, &vz_, &age_}) array->assign(count, 0.0f);
    state_.assign(count, particle::kWaiting);
  }
  if (emissionMode_ == particle::kStream) {
    for (uint32_t i = 0; i < count_; ++i) {
      // The starting age sets the wait: with a lifetime of 10, a draw of 0.7 gives age 7 and about
      // 3 seconds until emission. Age 0 is emitted at once instead of waiting a whole lifetime.
      age_[i] = lifetime_ * draw();
      state_[i] = age_[i] == 0 ? particle::kAlive : particle::kWaiting;
      if (state_[i] == particle::kAlive) emit(i);
    }
  } else if (emissionMode_ == particle::kBurst) {
    for (uint32_t i = 0; i < count_; ++i) {
      age_[i] = 0;
      state_[i] = particle::kAlive;
      emit(i);
    }
  }
  return qlx::kOk;
}

float QLXParticleSystem::speed() {
  if (distribution_ == particle::kGaussian) {
    // Separate initialisers fix the order of the draws, which operands of one expression would
    // not. Four draws of 0.5 give a speed of 0.5; the minimum and maximum speed take no part here.
    const float r3 = draw(), r4 = draw(), r5 = draw(), r6 = draw();
    return ((r3 - 0.5f) * (r4 - 0.5f) + (r5 - 0.5f) + (r6 - 0.5f) + 2) * 0.25f;
  }
  return minSpeed_ + (maxSpeed_ - minSpeed_) * draw();
}

void QLXParticleSystem::emit(uint32_t i) {
  // A particle far past its lifetime comes back within one lifetime; a whole number of lifetimes gives the
  // lifetime itself, since an age of 0 marks a particle waiting to be emitted.
  if (age_[i] > lifetime_) {
    // The time past the lifetime is kept as the new age: with a lifetime of 10, an age of 23.5
    // becomes 3.5.
    age_[i] = std::fmod(age_[i], lifetime_);
    if (age_[i] == 0) age_[i] = lifetime_;
  }
  state_[i] = particle::kAlive;
  const float r1 = draw(), r2 = draw();
  const float s = speed();
  // The angle is measured from the direction outwards, so a setting of 90 degrees covers a half
  // space. Theta is spread evenly by angle and not by area, which makes emission denser near the
  // axis.
  const float theta = angle_ * r1, phi = kTwoPi * r2;
  const QLXVector3 local{s * std::sin(theta) * std::cos(phi), s * std::cos(theta), s * std::sin(theta) * std::sin(phi)};
  const QLXVector3 v = alongDirection(local, direction_);
  vx_[i] = v.x, vy_[i] = v.y, vz_[i] = v.z;
  // Starts from the present place, so an unknown region mode emits the particle where it already
  // is.
  QLXVector3 p{px_[i], py_[i], pz_[i]};
  switch (regionMode_) {
    case particle::kPoint: p = point_; break;
    case particle::kLine: p = line_[1] + draw() * (line_[0] - line_[1]); break;
    case particle::kQuad: {
      // `u` runs along the edges 3 to 2 and 1 to 0, and `t` crosses from the first to the second.
      // Corners 0 and 3 are therefore opposite: u = t = 0 gives quad_[3] and u = t = 1 gives
      // quad_[0].
      const float u = draw(), t = draw();
      const QLXVector3 e = quad_[3] + u * (quad_[2] - quad_[3]);
      const QLXVector3 f = quad_[1] + u * (quad_[0] - quad_[1]);
      p = e + t * (f - e);
      break;
    }
    default: break;
  }
  px_[i] = p.x, py_[i] = p.y, pz_[i] = p.z;
}

void QLXParticleSystem::respawnWaiting() {
  // Burst particles still at age 0 have not been stepped, so a new emitter shape can move them by
  // emitting them again. Their age stays 0, so this can repeat until the next Update, with fresh
  // draws each time.
  if (emissionMode_ != particle::kBurst) return;
  for (uint32_t i = 0; i < count_; ++i)
    if (age_[i] == 0) emit(i);
}

void QLXParticleSystem::attract(uint32_t i) {
  QLXVector3 target;
  // The fraction of life already spent picks the point on the path. If the path gives none, the
  // velocity stays as it was.
  if (qlxFailed(path_.Evaluate(age_[i] * inverseLifetime_, &target))) return;
  const QLXVector3 d = target - QLXVector3{px_[i], py_[i], pz_[i]};
  const float f = d.lengthSquared() - pathThreshold2_;
  // Inside the threshold there is no pull. At distance 5 with threshold 3 and strength 0.1, k is
  // sqrt(25 - 9) * 0.1 = 0.4, and since `d` is not normalised the velocity gains 0.4 * 5 = 2.
  const float k = f > 0 ? std::sqrt(f) * pathStrength_ : 0;
  vx_[i] += k * d.x, vy_[i] += k * d.y, vz_[i] += k * d.z;
}

QLXRESULT QLXParticleSystem::Update(float dt) {
  const float gx = gravityDirection_.x * gravityStrength_, gy = gravityDirection_.y * gravityStrength_,
              gz = gravityDirection_.z * gravityStrength_;
  const float wx = windDirection_.x * windStrength_, wy = windDirection_.y * windStrength_,
              wz = windDirection_.z * windStrength_;
  const float drag = drag_, lifetime = lifetime_;
  const bool loop = loop_, attracting = path_.GetNumPoints() > 0;
  float *px = px_.data(), *py = py_.data(), *pz = pz_.data();
  float *vx = vx_.data(), *vy = vy_.data(), *vz = vz_.data(), *age = age_.data();
  int32_t* state = state_.data();
  // Particles go in blocks: a block where none is emitted and no path attracts takes its step without a branch, and
  // the others go one by one, emitting in order.
  constexpr uint32_t kBlock = 256;
  for (uint32_t from = 0, n = count_; from < n; from += kBlock) {
    // The limit on the count in ResetParticles keeps this sum within 32 bits.
    const uint32_t to = std::min(n, from + kBlock);
    bool emits = attracting;
    // States read before the block is stepped are enough, because stepping one particle never
    // changes another. With a path present the scan is skipped, since such blocks always go one by
    // one.
    for (uint32_t i = from; i < to && !emits; ++i) {
      emits = state[i] == particle::kExpired || (loop && state[i] == particle::kDied);
    }
    if (!emits) {
      stepLiving(px + from, py + from, pz + from, vx + from, vy + from, vz + from, age + from, state + from, to - from,
                 {gx, gy, gz, wx, wy, wz, drag, lifetime, dt});
      continue;
    }
    for (uint32_t i = from; i < to; ++i) {
      float step = dt;
      if ((loop && state[i] == particle::kDied) || state[i] == particle::kExpired) {
        emit(i);
        // The particle also covers the time since its wait or life ended: with a lifetime of 10
        // and dt 0.5, age 10.2 wraps to 0.2, it moves for 0.7 and ends at age 0.7.
        step = age[i] + dt;
      }
      if (state[i] == particle::kAlive) {
        if (attracting) attract(i);
        float x = vx[i] + gx, y = vy[i] + gy, z = vz[i] + gz;
        x += (wx - x) * drag, y += (wy - y) * drag, z += (wz - z) * drag;
        vx[i] = x, vy[i] = y, vz[i] = z;
        px[i] += step * x, py[i] += step * y, pz[i] += step * z;
      }
      age[i] += dt;
      if (age[i] > lifetime) state[i] = state[i] != particle::kWaiting ? particle::kDied : particle::kExpired;
    }
  }
  return qlx::kOk;
}

// The buffer must hold as many records as CountParticles gives for the same state; its size is not
// checked. States are compared whole, so a combination of them matches nothing.
QLXRESULT QLXParticleSystem::GatherParticles(QLXParticleRecord* buffer, uint32_t* outCount, int32_t state) const {
  if (!buffer) return qlx::kNullPointer;
  uint32_t n = 0;
  for (uint32_t i = 0; i < count_; ++i) {
    if (state_[i] != state) continue;
    buffer[n++] = {px_[i], py_[i], pz_[i], vx_[i], vy_[i], vz_[i], age_[i]};
  }
  if (outCount) *outCount = n;
  return qlx::kOk;
}

uint32_t QLXParticleSystem::CountParticles(int32_t state) const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < count_; ++i) n += state_[i] == state;
  return n;
}

QLXRESULT QLXParticleSystem::SetLoop(uint32_t which, uint32_t value) {
  if (which != 0) return qlx::kOutOfRange;
  loop_ = value != 0;
  return qlx::kOk;
}

QLXRESULT QLXParticleSystem::SetFloat(uint32_t which, float value) {
  switch (which) {
    case particle::kLifetime:
      lifetime_ = value;
      // Kept in step with the lifetime because attract turns ages into path fractions with it.
      inverseLifetime_ = 1 / value;
      return qlx::kOk;
    case particle::kAngle:
      // The negated form refuses NaN as well, here and in the checks of speed and drag below.
      if (!(value >= 0 && value <= 360)) return qlx::kOutOfRange;
      angle_ = value * kPi / 180;
      return qlx::kOk;
    case particle::kMinSpeed:
    case particle::kMaxSpeed:
      if (!(value >= 0)) return qlx::kOutOfRange;
      (which == particle::kMinSpeed ? minSpeed_ : maxSpeed_) = value;
      return qlx::kOk;
    case particle::kPathStrength: pathStrength_ = value; return qlx::kOk;
    case particle::kPathThreshold:
      pathThreshold_ = value;
      // attract compares squared distances, so it reads this square.
      pathThreshold2_ = value * value;
      return qlx::kOk;
    case particle::kGravityStrength: gravityStrength_ = value; return qlx::kOk;
    case particle::kWindStrength: windStrength_ = value; return qlx::kOk;
    case particle::kDrag:
      if (!(value >= 0)) return qlx::kOutOfRange;
      drag_ = value;
      return qlx::kOk;
    default: return qlx::kOutOfRange;
  }
}

QLXRESULT QLXParticleSystem::SetVector(uint32_t which, const QLXVector3& value) {
  switch (which) {
    case particle::kEmitterPoint:
      point_ = value;
      respawnWaiting();
      return qlx::kOk;
    // unitOf writes only on success, so a vector that is too short leaves the old direction in
    // place.
    case particle::kDirection: return unitOf(value, &direction_) ? qlx::kOk : qlx::kOutOfRange;
    case particle::kGravityDirection: return unitOf(value, &gravityDirection_) ? qlx::kOk : qlx::kOutOfRange;
    case particle::kWindDirection:
      // Unlike the other directions, a short vector is accepted as it is: a zero wind means still
      // air, towards which drag slows the particles.
      if (!unitOf(value, &windDirection_)) windDirection_ = value;
      return qlx::kOk;
    default: return qlx::kOutOfRange;
  }
}

QLXRESULT QLXParticleSystem::SetPoints(uint32_t which, const QLXVector3* points, uint32_t count) {
  if (!points) return qlx::kNullPointer;
  // The count must match the shape exactly, and a refused call returns before any particle is
  // emitted again.
  if (which == particle::kQuadPoints && count == 4) {
    for (uint32_t i = 0; i < 4; ++i) quad_[i] = points[i];
  } else if (which == particle::kLinePoints && count == 2) {
    line_[0] = points[0], line_[1] = points[1];
  } else {
    return qlx::kOutOfRange;
  }
  respawnWaiting();
  return qlx::kOk;
}

QLXRESULT QLXParticleSystem::SetMode(uint32_t which, const uint32_t* value) {
  if (which == particle::kPathMode) return qlx::kOutOfRange;  // through SetPath
  // The selector is checked before the pointer, so an unknown one gives kOutOfRange even with a
  // null value.
  if (which != particle::kRegionMode && which != particle::kEmissionMode && which != particle::kDistributionMode)
    return qlx::kOutOfRange;
  if (!value) return qlx::kNullPointer;
  switch (which) {
    case particle::kRegionMode: regionMode_ = *value; break;
    // Takes effect at the next ResetParticles. A value that is neither burst nor stream makes that
    // call emit nothing.
    case particle::kEmissionMode: emissionMode_ = *value; break;
    default: distribution_ = *value; break;  // values other than gaussian give the linear spread
  }
  return qlx::kOk;
}

QLXRESULT QLXParticleSystem::SetPath(const QLXParticlePathSource* source) {
  if (!source) return path_.SetPoints(0, nullptr);
  const QLXRESULT result = path_.SetPoints(source->count, source->points);
  // The mode changes only once the points are accepted, so refused points do not alter how the
  // path runs.
  if (qlxSucceeded(result)) path_.SetMode(source->mode);
  return result;
}

}  // namespace ruvi
