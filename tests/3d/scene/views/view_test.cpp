// Views in a world of the scene layer, drawn through the recording render layer: their settings, the watched scene
// root and chained view, the order of opaque and blended draws, the lights each instance is given, and the items of
// their layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "../model_fixture.h"
#include "../shader_fixture.h"
#include "3d/base/shader.h"
#include "3d/render/recording/recording_layer.h"
#include "3d/scene/core/engine_factory.h"
#include "3d/scene/lights/light_resource.h"
#include "3d/scene/models/style.h"
#include "3d/scene/schedule/input_manager.h"
#include "3d/scene/schedule/scheduler.h"
#include "3d/scene/views/view.h"

namespace ruvi {
namespace {

using namespace testing_scene;

// Notes its name, and how many lights it was drawn with.
class LoggingShader final : public TestShader {
 public:
  // The log is borrowed, not owned: the shader keeps a bare pointer and writes through it in
  // Render, so the vector must be there for as long as drawing goes on.
  LoggingShader(std::vector<std::string>* log, std::string name, bool blended)
      : TestShader(blended), log_(log), name_(std::move(name)) {}
  // A count of zero adds nothing to the name, so a model "lit" logs "lit" without lights and "lit
  // 10" with ten. The lights themselves are not looked at.
  QLXRESULT Render(QLXRenderLayer2*, uint32_t lightCount, QLXLight**, QLXView*) override {
    log_->push_back(name_ + (lightCount ? " " + std::to_string(lightCount) : ""));
    return qlx::kOk;
  }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

// Every test starts from a fresh world with a camera at its root and a recording layer in place of
// a real one. The order of the members matters: root, view and resource are made from graph, so
// graph has to be initialised before them.
struct ViewWorld : testing::Test {
  Ref<CQLXSceneGraph> graph = makeWorld();
  Ref<QLXNode> root = worldRoot(graph.get());
  Ref<CQLXView> view = addNode<CQLXView>(graph.get(), "Camera", root.get());
  Ref<CQLXRecordingRenderLayer> layer = CQLXRecordingRenderLayer::Create();
  uint32_t resource = addResource(graph.get(), "Square", squares(1));
  std::vector<std::string> drawn;

  ViewWorld() {
    QLXRenderLayerInit init;
    init.bottom = 240;
    init.right = 320;
    layer->Initialize(layer.get(), &init);
    layer->SetWindowRect(0, 0, 320, 240, false);
    view->SetSceneRoot(root.get());
    view->SetViewportSize(320, 240);
  }
  // The prepared scene is dropped through a static call, so it is not tied to this one view. The
  // destructor body runs before the members are destroyed, so it is forgotten while the graph it
  // was gathered from still exists.
  ~ViewWorld() override { CQLXView::ForgetPreparedScene(); }

  // A model at that place whose every mesh draws with a shader of that name.
  Ref<CQLXModel> model(const std::string& name, QLXVector3 at, bool blended) {
    // Here the name means the fixture's member, the single square; in the overload below a
    // parameter of the same name hides it.
    return model(name, at, blended, resource);
  }
  Ref<CQLXModel> model(const std::string& name, QLXVector3 at, bool blended, uint32_t resource) {
    auto shader = makeRef<LoggingShader>(&drawn, name, blended);
    shader->SetSceneGraph(graph.get());
    Ref<QLXPalette> shaders, resources;
    graph->GetPalette(QLXPaletteType::Shaders, &shaders);
    uint32_t shaderId = 0;
    EXPECT_EQ(shaders->Add(name, &shaderId), qlx::kOk);
    // The model refers to its shader by palette id alone, so the shader has to be in the palette
    // before any slot is given that id.
    shaders->SetResourcePtr(shaderId, static_cast<QLXShader*>(shader.get()));
    auto made = addModel(graph.get(), name, root.get(), resource, at);
    graph->GetPalette(QLXPaletteType::ModelResources, &resources);
    Ref<QLXModelResource> head;
    resources->GetResourcePtr(resource, &head);
    uint32_t listId = 0;
    // The shader list belongs to the resource, not to the model, which holds only the list's id;
    // hence the way through the head of the resource.
    made->GetShaderListId(&listId);
    Ref<QLXStyle> list;
    EXPECT_EQ(head->GetShaderList(listId, &list), qlx::kOk);
    // All slots are set, so that no mesh draws with a shader that leaves no trace in the log. The
    // test for a null list is needed because EXPECT_EQ reports a failure without leaving the
    // function.
    for (uint32_t slot = 0; list && slot < list->GetShaderCount(); ++slot) list->SetShaderId(slot, shaderId);
    return made;
  }

  // The last node whose name starts so: the view names the models it makes for its backdrops and overlays.
  Ref<QLXModel> layerItem(std::string_view prefix) const {
    Ref<QLXPalette> nodes;
    graph->GetPalette(QLXPaletteType::Nodes, &nodes);
    Ref<QLXModel> item;
    uint32_t id = 0;
    for (QLXRESULT at = nodes->First(&id); !qlxFailed(at); at = nodes->Next(&id)) {
      std::string name;
      nodes->GetName(id, &name);
      // The walk does not stop at a match, so a later one replaces an earlier one. With no match
      // the result stays null, which callers check before using it.
      if (name.starts_with(prefix)) nodes->GetResourcePtr(id, &item);
    }
    return item;
  }

  // Draws as if in a new frame: without forgetting the prepared scene, lights added since the last
  // drawing would not be seen. Both logs are emptied too, so what a test reads afterwards comes
  // from this one rendering.
  QLXRESULT render() {
    CQLXView::ForgetPreparedScene();
    drawn.clear();
    layer->clearCalls();
    return view->RenderView(layer.get(), 0, 0, kDrawOverlays, 0);
  }
};

TEST_F(ViewWorld, ANewViewHasItsDefaults) {
  auto fresh = makeRef<CQLXView>();
  EXPECT_EQ(fresh->GetFieldOfView(), 30);
  EXPECT_EQ(fresh->GetOrthoHeight(), 200);
  EXPECT_EQ(fresh->GetNearClip(), 1);
  EXPECT_EQ(fresh->GetFarClip(), kLargestFloat);
  bool on = false;
  fresh->GetClearEnabled(clearvalue::kColor, &on);
  EXPECT_TRUE(on);
  EXPECT_EQ(fresh->GetFogMode(), fogmode::kExponential);
  // The density follows from the far distance: with the default far of 1000 it is 4.6051702 /
  // 1000, about 0.0046.
  EXPECT_FLOAT_EQ(fresh->GetFogDensity(), 4.6051702f / 1000);
  EXPECT_EQ(fresh->GetFogFar(), 1000);
  std::string label;
  EXPECT_EQ(fresh->GetViewLabel(&label), qlx::kNotInitialised);
}

// After drawing, an exclusive view takes its world matrix as its previous one without counting that as a move, so
// that what it carries keeps, as every node does, the world matrix of before its own latest change.
TEST_F(ViewWorld, AnExclusiveViewKeepsItsWorldMatrixAsThePreviousOneWithoutMoving) {
  // The carried group never moves by itself; it moves only with the view. That makes it the
  // witness: if the view's copying of its matrix counted as a move, the group's previous x would
  // become 2 as well, instead of staying 0.
  const auto carried = addNode<CQLXGroup>(graph.get(), "Carried", view.get());
  view->SetExclusive(true);
  render();
  const QLXSGMatrix moved = translation(2, 0, 0);
  view->SetLocalMatrix(&moved);
  render();
  // The second drawing after the move has no new change to take in, so it shows that the state
  // holds from frame to frame.
  render();
  const QLXSGMatrix* previous = nullptr;
  view->GetPreviousWorldMatrixPtr(&previous);
  EXPECT_EQ(previous->column(3).x, 2);
  carried->GetPreviousWorldMatrixPtr(&previous);
  EXPECT_EQ(previous->column(3).x, 0);
}

TEST_F(ViewWorld, SettingsOutOfRangeAreRefused) {
  const float tooBright[4] = {0, 0, 1.5f, 1};
  EXPECT_EQ(view->SetClearValue(clearvalue::kColor, tooBright), qlx::kOutOfRange);
  // The same bad colour gives another error here, because the kind of value is not a known one;
  // the kind is judged before the range.
  EXPECT_EQ(view->SetClearValue(0x800, tooBright), qlx::kFailed);
  const float depth = 0.25f;
  EXPECT_EQ(view->SetClearValue(clearvalue::kDepth, &depth), qlx::kOk);
  float back = 0;
  view->GetClearValue(clearvalue::kDepth, &back);
  EXPECT_EQ(back, 0.25f);
  // Changing the mode works the density out again from the far distance. 2.145966 is the square
  // root of 4.6051702, so the squared mode reaches the same exponent at the far distance as the
  // plain one.
  view->SetFogMode(fogmode::kExponentialSquared);
  EXPECT_FLOAT_EQ(view->GetFogDensity(), 2.145966f / 1000);
  view->SetFogMode(fogmode::kExponential);
  view->SetFogFar(500);
  EXPECT_FLOAT_EQ(view->GetFogDensity(), 4.6051702f / 500);
  EXPECT_EQ(view->SetFieldOfView(181), qlx::kOutOfRange);
  EXPECT_EQ(view->SetNearClip(0.5f), qlx::kOutOfRange);
}

TEST_F(ViewWorld, AChainThatWouldComeBackIsBrokenAndGoneViewsAreLetGo) {
  auto other = addNode<CQLXView>(graph.get(), "Other", root.get());
  view->SetChainedView(other.get());
  // This link would close a loop. The newer link is kept and the older one, from view to other, is
  // cut, so view ends the chain.
  other->SetChainedView(view.get());
  Ref<QLXView> next;
  view->GetChainedView(&next);
  EXPECT_FALSE(next);
  other->GetChainedView(&next);
  EXPECT_EQ(next.get(), static_cast<QLXView*>(view.get()));
  // A view chained to itself is the shortest loop, and it is left with no next view at all.
  other->SetChainedView(other.get());
  other->GetChainedView(&next);
  EXPECT_FALSE(next);

  auto last = makeRef<CQLXView>();
  last->SetSceneGraph(graph.get());
  view->SetChainedView(last.get());
  last.reset();  // the view held no count on it
  view->GetChainedView(&next);
  EXPECT_FALSE(next);

  auto group = addNode<CQLXGroup>(graph.get(), "Shown", nullptr);
  view->SetSceneRoot(group.get());
  Ref<QLXPalette> nodes;
  graph->GetPalette(QLXPaletteType::Nodes, &nodes);
  // The palette and the local reference both hold the group, so both have to let go before it is
  // destroyed. The view adds no hold of its own on its scene root.
  nodes->DeleteByName("Shown");
  group.reset();
  // Starts as something other than null, so that a null afterwards must have been written by the
  // call.
  QLXNode* shown = root.get();
  view->GetSceneRoot(&shown);
  EXPECT_EQ(shown, nullptr);
  // With its root gone the view has nothing to draw, and the rendering fails instead of passing as
  // an empty one.
  EXPECT_EQ(render(), qlx::kNullPointer);
}

TEST_F(ViewWorld, ARenderingSetsUpTheFrameThenDrawsOpaqueThenBlendedBackToFront) {
  model("near opaque", {0, 0, -20}, false);
  model("A", {0, 0, -40}, true);
  model("far opaque", {0, 0, -60}, false);
  model("B", {0, 0, -25}, true);
  model("C", {0, 0, -40}, true);
  model("behind", {0, 0, 50}, false);
  ASSERT_EQ(render(), qlx::kOk);
  // The view looks down -z from the origin, so "behind" at z = 50 is left out. Of the blended
  // models, A and C tie at depth 40 and the one added later, C, goes first; B at 25 is nearest and
  // comes last.
  EXPECT_EQ(drawn, (std::vector<std::string>{"near opaque", "far opaque", "C", "A", "B"}));
  const auto& calls = layer->calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "SetViewport 0 0 320 240");
  EXPECT_EQ(layer->callsTo("SetClearValue").front(), "SetClearValue 0x4000 (0, 0, 0, 1)");
  // The depths found visible, 20 to 60 less and more the squares' radius, widened by a tenth and a half.
  const auto clip = layer->callsTo("SetClipNearFar");
  ASSERT_EQ(clip.size(), 2u);
  float nearClip = 0, farClip = 0;
  ASSERT_EQ(std::sscanf(clip[1].c_str(), "SetClipNearFar %f %f", &nearClip, &farClip), 2);
  // The depths seen run from 20 - 1.414 to 60 + 1.414, a span of 42.828. The near plane is then
  // 18.586 - 4.283 = 14.303 and the far plane 61.414 + 21.414 = 82.828.
  const float radius = std::sqrt(2.0f), depth = 40 + 2 * radius;
  EXPECT_NEAR(nearClip, 20 - radius - 0.1f * depth, 1e-4f);
  EXPECT_NEAR(farClip, 60 + radius + 0.5f * depth, 1e-4f);
  // Gives the index of the first call that starts with the name. "Clear" does not match
  // "SetClearValue", since only the start is compared.
  const auto position = [&](std::string_view name) {
    return std::find_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.starts_with(name); }) -
           calls.begin();
  };
  EXPECT_LT(position("Clear"), position("SetProjection"));
  EXPECT_LT(position("SetProjection"), position("SetViewMatrix"));
}

// What the geometry layer tells of its resources: which make particles, and which face another way.
class GeometryAnswers final : public QLXEngineFactory {
 public:
  // Both pointers are compared by address only and hold no count, so the test keeps the particle
  // resource alive itself.
  QLXModifier* particles = nullptr;
  QLXModifier* facingBack = nullptr;
  bool IsParticleResource(QLXModifier* resource) override { return resource == particles; }
  bool GetPrimitiveFacing(QLXModifier* resource, uint32_t* facing) override {
    // For any other resource the answer is false and facing is left untouched.
    if (resource != facingBack) return false;
    *facing = 1;
    return true;
  }
};

Ref<QLXModifier> resourceAt(QLXSceneGraph* graph, uint32_t id) {
  Ref<QLXPalette> resources;
  Ref<QLXModifier> resource;
  graph->GetPalette(QLXPaletteType::ModelResources, &resources);
  resources->GetResourcePtr(id, &resource);
  return resource;
}

TEST_F(ViewWorld, ParticlesDrawBlendedAndPlanesFacingBackAreTurned) {
  GeometryAnswers answers;
  // The answers are declared before the installation, so they outlive it: locals are destroyed in
  // reverse order.
  const QLXScopedEngineFactory installed(&answers);
  const uint32_t sparks = addResource(graph.get(), "Sparks", squares(1));
  const auto sparksResource = resourceAt(graph.get(), sparks);
  answers.particles = sparksResource.get();
  model("sparks", {0, 0, -10}, false, sparks);
  model("wall", {0, 0, -50}, false);
  ASSERT_EQ(render(), qlx::kOk);
  // The sparks' shader is not blended, and the model was both added first and nearer, yet it is
  // drawn last. Being particles is enough to move it to the blended pass.
  EXPECT_EQ(drawn, (std::vector<std::string>{"wall", "sparks"}));

  // The layer items' plane is the view's own, whatever the world's default plane faces.
  answers.facingBack = resourceAt(graph.get(), 0).get();
  ASSERT_EQ(view->AppendLayerItem(kBackdrops, 0, 0, 0, 0), qlx::kOk);
  const Ref<QLXModel> item = layerItem("Backdrop");
  ASSERT_TRUE(item);
  QLXSGMatrix local;
  item->GetLocalMatrix(&local);
  EXPECT_NEAR(local.column(0).x, 1, 1e-6f);
  const auto plane = item->GetResource();
  ASSERT_TRUE(plane && plane != resourceAt(graph.get(), 0));
  answers.facingBack = plane.get();
  // Setting the location places the item anew, and only then is the plane's facing asked for
  // again. The location itself is unchanged.
  ASSERT_EQ(view->SetLayerItemLocation(kBackdrops, 1, 0, 0), qlx::kOk);
  item->GetLocalMatrix(&local);
  EXPECT_NEAR(local.column(0).x, -1, 1e-6f);  // turned half round about y
  EXPECT_NEAR(local.column(2).z, -1, 1e-6f);
}

TEST_F(ViewWorld, EachInstanceHasEveryLightAndTheSlotsTakeTheNearest) {
  model("lit", {0, 0, -20}, false);
  ASSERT_EQ(render(), qlx::kOk);
  EXPECT_EQ(drawn, std::vector<std::string>{"lit"});  // no lights, no failure

  Ref<QLXPalette> lights;
  graph->GetPalette(QLXPaletteType::LightResources, &lights);
  auto point = makeRef<CQLXLightResource>();
  point->SetSceneGraph(graph.get());
  point->SetType(static_cast<uint32_t>(QLXLightType::Point));
  uint32_t pointId = 0;
  lights->Add("point", &pointId);
  lights->SetResourcePtr(pointId, static_cast<QLXMarker*>(point.get()));
  // The ten lamps share one light resource and stand at the model's depth, at x = 0, 10 and so on
  // up to 90.
  for (int i = 0; i < 10; ++i) {
    auto light = addNode<CQLXLight>(graph.get(), "lamp" + std::to_string(i), root.get());
    light->SetLightResourceId(pointId);
    const QLXSGMatrix at = translation(float(i * 10), 0, -20);
    light->SetLocalMatrix(&at);
  }
  ASSERT_EQ(render(), qlx::kOk);
  EXPECT_EQ(drawn, std::vector<std::string>{"lit 10"});
  // The shader was handed all ten lights, but the render layer has eight enabled, so the list an
  // instance gets is not cut to the number of slots.
  EXPECT_EQ(layer->callsTo("Enable Light").size(), 8u);
}

TEST_F(ViewWorld, LightsAddedOrTakenAwayLaterAreSeenOnceThePreparedSceneIsForgotten) {
  model("lit", {0, 0, -20}, false);
  ASSERT_EQ(render(), qlx::kOk);
  Ref<QLXPalette> lights;
  graph->GetPalette(QLXPaletteType::LightResources, &lights);
  auto light = addNode<CQLXLight>(graph.get(), "lamp", root.get());
  light->SetLightResourceId(0);
  // Cleared by hand, because going through render() would also forget the prepared scene and so
  // begin a new frame.
  drawn.clear();
  view->RenderView(layer.get(), 0, 0, 0, 0);  // the same frame: the lights stay as gathered
  EXPECT_EQ(drawn, std::vector<std::string>{"lit"});
  render();  // a new frame
  EXPECT_EQ(drawn, std::vector<std::string>{"lit 1"});
  render();  // the lights kept from the frame before
  EXPECT_EQ(drawn, std::vector<std::string>{"lit 1"});
  // The node still exists, held by the local reference; being out of the tree is what stops it
  // from lighting.
  light->RemoveFromParent();
  render();
  EXPECT_EQ(drawn, std::vector<std::string>{"lit"});
}

class PickLog final : public QLXTask {
 public:
  QLXRESULT Execute(QLXTaskData* data, QLXUnknown*, uint64_t, QLXScheduler*) override {
    const auto* event = static_cast<MouseEventRecord*>(data);
    events.push_back(event->events);
    picked.push_back(event->picked);
    return qlx::kOk;
  }
  std::vector<uint32_t> events;
  std::vector<QLXUnknown*> picked;
};

TEST_F(ViewWorld, APressOverAModelReachesThePickHandlersOfThatModel) {
  auto target = model("target", {0, 0, -20}, false);
  auto other = model("other", {30, 0, -20}, false);
  Ref<QLXUnknown> node;
  // The middle of the 320 by 240 viewport lies on the view's axis, where the target stands; the
  // other model is 30 units aside. The corner pick below finds nothing and also empties the
  // reference that still held the target.
  ASSERT_EQ(view->PickNodeAt(160, 120, &node), qlx::kOk);
  EXPECT_EQ(node.get(), static_cast<QLXNode*>(target.get()));
  view->PickNodeAt(0, 0, &node);
  EXPECT_FALSE(node);

  auto scheduler = makeRef<CQLXScheduler>();
  Ref<QLXInputManager> input;
  scheduler->GetInputManager(&input);
  auto onTarget = makeRef<PickLog>(), onOther = makeRef<PickLog>(), plain = makeRef<PickLog>();
  QLXUnknown* viewObject = static_cast<QLXView*>(view.get());
  EXPECT_EQ(input->RegisterMouseHandler(mouse::kLeftDown | mouse::kPicked, viewObject,
                                        static_cast<QLXNode*>(target.get()), 0, onTarget.get(), nullptr, 0, nullptr),
            qlx::kOk);
  input->RegisterMouseHandler(mouse::kLeftDown | mouse::kPicked, viewObject, static_cast<QLXNode*>(other.get()), 0,
                              onOther.get(), nullptr, 0, nullptr);
  input->RegisterMouseHandler(mouse::kLeftDown | mouse::kLeftUp, nullptr, nullptr, 0, plain.get(), nullptr, 0, nullptr);
  // The pick bit only narrows a mouse event, so it is refused when no button event comes with it.
  // Likewise, below, a pick filter is refused without the pick bit.
  EXPECT_EQ(input->RegisterMouseHandler(mouse::kPicked, viewObject, nullptr, 0, plain.get(), nullptr, 0, nullptr),
            qlx::kBadServiceKind);
  EXPECT_EQ(input->RegisterMouseHandler(mouse::kLeftDown, nullptr, viewObject, 0, plain.get(), nullptr, 0, nullptr),
            qlx::kPickFilterRefused);
  for (const uint32_t events : {mouse::kLeftDown, mouse::kLeftDouble, mouse::kLeftUp}) {
    // A new record for each event, since picking writes into it: a reused one would carry the pick
    // bit and the picked model into the next round.
    MouseEventRecord press;
    press.kind = taskkind::kMouse;
    press.events = events;
    press.x = 160;
    press.y = 120;
    press.view = viewObject;
    EXPECT_EQ(input->SubmitMouseEvent(&press), qlx::kOk);
  }
  EXPECT_EQ(plain->events, (std::vector<uint32_t>{mouse::kLeftDown, mouse::kLeftUp}));
  // Once picked, the event carries the pick bit, which every pick handler shares.
  EXPECT_EQ(onTarget->events.size(), 3u);
  EXPECT_EQ(onTarget->events[0], mouse::kLeftDown | mouse::kPicked);
  EXPECT_EQ(onTarget->picked[0], static_cast<QLXNode*>(target.get()));
  EXPECT_TRUE(onOther->events.empty());
}

TEST(ViewLayers, AnItemIsPlacedInDevicePixelsAboutTheCentre) {
  ViewProjection projection;
  projection.SetViewportSize(320, 240, nullptr);
  LayerItem item;
  // The top left corner of the view is (-160, 120) from its centre. An item 256 by 128 at (0, 0)
  // has its middle half its size in from there: -160 + 128 = -32 and 120 - 64 = 56.
  const QLXSGMatrix m = layerItemPlacement(item, projection, 256, 128);
  float x = 0, y = 0, z = 0;
  m.getTranslation(x, y, z);
  EXPECT_EQ(x, -32);
  EXPECT_EQ(y, 56);
  EXPECT_EQ(m.column(0).x, 256);
  EXPECT_EQ(m.column(1).y, 128);
}

TEST_F(ViewWorld, LayerItemsGoWhereTheyAreAskedAndAPositionOfNoneIsRefusedFirst) {
  EXPECT_EQ(view->AppendLayerItem(kBackdrops, 0, 10, 20, 0), qlx::kOk);
  EXPECT_EQ(view->InsertLayerItem(kBackdrops, 9, 0, 30, 40, 0), qlx::kOk);   // beyond the count: appended
  EXPECT_EQ(view->InsertLayerItem(kBackdrops, 1, 0, 50, 60, 45), qlx::kOk);  // becomes the first
  uint32_t count = 0;
  view->GetLayerItemCount(kBackdrops, &count);
  EXPECT_EQ(count, 3u);
  float x = 0, y = 0;
  const float expected[][2] = {{50, 60}, {10, 20}, {30, 40}};
  for (uint32_t n = 1; n <= 3; ++n) {
    view->GetLayerItemLocation(kBackdrops, n, &x, &y);
    EXPECT_EQ(x, expected[n - 1][0]);
    EXPECT_EQ(y, expected[n - 1][1]);
  }
  Ref<QLXPalette> nodes;
  graph->GetPalette(QLXPaletteType::Nodes, &nodes);
  uint32_t before = 0, after = 0;
  nodes->GetPaletteSize(&before);
  // Places count from 1, so 0 is refused. The refusal comes before a model is made for the item,
  // which the unchanged size of the node palette shows.
  EXPECT_EQ(view->InsertLayerItem(kBackdrops, 0, 0, 0, 0, 0), qlx::kLayerIndexBeyond);
  nodes->GetPaletteSize(&after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(view->GetLayerItemLocation(kBackdrops, 4, &x, &y), qlx::kLayerIndexBeyond);
  EXPECT_EQ(view->GetLayerItemLocation(2, 1, &x, &y), qlx::kNullPointer);
  EXPECT_EQ(view->RemoveLayerItem(kBackdrops, 1), qlx::kOk);
  // Removing the first item moves the others up, so (10, 20), formerly second, is now found at
  // place 1.
  view->GetLayerItemLocation(kBackdrops, 1, &x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(view->DrawBackdropsOrOverlays(2, layer.get()), qlx::kOutOfRange);
}

TEST_F(ViewWorld, ItemsAreModelsOfTheDefaultResourcePlacedAgainWhenTheViewportChanges) {
  ASSERT_EQ(view->AppendLayerItem(kOverlays, 0, 0, 0, 0), qlx::kOk);
  const Ref<QLXModel> item = layerItem("Overlay");
  ASSERT_TRUE(item);
  // A value that is no answer to expect, so that the 0 below must come from the call.
  uint32_t resourceId = 99;
  item->GetResourceId(&resourceId);
  EXPECT_EQ(resourceId, 0u);
  EXPECT_TRUE(item->IsLayerItemModel());
  const auto placed = [&] {
    QLXSGMatrix local;
    item->GetLocalMatrix(&local);
    return local.column(3).xyz();
  };
  // A 1 by 1 texture at (0, 0) of a 320 by 240 view: half a pixel in from the top left corner.
  EXPECT_EQ(placed(), (QLXVector3{-159.5f, 119.5f, 0}));
  // Each reference pixel now covers two device pixels, so the item is 2 by 2 and its middle lies
  // one device pixel in from the corner: -320 + 1 and 240 - 1.
  view->SetViewportSize(640, 480);  // twice the device pixels for the same reference size
  EXPECT_EQ(placed(), (QLXVector3{-319, 239, 0}));
  // The registration point is in reference pixels: half of one is one device pixel, which shifts
  // the item left and up until its middle sits on the corner.
  view->SetLayerItemRegPoint(kOverlays, 1, 0.5f, 0.5f);
  EXPECT_EQ(placed(), (QLXVector3{-320, 240, 0}));
}

}  // namespace
}  // namespace ruvi
