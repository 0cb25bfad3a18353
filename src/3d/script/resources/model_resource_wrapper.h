// The wrapper of a model resource as it came from a world file: its level of detail through `lod`, and the bones
// of the skeleton that plays it.
#pragma once

namespace ruvi {

void RegisterModelResourceKind();

}  // namespace ruvi
