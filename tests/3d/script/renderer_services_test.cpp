// The renderer services that scripts reach through getRendererServices(): on the OpenGL ES layer of this machine in a
// player that shows its stage, and with no renderer in the authoring program, which shows none.
#include <gtest/gtest.h>

#include "3d/script/renderer/renderer_services.h"
#include "support/authored_cases.h"

namespace ruvi {
namespace {

// The settings as they were before any renderer was asked for, and back as they were after the test.
class RendererServices : public ::testing::Test {
 protected:
  void SetUp() override { settings = RendererSettings{}; }
  void TearDown() override { settings = kept; }
  RendererSettings& settings = rendererSettings();
  const RendererSettings kept = settings;
};

using RendererServicesGles = RendererServices;

// What each list of statements puts, run by the movie script of a movie that the player plays.
void expectPlayed(std::initializer_list<OutputCase> cases) {
  for (const OutputCase& test : cases) {
    rendererSettings() = RendererSettings{};
    TestBundle bundle;
    bundle.author("renderer.vmov", "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kScript",
                  {{"kScript", "on startMovie\n" + replacingAll(test.statements, ";", "\n") + "\nend\n"}});
    HeadlessPlayer player(bundle);
    EXPECT_EQ(replacingAll(player.output(), "\n", " | "), test.output) << test.statements;
  }
}

TEST_F(RendererServicesGles, AnswerTheirSettings) {
  expectPlayed({
      {"r = getRendererServices();put r;put ilk(r);put r.ilk(#renderer)", "renderServices( Global ) | #renderer | 1"},
      {"r = getRendererServices();put r.renderer;put r.rendererDeviceList", "#openGL | [#openGL]"},
      {"put getRendererServices().primitives", "[#sphere, #box, #cylinder, #plane, #particle]"},
      {"r = getRendererServices();put r.depthBufferDepth;put r.colorBufferDepth;put r.MultiTexturing", "24 | 32 | 1"},
      {"put getRendererServices().getHardwareInfo().present", "1"},
      {"put getRendererServices().getHardwareInfo().depthBufferRange", "[16, 24]"},
      // The limits come from the layer itself, not the defaults kept before it was probed.
      {"h = getRendererServices().getHardwareInfo();put h.maxTextureSize[1] > 64;put h.textureUnits > 0", "1 | 1"},
      // A renderer that is not there changes nothing.
      {"r = getRendererServices();r.renderer = #software;put r.renderer", "#openGL"},
      {"r = getRendererServices();r.pixelAspectRatio = 2.0;put r.pixelAspectRatio;r.pixelAspectRatio = 1.0", "2.0000"},
      {"r = getRendererServices();r.depthBufferDepth = 16;put r.depthBufferDepth;r.depthBufferDepth = 24", "16"},
  });
}

// Without a stage shown there is no renderer to probe: none is present or usable, and none can be chosen.
TEST_F(RendererServices, AnswerWithoutARendererWhereNoStageIsShown) {
  expectAuthored({
      {"r = getRendererServices();put r.renderer;put r.rendererDeviceList;r.renderer = #openGL;put r.renderer",
       "#auto | [] | #auto"},
      {"h = getRendererServices().getHardwareInfo();put [h.present, h.supportedTextureRenderFormats]", "[0, []]"},
      {"r = getRendererServices();r.textureRenderFormat = #rgba4444;put r.textureRenderFormat", "#rgba5551"},
  });
}

TEST_F(RendererServicesGles, RefuseWhatTheyCannotTake) {
  expectAuthored({
      {"getRendererServices().pixelAspectRatio = 0", "error 121"},
      {"getRendererServices().depthBufferDepth = 12", "error 121"},
      // What is there is only read; a name the settings lack is not found.
      {"getRendererServices().colorBufferDepth = 16", "error 57"},
      {"getRendererServices().rendererDeviceList = []", "error 57"},
      {"getRendererServices().modifiers = []", "error 57"},
      {"put getRendererServices().nonsense", "error 55"},
      {"getRendererServices().nonsense = 1", "error 55"},
  });
}

// A renderer that failed gives way to the software renderer, which answers as the renderer from then on; outside the
// authoring program the failed one can no longer be chosen until the renderers are probed again, while the machine
// still lists it. Nothing falls back from the software renderer.
TEST_F(RendererServicesGles, FallBackToTheSoftwareRenderer) {
  TestBundle bundle;
  bundle.author("stage.vmov", "put 1");
  const HeadlessPlayer shown(bundle);
  ASSERT_EQ(InitializeRenderer(), qlx::kOk);
  const RendererSettings probed = settings;
  for (const bool authoring : {false, true}) {
    SCOPED_TRACE(authoring);
    settings = probed;
    EXPECT_TRUE(FallBackToSoftwareRenderer(authoring));
    EXPECT_FALSE(FallBackToSoftwareRenderer(authoring));
    expectAuthored({{"r = getRendererServices();put r.renderer;put r.rendererDeviceList", "#software | [#openGL]"}});
    SetRenderer(1);
    EXPECT_EQ(GetRenderer(), authoring ? 1u : 4u);
    SetRenderer(4);
    ProbeRenderersAgain();
    EXPECT_EQ(GetRenderer(), 4u);
    SetRenderer(1);
    EXPECT_EQ(GetRenderer(), 1u);
  }
}

TEST_F(RendererServices, BuildAKeyWithoutTheSpecialCharacters) {
  settings.identity = "Unknown";
  settings.model = "Mesa *fast* gl";
  settings.version = "1.1 =beta^";
  EXPECT_EQ(BuildRendererKey(1), "oUnknown=Mesafastgl!1.1beta$");
  EXPECT_EQ(BuildRendererKey(4), "sUnknown=Mesafastgl!1.1beta$");
}

}  // namespace
}  // namespace ruvi
