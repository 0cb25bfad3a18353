// Colours through the palette of the calling movie's stage. Without one both answer kErrInternal.
#pragma once

#include "interfaces/records.h"
#include "platform/base/result.h"

namespace ruvi {

ZunResult stageIndexOfColor(RgbTriple color, uint8_t& index);
ZunResult stageColorOfIndex(int32_t index, RgbTriple& color);

}  // namespace ruvi
