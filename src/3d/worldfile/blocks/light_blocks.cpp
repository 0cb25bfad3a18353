/*
 * Carries light resources between a scene graph's palette and the light block of a world file. The
 * loader gets its light from readEntry and sets each property as its value arrives; the writer
 * puts out the same values in the same order. No value is tagged, so a change of order or width on
 * one side has to be made on the other.
 */
#include "3d/worldfile/blocks/light_blocks.h"

#include "3d/base/blocks/block_types.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/lights/light_resource.h"

namespace ruvi {

namespace {
constexpr uint32_t kPalette = uint32_t(QLXPaletteType::LightResources);
}

QLXRESULT CQLXLightLoader::decode(QLXDataBlock&, CQLXBitStream& in, QLXSceneGraph& graph) {
  Ref<QLXLightResource> light;
  if (const QLXRESULT found = readEntry<QLXLightResource, CQLXLightResource>(in, graph, kPalette, &light);
      qlxFailed(found))
    return found;
  uint8_t type = 0, attributes = 0;
  QLXColor color{0, 0, 0, 1};
  QLXAttenuation attenuation{};
  float spotAngle = 0, reserved = 0;
  if (const QLXRESULT read = in.ReadU8(&type); qlxFailed(read)) return read;
  light->SetType(type);
  if (const QLXRESULT read = in.ReadU8(&attributes); qlxFailed(read)) return read;
  light->SetAttributes(attributes);
  // The colour is set only once all three parts are in; a block that ends here leaves the type and
  // attributes already changed.
  for (int i = 0; i < 3; ++i) {
    if (const QLXRESULT read = in.ReadF32(&color[i]); qlxFailed(read)) return read;
  }
  light->SetColor(color[0], color[1], color[2]);
  for (float& factor : attenuation) {
    if (const QLXRESULT read = in.ReadF32(&factor); qlxFailed(read)) return read;
  }
  if (const QLXRESULT set = light->SetAttenuation(&attenuation); qlxFailed(set)) return set;
  if (const QLXRESULT read = in.ReadF32(&spotAngle); qlxFailed(read)) return read;
  // A file of another program may give any number, which is taken as a script setting it would be.
  light->SetSpotAngle(static_cast<float>(ClampedSpotAngle(spotAngle)));
  // The value is dropped, but a block without it still fails, after the light has taken everything
  // else.
  return in.ReadF32(&reserved);
}

QLXRESULT CQLXWriterLight::Encode(QLXUnknown* object, const std::string& name) {
  const Ref<QLXLightResource> light = qlxQuery<QLXLightResource>(object);
  if (!light) return qlx::kNullPointer;
  if (!services()) return qlx::kNotInitialised;
  CQLXBitStream out;
  QLXAttenuation attenuation{};
  // The first failure is kept: each later write is skipped, and finish gets only a complete block.
  QLXRESULT result = out.WriteString(name);
  if (qlxSucceeded(result)) result = out.WriteU8(uint8_t(light->GetType()));
  if (qlxSucceeded(result)) result = out.WriteU8(light->GetAttributes());
  const QLXColor color = light->GetColor();
  for (int i = 0; i < 3 && qlxSucceeded(result); ++i) result = out.WriteF32(color[i]);
  if (qlxSucceeded(result)) result = light->GetAttenuation(&attenuation);
  for (int i = 0; i < 3 && qlxSucceeded(result); ++i) result = out.WriteF32(attenuation[i]);
  if (qlxSucceeded(result)) result = out.WriteF32(light->GetSpotAngle());
  // Fills the place of the float that the loader reads last.
  if (qlxSucceeded(result)) result = out.WriteF32(0);
  return qlxFailed(result) ? result : finish(out, block::kLightResource, 0);
}

}  // namespace ruvi
