// The wrapper classes of a world's shaders, materials and textures, for the world to hand out.
#pragma once

namespace ruvi {

// Fills the world's wrapper table for shaders, materials and textures; calling it again changes nothing.
void InstallShaderWrappers();

}  // namespace ruvi
