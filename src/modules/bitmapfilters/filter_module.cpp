/*
 * Describes the filter classes to the registry and to the module loader from one table,
 * kFilterClasses. registerFilters walks it to write a cache entry for each filter, and kClasses
 * walks it to collect the class rows, with the registrar's own row in front. A filter added to the
 * table therefore reaches both.
 */
#include "modules/bitmapfilters/filter_module.h"

#include <array>

#include "modules/bitmapfilters/filters.h"
#include "registry/qp_string.h"
#include "registry/reg_cache.h"

namespace ruvi {
namespace {

using namespace filters;

class CBitmapFilterRegister_IZunRegister final : public Component<IZunRegister> {
 public:
  static constexpr ZunID kClassId = ZunID("E4CF1FF3-29EB-462D-AD14-39B3A7133304");
};

struct FilterClass {
  std::string_view symbol;
  const ClassRow* row;
};

// In the order of their display names' numbers.
const std::array kFilterClasses = {
    FilterClass{"BlurFilter", &kBlurFilterRow},
    FilterClass{"DropShadowFilter", &kDropShadowFilterRow},
    FilterClass{"GlowFilter", &kGlowFilterRow},
    FilterClass{"BevelFilter", &kBevelFilterRow},
    FilterClass{"GradientGlowFilter", &kGradientGlowFilterRow},
    FilterClass{"GradientBevelFilter", &kGradientBevelFilterRow},
    FilterClass{"AdjustColorFilter", &kAdjustColorFilterRow},
    FilterClass{"ConvolutionMatrixFilter", &kConvolutionFilterRow},
    FilterClass{"DisplacementMapFilter", &kDisplacementMapFilterRow},
};

ZunResult registerFilters(RegCache& cache, IZunCallback&) {
  constexpr int64_t kTakesImages = 1;
  cache.AddEntry(CBitmapFilterRegister_IZunRegister::kClassId, IZunRegister::kId).Put(key::kSafeForQuellarin, true);
  for (size_t i = 0; i < kFilterClasses.size(); ++i) {
    // The position in the table picks the name: BlurFilter at index 0 takes string 1 and
    // DisplacementMapFilter at index 8 takes string 9. Reordering the table would give filters
    // each other's display names.
    const QPString displayName("FilterNames", static_cast<int32_t>(i + 1));
    cache.AddEntry(kFilterClasses[i].row->classId, IZunBitmapFilter::kId)
        .Put(key::kSymbolString, std::string(kFilterClasses[i].symbol))
        .Put(key::kDisplayNameString, displayName.text())
        .Put(key::kAssetCaps, kTakesImages)
        .Put(key::kSafeForQuellarin, true);
  }
  return kOk;
}

const std::array kClasses = [] {
  std::array<ClassRow, kFilterClasses.size() + 1> rows{classRow<CBitmapFilterRegister_IZunRegister>()};
  // Slot 0 already holds the registrar, so filter i goes to slot i + 1. Rows are copied by value,
  // so each must have its contents by the time this array is initialised.
  for (size_t i = 0; i < kFilterClasses.size(); ++i) rows[i + 1] = *kFilterClasses[i].row;
  return rows;
}();

}  // namespace

const ModuleRow kBitmapFilterModule = {"BitmapFilters", kClasses, &registerFilters};

}  // namespace ruvi
