// Runs: a document's formatting over its byte offsets. A style run names an entry of the style table, a paragraph
// run an entry of the paragraph-format table; a run covers [its start, the next run's start). Every run array ends
// with a closing run that starts two bytes beyond the text and covers nothing.
#pragma once

#include <cstdint>

namespace ruvi {

inline constexpr int64_t kSteClosingRunGap = 2;
// A table index in a use-count move that names no old entry.
inline constexpr uint16_t kSteNoIndex = 0xFFFF;

class SteRun {
 public:
  SteRun() = default;
  SteRun(int64_t start, uint16_t index, int64_t paragraph = 0)
      : start_(start), runIndex(index), paragraphId(paragraph) {}

  int64_t start() const { return start_; }
  void setStart(int64_t start) { start_ = start; }
  bool operator==(const SteRun& other) const {
    return start() == other.start() && runIndex == other.runIndex && paragraphId == other.paragraphId;
  }

 private:
  int64_t start_ = 0;

 public:
  uint16_t runIndex = 0;
  // Paragraph runs made by a streamed insertion carry the view's id for the paragraph.
  int64_t paragraphId = 0;
};

// A byte range [start, end).
struct SteRange {
  int64_t start = 0;
  int64_t end = 0;

  int64_t length() const { return end - start; }
  bool empty() const { return end <= start; }
  bool operator==(const SteRange&) const = default;
};

}  // namespace ruvi
