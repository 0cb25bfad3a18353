/*
 * These tests drive light resources and the scene lights that use them, and read the results back
 * from a recording render layer. A resource holds type, colour, attenuation and attributes; it is
 * stored in the graph's palette of light resources, and a light refers to it by palette id. The
 * fixture builds a world, its root and an initialised layer, and addLight joins a new resource to
 * a new light node. A test then enables, marks or renders the light and compares the calls that
 * the layer wrote down as text, so the exact wording of those calls matters here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3d/render/recording/recording_layer.h"
#include "3d/scene/lights/light_resource.h"
#include "scene_fixture.h"

namespace ruvi {
namespace {

using namespace testing_scene;

// The expected ranges fit one rule: the distance at which the attenuation polynomial reaches 10,
// times the brightest colour channel. For {1, 0.1, 0} that distance is 90, because 1 + 0.1 * 90 =
// 10, and a colour of 0.75 makes it 67.5.
TEST(LightResource, DerivesItsRangeFromAttenuationAndColour) {
  auto fresh = makeRef<CQLXLightResource>();
  EXPECT_EQ(fresh->GetType(), static_cast<uint32_t>(QLXLightType::Point));
  EXPECT_EQ(fresh->GetColor(), (QLXColor{0.75f, 0.75f, 0.75f, 1}));
  EXPECT_FLOAT_EQ(fresh->GetRange(), 7.5e8f);

  // The second row solves the quadratic term, 1 + 0.01 * 30 * 30 = 10. In the third the brightest
  // channel is 1, so the 90 stays whole although the other channels are darker.
  const struct {
    QLXAttenuation attenuation;
    std::array<float, 3> colour;
    float range;
  } cases[] = {
      {{1, 0.1f, 0}, {0.75f, 0.75f, 0.75f}, 67.5f},
      {{1, 0, 0.01f}, {1, 1, 1}, 30},
      {{1, 0.1f, 0}, {0.5f, 1, 0.2f}, 90},
  };
  for (const auto& c : cases) {
    auto light = makeRef<CQLXLightResource>();
    light->SetColor(c.colour[0], c.colour[1], c.colour[2]);
    EXPECT_EQ(light->SetAttenuation(&c.attenuation), qlx::kOk);
    EXPECT_NEAR(light->GetRange(), c.range, c.range * 1e-5f);
  }
  // All-zero factors and a negative factor are both refused, and a refused call must leave the
  // stored attenuation at its starting value of {1, 0, 0}.
  const QLXAttenuation none{0, 0, 0}, negative{-1, 1, 0};
  EXPECT_EQ(fresh->SetAttenuation(&none), qlx::kOutOfRange);
  EXPECT_EQ(fresh->SetAttenuation(&negative), qlx::kOutOfRange);
  QLXAttenuation kept{};
  fresh->GetAttenuation(&kept);
  EXPECT_EQ(kept, (QLXAttenuation{1, 0, 0}));
}

class Lights : public ::testing::Test {
 protected:
  // A light resource of that type and attributes in the world, and a light that uses it.
  Ref<CQLXLight> addLight(QLXLightType type, uint8_t attributes, QLXColor colour = {0.2f, 0.2f, 0.2f, 1}) {
    auto resource = makeRef<CQLXLightResource>();
    resource->SetSceneGraph(graph.get());
    resource->SetType(static_cast<uint32_t>(type));
    resource->SetAttributes(attributes);
    resource->SetColor(colour[0], colour[1], colour[2]);
    Ref<QLXPalette> palette;
    graph->GetPalette(QLXPaletteType::LightResources, &palette);
    uint32_t id = 0;
    // The count goes up before the name is built, so the resource and its node share a number,
    // such as Light1 and Node1, and no two lights of a test share a name.
    palette->Add("Light" + std::to_string(++count), &id);
    palette->SetResourcePtr(id, static_cast<QLXLightResource*>(resource.get()));
    auto light = addNode<CQLXLight>(graph.get(), "Node" + std::to_string(count), root.get());
    EXPECT_EQ(light->SetLightResourceId(id), qlx::kOk);
    return light;
  }

  Ref<CQLXSceneGraph> graph = makeWorld();
  Ref<QLXNode> root = worldRoot(graph.get());
  // The calls that Initialize makes are cleared here, so a test sees just what its own lights
  // caused.
  Ref<CQLXRecordingRenderLayer> layer = [] {
    auto made = CQLXRecordingRenderLayer::Create();
    const QLXRenderLayerInit init;
    EXPECT_EQ(made->Initialize(made.get(), &init), qlx::kOk);
    made->clearCalls();
    return made;
  }();
  int count = 0;
};

TEST_F(Lights, StartWithTheDefaultResourceWhichTheyCannotBeGivenAgain) {
  auto light = addNode<CQLXLight>(graph.get(), "Plain", root.get());
  uint32_t id = 9;
  light->GetLightResourceId(&id);
  EXPECT_EQ(id, 0u);
  Ref<QLXLightResource> resource;
  EXPECT_EQ(light->GetLightResource(&resource), qlx::kOk);
  EXPECT_EQ(resource->GetType(), static_cast<uint32_t>(QLXLightType::Point));
  EXPECT_EQ(light->SetLightResourceId(0), qlx::kFailed);
}

TEST_F(Lights, AmbientLightsAddToTheGlobalAmbientColourAndTakeNoSlot) {
  const auto first = addLight(QLXLightType::Ambient, 0);
  const auto second = addLight(QLXLightType::Ambient, 0);
  // The layer may start with an ambient colour of its own, so the test compares the difference:
  // two lights of 0.2 add 0.4 to each channel. The slot numbers 0 and 1 are passed in, but no
  // light type may be set for them.
  std::array<float, 3> before{};
  layer->GetGlobalAmbient(&before);
  first->EnableInRenderLayer(layer.get(), 0);
  second->EnableInRenderLayer(layer.get(), 1);
  std::array<float, 3> after{};
  layer->GetGlobalAmbient(&after);
  for (int channel = 0; channel < 3; ++channel) EXPECT_NEAR(after[channel] - before[channel], 0.4f, 1e-6);
  EXPECT_TRUE(layer->callsTo("SetLightType").empty());
}

TEST_F(Lights, ProgramASlotFromTheirResource) {
  const auto spot = addLight(QLXLightType::Spot, qlx_light::kSpotDecay);
  spot->EnableInRenderLayer(layer.get(), 2);
  const auto attributes = layer->callsTo("SetLightAttribute");
  // The light's own setting of the decay switch comes last (the cut-off sets it again inside the layer).
  const auto decay = std::find_if(attributes.rbegin(), attributes.rend(),
                                  [](const std::string& call) { return call.find("0x1205") != std::string::npos; });
  ASSERT_NE(decay, attributes.rend());
  EXPECT_NE(decay->find(" 1"), std::string::npos) << *decay;
  const auto colours = layer->callsTo("SetLightColor");
  ASSERT_EQ(colours.size(), 3u);
  // Without the specular bit the specular colour is black, as the ambient one always is.
  std::string black = colours[0];
  // Only the identifier in the text is swapped, so the rest of the first and third calls, colour
  // values included, must be equal.
  black.replace(black.find("0x1200"), 6, "0x1202");
  EXPECT_EQ(colours[2], black);
  EXPECT_NE(colours[1], colours[0]);
}

TEST_F(Lights, MarkAndPromoteTheirResource) {
  const auto light = addLight(QLXLightType::Point, 0);
  Ref<QLXLightResource> resource;
  light->GetLightResource(&resource);
  // After the mark has advanced, only the light itself is marked and given a priority, so the
  // resource can get both only by way of the light.
  graph->AdvanceMark();
  EXPECT_EQ(light->Mark(), qlx::kOk);
  bool marked = false;
  resource->Marked(&marked);
  EXPECT_TRUE(marked);
  light->SetPriority(10, true, true);
  EXPECT_EQ(resource->GetPriority(), 10u);
}

TEST_F(Lights, DrawWhatTheDebugFlagsAskFor) {
  const auto light = addLight(QLXLightType::Point, 0);
  const auto group = addNode<CQLXGroup>(graph.get(), "Group", root.get());
  const QLXSphere sphere{1, 2, 3, 4};
  // The merged sphere gives the group bounds to draw; its radius 4 is the last number in the
  // expected DrawSphere call.
  group->MergeBoundingSphere(&sphere);

  group->Render(layer.get(), 0, nullptr, nullptr);
  light->Render(layer.get(), 0, nullptr, nullptr);
  EXPECT_TRUE(layer->callsTo("DrawSphere").empty());

  graph->SetDebugFlags(qlx_debug::kNodeSpheres | qlx_debug::kNodeAxes);
  group->Render(layer.get(), 0, nullptr, nullptr);
  EXPECT_EQ(layer->callsTo("DrawSphere"), std::vector<std::string>{"DrawSphere 10 10 4"});
  EXPECT_EQ(layer->callsTo("DrawLines").size(), 3u);

  // Without this the group's sphere from above would be counted with the two of the light.
  layer->clearCalls();
  graph->SetDebugFlags(qlx_debug::kLightShapes | qlx_debug::kLightRanges);
  light->Render(layer.get(), 0, nullptr, nullptr);
  const auto spheres = layer->callsTo("DrawSphere");
  ASSERT_EQ(spheres.size(), 2u);
  EXPECT_EQ(spheres[0], "DrawSphere 4 2 1");
  EXPECT_TRUE(spheres[1].starts_with("DrawSphere 15 15 ")) << spheres[1];
}

}  // namespace
}  // namespace ruvi
