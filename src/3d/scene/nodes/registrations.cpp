// The scheduler registrations that were made on a node's behalf, which go with the node.
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/nodes/node.h"
#include "3d/scene/schedule/scheduler.h"

namespace ruvi {

namespace {
// The scheduler is reached through the graph's core services, so the caller must have checked that
// `graph` is not null.
QLXRESULT schedulerOf(QLXSceneGraph* graph, Ref<QLXScheduler>* out) {
  Ref<QLXCoreServices> services;
  if (const QLXRESULT result = graph->GetCoreServices(&services); qlxFailed(result)) return result;
  return services->GetScheduler(out);
}
}  // namespace

void CQLXNode::AddRegistration(uint32_t id, uint32_t key) { registrations_.push_back({id, key}); }

QLXRESULT CQLXNode::RemoveRegistrations(uint32_t key) {
  // With no graph the entries stay listed and the call still succeeds.
  if (registrations_.empty() || !sceneGraph()) return qlx::kOk;
  Ref<QLXScheduler> scheduler;
  if (const QLXRESULT result = schedulerOf(sceneGraph(), &scheduler); qlxFailed(result)) return result;
  for (auto at = registrations_.begin(); at != registrations_.end();) {
    if (at->key != key) {
      ++at;
      continue;
    }
    // A refusal ends the walk with this entry and the later ones still listed; matching ones
    // before it are already gone.
    if (const QLXRESULT result = scheduler->Unregister(at->id); qlxFailed(result)) return result;
    at = registrations_.erase(at);
  }
  return qlx::kOk;
}

QLXRESULT CQLXNode::RemoveAllRegistrations() {
  if (registrations_.empty()) return qlx::kOk;
  if (!sceneGraph()) {
    registrations_.clear();
    return qlx::kOk;
  }
  Ref<QLXScheduler> scheduler;
  if (const QLXRESULT result = schedulerOf(sceneGraph(), &scheduler); qlxFailed(result)) return result;
  QLXRESULT result = qlx::kOk;
  // A failure doesn't stop the walk as it does in RemoveRegistrations; the result is that of the
  // last entry, and the list is emptied whatever it was.
  for (const Registration& registration : registrations_) result = scheduler->Unregister(registration.id);
  registrations_.clear();
  return result;
}

}  // namespace ruvi
