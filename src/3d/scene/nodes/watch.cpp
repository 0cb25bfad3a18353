#include "3d/scene/nodes/watch.h"

#include <unordered_map>

#include "3d/scene/nodes/node.h"

namespace ruvi {

namespace {
// For each watched object, its watchers with the number of pairs each has; a world of many nodes all watching one
// scene graph is told of its end in time linear in its nodes.
using Watchers = std::unordered_map<QLXNode*, uint32_t>;
// Never destroyed, so that nodes that outlive the program's statics can still go.
std::unordered_map<const void*, Watchers>& registry() {
  static auto* pairs = new std::unordered_map<const void*, Watchers>;
  return *pairs;
}
}  // namespace

void qlxWatch(QLXNode* watcher, const void* watched) { ++registry()[watched][watcher]; }

void qlxUnwatch(QLXNode* watcher, const void* watched) {
  auto& pairs = registry();
  const auto found = pairs.find(watched);
  if (found == pairs.end()) return;
  const auto pair = found->second.find(watcher);
  if (pair == found->second.end()) return;
  if (--pair->second == 0) found->second.erase(pair);
  if (found->second.empty()) pairs.erase(found);
}

void qlxNotifyDestroyed(const void* watched) {
  auto& pairs = registry();
  for (auto found = pairs.find(watched); found != pairs.end(); found = pairs.find(watched)) {
    const auto [watcher, count] = *found->second.begin();
    watcher->ObjectDestroyed(watched);
    // A watcher that did not let go would be told again and again: its pair goes here.
    found = pairs.find(watched);
    if (found == pairs.end()) break;
    const auto pair = found->second.find(watcher);
    if (pair != found->second.end() && pair->second == count) qlxUnwatch(watcher, watched);
  }
}

}  // namespace ruvi
