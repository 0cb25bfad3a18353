// The particle generator heads a model resource's chain with a particle system: each update advances the
// simulation by the simulation time that passed, packs the living particles into one buffer and publishes it with
// the colour, size and orientation settings through the model data, from which the chain's last modifier draws
// them with the world's particle shader. The model data also gets a small plane, so that the resource has ordinary
// geometry. The generator keeps a copy of each setting for its getters, stored only when the system takes it.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/geometry/particles/particle_system.h"
#include "3d/geometry/primitives/primitive_shape.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/modifiers/modifier.h"

namespace ruvi {

class QLXScheduler;

namespace particle {
inline constexpr uint32_t kMaxBufferRecords = 153391689;
// Tween modes: colours and sizes follow the particle's age, or its speed.
inline constexpr uint32_t kTweenByAge = 0;
inline constexpr uint32_t kTweenBySpeed = 1;
// Blend functions of the draw.
enum Blend : uint32_t { kBlendReplace = 0, kBlendAdd = 1, kBlendMultiply = 2, kBlendAlpha = 3 };
}  // namespace particle

class QLXParticleGenerator : public virtual QLXUnknown {
 public:
  virtual const QLXVector3& GetEmitterPoint() = 0;
  virtual QLXRESULT SetEmitterPoint(const QLXVector3& point) = 0;
  virtual float GetGravityStrength() = 0;
  virtual QLXRESULT SetGravityStrength(float strength) = 0;
  virtual QLXVector3 GetGravityDirection() = 0;
  virtual QLXRESULT SetGravityDirection(const QLXVector3& direction) = 0;
  // Milliseconds.
  virtual float GetLifetime() = 0;
  virtual QLXRESULT SetLifetime(float milliseconds) = 0;
  virtual float GetAngle() = 0;  // degrees
  virtual QLXRESULT SetAngle(float degrees) = 0;
  virtual QLXVector3 GetDirection() = 0;
  virtual QLXRESULT SetDirection(const QLXVector3& direction) = 0;
  virtual float GetMinSpeed() = 0;
  virtual QLXRESULT SetMinSpeed(float speed) = 0;
  virtual float GetMaxSpeed() = 0;
  virtual QLXRESULT SetMaxSpeed(float speed) = 0;
  virtual uint32_t GetEmissionMode() = 0;
  virtual QLXRESULT SetEmissionMode(uint32_t mode) = 0;
  virtual uint32_t GetRegionMode() = 0;
  virtual QLXRESULT SetRegionMode(uint32_t mode) = 0;
  virtual float GetWindStrength() = 0;
  virtual QLXRESULT SetWindStrength(float strength) = 0;
  virtual float GetDrag() = 0;
  virtual QLXRESULT SetDrag(float drag) = 0;
  virtual QLXVector3 GetWindDirection() = 0;
  virtual QLXRESULT SetWindDirection(const QLXVector3& direction) = 0;
  virtual uint32_t GetLoop() = 0;
  virtual QLXRESULT SetLoop(uint32_t loop) = 0;
  virtual float GetPathStrength() = 0;
  virtual QLXRESULT SetPathStrength(float strength) = 0;
  // The count, and with `out` the points.
  virtual QLXRESULT GetPath(uint32_t* outCount, QLXVector3* out) = 0;
  virtual QLXRESULT SetPath(uint32_t count, const QLXVector3* points) = 0;
  virtual QLXRESULT GetRegion(uint32_t count, QLXVector3* out) = 0;
  // One point, a line of two or a quad of four.
  virtual QLXRESULT SetRegion(uint32_t count, const QLXVector3* points) = 0;
  virtual float GetSizeStart() = 0;
  virtual QLXRESULT SetSizeStart(float size) = 0;
  virtual float GetSizeEnd() = 0;
  virtual QLXRESULT SetSizeEnd(float size) = 0;
  virtual std::array<float, 4> GetColorStart() = 0;
  virtual QLXRESULT SetColorStart(const std::array<float, 4>& colour) = 0;
  virtual std::array<float, 4> GetColorEnd() = 0;
  virtual QLXRESULT SetColorEnd(const std::array<float, 4>& colour) = 0;
  virtual uint32_t GetTweenMode() = 0;
  virtual QLXRESULT SetTweenMode(uint32_t mode) = 0;
  // The value a file or a script keeps in the distribution's place: it chooses the speed distribution.
  virtual uint32_t GetAuxValue() = 0;
  virtual QLXRESULT SetAuxValue(uint32_t value) = 0;
  virtual uint32_t GetNumParticles() = 0;
  virtual QLXRESULT SetNumParticles(uint32_t count) = 0;
  virtual int32_t GetTexture() = 0;
  virtual QLXRESULT SetTexture(int32_t texture) = 0;
  virtual uint8_t GetPaused() = 0;
  virtual QLXRESULT SetPaused(uint8_t paused) = 0;
  virtual uint8_t GetFaceCamera() = 0;
  virtual QLXRESULT SetFaceCamera(uint8_t face) = 0;
  virtual uint8_t GetUseUpVector() = 0;
  virtual QLXRESULT SetUseUpVector(uint8_t use) = 0;
  virtual QLXRESULT GetBlendValue(uint32_t* out) = 0;
  virtual QLXRESULT SetBlendValue(uint32_t value) = 0;
  virtual const QLXVector3& GetUpVector() = 0;
  // A vector too short to give a direction is ignored.
  virtual QLXRESULT SetUpVector(const QLXVector3& up) = 0;
  // The published block and the simulation behind it.
  virtual const QLXParticleData& GetParticleData() = 0;
  virtual const QLXParticleSystem& GetSystem() = 0;
};

class CQLXParticleGenerator final : public CQLXModifier, public QLXParticleGenerator {
 public:
  CQLXParticleGenerator();
  ~CQLXParticleGenerator() override;

  QLXRESULT SetSceneGraph(QLXSceneGraph* graph) override;
  QLXRESULT Update(QLXModel* model, QLXModifierParam* params) override;
  QLXRESULT Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params, uint32_t lightCount,
                   QLXLight** lights, QLXViewLink* view) override;

  const QLXVector3& GetEmitterPoint() override { return point_; }
  QLXRESULT SetEmitterPoint(const QLXVector3& point) override;
  float GetGravityStrength() override { return gravityStrength_; }
  QLXRESULT SetGravityStrength(float strength) override;
  QLXVector3 GetGravityDirection() override { return gravityDirection_; }
  QLXRESULT SetGravityDirection(const QLXVector3& direction) override;
  float GetLifetime() override { return lifetimeMilliseconds_; }
  QLXRESULT SetLifetime(float milliseconds) override;
  float GetAngle() override { return angleDegrees_; }
  QLXRESULT SetAngle(float degrees) override;
  QLXVector3 GetDirection() override { return direction_; }
  QLXRESULT SetDirection(const QLXVector3& direction) override;
  float GetMinSpeed() override { return minSpeed_; }
  QLXRESULT SetMinSpeed(float speed) override;
  float GetMaxSpeed() override { return maxSpeed_; }
  QLXRESULT SetMaxSpeed(float speed) override;
  uint32_t GetEmissionMode() override { return emissionMode_; }
  QLXRESULT SetEmissionMode(uint32_t mode) override;
  uint32_t GetRegionMode() override { return regionMode_; }
  QLXRESULT SetRegionMode(uint32_t mode) override;
  float GetWindStrength() override { return windStrength_; }
  QLXRESULT SetWindStrength(float strength) override;
  float GetDrag() override { return drag_; }
  QLXRESULT SetDrag(float drag) override;
  QLXVector3 GetWindDirection() override { return windDirection_; }
  QLXRESULT SetWindDirection(const QLXVector3& direction) override;
  uint32_t GetLoop() override { return loop_; }
  QLXRESULT SetLoop(uint32_t loop) override;
  float GetPathStrength() override { return pathStrength_; }
  QLXRESULT SetPathStrength(float strength) override;
  QLXRESULT GetPath(uint32_t* outCount, QLXVector3* out) override;
  QLXRESULT SetPath(uint32_t count, const QLXVector3* points) override;
  QLXRESULT GetRegion(uint32_t count, QLXVector3* out) override;
  QLXRESULT SetRegion(uint32_t count, const QLXVector3* points) override;
  float GetSizeStart() override { return data_.sizeStart; }
  QLXRESULT SetSizeStart(float size) override;
  float GetSizeEnd() override { return data_.sizeEnd; }
  QLXRESULT SetSizeEnd(float size) override;
  std::array<float, 4> GetColorStart() override { return data_.colorStart; }
  QLXRESULT SetColorStart(const std::array<float, 4>& colour) override;
  std::array<float, 4> GetColorEnd() override { return data_.colorEnd; }
  QLXRESULT SetColorEnd(const std::array<float, 4>& colour) override;
  uint32_t GetTweenMode() override { return tweenMode_; }
  QLXRESULT SetTweenMode(uint32_t mode) override;
  uint32_t GetAuxValue() override { return auxValue_; }
  QLXRESULT SetAuxValue(uint32_t value) override;
  uint32_t GetNumParticles() override { return numParticles_; }
  QLXRESULT SetNumParticles(uint32_t count) override;
  int32_t GetTexture() override { return data_.texture; }
  QLXRESULT SetTexture(int32_t texture) override;
  uint8_t GetPaused() override { return data_.paused; }
  QLXRESULT SetPaused(uint8_t paused) override;
  uint8_t GetFaceCamera() override { return data_.faceCamera; }
  QLXRESULT SetFaceCamera(uint8_t face) override;
  uint8_t GetUseUpVector() override { return data_.useUpVector; }
  QLXRESULT SetUseUpVector(uint8_t use) override;
  QLXRESULT GetBlendValue(uint32_t* out) override;
  QLXRESULT SetBlendValue(uint32_t value) override;
  const QLXVector3& GetUpVector() override { return upVector_; }
  QLXRESULT SetUpVector(const QLXVector3& up) override;
  const QLXParticleData& GetParticleData() override { return data_; }
  const QLXParticleSystem& GetSystem() override { return system_; }

 private:
  // Sizes the buffer to hold exactly `records`; kOutOfMemory leaves it empty.
  QLXRESULT growBuffer(uint32_t records);
  // Gathers the living particles, growing the buffer when they outnumber it.
  QLXRESULT gather();
  void publish();
  QLXRESULT simulationSeconds(float* out);

  QLXParticleSystem system_;
  QLXParticleData data_;
  std::vector<QLXParticleRecord> buffer_;
  QLXParticleSet set_;
  QLXVector3 point_{0, 0, 0};
  uint32_t regionMode_ = particle::kPoint;
  uint32_t emissionMode_ = particle::kStream;
  uint32_t numParticles_ = 1000;
  float gravityStrength_ = 0;
  float lifetimeSeconds_ = 10;
  // As it was given, so that it reads back, and goes through a file, unchanged.
  float lifetimeMilliseconds_ = 10000;
  float angleDegrees_ = 180;
  QLXVector3 direction_{1, 0, 0};
  float minSpeed_ = 0, maxSpeed_ = 1;
  float windStrength_ = 0;
  float drag_ = 0;
  QLXVector3 windDirection_{0, 0, 0};
  uint32_t loop_ = 1;
  QLXVector3 gravityDirection_{0, -1, 0};
  float pathStrength_ = 0.1f;
  std::vector<QLXVector3> path_;
  uint32_t tweenMode_ = particle::kTweenByAge;
  uint32_t auxValue_ = particle::kLinear;
  // A new system emits from one point, its emitter point.
  std::vector<QLXVector3> region_{QLXVector3{0, 0, 0}};
  QLXVector3 upVector_{0, 1, 0};
  Ref<QLXScheduler> scheduler_;
  bool firstUpdate_ = true;
  float lastTime_ = 0;
  CQLXPlanePrimitive plane_;
  Ref<CQLXPrimitiveGenerator> tessellator_;
  uint32_t blendValue_ = particle::kBlendAlpha;
};

}  // namespace ruvi
