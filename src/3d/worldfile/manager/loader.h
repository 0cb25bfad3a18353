// The block loaders and writers that the load and write managers drive, one of each per kind of scene object.
// A loader queues the blocks that the load manager hands it and decodes them when asked; a writer encodes palette
// entries into blocks and hands them out one at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "3d/base/blocks/bit_stream.h"
#include "3d/base/blocks/data_block.h"
#include "3d/base/result.h"
#include "3d/base/unknown.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/worldfile/manager/name_map.h"

namespace ruvi {

class QLXSceneGraph;

class QLXLoader : public virtual QLXUnknown {
 public:
  virtual QLXRESULT Initialize(QLXCoreServices* services) = 0;
  virtual QLXRESULT QueueBlock(QLXDataBlock* block) = 0;
  // Decodes every queued block; kMoreWork while a loader that slices its work has some left.
  virtual QLXRESULT Process() = 0;
  // Whether Process may find work at a step that brought the loader no block (a stream to go on with, blocks that
  // wait for others); a loader that only decodes its queue is asked only after it has been handed a block.
  virtual bool WorksBetweenBlocks() const { return false; }
  // The renamings of the load under way, or none.
  virtual void SetNameMap(CQLXNameMap* map) = 0;
};

class QLXWriter : public virtual QLXUnknown {
 public:
  virtual QLXRESULT Initialize(QLXCoreServices* services) = 0;
  virtual QLXRESULT Encode(QLXUnknown* object, const std::string& name) = 0;
  // The next block written; kWriterComplete with the last one, or with none.
  virtual QLXRESULT GetNextBlock(Ref<QLXDataBlock>* out) = 0;
};

// What the loaders of one kind share: the services, the queue of blocks, a bit stream for each block over the
// services' language tools, and the renaming of names read.
class CQLXLoaderBase : public QLXLoader {
 public:
  QLXRESULT Initialize(QLXCoreServices* services) override;
  QLXRESULT QueueBlock(QLXDataBlock* block) override;
  QLXRESULT Process() override;
  void SetNameMap(CQLXNameMap* map) override { nameMap_ = map; }

 protected:
  // Decodes one block from its bit stream.
  virtual QLXRESULT decode(QLXDataBlock& block, CQLXBitStream& in, QLXSceneGraph& graph) = 0;
  // A name read from the file, renamed through the table of its palette while a merging load runs.
  QLXRESULT mapName(uint32_t palette, std::string* name) const;
  // Reads the name that begins a block and answers the object of that palette entry, found there or made as a new
  // `Made`, attached to the world and stored under the name, for the block to fill.
  template <class Interface, class Made>
  QLXRESULT readEntry(CQLXBitStream& in, QLXSceneGraph& graph, uint32_t palette, Ref<Interface>* out) const;
  QLXCoreServices* services() const { return services_.get(); }

 private:
  Ref<QLXCoreServices> services_;
  std::deque<Ref<QLXDataBlock>> queue_;
  Ref<CQLXNameMap> nameMap_;
};

class CQLXWriterBase : public QLXWriter {
 public:
  QLXRESULT Initialize(QLXCoreServices* services) override;
  QLXRESULT GetNextBlock(Ref<QLXDataBlock>* out) override;

 protected:
  // Ends a block written through `out` and queues it with that type and priority.
  QLXRESULT finish(CQLXBitStream& out, uint32_t type, uint32_t priority);
  QLXCoreServices* services() const { return services_.get(); }

 private:
  Ref<QLXCoreServices> services_;
  std::deque<Ref<QLXDataBlock>> blocks_;
};

// A palette entry found by its name, or made and stored there when the palette has none: the object that a block
// fills, also when it arrives after another block that named it.
QLXRESULT qlxFindOrAdd(QLXSceneGraph& graph, uint32_t palette, const std::string& name, uint32_t* id);

template <class Interface, class Made>
QLXRESULT CQLXLoaderBase::readEntry(CQLXBitStream& in, QLXSceneGraph& graph, uint32_t palette,
                                    Ref<Interface>* out) const {
  std::string name;
  if (const QLXRESULT read = in.ReadString(&name); qlxFailed(read)) return read;
  if (const QLXRESULT mapped = mapName(palette, &name); qlxFailed(mapped)) return mapped;
  uint32_t id = 0;
  if (const QLXRESULT found = qlxFindOrAdd(graph, palette, name, &id); qlxFailed(found)) return found;
  Ref<QLXPalette> entries;
  graph.GetPalette(palette, &entries);
  entries->GetResourcePtr(id, out);
  if (*out) return qlx::kOk;
  const auto made = makeRef<Made>();
  made->SetSceneGraph(&graph);
  QLXMarker* marker = static_cast<Interface*>(made.get());
  const QLXRESULT stored = id == 0 ? entries->SetDefaultResourcePtr(marker) : entries->SetResourcePtr(id, marker);
  if (qlxFailed(stored)) return stored;
  *out = made.get();
  return qlx::kOk;
}

}  // namespace ruvi
