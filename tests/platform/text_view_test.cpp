#include "platform/input/text_view.h"

#include <gtest/gtest.h>

#include "platform/text/text.h"

namespace ruvi {
namespace {

TEST(TextView, EditsWholeCharactersAndShowsItself) {
  Window window({0, 0, 100, 60});
  bool finished = false;
  TextView view(&window, {{10, 10, 90, 50}, *PlatformFont::named("Times", 20)}, "12ü", [&] { finished = true; });
  const auto key = [&](uint8_t code, std::string_view typed = {}, uint8_t modifiers = 0) {
    return view.handleEvent(
        {.type = EventType::KeyDown, .modifiers = modifiers, .keyCode = code, .character = txt_PackChar(typed)});
  };
  // The changes made, one after another, lead from the text given to the text shown, without what is composed.
  const auto replayed = [&] {
    std::string text = "12ü";
    for (const TextEdit& edit : view.edits()) text.replace(edit.start, edit.removed, edit.inserted);
    return text;
  };

  key(kKeyBackspace);
  EXPECT_EQ(window.contents().at(30, 11), 0xFF000000) << "the caret";
  key(kKeyLeft, {}, kModifierShift);
  EXPECT_EQ(window.contents().at(25, 11), 0xFFB4D5FE) << "the selection";
  key(0, "é");
  view.handleEvent({.type = EventType::TextInput, .composing = true, .text = "ab"});
  EXPECT_EQ(view.text(), "1é");
  EXPECT_EQ(replayed(), "1é");
  view.handleEvent({.type = EventType::TextInput, .text = "c"});
  view.handleEvent({.type = EventType::TouchBegan, .point = {19, 15}});
  key(kKeyReturn, "\r");
  EXPECT_EQ(view.text(), "1\réc");
  EXPECT_EQ(replayed(), "1\réc");

  EXPECT_FALSE(key(kKeyTab, "\t") || finished);
  EXPECT_FALSE(view.handleEvent({.type = EventType::TouchBegan, .point = {2, 2}}));
  EXPECT_TRUE(finished);
}

// Centred and right-aligned lines draw, take the caret and answer a press where they stand.
TEST(TextView, PlacesEachLineByItsAlignment) {
  using Alignment = TextView::Look::Alignment;
  const PlatformFont font = *PlatformFont::named("Times", 20);
  const int width = static_cast<int>(*font.width("ab"));
  for (const auto& [alignment, left] :
       {std::pair{Alignment::Center, 10 + (80 - width) / 2}, {Alignment::Right, 90 - width}}) {
    Window window({0, 0, 100, 60});
    TextView view(&window, {{10, 10, 90, 50}, font, 0, 0xFFFFFF, alignment}, "ab", nullptr);
    const Frame frame = window.contents();
    int inkLeft = 100;
    for (int y = 10; y < 50; ++y)
      for (int x = 10; x < 90; ++x)
        if ((frame.at(x, y) & 0xFF) < 0x80) inkLeft = std::min(inkLeft, x);
    EXPECT_NEAR(inkLeft, left, 3);
    view.handleEvent({.type = EventType::TouchBegan, .point = {left + 1, 20}});
    view.handleEvent({.type = EventType::KeyDown, .keyCode = 0, .character = 'x'});
    EXPECT_EQ(view.text(), "xab");
  }
}

// The second press of a double click selects the word under it, or the space or punctuation alone, and keeps it
// while the pointer moves on and lifts; what is typed then replaces it. The character under the pointer counts, not
// the caret place nearest it, and past the end of a line its last word; an empty line selects nothing.
TEST(TextView, ADoubleClickSelectsTheWordUnderIt) {
  const PlatformFont font = *PlatformFont::named("Times", 20);
  const int line = static_cast<int>(font.metrics().ascent + font.metrics().descent);
  const std::string text = "ab, cé";
  const auto at = [&](size_t bytes) { return 11 + static_cast<int>(*font.width(text.substr(0, bytes))); };
  struct Case {
    std::string text;
    GfxPoint point;
    std::string typed;
  };
  for (const auto& [before, point, typed] :
       std::initializer_list<Case>{{text, {at(1), 20}, "X, cé"},
                                   {text, {at(2), 20}, "abX cé"},
                                   {text, {at(3), 20}, "ab,Xcé"},
                                   {text, {at(5), 20}, "ab, X"},
                                   {text, {85, 20}, "ab, X"},
                                   {text, {at(2) - 2, 20}, "X, cé"},
                                   {text, {at(4) - 1, 20}, "ab,Xcé"},
                                   {"ab\rcd", {85, 20}, "X\rcd"},
                                   {"ab\r\rcd", {85, 10 + line * 3 / 2}, "ab\rX\rcd"}}) {
    Window window({0, 0, 100, 100});
    TextView view(&window, {{10, 10, 90, 90}, font}, before, nullptr);
    view.handleEvent({.type = EventType::TouchBegan, .point = point});
    view.handleEvent({.type = EventType::TouchEnded, .point = point});
    view.handleEvent({.type = EventType::TouchBegan, .point = point, .doubleClick = true});
    view.handleEvent({.type = EventType::TouchMoved, .point = {12, 20}});
    EXPECT_TRUE(view.handleEvent({.type = EventType::TouchEnded, .point = {12, 20}}));
    view.handleEvent({.type = EventType::KeyDown, .keyCode = 0, .character = 'X'});
    EXPECT_EQ(view.text(), typed) << point.x << "," << point.y;
  }
}

// A right press outside the box ends the editing, and so does a quick second one, which comes as a double click;
// inside the box neither does.
TEST(TextView, ARightPressOutsideEndsTheEditing) {
  for (const EventType type : {EventType::RightMouseDown, EventType::RightDoubleClick}) {
    for (const auto& [point, ends] : {std::pair{GfxPoint{20, 20}, false}, {GfxPoint{95, 70}, true}}) {
      Window window({0, 0, 100, 80});
      bool finished = false;
      TextView view(&window, {{10, 10, 90, 50}, *PlatformFont::named("Times", 20)}, "ab", [&] { finished = true; });
      view.handleEvent({.type = type, .point = point});
      EXPECT_EQ(finished, ends) << static_cast<int>(type) << " at " << point.x;
    }
  }
}

}  // namespace
}  // namespace ruvi
