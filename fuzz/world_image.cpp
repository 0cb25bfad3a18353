// Any bytes as the image blocks of a world file's texture give an image whose pixels fill its size, or a clean
// failure; a declaration alone gives one pixel that stands for all of them. The input is a sequence of blocks, each a
// 16-bit big-endian length and its bytes: the first is the declaration, the rest continue it.
#include <cstdlib>

#include "3d/base/blocks/data_block.h"
#include "3d/script/host/image_tools.h"
#include "support/world_member.h"

using namespace ruvi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWorldMember& member = FuzzWorldMember::shared();
  const auto queue = makeRef<CQLXDataBlockQueue>();
  for (size_t at = 0, index = 0; at + 2 <= size; ++index) {
    const size_t length = std::min<size_t>(size_t{data[at]} << 8 | data[at + 1], size - at - 2);
    at += 2;
    const auto block = makeRef<CQLXDataBlock>();
    block->SetBlockType(index == 0 ? kImageDeclarationBlock : kImageContinuationBlock);
    if (length && qlxFailed(block->Write(data + at, 0, static_cast<uint32_t>(length)))) std::abort();
    queue->AppendBlock(block.get());
    at += length;
  }
  QLXImageDescription image;
  std::vector<uint8_t> pixels;
  if (qlxFailed(CQLXZunImageTools(&member.asset().callback()).Decompress(queue.get(), &image, &pixels))) return 0;
  const uint64_t pixelCount = image.uniform ? 1 : uint64_t{image.width} * image.height;
  const uint64_t expected = pixelCount * qlxBytesPerPixel(image.format);
  if (pixels.size() < expected) std::abort();
  return 0;
}
