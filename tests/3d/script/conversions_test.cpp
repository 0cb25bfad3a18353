// Colours, vectors and rectangles between script values and what the engine keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"

namespace ruvi {
namespace {

// Checks how script values become integers, colour channels and vector or rectangle components,
// and how they are written back. Names go through sym to become symbols, while numeric positions
// count from one. Setters change the caller's colour or array in place and report problems as
// result codes, so later checks in a test depend on what earlier calls left there.
Symbol sym(std::string_view name) { return sym_NameStoreFind(name); }

// Stands in for the host that ColorToFloats takes. It refuses to create objects and aborts if
// asked for its registry, so the colour test also shows that this conversion needs no registry.
class NoHost final : public Component<IZunCallback> {
 public:
  ZunResult newObject(const ZunID&, Ref<IZunUnknown>&) override { return kErrNoClass; }
  RegCache& GetRegistry() override { std::abort(); }
};

// Whole numbers truncate toward zero and stop at the limits of the type; what is no number is 0.
TEST(Conversions3d, WholeNumbersStayInTheirRange) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  constexpr int64_t kMost = INT64_MAX, kLeast = INT64_MIN;
  // Each input is clamped separately for each width: 2147483648.0 fits the 64-bit and unsigned
  // columns but stops at INT32_MAX in the signed one. The double 9223372036854775808.0 is one
  // above INT64_MAX, which a double cannot hold exactly, while its negative is exactly INT64_MIN.
  const struct {
    ScriptValue given;
    int64_t wide;
    int32_t narrow;
    uint32_t unsignedNarrow;
  } kCases[] = {
      {ScriptValue(7), 7, 7, 7},
      {ScriptValue(-2.7), -2, -2, 0},
      {ScriptValue(-0.5), 0, 0, 0},
      {ScriptValue(2.9), 2, 2, 2},
      {ScriptValue(9223372036854775808.0), kMost, INT32_MAX, UINT32_MAX},
      {ScriptValue(-9223372036854775808.0), kLeast, INT32_MIN, 0},
      {ScriptValue(2147483648.0), 2147483648, INT32_MAX, 2147483648u},
      {ScriptValue(-2147483648.5), -2147483648, INT32_MIN, 0},
      {ScriptValue(4294967296.0), 4294967296, INT32_MAX, UINT32_MAX},
      {ScriptValue(kInfinity), kMost, INT32_MAX, UINT32_MAX},
      {ScriptValue(-kInfinity), kLeast, INT32_MIN, 0},
      {ScriptValue(std::nan("")), 0, 0, 0},
      {ScriptValue(int64_t{1} << 40), int64_t{1} << 40, INT32_MAX, UINT32_MAX},
      {ScriptValue(kLeast), kLeast, INT32_MIN, 0},
      {ScriptValue(kMost), kMost, INT32_MAX, UINT32_MAX},
      {ScriptValue(), 0, 0, 0},
  };
  for (const auto& [given, wide, narrow, unsignedNarrow] : kCases) {
    EXPECT_EQ(WholeNumber<int64_t>(given), wide) << given.number();
    EXPECT_EQ(WholeNumber<int32_t>(given), narrow) << given.number();
    EXPECT_EQ(WholeNumber<uint32_t>(given), unsignedNarrow) << given.number();
  }
  EXPECT_EQ(WholeNumber<uint64_t>(ScriptValue(1.0e300)), UINT64_MAX);
}

TEST(Conversions3d, ColoursByChannel) {
  const auto host = makeRef<NoHost>();
  const auto floats = ColorToFloats(*host, ColorRecord::fromRgb(255, 0, 128));
  EXPECT_EQ(floats[0], 1.0f);
  EXPECT_EQ(floats[1], 0.0f);
  // 128/255 has no exact binary form, so this check allows rounding; the two ends of the range
  // must match exactly.
  EXPECT_FLOAT_EQ(floats[2], 128.0f / 255.0f);
  ColorRecord color = ColorRecord::fromRgb(1, 2, 3);
  const std::pair<int64_t, uint8_t> clamped[] = {{300, 255}, {-5, 0}, {77, 77}};
  for (const auto& [given, kept] : clamped) {
    // Channel 2 is green. Out-of-range numbers still succeed: 300 is stored as 255 and -5 as 0.
    EXPECT_EQ(SetColorChannel(given, 2, color), kOk);
    EXPECT_EQ(color.green, kept) << given;
  }
  EXPECT_EQ(SetColorChannel(1, 4, color), kErr3dBadIndex);
  EXPECT_EQ(SetColorChannel("x", 1, color), kErrIntegerExpected);
  int32_t channel = 0;
  EXPECT_EQ(ColorChannelOfSymbol(sym("blue"), channel), kOk);
  EXPECT_EQ(channel, 3);
  EXPECT_EQ(ColorChannelOfSymbol(sym("alpha"), channel), kErrNoSuchProperty);
  ScriptValue value;
  EXPECT_EQ(GetColorChannel(color, 1, value), kOk);
  // Red is still 1 because the rejected string left it alone.
  EXPECT_EQ(value.integer(), 1);
}

TEST(Conversions3d, VectorAndRectComponents) {
  std::array<float, 4> vector = {3, 4, 0, 1};
  ScriptValue value;
  EXPECT_EQ(GetVectorComponent(sym("length"), vector, value), kOk);
  // sqrt(9 + 16 + 0) is 5; counting the fourth element would give sqrt(26).
  EXPECT_EQ(value.floating(), 5.0);
  // A known but read-only name gets a different error from an unknown one such as w.
  EXPECT_EQ(SetVectorComponent(sym("magnitude"), 2.0, vector), kErrAccessNotSupported);
  EXPECT_EQ(SetVectorComponent(sym("w"), 2.0, vector), kErrNoSuchProperty);
  EXPECT_EQ(SetVectorComponent(sym("z"), 2.5, vector), kOk);
  EXPECT_EQ(vector[2], 2.5f);
  int32_t component = 0;
  const ScriptValue two[] = {1, 2};
  EXPECT_EQ(VectorComponentIndex(two, component), kErr3dBadIndex);
  const ScriptValue four[] = {4};
  EXPECT_EQ(VectorComponentIndex(four, component), kErr3dBadIndex);
  const ScriptValue three[] = {3};
  EXPECT_EQ(VectorComponentIndex(three, component), kOk);
  // Script position 3 becomes array index 2.
  EXPECT_EQ(component, 2);

  std::array<int64_t, 4> rect = {10, 20, 30, 40};
  EXPECT_EQ(GetRectComponent(sym("left"), rect, value), kOk);
  // The array holds left at index 1 and bottom at index 2, so vertical and horizontal edges
  // alternate.
  EXPECT_EQ(value.integer(), 20);
  EXPECT_EQ(SetRectComponent(sym("bottom"), 7, rect), kOk);
  EXPECT_EQ(rect[2], 7);
  EXPECT_EQ(SetRectComponent(sym("width"), 7, rect), kErrNoSuchProperty);
}

}  // namespace
}  // namespace ruvi
