// What a movie remembers while one of its fields has the keyboard focus. Offsets count bytes.
#pragma once

#include <memory>

#include "graphics/fields/field_geometry.h"
#include "interfaces/member_refs.h"

namespace ruvi {

struct FieldEditState {
  PlayerMemberRef member;
  bool mouseDownInField = false;
  uint32_t mouseDownTime = 0;
  FieldRange wordAnchor;                  // of the last double click
  std::optional<TextStyle> pendingStyle;  // of replaced text, for what is typed next

  // Text that an input method is still composing, and the style in which it will end up.
  std::optional<FieldRange> mark;
  TextStyle markStyle;

  // Held while the in-place editor shows this movie's field; letting go closes it.
  std::shared_ptr<void> editor;
};

}  // namespace ruvi
