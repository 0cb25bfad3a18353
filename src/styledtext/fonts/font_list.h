// The engine's list of the platform's font files, through which a font name with bold and italic wishes becomes
// one concrete font, and the small cache of the fonts loaded into the view's drawing layer. An index into the list
// counts the system fonts first and goes on into the fonts added at run time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ruvi {

inline constexpr size_t kFontFileNameSize = 224;  // with the terminating zero

enum SteFontFileFlag : uint8_t {
  kFontFileBold = 0x01,
  kFontFileItalic = 0x02,
  kFontFileScratch = 0x04,  // cleared by every comparison
  kFontFileReload = 0x08,
  kFontFileAdded = 0x10,
  kFontFileTraits = kFontFileBold | kFontFileItalic,
};

struct fontFileInfo {
  std::string fontName;    // at most 223 bytes
  std::string familyName;  // at most 223 bytes
  int32_t groupIndex = 0;  // the entry that heads this one's group of loaded fonts
  uint8_t styleFlags = 0;
  uint32_t loadedMark = 0;
  int64_t loadKey = 0;
};

// The drawing layer's font object: 1024 numbered slots of font names, shared by the whole process, and the slot
// it draws with.
class SteFontSlots {
 public:
  static constexpr int kSlotCount = 1024;
  static constexpr int kFallbackSlot = kSlotCount - 1;

  int current() const { return current_; }
  double size() const { return size_; }

 private:
  friend void tmb_InitFontSlots(SteFontSlots& slots);
  friend bool tmb_SetFontSlot(SteFontSlots& slots, std::string_view name, int slot);
  friend bool tmb_FontSlotUsed(const SteFontSlots& slots, int slot);
  friend bool tmb_SelectFontSlot(SteFontSlots& slots, int slot);
  friend std::string_view tmb_FontSlotName(const SteFontSlots& slots, int slot);

  double size_ = 10;
  int current_ = -1;
  int fallback_ = kFallbackSlot;
};

void tmb_InitFontSlots(SteFontSlots& slots);
// Refuses slots beyond the table and the fallback slot.
bool tmb_SetFontSlot(SteFontSlots& slots, std::string_view name, int slot);
bool tmb_FontSlotUsed(const SteFontSlots& slots, int slot);
bool tmb_SelectFontSlot(SteFontSlots& slots, int slot);
std::string_view tmb_FontSlotName(const SteFontSlots& slots, int slot);
// Empties every slot (for a fresh process state in tests).
void tmb_ClearFontSlots();

struct SteFontList {
  std::vector<fontFileInfo> systemFonts;  // element 0 the interface font; 1.. sorted
  std::vector<int64_t> loadedFonts;       // in loading order
  std::vector<fontFileInfo> addedFonts;   // unsorted
  std::unique_ptr<SteFontSlots> cache;
};

std::unique_ptr<SteFontList> ste_NewFontList();
void ste_DisposeFontList(std::unique_ptr<SteFontList>& list);
// Fills the list from the platform: the interface font first, then every face of every family.
void ste_LoadSystemFonts(SteFontList& list);
void ste_AddSystemFontFile(SteFontList& list, const fontFileInfo& record);
void ste_SortFontList(SteFontList& list);
// Font-file order: by family, then regular, bold, italic, bold italic. Clears the scratch bit of both.
bool ste_LessFontFile(fontFileInfo& a, fontFileInfo& b);
int32_t ste_SearchFontList(SteFontList& list, fontFileInfo query);
void ste_AddFontFile(SteFontList& list, const fontFileInfo& record);
int32_t ste_FindFontFile(SteFontList& list, const fontFileInfo& record, bool bold, bool italic);
// The index within the array that holds the entry; the output is untouched for an index outside both.
int64_t ste_GetFontFileInfo(const SteFontList& list, int64_t index, fontFileInfo& out);
void ste_ClearFontFileInfoFlag(SteFontList& list, int64_t index);
void ste_ActivateFontFile(SteFontList& list, int64_t index);
void ste_UnloadFontFile(SteFontList& list, size_t position, bool wholeGroup);
void ste_UnloadAllFonts(SteFontList& list);
void ste_NewFontCache(SteFontList& list);
// The family and the bold and italic traits that the platform gives a font name; false when it has none.
bool ste_GetFontTraits(std::string_view fontName, std::string& familyName, uint8_t& styleFlags);

}  // namespace ruvi
