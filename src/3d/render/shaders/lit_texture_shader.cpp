/*
 * Draws a model's meshes with one material and up to eight texture layers, then hands over to the
 * next shader in the chain. Render sets the shading and polygon modes, and renderOwnPass sends the
 * material, binds each switched-on layer, generates its coordinates and draws; the modes are put
 * back after the next shader has run. The flags, texture ids and blend settings that the setters
 * store are read at the next draw, while the alpha bits are worked out from the textures both
 * while drawing and when the pass is chosen. The channel methods translate a key into a layer
 * number and forward to the methods that take a layer.
 */
#include "3d/render/shaders/lit_texture_shader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>

#include "3d/mesh/interleaved/mesh.h"
#include "3d/render/shaders/programmable_shader.h"
#include "3d/render/textures/texture_object.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/views/view.h"

namespace ruvi {

namespace {

// These are the OpenGL token values for material parameters and polygon modes; they go to the
// render layer unchanged, so they cannot be renumbered.
constexpr uint32_t kEmission = 0x1600;
constexpr uint32_t kAmbient = 0x1200;
constexpr uint32_t kDiffuse = 0x1201;
constexpr uint32_t kSpecular = 0x1202;
constexpr uint32_t kLines = 0x1B01;
constexpr uint32_t kPoints = 0x1B00;
constexpr uint32_t kFill = 0x1B02;
constexpr auto kMultiTexturing = static_cast<QLXFeature>(11);

// The channel keys of the texture and intensity operations, and the layer each names (none for key 4).
struct Channel {
  uint32_t key;
  int layer;
};
// Bits 16 to 23 of a key hold one bit for its layer: 0x00080010 has bit 3 set there and names
// layer 3. channelLayer works out the same number from those bits, so the two must agree when a
// row is added.
constexpr Channel kChannels[] = {
    {4, -1}, {0x00010002, 0}, {0x00020020, 1}, {0x00040040, 2}, {0x00080010, 3}, {0x00100080, 4},
};
// Matches the whole key: 0x00020000 finds nothing here, although channelLayer reads it as layer 1.
// Callers turn the null into kOutOfRange.
const Channel* findChannel(uint32_t key) {
  for (const Channel& channel : kChannels) {
    if (channel.key == key) return &channel;
  }
  return nullptr;
}

// An id beyond the palette and an id whose slot is empty both count as nothing to use rather than
// as an error, so a material or texture that is absent does not stop a walk or a draw.
bool noEntry(QLXRESULT result) { return result == qlx::kOutOfRange || result == qlx::kPaletteEntryEmpty; }

std::array<float, 4> rgba(const QLXVector3& colour, float alpha) { return {colour.x, colour.y, colour.z, alpha}; }

}  // namespace

// Until a setter changes them, these are the values that bindLayer sends for each layer; both axes
// start out repeating.
CQLXShaderLitTexture::CQLXShaderLitTexture() {
  intensities_.fill(1.0f);
  blendFunctions_.fill(2);
  blendSources_.fill(1);
  blendConstants_.fill(0.5f);
  repeatU_.fill(true);
  repeatV_.fill(true);
}

// Render gives a programmable next shader this object as its source. The link is cut here, while
// this object's members still exist, so that the next shader is not left asking a source that is
// gone.
CQLXShaderLitTexture::~CQLXShaderLitTexture() { ForgetAsSource(nextShader()); }

// Clears the source only when it is this shader, so a source that another shader has set since
// then stays.
void CQLXShaderLitTexture::ForgetAsSource(QLXShader* shader) {
  const auto programmable = qlxQuery<QLXShaderProgrammable>(shader);
  QLXShaderLitTexture* source = nullptr;
  if (programmable && qlxSucceeded(programmable->GetSourceShader(&source)) &&
      source == static_cast<QLXShaderLitTexture*>(this)) {
    programmable->SetSourceShader(nullptr);
  }
}

QLXRESULT CQLXShaderLitTexture::SetNextShader(QLXShader* next) {
  // Holds the old shader across the base call, which may drop the last other reference to it; it
  // is still needed afterwards to be told to forget this source.
  const Ref<QLXShader> old(nextShader());
  const QLXRESULT result = CQLXShader::SetNextShader(next);
  // Setting the same shader again keeps the link, and a refused change leaves the old shader both
  // next and linked.
  if (qlxSucceeded(result) && old.get() != next) ForgetAsSource(old.get());
  return result;
}

QLXRESULT CQLXShaderLitTexture::SetSceneGraph(QLXSceneGraph* graph) {
  CQLXMarker::SetSceneGraph(graph);
  // The world's meshes come from the one factory of the process.
  QLXMeshFactory* factory = graph ? &QLXMeshInterleavedFactory::Shared() : nullptr;
  // Generating coordinates may need a wider mesh, which is what the factory is for; a null graph
  // takes it away from all layers.
  coordinates_.SetMeshFactory(factory);
  return qlx::kOk;
}

// Visits the material and then the texture of each layer, passing over ids of 0. The layers' on
// and off flags are not consulted, so the texture of a switched-off layer is visited too, and one
// used by two layers is visited twice. The first real failure ends the walk and is returned.
template <class Visit>
QLXRESULT CQLXShaderLitTexture::eachReferenced(Visit visit) {
  const auto entry = [&](QLXPaletteType type, uint32_t id, bool texture) {
    Ref<QLXPalette> palette;
    QLXRESULT step = sceneGraph()->GetPalette(type, &palette);
    Ref<QLXMarker> object;
    if (qlxSucceeded(step)) step = palette->GetResourcePtr(id, &object);
    if (qlxSucceeded(step) && object) step = visit(*object, texture);
    // The test covers the visit's own answer as well as the lookup's, so an object that answers
    // kOutOfRange does not end the walk either.
    return noEntry(step) ? qlx::kOk : step;
  };
  QLXRESULT result = qlx::kOk;
  if (materialId_ != 0) result = entry(QLXPaletteType::Materials, materialId_, false);
  for (uint32_t layer = 0; layer < kQlxTextureLayers && qlxSucceeded(result); ++layer) {
    if (textureIds_[layer] != 0) result = entry(QLXPaletteType::Textures, textureIds_[layer], true);
  }
  return result;
}

// The base marks this shader first; if that fails, the material and textures are left unvisited.
QLXRESULT CQLXShaderLitTexture::Mark() {
  const QLXRESULT result = CQLXMarker::Mark();
  if (qlxFailed(result)) return result;
  return eachReferenced([](QLXMarker& object, bool) { return object.Mark(); });
}

QLXRESULT CQLXShaderLitTexture::SetPriority(uint32_t priority, bool recursive, bool promoteOnly) {
  CQLXMarker::SetPriority(priority, recursive, promoteOnly);
  if (!sceneGraph()) return qlx::kOk;
  // Textures stream after what they dress.
  return eachReferenced([&](QLXMarker& object, bool texture) {
    // With a priority of 3 the material gets 3 and each texture 12; a priority of 0 stays 0 for
    // both.
    return object.SetPriority(texture ? priority * 4 : priority, recursive, promoteOnly);
  });
}

// Null stands for no graph, no palette or no such entry alike; sendMaterial then falls back to
// entry 0, and transparentWith answers false.
Ref<QLXMaterialResource> CQLXShaderLitTexture::material(uint32_t id) {
  if (!sceneGraph()) return nullptr;
  Ref<QLXPalette> palette;
  if (qlxFailed(sceneGraph()->GetPalette(QLXPaletteType::Materials, &palette))) return nullptr;
  Ref<QLXMaterialResource> found;
  if (qlxFailed(palette->GetResourcePtr(id, &found))) return nullptr;
  return found;
}

// The lookup's result goes out through the last argument so that bindLayer can tell an empty slot,
// which is harmless, from a failure that must end the pass. A null palette reports
// kNotInitialised, which counts as a failure.
Ref<QLXTextureObject> CQLXShaderLitTexture::texture(QLXPalette* palette, uint32_t layer, QLXRESULT* found) {
  Ref<QLXTextureObject> texture;
  *found = palette ? palette->GetResourcePtr(textureIds_[layer], &texture) : qlx::kNotInitialised;
  return qlxSucceeded(*found) ? texture : nullptr;
}

// Uses the image already at hand, or looks the layer's texture up when given null. The alpha bits
// sit at the same positions as the layer bits of the flags, so the two can be masked together. A
// missing texture, or one that cannot tell its format, clears the bit.
void CQLXShaderLitTexture::detectAlpha(QLXPalette* palette, uint32_t layer, QLXTextureObject* found) {
  QLXRESULT lookup = qlx::kOk;
  const Ref<QLXTextureObject> image = found ? Ref<QLXTextureObject>(found) : texture(palette, layer, &lookup);
  uint32_t format = 0;
  const bool alpha =
      image && qlxSucceeded(image->GetAttribute(texture_key::kFormat, 4, &format)) && (format == 4 || format == 5);
  alphaLayers_ = alpha ? alphaLayers_ | lit_flag::layer(layer) : alphaLayers_ & ~lit_flag::layer(layer);
}

// Asked before a model's pass is chosen, so it answers from the textures the layers have now rather than from the
// last draw's. A texture takes the format of the pixels it is given; one whose format only its draw learns, as a
// render target's, counts as having alpha: its first draw goes to the blended pass, behind the opaque models, and
// draws opaque there once its image shows none.
bool CQLXShaderLitTexture::IsTransparent() {
  refreshAlphaLayers();
  return transparentWith(material(materialId_).get());
}

// Brings the alpha bit of every layer up to date without drawing. Without a graph or a texture
// palette the bits keep their last values; a switched-off layer loses its bit.
void CQLXShaderLitTexture::refreshAlphaLayers() {
  Ref<QLXPalette> textures;
  if (!sceneGraph() || qlxFailed(sceneGraph()->GetPalette(QLXPaletteType::Textures, &textures))) return;
  for (uint32_t unit = 0; unit < kQlxTextureLayers; ++unit) {
    if (flags_ & lit_flag::layer(unit)) {
      detectAlpha(textures.get(), unit, nullptr);
    } else {
      alphaLayers_ &= ~lit_flag::layer(unit);
    }
  }
}

bool CQLXShaderLitTexture::transparentWith(QLXMaterialResource* used) {
  if (!used) return false;
  bool transparent = false;
  float opacity = 1.0f;
  used->GetTransparent(&transparent);
  used->GetOpacity(&opacity);
  // The material's own transparent flag is required in every case. With it set, an opacity of 0.4
  // is enough, and so is an opacity of 1.0 when a switched-on layer has alpha; without it, an
  // opacity of 0.4 still draws opaque.
  return transparent && (opacity < 1.0f || (flags_ & alphaLayers_) != 0);
}

// The draws of the model being shaded: a model matrix, a mesh list and texture states for each.
struct CQLXShaderLitTexture::DrawList {
  // One index runs through all four lists. The lists belong to the shader data and are only
  // borrowed for the pass.
  uint32_t count = 0;
  const QLXMatrix4x4* const* models = nullptr;
  // Each entry points to the slot that holds a mesh, not to the mesh. When Generate swaps in a
  // wider mesh it writes the slot, and drawMeshes then reads the new one.
  QLXMeshInterleaved** const* meshes = nullptr;
  // The places and the states may be null as whole lists; mapLayer then passes null for each draw.
  const QLXMeshPlace* const* places = nullptr;
  QLXTextureState* const* states = nullptr;
};

// The material sent to the layer; its diffuse colour waits until the layers are bound.
struct CQLXShaderLitTexture::SentMaterial {
  Ref<QLXMaterialResource> used;
  // True when the shader's own id found the material, false for the fallback to entry 0 and when
  // lighting is off.
  bool own = false;
  float diffuseAlpha = 1.0f;
  // Stays empty when lighting is off, when there is no material, or when reading it failed before
  // the opacity was known; drawMeshes then has no colour of the material to send.
  std::optional<std::array<float, 4>> diffuse;
};

CQLXShaderLitTexture::DrawList CQLXShaderLitTexture::drawList(QLXShaderData* data) {
  DrawList draws;
  data->GetDrawCount(&draws.count);
  data->GetModelMatrices(&draws.models);
  data->GetMeshes(&draws.meshes);
  data->GetMeshPlaces(&draws.places);
  data->GetTextureStates(&draws.states);
  // The getters' results are not looked at, so a list that was not supplied shows as null. A count
  // of 0 keeps the loops from indexing it.
  if (!draws.models || !draws.meshes) draws.count = 0;
  return draws;
}

// Sends the material one property at a time, each step running only if the one before succeeded.
// Lighting is enabled only after the last; a failure on the way leaves it as it was and does not
// reach the caller.
CQLXShaderLitTexture::SentMaterial CQLXShaderLitTexture::sendMaterial(QLXRenderLayer2* layer) {
  SentMaterial sent;
  if (!(flags_ & lit_flag::kLighting)) {
    layer->Disable(QLXFeature::Lighting, 0);
    return sent;
  }
  sent.used = material(materialId_);
  sent.own = sent.used != nullptr;
  // The entry at id 0 serves as the default material for colours, but the draw's transparency is
  // not taken from it.
  if (!sent.used) sent.used = material(0);
  if (!sent.used) return sent;
  QLXMaterialResource& used = *sent.used;
  QLXVector3 colour;
  float opacity = 1.0f, shininess = 0.0f;
  QLXRESULT step = used.GetEmission(&colour);
  auto value = rgba(colour, 1.0f);
  if (qlxSucceeded(step)) step = layer->SetMaterial(kEmission, &value);
  if (qlxSucceeded(step)) step = used.GetAmbient(&colour);
  if (qlxSucceeded(step)) step = layer->SetMaterial(kAmbient, &(value = rgba(colour, 1.0f)));
  if (qlxSucceeded(step)) step = used.GetDiffuse(&colour);
  if (qlxSucceeded(step)) step = used.GetOpacity(&opacity);
  if (qlxSucceeded(step)) {
    sent.diffuseAlpha = opacity;
    // Held back because drawMeshes may send white in its place, and whether a texture was bound is
    // not known yet.
    sent.diffuse = rgba(colour, opacity);
  }
  if (qlxSucceeded(step)) step = used.GetSpecular(&colour);
  if (qlxSucceeded(step)) step = layer->SetMaterial(kSpecular, &(value = rgba(colour, 1.0f)));
  if (qlxSucceeded(step)) step = used.GetShininess(&shininess);
  // Values above 1 are cut to 1, so 30 is sent as 1.0; mapLayer applies the same limit for the
  // coordinate generator.
  if (qlxSucceeded(step)) step = layer->SetMaterialShine(std::min(shininess, 1.0f));
  if (qlxSucceeded(step)) layer->Enable(QLXFeature::Lighting, 0);
  return sent;
}

// Returns true only when the unit is ready to draw. The result changes only for a lookup failure
// other than a missing entry, so a texture that fails to bind drops its layer and the pass goes
// on. The image is handed out even when its bind failed, which spares detectAlpha a second lookup.
bool CQLXShaderLitTexture::bindLayer(QLXRenderLayer2* layer, QLXPalette* textures, uint32_t unit,
                                     Ref<QLXTextureObject>* image, QLXRESULT* result) {
  QLXRESULT found = qlx::kOk;
  *image = texture(textures, unit, &found);
  if (!*image || qlxFailed((*image)->Bind(layer, unit))) {
    if (!*image && !noEntry(found)) *result = found;
    // A bind can fail after it switched the unit on, as for the render texture that the layer draws into now, or one
    // that nothing has drawn into yet: the layer is left out of the draw.
    layer->Disable(QLXFeature::TextureUnit, unit);
    return false;
  }
  layer->Enable(QLXFeature::TextureUnit, unit);
  layer->SetTextureFunc(unit, static_cast<int32_t>(blendFunctions_[unit]));
  layer->SetTextureBlendSource(unit, static_cast<int32_t>(blendSources_[unit]));
  layer->SetTextureBlendConstant(unit, blendConstants_[unit]);
  // A light map is laid once over the model, never repeated. So is the texture of an overlay or a backdrop that no
  // transform moves, which covers its plane once as a 2D picture does: repeated, its edges would filter in the
  // texels of the opposite ones wherever the item is drawn larger than its texture.
  const QLXUVMapSettings& mapping = coordinates_.mapping(unit);
  const bool lightMap = mapping.mode == kUVDiffuse || mapping.mode == kUVSpecular;
  const bool once = lightMap || (layerItem_ && mapping.textureTransform == QLXMatrix4x4::identity());
  // Axis 0 is U and axis 1 is V. An overlay with repeat on and an identity transform gets 0 on
  // both axes; scale its transform and it gets 1. The comparison is with the exact identity
  // matrix.
  layer->SetTextureWrap(unit, 0, !once && repeatU_[unit] ? 1 : 0);
  layer->SetTextureWrap(unit, 1, !once && repeatV_[unit] ? 1 : 0);
  return true;
}

// Puts the view, the lights and the shininess into the layer's mapping record, then has the
// generator fill the coordinates of each draw's mesh. Without a material the shininess is 1. It
// must run before drawMeshes, since it may replace the meshes to be drawn.
QLXRESULT CQLXShaderLitTexture::mapLayer(QLXRenderLayer2* layer, uint32_t unit, QLXMaterialResource* used,
                                         const SceneLights& scene, const DrawList& draws) {
  QLXRESULT result = qlx::kOk;
  QLXUVMapSettings& mapping = coordinates_.mapping(unit);
  mapping.view = scene.view;
  mapping.lightCount = scene.count;
  mapping.lights = scene.lights;
  mapping.shininess = 1.0f;
  if (used) {
    float shininess = 1.0f;
    result = used->GetShininess(&shininess);
    mapping.shininess = std::min(shininess, 1.0f);
  }
  if (!coordinates_.hasGenerator(unit)) return result;
  // This writes the stored matrix itself, so whatever a caller put into elements 2, 6 and 10 is
  // replaced. bindLayer has already compared the transform with the identity by now.
  mapping.textureTransform[2] = 0;
  mapping.textureTransform[6] = 0;
  mapping.textureTransform[10] = 1;
  for (uint32_t draw = 0; draw < draws.count; ++draw) {
    // The record is shared by all draws of the layer, so the matrix has to be set before each
    // Generate call.
    mapping.modelMatrix = draws.models[draw];
    if (!coordinates_.Generate(unit, draws.meshes[draw], draws.places ? draws.places[draw] : nullptr,
                               draws.states ? draws.states[draw] : nullptr)) {
      // No mesh has been drawn yet at this point, so one failing mesh switches the unit off for
      // the whole pass, not for that mesh alone.
      layer->Disable(QLXFeature::TextureUnit, unit);
    }
  }
  return result;
}

// Chooses transparency and the diffuse colour, draws every mesh, and then restores the layer's
// states. The restoring steps do not depend on the result, so a failed draw does not leave texture
// units or blending on for what follows.
QLXRESULT CQLXShaderLitTexture::drawMeshes(QLXRenderLayer2* layer, const SentMaterial& sent, bool bound,
                                           const DrawList& draws, QLXRESULT result) {
  QLXCapabilityValue capability = true;
  // Read before the override below changes it, because this is the value put back at the end. An
  // answer that is not a bool counts as on.
  layer->GetCapability(QLXCapability::MultiTexturing, &capability);
  const bool* state = std::get_if<bool>(&capability);
  const bool multiTexturingWas = state ? *state : true;
  if (multiTexturingOverride_) {
    multiTexturing_ ? layer->Enable(kMultiTexturing, 0) : layer->Disable(kMultiTexturing, 0);
  }
  // With lighting off no material was sent, so IsTransparent looks it up by id and refreshes the
  // alpha bits. When the id names no material it answers false, even if the colours of entry 0
  // were sent.
  const bool transparent = sent.own ? transparentWith(sent.used.get()) : IsTransparent();
  if (transparent) result = layer->Enable(QLXFeature::Transparency, 0);
  if (!(flags_ & lit_flag::kDiffuseWithTexture) && bound && qlxSucceeded(result)) {
    // Textures are not tinted by the diffuse colour, and the draw keeps the material's opacity.
    const std::array<float, 4> white = {1, 1, 1, sent.diffuseAlpha};
    result = layer->SetMaterial(kDiffuse, &white);
  } else if (sent.diffuse) {
    layer->SetMaterial(kDiffuse, &*sent.diffuse);
  }
  for (uint32_t unit = 0; unit < kQlxTextureLayers; ++unit) {
    layer->SetTextureCoordinateSource(unit, static_cast<int32_t>(coordinateSources_[unit]));
  }
  // Stops at the first draw that fails. A null slot is passed on as a null mesh.
  for (uint32_t draw = 0; draw < draws.count && qlxSucceeded(result); ++draw) {
    result = layer->SetModelMatrix(draws.models[draw]);
    if (qlxSucceeded(result)) result = layer->DrawPolygons(draws.meshes[draw] ? *draws.meshes[draw] : nullptr);
  }
  // Every unit is switched off and its coordinate source set back to 0, including units this
  // shader did not use, so the next shader starts from a known state.
  for (uint32_t unit = 0; unit < kQlxTextureLayers; ++unit) layer->Disable(QLXFeature::TextureUnit, unit);
  for (uint32_t unit = 0; unit < kQlxTextureLayers; ++unit) layer->SetTextureCoordinateSource(unit, 0);
  if (multiTexturingOverride_) {
    multiTexturingWas ? layer->Enable(kMultiTexturing, 0) : layer->Disable(kMultiTexturing, 0);
  }
  if (transparent) layer->Disable(QLXFeature::Transparency, 0);
  return result;
}

// The order matters: the material comes first because its shininess feeds the mapping, and all
// layers are bound and mapped before any mesh is drawn, because the choice of colour and
// transparency depends on them.
QLXRESULT CQLXShaderLitTexture::renderOwnPass(QLXRenderLayer2* layer, const SceneLights& scene) {
  const SentMaterial sent = sendMaterial(layer);
  Ref<QLXPalette> textures;
  QLXRESULT result = sceneGraph()->GetPalette(QLXPaletteType::Textures, &textures);
  const DrawList draws = drawList(shaderData());
  qlxResetLightCursor();

  bool bound = false;
  for (uint32_t unit = 0; unit < kQlxTextureLayers; ++unit) {
    // Each unit is switched off before its flag is looked at, so a texture left on by an earlier
    // draw does not show through a layer that is off or fails to bind.
    layer->Disable(QLXFeature::TextureUnit, unit);
    if (!(flags_ & lit_flag::layer(unit))) {
      alphaLayers_ &= ~lit_flag::layer(unit);
      continue;
    }
    Ref<QLXTextureObject> image;
    // After a real failure the remaining layers are neither bound nor mapped, but their alpha bits
    // are still brought up to date for the transparency test.
    if (qlxSucceeded(result) && bindLayer(layer, textures.get(), unit, &image, &result)) bound = true;
    if (qlxSucceeded(result)) result = mapLayer(layer, unit, sent.used.get(), scene, draws);
    // Runs after the bind, so the format is the one the texture has at this draw; with no image it
    // looks the texture up again.
    detectAlpha(textures.get(), unit, image.get());
  }
  return drawMeshes(layer, sent, bound, draws, result);
}

// Needs shader data and a scene graph, and checks them before the layer pointer. Nothing has been
// changed on the layer when one of these checks fails.
QLXRESULT CQLXShaderLitTexture::Render(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights, QLXView* view) {
  QLXShaderData* data = shaderData();
  if (!data || !sceneGraph()) return qlx::kNotInitialised;
  if (!layer) return qlx::kNullPointer;
  data->SetMaterialId(materialId_);
  if (flags_ & lit_flag::kFlat) layer->SetShadeModel(1);
  // Wire wins when both the wire and the points flags are set.
  if (flags_ & lit_flag::kWire) {
    layer->SetPolygonMode(kLines);
  } else if (flags_ & lit_flag::kPoints) {
    layer->SetPolygonMode(kPoints);
  }
  QLXRESULT result = qlx::kOk;
  // A shader that is disabled or has no pass of its own draws nothing here, yet the chain still
  // goes on with its shade and polygon modes in force.
  if (GetEnabled() && GetOwnPass()) result = renderOwnPass(layer, {view, lightCount, lights});

  // The next shader draws after this one; the states set above are put back whatever it answers.
  // A programmable shader after this one takes its textures, texture modes and transparency from this one.
  if (const auto programmable = qlxQuery<QLXShaderProgrammable>(nextShader())) programmable->SetSourceShader(this);
  // A failure in this shader's own pass skips the next shader, and that failure is what Render
  // returns.
  if (nextShader() && qlxSucceeded(result)) result = RenderNext(layer, lightCount, lights, view);
  if (flags_ & lit_flag::kFlat) layer->SetShadeModel(0);
  if (flags_ & (lit_flag::kWire | lit_flag::kPoints)) layer->SetPolygonMode(kFill);
  return result;
}

// Takes the lowest set bit of bits 16 to 23: 0x00040040 gives 0x04 there and so layer 2, and
// 0x00060000 gives 0x06 and so layer 1. With none of them set the answer is the layer count, one
// past the last layer, which the range checks of the layer methods refuse. Keys 4 and 8 are
// refused at once.
QLXRESULT CQLXShaderLitTexture::channelLayer(uint32_t key, uint32_t* layer) {
  if (key == 4 || key == 8) return qlx::kOutOfRange;
  const uint32_t bits = (key >> 16) & 0xFF;
  *layer = bits ? static_cast<uint32_t>(__builtin_ctz(bits)) : kQlxTextureLayers;
  return qlx::kOk;
}

// Runs the operation with the key's layer and returns its result; a refused key never reaches it.
template <class Operation>
QLXRESULT CQLXShaderLitTexture::byChannel(uint32_t key, Operation operation) {
  uint32_t layer = 0;
  if (const QLXRESULT result = channelLayer(key, &layer); qlxFailed(result)) return result;
  return operation(layer);
}

// Key 4 names no layer: its id is kept in a field of its own, and the texture layers are not
// touched.
QLXRESULT CQLXShaderLitTexture::GetChannelTexture(uint32_t key, uint32_t* out) {
  const Channel* channel = findChannel(key);
  if (!channel) return qlx::kOutOfRange;
  if (channel->layer < 0) {
    if (!out) return qlx::kNullPointer;
    *out = channelTextureId_;
    return qlx::kOk;
  }
  return GetTexture(static_cast<uint32_t>(channel->layer), out);
}

QLXRESULT CQLXShaderLitTexture::SetChannelTexture(uint32_t key, uint32_t id) {
  const Channel* channel = findChannel(key);
  if (!channel) return qlx::kOutOfRange;
  if (channel->layer < 0) {
    channelTextureId_ = id;
    return qlx::kOk;
  }
  const auto layer = static_cast<uint32_t>(channel->layer);
  // The setup below runs on every call, even for the same id or for 0, and overwrites what was
  // chosen before. A caller who wants another blend or mapping sets it after the texture.
  SetTexture(layer, id);
  // Each named channel sets up its layer's blend and mapping as it is meant to be used.
  switch (layer) {
    case 1:
      SetBlendFunction(1, 2);
      // Mode 5 selects the diffuse light mapper, so bindLayer treats this layer as a light map and
      // does not repeat it. The base layer's blend function is changed along with it.
      SetTextureMode(1, 5);
      SetBlendFunction(0, 0);
      break;
    case 2:
      SetBlendFunction(2, 3);
      SetBlendSource(2, 1);
      SetBlendConstant(2, 0.5f);
      // Mode 4 maps the layer by reflection.
      SetTextureMode(2, 4);
      break;
    case 3:
      SetBlendFunction(3, 2);
      SetTextureMode(3, 0);
      break;
    case 4:
      SetBlendFunction(4, 1);
      // Mode 6 selects the specular light mapper, again a light map that is not repeated, and
      // layer 0's blend function changes here too.
      SetTextureMode(4, 6);
      SetBlendFunction(0, 0);
      break;
    default: break;
  }
  return qlx::kOk;
}

QLXRESULT CQLXShaderLitTexture::GetChannelIntensity(uint32_t key, float* out) {
  const Channel* channel = findChannel(key);
  if (!channel) return qlx::kOutOfRange;
  if (channel->layer < 0) {
    if (!out) return qlx::kNullPointer;
    *out = channelIntensity_;
    return qlx::kOk;
  }
  return GetTextureIntensity(static_cast<uint32_t>(channel->layer), out);
}

QLXRESULT CQLXShaderLitTexture::SetChannelIntensity(uint32_t key, float intensity) {
  const Channel* channel = findChannel(key);
  if (!channel) return qlx::kOutOfRange;
  if (channel->layer < 0) {
    channelIntensity_ = intensity;
    return qlx::kOk;
  }
  return SetTextureIntensity(static_cast<uint32_t>(channel->layer), intensity);
}

// From here on the channel methods go through byChannel, so key 4, which the texture and intensity
// methods accept, is refused.
QLXRESULT CQLXShaderLitTexture::GetChannelBlendFunction(uint32_t key, uint32_t* out) {
  return byChannel(key, [&](uint32_t layer) { return GetBlendFunction(layer, out); });
}
QLXRESULT CQLXShaderLitTexture::SetChannelBlendFunction(uint32_t key, uint32_t function) {
  return byChannel(key, [&](uint32_t layer) { return SetBlendFunction(layer, function); });
}
QLXRESULT CQLXShaderLitTexture::GetChannelBlendSource(uint32_t key, uint32_t* out) {
  return byChannel(key, [&](uint32_t layer) { return GetBlendSource(layer, out); });
}
QLXRESULT CQLXShaderLitTexture::SetChannelBlendSource(uint32_t key, uint32_t source) {
  return byChannel(key, [&](uint32_t layer) { return SetBlendSource(layer, source); });
}
QLXRESULT CQLXShaderLitTexture::GetChannelBlendConstant(uint32_t key, float* out) {
  return byChannel(key, [&](uint32_t layer) { return GetBlendConstant(layer, out); });
}
QLXRESULT CQLXShaderLitTexture::SetChannelBlendConstant(uint32_t key, float constant) {
  return byChannel(key, [&](uint32_t layer) { return SetBlendConstant(layer, constant); });
}
QLXRESULT CQLXShaderLitTexture::GetChannelTextureMode(uint32_t key, uint32_t* out) {
  return byChannel(key, [&](uint32_t layer) { return GetTextureMode(layer, out); });
}
QLXRESULT CQLXShaderLitTexture::SetChannelTextureMode(uint32_t key, uint32_t mode) {
  return byChannel(key, [&](uint32_t layer) { return SetTextureMode(layer, mode); });
}
QLXRESULT CQLXShaderLitTexture::GetChannelTextureTransform(uint32_t key, QLXMatrix4x4** out) {
  return byChannel(key, [&](uint32_t layer) { return GetTextureTransform(layer, out); });
}
QLXRESULT CQLXShaderLitTexture::SetChannelTextureTransform(uint32_t key, const float* values) {
  return byChannel(key, [&](uint32_t layer) { return SetTextureTransform(layer, values); });
}
QLXRESULT CQLXShaderLitTexture::GetChannelWrapTransform(uint32_t key, QLXMatrix4x4** out) {
  return byChannel(key, [&](uint32_t layer) { return GetWrapTransform(layer, out); });
}
QLXRESULT CQLXShaderLitTexture::SetChannelWrapTransform(uint32_t key, const float* values) {
  return byChannel(key, [&](uint32_t layer) { return SetWrapTransform(layer, values); });
}
QLXRESULT CQLXShaderLitTexture::GetChannelTextureRepeat(uint32_t key, bool* out) {
  return byChannel(key, [&](uint32_t layer) { return GetTextureRepeat(layer, out); });
}
QLXRESULT CQLXShaderLitTexture::SetChannelTextureRepeat(uint32_t key, bool repeat) {
  return byChannel(key, [&](uint32_t layer) { return SetTextureRepeat(layer, repeat); });
}
QLXRESULT CQLXShaderLitTexture::GetChannelTextureRepeatU(uint32_t key, bool* out) {
  return byChannel(key, [&](uint32_t layer) { return GetTextureRepeatU(layer, out); });
}
QLXRESULT CQLXShaderLitTexture::SetChannelTextureRepeatU(uint32_t key, bool repeat) {
  return byChannel(key, [&](uint32_t layer) { return SetTextureRepeatU(layer, repeat); });
}
QLXRESULT CQLXShaderLitTexture::GetChannelTextureRepeatV(uint32_t key, bool* out) {
  return byChannel(key, [&](uint32_t layer) { return GetTextureRepeatV(layer, out); });
}
QLXRESULT CQLXShaderLitTexture::SetChannelTextureRepeatV(uint32_t key, bool repeat) {
  return byChannel(key, [&](uint32_t layer) { return SetTextureRepeatV(layer, repeat); });
}

// The range check has to come first, because SetMode indexes its arrays with the layer as given.
// The mode is stored only after the mapper was accepted, which keeps the two in step.
QLXRESULT CQLXShaderLitTexture::SetTextureMode(uint32_t layer, uint32_t mode) {
  if (layer >= kQlxTextureLayers) return qlx::kOutOfRange;
  // A mode that no mapper stands for is refused and not kept, so that a world file never holds one: its reader
  // refuses it.
  if (!coordinates_.SetMode(layer, mode)) return qlx::kOutOfRange;
  textureModes_[layer] = mode;
  return qlx::kOk;
}

// Hands out the address of the stored matrix, not a copy: writing through it changes the layer at
// its next draw, and it is valid only as long as this shader.
QLXRESULT CQLXShaderLitTexture::GetTextureTransform(uint32_t layer, QLXMatrix4x4** out) {
  if (layer >= kQlxTextureLayers) return qlx::kOutOfRange;
  if (!out) return qlx::kNullPointer;
  *out = &coordinates_.mapping(layer).textureTransform;
  return qlx::kOk;
}

// The caller must supply 16 floats in the matrix's own storage order; they are copied, so the
// array need not outlive the call.
QLXRESULT CQLXShaderLitTexture::SetTextureTransform(uint32_t layer, const float* values) {
  if (layer >= kQlxTextureLayers) return qlx::kOutOfRange;
  if (!values) return qlx::kNullPointer;
  std::memcpy(coordinates_.mapping(layer).textureTransform.m.data(), values, 16 * sizeof(float));
  return qlx::kOk;
}

// As with the texture transform, the pointer leads to the live matrix.
QLXRESULT CQLXShaderLitTexture::GetWrapTransform(uint32_t layer, QLXMatrix4x4** out) {
  if (layer >= kQlxTextureLayers) return qlx::kOutOfRange;
  if (!out) return qlx::kNullPointer;
  *out = &coordinates_.mapping(layer).wrapTransform;
  return qlx::kOk;
}

QLXRESULT CQLXShaderLitTexture::SetWrapTransform(uint32_t layer, const float* values) {
  if (layer >= kQlxTextureLayers) return qlx::kOutOfRange;
  if (!values) return qlx::kNullPointer;
  std::memcpy(coordinates_.mapping(layer).wrapTransform.m.data(), values, 16 * sizeof(float));
  return qlx::kOk;
}

// One answer for two axes: with U repeating and V not, it is false, the same as when neither
// repeats.
QLXRESULT CQLXShaderLitTexture::GetTextureRepeat(uint32_t layer, bool* out) {
  if (layer >= kQlxTextureLayers || !out) return qlx::kNullPointer;
  *out = repeatU_[layer] && repeatV_[layer];
  return qlx::kOk;
}

// Overwrites both axes, so a difference set earlier between U and V is lost.
QLXRESULT CQLXShaderLitTexture::SetTextureRepeat(uint32_t layer, bool repeat) {
  if (layer >= kQlxTextureLayers) return qlx::kOutOfRange;
  repeatU_[layer] = repeatV_[layer] = repeat;
  return qlx::kOk;
}

// The stored pair is separate from the repeat flags that bindLayer reads, so changing it does not
// alter how a texture is drawn.
QLXRESULT CQLXShaderLitTexture::GetStoredRepeat(uint32_t layer, bool* out) {
  if (layer >= kQlxTextureLayers || !out) return qlx::kNullPointer;
  *out = storedRepeatU_[layer] && storedRepeatV_[layer];
  return qlx::kOk;
}

QLXRESULT CQLXShaderLitTexture::SetStoredRepeat(uint32_t layer, bool repeat) {
  if (layer >= kQlxTextureLayers) return qlx::kOutOfRange;
  storedRepeatU_[layer] = storedRepeatV_[layer] = repeat;
  return qlx::kOk;
}

// With the flag clear, drawMeshes sends white with the material's opacity once a texture is bound;
// an untextured draw keeps the diffuse colour either way.
void CQLXShaderLitTexture::SetUseDiffuseWithTexture(bool use) {
  flags_ = use ? flags_ | lit_flag::kDiffuseWithTexture : flags_ & ~lit_flag::kDiffuseWithTexture;
}

// No reference is added here for the caller, and the pointer may be null when no graph is set.
QLXRESULT CQLXShaderLitTexture::GetSceneGraph(QLXSceneGraph** out) {
  if (!out) return qlx::kNullPointer;
  *out = sceneGraph();
  return qlx::kOk;
}

// Passing false is an override as well: the layer's multitexturing is then forced off for each
// draw and put back afterwards. Without a call to this method the layer's own setting stands.
void CQLXShaderLitTexture::SetMultiTexturing(bool on) {
  multiTexturing_ = on;
  multiTexturingOverride_ = true;
}

}  // namespace ruvi
