// Moves an operation that reads a stream on by what has arrived. Nothing here waits.
#pragma once

#include "net/netormel/operations.h"

namespace ruvi {

// How the transfer ended; nothing while it runs.
std::optional<ZunResult> net_CheckFinished(NetOperation& operation);
// Answers whether the operation has ended, with its result in place.
bool advanceTransfer(NetOperation& operation);
void net_ReadMimeAndDate(NetOperation& operation);

}  // namespace ruvi
