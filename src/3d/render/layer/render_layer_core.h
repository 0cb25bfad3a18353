// `CQLXRenderLayer2`, the state-cache core of the render layer: the cached copy of every piece of render state,
// the viewport and projection arithmetic, the render-target stack, the object tables and ids, and every query.
// A realisation derives from it, lets it decide each state change and then tells the hardware; the hooks below
// are where the core's own arithmetic (projection, model-view, viewport) reaches the hardware.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "3d/base/render_layer.h"
#include "3d/render/layer/id_manager.h"
#include "3d/render/layer/object_table.h"
#include "3d/render/layer/state_objects.h"

namespace ruvi {

struct RenderTargetState {
  QLXRect deviceArea;
  QLXRect windowArea;
  QLXRenderTargetId id = kQlxWindowTarget;
};

// The limits that a realisation finds at `Initialize`.
struct RenderLayerLimits {
  int32_t maxClipPlanes = 0;
  int32_t maxLights = 0;
  int32_t maxTextureSize = 0;
  uint32_t hardwareUnits = 1;
};

class CQLXRenderLayer2 : public QLXRenderLayer2 {
 public:
  ~CQLXRenderLayer2() override;

  QLXRESULT Enable(QLXFeature kind, uint32_t index) override;
  QLXRESULT Disable(QLXFeature kind, uint32_t index) override;
  QLXRESULT Initialize(void* nativeView, const QLXRenderLayerInit* init) override;
  QLXRESULT Clear(uint32_t buffers) override;
  QLXRESULT MakeCurrent() override;
  QLXRESULT RestoreSharedState() override;
  QLXRESULT Reset() override;
  QLXRESULT Shutdown() override;

  QLXRESULT DrawLines(const QLXLineRecord* line) override;
  QLXRESULT DrawMeshLines(QLXMeshInterleaved* mesh, const uint16_t* indices, uint32_t lineCount) override;
  QLXRESULT DrawParticles(const QLXParticleDraw& particles) override;
  QLXRESULT DrawPolygons(QLXMeshInterleaved* mesh) override;
  QLXRESULT DrawSphere(int32_t resolutionA, int32_t resolutionB, float radius) override;

  QLXRESULT GetOpaqueBlock(std::array<uint8_t, 16>* out) override;
  QLXRESULT GetCullMode(uint32_t* out) override;
  QLXRESULT GetSupportedBufferFormats(uint32_t buffer, std::array<bool, 5>* out) override;
  QLXRESULT GetBufferFormat(uint32_t buffer, int32_t* out) override;
  QLXRESULT GetDepthMode(uint32_t* out) override;
  QLXRESULT GetFocalLength(float* out) override;
  QLXRESULT GetGlobalAmbient(std::array<float, 3>* out) override;
  QLXRESULT GetCapability(QLXCapability kind, QLXCapabilityValue* out) override;
  QLXRESULT GetLimit(uint32_t kind, int32_t* out) override;
  QLXRESULT GetModelMatrix(QLXMatrix4x4* out) override;
  QLXRESULT GetPolygonMode(uint32_t* out) override;
  QLXRESULT IsFeatureAvailable(bool* out) override;
  QLXRESULT GetSupportedTextureFormats(std::array<bool, 8>* out) override;
  QLXRESULT GetFrustumPlaneNormals(std::array<QLXVector3, 4>* out) override;
  QLXRESULT GetViewport(int32_t* x, int32_t* y, int32_t* width, int32_t* height) override;
  QLXRESULT GetMatrix(QLXMatrixKind kind, QLXMatrix4x4* out) override;
  QLXRESULT GetClipFar(float* out) override;
  QLXRESULT GetClipNear(float* out) override;
  QLXRESULT GetBlendFunction(uint32_t* source, uint32_t* destination) override;
  QLXRESULT GetDeviceInfo(void* out) override;
  QLXRESULT ProjectPoint(const QLXVector3* point, std::array<float, 2>* out) override;
  QLXRESULT ProjectPointWithDepth(const QLXVector3* point, QLXVector3* out) override;
  bool ExceedsMaxTextureHeight(int32_t height) override;
  bool ExceedsMaxTextureWidth(int32_t width) override;

  QLXRESULT SetOpaqueBlock(const std::array<uint8_t, 16>* block) override;
  QLXRESULT SetOpaqueMask(uint32_t mask) override;
  QLXRESULT SetClearValue(uint32_t buffer, const float* value) override;
  QLXRESULT SetClipFar(float value) override;
  QLXRESULT SetClipNear(float value) override;
  QLXRESULT SetClipNearFar(float nearClip, float farClip) override;
  QLXRESULT SetCullMode(uint32_t face) override;
  QLXRESULT SetCurrentColor(const std::array<float, 4>* color) override;
  QLXRESULT SetDepthMode(uint32_t function) override;
  QLXRESULT SetProjection(float fieldOfViewDegrees) override;
  QLXRESULT SetProjectionMode(uint32_t mode) override;
  QLXRESULT SetOrthoHeight(float height) override;
  QLXRESULT SetFogAttributes(const std::array<float, 4>* color, uint32_t nicest, float start, float end,
                             float density) override;
  QLXRESULT SetFogMode(uint32_t mode) override;
  QLXRESULT SetFrontWindingOrder(uint32_t order) override;
  QLXRESULT SetGlobalAmbient(const std::array<float, 4>* color) override;
  QLXRESULT SetLineSmooth(uint32_t on) override;
  QLXRESULT SetLineThickness(float width) override;
  QLXRESULT SetPixelAspectRatio(float ratio) override;
  QLXRESULT SetPolygonMode(uint32_t mode) override;
  QLXRESULT SetPolygonOffset(float factor, float units) override;
  QLXRESULT SetShadeModel(uint32_t model) override;
  QLXRESULT SetBlendFunction(uint32_t source, uint32_t destination) override;
  QLXRESULT SetBlendMode(uint32_t mode) override;

  QLXRESULT SetLightAttribute(uint32_t light, uint32_t attribute, const float* value) override;
  QLXRESULT SetLightColor(uint32_t light, uint32_t which, const std::array<float, 4>* color) override;
  QLXRESULT SetLightDirection(uint32_t light, const std::array<float, 3>* direction) override;
  QLXRESULT SetLightPosition(uint32_t light, const std::array<float, 4>* position) override;
  QLXRESULT SetLightType(uint32_t light, int32_t type) override;
  QLXRESULT SetMaterial(uint32_t which, const std::array<float, 4>* color) override;
  QLXRESULT SetMaterialShine(float shininess) override;

  QLXRESULT SetModelMatrix(const QLXMatrix4x4* matrix) override;
  QLXRESULT SetViewMatrix(const QLXMatrix4x4* matrix) override;
  QLXRESULT SetLastViewMatrix(const QLXMatrix4x4* matrix) override;
  QLXRESULT SetAuxiliaryMatrix(const QLXMatrix4x4* matrix) override;
  QLXRESULT SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height, bool windowFlag) override;
  QLXRESULT SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;

  QLXRESULT GenerateTextureId(uint32_t* out) override;
  QLXRESULT DeleteTexture(uint32_t textureId) override;
  QLXRESULT IsTexture(uint32_t textureId, bool* out) override;
  QLXRESULT SetActiveTexture(uint32_t unit, uint32_t textureId) override;
  QLXRESULT SetTextureBlendConstant(uint32_t unit, float value) override;
  QLXRESULT SetTextureBlendSource(uint32_t unit, int32_t source) override;
  QLXRESULT SetTextureWrap(uint32_t unit, uint32_t axis, int32_t mode) override;
  QLXRESULT SetTextureData(uint32_t textureId, const QLXTextureImage& image) override;
  QLXRESULT SetDefaultTextureFormat(uint32_t format) override;
  QLXRESULT SetTextureFilterMag(uint32_t textureId, uint32_t filter) override;
  QLXRESULT SetTextureFilterMin(uint32_t textureId, uint32_t filter) override;
  QLXRESULT SetTextureFunc(uint32_t unit, int32_t function) override;
  QLXRESULT SetTextureCoordinateSource(uint32_t unit, int32_t source) override;
  QLXRESULT GetTextureObject(uint32_t textureId, Ref<IRLTextureObject>* out, uint32_t renderTexture) override;

  QLXRESULT CreateRenderTexture(uint32_t textureId, const QLXTextureImage& image) override;
  QLXRESULT CreateOffscreenTarget() override;
  QLXRESULT SelectOffscreenTarget() override;
  QLXRESULT ReleaseOffscreenTarget() override;
  QLXRESULT SetRenderTarget(uint32_t textureId) override;
  QLXRESULT SetRenderTargetFace(uint32_t textureId, uint32_t face) override;
  QLXRESULT ReadRenderTarget(uint32_t textureId, void* buffer, uint32_t size) override;
  QLXRESULT ReadRenderTargetFace(uint32_t textureId, uint32_t face, void* buffer, uint32_t size) override;
  QLXRESULT PushRenderTargetState() override;
  QLXRESULT PopRenderTargetState() override;
  QLXRESULT PopAllRenderTargetStates() override;
  QLXRESULT GetTopRenderTargetState(QLXRenderTargetId* id, QLXRect* deviceArea, QLXRect* windowArea) override;
  QLXRESULT SetRenderTargetId(QLXRenderTargetId id) override;
  QLXRESULT BeginRenderTarget(QLXRenderTargetId id, int32_t* width, int32_t* height) override;
  QLXRESULT EndRenderTarget(QLXRenderTargetId id) override;
  QLXRESULT BindWindowTarget() override;

  QLXRESULT GenerateShaderProgramId(uint32_t* out) override;
  QLXRESULT GenerateShaderProgramSetId(uint32_t* out) override;
  QLXRESULT CreateShaderProgram(uint32_t id, QLXGPUProgramSourceInfo* program) override;
  QLXRESULT CreateShaderProgramSet(uint32_t id, const uint32_t* programIds, uint32_t count) override;
  QLXRESULT IsShaderProgram(uint32_t id, bool* out) override;
  QLXRESULT IsShaderProgramSet(uint32_t id, bool* out) override;
  QLXRESULT SetShaderProgramSet(uint32_t id) override;
  QLXRESULT GetShaderProgramSet(uint32_t* out) override;
  QLXRESULT DeleteShaderProgram(uint32_t id) override;
  QLXRESULT DeleteShaderProgramSet(uint32_t id) override;
  QLXRESULT SetShaderProgramConstant(uint32_t setId, uint32_t stage, const char* name, uint32_t type, uint32_t count,
                                     const void* data) override;
  QLXRESULT GetSupportedVertexProfiles(const uint32_t* profiles, uint32_t count, uint32_t* outList,
                                       uint32_t* inOutCount) override;
  QLXRESULT GetSupportedFragmentProfiles(const uint32_t* profiles, uint32_t count, uint32_t* outList,
                                         uint32_t* inOutCount) override;
  QLXRESULT BindShaderProgramSet(QLXShaderProgramSet* set) override;
  int IsOwnProgramSet(QLXShaderProgramSet* set) override;

  // For tests and for realisations: what the cache holds.
  QLXRESULT status() const { return cache_.status; }
  const QLXRect& deviceArea() const { return cache_.deviceArea; }
  const QLXRect& windowArea() const { return cache_.windowArea; }
  const QLXRect& clippedViewport() const { return cache_.clippedViewport; }
  const QLXRect& unclippedViewport() const { return cache_.unclippedViewport; }
  float aspectRatio() const { return cache_.aspectRatio; }
  bool renderingToWindow() const { return cache_.renderingToWindow; }
  QLXRenderTargetId currentRenderTarget() const { return cache_.currentRenderTarget; }
  size_t renderTargetDepth() const { return renderTargets_.size(); }
  // The rectangle that the hardware viewport and scissor take, bottom up.
  QLXRect hardwareViewport() const { return HardwareViewport(); }
  const IRLLightData* light(uint32_t index) const { return index < lights_.size() ? lights_[index].get() : nullptr; }
  const IRLMaterialData* material() const { return material_.get(); }
  const IRLTextureUnit* logicalUnit(uint32_t unit) const { return unit < 8 ? units_[unit].get() : nullptr; }
  uint32_t hardwareUnitCount() const { return static_cast<uint32_t>(hardwareUnits_.size()); }
  std::array<float, 4> currentColor() const { return cache_.currentColor; }
  bool lightingOn() const { return cache_.lightingOn; }
  bool fogOn() const { return cache_.fogOn; }
  bool transparencyOn() const { return cache_.transparencyOn; }
  std::array<uint32_t, 2> particleBlend() const { return cache_.particleBlend; }
  uint32_t defaultTextureFormat() const { return cache_.defaultTextureFormat; }

  // Every live layer, newest first; none is counted.
  static const std::vector<CQLXRenderLayer2*>& liveLayers();
  // Tells this layer from any made before it, also one that had the same address.
  uint64_t serial() const { return serial_; }
  // Told the serial of a layer that drops its textures as it shuts down (its context may go with them), so that the
  // textures that had copies there forget those alone: they upload again on a later layer rather than take its own
  // texture of the same id, and keep their copies in the other layers.
  using TexturesDropped = void (*)(uint64_t layerSerial);
  static void SetTexturesDroppedHook(TexturesDropped hook);
  static void DeleteShaderProgramEverywhere(uint32_t id);
  static void DeleteShaderProgramSetEverywhere(uint32_t id);

 protected:
  CQLXRenderLayer2();

  // One mesh of `DrawSphere`, drawn in the line polygon mode; a realisation without a line mode draws its edges.
  virtual QLXRESULT DrawSphereMesh(QLXMeshInterleaved* mesh) { return DrawPolygons(mesh); }

  // The state that `Reset` returns to its defaults.
  struct Cache {
    QLXRESULT status = qlx::kNotInitialised;
    uint32_t windowKind = 0;
    std::string vendor = "Unknown", renderer = "Unknown", version = "Unknown";
    uint32_t reservedValue = 16;
    std::array<bool, 5> depthFormats{}, colorFormats{};
    int32_t colorFormat = 4, depthFormat = 2;
    QLXRect requestedViewport, windowArea, clippedDeviceArea, deviceArea, clippedViewport, unclippedViewport;
    bool renderingToWindow = true;
    QLXRenderTargetId currentRenderTarget = kQlxWindowTarget;
    std::array<QLXVector3, 4> frustumNormals{};
    uint32_t opaqueMask = 63;
    float aspectRatio = 1.0F;
    float pixelAspectRatio = 1.0F;
    std::array<float, 4> globalAmbient{0.2F, 0.2F, 0.2F, 1.0F};
    std::array<float, 4> currentColor{1, 1, 1, 1};
    float fieldOfView = 0.7853982F;  // radians
    float nearClip = 0.1F, farClip = 1.0F;
    float orthoHeight = 2.0F;
    uint32_t projectionMode = 0;  // 1 orthographic
    std::array<float, 4> clearColor{0, 0, 0, 0};
    float clearDepth = 1.0F;
    bool lightingOn = false;
    std::array<float, 3> fogColor{0, 0, 0};
    float fogStart = 0, fogEnd = 0, fogDensity = 0;
    uint32_t fogMode = gl_enum::kLinear;
    bool nicestFog = false;
    bool fogOn = false;
    RenderLayerLimits limits;
    uint32_t frontWinding = gl_enum::kCounterClockwise;
    uint32_t cullMode = gl_enum::kBack;
    bool cullingOn = false;
    uint32_t depthFunction = gl_enum::kLess;
    uint32_t shadeModel = 0;  // 1 flat
    bool transparencyOn = false;
    bool depthWritesWanted = true;
    bool programBlendingSuppressed = false;
    bool windowFlag = false;
    bool lineSmooth = false;
    float lineWidth = 1.0F;
    uint32_t polygonMode = gl_enum::kFill;
    std::array<bool, 8> textureFormats{};
    uint32_t defaultTextureFormat = 0;
    QLXMatrix4x4 model, auxiliary, view, lastView, modelView, projection, projectionModelView;
    float modelDeterminant = 1.0F, viewDeterminant = 1.0F;
    std::array<uint8_t, 16> opaqueBlock{};
    std::array<float, 4> clampMax{1, 1, 1, 1}, clampMin{0, 0, 0, 0};
    std::array<uint32_t, 2> particleBlend{gl_enum::kSourceAlpha, gl_enum::kOneMinusSourceAlpha};
    std::array<uint32_t, 2> blendFunction{gl_enum::kOne, gl_enum::kZero};
    bool firstClearColorPending = true;
    bool antiAliasing = false;
    uint32_t sampleCount = 0;
    bool multisampleExtension = false;
    bool renderTexturesAvailable = false;
    bool vertexPrograms = false, fragmentPrograms = false;
    uint32_t activeHardwareUnit = 0;
    std::array<int16_t, 4> windowRect{};  // top, left, bottom, right
    bool windowRectKnown = false;
  };

  // The status becomes 0, so that a failure after this leaves the layer usable in part; the record is checked.
  QLXRESULT BeginInitialize(void* nativeView, const QLXRenderLayerInit* init);
  // What the realisation found; then the state objects, tables and units are made. Leaves the status alone.
  QLXRESULT InitializeState(const RenderLayerLimits& limits);
  bool NeedsStatus(QLXRESULT* result) const;

  // Called when the core has rebuilt the projection, changed the model-view, or placed the viewport; `area` is
  // the rectangle that the hardware viewport and scissor take, bottom up.
  virtual void ProjectionChanged() {}
  virtual void ModelViewChanged(bool normalize) { (void)normalize; }
  virtual void ViewportPlaced(const QLXRect& area) { (void)area; }

  // Records of textures, and the render-texture side of a record, which a realisation with hardware gives.
  virtual Ref<IRLTextureObject> NewTextureObject(uint32_t textureId, bool renderTexture);
  virtual QLXRESULT BeginTexture(IRLTextureObject& record, uint32_t face);
  virtual QLXRESULT EndTexture(IRLTextureObject& record, uint32_t face);

  // The colour bit of a clear is dropped on a window that keeps its own background.
  uint32_t HonouredClearBits(uint32_t buffers) const;
  std::array<float, 4> Clamped(const std::array<float, 4>& color) const;
  QLXRESULT RebuildProjection();
  // Scaled matrices shrink or stretch normals, which the hardware then rescales.
  bool NormalsNeedNormalizing() const;
  // The hardware rectangle of the clipped viewport, bottom up.
  QLXRect HardwareViewport() const;

  Cache cache_;
  Ref<IRLMaterialData> material_;
  std::vector<Ref<IRLLightData>> lights_;
  std::array<Ref<IRLTextureUnit>, 8> units_;
  std::vector<Ref<IRLTextureUnit>> hardwareUnits_;
  std::unique_ptr<RLObjectTable<IRLTextureObject>> textures_;
  RLObjectTable<IRLShaderProgramObject> programs_;
  RLObjectTable<IRLShaderProgramSetObject> programSets_;
  Ref<QLXTextureIdManager> textureIds_;
  std::deque<RenderTargetState> renderTargets_;
  QLXShaderProgramSet* currentProgramSet_ = nullptr;  // never set while no program is recorded
  uint32_t currentProgramSetId_ = 0;

 private:
  uint64_t serial_;
  QLXRESULT ViewportArithmetic(int32_t x, int32_t y, int32_t width, int32_t height);
  QLXRESULT SetSwitch(QLXFeature kind, uint32_t index, bool on);
  QLXRESULT ChangeModelView(QLXMatrix4x4& cached, float& determinant, const QLXMatrix4x4* matrix);
  QLXRESULT CheckLight(uint32_t light) const;
  QLXRESULT Profiles(uint32_t accepted, bool available, const uint32_t* profiles, uint32_t count, uint32_t* outList,
                     uint32_t* inOutCount);
};

}  // namespace ruvi
