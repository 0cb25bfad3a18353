// Level-of-detail parameters: their defaults, their ranges, and what they answer for as a parameter object.
#include <gtest/gtest.h>

#include <cmath>

#include "3d/scene/modifiers/lod_param.h"

namespace ruvi {
namespace {

// A fresh parameter is automatic with bias and level 1, and a null output pointer is reported, not
// written through.
TEST(LodParam, StartsAutomaticAtFullLevelAndKeepsValuesInRange) {
  auto param = makeRef<CQLXMRMGeneratorParam>();
  bool automatic = false;
  float bias = 0, level = 0;
  ASSERT_EQ(param->GetAuto(&automatic), qlx::kOk);
  param->GetBias(&bias);
  param->GetLevel(&level);
  EXPECT_TRUE(automatic);
  EXPECT_EQ(bias, 1.0f);
  EXPECT_EQ(level, 1.0f);
  EXPECT_EQ(param->GetKind(), 0u);
  EXPECT_EQ(param->GetLevel(nullptr), qlx::kNullPointer);

  // Both ends of 0 to 1 are allowed. The two refused values come after 1.0, so a level that still
  // reads 1 shows they changed nothing. The bias has no such upper end: 7.5 is accepted.
  for (const auto& [value, result] :
       {std::pair{0.0f, qlx::kOk}, {1.0f, qlx::kOk}, {1.0001f, qlx::kOutOfRange}, {-0.0001f, qlx::kOutOfRange}}) {
    EXPECT_EQ(param->SetLevel(value), result) << value;
  }
  param->GetLevel(&level);
  EXPECT_EQ(level, 1.0f);
  EXPECT_EQ(param->SetBias(-1), qlx::kOutOfRange);
  EXPECT_EQ(param->SetBias(7.5f), qlx::kOk);
  // NaN compares false with both limits, so it is not out of range and is stored as it is.
  EXPECT_EQ(param->SetLevel(NAN), qlx::kOk);
  param->GetLevel(&level);
  EXPECT_TRUE(std::isnan(level));
}

TEST(LodParam, BelongsToNoModifier) {
  auto param = makeRef<CQLXMRMGeneratorParam>();
  auto other = makeRef<CQLXMRMGeneratorParam>();
  // Owner and user pointer are refused and stay null, yet parameters can still be chained through
  // Append.
  EXPECT_EQ(param->SetOwner(other.get()), qlx::kFailed);
  EXPECT_EQ(param->GetOwner(), nullptr);
  int anything = 0;
  EXPECT_EQ(param->SetUserPointer(&anything), qlx::kFailed);
  EXPECT_EQ(param->GetUserPointer(), nullptr);
  EXPECT_TRUE(qlxQuery<QLXModifierParam>(param.get()));
  EXPECT_EQ(param->Append(other.get()), qlx::kOk);
  EXPECT_EQ(param->GetNext().get(), static_cast<QLXModifierParam*>(other.get()));
}

}  // namespace
}  // namespace ruvi
