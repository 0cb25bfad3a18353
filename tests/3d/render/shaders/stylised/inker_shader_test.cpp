/*
 * Tests a shader that draws the outline of a mesh from sets of lines found beforehand and handed
 * over in the shader's record. The fixture puts four known lines of a square into that record, and
 * the tests read the layer's calls to see which sets were drawn and with which state. With a line
 * offset the shader works on a projected copy of the mesh, which is also checked vertex by vertex.
 */
#include "3d/render/shaders/stylised/inker_shader.h"

#include <gtest/gtest.h>

#include <bit>

#include "3d/render/shaders/stylised/stylised_fixture.h"

namespace ruvi {
namespace {

class InkerShader : public StylisedTest {
 protected:
  void SetUp() override {
    StylisedTest::SetUp();
    inker_->SetSceneGraph(graph_.get());
    // The record is given the address of a pointer, so the pointer and the lines behind it are
    // members that last as long as the test.
    data_->SetNeighbourData(&linesPtr_);
  }
  Ref<CQLXShaderInker> inker_ = makeRef<CQLXShaderInker>();
  // Two silhouette lines, one crease line and one boundary line of the square.
  QLXInkLines lines_{{{0, 1, 1, 3}, {1, 2}, {2, 0}}};
  const QLXInkLines* linesPtr_ = &lines_;
};

TEST(InkerSettings, AcceptOnlyTheirRangesAndKeepTheOffsetInHundredThousandths) {
  CQLXShaderInker inker;
  EXPECT_FALSE(inker.GetAuxFlag());
  const struct {
    QLXRESULT (CQLXShaderInker::*set)(float);
    float value;
    QLXRESULT expected;
  } cases[] = {
      {&CQLXShaderInker::SetLineSize, 12, qlx::kOk},
      {&CQLXShaderInker::SetLineSize, 12.5f, qlx::kOutOfRange},
      {&CQLXShaderInker::SetLineSize, 0, qlx::kOutOfRange},
      {&CQLXShaderInker::SetLineOffset, 100, qlx::kOk},
      {&CQLXShaderInker::SetLineOffset, -101, qlx::kOutOfRange},
      {&CQLXShaderInker::SetOffsetValue, -1000, qlx::kOk},
      {&CQLXShaderInker::SetOffsetValue, 1000.5f, qlx::kOutOfRange},
  };
  // All cases run on one inker, so the size of 12 read afterwards also shows that the refused 12.5
  // and 0 did not replace it.
  for (const auto& c : cases) EXPECT_EQ((inker.*c.set)(c.value), c.expected) << c.value;
  float value = 0;
  inker.GetLineSize(&value);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(inker.SetLineOffset(-2), qlx::kOk);
  inker.GetLineOffset(&value);
  EXPECT_FLOAT_EQ(value, -2);
  // The offset starts where -2 puts it.
  CQLXShaderInker fresh;
  fresh.GetLineOffset(&value);
  // The value is held divided by 100000, so -2 is kept as about -0.00002 and the getter multiplies
  // it back.
  EXPECT_FLOAT_EQ(value, std::bit_cast<float>(0xB7A7C5ACu) * 100000);
  EXPECT_EQ(fresh.SetLineColor(nullptr), qlx::kNullPointer);
  EXPECT_EQ(fresh.GetSilhouettes(nullptr), qlx::kNullPointer);
  EXPECT_EQ(fresh.GetLineColor(nullptr), qlx::kNullPointer);
}

TEST_F(InkerShader, DrawsTheSetsItIsAskedForInTheLineColourAndLeavesTheDepthTestLevel) {
  const std::array<float, 4> red{1, 0, 0, 1};
  inker_->SetLineColor(&red);
  inker_->SetLineSize(3);
  inker_->SetCreases(false);
  auto next = makeRef<NoteShader>();
  inker_->SetNextShader(next.get());
  ASSERT_EQ(render(*inker_), qlx::kOk);
  // With creases off two calls remain: one for the two silhouettes and one for the single boundary
  // line.
  EXPECT_TRUE(callsInOrder(layer_->calls(), {"SetLineSmooth 1", "SetLineThickness 3", "Disable Lighting 0",
                                             "SetDepthMode 0x201", "SetCurrentColor (1, 0, 0, 1)", "SetModelMatrix",
                                             "DrawMeshLines 2", "DrawMeshLines 1", "SetLineSmooth 0"}));
  EXPECT_EQ(layer_->callsTo("DrawMeshLines").size(), 2u);
  EXPECT_TRUE(layer_->callsTo("SetPolygonOffset").empty());
  uint32_t depth = 0;
  layer_->GetDepthMode(&depth);
  EXPECT_EQ(depth, 0x201u);
  EXPECT_EQ(next->renders, 1);

  // A record of one set has only silhouettes to draw.
  lines_.sets.resize(1);
  inker_->SetCreases(true);
  layer_->clearCalls();
  ASSERT_EQ(render(*inker_), qlx::kOk);
  EXPECT_EQ(layer_->callsTo("DrawMeshLines"), std::vector<std::string>{"DrawMeshLines 2"});
}

TEST_F(InkerShader, PushesACopyOfTheMeshToWhereTheLayerProjectsIt) {
  inker_->SetUseLineOffset(true);
  inker_->SetLineOffset(50);
  ASSERT_EQ(render(*inker_), qlx::kOk);
  // An offset of 50 is handed on as 50 / 100000 = 0.0005. The polygon offset goes back to 0 after
  // the last set, or later draws would be shifted too.
  EXPECT_TRUE(callsInOrder(layer_->calls(),
                           {"SetModelMatrix", "SetPolygonOffset 3 0.0005", "DrawMeshLines 2", "DrawMeshLines 1",
                            "DrawMeshLines 1", "SetPolygonOffset 0 0.0005", "SetLineSmooth 0"}));
  QLXVector3Iter positions;
  mesh_->GetPositionIter(positions);
  EXPECT_EQ(*positions.Next(), (QLXVector3{-1, -1, 0})) << "the model's own mesh is not moved";

  // Each vertex goes to its projection, from -1 to 1 on every axis, with the offset added to its depth.
  auto copy = litSquare(0);
  // The layer projects with its current model matrix, so this has to be set before the push and
  // before the comparison below.
  layer_->SetModelMatrix(&model_);
  ASSERT_EQ(inker_->PushTowardViewer(layer_.get(), *copy), qlx::kOk);
  QLXVector3Iter original, pushed;
  mesh_->GetPositionIter(original);
  copy->GetPositionIter(pushed);
  for (uint32_t v = 0; v < 4; ++v) {
    QLXVector3 projected;
    layer_->ProjectPointWithDepth(original.Next(), &projected);
    const QLXVector3 p = *pushed.Next();
    // The layer projects to the range 0 to 1 and the copy holds -1 to 1, so 0.25 becomes 2 * 0.25
    // - 1 = -0.5.
    EXPECT_FLOAT_EQ(p.x, 2 * projected.x - 1);
    EXPECT_FLOAT_EQ(p.y, 2 * projected.y - 1);
    EXPECT_FLOAT_EQ(p.z, 0.0005f + 2 * projected.z - 1);
    // The added offset must not carry a vertex out of the depth range, where it would be clipped.
    EXPECT_GT(p.z, -1);
    EXPECT_LT(p.z, 1);
  }
}

TEST_F(InkerShader, WithoutLinesOrWhenOffDrawsNothingAndTheChainGoesOn) {
  data_->SetNeighbourData(nullptr);
  EXPECT_EQ(render(*inker_), qlx::kOk);
  EXPECT_TRUE(layer_->callsTo("DrawMeshLines").empty());
  // The missing lines are noticed before any line state is changed, so there is nothing to put
  // back.
  EXPECT_TRUE(layer_->callsTo("SetLineSmooth").empty());

  data_->SetNeighbourData(&linesPtr_);
  inker_->SetEnabled(false);
  auto next = makeRef<NoteShader>();
  inker_->SetNextShader(next.get());
  EXPECT_EQ(render(*inker_), qlx::kOk);
  EXPECT_TRUE(layer_->calls().empty());
  EXPECT_EQ(next->renders, 1);
}

}  // namespace
}  // namespace ruvi
