/*
 * Checks post effects from the quad they draw with up to whole frames of the render device. The
 * fixture joins a recording layer, a view and a device; tests add effects to the view, render, and
 * then look for an expected order of calls in the layer's log. The scene goes into an offscreen
 * target, effects draw from one image into another, and the newest image is copied over the view.
 * Effects that draw the scene again do so through overrides on every view of the chain, which must
 * be gone afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "3d/render/defaults/render_factory.h"
#include "3d/render/device/device.h"
#include "3d/render/post/fullscreen_pass.h"
#include "3d/render/post/post_effect_kinds.h"
#include "3d/render/recording/recording_layer.h"
#include "3d/render/shaders/stylised/stylised_fixture.h"
#include "3d/scene/scene_fixture.h"

namespace ruvi {
namespace {

using testing_scene::addNode;
using testing_scene::makeWorld;
using testing_scene::worldRoot;

TEST(FullScreenPass, TheQuadCoversTheTargetAndTargetsTakeTheViewportInWholePixels) {
  const auto quad = qlxCreateFullScreenQuad(1, 1.0f, 1.0f);
  ASSERT_TRUE(quad);
  EXPECT_EQ(quad->GetNumVertices(), 4u);
  EXPECT_EQ(quad->GetNumFaces(), 2u);
  QLXVertexIter v;
  quad->GetVertexIter(v);
  // The first vertex is the top left corner in clip space, and its v of 1 puts the top of the
  // image at v = 1.
  EXPECT_EQ(v.GetPosition()->x, -1.0f);
  EXPECT_EQ(v.GetPosition()->y, 1.0f);
  EXPECT_EQ(v.GetTexCoord(0)->u, 0.0f);
  EXPECT_EQ(v.GetTexCoord(0)->v, 1.0f);
  const auto world = makeWorld();
  const auto view = addNode<CQLXView>(world.get(), "Camera", worldRoot(world.get()).get());
  // Fractions are dropped rather than rounded: 320.7 gives 320, where rounding would give 321.
  view->SetViewportSize(320.7f, 240.2f);
  const Ref<CQLXTextureObject> target = qlxCreateRenderTargetTexture(view.get());
  uint32_t width = 0, height = 0;
  target->GetAttribute(texture_key::kWidth, 4, &width);
  target->GetAttribute(texture_key::kHeight, 4, &height);
  EXPECT_EQ(width, 320u);
  EXPECT_EQ(height, 240u);
}

// A chain of views on a recording layer that runs GPU programs, drawn by the render device.
class PostChain : public ::testing::Test {
 protected:
  // The layer is initialised before the device receives it, and the log is emptied last so that
  // tests see only their own calls. The 64 by 32 size fixes the half texel constants expected
  // below: 0.5 / 64 = 0.0078125 and 0.5 / 32 = 0.015625.
  void SetUp() override {
    QLXRenderLayerInit init;
    ASSERT_EQ(layer_->Initialize(layer_.get(), &init), qlx::kOk);
    layer_->SetWindowRect(0, 0, 64, 32, false);
    view_->SetViewportSize(64, 32);
    device_->SetRenderLayer(layer_.get());
    device_->SetView(view_.get());
    layer_->clearCalls();
  }
  void add(const char* kind) {
    // GetPostEffects points this at the view's own list, so the push below adds the effect to the
    // view itself and nothing has to be set back.
    std::vector<Ref<QLXUnknown>>* effects = nullptr;
    view_->GetPostEffects(&effects);
    effects->push_back(Ref<QLXUnknown>(qlxCreatePPEffect(kind).get()));
  }
  std::vector<std::string> constants() const { return layer_->callsTo("SetShaderProgramConstant"); }

  // Members are built in the order they are declared and destroyed in reverse, so this scope opens
  // before the world, view and device exist and closes after they are gone. The view's initialiser
  // also needs world_ to stand before it.
  QLXScopedEngineFactory rendering_{&qlxRenderFactory()};
  // Without GPU programs the device would skip the effects, as the first test shows.
  Ref<CQLXRecordingRenderLayer> layer_ = CQLXRecordingRenderLayer::Create({.gpuPrograms = true});
  Ref<CQLXSceneGraph> world_ = makeWorld();
  Ref<CQLXView> view_ = addNode<CQLXView>(world_.get(), "Camera", worldRoot(world_.get()).get());
  Ref<CQLXDevice> device_ = makeRef<CQLXDevice>();
};

TEST_F(PostChain, WithoutEffectsOrProgramsTheViewsDrawStraightToTheWindow) {
  ASSERT_EQ(device_->Render(), qlx::kOk);
  EXPECT_TRUE(layer_->callsTo("CreateRenderTexture").empty());
  // A layer without programs renders as if the view had no effects.
  const auto plain = CQLXRecordingRenderLayer::Create();
  QLXRenderLayerInit init;
  plain->Initialize(plain.get(), &init);
  // The same device and view are now used with a layer that has no programs, so the missing
  // programs alone can be the reason that the bloom is left out.
  device_->SetRenderLayer(plain.get());
  add("ppbloom");
  plain->clearCalls();
  ASSERT_EQ(device_->Render(), qlx::kOk);
  EXPECT_TRUE(plain->callsTo("CreateRenderTexture").empty());
  EXPECT_TRUE(plain->callsTo("SetShaderProgramSet").empty());
}

TEST_F(PostChain, OneEffectTakesTheSceneFromOneTargetIntoTheOtherWhichIsCopiedOverTheView) {
  add("ppadjustcolor");
  ASSERT_EQ(device_->Render(), qlx::kOk);
  // Two targets are enough for a chain of effects, since one can be read while the other is drawn
  // into.
  EXPECT_EQ(layer_->callsTo("CreateRenderTexture").size(), 2u);
  // The number 4294967295 is all ones, which leaves the current target, so each image is closed
  // before it is sampled. The kernel is the identity matrix, with which the colours come out
  // unchanged. Fog and depth testing are switched off before the quad is drawn, and program set 0
  // follows it so that the effect's programs do not stay bound.
  EXPECT_TRUE(callsInOrder(layer_->calls(), {
                                                "SetRenderTarget",
                                                "SetRenderTarget 4294967295",
                                                // The effect's pass into the other target.
                                                "SetRenderTarget",
                                                "Disable Fog",
                                                "Disable DepthTest",
                                                "CreateShaderProgram",
                                                "SetShaderProgramSet",
                                                "SetShaderProgramConstant 1 BaseImage 0",
                                                "SetShaderProgramConstant 1 Kernel 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1",
                                                "SetShaderProgramConstant 1 halftexwidth 0",
                                                "SetShaderProgramConstant 0 isDirectxActive 0",
                                                "DrawPolygons",
                                                "SetShaderProgramSet 0",
                                                "SetRenderTarget 4294967295",
                                                // Overlays into the newest image, then the copy over the view.
                                                "SetRenderTarget",
                                                "SetRenderTarget 4294967295",
                                                "SetViewport 0 0 64 32",
                                                "SetShaderProgramConstant 1 BaseImage 0",
                                                "SetShaderProgramConstant 0 isDirectxActive 0",
                                                "SetShaderProgramConstant 1 halftexwidth 0",
                                                "DrawPolygons",
                                            }));
  EXPECT_TRUE(device_->drawnThisFrame());
  // The targets are made once.
  ASSERT_EQ(device_->Render(), qlx::kOk);
  // The log was not emptied between the frames, so a total that is still 2 means the second frame
  // made no target.
  EXPECT_EQ(layer_->callsTo("CreateRenderTexture").size(), 2u);
}

TEST_F(PostChain, ImageEffectsSetTheirConstantsFromTheirPropertiesAndLists) {
  add("ppbloom");
  add("ppnightvision");
  add("ppblendtextures");
  std::vector<Ref<QLXUnknown>>* effects = nullptr;
  view_->GetPostEffects(&effects);
  // The index follows the order of the add calls above, so 2 is the blending effect.
  const auto blend = qlxQuery<QLXPPEffect>((*effects)[2]);
  std::vector<Ref<QLXTextureObject>>* textures = nullptr;
  std::vector<uint32_t>* ops = nullptr;
  blend->GetTextureList(&textures);
  blend->GetOpList(&ops);
  // Three textures go in against two ops, so the last texture has no op to go with it.
  for (int i = 0; i < 3; ++i) textures->push_back(Ref<QLXTextureObject>(makeRef<CQLXTextureObject>().get()));
  *ops = {ppop::kMultiply, 5};
  ASSERT_EQ(device_->Render(), qlx::kOk);
  // The order of the constants follows the order of the effects in the view's list. For the blend,
  // multiply gives the factors 1 0 0 0, while op 5 and the slots without an op give zeros. All
  // seven slots are written, so no factor of an earlier draw can remain.
  EXPECT_TRUE(callsInOrder(constants(), {
                                            // Bloom: the bright pass, then the blur added back.
                                            "SetShaderProgramConstant 1 BloomThreshold 0.25",
                                            "SetShaderProgramConstant 1 bloomImage 1",
                                            "SetShaderProgramConstant 1 blurX 4",
                                            "SetShaderProgramConstant 1 halftexwidth 0.0078125",
                                            "SetShaderProgramConstant 1 halftexheight 0.015625",
                                            // Night vision without textures.
                                            "SetShaderProgramConstant 1 isTex 0 0",
                                            "SetShaderProgramConstant 1 Kernel 0.3 0.6 0.1 0",
                                            "SetShaderProgramConstant 1 scanWidth 15",
                                            // Three textures and two ops: the third is not used.
                                            "SetShaderProgramConstant 1 tex1BlendFactors 1 0 0 0",
                                            "SetShaderProgramConstant 1 tex2BlendFactors 0 0 0 0",
                                            "SetShaderProgramConstant 1 tex3BlendFactors 0 0 0 0",
                                            "SetShaderProgramConstant 1 tex7BlendFactors 0 0 0 0",
                                        }));
  // Units 1 to 3 and 7 are seen to be set to texture 0, so images bound by earlier effects do not
  // stay there.
  EXPECT_TRUE(callsInOrder(layer_->calls(), {"SetActiveTexture 1 0", "SetActiveTexture 2 0", "SetActiveTexture 3 0",
                                             "SetActiveTexture 7 0"}));
}

TEST_F(PostChain, MotionBlurDrawsTheChainAgainWithEveryViewOverridden) {
  const auto second = addNode<CQLXView>(world_.get(), "Second", worldRoot(world_.get()).get());
  // A second view in the chain is needed to show that the overrides reach, and later leave, more
  // than the view that owns the effect.
  view_->SetChainedView(second.get());
  add("ppblurmotion");
  std::vector<Ref<QLXUnknown>>* effects = nullptr;
  view_->GetPostEffects(&effects);
  const float none = 0;
  // The value set here has to arrive in the shader, where it appears as PixelBlurConst 0 at the
  // end of the expected list.
  qlxQuery<QLXPPEffect>((*effects)[0])->SetProperty("blurconst", 0, ppproperty::kFloat, &none);
  ASSERT_EQ(device_->Render(), qlx::kOk);
  // The blur reads three images on units 0, 1 and 2: the scene, this frame's velocities and the
  // last frame's. In the first frame there is no last one, which is why the copy, with its
  // BaseImage, has to come before the blur.
  EXPECT_TRUE(callsInOrder(constants(), {
                                            // The first frame copies its velocity image into the last one.
                                            "SetShaderProgramConstant 1 BaseImage 0",
                                            "SetShaderProgramConstant 1 RenderTargetSampler 0",
                                            "SetShaderProgramConstant 1 CurFramePixelVelSampler 1",
                                            "SetShaderProgramConstant 1 LastFramePixelVelSampler 2",
                                            "SetShaderProgramConstant 1 PixelBlurConst 0",
                                        }));
  // The overrides are gone from both views after the velocity pass.
  EXPECT_FALSE(view_->GetOverrideShader());
  EXPECT_FALSE(second->GetOverrideShader());
  EXPECT_FALSE(second->GetSecondFlag());
  // Counted before the log is emptied, because the check at the end still needs the first frame's
  // number.
  const size_t created = layer_->callsTo("CreateRenderTexture").size();
  layer_->clearCalls();
  ASSERT_EQ(device_->Render(), qlx::kOk);
  // Later frames make no targets and copy no first image.
  EXPECT_TRUE(layer_->callsTo("CreateRenderTexture").empty());
  EXPECT_GE(created, 4u);
}

TEST_F(PostChain, DepthOfFieldDrawsTheFirstViewsDistanceThenBlursByIt) {
  add("ppdepthoffield");
  std::vector<Ref<QLXUnknown>>* effects = nullptr;
  view_->GetPostEffects(&effects);
  const auto depth = qlxQuery<QLXPPEffect>((*effects)[0]);
  const int32_t start = 6;
  depth->SetProperty("depthstart", 0, ppproperty::kInteger, &start);
  ASSERT_EQ(device_->Render(), qlx::kOk);
  // The scene is on unit 0 and the distance image on unit 1. The half texel is 0.5 / 64 for the 64
  // pixel wide view.
  EXPECT_TRUE(callsInOrder(
      constants(), {"SetShaderProgramConstant 1 BaseImage 0", "SetShaderProgramConstant 1 DepthBuffer 1",
                    "SetShaderProgramConstant 1 halftexwidth 0.0078125", "SetShaderProgramConstant 1 blurradius 1"}));
  // Three targets: the device's two and the depth image; the overrides are gone afterwards.
  EXPECT_EQ(layer_->callsTo("CreateRenderTexture").size(), 3u);
  EXPECT_FALSE(view_->GetOverrideShader());
  EXPECT_FALSE(view_->GetSecondEffect());
}

// Guards against a cycle of references: an effect that draws the scene again needs the view and
// its world, while the view owns the effect. If the effect held on to them strongly, none of them
// would ever be freed.
TEST_F(PostChain, EffectsThatDrawTheSceneAgainGoWithTheirWorld) {
  add("ppblurmotion");
  add("ppdepthoffield");
  std::vector<Ref<QLXUnknown>>* effects = nullptr;
  view_->GetPostEffects(&effects);
  // This is a copy of the references, not of the pointer, because the list itself goes with the
  // view.
  const std::vector<Ref<QLXUnknown>> held = *effects;
  // Rendering comes first so that the effects have taken up whatever they keep from a frame before
  // the owners are released.
  ASSERT_EQ(device_->Render(), qlx::kOk);
  // Device, view and world each hold references of their own, so all three are let go before
  // counting.
  device_ = nullptr;
  view_ = nullptr;
  world_ = nullptr;
  // Only this test holds them now; a world kept by its own effects would hold them too.
  for (const auto& effect : held) EXPECT_EQ(effect->refCount(), 1);
}

TEST(ViewOverrides, SetAndClearOnEveryViewOfTheChain) {
  const auto world = makeWorld();
  const auto first = addNode<CQLXView>(world.get(), "A", worldRoot(world.get()).get());
  const auto second = addNode<CQLXView>(world.get(), "B", worldRoot(world.get()).get());
  first->SetChainedView(second.get());
  const auto layer = CQLXRecordingRenderLayer::Create();
  const auto shader = makeRef<CQLXShaderProgrammable>();
  const auto effect = makeRef<CQLXDepthBufferEffect>();
  // The call is given only the first view and has to follow the chain to the second.
  EXPECT_EQ(qlxSetViewOverrides(layer.get(), first.get(), shader.get(), effect.get(), true, true), qlx::kOk);
  for (const auto& view : {first, second}) {
    EXPECT_EQ(view->GetOverrideShader(), static_cast<QLXShader*>(shader.get()));
    EXPECT_TRUE(view->GetSecondFlag());
  }
  // Null for the shader and the effect clears both overrides, again along the whole chain.
  qlxSetViewOverrides(layer.get(), first.get(), nullptr, nullptr, true, false);
  for (const auto& view : {first, second}) {
    EXPECT_FALSE(view->GetOverrideShader());
    EXPECT_FALSE(view->GetSecondEffect());
  }
  // Without a layer the call answers kOk but sets nothing, even though a shader is passed.
  EXPECT_EQ(qlxSetViewOverrides(nullptr, first.get(), shader.get(), nullptr, false, false), qlx::kOk);
  EXPECT_FALSE(first->GetOverrideShader());
}

}  // namespace
}  // namespace ruvi
