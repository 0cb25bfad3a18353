// The player program as a user meets it: its command line, its exit status and what it says about a bundle it cannot
// play.
#include <sys/wait.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>

#include "movie/file/stored_forms.h"
#include "support/headless_player.h"
#include "support/loopback_servers.h"
#include "support/movie_builder.h"
#include "support/script_cases.h"

namespace ruvi {
namespace {

struct Outcome {
  int status = -1;
  std::string errors;  // standard error
};

// Runs the player, or another of the programs, in `folder`, with standard output thrown away.
Outcome runPlayer(const TempFolder& folder, const std::string& arguments, const std::string& program = RUVI_PROGRAM) {
  // A sanitizer's leak check lists the suppressions it used on standard error, which is not the program's to say.
  const std::string command = "cd '" + folder.path() +
                              "' && LSAN_OPTIONS=\"${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0\" '" + program +
                              "' " + arguments + " 2>&1 >/dev/null";
  Outcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return outcome;
  char block[512];
  for (size_t got; (got = std::fread(block, 1, sizeof block, pipe)) > 0;) outcome.errors.append(block, got);
  const int status = pclose(pipe);
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  return outcome;
}

void authorMovie(TestBundle& bundle, const std::string& name, const std::string& movieScript) {
  bundle.author(name, "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kMovie", {{"kMovie", movieScript}});
}

TEST(CommandLine, AnswersTheExitStatusOfEachKindOfRun) {
  TestBundle bundle;
  authorMovie(bundle, "good.vmov", "on startMovie\nput 1\nend");
  authorMovie(bundle, "failing.vmov", "on startMovie\nx = 1 / 0\nend");
  bundle.write("bad.vmov", "no movie");
  bundle.write("plays/ruvi.ini", "[Movies]\n1=../good.vmov\n");
  bundle.write("fails/ruvi.ini", "[Movies]\n1=../failing.vmov\n");
  bundle.write("nomovies/ruvi.ini", "[Settings]\nLoop=1\n");
  bundle.write("unopened/ruvi.ini", "[Movies]\n1=../bad.vmov\n");
  bundle.write("missing/ruvi.ini", "[Movies]\n1=absent.vmov\n");
  bundle.write("nosettings/readme", "");
  bundle.write("unreadable/ruvi.ini/readme", "");
  bundle.write("badutf16/ruvi.ini", std::string("\xFF\xFE[\0\0\xD8", 6));
  const struct {
    std::string arguments;
    int status;
    std::string named;  // what the one line of errors names, besides its reason
  } cases[] = {
      {"--headless --ticks 30 plays", 0, ""},
      {"--help", 0, ""},
      {"--version", 0, ""},
      {"--headless --ticks 30 fails", 1, "Script error 6"},
      {"--headless nowhere", 1, "nowhere: "},
      {"--headless nosettings", 1, "nosettings/ruvi.ini: there is no settings file"},
      {"--headless unreadable", 1, "unreadable/ruvi.ini: the settings file cannot be read"},
      {"--headless badutf16", 1, "badutf16/ruvi.ini: the settings file is not UTF-16 as its byte-order mark says"},
      {"--headless nomovies", 1, "nomovies/ruvi.ini: "},
      {"--headless unopened", 1, "bad.vmov"},
      {"--headless missing", 1, "missing/absent.vmov"},
      {"", 2, ""},
      {"--headless --ticks many plays", 2, "--ticks"},
      {"--headless --ticks -5 plays", 2, "--ticks"},
      {"--headless --frobnicate plays", 2, "--frobnicate"},
      {"--headless plays and more", 2, "and"},
  };
  for (const auto& [arguments, status, named] : cases) {
    const Outcome outcome = runPlayer(bundle, arguments);
    EXPECT_EQ(outcome.status, status) << arguments << "\n" << outcome.errors;
    EXPECT_NE(outcome.errors.find(named), std::string::npos) << arguments << "\n" << outcome.errors;
    if (status == 1 && named.find("error") == std::string::npos) {
      EXPECT_EQ(std::ranges::count(outcome.errors, '\n'), 1) << arguments << "\n" << outcome.errors;
    }
    if (status == 0) {
      EXPECT_EQ(outcome.errors, "") << arguments;
    }
  }
}

// A settings file as a user's editor saves it: a byte-order mark, UTF-16 in either order, CR LF lines, comments,
// indented keys, blanks around "=" and a long line; without a mark, in the system encoding; and with the lines of an
// older editor, ended by CR alone. Each bundle plays both its movies in turn.
TEST(CommandLine, ReadsASettingsFileAsAnEditorSavesIt) {
  TestBundle bundle;
  authorMovie(bundle, "one.vmov", "on startMovie\nput 1\nend");
  authorMovie(bundle, "two.vmov", "on startMovie\nput 2\nend");
  const std::string folder = std::string(120, 'f') + "/" + std::string(120, 'f');
  ASSERT_TRUE(bundle.run("mkdir -p " + folder + " café && cp two.vmov café && mv two.vmov " + folder));
  const std::string movies =
      "; the tour\r\n[Movies]\r\n  1 = ../one.vmov ; first\r\n  2 = ../" + folder + "/two.vmov\r\n";
  const auto utf16 = [&](bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : movies) bytes += little ? std::string{c, '\0'} : std::string{'\0', c};
    return bytes;
  };
  const std::pair<std::string, std::string> cases[] = {
      {"utf8", "\xEF\xBB\xBF" + movies},
      {"little", utf16(true)},
      {"big", utf16(false)},
      {"system", "[Movies]\n1 = ../one.vmov\n2 = ../caf\xE9/two.vmov\n"},
      {"older", "[Movies]\r1 = ../one.vmov\r2 = ../café/two.vmov\r"}};
  for (const auto& [name, bytes] : cases) {
    bundle.write(name + "/ruvi.ini", bytes);
    EXPECT_TRUE(bundle.run(fmt::format("'{}' --headless --ticks 30 {} >{}.txt", RUVI_PROGRAM, name, name))) << name;
    EXPECT_EQ(bundle.read(name + ".txt"), " -- 1\n -- 2\n") << name;
  }
}

// A script that never ends holds the movie's clock still, but the run still ends when its ticks run out, as it would
// for a user who closed the window: the script stops there and the player ends as after any run.
TEST(CommandLine, AHeadlessRunEndsWhenItsTicksRunOutInAScriptThatNeverEnds) {
  TestBundle bundle;
  authorMovie(bundle, "ormel.vmov", "on startMovie\nrepeat while TRUE\nend repeat\nend");
  bundle.author("javascript.vmov",
                "m = new(#script)\nm.scriptType = #movie\nm.scriptSyntax = #javascript\nm.scriptText = kMovie\n"
                "beginRecording\nupdateFrame\nendRecording",
                {{"kMovie", "function exitFrame() { while (true) {} }"}});
  for (const std::string movie : {"ormel", "javascript"}) {
    bundle.write(movie + "/ruvi.ini", "[Movies]\n1=../" + movie + ".vmov\n");
    const Outcome outcome = runPlayer(bundle, "--headless --ticks 5 " + movie);
    EXPECT_EQ(outcome.status, 0) << movie << "\n" << outcome.errors;
    EXPECT_EQ(outcome.errors, "") << movie;
  }
}

// JavaScript that calls itself without end is stopped by its error of too much recursion within the stack that the
// player was started with, a small one too, and the script that caught it goes on. A stack without a limit, which
// would grow until the machine's memory ran out, is given a bounded room. A stack too small to enter the engine at
// all plays no JavaScript, and the player says so, naming each script.
TEST(CommandLine, JavaScriptCallingItselfWithoutEndStopsWithinTheStackThePlayerHas) {
  TestBundle bundle;
  bundle.author("deep.vmov",
                "repeat with text in [kMovie, kOther]\n  m = new(#script)\n  m.scriptType = #movie\n"
                "  m.scriptSyntax = #javascript\n  m.scriptText = text\nend repeat",
                {{"kMovie",
                  "function startMovie() { try { deeper(); } catch (e) { put(e); } put('after'); }\n"
                  "function deeper() { return 1 + deeper(); }"},
                 {"kOther", "function stopMovie() {}"}});
  bundle.write("deep/ruvi.ini", "[Movies]\n1=../deep.vmov\n");
  const std::string caught = "// InternalError: too much recursion \n// after \n";
  const struct {
    const char* limit;
    std::string output, error;
  } cases[] = {
      {"1024", "",
       "Script error 127: Calls or values are nested too deeply\n  in member 1 of castLib 1\n"
       "Script error 127: Calls or values are nested too deeply\n  in member 2 of castLib 1\n"},
      {"2048", caught, ""},
      {"8192", caught, ""},
      {"unlimited", caught, ""},
  };
  for (const auto& [limit, output, error] : cases) {
    EXPECT_EQ(bundle.run(fmt::format("ulimit -s {} && '{}' --headless --ticks 30 deep >out.txt 2>errors.txt", limit,
                                     RUVI_PROGRAM)),
              error.empty())
        << limit;
    EXPECT_EQ(bundle.read("out.txt"), output) << limit;
    EXPECT_EQ(bundle.read("errors.txt"), error) << limit;
  }
}

// A handler in JavaScript that sends its own message again without end is stopped by the nesting guard, and the
// error names the line of JavaScript that sent it, whichever language started the chain, and the player ends with a
// failure. The error is the send's, as any error of a call that JavaScript makes: a handler that catches it goes on,
// and so does the chain's first sender.
TEST(CommandLine, AMessageThatJavaScriptSendsWithoutEndIsReportedAtItsLine) {
  const std::string ormelStart =
      "on enterFrame\nglobal sent\nif not sent then\nsent = 1\nsendSprite(1, #poke, 1)\nend if\nend";
  const std::string javaScriptStart =
      "//\nfunction enterFrame() { if (!_global.sent) { _global.sent = 1; sprite(1).poke(1); trace('went on'); } }";
  const std::string tooDeep = "Calls or values are nested too deeply";
  const std::string caught = "try { _movie.sendSprite(1, symbol('poke'), n + 1); } catch (e) { trace(e.message); }";
  const struct {
    std::string start, send, output;
    std::string line;  // where the error is told; empty when none is
  } cases[] = {
      {ormelStart, "_movie.sendSprite(1, symbol('poke'), n + 1);", "", "line 3"},
      {javaScriptStart, "_movie.sendSprite(1, symbol('poke'), n + 1);", "", "line 3"},
      {javaScriptStart, "_movie.sendAllSprites(symbol('poke'), n + 1);", "", "line 3"},
      {javaScriptStart, caught, "// " + tooDeep + " \n// went on \n", ""},
  };
  for (const auto& [start, send, output, line] : cases) {
    SCOPED_TRACE(start + "\n" + send);
    TestBundle bundle;
    ASSERT_EQ(authorSpriteMovie(bundle, "a.vmov",
                                {{"kFrame", start}, {"kSprite", "//\nfunction poke(me, n) {\n  " + send + "\n}"}}),
              "");
    bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
    EXPECT_EQ(bundle.run(fmt::format("'{}' --headless --ticks 5 . >out.txt 2>errors.txt", RUVI_PROGRAM)), line.empty());
    EXPECT_EQ(bundle.read("out.txt"), output);
    EXPECT_EQ(bundle.read("errors.txt"),
              line.empty()
                  ? ""
                  : "Script error 127: " + tooDeep + "\n  in member 3 of castLib 1, " + line + "\n    " + send + "\n");
  }
}

// The sanitizers reserve far more address space than a bound that keeps the engine out would leave.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A JavaScript engine that cannot start, in a process that may not reserve the address space its compiled code
// needs, says so, naming the script: the authoring program saves no movie, and the player ends with a failure.
TEST(CommandLine, AJavaScriptEngineThatCannotStartSaysSo) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer cannot run within a bound on address space";
  TestBundle bundle;
  bundle.write("make.orm",
               "on main\n  m = new(#script)\n  m.scriptType = #movie\n  m.scriptSyntax = #javascript\n"
               "  m.scriptText = \"function startMovie() { put('played'); }\"\nend\n");
  ASSERT_TRUE(bundle.run(fmt::format("'{}' make.orm a.vmov", RUVI_AUTHOR_PROGRAM)));
  bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
  const std::string bound = "ulimit -v 1500000 && ";
  const std::string cannotStart =
      "Compile error 4: The JavaScript engine cannot start: its library failed to start\n  in member 1 of castLib 1\n";

  EXPECT_FALSE(bundle.run(bound + fmt::format("'{}' make.orm b.vmov 2>author.txt", RUVI_AUTHOR_PROGRAM)));
  EXPECT_EQ(bundle.read("author.txt"), cannotStart +
                                           "  from make.orm, line 5\nb.vmov: no movie was saved, since a script "
                                           "reported the error above\n");
  EXPECT_FALSE(std::filesystem::exists(bundle / "b.vmov"));

  EXPECT_FALSE(bundle.run(bound + fmt::format("'{}' --headless --ticks 5 . >out.txt 2>errors.txt", RUVI_PROGRAM)));
  EXPECT_EQ(bundle.read("out.txt"), "");
  EXPECT_EQ(bundle.read("errors.txt"), cannotStart);
  EXPECT_TRUE(bundle.run(fmt::format("'{}' --headless --ticks 5 . >out.txt", RUVI_PROGRAM)));
  EXPECT_EQ(bundle.read("out.txt"), "// played \n");
}

// A saved script in JavaScript whose source fails as the player loads it runs once and is told once: here its first
// statement runs and its second throws, in the played movie only.
TEST(CommandLine, AJavaScriptScriptThatFailsAsItLoadsRunsAndIsToldOnce) {
  TestBundle bundle;
  ASSERT_EQ(authorSpriteMovie(bundle, "a.vmov",
                              {{"kMovie",
                                "// loaded\ntrace('ran in ' + _movie.name);\n"
                                "if (_movie.name == 'a.vmov') throw new Error('played');\n"
                                "function startMovie() { trace('started'); }"}}),
            "// ran in  ");
  EXPECT_FALSE(bundle.run(fmt::format("'{}' --headless --ticks 5 . >out.txt 2>errors.txt", RUVI_PROGRAM)));
  EXPECT_EQ(bundle.read("out.txt"), "// ran in a.vmov \n");
  EXPECT_EQ(bundle.read("errors.txt"),
            "Compile error 4: Error: played\n  in member 1 of castLib 1, line 3\n"
            "    if (_movie.name == 'a.vmov') throw new Error('played');\n");
}

// A movie saved while its script in JavaScript could not be loaded keeps the script's text, and the next movie made
// from it compiles the text as it loads: here the script throws only in the movie that saves the other.
TEST(CommandLine, AJavaScriptScriptSavedWhileItCouldNotLoadLoadsFromItsText) {
  TestBundle bundle;
  ASSERT_EQ(
      bundle.author("a.vmov",
                    "repeat with row in [[kScript, #javascript], [kMovie, #ormel]]\n"
                    "  m = new(#script)\n  m.scriptType = #movie\n  m.scriptSyntax = row[2]\n"
                    "  m.scriptText = row[1]\nend repeat",
                    {{"kScript",
                      "function hello() { trace('hello from ' + _movie.name); }\n"
                      "if (_movie.name == 'a.vmov') throw new Error('not here');"},
                     {"kMovie",
                      "on startMovie\n  if the movieName = \"a.vmov\" then saveMovie(the moviePath & \"b.vmov\")\n"
                      "  else hello()\nend"}}),
      "");
  EXPECT_FALSE(bundle.run(fmt::format("'{}' --headless --ticks 3 . >out.txt 2>errors.txt", RUVI_PROGRAM)));
  EXPECT_NE(bundle.read("errors.txt").find("Error: not here"), std::string::npos) << bundle.read("errors.txt");
  bundle.write("ruvi.ini", "[Movies]\n1=b.vmov\n");
  EXPECT_TRUE(bundle.run(fmt::format("'{}' --headless --ticks 3 . >out.txt 2>errors.txt", RUVI_PROGRAM)));
  EXPECT_EQ(bundle.read("out.txt"), "// hello from b.vmov \n");
  EXPECT_EQ(bundle.read("errors.txt"), "");
}

// A copy of the player without its JavaScript module tells once why a script in JavaScript cannot be compiled, also
// when another player stored the script, whose code is not used and whose text is compiled again.
TEST(CommandLine, AScriptInJavaScriptThatAPlayerWithoutItsModuleCannotCompileIsToldOnce) {
  for (const bool foreign : {false, true}) {
    SCOPED_TRACE(foreign);
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov",
                            "m = new(#script)\nm.scriptType = #movie\nm.scriptSyntax = #javascript\n"
                            "m.scriptText = \"function startMovie() { put('played'); }\"\n"
                            "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kOrmel",
                            {{"kOrmel", "on startMovie\n  put \"Ormel\"\nend"}}),
              "");
    std::string movie = bundle.read("a.vmov");
    const size_t mark = movie.find("JSrc");
    ASSERT_NE(mark, std::string::npos);
    // Engine code of some other form.
    if (foreign) bundle.write("a.vmov", movie.replace(mark, 4, std::string("\xCA\xFE\x00\x07", 4)));
    bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
    ASSERT_TRUE(bundle.run(fmt::format("mkdir alone && cp '{}' alone/ruvi", RUVI_PROGRAM)));
    EXPECT_FALSE(bundle.run("alone/ruvi --headless --ticks 5 . >out.txt 2>errors.txt"));
    EXPECT_EQ(bundle.read("out.txt"), " -- \"Ormel\"\n");
    const std::string errors = bundle.read("errors.txt");
    const std::string told = "Compile error 4: The JavaScript engine cannot start: the module ruvi-javascript.so ";
    EXPECT_EQ(errors.find(told), 0) << errors;
    EXPECT_EQ(errors.find(told, 1), std::string::npos) << errors;
    EXPECT_NE(errors.find("\n  in member 1 of castLib 1\n"), std::string::npos) << errors;
  }
}

// What only some movies need, JavaScript and secure connections, lies in modules beside the player, opened on first
// use. A copy of the player that has none beside it plays the same movie on: its script in JavaScript fails to
// compile with an error that names the missing module, and an https address fails as a secure connection that cannot
// be set up, where the player of the build compiles the script and reaches the handshake.
TEST(CommandLine, APlayerWithoutItsModulesSaysWhichIsMissingAndPlaysOn) {
  TestBundle bundle;
  const ServerProcess web = ServerProcess::web(bundle);
  const std::string address = fmt::format("https://127.0.0.1:{}/", web.port());
  ASSERT_EQ(
      authorSpriteMovie(bundle, "a.vmov",
                        {{"kMovie", fmt::format("on startMovie\n  id = getNetText(\"{}\")\n"
                                                "  repeat while not netDone(id)\n  end repeat\n"
                                                "  put \"https\", netError(id)\nend",
                                                address)},
                         {"kSprite", "// the sprite's behaviour\nfunction beginSprite(me) { put('JavaScript'); }"}}),
      "");
  bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
  ASSERT_TRUE(bundle.run(fmt::format("mkdir alone && cp '{}' alone/ruvi", RUVI_PROGRAM)));
  const struct {
    std::string program;
    int status;
    std::string output;
    std::vector<std::string> errors;  // each in a line of the errors
  } cases[] = {
      {RUVI_PROGRAM,
       0,
       "// JavaScript \n -- \"https\" 4172\n",
       {fmt::format("No secure connection to 127.0.0.1:{}: the handshake failed", web.port())}},
      {bundle / "alone/ruvi",
       1,
       " -- \"https\" 4172\n",
       {"Compile error 4: The JavaScript engine cannot start: the module ruvi-javascript.so cannot be loaded: ",
        fmt::format("No secure connection to 127.0.0.1:{}: no secure connection can be set up: the module "
                    "ruvi-tls.so cannot be loaded: ",
                    web.port())}},
  };
  for (const auto& [program, status, output, errors] : cases) {
    SCOPED_TRACE(program);
    // The loop that waits for the handshake spends the run's ticks, as it would spend the real clock's: a loaded
    // machine slows the handshake, so the run has ten seconds of them.
    const std::string command = "cd '" + bundle.path() + "' && '" + program + "' --headless --ticks 600 . 2>errors.txt";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string printed;
    char block[512];
    for (size_t got; (got = std::fread(block, 1, sizeof block, pipe)) > 0;) printed.append(block, got);
    const int ended = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(ended));
    EXPECT_EQ(WEXITSTATUS(ended), status);
    EXPECT_EQ(printed, output);
    const std::string logged = bundle.read("errors.txt");
    for (const std::string& line : errors) EXPECT_NE(logged.find(line), std::string::npos) << line << "\n" << logged;
  }
}

// The authoring program saves no movie after a script error, its own or one in a script text that it gives a
// member, and says so; each error names the file and the line, and an error in a member's text names the line of
// the file that gave the text.
TEST(CommandLine, TheAuthoringProgramSaysWhyItSavedNoMovie) {
  TestBundle bundle;
  bundle.write("runs.orm", "on main\n  put 1\n  x = 1 / 0\nend\n");
  bundle.write("compiles.orm", "on main\n  x = (1 +\nend\n");
  bundle.write("gives.orm",
               "on main\n  s = new(#script)\n  s.scriptType = #score\n"
               "  s.scriptText = \"on beginSprite me\" & RETURN & \"  x = (1 +\" & RETURN & \"end\"\nend\n");
  bundle.write("records.orm",
               "on main\n  beginRecording\n  sprite(1).member = new(#shape)\n"
               "  sprite(1).setScriptList([[new(#script), \"\"]])\nend\n");
  bundle.write("good.orm", "on main\n  put 1\nend\n");
  const struct {
    std::string script;
    std::string errors;
  } cases[] = {
      {"runs", "Script error 6: Cannot divide by zero\n  in runs.orm, line 3\n    x = 1 / 0\n"},
      {"compiles", "Compile error 36: A value is expected\n  in compiles.orm, line 2\n      x = (1 +<?>\n"},
      {"gives",
       "Compile error 36: A value is expected\n  in member 1 of castLib 1, line 2\n      x = (1 +<?>\n"
       "  from gives.orm, line 4\n"},
      {"records",
       "Script error 113: setScriptList cannot be used while the score is being recorded\n  in records.orm, line 4\n"
       "    sprite(1).setScriptList([[new(#script), \"\"]])\n"},
  };
  for (const auto& [script, errors] : cases) {
    const Outcome outcome = runPlayer(bundle, script + ".orm " + script + ".vmov", RUVI_AUTHOR_PROGRAM);
    EXPECT_EQ(outcome.status, 1) << script;
    EXPECT_EQ(outcome.errors, errors + script + ".vmov: no movie was saved, since a script reported the error above\n");
    EXPECT_FALSE(std::filesystem::exists(bundle / (script + ".vmov"))) << script;
  }
  const Outcome good = runPlayer(bundle, "good.orm good.vmov", RUVI_AUTHOR_PROGRAM);
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.errors, "");
  EXPECT_TRUE(std::filesystem::exists(bundle / "good.vmov"));
}

// A member's property given a value of the wrong kind names that value, as a sprite's or a list's would, and not the
// member, which was never in doubt; so does the same property set by the older words, and a member's method given an
// argument of the wrong kind, where one missing names the method.
TEST(CommandLine, AMemberPropertyGivenAValueOfTheWrongKindNamesTheValue) {
  TestBundle bundle;
  const std::pair<std::string, std::string> cases[] = {
      {"new(#field).font = 3", "Script error 10: String expected: 3"},
      {"new(#field).fontStyle = 3", "Script error 10: String expected: 3"},
      {"new(#field).fontSize = \"x\"", "Script error 7: Integer expected: \"x\""},
      {"new(#bitmap).regPoint = \"x\"", "Script error 15: Point expected: \"x\""},
      {"new(#bitmap).rect = 3", "Script error 14: Rect expected: 3"},
      {"new(#text).alignment = 3", "Script error 11: Symbol expected: 3"},
      {"new(#shape).lineSize = \"x\"", "Script error 7: Integer expected: \"x\""},
      {"new(#field)\n  set the fontSize of member 1 to \"x\"", "Script error 7: Integer expected: \"x\""},
      {"new(#field)\n  set the fontStyle of member 1 to 3", "Script error 10: String expected: 3"},
      {"new(#text)\n  set the alignment of member 1 to 3", "Script error 11: Symbol expected: 3"},
      {"new(#bitmap).picture = 3", "Script error 18: Picture expected: 3"},
      {"new(#bitmap).image = 3", "Script error 114: Image expected: 3"},
      // A wrong media has no error of its own, so the words say what was wanted.
      {"new(#bitmap).media = VOID", "Script error 97: Media expected: VOID"},
      {"new(#bitmap)\n  set the media of member 1 to \"x\"", "Script error 97: Media expected: \"x\""},
      {"new(#bitmap).setPixel(1, 1, rgb(1, 2, 3))", "Script error 7: Integer expected: rgb(1, 2, 3)"},
      {"new(#bitmap).crop(5)", "Script error 14: Rect expected: 5"},
      {"new(#field).charPosToLoc(\"two\")", "Script error 7: Integer expected: \"two\""},
      {"new(#field).locToCharPos(5)", "Script error 15: Point expected: 5"},
      {"new(#bitmap).getPixel(1)", "Script error 23: Three arguments expected: #getPixel"},
      // A text member's methods, which its module answers.
      {"new(#text).locToCharPos(5)", "Script error 15: Point expected: 5"},
      {"new(#text).scrollByLine(\"x\")", "Script error 7: Integer expected: \"x\""},
  };
  for (const auto& [statement, error] : cases) {
    bundle.write("s.orm", "on main\n  " + statement + "\nend\n");
    const Outcome outcome = runPlayer(bundle, "s.orm", RUVI_AUTHOR_PROGRAM);
    EXPECT_EQ(outcome.status, 1) << statement;
    EXPECT_EQ(outcome.errors.substr(0, outcome.errors.find('\n')), error) << statement;
  }
}

// A table at the end of a text, as the navigation footer of a generated page is, lays out and draws without a word
// from the layout on standard error.
TEST(CommandLine, ATableAtTheEndOfATextLaysOutQuietly) {
  TestBundle bundle;
  bundle.write("page.html",
               "<html><body><p>Install the package first.</p><hr><table width=\"100%\"><tr><td width=\"40%\" "
               "align=\"left\"><a href=\"a.html\">Prev</a>&nbsp;</td><td width=\"20%\">&nbsp;</td><td "
               "width=\"40%\" align=\"right\">&nbsp;<a href=\"c.html\">Next</a></td></tr><tr><td>Intro</td>"
               "<td><a href=\"index.html\">Home</a></td><td>Usage</td></tr></table></body></html>");
  bundle.write("make.orm",
               "on main\n  m = new(#text)\n  m.width = 400\n  importFileInto m, \"page.html\"\n"
               "  sprite(1).member = m\n  updateStage\n  put m.line.count\nend\n");
  const Outcome outcome = runPlayer(bundle, "make.orm", RUVI_AUTHOR_PROGRAM);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors, "");
}

// A script error in a handler that the 3D world calls, on a timer, a collision, a motion's start or end or an event of
// a script's own, is reported as one in any other handler: the player names the error, its script and its line, and
// ends with status 1.
TEST(CommandLine, AnErrorInAHandlerOfA3DWorldsEventIsReported) {
  const std::string collide =
      "  r = w.newModelResource(\"r\", #sphere)\n"
      "  repeat with place in [0, 5]\n"
      "    b = w.newModel(\"b\" & place, r)\n"
      "    b.translate(place, 0, 0)\n"
      "    b.addModifier(#collision)\n"
      "  end repeat\n";
  const std::string hop =
      "  w.loadFile(\"motions.w3d\")\n"
      "  b = w.newModel(\"b\", w.newModelResource(\"r\", #box))\n"
      "  b.addModifier(#keyframePlayer)\n"
      "  b.keyframePlayer.play(\"hop\")\n";
  const struct {
    std::string setUp;  // with the member as w
    std::string exitFrame;
  } cases[] = {
      {"  w.registerForEvent(#timeMS, #fail, me, 100, 100, 1)\n", ""},
      {"  w.registerForEvent(#timeFrame, #fail, me, 2, 1, 1)\n", ""},
      {collide + "  w.registerForEvent(#collideAny, #fail, me)\n", ""},
      {collide + "  b.collision.setCollisionCallback(#fail, me)\n", ""},
      {hop + "  w.registerForEvent(#animationStarted, #fail, me)\n", ""},
      {hop + "  w.registerForEvent(#animationEnded, #fail, me)\n", ""},
      {"  w.registerForEvent(#tripped, #fail, me)\n", "  sprite(1).member.sendEvent(#tripped)\n"},
  };
  for (const auto& [setUp, exitFrame] : cases) {
    TestBundle bundle;
    std::filesystem::copy_file(RUVI_MOTIONS_FILE, bundle / "motions.w3d");
    authorWorldBehaviour(bundle, "on beginSprite me\n  w = sprite(1).member\n" + setUp +
                                     "end\n"
                                     "on fail me\n"
                                     "  x = 1 / 0\n"
                                     "end\n"
                                     "on exitFrame me\n" +
                                     exitFrame + "  go the frame\nend\n");
    const Outcome outcome = runPlayer(bundle, "--headless --ticks 90 .");
    EXPECT_EQ(outcome.status, 1) << setUp;
    EXPECT_EQ(outcome.errors.substr(0, outcome.errors.find("\n    ") + 1),
              fmt::format("Script error 6: Cannot divide by zero\n  in member 2 of castLib 1, line {}\n",
                          std::ranges::count(setUp, '\n') + 5))
        << setUp << outcome.errors;
  }
}

// An error in a tell block is reported in the script that holds it, whichever movie the block tells: a statement of
// the stage's movie that fails while it tells a movie in a window is named by the castLib that the stage's movie
// gives its script, in its own cast or in a cast file that it links as castLib 2, also when the told movie links that
// file too, as its castLib 3; an error in the window movie's handler that the block calls is named by that movie's.
// Before, the first was named by a number that the script's castLib has in no movie, castLib 16385, and then, with
// the file linked by both, by the told movie's castLib 3.
TEST(CommandLine, AnErrorInATellBlockNamesTheScriptThatHoldsIt) {
  enum Linked { None, ByStage, ByBoth };  // who links the cast file with the handler that tells
  const struct {
    Linked linked;
    std::string told;
    std::string error;
  } cases[] = {
      {None, "    nowhere\n", "Script error 4: Handler not defined: #nowhere\n  in member 1 of castLib 1, line 4\n"},
      {None, "    failing\n",
       "Script error 6: Cannot divide by zero\n  in member 1 of castLib 1 of movie \"b.vmov\", line 3\n"},
      {ByStage, "    nowhere\n", "Script error 4: Handler not defined: #nowhere\n  in member 1 of castLib 2, line 4\n"},
      {ByBoth, "    nowhere\n", "Script error 4: Handler not defined: #nowhere\n  in member 1 of castLib 2, line 4\n"},
  };
  for (const auto& [linked, told, error] : cases) {
    TestBundle bundle;
    authorMovie(bundle, "b.vmov", "on failing\n  put 1\n  x = 1 / 0\nend\n");
    const std::string telling = "on tellIt\n  w = window().new(\"b.vmov\")\n  tell w\n" + told + "  end tell\nend\n";
    const std::string starting = "on startMovie\n  tellIt\nend\n";
    authorMovie(bundle, "a.vmov", linked != None ? starting : telling + starting);
    if (linked != None) {
      authorMovie(bundle, "lib.vmov", telling);
      authorMovie(bundle, "other.vmov", "on other\nend\n");
      std::optional<MovieBuilder> lib = MovieBuilder::copyOf(bundle / "lib.vmov");
      std::optional<MovieBuilder> other = MovieBuilder::copyOf(bundle / "other.vmov");
      std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
      std::optional<MovieBuilder> window = MovieBuilder::copyOf(bundle / "b.vmov");
      ASSERT_TRUE(lib && other && movie && window);
      lib->castFile = true;
      lib->write(bundle / "lib.vcst");
      other->castFile = true;
      other->write(bundle / "other.vcst");
      movie->addCast("lib", bundle / "lib.vcst");
      movie->write(bundle / "a.vmov");
      if (linked == ByBoth) {
        window->addCast("other", bundle / "other.vcst");
        window->addCast("lib", bundle / "lib.vcst");
        window->write(bundle / "b.vmov");
      }
    }
    bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
    const Outcome outcome = runPlayer(bundle, "--headless --ticks 10 .");
    EXPECT_EQ(outcome.status, 1) << told;
    EXPECT_EQ(outcome.errors.substr(0, outcome.errors.find("\n    ") + 1), error) << told << outcome.errors;
  }
}

// An error in a movie that plays in a window or in a sprite names that movie, whose castLib and member numbers
// would read as a member of the stage's movie: here its movie script, which holds no such line. Before, the report
// named only the member and its castLib.
TEST(CommandLine, AnErrorInAMovieInAWindowOrASpriteNamesThatMovie) {
  const struct {
    std::string syntax;
    std::string failing;
    std::string message;
  } languages[] = {
      {"", "on exitFrame\n  x = 1 + zork()\nend\n", "Script error 4: Handler not defined: #zork"},
      {"m.scriptSyntax = #javascript\n", "function exitFrame() {\n  var x = 1 + zork();\n}\n",
       "Script error 4: ReferenceError: zork is not defined"},
  };
  const struct {
    std::string where;
    std::string movieScript;
    std::string recorded;
  } places[] = {
      {"window", "on startMovie\n  w = window().new(\"b.vmov\")\n  w.open()\nend\n", ""},
      {"sprite", "on startMovie\nend\n",
       "n = new(#movie)\nn.fileName = kPath\nn.scriptsEnabled = TRUE\nsprite(1).member = n\n"},
  };
  for (const auto& [syntax, failing, message] : languages) {
    for (const auto& [where, movieScript, recorded] : places) {
      TestBundle bundle;
      bundle.author("b.vmov", "m = new(#script)\nm.scriptType = #movie\n" + syntax + "m.scriptText = kMovie",
                    {{"kMovie", failing}});
      bundle.author(
          "a.vmov",
          "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kMovie\n"
          "s = new(#script)\ns.scriptType = #score\ns.scriptText = kStay\n"
          "beginRecording\nset the frameScript to s.number\n" +
              recorded + "updateFrame\nendRecording",
          {{"kMovie", movieScript}, {"kStay", "on exitFrame\n  go the frame\nend\n"}, {"kPath", bundle / "b.vmov"}});
      bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
      const Outcome outcome = runPlayer(bundle, "--headless --ticks 10 .");
      EXPECT_EQ(outcome.status, 1) << where << syntax;
      EXPECT_EQ(outcome.errors.substr(0, outcome.errors.find("\n    ") + 1),
                message + "\n  in member 1 of castLib 1 of movie \"b.vmov\", line 2\n")
          << where << syntax << outcome.errors;
    }
  }
}

// A movie whose cast file is not at the place it stored is found by the file's name in the movie's search base, and
// found nowhere when the movie names no search base, though the file lies there; a file beside the movie is found
// either way. A movie without its cast does not open, and the error names the file where it was looked for first,
// from the movie's folder, as the player saves a path there: "@/lib.cxt".
TEST(CommandLine, AMovieLooksForItsCastFileInItsSearchBase) {
  const struct {
    const char* castFolder;  // where the cast file lies, in the bundle
    bool withBase;           // the movie's search base is that folder, or none
    bool found;
    std::string stored = "gone/lib.cxt";
  } cases[] = {{"base/", true, true}, {"base/", false, false}, {"", false, true}, {"base/", false, false, "@/lib.cxt"}};
  for (const auto& [castFolder, withBase, found, stored] : cases) {
    SCOPED_TRACE(fmt::format("{} {} {}", castFolder, withBase, stored));
    TestBundle bundle;
    bundle.author("lib.vmov", "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kScript",
                  {{"kScript", "on hello\n  put \"from the cast\"\nend"}});
    bundle.author("a.vmov", "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kScript",
                  {{"kScript", "on startMovie\n  hello\nend"}});
    std::optional<MovieBuilder> cast = MovieBuilder::copyOf(bundle / "lib.vmov");
    std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
    ASSERT_TRUE(cast && movie);
    cast->castFile = true;
    ASSERT_TRUE(bundle.run("mkdir -p base"));
    cast->write(bundle / (castFolder + std::string("lib.cxt")));
    movie->addCast("lib", stored);
    const auto info = std::ranges::find(movie->chunks, kFileInfoChunk, [](const auto& chunk) { return chunk.first; });
    ASSERT_NE(info, movie->chunks.end());
    std::optional<MovieInfoList> list = readFileInfo(info->second);
    ASSERT_TRUE(list);
    list->setCountedText(MovieInfoItem::SearchBase, withBase ? bundle / castFolder : "");
    info->second = writeFileInfo(*list);
    movie->write(bundle / "a.vmov");
    bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
    EXPECT_EQ(bundle.run(fmt::format("'{}' --headless --ticks 3 . >out.txt 2>errors.txt", RUVI_PROGRAM)), found);
    EXPECT_EQ(bundle.read("out.txt"), found ? " -- \"from the cast\"\n" : "");
    const std::string lookedFor = bundle / (stored.starts_with("@/") ? stored.substr(2) : stored);
    EXPECT_EQ(bundle.read("errors.txt"), found ? "" : bundle / "a.vmov: The file was not found: " + lookedFor + "\n");
  }
}

// A handler that goes on after its movie was left, as the one that asked for the switch does, one that goes on after it
// gave its own member another text, erased it, gave it another member's media or put another member in its place, and
// an instance that the next movie took over in its actorList name their errors by the member that held them, with the
// line they ran. Before, the report named the member of the next movie that took the cast's number, "next", with a line
// of that member's, or, when the next movie had been preloaded, no member and no line; it showed the line of the
// member's new text, and no name and no line once the member was erased.
TEST(CommandLine, AnErrorOfAScriptNoLongerItsMembersNamesTheMemberThatHeldIt) {
  const std::string ticker = "property n\non stepFrame me\n  n = n + 1\n  if n = 3 then put getAt([], 9)\nend\n";
  const struct {
    std::string script;
    std::string error;
    bool javaScript = false;
  } cases[] = {
      {"on exitFrame\n  go to movie \"b.vmov\"\n  put getAt([], 5)\nend\n",
       "Script error 60: Index out of range: 5\n"
       "  in member 1 of castLib 1 \"first\", line 3\n    put getAt([], 5)\n"},
      {"on startMovie\n  preloadMovie \"b.vmov\"\nend\n"
       "on exitFrame\n  go to movie \"b.vmov\"\n  put getAt([], 5)\nend\n",
       "Script error 60: Index out of range: 5\n"
       "  in member 1 of castLib 1 \"first\", line 6\n    put getAt([], 5)\n"},
      {"on exitFrame\n  go to frame \"nowhere\" of movie \"b.vmov\"\nend\n",
       "Script error 41: No such frame, marker or movie to go to: \"nowhere\"\n"
       "  in member 1 of castLib 1 \"first\", line 2\n    go to frame \"nowhere\" of movie \"b.vmov\"\n"},
      {"on exitFrame\n  member(\"first\").scriptText = \"-- 1\" & RETURN & \"-- 2\" & RETURN & \"-- 3\"\n"
       "  put getAt([], 3)\nend\n",
       "Script error 60: Index out of range: 3\n"
       "  in member 1 of castLib 1 \"first\", line 3\n    put getAt([], 3)\n"},
      {"on startMovie\n  add the actorList, new(script \"ticker\")\nend\n"
       "on exitFrame\n  go to movie \"b.vmov\"\nend\n",
       "Script error 60: Index out of range: 9\n"
       "  in member 2 of castLib 1 \"ticker\", line 4\n    if n = 3 then put getAt([], 9)\n"},
      {"on exitFrame\n  erase member(\"first\")\n  put getAt([], 5)\nend\n",
       "Script error 60: Index out of range: 5\n"
       "  in member 1 of castLib 1 \"first\", line 3\n    put getAt([], 5)\n"},
      {"on exitFrame\n  duplicate member(\"ticker\"), member(\"first\")\n  put getAt([], 5)\nend\n",
       "Script error 60: Index out of range: 5\n"
       "  in member 1 of castLib 1 \"first\", line 3\n    put getAt([], 5)\n"},
      {"on exitFrame\n  member(\"first\").media = member(\"ticker\").media\n  put getAt([], 5)\nend\n",
       "Script error 60: Index out of range: 5\n"
       "  in member 1 of castLib 1 \"first\", line 3\n    put getAt([], 5)\n"},
      {"function exitFrame() {\n  member(\"first\").erase();\n  nothingHere.x = 1;\n}\n",
       "Script error 4: ReferenceError: nothingHere is not defined\n"
       "  in member 1 of castLib 1 \"first\", line 3\n    nothingHere.x = 1;\n",
       true},
  };
  for (const auto& [script, error, javaScript] : cases) {
    TestBundle bundle;
    bundle.author("a.vmov",
                  std::string("m = new(#script)\nm.name = \"first\"\nm.scriptType = #movie\n") +
                      (javaScript ? "m.scriptSyntax = #javascript\n" : "") +
                      "m.scriptText = kMovie\n"
                      "p = new(#script)\np.name = \"ticker\"\np.scriptType = #parent\np.scriptText = kTicker",
                  {{"kMovie", script}, {"kTicker", ticker}});
    bundle.author("b.vmov",
                  "m = new(#script)\nm.name = \"next\"\nm.scriptType = #movie\nm.scriptText = kMovie\n"
                  "f = new(#script)\nf.scriptType = #score\nf.scriptText = kFrame\n"
                  "beginRecording\nset the frameScript to f.number\nupdateFrame\nendRecording",
                  {{"kMovie", "on startMovie\n  nothing\nend\n-- 4\n-- 5\n-- 6\n-- 7\n"},
                   {"kFrame", "on exitFrame\n  go the frame\nend\n"}});
    const Outcome outcome = runPlayer(bundle, "--headless --ticks 10 .");
    EXPECT_EQ(outcome.status, 1) << script;
    EXPECT_EQ(outcome.errors, error) << script;
  }
}

// A movie saved with a 3D member whose world scripts changed keeps the world as the member read it, or as its linked
// file holds it, unless a script asked for the whole world with saveWorld: the authoring program says so, naming the
// member, whether the change came through the member, through an object of its world or through a sprite's camera.
// The member's own settings are kept with the movie.
TEST(CommandLine, TheAuthoringProgramSaysWhenAWorldsChangesAreNotSaved) {
  TestBundle bundle;
  const std::string made = "on main\n  m = new(#quellarin3d)\n  m.newModel(\"box\")\n";
  bundle.write("make.orm", made + "  m.savew3d(\"box.w3d\")\nend\n");
  ASSERT_EQ(runPlayer(bundle, "make.orm", RUVI_AUTHOR_PROGRAM).status, 0);
  std::filesystem::copy_file(RUVI_FUZZ_CORPUS "/world_media/motions.w3d", bundle / "walk.w3d");
  const std::string imported = "on main\n  m = importFileInto(member(1), \"box.w3d\")\n  m = member(1)\n";
  // The imported member on the stage, as sprite 1 of frame 1, before any script reached its world.
  const std::string onStage =
      "on main\n  importFileInto(member(1), \"box.w3d\")\n  _movie.beginRecording()\n"
      "  sprite(1).member = member(1)\n  sprite(1).rect = rect(0, 0, 64, 48)\n  _movie.updateFrame()\n"
      "  _movie.endRecording()\n  _movie.go(1)\n";
  const std::string lost =
      ": what scripts changed in its world is not saved, since no saveWorld() asked for the whole world; the movie "
      "keeps the world as the member read it\n";
  const std::pair<std::string, std::string> cases[] = {
      {made + "end\n", "Saving member 1 of castLib 1" + lost},
      {made + "  m.saveWorld()\nend\n", ""},
      {"on main\n  m = new(#quellarin3d)\n  put m.modelCount()\n  m.bgColor = rgb(9, 9, 9)\nend\n", ""},
      {"on main\n  m = new(#quellarin3d)\n  m.camera[1].translate(0, 0, 10)\nend\n",
       "Saving member 1 of castLib 1" + lost},
      {imported + "  put m.model[1].name\nend\n", ""},
      {imported + "  m.model(\"box\").visibility = #none\nend\n", "Saving member 1 of castLib 1 (\"box\")" + lost},
      {imported + "  m.shader[1].blend = 50\nend\n", "Saving member 1 of castLib 1 (\"box\")" + lost},
      {onStage + "  put sprite(1).camera.fieldOfView > 0\nend\n", ""},
      {onStage + "  sprite(1).camera.fieldOfView = 10\nend\n", "Saving member 1 of castLib 1 (\"box\")" + lost},
      {"on main\n  m = new(#quellarin3d)\n  m.pathName = \"box.w3d\"\n  put m.model[1].name\nend\n", ""},
      // A save of the world to a file changes nothing that the movie keeps, also in a world laid out by hand whose
      // models take their shader lists only once something asks for them, as the save does.
      {imported + "  m.savew3d(\"again.w3d\")\nend\n", ""},
      {"on main\n  importFileInto(member(1), \"walk.w3d\")\n  member(1).savew3d(\"again.w3d\")\nend\n", ""},
      {"on main\n  m = new(#quellarin3d)\n  m.pathName = \"box.w3d\"\n  m.model[1].visibility = #none\nend\n",
       "Saving member 1 of castLib 1" + lost},
  };
  for (const auto& [script, errors] : cases) {
    bundle.write("s.orm", script);
    const Outcome outcome = runPlayer(bundle, "s.orm s.vmov", RUVI_AUTHOR_PROGRAM);
    EXPECT_EQ(outcome.status, 0) << script;
    EXPECT_EQ(outcome.errors, errors) << script;
    EXPECT_TRUE(std::filesystem::exists(bundle / "s.vmov")) << script;
  }
}

// A member saving its scene or its palettes writes its world as scripts left it, a model added beside the imported
// box included, so the authoring program warns of nothing and the movie played again holds both models; saving the
// original blocks drops the added model and says so. Saving the marked objects keeps neither model, which no script
// marked, and says so; before, it said that the movie kept the world as the member read it.
TEST(CommandLine, AWorldSavedByItsSceneOrPalettesKeepsWhatScriptsAdded) {
  TestBundle bundle;
  bundle.write("make.orm", "on main\n  m = new(#quellarin3d)\n  m.newModel(\"box\")\n  m.savew3d(\"box.w3d\")\nend\n");
  ASSERT_EQ(runPlayer(bundle, "make.orm", RUVI_AUTHOR_PROGRAM).status, 0);
  bundle.write("ruvi.ini", "[Movies]\n1=s.vmov\n");
  const struct {
    const char* mode;
    const char* errors;
    const char* models;
  } cases[] = {
      {"#saveScene", "", "2"},
      {"#savePalettes", "", "2"},
      {"#saveOriginal",
       "Saving member 1 of castLib 1 (\"box\"): what scripts changed in its world is not saved, since no saveWorld() "
       "asked for the whole world; the movie keeps the world as the member read it\n",
       "1"},
      {"#saveMarked",
       "Saving member 1 of castLib 1 (\"box\"): its FileSaveMode is #saveMarked, so the movie keeps of its world only "
       "the objects marked for saving since that was set; the rest of the world is not saved\n",
       "0"},
  };
  for (const auto& [mode, errors, models] : cases) {
    bundle.write("s.orm", fmt::format("on main\n  m = importFileInto(member(1), \"box.w3d\")\n  m = member(1)\n"
                                      "  m.newModel(\"ball\", m.newModelResource(\"r\", #sphere))\n"
                                      "  m.FileSaveMode = {}\n"
                                      "  s = new(#script)\n  s.scriptType = #movie\n"
                                      "  s.scriptText = \"on startMovie\" & RETURN & \"put member(1).model.count\"\n"
                                      "end\n",
                                      mode));
    const Outcome outcome = runPlayer(bundle, "s.orm s.vmov", RUVI_AUTHOR_PROGRAM);
    EXPECT_EQ(outcome.status, 0) << mode;
    EXPECT_EQ(outcome.errors, errors) << mode;
    HeadlessPlayer player(bundle);
    EXPECT_EQ(player.output(), models) << mode;
  }
}

// Each kind of toon that the authoring program gives a model, with a shader of its own, comes back in the movie played
// again: the model lists it, and removing it takes away the shaders that it added.
TEST(CommandLine, EveryKindOfToonComesBackFromTheAuthoringProgram) {
  TestBundle bundle;
  bundle.write("s.orm",
               "on main\n  w = new(#quellarin3d)\n  repeat with kind in [#toon, #toon1, #toon2, #inker]\n"
               "    k = w.newModel(string(kind), w.newModelResource(string(kind), #box))\n"
               "    k.shaderList = w.newShader(string(kind), #standard)\n    k.addModifier(kind)\n  end repeat\n"
               "  w.saveWorld()\n  s = new(#script)\n  s.scriptType = #movie\n"
               "  s.scriptText = \"on startMovie\" & RETURN & \"  w = member(1)\" & RETURN & "
               "\"  repeat with i = 1 to w.model.count\" & RETURN & \"    k = w.model(i)\" & RETURN & "
               "\"    put k.name, k.modifier, k.shader.nextShader\" & RETURN & "
               "\"    put k.removeModifier(k.modifier[1]), k.modifier, k.shader.nextShader\" & RETURN & "
               "\"  end repeat\" & RETURN & \"end\"\n"
               "end\n");
  ASSERT_EQ(runPlayer(bundle, "s.orm s.vmov", RUVI_AUTHOR_PROGRAM).errors, "");
  bundle.write("ruvi.ini", "[Movies]\n1=s.vmov\n");
  HeadlessPlayer player(bundle);
  EXPECT_EQ(player.output(),
            "\"toon\" [#toon] shaderPainter(\"\")\n1 [] 0\n"
            "\"toon1\" [#toon1] shaderEngraver(\"\")\n1 [] 0\n"
            "\"toon2\" [#toon2] shaderNewsprint(\"\")\n1 [] 0\n"
            "\"inker\" [#inker] shaderInker(\"\")\n1 [] 0");
}

// A played movie that saves itself says the same of each 3D member whose world a script changed without saveWorld,
// whatever the change: here a model moved in one world and a shader recoloured in another.
TEST(CommandLine, APlayedMovieSaysWhichWorldsChangesItsSaveDrops) {
  TestBundle bundle;
  bundle.write("make.orm", "on main\n  m = new(#quellarin3d)\n  m.newModel(\"box\")\n  m.savew3d(\"box.w3d\")\nend\n");
  ASSERT_EQ(runPlayer(bundle, "make.orm", RUVI_AUTHOR_PROGRAM).status, 0);
  bundle.write(
      "movie.orm",
      "on main\n"
      "  importFileInto(member(1), \"box.w3d\")\n"
      "  importFileInto(member(2), \"box.w3d\")\n"
      "  importFileInto(member(3), \"box.w3d\")\n"
      "  member(2).name = \"other\"\n"
      "  member(3).name = \"untouched\"\n"
      "  s = new(#script)\n"
      "  s.scriptType = #movie\n"
      "  s.scriptText = \"on startMovie\" & RETURN & \"  put member(3).model[1].transform.position\" & RETURN & \"  "
      "member(1).model[1].translate(0, 5, 0)\" & RETURN & \"  member(2).shader[1].diffuse = rgb(200, 0, 0)\" & "
      "RETURN & \"  saveMovie(\" & QUOTE & \"saved.vmov\" & QUOTE & \")\" & RETURN & \"  halt\" & RETURN & \"end\"\n"
      "end\n");
  ASSERT_EQ(runPlayer(bundle, "movie.orm movie.vmov", RUVI_AUTHOR_PROGRAM).errors, "");
  bundle.write("ruvi.ini", "[Movies]\n1=movie.vmov\n");
  const Outcome outcome = runPlayer(bundle, "--headless --ticks 10 .");
  EXPECT_EQ(outcome.status, 0);
  const std::string lost =
      ": what scripts changed in its world is not saved, since no saveWorld() asked for the whole world; the movie "
      "keeps the world as the member read it\n";
  EXPECT_EQ(outcome.errors,
            "Saving member 1 of castLib 1 (\"box\")" + lost + "Saving member 2 of castLib 1 (\"other\")" + lost);
  EXPECT_TRUE(std::filesystem::exists(bundle / "saved.vmov"));
}

// A played movie that shows a saved world on its stage, and saves itself, warns only of a change that its save drops:
// not of the camera that the sprite fits to its size, as it starts or as it grows, nor of the member's settings, which
// the movie keeps, set once or at every frame, nor of where the world's own motion takes a model, nor of a world that
// scripts only read, moved and moved back, filled and emptied again, or saved whole. A setting does not hide a change
// made before it, nor a motion a model that a script moved.
TEST(CommandLine, APlayedMovieWarnsOnlyOfChangesItsSaveDrops) {
  TestBundle maker;
  std::filesystem::copy_file(RUVI_MOTIONS_FILE, maker / "motions.w3d");
  maker.write("make.orm",
              "on main\n  m = new(#quellarin3d)\n  m.newModel(\"box\")\n  m.loadFile(\"motions.w3d\", FALSE)\n"
              "  hopper = m.newModel(\"hopper\", m.newModelResource(\"block\", #box))\n"
              "  hopper.addModifier(#keyframePlayer)\n  hopper.keyframePlayer.play(\"hop\", TRUE)\n"
              "  m.savew3d(\"box.w3d\")\nend\n");
  ASSERT_EQ(runPlayer(maker, "make.orm", RUVI_AUTHOR_PROGRAM).status, 0);
  const std::string settings =
      "  member(1).loop = 1\n  member(1).animationEnabled = 1\n  member(1).directionalPreset = #topCenter\n"
      "  member(1).textureType = #none\n  member(1).textureMember = \"NoTexture\"\n";
  const std::string lost =
      "Saving member 1 of castLib 1 (\"box\"): what scripts changed in its world is not saved, since no saveWorld() "
      "asked for the whole world; the movie keeps the world as the member read it\n";
  const struct {
    std::string startMovie;
    std::string errors;
    std::string exitFrame;
  } cases[] = {
      {"  put member(1).model.count\n", ""},
      {"  member(1).model[1].translate(0, 5, 0)\n  member(1).model[1].translate(0, -5, 0)\n", ""},
      {"  member(1).model[1].translate(0, 5, 0)\n  member(1).saveWorld()\n", ""},
      {"  member(1).model[1].translate(0, 5, 0)\n", lost},
      {"  member(1).shader[1].diffuse = rgb(200, 0, 0)\n", lost},
      {"  put member(1).model[1].name\n  member(1).bgColor = rgb(9, 9, 90)\n  member(1).ambientColor = rgb(40, 0, 0)\n"
       "  member(1).directionalColor = rgb(0, 80, 0)\n  member(1).diffuseColor = rgb(1, 2, 3)\n"
       "  member(1).specularColor = rgb(4, 5, 6)\n  member(1).cameraPosition = vector(0, 10, 300)\n",
       ""},
      {"  member(1).diffuseColor = rgb(1, 2, 3)\n  member(1).model[1].translate(0, 5, 0)\n", lost},
      {"", "",
       "  put member(1).model[1].name\n  member(1).bgColor = rgb(n * 9, 0, 0)\n"
       "  member(1).cameraPosition = vector(0, n, 300)\n"},
      {"", "", "  put member(1).model[1].name\n  sprite(1).rect = rect(0, 0, 64 + n * 8, 48 + n * 6)\n"},
      {"", lost, "  put member(1).model[1].name\n  sprite(1).camera.fieldOfView = 20 + n\n"},
      {"  member(1).newModel(\"ball\")\n  member(1).deleteModel(\"ball\")\n", ""},
      {"  member(1).newModel(\"ball\")\n", lost},
      {"  member(1).deleteModel(\"box\")\n", lost},
      {"", "", "  put member(1).model[1].name\n" + settings},
      {"  put member(1).model[1].name\n  member(1).textureType = #member\n  member(1).textureMember = \"member 3\"\n"
       "  member(1).directionalPreset = #bottomRight\n  member(1).loop = 0\n  member(1).animationEnabled = 0\n",
       ""},
      {"  member(1).newModel(\"ball\")\n" + settings, lost},
      {"  member(1).newModel(\"ball\")\n  member(1).textureType = #member\n  member(1).textureMember = \"member 3\"\n",
       lost},
      {"  member(1).model[1].translate(0, 5, 0)\n" + settings, lost},
      {"", lost, "  put member(1).model[1].name\n  if n = 4 then member(1).model[1].translate(0, 5, 0)\n" + settings},
      {"", "", "  put member(1).model(\"hopper\").transform.position.y > 0\n"},
      {"  member(1).model(\"hopper\").translate(0, 0, 5)\n", lost},
      {"", lost, "  if n = 3 then member(1).model(\"hopper\").translate(0, 0, 5)\n"},
  };
  for (const auto& [startMovie, errors, exitFrame] : cases) {
    TestBundle bundle;
    std::filesystem::copy_file(maker / "box.w3d", bundle / "box.w3d");
    bundle.author("movie.vmov",
                  "importFileInto(member(1), \"box.w3d\")\n"
                  "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kScript\n"
                  "new(#bitmap).image = image(8, 8, 32)\n"
                  "beginRecording\nsprite(1).member = member(1)\nsprite(1).rect = rect(0, 0, 64, 48)\nupdateFrame\n"
                  "endRecording\n",
                  {{"kScript", "on startMovie\n" + startMovie +
                                   "end\n"
                                   "on exitFrame\n  global n\n  n = n + 1\n" +
                                   exitFrame +
                                   "  if n = 5 then\n    saveMovie(\"saved.vmov\")\n    halt\n  end if\n"
                                   "  go the frame\nend\n"}});
    const Outcome outcome = runPlayer(bundle, "--headless --ticks 300 .");
    EXPECT_EQ(outcome.status, 0) << startMovie << exitFrame;
    EXPECT_EQ(outcome.errors, errors) << startMovie << exitFrame;
    EXPECT_TRUE(std::filesystem::exists(bundle / "saved.vmov")) << startMovie << exitFrame;
  }
}

// A played movie whose world only animates saves without a warning however its motions play: a key-frame motion that
// ends, a queue that moves on to its next motion, a skinned model's bones motion. What a script does to them, or to
// the models they move, still warns.
TEST(CommandLine, APlayedMovieDoesNotWarnOfItsWorldsOwnAnimation) {
  TestBundle maker;
  std::filesystem::copy_file(RUVI_MOTIONS_FILE, maker / "motions.w3d");
  std::filesystem::copy_file(RUVI_REED_FILE, maker / "reed.w3d");
  maker.write("make.orm",
              "on main\n  m = new(#quellarin3d)\n  m.loadFile(\"motions.w3d\", FALSE)\n"
              "  hopper = m.newModel(\"hopper\", m.newModelResource(\"block\", #box))\n"
              "  hopper.addModifier(#keyframePlayer)\n  hopper.keyframePlayer.play(\"hop\", FALSE)\n"
              "  hopper.keyframePlayer.queue(\"hop\", TRUE)\n  m.savew3d(\"hops.w3d\")\nend\n");
  ASSERT_EQ(runPlayer(maker, "make.orm", RUVI_AUTHOR_PROGRAM).status, 0);
  maker.write(
      "make.orm",
      "on main\n  m = new(#quellarin3d)\n  m.loadFile(\"reed.w3d\", FALSE)\n  m.model[1].addModifier(#bonesPlayer)\n"
      "  m.model[1].bonesPlayer.play(\"sway\", TRUE)\n  m.savew3d(\"sway.w3d\")\nend\n");
  ASSERT_EQ(runPlayer(maker, "make.orm", RUVI_AUTHOR_PROGRAM).status, 0);
  const std::string lost =
      "Saving member 1 of castLib 1 (\"box\"): what scripts changed in its world is not saved, since no saveWorld() "
      "asked for the whole world; the movie keeps the world as the member read it\n";
  const std::string hopper = "member(1).model(\"hopper\").keyframePlayer";
  // The hop lasts a second, and the movie plays for 100 frames at 30 a second; the member's loop is off for it, so that
  // the first hop ends, and on for the sway of two seconds.
  const struct {
    std::string world;
    std::string exitFrame;
    std::string errors;
  } cases[] = {
      {"hops.w3d", "", ""},
      {"hops.w3d", "  if n = 10 then " + hopper + ".playNext()\n", lost},
      {"hops.w3d", "  if n = 45 then " + hopper + ".removeLast()\n", lost},
      {"hops.w3d", "  if n = 45 then " + hopper + ".pause()\n", lost},
      {"hops.w3d", "  if n = 45 then member(1).model(\"hopper\").translate(0, 1, 0)\n", lost},
      {"sway.w3d", "", ""},
      {"sway.w3d", "  if n = 20 then member(1).model[1].bonesPlayer.pause()\n", lost},
      {"sway.w3d", "  if n = 20 then member(1).model[1].translate(0, 1, 0)\n", lost},
  };
  for (const auto& [world, exitFrame, errors] : cases) {
    TestBundle bundle;
    std::filesystem::copy_file(maker / world, bundle / "box.w3d");
    bundle.author(
        "movie.vmov",
        "importFileInto(member(1), \"box.w3d\")\n" + std::string(world == "hops.w3d" ? "member(1).loop = 0\n" : "") +
            "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kScript\n"
            "beginRecording\nsprite(1).member = member(1)\nsprite(1).rect = rect(0, 0, 64, 48)\nupdateFrame\n"
            "endRecording\n",
        {{"kScript", "on exitFrame\n  global n\n  n = n + 1\n  if n = 1 then put member(1).model[1].name\n" +
                         exitFrame + "  if n = 100 then\n    if member(1).model(\"hopper\") <> VOID then put " +
                         hopper +
                         ".playList.count\n    saveMovie(\"saved.vmov\")\n    halt\n  end if\n  go the frame\nend\n"}});
    const std::string command =
        "cd '" + bundle.path() + "' && '" RUVI_PROGRAM "' --headless --ticks 300 . > out.txt 2> errors.txt";
    EXPECT_EQ(std::system(command.c_str()), 0) << world << exitFrame;
    EXPECT_EQ(bundle.read("errors.txt"), errors) << world << exitFrame;
    // The first hop has ended and the queued one plays.
    if (world == "hops.w3d" && exitFrame.empty()) {
      EXPECT_EQ(bundle.read("out.txt"), " -- \"hopper\"\n -- 1\n");
    }
  }
}

// What the member's settings make in its world, a texture from a bitmap member and a turned light, a played movie's
// save keeps: the movie that it saves makes them again as it reads the world, so that they are no change to warn of.
TEST(CommandLine, TheObjectsOfAPlayedMoviesSettingsComeBackInTheMovieItSaves) {
  TestBundle bundle;
  bundle.write("make.orm", "on main\n  m = new(#quellarin3d)\n  m.newModel(\"box\")\n  m.savew3d(\"box.w3d\")\nend\n");
  ASSERT_EQ(runPlayer(bundle, "make.orm", RUVI_AUTHOR_PROGRAM).status, 0);
  bundle.author("movie.vmov",
                "importFileInto(member(1), \"box.w3d\")\n"
                "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kScript\n"
                "red = image(8, 8, 32)\nred.fill(red.rect, rgb(255, 0, 0))\nnew(#bitmap).image = red\n"
                "beginRecording\nsprite(1).member = member(1)\nsprite(1).rect = rect(0, 0, 64, 48)\nupdateFrame\n"
                "endRecording\n",
                {{"kScript",
                  "on startMovie\n  w = member(1)\n  put w.texture.count, w.shader[1].texture, w.light.count\n"
                  "  if the movieName contains \"saved\" then exit\n"
                  "  w.textureType = #member\n  w.textureMember = \"member 3\"\n  w.directionalPreset = #bottomRight\n"
                  "  put w.texture.count, w.shader[1].texture, w.light.count\nend\n"
                  "on exitFrame\n  global n\n  n = n + 1\n"
                  "  if n = 5 then\n    if not (the movieName contains \"saved\") then saveMovie(\"saved.vmov\")\n"
                  "    halt\n  end if\n  go the frame\nend\n"}});
  const auto play = [&](const std::string& movie) {
    bundle.write("ruvi.ini", "[Movies]\n1=" + movie + "\n");
    const std::string command =
        "cd '" + bundle.path() + "' && '" RUVI_PROGRAM "' --headless --ticks 300 . > out.txt 2> errors.txt";
    EXPECT_EQ(std::system(command.c_str()), 0) << movie;
    EXPECT_EQ(bundle.read("errors.txt"), "") << movie;
    return bundle.read("out.txt");
  };
  const std::string set = " -- 2 texture(\"member 3\") 2\n";
  EXPECT_EQ(play("movie.vmov"), " -- 1 texture(\"DefaultTexture\") 2\n" + set);
  EXPECT_EQ(play("saved.vmov"), set);
}

// What the authoring program prints of a script whose handler `main` makes a 3D member m and runs the statements, and
// the first line of what it says on standard error.
std::pair<std::string, std::string> authoredWith3DMember(const TestBundle& bundle, const std::string& statements) {
  bundle.write("s.orm", "on main\n  m = new(#quellarin3d)\n  " + replacingAll(statements, ";", "\n  ") + "\nend\n");
  const std::string command = "cd '" + bundle.path() + "' && '" RUVI_AUTHOR_PROGRAM "' s.orm > out.txt 2> errors.txt";
  EXPECT_NE(std::system(command.c_str()), -1);
  const std::string errors = bundle.read("errors.txt");
  return {bundle.read("out.txt"), errors.substr(0, errors.find('\n'))};
}

// Objects of a 3D world name the cause of what they refuse, and answer what they are asked as their kinds do.
TEST(CommandLine, ObjectsOfA3DWorldNameTheCauseOfARefusal) {
  TestBundle bundle;
  bundle.write("notes.pvr", "just some words, no texture");
  // A PVR header of 12 by 12 pixels at 4 bits (0x19), its 72 bytes of data stated and given.
  std::string odd(52, '\0');
  for (const auto& [at, value] : {std::pair{0, 52}, {4, 12}, {8, 12}, {16, 0x19}, {20, 72}, {44, 0x21525650}}) {
    for (int byte = 0; byte < 4; ++byte) odd[at + byte] = static_cast<char>(value >> (8 * byte));
  }
  bundle.write("odd.pvr", odd + std::string(72, '\x55'));
  const std::string mesh =
      "x = m.newMesh(\"x\", 1, 3);x.vertexList = [vector(0, 0, 0), vector(1, 0, 0), vector(0, 1, 0)];";
  const std::string meshNames =
      "[#name, #type, #modifier, #face, #vertexList, #normalList, #colorList, #textureCoordinateList, #textureLayer, "
      "#vertices, #normals, #colors, #textureCoordinates, #shader, #texCoordList, #texCoords]";
  const struct {
    std::string statements;
    std::string output;
    std::string error;
  } cases[] = {
      {"t = m.newTexture(\"t\", #fromImageObject, image(4, 4, 32));put t.image", "",
       "Script error 108: This kind of access is not supported: #image"},
      {"r = m.newModelResource(\"e\", #extruder);r.startPath()", "",
       "Script error 116: startPath begins a path within a letter: after startCompositeElement"},
      {"r = m.newModelResource(\"e\", #extruder);r.startCompositeElement()", "",
       "Script error 116: startCompositeElement begins a letter within a text: after startCompositePath"},
      {"r = m.newModelResource(\"e\", #extruder);r.startCompositePath();r.startCompositeElement();r.startPath();put 1",
       " -- 1\n", ""},
      {mesh + "x.face[1].vertices = [1, 1, 2];x.generateNormals(#flat)", "",
       "Script error 116: The mesh \"x\" makes no normals while a face names one vertex twice, or an element it does "
       "not hold"},
      {mesh + "x.face[1].vertices = [1, 2, 3];x.generateNormals(#flat);put x.normalList[1]",
       " -- vector(0.0000, 0.0000, 1.0000)\n", ""},
      {"m.newTexture(\"t\", #pvrTexture, \"notes.pvr\")", "",
       "Script error 97: The file \"notes.pvr\" of texture \"t\" is no PVR file, or it is damaged"},
      {"m.newTexture(\"t\", #pvrTexture, \"odd.pvr\")", "",
       "Script error 121: The PVR file \"odd.pvr\" of texture \"t\" has sides that are not powers of two, which its "
       "compressed data cannot have"},
      {"n = m.newShader(\"f\", #fresnel).nextShader;n.name = \"g\"", "",
       "Script error 108: The fresnel shader lets no script set its name"},
      {"n = m.newShader(\"f\", #fresnel).nextShader;p = m.newShader(\"p\", #painter).nextShader;m.resetWorld();"
       "put n;put p",
       " -- VOID\n -- VOID\n", ""},
      {"put [m.newTexture(4), m.newMotion(1)]", " -- [VOID, VOID]\n", ""},
      {mesh + "put x.dbgPropList();m.deleteModelResource(\"x\");put x.dbgPropList()", " -- []\n -- " + meshNames + "\n",
       ""},
      {"put [m.newTexture(\"t\", #fromImageObject, image(4, 4, 32)).compressed, m.newTexture(\"u\").compressed]",
       " -- [1, 0]\n", ""},
      // A camera's layers take only a texture of the camera's own world.
      {"t = m.newTexture(\"t\");m.resetWorld();m.camera(1).addOverlay(t, point(0, 0), 0)", "",
       "Script error 116: The camera \"DefaultView\" refuses that value for its addOverlay: it was deleted from its 3D "
       "world, or the world was reset"},
      {"t = new(#quellarin3d).newTexture(\"t\");m.camera(1).insertBackdrop(1, t, point(0, 0), 0)", "",
       "Script error 116: The camera \"DefaultView\" refuses that value for its insertBackdrop: it belongs to another "
       "3D "
       "world"},
      {"c = m.camera(1);c.addOverlay(m.newTexture(\"t\"), point(0, 0), 0);c.overlay[1].source = "
       "new(#quellarin3d).newTexture(\"u\")",
       "",
       "Script error 116: The camera \"DefaultView\" refuses that value for its overlay[1].source: it belongs to "
       "another 3D world"},
      {"c = m.camera(1);c.addOverlay(m.newTexture(\"t\"), point(0, 0), 0);put c.overlay[1].source.name", " -- \"t\"\n",
       ""},
  };
  for (const auto& [statements, output, error] : cases) {
    EXPECT_EQ(authoredWith3DMember(bundle, statements), std::pair(output, error)) << statements;
  }
}

// A failed method or property set of a 3D member, or of an object of its world, says what failed in the 3D layer's own
// words, naming the object, the file, the value or the method, once.
TEST(CommandLine, A3DMemberSaysWhatItsMethodOrPropertyFailedOn) {
  TestBundle bundle;
  bundle.write("notes.w3d", "just some words, no world");
  // A world file's header (its tag, then 8 bytes: version 17 and a length of 28) and a block of 64 bytes past it.
  constexpr uint8_t kDamaged[] = {0x49, 0x46, 0x58, 0x00, 0x08, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0x1c, 0x00,
                                  0x00, 0x00, 0x01, 0xff, 0xff, 0xff, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  bundle.write("damaged.w3d", std::string(std::begin(kDamaged), std::end(kDamaged)));
  // A header alone, of version 18 and a length of 16.
  constexpr uint8_t kLater[] = {0x49, 0x46, 0x58, 0x00, 0x08, 0x00, 0x00, 0x00,
                                0x12, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00};
  bundle.write("later.w3d", std::string(std::begin(kLater), std::end(kLater)));
  const std::pair<std::string, std::string> cases[] = {
      {"m.loadFile(\"later.w3d\")",
       "Script error 97: The world file \"later.w3d\" is of a format version that is not read\n  in s.orm, line 3\n"},
      {"l = m.newLight(\"l\", #point)\n  put l.blurmotion",
       "Script error 116: The light \"l\" has no blurmotion: only models, groups and cameras keep a blur\n"
       "  in s.orm, line 4\n"},
      // Read by the message, the property is worded as it is read by name.
      {"l = m.newLight(\"l\", #point)\n  put l.getProp(#blurmotion)",
       "Script error 116: The light \"l\" has no blurmotion: only models, groups and cameras keep a blur\n"
       "  in s.orm, line 4\n"},
      {"r = m.newModelResource(\"e\", #extruder)\n  r.startCompositePath()\n  repeat with i = 1 to 66\n"
       "    r.startCompositeElement()\n    r.endCompositeElement(point(10, 0))\n  end repeat",
       "Script error 61: startCompositeElement begins letter 66 of a text, which holds at most 65\n"
       "  in s.orm, line 6\n"},
      // 21,846 faces of three corners each need 65,538 vertices of one shader, two more than a mesh holds.
      {"r = m.newMesh(\"q\", 21846, 65538)\n  repeat with i = 1 to 21846\n"
       "    r.face[i].vertices = [3 * i - 2, 3 * i - 1, 3 * i]\n  end repeat\n  r.build()",
       "Script error 61: The mesh \"q\" is not built: the faces that wear one shader need more than 65536 vertices, "
       "each corner's own position, normal and texture coordinates counted once; give some of them another shader\n"
       "  in s.orm, line 7\n"},
      {"t = m.newTexture(\"t\")\n  t.member = new(#shape)",
       "Script error 55: The texture \"t\" is made from a cast member's image, and that member has none\n"
       "  in s.orm, line 4\n"},
      {"m.newTexture(\"t\", #fromCastMember, new(#shape))",
       "Script error 35: A texture of #fromCastMember is made from a cast member's image, and the member given to "
       "texture \"t\" has none\n  in s.orm, line 3\n"},
      {"i = image(8, 8, 32)\n  m.newTexture(\"c\", #cubemapTexture, 64, i, i, i, i, i, i)",
       "Script error 121: The faces of texture \"c\" are square images whose sides are its edge, 64 pixels\n"
       "  in s.orm, line 4\n"},
      {"m.newMesh(\"x\", 1, 3).generateNormals()",
       "Script error 22: generateNormals takes one argument, the way of generating normals: #flat or #smooth\n"
       "  in s.orm, line 3\n"},
      {"s = m.newShader(\"s\", #standard)\n  m.deleteShader(\"s\")\n  put ilk(s)",
       "Script error 116: The shader is gone: it was deleted from its 3D world, or the world was reset\n"
       "  in s.orm, line 5\n"},
      {"f = m.camera(1).fog",
       "Script error 55: The fog of a camera is no value of its own: its settings are reached through it, as in "
       "c.fog.near\n  in s.orm, line 3\n"},
      {"put m.camera(1).colorBuffer",
       "Script error 108: The colorBuffer of a camera is no value of its own: its settings are reached through it, as "
       "in c.colorBuffer.clearAtRender\n  in s.orm, line 3\n"},
      {"m.camera(1).fog.decayMode = #foo",
       "Script error 55: #foo is not a decay mode of fog: #linear, #exponential or #exponential2\n  in s.orm, line "
       "3\n"},
      {"p = m.newModelResource(\"p\", #particle)\n  p.tweenMode = #foo",
       "Script error 55: #foo is not a tween mode of particles: #age or #velocity\n  in s.orm, line 4\n"},
      {"p = m.newModelResource(\"p\", #particle)\n  p.emitter.mode = #foo",
       "Script error 55: #foo is not an emission mode of particles: #burst or #stream\n  in s.orm, line 4\n"},
      {"p = m.newModelResource(\"p\", #particle)\n  e = p.emitter",
       "Script error 55: The emitter of particles is no value of its own: its settings are reached through it, as in "
       "p.emitter.numParticles\n  in s.orm, line 4\n"},
      {"b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n  b.addModifier(#meshDeform)\n  k = b.meshDeform.mesh",
       "Script error 55: The mesh of a meshDeform modifier is reached by its number, as in "
       "m.meshDeform.mesh[1].vertexList\n  in s.orm, line 5\n"},
      {"b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n  b.addModifier(#meshDeform)\n  b.meshDeform.mesh = []",
       "Script error 55: The mesh of a meshDeform modifier is reached by its number, as in "
       "m.meshDeform.mesh[1].vertexList\n  in s.orm, line 5\n"},
      {"s = m.newShader(\"s\", #standard)\n  put s.textureModeList[9]",
       "Script error 113: The shader \"s\" has eight texture layers, 1 to 8: textureModeList[9] is none of them\n"
       "  in s.orm, line 4\n"},
      {"put m.shader(1).textureList[0]",
       "Script error 121: The shader \"DefaultShader\" has eight texture layers, 1 to 8: textureList[0] is none of "
       "them\n  in s.orm, line 3\n"},
      // Through a model's shaderList, in every slot's shader, the shader says the same.
      {"b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n  put b.shaderList.textureList[9]",
       "Script error 121: The shader \"DefaultShader\" has eight texture layers, 1 to 8: textureList[9] is none of "
       "them\n  in s.orm, line 4\n"},
      {"b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n  b.shaderList.textureModeList[9] = #none",
       "Script error 113: The shader \"DefaultShader\" has eight texture layers, 1 to 8: textureModeList[9] is none "
       "of them\n  in s.orm, line 4\n"},
      {"b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n  put b.inker.lineColor",
       "Script error 55: The model \"b\" has no inker modifier: addModifier(#inker) gives it one\n  in s.orm, line "
       "4\n"},
      {"b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n  b.addModifier(#toon)\n  b.removeModifier(#toon)\n"
       "  b.toon.style = #toon",
       "Script error 55: The model \"b\" has no toon modifier: addModifier(#toon) gives it one\n  in s.orm, line 6\n"},
      {"p = m.newModelResource(\"p\", #particle)\n  p.sizeRange = 5",
       "Script error 55: The sizeRange of particles is no value of its own: its settings are reached through it, as in "
       "p.sizeRange.start\n  in s.orm, line 4\n"},
      {"p = m.newModelResource(\"p\", #particle)\n  p.blendFunction = 2",
       "Script error 121: 2 is not a blend function of particles: #replace, #add, #multiply or #blend\n  in s.orm, "
       "line 4\n"},
      {"b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n  b.addModifier(#sds)\n  b.sds.subdivision = #flat",
       "Script error 55: #flat is not a way of subdividing: #uniform or #adaptive\n  in s.orm, line 5\n"},
      {"m.newModel(\"a\", 5)",
       "Script error 28: newModel takes a name and a model resource of the 3D world to show: 5 is no model resource\n"
       "  in s.orm, line 3\n"},
      // A shader's setting refused by the shader behind it in the chain is told in that shader's words.
      {"s = m.newShader(\"f\", #painter)\n  s.colorSteps = 1",
       "Script error 61: The shaderPainter refuses 1 for its colorSteps\n  in s.orm, line 4\n"},
      // A name that the inker's table holds but leaves to a next shader, which it lacks, is not found: no value of it
      // is refused.
      {"s = m.newShader(\"i\", #inker)\n  s.lineSize = 3",
       "Script error 55: Property not found: #lineSize\n  in s.orm, line 4\n"},
      // An effect keeps no vectors: the one refused is named, not said to be missing.
      {"s = m.newShader(\"f\", #fresnel)\n  s.v = 2\n  s.v = vector(1, 2, 3)",
       "Script error 55: The fresnel shader keeps no vector for #v: its effect holds integers, floats and transforms\n"
       "  in s.orm, line 5\n"},
      {"m.newModel(\"box\")\n  m.newModel(\"box\")",
       "Script error 115: The 3D world already holds a model named \"box\"\n  in s.orm, line 4\n"},
      {"m.newModelResource(\"r\", #box)\n  m.newModelResource(\"r\", #box)",
       "Script error 115: The 3D world already holds a model resource named \"r\"\n  in s.orm, line 4\n"},
      // A name is told as held by the object that holds it, of whatever kind that shares its palette.
      {"m.newGroup(\"g\")\n  m.newModel(\"g\")",
       "Script error 115: The 3D world already holds a group named \"g\"\n  in s.orm, line 4\n"},
      {"m.newModelResource(\"r\", #box)\n  m.newParticle(\"r\")",
       "Script error 115: The 3D world already holds a model resource named \"r\"\n  in s.orm, line 4\n"},
      {"m.newModel(\"x\")\n  m.newGroup(\"g\").clone(\"x\")",
       "Script error 115: The 3D world already holds a model named \"x\"\n  in s.orm, line 4\n"},
      {"m.newGroup(\"temp-unnamed-node\")\n  m.newGroup(\"g\").clone()",
       "Script error 115: clone() without a name makes its copy under the name \"temp-unnamed-node\", which the 3D "
       "world already holds\n  in s.orm, line 4\n"},
      {"m.loadFile(\"gone.w3d\")", "Script error 122: The world file \"gone.w3d\" was not found\n  in s.orm, line 3\n"},
      {"m.loadFile(\"notes.w3d\")",
       "Script error 97: The file \"notes.w3d\" is no world file, or it is damaged\n  in s.orm, line 3\n"},
      {"m.loadFile(\"damaged.w3d\", 0)",
       "Script error 97: The file \"damaged.w3d\" is no world file, or it is damaged\n  in s.orm, line 3\n"},
      {"m.saveWorld(\"w.w3d\")", "Script error 20: No arguments expected: #saveWorld\n  in s.orm, line 3\n"},
      {"m.savew3d(\"nowhere/w.w3d\")",
       "Script error 97: The world could not be saved to the file \"nowhere/w.w3d\", since the file could not be "
       "stored on the disk\n  in s.orm, line 3\n"},
      {"b = m.newModel(\"b\")\n  m.newModel(\"c\")\n  b.clone(\"c\")",
       "Script error 115: The 3D world already holds a model named \"c\"\n  in s.orm, line 5\n"},
      {"g = m.newGroup(\"g\")\n  g.cloneDeep(\"World\")",
       "Script error 115: The 3D world already holds a group named \"World\"\n  in s.orm, line 4\n"},
      {"b = m.newModel(\"b\")\n  b.pointAt(b.worldPosition)",
       "Script error 117: The model \"b\" cannot point at the point where it stands\n  in s.orm, line 4\n"},
      {"b = m.newModel(\"b\")\n  m.deleteModel(\"b\")\n  b.translate(1, 2, 3)",
       "Script error 116: The model is gone: it was deleted from its 3D world, or the world was reset\n"
       "  in s.orm, line 5\n"},
      {"r = m.newMesh(\"r\", 1, 3, 0, 0, 0)\n  m.deleteModelResource(\"r\")\n  r.build()",
       "Script error 116: The mesh is gone: it was deleted from its 3D world, or the world was reset\n"
       "  in s.orm, line 5\n"},
      {"m.newShader(\"s\", #teapot)", "Script error 12: #teapot is not a kind of shader\n  in s.orm, line 3\n"},
      {"m.newLight(\"l\", #teapot)", "Script error 121: #teapot is not a kind of light\n  in s.orm, line 3\n"},
      {"m.newModelResource(\"r\", #teapot)",
       "Script error 121: #teapot is not a kind of model resource that newModelResource makes\n  in s.orm, line 3\n"},
      {"m.newModelResource(\"q\", #mesh)",
       "Script error 121: #mesh is not a kind of model resource that newModelResource makes: newMesh makes a mesh\n"
       "  in s.orm, line 3\n"},
      {"m.newModelResource(\"\", #box)",
       "Script error 121: Invalid parameter: #newModelResource\n  in s.orm, line 3\n"},
      {"m.newModelResource(\"q\", #sphere, #left)",
       "Script error 121: #left is not a facing of a primitive: #front, #back or #both\n  in s.orm, line 3\n"},
      {"m.newTexture(\"t\", #teapot)", "Script error 11: #teapot is not a kind of texture\n  in s.orm, line 3\n"},
      {"m.newTexture(\"t\", #pvrTexture, \"gone.pvr\")",
       "Script error 122: The PVR file \"gone.pvr\" of texture \"t\" was not found\n  in s.orm, line 3\n"},
      {"c = m.camera(1)\n  c.insertBackdrop(1, m.newTexture(\"t\"), point(0, 0))",
       "Script error 113: insertBackdrop takes an index, a texture, a loc and a rotation\n  in s.orm, line 4\n"},
      {"m.camera(1).addOverlay(m.newTexture(\"t\"), point(0, 0))",
       "Script error 113: addOverlay takes a texture, a loc and a rotation\n  in s.orm, line 3\n"},
      {"m.newTexture(\"t\", #renderTexture, 0, 16)",
       "Script error 121: The sides of texture \"t\" are from 1 to 4096 pixels\n  in s.orm, line 3\n"},
      {"m.registerForEvent(#keyDown, #h, 0)",
       "Script error 97: #keyDown is not an event of a 3D world: keys reach the movie's own handlers\n"
       "  in s.orm, line 3\n"},
      {"m.registerForEvent(#collideWith, #h, 0, 5)",
       "Script error 121: #collideWith names the model whose collisions it reports: its fourth argument is none\n"
       "  in s.orm, line 3\n"},
      {"put m.modelsUnderRay(vector(0, 0, 0), vector(0, 0, -1), 3, #teapot)",
       "Script error 121: #teapot is not a level of detail: #simple or #detailed\n  in s.orm, line 3\n"},
      {"m.cloneMotionFromCastmember(\"a\", \"walk\", m)",
       "Script error 12: The 3D member to clone from holds no motion named \"walk\"\n  in s.orm, line 3\n"},
      {"m.newTexture(\"t\").renderFormat = #rgba9999",
       "Script error 121: #rgba9999 is not a render format of textures: #default, #rgba8888, #rgba8880, #rgba5650, "
       "#rgba5550, #rgba5551, #rgba4444\n  in s.orm, line 3\n"},
      // A model's modifiers held past a reset say that they are gone, each by the name it was added with.
      {"b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n  b.addModifier(#collision)\n"
       "  c = b.collision\n  m.resetWorld()\n  c.mode = #box",
       "Script error 116: The collision is gone: it was deleted from its 3D world, or the world was reset\n"
       "  in s.orm, line 7\n"},
      {"b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n  b.addModifier(#keyframePlayer)\n"
       "  k = b.keyframePlayer\n  m.resetWorld()\n  k.play()",
       "Script error 116: The keyframePlayer is gone: it was deleted from its 3D world, or the world was reset\n"
       "  in s.orm, line 7\n"},
      {"b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n  b.addModifier(#meshDeform)\n"
       "  d = b.meshDeform.mesh[1]\n  m.resetWorld()\n  put d.vertexList",
       "Script error 116: The meshDeform is gone: it was deleted from its 3D world, or the world was reset\n"
       "  in s.orm, line 7\n"},
      {"b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n  t = b.toon\n  m.resetWorld()\n  t.style = #toon",
       "Script error 116: The model is gone: it was deleted from its 3D world, or the world was reset\n"
       "  in s.orm, line 6\n"},
      {"m.sendEvent(#collideAny)",
       "Script error 121: #collideAny is raised by the 3D world itself and cannot be sent\n  in s.orm, line 3\n"},
      {"m.newGroup(\"g\").registerScript(#collideWith, #hit, 0)",
       "Script error 121: The group \"g\" takes no #collideWith handler: only a model collides, and #collideAny hears "
       "every collision\n  in s.orm, line 3\n"},
      {"m.registerForEvent(#collideWith, #hit, 0, m.light(1))",
       "Script error 121: #collideWith names the model whose collisions it reports: only a model collides\n"
       "  in s.orm, line 3\n"},
      // A read of the list names the first layer whose texture was deleted, a read of one layer that layer, and a
      // layer outside the eight is told as before.
      {"s = m.newShader(\"s\", #standard)\n  s.textureList[3] = m.newTexture(\"t\")\n  m.deleteTexture(\"t\")\n"
       "  put s.textureList",
       "Script error 113: Layer 3 of the textureList of the shader \"s\" holds a texture that was deleted from its 3D "
       "world: set the layer to a texture, or to VOID\n  in s.orm, line 6\n"},
      {"s = m.newShader(\"s\", #standard)\n  s.textureList[3] = m.newTexture(\"t\")\n  s.textureList[5] = "
       "m.newTexture(\"u\")\n"
       "  m.deleteTexture(\"t\")\n  m.deleteTexture(\"u\")\n  put s.textureList[5]",
       "Script error 113: Layer 5 of the textureList of the shader \"s\" holds a texture that was deleted from its 3D "
       "world: set the layer to a texture, or to VOID\n  in s.orm, line 8\n"},
      // An overlay whose texture was deleted says so; a backdrop reads VOID.
      {"c = m.camera(1)\n  c.addBackdrop(m.newTexture(\"t\"), point(0, 0), 0)\n  c.addOverlay(m.texture(\"t\"), "
       "point(0, 0), 0)\n  m.deleteTexture(\"t\")\n  put c.backdrop[1].source\n  put c.overlay[1].source",
       "Script error 113: Overlay 1 of the camera \"DefaultView\" shows a texture that was deleted from its 3D world: "
       "set its source to a texture\n  in s.orm, line 8\n"},
      {"s = m.newShader(\"s\", #standard)\n  s.textureList[3] = m.newTexture(\"t\")\n  m.deleteTexture(\"t\")\n"
       "  put s.textureList[9]",
       "Script error 121: The shader \"s\" has eight texture layers, 1 to 8: textureList[9] is none of them\n"
       "  in s.orm, line 6\n"},
      {"m.sendEvent(#animationEnded)",
       "Script error 121: #animationEnded is raised by the 3D world itself and cannot be sent\n  in s.orm, line 3\n"},
      {"m.sendEvent(#ping)",
       "Script error 12: #ping names no event of this 3D world: registerForEvent gives it a handler first\n"
       "  in s.orm, line 3\n"},
      {"e = newppeffect(#ppglow)",
       "Script error 11: #ppglow is not a kind of post effect: #ppblurmotion, #ppconvolution, #ppadjustcolor, "
       "#ppbloom, #ppblendtextures, #ppdepthoffield or #ppnightvision\n  in s.orm, line 3\n"},
      {"m.newMesh(\"x\", 1, 3).generateNormals(#round)",
       "Script error 113: #round is not a way of generating normals: #flat or #smooth\n  in s.orm, line 3\n"},
      {"b = m.newModel(\"b\")\n  b.addModifier(#sphere)",
       "Script error 113: #sphere is not a kind of modifier\n  in s.orm, line 4\n"},
      // The path properties read the file they name at once.
      {"m.pathName = \"gone.w3d\"",
       "Script error 122: The world file \"gone.w3d\" was not found\n  in s.orm, line 3\n"},
      {"m.fileName = \"damaged.w3d\"",
       "Script error 97: The file \"damaged.w3d\" is no world file, or it is damaged\n  in s.orm, line 3\n"},
      {"m.FileSaveMode = #saveEverything", "Script error 61: #saveEverything is not a save mode\n  in s.orm, line 3\n"},
      {"m.PrimitiveOrientation = #up",
       "Script error 121: #up is not an orientation of primitives\n  in s.orm, line 3\n"},
      {"m.textureType = #fromFile",
       "Script error 61: #fromFile is not a value of textureType, which takes #none, #Default, #Member\n"
       "  in s.orm, line 3\n"},
      // A property set that the object refused names the object, the property with its index and the value; a name
      // that is no property of it is not found.
      {"l = m.newLight(\"l\", #point)\n  l.type = #teapot",
       "Script error 55: The light \"l\" refuses #teapot for its type\n  in s.orm, line 4\n"},
      {"l = m.newLight(\"l\", #point)\n  l.teapot = 5",
       "Script error 55: Property not found: #teapot\n  in s.orm, line 4\n"},
      // A layer that no shader has is refused for the layer, whatever the value.
      {"m.shader[1].textureList[20] = VOID",
       "Script error 113: The shader \"DefaultShader\" has eight texture layers, 1 to 8: textureList[20] is none of "
       "them\n  in s.orm, line 3\n"},
      {"m.shader[1].blendFunctionList[2] = #teapot",
       "Script error 121: The shader \"DefaultShader\" refuses #teapot for its blendFunctionList[2]\n  in s.orm, line "
       "3\n"},
      {"m.newMesh(\"x\", 1, 3).vertexList[20] = vector(0, 0, 0)",
       "Script error 60: The vertexList of the mesh \"x\" has no item 20\n  in s.orm, line 3\n"},
      {"m.newMesh(\"x\", 1, 3, 0, 2).colorList[1] = 5",
       "Script error 105: The mesh \"x\" refuses 5 for its colorList[1]\n  in s.orm, line 3\n"},
      // An item that is there, given a value out of range.
      {"m.newMesh(\"x\", 1, 3).vertexList[2] = vector(0, 1.0e39, 0)",
       "Script error 61: The mesh \"x\" refuses that value for its vertexList[2]\n  in s.orm, line 3\n"},
      // A model's modifier that refuses a setting says so, though its shaders lack the property.
      {"b = m.newModel(\"b\", m.newModelResource(\"r\", #sphere))\n  b.addModifier(#inker)\n"
       "  b.inker.creaseAngle = sqrt(-1)",
       "Script error 61: This value is not allowed here: #creaseAngle\n  in s.orm, line 5\n"},
      {"m.cameraPosition = vector(sqrt(-1), 0, 0)",
       "Script error 61: The 3D member refuses that value for its cameraPosition\n  in s.orm, line 3\n"},
      // A number refused is written as a script prints it.
      {"m.camera(1).fieldOfView = sqrt(-1)",
       "Script error 61: The camera \"DefaultView\" refuses NAN for its fieldOfView\n  in s.orm, line 3\n"},
      // JavaScript is told in the same words.
      {"s = new(#script)\n  s.scriptType = #movie\n  s.scriptSyntax = #javaScript\n"
       "  s.scriptText = \"function dim(c) { c.fieldOfView = NaN; }\"\n  dim(m.camera(1))",
       "Script error 61: The camera \"DefaultView\" refuses NAN for its fieldOfView\n  in member 2 of castLib 1, line "
       "1\n"},
      {"m.camera(1).hither = -2.5",
       "Script error 61: The camera \"DefaultView\" refuses -2.5000 for its hither\n  in s.orm, line 3\n"},
      // An object given that is gone is named as the value, where the model itself was said to be gone.
      {"s = m.newShader(\"s\", #standard)\n  m.deleteShader(\"s\")\n  b = m.newModel(\"b\")\n  b.shaderList = s",
       "Script error 116: The model \"b\" refuses that value for its shaderList: it was deleted from its 3D world, or "
       "the world was reset\n  in s.orm, line 6\n"},
      // One of another world is that world's, and is not gone.
      {"s = m.newShader(\"s\", #standard)\n  s.textureList[2] = new(#quellarin3d).newTexture(\"t\")",
       "Script error 116: The shader \"s\" refuses that value for its textureList[2]: it belongs to another 3D world\n"
       "  in s.orm, line 4\n"},
      // A model given another world's shader keeps its own, where it took the default shader in their place.
      {"b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n  b.shaderList = new(#quellarin3d).newShader(\"o\", "
       "#standard)",
       "Script error 116: The model \"b\" refuses that value for its shaderList: it belongs to another 3D world\n"
       "  in s.orm, line 4\n"},
      {"b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n  b.shader = new(#quellarin3d).newShader(\"o\", "
       "#standard)",
       "Script error 116: The model \"b\" refuses that value for its shader: it belongs to another 3D world\n"
       "  in s.orm, line 4\n"},
      {"b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n  o = new(#quellarin3d).newShader(\"o\", #standard)\n"
       "  b.shaderList = [m.shader[1], o]",
       "Script error 116: The model \"b\" refuses that value for its shaderList: it belongs to another 3D world\n"
       "  in s.orm, line 5\n"},
      {"s = m.newShader(\"s\", #standard)\n  m.deleteShader(\"s\")\n  b = m.newModel(\"b\", m.newModelResource(\"r\", "
       "#box))\n  b.shaderList = [m.shader[1], s]",
       "Script error 116: The model \"b\" refuses that value for its shaderList: it was deleted from its 3D world, or "
       "the world was reset\n  in s.orm, line 6\n"},
      // A model resource of another world, or one deleted, is named as such, as a shader is.
      {"b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n"
       "  b.resource = new(#quellarin3d).newModelResource(\"o\", #box)",
       "Script error 116: The model \"b\" refuses that value for its resource: it belongs to another 3D world\n"
       "  in s.orm, line 4\n"},
      {"r = m.newModelResource(\"r\", #box)\n  m.deleteModelResource(\"r\")\n  b = m.newModel(\"b\")\n  b.resource = r",
       "Script error 116: The model \"b\" refuses that value for its resource: it was deleted from its 3D world, or "
       "the world was reset\n  in s.orm, line 6\n"},
      {"r = m.newModelResource(\"r\", #box)\n  m.deleteModelResource(\"r\")\n  m.newModel(\"b\", r)",
       "Script error 116: newModel takes a name and a model resource of the 3D world to show: the object given was "
       "deleted from its 3D world, or the world was reset\n  in s.orm, line 5\n"},
      {"m.newModel(\"b\", new(#quellarin3d).newModelResource(\"o\", #box))",
       "Script error 12: newModel takes a name and a model resource of the 3D world to show: that model resource "
       "belongs to another 3D world\n  in s.orm, line 3\n"},
      // A modifier of the world itself is no resource, where it was said to be another world's.
      {"b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n  b.addModifier(#sds)\n  b.resource = b.sds",
       "Script error 121: The model \"b\" refuses that value for its resource\n  in s.orm, line 5\n"},
      {"b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n  b.addModifier(#meshDeform)\n"
       "  m.newModel(\"c\", b.meshDeform)",
       "Script error 28: newModel takes a name and a model resource of the 3D world to show: that value is no model "
       "resource\n  in s.orm, line 5\n"},
      // A primitive's size or angle refused names the value and what the setting takes.
      {"m.newModelResource(\"r\", #sphere).radius = -5",
       "Script error 61: The sphere \"r\" refuses -5 for its radius, a size above 0\n  in s.orm, line 3\n"},
      {"m.newModelResource(\"r\", #box).widthVertices = 1",
       "Script error 61: The box \"r\" refuses 1 for its widthVertices, a count from 2\n  in s.orm, line 3\n"},
      {"m.newModelResource(\"r\", #sphere).resolution = 100000",
       "Script error 61: The sphere \"r\" refuses 100000 for its resolution, more than the meshes of the shape can "
       "hold\n  in s.orm, line 3\n"},
      {"m.newModelResource(\"r\", #cylinder).startAngle = 400",
       "Script error 61: The cylinder \"r\" refuses 400 for its startAngle, an angle from 0 to 360 degrees\n"
       "  in s.orm, line 3\n"},
      // A blend time below 0 names the value refused.
      {"b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n  b.addModifier(#keyframePlayer)\n"
       "  b.keyframePlayer.blendTime = -5",
       "Script error 121: The keyframePlayer refuses -5 for its blendTime, a time in milliseconds from 0\n"
       "  in s.orm, line 5\n"},
      // A level of detail out of range names the value refused, in Ormel and JavaScript.
      {std::string("m.loadFile(\"") + RUVI_REED_FILE +
           "\")\n  m.model(\"reed\").addModifier(#lod)\n"
           "  m.model(\"reed\").lod.level = 150",
       "Script error 61: The lod modifier refuses 150 for its level, a percent from 0 to 100\n  in s.orm, line 5\n"},
      {std::string("m.loadFile(\"") + RUVI_REED_FILE +
           "\")\n  m.model(\"reed\").addModifier(#lod)\n"
           "  s = new(#script)\n  s.scriptType = #movie\n  s.scriptSyntax = #javaScript\n"
           "  s.scriptText = \"function lower(d) { d.bias = -1; }\"\n  lower(m.model(\"reed\").lod)",
       "Script error 61: The lod modifier refuses -1 for its bias, a percent from 0\n  in member 2 of castLib 1, line "
       "1\n"},
      {"m.loadFile()",
       "Script error 22: loadFile takes the name of a world file, then whether it empties the world first and whether "
       "it renames what would clash\n  in s.orm, line 3\n"},
      {"b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n  b.addModifier(#keyframePlayer)\n"
       "  b.keyframePlayer.play(\"hpo\")",
       "Script error 113: The 3D world holds no motion named \"hpo\" to play\n  in s.orm, line 5\n"},
      {"m.newModel(\"b\").userData[20] = 5",
       "Script error 60: The userData of the model \"b\" has no item 20\n  in s.orm, line 3\n"},
      // Counts that no mesh can hold are named, where the player's text came with the result's number.
      {"m.newMesh(\"x\", 100000000, 3)",
       "Script error 61: No mesh holds 100000000 faces, 3 vertices, 0 normals, 0 colours and 0 texture coordinates\n"
       "  in s.orm, line 3\n"},
      // A node that its parents' scales, each accepted, place beyond single precision: what reads its place says so.
      {"f = m.newGroup(\"f\")\n  g = m.newGroup(\"g\")\n  g.parent = f\n  b = m.newModel(\"b\")\n  b.parent = g\n"
       "  b.scale(1.0e15)\n  f.scale(1.0e15)\n  g.scale(1.0e15)\n"
       "  put b.getWorldTransform()",
       "Script error 61: This value is not allowed here: #getWorldTransform\n  in s.orm, line 11\n"},
      {"f = m.newGroup(\"f\")\n  g = m.newGroup(\"g\")\n  g.parent = f\n  b = m.newModel(\"b\")\n  b.parent = g\n"
       "  b.scale(1.0e15)\n  f.scale(1.0e15)\n  g.scale(1.0e15)\n"
       "  put b.worldPosition",
       "Script error 61: This value is not allowed here: #worldPosition\n  in s.orm, line 11\n"},
  };
  for (const auto& [statements, errors] : cases) {
    bundle.write("s.orm", "on main\n  m = new(#quellarin3d)\n  " + statements + "\nend\n");
    const Outcome outcome = runPlayer(bundle, "s.orm", RUVI_AUTHOR_PROGRAM);
    EXPECT_EQ(outcome.status, 1) << statements;
    // The script error is all that is said: the source line follows it.
    EXPECT_EQ(outcome.errors.substr(0, outcome.errors.find("\n    ") + 1), errors) << statements;
  }
}

}  // namespace
}  // namespace ruvi
