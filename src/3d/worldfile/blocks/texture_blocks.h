// Textures in world files: a declaration and image data, which the texture's own image source writes and reads,
// and an options block of the texture's filtering and format settings. The loader makes sure each texture is in
// the texture palette under its final name, puts that name into the image blocks, hands them to the texture's
// decoder and applies the options once every image block of the call is in.
#pragma once

#include <vector>

#include "3d/render/textures/compressed_source.h"
#include "3d/worldfile/manager/loader.h"

namespace ruvi {

class CQLXTextureLoader final : public CQLXLoaderBase {
 public:
  QLXRESULT QueueBlock(QLXDataBlock* block) override;
  QLXRESULT Process() override;

 protected:
  QLXRESULT decode(QLXDataBlock& block, CQLXBitStream& in, QLXSceneGraph& graph) override;

 private:
  QLXRESULT decodeImage(QLXDataBlock& block, CQLXBitStream& in, QLXSceneGraph& graph);
  QLXRESULT decodeOptions(CQLXBitStream& in, QLXSceneGraph& graph);
  // The texture of that name, made and stored when the palette has none yet.
  QLXRESULT textureNamed(QLXSceneGraph& graph, const std::string& name, Ref<QLXTextureObject>* out);

  std::deque<Ref<QLXDataBlock>> images_;
  std::deque<Ref<QLXDataBlock>> options_;
};

class CQLXWriterTexture final : public CQLXWriterBase {
 public:
  // Prepares the blocks of each image that writes blocks, and writes the options block.
  QLXRESULT Encode(QLXUnknown* object, const std::string& name) override;
  // The image blocks, a block of each texture in turn; kWriterComplete when none is left.
  QLXRESULT GetNextBlock(Ref<QLXDataBlock>* out) override;
  // The options blocks, through the writer's own queue.
  QLXRESULT GetNextOptionBlock(Ref<QLXDataBlock>* out) { return CQLXWriterBase::GetNextBlock(out); }
  // The options block alone, for a texture whose images cannot be written.
  QLXRESULT EncodeOptions(QLXTextureObject& texture, const std::string& name);
  // What of the textures written no block carries, each described for the author: a render target's frames are
  // drawn where the world plays, so the file keeps the texture without them, and a cube map's faces come back as
  // one picture.
  const std::vector<std::string>& LeftOut() const { return leftOut_; }

 private:
  struct Pending {
    std::string name;
    Ref<QLXEncoder> source;
  };
  std::vector<Pending> pending_;
  size_t turn_ = 0;
  std::vector<std::string> leftOut_;
};

}  // namespace ruvi
