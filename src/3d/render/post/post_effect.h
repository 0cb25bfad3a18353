// Post-processing effects: engine objects that read the rendered picture of a view from one texture and write a
// processed picture into another. Every kind keeps a store of named, typed properties described by its own table of
// descriptors, and some kinds read a list of textures or of blend operations. Scripts make effects and fill them;
// the render device applies the effects of a view one after the other, but only on a render layer that runs GPU
// programs. Elsewhere effects keep their properties and lists and answer every query, and the views render as if
// they had none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "3d/base/render_layer.h"
#include "3d/base/result.h"
#include "3d/base/unknown.h"
#include "3d/render/programs/typed_value.h"
#include "3d/render/textures/texture_object.h"

namespace ruvi {

class QLXDevice;
class QLXView;

// Property types of the store. Types 4 and 5 are refused; lists live in the texture or op list, never in the store.
namespace ppproperty {
inline constexpr int32_t kInteger = 1;
inline constexpr int32_t kFloat = 2;
inline constexpr int32_t kEightBytes = 3;
inline constexpr int32_t kMatrix = 6;  // 16 floats, floats 4i to 4i+3 forming row i
inline constexpr int32_t kList = 7;
}  // namespace ppproperty

// Op codes of the op list.
namespace ppop {
inline constexpr uint32_t kSubtract = 0;
inline constexpr uint32_t kAdd = 1;
inline constexpr uint32_t kMultiply = 2;
}  // namespace ppop

struct PPEffectPropertyDescriptor {
  std::string_view name;
  int32_t type = 0;
  float defaultValue = 0;  // an integer property takes it converted
};

class QLXPPEffect : public virtual QLXUnknown {
 public:
  // Names are looked up without regard to case. An unstored name answers kNotFound and leaves the outputs alone;
  // the data stays valid until the property is set again or the effect goes.
  virtual QLXRESULT GetProperty(std::string_view name, int32_t* type, const void** data) = 0;
  // The key is the caller's and unique among the effect's properties. A refused type answers kNotSupported, and
  // the property's previous value is gone.
  virtual QLXRESULT SetProperty(std::string_view name, uint32_t key, int32_t type, const void* data) = 0;
  // The lists are made on first use; the texture list keeps its textures alive.
  virtual QLXRESULT GetTextureList(std::vector<Ref<QLXTextureObject>>** out) = 0;
  virtual QLXRESULT GetOpList(std::vector<uint32_t>** out) = 0;
  virtual bool AcceptsTextureList() = 0;
  virtual bool AcceptsOpList() = 0;
  // The names of the first *count descriptors; *count becomes the number written.
  virtual QLXRESULT GetPropertyNames(std::string* names, uint32_t* count) = 0;
  virtual QLXRESULT GetPropertyType(std::string_view name, int32_t* type) = 0;
  virtual bool HasProperty(std::string_view name) = 0;
  virtual QLXRESULT InitializeDefaults() = 0;
  virtual QLXRESULT GetPropertyCount(uint32_t* out) = 0;
  virtual QLXRESULT GetPropertyDescriptor(uint32_t index, const PPEffectPropertyDescriptor** out) = 0;
  // -1 when no descriptor has the name; always succeeds.
  virtual QLXRESULT FindPropertyIndex(std::string_view name, int32_t* index) = 0;
};

class QLXPPEffectRender : public virtual QLXUnknown {
 public:
  // Writes the processed picture of `source` into `destination`. On return the render target is the window.
  virtual QLXRESULT Apply(QLXTextureObject* source, QLXDevice* device, QLXView* view, QLXRenderLayer2* layer,
                          QLXTextureObject* destination) = 0;
};

// The store, the lists and the descriptor look-ups that every kind shares.
class CQLXPPEffect : public QLXPPEffect {
 public:
  QLXRESULT GetProperty(std::string_view name, int32_t* type, const void** data) override;
  QLXRESULT SetProperty(std::string_view name, uint32_t key, int32_t type, const void* data) override;
  QLXRESULT GetTextureList(std::vector<Ref<QLXTextureObject>>** out) override;
  QLXRESULT GetOpList(std::vector<uint32_t>** out) override;
  bool AcceptsTextureList() override { return false; }
  bool AcceptsOpList() override { return false; }
  QLXRESULT GetPropertyNames(std::string* names, uint32_t* count) override;
  QLXRESULT GetPropertyType(std::string_view name, int32_t* type) override;
  bool HasProperty(std::string_view name) override;
  QLXRESULT InitializeDefaults() override;
  QLXRESULT GetPropertyCount(uint32_t* out) override;
  QLXRESULT GetPropertyDescriptor(uint32_t index, const PPEffectPropertyDescriptor** out) override;
  QLXRESULT FindPropertyIndex(std::string_view name, int32_t* index) override;

  // A property as a shader constant: an integer converted, other values read as a float, the fallback when none
  // is stored.
  float floatProperty(std::string_view name, float fallback);
  // The stored matrix, or null.
  const float* matrixProperty(std::string_view name);

 protected:
  explicit CQLXPPEffect(const PPEffectPropertyDescriptor* descriptors = nullptr, uint32_t count = 0)
      : descriptors_(descriptors), descriptorCount_(count) {}
  ~CQLXPPEffect() override;

 private:
  const PPEffectPropertyDescriptor* descriptors_;
  uint32_t descriptorCount_;
  QLXTypedStore properties_;  // by lower-case name
  std::vector<Ref<QLXTextureObject>> textures_;
  std::vector<uint32_t> ops_;
};

// The kinds by their script names: "ppadjustcolor", "ppconvolution", "ppbloom", "ppblendtextures", "ppblurmotion",
// "ppdepthoffield" and "ppnightvision", compared without regard to case. Null for any other name.
Ref<QLXPPEffect> qlxCreatePPEffect(std::string_view kind);

}  // namespace ruvi
