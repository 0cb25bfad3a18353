// The module's conversion of a grey bump map image into a normal map image that normal-map shaders can sample.
#pragma once

#include "interfaces/module/script_object.h"
#include "platform/base/result.h"
#include "registry/callback.h"

namespace ruvi {

// (image, bumpiness): a new 32-bit image of the same size whose pixels hold, in memory order, the upward part of
// each normal, its slope across, its slope up, and full alpha; the height of a pixel is its first byte.
ZunResult BumpMapToNormalMap(IZunCallback& host, ValueSpan arguments, ScriptValue& result);

}  // namespace ruvi
