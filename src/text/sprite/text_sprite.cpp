#include "text/sprite/text_sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "graphics/port/port.h"
#include "interfaces/host/callbacks.h"
#include "interfaces/host/lists.h"
#include "interfaces/host/movie.h"
#include "interfaces/host/player.h"
#include "interfaces/host/text_services.h"
#include "interfaces/host/utilities.h"
#include "interfaces/kit/module_object.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/drawing/draw_context.h"
#include "platform/fonts/platform_font.h"
#include "platform/input/input_state.h"
#include "platform/input/keyboard_helper.h"
#include "platform/input/system_events.h"
#include "platform/input/text_view.h"
#include "platform/text/text.h"
#include "platform/window/display.h"
#include "platform/window/window.h"
#include "styledtext/records/paragraph_record.h"
#include "styledtext/records/style_record.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/selection/selection.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/tables/tables.h"
#include "styledtext/undo/undo_record.h"
#include "text/engine/text_undo.h"
#include "text/engine/zun_text.h"
#include "text/member/arg_check.h"
#include "text/member/chunk_ref.h"
#include "text/member/chunks.h"
#include "text/member/text_asset.h"

namespace ruvi {

namespace {

// Inks as the score numbers them.
constexpr int32_t kCopyInk = 0;
constexpr int32_t kBlendInk = 32;
constexpr int32_t kBackgroundTransparentInk = 36;

// The scroll indicator: black at half strength, at least this long.
constexpr uint32_t kIndicatorColor = 0x80000000;
constexpr double kIndicatorWidth = 5;
constexpr double kIndicatorRadius = 2;
constexpr double kShortestIndicator = 10;

// Events are not dispatched while another text sprite's event is being handled, as when a script that the first
// one runs updates the stage.
bool dispatching = false;

constexpr char32_t kBackspace = 8;
constexpr char32_t kTab = 9;
constexpr char32_t kReturn = 13;
constexpr char32_t kDelete = 127;
constexpr char32_t kFirstPrintable = 32;
constexpr char32_t kFirstArrow = 28;
constexpr char32_t kLastArrow = 31;

// The bits of an actor event's modifiers.
constexpr uint32_t kActorShift = 1u << 0;
constexpr uint32_t kActorCommand = 1u << 1;
constexpr uint32_t kActorOption = 1u << 2;

// What the editor does for a shortcut: the command key with a letter.
enum class Shortcut { SelectAll, Copy, Cut, Paste, Undo };
constexpr std::pair<char32_t, Shortcut> kShortcuts[] = {
    {'a', Shortcut::SelectAll}, {'c', Shortcut::Copy}, {'x', Shortcut::Cut},
    {'v', Shortcut::Paste},     {'z', Shortcut::Undo},
};

// The characters that the engine takes as typing or as its editing keys; other control characters, Enter on the
// keypad among them, are the platform's names of keys and never go into the text.
bool typeable(char32_t c) {
  return c >= kFirstPrintable || c == kBackspace || c == kTab || c == kReturn || (c >= kFirstArrow && c <= kLastArrow);
}

bool oneCharacter(std::string_view utf8) {
  return !utf8.empty() &&
         std::ranges::count_if(utf8, [](char byte) { return (static_cast<uint8_t>(byte) & 0xC0) != 0x80; }) == 1;
}

// How often an edit that goes on tells the member.
constexpr uint32_t kCommitTicks = 1000;

// Drag-select verbs.
constexpr int32_t kSelectPress = 0;
constexpr int32_t kSelectDrag = 1;
constexpr int32_t kSelectRelease = 2;

// Cursors as the player numbers them; the reset one gives the sprite back the cursor of the stage.
constexpr int32_t kResetCursor = -1;
constexpr int32_t kTextCursor = 1;
constexpr int32_t kLinkCursor = 280;

TextUndoKind undoKindOf(char32_t c) {
  if (c == kBackspace) return TextUndoKind::Backspace;
  if (c == kDelete) return TextUndoKind::ForwardDelete;
  if (c >= kFirstPrintable || c == kTab || c == kReturn) return TextUndoKind::Typing;
  return TextUndoKind::None;
}

// A key event carries its character as the system gives it, the UTF-8 bytes packed first highest; what is no whole
// character types nothing.
char32_t characterOfKey(int64_t data) {
  return txt_DecodeScalar(txt_UnpackChar(static_cast<uint32_t>(data))).value_or(0);
}

// A key's character as its UTF-8 bytes packed lowest first.
uint64_t packUtf8(char32_t c) {
  char bytes[4];
  int length = 0;
  if (c < 0x80) {
    bytes[length++] = static_cast<char>(c);
  } else if (c < 0x800) {
    bytes[length++] = static_cast<char>(0xC0 | (c >> 6));
    bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    bytes[length++] = static_cast<char>(0xE0 | (c >> 12));
    bytes[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    bytes[length++] = static_cast<char>(0xF0 | (c >> 18));
    bytes[length++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
  }
  uint64_t packed = 0;
  for (int i = length - 1; i >= 0; --i) packed = packed << 8 | static_cast<uint8_t>(bytes[i]);
  return packed;
}

// The mouse presses as a touch, whose record says when it makes a double click.
bool doubleClickOf(const ActorEventRecord& event) {
  return event.code == ActorEvent::DoubleClick || (event.code == ActorEvent::TouchBegan && event.doubleClick);
}

}  // namespace

CTextSprite::CTextSprite(IZunCallback& host, CTextAsset& asset) : host_(&host), asset_(&asset) {
  (void)ui_CreateKeyboardHelper();
  asset_->addImageHold();
}

CTextSprite::~CTextSprite() {
  if (overlay_) {
    ui_ShutdownKeyboardHelper(*overlay_, this);
    overlay_.reset();
  }
  if (asset_->editingSprite() == this) asset_->setEditingSprite(nullptr);
  asset_->dropImageHold();
}

void CTextSprite::linkClicked(std::string_view linkText, int64_t start, int64_t end) {
  const auto vtSprite = query<IZunVtSpriteCallback>(sprite());
  if (!vtSprite || vtSprite->GetSpriteChannel() <= 0) return;
  const auto lists = query<IZunMmList>(host_);
  ScriptValue range;
  if (!lists || failed(lists->NewList(range))) return;
  (void)lists->Append(range, start + 1);
  (void)lists->Append(range, end);
  // Sent as the movie's sendSprite would send it, so that behaviours receive it with `me` first. The handler is the
  // author's, so a script error in it is reported as one in any handler is.
  Ref<IZunVtMovie> movie;
  if (failed(vtSprite->GetMovie(movie)) || !movie) return;
  const ScriptValue args[] = {ScriptValue(int64_t{vtSprite->GetSpriteChannel()}),
                              ScriptValue(ModuleServices::symbolFor("hyperlinkClicked")), ScriptValue(linkText), range};
  const auto utilities = query<IZunVtUtils>(host_);
  if (utilities) utilities->SetHandlerCallFlag(*movie, true);
  (void)movie->CallHandler(ModuleServices::symbolFor("sendSprite"), args, nullptr);
  if (utilities) utilities->SetHandlerCallFlag(*movie, false);
}

void CTextSprite::linkClickedAfterTheClick(std::string_view linkText, int64_t start, int64_t end) {
  clickedLink_ = ClickedLink{std::string(linkText), start, end};
}

ZunResult CTextSprite::SetCallback(IZunMmSpriteCallback* callback) { return DefaultActor::SetCallback(callback); }

// The platform makes no scroll bar for a text sprite.
ZunResult CTextSprite::GetProp(Symbol name, ScriptValue& value) {
  if (name != ModuleServices::symbolFor("IMLScrollBar")) return kErrNoSuchProperty;
  value = 0;
  return kOk;
}

ZunResult CTextSprite::CallFunction(ZunMmCallInfo& call) {
  enum class Unit { Hyperlink, Char, Word, Item, Line, Paragraph };
  static constexpr std::pair<std::string_view, Unit> kFunctions[] = {
      {"PointInHyperlink", Unit::Hyperlink}, {"PointToChar", Unit::Char}, {"PointToWord", Unit::Word},
      {"PointToItem", Unit::Item},           {"PointToLine", Unit::Line}, {"PointToParagraph", Unit::Paragraph},
  };
  const auto* row = std::ranges::find_if(
      kFunctions, [&](const auto& function) { return ModuleServices::symbolFor(function.first) == call.method; });
  if (row == std::end(kFunctions)) return kErrNoSuchMethod;
  IZunText* text = asset_->text();
  if (!text) return kErrNotAvailable;
  const ValueSpan args = call.args.empty() ? call.args : call.args.subspan(1);
  if (const ZunResult result = tmb_CheckArgs(asset_->utils(), args, {MmValueType::Point}); failed(result))
    return result;
  GfxPoint point;
  if (const ZunResult result = asset_->utils().ValueToPoint(args[0], point); failed(result)) return result;
  // Scripts give stage points; the sprite's place is where a scaled stage draws it.
  if (const Ref<IZunVtMovieCoords> coords = movieCoords()) (void)coords->MapPoint(point);
  const Unit unit = row->second;
  if (!inText(point)) return call.result = unit == Unit::Hyperlink ? 0 : -1, kOk;
  const SteRect box = asset_->box();
  (void)text->SetRects(&box, &box);
  const StePoint at = toText(point);
  int64_t position = 0;
  if (const ZunResult result = characterUnder(*text, at, position); failed(result)) return result;
  if (unit == Unit::Hyperlink) return call.result = linkAt(position) ? 1 : 0, kOk;
  SteRect character;
  if ((unit == Unit::Char || unit == Unit::Item) && succeeded(text->CharPosToLoc(position, 0, 1, character)) &&
      character.right > character.left && at.h >= character.right)
    ++position;
  // Past the last line, also on the empty line after a final return, the nearest character is the last one.
  if (int64_t length = 0; unit == Unit::Char && succeeded(text->GetCharLength(length)) && length > 0)
    position = std::min(position, length - 1);
  if (unit == Unit::Char) return call.result = position + 1, kOk;
  // Count the chunks from the start of the text up to the character.
  int64_t byteOffset = 0;
  (void)text->CharToByteOffset(position, &byteOffset);
  Ref<MemHandle> handle;
  std::string before;
  if (byteOffset > 0 && succeeded(text->CopyText(0, byteOffset, handle)) && handle)
    before.assign(reinterpret_cast<const char*>(handle->data()), std::min<size_t>(handle->size(), byteOffset));
  ChunkSplit split{kLineSeparator, unit == Unit::Word};
  if (unit == Unit::Item) split.separator = txt_ItemDelimiter(*asset_);
  call.result = txt_CountChunks(before, split);
  return kOk;
}

bool CTextSprite::editable() const { return spriteEditable_ || asset_->props().editable != 0; }

// The sprite is editable when the score makes it so or when its member is.
void CTextSprite::updateEditable(bool spriteEditable) {
  spriteEditable_ = spriteEditable;
  const bool now = editable();
  if (now == std::exchange(wasEditable_, now)) return;
  if (sprite()) (void)sprite()->ForceRedraw();
  if (!editable()) {
    if (IZunText* text = asset_->text()) (void)text->SetSelection(0, 0);
    endEditing();
  }
}

SteRect CTextSprite::textRect() const { return {shownBox_.top, shownBox_.left, shownBox_.bottom, shownBox_.right}; }

// The pointer comes in the coordinates of the sprite's rectangle; the text's box starts at that rectangle's corner,
// drawn at the scale of the stages that hold the sprite, or lies in the quad when the sprite is turned.
StePoint CTextSprite::toText(GfxPoint point) const {
  const StePoint size = shownSize();
  if (!turnedQuad_) {
    const auto along = [](int64_t distance, int64_t boxLength, int32_t drawnLength) {
      return drawnLength > 0 ? distance * boxLength / drawnLength : distance;
    };
    return {along(point.y - shownBox_.top, size.v, shownBox_.height()),
            along(point.x - shownBox_.left, size.h, shownBox_.width())};
  }
  const GfxRect unturned{0, 0, static_cast<int32_t>(size.h), static_cast<int32_t>(size.v)};
  const GfxPoint at = geo_MapPointQuadToRect(*turnedQuad_, unturned, point);
  return {at.y, at.x};
}

// Within the text's box, and so left of a scrolling box's scroll bar, whose room the sprite adds beyond the box.
bool CTextSprite::inText(GfxPoint point) const {
  if (turnedQuad_ && !geo_PointInQuad(*turnedQuad_, point)) return false;
  const StePoint at = toText(point);
  const StePoint size = shownSize();
  return at.h >= 0 && at.h < size.h && at.v >= 0 && at.v < size.v;
}

Ref<IZunVtMovieCoords> CTextSprite::movieCoords() const {
  const auto vtSprite = query<IZunVtSpriteCallback>(sprite());
  Ref<IZunVtMovie> movie;
  if (!vtSprite || failed(vtSprite->GetMovie(movie)) || !movie) return nullptr;
  return query<IZunVtMovieCoords>(movie.get());
}

StePoint CTextSprite::shownSize() const {
  const SteRect box = asset_->box();
  return {box.bottom - box.top, box.right - box.left};
}

ZunResult CTextSprite::ContainsPoint(const SpriteInfo& sprite, GfxPoint point, bool& hit) {
  takePlace(sprite);
  hit = !turnedQuad_ || geo_PointInQuad(*turnedQuad_, point);
  return kOk;
}

void CTextSprite::takePlace(const SpriteInfo& sprite) {
  spriteRect_ = sprite.rect;
  // The box is as large as the member says in the movie's own points, which a scaled stage draws larger or smaller.
  const SteRect box = asset_->box();
  const GfxPoint size{static_cast<int32_t>(box.right - box.left), static_cast<int32_t>(box.bottom - box.top)};
  shownBox_ = GfxRect{0, 0, size.x, size.y}.offset(sprite.rect.topLeft());
  if (const Ref<IZunVtMovieCoords> coords = movieCoords()) {
    GfxPoint corner = sprite.rect.topLeft();
    (void)coords->UnmapPoint(corner);
    GfxPoint farCorner = corner + size;
    (void)coords->MapPoint(corner);
    (void)coords->MapPoint(farCorner);
    shownBox_ = GfxRect{sprite.rect.left, sprite.rect.top, sprite.rect.left + (farCorner.x - corner.x),
                        sprite.rect.top + (farCorner.y - corner.y)};
  }
  // Turned, skewed, flipped or given a quad by a script: the quad is not the rectangle's corners.
  GfxQuad quad;
  std::ranges::transform(sprite.quad, quad.begin(), [](BlitPoint corner) { return GfxPointD{corner.x, corner.y}; });
  turnedQuad_.reset();
  if (quad != geo_QuadFromRect(sprite.rect)) turnedQuad_ = quad;
}

// The engine answers a point with where a click puts the caret, the nearer edge of the character under it; the
// character itself is the one before that edge when the point lies left of it on the same line.
ZunResult CTextSprite::characterUnder(IZunText& text, const StePoint& at, int64_t& position) {
  if (const ZunResult result = text.LocToCharPos(at, 0, position); failed(result)) return result;
  SteRect after, before;
  if (position > 0 && succeeded(text.CharPosToLoc(position, 0, 1, after)) && at.h < after.left &&
      succeeded(text.CharPosToLoc(position - 1, 0, 1, before)) && before.top == after.top && at.h >= before.left)
    --position;
  return kOk;
}

bool CTextSprite::linkAt(int64_t position) const {
  bool found = false;
  std::string link;
  return asset_->hypertext() && succeeded(asset_->hypertext()->GetHyperlink(position, found, link)) && found;
}

void CTextSprite::showCursor(int32_t cursor) {
  const auto vtSprite = query<IZunVtSpriteCallback>(sprite());
  if (const auto cursors = query<IZunVtCursor>(host_); cursors && vtSprite)
    (void)cursors->SetCursor(vtSprite->GetSpriteChannel(), cursor, nullptr, nullptr);
}

bool CTextSprite::scrolls() const { return asset_->props().boxType == static_cast<int64_t>(TextBoxType::Scroll); }

// A box that scrolls or is fixed scrolls its text to keep the caret in view as keys, typing and clicks move it; the
// member's scrollTop follows, as it does a scroll by script.
void CTextSprite::keepScrollTop() {
  IZunText* text = asset_->text();
  int64_t h = 0, v = 0, maxH = 0, maxV = 0;
  if (text && asset_->props().boxType != 0 && succeeded(text->GetScrollValues(h, v, maxH, maxV)))
    asset_->setScrollTop(v);
}

// A touch that moves on a scrolling box scrolls the text by as much as it moved, at each frame while it lasts and
// once more where it ends; the scroll indicator shows until then.
void CTextSprite::trackTo(GfxPoint point, bool ends) {
  IZunText* text = asset_->text();
  if (ends) tracking_ = false;
  if (!text) return;
  const bool moved = point != trackPoint_;
  int64_t h = 0, v = 0, maxH = 0, maxV = 0;
  if (moved) (void)asset_->measureHeight(true);
  if (moved && succeeded(text->GetScrollValues(h, v, maxH, maxV))) {
    bool drawing = false;
    (void)text->GetDrawEnabled(drawing);
    (void)text->SetDrawEnabled(true);
    const StePoint from = toText(trackPoint_), to = toText(point);
    (void)text->ScrollTo(h + (from.h - to.h), v + (from.v - to.v), false);
    (void)text->SetDrawEnabled(drawing);
    if (succeeded(text->GetScrollValues(h, v, maxH, maxV))) asset_->setScrollTop(v);
  }
  trackPoint_ = ends ? GfxPoint{} : point;
  if (moved || ends) redraw();
}

void CTextSprite::scrollBy(ActorEvent command, int64_t amount) {
  // In the order of the scroll bar's commands: to the end, to the top, to a position, a line up or down, a page up
  // or down. A unit below 0 moves the text down.
  constexpr int16_t kLine = 1, kPage = 2;
  IZunText* text = asset_->text();
  if (!text || !scrolls()) return;
  (void)asset_->measureHeight(true);
  int64_t h = 0, v = 0, maxH = 0, maxV = 0;
  if (failed(text->GetScrollValues(h, v, maxH, maxV))) return;
  const int offset = static_cast<int>(command) - static_cast<int>(ActorEvent::FirstControl);
  if (offset <= 2) {
    (void)text->ScrollTo(h, offset == 0 ? maxV : offset == 1 ? 0 : amount, false);
  } else {
    const int16_t unit = offset <= 4 ? kLine : kPage;
    const bool up = offset == 3 || offset == 5;
    for (int64_t step = 0; step < std::clamp<int64_t>(amount, 1, 100); ++step) {
      if (failed(text->ScrollBy(0, static_cast<int16_t>(up ? unit : -unit)))) break;
    }
  }
  if (succeeded(text->GetScrollValues(h, v, maxH, maxV))) asset_->setScrollTop(v);
  redraw();
}

// A thin bar at the right edge of the box whose length and place show the visible part of the text.
void CTextSprite::drawScrollIndicator(IZunMmGC& target) const {
  IZunText* text = asset_->text();
  const DrawTarget surface = target.GetSurface();
  DrawContext* context = surface.context ? surface.context : surface.port ? &surface.port->context() : nullptr;
  int64_t h = 0, v = 0, maxH = 0, maxV = 0;
  if (!text || !context || failed(text->GetScrollValues(h, v, maxH, maxV))) return;
  // In the window's pixels: the text scrolls by its own, which a scaled stage draws larger or smaller.
  const SteRect box = textRect();
  const double visible = double(box.bottom - box.top);
  const double textVisible = double(shownSize().v);
  const double scale = textVisible > 0 ? visible / textVisible : 1;
  const double total = std::trunc(visible + double(maxV) * scale);
  if (visible <= 0 || total <= 0) return;
  double ratio = visible / total;
  double length = visible * ratio;
  if (length < kShortestIndicator) {
    length = kShortestIndicator;
    ratio = (visible - kShortestIndicator) / total;
  }
  const double top = double(box.top) + double(v) * scale * ratio;
  const double right = double(box.right);
  context->saveState();
  context->state().fill = Paint{kIndicatorColor, nullptr};
  context->fillShape(
      {ShapeKind::RoundedRectangle, right - kIndicatorWidth, top, right, top + length, kIndicatorRadius});
  context->restoreState();
}

void CTextSprite::redraw() {
  asset_->markDirty(kAllImagesStale);
  if (sprite()) (void)sprite()->InvalidateSprite();
}

ZunResult CTextSprite::Notify(int32_t code, void* data) {
  switch (code) {
    case kSpriteNoticeRedraw:
    case kSpriteNoticeAutoTab:
    case kSpriteNoticeDirectToStage:
      if (sprite()) (void)sprite()->ForceRedraw();
      break;
    case kSpriteNoticeEndEdit:
      if (data == this) {
        beginEditing();
      } else {
        endEditing();
      }
      break;
    case kSpriteNoticeRect:
      // The member's new rectangle: only a change of size draws the sprite again.
      if (const auto* rect = static_cast<const SteRect*>(data);
          rect && sprite() && (rect->width() != spriteRect_.width() || rect->height() != spriteRect_.height()))
        (void)sprite()->InvalidateSprite();
      break;
    case kSpriteNoticeScrolled: redraw(); break;
    default: break;
  }
  return kOk;
}

ZunResult CTextSprite::GetCaps(ActorCaps& caps) {
  caps = {};
  caps.events = kActorWantsControl;
  int64_t links = 0;
  // Links in tables nested in cells take clicks too.
  const auto* engine = dynamic_cast<const CZunText*>(asset_->text());
  if ((asset_->hypertext() && succeeded(asset_->hypertext()->GetHyperlinkCount(links)) && links > 0) ||
      (engine && engine->HasNestedLinks()))
    caps.events |= kActorWantsPointer | kActorWantsRollover;
  if (editable())
    caps.events |=
        kActorWantsPointer | kActorWantsFocus | kActorWantsRollover | kActorWantsFrameStart | kActorWantsExtended;
  if (asset_->props().boxType == static_cast<int64_t>(TextBoxType::Scroll))
    caps.events |= kActorWantsPointer | kActorWantsFrameStart;
  // A text drawn straight into the window keeps its rectangle.
  // A behaviour hears the sprite's keys and clicks first, so that it can keep a key from being typed.
  caps.spriteFlags = kActorComesAfterScripts | kActorTakesBlendInk |
                     (asset_->props().directToStage != 0 ? 0u : uint32_t{kActorGeometryCaps});
  if (asset_->props().autoTab != 0) caps.spriteFlags |= kActorFocusOption;
  caps.drawMode = ActorDrawMode::Offscreen;
  return kOk;
}

ZunResult CTextSprite::Image(const SpriteInfo& info, const ActorContext&, IZunMmGC& target) {
  if (!asset_->text()) return kOk;
  takePlace(info);
  updateEditable((info.flags & kSpriteInfoEditable) != 0);
  if (editable()) takeFirstFormats();
  if (asset_->props().directToStage != 0) logLine("DTS Rendering of text not supported, falling back.");
  // The caret blinks in the image of the sprite that edits.
  if (editing_) asset_->markDirty(kCopyImageStale);
  BlitInk ink = info.ink;
  if (editing_ || overlayShown_) {
    // The overlay covers an opaque member.
    ink.code = kCopyInk;
    ink.useBlend = false;
  } else if ((info.offset && info.offset->ink != kCopyInk) || ink.code == kBlendInk) {
    // Blending shows the text over the stage, without its background.
    ink.code = kBackgroundTransparentInk;
  }
  // Every ink but the copy ink shows the stage around the letters, and through their smoothed edges.
  IZunMmGC* image = asset_->preRenderCopy(!editing_, ink.code != kCopyInk);
  if (!image) return kOk;
  // Making the image lays the text out, which can change the size of its box.
  takePlace(info);
  const bool transformed = turnedQuad_.has_value();
  // A turned text goes to its quad, which the sprite's rectangle bounds.
  const GfxRect destination = transformed ? info.rect : shownBox_;
  const auto quads = transformed ? query<IZunMmGC2>(&target) : nullptr;
  const ZunResult result =
      quads ? quads->BlitWithMask(destination, *image, asset_->copyImageRect(), ink, &info.quad, nullptr)
            : target.Blit(destination, *image, asset_->copyImageRect(), ink);
  if (tracking_ && scrolls() && succeeded(result)) drawScrollIndicator(target);
  return result;
}

// An editable text is in one format throughout, as the keyboard editor shows it: that of its first character and
// paragraph. What already is the same throughout is not set again, so that an unchanged text is not laid out anew.
void CTextSprite::takeFirstFormats() {
  IZunText* text = asset_->text();
  int64_t length = 0;
  if (!text || failed(text->GetCharLength(length)) || length < 2) return;
  const TextRange first{0, 1};
  const TextRange all{0, length};
  bool uniform = false;
  int64_t size = 0;
  if (succeeded(text->GetFontSize(&all, size, uniform)) && !uniform &&
      succeeded(text->GetFontSize(&first, size, uniform)))
    (void)text->SetFontSize(&all, size);
  std::string font;
  if (succeeded(text->GetFont(&all, font, uniform)) && !uniform && succeeded(text->GetFont(&first, font, uniform)))
    (void)text->SetFont(&all, font);
  TextRgb color{};
  if (succeeded(text->GetColor(&all, color, uniform)) && !uniform && succeeded(text->GetColor(&first, color, uniform)))
    (void)text->SetColor(&all, color);
  // SetStyle flips a face asked for that is the same throughout, so the faces already on throughout are left out.
  constexpr uint32_t kEveryFace = ~0u;
  uint32_t current = 0, same = 0, wanted = 0, unused = 0;
  if (succeeded(text->GetStyle(&all, current, same)) && same != kEveryFace &&
      succeeded(text->GetStyle(&first, wanted, unused))) {
    const uint32_t kept = wanted & current & same;
    (void)text->SetStyle(&all, wanted & ~kept, kEveryFace & ~kept);
  }
  const auto paragraphs = query<IZunTextParagraph>(text);
  if (!paragraphs) return;
  int32_t alignment = 0;
  if (succeeded(paragraphs->GetAlignment(&all, alignment, uniform)) && !uniform &&
      succeeded(paragraphs->GetAlignment(&first, alignment, uniform)))
    (void)paragraphs->SetAlignment(&all, alignment);
  int32_t kind = 0;
  int64_t spacing = 0;
  if (succeeded(paragraphs->GetLineSpacing(&all, kind, spacing, uniform)) && !uniform &&
      succeeded(paragraphs->GetLineSpacing(&first, kind, spacing, uniform)))
    (void)paragraphs->SetLineSpacing(&all, kind, spacing);
  constexpr uint32_t kEveryIndent = 0x7, kBothSpaces = 0x3;
  int64_t left = 0, right = 0, firstLine = 0;
  if (succeeded(paragraphs->GetIndents(&all, left, right, firstLine, same)) && (same & kEveryIndent) != kEveryIndent &&
      succeeded(paragraphs->GetIndents(&first, left, right, firstLine, unused)))
    (void)paragraphs->SetIndents(&all, left, right, firstLine, kEveryIndent & ~same);
  int64_t above = 0, below = 0;
  if (succeeded(paragraphs->GetSpacing(&all, above, below, same)) && (same & kBothSpaces) != kBothSpaces &&
      succeeded(paragraphs->GetSpacing(&first, above, below, unused)))
    (void)paragraphs->SetSpacing(&all, above, below, kBothSpaces & ~same);
}

void CTextSprite::beginEditing() {
  IZunText* text = asset_->text();
  if (editing_ || !text || !editable()) return;
  (void)text->Activate(1);
  editing_ = true;
  redraw();
}

void CTextSprite::endEditing(bool redraws) {
  IZunText* text = asset_->text();
  if (!editing_ || !text) return;
  bool drawing = false;
  (void)text->GetDrawEnabled(drawing);
  asset_->markDirty(kAllImagesStale);
  if (modified_) {
    (void)asset_->Notify(kNoticeTextEdited, nullptr);
    modified_ = false;
  }
  // The text deactivates with its caret at the end, so that it leaves no highlight drawn, and then takes back the
  // selection it had.
  int64_t length = 0, start = 0, end = 0;
  (void)text->GetCharLength(length);
  (void)text->GetSelection(start, end);
  (void)text->SetSelection(length, length);
  (void)text->SetDrawEnabled(true);
  (void)text->Deactivate(1);
  (void)text->SetDrawEnabled(drawing);
  editing_ = false;
  if (redraws) redraw();
  (void)text->SetSelection(start, end);
}

void CTextSprite::openOverlay() {
  IZunText* text = asset_->text();
  Window* window = stageWindow();
  if (overlay_ || !editable() || !text || !window) return;
  // Every sprite of the member ends its edit, this one included.
  if (!editing_) (void)asset_->Notify(kNoticeSprites, nullptr);
  asset_->setEditingSprite(this);

  const TextRange first{0, 1};
  TextRgb color{}, back{255, 255, 255};
  bool uniform = false;
  int64_t size = 12;
  std::string fontName;
  uint32_t style = 0, uniformStyle = 0;
  (void)text->GetColor(&first, color, uniform);
  (void)text->GetFontSize(&first, size, uniform);
  (void)text->GetFont(&first, fontName, uniform);
  (void)text->GetStyle(&first, style, uniformStyle);
  (void)text->GetBackColor(back);
  int32_t alignment = 0;
  if (const auto paragraph = query<IZunTextParagraph>(text)) (void)paragraph->GetAlignment(&first, alignment, uniform);
  const FontTraits traits{(style & kFaceBold) != 0, (style & kFaceItalic) != 0};
  // The box is already where the window shows it, at the scale of every stage that holds the sprite; the letters
  // take that scale too.
  const SteRect rect = textRect();
  const int64_t boxHeight = shownSize().v;
  const double drawnScale = boxHeight > 0 ? static_cast<double>(rect.bottom - rect.top) / boxHeight : 1;
  const double points = std::clamp(static_cast<double>(size) * drawnScale, 1.0, PlatformFont::kLargestSize);
  auto font = PlatformFont::named(fontName, points, traits);
  if (!font) font = PlatformFont::any(points, traits);
  if (!font) return;

  const double scale = ui_GetScreenScale();
  const auto scaled = [scale](int64_t value) { return static_cast<int32_t>(static_cast<double>(value) / scale); };
  const auto rgb = [](const TextRgb& c) { return uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2]; };
  using Alignment = TextView::Look::Alignment;
  const TextView::Look look{{scaled(rect.left), scaled(rect.top), scaled(rect.right), scaled(rect.bottom)},
                            *font,
                            rgb(color),
                            rgb(back),
                            alignment == kAlignCentre  ? Alignment::Center
                            : alignment == kAlignRight ? Alignment::Right
                                                       : Alignment::Left};
  overlay_ = std::make_unique<TextView>(window, look, "", nullptr);
  if (failed(ui_SetTextFieldHandler(&CTextSprite::closeOverlay, *overlay_, this))) {
    overlay_.reset();
    return;
  }
  // Read only now, once the editor that had the keyboard, which may be another sprite's of this member, has given
  // the member its text.
  int64_t length = 0;
  Ref<MemHandle> handle;
  std::string contents;
  if (succeeded(text->GetCharLength(length)) && length > 0 && succeeded(text->CopyCharRange(0, length, handle)) &&
      handle) {
    contents.assign(reinterpret_cast<const char*>(handle->data()), handle->size());
    contents.resize(std::strlen(contents.c_str()));
  }
  overlay_->setText(contents);
  overlayShown_ = true;
  // The engine's caret hides while the view edits.
  endEditing();
  redraw();
  window->refresh();
}

// The window that shows this sprite's stage, which is a movie window's own for a sprite in one: its coordinates are
// that stage's. The application's first window when the player names none.
Window* CTextSprite::stageWindow() const {
  const auto services = query<IZunVtTextServices>(host_);
  std::string bundle;
  void* window = nullptr;
  if (services && succeeded(services->GetAppBundleAndWindow(bundle, window)) && window)
    return static_cast<Window*>(window);
  return ui_GetFirstWindow();
}

void CTextSprite::closeOverlay(void* caller, TextView& view) {
  const Ref<CTextSprite> self(static_cast<CTextSprite*>(caller));
  IZunText* text = self->asset_->text();
  std::string typed = view.text();
  std::ranges::replace(typed, '\n', '\r');
  self->beginEditing();
  if (text) (void)text->SetText(typed);
  self->asset_->noteTextReplaced();
  self->overlayShown_ = false;
  self->asset_->updateHeight(false);
  self->endEditing();
  self->overlay_.reset();
  self->lastCommitTicks_ = time_Ticks();
  (void)self->asset_->Notify(kNoticeTextEdited, nullptr);
  // The player sends no second focus to a sprite that never lost it.
  if (self->focused_) self->beginEditing();
  self->redraw();
}

void CTextSprite::mapRectToStage(void* sprite, SteRect& rect) {
  const auto& self = *static_cast<const CTextSprite*>(sprite);
  // The text's points, in the box where the window shows it at the scale of the stages that hold the sprite.
  const StePoint size = self.shownSize();
  const auto along = [](int64_t distance, int32_t drawnLength, int64_t boxLength) {
    return boxLength > 0 ? distance * drawnLength / boxLength : distance;
  };
  const auto left = static_cast<int16_t>(self.shownBox_.left + along(rect.left, self.shownBox_.width(), size.h));
  const auto bottom = static_cast<int16_t>(self.shownBox_.top + along(rect.bottom, self.shownBox_.height(), size.v));
  rect = {bottom, left, bottom, left};
}

std::optional<std::string> CTextSprite::overlayText() const {
  if (!overlay_) return std::nullopt;
  std::string shown = overlay_->text();
  std::ranges::replace(shown, '\n', '\r');
  return shown;
}

void CTextSprite::setOverlayText(std::string_view text) {
  if (!overlay_) return;
  // The view breaks lines at returns.
  std::string shown(text);
  std::ranges::replace(shown, '\n', '\r');
  overlay_->setText(shown);
}

void CTextSprite::prepareUndo(TextUndoKind kind, IZunUnknown* source) {
  const auto runs = [](TextUndoKind of) {
    return of == TextUndoKind::Typing || of == TextUndoKind::Backspace || of == TextUndoKind::ForwardDelete;
  };
  // A key of a run is handed the record of the key before it, and the engine decides whether the run goes on: a
  // forward delete of a selection leaves a backspace's record, which the backspaces after it continue.
  if (undo_ && (!runs(kind) || !runs(undoKind_))) undo_ = nullptr;
  dropUndoOfReplacedText();
  undoKind_ = kind;
  IZunText* text = asset_->text();
  Ref<IZunTextUndo> record;
  if (text && succeeded(text->NewUndo(static_cast<int16_t>(kind), source ? source : undo_.get(), record)) && record)
    undo_ = std::move(record);
  undoReplacements_ = asset_->textReplacements();
}

void CTextSprite::dropUndoOfReplacedText() {
  if (undo_ && asset_->textReplacements() != undoReplacements_) undo_ = nullptr;
}

void CTextSprite::typeKey(const ActorEventRecord& event) {
  IZunText* text = asset_->text();
  const char32_t c = characterOfKey(event.data);
  if (!text || c == 0) return;
  const auto key = static_cast<int32_t>(event.keyByte);
  const bool navigation = key == kTextKeyHome || key == kTextKeyEnd || key == kTextKeyPageUp || key == kTextKeyPageDown;
  const bool command = (event.modifiers & kActorCommand) != 0;
  // The command key with a character is a shortcut; with an arrow, a backspace or a return it still edits.
  const bool shortcut = command && c >= kFirstPrintable && c != kDelete;
  if (!navigation && !shortcut && !typeable(c)) return;
  bool drawing = false;
  (void)text->GetDrawEnabled(drawing);
  (void)text->SetDrawEnabled(true);
  // Moving, selecting and copying leave the text as it was.
  bool changed = !navigation;
  {
    // A key acts in the text nested in a cell that a click put the caret in. Select All takes the whole text, and an
    // undo goes to the text that its record was made in.
    const char32_t letter = c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    const std::optional<CZunText::NestedScope> nested =
        shortcut && (letter == 'a' || letter == 'z') ? std::nullopt : std::make_optional<CZunText::NestedScope>(text);
    if (navigation) {
      // Shift extends the selection; the command key goes to the ends of the text.
      const int32_t modifiers =
          ((event.modifiers & kActorShift) ? kTextModExtendSelection : 0) | (command ? kTextModDocumentEnds : 0);
      (void)text->NavigateKey(key, modifiers);
    } else if (shortcut) {
      changed = runShortcut(*text, c);
    } else if ((c == kBackspace || c == kDelete) && (event.modifiers & kActorOption)) {
      deleteWord(*text, c, static_cast<int32_t>(event.modifiers & ~kActorOption));
    } else {
      prepareUndo(undoKindOf(c));
      (void)text->TypeChar(packUtf8(c), static_cast<int32_t>(event.modifiers));
    }
  }
  (void)text->SetDrawEnabled(drawing);
  asset_->updateHeight(false);
  keepScrollTop();
  // An edit that keeps the length still changes the text.
  if (changed) modified_ = true;
  redraw();
}

// Option with a backspace or a forward delete takes what lies between the caret and where option with the left or the
// right arrow takes it: the key is given once for each character there, so that the deletion undoes with the
// backspaces or forward deletes around it. A selection goes alone, as with the key by itself.
void CTextSprite::deleteWord(IZunText& text, char32_t key, int32_t modifiers) {
  int64_t caret = 0, end = 0;
  int64_t length = 0;
  const auto press = [&] {
    prepareUndo(undoKindOf(key));
    (void)text.TypeChar(packUtf8(key), modifiers);
  };
  if (failed(text.GetSelection(caret, end)) || caret != end || failed(text.GetCharLength(length))) return press();
  (void)text.TypeChar(key == kBackspace ? kFirstArrow : kFirstArrow + 1, static_cast<int32_t>(kActorOption));
  int64_t target = caret;
  (void)text.GetSelection(target, end);
  (void)text.SetSelection(caret, caret);
  // Each key removes a character at least, unless it stands at a cell's edge, which stops the run.
  for (int64_t goal = length - std::abs(target - caret); length > goal;) {
    press();
    int64_t now = length;
    if (failed(text.GetCharLength(now)) || now >= length) break;
    length = now;
  }
}

Ref<IZunText> CTextSprite::textHolding(std::string_view bytes) const {
  const auto services = query<IZunVtTextServices>(host_);
  Ref<IZunUnknown> found;
  if (!services || failed(services->GetTextManager(found))) return nullptr;
  const auto manager = query<IZunTextManager>(found);
  Ref<IZunText> holder;
  if (!manager || failed(manager->CreateText(kTextAttrCopiedText, holder)) || !holder) return nullptr;
  (void)holder->SetText(bytes);
  return holder;
}

bool CTextSprite::runShortcut(IZunText& text, char32_t c) {
  const char32_t letter = c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
  const auto* row = std::ranges::find(kShortcuts, letter, &std::pair<char32_t, Shortcut>::first);
  if (row == std::end(kShortcuts)) return false;
  int64_t start = 0, end = 0;
  (void)text.GetSelectionBytes(start, end);
  // The clipboard holds text alone, so an embedded object's placeholder bytes stay behind: pasted, they would be
  // brackets. A table nested in a cell goes as its lines, which is what text alone can hold of it.
  SteDocument* document = nullptr;
  if (auto* engineText = dynamic_cast<CZunText*>(&text)) document = engineText->document();
  const auto selected = [&] {
    std::string bytes;
    for (int64_t at = std::min(start, end); at < std::max(start, end);) {
      std::string_view block;
      if (failed(text.GetTextBlock(at, block)) || block.empty()) break;
      block = block.substr(0, static_cast<size_t>(std::max(start, end) - at));
      for (size_t index = 0; index < block.size(); ++index) {
        const int64_t offset = at + static_cast<int64_t>(index);
        if (document && block[index] == kSubRefAnchor) {
          if (const SteSubRefPtr nested = ste_SubRefAt(*document, offset)) {
            bytes += ste_SubRefLines(*document, nested);
            continue;
          }
        }
        if (!document || !ste_StyleAtOffset(*document, offset).isEmbedded()) bytes += block[index];
      }
      at += static_cast<int64_t>(block.size());
    }
    return bytes;
  };
  switch (row->second) {
    case Shortcut::SelectAll: {
      int64_t length = 0;
      (void)text.GetCharLength(length);
      // Through a caret at the start, which becomes the anchor: keys then extend and shrink everything at its end,
      // not from the caret before.
      (void)text.SetSelection(0, 0);
      (void)text.SetSelection(0, length);
      return false;
    }
    case Shortcut::Copy:
      if (start != end) ui_ClipboardSetText(selected());
      return false;
    case Shortcut::Cut:
      if (start == end) return false;
      ui_ClipboardSetText(selected());
      prepareUndo(TextUndoKind::Cut);
      return succeeded(text.DeleteRangeBytes(nullptr));
    case Shortcut::Paste: {
      const auto pasted = ui_ClipboardGetText();
      if (!pasted || pasted->empty()) return false;
      const Ref<IZunText> holder = textHolding(*pasted);
      if (!holder) return false;
      // The clipboard's text takes the format where it goes in.
      (void)holder->SetViewFlag(true);
      // The undo record takes the length of what goes in from the text object that holds it, and undoes it as one
      // run from the selection's start.
      const bool intoCells = document && ste_IsInTable(*document, std::min(start, end)) &&
                             pasted->find_first_of("\t\r") != std::string::npos;
      if (!intoCells) {
        prepareUndo(TextUndoKind::InsertLength, holder.get());
        return succeeded(text.Paste(holder.get(), -1));
      }
      return pasteIntoCells(text, *document, holder.get(), std::min(start, end), std::max(start, end));
    }
    case Shortcut::Undo: {
      // Undoing again redoes. In a box that scrolls, the text that the undo put back or took away comes into view
      // with the selection it leaves, as after a cut or a paste.
      dropUndoOfReplacedText();
      Ref<IZunTextUndo> redo;
      if (!undo_ || failed(text.PerformUndo(undo_.get(), 0, redo))) return false;
      undo_ = std::move(redo);
      if (asset_->props().boxType != 0) (void)text.ScrollToSelection();
      return true;
    }
  }
  return false;
}

// Text that fills a table's cells goes in between the cells' own text, from the selection's start on, and what no cell
// is left for into the last, so no one run undoes it. It leaves every cell where it was, though, and the words of the
// table from the selection's start to its last cell's end, taken away and put back a cell at a time as a deletion
// across cells takes them, undo it: the record holds those words as they were and takes away those the paste leaves.
// A selection that runs on past the table takes the record on to its own end, since the paste takes that text away.
// Undone, the paste leaves selected what was selected before it, and redone what it left selected.
bool CTextSprite::pasteIntoCells(IZunText& text, SteDocument& document, IZunText* pasted, int64_t start, int64_t end) {
  prepareUndo(TextUndoKind::None);
  SteRange table;
  ste_TableRange(document, start, table);
  // The last row's return is no part of a cell.
  const int64_t cellsEnd = table.end > table.start && table.end <= document.textLength ? table.end - 1 : table.end;
  const int64_t last = std::max(end, cellsEnd);
  SteUndoPtr record;
  if (start < last) {
    const SteRange words{start, last};
    SteUndoArgument argument;
    argument.range = &words;
    record = ste_PrepareUndo(document, kUndoCut, std::move(argument));
  }
  const int64_t before = document.textLength;
  const bool done = succeeded(text.Paste(pasted, -1));
  if (record && done) {
    const int64_t after = last + document.textLength - before;
    record->undoVerb = record->undoFirstVerb = kUndoPaste;
    record->undoStart = start;
    record->undoEnd = after;
    record->undoRanges = {{start, after}};
    // The undo puts the selection back as it was, and the redo as the paste left it, not over every word the
    // record holds.
    record->undoneSelection = SteRange{start, end};
    SteRange pastedSelection;
    ste_GetSelection(document, &pastedSelection.start, &pastedSelection.end);
    record->redoneSelection = pastedSelection;
    if (auto* engineText = dynamic_cast<CZunText*>(&text))
      undo_ = makeRef<CZunTextUndo>(engineText->callback(), std::move(record));
  }
  return done;
}

// Where a platform text view edits, it places its own caret; here the engine edits, so a press puts the caret at
// the point (shift extends the selection to it) and the release drags the selection out to where it ends. A double
// click selects the word it falls on, and its release drags the selection on by words. In a box that scrolls, a
// drag scrolls the text instead. As in a text view, a picture or a link the press falls on does not take it: the
// caret goes beside the picture, and a link's words are edited as any others.
void CTextSprite::placeCaret(const ActorEventRecord& event) {
  IZunText* text = asset_->text();
  const StePoint point = toText(event.pointer);
  const auto modifiers =
      static_cast<int32_t>((event.modifiers & kActorShift ? kTextModExtendSelection : 0) | kTextModNoHandlers);
  // A drag may end outside the sprite, past the text's last line or beside it: the selection reaches as far as the
  // text goes that way.
  const bool release = event.code == ActorEvent::MouseUp || event.code == ActorEvent::MouseUpOutside;
  // A release whose press a behaviour kept from the text selects nothing: there is no press to drag from.
  if (release && !std::exchange(pressed_, false)) return;
  pressed_ = !release;
  const bool words = doubleClickOf(event) || (release && selectingWords_);
  selectingWords_ = doubleClickOf(event);
  bool drawing = false;
  (void)text->GetDrawEnabled(drawing);
  (void)text->SetDrawEnabled(true);
  if (!release) (void)text->DragSelect(point, modifiers, kSelectPress, words);
  if (release && !scrolls()) (void)text->DragSelect(point, modifiers, kSelectDrag, words);
  (void)text->DragSelect(point, modifiers, kSelectRelease, words);
  (void)text->SetDrawEnabled(drawing);
  keepScrollTop();
  // Typing after the caret moved is an edit of its own, while the last one can still be undone.
  undoKind_ = TextUndoKind::None;
  redraw();
}

ZunResult CTextSprite::withoutComposition(const std::function<ZunResult()>& write) {
  IZunText* text = asset_->text();
  const TextRange composed = ime_ && ime_->composing() ? ime_->composition() : TextRange{};
  if (!text || composed.end <= composed.start) return write();
  bool drawing = false;
  (void)text->GetDrawEnabled(drawing);
  (void)text->SetDrawEnabled(false);
  int64_t h = 0, v = 0, maxH = 0, maxV = 0;
  const bool scrolled = succeeded(text->GetScrollValues(h, v, maxH, maxV));
  int64_t start = 0, end = 0;
  Ref<IZunText> piece;
  {
    const CZunText::NestedScope nested(text);
    (void)text->GetSelection(start, end);
    (void)text->Cut(&composed, piece);
  }
  const ZunResult result = write();
  {
    const CZunText::NestedScope nested(text);
    if (piece) (void)text->Paste(piece.get(), composed.start);
    (void)text->SetSelection(start, end);
  }
  if (scrolled) (void)text->ScrollTo(h, v, false);
  (void)text->SetDrawEnabled(drawing);
  return result;
}

void CTextSprite::compose(const ActorEventRecord& event) {
  IZunText* text = asset_->text();
  if (!text || !editable()) return;
  if (!ime_) {
    ime_ = std::make_unique<ZunTextIMEHelper>(*text);
    ime_->setRectHook(&CTextSprite::mapRectToStage, this);
  }
  // The member asks this sprite for its composition when it stores its text.
  asset_->setEditingSprite(this);
  bool drawing = false;
  (void)text->GetDrawEnabled(drawing);
  (void)text->SetDrawEnabled(true);
  std::optional<CZunText::NestedScope> nested(std::in_place, text);
  if (!event.composing && !ime_->composing() && !event.text.empty()) {
    // Text input outside a composition is typing: a character undoes with the typing around it, a longer text
    // as one insertion.
    if (oneCharacter(event.text)) {
      prepareUndo(TextUndoKind::Typing);
    } else {
      const Ref<IZunText> holder = textHolding(event.text);
      prepareUndo(holder ? TextUndoKind::InsertLength : TextUndoKind::None, holder.get());
    }
  } else {
    // A record made before the composition would undo at places the composition has moved.
    prepareUndo(TextUndoKind::None);
  }
  if (event.composing) {
    (void)ime_->textEvent({}, event.text);
  } else {
    (void)ime_->textEvent(event.text, {});
  }
  SteRect under;
  int64_t lineHeight = 0;
  if (ime_->composing() && succeeded(ime_->charRect(0, under, lineHeight)))
    ui_SetTextInputRect({static_cast<int32_t>(under.left), static_cast<int32_t>(under.top),
                         static_cast<int32_t>(under.right), static_cast<int32_t>(under.bottom)});
  nested.reset();
  (void)text->SetDrawEnabled(drawing);
  asset_->updateHeight(false);
  keepScrollTop();
  modified_ = true;
  redraw();
}

ZunResult CTextSprite::Event(const ActorEventRecord& event, const ActorContext&, bool& handled) {
  handled = false;
  // A save can come from a script that another text sprite's event runs, such as its link's handler: what this one
  // has typed goes into the file all the same.
  if ((dispatching && event.code != ActorEvent::Saving) || !asset_->text()) return kOk;
  const Ref<CTextSprite> self(this);
  const bool outer = std::exchange(dispatching, true);
  dispatch(event, handled);
  dispatching = outer;
  return kOk;
}

void CTextSprite::dispatch(const ActorEventRecord& event, bool& handled) {
  IZunText* text = asset_->text();
  // The engine lays the member's box out at the origin.
  const SteRect rect = asset_->box();
  (void)text->SetRects(&rect, &rect);
  switch (event.code) {
    case ActorEvent::TouchBegan:
    case ActorEvent::MouseDown:
    case ActorEvent::DoubleClick:
    case ActorEvent::MouseUp: {
      if (scrolls()) {
        if (!tracking_) {
          tracking_ = true;
          trackPoint_ = event.pointer;
        } else if (event.code == ActorEvent::MouseUp) {
          trackTo(event.pointer, true);
        }
      }
      if (editable()) {
        if (!overlayShown_) placeCaret(event);
        break;
      }
      // A press puts the caret at the point, and a double click's press takes the word there; the release of a
      // click selects nothing more.
      if (event.code == ActorEvent::MouseUp) break;
      asset_->setEditingSprite(this);
      const StePoint point = toText(event.pointer);
      const bool words = doubleClickOf(event);
      // The engine takes a press by words on a link as the link's release, which the member counts as a click only
      // after a press on the link: pressed plainly first, the second click of a double click is a click too.
      if (words) (void)text->DragSelect(point, static_cast<int32_t>(event.modifiers), kSelectPress, false);
      (void)text->DragSelect(point, static_cast<int32_t>(event.modifiers), kSelectPress, words);
      (void)text->DragSelect(point, static_cast<int32_t>(event.modifiers), kSelectRelease, words);
      if (asset_->activeHyperlink() >= 0 && asset_->hypertext()) {
        (void)asset_->hypertext()->SetHyperlinkState(asset_->activeHyperlink(), 0);
        asset_->clearActiveHyperlink();
      }
      if (const auto link = std::exchange(clickedLink_, std::nullopt)) linkClicked(link->text, link->start, link->end);
      redraw();
      break;
    }
    case ActorEvent::MouseUpOutside:
      if (tracking_) trackTo(event.pointer, true);
      if (editable() && !overlayShown_) placeCaret(event);
      break;
    case ActorEvent::MouseLeave:
      if (editing_ || asset_->props().useHypertextStyles != 0) showCursor(kResetCursor);
      break;
    case ActorEvent::MouseWithin:
      if (editing_) {
        // A scrolling box keeps the stage's cursor over its scroll bar, right of its text's box.
        const bool overBar = scrolls() && toText(event.pointer).h >= shownSize().h;
        showCursor(overBar ? kResetCursor : kTextCursor);
      } else if (asset_->props().useHypertextStyles != 0) {
        int64_t position = 0;
        const bool onLink = succeeded(characterUnder(*text, toText(event.pointer), position)) && linkAt(position);
        showCursor(onLink ? kLinkCursor : kResetCursor);
      }
      break;
    case ActorEvent::RightMouseDown:
      // The desktop's long press: a press here is a touch, and typing goes to the engine's styled text.
      if (editable()) openOverlay();
      break;
    case ActorEvent::KeyDown:
      if (!editable()) break;
      handled = true;
      // The keys that the in-place editor passes on, such as Tab, leave the text it holds alone.
      if (!overlayShown_) typeKey(event);
      break;
    case ActorEvent::Extended:
      handled = true;
      compose(event);
      break;
    case ActorEvent::FocusGained:
      focused_ = true;
      beginEditing();
      handled = true;
      break;
    case ActorEvent::FocusLost:
      focused_ = false;
      endEditing(event.data != kActorIsBeingReleased);
      handled = true;
      break;
    case ActorEvent::Saving:
      // What is saved holds the typing of an edit that goes on, and the text of an open in-place editor, which stays
      // open: scripts already read that text as the member's.
      if (const std::optional<std::string> shown = overlayShown_ ? overlayText() : std::nullopt) {
        asset_->noteTextReplaced();
        (void)text->SetText(*shown);
        asset_->updateHeight(false);
        (void)asset_->Notify(kNoticeTextEdited, nullptr);
      } else if (editing_ && std::exchange(modified_, false)) {
        (void)asset_->Notify(kNoticeTextEdited, nullptr);
      }
      break;
    case ActorEvent::WindowAttached:
      // The host refreshes the sprite. This platform makes no scroll bar object to drop.
      if (sprite()) (void)sprite()->InvalidateSprite();
      break;
    case ActorEvent::FrameStart:
      if (tracking_ && scrolls() && ui_IsMouseDown()) trackTo(event.pointer, false);
      if (editing_) {
        (void)text->Idle();
        redraw();
        // A long edit tells the member now and then, so that what it saves is not far behind.
        if (const uint32_t now = time_Ticks(); now - lastCommitTicks_ >= kCommitTicks) {
          lastCommitTicks_ = now;
          if (std::exchange(modified_, false)) (void)asset_->Notify(kNoticeTextEdited, nullptr);
        }
      }
      break;
    default:
      if (event.code >= ActorEvent::FirstControl && event.code <= ActorEvent::LastControl) {
        scrollBy(event.code, event.data);
        handled = true;
      }
      break;
  }
}

}  // namespace ruvi
