// The engine globals of one text object: the memory globals its documents allocate from, the special characters
// and strings, the default font, style, paragraph format and device that new documents start from, the default
// hook sets, the font list, the native-format key table and the line-layout position cache.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "styledtext/document/document.h"
#include "styledtext/embedded/embed_record.h"
#include "styledtext/memory/mem_ref.h"
#include "styledtext/records/font_record.h"
#include "styledtext/records/paragraph_record.h"
#include "styledtext/records/style_record.h"

namespace ruvi {

struct SteFontList;
struct SteKeyHandlers;

// A length-prefixed string of up to 3 bytes; a length of 2 makes one two-byte character.
struct SteCharString {
  uint8_t length = 0;
  std::array<uint8_t, 3> bytes{};

  std::string text() const { return std::string(reinterpret_cast<const char*>(bytes.data()), length); }
  bool operator==(const SteCharString&) const = default;
};

// The order of the globals' character strings.
enum SteCharStringIndex : uint8_t {
  kHyphenString = 0,
  kDecimalString = 1,
  kInvisibleDotString = 8,
  kSingleQuoteString = 9,
  kDoubleQuoteString = 10,
  kOpenSingleQuote = 11,
  kCloseSingleQuote = 12,
  kOpenDoubleQuote = 13,
  kCloseDoubleQuote = 14,
  kCharStringCount = 17,
};

// One entry of the native format's key table; null handlers stand for the format's default set.
struct SteKeyEntry {
  int16_t key = 0;
  uint16_t flags = 0;
  const SteKeyHandlers* handlers = nullptr;
};

// One entry of the line-layout position cache; owner -1 is free.
inline constexpr size_t kStePositionEntries = 3;

struct StePositionCacheEntry {
  std::vector<int64_t> positions;
  std::vector<uint16_t> types;
  int64_t owner = -1;
  int64_t blockStart = 0;
  int64_t blockEnd = 0;
  int64_t useCount = 0;  // an entry in use is not taken for another block
};

// What a lifecycle hook is told.
enum SteLifecycle : int { kLifecycleGlobals = 0, kLifecycleDocumentMade = 1, kLifecycleDocumentGoes = 2 };

struct SteGlobals {
  SteGlobals();
  ~SteGlobals();
  SteGlobals(const SteGlobals&) = delete;
  SteGlobals& operator=(const SteGlobals&) = delete;

  SteMemGlobals* memGlobals = nullptr;
  int64_t limitA = 48000;
  int64_t blockSizeLimit = kDefaultBlockLimit;
  int64_t limitB = 16;
  int64_t defaultTabInterval = kDefaultTabInterval;
  uint16_t paraBreakChar = 13;
  uint16_t lineBreakChar = 10;
  uint16_t tabChar = 9;
  uint16_t unitSeparatorChar = 31;
  uint16_t backspaceChar = 8;
  uint16_t formFeedChar = 12;
  uint16_t cellTabChar = 14;
  uint16_t leftArrowChar = 28;
  uint16_t rightArrowChar = 29;
  uint16_t upArrowChar = 30;
  uint16_t downArrowChar = 31;
  uint16_t forwardDeleteChar = 127;
  uint16_t escapeChar = 27;
  uint16_t ignoredChar = 0;
  std::array<SteCharString, kCharStringCount> charStrings{};
  SteCharString bulletString;
  SteFontRecord defaultFont;
  SteStyleRecord defaultStyle;
  SteParagraphRecord defaultParagraph;
  SteColor defaultBackColor;
  SteColor secondBackColor;
  SteStyleHooks styleHooks{};
  SteParagraphHooks paragraphHooks{};
  SteDocHooks docHooks;
  std::vector<SteKeyEntry> keyTable;
  SteMemRef scratchRef = nullptr;
  SteDocument* drawTarget = nullptr;
  SteDevice defaultDevice;
  SteRect offscreenBounds;
  StePoint offscreenOrigin;
  SteRect offscreenRect;
  std::vector<uint8_t> offscreenBuffer;
  int16_t offscreenState = 0;  // 0 none, 1 active, -1 failed
  int16_t offscreenOriginFlag = 0;
  int64_t markWidth = 6;
  // Filled from the platform the first time it is asked for (ste_FontListOf): the platform can list its fonts only
  // once it has read them all, and a text that never adds a font need not wait for that.
  std::shared_ptr<SteFontList> fontList;
  // Entries 0 to 2 serve the blocks of any document; the last is taken only while all three are in use.
  std::array<StePositionCacheEntry, kStePositionEntries + 1> positionCache;
  void (*lifecycleHook)(void* target, int verb) = nullptr;
  SteMemRef fontCache = nullptr;
  SteColor shadeColor;
  // The application's handler for objects read from documents, and what it is told after each read.
  SteEmbedHandler embedHandler = nullptr;
  SteEmbedLoaded embedLoaded = nullptr;
  bool embedKeysInstalled = false;
};

inline constexpr int64_t kSteCellMarkExtra = 5;  // table cells and embedded objects add this to markWidth

void ste_InitGlobals(SteGlobals& globals, SteMemGlobals& memGlobals);
void ste_DisposeGlobals(SteGlobals& globals, int64_t ignored);
// The engine's font list, with the platform's fonts in it.
SteFontList& ste_FontListOf(SteGlobals& globals);
void ste_ResetKeyTable(SteGlobals& globals);
void ste_InitKeyEntry(SteKeyEntry& entry, int16_t key);
void ste_InitDevice(SteGlobals& globals, int64_t port, int64_t ignored, SteDevice& device);
void ste_DisposeDevice(SteGlobals& globals, SteDevice& device);
int64_t ste_PurgeDocuments(SteMemGlobals& memGlobals, SteMemRef requester, int64_t wanted);
// 0x00BBGGRR; white when the platform has no highlight colour, or gives black.
uint64_t ste_HighlightColor();

}  // namespace ruvi
