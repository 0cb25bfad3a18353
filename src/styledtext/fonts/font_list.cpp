/*
 * Turns font names into indices of the list and binds an index to the slot of the same number in
 * the drawing layer. ste_LoadSystemFonts fills the list; ste_FindFontFile and ste_SearchFontList
 * then yield an index, which ste_ActivateFontFile takes. The binary search relies on the system
 * fonts being sorted from element 1 on, so ste_SortFontList has to follow additions there. Slot
 * names are shared by the process, while the selected slot and the loaded fonts belong to each
 * list.
 */
#include "styledtext/fonts/font_list.h"

#include <algorithm>

#include "platform/base/log.h"
#include "platform/fonts/font_catalog.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr size_t kLoadedFontLimit = 8;
constexpr size_t kFirstEvictable = 2;  // the first two loaded fonts stay

// The name ends at its first zero byte, or at 223 bytes if it is longer, which leaves room for the
// terminating zero.
std::string cutName(std::string_view name) {
  return std::string(txt_Truncate(name.substr(0, name.find('\0')), kFontFileNameSize - 1));
}

// The process-wide slot table of the drawing layer.
std::array<std::string, SteFontSlots::kSlotCount>& slotNames() {
  static std::array<std::string, SteFontSlots::kSlotCount> names;
  return names;
}

uint8_t traitBits(uint8_t flags) { return flags & kFontFileTraits; }

bool sharesTrait(const fontFileInfo& entry, uint8_t query) { return (traitBits(entry.styleFlags) & query) != 0; }

// With 40 system fonts, index 41 is the second added font. The pointer holds until the vector
// behind it grows.
fontFileInfo* entryAt(SteFontList& list, int64_t index) {
  if (index < 0) return nullptr;
  const auto i = static_cast<size_t>(index);
  if (i < list.systemFonts.size()) return &list.systemFonts[i];
  if (i - list.systemFonts.size() < list.addedFonts.size()) return &list.addedFonts[i - list.systemFonts.size()];
  return nullptr;
}

}  // namespace

void tmb_InitFontSlots(SteFontSlots& slots) { slots = SteFontSlots(); }

bool tmb_SetFontSlot(SteFontSlots& slots, std::string_view name, int slot) {
  if (slot < 0 || slot >= SteFontSlots::kSlotCount || slot == slots.fallback_) {
    logLine("font slot {} refused for \"{}\"", slot, name);
    return false;
  }
  slotNames()[slot] = cutName(name);
  return true;
}

bool tmb_FontSlotUsed(const SteFontSlots&, int slot) {
  return slot >= 0 && slot < SteFontSlots::kSlotCount && !slotNames()[slot].empty();
}

bool tmb_SelectFontSlot(SteFontSlots& slots, int slot) {
  if (slot == slots.current_) return true;
  if (!tmb_FontSlotUsed(slots, slot)) {
    logLine("font slot {} has no font", slot);
    return false;
  }
  slots.current_ = slot;
  return true;
}

std::string_view tmb_FontSlotName(const SteFontSlots&, int slot) {
  return slot >= 0 && slot < SteFontSlots::kSlotCount ? std::string_view(slotNames()[slot]) : std::string_view();
}

void tmb_ClearFontSlots() {
  for (std::string& name : slotNames()) name.clear();
}

std::unique_ptr<SteFontList> ste_NewFontList() { return std::make_unique<SteFontList>(); }

void ste_DisposeFontList(std::unique_ptr<SteFontList>& list) { list.reset(); }

// The arguments are changed, not just compared, which is why the sort and the search hand in
// copies.
bool ste_LessFontFile(fontFileInfo& a, fontFileInfo& b) {
  a.styleFlags &= ~kFontFileScratch;
  b.styleFlags &= ~kFontFileScratch;
  if (const int order = a.familyName.compare(b.familyName)) return order < 0;
  return traitBits(a.styleFlags) < traitBits(b.styleFlags);
}

// Appends without regard to order; ste_SortFontList must run before the next search.
void ste_AddSystemFontFile(SteFontList& list, const fontFileInfo& record) {
  fontFileInfo entry = record;
  entry.fontName = cutName(entry.fontName);
  entry.familyName = cutName(entry.familyName);
  list.systemFonts.push_back(std::move(entry));
}

void ste_SortFontList(SteFontList& list) {
  if (list.systemFonts.size() < 3) return;
  std::stable_sort(list.systemFonts.begin() + 1, list.systemFonts.end(),
                   [](fontFileInfo a, fontFileInfo b) { return ste_LessFontFile(a, b); });
}

void ste_LoadSystemFonts(SteFontList& list) {
  // The system's fonts do not change while we run: they are listed and sorted once, for every text object.
  static const std::vector<fontFileInfo> installed = [] {
    SteFontList fonts;
    const std::string interfaceFont = fnt_InterfaceFontName();
    ste_AddSystemFontFile(fonts, {.fontName = interfaceFont, .familyName = interfaceFont});
    for (const InstalledFace& face : fnt_InstalledFaces()) {
      const uint8_t flags = (face.traits.bold ? kFontFileBold : 0) | (face.traits.italic ? kFontFileItalic : 0);
      ste_AddSystemFontFile(fonts, {.fontName = face.fontName, .familyName = face.family, .styleFlags = flags});
    }
    ste_SortFontList(fonts);
    return fonts.systemFonts;
  }();
  // Appending expects an empty list: on a filled one the interface font would not land at index 0
  // and the order from 1 on would be lost.
  list.systemFonts.insert(list.systemFonts.end(), installed.begin(), installed.end());
  ste_ActivateFontFile(list, 0);
}

// The answer is a system entry of the family with the same traits, failing that one that shares a
// trait, or 0, the interface font, when the family is there but shares none. Added fonts are
// tried, by font name, when the sorted system fonts lack the family, and -1 means that neither had
// it.
int32_t ste_SearchFontList(SteFontList& list, fontFileInfo query) {
  auto& fonts = list.systemFonts;
  const uint8_t wanted = traitBits(query.styleFlags);
  // The first entry of the same family, walking from `from` by `step`, that shares a trait with the query.
  const auto walk = [&](size_t from, int step) -> int32_t {
    for (size_t i = from; i >= 1 && i < fonts.size() && fonts[i].familyName == query.familyName; i += step)
      if (sharesTrait(fonts[i], wanted)) return static_cast<int32_t>(i);
    return 0;
  };
  if (fonts.size() > 1) {
    const auto found = std::lower_bound(fonts.begin() + 1, fonts.end(), query,
                                        [](fontFileInfo a, fontFileInfo b) { return ste_LessFontFile(a, b); });
    const auto at = static_cast<size_t>(found - fonts.begin());
    if (at < fonts.size() && fonts[at].familyName == query.familyName) {
      if (traitBits(fonts[at].styleFlags) == wanted) return static_cast<int32_t>(at);
      // A bold query for a family of regular and bold italic lands on bold italic, which shares
      // the bold bit and is taken at once.
      return walk(at, -1);
    }
    // A query beyond the family's last entry lands past the family, so the walk starts one back:
    // in a family of regular and bold, bold italic finds bold this way. The bound of 2 keeps the
    // interface font out.
    if (at >= 2 && fonts[at - 1].familyName == query.familyName) return walk(at - 1, -1);
    if (at + 1 < fonts.size() - 1 && fonts[at + 1].familyName == query.familyName)
      if (const int32_t forward = walk(at + 1, +1)) return forward;
  }
  for (size_t i = 0; i < list.addedFonts.size(); ++i)
    if (txt_EqualNoCase(list.addedFonts[i].fontName, query.fontName) &&
        list.addedFonts[i].fontName.size() == query.fontName.size())
      return static_cast<int32_t>(fonts.size() + i);
  return -1;
}

void ste_AddFontFile(SteFontList& list, const fontFileInfo& record) {
  const int32_t found = ste_SearchFontList(list, record);
  if (found >= 0 && static_cast<size_t>(found) >= list.systemFonts.size()) {
    list.addedFonts[found - list.systemFonts.size()] = record;
    return;
  }
  list.addedFonts.push_back(record);
}

int32_t ste_FindFontFile(SteFontList& list, const fontFileInfo& record, bool bold, bool italic) {
  fontFileInfo query = record;
  query.styleFlags = (bold ? kFontFileBold : 0) | (italic ? kFontFileItalic : 0);
  const int32_t found = ste_SearchFontList(list, query);
  if (found != -1) return found;
  std::string family;
  uint8_t traits = 0;
  if (!ste_GetFontTraits(record.fontName, family, traits)) return -1;
  // The search compares families: the platform's family of the name stands in for it.
  query.fontName = family;
  query.familyName = family;
  // Traits implied by the name join the wanted ones, so a name that already means bold keeps bold
  // even when bold is false.
  query.styleFlags |= traits;
  return ste_SearchFontList(list, query);
}

int64_t ste_GetFontFileInfo(const SteFontList& list, int64_t index, fontFileInfo& out) {
  const auto system = static_cast<int64_t>(list.systemFonts.size());
  if (index >= 0 && index < system) {
    out = list.systemFonts[index];
    return index;
  }
  if (index >= system && index - system < static_cast<int64_t>(list.addedFonts.size()))
    out = list.addedFonts[index - system];
  return index - system;
}

// ste_ActivateFontFile obeys the reload flag but leaves it set, so the flag keeps asking for a new
// load until it is cleared here.
void ste_ClearFontFileInfoFlag(SteFontList& list, int64_t index) {
  if (fontFileInfo* entry = entryAt(list, index)) entry->styleFlags &= ~kFontFileReload;
}

void ste_NewFontCache(SteFontList& list) {
  list.cache = std::make_unique<SteFontSlots>();
  tmb_InitFontSlots(*list.cache);
}

void ste_ActivateFontFile(SteFontList& list, int64_t index) {
  const fontFileInfo* entry = entryAt(list, index);
  if (!entry) return;
  if (!list.cache) ste_NewFontCache(list);
  SteFontSlots& slots = *list.cache;
  // The minimum is taken before narrowing, so a huge index cannot wrap round to a valid slot; 1024
  // and above become 1024, which tmb_SetFontSlot refuses.
  const int slot = static_cast<int>(std::min<int64_t>(index, SteFontSlots::kSlotCount));
  if (tmb_FontSlotUsed(slots, slot) && !(entry->styleFlags & kFontFileReload)) return;

  while (list.loadedFonts.size() >= kLoadedFontLimit) {
    // The third loaded font is the default victim. When the new font has a load key, the first
    // font from there on that is neither that key's entry nor in its group is preferred, the
    // newest being left out of the choice.
    size_t victim = kFirstEvictable;
    if (entry->loadKey != 0) {
      for (size_t i = kFirstEvictable; i + 1 < list.loadedFonts.size(); ++i) {
        const fontFileInfo* loaded = entryAt(list, list.loadedFonts[i]);
        if (list.loadedFonts[i] != entry->loadKey && loaded && loaded->groupIndex != entry->loadKey) {
          victim = i;
          break;
        }
      }
    }
    const size_t before = list.loadedFonts.size();
    ste_UnloadFontFile(list, victim, false);
    // ste_UnloadFontFile refuses a group member that does not head its group; taking it off
    // directly keeps the loop from spinning forever.
    if (list.loadedFonts.size() == before) list.loadedFonts.erase(list.loadedFonts.begin() + victim);
  }
  // A name that cuts to nothing is accepted yet leaves the slot free, hence the second check.
  if (tmb_SetFontSlot(slots, entry->fontName, slot) && tmb_FontSlotUsed(slots, slot)) {
    list.loadedFonts.push_back(index);
    tmb_SelectFontSlot(slots, slot);
  }
}

void ste_UnloadFontFile(SteFontList& list, size_t position, bool wholeGroup) {
  if (position >= list.loadedFonts.size()) return;
  const int64_t index = list.loadedFonts[position];
  fontFileInfo* entry = entryAt(list, index);
  const int32_t group = entry ? entry->groupIndex : 0;
  if (group == 0) {
    list.loadedFonts.erase(list.loadedFonts.begin() + static_cast<ptrdiff_t>(position));
    if (entry) entry->loadedMark = 0, entry->loadKey = 0;
    return;
  }
  fontFileInfo* head = entryAt(list, group);
  // A group goes as a whole, on request or when its head is unloaded, and the head must name
  // itself as its group.
  if (!head || head->groupIndex != group || (index != group && !wholeGroup)) return;
  std::erase_if(list.loadedFonts, [&](int64_t loaded) {
    fontFileInfo* member = entryAt(list, loaded);
    if (!member || member->groupIndex != group) return false;
    member->loadedMark = 0;
    return true;
  });
  // The head may be missing from the loaded fonts, so its marks are reset apart from the loop.
  head->loadedMark = 0;
  head->loadKey = 0;
}

void ste_UnloadAllFonts(SteFontList& list) {
  while (!list.loadedFonts.empty()) {
    const size_t before = list.loadedFonts.size();
    ste_UnloadFontFile(list, 0, true);
    if (list.loadedFonts.size() == before) list.loadedFonts.erase(list.loadedFonts.begin());
  }
}

bool ste_GetFontTraits(std::string_view fontName, std::string& familyName, uint8_t& styleFlags) {
  familyName.clear();
  const std::optional<InstalledFace> face = fnt_DescribeFont(fontName);
  if (!face) return false;
  familyName = cutName(face->family);
  // The bits are added to what the caller passed, so it must start from 0 to get the platform's
  // traits alone.
  styleFlags |= (face->traits.bold ? kFontFileBold : 0) | (face->traits.italic ? kFontFileItalic : 0);
  return true;
}

}  // namespace ruvi
