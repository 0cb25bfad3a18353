// The properties of fields, of buttons, of chunks of their text, and of rich text.
#include "movie/media/field_data.h"
#include "platform/text/text.h"
#include "player/members/member_lookup.h"
#include "player/members/member_text.h"
#include "player/members/properties/property_rows.h"
#include "player/members/value_conversions.h"
#include "player/records/script_env.h"
#include "script/chunks/upcalls.h"
#include "script/collections/list.h"
#include "script/core/vocabulary.h"
#include "script/image/image_object.h"
#include "script/image/upcalls.h"
#include "script/values/color.h"
#include "script/values/upcalls.h"

namespace ruvi::member_properties {
namespace {

// The bits of the styles as scripts count them, and as members keep them.
constexpr std::pair<int32_t, int32_t> kStyleBits[] = {{0x01, 0x01}, {0x02, 0x02},   {0x04, 0x04},  {0x08, 0x10},
                                                      {0x10, 0x08}, {0x20, 0x4000}, {0x40, 0x8000}};

// The setter is a template argument, so each use yields a plain function that fits the Accessor
// slot of a row. The refresh follows the write, and is skipped when the setter returns anything
// but kOk.
template <Accessor set>
ZunResult restyle(const Access& a) {
  const ZunResult result = set(a);
  if (result == kOk) refreshIfEdited(a.vm, a.id);
  return result;
}

// A member whose media could not be read has no text to give, which is no lack of memory.
ZunResult getText(const Access& a) {
  if (const std::optional<std::string> text = plr_FieldText(a.vm, a.id)) return a.answer(*text);
  const MemberRecord* member = findMember(a.vm, a.id);
  // Only a member that exists but is not loaded counts as unavailable data. A member that is not
  // found gives kErrNoString, as does a loaded one without text.
  return member && !member->has(kMemberLoaded) ? kErrDataNotAvailable : kErrNoString;
}

ZunResult getColor(const Access& a) { return a.answer(val_ColorToValue(a.read().color)); }

ZunResult setColor(const Access& a) {
  const std::optional<ColorRecord> color = val_ToColorRecord(a.value);
  return color ? a.store({.color = *color}) : a.reject(kErrColorExpected);
}

// The member may keep its color as another kind, so a local copy is converted before its index is
// taken. The stored color stays as it is.
ZunResult getIndexColor(const Access& a) {
  ColorRecord color = a.read().color;
  val_ConvertColorKind(a.vm, color, ColorKind::Index);
  return a.answer(color.index());
}

// The cast keeps the low 8 bits of the number, so 257 is stored as index 1.
ZunResult setIndexColor(const Access& a) {
  const auto index = a.integer();
  return index ? a.store({.color = ColorRecord::fromIndex(static_cast<uint8_t>(*index))})
               : a.reject(kErrIntegerExpected);
}

// Translates the kept bits into script flags before they are spelled out. A kept 0x4011 becomes
// 0x01, 0x08 and 0x20, together 0x29. Bits that are not in kStyleBits are dropped.
ZunResult getStyle(const Access& a) {
  const int32_t stored = a.read().integer;
  int32_t flags = 0;
  for (const auto& [flag, bit] : kStyleBits) flags |= stored & bit ? flag : 0;
  return a.answer(val_FontStyleToString(flags));
}

// The reverse of getStyle: flags of 0x48 are stored as 0x8010. The stored number is built from 0,
// so a write replaces the whole style and does not add to it.
ZunResult setStyle(const Access& a) {
  int16_t flags = 0;
  const ZunResult result = val_FontStyleFromString(a.vm, a.value, flags);
  // Parsing can report trouble by its result or by the state of the VM, and both must be clear
  // before anything is stored.
  if (failed(result) || a.vm.failed()) return result;
  int32_t stored = 0;
  for (const auto& [flag, bit] : kStyleBits) stored |= flags & flag ? bit : 0;
  return a.store({.integer = stored});
}

ZunResult getAlignment(const Access& a) { return a.answer(val_AlignmentToSymbol(a.read().integer)); }

ZunResult setAlignment(const Access& a) {
  int16_t alignment = 0;
  const ZunResult result = val_AlignmentFromString(a.vm, a.value, alignment);
  return failed(result) ? result : a.store({.integer = alignment});
}

// The selection comes from the stage, as byte offsets, and scripts get character counts. The row's
// code is Code::Text, so a.read() supplies the text needed for counting. If the first character
// takes two bytes and the rest one, byte offset 3 answers 2.
ZunResult getSelection(const Access& a) {
  const MovieScriptEnv& env = *envOf(a.vm);
  TextSelection range = plr_GetMemberSelection(*env.movieContext, env.movie->stage, a.id).value_or(TextSelection{});
  // A range of 0 to 0 also stands for no selection, so the text position is used for both ends.
  // The max turns a negative position into 0.
  if (range.start == 0 && range.end == 0) {
    range.start = range.end = std::max(plr_GetMemberTextPos(*env.movieContext, env.movie->stage, a.id), 0);
  }
  const std::string text = a.read().text;
  const auto character = [&](int32_t offset) { return txt_CountChars(std::string_view(text).substr(0, offset)); };
  return a.answer(val_NewList(a.vm, {character(range.start), character(range.end)}));
}

// Anything but a list of exactly two integers is ignored without an error. Character positions
// become byte offsets in the current text, with negative ones taken as 0.
ZunResult setSelection(const Access& a) {
  const ListObject* list = val_AsList(a.value);
  if (!list || list->elements.size() != 2 || !std::ranges::all_of(list->elements, &ScriptValue::isInteger)) return kOk;
  const std::string text = a.read().text;
  const auto offset = [&](const ScriptValue& character) {
    return static_cast<int32_t>(txt_CharsToBytes(text, std::max<int64_t>(character.integer(), 0)));
  };
  // Puts the ends in order, so a list of 5 and 2 selects the same text as 2 and 5. The braces
  // matter: this form of minmax returns copies, while the form with two arguments would return
  // references to temporaries that are gone after this line.
  const auto [start, end] = std::minmax({offset(list->elements[0]), offset(list->elements[1])});
  const MovieScriptEnv& env = *envOf(a.vm);
  // The text position goes to the end of the range. It is also what getSelection falls back on
  // when the stage reports no selection.
  plr_SetMemberTextPos(*env.movieContext, env.movie->stage, a.id, end);
  followIfEdited(a.vm, a.id, end);
  plr_SetMemberSelection(*env.movieContext, env.movie->stage, a.id, start, end);
  return kOk;
}

// Drawn once: later changes to the image stay in it, and reading it draws nothing again.
ZunResult getOwnImage(const Access& a) {
  const Ref<Pixmap> drawn = plr_GetMemberPixmap(a.vm, plr_MemberRefToScript(a.vm, a.id));
  // The copy gives the script pixels of its own, apart from the pixmap that was returned. Without
  // a pixmap the answer is an empty value and kOk, not an error.
  return a.answer(drawn ? img_NewImageValue({.pixmap = img_CopyPixmap(drawn)}) : ScriptValue());
}

// Some properties have two names for one code, such as font and textFont, and use the same
// accessors under both. The background colors are stored without restyle, so writing them does not
// call refreshIfEdited.
constexpr Row kTextRows[] = {
    // The first kChunkRowCount are those of chunks too.
    {sym::color, Code::ForeColor, &getColor, &restyle<&setColor>},
    {sym::foreColor, Code::ForeColor, &getIndexColor, &restyle<&setIndexColor>},
    {sym::font, Code::Font, &getString, &restyle<&setString>},
    {sym::fontSize, Code::FontSize, &getInteger, &restyle<&setInteger>},
    {sym::fontStyle, Code::FontStyle, &getStyle, &restyle<&setStyle>},
    {sym::text, Code::Text, &getText, &restyle<&setString>},
    {sym::bgColor, Code::BackColor, &getColor, &setColor},
    {sym::backColor, Code::BackColor, &getIndexColor, &setIndexColor},
    {sym::lineHeight, Code::LineHeight, &getInteger, &restyle<&setInteger>},
    {sym::alignment, Code::Alignment, &getAlignment, &restyle<&setAlignment>},
    {sym::textFont, Code::Font, &getString, &restyle<&setString>},
    {sym::textSize, Code::FontSize, &getInteger, &restyle<&setInteger>},
    {sym::textStyle, Code::FontStyle, &getStyle, &restyle<&setStyle>},
    {sym::textHeight, Code::LineHeight, &getInteger, &restyle<&setInteger>},
    {sym::textAlign, Code::Alignment, &getAlignment, &restyle<&setAlignment>},
    // The member drawn, in an image of its own.
    {sym::image, Code::Image, &getOwnImage},
};
// Counts color, foreColor, font, fontSize and fontStyle. It depends on the order of kTextRows: a
// row added or moved among the first five changes what chunks offer, and this number must follow.
constexpr size_t kChunkRowCount = 5;

// Converts an enumerator to the number that a Choice holds. The auto parameter lets the box types
// and the button types share it.
constexpr Choice choiceOf(Symbol name, auto stored) { return {name, static_cast<int32_t>(stored)}; }

constexpr Choice kBoxTypes[] = {choiceOf(sym::adjust, BoxType::Adjust), choiceOf(sym::scroll, BoxType::Scroll),
                                choiceOf(sym::fixed, BoxType::Fixed), choiceOf(sym::limit, BoxType::Limit)};

// The selection row names Code::Text because its accessors read the text to convert offsets; the
// selection itself is not kept under that code.
constexpr Row kFieldRows[] = {
    {sym::picture, Code::Picture, &getPicture, &setPicture},
    {sym::selection, Code::Text, &getSelection, &setSelection},
    {sym::boxType, Code::BoxType, &getChoice, &setChoice, 0, kBoxTypes},
    {sym::border, Code::Border, &getInteger, &setInteger},
    {sym::margin, Code::Margin, &getInteger, &setInteger},
    {sym::dropShadow, Code::DropShadow, &getInteger, &setInteger},
    {sym::boxDropShadow, Code::BoxDropShadow, &getInteger, &setInteger},
    {sym::autoTab, Code::AutoTab, &getInteger, &setInteger},
    {sym::editable, Code::Editable, &getInteger, &setInteger},
    {sym::lineCount, Code::LineCount, &getInteger},
    {sym::pageHeight, Code::PageHeight, &getInteger},
    {sym::scrollTop, Code::ScrollTop, &getInteger, &setInteger},
    {sym::wordWrap, Code::WordWrap, &getInteger, &setInteger},
};

constexpr Choice kButtonTypes[] = {choiceOf(sym::pushButton, ButtonType::Push),
                                   choiceOf(sym::checkBox, ButtonType::CheckBox),
                                   choiceOf(sym::radioButton, ButtonType::Radio)};

constexpr Row kButtonRows[] = {{sym::buttonType, Code::ButtonType, &getChoice, &setChoice, 0, kButtonTypes}};

// The setter of text accepts any value and discards it. With a null setter, accessRow would answer
// kErrReadOnlyProperty instead of kOk.
constexpr Row kRichTextRows[] = {
    {sym::picture, Code::Picture, &getPicture, &setPicture},
    {sym::text, Code::Text, &getText, [](const Access&) { return kOk; }},
    {sym::pageHeight, Code::PageHeight, &getInteger},
    {sym::scrollTop, Code::ScrollTop, &getInteger, &setInteger},
};

}  // namespace

const Table kTextProperties = kTextRows;
const Table kFieldProperties = kFieldRows;
const Table kButtonProperties = kButtonRows;
const Table kRichTextProperties = kRichTextRows;

}  // namespace ruvi::member_properties

namespace ruvi {

// Reads or writes one property for a chunk of a field's text by running a row of the member table
// on an Access with a narrower range. Reads pass on only the start of that range, while store
// passes both ends.
void plr_FieldChunkProperty(VmContext& vm, FieldRef field, const TextChunkPath& chunk, bool isSet, Symbol name,
                            ScriptValue& value) {
  using namespace member_properties;
  const Row* row = findRow(kTextProperties.first(kChunkRowCount), name);
  if (!row) return zvq_SetError(vm, ScriptError::NoSuchProperty, name);
  // The chunk is resolved against the current text, so the text must be fetched first, and a
  // failure there ends the call before any range is made.
  const ScriptValue text = obj_GetFieldText(vm, field);
  if (vm.failed()) return;
  const ChunkRange range = zvq_ChunkToRange(vm, chunk, text.text());
  const PlayerMemberRef id = plr_MemberRefToId(vm, memberOfField(field));
  const Access access{vm, id, *row, value, static_cast<int32_t>(range.start), static_cast<int32_t>(range.end)};
  // The accessor is called without a test for null, so each of the first kChunkRowCount rows must
  // have both a getter and a setter.
  const ZunResult result = (isSet ? row->set : row->get)(access);
  if (failed(result)) zvq_SetError(vm, zvq_ErrorFromResult(result), value);
}

}  // namespace ruvi
