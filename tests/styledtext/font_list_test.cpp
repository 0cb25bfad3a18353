/*
 * Checks the font list's sort order, its search for the nearest face and its limit on loaded
 * fonts, then the font slots and the packing and shading of colours. A font is named by its
 * position: the system fonts come first, and fonts added later are numbered after them. The list
 * tests build synthetic entries, while the platform test needs the Liberation families installed.
 * Font slots live outside the list, so tests that touch them clear them at the end to leave
 * nothing for the next.
 */
#include "styledtext/fonts/font_list.h"

#include <gtest/gtest.h>

#include "styledtext/fonts/colors.h"

namespace ruvi {
namespace {

// The flags go into the name, so an expected order can be read from names alone: italic and
// scratch together give "Mono-6".
fontFileInfo face(std::string family, uint8_t flags) {
  return {.fontName = family + "-" + std::to_string(flags), .familyName = family, .styleFlags = flags};
}

// A list in the order the engine keeps: the interface font, then sorted families.
SteFontList sampleList() {
  SteFontList list;
  ste_AddSystemFontFile(list, face("Interface", 0));
  for (const auto& entry : {face("Serif", kFontFileBold), face("Mono", 0), face("Serif", 0),
                            face("Serif", kFontFileItalic), face("Mono", kFontFileItalic | kFontFileScratch)})
    ste_AddSystemFontFile(list, entry);
  // Sorting moves entries, so positions are only meaningful after it. Here they become 0
  // Interface, 1 and 2 Mono, 3 to 5 Serif.
  ste_SortFontList(list);
  return list;
}

TEST(SteFontList, SortsByFamilyThenFace) {
  const SteFontList list = sampleList();
  std::vector<std::string> order;
  for (const fontFileInfo& entry : list.systemFonts) order.push_back(entry.fontName);
  EXPECT_EQ(order, (std::vector<std::string>{"Interface-0", "Mono-0", "Mono-6", "Serif-0", "Serif-1", "Serif-2"}));
}

TEST(SteFontList, FindsTheNearestFaceOfAFamily) {
  SteFontList list = sampleList();
  const fontFileInfo serif = face("Serif", 0);
  const fontFileInfo mono = face("Mono", 0);
  struct Case {
    // A reference, so the queried entries are locals that outlive the table of cases.
    const fontFileInfo& query;
    bool bold, italic;
    int32_t found;
  };
  for (const Case& c : {Case{serif, true, false, 4}, Case{serif, false, true, 5}, Case{serif, false, false, 3},
                        Case{serif, true, true, 5},   // no bold italic: the nearest earlier face sharing a trait
                        Case{mono, true, false, 0}})  // no bold, and nothing earlier shares a trait
    EXPECT_EQ(ste_SearchFontList(list,
                                 [&] {
                                   // The wanted traits travel in the query's own flags, so a copy
                                   // is changed and the shared entry stays plain.
                                   fontFileInfo q = c.query;
                                   q.styleFlags = (c.bold ? kFontFileBold : 0) | (c.italic ? kFontFileItalic : 0);
                                   return q;
                                 }()),
              c.found)
        << c.query.familyName << c.bold << c.italic;

  const fontFileInfo added{.fontName = "Extra", .familyName = "Extra", .styleFlags = 0x18};
  ste_AddFontFile(list, added);
  // The six system fonts take 0 to 5, so the first added font is 6. It is found by font name
  // without regard to case, although the family does not match.
  EXPECT_EQ(ste_SearchFontList(list, {.fontName = "EXTRA", .familyName = "nothing"}), 6);
  ste_AddFontFile(list, added);  // replaces, not appends
  EXPECT_EQ(list.addedFonts.size(), 1u);
  fontFileInfo out;
  EXPECT_EQ(ste_GetFontFileInfo(list, 6, out), 0);
  EXPECT_EQ(out.fontName, "Extra");
  out.fontName = "untouched";
  // A position past both lists must leave the caller's record as it was.
  ste_GetFontFileInfo(list, 99, out);
  EXPECT_EQ(out.fontName, "untouched");
}

// Eight fonts stay loaded at once. Activating position 8 as the ninth drops position 2, the third
// loaded, and keeps the first two.
TEST(SteFontList, TheNinthLoadedFontEvictsTheThird) {
  tmb_ClearFontSlots();
  SteFontList list;
  for (int i = 0; i < 10; ++i) ste_AddSystemFontFile(list, face("F" + std::to_string(i), 0));
  for (int i = 0; i < 9; ++i) ste_ActivateFontFile(list, i);
  EXPECT_EQ(list.loadedFonts, (std::vector<int64_t>{0, 1, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(list.cache->current(), 8);
  ste_UnloadAllFonts(list);
  EXPECT_TRUE(list.loadedFonts.empty());
  tmb_ClearFontSlots();
}

TEST(SteFontList, FontSlotsRefuseTheFallbackAndOutOfRange) {
  tmb_ClearFontSlots();
  SteFontSlots slots;
  EXPECT_FALSE(tmb_SetFontSlot(slots, "A", SteFontSlots::kFallbackSlot));
  // Slots count from 0, so the slot count itself is the first number out of range.
  EXPECT_FALSE(tmb_SetFontSlot(slots, "A", SteFontSlots::kSlotCount));
  // An empty slot cannot be selected; the same call succeeds below once slot 5 has a name.
  EXPECT_FALSE(tmb_SelectFontSlot(slots, 5));
  EXPECT_TRUE(tmb_SetFontSlot(slots, std::string(300, 'x'), 5));
  // A name of 300 characters is accepted but cut to 223.
  EXPECT_EQ(tmb_FontSlotName(slots, 5).size(), 223u);
  EXPECT_TRUE(tmb_SelectFontSlot(slots, 5));
  tmb_ClearFontSlots();
}

TEST(SteFontList, PlatformFontsAreListedWithTheirTraits) {
  SteFontList list;
  ste_LoadSystemFonts(list);
  ASSERT_GT(list.systemFonts.size(), 1u);
  const int32_t bold =
      ste_FindFontFile(list, {.fontName = "Liberation Sans", .familyName = "Liberation Sans"}, true, false);
  // The result is used as an index below, so a miss has to stop the test here. Position 0 does not
  // count as a find.
  ASSERT_GT(bold, 0);
  EXPECT_EQ(list.systemFonts[bold].familyName, "Liberation Sans");
  EXPECT_EQ(list.systemFonts[bold].styleFlags & kFontFileTraits, kFontFileBold);
  std::string family;
  uint8_t flags = 0;
  EXPECT_TRUE(ste_GetFontTraits("Liberation Serif", family, flags));
  EXPECT_EQ(family, "Liberation Serif");
  tmb_ClearFontSlots();
}

TEST(SteColors, PackingAndShades) {
  EXPECT_EQ(ste_UnpackColor(0x0000FF), (SteColor{0xFFFF, 0, 0, 0}));
  // The high byte of each 16-bit channel is kept, with red lowest: 0x12, 0x56 and 0x9A pack to
  // 0x9A5612.
  EXPECT_EQ(ste_PackColor({0x1234, 0x5678, 0x9ABC, 0}), 0x9A5612);
  EXPECT_EQ(ste_PackColor(ste_UnpackColor(0x00A1B2C3)), 0x00A1B2C3);
  EXPECT_EQ(ste_ColorGrey(0x00030201), 2);
  // Grey 128 lightened by 13 % would be 144, too near to see: each channel moves 24 up instead. Darkened by 54 %
  // it is 69.
  const SteColor grey = ste_UnpackColor(0x808080);
  EXPECT_EQ(ste_ShadeColor(grey, 13), 0x989898);
  // Each channel goes from 32 to 64, a move of 32, which is above the smallest visible step of 24
  // and so is kept.
  EXPECT_EQ(ste_ShadeColor(ste_UnpackColor(0x202020), 100), 0x404040);
  EXPECT_EQ(ste_ShadeColor(grey, -54), 0x454545);
  // White cannot get lighter: each channel moves 24 down instead of staying.
  EXPECT_EQ(ste_ShadeColor(ste_UnpackColor(0xFFFFFF), 13), 0xE7E7E7);
}

}  // namespace
}  // namespace ruvi
