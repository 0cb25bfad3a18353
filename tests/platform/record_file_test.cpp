// The keyed record file, read only: entries found by name below the root, values inline or in chains, and files
// whose links, lengths or header would lead a reader astray give nothing.
#include "platform/files/record_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_folder.h"

namespace ruvi {
namespace {

constexpr size_t kRecord = 64;

// A file of records: entries and chained parts are written at their indexes.
struct FileBuilder {
  Bytes bytes = header("LQPREF", 0);

  static Bytes header(std::string_view magic, int16_t version) {
    Bytes out(48, 0);
    std::copy(magic.begin(), magic.end(), out.begin());
    out[6] = static_cast<uint8_t>(version), out[7] = static_cast<uint8_t>(version >> 8);
    out[8] = out[9] = 0xFF;
    return out;
  }
  uint8_t* at(int index) {
    const size_t end = 48 + (static_cast<size_t>(index) + 1) * kRecord;
    if (bytes.size() < end) bytes.resize(end, 0);
    return &bytes[48 + static_cast<size_t>(index) * kRecord];
  }
  static void put16(uint8_t* to, int16_t value) { to[0] = uint8_t(value), to[1] = uint8_t(uint16_t(value) >> 8); }
  void entry(int index, std::string_view name, int16_t child, int16_t sibling, std::string_view value) {
    uint8_t* r = at(index);
    put16(r + 2, child);
    put16(r + 4, sibling);
    std::copy(name.begin(), name.end(), r + 6);
    r[40] = static_cast<uint8_t>(value.size());
    std::copy(value.begin(), value.end(), r + 48);
  }
  void chained(int index, std::string_view name, int16_t sibling, int64_t total, int16_t first) {
    entry(index, name, -1, sibling, "");
    uint8_t* r = at(index);
    r[40] = 0xFF;
    for (int i = 0; i < 8; ++i) r[48 + i] = static_cast<uint8_t>(uint64_t(total) >> (8 * i));
    put16(r + 56, first);
  }
  void part(int index, int16_t link, std::string_view text) {
    uint8_t* r = at(index);
    put16(r, link);
    std::copy(text.begin(), text.end(), r + 2);
  }
};

// Root 0 with the children "build" (inline), "Build" and "notes" (70 bytes in two parts).
FileBuilder sample() {
  FileBuilder file;
  file.entry(0, "root", 1, -1, "");
  file.entry(1, "Build", -1, 2, "7");
  file.entry(2, "build", -1, 3, "123456");
  file.chained(3, "notes", -1, 70, 4);
  file.part(4, 5, std::string(62, 'a'));
  file.part(5, -8, "bbbbbbbb");
  return file;
}

TEST(RecordFile, FindsEntriesByExactNameAndReadsTheirValues) {
  const auto file = RecordFile::parse(sample().bytes);
  ASSERT_TRUE(file);
  const auto build = file->findChild(RecordFile::kRoot, "build");
  ASSERT_TRUE(build);
  EXPECT_EQ(file->valueNumber(*build), 123456);
  EXPECT_EQ(*file->valueNumber(*build) % 1000, 456);
  EXPECT_EQ(file->valueText(*file->findChild(RecordFile::kRoot, "Build")), "7");
  EXPECT_FALSE(file->findChild(RecordFile::kRoot, "BUILD"));
  EXPECT_EQ(file->valueText(*file->findChild(RecordFile::kRoot, "notes")), std::string(62, 'a') + "bbbbbbbb");
  EXPECT_FALSE(file->findChild(RecordFile::Cursor{40}, "build"));

  FileBuilder digits;
  digits.entry(0, "root", 1, -1, "");
  digits.entry(1, "n", -1, -1, " 42abc");
  EXPECT_EQ(RecordFile::parse(digits.bytes)->valueNumber({1}), 42);
}

TEST(RecordFile, RefusesHeadersItDoesNotKnowAndLeavesTheFile) {
  EXPECT_FALSE(RecordFile::parse(FileBuilder::header("LQPREF", 1)));
  EXPECT_FALSE(RecordFile::parse(FileBuilder::header("QLPREF", 0)));
  EXPECT_FALSE(RecordFile::parse(Bytes(20, 0)));

  TempFolder folder;
  EXPECT_FALSE(RecordFile::open(path_FromText(folder / "absent")));
  EXPECT_FALSE(std::filesystem::exists(folder / "absent")) << "reading makes no file";
  const Bytes swapped = FileBuilder::header("QLPREF", 0);
  const std::string path = folder.write("swapped", asText(swapped));
  EXPECT_FALSE(RecordFile::open(path_FromText(path)));
  EXPECT_EQ(folder.read("swapped"), asText(swapped));
}

// Links in circles, lengths outside the format and chains that hold more or less than they claim give nothing.
TEST(RecordFile, GivesNothingForLinksAndLengthsOutOfBounds) {
  const struct {
    const char* what;
    bool valueSpoilt;  // else the links between entries
    void (*spoil)(FileBuilder&);
  } kCases[] = {
      {"siblings in a circle", false, [](FileBuilder& f) { FileBuilder::put16(f.at(3) + 4, 1); }},
      {"a sibling past the end", false, [](FileBuilder& f) { FileBuilder::put16(f.at(3) + 4, 900); }},
      {"an inline length above 16", true, [](FileBuilder& f) { f.at(3)[40] = 17; }},
      {"a negative length other than -1", true, [](FileBuilder& f) { f.at(3)[40] = 0xFE; }},
      {"a chain in a circle", true, [](FileBuilder& f) { f.part(5, 4, ""); }},
      {"a chain longer than its total", true, [](FileBuilder& f) { f.chained(3, "notes", -1, 60, 4); }},
      {"a chain shorter than its total", true, [](FileBuilder& f) { f.chained(3, "notes", -1, 71, 4); }},
      {"a total beyond the file", true, [](FileBuilder& f) { f.chained(3, "notes", -1, int64_t{1} << 40, 4); }},
      {"a last part holding more than a record", true, [](FileBuilder& f) { f.part(5, -100, ""); }},
  };
  for (const auto& [what, valueSpoilt, spoil] : kCases) {
    FileBuilder file = sample();
    spoil(file);
    const auto read = RecordFile::parse(file.bytes);
    ASSERT_TRUE(read) << what;
    const auto notes = read->findChild(RecordFile::kRoot, "notes");
    const auto missing = read->findChild(RecordFile::kRoot, "missing");
    // The walk for a missing name ends, and either the walk or the spoilt value gives nothing.
    EXPECT_FALSE(missing) << what;
    if (!valueSpoilt) continue;
    ASSERT_TRUE(notes) << what;
    EXPECT_FALSE(read->valueText(*notes)) << what;
  }
}

}  // namespace
}  // namespace ruvi
