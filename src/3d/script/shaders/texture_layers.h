// The eight texture layers of a standard shader as scripts see them: layer 1 through the singular names, every
// layer through the list names, and the shortcut maps that put a texture into a layer set up for its use.
#pragma once

#include "3d/render/shaders/lit_texture_shader.h"
#include "3d/script/world/world_object.h"
#include "interfaces/kit/module_object.h"

namespace ruvi {

struct TextureLayerAccess {
  CZun3dWorld& world;
  QLXShaderLitTexture& shader;
  const ModuleServices& services;
};

// Whether a property of the shader kind concerns the texture layers.
bool IsTextureLayerProperty(int32_t index);
// Whether it is one of the list properties, which count eight elements.
bool IsTextureListProperty(int32_t index);

// A layer's texture or wrap transform as scripts change it in place: each step of a chain of names works on a copy
// of the layer's matrix and writes it back, holding the shader's wrapper so that a shader gone says so. Properties
// other than the four transform names answer kErrNoSuchProperty.
ZunResult LayerTransformReference(const TextureLayerAccess& access, World3dWrapper& shader, int32_t index,
                                  ValueSpan indexes, ScriptValue& out);

ZunResult GetTextureLayerProperty(const TextureLayerAccess& access, int32_t index, ValueSpan indexes, ScriptValue& out);
// The layer, from 1, that a read of textureList with these indexes meets in use with a texture id naming no texture
// of the palette, as a texture deleted from the world leaves it: the one indexed, or the first of all eight; 0 when
// there is none.
uint32_t LayerOfDeletedTexture(const TextureLayerAccess& access, ValueSpan indexes);
ZunResult SetTextureLayerProperty(const TextureLayerAccess& access, int32_t index, ValueSpan indexes,
                                  const ScriptValue& value);

}  // namespace ruvi
