// What the handlers of a world's events hear, in a playing movie: a millisecond timer its firing's times, a press
// and a release on the sprite the event and where, and an event of a script's own name that name.
#include <gtest/gtest.h>

#include <string>

#include "platform/input/event_record.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

// The sprite shows its world at (100, 100) to (300, 250). A timer fires three times 100 ms apart from the start;
// each handler puts what it heard after the target.
TEST(EventHandlers, HandlersHearWhatTheirEventTells) {
  TestBundle bundle;
  EXPECT_EQ(authorWorldBehaviour(bundle,
                                 "on beginSprite me\n"
                                 "  w = sprite(1).member\n"
                                 "  w.registerForEvent(#timeMS, #heard, me, 0, 100, 3)\n"
                                 "  w.registerForEvent(#mouseDown, #heard, me)\n"
                                 "  w.registerForEvent(#mouseUp, #heard, me)\n"
                                 "  w.registerForEvent(#lookUp, #heard, me)\n"
                                 "end\n"
                                 "on heard me, a, b, c, d, e\n"
                                 "  put [a, b, c, d, e]\n"
                                 "end\n"
                                 "on exitFrame me\n"
                                 "  global frames\n"
                                 "  frames = frames + 1\n"
                                 "  if frames = 12 then sprite(1).member.sendEvent(#lookUp)\n"
                                 "  go the frame\n"
                                 "end\n"),
            "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(60));
  // A timer's handler hears 0, the time since its last firing, the time it has run, its whole span and when it
  // was due.
  EXPECT_EQ(player.output(),
            "[0, 0, 0, 200, 0]\n"
            "[0, 100, 100, 200, 100]\n"
            "[0, 100, 200, 200, 200]\n"
            "[#lookUp, VOID, VOID, VOID, VOID]");
  player.click({130, 140});
  EXPECT_EQ(player.output(),
            "[\"#mouseDown\", 30, 40, VOID, VOID]\n"
            "[\"#mouseUp\", 30, 40, VOID, VOID]");
  // The second press of a double click is a press as well.
  player.post({.type = EventType::TouchBegan, .point = {130, 140}, .doubleClick = true});
  player.post({.type = EventType::TouchEnded, .point = {130, 140}});
  EXPECT_EQ(player.output(),
            "[\"#mouseDown\", 30, 40, VOID, VOID]\n"
            "[\"#mouseUp\", 30, 40, VOID, VOID]");
}

// A node takes no handlers of the mouse or keys: registering one fails and says where such a handler goes, and the
// member's own registration of the mouse, which the test above hears, is the one it names.
TEST(EventHandlers, ANodeRefusesMouseAndKeyHandlersAndSaysWhy) {
  const struct {
    const char* event;
    const char* why;
  } cases[] = {
      {"mouseDown", "the 3D member's registerForEvent registers one for its world"},
      {"rightMouseUp", "the 3D member's registerForEvent registers one for its world"},
      {"keyUp", "keys reach the movie's own handlers"},
      {"mousePick", "no handler can be registered for it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(authored(std::string("m = new(#quellarin3d)\nput m.newGroup(\"g\").registerScript(#") + c.event +
                       ", #heard, 0)"),
              "error 113");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  std::string("Script error 113: The group \"g\" takes no #") + c.event + " handler: " + c.why),
              std::string::npos);
  }
}

// A millisecond timer of period 0 that repeats without end is refused, the member's and a node's alike, and the error
// says which figure is wrong; with a number of repetitions it is taken. Before, the error named the message, as
// "This value is not allowed here: #registerForEvent".
TEST(EventHandlers, AMillisecondTimerOfPeriodZeroWithoutEndIsRefusedAndSaysWhy) {
  for (const char* registration : {"m.registerForEvent(#timeMS, #heard, 0, 10, 0, 0)",
                                   "m.newGroup(\"h\").registerScript(#timeMS, #heard, 0, 10, 0, 0)"}) {
    SCOPED_TRACE(registration);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(authored(std::string("m = new(#quellarin3d)\nput m.newGroup(\"g\").registerScript(#timeMS, #heard, 0, "
                                   "10, 0, 3)\nput ") +
                       registration),
              "1\nerror 61");
    EXPECT_NE(
        ::testing::internal::GetCapturedStderr().find(
            "Script error 61: A #timeMS handler of period 0 must be given a number of repetitions: without one it "
            "would fire without end"),
        std::string::npos);
  }
}

}  // namespace
}  // namespace ruvi
