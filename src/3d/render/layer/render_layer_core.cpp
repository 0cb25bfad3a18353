/*
 * Keeps the state of a render layer that does not depend on the hardware: setters check their
 * arguments, store them in one cache and mostly answer its status. BeginInitialize records the
 * window settings, and InitializeState then builds the light, material, texture and unit records
 * that later calls need. SetViewport clips the viewport, and RebuildProjection derives the
 * projection from it. Changes to matrices and the viewport are passed on through ModelViewChanged,
 * ViewportPlaced and ProjectionChanged once the cache holds the new values. A process-wide list of
 * live layers lets a program be deleted in every one of them.
 */
#include "3d/render/layer/render_layer_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "3d/base/sg_matrix.h"
#include "3d/geometry/primitives/primitive_shape.h"
#include "3d/mesh/interleaved/mesh.h"
#include "3d/render/layer/status_check.h"

namespace ruvi {
namespace {

// Never freed, so a layer destroyed while the process ends can still take itself off the list. The
// newest layer comes first.
std::vector<CQLXRenderLayer2*>& registry() {
  static auto* const layers = new std::vector<CQLXRenderLayer2*>;
  return *layers;
}

// Compares bytes, not numbers: a matrix holding a NaN equals its own copy, while 0 and -0 differ,
// which costs no more than a needless update.
bool sameBits(const QLXMatrix4x4& a, const QLXMatrix4x4& b) { return std::memcmp(&a.m, &b.m, sizeof a.m) == 0; }

}  // namespace

CQLXRenderLayer2::CQLXRenderLayer2() : textureIds_(CQLXTextureIdManager::Get()) {
  static uint64_t made = 0;
  // Serials start at 1 and are not reused, so they tell a layer from a later one made at the same
  // address.
  serial_ = ++made;
  registry().insert(registry().begin(), this);
  Reset();
}

CQLXRenderLayer2::~CQLXRenderLayer2() {
  // Leaving the list comes first, so that a delete in all layers set off by the releases below no
  // longer reaches this one.
  std::erase(registry(), this);
  CQLXRenderLayer2::Shutdown();
  // Shutdown leaves the program tables alone; they are emptied here.
  programs_.clear();
  programSets_.clear();
}

// The list itself and not a copy: it changes as layers are made and destroyed, so a loop that may
// do either needs its own copy.
const std::vector<CQLXRenderLayer2*>& CQLXRenderLayer2::liveLayers() { return registry(); }

namespace {
CQLXRenderLayer2::TexturesDropped texturesDropped = nullptr;
}  // namespace

// There is one hook for the whole process; a later one replaces it and null turns it off.
void CQLXRenderLayer2::SetTexturesDroppedHook(TexturesDropped hook) { texturesDropped = hook; }

void CQLXRenderLayer2::DeleteShaderProgramEverywhere(uint32_t id) {
  if (id == 0) return;
  // Loops over a copy, since a layer made or destroyed during a delete would change the registry
  // and invalidate the iterators. Each layer is made current before its own delete runs.
  for (CQLXRenderLayer2* layer : std::vector(registry())) {
    layer->MakeCurrent();
    layer->DeleteShaderProgram(id);
  }
}

void CQLXRenderLayer2::DeleteShaderProgramSetEverywhere(uint32_t id) {
  if (id == 0) return;
  for (CQLXRenderLayer2* layer : std::vector(registry())) {
    layer->MakeCurrent();
    layer->DeleteShaderProgramSet(id);
  }
}

// The result is filled in either way; true means that the cached status is a failure.
bool CQLXRenderLayer2::NeedsStatus(QLXRESULT* result) const {
  *result = cache_.status;
  return qlxFailed(cache_.status);
}

// Life cycle.

QLXRESULT CQLXRenderLayer2::Initialize(void* nativeView, const QLXRenderLayerInit* init) {
  if (const QLXRESULT refused = BeginInitialize(nativeView, init); qlxFailed(refused)) return refused;
  // These limits are the ones already in the cache, so the assignment in InitializeState leaves
  // them as they are.
  return InitializeState(cache_.limits);
}

QLXRESULT CQLXRenderLayer2::BeginInitialize(void* nativeView, const QLXRenderLayerInit* init) {
  // Cleared first, so that a failure from an earlier attempt does not carry over into this one.
  // The settings below are stored before the window kind is checked, so a refused kind is in the
  // cache as well.
  cache_.status = qlx::kOk;
  if (!nativeView || !init) return qlx::kNullPointer;
  cache_.antiAliasing = init->antiAliasing;
  cache_.sampleCount = init->sampleCount;
  cache_.windowKind = init->windowKind;
  if (init->windowKind == 1) return qlx::kNoNameMap;  // the code this kind has always answered
  if (init->windowKind != 0 && init->windowKind != 2 && init->windowKind != 4) return qlx::kOutOfRange;
  if (init->windowKind == 4) {
    // Stored as top, left, bottom, right, the order in which SetViewport and HardwareViewport
    // index it.
    cache_.windowRect = {init->top, init->left, init->bottom, init->right};
    cache_.windowRectKnown = true;
  }
  return qlx::kOk;
}

// Until this has run, light indices are refused, since there are no light records, and material
// calls answer kNotInitialised. Running it again replaces the records with fresh ones.
QLXRESULT CQLXRenderLayer2::InitializeState(const RenderLayerLimits& limits) {
  cache_.limits = limits;
  material_ = makeRef<IRLMaterialData>();
  lights_.clear();
  for (int32_t i = 0; i < limits.maxLights; ++i) lights_.push_back(makeRef<IRLLightData>());
  textures_ = std::make_unique<RLObjectTable<IRLTextureObject>>();
  hardwareUnits_.clear();
  // At least one hardware unit record is made, even when the limits report none. Unit i starts out
  // reading coordinate set i.
  for (uint32_t i = 0; i < std::max<uint32_t>(limits.hardwareUnits, 1); ++i) {
    hardwareUnits_.push_back(makeRef<IRLTextureUnit>());
    hardwareUnits_.back()->coordinateSet = i;
  }
  for (uint32_t i = 0; i < units_.size(); ++i) {
    units_[i] = makeRef<IRLTextureUnit>();
    units_[i]->coordinateSet = i;
  }
  cache_.depthFormats[2] = cache_.depthFormats[3] = true;
  cache_.colorFormats[2] = cache_.colorFormats[4] = true;
  cache_.textureFormats.fill(true);
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::MakeCurrent() { return cache_.status; }
QLXRESULT CQLXRenderLayer2::RestoreSharedState() { return qlx::kOk; }

QLXRESULT CQLXRenderLayer2::Reset() {
  // Puts the whole cache back to its defaults, the status and the limits included. The records for
  // lights, textures and units are not part of it.
  cache_ = Cache{};
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::Shutdown() {
  material_.reset();
  lights_.clear();
  hardwareUnits_.clear();
  for (auto& unit : units_) unit.reset();
  // The table is emptied while textures_ still points to it, because a record's destructor may
  // come back to the table; only then is the table itself dropped.
  if (textures_) textures_->clear();
  textures_.reset();
  // Called after the textures are gone. A second Shutdown, such as the destructor's, finds no
  // records left but calls the hook again with the same serial.
  if (texturesDropped) texturesDropped(serial_);
  renderTargets_.clear();
  // The qualified name keeps to this class's own Reset, whatever a derived class does in its
  // version.
  return CQLXRenderLayer2::Reset();
}

// Switches.

QLXRESULT CQLXRenderLayer2::Enable(QLXFeature kind, uint32_t index) { return SetSwitch(kind, index, true); }
QLXRESULT CQLXRenderLayer2::Disable(QLXFeature kind, uint32_t index) { return SetSwitch(kind, index, false); }

// Some switches only pass through here: clip planes, polygon offset and colour writes are accepted
// without being stored. A kind not listed answers kFailed.
QLXRESULT CQLXRenderLayer2::SetSwitch(QLXFeature kind, uint32_t index, bool on) {
  QLX_NEEDS_STATUS
  switch (kind) {
    case QLXFeature::ClipPlane:
      // The index is checked only when a plane is turned on.
      if (on && index >= static_cast<uint32_t>(cache_.limits.maxClipPlanes)) return qlx::kOutOfRange;
      break;
    case QLXFeature::Light:
      if (!on) break;
      // Turning on one light turns on lighting as a whole; turning one off leaves lighting as it
      // is.
      cache_.lightingOn = true;
      if (index >= lights_.size()) return qlx::kOutOfRange;
      break;
    case QLXFeature::Lighting: cache_.lightingOn = on; break;
    case QLXFeature::TextureUnit:
      if (index >= units_.size()) return qlx::kOutOfRange;
      if (!units_[index]) return qlx::kNotInitialised;
      units_[index]->enabled = on;
      break;
    case QLXFeature::Fog: cache_.fogOn = on; break;
    case QLXFeature::DepthTest: cache_.depthWritesWanted = on; break;
    case QLXFeature::Culling: cache_.cullingOn = on; break;
    case QLXFeature::PolygonOffset: break;
    case QLXFeature::Transparency: cache_.transparencyOn = on; break;
    case QLXFeature::ProgramBlendingSuppressed: cache_.programBlendingSuppressed = on; break;
    case QLXFeature::ColorWrites: break;
    default: return qlx::kFailed;
  }
  return cache_.status;
}

uint32_t CQLXRenderLayer2::HonouredClearBits(uint32_t buffers) const {
  // Such a window keeps its background, so the colour bit is dropped: asked for colour and depth
  // on window kind 3, this answers depth alone. Off the window both bits stand, and bits other
  // than these two are dropped in either case.
  const bool keepsBackground =
      cache_.renderingToWindow && (cache_.windowKind == 3 || (cache_.windowFlag && cache_.windowKind != 0));
  return (keepsBackground ? 0 : buffers & kQlxColorBuffer) | (buffers & kQlxDepthBuffer);
}

QLXRESULT CQLXRenderLayer2::Clear(uint32_t) {
  QLX_NEEDS_STATUS
  return cache_.status;
}

// Drawing: what the core can check; the hardware draws.

QLXRESULT CQLXRenderLayer2::DrawLines(const QLXLineRecord* line) {
  if (!line) return qlx::kNullPointer;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::DrawMeshLines(QLXMeshInterleaved* mesh, const uint16_t* indices, uint32_t) {
  if (!mesh || !indices) return qlx::kNullPointer;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::DrawParticles(const QLXParticleDraw& particles) {
  if (!particles.positions || !particles.sizes || !particles.colors) return qlx::kNullPointer;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::DrawPolygons(QLXMeshInterleaved* mesh) {
  if (!mesh) return qlx::kNullPointer;
  return cache_.status;
}

// A sphere from the primitive generator, around in `resolutionA` steps and from pole to pole in `resolutionB`, drawn
// as lines.
QLXRESULT CQLXRenderLayer2::DrawSphere(int32_t resolutionA, int32_t resolutionB, float radius) {
  if (resolutionA < 1 || resolutionB < 1) return qlx::kOutOfRange;
  const auto generator = makeRef<CQLXPrimitiveGenerator>();
  // Declared before the sphere that points to it, so that the factory outlives the sphere.
  QLXMeshInterleavedFactory factory;
  CQLXSpherePrimitive sphere;
  sphere.meshFactory = &factory;
  sphere.radius = radius;
  sphere.sweepSegments = static_cast<uint32_t>(resolutionA);
  sphere.profileSegments = static_cast<uint32_t>(resolutionB);
  sphere.startAngle = 0;
  sphere.endAngle = 6.28318548F;
  sphere.startLatitude = 0;
  sphere.endLatitude = 3.14159274F;
  if (qlxFailed(generator->Generate(&sphere))) return qlx::kOk;
  // The caller's polygon mode is saved here and put back after the loop.
  uint32_t mode = cache_.polygonMode;
  SetPolygonMode(gl_enum::kLine);
  for (QLXMesh* mesh : sphere.meshSlots) {
    void* interleaved = nullptr;
    // A slot may be empty or hold a mesh without an interleaved form; both are passed over.
    if (mesh && qlxSucceeded(mesh->QueryImplementation(QLXMesh::kInterleavedId, &interleaved))) {
      DrawSphereMesh(static_cast<QLXMeshInterleaved*>(interleaved));
    }
  }
  SetPolygonMode(mode);
  return qlx::kOk;
}

// Fixed-function state.

QLXRESULT CQLXRenderLayer2::SetOpaqueBlock(const std::array<uint8_t, 16>* block) {
  if (!block) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  cache_.opaqueBlock = *block;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetOpaqueMask(uint32_t mask) {
  cache_.opaqueMask = mask;
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::SetClearValue(uint32_t buffer, const float* value) {
  QLX_NEEDS_STATUS
  if (!value) return qlx::kNullPointer;
  // Takes exactly one buffer per call: depth reads one float from value, colour reads four, and
  // the two bits together are refused.
  if (buffer == kQlxDepthBuffer) {
    cache_.clearDepth = value[0];
  } else if (buffer == kQlxColorBuffer) {
    cache_.clearColor = {value[0], value[1], value[2], value[3]};
    if (cache_.firstClearColorPending) {
      // The first clear colour clears the buffer at once, after it has been cached so that Clear
      // can use it. The flag is dropped even when that clear fails, so it happens once.
      const QLXRESULT cleared = Clear(kQlxColorBuffer);
      cache_.firstClearColorPending = false;
      return cleared;
    }
  } else {
    return qlx::kFailed;
  }
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetClipFar(float value) {
  QLX_NEEDS_STATUS
  cache_.farClip = value;
  return RebuildProjection();
}

QLXRESULT CQLXRenderLayer2::SetClipNear(float value) {
  QLX_NEEDS_STATUS
  cache_.nearClip = value;
  return RebuildProjection();
}

// Setting both planes at once needs one rebuild and avoids a mixed state: going from 1 and 10 to
// 20 and 100 with SetClipNear first would build a projection with near 20 and far 10.
QLXRESULT CQLXRenderLayer2::SetClipNearFar(float nearClip, float farClip) {
  QLX_NEEDS_STATUS
  if (nearClip == cache_.nearClip && farClip == cache_.farClip) return cache_.status;
  cache_.nearClip = nearClip;
  cache_.farClip = farClip;
  return RebuildProjection();
}

QLXRESULT CQLXRenderLayer2::SetCullMode(uint32_t face) {
  QLX_NEEDS_STATUS
  cache_.cullMode = face;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetCurrentColor(const std::array<float, 4>* color) {
  if (!color) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  cache_.currentColor = *color;
  // An alpha outside 0 to 1 becomes 1 and is not clamped, so -0.5 gives 1 as well. The test is
  // negated so that a NaN, which fails every comparison, also gives 1.
  if (!(cache_.currentColor[3] >= 0 && cache_.currentColor[3] <= 1)) cache_.currentColor[3] = 1;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetDepthMode(uint32_t function) {
  QLX_NEEDS_STATUS
  cache_.depthFunction = function;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetProjection(float fieldOfViewDegrees) {
  QLX_NEEDS_STATUS
  cache_.fieldOfView = fieldOfViewDegrees * kQlxDegreesToRadians;
  return RebuildProjection();
}

QLXRESULT CQLXRenderLayer2::SetProjectionMode(uint32_t mode) {
  QLX_NEEDS_STATUS
  if (mode > 1) return qlx::kOutOfRange;
  cache_.projectionMode = mode;
  return RebuildProjection();
}

QLXRESULT CQLXRenderLayer2::SetOrthoHeight(float height) {
  QLX_NEEDS_STATUS
  cache_.orthoHeight = height;
  return RebuildProjection();
}

QLXRESULT CQLXRenderLayer2::SetFogAttributes(const std::array<float, 4>* color, uint32_t nicest, float start, float end,
                                             float density) {
  if (!color) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  cache_.fogColor = {(*color)[0], (*color)[1], (*color)[2]};
  cache_.fogStart = start;
  cache_.fogEnd = end;
  cache_.fogDensity = density;
  cache_.nicestFog = nicest != 0;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetFogMode(uint32_t mode) {
  QLX_NEEDS_STATUS
  if (mode != gl_enum::kExp && mode != gl_enum::kExp2 && mode != gl_enum::kLinear) return qlx::kFailed;
  cache_.fogMode = mode;
  return cache_.status;
}

// An unknown order is kept although refused, so that repeating it answers the status.
QLXRESULT CQLXRenderLayer2::SetFrontWindingOrder(uint32_t order) {
  QLX_NEEDS_STATUS
  if (order == cache_.frontWinding) return cache_.status;
  cache_.frontWinding = order;
  if (order != gl_enum::kClockwise && order != gl_enum::kCounterClockwise) return qlx::kFailed;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetGlobalAmbient(const std::array<float, 4>* color) {
  if (!color) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  cache_.globalAmbient = Clamped({(*color)[0], (*color)[1], (*color)[2], cache_.globalAmbient[3]});
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetLineSmooth(uint32_t on) {
  cache_.lineSmooth = on != 0;
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::SetLineThickness(float width) {
  cache_.lineWidth = width;
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::SetPixelAspectRatio(float ratio) {
  // A ratio of 0 is ignored, since it would give the projection no width to divide by. A new ratio
  // takes effect in ViewportArithmetic, at the next SetViewport.
  if (ratio != 0) cache_.pixelAspectRatio = ratio;
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::SetPolygonMode(uint32_t mode) {
  QLX_NEEDS_STATUS
  cache_.polygonMode = mode;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetPolygonOffset(float, float) { return cache_.status; }

QLXRESULT CQLXRenderLayer2::SetShadeModel(uint32_t model) {
  QLX_NEEDS_STATUS
  if (model > 1) return qlx::kNotSupported;
  cache_.shadeModel = model;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetBlendFunction(uint32_t source, uint32_t destination) {
  cache_.blendFunction = {source, destination};
  return qlx::kOk;
}

// Sets the factors for particles, apart from those of SetBlendFunction: 0 replaces, 1 adds, 2
// multiplies by what is there, and other modes blend by source alpha.
QLXRESULT CQLXRenderLayer2::SetBlendMode(uint32_t mode) {
  switch (mode) {
    case 0: cache_.particleBlend = {gl_enum::kOne, gl_enum::kZero}; break;
    case 1: cache_.particleBlend = {gl_enum::kOne, gl_enum::kOne}; break;
    case 2: cache_.particleBlend = {gl_enum::kZero, gl_enum::kSourceColor}; break;
    default: cache_.particleBlend = {gl_enum::kSourceAlpha, gl_enum::kOneMinusSourceAlpha}; break;
  }
  return qlx::kOk;
}

// Lights and materials. Colours are clamped to the clamp range, in effect 0 to 1.

std::array<float, 4> CQLXRenderLayer2::Clamped(const std::array<float, 4>& color) const {
  std::array<float, 4> clamped;
  // With a range of 0 to 1, a component of 1.5 becomes 1 and one of -0.25 becomes 0.
  for (size_t i = 0; i < 4; ++i) clamped[i] = std::max(std::min(color[i], cache_.clampMax[i]), cache_.clampMin[i]);
  return clamped;
}

QLXRESULT CQLXRenderLayer2::CheckLight(uint32_t light) const {
  // Guards the lights_ lookups in the setters. Before InitializeState and after Shutdown the list
  // is empty, so every index is refused.
  return light < lights_.size() ? qlx::kOk : qlx::kOutOfRange;
}

QLXRESULT CQLXRenderLayer2::SetLightColor(uint32_t light, uint32_t which, const std::array<float, 4>* color) {
  QLX_NEEDS_STATUS
  if (!color) return qlx::kNullPointer;
  if (const QLXRESULT refused = CheckLight(light)) return refused;
  IRLLightData& data = *lights_[light];
  switch (which) {
    case gl_enum::kAmbient: data.ambient = Clamped(*color); break;
    case gl_enum::kDiffuse: data.diffuse = Clamped(*color); break;
    case gl_enum::kSpecular: data.specular = Clamped(*color); break;
    // An unknown colour kind is ignored and answers the status, whereas SetMaterial refuses one.
    default: break;
  }
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetLightPosition(uint32_t light, const std::array<float, 4>* position) {
  if (!position) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  if (const QLXRESULT refused = CheckLight(light)) return refused;
  lights_[light]->position = {(*position)[0], (*position)[1], (*position)[2]};
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetLightDirection(uint32_t light, const std::array<float, 3>* direction) {
  if (!direction) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  if (const QLXRESULT refused = CheckLight(light)) return refused;
  lights_[light]->direction = *direction;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetLightType(uint32_t light, int32_t type) {
  QLX_NEEDS_STATUS
  if (const QLXRESULT refused = CheckLight(light)) return refused;
  lights_[light]->type = type;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetLightAttribute(uint32_t light, uint32_t attribute, const float* value) {
  if (!value) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  if (const QLXRESULT refused = CheckLight(light)) return refused;
  IRLLightData& data = *lights_[light];
  switch (attribute) {
    case gl_enum::kSpotExponent:
      // The value serves only as a switch: anything but 0 asks for a falloff, whose exponent is
      // worked out from the cutoff. Without a falloff the exponent is 0, an even strength across
      // the cone.
      data.spotFalloff = *value != 0;
      data.spotExponent = 0;
      if (data.spotFalloff) {
        // The edge of the cone gets 4 % of the centre's strength. The hardware takes exponents up to 128, which a
        // narrow cone would pass; a cone of 0 degrees is as narrow as it gets.
        const double logCosine = std::log10(static_cast<double>(data.cosineOfCutoff));
        // Solves cosine^exponent = 0.04. A cutoff of 60 degrees has cosine 0.5 and gives about
        // 4.64; 10 degrees gives about 210, which is cut to 128. At 0 degrees the logarithm is 0
        // and the quotient minus infinity, which the clamp would turn into 0, so 128 is set
        // directly. Cosines up to 0.01 take exponent 1, which keeps the logarithm of zero or less
        // out of the result.
        double exponent = data.cosineOfCutoff > 0.01F ? std::log10(0.04) / logCosine : 1.0;
        if (data.cosineOfCutoff > 0.01F && logCosine >= 0) exponent = 128;
        data.spotExponent = static_cast<float>(std::clamp(exponent, 0.0, 128.0));
      }
      return cache_.status;
    case gl_enum::kSpotCutoff: {
      // Negated so that a NaN is refused too.
      if (!(*value >= 0 && *value <= 90)) return qlx::kOutOfRange;
      data.spotCutoff = *value;
      data.cosineOfCutoff = std::cos(*value * kQlxDegreesToRadians);
      const float falloff = data.spotFalloff ? 1.0F : 0.0F;
      // The exponent depends on the cutoff, so it is worked out again here; cutoff and falloff can
      // therefore be set in either order.
      return SetLightAttribute(light, gl_enum::kSpotExponent, &falloff);
    }
    case gl_enum::kConstantAttenuation: data.constantAttenuation = *value; return cache_.status;
    case gl_enum::kLinearAttenuation: data.linearAttenuation = *value; return cache_.status;
    case gl_enum::kQuadraticAttenuation: data.quadraticAttenuation = *value; return cache_.status;
    default: return qlx::kNotSupported;
  }
}

QLXRESULT CQLXRenderLayer2::SetMaterial(uint32_t which, const std::array<float, 4>* color) {
  if (!color) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  if (!material_) return qlx::kNotInitialised;
  switch (which) {
    case gl_enum::kAmbient: material_->ambient = Clamped(*color); break;
    case gl_enum::kDiffuse: material_->diffuse = Clamped(*color); break;
    case gl_enum::kSpecular: material_->specular = Clamped(*color); break;
    case gl_enum::kEmission: material_->emission = Clamped(*color); break;
    default: return qlx::kOutOfRange;
  }
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetMaterialShine(float shininess) {
  QLX_NEEDS_STATUS
  if (!material_) return qlx::kNotInitialised;
  material_->shininess = shininess;
  return cache_.status;
}

// Matrices, the viewport and the projection.

QLXRESULT CQLXRenderLayer2::SetModelMatrix(const QLXMatrix4x4* matrix) {
  return ChangeModelView(cache_.model, cache_.modelDeterminant, matrix);
}

QLXRESULT CQLXRenderLayer2::SetViewMatrix(const QLXMatrix4x4* matrix) {
  return ChangeModelView(cache_.view, cache_.viewDeterminant, matrix);
}

// A matrix equal bit for bit to the cached one changes nothing and reaches no hardware.
QLXRESULT CQLXRenderLayer2::ChangeModelView(QLXMatrix4x4& cached, float& determinant, const QLXMatrix4x4* matrix) {
  QLX_NEEDS_STATUS
  if (!matrix) return qlx::kNullPointer;
  if (sameBits(*matrix, cached)) return cache_.status;
  // The reference is to the cached model or view matrix, so both setters share this path. The
  // products below must follow in this order, since projectionModelView is built from modelView.
  cached = *matrix;
  determinant = matrix->Determinant3x3();
  cache_.modelView = cache_.view * cache_.model;
  cache_.projectionModelView = cache_.projection * cache_.modelView;
  ModelViewChanged(NormalsNeedNormalizing());
  return cache_.status;
}

bool CQLXRenderLayer2::NormalsNeedNormalizing() const {
  // Model and view that together keep volume give 1 and need nothing; a model scaled by 2 gives 8,
  // and a mirror gives -1, so both need it. Floats next to 1 lie about 6e-8 away, so the tiny
  // tolerance in effect asks for exactly 1.
  return std::fabs(cache_.modelDeterminant * cache_.viewDeterminant - 1) > 1e-36F;
}

QLXRESULT CQLXRenderLayer2::SetLastViewMatrix(const QLXMatrix4x4* matrix) {
  QLX_NEEDS_STATUS
  if (!matrix) return qlx::kNullPointer;
  cache_.lastView = *matrix;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetAuxiliaryMatrix(const QLXMatrix4x4* matrix) {
  QLX_NEEDS_STATUS
  if (!matrix) return qlx::kNullPointer;
  cache_.auxiliary = *matrix;
  return cache_.status;
}

// Only stores the area; SetViewport applies it the next time it is called.
QLXRESULT CQLXRenderLayer2::SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height, bool windowFlag) {
  cache_.windowFlag = windowFlag;
  cache_.windowArea = {x, y, width, height};
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  QLX_NEEDS_STATUS
  const int32_t oldWidth = cache_.deviceArea.width;
  const int32_t oldHeight = cache_.deviceArea.height;
  const auto& rect = cache_.windowRect;  // top, left, bottom, right
  if (cache_.renderingToWindow && (cache_.windowKind == 3 || cache_.windowKind == 4) && cache_.windowRectKnown) {
    cache_.deviceArea = {rect[1], rect[0], rect[3] - rect[1], rect[2] - rect[0]};
  } else {
    // Off the window the area is the target's, as switching to it or a window rectangle gave it: a viewport made
    // the area itself would lie at the area's origin and be cut to its own size less its offset.
    cache_.deviceArea = cache_.windowArea;
  }
  // Refuses a viewport that lies wholly outside the window area. One that just touches an edge
  // passes: in an area 640 wide, x = 640 is accepted with nothing visible and 641 is refused.
  if (x + width < 0 || cache_.windowArea.width < x || y + height < 0 || cache_.windowArea.height < y) {
    return qlx::kOutOfRange;
  }
  if (const QLXRESULT refused = ViewportArithmetic(x, y, width, height); qlxFailed(refused)) return refused;
  ViewportPlaced(HardwareViewport());
  const QLXRESULT rebuilt = RebuildProjection();
  if (qlxSucceeded(rebuilt) && (cache_.deviceArea.width != oldWidth || cache_.deviceArea.height != oldHeight)) {
    return Clear(kQlxColorBuffer | kQlxDepthBuffer);
  }
  return rebuilt;
}

QLXRESULT CQLXRenderLayer2::ViewportArithmetic(int32_t x, int32_t y, int32_t width, int32_t height) {
  cache_.requestedViewport = {x, y, width, height};
  // A reference, so the device area in the cache is itself cut to the window area. Moving its left
  // or top edge in takes the same amount off its size, which leaves the far edge where it was.
  QLXRect& d = cache_.deviceArea;
  const QLXRect& w = cache_.windowArea;
  if (d.x < w.x) {
    d.width += d.x - w.x;
    d.x = w.x;
  }
  if (d.y < w.y) {
    d.height += d.y - w.y;
    d.y = w.y;
  }
  if (w.x + w.width < d.x + d.width) d.width = w.x + w.width - d.x;
  if (w.y + w.height < d.y + d.height) d.height = w.y + w.height - d.y;
  cache_.clippedDeviceArea = d;
  // Moves the viewport from window-area to device-area coordinates. With both areas 640 by 480 at
  // the origin, a request of x -100, y 0, 400 by 300 stays so unclipped and becomes x 0, 300 by
  // 300 clipped. RebuildProjection needs both.
  cache_.unclippedViewport = cache_.clippedViewport = {w.x + x - d.x, w.y + y - d.y, width, height};
  QLXRect& c = cache_.clippedViewport;
  if (c.x < 0) {
    c.width += c.x;
    c.x = 0;
  }
  if (c.y < 0) {
    c.height += c.y;
    c.y = 0;
  }
  if (d.width < c.x + c.width) c.width = d.width - c.x;
  if (d.height < c.y + c.height) c.height = d.height - c.y;
  // A clipped viewport of size 0 is let through; a negative size means that nothing overlaps. The
  // device area itself must not be empty.
  if (d.width <= 0 || d.height <= 0 || c.height < 0 || c.width < 0) return qlx::kOutOfRange;
  // An empty viewport keeps the aspect ratio, and with it the projection, that it had.
  if (width > 0 && height > 0) {
    // Taken from the requested size and not the clipped one, so the picture keeps its proportions
    // when part of it is cut off.
    cache_.aspectRatio = static_cast<float>(width) * cache_.pixelAspectRatio / static_cast<float>(height);
  }
  return qlx::kOk;
}

// Turns y around so that it counts from the bottom edge. In the example of ViewportArithmetic, y
// becomes 480 - 300 - 0 = 180. Window kinds 3 and 4 measure from the bottom of the whole window
// and add the device area's offset.
QLXRect CQLXRenderLayer2::HardwareViewport() const {
  const QLXRect& d = cache_.deviceArea;
  const QLXRect& c = cache_.clippedViewport;
  if ((cache_.windowKind == 3 || cache_.windowKind == 4) && cache_.renderingToWindow) {
    const int32_t windowHeight = cache_.windowRect[2] - cache_.windowRect[0];
    return {d.x + c.x, windowHeight - d.y - c.y - c.height, c.width, c.height};
  }
  return {c.x, d.height - c.height - c.y, c.width, c.height};
}

QLXRESULT CQLXRenderLayer2::RebuildProjection() {
  const QLXRect& u = cache_.unclippedViewport;
  const QLXRect& c = cache_.clippedViewport;
  // An empty viewport would mean dividing by zero below, so the last projection stays.
  if (u.width <= 0 || u.height <= 0) return cache_.status;
  // In double precision, so that a far plane at the largest float stays finite.
  const double n = cache_.nearClip, f = cache_.farClip, a = cache_.aspectRatio;
  // Half the height of the view: for perspective at the near plane, for orthographic half of
  // orthoHeight at any depth.
  const double h = cache_.projectionMode == 1 ? cache_.orthoHeight / 2.0 : n * std::tan(cache_.fieldOfView / 2.0);
  const double w = h * a;
  // The full view, from -w to w, belongs to the unclipped viewport, and only the clipped part of
  // it is projected. For the clipped example, left is 2w * 100 / 400 - w = -w/2 and right is -w/2
  // + 2w * 300 / 400 = w, so the visible part is neither squeezed nor shifted.
  const double left = 2 * w * (c.x - u.x) / u.width - w;
  const double right = left + 2 * w * c.width / u.width;
  const double top = h - 2 * h * (c.y - u.y) / u.height;
  const double bottom = top - 2 * h * c.height / u.height;
  QLXMatrix4x4 p;
  if (cache_.projectionMode == 1) {
    p[0] = static_cast<float>(2 / (right - left));
    p[5] = static_cast<float>(2 / (top - bottom));
    p[10] = static_cast<float>(-2 / (f - n));
    p[12] = static_cast<float>(-(right + left) / (right - left));
    p[13] = static_cast<float>(-(top + bottom) / (top - bottom));
    p[14] = static_cast<float>(-(f + n) / (f - n));
  } else {
    p[0] = static_cast<float>(2 * n / (right - left));
    p[5] = static_cast<float>(2 * n / (top - bottom));
    p[8] = static_cast<float>((right + left) / (right - left));
    p[9] = static_cast<float>((top + bottom) / (top - bottom));
    p[10] = static_cast<float>(-(f + n) / (f - n));
    // With p[15] at 0 this makes the resulting w equal to -z, the distance in front of the eye, by
    // which the hardware divides. Depth then runs from -1 at the near plane to 1 at the far one,
    // as it does in the orthographic case.
    p[11] = -1;
    p[14] = static_cast<float>(-2 * f * n / (f - n));
    p[15] = 0;
  }
  cache_.projection = p;
  // ChangeModelView keeps this product up to date for the other two matrices; here the projection
  // has changed, and the product must be current before ProjectionChanged runs.
  cache_.projectionModelView = cache_.projection * cache_.modelView;
  ProjectionChanged();
  return cache_.status;
}

}  // namespace ruvi
