// `CQLXRenderLayerOpenGL`, the render layer on OpenGL ES 1.1 with the OES frame-buffer extension. The core decides
// every state change and keeps the cache; this realisation tells the hardware, plans texture layers into
// multitexture passes, and renders into textures through frame buffers. It draws in the context that is current at
// `Initialize`, which it shares with the stage's presenter: `RestoreSharedState` hands the context back as the
// presenter expects it, and the next `MakeCurrent` sends the cached state again.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "3d/render/layer/render_layer_core.h"
#include "3d/render/layer/texture_passes.h"
#include "platform/window/gl_calls.h"

namespace ruvi {

struct GlFunctions;
class GlTextureObject;

class CQLXRenderLayerOpenGL : public CQLXRenderLayer2, private TextureNameSource {
 public:
  static Ref<CQLXRenderLayerOpenGL> Create();
  ~CQLXRenderLayerOpenGL() override;

  QLXRESULT Initialize(void* nativeView, const QLXRenderLayerInit* init) override;
  QLXRESULT MakeCurrent() override;
  QLXRESULT RestoreSharedState() override;
  QLXRESULT Reset() override;
  QLXRESULT Shutdown() override;
  QLXRESULT Enable(QLXFeature kind, uint32_t index) override;
  QLXRESULT Disable(QLXFeature kind, uint32_t index) override;
  QLXRESULT Clear(uint32_t buffers) override;

  QLXRESULT DrawLines(const QLXLineRecord* line) override;
  QLXRESULT DrawMeshLines(QLXMeshInterleaved* mesh, const uint16_t* indices, uint32_t lineCount) override;
  QLXRESULT DrawParticles(const QLXParticleDraw& particles) override;
  QLXRESULT DrawPolygons(QLXMeshInterleaved* mesh) override;

  QLXRESULT GetDepthMode(uint32_t* out) override;
  QLXRESULT GetBlendFunction(uint32_t* source, uint32_t* destination) override;
  QLXRESULT SetClearValue(uint32_t buffer, const float* value) override;
  QLXRESULT SetCullMode(uint32_t face) override;
  QLXRESULT SetCurrentColor(const std::array<float, 4>* color) override;
  QLXRESULT SetDepthMode(uint32_t function) override;
  QLXRESULT SetFogAttributes(const std::array<float, 4>* color, uint32_t nicest, float start, float end,
                             float density) override;
  QLXRESULT SetFogMode(uint32_t mode) override;
  QLXRESULT SetFrontWindingOrder(uint32_t order) override;
  QLXRESULT SetGlobalAmbient(const std::array<float, 4>* color) override;
  QLXRESULT SetLineSmooth(uint32_t on) override;
  QLXRESULT SetLineThickness(float width) override;
  QLXRESULT SetPolygonOffset(float factor, float units) override;
  QLXRESULT SetShadeModel(uint32_t model) override;
  QLXRESULT SetBlendFunction(uint32_t source, uint32_t destination) override;

  QLXRESULT SetLightAttribute(uint32_t light, uint32_t attribute, const float* value) override;
  QLXRESULT SetLightColor(uint32_t light, uint32_t which, const std::array<float, 4>* color) override;
  QLXRESULT SetLightDirection(uint32_t light, const std::array<float, 3>* direction) override;
  QLXRESULT SetLightPosition(uint32_t light, const std::array<float, 4>* position) override;
  QLXRESULT SetLightType(uint32_t light, int32_t type) override;
  QLXRESULT SetMaterial(uint32_t which, const std::array<float, 4>* color) override;
  QLXRESULT SetMaterialShine(float shininess) override;

  QLXRESULT DeleteTexture(uint32_t textureId) override;
  QLXRESULT IsTexture(uint32_t textureId, bool* out) override;
  QLXRESULT SetTextureData(uint32_t textureId, const QLXTextureImage& image) override;
  QLXRESULT SetTextureFilterMag(uint32_t textureId, uint32_t filter) override;
  QLXRESULT SetTextureFilterMin(uint32_t textureId, uint32_t filter) override;
  QLXRESULT CreateRenderTexture(uint32_t textureId, const QLXTextureImage& image) override;
  QLXRESULT ReadRenderTarget(uint32_t textureId, void* buffer, uint32_t size) override;

  // Uses no more hardware texture units than this from the next `Initialize` on, as smaller hardware would.
  void LimitHardwareUnits(uint32_t count) { unitLimit_ = count; }
  // What the last `DrawPolygons` planned, for tests of the passes.
  const TexturePassPlan& lastPlan() const { return plan_; }

 protected:
  CQLXRenderLayerOpenGL();

  void ProjectionChanged() override;
  void ModelViewChanged(bool normalize) override;
  void ViewportPlaced(const QLXRect& area) override;
  Ref<IRLTextureObject> NewTextureObject(uint32_t textureId, bool renderTexture) override;
  QLXRESULT BeginTexture(IRLTextureObject& record, uint32_t face) override;
  QLXRESULT EndTexture(IRLTextureObject& record, uint32_t face) override;
  // OpenGL ES has no line polygon mode: the sphere's edges are drawn as lines.
  QLXRESULT DrawSphereMesh(QLXMeshInterleaved* mesh) override;

 private:
  uint32_t GenerateName() override;
  void DeleteName(uint32_t name) override;

  QLXRESULT Probe();
  void ReapplyState();
  // The hardware's write masks, always through these: while a cube face is drawn, which reaches no buffer here,
  // they stay off whatever the state asks, and the face's end puts back what was asked for meanwhile.
  void DepthWrites(bool on);
  void ColorWrites(bool on);
  // A clear waits for whatever could show what it cleared or change what it would clear: a draw, a read, a change of
  // target, scissor or colour mask, an upload, the hand-back. Clears that follow it join it, so that the clears that
  // open a frame cost one.
  void FlushClear();
  void SelectUnit(uint32_t unit);
  // Turns a unit's texturing and coordinate array off, selecting it only when the hardware may have either on:
  // each change of the selected unit makes the rasteriser take up its texture state again at the next draw.
  void TexturingOff(uint32_t unit);
  void TexturingOn(uint32_t unit) { *unitsOff_ &= ~(1U << unit); }
  void AllTexturingOff();
  QLXRESULT uploadCompressed(IRLTextureObject& record, uint32_t format, const QLXTextureImage& image);
  QLXRESULT uploadPixels(IRLTextureObject& record, uint32_t format, const QLXTextureImage& image);
  void BindForSetUp(uint32_t textureId);
  void RebindAfterSetUp(uint32_t textureId);
  // Sets the magnifying or minifying filter of a texture that the core has taken the filter for.
  void ApplyFilter(uint32_t textureId, uint32_t parameter, uint32_t filter);
  QLXRESULT ApplyWrap(const IRLTextureUnit& unit);
  void SetUpUnits(const std::array<uint32_t, 8>& row, bool baseFunctions);
  // The logical unit that each hardware unit takes in a pass: the plan's row, or for a lit first pass whose lit colour
  // is clamped, that row behind the unit that clamps it; `kSplitPass` is the texture that the clamp moved out.
  const std::array<uint32_t, 8>& HardwareRow(uint32_t pass) const;
  void PlanLitColourClamp();
  void ClampUntexturedLitColour();
  void SetUpClampingStage();
  // The fog's colour for a pass that blends into the frame as a unit of this function would combine.
  void FogColourForPass(int32_t function);
  QLXRESULT DrawFogPasses(QLXMeshInterleaved& mesh);
  QLXRESULT DrawBlendedFogPass(QLXMeshInterleaved& mesh);
  bool MultipliesOverTheFirst() const;
  void BasePassState(bool withTextures);
  void PassState(uint32_t pass);
  bool SpecularPassState();
  bool SpecularColorShows() const;
  QLXRESULT DrawPass(QLXMeshInterleaved& mesh, uint32_t pass, bool vertexColors);
  QLXRESULT DrawParticleBatch(const QLXParticleDraw& draw, uint32_t first, uint32_t count, const QLXVector3& up,
                              const QLXVector3& side);

  std::shared_ptr<const GlFunctions> gl_;
  GlContext context_;
  bool stateHandedBack_ = false;
  bool pvrtcHardware_ = false;  // else PVRTC data is decoded here
  uint32_t unitLimit_ = 8;
  bool faceMasked_ = false;
  bool colorWrites_ = true;  // as last asked for
  bool depthWrites_ = true;  // as last asked for
  struct PendingClear {
    uint32_t bits = 0;  // OpenGL's buffer bits
    std::array<float, 4> color{};
    float depth = 1;
  };
  std::optional<PendingClear> pendingClear_;
  QLXRect scissor_{};  // the hardware's scissor rectangle
  bool offsetMatricesPushed_ = false;
  // A bit for each hardware unit known to have texturing and its coordinate array off, shared with the texture
  // records, which may turn texturing on.
  std::shared_ptr<uint32_t> unitsOff_ = std::make_shared<uint32_t>(0);
  TexturePassPlan plan_;
  bool clampsLitColour_ = false;
  std::array<uint32_t, 8> clampedRow_{};
  // The pass of its own that the last texture of a first pass takes when the clamp leaves it no unit.
  static constexpr uint32_t kSplitPass = 8;
  bool splitsLastUnit_ = false;
  std::array<uint32_t, 8> splitRow_{};
  bool fogTinted_ = false;  // the hardware's fog colour is a pass's, not the cached one
  // How the passes of this draw take the fog: each on its own, or leaving it, or the fog's colour, to passes after
  // the last, by whether what they draw hides what lies behind.
  enum class FogOrder { EachPass, AfterOpaque, AfterBlended };
  FogOrder fogOrder_ = FogOrder::EachPass;
  uint32_t clampTexture_ = 0;  // the white texel that an untextured lit draw passes through while fog is on
  struct ParticleCorner {
    float position[3];
    float texel[2];
    uint8_t color[4];  // red, green, blue, alpha
  };
  std::vector<ParticleCorner> particleCorners_;
  std::vector<uint16_t> particleIndices_;
};

}  // namespace ruvi
