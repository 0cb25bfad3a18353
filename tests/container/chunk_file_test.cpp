/*
 * Checks how chunk files in each container form are opened, read, edited and saved, and how bad,
 * partly arrived or unwritable files are answered. Most tests build an image with sampleFile, open
 * it through an ArrivingFile and fetch chunks by code and owner with child. The fixture keeps the
 * codec modules registered during each test. The last tests hand data straight to decompressChunk,
 * which replaces it in place.
 */
#include "container/chunk_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "container/chunk_cursor.h"
#include "container/codecs/codec_modules.h"
#include "container/decompressors.h"
#include "interfaces/decompress.h"
#include "platform/resources/resources.h"
#include "registry/registry.h"
#include "support/arriving_file.h"
#include "support/movie_builder.h"
#include "support/temp_folder.h"

namespace ruvi {
namespace {

constexpr FourCC kData = fourCC("DATA");
constexpr FourCC kOdd = fourCC("ODD ");
constexpr int32_t kMember = 5;
constexpr const ModuleRow* kCodecs[] = {&kZlibCodecModule, &kNullCodecModule};

// The seed is fixed, so a test can call this again to get the bytes it expects. Unsigned overflow
// wraps, and the shift keeps the top four bits, so every byte is 0 to 15: the first is 1015568748
// >> 28 = 3.
Bytes noise(size_t length) {
  Bytes bytes(length);
  uint32_t state = 1;
  for (uint8_t& byte : bytes) byte = (state = state * 1664525 + 1013904223) >> 28;
  return bytes;
}

Bytes sampleFile(FileForm form, uint32_t version = kCurrentFileVersion) {
  ContainerBuilder file;
  file.add(kData, noise(40000), kMember);
  // Three bytes is an odd length, so this chunk does not end on an even offset by itself.
  file.add(kOdd, {1, 2, 3}, kFileOwner);
  file.add(kConfigChunk, writeMovieConfig({}), kFileOwner);
  return file.build(form, version);
}

ChunkError open(Bytes bytes, Ref<ChunkFile>& file) { return rif_OpenChunkFile(makeRef<ArrivingFile>(bytes), file); }

// A chunk that cannot be read gives empty bytes, the same as a chunk of length zero.
Bytes child(ChunkFile& file, FourCC code, int32_t owner) {
  const Ref<MemHandle> data = rif_ReadChunk(file, rif_FindChildChunk(file, code, owner));
  return data ? data->bytes() : Bytes();
}

class ChunkFileTest : public testing::Test {
  RegistryScope registry_{kCodecs};
};

TEST_F(ChunkFileTest, ReadsAFileLaidOutByHand) {
  // The length is passed because the literal contains zero bytes; a string_view made from the
  // literal alone would end at the first of them.
  const std::string_view bytes(
      "RIFX\0\0\0\x82MV93imap\0\0\0\x08\0\0\0\x1c\0\0\x07\x9f"
      "mmap\0\0\0\x40\0\0\0\x05RIFX\0\0\0\x82\0\0\0\0imap\0\0\0\x08\0\0\0\x0cmmap\0\0\0\x40\0\0\0\x1c"
      "KEY*\0\0\0\x10\0\0\0\x64"
      "DATA\0\0\0\x05\0\0\0\x7c"
      "KEY*\0\0\0\x10\0\0\0\x01\0\0\x04\0DATA\0\0\0\x04"
      "DATA\0\0\0\x05hello\0",
      138);
  Ref<ChunkFile> file;
  ASSERT_EQ(open({bytes.begin(), bytes.end()}, file), ChunkError::None);
  EXPECT_EQ(asText(child(*file, kData, kFileOwner)), "hello");
  EXPECT_EQ(mov_ContainerFileSize(file.get()), 138u);
}

TEST_F(ChunkFileTest, EveryFormSavesAsTheSamePlainFile) {
  const TempFolder folder;
  std::vector<Bytes> saved;
  for (const FileForm form : kAllFileForms) {
    Ref<ChunkFile> file;
    ASSERT_EQ(open(sampleFile(form), file), ChunkError::None);
    EXPECT_EQ(rif_IsByteSwapped(*file), form == FileForm::LittleEndian || form == FileForm::LittleEndianCompressed);
    EXPECT_EQ(child(*file, kData, kMember), noise(40000));
    ASSERT_EQ(rif_RemoveChildChunk(*file, kConfigChunk, kFileOwner), ChunkError::None);
    // In a plain file the removed chunk leaves a gap that counts as free space, 100 bytes here; a
    // compressed file reports none.
    EXPECT_EQ(mov_ContainerFreeSize(file.get()), isCompressed(form) ? 0u : 100u);
    // The code is already in use under another owner, so both chunks must be kept apart by owner
    // alone, which the end of the test checks.
    addChildChunk(*file, kOdd, kMember, {9});

    ASSERT_EQ(rif_SaveChunkFile(*file, folder / "saved"), ChunkError::None);
    // The file object stays usable after saving itself.
    EXPECT_EQ(child(*file, kData, kMember), noise(40000));
    saved.push_back(toBytes(folder.read("saved")));
  }
  EXPECT_TRUE(saved[0] == saved[1] && saved[0] == saved[2]);
  Ref<ChunkFile> file;
  // Opening one saved file is enough, as all of them were just found equal byte for byte.
  ASSERT_EQ(open(saved[0], file), ChunkError::None);
  EXPECT_EQ(child(*file, kOdd, kFileOwner), Bytes({1, 2, 3}));
  EXPECT_EQ(child(*file, kOdd, kMember), Bytes({9}));
  EXPECT_EQ(rif_FindChunk(*file, kConfigChunk), kNoChunk);
}

TEST_F(ChunkFileTest, RefusesBadFiles) {
  // Changes a single byte of a good file, so each case fails for one reason.
  const auto patched = [](FileForm form, size_t offset, uint8_t byte) {
    Bytes bytes = sampleFile(form);
    bytes[offset] = byte;
    return bytes;
  };
  // One missing byte is damage here and not StillArriving, because the file is presented as
  // complete.
  Bytes cut = sampleFile(FileForm::BigEndian);
  cut.pop_back();
  const std::pair<Bytes, ChunkError> cases[] = {
      {{}, ChunkError::NotAContainer},
      {noise(500), ChunkError::NotAContainer},
      {patched(FileForm::BigEndian, 8, 'W'), ChunkError::NotAContainer},
      {cut, ChunkError::Damaged},
      {patched(FileForm::BigEndian, 20, 0x7F), ChunkError::Damaged},       // where the map is
      {patched(FileForm::BigEndian, 36, 0x7F), ChunkError::BadMap},        // its count
      {patched(FileForm::Compressed, 44, 0), ChunkError::NoDecompressor},  // a format id
      {sampleFile(FileForm::LittleEndian, kCurrentFileVersion + 1), ChunkError::NewerVersion},
  };
  for (const auto& [bytes, error] : cases) {
    Ref<ChunkFile> file;
    EXPECT_EQ(open(bytes, file), error);
  }
}

TEST_F(ChunkFileTest, OpensBeforeTheMediaHasArrived) {
  for (const FileForm form : kAllFileForms) {
    const auto access = makeRef<ArrivingFile>(sampleFile(form), 0);
    Ref<ChunkFile> file;
    while (rif_OpenChunkFile(access, file) == ChunkError::StillArriving) access->receive(50);
    ASSERT_TRUE(file && rif_IsStreaming(*file) && structureArrived(*file));
    // The structure is there but the data is not: the read gives null and leaves its reason on the
    // file.
    EXPECT_FALSE(rif_ReadChunk(*file, rif_FindChildChunk(*file, kData, kMember)));
    EXPECT_EQ(rif_GetError(*file), ChunkError::StillArriving);
    // More than the whole sample, so everything is there and the same read now succeeds on the
    // same file.
    access->receive(100000);
    EXPECT_EQ(child(*file, kData, kMember), noise(40000));
  }
}

TEST_F(ChunkFileTest, BytesThatLandWhileTheReaderLooksAreRead) {
  const auto access = makeRef<ArrivingFile>(sampleFile(FileForm::BigEndian), 0);
  access->landWhenAsked();
  Ref<ChunkFile> file;
  // A single call has to succeed although nothing was received beforehand.
  ASSERT_EQ(rif_OpenChunkFile(access, file), ChunkError::None);

  const auto partial = makeRef<ArrivingFile>(sampleFile(FileForm::BigEndian), 0);
  while (rif_OpenChunkFile(partial, file) == ChunkError::StillArriving) partial->receive(50);
  // Switched on after the file has opened, so that the read of the media is what meets the landing
  // bytes.
  partial->landWhenAsked();
  EXPECT_EQ(child(*file, kData, kMember), noise(40000));
}

TEST_F(ChunkFileTest, AWriteThatFailsAnywhereLeavesTheOldFile) {
  const TempFolder folder;
  Ref<ChunkFile> file;
  ASSERT_EQ(open(sampleFile(FileForm::BigEndian), file), ChunkError::None);
  ASSERT_EQ(rif_SaveChunkFile(*file, folder / "movie"), ChunkError::None);
  const Bytes before = toBytes(folder.read("movie"));
  // Gives the failing saves something new to write, so an unchanged file on disk is the old one.
  addChildChunk(*file, kOdd, kMember, {9});

  rlimit original{};
  getrlimit(RLIMIT_FSIZE, &original);
  // Writing past the size limit raises SIGXFSZ, which by default ends the process; ignored, it
  // lets the write fail with an error instead.
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  // The limits run 0, 7, 21, 49, 105 and so on, so writes break off close together near the start
  // and farther apart later.
  for (rlim_t limit = 0; limit < before.size(); limit = limit * 2 + 7) {
    // Lowers the soft limit alone; an unprivileged process could not raise the hard one again.
    const rlimit small{limit, original.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    const ChunkError error = rif_SaveChunkFile(*file, folder / "movie");
    // Restored before any check, so that the limit cannot hit the test's own output.
    setrlimit(RLIMIT_FSIZE, &original);
    EXPECT_EQ(error, ChunkError::DiskFull);
    EXPECT_EQ(toBytes(folder.read("movie")), before);
  }
  std::signal(SIGXFSZ, handler);
  // The movie is the only entry, so the failed saves left no partial file behind.
  EXPECT_EQ(std::ranges::distance(std::filesystem::directory_iterator(folder.path())), 1);
  EXPECT_EQ(child(*file, kOdd, kMember), Bytes({9}));
}

TEST_F(ChunkFileTest, ReadsAheadAndByCursor) {
  Ref<ChunkFile> file;
  ASSERT_EQ(open(sampleFile(FileForm::BigEndian), file), ChunkError::None);
  const ChunkIndex chunk = rif_FindChildChunk(*file, kData, kMember);
  // The answer is what is still to be read ahead: 40000 - 30000 = 10000.
  EXPECT_EQ(readChunkAhead(*file, chunk, 30000), 10000u);
  EXPECT_EQ(child(*file, kData, kMember), noise(40000));

  ASSERT_EQ(fa_BeginWriteChunk(*file, chunk, 3), ChunkError::None);
  EXPECT_EQ(fa_Write(*file, asBytes("abc")), ChunkError::None);
  // The three bytes announced are used up, so a fourth is refused; the chunk still ends well and
  // holds "abc".
  EXPECT_EQ(fa_Write(*file, asBytes("d")), ChunkError::NoRoom);
  ASSERT_EQ(fa_EndWriteChunk(*file), ChunkError::None);
  ASSERT_EQ(fa_BeginReadChunk(*file, chunk), ChunkError::None);
  Bytes out(8);
  size_t count = 0;
  // The buffer is larger than the chunk, which is a short read and no error; only the next read
  // reports the end.
  EXPECT_EQ(fa_Read(*file, out, count), ChunkError::None);
  EXPECT_EQ(asText(std::span(out).first(count)), "abc");
  EXPECT_EQ(fa_Read(*file, out, count), ChunkError::EndOfData);
}

TEST_F(ChunkFileTest, DecompressorsServeTheirFormats) {
  Bytes data = noise(100000);
  EXPECT_EQ(decompressChunk(storedFormatId, kData, 100000, data), ChunkError::None);
  EXPECT_EQ(data, noise(100000));
  // Stored data must be as long as promised, and 100000 bytes are not 10.
  EXPECT_EQ(decompressChunk(storedFormatId, kData, 10, data), ChunkError::Damaged);
  for (Bytes bad : {Bytes(), Bytes({0x78, 0x9C, 0x4B}), noise(50)}) {
    EXPECT_EQ(decompressChunk(zlibFormatId, kData, 1, bad), ChunkError::Damaged);
  }
  data = {9, 0, 0, 0};
  // The format is known but the chunk code is not that of a font map, so nobody serves it; the
  // next test uses the same format with the right code.
  EXPECT_EQ(decompressChunk(fontMapFormatId, kData, 9, data), ChunkError::NoDecompressor);
}

// A font map is replaced by the player's own, padded with spaces to the length that its stored word gives; that word
// must not make more than the map promised.
TEST_F(ChunkFileTest, AReplacedFontMapHasTheLengthOfTheMap) {
  constexpr FourCC kFontMap = fourCC("FXmp");
  const std::string_view ours = res_File("font_map.txt");
  const uint32_t padded = ours.size() + 40000;
  // The length goes in low byte first. The last byte can be 0 as long as the length stays below
  // 16777216.
  Bytes data = {uint8_t(padded), uint8_t(padded >> 8), uint8_t(padded >> 16), 0};
  ASSERT_EQ(decompressChunk(fontMapFormatId, kFontMap, padded, data), ChunkError::None);
  EXPECT_EQ(asText(data), std::string(ours) + std::string(40000, ' '));

  data = {0xFF, 0xFF, 0xFF, 0x7F};
  EXPECT_EQ(decompressChunk(fontMapFormatId, kFontMap, 9, data), ChunkError::Damaged);
  EXPECT_LE(data.size(), 9u);
}

}  // namespace
}  // namespace ruvi
