// What images and filters need of the player. Member and palette references are in script form: the castLib is
// named by its position.
#pragma once

#include <optional>

#include "graphics/pixmap/pixmap.h"
#include "interfaces/member_refs.h"
#include "interfaces/script_value.h"
#include "platform/base/function_ref.h"
#include "platform/base/result.h"

namespace ruvi {

class IZunBitmapFilter;

// A bitmap member's image. Setting the pixmap also removes the member's shared media data.
Ref<Pixmap> plr_GetMemberPixmap(VmContext& vm, MovieMemberRef member);
bool plr_SetMemberPixmap(VmContext& vm, MovieMemberRef member, Ref<Pixmap> pixmap);
MovieMemberRef plr_GetMemberPalette(VmContext& vm, MovieMemberRef member);
void plr_SetMemberPalette(VmContext& vm, MovieMemberRef member, MovieMemberRef palette);
Ref<ColorTable> plr_GetMemberColorTable(VmContext& vm, MovieMemberRef member);
// Does nothing when the flag already has that value.
void plr_SetMemberUseAlpha(VmContext& vm, MovieMemberRef member, bool useAlpha);
void plr_NoteMemberMediaChanged(VmContext& vm, MovieMemberRef member);

// The two frames between which stage coordinates map to a stage's pixmap.
struct StageFrames {
  GfxRect stage;
  GfxRect pixmap;
};

// The stage or window that a script object names.
Ref<Pixmap> stage_GetObjectPixmap(VmContext& vm, const ScriptValue& stage);
MovieMemberRef stage_GetObjectPalette(VmContext& vm, const ScriptValue& stage);
// Empty when it names no live stage, and while the player draws the stage unscaled.
std::optional<StageFrames> stage_GetObjectRects(VmContext& vm, const ScriptValue& stage);
void stage_InvalidateObjectRect(VmContext& vm, const ScriptValue& stage, const GfxRect& rect);

MovieMemberRef plr_GetDefaultPalette(VmContext& vm);
Ref<ColorTable> plr_ScriptPaletteColors(VmContext& vm, MovieMemberRef palette, int depth);
ZunResult val_ToPaletteRef(VmContext& vm, const ScriptValue& value, MovieMemberRef& palette);
ZunResult val_FromPaletteRef(VmContext& vm, MovieMemberRef palette, ScriptValue& out);
ZunResult val_ToSpriteRef(VmContext& vm, const ScriptValue& value, int16_t& channel);
// Runs `read` on what a context proxy stands for, in the movie that the proxy names; false, without running it, for
// any other value.
bool obj_ReadInsideProxy(VmContext& vm, const ScriptValue& value, FunctionRef<void(const ScriptValue& inner)> read);
// What a context proxy stands for; null for any other value.
const ScriptValue* obj_ProxyInner(const ScriptValue& value);

// Makes the filter class registered for a type symbol, owned by the running movie.
ZunResult spr_NewBitmapFilter(VmContext& vm, Symbol type, int spriteKey, Ref<IZunBitmapFilter>& out);
// Runs a filter over part of a pixmap, at scale 1.
ZunResult spr_ApplyBitmapFilter(VmContext& vm, IZunBitmapFilter& filter, Pixmap& pixmap, const GfxRect& rect);
void spr_MarkSpriteForRedraw(VmContext& vm, int spriteKey);

}  // namespace ruvi
