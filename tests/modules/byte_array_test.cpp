// Byte arrays through scripts: typed reads and writes, strings in character sets, copies, compression and members.
#include <gtest/gtest.h>

#include <filesystem>

#include "modules/bytearray/byte_array.h"
#include "modules/fileio/support_file.h"
#include "registry/registry.h"
#include "support/authored_cases.h"
#include "support/loopback_servers.h"
#include "support/movie_script.h"

namespace ruvi {
namespace {

// Runs short scripts against byte arrays and compares what they print, then drives the same object
// from C++ as a buffer, a stream and a value. Most tests pass pairs of script and expected output,
// where semicolons part the statements, " | " joins the printed lines, and a failed call ends the
// output with its error number. Larger tests take compressed data through Python, a local server,
// or a movie that is authored, played and saved. Positions and indexes in scripts count from one,
// while the C++ offsets near the end count from zero.
TEST(ByteArray, MakesAndDescribesArrays) {
  expectAuthored({
      {"put byteArray()", "<ByteArrayObject length = 0 ByteArray = <Void>>"},
      {"put byteArray(3)", "<ByteArrayObject length = 3 ByteArray = 0x0, 0x0, 0x0 >"},
      {"put byteArray(2, 255).toHexString(1, 2)", "\"ff ff\""},
      {"put byteArray(\"hi\").toHexString(1, 9)", "\"68 69\""},
      {"put byteArray(1, 2, 3)", "error 25"},
      {"put byteArray(#a)", "error 121"},
      {"put byteArray(-1)", "error 121"},
      {"put ilk(byteArray())", "#byteArray"},
      {"b = byteArray(12);put [b.length, b.position, b.bytesRemaining, b.endian]", "[12, 1, 12, #LittleEndian]"},
  });
}

// Reads and writes go through one position, so a script sets it back to 1 before reading what it
// wrote. The position may be 1 to length + 1: with one byte, 2 is allowed and leaves nothing to
// read, while 0 and 3 give error 61. A read needs all its bytes, so an Int16 at position 3 of 3
// fails with error 126.
TEST(ByteArray, ReadsAndWritesTypedValuesInEitherOrder) {
  // Integers keep their low bits: 200 as an Int8 reads back as 200 - 256 = -56, and 70000 as an
  // Int16 as 70000 - 65536 = 4464. The bytes ff 7f are 0x7fff = 32767 in little-endian order and
  // 0xff7f = -129 in big-endian order.
  expectAuthored({
      {"b = byteArray();b.writeInt32(-2);put b.toHexString(1, 4);b.position = 1;put b.readInt32()",
       "\"fe ff ff ff\" | -2"},
      {"b = byteArray();b.endian = #BigEndian;b.writeInt32(-2);put b.toHexString(1, 4);b.position = 1;put "
       "b.readInt32()",
       "\"ff ff ff fe\" | -2"},
      {"b = byteArray(2, 255);b.setAt(2, 127);put b.readInt16();b.endian = #BigEndian;b.position = 1;put "
       "b.readInt16()",
       "32767 | -129"},
      {"b = byteArray();b.writeInt8(200);b.writeInt16(70000);b.position = 1;put [b.readInt8(), b.readInt16()]",
       "[-56, 4464]"},
      {"b = byteArray();b.writeFloat32(1.5);b.writeFloat64(-0.25);put b.toHexString(1, 12);b.position = 1;put "
       "[b.readFloat32(), b.readFloat64()]",
       "\"00 00 c0 3f 00 00 00 00 00 00 d0 bf\" | [1.5000, -0.2500]"},
      {"b = byteArray();b.writeBoolean(5);b.writeBoolean(#false);b.writeBoolean(#true);put b.toHexString(1, 3)",
       "\"01 00 01\""},
      {"b = byteArray();b.writeBoolean(\"x\")", "error 121"},
      {"b = byteArray(1);put b.readBoolean();put b.position;put b.readBoolean()", "0 | 2 | error 126"},
      {"b = byteArray(3);b.position = 3;put b.readInt16();put b.position", "error 126"},
      {"b = byteArray();b.readInt8(1)", "error 20"},
      {"b = byteArray(1);b.position = 2;put b.bytesRemaining;b.position = 0", "0 | error 61"},
      {"b = byteArray(1);b.position = 3", "error 61"},
      {"b = byteArray(1);b.length = 3", "error 57"},
      {"b = byteArray(1);b.endian = #Middle", "error 121"},
      {"b = byteArray(1);b.nothing()", "error 5"},
  });
}

// Indexed access leaves the position alone. setAt may name the byte just after the end, which
// appends it: index 3 of "ab" gets 256 + 99, kept as its low byte 99, while index 4 fails.
// toHexString cuts a count that is too long down to what is there, but refuses a negative count or
// a start beyond length + 1.
TEST(ByteArray, IndexesBytesFromOne) {
  expectAuthored({
      {"b = byteArray(\"ab\");put [b.getAt(1), b.getAt(2)]", "[97, 98]"},
      {"b = byteArray(\"ab\");b.getAt(0)", "error 60"},
      {"b = byteArray(\"ab\");b.getAt(3)", "error 60"},
      {"b = byteArray(\"ab\");b.setAt(3, 256 + 99);put [b.length, b.position, b.getAt(3)]", "[3, 1, 99]"},
      {"b = byteArray(\"ab\");b.setAt(4, 1)", "error 60"},
      {"b = byteArray(\"ab\");b.setAt(0, 1)", "error 60"},
      {"b = byteArray();put b.toHexString(1, 0);put b.toHexString(2, 0)", "\"\" | error 121"},
      {"b = byteArray(\"abc\");put [b.toHexString(2, 100), b.toHexString(3, 0)];b.toHexString(1, -1)",
       "[\"62 63\", \"\"] | error 121"},
  });
}

// writeString puts a four-byte length before the text, counted in bytes: "ab" in UTF-16 gets 4. A
// length larger than what remains, such as 10 before three bytes, reads just those bytes. Raw
// strings have no length: writing cuts the text or pads it with zeros, and reading takes a count
// of bytes and ends the text at a zero character.
TEST(ByteArray, ReadsAndWritesStringsInCharacterSets) {
  // In the "caf" case the argument of writeString is read first, which moves the position to 8, so
  // the string lands after the seven raw bytes. That is why the script reads seven bytes again
  // before it calls readString.
  expectAuthored({
      {"b = byteArray();b.writeString(\"abc\");put b.toHexString(1, 7);b.position = 1;put b.readString()",
       "\"03 00 00 00 61 62 63\" | \"abc\""},
      {"b = byteArray();b.writeString(\"abc\");b.setAt(1, 10);b.position = 1;put b.readString()", "\"abc\""},
      {"b = byteArray();b.writeString(\"ab\", \"utf-16be\");put b.toHexString(1, 8);b.position = 1;put "
       "b.readString(\"UTF-16BE\")",
       "\"04 00 00 00 00 61 00 62\" | \"ab\""},
      {"b = byteArray();b.writeString(\"h\" & numToChar(233), \"iso-8859-1\");put b.toHexString(1, 6);b.position = "
       "1;put b.readString(\"latin1\") = \"h\" & numToChar(233)",
       "\"02 00 00 00 68 e9\" | 1"},
      {"b = byteArray();b.writeString(\"ab\", \"no-such-set\");put b.length", "error 121"},
      {"b = byteArray();b.writeString(\"ab\");b.position = 1;b.readString(\"no-such-set\")", "error 121"},
      {"b = byteArray(\"ab\" & numToChar(0) & \"c\");put b.readRawString(4)", "\"ab\""},
      // Bytes that are no UTF-8, as text in another set, read as U+FFFD, and what follows them is kept.
      {"b = byteArray(\"a\");b.setAt(2, 255);put b.readRawString(2)", "\"a\xEF\xBF\xBD\""},
      {"b = byteArray(\"caf\");b.setAt(4, 233);b.position = 5;b.writeRawString(\" ok\", 3);b.position = 1;put "
       "b.readRawString(7);b.position = 1;b.writeString(b.readRawString(7));b.position = 1;b.readRawString(7);put "
       "b.readString()",
       "\"caf\xEF\xBF\xBD ok\" | \"caf\xEF\xBF\xBD ok\""},
      {"b = byteArray(\"a\" & numToChar(0) & \"b\" & numToChar(0));put b.readRawString(4, \"utf-16\")", "\"ab\""},
      // A set that names no order reads in the order that a mark gives, and the mark is no text.
      {"b = byteArray(\"...a.b\");b.setAt(1, 254);b.setAt(2, 255);b.setAt(3, 0);b.setAt(5, 0);put "
       "b.readRawString(6, \"utf-16\")",
       "\"ab\""},
      {"b = byteArray(\"..a.b.\");b.setAt(1, 255);b.setAt(2, 254);b.setAt(4, 0);b.setAt(6, 0);put "
       "b.readRawString(6, \"unicode\")",
       "\"ab\""},
      {"b = byteArray(\"abc\");put b.readRawString(4);put b.readRawString(-1)", "error 126"},
      {"b = byteArray();b.writeRawString(\"abcdef\", 3);b.writeRawString(\"ab\", 4);put b.toHexString(1, 7)",
       "\"61 62 63 61 62 00 00\""},
      {"b = byteArray();b.writeRawString(\"ab\", 2, \"utf-16\");put b.toHexString(1, 4)", "\"61 00 62 00\""},
  });
}

// A read into another array ends that array after the last byte copied: two bytes at index 1 of a
// five-byte target leave a length of 2. Asking for more than remains is an error when reading.
// writeByteArray instead cuts its count to the source, and a start beyond the source's end writes
// nothing; a start below 1 fails in both directions.
TEST(ByteArray, CopiesBetweenArrays) {
  expectAuthored({
      {"t = byteArray(5, 1);b = byteArray(\"xyz\");b.readByteArray(2, t, 1);put [t.length, t.toHexString(1, 5)]",
       "[2, \"78 79\"]"},
      {"t = byteArray(2, 1);b = byteArray(\"xyz\");b.readByteArray(2, t, 2);put [t.length, b.position]", "[3, 3]"},
      {"b = byteArray(\"xyz\");n = b.readByteArray(3);put [n.length, n.toHexString(1, 3), b.bytesRemaining]",
       "[3, \"78 79 7a\", 0]"},
      {"b = byteArray(\"xyz\");b.readByteArray(4)", "error 126"},
      {"b = byteArray(\"xyz\");b.readByteArray(2, byteArray(), 0)", "error 121"},
      {"b = byteArray(\"xyz\");b.readByteArray(2, 7)", "error 19"},
      {"b = byteArray();b.writeByteArray(byteArray(\"abcd\"), 2, 2);b.writeByteArray(byteArray(\"ef\"));put "
       "b.toHexString(1, 9)",
       "\"62 63 65 66\""},
      {"b = byteArray();b.writeByteArray(byteArray(\"ab\"), 2, 100);b.writeByteArray(byteArray(\"ab\"), 5);put "
       "b.toHexString(1, 9)",
       "\"62\""},
      {"b = byteArray();b.writeByteArray(byteArray(\"ab\"), 0)", "error 121"},
      {"b = byteArray();b.writeByteArray(byteArray(\"ab\"), -3, 1)", "error 121"},
  });
}

// Both calls replace the array's contents, and compress leaves the position after the last byte,
// hence 9 for eight bytes. An empty array still gives a whole stream: the header 78 da, an empty
// block 03 00, and the checksum 1 in four bytes.
TEST(ByteArray, CompressesInZlibsFormat) {
  expectAuthored({
      {"b = byteArray();b.compress();put [b.toHexString(1, 8), b.position]", "[\"78 da 03 00 00 00 00 01\", 9]"},
      {"b = byteArray(\"aaaaaaaaaabbbbbbbbbb\");b.compress();put b.length < 20;b.uncompress();b.position = 1;put "
       "[b.readRawString(20, \"utf-8\"), b.length]",
       "1 | [\"aaaaaaaaaabbbbbbbbbb\", 20]"},
      {"b = byteArray(\"not zlib\");b.uncompress();put b.length", "error 113"},
      {"b = byteArray();b.compress(1)", "error 20"},
  });
}

// A script stops at a failed call, so a global shows what the array held after it.
TEST(ByteArray, FailedUncompressChangesNothing) {
  // Dropping three bytes cuts only into the four-byte checksum at the end, so the compressed data
  // is complete and the failure comes late, when output may already exist. Position 2 is neither
  // the start nor the end, so a reset to either would show.
  AuthoringSession session;
  EXPECT_EQ(session.run(R"(global t, n
b = byteArray("abcabcabcabcabcabcabcabc")
b.compress()
n = b.length - 3
b.position = 1
t = b.readByteArray(n)
t.position = 2
t.uncompress())"),
            "error 113");
  // The globals outlive the first run, so a second one can look at them. 120 is 0x78, the first
  // byte of a zlib header, so the array still holds its compressed bytes.
  EXPECT_EQ(session.run("global t, n\nput [t.position, t.length = n, t.getAt(1)]"), "[2, 1, 120]");
}

// Python's zlib reads what compress wrote, over many buffers of output.
TEST(ByteArray, CompressedBytesInflateElsewhere) {
  // The script prints 500 bytes a line. Dividing length - 1 keeps a length that is an exact
  // multiple of 500 from asking for a line too many, and toHexString shortens the last one.
  const std::string hex = authored(R"(b = byteArray()
repeat with i = 1 to 40000
  b.writeInt32(i * 7919)
end repeat
b.compress()
repeat with i = 0 to (b.length - 1) / 500
  put b.toHexString(1 + 500 * i, 500)
end repeat)");
  // An error message or an almost empty result stops here, before Python is given it.
  ASSERT_GT(hex.size(), 100u);
  TempFolder folder;
  folder.write("compressed.hex", hex);
  // Python drops the quotes, blanks and line ends of the printed text by keeping hex digits alone.
  // Its k starts at 0 and the script's i at 1, hence k + 1; 40000 values of four bytes make
  // 160000.
  ASSERT_TRUE(folder.run(
      "python3 -c \"import zlib, struct; h = open('compressed.hex').read();"
      " d = zlib.decompress(bytes.fromhex(''.join(c for c in h if c in '0123456789abcdef')));"
      " print(len(d), all(struct.unpack_from('<I', d, 4 * k)[0] == ((k + 1) * 7919) % 2**32 for k in range(40000)))\""
      " > answer"));
  const std::string answer = folder.read("answer");
  EXPECT_EQ(answer, "160000 True\n");
}

// Streams that Python's zlib wrote at each level, stored blocks to the smallest, each inflating to many buffers of
// output, come back as the bytes they were made of; a stream cut short fails and leaves the array as it was.
TEST(ByteArray, UncompressesWhatPythonCompressed) {
  TempFolder folder;
  // The data is 40000 bytes of a pattern that compresses less easily, then 20000 bytes of "ab".
  // cut.z holds the first half of the level 9 stream.
  ASSERT_TRUE(
      folder.run("python3 -c \"import zlib; d = bytes(i * i % 251 for i in range(40000)) + b'ab' * 10000;"
                 " open('plain', 'wb').write(d); c = zlib.compress(d, 9); open('cut.z', 'wb').write(c[:len(c) // 2]);"
                 " [open('%d.z' % level, 'wb').write(zlib.compress(d, level)) for level in range(10)]\""));
  const std::string plain = folder.read("plain");
  ASSERT_EQ(plain.size(), 60000u);
  // Reads a stream from a file, uncompresses it, prints length and position, and writes the result
  // to "out". A failed uncompress ends the script before the put, so the error is all that is
  // returned and "out" is not made.
  const auto uncompressed = [&](const std::string& name) {
    return authored("f = plix(\"fileio\").new()\nf.openFile(\"" + folder / name +
                    "\", 1)\nb = f.readByteArray(f.getLength())\nf.closeFile()\nn = b.length\nb.uncompress()\n"
                    "put [b.length, b.position]\nf.createFile(\"" +
                    folder / "out" + "\")\nf.openFile(\"" + folder / "out" +
                    "\", 2)\nf.writeByteArray(b)\nf.closeFile()");
  };
  for (int level = 0; level <= 9; ++level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(uncompressed(std::to_string(level) + ".z"), "[60000, 60001]");
    // Compared as a truth value, so that a mismatch does not print 60000 bytes twice.
    EXPECT_TRUE(folder.read("out") == plain);
    // createFile refuses a file that exists, and an old result must not pass for that of the next
    // level.
    std::filesystem::remove(folder / "out");
  }
  EXPECT_EQ(uncompressed("cut.z"), "error 113");
}

// An image's pixels go out to a byte array and come back from one.
TEST(ByteArray, CarriesAnImagesPixels) {
  // Each pixel takes three bytes with no padding after the row, so two pixels make 6. Byte 5 is
  // the green of the second pixel, which is at x = 1 because pixels count from zero; red with full
  // green reads as rgb(255, 255, 0).
  expectAuthored({
      {"i = image(2, 1, 32);i.fill(0, 0, 2, 1, rgb(255, 0, 0));b = i.getPixels(#rgb888);put [b.length, "
       "b.toHexString(1, 8)];b.setAt(5, 255);i.setPixels(b, #rgb888);put i.getPixel(1, 0)",
       R"([6, "ff 00 00 ff 00 00"] | rgb(255, 255, 0))"},
  });
}

// The network handlers hand results over, and post bodies, as byte arrays.
TEST(ByteArray, TravelsThroughTheNetwork) {
  // The length is given because the body holds a zero byte, which would otherwise end the string.
  ScriptedServer server({ScriptedServer::ok(std::string("\x01\x00\xFF", 3))});
  const std::string output = AuthoringSession().runScript("on main\nu = \"" + server.url() + R"("
  id = getNetByteArray(u)
  repeat while not netDone(id)
  end repeat
  b = netByteArrayResult(id)
  put [ilk(b), b.toHexString(1, b.length)]
  id = postNetByteArray(u, ["part": byteArray("x" & numToChar(0) & "y")])
  repeat while not netDone(id)
  end repeat
end)");
  EXPECT_EQ(output, R"([#byteArray, "01 00 ff"])");
  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The blank line ends the part's headers, and the body must follow unchanged up to the next line
  // end. The 9 counts 4 + 3 + 2 bytes, past the zero inside.
  EXPECT_NE(requests[1].find(std::string("\r\n\r\nx\0y\r\n", 9)), std::string::npos);
}

// The order changes between the two writes, so the array mixes both: the string's length is
// little-endian, 04 00 00 00, and 258 is big-endian, 01 02. With the four letters that makes 10
// bytes.
constexpr const char* kMemberAuthoring = R"(
m = new(#ByteArray)
m.name = "data"
b = m.byteArray
b.writeString("kept")
b.endian = #BigEndian
b.writeInt16(258)
)";

// Position 9 is where the number starts, after four bytes of length and four of text. It reads as
// 258 only if the order was saved with the member; little-endian would give 513.
constexpr const char* kMemberScript = R"(
on startMovie
  b = member("data").byteArray
  put [b.endian, b.length, b.toHexString(1, b.length)]
  b.position = 9
  put b.readInt16()
  member("data").byteArray = byteArray("new")
  put member("data").byteArray.toHexString(1, 9)
end
)";

TEST(ByteArray, MembersKeepTheirArrayAndOrder) {
  TestBundle bundle;
  ASSERT_EQ(authorWithMovieScript(bundle, kMemberAuthoring, kMemberScript), "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  EXPECT_EQ(player.output(), "[#BigEndian, 10, \"04 00 00 00 6b 65 70 74 01 02\"]\n258\n\"6e 65 77\"");
}

// A change that a played movie makes to a member's array is in the movie that it saves, whether the array is given
// to the member or changed where it stands, and also once the player has let the member's media go. The saved movie
// is played in its turn, and tells what it holds before it makes the same change.
TEST(ByteArray, AMembersArrayChangedWhilePlayingIsSaved) {
  // `change` is the script statements that alter the array, and `saved` is the first line that the
  // saved movie prints when played.
  struct Case {
    const char* change;
    const char* saved;
  };
  // The array starts as 04 00 00 in big-endian order. Writing 65 at position 2 gives 04 41 00, and
  // 66 at index 3 gives 04 00 42. A newly made array brings its own little-endian order with it.
  // Some cases change `b`, taken before the member was unloaded, and the change must still reach
  // the file.
  const Case cases[] = {
      {"member(\"data\").byteArray = byteArray(\"new\")", "[#LittleEndian, \"6e 65 77\"]"},
      {"unloadMember member(\"data\")\nmember(\"data\").byteArray = byteArray(\"new\")",
       "[#LittleEndian, \"6e 65 77\"]"},
      {"put member(\"data\").byteArray.length\nunloadMember member(\"data\")\n"
       "member(\"data\").byteArray = byteArray(\"new\")",
       "[#LittleEndian, \"6e 65 77\"]"},
      {"b.position = 2\nb.writeInt8(65)", "[#BigEndian, \"04 41 00\"]"},
      {"unloadMember member(\"data\")\nb[3] = 66", "[#BigEndian, \"04 00 42\"]"},
      {"b.endian = #LittleEndian", "[#LittleEndian, \"04 00 00\"]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    TestBundle bundle;
    // The put comes before the change, so it shows what was loaded and not what this run does.
    const std::string script = std::string(
                                   "on startMovie\n  b = member(\"data\").byteArray\n"
                                   "  put [b.endian, b.toHexString(1, 3)]\n") +
                               c.change + "\n  saveMovie(\"saved.vmov\")\nend\n";
    ASSERT_EQ(authorWithMovieScript(bundle, kMemberAuthoring, script), "");
    { HeadlessPlayer(bundle).tick(2); }
    // The first player is gone by now, and its saved movie takes the place of the one it played.
    std::filesystem::rename(bundle / "saved.vmov", bundle / "a.vmov");
    HeadlessPlayer reopened(bundle);
    reopened.tick(2);
    const std::string output = reopened.output();
    // Later lines are left out, since a change may print something itself.
    EXPECT_EQ(output.substr(0, output.find('\n')), c.saved);
  }
}

}  // namespace
}  // namespace ruvi

namespace ruvi {
namespace {

// Other modules see the array as a buffer and as a stream with a position of its own.
TEST(ByteArray, OtherModulesSeeABufferAndAStream) {
  const AuthoringSession session;  // for the registry
  Ref<IZunByteArray> array;
  ASSERT_EQ(reg_CreateInstance(kByteArrayClassId, array), kOk);
  // The concrete class is needed for capacity, position and PutBytes, which the test reads beside
  // the interface.
  auto& object = static_cast<CByteArray&>(*array);
  const uint8_t one[] = {7};
  ASSERT_EQ(object.PutBytes(one), kOk);
  EXPECT_EQ(object.capacity(), CByteArray::kMinGrowth);
  ASSERT_EQ(object.SetSize(4097, 1), kOk);
  EXPECT_EQ(object.capacity(), 4097u) << "an exact reservation";
  ASSERT_EQ(object.SetSize(10, 0), kOk);
  const uint8_t two[] = {1, 2};
  ASSERT_EQ(array->WriteBytes(0, two), kOk);
  EXPECT_EQ(array->GetSize(), 2u) << "a write that ends inside the array cuts it";
  // A write may start beyond the end: the array has 2 bytes, and two more at offset 8 make it 10.
  ASSERT_EQ(array->WriteBytes(8, two), kOk);
  EXPECT_EQ(array->GetSize(), 10u);

  const auto stream = query<IZunStream2>(array);
  ASSERT_TRUE(stream);
  uint8_t buffer[4] = {};
  size_t count = 0;
  EXPECT_EQ(stream->Read(buffer, &count), kErrStreamNotOpen);
  ASSERT_EQ(stream->Open(StreamMode::Read, StreamSettings::Random), kOk);
  EXPECT_EQ(stream->Open(StreamMode::Read, StreamSettings::Random), kErrStreamAlreadyOpen);
  EXPECT_EQ(stream->Write(two, &count), kErrStreamMode);
  // The end itself is a valid stream position, where a read reports the end of the stream; one
  // further is refused.
  EXPECT_EQ(stream->SetPos(10), kOk);
  EXPECT_EQ(stream->SetPos(11), kErrStreamPosition);
  EXPECT_EQ(stream->Read(buffer, &count), kErrEndOfStream);
  stream->Close();
  ASSERT_EQ(stream->Open(StreamMode::ReadWrite, StreamSettings::Random), kOk);
  const size_t position = object.position();
  ASSERT_EQ(stream->Write(two, &count), kOk);
  EXPECT_EQ(object.position(), position) << "the stream keeps a position of its own";
  EXPECT_EQ(array->GetSize(), 10u) << "the stream does not cut the array";
}

// The value's whole contents go into a stream and come back from one; a stream that cannot open changes nothing.
TEST(ByteArray, StreamsItsWholeContents) {
  const AuthoringSession session;
  const TempFolder folder;
  Ref<IZunByteArray> source, target;
  ASSERT_EQ(reg_CreateInstance(kByteArrayClassId, source), kOk);
  ASSERT_EQ(reg_CreateInstance(kByteArrayClassId, target), kOk);
  ASSERT_EQ(source->SetBytes(asBytes(std::string_view("abc"))), kOk);
  // Longer than "abc", so that bytes left over from the old contents would show after the read.
  ASSERT_EQ(target->SetBytes(asBytes(std::string_view("longer"))), kOk);
  FileSupportFile file;
  file.SetPathFromString(folder / "bytes");
  ASSERT_EQ(file.Create(), kOk);
  Ref<IZunStream2> stream;
  ASSERT_EQ(file.NewStream(0, stream), kOk);
  // The stream is passed unopened, and the same one serves for the read below, so each call opens
  // it for itself and must close it again.
  ASSERT_EQ(query<IZunMmXValue>(source)->WriteToStream(*stream), kOk);
  EXPECT_EQ(folder.read("bytes"), "abc");
  ASSERT_EQ(query<IZunMmXValue>(target)->ReadFromStream(*stream), kOk);
  EXPECT_EQ(asText(static_cast<CByteArray&>(*target).bytes()), "abc");

  file.SetPathFromString(folder / "missing");
  // Making a stream for a missing file succeeds; the failure comes when the read tries to open it,
  // and the target keeps its three bytes.
  ASSERT_EQ(file.NewStream(0, stream), kOk);
  EXPECT_NE(query<IZunMmXValue>(target)->ReadFromStream(*stream), kOk);
  EXPECT_EQ(target->GetSize(), 3u);
}

}  // namespace
}  // namespace ruvi
