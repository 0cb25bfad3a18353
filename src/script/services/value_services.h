// Values as modules and the player's interfaces handle them. Nothing here leaves a script error pending: a failure is a
// result code, and the offending value is kept for the error that the caller may raise.
//
// Making a value needs no service: see ScriptValue's constructors and each value class's header.
#pragma once

#include <span>

#include "graphics/color/color_record.h"
#include "interfaces/host/values.h"
#include "interfaces/module/script_object.h"
#include "platform/base/mem_handle.h"
#include "script/values/script_geometry.h"

namespace ruvi {

MmValueType val_ValueTypeCode(VmContext& vm, const ScriptValue& value);

ZunResult val_GetInteger(VmContext& vm, const ScriptValue& value, int64_t& out);
ZunResult val_GetFloat(VmContext& vm, const ScriptValue& value, double& out);
ZunResult val_GetSymbol(VmContext& vm, const ScriptValue& value, Symbol& out);  // a string does not convert
ZunResult val_GetString(VmContext& vm, const ScriptValue& value, std::string_view& out);
ZunResult val_GetPoint(VmContext& vm, const ScriptValue& value, ScriptPoint& out);
ZunResult val_GetRect(VmContext& vm, const ScriptValue& value, ScriptRect& out);
ZunResult val_GetColor(VmContext& vm, const ScriptValue& value, ColorRecord& out);
ZunResult val_GetIndexColor(VmContext& vm, const ScriptValue& value, ColorRecord& out);  // from an integer
ZunResult val_GetPicture(VmContext& vm, const ScriptValue& value, Ref<MemHandle>& out);
ZunResult val_GetMedia(VmContext& vm, const ScriptValue& value, Ref<MemHandle>& out);
ZunResult val_ModToInstance(VmContext& vm, const ScriptValue& value, Ref<IZunMmPropertyAccess>& out);
ZunResult val_ModToModuleValue(VmContext& vm, const ScriptValue& value, Ref<IZunMmXValue>& out);

// Seconds since the start of 1970.
ZunResult val_DateToSeconds(VmContext& vm, const ScriptValue& value, int64_t& seconds);
ScriptValue val_DateFromSeconds(int64_t seconds);

// An argument, from 1, of a call to a module's method.
ZunResult val_CallArgInteger(VmContext& vm, const ZunMmCallInfo& call, size_t position, int64_t& out);
ZunResult val_CallArgPoint(VmContext& vm, const ZunMmCallInfo& call, size_t position, ScriptPoint& out);
ZunResult val_CallArgRect(VmContext& vm, const ZunMmCallInfo& call, size_t position, ScriptRect& out);

}  // namespace ruvi
