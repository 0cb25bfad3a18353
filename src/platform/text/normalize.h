// Between the text of files, in any encoding and with any line ends, and our own: UTF-8 with carriage returns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/path_ref.h"

namespace ruvi {

enum class LineEnd : int32_t { Detect = 0, Cr = 1, CrLf = 2, Lf = 4 };
enum class TextEncoding : int32_t { Detect = 0, System = 1, Utf8 = 2, Utf16Little = 3, Utf16Big = 4 };

constexpr LineEnd txt_NativeLineEnding() { return LineEnd::Cr; }

// Neither may be Detect.
std::string txt_ConvertLineEnds(std::string_view text, LineEnd from, LineEnd to);

// Makes the text UTF-8 with the `target` line ends, and perhaps a byte-order mark. A `source` of Detect receives what
// was found. A failure leaves the text as it was.
bool txt_NormalizeText(std::string& text, LineEnd target, LineEnd& source, TextEncoding encoding = TextEncoding::Detect,
                       bool withMark = false);

// A path whose names are in the system encoding, as a slash-separated one in UTF-8.
PathRef txt_PathToUtf8(const PathRef& path);

}  // namespace ruvi
