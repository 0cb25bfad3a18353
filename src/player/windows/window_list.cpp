/*
 * Keeps what scripts can reach of the windows: the window list, the stage's object and the display
 * template, each made on first use and kept in the registry. Look-ups go through windowList, which
 * first brings the stage's entry in line with the execution style of the calling script.
 * Forgetting a window works the other way round: its entry and the globals that name it are
 * cleared before the window is disposed of.
 */
#include "player/windows/window_list.h"

#include "platform/text/text.h"
#include "player/javascript/bindings.h"
#include "player/upcalls.h"
#include "player/windows/window_object.h"
#include "script/collections/list.h"
#include "script/core/script_instance.h"
#include "script/interpreter/variables.h"
#include "script/values/class_support.h"
#include "script/values/upcalls.h"

namespace ruvi {
namespace {

// Needs a context that has a movie environment, so built-ins test envOf before they get here.
WindowRegistry& registryOf(VmContext& vm) { return *envOf(vm)->runtime->windows; }

ListObject& listOf(VmContext& vm) {
  ScriptValue& list = registryOf(vm).list;
  if (list.isVoid()) list = val_NewList(vm, {}, ListKind::Window);
  return *val_AsList(list);
}

void removeFrom(ListObject& list, const ScriptValue& window) {
  std::erase_if(list.elements, [&](const ScriptValue& element) { return element.identical(window); });
}

// Void when no window has that name; none after an error.
ScriptValue findWindow(ScriptCall& call) {
  if (!call.expectCount(1)) return {};
  if (!envOf(call.vm)) return kVoid;
  // Syncing may add or remove the stage, so it has to come before the count. With three entries, 3
  // answers elements[2], while 0 and 4 are errors.
  const ListObject& list = *val_AsList(windowList(call.vm));
  if (call[1].isInteger()) {
    const int64_t number = call[1].integer();
    if (number < 1 || number > val_ListCount(list)) return call.fail(ScriptError::WindowNotOpened, number);
    return list.elements[number - 1];
  }
  if (!val_CheckString(call.vm, call[1])) return {};
  for (const ScriptValue& element : list.elements) {
    const auto* window = element.as<WindowObject>();
    if (window && txt_EqualNoCase(window->name.text(), call[1].text())) return element;
  }
  return kVoid;
}

void forgetReferences(VmContext& vm, const ScriptValue& window) {
  for (VmContext* context : vm.globals.contexts) {
    if (context->result.identical(window)) context->result = kVoid;
  }
  // The names are gathered first, so that no global is set while the table is being walked. Only
  // globals that hold the window directly are cleared, not lists or objects that contain it.
  std::vector<Symbol> holders;
  for (const auto& global : vm.globals.variables->properties) {
    if (global.value.identical(window) && global.symbol != sym::version) holders.push_back(global.symbol);
  }
  for (const Symbol name : holders) zvq_SetGlobal(vm, name, kVoid);
}

}  // namespace

ScriptValue bi_Window(ScriptCall& call) {
  if (call.count() == 0) return plr_TopLevelObject(call.vm, sym::window);
  // A script in the current style only looks a window up and gets void for an unknown name; in the
  // older style the window is made.
  return hasCurrentExecutionStyle(call.vm) ? findWindow(call) : findOrMakeWindow(call);
}

ScriptValue findOrMakeWindow(ScriptCall& call) {
  VmContext& vm = call.vm;
  ScriptValue window = findWindow(call);
  // An error leaves here too, as none is not void. Only a string can name a new window.
  if (!window.isVoid() || !call[1].isString() || !envOf(vm)) return window;
  window = makeRef<WindowObject>(vm, win_New(*envOf(vm)->runtime, call[1].text()), call[1]);
  // The list's reference keeps the new window going: when the last one to its object is dropped,
  // the window is disposed of.
  val_ListAppend(listOf(vm), window);
  return window;
}

ScriptValue bi_WindowPresent(ScriptCall& call) {
  const ScriptValue window = findWindow(call);
  return window.isNone() ? window : ScriptValue(!window.isVoid());
}

ScriptValue bi_MergeDisplayTemplate(ScriptCall& call) {
  if (!call.expectCount(1) || !envOf(call.vm)) return {};
  mergeWindowProperties(call.vm, *displayTemplate(call.vm).object(), call[1]);
  return {};
}

ScriptValue windowList(VmContext& vm) {
  plr_SyncWindowList(vm, listOf(vm));
  return &listOf(vm);
}

void setWindowList(VmContext& vm, const ScriptValue& list) {
  if (!val_IsPlainList(list) && !list.identical(registryOf(vm).list)) {
    return zvq_SetError(vm, ScriptError::ListExpected, list);
  }
  // The old list turns plain before the new one is marked, since both may be the same list; the
  // other order would leave it plain.
  if (ListObject* old = val_AsList(registryOf(vm).list)) old->setListKind(ListKind::Plain);
  val_MakeWindowList(val_AsList(list));
  // Must come before the sync, which ignores a list that is not the registry's.
  registryOf(vm).list = list;
  plr_SyncWindowList(vm, listOf(vm));
}

void plr_SyncWindowList(VmContext& vm, ListObject& list) {
  if (!envOf(vm) || registryOf(vm).list.object() != &list) return;
  if (!hasCurrentExecutionStyle(vm)) return removeFrom(list, registryOf(vm).stageObject);
  const ScriptValue stage = obj_StageWindowObject(vm);
  if (val_ListFindIdentical(list, stage) < 0) val_ListAppend(list, stage);
}

ScriptValue obj_StageWindowObject(VmContext& vm) {
  WindowRegistry& registry = registryOf(vm);
  if (registry.stageObject.isVoid()) {
    registry.stageObject = makeRef<WindowObject>(vm, registry.stage, sym_GetName(sym::stage));
  }
  return registry.stageObject;
}

ScriptValue obj_WindowForMovieWindow(VmContext& vm, MovieWindow* window) {
  if (!window) return kVoid;
  return window->isStage ? obj_StageWindowObject(vm) : ScriptValue(window->object);
}

ScriptValue activeWindowObject(VmContext& vm) {
  return obj_WindowForMovieWindow(vm, windowOf(*envOf(vm)->movieContext));
}

ScriptValue frontWindowObject(VmContext& vm) {
  return obj_WindowForMovieWindow(vm, &win_GetFrontWindow(registryOf(vm)));
}

ScriptValue displayTemplate(VmContext& vm) {
  ScriptValue& object = registryOf(vm).displayTemplate;
  if (object.isVoid()) object = makeRef<WindowOptionsObject>(vm, OptionsKind::DisplayTemplate);
  return object;
}

void forgetWindow(VmContext& vm, MovieWindow& window) {
  if (window.isStage || window.closing) return;
  // Asked before the hold below, which itself counts as a call at work on the window.
  const bool inUse = isInUse(window);
  // Removing the references may drop the last one to the object; the hold keeps it and the record
  // until the end.
  const WindowHold hold(window);
  if (ListObject* list = val_AsList(window.runtime.windows->list)) removeFrom(*list, window.object);
  forgetReferences(vm, window.object);
  if (vm.globals.javaScript) jsb_CollectGarbage(vm);
  win_Dispose(window);
  // A movie with a script still running is not stopped under it. The window is taken apart later,
  // when it is free.
  if (!inUse) shell_PlayerStop(window.player());
}

}  // namespace ruvi
