// A view is the scene's camera: a node that turns the subtree under its scene root into a picture in one rectangle
// of the 3D sprite. It keeps the rectangle and projection, what is cleared before drawing, the fog, the frustum it
// culls with, and the view that the device renders after it. The scene root and the chained view are watched, not
// counted: when either goes, the view lets go of it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "3d/base/material.h"
#include "3d/scene/nodes/node.h"
#include "3d/scene/schedule/input_manager.h"
#include "3d/scene/views/draw_order.h"
#include "3d/scene/views/view_frustum.h"
#include "3d/scene/views/view_layers.h"
#include "3d/scene/views/view_projection.h"

namespace ruvi {

class QLXLight;
class QLXModifier;
class QLXStyle;

// The name of the camera that every world starts with and every reset brings back, as scripts and world files
// know it.
inline constexpr std::string_view kDefaultViewName = "DefaultView";

namespace fogmode {
inline constexpr uint32_t kLinear = 0;
inline constexpr uint32_t kExponential = 1;
inline constexpr uint32_t kExponentialSquared = 2;
}  // namespace fogmode

// The kinds of GetClearValue and SetClearValue.
namespace clearvalue {
inline constexpr uint32_t kDepth = 0x100;
inline constexpr uint32_t kAccumulation = 0x200;
inline constexpr uint32_t kStencil = 0x400;
inline constexpr uint32_t kColor = 0x4000;
}  // namespace clearvalue

// Bits of RenderView's flags.
inline constexpr uint32_t kDrawOverlays = 0x1;
inline constexpr uint32_t kNoFog = 0x1;

class QLXView : virtual public QLXNode, virtual public QLXViewLink, virtual public QLXPointPicker {
 public:
  virtual float GetViewportAspect() = 0;
  virtual QLXRESULT GetLayerItemCount(uint32_t layer, uint32_t* out) = 0;
  // Items count from 1 in drawing order; a position beyond the count appends.
  virtual QLXRESULT InsertLayerItem(uint32_t layer, uint32_t n, uint32_t textureId, float x, float y,
                                    float rotation) = 0;
  virtual QLXRESULT AppendLayerItem(uint32_t layer, uint32_t textureId, float x, float y, float rotation) = 0;
  virtual QLXRESULT RemoveLayerItem(uint32_t layer, uint32_t n) = 0;
  virtual QLXRESULT GetLayerItemLocation(uint32_t layer, uint32_t n, float* x, float* y) = 0;
  virtual QLXRESULT SetLayerItemLocation(uint32_t layer, uint32_t n, float x, float y) = 0;
  virtual QLXRESULT GetLayerItemTexture(uint32_t layer, uint32_t n, uint32_t* textureId) = 0;
  virtual QLXRESULT SetLayerItemTexture(uint32_t layer, uint32_t n, uint32_t textureId) = 0;
  virtual QLXRESULT GetLayerItemScale(uint32_t layer, uint32_t n, float* scale) = 0;
  virtual QLXRESULT SetLayerItemScale(uint32_t layer, uint32_t n, float scale) = 0;
  virtual QLXRESULT GetLayerItemScaleX(uint32_t layer, uint32_t n, float* scale) = 0;
  virtual QLXRESULT SetLayerItemScaleX(uint32_t layer, uint32_t n, float scale) = 0;
  virtual QLXRESULT GetLayerItemScaleY(uint32_t layer, uint32_t n, float* scale) = 0;
  virtual QLXRESULT SetLayerItemScaleY(uint32_t layer, uint32_t n, float scale) = 0;
  virtual QLXRESULT GetLayerItemRotation(uint32_t layer, uint32_t n, float* degrees) = 0;
  virtual QLXRESULT SetLayerItemRotation(uint32_t layer, uint32_t n, float degrees) = 0;
  virtual QLXRESULT GetLayerItemRegPoint(uint32_t layer, uint32_t n, float* x, float* y) = 0;
  virtual QLXRESULT SetLayerItemRegPoint(uint32_t layer, uint32_t n, float x, float y) = 0;
  virtual QLXRESULT CheckLayerItem(uint32_t layer, uint32_t n) = 0;
  virtual QLXRESULT GetLayerItemBlend(uint32_t layer, uint32_t n, float* blend) = 0;
  virtual QLXRESULT SetLayerItemBlend(uint32_t layer, uint32_t n, float blend) = 0;
  virtual QLXRESULT DrawBackdropsOrOverlays(uint32_t layer, QLXRenderLayer2* renderLayer) = 0;
  virtual const QLXVector3* GetFrustumPlane(uint32_t index) = 0;
  virtual QLXRESULT GetClearEnabled(uint32_t mask, bool* out) = 0;
  virtual QLXRESULT GetClearValue(uint32_t kind, void* out) = 0;
  virtual float GetProjectionDistance() = 0;
  virtual float GetFarClip() = 0;
  virtual float GetNearClip() = 0;
  virtual QLXRESULT GetChainedView(Ref<QLXView>* out) = 0;
  virtual QLXRESULT GetViewportOrigin(float* x, float* y) = 0;
  virtual QLXRESULT GetSceneRoot(QLXNode** out) = 0;
  virtual QLXRESULT GetViewLabel(std::string* out) = 0;
  virtual QLXRESULT GetViewportSizeF(float* width, float* height) = 0;
  virtual QLXRESULT GetReferenceSize(float* width, float* height) = 0;
  virtual QLXRESULT GetAttachedObject(Ref<QLXUnknown>* out) = 0;
  virtual QLXRESULT PickAll(QLXSimpleList* models, Ref<QLXSimpleList>* picks, float x, float y,
                            float maximumDistance) = 0;
  // The model nearest under the view point, without a reference; null when none is.
  virtual QLXRESULT PickFirst(QLXNode** out, float x, float y) = 0;
  virtual QLXRESULT ViewPointToCamera(QLXVector3* out, float x, float y) = 0;
  virtual QLXRESULT CameraToViewPoint(const QLXVector3& point, int32_t* x, int32_t* y) = 0;
  virtual QLXRESULT RenderWithOverlays(QLXRenderLayer2* layer, float x, float y) = 0;
  virtual QLXRESULT SetClearEnabled(uint32_t mask, bool on) = 0;
  virtual QLXRESULT SetClearValue(uint32_t kind, const void* values) = 0;
  virtual QLXRESULT SetFarClip(float distance) = 0;
  virtual QLXRESULT SetNearClip(float distance) = 0;
  virtual QLXRESULT SetChainedView(QLXView* view) = 0;
  virtual QLXRESULT SetViewportOrigin(float x, float y) = 0;
  virtual QLXRESULT SetOrthoHeight(float height) = 0;
  virtual QLXRESULT SetFieldOfView(float degrees) = 0;
  virtual QLXRESULT SetProjectionMode(uint32_t mode) = 0;
  virtual QLXRESULT SetSceneRoot(QLXNode* root) = 0;
  virtual QLXRESULT SetViewLabel(const std::string& label) = 0;
  virtual QLXRESULT SetReferenceSize(float width, float height) = 0;
  virtual QLXRESULT SetViewportSize(float width, float height) = 0;
  virtual QLXRESULT SetScaleX(float scale) = 0;
  virtual QLXRESULT SetScaleY(float scale) = 0;
  virtual QLXRESULT SetAttachedObject(QLXUnknown* object) = 0;
  virtual uint32_t TestSphereWithOutcode(const QLXSphere& sphere, uint32_t* code) = 0;
  virtual bool GetFogEnabled() = 0;
  virtual QLXRESULT SetFogEnabled(bool on) = 0;
  virtual QLXRESULT GetFogColor(std::array<float, 4>* out) = 0;
  virtual uint32_t GetFogMode() = 0;
  virtual float GetFogNear() = 0;
  virtual float GetFogFar() = 0;
  virtual float GetFogDensity() = 0;
  virtual QLXRESULT SetFogColor(float r, float g, float b, float a) = 0;
  virtual QLXRESULT SetFogMode(uint32_t mode) = 0;
  virtual QLXRESULT SetFogNear(float distance) = 0;
  virtual QLXRESULT SetFogFar(float distance) = 0;
  virtual QLXRESULT UpdateCamera() = 0;
  virtual QLXRESULT SetFirstEffect(QLXUnknown* effect) = 0;
  virtual Ref<QLXUnknown> GetFirstEffect() = 0;
  virtual QLXRESULT SetSecondEffect(QLXUnknown* effect) = 0;
  virtual Ref<QLXUnknown> GetSecondEffect() = 0;
  virtual void SetSecondFlag(bool on) = 0;
  virtual bool GetSecondFlag() = 0;
  virtual void SetExclusive(bool on) = 0;
  virtual bool GetExclusive() = 0;
  // The post-processing effects the device applies to the view's picture, in order; the view only keeps them.
  virtual QLXRESULT GetPostEffects(std::vector<Ref<QLXUnknown>>** out) = 0;
  virtual QLXRESULT RenderView(QLXRenderLayer2* layer, float x, float y, uint32_t drawFlags, uint32_t fogFlags) = 0;
};

class CQLXView final : public CQLXNode, public QLXView {
 public:
  // The fog's density follows its mode and far distance from the start, as after any change of them and as a view
  // read from a world file has it: fog switched on with the defaults shows as it will once the world is saved.
  CQLXView() {
    updateThroughObject();
    updateFogDensity();
  }
  ~CQLXView() override;

  // QLXNode, where the view differs.
  QLXRESULT SetSceneGraph(QLXSceneGraph* graph) override;
  uint32_t UpdateWorldMatrix(bool update) override;
  QLXRESULT ObjectDestroyed(const void* object) override;
  QLXRESULT Render(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights, QLXViewLink* view) override;

  // QLXViewLink.
  QLXRESULT AddVisibleInstance(QLXModel* model) override;
  QLXSphereTest TestSphere(const QLXSphere& sphere) override;
  // The shader that a post effect puts in place of every model's own while it draws the scene again.
  QLXShader* GetOverrideShader() override;
  QLXRESULT GetViewportSize(int32_t* width, int32_t* height) override;
  QLXRESULT GetProjectionMode(uint32_t* out) override;
  float GetFieldOfView() override { return projection_.fieldOfView(); }
  float GetOrthoHeight() override { return projection_.orthoHeight; }
  QLXView* AsView() override { return this; }

  // QLXPointPicker.
  QLXRESULT PickNodeAt(float x, float y, Ref<QLXUnknown>* out) override;

  float GetViewportAspect() override { return projection_.viewportAspect; }
  QLXRESULT GetLayerItemCount(uint32_t layer, uint32_t* out) override;
  QLXRESULT InsertLayerItem(uint32_t layer, uint32_t n, uint32_t textureId, float x, float y, float rotation) override;
  QLXRESULT AppendLayerItem(uint32_t layer, uint32_t textureId, float x, float y, float rotation) override;
  QLXRESULT RemoveLayerItem(uint32_t layer, uint32_t n) override;
  QLXRESULT GetLayerItemLocation(uint32_t layer, uint32_t n, float* x, float* y) override;
  QLXRESULT SetLayerItemLocation(uint32_t layer, uint32_t n, float x, float y) override;
  QLXRESULT GetLayerItemTexture(uint32_t layer, uint32_t n, uint32_t* textureId) override;
  QLXRESULT SetLayerItemTexture(uint32_t layer, uint32_t n, uint32_t textureId) override;
  QLXRESULT GetLayerItemScale(uint32_t layer, uint32_t n, float* scale) override;
  QLXRESULT SetLayerItemScale(uint32_t layer, uint32_t n, float scale) override;
  QLXRESULT GetLayerItemScaleX(uint32_t layer, uint32_t n, float* scale) override;
  QLXRESULT SetLayerItemScaleX(uint32_t layer, uint32_t n, float scale) override;
  QLXRESULT GetLayerItemScaleY(uint32_t layer, uint32_t n, float* scale) override;
  QLXRESULT SetLayerItemScaleY(uint32_t layer, uint32_t n, float scale) override;
  QLXRESULT GetLayerItemRotation(uint32_t layer, uint32_t n, float* degrees) override;
  QLXRESULT SetLayerItemRotation(uint32_t layer, uint32_t n, float degrees) override;
  QLXRESULT GetLayerItemRegPoint(uint32_t layer, uint32_t n, float* x, float* y) override;
  QLXRESULT SetLayerItemRegPoint(uint32_t layer, uint32_t n, float x, float y) override;
  QLXRESULT CheckLayerItem(uint32_t layer, uint32_t n) override;
  QLXRESULT GetLayerItemBlend(uint32_t layer, uint32_t n, float* blend) override;
  QLXRESULT SetLayerItemBlend(uint32_t layer, uint32_t n, float blend) override;
  QLXRESULT DrawBackdropsOrOverlays(uint32_t layer, QLXRenderLayer2* renderLayer) override;
  const QLXVector3* GetFrustumPlane(uint32_t index) override;
  QLXRESULT GetClearEnabled(uint32_t mask, bool* out) override;
  QLXRESULT GetClearValue(uint32_t kind, void* out) override;
  float GetProjectionDistance() override { return projection_.projectionDistance; }
  float GetFarClip() override { return projection_.farClip; }
  float GetNearClip() override { return projection_.nearClip; }
  QLXRESULT GetChainedView(Ref<QLXView>* out) override;
  QLXRESULT GetViewportOrigin(float* x, float* y) override;
  QLXRESULT GetSceneRoot(QLXNode** out) override;
  QLXRESULT GetViewLabel(std::string* out) override;
  QLXRESULT GetViewportSizeF(float* width, float* height) override;
  QLXRESULT GetReferenceSize(float* width, float* height) override;
  QLXRESULT GetAttachedObject(Ref<QLXUnknown>* out) override;
  QLXRESULT PickAll(QLXSimpleList* models, Ref<QLXSimpleList>* picks, float x, float y, float maximumDistance) override;
  QLXRESULT PickFirst(QLXNode** out, float x, float y) override;
  QLXRESULT ViewPointToCamera(QLXVector3* out, float x, float y) override;
  QLXRESULT CameraToViewPoint(const QLXVector3& point, int32_t* x, int32_t* y) override;
  QLXRESULT RenderWithOverlays(QLXRenderLayer2* layer, float x, float y) override;
  QLXRESULT SetClearEnabled(uint32_t mask, bool on) override;
  QLXRESULT SetClearValue(uint32_t kind, const void* values) override;
  QLXRESULT SetFarClip(float distance) override { return projection_.SetFarClip(distance); }
  QLXRESULT SetNearClip(float distance) override { return projection_.SetNearClip(distance); }
  QLXRESULT SetChainedView(QLXView* view) override;
  QLXRESULT SetViewportOrigin(float x, float y) override;
  QLXRESULT SetOrthoHeight(float height) override { return projection_.SetOrthoHeight(height); }
  QLXRESULT SetFieldOfView(float degrees) override { return projection_.SetFieldOfView(degrees); }
  QLXRESULT SetProjectionMode(uint32_t mode) override;
  QLXRESULT SetSceneRoot(QLXNode* root) override;
  QLXRESULT SetViewLabel(const std::string& label) override;
  QLXRESULT SetReferenceSize(float width, float height) override;
  QLXRESULT SetViewportSize(float width, float height) override;
  QLXRESULT SetScaleX(float scale) override;
  QLXRESULT SetScaleY(float scale) override;
  QLXRESULT SetAttachedObject(QLXUnknown* object) override;
  uint32_t TestSphereWithOutcode(const QLXSphere& sphere, uint32_t* code) override;
  bool GetFogEnabled() override { return fog_.enabled; }
  QLXRESULT SetFogEnabled(bool on) override;
  QLXRESULT GetFogColor(std::array<float, 4>* out) override;
  uint32_t GetFogMode() override { return fog_.mode; }
  float GetFogNear() override { return fog_.nearDistance; }
  float GetFogFar() override { return fog_.farDistance; }
  float GetFogDensity() override { return fog_.density; }
  QLXRESULT SetFogColor(float r, float g, float b, float a) override;
  QLXRESULT SetFogMode(uint32_t mode) override;
  QLXRESULT SetFogNear(float distance) override;
  QLXRESULT SetFogFar(float distance) override;
  QLXRESULT UpdateCamera() override;
  QLXRESULT SetFirstEffect(QLXUnknown* effect) override;
  Ref<QLXUnknown> GetFirstEffect() override { return firstEffect_; }
  QLXRESULT SetSecondEffect(QLXUnknown* effect) override;
  Ref<QLXUnknown> GetSecondEffect() override { return secondEffect_; }
  void SetSecondFlag(bool on) override { secondFlag_ = on; }
  bool GetSecondFlag() override { return secondFlag_; }
  void SetExclusive(bool on) override { exclusive_ = on; }
  bool GetExclusive() override { return exclusive_; }
  QLXRESULT GetPostEffects(std::vector<Ref<QLXUnknown>>** out) override;
  QLXRESULT RenderView(QLXRenderLayer2* layer, float x, float y, uint32_t drawFlags, uint32_t fogFlags) override;

  // The frame's drawing forgets what it found visible and which lights it gathered, so that the next frame culls
  // and lights what moved where it now is.
  static void ForgetPreparedScene();
  const ViewProjection& projection() const { return projection_; }
  // The size that a sprite last fitted the view to; while the view still has it, no script has set the view's
  // rectangle since.
  std::pair<float, float> fittedSize() const { return fitted_; }
  void setFittedSize(float width, float height) { fitted_ = {width, height}; }
  // What the view's rectangle makes of it, kept while a picture of another size is drawn through the view and then
  // put back, with the scales of the views chained to it and the places of its overlays and backdrops.
  struct SizeState {
    ViewProjection projection;
    std::pair<float, float> fitted;
  };
  SizeState sizeState() const { return {projection_, fitted_}; }
  QLXRESULT restoreSizeState(const SizeState& state);
  const ViewFrustum& frustum() const { return frustum_; }
  const QLXSGMatrix& cameraMatrix() const { return camera_; }

 private:
  // The view's clip distances in world units follow its scale, found with its bounds.
  void leaveForBounds() override;
  struct Fog {
    bool enabled = false;
    std::array<float, 4> color{0, 0, 0, 0};
    uint32_t mode = fogmode::kExponential;
    float nearDistance = 0;
    float farDistance = 1000;
    float density = 0;
  };

  QLXView* asView() { return static_cast<QLXView*>(this); }
  void updateFogDensity();
  // The world-space ray under a view point.
  QLXRay pickRay(float x, float y);
  // A rendering of the scene root into the view, with the render layer's failures answered as they come: the root's
  // bounds and lights, the viewport, clear and backdrops, the camera, fog, culling and depth range, the models
  // (opaque ones, then blended ones back to front) and the overlays.
  QLXRESULT renderScene(QLXRenderLayer2* layer, float x, float y, uint32_t drawFlags, uint32_t fogFlags);
  // A new scene root's world matrices, bounds and lights.
  void gatherScene();
  QLXRESULT beginView(QLXRenderLayer2* layer, float x, float y);
  QLXRESULT setViewMatrices(QLXRenderLayer2* layer);
  QLXRESULT setFog(QLXRenderLayer2* layer, uint32_t fogFlags);
  QLXRESULT cullScene(QLXRenderLayer2* layer, QLXSceneGraph& graph);
  QLXRESULT sortVisible();
  QLXRESULT drawSorted(QLXRenderLayer2* layer);
  QLXRESULT drawInstance(QLXRenderLayer2* layer, QLXModel* model, uint32_t lightCount);
  QLXRESULT selectLights(QLXRenderLayer2* layer, QLXModel* model, uint32_t lightCount);
  bool isBlended(QLXModel* model, QLXRESULT* result);
  QLXRESULT shaderListOf(QLXModel* model, Ref<QLXModifier>* resource, Ref<QLXStyle>* list);

  uint32_t layerChildCount(uint32_t layer);
  QLXRESULT findItem(uint32_t layer, uint32_t n, LayerItem** item, Ref<QLXModel>* model);
  void setItemShader(QLXModel* model, uint32_t shaderId);
  Ref<QLXLayerShader> itemShader(const LayerItem& item);
  Ref<QLXTextureSize> itemTexture(const LayerItem& item);
  std::pair<float, float> textureSizeOf(const LayerItem& item);
  QLXRESULT placeItem(uint32_t layer, uint32_t n);
  QLXRESULT placeAllItems();
  // Gives the views chained to this one the scales of its device size to its reference size.
  QLXRESULT scaleChainedViews();
  template <class Change>
  QLXRESULT changeItem(uint32_t layer, uint32_t n, Change change);
  template <class Read>
  QLXRESULT readItem(uint32_t layer, uint32_t n, Read read);

  ViewProjection projection_;
  std::array<Ref<QLXNode>, kLayerCount> layerGroups_;
  std::array<std::vector<LayerItem>, kLayerCount> layerItems_;
  // The plane that every layer item draws: the view's own, so that neither a script nor a world file that changes
  // the world's default model resource changes the items.
  Ref<QLXMarker> layerPlane_;
  Ref<QLXMaterialResource> layerMaterial_;
  uint32_t layerMaterialId_ = 0;
  QLXSGMatrix camera_;
  QLXSGMatrix previousCamera_;
  uint32_t cameraVersion_ = 0;
  uint64_t cameraRenumberings_ = 0;  // the renumberings of the change stamps when cameraVersion_ was taken
  uint32_t clearMask_ = clearvalue::kColor | clearvalue::kDepth;
  std::array<float, 3> clearColor_{0, 0, 0};
  float clearDepth_ = 1;
  uint32_t clearStencil_ = 0;
  std::array<float, 3> accumulationColor_{0, 0, 0};
  Fog fog_;
  ViewFrustum frustum_;
  float nearestVisible_ = kLargestFloat;
  float farthestVisible_ = -kLargestFloat;
  QLXNode* sceneRoot_ = nullptr;
  QLXView* chained_ = nullptr;
  // The chained view as a node, taken while it was whole: the node of a view that is being destroyed cannot be found
  // from its view any more, since the way there reads what has gone.
  QLXNode* chainedNode_ = nullptr;
  Ref<QLXUnknown> attached_;
  Ref<QLXUnknown> firstEffect_;
  Ref<QLXUnknown> secondEffect_;
  std::vector<Ref<QLXUnknown>> postEffects_;
  std::string label_;
  bool exclusive_ = false;
  bool secondFlag_ = false;
  std::pair<float, float> fitted_{0, 0};
};

}  // namespace ruvi
