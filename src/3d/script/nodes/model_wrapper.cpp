#include "3d/script/nodes/model_wrapper.h"

#include "3d/base/marker.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/palette/palette.h"
#include "3d/script/support/results.h"
#include "3d/script/vocabulary/vocabulary.h"
#include "interfaces/host/values.h"

namespace ruvi {
namespace {

enum ModelProperty : int32_t { kResource = 9, kLoadPriority = 14, kVisibility = 15, kDebug = 17 };
// The ten visibilities, in the engine's order, are consecutive constants from #none.
constexpr int32_t kFirstVisibility = 92, kVisibilityCount = 10;
constexpr ZunResult kErrNotForModels = 0x80040014;

}  // namespace

ZunResult CZun3dModelWrapper::getOwnProp(int32_t index, ValueSpan, ScriptValue& out) {
  auto* model = dynamic_cast<QLXModel*>(node());
  if (!model) return kErr3dGone;
  switch (index) {
    case kResource: {
      uint32_t id = 0;
      Ref<QLXPalette> resources;
      Ref<QLXMarker> resource;
      out = ScriptValue::makeVoid();
      if (qlxFailed(model->GetResourceId(&id)) || id == kNoResource ||
          qlxFailed(world()->sceneGraph()->GetPalette(FamilyPalette(Family3d::ModelResources), &resources)) ||
          qlxFailed(resources->GetResourcePtr(id, &resource)) || !resource) {
        return kOk;
      }
      return world()->valueOf(Family3d::ModelResources, resource.get(), out);
    }
    case kLoadPriority: out = ScriptValue::makeVoid(); return kOk;
    case kVisibility: {
      const uint32_t visibility = model->GetVisibility();
      if (visibility >= kVisibilityCount) return kErrNotForModels;
      out = ConstantSymbol(kFirstVisibility + static_cast<int32_t>(visibility));
      return kOk;
    }
    case kDebug: out = model->GetDebugDisplay() ? 1 : 0; return kOk;
    default: return kErrNoSuchProperty;
  }
}

ZunResult CZun3dModelWrapper::setOwnProp(int32_t index, ValueSpan, const ScriptValue& value) {
  auto* model = dynamic_cast<QLXModel*>(node());
  if (!model) return kErr3dGone;
  switch (index) {
    case kResource: {
      if (value.isVoid() || (value.isInteger() && value.integer() == 0))
        return MapEngineResult(model->SetResourceId(kNoResource));
      if (value.isNumber()) return kErrTypeMismatch;
      if (!value.isObject()) return kOk;
      const auto services = query<IZunMmXValueServices>(callback());
      Ref<IZunMmXValue> object;
      if (!services || failed(services->ValueToXValue(value, object))) return kErrBadParam;
      const auto wrapper = query<World3dWrapper>(*object);
      if (!wrapper || !wrapper->alive()) return kErrBadParam;
      uint32_t id = 0;
      if (failed(world()->entryId(Family3d::ModelResources, *wrapper->object(), id))) return kErrBadParam;
      return MapEngineResult(model->SetResourceId(id));
    }
    case kVisibility: {
      if (!value.isSymbol()) return kErrSymbolExpected;
      const int32_t visibility = LookupConstant(value.symbol()) - kFirstVisibility;
      if (visibility < 0 || visibility >= kVisibilityCount) return kErrTypeMismatch;
      model->SetVisibility(static_cast<uint32_t>(visibility));
      return kOk;
    }
    case kDebug: {
      int64_t flag = 0;
      if (failed(utils().ValueToInteger(value, flag))) return kErrTypeMismatch;
      model->SetDebugDisplay((flag & 0xFF) != 0);
      return kOk;
    }
    default: return kErr3dNotFound;
  }
}

}  // namespace ruvi
