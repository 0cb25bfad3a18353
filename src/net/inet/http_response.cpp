/*
 * Turns reply pieces, cut at any point, into listener calls: the status line, the headers in one
 * table, then blocks of body. `feed` gathers bytes in `line_` until a line is whole and hands it
 * to `takeLine`, which moves `state_` on to Body at the empty line. From there bytes bypass
 * `line_` and are counted against the length the head gave. `finish` judges from the same state
 * what the end of the connection means.
 */
#include "net/inet/http_response.h"

#include <algorithm>

#include "net/inet/url.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr int32_t kStatusOk = 200;
// This much of an unfinished first line is enough to tell a wrong answer from a lost connection.
constexpr size_t kTellingLength = 49;

std::string_view skipping(std::string_view text, std::string_view characters) {
  // When nothing else is left the search gives npos; the min turns that into the size, so `substr`
  // yields an empty view and does not throw.
  return text.substr(std::min(text.size(), text.find_first_not_of(characters)));
}

}  // namespace

std::optional<std::string> findHeader(std::span<const Header> headers, std::string_view name) {
  const auto found =
      std::ranges::find_if(headers, [&](auto& header) { return txt_EqualNoCaseAscii(header.name, name); });
  return found == headers.end() ? std::nullopt : std::optional(found->value);
}

int32_t statusCodeOf(std::string_view statusLine) {
  const size_t blank = statusLine.find(' ');
  const auto code = blank == statusLine.npos ? std::nullopt : leadingNumber(skipping(statusLine.substr(blank), " "));
  return code && *code <= INT32_MAX ? static_cast<int32_t>(*code) : 0;
}

ZunResult HttpResponseReader::feed(ByteSpan piece) {
  while (state_ != State::Body && !piece.empty()) {
    // Without a line end the whole piece is taken; with one at index 5, 6 bytes are. The loop's
    // test for an empty piece keeps `size() - 1` from wrapping.
    const size_t length = std::min(asText(piece).find('\n'), piece.size() - 1) + 1;
    line_ += asText(piece.first(length));
    piece = piece.subspan(length);
    if ((headSize_ += length) > kMaxHeadSize) return finish();
    if (!line_.ends_with('\n')) return kOk;
    line_.resize(line_.size() - (line_.ends_with("\r\n") ? 2 : 1));
    if (const ZunResult result = takeLine(std::exchange(line_, {})); result != kOk) return result;
  }
  if (contentLength_) {
    const int64_t left = std::max<int64_t>(*contentLength_ - bodyReceived_, 0);
    // With a length of 10 and 8 bytes received, a piece of 5 is cut to 2.
    piece = piece.first(static_cast<size_t>(std::min<int64_t>(std::ssize(piece), left)));
  }
  bodyReceived_ += std::ssize(piece);
  return piece.empty() ? kOk : listener_.onBody(piece);
}

// A body that ends before the length its head gave is not the reply: it fails here, where the length is known, so
// that whoever hears of the transfer's end hears that it failed.
ZunResult HttpResponseReader::finish() const {
  if (state_ == State::Body) return contentLength_ && bodyReceived_ < *contentLength_ ? kErrTransferIncomplete : kOk;
  // Here `line_` is still unfinished: one that breaks off after "HTTP/1.0 404" has 12 characters
  // and counts as a lost connection.
  const bool wrong = state_ == State::StatusLine && line_.size() >= kTellingLength && statusCodeOf(line_) != kStatusOk;
  return wrong ? kErrBadStatus : kErrConnectionLost;
}

ZunResult HttpResponseReader::takeLine(std::string_view line) {
  if (state_ == State::StatusLine) {
    listener_.onStatusLine(line);
    state_ = State::Headers;
    return statusCodeOf(line) == kStatusOk ? kOk : kErrBadStatus;
  }
  if (!line.empty()) {
    addHeader(line);
    return kOk;
  }
  state_ = State::Body;
  return listener_.onHeaders(std::move(headers_), contentLength_);
}

void HttpResponseReader::addHeader(std::string_view line) {
  const auto cut = [](std::string_view text) { return std::string(text.substr(0, kMaxHeaderText)); };
  if (line[0] == ' ' || line[0] == '\t') {
    // A continuation of a dropped header must not join an earlier value, nor reach `back()` of an
    // empty table.
    if (!keptLast_) return;
    std::string& value = headers_.back().value;
    value.append(" ").append(skipping(line, " \t").substr(0, kMaxHeaderText));
    value.resize(std::min(value.size(), kMaxHeaderText));
    return;
  }
  const size_t colon = line.find(':');
  const bool named = colon != 0 && colon != line.npos;
  if (!named) {
    keptLast_ = false;
    return;
  }
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = skipping(line.substr(colon), ": \t");
  if (!lengthSeen_ && txt_EqualNoCaseAscii(name, "content-length")) {
    // Set even if the value holds no number, so a later duplicate cannot change the length.
    lengthSeen_ = true;
    contentLength_ = leadingNumber(value);
  }
  keptLast_ = headers_.size() < kMaxHeaders;
  if (keptLast_) headers_.push_back({cut(name), cut(value)});
}

}  // namespace ruvi
