/*
 * Two fixed tables drive everything here: one of engine kinds, one that builds each script
 * modifier out of rows of the first. The constructor copies them into the single manager,
 * registerKind fills in the hooks, and init turns the names into symbols. Lookups scan in row
 * order and refuse with kErr3dGone until init has run, whereas hooks can be registered before or
 * after it.
 */
#include "3d/script/common/modifier_manager.h"

#include "3d/script/support/results.h"

namespace ruvi {
namespace {

using enum KindCategory;

// Row positions matter: kCompositionRows refers to these rows by zero-based index, so a row
// inserted in the middle shifts every index after it. Order also decides which kind wins when
// several rows recognise the same object.
constexpr struct {
  std::string_view name;
  KindCategory category;
} kKindRows[] = {
    {"modelResource", Resource},
    {"mesh", Resource},
    {"sphere", Resource},
    {"box", Resource},
    {"cylinder", Resource},
    {"plane", Resource},
    {"extruder", Resource},
    {"particle", Resource},
    {"edges", Modifier},
    {"collision", Modifier},
    {"sds", Modifier},
    {"meshDeform", Modifier},
    {"keyAnimation", Modifier},
    {"bonesAnimation", Modifier},
    {"lod", Parameters},
    {"physicsParam", Parameters},
    {"keyParm", Parameters},
    {"bonesParam", Parameters},
    {"standard", AddingShader},
    {"painter", ReplacingShader},
    {"inker", AddingShader},
    {"engraver", ReplacingShader},
    {"newsprint", ReplacingShader},
    {"physicsmesh", Resource},
    {"normalMap", AddingShader},
    {"parallaxMap", AddingShader},
    {"blurmotion", AddingShader},
    {"fresnel", AddingShader},
};

// What each script modifier stands for, by the rows of the kinds above; the rows of one name follow each other,
// attached first to last and taken away last to first.
constexpr struct {
  std::string_view name;
  // Index into kKindRows: "toon" with 8, 19 and 20 is edges, then painter, then inker.
  int kind;
} kCompositionRows[] = {
    {"sds", 10},
    {"lod", 0},
    {"lod", 14},
    {"collision", 9},
    {"collision", 15},
    {"keyFramePlayer", 12},
    {"keyFramePlayer", 16},
    {"bonesPlayer", 13},
    {"bonesPlayer", 17},
    {"meshDeform", 11},
    {"toon", 8},
    {"toon", 19},
    {"toon", 20},
    {"inker", 8},
    {"inker", 20},
    {"toon1", 8},
    {"toon1", 21},
    {"toon1", 20},
    {"toon2", 8},
    {"toon2", 22},
    {"toon2", 20},
};

// The loops below run to the class's own counts, so a row added to a table without raising its
// count in the header stops the build here.
static_assert(std::size(kKindRows) == 28 && std::size(kCompositionRows) == 21);

}  // namespace

CZun3dModifierMgr& CZun3dModifierMgr::Get() {
  static CZun3dModifierMgr manager;
  return manager;
}

// The parts point into kinds_ and are not copies, so hooks registered later show up in the
// compositions too.
CZun3dModifierMgr::CZun3dModifierMgr() {
  for (int row = 0; row < kKindCount; ++row) kinds_[row] = {kKindRows[row].name, kKindRows[row].category, {}};
  for (int row = 0; row < kCompositionCount; ++row) compositionParts_[row] = &kinds_[kCompositionRows[row].kind];
}

void CZun3dModifierMgr::init() {
  if (initialised_) return;
  for (int row = 0; row < kKindCount; ++row) kindSymbols_[row] = sym_NameStoreFind(kKindRows[row].name);
  for (int row = 0; row < kCompositionCount; ++row) {
    compositionSymbols_[row] = sym_NameStoreFind(kCompositionRows[row].name);
  }
  initialised_ = true;
}

// There is no early exit, so that rows sharing a name would all get the hooks; registering a name
// again replaces its earlier hooks.
ZunResult CZun3dModifierMgr::registerKind(std::string_view name, const EngineKindHooks& hooks) {
  bool found = false;
  for (EngineKind& kind : kinds_) {
    if (kind.name == name) kind.hooks = hooks, found = true;
  }
  return found ? kOk : kErr3dNotFound;
}

ZunResult CZun3dModifierMgr::findWrapperClass(QLXMarker& object, WrapperMaker& out) const {
  out = nullptr;
  const EngineKind* kind = nullptr;
  KindCategory category = None;
  if (const ZunResult result = findKindByObject(object, kind, category); failed(result)) return result;
  // An object of no known kind, or of a kind registered without a wrapper, gives kOk with a null
  // maker, so callers must check both.
  if (kind) out = kind->hooks.wrapper;
  return kOk;
}

ZunResult CZun3dModifierMgr::findKindBySymbol(Symbol symbol, const EngineKind*& kind, KindCategory& category) const {
  kind = nullptr;
  category = None;
  if (!initialised_) return kErr3dGone;
  for (int row = 0; row < kKindCount; ++row) {
    if (kindSymbols_[row] == symbol) {
      kind = &kinds_[row];
      category = kind->category;
      break;
    }
  }
  return kOk;
}

ZunResult CZun3dModifierMgr::findKindByObject(QLXMarker& object, const EngineKind*& kind,
                                              KindCategory& category) const {
  kind = nullptr;
  category = None;
  if (!initialised_) return kErr3dGone;
  for (const EngineKind& row : kinds_) {
    // Kinds whose hooks are not registered yet are passed over.
    if (row.hooks.answers && row.hooks.answers(object)) {
      kind = &row;
      category = row.category;
      break;
    }
  }
  return kOk;
}

ZunResult CZun3dModifierMgr::composition(Symbol modifier, std::span<const EngineKind* const>& parts) {
  parts = {};
  if (!initialised_) return kErr3dGone;
  int first = 0;
  while (first < kCompositionCount && compositionSymbols_[first] != modifier) ++first;
  int end = first;
  while (end < kCompositionCount && compositionSymbols_[end] == modifier) ++end;
  // The two scans bound one unbroken run of equal symbols: "toon1" starts at row 15 and ends
  // before 18, giving three parts. For an unknown symbol both stop at 21 and the span is empty.
  parts = std::span<const EngineKind* const>(compositionParts_ + first, compositionParts_ + end);
  return kOk;
}

}  // namespace ruvi
