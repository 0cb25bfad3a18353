// The level-of-detail parameters that a model may impose on the progressive resource it shows, in place of the
// resource's own: whether the level follows the model's size on screen, the bias of that choice, and the level used
// when it does not. A model's parameter chain carries them to the resource.
#pragma once

#include "3d/scene/modifiers/modifier_param.h"

namespace ruvi {

class QLXMRMGeneratorParam : virtual public QLXModifierParam {
 public:
  virtual QLXRESULT GetAuto(bool* out) = 0;
  virtual QLXRESULT SetAuto(bool automatic) = 0;
  virtual QLXRESULT GetBias(float* out) = 0;
  // Refuses a negative bias with kOutOfRange, keeping the old one.
  virtual QLXRESULT SetBias(float bias) = 0;
  virtual QLXRESULT GetLevel(float* out) = 0;
  // The fraction of the resource's final resolution; outside 0 to 1 is refused with kOutOfRange.
  virtual QLXRESULT SetLevel(float level) = 0;
};

class CQLXMRMGeneratorParam final : public CQLXModifierParam, public QLXMRMGeneratorParam {
 public:
  // These parameters belong to no modifier and carry no user pointer.
  QLXUnknown* GetOwner() override { return nullptr; }
  QLXRESULT SetOwner(QLXUnknown*) override { return qlx::kFailed; }
  void* GetUserPointer() override { return nullptr; }
  QLXRESULT SetUserPointer(void*) override { return qlx::kFailed; }

  QLXRESULT GetAuto(bool* out) override;
  QLXRESULT SetAuto(bool automatic) override;
  QLXRESULT GetBias(float* out) override;
  QLXRESULT SetBias(float bias) override;
  QLXRESULT GetLevel(float* out) override;
  QLXRESULT SetLevel(float level) override;

 private:
  bool auto_ = true;
  float bias_ = 1.0f;
  float level_ = 1.0f;
};

}  // namespace ruvi
