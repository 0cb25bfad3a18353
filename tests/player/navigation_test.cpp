#include <fmt/core.h>
#include <gtest/gtest.h>

#include <regex>

#include "platform/engine/player_instance.h"
#include "player/playback/movie_switching.h"
#include "support/headless_player.h"
#include "support/movie_builder.h"
#include "support/movie_in_sprite.h"

namespace ruvi {
namespace {

// Ten frames, with markers on the third, sixth and ninth, a shape in channel 1 from frame `first` to `last` with the
// behaviour `behaviour` where there is one, and the movie script `script`.
void authorMovieWithBehaviour(TestBundle& bundle, const std::string& name, int first, int last,
                              const std::string& behaviour, const std::string& script) {
  ASSERT_EQ(bundle.author(name, R"(shape = new(#shape)
if kBehaviour <> "" then
  b = new(#script)
  b.scriptType = #score
  b.scriptText = kBehaviour
end if
beginRecording
repeat with i = 1 to 10
  sprite(1).member = member(0)
  if i >= integer(kFirst) and i <= integer(kLast) then
    sprite(1).member = shape
    if kBehaviour <> "" then sprite(1).scriptNum = b.number
  end if
  if i mod 3 = 0 then the frameLabel = "at" & i
  updateFrame
end repeat
endRecording
m = new(#script)
m.scriptType = #movie
m.scriptText = kScript)",
                          {{"kBehaviour", behaviour},
                           {"kScript", script},
                           {"kFirst", std::to_string(first)},
                           {"kLast", std::to_string(last)}}),
            "");
}

// Ten frames, with markers on the third, sixth and ninth, a shape in channel 1 throughout, and one movie script.
void authorMovie(TestBundle& bundle, const std::string& name, const std::string& script) {
  authorMovieWithBehaviour(bundle, name, 1, 10, "", script);
}

std::string played(const std::string& script, int ticks, const std::string& otherScript = "") {
  TestBundle bundle;
  authorMovie(bundle, "a.vmov", script);
  if (!otherScript.empty()) authorMovie(bundle, "b.vmov", otherScript);
  HeadlessPlayer player(bundle);
  player.tick(ticks);
  return player.output();
}

// `script` as the movie script of a movie that plays in a sprite of a movie looping on one frame, or in each of
// `sprites` sprites.
std::string playedInASprite(const std::string& script, int ticks, int sprites = 1) {
  TestBundle bundle;
  authorMovie(bundle, "b.vmov", script);
  EXPECT_EQ(authorMovieInASprite(bundle, "", {}, sprites), "");
  HeadlessPlayer player(bundle);
  player.tick(ticks);
  return player.output();
}

// Handlers of a movie script that put each frame's prepareFrame and enterFrame, as #p and #e with the frame.
constexpr std::string_view kPutPrepareAndEnterFrame =
    "on prepareFrame\n  put #p, the frame\nend\non enterFrame\n  put #e, the frame\nend\n";

// Plays the movie script `script`, `filling` standing in its {}, for `ticks` ticks on the stage and in a sprite, and
// expects each to put `heard`.
void expectHeardOnTheStageAndInASprite(std::string_view script, std::string_view filling, const std::string& heard,
                                       int ticks) {
  const std::string movieScript = fmt::format(fmt::runtime(script), filling);
  EXPECT_EQ(played(movieScript, ticks), heard) << filling;
  EXPECT_EQ(playedInASprite(movieScript, ticks), heard) << "in a sprite\n" << filling;
}

TEST(Navigation, GoesToFramesLabelsAndMarkers) {
  EXPECT_EQ(played(R"(on startMovie
  go 4
  put marker(0), marker(1), marker(-5), label("AT9"), label("none"), the markerList
  repeat with target in ["at6", #next, #next, #previous, 7.9, #loop]
    go target
    put the frame
  end repeat
end)",
                   0),
            "3 6 3 9 0 [3: \"at3\", 6: \"at6\", 9: \"at9\"]\n6\n9\n9\n6\n7\n6");
}

TEST(Navigation, ALoopingFrameKeepsItsEventsAndItsTempo) {
  const std::string output = played(R"(global gLog
on prepareFrame
  put "p" after gLog
end
on enterFrame
  put "e" after gLog
end
on exitFrame
  put "x" after gLog
  if gLog.length = 9 then put gLog, the frame, the ticks >= 5
  go the frame
end)",
                                    12);
  EXPECT_EQ(output, "\"pexpexpex\" 1 1");
}

// Ten frames at the default tempo but for frame 6, labelled "at6", which lasts half a second. Sprite 1's behaviour
// puts each frame event with the frame and the milliseconds; sprite 2's behaviour and the frame script are `first`
// and `second`, each in Ormel or, when it begins with "//", JavaScript.
std::string playedWithTwoGos(const std::string& first, const std::string& second, int ticks) {
  TestBundle bundle;
  EXPECT_EQ(bundle.author("a.vmov", scoreScriptsOf("kLog, kFirst, kSecond") + R"(
    shape = new(#shape)
    beginRecording
    repeat with i = 1 to 10
      _movie.frameTempo = 30
      if i = 6 then
        _movie.frameTempo = 2
        the frameLabel = "at6"
      end if
      set the frameScript to 3
      repeat with c = 1 to 2
        sprite(c).member = shape
        sprite(c).scriptNum = c
      end repeat
      updateFrame
    end repeat
    endRecording)",
                          {{"kLog",
                            "on prepareFrame me\nput #p, the frame, the milliseconds\nend\n"
                            "on enterFrame me\nput #e, the frame, the milliseconds\nend\n"
                            "on exitFrame me\nput #x, the frame, the milliseconds\nend"},
                           {"kFirst", first},
                           {"kSecond", second}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(ticks);
  return player.output();
}

// Each go of one exitFrame enters its frame whole: the frame hears its prepareFrame and then its enterFrame, and
// keeps the tempo from the moment that the frame left ended, the frame 6 that the second go reaches its half second.
// Frames of 33 and 34 ms on turns of 16.7 ms: frame 2 ends at 67, seen on the turn at 83; each time it is entered
// twice it reads 34 ms, from the end before (101, 135, 169: the turns at 116, 150, 183), and entered a third time by
// an updateStage between the gos, 33 and 34 in turn (100, 134, 167, 201: the turns at 100, 150, 183, 216). Before,
// the second go entered the frame without its prepareFrame and with the time of the frame that the first go reached,
// so frame 6 lasted 50 ms; and after an updateStage the second go timed its frame from the turn that saw its end.
TEST(Navigation, EachGoOfOneExitFrameEntersItsFrameWhole) {
  std::string looping = "#p 1 0\n#e 1 16\n#x 1 33\n#p 2 33\n#e 2 33\n";
  for (const int at : {83, 116, 150}) looping += fmt::format("#x 2 {0}\n#p 2 {0}\n#e 2 {0}\n#p 2 {0}\n#e 2 {0}\n", at);
  looping += "#x 2 183";
  // An updateStage between the gos enters the frame again, with its prepareFrame.
  std::string updated = "#p 1 0\n#e 1 16\n#x 1 33\n#p 2 33\n#e 2 33\n";
  for (const int at : {83, 100, 150, 183}) {
    updated += fmt::format("#x 2 {0}\n#p 2 {0}\n#e 2 {0}\n#p 2 {0}\n#p 2 {0}\n#e 2 {0}\n", at);
  }
  updated += "#x 2 216";
  const std::string onward =
      "#p 1 0\n#e 1 16\n#x 1 33\n#p 4 33\n#e 4 33\n#p 6 33\n#e 6 33\n#x 6 533\n#p 7 533\n#e 7 533";
  struct Case {
    std::string first, second, heard;
  };
  const Case cases[] = {
      {"on exitFrame me\nif the frame > 1 then go the frame\nend",
       "on exitFrame\nif the frame > 1 then go the frame\nend", looping},
      {"//\nfunction exitFrame(me) { if (_movie.frame > 1) _movie.go(_movie.frame); }",
       "//\nfunction exitFrame() { if (_movie.frame > 1) _movie.go(_movie.frame); }", looping},
      {"on exitFrame me\nif the frame = 1 then go 4\nend", "on exitFrame\nif the frame = 4 then go 6\nend", onward},
      {"on exitFrame me\nif the frame > 1 then\ngo the frame\nupdateStage\nend if\nend",
       "on exitFrame\nif the frame > 1 then go the frame\nend", updated},
      {"//\nfunction exitFrame(me) { if (_movie.frame == 1) _movie.go(4); }",
       "//\nfunction exitFrame() { if (_movie.frame == 4) _movie.go(\"at6\"); }", onward},
      {"on exitFrame me\nif the frame = 1 then go 4\nend", "on exitFrame\nif the frame = 4 then go \"at6\"\nend",
       onward},
  };
  for (const auto& [first, second, heard] : cases) {
    const std::string output = playedWithTwoGos(first, second, heard == onward ? 33 : 14);
    EXPECT_EQ(output.substr(0, heard.size()), heard) << first << "\n" << second << "\n" << output;
  }
}

TEST(Navigation, PlayDoneResumesTheHandlerAndReturns) {
  EXPECT_EQ(played(R"(on exitFrame
  put the frame
  case the frame of
    1:
      play frame "at6"
      put "back"
    7: play done
    2: halt
  end case
end)",
                   30),
            "1\n6\n7\n\"back\"\n2");
}

// A `play done` heard as the played frame begins, in its prepareFrame or enterFrame, from a handler that a message
// sent by sendAllSprites reached, or in the prepareFrame followed by a go from the enterFrame, resumes the handler
// that played, once the handlers above it have ended: it goes on before the return is made, or reads the frame that
// the go reached. Before, the handler was lost, and only the return was made.
TEST(Navigation, PlayDoneHeardAsThePlayedFrameRunsResumesTheHandler) {
  const std::string playing = R"(global gDone
on exitFrame
  put the frame
  if the frame = 1 then
    play frame "at6"
    put "back" && the frame
  end if
  if the frame = 3 or the frame = 10 then halt
)";
  struct Case {
    std::string handlers, expected;
  };
  std::vector<Case> cases;
  for (const std::string event : {"prepareFrame", "enterFrame"}) {
    cases.push_back({fmt::format(R"(end
on {0}
  if the frame = 6 and not gDone then
    gDone = 1
    put "{0}"
    play done
    put "not here"
  end if
end)",
                                 event),
                     fmt::format("1\n\"{}\"\n\"back 6\"\n2\n3", event)});
  }
  for (Case& row : std::vector<Case>{
           {R"(  if the frame = 7 and not gDone then
    gDone = 1
    sendAllSprites(#finish)
    put "goes on"
  end if
end
on finish
  play done
  put "not here"
end)",
            "1\n6\n7\n\"goes on\"\n\"back 7\"\n2\n3"},
           {R"(end
on prepareFrame
  if the frame = 6 then
    sendAllSprites(#finish)
    put "goes on"
  end if
end
on finish
  play done
end)",
            "1\n\"goes on\"\n\"back 6\"\n2\n3"},
           {R"(end
on prepareFrame
  if the frame = 6 and not gDone then
    gDone = 1
    play done
  end if
end
on enterFrame
  if the frame = 6 then go 9
end)",
            "1\n\"back 9\"\n9\n10"},
       }) {
    cases.push_back(std::move(row));
  }
  for (const auto& [handlers, expected] : cases) {
    EXPECT_EQ(played(playing + handlers, 30), expected) << handlers;
  }
}

// A handler that plays while the frame it played is still being entered waits for its own `play done`, and the one
// that played first waits behind it: both come back, the newer first, and the playhead returns where the first play
// was asked from. Before, the second `play done` took the place of the first, whose handler never came back.
TEST(Navigation, TwoHandlersWaitingToBeResumedBothComeBack) {
  EXPECT_EQ(played(R"(on prepareFrame
  if the frame = 6 then
    put "done in 6"
    play done
  end if
end
on enterFrame
  case the frame of
    6:
      play frame 4
      put "back in 6's enterFrame", the frame
    4: play done
  end case
end
on exitFrame
  put the frame
  if the frame = 1 then
    play frame "at6"
    put "back in 1's exitFrame", the frame
  end if
  if the frame = 3 then halt
end)",
                   30),
            "1\n\"done in 6\"\n\"back in 6's enterFrame\" 4\n\"back in 1's exitFrame\" 4\n2\n3");
}

// Plays three deep, each from the enterFrame of the frame that the one before is entering, then a `play done` in each
// frame that comes: the newest handler comes back, and so does the first. The middle one, which played while the first
// play was still entering its frame, has ended with that play and is not resumed, but the playhead returns to its
// frame. Before, the return to that frame also ended the first handler, which never came back.
TEST(Navigation, AHandlerThatPlayedComesBackWhenOneThatPlayedAfterItHasEnded) {
  EXPECT_EQ(played(R"(global gSeen
on enterFrame
  if gSeen.getPos(the frame) then exit
  gSeen.add(the frame)
  case the frame of
    1:
      play frame "at3"
      put "back in 1", the frame
    3:
      play frame "at6"
      put "back in 3", the frame
    6:
      play frame "at9"
      put "back in 6", the frame
    9, 7, 4: play done
  end case
end
on startMovie
  gSeen = []
end
on exitFrame
  put the frame
  if the frame = 2 then halt
end)",
                   40),
            "\"back in 6\" 9\n6\n3\n\"back in 1\" 4\n1\n2");
}

// At the end of the score the newest return point is taken: one that a play from a beginSprite left, which keeps no
// handler, sends the playhead back to its frame, and the handler of the play made before it waits for its own return.
// Before, that end of the score resumed the earlier handler at once, which then went back with the later play's return.
TEST(Navigation, TheEndOfTheScoreReturnsToEachPlayInTurn) {
  TestBundle bundle;
  authorMovieWithBehaviour(bundle, "a.vmov", 7, 7, R"(global gBegun
on beginSprite me
  if gBegun then exit
  gBegun = 1
  play frame "at9"
end)",
                           R"(global gPlayed
on enterFrame
  put the frame
  if the frame = 3 and gPlayed then halt
end
on exitFrame
  if the frame = 1 and not gPlayed then
    gPlayed = 1
    play frame "at6"
    put "back in 1", the frame
  end if
end)");
  HeadlessPlayer player(bundle);
  player.tick(40);
  EXPECT_EQ(player.output(), "1\n6\n7\n9\n10\n7\n8\n9\n10\n\"back in 1\" 10\n2\n3");
}

// The done form returns once for each play; with nothing left to return to, it neither stops the handler nor moves
// the playhead.
TEST(Navigation, PlayDoneWithNothingToReturnToDoesNothing) {
  EXPECT_EQ(played(R"(on exitFrame
  put the frame
  case the frame of
    2:
      play frame 5
      put "back"
    5: play done
    3:
      play done
      put "on"
    4: halt
  end case
end)",
                   30),
            "1\n2\n5\n\"back\"\n3\n\"on\"\n4");
}

// A movie script whose frames print their numbers, the second running `go` and then saying "after", and whose
// exitFrame ends with the lines `then`; its alertHook prints the alert's kind and answers `answer`, and its
// startMovie runs `startMovie`.
std::string goneFromFrameTwo(std::string_view startMovie, int answer, std::string_view go, std::string_view then) {
  return fmt::format(R"(on startMovie
  {}
end
on alertHook me, title, message, kind
  put kind
  return {}
end
on exitFrame
  put the frame
  if the frame = 2 then
    {}
    put "after", the frame
  end if
{}
end)",
                     startMovie, answer, go, then);
}

// A play of a movie that is not there goes nowhere, as a go does: its handler goes on at once and leaves no return
// point, so a later `play done` finds none. The same when an alertHook takes the alert, and in a movie that plays in a
// sprite, which goes to no other movie. Before, the handler stayed suspended with its return point, and the next
// `play done`, wherever it came, ran its last line and went back to the frame after the one that had played.
TEST(Navigation, APlayThatGoesNowhereLeavesNoWayBack) {
  struct Case {
    std::string startMovie, play, heard;
    bool inASprite = false;
  };
  const Case cases[] = {
      {"", "play movie \"none\"", "error\n"},
      {"", "play frame \"at3\" of movie \"none\"", "error\n"},
      {"the alertHook = script(2)", "play movie \"none\"", "#movie\n"},
      {"the alertHook = script(2)", "play frame \"at3\" of movie \"none\"", "#movie\n"},
      {"", "play movie \"a\"", "", true},
  };
  for (const auto& [startMovie, play, heard, inASprite] : cases) {
    const std::string script = goneFromFrameTwo(startMovie, 1, play, R"(  if the frame = 4 then
    play done
    put "on", the frame
  end if
  if the frame = 5 then halt)");
    const std::string output = inASprite ? playedInASprite(script, 40) : played(script, 40);
    EXPECT_EQ(std::regex_replace(output, std::regex("error \\d+"), "error"),
              "1\n2\n" + heard + "\"after\" 2\n3\n4\n\"on\" 4\n5")
        << (inASprite ? "in a sprite\n" : "") << startMovie << "\n"
        << play;
  }
  // A handler that `play done` resumed still goes back where it was played from once it ends.
  EXPECT_EQ(std::regex_replace(played(R"(on exitFrame
  put the frame
  case the frame of
    1:
      play frame "at6"
      play movie "none"
      put "still", the frame
    7: play done
    3: halt
  end case
end)",
                                      40),
                               std::regex("error \\d+"), "error"),
            "1\n6\n7\nerror\n\"still\" 7\n2\n3");
}

// The oldest return point goes with the handlers that it kept, and the 31 newer points come back. A play made from a
// handler that the exitFrame calls comes back to that handler and then to the exitFrame. Before, dropping the oldest
// point dropped the callers of the next oldest point's handler too, so its exitFrame never came back.
TEST(Navigation, AFullPlayStackDropsItsOldestReturnPoints) {
  const char* const playing = R"(global n
on helper k
  play frame "at3"
  put "helper", k
end
on exitFrame
  n = n + 1
  k = n
  if n <= 40 then
    {}
    put k
  else if n < 80 then
    play done
  else
    halt
  end if
end)";
  for (const bool throughHelper : {false, true}) {
    std::string expected;
    for (int k = 40; k >= 10; --k) {
      if (throughHelper) expected += fmt::format("\"helper\" {}\n", k);
      expected += std::to_string(k) + (k > 10 ? "\n" : "");
    }
    const std::string script = fmt::format(fmt::runtime(playing), throughHelper ? "helper(k)" : "play frame \"at3\"");
    EXPECT_EQ(played(script, 400), expected) << script;
  }
}

TEST(Navigation, PlaysAnotherMovieAndComesBack) {
  const char* const other = R"(on startMovie
  put the movie, the frame
end
on exitFrame
  put the frame
end)";
  for (const std::string preload : {"", "preloadMovie \"b\"\n"}) {
    EXPECT_EQ(played("on exitFrame\nif the frame = 2 then\nput the movie\nhalt\nend if\n" + preload +
                         "play frame \"at9\" of movie \"b\"\nend\non stopMovie\nput #stop\nend",
                     40, other),
              "#stop\n\"b.vmov\" 9\n9\n10\n\"a.vmov\"\n#stop")
        << preload;
  }
}

// A movie that a go from a frame's prepareFrame or enterFrame reaches hears its first enterFrame once, however the
// frame was reached (the advance, a go from enterFrame or from exitFrame), preloaded or not. Before, the go that
// entered the frame sent the new movie's enterFrame again once the switch had sent it, and the environment of the
// movie left sent it for a preloaded one, whose own environment sent it too.
TEST(Navigation, AMovieThatAFrameGoesToHearsItsFirstEnterFrameOnce) {
  const char* const other = R"(on enterFrame
  put "enter", the frame
end
on exitFrame
  if the frame = 2 then halt
end)";
  const std::string fromPrepareFrame = "on prepareFrame\n  if the frame = 4 then\n{}\n    put #after\n  end if\nend\n";
  const std::string reaches[] = {
      fromPrepareFrame,
      fromPrepareFrame + "on enterFrame\n  if the frame = 1 then go 4\nend",
      fromPrepareFrame + "on exitFrame\n  if the frame = 1 then go 4\nend",
      "on enterFrame\n  if the frame = 1 then go 4\n  else if the frame = 4 then\n{}\n    put #after\n  end if\nend",
  };
  for (const std::string& reach : reaches) {
    for (const char* leave : {"go to movie \"b\"", "preloadMovie \"b\"\ngo to movie \"b\""}) {
      const std::string script = fmt::format(fmt::runtime(reach), leave);
      std::string output = played(script, 20, other);
      const size_t after = output.find("#after\n");
      ASSERT_NE(after, std::string::npos) << script << "\n" << output;
      EXPECT_EQ(output.erase(after, 7), "\"enter\" 1\n\"enter\" 2") << script;
    }
  }
}

// A frame that a go from a frame's prepareFrame lands on hears its enterFrame once, however the frame that goes was
// reached: by the advance, by a go from enterFrame or exitFrame, from a click or from a timeout; also when the go
// stays on that frame. Before, the go that entered the frame sent enterFrame once more after the go from its
// prepareFrame had sent the new frame's, so that frame heard it twice.
TEST(Navigation, AFrameThatAPrepareFrameGoesToHearsItsEnterFrameOnce) {
  const char* const script = R"(global gLeft
on prepareFrame
  if the frame = 4 and voidP(gLeft) then
    gLeft = 1
    {}
  end if
end
on enterFrame
  if the frame >= 4 then put "enter", the frame
  {}
end
on exitFrame
  {}
  if the frame = 8 then halt
end
)";
  constexpr std::string_view kLoopOnTwo = "if the frame = 2 then go the frame";
  const struct {
    std::string_view enterFrame, exitFrame, more;
    bool clicked;
  } reaches[] = {
      {"", "", "", false},
      {"if the frame = 1 then go 4", "", "", false},
      {"", "if the frame = 1 then go 4", "", false},
      {"", kLoopOnTwo, "", true},
      {"", kLoopOnTwo,
       "on startMovie\n  timeout().new(\"t\", 50, #fire)\nend\non fire\n  timeout(\"t\").forget()\n  go 4\nend", false},
  };
  const std::pair<const char*, const char*> leaves[] = {
      {"go 7", "\"enter\" 7\n\"enter\" 8"},
      {"go 4", "\"enter\" 4\n\"enter\" 5\n\"enter\" 6\n\"enter\" 7\n\"enter\" 8"},
  };
  for (const auto& [leave, heard] : leaves) {
    for (const auto& reach : reaches) {
      const std::string movieScript =
          fmt::format(fmt::runtime(script), leave, reach.enterFrame, reach.exitFrame) + std::string(reach.more);
      TestBundle bundle;
      ScriptTexts scripts{{"kMovie", movieScript}};
      if (reach.clicked) scripts.emplace("kSprite", "on mouseUp\n  go 4\nend");
      ASSERT_EQ(authorSpriteMovie(bundle, "a.vmov", scripts, 10), "");
      HeadlessPlayer player(bundle);
      player.tick(6);
      if (reach.clicked) player.click({30, 30});
      player.tick(30);
      EXPECT_EQ(player.output(), heard) << movieScript;
    }
  }
}

// A movie playing in a sprite hears the enterFrame of the frame that its prepareFrame goes to once, as on the stage,
// whether the go leaves the frame or stays on it. Before, the sprite's step sent enterFrame again after the go had.
TEST(Navigation, AFrameThatAPrepareFrameGoesToInASpriteHearsItsEnterFrameOnce) {
  const char* const script = R"(global gSeen
on prepareFrame
  if voidP(gSeen) then gSeen = []
  if getPos(gSeen, the frame) > 0 then exit
  gSeen.add(the frame)
  if the frame = 4 then {}
end
on enterFrame
  if the frame >= 4 then put "enter", the frame
end
on exitFrame
  if the frame = 9 then halt
end)";
  const std::pair<const char*, const char*> cases[] = {
      {"go 7", "\"enter\" 7\n\"enter\" 8\n\"enter\" 9"},
      {"go next", "\"enter\" 6\n\"enter\" 7\n\"enter\" 8\n\"enter\" 9"},
      {"go 4", "\"enter\" 4\n\"enter\" 5\n\"enter\" 6\n\"enter\" 7\n\"enter\" 8\n\"enter\" 9"},
  };
  for (const auto& [go, heard] : cases) expectHeardOnTheStageAndInASprite(script, go, heard, 30);
}

// A frame that a go from exitFrame reaches hears its prepareFrame and then its enterFrame in a movie playing in a
// sprite, as on the stage, and so does each frame of two gos in one exitFrame. Before, in a sprite, such a frame heard
// its enterFrame alone.
TEST(Navigation, AFrameThatAGoReachesInASpriteHearsItsPrepareFrame) {
  const std::string script = std::string(kPutPrepareAndEnterFrame) + R"(on exitFrame
  put #x, the frame
  if the frame = 2 then {}
  if the frame = 7 then
    go 8
    go 9
  end if
  if the frame = 10 then halt
end)";
  const std::string heard =
      "#p 1\n#e 1\n#x 1\n#p 2\n#e 2\n#x 2\n#p 5\n#e 5\n#x 5\n#p 6\n#e 6\n#x 6\n#p 7\n#e 7\n#x 7\n"
      "#p 8\n#e 8\n#p 9\n#e 9\n#x 9\n#p 10\n#e 10\n#x 10";
  for (const char* go : {"go 5", "go to frame 5", "_movie.go(5)", "go marker(1) + 2"})
    expectHeardOnTheStageAndInASprite(script, go, heard, 40);
}

// An exitFrame that fails keeps its frame, which plays again whole in a movie playing in a sprite, as on the stage:
// prepareFrame, enterFrame and exitFrame, each time it fails. A go before the failure has entered a frame of its own,
// which is then played as usual. Before, in a sprite, the kept frame heard its exitFrame alone.
TEST(Navigation, AFrameWhoseExitFrameFailsInASpritePlaysAgainWhole) {
  const std::string script = "global gN\n" + std::string(kPutPrepareAndEnterFrame) + R"(on exitFrame
  gN = gN + 1
  put #x, the frame
  if gN = 2 then {}
  if gN = 4 then halt
  noSuch()
end)";
  const struct {
    const char* before;  // what exitFrame does before it fails, the second time
    std::string heard;
  } cases[] = {
      {"nothing", "#p 1\n#e 1\n#x 1\nerror 4\n#p 1\n#e 1\n#x 1\nerror 4\n#p 1\n#e 1\n#x 1\nerror 4\n#p 1\n#e 1\n#x 1"},
      {"go 5", "#p 1\n#e 1\n#x 1\nerror 4\n#p 1\n#e 1\n#x 1\n#p 5\n#e 5\nerror 4\n#x 5\nerror 4\n#p 5\n#e 5\n#x 5"},
  };
  for (const auto& [before, heard] : cases) expectHeardOnTheStageAndInASprite(script, before, heard, 40);
}

// A go during score recording in a movie playing in a sprite records on the frame that it goes to, as on the stage:
// the recording ends on the frame left and begins again on the one entered, which hears its prepareFrame; a frame past
// the end makes the score that long. Before, in a sprite, the change went into the frame where the recording began,
// and a frame past the end was not added.
TEST(Navigation, AGoWhileRecordingInASpriteRecordsTheFrameItEnters) {
  const char* const script = R"(global gN
on prepareFrame
  if gN = 1 then put #p, the frame
end
on exitFrame
  gN = gN + 1
  if gN = 1 then
    beginRecording
    go {}
    sprite(1).locH = 300
    updateFrame
    endRecording
    put #recorded, the lastFrame
    go 1
  else if the frame = 2 or the frame = 6 or the frame = 12 then
    put #x, the frame, sprite(1).locH
  end if
  if gN > 1 and the frame = the lastFrame then halt
end)";
  const std::pair<const char*, std::string> cases[] = {
      {"6", "#p 6\n#recorded 10\n#p 1\n#x 2 0\n#x 6 300"},
      {"12", "#p 12\n#recorded 12\n#p 1\n#x 2 0\n#x 6 0\n#x 12 300"},
  };
  for (const auto& [frame, heard] : cases) expectHeardOnTheStageAndInASprite(script, frame, heard, 60);
}

TEST(Navigation, AMissingMovieLeavesThisOnePlaying) {
  const std::string output = played(R"(on exitFrame
  if the frame = 1 then go movie "none"
  if the frame = 3 then put the movie
end)",
                                    10);
  EXPECT_TRUE(output.starts_with("error") && output.ends_with("\n\"a.vmov\"")) << output;
}

// An alertHook that answers 0 for a movie that is not there leaves the alert to the player, which shows it as it does
// without a hook, and the movie plays on. Before, the switch went on as though the movie were there: the movie that
// played was left, and a blank one took its place.
TEST(Navigation, AMissingMovieWhoseAlertTheHookDeclinesIsNotGoneTo) {
  for (const std::string go : {"go movie \"none\"", "go to frame \"at3\" of movie \"none\"", "play movie \"none\""}) {
    const std::string output =
        played(goneFromFrameTwo("the alertHook = script(2)", 0, go, "  if the frame = 4 then halt"), 30);
    EXPECT_EQ(std::regex_replace(output, std::regex("error \\d+"), "error"), "1\n2\n#movie\nerror\n\"after\" 2\n3\n4")
        << go;
  }
}

// A movie in a sprite whose sprite leaves while a delay, a pause or a lock on its updates from its exitFrame holds it
// starts afresh when a sprite shows it again: its first frame hears its exitFrame, and the movie plays on, its updates
// unlocked. Before, after a delay the frame that the old delay had held was taken as left, so the first frame of the
// new start went without its exitFrame; after a pause the movie stayed paused on its first frame; and after a lock
// the movie read its updates locked, though its sprite showed each change.
TEST(Navigation, AMovieInASpriteShownAgainStartsAfresh) {
  for (const char* hold : {"delay 600", "pause", "the updateLock = 1"}) {
    TestBundle bundle;
    bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
    authorMovie(bundle, "b.vmov",
                fmt::format("on startMovie\n  put #start\nend\non exitFrame\n  global n\n  n = n + 1\n"
                            "  put #x, the frame, the updateLock\n  if n = 1 then {}\nend",
                            hold));
    // The movie in frames 1, 2, 5 and 6, which loop.
    ASSERT_EQ(bundle.author("a.vmov", R"(m = new(#movie)
m.fileName = kPath
m.scriptsEnabled = TRUE
b = new(#script)
b.scriptType = #score
b.scriptText = "on exitFrame" & RETURN & "if the frame = 6 then go 5" & RETURN & "end"
beginRecording
repeat with i = 1 to 6
  if i <= 2 or i >= 5 then sprite(1).member = m
  else sprite(1).member = member(0)
  set the frameScript to b.number
  updateFrame
end repeat
endRecording)",
                            {{"kPath", bundle / "b.vmov"}}),
              "");
    HeadlessPlayer player(bundle);
    player.tick(40);
    const std::string output = player.output();
    EXPECT_TRUE(output.starts_with("#start\n#x 1 0\n#start\n#x 1 0\n#x 2 0")) << hold << "\n" << output;
  }
}

// A movie in a sprite that loops goes on from its last frame to its first as a go there would take it: a sprite that
// spans the score stays, and one that the first frame lacks ends and begins again there; a movie that plays once
// stays on its last frame with its sprites. Before, every sprite on the last frame ended and began again at each
// loop, and lost what its behaviour had kept, and a movie that played once ended the sprites of the frame it stayed
// on.
TEST(Navigation, AMovieInASpriteThatLoopsKeepsTheSpritesThatSpanIt) {
  const std::string behaviour =
      "on beginSprite me\n  put #begin, the frame\nend\non endSprite me\n"
      "  put #end, the frame\nend";
  const std::string script = "on exitFrame\n  global n\n  n = n + 1\n  if n = 25 then put #at, the frame\nend";
  const struct {
    int first, last;
    const char* placing;
    const char* heard;
  } cases[] = {
      {1, 10, "", "#begin 1\n#at 5"},
      {3, 10, "", "#begin 3\n#end 10\n#begin 3\n#end 10\n#begin 3\n#at 5"},
      {1, 10, "m.loop = FALSE", "#begin 1\n#at 10"},
  };
  for (const auto& [first, last, placing, heard] : cases) {
    TestBundle bundle;
    authorMovieWithBehaviour(bundle, "b.vmov", first, last, behaviour, script);
    ASSERT_EQ(authorMovieInASprite(bundle, placing), "");
    HeadlessPlayer player(bundle);
    player.tick(100);
    // What the movie heard up to its 25th exitFrame.
    const std::string output = player.output();
    EXPECT_EQ(output.substr(0, output.find('\n', output.find("#at"))), heard) << first << " " << placing;
  }
}

// A movie's timeouts fire and it hears idle between its frames, on the stage and in a sprite alike. Before, a movie in
// a sprite heard no idle and its timeouts never fired, though they were made and could be read.
TEST(Navigation, TimeoutsFireAndIdleComesInAMovieInASpriteToo) {
  const std::string script = R"(global n, k, f
on startMovie
  timeout().new("tick", 100, #fired)
end
on fired
  f = f + 1
end
on idle
  k = k + 1
end
on exitFrame
  n = n + 1
  if n = 30 then
    put f > 0, k > 0
    halt
  end if
  go the frame
end)";
  EXPECT_EQ(played(script, 200), "1 1");
  EXPECT_EQ(playedInASprite(script, 200), "1 1");
}

// A movie in a sprite plays on when a script gives its member a name, a purge priority or comments, which no sprite
// shows, or a setting the value it already has. Before, each of them started the movie again from its first frame,
// with a new startMovie.
TEST(Navigation, AMovieInASpritePlaysOnWhenItsMemberIsNamedOrKeepsItsSettings) {
  TestBundle bundle;
  authorMovie(bundle, "b.vmov", "on startMovie\n  put #start\nend\non exitFrame\n  put the frame\nend");
  ASSERT_EQ(authorMovieInASprite(bundle, "", {{"kScript", R"(on enterFrame
  global n
  n = n + 1
  if n = 2 then member(1).name = "named"
  if n = 3 then member("named").purgePriority = 3
  if n = 4 then member("named").comments = "kept"
  if n = 5 then member("named").scriptsEnabled = TRUE
  if n = 6 then member("named").loop = TRUE
end)"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(20);
  EXPECT_TRUE(player.output().starts_with("#start\n1\n2\n3\n4\n5\n6\n7\n8")) << player.output();
}

// A movie in a sprite has no stage of its own to show another movie on: it plays on, and the log names the go it did
// not take. Before, such a go did nothing and said nothing.
TEST(Navigation, AMovieInASpriteGoesToNoOtherMovieAndSaysSo) {
  for (const std::string go : {"go movie \"c\"", "go to frame \"at3\" of movie \"c\"", "play movie \"c\""}) {
    TestBundle bundle;
    authorMovie(bundle, "b.vmov", "on exitFrame\n  put the frame\n  if the frame = 2 then " + go + "\nend");
    authorMovie(bundle, "c.vmov", "on startMovie\n  put #c\nend");
    ASSERT_EQ(authorMovieInASprite(bundle, ""), "");
    const PlayedWithLog played = playWithLog(bundle, 12);
    EXPECT_TRUE(played.output.starts_with("1\n2\n3\n4\n")) << go << "\n" << played.output;
    EXPECT_EQ(played.log, (bundle / "b.vmov") +
                              ": a movie that plays in a sprite goes to no other movie; its go to "
                              "\"c\" was not taken\n")
        << go;
  }
}

// Movie files that cannot be played, laid out by hand: one cut short after its form, one that is no chunk file, and
// one whose chunk map claims more bytes than the file holds.
const std::pair<const char*, std::string> kDamagedMovies[] = {
    {"cut short", std::string("RIFX\0\0\x10\0MV93", 12)},
    {"wrong tag", std::string("RIFF\0\0\0\x04MV93", 12)},
    {"chunk past the end",
     std::string("RIFX\0\0\0\x20MV93imap\0\0\0\x08\0\0\0\x1c\0\0\x07\x9fmmap\0\0\x01\0\0\0\0\x03", 40)},
};

// The output with the number of each error report left out, since that is the last script error of any movie.
std::string withoutErrorNumbers(const std::string& output) {
  return std::regex_replace(output, std::regex("error \\d+"), "error");
}

// A movie whose file cannot be read is left as a good one is, with its stopMovie, and the error is reported once.
// A blank movie takes its place: the handler that asked goes on, and a later go to a good movie plays that movie.
TEST(Navigation, AMovieThatCannotBeReadGivesABlankMovie) {
  const std::string leaves[] = {
      "go to movie \"bad\"",
      "play movie \"bad\"",
      "preloadMovie \"bad\"\ngo to movie \"bad\"",
  };
  for (const auto& [damage, bytes] : kDamagedMovies) {
    for (const std::string& leave : leaves) {
      TestBundle bundle;
      authorSpriteMovie(
          bundle, "a.vmov",
          {{"kMovie", "on stopMovie\nput #a_stop\nend"},
           {"kFrame", "on exitFrame\n" + leave + "\nput #after, the lastFrame, the movie\ngo to movie \"b\"\nend"}});
      authorSpriteMovie(bundle, "b.vmov", {{"kMovie", "on startMovie\nput #b\nend"}, {"kFrame", kLoopOnFrame}});
      bundle.write("bad.vmov", bytes);
      HeadlessPlayer player(bundle);
      EXPECT_TRUE(player.tick(10)) << damage << ": " << leave;
      EXPECT_EQ(withoutErrorNumbers(player.output()), "#a_stop\nerror\n#after 0 \"\"\n#b") << damage << ": " << leave;
    }
  }
}

// The same from a click, from JavaScript, and for a movie whose linked cast is damaged; with nothing more asked, the
// blank movie ends as an empty movie does, and the movie list goes on.
TEST(Navigation, AFailedSwitchFromAnyHandlerGoesOnWithTheMovieList) {
  struct Case {
    const char* name;
    ScriptTexts scripts;
    bool click;
    std::string after;  // what the handler prints once the go has failed
  };
  const Case cases[] = {
      {"click",
       {{"kSprite", "on mouseUp\ngo to movie \"bad\"\nput #after\nend"}, {"kFrame", kLoopOnFrame}},
       true,
       "#after"},
      {"javascript",
       {{"kFrame", "//\nfunction exitFrame() { _movie.go(1, \"bad\"); put(\"after\"); }"}},
       false,
       "// after "},
      {"linked cast", {{"kFrame", "on exitFrame\ngo to movie \"linked\"\nput #after\nend"}}, false, "#after"},
      {"preloaded linked cast",
       {{"kFrame", "on exitFrame\npreloadMovie \"linked\"\ngo to movie \"linked\"\nput #after\nend"}},
       false,
       "#after"},
  };
  for (const Case& c : cases) {
    TestBundle bundle;
    ScriptTexts scripts = c.scripts;
    scripts["kMovie"] = "on stopMovie\nput #a_stop\nend";
    authorSpriteMovie(bundle, "a.vmov", scripts);
    authorSpriteMovie(bundle, "b.vmov", {{"kMovie", "on startMovie\nput #b\nend"}, {"kFrame", kLoopOnFrame}});
    authorSpriteMovie(bundle, "linked.vmov", {{"kMovie", "on startMovie\nput #linked\nend"}});
    std::optional<MovieBuilder> linked = MovieBuilder::copyOf(bundle / "linked.vmov");
    ASSERT_TRUE(linked);
    linked->addCast("art", bundle / "art.vcst");
    linked->write(bundle / "linked.vmov");
    bundle.write("art.vcst", kDamagedMovies[2].second);
    bundle.write("bad.vmov", kDamagedMovies[0].second);
    bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n2=b.vmov\n");
    HeadlessPlayer player(bundle);
    if (c.click) player.click({30, 30});
    EXPECT_TRUE(player.tick(10)) << c.name;
    EXPECT_EQ(withoutErrorNumbers(player.output()), "#a_stop\nerror\n" + c.after + "\n#b") << c.name;
  }
}

// A go that prepareMovie or a beginSprite asks for, while the movie opens or its frame is entered, is taken as the
// movie's first step begins, to a frame of this movie or to another movie, good or damaged.
TEST(Navigation, AGoFromPrepareMovieOrBeginSpriteIsTakenAtTheNextStep) {
  const std::string stop = "on stopMovie\nput #a_stop\nend\n";
  const std::string b = "on startMovie\nput #b\nend";
  {
    const std::string output = played(stop + R"(on prepareMovie
  go to frame "at6"
end
on exitFrame
  put the frame
  if the frame = 7 then halt
end)",
                                      10);
    EXPECT_EQ(output, "6\n7\n#a_stop");
  }
  EXPECT_EQ(played(stop + "on prepareMovie\ngo to movie \"b\"\nput #after\nend", 4, b), "#after\n#a_stop\n#b");
  const std::pair<const char*, const char*> gos[] = {{"b", "#b"}, {"bad", "error"}};
  for (const auto& [movie, arrival] : gos) {
    TestBundle bundle;
    authorSpriteMovie(bundle, "a.vmov",
                      {{"kMovie", stop},
                       {"kSprite", fmt::format("on beginSprite\ngo to movie \"{}\"\nput #after\nend", movie)},
                       {"kFrame", kLoopOnFrame}});
    authorSpriteMovie(bundle, "b.vmov", {{"kMovie", b}, {"kFrame", kLoopOnFrame}});
    bundle.write("bad.vmov", kDamagedMovies[0].second);
    HeadlessPlayer player(bundle);
    player.tick(4);
    EXPECT_EQ(withoutErrorNumbers(player.output()), std::string("#after\n#a_stop\n") + arrival) << movie;
  }
}

// A play that prepareMovie or a beginSprite asks for goes as their go does, as the movie's next step begins, and the
// handler goes on meanwhile; the way back is kept, so a later `play done` returns to the frame it was asked from.
// Before, such a play was dropped without a word, and the movie stayed where it was. A play of a movie that is not
// there goes nowhere, as when it is not deferred, and leaves nothing for `play done` to return to; before, that
// `play done` went to the movie itself, which started again and played the missing movie again, for ever.
TEST(Navigation, APlayFromPrepareMovieOrBeginSpriteIsTakenAtTheNextStep) {
  // A movie playing in a sprite takes it at its own next step, as the stage does; before, it never took it. Two sprites
  // showing one movie each take their own: before, the first sprite took the go asked for in the second, which stayed
  // on its first frame.
  for (const char* go : {"play frame \"at6\"", "go to frame \"at6\""}) {
    const std::string script = fmt::format(R"(on prepareMovie
  {}
  put #after
end
on exitFrame
  put the frame
  if the frame = 7 then halt
end)",
                                           go);
    EXPECT_EQ(played(script, 10), "#after\n6\n7") << go;
    EXPECT_EQ(playedInASprite(script, 10), "#after\n6\n7") << "in a sprite: " << go;
    EXPECT_EQ(playedInASprite(script, 10, 2), "#after\n#after\n6\n6\n7") << "in two sprites: " << go;
  }
  TestBundle bundle;
  authorSpriteMovie(
      bundle, "a.vmov",
      {{"kSprite", "global done\non beginSprite\nif not done then play frame 4\ndone = 1\nput #after\nend"},
       {"kFrame", "on exitFrame\nput the frame\nif the frame = 5 then play done\nif the frame = 3 then halt\nend"}},
      6);
  HeadlessPlayer player(bundle);
  player.tick(20);
  EXPECT_EQ(player.output(), "#after\n4\n5\n1\n2\n3");
  for (const std::string play : {"play movie \"none\"", "play frame \"at6\" of movie \"none\""}) {
    EXPECT_EQ(withoutErrorNumbers(played("on prepareMovie\n" + play + R"(
end
on exitFrame
  put the frame
  if the frame = 2 then
    play done
    put "on", the frame
  end if
  if the frame = 3 then halt
end)",
                                         20)),
              "error\n1\n2\n\"on\" 2\n3")
        << play;
  }
}

// Around a go that prepareMovie or a sprite's endSprite asks for, a movie in a sprite hears what it hears on the stage:
// frame 1 is left for prepareMovie's go before its enterFrame, the frame after the sprite ends is entered before the
// endSprite's go is taken, and the frame gone to hears its prepareFrame, then its enterFrame. Before, in a sprite,
// frame 1 heard its enterFrame and the frame gone to did not hear its prepareFrame.
TEST(Navigation, AMovieInASpriteHearsAroundAGoFromPrepareMovieOrEndSpriteWhatTheStageHears) {
  const auto heard = [](const std::string& prepareMovie, const std::string& endSprite, bool inASprite) {
    TestBundle bundle;
    authorMovieWithBehaviour(bundle, "b.vmov", 1, 3, "on endSprite\n" + endSprite + "\nend",
                             "on prepareMovie\n" + prepareMovie + R"(
end
on prepareFrame
  put #prepareFrame, the frame
end
on enterFrame
  put #enterFrame, the frame
end
on exitFrame
  put #exitFrame, the frame
  if the frame = 7 or the frame = 10 then halt
end)");
    if (inASprite) {
      EXPECT_EQ(authorMovieInASprite(bundle, ""), "");
    } else {
      bundle.write("ruvi.ini", "[Movies]\n1=b.vmov\n");
    }
    HeadlessPlayer player(bundle);
    player.tick(20);
    return player.output();
  };
  struct Case {
    std::string prepareMovie, endSprite, expected;
  };
  const std::string from6 =
      "#prepareFrame 6\n#enterFrame 6\n#exitFrame 6\n#prepareFrame 7\n#enterFrame 7\n#exitFrame 7";
  const std::string to4 =
      "#prepareFrame 1\n#enterFrame 1\n#exitFrame 1\n#prepareFrame 2\n#enterFrame 2\n#exitFrame "
      "2\n#prepareFrame 3\n#enterFrame 3\n#exitFrame 3\n#prepareFrame 4\n#enterFrame 4\n";
  for (const auto& [prepareMovie, endSprite, expected] : std::vector<Case>{
           {"play frame \"at6\"", "", "#prepareFrame 1\n" + from6},
           {"go to frame \"at6\"", "", "#prepareFrame 1\n" + from6},
           {"", "go to frame \"at9\"",
            to4 + "#prepareFrame 9\n#enterFrame 9\n#exitFrame 9\n#prepareFrame 10\n#enterFrame 10\n#exitFrame 10"},
       }) {
    EXPECT_EQ(heard(prepareMovie, endSprite, false), expected) << prepareMovie << endSprite;
    EXPECT_EQ(heard(prepareMovie, endSprite, true), expected) << "in a sprite: " << prepareMovie << endSprite;
  }
}

// A go that an endSprite or the stopMovie asks for as its movie is left goes with that movie, as one that they ask for
// as the movie halts: b.vmov, which keeps the environment, starts at its first frame and stays, and c.vmov never
// starts.
TEST(Navigation, AGoAskedForAsTheMovieIsLeftIsDropped) {
  for (const char* script : {"kSprite", "kMovie"}) {
    for (const char* go : {"go to frame 3", "go to movie \"c\""}) {
      TestBundle bundle;
      const char* handler = script == std::string_view("kSprite") ? "endSprite" : "stopMovie";
      authorSpriteMovie(bundle, "a.vmov",
                        {{script, fmt::format("on {}\nput #end\n{}\nend", handler, go)},
                         {"kFrame", "on exitFrame\ngo to movie \"b\"\nend"}});
      for (const char* other : {"b", "c"}) {
        authorSpriteMovie(bundle, fmt::format("{}.vmov", other),
                          {{"kMovie", fmt::format("on startMovie\nput #{}\nend", other)},
                           {"kFrame", "on exitFrame\nput the frame\nend"}},
                          3);
      }
      HeadlessPlayer player(bundle);
      player.tick(20);
      EXPECT_EQ(player.output(), "#end\n#b\n1\n2\n3") << handler << ": " << go;
    }
  }
}

// A play that the stopMovie asks for as its movie is left goes as a go does, and leaves no return point: its handler
// goes on, and the `play done` of b.vmov, which finds none, leaves b where it is. Before, the play was kept as a return
// point to a.vmov and suspended its handler there, so b's `play done` went back to the movie that was left.
TEST(Navigation, APlayAskedForAsTheMovieIsLeftLeavesNoWayBack) {
  TestBundle bundle;
  authorSpriteMovie(bundle, "a.vmov",
                    {{"kMovie", "on stopMovie\nput #end\nplay movie \"c\"\nput #after\nend"},
                     {"kFrame", "on exitFrame\ngo to movie \"b\"\nend"}});
  for (const char* other : {"b", "c"}) {
    authorSpriteMovie(bundle, fmt::format("{}.vmov", other),
                      {{"kMovie", fmt::format("on startMovie\nput #{}\nend", other)},
                       {"kFrame",
                        "global done\non exitFrame\nput the frame\n"
                        "if the frame = 3 and not done then\ndone = 1\nplay done\nend if\nend"}},
                      3);
  }
  HeadlessPlayer player(bundle);
  player.tick(20);
  EXPECT_EQ(player.output(), "#end\n#after\n#b\n1\n2\n3");
}

TEST(Navigation, AFailedSaveOnLeavingKeepsThisMoviePlaying) {
  TestBundle bundle;
  authorMovie(bundle, "a.vmov", R"(on startMovie
  _movie.updateMovieEnabled = TRUE
end
on exitFrame
  put the frame
  if the frame = 2 then go movie "b"
  if the frame = 4 then halt
end
on stopMovie
  put #stop
end)");
  authorMovie(bundle, "b.vmov", "on startMovie\nput #b\nend");
  HeadlessPlayer player(bundle);
  // The movie's file can no longer be replaced.
  ASSERT_TRUE(bundle.run("rm a.vmov && mkdir -p a.vmov/kept"));
  player.tick(30);
  const std::string output = player.output();
  EXPECT_TRUE(output.starts_with("1\n2\nerror") && output.ends_with("\n3\n4\n#stop")) << output;
}

// A loaded movie brings its own stage size; one that was preloaded keeps the size of the stage. Both are centred.
// The save comes after the movie's stopMovie, which may still change what is saved.
TEST(Navigation, LeavingAMovieSavesWhatItsStopMovieChanged) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", R"(
f = new(#field)
f.name = "note"
f.text = "made"
m = new(#script)
m.scriptType = #movie
m.scriptText = kScript
beginRecording
repeat with i = 1 to 3
  sprite(1).member = f
  updateFrame
end repeat
endRecording)",
                          {{"kScript", R"(on startMovie
  put member("note").text
  if member("note").text = "kept" then halt
  _movie.updateMovieEnabled = TRUE
end
on exitFrame
  if the frame = 2 then go movie "b"
end
on stopMovie
  member("note").text = "kept"
end)"}}),
            "");
  authorMovie(bundle, "b.vmov", "on startMovie\ngo movie \"a\"\nend");
  HeadlessPlayer player(bundle);
  player.tick(30);
  EXPECT_EQ(player.output(), "\"made\"\n\"kept\"");
}

// saveMovie in a movie playing in a sprite saves that movie, not the one that shows it: to a file it names, and not
// over its own file, which the sprite's member reads. Before, either form wrote the stage's movie and answered 1.
TEST(Navigation, AMovieInASpriteSavesItselfAndNotTheMovieThatShowsIt) {
  TestBundle bundle;
  authorMovie(bundle, "b.vmov", R"(on exitFrame
  put member(1).name
  if member(1).name = "" then
    member(1).name = "renamed"
    put saveMovie(), saveMovie(the moviePath & "c.vmov")
  end if
  halt
end)");
  ASSERT_EQ(authorMovieInASprite(bundle, ""), "");
  const std::string shown = bundle.read("a.vmov");
  {
    HeadlessPlayer player(bundle);
    player.tick(10);
    // The failed save is noted as a failure of the run, which carries no error number of its own.
    EXPECT_EQ(std::regex_replace(player.output(), std::regex("error \\d+"), "error"), "\"\"\nerror\n0 1");
  }
  EXPECT_EQ(bundle.read("a.vmov"), shown);
  bundle.write("ruvi.ini", "[Movies]\n1=c.vmov\n");
  HeadlessPlayer saved(bundle);
  saved.tick(10);
  EXPECT_EQ(saved.output(), "\"renamed\"");
}

TEST(Navigation, ASwitchToAPreloadedMovieKeepsTheStageSize) {
  const char* const other = "on startMovie\nput (the stage).rect, the fixStageSize\nend";
  for (const std::string preload : {"", "preloadMovie \"b\"\n"}) {
    EXPECT_EQ(played("on startMovie\n" + preload +
                         "(the stage).rect = rect(10, 20, 330, 260)\nend\non exitFrame\ngo movie \"b\"\nend",
                     3, other),
              preload.empty() ? "rect(192, 144, 832, 624) 0" : "rect(352, 264, 672, 504) 0")
        << preload;
  }
}

// The player's settings carry over to the next movie, whether it is loaded or was preloaded.
TEST(Navigation, TheNextMovieKeepsThePlayersSettings) {
  const char* const other = "on startMovie\nput the soundEnabled, the checkBoxType, the centerStage\nend";
  for (const std::string preload : {"", "preloadMovie \"b\"\n"}) {
    EXPECT_EQ(played("on startMovie\n" + preload +
                         "the soundEnabled = FALSE\nthe checkBoxType = 2\nthe centerStage = FALSE\nend\n"
                         "on exitFrame\ngo movie \"b\"\nend",
                     3, other),
              "0 2 0")
        << preload;
  }
}

TEST(Navigation, ABlankMovieIsCentredUnlessTheStageSizeIsFixed) {
  const std::pair<const char*, const char*> cases[] = {
      {"the centerStage = FALSE", "rect(192, 144, 832, 624)"},
      {"the fixStageSize = TRUE", "rect(10, 20, 330, 260)"},
  };
  for (const auto& [setting, placed] : cases) {
    AuthoringSession session;
    session.run(std::string(setting) + "\n(the stage).rect = rect(10, 20, 330, 260)");
    ASSERT_TRUE(plr_NewBlankMovie(*session.engine().player().context));
    EXPECT_EQ(session.run("put (the stage).rect"), placed) << setting;
  }
}

// Each frame that a go from enterFrame lands on hears its own enterFrame, also one that a go from the enterFrame of a
// frame entered by a go reaches: such an enterFrame, nested too deep to be sent at once, comes on the next step, before
// the frame can be left, also in a movie that plays in a sprite, on the next frame of the movie around it. Before, the
// frame was taken to have had it, so that in 1, 4, 2, 5, 3 frames 2 and 3 heard none and were exited and left. A go
// that stays on its frame, which has heard its enterFrame, is not owed another.
TEST(Navigation, EachFrameThatAGoFromEnterFrameLandsOnHearsItsEnterFrame) {
  const auto chain = [](const char* steps) {
    return fmt::format(R"(global steps, k
on enterFrame
  if voidP(steps) then steps = {}
  put "enter", the frame
  k = k + 1
  if k > steps.count then halt
  else if steps[k] > 0 then go to frame steps[k]
end
on exitFrame
  put "exit", the frame
end)",
                       steps);
  };
  const std::pair<std::string, const char*> cases[] = {
      {chain("[4, 2, 5, 3]"), "\"enter\" 1\n\"enter\" 4\n\"enter\" 2\n\"enter\" 5\n\"enter\" 3"},
      // Frames 2 and 4 are left by the advance, and exit.
      {chain("[3, 2, 0, 5, 4, 0]"),
       "\"enter\" 1\n\"enter\" 3\n\"enter\" 2\n\"exit\" 2\n\"enter\" 3\n\"enter\" 5\n\"enter\" 4\n\"exit\" 4\n"
       "\"enter\" 5"},
      {chain("[3, 3, 0]"), "\"enter\" 1\n\"enter\" 3\n\"exit\" 3\n\"enter\" 4\n\"exit\" 4\n\"enter\" 5"},
  };
  for (const auto& [script, expected] : cases) {
    EXPECT_EQ(played(script, 30), expected) << script;
    EXPECT_EQ(playedInASprite(script, 30), expected) << "in a sprite\n" << script;
  }
}

// A click whose go starts a chain of gos from enterFrame leaves the frame that the chain ends on owing its enterFrame,
// which it hears before it is left, in a movie that plays in a sprite as on the stage; from Ormel and JavaScript.
// Before, the movie in a sprite took its frame for one that a film loop shows, which owes nothing, so frame 8 was
// exited and left unheard.
TEST(Navigation, AFrameThatAClicksGoesLandOnHearsItsEnterFrame) {
  const std::string movieScript = R"(on enterFrame
  put "enter", the frame
  if the frame = 5 then go 6
  else if the frame = 6 then go 8
end
on exitFrame
  put "exit", the frame
  if the frame = 2 then go the frame
  if the frame = 9 then halt
end)";
  const std::pair<std::string, const char*> clicks[] = {
      {"on mouseUp\n  put \"click\", the frame\n  go 5\n  put \"after\", the frame\nend",
       "\"click\" 2\n\"enter\" 5\n\"enter\" 6\n\"after\" 8\n"},
      {"//\nfunction mouseUp() { put('click', _movie.frame); _movie.go(5); put('after', _movie.frame); }",
       "// click 2 \n\"enter\" 5\n\"enter\" 6\n// after 8 \n"},
  };
  for (const auto& [click, heard] : clicks) {
    for (const bool inASprite : {false, true}) {
      TestBundle bundle;
      ASSERT_EQ(
          authorSpriteMovie(bundle, inASprite ? "b.vmov" : "a.vmov", {{"kMovie", movieScript}, {"kSprite", click}}, 10),
          "");
      if (inASprite) {
        ASSERT_EQ(authorMovieInASprite(bundle, "sprite(1).rect = rect(0, 0, 640, 480)"), "");
      }
      HeadlessPlayer player(bundle);
      player.tick(6);
      player.output();
      player.click({30, 30});
      player.tick(6);
      EXPECT_EQ(player.output(), std::string(heard) + "\"enter\" 8\n\"exit\" 8\n\"enter\" 9\n\"exit\" 9")
          << (inASprite ? "in a sprite\n" : "") << click;
    }
  }
}

// The movie stops on the frame whose exitFrame halted it: the next frame is neither prepared nor entered, on the stage
// as in a sprite.
TEST(Navigation, AHaltFromExitFrameStopsOnTheFrame) {
  const std::string script = R"(on prepareFrame
  put "prepare", the frame
end
on enterFrame
  put "enter", the frame
end
on exitFrame
  put "exit", the frame
  if the frame = 2 then halt
end)";
  const char* expected = "\"prepare\" 1\n\"enter\" 1\n\"exit\" 1\n\"prepare\" 2\n\"enter\" 2\n\"exit\" 2";
  EXPECT_EQ(played(script, 30), expected);
  EXPECT_EQ(playedInASprite(script, 30), expected);
}

// The frame is neither left nor exited twice.
TEST(Navigation, APauseInExitFrameHoldsTheFrameUntilContinue) {
  EXPECT_EQ(played(R"(global idles
on enterFrame
  put "enter", the frame
end
on exitFrame
  put the frame
  if the frame = 3 then halt
  if the frame = 2 and idles = 0 then
    idles = 1
    pause
  end if
end
on idle
  if idles > 0 then idles = idles + 1
  if idles = 5 then
    put #resume
    continue
  end if
end)",
                   30),
            "\"enter\" 1\n1\n\"enter\" 2\n2\n#resume\n\"enter\" 3\n3");
}

// A delay holds the frame that asked for it while the playhead waits to move on, or the frame that a go took it to
// when the delay comes after the go, on every pass of a frame that loops on itself. A go ends the hold, so a delay
// without end followed by a go does not stop the movie. The same holds in a movie that plays in a sprite.
TEST(Navigation, ADelayHoldsThePlayhead) {
  // Frame 1 notes the ticks and does `first`; the frame it comes to next prints where it is and `after`.
  const auto fromFrameOne = [](const char* first, const char* after) {
    return fmt::format(
        "global t\non exitFrame\n  if the frame = 1 then\n    t = the ticks\n{}  else\n    put the frame, {}\n"
        "    halt\n  end if\nend",
        first, after);
  };
  const std::pair<std::string, const char*> cases[] = {
      {fromFrameOne("    delay 30\n", "the ticks - t >= 30, the ticks - t < 36"), "2 1 1"},
      {fromFrameOne("    go 5\n    delay 30\n", "the ticks - t >= 30, the ticks - t < 36"), "5 1 1"},
      {R"(global t, n
on exitFrame
  n = n + 1
  if n = 1 then t = the ticks
  if n = 3 then
    put the frame, the ticks - t >= 60, the ticks - t < 70
    halt
  end if
  go the frame
  delay 30
end)",
       "1 1 1"},
      {fromFrameOne("    delay\n    go 5\n", "the ticks - t < 6"), "5 1"},
  };
  for (const auto& [script, expected] : cases) {
    EXPECT_EQ(played(script, 100), expected) << script;
    EXPECT_EQ(playedInASprite(script, 100), expected) << "in a sprite\n" << script;
  }
}

}  // namespace
}  // namespace ruvi
