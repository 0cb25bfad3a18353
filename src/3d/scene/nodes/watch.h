// Nodes watch objects that may go before them (a node its scene graph, a view the nodes it refers to): the
// destructor of a watched object tells every watcher, which then lets go of it.
#pragma once

namespace ruvi {

class QLXNode;

void qlxWatch(QLXNode* watcher, const void* watched);
// Forgets one pair; nothing when there is none.
void qlxUnwatch(QLXNode* watcher, const void* watched);
// Tells every watcher of `watched` that it is being destroyed (its ObjectDestroyed).
void qlxNotifyDestroyed(const void* watched);

}  // namespace ruvi
