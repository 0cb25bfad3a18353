/*
 * Checks the state that a render layer keeps and derives itself: viewports, projection, render
 * targets, textures, lights, colours and switches. Tests run on a recording layer, which keeps its
 * calls as text, so they can compare both the answers of the setters and the calls that followed.
 * Most begin with a helper that initialises the layer and then gives it a window rectangle, since
 * state is refused before initialisation and viewports are clipped against that area. Tests that
 * count calls empty the log just before the step they are about.
 */
#include "3d/render/layer/render_layer_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "3d/render/recording/recording_layer.h"

namespace ruvi {
namespace {

// As a render target id this means going back to the target before the current one, and at the
// last level to the window.
constexpr uint32_t kAllOnes = 0xFFFFFFFF;

// Gives a layer ready for viewports. Initialize takes the window as edges, so the far ones are
// sums, such as 0 + 480 for the bottom, and they must fit in 16 signed bits. The layer's own
// address serves as the window pointer, which may not be null.
Ref<CQLXRecordingRenderLayer> initialised(uint32_t windowKind = 0, QLXRect window = {0, 0, 320, 480}) {
  auto layer = CQLXRecordingRenderLayer::Create();
  QLXRenderLayerInit init;
  init.windowKind = windowKind;
  init.top = static_cast<int16_t>(window.y);
  init.left = static_cast<int16_t>(window.x);
  init.bottom = static_cast<int16_t>(window.y + window.height);
  init.right = static_cast<int16_t>(window.x + window.width);
  EXPECT_EQ(layer->Initialize(layer.get(), &init), qlx::kOk);
  layer->SetWindowRect(window.x, window.y, window.width, window.height, false);
  return layer;
}

TEST(RenderLayerCore, RefusesStateBeforeInitialiseButCopiesMatrices) {
  auto layer = CQLXRecordingRenderLayer::Create();
  // The 7 is a marker: finding it again shows that a refused getter leaves its output alone.
  uint32_t cull = 7;
  EXPECT_EQ(layer->GetCullMode(&cull), qlx::kNotInitialised);
  EXPECT_EQ(cull, 7u);
  // A missing output comes first, then the status, and only then an unknown buffer.
  int32_t format = 7;
  EXPECT_EQ(layer->GetBufferFormat(0x400, nullptr), qlx::kNullPointer);
  EXPECT_EQ(layer->GetBufferFormat(0x400, &format), qlx::kNotInitialised);
  EXPECT_EQ(format, 7);
  QLXMatrix4x4 matrix;
  // Spoiling one element first proves that the getter writes the identity rather than leaving a
  // matrix that already was one.
  matrix[3] = 9;
  EXPECT_EQ(layer->GetMatrix(QLXMatrixKind::Projection, &matrix), qlx::kOk);
  EXPECT_EQ(matrix, QLXMatrix4x4::identity());

  QLXRenderLayerInit init;
  init.windowKind = 1;
  EXPECT_EQ(layer->Initialize(layer.get(), &init), qlx::kNoNameMap);
  init.windowKind = 3;
  EXPECT_EQ(layer->Initialize(layer.get(), &init), qlx::kOutOfRange);
  // The kind goes back to an accepted one, so the refusal that follows can only be about the null
  // window.
  init.windowKind = 0;
  EXPECT_EQ(layer->Initialize(nullptr, &init), qlx::kNullPointer);
}

TEST(RenderLayerCore, ClipsTheViewportToTheDeviceArea) {
  auto layer = initialised();
  // The viewport spans x from -10 to 90, of which 0 to 90 lies in the window. The aspect ratio
  // comes from the full size, 100 / 50 = 2, and not from the visible 90 / 50 = 1.8, so clipping
  // does not distort the picture. The hardware row counts from the bottom: 480 - 0 - 50 = 430.
  ASSERT_EQ(layer->SetViewport(-10, 0, 100, 50), qlx::kOk);
  EXPECT_EQ(layer->clippedViewport(), (QLXRect{0, 0, 90, 50}));
  EXPECT_EQ(layer->unclippedViewport(), (QLXRect{-10, 0, 100, 50}));
  EXPECT_EQ(layer->aspectRatio(), 2.0F);
  EXPECT_EQ(layer->hardwareViewport(), (QLXRect{0, 430, 90, 50}));

  // An empty viewport is accepted and keeps the aspect ratio and the projection it had.
  QLXMatrix4x4 before, after;
  layer->GetMatrix(QLXMatrixKind::Projection, &before);
  // A height of zero must not enter the aspect division; the check for finite values below would
  // show an infinity or NaN that got into the projection.
  ASSERT_EQ(layer->SetViewport(0, 0, 0, 0), qlx::kOk);
  EXPECT_EQ(layer->deviceArea(), (QLXRect{0, 0, 320, 480}));
  EXPECT_EQ(layer->aspectRatio(), 2.0F);
  layer->GetMatrix(QLXMatrixKind::Projection, &after);
  EXPECT_EQ(after, before);
  for (float value : after.m) EXPECT_TRUE(std::isfinite(value));

  // This one ends at x = -100, left of the window, and the next starts at row 500, below its 480
  // rows. A viewport with a size but no visible part is an error, unlike the empty one above.
  EXPECT_EQ(layer->SetViewport(-200, 0, 100, 50), qlx::kOutOfRange);
  EXPECT_EQ(layer->SetViewport(0, 500, 100, 50), qlx::kOutOfRange);
  // With a window of no width even an empty viewport is refused.
  layer->SetWindowRect(0, 0, 0, 480, false);
  EXPECT_EQ(layer->SetViewport(0, 0, 0, 10), qlx::kOutOfRange);
}

TEST(RenderLayerCore, CutsTheProjectionWhereTheViewportLeavesTheStage) {
  auto layer = initialised(4);
  layer->SetClipNearFar(1, 100);
  layer->SetProjection(90);
  ASSERT_EQ(layer->SetViewport(-50, 0, 100, 100), qlx::kOk);
  EXPECT_EQ(layer->hardwareViewport(), (QLXRect{0, 380, 50, 100}));
  // At near 1 and 90 degrees the full frustum runs from -1 to 1. Its right half has l = 0 and r =
  // 1, so p[0] = 2n / (r - l) = 2 and p[8] = (r + l) / (r - l) = 1. The height is uncut, which
  // leaves p[5] = 2 / 2 = 1.
  QLXMatrix4x4 p;
  layer->GetMatrix(QLXMatrixKind::Projection, &p);
  // Only the right half shows: left edge at the centre, so the frustum's horizontal offset is 1 and its width
  // half the full one.
  EXPECT_FLOAT_EQ(p[8], 1.0F);
  EXPECT_FLOAT_EQ(p[0], 2.0F);
  EXPECT_FLOAT_EQ(p[5], 1.0F);

  // Repeating a viewport records no clear, while the first viewport after a new Initialize clears
  // colour and depth together, once.
  layer->clearCalls();
  ASSERT_EQ(layer->SetViewport(-50, 0, 100, 100), qlx::kOk);
  EXPECT_TRUE(layer->callsTo("Clear").empty());
  QLXRenderLayerInit init;
  init.windowKind = 4;
  init.bottom = 240;
  init.right = 320;
  layer->Initialize(layer.get(), &init);
  layer->clearCalls();
  layer->SetViewport(0, 0, 100, 100);
  EXPECT_EQ(layer->callsTo("Clear"), std::vector<std::string>{"Clear 0x4100"});
}

TEST(RenderLayerCore, ProjectsPointsAsTheFixedPipelineDoes) {
  auto layer = initialised();
  layer->SetClipNearFar(1, 100);
  layer->SetProjection(90);
  ASSERT_EQ(layer->SetViewport(0, 0, 100, 100), qlx::kOk);
  // With a field of view of 90 degrees and a square viewport, x = -z lies on the right edge.
  const std::pair<QLXVector3, QLXVector3> cases[] = {
      {{0, 0, -10}, {0.5F, 0.5F, 0}},
      {{10, 0, -10}, {1.0F, 0.5F, 0}},
      {{0, -5, -5}, {0.5F, 0.0F, 0}},
  };
  for (const auto& [point, expected] : cases) {
    // Projected x and y run from 0 to 1 across the viewport with y = 0 at the bottom. The point
    // (0, -5, -5) has y / -z = -1, which becomes (-1 + 1) / 2 = 0.
    QLXVector3 projected;
    ASSERT_EQ(layer->ProjectPointWithDepth(&point, &projected), qlx::kOk);
    EXPECT_NEAR(projected.x, expected.x, 1e-6);
    EXPECT_NEAR(projected.y, expected.y, 1e-6);
  }
  // Depth as glDepthRange(0, 1) gives it: ((f + n) / (f - n) - 2fn / ((f - n) z)) / 2 + 1 / 2 at eye depth z.
  const QLXVector3 far{0, 0, -100};
  QLXVector3 projected;
  layer->ProjectPointWithDepth(&far, &projected);
  // On the far plane, with z = 100, the formula gives (101 / 99 - 200 / 9900) / 2 + 1 / 2 = 1.
  EXPECT_NEAR(projected.z, 1.0, 1e-6);
  float focal = 0;
  ASSERT_EQ(layer->GetFocalLength(&focal), qlx::kOk);
  // The focal length is in pixels: half the viewport's side over the tangent of half the angle, 50
  // / tan 45 = 50.
  EXPECT_NEAR(focal, 50.0, 1e-4);

  std::array<QLXVector3, 4> normals;
  ASSERT_EQ(layer->GetFrustumPlaneNormals(&normals), qlx::kOk);
  const float s = std::sqrt(0.5F);
  // The order is bottom, top, right, left, and the normals point out of the frustum: the inside
  // point (0, 0, -1) gives -s with each of them. All planes stand at 45 degrees, hence the equal
  // components.
  const QLXVector3 expected[] = {{0, -s, s}, {0, s, s}, {s, 0, s}, {-s, 0, s}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(normals[i].x, expected[i].x, 1e-6) << i;
    EXPECT_NEAR(normals[i].y, expected[i].y, 1e-6) << i;
    EXPECT_NEAR(normals[i].z, expected[i].z, 1e-6) << i;
  }
}

TEST(RenderLayerCore, SwitchesRenderTargetsAndComesBackToEachLevel) {
  auto layer = initialised();
  layer->SetViewport(0, 0, 320, 480);
  // Nothing has been entered yet, so there is no target to go back from.
  EXPECT_EQ(layer->SetRenderTarget(kAllOnes), qlx::kInterrupted);
  for (uint32_t id : {5u, 6u}) {
    QLXTextureImage image;
    image.width = image.height = 64;
    ASSERT_EQ(layer->CreateRenderTexture(id, image), qlx::kOk);
  }
  ASSERT_EQ(layer->SetRenderTarget(5), qlx::kOk);
  EXPECT_FALSE(layer->renderingToWindow());
  // A viewport within the target keeps its place there, and the area stays the target's.
  layer->SetViewport(16, 8, 32, 16);
  EXPECT_EQ(layer->deviceArea(), (QLXRect{0, 0, 64, 64}));
  EXPECT_EQ(layer->clippedViewport(), (QLXRect{16, 8, 32, 16}));
  // The right edge would be 48 + 32 = 80 and the bottom 40 + 32 = 72; cut at 64 they leave 16 by
  // 24.
  layer->SetViewport(48, 40, 32, 32);
  EXPECT_EQ(layer->clippedViewport(), (QLXRect{48, 40, 16, 24}));
  // While a target is current the window rectangle applies to that level. The 64 by 32 set here
  // must not reach target 6, and must be there again on the return to 5.
  layer->SetWindowRect(0, 0, 64, 32, false);
  layer->SetViewport(0, 0, 64, 32);
  EXPECT_EQ(layer->deviceArea(), (QLXRect{0, 0, 64, 32}));
  ASSERT_EQ(layer->SetRenderTarget(6), qlx::kOk);
  EXPECT_EQ(layer->deviceArea(), (QLXRect{0, 0, 64, 64}));
  EXPECT_EQ(layer->renderTargetDepth(), 2u);

  // A texture that is drawn into cannot be sampled.
  EXPECT_EQ(layer->SetActiveTexture(0, 6), qlx::kFailed);
  // Texture 5 is a target too, but one level down and not being drawn into at the moment, so it
  // may be bound.
  EXPECT_EQ(layer->SetActiveTexture(0, 5), qlx::kOk);

  // Each step back restores the device area that its level had, first 64 by 32 for target 5 and
  // then the full window.
  ASSERT_EQ(layer->SetRenderTarget(kAllOnes), qlx::kOk);
  EXPECT_EQ(layer->currentRenderTarget(), qlxRenderTarget(5));
  EXPECT_EQ(layer->deviceArea(), (QLXRect{0, 0, 64, 32}));
  ASSERT_EQ(layer->SetRenderTarget(kAllOnes), qlx::kOk);
  EXPECT_TRUE(layer->renderingToWindow());
  EXPECT_EQ(layer->deviceArea(), (QLXRect{0, 0, 320, 480}));
  EXPECT_EQ(layer->SetActiveTexture(0, 5), qlx::kOk);

  layer->SetRenderTarget(5);
  layer->SetRenderTarget(6);
  // Drops both levels in one call, where the single steps above would need two.
  layer->PopAllRenderTargetStates();
  EXPECT_EQ(layer->renderTargetDepth(), 0u);
  EXPECT_EQ(layer->SetRenderTargetId(qlxRenderTarget(0x80000000, 0)), qlx::kBadArgument);
}

TEST(RenderLayerCore, AFailedTargetAnswersItsOwnFailureAndLeavesTheWindowCurrent) {
  auto layer = initialised();
  layer->SetViewport(0, 0, 320, 480);
  QLXTextureImage image;
  image.width = image.height = 8;
  image.data = &image;
  layer->SetTextureData(9, image);  // a plain texture
  layer->clearCalls();
  EXPECT_EQ(layer->SetRenderTarget(9), qlx::kNullPointer);
  EXPECT_EQ(layer->SetRenderTarget(77), qlx::kNullPointer);
  EXPECT_TRUE(layer->renderingToWindow());
  EXPECT_EQ(layer->renderTargetDepth(), 0u);
  // Each refused target is followed by beginning the window again, so later drawing has a valid
  // destination and no level stays on the stack.
  EXPECT_EQ(layer->callsTo("BeginRenderTarget"),
            (std::vector<std::string>{"BeginRenderTarget texture 9", "BeginRenderTarget window",
                                      "BeginRenderTarget texture 77", "BeginRenderTarget window"}));
  EXPECT_EQ(layer->CreateRenderTexture(9, image), qlx::kNullPointer);
}

TEST(RenderLayerCore, RefusesTextureSidesBeyondItsLargestAsSignedNumbersWouldHideThem) {
  auto layer = initialised();
  QLXTextureImage image;
  image.data = &image;
  // Read as signed numbers the first two sides are -2147483648 and -1, which a signed comparison
  // with the maximum would let through. The last, 1048576, is too large in either reading.
  for (const auto& [width, height] : {std::pair{0x80000000u, 8u}, {8u, 0xFFFFFFFFu}, {1u << 20, 8u}}) {
    image.width = width;
    image.height = height;
    EXPECT_EQ(layer->SetTextureData(9, image), qlx::kOutOfRange) << width << " by " << height;
  }
  EXPECT_TRUE(layer->ExceedsMaxTextureWidth(-1));
  EXPECT_FALSE(layer->ExceedsMaxTextureHeight(8));
}

TEST(RenderLayerCore, DerivesTheSpotFalloffWithinWhatTheHardwareTakes) {
  auto layer = initialised();
  const float on = 1;
  // A value of 1 makes the layer derive the exponent from the cone; the 0 near the end turns that
  // off and the exponent becomes 0.
  ASSERT_EQ(layer->SetLightAttribute(0, gl_enum::kSpotExponent, &on), qlx::kOk);
  struct Case {
    float cutoff;
    QLXRESULT result;
    float exponent;
  };
  // The exponent is the power at which the cosine of the cutoff falls to 0.04, so 60 degrees gives
  // log 0.04 / log 0.5, about 4.64. Results are held between 1 and 128. The order of the cases
  // matters: the refused 120 expects the 1 that the case of 90 left.
  const Case cases[] = {
      {60, qlx::kOk, static_cast<float>(std::log10(0.04) / std::log10(0.5))},
      {90, qlx::kOk, 1},
      {120, qlx::kOutOfRange, 1},  // refused: the cone stays as it was
      {1, qlx::kOk, 128},          // would be about 21,000
      {0, qlx::kOk, 128},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layer->SetLightAttribute(0, gl_enum::kSpotCutoff, &c.cutoff), c.result) << c.cutoff;
    EXPECT_NEAR(layer->light(0)->spotExponent, c.exponent, 1e-4) << c.cutoff;
  }
  const float off = 0;
  layer->SetLightAttribute(0, gl_enum::kSpotExponent, &off);
  EXPECT_EQ(layer->light(0)->spotExponent, 0);
  EXPECT_EQ(layer->SetLightAttribute(0, 0x1204, &on), qlx::kNotSupported);
  // Lights are numbered from 0 to 7, so 8 is the first number refused.
  EXPECT_EQ(layer->SetLightAttribute(8, gl_enum::kSpotCutoff, &on), qlx::kOutOfRange);
}

TEST(RenderLayerCore, ClampsColoursAndCorrectsTheCurrentAlpha) {
  auto layer = initialised();
  // Components are limited to the range 0 to 1 one by one: 2 becomes 1, -1 becomes 0 and 0.5
  // stays.
  const std::array<float, 4> bright{2, -1, 0.5F, 1};
  ASSERT_EQ(layer->SetMaterial(gl_enum::kDiffuse, &bright), qlx::kOk);
  EXPECT_EQ(layer->material()->diffuse, (std::array<float, 4>{1, 0, 0.5F, 1}));
  EXPECT_EQ(layer->SetMaterial(0x1203, &bright), qlx::kOutOfRange);
  ASSERT_EQ(layer->SetLightColor(1, gl_enum::kSpecular, &bright), qlx::kOk);
  EXPECT_EQ(layer->light(1)->specular, (std::array<float, 4>{1, 0, 0.5F, 1}));
  const std::array<float, 4> ambient{3, 0.5F, 0.25F, 0};
  layer->SetGlobalAmbient(&ambient);
  // Ambient reads back as three components, without the alpha that was passed in.
  std::array<float, 3> read;
  layer->GetGlobalAmbient(&read);
  EXPECT_EQ(read, (std::array<float, 3>{1, 0.5F, 0.25F}));
  const std::array<float, 4> color{1, 1, 1, 1.5F};
  layer->SetCurrentColor(&color);
  EXPECT_EQ(layer->currentColor()[3], 1);
}

TEST(RenderLayerCore, AnswersSwitchesAndSmallSettingsAsTheirTablesSay) {
  auto layer = initialised();
  EXPECT_EQ(layer->Enable(QLXFeature::Light, 8), qlx::kOutOfRange);
  // The refused light number still leaves lighting as a whole switched on.
  EXPECT_TRUE(layer->lightingOn());
  EXPECT_EQ(layer->Enable(static_cast<QLXFeature>(9), 0), qlx::kFailed);
  EXPECT_EQ(layer->Enable(QLXFeature::TextureUnit, 8), qlx::kOutOfRange);
  EXPECT_EQ(layer->SetTextureFunc(8, 2), qlx::kNotSupported);
  // Unit settings name one of the eight units.
  EXPECT_EQ(layer->SetTextureBlendSource(8, 1), qlx::kOutOfRange);
  EXPECT_EQ(layer->SetTextureBlendConstant(8, 0.5F), qlx::kOutOfRange);
  EXPECT_EQ(layer->SetTextureWrap(8, 0, 1), qlx::kOutOfRange);
  EXPECT_EQ(layer->SetTextureWrap(7, 2, 1), qlx::kOutOfRange);
  EXPECT_EQ(layer->SetTextureCoordinateSource(8, 0), qlx::kOutOfRange);

  EXPECT_EQ(layer->SetFrontWindingOrder(0x1234), qlx::kFailed);
  // Repeating the value of the previous call answers kOk, even though that call failed.
  EXPECT_EQ(layer->SetFrontWindingOrder(0x1234), qlx::kOk);
  layer->SetBlendMode(7);
  EXPECT_EQ(layer->particleBlend(), (std::array<uint32_t, 2>{gl_enum::kSourceAlpha, gl_enum::kOneMinusSourceAlpha}));
  layer->SetBlendMode(2);
  EXPECT_EQ(layer->particleBlend(), (std::array<uint32_t, 2>{gl_enum::kZero, gl_enum::kSourceColor}));
  int32_t limit = 0;
  EXPECT_EQ(layer->GetLimit(2, &limit), qlx::kNotSupported);
  ASSERT_EQ(layer->GetLimit(1, &limit), qlx::kOk);
  EXPECT_EQ(limit, 8);
  QLXCapabilityValue capability;
  ASSERT_EQ(layer->GetCapability(QLXCapability::ShaderSupport, &capability), qlx::kOk);
  EXPECT_EQ(capability, QLXCapabilityValue(false));
  EXPECT_EQ(layer->GetCapability(QLXCapability::MultiTexturing, &capability), qlx::kNotSupported);
  EXPECT_EQ(layer->SetDefaultTextureFormat(6), qlx::kOutOfRange);
  std::array<bool, 5> formats{};
  EXPECT_EQ(layer->GetSupportedBufferFormats(0x400, &formats), qlx::kOutOfRange);
  EXPECT_EQ(layer->GetSupportedBufferFormats(kQlxDepthBuffer, &formats), qlx::kOk);

  // The first clear colour also clears, once.
  const float black[] = {0, 0, 0, 1};
  // Emptying the log here means that the single clear expected below comes from the two colour
  // calls and not from the set-up.
  layer->clearCalls();
  layer->SetClearValue(kQlxColorBuffer, black);
  layer->SetClearValue(kQlxColorBuffer, black);
  EXPECT_EQ(layer->callsTo("Clear"), std::vector<std::string>{"Clear 0x4000"});
  EXPECT_EQ(layer->SetClearValue(0x400, black), qlx::kFailed);

  // A shutdown returns every field to its default and the status to not initialised.
  layer->Shutdown();
  EXPECT_EQ(layer->status(), qlx::kNotInitialised);
  EXPECT_FALSE(layer->lightingOn());
}

// Each layer holds its own textures: deleting one unbinds the units of that layer alone.
TEST(RenderLayerCore, DeletesATextureInItsOwnLayerAndUnbindsItsUnits) {
  // Both layers bind the same number on units 0 and 3, so an unbinding that reached beyond its own
  // layer would show in the second.
  auto first = initialised();
  auto second = initialised();
  uint32_t id = 0;
  ASSERT_EQ(first->GenerateTextureId(&id), qlx::kOk);
  for (auto* layer : {first.get(), second.get()}) {
    layer->SetActiveTexture(0, id);
    layer->SetActiveTexture(3, id);
  }
  ASSERT_EQ(first->DeleteTexture(id), qlx::kOk);
  EXPECT_EQ(first->logicalUnit(0)->textureId, 0u);
  EXPECT_EQ(first->logicalUnit(3)->textureId, 0u);
  EXPECT_EQ(second->logicalUnit(0)->textureId, id);
  EXPECT_EQ(second->logicalUnit(3)->textureId, id);
  // The count is compared with its earlier value rather than a fixed number, as other layers may
  // be alive. Releasing the last reference takes the layer off the list.
  const auto before = CQLXRenderLayer2::liveLayers().size();
  second.reset();
  EXPECT_EQ(CQLXRenderLayer2::liveLayers().size(), before - 1);
}

}  // namespace
}  // namespace ruvi
