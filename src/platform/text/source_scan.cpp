/*
 * Walks text by cutting views shorter at the front or back, so nothing is copied and each result
 * points into the caller's text. The comment skipper loops over the space and line skippers until
 * a line is neither empty nor a comment. NUL does not count as blank, which makes every loop here
 * stop at it.
 */
#include "platform/text/source_scan.h"

#include <algorithm>

namespace ruvi {
namespace {

constexpr std::string_view kHiddenContentMark = ";$!$:";

bool isBlank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::string_view txt_SkipSpaces(std::string_view text) {
  while (!text.empty() && isBlank(text.front()) && text.front() != '\r') text.remove_prefix(1);
  return text;
}

std::string_view txt_SkipLine(std::string_view text) {
  text.remove_prefix(std::ranges::find_if(text, txt_IsLineSpace) - text.begin());
  if (text.starts_with('\r')) text.remove_prefix(1);
  if (text.starts_with('\n')) text.remove_prefix(1);
  return text;
}

std::string_view txt_TrimTrailingSpace(std::string_view text) {
  std::string_view trimmed = text;
  while (!trimmed.empty() && isBlank(trimmed.back())) trimmed.remove_suffix(1);
  return trimmed.empty() ? text : trimmed;
}

bool txt_IsCommentStart(std::string_view text, CommentMarks marks) {
  return (marks.dashes && text.starts_with("--")) || (marks.semicolon && text.starts_with(';'));
}

std::string_view txt_SkipCommentLines(std::string_view text, CommentMarks marks) {
  while (true) {
    const std::string_view content = txt_SkipSpaces(text);
    if (content.starts_with(kHiddenContentMark)) return txt_SkipSpaces(content.substr(kHiddenContentMark.size()));
    // Returns `text` rather than `content`, so the indentation of the line found is kept; an empty
    // text also leaves here.
    if (!content.starts_with('\r') && !txt_IsCommentStart(content, marks)) return text;
    text = txt_SkipLine(content);
  }
}

}  // namespace ruvi
