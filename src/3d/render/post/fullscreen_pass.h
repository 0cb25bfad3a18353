// What every full-screen pass shares: a render-target texture sized to a view, the quad that covers the whole
// target in clip space, the recipe that draws it through a material pass into a target, and the copy pass that
// draws a finished image over a view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "3d/base/render_layer.h"
#include "3d/mesh/interleaved/mesh.h"
#include "3d/render/effects/effect_constants.h"
#include "3d/render/effects/material_effect.h"
#include "3d/render/textures/texture_object.h"
#include "3d/scene/views/view.h"

namespace ruvi {

// A 2D render target as large as the view's viewport now, in whole pixels; it keeps that size. A texture whose
// attributes could not all be set is handed out as far as it got.
Ref<CQLXTextureObject> qlxCreateRenderTargetTexture(QLXView* view);

// Four corners at (+-halfWidth, +-halfHeight, 0) facing +z, with `layers` texture layers from (0, 0) to (1, 1) and
// faces (0, 2, 1) and (1, 2, 3). With halves of 1 the corners are the target's own clip-space corners.
std::unique_ptr<QLXMeshInterleaved> qlxCreateFullScreenQuad(uint32_t layers, float halfWidth, float halfHeight);

// 1 on a layer whose texture rows run top-down; this player's layers run bottom-up, so always 0.
float qlxIsDirectxActive(QLXRenderLayer2* layer);

// A material pass over the two programs; null when it cannot be made.
Ref<QLXMaterialPass> qlxMakeProgramPass(QLXShaderProgramData* vertex, QLXShaderProgramData* pixel);

// What a pass knows while it sets its constants: the view's viewport and the constant setter.
struct QLXPassFrame {
  QLXRenderLayer2* layer = nullptr;
  QLXProgramConstants* constants = nullptr;
  float x = 0, y = 0, width = 0, height = 0;
};

// Draws one pass into `target`: the quad (made on first use), the target, fog and depth off, the pass's programs
// current, `setUp` for its textures and constants, the draw, and the window as target again. A failed switch to
// the target ends the pass with its code when `stopOnTargetFailure` is set and is passed over otherwise.
QLXRESULT qlxRunFullScreenPass(QLXMaterialPass* pass, std::unique_ptr<QLXMeshInterleaved>& quad,
                               QLXTextureObject* target, QLXView* view, QLXRenderLayer2* layer,
                               const std::function<void(QLXPassFrame&)>& setUp, bool stopOnTargetFailure = false);

// Draws the texture over the view's viewport through the copy pass, made once for the process; the render target
// stays as the caller chose it. Answers the result of setting "BaseImage".
QLXRESULT qlxDrawTextureToView(QLXTextureObject* texture, QLXRenderLayer2* layer, QLXMeshInterleaved* quad,
                               QLXView* view);

}  // namespace ruvi
