// FileIO through scripts: opening and creating, text in character sets, tokens and lines, bytes, and statuses.
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "modules/fileio/support_file.h"
#include "support/authored_cases.h"
#include "support/headless_player.h"
#include "support/movie_script.h"
#include "support/temp_folder.h"

namespace ruvi {
namespace {

using namespace std::string_literals;

struct FileCase {
  std::string before;  // the file's contents before, or none
  std::string statements;
  std::string output;
  std::string after = "";  // the file's contents after, when given
};

// `f` is a new instance and `p` the path of a file in a folder of the case's own.
void expectFileCases(std::initializer_list<FileCase> cases) {
  for (const FileCase& test : cases) {
    TempFolder folder;
    if (!test.before.empty()) folder.write("f", test.before);
    const std::string statements =
        "f = plix(\"fileio\").new()\np = \"" + folder / "f" + "\"\n" + replacingAll(test.statements, ";", "\n");
    EXPECT_EQ(replacingAll(authored(statements), "\n", " | "), test.output) << test.statements;
    if (!test.after.empty()) {
      EXPECT_EQ(folder.read("f"), test.after) << test.statements;
    }
  }
}

TEST(FileIo, ReportsEveryOutcomeAsAStatus) {
  expectFileCases({
      {"", "put [f.status(), f.error(-43), f.error(5), f.error(0), f.fileName()]",
       "[0, \"File not found\", \"Unknown error\", \"OK\", \"\"]"},
      {"", "f.openFile(p, 0);a = f.status();f.openFile(p, 1);b = f.status();f.openFile(p, 2);put [a, b, f.status()]",
       "[-43, -43, -43]"},
      {"", "f.openFile(\"\", 1);put f.status();f.openFile(p & p, 1);put f.status()", "-37 | -43"},
      {"", "n = \"a\";repeat with i = 1 to 1100\nput \"b\" after n\nend repeat;f.openFile(n, 1);put f.status()", "-37"},
      {"", "f.writeString(\"x\");a = f.status();f.readLine();put [a, f.status(), f.getLength()]", "[-38, -38, VOID]"},
      {"x", "f.openFile(p, 7);put [f.status(), f.fileName()]", "[-36, \"\"]"},
      {"x", "f.openFile(p, 1);f.writeString(\"y\");put f.status();f.closeFile();put [f.status(), f.fileName()]",
       "-123 | [0, \"\"]", "x"},
      {"x", "f.openFile(p, 2);f.readFile();put f.status()", "-124"},
      {"x", "f.createFile(p);put f.status();f.openFile(p, 1);f.openFile(p, 1);put f.status();put f.readFile()",
       "-122 | -121 | \"x\""},
      {"", "f.createFile(p);put f.status();f.openFile(p, 0);f.writeString(\"new\");put [f.status(), f.getLength()]",
       "0 | [0, 3]", "new"},
      // A folder is there already too, and is no file to open.
      {"", "d = chars(p, 1, length(p) - 2);f.createFile(d);a = f.status();f.openFile(d, 1);put [a, f.status()]",
       "[-122, -43]"},
      {"x", "f.openFile(p, 0);f.delete();put f.status();f.openFile(p, 1);put f.status()", "0 | -43"},
      // A write at a position before the start writes nothing and leaves the position alone, wherever the last read
      // left the stream.
      {"abc",
       "f.openFile(p, 0);f.readFile();f.setPosition(-2);f.writeString(\"zz\");put [f.status(), f.getPosition()];"
       "f.writeByteArray(byteArray(\"yy\"));f.writeReturn(#unix);put [f.status(), f.getPosition(), f.getLength()]",
       "[-36, -2] | [-36, -2, 3]", "abc"},
      {"",
       "f.setCharSet(\"no-such-set\");put [f.status(), f.getCharSet()];f.setCharSet(\"UTF-16BE\");put "
       "[f.status(), f.getCharSet()]",
       "[-125, \"utf-8\"] | [0, \"utf-16be\"]"},
      {"", "put [f.version(), ilk(getOSDirectory())]", "[\"FileIO for Vantorix 12.1.6.r156 (Jun 15 2015)\", #string]"},
  });
}

// A write that the file's size limit cuts short keeps what it wrote, and the position follows those bytes, so that
// a later write goes after them and not over the file's start.
TEST(FileIo, AWriteThatFailsPartwayMovesThePositionPastWhatItWrote) {
  TempFolder folder;
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  rlimit small = limit;
  small.rlim_cur = 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string output = authored("f = plix(\"fileio\").new()\np = \"" + folder / "f" +
                                      "\"\nf.createFile(p)\nf.openFile(p, 0)\nf.writeString(\"abcdefghijklmnop\")\n"
                                      "put [f.status(), f.getPosition(), f.getLength()]");
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(output, "[-36, 10, 10]");
  EXPECT_EQ(folder.read("f"), "abcdefghij");
}

TEST(FileIo, WritesTextInItsCharacterSet) {
  expectFileCases({
      {"",
       "f.createFile(p);f.openFile(p, 2);f.setCharSet(\"utf-16\");f.writeString(\"h\" & numToChar(233) & "
       "\"llo\");put f.getPosition()",
       "10", "h\0\xE9\0l\0l\0o\0"s},
      {"", "f.createFile(p);f.openFile(p, 2);f.setCharSet(\"utf-16be\");f.writeString(\"h\" & numToChar(233))", "",
       "\0h\0\xE9"s},
      {"",
       "f.createFile(p);f.openFile(p, 2);f.setCharSet(\"iso-8859-1\");f.writeString(\"h\" & numToChar(233) & "
       "numToChar(8364))",
       "", "h\xE9?"},
      {"", "f.createFile(p);f.openFile(p, 2);f.writeReturn(#windows);f.writeReturn(#foo);f.writeReturn(#unix)", "",
       "\r\n\r\n"},
      {"", "f.createFile(p);f.openFile(p, 2);f.setCharSet(\"utf-16\");f.writeReturn(#windows)", "", "\r\0\n\0"s},
      {"",
       "f.createFile(p);f.openFile(p, 2);f.writeChar(\"\xF0\x9F\x98\x80z\");f.writeChar(\"\");put "
       "f.getPosition()",
       "4", "\xF0\x9F\x98\x80"},
      // Writing does not cut the file short, in any mode.
      {"0123456789",
       "f.openFile(p, 2);f.writeString(\"abc\");f.closeFile();f.openFile(p, 0);f.setPosition(8);"
       "f.writeString(\"XYZ\")",
       "", "abc34567XYZ"},
  });
}

TEST(FileIo, ReadsCharactersWordsTokensAndLines) {
  expectFileCases({
      {"a\rb", "f.openFile(p, 1);put [f.readLine(), f.readLine(), f.readLine(), f.status()]",
       "[\"a | \", \"b\", \"\", 0]"},
      {"a\nb\n", "f.openFile(p, 1);f.setNewlineConversion(1);put [f.readLine(), f.readLine()]", "[\"a | \", \"b | \"]"},
      // A token left at its turned line end passes over it, so that a loop over the lines of LF ends reaches the end.
      {"ab\ncd\n",
       "f.openFile(p, 1);f.setNewlineConversion(1);put [f.readToken(RETURN, RETURN), f.readToken(RETURN, RETURN), "
       "f.getPosition(), f.readToken(RETURN, RETURN), f.getPosition()]",
       "[\"ab\", \"cd\", 5, \"\", 6]"},
      // A skip set that names the LF itself passes over it too, also when the sets are read a character at a time.
      {"ab\n\ncd",
       "f.openFile(p, 1);f.setNewlineConversion(1);l = numToChar(10);put [f.readToken(l, RETURN), f.readToken(l, "
       "RETURN), f.getPosition()];f.setPosition(0);put [f.readToken(l, RETURN & \"\xC3\xA9\"), f.readToken(l, RETURN "
       "& \"\xC3\xA9\")]",
       "[\"ab\", \"cd\", 6] | [\"ab\", \"cd\"]"},
      // Lines and runs of blanks longer than the file is read ahead at once, and a last unit cut short.
      {std::string(300, 'a') + "\nb",
       "f.openFile(p, 1);f.setNewlineConversion(1);put [length(f.readLine()), "
       "f.readLine(), f.getPosition()]",
       "[301, \"b\", 302]"},
      // Each line ends at its CR, which it keeps: an LF of a CR LF begins the next line, and the last needs no end.
      {"a\r\nb\r\n\r\rlast",
       "f.openFile(p, 1);repeat with i = 1 to 6\nl = f.readLine()\nput [length(l), charToNum(l), "
       "f.getPosition()]\nend repeat",
       "[2, 97, 2] | [3, 10, 5] | [2, 10, 7] | [1, 13, 8] | [4, 108, 12] | [0, 0, 12]"},
      // A zero byte is a character of its line, a byte that is no UTF-8 reads as U+FFFD, and the next line begins
      // after its CR; a character may lie across the blocks that a long line is read in.
      {"a\0b\rab\xFF"
       "cd\r"s +
           std::string(127, 'a') + "\xC3\xA9" + std::string(300, 'b') + "\rz",
       "f.openFile(p, 1);l = f.readLine();put [length(l), charToNum(l.char[2]), f.readLine(), length(f.readLine()), "
       "f.readLine(), f.getPosition()]",
       "[4, 0, \"ab\xEF\xBF\xBD"
       "cd | \", 429, \"z\", 441]"},
      // The same at the edge of the 64 kB that the file's stream holds at once: a character across it, and a run of
      // blanks up to it before a word.
      {std::string(65535, 'a') + "\xC3\xA9\rb" + std::string(65530, ' ') + "word rest",
       "f.openFile(p, 1);put [length(f.readLine()), f.getPosition(), f.readWord(), f.getPosition(), f.readWord()]",
       "[65537, 65538, \"b\", 65539, \"word\"]"},
      // A read after setPosition, and after another writer changed the bytes already read ahead.
      {"one\rtwo\rthree\r",
       "f.openFile(p, 1);put [f.readLine(), f.readWord()];f.setPosition(1);put [f.readLine(), f.getPosition()];"
       "w = plix(\"fileio\").new();w.openFile(p, 2);w.setPosition(4);w.writeString(\"TWO\");"
       "put [f.readLine(), f.readWord(), f.getPosition()]",
       "[\"one | \", \"two\"] | [\"ne | \", 4] | [\"TWO | \", \"three\", 13]"},
      // The same where the reader asks the length after the change and before its next line.
      {"one\rtwo\rthree\r",
       "f.openFile(p, 1);put f.readLine();w = plix(\"fileio\").new();w.openFile(p, 2);w.setPosition(4);"
       "w.writeString(\"TWO\");put [f.getLength(), f.readLine(), f.readLine()]",
       "\"one | \" | [14, \"TWO | \", \"three | \"]"},
      // A line in another set is converted, and one that does not convert is no text, though it has been read.
      {"h\xE9\rx",
       "f.openFile(p, 1);f.setCharSet(\"iso-8859-1\");l = f.readLine();put [length(l), charToNum(char 2 of l), "
       "f.getPosition()];f.setPosition(0);f.setCharSet(\"us-ascii\");put [f.readLine(), f.status(), f.getPosition()]",
       "[3, 233, 3] | [VOID, -126, 3]"},
      // Past the end a line is empty, and the status and the position stay as they were.
      {"ab\rc",
       "f.openFile(p, 1);f.setPosition(9);put [f.readLine(), f.status(), f.getPosition()];f.setPosition(3);"
       "put [f.readLine(), f.readLine(), f.getPosition()]",
       "[\"\", 0, 9] | [\"c\", \"\", 4]"},
      {std::string(200, ' ') + "ab cd", "f.openFile(p, 1);put [f.readWord(), f.getPosition(), f.readWord()]",
       "[\"ab\", 202, \"cd\"]"},
      {"a\0\r\0b"s, "f.openFile(p, 1);f.setCharSet(\"utf-16le\");put [f.readLine(), f.readLine(), f.getPosition()]",
       "[\"a | \", \"\", 5]"},
      {"  ab cd", "f.openFile(p, 1);put [f.readWord(), f.readWord(), f.readWord()]", "[\"ab\", \"cd\", \"\"]"},
      {"xxa,b", "f.openFile(p, 1);put [f.readToken(\"x\", \",\"), f.getPosition(), f.readChar()]", "[\"a\", 3, \",\"]"},
      {"ab", "f.openFile(p, 1);put [f.readChar(), f.readChar(), f.status(), f.readChar(), f.status()]",
       "[\"a\", \"b\", 0, \"\", -1]"},
      {"\xF0\x9F\x98\x80"
       "a",
       "f.openFile(p, 1);c = f.readChar();put [length(c), charToNum(c), f.getPosition()]", "[1, 128512, 4]"},
      {"\x3D\xD8\x00\xDE"
       "a\0"s,
       "f.openFile(p, 1);f.setCharSet(\"utf-16\");c = f.readChar();put [charToNum(c), "
       "f.readChar(), f.getPosition()]",
       "[128512, \"a\", 6]"},
      {"h\xE9!",
       "f.openFile(p, 1);f.setCharSet(\"iso-8859-1\");put [charToNum(f.readChar()), charToNum(f.readChar()), "
       "f.readChar()]",
       "[104, 233, \"!\"]"},
      // A byte of no character, undefined in Windows Latin or a bad lead in EUC-JP, fails alone: what follows it reads.
      {"a\x81"
       "bc",
       "f.openFile(p, 1);f.setCharSet(\"windows-1252\");f.readChar();a = f.readChar();put [a, f.status(), "
       "f.getPosition(), f.readChar(), f.readChar()]",
       "[VOID, -126, 2, \"b\", \"c\"]"},
      {"\xFF\xA4\xA2x", "f.openFile(p, 1);f.setCharSet(\"euc-jp\");f.readChar();put [f.readChar(), f.readChar()]",
       "[\"\xE3\x81\x82\", \"x\"]"},
      // So does a high surrogate of UTF-16 that no low one follows, in either order.
      {"a\0\x3D\xD8"
       "b\0"s,
       "f.openFile(p, 1);f.setCharSet(\"utf-16le\");f.readChar();a = f.readChar();put [a, f.status(), "
       "f.getPosition(), f.readChar()]",
       "[VOID, -126, 4, \"b\"]"},
      {"\xD8\x3D\0b\xD8\x3D"s,
       "f.openFile(p, 1);f.setCharSet(\"utf-16be\");f.readChar();put [f.readChar(), f.readChar(), f.status(), "
       "f.getPosition()]",
       "[\"b\", VOID, -126, 6]"},
      {"a\0b\0 \0c\0"s, "f.openFile(p, 1);f.setCharSet(\"utf-16le\");put [f.readWord(), f.readFile()]",
       "[\"ab\", \" c\"]"},
      // A zero byte is a character of the text, in UTF-8 and in another set of bytes, read whole or a character at a
      // time, and so is a zero unit of UTF-16, within a word as in the rest of the file.
      {"a\0\0\0b\0 \0c\0"s,
       "f.openFile(p, 1);f.setCharSet(\"utf-16le\");w = f.readWord();put [w.length, charToNum(w.char[2]), "
       "f.readFile()];f.setPosition(2);put [f.readChar().length, f.getPosition()]",
       "[3, 0, \" c\"] | [1, 4]"},
      {"a\0b"s,
       "f.openFile(p, 1);t = f.readFile();put [t.length, charToNum(t.char[2]), t.char[3]];f.setPosition(1);"
       "put [f.readChar().length, f.getPosition()];f.setCharSet(\"windows-1252\");f.setPosition(0);"
       "put f.readFile().length",
       "[3, 0, \"b\"] | [1, 2] | 3"},
      {"ab\xFF"
       "c",
       "f.openFile(p, 1);put f.readFile()",
       "\"ab\xEF\xBF\xBD"
       "c\""},
      // A noncharacter is one character, of three or four bytes, that one mark stands for.
      {"a\xEF\xBF\xBE"
       "b\xF4\x8F\xBF\xBF"
       "c",
       "f.openFile(p, 1);t = f.readFile();put [t.length, charToNum(t.char[2]), charToNum(t.char[4]), t.char[5]]",
       "[5, 65533, 65533, \"c\"]"},
      {"abc", "f.openFile(p, 1);f.setPosition(-1);put [f.readFile(), f.status(), f.readChar(), f.readByteArray(1)]",
       "[VOID, -36, VOID, VOID]"},
      {"abc",
       "f.openFile(p, 1);f.setPosition(-1);put [f.readLine(), f.status(), f.getPosition(), f.readWord(), f.status(), "
       "f.getPosition(), f.readToken(\"\", \"b\"), f.status()]",
       "[VOID, -36, -1, VOID, -36, -1, VOID, -36]"},
      {"abc", "f.openFile(p, 1);f.setPosition(1);put [f.readFile(), f.getPosition(), f.readFile()]",
       "[\"bc\", 3, \"\"]"},
      // A position that is no number is refused, and the position stays where it was.
      {"abc",
       "f.openFile(p, 1);f.setPosition(2);f.setPosition(\"1\");a = f.status();f.setPosition(#one);b = f.status();put "
       "[a, b, f.readFile()]",
       "[-127, -127, \"c\"]"},
  });
}

// A token's sets may hold characters beyond ASCII, which end or begin it only where the file holds them whole: not at
// a character that shares a byte with one of them, and in the file's own set.
TEST(FileIo, ATokenEndsAtWholeCharactersOfItsSets) {
  expectFileCases({
      {"it\xE2\x80\x99s\xE2\x80\x94here",
       "f.openFile(p, 1);put [f.readToken(\"\", \"\xE2\x80\x94\"), f.readToken(\"\", \"\xE2\x80\x94\")]",
       "[\"it\xE2\x80\x99s\xE2\x80\x94\", \"here\"]"},
      {"\xE2\x80\x94\xE2\x80\x94"
       "a\xC3\xA0\xE2\x80\x94z",
       "f.openFile(p, 1);put [f.readToken(\"\xE2\x80\x94\", \"\xE2\x80\x94\"), f.getPosition(), f.readChar()]",
       "[\"a\xC3\xA0\", 9, \"\xE2\x80\x94\"]"},
      {"a\0\xE0\0b\0\xE9\0c\0"s,
       "f.openFile(p, 1);f.setCharSet(\"utf-16le\");put [f.readToken(\"\", \"\xC3\xA9\"), f.readToken(\"\", "
       "\"\xC3\xA9\")]",
       "[\"a\xC3\xA0"
       "b\xC3\xA9\", \"c\"]"},
      // In Shift_JIS the second byte of the first character is a backslash.
      {"\x95\x5C\x8E\xA6|x",
       "f.openFile(p, 1);f.setCharSet(\"shift_jis\");put [f.readToken(\"\", \"\xE7\xA4\xBA\"), f.readToken(\"\", "
       "\"\xE7\xA4\xBA\")]",
       "[\"\xE8\xA1\xA8\xE7\xA4\xBA\", \"|x\"]"},
      // Breaks of ASCII that are also the second byte of a character before them: ポ in Shift_JIS, 功 in Big5, and
      // the third byte of À, of four, in GB18030.
      {"a\x83\x7C|b|",
       "f.openFile(p, 1);f.setCharSet(\"Shift_JIS\");put [f.readToken(\"|\", \"|\"), f.getPosition(), "
       "f.readToken(\"|\", \"|\")]",
       "[\"a\xE3\x83\x9D\", 3, \"b\"]"},
      {"\xA5\x5C\\x",
       "f.openFile(p, 1);f.setCharSet(\"big5\");put [f.readToken(\"\", \"\\\"), f.readToken(\"\", \"\\\")]",
       "[\"\xE5\x8A\x9F\\\", \"x\"]"},
      {"\x81\x30\x86\x38"
       "8x",
       "f.openFile(p, 1);f.setCharSet(\"gb18030\");put [f.readToken(\"\", \"8\"), f.readToken(\"\", \"8\")]",
       "[\"\xC3\x80"
       "8\", \"x\"]"},
  });
}

// In ISO-2022-JP a character is read in the state that the last designation before it sets, wherever a read starts:
// after another read, or where the script set the position.
TEST(FileIo, TextWithShiftStatesReadsInTheStateOfEachPosition) {
  const std::string jis = "a\x1B$BF|K\\\x1B(Bb";  // a, 日本 in two-byte characters, b
  expectFileCases({
      {jis,
       "f.openFile(p, 1);f.setCharSet(\"iso-2022-jp\");r = [];repeat with i = 1 to 5\nadd r, [f.readChar(), "
       "f.status(), f.getPosition()]\nend repeat;put r",
       "[[\"a\", 0, 1], [\"\xE6\x97\xA5\", 0, 6], [\"\xE6\x9C\xAC\", 0, 8], [\"b\", 0, 12], [\"\", -1, 12]]"},
      {jis,
       "f.openFile(p, 1);f.setCharSet(\"iso-2022-jp\");f.setPosition(6);a = f.readChar();f.setPosition(4);put [a, "
       "f.readFile(), f.status()]",
       "[\"\xE6\x9C\xAC\", \"\xE6\x97\xA5\xE6\x9C\xAC"
       "b\", 0]"},
      {jis, "f.openFile(p, 1);f.setCharSet(\"iso-2022-jp\");put [f.readToken(\"\", \"\xE6\x9C\xAC\"), f.readFile()]",
       "[\"a\xE6\x97\xA5\xE6\x9C\xAC\", \"b\"]"},
      // The | of 日 and the backslash of 本 are no breaks, and a word after a designation and a blank is read in the
      // state that it sets.
      {"\x1B$BF|\x1B(B|\x1B$B K\\\x1B(B \\x",
       "f.openFile(p, 1);f.setCharSet(\"iso-2022-jp\");put [f.readToken(\"\", \"|\"), f.readWord(), f.readToken(\"\", "
       "\"\\\"), f.readFile()]",
       "[\"\xE6\x97\xA5|\", \"\xE6\x9C\xAC\", \" \\\", \"x\"]"},
      // Another instance writing over a designation, or over the + that opens a run of UTF-7, changes the state of
      // the bytes after it for a reader that has read them already.
      {"xxxx\x1B$BF|K\\\x1B(B",
       "f.openFile(p, 1);f.setCharSet(\"iso-2022-jp\");f.setPosition(7);a = f.readChar();w = "
       "plix(\"fileio\").new();w.openFile(p, 0);w.setPosition(4);w.writeString(\"yyy\");f.setPosition(7);put [a, "
       "f.readChar(), f.readChar()]",
       "[\"\xE6\x97\xA5\", \"F\", \"|\"]"},
      {"a+ZeVnLA-b",
       "f.openFile(p, 1);f.setCharSet(\"utf-7\");a = [f.readChar(), f.readChar()];w = "
       "plix(\"fileio\").new();w.openFile(p, 0);w.setPosition(1);w.writeString(\"Z\");put [a, f.readChar(), "
       "f.readChar()]",
       "[[\"a\", \"\xE6\x97\xA5\"], \"n\", \"L\"]"},
  });
}

TEST(FileIo, ReadsAndWritesByteArrays) {
  expectFileCases({
      {"abcdef", "f.openFile(p, 1);b = f.readByteArray(4);put [b.toHexString(1, 9), f.getPosition()]",
       "[\"61 62 63 64\", 4]"},
      {"abcdef", "f.openFile(p, 1);t = byteArray(\"XYZW\");f.readByteArray(2, t, 2);put t.toHexString(1, 9)",
       "\"58 61 62\""},
      {"ab", "f.openFile(p, 1);f.setPosition(2);put f.readByteArray(2);put f.status()", "VOID | -1"},
      {"ab",
       "f.openFile(p, 1);f.readByteArray(-1);a = f.status();f.readByteArray(1, byteArray(), 0);put [a, "
       "f.status()]",
       "[-127, -127]"},
      {"ab", "f.openFile(p, 1);f.readByteArray(1, 5)", "error 19"},
      {"",
       "f.createFile(p);f.openFile(p, 2);f.writeByteArray(byteArray(\"abcd\"), 2, 2);f.writeByteArray(byteArray("
       "\"ef\"));put f.status()",
       "0", "bcef"},
      {"", "f.createFile(p);f.openFile(p, 2);f.writeByteArray(byteArray(\"ab\"), 0, 1);put f.status()", "-127"},
      {"x", "f.openFile(p, 0);f.writeByteArray(byteArray(\"ab\"), 0, 0);put f.status()", "0", "x"},
  });
}

// A large file read a line at a time: each line comes from the buffer, not from a read of its own, and the lines that
// lie across the buffer's windows come whole.
TEST(FileIo, ReadsALargeFileLineByLine) {
  TempFolder folder;
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\r";
  folder.write("big", text);
  EXPECT_EQ(authored("f = plix(\"fileio\").new()\nf.openFile(\"" + folder / "big" +
                     "\", 1)\nn = 0\nk = 0\nrepeat while f.getPosition() < f.getLength()\nl = f.readLine()\n"
                     "n = n + 1\nif l <> \"line\" && n - 1 & RETURN then k = k + 1\nend repeat\nput [n, k, l]"),
            "[20000, 0, \"line 19999\n\"]");
}

// The length is kept between reads; a reader that has come to the end still sees what another writer appends.
TEST(FileIo, AReaderAtTheEndSeesWhatIsAppended) {
  TempFolder folder;
  folder.write("log", "one\rtwo\r");
  const std::string path = folder / "log";
  EXPECT_EQ(
      authored("r = plix(\"fileio\").new()\nr.openFile(\"" + path + "\", 1)\nw = plix(\"fileio\").new()\n" +
               "w.openFile(\"" + path + "\", 2)\nput r.readLine(), r.readLine(), r.getPosition(), r.getLength()\n" +
               "w.setPosition(w.getLength())\nw.writeString(\"more\" & RETURN)\n" +
               "put r.getLength(), r.readLine(), r.getPosition() < r.getLength()"),
      "\"one\n\" \"two\n\" 8 8\n13 \"more\n\" 0");
  // And one in the middle, which has read the length and the start of the file already, sees what is appended and
  // what is written over.
  folder.write("log", "one\rtwo\r");
  EXPECT_EQ(authored("r = plix(\"fileio\").new()\nr.openFile(\"" + path + "\", 1)\nw = plix(\"fileio\").new()\n" +
                     "w.openFile(\"" + path + "\", 2)\nput r.readLine(), r.getLength()\n" +
                     "w.setPosition(w.getLength())\nw.writeString(\"more\" & RETURN)\nw.setPosition(4)\n" +
                     "w.writeString(\"TWO\")\nput r.getLength(), r.readFile()"),
            "\"one\n\" 8\n13 \"TWO\nmore\n\"");
}

// A file cut short underneath: a reader past what is left reads the end, and the length is the file's.
TEST(FileIo, AReaderSeesTheFileCutShortUnderneath) {
  TempFolder folder;
  folder.write("log", "one\rtwo\rthree\r");
  const std::string path = folder / "log";
  AuthoringSession session;
  EXPECT_EQ(session.run("global r\nr = plix(\"fileio\").new()\nr.openFile(\"" + path + "\", 1)\nput r.readLine()"),
            "\"one\n\"");
  ASSERT_EQ(::truncate(path.c_str(), 4), 0);
  EXPECT_EQ(session.run("global r\nput [r.readLine(), r.status(), r.getLength(), r.getPosition()]"), "[\"\", 0, 4, 4]");
}

}  // namespace
}  // namespace ruvi

namespace ruvi {
namespace {

// A relative name starts in the movie's folder, for creating as for opening.
TEST(FileIo, RelativeNamesStartInTheMoviesFolder) {
  TestBundle bundle;
  constexpr const char* kMovieScript = R"(
on startMovie
  f = plix("fileio").new()
  f.createFile("saved.txt")
  f.openFile("saved.txt", 0)
  f.writeString("kept")
  put [f.status(), f.fileName() contains "saved.txt"]
  f.closeFile()
end
)";
  const std::string output = playMovieScript(bundle, kMovieScript, 2);
  EXPECT_EQ(output, "[0, 1]");
  EXPECT_EQ(bundle.read("saved.txt"), "kept");
}

// The folder that getOSDirectory() names ends with its separator, as the movie's folder does, so that a file's name
// added to it names a file inside that folder.
TEST(FileIo, ANameAddedToTheSystemFolderNamesAFileInsideIt) {
  TestBundle bundle;
  const TempFolder home;
  const char* const before = std::getenv("XDG_DATA_HOME");
  const std::string kept = before ? before : "";
  setenv("XDG_DATA_HOME", home.path().c_str(), 1);
  constexpr const char* kMovieScript = R"(
on startMovie
  f = plix("fileio").new()
  f.createFile(getOSDirectory() & "notes.txt")
  f.openFile(getOSDirectory() & "notes.txt", 0)
  f.writeString("kept")
  f.closeFile()
  put getOSDirectory()
end
)";
  const std::string output = playMovieScript(bundle, kMovieScript, 2);
  if (before) {
    setenv("XDG_DATA_HOME", kept.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
  ASSERT_GT(output.size(), 2u);
  const std::filesystem::path folder = output.substr(1, output.size() - 2);
  EXPECT_TRUE(folder.string().starts_with(home.path())) << output;
  std::ifstream file(folder / "notes.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "kept") << output;
}

// A page in windows-1252 read as UTF-8, the default, reads whole, each byte that is no UTF-8 a U+FFFD, by readFile and
// character by character; in its own set it reads as its letters.
// In UTF-7 a character inside a run of base64 lies across bytes, and is read from the bits that the bytes before it
// left: after another read, or where the script set the position. The "+" and "-" around a run are no characters.
TEST(FileIo, Utf7TextReadsFromTheBitsThatTheBytesBeforeLeft) {
  const std::string text = "a+ZeVnLA-b+-";  // a, 日本 in a run, b, and a plus sign
  // As a common encoder writes 日本語 テキスト、カタカナ, 二行目 and 😀, which is two units in a run of its own.
  const std::string page = "+ZeVnLIqe +MMYwrTC5MMgwATCrML8wqzDK end\n+ToyITHbu +2D3eAA-x";
  expectFileCases({
      {text,
       "f.openFile(p, 1);f.setCharSet(\"utf-7\");r = [];repeat with i = 1 to 6\nadd r, [f.readChar(), "
       "f.status(), f.getPosition()]\nend repeat;put r",
       "[[\"a\", 0, 1], [\"\xE6\x97\xA5\", 0, 5], [\"\xE6\x9C\xAC\", 0, 8], [\"b\", 0, 10], [\"+\", 0, 12], "
       "[\"\", -1, 12]]"},
      {text,
       "f.openFile(p, 1);f.setCharSet(\"utf-7\");f.setPosition(5);a = f.readChar();f.setPosition(2);put [a, "
       "f.readFile(), f.status()];f.setPosition(0);put [f.readToken(\"\", \"\xE6\x9C\xAC\"), f.readWord()]",
       "[\"\xE6\x9C\xAC\", \"\xE6\x97\xA5\xE6\x9C\xAC"
       "b+\", 0] | [\"a\xE6\x97\xA5\xE6\x9C\xAC\", \"b+\"]"},
      {page,
       "f.openFile(p, 1);f.setCharSet(\"utf-7\");put [f.readToken(\"\", \"\xE8\xAA\x9E\"), f.readToken(\" \", "
       "\"\xE3\x80\x81\"), f.readToken(\"\xE3\x80\x81\", \"e\"), f.readWord(), f.readWord(), f.readWord()]",
       "[\"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\", \"\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88\", "
       "\"\xE3\x82\xAB\xE3\x82\xBF\xE3\x82\xAB\xE3\x83\x8A \", \"end | \xE4\xBA\x8C\xE8\xA1\x8C\xE7\x9B\xAE\", "
       "\"\xF0\x9F\x98\x80x\", \"\"]"},
      // A character that the end of the file cuts short, and a byte that UTF-7 does not allow, fail alone.
      {"+ZeVnL", "f.openFile(p, 1);f.setCharSet(\"utf-7\");put [f.readChar(), f.readChar(), f.status(), f.readChar()]",
       "[\"\xE6\x97\xA5\", VOID, -126, \"\"]"},
      {"a\x80~b",
       "f.openFile(p, 1);f.setCharSet(\"utf-7\");put [f.readChar(), f.readChar(), f.status(), f.readChar(), "
       "f.readChar()]",
       "[\"a\", VOID, -126, VOID, \"b\"]"},
  });
}

TEST(FileIo, TextInAnotherSetReadsWholeAsUtf8) {
  TestBundle bundle;
  std::string page = "caf\xE9 \x93q\x94 na\xEFve";
  page += std::string(120 - page.size(), '.');
  bundle.write("page.txt", page);
  constexpr const char* kMovieScript = R"(
on startMovie
  f = plix("fileio").new()
  f.openFile("page.txt", 1)
  t = f.readFile()
  put [t.length, f.status(), charToNum(t.char[4]), t.char[6..8], t.char[13..18]]
  f.setPosition(0)
  n = 0
  repeat while f.getPosition() < f.getLength()
    c = f.readChar()
    if c.length = 1 then n = n + 1
  end repeat
  put [n, f.status()]
  f.setCharSet("windows-1252")
  f.setPosition(0)
  t = f.readFile()
  put [t.length, charToNum(t.char[4]), charToNum(t.char[6]), charToNum(t.char[12])]
end
)";
  const std::string output = playMovieScript(bundle, kMovieScript, 2);
  EXPECT_EQ(output, "[120, 0, 65533, \"\xEF\xBF\xBDq\xEF\xBF\xBD\", \"ve....\"]\n[120, 0]\n[120, 233, 8220, 239]");
}

// UTF-16 files as a common encoder writes them: with a little-endian mark, with a big-endian one, and with none. A set
// named without an order reads each in the order that its mark gives, or little-endian, and the mark is no text; a set
// that names its order passes over a mark in that order. Each file holds é a CR b and U+4E2D; text written to one
// takes its order.
TEST(FileIo, AUtf16FileReadsInTheOrderItsMarkGives) {
  TestBundle bundle;
  bundle.write("le.txt", "\xFF\xFE\xE9\x00\x61\x00\x0D\x00\x62\x00\x2D\x4E"s);
  bundle.write("be.txt", "\xFE\xFF\x00\xE9\x00\x61\x00\x0D\x00\x62\x4E\x2D"s);
  bundle.write("plain.txt", "\xE9\x00\x61\x00\x0D\x00\x62\x00\x2D\x4E"s);
  constexpr const char* kMovieScript = R"(
on readAll name, charSet
  f = plix("fileio").new()
  f.openFile(name, 1)
  f.setCharSet(charSet)
  t = f.readFile()
  f.setPosition(0)
  c = f.readChar()
  a = f.readLine()
  b = f.readLine()
  f.setPosition(0)
  w = f.readWord()
  put [t.length, charToNum(t.char[1]), charToNum(t.char[5]), charToNum(c), a, b.length, charToNum(b.char[2]), w.length, f.status()]
  f.closeFile()
end

on startMovie
  readAll("le.txt", "utf-16")
  readAll("be.txt", "utf-16")
  readAll("be.txt", "Unicode")
  readAll("plain.txt", "utf-16")
  readAll("be.txt", "utf-16be")
  readAll("le.txt", "utf-16le")
  f = plix("fileio").new()
  f.openFile("be.txt", 0)
  f.setCharSet("utf-16")
  f.setPosition(f.getLength())
  f.writeString("z")
  f.writeReturn(#unix)
  f.setPosition(0)
  put f.readFile()
end
)";
  const std::string output = playMovieScript(bundle, kMovieScript, 2);
  const std::string read = "[5, 233, 20013, 233, \"a\n\", 2, 20013, 2, 0]";
  EXPECT_EQ(output, read + "\n" + read + "\n" + read + "\n" + read + "\n" + read + "\n" + read +
                        "\n\"\xC3\xA9"
                        "a\nb\xE4\xB8\xADz\n\"");
  // What is added to a file takes the order of its mark.
  EXPECT_EQ(bundle.read("be.txt").substr(12), "\0z\0\n"s);
  // So does what a reader reads after another instance wrote a mark of the other order over the file's start.
  expectFileCases(
      {{"a\0b\0"s,
        "f.openFile(p, 1);f.setCharSet(\"utf-16\");a = f.readFile();w = plix(\"fileio\").new();w.openFile(p, "
        "0);b = byteArray();repeat with n in [254, 255, 0, 120, 0, 121]\nb.writeInt8(n)\nend "
        "repeat;w.writeByteArray(b);f.setPosition(0);put [a, f.readFile()]",
        "[\"ab\", \"xy\"]"}});
}

}  // namespace
}  // namespace ruvi

namespace ruvi {
namespace {

// The file class names folders and compares files; a write that the system refuses is a failure, never success.
// UTF-8 as many editors write it, with a mark (EF BB BF) before é a CR b and U+4E2D: each read from the start
// passes over the mark, which is no text, and the bytes still hold it. A file of the mark alone reads as empty.
TEST(FileIo, AUtf8FileReadsWithoutItsMark) {
  TestBundle bundle;
  bundle.write("marked.txt", "\xEF\xBB\xBF\xC3\xA9\rb\xE4\xB8\xAD"s);
  bundle.write("mark.txt", "\xEF\xBB\xBF"s);
  constexpr const char* kMovieScript = R"(
on startMovie
  f = plix("fileio").new()
  f.openFile("marked.txt", 1)
  t = f.readFile()
  f.setPosition(0)
  c = f.readChar()
  f.setPosition(0)
  a = f.readLine()
  f.setPosition(0)
  w = f.readWord()
  f.setPosition(0)
  bytes = f.readByteArray(3)
  put [t.length, charToNum(t.char[1]), charToNum(t.char[4]), charToNum(c), a, w.length, bytes[1], f.status()]
  f.closeFile()
  f.openFile("mark.txt", 1)
  put [f.readFile(), f.status()]
  f.closeFile()
end
)";
  const std::string output = playMovieScript(bundle, kMovieScript, 2);
  EXPECT_EQ(output, "[4, 233, 20013, 233, \"\xC3\xA9\n\", 1, 239, 0]\n[\"\", 0]");
}

TEST(FileIo, TheFileClassNamesComparesAndFails) {
  const TempFolder folder;
  folder.write("a", "same");
  folder.write("b", "same");
  folder.write("c", "other");
  FileSupportFile a, b;
  a.SetPathFromString(folder / "a");
  b.SetPathFromString(folder / "b");
  EXPECT_EQ(a.SameContents(b), kOk);
  b.SetPathFromString(folder / "c");
  EXPECT_EQ(a.SameContents(b), kErrFileNotFound);
  b.SetPathFromString(folder / "missing");
  EXPECT_EQ(a.SameContents(b), kErrFileNotFound);

  std::string leaf;
  EXPECT_EQ(a.GetLeafName(leaf), kOk);
  EXPECT_EQ(leaf, "a");
  EXPECT_EQ(FileSupportFile().GetLeafName(leaf), kErrEmptyPath);

  a.SetPathFromString(folder / "x/y");
  ASSERT_EQ(a.CreateFolder(), kOk);
  EXPECT_TRUE(a.IsFolder());

  a.SetPathFromString("/dev/full");
  Ref<IZunStream2> stream;
  ASSERT_EQ(a.NewStream(0, stream), kOk);
  ASSERT_EQ(stream->Open(StreamMode::Write, StreamSettings::Random), kOk);
  EXPECT_TRUE(failed(stream->Write(asBytes(std::string_view("x")), nullptr)));
  a.SetPathFromString(folder / "missing");
  ASSERT_EQ(a.NewStream(0, stream), kOk);
  EXPECT_TRUE(failed(stream->Open(StreamMode::Read, StreamSettings::Random)));
  EXPECT_EQ(stream->Read(std::span<uint8_t>(), nullptr), kErrStreamNotOpen);
}

}  // namespace
}  // namespace ruvi
