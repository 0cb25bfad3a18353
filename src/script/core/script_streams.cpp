// The records of scripts and instances in a value stream.
#include <algorithm>
#include "script/core/script_instance.h"

#include "script/streams/value_writer.h"
#include "script/upcalls.h"

namespace ruvi {

StreamOutcome ScriptBlock::writeToStream(ValueStreamContext& writer) {
  const ScriptLocation location = win_LocateScriptInMovies(writer.vm, *this);
  // The order of the four values is the layout of the record, and the header carries their number.
  // The third is written as an empty string.
  const ScriptValue values[] = {precedence, location.memberName, "", location.moviePath};
  const bool written =
      writer.writeObjectHeader(*this, StreamObjectType::Script, std::size(values)) &&
      std::ranges::all_of(values, [&](const ScriptValue& value) { return val_WriteToStream(writer, value); });
  return written ? StreamOutcome::Written : StreamOutcome::Failed;
}

StreamOutcome ScriptInstance::writeToStream(ValueStreamContext& writer) {
  // The globals have no script to name, so they cannot be written.
  if (!script_) return StreamOutcome::NoForm;
  const auto writeProperty = [&](const SymbolTable::Entry& entry) {
    return val_WriteToStream(writer, entry.symbol) && val_WriteToStream(writer, entry.value);
  };
  // Each property takes two values, its symbol and then its value, so three properties announce
  // six. Writing stops at the first failure.
  const bool written = writer.writeInstanceHeader(*this, script_, 2 * properties.size()) &&
                       std::ranges::all_of(properties, writeProperty);
  return written ? StreamOutcome::Written : StreamOutcome::Failed;
}

}  // namespace ruvi
