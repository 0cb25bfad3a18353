// The creations that take more than an entry in a palette: model resources and shaders by kind, lights of a type.
#include "3d/geometry/physics/physics_modifier.h"
#include "3d/geometry/primitives/primitive_generators.h"
#include "3d/render/effects/material_effects.h"
#include "3d/render/effects/normal_map_effect.h"
#include "3d/render/shaders/lit_texture_shader.h"
#include "3d/render/shaders/material_resource.h"
#include "3d/render/shaders/programmable_shader.h"
#include "3d/render/shaders/stylised/inker_shader.h"
#include "3d/render/shaders/stylised/painter_shader.h"
#include "3d/render/shaders/stylised/print_shaders.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/lights/light.h"
#include "3d/scene/lights/light_resource.h"
#include "3d/scene/palette/palette.h"
#include "3d/script/common/modifier_manager.h"
#include "3d/script/support/results.h"
#include "3d/script/world/world_object.h"

namespace ruvi {
namespace {

// Facings of a primitive, by the constants front, back and both.
constexpr int32_t kFacingConstants[] = {93, 94, 95};

// The kinds of shader that scripts make. A kind other than the standard one draws after a standard shader that
// draws nothing itself, so that the one shader scripts hold has a material and texture layers for every kind.
struct ShaderKind {
  // Compared by symbol with the kind that newShader is given; a programmable kind must be spelled
  // the same here as in kEffectKinds, since useKindEffect matches the same symbol there.
  std::string_view name;
  // Null for the standard kind: newShader then chains nothing, and the standard shader keeps its
  // own pass.
  Ref<QLXShader> (*make)();
};

template <class Shader>
Ref<QLXShader> makeShader() {
  // Going through the raw pointer turns the typed Ref into one of the base, so that every row can
  // hold the same type of function pointer. The temporary lives to the end of the full expression,
  // so the object is still held while the base Ref is built.
  return Ref<QLXShader>(makeRef<Shader>().get());
}

// The last four kinds make the same shader class; what sets them apart is the material effect that
// useKindEffect gives them.
constexpr ShaderKind kShaderKinds[] = {
    {"standard", nullptr},
    {"painter", &makeShader<CQLXShaderPainter>},
    {"inker", &makeShader<CQLXShaderInker>},
    {"engraver", &makeShader<CQLXShaderEngraver>},
    {"newsPrint", &makeShader<CQLXShaderNewsprint>},
    {"normalMap", &makeShader<CQLXShaderProgrammable>},
    {"parallaxMap", &makeShader<CQLXShaderProgrammable>},
    {"fresnel", &makeShader<CQLXShaderProgrammable>},
    {"blurmotion", &makeShader<CQLXShaderProgrammable>},
};

// The material effects that programmable shaders of a kind share, one entry a world in the material-effect palette.
struct EffectKind {
  // The shader kind, spelled as in kShaderKinds.
  std::string_view kind;
  // The effect's name in the material-effect palette. Every shader of the kind in a world finds
  // the same entry by it, so a change to the effect shows in all of them.
  std::string_view entry;
  Ref<QLXMaterialEffect> (*make)();
};

Ref<QLXMaterialEffect> makeNormalMap() { return Ref<QLXMaterialEffect>(makeRef<CQLXNormalMapEffect>().get()); }
// The same effect class as the normal map, told apart by a parallax height set before the effect
// is shared.
Ref<QLXMaterialEffect> makeParallaxMap() {
  const auto effect = makeRef<CQLXNormalMapEffect>();
  const float height = 0.035f;
  effect->SetProperty("parallaxHeight", 0, 2, &height);
  return Ref<QLXMaterialEffect>(effect.get());
}
Ref<QLXMaterialEffect> makeFresnel() { return Ref<QLXMaterialEffect>(makeRef<CQLXFresnelEffect>().get()); }
// The effect that draws each pixel's speed, as the motion blur's own pass does.
Ref<QLXMaterialEffect> makeBlurMotion() { return Ref<QLXMaterialEffect>(makeRef<CQLXBlurMotionEffect>().get()); }

constexpr EffectKind kEffectKinds[] = {
    {"normalMap", "_normalMap", &makeNormalMap},
    {"parallaxMap", "_parallaxMap", &makeParallaxMap},
    {"fresnel", "_fresnel", &makeFresnel},
    {"blurmotion", "_blurmotion", &makeBlurMotion},
};

constexpr uint32_t kEffectTypeKey = 1;
constexpr int32_t kIntegerProperty = 1;

// Gives the shader the world's effect of its kind, made and entered on first use with the kind in its "type".
ZunResult useKindEffect(QLXSceneGraph& graph, Symbol kind, QLXShaderProgrammable& shader) {
  const EffectKind* found = nullptr;
  for (const EffectKind& row : kEffectKinds) {
    if (sym_NameStoreFind(row.kind) == kind) found = &row;
  }
  // A programmable kind without a row here is no error: its shader simply gets no material effect.
  if (!found) return kOk;
  Ref<QLXPalette> effects;
  if (const ZunResult result = MapEngineResult(graph.GetPalette(QLXPaletteType::MaterialEffects, &effects));
      failed(result)) {
    return result;
  }
  const std::string entry(found->entry);
  uint32_t id = 0;
  Ref<QLXUnknown> held;
  // An entry counts only when it also holds a resource. If the name is missing, or is there with
  // nothing behind it, the effect is made now; otherwise the id found goes straight to the shader.
  if (qlxFailed(effects->Find(entry, &id)) || qlxFailed(effects->GetResourcePtr(id, &held)) || !held) {
    const Ref<QLXMaterialEffect> effect = found->make();
    effect->SetSceneGraph(&graph);
    // Asked again because the test above fails for two reasons. A name that is already entered but
    // empty keeps its id and is filled below; only a missing name is added.
    if (qlxFailed(effects->Find(entry, &id))) {
      if (const ZunResult result = MapEngineResult(effects->Add(entry, &id)); failed(result)) return result;
    }
    if (const ZunResult result = MapEngineResult(effects->SetResourcePtr(id, effect.get())); failed(result)) {
      return result;
    }
    // The kind goes in as its symbol number, not as a row of kEffectKinds.
    const int32_t type = symbolNumber(kind);
    if (const ZunResult result = MapEngineResult(effect->SetProperty("type", kEffectTypeKey, kIntegerProperty, &type));
        failed(result)) {
      return result;
    }
  }
  shader.SetMaterialEffectId(id);
  return kOk;
}

// In the order of the constants kAmbient to kSpot, 0 to 3, because newLight indexes this with the
// constant's number: directional is 1 and picks the second entry.
constexpr QLXLightType kLightTypes[] = {QLXLightType::Ambient, QLXLightType::Directional, QLXLightType::Point,
                                        QLXLightType::Spot};

}  // namespace

// Makes the resource through its kind's make hook, sets the facing if it is a primitive, ties it
// to the scene graph and enters it by name. `out` is cleared first and set last, so it stays null
// on every failure.
ZunResult CZun3dWorld::newModelResource(std::string_view name, Symbol kind, Symbol facing, Ref<QLXMarker>& out) {
  out = nullptr;
  if (!sceneGraph()) return kErr3dGone;
  // A resource without a name could not be found again, and no model takes one.
  if (name.empty()) return kErrBadParam;
  const EngineKind* found = nullptr;
  KindCategory category = KindCategory::None;
  if (const ZunResult result = CZun3dModifierMgr::Get().findKindBySymbol(kind, found, category); failed(result)) {
    return result;
  }
  // Only the resources whose folder tells how they are made.
  if (category != KindCategory::Resource || !found->hooks.make) return kErr3dNotFound;
  const Ref<QLXMarker> resource = found->hooks.make();
  if (!resource) return kErrOutOfMemory;
  // A resource that is no primitive ignores `facing` altogether.
  if (const auto primitive = qlxQuery<QLXPrimitive>(resource)) {
    // By symbol: front and back are also earlier constants of another meaning.
    uint8_t code = 0;
    while (code < std::size(kFacingConstants) && ConstantSymbol(kFacingConstants[code]) != facing) ++code;
    // The code is the place in kFacingConstants: the symbol of constant 94 stops the loop at 1.
    // Running to 3 means no match, which is refused before the resource touches the scene graph or
    // a palette.
    if (code == std::size(kFacingConstants)) return kErrBadParam;
    primitive->SetFacing(code);
  }
  if (const ZunResult result = MapEngineResult(resource->SetSceneGraph(sceneGraph())); failed(result)) return result;
  if (!name.empty()) {
    if (const ZunResult result = addEntry(Family3d::ModelResources, name, *resource); failed(result)) {
      // The resource was tied to the graph before it was entered, so a refused entry has to untie
      // it again.
      resource->SetSceneGraph(nullptr);
      return result;
    }
  }
  out = resource;
  return kOk;
}

// Unlike newModelResource, this takes an empty name: the mesh then joins the scene graph but no
// palette, and reaches the caller only through `out`. A named mesh is entered among the model
// resources.
ZunResult CZun3dWorld::newPhysicsMesh(std::string_view name, Ref<QLXMarker>& out) {
  out = nullptr;
  if (!sceneGraph()) return kErr3dGone;
  const Ref<QLXMarker> mesh(static_cast<QLXModifier*>(makeRef<CQLXPhysicsMesh>().get()));
  if (!mesh) return kErrOutOfMemory;
  if (const ZunResult result = MapEngineResult(mesh->SetSceneGraph(sceneGraph())); failed(result)) return result;
  if (!name.empty()) {
    if (const ZunResult result = addEntry(Family3d::ModelResources, name, *mesh); failed(result)) {
      mesh->SetSceneGraph(nullptr);
      return result;
    }
  }
  out = mesh;
  return kOk;
}

ZunResult CZun3dWorld::newShader(std::string_view name, Symbol kind, Ref<QLXMarker>& out) {
  out = nullptr;
  if (!sceneGraph()) return kErr3dGone;
  const ShaderKind* found = nullptr;
  for (const ShaderKind& row : kShaderKinds) {
    if (sym_NameStoreFind(row.name) == kind) found = &row;
  }
  if (!found) return kErr3dNotFound;
  if (name.empty()) return kErrBadParam;
  Ref<QLXPalette> shaders;
  if (const ZunResult result = palette(Family3d::Shaders, shaders); failed(result)) return result;
  uint32_t taken = 0;
  // A name is taken only if its entry holds a shader; an entry with nothing behind it does not
  // stand in the way.
  if (!qlxFailed(shaders->Find(std::string(name), &taken))) {
    Ref<QLXUnknown> held;
    shaders->GetResourcePtr(taken, &held);
    if (held) return kErr3dNameTaken;
  }
  const auto shader = makeRef<CQLXShaderLitTexture>();
  const Ref<QLXMarker> marker = qlxQuery<QLXMarker>(static_cast<QLXShader*>(shader.get()));
  if (const ZunResult result = MapEngineResult(marker->SetSceneGraph(sceneGraph())); failed(result)) return result;
  if (found->make) {
    const Ref<QLXShader> drawing = found->make();
    if (const ZunResult result = MapEngineResult(drawing->SetSceneGraph(sceneGraph())); failed(result)) {
      marker->SetSceneGraph(nullptr);
      return result;
    }
    if (const auto programmable = qlxQuery<QLXShaderProgrammable>(drawing)) {
      if (const ZunResult result = useKindEffect(*sceneGraph(), kind, *programmable); failed(result)) {
        drawing->SetSceneGraph(nullptr);
        marker->SetSceneGraph(nullptr);
        return result;
      }
      programmable->SetSourceShader(shader.get());
    }
    // The standard shader stays the one that is entered and returned. It leads on to the drawing
    // shader and gives up its own pass, so the look comes from the drawing shader alone.
    shader->SetNextShader(drawing.get());
    shader->SetOwnPass(false);
  }
  // A material of the shader's name is used as it is.
  Ref<QLXPalette> materials;
  if (const ZunResult result = palette(Family3d::Materials, materials); failed(result)) return result;
  uint32_t materialId = 0;
  Ref<QLXUnknown> existing;
  if (qlxFailed(materials->Find(std::string(name), &materialId)) ||
      qlxFailed(materials->GetResourcePtr(materialId, &existing)) || !existing) {
    // No usable material has the name, so a white one is made and entered under it. The last Find
    // is needed because addEntry does not hand back the id, and any step that fails is answered as
    // out of memory.
    const auto material = makeRef<CQLXMaterialResource>();
    if (qlxFailed(material->SetSceneGraph(sceneGraph())) || qlxFailed(material->SetDiffuse(1, 1, 1)) ||
        failed(addEntry(Family3d::Materials, name, *material)) ||
        qlxFailed(materials->Find(std::string(name), &materialId))) {
      marker->SetSceneGraph(nullptr);
      return kErrOutOfMemory;
    }
  }
  shader->SetMaterialId(materialId);
  // Entered last, so that a script cannot find the shader by name before its chain and material
  // are in place.
  if (const ZunResult result = addEntry(Family3d::Shaders, name, *marker); failed(result)) {
    marker->SetSceneGraph(nullptr);
    return result;
  }
  out = marker;
  return kOk;
}

ZunResult CZun3dWorld::newLight(std::string_view name, Symbol type, Ref<QLXMarker>& out) {
  out = nullptr;
  int32_t typeIndex = -1;
  // Symbol 0 asks for no type, and the light stays as create made it.
  if (type != Symbol{}) {
    typeIndex = LookupConstant(type);
    // The type is checked before create, so a bad one leaves no light behind. An unknown name
    // gives 146, which is above kSpot and is refused here like any other constant outside 0 to 3.
    if (typeIndex < constant3d::kAmbient || typeIndex > constant3d::kSpot) return kErrBadParam;
  }
  if (const ZunResult result = create(Family3d::Lights, name, out); failed(result)) return result;
  if (typeIndex < 0) return kOk;
  Ref<QLXLightResource> resource;
  if (const auto light = qlxQuery<QLXLight>(out); light && !qlxFailed(light->GetLightResource(&resource)) && resource) {
    resource->SetType(static_cast<uint32_t>(kLightTypes[typeIndex]));
  }
  return kOk;
}

}  // namespace ruvi
