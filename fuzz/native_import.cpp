// Arbitrary bytes read as a native styled-text document, which must leave a valid document that exports again.
#include "support/styled_text_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ruvi::checkStyledTextImport(ruvi::StyledTextFormat::Native, {reinterpret_cast<const char*>(data), size});
  return 0;
}
