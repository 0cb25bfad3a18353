#include "3d/render/layer/render_layer_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "3d/geometry/primitives/primitive_shape.h"
#include "3d/mesh/interleaved/mesh.h"

namespace ruvi {
namespace {

constexpr uint32_t kAllOnes = 0xFFFFFFFF;
constexpr float kDegreesToRadians = 0.017453292F;
constexpr uint32_t kVertexProfile = 5;
constexpr uint32_t kFragmentProfile = 12;
constexpr uint32_t kCompressed4 = 6;
constexpr uint32_t kCompressed2 = 7;
constexpr uint32_t kDefaultFormat = 9;

std::vector<CQLXRenderLayer2*>& registry() {
  static auto* const layers = new std::vector<CQLXRenderLayer2*>;
  return *layers;
}

uint32_t lowWord(QLXRenderTargetId id) { return static_cast<uint32_t>(id); }
uint32_t highWord(QLXRenderTargetId id) { return static_cast<uint32_t>(id >> 32); }

bool sameBits(const QLXMatrix4x4& a, const QLXMatrix4x4& b) { return std::memcmp(&a.m, &b.m, sizeof a.m) == 0; }

bool is16Bit(uint32_t format) { return format >= 2 && format <= 5; }

// A value from the state cache, answered as the layer's queries answer: a null `out` refused, the status of a
// layer that failed, else the value with the status.
template <class T>
QLXRESULT answerCached(QLXRESULT status, T* out, const std::type_identity_t<T>& value) {
  if (!out) return qlx::kNullPointer;
  if (qlxFailed(status)) return status;
  *out = value;
  return status;
}

// A setting kept for the colour and the depth buffer apart; another buffer is out of range.
template <class T>
QLXRESULT answerForBuffer(QLXRESULT status, uint32_t buffer, T* out, const std::type_identity_t<T>& color,
                          const std::type_identity_t<T>& depth) {
  if (out && qlxSucceeded(status) && buffer != kQlxColorBuffer && buffer != kQlxDepthBuffer) return qlx::kOutOfRange;
  return answerCached(status, out, buffer == kQlxColorBuffer ? color : depth);
}

}  // namespace

uint32_t IRLShaderProgramObject::AddProgramSet(uint32_t id) {
  const auto found = std::find(programSetIds.begin(), programSetIds.end(), id);
  if (found != programSetIds.end()) return static_cast<uint32_t>(found - programSetIds.begin());
  programSetIds.push_back(id);
  return static_cast<uint32_t>(programSetIds.size() - 1);
}

CQLXRenderLayer2::CQLXRenderLayer2() : textureIds_(CQLXTextureIdManager::Get()) {
  registry().insert(registry().begin(), this);
  Reset();
}

CQLXRenderLayer2::~CQLXRenderLayer2() {
  std::erase(registry(), this);
  CQLXRenderLayer2::Shutdown();
  programs_.clear();
  programSets_.clear();
}

const std::vector<CQLXRenderLayer2*>& CQLXRenderLayer2::liveLayers() { return registry(); }

void CQLXRenderLayer2::DeleteTextureEverywhere(uint32_t textureId) {
  if (textureId == 0) return;
  for (CQLXRenderLayer2* layer : std::vector(registry())) layer->DeleteTexture(textureId);
}

void CQLXRenderLayer2::DeleteShaderProgramEverywhere(uint32_t id) {
  if (id == 0) return;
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

bool CQLXRenderLayer2::NeedsStatus(QLXRESULT* result) const {
  *result = cache_.status;
  return qlxFailed(cache_.status);
}

#define QLX_NEEDS_STATUS                          \
  if (QLXRESULT refusal; NeedsStatus(&refusal)) { \
    return refusal;                               \
  }

// Life cycle.

QLXRESULT CQLXRenderLayer2::Initialize(void* nativeView, const QLXRenderLayerInit* init) {
  if (const QLXRESULT refused = BeginInitialize(nativeView, init); qlxFailed(refused)) return refused;
  return InitializeState(cache_.limits);
}

QLXRESULT CQLXRenderLayer2::BeginInitialize(void* nativeView, const QLXRenderLayerInit* init) {
  cache_.status = qlx::kOk;
  if (!nativeView || !init) return qlx::kNullPointer;
  cache_.antiAliasing = init->antiAliasing;
  cache_.sampleCount = init->sampleCount;
  cache_.windowKind = init->windowKind;
  if (init->windowKind == 1) return qlx::kNoNameMap;  // the code this kind has always answered
  if (init->windowKind != 0 && init->windowKind != 2 && init->windowKind != 4) return qlx::kOutOfRange;
  if (init->windowKind == 4) {
    cache_.windowRect = {init->top, init->left, init->bottom, init->right};
    cache_.windowRectKnown = true;
  }
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::InitializeState(const RenderLayerLimits& limits) {
  cache_.limits = limits;
  material_ = makeRef<IRLMaterialData>();
  lights_.clear();
  for (int32_t i = 0; i < limits.maxLights; ++i) lights_.push_back(makeRef<IRLLightData>());
  textures_ = std::make_unique<RLObjectTable<IRLTextureObject>>();
  hardwareUnits_.clear();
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
  cache_ = Cache{};
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::Shutdown() {
  material_.reset();
  lights_.clear();
  hardwareUnits_.clear();
  for (auto& unit : units_) unit.reset();
  if (textures_) textures_->clear();
  textures_.reset();
  renderTargets_.clear();
  return CQLXRenderLayer2::Reset();
}

// Switches.

QLXRESULT CQLXRenderLayer2::Enable(QLXFeature kind, uint32_t index) { return SetSwitch(kind, index, true); }
QLXRESULT CQLXRenderLayer2::Disable(QLXFeature kind, uint32_t index) { return SetSwitch(kind, index, false); }

QLXRESULT CQLXRenderLayer2::SetSwitch(QLXFeature kind, uint32_t index, bool on) {
  QLX_NEEDS_STATUS
  switch (kind) {
    case QLXFeature::ClipPlane:
      if (on && index >= static_cast<uint32_t>(cache_.limits.maxClipPlanes)) return qlx::kOutOfRange;
      break;
    case QLXFeature::Light:
      if (!on) break;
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
// as lines where the hardware has a line mode.
QLXRESULT CQLXRenderLayer2::DrawSphere(int32_t resolutionA, int32_t resolutionB, float radius) {
  if (resolutionA < 1 || resolutionB < 1) return qlx::kOutOfRange;
  const auto generator = makeRef<CQLXPrimitiveGenerator>();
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
  uint32_t mode = cache_.polygonMode;
  SetPolygonMode(gl_enum::kLine);
  for (QLXMesh* mesh : sphere.meshSlots) {
    void* interleaved = nullptr;
    if (mesh && qlxSucceeded(mesh->QueryImplementation(QLXMesh::kInterleavedId, &interleaved))) {
      DrawPolygons(static_cast<QLXMeshInterleaved*>(interleaved));
    }
  }
  SetPolygonMode(mode);
  return qlx::kOk;
}

// Queries.

QLXRESULT CQLXRenderLayer2::GetOpaqueBlock(std::array<uint8_t, 16>* out) {
  return answerCached(cache_.status, out, cache_.opaqueBlock);
}

QLXRESULT CQLXRenderLayer2::GetCullMode(uint32_t* out) { return answerCached(cache_.status, out, cache_.cullMode); }

QLXRESULT CQLXRenderLayer2::GetSupportedBufferFormats(uint32_t buffer, std::array<bool, 5>* out) {
  return answerForBuffer(cache_.status, buffer, out, cache_.colorFormats, cache_.depthFormats);
}

QLXRESULT CQLXRenderLayer2::GetBufferFormat(uint32_t buffer, int32_t* out) {
  return answerForBuffer(cache_.status, buffer, out, cache_.colorFormat, cache_.depthFormat);
}

QLXRESULT CQLXRenderLayer2::GetDepthMode(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = cache_.depthFunction;
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::GetFocalLength(float* out) {
  return answerCached(cache_.status, out,
                      static_cast<float>(static_cast<float>(cache_.requestedViewport.height) * 0.5F /
                                         std::tan(static_cast<double>(cache_.fieldOfView * 0.5F))));
}

QLXRESULT CQLXRenderLayer2::GetGlobalAmbient(std::array<float, 3>* out) {
  return answerCached(cache_.status, out, {cache_.globalAmbient[0], cache_.globalAmbient[1], cache_.globalAmbient[2]});
}

QLXRESULT CQLXRenderLayer2::GetCapability(QLXCapability kind, QLXCapabilityValue* out) {
  if (!out) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  switch (kind) {
    case QLXCapability::RendererText: *out = cache_.renderer; break;
    case QLXCapability::VendorText: *out = cache_.vendor; break;
    case QLXCapability::VersionText: *out = cache_.version; break;
    case QLXCapability::TextureUnits: *out = static_cast<int32_t>(hardwareUnits_.size()); break;
    case QLXCapability::MaxTextureWidth:
    case QLXCapability::MaxTextureHeight: *out = cache_.limits.maxTextureSize; break;
    case QLXCapability::CapabilitySix: *out = static_cast<int32_t>(cache_.capabilitySix); break;
    case QLXCapability::Seven:
    case QLXCapability::Ten: *out = cache_.multisampleExtension; break;
    case QLXCapability::Eight:
    case QLXCapability::Eleven: *out = cache_.antiAliasing; break;
    case QLXCapability::Nine: *out = static_cast<int32_t>(cache_.sampleCount); break;
    case QLXCapability::Twelve: *out = cache_.renderTexturesAvailable; break;
    case QLXCapability::Thirteen: *out = false; break;
    case QLXCapability::ShaderSupport: *out = cache_.vertexPrograms && cache_.fragmentPrograms; break;
    default: return qlx::kNotSupported;
  }
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::GetLimit(uint32_t kind, int32_t* out) {
  if (!out) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  switch (kind) {
    case 0: *out = cache_.limits.maxClipPlanes; break;
    case 1: *out = cache_.limits.maxLights; break;
    case 3: *out = 0; break;  // a limit that no realisation sets
    default: return qlx::kNotSupported;
  }
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::GetModelMatrix(QLXMatrix4x4* out) { return answerCached(cache_.status, out, cache_.model); }

QLXRESULT CQLXRenderLayer2::GetPolygonMode(uint32_t* out) {
  return answerCached(cache_.status, out, cache_.polygonMode);
}

// No renderer is found by feature.
QLXRESULT CQLXRenderLayer2::IsFeatureAvailable(bool* out) {
  if (!out) return qlx::kNullPointer;
  *out = false;
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::GetSupportedTextureFormats(std::array<bool, 8>* out) {
  return answerCached(cache_.status, out, cache_.textureFormats);
}

QLXRESULT CQLXRenderLayer2::GetFrustumPlaneNormals(std::array<QLXVector3, 4>* out) {
  QLX_NEEDS_STATUS
  if (!out) return qlx::kNullPointer;
  const QLXMatrix4x4& p = cache_.projection;
  if (cache_.projectionMode == 1) {
    cache_.frustumNormals = {QLXVector3{0, -1, 0}, QLXVector3{0, 1, 0}, QLXVector3{1, 0, 0}, QLXVector3{-1, 0, 0}};
  } else {
    const float n = cache_.nearClip;
    const float a = p[0] != 0 ? n / p[0] : p[0];
    const float b = p[5] != 0 ? n / p[5] : p[5];
    const float cx = a * p[8], cy = b * p[9];
    const QLXVector3 topLeft = QLXVector3{cx - a, cy + b, -n}.normalized();
    const QLXVector3 topRight = QLXVector3{cx + a, cy + b, -n}.normalized();
    const QLXVector3 bottomLeft = QLXVector3{cx - a, cy - b, -n}.normalized();
    const QLXVector3 bottomRight = QLXVector3{cx + a, cy - b, -n}.normalized();
    cache_.frustumNormals = {bottomLeft.cross(bottomRight).normalized(), topRight.cross(topLeft).normalized(),
                             bottomRight.cross(topRight).normalized(), topLeft.cross(bottomLeft).normalized()};
  }
  *out = cache_.frustumNormals;
  return cache_.status;
}

// The render device asks, and copes with the refusal.
QLXRESULT CQLXRenderLayer2::GetViewport(int32_t*, int32_t*, int32_t*, int32_t*) { return qlx::kNotSupported; }

QLXRESULT CQLXRenderLayer2::GetMatrix(QLXMatrixKind kind, QLXMatrix4x4* out) {
  if (!out) return qlx::kNullPointer;
  switch (kind) {
    case QLXMatrixKind::Model: *out = cache_.model; break;
    case QLXMatrixKind::View: *out = cache_.view; break;
    case QLXMatrixKind::Projection: *out = cache_.projection; break;
    case QLXMatrixKind::Auxiliary: *out = cache_.auxiliary; break;
    case QLXMatrixKind::LastView: *out = cache_.lastView; break;
    default: break;
  }
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::GetClipFar(float* out) {
  if (!out) return qlx::kNullPointer;
  *out = cache_.farClip;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::GetClipNear(float* out) {
  if (!out) return qlx::kNullPointer;
  *out = cache_.nearClip;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::GetBlendFunction(uint32_t* source, uint32_t* destination) {
  if (source) *source = cache_.blendFunction[0];
  if (destination) *destination = cache_.blendFunction[1];
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::GetDeviceInfo(void* out) { return out ? cache_.status : qlx::kNullPointer; }

QLXRESULT CQLXRenderLayer2::ProjectPoint(const QLXVector3* point, std::array<float, 2>* out) {
  if (!point || !out) return qlx::kNullPointer;
  QLXVector3 withDepth;
  const QLXRESULT result = ProjectPointWithDepth(point, &withDepth);
  if (qlxSucceeded(result)) *out = {withDepth.x, withDepth.y};
  return result;
}

QLXRESULT CQLXRenderLayer2::ProjectPointWithDepth(const QLXVector3* point, QLXVector3* out) {
  if (!point || !out) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  const QLXMatrix4x4& m = cache_.projectionModelView;
  const QLXVector3& p = *point;
  const float x = m[12] + p.x * m[0] + p.y * m[4] + p.z * m[8];
  const float y = m[13] + p.x * m[1] + p.y * m[5] + p.z * m[9];
  const float z = m[14] + p.x * m[2] + p.y * m[6] + p.z * m[10];
  const float w = m[15] + p.x * m[3] + p.y * m[7] + p.z * m[11];
  *out = {(x / w + 1) * 0.5F, (y / w + 1) * 0.5F, (z / w + 1) * 0.5F};
  return cache_.status;
}

bool CQLXRenderLayer2::ExceedsMaxTextureHeight(int32_t height) { return cache_.limits.maxTextureSize < height; }
bool CQLXRenderLayer2::ExceedsMaxTextureWidth(int32_t width) { return cache_.limits.maxTextureSize < width; }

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
  if (buffer == kQlxDepthBuffer) {
    cache_.clearDepth = value[0];
  } else if (buffer == kQlxColorBuffer) {
    cache_.clearColor = {value[0], value[1], value[2], value[3]};
    if (cache_.firstClearColorPending) {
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
  cache_.fieldOfView = fieldOfViewDegrees * kDegreesToRadians;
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
  for (size_t i = 0; i < 4; ++i) clamped[i] = std::max(std::min(color[i], cache_.clampMax[i]), cache_.clampMin[i]);
  return clamped;
}

QLXRESULT CQLXRenderLayer2::CheckLight(uint32_t light) const {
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
      data.spotFalloff = *value != 0;
      data.spotExponent = 0;
      if (data.spotFalloff) {
        // The edge of the cone gets 4 % of the centre's strength. The hardware takes exponents up to 128, which a
        // narrow cone would pass; a cone of 0 degrees is as narrow as it gets.
        const double logCosine = std::log10(static_cast<double>(data.cosineOfCutoff));
        double exponent = data.cosineOfCutoff > 0.01F ? std::log10(0.04) / logCosine : 1.0;
        if (data.cosineOfCutoff > 0.01F && logCosine >= 0) exponent = 128;
        data.spotExponent = static_cast<float>(std::clamp(exponent, 0.0, 128.0));
      }
      return cache_.status;
    case gl_enum::kSpotCutoff: {
      if (!(*value >= 0 && *value <= 90)) return qlx::kOutOfRange;
      data.spotCutoff = *value;
      data.cosineOfCutoff = std::cos(*value * kDegreesToRadians);
      const float falloff = data.spotFalloff ? 1.0F : 0.0F;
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
  cached = *matrix;
  determinant = matrix->Determinant3x3();
  cache_.modelView = cache_.view * cache_.model;
  cache_.projectionModelView = cache_.projection * cache_.modelView;
  ModelViewChanged(NormalsNeedNormalizing());
  return cache_.status;
}

bool CQLXRenderLayer2::NormalsNeedNormalizing() const {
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
  if ((cache_.windowKind == 3 || cache_.windowKind == 4) && cache_.windowRectKnown) {
    cache_.deviceArea = {rect[1], rect[0], rect[3] - rect[1], rect[2] - rect[0]};
  } else if (cache_.renderingToWindow) {
    cache_.deviceArea = cache_.windowArea;
  }
  if (x + width < 0 || cache_.windowArea.width < x || y + height < 0 || cache_.windowArea.height < y) {
    return qlx::kOutOfRange;
  }
  if (!cache_.renderingToWindow) cache_.windowArea = cache_.deviceArea = {x, y, width, height};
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
  if (d.width <= 0 || d.height <= 0 || c.height < 0 || c.width < 0) return qlx::kOutOfRange;
  // An empty viewport keeps the aspect ratio, and with it the projection, that it had.
  if (width > 0 && height > 0) {
    cache_.aspectRatio = static_cast<float>(width) * cache_.pixelAspectRatio / static_cast<float>(height);
  }
  return qlx::kOk;
}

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
  if (u.width <= 0 || u.height <= 0) return cache_.status;
  // In double precision, so that a far plane at the largest float stays finite.
  const double n = cache_.nearClip, f = cache_.farClip, a = cache_.aspectRatio;
  const double h = cache_.projectionMode == 1 ? cache_.orthoHeight / 2.0 : n * std::tan(cache_.fieldOfView / 2.0);
  const double w = h * a;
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
    p[11] = -1;
    p[14] = static_cast<float>(-2 * f * n / (f - n));
    p[15] = 0;
  }
  cache_.projection = p;
  cache_.projectionModelView = cache_.projection * cache_.modelView;
  ProjectionChanged();
  return cache_.status;
}

// Textures.

QLXRESULT CQLXRenderLayer2::GenerateTextureId(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  return textureIds_->GetId(out);
}

QLXRESULT CQLXRenderLayer2::DeleteTexture(uint32_t textureId) {
  QLX_NEEDS_STATUS
  if (textures_) {
    if (Ref<IRLTextureObject> record = textures_->find(textureId)) {
      textures_->remove(textureId);
      record->name = 0;  // its name goes below, once
    }
  }
  for (uint32_t unit = 0; unit < units_.size(); ++unit) {
    if (units_[unit] && units_[unit]->textureId == textureId) SetActiveTexture(unit, 0);
  }
  for (auto& unit : hardwareUnits_) {
    if (unit->textureId == textureId) unit->textureId = 0;
  }
  return textureIds_->ReleaseId(textureId);
}

QLXRESULT CQLXRenderLayer2::IsTexture(uint32_t textureId, bool* out) {
  QLX_NEEDS_STATUS
  if (!out) return qlx::kNullPointer;
  *out = textures_ && textures_->contains(textureId);
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetActiveTexture(uint32_t unit, uint32_t textureId) {
  if (unit >= units_.size()) return qlx::kNotSupported;
  QLX_NEEDS_STATUS
  if (!units_[unit]) return qlx::kNotInitialised;
  IRLTextureUnit& state = *units_[unit];
  state.textureId = textureId;
  Ref<IRLTextureObject> record = textures_ ? textures_->find(textureId) : nullptr;
  QLXRESULT result = cache_.status;
  if (record && record->renderTexture) {
    const bool drawnInto = !cache_.renderingToWindow && lowWord(cache_.currentRenderTarget) == textureId;
    result = drawnInto || !record->ready ? qlx::kFailed : result;
  }
  state.flipT = record && record->compressed;
  state.target = gl_enum::kTexture2D;
  return result;
}

QLXRESULT CQLXRenderLayer2::SetTextureBlendConstant(uint32_t unit, float value) {
  QLX_NEEDS_STATUS
  if (unit >= units_.size()) return qlx::kOutOfRange;
  if (!units_[unit]) return qlx::kNotInitialised;
  units_[unit]->blendConstant = value;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetTextureBlendSource(uint32_t unit, int32_t source) {
  QLX_NEEDS_STATUS
  if (unit >= units_.size()) return qlx::kOutOfRange;
  if (!units_[unit]) return qlx::kNotInitialised;
  units_[unit]->blendSource = source;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetTextureWrap(uint32_t unit, uint32_t axis, int32_t mode) {
  if (unit >= units_.size()) return qlx::kOutOfRange;
  QLX_NEEDS_STATUS
  if (!units_[unit]) return qlx::kNotInitialised;
  if (axis > 1) return qlx::kOutOfRange;
  (axis == 0 ? units_[unit]->wrapS : units_[unit]->wrapT) = mode;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetTextureData(uint32_t textureId, const QLXTextureImage& image) {
  const uint32_t format = image.format == kDefaultFormat ? cache_.defaultTextureFormat : image.format;
  if (ExceedsMaxTextureWidth(static_cast<int32_t>(image.width)) ||
      ExceedsMaxTextureHeight(static_cast<int32_t>(image.height))) {
    return qlx::kOutOfRange;
  }
  if (!image.data) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  Ref<IRLTextureObject> record;
  if (const QLXRESULT failed = GetTextureObject(textureId, &record, 0); qlxFailed(failed)) return failed;
  if (format == kCompressed4 || format == kCompressed2) {
    record->compressed = true;
    return 1;
  }
  return !is16Bit(format) && image.sourceLayout > 1 ? qlx::kOutOfRange : cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetDefaultTextureFormat(uint32_t format) {
  if (format > 5) return qlx::kOutOfRange;
  cache_.defaultTextureFormat = format;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetTextureFilterMag(uint32_t textureId, uint32_t filter) {
  QLX_NEEDS_STATUS
  Ref<IRLTextureObject> record;
  if (const QLXRESULT failed = GetTextureObject(textureId, &record, 0); qlxFailed(failed)) return failed;
  if (filter != gl_enum::kNearest && filter != gl_enum::kLinear) return qlx::kFailed;
  record->magFilter = filter;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetTextureFilterMin(uint32_t textureId, uint32_t filter) {
  QLX_NEEDS_STATUS
  Ref<IRLTextureObject> record;
  if (const QLXRESULT failed = GetTextureObject(textureId, &record, 0); qlxFailed(failed)) return failed;
  const bool known = filter == gl_enum::kNearest || filter == gl_enum::kLinear ||
                     (filter >= gl_enum::kNearestMipmapNearest && filter <= gl_enum::kLinearMipmapLinear);
  if (!known) return qlx::kFailed;
  record->minFilter = filter;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetTextureFunc(uint32_t unit, int32_t function) {
  if (unit >= units_.size()) return qlx::kNotSupported;
  QLX_NEEDS_STATUS
  if (!units_[unit]) return qlx::kNotInitialised;
  units_[unit]->function = function;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetTextureCoordinateSource(uint32_t unit, int32_t source) {
  if (unit >= units_.size()) return qlx::kOutOfRange;
  QLX_NEEDS_STATUS
  if (!units_[unit]) return qlx::kNotInitialised;
  units_[unit]->coordinateSource = source;
  return cache_.status;
}

Ref<IRLTextureObject> CQLXRenderLayer2::NewTextureObject(uint32_t, bool renderTexture) {
  auto record = makeRef<IRLTextureObject>();
  record->renderTexture = renderTexture;
  return record;
}

QLXRESULT CQLXRenderLayer2::GetTextureObject(uint32_t textureId, Ref<IRLTextureObject>* out, uint32_t renderTexture) {
  if (!out) return qlx::kNullPointer;
  if (!textures_) return qlx::kNotInitialised;
  if ((*out = textures_->find(textureId))) return qlx::kOk;
  Ref<IRLTextureObject> record = NewTextureObject(textureId, renderTexture != 0);
  record->name = textureId;
  *out = record;
  return textures_->insert(textureId, std::move(record));
}

// Render targets.

QLXRESULT CQLXRenderLayer2::CreateRenderTexture(uint32_t textureId, const QLXTextureImage& image) {
  if (ExceedsMaxTextureWidth(static_cast<int32_t>(image.width)) ||
      ExceedsMaxTextureHeight(static_cast<int32_t>(image.height))) {
    return qlx::kOutOfRange;
  }
  QLX_NEEDS_STATUS
  Ref<IRLTextureObject> record;
  if (const QLXRESULT failed = GetTextureObject(textureId, &record, 1); qlxFailed(failed)) return failed;
  // A plain texture under the id is not driven as a render texture.
  if (!record->renderTexture) return qlx::kNullPointer;
  record->width = image.width;
  record->height = image.height;
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::CreateOffscreenTarget() { return qlx::kNotSupported; }
QLXRESULT CQLXRenderLayer2::SelectOffscreenTarget() { return qlx::kNotSupported; }
QLXRESULT CQLXRenderLayer2::ReleaseOffscreenTarget() { return qlx::kNotSupported; }

QLXRESULT CQLXRenderLayer2::SetRenderTarget(uint32_t textureId) {
  return SetRenderTargetId(qlxRenderTarget(textureId));
}

QLXRESULT CQLXRenderLayer2::SetRenderTargetFace(uint32_t textureId, uint32_t face) {
  return SetRenderTargetId(qlxRenderTarget(textureId, face));
}

QLXRESULT CQLXRenderLayer2::ReadRenderTarget(uint32_t textureId, void* buffer, uint32_t size) {
  QLX_NEEDS_STATUS
  if (textureId == kAllOnes) return cache_.status;
  Ref<IRLTextureObject> record = textures_ ? textures_->find(textureId) : nullptr;
  if (!record || !record->renderTexture) return qlx::kNullPointer;
  if (!buffer) return qlx::kNullPointer;
  const uint64_t needed = static_cast<uint64_t>(record->width) * record->height * 4;
  if (size < needed) return qlx::kBufferTooSmall;
  // Nothing is drawn here, so nothing was drawn into it.
  std::memset(buffer, 0, needed);
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::ReadRenderTargetFace(uint32_t textureId, uint32_t, void*, uint32_t) {
  QLX_NEEDS_STATUS
  if (textureId == kAllOnes) return cache_.status;
  Ref<IRLTextureObject> record = textures_ ? textures_->find(textureId) : nullptr;
  return record && record->renderTexture ? qlx::kOk : qlx::kNullPointer;
}

QLXRESULT CQLXRenderLayer2::PushRenderTargetState() {
  renderTargets_.push_back({cache_.deviceArea, cache_.windowArea, cache_.currentRenderTarget});
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::GetTopRenderTargetState(QLXRenderTargetId* id, QLXRect* deviceArea, QLXRect* windowArea) {
  if (!id || !deviceArea || !windowArea) return qlx::kNullPointer;
  if (renderTargets_.empty()) return qlx::kShortRead;
  const RenderTargetState& top = renderTargets_.back();
  *id = top.id;
  *deviceArea = top.deviceArea;
  *windowArea = top.windowArea;
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::PopRenderTargetState() {
  QLXRenderTargetId id = kQlxWindowTarget;
  QLXRect device, window;
  if (const QLXRESULT failed = GetTopRenderTargetState(&id, &device, &window); qlxFailed(failed)) return failed;
  cache_.currentRenderTarget = id;
  cache_.deviceArea = device;
  cache_.windowArea = window;
  renderTargets_.pop_back();
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::PopAllRenderTargetStates() {
  while (!renderTargets_.empty()) PopRenderTargetState();
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::SetRenderTargetId(QLXRenderTargetId id) {
  const int32_t width = cache_.deviceArea.width;
  const int32_t height = cache_.deviceArea.height;
  if (static_cast<int32_t>(lowWord(id)) < 0) {
    if (lowWord(id) != kAllOnes) return qlx::kBadArgument;
    if (lowWord(cache_.currentRenderTarget) == kAllOnes || renderTargets_.empty() ||
        qlxFailed(EndRenderTarget(cache_.currentRenderTarget))) {
      return qlx::kInterrupted;
    }
    PopRenderTargetState();
    if (qlxFailed(BeginRenderTarget(cache_.currentRenderTarget, nullptr, nullptr))) return qlx::kNullPointer;
    cache_.renderingToWindow = lowWord(cache_.currentRenderTarget) == kAllOnes;
    return qlx::kOk;
  }
  if (qlxFailed(EndRenderTarget(cache_.currentRenderTarget))) return qlx::kInterrupted;
  int32_t reportedWidth = -1, reportedHeight = -1;
  const QLXRESULT begun = BeginRenderTarget(id, &reportedWidth, &reportedHeight);
  if (qlxFailed(begun)) {
    // Back to the target that was current; the caller learns why the new one failed.
    BeginRenderTarget(cache_.currentRenderTarget, nullptr, nullptr);
    return begun;
  }
  PushRenderTargetState();
  cache_.currentRenderTarget = id;
  cache_.renderingToWindow = false;
  const QLXRect area = {0, 0, reportedWidth < 0 ? width : reportedWidth, reportedHeight < 0 ? height : reportedHeight};
  cache_.deviceArea = cache_.windowArea = area;
  return begun;
}

QLXRESULT CQLXRenderLayer2::BeginRenderTarget(QLXRenderTargetId id, int32_t*, int32_t*) {
  if (lowWord(id) == kAllOnes) return BindWindowTarget();
  Ref<IRLTextureObject> record = textures_ ? textures_->find(lowWord(id)) : nullptr;
  if (!record || !record->renderTexture) return qlx::kNullPointer;
  return BeginTexture(*record, highWord(id));
}

QLXRESULT CQLXRenderLayer2::EndRenderTarget(QLXRenderTargetId id) {
  if (lowWord(id) == kAllOnes) return qlx::kOk;
  Ref<IRLTextureObject> record = textures_ ? textures_->find(lowWord(id)) : nullptr;
  if (!record || !record->renderTexture) return qlx::kNullPointer;
  return EndTexture(*record, highWord(id));
}

QLXRESULT CQLXRenderLayer2::BindWindowTarget() { return MakeCurrent(); }

QLXRESULT CQLXRenderLayer2::BeginTexture(IRLTextureObject& record, uint32_t face) {
  if (face == kAllOnes) record.ready = false;
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::EndTexture(IRLTextureObject& record, uint32_t) {
  record.ready = true;
  return qlx::kOk;
}

// GPU programs. None is ever recorded, so no program set is made and none becomes current.

QLXRESULT CQLXRenderLayer2::GenerateShaderProgramId(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  return CQLXRLObjectIdManager::programIds().GetId(out);
}

QLXRESULT CQLXRenderLayer2::GenerateShaderProgramSetId(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  return CQLXRLObjectIdManager::programSetIds().GetId(out);
}

QLXRESULT CQLXRenderLayer2::CreateShaderProgram(uint32_t id, QLXGPUProgramSourceInfo* program) {
  if (!program) return qlx::kNullPointer;
  return programs_.insert(id, makeRef<IRLShaderProgramObject>());
}

QLXRESULT CQLXRenderLayer2::CreateShaderProgramSet(uint32_t id, const uint32_t* programIds, uint32_t count) {
  if (!programIds || count == 0) return qlx::kNullPointer;
  for (uint32_t i = 0; i < count; ++i) {
    Ref<IRLShaderProgramObject> record = programs_.find(programIds[i]);
    if (!record || !record->program) return qlx::kNullPointer;
    record->AddProgramSet(id);
  }
  return programSets_.insert(id, makeRef<IRLShaderProgramSetObject>());
}

QLXRESULT CQLXRenderLayer2::IsShaderProgram(uint32_t id, bool* out) {
  if (!out) return qlx::kNullPointer;
  *out = programs_.contains(id);
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::IsShaderProgramSet(uint32_t id, bool* out) {
  if (!out) return qlx::kNullPointer;
  *out = programSets_.contains(id);
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::SetShaderProgramSet(uint32_t id) {
  if (id == 0) return qlx::kOk;
  Ref<IRLShaderProgramSetObject> record = programSets_.find(id);
  if (!record) return qlx::kOutOfRange;
  const QLXRESULT bound = BindShaderProgramSet(record->programSet);
  if (qlxSucceeded(bound)) currentProgramSetId_ = id;
  return bound;
}

QLXRESULT CQLXRenderLayer2::GetShaderProgramSet(uint32_t* out) {
  if (out) *out = currentProgramSetId_;
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::DeleteShaderProgram(uint32_t id) {
  if (id == 0) return qlx::kOutOfRange;
  QLX_NEEDS_STATUS
  Ref<IRLShaderProgramObject> record;
  if (const QLXRESULT missing = programs_.find(id, &record); qlxFailed(missing)) return missing;
  programs_.remove(id);
  return CQLXRLObjectIdManager::programIds().ReleaseId(id);
}

QLXRESULT CQLXRenderLayer2::DeleteShaderProgramSet(uint32_t id) {
  if (id == 0) return qlx::kOutOfRange;
  QLX_NEEDS_STATUS
  Ref<IRLShaderProgramSetObject> record;
  if (const QLXRESULT missing = programSets_.find(id, &record); qlxFailed(missing)) return missing;
  programSets_.remove(id);
  return CQLXRLObjectIdManager::programSetIds().ReleaseId(id);
}

QLXRESULT CQLXRenderLayer2::SetShaderProgramConstant(uint32_t setId, uint32_t, const char*, uint32_t, uint32_t,
                                                     const void*) {
  return programSets_.contains(setId) ? qlx::kNotSupported : qlx::kOutOfRange;
}

QLXRESULT CQLXRenderLayer2::Profiles(uint32_t accepted, bool available, const uint32_t* profiles, uint32_t count,
                                     uint32_t* outList, uint32_t* inOutCount) {
  if (!profiles || !outList || !inOutCount) return qlx::kNullPointer;
  const bool allowed = *inOutCount != 0;
  *inOutCount = 0;
  QLXRESULT result = qlx::kOk;
  for (uint32_t i = 0; i < count; ++i) {
    if (profiles[i] != accepted) continue;
    if (allowed && available) {
      outList[(*inOutCount)++] = accepted;
    } else {
      result = qlx::kOutOfRange;
    }
  }
  std::sort(outList, outList + *inOutCount, std::greater<>());
  return result;
}

QLXRESULT CQLXRenderLayer2::GetSupportedVertexProfiles(const uint32_t* profiles, uint32_t count, uint32_t* outList,
                                                       uint32_t* inOutCount) {
  return Profiles(kVertexProfile, cache_.vertexPrograms, profiles, count, outList, inOutCount);
}

QLXRESULT CQLXRenderLayer2::GetSupportedFragmentProfiles(const uint32_t* profiles, uint32_t count, uint32_t* outList,
                                                         uint32_t* inOutCount) {
  return Profiles(kFragmentProfile, cache_.fragmentPrograms, profiles, count, outList, inOutCount);
}

QLXRESULT CQLXRenderLayer2::BindShaderProgramSet(QLXShaderProgramSet* set) {
  if (!set || set == currentProgramSet_) return qlx::kOk;
  return qlx::kNotSupported;
}

int CQLXRenderLayer2::IsOwnProgramSet(QLXShaderProgramSet*) { return 0; }

}  // namespace ruvi
