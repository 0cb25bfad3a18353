/*
 * Runs short scripts against the player's top-level objects and movie properties and compares the
 * text they print, errors included, with literal expectations. Table-driven tests pass their
 * snippets through expectOutputs to authored, where a refusal shows as "error" and a number and so
 * is checked like a value. Tests that need more than a script can do open an AuthoringSession and
 * reach through its engine to the MovieScriptEnv. They change the C++ records there, then read the
 * effect back through plr_GetMovieProp, a further script or the record itself.
 */
#include <gtest/gtest.h>

#include "movie/cast/cast_table.h"
#include "movie/member/member_store.h"
#include "player/events/member_scripts.h"
#include "player/properties/movie_properties.h"
#include "player/records/script_env.h"
#include "registry/plix_list.h"
#include "registry/streams/mem_stream.h"
#include "script/collections/list.h"
#include "script/core/script_context.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

// Output is matched exactly: printed lines are joined by a line feed, with none after the last.
struct Case {
  const char* statements;
  const char* output;
};

// A mismatch is reported with its statements and does not stop the loop, so one run shows all the
// rows that fail.
void expectOutputs(std::initializer_list<Case> cases) {
  for (const auto& [statements, output] : cases) EXPECT_EQ(authored(statements), output) << statements;
}

TEST(TopLevelObjects, AnswerTheirProperties) {
  // Some rows probe limits. "2" and 253 spaces make 254 characters, which still name sprite(2);
  // one space more gives VOID. A leading space, a plus sign or trailing text does not keep a
  // number from being read. A soundLevel of 9 reads back as 7. The timer is checked as a range
  // because it runs on between the set and the read.
  expectOutputs({
      {"put [_player.productName, _player.runMode, _movie.frame, _movie.fileVersion, ilk(_key)]",
       R"(["Vantorix", "Author", 1, "1201", #_key])"},
      {"put [_key.shiftDown, _mouse.rightMouseUp, _sound.soundMixMedia, _gyroscope.x = 0]", "[0, 1, 1, 1]"},
      {"put [_key.key, the key, _key.keyCode]", R"(["", "", 0])"},
      {"s = \"2\"\nrepeat with i = 1 to 253\nput \" \" after s\nend repeat\n"
       "put [alltouches(s), alltouches(s & \" \"), lastMoved(\"0\"), alltouches(\" 3\"), lastMoved(\"+4x\")]",
       "[sprite(2), VOID, VOID, sprite(3), sprite(4)]"},
      {"_mouse.mouseLoc = point(5, 6)\nput [_mouse.mouseLoc, the mouseH, the mouseV]", "[point(5, 6), 5, 6]"},
      {"_player.netThrottleTicks = 5\nput _player.netThrottleTicks", "5"},
      {"_movie.allowZooming = 0\nput [_movie.allowZooming, _movie.allowSaveLocal]", "[0, 1]"},
      {"_movie.timer = 100\nput _movie.timer >= 100 and _movie.timer < 200", "1"},
      {"the preloadRam = 100\nput [the preloadRam, the cpuHogTicks]", "[0, 20]"},
      {"_movie.imageCompression = #standard\nput _movie.imageCompression", "#standard"},
      {"the bgStageColor = rgb(1, 2, 3)\nput _movie.stage.bgColor", "rgb(1, 2, 3)"},
      {"put _system.environmentPropList.getPropAt(1)", "#platform"},
      {"_global.score = 5\nput [_global.score, voidp(_global.unset)]", "[5, 1]"},
      {"_movie.actorList.add(1)\n_movie.actorList[1] = 2\nput the actorList\nclearGlobals\nput the actorList",
       "[2]\n[]"},
      {"put [_player.count(#sound), _movie.castLib.count, _touches.count, _touches.frame]", "[0, 1, 0, 1]"},
      {"_movie.newMember(#field).name = \"a\"\nput [_movie.member.count, _movie.member[1].name]", R"([1, "a"])"},
      {"t = timeout().new(\"t\", 10, #x)\nput _movie.timeoutList[1].period", "10"},
      {"the soundLevel = 9\nput the soundLevel", "7"},
      {"put _movie.stereoscopyParallaxDiff\n_movie.stereoscopyParallaxDiff = 2\nput _movie.stereoscopyParallaxDiff",
       "0.0000\n2.0000"},
      {"the keyboardFocusSprite = -1\nput the keyboardFocusSprite\nthe keyboardFocusSprite = 0\n"
       "put the keyboardFocusSprite",
       "-1\n0"},
  });
}

// The edited field's selection counts characters, however many bytes each takes.
TEST(TopLevelObjects, TheSelectionOfAnEditedFieldCountsCharacters) {
  // The text has seven characters, of which each é takes two bytes in UTF-8. A selection from 2 to
  // 5 leaves out the first two characters and covers the next three: é, the space and a. An end of
  // 1 would lie before the start, so both then read 2.
  expectOutputs({{R"(f = new(#field)
f.text = "ééé abc"
sprite(1).member = f
sprite(1).editable = 1
updateStage
the keyboardFocusSprite = 1
the selStart = 2
the selEnd = 5
put [the selStart, the selEnd, f.selection, the selection]
the selEnd = 1
put [the selStart, the selEnd])",
                  R"([2, 5, [2, 5], "é a"]
[2, 2])"}});
}

TEST(TopLevelObjects, RefuseWhatTheyCannotDo) {
  // The number tells refusals apart: 57 answers a set of a property that scripts cannot set, even
  // with a value of a fitting kind, 55 a name that is not found, and 19 an integer outside what
  // imageQuality takes.
  expectOutputs({
      {"_system.milliSeconds = 1", "error 57"},
      {"_mouse.clickLoc = point(1, 2)", "error 57"},
      {"_movie.frameTempo = 3", "error 57"},
      {"put the nothingLikeIt", "error 55"},
      {"_player.windowList = [:]", "error 13"},
      {"_player.alertHook = \"a\"", "error 12"},
      {"_movie.imageQuality = 101", "error 19"},
      {"the bgStageColor = 3", "error 105"},
      {"_player.safePlayer = 1\n_player.safePlayer = 0\nput _player.searchPathList", "error 102"},
      {"_movie.list()", "error 5"},
      {"_movie.stereoscopyParallaxDiff = \"near\"", "error 9"},
      // A property that an object lacks is not a built-in of that name called with the object.
      {"put _system.ticks", "error 55"},
      {"put ilk(_system.ticks())", "#integer"},
  });
}

// Indexing the movie's collections follows their accessors' rules, not the built-ins'.
TEST(TopLevelObjects, IndexTheMoviesCollectionsThroughTheirAccessors) {
  // The style changes what a failed lookup does: castLib["none"] stops with error 72 once
  // scriptExecutionStyle is 9, but gives VOID when the style is left alone. The rows need their
  // first assignment for that reason.
  expectOutputs({
      {"_movie.scriptExecutionStyle = 9\nput [_movie.sprite[0], _movie.channel[-1], _movie.castLib[0], "
       "_movie.sprite[2], _movie.castLib[1]]",
       "[VOID, VOID, VOID, sprite(2), castLib(1)]"},
      {"_movie.scriptExecutionStyle = 9\nput _movie.castLib[\"none\"]", "error 72"},
      {"put [_movie.castLib[\"none\"], _movie.script[1]]", "[VOID, VOID]"},
  });
}

// A module's package files are listed, each version with its first three numbers.
TEST(MovieProperties, PackageFilesShowTheirVersionsCut) {
  AuthoringSession session;
  PlixList& list = session.engine().env().movie->plixList;
  const size_t index = list.AddPlixEntry();
  // The entry says that it has a package, then that it has one file; that file takes two
  // consecutive slots, its name and then its version. AddPlixEntry's index serves the C++ calls,
  // while the script reaches the same entry as number 1.
  ASSERT_EQ(list.SetPlixEntryProp(index, kPlixHasPackage, {}, {.number = 1}), kOk);
  ASSERT_EQ(list.SetPlixEntryProp(index, kPlixFileCount, PlixItemKind::Primary, {.number = 1}), kOk);
  ASSERT_EQ(list.SetPlixEntryProp(index, kPlixFirstPackageFile, PlixItemKind::Primary, {.text = "a.plx"}), kOk);
  ASSERT_EQ(list.SetPlixEntryProp(index, kPlixFirstPackageFile + 1, PlixItemKind::Primary, {.text = "v1.2.3.4 beta"}),
            kOk);
  const std::string shown = session.run("put _movie.plixList[1].packageFiles[1].version");
  // The leading v stays, while the fourth number and the word after it are dropped.
  EXPECT_EQ(shown, "\"v1.2.3\"");
}

// Error texts say what is wrong, and where.
TEST(MessageWindow, ErrorsNameWhatIsWrong) {
  const std::pair<const char*, const char*> cases[] = {
      {"do \"y = 2\" & RETURN & \"z = nothingLikeIt(3)\"", "z = nothingLikeIt(3)"},
      {"l = [1]\nl.append()", "Two arguments expected: #append"},
      {"p = [#a: 1]\nput p.getProp(#b)", "Property not found: #b"},
  };
  for (const auto& [statements, shown] : cases) {
    // The texts go to stderr, not into what authored returns, so its result is ignored here. Each
    // capture must be ended by GetCapturedStderr before the next begins, since googletest allows
    // one at a time.
    testing::internal::CaptureStderr();
    authored(statements);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(shown), std::string::npos) << log;
  }
}

TEST(MessageWindow, PutPrintsTheWholeOfALongValue) {
  // 900 pieces of ten characters make 9000. The string is printed inside a list, so it comes with
  // its quotes.
  std::string expected;
  for (int i = 0; i < 900; ++i) expected += "abcdefghij";
  EXPECT_EQ(authored("x = \"\"\nrepeat with i = 1 to 900\n  put \"abcdefghij\" after x\nend repeat\nput [x, 1]"),
            "[\"" + expected + "\", 1]");
}

TEST(TopLevelObjects, MovieCallsMovieHandlers) {
  EXPECT_EQ(AuthoringSession().runScript("on main\nput _movie.twice(4)\nend\non twice n\nreturn 2 * n\nend"), "8");
}

TEST(MovieProperties, KeepWhatTheyTakeAndMarkTheMovie) {
  using enum MoviePropCode;
  AuthoringSession session;
  MovieRecord& movie = *session.engine().env().movie;
  // Cleared first, so that the checks below show which sets mark the movie: the refused renderer
  // and the accepted host setting leave it unmarked, and the image quality marks it.
  movie.modified = false;
  EXPECT_FALSE(plr_SetMovieProp(movie, Preferred3dRenderer, sym::auto_));
  EXPECT_TRUE(plr_SetMovieProp(movie, HostMovieSetting, 3));
  EXPECT_FALSE(movie.modified);
  EXPECT_TRUE(plr_SetMovieProp(movie, ImageQuality, 150));
  EXPECT_TRUE(movie.modified);
  // The set of 150 succeeded, yet 80 is what reads back.
  EXPECT_EQ(plr_GetMovieProp(movie, ImageQuality).integer(), 80);
  // Written straight into the config, the value bypasses the setter and its replacement by 80, so
  // the getters meet numbers that a set would not leave there.
  movie.config.imageQuality = 150;
  EXPECT_EQ(session.run("put _movie.imageQuality"), "error 19");
  movie.config.imageQuality = 252;
  EXPECT_EQ(session.run("put _movie.movieImageQuality"), "#void");

  plr_SetMovieProp(movie, WindowOption, 1, 6);
  // Setting option 0 after option 6 turns option 6 off again; the last argument picks the option.
  plr_SetMovieProp(movie, WindowOption, 1, 0);
  EXPECT_EQ(plr_GetMovieProp(movie, WindowOption, 6).integer(), 0);
  movie.config.windowType = 3;
  EXPECT_TRUE(plr_GetMovieProp(movie, MoviePropCode::WindowType).isNone());
  EXPECT_TRUE(plr_GetMovieProp(movie, FontMapUnmarked).isNone());
  // Without a renderer its description is empty, and the active one unknown.
  EXPECT_EQ(val_AsList(plr_GetMovieProp(movie, RendererDescription))->elements.size(), 0u);
  EXPECT_EQ(plr_GetMovieProp(movie, Active3dRenderer).symbol(), sym::unknown);
}

// A linked file of which only the first bytes have come.
class ArrivingStream final : public Component<SeekableStream> {
 public:
  // The two lengths are kept apart: GetCurrentLength tells what has arrived, storageSize the
  // whole.
  ArrivingStream(int64_t arrived, int64_t size) : arrived_(arrived), size_(size) {}
  ZunResult GetCurrentLength(int64_t& length) override { return length = arrived_, kOk; }

 private:
  int64_t storageSize() override { return size_; }
  // Reading fails at every position, so the totals below can come only from the lengths.
  ZunResult readAt(int64_t, std::span<uint8_t>) override { return kErrDataNotAvailable; }
  ZunResult writeAt(int64_t, ByteSpan) override { return kErrStreamMode; }
  int64_t arrived_, size_;
};

TEST(MovieProperties, DownloadTotalsSumTheLinkedMediaOnTheirWay) {
  AuthoringSession session;
  // These become members 1 to 3 of the first cast, which link looks up by number and dereferences
  // unchecked.
  ASSERT_EQ(session.run("new(#bitmap)\nnew(#bitmap)\nnew(#bitmap)"), "");
  MovieScriptEnv& env = session.engine().env();
  const auto totals = [&] {
    const ScriptValue value = plr_GetMovieProp(*env.movie, MoviePropCode::DownloadTotals);
    const auto list = val_AsList(value);
    return std::vector<int64_t>{list->elements.at(0).integer(), list->elements.at(1).integer()};
  };
  // The stream is opened before the member takes it over. A failed assertion leaves only this
  // lambda, and the test goes on.
  const auto link = [&](int16_t number, Ref<IZunStream2> stream) {
    ASSERT_EQ(stream->Open(StreamMode::Read, StreamSettings::Random), kOk);
    mbr_FindMember(*env.runtime->player, plr_CastLibPosToId(*env.movie, {1, number}))->linkStream = std::move(stream);
  };
  EXPECT_EQ(totals(), (std::vector<int64_t>{0, 0}));
  link(1, makeRef<CMemStream>(Bytes(300)));
  link(3, makeRef<ArrivingStream>(40, 1000));
  // The memory stream counts its 300 bytes in both totals: 300 + 40 have arrived, of 300 + 1000.
  EXPECT_EQ(totals(), (std::vector<int64_t>{340, 1300}));
  // A stream that cannot tell how much it has counts for nothing.
  link(2, makeRef<CMemStream>(Bytes(7)));
  // Closed after linking, the stream can no longer tell its length, so its 7 bytes enter neither
  // total.
  mbr_FindMember(*env.runtime->player, plr_CastLibPosToId(*env.movie, {1, 2}))->linkStream->Close();
  EXPECT_EQ(totals(), (std::vector<int64_t>{340, 1300}));
}

// Its scripts are saved with the movie while it is on.
TEST(MovieProperties, UpdateMovieEnabledMarksTheScriptContext) {
  AuthoringSession session;
  MovieScriptEnv& env = session.engine().env();
  // The context's number counts from 1 and the slots from 0. The reference is held while scripts
  // run, so the slot must stay in place throughout the test.
  uint32_t& flags = env.vm().globals.slotAt(activeScriptContext(env) - 1)->context.flags;
  const std::pair<const char*, uint32_t> cases[] = {{"1", kContextChanged | kContextModified}, {"0", kContextChanged}};
  for (const auto& [on, marked] : cases) {
    // Starting with only the modified bit set shows both effects: turning the property on adds the
    // changed bit and keeps this one, turning it off adds the changed bit and removes this one.
    flags = kContextModified;
    session.run(std::string("_movie.updateMovieEnabled = ") + on);
    EXPECT_EQ(flags & (kContextChanged | kContextModified), marked) << on;
  }
}

}  // namespace
}  // namespace ruvi
