/*
 * Exercises path resolution, file replacement, buffered streams and stored lists against real
 * files in a temporary folder. The fixture makes the folder's "movie" subfolder the default one,
 * and tests resolve stored path texts from there. Path settings and the error word outlive a test,
 * so the fixture puts them back.
 */
#include "platform/files/files.h"

#include <gtest/gtest.h>

#include "platform/base/error_word.h"
#include "platform/files/path_search.h"
#include "platform/lists/item_list.h"
#include "support/temp_folder.h"

namespace ruvi {

class Files : public testing::Test {
 protected:
  // The error word belongs to the thread, and keeps what earlier failures elsewhere posted until it is taken.
  Files() {
    path_SetDefaultFolder(path_FromText(folder / "movie"));
    err_Take();
  }
  ~Files() override {
    path_SetDefaultFolder({});
    path_SetMode(PathMode::SearchCurrentFolder);
    path_SetSecurityCallback(nullptr);
    err_Take();
  }
  PathRef file(std::string_view name, std::string_view contents = "") {
    return path_FromText(folder.write(name, contents));
  }
  // Gives an empty string both when the text does not parse and when no permitted file is found.
  static std::string resolved(std::string_view text, PathStyle style = PathStyle::Slash,
                              const PathRef* base = nullptr) {
    PathRef path;
    return path_Set(path, text, style) && path_Resolve(path, base, FileKind::Movie) ? path_ToString(path) : "";
  }

  TempFolder folder;
};

TEST(Paths, CombineLocallyAndOnServers) {
  // Climbing stops at the root, a file URL replaces the start and has its %20 decoded, and the
  // start's query is dropped before its last name is.
  const char* cases[][3] = {
      {"/a/b", "../c/./d", "/a/c/d"},
      {"/a", "../../x", "/x"},
      {"/a", "file:///b%20c", "/b c"},
      {"http://host:81/a/b?q", "../c?r=/1", "http://host:81/a/c?r=/1"},
  };
  for (const auto& [start, relative, expected] : cases) {
    PathRef path = path_FromText(start);
    ASSERT_TRUE(path_Combine(path, relative));
    EXPECT_EQ(path_ToString(path), expected);
  }
}

TEST_F(Files, StoredPathsAreFoundAfterTheMovieMoved) {
  const std::string target = folder.write("media/next.vmov", "");
  const std::string beside = folder.write("movie/near.vmov", "");
  PathRef base;
  path_Set(base, "C:\\work\\movie", PathStyle::Backslash);
  // The target lay at ..\media from the old movie folder, and the same step from the present
  // default folder finds it.
  EXPECT_EQ(resolved("C:\\work\\media\\next.vmov", PathStyle::Backslash, &base), target);
  EXPECT_EQ(resolved("@::media:next", PathStyle::Colon), target);
  // The folder /gone does not exist, so the bare name is looked for beside the movie, and the
  // extension is supplied.
  EXPECT_EQ(resolved("/gone/near"), beside);
  EXPECT_EQ(resolved("next"), "");
}

TEST_F(Files, RestrictedPlaybackStaysInTheMoviesFolderAndAsksAboutOtherDomains) {
  file("secret.vmov");
  file("movie/own.vmov");
  path_SetMode(PathMode::Restricted);
  EXPECT_NE(resolved("own"), "");
  EXPECT_EQ(resolved("../secret"), "");
  EXPECT_EQ(resolved("vqlMedia/../../secret"), "");
  // Of the folders beyond the movie's, only the download folders of its search path are in reach.
  const PathRef elsewhere = file("elsewhere/vqlMedia/far.vmov");
  const PathRef searched = file("searched/vqlMedia/far.vmov");
  path_SetSearchHook([&] { return std::vector{path_FromText(folder / "searched")}; });
  EXPECT_FALSE(path_IsAllowed(elsewhere));
  EXPECT_TRUE(path_IsAllowed(searched));
  EXPECT_FALSE(path_IsAllowed(path_FromText(folder / "searched/other.vmov")));
  // The hook captures the fixture by reference and the destructor does not clear it, so it must go
  // before the test ends.
  path_SetSearchHook(nullptr);

  path_SetDefaultFolder(path_FromText("http://home.example/movies"));
  path_SetSecurityCallback([](std::string_view, std::string_view) { return false; });
  EXPECT_TRUE(path_IsUrlAllowed("http://HOME.example:80/a"));
  // What stands before the @ is user information; the host is other.example, so the callback is
  // asked and refuses.
  EXPECT_FALSE(path_IsUrlAllowed("http://home.example@other.example/a"));
}

TEST_F(Files, AreExchangedAndAFailedSaveKeepsTheOldOne) {
  const PathRef a = file("a", "first");
  ASSERT_TRUE(file_Exchange(a, file("b", "second")));
  EXPECT_FALSE(file_Save(a, [](BufStream& out) { return !out.write(asBytes("half")); }));
  EXPECT_EQ(folder.read("a") + folder.read("b"), "secondfirst");
  // Just a and b may remain, so neither the exchange nor the failed save leaves a temporary file.
  EXPECT_TRUE(folder.run("test $(ls | wc -l) = 2"));
}

TEST_F(Files, StreamsMixReadsAndWritesAcrossBlocks) {
  const auto stream = strm_CreateFile(file("data"));
  for (uint32_t i = 0; i < 3000; ++i) stream->writeU32(i);
  stream->seek(4094);
  // This write straddles byte 4096. It puts 04 03 at 4094, after the two leading zero bytes of the
  // big-endian 1023 at 4092, hence 0x0403 below.
  stream->writeU32(0x01020304, ByteOrder::Little);
  stream->seek(4092);
  EXPECT_EQ(stream->readU32(), 0x0403u);
  stream->seek(-4, SeekOrigin::End);
  EXPECT_EQ(stream->readU32(), 2999u);
  EXPECT_FALSE(stream->readBytes(SIZE_MAX));
  EXPECT_EQ(err_Take(), ErrorWord::EndOfData);
}

TEST(ItemLists, ReloadAndRefuseEveryTruncation) {
  StrList list;
  list.prefix = {1, 2, 3};
  list.setCountedText(2, std::string(300, 'x'));
  const Bytes stored = list.write();
  EXPECT_EQ(StrList::read(stored)->countedText(2).size(), 300u);
  // Each shorter prefix, the empty one included, must be refused rather than read as a smaller
  // list.
  for (size_t size = 0; size < stored.size(); ++size) EXPECT_FALSE(StrList::read(ByteSpan(stored).first(size)));
}

}  // namespace ruvi
