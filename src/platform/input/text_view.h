// The in-place editor: a box of plain text in one font that lies over a window and takes its typing.
//
// Escape, Enter on the keypad and a press of either button outside the box end the editing. That press goes on to the
// movie, as do Tab and the command keys that the editor does not know. A view that only shows hears of the press
// alone: its owner has every key and ends the editing itself.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/fonts/platform_font.h"
#include "platform/window/window.h"

namespace ruvi {

// One change that the user made: `removed` bytes from `start` gave way to `inserted`.
struct TextEdit {
  size_t start = 0;
  size_t removed = 0;
  std::string inserted;
};

class TextView final : public WindowOverlay {
 public:
  struct Look {
    GfxRect frame;
    PlatformFont font;
    uint32_t color = 0;  // 0xRRGGBB, as is the next
    uint32_t background = 0xFFFFFF;
    enum class Alignment { Left, Center, Right } alignment = Alignment::Left;
    int lineHeight = 0;  // from one line's top to the next; 0 for the font's ascent and descent
    // The lines as the owner of a view that only shows lays them out: each line's first byte, the end of the bytes
    // that it draws and its left edge in the box. With none, the view breaks its text at the box's width itself.
    struct Line {
      size_t start = 0;
      size_t end = 0;
      int x = 0;
      int top = 0;  // from the first line's top
      int height = 0;
      int baseline = 0;  // from the line's top
    };
    std::vector<Line> lines;
    int scrollTop = 0;   // with the owner's lines, in pixels from the first line's top
    int scrollLeft = 0;  // with the owner's lines, which may run past the box's right edge
    // Where the text changes font, colour or underline, in order, for a view that only shows; before the first,
    // `font` and `color` hold, not underlined.
    struct Run {
      size_t start = 0;
      PlatformFont font;
      uint32_t color = 0;
      bool underline = false;
    };
    std::vector<Run> runs;
    int opacity = 255;             // 0 to 255: how much of the window the box and its text cover
    bool paintsBackground = true;  // or the window shows through the box under the text
    // How each colour channel of the box and its text meets the window's under it, as a sprite's ink mixes it.
    enum class Mix { Over, Darkest, Lightest, Add, AddPin, Subtract, SubtractPin } mix = Mix::Over;
    // For an ink that works on whole pixels, in place of `opacity` and `mix`: lays the text, the selection and the
    // caret, drawn apart as premultiplied 0xAARRGGBB over the box's rows of `width` pixels, on the window's pixels
    // under them, which it changes. The background, when painted, lies under them unchanged.
    using Inked = std::function<void(std::vector<uint32_t>& under, const std::vector<uint32_t>& over, int width)>;
    Inked inked;
  };

  // Lies over the window until it is destroyed, which `onFinished` may do.
  TextView(Window* window, Look look, std::string_view text, std::function<void()> onFinished);
  ~TextView();
  TextView(const TextView&) = delete;
  TextView& operator=(const TextView&) = delete;

  // UTF-8 with carriage returns; without what is still being composed.
  std::string text() const;
  // The changes that lead from the text last set to `text()`, in the order made.
  std::vector<TextEdit> edits() const;
  void setText(std::string_view text);
  void setLook(const Look& look);
  void select(size_t anchor, size_t caret);
  // Underlines the bytes before the caret that an input method is still composing, for a view that only shows.
  void showComposing(size_t bytes) { composed_ = std::min(bytes, caret_); }
  // Who is told when the editing ends, in place of the one given at the start.
  void setOnFinished(std::function<void()> onFinished) { onFinished_ = std::move(onFinished); }
  // A view that owns the keyboard takes the typing before the movie's key handlers can see it.
  void setOwnsKeyboard(bool owns) { ownsKeyboard_ = owns; }
  // A view that only shows a text, which its owner edits and selects behind it: the player hears every key and every
  // press but one outside the box, which ends the editing, and the view changes nothing.
  void setShowsOnly(bool showsOnly) { showsOnly_ = showsOnly; }
  // Stops taking the window's input and lying over it.
  void resign();

  // Over the window, unless the view is drawn in its place.
  void draw(const Surface& window) override;
  // From now on in place of over the window: onto `surface`, whose pixels lie `offset` from the window's, only within
  // `clip` of the surface, as one of the pictures laid on it in turn, which those laid after it cover.
  void drawInPlace(const Surface& surface, GfxPoint offset, const GfxRect& clip);
  bool handleEvent(const EventRecord& event) override;
  // Typing, which the movie's key handlers may keep from the box; not the keys that end the editing.
  bool playerHearsFirst(const EventRecord& event) const override;

 private:
  struct Line {
    size_t start;
    size_t end;                    // before its line end, or the space at which it was wrapped
    std::optional<double> indent;  // as its owner placed it, or from the alignment
    // As its owner placed it, from the first line's top; one line height a line when negative.
    int top = -1;
    int height = 0;
    int baseline = 0;
  };

  size_t selectionStart() const { return std::min(anchor_, caret_); }
  size_t selectionEnd() const { return std::max(anchor_, caret_); }
  int lineHeight() const;
  // In pixels from the first line's top.
  int scrollTop() const;
  // Where the lines start in the window, before their indents.
  int left() const;
  const Look::Run* runAt(size_t offset) const;
  double advanceAt(size_t offset) const;
  // The line's box in the window.
  GfxRect rowOf(int index) const;
  // From the box's left edge, the line's alignment included; the first cuts the second's fraction off.
  int xOf(const Line& line, size_t offset) const;
  double exactXOf(const Line& line, size_t offset) const;
  double indentOf(const Line& line) const;
  int lineOf(size_t offset) const;
  size_t offsetAt(int line, int x) const;

  void wrap();
  void moveCaret(size_t offset, bool extend);
  void replaceSelection(std::string_view text);
  void compose(std::string_view text, bool final);
  std::optional<size_t> destinationOf(uint8_t keyCode, bool extend) const;
  bool handleShortcut(uint32_t character);
  bool handleKey(const EventRecord& event);
  bool endsEditing(const EventRecord& event) const;
  bool isPressOutside(const EventRecord& event) const;
  std::optional<size_t> charAt(int line, int x) const;
  void selectWordAt(size_t offset);
  bool handlePointer(const EventRecord& event);
  void finish();
  void drawOver(const Surface& window);
  void drawOpaque(const Surface& window, bool background = true);
  void drawInked(const Surface& window, const GfxRect& area);

  Window* window_;
  Look look_;
  std::function<void()> onFinished_;
  std::string text_;
  std::vector<TextEdit> edits_;
  std::vector<Line> lines_;
  size_t anchor_ = 0;
  size_t caret_ = 0;
  size_t composed_ = 0;  // the bytes before the caret that are not final yet
  int firstLine_ = 0;
  bool dragging_ = false;
  bool keepsWord_ = false;  // the press was a double click, which selected a word
  bool ownsKeyboard_ = false;
  bool showsOnly_ = false;
  bool drawnInPlace_ = false;
  std::optional<GfxRect> clip_;  // of the surface drawn on, while the view is drawn in place
};

}  // namespace ruvi
