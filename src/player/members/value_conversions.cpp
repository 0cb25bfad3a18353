/*
 * Converts script values to and from the player's records, reporting a mismatch through a result
 * code or an error raised on the VmContext. The reference readers let the obj_ functions recognise
 * a value and store it through `take`, so a failed read leaves the output as it was. Palettes,
 * styles and alignments go through tables of names and numbers, searched by name with `findRow`
 * and by number with `nameOf`. The script lexer splits style and alignment text into words before
 * that lookup.
 */
#include "player/members/value_conversions.h"

#include <algorithm>

#include "platform/resources/resources.h"
#include "platform/text/text.h"
#include "player/members/cast_lib_object.h"
#include "player/members/member_object.h"
#include "player/objects/sound_channel_object.h"
#include "player/records/script_env.h"
#include "player/score/markers.h"
#include "player/sprites/sprite_object.h"
#include "script/compiler/lexer.h"
#include "script/core/conversions.h"
#include "script/core/script_call.h"
#include "script/core/vocabulary.h"
#include "script/trace/upcalls.h"
#include "script/upcalls.h"
#include "script/values/upcalls.h"
#include "stage/view/stage_palette.h"

namespace ruvi {
namespace {

constexpr ScriptError kUnknownStyleWord{38};
constexpr int kStyleSeparatorString = 2408;

// `nameOf` answers the first row with a number, so a number repeated within a table would hide the
// later name.
struct NumberedName {
  Symbol name;
  int16_t number;
};

// No id may equal kNoBuiltinPalette (-200), which `val_ToPaletteRef` takes for a failed lookup.
constexpr NumberedName kBuiltinPalettes[] = {
    {sym::systemMac, -1}, {sym::systemWin, -102},     {sym::web216, -8}, {sym::rainbow, -2},
    {sym::grayscale, -3}, {sym::pastels, -4},         {sym::vivid, -5},  {sym::ntsc, -6},
    {sym::metallic, -7},  {sym::systemWinVnt4, -101}, {sym::vga, -9},
};

// The order of the rows is also the order of the words that `val_FontStyleToString` writes.
constexpr NumberedName kStyleWords[] = {{sym::bold, 1},    {sym::italic, 2},    {sym::underline, 4}, {sym::outline, 8},
                                        {sym::shadow, 16}, {sym::condense, 32}, {sym::extend, 64}};

constexpr NumberedName kAlignments[] = {{sym::right, -1}, {sym::left, 0}, {sym::center, 1}};

Symbol nameOf(std::span<const NumberedName> rows, int number, Symbol otherwise) {
  const auto row = std::ranges::find(rows, number, &NumberedName::number);
  return row == rows.end() ? otherwise : row->name;
}

// Empty at the end of the text and at anything that is no word; kNoSymbol for a word that nobody knows.
std::optional<Symbol> nextWord(LexerState& lexer) {
  ScannedWord word = ocmp_ScanWord(lexer);
  while (word.text == ",") word = ocmp_ScanWord(lexer);
  // The cast keeps bytes above 127 from turning negative. A digit or punctuation mark ends the
  // reading, so "bold 12 italic" gives bold alone.
  const bool isWord =
      !word.text.empty() && !(txt_CharClass(static_cast<uint8_t>(word.text[0])) & (kCharDigit | kCharPunctuation));
  return isWord ? std::optional(sym_NameStoreFind(word.text, false)) : std::nullopt;
}

template <class T>
bool take(const std::optional<T>& found, T& out) {
  if (found) out = *found;
  return found.has_value();
}

bool channelWithin(VmContext& vm, int64_t channel, int lowest) {
  // An error that is already pending stays as it is. The channel is compared at 64 bits, before a
  // caller narrows it.
  if (!vm.failed() && (channel < lowest || channel > plr_ChannelCount(vm))) {
    zvq_SetError(vm, ScriptError::BadSpriteNumber, channel);
  }
  return !vm.failed();
}

}  // namespace

ZunResult val_ToMemberRef(VmContext& vm, const ScriptValue& value, MovieMemberRef& ref) {
  return take(obj_IsMemberObject(value), ref) ? kOk : val_ErrorAndResult(vm, kErrMemberExpected, value);
}

ZunResult val_ToSpriteRef(VmContext& vm, const ScriptValue& value, int16_t& channel) {
  return take(obj_SpriteNumFromValue(value), channel) ? kOk : val_ErrorAndResult(vm, kErrSpriteExpected, value);
}

ZunResult val_ToCastLibRef(VmContext& vm, const ScriptValue& value, int16_t& position) {
  return take(obj_IsCastLibObject(value), position) ? kOk : val_ErrorAndResult(vm, kErrCastLibExpected, value);
}

ZunResult val_ToSoundChannelRef(VmContext& vm, const ScriptValue& value, int16_t& channel) {
  const bool isChannel = take(obj_SoundChannelNumFromValue(value), channel);
  return isChannel ? kOk : val_ErrorAndResult(vm, kErrSoundChannelExpected, value);
}

ZunResult val_NewSpriteRef(VmContext&, int16_t channel, ScriptValue& out) {
  out = obj_NewSpriteObject(channel);
  return out.isObject() ? kOk : kErrOutOfMemory;
}

ZunResult val_NewSoundChannelRef(VmContext&, int16_t channel, ScriptValue& out) {
  out = obj_NewSoundChannelObject(channel);
  return out.isObject() ? kOk : kErrBadParam;
}

// `out` is overwritten on failure too, so callers must go by the result code.
ZunResult val_NewCastLibRef(VmContext& vm, int16_t position, ScriptValue& out) {
  out = obj_NewCastLibObject(vm, position);
  return out.isNone() ? kErrBadParam : kOk;
}

int16_t val_BuiltinPaletteIdFromSymbol(Symbol name) {
  const NumberedName* row = findRow(kBuiltinPalettes, name);
  return row ? row->number : kNoBuiltinPalette;
}

Symbol val_PaletteSymbolFromId(int id) { return nameOf(kBuiltinPalettes, id, sym::nothing); }

// For a built-in palette the member number is the palette id: -3 gives #grayscale, and an id
// without a row gives #nothing.
ZunResult val_FromPaletteRef(VmContext&, MovieMemberRef palette, ScriptValue& out) {
  out = palette.castLib == kBuiltInCastLib ? val_PaletteSymbolFromId(palette.member) : obj_NewMemberObject(palette);
  return kOk;
}

ZunResult val_ToPaletteRef(VmContext& vm, const ScriptValue& value, MovieMemberRef& palette) {
  std::optional<MovieMemberRef> ref = obj_IsMemberObject(value);
  if (!ref && !value.isSymbol()) return val_ErrorAndResult(vm, kErrSymbolExpected, value);
  // #grayscale becomes {kBuiltInCastLib, -3}. An unknown symbol gets -200 here, which the next
  // test turns into kErrBadParam.
  if (!ref) ref = {kBuiltInCastLib, val_BuiltinPaletteIdFromSymbol(value.symbol())};
  if (*ref == MovieMemberRef{1, kNoMember} || *ref == MovieMemberRef{kBuiltInCastLib, kNoBuiltinPalette}) {
    return val_ErrorAndResult(vm, kErrBadParam, value);
  }
  palette = *ref;
  return kOk;
}

ZunResult val_FontStyleFromString(VmContext& vm, const ScriptValue& value, int16_t& flags) {
  if (!value.isString()) return val_ErrorAndResult(vm, kErrStringExpected, value);
  LexerState lexer = ocmp_OpenSourceText(value.text());
  int16_t read = 0;
  while (const std::optional<Symbol> word = nextWord(lexer)) {
    const NumberedName* style = findRow(kStyleWords, *word);
    // The unknown word is reported by the raised error and not by the result, so a caller must
    // check `vm` as well as kOk.
    if (!style && *word != sym::plain) {
      zvq_SetError(vm, kUnknownStyleWord, value);
      return kOk;
    }
    // `plain` clears what was read before it: "bold, plain, italic" goes 1, 0, 2 and ends as
    // italic alone.
    read = style ? read | style->number : 0;
  }
  flags = read;
  return kOk;
}

// Flags 5 give bold, the separator and underline. Zero, or bits without a row such as 128, give
// plain.
ScriptValue val_FontStyleToString(int flags) {
  std::string text;
  for (const auto& [name, bit] : kStyleWords) {
    if (!(flags & bit)) continue;
    if (!text.empty()) text += res_GetString(kStyleSeparatorString);
    text += sym_GetName(name);
  }
  return text.empty() ? sym_GetName(sym::plain) : text;
}

// The result is the name as text, and a number without a row reads as left.
ScriptValue val_AlignmentToSymbol(int alignment) { return sym_GetName(nameOf(kAlignments, alignment, sym::left)); }

// Only the first word counts. An empty text or an unknown word gives 0, left, without an error.
ZunResult val_AlignmentFromString(VmContext& vm, const ScriptValue& value, int16_t& alignment) {
  if (!value.isString()) return val_ErrorAndResult(vm, kErrStringExpected, value);
  LexerState lexer = ocmp_OpenSourceText(value.text());
  const NumberedName* row = findRow(kAlignments, nextWord(lexer).value_or(kNoSymbol));
  alignment = row ? row->number : 0;
  return kOk;
}

int val_FrameNumber(VmContext& vm, const ScriptValue& value) {
  int64_t frame = 0;
  if (value.isString() && envOf(vm)) frame = plr_FrameOfLabel(*envOf(vm)->movie, value.text());
  if (value.isInteger()) frame = value.integer();
  if (value.isFloat()) frame = truncateToInt32(value.floating());
  // The range is tested before narrowing to int, so 40000 becomes 0 and not some other frame.
  return frame >= 1 && frame <= kHighestFrameNumber ? static_cast<int>(frame) : 0;
}

// With the single argument 10 on frame 4, `fromCurrent` gives 4 to 10, otherwise 10 to 10. Two
// arguments are taken in the order given, and one that names no frame comes through as 0.
FrameArguments val_FrameRangeArgs(ScriptCall& call, bool fromCurrent) {
  if (call.count() == 0) return {};
  const int frame = val_FrameNumber(call.vm, call[1]);
  if (call.count() == 1) return {fromCurrent ? plr_CurrentFrame(call.vm) : frame, frame};
  return {frame, val_FrameNumber(call.vm, call[2])};
}

bool plr_ChannelInRange(VmContext& vm, int64_t channel) { return channelWithin(vm, channel, 1); }
bool plr_ChannelOrStageInRange(VmContext& vm, int64_t channel) { return channelWithin(vm, channel, 0); }

// Converts in place, with the graphics of the running movie; without a script environment the
// colour keeps its kind. A colour that yields no RGB value becomes black.
void val_ConvertColorKind(VmContext& vm, ColorRecord& color, ColorKind kind) {
  const MovieScriptEnv* env = envOf(vm);
  if (!env || color.kind == kind) return;
  const MovieGraphics* graphics = env->movieContext->graphics;
  color = kind == ColorKind::Rgb ? clr_ColorToRGB(graphics, color).value_or(kBlackColor)
                                 : ColorRecord::fromIndex(clr_ColorToIndex(graphics, color));
}

}  // namespace ruvi
