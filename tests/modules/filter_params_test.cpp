// The stored parameters of the filters: the record that movies keep and copies pass through.
#include <gtest/gtest.h>

#include "interfaces/module/bitmap_filter.h"
#include "modules/bitmapfilters/filters.h"
#include "platform/base/byte_reader.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

using namespace filters;

struct FilterCase {
  ZunID classId;
  size_t recordSize;
  int64_t answeredSize;
  std::vector<std::pair<std::string_view, ScriptValue>> changes;
};

class FilterParams : public testing::Test {
 protected:
  Ref<IZunBitmapFilter> make(const ZunID& classId) {
    Ref<IZunBitmapFilter> filter;
    EXPECT_EQ(reg_CreateInstance(classId, filter), kOk);
    return filter;
  }
  static Bytes written(IZunBitmapFilter& filter) {
    const auto stream = makeRef<CMemStream>();
    EXPECT_EQ(filter.WriteParams(*stream), kOk);
    return stream->handle()->bytes();
  }
  static ScriptValue get(IZunBitmapFilter& filter, std::string_view name) {
    ScriptValue value;
    EXPECT_EQ(filter.GetProp(sym_NameStoreFind(name), value), kOk) << name;
    return value;
  }

  AuthoringSession session_;
};

TEST_F(FilterParams, CopyEveryPropertyAndRefuseWhatIsCutShort) {
  const FilterCase cases[] = {
      {kBlurFilterClassId, 12, 12, {{"blurX", 9}, {"quality", 3}}},
      {kDropShadowFilterClassId, 44, 44, {{"angle", 200}, {"distance", -7}, {"strength", 2.5}, {"knockout", 1}}},
      {kGlowFilterClassId, 44, 44, {{"alpha", 17}, {"inner", 1}}},
      {kBevelFilterClassId, 40, 48, {{"highlightAlpha", 3}, {"inner", 2}, {"distance", 30}}},
      {kGradientGlowFilterClassId, 168, 168, {{"blurY", 0}, {"strengthPercent", 350}}},
      {kGradientBevelFilterClassId, 168, 336, {{"angle", 10}, {"inner", 0}}},
      {kAdjustColorFilterClassId, 96, 96, {{"hue", -45}, {"contrast", 20}}},
      {kDisplacementMapFilterClassId, 48, 48, {{"mapX", -3}, {"scaleY", 1.5}, {"mode", 3}}},
  };
  for (const FilterCase& each : cases) {
    SCOPED_TRACE(each.recordSize);
    const Ref<IZunBitmapFilter> original = make(each.classId), copy = make(each.classId);
    ASSERT_TRUE(original && copy);
    const Bytes defaults = written(*copy);
    for (const auto& [name, value] : each.changes) EXPECT_EQ(original->SetProp(sym_NameStoreFind(name), value), kOk);
    const Bytes record = written(*original);
    EXPECT_EQ(record.size(), each.recordSize);
    int64_t size = 0;
    EXPECT_EQ(original->GetParamsSize(size), kOk);
    EXPECT_EQ(size, each.answeredSize);

    const Bytes shortRecord(record.begin(), record.end() - 1);
    EXPECT_TRUE(failed(copy->ReadParams(*makeRef<CMemStream>(shortRecord))));
    EXPECT_EQ(written(*copy), defaults);

    EXPECT_EQ(copy->ReadParams(*makeRef<CMemStream>(record)), kOk);
    EXPECT_EQ(written(*copy), record);
    for (const auto& [name, value] : each.changes)
      EXPECT_EQ(get(*copy, name).number(), get(*original, name).number()) << name;
  }
}

TEST_F(FilterParams, BlurRecordIsBigEndianWords) {
  const Ref<IZunBitmapFilter> blur = make(kBlurFilterClassId);
  EXPECT_EQ(written(*blur), (Bytes{0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 1}));
}

TEST_F(FilterParams, StoredSizesThatDriveTheWorkAreHeldInRange) {
  const Ref<IZunBitmapFilter> blur = make(kBlurFilterClassId);
  EXPECT_EQ(
      blur->ReadParams(*makeRef<CMemStream>(Bytes{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0x40, 0, 0, 0})),
      kOk);
  EXPECT_EQ(get(*blur, "blurX").integer(), 255);
  EXPECT_EQ(get(*blur, "blurY").integer(), 0);
  EXPECT_EQ(get(*blur, "quality").integer(), 15);

  // Other values load as they were stored: an angle of any size, a strength beyond what scripts may set.
  const Ref<IZunBitmapFilter> shadow = make(kDropShadowFilterClassId);
  Bytes record = written(*shadow);
  record[4] = 0x10;   // the angle, 45 before
  record[20] = 0x7F;  // the distance, 4 before
  record[28] = 0x01;  // the strength times 100, 100 before
  EXPECT_EQ(shadow->ReadParams(*makeRef<CMemStream>(record)), kOk);
  EXPECT_EQ(get(*shadow, "angle").integer(), 0x10000000 + 45);
  EXPECT_EQ(get(*shadow, "distance").integer(), 255);
  EXPECT_GT(get(*shadow, "strength").number(), 10);
}

TEST_F(FilterParams, RefusedValuesChangeNothing) {
  const Ref<IZunBitmapFilter> blur = make(kBlurFilterClassId);
  EXPECT_EQ(blur->SetProp(sym_NameStoreFind("blurX"), ScriptValue("wide")), kErrIntegerExpected);
  EXPECT_EQ(blur->SetProp(sym_NameStoreFind("blurX"), ScriptValue(256)), kErrOutOfRange);
  EXPECT_EQ(blur->SetProp(sym_NameStoreFind("quality"), ScriptValue(-1)), kErrOutOfRange);
  EXPECT_EQ(get(*blur, "blurX").integer(), 5);
  EXPECT_EQ(get(*blur, "quality").integer(), 1);
  ScriptValue value;
  EXPECT_EQ(blur->GetProp(sym_NameStoreFind("dbgPropList"), value), kErrNoSuchProperty);
}

}  // namespace
}  // namespace ruvi
