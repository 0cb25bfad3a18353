// Compiled scripts laid out field by field from the format's description: those of movies from before the current
// script layout are brought up to date when the movie loads and run as they did, and hand-laid code in any layout runs
// as its bytes say.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "platform/base/byte_writer.h"
#include "support/headless_player.h"
#include "support/movie_builder.h"

namespace ruvi {
namespace {

struct OldForm {
  uint16_t fileVersion;
  bool beforeCastLibs;       // 16-bit literal types, 6-byte slots, 80-bit floats, 18 events
  bool storesDepth = false;  // the current layout: handlers store their stack depth, and code addresses slots

  // What an operand that names a variable or a literal counts in: bytes of its slot in old files, else slots.
  uint8_t slotUnit() const { return storesDepth ? 1 : beforeCastLibs ? 6 : 8; }
};

constexpr int kStartMovieSlot = 11;
constexpr int kInsertedEvents = 5;  // the old files lack the event slots 5 to 9

// Names: 0 startMovie, 1 put, 2 a, 3 b, 4 point, 5 integer, 6 do, 7 value, 8 n.
Bytes namesChunk() {
  ByteWriter names;
  for (const std::string_view name : {"startMovie", "put", "a", "b", "point", "integer", "do", "value", "n"}) {
    names.u8(static_cast<uint8_t>(name.size()));
    names.bytes(ByteSpan(reinterpret_cast<const uint8_t*>(name.data()), name.size()));
  }
  ByteWriter out;
  out.zeros(8);
  out.u32(names.size());
  out.u32(names.size());
  out.u16(20);
  out.u16(9);
  out.bytes(names.take());
  return out.take();
}

Bytes contextChunk(const OldForm& form, size_t entries, const std::vector<size_t>& scriptEntries) {
  ByteWriter out;
  out.zeros(8);
  out.u32(entries);
  out.u32(entries);
  out.zeros(12);
  out.i32(-1);  // no auxiliary chunk
  out.i32(-1);  // the names chunk, given by the builder
  out.zeros(form.beforeCastLibs ? 82 - 36 : 96 - 36);
  for (size_t entry = 0; entry < entries; ++entry) {
    out.u32(0);
    out.i32(std::ranges::count(scriptEntries, entry) ? 0 : -1);
    out.u16(0);
    out.i16(-1);
  }
  return out.take();
}

// A startMovie handler that sets a local from string literal 0, put; 300 as a two-byte push, put; float literal 1,
// put; point(float literal 1, 1), put; integer(string literal 2), put, with operands that address locals and literals
// by byte offset, as the old files store them. The string is in the old character set, and grows as UTF-8, so the
// float's data moves. Movies of these versions turn a float into an integer by truncation, so the point is at 2, and
// read a point as a letter, yet integer("3.5") is 3.
Bytes literalsCode(const OldForm& form) {
  const uint8_t slot = form.beforeCastLibs ? 6 : 8;
  const uint8_t third = 2 * slot;
  return {0x44, 0,    0x52, slot, 0x4C,  slot, 0x42, 1,    0x57, 1,    0x81, 0x01, 0x2C, 0x42, 1, 0x57,
          1,    0x44, slot, 0x42, 1,     0x57, 1,    0x44, slot, 0x41, 1,    0x43, 2,    0x57, 4, 0x42,
          1,    0x57, 1,    0x44, third, 0x43, 1,    0x57, 5,    0x42, 1,    0x57, 1,    0x01};
}

const Bytes kOldText = {'c', 'a', 'f', 0x8E, 0};

constexpr uint32_t kMovieScriptFlag = 0x0002;
constexpr uint16_t kPropertyN = 8;

// A script, by default a movie script, whose startMovie handler is `code`, with the literals that literalsCode uses:
// `text` (with its terminator), 2.5 and "3.5". A score script declares the property n.
Bytes scriptChunk(const OldForm& form, size_t entry, const Bytes& code, const Bytes& text,
                  uint32_t flags = kMovieScriptFlag) {
  const int eventSlot = form.beforeCastLibs ? kStartMovieSlot - kInsertedEvents : kStartMovieSlot;
  constexpr uint32_t kHandlers = 92;
  const uint32_t codeAt = kHandlers + (form.storesDepth ? 46 : 42);
  const uint32_t locals = codeAt + code.size();
  const uint32_t literals = locals + 4;
  const uint32_t literalRecord = form.beforeCastLibs ? 6 : 8;
  const uint32_t literalData = literals + 3 * literalRecord;
  const Bytes floating = form.beforeCastLibs ? Bytes{0x40, 0x00, 0xA0, 0, 0, 0, 0, 0, 0, 0}  // 2.5, 80 bits
                                             : Bytes{0x40, 0x04, 0, 0, 0, 0, 0, 0};
  const Bytes number = {'3', '.', '5', 0};
  const uint32_t events = literalData + 4 + floating.size() + 4 + text.size() + 4 + number.size();

  ByteWriter out;
  out.zeros(18);
  out.u16(static_cast<uint16_t>(entry));
  out.zeros(18);
  out.u32(flags);
  out.zeros(8);
  out.i16(static_cast<int16_t>(eventSlot + 1));
  out.u32(events);
  out.u32(1u << eventSlot);
  const bool movieScript = flags & kMovieScriptFlag;
  out.u16(movieScript ? 0 : 1);
  out.u32(movieScript ? 0 : events + 2 * (eventSlot + 1));
  out.i16(0);
  out.u32(0);
  out.i16(1);
  out.u32(kHandlers);
  out.i16(3);
  out.u32(literals);
  out.i32(static_cast<int32_t>(events - literalData));
  out.u32(literalData);

  out.u16(0);  // startMovie
  out.i16(static_cast<int16_t>(eventSlot));
  out.u32(code.size());
  out.u32(codeAt);
  out.i16(0);
  out.u32(0);
  out.i16(2);
  out.u32(locals);
  out.i16(0);
  out.u32(0);
  out.zeros(12);  // source position, first line, no line table
  if (form.storesDepth) out.i32(16);
  out.bytes(code);
  out.u16(2);
  out.u16(3);

  const auto type = [&](int16_t value) { form.beforeCastLibs ? out.i16(value) : out.i32(value); };
  type(1);
  out.u32(0);
  type(9);
  out.u32(4 + text.size());
  type(1);
  out.u32(4 + text.size() + 4 + floating.size());
  out.u32(text.size());
  out.bytes(text);
  out.u32(floating.size());
  out.bytes(floating);
  out.u32(number.size());
  out.bytes(number);
  for (int event = 0; event <= eventSlot; ++event) out.i16(event == eventSlot ? 0 : -1);
  if (!movieScript) out.u16(kPropertyN);
  return out.take();
}

// Puts the movie's one script, as an old file of the form lays it out, with `code` for its startMovie handler. With
// `behaviour`, the movie's second script becomes an old score script whose one handler only returns.
bool layOutOldScript(TestBundle& bundle, const OldForm& form, const Bytes& code, const Bytes& text = kOldText,
                     bool behaviour = false) {
  std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
  if (!movie || !movie->cast().scripts) return false;
  BuiltCast::Scripts& scripts = *movie->cast().scripts;
  std::vector<size_t> used;
  for (size_t entry = 0; entry < scripts.entries.size(); ++entry) {
    if (!scripts.entries[entry].empty()) used.push_back(entry);
  }
  if (used.size() != (behaviour ? 2 : 1)) return false;
  scripts = {contextChunk(form, scripts.entries.size(), used), namesChunk(), scripts.entries};
  scripts.entries[used[0]] = scriptChunk(form, used[0], code, text);
  if (behaviour) scripts.entries[used[1]] = scriptChunk(form, used[1], {0x01}, text, 0);
  movie->setVersion(form.fileVersion);
  movie->write(bundle / "a.vmov");
  return true;
}

constexpr char kMovieScript[] = R"(
  m = new(#script)
  m.scriptType = #movie
  m.scriptText = "on startMovie" & RETURN & "end")";

TEST(OldScripts, RunAfterTheirCodeIsBroughtUpToDate) {
  for (const OldForm form : {OldForm{1218, false}, OldForm{1117, true}}) {
    SCOPED_TRACE(form.fileVersion);
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov", kMovieScript), "");
    ASSERT_TRUE(layOutOldScript(bundle, form, literalsCode(form)));

    HeadlessPlayer player(bundle);
    player.tick(1);
    EXPECT_EQ(player.output(), "\"café\"\n300\n2.5000\npoint(2, 1)\n3");
  }
}

// The property forms that only old code reaches: a sprite's time in its video, and a member taken as one of a given
// type, whose errors tell a member that is missing from one of another type. The code puts `the P of E`: E's operands
// and P's number pushed, then the property opcode with E's kind, in its form without a castLib operand for members.
TEST(OldScripts, ReadPropertiesOfEntitiesThatOnlyOldCodeNames) {
  constexpr uint8_t kGet = 0x5C, kGetWithoutCastLib = 0x6B;
  constexpr uint8_t kSprite = 6, kVideo = 13, kBitmap = 14;
  constexpr uint8_t kLocH = 13, kMovieTime = 16, kType = 19;
  const auto put = [](uint8_t operand, uint8_t property, uint8_t opcode, uint8_t kind) {
    return Bytes{0x41, operand, 0x41, property, opcode, kind, 0x42, 1, 0x57, 1, 0x01};
  };
  const struct {
    const char* name;
    Bytes code;
    const char* output;
  } cases[] = {
      {"the locH of a bitmap sprite", put(1, kLocH, kGet, kSprite), "30"},
      {"the movieTime of a bitmap sprite", put(1, kMovieTime, kGet, kSprite), "error 52"},
      {"the type of a bitmap taken as a bitmap", put(2, kType, kGetWithoutCastLib, kBitmap), "#bitmap"},
      {"a shape taken as a bitmap", put(3, kType, kGetWithoutCastLib, kBitmap), "error 82"},
      {"a missing member taken as a bitmap", put(9, kType, kGetWithoutCastLib, kBitmap), "error 81"},
      {"a bitmap taken as a video", put(2, kType, kGetWithoutCastLib, kVideo), "error 80"},
  };
  const OldForm form{1218, false};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov", std::string(kMovieScript) + R"(
      b = new(#bitmap)
      b.image = image(8, 8, 32)
      s = new(#shape)
      beginRecording
      sprite(1).member = b
      sprite(1).loc = point(30, 40)
      updateFrame
      endRecording)"),
              "");
    ASSERT_TRUE(layOutOldScript(bundle, form, c.code));

    HeadlessPlayer player(bundle);
    player.tick(1);
    EXPECT_EQ(player.output(), c.output);
  }
}

// Text that such a movie gives `do`, `value` or an event script is read as all text given at run time is, with the
// dot and with the backslash that joins two lines, though the movie's own scripts were written without them. The
// mouseDownScript is set and read back: text that does not compile is reported and leaves it empty.
TEST(OldScripts, ReadTheTextTheyRunWithDotsAndJoinedLines) {
  constexpr uint8_t kDo = 6, kValue = 7, kMouseDownScript = 1, kSet = 0x5D, kGet = 0x5C;
  const struct {
    const char* name;
    Bytes code;
    std::string_view text, output;
  } cases[] = {
      {"do", {0x44, 0, 0x42, 1, 0x57, kDo, 0x01}, "put [1, 2].count + \\\r1", "3"},
      {"value", {0x44, 0, 0x43, 1, 0x57, kValue, 0x42, 1, 0x57, 1, 0x01}, "[4, 5, 6].count", "3"},
      {"the mouseDownScript",
       {0x44, 0, 0x41, kMouseDownScript, kSet, 0, 0x41, kMouseDownScript, kGet, 0, 0x42, 1, 0x57, 1, 0x01},
       "put [1, 2].count",
       "\"put [1, 2].count\""},
  };
  for (const OldForm form : {OldForm{1218, false}, OldForm{1117, true}}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << form.fileVersion << " " << c.name);
      TestBundle bundle;
      ASSERT_EQ(bundle.author("a.vmov", kMovieScript), "");
      Bytes text(c.text.begin(), c.text.end());
      text.push_back(0);
      ASSERT_TRUE(layOutOldScript(bundle, form, c.code, text));

      HeadlessPlayer player(bundle);
      player.tick(1);
      EXPECT_EQ(player.output(), c.output);
    }
  }
}

// A behaviour's stored parameters that are not all literals are compiled as the movie plays, and so are read with the
// dot and the backslash too: the movie's script puts what the parameters gave the sprite's behaviour.
TEST(OldScripts, ReadTheirBehavioursStoredParametersWithDotsAndJoinedLines) {
  constexpr uint8_t kDo = 6;
  const Bytes code = {0x44, 0, 0x42, 1, 0x57, kDo, 0x01};
  const std::string_view text = "put sprite(1).scriptInstanceList[1].n";
  for (const OldForm form : {OldForm{1218, false}, OldForm{1117, true}}) {
    SCOPED_TRACE(form.fileVersion);
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov", std::string(kMovieScript) + R"(
      b = new(#script)
      b.scriptType = #score
      b.scriptText = "property n"
      s = new(#shape)
      beginRecording
      sprite(1).member = s
      updateFrame
      endRecording
      go 1
      setScriptList(sprite(1), [[b, "[#n: [1, 2, 3].count + \" & RETURN & "1]"]]))"),
              "");
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    ASSERT_TRUE(layOutOldScript(bundle, form, code, bytes, true));

    HeadlessPlayer player(bundle);
    player.tick(1);
    EXPECT_EQ(player.output(), "4");
  }
}

// A field is read and written by the oldest files' own opcodes, which name it by its member alone and are counted as
// such when the handler's stack depth is measured; the later files name its cast library too.
TEST(OldScripts, ReadAndWriteFieldsByTheirOwnOpcodes) {
  constexpr uint8_t kField = 0x1B, kPut = 0x59, kPutChunk = 0x5A, kIntoField = 0x16, kMember = 2;
  for (const OldForm form : {OldForm{1218, false}, OldForm{1117, true}}) {
    SCOPED_TRACE(form.fileVersion);
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov", std::string(kMovieScript) + "\nf = new(#field)\nf.text = \"hello\""), "");
    const Bytes field = form.beforeCastLibs ? Bytes{0x41, kMember} : Bytes{0x41, kMember, 0x41, 1};
    Bytes code;
    const auto add = [&](const Bytes& bytes) { code.insert(code.end(), bytes.begin(), bytes.end()); };
    const auto putField = [&] {
      add(field);
      add({kField, 0x42, 1, 0x57, 1});
    };
    putField();
    add({0x44, 0});
    add(field);
    add({kPut, kIntoField});
    putField();
    // put the literal into char 1 of the field: the value, the chunk's eight bounds, then the field
    add({0x44, 0, 0x41, 1, 0x41, 1, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03});
    add(field);
    add({kPutChunk, kIntoField});
    putField();
    add({0x01});
    ASSERT_TRUE(layOutOldScript(bundle, form, code));

    HeadlessPlayer player(bundle);
    player.tick(1);
    EXPECT_EQ(player.output(), "\"hello\"\n\"caf\xC3\xA9\"\n\"caf\xC3\xA9\x61\x66\xC3\xA9\"");
  }
}

// Hand-laid code in the current layout and in both old ones, with operands of each width. Old files address locals and
// literals by byte offset in operands of one and two bytes only, and their two-byte pushint8 was a 16-bit push; code
// cut short inside an operand runs up to it in a current file, and leaves an old one unreadable.
TEST(OldScripts, ReadOperandsOfEachWidthAsTheirLayoutStoresThem) {
  constexpr uint8_t kPushArgc = 0x42, kCall = 0x57, kPut = 1;
  const auto put = [](Bytes code) {
    code.insert(code.end(), {kPushArgc, 1, kCall, kPut});
    return code;
  };
  const auto ended = [](Bytes code) {
    code.push_back(0x01);
    return code;
  };
  constexpr const char* kEdited = "\"3.5f\xC3\xA9\x33.5\"";
  const struct {
    const char* name;
    std::function<Bytes(uint8_t unit)> code;
    std::array<const char*, 3> outputs;  // current, old, oldest
  } cases[] = {
      {"pushint8, two bytes",
       [&](uint8_t) {
         return ended(put({0x81, 0x01, 0x80}));
       },
       {"-128", "384", "384"}},
      {"pushint8, four bytes",
       [&](uint8_t) {
         return ended(put({0xC1, 0, 0, 1, 0x80}));
       },
       {"-128", "-128", "-128"}},
      {"pushint16 and pushint32",
       [&](uint8_t) {
         Bytes code = put({0xAE, 0xFE, 0xD4});
         const Bytes wide = put({0xEF, 0xFF, 0xFE, 0x79, 0x60});
         code.insert(code.end(), wide.begin(), wide.end());
         return ended(code);
       },
       {"-300\n-100000", "-300\n-100000", "-300\n-100000"}},
      {"literal 2, two bytes",
       [&](uint8_t unit) {
         return ended(put({0x84, 0, uint8_t(2 * unit)}));
       },
       {"\"3.5\"", "\"3.5\"", "\"3.5\""}},
      {"literal 2, four bytes",
       [&](uint8_t unit) {
         return ended(put({0xC4, 0, 0, 0, uint8_t(2 * unit)}));
       },
       {"\"3.5\"", "error 51", "error 51"}},
      {"local b, two bytes",
       [&](uint8_t unit) {
         return ended(put({0x41, 9, 0x92, 0, unit, 0x8C, 0, unit}));
       },
       {"9", "9", "9"}},
      {"local b, four bytes",
       [&](uint8_t unit) {
         return ended(put({0x41, 9, 0xD2, 0, 0, 0, unit, 0xCC, 0, 0, 0, unit}));
       },
       {"9", "error 51", "error 51"}},
      {"b counts to 3 in a loop of two-byte jumps",
       [&](uint8_t unit) {
         return ended(put({0x03, 0x52, unit, 0x4C, unit, 0x41, 1,    0x05, 0x52, unit, 0x4C, unit,
                           0x41, 3,    0x0C, 0x95, 0,    6,    0x94, 0,    15,   0x4C, unit}));
       },
       {"3", "3", "3"}},
      {"b = the string, then put into char 2 of b, put after b, delete char 1 of b",
       [&](uint8_t unit) {
         const uint8_t three = 2 * unit;
         return ended(put({0x44, 0,    0x52, unit, 0x44, three, 0x41, 2,     0x41, 2,    0x03, 0x03, 0x03, 0x03,
                           0x03, 0x03, 0x41, unit, 0x5A, 0x15,  0x44, three, 0x41, unit, 0x59, 0x25, 0x41, 1,
                           0x41, 1,    0x03, 0x03, 0x03, 0x03,  0x03, 0x03,  0x41, unit, 0x5B, 0x05, 0x4C, unit}));
       },
       {kEdited, kEdited, kEdited}},
      {"cut short in an operand",
       [&](uint8_t) {
         Bytes code = put({0x41, 1});
         code.insert(code.end(), {0x81, 0});
         return code;
       },
       {"1\nerror 51", "", ""}},
  };
  const OldForm forms[] = {{1700, false, true}, {1218, false}, {1117, true}};
  for (const auto& c : cases) {
    for (size_t form = 0; form < std::size(forms); ++form) {
      SCOPED_TRACE(testing::Message() << forms[form].fileVersion << " " << c.name);
      TestBundle bundle;
      ASSERT_EQ(bundle.author("a.vmov", kMovieScript), "");
      ASSERT_TRUE(layOutOldScript(bundle, forms[form], c.code(forms[form].slotUnit())));

      testing::internal::CaptureStderr();
      HeadlessPlayer player(bundle);
      player.tick(1);
      const std::string log = testing::internal::GetCapturedStderr();
      EXPECT_EQ(player.output(), c.outputs[form]);
      if (*c.outputs[form] == 0) {
        EXPECT_NE(log.find("The data is damaged"), std::string::npos) << log;
      }
    }
  }
}

}  // namespace
}  // namespace ruvi
