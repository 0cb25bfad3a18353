// A small view for styled-text tests: every character is `pitch` wide and every line `lineHeight` high; a line
// ends after a paragraph character or when it holds `columns` characters. It lays the document out again on every
// question, so it always answers for the text as it is.
#pragma once

#include <cstdint>
#include <vector>

#include "styledtext/document/document.h"
#include "styledtext/view/text_view.h"

namespace ruvi {

class FixedPitchView : public SteTextView {
 public:
  struct Line {
    int64_t first = 0;    // character indices
    int64_t end = 0;      // after the line's last character, its paragraph character included
    bool breaks = false;  // the line ends with a paragraph character
  };
  // What the engine drew itself: lines with their width, colour and pattern, and marks.
  struct Segment {
    StePoint from, to;
    int64_t width, color, pattern;
    bool operator==(const Segment&) const = default;
  };
  struct Mark {
    SteMark kind;
    SteRect rect;
    bool operator==(const Mark&) const = default;
  };
  struct Notice {
    int64_t block;
    SteParagraphNotice kind;
    bool operator==(const Notice&) const = default;
  };

  FixedPitchView(SteDocument& document, int64_t columns, int64_t pitch = 10, int64_t lineHeight = 20);
  ~FixedPitchView() override;

  std::vector<Line> lines() const;

  int64_t hitTest(StePoint point, bool includesScroll) override;
  int64_t charRect(int64_t index, bool noScroll, int64_t value, SteRect& rect) override;
  int64_t lineOf(int64_t index, bool noScroll) override;
  void lineRect(int64_t line, bool noScroll, SteRect& rect) override;
  void lineBounds(int64_t line, int64_t& first, int64_t& end) override;
  void charBounds(int64_t index, int64_t& start, int64_t& end) override;
  int64_t lineFrom(int64_t line, int64_t h, bool noScroll, int direction) override;
  int64_t lineCount() override;
  bool linksVisible() override { return true; }
  void requestRedraw(int kind, bool) override { redraws.push_back(kind); }
  bool wantsParagraphNotices() const override { return followsBlocks; }
  void paragraphChanged(int64_t blockIndex, SteParagraphNotice kind) override { notices.push_back({blockIndex, kind}); }
  void textRemoved(int64_t offset) override { removedAt.push_back(offset); }
  void stylesChanged() override { ++styleChanges; }
  bool wantsDecorations() override { return true; }
  bool fontAvailable(SteFontRecord&, bool) override { return false; }
  void drawSegment(StePoint from, StePoint to, int64_t width, int64_t color, int64_t pattern) override {
    segments.push_back({from, to, width, color, pattern});
  }
  void drawMark(SteMark kind, const SteRect& rect) override { marks.push_back({kind, rect}); }

  bool followsBlocks = true;
  std::vector<Notice> notices;
  std::vector<int> redraws;
  std::vector<int64_t> removedAt;
  int styleChanges = 0;
  std::vector<Segment> segments;
  std::vector<Mark> marks;
  // How often the line count was asked for: each asking lays the whole text out, as a real view's may.
  int64_t lineCountQueries = 0;

 private:
  StePoint origin() const;

  SteDocument& document_;
  int64_t columns_;
  int64_t pitch_;
  int64_t lineHeight_;
};

}  // namespace ruvi
