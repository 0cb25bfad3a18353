// The drawing contexts that are exchanged with extension modules: a port's, or a bare one over a module's own pixels.
#pragma once

#include "graphics/port/port_copy.h"

namespace ruvi {

struct PortDrawContext {
  enum class Kind : int32_t { Port = 4, Bare = 8 };

  Kind kind = Kind::Bare;
  Ref<GfxPort> port;  // Must have come from gfx_NewPort.
  DrawContext* context = nullptr;
};

PortDrawContext gfx_NewPortDrawContext(Ref<GfxPort> port);

// Between two ports this is a copy with all the options, into `quad` if given, through the pixmap of `mask` if given.
// With a bare context the source rectangle is simply drawn over the destination rectangle.
bool gfx_CopyBetweenDrawContexts(const PortDrawContext& src, const PortDrawContext& dst, const PortDrawContext* mask,
                                 const GfxRect& srcRect, const GfxRect& dstRect, const GfxQuad* quad,
                                 CopyOptions options);

}  // namespace ruvi
