/*
 * Saves compiled scripts into a chunk file, loads them into a second player and checks that they
 * print the same. The fixture keeps one author, file and context chunk through a test, so a later
 * save builds on the earlier one. Other tests damage single bytes of a good chunk, read one built
 * by hand or upgrade short pieces of bytecode.
 */
#include <gtest/gtest.h>

#include "container/chunk_file.h"
#include "platform/base/byte_writer.h"
#include "script/interpreter/invoke.h"
#include "script/stored/code_upgrade.h"
#include "script/stored/context_file.h"
#include "script/stored/script_chunks.h"
#include "support/script_runner.h"

namespace ruvi {
namespace {

constexpr int kCurrent = 0x1201;

constexpr std::string_view kSource = R"(global total
on main
  total = 0.1
  repeat with i = 1 to 3
    add i
  end repeat
  put total, "größe", 70000, #done
end
on add n
  total = total + n
end
on exitFrame
end)";
constexpr std::string_view kOutput = R"(6.1000 "größe" 70000 #done)";

class StoredScripts : public testing::Test {
 protected:
  void save(ScriptSaveMode mode) {
    ScriptContextSlot& slot = author.vm().castLib();
    lcontext_AssignChunks(slot, *file, mode);
    ASSERT_EQ(lcontext_SaveContext(slot, *file, contextChunk, mode), 0);
    lcontext_ClearWriteMarks(slot, mode, false);
  }

  // A failed load returns its error number as text. The fresh player ensures that what runs came
  // from the file and not from the author.
  std::string loadAndCall(std::string_view handler) {
    ScriptRunner player;
    int slot = -1;
    if (const int error = lcontext_FileRead(player.vm(), *file, 1, contextChunk, slot, kCurrent))
      return std::to_string(error);
    zvq_CallCastLibHandler(player.vm(), slot + 1, sym_NameStoreFind(handler), {});
    return player.takeOutput();
  }

  ScriptRunner author;
  Ref<ChunkFile> file = rif_CreateChunkFile();
  ChunkIndex contextChunk = rif_AddChunk(*file, fourCC("LctX"));
};

TEST_F(StoredScripts, RunAlikeAfterSavingAndLoading) {
  EXPECT_FALSE(author.compile("on broken\n)"));
  author.takeOutput();
  author.compile(kSource, kScriptMovie);
  EXPECT_EQ(author.call("main"), kOutput);
  save(ScriptSaveMode::Full);
  EXPECT_EQ(loadAndCall("main"), kOutput);

  // 300 characters are more than one length byte can tell. The new script also calls main, so the
  // load passes only if the first script is still whole after the incremental save.
  const std::string longName(300, 'n');
  author.compile("on later\nput #" + longName + "\nmain\nend", kScriptMovie);
  save(ScriptSaveMode::Incremental);
  EXPECT_EQ(loadAndCall("later"), "#" + longName + "\n" + std::string(kOutput));
}

TEST(StoredScript, AWhenTextEndsInItsLineEnd) {
  ScriptRunner runner;
  const Ref<ScriptBlock> script = runner.compile("on h\nwhen mouseUp then beep\nend");
  ASSERT_TRUE(script);
  const std::optional<Bytes> stored = lcontext_WriteScript(*script);
  ASSERT_TRUE(stored);
  const std::string_view bytes(reinterpret_cast<const char*>(stored->data()), stored->size());
  // The four-byte length, 6, counts the carriage return, which the literal in memory lacks. The
  // explicit 10 keeps the string_view from ending at the first zero byte.
  EXPECT_NE(bytes.find(std::string_view("\0\0\0\6 beep\r", 10)), std::string_view::npos);
  EXPECT_EQ(script->literals.at(0).value.text(), " beep");
}

TEST_F(StoredScripts, DeletedScriptsAreDroppedAndDamagedOnesFailTheLoad) {
  const auto script = author.compile(kSource, kScriptMovie);
  save(ScriptSaveMode::Full);
  const ChunkIndex chunk = rif_FindChunk(*file, fourCC("Lscr"));
  const Bytes sound = *lcontext_WriteScript(*script);
  const auto loadWith = [&](Bytes bytes) {
    rif_WriteChunk(*file, chunk, makeRef<MemHandle>(std::move(bytes)));
    return loadAndCall("main");
  };
  const auto patched = [&](size_t offset, uint8_t byte) {
    Bytes bytes = sound;
    bytes[offset] = byte;
    return bytes;
  };
  // The handler count is at 72 and the handler table's offset at 74: a cut at 73 splits the count,
  // one at 74 keeps it but loses the offset.
  EXPECT_EQ(loadWith(Bytes(sound.begin(), sound.begin() + 73)), "-126");
  EXPECT_EQ(loadWith(Bytes(sound.begin(), sound.begin() + 74)), "-117");
  EXPECT_EQ(loadWith(patched(72, 0x80)), "-117") << "a negative handler count";
  EXPECT_EQ(loadWith(patched(88, 0x01)), "-117") << "literal data outside the chunk";
  EXPECT_EQ(loadWith(patched(be_ReadU32(&sound[74]) + 8, 0x7F)), "") << "code outside the chunk";
  EXPECT_EQ(loadWith(patched(41, 0x03)), "");
  EXPECT_EQ(rif_ChunkLength(*file, chunk), 0u);
}

// One handler for old event 5 that reads a 6-byte slot, and one 80-bit literal.
Bytes oldestScriptChunk() {
  ByteWriter out;
  const auto extent = [&](uint16_t count, uint32_t offset) {
    out.u16(count);
    out.u32(offset);
  };
  // Offsets count from the start of the chunk, so a change of size here moves those behind it: the
  // header ends at 92, the handler record at 104, the zeros at 134, the code at 138, the literal
  // record at 144 and its data at 158.
  out.zeros(50);
  extent(6, 158);
  out.u32(0x21);
  extent(0, 0);
  extent(0, 0);
  extent(1, 92);
  extent(1, 138);
  out.u32(14);
  out.u32(144);
  out.bytes(Bytes{0, 0, 0, 5, 0, 0, 0, 4, 0, 0, 0, 134});
  out.zeros(30);
  out.bytes(Bytes{0x44, 0, 0x52, 12});
  extent(9, 0);
  // A length of 10, then the number: the sign is set, the exponent 0x4000 less 16383 is 1 and the
  // significand 0xA0 is 1.25, which makes -2.5.
  out.bytes(Bytes{0, 0, 0, 10, 0xC0, 0x00, 0xA0, 0, 0, 0, 0, 0, 0, 0});
  for (const int handler : {0, -1, -1, -1, -1, 0}) out.i16(handler);
  return out.take();
}

TEST_F(StoredScripts, TheOldestLayoutIsBroughtUpToDate) {
  const auto script = makeRef<ScriptBlock>(author.vm());
  ASSERT_EQ(lcontext_ReadScript(author.vm(), oldestScriptChunk(), *script, 0x4FF), 0);
  EXPECT_EQ(script->handlers[0].code, (Bytes{0x44, 0, 0x52, 2}));
  EXPECT_EQ(script->handlers[0].eventSlot, 10);
  // Old event 5 is now 10, so bits 0 and 5 (0x21) become bits 0 and 10, and the table grows from
  // six entries to eleven.
  EXPECT_EQ(script->eventMask, 0x401u);
  EXPECT_EQ(script->eventHandlers, (std::vector{0, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0}));
  EXPECT_EQ(script->literals[0].value.floating(), -2.5);
}

TEST(CodeUpgrade, RescalesRenumbersAndMeasures) {
  struct Case {
    int version;
    Bytes before;
    Bytes after;
    std::optional<int> depth;
  };
  // Byte offsets become slot numbers, at 8 bytes a slot for 0x600 (16 to 2, 256 to 32) and 6 for
  // 0x4FF (12 to 2). The operand of 0x41 changes only in some places: 24 becomes 3 right before
  // 0x59, 0x25, but stays where another 0x03 comes between and 0x16 ends the code.
  const Case cases[] = {
      {0x600, {0x4B, 16, 0x81, 1, 0, 0x05, 0x92, 1, 0}, {0x4B, 2, 0xAE, 1, 0, 0x05, 0x92, 0, 32}, 2},
      {0x600, {0x03, 0x41, 24, 0x59, 0x25}, {0x03, 0x41, 3, 0x59, 0x25}, 2},
      {0x600, {0x03, 0x41, 24, 0x03, 0x59, 0x16}, {0x03, 0x41, 24, 0x03, 0x59, 0x16}, 3},
      {0x4FF, {0x41, 1, 0x1B, 0x41, 12, 0x59, 0x25}, {0x41, 1, 0x23, 0x41, 2, 0x68, 0x25}, 2},
      {0x800, {0x03, 0x03, 0x42, 2, 0x57, 0}, {0x03, 0x03, 0x42, 2, 0x57, 0}, 3},
      {0x800, {0x03, 0x65, 1}, {0x03, 0x65, 1}, 1},
      {0x800, {0x03}, {0x03}, std::nullopt},
      {0x800, {0x8B, 0}, {0x8B, 0}, std::nullopt},
  };
  for (const Case& test : cases) {
    Bytes code = test.before;
    EXPECT_EQ(upgradeHandlerCode(code, test.version), test.depth) << testing::PrintToString(test.before);
    EXPECT_EQ(code, test.after);
  }
}

}  // namespace
}  // namespace ruvi
