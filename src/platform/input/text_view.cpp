/*
 * Edits the text of one box in a window: keeps it as UTF-8 with a caret and an anchor as byte
 * offsets, breaks it into lines, turns events into changes, and draws the result. A change of the
 * text or the look lays out the lines again before the caret moves, because the caret's line and
 * the scroll are looked up in them. Words still being composed sit in the text just before the
 * caret, but are left out of what the owner reads. Events enter through handleEvent, and drawing
 * through draw or drawInPlace; both drawing paths meet in drawOver, which picks a plain, a mixed
 * or an inked way.
 */
#include "platform/input/text_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/drawing/draw_context.h"
#include "platform/text/normalize.h"
#include "platform/text/text.h"
#include "platform/window/display.h"

namespace ruvi {
namespace {

constexpr uint32_t kSelectionColor = 0xB4D5FE;
// The key table gives this character to the forward delete key, so it must not be typed as text.
constexpr uint32_t kDeleteCharacter = 127;
// Advances that add up to a whole column, give or take their rounding, end on it.
constexpr double kCaretSlack = 1.0 / 64;

// Leaves the colour behind as the context's fill, which drawOpaque relies on for text that no run
// covers.
void fill(DrawContext& context, const GfxRect& rect, uint32_t color) {
  const GfxRect area = rect.intersection(context.state().clip);
  context.state().fill = Paint::solid(color);
  context.fillShape({ShapeKind::Rectangle, 1.0 * area.left, 1.0 * area.top, 1.0 * area.right, 1.0 * area.bottom});
}

}  // namespace

// The text is laid out before the window learns of the view, so that the first draw finds its
// lines. The window may be null.
TextView::TextView(Window* window, Look look, std::string_view text, std::function<void()> onFinished)
    : window_(window), look_(look), onFinished_(std::move(onFinished)) {
  setText(text);
  if (window_) window_->setOverlay(this);
}

TextView::~TextView() { resign(); }

// The window may have gone before the view, and may by now show another overlay, which must stay.
void TextView::resign() {
  if (ui_IsLiveWindow(window_) && window_->overlay() == this) window_->setOverlay(nullptr);
}

// Words being composed are not yet the user's text. With "ab" typed and "xy" being composed, text_
// is "abxy", the caret 4 and composed_ 2, and the answer is "ab".
std::string TextView::text() const { return std::string(text_).erase(caret_ - composed_, composed_); }

// The insertion of the composed words is already in edits_, so a removal is added to the copy to
// cancel it; replaying the list then gives what text() gives. For "abxy" with 2 bytes composed,
// that is a removal of 2 at offset 2.
std::vector<TextEdit> TextView::edits() const {
  std::vector<TextEdit> edits = edits_;
  if (composed_ > 0) edits.push_back({.start = caret_ - composed_, .removed = composed_});
  return edits;
}

// Starts a new history: edits count from this text on. The order matters, as select looks up lines
// that wrap has to make first.
void TextView::setText(std::string_view text) {
  text_ = txt_RepairUtf8(text);
  edits_.clear();
  wrap();
  select(text_.size(), text_.size());
}

// Another font or width changes the line breaks but not the offsets, so caret and anchor stay; the
// caret is moved to where it is only to bring its line back into sight.
void TextView::setLook(const Look& look) {
  look_ = look;
  wrap();
  moveCaret(caret_, true);
}

// Words being composed become ordinary text here. The anchor goes first, as a move that does not
// extend sets both ends.
void TextView::select(size_t anchor, size_t caret) {
  composed_ = 0;
  moveCaret(txt_Truncate(text_, anchor).size(), false);
  moveCaret(txt_Truncate(text_, caret).size(), true);
}

// At least 1, because other methods divide by it.
int TextView::lineHeight() const {
  if (look_.lineHeight > 0) return look_.lineHeight;
  const FontMetrics metrics = look_.font.metrics();
  return std::max(1, static_cast<int>(metrics.ascent + metrics.descent));
}

// With no lines from the owner the view scrolls by whole lines of its own; otherwise the owner's
// scroll position counts, in pixels.
int TextView::scrollTop() const { return look_.lines.empty() ? firstLine_ * lineHeight() : look_.scrollTop; }

int TextView::left() const { return look_.frame.left - (look_.lines.empty() ? 0 : look_.scrollLeft); }

// The last run that starts at or before the offset, so the runs must be in order of their starts.
// With runs at 3 and 7, offset 5 falls in the first, and offset 2 in none: the look's own font and
// colour serve there.
const TextView::Look::Run* TextView::runAt(size_t offset) const {
  const auto after = std::ranges::upper_bound(look_.runs, offset, {}, &Look::Run::start);
  return after == look_.runs.begin() ? nullptr : &*std::prev(after);
}

// Bytes that do not decode are measured as the replacement character, and a character without an
// advance takes the font's size, so that every character has a width to lay out.
double TextView::advanceAt(size_t offset) const {
  const char32_t character = txt_DecodeScalar(std::string_view(text_).substr(offset)).value_or(kReplacementCharacter);
  const Look::Run* run = runAt(offset);
  const PlatformFont& font = run ? run->font : look_.font;
  return font.advance(character).value_or(font.size());
}

// A line whose top is 0 or more has its own place and height; a negative top means rows of equal
// height. With a frame top of 100, a line height of 16 and 2 lines scrolled away, row 3 begins at
// 48 - 32 + 100 = 116.
GfxRect TextView::rowOf(int index) const {
  const Line& line = lines_[index];
  const int top = line.top >= 0 ? line.top : index * lineHeight();
  const int height = line.top >= 0 ? line.height : lineHeight();
  return GfxRect{0, top, look_.frame.width(), top + height}.offset(left(), look_.frame.top - scrollTop());
}

double TextView::indentOf(const Line& line) const {
  if (line.indent) return *line.indent;
  if (look_.alignment == Look::Alignment::Left) return 0;
  double width = 0;
  for (size_t at = line.start; at < line.end; at = txt_NextChar(text_, at)) width += advanceAt(at);
  const double room = std::max(0.0, look_.frame.width() - width);
  return look_.alignment == Look::Alignment::Center ? room / 2 : room;
}

// Measured from the left of the row. An offset past the line gives the line's end and one before
// it the indent, so a stretch that misses the line comes out with no width; drawOpaque counts on
// this.
double TextView::exactXOf(const Line& line, size_t offset) const {
  const size_t end = std::min(offset, line.end);
  double x = indentOf(line);
  size_t from = line.start;
  // The owner of the runs draws each one from the whole pixel where those before it on the line end, each as wide as
  // its font measures the run's bytes, cut to the pixel; so does the view, or what follows a bold run would stand a
  // pixel away from where the owner drew it.
  for (auto next = std::ranges::upper_bound(look_.runs, from, {}, &Look::Run::start);
       next != look_.runs.end() && next->start <= end; ++next) {
    const Look::Run* run = runAt(from);
    const std::string_view piece = std::string_view(text_).substr(from, next->start - from);
    x += std::trunc((run ? run->font : look_.font).width(piece).value_or(0));
    from = next->start;
  }
  for (size_t at = from; at < end; at = txt_NextChar(text_, at)) x += advanceAt(at);
  return x;
}

int TextView::xOf(const Line& line, size_t offset) const { return static_cast<int>(exactXOf(line, offset)); }

// The last line that starts at or before the offset. Where a long word was broken, one line ends
// at the offset where the next begins, and the caret there belongs to the later line.
int TextView::lineOf(size_t offset) const {
  return static_cast<int>(std::ranges::upper_bound(lines_, offset, {}, &Line::start) - lines_.begin()) - 1;
}

// Above the first line lies the start of the text, below the last its end. A character's middle
// decides between its two sides: with advances of 10, x = 14 gives the place after the first
// character, x = 16 the one after the second.
size_t TextView::offsetAt(int line, int x) const {
  if (line < 0) return 0;
  if (line >= std::ssize(lines_)) return text_.size();
  size_t at = lines_[line].start;
  for (double left = indentOf(lines_[line]); at < lines_[line].end && left + advanceAt(at) / 2 < x;
       at = txt_NextChar(text_, at)) {
    left += advanceAt(at);
  }
  return at;
}

// Where offsetAt gives the caret place nearest the pointer, this is the character under it: past the end of a line
// its last one, and none on an empty line.
std::optional<size_t> TextView::charAt(int line, int x) const {
  // Above the text the first character is meant and below it the last, whatever the pointer's x.
  if (line < 0) x = std::numeric_limits<int>::min();
  if (line >= std::ssize(lines_)) x = std::numeric_limits<int>::max();
  const Line& row = lines_[std::clamp<int>(line, 0, std::ssize(lines_) - 1)];
  if (row.start == row.end) return std::nullopt;
  size_t at = row.start;
  for (double left = indentOf(row); txt_NextChar(text_, at) < row.end && left + advanceAt(at) <= x;
       at = txt_NextChar(text_, at)) {
    left += advanceAt(at);
  }
  return at;
}

// Breaks at the last space that was passed, or within a word when the line has none. The last line
// is added even when empty, so text that ends in a return gets a line for the caret.
void TextView::wrap() {
  lines_.clear();
  if (!look_.lines.empty()) {
    // The owner's lines, kept within the text and in order, as the view relies on them.
    size_t last = 0;
    for (const Look::Line& line : look_.lines) {
      const size_t start = std::clamp(line.start, last, text_.size());
      lines_.push_back({start, std::clamp(line.end, start, text_.size()), 1.0 * line.x, std::max(0, line.top),
                        std::max(0, line.height), line.baseline});
      last = start;
    }
    return;
  }
  size_t start = 0;
  std::optional<size_t> lastSpace;
  double width = 0;
  for (size_t at = 0; at < text_.size();) {
    width += advanceAt(at);
    // Noted before the width is checked, so that a space which itself no longer fits ends the line
    // instead of starting the next.
    if (text_[at] == ' ') lastSpace = at;
    // A line takes at least one character however narrow the box is, or the loop would never
    // advance.
    if (text_[at] != '\r' && (width <= look_.frame.width() || at == start)) {
      at = txt_NextChar(text_, at);
      continue;
    }
    // The separator belongs to neither line, and measuring resumes right after it. With advances
    // of 10 and a width of 35, "ab cd" overflows at "c": the lines are 0 to 2 and 3 to 5.
    const std::optional<size_t> separator = text_[at] == '\r' ? at : lastSpace;
    lines_.push_back({start, separator.value_or(at)});
    start = at = separator ? *separator + 1 : at;
    lastSpace.reset();
    width = 0;
  }
  lines_.push_back({start, text_.size()});
}

// Needs lines_ to match the text.
void TextView::moveCaret(size_t offset, bool extend) {
  caret_ = offset;
  if (!extend) anchor_ = offset;
  const int line = lineOf(caret_);
  const int shown = std::max(1, look_.frame.height() / lineHeight());
  firstLine_ = std::max(0, std::clamp(firstLine_, line - shown + 1, line));
}

// Typing, deleting, pasting and composing all change the text here, so that each change reaches
// the history.
void TextView::replaceSelection(std::string_view text) {
  // Line ends become carriage returns, the only ones at which wrap breaks; the history records the
  // text as it was really inserted.
  const std::string clean = txt_ConvertLineEnds(txt_RepairUtf8(text), LineEnd::Lf, LineEnd::Cr);
  const size_t start = selectionStart();
  if (!clean.empty() || start != selectionEnd()) {
    edits_.push_back({.start = start, .removed = selectionEnd() - start, .inserted = clean});
  }
  text_.replace(start, selectionEnd() - start, clean);
  wrap();
  moveCaret(start + clean.size(), false);
}

// Each report of the input method replaces the one before: the anchor is put before the composed
// words, so that they count as the selection. The final text stays as if typed.
void TextView::compose(std::string_view text, bool final) {
  if (composed_ > 0) anchor_ = caret_ - composed_;
  const size_t start = selectionStart();
  replaceSelection(text);
  composed_ = final ? 0 : caret_ - start;
}

// Gives none for a key that does not move the caret. Left and right first collapse a selection to
// its edge, unless it is being extended. Moves between lines measure x afresh from the caret.
std::optional<size_t> TextView::destinationOf(uint8_t keyCode, bool extend) const {
  const bool collapses = anchor_ != caret_ && !extend;
  const int line = lineOf(caret_);
  const int x = xOf(lines_[line], caret_);
  const int page = std::max(1, look_.frame.height() / lineHeight());
  switch (keyCode) {
    case kKeyLeft: return collapses ? selectionStart() : txt_PrevChar(text_, caret_);
    case kKeyRight: return collapses ? selectionEnd() : txt_NextChar(text_, caret_);
    case kKeyUp: return offsetAt(line - 1, x);
    case kKeyDown: return offsetAt(line + 1, x);
    case kKeyPageUp: return offsetAt(line - page, x);
    case kKeyPageDown: return offsetAt(line + page, x);
    case kKeyHome: return lines_[line].start;
    case kKeyEnd: return lines_[line].end;
    default: return std::nullopt;
  }
}

bool TextView::handleShortcut(uint32_t character) {
  const std::string selected = text_.substr(selectionStart(), selectionEnd() - selectionStart());
  switch (character) {
    case 'a': select(0, text_.size()); return true;
    case 'c':
    case 'x':
      // With nothing selected, the clipboard keeps what it has.
      if (!selected.empty()) ui_ClipboardSetText(selected);
      if (character == 'x') replaceSelection({});
      return true;
    case 'v':
      if (const auto pasted = ui_ClipboardGetText()) replaceSelection(*pasted);
      return true;
    default: return false;
  }
}

bool TextView::handleKey(const EventRecord& event) {
  // While words are being composed the keys belong to the input method; they are taken, but do
  // nothing here.
  if (composed_ > 0) return true;
  const bool extend = event.modifiers & kModifierShift;
  // Asked before the shortcuts, so that an arrow key moves the caret even with the command key
  // held.
  if (const auto destination = destinationOf(event.keyCode, extend)) {
    moveCaret(*destination, extend);
  } else if (event.modifiers & kModifierCommand) {
    return handleShortcut(event.character);
  } else if (event.keyCode == kKeyBackspace || event.keyCode == kKeyForwardDelete) {
    // With no selection, the neighbouring character is made one, so a single path deletes both.
    if (anchor_ == caret_) anchor_ = (event.keyCode == kKeyBackspace ? txt_PrevChar : txt_NextChar)(text_, caret_);
    replaceSelection({});
  } else if (event.character == '\r' || (event.character >= ' ' && event.character != kDeleteCharacter)) {
    replaceSelection(txt_UnpackChar(event.character));
  }
  return true;
}

// A word runs between spaces, line ends and punctuation; a press on one of those takes it alone.
void TextView::selectWordAt(size_t offset) {
  const auto separates = [&](size_t at) {
    constexpr uint16_t kSeparator = kCharPunctuation | kCharSpace | kCharLineEnd;
    const std::optional<char32_t> scalar = txt_DecodeScalar(std::string_view(text_).substr(at));
    return !scalar || (txt_CharClass(*scalar) & kSeparator);
  };
  // A press past the end takes the last character. The text must not be empty.
  if (offset >= text_.size()) offset = txt_PrevChar(text_, text_.size());
  size_t start = offset;
  size_t end = txt_NextChar(text_, offset);
  if (!separates(offset)) {
    while (start > 0 && !separates(txt_PrevChar(text_, start))) start = txt_PrevChar(text_, start);
    while (end < text_.size() && !separates(end)) end = txt_NextChar(text_, end);
  }
  // The anchor at the start and the caret at the end: in "one two", offset 5 selects 4 to 7.
  moveCaret(start, false);
  moveCaret(end, true);
}

bool TextView::handlePointer(const EventRecord& event) {
  const bool press = event.type == EventType::TouchBegan || event.type == EventType::MouseDown;
  // Moves and lifts count only after a press that the view took.
  if (!press && !dragging_) return false;
  composed_ = 0;
  const GfxPoint point = event.point - GfxPoint{left(), look_.frame.top};
  // Division rounds towards zero, so a point 3 pixels above the box would fall on its first line;
  // the explicit -1 lets a drag above the box scroll up.
  const int line = firstLine_ + (point.y < 0 ? -1 : point.y / lineHeight());
  const size_t offset = offsetAt(line, point.x);
  dragging_ = event.type != EventType::TouchEnded && event.type != EventType::MouseUp;
  // The moves and the lift after a double click keep its word.
  if (press) keepsWord_ = event.doubleClick && !text_.empty();
  if (press && keepsWord_) {
    const std::optional<size_t> under = charAt(line, point.x);
    if (under)
      selectWordAt(*under);
    else
      moveCaret(offset, false);
  }
  if (keepsWord_) return true;
  moveCaret(offset, !press || (event.modifiers & kModifierShift));
  return true;
}

void TextView::finish() {
  // Called through a copy, since the keyboard helper clears the view's callback while it runs.
  // After finish returns, callers must not touch the view.
  const auto notify = onFinished_;  // which may destroy this view
  if (notify) notify();
}

// The Enter key of the keypad ends the editing; the Return key has a code of its own and types a
// line end. During a composition neither key ends it.
bool TextView::endsEditing(const EventRecord& event) const {
  return !composed_ && (event.keyCode == kKeyEscape || event.keyCode == kKeyEnter);
}

bool TextView::isPressOutside(const EventRecord& event) const {
  const bool press = event.type == EventType::TouchBegan || event.type == EventType::MouseDown ||
                     event.type == EventType::RightMouseDown || event.type == EventType::RightDoubleClick;
  return press && !look_.frame.contains(event.point);
}

// With the keyboard its own, the view does not let the player go first. Without it, keys and text
// go to the player first, except the keys that end the editing.
bool TextView::playerHearsFirst(const EventRecord& event) const {
  if (showsOnly_) return !isPressOutside(event);
  if (ownsKeyboard_) return false;
  const bool key = event.type == EventType::KeyDown || event.type == EventType::KeyUp;
  return event.type == EventType::TextInput || (key && !endsEditing(event));
}

// Answers whether the view took the event. A press outside the box ends the editing, but is not
// taken.
bool TextView::handleEvent(const EventRecord& event) {
  if (showsOnly_) {
    // The press goes on to the movie.
    if (isPressOutside(event)) finish();
    return false;
  }
  bool taken = false;
  switch (event.type) {
    case EventType::KeyDown:
      // Tab is left for others, both its press and its lift, unless words are being composed.
      if (!composed_ && event.keyCode == kKeyTab) return false;
      if (endsEditing(event)) {
        finish();
        return true;
      }
      taken = handleKey(event);
      break;
    case EventType::KeyUp: return event.keyCode != kKeyTab;
    case EventType::TextInput:
      compose(event.text, !event.composing);
      taken = true;
      break;
    case EventType::RightMouseDown:
    case EventType::RightDoubleClick:
      if (!look_.frame.contains(event.point)) finish();
      return false;
    case EventType::TouchBegan:
    case EventType::MouseDown:
      if (!look_.frame.contains(event.point)) {
        finish();
        return false;
      }
      [[fallthrough]];
    case EventType::TouchMoved:
    case EventType::MouseMoved:
    case EventType::TouchEnded:
    case EventType::MouseUp: taken = handlePointer(event); break;
    default: break;
  }
  // Only a window that still exists may be refreshed.
  if (taken && ui_IsLiveWindow(window_)) window_->refresh();
  return taken;
}

namespace {

// One channel of the window under the view and the view's own; the window's alpha stays.
int mixChannel(TextView::Look::Mix mix, int under, int over) {
  using Mix = TextView::Look::Mix;
  // Add and Subtract wrap round where the pinned ones stop: 200 + 100 gives 44 or 255, and 50 - 80
  // gives 226 or 0.
  switch (mix) {
    case Mix::Over: return over;
    case Mix::Darkest: return std::min(under, over);
    case Mix::Lightest: return std::max(under, over);
    case Mix::Add: return (under + over) & 0xFF;
    case Mix::AddPin: return std::min(under + over, 255);
    case Mix::Subtract: return (under - over) & 0xFF;
    case Mix::SubtractPin: return std::max(under - over, 0);
  }
  return over;
}

}  // namespace

// A view of a box that is partly transparent, or mixed with the window, is drawn as a whole and then mixed with what
// lay under it, so that the box, its text and the caret are seen through alike.
void TextView::draw(const Surface& window) {
  // A view drawn in place by its owner must not be painted a second time as the window's overlay.
  if (!drawnInPlace_) drawOver(window);
}

void TextView::drawInPlace(const Surface& surface, GfxPoint offset, const GfxRect& clip) {
  drawnInPlace_ = true;
  const GfxRect frame = look_.frame;
  // Rows, text and caret are all placed from the frame, so moving it for the length of the call
  // moves everything; its size stays, so the lines still fit. The clip is in the surface's
  // coordinates.
  look_.frame = frame.offset(offset);
  clip_ = clip;
  drawOver(surface);
  clip_.reset();
  look_.frame = frame;
}

void TextView::drawOver(const Surface& window) {
  const int opacity = std::clamp(look_.opacity, 0, 255);
  const Look::Mix mix = look_.mix;
  GfxRect area = look_.frame.intersection({0, 0, window.width, window.height});
  if (clip_) area = area.intersection(*clip_);
  if (area.empty() || !window.isDrawable()) return drawOpaque(window);
  // An ink decides the whole result, so opacity and mix are not applied to it.
  if (look_.inked) return drawInked(window, area);
  if (opacity == 255 && mix == Look::Mix::Over) return drawOpaque(window);
  // The pixels are saved first, as the drawing overwrites them.
  std::vector<uint32_t> under;
  under.reserve(static_cast<size_t>(area.width()) * area.height());
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) under.push_back(window.load(x, y));
  }
  drawOpaque(window);
  auto below = under.begin();
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const uint32_t over = window.load(x, y);
      const uint32_t was = *below++;
      uint32_t mixed = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const int from = static_cast<int>((was >> shift) & 0xFF);
        const int drawn = static_cast<int>((over >> shift) & 0xFF);
        // The top byte is alpha.
        const int to = shift == 24 && mix != Look::Mix::Over ? from : mixChannel(mix, from, drawn);
        // To the nearest level either way, so that a whole opacity gives the mixed colour itself.
        const int step = (to - from) * opacity;
        // The half is added away from zero, as division cuts towards it: a step of 99 at opacity
        // 200 is 77.6 and becomes 78, up or down alike. At 255 the step comes out exact.
        mixed |= static_cast<uint32_t>(from + (step + (step < 0 ? -127 : 127)) / 255) << shift;
      }
      window.store(x, y, mixed);
    }
  }
}

// The text is drawn on a clear layer, so that the ink sees its colours and their coverage apart from the window's.
void TextView::drawInked(const Surface& window, const GfxRect& area) {
  // Painted on the window itself and before its pixels are read, so that the ink mixes the text
  // with the box's background.
  if (look_.paintsBackground) {
    DrawContext context(window);
    if (context.clipToRect(look_.frame) && (!clip_ || context.clipToRect(*clip_))) {
      fill(context, look_.frame, look_.background);
    }
  }
  std::vector<uint32_t> layer(static_cast<size_t>(area.width()) * area.height());
  const Surface apart{.topRow = reinterpret_cast<uint8_t*>(layer.data()),
                      .stride = static_cast<ptrdiff_t>(area.width() * sizeof(uint32_t)),
                      .width = area.width(),
                      .height = area.height(),
                      .depth = 32,
                      .hasAlpha = true};
  // Drawn where the box lies in the window, less the area's place.
  const GfxRect frame = look_.frame;
  // The clip is in the window's coordinates and would cut the layer in the wrong place; the area
  // has already been cut to it.
  const std::optional<GfxRect> clip = std::exchange(clip_, std::nullopt);
  look_.frame = frame.offset(-area.left, -area.top);
  drawOpaque(apart, false);
  look_.frame = frame;
  clip_ = clip;
  std::vector<uint32_t> under, over;
  under.reserve(layer.size());
  over.reserve(layer.size());
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      under.push_back(window.load(x, y));
      over.push_back(apart.load(x - area.left, y - area.top));
    }
  }
  // The ink leaves its result in `under`, which is then written back.
  look_.inked(under, over, area.width());
  auto each = under.begin();
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) window.store(x, y, *each++);
  }
}

void TextView::drawOpaque(const Surface& window, bool background) {
  DrawContext context(window);
  if (!context.clipToRect(look_.frame) || (clip_ && !context.clipToRect(*clip_))) return;
  if (background && look_.paintsBackground) fill(context, look_.frame, look_.background);
  const int ascent = static_cast<int>(std::ceil(look_.font.metrics().ascent));
  const auto span = [&](int index, size_t from, size_t to) {
    const GfxRect row = rowOf(index);
    return GfxRect{row.left + xOf(lines_[index], from), row.top, row.left + xOf(lines_[index], to), row.bottom};
  };
  std::vector<int> shown;
  for (int index = 0; index < std::ssize(lines_); ++index) {
    const GfxRect row = rowOf(index);
    // Rows only partly in sight are drawn too; the clip cuts them.
    if (row.bottom > look_.frame.top && row.top < look_.frame.bottom) shown.push_back(index);
  }

  // All the selection comes first, since descenders reach into the next line. A line whose end is selected is marked
  // on to the right edge, so that a selected return, which has no width, shows where a key typed next would go.
  for (const int index : shown) {
    GfxRect mark = span(index, selectionStart(), selectionEnd());
    if (selectionStart() <= lines_[index].end && selectionEnd() > lines_[index].end) mark.right = look_.frame.right;
    fill(context, mark, kSelectionColor);
  }
  for (const int index : shown) {
    const Line& line = lines_[index];
    // Marks the words being composed; without any it has no width.
    GfxRect underline = span(index, caret_ - composed_, caret_);
    const int baseline = underline.top + (line.top >= 0 ? line.baseline : ascent);
    underline.top = underline.bottom - 1;
    // Needed even when the underline is empty: it sets the fill for the text ahead of the first
    // run.
    fill(context, underline, look_.color);
    // A piece for each run of one font and colour.
    for (size_t from = line.start; from < line.end;) {
      const Look::Run* run = runAt(from);
      const auto next = std::ranges::upper_bound(look_.runs, from, {}, &Look::Run::start);
      const size_t to = next == look_.runs.end() ? line.end : std::min(line.end, next->start);
      if (run) context.state().fill = Paint::solid(run->color);
      const PlatformFont& font = run ? run->font : look_.font;
      font.draw(context, {left() + xOf(line, from), baseline}, text_.substr(from, to - from));
      if (run && run->underline) {
        // Placed as the field places it under the same run.
        const FontMetrics metrics = font.metrics();
        const int top = baseline + std::max(1, static_cast<int>(std::lround(metrics.underlineOffset)));
        const int rows = std::max(1, static_cast<int>(std::lround(metrics.underlineThickness)));
        fill(context, {left() + xOf(line, from), top, left() + xOf(line, to), top + rows}, run->color);
      }
      from = to;
    }
  }
  // The caret shows only when nothing is selected.
  if (anchor_ != caret_) return;
  // An advance that ends part way through a column leaves that column to the glyph before, which inks it: the caret
  // takes the next. The line is drawn from the whole column where its indent falls.
  const int index = lineOf(caret_);
  const Line& line = lines_[index];
  const double advanced = exactXOf(line, caret_) - indentOf(line);
  const GfxRect caret = span(index, caret_, caret_);
  // An advance of 20.4 puts the caret in column 21; one of 20.01 is within the slack and stays at
  // 20.
  const int column = left() + xOf(line, line.start) + static_cast<int>(std::ceil(advanced - kCaretSlack));
  // A caret after a line that fills the box is kept in its last column, where the clip would
  // otherwise hide it.
  const int x = std::min(column, look_.frame.right - 1);
  fill(context, {x, caret.top, x + 1, caret.bottom}, look_.color);
}

}  // namespace ruvi
