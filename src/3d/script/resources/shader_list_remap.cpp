/*
 * Shifts the shader ids of models when a part of a primitive is switched on or off.
 * RemapShaderLists finds the facing and the palette of lists and has SwitchedMeshIndexes work out
 * once which meshes come or go. It then runs each readable list through RemapShaderIds and writes
 * the result back into its style.
 */
#include "3d/script/resources/shader_list_remap.h"

#include <algorithm>

#include "3d/geometry/primitives/primitive_generators.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/style.h"
#include "3d/scene/palette/palette.h"

namespace ruvi {
namespace {

constexpr uint32_t kBothSides = 2;

// The ids of a list up to its first entry that cannot be read.
std::vector<uint32_t> readIds(QLXStyle& style) {
  std::vector<uint32_t> ids;
  const uint32_t count = style.GetShaderCount();
  for (uint32_t index = 0; index < count; ++index) {
    uint32_t id = 0;
    if (qlxFailed(style.GetShaderId(index, &id))) break;
    ids.push_back(id);
  }
  return ids;
}

}  // namespace

std::vector<uint32_t> SwitchedMeshIndexes(std::span<const bool> partsOn, uint32_t switched, uint32_t facing) {
  const size_t parts = partsOn.size();
  const bool both = facing == kBothSides;
  // Positions run over the front sides and then the back sides, so part 1 of 3 sits at 1 and at 4.
  std::vector<bool> present(parts * 2), changed(parts * 2);
  for (size_t part = 0; part < parts; ++part) {
    if (!partsOn[part]) continue;
    present[part] = true;
    if (both) present[part + parts] = true;
  }
  if (facing <= kBothSides && switched < parts) {
    changed[switched] = true;
    if (both) changed[switched + parts] = true;
  }
  std::vector<uint32_t> indexes;
  uint32_t compacted = 0;
  for (size_t position = 0; position < parts * 2; ++position) {
    // A part that is off and not being switched has no mesh and takes no index. With parts off,
    // on, on, part 2 switched and facing 2, positions 1, 2, 4 and 5 count, and the answer is 1 and
    // 3.
    if (!present[position] && !changed[position]) continue;
    if (changed[position]) indexes.push_back(compacted);
    ++compacted;
  }
  return indexes;
}

std::vector<uint32_t> RemapShaderIds(std::span<const uint32_t> old, std::span<const uint32_t> indexes, bool on,
                                     size_t length) {
  const auto flagged = [&](size_t index) { return std::ranges::find(indexes, index) != indexes.end(); };
  std::vector<uint32_t> remapped;
  if (on) {
    // Ids 5, 6, 7 with index 1 flagged and a length of 3 become 5, 0, 6.
    for (size_t next = 0; next < old.size() && remapped.size() < length;) {
      if (flagged(remapped.size())) {
        remapped.push_back(0);
      } else {
        remapped.push_back(old[next++]);
      }
    }
  } else {
    for (size_t index = 0; index < old.size() && remapped.size() < length; ++index) {
      if (!flagged(index)) remapped.push_back(old[index]);
    }
  }
  // Ids 5, 6, 7 with index 1 switched off give 5, 7 and then the old id at the last place: 5, 7,
  // 7.
  for (size_t index = remapped.size(); index < std::min(length, old.size()); ++index) remapped.push_back(old[index]);
  return remapped;
}

ZunResult RemapShaderLists(QLXModifier& generator, std::span<const bool> partsOn, uint32_t switched, bool on) {
  const Ref<QLXModelData> data = generator.GetInput();
  const auto primitive = qlxQuery<QLXPrimitive>(&generator);
  Ref<QLXPalette> lists;
  if (!data || !primitive || qlxFailed(data->GetShaderListPalette(&lists)) || !lists) return kErrFailed;
  uint32_t facing = 0;
  if (qlxFailed(primitive->GetFacing(&facing))) return kErrFailed;
  const std::vector<uint32_t> indexes = SwitchedMeshIndexes(partsOn, switched, facing);

  uint32_t id = 0;
  size_t length = 0;
  bool first = true;
  for (QLXRESULT step = lists->First(&id); !qlxFailed(step) && step != qlx::kPaletteEnd; step = lists->Next(&id)) {
    Ref<QLXStyle> style;
    if (qlxFailed(lists->GetResourcePtr(id, &style)) || !style) continue;
    const std::vector<uint32_t> old = readIds(*style);
    // The first readable list sets the length for the rest; ids of a longer list past it are not
    // written and stay in the style.
    if (first) length = old.size(), first = false;
    const std::vector<uint32_t> remapped = RemapShaderIds(old, indexes, on, length);
    for (uint32_t index = 0; index < remapped.size(); ++index) style->SetShaderId(index, remapped[index]);
  }
  return kOk;
}

}  // namespace ruvi
