/*
 * Keeps a camera's settings and carries each change to the state derived from it. A new viewport
 * size goes to the projection, then as scales to the chained views, then to the places of the
 * layer items; a new fog mode or far distance recomputes the density. World clip distances are
 * taken along with the bounds, and the camera matrix is copied when the world matrix has changed.
 * The scene root and the chained view are plain pointers, so setting one pairs a watch with an
 * unwatch, and ObjectDestroyed clears whichever has gone.
 */
#include "3d/scene/views/view.h"

#include <cmath>

#include "3d/base/material.h"
#include "3d/base/shader.h"
#include "3d/scene/nodes/watch.h"

namespace ruvi {
namespace {

// ln 100 and its square root: the fog reaches 99 % at its far distance.
constexpr float kExponentialFogReach = 4.6051702f;
constexpr float kSquaredFogReach = 2.145966f;

template <class T>
QLXRESULT copyOut(const T& value, T* out) {
  if (!out) return qlx::kNullPointer;
  *out = value;
  return qlx::kOk;
}

// NaN fails both comparisons and so counts as outside.
bool inUnitRange(float value) { return value >= 0 && value <= 1; }

// Chains never loop back (setting a link breaks a loop through it); the bound keeps a walk finite regardless.
constexpr int kMaxChainLength = 4096;

}  // namespace

// The prepared scene is one record for all views, so this makes whichever view gathers next
// prepare its root again.
CQLXView::~CQLXView() {
  ForgetPreparedScene();
  if (sceneRoot_) qlxUnwatch(asNode(), sceneRoot_);
  if (chainedNode_) qlxUnwatch(asNode(), chainedNode_);
}

void CQLXView::leaveForBounds() {
  CQLXNode::leaveForBounds();
  // With the translation removed, the length of a transformed vector along the view axis shows
  // only what scale does to a clip distance: under a uniform scale of 2, a near clip of 5 becomes
  // 10. A far clip of kLargestFloat means no limit and is passed on unscaled, so that it stays
  // that exact value.
  QLXSGMatrix axes = heldWorldMatrix();
  axes.setTranslation(0, 0, 0);
  projection_.worldNear = (axes * QLXSGVector(0, 0, -projection_.nearClip, 0)).length();
  projection_.worldFar = projection_.farClip == kLargestFloat
                             ? kLargestFloat
                             : (axes * QLXSGVector(0, 0, -projection_.farClip, 0)).length();
}

uint32_t CQLXView::UpdateWorldMatrix(bool update) {
  const uint32_t version = CQLXNode::UpdateWorldMatrix(update);
  // The version alone is not enough: after the change stamps are renumbered, an equal number may
  // stand for another matrix, so the count of renumberings is compared as well.
  if (update && (version != cameraVersion_ || CQLXNode::changeRenumberings() != cameraRenumberings_)) {
    cameraVersion_ = version;
    cameraRenumberings_ = CQLXNode::changeRenumberings();
    camera_ = heldWorldMatrix();
    // Scale must not distort the camera; it acts through worldNear and worldFar instead.
    camera_.removeScale();
  }
  return version;
}

// The local reference keeps this view alive until the end, even if handling the loss releases the
// others. Objects are matched by address alone, so the caller must pass the address of the node
// part, which is what both pointers hold.
QLXRESULT CQLXView::ObjectDestroyed(const void* object) {
  const Ref<QLXNode> keep(asNode());
  const QLXRESULT result = CQLXNode::ObjectDestroyed(object);
  if (sceneRoot_ && object == sceneRoot_) {
    qlxUnwatch(asNode(), sceneRoot_);
    sceneRoot_ = nullptr;
  }
  if (chainedNode_ && object == chainedNode_) {
    qlxUnwatch(asNode(), chainedNode_);
    chained_ = nullptr;
    chainedNode_ = nullptr;
  }
  return result;
}

// Fractions are cut off, so a width of 639.9 reads as 639; GetViewportSizeF gives the exact size.
QLXRESULT CQLXView::GetViewportSize(int32_t* width, int32_t* height) {
  if (!width || !height) return qlx::kNullPointer;
  *width = static_cast<int32_t>(projection_.viewportWidth);
  *height = static_cast<int32_t>(projection_.viewportHeight);
  return qlx::kOk;
}

QLXRESULT CQLXView::GetViewportSizeF(float* width, float* height) {
  if (!width || !height) return qlx::kNullPointer;
  *width = projection_.viewportWidth;
  *height = projection_.viewportHeight;
  return qlx::kOk;
}

QLXRESULT CQLXView::GetReferenceSize(float* width, float* height) {
  if (!width || !height) return qlx::kNullPointer;
  *width = projection_.referenceWidth;
  *height = projection_.referenceHeight;
  return qlx::kOk;
}

QLXRESULT CQLXView::GetViewportOrigin(float* x, float* y) {
  if (!x || !y) return qlx::kNullPointer;
  *x = projection_.originX;
  *y = projection_.originY;
  return qlx::kOk;
}

QLXRESULT CQLXView::SetViewportOrigin(float x, float y) {
  projection_.originX = x;
  projection_.originY = y;
  return qlx::kOk;
}

QLXRESULT CQLXView::GetProjectionMode(uint32_t* out) { return copyOut(projection_.mode, out); }

QLXRESULT CQLXView::SetProjectionMode(uint32_t mode) {
  projection_.mode = mode;
  return qlx::kOk;
}

const QLXVector3* CQLXView::GetFrustumPlane(uint32_t index) {
  return index < frustum_.planes.size() ? &frustum_.planes[index] : nullptr;
}

// A mask of several bits answers true when at least one of them is on.
QLXRESULT CQLXView::GetClearEnabled(uint32_t mask, bool* out) { return copyOut((clearMask_ & mask) != 0, out); }

QLXRESULT CQLXView::SetClearEnabled(uint32_t mask, bool on) {
  // Exactly one of the two kinds is taken at a time; other masks, such as both bits together
  // (0x4100), change nothing and still succeed.
  if (mask != clearvalue::kDepth && mask != clearvalue::kColor) return qlx::kOk;
  clearMask_ = on ? clearMask_ | mask : clearMask_ & ~mask;
  return qlx::kOk;
}

// The kind decides what out must point to: one float for depth, three floats for either colour, an
// unsigned integer for stencil. Nothing checks this, so a mismatch would write over the wrong
// memory.
QLXRESULT CQLXView::GetClearValue(uint32_t kind, void* out) {
  if (!out) return qlx::kNullPointer;
  switch (kind) {
    case clearvalue::kDepth: *static_cast<float*>(out) = clearDepth_; return qlx::kOk;
    case clearvalue::kAccumulation: *static_cast<std::array<float, 3>*>(out) = accumulationColor_; return qlx::kOk;
    case clearvalue::kStencil: *static_cast<uint32_t*>(out) = clearStencil_; return qlx::kOk;
    case clearvalue::kColor: *static_cast<std::array<float, 3>*>(out) = clearColor_; return qlx::kOk;
    default: return qlx::kFailed;
  }
}

// Colours come as four values in [0, 1], of which the view keeps red, green and blue.
QLXRESULT CQLXView::SetClearValue(uint32_t kind, const void* values) {
  if (!values) return qlx::kNullPointer;
  switch (kind) {
    case clearvalue::kDepth: {
      const float depth = *static_cast<const float*>(values);
      if (!inUnitRange(depth)) return qlx::kOutOfRange;
      clearDepth_ = depth;
      return qlx::kOk;
    }
    case clearvalue::kAccumulation:
    case clearvalue::kColor: {
      const auto* colour = static_cast<const float*>(values);
      // All four are checked before one is stored, so a rejected colour leaves the old one whole.
      // The array must therefore hold four values, though the fourth is dropped.
      for (int i = 0; i < 4; ++i)
        if (!inUnitRange(colour[i])) return qlx::kOutOfRange;
      auto& kept = kind == clearvalue::kColor ? clearColor_ : accumulationColor_;
      kept = {colour[0], colour[1], colour[2]};
      return qlx::kOk;
    }
    case clearvalue::kStencil: clearStencil_ = *static_cast<const uint32_t*>(values); return qlx::kOk;
    default: return qlx::kFailed;
  }
}

QLXRESULT CQLXView::GetChainedView(Ref<QLXView>* out) {
  if (!out) return qlx::kOk;
  *out = chained_;
  return qlx::kOk;
}

// A chain that would come back to this view is broken before the view joins it, so the device's walk ends; a view
// is never its own next.
QLXRESULT CQLXView::SetChainedView(QLXView* view) {
  // The old link goes first, so null or this view itself simply unchains.
  if (chainedNode_) qlxUnwatch(asNode(), chainedNode_);
  chained_ = nullptr;
  chainedNode_ = nullptr;
  if (view == asView()) return qlx::kOk;
  QLXRESULT result = qlx::kOk;
  QLXView* last = nullptr;
  int hops = 0;
  // If the given view leads to a third and the third back here, the walk cuts the third's link,
  // leaving this view, the given one and the third in a line. A failed read ends the walk; the
  // view is still chained, and the failure is returned.
  for (QLXView* at = view; at && at != asView() && hops < kMaxChainLength; ++hops) {
    Ref<QLXView> next;
    result = at->GetChainedView(&next);
    if (qlxFailed(result)) break;
    last = at;
    at = next.get();
    if (at == asView()) last->SetChainedView(nullptr);
  }
  chained_ = view;
  chainedNode_ = view ? static_cast<QLXNode*>(view) : nullptr;
  if (chainedNode_) qlxWatch(asNode(), chainedNode_);
  return result;
}

QLXRESULT CQLXView::GetSceneRoot(QLXNode** out) { return copyOut(sceneRoot_, out); }

QLXRESULT CQLXView::SetSceneRoot(QLXNode* root) {
  // Unwatching before watching keeps the two paired even when the same root is set again.
  if (sceneRoot_) qlxUnwatch(asNode(), sceneRoot_);
  sceneRoot_ = root;
  if (root) qlxWatch(asNode(), root);
  return qlx::kOk;
}

QLXRESULT CQLXView::GetViewLabel(std::string* out) {
  if (!out) return qlx::kNullPointer;
  // An unset label is reported by the result, and out is left untouched.
  if (label_.empty()) return qlx::kNotInitialised;
  *out = label_;
  return qlx::kOk;
}

QLXRESULT CQLXView::SetViewLabel(const std::string& label) {
  label_ = label;
  return qlx::kOk;
}

QLXRESULT CQLXView::SetReferenceSize(float width, float height) {
  bool changed = false;
  const QLXRESULT result = projection_.SetReferenceSize(width, height, &changed);
  // Item places depend on the reference size, so they are redone only if it changed, and the
  // answer is then that of the placing.
  return changed ? placeAllItems() : result;
}

// Every view down the chain takes this view's device scale.
QLXRESULT CQLXView::SetViewportSize(float width, float height) {
  bool changed = false;
  const QLXRESULT result = projection_.SetViewportSize(width, height, &changed);
  if (qlxFailed(result)) return result;
  // This runs even when the size is unchanged, so a view chained since the last call still gets
  // its scale.
  if (const QLXRESULT scaled = scaleChainedViews(); qlxFailed(scaled)) return scaled;
  return changed ? placeAllItems() : qlx::kOk;
}

// The projection is replaced whole, so clip distances or a mode set since the state was taken are
// undone too. The setters are bypassed, hence both follow-up steps run here unconditionally.
QLXRESULT CQLXView::restoreSizeState(const SizeState& state) {
  projection_ = state.projection;
  fitted_ = state.fitted;
  if (const QLXRESULT scaled = scaleChainedViews(); qlxFailed(scaled)) return scaled;
  return placeAllItems();
}

QLXRESULT CQLXView::scaleChainedViews() {
  // A device size of 640 by 480 over a reference size of 320 by 240 gives a scale of 2 both ways.
  const float scaleX = projection_.deviceWidth() / projection_.referenceWidth;
  const float scaleY = projection_.deviceHeight() / projection_.referenceHeight;
  int hops = 0;
  for (Ref<QLXView> at = chained_; at && at.get() != asView() && hops < kMaxChainLength; ++hops) {
    // The horizontal scale must come first, because only SetScaleY places the items again. A
    // failure stops the walk, and the views already passed keep their new scales.
    if (QLXRESULT r = at->SetScaleX(scaleX); qlxFailed(r)) return r;
    if (QLXRESULT r = at->SetScaleY(scaleY); qlxFailed(r)) return r;
    Ref<QLXView> next;
    if (QLXRESULT r = at->GetChainedView(&next); qlxFailed(r)) return r;
    at = next;
  }
  return qlx::kOk;
}

// No items are placed here; they follow at the next placement, normally the SetScaleY that comes
// after.
QLXRESULT CQLXView::SetScaleX(float scale) {
  projection_.SetScaleX(scale);
  return qlx::kOk;
}

QLXRESULT CQLXView::SetScaleY(float scale) { return projection_.SetScaleY(scale) ? placeAllItems() : qlx::kOk; }

QLXRESULT CQLXView::GetAttachedObject(Ref<QLXUnknown>* out) { return copyOut(attached_, out); }

// Counted, so that it cannot be freed while the view still hands it out.
QLXRESULT CQLXView::SetAttachedObject(QLXUnknown* object) {
  attached_ = object;
  return qlx::kOk;
}

// Null when there is no first effect or it is not a shader. The pointer carries no reference and
// relies on the view keeping the effect.
QLXShader* CQLXView::GetOverrideShader() { return dynamic_cast<QLXShader*>(firstEffect_.get()); }

QLXRESULT CQLXView::SetFirstEffect(QLXUnknown* effect) {
  firstEffect_ = effect;
  return qlx::kOk;
}

QLXRESULT CQLXView::SetSecondEffect(QLXUnknown* effect) {
  secondEffect_ = effect;
  return qlx::kOk;
}

// Hands out the view's own list, so the caller's edits take effect directly and the pointer lasts
// only as long as the view.
QLXRESULT CQLXView::GetPostEffects(std::vector<Ref<QLXUnknown>>** out) {
  if (!out) return qlx::kBadArgument;
  *out = &postEffects_;
  return qlx::kOk;
}

QLXRESULT CQLXView::SetFogEnabled(bool on) {
  fog_.enabled = on;
  return qlx::kOk;
}

QLXRESULT CQLXView::GetFogColor(std::array<float, 4>* out) { return copyOut(fog_.color, out); }

QLXRESULT CQLXView::SetFogColor(float r, float g, float b, float a) {
  fog_.color = {r, g, b, a};
  return qlx::kOk;
}

// With a far distance of 1000 the exponential density is about 0.0046 and the squared one about
// 0.0021; either leaves 1 % of the light at 1000. Other modes get 1. A change to the mode or the
// far distance must be followed by this call.
void CQLXView::updateFogDensity() {
  fog_.density = fog_.mode == fogmode::kExponential          ? kExponentialFogReach / fog_.farDistance
                 : fog_.mode == fogmode::kExponentialSquared ? kSquaredFogReach / fog_.farDistance
                                                             : 1;
}

QLXRESULT CQLXView::SetFogMode(uint32_t mode) {
  fog_.mode = mode;
  updateFogDensity();
  return qlx::kOk;
}

// The near distance does not enter the density, so nothing is recomputed.
QLXRESULT CQLXView::SetFogNear(float distance) {
  fog_.nearDistance = distance;
  return qlx::kOk;
}

QLXRESULT CQLXView::SetFogFar(float distance) {
  fog_.farDistance = distance;
  updateFogDensity();
  return qlx::kOk;
}

QLXRESULT CQLXView::UpdateCamera() {
  UpdateWorldMatrix(false);
  return qlx::kOk;
}

QLXSphereTest CQLXView::TestSphere(const QLXSphere& sphere) {
  // The cast relies on the frustum's result numbers matching the values of QLXSphereTest, so the
  // two must change together.
  return static_cast<QLXSphereTest>(frustum_.TestSphere({sphere.x, sphere.y, sphere.z}, sphere.radius));
}

uint32_t CQLXView::TestSphereWithOutcode(const QLXSphere& sphere, uint32_t* code) {
  return frustum_.TestSphere({sphere.x, sphere.y, sphere.z}, sphere.radius, code);
}

QLXRESULT CQLXView::ViewPointToCamera(QLXVector3* out, float x, float y) {
  return projection_.ViewPointToCamera(x, y, out);
}

QLXRESULT CQLXView::CameraToViewPoint(const QLXVector3& point, int32_t* x, int32_t* y) {
  return projection_.CameraToViewPoint(point, x, y);
}

}  // namespace ruvi
