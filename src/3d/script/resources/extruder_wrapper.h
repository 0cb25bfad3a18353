// The wrapper of an extruder resource, whose geometry is outlines extruded into solids: scripts draw the outlines
// path by path or hand over a whole vertex list, and set how they are tessellated, extruded and bevelled.
#pragma once

namespace ruvi {

// Tells the modifier manager how extruders are made, recognised and wrapped.
void RegisterExtruderKind();

}  // namespace ruvi
