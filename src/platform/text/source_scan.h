// Helpers that walk line-oriented text: settings, start-up scripts and font substitution tables.
// Each takes the text that is left and returns what is left afterwards. A NUL ends the text as its end does.
#pragma once

#include <string_view>

namespace ruvi {

// Which marks begin a comment line.
struct CommentMarks {
  bool dashes = false;
  bool semicolon = false;
};

// Skips white space, but not a carriage return.
std::string_view txt_SkipSpaces(std::string_view text);

// Skips to the start of the next line. CR, LF and CR LF each end a line.
std::string_view txt_SkipLine(std::string_view text);

constexpr bool txt_IsLineSpace(char c) { return c == '\0' || c == '\n' || c == '\r'; }

// Cuts white space and line ends off the end. A text that holds nothing else is left as it is.
std::string_view txt_TrimTrailingSpace(std::string_view text);

bool txt_IsCommentStart(std::string_view text, CommentMarks marks);

// Skips to the first line that is neither blank nor a comment. A line that begins with ";$!$:" is content which
// older readers take for a comment: the result starts after that mark.
std::string_view txt_SkipCommentLines(std::string_view text, CommentMarks marks);

}  // namespace ruvi
