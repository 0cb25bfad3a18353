/*
 * Drives the network access checks through a host callback, and the package reader through
 * hand-built bytes. The access checks lean on state that outlives a call, some of it even a reset,
 * so they must run in the order given. The package test cuts its bytes short, then moves one
 * stream through them chunk by chunk, where each read starts from what the last one left. A table
 * of cases covers version texts.
 */
#include <zlib.h>

#include "movie/security/access_check.h"
#include "movie/security/package.h"
#include "movie_fixture.h"
#include "platform/files/files.h"
#include "registry/files/file_object.h"
#include "registry/streams/mem_stream.h"

namespace ruvi {
namespace {

using Security = MovieFixture;

TEST_F(Security, AnswersLastAsLongAsTheHostSays) {
  const char* const earlier = getenv("XDG_CONFIG_HOME");
  // Copied because setenv may overwrite the text that getenv pointed to.
  const std::string configHome = earlier ? earlier : "";
  setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  std::vector<std::string> asked;
  uint32_t answer = 0;
  host().askNetworkAccess = [&](MovieContext& movie, std::string_view url) {
    asked.emplace_back(url);
    // A check made while the host is still being asked is refused without asking, so its address
    // never joins the list.
    EXPECT_FALSE(sec_CheckAccess(movie, "nested", "http://nested/"));
    return answer;
  };
  const auto check = [&](uint32_t bits, std::string_view domain, std::string_view url) {
    answer = bits;
    return sec_CheckAccess(context(), domain, url);
  };

  // A refusal is not kept, even with the remember bit, so the next check asks again. A plain
  // permit lasts until sec_Reset, a remembered domain outlasts it and matches in any case, and
  // after remember-all even "c" passes unasked. An empty domain is refused all the same.
  EXPECT_FALSE(check(kAccessRememberDomain, "a", "http://me:secret@a/x"));
  EXPECT_TRUE(check(kAccessPermit, "a", "http://a/x@y"));
  EXPECT_TRUE(check(0, "a", "http://a/x@y"));
  EXPECT_TRUE(check(kAccessPermit | kAccessRememberDomain, "Bee", "http://Bee/"));
  sec_Reset();
  EXPECT_TRUE(check(0, "bee", "http://bee/other"));
  EXPECT_TRUE(check(kAccessPermit | kAccessRememberAll, "a", "http://a/x@y"));
  sec_Reset();
  EXPECT_TRUE(check(0, "c", "http://c/"));
  EXPECT_FALSE(check(kAccessPermit, "", "http:///"));
  EXPECT_EQ(asked, (std::vector<std::string>{"http://a/x", "http://a/x@y", "http://Bee/", "http://a/x@y"}));

  sec_Reset();
  earlier ? setenv("XDG_CONFIG_HOME", configHome.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

Bytes deflated(std::string_view text) {
  // The 100 bytes suit short texts only; size goes in as the room and comes back as the length
  // used.
  Bytes packed(100);
  uLongf size = packed.size();
  compress(packed.data(), &size, asBytes(text).data(), text.size());
  packed.resize(size);
  return packed;
}

void addChunk(ByteWriter& out, const char* code, std::initializer_list<size_t> fields, ByteSpan data) {
  out.alignTo(2);
  out.text(code);
  out.u32(8 * fields.size() + data.size());
  // Each field fills 8 bytes with its value in the upper half; the first one gives the size of the
  // whole block, as 56 for 7 fields.
  for (const size_t field : fields) out.u64(field << 32);
  out.bytes(data);
}

TEST_F(Security, APackageIsReadAsItArrives) {
  const Bytes packed = deflated("hello");
  ByteWriter out;
  out.text(std::string_view("RIFF\0\0\1\x80PCK2", 12));
  addChunk(out, "INFO", {56, 3, 0, 0, 5, packed.size(), 0}, packed);
  addChunk(out, "CERT", {24, 2, packed.size()}, packed);
  addChunk(out, "FLST", {16, 1}, asBytes({"....a\0b\0", 8}));
  addChunk(out, "FILE", {56, 0, 0, 1, 0, packed.size(), 0}, packed);
  addChunk(out, "FILE", {56, 0, 0, 1, 0, 3, 0}, packed);
  // 30 bytes end inside the fields of INFO, which start at 12 + 8 = 20, while the reader is told
  // the full length.
  const auto stream = makeRef<CMemStream>(ByteSpan(out.data()).first(30));
  stream->Open(StreamMode::Read, StreamSettings::Random);
  PackageReader reader{*stream, static_cast<int64_t>(out.size())};
  PackageSection section;

  EXPECT_EQ(pkg_ReadChunk(reader, fourCC("RIFF"), section), kOk);
  EXPECT_EQ(pkg_ReadChunk(reader, fourCC("INFO"), section), kErrDataNotAvailable);
  stream->handle()->bytes() = out.data();
  EXPECT_EQ(pkg_ReadChunk(reader, fourCC("CERT"), section), kErrOtherPackageChunk);
  EXPECT_EQ(pkg_ReadChunk(reader, fourCC("INFO"), section), kOk);
  EXPECT_EQ(asText(section.body), "hello");
  // The chunk declares 2 where the unpacked "hello" has 5 bytes. The reader still moves past it,
  // as FLST is read next.
  EXPECT_EQ(pkg_ReadChunk(reader, fourCC("CERT"), section), kErrPackageSizes);
  EXPECT_EQ(pkg_ReadChunk(reader, fourCC("FLST"), section), kOk);
  EXPECT_EQ(section.body, (Bytes{'a', 0, 'b', 0}));

  const Ref<IZunFile2> file = newHostFile();
  file->SetPathFromString(folder / "whole");
  EXPECT_EQ(pkg_UnpackFile(*stream, reader.end, *file), kOk);
  EXPECT_EQ(folder.read("whole"), "hello");
  file->SetPathFromString(folder / "cut");
  // The second FILE declares 3 packed bytes, too few to unpack, and no partial file may stay
  // behind.
  EXPECT_NE(pkg_UnpackFile(*stream, reader.end, *file), kOk);
  EXPECT_FALSE(file->Exists());
}

TEST(PackageVersions, KeepThreeNumbers) {
  const std::pair<std::string, std::string> kCases[] = {{"1.2.3.4", "1.2.3"}, {"10,5,1,7", "10,5,1"},
                                                        {"1.2 beta", "1.2"},  {"r 2.0.1b", "r 2.0.1"},
                                                        {"1.2.", "1.2."},     {"beta", "beta"}};
  // Taken by value, since the trimming changes the text in place and the cases are const.
  for (auto [text, trimmed] : kCases) {
    pkg_TrimVersionText(text);
    EXPECT_EQ(text, trimmed);
  }
}

}  // namespace
}  // namespace ruvi
