// A document's hyperlinks: making, finding, changing, shifting and removing them, and their form in the native
// format. Each list (source links, target links) is kept in order of start and ends with its end record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "styledtext/geometry/shape.h"
#include "styledtext/links/link_record.h"
#include "styledtext/records/style_record.h"
#include "styledtext/runs/run.h"

namespace ruvi {

struct SteDocument;
class SteNativeReader;
struct SteNativeWriter;

enum class SteLinkColorUse : uint8_t { Text = 0, Background = 1 };

// The default link styles: source links show in colour, underlined; target links on a coloured background.
inline constexpr SteColor kSteSourceNormalColor{0, 0, 0xE000, 0};
inline constexpr SteColor kSteSourceActiveColor{0xE000, 0, 0, 0};
inline constexpr SteColor kSteSourceVisitedColor{0xE000, 0, 0xE000, 0};
inline constexpr SteColor kSteTargetColor{0xFC00, 0xFD00, 0x7C00, 0};
inline constexpr uint64_t kSteLinkUnderline = 1u << kAttrUnderline;

std::vector<SteLinkRecord>& ste_LinkList(SteDocument& document, SteLinkList list);

// A style for link text: cleared but for the default hooks, with the colour as text or background colour and the
// attribute bits; an equal style is reused.
uint16_t ste_MakeLinkStyle(SteDocument& document, SteColor color, uint64_t attributeBits, SteLinkColorUse use);

void ste_DefaultSourceLinkProc(SteDocument& document, SteLinkRecord& link, int16_t verb, int64_t id,
                               const std::string& text);
void ste_DefaultTargetLinkProc(SteDocument& document, SteLinkRecord& link, int16_t verb, int64_t id,
                               const std::string& text);

void ste_InitSourceLinkTemplate(SteDocument& document, SteLinkRecord& record);
void ste_InitTargetLinkTemplate(SteDocument& document, SteLinkRecord& record);
void ste_SetLinkText(SteDocument& document, SteLinkRecord& link, std::string_view text);

// Adds `record` over `range` (the selection when none); the links it touches are swallowed, and the range grows
// over them. With `insert`, that text goes in at the range's start and the link covers it.
void ste_AddLink(SteDocument& document, SteLinkList list, const SteRange* range, SteLinkRecord record,
                 std::optional<std::string_view> insert, bool redraw);
void ste_DeleteLink(SteDocument& document, SteLinkList list, size_t index);

// `activeAndVisited`: the active style in the low 16 bits, the visited one above; 0 for the defaults.
void ste_NewSourceLink(SteDocument& document, const SteRange* range, std::string_view linkText,
                       std::optional<std::string_view> insert, SteLinkProc procedure, int64_t data, int64_t id,
                       uint16_t normalStyle, uint32_t activeAndVisited, bool redraw);
// `style`: negative for style 0, 0 for the default target style. Answers the link's id.
int64_t ste_NewTargetLink(SteDocument& document, const SteRange* range, std::string_view linkText,
                          SteLinkProc procedure, int64_t data, int64_t id, int32_t style, bool redraw);

bool ste_SetLinkState(SteDocument& document, SteLinkList list, int64_t position, SteLinkState state, bool redraw);
bool ste_SetSourceLinkState(SteDocument& document, int64_t position, SteLinkState state, bool redraw);
bool ste_RemoveSourceLink(SteDocument& document, int64_t position, bool redraw);
bool ste_RemoveTargetLink(SteDocument& document, int64_t position, bool redraw);

// The first link that ends after the position; found when it is a link and, unless `any`, holds the position.
std::optional<SteLinkRecord> ste_GetLinkAt(SteDocument& document, SteLinkList list, int64_t position, bool any);
std::optional<SteLinkRecord> ste_GetLinkInfo(SteDocument& document, int64_t position, int64_t id, bool any);

struct SteLinkQuery {
  int64_t id = 0;  // matches by id when non-zero, else by text
  std::string_view text;
  bool prefix = false;
  bool ignoreCase = false;
};
// The start of the first link at or after `from` that matches, or -1.
int64_t ste_FindLink(SteDocument& document, SteLinkList list, int64_t from, const SteLinkQuery& query,
                     SteLinkRecord* found);
std::optional<std::string> ste_GetSourceLinkText(SteDocument& document, int64_t position);

void ste_SetLinkCallbacks(SteDocument& document, SteLinkProc source, SteLinkProc target);
void ste_ShiftLinks(SteDocument& document, SteLinkList list, int64_t position, int64_t delta);
void ste_SetSourceLinkColors(SteDocument& document, SteColor normal, SteColor active, SteColor visited);
int64_t ste_NextFreeLinkId(SteDocument& document, SteLinkList list);

// The start of the link under the point, or -1. A point at or beyond the right edge of a character's rectangle
// counts for the character after it.
int64_t ste_SourceLinkAtPoint(SteDocument& document, StePoint point);
int64_t ste_TargetLinkAtPoint(SteDocument& document, StePoint point);
// Scrolls, a few steps at most, until the character at `offset` lies within the view.
void ste_ScrollLinkIntoView(SteDocument& document, int64_t offset);

// The native payload of a list, without its end record; and the reading of `count` links into a cleared list.
void ste_WriteLinks(SteNativeWriter& writer, const std::vector<SteLinkRecord>& links);
void ste_ReadLinks(SteNativeReader& reader, std::vector<SteLinkRecord>& links, int64_t count, SteLinkProc procedure,
                   int64_t version);

}  // namespace ruvi
