/*
 * Hands out ids by counting and recycling, and lets texture names come from the newest installed
 * source instead. Programs and program sets each have a counting manager of their own. The texture
 * manager looks at the shared source list at each GetId and ReleaseId, and falls back to its own
 * counter while that list is empty.
 */
#include "3d/render/layer/id_manager.h"

#include <algorithm>

namespace ruvi {

QLXRESULT CQLXRLObjectIdManager::GetId(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  if (freeIds_.empty()) {
    *out = nextId_++;
  } else {
    *out = freeIds_.front();
    freeIds_.pop_front();
  }
  return qlx::kOk;
}

QLXRESULT CQLXRLObjectIdManager::ReleaseId(uint32_t id) {
  // With 1, 2 and 3 given out, returning 2 queues it and returning 3 lowers the next id to 3, so
  // the following calls give 2, then 3. An id already queued is not queued twice, as two objects
  // would then get it.
  if (id + 1 == nextId_) {
    nextId_ = id;
  } else if (id != nextId_ && std::find(freeIds_.begin(), freeIds_.end(), id) == freeIds_.end()) {
    freeIds_.push_front(id);
  }
  return qlx::kOk;
}

QLXRESULT CQLXRLObjectIdManager::AddLayer(QLXRenderLayer* layer) {
  if (!layer) return qlx::kNullPointer;
  layers_.push_back(layer);
  return qlx::kOk;
}

QLXRESULT CQLXRLObjectIdManager::RemoveLayer(QLXRenderLayer* layer) {
  std::erase(layers_, layer);
  return qlx::kOk;
}

CQLXRLObjectIdManager& CQLXRLObjectIdManager::programIds() {
  static auto* const manager = new CQLXRLObjectIdManager;
  return *manager;
}

CQLXRLObjectIdManager& CQLXRLObjectIdManager::programSetIds() {
  static auto* const manager = new CQLXRLObjectIdManager;
  return *manager;
}

namespace {

CQLXTextureIdManager* theTextureIdManager = nullptr;

// Every live source, the newest last: when one goes, names come from the one before it, so that no id is counted
// while a context still makes names of its own, which two textures would then share.
std::vector<TextureNameSource*>& nameSources() {
  static auto* const sources = new std::vector<TextureNameSource*>;
  return *sources;
}

}  // namespace

Ref<QLXTextureIdManager> CQLXTextureIdManager::Get() {
  if (!theTextureIdManager) theTextureIdManager = new CQLXTextureIdManager;
  return Ref<QLXTextureIdManager>(theTextureIdManager);
}

CQLXTextureIdManager::~CQLXTextureIdManager() {
  // Without this the next Get would hand out a pointer to the destroyed manager instead of making
  // a new one.
  if (theTextureIdManager == this) theTextureIdManager = nullptr;
}

QLXRESULT CQLXTextureIdManager::GetId(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  if (nameSources().empty()) return counted_.GetId(out);
  *out = nameSources().back()->GenerateName();
  return qlx::kOk;
}

QLXRESULT CQLXTextureIdManager::ReleaseId(uint32_t id) {
  if (!nameSources().empty()) {
    nameSources().back()->DeleteName(id);
    return qlx::kOk;
  }
  return counted_.ReleaseId(id);
}

QLXRESULT CQLXTextureIdManager::AddLayer(QLXRenderLayer* layer) { return counted_.AddLayer(layer); }
QLXRESULT CQLXTextureIdManager::RemoveLayer(QLXRenderLayer* layer) { return counted_.RemoveLayer(layer); }

void CQLXTextureIdManager::SetNameSource(TextureNameSource* source) {
  // Removing first moves a source that is already listed to the newest place without listing it
  // twice. Null installs nothing.
  RemoveNameSource(source);
  if (source) nameSources().push_back(source);
}

void CQLXTextureIdManager::RemoveNameSource(TextureNameSource* source) { std::erase(nameSources(), source); }

}  // namespace ruvi
