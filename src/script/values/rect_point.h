// Rects and points: lists of four (left, top, right, bottom) or two (h, v) coordinates, with methods of their own.
//
// List methods can shorten one, so a coordinate may be missing; it then reads as 0.
#pragma once

#include <optional>

#include "graphics/geometry/quad.h"
#include "platform/base/result.h"
#include "script/collections/list.h"
#include "script/values/script_geometry.h"

namespace ruvi {

ScriptValue val_NewRect(VmContext& vm, const ScriptRect& rect);
ScriptValue val_NewPoint(VmContext& vm, ScriptPoint point);
// Empty for any other kind of value. A coordinate that is no number gives 0.
std::optional<ScriptRect> val_ToRect(VmContext& vm, const ScriptValue& value);
std::optional<ScriptPoint> val_ToPoint(VmContext& vm, const ScriptValue& value);

// A quad is a list of four points whose coordinates may be floats.
ZunResult val_GetFloatPair(VmContext& vm, const ScriptValue& value, GfxPointD& point);
ZunResult val_GetQuad(VmContext& vm, const ScriptValue& value, GfxQuad& quad);
ScriptValue val_NewFloatPair(VmContext& vm, GfxPointD point);
ScriptValue val_SetQuad(VmContext& vm, const GfxQuad& quad);

// The `rect` and `point` built-ins.
ScriptValue val_NewRectFromArgs(ScriptCall& call);
ScriptValue val_NewPointFromArgs(ScriptCall& call);

ScriptValue geometryMessage(ListObject& list, ScriptCall& call);
bool geometryRespondsTo(const ListObject& list, Symbol message);
bool getGeometryProperty(VmContext& vm, const ListObject& list, Symbol name, ScriptValue& out);
bool setGeometryProperty(VmContext& vm, ListObject& list, Symbol name, const ScriptValue& value);

}  // namespace ruvi
