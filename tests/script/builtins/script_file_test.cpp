/*
 * Runs short scripts against a real file and checks both what they print and what the file holds
 * afterwards. Each row of the table gives the statements, the expected output and the final
 * contents. The loop gives every row a new folder and a new runner, so no row depends on files
 * that another one made or changed. Rows that end in an error have their contents checked too,
 * since a refused call has to leave "abcdef" in place.
 */
#include "script/builtins/script_file.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/script_runner.h"
#include "support/temp_folder.h"

namespace ruvi {
namespace {

// Each case starts with `f` naming a file that holds "abcdef", in the folder `d`.
TEST(ScriptFile, ReadsWritesAndManagesFiles) {
  // In the third row the write at position 2 replaces the c alone, and the read goes on from
  // position 3, which gives "def".
  const std::array<const char*, 3> cases[] = {
      {"put f.read(2), f.position, f.size, f.read(99), f.read", R"("ab" 2 6 "cdef" "")", "abcdef"},
      {R"(put f.write("x"), f.write("y"), f.close())", "0 0 0", "xy"},
      {"f.open([#write: 1, #read: 1])\nf.position = 2\nf.write(\"X\")\nput f.read()", R"("def")", "abXdef"},
      {"put f.open(), f.write(\"x\")", "0 1", "abcdef"},
      {"f.write(5)", "error 10", "abcdef"},
      {"f.open(1)", "error 19", "abcdef"},
      {"f.writeValue()", "error 22", "abcdef"},
      {"g = file(d & \"/v\")\ng.writeValue([#a: [1, \"s\"]])\ng.close()\nput g.readValue(), g.readValue()",
       R"([#a: [1, "s"]] 1)", "abcdef"},
      {"g = file(d & \"/g\")\ng.write(\"new\")\nput g.copyTo(d & \"/f\"), g.delete(), g.delete(), g.exists", "0 0 1 0",
       "new"},
      {"g = file(d & \"/a/b\")\nput g.createFolder(), g.getTempPath([#extension: \".t\", #create: 0]) contains "
       "\"b/temp\", "
       "g.deleteFolder()",
       "0 1 0", "abcdef"},
      // Names asked for without making their files are not given twice.
      {"g = file(d)\na = g.getTempPath([#create: 0])\nput a contains \"/temp\", a <> g.getTempPath([#create: 0])",
       "1 1", "abcdef"},
      {"put file().read(), file().exists, f.ilk(), f.volumeInfo.blockSize > 0", "1 0 #file 1", "abcdef"},
  };
  for (const auto& [statements, output, contents] : cases) {
    const TempFolder folder;
    folder.write("f", "abcdef");
    ScriptRunner runner;
    // The scripts call `file`, so it has to be among the globals before they run.
    bi_Register(runner.vm().globals, {sym::file, sfile_New, "*"});
    EXPECT_EQ(runner.runStatements(fmt::format("d = \"{}\"\nf = file(d & \"/f\")\n{}", folder.path(), statements)),
              output)
        << statements;
    EXPECT_EQ(folder.read("f"), contents) << statements;
  }
}

}  // namespace
}  // namespace ruvi
