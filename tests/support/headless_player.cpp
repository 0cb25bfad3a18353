/*
 * Drives the engine from tests, either to build movies by script or to play them. The author
 * functions compose script text, run it in a session of its own through TestBundle::author and
 * save the movie in the bundle folder, which HeadlessPlayer then opens and ticks. Printed text
 * gathers in an OutputCapture, and each read empties it. The tick loops move the stepped clock on
 * after each step.
 */
#include "support/headless_player.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/files/folders.h"
#include "platform/input/input_state.h"
#include "player/playback/movie_switching.h"
#include "player/records/script_env.h"
#include "script/interpreter/variables.h"
#include "shell/authoring.h"

namespace ruvi {

void OutputCapture::attach(Engine& engine) {
  HostCallbacks& host = engine.record().callbacks;
  host.writeMessage = [this](std::string_view text) { text_ += text.substr(text.starts_with(" -- ") ? 4 : 0); };
  // The callback that was there before is kept and still called. Both lambdas hold `this`, so the
  // capture must outlive the engine's use of them.
  host.noteFailure = [this, note = host.noteFailure] {
    text_ += fmt::format("error {}\r", zvq_LastErrorNumber());
    note();
  };
}

std::string OutputCapture::take() {
  std::ranges::replace(text_, '\r', '\n');
  // Only one line end goes, so an empty last line still shows.
  if (text_.ends_with('\n')) text_.pop_back();
  return std::exchange(text_, {});
}

AuthoringSession::AuthoringSession() {
  output_.attach(engine_);
  if (!openBlankMovie(engine_)) std::abort();
}

// The body runs before the members are destroyed, so events are already off while engine_ is torn
// down.
AuthoringSession::~AuthoringSession() { engine_.env().eventsEnabled = false; }

std::string AuthoringSession::runScript(std::string_view script) {
  runAuthoringScript(engine_, script);
  return output_.take();
}

// Sets each text as a global and declares it ahead of the handler: "put kText" runs as "global
// kText", "on main", "put kText", "end". The loop changes copies, which leaves the caller's map as
// it was.
std::string AuthoringSession::run(std::string_view statements, const ScriptTexts& texts) {
  std::string declarations;
  for (auto [name, text] : texts) {
    std::ranges::replace(text, '\n', '\r');
    zvq_SetGlobal(engine_.env().vm(), sym_NameStoreFind(name), text);
    declarations += fmt::format("global {}\n", name);
  }
  return runScript(fmt::format("{}on main\n{}\nend", declarations, statements));
}

std::string AuthoringSession::tick(int count) {
  for (; count > 0; --count, clock_.advanceTicks()) {
    engine_.serviceEvents();
    engine_.step();
  }
  return output_.take();
}

bool AuthoringSession::save(const std::string& path) {
  const PathRef target = path_FromText(path);
  return plr_SaveMovie(*engine_.player().context, &target, true);
}

std::string authored(std::string_view statements, const ScriptTexts& texts) {
  return AuthoringSession().run(statements, texts);
}

std::string TestBundle::author(const std::string& name, std::string_view statements, const ScriptTexts& texts) {
  // An existing settings file is left alone, so a second movie does not displace the first, and a
  // test may write its own beforehand.
  if (read("ruvi.ini").empty()) write("ruvi.ini", fmt::format("[Movies]\n1={}\n", name));
  AuthoringSession session;
  path_SetDefaultFolder(path_FromText(path()));
  const std::string output = session.run(statements, texts);
  return session.save(*this / name) ? output : output + "\nnot saved";
}

std::string scoreScriptsOf(std::string_view names) {
  return fmt::format(
      "repeat with text in [{}]\n  m = new(#script)\n  m.scriptType = #score\n"
      "  if text starts \"//\" then m.scriptSyntax = #javascript\n  m.scriptText = text\nend repeat\n",
      names);
}

void writeBoxWorldFiles(TestBundle& bundle, const std::string& whole, const std::string& damaged) {
  AuthoringSession session;
  session.run(
      "b = new(#quellarin3d)\nrepeat with i = 1 to 6\nb.newModel(\"box\" & i, b.newModelResource(\"r\" & i, "
      "#box))\nend repeat\nb.savew3d(kFile)\nb.erase()",
      {{"kFile", bundle / whole}});
  const std::string file = bundle.read(whole);
  bundle.write("cut.w3d", file.substr(0, file.size() / 2));
  std::string turned = file;
  // Bytes 40, 47, 54 and so on are inverted; the length and the first 40 bytes stay the same.
  for (size_t at = 40; at < turned.size(); at += 7) turned[at] = static_cast<char>(~turned[at]);
  bundle.write(damaged, turned);
}

std::string authorSpriteMovie(TestBundle& bundle, const std::string& name, ScriptTexts scripts, int frames) {
  // emplace leaves the scripts that were given and fills in the absent ones, so that all three
  // members exist and keep their numbers.
  for (const char* absent : {"kMovie", "kFrame", "kSprite"}) scripts.emplace(absent, "--");
  // In the empty movie the scripts become members 1 to 3 and the bitmap member 4, which is why the
  // score can name them by number. A member made before them would shift these.
  return bundle.author(name,
                       R"(
    repeat with row in [[kMovie, #movie], [kFrame, #score], [kSprite, #score]]
      m = new(#script)
      m.scriptType = row[2]
      if row[1] starts "//" then m.scriptSyntax = #javascript
      m.scriptText = row[1]
    end repeat
    art = image(40, 40, 32)
    art.fill(art.rect, rgb(0, 0, 0))
    new(#bitmap).image = art
    beginRecording
    repeat with frame = 1 to )" +
                           std::to_string(frames) + R"(
      sprite(1).member = member(4)
      sprite(1).loc = point(30, 30)
      sprite(1).scriptNum = 3
      set the frameScript to 2
      updateFrame
    end repeat
    endRecording)",
                       scripts);
}

std::string authorScriptedBitmap(TestBundle& bundle, const ScriptedBitmapMovie& movie, const std::string& scriptText) {
  return bundle.author(
      "a.vmov",
      fmt::format("script = new(#script)\nscript.scriptType = {}\n{}script.scriptText = kScript\n"
                  "bitmap = new(#bitmap)\nbitmap.image = image({}, {}, 32)\n"
                  "beginRecording\n{}\nupdateFrame\nendRecording\n{}",
                  movie.type, movie.syntax.empty() ? "" : "script.scriptSyntax = " + movie.syntax + "\n", movie.width,
                  movie.height, movie.recorded, movie.after),
      {{"kScript", scriptText}});
}

std::string authorFrameMovie(TestBundle& bundle, std::string_view members, std::string_view sprites,
                             ScriptTexts scripts) {
  // A kFrame from the caller wins, as emplace does not replace it.
  scripts.emplace("kFrame", kLoopOnFrame);
  std::string statements = std::string(members) + R"(
    frameScriptMember = new(#script)
    frameScriptMember.scriptType = #score
    frameScriptMember.scriptText = kFrame
    )";
  if (scripts.contains("kMovie")) {
    statements += R"(movieScriptMember = new(#script)
    movieScriptMember.scriptType = #movie
    movieScriptMember.scriptText = kMovie
    )";
  }
  statements += "beginRecording\nset the frameScript to frameScriptMember.number\n" + std::string(sprites) +
                "\nupdateFrame\nendRecording";
  return bundle.author("a.vmov", statements, scripts);
}

// The global gExitFrames goes up at each call: with a count of 2 the statements run at the second
// call, not at the first or third. Scripts of one movie that use this handler share the counter.
std::string exitFrameAt(int count, const std::string& statements) {
  return fmt::format(
      "on exitFrame me\n  global gExitFrames\n  gExitFrames = gExitFrames + 1\n  if gExitFrames = {} then\n{}\n  end "
      "if\n"
      "  go the frame\nend\n",
      count, statements);
}

std::string joinedAtSecondExitFrame(const std::string& file, const std::string& statements) {
  return exitFrameAt(
      2, "    w = sprite(1).member\n    w.loadFile(the moviePath & \"" + file + "\", FALSE)\n" + statements);
}

// Composes the script piece by piece and leaves out members that were not asked for, so f and b
// are recorded by whatever numbers they got. More statements follow directly on setUp and
// recorded, so when not empty these must end with a line end; readBack need not.
std::string authorWorldBehaviour(TestBundle& bundle, const std::string& behaviour, const BehaviourSprite& sprite) {
  std::string script = "m = new(#quellarin3d)\n" + sprite.setUp;
  if (!sprite.frameScript.empty()) script += "f = new(#script)\nf.scriptType = #score\nf.scriptText = kFrame\n";
  if (!behaviour.empty()) {
    script += "b = new(#script)\nb.scriptType = #score\n";
    if (!sprite.syntax.empty()) script += "b.scriptSyntax = " + sprite.syntax + "\n";
    script += "b.scriptText = kBehaviour\n";
  }
  script += "beginRecording\n";
  if (!sprite.frameScript.empty()) script += "set the frameScript to f.number\n";
  script += "sprite(1).member = m\n";
  // A loc takes precedence, and rect is then ignored.
  script += sprite.loc.empty() ? "sprite(1).rect = " + sprite.rect + "\n" : "sprite(1).loc = " + sprite.loc + "\n";
  if (!behaviour.empty()) script += "sprite(1).scriptNum = b.number\n";
  script += sprite.recorded;
  for (int frame = 0; frame < sprite.frames; ++frame) script += "updateFrame\n";
  script += "endRecording\n" + sprite.readBack;
  return bundle.author("world.vmov", script, {{"kBehaviour", behaviour}, {"kFrame", sprite.frameScript}});
}

HeadlessPlayer::HeadlessPlayer(const TempFolder& bundle, const std::function<void(Engine&)>& prepare) {
  // The folder is set before the settings are read and stays set until the destructor clears it.
  path_SetBundleFolder(path_FromText(bundle.path()));
  Settings settings = readSettings();
  if (!settings.problem.empty()) ADD_FAILURE() << settings.problem;
  projector_ = std::make_unique<Projector>(std::move(settings));
  output_.attach(engine());
  if (prepare) prepare(engine());
  tick();
}

HeadlessPlayer::~HeadlessPlayer() {
  // The projector goes first, while its bundle folder is still set.
  projector_.reset();
  path_SetBundleFolder({});
}

bool HeadlessPlayer::tick(int count) {
  for (; count > 0; --count, clock_.advanceTicks()) {
    // Once the player has ended, the remaining ticks are dropped and the clock stays where it is.
    if (!projector_->tick()) return false;
  }
  return true;
}

void HeadlessPlayer::post(const EventRecord& event) {
  ui_PostEvent(event);
  tick();
}

// Press and release each go through post(), so they come in separate ticks, whereas key() queues
// both its events before a single tick.
void HeadlessPlayer::click(GfxPoint point) {
  post({.type = EventType::TouchBegan, .point = point});
  post({.type = EventType::TouchEnded, .point = point});
}

void HeadlessPlayer::key(uint8_t keyCode, uint32_t character, uint8_t modifiers) {
  ui_PostEvent({.type = EventType::KeyDown, .modifiers = modifiers, .keyCode = keyCode, .character = character});
  post({.type = EventType::KeyUp, .modifiers = modifiers, .keyCode = keyCode, .character = character});
}

uint32_t HeadlessPlayer::pixel(int x, int y) { return engine().window().shown().at(x, y) & 0xFFFFFF; }

PlayedWithLog playWithLog(const TempFolder& bundle, int ticks) {
  // Capturing starts before the player is made and ends after its scope closes, so messages from
  // starting and shutting down are in the log. The constructor's own tick comes on top of `ticks`.
  testing::internal::CaptureStderr();
  PlayedWithLog played;
  {
    HeadlessPlayer player(bundle);
    player.tick(ticks);
    played.output = player.output();
  }
  played.log = testing::internal::GetCapturedStderr();
  return played;
}

}  // namespace ruvi
