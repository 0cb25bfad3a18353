// Reads an HTTP/1.0 response from pieces of any size. Only status 200 is accepted, so no redirect is followed.
#pragma once

#include <vector>

#include "interfaces/module/transfers.h"

namespace ruvi {

using HeaderTable = std::vector<Header>;

// The first of that name, whatever its case.
std::optional<std::string> findHeader(std::span<const Header> headers, std::string_view name);
// The number after the first blank; 0 when there is none.
int32_t statusCodeOf(std::string_view statusLine);

// Hears a response in order. A failure stops the exchange with that code.
class HttpListener {
 public:
  virtual void onStatusLine(std::string_view line) = 0;
  // The headers are those kept; the length is the body's as the first "Content-Length" of the whole head says it.
  virtual ZunResult onHeaders(HeaderTable headers, std::optional<int64_t> contentLength) = 0;
  virtual ZunResult onBody(ByteSpan block) = 0;

 protected:
  ~HttpListener() = default;
};

class HttpResponseReader {
 public:
  // Of the status line and the headers together.
  static constexpr size_t kMaxHeadSize = 256 * 1024;
  // The first headers are kept, each name and value cut to its first characters; the rest are read and dropped, so
  // that a head of many headers costs no more than its length.
  static constexpr size_t kMaxHeaders = 14;
  static constexpr size_t kMaxHeaderText = 99;

  explicit HttpResponseReader(HttpListener& listener) : listener_(listener) {}

  // Nothing more may be fed after a failure. A body ends at the length that the head gave: what follows is no part
  // of it.
  ZunResult feed(ByteSpan piece);
  // Whether the body has come to the length that the head gave, so that the reply is whole though the server keeps
  // the connection open.
  bool complete() const { return state_ == State::Body && contentLength_ && bodyReceived_ >= *contentLength_; }
  // The server has closed the connection: a reply whose body is shorter than its head said fails.
  ZunResult finish() const;

 private:
  enum class State { StatusLine, Headers, Body };

  ZunResult takeLine(std::string_view line);
  void addHeader(std::string_view line);

  HttpListener& listener_;
  State state_ = State::StatusLine;
  std::string line_;
  size_t headSize_ = 0;
  HeaderTable headers_;
  bool keptLast_ = false;  // whether a folded line continues a header that was kept
  bool lengthSeen_ = false;
  std::optional<int64_t> contentLength_;  // read from every header, kept or not, as framing depends on it
  int64_t bodyReceived_ = 0;
};

}  // namespace ruvi
