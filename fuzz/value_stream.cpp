// Any bytes give a value or a clean failure, and a value that was read can be printed, copied and written.
#include <cstdlib>

#include "platform/streams/buf_stream.h"
#include "script/collections/list.h"
#include "script/collector/collector.h"
#include "script/core/conversions.h"
#include "script/streams/value_reader.h"
#include "script/streams/value_writer.h"
#include "support/script_runner.h"

using namespace ruvi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScriptRunner runner;
  zvq_ClearError(runner.vm());
  collectGarbage(runner.vm().globals);
  const auto input = strm_NewMemory(Bytes(data, data + size));
  ValueReader reader(runner.vm(), *input);
  const auto value = vs_ReadValue(reader);
  if (!value) return 0;

  const auto output = strm_NewMemory();
  ValueStreamContext writer(runner.vm(), *output);
  if (val_WriteToStream(writer, *value)) {
    output->seek(0);
    ValueReader again(runner.vm(), *output);
    if (!vs_ReadValue(again)) std::abort();
  }
  // Shared parts are spelled out each time they occur, so a long input can stand for an enormous value.
  constexpr size_t kLongestExpanded = 96;
  if (size <= kLongestExpanded) val_LiteralText(runner.vm(), duplicateIfCollection(runner.vm(), *value));
  return 0;
}
