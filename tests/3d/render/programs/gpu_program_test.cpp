/*
 * Covers the three layers of a GPU program: the table of constants read from a binary blob, the
 * program holding source text or compiled code, and the program data that groups programs of one
 * shader stage by profile. The helpers write blobs byte by byte, so the tests can repeat, shorten
 * or falsify records at will.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3d/render/programs/gpu_program.h"

namespace ruvi {
namespace {

// Writes the lowest byte first whatever the host's byte order: 9 becomes 09 00 00 00.
void put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// One record as the blob lays it out: little-endian, unpadded, the name with its terminator.
void putRecord(std::vector<uint8_t>& out, const std::string& name, uint32_t registerIndex,
               const std::vector<uint8_t>& value = {}) {
  out.push_back(0);
  // The stored length counts the terminator, so "first" is written as 6.
  put32(out, static_cast<uint32_t>(name.size() + 1));
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(0);
  out.push_back(2);  // register set
  put32(out, registerIndex);
  put32(out, 4);  // register count
  out.push_back(1);
  out.push_back(3);
  for (const uint32_t field : {4u, 4u, 1u, 0u}) put32(out, field);
  // The value's length is written even when there is no value, so an empty default still takes
  // four bytes.
  put32(out, static_cast<uint32_t>(value.size()));
  out.insert(out.end(), value.begin(), value.end());
}

// A blob with a tag and no records is valid and gives an empty table. Both BATC and CTAB are
// accepted as tags.
std::vector<uint8_t> blob(const char* tag = "BATC") { return std::vector<uint8_t>(tag, tag + 4); }

TEST(GpuProgram, ConstantBlobsLoadRecordByRecord) {
  {
    CQLXDXGPUProgConstInfoTable table;
    EXPECT_EQ(table.LoadConstants(blob()), qlx::kOk);
    EXPECT_EQ(table.GetConstantCount(), 0u);
    // A blob too short for its tag, or with an unknown tag, gives kOutOfRange; damage within the
    // records gives kBadFileData.
    EXPECT_EQ(table.LoadConstants(std::vector<uint8_t>{'B', 'A', 'T'}), qlx::kOutOfRange);
    EXPECT_EQ(table.LoadConstants(blob("XXXX")), qlx::kOutOfRange);
  }
  // A second record of a name replaces the first in its place.
  std::vector<uint8_t> bytes = blob("CTAB");
  putRecord(bytes, "mWorldViewProj", 0);
  putRecord(bytes, "eyePosition", 4, {1, 2, 3, 4});
  putRecord(bytes, "mWorldViewProj", 9);
  CQLXDXGPUProgConstInfoTable table;
  ASSERT_EQ(table.LoadConstants(bytes), qlx::kOk);
  EXPECT_EQ(table.GetConstantCount(), 2u);
  SGPUProgConstInfo info;
  EXPECT_EQ(table.GetConstantByName("mWorldViewProj", &info), qlx::kOk);
  EXPECT_EQ(info.registerIndex, 9u);
  EXPECT_EQ(table.GetConstantByName("eyePosition", &info), qlx::kOk);
  EXPECT_EQ(info.defaultValue, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(info.rows, 4u);
  uint32_t index = 0;
  EXPECT_EQ(table.GetConstantIndex("missing", &index), qlx::kNotFound);
  // Two names are held, at indices 0 and 1, so 2 is the first index out of range.
  EXPECT_EQ(table.GetConstant(2, &info), qlx::kOutOfRange);

  // A record that claims more than the blob holds ends the load, keeping what came before it.
  std::vector<uint8_t> cut = blob();
  putRecord(cut, "first", 0);
  putRecord(cut, "second", 0, {9, 9});
  // The second record promises two value bytes and now has one, so loading stops there with one
  // constant kept.
  cut.resize(cut.size() - 1);
  CQLXDXGPUProgConstInfoTable partial;
  EXPECT_EQ(partial.LoadConstants(cut), qlx::kBadFileData);
  EXPECT_EQ(partial.GetConstantCount(), 1u);
  std::vector<uint8_t> huge = blob();
  huge.push_back(0);
  // The name length claims about two gigabytes with no bytes behind it, so the loader has to
  // compare a length with what remains before using it.
  put32(huge, 0x7FFFFFFF);
  EXPECT_EQ(CQLXDXGPUProgConstInfoTable().LoadConstants(huge), qlx::kBadFileData);
}

Ref<QLXGPUProgramSourceInfo> sourceOf(uint32_t profile, const std::string& text = "void main(){}") {
  auto program = makeRef<CQLXGPUProgramSourceInfo>();
  const std::string entry = "main";
  EXPECT_EQ(program->SetSource(profile, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, &entry, 1),
            qlx::kOk);
  return Ref<QLXGPUProgramSourceInfo>(program.get());
}

TEST(GpuProgram, SourcesKeepTheirTextAndRefuseBadProfiles) {
  const Ref<QLXGPUProgramSourceInfo> program = sourceOf(gpuprofile::kVertexSource, "abcdef");
  EXPECT_TRUE(program->IsSourceFlagSet());
  uint32_t length = 0;
  EXPECT_EQ(program->GetSource(nullptr, &length, nullptr), qlx::kOk);
  EXPECT_EQ(length, 6u);
  uint8_t buffer[4] = {};
  // A buffer shorter than the text is no error: the call copies the first three of six bytes and
  // still succeeds.
  length = 3;
  std::string entry;
  EXPECT_EQ(program->GetSource(buffer, &length, &entry), qlx::kOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "abc");
  EXPECT_EQ(entry, "main");
  for (const uint32_t bad : {0u, 6u, 7u, 13u}) {
    EXPECT_EQ(program->SetSource(bad, {buffer, 1}, &entry, 0), qlx::kOutOfRange) << bad;
  }
  // The refused calls above did not leave the old text in place: the length has gone from 6 to 0.
  EXPECT_EQ(program->GetSource(nullptr, &length, nullptr), qlx::kOk);
  EXPECT_EQ(length, 0u);
  const uint8_t code[] = {1, 2};
  EXPECT_EQ(program->SetCompiled(gpuprofile::kCompiledVertex, code, nullptr), qlx::kNullPointer);
  EXPECT_FALSE(program->HasCompiled());
}

TEST(GpuProgram, ProgramDataHoldsOneProgramAProfileOfOneStage) {
  CQLXShaderProgramData data;
  EXPECT_EQ(data.GetStage(), kQlxNoStage);
  const Ref<QLXGPUProgramSourceInfo> first = sourceOf(gpuprofile::kVertexSource);
  EXPECT_EQ(data.AddProgram(first.get()), qlx::kOk);
  // The first program fixes the stage, so a pixel program is refused from then on.
  EXPECT_EQ(data.AddProgram(sourceOf(gpuprofile::kPixelSource).get()), qlx::kOutOfRange);
  const Ref<QLXGPUProgramSourceInfo> second = sourceOf(gpuprofile::kVertexSource);
  // A program with a profile already present takes the earlier one's place. The compiled vertex
  // program has another profile of the same stage and is added beside it, which makes two.
  EXPECT_EQ(data.AddProgram(second.get()), qlx::kOk);
  EXPECT_EQ(data.AddProgram(sourceOf(gpuprofile::kCompiledVertex).get()), qlx::kOk);
  EXPECT_EQ(data.GetProgramCount(), 2u);
  Ref<QLXGPUProgramSourceInfo> found;
  EXPECT_EQ(data.GetProgramByProfile(gpuprofile::kVertexSource, &found), qlx::kOk);
  EXPECT_EQ(found.get(), second.get());
  EXPECT_EQ(data.GetProgramByProfile(gpuprofile::kCompiledVertexAlt, &found), qlx::kNoSuchService);
  uint32_t profiles[2] = {};
  // The count is the room on the way in, so one of the two profiles is written. The replaced
  // program's profile still comes first.
  uint32_t count = 1;
  EXPECT_EQ(data.GetProfiles(profiles, &count), qlx::kOk);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(profiles[0], gpuprofile::kVertexSource);
  EXPECT_TRUE(data.NeedsLoad(nullptr));
  EXPECT_EQ(data.Apply(nullptr), qlx::kNullPointer);
}

}  // namespace
}  // namespace ruvi
