// The block reader over files laid out by hand from the format: framing and padding, the declared length, the
// magic, and a file that arrives a piece at a time.
#include <gtest/gtest.h>

#include <vector>

#include "3d/base/blocks/block_types.h"
#include "3d/worldfile/layout/block_reader.h"

namespace ruvi {
namespace {

void put32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(value >> shift));
}

// A header declaring `length` and a block of five payload bytes, padded to eight.
std::vector<uint8_t> smallFile(uint32_t length) {
  std::vector<uint8_t> bytes;
  put32(bytes, block::kFileHeader), put32(bytes, 8), put32(bytes, 17), put32(bytes, length);
  put32(bytes, block::kMaterial), put32(bytes, 5);
  for (uint8_t b : {1, 2, 3, 4, 5, 0, 0, 0}) bytes.push_back(b);
  put32(bytes, block::kLightResource), put32(bytes, 0);
  return bytes;
}

Ref<CQLXDataBlock> bufferOf(const std::vector<uint8_t>& bytes) {
  const auto block = makeRef<CQLXDataBlock>();
  block->Write(bytes.data(), 0, uint32_t(bytes.size()));
  return block;
}

TEST(BlockReader, ReadsFramedBlocksUpToTheDeclaredLength) {
  const auto bytes = smallFile(40);
  CQLXBlockReader reader;
  ASSERT_EQ(reader.Open(bufferOf(bytes).get()), qlx::kOk);
  Ref<QLXDataBlock> b;
  ASSERT_EQ(reader.ReadBlock(&b), qlx::kOk);
  uint32_t type = 0, size = 0;
  b->GetBlockType(&type), b->GetSize(&size);
  EXPECT_EQ(type, block::kFileHeader);
  EXPECT_EQ(size, 8u);
  ASSERT_EQ(reader.ReadBlock(&b), qlx::kOk);
  b->GetBlockType(&type), b->GetSize(&size);
  EXPECT_EQ(type, block::kMaterial);
  ASSERT_EQ(size, 5u);
  uint8_t* data = nullptr;
  b->GetPointer(&data);
  EXPECT_EQ(data[4], 5);
  ASSERT_EQ(reader.ReadBlock(&b), qlx::kOk);
  b->GetBlockType(&type);
  EXPECT_EQ(type, block::kLightResource);
  EXPECT_EQ(reader.ReadBlock(&b), qlx::kEndOfFileData);

  // A shorter declared length hides what lies beyond it, as in a file whose writer has not yet appended the rest.
  CQLXBlockReader shorter;
  shorter.Open(bufferOf(smallFile(16)).get());
  ASSERT_EQ(shorter.ReadBlock(&b), qlx::kOk);
  EXPECT_EQ(shorter.ReadBlock(&b), qlx::kEndOfFileData);
}

// The writer counts each block it appends in the declared length, so a block across it, a header that does not fit
// in it, or a file that ends before it, even in the padding of its last block, is damaged, not ended.
TEST(BlockReader, ABlockAcrossTheDeclaredLengthOrAFileShortOfItIsDamaged) {
  struct Case {
    uint32_t declared;
    size_t size;  // of the file, whose blocks end at 16, 32 (the material's padding from 29) and 40
    int wholeBlocks;
  };
  for (const Case c : {Case{24, 40, 1}, Case{12, 40, 0}, Case{0, 40, 0}, Case{40, 39, 2}, Case{40, 30, 2},
                       Case{32, 31, 2}, Case{44, 40, 3}}) {
    auto bytes = smallFile(c.declared);
    bytes.resize(c.size);
    CQLXBlockReader reader;
    reader.Open(bufferOf(bytes).get());
    Ref<QLXDataBlock> b;
    int whole = 0;
    QLXRESULT read = qlx::kOk;
    while ((read = reader.ReadBlock(&b)) == qlx::kOk) ++whole;
    EXPECT_EQ(whole, c.wholeBlocks) << c.declared << " " << c.size;
    // Bytes that a data block does not hold yet may still come; a load whose source has ended takes that as damage.
    EXPECT_TRUE(read == qlx::kBadFileData || read == qlx::kBytesNotYetAvailable) << c.declared << " " << c.size;
  }
}

TEST(BlockReader, RefusesAWrongMagicInAnyByte) {
  for (int i = 0; i < 4; ++i) {
    auto bytes = smallFile(40);
    bytes[i] ^= 0x20;
    CQLXBlockReader reader;
    EXPECT_EQ(reader.Open(bufferOf(bytes).get()), qlx::kBadFileData) << i;
    Ref<QLXDataBlock> b;
    EXPECT_EQ(reader.ReadBlock(&b), qlx::kNotInitialised);
  }
}

TEST(BlockReader, WaitsForAFileThatIsStillArriving) {
  const auto whole = smallFile(40);
  const auto arriving = makeRef<CQLXDataBlock>();
  CQLXBlockReader reader;
  EXPECT_EQ(reader.Open(arriving.get()), qlx::kBytesNotYetAvailable);
  std::vector<uint32_t> types;
  for (size_t have = 0; have <= whole.size(); ++have) {
    if (have > 0) arriving->Write(&whole[have - 1], have - 1, 1);
    Ref<QLXDataBlock> b;
    for (QLXRESULT read; (read = reader.ReadBlock(&b)) == qlx::kOk;) {
      uint32_t type = 0;
      b->GetBlockType(&type);
      types.push_back(type);
    }
  }
  EXPECT_EQ(types, (std::vector<uint32_t>{block::kFileHeader, block::kMaterial, block::kLightResource}));
}

TEST(BlockReader, AHugeDeclaredPayloadIsNotAllocatedBeforeItArrives) {
  std::vector<uint8_t> bytes;
  put32(bytes, block::kFileHeader), put32(bytes, 8), put32(bytes, 17), put32(bytes, 0xFFFFFFF0);
  put32(bytes, block::kMaterial), put32(bytes, 0xF0000000);
  CQLXBlockReader reader;
  reader.Open(bufferOf(bytes).get());
  Ref<QLXDataBlock> b;
  ASSERT_EQ(reader.ReadBlock(&b), qlx::kOk);
  EXPECT_EQ(reader.ReadBlock(&b), qlx::kBytesNotYetAvailable);
}

TEST(DataBlockQueue, HandsOutBlocksFirstInFirstOut) {
  CQLXDataBlockQueue queue;
  const auto a = makeRef<CQLXDataBlock>(), b = makeRef<CQLXDataBlock>();
  queue.AppendBlock(a.get());
  queue.AppendBlock(b.get());
  Ref<QLXDataBlock> out;
  ASSERT_EQ(queue.GetNextBlock(&out), qlx::kOk);
  EXPECT_EQ(out.get(), static_cast<QLXDataBlock*>(a.get()));
  Ref<QLXDataBlockQueue> copy;
  queue.Copy(&copy);
  ASSERT_EQ(queue.GetNextBlock(&out), qlx::kLastBlock);
  EXPECT_EQ(queue.GetNextBlock(&out), qlx::kQueueEmpty);
  EXPECT_FALSE(out);
  ASSERT_EQ(copy->GetNextBlock(&out), qlx::kLastBlock);
  EXPECT_EQ(out.get(), static_cast<QLXDataBlock*>(b.get()));

  CQLXDataBlock block;
  block.Write("0123456789abcdef", 0, 16);
  char four[4];
  EXPECT_EQ(block.Read(four, 12, 4), qlx::kOk);
  EXPECT_EQ(block.Read(four, 13, 4), qlx::kBytesNotYetAvailable);
  block.SetSize(4);
  block.SetSize(16);
  EXPECT_EQ(block.Read(four, 12, 4), qlx::kOk);
  EXPECT_EQ(four[0], 'c');
}

}  // namespace
}  // namespace ruvi
