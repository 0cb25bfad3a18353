#include <algorithm>
#include <utility>
#include <vector>

#include "interfaces/script_value.h"
#include "movie/cast/cast_table.h"
#include "movie/media/field_data.h"
#include "movie/media/rich_text_media.h"
#include "movie/member/media_message.h"
#include "platform/base/scoped_value.h"
#include "platform/input/cursor.h"
#include "platform/input/input_state.h"
#include "platform/window/display.h"
#include "platform/window/window.h"
#include "player/bridge/system_services.h"
#include "player/editing/field_editing.h"
#include "player/events/delivery.h"
#include "player/events/input_events.h"
#include "player/playback/playback.h"
#include "player/playback/sprite_input.h"
#include "player/sprites/channel_cursors.h"
#include "player/sprites/sprite_dragging.h"
#include "stage/channels/channel_walks.h"
#include "stage/sprites/sprite_media.h"
#include "stage/upcalls.h"
#include "stage/view/placement.h"
#include "stage/view/presentation.h"
#include "stage/view/stage_view.h"
#include "stage/view/window_events.h"

namespace ruvi {
namespace {

using enum ScriptEvent;

// How many times one move looks again for the sprite under the pointer after handlers changed what lies there.
constexpr int kMostRolloverTurns = 4;

// One press, move or release, in the movie and on the stage that was pressed.
class Click {
 public:
  Click(MovieScriptEnv& env, StageContext& stage, const EventRecord& record)
      : env_(env), stage_(stage), record_(record), played_(stage), scope_(env, stage) {}

  void press(bool right);
  void move();
  void release(bool right);

 private:
  bool runPrimaryPress(ScriptEvent event);
  bool startDrag();
  void startHilite();
  void startEditing();
  void drag();
  void trackHilite(int channel);
  void releaseOnSprite(ScriptEvent event, int pressed);
  void complete(ScriptEvent event);
  void toggleCheckBox();
  bool hilite(int channel, bool on);
  bool isImmediate(int channel) const;
  MemberRecord* memberOf(int channel) const;
  int channelUnderPointer() const { return plr_HitTestChannel(stage_, record_.point, kHitClickable, false).channel; }
  void redraw() const { plr_UpdateStage(*env_.movieContext, kUpdateRedraw); }

  MovieScriptEnv& env_;
  StageContext& stage_;
  const EventRecord& record_;
  const PlayedMovieStage played_;
  const StageScope scope_;
};

bool Click::isImmediate(int channel) const {
  const ChannelScripts* entry = channelScriptsOf(env_.root(), channel);
  return entry && entry->immediate;
}

MemberRecord* Click::memberOf(int channel) const {
  const SpriteRecord* sprite = spriteOf(stage_, channel);
  return sprite ? mov_GetMember(*env_.movie, sprite->memberRef) : nullptr;
}

bool Click::hilite(int channel, bool on) {
  const MemberRecord* member = memberOf(channel);
  if (!member || isImmediate(channel)) return false;
  SpriteRecord& sprite = *spriteOf(stage_, channel);
  const bool hilites = member->type == MemberType::Button || sprite.kind == SpriteKind::PushButton ||
                       (member->type == MemberType::Bitmap && member->info.flag(MemberInfoFlag::AutoHilite));
  return hilites && plr_SetSpriteHilite(sprite, on);
}

// Answers whether the press goes on to the other scripts.
bool Click::runPrimaryPress(ScriptEvent event) {
  env_.mouseUpHandled = env_.movieChanged = env_.abort = false;
  evt_NoteUserEvent(env_, stage_, &MovieScriptEnv::timeoutMouse);
  return !evt_RunPrimaryHandler(env_, event) && !env_.abort;
}

void Click::press(bool right) {
  const ScriptEvent event = right ? RightMouseDown : MouseDown;
  env_.leftButton = !right;
  if (!(env_.mouseIsDown = runPrimaryPress(event))) return;
  if (env_.clickChannel == 0) {
    env_.mouseIsDown = false;
    evt_SendEvent(env_, event);
    return;
  }

  evt_SendSpriteEvent(env_, env_.clickChannel, record_, event, {.fallThrough = true});
  if (env_.movieChanged) {
    env_.mouseIsDown = false;
    return;
  }
  if (env_.abort) env_.clickChannel = channelUnderPointer();
  env_.hasMoveable = stage_.firstMoveableChannel != kNoChannel;
  if (env_.hasMoveable && startDrag()) return;

  env_.hiliteShown = false;
  if (isImmediate(env_.clickChannel)) {
    complete(right ? RightMouseUp : MouseUp);
    env_.currentChannel = 0;
    env_.mouseIsDown = false;
    return;
  }
  startHilite();
  startEditing();
}

bool Click::startDrag() {
  const int channel = env_.clickChannel;
  if (!plr_IsSpriteMoveable(stage_, channel)) return false;
  if (env_.editKind != EditKind::None && env_.focusChannel == channel && env_.editStage == &stage_) {
    if (env_.editKind != EditKind::Module || !spr_Is3dWorldSprite(stage_, *spriteOf(stage_, channel))) return false;
    env_.editKind = EditKind::None;
  }
  env_.dragging = true;
  env_.currentChannel = channel;
  env_.lastDragPoint.reset();
  env_.dragStartPoint = record_.point;
  env_.dragStartLoc = spriteOf(stage_, channel)->loc;
  return true;
}

void Click::startHilite() {
  const int channel = env_.clickChannel;
  env_.hiliteShown = env_.buttonStyle == ButtonStyle::Dialog;
  if (plr_GetSpriteInputKind(stage_, channel).kind != EditKind::Field && hilite(channel, true)) redraw();
  env_.rolloverChannel = env_.currentChannel = channel;
}

void Click::startEditing() {
  const EditKind kind = plr_GetSpriteInputKind(stage_, env_.clickChannel).kind;
  if (kind == EditKind::None) return;
  fld_BeginSpriteEdit(env_, stage_, env_.clickChannel, false, kind);
  evt_PassToFieldEditor(env_, record_);
}

void Click::move() {
  if (env_.dragging) return drag();
  const bool editing = env_.editKind != EditKind::None;
  if (editing && (evt_PassToFieldEditor(env_, record_) || env_.focusChannel == env_.clickChannel)) return;
  // A pointer that only hovers hilites nothing.
  if (env_.mouseIsDown) trackHilite(channelUnderPointer());
}

void Click::drag() {
  if (std::exchange(env_.lastDragPoint, record_.point) != record_.point) {
    const GfxRect way =
        stage_MapRectIn(stage_, {env_.dragStartPoint.x, env_.dragStartPoint.y, record_.point.x, record_.point.y});
    const GfxPoint loc = env_.dragStartLoc + GfxPoint{way.width(), way.height()};
    plr_DragSpriteTo(stage_, env_.currentChannel, evt_ConstrainPoint(env_, env_.currentChannel, loc));
  }
  redraw();
}

void Click::trackHilite(int channel) {
  if (channel == env_.currentChannel) return;
  bool changed = false;
  if (env_.buttonStyle == ButtonStyle::List) {
    changed = hilite(env_.currentChannel, false);
    changed |= hilite(channel, true);
    env_.rolloverChannel = channel;
  } else if (env_.buttonStyle != ButtonStyle::Dialog) {
    return;
  } else if (const bool inside = channel == env_.clickChannel; inside != env_.hiliteShown) {
    changed = hilite(env_.clickChannel, env_.hiliteShown = inside);
    env_.rolloverChannel = inside ? channel : -1;
  }
  if (changed) redraw();
  env_.currentChannel = channel;
}

void Click::release(bool right) {
  if (env_.runtime->inMouseUp) return;
  const ScopedValue guard(env_.runtime->inMouseUp, true);
  const ScriptEvent event = right ? RightMouseUp : MouseUp;
  if (!evt_PassToFieldEditor(env_, record_)) {
    if (std::exchange(env_.dragging, false)) redraw();
    if (const TouchRecord* touch = touch_Find(record_.touch)) releaseOnSprite(event, touch->channel);
  }
  env_.currentChannel = 0;
  env_.mouseIsDown = false;
  if (!env_.mouseUpHandled && !evt_RunPrimaryHandler(env_, event) && !env_.legacyEvents) {
    env_.mouseUpHandled = evt_SendEvent(env_, event);
  }
  env_.hasMoveable = stage_.firstMoveableChannel != kNoChannel;
}

void Click::releaseOnSprite(ScriptEvent event, int pressed) {
  const int released = env_.currentChannel = channelUnderPointer();
  env_.clickChannel = pressed;
  if (pressed != released) {
    const ActorEvent code = event == MouseUp ? ActorEvent::MouseUpOutside : ActorEvent::RightMouseUpOutside;
    env_.mouseUpHandled = plr_SendActorEvent(stage_, pressed, code, record_);
    if (!env_.mouseUpHandled) evt_SendSpriteEvent(env_, pressed, record_, MouseUpOutside, {});
  }
  if (env_.buttonStyle == ButtonStyle::List && released != 0) env_.clickChannel = released;
  // An immediate sprite had its release with the press.
  if (released != 0 && env_.clickChannel == released && !(pressed == released && isImmediate(released)))
    complete(event);
}

void Click::toggleCheckBox() {
  MemberRecord* member = memberOf(env_.clickChannel);
  if (!member || member->type != MemberType::Button || env_.checkBoxAccess == CheckBoxAccess::None) return;
  constexpr int32_t kPushButtonType = 1;
  MemberPropertyValue type, checked;
  if (!getMediaProperty(&stage_, *member, MemberPropertyCode::ButtonType, type) || type.integer == kPushButtonType)
    return;
  getMediaProperty(&stage_, *member, MemberPropertyCode::Hilite, checked);
  checked.integer = !(checked.integer && env_.checkBoxAccess == CheckBoxAccess::Toggle);
  setMediaProperty(&stage_, *member, MemberPropertyCode::Hilite, checked);
  redraw();
}

void Click::complete(ScriptEvent event) {
  const int channel = env_.clickChannel;
  env_.rolloverChannel = -1;
  if (hilite(channel, false)) redraw();
  toggleCheckBox();

  const auto over = [&](bool handled) { return handled || env_.movieChanged; };
  const auto member = [&] {
    return spriteOf(stage_, channel) ? spriteOf(stage_, channel)->memberRef : MovieMemberRef{};
  };
  const ActorEvent code = event == MouseUp ? ActorEvent::MouseUp : ActorEvent::RightMouseUp;
  const bool handled = over(evt_RunPrimaryHandler(env_, event)) || plr_SendActorEvent(stage_, channel, code, record_) ||
                       over(evt_SendToChannelInstances(env_, channel, event)) ||
                       over(evt_SendToMemberScript(env_, member(), event, channel));
  if (!handled && !env_.legacyEvents) evt_SendEvent(env_, event);
  env_.mouseUpHandled = true;
}

// A press inside a film loop or a movie sprite, and what follows it, belong to that stage and its movie.
Click clickIn(MovieScriptEnv& env, const EventRecord& record) {
  StageContext& stage = env.clickStage ? *env.clickStage : env.stage();
  return {*stage.movie->scriptEnv, stage, record};
}

void noteClickOn(MovieScriptEnv& env, GfxPoint point) {
  int top = env.clickChannel != 0 ? env.clickChannel : plr_HitTestChannel(env.root(), point, kHitAny, false).channel;
  for (const StageContext* stage = env.clickStage; stage && stage->parent; stage = stage->parent) {
    top = plr_ParentSpriteOf(*stage);
  }
  const SpriteRecord* sprite = spriteOf(env.root(), top);
  env.clickOn = sprite && sprite->hasNestedStage() ? top : env.clickChannel;
  env.lastClickOn = env.clickChannel != 0 ? env.clickChannel : env.clickOn;
}

bool isRightButton(const MovieScriptEnv& env, const EventRecord& record) {
  return (record.type >= EventType::RightMouseUp && record.type <= EventType::RightDoubleClick) ||
         (env.runtime->emulateMultibuttonMouse && (record.modifiers & kModifierControl));
}

void pressed(MovieScriptEnv& env, const EventRecord& record) {
  const ChannelHit hit = plr_HitTestChannel(env.stage(), record.point, kHitClickable);
  // A touch never beeps.
  if (hit.channel == 0 && env.beepOn && record.type != EventType::TouchBegan) ui_Beep();
  env.windowActive = true;
  env.runtime->lastMouseDownTime = vm_Ticks();
  env.clickLoc = record.point;
  env.clickChannel = hit.channel;
  env.clickStage = hit.nested;
  touch_Add(record.point, record.touch, hit.channel);
  noteClickOn(env, record.point);
  // The movie in the sprite hears the click, and reads where it came, and whether it was a double click, as its own.
  if (hit.nested) {
    MovieScriptEnv& nested = *hit.nested->movie->scriptEnv;
    nested.clickChannel = hit.channel;
    nested.clickLoc = record.point;
    nested.doubleClick = env.doubleClick;
    // A film loop plays in this movie, whose clickOn names the loop's own sprite.
    if (&nested != &env) nested.clickOn = nested.lastClickOn = hit.channel;
  }
  clickIn(env, record).press(isRightButton(env, record));
}

void released(MovieScriptEnv& env, const EventRecord& record) {
  if (touch_List().size() <= 1) env.clickOn = env.lastClickOn;
  if (TouchRecord* touch = touch_Find(record.touch)) touch->phase = EventType::TouchEnded;
  if (record.type != EventType::TouchEnded) clickIn(env, record).move();
  clickIn(env, record).release(isRightButton(env, record));
  env.clickStage = nullptr;
  touch_Remove(record.touch);
}

void moved(MovieScriptEnv& env, const EventRecord& record) {
  if (TouchRecord* touch = touch_Find(record.touch)) touch_Moved(*touch, record.point);
  clickIn(env, record).move();
}

// Whether `nested` is the stage of a film loop or a movie that a sprite of `stage` plays, at any depth. A stage that
// had the rollover may have gone with its sprite since.
bool playsInside(StageContext& stage, const StageContext* nested) {
  for (int index = 0; index < stage.channelCount && stage.hasChannel(index); ++index) {
    StageContext* inner = stage.sprites[index].media.nested.get();
    if (inner && (inner == nested || playsInside(*inner, nested))) return true;
  }
  return false;
}

// The sprite's own movie hears it, on its own stage, as a click there would.
void sendRollover(StageContext& stage, int channel, ScriptEvent event, GfxPoint point, SpriteDelivery delivery = {}) {
  MovieScriptEnv* owner = stage.movie ? stage.movie->scriptEnv : nullptr;
  if (!owner || !owner->eventsEnabled || !stage.isPlayable()) return;
  const Ref<StageContext> hold(&stage);
  const PlayedMovieStage played(stage);
  const StageScope scope(*owner, stage);
  evt_SendSpriteEvent(*owner, channel, {.type = EventType::MouseMoved, .point = point}, event, delivery);
}

// The rollover is given up before the sprite that had it hears mouseLeave, so that a handler that ends the sprite or
// moves the pointer does not send it again. A script that took the sprite's member away, or put one there that has
// nothing to say of the pointer, leaves the member that heard it come to hear it go.
void leaveRollover(MovieScriptEnv& env, GfxPoint point) {
  StageContext* root = env.movie->stage;
  StageContext* stage = std::exchange(env.rollStage, nullptr);
  const int channel = std::exchange(env.rollChannel, 0);
  env.runtime->lastMouseTime = vm_Ticks();
  if (root && stage && (stage == root || playsInside(*root, stage)))
    sendRollover(*stage, channel, MouseLeave, point, {.earlierMember = env.rollMember});
}

// Where a sprite lies among the window's sprites: the stage and channel of each sprite that it plays within, from the
// window's stage inwards, and its own last.
std::vector<std::pair<const StageContext*, int>> placeOf(const StageContext& stage, int channel) {
  std::vector<std::pair<const StageContext*, int>> place;
  for (const StageContext* at = &stage; at && channel != 0; at = at->parent) {
    place.emplace_back(at, channel);
    channel = plr_ParentSpriteOf(*at);
  }
  std::reverse(place.begin(), place.end());
  return place;
}

size_t drawnAt(const StageContext& stage, int channel) {
  const auto entry = std::find_if(stage.drawOrder.begin(), stage.drawOrder.end(),
                                  [channel](const DrawOrderEntry& drawn) { return drawn.channel == channel - 1; });
  return static_cast<size_t>(entry - stage.drawOrder.begin());
}

// Whether the first sprite is drawn in front of the second, on the same stage or on stages that sprites of one
// stage play.
bool drawnInFront(const StageContext& stage, int channel, const StageContext& other, int otherChannel) {
  const auto place = placeOf(stage, channel);
  const auto otherPlace = placeOf(other, otherChannel);
  for (size_t level = 0; level < place.size() && level < otherPlace.size(); ++level) {
    if (place[level] == otherPlace[level]) continue;
    const auto& [at, held] = place[level];
    return at == otherPlace[level].first && drawnAt(*at, held) > drawnAt(*at, otherPlace[level].second);
  }
  return false;
}

// A sprite whose member heard the pointer come, and which a script gave a member that has nothing to say of the
// pointer, keeps the rollover while it covers the pointer and no sprite in front of it wants the pointer: the member
// that heard the pointer come hears it stay and go. So a button's script that shows another picture on mouseEnter
// and its own again on mouseLeave shows the other picture until the pointer leaves it.
bool keepsRollover(MovieScriptEnv& env, StageContext& root, const ChannelHit& hit, GfxPoint point) {
  StageContext* held = env.rollStage;
  if (env.rollChannel == 0 || !held || (held != &root && !playsInside(root, held))) return false;
  // The part of a sprite that lies beyond the stage is out of sight, and no pointer there is on it.
  if (!root.view->bounds().contains(point)) return false;
  const SpriteRecord* sprite = spriteOf(*held, env.rollChannel);
  if (!sprite || sprite->memberRef == env.rollMember || !plr_PointInSprite(*held, point, env.rollChannel)) {
    return false;
  }
  return hit.channel == 0 || drawnInFront(*held, env.rollChannel, hit.nested ? *hit.nested : root, hit.channel);
}

// Answers whether to look again: a handler that went to another movie, or ended its sprite, has left the pointer
// over sprites that have yet to hear it come.
bool rollOnce(MovieScriptEnv& env, GfxPoint point, bool newFrame) {
  StageContext* root = env.movie->stage;
  if (!root || !root->isPlayable() || !env.eventsEnabled) return false;
  const Ref<StageContext> holdRoot(root);
  ChannelHit hit = plr_HitTestChannel(*root, point, kHitRollover);
  const bool kept = keepsRollover(env, *root, hit, point);
  if (kept) hit = {env.rollChannel, env.rollStage == root ? nullptr : env.rollStage};
  const Ref<StageContext> stage(hit.nested ? hit.nested : root);
  if (hit.channel == env.rollChannel && (hit.channel == 0 || stage.get() == env.rollStage)) {
    const SpriteDelivery delivery = {.earlierMember = kept ? env.rollMember : MovieMemberRef{}};
    if (newFrame && hit.channel != 0) sendRollover(*stage, hit.channel, MouseWithin, point, delivery);
    return false;
  }
  if (env.rollChannel != 0) leaveRollover(env, point);
  if (env.movie->stage != root) return true;
  if (hit.channel == 0 || !root->isPlayable()) return false;
  env.rollStage = stage.get();
  env.rollChannel = hit.channel;
  const SpriteRecord* sprite = spriteOf(*stage, hit.channel);
  env.rollMember = sprite ? sprite->memberRef : MovieMemberRef{};
  env.runtime->lastMouseTime = vm_Ticks();
  sendRollover(*stage, hit.channel, MouseEnter, point);
  return env.rollChannel == 0;
}

void callGestureHandler(MovieScriptEnv& env, const EventRecord& record) {
  const ScriptValue value[] = {record.value};
  const Arguments arguments = record.type >= EventType::LongPress ? Arguments(value) : Arguments();
  if (const int32_t handler = gesture_HandlerFor(record.type)) {
    zvq_CallHandler(env.vm(), Symbol{handler}, arguments, nullptr, {.reportErrors = true});
  }
}

}  // namespace

// A sprite under a press hears mouseEnter before mouseDown; after a move, the rollover goes by where the move, or the
// drag that it made, left the sprites.
void evt_MouseEvent(MovieScriptEnv& env, const EventRecord& record) {
  switch (record.type) {
    case EventType::MouseUp:
    case EventType::RightMouseUp: released(env, record); break;
    case EventType::MouseMoved: moved(env, record); break;
    default:
      env.doubleClick = record.type == EventType::DoubleClick || record.type == EventType::RightDoubleClick;
      evt_TrackRollover(env, record.point, false);
      return pressed(env, record);
  }
  evt_TrackRollover(env, record.point, false);
}

void evt_TouchEvent(MovieScriptEnv& env, const EventRecord& record) {
  switch (record.type) {
    case EventType::TouchBegan:
      // The mouse's left button presses as a touch; a finger's touch is no double click.
      env.doubleClick = record.doubleClick;
      evt_TrackRollover(env, record.point, false);
      return pressed(env, record);
    case EventType::TouchMoved: moved(env, record); break;
    case EventType::TouchEnded: released(env, record); break;
    default: return callGestureHandler(env, record);
  }
  evt_TrackRollover(env, record.point, false);
}

void evt_TrackRollover(MovieScriptEnv& env, GfxPoint point, bool newFrame) {
  if (env.trackingRollover) return;
  const ScopedValue tracking(env.trackingRollover, true);
  for (int turn = 0; turn < kMostRolloverTurns && rollOnce(env, point, newFrame && turn == 0); ++turn) {
  }
}

void evt_NotePointerIn(MovieScriptEnv& env) {
  ScriptRuntime& runtime = *env.runtime;
  const MovieContext* left = std::exchange(runtime.pointerContext, env.movieContext);
  if (left == env.movieContext) return;
  // The pointer came from another window: the sprite that had the rollover there hears it go, before any sprite
  // here hears it come.
  MovieScriptEnv* held = nullptr;
  for (VmContext* vm : runtime.globals.contexts) {
    MovieScriptEnv* other = envOf(*vm);
    if (other && other != &env && other->movieContext == left && other->rollChannel != 0) held = other;
  }
  if (held && !held->trackingRollover) leaveRollover(*held, runtime.lastMousePoint);
}

void evt_EndRollover(StageContext& stage, int channel) {
  const MovieRecord* top = stage_GetTopContext(stage).movie;
  MovieScriptEnv* env = top ? top->scriptEnv : nullptr;
  if (env && channel != 0 && evt_RolloverChannelOn(stage) == channel) leaveRollover(*env, env->runtime->lastMousePoint);
}

void evt_EndRolloverWithin(StageContext& nested) {
  const MovieRecord* top = stage_GetTopContext(nested).movie;
  MovieScriptEnv* env = top ? top->scriptEnv : nullptr;
  if (env && env->rollChannel != 0 && env->rollStage &&
      (env->rollStage == &nested || playsInside(nested, env->rollStage))) {
    leaveRollover(*env, env->runtime->lastMousePoint);
  }
}

int evt_RolloverChannelOn(StageContext& stage) {
  const MovieRecord* top = stage_GetTopContext(stage).movie;
  const MovieScriptEnv* env = top ? top->scriptEnv : nullptr;
  if (!env || env->rollChannel == 0) return 0;
  if (env->rollStage == &stage) return env->rollChannel;
  // The sprite that plays the film loop or movie in which the rollover lies goes with it.
  for (int index = 0; index < stage.channelCount && stage.hasChannel(index); ++index) {
    StageContext* inner = stage.sprites[index].media.nested.get();
    if (inner && (inner == env->rollStage || playsInside(*inner, env->rollStage))) return index + 1;
  }
  return 0;
}

bool evt_WheelEvent(MovieScriptEnv& env, const EventRecord& record) {
  // However hard the wheel is spun, the text moves by a readable distance.
  constexpr double kMostLines = 100;
  // Over a movie that plays in a sprite, what the wheel turns is that movie's sprite under the pointer.
  Ref<StageContext> stage(&env.stage());
  int channel = plr_HitTestChannel(*stage, record.point, kHitAny, false).channel;
  for (SpriteRecord* shown = channel > 0 ? &stage->sprites[channel - 1] : nullptr;
       shown && shown->events.animates && shown->media.nested;) {
    const SpriteHit inner = stage_HitTest(*shown->media.nested, record.point, kHitAny, false);
    if (!inner) break;
    stage = shown->media.nested;
    channel = inner.channelIndex + 1;
    shown = &stage->sprites[inner.channelIndex];
  }
  if (channel <= 0) return false;
  SpriteRecord& sprite = stage->sprites[channel - 1];
  MemberRecord* member = spr_GetMember(*stage, sprite);
  if (!member) return false;
  // A module's sprite takes the commands of a scroll bar when it asks for them.
  const bool isModule = member->type == MemberType::Plix;
  const bool scrolls = (member->type == MemberType::Field && member->data<FieldData>().boxType == BoxType::Scroll) ||
                       (member->type == MemberType::RichText && member->data<RichTextData>().scrolling) ||
                       (isModule && (sprite.media.actorCaps & kActorWantsControl));
  if (!scrolls) return false;
  const auto lines = static_cast<int32_t>(std::min(std::abs(record.value), kMostLines));
  stage_SendControlNotification(*stage, member, isModule ? &sprite : nullptr,
                                {ScrollKind::Line, record.value > 0, lines});
  return true;
}

GfxPoint evt_ConstrainPoint(MovieScriptEnv& env, int channel, GfxPoint point) {
  const ChannelScripts* entry = channelScriptsOf(env.stage(), channel);
  const SpriteRecord* bounds = entry ? spriteOf(env.stage(), entry->constraintChannel) : nullptr;
  if (!bounds) return point;
  const GfxRect rect = stage_MapRectIn(env.stage(), bounds->rect);
  return {std::min(std::max(point.x, rect.left), rect.right), std::min(std::max(point.y, rect.top), rect.bottom)};
}

// The cursor asked for at the pointer by the sprites of `stage`, from the front: a sprite's own, or else, over a sprite
// that plays a movie, what that movie's sprites or the movie itself asked for. None when nothing there asks.
const ChannelScripts* cursorAt(StageContext& stage, GfxPoint point, bool ownCursors) {
  for (auto entry = stage.drawOrder.rbegin(); entry != stage.drawOrder.rend(); ++entry) {
    const int channel = entry->channel + 1;
    const ChannelScripts& scripts = stage.channelScripts[channel];
    const SpriteRecord* sprite = spriteOf(stage, channel);
    StageContext* inner = sprite && sprite->drawType == SpriteDrawType::Movie ? sprite->media.nested.get() : nullptr;
    if (!(ownCursors && scripts.ownCursor) && !inner) continue;
    if (!plr_PointInSprite(stage, point, channel)) continue;
    if (ownCursors && scripts.ownCursor) return &scripts;
    const MovieScriptEnv* innerEnv = inner->movie ? inner->movie->scriptEnv : nullptr;
    if (const ChannelScripts* chosen = cursorAt(*inner, point, innerEnv && innerEnv->channelCursors)) return chosen;
    const ChannelScripts* movieCursor = channelScriptsOf(*inner, 0);
    if (movieCursor && movieCursor->cursor.number != 0) return movieCursor;
  }
  return nullptr;
}

void evt_ChooseCursor(MovieScriptEnv& env) {
  // A movie that plays in a sprite has no cursor of its own to show: the movie of the window chooses among its sprites
  // and theirs, this movie's among them.
  if (StageContext* own = env.movie->stage; own && own->parent) {
    const MovieRecord* top = stage_GetTopContext(*own).movie;
    if (MovieScriptEnv* outer = top ? top->scriptEnv : nullptr; outer && outer != &env) evt_ChooseCursor(*outer);
    return;
  }
  StageContext& stage = env.root();
  const ChannelScripts* chosen = channelScriptsOf(stage, 0);
  if (!chosen) return;
  const Window* view = plr_GetStageView(*env.movieContext);
  const GfxPoint pointer = ui_GetMouseLoc(view);
  if (const ChannelScripts* under = cursorAt(stage, pointer, env.channelCursors)) chosen = under;
  const ChannelCursor& cursor = chosen->cursor;
  const bool same = cursor.kind == env.cursor.kind && cursor.id == env.cursor.id &&
                    cursor.object == env.cursor.object &&
                    (cursor.kind != static_cast<int32_t>(CursorKind::Resource) || cursor.mask == env.cursor.mask);
  // Shown even when unchanged: a new movie's record says arrow while the desktop may still show another's cursor.
  if (!same) {
    if (MovieContext* owner = env.runtime->cursorOwner) plr_ReleaseCursorOwner(*owner);
    env.cursor = cursor;
  }
  if (view && GfxRect{0, 0, view->frame().width(), view->frame().height()}.contains(pointer)) {
    evt_ShowCursor(&env);
  }
}

void evt_ShowCursor(MovieScriptEnv* env) {
  if (env) plr_SetCursor(*env->movieContext, env->cursor, nullptr, CursorMode::Show);
}

}  // namespace ruvi
