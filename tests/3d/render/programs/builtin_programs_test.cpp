/*
 * Checks the table of built-in shader programs against the constant tables and program objects
 * made from it. One test turns each listed program's constant names into a blob and compares its
 * size with a fixed number; the other builds each row into program data and compares the compiled
 * and source forms with that row.
 */
#include <gtest/gtest.h>

#include <string>

#include "3d/render/programs/builtin_programs.h"

namespace ruvi {
namespace {

using P = QLXBuiltinProgram;

// The byte sizes that the constant descriptions of these programs have: a generated table must come out the same.
TEST(BuiltinPrograms, ConstantTablesHaveTheSizesOfTheirDescriptions) {
  // With the record layout used in gpu_program_test.cpp, a blob is a 4-byte tag plus, for a
  // constant without a default value, 37 bytes and the length of its name. So 4 means no
  // constants, and 56 fits one constant with a 15-character name (4 + 37 + 15).
  const struct {
    P program;
    size_t tableBytes;
  } rows[] = {
      {P::DepthOfFieldVertex, 4},       {P::DepthBlurFragment, 244},      {P::BlendTexturesVertex, 56},
      {P::BlendTexturesFragment, 788},  {P::BloomCombineVertex, 56},      {P::BrightPassFragment, 101},
      {P::BloomCombineFragment, 536},   {P::ColorMatrixFragment, 192},    {P::CopyFragment, 149},
      {P::ConvolutionFragment, 244},    {P::MotionBlurVertex, 4},         {P::VelocityBlurFragment, 331},
      {P::NightVisionVertex, 4},        {P::NightVisionFragment, 559},    {P::BlurMotionEffectVertex, 122},
      {P::BlurMotionEffectFragment, 4}, {P::DepthBufferEffectVertex, 61}, {P::DepthBufferEffectFragment, 190},
      {P::FresnelFragment, 496},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(qlxConstantBlob(qlxBuiltinProgram(row.program).constants).size(), row.tableBytes)
        << static_cast<int>(row.program);
  }
}

TEST(BuiltinPrograms, EachBuildsAsACompiledProgramAndASourceOfOneStage) {
  uint32_t index = 0;
  for (const QLXBuiltinProgramRow& row : qlxBuiltinPrograms()) {
    // Rows must stand in the order of the enum, starting at 0 and without gaps.
    EXPECT_EQ(static_cast<uint32_t>(row.program), index++);
    Ref<QLXShaderProgramData> data;
    ASSERT_EQ(qlxMakeBuiltinProgram(row.program, &data), qlx::kOk) << index;
    ASSERT_EQ(data->GetProgramCount(), 2u);
    Ref<QLXGPUProgramSourceInfo> compiled, source;
    // The compiled form comes first and the source second; the checks below depend on that order.
    data->GetProgramByIndex(0, &compiled);
    data->GetProgramByIndex(1, &source);
    EXPECT_TRUE(compiled->HasCompiled());
    uint32_t length = 0;
    Ref<QLXDXGPUProgConstInfoTable> table;
    // With a null buffer the call reports the size of the code and hands out the constant table
    // without copying any code.
    compiled->GetCompiled(nullptr, &length, &table);
    EXPECT_EQ(length, row.compiledSize);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetConstantCount(), row.constants.size());
    // The source text declares every constant of the table, with a leading underscore in the full-screen ones.
    std::string text(row.source.size(), '\0');
    length = static_cast<uint32_t>(text.size());
    std::string entry;
    source->GetSource(reinterpret_cast<uint8_t*>(text.data()), &length, &entry);
    EXPECT_EQ(entry, "main");
    for (const std::string_view name : row.constants) {
      // Searching for the name with its closing semicolon finds a declaration whatever precedes
      // the name, so an underscore in front does no harm. The second form covers arrays of four.
      const bool declared = text.find(std::string(name) + ";") != std::string::npos ||
                            text.find(std::string(name) + "[4];") != std::string::npos;
      EXPECT_TRUE(declared) << name;
    }
    EXPECT_EQ(qlxStageOfProfile(row.compiledProfile), qlxStageOfProfile(row.sourceProfile));
  }
}

}  // namespace
}  // namespace ruvi
