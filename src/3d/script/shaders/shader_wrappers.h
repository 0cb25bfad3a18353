// The wrapper classes of a world's shaders and materials, for the world to hand out.
#pragma once

namespace ruvi {

// Fills the world's wrapper table for shaders and materials; calling it again changes nothing.
void InstallShaderWrappers();

}  // namespace ruvi
