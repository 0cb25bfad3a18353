// Which render vertices were made from each vertex of an authored mesh: per author vertex a list of (mesh, render
// vertex) pairs. A group holds one map per author mesh; welding a compiled mesh group by author vertex reads them.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/base/result.h"

namespace ruvi {

struct QLXVertexMapEntry {
  uint32_t mesh = 0;
  uint32_t vertex = 0;
  friend bool operator==(const QLXVertexMapEntry&, const QLXVertexMapEntry&) = default;
};

class QLXVertexMap {
 public:
  static constexpr uint32_t kMaxCount = (1u << 29) - 1;

  // `count` author vertices with no entries; kOutOfMemory for too many.
  QLXRESULT Allocate(uint32_t count);
  // Makes room for `count` entries of author vertex `author`, dropping those it had.
  QLXRESULT AllocateEntries(uint32_t author, uint32_t count);
  // Appends a pair to the author vertex's entries; kOutOfRange without reserved room or for an unknown vertex.
  QLXRESULT AddEntry(uint32_t author, uint32_t mesh, uint32_t vertex);

  uint32_t GetNumAuthorVertices() const { return uint32_t(entries_.size()); }
  uint32_t GetNumEntries(uint32_t author) const { return author < counts_.size() ? counts_[author] : 0; }
  // The entries filled so far; empty for an unknown vertex.
  const QLXVertexMapEntry* GetEntries(uint32_t author) const;

 private:
  std::vector<uint32_t> counts_;
  std::vector<std::vector<QLXVertexMapEntry>> entries_;
};

class QLXVertexMapGroup {
 public:
  // The largest count whose array of maps fits a 32-bit size.
  static constexpr uint32_t kMaxCount = 178956970;

  QLXRESULT Allocate(uint32_t count);
  uint32_t GetNumMaps() const { return uint32_t(maps_.size()); }
  QLXVertexMap* GetMap(uint32_t i) { return i < maps_.size() ? &maps_[i] : nullptr; }
  const QLXVertexMap* GetMap(uint32_t i) const { return i < maps_.size() ? &maps_[i] : nullptr; }

 private:
  std::vector<QLXVertexMap> maps_;
};

}  // namespace ruvi
