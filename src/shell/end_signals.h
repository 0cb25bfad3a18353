// The signals by which a user or the system asks the player to end: SIGTERM, SIGINT and SIGHUP end the run as the
// Escape key does, so that it closes its movie and removes what it keeps on disk; a second one ends the process at
// once.
#pragma once

namespace ruvi {

void shell_CatchEndSignals();
// Whether one of them has come since they were caught.
bool shell_EndSignalled();

}  // namespace ruvi
