/*
 * Holds the two first-in, first-out queues between world-file blocks and scene objects. On
 * loading, blocks are queued as they arrive and later decoded into the scene graph by the derived
 * loader. On writing, a derived writer ends each block through finish, and the write manager then
 * draws the blocks out one by one. A loader refuses blocks until it has been given its services.
 */
#include "3d/worldfile/manager/loader.h"

#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/worldfile/manager/name_map.h"

namespace ruvi {

QLXRESULT CQLXLoaderBase::Initialize(QLXCoreServices* services) {
  if (!services) return qlx::kNullPointer;
  if (services_) return qlx::kWrongState;
  services_ = services;
  return qlx::kOk;
}

QLXRESULT CQLXLoaderBase::QueueBlock(QLXDataBlock* block) {
  if (!services_) return qlx::kNotInitialised;
  if (!block) return qlx::kNullPointer;
  queue_.emplace_back(block);
  return qlx::kOk;
}

QLXRESULT CQLXLoaderBase::Process() {
  if (!services_) return qlx::kNotInitialised;
  // A file that arrives a little at a time asks every loader at every step, most of them with nothing queued.
  if (queue_.empty()) return qlx::kOk;
  Ref<QLXSceneGraph> graph;
  if (const QLXRESULT found = services_->GetSceneGraph(&graph); qlxFailed(found)) return found;
  Ref<QLXNameConverter> names;
  services_->GetLanguageTools(&names);
  while (!queue_.empty()) {
    // The block leaves the queue only once decoded: after a failure it is still at the front, and
    // the next Process begins with it again.
    const Ref<QLXDataBlock> block = queue_.front();
    CQLXBitStream in;
    in.SetNameMap(names.get());
    in.SetDataBlock(block.get());
    if (const QLXRESULT decoded = decode(*block, in, *graph); qlxFailed(decoded)) return decoded;
    queue_.pop_front();
  }
  return qlx::kOk;
}

// Without a map or a table for the palette the name keeps its case; a table lower-cases it even
// when it needs no renaming.
QLXRESULT CQLXLoaderBase::mapName(uint32_t palette, std::string* name) const {
  if (!nameMap_) return qlx::kOk;
  CQLXNameMapTable* table = nameMap_->GetTable(palette);
  return table ? table->MapName(name) : qlx::kOk;
}

QLXRESULT CQLXWriterBase::Initialize(QLXCoreServices* services) {
  if (!services) return qlx::kNullPointer;
  if (services_) return qlx::kWrongState;
  services_ = services;
  return qlx::kOk;
}

QLXRESULT CQLXWriterBase::finish(CQLXBitStream& out, uint32_t type, uint32_t priority) {
  Ref<QLXDataBlock> block;
  if (const QLXRESULT made = out.GetDataBlock(&block); qlxFailed(made)) return made;
  block->SetBlockType(type);
  block->SetPriority(priority);
  blocks_.push_back(block);
  return qlx::kOk;
}

QLXRESULT CQLXWriterBase::GetNextBlock(Ref<QLXDataBlock>* out) {
  if (!out) return qlx::kNullPointer;
  *out = nullptr;
  if (blocks_.empty()) return qlx::kWriterComplete;
  *out = std::move(blocks_.front());
  blocks_.pop_front();
  // The last block comes together with kWriterComplete, so callers must take the block before they
  // look at the code: with two queued, the calls answer kOk, then kWriterComplete.
  return blocks_.empty() ? qlx::kWriterComplete : qlx::kOk;
}

QLXRESULT qlxFindOrAdd(QLXSceneGraph& graph, uint32_t palette, const std::string& name, uint32_t* id) {
  Ref<QLXPalette> entries;
  if (const QLXRESULT found = graph.GetPalette(palette, &entries); qlxFailed(found)) return found;
  if (qlxSucceeded(entries->Find(name, id))) return qlx::kOk;
  const QLXRESULT added = entries->Add(name, id);
  // Only the name is entered here; readEntry supplies the object while the entry has none.
  return qlxFailed(added) ? added : qlx::kOk;
}

}  // namespace ruvi
