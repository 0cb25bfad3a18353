// Numbers by which other modules name a text object, as a member's textIntf gives them: a number is never an
// address and never reused, and one whose object has gone names nothing.
#pragma once

#include <cstdint>

namespace ruvi {

class CZunText;

// The object's number, given on first asking.
int64_t tmb_TextObjectId(CZunText& text);
// The live object of that number, or null.
CZunText* tmb_TextObjectWithId(int64_t id);
// The object goes: its number names nothing from now on.
void tmb_ForgetTextObject(const CZunText& text);

}  // namespace ruvi
