/*
 * Brings the engine's shared state to its starting values and tears it down again. ste_InitGlobals
 * runs first: it installs the hooks, then builds the default font, style, paragraph, device and
 * key table from one another, so its order matters. The font list is left out and is loaded on
 * first request. ste_DisposeGlobals releases the font list, the offscreen buffer, the device's
 * stack and the memory references.
 */
#include "styledtext/engine/globals.h"

#include "styledtext/engine/default_hooks.h"
#include "styledtext/fonts/font_list.h"
#include "styledtext/memory/error_frame.h"

namespace ruvi {

namespace {

constexpr SteColor kWhite{0xFFFF, 0xFFFF, 0xFFFF, 0};
constexpr SteColor kShade{0xC000, 0xC000, 0xC000, 0};
constexpr uint16_t kKeyEntryFlags = 3;
// The native format's keys 0 to 26 less three that it never uses, then two high ones.
constexpr int16_t kHighKeys[] = {296, 297};

// Stands in as the lifecycle hook so that it can be called without a null test.
void doNothingLifecycle(void*, int) {}

constexpr SteCharString one(uint8_t byte) { return {1, {byte, 0, 0}}; }
// Text is UTF-8: typographic quotes and the bullet are stored as the characters themselves.
constexpr SteCharString punctuation(uint8_t last) { return {3, {0xE2, 0x80, last}}; }

constexpr std::array<SteCharString, kCharStringCount> kCharStrings = {
    one(0x2D),         one(0x2E),         one(0xA6),         one(0xB9), one(0x13), one(0xB0),
    one(0xAD),         one(0xAD),         one(0x2E),         one(0x27), one(0x22), punctuation(0x98),
    punctuation(0x99), punctuation(0x9C), punctuation(0x9D), one(0xC9), one(0xC9)};

}  // namespace

SteGlobals::SteGlobals() = default;
SteGlobals::~SteGlobals() = default;

void ste_InitGlobals(SteGlobals& globals, SteMemGlobals& memGlobals) {
  // Only the address is kept, so the memory globals must outlive these globals.
  globals.memGlobals = &memGlobals;
  globals.lifecycleHook = doNothingLifecycle;
  ste_InstallDefaultHooks(globals);
  globals.lifecycleHook(&globals, kLifecycleGlobals);
  memGlobals.purge = ste_PurgeDocuments;

  globals.charStrings = kCharStrings;
  globals.bulletString = punctuation(0xA2);
  globals.markWidth = 6;
  globals.shadeColor = kShade;
  globals.defaultFont = SteFontRecord{};
  globals.defaultFont.flags = kFontExists;
  globals.defaultFont.encoding = 1;

  ste_InitDefaultStyle(globals.defaultStyle);
  // This and paraHooks below point into the globals object itself, so moving or copying it would
  // leave them aimed at the old one.
  globals.defaultStyle.hooks = &globals.styleHooks;
  ste_InitDefaultParagraph(globals.defaultParagraph);
  // The interval is read, not set, in this function, so it must already hold its value.
  globals.defaultParagraph.tabInterval = globals.defaultTabInterval;
  globals.defaultParagraph.paraHooks = &globals.paragraphHooks;

  // Must come before ste_InitDevice, which copies this colour into the device and its stack.
  globals.defaultBackColor = kWhite;
  globals.secondBackColor = globals.defaultBackColor;
  globals.offscreenOriginFlag = 1;
  ste_InitDevice(globals, 0, 0, globals.defaultDevice);
  ste_ResetKeyTable(globals);
  for (StePositionCacheEntry& entry : globals.positionCache) entry = StePositionCacheEntry{};
}

SteFontList& ste_FontListOf(SteGlobals& globals) {
  if (!globals.fontList) {
    globals.fontList = ste_NewFontList();
    ste_LoadSystemFonts(*globals.fontList);
  }
  return *globals.fontList;
}

void ste_DisposeGlobals(SteGlobals& globals, int64_t) {
  globals.fontList.reset();
  globals.offscreenBuffer.clear();
  ste_DisposeDevice(globals, globals.defaultDevice);
  // With no first block the two references are left as they are.
  if (globals.memGlobals && globals.memGlobals->firstBlock) {
    globals.scratchRef = ste_DisposeMemRefIfAny(globals.scratchRef);
    globals.fontCache = ste_DisposeMemRefIfAny(globals.fontCache);
  }
}

void ste_InitKeyEntry(SteKeyEntry& entry, int16_t key) {
  entry.key = key;
  entry.flags = kKeyEntryFlags;
  entry.handlers = nullptr;
}

void ste_ResetKeyTable(SteGlobals& globals) {
  // Clearing first keeps a repeated call from doubling the table: 27 keys less 3 skipped, plus 2
  // high ones, gives 26 entries.
  globals.keyTable.clear();
  for (int16_t key = 0; key <= 26; ++key) {
    if (key == 3 || key == 20 || key == 24) continue;
    ste_InitKeyEntry(globals.keyTable.emplace_back(), key);
  }
  for (const int16_t key : kHighKeys) ste_InitKeyEntry(globals.keyTable.emplace_back(), key);
}

void ste_InitDevice(SteGlobals& globals, int64_t port, int64_t, SteDevice& device) {
  device = SteDevice{};
  device.port = port;
  device.savedPort = port;
  // The stack starts with one entry, the background colour, which matches backColor below.
  device.stateStack = std::make_shared<std::vector<SteColor>>();
  device.stateStack->push_back(globals.defaultBackColor);
  device.backColor = globals.defaultBackColor;
  device.changeFlags = -1;
  device.resolution = kSteResolution72;
}

void ste_DisposeDevice(SteGlobals&, SteDevice& device) { device.stateStack.reset(); }

// The engine keeps no list of documents to purge (nothing fills the memory globals' list), so there is never
// anything to free and a failed allocation goes on to the out-of-memory error.
int64_t ste_PurgeDocuments(SteMemGlobals&, SteMemRef, int64_t) { return 0; }

uint64_t ste_HighlightColor() { return 0xFFFFFF; }

}  // namespace ruvi
