// Input-method composition in a text object: the text that an input method shows while the user composes is put
// into the text, marked with a style bit, and replaced as composing goes on, until the committed text takes its
// place.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/engine/text_interfaces.h"

namespace ruvi {

// The style bit of text that is still being composed.
inline constexpr uint32_t kComposingStyleBit = 0x200;

class ZunTextIMEHelper {
 public:
  explicit ZunTextIMEHelper(IZunText& text) : text_(&text) {}

  bool composing() const { return composing_; }
  TextRange composition() const { return {start_, end_}; }

  // Committed text ends a composition; marked text begins or continues one.
  ZunResult textEvent(std::string_view committed, std::string_view marked);
  // Told the box of a character of the composition, which it may move, as into the stage's coordinates.
  using RectHook = void (*)(void* data, SteRect& rect);
  void setRectHook(RectHook hook, void* data) {
    rectHook_ = hook;
    rectHookData_ = data;
  }
  // The box of a character of the composition, in the text's coordinates, or where the rectangle hook puts it.
  ZunResult charRect(int64_t offset, SteRect& rect, int64_t& lineHeight);

 private:
  void markComposition(const TextRange& range, bool on);

  Ref<IZunText> text_;
  bool composing_ = false;
  int64_t start_ = 0;
  int64_t end_ = 0;
  RectHook rectHook_ = nullptr;
  void* rectHookData_ = nullptr;
};

}  // namespace ruvi
