/*
 * Supplies the shader constants and layer state for three program-driven effects. Constructing an
 * effect acquires the program pair shared by its class and builds profiles that name the effect
 * itself as technique and pass callback. At draw time control comes back through those callbacks:
 * RenderPass uploads the matrices and values of the current draw, and the Fresnel effect also uses
 * the begin and end calls to bind textures and switch blending between light passes. It keeps the
 * layer's blend and depth modes in its own fields from BeginTechnique to EndTechnique, so the two
 * calls must pair up.
 */
#include "3d/render/effects/material_effects.h"

#include <cmath>

#include "3d/base/material.h"
#include "3d/base/sg_matrix.h"
#include "3d/render/shaders/lit_texture_shader.h"
#include "3d/render/textures/texture_object.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/palette/palette.h"
#include "3d/scene/views/view.h"

namespace ruvi {
namespace {

// The function-local static is built on first use and then shared by every effect of this class,
// so each function must keep its own static.
QLXSharedPrograms& blurMotionPrograms() {
  static QLXSharedPrograms programs(QLXBuiltinProgram::BlurMotionEffectVertex,
                                    QLXBuiltinProgram::BlurMotionEffectFragment);
  return programs;
}

QLXSharedPrograms& depthBufferPrograms() {
  static QLXSharedPrograms programs(QLXBuiltinProgram::DepthBufferEffectVertex,
                                    QLXBuiltinProgram::DepthBufferEffectFragment);
  return programs;
}

QLXSharedPrograms& fresnelPrograms() {
  static QLXSharedPrograms programs(QLXBuiltinProgram::FresnelVertex, QLXBuiltinProgram::FresnelFragment);
  return programs;
}

// A null node or a null position pointer gives the origin, so callers can pass an absent view
// straight in.
std::array<float, 3> worldPosition(QLXNode* node) {
  const float* at = node ? node->GetWorldPositionPtr() : nullptr;
  return at ? std::array<float, 3>{at[0], at[1], at[2]} : std::array<float, 3>{};
}

// The world direction of the node's +z axis: the negated direction in which a light along -z shines.
std::array<float, 3> towardLight(QLXNode* node) {
  QLXSGMatrix world;
  if (!node || qlxFailed(node->GetWorldMatrix(&world))) return {0, 0, 1};
  const QLXSGVector& z = world.column(2);
  return {z.x, z.y, z.z};
}

std::array<float, 4> colour4(const QLXVector3& c, float alpha = 1.0f) { return {c.x, c.y, c.z, alpha}; }

const char* const kFresnelSamplers[] = {"fresnelCube", "tex1", "tex2"};

}  // namespace

CQLXProgramEffect::CQLXProgramEffect(QLXSharedPrograms& programs) : shared_(programs) {
  // When the programs can't be acquired the effect stays without profiles, and callers see a
  // profile count of 0 instead of an error from the constructor.
  if (qlxFailed(shared_.Acquire(&vertex_, &pixel_))) return;
  buildSinglePassProfiles(vertex_.get(), pixel_.get(), this, this);
}

CQLXProgramEffect::~CQLXProgramEffect() { shared_.Release(); }

CQLXBlurMotionEffect::CQLXBlurMotionEffect() : CQLXProgramEffect(blurMotionPrograms()) {}

uint32_t CQLXBlurMotionEffect::liveCount() { return blurMotionPrograms().liveCount(); }

QLXRESULT CQLXBlurMotionEffect::RenderPass(const QLXPassContext& context) {
  QLXProgramConstants constants(context.layer);
  QLXMatrix4x4 projection, lastView, auxiliary;
  context.layer->GetMatrix(QLXMatrixKind::Projection, &projection);
  context.layer->GetMatrix(QLXMatrixKind::LastView, &lastView);
  context.layer->GetMatrix(QLXMatrixKind::Auxiliary, &auxiliary);
  constants.matrix(kQlxVertexStage, "mWorldViewProjection", qlxWorldViewProjection(context.layer));
  // The projection is the one read just now, combined with the last view, so a change of
  // projection between two frames doesn't count as movement. The order of the factors matters,
  // since matrix products don't commute.
  constants.matrix(kQlxVertexStage, "mWorldViewProjectionLast", projection * lastView * auxiliary);
  return qlx::kOk;
}

CQLXDepthBufferEffect::CQLXDepthBufferEffect() : CQLXProgramEffect(depthBufferPrograms()) {}

QLXRESULT CQLXDepthBufferEffect::RenderPass(const QLXPassContext& context) {
  QLXProgramConstants constants(context.layer);
  constants.matrix(kQlxVertexStage, "mWorldViewProjection", qlxWorldViewProjection(context.layer));
  // The results of the two calls aren't checked, so the zeros are what the program gets if a call
  // writes nothing.
  float nearClip = 0, farClip = 0;
  context.layer->GetClipNear(&nearClip);
  context.layer->GetClipFar(&farClip);
  // Its only user sets the band first; unset, it is in focus everywhere.
  constants.scalar(kQlxPixelStage, "focusdistance", floatProperty("depthstart", 0));
  constants.scalar(kQlxPixelStage, "focusrange", floatProperty("depthrange", 1));
  constants.scalar(kQlxPixelStage, "nearclip", nearClip);
  constants.scalar(kQlxPixelStage, "farclip", farClip);
  return qlx::kOk;
}

CQLXFresnelEffect::CQLXFresnelEffect() : CQLXProgramEffect(fresnelPrograms()) {}

// The pass count follows the number of lights in this draw. The modes must be read here, before
// the first EndPass replaces them. They are kept on the effect, so a second technique begun on the
// same effect before this one ends would overwrite them.
QLXRESULT CQLXFresnelEffect::BeginTechnique(const QLXTechniqueContext& context) {
  qlxOnePassALight(context.technique, qlxCountDirectedLights(context.lightCount, context.lights));
  context.layer->Enable(QLXFeature::DepthTest, 0);
  context.layer->GetBlendFunction(&keptSource_, &keptDestination_);
  context.layer->GetDepthMode(&keptDepth_);
  return qlx::kOk;
}

QLXRESULT CQLXFresnelEffect::EndTechnique(const QLXTechniqueContext& context) {
  context.layer->Disable(QLXFeature::Transparency, 0);
  context.layer->SetBlendFunction(keptSource_, keptDestination_);
  context.layer->SetDepthMode(keptDepth_);
  return qlx::kOk;
}

QLXRESULT CQLXFresnelEffect::BeginPass(const QLXPassContext& context) {
  QLXPassLight light;
  // With no light for this pass nothing is set up, and the call still succeeds; RenderPass makes
  // the same test.
  if (!qlxPassLight(context.passIndex, context.lightCount, context.lights, context.shader, &light)) return qlx::kOk;
  QLXProgramConstants constants(context.layer);
  qlxSetFogConstant(constants, context.view);
  QLXShaderLitTexture* layers = qlxLayeredShader(context.shader);
  qlxSetLayerTransforms(constants, layers, 3);
  qlxSetLightConstants(constants, light);
  QLXSceneGraph* graph = nullptr;
  if (layers) layers->GetSceneGraph(&graph);
  Ref<QLXPalette> textures;
  if (graph) graph->GetPalette(QLXPaletteType::Textures, &textures);
  for (uint32_t unit = 0; unit < 3; ++unit) {
    // All three layers are required: the first one whose flag is off ends the call with an error,
    // before any material constant is set. An enabled layer whose texture isn't in the palette is
    // tolerated; its sampler is still pointed at the unit.
    if (!layers || !(layers->GetFlags() & lit_flag::layer(unit))) return qlx::kNotInitialised;
    uint32_t id = 0;
    layers->GetTexture(unit, &id);
    Ref<QLXUnknown> found;
    if (textures) textures->GetResourcePtr(id, &found);
    if (const auto texture = qlxQuery<QLXTextureObject>(found)) texture->Bind(context.layer, unit);
    constants.sampler(kQlxPixelStage, kFresnelSamplers[unit], static_cast<int32_t>(unit));
  }
  if (const Ref<QLXMaterialResource> material = qlxShaderMaterial(context.shader)) {
    QLXVector3 diffuse, specular, ambient, emission;
    float shininess = 0;
    material->GetDiffuse(&diffuse);
    material->GetSpecular(&specular);
    material->GetAmbient(&ambient);
    material->GetEmission(&emission);
    material->GetShininess(&shininess);
    constants.vector4(kQlxPixelStage, "materialDiffuse", colour4(diffuse));
    constants.vector4(kQlxPixelStage, "materialSpecular", colour4(specular));
    constants.vector4(kQlxPixelStage, "materialAmbient", colour4(ambient));
    constants.vector4(kQlxPixelStage, "materialEmissive", colour4(emission));
    constants.scalar(kQlxPixelStage, "materialShininess", shininess);
  }
  return qlx::kOk;
}

QLXRESULT CQLXFresnelEffect::RenderPass(const QLXPassContext& context) {
  QLXPassLight light;
  if (!qlxPassLight(context.passIndex, context.lightCount, context.lights, context.shader, &light)) return qlx::kOk;
  QLXProgramConstants constants(context.layer);
  constants.matrix(kQlxVertexStage, "mWorldViewProj", qlxWorldViewProjection(context.layer));
  constants.vector3(kQlxVertexStage, "lightPosition", worldPosition(light.light));
  // Only these two kinds of light have their direction uploaded; for the others the constant isn't
  // written.
  if (light.kind == 1 || light.kind == 3) {
    constants.vector3(kQlxVertexStage, "directionalLightDir", towardLight(light.light));
  }
  // Eye and light positions go to this program in world space, unlike those of the normal map
  // effect, which are in model space.
  constants.vector3(kQlxVertexStage, "eyePosition", worldPosition(context.view));
  const float eta = floatProperty("eta", 0.3f);
  constants.vector3(kQlxVertexStage, "eta", {eta, eta, eta});
  constants.scalar(kQlxVertexStage, "fresnelBias", floatProperty("fresnelBias", 0.0f));
  constants.scalar(kQlxVertexStage, "fresnelScale", floatProperty("fresnelScale", 1.0f));
  constants.scalar(kQlxVertexStage, "fresnelPower", floatProperty("fresnelPower", 1.0f));
  constants.scalar(kQlxPixelStage, "fresnelOpacity", floatProperty("fresnelOpacity", 1.0f));
  return qlx::kOk;
}

QLXRESULT CQLXFresnelEffect::EndPass(const QLXPassContext& context) {
  // Later light passes add onto the pixels of the first.
  if (context.passIndex != 0) return qlx::kOk;
  // This runs once, after pass 0, and holds until EndTechnique. With one-one blending a pixel at
  // 0.25 that receives 0.5 ends at 0.75. The equal depth test lets through only fragments at the
  // depth already stored, so hidden surfaces add no light, but every pass must compute the same
  // positions.
  context.layer->Enable(QLXFeature::Transparency, 0);
  context.layer->SetBlendFunction(kGlOne, kGlOne);
  context.layer->SetDepthMode(kGlEqual);
  return qlx::kOk;
}

}  // namespace ruvi
