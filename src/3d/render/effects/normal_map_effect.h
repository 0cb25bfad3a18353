// `CQLXNormalMapEffect` shades a model with per-pixel lighting from a normal map, with an optional parallax offset,
// one pass a light. Texture layer 0 of the shader that draws with it holds a grey height map; the effect builds a
// normal map from it on the processor when it is first needed and puts it into the shader's layer 6. The
// property "parallaxHeight" switches parallax mapping on.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/render/effects/material_effects.h"

namespace ruvi {

class QLXSceneGraph;
class QLXShaderLitTexture;

// The normal map of a height map in pixel format 3 or 6 (three bytes a pixel) or 4 or 5 (four): the first byte of
// each pixel is its height, with 0 beyond the last column and above the first row. Empty for other formats.
std::vector<uint8_t> qlxNormalMapPixels(const uint8_t* heights, uint32_t width, uint32_t height, uint32_t format);

class CQLXNormalMapEffect final : public CQLXProgramEffect {
 public:
  CQLXNormalMapEffect();

  QLXRESULT BeginTechnique(const QLXTechniqueContext& context) override;
  QLXRESULT EndTechnique(const QLXTechniqueContext& context) override;
  // Fragment constants and the textures of the pass.
  QLXRESULT BeginPass(const QLXPassContext& context) override;
  // Vertex constants of each draw.
  QLXRESULT RenderPass(const QLXPassContext& context) override;
  // After the first pass, later light passes add onto its pixels.
  QLXRESULT EndPass(const QLXPassContext& context) override;

  // Builds the normal map of the shader's layer-0 texture into the texture palette under "nomalMap_" and that
  // texture's name, makes it the shader's layer 6, and answers its palette id.
  QLXRESULT BuildNormalMap(QLXShaderLitTexture& shader, uint32_t* id);

 private:
  float parallaxHeight();

  uint32_t keptSource_ = kGlOne, keptDestination_ = 0, keptDepth_ = 0;
};

}  // namespace ruvi
