/*
 * Holds memory streams and file streams to one set of rules, then checks file objects and the
 * limits that path modes put on them. The fixture gives each test a file object with a temporary
 * path, and streams are made from that object. Opening comes before reading or writing, and each
 * misuse has its own error code. The last test works in a folder of its own and changes the path
 * settings, which it sets again at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files/path_search.h"
#include "registry/dictionary.h"
#include "registry/files/file_object.h"
#include "registry/streams/mem_stream.h"
#include "registry/streams/whole_stream.h"
#include "support/temp_folder.h"

namespace ruvi {
namespace {

class Streams : public testing::Test {
 protected:
  void SetUp() override {
    const auto path = newPathName();
    // Only the name is chosen here. No file exists until a test writes one, which
    // AFileObjectFollowsItsFile relies on.
    ASSERT_EQ(path->SetTempName(nullptr), kOk);
    ASSERT_EQ(file->SetPath(*path), kOk);
  }
  // The result is dropped because a test may leave no file to delete.
  void TearDown() override { (void)file->Delete(); }

  Ref<IZunStream2> fileStream(int64_t bufferSize) {
    Ref<IZunStream2> stream;
    EXPECT_EQ(file->NewStream(bufferSize, stream), kOk);
    return stream;
  }

  Ref<IZunFile2> file = newHostFile();
};

TEST_F(Streams, MemoryAndFilesKeepTheSameRules) {
  const Ref<IZunStream2> streams[] = {makeRef<CMemStream>(), fileStream(kDefaultStreamBuffer),
                                      fileStream(kUnbufferedStream)};
  for (const auto& stream : streams) {
    uint8_t buffer[4] = {};
    size_t count = 0;
    EXPECT_EQ(uint32_t(stream->Read(buffer, &count)), 0x80040050u);
    ASSERT_EQ(writeWholeStream(*stream, Bytes{1, 2, 3, 4, 5}), kOk);

    ASSERT_EQ(stream->Open(StreamMode::ReadWrite, StreamSettings::Random), kOk);
    EXPECT_EQ(uint32_t(stream->Open(StreamMode::Read, StreamSettings::Random)), 0x80040051u);
    // Reading ahead does not move the position. If it did, the Read of four bytes below would find
    // only one left of the five.
    EXPECT_EQ(stream->ReadAhead(buffer, nullptr), kOk);
    EXPECT_EQ(stream->Read(buffer, nullptr), kOk);
    EXPECT_EQ(stream->Write(Bytes{8, 9}, nullptr), kOk);
    // The stream is now 1, 2, 3, 4, 8, 9 with the position at its end, 6. Offset 1 would pass the
    // end, -7 would land at -1, and INT64_MAX would overflow. Each is refused and leaves the
    // position at 6.
    for (const int64_t offset : {int64_t{1}, int64_t{-7}, INT64_MAX}) {
      EXPECT_EQ(uint32_t(stream->Seek(offset, SeekOrigin::Current)), 0x80040053u);
    }
    ASSERT_EQ(stream->Seek(-3, SeekOrigin::Current), kOk);
    // Three bytes remain from position 3. Without a count the caller could not learn of a short
    // read, so asking for four fails and moves nothing. With a count, the next call gets 4, 8, 9.
    EXPECT_EQ(uint32_t(stream->Read(buffer, nullptr)), 0x80040054u);
    ASSERT_EQ(stream->Read(buffer, &count), kOk);
    EXPECT_EQ(Bytes(buffer, buffer + count), (Bytes{4, 8, 9}));
    EXPECT_EQ(uint32_t(stream->Read(buffer, &count)), 0x80040054u);
    ASSERT_EQ(stream->Close(), kOk);

    ASSERT_EQ(stream->Open(StreamMode::Read, StreamSettings::Random), kOk);
    EXPECT_EQ(uint32_t(stream->Write(buffer, nullptr)), 0x80040055u);
  }
}

TEST_F(Streams, AFileObjectFollowsItsFile) {
  int64_t size = -1;
  Bytes bytes;
  EXPECT_EQ(uint32_t(file->GetSize(size)), 0x80040006u);
  EXPECT_EQ(uint32_t(readWholeStream(*fileStream(0), bytes)), 0x80040006u);
  ASSERT_EQ(writeWholeStream(*fileStream(0), Bytes{1, 2, 3}), kOk);

  // The clone keeps the old path. After the rename, file points at the new name while the clone
  // finds nothing.
  const auto before = file->Clone();
  const auto renamed = newPathName();
  ASSERT_EQ(renamed->SetFromString(file->GetPath()->GetString() + ".a.Bin"), kOk);
  ASSERT_EQ(file->Rename(*renamed), kOk);
  EXPECT_EQ(file->GetPath()->GetExtension(), "Bin");
  EXPECT_FALSE(before->Exists());
  EXPECT_EQ(uint32_t(before->Delete()), 0x80040006u);

  Ref<IZunMIOProperties> properties;
  ASSERT_EQ(fileStream(0)->GetProperties(properties), kOk);
  EXPECT_EQ(properties->getOr("MIOKey_FileLength", size), 3);
  // Create on an existing file empties it, so the three bytes are gone.
  ASSERT_EQ(file->Create(), kOk);
  EXPECT_EQ(file->GetSize(size), kOk);
  EXPECT_EQ(size, 0);
}

// A module may make a file object straight from a path that a script gave it, with no search on the way.
TEST(RestrictedFiles, AFileObjectReachesOnlyWhatTheMovieMay) {
  const TempFolder folder;
  const std::string own = folder.write("movie/own.txt", "own");
  const std::string secret = folder.write("secret.txt", "secret");
  path_SetDefaultFolder(path_FromText(folder / "movie"));
  path_SetMode(PathMode::Restricted);
  const auto fileAt = [](const std::string& text) {
    const auto path = newPathName();
    const auto file = newHostFile();
    EXPECT_EQ(path->SetFromString(text), kOk);
    // Setting an outside path succeeds. The refusal comes only when the file is used.
    EXPECT_EQ(file->SetPath(*path), kOk);
    return file;
  };
  const auto contents = [](IZunFile2& file) {
    Ref<IZunStream2> stream;
    Bytes bytes;
    if (failed(file.NewStream(0, stream)) || failed(readWholeStream(*stream, bytes))) return std::string("refused");
    return std::string(bytes.begin(), bytes.end());
  };

  EXPECT_EQ(contents(*fileAt(own)), "own");
  // The three paths are an existing file outside the folder, the same file reached through "..",
  // and a file that does not exist and must not be created.
  for (const std::string& outside : {secret, folder / "movie/../secret.txt", folder / "made.txt"}) {
    SCOPED_TRACE(outside);
    const auto file = fileAt(outside);
    int64_t size = 0;
    EXPECT_EQ(contents(*file), "refused");
    EXPECT_FALSE(file->Exists());
    EXPECT_NE(file->GetSize(size), kOk);
    EXPECT_NE(file->Create(), kOk);
    EXPECT_NE(file->Delete(), kOk);
  }
  // Rename checks its target too: the source lies inside the movie's folder, the new name outside.
  EXPECT_NE(fileAt(own)->Rename(*fileAt(folder / "moved.txt")->GetPath()), kOk);
  EXPECT_EQ(folder.read("secret.txt") + folder.read("movie/own.txt"), "secretown");
  EXPECT_TRUE(folder.run("test ! -e made.txt && test ! -e moved.txt"));

  // The same path opens in this mode, so the refusals above came from the restriction and not from
  // a wrong path.
  path_SetMode(PathMode::SearchCurrentFolder);
  EXPECT_EQ(contents(*fileAt(secret)), "secret");
  path_SetDefaultFolder({});
}

}  // namespace
}  // namespace ruvi
