/*
 * Brings text of a given or detected encoding to UTF-8 with one kind of line end. Decoding comes
 * first, so that line ends are found in UTF-8 and not among the bytes of UTF-16 units. A separate
 * function converts the names in a path from the system encoding.
 */
#include "platform/text/normalize.h"

#include "platform/text/encoding.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

struct MarkRow {
  std::string_view mark;
  TextEncoding encoding;
};
constexpr MarkRow kMarks[] = {
    {"\xFE\xFF", TextEncoding::Utf16Big},
    {"\xFF\xFE", TextEncoding::Utf16Little},
    {kUtf8Mark, TextEncoding::Utf8},
};

// Takes a byte-order mark off the text.
TextEncoding detectEncoding(std::string_view& text) {
  for (const MarkRow& row : kMarks) {
    if (!text.starts_with(row.mark)) continue;
    text.remove_prefix(row.mark.size());
    return row.encoding;
  }
  // Without a mark, validity decides; plain ASCII therefore counts as UTF-8.
  return txt_IsValidUtf8(text) ? TextEncoding::Utf8 : TextEncoding::System;
}

std::optional<std::string> toUtf8(std::string_view text, TextEncoding encoding) {
  if (encoding == TextEncoding::Detect) encoding = detectEncoding(text);
  switch (encoding) {
    case TextEncoding::System: return txt_SystemToUtf8(text);
    case TextEncoding::Utf8: return std::string(text);
    case TextEncoding::Utf16Little: return txt_ToUtf8(text, kCodePageUtf16Little);
    case TextEncoding::Utf16Big: return txt_ToUtf8(text, kCodePageUtf16Big);
    default: return std::nullopt;
  }
}

// The first line end speaks for the whole text; text with none counts as Cr.
LineEnd detectLineEnd(std::string_view text) {
  const size_t first = text.find_first_of("\r\n");
  if (first == text.npos) return LineEnd::Cr;
  return text[first] == '\n' ? LineEnd::Lf : text.substr(first).starts_with("\r\n") ? LineEnd::CrLf : LineEnd::Cr;
}

bool isLineEnd(LineEnd kind) { return kind == LineEnd::Cr || kind == LineEnd::CrLf || kind == LineEnd::Lf; }

}  // namespace

std::string txt_ConvertLineEnds(std::string_view text, LineEnd from, LineEnd to) {
  // Equal kinds copy the text as it is, stray line ends of other kinds included.
  if (from == to) return std::string(text);
  const std::string_view ending = to == LineEnd::Cr ? "\r" : to == LineEnd::Lf ? "\n" : "\r\n";
  std::string converted;
  converted.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    // A line feed is ordinary text when the source is Cr. A carriage return is ordinary text only
    // when the source is Lf and the target is not Cr. With a CrLf source, lone characters of
    // either sort also end a line, so "a\r\nb\n" becomes "a\nb\n" for Lf.
    const bool endsLine =
        text[at] == '\r' ? from != LineEnd::Lf || to == LineEnd::Cr : text[at] == '\n' && from != LineEnd::Cr;
    if (!endsLine) {
      converted += text[at];
      continue;
    }
    converted += ending;
    // Steps over the second half of a pair, which would otherwise be written as another line end.
    if (from != LineEnd::Cr && text.substr(at).starts_with("\r\n")) ++at;
  }
  return converted;
}

// On failure the text stays as it was, because it is overwritten only after all checks. A source
// of Detect is replaced by the kind found, which tells the caller what the text used.
bool txt_NormalizeText(std::string& text, LineEnd target, LineEnd& source, TextEncoding encoding, bool withMark) {
  const std::optional<std::string> utf8 = toUtf8(text, encoding);
  if (!utf8 || !isLineEnd(target)) return false;
  if (source == LineEnd::Detect) source = detectLineEnd(*utf8);
  if (!isLineEnd(source)) return false;
  text = withMark ? kUtf8Mark : "";
  text += txt_ConvertLineEnds(*utf8, source, target);
  return true;
}

PathRef txt_PathToUtf8(const PathRef& path) {
  PathRef converted = path;
  if (!path.isUrl()) converted.style = PathStyle::Slash;
  // Converts each component by itself, in a copy, so the caller's path is unchanged.
  for (std::string& name : converted.components) name = txt_SystemToUtf8(name);
  return converted;
}

}  // namespace ruvi
