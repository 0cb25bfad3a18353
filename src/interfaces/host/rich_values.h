// Colours, dates, media, pictures, vectors and transforms as script values.
#pragma once

#include <array>

#include "interfaces/records.h"
#include "interfaces/script_value.h"
#include "platform/base/component.h"
#include "platform/base/mem_handle.h"

namespace ruvi {

class IZunMmColor : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("F36721D0-11E7-11D2-9D18-00104B2797F3");

  virtual ZunResult ValueToColor(const ScriptValue& value, ColorRecord& color) = 0;
  virtual ScriptValue ColorToValue(const ColorRecord& color) = 0;
  // In the stage's palette. An index beyond it leaves the colour as it was.
  virtual ZunResult RGBToIndex(RgbTriple color, uint8_t& index) = 0;
  virtual ZunResult IndexToRGB(int32_t index, RgbTriple& color) = 0;
};

// Seconds on the day numbering of date values; 64 bits hold every date there is.
class IZunMmDate : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("F67EACF0-11E7-11D2-9D18-00104B2797F3");

  virtual ScriptValue TimeToValue(int64_t seconds) = 0;
  virtual ZunResult ValueToTime(const ScriptValue& value, int64_t& seconds) = 0;
};

class IZunMmMediaValue : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("BA9FA4A5-363E-11D2-AA59-00A0C9091428");

  virtual ZunResult ValueToMedia(const ScriptValue& value, Ref<MemHandle>& data) = 0;
  // A null handle leaves the value as it was.
  virtual ZunResult MediaToValue(Ref<MemHandle> data, ScriptValue& value) = 0;
  virtual ZunResult ValueToPicture(const ScriptValue& value, Ref<MemHandle>& picture) = 0;
  virtual ZunResult PictureToValue(Ref<MemHandle> picture, ScriptValue& value) = 0;
};

using MmVector = std::array<float, 4>;   // x, y, z, w.
using MmMatrix = std::array<float, 16>;  // Column by column.

inline constexpr ZunID k3dTransformClassId = ZunID("A1FB9271-3D75-11D4-A4B4-009027765A07");

// What the player needs of the 3D module's transform, which extends it.
class IZun3dTransformMatrix : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("9C4D96FE-CD37-4D5A-8B71-D4BD83558EF6");

  virtual ZunResult SetMatrix(const MmMatrix& matrix) = 0;
  virtual ZunResult GetMatrix(MmMatrix& matrix) = 0;
};

class IZunMmVectorServices : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("D9484A78-D855-11D3-A49F-009027765A07");

  virtual ZunResult ValueToVector(const ScriptValue& value, MmVector& vector) = 0;
  virtual ZunResult VectorToValue(const MmVector& vector, ScriptValue& value) = 0;
  // The value's own four floats, for as long as it lives.
  virtual ZunResult VectorDataPtr(const ScriptValue& value, float*& floats) = 0;
  virtual bool IsVector(const ScriptValue& value) = 0;

  virtual ZunResult TransformToMatrix(const ScriptValue& value, MmMatrix& matrix) = 0;
  // Fails while the 3D module is not registered.
  virtual ZunResult MatrixToTransform(const MmMatrix& matrix, ScriptValue& value) = 0;
  virtual bool IsTransform(const ScriptValue& value) = 0;
};

}  // namespace ruvi
