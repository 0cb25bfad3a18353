/*
 * Shows scripts the look of a window as property lists backed by live state rather than by values
 * of their own. Tables tie a name to a movie property code and, for switches, a style bit. A read
 * goes from the window's record or the running movie through scriptForm() into the object's list,
 * which list() refreshes before use. A write passes storedForm(), which checks and converts the
 * value, and then reaches the window, the movie or, in a duplicate, the object's own list. The
 * merge functions feed other lists through these same setters, pair by pair.
 */
#include "player/windows/window_options.h"

#include "player/members/member_object.h"
#include "player/properties/movie_properties.h"
#include "player/windows/window_style.h"
#include "script/core/conversions.h"
#include "script/core/script_call.h"
#include "script/streams/value_writer.h"
#include "script/values/class_support.h"

namespace ruvi {
namespace {

using enum MoviePropCode;

// The flag counts only under WindowOption, where several settings share one code and the bit tells
// them apart. The other codes identify a setting by themselves and leave it 0.
struct Setting {
  Symbol name;
  MoviePropCode code;  // under which a movie stores it
  uint32_t flag = 0;
};

constexpr Setting kTitlebarSettings[] = {
    {sym::icon, WindowIcon},
    {sym::visible, WindowOption, kStyleTitleBar},
    {sym::closebox, WindowOption, kStyleCloseBox},
    {sym::minimizebox, WindowOption, kStyleMinimizeBox},
    {sym::maximizebox, WindowOption, kStyleMaximizeBox},
    {sym::sideTitlebar, WindowOption, kStyleSideTitleBar},
};

constexpr Setting kAppearanceSettings[] = {
    {sym::mask, WindowMask},
    {sym::border, MoviePropCode::WindowBorder},
    {sym::metal, WindowOption, kStyleMetal},
    {sym::dragRegionMask, WindowDragRegionMask},
    {sym::shadow, WindowOption, kStyleShadow},
    {sym::liveresize, WindowOption, kStyleLiveResize},
};

constexpr Setting kMainSettings[] = {
    {sym::title, WindowTitle},
    {sym::type, MoviePropCode::WindowType},
    {sym::resizable, WindowOption, kStyleResizable},
    {sym::dockingenabled, WindowOption, kStyleDocking},
    {sym::systemTrayIcon, WindowOption, kStyleTrayIcon},
    {sym::systemTrayTooltip, TrayTooltip},
};

// The two nested option lists are not among these, because mergeWindowProperties() merges them key
// by key instead of setting them whole.
constexpr Symbol kMergedProperties[] = {
    sym::rect,           sym::fileName,          sym::name,       sym::type,      sym::visible,
    sym::bgColor,        sym::drawRect,          sym::title,      sym::resizable, sym::dockingenabled,
    sym::systemTrayIcon, sym::systemTrayTooltip, sym::windowtype,
};

// A list of settings has the keys that it has.
constexpr Symbol kIgnoredMessages[] = {sym::addProp,   sym::append,     sym::deleteAt,
                                       sym::deleteAll, sym::deleteProp, sym::deleteOne};

std::span<const Setting> settingsOf(OptionsKind kind) {
  if (kind == OptionsKind::Titlebar) return kTitlebarSettings;
  if (kind == OptionsKind::Appearance) return kAppearanceSettings;
  return kMainSettings;
}

bool isMemberSetting(const Setting& setting) {
  return setting.code == WindowIcon || setting.code == WindowMask || setting.code == WindowDragRegionMask;
}

// Settings travel in the form that movie properties have.
ScriptValue readFrom(const MovieWindow& window, const Setting& setting) {
  switch (setting.code) {
    case WindowTitle: return window.title;
    case TrayTooltip: return window.trayTooltip;
    // A type without a name reads as 0, while a border has a symbol in every case, `unknown` if
    // need be.
    case MoviePropCode::WindowType: return symbolOf(window.type) ? ScriptValue(*symbolOf(window.type)) : 0;
    case MoviePropCode::WindowBorder: return symbolOf(window.border);
    case WindowIcon: return window.icon.packed();
    case WindowMask: return window.mask.packed();
    case WindowDragRegionMask: return window.dragRegionMask.packed();
    // Of the codes in the tables only WindowOption gets here, so the flag is never 0.
    default: return (window.style & setting.flag) != 0;
  }
}

// Expects a value that storedForm() has let through: a member as its packed number, a switch as a
// boolean. The setters may still refuse it, as they do for a member that the window's movie lacks.
void writeTo(MovieWindow& window, const Setting& setting, const ScriptValue& value) {
  const auto member = [&] { return MovieMemberRef::fromPacked(static_cast<uint32_t>(value.integer())); };
  switch (setting.code) {
    case WindowTitle: win_SetTitle(window, value.text()); break;
    case TrayTooltip: win_SetTrayTooltip(window, value.text()); break;
    case MoviePropCode::WindowType: win_SetType(window, value.symbol()); break;
    case MoviePropCode::WindowBorder: win_SetBorder(window, value.symbol()); break;
    case WindowIcon: win_SetIcon(window, member()); break;
    case WindowMask: win_SetMask(window, member()); break;
    case WindowDragRegionMask: win_SetDragRegionMask(window, member()); break;
    default: win_SetStyleFlag(window, setting.flag, value.isTruthy());
  }
}

// None when the value does not suit the setting; except for members, that is a script error.
ScriptValue storedForm(VmContext& vm, const Setting& setting, const ScriptValue& value) {
  if (isMemberSetting(setting)) {
    const auto member = obj_IsMemberObject(value);
    return member ? ScriptValue(member->packed()) : ScriptValue();
  }
  if (setting.code == WindowTitle || setting.code == TrayTooltip) {
    return val_CheckString(vm, value) ? value : ScriptValue();
  }
  if (setting.code == WindowOption) {
    // Any number but 0 means on, so 5 is stored as true and 0 as false. False is still a value and
    // must not be confused with None, or nothing could be switched off.
    const auto on = val_ToIntegerOrError(vm, value);
    return on ? ScriptValue(*on != 0) : ScriptValue();
  }
  const auto name = val_ToSymbolOrError(vm, value);
  if (!name) return {};
  // Only the type and the border are left by now. `dialog` passes as a type; as a border it is
  // looked up among the border names, not found, and reported as WrongType.
  if (setting.code == MoviePropCode::WindowType ? !!windowTypeOf(*name) : !!windowBorderOf(*name)) return *name;
  zvq_SetError(vm, ScriptError::WrongType, value);
  return {};
}

// Turns a packed member number back into the member object that scripts work with. The other
// settings have the same form on both sides.
ScriptValue scriptForm(const Setting& setting, ScriptValue stored) {
  if (stored.isNone()) return kVoid;
  if (!isMemberSetting(setting)) return stored;
  return obj_NewMemberObject(MovieMemberRef::fromPacked(static_cast<uint32_t>(stored.integer())));
}

// The window's record goes first. Without a window the running movie answers, and where no movie
// runs the setting is void.
ScriptValue read(VmContext& vm, const MovieWindow* window, const Setting& setting) {
  if (window) return scriptForm(setting, readFrom(*window, setting));
  return envOf(vm) ? scriptForm(setting, plr_GetMovieProp(*envOf(vm)->movie, setting.code, setting.flag)) : kVoid;
}

// Loops over a copy of the pairs, since setProperty() writes into this very list when a duplicate
// is assigned to itself. Keys that are not symbols are passed over. After an error no further pair
// is written, but the earlier ones stay.
void mergeOptions(VmContext& vm, ValueObject& options, const PropListObject& list) {
  for (const PropPair& pair : std::vector(list.pairs)) {
    if (pair.key.isSymbol() && !vm.failed()) options.setProperty(vm, pair.key.symbol(), pair.value);
  }
}

}  // namespace

WindowOptionsObject::WindowOptionsObject(VmContext& vm, OptionsKind kind, Ref<MovieWindow> window)
    : kind_(kind), window_(std::move(window)), list_(makeRef<PropListObject>(vm)) {
  // The void values only hold the places: keys and their order are settled here, and `setAt`
  // relies on that order to turn a position into a name.
  for (const Setting& setting : settingsOf(kind)) val_PropListAppend(*list_, setting.name, kVoid);
  if (kind != OptionsKind::DisplayTemplate) return;
  val_PropListAppend(*list_, sym::titlebarOptions, makeRef<WindowOptionsObject>(vm, OptionsKind::Titlebar));
  val_PropListAppend(*list_, sym::appearanceOptions, makeRef<WindowOptionsObject>(vm, OptionsKind::Appearance));
}

// Overwrites the values in the shared list at each call, so a result must not be kept as a
// snapshot. The nested objects of a template are not in its table; they stay in place and refresh
// themselves when they are used.
PropListObject& WindowOptionsObject::list(VmContext& vm) const {
  if (detached_) return *list_;
  for (const Setting& setting : settingsOf(kind_)) {
    val_PropListSetProp(vm, *list_, setting.name, read(vm, window_.get(), setting));
  }
  return *list_;
}

ScriptValue WindowOptionsObject::duplicate(VmContext& vm) const {
  const auto copy = makeRef<WindowOptionsObject>(vm, kind_);
  // From here on the copy neither reads nor writes live settings; without this the next list()
  // would replace the copied values.
  copy->detached_ = true;
  copy->list_->pairs = list(vm).pairs;
  // The pairs were replaced behind the list's back, so it has to be told.
  copy->list_->keysChanged();
  for (PropPair& pair : copy->list_->pairs) {
    // The copied pairs still point to the live nested objects. Each is duplicated too, or a change
    // in the copy would reach the movie.
    if (const auto* nested = pair.value.as<WindowOptionsObject>()) pair.value = nested->duplicate(vm);
  }
  return copy;
}

void WindowOptionsObject::writeText(VmContext& vm, std::string& out) const { list(vm).writeText(vm, out); }

StreamOutcome WindowOptionsObject::writeToStream(ValueStreamContext& writer) {
  return list(writer.vm).writeToStream(writer);
}

std::optional<ScriptValue> WindowOptionsObject::applyOperator(VmContext& vm, Opcode op, const ScriptValue& left,
                                                              const ScriptValue& right) {
  // Swaps an options object on either side for its refreshed list, so that the operator works on
  // plain property lists.
  const auto plain = [&](const ScriptValue& operand) {
    const auto* options = operand.as<WindowOptionsObject>();
    return options ? ScriptValue(&options->list(vm)) : operand;
  };
  return list_->applyOperator(vm, op, plain(left), plain(right));
}

bool WindowOptionsObject::getProperty(VmContext& vm, Symbol name, ScriptValue& out) {
  return list(vm).getProperty(vm, name, out);
}

bool WindowOptionsObject::setProperty(VmContext& vm, Symbol name, const ScriptValue& value) {
  // The appearance options accept `sideTitlebar` as well, although it is a title bar setting and
  // not one of their keys.
  const bool borrowed = kind_ == OptionsKind::Appearance && name == sym::sideTitlebar;
  const Setting* setting = findRow(settingsOf(borrowed ? OptionsKind::Titlebar : kind_), name);
  if (!setting) {
    // In a template the name may be that of a nested object. That object stays where it is and
    // takes over the settings of the value, so references to it remain good.
    const ScriptValue* nested = val_PropListFind(vm, *list_, name);
    if (auto* options = nested ? nested->as<WindowOptionsObject>() : nullptr) options->assign(vm, value);
    return nested != nullptr;
  }
  const ScriptValue stored = storedForm(vm, *setting, value);
  // A refused value still answers true: the property exists, and storedForm() has raised whatever
  // error is due.
  if (stored.isNone()) return true;
  if (detached_) {
    // The list holds what scripts see, so a member goes in as an object again, not as its packed
    // number.
    val_PropListSetProp(vm, *list_, name, scriptForm(*setting, stored), false);
  } else if (window_) {
    writeTo(*window_, *setting, stored);
  } else if (envOf(vm)) {
    plr_SetMovieProp(*envOf(vm)->movie, setting->code, stored, setting->flag);
  }
  return true;
}

bool WindowOptionsObject::handleMessage(ScriptCall& call) {
  VmContext& vm = call.vm;
  if (std::ranges::count(kIgnoredMessages, call.message)) return call.answer();
  if (call.message == sym::duplicate) return !call.expectCount(1) || call.answer(duplicate(vm));
  if (call.message == sym::setAt || call.message == sym::setProp || call.message == sym::setaProp) {
    // With more arguments `setProp` reaches into the value of the property.
    if (call.message == sym::setProp && call.count() > 3) return false;
    // The object itself is the first argument, then come the key or position and the value.
    if (!call.expectCount(3)) return true;
    const bool byIndex = call.message == sym::setAt && call[2].isNumber();
    const int64_t index = byIndex ? call.integer(2) : 0;
    // Positions count from 1: `setAt` with 2 on title bar options means pairs[1], which is
    // `visible`. 0 and anything past the last key are errors.
    if (byIndex && (index < 1 || index > val_PropListCount(*list_))) {
      return call.answer(call.fail(ScriptError::IndexOutOfRange, call[2]));
    }
    const Symbol name = byIndex ? list_->pairs[index - 1].key.symbol() : call.symbol(2);
    // For an unknown name `setProp` counts as not handled, while `setAt` and `setaProp` swallow
    // the message without effect.
    return call.failed() || setProperty(vm, name, call[3]) || call.message != sym::setProp;
  }
  // A copy takes the message, so that nothing can change the keys.
  const ScriptValue self = call[1];
  const ScriptValue copy = val_NewPropList(vm, list(vm).pairs);
  call.replaceArgument(1, copy);
  if (call.forward(*copy.object(), call.message)) return true;
  // The list did not know the message either, so whoever gets it next must find the original
  // object as its first argument.
  call.replaceArgument(1, self);
  return false;
}

void WindowOptionsObject::assign(VmContext& vm, const ScriptValue& other) {
  const auto* options = other.as<WindowOptionsObject>();
  if (!options || options->kind_ != kind_) return zvq_SetError(vm, ScriptError::WrongType, other);
  // Reading through list() brings the other object up to date first, so its current settings are
  // taken and not those of its last use.
  mergeOptions(vm, *this, options->list(vm));
}

bool getWindowSetting(VmContext& vm, MovieWindow& window, Symbol name, ScriptValue& out) {
  const Setting* setting = findRow(kMainSettings, name);
  if (setting) out = read(vm, &window, *setting);
  return setting != nullptr;
}

bool setWindowSetting(VmContext& vm, MovieWindow& window, Symbol name, const ScriptValue& value) {
  const Setting* setting = findRow(kMainSettings, name);
  if (!setting) return false;
  // A value that does not suit leaves the window unchanged, yet the name counts as found.
  if (const ScriptValue stored = storedForm(vm, *setting, value); !stored.isNone()) writeTo(window, *setting, stored);
  return true;
}

void mergeWindowProperties(VmContext& vm, ValueObject& target, const ScriptValue& properties) {
  const PropListObject* list = val_AsPropList(properties);
  if (!list) return;
  for (const PropPair& pair : std::vector(list->pairs)) {
    if (vm.failed()) return;
    // A key that cannot become a symbol turns into kNoSymbol and is ignored.
    const Symbol name = val_ToSymbol(vm, pair.key).value_or(kNoSymbol);
    if (std::ranges::count(kMergedProperties, name)) target.setProperty(vm, name, pair.value);
    // A nested list changes just the keys it names: `titlebarOptions` with `visible` 0 clears the
    // title bar bit and leaves the close box alone.
    if ((name != sym::titlebarOptions && name != sym::appearanceOptions) || !val_IsPropList(pair.value)) continue;
    if (ScriptValue options; target.getProperty(vm, name, options)) {
      mergeOptions(vm, *options.object(), *val_AsPropList(pair.value));
    }
  }
}

}  // namespace ruvi
