#include <fmt/core.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "platform/input/input_state.h"
#include "player/events/member_scripts.h"
#include "player/windows/movie_window.h"
#include "player/windows/movie_windows.h"
#include "script/interpreter/script_services.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

constexpr const char* kChildScript = R"(
on startMovie
  put #start
end
on openWindow
  put #open
end
on deactivateWindow
  put #deactivate
end
on closeWindow
  put #close
end
on stopMovie
  put #stop
end
on exitFrame
  go the frame
end
on mouseUp
  put #clicked
  _player.activeWindow.forget()
end
on whoAmI
  return _movie.name
end
on resizeWindow
  put #resized
end
on values
  return [vector(1, 2, 3), date(2020, 1, 2), [#at: [point(1, 2)], #n: 2.5], transform()]
end
on holdings
  return [member(1), 3]
end
on spritesByName
  return [#first: sprite(1)]
end
on firstPixel img
  return img.getPixel(0, 0)
end)";

// A blank stage beside the movie child.vmov.
class Windows : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    bundle = new TestBundle;
    bundle->author("child.vmov",
                   "m = new(#script)\nm.name = \"main\"\nm.scriptType = #movie\nm.scriptText = kScript\n"
                   "the bgStageColor = rgb(255, 0, 0)\n"
                   "mergeDisplayTemplate([#title: \"Own\", #resizable: 1, #titlebarOptions: [#closebox: 1]])",
                   {{"kScript", kChildScript}});
    bundle->author("ticker.vmov", "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kScript",
                   {{"kScript", "on exitFrame\nput #tick\ngo the frame\nend"}});
    bundle->author("js.vmov",
                   "m = new(#script)\nm.scriptType = #movie\nm.scriptSyntax = #javascript\nm.scriptText = kText",
                   {{"kText", "function startMovie() { put(_movie.name); }"}});
  }
  static void TearDownTestSuite() { delete bundle; }

  Windows() { path_SetDefaultFolder(path_FromText(bundle->path())); }

  std::string run(const std::string& statements) { return session.run("global w\n" + statements); }
  std::string openChild() { return run("w = window().new(\"child.vmov\")\nw.open()"); }
  WindowRegistry& registry() { return *session.engine().env().runtime->windows; }

  static inline TestBundle* bundle;
  AuthoringSession session;
};

TEST_F(Windows, PlayAMovieFromOpeningToForgetting) {
  EXPECT_EQ(openChild(), "#start\n#open");
  session.tick(3);
  EXPECT_EQ(registry().windows[0]->native->contents().at(5, 5) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(run("put [w.title, w.resizable, w.titlebarOptions.closebox, w.visible, _player.frontWindow = w]"),
            R"(["Own", 1, 1, 1, 1])");
  EXPECT_EQ(run("w.close()"), "#deactivate\n#close");
  EXPECT_EQ(run("w.forget()\nput [voidp(w), windowPresent(\"child.vmov\")]"), "#stop\n[1, 0]");
  session.tick();
  EXPECT_TRUE(registry().windows.empty());
}

TEST_F(Windows, HoldStillWhileTheStageIsPaused) {
  run("w = window().new(\"ticker.vmov\")\nw.open()");
  EXPECT_NE(session.tick(8).find("#tick"), std::string::npos);
  ui_PostEvent({.type = EventType::WindowCollapse});
  session.tick();
  EXPECT_EQ(session.tick(8), "");
  ui_PostEvent({.type = EventType::WindowReveal});
  EXPECT_NE(session.tick(8).find("#tick"), std::string::npos);
}

TEST_F(Windows, ScriptsReachIntoTheirMovies) {
  openChild();
  EXPECT_EQ(run("tell w\nput whoAmI()\nend tell\nput [w.movie.whoAmI(), w.movie.member[1].name, _movie.name]"),
            "\"child.vmov\"\n[\"child.vmov\", \"main\", \"\"]");
  EXPECT_EQ(run("w.rect = rect(10, 20, 110, 70)\nw.drawRect = rect(0, 0, 100, 50)\nput [w.rect, w.drawRect]\n"
                "put [w.sourceRect.width, w.image.getPixel(1, 1)]"),
            "[rect(10, 20, 110, 70), rect(0, 0, 100, 50)]\n[640, rgb(255, 0, 0)]");
}

// A rect, a point or a colour read from a window's movie is a value like any other: it prints, compares and adds as
// one made here does. Before, it came wrapped as an object of that movie, which printed as such, equalled nothing and
// added up to 0.
TEST_F(Windows, RectsPointsAndColoursOfAWindowsMovieAreValues) {
  openChild();
  EXPECT_EQ(run("s = w.movie.sprite(1)\ns.loc = point(30, 40)\ns.color = rgb(0, 128, 255)\n"
                "put [s.loc, s.color, w.movie.stage.sourceRect]\n"
                "put [s.loc + 5 = point(35, 45), s.color = rgb(0, 128, 255), string(w.movie.stage.sourceRect)]"),
            "[point(30, 40), rgb(0, 128, 255), rect(0, 0, 640, 480)]\n[1, 1, \"rect(0, 0, 640, 480)\"]");
}

// So are vectors, transforms, dates, and lists of such values however nested: they compare, add and are lists here.
// A list that holds a member of the window's movie is still that movie's, and its member is the one named there.
TEST_F(Windows, ListsOfPlainValuesOfAWindowsMovieAreValues) {
  openChild();
  EXPECT_EQ(
      run("v = w.movie.values()\nput v\nput [listP(v), v[1] + 1, v[2] + 1, v[3].at = [point(1, 2)], v[4].position]\n"
          "put v = [vector(1, 2, 3), date(2020, 1, 2), [#at: [point(1, 2)], #n: 2.5], v[4]]"),
      "[vector(1.0000, 2.0000, 3.0000), date(2020, 1, 2), [#at: [point(1, 2)], #n: 2.5000], "
      "transform(1.00000,0.00000,0.00000,0.00000, 0.00000,1.00000,0.00000,0.00000, "
      "0.00000,0.00000,1.00000,0.00000, 0.00000,0.00000,0.00000,1.00000)]\n"
      "[1, vector(2.0000, 3.0000, 4.0000), date(2020, 1, 3), 1, vector(0.0000, 0.0000, 0.0000)]\n1");
  EXPECT_EQ(run("h = w.movie.holdings()\nput [listP(h), h.count, h[1].name, h[2] + 1]"), "[1, 2, \"main\", 4]");
  // Such a list, a property list of sprites and a sprite's scripts are lists to listP, as ilk says.
  EXPECT_EQ(run("p = w.movie.spritesByName()\ns = w.movie.sprite(1).scriptInstanceList\n"
                "put [listP(p), ilk(p), p.first.spriteNum, listP(s), ilk(s), listP(w.movie.sprite(1))]"),
            "[1, #propList, 1, 1, #list, 0]");
}

// The image of a bitmap in a window's movie is that member's pixels wherever it is read: as the source or mask of a
// copy, as a new image of a member here, and beside one in a comparison. Before, those read the member of the same
// number in the movie that ran the script, here green. Its media is data, which a member here takes.
TEST_F(Windows, AnImageOfAWindowsMemberShowsThatMembersPixels) {
  openChild();
  EXPECT_EQ(run("g = image(4, 4, 32)\ng.fill(g.rect, rgb(0, 255, 0))\nnew(#bitmap).image = g\nnew(#bitmap).image = g\n"
                "r = image(4, 4, 32)\nr.fill(r.rect, rgb(255, 0, 0))\nm = w.movie.newMember(#bitmap)\nm.image = r\n"
                "d = image(2, 2, 32)\nd.copyPixels(m.image, d.rect, rect(0, 0, 2, 2))\n"
                "e = image(2, 2, 32)\ne.copyPixels(g, e.rect, e.rect, [#maskImage: m.image])\n"
                "member(1).image = m.image\nmember(2).media = m.media\n"
                "put [m.number, d.getPixel(0, 0), e.getPixel(0, 0), member(1).image.getPixel(0, 0), m.image = r]\n"
                "put [member(2).image.getPixel(0, 0), m.media = member(2).media, ilk(m.picture)]"),
            "[2, rgb(255, 0, 0), rgb(255, 255, 0), rgb(255, 0, 0), 1]\n[rgb(255, 0, 0), 1, #picture]");
}

// An image of a member here goes into a window's movie as that member's pixels: given to a member there, copied from
// there, or handed to a handler there. Before, it named the member of its number in the window's movie, here red.
TEST_F(Windows, AnImageOfAMemberHereGoesIntoAWindowsMovieAsThatMembersPixels) {
  openChild();
  EXPECT_EQ(
      run("g = image(4, 4, 32)\ng.fill(g.rect, rgb(0, 255, 0))\nnew(#bitmap).image = g\nnew(#bitmap).image = g\n"
          "r = image(4, 4, 32)\nr.fill(r.rect, rgb(255, 0, 0))\nm = w.movie.newMember(#bitmap)\nm.image = r\n"
          "n = w.movie.newMember(#bitmap)\nn.image = member(2).image\nk = w.movie.newMember(#bitmap)\nk.image = r\n"
          "k.image.copyPixels(member(2).image, rect(0, 0, 2, 2), rect(0, 0, 2, 2))\n"
          "put [m.number, n.image.getPixel(0, 0), k.image.getPixel(0, 0), k.image.getPixel(3, 3)]\n"
          "put w.movie.firstPixel(member(2).image)"),
      "[2, rgb(0, 255, 0), rgb(0, 255, 0), rgb(255, 0, 0)]\nrgb(0, 255, 0)");
}

// An image or a member of a window's movie compares as it does in the other order, whichever side decides: images by
// their pixels; a member of that movie is another member than this movie's of the same number, and equal to itself read
// again. Before, with such a value on the right, the two were compared as objects and never equal. Beside anything
// else, as VOID, it reads nothing of that movie, so an image of a forgotten window still compares.
TEST_F(Windows, ImagesAndMembersOfAWindowsMovieCompareTheSameEitherWayRound) {
  openChild();
  EXPECT_EQ(run("r = image(4, 4, 32)\nr.fill(r.rect, rgb(255, 0, 0))\nm = w.movie.newMember(#bitmap)\nm.image = r\n"
                "put [r = m.image, m.image = r, r <> m.image, image(4, 4, 32) = m.image, image(4, 4, 32) <> m.image]\n"
                "a = w.movie.member(1)\nb = w.movie.member(2)\n"
                "put [member(1) = a, a = member(1), member(1) <> a, member(1) < b, b > member(1), member(2) = a, a = "
                "w.movie.member(1)]\n"
                "i = m.image\nw.forget()\nput [i = VOID, i <> VOID, VOID = i]"),
            "[1, 1, 0, 0, 1]\n[0, 0, 1, 1, 1, 0, 1]\n#stop\n[0, 1, 0]");
}

// What a value held from a forgotten window is can still be asked: its kind, the type tests and its text form read
// nothing of the window's movie. Only a use that needs that movie stops. Before, each of these stopped with error 54.
TEST_F(Windows, AValueHeldFromAForgottenWindowStillSaysWhatItIs) {
  openChild();
  EXPECT_EQ(run("m = w.movie.newMember(#bitmap)\nm.image = image(2, 2, 32)\ni = m.image\nh = w.movie.holdings()\n"
                "w.forget()\n"
                "put [ilk(i), ilk(m), ilk(h), ilk(m, #member), voidP(i), objectP(m), listP(h), integerP(i)]\n"
                "put [string(i).word[1..2], string(h).word[1..2], stringP(m)]\nput i.width"),
            "#stop\n[#image, #member, #list, 1, 0, 1, 1, 0]\n[\"<Object image\", \"<Object list\", 0]\nerror 54");
}

// A module that reads an image's pixels in place reads those of the window's member, here a 4-by-4 white square with a
// dark dot, whose normal map is that of the same square made here. Before, it read the member of that number in the
// movie that ran the script, of another size or colour, past its end if smaller.
TEST_F(Windows, AModuleReadsTheImageOfAWindowsMemberInPlace) {
  openChild();
  EXPECT_EQ(run("new(#bitmap).image = image(2, 2, 32)\nnew(#bitmap).image = image(2, 2, 32)\n"
                "r = image(4, 4, 32)\nr.fill(r.rect, rgb(255, 255, 255))\nr.setPixel(1, 1, rgb(0, 0, 0))\n"
                "m = w.movie.newMember(#bitmap)\nm.image = r\nn = bumpMapToNormalMap(m.image, 3)\n"
                "put [m.number, n.width, n = bumpMapToNormalMap(r, 3), n.getPixel(0, 1) <> n.getPixel(2, 2)]"),
            "[2, 4, 1, 1]");
}

TEST_F(Windows, AMovieMayForgetItsOwnWindow) {
  openChild();
  Window* native = registry().windows[0]->native.get();
  for (const EventType type : {EventType::TouchBegan, EventType::TouchEnded}) ui_PostEvent({type, native});
  EXPECT_EQ(session.tick(2), "#clicked\n#stop");
  EXPECT_TRUE(registry().windows.empty());
}

TEST_F(Windows, APressHoldsThePointerForItsWindowUntilTheRelease) {
  openChild();
  ui_PostEvent({EventType::TouchBegan, registry().windows[0]->native.get(), {5, 5}});
  ui_PostEvent({EventType::TouchEnded, &session.engine().window(), {600, 400}});
  EXPECT_EQ(session.tick(2), "#clicked\n#stop");
  EXPECT_TRUE(registry().windows.empty());
}

// The stage's movie and a window's each read the pointer from where their own window lies: over the window at (5, 5)
// the stage reads it as far off as the window is from the stage, and none of the stage's sprites is under it, though
// the stage's sprite lies at (5, 5); so too once that window has gone. Before, every movie read the point in the
// coordinates of the window that the pointer was last over, so the stage read (5, 5) and its sprite 1 as rolled over,
// with its member under the mouse.
TEST_F(Windows, EachMovieReadsThePointerInItsOwnWindow) {
  run("beginRecording\ns = new(#shape)\nsprite(1).member = s\nsprite(1).rect = rect(0, 0, 50, 50)\nupdateFrame\n"
      "endRecording\ngo 1");
  openChild();
  run("w.rect = rect(300, 200, 500, 400)");
  const auto reading = [&] {
    return run(
        "tell w to put [the mouseH, the mouseV]\n"
        "put [the mouseH + the stageLeft, the mouseV + the stageTop, rollover(1), rollover(), the mouseMember]");
  };
  const GfxPoint stage = session.engine().window().frame().topLeft();
  ui_PostEvent({EventType::MouseMoved, registry().windows[0]->native.get(), {5, 5}});
  session.tick(2);
  EXPECT_EQ(reading(), "[5, 5]\n[305, 205, 0, 0, VOID]");
  ui_PostEvent({EventType::MouseMoved, &session.engine().window(), {5, 5}});
  session.tick(2);
  EXPECT_EQ(reading(), fmt::format("[{}, {}]\n[{}, {}, 1, 1, member(1, 1)]", stage.x - 295, stage.y - 195, stage.x + 5,
                                   stage.y + 5));
  // Once the window the pointer was last over has gone, the stage still reads the pointer where it was.
  ui_PostEvent({EventType::MouseMoved, registry().windows[0]->native.get(), {5, 5}});
  session.tick(2);
  run("w.forget()\nw = VOID");
  session.tick(2);
  EXPECT_EQ(run("put [the mouseH + the stageLeft, the mouseV + the stageTop, rollover(1), the mouseMember]"),
            "[305, 205, 0, VOID]");
}

TEST_F(Windows, WhatAScriptSetsFirstOutlastsTheMovie) {
  run("w = window().new(\"a\")\nw.title = \"Mine\"\nw.resizable = 0\nw.fileName = \"child.vmov\"");
  EXPECT_EQ(run("put [w.title, w.resizable, w.titlebarOptions.closebox]"), R"(["Mine", 0, 1])");
}

TEST_F(Windows, BlendAndSizeStateReachTheNativeWindow) {
  run("w = window().new(\"child.vmov\")\nw.blend = 128");
  openChild();
  Window& native = *registry().windows[0]->native;
  EXPECT_EQ(native.opacity(), 128);
  EXPECT_EQ(run("w.blend = 64\nw.minimize()\nput [w.blend, w.sizeState]"), "[64, #normal]");
  EXPECT_EQ(native.opacity(), 64);
  run("w.blend = 255");
  EXPECT_EQ(native.opacity(), 255);
}

TEST_F(Windows, OnlyAResizableWindowTakesTheSizeOfItsNativeWindow) {
  for (const int resizable : {1, 0}) {
    openChild();
    run("w.resizable = " + std::to_string(resizable));
    ui_PostEvent(
        {.type = EventType::WindowResize, .window = registry().windows.back()->native.get(), .point = {320, 240}});
    EXPECT_EQ(session.tick(), "#resized");
    EXPECT_EQ(run("put [w.image.width, w.image.height]"), resizable ? "[320, 240]" : "[640, 480]");
    run("w.forget()");
    session.tick();
  }
}

TEST_F(Windows, AWindowWithoutAMovieIsForgotten) {
  run("w = window().new(\"missing\")\nw.open()");
  EXPECT_TRUE(session.engine().hasFailed());
  EXPECT_EQ(run("put [voidp(w), _player.windowList]"), R"([1, [window("stage")]])");
  session.tick();
}

// Lowers the process's limit on address space to what it uses now and a little more, for as long as it lives.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(size_t spare) {
    getrlimit(RLIMIT_AS, &before_);
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit lowered = before_;
    lowered.rlim_cur = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + spare;
    setrlimit(RLIMIT_AS, &lowered);
  }
  ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &before_); }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

 private:
  rlimit before_{};
};

// Each movie's scripts reserve a stack far larger than the rest of what opening it takes.
TEST_F(Windows, AMovieWithNoRoomForItsScriptsIsNotOpened) {
  {
    const AddressSpaceLimit limit(16 << 20);
    run("w = window().new(\"child.vmov\")\nw.open()");
  }
  EXPECT_TRUE(session.engine().hasFailed());
  EXPECT_EQ(run("put [voidp(w), _player.windowList]"), R"([1, [window("stage")]])");
  session.tick();
  EXPECT_EQ(openChild(), "#start\n#open");
}

TEST_F(Windows, Stack) {
  openChild();
  run("v = window().new(\"v\")\nv.fileName = \"child.vmov\"\nv.open()");
  EXPECT_EQ(run("put [w.windowInFront, w.windowBehind]\nwindow(\"v\").moveToBack()\nput _player.frontWindow"),
            "[window(\"v\"), window(\"stage\")]\nwindow(\"child.vmov\")");
}

// The movies share one JavaScript engine, which a movie that closes ends only when no other movie uses it.
TEST_F(Windows, AClosingMovieEndsJavaScriptOnlyAsItsLastUser) {
  VmContext& vm = session.engine().env().vm();
  const auto openAndForget = [&] {
    const std::string output = run("w = window().new(\"js.vmov\")\nw.open()");
    EXPECT_TRUE(vm.globals.javaScript);
    run("w.forget()");
    session.tick(2);
    return output;
  };
  EXPECT_EQ(openAndForget(), "// js.vmov ");
  EXPECT_FALSE(vm.globals.javaScript);

  const Ref<ScriptBlock> stageScript =
      zvq_CompileText(vm, activeScriptContext(session.engine().env()),
                      "var count = 0\rfunction bump() { return ++count; }", {CompileKind::Movie, true, true});
  run("global gKept\ngKept = [bump()]");
  EXPECT_EQ(openAndForget(), "// js.vmov ");
  EXPECT_TRUE(vm.globals.javaScript);
  EXPECT_EQ(run("global gKept\nput gKept, bump()"), "[1] 2");
}

// Only a stage that an authoring host took out of its dock is docked again when the movie closes, keeping nothing that
// its movie set.
TEST_F(Windows, AnUndockedStageIsDockedAgainWhenItsMovieCloses) {
  constexpr uint32_t kDocked = 127, kUndocked = kDocked & ~kStyleDocking;
  const struct {
    const char* runMode;
    uint32_t style;
    uint32_t after;
  } cases[] = {{"Author", kUndocked, 126}, {"Author", kDocked, kDocked}, {"Projector", kUndocked, kUndocked}};
  for (const auto& [runMode, style, after] : cases) {
    SCOPED_TRACE(runMode + std::to_string(style));
    session.engine().record().callbacks.runMode = [runMode] { return std::string(runMode); };
    MovieWindow& stage = *registry().stage;
    stage.style = style;
    stage.type = WindowType::Document;
    ASSERT_EQ(run("_movie.stage.type = #tool\n_movie.stage.rect = rect(10, 10, 200, 100)"), "");
    const bool changed = stage.type == WindowType::Tool;
    EXPECT_EQ(changed, style == kUndocked);

    win_LeaveStageWindowMode(*session.engine().env().runtime, false);
    EXPECT_EQ(stage.style, after);
    EXPECT_EQ(stage.type == WindowType::Tool, changed && after != 126);
    if (after == 126) {
      EXPECT_EQ(stage.rect, GfxRect{});
    }
  }
}

TEST(WindowObjects, LookUpAndOptions) {
  const std::pair<const char*, const char*> cases[] = {
      {"put [window().new(\"Help\") = window(\"help\"), voidp(window(\"x\"))]", "[1, 1]"},
      {"_movie.scriptExecutionStyle = 9\nx = window(\"x\")\nput the windowList", "[window(\"x\")]"},
      {"_player.windowList = []\n_movie.stage.forget()\nput _player.windowList", "[window(\"stage\")]"},
      {"put windowPresent(5)", "error 54"},
      {"w = window().new(\"w\")\nw.type = #dialog\nw.blend = 300\nput [w.type, w.blend]\nw.type = #fullscreen",
       "[#dialog, 255]\nerror 19"},
      {"t = _movie.displayTemplate.titlebarOptions\nc = t.duplicate()\nt[2] = 1\nc.closebox = 1\n"
       "put [t.visible, c.visible, t.closebox, c.closebox, t.count]",
       "[1, 0, 0, 1, 6]"},
      {"o = window().new(\"w\").appearanceOptions\nwindow(\"w\").forget()\no.border = #line\nput o.border", "#line"},
      {"_movie.stage.titlebarOptions.setAt(0, 1)", "error 60"},
      {"m = new(#bitmap)\no = window().new(\"w\").titlebarOptions\no.icon = m\nput o.icon", "member(1, 1)"},
      // While authoring, the stage's window is the authoring program's, and keeps its settings.
      {"m = new(#bitmap)\no = _movie.stage.titlebarOptions\no.icon = m\nput o.icon", "member(0, 0)"},
      {"_movie.stage.titlebarOptions = [:]", "error 19"},
  };
  for (const auto& [statements, output] : cases) EXPECT_EQ(authored(statements), output) << statements;
}

// An image of a window's member held after the window is forgotten reaches nothing: using it stops the script and
// leaves what it was drawn into as it was. Before, it read the member of the same number here, blue.
TEST_F(Windows, AnImageHeldFromAForgottenWindowDrawsNothing) {
  openChild();
  run("global d, i\ng = image(4, 4, 32)\ng.fill(g.rect, rgb(0, 255, 0))\nnew(#bitmap).image = g\n"
      "b = image(4, 4, 32)\nb.fill(b.rect, rgb(0, 0, 255))\nnew(#bitmap).image = b\n"
      "r = image(4, 4, 32)\nr.fill(r.rect, rgb(255, 0, 0))\nm = w.movie.newMember(#bitmap)\nm.image = r\n"
      "i = m.image\nw.forget()\nd = image(2, 2, 32)");
  for (const char* use : {"d.copyPixels(i, d.rect, rect(0, 0, 2, 2))", "member(1).image = i",
                          "d.copyPixels(member(1).image, d.rect, rect(0, 0, 2, 2), [#maskImage: i])"}) {
    EXPECT_EQ(run(std::string("global d, i\n") + use), "error 54") << use;
  }
  EXPECT_EQ(run("global d\nput [d.getPixel(0, 0), member(1).image.getPixel(0, 0)]"),
            "[rgb(255, 255, 255), rgb(0, 255, 0)]");
}

// A fileName that names no file leaves the window playing the movie it had, and the log names the file; so does one
// set from JavaScript. Before, nothing was said.
TEST(WindowFileNames, AMissingFileIsNamedAndTheWindowPlaysOn) {
  for (const bool javascript : {false, true}) {
    TestBundle bundle;
    bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
    bundle.author("ticker.vmov", "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kScript",
                  {{"kScript", "global n\non exitFrame\nn = n + 1\nif n = 3 then put #ticked\ngo the frame\nend"}});
    const std::string script =
        javascript
            ? "function startMovie() { var w = new window(\"w\"); w.fileName = \"ticker.vmov\"; w.open();"
              " w.fileName = \"missing.vmov\"; put(w.fileName.split(\"/\").pop()); }\n"
              "function exitFrame() { _movie.go(_movie.frame); }"
            : "on startMovie\nthe itemDelimiter = \"/\"\nw = window().new(\"w\")\nw.fileName = "
              "\"ticker.vmov\"\nw.open()\n"
              "w.fileName = \"missing.vmov\"\nput the last item of w.fileName\nend\non exitFrame\ngo the frame\nend";
    ASSERT_EQ(bundle.author("a.vmov",
                            "m = new(#script)\nm.scriptType = #movie\n"
                            "if kJs = \"1\" then m.scriptSyntax = #javascript\nm.scriptText = kScript",
                            {{"kScript", script}, {"kJs", javascript ? "1" : "0"}}),
              "");
    const PlayedWithLog played = playWithLog(bundle, 60);
    EXPECT_EQ(played.output, javascript ? "// ticker.vmov \n#ticked" : "\"ticker.vmov\"\n#ticked");
    EXPECT_EQ(played.log, "missing.vmov: the file for window \"w\" was not found, and the window is as it was\n")
        << javascript;
  }
}

// A window's own movie that sets its window's fileName, in Ormel or JavaScript, plays on in it, and the log names the
// file that the window did not take. Before, the set was dropped without a word.
TEST(WindowFileNames, AFileNameSetByTheWindowsOwnMovieIsNamedAndTheMoviePlaysOn) {
  for (const bool javascript : {false, true}) {
    TestBundle bundle;
    bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
    bundle.author("b.vmov", "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kScript",
                  {{"kScript", "on startMovie\nput #bStarted\nend"}});
    const std::string own =
        javascript ? "var n = 0;\nfunction exitFrame() {\n  if (++n == 2) { _movie.window.fileName = \"b.vmov\"; "
                     "put(n, _movie.name); }\n  if (n == 4) put(n, _movie.name);\n  _movie.go(_movie.frame);\n}"
                   : "global n\non exitFrame\nn = n + 1\nif n = 2 then\n_movie.window.fileName = \"b.vmov\"\n"
                     "put n, the movieName\nend if\nif n = 4 then put n, the movieName\ngo the frame\nend";
    ASSERT_EQ(bundle.author("w.vmov",
                            "m = new(#script)\nm.scriptType = #movie\n"
                            "if kJs = \"1\" then m.scriptSyntax = #javascript\nm.scriptText = kScript",
                            {{"kScript", own}, {"kJs", javascript ? "1" : "0"}}),
              "");
    ASSERT_EQ(bundle.author("a.vmov", "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kScript",
                            {{"kScript",
                              "on startMovie\nw = window().new(\"w\")\nw.fileName = \"w.vmov\"\nw.open()\nend\n"
                              "on exitFrame\ngo the frame\nend"}}),
              "");
    const PlayedWithLog played = playWithLog(bundle, 60);
    EXPECT_EQ(played.output, javascript ? "// 2 w.vmov \n// 4 w.vmov " : "2 \"w.vmov\"\n4 \"w.vmov\"");
    EXPECT_EQ(
        played.log,
        "b.vmov: window \"w\" keeps the movie it plays while a script of that movie runs, and the window is as it "
        "was\n")
        << javascript;
  }
}

// The statement open window plays the movie of that name in a window, made for it when there is none, with or without
// the file's extension; opened again, it shows the window it made; a name that no file has is named. JavaScript, which
// has no such statement, opens a new window of the name alike. Before, in a current movie the statement stopped with
// "String expected: VOID", since window(name) finds only windows already made.
TEST(WindowFileNames, OpenWindowPlaysTheMovieOfThatName) {
  const struct {
    std::string script;
    std::string output;
    std::string log;
  } cases[] = {
      {"on startMovie\nopen window \"child.vmov\"\nput the windowList.count\nend", "#start\n#open\n2", ""},
      {"on startMovie\nopen window \"child\"\nput window(\"child\").visible\nend", "#start\n#open\n1", ""},
      {"on startMovie\nopen window(\"child.vmov\")\nopen window \"CHILD.VMOV\"\nput the windowList.count\nend",
       "#start\n#open\n2", ""},
      {"on startMovie\nopen window \"child.vmov\"\nwindow(\"child.vmov\").close()\nopen window \"child.vmov\"\n"
       "put the windowList.count\nend",
       "#start\n#open\n#open\n2", ""},
      // A movie that cannot be opened is the player's failure, noted before the script goes on, as for
      // window().new(name).open().
      {"on startMovie\nopen window \"missing.vmov\"\nput #after\nend", "#after",
       "The file was not found: missing.vmov\n"},
      {"//\nfunction startMovie() { window().new('child.vmov').open(); put(_player.windowList.count); }",
       "#start\n#open\n// 2 ", ""},
  };
  for (const auto& [script, output, log] : cases) {
    SCOPED_TRACE(script);
    TestBundle bundle;
    bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
    bundle.author("child.vmov", "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kScript",
                  {{"kScript",
                    "on startMovie\nput #start\nend\non openWindow\nput #open\nend\n"
                    "on exitFrame\ngo the frame\nend"}});
    ASSERT_EQ(bundle.author("a.vmov",
                            "m = new(#script)\nm.scriptType = #movie\n"
                            "if kScript starts \"//\" then m.scriptSyntax = #javascript\nm.scriptText = kScript",
                            {{"kScript", script + "\n"}}),
              "");
    const PlayedWithLog played = playWithLog(bundle, 10);
    // The failure's note names the last script error of the process, whatever it was.
    const bool noted = played.output.starts_with("error ") && !log.empty();
    EXPECT_EQ(noted ? played.output.substr(played.output.find('\n') + 1) : played.output, output);
    EXPECT_EQ(played.log, log);
  }
  // Without a name it is the ordinary command, which takes no window accessor; the script still compiles.
  TestBundle bundle;
  bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
  ASSERT_EQ(bundle.author("a.vmov", "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kScript",
                          {{"kScript", "on startMovie\nput #compiled\nopen window()\nend\n"}}),
            "");
  const PlayedWithLog played = playWithLog(bundle, 3);
  EXPECT_EQ(played.output, "#compiled\nerror 10");
  EXPECT_TRUE(played.log.starts_with("Script error 10: String expected")) << played.log;
}
}  // namespace
}  // namespace ruvi
