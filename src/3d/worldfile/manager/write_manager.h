// Writes the marked objects of a world as a world file into a write buffer: one writer per kind of object
// encodes palette entries into blocks, a priority queue orders them, and a block writer frames them after the
// header.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "3d/base/blocks/data_block.h"
#include "3d/worldfile/blocks/node_blocks.h"
#include "3d/worldfile/manager/loader.h"

namespace ruvi {

class QLXCoreServices;
class CQLXBlockPriorityQueue;

enum class QLXWriterKind : uint32_t { Motion, Light, Material, Misc, Model, Node, Shader, Texture };
inline constexpr size_t kQlxWriterKinds = 8;

// The writer of a kind, or null for a kind whose blocks are not written yet.
Ref<QLXWriter> qlxMakeWriter(QLXWriterKind kind);

// Which palettes `Write` saves.
namespace savepalette {
inline constexpr uint32_t kMotions = 0x01;
inline constexpr uint32_t kModelResources = 0x02;
inline constexpr uint32_t kLightResources = 0x04;
inline constexpr uint32_t kMaterials = 0x08;
inline constexpr uint32_t kNodes = 0x10;
inline constexpr uint32_t kShaders = 0x20;
inline constexpr uint32_t kTextures = 0x40;
inline constexpr uint32_t kAll = 0xFFFF;
}  // namespace savepalette

// The mode that writes default entries too and keeps the blocks for a later reload.
inline constexpr uint32_t kQlxWriteEverything = 4;

// The writers that `SetQualityFactor` reaches, and the quality that a 3D member saves its worlds at: the best, at which
// a saved mesh or motion comes back as it was to a few millionths of its size.
namespace savequality {
inline constexpr uint32_t kMotions = 0x01;
inline constexpr uint32_t kModels = 0x02;
inline constexpr uint32_t kAllWriters = 0xFFFF;
inline constexpr uint32_t kBest = 1000;
}  // namespace savequality

// Passes a quality factor (0 to 1000) to the writers that quantise.
class QLXQualityFactor : public virtual QLXUnknown {
 public:
  virtual void SetQualityFactor(uint32_t quality) = 0;
};

class CQLXWriteManager final : public QLXUnknown {
 public:
  QLXRESULT Initialize(QLXCoreServices* services);
  QLXRESULT Write(QLXWriteBuffer* buffer, uint32_t palettes);
  // Flag 1 gives the value to the motion writer, flag 2 to the model writer.
  QLXRESULT SetQualityFactor(uint32_t value, uint32_t flags);
  void SetWriteMode(uint32_t mode) { mode_ = mode; }
  void SetKeepBlocks(bool keep) { keep_ = keep; }
  // Writes every entry of the palettes whether it carries the current mark or not, as a whole save would once it
  // has marked them all, leaving the marks as they were.
  void SetWriteUnmarked(bool all) { unmarked_ = all; }
  // Writes a copy of what the world has marked: a model resource takes the shader lists of its marked models only,
  // not those of every model that shares it.
  void SetCopyOfMarked(bool copy);
  // Leaves the world's meshes and motions as they are, where a save puts back into them the values that a reader of
  // the file will have: for a digest or a copy of the world, which no author saved.
  void SetKeepWorld(bool keep);
  // Where the nodes' blocks take their user property text from, when not from the nodes' own lists.
  void SetUserPropertySource(QLXUserPropertySource source);
  // The objects that its writes left out because no block can carry them, each described for the author.
  std::vector<std::string> LeftOut() const;

 private:
  QLXRESULT writePalette(QLXSceneGraph& graph, uint32_t palette, QLXWriterKind kind);
  void noteMixersLeftOut(QLXSceneGraph& graph);
  // The text encoding's block, then every writer's blocks in the order the file keeps them.
  QLXRESULT queueBlocks(CQLXBlockPriorityQueue& queue) const;
  QLXWriter* writer(QLXWriterKind kind) const { return writers_[size_t(kind)].get(); }

  Ref<QLXCoreServices> services_;
  std::array<Ref<QLXWriter>, kQlxWriterKinds> writers_;
  uint32_t mode_ = 0;
  bool keep_ = true;
  bool unmarked_ = false;
  std::vector<std::string> mixersLeftOut_;
};

}  // namespace ruvi
