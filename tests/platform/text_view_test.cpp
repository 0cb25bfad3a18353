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

  key(kKeyBackspace);
  EXPECT_EQ(window.contents().at(30, 11), 0xFF000000) << "the caret";
  key(kKeyLeft, {}, kModifierShift);
  EXPECT_EQ(window.contents().at(25, 11), 0xFFB4D5FE) << "the selection";
  key(0, "é");
  view.handleEvent({.type = EventType::TextInput, .composing = true, .text = "ab"});
  EXPECT_EQ(view.text(), "1é");
  view.handleEvent({.type = EventType::TextInput, .text = "c"});
  view.handleEvent({.type = EventType::TouchBegan, .point = {19, 15}});
  key(kKeyReturn, "\r");
  EXPECT_EQ(view.text(), "1\réc");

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
// while the pointer moves on and lifts; what is typed then replaces it.
TEST(TextView, ADoubleClickSelectsTheWordUnderIt) {
  const PlatformFont font = *PlatformFont::named("Times", 20);
  const std::string text = "ab, cé";
  const auto at = [&](size_t bytes) { return 11 + static_cast<int>(*font.width(text.substr(0, bytes))); };
  for (const auto& [x, typed] :
       {std::pair{at(1), "X, cé"}, {at(2), "abX cé"}, {at(3), "ab,Xcé"}, {at(5), "ab, X"}, {85, "ab, X"}}) {
    Window window({0, 0, 100, 60});
    TextView view(&window, {{10, 10, 90, 50}, font}, text, nullptr);
    view.handleEvent({.type = EventType::TouchBegan, .point = {x, 20}});
    view.handleEvent({.type = EventType::TouchEnded, .point = {x, 20}});
    view.handleEvent({.type = EventType::TouchBegan, .point = {x, 20}, .doubleClick = true});
    view.handleEvent({.type = EventType::TouchMoved, .point = {12, 20}});
    EXPECT_TRUE(view.handleEvent({.type = EventType::TouchEnded, .point = {12, 20}}));
    view.handleEvent({.type = EventType::KeyDown, .keyCode = 0, .character = 'X'});
    EXPECT_EQ(view.text(), typed) << x;
  }
}

}  // namespace
}  // namespace ruvi
