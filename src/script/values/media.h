// The opaque values that carry a member's media or a picture from one member to another.
#pragma once

#include "interfaces/script_value.h"
#include "platform/base/mem_handle.h"

namespace ruvi {

// The handle holds the media data alone, starting with its media header.
ScriptValue val_MakeMediaObject(Ref<MemHandle> data);
ScriptValue val_NewPictureObject(Ref<MemHandle> picture);

// Null for any other kind of value.
MemHandle* val_ToMediaObject(const ScriptValue& value);
MemHandle* val_ToPictureHandle(const ScriptValue& value);

}  // namespace ruvi
