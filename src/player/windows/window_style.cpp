/*
 * Keeps the record of a window's look and place, and carries changes over to its native window and
 * its stage. Most setters check or clip their value and hand it to change(), which stores it,
 * updates the native window through win_Open() and announces the change. Position and scaling take
 * another way, through the stage, which is then redrawn if the window is prepared. A closing
 * window only has its record updated by change(). The functions at the end translate types and
 * borders to script symbols and back.
 */
#include "player/windows/window_style.h"

#include "graphics/codecs/dib.h"
#include "movie/cast/cast_table.h"
#include "movie/records/entry_scope.h"
#include "platform/text/text.h"
#include "player/playback/playback.h"
#include "script/values/media.h"
#include "stage/view/placement.h"
#include "stage/view/presentation.h"
#include "stage/view/stage_view.h"
#include "stage/view/window_layer.h"

namespace ruvi {
namespace {

constexpr size_t kLongestText = 1023;

constexpr std::pair<WindowType, Symbol> kTypes[] = {
    {WindowType::Document, sym::document}, {WindowType::Tool, sym::tool}, {WindowType::Dialog, sym::dialog}};

// Both are needed: outside authoring the docking flag alone has no effect here.
bool isDocked(const MovieWindow& window) {
  return (window.style & kStyleDocking) && shell_GetRunMode(*window.runtime.engine) == RunMode::Author;
}

// The common end of the setters. Style and blend pass no setting, so nothing is marked for them
// here; win_SetStyleFlag() keeps its own note of the bits. A docked stage keeps its old value, but
// the native window is still updated and the change announced.
template <class Field, class Value>
void change(MovieWindow& window, Field& field, const Value& value, Flags<WindowSetting> setting = {}) {
  if (window.closing) {
    field = value;
    return;
  }
  if (!window.settingsRead) window.setByScript.set(setting);
  // The host that a stage is docked into decides how it looks.
  if (!window.isStage || !isDocked(window)) field = value;
  win_Open(window);
  noteWindowChange(window);
}

// A member setting takes a member of the window's movie, or none. Before the movie is open, nothing can be checked.
bool isMemberOrNone(MovieWindow& window, MovieMemberRef member) {
  // Number 0 stands for no member and is accepted, which is how a script clears an icon or a mask.
  // Negative numbers are refused.
  if (member.member <= 0) return member.member == 0;
  const MovieContext* context = window.context();
  return !context || mov_GetMember(*context->movie, member) != nullptr;
}

// Keeps the size and moves the corner: {10, 20, 110, 220} becomes {0, 0, 100, 200}.
GfxRect atOrigin(const GfxRect& rect) { return rect.offset(-rect.topLeft()); }

}  // namespace

void win_Open(MovieWindow& window) {
  Window* native = win_GetNativeWindow(window);
  if (!native) return;
  // The stage keeps the application's title until it is given one.
  if (!window.isStage || !window.title.empty()) native->setTitle(window.title);
  native->setOpacity(window.blend);
  const Window::SizeState state = native->sizeState();
  // Both bits are cleared first, since at most one is set again; a window back in its normal state
  // must end up with neither.
  window.style &= ~(kStyleMaximized | kStyleMinimized);
  if (state == Window::SizeState::Maximized) window.style |= kStyleMaximized;
  if (state == Window::SizeState::Minimized) window.style |= kStyleMinimized;
  win_UpdateActive(window);
}

Window::SizeState win_GetSizeState(MovieWindow& window) {
  const Window* native = win_GetNativeWindow(window);
  return native ? native->sizeState() : Window::SizeState::Normal;
}

namespace {

// Leaves the style bits alone. They follow when win_Open() next reads the state from the native
// window.
void changeSizeState(MovieWindow& window, Window::SizeState state) {
  Window* native = win_GetNativeWindow(window);
  if (native && !isDocked(window)) native->setSizeState(state);
}

}  // namespace

void win_Minimize(MovieWindow& window) { changeSizeState(window, Window::SizeState::Minimized); }
void win_Maximize(MovieWindow& window) { changeSizeState(window, Window::SizeState::Maximized); }
void win_Restore(MovieWindow& window) { changeSizeState(window, Window::SizeState::Normal); }

void win_NotifyUser(MovieWindow& window) {
  Window* native = win_GetNativeWindow(window);
  if (native && shell_GetRunMode(*window.runtime.engine) != RunMode::Author) native->requestAttention();
}

void win_SetModal(MovieWindow& window, bool modal) {
  window.modal = modal;
  win_UpdateActive(window);
}

// The window must have its context, which is not checked here. The stage gets the rectangle before
// its window moves, as stage_MoveWindow() is given only the view, and everything is invalidated
// before the redraw.
void placeWindow(MovieWindow& window, const GfxRect& rect) {
  const WindowHold hold(window);
  const Ref<StageContext> stage(window.context()->movie->stage);
  const EntryScope scope(*stage);
  stage_SetRect(*stage, rect, false);
  if (stage->view) stage_MoveWindow(*stage->view);
  stage_InvalidateAll(*stage);
  if (window.prepared) plr_UpdateStage(*window.context(), kUpdateRedraw | kUpdateNotFirstDraw);
}

GfxRect win_GetRect(MovieWindow& window) { return win_Run(window) ? win_GetNativeWindow(window)->frame() : GfxRect{}; }

GfxRect win_GetSourceRect(MovieWindow& window) {
  return win_Run(window) ? window.context()->movie->config.stageRect : GfxRect{};
}

GfxRect win_GetDrawRect(MovieWindow& window) {
  if (!win_Run(window)) return {};
  // Without scaling the movie is drawn at its own size from the stage's corner, so the answer then
  // starts at 0, 0.
  const auto scaling = stage_GetScaleRects(*window.context()->movie->stage);
  return scaling ? scaling->destination : atOrigin(win_GetSourceRect(window));
}

void win_SetRect(MovieWindow& window, GfxRect rect) {
  // Keeps the far edge between the near one and kLargestSide beyond it. With left 100 a right edge
  // of 40 becomes 100, an empty width rather than a negative one. The sum is done in 64 bits, as
  // it could overflow 32.
  const auto within = [](int32_t edge, int64_t start) {
    return static_cast<int32_t>(std::clamp<int64_t>(edge, start, start + Window::kLargestSide));
  };
  window.rect = {rect.left, rect.top, within(rect.right, rect.left), within(rect.bottom, rect.top)};
  // Until there is a context the rectangle is only remembered.
  if (window.closing || !window.context()) return;
  placeWindow(window, window.rect);
  noteWindowChange(window);
}

void win_SetDrawRect(MovieWindow& window, const GfxRect& rect) {
  const WindowHold hold(window);
  if (!win_Run(window)) return;
  // Stretches the whole source rectangle, moved to the origin, over the given one. The scaling has
  // to be in place before the change is announced and the stage redrawn.
  plr_SetStageScaleRects(*window.context(), atOrigin(win_GetSourceRect(window)), rect);
  mov_NotifyMovieChange(window.context()->movie->stage, MovieChange::DrawRect);
  if (window.prepared) plr_UpdateStage(*window.context(), kUpdateRedraw);
}

void win_SetTitle(MovieWindow& window, std::string_view title) {
  // Stored before change() is called, so that a docked stage keeps its new title too; change()
  // would skip the field there.
  window.title = txt_Truncate(title, kLongestText);
  change(window, window.title, window.title, WindowSetting::Title);
}

void win_SetTrayTooltip(MovieWindow& window, std::string_view tooltip) {
  change(window, window.trayTooltip, txt_Truncate(tooltip, kLongestText), WindowSetting::TrayTooltip);
}

void win_SetStyleFlag(MovieWindow& window, uint32_t flag, bool on) {
  // Noted before the comparison below, so a script that sets a bit to the value it already has
  // still counts as having set it.
  if (!window.settingsRead) window.styleSetByScript |= flag;
  const uint32_t style = on ? window.style | flag : window.style & ~flag;
  if (style == window.style) return;
  // The size states only remember what the desktop did.
  if (flag & (kStyleMaximized | kStyleMinimized)) {
    // change() would call win_Open(), which replaces these bits with the native window's state and
    // so would undo the write.
    window.style = style;
  } else {
    change(window, window.style, style);
  }
}

void win_SetBlend(MovieWindow& window, int64_t value) {
  // Values out of range are clipped, so -5 becomes 0.
  const int blend = static_cast<int>(std::clamp<int64_t>(value, 0, kOpaqueWindow));
  if (blend == window.blend) return;
  // Only a change to or from opaque makes another kind of native window; else its opacity alone changes.
  Window* native = win_GetNativeWindow(window);
  if (blend == kOpaqueWindow || window.blend == kOpaqueWindow || !native || window.closing) {
    return change(window, window.blend, blend);
  }
  window.blend = blend;
  // A plugin keeps the value without applying it to the native window here.
  if (shell_GetRunMode(*window.runtime.engine) != RunMode::Plugin) native->setOpacity(blend);
  noteWindowChange(window);
}

// A member that is refused leaves the old one in place, and the caller is not told. The two mask
// setters below do the same.
void win_SetIcon(MovieWindow& window, MovieMemberRef member) {
  if (isMemberOrNone(window, member)) change(window, window.icon, member, WindowSetting::Icon);
}

void win_SetMask(MovieWindow& window, MovieMemberRef member) {
  if (isMemberOrNone(window, member)) change(window, window.mask, member, WindowSetting::Mask);
}

void win_SetDragRegionMask(MovieWindow& window, MovieMemberRef member) {
  if (isMemberOrNone(window, member)) change(window, window.dragRegionMask, member, WindowSetting::DragRegionMask);
}

bool win_SetType(MovieWindow& window, Symbol name) {
  const auto type = windowTypeOf(name);
  if (!type) return false;
  if (*type == window.type) {
    // Nothing changes, but the script's choice of this type is still noted.
    if (!window.settingsRead) window.setByScript.set(WindowSetting::Type);
    return true;
  }
  // Has to be settled before change(), which goes on to win_UpdateActive(). Leaving the dialog
  // type ends the modal state, and a docked dialog never gets it here.
  window.modal = type == WindowType::Dialog && !isDocked(window);
  change(window, window.type, *type, WindowSetting::Type);
  return true;
}

bool win_SetBorder(MovieWindow& window, Symbol name) {
  const auto border = windowBorderOf(name);
  if (border) change(window, window.border, *border, WindowSetting::Border);
  return border.has_value();
}

Ref<Pixmap> stagePixmapOf(MovieWindow& window) {
  if (!win_Run(window)) return nullptr;
  // Even a running window may have no view or no port to draw in, so callers must expect null.
  const StageView* view = window.context()->movie->stage->view;
  return view && view->updates.port ? Ref<Pixmap>(view->updates.port->pixmap()) : nullptr;
}

ScriptValue win_GetPicture(MovieWindow& window) {
  const Ref<Pixmap> pixmap = stagePixmapOf(window);
  if (!pixmap) return 0;
  // The stage's color table goes into the conversion along with the pixels.
  const ColorTable* colors = stage_GetColorTable(window.context()->graphics);
  return val_NewPictureObject(makeRef<MemHandle>(img_WriteDib(*pixmap, colors)));
}

std::optional<Symbol> symbolOf(WindowType type) {
  const auto* row = std::ranges::find(kTypes, type, &std::pair<WindowType, Symbol>::first);
  return row == std::end(kTypes) ? std::nullopt : std::optional(row->second);
}

// A border that is neither line nor none reads as `unknown`, which windowBorderOf() does not
// accept in return.
Symbol symbolOf(WindowBorder border) {
  return border == WindowBorder::Line ? sym::line : border == WindowBorder::None ? sym::none : sym::unknown;
}

std::optional<WindowType> windowTypeOf(Symbol name) {
  const auto* row = std::ranges::find(kTypes, name, &std::pair<WindowType, Symbol>::second);
  return row == std::end(kTypes) ? std::nullopt : std::optional(row->first);
}

std::optional<WindowBorder> windowBorderOf(Symbol name) {
  if (name != sym::line && name != sym::none) return std::nullopt;
  return name == sym::line ? WindowBorder::Line : WindowBorder::None;
}

}  // namespace ruvi
