/*
 * Carries keys and composed text to scripts first and to the field editor after them. A key goes
 * to the primary handler, then to the sprite with the focus or to the movie, and what no script
 * takes can reach the editor. Composed text runs the other way: the actor or the editor has it
 * first, and synthetic keys then let the scripts hear of it. Both paths share
 * `compositionPending`, which holds back keyboard keys during a composition, and `editKind`, read
 * anew between steps because handlers may end the editing.
 */
#include "player/bridge/system_services.h"
#include "player/editing/field_editing.h"
#include "player/events/delivery.h"
#include "player/events/input_events.h"
#include "player/playback/sprite_input.h"

namespace ruvi {
namespace {

// A synthetic key stands for composed text, which the editor or the actor has had already.
enum class KeySource { Keyboard, Synthetic };

StageContext& focusStage(MovieScriptEnv& env) { return env.editStage ? *env.editStage : env.stage(); }

// Searches the channels after the focus and wraps round: with 5 channels and the focus on 4 it
// tries 5, 1, 2, 3. When none takes input, the focus stays where it is.
void moveFocusOn(MovieScriptEnv& env) {
  StageContext& stage = focusStage(env);
  for (int step = 1; step < stage.channelCount; ++step) {
    const int channel = (env.focusChannel - 1 + step) % stage.channelCount + 1;
    const SpriteInput input = plr_GetSpriteInputKind(stage, channel);
    if (input.kind == EditKind::None) continue;
    fld_BeginSpriteEdit(env, stage, channel, input.autoTab, input.kind);
    return;
  }
}

// `focusChannel` counts on the focus stage, which may be a film loop's, so the event is sent
// within that stage's scope.
bool sendToFocus(MovieScriptEnv& env, const EventRecord& record, ScriptEvent event, SpriteDelivery delivery) {
  const PlayedMovieStage played(focusStage(env));
  const StageScope scope(env, focusStage(env));
  return evt_SendSpriteEvent(env, env.focusChannel, record, event, delivery);
}

bool evt_HandleKeyDown(MovieScriptEnv& env, const EventRecord& record, KeySource source) {
  const bool synthetic = source == KeySource::Synthetic;
  // Returning before evt_NoteKey leaves the last key and the timeout untouched by keys that belong
  // to a composition.
  if (env.runtime->compositionPending && !synthetic) return true;
  evt_NoteKey(env, record.keyCode, record.character);
  // Cleared first, so that the checks below see only what this key's primary handler set.
  env.keyHandled = env.stopEvent = false;
  const bool primaryRan = obj_RunPrimaryHandler(env, ScriptEvent::KeyDown);
  if (env.stopEvent) return env.keyHandled = true;
  if (env.keyHandled) return primaryRan;

  const bool tab = record.keyCode == kKeyTab;
  const bool tabsOn = tab && plr_GetSpriteInputKind(focusStage(env), env.focusChannel).autoTab;
  // A tab that leaves a module sprite skips the sprite's scripts and actor and goes straight on to
  // moving the focus.
  if (env.editKind != EditKind::None && !(tabsOn && env.editKind == EditKind::Module)) {
    env.keyHandled = sendToFocus(env, record, ScriptEvent::KeyDown, {.skipActor = synthetic});
    if (env.keyHandled) return true;
  }
  // A synthetic key stops here even while a field is edited; going on would enter its text a
  // second time.
  if (env.editKind == EditKind::None || synthetic) {
    env.keyHandled = evt_SendEvent(env, ScriptEvent::KeyDown);
    return primaryRan || env.keyHandled;
  }
  if (tabsOn) moveFocusOn(env);
  const bool edited = tab || evt_PassToFieldEditor(env, record);
  // Set even when the editor declines the key; only the return value tells the difference.
  env.keyHandled = true;
  return primaryRan || edited;
}

bool evt_HandleKeyUp(MovieScriptEnv& env, const EventRecord& record, KeySource source) {
  if (env.runtime->compositionPending && source == KeySource::Keyboard) return true;
  if (evt_RunPrimaryHandler(env, ScriptEvent::KeyUp)) return true;
  return env.editKind == EditKind::None ? evt_SendEvent(env, ScriptEvent::KeyUp)
                                        : sendToFocus(env, record, ScriptEvent::KeyUp, {.fallThrough = true});
}

EventRecord syntheticKey(uint8_t character) {
  return {.type = EventType::KeyUp, .keyCode = kKeySynthetic, .character = character};
}

void evt_SendTypedChar(MovieScriptEnv& env, uint8_t character) {
  evt_HandleKeyDown(env, syntheticKey(character), KeySource::Synthetic);
}

MovieScriptEnv* focusedWithin(MovieScriptEnv& env, StageContext& stage) {
  for (int index = 0; index < stage.channelCount; ++index) {
    StageContext* nested = stage.sprites[index].hasNestedStage() ? stage.sprites[index].media.nested.get() : nullptr;
    if (!nested || !nested->movie) continue;
    MovieScriptEnv* movie = nested->movie->scriptEnv;
    // A film loop runs under `env` itself, so it is no answer, but the search still goes down into
    // it.
    if (movie && movie != &env && movie->editKind != EditKind::None) return movie;
    if (MovieScriptEnv* deeper = focusedWithin(env, *nested)) return deeper;
  }
  return nullptr;
}

}  // namespace

MovieScriptEnv& evt_KeyFocusEnv(MovieScriptEnv& env) {
  if (env.editKind != EditKind::None) return env;
  MovieScriptEnv* nested = focusedWithin(env, env.root());
  return nested ? *nested : env;
}

void evt_NoteKey(MovieScriptEnv& env, int16_t keyCode, uint32_t character) {
  ScriptRuntime& runtime = *env.runtime;
  runtime.lastKeyTime = vm_Ticks();
  runtime.lastKeyCode = keyCode;
  runtime.lastKeyCharacter = character;
  evt_NoteUserEvent(env, focusStage(env), &MovieScriptEnv::timeoutKeydown);
}

void evt_NoteUserEvent(MovieScriptEnv& env, const StageContext& stage, bool MovieScriptEnv::*counts) {
  // Input that a movie in a sprite takes is the user's at the movies around it as well.
  const auto now = vm_Ticks();
  if (env.*counts) env.lastUserEventTime = now;
  for (const StageContext* around = stage.parent; around; around = around->parent) {
    MovieScriptEnv* movie = around->movie ? around->movie->scriptEnv : nullptr;
    if (movie && movie->*counts) movie->lastUserEventTime = now;
  }
}

bool evt_PassToFieldEditor(MovieScriptEnv& env, const EventRecord& record) {
  // The handler may end the editing, and so replace itself.
  const auto editor = env.editKind == EditKind::None ? nullptr : env.editHandler;
  return editor && editor(env, record);
}

bool evt_KeyDownEntry(MovieScriptEnv& env, const EventRecord& record) {
  return evt_HandleKeyDown(env, record, KeySource::Keyboard);
}

bool evt_KeyUpEntry(MovieScriptEnv& env, const EventRecord& record) {
  const bool handled = evt_HandleKeyUp(env, record, KeySource::Keyboard);
  // The editor comes first in this expression so that it gets the release even when a script
  // handled it.
  return evt_PassToFieldEditor(env, record) || handled;
}

bool evt_TextInputEntry(MovieScriptEnv& env, const EventRecord& record) {
  const bool handled = env.editKind != EditKind::None &&
                       (plr_SendActorEvent(focusStage(env), env.focusChannel, ActorEvent::Extended, record) ||
                        evt_PassToFieldEditor(env, record));
  // A composition start sends only a key up of 0, and each later composing record a key down and
  // up of 0. Committing "ab" sends key downs of 0, a and b; committing nothing sends 0 down and
  // up. Text without a composition sends none.
  const bool wasPending = std::exchange(env.runtime->compositionPending, record.composing);
  if (wasPending) evt_SendTypedChar(env, 0);
  if (wasPending && !record.composing) {
    for (const char byte : record.text) evt_SendTypedChar(env, byte);
  }
  if (record.composing || (wasPending && record.text.empty()))
    evt_HandleKeyUp(env, syntheticKey(0), KeySource::Synthetic);
  return handled;
}

}  // namespace ruvi
