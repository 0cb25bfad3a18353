// Surfaces that modules draw into, and copies between them.
#pragma once

#include <array>
#include <optional>
#include <variant>

#include "interfaces/records.h"
#include "platform/base/component.h"
#include "platform/base/geometry.h"

namespace ruvi {

class DrawContext;
class GfxPort;

enum class SurfaceKind : int32_t {
  None = 0,
  PortContext = 4,
  NativeContext = 5,
  Port = 7,
  Owned = 8,
  View = 9,
  Bitmap = 10,
};

enum DrawTargetFlag : uint32_t {
  kTargetIsStageView = 0x02,
  kTargetIsOverPort = 0x04,
  kTargetIsReplaceable = 0x10,
};

// Copies share what `owner` keeps alive, so each may be released.
struct DrawTarget {
  SurfaceKind kind = SurfaceKind::None;
  DrawContext* context = nullptr;  // Where the pixels are.
  GfxPort* port = nullptr;         // For SurfaceKind::Port and kTargetIsOverPort.
  void* view = nullptr;            // The platform's window, for SurfaceKind::View,
  GfxRect viewBounds = {};         // and its bounds.
  uint32_t flags = 0;
  Ref<RefCounted> owner = {};
};

// A colour or a palette index.
using InkColor = std::variant<RgbTriple, uint8_t>;

struct BlitInk {
  int32_t code = 0;  // As the score numbers inks.
  InkColor foreColor = RgbTriple{0, 0, 0};
  InkColor backColor = RgbTriple{255, 255, 255};
  uint8_t blend = 0;  // 0 is opaque.
  bool useBlend = false;
};

struct BlitPoint {
  float x = 0;
  float y = 0;
};
// Top left, top right, bottom right, bottom left.
using BlitQuad = std::array<BlitPoint, 4>;

class IZunMmGC : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("AC96CF3E-0045-4748-0000-0040105023FB");

  // kErrBadSurface unless the surface is a bitmap or a view.
  virtual ZunResult GetBounds(GfxRect& bounds) = 0;
  virtual DrawTarget GetSurface() = 0;
  // Only on a context from NewGC; else kErrSurfaceFixed.
  virtual ZunResult SetSurface(const DrawTarget& surface) = 0;
  virtual ZunResult Blit(const GfxRect& destination, IZunMmGC& source, const GfxRect& sourceRect,
                         const BlitInk& ink = {}) = 0;
};

class IZunMmGC2 : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("AC96CF3F-0045-4748-0000-0040105023FB");

  // A quad replaces the destination rectangle.
  virtual ZunResult BlitWithMask(const GfxRect& destination, IZunMmGC& source, const GfxRect& sourceRect,
                                 const BlitInk& ink, const BlitQuad* quad, IZunMmGC* mask) = 0;
};

class IZunMmGCRef : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("AC40221B-0002-89DD-0000-0800072C6326");

  virtual const DrawTarget& GetDrawTarget() = 0;
  virtual void SetDrawTarget(const DrawTarget& target) = 0;
  virtual void ReleaseDrawTarget() = 0;
};

}  // namespace ruvi
