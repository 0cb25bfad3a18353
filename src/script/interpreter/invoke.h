// How the player and the modules run script code: by handler name, by event, or as a message to an object.
// Every entry leaves the stack, the castLib context and the run state as it found them, so entries nest.
// A "context number" is the index of a castLib's script context + 1; 0 stands for none.
#pragma once

#include <span>

#include "script/core/vm_context.h"

namespace ruvi {

using Arguments = std::span<const ScriptValue>;

// clang-format off
enum class ScriptEvent : int32_t {
  MouseDown = 1, MouseUp, KeyDown, KeyUp, Timeout, PrepareFrame, MouseStillDown, MouseEnter, MouseLeave, MouseWithin,
  Idle = 11, StartMovie, StopMovie, StepMovie, EnterFrame, ExitFrame, ActivateWindow, DeactivateWindow, CloseWindow,
  OpenWindow = 20, MoveWindow, ZoomWindow, ResizeWindow, RightMouseDown, RightMouseUp,
  MouseUpOutside = 26, BeginSprite, EndSprite,  // these have no event slot and are found by name
};
// clang-format on

Symbol evt_EventSymbol(ScriptEvent event);
int evt_EventSlot(Symbol handlerName);  // the event number - 1; -1 for a name without a slot
constexpr uint32_t eventBit(ScriptEvent event) { return 1u << (static_cast<int>(event) - 1); }

struct CallOptions {
  bool reportErrors = false;
  bool builtinsOnly = false;
  // The object in the first argument takes the call or no one does: no handler is looked up by the name.
  bool firstArgumentOnly = false;
};

// Calls whatever the name means. No script error is left pending; the code tells what happened.
ZunResult zvq_CallHandler(VmContext& vm, Symbol name, Arguments arguments, ScriptValue* result = nullptr,
                          CallOptions options = {});

// These answer whether the call was handled. An error is reported, and its number stored in `error`.
bool zvq_CallCastLibHandler(VmContext& vm, int contextNumber, Symbol name, Arguments arguments,
                            ScriptValue* result = nullptr, std::optional<ScriptError>* error = nullptr);
bool zvq_SendToObject(VmContext& vm, ValueObject* object, Symbol message, Arguments arguments,
                      ScriptValue* result = nullptr, std::optional<ScriptError>* error = nullptr);

// For built-ins and value classes: sends a message as a part of the running call, so that an error, `abort` or `pass`
// stays in the run state and ends the caller too. The arguments include the receiver.
bool zvq_SendNested(VmContext& vm, ValueObject& object, Symbol message, Arguments arguments,
                    ScriptValue* result = nullptr, bool inScript = false);
// Likewise, for a call by name.
bool zvq_CallNested(VmContext& vm, Symbol name, Arguments arguments, ScriptValue* result = nullptr);
// Likewise, but only a module's global handler or a built-in takes the call.
bool zvq_CallBuiltinNested(VmContext& vm, Symbol name, Arguments arguments, ScriptValue* result = nullptr);

// These answer whether a handler ran without passing the event on.
bool evt_SendEventToCastLibScripts(VmContext& vm, int contextNumber, ScriptEvent event);
bool evt_SendEventToScript(VmContext& vm, ScriptBlock* script, ScriptEvent event);  // 0 or less: -(handler index)

// These answer whether the instance took the message or failed. The instance goes before the other arguments.
bool evt_SendEventToInstance(VmContext& vm, ValueObject* instance, ScriptEvent event);
bool evt_SendMessageToInstance(VmContext& vm, ValueObject* instance, Symbol message, Arguments others,
                               ScriptValue* result = nullptr, std::optional<ScriptError>* error = nullptr);

}  // namespace ruvi
