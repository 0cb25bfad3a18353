/*
 * Opens a stream, moves its whole contents and closes it again even when the transfer failed. A
 * failed read leaves the caller's bytes empty, not half filled.
 */
#include "registry/streams/whole_stream.h"

#include <algorithm>

namespace ruvi {

namespace {

// The end that a stream claims may come from a file, so memory grows only as bytes arrive.
ZunResult readToEnd(IZunStream& stream, Bytes& bytes) {
  constexpr int64_t kStep = 1 << 20;
  int64_t left = 0;
  ZunResult result = stream.GetEnd(left);
  while (!failed(result) && left > 0) {
    // An end of 2.5 MiB is read as 1, 1 and 0.5 MiB; the last pass takes left below zero, which
    // ends the loop.
    const auto step = static_cast<size_t>(std::min(left, kStep));
    bytes.resize(bytes.size() + step);
    result = stream.Read(std::span(bytes).last(step), nullptr);
    left -= kStep;
  }
  return result;
}

// The work is an argument, so it has finished before Close runs; its error outranks one from
// closing.
ZunResult closeAfter(IZunStream& stream, ZunResult work) {
  const ZunResult closing = stream.Close();
  return failed(work) ? work : closing;
}

}  // namespace

ZunResult readWholeStream(IZunStream& stream, Bytes& bytes) {
  bytes.clear();
  ZunResult result = stream.Open(StreamMode::Read, StreamSettings::Random);
  if (!failed(result)) result = closeAfter(stream, readToEnd(stream, bytes));
  if (failed(result)) bytes.clear();
  return result;
}

ZunResult writeWholeStream(IZunStream& stream, ByteSpan bytes) {
  const ZunResult result = stream.Open(StreamMode::Write, StreamSettings::Random);
  return failed(result) ? result : closeAfter(stream, bytes.empty() ? kOk : stream.Write(bytes, nullptr));
}

}  // namespace ruvi
