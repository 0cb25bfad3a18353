// The render layer: the 3D engine's only path to the graphics hardware. Everything that draws (the render device,
// views, lights, models, shaders, material effects, post effects, texture objects) calls this interface, which
// is a flat list of fine-grained state operations and a few draw operations over meshes. Its state-cache core
// answers every getter from the cache; one realisation draws through OpenGL ES 1.1, another records the calls.
//
// Results follow the engine's codes: an operation that needs an initialised layer answers its status (not
// initialised until `Initialize` begins), a null out-pointer is kNullPointer, an operation or kind that the
// system does not realise is kNotSupported.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>

#include "3d/base/matrix.h"
#include "3d/base/result.h"
#include "3d/base/unknown.h"
#include "3d/base/vector.h"

namespace ruvi {

class QLXMeshInterleaved;
class QLXGPUProgramSourceInfo;
class QLXShaderProgramSet;
class IRLTextureObject;

// What `Enable` and `Disable` switch.
enum class QLXFeature : uint32_t {
  ClipPlane = 0,
  Light = 1,
  Lighting = 2,
  TextureUnit = 3,
  Fog = 4,
  DepthTest = 5,
  Culling = 6,
  PolygonOffset = 7,
  Transparency = 8,  // depth writes off
  ProgramBlendingSuppressed = 10,
  ColorWrites = 12,
};

// The buffers of `Clear`, `SetClearValue`, `GetBufferFormat` and `GetSupportedBufferFormats`.
inline constexpr uint32_t kQlxDepthBuffer = 0x100;
inline constexpr uint32_t kQlxColorBuffer = 0x4000;

// The matrices that `GetMatrix` copies.
enum class QLXMatrixKind : uint32_t { Model = 0, View = 1, Projection = 2, Auxiliary = 3, LastView = 4 };

// `GetCapability` kinds: 0 to 2 answer text, 13 to 15 a flag, the others a number.
enum class QLXCapability : uint32_t {
  RendererText = 0,
  VendorText = 1,
  VersionText = 2,
  TextureUnits = 3,
  MaxTextureWidth = 4,
  MaxTextureHeight = 5,
  ReservedValue = 6,             // a number the layer keeps and answers unchanged
  MultisampleExtension = 7,      // whether the multisample extension is there
  AntiAliasingEnabled = 8,       // whether anti-aliasing is on
  SampleCount = 9,               // the anti-aliasing mode's samples
  MultisampleSupported = 10,     // as MultisampleExtension
  AntiAliasingOn = 11,           // as AntiAliasingEnabled
  RenderTexturesAvailable = 12,  // true once the capability probe has run
  ReservedFlag = 13,             // always false
  MultiTexturing = 14,           // answered by no layer, so its askers keep their default
  ShaderSupport = 15,
};
using QLXCapabilityValue = std::variant<std::monostate, std::string, int32_t, bool>;

// Texture pixel formats of `SetTextureData` and the texture objects.
enum class QLXPixelFormat : uint32_t {
  Luminance = 1,
  Rgb = 3,
  Rgba = 4,
  Bgra = 5,
  Bgr = 6,
  Default = 9,  // the layer's default texture format
  Pvrtc2 = 24,
  Pvrtc4 = 25,
};

// A render target: a texture id in the low word and a face in the high word (all ones for the whole texture);
// all 64 bits set is the window.
using QLXRenderTargetId = uint64_t;
inline constexpr QLXRenderTargetId kQlxWindowTarget = ~QLXRenderTargetId{0};
inline constexpr uint32_t kQlxWholeTexture = 0xFFFFFFFF;
constexpr QLXRenderTargetId qlxRenderTarget(uint32_t texture, uint32_t face = kQlxWholeTexture) {
  return QLXRenderTargetId{face} << 32 | texture;
}

struct QLXRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const QLXRect&, const QLXRect&) = default;
};

// One image level handed to `SetTextureData` and `CreateRenderTexture`.
struct QLXTextureImage {
  uint32_t level = 0;
  uint32_t sourceLayout = 0;
  uint32_t sourceFlag = 0;
  // 0 and 1 bytes, 2 5:6:5, 3 and 4 5:5:5:1, 5 4:4:4:4, 6 and 7 PVRTC 4 and 2 bits a pixel, 8 and up bytes,
  // 9 the layer's default. Layout 0 is four channels B, G, R, A, layout 1 three; compressed data is a
  // null-terminated list of pointers to the levels, largest first.
  uint32_t format = 0;
  uint32_t width = 0, height = 0;
  const void* data = nullptr;
  uint32_t byteCount = 0;  // the bytes behind data, for compressed levels
};

// The arguments of `DrawParticles`.
struct QLXParticleDraw {
  uint32_t count = 0;
  const float* positions = nullptr;
  const float* sizes = nullptr;
  const float* colors = nullptr;
  uint32_t positionStride = 3;  // in floats
  bool screenSpace = false;
  bool perParticleSizes = false;
  bool perParticleColors = false;
  const float* direction = nullptr;
  bool useDirection = false;
  bool aligned = false;
};

struct QLXLineRecord {
  QLXVector3 start, end;
};

// What the window system hands to `Initialize`. Window kinds 0, 2 and 4 are drawn into; kind 4 is a view of the
// stage whose rectangle comes along.
struct QLXRenderLayerInit {
  uint32_t depthCode = 0;  // what the device asked for, 1 to 4; not read by the layer
  uint32_t windowKind = 0;
  uint32_t sampleCount = 0;
  bool antiAliasing = false;
  int16_t top = 0, left = 0, bottom = 0, right = 0;  // the window rectangle, for kind 4
  int32_t colorBufferFormat = 4;
  int32_t depthBufferFormat = 2;
};

class QLXRenderLayer2 : public virtual QLXUnknown {
 public:
  // Set-up and state.
  virtual QLXRESULT Enable(QLXFeature kind, uint32_t index) = 0;
  virtual QLXRESULT Disable(QLXFeature kind, uint32_t index) = 0;
  virtual QLXRESULT Initialize(void* nativeView, const QLXRenderLayerInit* init) = 0;
  virtual QLXRESULT Clear(uint32_t buffers) = 0;
  virtual QLXRESULT MakeCurrent() = 0;
  // Leaves the shared drawing context as the stage's presenter expects it, at the end of a frame.
  virtual QLXRESULT RestoreSharedState() = 0;
  virtual QLXRESULT Reset() = 0;
  virtual QLXRESULT Shutdown() = 0;

  // Drawing.
  virtual QLXRESULT DrawLines(const QLXLineRecord* line) = 0;
  virtual QLXRESULT DrawMeshLines(QLXMeshInterleaved* mesh, const uint16_t* indices, uint32_t lineCount) = 0;
  virtual QLXRESULT DrawParticles(const QLXParticleDraw& particles) = 0;
  virtual QLXRESULT DrawPolygons(QLXMeshInterleaved* mesh) = 0;
  virtual QLXRESULT DrawSphere(int32_t resolutionA, int32_t resolutionB, float radius) = 0;

  // Queries, answered from the cache.
  virtual QLXRESULT GetOpaqueBlock(std::array<uint8_t, 16>* out) = 0;
  virtual QLXRESULT GetCullMode(uint32_t* out) = 0;
  virtual QLXRESULT GetSupportedBufferFormats(uint32_t buffer, std::array<bool, 5>* out) = 0;
  virtual QLXRESULT GetBufferFormat(uint32_t buffer, int32_t* out) = 0;
  virtual QLXRESULT GetDepthMode(uint32_t* out) = 0;
  virtual QLXRESULT GetFocalLength(float* out) = 0;
  virtual QLXRESULT GetGlobalAmbient(std::array<float, 3>* out) = 0;
  virtual QLXRESULT GetCapability(QLXCapability kind, QLXCapabilityValue* out) = 0;
  virtual QLXRESULT GetLimit(uint32_t kind, int32_t* out) = 0;
  virtual QLXRESULT GetModelMatrix(QLXMatrix4x4* out) = 0;
  virtual QLXRESULT GetPolygonMode(uint32_t* out) = 0;
  virtual QLXRESULT IsFeatureAvailable(bool* out) = 0;
  virtual QLXRESULT GetSupportedTextureFormats(std::array<bool, 8>* out) = 0;
  virtual QLXRESULT GetFrustumPlaneNormals(std::array<QLXVector3, 4>* out) = 0;
  virtual QLXRESULT GetViewport(int32_t* x, int32_t* y, int32_t* width, int32_t* height) = 0;
  virtual QLXRESULT GetMatrix(QLXMatrixKind kind, QLXMatrix4x4* out) = 0;
  virtual QLXRESULT GetClipFar(float* out) = 0;
  virtual QLXRESULT GetClipNear(float* out) = 0;
  virtual QLXRESULT GetBlendFunction(uint32_t* source, uint32_t* destination) = 0;
  virtual QLXRESULT GetDeviceInfo(void* out) = 0;
  virtual QLXRESULT ProjectPoint(const QLXVector3* point, std::array<float, 2>* out) = 0;
  virtual QLXRESULT ProjectPointWithDepth(const QLXVector3* point, QLXVector3* out) = 0;
  virtual bool ExceedsMaxTextureHeight(int32_t height) = 0;
  virtual bool ExceedsMaxTextureWidth(int32_t width) = 0;

  // Fixed-function state.
  virtual QLXRESULT SetOpaqueBlock(const std::array<uint8_t, 16>* block) = 0;
  virtual QLXRESULT SetOpaqueMask(uint32_t mask) = 0;
  virtual QLXRESULT SetClearValue(uint32_t buffer, const float* value) = 0;
  virtual QLXRESULT SetClipFar(float value) = 0;
  virtual QLXRESULT SetClipNear(float value) = 0;
  virtual QLXRESULT SetClipNearFar(float nearClip, float farClip) = 0;
  virtual QLXRESULT SetCullMode(uint32_t face) = 0;
  virtual QLXRESULT SetCurrentColor(const std::array<float, 4>* color) = 0;
  virtual QLXRESULT SetDepthMode(uint32_t function) = 0;
  virtual QLXRESULT SetProjection(float fieldOfViewDegrees) = 0;
  virtual QLXRESULT SetProjectionMode(uint32_t mode) = 0;  // 0 perspective, 1 orthographic
  virtual QLXRESULT SetOrthoHeight(float height) = 0;
  virtual QLXRESULT SetFogAttributes(const std::array<float, 4>* color, uint32_t nicest, float start, float end,
                                     float density) = 0;
  virtual QLXRESULT SetFogMode(uint32_t mode) = 0;
  virtual QLXRESULT SetFrontWindingOrder(uint32_t order) = 0;
  virtual QLXRESULT SetGlobalAmbient(const std::array<float, 4>* color) = 0;
  virtual QLXRESULT SetLineSmooth(uint32_t on) = 0;
  virtual QLXRESULT SetLineThickness(float width) = 0;
  virtual QLXRESULT SetPixelAspectRatio(float ratio) = 0;
  virtual QLXRESULT SetPolygonMode(uint32_t mode) = 0;
  virtual QLXRESULT SetPolygonOffset(float factor, float units) = 0;
  virtual QLXRESULT SetShadeModel(uint32_t model) = 0;  // 0 smooth, 1 flat
  virtual QLXRESULT SetBlendFunction(uint32_t source, uint32_t destination) = 0;
  virtual QLXRESULT SetBlendMode(uint32_t mode) = 0;

  // Lights and materials.
  virtual QLXRESULT SetLightAttribute(uint32_t light, uint32_t attribute, const float* value) = 0;
  virtual QLXRESULT SetLightColor(uint32_t light, uint32_t which, const std::array<float, 4>* color) = 0;
  virtual QLXRESULT SetLightDirection(uint32_t light, const std::array<float, 3>* direction) = 0;
  // x, y, z and w: 0 for a direction, 1 for a point.
  virtual QLXRESULT SetLightPosition(uint32_t light, const std::array<float, 4>* position) = 0;
  virtual QLXRESULT SetLightType(uint32_t light, int32_t type) = 0;
  virtual QLXRESULT SetMaterial(uint32_t which, const std::array<float, 4>* color) = 0;
  virtual QLXRESULT SetMaterialShine(float shininess) = 0;

  // Matrices and the viewport.
  virtual QLXRESULT SetModelMatrix(const QLXMatrix4x4* matrix) = 0;
  virtual QLXRESULT SetViewMatrix(const QLXMatrix4x4* matrix) = 0;
  virtual QLXRESULT SetLastViewMatrix(const QLXMatrix4x4* matrix) = 0;
  virtual QLXRESULT SetAuxiliaryMatrix(const QLXMatrix4x4* matrix) = 0;
  virtual QLXRESULT SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height, bool windowFlag) = 0;
  virtual QLXRESULT SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) = 0;

  // Textures and texture units.
  virtual QLXRESULT GenerateTextureId(uint32_t* out) = 0;
  virtual QLXRESULT DeleteTexture(uint32_t textureId) = 0;
  virtual QLXRESULT IsTexture(uint32_t textureId, bool* out) = 0;
  virtual QLXRESULT SetActiveTexture(uint32_t unit, uint32_t textureId) = 0;
  virtual QLXRESULT SetTextureBlendConstant(uint32_t unit, float value) = 0;
  virtual QLXRESULT SetTextureBlendSource(uint32_t unit, int32_t source) = 0;
  virtual QLXRESULT SetTextureWrap(uint32_t unit, uint32_t axis, int32_t mode) = 0;
  virtual QLXRESULT SetTextureData(uint32_t textureId, const QLXTextureImage& image) = 0;
  virtual QLXRESULT SetDefaultTextureFormat(uint32_t format) = 0;
  virtual QLXRESULT SetTextureFilterMag(uint32_t textureId, uint32_t filter) = 0;
  virtual QLXRESULT SetTextureFilterMin(uint32_t textureId, uint32_t filter) = 0;
  virtual QLXRESULT SetTextureFunc(uint32_t unit, int32_t function) = 0;
  virtual QLXRESULT SetTextureCoordinateSource(uint32_t unit, int32_t source) = 0;
  // The layer's record of the texture, made when there is none.
  virtual QLXRESULT GetTextureObject(uint32_t textureId, Ref<IRLTextureObject>* out, uint32_t renderTexture) = 0;

  // Render targets.
  virtual QLXRESULT CreateRenderTexture(uint32_t textureId, const QLXTextureImage& image) = 0;
  virtual QLXRESULT CreateOffscreenTarget() = 0;
  virtual QLXRESULT SelectOffscreenTarget() = 0;
  virtual QLXRESULT ReleaseOffscreenTarget() = 0;
  virtual QLXRESULT SetRenderTarget(uint32_t textureId) = 0;
  virtual QLXRESULT SetRenderTargetFace(uint32_t textureId, uint32_t face) = 0;
  virtual QLXRESULT ReadRenderTarget(uint32_t textureId, void* buffer, uint32_t size) = 0;
  virtual QLXRESULT ReadRenderTargetFace(uint32_t textureId, uint32_t face, void* buffer, uint32_t size) = 0;
  virtual QLXRESULT PushRenderTargetState() = 0;
  virtual QLXRESULT PopRenderTargetState() = 0;
  virtual QLXRESULT PopAllRenderTargetStates() = 0;
  virtual QLXRESULT GetTopRenderTargetState(QLXRenderTargetId* id, QLXRect* deviceArea, QLXRect* windowArea) = 0;
  virtual QLXRESULT SetRenderTargetId(QLXRenderTargetId id) = 0;
  virtual QLXRESULT BeginRenderTarget(QLXRenderTargetId id, int32_t* width, int32_t* height) = 0;
  virtual QLXRESULT EndRenderTarget(QLXRenderTargetId id) = 0;
  virtual QLXRESULT BindWindowTarget() = 0;

  // GPU programs, which this system never loads.
  virtual QLXRESULT GenerateShaderProgramId(uint32_t* out) = 0;
  virtual QLXRESULT GenerateShaderProgramSetId(uint32_t* out) = 0;
  virtual QLXRESULT CreateShaderProgram(uint32_t id, QLXGPUProgramSourceInfo* program) = 0;
  virtual QLXRESULT CreateShaderProgramSet(uint32_t id, const uint32_t* programIds, uint32_t count) = 0;
  virtual QLXRESULT IsShaderProgram(uint32_t id, bool* out) = 0;
  virtual QLXRESULT IsShaderProgramSet(uint32_t id, bool* out) = 0;
  virtual QLXRESULT SetShaderProgramSet(uint32_t id) = 0;
  virtual QLXRESULT GetShaderProgramSet(uint32_t* out) = 0;
  virtual QLXRESULT DeleteShaderProgram(uint32_t id) = 0;
  virtual QLXRESULT DeleteShaderProgramSet(uint32_t id) = 0;
  virtual QLXRESULT SetShaderProgramConstant(uint32_t setId, uint32_t stage, const char* name, uint32_t type,
                                             uint32_t count, const void* data) = 0;
  virtual QLXRESULT GetSupportedVertexProfiles(const uint32_t* profiles, uint32_t count, uint32_t* outList,
                                               uint32_t* inOutCount) = 0;
  virtual QLXRESULT GetSupportedFragmentProfiles(const uint32_t* profiles, uint32_t count, uint32_t* outList,
                                                 uint32_t* inOutCount) = 0;
  virtual QLXRESULT BindShaderProgramSet(QLXShaderProgramSet* set) = 0;
  virtual int IsOwnProgramSet(QLXShaderProgramSet* set) = 0;
};

}  // namespace ruvi
