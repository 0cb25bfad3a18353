// The loaders and writers of every kind of block that the world file reads and writes so far.
#include "3d/worldfile/blocks/light_blocks.h"
#include "3d/worldfile/blocks/material_blocks.h"
#include "3d/worldfile/blocks/modifier_param_blocks.h"
#include "3d/worldfile/blocks/motion_blocks.h"
#include "3d/worldfile/blocks/node_blocks.h"
#include "3d/worldfile/blocks/shader_blocks.h"
#include "3d/worldfile/blocks/texture_blocks.h"
#include "3d/worldfile/manager/load_manager.h"
#include "3d/worldfile/manager/write_manager.h"
#include "3d/worldfile/models/model_blocks.h"
#include "3d/worldfile/models/texcoord_loader.h"

namespace ruvi {

// Makes a new loader at each call, or null for a kind that has none. CQLXLoadManager::Initialize
// asks once for each kind and keeps the nulls; its dispatch then skips the blocks of such a kind
// and answers kOk. The order of the cases has no effect on decoding, which follows the manager's
// own kDecodeOrder.
Ref<QLXLoader> qlxMakeLoader(QLXLoaderKind kind) {
  switch (kind) {
    case QLXLoaderKind::Light: return makeRef<CQLXLightLoader>();
    case QLXLoaderKind::Material: return makeRef<CQLXMaterialLoader>();
    case QLXLoaderKind::Model: return makeRef<CQLXModelLoader>();
    case QLXLoaderKind::Motion: return makeRef<CQLXMotionLoader>();
    case QLXLoaderKind::ModifierParam: return makeRef<CQLXModifierParamLoader>();
    case QLXLoaderKind::Node: return makeRef<CQLXNodeLoader>();
    case QLXLoaderKind::Shader: return makeRef<CQLXShaderLoader>();
    case QLXLoaderKind::Texture: return makeRef<CQLXTextureLoader>();
    // Kept apart from the model loader because the manager runs it last, once the models report no
    // more work.
    case QLXLoaderKind::TexCoord: return makeRef<CQLXModelTexCoordLoader>();
    default: return nullptr;
  }
}

// Each call gives a separate writer, so what one has queued, such as the texture writer's pending
// images, is not shared with another. A kind without a case gives null, which the caller has to
// check.
Ref<QLXWriter> qlxMakeWriter(QLXWriterKind kind) {
  switch (kind) {
    case QLXWriterKind::Light: return makeRef<CQLXWriterLight>();
    case QLXWriterKind::Material: return makeRef<CQLXWriterMaterial>();
    case QLXWriterKind::Model: return makeRef<CQLXWriterModel>();
    case QLXWriterKind::Motion: return makeRef<CQLXWriterMotion>();
    case QLXWriterKind::Misc: return makeRef<CQLXWriterModifierParam>();
    case QLXWriterKind::Node: return makeRef<CQLXWriterNode>();
    case QLXWriterKind::Shader: return makeRef<CQLXWriterShader>();
    case QLXWriterKind::Texture: return makeRef<CQLXWriterTexture>();
    default: return nullptr;
  }
}

}  // namespace ruvi
