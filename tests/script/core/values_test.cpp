/*
 * Checks the values below the script language: symbols and their numbers, strings that share
 * memory, conversions to integers, error codes and type codes. Most tests call the C++ functions
 * directly with the context of a runner, and a few run a script where the effect shows only there.
 * Tests for old movies change dotCharacter on that context and repeat the same input, so both
 * behaviors stand side by side.
 */
#include <gtest/gtest.h>

#include "script/collections/list.h"
#include "script/core/conversions.h"
#include "script/services/value_services.h"
#include "support/script_runner.h"

namespace ruvi {
namespace {

TEST(Symbols, TheVocabularyHasFixedNumbersAndIgnoresCase) {
  EXPECT_EQ(symbolNumber(sym_NameStoreFind("MOUSEUP")), 57);
  EXPECT_EQ(sym_GetName(Symbol{57}), "mouseUp");
  EXPECT_EQ(symbolNumber(sym::ilk), 227);
  EXPECT_EQ(symbolNumber(sym::movie), 351);
  EXPECT_EQ(symbolNumber(sym::screenScale), 1655);
  EXPECT_EQ(sym_GetName(kNoSymbol), "");

  ScriptRunner runner;
  // 1655 is the highest number checked above, so a name that is not built in must come after it.
  // Interning stops at the end of the first word, and text that does not begin with a name gives
  // no symbol.
  EXPECT_GT(symbolNumber(sym_Intern(runner.vm(), "notBuiltIn")), 1655);
  EXPECT_EQ(sym_Intern(runner.vm(), "ilk of"), sym::ilk);
  for (const char* text : {"", "12", "\"a\""}) EXPECT_EQ(sym_Intern(runner.vm(), text), kNoSymbol) << text;
}

TEST(Strings, ThoseThatShareABufferStayApart) {
  const std::string start(100, 'a');
  const ScriptValue base = ScriptValue(start).joined("b");
  // The first join may write its "1" behind the text of base in the same buffer. The second finds
  // that place taken and must not overwrite it.
  const ScriptValue first = base.joined("1"), second = base.joined("2");
  EXPECT_EQ(first.text().data(), base.text().data());
  EXPECT_EQ(second.text(), start + "b2");

  // In the shared buffer the text of base is followed by the "1" and not by a zero, yet cString
  // has to end it there. Both pointers are checked again after further joins.
  const char* baseText = base.cString();
  const char* firstText = first.cString();
  EXPECT_EQ(first.joined("x").text(), start + "b1x");
  EXPECT_EQ(base.joined("y").text(), start + "by");
  EXPECT_EQ(baseText, start + "b");
  EXPECT_EQ(firstText, start + "b1");
}

// Short strings take their memory from blocks that dropped strings of the same size gave back. Each length up to
// past the largest kept block is made and kept while a string one longer is dropped beside it.
TEST(Strings, KeepTheirTextWhileStringsOfTheirSizeAreDroppedAndMade) {
  // The second loop builds s again in the same way and compares it with what was kept. The last
  // kept string has 300 letters and the three digits of 300, so its length is 303.
  EXPECT_EQ(runStatements("kept = []\ns = \"\"\n"
                          "repeat with i = 1 to 300\ns = s & numToChar(97 + i mod 26)\nadd kept, s & i\n"
                          "dropped = s & \"-\"\nend repeat\n"
                          "bad = 0\ns = \"\"\n"
                          "repeat with i = 1 to 300\ns = s & numToChar(97 + i mod 26)\n"
                          "if kept[i] <> s & i then bad = bad + 1\nend repeat\nput bad, kept[300].length"),
            "0 303");
}

TEST(Conversions, FloatsRoundInCurrentMoviesAndTruncateInOldOnes) {
  ScriptRunner runner;
  // -2.5 rounds away from zero to -3, and the same call gives -2 once points are disabled. Too
  // large a float is held at the largest integer, and a string is not converted at all.
  EXPECT_EQ(val_ToInteger(runner.vm(), -2.5), -3);
  EXPECT_EQ(val_ToInteger(runner.vm(), 1e30), INT32_MAX);
  EXPECT_EQ(val_ToInteger(runner.vm(), "1"), std::nullopt);
  runner.vm().dotCharacter = kCharacterDisabled;
  EXPECT_EQ(val_ToInteger(runner.vm(), -2.5), -2);
}

// An old movie's lexer takes a point for a letter, yet a string's number ends at its point; a float in its source is
// still a float.
TEST(Conversions, AStringsNumberEndsAtItsPointInOldMovies) {
  ScriptRunner runner;
  const char* statements =
      R"(put integer("3.5"), integer("-12.9 kg"), integer("7..9"), integer("3a.5"), value("2.5"), 1.5)";
  EXPECT_EQ(runner.runStatements(statements), "VOID VOID 7 VOID 2.5000 1.5000");
  runner.vm().dotCharacter = kCharacterDisabled;
  EXPECT_EQ(runner.runStatements(statements), "3 -12 7 VOID 2.5000 1.5000");
}

TEST(Errors, ResultCodesMapDifferentlyForModules) {
  ScriptRunner runner;
  VmContext& vm = runner.vm();
  EXPECT_EQ(static_cast<int>(zvq_ErrorFromResult(0x800407E3)), 23);
  EXPECT_EQ(static_cast<int>(zvq_ErrorFromResult(0x800407DF)), 28);
  EXPECT_EQ(static_cast<int>(zvq_ErrorFromResult(0x80040002)), 97);
  // The first code must leave the context without an error, so it is tried before the one that
  // sets it. 0x800407DF gave 28 above but gives 4 here, with the symbol kept as the error's value.
  zvq_SetErrorFromModuleResult(vm, 0x80040013, sym::play);
  EXPECT_FALSE(vm.failed());
  zvq_SetErrorFromModuleResult(vm, 0x800407DF, sym::play);
  EXPECT_EQ(static_cast<int>(vm.error), 4);
  EXPECT_TRUE(vm.errorValue.identical(sym::play));
}

TEST(ValueServices, ValuesAnswerTheirTypeCodes) {
  ScriptRunner runner;
  VmContext& vm = runner.vm();
  const ScriptValue list = val_NewList(vm);
  EXPECT_EQ(static_cast<int>(val_ValueTypeCode(vm, list)), 7);
  // One second before the start of 1970 belongs to the day before. Dividing by the seconds of a
  // day and cutting toward zero would give January 1 instead.
  EXPECT_EQ(val_LiteralText(vm, val_DateFromSeconds(-1)), "date(1969, 12, 31)");
}

}  // namespace
}  // namespace ruvi
