// Scaling of the document units a style or a paragraph format holds, for a change of the drawing resolution.
// Every value goes through one scaler. Document units are points whatever the device, so here the scaler keeps
// each value as it is and a resolution change only lays the text out again.
#pragma once

#include <cstdint>

namespace ruvi {

struct SteDocument;
struct SteParagraphRecord;
struct SteStyleRecord;

// The indents and tab positions (about the device origin), the first two `paraValues3` words, the tab interval,
// the spacing before and after, the leading and the line spacings.
void ste_ScaleParagraph(SteDocument& document, SteParagraphRecord& format, int64_t numerator, int64_t denominator);
// `auxValue3` to `auxValue6`, and of an embedded object its widths, descent and pads (not its height).
void ste_ScaleStyle(SteDocument& document, SteStyleRecord& style, int64_t numerator, int64_t denominator);

}  // namespace ruvi
