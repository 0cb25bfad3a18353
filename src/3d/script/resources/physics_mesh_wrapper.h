// The wrapper of a physics mesh, the collision geometry that world files bring: scripts see its name, type and
// whether the meshes are convex or concave.
#pragma once

namespace ruvi {

// Tells the modifier manager how physics meshes are made, recognised and wrapped.
void RegisterPhysicsMeshKind();

}  // namespace ruvi
