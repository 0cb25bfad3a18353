#include "3d/scene/nodes/watch.h"

#include <utility>
#include <vector>

#include "3d/scene/nodes/node.h"

namespace ruvi {

namespace {
struct WatchPair {
  QLXNode* watcher;
  const void* watched;
};
std::vector<WatchPair>& registry() {
  static std::vector<WatchPair> pairs;
  return pairs;
}
}  // namespace

void qlxWatch(QLXNode* watcher, const void* watched) { registry().push_back({watcher, watched}); }

void qlxUnwatch(QLXNode* watcher, const void* watched) {
  auto& pairs = registry();
  for (size_t at = 0; at < pairs.size(); ++at) {
    if (pairs[at].watcher == watcher && pairs[at].watched == watched) {
      pairs[at] = pairs.back();
      pairs.pop_back();
      return;
    }
  }
}

void qlxNotifyDestroyed(const void* watched) {
  auto& pairs = registry();
  for (size_t at = 0; at < pairs.size();) {
    if (pairs[at].watched != watched) {
      ++at;
      continue;
    }
    const size_t before = pairs.size();
    QLXNode* watcher = pairs[at].watcher;
    watcher->ObjectDestroyed(watched);
    // A watcher that did not let go would be told again and again.
    if (pairs.size() == before && at < pairs.size() && pairs[at].watcher == watcher && pairs[at].watched == watched) {
      pairs[at] = pairs.back();
      pairs.pop_back();
    }
  }
}

}  // namespace ruvi
