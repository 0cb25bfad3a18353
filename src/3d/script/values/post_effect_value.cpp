/*
 * Wraps one engine post effect and translates between script values and the typed data the effect
 * holds. Make creates the effect for a kind, after which GetProp and SetProp split names two ways:
 * the texture and op lists are kept on this object as script lists, while other names go straight
 * to the engine effect. A changed list reaches the engine only when applyTextureList or
 * applyOpList is called, which empties the engine's list and fills it again from the script's. A
 * list is offered only if the effect says it accepts one.
 */
#include "3d/script/values/post_effect_value.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "3d/render/textures/texture_object.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/values/transform_value.h"
#include "3d/script/vocabulary/vocabulary.h"
#include "3d/script/world/world_object.h"
#include "interfaces/host/lists.h"
#include "interfaces/host/values.h"
#include "interfaces/module/matrix.h"
#include "interfaces/symbol.h"

namespace ruvi {
namespace {

inline constexpr ZunResult kErrUnknownEffectKind = 0x800407da;
inline constexpr ZunResult kErrNoEffectList = 0x80040013;
inline constexpr QLXRESULT kEngineNoEffectList = static_cast<QLXRESULT>(0x80000013);

// The order has to agree with the indexes that LookupPropertyIndex gives for Kind3d::PostEffect,
// as the two are compared directly.
enum Property : int32_t { kType, kIlk, kTextureList, kOpList };
constexpr int32_t kDbgPropList = 0;

// The lists hold at most seven entries, of which the effect takes six.
constexpr int32_t kLongestList = 7;
constexpr int32_t kListTaken = 6;
// The size of the name array in CallMethod, and so the most engine names that dbgPropList can
// show.
constexpr size_t kMostPropertyNames = 20;

struct OpName {
  std::string_view name;
  uint32_t op;
};
// The names are matched exactly as written here; applyOpList takes any other text as add.
constexpr OpName kOps[] = {{"add", ppop::kAdd}, {"subtract", ppop::kSubtract}, {"multiply", ppop::kMultiply}};

}  // namespace

ZunResult CZun3dPPEffect::Make(IZunCallback& callback, const ScriptValue& kind, ScriptValue& out) {
  if (!kind.isSymbol()) return kErrSymbolExpected;
  // The value is wrapped only once its engine effect exists, so an unknown kind never reaches the
  // script as a half-made object.
  const auto made = makeRef<CZun3dPPEffect>(callback);
  if (const ZunResult result = made->createEffect(kind.symbol()); failed(result)) return result;
  return made->wrap(*made, out);
}

ZunResult CZun3dPPEffect::createEffect(Symbol kind) {
  Ref<QLXPPEffect> made = qlxCreatePPEffect(sym_GetName(kind));
  if (!made) return kErrUnknownEffectKind;
  // Both members are set together and only on success, so kind_ names the kind that effect_ was
  // made from.
  effect_ = std::move(made);
  kind_ = kind;
  return kOk;
}

// Hands out a pointer to the member itself, so that SetProp can replace the list through it. The
// pointer is good only as long as this object lives.
ZunResult CZun3dPPEffect::list(bool textures, ScriptValue*& out) {
  out = textures ? &textureList_ : &opList_;
  if (!out->isNone() && !out->isVoid()) return kOk;
  return lists().NewList(*out);
}

ZunResult CZun3dPPEffect::applyTextureList() {
  if (!effect_ || !effect_->AcceptsTextureList()) return kErrNoEffectList;
  // A list that was never used counts as empty, so applying it clears the engine's list.
  const int32_t count = textureList_.isNone() || textureList_.isVoid() ? 0 : lists().Count(textureList_);
  // Seven entries pass and the seventh is ignored; eight fail before the engine's list is touched.
  if (count > kLongestList) return kErrBadParam;
  std::vector<Ref<QLXTextureObject>>* textures = nullptr;
  // The effect gives access to its own vector, so the changes below need no call to store them. An
  // effect that gives none is not an error.
  if (qlxFailed(effect_->GetTextureList(&textures)) || !textures) return kOk;
  textures->clear();
  for (int32_t at = 1; at <= std::min(count, kListTaken); ++at) {
    ScriptValue item;
    Ref<World3dWrapper> wrapper;
    // Entries that are unreadable, no world object or no longer alive are skipped and the rest
    // close up: if the second of three is gone, the engine gets two textures and the third entry
    // becomes its second.
    if (failed(lists().GetAt(textureList_, at, item)) || failed(unwrap(item, wrapper)) || !wrapper->alive()) continue;
    if (const auto texture = qlxQuery<QLXTextureObject>(wrapper->object())) textures->push_back(texture);
  }
  return kOk;
}

ZunResult CZun3dPPEffect::applyOpList() {
  if (!effect_ || !effect_->AcceptsOpList()) return kErrNoEffectList;
  const int32_t count = opList_.isNone() || opList_.isVoid() ? 0 : lists().Count(opList_);
  if (count > kLongestList) return kErrBadParam;
  std::vector<uint32_t>* ops = nullptr;
  if (qlxFailed(effect_->GetOpList(&ops)) || !ops) return kOk;
  ops->clear();
  for (int32_t at = 1; at <= std::min(count, kListTaken); ++at) {
    ScriptValue item;
    std::string text;
    if (succeeded(lists().GetAt(opList_, at, item))) utils().ValueToString(item, text);
    const auto* named = std::ranges::find(kOps, text, &OpName::name);
    // Unlike a skipped texture, an unknown entry keeps its place as add, so that later ops do not
    // move: subtract, blur, multiply becomes subtract, add, multiply.
    ops->push_back(named == std::end(kOps) ? ppop::kAdd : named->op);
  }
  return kOk;
}

ZunResult CZun3dPPEffect::GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) {
  const int32_t index = LookupPropertyIndex(Kind3d::PostEffect, property);
  // Type and ilk come from this object alone, so they are answered before the check for an engine
  // effect.
  if (index == kType) return out = kind_, kOk;
  if (index == kIlk) return out = symbolValue("ppeffect"), kOk;
  if (!effect_) return kErr3dGone;
  if (index != kTextureList && index != kOpList) return getNamed(property, out);
  const bool textures = index == kTextureList;
  if (!(textures ? effect_->AcceptsTextureList() : effect_->AcceptsOpList())) {
    // Remembered for FailureText, which is given only the code and could not tell which list was
    // asked for. The view stays valid because it points at a string literal.
    refusedList_ = textures ? "texturelist" : "oplist";
    return kEngineNoEffectList;
  }
  ScriptValue* held = nullptr;
  if (const ZunResult result = list(textures, held); failed(result)) return result;
  // With no index, or more than one, the answer is the whole list; exactly one index picks an
  // entry.
  if (indexes.size() != 1) return out = *held, kOk;
  int64_t entry = 0;
  if (const ZunResult result = utils().ValueToInteger(indexes[0], entry); failed(result)) return result;
  return lists().GetAt(*held, entry, out);
}

// The code of a list that the kind keeps none of raises nothing of its own, so the effect says what it was.
std::string CZun3dPPEffect::FailureText(ZunResult result, Symbol) {
  if (result != static_cast<ZunResult>(kEngineNoEffectList) || refusedList_.empty()) return {};
  // The exchange clears the name as it is used, so one refused read gives its words once and a
  // later call does not repeat them.
  return fmt::format("The {} effect keeps no {}: its kind reads none", sym_GetName(kind_),
                     std::exchange(refusedList_, {}));
}

ZunResult CZun3dPPEffect::SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) {
  if (!effect_) return kErr3dGone;
  const int32_t index = LookupPropertyIndex(Kind3d::PostEffect, property);
  // Assigning type or ilk succeeds and changes nothing.
  if (index == kType || index == kIlk) return kOk;
  if (index != kTextureList && index != kOpList) return setNamed(property, value);
  const bool textures = index == kTextureList;
  if (!(textures ? effect_->AcceptsTextureList() : effect_->AcceptsOpList())) {
    // A refused write returns the mapped code and, unlike a read, records no list name for
    // FailureText.
    return MapEngineResult(kEngineNoEffectList);
  }
  ScriptValue* held = nullptr;
  if (const ZunResult result = list(textures, held); failed(result)) return result;
  if (indexes.size() == 1) {
    int64_t entry = 0;
    if (const ZunResult result = utils().ValueToInteger(indexes[0], entry); failed(result)) return result;
    return lists().SetAt(*held, entry, value);
  }
  // A copy of the list's entries, so that the script's own list stays the script's.
  ScriptValue copy;
  // The new list is filled completely before it replaces the held one, so an entry that cannot be
  // read leaves the old list in place. The length is not limited here but when the list is
  // applied.
  if (const ZunResult result = lists().NewList(copy); failed(result)) return result;
  for (int32_t at = 1, count = lists().Count(value); at <= count; ++at) {
    ScriptValue item;
    if (const ZunResult result = lists().GetAt(value, at, item); failed(result)) return result;
    if (const ZunResult result = lists().Append(copy, item); failed(result)) return result;
  }
  *held = copy;
  return kOk;
}

namespace {

// The 4 by 4 rows an effect takes from a script matrix: a convolution's nine values get a column and a row of ones,
// a colour adjustment's twelve get the row (0, 0, 0, 1), and any other matrix keeps what fits of it. Values the
// script matrix lacks are 0.
std::array<float, 16> effectRows(IZunMatrix& matrix, std::string_view name) {
  int32_t rowCount = 0, columnCount = 0;
  std::vector<float> values;
  if (succeeded(matrix.GetSize(rowCount, columnCount)) && rowCount > 0 && columnCount > 0) {
    values.resize(static_cast<size_t>(rowCount) * static_cast<size_t>(columnCount));
    // Values that cannot be read count as missing, so valueAt answers 0 for them while the fixed
    // ones below are still set.
    if (failed(matrix.GetData(rowCount, columnCount, values))) values.clear();
  }
  const auto valueAt = [&](size_t at) { return at < values.size() ? values[at] : 0.0f; };
  std::array<float, 16> rows{};
  if (name == "convolutionmatrix") {
    for (size_t row = 0; row < 3; ++row) {
      // Values are taken in sequence, whatever the matrix's shape. The numbers 1 to 9 give the
      // rows (1, 2, 3, 1), (4, 5, 6, 1), (7, 8, 9, 1) and (1, 1, 1, 1).
      for (size_t column = 0; column < 3; ++column) rows[row * 4 + column] = valueAt(row * 3 + column);
      rows[row * 4 + 3] = 1;
    }
    for (size_t column = 0; column < 4; ++column) rows[12 + column] = 1;
  } else if (name == "adjustcolormatrix") {
    for (size_t at = 0; at < 12; ++at) rows[at] = valueAt(at);
    rows[15] = 1;
  } else {
    for (int32_t row = 0; row < std::min(rowCount, 4); ++row) {
      for (int32_t column = 0; column < std::min(columnCount, 4); ++column) {
        // The source steps by its own column count and the target by 4. In a 2 by 6 matrix, row 1
        // column 0 is value 6 and lands in rows[4], while columns 4 and 5 are dropped.
        rows[static_cast<size_t>(row) * 4 + static_cast<size_t>(column)] =
            valueAt(static_cast<size_t>(row) * static_cast<size_t>(columnCount) + static_cast<size_t>(column));
      }
    }
  }
  return rows;
}

}  // namespace

ZunResult CZun3dPPEffect::getNamed(Symbol property, ScriptValue& out) {
  const std::string_view name = sym_GetName(property);
  if (!effect_->HasProperty(name)) return kErrBadParam;
  int32_t type = 0;
  const void* data = nullptr;
  if (qlxFailed(effect_->GetProperty(name, &type, &data)) || !data) return kErrBadParam;
  // The effect hands back untyped data, so the type it reports decides how the pointer is read; a
  // type without a case here is refused rather than guessed.
  switch (type) {
    case ppproperty::kFloat: return out = static_cast<double>(*static_cast<const float*>(data)), kOk;
    case ppproperty::kInteger: return out = int64_t{*static_cast<const int32_t*>(data)}, kOk;
    case ppproperty::kMatrix: {
      // A new 4 by 4 matrix object holding the rows.
      Ref<IZunMatrix> made;
      if (const ZunResult result = callback().CreateInstance(kMatrixClassId, made); failed(result)) return result;
      // The engine's matrix is read as 16 floats in a row, four to each row.
      if (const ZunResult result = made->SetData(4, 4, std::span(static_cast<const float*>(data), 16));
          failed(result)) {
        return result;
      }
      return wrap(*query<IZunMmXValue>(made), out);
    }
    default: return kErrBadParam;
  }
}

ZunResult CZun3dPPEffect::setNamed(Symbol property, const ScriptValue& value) {
  const std::string_view name = sym_GetName(property);
  // Unknown names are refused here, so a script cannot add properties to an effect.
  if (name.size() > 255 || !effect_->HasProperty(name)) return kErrBadParam;
  int32_t declared = 0;
  effect_->GetPropertyType(name, &declared);
  const auto key = static_cast<uint32_t>(symbolNumber(property));
  // An integer property takes integers only: a float matches neither of the two number branches.
  if (value.isInteger() && declared == ppproperty::kInteger) {
    const auto number = static_cast<int32_t>(value.integer());
    return MapEngineResult(effect_->SetProperty(name, key, ppproperty::kInteger, &number));
  }
  // An integer given for a float property is taken as a float.
  if ((value.isInteger() || value.isFloat()) && declared == ppproperty::kFloat) {
    // A number with no finite float form is refused before the engine sees it.
    const auto finite = FiniteFloat(value.number());
    if (!finite) return kErrOutOfRange;
    const float number = *finite;
    return MapEngineResult(effect_->SetProperty(name, key, ppproperty::kFloat, &number));
  }
  // A matrix object is stored as a matrix whatever the property declares.
  if (Ref<IZunMatrix> matrix; succeeded(unwrap(value, matrix))) {
    // The property's name, not its declared type, decides how the values are laid out.
    const std::array<float, 16> rows = effectRows(*matrix, name);
    return MapEngineResult(effect_->SetProperty(name, key, ppproperty::kMatrix, rows.data()));
  }
  Ref<IZun3dTransformMatrix> transform;
  if (declared == ppproperty::kMatrix && succeeded(unwrap(value, transform))) {
    MmMatrix elements{};
    if (const ZunResult result = transform->GetMatrix(elements); failed(result)) return result;
    // The transform's columns become the rows' elements.
    std::array<float, 16> rows{};
    for (int column = 0; column < 4; ++column) {
      // This transposes: elements[12], [13] and [14], from the fourth column, land in rows[3],
      // rows[7] and rows[11].
      for (int row = 0; row < 4; ++row) rows[row * 4 + column] = elements[column * 4 + row];
    }
    return MapEngineResult(effect_->SetProperty(name, key, ppproperty::kMatrix, rows.data()));
  }
  return kErrBadParam;
}

ZunResult CZun3dPPEffect::CallMethod(ZunMmCallInfo& call) {
  if (!effect_) return kErr3dGone;
  // dbgPropList is the one method answered here. Its list starts with the names from the
  // vocabulary and goes on with those the engine effect reports.
  if (LookupMethodIndex(Kind3d::PostEffect, call.method) != kDbgPropList) return kErrNotSupported;
  if (const ZunResult result = lists().NewList(call.result); failed(result)) return result;
  for (const Symbol name : ListPropertyNames(Kind3d::PostEffect, false)) {
    if (const ZunResult result = lists().Append(call.result, name); failed(result)) return result;
  }
  std::array<std::string, kMostPropertyNames> names;
  uint32_t count = kMostPropertyNames;
  // The count goes in as the room in the array and comes back as the number of names. If the
  // effect cannot list them, the vocabulary's names alone are still a good answer.
  if (qlxFailed(effect_->GetPropertyNames(names.data(), &count))) return kOk;
  // The second bound keeps the loop inside the array should the reported count be larger than its
  // room.
  for (uint32_t at = 0; at < count && at < kMostPropertyNames; ++at) {
    // The two lists are handled by this object and not as named engine values, so they are left
    // out of this half.
    if (names[at] == "texturelist" || names[at] == "oplist") continue;
    if (const ZunResult result = lists().Append(call.result, sym_NameStoreFind(names[at])); failed(result)) {
      return result;
    }
  }
  return kOk;
}

ZunResult CZun3dPPEffect::StringRep(ScriptValue& text) {
  text = ScriptValue(std::string(sym_GetName(kind_)));
  return kOk;
}

}  // namespace ruvi
