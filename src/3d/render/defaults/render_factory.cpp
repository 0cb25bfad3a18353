/*
 * Supplies a scene graph's rendering defaults and answers two questions about rendering. The
 * material and shader makers create a fresh object, tie it to the graph and hand it out as a
 * marker. The default texture takes more steps: it is created by the shared texture manager, given
 * an image source, then given its attributes and a tiny built-in image. Only the first two of
 * those steps can make it fail.
 */
#include "3d/render/defaults/render_factory.h"

#include "3d/render/device/device.h"
#include "3d/render/shaders/lit_texture_shader.h"
#include "3d/render/shaders/material_resource.h"
#include "3d/render/shaders/stylised/particle_shader.h"
#include "3d/render/textures/texture_manager.h"

namespace ruvi {

namespace {
// Two by two B, G, R pixels: white in two corners, a light red in the other two.
constexpr uint8_t kDefaultImage[12] = {0xFF, 0xFF, 0xFF, 0x7F, 0x7F, 0xFF, 0x7F, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF};
}  // namespace

// Hands out the manager that CQLXTextureManager::Get() returns, the same source MakeDefaultTexture
// draws on, rather than making one here.
QLXRESULT QLXRenderFactory::MakeTextureManager(Ref<QLXUnknown>* out) {
  *out = Ref<QLXUnknown>(CQLXTextureManager::Get().get());
  return qlx::kOk;
}

QLXRESULT QLXRenderFactory::MakeDefaultMaterial(QLXSceneGraph* graph, Ref<QLXMarker>* out) {
  auto material = makeRef<CQLXMaterialResource>();
  material->SetSceneGraph(graph);
  material->SetTransparent(true);
  *out = Ref<QLXMarker>(material.get());
  return qlx::kOk;
}

QLXRESULT QLXRenderFactory::MakeDefaultShader(QLXSceneGraph* graph, Ref<QLXMarker>* out) {
  auto shader = makeRef<CQLXShaderLitTexture>();
  shader->SetSceneGraph(graph);
  *out = Ref<QLXMarker>(static_cast<QLXShader*>(shader.get()));
  return qlx::kOk;
}

QLXRESULT QLXRenderFactory::MakeParticleShader(QLXSceneGraph* graph, Ref<QLXMarker>* out) {
  auto shader = makeRef<CQLXShaderParticle>();
  shader->SetSceneGraph(graph);
  *out = Ref<QLXMarker>(static_cast<QLXShader*>(shader.get()));
  return qlx::kOk;
}

// The manager is written before anything can fail, so the caller has it even on an error; the
// texture is written only once its image source exists.
QLXRESULT QLXRenderFactory::MakeDefaultTexture(QLXSceneGraph* graph, Ref<QLXUnknown>* manager, Ref<QLXMarker>* out) {
  const Ref<QLXTextureManager> textures = CQLXTextureManager::Get();
  *manager = Ref<QLXUnknown>(textures.get());
  Ref<QLXTextureObject> texture;
  QLXRESULT result = textures->CreateTexture(&texture);
  if (qlxFailed(result)) return result;
  texture->SetSceneGraph(graph);
  Ref<QLXTextureSource> source;
  if (qlxFailed(result = textures->CreateImageSourceOfKind(texture.get(), kCompressedSourceKind, &source))) {
    return result;
  }
  *out = Ref<QLXMarker>(texture.get());
  // The settings are not checked: the texture stands whatever they answer.
  const uint8_t animated = 1;
  const uint32_t mipmaps = 1, nearest = 0;
  // The second argument matches the byte size of the value passed: 1 for the uint8_t flag, 4 for
  // the uint32_t modes. Keep the two in step when changing a type.
  texture->SetAttribute(texture_key::kAnimated, 1, &animated);
  texture->SetAttribute(texture_key::kMipMode, 4, &mipmaps);
  texture->SetAttribute(texture_key::kMinMode, 4, &nearest);
  texture->SetAttribute(texture_key::kMagMode, 4, &nearest);
  // A source that does not offer this interface is passed over: the call still succeeds, but the
  // texture gets neither the built-in image nor the format set here.
  if (const auto compressed = qlxQuery<QLXCompressedTextureSource>(source)) {
    QLXImageDescription image;
    image.width = image.height = 2;
    // Two by two pixels of three bytes make 12, the size of the array, so the rows carry no
    // padding.
    image.byteCount = sizeof(kDefaultImage);
    image.format = 6;
    compressed->SetImageData(&image, kDefaultImage);
    // Opaque from the start, as its first draw finds it.
    const uint32_t format = image.format;
    texture->SetAttribute(texture_key::kFormat, 4, &format);
    const uint8_t keep = 0;
    compressed->SetAttribute(source_key::kKeepCompressed, 1, &keep);
  }
  return qlx::kOk;
}

bool QLXRenderFactory::GetFrameRateQuality(float* factor) {
  // A null pointer answers false and leaves the scale unread.
  if (!factor) return false;
  *factor = qlxLevelOfDetailScale();
  return true;
}

QLXRenderFactory& qlxRenderFactory() {
  // Never destroyed, so that a world that goes at exit still finds it.
  static auto& factory = *new QLXRenderFactory;
  return factory;
}

bool QLXRenderFactory::ShaderUsesTextureLayer(QLXShader* shader, uint32_t layer) {
  const auto lit = qlxQuery<QLXShaderLitTexture>(shader);
  uint32_t texture = 0;
  // The order of the tests matters: a shader of another kind stops at the null check, and the
  // layer is checked against the limit before it selects a flag or a texture. A layer counts as
  // used only when its flag is set and its texture id is not 0, so a flagged layer with no texture
  // answers false.
  return lit && layer < kQlxTextureLayers && (lit->GetFlags() & lit_flag::layer(layer)) &&
         qlxSucceeded(lit->GetTexture(layer, &texture)) && texture != 0;
}

}  // namespace ruvi
