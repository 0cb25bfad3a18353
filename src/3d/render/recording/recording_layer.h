// A render layer that draws nothing and writes down, as one readable line each, the state changes and draws that
// reach it, over the same state cache as the hardware layer. Tests of view rendering read its lines; the queries
// answer from the cache as they do on hardware, with the limits the test chooses.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "3d/render/layer/render_layer_core.h"

namespace ruvi {

class CQLXRecordingRenderLayer : public CQLXRenderLayer2 {
 public:
  struct Options {
    RenderLayerLimits limits{.maxClipPlanes = 6, .maxLights = 8, .maxTextureSize = 2048, .hardwareUnits = 2};
    std::string vendor = "Ruvi", renderer = "Recording", version = "1.1";
    // Runs GPU programs of the source-text profiles, for tests of what draws through them: the layer then keeps
    // the programs and program sets it is given and writes down every constant set on them.
    bool gpuPrograms = false;
    // Keeps a copy of the pixels of the last uncompressed image handed to `SetTextureData`.
    bool keepTexels = false;
  };
  static Ref<CQLXRecordingRenderLayer> Create(const Options& options);
  static Ref<CQLXRecordingRenderLayer> Create() { return Create(Options{}); }

  const std::vector<std::string>& calls() const { return calls_; }
  // The lines that begin with the operation's name.
  std::vector<std::string> callsTo(std::string_view name) const;
  void clearCalls() {
    calls_.clear();
    drawnFaces_ = 0;
  }
  // The faces of every mesh drawn as polygons since the calls were last cleared.
  uint64_t drawnFaces() const { return drawnFaces_; }
  // With `keepTexels`, the pixels of the last uncompressed image handed to `SetTextureData`, as many bytes as its
  // layout says.
  const std::vector<uint8_t>& lastTexels() const { return lastTexels_; }

  QLXRESULT Initialize(void* nativeView, const QLXRenderLayerInit* init) override;
  QLXRESULT DrawPolygons(QLXMeshInterleaved* mesh) override;
  QLXRESULT DrawParticles(const QLXParticleDraw& particles) override;
  QLXRESULT DrawSphere(int32_t resolutionA, int32_t resolutionB, float radius) override;
  QLXRESULT SetClearValue(uint32_t buffer, const float* value) override;
  QLXRESULT Enable(QLXFeature kind, uint32_t index) override;
  QLXRESULT Disable(QLXFeature kind, uint32_t index) override;
  QLXRESULT Clear(uint32_t buffers) override;
  QLXRESULT MakeCurrent() override;
  QLXRESULT RestoreSharedState() override;
  QLXRESULT DrawLines(const QLXLineRecord* line) override;
  QLXRESULT DrawMeshLines(QLXMeshInterleaved* mesh, const uint16_t* indices, uint32_t lineCount) override;
  QLXRESULT SetOpaqueBlock(const std::array<uint8_t, 16>* block) override;
  QLXRESULT SetOpaqueMask(uint32_t mask) override;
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
  QLXRESULT DeleteTexture(uint32_t textureId) override;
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
  QLXRESULT CreateRenderTexture(uint32_t textureId, const QLXTextureImage& image) override;
  QLXRESULT SetRenderTarget(uint32_t textureId) override;
  QLXRESULT SetRenderTargetFace(uint32_t textureId, uint32_t face) override;
  QLXRESULT BeginRenderTarget(QLXRenderTargetId id, int32_t* width, int32_t* height) override;
  QLXRESULT EndRenderTarget(QLXRenderTargetId id) override;
  QLXRESULT SetShaderProgramSet(uint32_t id) override;
  QLXRESULT CreateShaderProgram(uint32_t id, QLXGPUProgramSourceInfo* program) override;
  QLXRESULT CreateShaderProgramSet(uint32_t id, const uint32_t* programIds, uint32_t count) override;
  QLXRESULT IsShaderProgram(uint32_t id, bool* out) override;
  QLXRESULT IsShaderProgramSet(uint32_t id, bool* out) override;
  QLXRESULT GetShaderProgramSet(uint32_t* out) override;
  QLXRESULT DeleteShaderProgram(uint32_t id) override;
  QLXRESULT DeleteShaderProgramSet(uint32_t id) override;
  QLXRESULT SetShaderProgramConstant(uint32_t setId, uint32_t stage, const char* name, uint32_t type, uint32_t count,
                                     const void* data) override;

 private:
  explicit CQLXRecordingRenderLayer(const Options& options) : options_(options) {}
  template <class... Args>
  void note(std::string_view name, const Args&... args);

  Options options_;
  std::vector<std::string> calls_;
  uint64_t drawnFaces_ = 0;
  std::vector<uint8_t> lastTexels_;
  std::set<uint32_t> programs_, programSets_;
  uint32_t currentProgramSet_ = 0;
};

}  // namespace ruvi
