/*
 * Implements the links of a modifier chain that work on shared model data. Update and Render go
 * from link to link, handing the input on, until the chain ends in the base versions: Update
 * clears the data's change mask, and Render draws particles or meshes and clears it on success.
 * For a draw, members of the modifier hold the values that shaderData_ is pointed at, and the
 * shader receives shaderData_ before it renders. Marks and priorities take another path, through
 * eachNamedShader, to the shaders that the data's shader lists name.
 */
#include "3d/scene/modifiers/modifier.h"

#include <optional>
#include <vector>

#include "3d/base/exact_cast.h"
#include "3d/base/render_layer.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/scene/core/engine_factory.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/style.h"
#include "3d/scene/nodes/view_link.h"

namespace ruvi {

namespace {
// Visibility values of a model: which faces the end of the chain draws, and what it switches off meanwhile.
constexpr uint32_t kFront = 1, kBack = 2, kBoth = 3;
// Offsets added to the three face values: 1 to 3 draw plainly, 4 to 6 without depth test, 7 to 9
// without colour writes.
constexpr uint32_t kNoDepthTest = 3, kNoColourWrites = 6;
constexpr uint32_t kOpaquePass = 0, kBlendedPass = 1;
constexpr uint32_t kAlwaysSortBlended = 0x1;

// Both results mean that an id has no shader behind it. Callers skip such a mesh instead of
// failing the whole walk or draw.
bool notFound(QLXRESULT result) { return result == qlx::kOutOfRange || result == qlx::kPaletteEntryEmpty; }
uint32_t swapped(uint32_t winding) { return winding == kQlxClockwise ? kQlxCounterClockwise : kQlxClockwise; }

// A negative determinant means the world matrix turns the faces inside out, as a scale of (-1, 1,
// 1) does with determinant -1; the winding must then be swapped to keep the same side visible.
bool mirrored(QLXModelData& data, QLXModel* model) {
  if (!model || !data.GetMirrorCorrection()) return false;
  QLXSGMatrix world;
  model->GetWorldMatrix(&world);
  return world.toMatrix4x4().Determinant3x3() < 0;
}
}  // namespace

CQLXModifier::CQLXModifier() : shaderData_(makeRef<CQLXShaderData>()) {}
CQLXModifier::~CQLXModifier() = default;

// Walks the shader lists, or just the list `only`, and calls `visit` for the shaders named for the
// group's meshes. Data without a mesh group counts as success with nothing to visit. A failed
// visit, or a shader lookup that fails other than by finding nothing, ends the walk with that
// result.
template <class Visit>
QLXRESULT CQLXModifier::eachNamedShader(Visit&& visit, std::optional<uint32_t> only) {
  QLXMeshGroup* group = nullptr;
  if (!input_ || qlxFailed(input_->GetMeshGroup(&group)) || !group) return qlx::kOk;
  Ref<QLXPalette> shaders, styles;
  if (const QLXRESULT result = sceneGraph()->GetPalette(QLXPaletteType::Shaders, &shaders); qlxFailed(result)) {
    return result;
  }
  if (const QLXRESULT result = input_->GetShaderListPalette(&styles); qlxFailed(result)) return result;
  const uint32_t meshes = group->GetNumMeshes();
  // The models that share a resource mostly name the same shaders: the last one found is kept for the next list,
  // and is not visited again straight after itself, as a visit (a mark, a priority) does nothing the second time.
  std::optional<uint32_t> lastId;
  Ref<QLXMarker> last;
  QLXRESULT lastFound = qlx::kOk;
  const QLXMarker* visited = nullptr;
  uint32_t id = only.value_or(0);
  // With `only` given, the palette is not iterated: the body runs once for that id and the step
  // then becomes kPaletteEnd.
  for (QLXRESULT step = only ? qlx::kOk : styles->First(&id); step != qlx::kPaletteEnd;
       step = only ? qlx::kPaletteEnd : styles->Next(&id)) {
    Ref<QLXUnknown> entry;
    const QLXRESULT held = styles->GetResourcePtr(id, &entry);
    if (qlxFailed(held) || !entry) continue;
    // The exact type is tried first; dynamic_cast is the fallback for other implementations of
    // QLXStyle.
    QLXStyle* style = qlxExactCast<CQLXStyle>(entry.get());
    if (!style && !(style = dynamic_cast<QLXStyle*>(entry.get()))) continue;
    for (uint32_t mesh = 0; mesh < meshes; ++mesh) {
      uint32_t shaderId = 0;
      // A list may be shorter than the mesh count; meshes past its end have no id and are passed
      // over.
      if (qlxFailed(style->GetShaderId(mesh, &shaderId))) continue;
      // Ids 5, 5, 7, 5 cause three lookups and visit 5, 7 and 5 again, since only the latest
      // shader is remembered. The empty optional differs from any id, so the first one is looked
      // up.
      if (shaderId != lastId) {
        lastId = shaderId;
        lastFound = shaders->GetResourcePtr(shaderId, &last);
      }
      if (notFound(lastFound)) continue;
      if (qlxFailed(lastFound)) return lastFound;
      if (last.get() == visited) continue;
      if (const QLXRESULT result = visit(*last); qlxFailed(result)) return result;
      visited = last.get();
    }
  }
  return qlx::kOk;
}

QLXRESULT CQLXModifier::Mark() {
  // A resource shared by many models is marked through each of them: what it names is marked the first time.
  QLXRESULT result = CQLXMarker::Mark();
  if (qlxFailed(result) || wholeMark_ == sceneGraph()->GetCurrentMark()) return result;
  if (!input_) return qlx::kNotInitialised;
  result = eachNamedShader([](QLXMarker& shader) { return shader.Mark(); });
  // Recorded only after a complete walk, so that a failed one is tried again at the next call.
  if (qlxSucceeded(result)) wholeMark_ = sceneGraph()->GetCurrentMark();
  return result;
}

// Marks the shaders of one list only. wholeMark_ is left alone because other lists may still be
// unmarked, and a later Mark in the same round must walk them.
QLXRESULT CQLXModifier::MarkForShaderList(uint32_t list) {
  QLXRESULT result = CQLXMarker::Mark();
  if (qlxFailed(result) || wholeMark_ == sceneGraph()->GetCurrentMark()) return result;
  if (!input_) return qlx::kNotInitialised;
  return eachNamedShader([](QLXMarker& shader) { return shader.Mark(); }, list);
}

QLXRESULT CQLXModifier::SetPriority(uint32_t priority, bool recursive, bool promoteOnly) {
  CQLXMarker::SetPriority(priority, recursive, promoteOnly);
  // eachNamedShader needs the scene graph for the shader palette, so without one only this
  // marker's own priority is set.
  if (!recursive || !sceneGraph()) return qlx::kOk;
  eachNamedShader([&](QLXMarker& shader) {
    shader.SetPriority(priority, recursive, promoteOnly);
    return qlx::kOk;
  });
  return qlx::kOk;
}

// The tail's own SetNextModifier makes the link, so the new modifier receives the tail's input and
// not this one's.
QLXRESULT CQLXModifier::AppendModifier(QLXModifier* modifier) {
  if (!modifier) return qlx::kNullPointer;
  if (!next_) {
    SetNextModifier(modifier);
    return qlx::kOk;
  }
  Ref<QLXModifier> last = next_;
  for (Ref<QLXModifier> after = last->GetNextModifier(); after; after = after->GetNextModifier()) last = after;
  last->SetNextModifier(modifier);
  return qlx::kOk;
}

void CQLXModifier::SetNextModifier(QLXModifier* modifier) {
  next_ = modifier;
  if (next_) next_->SetInput(input_.get());
}

QLXRESULT CQLXModifier::SetKind(uint32_t kind) {
  kind_ = kind;
  return qlx::kOk;
}

QLXRESULT CQLXModifier::GetSceneGraph(QLXSceneGraph** out) {
  if (!out) return qlx::kNullPointer;
  *out = sceneGraph();
  return qlx::kOk;
}

Ref<QLXModelData> CQLXModifier::GetInput() { return input_; }

// Stores the data for this link alone. The next link gets it when it is attached and again
// whenever Update or Render is passed on.
void CQLXModifier::SetInput(QLXModelData* data) {
  input_ = data;
  if (input_) input_->SetSceneGraph(sceneGraph());
}

// The end of an update: the change mask is cleared here, so a modifier that needs the changes must
// read them before passing the call on.
QLXRESULT CQLXModifier::Update(QLXModel*, QLXModifierParam*) {
  if (input_) input_->SetChangeMask(0);
  return qlx::kOk;
}

QLXRESULT CQLXModifier::updateNext(QLXModel* model, QLXModifierParam* params) {
  if (const Ref<QLXModifier> next = GetNextModifier()) {
    next->SetInput(input_.get());
    return next->Update(model, params);
  }
  // The qualified name calls the base version; a virtual call would come back to the override that
  // called updateNext.
  return CQLXModifier::Update(model, params);
}

void CQLXModifier::ShapeFor(QLXModel* model, QLXModifierParam* params) {
  // The walk stops at a link that is not a CQLXModifier, as the call goes through that class.
  if (auto* next = dynamic_cast<CQLXModifier*>(GetNextModifier().get())) next->ShapeFor(model, params);
}

QLXRESULT CQLXModifier::renderNext(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params,
                                   uint32_t lightCount, QLXLight** lights, QLXViewLink* view) {
  if (const Ref<QLXModifier> next = GetNextModifier()) {
    next->SetInput(input_.get());
    return next->Render(layer, model, params, lightCount, lights, view);
  }
  return CQLXModifier::Render(layer, model, params, lightCount, lights, view);
}

QLXRESULT CQLXModifier::passInputOn(QLXModel* model, QLXModifierParam* params, uint32_t& changes) {
  // Collected before updateNext, because the end of the chain clears the mask. Bits already in
  // `changes` are kept.
  if (input_) changes |= input_->GetChangeMask();
  return updateNext(model, params);
}

QLXRESULT CQLXModifier::GetChainIndex(int32_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = chainIndex_;
  return qlx::kOk;
}

QLXRESULT CQLXModifier::SetChainIndex(int32_t index) {
  chainIndex_ = index;
  return qlx::kOk;
}

QLXRESULT CQLXModifier::Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam*, uint32_t lightCount,
                               QLXLight** lights, QLXViewLink* view) {
  if (!sceneGraph() || !input_) return qlx::kNotInitialised;
  if (!layer) return qlx::kNullPointer;
  const QLXParticleSet* particles = nullptr;
  if (const QLXRESULT result = input_->GetParticleSet(&particles); qlxFailed(result)) return result;
  QLXRESULT result = qlx::kOk;
  if (particles) {
    result = drawParticles(layer, model, particles, lightCount, lights, view);
  } else if (model) {
    uint32_t visibility = model->GetVisibility();
    // Just a starting value: it is used only once disabledAny is set, and by then it has been
    // replaced.
    QLXFeature disabled = QLXFeature::ClipPlane;
    bool disabledAny = false;
    // Visibility 8, for example, becomes 2, back faces, with colour writes off; 5 becomes 2 with
    // the depth test off.
    if (visibility > kNoColourWrites && visibility <= kNoColourWrites + kBoth) {
      visibility -= kNoColourWrites;
      disabled = QLXFeature::ColorWrites;
      disabledAny = true;
    } else if (visibility > kNoDepthTest && visibility <= kNoDepthTest + kBoth) {
      visibility -= kNoDepthTest;
      disabled = QLXFeature::DepthTest;
      disabledAny = true;
    }
    if (disabledAny) layer->Disable(disabled, 0);
    switch (visibility) {
      // Clockwise goes first and shows the back faces, then counter-clockwise shows the front ones
      // over them.
      case kBoth:
        result = drawMeshes(layer, model, lightCount, lights, view, kQlxClockwise, true);
        // The second winding draws the same faces again; they are sorted already.
        if (qlxSucceeded(result))
          result = drawMeshes(layer, model, lightCount, lights, view, kQlxCounterClockwise, false);
        break;
      case kBack: result = drawMeshes(layer, model, lightCount, lights, view, kQlxClockwise, true); break;
      case kFront: result = drawMeshes(layer, model, lightCount, lights, view, kQlxCounterClockwise, true); break;
      // Visibility 0 and values above 9 draw nothing.
      default: break;
    }
    // Runs whatever the draw returned, so a failure does not leave the feature off for later
    // draws.
    if (disabledAny) layer->Enable(disabled, 0);
  }
  if (notFound(result)) result = qlx::kOk;
  // After a failed draw the changes stay noted for the next one.
  if (qlxSucceeded(result)) input_->SetChangeMask(0);
  return result;
}

QLXRESULT CQLXModifier::drawParticles(QLXRenderLayer2* layer, QLXModel* model, const QLXParticleSet* particles,
                                      uint32_t lightCount, QLXLight** lights, QLXViewLink* view) {
  Ref<QLXShader> shader;
  if (const QLXRESULT result = sceneGraph()->GetParticleShader(&shader); qlxFailed(result)) return result;
  if (!shaderData_) return qlx::kNotInitialised;
  QLXSGMatrix world;
  if (model) model->GetWorldMatrix(&world);
  world_ = world.toMatrix4x4();
  currentParticles_ = particles->data;
  QLXRESULT result = shaderData_->SetDrawCount(1);
  // The shader data takes addresses of members, not of locals, so what they refer to is still
  // there when the shader renders.
  if (qlxSucceeded(result)) result = shaderData_->SetModelMatrices(&worldPtr_);
  if (qlxSucceeded(result)) result = shaderData_->SetParticleData(&currentParticles_);
  if (qlxSucceeded(result)) result = shader->SetShaderData(shaderData_.get());
  if (qlxFailed(result)) return result;
  uint32_t visibility = model ? model->GetVisibility() : 0;
  // Without a model the visibility is 0 too. The return comes before any layer state is changed.
  if (visibility == 0) return qlx::kOk;
  const bool mirror = mirrored(*input_, model) && particles->noMirrorCorrection == 0;
  const bool noDepth = visibility > kNoDepthTest;
  if (noDepth) {
    visibility -= kNoDepthTest;
    layer->Disable(QLXFeature::DepthTest, 0);
  }
  // The front faces alone are the default, and a 0 ends the list.
  uint32_t windings[2] = {kQlxCounterClockwise, 0};
  if (visibility == kBoth) {
    windings[0] = kQlxClockwise, windings[1] = kQlxCounterClockwise;
  } else if (visibility == kBack) {
    windings[0] = kQlxClockwise;
  }
  uint32_t last = 0;
  for (uint32_t winding : windings) {
    if (winding == 0 || qlxFailed(result)) break;
    // For a mirrored set with both sides visible, the pair clockwise, counter-clockwise is drawn
    // as counter-clockwise, clockwise; `last` then tells that the layer needs resetting.
    last = mirror ? swapped(winding) : winding;
    layer->SetFrontWindingOrder(last);
    result = shader->Render(layer, lightCount, lights, view ? view->AsView() : nullptr);
  }
  if (last == kQlxClockwise) layer->SetFrontWindingOrder(kQlxCounterClockwise);
  if (noDepth) layer->Enable(QLXFeature::DepthTest, 0);
  return result;
}

QLXRESULT CQLXModifier::drawMeshes(QLXRenderLayer2* layer, QLXModel* model, uint32_t lightCount, QLXLight** lights,
                                   QLXViewLink* view, uint32_t winding, bool sortBlended) {
  QLXMeshGroup* group = nullptr;
  input_->GetMeshGroup(&group);
  // Decided from the winding that was asked for, before mirroring may swap it: the normals follow
  // the side being shown, not the layer's state.
  const bool reversed = winding == kQlxClockwise && group;
  if (reversed) group->ReverseNormals();
  const bool twoSided = model && input_->GetMirrorCorrection() && (model->GetVisibility() & kBoth) == kBoth;
  if (mirrored(*input_, model)) winding = swapped(winding);
  layer->SetFrontWindingOrder(winding);
  QLXRESULT result = qlx::kOk;
  // The drawing sits in a lambda so that its early returns still reach the lines below that
  // restore winding and normals.
  if (group)
    result = [&]() -> QLXRESULT {
      Ref<QLXPalette> shaders, styles;
      QLXRESULT step = sceneGraph()->GetPalette(QLXPaletteType::Shaders, &shaders);
      if (qlxFailed(step)) return step;
      if (step = input_->GetShaderListPalette(&styles); qlxFailed(step)) return step;
      uint32_t styleId = 0;
      model->GetShaderListId(&styleId);
      Ref<QLXStyle> style;
      // If the model's list is not found, style stays null and meshes are drawn only when the view
      // supplies an override shader.
      styles->GetResourcePtr(styleId, &style);
      std::vector<QLXRenderRecord>* records = nullptr;
      input_->GetRenderRecords(&records);
      const QLXInkLineLists* inkLines = input_->GetInkLines();
      const QLXSGMatrix* world = nullptr;
      const QLXSGMatrix* previous = nullptr;
      model->GetWorldMatrixPtr(&world);
      model->GetPreviousWorldMatrixPtr(&previous);
      world_ = world->toMatrix4x4();
      previousWorld_ = previous->toMatrix4x4();
      // The camera in the model's space, for sorting blended faces back to front.
      QLXSGMatrix viewWorld;
      const QLXSGMatrix* viewPrevious = nullptr;
      if (const auto viewNode = qlxQuery<QLXNode>(view)) {
        viewNode->GetWorldMatrix(&viewWorld);
        viewNode->GetPreviousWorldMatrixPtr(&viewPrevious);
      }
      // Column 3 is the translation. For a model moved to x = 10 and a camera at x = 4, the camera
      // lies at x = -6 in the model's space.
      const QLXVector3 camera = (world->inverse() * viewWorld).column(3).xyz();
      const uint32_t meshes = group->GetNumMeshes();
      // Each mesh's pass, chosen when it is first asked, and drawn once, in that pass. The shader answers from its
      // textures as they are; meshes that wear the same shader take the answer it gave the first of them.
      std::vector<std::optional<uint32_t>> passOf(meshes);
      const QLXShader* askedShader = nullptr;
      uint32_t askedPass = kOpaquePass;
      // Opaque meshes go first, so that blended ones are laid over what is already drawn.
      for (uint32_t pass : {kOpaquePass, kBlendedPass}) {
        // Counts down from the last mesh to 0; testing before the decrement keeps the unsigned
        // index from wrapping, also for an empty group.
        for (uint32_t mesh = meshes; mesh-- > 0;) {
          // An override shader from the view takes the place of the list's shader for all meshes,
          // and the palette is not consulted.
          Ref<QLXShader> shader(view ? view->GetOverrideShader() : nullptr);
          if (!shader) {
            uint32_t shaderId = 0;
            if (!style || qlxFailed(style->GetShaderId(mesh, &shaderId))) continue;
            step = shaders->GetResourcePtr(shaderId, &shader);
            if (notFound(step)) continue;
            if (qlxFailed(step)) return step;
          }
          if (!passOf[mesh]) {
            if (shader.get() != askedShader) {
              askedShader = shader.get();
              askedPass = shader->IsTransparent() ? kBlendedPass : kOpaquePass;
            }
            // Kept for the second pass: a shader whose answer changed during the first could
            // otherwise have its mesh drawn twice or not at all.
            passOf[mesh] = askedPass;
          }
          if (*passOf[mesh] != pass) continue;
          currentMesh_ = group->GetInterleaved(mesh);
          if (!currentMesh_ || !shaderData_) continue;
          currentPlace_ = {group, mesh};
          bool sorted = false;
          // Sorting needs the blended pass, a caller that asks for it, and either the model's flag
          // or the shader's own wish.
          if (sortBlended && pass == kBlendedPass &&
              ((model->GetSortFlags() & kAlwaysSortBlended) || shader->GetAlphaSort())) {
            if (step = currentMesh_->SortFacesByDistance(camera); qlxFailed(step)) return step;
            sorted = true;
          }
          // Records and ink lines are optional and may cover fewer meshes than the group has; a
          // mesh without an entry passes null.
          currentState_ = records && mesh < records->size() ? &(*records)[mesh].state : nullptr;
          currentLines_ = inkLines && mesh < inkLines->size() ? &(*inkLines)[mesh] : nullptr;
          // One draw at a time, so each setter below gets the address of a single entry. The first
          // failure skips the remaining setters and ends the draw.
          step = shaderData_->SetDrawCount(1);
          if (qlxSucceeded(step)) step = shaderData_->SetTextureStates(&currentState_);
          if (qlxSucceeded(step)) step = shaderData_->SetMeshes(&currentMeshSlot_);
          if (qlxSucceeded(step)) step = shaderData_->SetMeshPlaces(&currentPlacePtr_);
          if (qlxSucceeded(step)) step = shaderData_->SetModelMatrices(&worldPtr_);
          if (qlxSucceeded(step)) step = shaderData_->SetProgramMatrices(&previousWorldPtr_);
          if (qlxSucceeded(step) && viewPrevious) step = shaderData_->SetViewMatrix(viewPrevious);
          if (qlxSucceeded(step)) step = shaderData_->SetNeighbourData(&currentLines_);
          if (qlxSucceeded(step)) step = shader->SetShaderData(shaderData_.get());
          if (qlxFailed(step)) return step;
          // Culling goes off only for a mesh sorted in this call, so both its sides blend in one
          // back-to-front order. The second winding does not sort and leaves culling as it is.
          const bool uncull = sorted && twoSided;
          if (uncull) layer->Disable(QLXFeature::Culling, 0);
          step = shader->Render(layer, lightCount, lights, view ? view->AsView() : nullptr);
          if (uncull) layer->Enable(QLXFeature::Culling, 0);
          // A shader that reports something not found loses only this mesh; the others are still
          // drawn.
          if (qlxFailed(step) && !notFound(step)) return step;
        }
      }
      return qlx::kOk;
    }();
  // Tests the winding after any mirror swap, which is what the layer was given; counter-clockwise
  // is the state left for later draws.
  if (winding == kQlxClockwise) layer->SetFrontWindingOrder(kQlxCounterClockwise);
  // The group is shared, so a second reversal gives the normals back as they were.
  if (reversed) group->ReverseNormals();
  return result;
}

}  // namespace ruvi
