// A view's two layers of flat textured items, placed in sprite pixels like 2D sprites: backdrops drawn right after
// clearing and overlays after the scene. Each item is a model of the scene graph kept in a group of the view's own,
// with a shader of its own naming its texture.
#pragma once

#include <cstdint>

#include "3d/base/sg_matrix.h"
#include "3d/base/unknown.h"
#include "3d/scene/views/view_projection.h"

namespace ruvi {

inline constexpr uint32_t kOverlays = 0;
inline constexpr uint32_t kBackdrops = 1;
inline constexpr uint32_t kLayerCount = 2;

struct LayerItem {
  float x = 0, y = 0;
  float rotation = 0;  // degrees
  float regX = 0, regY = 0;
  float scale = 1, scaleX = 1, scaleY = 1;
  float blend = 100;  // percent
  uint32_t modelId = 0;
  uint32_t shaderId = 0;
  // The size of the texture that the item was last placed by, before scaling.
  float placedWidth = 0, placedHeight = 0;
};

// What an item needs of its shader: the texture of its first layer, and the material that carries the item's blend.
// The rendering layer's shaders answer it.
class QLXLayerShader : virtual public QLXUnknown {
 public:
  virtual QLXRESULT GetLayerTexture(uint32_t* textureId) = 0;
  virtual QLXRESULT SetLayerTexture(uint32_t textureId) = 0;
  virtual void SetLayerMaterial(uint32_t materialId) = 0;
  // The shader of an overlay or backdrop item goes with its item, which no world file keeps. One that a model still
  // wears when its item goes stays in the world as any other shader.
  virtual void SetLayerItemShader(bool itemShader) = 0;
  virtual bool IsLayerItemShader() const = 0;
};

// A texture's size before any scaling, which the rendering layer's textures answer.
class QLXTextureSize : virtual public QLXUnknown {
 public:
  virtual QLXRESULT GetOriginalSize(uint32_t* width, uint32_t* height) = 0;
};

class QLXSceneGraph;

// Whether a shader list of some model, other than the models of overlays and backdrops, names the shader.
bool wornByAModel(QLXSceneGraph& graph, uint32_t shaderId);

// Where an item of a texture of that size stands: the model matrix that maps the unit square to its rectangle in
// the view's device pixels, about the centre of the view.
QLXSGMatrix layerItemPlacement(const LayerItem& item, const ViewProjection& projection, float textureWidth,
                               float textureHeight);

}  // namespace ruvi
