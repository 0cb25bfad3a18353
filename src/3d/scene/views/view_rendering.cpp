// How a view draws its part of the world, one step after another: the scene root's world matrices, bounds and lights
// (prepared_scene.cpp); viewport, clearing and backdrops; projection, camera and fog; culling the subtree under the
// scene root against the frustum; sorting what it found into opaque and blended instances and drawing them
// (view_drawing.cpp); then the overlays (view_layers.cpp).
#include <algorithm>
#include <array>

#include "3d/base/render_layer.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/nodes/debug_drawing.h"
#include "3d/scene/views/prepared_scene.h"
#include "3d/scene/views/view.h"

namespace ruvi {
namespace {

// These three are OpenGL's own values for GL_LINEAR, GL_EXP and GL_EXP2; setFog picks one from the
// view's fog mode.
constexpr uint32_t kGlLinearFog = 9729;
constexpr uint32_t kGlExponentialFog = 2048;
constexpr uint32_t kGlExponentialSquaredFog = 2049;
// An orthographic view as high as its viewport is moved by a tenth of a pixel, so that pixel centres fall inside.
constexpr float kPixelNudge = -0.1f;

QLXMatrix4x4 inverseOf(const QLXSGMatrix& m) { return m.inverse().toMatrix4x4(); }

}  // namespace

// Debug drawing: the node's sphere and axes, and the frustum as lines from the camera to the corners of the
// picture at the projection distance, with the rectangle joining them.
QLXRESULT CQLXView::Render(QLXRenderLayer2* layer, uint32_t, QLXLight**, QLXViewLink*) {
  // The outcome of this first drawing is what Render returns on every path; the frustum lines
  // below never change it.
  const QLXRESULT result = drawDebug(layer, qlx_debug::kViewAxes);
  Ref<QLXSceneGraph> graph;
  uint32_t flags = 0;
  if (!layer || qlxFailed(GetSceneGraph(&graph)) || qlxFailed(graph->GetDebugFlags(&flags)) ||
      !(flags & qlx_debug::kViewFrustum))
    return result;
  // projectionDistance was derived from this same device height, so the rectangle spans exactly
  // the field of view. At 30 degrees and 480 device pixels, bh is 240 and depth about -896.
  const float bw = projection_.deviceWidth() / 2, bh = projection_.deviceHeight() / 2;
  const float depth = -projection_.projectionDistance;
  const QLXVector3 corners[] = {{-bw, -bh, depth}, {bw, -bh, depth}, {bw, bh, depth}, {-bw, bh, depth}};
  const QLXMatrix4x4 world = camera_.toMatrix4x4();
  // The corners are in camera space, so the camera's world matrix serves as the model matrix.
  layer->SetModelMatrix(&world);
  layer->Disable(QLXFeature::Lighting, 0);
  layer->Disable(QLXFeature::TextureUnit, 0);
  const std::array<float, 4> white{1, 1, 1, 1};
  layer->SetCurrentColor(&white);
  for (int i = 0; i < 4; ++i) {
    const QLXLineRecord toCorner{{0, 0, 0}, corners[i]};
    // The modulo closes the rectangle: for i = 3 the edge runs from corner 3 back to corner 0.
    const QLXLineRecord edge{corners[i], corners[(i + 1) % 4]};
    layer->DrawLines(&toCorner);
    layer->DrawLines(&edge);
  }
  layer->Enable(QLXFeature::TextureUnit, 0);
  layer->Enable(QLXFeature::Lighting, 0);
  return result;
}

// Takes in one model found by culling and widens the depth range that cullScene later turns into
// clipping distances. cullScene must have built frustum_ and reset the range beforehand.
QLXRESULT CQLXView::AddVisibleInstance(QLXModel* model) {
  if (!model) return qlx::kNullPointer;
  QLXSphere sphere;
  model->GetWorldBoundingSphere(&sphere);
  const QLXVector3 v = frustum_.direction;
  // Depth is measured along the viewing direction, not as straight distance. With the camera at
  // the origin looking along (0, 0, -1), a sphere at (3, 0, -50) of radius 5 has depth 50 and
  // stretches the range to cover 45 to 55.
  const float depth = (QLXVector3{sphere.x, sphere.y, sphere.z} - frustum_.camera).dot(v) / v.dot(v);
  nearestVisible_ = std::min(nearestVisible_, depth - sphere.radius);
  farthestVisible_ = std::max(farthestVisible_, depth + sphere.radius);
  preparedScene().visible.emplace_back(model, depth);
  return qlx::kOk;
}

QLXRESULT CQLXView::RenderWithOverlays(QLXRenderLayer2* layer, float x, float y) {
  return RenderView(layer, x, y, kDrawOverlays, 0);
}

QLXRESULT CQLXView::RenderView(QLXRenderLayer2* layer, float x, float y, uint32_t drawFlags, uint32_t fogFlags) {
  // Holds a reference to the view, so it outlives the whole draw even if something released during
  // it was the last other owner.
  const Ref<QLXNode> keep(asNode());
  UpdateWorldMatrix(true);
  Ref<QLXSceneGraph> graph;
  // This stays the answer when the scene root, the layer or the graph is absent.
  QLXRESULT result = qlx::kNullPointer;
  if (sceneRoot_ && layer && !qlxFailed(GetSceneGraph(&graph)) && graph) {
    result = renderScene(layer, x, y, drawFlags, fogFlags);
  }
  // The lists are emptied after failures too, so no frame leaves its models behind for the next.
  PreparedScene& scene = preparedScene();
  scene.visible.clear();
  scene.opaque.clear();
  scene.blended.Clear();
  // The world matrix becomes the previous one too, which is no move: neither the view nor what it carries is made
  // again.
  if (exclusive_) QLXNodeStore::shared().keepWorld(stateSlot());
  return result;
}

QLXRESULT CQLXView::beginView(QLXRenderLayer2* layer, float x, float y) {
  const ViewProjection& p = projection_;
  // The offset is in sprite pixels and is scaled to device pixels, then cut to whole numbers: x =
  // 10 with originX = 5 and scaleX = 2 starts at 30.
  QLXRESULT result = layer->SetViewport(static_cast<int32_t>((x + p.originX) * p.scaleX),
                                        static_cast<int32_t>((y + p.originY) * p.scaleY),
                                        static_cast<int32_t>(p.deviceWidth()), static_cast<int32_t>(p.deviceHeight()));
  if (qlxFailed(result)) return result;

  // A zero mask clears nothing, which keeps what the target already holds. The depth value is set
  // only when the depth bit is in the mask.
  if (clearMask_) {
    if (qlxFailed(result = layer->SetClearValue(kQlxColorBuffer, clearColor_.data()))) return result;
    if (clearMask_ & clearvalue::kDepth) {
      if (qlxFailed(result = layer->SetClearValue(kQlxDepthBuffer, &clearDepth_))) return result;
    }
    if (qlxFailed(result = layer->Clear(clearMask_))) return result;
  }
  if (!exclusive_) {
    if (qlxFailed(result = DrawBackdropsOrOverlays(kBackdrops, layer))) return result;
  }
  // Depth testing is turned on after the backdrops have been drawn, ready for the scene's models.
  return layer->Enable(QLXFeature::DepthTest, 0);
}

// Gives the layer the current view matrix and the previous one, together with the projection. It
// must run before cullScene, which asks the layer for its frustum planes.
QLXRESULT CQLXView::setViewMatrices(QLXRenderLayer2* layer) {
  const ViewProjection& p = projection_;
  QLXRESULT result = qlx::kOk;
  const QLXSGMatrix* previousWorld = nullptr;
  GetPreviousWorldMatrixPtr(&previousWorld);
  // With no previous world matrix the current camera stands in, so the view counts as not having
  // moved.
  previousCamera_ = previousWorld ? *previousWorld : camera_;
  previousCamera_.removeScale();
  QLXMatrix4x4 view = inverseOf(camera_);
  QLXMatrix4x4 lastView = inverseOf(previousCamera_);
  if (p.mode != projection::kPerspective) {
    if (qlxFailed(result = layer->SetOrthoHeight(p.orthoHeight))) return result;
    if (qlxFailed(result = layer->SetProjectionMode(projection::kOrthographic))) return result;
    // At equal heights one camera unit covers one viewport pixel, so the nudge is a tenth of a
    // pixel. Both matrices get it; nudging only one would look like movement between frames.
    if (p.orthoHeight == p.viewportHeight) {
      const QLXMatrix4x4 nudge = QLXMatrix4x4::translation({kPixelNudge, kPixelNudge, 0});
      view = view * nudge;
      lastView = lastView * nudge;
    }
  } else {
    if (qlxFailed(result = layer->SetProjection(p.fieldOfView()))) return result;
    if (qlxFailed(result = layer->SetProjectionMode(projection::kPerspective))) return result;
  }
  if (qlxFailed(result = layer->SetLastViewMatrix(&lastView))) return result;
  return layer->SetViewMatrix(&view);
}

QLXRESULT CQLXView::setFog(QLXRenderLayer2* layer, uint32_t fogFlags) {
  QLXRESULT result = qlx::kOk;
  // kNoFog overrides the view's own setting for this draw.
  if (!fog_.enabled || (fogFlags & kNoFog)) return layer->Disable(QLXFeature::Fog, 0);
  // Fog goes off first and on again last, so a failure in between leaves it off.
  if (qlxFailed(result = layer->Disable(QLXFeature::Fog, 0))) return result;
  result = layer->SetFogAttributes(&fog_.color, 0, fog_.nearDistance, fog_.farDistance, fog_.density);
  if (qlxFailed(result)) return result;
  // Any mode other than linear or squared exponential is treated as plain exponential.
  const uint32_t mode = fog_.mode == fogmode::kLinear               ? kGlLinearFog
                        : fog_.mode == fogmode::kExponentialSquared ? kGlExponentialSquaredFog
                                                                    : kGlExponentialFog;
  if (qlxFailed(result = layer->SetFogMode(mode))) return result;
  return layer->Enable(QLXFeature::Fog, 0);
}

QLXRESULT CQLXView::cullScene(QLXRenderLayer2* layer, QLXSceneGraph& graph) {
  PreparedScene& scene = preparedScene();
  const ViewProjection& p = projection_;
  QLXRESULT result = qlx::kOk;
  // This range holds during culling, before the depths of the visible models are known.
  if (qlxFailed(result = layer->SetClipNearFar(kInitialNear, kInitialFar))) return result;
  scene.visible.clear();
  std::array<QLXVector3, 4> planes;
  // The layer's plane normals are used only in perspective and only if it can supply them;
  // otherwise Build gets null and has just the camera and projection to work from.
  const bool layerPlanes = p.mode == projection::kPerspective && !qlxFailed(layer->GetFrustumPlaneNormals(&planes));
  frustum_.Build(camera_, p, layerPlanes ? &planes : nullptr);
  // The range starts inside out, so the first visible model sets both ends. If nothing is visible,
  // nearest stays above farthest.
  nearestVisible_ = kLargestFloat;
  farthestVisible_ = -kLargestFloat;
  QLXNode* next = nullptr;
  // The view passes itself along to collect models, which is how the visible list and the depth
  // range get filled.
  if (qlxFailed(result = sceneRoot_->Cull(layer, 0, 0, this, &next))) return result;

  uint32_t debugFlags = 0;
  graph.GetDebugFlags(&debugFlags);
  // With any debug flag set, the initial clipping range stays in force for the drawing, since the
  // range below is fitted to the visible models alone.
  if (debugFlags != 0) return result;
  const ClipRange around = clipAround(nearestVisible_, farthestVisible_, p.worldNear, p.worldFar, scene.clip);
  // Without a fresh depth buffer the depths must stay comparable with what it holds.
  if (clearMask_ & clearvalue::kDepth) scene.clip = around;
  return layer->SetClipNearFar(scene.clip.nearClip, scene.clip.farClip);
}

// Runs the steps of one frame in a fixed order, each only if those before it succeeded. RenderView
// has already checked the scene root, layer and graph, which are used here without another test.
QLXRESULT CQLXView::renderScene(QLXRenderLayer2* layer, float x, float y, uint32_t drawFlags, uint32_t fogFlags) {
  Ref<QLXSceneGraph> graph;
  GetSceneGraph(&graph);
  gatherScene();
  QLXRESULT result = beginView(layer, x, y);
  if (qlxSucceeded(result)) result = setViewMatrices(layer);
  if (qlxSucceeded(result)) result = setFog(layer, fogFlags);
  if (qlxSucceeded(result)) result = cullScene(layer, *graph);
  // Sorting works on the list that culling has just filled, and drawing on the sorted result, so
  // these three cannot change places.
  if (qlxSucceeded(result)) result = sortVisible();
  if (qlxSucceeded(result)) result = drawSorted(layer);
  if (qlxFailed(result)) return result;
  // Overlays come last, over the finished scene. An exclusive view draws neither them nor
  // backdrops, whatever the flags say.
  if ((drawFlags & kDrawOverlays) && !exclusive_) result = DrawBackdropsOrOverlays(kOverlays, layer);
  return result;
}

}  // namespace ruvi
