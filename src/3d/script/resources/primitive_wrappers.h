// The wrappers of the sphere, box, cylinder and plane resources: their sizes, angles, resolutions and face
// switches as script properties, one row of a table each.
#pragma once

namespace ruvi {

// Tells the modifier manager how the four primitives are made, recognised and wrapped.
void RegisterPrimitiveKinds();

}  // namespace ruvi
