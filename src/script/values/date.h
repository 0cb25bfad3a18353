// Date values: a calendar day with a time of day. Arithmetic and comparison look only at the day.
#pragma once

#include <optional>

#include "interfaces/script_value.h"

namespace ruvi {

struct DateRecord {
  int64_t day = 0;      // since 1970-01-01
  int64_t seconds = 0;  // within the day
};

ScriptValue val_NewDateObject(DateRecord date);
// Empty for any other kind of value.
std::optional<DateRecord> val_ToDateRecord(const ScriptValue& value);

// The `systemDate` built-in, and `date` with arguments.
ScriptValue bi_DateFromArgs(ScriptCall& call);

}  // namespace ruvi
