#include "styledtext/native/system_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text/encoding.h"
#include "platform/text/text.h"
#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/links/links.h"
#include "styledtext/selection/selection.h"

namespace ruvi {
namespace {

// A style run of the text as read: where it was, and whether its bytes are in the system set.
struct RunPiece {
  int64_t start = 0;
  int64_t end = 0;
  bool system = false;
};

std::vector<RunPiece> runPieces(const SteDocument& document, const std::string& text) {
  std::vector<RunPiece> pieces;
  const auto length = static_cast<int64_t>(text.size());
  const SteRunList& runs = document.styleRuns;
  for (size_t i = 0; i < runs.size(); ++i) {
    const int64_t start = std::clamp<int64_t>(runs[i].start(), 0, length);
    const int64_t end = i + 1 < runs.size() ? std::clamp<int64_t>(runs[i + 1].start(), start, length) : length;
    if (end <= start) continue;
    const std::string_view bytes =
        std::string_view(text).substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    pieces.push_back({start, end, !txt_IsValidUtf8(bytes)});
  }
  return pieces;
}

// Where an offset of the text as read lies once the system runs are UTF-8.
int64_t convertedOffset(const std::string& text, const std::vector<RunPiece>& pieces, int64_t offset) {
  int64_t growth = 0;
  for (const RunPiece& piece : pieces) {
    if (offset < piece.start) break;
    if (!piece.system) continue;
    const int64_t upTo = std::min(offset, piece.end);
    const std::string_view bytes =
        std::string_view(text).substr(static_cast<size_t>(piece.start), static_cast<size_t>(upTo - piece.start));
    growth += static_cast<int64_t>(txt_SystemToUtf8(bytes).size()) - static_cast<int64_t>(bytes.size());
  }
  return offset + growth;
}

// All entries but the list's end record, which the replacements keep beyond the text.
std::vector<SteLinkRecord> convertedLinks(const std::vector<SteLinkRecord>& links, const std::string& text,
                                          const std::vector<RunPiece>& pieces) {
  std::vector<SteLinkRecord> converted(links.begin(), links.empty() ? links.end() : links.end() - 1);
  for (SteLinkRecord& link : converted) {
    if (!txt_IsValidUtf8(link.text)) link.text = txt_SystemToUtf8(link.text);
    if (link.start != 0) link.start = convertedOffset(text, pieces, link.start);
    if (link.end != 0) link.end = convertedOffset(text, pieces, link.end);
  }
  return converted;
}

}  // namespace

void ste_ConvertSystemText(SteDocument& document, int16_t drawMode) {
  std::string text;
  for (SteTextBlock& block : document.textBlocks) {
    ste_LoadBlockText(document, block);
    text += block.text;
  }
  const std::vector<RunPiece> pieces = runPieces(document, text);
  // The link lists are converted from the offsets as read; the replacements below must not move them again.
  std::vector<SteLinkRecord> sources = convertedLinks(ste_LinkList(document, SteLinkList::Sources), text, pieces);
  std::vector<SteLinkRecord> targets = convertedLinks(ste_LinkList(document, SteLinkList::Targets), text, pieces);
  // From the last run back, so that the runs not yet done keep their offsets.
  for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
    if (!piece->system) continue;
    const std::string utf8 = txt_SystemToUtf8(std::string_view(text).substr(
        static_cast<size_t>(piece->start), static_cast<size_t>(piece->end - piece->start)));
    if (utf8.empty()) continue;
    ste_SetSelection(document, piece->start, piece->end, 0, drawMode);
    ste_InsertText(document, utf8.data(), static_cast<int64_t>(utf8.size()), -1, kInsertRaw, 0, drawMode);
  }
  for (auto [list, converted] :
       {std::pair{SteLinkList::Sources, &sources}, std::pair{SteLinkList::Targets, &targets}}) {
    std::vector<SteLinkRecord>& live = ste_LinkList(document, list);
    if (!live.empty()) converted->push_back(live.back());
    live = std::move(*converted);
  }
  ste_SetSelection(document, 0, 0, 0, drawMode);
}

}  // namespace ruvi
