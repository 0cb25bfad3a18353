/*
 * Runs script statements through an authoring session or a headless player and compares what they
 * print, errors included, with the expected text. A session keeps its variables, members, menus
 * and preferences from one run to the next, so the order of the cases within a test matters. Some
 * tests reach behind the scripts: they set the restricted flag in the engine's data, or replace a
 * callback to supply parameters or to catch the menu table. Others work on real files in temporary
 * folders, and one starts a real program.
 */
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "player/menus/menu_text.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

using Cases = std::initializer_list<std::pair<const char*, const char*>>;

// The cases run in order in the one session, and an error ends only its own run. A case may
// therefore build on what an earlier one left behind, as those on preferences and menus do.
void expectOutputs(AuthoringSession& session, Cases cases) {
  for (const auto& [statements, output] : cases) EXPECT_EQ(session.run(statements), output) << statements;
}

TEST(Builtins, ConvertTimeCodes) {
  AuthoringSession session;
  // The arguments after the frames are the rate, drop-frame counting and fractions of a second.
  // Thus 45 frames at 30 are 1.50 seconds with fractions, and a rate of 0 counts as 1. Drop-frame
  // counting skips numbers, so frame 1800 is shown as 00:01:00.02d. On the way back the final d is
  // enough: 54321 comes out right although the flag passed is 0. Text that cannot be read gives
  // the smallest 32-bit integer.
  expectOutputs(session, {
                             {"put framesToHms(1800, 30, 0, 0)", "\" 00:01:00.00 \""},
                             {"put framesToHms(-30, 30, 0, 0)", "\"-00:00:01.00 \""},
                             {"put framesToHms(1800, 30, 1, 0)", "\" 00:01:00.02d\""},
                             {"put framesToHms(45, 30, 0, 1)", "\" 00:00:01.50 \""},
                             {"put framesToHms(61, 0, 0, 0)", "\" 00:01:01.00 \""},
                             {"put hmsToFrames(\" 00:01:00.00\", 30, 0, 0)", "1800"},
                             {"put hmsToFrames(\"1:2\", 30, 0, 0)", "1860"},
                             {"put hmsToFrames(\"-010000\", 1, 0, 0)", "-3600"},
                             {"put hmsToFrames(\"01:00.5\", 30, 0, 1)", "1815"},
                             {"put hmsToFrames(framesToHms(54321, 30, 1, 0), 30, 0, 0)", "54321"},
                             {"put hmsToFrames(\"1x\", 30, 0, 0)", "-2147483648"},
                         });
}

TEST(Builtins, RaiseTheirErrors) {
  AuthoringSession session;
  // Neighbouring calls differ on purpose: puppetSprite takes channel 0 in silence where
  // immediateSprite raises error 42, and a go to an unknown label fails with the same number as a
  // go to a list.
  expectOutputs(session, {
                             {"go()", "error 25"},
                             {"go", "error 25"},
                             {"go \"nowhere\"", "error 41"},
                             {"go [1]", "error 41"},
                             {"go(1, 2)", "error 10"},
                             {"put marker(1.5)", "error 19"},
                             {"puppetSprite 0, 1", ""},
                             {"immediateSprite 0, 1", "error 42"},
                             {"put constrainH(0, 5)", "error 42"},
                             {"puppetSound \"none\"", "error 45"},
                             {"puppetTransition new(#shape)", "error 93"},
                             {"sound #louder", "error 46"},
                             {"preloadMember 500", "error 36"},
                             {"installMenu new(#shape)", "error 94"},
                             {"put new(#shape, 3)", "error 19"},
                             {"put new(#nonsense) = -2147219496", "1"},  // 0x800407D8: no type of that name
                             // The authoring program may make file objects, and a projector may not.
                             {"put ilk(file(\"x\"))", "#file"},
                             // Accepted, and nothing is printed: there is no print service.
                             {"printFrom\nprintFrom 2, 3, 50", ""},
                             {"printFrom \"a\"", "error 7"},
                             {"setPref \"a.doc\", \"x\"", "error 103"},
                             {"put unloadMovie(\"none\")", "209"},
                         });
}

TEST(Builtins, RestrictedPlaybackRefusesWhatReachesOutside) {
  AuthoringSession session;
  // The flag is set on a running session and holds from the next statement on. Without it
  // printFrom and file("x") are accepted, as the error cases above show, so error 102 here comes
  // from the flag and not from the arguments.
  session.engine().data()->restricted = true;
  for (const char* statement : {"printFrom", "restart", "shutDown", "open \"x\"", "mci \"x\"", "saveMovie",
                                "put getNthFileNameInFolder(\"x\", 1)", "put file(\"x\")"}) {
    EXPECT_EQ(session.run(statement), "error 102") << statement;
  }
}

TEST(Builtins, OpenGivesTheDocumentToTheApplicationAsOneArgument) {
  const TempFolder folder;
  // The name holds blanks, a semicolon and a command substitution. A shell that parsed it would
  // hand over something shorter or run the two touch commands.
  const std::string document = folder.write("a; touch b $(touch c)", "");
  // The script stores its first argument alone, beside itself as app.seen. A name split at its
  // blanks would therefore show up as a name cut short.
  const std::string application = folder.write("app", "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.seen\"\n");
  std::filesystem::permissions(application, std::filesystem::perms::owner_all);
  AuthoringSession session;
  EXPECT_EQ(session.run(fmt::format("open \"{}\" with \"{}\"", document, application)), "");
  // The application runs on its own, on the real clock.
  for (int tries = 0; tries < 500 && folder.read("app.seen").empty(); ++tries) {
    // 500 tries of 10 ms wait about five seconds at most. If the file is still empty then, the
    // comparison below fails instead of the test hanging.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(folder.read("app.seen"), document);
  EXPECT_FALSE(std::filesystem::exists(folder / "b") || std::filesystem::exists(folder / "c"));
}

TEST(Builtins, TheMouseFunctionsNameWhatLiesUnderTheTouch) {
  TestBundle bundle;
  // The exitFrame handler goes to the same frame again, which keeps the sprite on stage for every
  // click. The handlers are passed in as kScript, so their text needs no quoting within the
  // authoring script.
  ASSERT_EQ(bundle.author(
                "a.vmov", R"(
    f = new(#field)
    f.text = "one two, x" & RETURN & "three"
    beginRecording
    sprite(2).member = f
    sprite(2).loc = point(100, 100)
    updateFrame
    endRecording
    m = new(#script)
    m.scriptType = #movie
    m.scriptText = kScript)",
                {{"kScript",
                  "on startMovie\nput sprite(2).rect\nend\n"
                  "on mouseDown\nput the mouseChar, the mouseWord, the mouseItem, the mouseLine, "
                  "the mouseCast, the mouseMember, rollover(), rollover(2), rollover(1), the mouseH, the mouseV\nend\n"
                  "on exitFrame\ngo the frame\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  EXPECT_EQ(player.output(), "rect(100, 100, 300, 128)");
  // Its lines are 14 pixels high. Past the end of a line is its line end, the 11th character.
  for (const GfxPoint point : {GfxPoint{102, 103}, {128, 106}, {160, 106}, {108, 120}, {10, 10}}) player.click(point);
  // The text is "one two, x", a line end and "three". The click at 128,106 hits the w, character 6
  // in word 2 and item 1. The one at 108,120 lies 20 below the top, so in the second line, on the
  // h: 11 characters come before the t, which makes it 13. The last click is outside the sprite
  // and gives -1, VOID and 0. The rect printed earlier is missing here, as output() gives only
  // what is new.
  EXPECT_EQ(player.output(),
            "1 1 1 1 1 member(1, 1) 2 1 0 102 103\n"
            "6 2 1 1 1 member(1, 1) 2 1 0 128 106\n"
            "11 3 2 1 1 member(1, 1) 2 1 0 160 106\n"
            "13 4 2 2 1 member(1, 1) 2 1 0 108 120\n"
            "-1 -1 -1 -1 -1 VOID 0 0 0 10 10");
}

TEST(Builtins, RestrictedPlaybackPastesOnlyWithConsent) {
  AuthoringSession session;
  const char* const paste =
      "f = new(#field)\nf.text = \"kept\"\ng = new(#field)\ng.text = \"pasted\"\ng.copyToClipBoard()\n"
      "put f.pasteClipboardInto(), f.text";
  EXPECT_EQ(session.run(paste), "0 \"pasted\"");
  // Headless, nobody can consent.
  session.engine().data()->restricted = true;
  // A refused paste answers 0 just as a successful one does, so only the field's text tells them
  // apart.
  EXPECT_EQ(session.run(paste), "0 \"kept\"");
}

// The image goes through the clipboard without its white border, and whichever was copied last is pasted: text into
// a slot that holds no field becomes a member of the text module.
TEST(Builtins, PasteWhatWasCopiedLastAnImageAsABitmap) {
  AuthoringSession session;
  // The filled rectangle covers columns 1 to 3 and rows 2 to 3, which leaves 3 by 2 once the white
  // is cut away. The blue pixel at 2,3 moves to 1,1 with it. The bitmap is copied after the words
  // and wins; by the second paste f is a bitmap, no longer a field, and so it turns into a text
  // member.
  EXPECT_EQ(
      session.run("i = image(6, 5, 32)\ni.fill(rect(1, 2, 4, 4), rgb(255, 0, 0))\ni.setPixel(2, 3, rgb(0, 0, 255))\n"
                  "b = new(#bitmap)\nb.image = i\nt = new(#field)\nt.text = \"words\"\n"
                  "t.copyToClipBoard()\nb.copyToClipBoard()\nf = new(#field)\nf.text = \"kept\"\n"
                  "put f.pasteClipboardInto(), f.type, f.width, f.height\n"
                  "put f.image.getPixel(0, 0), f.image.getPixel(1, 1)\n"
                  "t.copyToClipBoard()\nput f.pasteClipboardInto(), f.type, f.text"),
      "0 #bitmap 3 2\n"
      "rgb(255, 0, 0) rgb(0, 0, 255)\n"
      "0 #text \"words\"");
}

// A text member gives its characters, line ends and all, to a field, a text member and an empty slot; a copy that
// fails, of a sound, answers 1 and leaves what was copied before.
TEST(Builtins, CopyATextMemberAsItsText) {
  AuthoringSession session;
  // The length of 8 is four characters for café, one for the line end and three for two, so é
  // counts once. The paste into u comes after the failed copy of the sound and still finds the
  // text.
  EXPECT_EQ(session.run("t = new(#text)\nt.text = \"caf\u00e9\" & RETURN & \"two\"\nput t.copyToClipboard()\n"
                        "f = new(#field)\nput f.pasteClipboardInto(), f.type, f.text.length, f.line[2]\n"
                        "s = new(#sound)\nput s.copyToClipboard()\n"
                        "u = new(#text)\nput u.pasteClipboardInto(), u.type, u.line[1]\n"
                        "put member(30).pasteClipboardInto(), member(30).type, member(30).line.count"),
            "0\n"
            "0 #field 8 \"two\"\n"
            "1\n"
            "0 #text \"caf\u00e9\"\n"
            "0 #text 2");
}

TEST(Builtins, KeepPreferencesWithinTheirFolderAndQuota) {
  const TempFolder home;
  const char* const previous = getenv("XDG_CONFIG_HOME");
  // A copy, because the setenv below may overwrite or free the text that getenv pointed to.
  const std::string restored = previous ? previous : "";
  // Points the preferences at a temporary folder, so that the test neither reads nor changes those
  // of the user who runs it.
  setenv("XDG_CONFIG_HOME", home.path().c_str(), true);
  AuthoringSession session;
  // A slash becomes an underscore and .txt is added where it is missing, so "b/a", "b_a" and
  // "b_a.txt" name the same preference. Setting it to EMPTY removes it, and it then reads as VOID
  // like one never set.
  expectOutputs(session, {
                             {"put getPref(\"a\")", "VOID"},
                             {"setPref \"b/a\", \"x\"\nput getPref(\"b_a.txt\")", "\"x\""},
                             {"setPref \"b_a\", EMPTY\nput getPref(\"b/a\")", "VOID"},
                             {"setPref \"v1.2.txt\", \"x\"\nput getPref(\"v1.2.txt\")", "\"x\""},
                         });
  session.engine().data()->restricted = true;
  // Under restriction the twentieth new preference is kept and the twenty-first is dropped without
  // an error; an error would have ended the run before the put.
  EXPECT_EQ(session.run("repeat with i = 1 to 21\nsetPref \"p\" & i, \"x\"\nend repeat\n"
                        "put getPref(\"p20\"), getPref(\"p21\")"),
            "\"x\" VOID");
  // The environment belongs to the whole process, so later tests would see the change. A variable
  // that was not set is removed again, since an empty one is not the same as none.
  previous ? setenv("XDG_CONFIG_HOME", restored.c_str(), true) : unsetenv("XDG_CONFIG_HOME");
}

TEST(Builtins, ActorsKeepTheirProperties) {
  AuthoringSession session;
  // Values may read back changed: 65538 is 65536 + 2 and comes back as 2, as a cut to 16 bits
  // gives, and trails set to 2 reads as 1. Setting a property without a value raises an error.
  expectOutputs(session,
                {
                    {"a = actor()\nput a.locH, a.foreColor, a.member, ilk(a)", "100 255 1 #actor"},
                    {"a = actor()\nsetaProp(a, #ink, 65)\na.trails = 2\nput a.ink, a.trails, a.stretch", "1 1 0"},
                    {"a = actor()\na.member = 65538\nput a.member, getaProp(a, #name), hitTest(a, 5, 5)", "2 0 0"},
                    {"setaProp(actor(), #width)", "error 23"},
                });
}

// The hook is given the message, the line and the value joined, unless together they are too long for its buffer.
TEST(Builtins, AnAlertHookIsGivenErrorReportsThatFitItsBuffer) {
  AuthoringSession session;
  // The hook prints what it is given and returns 1, and the run then puts out the hook's lines
  // without an error number.
  session.run(
      "m = new(#script)\nm.name = \"hook\"\nm.scriptType = #parent\nm.scriptText = kText\n"
      "the alertHook = new(script \"hook\")",
      {{"kText", "on alertHook me, title, message, kind\nput kind, length(message)\nput message\nreturn 1\nend"}});
  // The message and the line take 509 bytes.
  const std::string padding(509 - std::string_view("Cannot divide by zero"
                                                   "x = 1 / 0 -- ")
                                      .size(),
                            'x');
  // The hook's text ends both the message and the line with a line end, so 509 bytes become 511.
  EXPECT_EQ(session.run("x = 1 / 0 -- " + padding),
            fmt::format("#script 511\n\"Cannot divide by zero\nx = 1 / 0 -- {}\n\"", padding));
  // One more x makes 512, which no longer fits. The hook is still called, but with a fixed
  // sentence of 50 characters in place of message and line.
  EXPECT_EQ(session.run("x = 1 / 0 -- x" + padding),
            "#script 50\n\"A script error was reported, too long to be shown.\"");
}

// Each kind of thing that the hook is offered comes with a title of its own.
TEST(Builtins, AnAlertHookIsGivenATitleForEachKind) {
  AuthoringSession session;
  session.run(
      "m = new(#script)\nm.name = \"hook\"\nm.scriptType = #parent\nm.scriptText = kText\n"
      "the alertHook = new(script \"hook\")",
      {{"kText", "on alertHook me, title, message, kind\nput title, kind\nreturn 1\nend"}});
  // A compile error and a runtime error share the kind #script, so the title is what separates
  // them. The third case provokes the former with a parenthesis left open in a new script's text.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"alert \"a\"", "\"Script alert\" #alert"},
      {"x = 1 / 0", "\"Script alert\" #script"},
      {"s = new(#script)\ns.scriptText = \"on h\" & RETURN & \"x = (1 +\" & RETURN & \"end\"",
       "\"Compile error\" #script"},
      {"go movie \"missing\"", "\"Movie not found\" #movie"},
  };
  for (const auto& [statements, output] : cases) EXPECT_EQ(session.run(statements), output) << statements;
}

TEST(Builtins, FindExternalParameters) {
  AuthoringSession session;
  session.engine().data()->engine->callbacks.externalParameters = [] {
    return std::vector<ExternalParameter>{{"src", "a"}, {"name", "b"}};
  };
  // The name is found whatever its case, so "NAME" gives the value of "name". Positions count from
  // 1, and one past the end gives VOID, not an error.
  EXPECT_EQ(session.run("put externalParamCount(), externalParamValue(\"NAME\"), externalParamName(1), "
                        "externalParamName(3)"),
            "2 \"b\" \"src\" VOID");
}

// The player keeps the menus' scripts and command keys; their names, check marks and enabled states are the native
// menus', and the desktop has none.
TEST(Builtins, InstallMenusWithoutNativeNames) {
  // Declared before the session, as the callback writes to it by reference and must not outlive
  // it.
  UserMenuTable told;
  AuthoringSession session;
  // A line before the first menu header is dropped. In the items, a slash brings the key, a bar
  // the script, "(-" makes a separator, "!" takes the next character as a check mark and "<B" sets
  // a style.
  const ScriptTexts texts{{"kMenus", "ignored\nMenu: File\nOpen/o| put 7\n(-\n!*Bold<B"}};
  session.engine().data()->engine->callbacks.menusChanged = [&](const UserMenuTable& menus) { told = menus; };
  // A field without text holds no menu, and installing it is an error, not a way to clear the bar.
  EXPECT_EQ(session.run("m = new(#field)\ninstallMenu m"), "error 35");

  EXPECT_EQ(session.run("m = new(#field)\nm.text = kMenus\ninstallMenu m", texts), "");
  ASSERT_EQ(told.size(), 1u);
  const auto& items = told[0].items;
  ASSERT_EQ(items.size(), 3u);
  // The callback gets the real titles, with the key in upper case and the script without its
  // leading blank.
  EXPECT_EQ(std::tie(told[0].title, items[0].title, items[0].key, items[0].script),
            std::tuple("File", "Open", 'O', "put 7"));
  EXPECT_TRUE(items[1].separator && items[2].checked && items[2].style == 1);

  // Scripts see less than the callback was told: names read as empty, and setting a name, check
  // mark or enabled state is accepted but has no effect. Only an item's script can be changed. An
  // item past the end is still an object, with a VOID name, while the older "menuItem 4 of menu 1"
  // form raises error 40. With no names to match, looking a menu up by "File" fails as well.
  expectOutputs(
      session,
      {
          {"m = _menuBar.getAt(1)\nput [_menuBar.count, m.name, m.count, m.getAt(1).name]", "[1, \"\", 3, \"\"]"},
          // The menu bar's menu and a menu's item answer the object itself, and are counted as such.
          {"put [_menuBar.menu.count, _menuBar.getAt(1).item.count, _menuBar.menu[1].item.count]", "[1, 3, 3]"},
          {"i = _menuBar.getAt(1).getAt(3)\ni.checkMark = 5\ni.enabled = 1\ni.name = \"Heavy\"\n"
           "i.script = \"beep\"\nput [i.checkMark, i.enabled, i.name, i.script]",
           "[0, 0, \"\", \"beep\"]"},
          {"i = _menuBar.getAt(1).getAt(9)\nput [i.name, ilk(i)]", "[VOID, #menuItem]"},
          {"put _menuBar.getAt(\"File\")", "error 55"},
          {"put _menuBar.File", "error 55"},
          {"_menuBar.count = 2", "error 57"},
          {"_menuBar.File = 2", "error 57"},
          {"put _menuBar.getAt(1).getAt(\"Open\")", "error 40"},
          {"put the name of menu \"File\"", "error 39"},
          {"put the name of menuItem \"Open\" of menu 1", "error 40"},
          {"put the name of menuItem 4 of menu 1", "error 40"},
          {"set the checkMark of menuItem 1 of menu 1 to 1\nset the name of menuItem 1 of menu 1 to \"x\"\n"
           "put [the name of menu 1, the number of menuItems of menu 1, the number of menus, "
           "the name of menuItem 1 of menu 1, the checkMark of menuItem 1 of menu 1]",
           "[\"\", 3, 1, \"\", 0]"},
          {"set the script of menuItem 1 of menu 1 to \"put 8\"\nput the script of menuItem 1 of menu 1", "\"put 8\""},
          {"put the script of menuItem 2 of menu 1", "VOID"},
      });
  // Installing 0 clears the bar, and the callback is told so with an empty table.
  session.run("installMenu 0");
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(session.run("put _menuBar.count"), "0");
}

// A check mark, a style or a key equivalent takes the whole character after its mark, however many bytes it has.
TEST(Builtins, MenuMarksTakeWholeCharacters) {
  UserMenuTable told;  // the session tells it again as it ends
  AuthoringSession session;
  session.engine().data()->engine->callbacks.menusChanged = [&](const UserMenuTable& menus) { told = menus; };
  // The check mark here takes three bytes, and é and ü two each. If only one byte were taken, the
  // rest would be left at the front of the title or script.
  session.run("m = new(#field)\nm.text = kMenus\ninstallMenu m",
              {{"kMenus", "menu: Edit\n!\u221AHeavy\n<\u00E9Light\nSave/\u00FC|put 1"}});
  ASSERT_EQ(told.size(), 1u);
  const auto& items = told[0].items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(std::tie(items[0].title, items[1].title, items[2].title, items[2].script),
            std::tuple("Heavy", "Light", "Save", "put 1"));
  // The é is no known style and the ü gives no key, so both read as 0, yet neither stays in the
  // title.
  EXPECT_TRUE(items[0].checked && items[1].style == 0 && items[2].key == 0);
}

}  // namespace
}  // namespace ruvi
