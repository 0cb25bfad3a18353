/*
 * Runs a particle system as the head of a modifier chain and publishes its living particles
 * through the model data. SetSceneGraph must come first: it creates that model data, sizes the
 * record buffer, builds the plane and fetches the clock. Each Update then turns the clock into a
 * time step, advances the system, gathers the living records into the buffer, publishes them and
 * passes control down the chain. The setters write to the system or to the shared settings block,
 * and some of them restart the particles.
 */
#include "3d/geometry/particles/particle_generator.h"

#include "3d/base/render_layer.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/interleaved/mesh.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/schedule/scheduler.h"

namespace ruvi {

namespace {

constexpr float kSecondsPerMillisecond = 0.001f;
// Compared with a squared length, so it stands for a length of 0.001.
constexpr float kShortestUp = 1e-6f;

// The generator's copy of a setting follows only what the system takes.
template <class T>
QLXRESULT keepIf(QLXRESULT result, T& copy, const T& value) {
  if (qlxSucceeded(result)) copy = value;
  return result;
}

}  // namespace

// The plane has two vertices each way, just its four corners, and uses the shared mesh factory
// until a scene graph offers its own. The particle set points at this object's settings block, so
// neither may outlive the generator.
CQLXParticleGenerator::CQLXParticleGenerator() : tessellator_(makeRef<CQLXPrimitiveGenerator>()) {
  plane_.facing = kFacingFront;
  plane_.length = 1;
  plane_.width = 1;
  plane_.lengthVertices = 2;
  plane_.widthVertices = 2;
  plane_.meshFactory = &QLXMeshInterleavedFactory::Shared();
  set_.data = &data_;
}

// The model data was given the address of a member, so it has to let go of it before the member is
// destroyed.
CQLXParticleGenerator::~CQLXParticleGenerator() {
  if (const Ref<QLXModelData> data = CQLXModifier::GetInput()) data->SetParticleSet(nullptr);
}

// The steps build on each other: the model data must exist before the mesh group and the particle
// set can be put in it, and the buffer must be sized before the first gather. A failure returns at
// once and leaves the later steps undone.
QLXRESULT CQLXParticleGenerator::SetSceneGraph(QLXSceneGraph* graph) {
  if (const QLXRESULT attached = CQLXModifier::SetSceneGraph(graph); qlxFailed(attached)) return attached;
  if (!graph) return qlx::kNullPointer;
  // A scene without core services has no clock and no random source of its own: its time stays 0.
  Ref<QLXCoreServices> services;
  graph->GetCoreServices(&services);
  QLXRESULT result = qlx::kOk;
  system_.SetRandom(services ? services->GetRandom() : nullptr);
  if (qlxFailed(result = system_.ResetParticles(numParticles_))) return result;
  const auto data = makeRef<CQLXModelData>();
  data->SetModifierChain(this);
  CQLXModifier::SetInput(data.get());
  if (qlxFailed(result = growBuffer(numParticles_))) return result;
  data_.count = numParticles_;
  QLXMeshInterleavedFactory* factory = nullptr;
  // The shared factory set by the constructor stays in place when the graph has none to give.
  if (qlxSucceeded(graph->GetMeshFactory(&factory)) && factory) plane_.meshFactory = factory;
  if (qlxFailed(result = tessellator_->Generate(&plane_))) return result;
  data->SetMeshGroup(plane_.TakeMeshGroup(), graph);
  if (qlxFailed(result = gather())) return result;
  publish();
  if (services) services->GetScheduler(&scheduler_);
  // The next Update takes the clock's reading as its starting point, so time that passed before
  // the attachment is not simulated.
  firstUpdate_ = true;
  lastTime_ = 0;
  return qlx::kOk;
}

// Only ever enlarges the buffer: asking for 500 records after 1000 keeps all 1000 and a capacity
// of 1000. Resizing can move the storage, so the pointer in the settings block is fetched again
// each time.
QLXRESULT CQLXParticleGenerator::growBuffer(uint32_t records) {
  if (records > particle::kMaxBufferRecords) {
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<QLXParticleRecord>().swap(buffer_);
    data_.capacity = data_.count = 0;
    data_.particles = nullptr;
    return qlx::kOutOfMemory;
  }
  if (records > buffer_.size()) buffer_.resize(records);
  data_.capacity = uint32_t(buffer_.size());
  data_.particles = buffer_.empty() ? nullptr : buffer_.data();
  return qlx::kOk;
}

// The living are counted first because GatherParticles is not told how much room there is. With
// 1000 records and 1200 living particles, the buffer grows to 1200 before anything is written.
QLXRESULT CQLXParticleGenerator::gather() {
  const uint32_t living = system_.CountParticles(particle::kAlive);
  if (living > buffer_.size())
    if (const QLXRESULT grown = growBuffer(living); qlxFailed(grown)) return grown;
  uint32_t count = 0;
  if (!buffer_.empty()) system_.GatherParticles(buffer_.data(), &count, particle::kAlive);
  data_.count = count;
  return qlx::kOk;
}

// Must run after any gather, since the set holds a raw pointer into the buffer, which may have
// moved, and a count that may have changed. The bounds are invalidated because the particles they
// enclose have moved.
void CQLXParticleGenerator::publish() {
  const Ref<QLXModelData> data = CQLXModifier::GetInput();
  if (!data) return;
  set_.count = data_.count;
  set_.points = data_.particles ? &data_.particles->x : nullptr;
  set_.sizes[0] = data_.sizeStart;
  set_.sizes[1] = data_.sizeEnd;
  data->SetParticleSet(&set_);
  data->InvalidateBounds();
}

// Without a scheduler the time is 0. A reading of 1500 milliseconds gives 1.5; a failed reading
// leaves the output untouched.
QLXRESULT CQLXParticleGenerator::simulationSeconds(float* out) {
  uint32_t milliseconds = 0;
  if (scheduler_)
    if (const QLXRESULT read = scheduler_->GetSimulationTime(&milliseconds); qlxFailed(read)) return read;
  *out = float(milliseconds) * kSecondsPerMillisecond;
  return qlx::kOk;
}

QLXRESULT CQLXParticleGenerator::Update(QLXModel* model, QLXModifierParam* params) {
  float now = 0;
  QLXRESULT result = simulationSeconds(&now);
  // An empty buffer is normal only when no particles are asked for; otherwise it was emptied by a
  // refused growBuffer, and the update fails here.
  if (qlxSucceeded(result) && buffer_.empty() && numParticles_ != 0) result = qlx::kNullPointer;
  if (qlxSucceeded(result)) {
    // Gravity, wind and drag act once a step, whatever its length; so a step is taken only when the world's time has
    // moved on since the last, and the models' bounds, which update the chain whenever a script reads them, take
    // none of their own. The first update takes one, at the time the particles start.
    const bool stepped = firstUpdate_ || now != lastTime_;
    // Comes after the test for a step, which reads both of these values. The first step therefore
    // has a length of 0.
    if (firstUpdate_) lastTime_ = now, firstUpdate_ = false;
    // While paused the system is not advanced, but its living particles are still gathered and
    // published.
    if (data_.paused) {
      uint32_t count = 0;
      if (!buffer_.empty()) system_.GatherParticles(buffer_.data(), &count, particle::kAlive);
      publish();
    } else {
      float dt = now - lastTime_;
      // A clock that went back restarts the particles and advances nothing.
      if (now < lastTime_) {
        system_.ResetParticles(numParticles_);
        dt = 0;
      }
      // Two updates at the same clock reading step once; the second only gathers and publishes
      // again.
      if (stepped) system_.Update(dt);
      result = gather();
      // Publishes even when the gather failed: growBuffer has then emptied the buffer, and the set
      // must not keep the old pointer.
      publish();
    }
  }
  // Also moves on while paused, so that resuming does not catch up: paused at 3 seconds and
  // resumed at 8, the next step covers only the time since the last paused update.
  lastTime_ = now;
  if (qlxFailed(result)) return result;
  return updateNext(model, params);
}

// The blend mode is set before the rest of the chain renders, so that it is in force when the
// particles are drawn.
QLXRESULT CQLXParticleGenerator::Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params,
                                        uint32_t lightCount, QLXLight** lights, QLXViewLink* view) {
  if (layer) layer->SetBlendMode(blendValue_);
  return renderNext(layer, model, params, lightCount, lights, view);
}

QLXRESULT CQLXParticleGenerator::SetEmitterPoint(const QLXVector3& point) {
  return keepIf(system_.SetVector(particle::kEmitterPoint, point), point_, point);
}

QLXRESULT CQLXParticleGenerator::SetGravityStrength(float strength) {
  return keepIf(system_.SetFloat(particle::kGravityStrength, strength), gravityStrength_, strength);
}

QLXRESULT CQLXParticleGenerator::SetGravityDirection(const QLXVector3& direction) {
  return keepIf(system_.SetVector(particle::kGravityDirection, direction), gravityDirection_, direction);
}

// Takes milliseconds and simulates in seconds, 2500 becoming 2.5. Zero, negative and NaN values
// are refused before anything is stored. A new lifetime restarts all particles, while one equal in
// seconds leaves them running.
QLXRESULT CQLXParticleGenerator::SetLifetime(float milliseconds) {
  const float seconds = milliseconds * kSecondsPerMillisecond;
  if (!(seconds > 0)) return qlx::kOutOfRange;
  lifetimeMilliseconds_ = milliseconds;
  if (seconds == lifetimeSeconds_) return qlx::kOk;
  lifetimeSeconds_ = seconds;
  data_.lifetime = seconds;
  system_.SetFloat(particle::kLifetime, seconds);
  return system_.ResetParticles(numParticles_);
}

QLXRESULT CQLXParticleGenerator::SetAngle(float degrees) {
  return keepIf(system_.SetFloat(particle::kAngle, degrees), angleDegrees_, degrees);
}

QLXRESULT CQLXParticleGenerator::SetDirection(const QLXVector3& direction) {
  return keepIf(system_.SetVector(particle::kDirection, direction), direction_, direction);
}

QLXRESULT CQLXParticleGenerator::SetMinSpeed(float speed) {
  return keepIf(system_.SetFloat(particle::kMinSpeed, speed), minSpeed_, speed);
}

QLXRESULT CQLXParticleGenerator::SetMaxSpeed(float speed) {
  return keepIf(system_.SetFloat(particle::kMaxSpeed, speed), maxSpeed_, speed);
}

// Setting the current mode again is harmless to the running particles; a different one restarts
// them.
QLXRESULT CQLXParticleGenerator::SetEmissionMode(uint32_t mode) {
  if (mode == emissionMode_) return qlx::kOk;
  emissionMode_ = mode;
  system_.SetMode(particle::kEmissionMode, &mode);
  return system_.ResetParticles(numParticles_);
}

QLXRESULT CQLXParticleGenerator::SetRegionMode(uint32_t mode) {
  return keepIf(system_.SetMode(particle::kRegionMode, &mode), regionMode_, mode);
}

QLXRESULT CQLXParticleGenerator::SetWindStrength(float strength) {
  return keepIf(system_.SetFloat(particle::kWindStrength, strength), windStrength_, strength);
}

QLXRESULT CQLXParticleGenerator::SetDrag(float drag) {
  return keepIf(system_.SetFloat(particle::kDrag, drag), drag_, drag);
}

QLXRESULT CQLXParticleGenerator::SetWindDirection(const QLXVector3& direction) {
  return keepIf(system_.SetVector(particle::kWindDirection, direction), windDirection_, direction);
}

QLXRESULT CQLXParticleGenerator::SetLoop(uint32_t loop) { return keepIf(system_.SetLoop(0, loop), loop_, loop); }

QLXRESULT CQLXParticleGenerator::SetPathStrength(float strength) {
  return keepIf(system_.SetFloat(particle::kPathStrength, strength), pathStrength_, strength);
}

// Called without an output it gives just the count, which the caller needs to size its array, as
// the second call writes every point without checking the room.
QLXRESULT CQLXParticleGenerator::GetPath(uint32_t* outCount, QLXVector3* out) {
  if (!outCount) return qlx::kNullPointer;
  *outCount = uint32_t(path_.size());
  if (out) std::copy(path_.begin(), path_.end(), out);
  return qlx::kOk;
}

// A count of 0 removes the path, and the points may then be null.
QLXRESULT CQLXParticleGenerator::SetPath(uint32_t count, const QLXVector3* points) {
  if (count != 0 && !points) return qlx::kNullPointer;
  const QLXParticlePathSource source{points, count, QLXParticlePath::kSmooth};
  const QLXRESULT result = system_.SetPath(count ? &source : nullptr);
  if (qlxSucceeded(result)) path_.assign(points, points + count);
  return result;
}

// A count below the stored one gives the first points; a larger one is refused, not cut short.
QLXRESULT CQLXParticleGenerator::GetRegion(uint32_t count, QLXVector3* out) {
  if (!out) return qlx::kNullPointer;
  if (count > region_.size()) return qlx::kOutOfRange;
  std::copy(region_.begin(), region_.begin() + count, out);
  return qlx::kOk;
}

// The count decides what the system receives: four points for a quad, two for a line, one for the
// emitter point. Any other count, such as 3, stays out of range and changes nothing. The region
// mode is set separately.
QLXRESULT CQLXParticleGenerator::SetRegion(uint32_t count, const QLXVector3* points) {
  if (!points) return qlx::kNullPointer;
  QLXRESULT result = qlx::kOutOfRange;
  if (count == 4) result = system_.SetPoints(particle::kQuadPoints, points, 4);
  if (count == 2) result = system_.SetPoints(particle::kLinePoints, points, 2);
  if (count == 1) result = system_.SetVector(particle::kEmitterPoint, points[0]);
  if (qlxSucceeded(result)) region_.assign(points, points + count);
  return result;
}

// Written to both the settings block and the particle set, so that the two agree without waiting
// for the next publish.
QLXRESULT CQLXParticleGenerator::SetSizeStart(float size) {
  data_.sizeStart = size;
  set_.sizes[0] = size;
  return qlx::kOk;
}

QLXRESULT CQLXParticleGenerator::SetSizeEnd(float size) {
  data_.sizeEnd = size;
  set_.sizes[1] = size;
  return qlx::kOk;
}

QLXRESULT CQLXParticleGenerator::SetColorStart(const std::array<float, 4>& colour) {
  data_.colorStart = colour;
  return qlx::kOk;
}

QLXRESULT CQLXParticleGenerator::SetColorEnd(const std::array<float, 4>& colour) {
  data_.colorEnd = colour;
  return qlx::kOk;
}

// Every value other than kTweenByAge turns tweening by age off, and the getter returns the value
// as given.
QLXRESULT CQLXParticleGenerator::SetTweenMode(uint32_t mode) {
  tweenMode_ = mode;
  data_.tweenByAge = mode == particle::kTweenByAge;
  return qlx::kOk;
}

QLXRESULT CQLXParticleGenerator::SetAuxValue(uint32_t value) {
  return keepIf(system_.SetMode(particle::kDistributionMode, &value), auxValue_, value);
}

// Restarts the particles even when the count is unchanged. The new count is stored last, so
// numParticles_ keeps its old value if the buffer or the system refuses.
QLXRESULT CQLXParticleGenerator::SetNumParticles(uint32_t count) {
  QLXRESULT result = qlx::kOk;
  if (count > buffer_.size()) result = growBuffer(count);
  if (qlxFailed(result)) return result;
  data_.count = count;
  if (qlxFailed(result = system_.ResetParticles(count))) return result;
  numParticles_ = count;
  return qlx::kOk;
}

QLXRESULT CQLXParticleGenerator::SetTexture(int32_t texture) {
  data_.texture = texture;
  return qlx::kOk;
}

// Takes effect at the next Update, which reads the flag from the settings block.
QLXRESULT CQLXParticleGenerator::SetPaused(uint8_t paused) {
  data_.paused = paused;
  return qlx::kOk;
}

QLXRESULT CQLXParticleGenerator::SetFaceCamera(uint8_t face) {
  data_.faceCamera = face;
  return qlx::kOk;
}

QLXRESULT CQLXParticleGenerator::SetUseUpVector(uint8_t use) {
  data_.useUpVector = use;
  return qlx::kOk;
}

QLXRESULT CQLXParticleGenerator::GetBlendValue(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = blendValue_;
  return qlx::kOk;
}

QLXRESULT CQLXParticleGenerator::SetBlendValue(uint32_t value) {
  blendValue_ = value;
  return qlx::kOk;
}

QLXRESULT CQLXParticleGenerator::SetUpVector(const QLXVector3& up) {
  // A short vector, or one with NaN, is reported as success and the previous up vector stays. An
  // accepted vector is stored at its given length.
  if (!(up.lengthSquared() > kShortestUp)) return qlx::kOk;
  upVector_ = up;
  data_.upVector = {up.x, up.y, up.z};
  return qlx::kOk;
}

}  // namespace ruvi
