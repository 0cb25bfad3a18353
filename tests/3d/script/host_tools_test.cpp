// The player's image and language tools as the engine uses them: texture images through world-file image blocks,
// and names of files written in another encoding.
#include <gtest/gtest.h>

#include "3d/base/blocks/bit_stream.h"
#include "3d/script/host/image_tools.h"
#include "3d/script/host/language_tools.h"

namespace ruvi {
namespace {

QLXImageDescription describe(uint32_t width, uint32_t height, uint8_t format, std::string name = "wood") {
  QLXImageDescription image;
  image.name = std::move(name);
  image.width = width;
  image.height = height;
  image.format = format;
  return image;
}

std::vector<Ref<QLXDataBlock>> blocksOf(const QLXImageDescription& image, const std::vector<uint8_t>& pixels,
                                        uint32_t priority = 256) {
  CQLXZunImageTools tools;
  auto queue = makeRef<CQLXDataBlockQueue>();
  EXPECT_EQ(tools.Compress(image, pixels.data(), priority, queue.get()), qlx::kOk);
  std::vector<Ref<QLXDataBlock>> blocks;
  for (Ref<QLXDataBlock> block; qlxSucceeded(queue->GetNextBlock(&block)) && block; block.reset()) {
    blocks.push_back(block);
  }
  return blocks;
}

QLXRESULT decode(const std::vector<Ref<QLXDataBlock>>& blocks, QLXImageDescription* image,
                 std::vector<uint8_t>* pixels) {
  auto queue = makeRef<CQLXDataBlockQueue>();
  for (const auto& block : blocks) queue->AppendBlock(block.get());
  return CQLXZunImageTools().Decompress(queue.get(), image, pixels);
}

std::vector<uint8_t> bytesOf(QLXDataBlock& block) {
  uint8_t* at = nullptr;
  uint32_t size = 0;
  block.GetPointer(&at);
  block.GetSize(&size);
  return {at, at + size};
}

// The continuation block holds its name, kind and size in n + 11 bytes, then the pixels as given.
TEST(ImageTools, WriteADeclarationAndTheRawPixels) {
  const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const auto blocks = blocksOf(describe(2, 2, 6), pixels, 300);
  ASSERT_EQ(blocks.size(), 2u);
  uint32_t type = 0;
  blocks[0]->GetBlockType(&type);
  EXPECT_EQ(type, kImageDeclarationBlock);
  EXPECT_EQ(blocks[0]->GetPriority(), 0u);
  blocks[1]->GetBlockType(&type);
  EXPECT_EQ(type, kImageContinuationBlock);
  EXPECT_EQ(blocks[1]->GetPriority(), 300u);
  const std::vector<uint8_t> data = bytesOf(*blocks[1]);
  ASSERT_EQ(data.size(), 4 + 11 + pixels.size());
  EXPECT_EQ(std::vector<uint8_t>(data.begin() + 15, data.end()), pixels);
  EXPECT_EQ(data[2], 'w');
  EXPECT_EQ(data[6], 4);  // raw three-byte pixels

  QLXImageDescription back;
  std::vector<uint8_t> decoded;
  ASSERT_EQ(decode(blocks, &back, &decoded), qlx::kOk);
  EXPECT_EQ(decoded, pixels);
  EXPECT_EQ(back.name, "wood");
  EXPECT_EQ(back.format, 6);
  EXPECT_EQ(back.byteCount, 12u);
}

TEST(ImageTools, ADeclarationAloneIsAPlaceholder) {
  const auto blocks = blocksOf(describe(2, 2, 3), std::vector<uint8_t>(12));
  QLXImageDescription image;
  std::vector<uint8_t> pixels;
  ASSERT_EQ(decode({blocks[0]}, &image, &pixels), qlx::kOk);
  // Its pixels are all alike: one of them stands for the image, whose size is the declared one.
  EXPECT_EQ(pixels, std::vector<uint8_t>(3, 0x75));
  EXPECT_TRUE(image.uniform);
  EXPECT_EQ(image.width, 2u);
  EXPECT_EQ(image.height, 2u);
  EXPECT_EQ(image.format, 3);

  // A declaration larger than any texture would have its whole size allocated for nothing: it is refused.
  CQLXZunImageTools tools;
  auto queue = makeRef<CQLXDataBlockQueue>();
  QLXImageDescription huge = describe(8193, 8192, 4);
  huge.byteCount = 1;  // too small for the pixels, so only the declaration is queued
  const std::vector<uint8_t> few(4);
  ASSERT_EQ(tools.Compress(huge, few.data(), 256, queue.get()), qlx::kBadArgument);
  EXPECT_EQ(tools.Decompress(queue.get(), &image, &pixels), qlx::kBadFileData);
  EXPECT_TRUE(pixels.empty());
}

// Colour and a separate alpha image make one image of four bytes a pixel; they must be of one size.
TEST(ImageTools, ColourAndAlphaMerge) {
  const auto colour = blocksOf(describe(2, 1, 6), {1, 2, 3, 4, 5, 6});
  const auto alpha = blocksOf(describe(2, 1, 1), {200, 100});
  QLXImageDescription image;
  std::vector<uint8_t> pixels;
  ASSERT_EQ(decode({colour[0], colour[1], alpha[1]}, &image, &pixels), qlx::kOk);
  EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 2, 3, 200, 4, 5, 6, 100}));
  EXPECT_EQ(image.format, 5);
  EXPECT_EQ(image.byteCount, 8u);

  const auto wider = blocksOf(describe(3, 1, 1), {1, 2, 3});
  EXPECT_EQ(decode({colour[0], colour[1], wider[1]}, &image, &pixels), qlx::kBadFileData);
  // A colour image with alpha of its own takes no other.
  const auto rgba = blocksOf(describe(2, 1, 4), {1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_EQ(decode({rgba[0], rgba[1], alpha[1]}, &image, &pixels), qlx::kOk);
  EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(ImageTools, RefusesWhatItCannotHold) {
  CQLXZunImageTools tools;
  auto queue = makeRef<CQLXDataBlockQueue>();
  const std::vector<uint8_t> pixels(16);
  // Format 2 holds no pixels: the declaration is queued, the data refused.
  EXPECT_EQ(tools.Compress(describe(2, 2, 2), pixels.data(), 256, queue.get()), qlx::kFailed);
  EXPECT_EQ(queue->remaining(), 1u);
  EXPECT_EQ(tools.Compress(describe(65536, 65536, 4), pixels.data(), 256, queue.get()), qlx::kBadArgument);
  EXPECT_EQ(tools.Compress(describe(2, 2, 4), nullptr, 256, queue.get()), qlx::kNullPointer);

  // A continuation block cut short of its pixels.
  auto blocks = blocksOf(describe(2, 2, 6), std::vector<uint8_t>(12, 9));
  blocks[1]->SetSize(4 + 11 + 11);
  QLXImageDescription image;
  std::vector<uint8_t> decoded;
  EXPECT_EQ(decode(blocks, &image, &decoded), qlx::kBadFileData);
  EXPECT_TRUE(decoded.empty());
  EXPECT_EQ(decode({}, &image, &decoded), qlx::kNullPointer);
  EXPECT_EQ(tools.Decompress(nullptr, &image, &decoded), qlx::kNullPointer);
}

// Names become the engine's UTF-8 as they are read: a Mac file's through Mac Roman's Windows bytes, a Windows file's
// from the code page of the language it declares, or the system's; a file of UTF-8 names keeps them. Before, the
// bytes stayed in the file's code page, so that a script could find no name with a letter beyond ASCII.
TEST(LanguageTools, NamesFromAFileBecomeUtf8) {
  const struct {
    QLXTextEncoding file;
    std::string read;
    std::string expected;
  } kCases[] = {
      {{textencoding::kMacRoman, 0}, "caf\x8E", "caf\xC3\xA9"},
      {{textencoding::kMacRoman, 0}, "\xDB\xF0\xA5", "\xC2\xA4\xC2\xAD\xE2\x80\xA2"},  // Windows' A4, AD and 95
      {{textencoding::kWindows, 0xFFFF}, "caf\xE9", "caf\xC3\xA9"},  // a file that declares no encoding
      {{textencoding::kUnicode, 0}, "caf\xC3\xA9", "caf\xC3\xA9"},
      {{textencoding::kWindows, 1041}, "\x93\xfa", "\xE6\x97\xA5"},                  // a Japanese file in Shift-JIS
      {{textencoding::kWindows, 1049}, "\xEC\xE8\xF0", "\xD0\xBC\xD0\xB8\xD1\x80"},  // a Russian one
  };
  for (const auto& [file, read, expected] : kCases) {
    CQLXZunLanguageTools tools;
    tools.SetFileEncoding(file.encoding, file.language);
    std::string name = read;
    EXPECT_EQ(tools.ConvertName(read, name), qlx::kOk);
    EXPECT_EQ(name, expected) << read;
  }
}

}  // namespace
}  // namespace ruvi
