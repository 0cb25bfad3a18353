// What a field or a button keeps, and the services on it. Those that read the text load it first, and do nothing when
// it cannot be loaded. Code that edits `FieldData::text` itself calls mbr_NoteMediaChange afterwards.
#pragma once

#include "graphics/fields/field_geometry.h"
#include "movie/member/scroll_kind.h"
#include "movie/records/member_record.h"

namespace ruvi {

class Pixmap;
struct FontMap;
struct MediaMessage;
struct StageContext;

enum class BoxType : uint8_t { Adjust = 0, Scroll = 1, Fixed = 2, Limit = 3 };
enum class ButtonType : uint16_t { None = 0, Push = 1, CheckBox = 2, Radio = 3 };
// As it is stored, and as the Alignment property has it.
enum class MemberAlignment : int16_t { Right = -1, Left = 0, Center = 1 };
// A button, which is never edited, keeps its hilite in the stored settings where a field keeps its editable flag.
enum FieldFlags : uint8_t { kFieldEditable = 0x1, kButtonHilited = 0x1, kFieldAutoTab = 0x2, kFieldNoWordWrap = 0x4 };

struct FieldData {
  Ref<FieldText> text;  // null while it is not loaded
  uint8_t border = 0;
  uint8_t margin = 0;
  uint8_t boxDropShadow = 0;
  BoxType boxType = BoxType::Adjust;
  MemberAlignment alignment = MemberAlignment::Left;
  ColorRecord background = kWhiteColor;
  int32_t scrollTop = 0;
  GfxRect rect{0, 0, 200, 20};
  int32_t pageHeight = 0;  // of all the lines, for a button and for a box that adjusts
  uint8_t dropShadow = 0;
  uint8_t flags = 0;
  int16_t spare = 0;
  ButtonType buttonType = ButtonType::None;
  int32_t fixedLineHeight = 0;  // as the settings were read, for the text when it loads

  FieldRange selection;
  int32_t caret = 0;  // the text position

  Ref<FieldText> scaledText;  // kept by mbr_GetStageScaledText
  GfxPoint scale;             // of that copy, in 16.16 fixed point
};

// The value of the FieldTexts property.
struct FieldTexts {
  Ref<FieldText> text;
  Ref<FieldText> scaled;
};

inline bool isTextMember(const MemberRecord& member) {
  return member.type == MemberType::Field || member.type == MemberType::Button;
}

// The layout that the member's settings ask for.
FieldLayout layoutOfMember(MemberRecord& member);
void fld_SetMemberText(MemberRecord& member, Ref<FieldText> text);
// The map of the member's cast in the stage's movie, else that of the movie's first cast.
FontMap& fontMapOfMember(StageContext* stage, const MemberRecord& member);

// Replaces all the text, keeping the style of its start. Answers whether it differs.
bool mbr_SetFieldText(StageContext* stage, MemberRecord& member, std::string_view chars);
// Also scrolls to the end of the new characters.
bool fld_ReplaceRange(StageContext* stage, MemberRecord& member, std::string_view chars, int32_t start, int32_t end);
bool fld_ApplyStyle(StageContext* stage, MemberRecord& member, std::span<const FieldAttribute> attributes,
                    int32_t start = 0, int32_t end = INT32_MAX);

bool mbr_SetFieldSelection(StageContext* stage, MemberRecord& member, int32_t start, int32_t end);
// The text position, which is limited to the length of the text; -1 without text.
bool fld_SetMaxLength(StageContext* stage, MemberRecord& member, int32_t position);
int32_t fld_GetMaxLength(StageContext* stage, MemberRecord& member);

void fld_ScrollMember(StageContext* stage, MemberRecord& member, ScrollKind kind, bool up, int32_t amount);
// Answers whether it changed.
bool fld_SetMemberScrollTop(MemberRecord& member, int32_t pixels);

// How far the text lies inside each edge of the sprite.
GfxRect mbr_GetTextInsets(MemberRecord& member);
// How much larger than authored a stage's pixels are drawn, through every stage that holds it: the drawn length for
// an authored one, across and down.
struct StageScaling {
  struct Ratio {
    int32_t drawn = 1;
    int32_t authored = 1;
  };
  Ratio across;
  Ratio down;
  bool isUnscaled() const { return across.drawn == across.authored && down.drawn == down.authored; }
};
StageScaling mbr_GetStageScaling(const StageContext* stage);
// The member's own text unless the stage is drawn scaled. The member must be loaded, as it must for the next.
Ref<FieldText> mbr_GetStageScaledText(MemberRecord& member, const StageContext* stage);
// The rectangles of the selection in that text.
std::vector<GfxRect> fld_GetScaledHighlight(MemberRecord& member, const StageContext* stage);
// The member as a sprite would show it, in 32 bits.
Ref<Pixmap> fld_RenderImage(StageContext& stage, MemberRecord& member);

// For the media handler. A range is `start` to `end`; an offset, a line or a character's number is `start`.
bool getFieldProperty(MediaMessage& message);
bool setFieldProperty(MediaMessage& message);

}  // namespace ruvi
