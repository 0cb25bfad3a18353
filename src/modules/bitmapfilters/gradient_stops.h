// The colour stops of the gradient filters: a script list of ColorRatio values, read into up to sixteen colour words
// and ratios, from which a table of 257 straight colours is interpolated.
#pragma once

#include <array>
#include <span>

#include "interfaces/host/callbacks.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/kit/module_object.h"
#include "interfaces/module/color_ratio.h"
#include "modules/bitmapfilters/raster_kit.h"
#include "platform/base/byte_writer.h"

namespace ruvi::filters {

class GradientStops {
 public:
  static constexpr size_t kMostStops = 16;
  static constexpr size_t kTableSize = 257;
  static constexpr size_t kRecordWords = 2 * kMostStops + 1;

  struct Stops {
    std::array<uint32_t, kMostStops> colors{};
    std::array<int32_t, kMostStops> ratios{};
    int32_t count = 0;
  };

  GradientStops(ModuleServices& services, IZunMmColor* colors) : services_(services), colors_(colors) {}

  // A new list holding the stops.
  ZunResult init(std::span<const ColorRatioRecord> stops);

  const ScriptValue& list() const { return list_; }
  // Keeps the list when its stops can be read; either way the owner is handed to its items.
  ZunResult setList(const ScriptValue& list);
  ZunResult setOwner(IZunMmMemberChanged* owner);
  ZunResult changeColorList(ZunMmCallInfo& call);

  // The held list into the stops; a failure keeps those read before it.
  ZunResult readList() { return readList(list_, stops_); }
  // The stops into the held list, which ends up with exactly that many items.
  ZunResult writeList() { return writeList(stops_); }
  void buildTable();
  Pixel color(size_t index) const { return table_[index]; }

  // The colours, the ratios and the count.
  void save(ByteWriter& out) const;
  void load(std::span<const uint32_t> words);

 private:
  ZunResult readList(const ScriptValue& list, Stops& stops);
  ZunResult writeList(const Stops& stops);
  ZunResult passOwner();

  ModuleServices& services_;
  IZunMmColor* colors_;  // checked by the filter's init
  Stops stops_;
  std::array<Pixel, kTableSize> table_{};
  ScriptValue list_;
  Ref<IZunMmMemberChanged> owner_;
};

}  // namespace ruvi::filters
