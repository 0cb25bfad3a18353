/*
 * Runs a script that builds a movie, and saves the result. `author` reads the source, has
 * openBlankMovie set up an engine's player, runs the script's `main`, and saves if a path was
 * given and neither a signal nor an error came between. The blank movie must be open before the
 * script runs, since the script environment is reached through the player's context. The engine's
 * failure flag gathers errors from all the steps and decides the exit status.
 */
#include "shell/authoring.h"

#include "platform/base/log.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "player/bridge/alerts.h"
#include "player/core/player_core.h"
#include "player/events/member_scripts.h"
#include "player/playback/movie_switching.h"
#include "player/upcalls.h"
#include "script/interpreter/invoke.h"
#include "script/interpreter/script_services.h"
#include "shell/end_signals.h"

namespace ruvi {
namespace {

// Both "\r\n" and a lone "\n" become one "\r": "a\r\nb\nc" gives "a\rb\rc".
std::string withCarriageReturns(std::string_view text) {
  std::string converted;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') {
      converted += text[i];
    } else if (i == 0 || text[i - 1] != '\r') {
      converted += '\r';
    }
  }
  return converted;
}

}  // namespace

// Stops at the first step that fails; the caller then reports the player's last error.
bool openBlankMovie(Engine& engine) {
  PlayerInstance& player = engine.player();
  if (!shell_PlayerOpen(player, *engine.data(), &engine.window()) || !plr_NewBlankMovie(*player.context)) return false;
  shell_PlayerPlay(player);
  return shell_PlayerPrepareMovie(player, 1);
}

void runAuthoringScript(Engine& engine, std::string_view source, std::string_view fileName) {
  MovieScriptEnv& env = engine.env();
  const EntryScope scope(*env.movieContext);
  const int context = activeScriptContext(env);
  const Ref<ScriptBlock> script =
      zvq_CompileText(env.vm(), context, withCarriageReturns(source),
                      {.kind = CompileKind::Movie, .keepSource = true, .fileName = fileName});
  if (!script) return;
  zvq_MarkScriptUnsaved(*script);
  const int handler = zvq_HandlerIndex(*script, sym_NameStoreFind("main"));
  // Index 0 is a handler like the others; only a negative one means that there is none.
  if (handler < 0) return showFailure(env, "The script has no handler named main.");
  // The event carries the index negated: handler 2 goes as -2.
  evt_SendEventToScript(env.vm(), script.get(), ScriptEvent{-handler});
}

int author(const std::string& script, const std::string& movie) {
  const auto source = file_ReadAll(path_FromText(script));
  if (!source) {
    logLine("{}: the script cannot be read", script);
    return EXIT_FAILURE;
  }
  // Made absolute before the script runs, so that a change of folder by the script cannot move the
  // target.
  const PathRef target = path_MakeAbsolute(path_FromText(movie));
  Engine engine("Author");
  if (!openBlankMovie(engine)) {
    engine.reportPlayerError(target);
    return EXIT_FAILURE;
  }
  // A signal stops the script as it stops a played movie, so that what the run fetched is removed with it; what the
  // script made is not saved, since it did not end.
  shell_CatchEndSignals();
  engine.endRunWhen(shell_EndSignalled);
  runAuthoringScript(engine, asText(*source), script);
  engine.endRunWhen(nullptr);
  // A signal that comes after this test only sets the flag, so a save under way runs to its end.
  if (shell_EndSignalled()) {
    logLine("{}: the script was ended by a signal{}", script, movie.empty() ? "" : ", and no movie was saved");
    engine.env().eventsEnabled = false;
    return EXIT_FAILURE;
  }
  if (!movie.empty() && engine.hasFailed()) {
    logLine("{}: no movie was saved, since a script reported the error above", movie);
  } else if (!movie.empty() && !plr_SaveMovie(*engine.player().context, &target, true)) {
    engine.reportPlayerError(target);
  }
  // The movie was made, not played: its scripts get no stopMovie.
  engine.env().eventsEnabled = false;
  // A failed save counts too, since reportPlayerError sets the flag.
  return engine.hasFailed() ? EXIT_FAILURE : EXIT_SUCCESS;
}

}  // namespace ruvi
