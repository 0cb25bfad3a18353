// Imports bytes into a new styled-text document with one of the filters and checks that what comes out is a valid
// document: blocks that follow one another and hold valid UTF-8, runs and links within the text and its tables.
#pragma once

#include <string_view>

namespace ruvi {

enum class StyledTextFormat { PlainText, Rtf, Html, Native };

// Aborts when the document is not valid; then exports it again in the same format.
void checkStyledTextImport(StyledTextFormat format, std::string_view bytes);

}  // namespace ruvi
