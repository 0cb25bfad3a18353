// Native documents written before the text was kept as UTF-8 hold it in the system character set. After such a
// document is read, its text is converted style run by style run, so that every run, paragraph and link keeps
// the characters it held.
#pragma once

#include <cstdint>

namespace ruvi {

struct SteDocument;

// The first native version whose text is UTF-8.
inline constexpr int64_t kSteFirstUtf8Version = 0x40002;

void ste_ConvertSystemText(SteDocument& document, int16_t drawMode);

}  // namespace ruvi
