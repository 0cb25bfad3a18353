/*
 * Turns script text into what a server is sent, and a reply's bytes into what a script reads.
 * Outgoing text has its line ends converted first and is then percent-encoded, or it goes
 * unencoded into the parts of a multipart body. Incoming bytes are decoded by their byte-order
 * mark, cut at the first zero and given CR line ends, in that order.
 */
#include "net/netormel/net_text.h"

#include <fmt/format.h>

#include "platform/text/encoding.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr std::pair<std::string_view, std::string_view> kLineEnds[] = {{"Mac", "\r"}, {"Win", "\r\n"}, {"Unix", "\n"}};

constexpr std::pair<std::string_view, CodePage> kByteOrderMarks[] = {
    {"\xEF\xBB\xBF", kCodePageUtf8}, {"\xFF\xFE", kCodePageUtf16Little}, {"\xFE\xFF", kCodePageUtf16Big}};

// The characters that net_EncodeText leaves alone. A plus sign is not among them, so it goes out
// as %2b and cannot be confused with an encoded space.
bool isKept(char c) {
  const char lower = txt_ToLowerAscii(c);
  return (lower >= 'a' && lower <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("$-_.!*'(),").find(c) != std::string_view::npos;
}

// As browsers do it, so that a name can end neither its quotes nor its line.
std::string escapedPartName(std::string_view name) {
  std::string escaped;
  for (const char c : name) {
    escaped += c == '"' || c == '\r' || c == '\n' ? fmt::format("%{:02X}", static_cast<uint8_t>(c)) : std::string(1, c);
  }
  return escaped;
}

std::string decoded(std::string bytes) {
  for (const auto& [mark, codePage] : kByteOrderMarks) {
    if (!bytes.starts_with(mark)) continue;
    if (codePage != kCodePageUtf8)
      return txt_ToUtf8(std::string_view(bytes).substr(mark.size()), codePage).value_or("");
    bytes.erase(0, mark.size());
    break;
  }
  return txt_IsValidUtf8(bytes) ? std::move(bytes) : txt_RepairUtf8(bytes);
}

// Each CR LF, LF CR and lone LF becomes one CR.
void net_NormalizeLineEnds(std::string& text) {
  size_t length = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // For the last character, text[i + 1] is the string's terminating zero, so neither pair
    // matches there.
    if ((c == '\r' && text[i + 1] == '\n') || (c == '\n' && text[i + 1] == '\r')) ++i;
    // `length` never passes `i`, so the text is rewritten in place without overwriting characters
    // still to be read.
    text[length++] = c == '\n' ? '\r' : c;
  }
  text.resize(length);
}

}  // namespace

std::optional<std::string_view> lineEndOf(std::string_view serverOs) {
  for (const auto& [name, lineEnd] : kLineEnds) {
    if (txt_EqualNoCaseAscii(name, serverOs)) return lineEnd;
  }
  return std::nullopt;
}

std::string withLineEnds(std::string_view text, std::string_view lineEnd) {
  std::string converted;
  for (size_t i = 0; i < text.size(); ++i) {
    // Steps onto the LF of a pair, so that the pair yields one line end and not two.
    if (text.substr(i).starts_with("\r\n")) ++i;
    converted += text[i] == '\r' || text[i] == '\n' ? lineEnd : text.substr(i, 1);
  }
  return converted;
}

std::string net_EncodeText(std::string_view text, std::string_view lineEnd) {
  std::string encoded;
  // The line ends are converted before encoding, so they are escaped too: "a b", a line feed and a
  // Windows line end give "a+b%0d%0a".
  for (const char c : withLineEnds(text, lineEnd)) {
    if (isKept(c) || c == ' ') {
      encoded += c == ' ' ? '+' : c;
    } else {
      encoded += fmt::format("%{:02x}", static_cast<uint8_t>(c));
    }
  }
  return encoded;
}

PostBody multipartBody(const std::vector<FormPart>& parts) {
  // A new id for each body, so that the boundary is not expected to occur in the data, which is
  // not searched for it.
  const std::string boundary = "----" + uid_New().toString();
  std::string body;
  for (const FormPart& part : parts) {
    body +=
        fmt::format("--{}\r\nContent-Disposition: form-data; name=\"{}\"\r\n", boundary, escapedPartName(part.name));
    if (part.binary) body += "Content-Type: application/octet-stream\r\n";
    body.append("\r\n").append(part.data).append("\r\n");
  }
  body += fmt::format("--{}--\r\n", boundary);
  return {toBytes(body), "multipart/form-data; boundary=" + boundary};
}

std::string receivedText(std::string bytes) {
  // Decoding has to come before the cut: in UTF-16 a plain letter such as "A" has a zero byte of
  // its own.
  std::string text = decoded(std::move(bytes));
  // Without a zero, find answers npos and the minimum keeps the whole text.
  text.resize(std::min(text.size(), text.find('\0')));
  net_NormalizeLineEnds(text);
  return text;
}

}  // namespace ruvi
