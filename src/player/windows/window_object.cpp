/*
 * Presents a window or the stage to scripts as an object with properties, methods and tell blocks.
 * Two tables tie script names to operations on the window's record, and a property that is not in
 * the table is looked for among the window settings. The object owns a reference to the record,
 * while the record points back without owning; so the object's end is noticed, and disposes of the
 * window unless it is the stage. The last functions let image code reach the pixels, palette and
 * rectangles of the movie behind such an object.
 */
#include "player/windows/window_object.h"

#include "movie/cast/cast_table.h"
#include "platform/base/log.h"
#include "platform/files/path_ref.h"
#include "player/bridge/system_services.h"
#include "player/objects/context_proxy.h"
#include "player/objects/top_level.h"
#include "player/playback/playback.h"
#include "player/windows/window_style.h"
#include "script/collections/list.h"
#include "script/compiler/upcalls.h"
#include "script/image/image_object.h"
#include "script/image/upcalls.h"
#include "script/interpreter/run.h"
#include "script/values/class_support.h"
#include "script/values/color.h"
#include "script/values/rect_point.h"
#include "stage/view/placement.h"
#include "stage/view/presentation.h"
#include "stage/view/stage_palette.h"
#include "stage/view/stage_view.h"

namespace ruvi {
namespace {

constexpr int kUnnamedWindowFormat = 2238;
constexpr int kNamedWindowFormat = 2239;
constexpr int kFirstProductWithoutWindowType = 0x1000;

// The operation is a template argument, so each table row gets a plain function of its own without
// repeating the conversion.
template <GfxRect (*get)(MovieWindow&)>
ScriptValue getRect(VmContext& vm, WindowObject& self) {
  return val_NewRect(vm, ScriptRect::from(get(*self.window)));
}

template <auto set>
void setRect(VmContext& vm, WindowObject& self, const ScriptValue& value) {
  // A value that does not convert raises an error and leaves the window as it was.
  const auto rect = val_ToRect(vm, value);
  if (!rect) return zvq_SetError(vm, ScriptError::RectExpected, value);
  set(*self.window, rect->narrowed());
}

ScriptValue getFileName(VmContext& vm, WindowObject& self) {
  // Once a movie is there, its own path is the answer; before that, only the name stored in the
  // record is known.
  const MovieContext* context = self.window->context();
  return vm_SafeFileName(vm, context ? path_ToString(context->movie->path) : self.window->fileName);
}

void setFileName(VmContext& vm, WindowObject& self, const ScriptValue& value) {
  if (!val_CheckString(vm, value)) return;
  MovieWindow& window = *self.window;
  // The movie of a window that is running a script of its own stays, as closing it would end the script under it: the
  // log says which file the window did not take.
  if (!window.isStage && !window.closing && isInUse(window)) {
    logLine("{}: window \"{}\" keeps the movie it plays while a script of that movie runs, and the window is as it was",
            path_ToShownText(path_FromText(value.text())), self.name.isString() ? self.name.text() : "");
    return;
  }
  // True also comes back when the window was in use and nothing changed, which is why that case is
  // sorted out above. False means only that the file is missing.
  if (win_SetFileName(window, value.text())) return;
  // The window keeps the movie it had, and the log names the file that was not there.
  logLine("{}: the file for window \"{}\" was not found, and the window is as it was",
          path_ToShownText(path_FromText(value.text())), self.name.isString() ? self.name.text() : "");
}

// Look-ups by name compare with this value, so a renamed window is found under the new name only.
// The title in the record does not change.
void setName(VmContext& vm, WindowObject& self, const ScriptValue& value) {
  if (val_CheckString(vm, value)) self.name = value;
}

void setVisible(VmContext& vm, WindowObject& self, const ScriptValue& value) {
  if (const auto on = val_ToIntegerOrError(vm, value)) win_SetVisible(*self.window, *on != 0);
}

void setBlend(VmContext& vm, WindowObject& self, const ScriptValue& value) {
  if (const auto blend = val_ToIntegerOrError(vm, value)) win_SetBlend(*self.window, *blend);
}

// The colour belongs to the movie, so even reading it may make the player, the movie and the
// native window. If that fails the answer is void.
ScriptValue win_GetBgColor(VmContext&, WindowObject& self) {
  return win_Run(*self.window) ? val_ColorToValue(self.window->context()->movie->config.stageColor) : kVoid;
}

void win_SetBgColor(VmContext&, WindowObject& self, const ScriptValue& value) {
  // A value that is no colour is dropped without an error, and before win_Run, so it does not
  // start a movie either.
  const auto color = val_ToColorRecord(value);
  if (color && win_Run(*self.window)) plr_SetStageColor(*self.window->context()->movie, *color);
}

ScriptValue getSizeState(VmContext&, WindowObject& self) {
  switch (win_GetSizeState(*self.window)) {
    case Window::SizeState::Minimized: return sym::minimized;
    case Window::SizeState::Maximized: return sym::maximized;
    case Window::SizeState::Normal: break;
  }
  return sym::normal;
}

template <Symbol name>
ScriptValue boundObject(VmContext& vm, WindowObject& self) {
  // The top-level object is shared, so it is wrapped in a proxy that ties it to this window.
  return obj_NewContextProxy(vm, self, topLevelObject(vm, name));
}

// One body serves both properties: the name picks the direction of the search, and is also what
// the error reports in web-safe mode.
template <Symbol name>
ScriptValue neighbour(VmContext& vm, WindowObject& self) {
  if (!plr_IsWebSafeMode(vm)) {
    return obj_WindowForMovieWindow(vm, win_FindNeighbour(*self.window, name == sym::windowInFront));
  }
  zvq_SetError(vm, ScriptError::ModuleCallRefused, name);
  return {};
}

// Writing merges into the options object that the window already has. The object itself is never
// replaced, so a script that kept it goes on seeing the current options.
template <auto options>
constexpr PropertyRow<WindowObject> optionsRow(Symbol name) {
  return {name, [](VmContext&, WindowObject& self) -> ScriptValue { return self.*options; },
          [](VmContext& vm, WindowObject& self, const ScriptValue& value) { (self.*options)->assign(vm, value); }};
}

// A row with a single function has no setter, so the property can only be read.
constexpr PropertyRow<WindowObject> kProperties[] = {
    {sym::rect, &getRect<win_GetRect>, &setRect<win_SetRect>},
    {sym::drawRect, &getRect<win_GetDrawRect>, &setRect<win_SetDrawRect>},
    {sym::sourceRect, &getRect<win_GetSourceRect>},
    {sym::fileName, &getFileName, &setFileName},
    {sym::name, [](VmContext&, WindowObject& self) { return self.name; }, &setName},
    {sym::visible, [](VmContext&, WindowObject& self) -> ScriptValue { return win_IsVisible(*self.window); },
     &setVisible},
    {sym::sizeState, &getSizeState},
    optionsRow<&WindowObject::titlebarOptions>(sym::titlebarOptions),
    optionsRow<&WindowObject::appearanceOptions>(sym::appearanceOptions),
    {sym::blend, [](VmContext&, WindowObject& self) -> ScriptValue { return self.window->blend; }, &setBlend},
    {sym::bgColor, &win_GetBgColor, &win_SetBgColor},
    {sym::picture, [](VmContext&, WindowObject& self) { return win_GetPicture(*self.window); }},
    {sym::image, [](VmContext&, WindowObject& self) { return img_NewStageImageValue(&self, &self); }},
    {sym::movie, &boundObject<sym::_movie>},
    {sym::_movie, &boundObject<sym::_movie>},
    {sym::_touches, &boundObject<sym::_touches>},
    {sym::windowInFront, &neighbour<sym::windowInFront>},
    {sym::windowBehind, &neighbour<sym::windowBehind>},
};

// For movie files with a version below 0x1000 this one property is cut off: it reads as -1, and a
// write is accepted without effect.
bool isOldWindowType(VmContext& vm, Symbol name) {
  return name == sym::windowtype && plr_GetMovieFileVersion(vm) < kFirstProductWithoutWindowType;
}

// Operation and arguments are fixed at compile time, so open and close are both win_SetVisible,
// with true and with false. What the script passes along is ignored.
template <auto operation, auto... arguments>
ScriptValue command(WindowObject& self, ScriptCall&) {
  operation(*self.window, arguments...);
  return kVoid;
}

ScriptValue forget(WindowObject& self, ScriptCall& call) {
  // The object may lose its last reference in this call, so nothing of it is touched afterwards.
  forgetWindow(call.vm, *self.window);
  return kVoid;
}

ScriptValue mergeProps(WindowObject& self, ScriptCall& call) {
  // The window itself counts as the first argument, so one argument from the script makes a count
  // of 2 and is found at call[2].
  if (call.count() != 2) return call.fail(ScriptError::OneArgumentExpected);
  mergeWindowProperties(call.vm, self, call[2]);
  return kVoid;
}

// Our desktop has no tray, so a message for one only has its arguments checked.
ScriptValue win_ShowTrayMessage(WindowObject&, ScriptCall& call) {
  if (call.count() != 4) return call.fail(ScriptError::WrongArgumentCount);
  call.text(2), call.text(3), call.integer(4);
  return kVoid;
}

ScriptValue notifyUser(WindowObject& self, ScriptCall& call) {
  // Counts of 1 and 3 mean no arguments or two. The two integers are read only to check them, and
  // a bad one stops the notice.
  if (call.count() != 1 && call.count() != 3) return call.fail(ScriptError::WrongArgumentCount);
  call.integerOr(2, 0), call.integerOr(3, 0);
  if (!call.vm.failed()) win_NotifyUser(*self.window);
  return kVoid;
}

constexpr MethodRow<WindowObject> kMethods[] = {
    {sym::ilk, &ilkMethod<WindowObject>},
    {sym::open, &command<win_SetVisible, true>},
    {sym::close, &command<win_SetVisible, false>},
    {sym::forget, &forget},
    {sym::moveToFront, &command<win_MoveToFront>},
    {sym::moveToBack, &command<win_MoveToBack>},
    {sym::mergeProps, &mergeProps},
    {sym::minimize, &command<win_Minimize>},
    {sym::maximize, &command<win_Maximize>},
    {sym::restore, &command<win_Restore>},
    {sym::displaySystemTrayMessage, &win_ShowTrayMessage},
    {sym::notifyUser, &notifyUser},
};

// Null for a value that is not a window, for a window that cannot run, and for a stage that is not
// playable. Asking may start the window's movie.
StageContext* stageOf(const ScriptValue& value) {
  const auto* object = value.as<WindowObject>();
  StageContext* stage = object && win_Run(*object->window) ? object->window->context()->movie->stage : nullptr;
  return stage && stage->isPlayable() ? stage : nullptr;
}

}  // namespace

// The record is moved into the window member first, following the order of declaration, so both
// options objects are built from the member and not from the emptied parameter.
WindowObject::WindowObject(VmContext& vm, Ref<MovieWindow> record, ScriptValue windowName)
    : window(std::move(record)),
      titlebarOptions(makeRef<WindowOptionsObject>(vm, OptionsKind::Titlebar, window)),
      appearanceOptions(makeRef<WindowOptionsObject>(vm, OptionsKind::Appearance, window)),
      name(std::move(windowName)) {
  // A plain pointer, as a counted one would make a ring in which neither side could ever go.
  window->object = this;
}

WindowObject::~WindowObject() {
  // Cleared first, so that the record no longer leads to an object that is being destroyed. Others
  // may still hold the record.
  window->object = nullptr;
  if (!window->isStage) win_Dispose(*window);
}

void WindowObject::writeText(VmContext& vm, std::string& out) const {
  appendResourceText(vm, out, name.text().empty() ? kUnnamedWindowFormat : kNamedWindowFormat, name.text());
}

std::optional<int64_t> WindowObject::toInteger(VmContext&) const {
  // The list is void until a script first needs it, and then there is no integer. A window that
  // has left the list gives a negative number.
  const ListObject* list = val_AsList(window->runtime.windows->list);
  return list ? std::optional(val_ListFindIdentical(*list, window->object)) : std::nullopt;
}

bool WindowObject::handleMessage(ScriptCall& call) { return callMethod(kMethods, *this, call); }

bool WindowObject::getProperty(VmContext& vm, Symbol key, ScriptValue& out) {
  if (!isOldWindowType(vm, key)) {
    // Some getters start the window's movie, whose scripts may forget this window; the hold keeps
    // the object until the answer is out.
    const Ref<WindowObject> hold(this);
    return readProperty(kProperties, *this, vm, key, out) || getWindowSetting(vm, *window, key, out);
  }
  out = -1;
  return true;
}

bool WindowObject::setProperty(VmContext& vm, Symbol key, const ScriptValue& value) {
  const Ref<WindowObject> hold(this);
  // The order matters: each step runs only if those before it did not take the property, so the
  // settings see just the names that the table lacks.
  return isOldWindowType(vm, key) || writeProperty(kProperties, *this, vm, key, value, ReadOnly::Refused) ||
         setWindowSetting(vm, *window, key, value);
}

// The token is the link that the interpreter pointed at before. It is null after an error, and
// tellEnd then has nothing to put back.
void* WindowObject::tellBegin(VmContext& vm) { return win_EnterMovie(*window, vm); }

void WindowObject::tellEnd(VmContext& vm, void* token) {
  if (token) win_LeaveMovie(*window, vm, *static_cast<ScriptEnvLink*>(token));
}

bool WindowObject::tellMessage(ScriptCall& call) {
  // Inside a tell block the message is called without a receiver, as if the window's movie had
  // sent it, and counts as handled whatever comes of it.
  zvq_CallBySymbolNoObject(call);
  return true;
}

Ref<Pixmap> stage_GetObjectPixmap(VmContext&, const ScriptValue& value) {
  const auto* object = value.as<WindowObject>();
  return object ? stagePixmapOf(*object->window) : nullptr;
}

MovieMemberRef stage_GetObjectPalette(VmContext&, const ScriptValue& value) {
  const StageContext* stage = stageOf(value);
  return stage ? stage_GetShownPalette(*stage) : MovieMemberRef();
}

std::optional<StageFrames> stage_GetObjectRects(VmContext&, const ScriptValue& value) {
  const StageContext* stage = stageOf(value);
  // Empty both when there is no playable stage and when the stage has no scaling to report.
  const auto scaling = stage ? stage_GetScaleRects(*stage) : std::nullopt;
  if (!scaling) return std::nullopt;
  return StageFrames{scaling->source, scaling->destination};
}

// The pixels are in the stage's image already: they need showing, not composing again.
void stage_InvalidateObjectRect(VmContext&, const ScriptValue& value, const GfxRect& rect) {
  const StageContext* stage = stageOf(value);
  if (!stage) return;
  // Cut to the view's bounds, so a rectangle that reaches past the edge marks only what lies
  // inside.
  stage_AddDirtyRect(*stage->view, rect.intersection(stage->view->bounds()));
  stage->view->updates.presentPending = true;
}

}  // namespace ruvi
