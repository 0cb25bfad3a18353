/*
 * Answers marker queries from the labels of the movie on the environment's current stage, looked
 * up anew on each call; the property list alone uses a table its caller passes.
 */
#include "player/facade/frame_labels.h"

#include <algorithm>

#include "script/collections/prop_list.h"
#include "script/trace/upcalls.h"

namespace ruvi {
namespace {

std::span<const Marker> markersOf(VmContext& vm) {
  // Without an environment the callers see no markers.
  return envOf(vm) ? envOf(vm)->stage().movie->labels : std::span<const Marker>();
}

// What follows it is a comment.
std::string firstLine(const Marker& marker) { return marker.text.substr(0, marker.text.find('\r')); }

}  // namespace

int plr_FrameOfMarker(VmContext& vm, int64_t offset) {
  const auto markers = markersOf(vm);
  if (markers.empty()) return 1;
  // Counts the markers at or before the current frame, so the labels must be in ascending frame
  // order.
  const int64_t passed = std::ranges::upper_bound(markers, plr_CurrentFrame(vm), {}, &Marker::number) - markers.begin();
  const int64_t count = std::ssize(markers);
  // The inner clamp keeps a huge offset from overflowing the sum. With markers at 5, 10 and 20 and
  // the playhead at 12, `passed` is 2: offset 0 gives 10, 1 gives 20, -9 gives 5.
  return markers[std::clamp<int64_t>(passed + std::clamp(offset, -count, count), 1, count) - 1].number;
}

std::string plr_GetLabelList(VmContext& vm) {
  std::string list;
  for (const Marker& marker : markersOf(vm)) list += firstLine(marker) + '\r';
  return list;
}

ScriptValue plr_GetMarkerList(VmContext& vm, const MarkerTable& table) {
  std::vector<PropPair> pairs;
  for (const Marker& marker : table) {
    // Keeps the whole text, comment lines included.
    if (marker.number > 0) pairs.push_back({marker.number, marker.text});
  }
  return val_NewPropList(vm, std::move(pairs));
}

std::optional<std::string> plr_GetFrameLabel(VmContext& vm) {
  const auto markers = markersOf(vm);
  const auto found = std::ranges::find(markers, plr_CurrentFrame(vm), &Marker::number);
  return found == markers.end() ? std::nullopt : std::optional(firstLine(*found));
}

}  // namespace ruvi
