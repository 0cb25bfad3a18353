// Modifiers that scripts add to models by name: what each name attaches and takes away, the order of the chains,
// conflicts and duplicates, and the skeleton players and edge settings reached through a model.
#include <gtest/gtest.h>

#include <algorithm>

#include "3d/geometry/primitives/primitive_generators.h"
#include "3d/render/recording/recording_layer.h"
#include "3d/scene/models/model.h"
#include "3d/scene/modifiers/modifier_param.h"
#include "3d/script/engine/world_engine.h"
#include "3d/script/modifiers/attachment.h"
#include "3d/script/world/world_object.h"
#include "support/authored_cases.h"
#include "support/headless_player.h"
#include "support/progressive_mesh.h"

namespace ruvi {
namespace {

const std::string kBox = "m = new(#quellarin3d);b = m.newModel(\"b\", m.newModelResource(\"r\", #box));";

TEST(ModelModifiers, NamesAttachTheirPartsOnceAndTakeThemAway) {
  expectAuthored({
      {kBox + "put b.addModifier(#keyframePlayer);put b.modifier;put b.addModifier(#keyframePlayer);"
              "put [b.removeModifier(#keyframePlayer), b.modifier, b.removeModifier(#keyframePlayer)]",
       "1 | [#keyframePlayer] | 0 | [1, [], 0]"},
      // A key-frame player goes right after a bones player, whatever was added after that.
      {kBox + "b.addModifier(#bonesPlayer);b.addModifier(#toon);b.addModifier(#keyframePlayer);put b.modifier",
       "[#bonesPlayer, #keyframePlayer, #toon]"},
      // A primitive takes no level of detail, and the name still succeeds.
      {kBox + "put [b.addModifier(#lod), b.modifier, b.removeModifier(#lod)]", "[1, [], 1]"},
      // The toon style adds its edges, and a painter and an inker behind the slots' shaders; it cannot be had twice.
      {kBox +
           "put b.addModifier(#toon);put [b.modifier, b.shader, b.shader.nextShader, b.shader.nextShader.nextShader];"
           "put [b.addModifier(#inker), b.addModifier(#toon1)];put b.removeModifier(#toon);"
           "put [b.modifier, b.shader.nextShader, b.removeModifier(#toon)]",
       "1 | [[#toon], shader(\"DefaultShader\"), shaderPainter(\"\"), shaderInker(\"\")] | [0, 0] | 1 | [[], 0, 0]"},
      {kBox + "put b.addModifier(#inker);put [b.modifier, b.shader.nextShader];b.removeModifier(#inker);"
              "put b.addModifier(#toon2);put b.shader.nextShader",
       "1 | [[#inker], shaderInker(\"\")] | 1 | shaderNewsprint(\"\")"},
      {kBox + "b.addModifier(#sphere)", "error 113"},
      {"m = new(#quellarin3d);b = m.newModel(\"b\");put b.addModifier(#keyframePlayer)", "0"},
  });
}

TEST(ModelModifiers, AStyleIsReachedThroughItsModifierAndItsShaders) {
  expectAuthored({
      {kBox + "b.addModifier(#toon);put [b.toon.colorSteps, b.toon.creaseAngle];b.toon.colorSteps = 8;"
              "b.toon.creaseAngle = -1;put [b.toon.colorSteps, b.toon.creaseAngle, b.shader.nextShader.colorSteps];"
              "b.toon.creaseAngle = 1.01",
       "[2, 0.0100] | [8, -1.0000, 8] | error 61"},
      {kBox + "b.addModifier(#toon);e = b.resource.modifier;put [ilk(e), e.type, e.creaseAngle];e.creaseAngle = 1;"
              "put e.creaseAngle;e.creaseAngle = 1.01;put e.creaseAngle;e.creaseAngle = #x",
       "[#inkerLines, #inker, 0.0100] | 1.0000 | error 61"},
      {kBox + "put b.toon.colorSteps", "error 55"},
      // A reset leaves the edge and subdivision modifiers dead, and they answer as dead wrappers do.
      {kBox + "b.addModifier(#inker);e = b.resource.modifier;d = m.newModel(\"d\", m.newModelResource(\"s\", #box));"
              "d.addModifier(#sds);s = d.resource.modifier;put [voidP(e), voidP(s)];m.resetWorld();"
              "put [voidP(e), voidP(s), e = VOID, s = e]",
       "[0, 0] | [1, 1, 1, 1]"},
      // A style kept from its model goes with the model, by an erase or a delete, and answers as the model does.
      {kBox + "b.addModifier(#inker);d = b.inker;c = m.newModel(\"c\", m.newModelResource(\"s\", #box));"
              "c.addModifier(#toon);t = c.toon;put [voidP(d), voidP(t)];m.deleteModel(\"c\");"
              "put [voidP(d), voidP(t), t = VOID, t = c];m.erase();put [voidP(d), d = VOID, d = t];put d;d.foo()",
       "[0, 0] | [0, 1, 1, 1] | [1, 1, 1] | VOID | error 116"},
  });
}

// Subdivision passes script numbers to the engine; it goes with no line style, and a second one is refused.
TEST(ModelModifiers, SubdivisionSettingsAndConflicts) {
  expectAuthored({
      {kBox + "put [b.addModifier(#sds), b.addModifier(#sds), b.addModifier(#toon), b.modifier];"
              "put [b.sds.enabled, b.sds.depth, b.sds.tension, b.sds.subdivision, b.sds.error];"
              "b.sds.enabled = 0;b.sds.depth = 2;b.sds.tension = 50;b.sds.subdivision = #adaptive;b.sds.error = 12.5;"
              "put [b.sds.enabled, b.sds.depth, b.sds.tension, b.sds.subdivision, b.sds.error];"
              "e = b.resource.modifier;put [ilk(e), e.type, string(e), b.dbgPropList()[3]];b.sds.enabled = 2",
       "[1, 0, 0, [#sds]] | [1, 1, 65.0000, #uniform, 0.0000] | [0, 2, 50.0000, #adaptive, 12.5000] | [#sds, #sds, "
       "\"genSubdiv(\"\")\", [#sds, #type, #enabled, #depth, #tension, #subdivision, #error]] | error 19"},
      {kBox + "b.addModifier(#sds);b.sds.subdivision = #flat", "error 55"},
      {kBox + "b.addModifier(#sds);b.sds.depth = #deep", "error 19"},
      // No deeper than the budgets of triangles and vertices allow for the mesh: five levels of a box, four of a
      // sphere of 20 segments, whose fifth would pass 400,000 triangles. A deeper depth is taken as the deepest.
      {kBox + "b.addModifier(#sds);b.sds.depth = 5;put b.sds.depth;b.sds.depth = 100;put b.sds.depth;"
              "s = m.newModel(\"s\", m.newModelResource(\"g\", #sphere));s.addModifier(#sds);s.sds.depth = 4;"
              "put s.sds.depth;s.sds.depth = 5;put s.sds.depth",
       "5 | 5 | 4 | 4"},
      {kBox + "b.addModifier(#inker);put [b.addModifier(#sds), b.modifier]", "[0, [#inker]]"},
      {kBox + "b.addModifier(#toon2);put [b.addModifier(#sds), b.modifier]", "[0, [#toon2]]"},
  });
}

// A host that makes no script values: attaching needs none.
class NoHost final : public Component<IZunCallback> {
 public:
  ZunResult newObject(const ZunID&, Ref<IZunUnknown>&) override { return kErrNoClass; }
  RegCache& GetRegistry() override { std::abort(); }
};

// Parameters are matched to the chain's modifiers by place: level of detail, bones player, key-frame player, in
// whatever order they were added.
TEST(ModelModifiers, ParametersRunLevelOfDetailThenBonesThenKeyFramePlayers) {
  const auto engine = makeRef<CZun3dWorldEngine>([] { return 0u; });
  ASSERT_EQ(engine->Initialize(), qlx::kOk);
  const auto host = makeRef<NoHost>();
  CZun3dWorld world(*host, *engine->services());
  testing_pmesh::addResource(*world.sceneGraph(), "hull", testing_pmesh::makeParts({testing_pmesh::MeshPlan{}}));
  Ref<QLXMarker> hull, made;
  ASSERT_EQ(world.byName(Family3d::ModelResources, "hull", hull), kOk);
  ASSERT_EQ(world.create(Family3d::Models, "h", made), kOk);
  const auto model = qlxQuery<QLXModel>(made.get());
  uint32_t id = 0;
  ASSERT_EQ(world.entryId(Family3d::ModelResources, *hull, id), kOk);
  ASSERT_EQ(model->SetResourceId(id), qlx::kOk);
  for (const char* name : {"bonesPlayer", "keyframePlayer", "lod"}) {
    EXPECT_EQ(AddScriptModifier(world, *model, sym_NameStoreFind(name)), kOk) << name;
  }
  std::vector<Symbol> order;
  for (Ref<QLXModifierParam> param = model->GetModifierParams(); param; param = param->GetNext()) {
    order.push_back(static_cast<Symbol>(param->GetKind()));
  }
  EXPECT_EQ(order, (std::vector<Symbol>{sym_NameStoreFind("lod"), sym_NameStoreFind("bonesPlayer"),
                                        sym_NameStoreFind("keyframePlayer")}));
}

// An inker added to a box draws lines over the box's faces, each side's outline after the side itself.
TEST(ModelModifiers, AnInkedBoxDrawsItsLinesOverItsFaces) {
  const auto engine = makeRef<CZun3dWorldEngine>([] { return 0u; });
  ASSERT_EQ(engine->Initialize(), qlx::kOk);
  const auto host = makeRef<NoHost>();
  CZun3dWorld world(*host, *engine->services());
  const auto box = makeRef<CQLXBoxGenerator>();
  ASSERT_EQ(box->SetSceneGraph(world.sceneGraph()), qlx::kOk);
  Ref<QLXPalette> resources;
  world.sceneGraph()->GetPalette(uint32_t(QLXPaletteType::ModelResources), &resources);
  uint32_t id = 0;
  ASSERT_EQ(resources->Add("box", &id), qlx::kOk);
  ASSERT_EQ(resources->SetResourcePtr(id, static_cast<QLXMarker*>(box.get())), qlx::kOk);
  Ref<QLXMarker> made;
  ASSERT_EQ(world.create(Family3d::Models, "b", made), kOk);
  const auto model = qlxQuery<QLXModel>(made.get());
  ASSERT_EQ(model->SetResourceId(id), qlx::kOk);
  ASSERT_EQ(model->SetParent(engine->worldRoot()), qlx::kOk);
  const auto draw = [&] {
    auto layer = CQLXRecordingRenderLayer::Create();
    QLXRenderLayerInit init;
    layer->Initialize(layer.get(), &init);
    layer->SetWindowRect(0, 0, 200, 150, false);
    EXPECT_EQ(engine->Render(layer.get(), 200, 150), qlx::kOk);
    std::string seen;
    for (const std::string& call : layer->calls()) {
      if (call.starts_with("DrawPolygons")) seen += 'F';
      if (call.starts_with("DrawMeshLines")) seen += "L" + call.substr(14);
    }
    return seen;
  };
  EXPECT_EQ(draw(), "FFFFFF");
  ASSERT_EQ(AddScriptModifier(world, *model, sym_NameStoreFind("inker")), kOk);
  // Each side is a mesh of its own: its four edges are its boundary.
  EXPECT_EQ(draw(), "FL4FL4FL4FL4FL4FL4");
  EXPECT_EQ(draw(), "FL4FL4FL4FL4FL4FL4");
}

// What a model shows of its shaders: one a slot, set singly, for all slots or slot by slot from a list.
TEST(ModelModifiers, ShaderSlots) {
  expectAuthored({
      {kBox + "s = m.newShader(\"s\", #standard);t = m.newShader(\"t\", #standard);"
              "put [b.shaderList.count, b.shaderList[1], b.shaderList[0], b.shaderList[7], b.shader, b.defaultShader];"
              "b.shader = s;put [b.shaderList[1], b.shaderList[2]];b.shaderList = t;put b.shaderList;"
              "b.shaderList = [s, s, s, s, s, s, t];put b.shaderList[6];b.shaderList[2] = t;"
              "put [b.shaderList[1], b.shaderList[2]]",
       "[6, shader(\"DefaultShader\"), VOID, VOID, shader(\"DefaultShader\"), shader(\"DefaultShader\")] | "
       "[shader(\"s\"), shader(\"DefaultShader\")] | [shader(\"t\"), shader(\"t\"), shader(\"t\"), "
       "shader(\"t\"), shader(\"t\"), shader(\"t\")] | shader(\"s\") | [shader(\"s\"), shader(\"t\")]"},
      // `shader` is the first slot's and takes no index, read or set; a language's item of the shader is no answer.
      {kBox + "put b.shader[1]", "error 55"},
      {kBox + "b.shader[1] = m.shader(1)", "error 55"},
      {kBox + "b.shader = 5", "error 19"},
      {kBox + "b.alphaSort = 256;put b.alphaSort;b.alphaSort = 1;put b.alphaSort;b.alphaSort = #x", "0 | 1 | error 19"},
      // Setting the shader list's shaders' names through the model reaches every slot's shader.
      {kBox + "b.shaderList = m.newShader(\"s\", #standard);b.shaderList.blend = 50;put b.shader.blend", "50.0000"},
  });
}

// The debug list puts the modifiers, each with what it shows, where the parent would be.
TEST(ModelModifiers, DebugListShowsTheModifiers) {
  expectAuthored({
      {kBox + "put b.dbgPropList().count;b.addModifier(#toon);put b.dbgPropList()[3]",
       "17 | [#toon, #creaseAngle, #silhouettes, #boundary, #creases, #useLineOffset, #lineOffset, #lineColor, "
       "#colorSteps, #shadowStrength, #highlightStrength, #style, #shadowPercentage, #highlightPercentage]"},
      {kBox + "b.addModifier(#meshDeform);b.addModifier(#keyframePlayer);put [b.dbgPropList()[2], "
              "b.dbgPropList()[3][1], b.dbgPropList()[4], b.dbgPropList().count]",
       "[#transform, #keyframePlayer, [#meshDeform], 19]"},
  });
}

// A player is reached through its model: P stands for b.keyframePlayer in these statements.
std::string throughPlayer(const std::string& statements) {
  return kBox + "b.addModifier(#keyframePlayer);" + replacingAll(statements, "P.", "b.keyframePlayer.");
}

TEST(ModelModifiers, PlayerSettingsInScriptUnits) {
  expectAuthored({
      {throughPlayer("put [P.playing, P.rootLock, P.autoBlend, P.blendTime, P.blendFactor, P.playRate, P.loop, "
                     "P.currentTime, P.positionReset, P.rotationReset, P.scaleReset, P.lockTranslation, P.ikRate, "
                     "P.playList]"),
       "[1, 0, 1, 500, 0.0000, 1.0000, 0, 0, 1, #all, #all, #none, 0.0000, []]"},
      {throughPlayer("P.blendFactor = 150;put P.blendFactor;P.blendFactor = -5;put P.blendFactor;"
                     "P.blendTime = 250.7;put P.blendTime;P.blendTime = -1"),
       "100.0000 | 0.0000 | 250 | error 121"},
      {throughPlayer("P.rotationReset = #xz;put P.rotationReset;P.rotationReset = #teapot;put P.rotationReset;"
                     "P.lockTranslation = #yz;put P.lockTranslation;P.positionReset = 0;put P.positionReset;"
                     "P.scaleReset = #y;put [P.scaleReset, P.loopRotationReset]"),
       "#xz | #none | #yz | 0 | [#y, #none]"},
      // Flags count by their low 8 bits; the loop of an empty play list reads 0 and takes nothing. What plays and
      // what is queued are only read.
      {throughPlayer("P.rootLock = 256;P.autoBlend = 7;P.loop = 1;put [P.rootLock, P.autoBlend, P.loop];"
                     "P.playing = 0"),
       "[0, 1, 0] | error 57"},
      {throughPlayer("P.playList = []"), "error 57"},
      {throughPlayer("P.teapot = 2"), "error 55"},
      {throughPlayer("P.pause();put P.playing;P.play();put P.playing;P.queue()"), "0 | 1 | error 25"},
      {throughPlayer("put [P.removeLast(), P.playNext(), P.playList.count];P.removeLast(1)"), "[0, 0, 0] | error 25"},
      // Bones count from 1; a bone's transform is its pose, its world transform goes through the model's placement;
      // a bone that is not there reads as nothing.
      {throughPlayer("t = transform();t.translate(1, 2, 3);P.bone[1].transform = t;b.translate(0, 5, 0);"
                     "put [P.bone[1].transform.position, P.bone[1].worldTransform.position, P.bone[2].transform, "
                     "P.bone[1].ikTarget];P.bone[1].worldTransform = t"),
       "[vector(1.0000, 2.0000, 3.0000), vector(0.0000, 5.0000, 0.0000), transform(0.00000,0.00000,0.00000,0.00000, "
       "0.00000,0.00000,0.00000,0.00000, 0.00000,0.00000,0.00000,0.00000, 0.00000,0.00000,0.00000,1.00000), "
       "vector(0.0000, 0.0000, 0.0000)] | error 57"},
  });
}

// A toon style added by script draws: the sprite shows the box with ink lines along its outline.
TEST(ModelModifiers, AToonStyleInksTheModelsOutline) {
  const std::string behaviour =
      "on exitFrame me\n"
      "  global done\n"
      "  go the frame\n"
      "  if done then exit\n"
      "  done = 1\n"
      "  m = sprite(1).member\n"
      "  m.camera(1).colorBuffer.clearValue = rgb(255, 255, 255)\n"
      "  b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n"
      "  b.rotate(20, 30, 0)\n"
      "  m.newLight(\"sun\", #ambient).color = rgb(255, 255, 255)\n"
      "  if kToon then b.addModifier(#toon)\n"
      "end\n";
  std::vector<uint32_t> rows[2];
  for (const int toon : {0, 1}) {
    TestBundle movie;
    EXPECT_EQ(authorWorldBehaviour(movie, replacingAll(behaviour, "kToon", toon ? "1" : "0"),
                                   {.rect = "rect(0, 0, 160, 120)"}),
              "");
    HeadlessPlayer player(movie);
    player.tick(6);
    for (int x = 0; x < 160; ++x) rows[toon].push_back(player.pixel(x, 60) & 0xFFFFFF);
    EXPECT_EQ(player.output(), "");
  }
  // Along the middle row the box stands on white; with the style its outermost pixels are the black of the ink
  // lines, and without it no pixel is black.
  constexpr uint32_t kWhite = 0xFFFFFF, kInk = 0x000000;
  for (const int toon : {0, 1}) {
    const std::vector<uint32_t>& row = rows[toon];
    const auto first = std::find_if(row.begin(), row.end(), [&](uint32_t c) { return c != kWhite; });
    const auto last = std::find_if(row.rbegin(), row.rend(), [&](uint32_t c) { return c != kWhite; });
    ASSERT_NE(first, row.end()) << toon;
    EXPECT_GT(std::distance(first, last.base()), 40) << toon;
    if (toon) {
      EXPECT_EQ(*first, kInk);
      EXPECT_EQ(*last, kInk);
    } else {
      EXPECT_EQ(std::count(row.begin(), row.end(), kInk), 0);
    }
  }
}

}  // namespace
}  // namespace ruvi
