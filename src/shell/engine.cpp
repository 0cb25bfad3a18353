#include "shell/engine.h"

#include <algorithm>

#include "movie/security/access_check.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/files/folders.h"
#include "platform/files/path_search.h"
#include "platform/input/input_state.h"
#include "platform/resources/resources.h"
#include "platform/system/timer.h"
#include "platform/window/display.h"
#include "player/bridge/input_queue.h"
#include "player/bridge/script_runtime.h"
#include "player/bridge/startup_script.h"
#include "player/core/player_core.h"
#include "player/playback/movie_switching.h"
#include "player/playback/playback.h"
#include "player/upcalls.h"
#include "player/windows/movie_windows.h"
#include "shell/module_table.h"
#include "sound/sound_channels.h"

namespace ruvi {
namespace {

constexpr int32_t kNetworkAccessQuestion = 5011;
constexpr uint64_t kPausedTurnMicroseconds = 120'000;  // long enough for the script's yield test to wait on

void writeToStandardOutput(std::string_view text) {
  std::string lines(text);
  std::ranges::replace(lines, '\r', '\n');
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  if (lines.ends_with('\n')) std::fflush(stdout);
}

uint32_t askNetworkAccess(MovieContext&, std::string_view url) {
  return ui_AskConsent(res_FormatString(kNetworkAccessQuestion, url)) ? uint32_t{kAccessPermit} : 0;
}

}  // namespace

Engine::Engine(std::string runMode)
    : runMode_(std::move(runMode)), registry_(staticModules()), window_({}, path_GetLeafName(path_GetBundleFolder())) {
  installCallbacks();
  plr_InitEngineCore(record_);
  data_ = {.open = true, .engine = &record_, .mainPlayer = &player_};
  plr_NewPlayerRecord(data_);
  plr_RegisterCoreModules();
  snd_StartChannels();
  plr_StartModuleHosting(data_);
  evt_NewScriptRuntime(data_);
}

Engine::~Engine() {
  win_CloseAll(*data_.runtime);
  shell_PlayerClose(player_);
  releaseDeferredScriptEnvs(*data_.player);
  evt_DisposeScriptRuntime(data_);
  plr_DisposePlayerRecord(data_);
  plr_DisposeEngineCore(record_);
  snd_CloseChannels();
  ui_ResetInput();
  path_SetSearchHook(nullptr);
  path_SetSecurityCallback(nullptr);
  sec_Reset();
  path_SetMode(PathMode::SearchCurrentFolder);
  path_SetDefaultFolder({});
}

void Engine::installCallbacks() {
  record_.fullErrorText = true;
  record_.callbacks.runMode = [this] { return runMode_; };
  record_.callbacks.writeMessage = writeToStandardOutput;
  record_.callbacks.noteFailure = [this] { failed_ = true; };
  record_.callbacks.askNetworkAccess = askNetworkAccess;
  record_.callbacks.minimize = [this](bool minimized) { window_.setMinimized(minimized); };
  path_SetSecurityCallback([this](std::string_view domain, std::string_view url) {
    return player_.context && sec_CheckAccess(*player_.context, domain, url);
  });
  // A script that runs while the stage is out of sight comes back here until the window does; meanwhile the
  // player sleeps between looks at its events.
  record_.callbacks.runEnded = [this] { return runEnded_ && runEnded_(); };
  record_.callbacks.idle = [this] {
    if (runEnded_ && runEnded_()) return true;
    serviceEvents();
    if (player_.state == PlayState::Paused) time_Wait(kPausedTurnMicroseconds);
    return false;
  };
}

bool Engine::openStage() {
  if (!shell_PlayerOpen(player_, data_, &window_)) return false;
  evt_RunStartupScript(env());
  return true;
}

MovieScriptEnv& Engine::env() { return *plr_GetScriptEnv(*player_.context); }

void Engine::deliver(const EventRecord& record) {
  if (record.type == EventType::Activate && std::exchange(active_, record.active) == record.active) return;
  // The window of a press holds the mouse until the last button or finger lifts.
  if (record.type == EventType::TouchBegan && record.touch == kMouseTouch) {
    if (Window* const holder = ui_CaptureMouse(record.window ? record.window : &window_)) ui_CaptureMouse(holder);
  }
  const bool forWindow = record.window && record.window != &window_ && record.type != EventType::Activate;
  if (forWindow) {
    win_DispatchEvent(*data_.runtime, record);
  } else {
    // Out of sight, the stage's movie holds still. Its scripts hear of the window going before the pause, and of
    // its coming back after it.
    if (record.type == EventType::WindowReveal && player_.state == PlayState::Paused) shell_PlayerPlay(player_);
    win_NoteStageEvent(*data_.runtime, record);
    shell_PlayerHandleEvent(player_, record);
    if (record.type == EventType::WindowCollapse) shell_PlayerPause(player_);
  }
  if (record.type == EventType::TouchEnded && !ui_IsMouseDown()) ui_ReleaseMouse();
}

void Engine::serviceEvents() {
  time_RunTimers();
  if (!player_.context) return;
  // What waited for a busy script comes before what arrives after it, also when a delivery kept a script busy.
  for (;;) {
    while (!evt_IsBusy(*data_.runtime)) {
      const auto queued = evt_TakeQueuedEvent(*data_.runtime);
      if (!queued) break;
      shell_PlayerHandleEvent(*queued->env->player, queued->record);
    }
    const auto record = ui_NextEvent();
    if (!record) break;
    deliver(*record);
  }
}

uint32_t Engine::step() {
  const uint32_t wait = shell_PlayerStepInstance(player_);
  // The windows' movies hold still with the stage's.
  const bool stageHalted = player_.context && plr_IsHalted(*player_.context);
  if (!stageHalted || plr_GetHaltedStepFlag(*data_.player)) win_StepAll(*data_.runtime);
  releaseDeferredScriptEnvs(*data_.player);
  return wait;
}

void Engine::reportPlayerError(const PathRef& file) {
  const ErrorRecord error = plr_TakeLastError(*data_.player);
  const std::string reason = error.text.empty() ? "the file cannot be used" : error.text;
  const bool namesFile = reason.find(path_GetLeafName(file)) != reason.npos;
  failed_ = true;
  ui_ShowAlert(namesFile ? reason : fmt::format("{}: {}", path_ToString(file), reason));
}

}  // namespace ruvi
