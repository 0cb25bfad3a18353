// A hyperlink over a range of a document's text. A document keeps two lists of them, source links (text that leads
// somewhere) and target links (named places), each in order of start and closed by an end record whose start lies
// two beyond the text and moves with it; the end record is never a link.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ruvi {

struct SteDocument;
struct SteLinkRecord;

// Called when a link is clicked (verb 0) or removed (`kSteLinkRemoved`), with the link's id and text.
using SteLinkProc = void (*)(SteDocument& document, SteLinkRecord& link, int16_t verb, int64_t id,
                             const std::string& text);
inline constexpr int16_t kSteLinkRemoved = 3;

enum class SteLinkList : uint8_t { Sources = 0, Targets = 1 };
enum class SteLinkState : uint8_t { Normal = 0, Active = 1, Visited = 2 };

inline constexpr int64_t kSteLinkKindPlain = 0;
inline constexpr int64_t kSteLinkKindInDocument = -1;  // a source link whose text begins with '#'
inline constexpr int64_t kSteImportedTargetData = 1;
inline constexpr int64_t kSteImportedSourceData = 0x40000001;
// The end record starts this far beyond the end of the text.
inline constexpr int64_t kSteLinkEndBeyond = 2;

struct SteLinkRecord {
  int64_t start = 0;
  int64_t end = 0;   // exclusive
  std::string text;  // the URL or the name
  SteLinkProc procedure = nullptr;
  uint16_t currentStyle = 0;
  uint16_t normalStyle = 0;
  uint16_t activeStyle = 0;
  uint16_t visitedStyle = 0;
  int64_t id = 0;
  int64_t kind = kSteLinkKindPlain;
  int64_t data = 0;
  int64_t userValue = 0;

  bool contains(int64_t offset) const { return offset >= start && offset < end; }
  // The style entries the link shows through. No run names them, so the link holds them as runs hold theirs.
  std::array<uint16_t*, 4> styles() { return {&currentStyle, &normalStyle, &activeStyle, &visitedStyle}; }
  bool showsStyle(size_t index) const {
    return currentStyle == index || normalStyle == index || activeStyle == index || visitedStyle == index;
  }
};

}  // namespace ruvi
