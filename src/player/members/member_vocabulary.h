// A member's properties and methods by the names that scripts use.
#pragma once

#include "interfaces/member_refs.h"
#include "interfaces/script_value.h"
#include "platform/base/result.h"

namespace ruvi {

struct ZunMmCallInfo;

// Reads into `value` or writes from it. kErrNoSuchProperty leaves the name to the caller's other handlers.
ZunResult plr_AccessMemberProp(VmContext& vm, PlayerMemberRef id, bool isSet, Symbol name, ScriptValue& value);
// The methods of the member's type; the call's first argument is the receiver. kErrNoSuchMethod for any other. An
// argument of the wrong kind is handed back in `refused`, when given, for the error to name.
ZunResult plr_CallMemberMethod(VmContext& vm, MovieMemberRef ref, ZunMmCallInfo& call, ScriptValue* refused = nullptr);

// New lists, empty when the member has no cue points.
ScriptValue plr_CuePointNames(VmContext& vm, PlayerMemberRef id);
ScriptValue plr_CuePointTimes(VmContext& vm, PlayerMemberRef id);

}  // namespace ruvi
