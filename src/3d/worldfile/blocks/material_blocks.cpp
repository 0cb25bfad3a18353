#include "3d/worldfile/blocks/material_blocks.h"

#include "3d/base/blocks/block_types.h"
#include "3d/render/shaders/material_resource.h"
#include "3d/scene/graph/scene_graph.h"

namespace ruvi {

namespace {

constexpr uint32_t kPalette = uint32_t(QLXPaletteType::Materials);

// The attribute bits that say which fields a block carries.
namespace field {
inline constexpr uint32_t kAmbient = 0x01, kDiffuse = 0x02, kSpecular = 0x04, kEmissive = 0x08;
inline constexpr uint32_t kShininess = 0x10, kOpacity = 0x20, kReserved = 0x40, kAdditional = 0x80;
}  // namespace field

using ColourGetter = QLXRESULT (QLXMaterialResource::*)(QLXVector3*);
using ColourSetter = QLXRESULT (QLXMaterialResource::*)(float, float, float);
struct ColourField {
  uint32_t bit;
  ColourGetter get;
  ColourSetter set;
};
constexpr ColourField kColours[] = {
    {field::kAmbient, &QLXMaterialResource::GetAmbient, &QLXMaterialResource::SetAmbient},
    {field::kDiffuse, &QLXMaterialResource::GetDiffuse, &QLXMaterialResource::SetDiffuse},
    {field::kSpecular, &QLXMaterialResource::GetSpecular, &QLXMaterialResource::SetSpecular},
    {field::kEmissive, &QLXMaterialResource::GetEmission, &QLXMaterialResource::SetEmission},
};

// A file's block carries only the fields its attribute word names, and a material read from one keeps that word;
// a field that has since been given a value other than a new material's is carried too, so that it is not lost.
uint32_t carriedAttributes(QLXMaterialResource& material) {
  CQLXMaterialResource fresh;
  uint32_t attributes = material.GetAttributes();
  for (const ColourField& colour : kColours) {
    QLXVector3 held, initial;
    if (qlxSucceeded((material.*colour.get)(&held)) && qlxSucceeded((fresh.*colour.get)(&initial)) &&
        !(held == initial))
      attributes |= colour.bit;
  }
  using Getter = QLXRESULT (QLXMaterialResource::*)(float*);
  const std::pair<uint32_t, Getter> scalars[] = {{field::kShininess, &QLXMaterialResource::GetShininess},
                                                 {field::kOpacity, &QLXMaterialResource::GetOpacity},
                                                 {field::kAdditional, &QLXMaterialResource::GetElasticity}};
  for (const auto& [bit, get] : scalars) {
    float held = 0, initial = 0;
    if (qlxSucceeded((material.*get)(&held)) && qlxSucceeded((fresh.*get)(&initial)) && held != initial) {
      attributes |= bit;
    }
  }
  return attributes;
}

}  // namespace

QLXRESULT CQLXMaterialLoader::decode(QLXDataBlock& block, CQLXBitStream& in, QLXSceneGraph& graph) {
  Ref<QLXMaterialResource> material;
  if (const QLXRESULT found = readEntry<QLXMaterialResource, CQLXMaterialResource>(in, graph, kPalette, &material);
      qlxFailed(found))
    return found;
  uint32_t attributes = 0;
  if (const QLXRESULT read = in.ReadU32(&attributes); qlxFailed(read)) return read;
  bool transparent = true;
  material->GetTransparent(&transparent);
  material->SetAttributes(attributes);
  for (const ColourField& colour : kColours) {
    if (!(attributes & colour.bit)) continue;
    float rgba[4];
    for (float& channel : rgba) {
      if (const QLXRESULT read = in.ReadF32(&channel); qlxFailed(read)) return read;
    }
    if (const QLXRESULT set = (material.get()->*colour.set)(rgba[0], rgba[1], rgba[2]); qlxFailed(set)) return set;
  }
  const auto scalar = [&](uint32_t bit, QLXRESULT (QLXMaterialResource::*set)(float)) -> QLXRESULT {
    if (!(attributes & bit)) return qlx::kOk;
    float value = 0;
    if (const QLXRESULT read = in.ReadF32(&value); qlxFailed(read)) return read;
    return set ? (material.get()->*set)(value) : qlx::kOk;
  };
  QLXRESULT result = scalar(field::kShininess, &QLXMaterialResource::SetShininess);
  if (qlxSucceeded(result)) result = scalar(field::kOpacity, &QLXMaterialResource::SetOpacity);
  if (qlxSucceeded(result)) result = scalar(field::kReserved, nullptr);
  if (qlxSucceeded(result)) result = scalar(field::kAdditional, &QLXMaterialResource::SetElasticity);
  if (qlxFailed(result)) return result;
  // Only the second kind of block says whether the material is transparent, and then by the opaque bit alone; the
  // first keeps the flag the material had. Either way the bit is made to agree with the flag, since the writer
  // carries the flag by that bit: a material joined over an opaque one of its name is no longer kept opaque while
  // it saves as transparent.
  uint32_t type = 0;
  block.GetBlockType(&type);
  if (type == block::kMaterialSecond) transparent = !(attributes & kQlxMaterialOpaqueBit);
  return material->SetTransparent(transparent);
}

QLXRESULT CQLXWriterMaterial::Encode(QLXUnknown* object, const std::string& name) {
  const Ref<QLXMaterialResource> material = qlxQuery<QLXMaterialResource>(object);
  if (!material) return qlx::kNullPointer;
  if (!services()) return qlx::kNotInitialised;
  CQLXBitStream out;
  const uint32_t attributes = carriedAttributes(*material);
  QLXRESULT result = out.WriteString(name);
  if (qlxSucceeded(result)) result = out.WriteU32(attributes);
  for (const ColourField& colour : kColours) {
    if (qlxFailed(result) || !(attributes & colour.bit)) continue;
    QLXVector3 rgb;
    result = (material.get()->*colour.get)(&rgb);
    for (const float channel : {rgb.x, rgb.y, rgb.z, 1.0f}) {
      if (qlxSucceeded(result)) result = out.WriteF32(channel);
    }
  }
  const auto scalar = [&](uint32_t bit, QLXRESULT (QLXMaterialResource::*get)(float*)) {
    if (qlxFailed(result) || !(attributes & bit)) return;
    float value = 0;
    if (get) result = (material.get()->*get)(&value);
    if (qlxSucceeded(result)) result = out.WriteF32(value);
  };
  scalar(field::kShininess, &QLXMaterialResource::GetShininess);
  scalar(field::kOpacity, &QLXMaterialResource::GetOpacity);
  scalar(field::kReserved, nullptr);
  scalar(field::kAdditional, &QLXMaterialResource::GetElasticity);
  return qlxFailed(result) ? result : finish(out, block::kMaterialSecond, 0);
}

}  // namespace ruvi
