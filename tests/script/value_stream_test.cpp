/*
 * Checks the binary form in which script values are written to a stream and read back. The fixture
 * turns an expression into a value, a value into hexadecimal and hexadecimal into a value again,
 * so a test can compare exact bytes as well as results. Writer and reader number shared values in
 * the order they meet them, and a repeat is stored as a reference to that number.
 */
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "platform/streams/buf_stream.h"
#include "script/collections/list.h"
#include "script/core/conversions.h"
#include "script/interpreter/variables.h"
#include "script/streams/value_reader.h"
#include "script/streams/value_writer.h"
#include "support/script_runner.h"

namespace ruvi {
namespace {

class ValueStream : public testing::Test {
 protected:
  ScriptValue evaluate(const std::string& expression) {
    EXPECT_EQ(runner_.runStatements("global g\ng = " + expression), "");
    return zvq_GetGlobal(runner_.vm(), sym_NameStoreFind("g"));
  }

  // In hexadecimal; empty when the write fails.
  std::string write(const ScriptValue& value) {
    const auto stream = strm_NewMemory();
    ValueStreamContext writer(runner_.vm(), *stream);
    if (!val_WriteToStream(writer, value)) return {};
    // Writing leaves the stream at its end, so it has to go back before the bytes can be read.
    stream->seek(0);
    return fmt::format("{:02X}", fmt::join(*stream->readRest(), ""));
  }

  std::optional<ScriptValue> read(const std::string& hex) {
    Bytes bytes;
    for (size_t at = 0; at < hex.size(); at += 2) bytes.push_back(std::stoi(hex.substr(at, 2), nullptr, 16));
    const auto stream = strm_NewMemory(bytes);
    ValueReader reader(runner_.vm(), *stream);
    return vs_ReadValue(reader);
  }

  // A failed read gives a text too, so it shows up as a mismatch in the comparison.
  std::string text(const std::optional<ScriptValue>& value) {
    return value ? val_LiteralText(runner_.vm(), *value) : "failed";
  }

  ScriptRunner runner_;
};

TEST_F(ValueStream, Encodings) {
  // Numbers take the shortest form that holds them: -1 fits the 12 bits after a leading 1, 2048
  // needs two bytes of its own, 0.5 is exact in four bytes and 0.1 needs eight. In the list with
  // \"hi\" the list is number 0 and the string 1, so the equal string after it is just 0801.
  const std::pair<std::string, std::string> cases[] = {
      {"2047", "17FF"},
      {"-1", "1FFF"},
      {"2048", "20820800"},
      {"-70000", "2102FFFEEE90"},
      {"[VOID, 1.0, 0.5]", "840910000102010521053F000000"},
      {"0.1", "22043FB999999999999A"},
      {R"([1, "hi", "h" & "i"])", "840910001001208668690801"},
      {"[#a: 1]", "830C10002043611001"},
      {"point(1, 2)", "830A100010011002"},
      {"rgb(10, 20, 30)", "830F100A101E1014"},
      {"date(1970, 1, 3)", "821010021000"},
  };
  for (const auto& [expression, hex] : cases) {
    const ScriptValue value = evaluate(expression);
    EXPECT_EQ(write(value), hex) << expression;
    EXPECT_EQ(text(read(hex)), text(value));
  }
  // These are the bytes of VOID as well, so a vector doesn't read back as one and can't stand in
  // the table.
  EXPECT_EQ(write(evaluate("vector()")), "0102");
}

TEST_F(ValueStream, SharingSurvivesTheLongForms) {
  const ScriptValue cycle = read("820910000800").value();
  EXPECT_TRUE(val_AsList(cycle)->elements.at(0).identical(cycle));
  EXPECT_EQ(write(cycle), "820910000800");

  std::vector<ScriptValue> items{std::string(200, 'x')};
  // With the outer list as number 0 and the string as 1, the list that stands twice is number
  // 2101, far beyond the references in the table above.
  for (int i = 0; i < 2100; ++i) items.push_back(val_NewList(runner_.vm(), {i}));
  items.push_back(items.back());
  const ScriptValue list = val_NewList(runner_.vm(), items);
  const ScriptValue copy = read(write(list)).value();
  EXPECT_EQ(text(copy), text(list));
  EXPECT_TRUE(val_AsList(copy)->elements[2100].identical(val_AsList(copy)->elements[2101]));
}

TEST_F(ValueStream, NumbersStayInStepAfterAnInstance) {
  runner_.defineClass("gThing", "property p");
  // The instance reads back as none but must still use up its number, or the second #z, stored as
  // a reference, would point to the wrong value.
  runner_.runStatements("global g, gThing\ng = [gThing.new(), #z, #z]");
  const ScriptValue copy = read(write(zvq_GetGlobal(runner_.vm(), sym_NameStoreFind("g")))).value();
  EXPECT_TRUE(val_AsList(copy)->elements.at(0).isNone());
  EXPECT_EQ(text(val_AsList(copy)->elements.at(2)), "#z");
}

// A stored name is the symbol's name as it stands, even one that no script could spell.
TEST_F(ValueStream, ASymbolReadsBackAsItWasWritten) {
  for (const char* hex : {"2243E35C0D80805DBFFFFF", "2083C2A0", "20C3612062"}) {
    const std::optional<ScriptValue> symbol = read(hex);
    ASSERT_TRUE(symbol && symbol->isSymbol()) << hex;
    EXPECT_EQ(write(*symbol), hex);
  }
}

TEST_F(ValueStream, Refusals) {
  EXPECT_EQ(write(int64_t{1} << 32), "");
  ScriptValue deep;
  std::string deepHex;
  for (int i = 0; i < 5000; ++i) {
    deep = val_NewList(runner_.vm(), {deep});
    deepHex += "82091000";
  }
  EXPECT_EQ(write(deep), "");
  // The closing 1000 completes the innermost list, so the depth alone is left as the reason to
  // refuse.
  EXPECT_FALSE(read(deepHex + "1000"));
  // Two of these announce a size of 7FFFFFFF with only a byte or two behind it; the read must fail
  // on such a size too.
  for (const char* hex :
       {"", "0000", "0800", "8040", "20C2000000", "83091000", "40097FFFFFFF1000", "4009FFFFFFFF", "07067FFFFFFF41"}) {
    EXPECT_FALSE(read(hex)) << hex;
  }
}

}  // namespace
}  // namespace ruvi
