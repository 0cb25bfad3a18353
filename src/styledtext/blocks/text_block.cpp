/*
 * Builds a block's starting line list, whose single line is both first and last.
 */
#include "styledtext/blocks/text_block.h"

namespace ruvi {

std::vector<SteLineRecord> ste_InitialLines() {
  SteLineRecord first;
  first.lineFlags = kLineFirst | kLineLast;
  SteLineRecord terminator;
  terminator.lineFlags = kLineTerminator;
  return {first, terminator};
}

}  // namespace ruvi
