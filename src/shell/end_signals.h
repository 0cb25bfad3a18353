// The signals by which a user or the system asks a program of ours to end: SIGTERM, SIGINT and SIGHUP end the run as
// the Escape key does, or stop an authoring script, so that the program closes its movie and removes what it keeps on
// disk; a second one ends the process at once.
#pragma once

namespace ruvi {

void shell_CatchEndSignals();
// Whether one of them has come since they were caught.
bool shell_EndSignalled();

}  // namespace ruvi
