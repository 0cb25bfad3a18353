// Small helpers of the filters: telling rich text and hypertext by their first bytes, and document units, which
// are points.
#pragma once

#include <cstdint>

#include "styledtext/formats/file_proc.h"

namespace ruvi {

struct SteDocument;

// 0 when the source at `position` begins with an opening brace, a backslash and "rtf", else 769.
int16_t ste_IsRtfSource(int64_t position, SteFileProc& proc);
// 0 when the first 1024 bytes look like hypertext: a "<" followed by "!--", or by a ">" at least two bytes in.
int16_t ste_IsHtmlSource(int64_t position, SteFileProc& proc);

constexpr int64_t ste_PointsToUnits(const SteDocument&, int64_t value) { return value; }
constexpr int64_t ste_UnitsToPoints(const SteDocument&, int64_t value) { return value; }

}  // namespace ruvi
