// What a movie remembers while one of its fields has the keyboard focus. Offsets count bytes.
#pragma once

#include <memory>

#include "graphics/fields/field_geometry.h"
#include "graphics/fields/field_text.h"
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
  // In a box limited to its size, the selection that the composition replaced, and the caret then: a text of the
  // composition that the box cannot hold brings them back.
  Ref<FieldText> composedOver;
  int32_t caretBeforeComposing = 0;

  // Held while the in-place editor shows this movie's field; letting go closes it.
  std::shared_ptr<void> editor;
};

}  // namespace ruvi
