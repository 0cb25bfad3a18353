// The member's search for the models under a ray of the world.
#include <algorithm>
#include <string>

#include <fmt/core.h>

#include "3d/scene/models/model.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/world/member_method_steps.h"
#include "interfaces/host/lists.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/host/values.h"

namespace ruvi::member_method {
namespace {

// Sets form to the level's bit of the pick's options, 0x10 for #simple or 0x20 for #detailed. When
// the value is refused, form keeps what it held and failure gets the text for the script.
ZunResult readLevel(const ScriptValue& value, uint32_t& form, std::string& failure) {
  const int32_t level = value.isSymbol() ? LookupConstant(value.symbol()) : 0;
  if (level != constant3d::kSimple && level != constant3d::kDetailed) {
    failure = value.isSymbol()
                  ? fmt::format("#{} is not a level of detail: #simple or #detailed", sym_GetName(value.symbol()))
                  : "A level of detail is #simple or #detailed";
    return kErrBadParam;
  }
  form = level == constant3d::kSimple ? 0x10 : 0x20;
  return kOk;
}

ZunResult readMaximum(const ScriptValue& value, uint32_t& maximum) {
  if (!value.isNumber()) return kErrIntegerExpected;
  maximum = WholeNumber<uint32_t>(value);
  return kOk;
}

// The models of a script list; whatever is no model of this world is left out.
ZunResult readCandidates(CZun3dWorld& world, const ScriptValue& list, std::vector<Ref<QLXNode>>& out) {
  const auto lists = query<IZunMmList>(world.callback());
  const auto services = query<IZunMmXValueServices>(world.callback());
  if (!lists || !services) return kErrNoInterface;
  const int32_t count = lists->Count(list);
  // Places in a script list run from 1 to its count, so an empty list adds nothing and succeeds.
  for (int32_t at = 1; at <= count; ++at) {
    ScriptValue item;
    Ref<IZunMmXValue> object;
    if (const ZunResult result = lists->GetAt(list, at, item); failed(result)) return result;
    // An item that does not convert ends the whole call with its error; only one that converts and
    // then proves to hold no model is passed over.
    if (const ZunResult result = services->ValueToXValue(item, object); failed(result)) return result;
    const auto wrapper = query<World3dWrapper>(*object);
    const auto model = wrapper && wrapper->object() ? qlxQuery<QLXModel>(wrapper->object()) : nullptr;
    // A model listed twice goes in twice.
    if (model) out.emplace_back(model.get());
  }
  return kOk;
}

}  // namespace

// (origin, direction [, #simple | #detailed | maximum | options]) or (origin, direction, maximum, level [, models]).
ZunResult modelsUnderRay(CZun3dWorld& world, ZunMmCallInfo& call) {
  const size_t count = argumentCount(call);
  if (count < 2 || count > 5) return kErrArguments5;
  const auto vectors = query<IZunMmVectorServices>(world.callback());
  const auto lists = query<IZunMmList>(world.callback());
  if (!vectors || !lists) return kErrNoInterface;
  // With an origin and a direction alone, nothing below touches the pick's options, so the values
  // that RayPick starts with hold.
  CZun3dWorld::RayPick pick;
  MmVector origin, direction;
  if (const ZunResult result = vectors->ValueToVector(argument(call, 0), origin); failed(result)) return result;
  if (const ZunResult result = vectors->ValueToVector(argument(call, 1), direction); failed(result)) return result;
  std::copy_n(origin.begin(), 3, pick.origin);
  std::copy_n(direction.begin(), 3, pick.direction);
  // The pick only points at this vector, so it has to live until modelsUnderRay returns.
  std::vector<Ref<QLXNode>> candidates;
  uint32_t form = 0x10;
  if (count == 3) {
    const ScriptValue& options = argument(call, 2);
    if (options.isSymbol()) {
      if (const ZunResult result = readLevel(options, form, call.failure); failed(result)) return result;
      // The low bits tell whether a maximum came with the call: 1 without, 2 with. So #detailed
      // alone gives 0x21, and a maximum alone gives 0x12, which is #simple with a maximum.
      pick.options = form | 1;
    } else if (options.isNumber()) {
      if (const ZunResult result = readMaximum(options, pick.maximum); failed(result)) return result;
      pick.options = 0x12;
    } else if (lists->Count(options) <= 0) {
      // Neither a level, a count nor a list of options: what is left is read as the count that it is not.
      return kErrIntegerExpected;
    } else {
      ScriptValue value;
      uint32_t limit = 1;
      // A property that GetProp cannot give leaves its setting as it was, but a maximum, level or
      // model list that is there and cannot be read fails the call. With a maximum of 5 and
      // #detailed, the options end as 0x20 | 2, which is 0x22.
      if (!failed(lists->GetProp(options, ConstantSymbol(constant3d::kMaxNumberOfModels), value))) {
        if (const ZunResult result = readMaximum(value, pick.maximum); failed(result)) return result;
        limit = 2;
      }
      if (!failed(lists->GetProp(options, ConstantSymbol(constant3d::kLevelOfDetail), value))) {
        if (const ZunResult result = readLevel(value, form, call.failure); failed(result)) return result;
      }
      if (!failed(lists->GetProp(options, ConstantSymbol(constant3d::kModelList), value))) {
        if (const ZunResult result = readCandidates(world, value, candidates); failed(result)) return result;
        // Set even when the list held no model, so the search gets an empty vector rather than no
        // list.
        pick.candidates = &candidates;
      }
      // Unlike the settings above, a distance that is not a number is ignored instead of failing
      // the call.
      if (!failed(lists->GetProp(options, ConstantSymbol(constant3d::kMaxDistance), value)) && value.isNumber()) {
        pick.maximumDistance = static_cast<float>(value.number());
      }
      pick.options = form | limit;
    }
  } else if (count >= 4) {
    if (const ZunResult result = readMaximum(argument(call, 2), pick.maximum); failed(result)) return result;
    if (const ZunResult result = readLevel(argument(call, 3), form, call.failure); failed(result)) return result;
    // These forms always carry a maximum, so the low bits are 2; #simple gives 0x12, the same as a
    // maximum alone.
    pick.options = form | 2;
    if (count == 5) {
      if (const ZunResult result = readCandidates(world, argument(call, 4), candidates); failed(result)) return result;
      pick.candidates = &candidates;
    }
  }
  return world.modelsUnderRay(pick, call.result);
}

}  // namespace ruvi::member_method
