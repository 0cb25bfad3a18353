// Models keep one shader per mesh of their resource. Switching a face of a box or a cap of a cylinder on or off
// adds or removes meshes in the middle of the resource's list, so each shader list is shifted to keep every
// remaining part with its shader, and a part that comes back shows the default shader.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/result.h"

namespace ruvi {

class QLXModifier;

// The parts of a shape in mesh order, whether each is on, and the part being switched. With both sides built, the
// back sides follow the front sides in the same order. Answers the mesh indexes that the switched part has while
// it is on; none when the shape is built with a facing above 2.
std::vector<uint32_t> SwitchedMeshIndexes(std::span<const bool> partsOn, uint32_t switched, uint32_t facing);

// One shader list after the switch: the old ids, the indexes from above, and the length of the first list.
// Switching off drops the ids at those indexes; switching on puts the default shader 0 there and pushes the rest
// down, dropping what goes past `length`. Ids past the end of the new sequence are kept as they were.
std::vector<uint32_t> RemapShaderIds(std::span<const uint32_t> old, std::span<const uint32_t> indexes, bool on,
                                     size_t length);

// Applies the switch to every shader list of the models that show the generator.
ZunResult RemapShaderLists(QLXModifier& generator, std::span<const bool> partsOn, uint32_t switched, bool on);

}  // namespace ruvi
