// Between script values and the player's small records: references, palettes, font styles, frames and channels.
//
// Those that answer a result code raise no error: a failure keeps the offending value for the caller's report.
#pragma once

#include "interfaces/member_refs.h"
#include "interfaces/script_value.h"
#include "platform/base/result.h"
#include "script/image/upcalls.h"  // val_ToPaletteRef, val_FromPaletteRef, val_ToSpriteRef

namespace ruvi {

inline constexpr ZunResult kErrSpriteExpected = 0x80040bcb;
inline constexpr ZunResult kErrCastLibExpected = 0x80040bcc;
inline constexpr ZunResult kErrSoundChannelExpected = 0x80040bcd;

ZunResult val_ToMemberRef(VmContext& vm, const ScriptValue& value, MovieMemberRef& ref);
ZunResult val_NewSpriteRef(VmContext& vm, int16_t channel, ScriptValue& out);
ZunResult val_ToCastLibRef(VmContext& vm, const ScriptValue& value, int16_t& position);
ZunResult val_NewCastLibRef(VmContext& vm, int16_t position, ScriptValue& out);
ZunResult val_ToSoundChannelRef(VmContext& vm, const ScriptValue& value, int16_t& channel);
ZunResult val_NewSoundChannelRef(VmContext& vm, int16_t channel, ScriptValue& out);

inline constexpr int16_t kNoBuiltinPalette = -200;
int16_t val_BuiltinPaletteIdFromSymbol(Symbol name);
// #nothing for any other id.
Symbol val_PaletteSymbolFromId(int id);

// Style flags as scripts count them: from bit 0 bold, italic, underline, outline, shadow, condense, extend.
// An unknown word raises a script error and leaves `flags` alone.
ZunResult val_FontStyleFromString(VmContext& vm, const ScriptValue& value, int16_t& flags);
ScriptValue val_FontStyleToString(int flags);
// -1 is right, 0 left and 1 centre.
ScriptValue val_AlignmentToSymbol(int alignment);
ZunResult val_AlignmentFromString(VmContext& vm, const ScriptValue& value, int16_t& alignment);

inline constexpr int kHighestFrameNumber = 32767;
// A label or a number; 0 when it names no frame that a score could have.
int val_FrameNumber(VmContext& vm, const ScriptValue& value);
struct FrameArguments {
  int first = 1;
  int last = kHighestFrameNumber;
};
// A single argument is the last frame, and unless `fromCurrent` the first too.
FrameArguments val_FrameRangeArgs(ScriptCall& call, bool fromCurrent);

// Both raise an error for a channel out of range, and fail while one is pending.
bool plr_ChannelInRange(VmContext& vm, int64_t channel);
bool plr_ChannelOrStageInRange(VmContext& vm, int64_t channel);

}  // namespace ruvi
