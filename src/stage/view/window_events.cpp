/*
 * Turns the events of the stage's window into changes of the stage, calls into its scripts, and
 * messages to the owners of controls. stage_HandleWindowEvent keeps the stage alive, lets palette
 * and screen events through whichever window they name, and drops others that are not for the
 * stage's own window. Moves and resizes reach the placement code before the scripts hear of them,
 * so that handlers find the stage where the window now is. Control events go on to
 * stage_SendControlNotification, which ends in a redraw.
 */
#include "stage/view/window_events.h"

#include <algorithm>

#include "movie/member/media_message.h"
#include "movie/records/movie_context.h"
#include "platform/engine/player_instance.h"
#include "platform/window/window.h"
#include "stage/channels/channel_walks.h"
#include "stage/cycle/frame_cycle.h"
#include "stage/upcalls.h"
#include "stage/view/placement.h"
#include "stage/view/presentation.h"
#include "stage/view/window_layer.h"

namespace ruvi {
namespace {

using enum StageEventCode;

constexpr uint32_t kStyleResizable = 0x2;
constexpr uint32_t kStyleDocking = 0x4;
constexpr int32_t kToolWindow = 2;

constexpr StageEventResult kPassedToScripts = {.result = false, .consumed = true};
constexpr StageEventResult kHandled = {.result = true, .consumed = true};

// The result is the same whether or not there is a script environment to tell.
StageEventResult tellScripts(StageContext& stage, StageEventCode code) {
  if (stage.view && stage.movie->scriptEnv) evt_MapEngineEvent(*stage.movie->scriptEnv, static_cast<int32_t>(code));
  return kPassedToScripts;
}

// While the instance is closing or the exit lock is held, the scripts hear nothing, yet the caller
// gets the same result as when they do.
StageEventResult close(StageContext& stage) {
  MovieScriptEnv* env = stage.movie->scriptEnv;
  const bool refused = stage.movie->context->instance->closing || (env && evt_GetExitLock(*env));
  return refused ? kPassedToScripts : tellScripts(stage, Close);
}

StageEventResult resize(StageContext& stage, const StageEvent& event) {
  const uint32_t style = win_GetStyleFlagsOf(*stage.movie->context);
  const bool docked = (style & kStyleDocking) && runModeOf(stage) == RunMode::Author;
  // Zooming in resizes the stage even without the resizable style, except for a docking window in
  // author mode. Zooming out has no such exception and needs the style.
  const bool follows = (style & kStyleResizable) || (event.code == ZoomIn && !docked);
  if (follows && runModeOf(stage) != RunMode::Plugin) stage_WindowResized(stage, {event.a, event.b});
  if (event.code == Resize) {
    // The window's picture has the new size and none of the stage in it, also where the stage keeps its own size:
    // the whole stage is drawn into it again, not only what changed since the last frame.
    stage_InvalidateAll(stage);
    stage_Update(stage, kUpdateRedraw | kUpdateNotFirstDraw);
  }
  return tellScripts(stage, event.code);
}

StageEventResult activate(MovieRecord& movie, bool active) {
  if (movie.scriptEnv && win_GetTypeOf(*movie.context) != kToolWindow) {
    evt_WindowActivation(*movie.scriptEnv, active, runModeOf(*movie.stage) == RunMode::Plugin);
  }
  return kHandled;
}

std::optional<ControlNotification> notificationOf(const StageEvent& event) {
  // `event.a` counts from 1: 3 is a line up by 1, and 7 is a position, the one entry that takes
  // its amount from `event.b`. 0 and 8 fall outside and give nothing.
  const ControlNotification bySubCode[] = {
      {ScrollKind::Extreme, false, 0},        {ScrollKind::Extreme, true, 0}, {ScrollKind::Line, true, 1},
      {ScrollKind::Line, false, 1},           {ScrollKind::Page, true, 1},    {ScrollKind::Page, false, 1},
      {ScrollKind::Position, false, event.b},
  };
  if (event.a < 1 || event.a > std::ssize(bySubCode)) return std::nullopt;
  return bySubCode[event.a - 1];
}

StageEventResult notifyControlOwner(StageContext& stage, const StageEvent& event) {
  StageContext* owner = &stage;
  // The index is a channel of `owner`, which need not be the stage that got the event; the steps
  // below therefore use `owner` and not `stage`.
  const int index = stage.isPlayable() ? spr_FindControlOwner(stage, event.control, owner) : kNoChannel;
  if (index == kNoChannel) return kHandled;

  TrackedControl& tracked = stage.movie->trackedControl;
  // Once set, the mark stays: a later event for another control does not clear it. It is set even
  // when the code below yields no notification.
  tracked.used |= tracked.active && tracked.stage == owner && tracked.channel == index;
  SpriteRecord& sprite = owner->sprites[index];
  if (const auto notification = notificationOf(event)) {
    // Only a Plix sprite is passed on as a module; for other members the null sprite selects the
    // media message.
    const bool isModule = sprite.member && sprite.member->type == MemberType::Plix;
    stage_SendControlNotification(*owner, sprite.member, isModule ? &sprite : nullptr, *notification);
  }
  return kHandled;
}

StageEventResult paletteChanged(StageContext& stage, const StageEvent& event) {
  if (!stage.movie->settings.followsPaletteChanges) return {};
  // A change made by the stage's own window is only announced; one made by another window has the
  // whole image composed again.
  if (event.window == stage.view->window) {
    mov_NotifyMovieChange(&stage, MovieChange::WindowUpdate);
  } else {
    stage_InvalidateAndRebuild(stage);
  }
  return {.result = true};
}

StageEventResult screenChanged(StageContext& stage, int screen) {
  const WindowScreen where = ui_GetWindowScreen(stage.view->window);
  if (where.index == screen || where.spansSeveral) {
    stage_WindowRectChanged(stage, true);
    stage_WindowRectChanged(stage, false);
    stage_InvalidateAndRebuild(stage);
  }
  // With both marks cleared, the next install loads its palette even if it is the one used before,
  // and showing it counts as a change. This happens also when the window is not on the changed
  // screen. The view is tested again because the calls above come in between.
  if (stage.view) stage.view->installedPalette = stage.view->shownPalette = {};
  return kHandled;
}

ActorEvent actorEventOf(const ControlNotification& notification) {
  // In the order of their events, from the first control event on.
  constexpr std::pair<ScrollKind, bool> kEvents[] = {
      {ScrollKind::Extreme, false}, {ScrollKind::Extreme, true}, {ScrollKind::Position, false},
      {ScrollKind::Line, true},     {ScrollKind::Line, false},   {ScrollKind::Page, true},
      {ScrollKind::Page, false},
  };
  const auto found = std::ranges::find(kEvents, std::pair(notification.kind, notification.up));
  if (found == std::end(kEvents)) return ActorEvent::Idle;
  // The place in the table is the distance from the first control event: a line up is at 3 and
  // gives FirstControl + 3. A pair not listed, such as a position with `up` set, gives Idle.
  return static_cast<ActorEvent>(static_cast<int>(ActorEvent::FirstControl) + (found - kEvents));
}

}  // namespace

StageEventResult stage_HandleWindowEvent(MovieRecord& movie, const StageEvent& event) {
  // Scripts run from here may let go of the stage, so this reference keeps it until the event is
  // done.
  const Ref<StageContext> hold(movie.stage);
  StageContext& stage = *hold;
  if (!stage.view) return {};
  // These two come before the window test, since a palette event that names another window still
  // matters here.
  if (event.code == PaletteChanged) return paletteChanged(stage, event);
  if (event.code == ScreenChanged) return screenChanged(stage, event.a);
  if (event.window != stage.view->window) return {};

  switch (event.code) {
    case PointerPress:
    case KeyPress: interruptCycle(stage); return {};
    case Move: stage_WindowMoved(stage, {event.a, event.b}); return tellScripts(stage, Move);
    case Open:
    case TrayMouseDown:
    case TrayDoubleClick:
    case TrayRightMouseDown:
    case Reveal:
    case Collapse: return tellScripts(stage, event.code);
    case Close: return close(stage);
    case Resize:
    case ZoomIn:
    case ZoomOut: return resize(stage, event);
    case Activate: return activate(movie, event.a != 0);
    case Control: return notifyControlOwner(stage, event);
    case Refresh: return {.result = stage_Refresh(stage)};
    case PaletteQuery: return kHandled;
    default: return {};
  }
}

void stage_SendControlNotification(StageContext& stage, MemberRecord* member, SpriteRecord* moduleSprite,
                                   const ControlNotification& notification) {
  const Ref<StageContext> hold(&stage);
  if (moduleSprite) {
    stage_SendActorEvent(stage, *moduleSprite, actorEventOf(notification), notification.amount);
  } else if (member) {
    MediaMessage message;
    message.member = member;
    message.stage = &stage;
    message.code = MediaMessageCode::mmScroll;
    message.scrollKind = static_cast<int32_t>(notification.kind);
    message.scrollUp = notification.up;
    message.scrollAmount = notification.amount;
    mbr_SendMediaMessage(message);
  }
  // Runs even when there was neither a module nor a member to tell, and shows what the receiver
  // changed. For a stage that is no longer playable it does nothing.
  stage_Update(stage, kUpdateRedraw);
}

}  // namespace ruvi
