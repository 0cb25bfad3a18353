// Text members on the stage: saved with their text and formats, reloaded and drawn by their sprites.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/input/cursor.h"
#include "platform/input/system_events.h"
#include "platform/text/text.h"
#include "platform/window/display.h"
#include "platform/window/window.h"
#include "player/playback/playback.h"
#include "player/playback/sprite_input.h"
#include "player/records/script_env.h"
#include "player/windows/movie_window.h"
#include "shell/engine.h"
#include "stage/stage_context.h"
#include "styledtext/geometry/shape.h"
#include "support/headless_player.h"
#include "support/temp_folder.h"

namespace ruvi {
namespace {

// Sprite 1 shows the text member "note" with its top left at (20, 40). A `movieScript` given is the movie's script,
// as its lines read.
TestBundle& authorTextMovie(TestBundle& bundle, std::string_view setUp, std::string_view movieScript = "",
                            std::string_view recording = "") {
  ScriptTexts scripts;
  if (!movieScript.empty()) scripts.emplace("kMovie", movieScript);
  const std::string members =
      "m = new(#text)\nm.name = \"note\"\nm.text = \"Wide letters\"\nm.fontSize = 40\n" + std::string(setUp);
  const std::string sprites = "sprite(1).member = m\nsprite(1).loc = point(20, 40)\n" + std::string(recording);
  EXPECT_EQ(authorFrameMovie(bundle, members, sprites, scripts), "");
  return bundle;
}

// That movie in play, ten ticks in, when its sprite takes clicks and keys.
struct TextInPlay {
  explicit TextInPlay(std::string_view setUp, std::string_view movieScript = "", std::string_view recording = "")
      : player(authorTextMovie(bundle, setUp, movieScript, recording)) {
    player.tick(10);
  }

  // Clicks into the text, which puts the caret there, and lets the click settle.
  HeadlessPlayer& clickedIn(GfxPoint at = {30, 55}) {
    player.click(at);
    player.tick(5);
    return player;
  }

  TestBundle bundle;
  HeadlessPlayer player;
};

// The last line of a run's output: what the last key's release printed.
std::string lastLine(const std::string& output) { return output.substr(output.rfind('\n') + 1); }

// A text "ab" that takes typing.
constexpr std::string_view kEditableAb = "m.text = \"ab\"\nm.editable = 1";

// Most editing tests read what each key did from the text that a key's release prints.
constexpr std::string_view kPutTextOnKeyUp = "on keyUp\n  put member(\"note\").text\nend";

// What typing X leaves after a click at `x` on the first line of an editable `text` in a box `width` wide.
std::string typedAfterAClickAt(std::string_view text, int width, int x) {
  TextInPlay movie(fmt::format("m.text = \"{}\"\nm.width = {}\nm.editable = 1", text, width), kPutTextOnKeyUp);
  movie.player.click({x, 55});
  movie.player.key(0, 'X');
  return movie.player.output();
}

// The pixels of the box that `matches` accepts, as 0xRRGGBB.
template <class Match>
int countPixels(const Frame& frame, GfxRect box, Match matches) {
  int count = 0;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) count += matches(frame.at(x, y) & 0xFFFFFF) ? 1 : 0;
  }
  return count;
}

bool red(uint32_t pixel) { return (pixel >> 16) > 0x80 && (pixel & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) < 0x60; }
bool inked(uint32_t pixel) { return pixel != 0xFFFFFF; }

TEST(TextSprites, DrawTheSavedTextWithItsColourInsideTheMemberBox) {
  TestBundle bundle;
  authorTextMovie(bundle, "m.color = rgb(200, 0, 0)");
  HeadlessPlayer player(bundle);
  player.tick(3);
  const Frame frame = player.engine().window().contents();
  EXPECT_GT(countPixels(frame, {20, 40, 300, 100}, red), 200);
  EXPECT_EQ(countPixels(frame, {0, 0, 640, 38}, inked), 0);
  EXPECT_EQ(countPixels(frame, {0, 110, 640, 480}, inked), 0);
}

// A text in the member's own document format, laid out record by record as that format gives them: its lines, and a
// floating object whose box, at (30, 20) to (90, 60) with its frame 2 within, is framed in red.
std::string documentWithAFloatingObject() {
  const auto number = [](int64_t value, char kind = '\x02') { return kind + fmt::format("{:X}", value); };
  const auto rect = [&](int top, int left, int bottom, int right) {
    return number(top) + number(left) + number(bottom) + number(right);
  };
  const auto record = [](int key, int64_t count, const std::string& payload) {
    return fmt::format("{:04X}{:08X}{:08X}", key & 0xFFFF, payload.size() + 1, count) + payload + '\x03';
  };
  const std::string text = "Lines\r2\r3\r4\r5\r6\r7\r8";
  const auto length = static_cast<int64_t>(text.size());
  // One text block, laid out, ending where the text does; its line and bounds are zeros.
  const std::string block = number(0) + number(length) + number(0x4081, '\x01') + number(0) +
                            "\x81\x82\x81\xC2\x05\xC1\x04\xC2\x06" + number(length) + number(0);
  const std::string floating = number(0, '\x01') + number(0) + number(2 << 16) + number(0x01010101) + number(0xFF) +
                               rect(20, 30, 60, 90) + rect(20, 30, 60, 90) + number(0);
  const std::string signature = number(0x77AA, '\x01');
  return record(-1, 0x40003, signature) +
         record(0, 0, number(0x40003) + number(0x105) + number(0x80809020) + number(0x10000000)) + record(1, 1, block) +
         record(2, 0, '\0' + fmt::format("{:X},", length) + text) +
         record(11, 2, rect(20, 30, 60, 90) + rect(20, 30, 60, 90)) + record(17, 1, floating) +
         record(-2, 0x40003, signature);
}

// The first frame of a movie whose sprite shows the text member made by `setUp`.
Frame firstFrameOf(std::string_view setUp) {
  TestBundle bundle;
  authorTextMovie(bundle, setUp);
  HeadlessPlayer player(bundle);
  player.tick(3);
  return player.engine().window().contents();
}

// A floating object's box scrolls with the text of a member that scrolls, as far as its lines. Before, it moved twice
// as far: its place already stood where the scroll shows it, and the drawing took the scroll away from it again.
TEST(TextSprites, AFloatingObjectScrollsWithItsText) {
  for (const int scrolled : {0, 12, 20}) {
    SCOPED_TRACE(scrolled);
    TestBundle bundle;
    bundle.write("floating.txt", documentWithAFloatingObject());
    authorTextMovie(
        bundle,
        fmt::format("if m.importFileInto(\"{}\") <> 1 then put \"not imported\"\nm.width = 300\nm.boxType = #scroll\n"
                    "m.height = 100\nm.scrollTop = {}",
                    bundle / "floating.txt", scrolled));
    HeadlessPlayer player(bundle);
    player.tick(3);
    const Frame frame = player.engine().window().contents();
    int top = frame.height, bottom = -1;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (!red(frame.at(x, y) & 0xFFFFFF)) continue;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    // The frame runs from 22 to 58 in the member, which stands at 40 on the stage.
    EXPECT_EQ(top, 62 - scrolled);
    EXPECT_EQ(bottom, 98 - scrolled);
  }
}

// A word too long for its line breaks between two letters with no hyphen drawn, as the text holds none: the letters
// stand as they do where a return breaks them, the first line holding as many as fit. A soft hyphen in the text
// still shows at the break it gives, as a hyphen typed there does. Before, a hyphen that the text did not hold was
// drawn at the break, taking the room of a letter.
TEST(TextSprites, AWordTooLongForItsLineBreaksWithNoHyphenDrawn) {
  const auto frameOf = [](std::string_view text) {
    return firstFrameOf(fmt::format("m.text = {}\nm.fontSize = 12\nm.width = 110", text));
  };
  const std::pair<const char*, const char*> cases[] = {
      {R"("abcdefghijklmnopqrstuvwxyz")", R"("abcdefghijklmnop" & RETURN & "qrstuvwxyz")"},
      {R"("aaa bbbbbbbbb" & numToChar(173) & "ccc")", R"("aaa bbbbbbbbb-" & RETURN & "ccc")"},
  };
  for (const auto& [wrapped, broken] : cases) {
    const Frame frame = frameOf(wrapped);
    EXPECT_GT(countPixels(frame, {20, 40, 140, 80}, inked), 100) << wrapped;
    EXPECT_TRUE(frame.pixels == frameOf(broken).pixels) << wrapped;
  }
}

// A line or a paragraph separator in the text starts a new line, drawn and measured as a return there is. Before, each
// was drawn as a symbol within the line.
TEST(TextSprites, ALineOrParagraphSeparatorStartsANewLine) {
  const auto frameOf = [](std::string_view text) {
    TestBundle bundle;
    authorTextMovie(bundle, fmt::format("m.text = \"ab\" & {} & \"cd\" & RETURN & \"ef\"\nm.fontSize = 24", text),
                    "on startMovie\n  put member(\"note\").charPosToLoc(4), member(\"note\").height\nend");
    HeadlessPlayer player(bundle);
    player.tick(3);
    return std::pair(player.engine().window().contents(), player.output());
  };
  const auto [returned, measured] = frameOf("RETURN");
  EXPECT_EQ(measured, "point(0, 67) 102");
  for (const char* separator : {"numToChar(8232)", "numToChar(8233)"}) {
    const auto [frame, output] = frameOf(separator);
    EXPECT_TRUE(frame.pixels == returned.pixels) << separator;
    EXPECT_EQ(output, measured) << separator;
  }
}

// Rich text in capitals draws every letter as its capital: été, ǆ and ÿ as ÉTÉ, Ǆ and Ÿ, Greek and Cyrillic letters
// too, and ß, ı and ﬁ, whose capitals are other letters or more of them, as SS, I and FI, drawn as the same capitals
// typed are. Before, only the letters a to z were drawn as capitals, so été was drawn éTé, and later ß, ı and ﬁ stayed
// small. A letter whose capital no font here draws, as Georgian's, stays as typed in capitals and small capitals
// alike, where it was drawn as boxes.
TEST(TextSprites, CapitalsAreDrawnForEveryLetterThatHasOne) {
  const auto frameOf = [](std::string_view words) {
    return firstFrameOf(
        fmt::format("m.rtf = \"{{\\rtf1\\ansi{{\\fonttbl{{\\f0 DejaVu Sans;}}}}\\f0\\fs40 {}\\par}}\"", words));
  };
  const std::pair<const char*, const char*> cases[] = {
      {R"({\caps \u233?t\u233? \u454? \u255?})", R"(\u201?T\u201? \u452? \u376?)"},
      {R"({\caps \u945?\u946? \u1076?\u1072?})", R"(\u913?\u914? \u1044?\u1040?)"},
      {R"({\caps stra\u223?e})", R"(STRASSE)"},
      {R"({\caps \u305?l\u305?k \u64257?x})", R"(ILIK FIX)"},
      {R"({\caps \u4304?a\u223?})", R"(\u4304?ASS)"},
      {R"({\caps \u4304?\u4305?\u4306?})", R"(\u4304?\u4305?\u4306?)"},
      {R"({\scaps ab \u4304?\u4305?})", R"({\scaps ab }\u4304?\u4305?)"},
  };
  for (const auto& [styled, typed] : cases) {
    const Frame frame = frameOf(styled);
    EXPECT_GT(countPixels(frame, {20, 40, 300, 100}, inked), 100) << styled;
    EXPECT_TRUE(frame.pixels == frameOf(typed).pixels) << styled;
  }
  // In small letters İ is drawn as its small letters, an i and a dot above.
  const Frame lower = firstFrameOf("m.text = numToChar(304) & \"X\"\nm.fontStyle = [#allLower]");
  EXPECT_GT(countPixels(lower, {20, 40, 300, 100}, inked), 100);
  EXPECT_TRUE(lower.pixels == firstFrameOf("m.text = \"i\" & numToChar(775) & \"x\"").pixels);
}

// A text in capitals or small capitals whose last line is empty, or that holds nothing, is drawn as the same letters
// typed in capitals. Before, the empty line's style, which reaches past the text's end to give the line its height,
// was walked letter by letter past the end, and the player never drew the frame.
TEST(TextSprites, AnEmptyLineInCapitalsIsDrawn) {
  const std::pair<const char*, const char*> cases[] = {
      {"m.text = \"ab\" & RETURN\nm.fontStyle = [#allCaps]", "m.text = \"AB\" & RETURN"},
      {"m.text = \"\"\nm.fontStyle = [#allCaps]", "m.text = \"\""},
      {R"(m.rtf = "{\rtf1\ansi{\fonttbl{\f0 DejaVu Sans;}}\f0\fs40 {\scaps ab\par}}")",
       R"(m.rtf = "{\rtf1\ansi{\fonttbl{\f0 DejaVu Sans;}}\f0\fs40 {\scaps ab}\par}")"},
  };
  for (const auto& [styled, typed] : cases) {
    SCOPED_TRACE(styled);
    const Frame frame = firstFrameOf(styled);
    EXPECT_TRUE(frame.pixels == firstFrameOf(typed).pixels);
  }
  EXPECT_GT(countPixels(firstFrameOf(cases[0].first), {20, 40, 300, 100}, inked), 100);
}

// A letter drawn as capitals of another number of letters keeps the text's own letters: the caret after it stands
// where it stands after those capitals typed, and a click there comes back to the same letter of the text. Before
// such letters were drawn as capitals at all, the positions after them were those of the capitals, one letter on.
TEST(TextSprites, ALetterDrawnAsOtherCapitalsKeepsTheTextsPositions) {
  const auto measured = [](std::string_view words, int letter) {
    TestBundle bundle;
    authorTextMovie(
        bundle, fmt::format("m.rtf = \"{{\\rtf1\\ansi{{\\fonttbl{{\\f0 DejaVu Sans;}}}}\\f0\\fs60 {}\\par}}\"", words),
        fmt::format("on startMovie\n  n = member(\"note\")\n  p = n.charPosToLoc({})\n"
                    "  put p.locH, n.locToCharPos(p + point(2, 0)), n.word[1]\nend",
                    letter));
    HeadlessPlayer player(bundle);
    player.tick(3);
    return player.output();
  };
  const struct {
    const char* styled;
    int letter;  // the letter after the one drawn as others, in the text
    const char* typed;
    int drawn;  // the same letter among the capitals typed
    const char* word;
  } cases[] = {
      {R"({\caps stra\u223?e})", 6, "STRASSE", 7, "stra\u00DFe"},
      {R"({\caps \u64257?x})", 2, "FIX", 3, "\uFB01x"},
      {R"({\caps \u305?l\u305?k})", 4, "ILIK", 4, "\u0131l\u0131k"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.styled);
    const std::string typed = measured(c.typed, c.drawn);
    const std::string x = typed.substr(0, typed.find(' '));
    EXPECT_EQ(typed, fmt::format("{} {} \"{}\"", x, c.drawn, c.typed));
    EXPECT_EQ(measured(c.styled, c.letter), fmt::format("{} {} \"{}\"", x, c.letter, c.word));
  }
}

// A sprite whose member grows by a run of edits before the first frame shows what a member given the final text at
// once shows, down to the lines that the edits put in.
TEST(TextSprites, DrawAMemberGrownByARunOfEditsAsItsFinalText) {
  const auto frameOf = [](std::string_view setUp, std::string_view movieScript = "") {
    TestBundle bundle;
    authorTextMovie(bundle, setUp, movieScript);
    HeadlessPlayer player(bundle);
    player.tick(3);
    return player.engine().window().contents();
  };
  const Frame edited = frameOf("m.fontSize = 20", R"script(
    on startMovie
      n = member("note")
      repeat with i = 1 to 8
        n.char[n.char.count + 1] = RETURN & "line " & i
      end repeat
      n.char[1] = "M"
    end)script");
  const Frame atOnce = frameOf(R"script(m.fontSize = 20
    t = "Mide letters"
    repeat with i = 1 to 8
      put RETURN & "line " & i after t
    end repeat
    m.text = t)script");
  EXPECT_GT(countPixels(edited, {20, 200, 300, 260}, inked), 50);
  EXPECT_TRUE(edited.pixels == atOnce.pixels);
}

TEST(TextSprites, KeepTheirTextFormatsAndBoxThroughSaving) {
  TestBundle bundle;
  authorTextMovie(bundle, R"script(m.width = 5000
    m.boxType = #fixed
    m.editable = 1
    m.regPoint = point(-4, -9)
    m.hinting = #TvMode)script",
                  R"script(
    on startMovie
      n = member("note")
      put n.text
      put [n.width, n.boxType, n.editable, n.regPoint, n.hinting, n.fontSize]
    end)script");
  HeadlessPlayer player(bundle);
  EXPECT_EQ(player.output(), "\"Wide letters\"\n[5000, #fixed, 1, point(-4, -9), #TvMode, 40]");
}

// Editable through its member or through the score's sprite. A key's character comes as the system gives it, its
// UTF-8 bytes packed first highest, and letters of two, three and four bytes go into the text whole.
TEST(TextSprites, TakeTypedCharactersAndBackspacesWhenEditable) {
  for (const auto& [member, sprite] : {std::pair{"m.editable = 1", ""}, {"", "sprite(1).editable = 1"}}) {
    SCOPED_TRACE(member);
    TextInPlay movie(std::string("m.text = \"ab\"\n") + member, kPutTextOnKeyUp, sprite);
    HeadlessPlayer& player = movie.player;
    player.click({200, 55});
    player.tick(5);
    constexpr uint8_t kBackspaceKey = 51;
    player.key(0, 'x');
    player.key(0, txt_PackChar("é"));
    player.key(kBackspaceKey, 8);
    player.key(0, 'y');
    for (const std::string_view letter : {"ñ", "€", "𝄞"}) player.key(kKeySynthetic, txt_PackChar(letter));
    // A key that types nothing, such as F1, leaves the text alone.
    constexpr uint8_t kF1Key = 122;
    player.key(kF1Key, 0);
    player.tick(5);
    EXPECT_EQ(player.output(), "\"abx\"\n\"abxé\"\n\"abx\"\n\"abxy\"\n\"abxyñ\"\n\"abxyñ€\"\n\"abxyñ€𝄞\"\n\"abxyñ€𝄞\"");
  }
}

// A behaviour of an editable text's sprite hears each key before the text does: a key that it handles is not typed,
// and one that it passes is. Before, the text took every key first and the behaviour never heard one.
TEST(TextSprites, ABehaviourHearsAKeyBeforeTheTextTypesIt) {
  // Each body of the behaviour's keyDown is given as the authoring script's text of it.
  const struct {
    const char* body;
    const char* output;
  } cases[] = {
      {R"("if the key = " & QUOTE & "x" & QUOTE & " then put " & QUOTE & "kept x" & QUOTE & " else pass")",
       "\"aba\"\n\"kept x\"\n\"aba\"\n\"abab\""},
      {R"("put the key")", "\"a\"\n\"ab\"\n\"x\"\n\"ab\"\n\"b\"\n\"ab\""},
      {R"("pass")", "\"aba\"\n\"abax\"\n\"abaxb\""},
  };
  for (const auto& [body, output] : cases) {
    SCOPED_TRACE(body);
    const std::string behaviour = fmt::format(
        "\nb = new(#script)\nb.scriptType = #score\nb.scriptText = \"on keyDown me\" & RETURN & {} & RETURN & \"end\"",
        body);
    TextInPlay movie(std::string(kEditableAb) + behaviour, kPutTextOnKeyUp, "sprite(1).scriptNum = b.number");
    HeadlessPlayer& player = movie.clickedIn({200, 55});
    for (const char key : {'a', 'x', 'b'}) player.key(0, static_cast<uint32_t>(key));
    player.tick(5);
    EXPECT_EQ(player.output(), output);
  }
}

// A click in an editable text puts the caret at the boundary nearest to it, a drag selects from the press to the
// release, and shift extends the selection to the click; typing goes there, and undo takes back only what was typed
// since the caret last moved. In "mmmm" at 40 points each letter is 39 pixels wide, from the text's left at x = 20.
TEST(TextSprites, PutTheCaretWhereAClickInEditableTextFalls) {
  const auto press = [](GfxPoint at, uint8_t modifiers = 0) {
    return EventRecord{.type = EventType::TouchBegan, .point = at, .modifiers = modifiers};
  };
  const auto release = [](GfxPoint at, uint8_t modifiers = 0) {
    return EventRecord{.type = EventType::TouchEnded, .point = at, .modifiers = modifiers};
  };
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  TextInPlay movie(R"script(m.text = "mmmm"
    m.editable = 1)script",
                   kPutTextOnKeyUp);
  HeadlessPlayer& player = movie.player;
  player.click({20 + 70, 55});
  player.key(0, 'x');
  player.click({20 + 30, 55});
  player.key(0, 'y');
  player.key(0, 'z', kCtrl);
  player.post(press({20 + 2, 55}));
  player.post(release({20 + 70, 55}));
  player.key(0, 'a');
  player.click({20 + 2, 55});
  player.post(press({20 + 300, 55}, kModifierShift));
  player.post(release({20 + 300, 55}, kModifierShift));
  player.key(0, 'b');
  EXPECT_EQ(player.output(), "\"mmxmm\"\n\"mymxmm\"\n\"mmxmm\"\n\"axmm\"\n\"b\"");
}

// A behaviour that keeps a click's press from an editable text leaves its caret where it was, and the release alone
// selects nothing; one that passes the press, or keeps only the release, has the click put the caret. Before, the
// release of a press that the text never heard selected from the text's start to the click, and the first key
// typed took the place of the letters before it.
TEST(TextSprites, AReleaseWhosePressABehaviourKeptSelectsNothing) {
  const struct {
    const char* handler;
    const char* output;
  } cases[] = {
      {"on mouseDown me", "\"mmmmx\""},
      {"on mouseDown me\" & RETURN & \"pass", "\"mmxmm\""},
      {"on mouseUp me", "\"mmxmm\""},
  };
  for (const auto& [handler, output] : cases) {
    SCOPED_TRACE(handler);
    TextInPlay movie(fmt::format("m.text = \"mmmm\"\nm.editable = 1\nb = new(#script)\nb.scriptType = #score\n"
                                 "b.scriptText = \"{}\" & RETURN & \"end\"",
                                 handler),
                     kPutTextOnKeyUp, "sprite(1).scriptNum = b.number");
    movie.player.click({20 + 70, 55});
    movie.player.key(0, 'x');
    EXPECT_EQ(movie.player.output(), output);
  }
}

// Shift with an arrow moves the end of a dragged selection that the drag moved, whichever way it went. Before, the
// caret that the press replaced stayed the fixed end, so the key selected from there. In "mmmmmm" at 40 points each
// letter is 39 pixels wide, from the text's left at x = 20; the caret starts at the text's start.
TEST(TextSprites, ExtendADraggedSelectionFromWhereTheDragBegan) {
  const struct {
    int from, to;
    const char* selections;
  } cases[] = {{4, 2, "[2, 4]\n[3, 4]"}, {2, 4, "[2, 4]\n[2, 5]"}};
  for (const auto& [from, to, selections] : cases) {
    SCOPED_TRACE(from);
    TextInPlay movie("m.text = \"mmmmmm\"\nm.editable = 1", "on keyUp\n  put member(\"note\").selection\nend");
    HeadlessPlayer& player = movie.player;
    player.click({22, 55});
    player.tick(3);
    player.post({.type = EventType::TouchBegan, .point = {20 + 39 * from, 55}});
    player.post({.type = EventType::TouchEnded, .point = {20 + 39 * to, 55}});
    constexpr uint8_t kF1Key = 122;
    player.key(kF1Key, 0);
    player.key(kKeyRight, 29, kModifierShift);
    EXPECT_EQ(player.output(), selections);
  }
}

// A drag that ends outside the sprite, below the text or beside a line, selects as far as the text goes that way,
// by characters or, after a double click, by words. In "mm mm" over "mm mm" at 40 points each letter is 39 pixels
// wide from x = 20, and the box is 600 wide. Before, a release outside the sprite left the caret at the press.
TEST(TextSprites, ADragThatEndsOutsideTheSpriteSelectsToWhereTheTextEnds) {
  const struct {
    bool words;
    GfxPoint release;
    const char* selection;
  } cases[] = {{false, {100, 300}, "[1, 11]"}, {false, {700, 55}, "[1, 5]"}, {true, {100, 300}, "[0, 11]"}};
  for (const auto& [words, release, selection] : cases) {
    SCOPED_TRACE(selection);
    TextInPlay movie("m.text = \"mm mm\" & RETURN & \"mm mm\"\nm.width = 600\nm.editable = 1",
                     "on keyUp\n  put member(\"note\").selection\nend");
    HeadlessPlayer& player = movie.player;
    player.click({22, 55});
    player.tick(3);
    player.post({.type = EventType::TouchBegan, .point = {59, 55}, .doubleClick = words});
    player.post({.type = EventType::TouchEnded, .point = release});
    player.tick(2);
    constexpr uint8_t kF1Key = 122;
    player.key(kF1Key, 0);
    EXPECT_EQ(player.output(), selection);
  }
}

// A range made otherwise than by keys (a script's selection, select-all, a shift-click) extends with shift and an
// arrow from the end it was made from. Before, the keys extended from the caret before it, which could lie outside
// the range or inside it: a script's [2, 5] over a caret at 6 went to [3, 6] on shift+right, select-all over a caret
// at 6 stayed whole on shift+left, and a shift-click back from [2, 7] to 1 collapsed to a caret on shift+right.
// Each letter of fourteen "m"s is 39 pixels wide from x = 20, so the caret's place k lies at x = 20 + 39k.
TEST(TextSprites, ExtendARangeMadeWithoutKeysFromTheEndItWasMadeFrom) {
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  constexpr uint8_t kF1Key = 122;
  const auto shiftClick = [](HeadlessPlayer& player, int offset) {
    player.post({.type = EventType::TouchBegan, .point = {25 + 39 * offset, 55}, .modifiers = kModifierShift});
    player.post({.type = EventType::TouchEnded, .point = {25 + 39 * offset, 55}, .modifiers = kModifierShift});
  };
  const struct {
    const char* made;
    int caret;
    std::function<void(HeadlessPlayer&)> select;
    const char* selections;
  } cases[] = {
      {"script", 6, [](HeadlessPlayer& player) { player.key(kF1Key, 0); }, "[2, 5]\n[2, 6]\n[2, 5]\n[2, 4]"},
      {"select-all", 6, [](HeadlessPlayer& player) { player.key(0, 'a', kCtrl); },
       "[0, 14]\n[0, 14]\n[0, 13]\n[0, 12]"},
      {"shift-click", 2,
       [&](HeadlessPlayer& player) {
         shiftClick(player, 7);
         shiftClick(player, 1);
         player.key(kF1Key, 0);
       },
       "[1, 7]\n[2, 7]\n[1, 7]\n[0, 7]"},
  };
  for (const auto& [made, caret, select, selections] : cases) {
    SCOPED_TRACE(made);
    TextInPlay movie("m.text = \"mmmmmmmmmmmmmm\"\nm.editable = 1",
                     fmt::format("global keys\non keyUp\n  keys = keys + 1\n"
                                 "  if keys = 1 and \"{}\" = \"script\" then member(\"note\").selection = [2, 5]\n"
                                 "  put member(\"note\").selection\nend",
                                 made));
    HeadlessPlayer& player = movie.player;
    player.click({25 + 39 * caret, 55});
    player.tick(3);
    select(player);
    player.key(kKeyRight, 29, kModifierShift);
    for (int i = 0; i < 2; ++i) player.key(kKeyLeft, 28, kModifierShift);
    EXPECT_EQ(player.output(), selections);
  }
}

// A double click selects the word that it falls on, in a text that takes typing as in one that takes clicks only for
// a hyperlink elsewhere, and the doubleClick says it was one; a single click leaves the caret where it falls. In
// "mmmm mmmm mmmm" at 40 points each letter is 39 pixels wide, so the second word runs from about x = 189 to 345.
// Before, a double click was a press like any other, and in the text without typing a click's release selected the
// word under it.
TEST(TextSprites, SelectTheWordThatADoubleClickFallsOn) {
  constexpr uint8_t kF1Key = 122;
  for (const char* clicks : {"m.word[3].hyperlink = \"far\"", "m.editable = 1"}) {
    TextInPlay movie(std::string("m.text = \"mmmm mmmm mmmm\"\n") + clicks,
                     "on keyUp\n  put member(\"note\").selection\nend\non mouseUp\n  put the doubleClick\nend");
    HeadlessPlayer& player = movie.player;
    player.click({250, 55});
    player.key(kF1Key, 0);
    player.post({.type = EventType::TouchBegan, .point = {250, 55}, .doubleClick = true});
    player.post({.type = EventType::TouchEnded, .point = {250, 55}});
    player.key(kF1Key, 0);
    EXPECT_EQ(player.output(), "0\n[7, 7]\n1\n[5, 9]") << clicks;
  }
  // Dragged on from a double click, the selection holds the word first pressed and reaches by whole words to the
  // one released on: here back over the first word, as far as its start.
  TextInPlay movie("m.text = \"mmmm mmmm mmmm\"\nm.editable = 1", "on keyUp\n  put member(\"note\").selection\nend");
  HeadlessPlayer& player = movie.player;
  player.click({250, 55});
  player.post({.type = EventType::TouchBegan, .point = {250, 55}, .doubleClick = true});
  player.post({.type = EventType::TouchEnded, .point = {60, 55}});
  player.key(kF1Key, 0);
  EXPECT_EQ(player.output(), "[0, 9]");
}

// A double click takes dashes, curly quotes and no-break blanks for what lies between words, as option with an arrow
// does, and keeps accented letters within their words. At 40 points, "na\u00EFve\u2014x \u201Cok\u201D\u00A0yes"
// has its \u00EF at x = 70 to 81 on the stage, its x at 169 to 193, its k at 248 to 271 and its last e at 328 to
// 353. Before, "na\u00EFve\u2014x" and "\u201Cok\u201D\u00A0yes" were each one word.
TEST(TextSprites, ADoubleClickSelectsAWordBetweenMarksBeyondAscii) {
  constexpr uint8_t kF1Key = 122;
  TextInPlay movie("m.text = \"na\u00EFve\u2014x \u201Cok\u201D\u00A0yes\"\nm.width = 600\nm.editable = 1",
                   "on keyUp\n  put member(\"note\").selection\nend");
  HeadlessPlayer& player = movie.player;
  for (const int x : {75, 181, 259, 340}) {
    player.click({x, 55});
    player.post({.type = EventType::TouchBegan, .point = {x, 55}, .doubleClick = true});
    player.post({.type = EventType::TouchEnded, .point = {x, 55}});
    player.key(kF1Key, 0);
  }
  EXPECT_EQ(player.output(), "[0, 5]\n[6, 7]\n[9, 11]\n[13, 16]");
  // An apostrophe ends a word where words are selected, curly as straight.
  for (const char* word : {"don't", "don\u2019t"}) {
    TextInPlay contraction(fmt::format("m.text = \"{} go\"\nm.editable = 1", word),
                           "on keyUp\n  put member(\"note\").selection\nend");
    contraction.player.click({30, 55});
    contraction.player.post({.type = EventType::TouchBegan, .point = {30, 55}, .doubleClick = true});
    contraction.player.post({.type = EventType::TouchEnded, .point = {30, 55}});
    contraction.player.key(kF1Key, 0);
    EXPECT_EQ(contraction.player.output(), "[0, 3]") << word;
  }
}

// A double click selects the whole word where the text's storage is cut inside it, as a paragraph of some 4,800 bytes
// with no blank is cut near its middle, here inside "w1000267" at bytes 2394 to 2402: on either side of the cut, at
// the places the member gives for its characters 2396 and 2400. Before, the word ended at the cut, and a double click
// selected "w100" or "0267".
TEST(TextSprites, ADoubleClickSelectsAWordThatTheTextsStorageCuts) {
  constexpr uint8_t kF1Key = 122;
  TextInPlay movie(
      "t = \"\"\nrepeat with i = 1 to 533\n  put \"w\" & (1000000 + i) & \",\" after t\nend repeat\nm.text = t\n"
      "m.fontSize = 9\nm.width = 600\nm.editable = 1",
      "on startMovie\n  m = member(\"note\")\n  put m.charPosToLoc(2396)\n  put m.charPosToLoc(2400)\nend\non keyUp\n"
      "  m = member(\"note\")\n  put m.selection && chars(m.text, m.selection[1] + 1, m.selection[2])\nend");
  HeadlessPlayer& player = movie.player;
  std::istringstream places(player.output());
  int clicked = 0;
  for (std::string place; std::getline(places, place); ++clicked) {
    SCOPED_TRACE(place);
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(place.c_str(), "point(%d, %d)", &x, &y), 2);
    const GfxPoint at{20 + x + 2, 40 + y - 4};
    player.click(at);
    player.post({.type = EventType::TouchBegan, .point = at, .doubleClick = true});
    player.post({.type = EventType::TouchEnded, .point = at});
    player.key(kF1Key, 0);
    EXPECT_EQ(player.output(), "\"[2394, 2402] w1000267\"");
  }
  EXPECT_EQ(clicked, 2);
}

// A picture's two placeholder characters are one character to a click: a click on its left half puts the caret before
// it and one on its right half after it, so typing leaves the picture whole. Before, a click over the middle of
// either half put the caret between them and the typing split the picture. "ab" at 20 points is 22 pixels wide and
// the picture 72.
TEST(TextSprites, PutTheCaretBesideAPictureNeverInsideIt) {
  TextInPlay movie(R"script(m.rtf = "{\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs40 ab{\pict\picw423\pich423" & \
      "\picwgoal1440\pichgoal960\wmetafile8 010009000003}cd\par}"
    m.editable = 1)script",
                   kPutTextOnKeyUp);
  HeadlessPlayer& player = movie.player;
  player.click({20 + 22 + 28, 55});
  player.key(0, 'X');
  player.click({20 + 33 + 44, 55});
  player.key(0, 'Y');
  EXPECT_EQ(player.output(), "\"abX[]cd\n\"\n\"abX[]Ycd\n\"");
}

// A selection that a script sets with an end between a picture's two placeholder characters takes the whole picture
// at that end, or stands before it for a caret, so that typing leaves it whole or replaces it whole. Before, the
// letter went in between the two characters, and the picture was drawn in halves around it.
TEST(TextSprites, ASelectionSetBetweenAPicturesCharactersTakesThePictureWhole) {
  constexpr uint8_t kF1Key = 122;
  const std::pair<const char*, const char*> cases[] = {
      {"[3, 3]", "[2, 2]\n\"abX[]cd\n\""},
      {"[3, 5]", "[2, 5]\n\"abXd\n\""},
      {"[1, 3]", "[1, 4]\n\"aXcd\n\""},
  };
  for (const auto& [selection, output] : cases) {
    TextInPlay movie(R"script(m.rtf = "{\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs40 ab{\pict\picw423\pich423" & \
      "\picwgoal1440\pichgoal960\wmetafile8 010009000003}cd\par}"
    m.editable = 1)script",
                     fmt::format("on keyUp\n  m = member(\"note\")\n  if the key = \"X\" then\n    put m.text\n"
                                 "  else\n    m.selection = {}\n    put m.selection\n  end if\nend",
                                 selection));
    movie.clickedIn({25, 55});
    movie.player.key(kF1Key, 0);
    movie.player.key(0, 'X');
    EXPECT_EQ(movie.player.output(), output) << selection;
  }
}

// A click on a picture in a text that takes no typing selects the picture, on either half of it, and a link just
// after it is not followed; a click on the link's own letters follows it and puts the caret there. Before, a click
// on the right half of the picture put the caret after it, as though on nothing. "ab" at 20 points is 22 pixels wide
// and the picture 72, so it spans x 42 to 114.
TEST(TextSprites, AClickOnAPictureInATextThatTakesNoTypingSelectsIt) {
  const std::pair<int, const char*> clicks[] = {
      {44, "[2, 4]"}, {76, "[2, 4]"}, {80, "[2, 4]"}, {112, "[2, 4]"}, {118, "\"L\"\n[4, 4]"}};
  for (const auto& [x, output] : clicks) {
    TextInPlay movie(R"script(m.rtf = "{\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs40 ab{\pict\picw423\pich423" & \
      "\picwgoal1440\pichgoal960\wmetafile8 010009000003}cd\par}"
    m.char[5..6].hyperlink = "L")script",
                     "on hyperlinkClicked data\n  put data\nend\non keyUp\n  put member(\"note\").selection\nend");
    movie.clickedIn({x, 55});
    movie.player.key(0, 0);
    EXPECT_EQ(movie.player.output(), output) << x;
  }
}

// A click in a text that takes typing puts the caret where it falls, and a link's words are edited as any others:
// the click follows no link, before text has come in through an input method as after it. Before, the link was
// followed once the sprite had taken such text.
TEST(TextSprites, AClickInATextThatTakesTypingFollowsNoLink) {
  TextInPlay movie("m.text = \"ab cdefghij\"\nm.fontSize = 20\nm.word[2].hyperlink = \"L\"\nm.editable = 1",
                   "on hyperlinkClicked data\n  put data\nend\non keyUp\n  put member(\"note\").text\nend");
  HeadlessPlayer& player = movie.player;
  for (const char* typed : {"x", "y"}) {
    player.click({120, 50});
    player.post({.type = EventType::TextInput, .text = typed});
    player.key(0, 0);
  }
  EXPECT_EQ(player.output(), "\"ab cdefghxij\"\n\"ab cdefghyxij\"");
}

// Lines that are not wrapped run past the box's right edge, and typing there moves the text sideways to keep the caret
// in view, in a box that grows with its text and in a fixed one: the character under the box's right edge is the
// last one typed, and Home brings the first back under its left edge; an undo that puts the caret back past the edge
// moves the text as typing does, and so does text from an input method. Before, the text never moved sideways, so
// nothing typed past the edge showed and the caret stood at the edge; and an undo left the text where it stood.
TEST(TextSprites, TypingPastTheEdgeOfUnwrappedLinesMovesTheTextSideways) {
  for (const char* box : {"", "\nm.boxType = #fixed\nm.height = 60"}) {
    SCOPED_TRACE(box);
    TextInPlay movie(std::string("m.text = \"ab\"\nm.wordWrap = 0\nm.width = 120\nm.editable = 1") + box,
                     "on keyUp\n  put [the key, sprite(1).pointToChar(point(136, 60)), sprite(1).pointToChar(point(22, "
                     "60))]\nend");
    movie.clickedIn({60, 60});
    movie.player.key(kKeyEnd, 4);
    for (const char letter : std::string_view("cdefghijkl")) movie.player.key(0, static_cast<uint8_t>(letter));
    movie.player.key(kKeyHome, 1);
    // Deleting back into the box and undoing it puts the caret past the edge again, and the text follows it.
    movie.player.key(kKeyEnd, 4);
    for (int i = 0; i < 8; ++i) movie.player.key(kKeyBackspace, 8);
    movie.player.key(0, 'z', kModifierControl | kModifierCommand);
    // Text from an input method goes in at the caret as typing does.
    movie.player.post({.type = EventType::TextInput, .text = "mnopqrstuvwx"});
    movie.player.key(0, 0);
    const std::string said = movie.player.output();
    const std::string_view typed = "[\"l\", 12, 6]\n[\"\x01\", 5, 1]\n";
    EXPECT_NE(said.find(typed), std::string::npos) << said;
    EXPECT_NE(said.find("[\"z\", 12, 6]\n"), std::string::npos) << said;
    EXPECT_EQ(lastLine(said), "[\"\", 24, 20]");
  }
}

// Home, End and the page keys move the caret, and Ctrl with a letter edits through the shortcuts; neither is
// typed, nor is Enter on the keypad. Ctrl+z undoes the last typing, keyed or from text input, cut or paste, and once
// more redoes it. Each case starts from "ab" with the caret put at its end by End. Before, Enter went into the text
// as a character that drew as a gap and that the rich text left out.
TEST(TextSprites, MoveWithTheEditingKeysAndAnswerShortcutsWithoutTypingThem) {
  struct Key {
    uint8_t code;
    uint32_t character;
    uint8_t modifiers = 0;
    const char* input = nullptr;  // text input in place of a key
    bool composing = false;
  };
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  const Key home{kKeyHome, 1}, end{kKeyEnd, 4}, pageUp{kKeyPageUp, 11}, pageDown{kKeyPageDown, 12};
  const auto letter = [](char c) { return Key{0, static_cast<uint32_t>(c)}; };
  const auto ctrl = [&](char c) { return Key{0, static_cast<uint32_t>(c), kCtrl}; };
  const auto input = [](const char* text, bool composing = false) { return Key{0, 0, 0, text, composing}; };
  const struct {
    std::vector<Key> keys;
    const char* text;
  } cases[] = {
      {{home, letter('H'), end, letter('E'), pageUp, pageDown}, "HabE"},
      {{{kKeyHome, 1, kModifierShift}, letter('Z')}, "Z"},
      {{letter('x'), letter('y'), ctrl('z')}, "ab"},
      {{letter('x'), letter('y'), ctrl('z'), ctrl('z')}, "abxy"},
      {{input("x"), input("\xC3\xA9"), input("y"), ctrl('z')}, "ab"},
      {{input("x"), ctrl('z'), ctrl('z')}, "abx"},
      {{input("xyz"), ctrl('z')}, "ab"},
      {{input("k", true), input("\xE3\x81\x8B"), ctrl('z')}, "ab\xE3\x81\x8B"},
      {{ctrl('a'), ctrl('x'), letter('q')}, "q"},
      {{ctrl('a'), ctrl('x'), ctrl('z')}, "ab"},
      {{ctrl('a'), ctrl('c'), end, ctrl('v'), ctrl('V')}, "ababab"},
      {{ctrl('a'), ctrl('c'), end, letter('w'), ctrl('v')}, "abwab"},
      {{ctrl('a'), ctrl('x'), ctrl('v'), ctrl('v')}, "abab"},
      {{ctrl('a'), ctrl('c'), end, ctrl('v'), ctrl('z')}, "ab"},
      {{ctrl('a'), ctrl('x'), letter('q'), ctrl('a'), ctrl('v'), ctrl('z')}, "q"},
      {{ctrl('a'), ctrl('c'), end, ctrl('v'), input("Z"), ctrl('z')}, "abab"},
      {{ctrl('b'), ctrl('k'), ctrl('1'), {0, 2}, {0, 22}}, "ab"},
      {{{kKeyEnter, 3}, letter('x')}, "abx"},
      // With an arrow or a backspace the command key still edits.
      {{{kKeyLeft, 28, kCtrl}, letter('X'), {kKeyBackspace, 8, kCtrl}}, "ab"},
      {{{kKeyBackspace, 8, kCtrl}}, "a"},
  };
  for (const auto& [keys, text] : cases) {
    SCOPED_TRACE(text);
    TextInPlay movie(kEditableAb, kPutTextOnKeyUp);
    HeadlessPlayer& player = movie.clickedIn();
    player.key(kKeyEnd, 4);
    for (const Key& key : keys) {
      if (key.input) {
        player.post({.type = EventType::TextInput, .composing = key.composing, .text = key.input});
      } else {
        player.key(key.code, key.character, key.modifiers);
      }
    }
    player.key(0, 0);  // changes nothing; its release shows the text
    player.tick(2);
    EXPECT_EQ(lastLine(player.output()), fmt::format("\"{}\"", text));
  }
}

// The arrows step over what the text draws as one character: a flag's two letters, an emoji with its skin tone, a
// letter with the accent set on it. So a letter typed next, a selection made with shift and a backspace take it whole.
// Before, an arrow stopped between them: a letter typed there split the flag in two letters and took the accent.
TEST(TextSprites, TheArrowsStepOverWhatIsDrawnAsOneCharacter) {
  const struct {
    std::vector<std::pair<uint8_t, uint8_t>> keys;  // a key and its modifiers, after the caret went to the start
    const char* text;
  } cases[] = {
      {{{kKeyRight, 0}, {kKeyRight, 0}}, "a\U0001F1EB\U0001F1F7Xb\U0001F44D\U0001F3FDce\u0301f"},
      {{{kKeyRight, 0}, {kKeyRight, 0}, {kKeyRight, 0}, {kKeyRight, 0}},
       "a\U0001F1EB\U0001F1F7b\U0001F44D\U0001F3FDXce\u0301f"},
      {{{kKeyEnd, 0}, {kKeyLeft, 0}, {kKeyLeft, 0}}, "a\U0001F1EB\U0001F1F7b\U0001F44D\U0001F3FDcXe\u0301f"},
      {{{kKeyEnd, 0}, {kKeyLeft, 0}, {kKeyLeft, 0}, {kKeyLeft, 0}, {kKeyBackspace, 0}},
       "a\U0001F1EB\U0001F1F7bXce\u0301f"},
      {{{kKeyRight, 0}, {kKeyRight, kModifierShift}}, "aXb\U0001F44D\U0001F3FDce\u0301f"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.text);
    TextInPlay movie("m.text = \"a\U0001F1EB\U0001F1F7b\U0001F44D\U0001F3FDce\u0301f\"\nm.editable = 1",
                     kPutTextOnKeyUp);
    HeadlessPlayer& player = movie.clickedIn();
    player.key(kKeyHome, 1, kModifierControl | kModifierCommand);
    for (const auto& [key, modifiers] : test.keys) {
      const uint32_t character = key == kKeyRight ? 29 : key == kKeyLeft ? 28 : key == kKeyEnd ? 4 : 8;
      player.key(key, character, modifiers);
    }
    player.key(0, 'X');
    player.tick(2);
    EXPECT_EQ(lastLine(player.output()), fmt::format("\"{}\"", test.text));
  }
}

// A click over what the text draws as one character from several, an emoji with its skin tone or a flag, puts the
// caret at its nearer edge, and a letter typed there goes in beside it whole. Without an emoji font each of its
// characters is drawn as a box of its own: at 40 points the emoji's two run from x = 43 to 120 on the stage and the
// flag's from 159 to 236. Before, the click was weighed against the first character's share of the width alone, so a
// click just left of the emoji's middle went after it and one over its right quarter before it.
TEST(TextSprites, AClickOverWhatIsDrawnAsOneCharacterTakesItsNearerEdge) {
  const std::string_view text = "x\U0001F44D\U0001F3FDy \U0001F1EB\U0001F1F7z";
  const std::pair<int, const char*> cases[] = {
      {75, "xX\U0001F44D\U0001F3FDy \U0001F1EB\U0001F1F7z"},  {90, "x\U0001F44D\U0001F3FDXy \U0001F1EB\U0001F1F7z"},
      {115, "x\U0001F44D\U0001F3FDXy \U0001F1EB\U0001F1F7z"}, {190, "x\U0001F44D\U0001F3FDy X\U0001F1EB\U0001F1F7z"},
      {225, "x\U0001F44D\U0001F3FDy \U0001F1EB\U0001F1F7Xz"},
  };
  for (const auto& [x, typed] : cases) {
    SCOPED_TRACE(x);
    EXPECT_EQ(typedAfterAClickAt(text, 600, x), fmt::format("\"{}\"", typed));
  }
}

// A double click on a flag that stands after a blank or at the start selects the whole flag, as it does an emoji
// with its skin tone there. Before, the one character taken where no word is found stopped inside the flag's first
// letter and nothing was selected.
TEST(TextSprites, ADoubleClickOnAFlagSelectsIt) {
  constexpr uint8_t kF1Key = 122;
  const struct {
    const char* text;
    int x;
    const char* selection;
  } cases[] = {
      {"x\U0001F44D\U0001F3FDy \U0001F1EB\U0001F1F7z", 170, "[5, 7]"},
      {"\U0001F1EB\U0001F1F7 z", 30, "[0, 2]"},
      {"x \U0001F44D\U0001F3FD z", 70, "[2, 4]"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.text);
    TextInPlay movie(fmt::format("m.text = \"{}\"\nm.width = 600\nm.editable = 1", test.text),
                     "on keyUp\n  put member(\"note\").selection\nend");
    HeadlessPlayer& player = movie.player;
    player.click({test.x, 55});
    player.post({.type = EventType::TouchBegan, .point = {test.x, 55}, .doubleClick = true});
    player.post({.type = EventType::TouchEnded, .point = {test.x, 55}});
    player.key(kF1Key, 0);
    EXPECT_EQ(player.output(), test.selection);
  }
}

// A click over text drawn right to left, Hebrew or Arabic, puts the caret at the edge of the letter nearer the click,
// and a letter typed there goes in beside it: such a letter begins at its right edge. In a paragraph that begins
// with such text, which runs from the right, a click right of the line puts the caret at the paragraph's start.
// At 40 points "x " ends at x = 56 on the stage, where the Hebrew bet is drawn to 80 and the alef with its qamats on
// to 106, and the Arabic lam and alef drawn as one from 94 to 117 meet at 105; in the paragraph of Hebrew, the alef
// is drawn from 98 to 124 and q from 20 to 44. Before, the right half of
// the first of such letters put the caret after it, as on a letter that runs left to right, and a click right of a
// paragraph that runs from the right gave its end.
TEST(TextSprites, AClickOverTextDrawnRightToLeftTakesTheNearerEdge) {
  const std::string_view mixed = "x \u05D0\u05B8\u05D1 y", hebrew = "\u05D0\u05D1\u05D2 q",
                         arabic = "x \u0644\u0627\u0628 y";
  const struct {
    std::string_view text;
    int x;
    const char* typed;
  } cases[] = {
      {mixed, 100, "x X\u05D0\u05B8\u05D1 y"},  {mixed, 88, "x \u05D0\u05B8X\u05D1 y"},
      {mixed, 76, "x \u05D0\u05B8X\u05D1 y"},   {mixed, 62, "x \u05D0\u05B8\u05D1X y"},
      {hebrew, 118, "X\u05D0\u05D1\u05D2 q"},   {hebrew, 160, "X\u05D0\u05D1\u05D2 q"},
      {hebrew, 104, "\u05D0X\u05D1\u05D2 q"},   {hebrew, 30, "\u05D0\u05D1\u05D2 Xq"},
      {arabic, 116, "x X\u0644\u0627\u0628 y"}, {arabic, 108, "x \u0644X\u0627\u0628 y"},
  };
  for (const auto& [text, x, typed] : cases) {
    SCOPED_TRACE(x);
    EXPECT_EQ(typedAfterAClickAt(text, 400, x), fmt::format("\"{}\"", typed));
  }
}

// In a paragraph that runs right to left the caret is drawn at its start at the right edge of its first letter, and
// at its end at the left edge of its last: a click right of the line puts it at the start, one left of it at the end.
// At 40 points alef, bet, gimel, a blank and q are drawn 104 points wide, the alef at their right and the q at their
// left, and without the blank and q 66 points: centred in 400, from 168 to 272 on the stage, and from 187 to 253.
// Before, the caret stood where it does in a paragraph that runs left to right: at the line's left end at the start,
// and at its right end at the end.
TEST(TextSprites, TheCaretStandsAtTheEndsOfAParagraphThatRunsRightToLeft) {
  constexpr const char* mixed = "\u05D0\u05D1\u05D2 q";
  constexpr const char* hebrew = "\u05D0\u05D1\u05D2";
  const struct {
    const char *text, *alignment;
    int click, caret;
  } cases[] = {
      {mixed, "#left", 200, 124},    {mixed, "#center", 350, 272},  {mixed, "#center", 100, 168},
      {hebrew, "#center", 350, 253}, {hebrew, "#center", 100, 187},
  };
  const auto black = [](uint32_t pixel) { return pixel == 0; };
  for (const auto& [text, alignment, click, caret] : cases) {
    SCOPED_TRACE(click);
    TextInPlay movie(fmt::format(
        "m.text = \"{}\"\nm.width = 400\nm.alignment = {}\nm.editable = 1\nm.color = rgb(200, 0, 0)", text, alignment));
    movie.player.click({click, 55});
    movie.player.tick(2);
    const Frame frame = movie.player.engine().window().contents();
    EXPECT_GT(countPixels(frame, {caret - 2, 40, caret + 3, 94}, black), 20);
    EXPECT_EQ(countPixels(frame, {0, 40, caret - 2, 94}, black) + countPixels(frame, {caret + 3, 40, 640, 94}, black),
              0);
  }
}

// The selection is marked over the characters selected where text drawn right to left meets text drawn left to
// right, in pieces where they are not side by side: the alef with its qamats, selected after "x ", is marked from 80
// to 106 and the bet before it on the stage is not; with the blank before the alef, centred, the blank and the alef
// are marked and the bet between them is not. Before, the line was marked from the caret before the first character
// selected to the caret after the last, over the bet.
TEST(TextSprites, TheSelectionIsMarkedOverWhatIsSelectedInTextDrawnRightToLeft) {
  const struct {
    const char* setUp;
    int x, steps;
    std::vector<int> marked, clear;
  } cases[] = {
      {"", 55, 1, {85, 93, 100}, {60, 68, 76}},
      {"m.alignment = #center", 185, 2, {188, 225, 240}, {200, 212}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.setUp);
    TextInPlay movie(fmt::format("m.text = \"x \u05D0\u05B8\u05D1 y\"\nm.width = 400\nm.editable = 1\n{}", test.setUp));
    movie.player.click({test.x, 55});
    for (int i = 0; i < test.steps; ++i) movie.player.key(kKeyRight, 29, kModifierShift);
    movie.player.tick(2);
    for (const int x : test.marked) EXPECT_NE(movie.player.pixel(x, 44), 0xFFFFFFu) << x;
    for (const int x : test.clear) EXPECT_EQ(movie.player.pixel(x, 44), 0xFFFFFFu) << x;
  }
}

// Option with an arrow steps by words over what the text draws as one character, and a letter typed next goes in
// beside it: a heart with its variation selector and a family of emoji joined by joiners stand between words whole,
// and a letter's accent stays in its word. Before, a word step stopped between the heart and its selector and at each
// joiner, so a letter typed there split them.
TEST(TextSprites, WordStepsKeepWhatIsDrawnAsOneCharacterWhole) {
  const char* const text = "I \u2764\uFE0F e\u0301t\U0001F468\u200D\U0001F469\u200D\U0001F467y z";
  const struct {
    uint8_t start;
    int steps;
    uint8_t key;
    const char* typed;
  } cases[] = {
      {kKeyHome, 1, kKeyRight, "I \u2764\uFE0F Xe\u0301t\U0001F468\u200D\U0001F469\u200D\U0001F467y z"},
      {kKeyHome, 2, kKeyRight, "I \u2764\uFE0F e\u0301t\U0001F468\u200D\U0001F469\u200D\U0001F467Xy z"},
      {kKeyEnd, 2, kKeyLeft, "I \u2764\uFE0F e\u0301t\U0001F468\u200D\U0001F469\u200D\U0001F467Xy z"},
      {kKeyEnd, 3, kKeyLeft, "I \u2764\uFE0F Xe\u0301t\U0001F468\u200D\U0001F469\u200D\U0001F467y z"},
      {kKeyEnd, 4, kKeyLeft, "XI \u2764\uFE0F e\u0301t\U0001F468\u200D\U0001F469\u200D\U0001F467y z"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.typed);
    TextInPlay movie(fmt::format("m.text = \"{}\"\nm.width = 700\nm.editable = 1", text), kPutTextOnKeyUp);
    HeadlessPlayer& player = movie.clickedIn();
    player.key(test.start, test.start == kKeyEnd ? 4 : 1, kModifierControl | kModifierCommand);
    for (int i = 0; i < test.steps; ++i) player.key(test.key, test.key == kKeyRight ? 29 : 28, kModifierOption);
    player.key(0, 'X');
    player.tick(2);
    EXPECT_EQ(lastLine(player.output()), fmt::format("\"{}\"", test.typed));
  }
}

// End with a selection that runs over lines puts the caret at the end of the line that holds the selection's end, and
// Home at the start of the line that holds its start. Before, End went to the end of the selection's first line.
TEST(TextSprites, EndAfterASelectionOverLinesGoesToTheEndOfItsLastLine) {
  constexpr uint8_t kF1Key = 122;
  for (const auto& [key, typed] : {std::pair{kKeyEnd, "one|two threeX"}, {kKeyHome, "Xone|two three"}}) {
    TextInPlay movie(R"(m.text = "one" & RETURN & "two three" & RETURN & "four"
      m.editable = 1)",
                     "on keyUp\n  m = member(\"note\")\n  if the keyCode = 122 then m.selection = [1, 9]\n"
                     "  put m.line[1] & \"|\" & m.line[2]\nend");
    HeadlessPlayer& player = movie.clickedIn();
    player.key(kF1Key, 0);
    player.key(key, key == kKeyEnd ? 4 : 1);
    player.key(0, 'X');
    EXPECT_EQ(lastLine(player.output()), fmt::format("\"{}\"", typed));
  }
}

// Shift with Home or End moves the end of the selection that its anchor does not hold, as shift with an arrow does,
// and the caret on the empty line after a final return stays on it. Before, shift+Home after shift+End kept the far
// end and selected the whole line, and Home or End on that empty line went back into the line above.
TEST(TextSprites, ExtendWithHomeAndEndFromTheAnchor) {
  struct Key {
    uint8_t code;
    uint32_t character;
    uint8_t modifiers = 0;
  };
  const Key home{kKeyHome, 1}, end{kKeyEnd, 4}, right{kKeyRight, 29}, left{kKeyLeft, 28};
  const Key shiftHome{kKeyHome, 1, kModifierShift}, shiftEnd{kKeyEnd, 4, kModifierShift};
  const Key textEnd{kKeyEnd, 4, kModifierCommand};
  const struct {
    const char* text;
    std::vector<Key> keys;
    const char* selections;
  } cases[] = {
      {"\"one two\" & RETURN & \"three four\"",
       {home, right, right, shiftEnd, shiftHome, shiftHome},
       "[2, 7]\n[0, 2]\n[0, 2]"},
      {"\"one two\" & RETURN & \"three four\"", {textEnd, left, shiftHome, shiftEnd}, "[8, 17]\n[17, 18]"},
      {"\"ab\" & RETURN", {textEnd, home, end, shiftHome}, "[3, 3]\n[3, 3]\n[3, 3]"},
      {"\"ab\" & RETURN", {home, end, shiftHome}, "[2, 2]\n[0, 2]"},
  };
  for (const auto& [text, keys, selections] : cases) {
    SCOPED_TRACE(selections);
    TextInPlay movie(std::string("m.text = ") + text + "\nm.editable = 1",
                     "on keyUp\n  put member(\"note\").selection\nend");
    HeadlessPlayer& player = movie.player;
    player.click({22, 55});
    player.tick(3);
    for (const Key& key : keys) player.key(key.code, key.character, key.modifiers);
    player.tick(2);
    // The selections after the keys that the case is about, the last ones.
    const std::string output = "\n" + player.output();
    size_t at = output.size();
    for (const char c : std::string_view(selections)) {
      if (c == '\n') at = output.rfind('\n', at - 1);
    }
    EXPECT_EQ(output.substr(output.rfind('\n', at - 1) + 1), selections);
  }
}

// A line that wrapped inside a word ends after its last letter, where the caret stands at the line's right end
// though its offset is the next line's first: End puts it there and End again leaves it, a click right of the line
// puts it there too, and from there Home goes to the line's start, Down to the next line's end and typing into the
// line's end. Shift+End takes in the whole line. At 40 points each "m" is 39 pixels wide, so a box 200 wide from
// x = 20 holds five to a line, ending at 215, and the first line lies at y = 40 to 94. Before, End put the caret before
// the line's last letter, and a click right of the line put it on the next line, so that Home stayed and Down skipped a
// line.
TEST(TextSprites, ACaretAtTheEndOfALineThatWrappedInsideAWordStaysOnIt) {
  const GfxPoint start{22, 55}, rightOfFirstLine{218, 55};
  const struct {
    GfxPoint click;
    std::vector<std::pair<uint8_t, uint8_t>> keys;  // key, modifiers
    const char* selections;
  } cases[] = {
      {start, {{kKeyEnd, 0}, {kKeyEnd, 0}, {kKeyHome, 0}}, "[5, 5]\n[5, 5]\n[0, 0]"},
      {start, {{kKeyEnd, kModifierShift}}, "[0, 5]"},
      {rightOfFirstLine, {{kKeyHome, 0}}, "[0, 0]"},
      {rightOfFirstLine, {{kKeyEnd, 0}}, "[5, 5]"},
      {rightOfFirstLine, {{kKeyDown, 0}, {kKeyHome, 0}}, "[10, 10]\n[5, 5]"},
  };
  const auto characterOf = [](uint8_t key) -> uint32_t { return key == kKeyEnd ? 4 : key == kKeyHome ? 1 : 31; };
  for (const auto& [click, keys, selections] : cases) {
    SCOPED_TRACE(selections);
    TextInPlay movie("m.text = \"mmmmmmmmmm\"\nm.width = 200\nm.editable = 1",
                     "on keyUp\n  put member(\"note\").selection\nend");
    HeadlessPlayer& player = movie.player;
    player.click(click);
    player.tick(3);
    for (const auto& [key, modifiers] : keys) player.key(key, characterOf(key), modifiers);
    EXPECT_EQ(player.output(), selections);
  }
  for (const bool byClick : {false, true}) {
    TextInPlay movie("m.text = \"mmmmmmmmmm\"\nm.width = 200\nm.editable = 1", kPutTextOnKeyUp);
    movie.player.click(byClick ? rightOfFirstLine : start);
    if (!byClick) movie.player.key(kKeyEnd, 4);
    movie.player.key(0, 'x');
    EXPECT_EQ(movie.player.output(), byClick ? "\"mmmmmxmmmmm\"" : "\"mmmmmmmmmm\"\n\"mmmmmxmmmmm\"");
  }
  // The caret, the only black in red text, is drawn at the first line's right end, none at the second's start.
  TextInPlay red("m.text = \"mmmmmmmmmm\"\nm.width = 200\nm.editable = 1\nm.color = rgb(200, 0, 0)");
  red.player.click(rightOfFirstLine);
  red.player.tick(2);
  const auto black = [](uint32_t pixel) { return pixel == 0; };
  const Frame frame = red.player.engine().window().contents();
  EXPECT_GT(countPixels(frame, {176, 40, 220, 94}, black), 20);
  EXPECT_EQ(countPixels(frame, {16, 96, 40, 148}, black), 0);
}

// The option key with an arrow moves the caret by words, and with shift too extends the selection by words; the
// arrows alone move by characters. Before, the option key never reached the editor and every arrow moved by one
// character.
TEST(TextSprites, MoveTheCaretByWordsWithTheOptionKey) {
  const struct {
    uint8_t start, key, character, modifiers;
    const char* text;
  } cases[] = {
      {kKeyEnd, kKeyLeft, 28, kModifierOption, "one two Xthree"},
      {kKeyHome, kKeyRight, 29, kModifierOption, "one Xtwo three"},
      {kKeyEnd, kKeyLeft, 28, kModifierOption | kModifierShift, "one two X"},
      {kKeyEnd, kKeyLeft, 28, 0, "one two threXe"},
  };
  for (const auto& [start, key, character, modifiers, text] : cases) {
    SCOPED_TRACE(text);
    TextInPlay movie("m.text = \"one two three\"\nm.editable = 1", kPutTextOnKeyUp);
    HeadlessPlayer& player = movie.clickedIn();
    player.key(start, start == kKeyEnd ? 4 : 1);
    player.key(key, character, modifiers);
    player.key(0, 'X');
    player.tick(2);
    EXPECT_EQ(lastLine(player.output()), fmt::format("\"{}\"", text));
  }
}

// Option with a backspace deletes back to where option with the left arrow goes, and with a forward delete on to where
// the right arrow goes; a selection goes alone, and an undo brings back what went. Before, each deleted one character.
TEST(TextSprites, DeleteAWordWithTheOptionKey) {
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  const struct {
    uint8_t start;
    std::vector<std::array<uint32_t, 3>> keys;  // key code, character, modifiers
    const char* text;
  } cases[] = {
      {kKeyEnd, {{kKeyBackspace, 8, kModifierOption}}, "one, two "},
      {kKeyEnd, {{kKeyBackspace, 8, kModifierOption}, {kKeyBackspace, 8, kModifierOption}}, "one, "},
      {kKeyHome, {{kKeyForwardDelete, 127, kModifierOption}}, "two three"},
      {kKeyEnd, {{kKeyLeft, 28, kModifierShift}, {kKeyBackspace, 8, kModifierOption}}, "one, two thre"},
      {kKeyEnd, {{kKeyBackspace, 8, kModifierOption}, {0, 'z', kCtrl}}, "one, two three"},
      {kKeyEnd, {{kKeyBackspace, 8}, {kKeyBackspace, 8, kModifierOption}, {0, 'z', kCtrl}}, "one, two three"},
      {kKeyHome, {{kKeyForwardDelete, 127, kModifierOption}, {0, 'z', kCtrl}}, "one, two three"},
  };
  for (const auto& [start, keys, text] : cases) {
    SCOPED_TRACE(text);
    TextInPlay movie("m.text = \"one, two three\"\nm.editable = 1", kPutTextOnKeyUp);
    HeadlessPlayer& player = movie.clickedIn();
    player.key(start, start == kKeyEnd ? 4 : 1);
    for (const auto& [code, character, modifiers] : keys)
      player.key(static_cast<uint8_t>(code), character, static_cast<uint8_t>(modifiers));
    player.tick(2);
    EXPECT_EQ(lastLine(player.output()), fmt::format("\"{}\"", text));
  }
}

namespace {

// Plays `text` as an editable text member, presses at `press`, goes Home, then five moves on and five back by words
// with option and an arrow, and answers the selection after each key.
std::string wordStopsOnAndBack(const std::string& text, GfxPoint press) {
  TextInPlay movie(text + "\nm.editable = 1", "on keyUp\n  put member(\"note\").selection\nend");
  HeadlessPlayer& player = movie.player;
  player.click(press);
  player.tick(3);
  player.key(kKeyHome, 1);
  for (int i = 0; i < 5; ++i) player.key(kKeyRight, 29, kModifierOption);
  for (int i = 0; i < 5; ++i) player.key(kKeyLeft, 28, kModifierOption);
  return player.output();
}

}  // namespace

// Option with an arrow goes to the start of the next word, or of this or the previous one, past the blanks and the
// punctuation between words. Before, a move on stopped at a comma and just after it, and a move back stopped in the
// blanks before a word.
TEST(TextSprites, MoveByWordsPastBlanksAndPunctuation) {
  EXPECT_EQ(wordStopsOnAndBack("m.text = \"one   two, three.  four\"", {22, 55}),
            "[0, 0]\n[6, 6]\n[11, 11]\n[19, 19]\n[23, 23]\n[23, 23]\n[19, 19]\n[11, 11]\n[6, 6]\n[0, 0]\n[0, 0]");
}

// Dashes, curly quotes and no-break blanks part words as their ASCII kin do, across a line that wraps, and accented
// letters stay within their words. Before, "na\u00EFve\u2014x" and "\u201Cok\u201D\u00A0yes" were each one word.
TEST(TextSprites, MoveByWordsPastMarksBeyondAscii) {
  EXPECT_EQ(wordStopsOnAndBack("m.text = \"na\u00EFve\u2014x \u201Cok\u201D\u00A0yes caf\u00E9\"\nm.fontSize = 12\n"
                               "m.width = 60",
                               {22, 45}),
            "[0, 0]\n[6, 6]\n[9, 9]\n[13, 13]\n[17, 17]\n[21, 21]\n[17, 17]\n[13, 13]\n[9, 9]\n[6, 6]\n[0, 0]");
}

// Shift and option with the arrows move the end of the selection that they extended, back as well as on, so that
// the way back undoes the way out; a move past the fixed end goes on to the other side of it. Before, a move back
// kept the far end and went on from the near one. In "one  two, three" the words begin at 0, 5 and 10.
TEST(TextSprites, ExtendBackByWordsToWhereTheExtensionCameFrom) {
  TextInPlay movie("m.text = \"one  two, three\"\nm.editable = 1", "on keyUp\n  put member(\"note\").selection\nend");
  HeadlessPlayer& player = movie.player;
  player.click({22, 55});
  player.tick(3);
  player.key(kKeyHome, 1);
  player.key(kKeyRight, 29);
  constexpr uint8_t kWords = kModifierOption | kModifierShift;
  for (int i = 0; i < 2; ++i) player.key(kKeyRight, 29, kWords);
  for (int i = 0; i < 3; ++i) player.key(kKeyLeft, 28, kWords);
  // Back from the start of "two" the end goes past the anchor to the start of "one".
  EXPECT_EQ(player.output(), "[0, 0]\n[1, 1]\n[1, 5]\n[1, 10]\n[1, 5]\n[0, 1]\n[0, 1]");
}

// A backspace or a forward delete that deletes a selection, and the backspaces after it that delete the characters
// before it, undo as one edit: the characters come back, and the selection after them. Before, the selection came
// back at the first restored character's place, inside them, and after a forward delete the undo took back the
// backspaces alone.
TEST(TextSprites, UndoBackspacesAfterADeletedSelectionInTheirOrder) {
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  for (const uint8_t first : {kKeyBackspace, kKeyForwardDelete}) {
    SCOPED_TRACE(first);
    TextInPlay movie("m.text = \"abcdef\"\nm.editable = 1", kPutTextOnKeyUp);
    HeadlessPlayer& player = movie.clickedIn();
    player.key(kKeyHome, 1);
    for (int i = 0; i < 2; ++i) player.key(kKeyRight, 29);
    for (int i = 0; i < 2; ++i) player.key(kKeyRight, 29, kModifierShift);
    player.key(first, first == kKeyBackspace ? 8 : 127);
    for (int i = 0; i < 2; ++i) player.key(kKeyBackspace, 8);
    player.key(0, 'z', kCtrl);
    player.tick(2);
    // Five keys that only move, then the three that delete and the undo.
    std::string wanted;
    for (int i = 0; i < 5; ++i) wanted += "\"abcdef\"\n";
    EXPECT_EQ(player.output(), wanted + "\"abef\"\n\"aef\"\n\"ef\"\n\"abcdef\"");
  }
}

// A text that ends with a table goes whole when all of it is selected and deleted, cut or typed over, and an undo
// brings back the text as it was, table and all; so does one whose last row was typed at the text's end, which has no
// row end yet. Before, the table's last row stayed behind as empty cells, with the line before it, and the undo put
// the text back in front of them, three characters and two paragraphs too many; after a typed row, the first row
// stayed so.
TEST(TextSprites, ATextEndingWithATableGoesWholeAndComesBackWhole) {
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  const struct {
    uint8_t code;
    uint32_t character;
    uint8_t modifiers;
    const char* left;
  } edits[] = {{kKeyBackspace, 8, 0, "\"\""}, {0, 'x', kCtrl, "\"\""}, {0, 'q', 0, "\"q\""}};
  for (const bool typedRow : {false, true}) {
    for (const auto& [code, character, modifiers, left] : edits) {
      SCOPED_TRACE(left);
      TextInPlay movie("m.html = \"<p>one</p><table border=1><tr><td>c1</td><td>c2</td></tr></table>\"\nm.editable = 1",
                       "on keyUp\n  m = member(\"note\")\n  put m.text\n  put [m.paragraph.count, m.char.count]\nend");
      HeadlessPlayer& player = movie.clickedIn();
      if (typedRow) {
        player.click({30, 90});
        player.key(0, 'Z');
      }
      player.output();
      player.key(0, 'a', kCtrl);
      player.key(code, character, modifiers);
      player.key(0, 'z', kCtrl);
      player.tick(2);
      const std::string output = player.output();
      const std::string whole = typedRow ? "\"one\nc1\tc2\nZ\"\n[3, 11]" : "\"one\nc1\tc2\n\"\n[3, 10]";
      EXPECT_EQ(output, whole + "\n" + left + "\n[1, " + std::to_string(std::strlen(left) - 2) + "]\n" + whole);
    }
  }
}

// A text of a line, a table of two rows and a line after it, whose key releases print its text, or its page export
// for the key F1.
constexpr std::string_view kLineTableLine =
    "m.html = \"<p>one</p><table border=1><tr><td>c1</td><td>c2</td></tr><tr><td>d1</td><td>d2</td></tr></table>"
    "<p>two</p>\"\nm.editable = 1";
constexpr std::string_view kPutTextOrPage =
    "on keyUp\n  m = member(\"note\")\n  if the keyCode = 122 then\n    put m.html\n  else\n    put m.text\n  end "
    "if\nend";
constexpr uint8_t kPageKey = 122;

// Plays the keys over kLineTableLine, the caret first at its start moved `right` characters on and a selection then
// drawn `selected` further; answers what each key's release printed, a line each. The text's page export after the keys
// is the one before them, table and all.
std::string editTheTable(int right, int selected, const std::function<void(HeadlessPlayer&)>& keys) {
  TextInPlay movie(kLineTableLine, kPutTextOrPage);
  HeadlessPlayer& player = movie.player;
  player.click({22, 45});
  player.tick(5);
  player.key(kPageKey, 0);
  const std::string page = player.output();
  for (int i = 0; i < right; ++i) player.key(kKeyRight, 29);
  for (int i = 0; i < selected; ++i) player.key(kKeyRight, 29, kModifierShift);
  player.output();
  keys(player);
  const std::string said = player.output();
  player.key(kPageKey, 0);
  EXPECT_EQ(player.output(), page);
  return said + "\n";
}

// A table in a cell is one character of the cell, its anchor: a backspace after it takes the table away, and an undo
// brings it back as it was, again after a redo; a copy holds its words as lines, as text alone can. Before, the
// table came back with its first cell in the style of another table entry (preformatted, read back from the page),
// and a pasted copy had a stray control character where the table was.
TEST(TextSprites, ATableInACellGoesAndComesBackAsOneCharacter) {
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  TextInPlay movie(
      "m.html = \"<html><body><table border=1><tr><td>outer<table border=1><tr><td>in1</td><td>in2</td></tr>"
      "</table>after</td><td>x</td></tr></table><p>end</p></body></html>\"\nm.width = 300\nm.editable = 1",
      kPutTextOrPage);
  HeadlessPlayer& player = movie.player;
  player.click({22, 45});
  player.tick(5);
  player.key(kPageKey, 0);
  const std::string page = player.output();
  ASSERT_NE(page.find("<tr><td>outer<br>\n<table border=1>\n<tr><td>in1</td><td>in2</td></tr>\n</table>\nafter"),
            std::string::npos)
      << page;
  // Past "outer", its line end and the anchor.
  for (int i = 0; i < 7; ++i) player.key(kKeyRight, 29);
  for (const char* step : {"backspace", "redo"}) {
    SCOPED_TRACE(step);
    if (std::string_view(step) == "backspace") {
      player.key(kKeyBackspace, 8);
    } else {
      player.key(0, 'z', kCtrl);
    }
    player.output();
    player.key(kPageKey, 0);
    const std::string without = player.output();
    EXPECT_EQ(without.find("in1"), std::string::npos) << without;
    EXPECT_NE(without.find("after</td><td>x</td>"), std::string::npos) << without;
    player.key(0, 'z', kCtrl);
    player.output();
    player.key(kPageKey, 0);
    EXPECT_EQ(player.output(), page);
  }
  player.key(0, 'a', kCtrl);
  player.key(0, 'c', kCtrl);
  for (int i = 0; i < 4; ++i) player.key(kKeyDown, 31);
  player.key(0, 'v', kCtrl);
  player.output();
  player.key(0, ' ');
  EXPECT_EQ(player.output(), "\"outer\n\a\nafter\tx\n\nendouter\nin1 in2\nafter\tx\n\nend \"");
}

// A selection of the whole text, which begins with a table, taken away by a backspace or by a key typed over it,
// comes back from the undo as it was: the table's rows, their cells apart, and the lines after them. Before, the
// undo poured the rows into the one empty cell that the deletion had left, so the cells ran together as words of
// one cell and the table after them lost its rows.
TEST(TextSprites, AnUndoPutsAWholeTextThatBeginsWithATableBack) {
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  const std::string_view pages[] = {
      "m.html = \"<table border=1><tr><td>a</td><td>b</td></tr></table><p>c</p>\"\nm.editable = 1",
      "m.html = \"<table border=1><tr><td>outer<table border=1><tr><td>in1</td><td>in2</td></tr></table>after</td>"
      "<td>x</td></tr></table><p>end</p>\"\nm.width = 300\nm.editable = 1",
  };
  for (const std::string_view page : pages) {
    SCOPED_TRACE(page);
    TextInPlay movie(page, kPutTextOrPage);
    HeadlessPlayer& player = movie.player;
    player.click({22, 45});
    player.tick(5);
    const auto exported = [&] {
      player.output();
      player.key(kPageKey, 0);
      return player.output();
    };
    const std::string original = exported();
    player.key(0, 'a', kCtrl);
    player.key(kKeyBackspace, 8);
    player.key(0, 'z', kCtrl);
    EXPECT_EQ(exported(), original) << "backspace undone";
    player.key(0, 'z', kCtrl);
    player.key(0, 'z', kCtrl);
    EXPECT_EQ(exported(), original) << "redone and undone";
    player.key(0, 'a', kCtrl);
    player.key(0, 'q');
    player.key(0, 'z', kCtrl);
    EXPECT_EQ(exported(), original) << "typing undone";
  }
}

// The arrows, Home and End go line by line over a cell whose second line is a table in it, from above and from
// below, and a letter typed before the table, which takes a line of its own, keeps the caret after it. Before, the
// caret after that letter stood at the start of the table's line, so Up went to the letter's line, not the one above
// it, and Home stayed put; and the letter's line, as wide as the table, sent Up to the right end of the line above.
TEST(TextSprites, TheArrowsGoLineByLineOverATableInACell) {
  struct Key {
    uint8_t code;
    uint32_t character;
  };
  const Key down{kKeyDown, 31}, up{kKeyUp, 30}, home{kKeyHome, 1}, end{kKeyEnd, 4};
  const auto letter = [](char c) { return Key{0, static_cast<uint32_t>(c)}; };
  // The caret starts before "outer"; the table's anchor is the byte 7 on the cell's second line.
  const struct {
    std::vector<Key> keys;
    const char* cell;
  } cases[] = {
      {{down, letter('D'), up, letter('U')}, "oUuter\nD\a\nafter"},
      {{down, letter('D'), home, letter('H')}, "outer\nHD\a\nafter"},
      {{down, letter('D'), end, letter('E')}, "outer\nDE\a\nafter"},
      {{down, letter('D'), down, up, letter('U')}, "oUuter\nD\a\nafter"},
      {{down, end, letter('E')}, "outer\n\aE\nafter"},
      {{down, end, home, letter('H')}, "outer\nH\a\nafter"},
      {{down, down, letter('A')}, "outer\n\a\nAafter"},
      {{down, down, up, letter('D')}, "outer\nD\a\nafter"},
      {{down, down, end, up, up, letter('U')}, "Uouter\n\a\nafter"},
      {{down, down, up, up, letter('D'), down, down, letter('E')}, "Douter\n\a\nEafter"},
  };
  for (const auto& [keys, cell] : cases) {
    SCOPED_TRACE(cell);
    TextInPlay movie(
        "m.html = \"<table border=1><tr><td>outer<table border=1><tr><td>in1</td><td>in2</td></tr></table>after</td>"
        "<td>x</td></tr></table><p>end</p>\"\nm.width = 300\nm.editable = 1",
        kPutTextOnKeyUp);
    HeadlessPlayer& player = movie.player;
    player.click({22, 45});
    player.tick(5);
    for (const Key& key : keys) {
      player.output();
      player.key(key.code, key.character);
    }
    EXPECT_EQ(player.output(), "\"" + std::string(cell) + "\tx\n\nend\"");
  }
}

// A selection that runs from outside a table into its cells, or out of them, leaves the cells' delimiters when it
// goes, and an undo puts each piece of it back between them, so the text and its table are as they were, and again
// after a redo and an undo. Before, the undo put the whole selection back in front of the delimiters: a row and three
// characters too many, and the rows, which took the format of the line before them, were no table.
TEST(TextSprites, AnUndoPutsASelectionAcrossATablesEdgeBackBetweenItsCells) {
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  const std::string original = "\"one\nc1\tc2\nd1\td2\n\ntwo\"\n";
  const struct {
    int right, selected;  // "on|e" to "d|1", "d|2" to "t|wo", "c|1" to "d|1", "|c1" and "c1" at the table's start
    std::function<void(HeadlessPlayer&)> edit;
    const char* left;
  } cases[] = {
      {2, 9, [](HeadlessPlayer& p) { p.key(kKeyBackspace, 8); }, "\"on\n\t\n1\td2\n\ntwo\"\n"},
      {2, 9, [](HeadlessPlayer& p) { p.key(0, 'x', kCtrl); }, "\"on\n\t\n1\td2\n\ntwo\"\n"},
      {2, 9, [](HeadlessPlayer& p) { p.key(0, 'X'); }, "\"onX\n\t\n1\td2\n\ntwo\"\n"},
      {14, 4, [](HeadlessPlayer& p) { p.key(kKeyForwardDelete, 127); }, "\"one\nc1\tc2\nd1\td\nwo\"\n"},
      {5, 6, [](HeadlessPlayer& p) { p.key(kKeyForwardDelete, 127); }, "\"one\nc\t\n1\td2\n\ntwo\"\n"},
      {4, 2,
       [](HeadlessPlayer& p) {
         p.key(kKeyBackspace, 8);
         p.output();
         p.key(kKeyBackspace, 8);
       },
       "\"one\n\tc2\nd1\td2\n\ntwo\"\n"},
  };
  for (const auto& [right, selected, edit, left] : cases) {
    SCOPED_TRACE(left);
    const std::string said = editTheTable(right, selected, [&](HeadlessPlayer& player) {
      edit(player);
      for (int i = 0; i < 3; ++i) player.key(0, 'z', kCtrl);  // undo, redo, undo
    });
    EXPECT_EQ(said, left + original + left + original) << said;
  }
}

// A backspace or forward delete at a cell's edge, whose delimiter stays, leaves nothing to undo: an undo after it
// adds no delimiter, and undoes the typing before it. Before, the key's undo record held the delimiter it did not
// remove, and the undo put in a second one, a cell that the table had no column for. The line end before the table's
// first row stays as well, against a backspace at the row's start and a forward delete at the end of the line before,
// and what is typed after the key goes into the first cell or that line. Before, either key joined the line and the
// row: the row took the line's format and was no table, its words one line with the line's.
TEST(TextSprites, AKeyThatRemovesNoDelimiterLeavesNoneToPutBack) {
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  const std::string original = "\"one\nc1\tc2\nd1\td2\n\ntwo\"\n";
  const struct {
    int right;  // the start of "c2", the end of "c1", the line after the table
    uint8_t code;
    uint32_t character;
  } keys[] = {{7, kKeyBackspace, 8},
              {6, kKeyForwardDelete, 127},
              {16, kKeyBackspace, 8},
              {4, kKeyBackspace, 8},
              {3, kKeyForwardDelete, 127}};
  for (const auto& [right, code, character] : keys) {
    SCOPED_TRACE(right);
    EXPECT_EQ(editTheTable(right, 0,
                           [&](HeadlessPlayer& player) {
                             player.key(code, character);
                             player.key(0, 'z', kCtrl);
                           }),
              original + original);
  }
  EXPECT_EQ(editTheTable(6, 0,
                         [&](HeadlessPlayer& player) {
                           player.key(0, 'q');
                           player.key(kKeyForwardDelete, 127);
                           player.key(0, 'z', kCtrl);
                         }),
            "\"one\nc1q\tc2\nd1\td2\n\ntwo\"\n\"one\nc1q\tc2\nd1\td2\n\ntwo\"\n" + original);
  const struct {
    int right;  // the start of "c1", the end of "one"
    uint8_t code;
    uint32_t character;
    const char *typed, *firstRow;
  } before[] = {{4, kKeyBackspace, 8, "\"one\nqc1\tc2\nd1\td2\n\ntwo\"\n", "<tr><td>qc1</td><td>c2</td></tr>"},
                {3, kKeyForwardDelete, 127, "\"oneq\nc1\tc2\nd1\td2\n\ntwo\"\n", "<tr><td>c1</td><td>c2</td></tr>"}};
  for (const auto& [right, code, character, typed, firstRow] : before) {
    SCOPED_TRACE(typed);
    TextInPlay movie(kLineTableLine, kPutTextOrPage);
    HeadlessPlayer& player = movie.clickedIn({22, 45});
    for (int i = 0; i < right; ++i) player.key(kKeyRight, 29);
    player.output();
    player.key(code, character);
    player.key(0, 'q');
    EXPECT_EQ(player.output() + "\n", original + typed);
    player.key(kPageKey, 0);
    const std::string page = player.output();
    EXPECT_NE(page.find(std::string("<table border=1>\n") + firstRow + "\n<tr><td>d1</td>"), std::string::npos) << page;
  }
  // A selection of such a delimiter alone loses it neither, to a key, a key typed over it or a cut, and its undo puts
  // nothing back, nor after a redo. Before, each undo put the delimiter in again: a line above the table, a cell.
  const std::string oneQ = "\"oneq\nc1\tc2\nd1\td2\n\ntwo\"\n", c1Q = "\"one\nc1q\tc2\nd1\td2\n\ntwo\"\n";
  const struct {
    int right;  // the end of "one", the end of "c1"
    uint8_t code;
    uint32_t character;
    uint8_t modifiers;
    const std::string& keyed;
  } selected[] = {{3, kKeyBackspace, 8, 0, original},
                  {6, kKeyForwardDelete, 127, 0, original},
                  {3, 0, 'q', 0, oneQ},
                  {6, 0, 'q', 0, c1Q},
                  {3, 0, 'x', kCtrl, original},
                  {6, 0, 'x', kCtrl, original}};
  for (const auto& [right, code, character, modifiers, keyed] : selected) {
    SCOPED_TRACE(testing::Message() << right << " " << character);
    EXPECT_EQ(editTheTable(right, 1,
                           [&](HeadlessPlayer& player) {
                             player.key(code, character, modifiers);
                             for (int i = 0; i < 3; ++i) player.key(0, 'z', kCtrl);
                           }),
              keyed + original + keyed + original);
  }
}

// An empty line just before a table goes with a forward delete on it or a backspace at the start of the first cell,
// and the table's row stays a row, its words where they were: the line after "one" that a Return made, and an empty
// first line. An undo puts the line back, again after a redo. Before, either key removed nothing there, so an empty
// line above a table at the top of the text could not be taken away by a key.
TEST(TextSprites, AnEmptyLineBeforeATableGoesWithAKeyAndTheRowStays) {
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  const std::string_view atTop =
      "m.html = \"<br><table border=1><tr><td>c1</td><td>c2</td></tr></table><p>two</p>\"\nm.editable = 1";
  const struct {
    std::string_view page;
    int right;  // after the Return, when there is one
    bool returnAfterOne;
    uint8_t code;
    uint32_t character;
    const char* typed;
  } cases[] = {
      {kLineTableLine, 0, true, kKeyForwardDelete, 127, "\"one\nqc1\tc2\nd1\td2\n\ntwo\""},
      {kLineTableLine, 1, true, kKeyBackspace, 8, "\"one\nqc1\tc2\nd1\td2\n\ntwo\""},
      {atTop, 0, false, kKeyForwardDelete, 127, "\"qc1\tc2\n\ntwo\""},
      {atTop, 1, false, kKeyBackspace, 8, "\"qc1\tc2\n\ntwo\""},
  };
  for (const auto& [text, right, returnAfterOne, code, character, typed] : cases) {
    SCOPED_TRACE(typed);
    TextInPlay movie(text, kPutTextOrPage);
    HeadlessPlayer& player = movie.clickedIn({22, 45});
    const auto exported = [&] {
      player.output();
      player.key(kPageKey, 0);
      return player.output();
    };
    if (returnAfterOne) {
      for (int i = 0; i < 3; ++i) player.key(kKeyRight, 29);
      player.key(kKeyReturn, '\r');
    }
    for (int i = 0; i < right; ++i) player.key(kKeyRight, 29);
    const std::string before = exported();
    player.key(code, character);
    const std::string after = exported();
    EXPECT_NE(after.find("<table border=1>\n<tr><td>c1</td><td>c2</td></tr>"), std::string::npos) << after;
    player.key(0, 'z', kCtrl);
    EXPECT_EQ(exported(), before) << "undone";
    player.key(0, 'z', kCtrl);
    EXPECT_EQ(exported(), after) << "redone";
    player.key(0, 'q');
    EXPECT_EQ(player.output(), typed);
  }
}

// The faces that a browser shows the words of a page in, a line for each stretch of one face.
constexpr std::string_view kFacesOfWords = R"(import sys
from html.parser import HTMLParser
class Faces(HTMLParser):
    def __init__(self):
        super().__init__()
        self.faces, self.body, self.last = [], False, None
    def handle_starttag(self, tag, attributes):
        if tag == "body": self.body = True
        if tag == "font": self.faces.append(dict(attributes).get("face") or (self.faces[-1] if self.faces else "-"))
    def handle_endtag(self, tag):
        if tag == "font" and self.faces: self.faces.pop()
    def handle_data(self, data):
        if not self.body or not data.strip(): return
        face = self.faces[-1] if self.faces else "-"
        if face != self.last: print(); print(face, end=": ")
        self.last = face
        print(data, end="")
Faces().feed(open(sys.argv[1], encoding="utf-8").read())
print()
)";

// An undo that puts a saved copy back brings its characters back in the font record they had, so that both exports
// and the stage read as before the edit: on a text given no font, on a page that names for some of its words the
// font that text naming none is drawn in, and on a text whose font was renamed to one it had. The last two hold two
// records of one font name. Before, the characters came back in the first of them, and the page export wrote them
// with no face or in a font tag of their own.
TEST(TextSprites, AnUndoPutsCharactersBackInTheirFont) {
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  const struct {
    const char* setUp;
    const char* faces;  // as a browser shows the page export
  } members[] = {
      {"m.text = \"abcdef\"", "\nDejaVu Sans: abcdef\n"},
      {"m.html = \"<p><font face=\" & QUOTE & \"DejaVu Sans\" & QUOTE & \">abcd</font>ef</p>\"",
       "\nDejaVu Sans: abcd\n-: ef\n"},
      {"m.text = \"abcdef\"\nm.font = \"Liberation Serif\"\nm.substituteFont(\"Liberation Serif\", \"DejaVu Sans\")",
       "\nDejaVu Sans: abcdef\n"},
  };
  const struct {
    const char* edit;
    std::function<void(HeadlessPlayer&)> keys;
  } edits[] = {
      {"cut", [](HeadlessPlayer& p) { p.key(0, 'x', kCtrl); }},
      {"backspace over the selection", [](HeadlessPlayer& p) { p.key(kKeyBackspace, 8); }},
      {"typing over the selection", [](HeadlessPlayer& p) { p.key(0, 'X'); }},
      {"the undo after a redo of backspaces",
       [](HeadlessPlayer& p) {
         p.key(kKeyRight, 29);
         p.key(kKeyBackspace, 8);
         p.key(kKeyBackspace, 8);
         p.key(0, 'z', kCtrl);
         p.key(0, 'z', kCtrl);
       }},
  };
  for (const auto& [setUp, faces] : members) {
    for (const auto& [edit, keys] : edits) {
      SCOPED_TRACE(std::string(setUp) + ", " + edit);
      TextInPlay movie(std::string(setUp) + "\nm.editable = 1",
                       "on keyUp\n  if the keyCode = 122 then\n    put member(\"note\").rtf\n"
                       "    put member(\"note\").html\n  end if\nend");
      HeadlessPlayer& player = movie.clickedIn();
      // An edited text takes its first character's format throughout: the edit measured follows one that did so.
      player.key(kKeyHome, 1);
      player.key(0, 'Q');
      player.key(kKeyBackspace, 8);
      player.key(kKeyRight, 29);
      player.output();
      player.key(kPageKey, 0);
      const std::string before = player.output();
      const Frame shown = player.engine().window().contents();
      // "bc" selected, or the caret after it.
      player.key(kKeyRight, 29, kModifierShift);
      player.key(kKeyRight, 29, kModifierShift);
      keys(player);
      player.key(0, 'z', kCtrl);
      // The caret after "a", where the frame before the edit shows it.
      player.key(kKeyHome, 1);
      player.key(kKeyRight, 29);
      player.output();
      player.key(kPageKey, 0);
      const std::string after = player.output();
      EXPECT_EQ(after, before);
      EXPECT_TRUE(player.engine().window().contents().pixels == shown.pixels);
      TempFolder folder;
      const size_t page = after.find("<html>");
      ASSERT_NE(page, std::string::npos) << after;
      folder.write("page.html", after.substr(page, after.rfind('"') - page));
      folder.write("faces.py", kFacesOfWords);
      ASSERT_TRUE(folder.run("python3 faces.py page.html > faces.txt"));
      EXPECT_EQ(folder.read("faces.txt"), faces);
    }
  }
}

// Undo leaves alone text that a script replaced while the sprite edited, since the typing it would undo is no longer
// where it was; a change of format alone leaves the typing to be undone. Before, the undo deleted as many characters
// where the typing had been, of the script's text. A key's release runs the change after the second typed letter.
TEST(TextSprites, UndoNoTypingThatAScriptReplaced) {
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  const struct {
    const char* change;
    const char* undone;
  } cases[] = {
      {"m.text = \"hello world\"", "\"hello world\""},
      {"m.char[1] = \"ZZZ\"", "\"ZZZbcdefxy\""},
      {"m.fontSize = 30", "\"abcdef\""},
  };
  for (const auto& [change, undone] : cases) {
    SCOPED_TRACE(change);
    TextInPlay movie("m.text = \"abcdef\"\nm.editable = 1",
                     fmt::format("global keys\non keyUp\n  m = member(\"note\")\n  keys = keys + 1\n"
                                 "  if keys = 3 then {}\n  put m.text\nend",
                                 change));
    HeadlessPlayer& player = movie.clickedIn();
    player.key(kKeyEnd, 4);
    player.key(0, 'x');
    player.key(0, 'y');
    player.key(0, 'z', kCtrl);
    player.tick(2);
    EXPECT_EQ(lastLine(player.output()), undone);
  }
}

// A copy from an editable text holds its words alone: the clipboard takes no pictures, and a picture's placeholder
// there would paste as brackets.
TEST(TextSprites, CopyAndCutLeaveAPictureOutOfTheClipboard) {
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  for (const char shortcut : {'c', 'x'}) {
    SCOPED_TRACE(shortcut);
    TextInPlay movie(
        R"script(m.rtf = "{\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 ab{\pict\picw423\pich423\picwgoal1440\pichgoal960\wmetafile8 010009000003}cd}"
    m.editable = 1)script");
    HeadlessPlayer& player = movie.player;
    player.click({30, 50});
    player.tick(5);
    ui_ClipboardSetText("before");
    player.key(0, 'a', kCtrl);
    player.key(0, static_cast<uint32_t>(shortcut), kCtrl);
    player.tick(2);
    EXPECT_EQ(ui_ClipboardGetText().value_or(""), "abcd");
  }
}

// An editable sprite's text takes the size, faces and alignment of its first character and paragraph throughout;
// a face that is on throughout stays on.
TEST(TextSprites, GiveAnEditableTextTheFormatOfItsFirstCharacter) {
  for (const auto& [faces, wanted] :
       {std::pair{"m.fontStyle = [#italic]\nm.char[4].fontStyle = [#plain]", "[40, [#italic], #left]"},
        {"m.fontStyle = [#bold]", "[40, [#bold], #left]"}}) {
    SCOPED_TRACE(faces);
    TestBundle bundle;
    authorTextMovie(bundle,
                    fmt::format(R"script(m.text = "ab" & RETURN & "cd"
      m.editable = 1
      {}
      m.char[4].fontSize = 30
      m.paragraph[2].alignment = #right)script",
                                faces),
                    R"script(
      on keyUp
        m = member("note")
        put [m.char[4].fontSize, m.char[4].fontStyle, m.paragraph[2].alignment]
      end)script");
    HeadlessPlayer player(bundle);
    player.tick(5);
    player.key(0, 0);
    player.tick(2);
    EXPECT_EQ(player.output(), wanted);
  }
}

// Whether the member counts as changed, at each key's release.
constexpr std::string_view kPutModifiedOnKeyUp = "on keyUp\n  put member(\"note\").modified\nend";

// A sprite that goes on editing tells its member of the typing every 1000 ticks, not only when the edit ends: the
// member comes to count as changed while the sprite still edits.
TEST(TextSprites, TellTheMemberOfALongEditNowAndThen) {
  TextInPlay movie(kEditableAb, kPutModifiedOnKeyUp);
  HeadlessPlayer& player = movie.player;
  player.click({30, 55});
  player.tick(2);
  player.key(0, 'x');
  player.tick(500);
  player.key(0, 0);
  player.tick(600);
  player.key(0, 0);
  EXPECT_EQ(player.output(), "0\n0\n1");
}

// Tab- and return-separated text pasted into a table's cell fills the cells from there on: a tab moves on to the next
// cell and a return to the next row, and what no cell is left for joins the last. Undo takes the paste away and puts
// back what the selection held, and undo again pastes it again, in a table with text after it or at the text's end,
// and from a selection that runs on past the table. Before, the return broke the line inside the cell, and then undo
// took away as many characters from the paste point, the cell's own text and its tab among them; later such a paste
// could not be undone, and then one from a selection past the table still could not.
TEST(TextSprites, PasteSeparatedTextIntoTheCellsOfATable) {
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  const struct {
    const char* after;  // the page after the table
    int selected;       // characters selected after the first
    const char* pasted;
    const char* original;  // the text as each key leaves it
    const char* filled;
  } cases[] = {
      {"x", 0, "1\t2\r3", "\"ab\tcd\nef\tgh\nx\"", "\"1ab\t2cd\n3ef\tgh\nx\""},
      {"", 0, "1\t2\r3", "\"ab\tcd\nef\tgh\n\"", "\"1ab\t2cd\n3ef\tgh\n\""},
      {"x", 1, "1\t2\t3\t4\r5", "\"ab\tcd\nef\tgh\nx\"", "\"a1\t2cd\n3ef\t4\n5gh\nx\""},
      {"", 4, "1\t2", "\"ab\tcd\nef\tgh\n\"", "\"a1\t2\nef\tgh\n\""},
      {"xy", 12, "1\t2", "\"ab\tcd\nef\tgh\nxy\"", "\"a1\t2\n\t\ny\""},
      {"", 11, "1\t2", "\"ab\tcd\nef\tgh\n\"", "\"a1\t2\n\t\n\""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.pasted);
    TextInPlay movie(std::string("m.html = \"<html><body><table border=1><tr><td>ab</td><td>cd</td></tr><tr><td>ef</td>"
                                 "<td>gh</td></tr></table>") +
                         test.after + "</body></html>\"\nm.editable = 1",
                     kPutTextOnKeyUp);
    HeadlessPlayer& player = movie.clickedIn();
    player.key(kKeyHome, 1, kCtrl);
    if (test.selected > 0) player.key(kKeyRight, 29);
    for (int i = 0; i < test.selected; ++i) player.key(kKeyRight, 29, kModifierShift);
    player.output();
    ui_ClipboardSetText(test.pasted);
    player.key(0, 'v', kCtrl);
    player.key(0, 'z', kCtrl);
    player.key(0, 'z', kCtrl);
    player.key(0, 'z', kCtrl);
    player.tick(2);
    EXPECT_EQ(player.output(), fmt::format("{1}\n{0}\n{1}\n{0}", test.original, test.filled));
  }
}

// The undo of a paste that fills a table's cells leaves selected what was selected before the paste, as the undo of
// any paste does, and the redo leaves the caret where the paste left it (after the first cell's words), so the key
// typed next takes the place of that alone. Before, both selected every word from the selection's start to the table's
// last cell, and a key typed then wiped the words of the cells after it.
TEST(TextSprites, AnUndonePasteIntoCellsSelectsWhatWasSelected) {
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  const struct {
    int right;     // characters the caret moves on from the text's start
    int selected;  // characters selected after it
    int undos;     // Ctrl+Z after the paste: none, the undo, or the undo and the redo
    const char* typed;
  } cases[] = {
      {0, 1, 1, "\"kb\tcd\nef\tgh\nxy\""},   {1, 0, 1, "\"akb\tcd\nef\tgh\nxy\""},  {0, 3, 1, "\"k\tcd\nef\tgh\nxy\""},
      {0, 1, 0, "\"1kb\t2cd\nef\tgh\nxy\""}, {0, 1, 2, "\"1kb\t2cd\nef\tgh\nxy\""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.typed);
    TextInPlay movie(
        "m.html = \"<html><body><table border=1><tr><td>ab</td><td>cd</td></tr><tr><td>ef</td>"
        "<td>gh</td></tr></table>xy</body></html>\"\nm.editable = 1",
        kPutTextOnKeyUp);
    HeadlessPlayer& player = movie.clickedIn();
    player.key(kKeyHome, 1, kCtrl);
    for (int i = 0; i < test.right; ++i) player.key(kKeyRight, 29);
    for (int i = 0; i < test.selected; ++i) player.key(kKeyRight, 29, kModifierShift);
    player.output();
    ui_ClipboardSetText("1\t2");
    player.key(0, 'v', kCtrl);
    for (int i = 0; i < test.undos; ++i) player.key(0, 'z', kCtrl);
    player.output();
    player.key(0, 'k');
    player.tick(2);
    EXPECT_EQ(player.output(), test.typed);
  }
}

// An undone deletion gives back the links it cut short or took away, whole, whatever took their letters: a
// selection over a link's edge, backspaces or forward deletes over part of it or all of it. Before, a link whose
// start or end the deletion cut stayed short after the undo, and one whose letters keys removed was gone, though
// its letters came back in its colours.
TEST(TextSprites, AnUndoneDeletionGivesBackTheLinksItCut) {
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  const struct {
    int right;     // characters the caret moves on from the text's start
    int selected;  // characters selected after it
    std::vector<uint8_t> keys;
    int undos;  // Ctrl+Z: the undo, or the undo, the redo and the undo again
  } cases[] = {
      {3, 3, {kKeyBackspace}, 1},
      {12, 4, {kKeyBackspace}, 1},
      {13, 0, std::vector<uint8_t>(9, kKeyBackspace), 1},
      {13, 0, std::vector<uint8_t>(9, kKeyBackspace), 3},
      {14, 4, std::vector<uint8_t>(5, kKeyBackspace), 1},
      {3, 0, std::vector<uint8_t>(4, kKeyForwardDelete), 1},
      {11, 0, std::vector<uint8_t>(5, kKeyForwardDelete), 3},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.right << " " << test.selected << " " << test.keys.size());
    TextInPlay movie("m.text = \"one two three four five\"\nm.char[5..13].hyperlink = \"http://x/\"\nm.editable = 1",
                     "on keyUp\n  m = member(\"note\")\n  put [m.text, m.hyperlinks, m.char[5].hyperlink, "
                     "m.char[13].hyperlink]\nend");
    HeadlessPlayer& player = movie.clickedIn();
    player.key(kKeyHome, 1, kCtrl);
    for (int i = 0; i < test.right; ++i) player.key(kKeyRight, 29);
    for (int i = 0; i < test.selected; ++i) player.key(kKeyRight, 29, kModifierShift);
    for (const uint8_t key : test.keys) player.key(key, key == kKeyBackspace ? 8 : 127);
    player.output();
    for (int i = 0; i < test.undos; ++i) player.key(0, 'z', kCtrl);
    EXPECT_EQ(lastLine(player.output()), "[\"one two three four five\", [[5, 13]], \"http://x/\", \"http://x/\"]");
  }
}

// The undo of a paste that fills a table's cells brings back each cell's words in their faces and colours, the cells'
// own colours and alignments, and the picture on the stage, as they were before the paste.
TEST(TextSprites, AnUndoOfAPasteIntoCellsBringsBackTheirFormats) {
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  TextInPlay movie(
      "m.html = \"<html><body><table border=1><tr><td><b>ab</b></td><td bgcolor=#FF0000><font "
      "color=#00FF00>cd</font></td></tr><tr><td><i>ef</i></td><td align=right>gh</td></tr></table>x"
      "</body></html>\"\nm.editable = 1",
      "on keyUp\n  put member(\"note\").html\n  put member(\"note\").rtf\nend");
  HeadlessPlayer& player = movie.clickedIn();
  player.key(kKeyHome, 1, kCtrl);
  player.key(kKeyRight, 29);
  player.key(kKeyRight, 29, kModifierShift);
  player.key(kKeyRight, 29, kModifierShift);
  player.output();
  player.key(kPageKey, 0);
  const std::string before = player.output();
  player.key(kKeyHome, 1, kCtrl);
  player.tick(2);
  const Frame shown = player.engine().window().contents();
  player.key(kKeyRight, 29);
  player.key(kKeyRight, 29, kModifierShift);
  player.key(kKeyRight, 29, kModifierShift);
  ui_ClipboardSetText("1\t2\r3");
  player.key(0, 'v', kCtrl);
  player.key(0, 'z', kCtrl);
  player.output();
  player.key(kPageKey, 0);
  const std::string after = player.output();
  player.key(kKeyHome, 1, kCtrl);
  player.tick(2);
  EXPECT_EQ(before, after);
  EXPECT_TRUE(player.engine().window().contents().pixels == shown.pixels);
}

// Text with more cells or rows than the table has left keeps every word: what no cell is left for joins the last
// cell reached, a tab as a blank and a row's end as a line of the cell, and the table keeps its one row. Before, it
// was dropped.
TEST(TextSprites, PasteMoreCellsThanTheTableHasKeepsEveryWord) {
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  const std::pair<const char*, const char*> cases[] = {
      {"1\t2\t3\t4", "\"1ab\t2 3 4cd\nx\"\n2"},
      {"1\t2\r3\t4\r", "\"1ab\t2\n3 4cd\nx\"\n2"},
  };
  for (const auto& [pasted, text] : cases) {
    TextInPlay movie(
        "m.html = \"<html><body><table border=1><tr><td>ab</td><td>cd</td></tr></table>x</body></html>\"\n"
        "m.editable = 1",
        "on keyUp\n  m = member(\"note\")\n  put m.text\n  put m.paragraph.count\nend");
    HeadlessPlayer& player = movie.clickedIn();
    player.key(kKeyHome, 1, kCtrl);
    ui_ClipboardSetText(pasted);
    player.key(0, 'v', kCtrl);
    player.tick(2);
    EXPECT_EQ(player.output(), std::string("\"ab\tcd\nx\"\n2\n") + text) << pasted;
  }
}

// Selecting, copying, moving and a command letter that is no shortcut leave the member unchanged; a paste changes it.
TEST(TextSprites, CountAsChangedOnlyForShortcutsThatEdit) {
  TextInPlay movie(kEditableAb, kPutModifiedOnKeyUp);
  HeadlessPlayer& player = movie.player;
  player.click({30, 55});
  player.tick(2);
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  for (const char c : {'a', 'c', 'b'}) player.key(0, static_cast<uint32_t>(c), kCtrl);
  player.key(kKeyHome, 1);
  player.tick(1100);
  player.key(0, 0);
  EXPECT_EQ(player.output(), "0\n0\n0\n0\n0");
  player.key(0, 'v', kCtrl);
  player.tick(1100);
  player.key(0, 0);
  EXPECT_EQ(player.output(), "0\n1");
}

// The caret of an editing sprite, the only black in red text, is shown for half a second, hidden for the next half
// and shown again, on the stepped clock; it is in view as the edit begins and gone once the sprite loses the focus.
TEST(TextSprites, BlinkTheCaretWhileEditing) {
  TextInPlay movie(R"script(m.text = "ab"
    m.color = rgb(200, 0, 0)
    m.editable = 1
    other = new(#text)
    other.text = "c"
    other.editable = 1)script",
                   "", R"script(sprite(2).member = other
    sprite(2).loc = point(20, 300))script");
  HeadlessPlayer& player = movie.player;
  const auto caretShown = [&] {
    const auto black = [](uint32_t pixel) { return pixel == 0; };
    return countPixels(player.engine().window().contents(), {18, 40, 300, 100}, black) > 10;
  };
  EXPECT_FALSE(caretShown());
  player.click({30, 55});
  player.tick(2);
  std::string phases;
  for (int tick = 0; tick < 120; tick += 6) {
    phases += caretShown() ? '|' : '.';
    player.tick(6);
  }
  // Half a second is 30 ticks, five samples.
  EXPECT_EQ(phases, "|||||.....|||||.....");
  player.click({30, 305});
  player.tick(40);
  EXPECT_FALSE(caretShown());
}

// Each key that moves the caret or changes the text shows the caret where it now stands, for a whole phase: pressed
// while the caret is hidden, it is seen in the next two ticks and 26 ticks on; pressed again just before the caret
// would hide, it is still seen 20 ticks on; then the blink goes on. Before, the caret stayed hidden until the next
// phase.
TEST(TextSprites, ShowTheCaretAfterEachKey) {
  TextInPlay movie(R"script(m.text = "mmmmmmmm"
    m.color = rgb(200, 0, 0)
    m.editable = 1)script");
  HeadlessPlayer& player = movie.player;
  const auto caret = [&] {
    const auto black = [](uint32_t pixel) { return pixel == 0; };
    return countPixels(player.engine().window().contents(), {0, 40, 640, 100}, black) > 10 ? '|' : '.';
  };
  const std::vector<std::pair<std::string, std::function<void()>>> keys = {
      {"right", [&] { player.key(kKeyRight, 29); }},
      {"left", [&] { player.key(kKeyLeft, 28); }},
      {"end", [&] { player.key(kKeyEnd, 4); }},
      {"home", [&] { player.key(kKeyHome, 1); }},
      {"letter", [&] { player.key(0, 'x'); }},
      {"backspace", [&] { player.key(kKeyBackspace, 8); }},
      {"delete", [&] { player.key(kKeyForwardDelete, 127); }},
      {"click",
       [&] {
         player.click({60, 55});
       }},
  };
  player.click({30, 55});
  player.tick(32);
  std::string seen, expected;
  for (const auto& [name, press] : keys) {
    seen += name + ":" + caret();
    press();
    player.tick(1);
    seen += caret();
    player.tick(1);
    seen += caret();
    player.tick(24);
    seen += caret();
    press();
    player.tick(20);
    seen += caret();
    player.tick(20);
    seen += caret();
    seen += " ";
    expected += name + ":.||||. ";
  }
  EXPECT_EQ(seen, expected);
}

// A key that scrolls a box to the caret shows the caret where it now stands, as one that does not scroll does: each
// Down below lines 54 points high in a box 100 high scrolls it. Before, the scroll hid the caret until its next phase.
TEST(TextSprites, ShowTheCaretAfterAKeyThatScrolls) {
  TextInPlay movie(R"script(m.text = "a" & RETURN & "b" & RETURN & "c" & RETURN & "d" & RETURN & "e"
    m.color = rgb(200, 0, 0)
    m.boxType = #scroll
    m.height = 100
    m.editable = 1)script",
                   "on keyUp\n  put member(\"note\").scrollTop > 0\nend");
  HeadlessPlayer& player = movie.player;
  const auto caret = [&] {
    const auto black = [](uint32_t pixel) { return pixel == 0; };
    return countPixels(player.engine().window().contents(), {0, 40, 600, 140}, black) > 10 ? '|' : '.';
  };
  player.click({30, 55});
  std::string seen;
  for (int key = 0; key < 3; ++key) {
    player.tick(36);
    seen += caret();
    player.key(kKeyDown, 31);
    player.tick(1);
    seen += caret();
    player.tick(1);
    seen += caret();
    seen += " ";
  }
  EXPECT_EQ(seen, ".|| .|| .|| ");
  EXPECT_EQ(player.output(), "1\n1\n1");
}

// A sprite that stops editing leaves its member's selection as it was, also one made backwards from its end.
TEST(TextSprites, KeepTheSelectionWhenTheEditEnds) {
  TextInPlay movie(R"script(m.text = "abcd"
    m.editable = 1
    other = new(#text)
    other.text = "c"
    other.editable = 1)script",
                   R"script(
    on keyUp
      put member("note").selection
    end)script",
                   R"script(sprite(2).member = other
    sprite(2).loc = point(20, 300))script");
  HeadlessPlayer& player = movie.player;
  player.click({200, 55});
  player.tick(2);
  player.key(kKeyLeft, 28, kModifierShift);
  player.key(kKeyLeft, 28, kModifierShift);
  player.click({30, 305});
  player.tick(2);
  player.key(0, 0);
  EXPECT_EQ(player.output(), "[3, 4]\n[2, 4]\n[2, 4]");
}

// A sprite whose member stops taking typing collapses the member's selection to the start, as it does when the score
// stops making the sprite editable. Before, the member's own change went unseen by the sprite, and the selection stayed
// where the edit had left it.
TEST(TextSprites, CollapseTheSelectionWhenTheMemberStopsBeingEditable) {
  TextInPlay movie("m.text = \"Hello\"\nm.editable = 1",
                   "on keyUp\n  put member(\"note\").selection\n  member(\"note\").editable = 0\nend");
  HeadlessPlayer& player = movie.player;
  player.click({40, 55});
  player.tick(2);
  player.key(kKeyLeft, 28, kModifierShift);
  player.tick(3);
  player.key(0, 0);
  EXPECT_EQ(player.output(), "[0, 1]\n[0, 0]");
}

// What asks the host to draw an editing sprite again: its refresh and a member rectangle of another size do; one of
// the same size does not, nor the focus loss of a sprite that goes away.
TEST(TextSprites, AskToBeDrawnAgainOnlyWhenThatShows) {
  // The notice with which a text member tells its sprites its new rectangle.
  constexpr int32_t kMemberRectNotice = 2;
  enum class Step { Refresh, SameSize, NewSize, Goes };
  for (const auto& [step, wanted] :
       {std::pair{Step::Refresh, 1}, {Step::SameSize, 0}, {Step::NewSize, 1}, {Step::Goes, 0}}) {
    SCOPED_TRACE(static_cast<int>(step));
    TestBundle bundle;
    authorTextMovie(bundle, kEditableAb,
                    R"script(
    on keyUp
      puppetSprite 1, TRUE
      sprite(1).memberNum = 0
    end)script");
    // Counted for as long as the player lives, which tells of the sprite's rectangle as it closes too.
    int invalidated = 0;
    HeadlessPlayer player(bundle);
    player.tick(10);
    player.click({30, 55});
    player.tick(2);
    StageContext& stage = player.engine().env().stage();
    const GfxRect shown = stage.sprites[0].rect;
    const Ref<IZunMmXSpriteActor> actor = query<IZunMmXSpriteActor>(stage.sprites[0].media.actor);
    ASSERT_TRUE(actor);
    player.engine().record().callbacks.spriteInvalidated = [&](MovieContext&, int32_t channel, const GfxRect&) {
      invalidated += channel == 1 ? 1 : 0;
    };
    SteRect rect{shown.top, shown.left, shown.bottom, shown.right};
    switch (step) {
      case Step::Refresh: plr_SendActorEvent(stage, 1, ActorEvent::WindowAttached, {}); break;
      case Step::SameSize:
        rect = {rect.top + 5, rect.left + 5, rect.bottom + 5, rect.right + 5};
        actor->Notify(kMemberRectNotice, &rect);
        break;
      case Step::NewSize:
        rect.right += 10;
        actor->Notify(kMemberRectNotice, &rect);
        break;
      case Step::Goes:
        player.key(0, 0);
        player.tick(3);
        break;
    }
    EXPECT_EQ(invalidated, wanted);
  }
}

// A line keeps room below its descenders, so that the letters of a line over a table do not touch the row's top
// border: 12 points of DejaVu Sans are 17 high, their descenders reaching 14 below the line's top, and the border is
// the row's first pixel row, 17 below the sprite's top at 40. Before, the line was 14 high and "gjpq" lay on the
// border.
TEST(TextSprites, KeepTheDescendersOfALineClearOfATableBelowIt) {
  TestBundle bundle;
  authorTextMovie(bundle, R"(m.rtf = "{\rtf1\ansi{\fonttbl{\f0 DejaVu Sans;}}\f0\fs24 gjpq gjpq\par\trowd" & \
      "\clbrdrt\brdrs\clbrdrb\brdrs\clbrdrl\brdrs\clbrdrr\brdrs\cellx2000\intbl cell\cell\row\pard after\par}"
    m.width = 300)");
  HeadlessPlayer player(bundle);
  player.tick(3);
  const Frame frame = player.engine().window().contents();
  const auto grey = [](uint32_t pixel) { return pixel != 0xFFFFFF && (pixel >> 16) == (pixel & 0xFF); };
  int border = 0;
  for (int y = 40; y < 100 && border == 0; ++y) {
    if (countPixels(frame, {20, y, 120, y + 1}, grey) > 90) border = y;
  }
  EXPECT_EQ(border, 57);
  EXPECT_GT(countPixels(frame, {20, 50, 120, 55}, inked), 20);
  EXPECT_EQ(countPixels(frame, {20, 55, 120, 57}, inked), 0);
}

// A cell's sides take the colour that the row's words give each of them, as word processors write it, black as well:
// the sides of a 100-pixel cell at the sprite's top left are drawn in it, and no side in the default grey. Before, the
// colour went to the paragraph that the row's cells then left behind, and every side was grey.
TEST(TextSprites, DrawACellsSidesInTheColourTheRowGivesThem) {
  const auto grey = [](uint32_t pixel) { return pixel == 0x808080; };
  for (const auto& [colour, pixel] : {std::pair{1, 0xFF0000u}, {2, 0x000000u}}) {
    std::string sides;
    for (const char* side : {"t", "l", "b", "r"})
      sides += fmt::format(R"(\clbrdr{}\brdrs\brdrw10\brdrcf{})", side, colour);
    TestBundle bundle;
    authorTextMovie(bundle, fmt::format(R"(m.rtf = "{{\rtf1\ansi{{\fonttbl{{\f0 DejaVu Sans;}}}}" & \
      "{{\colortbl;\red255\green0\blue0;\red0\green0\blue0;}}\f0\fs24\trowd{}\cellx2000" & \
      "\pard\intbl cell\cell\row\pard after\par}}"
    m.width = 300)",
                                        sides));
    HeadlessPlayer player(bundle);
    player.tick(3);
    const Frame frame = player.engine().window().contents();
    // Black is drawn as the darkest grey that is not the absence of a colour.
    const auto same = [&](uint32_t p) { return (p & 0xFEFEFE) == (pixel & 0xFEFEFE); };
    EXPECT_GE(countPixels(frame, {20, 40, 120, 41}, same), 98) << colour;
    EXPECT_GE(countPixels(frame, {20, 40, 21, 60}, same), 19) << colour;
    EXPECT_EQ(countPixels(frame, {18, 38, 122, 42}, grey) + countPixels(frame, {18, 38, 22, 70}, grey), 0) << colour;
  }
}

// A paragraph's borders are drawn around its words, as far out as their spacing, and the paragraphs after it with
// the same borders stand in the same box, as a word processor writes and draws them. Indented 20 points, with 4
// points of spacing and 1-point red sides, the box runs from 15 to 285 across the 300-point text; below "before"
// (17 high at 12 points of DejaVu Sans) its top is the sprite's 18th row, "one" and "two" stand 5 lower, and the
// bottom side is 5 below "two", with "after" under it. Before, the borders were kept and never drawn.
TEST(TextSprites, DrawAParagraphsBordersAroundItsWords) {
  std::string sides;
  for (const char* side : {"t", "l", "b", "r"}) sides += fmt::format(R"(\brdr{}\brdrs\brdrw20\brsp80\brdrcf1 )", side);
  TestBundle bundle;
  authorTextMovie(bundle, fmt::format(R"(m.rtf = "{{\rtf1\ansi{{\fonttbl{{\f0 DejaVu Sans;}}}}" & \
      "{{\colortbl;\red255\green0\blue0;}}\f0\fs24 before\par\pard\li400\ri400{}one\par two\par\pard after\par}}"
    m.width = 300)",
                                      sides));
  HeadlessPlayer player(bundle);
  player.tick(3);
  const Frame frame = player.engine().window().contents();
  const auto red = [](uint32_t pixel) { return pixel == 0xFF0000; };
  const auto ink = [](uint32_t pixel) { return pixel != 0xFFFFFF && pixel != 0xFF0000; };
  EXPECT_GE(countPixels(frame, {35, 57, 305, 58}, red), 268);
  EXPECT_GE(countPixels(frame, {35, 100, 305, 101}, red), 268);
  EXPECT_EQ(countPixels(frame, {36, 58, 304, 100}, red), 0);
  EXPECT_GE(countPixels(frame, {35, 57, 36, 101}, red), 44);
  EXPECT_GE(countPixels(frame, {304, 57, 305, 101}, red), 44);
  EXPECT_EQ(countPixels(frame, {20, 40, 640, 57}, red) + countPixels(frame, {20, 101, 640, 480}, red), 0);
  EXPECT_EQ(countPixels(frame, {36, 58, 304, 62}, ink), 0);
  EXPECT_GT(countPixels(frame, {40, 62, 100, 96}, ink), 40);
  EXPECT_EQ(countPixels(frame, {20, 97, 304, 101}, ink), 0);
  EXPECT_GT(countPixels(frame, {20, 101, 100, 118}, ink), 20);
}

// A double border draws two lines, a step (the width and one) apart, below a paragraph and on a table cell's sides
// alike: a 2-point double rule under "before" takes five rows, two of the line nearer the words, one between and two
// of the outer line, and the cell's left side in the row below has its two 1-point lines at its first and third
// columns, the inner one a step clear of the row's top and bottom lines. Before, a double side drew as one line.
TEST(TextSprites, DrawADoubleBorderAsTwoLines) {
  TestBundle bundle;
  authorTextMovie(bundle, R"(m.rtf = "{\rtf1\ansi{\fonttbl{\f0 DejaVu Sans;}}\f0\fs24" & \
      "\pard\brdrb\brdrdb\brdrw40 before\par\trowd\clbrdrl\brdrdb\brdrw20\cellx2000\pard\intbl cell\cell\row}"
    m.width = 300)");
  HeadlessPlayer player(bundle);
  player.tick(3);
  const Frame frame = player.engine().window().contents();
  const auto black = [](uint32_t pixel) { return pixel == 0x000000; };
  const auto grey = [](uint32_t pixel) { return pixel == 0x808080; };
  int rule = 40;
  while (rule < 100 && countPixels(frame, {20, rule, 320, rule + 1}, black) < 300) ++rule;
  for (const auto& [row, drawn] : {std::pair{0, true}, {1, true}, {2, false}, {3, true}, {4, true}, {5, false}})
    EXPECT_EQ(countPixels(frame, {20, rule + row, 320, rule + row + 1}, black), drawn ? 300 : 0) << row;
  // The row's top line stands right under the rule, its bottom line 22 lower.
  const int top = rule + 5, bottom = top + 22;
  EXPECT_EQ(countPixels(frame, {20, top, 21, bottom + 1}, grey), 23);
  EXPECT_EQ(countPixels(frame, {21, top + 1, 22, bottom}, grey), 0);
  EXPECT_EQ(countPixels(frame, {22, top + 1, 23, bottom}, grey), 19);
}

// A dotted border draws its line as dots as long as the line is wide, as far apart: a 1-point dotted rule under a
// paragraph 300 points wide is 150 dots on its row, no two touching. Before, it drew as a solid line.
TEST(TextSprites, DrawADottedBorderAsDots) {
  TestBundle bundle;
  authorTextMovie(bundle, R"(m.rtf = "{\rtf1\ansi{\fonttbl{\f0 DejaVu Sans;}}\f0\fs24" & \
      "\pard\brdrb\brdrdot\brdrw20 before\par\pard after\par}"
    m.width = 300)");
  HeadlessPlayer player(bundle);
  player.tick(3);
  const Frame frame = player.engine().window().contents();
  const auto black = [](uint32_t pixel) { return pixel == 0x000000; };
  int rule = 40;
  while (rule < 100 && countPixels(frame, {20, rule, 320, rule + 1}, black) < 100) ++rule;
  EXPECT_EQ(countPixels(frame, {20, rule, 320, rule + 1}, black), 150);
  int touching = 0;
  for (int x = 20; x < 319; ++x) touching += black(frame.at(x, rule)) && black(frame.at(x + 1, rule)) ? 1 : 0;
  EXPECT_EQ(touching, 0);
}

// A shadowed box, as word processors write it (\brdrsh), has its right and bottom lines doubled by a shadow as wide,
// moved down and right by its width: at the box's right a column two wide that starts a row below its top line, at its
// bottom a row two high, where the left and top lines are one. A raised box (\brdroutset, \brdremboss) is bevelled:
// two thin lines a step apart on each side, on the top and left the outer one the lighter, on the right and bottom the
// darker. Before, both were drawn as plain lines.
TEST(TextSprites, DrawShadowedAndBevelledBordersAsTheyStand) {
  TestBundle bundle;
  authorTextMovie(bundle,
                  R"(m.rtf = "{\rtf1\ansi{\fonttbl{\f0 DejaVu Sans;}}{\colortbl;\red0\green0\blue255;}\f0\fs24" & \
      "\pard\li400\ri1000\box\brdrsh\brdrw20\brsp40 shadow\par\pard\par" & \
      "\pard\li400\ri1000\box\brdroutset\brdrw20\brdrcf1\brsp40 raised\par\pard\par" & \
      "\pard\li400\ri1000\box\brdremboss\brdrw20\brdrcf1\brsp40 embossed\par\pard after\par}"
    m.width = 300)");
  HeadlessPlayer player(bundle);
  player.tick(3);
  const Frame frame = player.engine().window().contents();
  const auto colour = [&](int x, int y) { return frame.at(x, y) & 0xFFFFFF; };
  const auto brightness = [&](int x, int y) {
    const uint32_t c = colour(x, y);
    return (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF);
  };
  // The rows of column x, and the columns of row y, that are drawn, from the top and from the left.
  const auto inkedRows = [&](int x, int from, int to) {
    std::vector<int> rows;
    for (int y = from; y < to; ++y)
      if (colour(x, y) != 0xFFFFFF) rows.push_back(y);
    return rows;
  };
  const auto inkedColumns = [&](int y) {
    std::vector<int> columns;
    for (int x = 20; x < 320; ++x)
      if (colour(x, y) != 0xFFFFFF) columns.push_back(x);
    return columns;
  };
  // The shadowed box: a column past the words, across its rows, finds its top and bottom lines.
  const int middle = 200;
  const std::vector<int> lines = inkedRows(middle, 40, 140);
  ASSERT_GE(lines.size(), 3U);
  const int boxTop = lines[0];
  int boxBottom = boxTop + 1;
  while (boxBottom < 140 && colour(middle, boxBottom) == 0xFFFFFF) ++boxBottom;
  EXPECT_EQ(colour(middle, boxBottom + 1), 0x000000U) << "a bottom two rows high";
  EXPECT_EQ(colour(middle, boxBottom + 2), 0xFFFFFFU);
  EXPECT_EQ(colour(middle, boxTop + 1), 0xFFFFFFU) << "a top one row high";
  const std::vector<int> across = inkedColumns((boxTop + boxBottom) / 2 - 2);
  ASSERT_GE(across.size(), 3U);
  const int right = across.back();
  EXPECT_EQ(colour(right - 1, (boxTop + boxBottom) / 2 - 2), 0x000000U) << "a right side two columns wide";
  EXPECT_EQ(colour(right - 2, (boxTop + boxBottom) / 2 - 2), 0xFFFFFFU);
  EXPECT_EQ(colour(across.front() + 1, (boxTop + boxBottom) / 2 - 2), 0xFFFFFFU) << "a left side one wide";
  EXPECT_EQ(colour(right, boxTop), 0xFFFFFFU) << "the shadow starts a row below the top";
  EXPECT_EQ(colour(right, boxTop + 1), 0x000000U);
  // The raised and the embossed boxes below it: two lines at the top and two at the bottom, in shades of blue.
  for (int box = 0; box < 2; ++box) {
    const std::vector<int> rows = inkedRows(middle, boxBottom + 3, 240);
    ASSERT_GE(rows.size(), 4U) << box;
    const int top = rows[0];
    EXPECT_EQ(colour(middle, top + 1), 0xFFFFFFU) << box;
    const int innerTop = inkedRows(middle, top + 1, top + 10).front();
    int bottom = innerTop + 1;
    while (bottom < 240 && colour(middle, bottom) == 0xFFFFFF) ++bottom;
    const int outerBottom = inkedRows(middle, bottom + 1, bottom + 10).front();
    EXPECT_EQ(innerTop - top, outerBottom - bottom) << box;
    EXPECT_GT(brightness(middle, top), brightness(middle, innerTop)) << box;
    EXPECT_LT(brightness(middle, outerBottom), brightness(middle, bottom)) << box;
    for (const int y : {top, innerTop, bottom, outerBottom})
      EXPECT_GT(colour(middle, y) & 0xFF, (colour(middle, y) >> 16 & 0xFF) + 64) << box << " " << y;
    boxBottom = outerBottom;
  }
}

// A tab to a stop with a leader fills the room it leaves with the leader, as every word processor's table of contents
// has it: dots, or dashes, between the entry and its page number at a right stop at 250 points, and nothing where the
// stop has none; a line leader, as a form's blank to fill in has, draws a line under the room. Dots at the middle of
// the letters stand higher than dots on the baseline, and an equals leader is two lines with a gap between. At 12
// points a line is 17 high, and each line's room holds x 150 to 250 of the stage, the sprite at (20, 40). Before,
// leaders were read and written back but never drawn, and the middle dots and equals leaders were not read.
TEST(TextSprites, DrawATabsLeaderInTheRoomItLeaves) {
  TestBundle bundle;
  authorTextMovie(bundle, R"(m.rtf = "{\rtf1\ansi{\fonttbl{\f0 DejaVu Sans;}}\f0\fs24" & \
      "\pard\tqr\tldot\tx5000 Chapter one\tab 3\par\pard\tqr\tlhyph\tx5000 Chapter two\tab 17\par" & \
      "\pard\tqr\tx5000 Chapter three\tab 42\par\pard\tlul\tx5000 Name:\tab\par" & \
      "\pard\tqr\tlmdot\tx5000 Chapter four\tab 50\par\pard\tqr\tleq\tx5000 Chapter five\tab 61\par}"
    m.width = 300)");
  HeadlessPlayer player(bundle);
  player.tick(3);
  const Frame frame = player.engine().window().contents();
  std::vector<std::vector<int>> inkedRows;  // of each line's room, from the line's top
  for (int line = 0; line < 6; ++line) {
    const int top = 40 + 17 * line;
    const int ink = countPixels(frame, {150, top, 250, top + 17}, inked);
    if (line == 2)
      EXPECT_EQ(ink, 0) << line;
    else
      EXPECT_GT(ink, 20) << line;
    inkedRows.emplace_back();
    for (int y = 0; y < 17; ++y) {
      if (countPixels(frame, {150, top + y, 250, top + y + 1}, inked) > 0) inkedRows.back().push_back(y);
    }
  }
  ASSERT_FALSE(inkedRows[0].empty());
  ASSERT_FALSE(inkedRows[4].empty());
  EXPECT_LT(inkedRows[4].back(), inkedRows[0].front());
  ASSERT_GE(inkedRows[5].size(), 2U);
  EXPECT_LT(inkedRows[5].back() - inkedRows[5].front() + 1, 17 / 2);
  EXPECT_LT(inkedRows[5].size(), static_cast<size_t>(inkedRows[5].back() - inkedRows[5].front() + 1));
}

// A box around the last paragraph is part of the text's height: its bottom line and the room inside it. A line of 12
// points of DejaVu Sans is 17 high, and a plain border a point wide, 2 points from the words, takes 3 on each side, a
// double one 5; the empty line after the last return lies in the box too. The member is as high as the box, and its
// sprite at (20, 40) shows the bottom line on its last row. Before, the height ended under the last line, so the
// bottom line and the room above it were cut off.
TEST(TextSprites, ShowTheBoxAroundTheLastParagraphWhole) {
  const std::pair<const char*, int> cases[] = {
      {R"(\box\brdrs\brdrw20\brsp40 boxed})", 23},
      {R"(\box\brdrs\brdrw20\brsp40 boxed\par})", 40},
      {R"(\box\brdrdb\brdrw20\brsp40 boxed})", 27},
      {R"(\box\brdrs\brdrw20\brsp40 boxed\par\pard after})", 40},
  };
  for (const auto& [words, height] : cases) {
    const std::string setUp = fmt::format(
        "m.rtf = \"{{\\rtf1\\ansi{{\\fonttbl{{\\f0 DejaVu Sans;}}}}\\f0\\fs24\\pard\\li400\\ri1000{}\"\nm.width = 300",
        words);
    EXPECT_EQ(authored("m = new(#text)\n" + setUp + "\nput m.height"), std::to_string(height)) << words;
    TestBundle bundle;
    authorTextMovie(bundle, setUp);
    HeadlessPlayer player(bundle);
    player.tick(3);
    const Frame frame = player.engine().window().contents();
    const auto black = [](uint32_t pixel) { return pixel == 0x000000; };
    int bottom = 40 + height - 1;
    // The last paragraph's box, or the first's when words follow it.
    if (std::string_view(words).find("after") != std::string_view::npos) bottom = 40 + 23 - 1;
    EXPECT_EQ(countPixels(frame, {100, bottom, 250, bottom + 1}, black), 150) << words;
    EXPECT_EQ(countPixels(frame, {100, 40 + height, 250, 40 + height + 1}, black), 0) << words;
  }
}

// A positive line spacing in rich text is the least height of a line, as word processors write "at least": a line
// of 48-point words in a paragraph of at least 24 points is as high as its words make it (67 of DejaVu Sans), and the
// line after it 24, so the second line stands under the first, on a sprite at (20, 40), and not over it. A negative
// spacing is every line's height. The spacing reads back from the export and from the saved movie. Before, both
// were read as exact, so the second line began 24 below the first and the larger words stood over it.
TEST(TextSprites, DrawALineTallerThanItsLeastSpacingWhole) {
  struct Case {
    const char* spacing;
    const char* words;
    int height;
  };
  const Case cases[] = {
      {R"(\sl480\slmult0)", R"(small {\fs96 BIG} word\par next})", 91},
      {R"(\sl-480\slmult0)", R"(small {\fs96 BIG} word\par next})", 48},
      {R"(\sl480\slmult0)", R"(small word\par next})", 48},
  };
  for (const Case& test : cases) {
    const std::string setUp =
        fmt::format("m.rtf = \"{{\\rtf1\\ansi{{\\fonttbl{{\\f0 DejaVu Sans;}}}}\\f0\\fs24\\pard{} {}\"\nm.width = 400",
                    test.spacing, test.words);
    EXPECT_EQ(authored("m = new(#text)\n" + setUp +
                       "\nn = new(#text)\nn.rtf = m.rtf\nput m.height, n.height, m.fixedLineSpace"),
              fmt::format("{0} {0} 24", test.height))
        << test.spacing << test.words;
    TestBundle bundle;
    authorTextMovie(bundle, setUp);
    HeadlessPlayer player(bundle);
    player.tick(3);
    const Frame frame = player.engine().window().contents();
    // The second line's words, in its own rows below the first line.
    const int second = test.height == 91 ? 67 : 24;
    EXPECT_GT(countPixels(frame, {20, 40 + second, 120, 40 + test.height}, inked), 20) << test.spacing << test.words;
    EXPECT_EQ(countPixels(frame, {0, 40 + test.height, 640, 480}, inked), 0) << test.spacing << test.words;
  }
}

// The room above a text's first line is part of its height. With 10 points of room above each paragraph, lines of
// 12 points of DejaVu Sans lie 10 to 27 and 37 to 54 below the sprite's top at 40, so the descenders of "jpqy" reach
// to about 92, and the box, 54 high, shows them. Before, the height was measured from the first line's top, 10 short,
// and the box ended just below the last line's baseline.
TEST(TextSprites, ShowTheLastLineWholeBelowRoomAboveTheFirst) {
  TestBundle bundle;
  authorTextMovie(bundle, R"(m.text = "ijkl" & RETURN & "jpqy"
    m.font = "DejaVu Sans"
    m.fontSize = 12
    m.width = 100
    m.topSpacing = 10)");
  HeadlessPlayer player(bundle);
  player.tick(3);
  const Frame frame = player.engine().window().contents();
  EXPECT_GT(countPixels(frame, {20, 89, 120, 93}, inked), 5);
  EXPECT_EQ(countPixels(frame, {20, 94, 120, 100}, inked), 0);
}

// A click right of where a line ends puts the caret at the end of that line, and one right of a table cell's text at
// the end of that cell's text, where typing goes; before, the caret went past the return or the tab there, to the
// start of the next line or into the next cell. At 12 points a line is 17 pixels high, a row 6 more with its cells'
// margins, and the cells are 100 wide.
TEST(TextSprites, PutTheCaretAtTheEndOfTheLineOrCellRightOfIt) {
  for (const auto& [setUp, clicks, typed] : {
           std::tuple<std::string, std::vector<GfxPoint>, std::string>{
               R"(m.text = "plain" & RETURN & "next line" & RETURN & "third")",
               {{200, 45}, {250, 65}},
               "\"plainX\nnext lineX\nthird\""},
           {R"(m.rtf = "{\rtf1\ansi{\fonttbl{\f0 Arial;}}\trowd\cellx2000\cellx4000\cellx6000\intbl a\cell b\cell " & \
              "c\cell\row\trowd\cellx2000\cellx4000\cellx6000\intbl d\cell e\cell f\cell\row\pard after\par}")",
            {{104, 70}, {200, 47}, {290, 70}, {24, 45}},
            "\"Xa\tbX\tc\ndX\te\tfX\nafter\n\""},
       }) {
    TextInPlay movie(setUp + R"script(
      m.fontSize = 12
      m.width = 300
      m.editable = 1)script",
                     kPutTextOnKeyUp);
    HeadlessPlayer& player = movie.player;
    for (const GfxPoint at : clicks) {
      player.click(at);
      player.key(0, 'X');
    }
    const std::string said = player.output();
    EXPECT_TRUE(said.ends_with(typed)) << said;
  }
}

// The down and up arrows go through the lines of a table cell before they leave its row, and enter a row at the line
// of the cell next to where the caret comes from: from "b" down to "b2", "b3" and the next row's "e", and back up to
// "b3", "b2" and "b". Before, a row was one line to the arrows, so they went from "b" to "e" and from "e" up to "b2",
// the middle of the row.
TEST(TextSprites, MoveTheCaretThroughTheLinesOfATableCell) {
  TextInPlay movie(R"script(m.rtf = "{\rtf1\ansi{\fonttbl{\f0 Arial;}}\trowd\cellx2000\cellx4000\cellx6000" & \
      "\intbl a\cell b\line b2\line b3\cell c\cell\row\trowd\cellx2000\cellx4000\cellx6000\intbl d\cell e\cell f\cell" & \
      "\row\pard after\par}"
    m.fontSize = 12
    m.width = 300
    m.editable = 1)script",
                   kPutTextOnKeyUp);
  HeadlessPlayer& player = movie.player;
  player.click({124, 45});  // before "b"
  constexpr char32_t kDown = 31, kUp = 30;
  for (const char32_t key : {kDown, char32_t{'1'}, kDown, char32_t{'2'}, kDown, char32_t{'3'}, kUp, char32_t{'4'}, kUp,
                             char32_t{'5'}, kUp, char32_t{'6'}}) {
    player.key(key < ' ' ? 125 : 0, key);
  }
  const std::string said = player.output();
  EXPECT_TRUE(said.ends_with("\"a\tb6\n1b25\nb243\tc\nd\te3\tf\nafter\n\"")) << said;
}

TEST(TextSprites, ReplaceComposedTextUntilTheInputMethodCommitsIt) {
  TextInPlay movie(kEditableAb, kPutTextOnKeyUp);
  HeadlessPlayer& player = movie.player;
  player.click({200, 55});
  player.tick(5);
  player.post({.type = EventType::TextInput, .composing = true, .text = "k"});
  player.post({.type = EventType::TextInput, .composing = true, .text = "ka"});
  player.post({.type = EventType::TextInput, .text = "\xE3\x81\x8B"});
  player.key(0, 0);  // changes nothing; its release shows the text
  player.tick(5);
  EXPECT_EQ(player.output(), "\"abk\"\n\"abka\"\n\"ab\xE3\x81\x8B\"");
  EXPECT_TRUE(player.tick());
  // The input method offers its words at the bottom left of the composed text, after "ab" on the first line.
  const std::optional<GfxRect> offered = ui_GetTextInputRect();
  ASSERT_TRUE(offered);
  EXPECT_EQ(offered->left, offered->right);
  EXPECT_EQ(offered->top, offered->bottom);
  EXPECT_GT(offered->left, 20 + 30);
  EXPECT_LT(offered->left, 20 + 120);
  EXPECT_GT(offered->top, 40 + 30);
  EXPECT_LT(offered->top, 40 + 70);
}

// The corners of what is not white in the window's picture.
GfxRect inkedBounds(const Frame& frame) {
  GfxRect bounds{frame.width, frame.height, 0, 0};
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      if (inked(frame.at(x, y) & 0xFFFFFF))
        bounds = {std::min(bounds.left, x), std::min(bounds.top, y), std::max(bounds.right, x + 1),
                  std::max(bounds.bottom, y + 1)};
    }
  }
  return bounds;
}

// On a stage drawn at half size by its drawRect, the editor that a right press opens shows the text where and as
// large as the stage draws it, half the editor at full size, and the input method offers its words at half the
// place it does at full size: the stage's scale is taken once.
TEST(TextSprites, OpenTheEditorAndOfferTheInputMethodAtTheScaleOfTheStage) {
  struct Seen {
    GfxRect drawn, edited;
    GfxPoint offered;
  };
  const auto seen = [](const char* drawRect) {
    TextInPlay movie(kEditableAb, fmt::format("on startMovie\n  _movie.stage.drawRect = {}\nend", drawRect));
    HeadlessPlayer& player = movie.player;
    Seen found{.drawn = inkedBounds(player.engine().window().shown())};
    const GfxPoint middle{(found.drawn.left + found.drawn.right) / 2, (found.drawn.top + found.drawn.bottom) / 2};
    player.post({.type = EventType::RightMouseDown, .point = middle});
    player.post({.type = EventType::RightMouseUp, .point = middle});
    player.tick(2);
    EXPECT_NE(player.engine().window().overlay(), nullptr) << drawRect;
    found.edited = inkedBounds(player.engine().window().shown());
    player.key(kKeyEscape, 27);
    player.click(middle);
    player.tick(2);
    player.post({.type = EventType::TextInput, .composing = true, .text = "k"});
    player.tick(2);
    const std::optional<GfxRect> offered = ui_GetTextInputRect();
    EXPECT_TRUE(offered) << drawRect;
    if (offered) found.offered = offered->topLeft();
    return found;
  };
  const Seen full = seen("rect(0, 0, 640, 480)"), half = seen("rect(0, 0, 320, 240)");
  // The caret, a column as high as the line, takes the edited picture's right, top and lower edge; the letters'
  // advances at half the size are not quite half as wide.
  for (const auto& [halved, whole] : {std::pair{half.drawn, full.drawn}, {half.edited, full.edited}}) {
    EXPECT_NEAR(halved.left, whole.left / 2, 1);
    EXPECT_NEAR(halved.top, whole.top / 2, 1);
    EXPECT_NEAR(halved.right, whole.right / 2, 2);
    EXPECT_NEAR(halved.bottom, whole.bottom / 2, 1);
  }
  EXPECT_NEAR(half.edited.left, half.drawn.left, 1);
  EXPECT_NEAR(half.offered.x, full.offered.x / 2, 1);
  EXPECT_NEAR(half.offered.y, full.offered.y / 2, 1);
}

TEST(TextSprites, MapStagePointsToCharactersWordsAndLines) {
  TextInPlay movie(R"script(m.text = "one two" & RETURN & "three"
    m.fontSize = 20)script",
                   R"script(
    on mouseUp
      p = the mouseLoc
      put [sprite(1).pointToChar(p), sprite(1).pointToWord(p), sprite(1).pointToLine(p)]
      put [sprite(1).pointToChar(point(5, 5)), sprite(1).pointInHyperlink(p), sprite(1).IMLScrollBar]
    end)script");
  HeadlessPlayer& player = movie.player;
  player.click({22, 42});
  player.tick(5);
  player.click({22, 72});
  player.tick(5);
  EXPECT_EQ(player.output(), "[1, 1, 1]\n[-1, 0, 0]\n[9, 3, 2]\n[-1, 0, 0]");
}

// A scrolling box 200 wide takes 16 more for its scroll bar's room, which holds no text: points over the box's last
// 16 pixels of text find it, and only those right of the box find nothing.
TEST(TextSprites, MapPointsUpToTheRightEdgeOfAScrollingBox) {
  TextInPlay movie(R"script(m.text = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    m.fontSize = 20
    m.boxType = #scroll
    m.width = 200
    m.height = 100)script",
                   R"script(
    on mouseUp
      p = the mouseLoc
      put [sprite(1).rect.width, sprite(1).pointToChar(p) > 0, sprite(1).pointToWord(p), sprite(1).pointToLine(p)]
    end)script");
  HeadlessPlayer& player = movie.player;
  for (const int x : {100, 190, 205}) {
    player.click({20 + x, 50});
    player.tick(5);
  }
  EXPECT_EQ(player.output(), "[216, 1, 1, 1]\n[216, 1, 1, 1]\n[216, 0, -1, -1]");
}

// Drawn twice its size, the stage shows the text at (40, 80); scripts still name its points as the movie places them.
TEST(TextSprites, MapStagePointsOnAScaledStage) {
  TextInPlay movie(R"script(m.text = "one two" & RETURN & "three"
    m.fontSize = 20)script",
                   R"script(
    on mouseUp
      put [sprite(1).pointToChar(point(22, 42)), sprite(1).pointToLine(point(22, 72)), sprite(1).pointToChar(point(15, 42))]
    end)script");
  HeadlessPlayer& player = movie.player;
  plr_SetStageScaleRects(*player.engine().env().movieContext, {0, 0, 640, 480}, {0, 0, 1280, 960});
  player.tick(5);
  player.click({300, 300});
  player.tick(5);
  EXPECT_EQ(player.output(), "[1, 2, -1]");
}

// Turned 45 degrees about its top left at (200, 100), the text's point (4, 4) lies at (200, 106) and its point
// (1, 34), on the second line within the first half of its "t", at (177, 125). (170, 101) lies in the rectangle that
// bounds the turned text but off it.
TEST(TextSprites, TakeClicksThroughTheirTurn) {
  TextInPlay movie(R"script(m.text = "one two" & RETURN & "three" & RETURN & "four"
    m.fontSize = 20
    b = new(#script)
    b.scriptType = #score
    b.scriptText = "on mouseUp me" & RETURN & "p = the mouseLoc" & RETURN & \
      "put [sprite(1).pointToChar(p), sprite(1).pointToLine(p)]" & RETURN & "end")script",
                   R"script(
    on mouseUp
      put sprite(1).pointToChar(the mouseLoc)
    end)script",
                   "sprite(1).scriptNum = b.number\nsprite(1).loc = point(200, 100)\nsprite(1).rotation = 45");
  HeadlessPlayer& player = movie.player;
  for (const GfxPoint point : {GfxPoint{200, 106}, GfxPoint{177, 125}, GfxPoint{170, 101}}) {
    player.click(point);
    player.tick(5);
  }
  EXPECT_EQ(player.output(), "[1, 1]\n[9, 2]\n-1");
}

// The imported link covers "here" (characters 4 to 7) and is then given a target with quotes in it. A click on it
// sends one message with the target and the range as values, quotes and all; a click on "go" beside it sends none.
TEST(TextSprites, SendTheClickedLinkAndItsRangeToTheSpriteScript) {
  TextInPlay movie(R"script(m.html = "<html><body bgcolor=#FFFFFF>go <a href=" & QUOTE & "http://example.org/" & \
      QUOTE & ">here</a> now</body></html>"
    m.word[2].hyperlink = "say " & QUOTE & "hi" & QUOTE
    m.fontSize = 20
    b = new(#script)
    b.scriptType = #score
    b.scriptText = "on hyperlinkClicked me, data, range" & RETURN & "put [data, range, the currentSpriteNum]" & RETURN & "end")script",
                   "", "sprite(1).scriptNum = b.number");
  HeadlessPlayer& player = movie.player;
  player.click({20 + 35, 40 + 10});
  player.tick(5);
  player.click({22, 50});
  player.tick(5);
  EXPECT_EQ(player.output(), "[\"say \"hi\"\", [4, 7], 1]");
}

// In DejaVu Sans of 40 points "aaaa " ends 111 from the box's left, the link "bbbb" then reaches 212 and the blank
// after it 225. A click anywhere on the link's letters is on the link, the right half of its last letter too, and a
// click on the blanks beside it is not; the point functions say the same of the letter under the point. Before, each
// took the nearer edge of that letter for it: the right half of the blank before the link was on it, and the right
// half of its last letter not.
TEST(TextSprites, TakeAClickOnALinksLettersAndOnlyThoseForTheLink) {
  TextInPlay movie(R"script(m.text = "aaaa bbbb cccc"
    m.font = "DejaVu Sans"
    m.word[2].hyperlink = "next"
    b = new(#script)
    b.scriptType = #score
    b.scriptText = "on hyperlinkClicked me, data, range" & RETURN & "put [data, range]" & RETURN & "end")script",
                   "on keyUp\n  repeat with x in [105, 112, 205, 215]\n"
                   "    put [sprite(1).pointInHyperlink(point(x + 20, 60)), sprite(1).pointToChar(point(x + 20, 60))]\n"
                   "  end repeat\nend",
                   "sprite(1).scriptNum = b.number");
  HeadlessPlayer& player = movie.player;
  player.key(0, 0);
  player.tick(2);
  EXPECT_EQ(player.output(), "[0, 5]\n[1, 6]\n[1, 9]\n[0, 10]");
  for (const auto& [x, clicked] :
       {std::pair{105, ""}, {112, "[\"next\", [6, 9]]"}, {205, "[\"next\", [6, 9]]"}, {215, ""}}) {
    player.click({20 + x, 60});
    player.tick(3);
    EXPECT_EQ(player.output(), clicked) << x;
  }
}

// Each of two quick clicks on a link is a click on it, the second a double click that also selects the link's word.
// Before, the double click selected the word alone: the engine took its press by words for the link's release, which
// came without a press before it.
TEST(TextSprites, SendALinkClickForEachOfTwoQuickClicks) {
  constexpr uint8_t kF1Key = 122;
  TextInPlay movie(R"script(m.text = "mmmm mmmm mmmm"
    m.word[2].hyperlink = "next"
    b = new(#script)
    b.scriptType = #score
    b.scriptText = "on hyperlinkClicked me, data, range" & RETURN & "put [data, range]" & RETURN & "end")script",
                   "on keyUp\n  put member(\"note\").selection\nend", "sprite(1).scriptNum = b.number");
  HeadlessPlayer& player = movie.player;
  player.click({250, 55});
  player.post({.type = EventType::TouchBegan, .point = {250, 55}, .doubleClick = true});
  player.post({.type = EventType::TouchEnded, .point = {250, 55}});
  player.tick(2);
  player.key(kF1Key, 0);
  EXPECT_EQ(player.output(), "[\"next\", [6, 9]]\n[\"next\", [6, 9]]\n[5, 9]");
}

// The link's handler is the author's own: a script error in it is reported as one in any handler, and the next click
// reaches it again.
TEST(TextSprites, ReportAScriptErrorInTheLinksHandler) {
  TextInPlay movie(
      R"script(m.html = "<html><body bgcolor=#FFFFFF>go <a href=" & QUOTE & "x" & QUOTE & ">here</a> now</body></html>"
    m.fontSize = 20
    b = new(#script)
    b.scriptType = #score
    b.scriptText = "on hyperlinkClicked me, data" & RETURN & "put data" & RETURN & "put 1 / 0" & RETURN & "end")script",
      "", "sprite(1).scriptNum = b.number");
  HeadlessPlayer& player = movie.player;
  for (int click = 0; click < 2; ++click) {
    player.click({20 + 35, 40 + 10});
    player.tick(5);
  }
  EXPECT_EQ(player.output(), "\"x\"\nerror 6\n\"x\"\nerror 6");
}

// A click on a link reaches the movie's scripts when no script of the sprite takes it, and there too the current
// sprite is the one clicked, whatever the player was busy with when the link sent it.
TEST(TextSprites, SendALinkClickToTheMovieWithTheClickedSpriteAsTheCurrentOne) {
  TestBundle bundle;
  EXPECT_EQ(authorFrameMovie(bundle, R"(
    m = new(#text)
    m.html = "<html><body bgcolor=#FFFFFF>go <a href=" & QUOTE & "x" & QUOTE & ">here</a> now</body></html>"
    m.fontSize = 20)",
                             "sprite(3).member = m\nsprite(3).loc = point(20, 40)",
                             {{"kMovie", "on hyperlinkClicked data, range\n  put [data, the currentSpriteNum]\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(10);
  player.click({20 + 35, 40 + 10});
  player.tick(5);
  EXPECT_EQ(player.output(), "[\"x\", 3]");
}

// Over a link the sprite shows the link cursor, elsewhere in it and once the pointer leaves it the stage's; while
// the sprite edits, the text cursor. A member that does not show its link styles leaves the cursor alone.
TEST(TextSprites, ShowTheLinkCursorOverALinkAndTheTextCursorWhileEditing) {
  const auto cursorsOf = [](std::string_view setUp, bool click) {
    TextInPlay movie(std::string(
                         R"script(m.html = "<html><body>go <a href=" & QUOTE & "x" & QUOTE & ">here</a></body></html>"
    m.fontSize = 20
    )script") + std::string(setUp),
                     "on keyUp\n  put sprite(1).cursor\nend");
    HeadlessPlayer& player = movie.player;
    if (click) player.click({22, 50});
    // The player hands the sprite the rollovers that its mouseWithin and mouseLeave would go with.
    const std::pair<ActorEvent, GfxPoint> kMoves[] = {{ActorEvent::MouseWithin, {20 + 35, 50}},
                                                      {ActorEvent::MouseWithin, {22, 50}},
                                                      {ActorEvent::MouseWithin, {20 + 35, 50}},
                                                      {ActorEvent::MouseLeave, {600, 400}}};
    for (const auto& [event, at] : kMoves) {
      const EventRecord moved{.type = EventType::MouseMoved, .point = at};
      player.post(moved);
      plr_SendActorEvent(player.engine().env().stage(), 1, event, moved);
      player.key(0, 0);
      player.tick(1);
    }
    return player.output();
  };
  EXPECT_EQ(cursorsOf("", false), "280\n-1\n280\n-1");
  EXPECT_EQ(cursorsOf("m.useHypertextStyles = 0", false), "0\n0\n0\n0");
  EXPECT_EQ(cursorsOf("m.editable = 1", true), "1\n1\n1\n-1");
}

// A behaviour that sets its sprite's cursor while the pointer is within it keeps that cursor over the text, link or
// not: the text hears the pointer only when the behaviour passes it on. Before, the text set its own cursor after
// every such handler, so the watch asked for was never seen over the text.
TEST(TextSprites, ABehaviourThatTakesThePointerKeepsItsOwnCursor) {
  const struct {
    const char* within;
    const char* cursors;
    int64_t shown;
  } cases[] = {
      {"sprite(me.spriteNum).cursor = 4", "4\n4", kCursorWatch},
      {"sprite(me.spriteNum).cursor = 4\n  pass", "280\n-1", kCursorArrow},
  };
  for (const auto& [within, cursors, shown] : cases) {
    SCOPED_TRACE(within);
    std::string body = fmt::format("on mouseWithin me\n  {}\nend", within);
    for (size_t at = body.find('\n'); at != std::string::npos; at = body.find('\n', at + 1)) {
      body.replace(at, 1, "\" & RETURN & \"");
    }
    TextInPlay movie(fmt::format(R"(m.html = "<html><body>go <a href=" & QUOTE & "x" & QUOTE & ">here</a></body></html>"
m.fontSize = 20
b = new(#script)
b.scriptType = #score
b.scriptText = "{}")",
                                 body),
                     "on keyUp\n  put sprite(1).cursor\nend", "sprite(1).scriptNum = b.number");
    HeadlessPlayer& player = movie.player;
    // Over the link, then over "go".
    for (const GfxPoint at : {GfxPoint{20 + 35, 50}, GfxPoint{22, 50}}) {
      player.post({.type = EventType::MouseMoved, .point = at});
      player.tick(2);
      EXPECT_EQ(ui_GetCursor().id, shown);
      player.key(0, 0);
    }
    EXPECT_EQ(player.output(), cursors);
  }
}

// Over a blue text box with nothing in it, a text sprite shows its white background only with the copy ink at full
// strength; the background-transparent and blend inks let the box show through, and a blend level mixes the two.
// Black letters over blue leave no pixel with red or green in it: their smoothed edges mix with the blue beneath,
// not with the member's white.
TEST(TextSprites, DrawWithTheSpriteInkAndBlend) {
  struct Case {
    int ink;
    int blend;
    bool white, blue, mixed;
  };
  constexpr Case kCases[] = {
      {0, 100, true, false, false},
      {36, 100, false, true, false},
      {32, 50, false, true, false},
      {0, 50, false, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.ink * 1000 + c.blend);
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov", fmt::format(R"(
      back = new(#text)
      back.width = 640
      back.boxType = #fixed
      back.height = 480
      back.bgColor = rgb(0, 0, 255)
      m = new(#text)
      m.text = "Wide letters"
      m.fontSize = 40
      beginRecording
      sprite(1).member = back
      sprite(2).member = m
      sprite(2).loc = point(20, 40)
      sprite(2).ink = {}
      sprite(2).blend = {}
      updateFrame
      endRecording)",
                                                  c.ink, c.blend)),
              "");
    HeadlessPlayer player(bundle);
    player.tick(3);
    const Frame frame = player.engine().window().contents();
    const GfxRect box{20, 40, 500, 80};  // within the member box
    const auto near = [](uint32_t pixel, uint32_t wanted) {
      for (const int shift : {0, 8, 16}) {
        if (std::abs(int((pixel >> shift) & 0xFF) - int((wanted >> shift) & 0xFF)) > 8) return false;
      }
      return true;
    };
    EXPECT_EQ(countPixels(frame, box, [&](uint32_t p) { return p == 0xFFFFFF; }) > 1000, c.white);
    EXPECT_EQ(countPixels(frame, box, [&](uint32_t p) { return p == 0x0000FF; }) > 1000, c.blue);
    EXPECT_EQ(countPixels(frame, box, [&](uint32_t p) { return near(p, 0x8080FF); }) > 1000, c.mixed);
    EXPECT_GT(countPixels(frame, box, [&](uint32_t p) { return (p >> 16) < 0x60 && (p & 0xFF) < 0xC0; }), 200);
    if (c.blue) {
      EXPECT_EQ(countPixels(frame, box, [](uint32_t p) { return (p >> 16) > 0x10; }), 0);
    }
  }
}

// The not-copy ink turns red letters cyan, and their smoothed edges mix cyan with the blue beneath: none of them
// turns pale, as when the ink worked on colours already mixed with the image's clear background.
TEST(TextSprites, SmoothTheEdgesOfLettersDrawnWithALogicalInk) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", R"(
      back = new(#text)
      back.width = 640
      back.boxType = #fixed
      back.height = 480
      back.bgColor = rgb(0, 0, 160)
      m = new(#text)
      m.text = "Wide letters"
      m.fontSize = 40
      m.color = rgb(200, 0, 0)
      beginRecording
      sprite(1).member = back
      sprite(2).member = m
      sprite(2).loc = point(20, 40)
      sprite(2).ink = 4
      updateFrame
      endRecording)"),
            "");
  HeadlessPlayer player(bundle);
  player.tick(3);
  const Frame frame = player.engine().window().contents();
  const GfxRect box{20, 40, 500, 80};
  EXPECT_GT(countPixels(frame, box, [](uint32_t p) { return p == 0x37FFFF; }), 200);
  EXPECT_EQ(countPixels(frame, box, [](uint32_t p) { return (p >> 16) > 0x40; }), 0);
}

// Forty lines of 20 points, 29 pixels each, in a scrolling box 200 high.
constexpr std::string_view kScrollingLines = R"script(t = "1"
    repeat with i = 2 to 40
      put RETURN & i after t
    end repeat
    m.text = t
    m.fontSize = 20
    m.boxType = #scroll
    m.height = 200)script";

// A touch at (100, y), and two ticks for the box to answer it.
void touch(HeadlessPlayer& player, EventType type, int y) {
  player.post({.type = type, .point = {100, y}});
  player.tick(2);
}

// A touch that moves on a scrolling box scrolls the text by as much as the touch moved; a tap scrolls nothing.
TEST(TextSprites, ScrollAScrollingBoxByDraggingIt) {
  TextInPlay movie(kScrollingLines,
                   R"script(
    on mouseUp
      put member("note").scrollTop
    end)script");
  HeadlessPlayer& player = movie.player;
  player.click({100, 150});
  player.tick(2);
  touch(player, EventType::TouchBegan, 200);
  touch(player, EventType::TouchEnded, 120);
  player.post({.type = EventType::TouchBegan, .point = {100, 100}});
  touch(player, EventType::TouchEnded, 130);
  EXPECT_EQ(player.output(), "0\n80\n50");
}

// In a scrolling box that takes typing, a drag scrolls the text and selects nothing: the press leaves the caret at
// the end of "1", where the box's top line is, and a drag down as far as "4" scrolls nowhere at the top. Before, the
// release drew the selection out to "4" as in a box that does not scroll.
TEST(TextSprites, ScrollAnEditableScrollingBoxByDraggingItWithoutSelecting) {
  TextInPlay movie(std::string(kScrollingLines) + "\nm.editable = 1",
                   "on keyUp\n  put [member(\"note\").scrollTop, member(\"note\").selection]\nend");
  HeadlessPlayer& player = movie.player;
  touch(player, EventType::TouchBegan, 60);
  touch(player, EventType::TouchEnded, 150);
  constexpr uint8_t kF1Key = 122;
  player.key(kF1Key, 0);
  EXPECT_EQ(player.output(), "[0, [1, 1]]");
}

// Keys and typing that scroll a scrolling box to keep the caret in view leave the member's scrollTop where the box
// is: Ctrl+End goes to the end of the 110 characters, 40 lines of 29 less the box's 200, and a return adds a line.
// Before, scrollTop stayed 0 while the box showed its last lines.
TEST(TextSprites, FollowTheScrollThatKeysAndTypingMake) {
  TextInPlay movie(std::string(kScrollingLines) + "\nm.editable = 1",
                   "on keyUp\n  put [member(\"note\").selection, member(\"note\").scrollTop]\nend");
  HeadlessPlayer& player = movie.player;
  player.click({21, 45});
  player.key(kKeyEnd, 4, kModifierControl | kModifierCommand);
  player.key(kKeyReturn, '\r');
  EXPECT_EQ(player.output(), "[[110, 110], 960]\n[[111, 111], 989]");
}

// Shift with Page Down and Page Up moves the selection's free end a page at a time, to where the page key alone takes
// the caret, and the box scrolls with it: two pages down and back again. Before, each page was counted from the
// selection's start and the box kept that start in view, so a second Shift+Page Down selected no further and Shift+Page
// Up did not take the selection back.
TEST(TextSprites, ExtendTheSelectionAPageAtATimeWithShiftAndThePageKeys) {
  const auto pages = [](uint8_t modifiers) {
    TextInPlay movie(std::string(kScrollingLines) + "\nm.editable = 1",
                     "on keyUp\n  m = member(\"note\")\n  put m.selection[1], m.selection[2], m.scrollTop\nend");
    HeadlessPlayer& player = movie.player;
    player.click({21, 45});
    for (const uint8_t key : {kKeyPageDown, kKeyPageDown, kKeyPageUp, kKeyPageUp})
      player.key(key, key == kKeyPageUp ? 11 : 12, modifiers);
    std::vector<std::array<int, 3>> seen;
    std::istringstream lines(player.output());
    for (std::string line; std::getline(lines, line);) {
      std::array<int, 3> at{};
      EXPECT_EQ(std::sscanf(line.c_str(), "%d %d %d", &at[0], &at[1], &at[2]), 3) << line;
      seen.push_back(at);
    }
    return seen;
  };
  const auto moved = pages(0), extended = pages(kModifierShift);
  ASSERT_EQ(moved.size(), 4u);
  ASSERT_EQ(extended.size(), 4u);
  EXPECT_LT(moved[0][1], moved[1][1]);
  for (size_t i = 0; i < moved.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(extended[i][0], 0);
    EXPECT_EQ(extended[i][1], moved[i][1]);
    EXPECT_EQ(extended[i][2], moved[i][2]);
  }
}

// An undo in a scrolling box brings into view what it puts back or takes away: the letter typed at the end of the 110
// characters, undone and redone from the top, and two letters deleted at the start, put back from the end. Before,
// the box stayed where it was, so the change was made out of sight and the caret left outside the box.
TEST(TextSprites, AnUndoInAScrollingBoxShowsWhatItChanged) {
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  struct Key {
    uint8_t code;
    uint32_t character;
    uint8_t modifiers = 0;
  };
  const Key top{kKeyHome, 1, kCtrl}, bottom{kKeyEnd, 4, kCtrl}, undo{0, 'z', kCtrl}, x{0, 'x'},
      forwardDelete{kKeyForwardDelete, 127};
  const struct {
    std::vector<Key> keys;
    const char* output;
  } cases[] = {
      {{bottom, x, top, undo}, "[\"40\", [110, 110], 960]"},
      {{bottom, x, undo, top, undo}, "[\"40x\", [110, 111], 960]"},
      {{top, forwardDelete, forwardDelete, bottom, undo}, "[\"40\", [0, 0], 0]"},
  };
  for (const auto& [keys, output] : cases) {
    SCOPED_TRACE(output);
    TextInPlay movie(std::string(kScrollingLines) + "\nm.editable = 1",
                     "on keyUp\n  m = member(\"note\")\n  put [m.line[40], m.selection, m.scrollTop]\nend");
    HeadlessPlayer& player = movie.player;
    player.click({21, 45});
    for (const Key& key : keys) player.key(key.code, key.character, key.modifiers);
    EXPECT_EQ(lastLine(player.output()), output);
  }
}

// While the touch goes on, the text follows it from frame to frame.
TEST(TextSprites, ScrollAScrollingBoxAsTheTouchMoves) {
  TextInPlay movie(kScrollingLines,
                   R"script(
    on enterFrame
      global shown
      t = member("note").scrollTop
      if t <> shown then put t
      shown = t
    end)script");
  HeadlessPlayer& player = movie.player;
  touch(player, EventType::TouchBegan, 200);
  touch(player, EventType::TouchMoved, 150);
  touch(player, EventType::TouchMoved, 120);
  touch(player, EventType::TouchEnded, 120);
  EXPECT_EQ(player.output(), "50\n80");
}

// The scroll indicator that a drag shows is the same at half size, on a stage drawn so by its drawRect, as half the
// indicator at full size: the text's own scroll is drawn at the stage's scale like the box.
TEST(TextSprites, ShowTheScrollIndicatorAtTheScaleOfTheStage) {
  const auto indicator = [](const char* drawRect, int scale) {
    TextInPlay movie(kScrollingLines, fmt::format("on startMovie\n  _movie.stage.drawRect = {}\nend", drawRect));
    HeadlessPlayer& player = movie.player;
    player.post({.type = EventType::TouchBegan, .point = {100 / scale, 200 / scale}});
    player.tick(2);
    player.post({.type = EventType::TouchMoved, .point = {100 / scale, 120 / scale}});
    player.tick(2);
    // Black at half strength, right of the column of numbers.
    const Frame frame = player.engine().window().shown();
    GfxRect bounds{frame.width, frame.height, 0, 0};
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 120 / scale; x < frame.width; ++x) {
        const uint32_t pixel = frame.at(x, y) & 0xFFFFFF;
        if (pixel == 0xFFFFFF) continue;
        bounds = {std::min(bounds.left, x), std::min(bounds.top, y), std::max(bounds.right, x + 1),
                  std::max(bounds.bottom, y + 1)};
      }
    }
    return bounds;
  };
  const GfxRect full = indicator("rect(0, 0, 640, 480)", 1), half = indicator("rect(0, 0, 320, 240)", 2);
  ASSERT_GT(full.height(), 10);
  EXPECT_NEAR(half.right, full.right / 2, 1);
  EXPECT_NEAR(half.top, full.top / 2, 1);
  EXPECT_NEAR(half.bottom, full.bottom / 2, 1);
}

// A right click on an editable sprite opens the in-place editor over it, which takes the keys and holds the text
// that scripts read and write until Escape closes it; the member then has the view's text with returns for line
// feeds, and draws it.
TEST(TextSprites, EditThroughTheKeyboardOverlayAndKeepItsTextWhenItCloses) {
  TextInPlay movie(kEditableAb,
                   R"script(
    on rightMouseUp
      member("note").text = "one" & numToChar(10) & "two"
      put member("note").text.length
    end
    on keyUp
      t = member("note").text
      put [t.length, charToNum(t.char[4]), t.line[2]]
    end)script");
  HeadlessPlayer& player = movie.player;
  const Frame before = player.engine().window().contents();
  player.post({.type = EventType::RightMouseDown, .point = {30, 55}});
  player.post({.type = EventType::RightMouseUp, .point = {30, 55}});
  player.tick(2);
  ASSERT_NE(player.engine().window().overlay(), nullptr);
  player.key(0, 'x');
  player.tick(2);
  EXPECT_EQ(player.output(), "7");
  player.key(kKeyEscape, 27);
  player.tick(3);
  EXPECT_EQ(player.engine().window().overlay(), nullptr);
  EXPECT_EQ(player.output(), "[8, 13, \"twox\"]");
  // A right click outside the editor closes it too.
  player.post({.type = EventType::RightMouseDown, .point = {30, 55}});
  ASSERT_NE(player.engine().window().overlay(), nullptr);
  player.key(0, 'y');
  player.post({.type = EventType::RightMouseDown, .point = {600, 400}});
  EXPECT_EQ(player.engine().window().overlay(), nullptr);
  player.key(0, 0);
  EXPECT_EQ(player.output(), "[9, 13, \"twoxy\"]");
  const Frame after = player.engine().window().contents();
  EXPECT_NE(countPixels(after, {20, 40, 640, 200}, inked), countPixels(before, {20, 40, 640, 200}, inked));
}

// The sprite keeps the keyboard focus while its editor is open, and takes the typing again once the editor closes.
TEST(TextSprites, TakeTheTypingAgainWhenTheEditorClosesOnAFocusedSprite) {
  TextInPlay movie(kEditableAb, kPutTextOnKeyUp);
  HeadlessPlayer& player = movie.player;
  player.click({200, 55});
  player.tick(2);
  player.key(0, 'x');
  player.post({.type = EventType::RightMouseDown, .point = {30, 55}});
  player.post({.type = EventType::RightMouseUp, .point = {30, 55}});
  player.tick(2);
  player.key(0, 'y');
  player.key(kKeyEscape, 27);
  player.tick(2);
  player.key(0, 'z');
  player.tick(2);
  EXPECT_EQ(player.output(), "\"abx\"\n\"abxy\"\n\"abxyz\"");
}

// One keyboard: opening the editor over a second sprite ends the first one's edit, whose member keeps what was typed
// there; when both sprites show one member, the second editor starts from that text.
TEST(TextSprites, CommitTheOpenEditorWhenAnotherSpriteOpensOne) {
  for (const auto& [second, wanted] : {std::pair{"two", "[1, \"cdy\"]"}, {"one", "[1, \"cd\"]"}}) {
    SCOPED_TRACE(second);
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov", fmt::format(R"(
      one = new(#text)
      one.name = "one"
      one.text = "ab"
      two = new(#text)
      two.name = "two"
      two.text = "cd"
      repeat with m in [one, two]
        m.fontSize = 40
        m.editable = 1
      end repeat
      s = new(#script)
      s.scriptType = #movie
      s.scriptText = "on keyUp" & RETURN & "put [member(" & QUOTE & "one" & QUOTE & ").html contains " & QUOTE & \
        "abx" & QUOTE & ", member(" & QUOTE & "two" & QUOTE & ").text]" & RETURN & "end"
      f = new(#script)
      f.scriptType = #score
      f.scriptText = "on exitFrame" & RETURN & "go the frame" & RETURN & "end"
      beginRecording
      set the frameScript to f.number
      sprite(1).member = one
      sprite(1).loc = point(20, 40)
      sprite(2).member = {}
      sprite(2).loc = point(20, 200)
      updateFrame
      endRecording)",
                                                  second)),
              "");
    HeadlessPlayer player(bundle);
    player.tick(10);
    for (const auto& [at, typed] : {std::pair{GfxPoint{30, 55}, 'x'}, {GfxPoint{30, 215}, 'y'}}) {
      player.post({.type = EventType::RightMouseDown, .point = at});
      player.post({.type = EventType::RightMouseUp, .point = at});
      player.key(0, typed);
    }
    player.key(kKeyEscape, 27);
    player.tick(3);
    EXPECT_EQ(player.engine().window().overlay(), nullptr);
    EXPECT_EQ(player.output(), wanted);
  }
}

// A sprite in a movie window gets its editor over itself in that window, where it takes the typing.
TEST(TextSprites, OpenTheKeyboardOverlayInTheSpritesOwnWindow) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("main.vmov", R"script(
    s = new(#script)
    s.scriptType = #movie
    s.scriptText = "global w" & RETURN & "on startMovie" & RETURN & "w = window().new(" & QUOTE & "a.vmov" & QUOTE & \
      ")" & RETURN & "w.open()" & RETURN & "end"
    f = new(#script)
    f.scriptType = #score
    f.scriptText = "on exitFrame" & RETURN & "go the frame" & RETURN & "end"
    beginRecording
    set the frameScript to f.number
    updateFrame
    endRecording)script"),
            "");
  authorTextMovie(bundle, kEditableAb, kPutTextOnKeyUp);
  HeadlessPlayer player(bundle);
  player.tick(10);
  ASSERT_FALSE(player.engine().env().runtime->windows->windows.empty());
  Window& own = *player.engine().env().runtime->windows->windows.back()->native;
  const auto press = [&](uint8_t keyCode, uint32_t character) {
    for (const EventType type : {EventType::KeyDown, EventType::KeyUp})
      player.post({.type = type, .window = &own, .keyCode = keyCode, .character = character});
  };
  player.post({.type = EventType::RightMouseDown, .window = &own, .point = {30, 55}});
  player.post({.type = EventType::RightMouseUp, .window = &own, .point = {30, 55}});
  player.tick(2);
  EXPECT_EQ(player.engine().window().overlay(), nullptr);
  ASSERT_NE(own.overlay(), nullptr);
  press(0, 'x');
  press(kKeyEscape, 27);
  player.tick(2);
  EXPECT_EQ(own.overlay(), nullptr);
  (void)player.output();
  press(0, 0);
  player.tick(2);
  EXPECT_EQ(player.output(), "\"abx\"");
}

// The sprite goes while its editor is open: the editor goes with it, and the keys reach the movie again.
TEST(TextSprites, CloseTheKeyboardOverlayWhenTheSpriteGoes) {
  TextInPlay movie(kEditableAb,
                   R"script(
    on rightMouseUp
      puppetSprite 1, TRUE
      sprite(1).memberNum = 0
    end
    on keyUp
      put member("note").text
    end)script");
  HeadlessPlayer& player = movie.player;
  player.post({.type = EventType::RightMouseDown, .point = {30, 55}});
  ASSERT_NE(player.engine().window().overlay(), nullptr);
  player.post({.type = EventType::RightMouseUp, .point = {30, 55}});
  player.tick(3);
  EXPECT_EQ(player.engine().window().overlay(), nullptr);
  player.key(0, 'x');
  player.tick(2);
  EXPECT_EQ(player.output(), "\"ab\"");
}

// A table in a cell keeps its own format after a saved movie plays and an edit beside it takes a character away: its
// cell is still 90 wide in the page export. Before, loading the movie counted no use of the nested rows' formats,
// so the first deletion dropped them as unused and the nested row took the next format in the table, the outer
// row's, which gives its cells no width.
TEST(TextSprites, AnEditBesideATableInACellKeepsThatTablesFormat) {
  TextInPlay movie(
      "m.html = \"<table border=1><tr><td>a<table border=1 width=90><tr><td>inner</td></tr></table></td><td>x</td>"
      "</tr></table>\"\nm.width = 300\nm.editable = 1",
      kPutTextOrPage);
  HeadlessPlayer& player = movie.player;
  player.click({24, 50});
  player.key(kKeyRight, 29, kModifierShift);
  player.key(0, 'Q');
  player.output();
  player.key(kPageKey, 0);
  const std::string page = player.output();
  EXPECT_NE(page.find("<tr><td>Q<br>\n<table border=1>\n<tr><td width=90>inner</td></tr>"), std::string::npos) << page;
}

// A text whose first cell holds "a" and, under it, a table of one cell, "inner", as a page lays them out: sprite 1 at
// (20, 40) draws "inner" on the line from y = 63 to 80, its "i" from x = 27 to 29; "a" is at (24, 50).
constexpr std::string_view kTableInACell =
    "m.html = \"<table border=1><tr><td>a<table border=1><tr><td>inner</td></tr></table></td><td>x</td></tr>"
    "</table>\"\nm.width = 300\nm.editable = 1";

// The words of a page as a browser reads them, one a line.
constexpr std::string_view kWordsOfPage = R"(import sys
from html.parser import HTMLParser
class Words(HTMLParser):
    def handle_data(self, data):
        for word in data.split(): print(word)
Words().feed(open(sys.argv[1], encoding="utf-8").read())
)";

// A click in the cell of a table nested in a cell puts the caret there, and typing, backspaces, the arrows with and
// without shift, undo and redo then work on that cell's text, as they do in a cell of the outer table; a click in
// the outer cell beside it goes back to typing there. The page and RTF exports, read by html.parser and pandoc, hold
// the words typed where they were typed. Before, the click put the caret before or after the nested table's anchor
// in the outer cell, so the letters went into the outer cell beside the table and a backspace took the whole table.
TEST(TextSprites, EditTheTextOfATableNestedInACell) {
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  TextInPlay movie(kTableInACell,
                   "on keyUp\n  m = member(\"note\")\n  if the keyCode = 122 then put m.html\n"
                   "  if the keyCode = 120 then put m.rtf\nend");
  HeadlessPlayer& player = movie.player;
  const auto exported = [&](uint8_t key) {
    player.output();
    player.key(key, 0);
    const std::string said = player.output();
    return said.substr(1, said.rfind('"') - 1);
  };
  const auto page = [&] { return exported(kPageKey); };
  const auto letter = [&](char c) { player.key(0, static_cast<uint32_t>(c)); };
  const struct {
    const char* step;
    std::function<void()> keys;
    const char* outer;
    const char* inner;
  } steps[] = {
      {"click after i, type",
       [&] {
         player.click({29, 70}), letter('Q');
       },
       "a", "iQnner"},
      {"undo", [&] { player.key(0, 'z', kCtrl); }, "a", "inner"},
      {"redo", [&] { player.key(0, 'z', kCtrl); }, "a", "iQnner"},
      {"backspaces", [&] { player.key(kKeyBackspace, 8), player.key(kKeyBackspace, 8); }, "a", "nner"},
      {"backspace at the start", [&] { player.key(kKeyBackspace, 8); }, "a", "nner"},
      {"select two, type over",
       [&] {
         player.key(kKeyRight, 29);
         player.key(kKeyRight, 29, kModifierShift);
         player.key(kKeyRight, 29, kModifierShift);
         letter('Z');
       },
       "a", "nZr"},
      {"undo the typing over", [&] { player.key(0, 'z', kCtrl); }, "a", "nner"},
      {"click in the outer cell",
       [&] {
         player.click({24, 50}), letter('O');
       },
       "Oa", "nner"},
      {"back into the nested cell",
       [&] {
         player.click({27, 70}), letter('B');
       },
       "Oa", "Bnner"},
  };
  for (const auto& [step, keys, outer, inner] : steps) {
    SCOPED_TRACE(step);
    keys();
    const std::string shown = page();
    EXPECT_NE(shown.find(fmt::format("<tr><td>{}<br>\n<table border=1>\n<tr><td>{}</td></tr>\n</table>\n</td>"
                                     "<td>x</td></tr>",
                                     outer, inner)),
              std::string::npos)
        << shown;
  }
  TempFolder folder;
  folder.write("page.html", page());
  folder.write("words.py", kWordsOfPage);
  ASSERT_TRUE(folder.run("python3 words.py page.html > words.txt"));
  EXPECT_EQ(folder.read("words.txt"), "Untitled\nOa\nBnner\nx\n");
  folder.write("text.rtf", exported(120));
  ASSERT_TRUE(folder.run("pandoc -f rtf -t html text.rtf -o back.html && python3 words.py back.html > words.txt"));
  EXPECT_EQ(folder.read("words.txt"), "Oa\nBnner\nx\n");
}

// The caret that a click puts in a nested table's cell is drawn there, in the line of its text, and a drag over
// "in" fills the highlight behind those letters and nowhere else. Before, the caret stood at the nested table's
// anchor, left of its box, and the drag selected the whole anchor.
TEST(TextSprites, ShowTheCaretAndTheSelectionInATableNestedInACell) {
  TextInPlay movie(kTableInACell);
  HeadlessPlayer& player = movie.player;
  const auto count = [&](GfxRect box, uint32_t colour) {
    return countPixels(player.engine().window().contents(), box, [&](uint32_t pixel) { return pixel == colour; });
  };
  constexpr uint32_t kHighlight = 0xB4D5FE;
  player.click({29, 70});
  player.tick(2);
  // Right of the "i", 17 pixels high, and no caret at the left of the nested table's box.
  EXPECT_EQ(count({29, 58, 30, 84}, 0), 17);
  EXPECT_EQ(count({20, 58, 26, 84}, 0), 0);
  player.post({.type = EventType::TouchBegan, .point = {27, 70}});
  player.post({.type = EventType::TouchEnded, .point = {40, 70}});
  player.tick(2);
  EXPECT_GT(count({24, 62, 35, 81}, kHighlight), 100);
  EXPECT_EQ(count({37, 62, 160, 81}, kHighlight), 0);
  EXPECT_EQ(count({20, 41, 300, 60}, kHighlight), 0);
}

// Three levels deep, a click in the innermost cell types there, and its backspace and undo work there too.
TEST(TextSprites, EditATableNestedInANestedTable) {
  constexpr uint8_t kCtrl = kModifierControl | kModifierCommand;
  TextInPlay movie(
      "m.html = \"<table border=1><tr><td>a<table border=1><tr><td>b<table border=1><tr><td>deep</td></tr></table>"
      "</td></tr></table></td><td>x</td></tr></table>\"\nm.width = 300\nm.editable = 1",
      kPutTextOrPage);
  HeadlessPlayer& player = movie.player;
  const auto innermost = [&] {
    player.output();
    player.key(kPageKey, 0);
    const std::string page = player.output();
    const size_t from = page.rfind("<tr><td>"), to = page.find("</td>", from);
    return from == std::string::npos || to == std::string::npos ? page : page.substr(from + 8, to - from - 8);
  };
  player.click({34, 90});
  player.key(0, 'Q');
  EXPECT_EQ(innermost(), "dQeep");
  player.key(kKeyBackspace, 8);
  player.key(kKeyBackspace, 8);
  EXPECT_EQ(innermost(), "eep");
  player.key(0, 'z', kCtrl);
  EXPECT_EQ(innermost(), "dQeep");
}

// A movie saved while its sprite is still editing the text holds what was typed, at the top level, in a table's cell
// nested in a cell and in the in-place editor that a right click opens, saved in the turn of the key that typed or in
// that of a later key that types nothing, also once the script has hidden the sprite or from the handler of a link
// clicked in another text, and played again shows it. Before, the member heard of the typing only when the edit ended
// or every 1000 ticks, and of the editor's text only when it closed, so the saved movie held the text as it was before
// the typing; and a save from a link's handler did not reach the edited sprite, since no text sprite heard of events
// while another one's were handled.
TEST(TextSprites, AMovieSavedWhileItsTextIsEditedHoldsWhatWasTyped) {
  constexpr std::string_view kSaveOnSOrRight =
      "on startMovie\n  put member(\"note\").html\nend\n"
      "on keyUp\n  if the key = \"h\" then sprite(1).visible = 0\n"
      "  if the key = \"s\" or the key = \"h\" or the keyCode = 124 then saveMovie(the moviePath & "
      "\"saved.vmov\")\nend\n"
      // The editor takes the keys from the movie: the movie saves ten ticks after the right click that opened it.
      "on rightMouseUp\n  global gSaveAt\n  gSaveAt = the ticks + 10\nend\n"
      "on idle\n  global gSaveAt\n  if gSaveAt > 0 and the ticks >= gSaveAt then\n    gSaveAt = 0\n"
      "    saveMovie(the moviePath & \"saved.vmov\")\n  end if\nend";
  const struct {
    const char* name;
    std::string_view setUp;
    GfxPoint click;
    bool inTheEditor;
    std::pair<uint8_t, uint32_t> savingKey;
    const char* saved;
    // A second text whose link saves the movie, and the click on it that saves in place of the key.
    std::string_view linkSprite = "";
    std::optional<GfxPoint> savingClick = std::nullopt;
  } cases[] = {
      {"top level, saved in the key's turn", kEditableAb, {30, 55}, false, {0, 's'}, ">Qsab<"},
      {"top level, saved by a later arrow", kEditableAb, {30, 55}, false, {kKeyRight, 29}, ">Qab<"},
      {"top level, the sprite hidden before the save", kEditableAb, {30, 55}, false, {0, 'h'}, ">Qhab<"},
      {"nested cell", kTableInACell, {29, 70}, false, {0, 's'}, ">iQsnner<"},
      {"in-place editor", kEditableAb, {30, 55}, true, {0, 's'}, ">abQ<"},
      {"saved by a link of another text",
       R"script(m.text = "ab"
       m.editable = 1
       l = new(#text)
       l.html = "<a href=go>link</a>"
       b = new(#script)
       b.scriptType = #score
       b.scriptText = "on hyperlinkClicked" & RETURN & \
         "saveMovie(the moviePath & " & QUOTE & "saved.vmov" & QUOTE & ")" & RETURN & "end")script",
       {30, 55},
       false,
       {},
       ">Qab<",
       "sprite(2).member = l\nsprite(2).loc = point(20, 200)\nsprite(2).scriptNum = b.number",
       GfxPoint{25, 205}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBundle bundle;
    {
      HeadlessPlayer player(authorTextMovie(bundle, c.setUp, kSaveOnSOrRight, c.linkSprite));
      player.tick(10);
      if (c.inTheEditor) {
        player.post({.type = EventType::RightMouseDown, .point = c.click});
        player.post({.type = EventType::RightMouseUp, .point = c.click});
        ASSERT_NE(player.engine().window().overlay(), nullptr);
      } else {
        player.click(c.click);
      }
      player.tick(2);
      player.key(0, 'Q');
      player.tick(20);
      if (c.savingClick) {
        player.click(*c.savingClick);
      } else {
        player.key(c.savingKey.first, c.savingKey.second);
      }
      player.tick(2);
    }
    std::filesystem::rename(bundle / "saved.vmov", bundle / "a.vmov");
    HeadlessPlayer again(bundle);
    again.tick(2);
    const std::string shown = again.output();
    EXPECT_NE(shown.find(c.saved), std::string::npos) << shown;
  }
}

// A save made while an input method is still composing holds the text as it stands with the composition given up,
// as the text was before it: the composed text is provisional and marked as such. The composition goes on after the
// save, and once committed, the next save holds it, unmarked.
TEST(TextSprites, AMovieSavedWhileAnInputMethodComposesHoldsNoProvisionalText) {
  constexpr std::string_view kSaveLater =
      "on startMovie\n  put member(\"note\").html\nend\n"
      "on keyUp\n  global gSaveAt\n  if the key = \"s\" then\n    saveMovie(the moviePath & \"after.vmov\")\n"
      "  else\n    gSaveAt = the ticks + 10\n  end if\nend\n"
      "on idle\n  global gSaveAt\n  if gSaveAt > 0 and the ticks >= gSaveAt then\n    gSaveAt = 0\n"
      "    saveMovie(the moviePath & \"during.vmov\")\n    put member(\"note\").html\n  end if\nend";
  const struct {
    const char* name;
    std::string_view setUp;
    GfxPoint click;
    const char* composing;
    const char* during;
    const char* after;
  } cases[] = {
      {"top level", kEditableAb, {30, 55}, ">Qkaab<", ">Qab<", ">Q\xE3\x81\x8B\xE3\x82\x93sab<"},
      {"nested cell", kTableInACell, {29, 70}, ">iQkanner<", ">iQnner<", ">iQ\xE3\x81\x8B\xE3\x82\x93snner<"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBundle bundle;
    {
      HeadlessPlayer player(authorTextMovie(bundle, c.setUp, kSaveLater));
      player.tick(10);
      (void)player.output();
      player.click(c.click);
      player.tick(2);
      player.key(0, 'Q');
      player.post({.type = EventType::TextInput, .composing = true, .text = "k"});
      player.post({.type = EventType::TextInput, .composing = true, .text = "ka"});
      player.tick(20);
      // After the save the text still shows the composition, which goes on.
      const std::string composing = player.output();
      EXPECT_NE(composing.find(c.composing), std::string::npos) << composing;
      player.post({.type = EventType::TextInput, .composing = true, .text = "kan"});
      player.post({.type = EventType::TextInput, .text = "\xE3\x81\x8B\xE3\x82\x93"});
      player.tick(2);
      player.key(0, 's');
      player.tick(2);
    }
    for (const auto& [file, shown] : {std::pair{"during.vmov", c.during}, std::pair{"after.vmov", c.after}}) {
      SCOPED_TRACE(file);
      std::filesystem::copy_file(bundle / file, bundle / "a.vmov", std::filesystem::copy_options::overwrite_existing);
      HeadlessPlayer again(bundle);
      again.tick(2);
      const std::string said = again.output();
      EXPECT_NE(said.find(shown), std::string::npos) << said;
    }
  }
}

// A click on a link in a table nested in a cell, two or three levels deep, sends #hyperlinkClicked with the link's
// target and, for its range, the character of the text that anchors the outermost nested table, which is what
// stands for the nested table in the text's own characters; a click on the text's own link beside it still sends
// that link's range, and a click on a nested cell's words that are no link sends nothing. Before, a nested link
// was never told of the click, and nothing was sent.
TEST(TextSprites, AClickOnALinkInANestedTableSendsItsTarget) {
  const struct {
    const char* html;
    GfxPoint click;
    const char* sent;
  } cases[] = {
      {"<table border=1><tr><td>a<table border=1><tr><td><a href=deep>inner</a></td></tr></table></td>"
       "<td><a href=top>x</a></td></tr></table>",
       {29, 70},
       "[\"deep\", [3, 3]]"},
      {"<table border=1><tr><td>a<table border=1><tr><td><a href=deep>inner</a></td></tr></table></td>"
       "<td><a href=top>x</a></td></tr></table>",
       {178, 50},
       "[\"top\", [5, 5]]"},
      {"<table border=1><tr><td>a<table border=1><tr><td>inner</td></tr></table></td><td>x</td></tr></table>",
       {29, 70},
       ""},
      {"<table border=1><tr><td>a<table border=1><tr><td>b<table border=1><tr><td><a href=deepest>deep</a>"
       "</td></tr></table></td></tr></table></td><td>x</td></tr></table>",
       {34, 90},
       "[\"deepest\", [3, 3]]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    TextInPlay movie(fmt::format(R"script(m.html = "{}"
    m.width = 300
    b = new(#script)
    b.scriptType = #score
    b.scriptText = "on hyperlinkClicked me, data, range" & RETURN & "put [data, range]" & RETURN & "end")script",
                                 c.html),
                     "", "sprite(1).scriptNum = b.number");
    movie.player.click(c.click);
    movie.player.tick(3);
    EXPECT_EQ(movie.player.output(), c.sent);
  }
}

}  // namespace

}  // namespace ruvi
