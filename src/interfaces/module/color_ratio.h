// One stop of a colour gradient, which the gradient filters keep in their colour lists. Scripts make them with
// newColorRatio; a filter makes them by class id and fills them with IZunMmXValue::SetData.
#pragma once

#include <cstdint>

#include "platform/base/component.h"

namespace ruvi {

class IZunMmMemberChanged;

inline constexpr ZunID kColorRatioScriptClassId = ZunID("E79D3C9C-575B-4CAF-8BA6-689E3EFE3DD3");
inline constexpr ZunID kColorRatioClassId = ZunID("7A6BED10-4A51-4A6B-B53C-F673E30375D2");

// What IZunMmXValue::SetData takes.
struct ColorRatioRecord {
  uint32_t colorWord = 0;  // alpha in bits 24-31, then red, green and blue
  int32_t ratio = 0;       // the stop's place along the gradient, 0 to 255
};

class IZunColorRatio : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("5C3E9A41-7D2B-4F08-B6E1-2A9D40C7F315");

  // The owner hears of every change to the stop. kErrBadParam without one.
  virtual ZunResult SetOwner(IZunMmMemberChanged* owner) = 0;
  virtual ColorRatioRecord GetRecord() = 0;
};

}  // namespace ruvi
