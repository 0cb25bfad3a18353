// The wrappers of model resources: the modifier manager learns the kinds this folder serves, and the world hands
// each resource the wrapper of its kind, or its plain one when the kind has none.
#pragma once

namespace ruvi {

// Once for the whole module; later calls change nothing.
void InstallResourceWrappers();

}  // namespace ruvi
