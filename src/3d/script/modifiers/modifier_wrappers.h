// The modifiers, parameter objects and modifier shaders that scripts add to models by name, and the motions their
// players play: their kinds join the modifier manager's rows, so that attaching can make them and the wrapper
// lookup finds their wrappers.
#pragma once

namespace ruvi {

void InstallModifierWrappers();

}  // namespace ruvi
