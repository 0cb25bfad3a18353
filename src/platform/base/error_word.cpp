/*
 * Each thread keeps one code, replaced only by a post of strictly higher importance and cleared by
 * taking it.
 */
#include "platform/base/error_word.h"

#include <utility>

namespace ruvi {
namespace {

thread_local ErrorWord kept = ErrorWord::None;

int importance(ErrorWord code) {
  constexpr ErrorWord kFirstOrdinary{100};
  // Negative codes would rank 2 as well.
  return code == ErrorWord::None ? 0 : code < kFirstOrdinary ? 2 : 1;
}

}  // namespace

void err_Post(ErrorWord code) {
  if (importance(code) > importance(kept)) kept = code;
}

ErrorWord err_Peek() { return kept; }
ErrorWord err_Take() { return std::exchange(kept, ErrorWord::None); }

}  // namespace ruvi
