// The mark a list item shows before its first line: its number in an ordered list, else a bullet for its level.
#pragma once

#include <cstdint>
#include <string>

namespace ruvi {

struct SteDocument;

// The mark of the list-item paragraph that starts at `paragraphStart`, or empty when it is no list item. An
// ordered item counts the items of its level before it, back to the first that is not of its list; the lines of an
// item after its first, which show no mark, are the item's.
std::string ste_ListMark(SteDocument& document, int64_t paragraphStart);
// The bullet of a list level, from 1: a disc, a circle, and a square for the third and deeper.
std::string ste_MarkerBullet(int64_t level);
// A number as a list whose type is `style` writes it: letters from a for 'a' or 'A' (27 is aa), roman figures for 'i'
// or 'I', and figures for 0 and for numbers that letters or roman figures do not write.
std::string ste_ListNumberText(int64_t number, int64_t style);

}  // namespace ruvi
