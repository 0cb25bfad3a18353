// The records in which media travels between modules and the player.
#pragma once

#include "interfaces/host/media.h"

namespace ruvi {

// Drops the data, unless its format is not one of the player's own.
ZunResult host_ReleaseMediaData(MediaInfo& media);

// SetMedia, and then that.
ZunResult attachMedia(IZunMmMediaOwner& owner, MediaInfo& media);

}  // namespace ruvi
