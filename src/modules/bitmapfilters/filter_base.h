// What the nine bitmap filters share: their properties by kind, the stored record of their parameters, the method
// dbgPropList and the surface that Apply works on.
//
// A filter's properties are a table of rows; each row names a field of the filter and says how scripts convert and
// limit it:
//
//   static constexpr FilterProperty<BlurFilter> kProperties[] = {
//       {"blurX", PropertyKind::Integer, 256, &BlurFilter::blurX_}, ...};
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "interfaces/host/rich_values.h"
#include "interfaces/kit/module_object.h"
#include "interfaces/kit/vocabulary.h"
#include "interfaces/module/bitmap_filter.h"
#include "modules/bitmapfilters/raster_kit.h"

namespace ruvi::filters {

enum class PropertyKind {
  Integer,          // 0 to limit - 1
  Signed,           // -limit to limit
  Boolean,          // any integer; stored as 0 or 1
  Strength,         // 0 to 10, a double
  StrengthPercent,  // the strength times 100, 0 to 1000
  Color,            // bits 0-23 of a colour word
  Alpha,            // bits 24-31 of a colour word, 0 to 255
  Float,            // low to high, a float
  Unlimited,        // any integer
};

template <class Filter>
struct FilterProperty {
  std::string_view name;
  PropertyKind kind;
  int32_t limit = 0;
  int32_t Filter::*integer = nullptr;
  uint32_t Filter::*word = nullptr;
  double Filter::*real = nullptr;
  float Filter::*single = nullptr;
  float low = 0;
  float high = 0;
};

// Integer properties are below their limit.
inline constexpr int32_t kAngleLimit = 361;     // degrees, 0 to 360
inline constexpr int32_t kAlphaLimit = 256;     // 0 to 255
inline constexpr int32_t kPercentLimit = 1001;  // a strength of 0 to 10, in hundredths

// The range of a distance as each filter stores it.
inline constexpr int32_t kLongestShadow = 255;
inline constexpr int32_t kLongestBevel = 32;
inline constexpr int32_t kHighestQuality = 15;
inline constexpr int32_t kLargestBlurSize = 255;
inline constexpr double kStrengthRecordFactor = 100;

// A number held as a whole number of parts, as a record and a script read it. What was given in parts reads back the
// same, although the division and the multiplication between may land a hair below the whole number.
inline int32_t recordWord(double value, double factor) {
  constexpr double kHair = 1e-9;
  const double scaled = value * factor, nearest = std::round(scaled);
  return truncToInt(std::abs(scaled - nearest) <= kHair * std::max(1.0, std::abs(nearest)) ? nearest : scaled);
}

// The 32-bit pixels of a bitmap surface; none for any other kind or depth.
std::optional<Raster> bitmapOf(IZunMmGC& surface);

class FilterBase : public ModuleObject<IZunBitmapFilter> {
 public:
  explicit FilterBase(IZunCallback& callback);
  ZunResult init();

  ZunResult CallMethod(ZunMmCallInfo& call) override;
  ZunResult WriteParams(IZunStream& stream) override;
  ZunResult ReadParams(IZunStream& stream) override;
  ZunResult GetParamsSize(int64_t& size) override {
    size = paramsSize();
    return kOk;
  }
  ZunResult GetFilterFlags(uint64_t&) override { return kOk; }
  ZunResult SetOwner(IZunMmMemberChanged*) override { return kErrNotImplemented; }

 protected:
  // The record is big-endian 32-bit words. A record that ends early changes nothing.
  virtual void saveParams(ByteWriter& out) = 0;
  virtual ZunResult loadParams(IZunStream& in) = 0;
  virtual int64_t paramsSize() = 0;
  virtual std::span<const std::string_view> listedNames() = 0;

  // A new list of the names' symbols.
  ZunResult listNames(std::span<const std::string_view> names, ScriptValue& list);
  ScriptValue colorValue(uint32_t word);
  // Replaces bits 0-23 of the word; a palette index becomes its colour in the stage's palette.
  ZunResult readColor(const ScriptValue& value, uint32_t& word);
  IZunMmColor& colors() const { return *colors_; }
  IZunMmColor* colorService() const { return colors_.get(); }

  template <class Filter>
  ZunResult getRow(Filter& filter, const FilterProperty<Filter>& row, ScriptValue& value);
  template <class Filter>
  ZunResult setRow(Filter& filter, const FilterProperty<Filter>& row, const ScriptValue& value);

 private:
  ZunResult readRange(PropertyKind kind, int32_t limit, const ScriptValue& value, int32_t& stored);

  Ref<IZunMmColor> colors_;
};

// Reads `count` words, or fails with nothing kept.
ZunResult readWords(IZunStream& in, size_t count, std::vector<uint32_t>& words);

// A filter whose properties are all rows of its table.
template <class Filter>
class TableFilter : public FilterBase {
 public:
  using FilterBase::FilterBase;

  ZunResult GetProp(Symbol name, ScriptValue& value) override {
    const auto* row = findNamed<Filter::kProperties>(name);
    return row ? getRow(self(), *row, value) : kErrNoSuchProperty;
  }
  ZunResult SetProp(Symbol name, const ScriptValue& value) override {
    const auto* row = findNamed<Filter::kProperties>(name);
    return row ? setRow(self(), *row, value) : kErrNoSuchProperty;
  }

 private:
  Filter& self() { return static_cast<Filter&>(*this); }
};

template <class Filter>
ZunResult FilterBase::getRow(Filter& filter, const FilterProperty<Filter>& row, ScriptValue& value) {
  using enum PropertyKind;
  switch (row.kind) {
    case Strength: value = utils().FloatToValue(filter.*row.real); break;
    case StrengthPercent: value = utils().IntegerToValue(recordWord(filter.*row.real, kStrengthRecordFactor)); break;
    case Color: value = colorValue(filter.*row.word); break;
    case Alpha: value = utils().IntegerToValue(filter.*row.word >> 24); break;
    case Float: value = utils().FloatToValue(filter.*row.single); break;
    default: value = utils().IntegerToValue(filter.*row.integer); break;
  }
  return kOk;
}

template <class Filter>
ZunResult FilterBase::setRow(Filter& filter, const FilterProperty<Filter>& row, const ScriptValue& value) {
  using enum PropertyKind;
  switch (row.kind) {
    case Strength: {
      double strength = 0;
      if (const ZunResult result = utils().ValueToFloat(value, strength); failed(result)) return result;
      if (!(strength >= 0 && strength <= 10)) return kErrOutOfRange;
      filter.*row.real = strength;
      return kOk;
    }
    case Float: {
      // A limited number is held to its range even when the value is no number, and taken as 0 then.
      double number = 0;
      const ZunResult result = utils().ValueToFloat(value, number);
      if (failed(result)) number = 0;
      if (row.low < row.high && !(number >= row.low && number <= row.high)) return kErrOutOfRange;
      if (failed(result)) return result;
      filter.*row.single = static_cast<float>(number);
      return kOk;
    }
    case Color: return readColor(value, filter.*row.word);
    case StrengthPercent:
    case Alpha: {
      int32_t stored = 0;
      if (const ZunResult result = readRange(row.kind, row.limit, value, stored); failed(result)) return result;
      if (row.kind == Alpha) {
        filter.*row.word = withAlpha(filter.*row.word, static_cast<uint32_t>(stored));
      } else {
        filter.*row.real = stored / kStrengthRecordFactor;
      }
      return kOk;
    }
    default: return readRange(row.kind, row.limit, value, filter.*row.integer);
  }
}

}  // namespace ruvi::filters
