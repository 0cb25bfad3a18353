/*
 * Sets up one engine memory and one set of globals, and lends them by pointer to each text object
 * it makes, so those objects share fonts and hooks. The hooks are installed once, before a text
 * object can be made. Lookups by number go to the table of text object numbers and need no state
 * of the manager. The module row at the end ties the class rows to the function that registers
 * them.
 */
#include "text/engine/text_manager.h"

#include "registry/reg_cache.h"
#include "styledtext/fonts/font_list.h"
#include "text/engine/text_object_ids.h"
#include "text/engine/text_undo.h"
#include "text/engine/zun_text.h"

namespace ruvi {
namespace {

constexpr uint8_t kAddedFontFlags = 0x18;

const ClassRow kClasses[] = {
    classRow<CZunTextManager>(),
    classRow<CZunText>(),
    classRow<CZunTextUndo>(),
};

// The engine's three objects that other modules make: the manager, a text object and an undo record.
ZunResult registerTextEngine(RegCache& cache, IZunCallback&) {
  cache.AddEntry(CZunTextManager::kClassId, IZunTextManager::kId);
  cache.AddEntry(CZunText::kClassId, IZunText::kId);
  cache.AddEntry(CZunTextUndo::kClassId, IZunTextUndo::kId);
  return kOk;
}

}  // namespace

CZunTextManager::CZunTextManager(IZunCallback& callback) : ModuleObject(callback) {
  ste_InitMemGlobals(memory_, 0);
  // The globals are built over the memory, which therefore has to be ready first.
  ste_InitGlobals(globals_, memory_);
  globals_.docHooks.TextChangedHook = &tmb_OnEngineChange;
  globals_.docHooks.TrackDoneHook = &tmb_OnEngineEvent;
  globals_.docHooks.UpdateDoneHook = &tmb_EngineUpdateDone;
}

CZunTextManager::~CZunTextManager() {
  // The reverse of the constructor's order: the globals go while the memory under them still
  // stands.
  ste_DisposeGlobals(globals_, 0);
  ste_DisposeMemGlobals(memory_);
}

ZunResult CZunTextManager::CreateText(uint64_t flags, Ref<IZunText>& text) {
  text = nullptr;
  const Ref<CZunText> made = makeRef<CZunText>(callback());
  const TextInitRecord init{this, &memory_, &globals_, flags};
  // The caller's reference is set only after Initialize succeeds; on failure it stays null and the
  // new object's own reference is dropped here.
  if (const ZunResult result = made->Initialize(1, init); failed(result)) return result;
  text = made;
  return kOk;
}

ZunResult CZunTextManager::AddFont(std::string_view name, int32_t flag) {
  if (name.empty() || flag == 0) return kOk;
  fontFileInfo entry;
  // At most 223 bytes of the name are kept, so one of 300 loses its last 77.
  entry.fontName = std::string(name.substr(0, 223));
  entry.familyName = entry.fontName;
  entry.styleFlags = kAddedFontFlags;
  ste_AddFontFile(ste_FontListOf(globals_), entry);
  return kOk;
}

ZunResult CZunTextManager::FindText(int64_t id, Ref<IZunText>& text) {
  CZunText* found = tmb_TextObjectWithId(id);
  text = Ref<IZunText>(found);
  return found ? kOk : kErrBadParam;
}

const ModuleRow kTextEngineModule = {"TextEngine", kClasses, &registerTextEngine};

}  // namespace ruvi
