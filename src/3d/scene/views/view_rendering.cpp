// How a view draws its part of the world: viewport, clearing and backdrops; projection, camera and fog; culling the
// subtree under the scene root against the frustum; opaque instances in the order they were found, then blended ones
// back to front, each with the lights nearest to it; then the overlays.
#include <algorithm>
#include <array>

#include "3d/base/render_layer.h"
#include "3d/scene/core/engine_factory.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/lights/light.h"
#include "3d/scene/lights/light_resource.h"
#include "3d/scene/models/model.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/style.h"
#include "3d/scene/modifiers/modifier.h"
#include "3d/scene/nodes/debug_drawing.h"
#include "3d/scene/nodes/tree_order.h"
#include "3d/scene/views/view.h"

namespace ruvi {
namespace {

constexpr uint32_t kLightLimit = 1;  // GetLimit kind: the render layer's light slots
constexpr uint32_t kGlLinearFog = 9729;
constexpr uint32_t kGlExponentialFog = 2048;
constexpr uint32_t kGlExponentialSquaredFog = 2049;
constexpr float kInitialNear = 1;
constexpr float kInitialFar = 100000;
// A visibility at most this or at least the next may draw blended; those between draw without a depth test.
constexpr uint32_t kLastBlendableLow = 3;
constexpr uint32_t kFirstBlendableHigh = 7;
// An orthographic view as high as its viewport is moved by a tenth of a pixel, so that pixel centres fall inside.
constexpr float kPixelNudge = -0.1f;

// The nodes of the chain from a scene root in tree order and the lights among them, kept from frame to frame until a
// link of any node changes, for the few scene roots drawn last.
struct KeptOrder {
  QLXTreeOrder order;
  std::vector<QLXLight*> lights;
  uint64_t lightsFrom = 0;  // the making of the order that the lights were found in
};
constexpr size_t kKeptOrders = 4;

// Shared by all views: the engine renders one view at a time. The lists keep their storage between frames.
struct PreparedScene {
  const QLXNode* root = nullptr;  // whose lights and bounds are prepared; forgotten at each frame
  std::array<KeptOrder, kKeptOrders> orders;
  size_t nextOrder = 0;  // the one to make for a scene root that none is kept for
  std::vector<Ref<QLXLight>> lights;
  std::vector<std::pair<QLXModel*, float>> visible;
  std::vector<QLXModel*> opaque;
  BlendedInstances blended;
  std::vector<QLXLight*> instanceLights;
  ClipRange clip{kInitialNear, kInitialFar};
};

PreparedScene& prepared() {
  static PreparedScene scene;
  return scene;
}

QLXMatrix4x4 inverseOf(const QLXSGMatrix& m) { return m.inverse().toMatrix4x4(); }

KeptOrder& keptOrderFor(PreparedScene& scene, const QLXNode* root) {
  for (KeptOrder& kept : scene.orders) {
    if (kept.order.root() == root) return kept;
  }
  KeptOrder& kept = scene.orders[scene.nextOrder];
  scene.nextOrder = (scene.nextOrder + 1) % kKeptOrders;
  return kept;
}

}  // namespace

void CQLXView::ForgetPreparedScene() {
  PreparedScene& scene = prepared();
  scene.root = nullptr;
  scene.lights.clear();
}

// Debug drawing: the node's sphere and axes, and the frustum as lines from the camera to the corners of the
// picture at the projection distance, with the rectangle joining them.
QLXRESULT CQLXView::Render(QLXRenderLayer2* layer, uint32_t, QLXLight**, QLXViewLink*) {
  const QLXRESULT result = drawDebug(layer, qlx_debug::kViewAxes);
  Ref<QLXSceneGraph> graph;
  uint32_t flags = 0;
  if (!layer || qlxFailed(GetSceneGraph(&graph)) || qlxFailed(graph->GetDebugFlags(&flags)) ||
      !(flags & qlx_debug::kViewFrustum))
    return result;
  const float bw = projection_.deviceWidth() / 2, bh = projection_.deviceHeight() / 2;
  const float depth = -projection_.projectionDistance;
  const QLXVector3 corners[] = {{-bw, -bh, depth}, {bw, -bh, depth}, {bw, bh, depth}, {-bw, bh, depth}};
  const QLXMatrix4x4 world = camera_.toMatrix4x4();
  layer->SetModelMatrix(&world);
  layer->Disable(QLXFeature::Lighting, 0);
  layer->Disable(QLXFeature::TextureUnit, 0);
  const std::array<float, 4> white{1, 1, 1, 1};
  layer->SetCurrentColor(&white);
  for (int i = 0; i < 4; ++i) {
    const QLXLineRecord toCorner{{0, 0, 0}, corners[i]};
    const QLXLineRecord edge{corners[i], corners[(i + 1) % 4]};
    layer->DrawLines(&toCorner);
    layer->DrawLines(&edge);
  }
  layer->Enable(QLXFeature::TextureUnit, 0);
  layer->Enable(QLXFeature::Lighting, 0);
  return result;
}

QLXRESULT CQLXView::AddVisibleInstance(QLXModel* model) {
  if (!model) return qlx::kNullPointer;
  QLXSphere sphere;
  model->GetWorldBoundingSphere(&sphere);
  const QLXVector3 v = frustum_.direction;
  const float depth = (QLXVector3{sphere.x, sphere.y, sphere.z} - frustum_.camera).dot(v) / v.dot(v);
  nearestVisible_ = std::min(nearestVisible_, depth - sphere.radius);
  farthestVisible_ = std::max(farthestVisible_, depth + sphere.radius);
  prepared().visible.emplace_back(model, depth);
  return qlx::kOk;
}

QLXRESULT CQLXView::RenderWithOverlays(QLXRenderLayer2* layer, float x, float y) {
  return RenderView(layer, x, y, kDrawOverlays, 0);
}

QLXRESULT CQLXView::RenderView(QLXRenderLayer2* layer, float x, float y, uint32_t drawFlags, uint32_t fogFlags) {
  const Ref<QLXNode> keep(asNode());
  UpdateWorldMatrix(true);
  Ref<QLXSceneGraph> graph;
  QLXRESULT result = qlx::kNullPointer;
  if (sceneRoot_ && layer && !qlxFailed(GetSceneGraph(&graph)) && graph) {
    result = renderScene(layer, x, y, drawFlags, fogFlags);
  }
  PreparedScene& scene = prepared();
  scene.visible.clear();
  scene.opaque.clear();
  scene.blended.Clear();
  // The world matrix becomes the previous one too, which is no move: neither the view nor what it carries is made
  // again.
  if (exclusive_) QLXNodeStore::shared().keepWorld(stateSlot());
  return result;
}

void CQLXView::gatherScene() {
  PreparedScene& scene = prepared();
  if (scene.root == sceneRoot_) return;
  scene.root = sceneRoot_;
  KeptOrder& kept = keptOrderFor(scene, sceneRoot_);
  // Bounding asks every node below the root for its world matrix, parents first; asked over the flat order
  // first, the bounding walk finds them all up to date.
  kept.order.updateWorldMatrices(sceneRoot_);
  sceneRoot_->UpdateBounds(nullptr);
  const auto chain = kept.order.chain(sceneRoot_);
  if (kept.lightsFrom != kept.order.made()) {
    kept.lightsFrom = kept.order.made();
    kept.lights.clear();
    for (QLXNode* node : chain) {
      if (auto* light = dynamic_cast<QLXLight*>(node)) kept.lights.push_back(light);
    }
  }
  scene.lights.assign(kept.lights.begin(), kept.lights.end());
}

QLXRESULT CQLXView::beginView(QLXRenderLayer2* layer, float x, float y) {
  const ViewProjection& p = projection_;
  QLXRESULT result = layer->SetViewport(static_cast<int32_t>((x + p.originX) * p.scaleX),
                                        static_cast<int32_t>((y + p.originY) * p.scaleY),
                                        static_cast<int32_t>(p.deviceWidth()), static_cast<int32_t>(p.deviceHeight()));
  if (qlxFailed(result)) return result;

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
  return layer->Enable(QLXFeature::DepthTest, 0);
}

QLXRESULT CQLXView::setViewMatrices(QLXRenderLayer2* layer) {
  const ViewProjection& p = projection_;
  QLXRESULT result = qlx::kOk;
  const QLXSGMatrix* previousWorld = nullptr;
  GetPreviousWorldMatrixPtr(&previousWorld);
  previousCamera_ = previousWorld ? *previousWorld : camera_;
  previousCamera_.removeScale();
  QLXMatrix4x4 view = inverseOf(camera_);
  QLXMatrix4x4 lastView = inverseOf(previousCamera_);
  if (p.mode != projection::kPerspective) {
    if (qlxFailed(result = layer->SetOrthoHeight(p.orthoHeight))) return result;
    if (qlxFailed(result = layer->SetProjectionMode(projection::kOrthographic))) return result;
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
  if (!fog_.enabled || (fogFlags & kNoFog)) return layer->Disable(QLXFeature::Fog, 0);
  if (qlxFailed(result = layer->Disable(QLXFeature::Fog, 0))) return result;
  result = layer->SetFogAttributes(&fog_.color, 0, fog_.nearDistance, fog_.farDistance, fog_.density);
  if (qlxFailed(result)) return result;
  const uint32_t mode = fog_.mode == fogmode::kLinear               ? kGlLinearFog
                        : fog_.mode == fogmode::kExponentialSquared ? kGlExponentialSquaredFog
                                                                    : kGlExponentialFog;
  if (qlxFailed(result = layer->SetFogMode(mode))) return result;
  return layer->Enable(QLXFeature::Fog, 0);
}

QLXRESULT CQLXView::cullScene(QLXRenderLayer2* layer, QLXSceneGraph& graph) {
  PreparedScene& scene = prepared();
  const ViewProjection& p = projection_;
  QLXRESULT result = qlx::kOk;
  if (qlxFailed(result = layer->SetClipNearFar(kInitialNear, kInitialFar))) return result;
  scene.visible.clear();
  std::array<QLXVector3, 4> planes;
  const bool layerPlanes = p.mode == projection::kPerspective && !qlxFailed(layer->GetFrustumPlaneNormals(&planes));
  frustum_.Build(camera_, p, layerPlanes ? &planes : nullptr);
  nearestVisible_ = kLargestFloat;
  farthestVisible_ = -kLargestFloat;
  QLXNode* next = nullptr;
  if (qlxFailed(result = sceneRoot_->Cull(layer, 0, 0, this, &next))) return result;

  uint32_t debugFlags = 0;
  graph.GetDebugFlags(&debugFlags);
  if (debugFlags != 0) return result;
  const ClipRange around = clipAround(nearestVisible_, farthestVisible_, p.worldNear, p.worldFar, scene.clip);
  // Without a fresh depth buffer the depths must stay comparable with what it holds.
  if (clearMask_ & clearvalue::kDepth) scene.clip = around;
  return layer->SetClipNearFar(scene.clip.nearClip, scene.clip.farClip);
}

// What culling found splits into the opaque instances, in the order they were found, and the blended ones, sorted
// by their distance from the camera.
QLXRESULT CQLXView::sortVisible() {
  PreparedScene& scene = prepared();
  QLXRESULT result = qlx::kOk;
  const QLXVector3 eye = camera_.column(3).xyz();
  for (const auto& [model, depth] : scene.visible) {
    const bool blended = isBlended(model, &result);
    if (qlxFailed(result)) return result;
    if (blended) {
      QLXSphere sphere;
      model->GetWorldBoundingSphere(&sphere);
      scene.blended.Insert(model, -(QLXVector3{sphere.x, sphere.y, sphere.z} - eye).lengthSquared());
    } else {
      scene.opaque.push_back(model);
    }
  }
  return result;
}

// The opaque instances first, then the blended ones from the farthest, each with its lights.
QLXRESULT CQLXView::drawSorted(QLXRenderLayer2* layer) {
  PreparedScene& scene = prepared();
  QLXRESULT result = qlx::kOk;
  int32_t lightSlots = 0;
  layer->GetLimit(kLightLimit, &lightSlots);
  const auto slots = static_cast<uint32_t>(std::max(lightSlots, 0));
  for (QLXModel* model : scene.opaque) {
    if (qlxFailed(result = drawInstance(layer, model, slots))) return result;
  }
  scene.blended.BackToFront([&](QLXModel* model) {
    if (!qlxFailed(result)) result = drawInstance(layer, model, slots);
  });
  return result;
}

QLXRESULT CQLXView::renderScene(QLXRenderLayer2* layer, float x, float y, uint32_t drawFlags, uint32_t fogFlags) {
  Ref<QLXSceneGraph> graph;
  GetSceneGraph(&graph);
  gatherScene();
  QLXRESULT result = beginView(layer, x, y);
  if (qlxSucceeded(result)) result = setViewMatrices(layer);
  if (qlxSucceeded(result)) result = setFog(layer, fogFlags);
  if (qlxSucceeded(result)) result = cullScene(layer, *graph);
  if (qlxSucceeded(result)) result = sortVisible();
  if (qlxSucceeded(result)) result = drawSorted(layer);
  if (qlxFailed(result)) return result;
  if ((drawFlags & kDrawOverlays) && !exclusive_) result = DrawBackdropsOrOverlays(kOverlays, layer);
  return result;
}

// A model's resource, as the head of its modifier chain, and its shader list in the resource's model data.
QLXRESULT CQLXView::shaderListOf(QLXModel* model, Ref<QLXModifier>* resource, Ref<QLXStyle>* list) {
  Ref<QLXSceneGraph> graph;
  Ref<QLXPalette> resources;
  QLXRESULT result = GetSceneGraph(&graph);
  if (qlxFailed(result) || !graph) return qlxFailed(result) ? result : qlx::kNotInitialised;
  if (qlxFailed(result = graph->GetPalette(QLXPaletteType::ModelResources, &resources))) return result;
  uint32_t resourceId = 0, listId = 0;
  model->GetResourceId(&resourceId);
  Ref<QLXModifier> head;
  if (qlxFailed(result = resources->GetResourcePtr(resourceId, &head)) || !head) {
    return qlxFailed(result) ? result : qlx::kPaletteEntryEmpty;
  }
  if (resource) *resource = head;
  const Ref<QLXModelData> data = head->GetInput();
  if (!data) return qlx::kNotInitialised;
  if (qlxFailed(result = model->GetShaderListId(&listId))) return result;
  return data->GetShaderList(listId, list);
}

// Whether any shader of the model's shader list blends, or its resource makes particles. Entries that are not there
// count as opaque; another failure is the answer.
bool CQLXView::isBlended(QLXModel* model, QLXRESULT* result) {
  *result = qlx::kOk;
  Ref<QLXModifier> resource;
  Ref<QLXStyle> list;
  const QLXRESULT found = shaderListOf(model, &resource, &list);
  if (resource && qlxEngineFactory().IsParticleResource(resource.get())) return true;
  if (qlxFailed(found) || !list) {
    const bool absent = found == qlx::kOutOfRange || found == qlx::kPaletteEntryEmpty || found == qlx::kNotFound ||
                        found == qlx::kNotInitialised || found == qlx::kNotSupported;
    if (qlxFailed(found) && !absent) *result = found;
    return false;
  }
  const uint32_t visibility = model->GetVisibility();
  if (visibility > kLastBlendableLow && visibility < kFirstBlendableHigh) return false;
  Ref<QLXSceneGraph> graph;
  Ref<QLXPalette> shaders;
  GetSceneGraph(&graph);
  if (!graph || qlxFailed(graph->GetPalette(QLXPaletteType::Shaders, &shaders))) return false;
  for (uint32_t slot = 0, count = list->GetShaderCount(); slot < count; ++slot) {
    uint32_t shaderId = 0;
    if (qlxFailed(list->GetShaderId(slot, &shaderId))) continue;
    Ref<QLXShader> shader;
    if (qlxFailed(shaders->GetResourcePtr(shaderId, &shader)) || !shader) continue;
    if (shader->IsTransparent()) return true;
  }
  return false;
}

QLXRESULT CQLXView::drawInstance(QLXRenderLayer2* layer, QLXModel* model, uint32_t lightCount) {
  if (QLXRESULT result = selectLights(layer, model, lightCount); qlxFailed(result)) return result;
  if (model->GetCollisionObject() || !exclusive_ || GetCollisionObject()) {
    PreparedScene& scene = prepared();
    return model->Render(layer, static_cast<uint32_t>(scene.instanceLights.size()), scene.instanceLights.data(), this);
  }
  return qlx::kOk;
}

// Every light goes to the model, nearest first; the render layer's slots take as many as it has, and ambient lights
// add to its global ambient colour. A scene without lights draws unlit.
QLXRESULT CQLXView::selectLights(QLXRenderLayer2* layer, QLXModel* model, uint32_t lightCount) {
  PreparedScene& scene = prepared();
  for (uint32_t slot = 0; slot < lightCount; ++slot) layer->Disable(QLXFeature::Light, slot);
  QLXSphere sphere;
  model->GetWorldBoundingSphere(&sphere);
  std::vector<LightFacts> facts;
  facts.reserve(scene.lights.size());
  for (const auto& light : scene.lights) {
    LightFacts fact;
    Ref<QLXLightResource> resource;
    if (!qlxFailed(light->GetLightResource(&resource)) && resource) {
      fact.hasResource = true;
      fact.kind = resource->GetType();
      fact.range = resource->GetRange();
      const float* at = light->GetWorldPositionPtr();
      if (at) fact.position = {at[0], at[1], at[2]};
    }
    facts.push_back(fact);
  }
  const std::array<float, 4> none{0, 0, 0, 0};
  layer->SetGlobalAmbient(&none);
  scene.instanceLights.clear();
  uint32_t slot = 0;
  for (const uint32_t index : orderLights(facts, {sphere.x, sphere.y, sphere.z}, sphere.radius)) {
    QLXLight* light = scene.lights[index].get();
    if (facts[index].hasResource && facts[index].kind == LightFacts::kAmbient) {
      light->EnableInRenderLayer(layer, 0);
    } else if (slot < lightCount) {
      light->EnableInRenderLayer(layer, slot++);
    }
    scene.instanceLights.push_back(light);
  }
  return qlx::kOk;
}

}  // namespace ruvi
