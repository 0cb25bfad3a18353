/*
 * Wraps ports for exchange as drawing contexts and copies between two of them, as ports where both
 * have one and otherwise as a plain image draw.
 */
#include "graphics/port/port_draw_context.h"

namespace ruvi {

PortDrawContext gfx_NewPortDrawContext(Ref<GfxPort> port) {
  // The context is taken before the move below, which leaves `port` null.
  DrawContext* context = port ? &port->context() : nullptr;
  return {PortDrawContext::Kind::Port, std::move(port), context};
}

bool gfx_CopyBetweenDrawContexts(const PortDrawContext& src, const PortDrawContext& dst, const PortDrawContext* mask,
                                 const GfxRect& srcRect, const GfxRect& dstRect, const GfxQuad* quad,
                                 CopyOptions options) {
  if (src.port && dst.port) {
    // The mask argument replaces any mask and origin already in the options; one without a port
    // counts as no mask.
    options.mask = mask && mask->port ? mask->port->pixmap() : nullptr;
    options.maskOrigin = {};
    return quad ? gfx_CopyBitsToQuad(*dst.port, *quad, *src.port, srcRect, options)
                : gfx_CopyBits(*dst.port, dstRect, *src.port, srcRect, options);
  }
  const auto contextOf = [](const PortDrawContext& c) { return c.port ? &c.port->context() : c.context; };
  if (!contextOf(src) || !contextOf(dst)) return false;
  contextOf(dst)->drawImage(contextOf(src)->surface(), srcRect, dstRect);
  return true;
}

}  // namespace ruvi
