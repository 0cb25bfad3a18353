// A filter that scripts apply to images and sprites. Its class registers a "symbolString" for this interface.
#pragma once

#include "interfaces/module/script_object.h"
#include "platform/base/geometry.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

class IZunMmGC;
class IZunMmMemberChanged;

struct FilterRect {
  float scale = 1;  // For every size and distance of the filter.
  GfxRect rect;     // The object, in the surface's pixels.
};

class IZunBitmapFilter : public IZunMmPropOwner {
 public:
  static constexpr ZunID kId = ZunID("77985BA1-009D-41C7-A3F8-3202797807C1");

  // In place, on a 32-bit bitmap surface with straight alpha.
  virtual ZunResult Apply(IZunMmGC& surface, const FilterRect& object) = 0;
  // The object grown to every pixel that the filter can change.
  virtual ZunResult GetEffectRect(const FilterRect& object, FilterRect& effect) = 0;
  // Both open and close the stream.
  virtual ZunResult WriteParams(IZunStream& stream) = 0;
  virtual ZunResult ReadParams(IZunStream& stream) = 0;
  virtual ZunResult GetParamsSize(int64_t& size) = 0;
  virtual ZunResult CallMethod(ZunMmCallInfo& call) = 0;
  // Some filters leave the word as it is.
  virtual ZunResult GetFilterFlags(uint64_t& flags) = 0;
  virtual ZunResult SetOwner(IZunMmMemberChanged* owner) = 0;
};

}  // namespace ruvi
