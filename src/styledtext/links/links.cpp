/*
 * Keeps a document's source and target links: creates, finds, restyles and removes them, moves
 * them with the text, and reads and writes them in the native format. Both lists are ordered
 * vectors closed by an end record, so searches stop one short of the size and a new link goes in
 * before that record. A link shows its state through currentStyle, an index into the style table
 * copied from its normal, active or visited style. Adding a link, removing one by position or
 * changing its state marks its range for layout first and then, if asked, requests a redraw.
 */
#include "styledtext/links/links.h"

#include <algorithm>

#include "styledtext/document/document.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/engine/globals.h"
#include "styledtext/layout/invalidation.h"
#include "styledtext/native/native_codec.h"
#include "styledtext/redisplay/redisplay.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/scrolling/scrolling.h"
#include "styledtext/selection/selection.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {
namespace {

constexpr uint16_t kDefaultStyle = 0;

// The end record fails this test because it starts beyond the text, and so does a link that starts
// exactly at the end of the text.
bool isLink(const SteDocument& document, const SteLinkRecord& link) { return link.start < document.textLength; }

// Only the letters a to z change; other bytes, such as those of accented letters in UTF-8, must
// match exactly even when case is ignored.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The lengths are compared first, so the loop can index both texts by the query's length. An empty
// query matches any link when `prefix` is set, and otherwise only a link with empty text.
bool textMatches(std::string_view linkText, const SteLinkQuery& query) {
  if (query.text.size() > linkText.size() || (!query.prefix && query.text.size() != linkText.size())) return false;
  for (size_t i = 0; i < query.text.size(); ++i) {
    const char a = query.text[i];
    const char b = linkText[i];
    if (a != b && !(query.ignoreCase && upper(a) == upper(b))) return false;
  }
  return true;
}

// The index of the link that holds the position, or none.
std::optional<size_t> linkHolding(const SteDocument& document, const std::vector<SteLinkRecord>& links,
                                  int64_t position) {
  // The addition is on the index side because `links.size() - 1` would wrap round for an empty
  // list.
  for (size_t i = 0; i + 1 < links.size(); ++i) {
    if (links[i].contains(position) && isLink(document, links[i])) return i;
  }
  return std::nullopt;
}

// Normal leaves the switch for the last return, which also serves a value outside the enumeration.
uint16_t styleFor(SteLinkState state, const SteLinkRecord& link) {
  switch (state) {
    case SteLinkState::Active: return link.activeStyle;
    case SteLinkState::Visited: return link.visitedStyle;
    case SteLinkState::Normal: break;
  }
  return link.normalStyle;
}

constexpr int16_t kLinkDrawMode = 5;

bool removeLink(SteDocument& document, SteLinkList list, int64_t position, bool redraw) {
  const auto index = linkHolding(document, ste_LinkList(document, list), position);
  if (!index) return false;
  // A copy, because ste_DeleteLink erases the record and its range is still needed to mark the
  // text that has to lose the link's look.
  const SteLinkRecord link = ste_LinkList(document, list)[*index];
  ste_DeleteLink(document, list, *index);
  ste_InvalidateRange(document, link.start, link.end);
  if (redraw) ste_RequestRedraw(document, kLinkDrawMode, 0);
  return true;
}

}  // namespace

std::vector<SteLinkRecord>& ste_LinkList(SteDocument& document, SteLinkList list) {
  return list == SteLinkList::Sources ? document.linkSources : document.linkTargets;
}

// Finds or adds the style and returns its index, so links of the same look share one entry. Only
// the attributes and the two colours are compared: an existing entry with other values elsewhere,
// such as in its hooks, is still reused. The colour that `use` does not name keeps the default of
// a new style record, and the match includes it.
uint16_t ste_MakeLinkStyle(SteDocument& document, SteColor color, uint64_t attributeBits, SteLinkColorUse use) {
  SteStyleRecord style;
  style.hooks = document.globals ? document.globals->defaultStyle.hooks : nullptr;
  (use == SteLinkColorUse::Text ? style.textColor : style.backColor) = color;
  ste_BitsToAttributes(attributeBits, style);
  for (size_t i = 0; i < document.styleTable.size(); ++i) {
    const SteStyleRecord& existing = document.styleTable[i];
    if (existing.attributes == style.attributes && existing.textColor == style.textColor &&
        existing.backColor == style.backColor) {
      return static_cast<uint16_t>(i);
    }
  }
  return ste_AddStyle(document, nullptr, kReasonFindOrAdd, style);
}

void ste_DefaultSourceLinkProc(SteDocument& document, SteLinkRecord& link, int16_t verb, int64_t, const std::string&) {
  // Other verbs, the removal notice among them, change nothing, so deleting a link does not alter
  // the state of those that remain.
  if (verb != 0) return;
  const int64_t at = link.start;
  // All links go back to normal first, so that at most the clicked one is active. This call asks
  // for no redraw because the next one does; a link that was already active counts as changed
  // there, having just been reset.
  ste_SetLinkState(document, SteLinkList::Sources, -1, SteLinkState::Normal, false);
  ste_SetLinkState(document, SteLinkList::Sources, at, SteLinkState::Active, true);
}

void ste_DefaultTargetLinkProc(SteDocument&, SteLinkRecord&, int16_t, int64_t, const std::string&) {}

void ste_InitSourceLinkTemplate(SteDocument& document, SteLinkRecord& record) {
  // Starts from a fresh record, so one that was used before keeps no range, text or id.
  record = SteLinkRecord();
  record.procedure = &ste_DefaultSourceLinkProc;
  record.currentStyle = record.normalStyle =
      ste_MakeLinkStyle(document, kSteSourceNormalColor, kSteLinkUnderline, SteLinkColorUse::Text);
  record.activeStyle = ste_MakeLinkStyle(document, kSteSourceActiveColor, kSteLinkUnderline, SteLinkColorUse::Text);
  record.visitedStyle = ste_MakeLinkStyle(document, kSteSourceVisitedColor, kSteLinkUnderline, SteLinkColorUse::Text);
}

void ste_InitTargetLinkTemplate(SteDocument& document, SteLinkRecord& record) {
  record = SteLinkRecord();
  record.procedure = &ste_DefaultTargetLinkProc;
  // A target has the same style for all its states, so setting its state changes nothing visible
  // unless the caller gives it a normal style of its own.
  record.currentStyle = record.normalStyle = record.activeStyle = record.visitedStyle =
      ste_MakeLinkStyle(document, kSteTargetColor, 0, SteLinkColorUse::Background);
}

void ste_SetLinkText(SteDocument&, SteLinkRecord& link, std::string_view text) { link.text.assign(text); }

void ste_DeleteLink(SteDocument& document, SteLinkList list, size_t index) {
  std::vector<SteLinkRecord>& links = ste_LinkList(document, list);
  // Written as an addition so that an empty list is refused as well.
  if (index + 1 >= links.size()) return;  // the end record stays
  // The procedure gets a copy once the record is out of the list, so it sees the list without the
  // link and its reference stays valid even if it changes the list itself.
  SteLinkRecord link = links[index];
  links.erase(links.begin() + static_cast<std::ptrdiff_t>(index));
  if (link.procedure) link.procedure(document, link, kSteLinkRemoved, link.id, link.text);
  ++document.changeCount;
}

// Without a range the link covers the first two selection points, or is empty at the anchor when
// there are fewer. The list must already hold its end record, since the search for the place stops
// just before it.
void ste_AddLink(SteDocument& document, SteLinkList list, const SteRange* range, SteLinkRecord record,
                 std::optional<std::string_view> insert, bool redraw) {
  SteRange span = range ? *range : SteRange{document.selectionAnchor, document.selectionAnchor};
  if (!range && document.selectionPoints.size() >= 2) {
    span = {document.selectionPoints[0].offset, document.selectionPoints[1].offset};
  }
  if (span.start > span.end) std::swap(span.start, span.end);
  std::vector<SteLinkRecord>& links = ste_LinkList(document, list);
  // A new link swallows the links it touches.
  for (size_t i = 0; i + 1 < links.size();) {
    const SteLinkRecord& old = links[i];
    // Links that merely meet the range stay: with a link at 5 to 8, a new one at 8 to 10 leaves it
    // alone, while one at 7 to 10 removes it and grows to 5 to 10. An empty range strictly inside
    // a link swallows that link too.
    if (old.start < span.end && old.end > span.start) {
      span.start = std::min(span.start, old.start);
      span.end = std::max(span.end, old.end);
      // `old` refers into the vector and is stale after this call, so its range is taken before.
      // The index stays put because the next link has moved into this place.
      ste_DeleteLink(document, list, i);
    } else {
      ++i;
    }
  }
  record.start = span.start;
  record.end = span.end;
  if (insert && !insert->empty()) {
    ste_InsertText(document, insert->data(), static_cast<int64_t>(insert->size()), span.start, kInsertRaw, 0, 0);
    // The link covers just the inserted text, not the range it was given: 3 bytes inserted for a
    // range of 5 to 10 make a link at 5 to 8.
    record.end = record.start + static_cast<int64_t>(insert->size());
  }
  // Searched only now, because the deletions above change the vector and would leave an earlier
  // iterator invalid. Going in before the first link that ends after the new start keeps the
  // order: between links at 0 to 3 and 8 to 10, one at 4 to 6 goes second.
  const auto place =
      std::find_if(links.begin(), links.end() - 1, [&](const SteLinkRecord& l) { return l.end > record.start; });
  // Kept apart because the record is moved into the list before its range is marked.
  const SteRange changed{record.start, record.end};
  links.insert(place, std::move(record));
  ++document.changeCount;
  ste_InvalidateRange(document, changed.start, changed.end);
  if (redraw) ste_RequestRedraw(document, kLinkDrawMode, 0);
}

void ste_NewSourceLink(SteDocument& document, const SteRange* range, std::string_view linkText,
                       std::optional<std::string_view> insert, SteLinkProc procedure, int64_t data, int64_t id,
                       uint16_t normalStyle, uint32_t activeAndVisited, bool redraw) {
  SteLinkRecord link;
  ste_InitSourceLinkTemplate(document, link);
  if (procedure) link.procedure = procedure;
  // Style 0 stands for no choice here, as in both halves of `activeAndVisited`, and leaves the
  // template's style in place.
  if (normalStyle != kDefaultStyle) link.currentStyle = link.normalStyle = normalStyle;
  // The low 16 bits hold the active style and the high 16 the visited one: 0x00070005 gives active
  // 5 and visited 7.
  if ((activeAndVisited & 0xFFFF) != 0) link.activeStyle = static_cast<uint16_t>(activeAndVisited & 0xFFFF);
  if (((activeAndVisited >> 16) & 0xFFFF) != 0) link.visitedStyle = static_cast<uint16_t>(activeAndVisited >> 16);
  link.data = data;
  link.id = id;
  ste_SetLinkText(document, link, linkText);
  ste_AddLink(document, SteLinkList::Sources, range, std::move(link), insert, redraw);
}

int64_t ste_NewTargetLink(SteDocument& document, const SteRange* range, std::string_view linkText,
                          SteLinkProc procedure, int64_t data, int64_t id, int32_t style, bool redraw) {
  SteLinkRecord link;
  ste_InitTargetLinkTemplate(document, link);
  if (procedure) link.procedure = procedure;
  // A negative style selects entry 0, which a plain 0 cannot do because it keeps the template's
  // style. The active and visited styles stay the template's in each case.
  if (style < 0) {
    link.currentStyle = link.normalStyle = 0;
  } else if (style > 0) {
    link.currentStyle = link.normalStyle = static_cast<uint16_t>(style);
  }
  link.data = data;
  link.id = id != 0 ? id : ste_NextFreeLinkId(document, SteLinkList::Targets);
  // Read before the record is moved away, so that the caller learns the id even when it was chosen
  // here.
  const int64_t given = link.id;
  ste_SetLinkText(document, link, linkText);
  ste_AddLink(document, SteLinkList::Targets, range, std::move(link), std::nullopt, redraw);
  return given;
}

// A position of -1 means the whole list. The result tells whether a style index changed, not
// whether a link was found: a link that already shows the style of that state gives false.
bool ste_SetLinkState(SteDocument& document, SteLinkList list, int64_t position, SteLinkState state, bool redraw) {
  std::vector<SteLinkRecord>& links = ste_LinkList(document, list);
  bool changed = false;
  for (size_t i = 0; i + 1 < links.size(); ++i) {
    SteLinkRecord& link = links[i];
    if (position != -1 && !link.contains(position)) continue;
    const uint16_t style = styleFor(state, link);
    if (link.currentStyle != style) {
      changed = true;
      ste_InvalidateRange(document, link.start, link.end);
    }
    link.currentStyle = style;
  }
  // One request after the loop serves all the links that changed.
  if (changed && redraw) ste_RequestRedraw(document, kLinkDrawMode, 0);
  return changed;
}

bool ste_SetSourceLinkState(SteDocument& document, int64_t position, SteLinkState state, bool redraw) {
  return ste_SetLinkState(document, SteLinkList::Sources, position, state, redraw);
}

bool ste_RemoveSourceLink(SteDocument& document, int64_t position, bool redraw) {
  return removeLink(document, SteLinkList::Sources, position, redraw);
}

bool ste_RemoveTargetLink(SteDocument& document, int64_t position, bool redraw) {
  return removeLink(document, SteLinkList::Targets, position, redraw);
}

// Relies on the order of the list: the first link that ends after the position either holds it or
// lies beyond it. With links at 5 to 8 and 12 to 15, position 9 gives the second when `any` is set
// and otherwise none.
std::optional<SteLinkRecord> ste_GetLinkAt(SteDocument& document, SteLinkList list, int64_t position, bool any) {
  const std::vector<SteLinkRecord>& links = ste_LinkList(document, list);
  for (size_t i = 0; i + 1 < links.size(); ++i) {
    const SteLinkRecord& link = links[i];
    if (link.end <= position) continue;
    if (!isLink(document, link) || (!any && !link.contains(position))) return std::nullopt;
    return link;
  }
  return std::nullopt;
}

std::optional<SteLinkRecord> ste_GetLinkInfo(SteDocument& document, int64_t position, int64_t id, bool any) {
  // A nonzero id takes precedence and the position is then ignored; the search covers the source
  // links from the start of the text.
  if (id != 0) {
    SteLinkRecord found;
    if (ste_FindLink(document, SteLinkList::Sources, 0, {id, {}, false, false}, &found) < 0) return std::nullopt;
    return found;
  }
  return ste_GetLinkAt(document, SteLinkList::Sources, position, any);
}

// Returns the start of the first match that starts at or after `from`, or -1, in which case
// `found` is left untouched. A link that began earlier and still holds `from` is passed over. To
// go on after a match, search from its start plus one.
int64_t ste_FindLink(SteDocument& document, SteLinkList list, int64_t from, const SteLinkQuery& query,
                     SteLinkRecord* found) {
  const std::vector<SteLinkRecord>& links = ste_LinkList(document, list);
  for (size_t i = 0; i + 1 < links.size(); ++i) {
    const SteLinkRecord& link = links[i];
    if (link.start < from || !isLink(document, link)) continue;
    // A nonzero id decides alone, and the query's text and its options are then not looked at.
    if (query.id != 0 ? link.id == query.id : textMatches(link.text, query)) {
      if (found) *found = link;
      return link.start;
    }
  }
  return -1;
}

std::optional<std::string> ste_GetSourceLinkText(SteDocument& document, int64_t position) {
  const auto index = linkHolding(document, document.linkSources, position);
  if (!index) return std::nullopt;
  return document.linkSources[*index].text;
}

void ste_SetLinkCallbacks(SteDocument& document, SteLinkProc source, SteLinkProc target) {
  // Every link: the document's and those of every nested text.
  const auto set = [&](std::vector<SteLinkRecord>& sources, std::vector<SteLinkRecord>& targets) {
    // A null procedure brings back the default one. These loops run to the end of the lists, so
    // the end records get the procedure too.
    for (SteLinkRecord& link : sources) link.procedure = source ? source : &ste_DefaultSourceLinkProc;
    for (SteLinkRecord& link : targets) link.procedure = target ? target : &ste_DefaultTargetLinkProc;
  };
  set(document.linkSources, document.linkTargets);
  // A lambda cannot name itself, so it is handed in as `self` to descend into texts nested at any
  // depth.
  const auto nested = [&](auto& self, SteBlockTable& blocks) -> void {
    for (SteTextBlock& block : blocks)
      for (const SteSubRefPtr& subRef : block.subRefs) {
        if (!subRef) continue;
        for (SteSubRef& record : subRef->records) {
          set(record.linkSources, record.linkTargets);
          self(self, record.blocks);
        }
      }
  };
  nested(nested, document.textBlocks);
}

// Moves the links for text inserted at `position` (delta above 0) or deleted from there (delta
// below 0). Inserting at a link's start pushes the whole link along, inserting inside it makes it
// longer, and inserting at its end leaves it as it was.
void ste_ShiftLinks(SteDocument& document, SteLinkList list, int64_t position, int64_t delta) {
  std::vector<SteLinkRecord>& links = ste_LinkList(document, list);
  if (delta > 0) {
    for (SteLinkRecord& link : links) {
      if (link.start >= position) link.start += delta;
      if (link.end > position) link.end += delta;
    }
    return;
  }
  // Deleting 5 characters at 10 gives a removed end of 15. A link at 12 to 20 becomes 10 to 15,
  // since offsets inside the gap fall back to 10, while one at 11 to 14 becomes 10 to 10 and is
  // taken out.
  const int64_t removedEnd = position - delta;
  auto moved = [&](int64_t value) {
    if (value >= removedEnd) return value + delta;
    return value > position ? position : value;
  };
  // The links that the deletion empties leave the list in one pass, so that deleting a text of many links costs no
  // more than a walk over them; each is then told that it went, in order, as deleting it alone tells it.
  std::vector<SteLinkRecord> removed;
  size_t kept = 0;
  for (size_t i = 0; i < links.size(); ++i) {
    SteLinkRecord& link = links[i];
    if (i + 1 < links.size()) {
      link.start = std::max<int64_t>(moved(link.start), 0);
      link.end = moved(link.end);
      if (link.start >= link.end) {
        removed.push_back(std::move(link));
        continue;
      }
    } else {
      // The end record is shifted by the plain amount and not through `moved`, which could pull it
      // back to `position` and lose its distance from the end of the text. It is also exempt from
      // the test for empty links.
      if (link.start > position) link.start += delta;
      if (link.end > position) link.end += delta;
    }
    // Survivors close up towards the front in their old order; the test avoids moving a record
    // onto itself.
    if (kept != i) links[kept] = std::move(link);
    ++kept;
  }
  links.resize(kept);
  // The procedures run only after the list has its final size, so one that looks at the list or
  // changes it does not disturb the loop above.
  for (SteLinkRecord& link : removed) {
    if (link.procedure) link.procedure(document, link, kSteLinkRemoved, link.id, link.text);
    ++document.changeCount;
  }
}

void ste_SetSourceLinkColors(SteDocument& document, SteColor normal, SteColor active, SteColor visited) {
  const uint16_t n = ste_MakeLinkStyle(document, normal, kSteLinkUnderline, SteLinkColorUse::Text);
  const uint16_t a = ste_MakeLinkStyle(document, active, kSteLinkUnderline, SteLinkColorUse::Text);
  const uint16_t v = ste_MakeLinkStyle(document, visited, kSteLinkUnderline, SteLinkColorUse::Text);
  for (size_t i = 0; i + 1 < document.linkSources.size(); ++i) {
    SteLinkRecord& link = document.linkSources[i];
    // A link keeps its state, active or visited, in the new styles of that state.
    const bool active = link.currentStyle == link.activeStyle && link.activeStyle != link.normalStyle;
    // The old styles have to be compared before they are replaced below. A state whose style
    // equals the normal one cannot be told apart from it and counts as normal.
    const bool visited = !active && link.currentStyle == link.visitedStyle && link.visitedStyle != link.normalStyle;
    link.normalStyle = n;
    link.activeStyle = a;
    link.visitedStyle = v;
    link.currentStyle = active ? a : visited ? v : n;
  }
}

int64_t ste_NextFreeLinkId(SteDocument& document, SteLinkList list) {
  // The ids of that kind in use by the document and by every nested text, whose lists end with an end record too.
  std::vector<int64_t> ids;
  const auto take = [&](const std::vector<SteLinkRecord>& links) {
    for (size_t i = 0; i + 1 < links.size(); ++i) ids.push_back(links[i].id);
  };
  take(ste_LinkList(document, list));
  const auto nested = [&](auto& self, const SteBlockTable& blocks) -> void {
    for (const SteTextBlock& block : blocks)
      for (const SteSubRefPtr& subRef : block.subRefs) {
        if (!subRef) continue;
        for (const SteSubRef& record : subRef->records) {
          take(list == SteLinkList::Sources ? record.linkSources : record.linkTargets);
          self(self, record.blocks);
        }
      }
  };
  nested(nested, document.textBlocks);
  std::sort(ids.begin(), ids.end());
  // With n ids in use the search starts at n + 1, so the result is at least 1 and never the 0 that
  // stands for no id. Ids 1, 2 and 5 give 4; ids 2, 3 and 4 make 4 taken and give 5. Lower gaps
  // are not filled.
  for (auto id = static_cast<int64_t>(ids.size()) + 1;; ++id)
    if (!std::binary_search(ids.begin(), ids.end(), id)) return id;
}

namespace {

int64_t linkAtPoint(SteDocument& document, SteLinkList list, StePoint point) {
  int64_t offset = ste_OffsetAtPoint(document, point, nullptr);
  SteRect rect;
  ste_ViewCharRect(document, offset, rect, true, 0);
  // A point at or past the right edge of the character tests the offset after it, so a click just
  // behind a link's last character misses the link. An empty rectangle has no such edge and leaves
  // the offset alone.
  if (point.h >= rect.right && rect.right > rect.left) ++offset;
  const auto index = linkHolding(document, ste_LinkList(document, list), offset);
  return index ? ste_LinkList(document, list)[*index].start : -1;
}

}  // namespace

int64_t ste_SourceLinkAtPoint(SteDocument& document, StePoint point) {
  return linkAtPoint(document, SteLinkList::Sources, point);
}

int64_t ste_TargetLinkAtPoint(SteDocument& document, StePoint point) {
  return linkAtPoint(document, SteLinkList::Targets, point);
}

// Both rectangles are measured again on each turn because scrolling moves them. The limit on the
// turns ends the loop even when the character cannot fit in the view, where it would otherwise
// scroll to and fro.
void ste_ScrollLinkIntoView(SteDocument& document, int64_t offset) {
  constexpr int kSteps = 3;
  for (int step = 0; step < kSteps; ++step) {
    SteRect character;
    SteRect visible;
    ste_ViewCharRect(document, offset, character, false, 0);
    ste_GetViewRects(document, nullptr, &visible);
    // The top is tested first, so a character that sticks out at both edges scrolls towards its
    // top.
    const int16_t v = character.top < visible.top ? -1 : character.bottom > visible.bottom ? 1 : 0;
    const int16_t h = character.left < visible.left ? -1 : character.right > visible.right ? 1 : 0;
    if (v == 0 && h == 0) return;
    ste_ScrollByUnits(document, h, v, 0);
  }
}

// The order of the fields is the format and must stay in step with ste_ReadLinks, which takes all
// of them only for versions above 0x30001. The procedure is not written, nor is the end record, so
// a count stored for these links must leave that record out.
void ste_WriteLinks(SteNativeWriter& writer, const std::vector<SteLinkRecord>& links) {
  for (size_t i = 0; i + 1 < links.size(); ++i) {
    const SteLinkRecord& link = links[i];
    ste_PutLong(writer, link.start);
    ste_PutLong(writer, link.end);
    ste_PutShort(writer, link.currentStyle);
    ste_PutShort(writer, link.normalStyle);
    ste_PutShort(writer, link.activeStyle);
    ste_PutShort(writer, link.visitedStyle);
    ste_PutLong(writer, link.id);
    ste_PutLong(writer, link.data);
    ste_PutLong(writer, link.kind);
    ste_PutLong(writer, link.userValue);
    ste_PutLong(writer, static_cast<int64_t>(link.text.size()));
    ste_PutBlock(writer, link.text);
  }
}

// Replaces the list with up to `count` links, fewer if the data ends first, and gives each of them
// `procedure`, which the data does not hold. No end record is added here, and the other functions
// treat the last entry as one, so the list needs it before they use it.
void ste_ReadLinks(SteNativeReader& reader, std::vector<SteLinkRecord>& links, int64_t count, SteLinkProc procedure,
                   int64_t version) {
  links.clear();
  constexpr size_t kLongestLinkText = 0xFFFF;
  for (int64_t i = 0; i < count && !reader.atEnd(); ++i) {
    SteLinkRecord link;
    link.procedure = procedure;
    link.start = reader.number();
    link.end = reader.number();
    link.currentStyle = static_cast<uint16_t>(reader.number());
    link.normalStyle = static_cast<uint16_t>(reader.number());
    link.activeStyle = static_cast<uint16_t>(reader.number());
    link.visitedStyle = static_cast<uint16_t>(reader.number());
    // Fields that an older version does not have are not read and keep the defaults of a new
    // record; reading them anyway would shift everything that follows.
    if (version > 0x2000E) {
      link.id = reader.number();
      link.data = reader.number();
    }
    if (version > 0x2000F) link.kind = reader.number();
    if (version > 0x30001) link.userValue = reader.number();
    const int64_t length = reader.number();
    if (length > 0) reader.block(link.text, static_cast<size_t>(std::min<int64_t>(length, kLongestLinkText)));
    links.push_back(std::move(link));
  }
}

}  // namespace ruvi
