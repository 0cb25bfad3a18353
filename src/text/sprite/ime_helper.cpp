/*
 * Keeps the text of an input method's composition inside the text object and swaps it as new
 * events come. While composing_ is set, start_ and end_ bound the provisional text in characters,
 * and each event deletes that range and inserts its replacement at start_. charRect measures from
 * the same start_, so its offsets only make sense against the current composition.
 */
#include "text/sprite/ime_helper.h"

#include <algorithm>

namespace ruvi {

namespace {

// InsertText modes: composed text keeps the style it is given; committed text takes the style around it.
constexpr int32_t kInsertComposed = 2;
constexpr int32_t kInsertCommitted = 3;
// At the selection.
constexpr int64_t kAtSelection = -1;

// Counts the bytes that don't continue a UTF-8 sequence, since positions here are in characters:
// "é" is two bytes but counts 1.
int64_t charCount(std::string_view utf8) {
  return std::ranges::count_if(utf8, [](char byte) { return (static_cast<uint8_t>(byte) & 0xC0) != 0x80; });
}

}  // namespace

void ZunTextIMEHelper::markComposition(const TextRange& range, bool on) {
  uint32_t bits = 0, uniform = 0;
  if (failed(text_->GetStyle(&range, bits, uniform))) return;
  // SetStyle toggles the bits of the mask that are uniform over the range.
  const bool marked = (bits & uniform & kComposingStyleBit) != 0;
  // Setting a mark that is already there would clear it, so the call is made only when the state
  // has to change.
  if (on != marked) (void)text_->SetStyle(&range, kComposingStyleBit, kComposingStyleBit);
}

ZunResult ZunTextIMEHelper::textEvent(std::string_view committed, std::string_view marked) {
  if (composing_ && !committed.empty()) {
    composing_ = false;
    const TextRange composition{start_, end_};
    if (end_ > start_) (void)text_->DeleteRange(&composition);
    (void)text_->SetSelection(start_, start_);
    if (const ZunResult result = text_->InsertText(committed, kAtSelection, kInsertCommitted); failed(result))
      return result;
    const int64_t count = charCount(committed);
    markComposition({start_, start_ + count}, false);
    // With start_ at 5 and two characters committed, the caret lands at 7.
    return text_->SetSelection(start_ + count, start_ + count);
  }
  if (!composing_ && marked.empty()) {
    return committed.empty() ? kOk : text_->InsertText(committed, kAtSelection, kInsertComposed);
  }
  if (!composing_) {
    composing_ = true;
    if (const ZunResult result = text_->GetSelection(start_, end_); failed(result)) return result;
    // The range must run forwards, or the end_ > start_ test below would skip the deletion.
    if (start_ > end_) std::swap(start_, end_);
  }
  const TextRange composition{start_, end_};
  // On a composition's first event this range is the user's selection, which the marked text
  // replaces; later it is the previous marked text.
  if (end_ > start_) (void)text_->DeleteRange(&composition);
  (void)text_->SetSelection(start_, start_);
  if (const ZunResult result = text_->InsertText(marked, kAtSelection, kInsertComposed); failed(result)) return result;
  const int64_t count = charCount(marked);
  markComposition({start_, start_ + count}, true);
  end_ = start_ + count;
  // Empty marked text cancels the composition: the old text is gone and the range is empty.
  if (marked.empty()) composing_ = false;
  return text_->SetSelection(end_, end_);
}

ZunResult ZunTextIMEHelper::charRect(int64_t offset, SteRect& rect, int64_t& lineHeight) {
  if (const ZunResult result = text_->CharPosToLoc(start_ + offset, 1, 0, rect); failed(result)) return result;
  // Taken before the hook runs, because the hook may rewrite the box, even to no height.
  lineHeight = rect.bottom - rect.top;
  if (rectHook_) rectHook_(rectHookData_, rect);
  return kOk;
}

}  // namespace ruvi
