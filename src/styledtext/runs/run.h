// Runs: a document's formatting over its byte offsets. A style run names an entry of the style table, a paragraph
// run an entry of the paragraph-format table; a run covers [its start, the next run's start). Every run array ends
// with a closing run that starts two bytes beyond the text and covers nothing.
#pragma once

#include <cstdint>

namespace ruvi {

inline constexpr int64_t kSteClosingRunGap = 2;
// A table index in a use-count move that names no old entry.
inline constexpr uint16_t kSteNoIndex = 0xFFFF;

// A run's start is its own value plus the shift of the chunk of the run list that holds it, if any. A copy is a run
// of its own with the start it had; assigning to a run keeps the chunk of the place assigned to, so that its start
// is the one assigned.
class SteRun {
 public:
  SteRun() = default;
  SteRun(int64_t start, uint16_t index, int64_t paragraph = 0)
      : start_(start), runIndex(index), paragraphId(paragraph) {}
  SteRun(const SteRun& other) : start_(other.start()), runIndex(other.runIndex), paragraphId(other.paragraphId) {}
  SteRun(SteRun&& other) noexcept = default;
  SteRun& operator=(const SteRun& other) {
    start_ = shift_ == other.shift_ ? other.start_ : other.start() - shift();
    runIndex = other.runIndex;
    paragraphId = other.paragraphId;
    return *this;
  }
  SteRun& operator=(SteRun&& other) noexcept { return *this = static_cast<const SteRun&>(other); }
  ~SteRun() = default;

  int64_t start() const { return start_ + shift(); }
  void setStart(int64_t start) { start_ = start - shift(); }
  // Moves the run into a chunk's shift, or out of any with none, keeping its start.
  void joinShift(const int64_t* shift) {
    const int64_t at = start();
    shift_ = shift;
    setStart(at);
  }
  bool operator==(const SteRun& other) const {
    return start() == other.start() && runIndex == other.runIndex && paragraphId == other.paragraphId;
  }

 private:
  friend class SteRunList;
  int64_t shift() const { return shift_ ? *shift_ : 0; }

  const int64_t* shift_ = nullptr;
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
