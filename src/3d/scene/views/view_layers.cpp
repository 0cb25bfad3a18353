/*
 * Keeps the flat pictures that a view draws over or behind its scene, each as a textured plane. An
 * item lives in two places that must stay in the same order: its numbers in layerItems_ and its
 * model as a child of the layer's group. SetSceneGraph makes the groups, the plane and the
 * material, so it comes before any other call. Setters that affect the picture store their value
 * and then rebuild the model's matrix through placeItem, while drawing walks the group's children
 * and places an item again only when its texture has changed size.
 */
#include "3d/scene/views/view_layers.h"

#include <array>
#include <cctype>
#include <set>
#include <string>

#include "3d/base/material.h"
#include "3d/base/render_layer.h"
#include "3d/base/shader.h"
#include "3d/scene/core/engine_factory.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/model_resource.h"
#include "3d/scene/models/style.h"
#include "3d/scene/nodes/group.h"
#include "3d/scene/views/view.h"

namespace ruvi {
namespace {

constexpr const char* kLayerMaterialName = "Default Layer Material";
// Indexed by layer, as are the shader names: 0 is the overlay, 1 the backdrop.
constexpr const char* kItemNames[kLayerCount] = {"Overlay", "Backdrop"};
constexpr const char* kShaderNames[kLayerCount] = {"OverlayShader", "BackdropShader"};
constexpr uint32_t kDefaultModelResource = 0;
// Primitive facings that a layer item turns back to the viewer.
constexpr uint32_t kFacingBack = 1;
constexpr uint32_t kFacingUp = 3;

// Adds the object under a name of its own, made from `name` when that is taken.
QLXRESULT addUnique(QLXPalette* palette, const std::string& name, QLXUnknown* object, uint32_t* id) {
  const auto unique = qlxQuery<QLXUniqueModePalette>(palette);
  if (unique) unique->BeginCopyNaming();
  QLXRESULT result = palette->Add(name, id);
  // Ended before the result is looked at, so that a failed Add doesn't leave the palette in this
  // naming mode.
  if (unique) unique->EndCopyNaming();
  if (qlxFailed(result)) return result;
  return palette->SetResourcePtr(*id, object);
}

std::string lowered(std::string text) {
  // The cast matters: std::tolower is undefined for negative values other than EOF, which a signed
  // char above 127 would give.
  for (char& c : text) c = char(std::tolower(uint8_t(c)));
  return text;
}

}  // namespace

// Maps the plane to device pixels measured from the view's centre, y up, while item coordinates
// run from the top left, y down. With a reference and device size of 640 by 480, a 64 by 32
// texture at (0, 0), unscaled, gets its centre at (-288, 224), which puts its top left corner at
// (-320, 240). A device of twice that size doubles both offsets and the scale.
QLXSGMatrix layerItemPlacement(const LayerItem& item, const ViewProjection& p, float tw, float th) {
  const float kx = p.deviceWidth() / p.referenceWidth;
  const float ky = p.deviceHeight() / p.referenceHeight;
  const float tx = kx * (item.x - p.referenceWidth / 2 + tw / 2 * item.scaleX - item.regX);
  const float ty = ky * (item.regY + p.referenceHeight / 2 - item.y - th / 2 * item.scaleY);
  QLXSGMatrix m;
  m.postTranslate(tx, ty, 0);
  // Negated because item coordinates have y pointing down, which reverses the sense of a turn.
  m.postRotateZ(-item.rotation * kQlxDegreesToRadians);
  // The texture size is part of the scale, so the plane itself is taken as one unit wide and high.
  m.postScaleUnchecked(kx * item.scaleX * tw, ky * item.scaleY * th, 1);
  return m;
}

// Whether a shader list of some model, other than the models of overlays and backdrops, holds the shader.
bool wornByAModel(QLXSceneGraph& graph, uint32_t shaderId) {
  Ref<QLXPalette> resources, nodes;
  if (qlxFailed(graph.GetPalette(QLXPaletteType::ModelResources, &resources)) ||
      qlxFailed(graph.GetPalette(QLXPaletteType::Nodes, &nodes))) {
    // An unreadable palette counts as not worn, and RemoveLayerItem then deletes the shader.
    return false;
  }
  // Works in two passes: first the names of the shader lists that models use, then the contents of
  // the lists with those names. Names are compared in lower case and across all model resources,
  // so a list of the same name in another resource counts as well; the answer then leans towards
  // keeping the shader.
  std::set<std::string> worn;
  uint32_t node = 0;
  for (QLXRESULT step = nodes->First(&node); !qlxFailed(step); step = nodes->Next(&node)) {
    Ref<QLXModel> model;
    std::string list;
    // Layer item models are passed over because RemoveLayerItem asks while the item's own model is
    // still in the node palette.
    if (qlxSucceeded(nodes->GetResourcePtr(node, &model)) && model && !model->IsLayerItemModel() &&
        qlxSucceeded(model->GetShaderListName(&list))) {
      worn.insert(lowered(list));
    }
  }
  if (worn.empty()) return false;
  uint32_t resource = 0;
  for (QLXRESULT step = resources->First(&resource); !qlxFailed(step); step = resources->Next(&resource)) {
    Ref<QLXModifier> head;
    Ref<QLXPalette> lists;
    // A resource that can't be read is skipped rather than ending the search.
    if (qlxFailed(resources->GetResourcePtr(resource, &head)) || !head) continue;
    const Ref<QLXModelData> held = head->GetInput();
    if (!held || qlxFailed(held->GetShaderListPalette(&lists))) continue;
    uint32_t list = 0;
    for (QLXRESULT at = lists->First(&list); !qlxFailed(at); at = lists->Next(&list)) {
      Ref<QLXStyle> style;
      std::string listName;
      if (qlxFailed(lists->GetName(list, &listName)) || !worn.contains(lowered(listName)) ||
          qlxFailed(held->GetShaderList(list, &style)) || !style) {
        continue;
      }
      for (uint32_t i = 0, count = style->GetShaderCount(); i < count; ++i) {
        uint32_t id = 0;
        if (qlxSucceeded(style->GetShaderId(i, &id)) && id == shaderId) return true;
      }
    }
  }
  return false;
}

// A null graph goes to the base class only; groups, plane and material stay as they were.
QLXRESULT CQLXView::SetSceneGraph(QLXSceneGraph* graph) {
  QLXRESULT result = CQLXNode::SetSceneGraph(graph);
  if (qlxFailed(result) || !graph) return result;
  for (auto& group : layerGroups_) {
    // The groups are new and empty at each call and are not put under any parent here;
    // DrawBackdropsOrOverlays renders their children directly.
    auto made = makeRef<CQLXGroup>();
    made->SetSceneGraph(graph);
    group = Ref<QLXNode>(made.get());
  }
  layerPlane_.reset();
  if (qlxFailed(result = qlxEngineFactory().MakeDefaultModel(graph, &layerPlane_))) return result;
  if (layerMaterial_) return qlx::kOk;
  Ref<QLXPalette> materials;
  if (qlxFailed(result = graph->GetPalette(QLXPaletteType::Materials, &materials))) return result;
  // The material is found by name, so views of one scene graph share it. That works because its
  // opacity is set again for each listed item just before the item is drawn.
  if (!qlxFailed(materials->Find(kLayerMaterialName, &layerMaterialId_))) {
    materials->GetResourcePtr(layerMaterialId_, &layerMaterial_);
    return qlx::kOk;
  }
  Ref<QLXMarker> made;
  result = qlxEngineFactory().MakeDefaultMaterial(graph, &made);
  layerMaterial_ = qlxQuery<QLXMaterialResource>(made);
  if (qlxFailed(result) || !layerMaterial_) return result;
  // Only the ambient colour is not black, which leaves the global ambient set while drawing as the
  // one source of light on an item.
  layerMaterial_->SetAmbient(1, 1, 1);
  layerMaterial_->SetDiffuse(0, 0, 0);
  layerMaterial_->SetSpecular(0, 0, 0);
  layerMaterial_->SetEmission(0, 0, 0);
  layerMaterial_->SetElasticity(0);
  if (qlxFailed(result = materials->Add(kLayerMaterialName, &layerMaterialId_))) return result;
  return materials->SetResourcePtr(layerMaterialId_, static_cast<QLXMarker*>(layerMaterial_.get()));
}

// Answers 0 for a layer out of range or without a group, so callers can use it as a bound without
// checking first.
uint32_t CQLXView::layerChildCount(uint32_t layer) {
  uint32_t count = 0;
  if (layer < kLayerCount && layerGroups_[layer]) layerGroups_[layer]->GetNumberOfChildren(false, &count);
  return count;
}

QLXRESULT CQLXView::GetLayerItemCount(uint32_t layer, uint32_t* out) {
  // A bad layer gives the same code as a null pointer here, unlike in DrawBackdropsOrOverlays,
  // which answers kOutOfRange.
  if (layer >= kLayerCount || !layerGroups_[layer] || !out) return qlx::kNullPointer;
  *out = layerChildCount(layer);
  return qlx::kOk;
}

// Item n (from 1) of a layer, and its model, the layer group's nth child.
QLXRESULT CQLXView::findItem(uint32_t layer, uint32_t n, LayerItem** item, Ref<QLXModel>* model) {
  // On success the item pointer leads into layerItems_, so it must not be used after an item is
  // inserted or erased. The model may still be null, when the child is not a model, and callers
  // that need it check for that.
  if (layer >= kLayerCount || !layerGroups_[layer]) return qlx::kNullPointer;
  // Zero is tested first, since n - 1 would wrap around to the largest unsigned value.
  if (n == 0 || n - 1 >= layerChildCount(layer)) return qlx::kLayerIndexBeyond;
  // The group has a child at this place, but no item data goes with it.
  if (n - 1 >= layerItems_[layer].size()) return qlx::kNotFound;
  *item = &layerItems_[layer][n - 1];
  QLXNode* child = nullptr;
  layerGroups_[layer]->GetFirstChild(&child);
  // The first child is item 1, so n = 3 takes two steps.
  for (uint32_t i = 1; i < n && child; ++i) child->GetNextSibling(&child);
  if (model) *model = qlxQuery<QLXModel>(child);
  return qlx::kOk;
}

QLXRESULT CQLXView::AppendLayerItem(uint32_t layer, uint32_t textureId, float x, float y, float rotation) {
  // One past the last item, which is 1 for an empty layer.
  return InsertLayerItem(layer, layerChildCount(layer) + 1, textureId, x, y, rotation);
}

// Puts the new item before item n; an n beyond the end appends. With three items, n = 2 gives
// index 1 and n = 9 gives index 3. An empty layer accepts any n, even 0.
QLXRESULT CQLXView::InsertLayerItem(uint32_t layer, uint32_t n, uint32_t textureId, float x, float y, float rotation) {
  if (layer >= kLayerCount || !layerGroups_[layer]) return qlx::kNullPointer;
  const uint32_t count = layerChildCount(layer);
  // Refused before anything enters a palette.
  if (n == 0 && count > 0) return qlx::kLayerIndexBeyond;
  Ref<QLXSceneGraph> graph;
  QLXRESULT result = GetSceneGraph(&graph);
  if (qlxFailed(result)) return result;
  Ref<QLXPalette> nodes, shaders;
  graph->GetPalette(QLXPaletteType::Nodes, &nodes);
  graph->GetPalette(QLXPaletteType::Shaders, &shaders);
  if (!nodes || !shaders) return qlx::kNullPointer;

  auto model = makeRef<CQLXModel>();
  model->SetSceneGraph(graph.get());
  LayerItem item;
  item.x = x;
  item.y = y;
  // The model enters the node palette before it joins the group, so a later failure to join must
  // take this entry out again.
  if (qlxFailed(result = addUnique(nodes.get(), kItemNames[layer], static_cast<QLXNode*>(model.get()), &item.modelId)))
    return result;
  model->SetLayerItemModel(layerPlane_.get());
  model->SetResourceId(kDefaultModelResource);

  // Into the group at its place: the items from there on leave and come back after it.
  const uint32_t at = count == 0 || n > count ? count : n - 1;
  std::vector<Ref<QLXNode>> after;
  // The inner loop steps to index at, not i: once a child has left, the next one slides into its
  // place. With children A, B, C and index 1, the passes take B and then C.
  for (uint32_t i = at; i < count; ++i) {
    QLXNode* child = nullptr;
    layerGroups_[layer]->GetFirstChild(&child);
    for (uint32_t j = 0; j < at && child; ++j) child->GetNextSibling(&child);
    // The reference is taken before the child leaves its parent, to hold it while it belongs to no
    // group.
    after.emplace_back(child);
    child->RemoveFromParent();
  }
  result = model->SetParent(layerGroups_[layer].get());
  // The detached children return in their old order even if the new model could not join, so a
  // failed insert leaves the group as it was.
  for (const auto& node : after) node->SetParent(layerGroups_[layer].get());
  if (qlxFailed(result)) {
    nodes->DeleteById(item.modelId);
    return result;
  }
  auto& items = layerItems_[layer];
  // The data goes in at the model's index, or at the end if the list is shorter than the group.
  items.insert(items.begin() + std::min<size_t>(at, items.size()), item);

  Ref<QLXMarker> made;
  // Failing to make a shader does not fail the insert: the item stays, and its texture calls then
  // answer kNotSupported.
  if (!qlxFailed(qlxEngineFactory().MakeDefaultShader(graph.get(), &made)) && made) {
    // Taken after the insert, which may move the elements. It is the index just used: on a list
    // that had 2 items, index 5 was inserted at 2, and the size is now 3.
    LayerItem& kept = items[std::min<size_t>(at, items.size() - 1)];
    if (!qlxFailed(addUnique(shaders.get(), kShaderNames[layer], made.get(), &kept.shaderId))) {
      if (const auto layerShader = qlxQuery<QLXLayerShader>(made)) {
        layerShader->SetLayerItemShader(true);
        layerShader->SetLayerTexture(textureId);
        if (layerMaterial_) layerShader->SetLayerMaterial(layerMaterialId_);
      }
      setItemShader(model.get(), kept.shaderId);
    }
  }
  const uint32_t position = at + 1;
  // The location is already stored; this call is there to place the model. It has to follow the
  // shader's setup, because placement reads the texture's size through the shader.
  if (qlxFailed(result = SetLayerItemLocation(layer, position, x, y))) return result;
  return SetLayerItemRotation(layer, position, rotation);
}

// Every shader slot of the model's shader list names the item's shader.
void CQLXView::setItemShader(QLXModel* model, uint32_t shaderId) {
  // Does nothing when the model has no shader list to be found, and reports no failure.
  Ref<QLXStyle> list;
  if (qlxFailed(shaderListOf(model, nullptr, &list)) || !list) return;
  for (uint32_t slot = 0, count = list->GetShaderCount(); slot < count; ++slot) list->SetShaderId(slot, shaderId);
}

// Takes the item apart in an order that keeps its data readable: the shader and model ids are used
// first, then the entry is erased, after which item points at nothing valid. The model reference
// held here lets the model still be taken out of its group after its palette entry is gone.
QLXRESULT CQLXView::RemoveLayerItem(uint32_t layer, uint32_t n) {
  LayerItem* item = nullptr;
  Ref<QLXModel> model;
  if (QLXRESULT result = findItem(layer, n, &item, &model); qlxFailed(result)) return result;
  Ref<QLXSceneGraph> graph;
  GetSceneGraph(&graph);
  Ref<QLXPalette> nodes, shaders;
  if (graph) {
    graph->GetPalette(QLXPaletteType::Nodes, &nodes);
    graph->GetPalette(QLXPaletteType::Shaders, &shaders);
  }
  // A shader that a script also gave to a model stays the model's, from then on a shader of the world like any other
  // (kept by its world file whether a model wears it or not); freed, its id would go to the next shader made. Nor is
  // a shader deleted that is no longer the item's own: once a script deletes the item's shader, a shader it makes of
  // the same name takes the same entry.
  if (const auto own = itemShader(*item); shaders && own && own->IsLayerItemShader()) {
    if (graph && wornByAModel(*graph, item->shaderId)) {
      own->SetLayerItemShader(false);
    } else {
      shaders->DeleteById(item->shaderId);
    }
  }
  if (nodes) nodes->DeleteById(item->modelId);
  layerItems_[layer].erase(layerItems_[layer].begin() + (n - 1));
  return model ? model->RemoveFromParent() : qlx::kOk;
}

// The item's texture: its shader's first texture, as the texture palette holds it; null when any step fails, as
// for a texture deleted from the world.
Ref<QLXTextureSize> CQLXView::itemTexture(const LayerItem& item) {
  Ref<QLXSceneGraph> graph;
  Ref<QLXPalette> textures;
  Ref<QLXTextureSize> texture;
  const auto shader = itemShader(item);
  uint32_t textureId = 0;
  // Each step needs what the one before it found, so the chain stops at the first failure. The id
  // is looked up again at every call, which is how a deleted texture is noticed.
  if (!shader || qlxFailed(shader->GetLayerTexture(&textureId)) || qlxFailed(GetSceneGraph(&graph)) ||
      qlxFailed(graph->GetPalette(QLXPaletteType::Textures, &textures)) ||
      qlxFailed(textures->GetResourcePtr(textureId, &texture))) {
    return nullptr;
  }
  return texture;
}

// The size of the item's texture before scaling; 1 by 1 when it has none.
std::pair<float, float> CQLXView::textureSizeOf(const LayerItem& item) {
  const auto texture = itemTexture(item);
  uint32_t width = 0, height = 0;
  // A size of 1 by 1 keeps the placement matrix from scaling the plane to nothing.
  if (!texture || qlxFailed(texture->GetOriginalSize(&width, &height))) return {1.0f, 1.0f};
  return {float(width), float(height)};
}

// Rebuilds the model's matrix from the item's numbers, its texture's size and the projection.
// Every setter that changes one of these ends here.
QLXRESULT CQLXView::placeItem(uint32_t layer, uint32_t n) {
  LayerItem* item = nullptr;
  Ref<QLXModel> model;
  if (QLXRESULT result = findItem(layer, n, &item, &model); qlxFailed(result)) return result;
  if (!model) return qlx::kNotFound;
  const auto [tw, th] = textureSizeOf(*item);
  // DrawBackdropsOrOverlays compares these with the texture's current size to tell whether the
  // item must be placed again.
  item->placedWidth = tw, item->placedHeight = th;
  QLXSGMatrix placement = layerItemPlacement(*item, projection_, tw, th);
  const Ref<QLXModifier> resource = model->GetResource();
  // A plane that faces another way is turned to face the viewer.
  uint32_t facing = 0;
  if (resource && qlxEngineFactory().GetPrimitiveFacing(resource.get(), &facing)) {
    // The turn is applied after the scale in the matrix, so it acts on the plane first. Width and
    // height then scale the plane as turned, not along its original axes.
    if (facing == kFacingBack) placement.postRotateY(kQlxPi);
    if (facing == kFacingUp) placement.postRotateX(-kQlxPi / 2);
  }
  model->SetLocalMatrix(&placement);
  // Items never show motion: the previous world matrix is the new one.
  model->UpdateWorldMatrix(true);
  model->UpdateWorldMatrix(false);
  model->UpdateWorldMatrix(true);
  // The bounds come after the world matrix they depend on.
  if (resource) {
    if (const auto data = resource->GetInput()) model->ComputeWorldBounds(data.get());
  }
  return qlx::kOk;
}

// Placement depends on the projection's device and reference sizes, so items placed under other
// sizes need this. It stops at the first failure, leaving the later items where they were.
QLXRESULT CQLXView::placeAllItems() {
  for (uint32_t layer = 0; layer < kLayerCount; ++layer) {
    for (uint32_t n = 1; n <= layerItems_[layer].size(); ++n) {
      if (QLXRESULT result = placeItem(layer, n); qlxFailed(result)) return result;
    }
  }
  return qlx::kOk;
}

// The change is kept even when the placement after it fails. No model is asked for here, since
// placeItem finds it again itself.
template <class Change>
QLXRESULT CQLXView::changeItem(uint32_t layer, uint32_t n, Change change) {
  LayerItem* item = nullptr;
  if (QLXRESULT result = findItem(layer, n, &item, nullptr); qlxFailed(result)) return result;
  change(*item);
  return placeItem(layer, n);
}

// Leaves the caller's outputs untouched when there is no such item.
template <class Read>
QLXRESULT CQLXView::readItem(uint32_t layer, uint32_t n, Read read) {
  LayerItem* item = nullptr;
  if (QLXRESULT result = findItem(layer, n, &item, nullptr); qlxFailed(result)) return result;
  read(*item);
  return qlx::kOk;
}

QLXRESULT CQLXView::GetLayerItemLocation(uint32_t layer, uint32_t n, float* x, float* y) {
  if (!x || !y) return qlx::kNullPointer;
  return readItem(layer, n, [&](const LayerItem& item) { *x = item.x, *y = item.y; });
}
// The location is in units of the projection's reference size, not in device pixels.
QLXRESULT CQLXView::SetLayerItemLocation(uint32_t layer, uint32_t n, float x, float y) {
  return changeItem(layer, n, [&](LayerItem& item) { item.x = x, item.y = y; });
}
QLXRESULT CQLXView::GetLayerItemRotation(uint32_t layer, uint32_t n, float* degrees) {
  if (!degrees) return qlx::kNullPointer;
  return readItem(layer, n, [&](const LayerItem& item) { *degrees = item.rotation; });
}
QLXRESULT CQLXView::SetLayerItemRotation(uint32_t layer, uint32_t n, float degrees) {
  return changeItem(layer, n, [&](LayerItem& item) { item.rotation = degrees; });
}
// Answers the last scale set for both axes together. After SetLayerItemScale 2 and
// SetLayerItemScaleX 3 this still gives 2, while the x scale is 3 and the y scale 2.
QLXRESULT CQLXView::GetLayerItemScale(uint32_t layer, uint32_t n, float* scale) {
  if (!scale) return qlx::kNullPointer;
  return readItem(layer, n, [&](const LayerItem& item) { *scale = item.scale; });
}
// Placement reads only scaleX and scaleY; the third value is kept for GetLayerItemScale.
QLXRESULT CQLXView::SetLayerItemScale(uint32_t layer, uint32_t n, float scale) {
  return changeItem(layer, n, [&](LayerItem& item) { item.scale = item.scaleX = item.scaleY = scale; });
}
QLXRESULT CQLXView::GetLayerItemScaleX(uint32_t layer, uint32_t n, float* scale) {
  if (!scale) return qlx::kNullPointer;
  return readItem(layer, n, [&](const LayerItem& item) { *scale = item.scaleX; });
}
QLXRESULT CQLXView::SetLayerItemScaleX(uint32_t layer, uint32_t n, float scale) {
  return changeItem(layer, n, [&](LayerItem& item) { item.scaleX = scale; });
}
QLXRESULT CQLXView::GetLayerItemScaleY(uint32_t layer, uint32_t n, float* scale) {
  if (!scale) return qlx::kNullPointer;
  return readItem(layer, n, [&](const LayerItem& item) { *scale = item.scaleY; });
}
QLXRESULT CQLXView::SetLayerItemScaleY(uint32_t layer, uint32_t n, float scale) {
  return changeItem(layer, n, [&](LayerItem& item) { item.scaleY = scale; });
}
QLXRESULT CQLXView::GetLayerItemRegPoint(uint32_t layer, uint32_t n, float* x, float* y) {
  if (!x || !y) return qlx::kNullPointer;
  return readItem(layer, n, [&](const LayerItem& item) { *x = item.regX, *y = item.regY; });
}
// A positive x moves the picture left and a positive y moves it up. The offset follows the ratio
// of device to reference size but not the item's own scale.
QLXRESULT CQLXView::SetLayerItemRegPoint(uint32_t layer, uint32_t n, float x, float y) {
  return changeItem(layer, n, [&](LayerItem& item) { item.regX = x, item.regY = y; });
}
// Needs the child to be a model as well, unlike the getters that go through readItem.
QLXRESULT CQLXView::GetLayerItemBlend(uint32_t layer, uint32_t n, float* blend) {
  if (!blend) return qlx::kNullPointer;
  LayerItem* item = nullptr;
  Ref<QLXModel> model;
  if (QLXRESULT result = findItem(layer, n, &item, &model); qlxFailed(result)) return result;
  if (!model) return qlx::kNotFound;
  *blend = item->blend;
  return qlx::kOk;
}
// The model is checked before the value is stored, so a failed lookup leaves the old blend in
// place. The value is a percentage that takes effect when the item is drawn.
QLXRESULT CQLXView::SetLayerItemBlend(uint32_t layer, uint32_t n, float blend) {
  LayerItem* item = nullptr;
  Ref<QLXModel> model;
  if (QLXRESULT result = findItem(layer, n, &item, &model); qlxFailed(result)) return result;
  if (!model) return qlx::kNotFound;
  item->blend = blend;
  return placeItem(layer, n);
}
Ref<QLXLayerShader> CQLXView::itemShader(const LayerItem& item) {
  Ref<QLXSceneGraph> graph;
  Ref<QLXPalette> shaders;
  Ref<QLXLayerShader> shader;
  // An id of 0 means that the item never got a shader. The shader is looked up by id at each call,
  // so one deleted in the meantime is not kept alive by the item.
  if (qlxFailed(GetSceneGraph(&graph)) || qlxFailed(graph->GetPalette(QLXPaletteType::Shaders, &shaders)) ||
      !item.shaderId || qlxFailed(shaders->GetResourcePtr(item.shaderId, &shader)))
    return nullptr;
  return shader;
}

QLXRESULT CQLXView::GetLayerItemTexture(uint32_t layer, uint32_t n, uint32_t* textureId) {
  if (!textureId) return qlx::kNullPointer;
  LayerItem* item = nullptr;
  if (QLXRESULT result = findItem(layer, n, &item, nullptr); qlxFailed(result)) return result;
  const auto shader = itemShader(*item);
  return shader ? shader->GetLayerTexture(textureId) : qlx::kNotSupported;
}

QLXRESULT CQLXView::SetLayerItemTexture(uint32_t layer, uint32_t n, uint32_t textureId) {
  LayerItem* item = nullptr;
  if (QLXRESULT result = findItem(layer, n, &item, nullptr); qlxFailed(result)) return result;
  const auto shader = itemShader(*item);
  if (!shader) return qlx::kNotSupported;
  if (QLXRESULT result = shader->SetLayerTexture(textureId); qlxFailed(result)) return result;
  // The new texture may have another size, which the plane has to take on.
  return placeItem(layer, n);
}

// Passes only when the item has its data and its child really is a model.
QLXRESULT CQLXView::CheckLayerItem(uint32_t layer, uint32_t n) {
  LayerItem* item = nullptr;
  Ref<QLXModel> model;
  if (QLXRESULT result = findItem(layer, n, &item, &model); qlxFailed(result)) return result;
  return model ? qlx::kOk : qlx::kNotFound;
}

// Sprite pixels map to the view's rectangle through an orthographic projection as high as the viewport, with the
// picture plane at the projection distance.
QLXRESULT CQLXView::DrawBackdropsOrOverlays(uint32_t layer, QLXRenderLayer2* renderLayer) {
  if (layer >= kLayerCount) return qlx::kOutOfRange;
  // An empty layer returns before any render state is changed, and even before the null check.
  if (!layerGroups_[layer] || layerChildCount(layer) == 0) return qlx::kOk;
  if (!renderLayer) return qlx::kNullPointer;
  const float distance = projection_.projectionDistance;
  // One unit of the projection is then one device pixel, the unit in which layerItemPlacement
  // works.
  QLXRESULT result = renderLayer->SetOrthoHeight(projection_.deviceHeight());
  if (!qlxFailed(result)) result = renderLayer->SetProjectionMode(projection::kOrthographic);
  if (!qlxFailed(result)) result = renderLayer->Disable(QLXFeature::Fog, 0);
  // The items lie at z = 0, which the view matrix moves to the projection distance. At a distance
  // of 500 the range is 499 to 501, with the items in its middle.
  if (!qlxFailed(result)) result = renderLayer->SetClipNearFar(distance - 1, distance + 1);
  // Without a depth test the order of the children decides: a later item covers an earlier one.
  if (!qlxFailed(result)) result = renderLayer->Disable(QLXFeature::DepthTest, 0);
  const QLXMatrix4x4 view = QLXMatrix4x4::translation({0, 0, -distance});
  if (!qlxFailed(result)) result = renderLayer->SetViewMatrix(&view);
  // The previous view equals the current one, so the camera adds no motion to the items either.
  if (!qlxFailed(result)) result = renderLayer->SetLastViewMatrix(&view);
  // Items are drawn with no lights: the layer material's white ambient colour under a white global ambient shows
  // each texture as it is, as a 2D sprite would be.
  const std::array<float, 4> white{1, 1, 1, 1};
  if (!qlxFailed(result)) result = renderLayer->SetGlobalAmbient(&white);
  QLXNode* child = nullptr;
  layerGroups_[layer]->GetFirstChild(&child);
  // The index pairs each child with its item data, so it advances with the sibling, also when an
  // item is skipped.
  for (uint32_t i = 0; child && !qlxFailed(result); ++i, child->GetNextSibling(&child)) {
    const bool listed = i < layerItems_[layer].size();
    // An item whose texture was deleted shows nothing until a texture of that name comes back, where its plane would
    // show the layer material's white at the size of no picture.
    if (listed && !itemTexture(layerItems_[layer][i])) continue;
    // A texture given another picture since the item was placed, or deleted and made again, is shown at its own
    // size, as it would be by any change of the item.
    if (listed) {
      const LayerItem& item = layerItems_[layer][i];
      // An exact comparison of floats works here, as both sides are converted from the same kind
      // of whole pixel counts.
      if (const auto [tw, th] = textureSizeOf(item); tw != item.placedWidth || th != item.placedHeight) {
        if (result = placeItem(layer, i + 1); qlxFailed(result)) break;
      }
    }
    if (layerMaterial_ && listed) {
      // Set right before the item renders because all items share this material; a blend of 50
      // becomes an opacity of 0.5.
      layerMaterial_->SetOpacity(layerItems_[layer][i].blend * 0.01f);
      layerMaterial_->SetElasticity(0);
    }
    result = child->Render(renderLayer, 0, nullptr, this);
  }
  // The projection, clipping range, view matrix and ambient colour set above stay in the render
  // layer, with fog and depth test off, so whatever is drawn next must set its own.
  return result;
}

}  // namespace ruvi
