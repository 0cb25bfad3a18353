// Hyperlinks and link targets of the text engine object.
#include <algorithm>

#include "styledtext/blocks/block_table.h"
#include "styledtext/layout/invalidation.h"
#include "styledtext/links/links.h"
#include "styledtext/records/font_record.h"
#include "styledtext/records/named_style.h"
#include "styledtext/scrolling/scrolling.h"
#include "styledtext/selection/selection.h"
#include "styledtext/styles/font_info.h"
#include "styledtext/styles/named_styles.h"
#include "styledtext/styles/paragraph_format.h"
#include "styledtext/styles/style_info.h"
#include "styledtext/tabs/tab_sets.h"
#include "styledtext/view/layout_bridge.h"
#include "text/engine/zun_text.h"

namespace ruvi {
namespace {

// A link list ends with a record beyond the text, which is no link.
int64_t linkCount(const SteDocument& document, const std::vector<SteLinkRecord>& links) {
  // The comparison includes the end of the text: with 10 bytes, a target at offset 10 counts and a
  // record starting at 11 doesn't.
  return std::count_if(links.begin(), links.end(),
                       [&](const SteLinkRecord& link) { return link.start <= document.textLength; });
}

// The document's first hyperlink; the list ends with a record that is none.
const SteLinkRecord* firstLink(const SteDocument& document) {
  // A size of 1 means that the ending record stands alone, so there is no link. The pointer leads
  // into the vector and must be fetched again after a call that changes the list.
  return document.linkSources.size() > 1 ? &document.linkSources.front() : nullptr;
}

// Makes the link's three styles show nothing: each becomes the first one without underline or colour. Any entry of
// the table may be one of them, the first as well: once no text uses the first style, the purge takes it out and
// the link styles move down.
void hideLinkStyles(SteDocument& document, const SteLinkRecord& link) {
  if (link.normalStyle >= document.styleTable.size()) return;
  // This has to be a copy, since the loop below overwrites the entry it was taken from.
  SteStyleRecord hidden = document.styleTable[link.normalStyle];
  hidden.attributes[kAttrUnderline] = 0;
  hidden.textColor.red = hidden.textColor.green = hidden.textColor.blue = 0;
  for (const uint16_t number : {link.normalStyle, link.activeStyle, link.visitedStyle}) {
    if (number < document.styleTable.size()) document.styleTable[number] = hidden;
  }
}

}  // namespace

// Hyperlinks and targets.

int64_t CZunTextHypertext::linkPosition(int64_t position) {
  // Turns a character position into the byte offset that the engine's link calls take. Positions
  // past the end are clamped to it; a negative one means the lower end of the selection, which is
  // already in bytes and needs no conversion. The caller must have checked the document.
  CZunText& t = self();
  if (position >= 0) return tmb_CharToByte(*t.document_, std::min(position, t.TextEnd()));
  int64_t start = 0, end = 0;
  ste_GetSelection(*t.document_, &start, &end);
  return std::min(start, end);
}

ZunResult CZunTextHypertext::SetHyperlinkCallback(IZunTextHyperlinkCallback* callback) {
  CZunText& t = self();
  // The engine is always given the same function, tmb_HyperlinkCallback, and never this pointer,
  // so changing the callback later only needs the stored member to change.
  t.hyperlinkCallback_ = callback;
  if (t.document_) ste_SetLinkCallbacks(*t.document_, &tmb_HyperlinkCallback, nullptr);
  return kOk;
}

ZunResult CZunTextHypertext::IsHyperlinkRange(const TextRange& byteRange) {
  CZunText& t = self();
  if (!t.document_) return 0;
  for (const SteLinkRecord& link : t.document_->linkSources) {
    if (link.start > t.document_->textLength) break;
    // Both ranges are half open. For a link from 5 to 9, the range 8 to 9 touches it and 9 to 12
    // doesn't.
    if (link.start < byteRange.end && byteRange.start < link.end) return 1;
    // An empty range at the very start of a link fails the overlap test, as 5 < 5 is false, so
    // contains decides for a caret.
    if (byteRange.start == byteRange.end && link.contains(byteRange.start)) return 1;
  }
  return 0;
}

ZunResult CZunTextHypertext::SetUseHypertextStyles(bool flag) {
  CZunText& t = self();
  if (flag == t.useHypertextStyles_) return kOk;
  // Stored before the document check, so the choice is kept while there is no document, and
  // hideLinkStylesWhenUnused and SetHyperlink can act on it later.
  t.useHypertextStyles_ = flag;
  if (!t.document_) return kOk;
  if (flag) {
    ste_SetSourceLinkColors(*t.document_, kSteSourceNormalColor, kSteSourceActiveColor, kSteSourceVisitedColor);
  } else if (const SteLinkRecord* link = firstLink(*t.document_)) {
    // Treating the first link is enough for links made by SetHyperlink, because they share its
    // styles.
    hideLinkStyles(*t.document_, *link);
  }
  ste_InvalidateRange(*t.document_, 0, t.document_->textLength);
  if (t.view_) t.view_->stylesChanged();
  return kOk;
}

// Repeats the hiding for a document whose link styles may show again; it does nothing while
// hypertext styles are in use.
void CZunTextHypertext::hideLinkStylesWhenUnused() {
  CZunText& t = self();
  if (t.useHypertextStyles_ || !t.document_) return;
  if (const SteLinkRecord* link = firstLink(*t.document_)) hideLinkStyles(*t.document_, *link);
}

ZunResult CZunTextHypertext::GetTargetCount(int64_t& count) {
  CZunText& t = self();
  count = t.document_ ? linkCount(*t.document_, t.document_->linkTargets) : 0;
  return kOk;
}

ZunResult CZunTextHypertext::GetTargetName(int64_t index, std::string& name) {
  CZunText& t = self();
  name.clear();
  // Checking against linkCount instead of the vector's size keeps the ending record out of reach.
  // Index 1 is element 0.
  if (!t.document_ || index < 1 || index > linkCount(*t.document_, t.document_->linkTargets)) return kErrOutOfRange;
  name = t.document_->linkTargets[static_cast<size_t>(index - 1)].text;
  return kOk;
}

// A missing name gives position -1 with kOk, so callers test the position and not the result. Of
// several targets with one name, the first in the list wins.
ZunResult CZunTextHypertext::FindTarget(std::string_view name, int64_t& position) {
  CZunText& t = self();
  position = -1;
  if (!t.document_) return kErrBadParam;
  for (const SteLinkRecord& target : t.document_->linkTargets) {
    if (target.text == name && target.start <= t.document_->textLength) {
      position = tmb_ByteToChar(*t.document_, target.start);
      break;
    }
  }
  return kOk;
}

ZunResult CZunTextHypertext::ScrollToTarget(std::string_view name) {
  CZunText& t = self();
  int64_t position = -1;
  t.FindTarget(name, position);
  // This also covers a missing document: FindTarget then leaves -1, and the dereferences below
  // aren't reached.
  if (position < 0) return kOk;
  t.EnsureView();
  ste_ScrollLinkIntoView(*t.document_, tmb_CharToByte(*t.document_, position));
  return kOk;
}

ZunResult CZunTextHypertext::AddTarget(int64_t position, std::string_view name) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  int64_t existing = -1;
  t.FindTarget(name, existing);
  // Names are kept unique by leaving an existing target where it is; a call with a new position
  // doesn't move it.
  if (existing >= 0) return kOk;
  const int64_t at = linkPosition(position);
  const SteRange range{at, at};
  ste_NewTargetLink(*t.document_, &range, name, nullptr, 1, 0, 0, t.drawMode_ != kTextDrawNone);
  return kOk;
}

ZunResult CZunTextHypertext::RemoveTarget(std::string_view name) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  for (const SteLinkRecord& target : t.document_->linkTargets) {
    if (target.text == name) {
      ste_RemoveTargetLink(*t.document_, target.start, t.drawMode_ != kTextDrawNone);
      // The loop must end here, since the removal changes the list being iterated.
      break;
    }
  }
  return kOk;
}

ZunResult CZunTextHypertext::GetHyperlinkCount(int64_t& count) {
  CZunText& t = self();
  count = t.document_ ? linkCount(*t.document_, t.document_->linkSources) : 0;
  return kOk;
}

ZunResult CZunTextHypertext::GetHyperlink(int64_t position, bool& found, std::string& linkText) {
  CZunText& t = self();
  found = false;
  linkText.clear();
  if (!t.document_) return kErrBadParam;
  const std::optional<SteLinkRecord> link =
      ste_GetLinkAt(*t.document_, SteLinkList::Sources, linkPosition(position), false);
  if (!link) return kOk;
  found = true;
  linkText = link->text;
  return kOk;
}

// Where there is no link, both ends are 0 and the result is still kOk. Found ends are converted
// back from bytes to characters.
ZunResult CZunTextHypertext::GetHyperlinkRange(int64_t position, int64_t& start, int64_t& end) {
  CZunText& t = self();
  start = end = 0;
  if (!t.document_) return kErrBadParam;
  const std::optional<SteLinkRecord> link =
      ste_GetLinkAt(*t.document_, SteLinkList::Sources, linkPosition(position), false);
  if (!link) return kOk;
  start = tmb_ByteToChar(*t.document_, link->start);
  end = tmb_ByteToChar(*t.document_, link->end);
  return kOk;
}

// Links a range, or unlinks it when the link text is empty. Without a converted range the
// selection is used, and the ends are put in order because the tests below rely on start not
// exceeding end.
ZunResult CZunTextHypertext::SetHyperlink(const TextRange* range, std::string_view linkText) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  const SteRange* bytes = t.toBytes(range);
  SteRange target;
  if (bytes) {
    target = *bytes;
  } else {
    ste_GetSelection(*t.document_, &target.start, &target.end);
  }
  if (target.start > target.end) std::swap(target.start, target.end);
  if (linkText.empty() || target.start == target.end) {
    // Runs backwards so that a deletion shifts only entries already visited. For the target 4 to
    // 8, a link from 2 to 5 is deleted whole and one from 8 to 10 stays. An empty target deletes a
    // link only when it lies strictly inside it.
    for (size_t i = t.document_->linkSources.size(); i-- > 0;) {
      const SteLinkRecord& link = t.document_->linkSources[i];
      if (link.start < target.end && target.start < link.end) ste_DeleteLink(*t.document_, SteLinkList::Sources, i);
    }
    return kOk;
  }
  // A new link joins the links it overlaps into one over all of them.
  // A new link takes the styles of the first one, so that every link of a text looks alike.
  const SteLinkRecord* first = firstLink(*t.document_);
  const uint16_t normal = first ? first->normalStyle : 0;
  // The styles are copied out before the new link changes the list and makes `first` stale. Active
  // goes in the low 16 bits and visited in the high ones: 5 and 6 pack to 393221.
  const uint32_t activeAndVisited = first ? uint32_t{first->activeStyle} | uint32_t{first->visitedStyle} << 16 : 0;
  const bool hadLink = first != nullptr;
  ste_NewSourceLink(*t.document_, &target, linkText, std::nullopt, &tmb_HyperlinkCallback, 1, 0, normal,
                    activeAndVisited, t.drawMode_ != kTextDrawNone);
  // Needed for the first link only; later ones take over styles that were hidden then. The link is
  // looked up anew because the list has changed.
  if (!hadLink && !t.useHypertextStyles_) {
    if (const SteLinkRecord* link = firstLink(*t.document_)) hideLinkStyles(*t.document_, *link);
  }
  return kOk;
}

ZunResult CZunTextHypertext::RemoveHyperlink(int64_t position) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  ste_RemoveSourceLink(*t.document_, linkPosition(position), t.drawMode_ != kTextDrawNone);
  return kOk;
}

ZunResult CZunTextHypertext::GetHyperlinkState(int64_t position, int32_t& state) {
  CZunText& t = self();
  state = 0;
  if (!t.document_) return kErrBadParam;
  const std::optional<SteLinkRecord> link =
      ste_GetLinkAt(*t.document_, SteLinkList::Sources, linkPosition(position), false);
  if (!link) return kOk;
  state = link->currentStyle == link->activeStyle ? 1 : link->currentStyle == link->visitedStyle ? 2 : 0;
  // Corrects the line above when the active style is the same entry as the normal one: with 4 for
  // normal, active and current, the first test gives 1, although nothing tells the states apart,
  // and the answer becomes 0.
  if (link->activeStyle == link->normalStyle && link->currentStyle == link->normalStyle) state = 0;
  return kOk;
}

ZunResult CZunTextHypertext::SetHyperlinkState(int64_t position, int32_t state) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  // Any value other than 1 or 2 sets the normal state.
  const SteLinkState value = state == 1   ? SteLinkState::Active
                             : state == 2 ? SteLinkState::Visited
                                          : SteLinkState::Normal;
  ste_SetSourceLinkState(*t.document_, linkPosition(position), value, t.drawMode_ != kTextDrawNone);
  return kOk;
}

}  // namespace ruvi
