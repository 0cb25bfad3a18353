// Colours, dates, media, pictures, vectors and transforms.

#include "host/support/from_value.h"
#include "host/support/host_classes.h"
#include "host/values/stage_colors.h"
#include "interfaces/host/rich_values.h"
#include "registry/registry.h"
#include "script/modules/module_value.h"
#include "script/values/calendar.h"
#include "script/values/color.h"
#include "script/values/date.h"
#include "script/values/media.h"
#include "script/values/vector.h"

namespace ruvi {
namespace {

// Conversions out of a value report a wrong kind through refuseValue or fromValue. The two palette
// methods depend on the calling movie's stage, unlike the rest.
class RichValueServices final : public Service<IZunMmColor, IZunMmDate, IZunMmMediaValue> {
 public:
  ZunResult ValueToColor(const ScriptValue& value, ColorRecord& color) override { return fromValue(value, color); }
  ScriptValue ColorToValue(const ColorRecord& color) override { return val_ColorToValue(color); }
  ZunResult RGBToIndex(RgbTriple color, uint8_t& index) override { return stageIndexOfColor(color, index); }
  ZunResult IndexToRGB(int32_t index, RgbTriple& color) override { return stageColorOfIndex(index, color); }

  // The time of day counts forwards also before 1970.
  ScriptValue TimeToValue(int64_t seconds) override {
    DateRecord date{seconds / kSecondsPerDay, seconds % kSecondsPerDay};
    // Division truncates towards zero, so -1 second first gives day 0 and -1 seconds. Borrowing a
    // day turns that into day -1 and kSecondsPerDay - 1 seconds. An exact multiple leaves a
    // remainder of 0 and needs no borrowing.
    if (date.seconds < 0) date = {date.day - 1, date.seconds + kSecondsPerDay};
    return val_NewDateObject(date);
  }
  ZunResult ValueToTime(const ScriptValue& value, int64_t& seconds) override {
    const std::optional<DateRecord> date = val_ToDateRecord(value);
    int64_t total = 0;
    // The date is tested first because the products read through it. Day -1 with kSecondsPerDay -
    // 1 seconds adds up to -1 again, the reverse of TimeToValue. The sum is built in `total`, so a
    // date too far away for 64 bits leaves `seconds` untouched.
    if (!date || __builtin_mul_overflow(date->day, kSecondsPerDay, &total) ||
        __builtin_add_overflow(total, date->seconds, &total)) {
      return refuseValue(value, kErrFailed);
    }
    seconds = total;
    return kOk;
  }

  ZunResult ValueToMedia(const ScriptValue& value, Ref<MemHandle>& data) override {
    // Tested before the assignment, so a refused value leaves the caller's handle as it was.
    if (!val_ToMediaObject(value)) return refuseValue(value, kErrMediaExpected);
    data = val_ToMediaObject(value);
    return kOk;
  }
  ZunResult MediaToValue(Ref<MemHandle> data, ScriptValue& value) override {
    // A null handle is accepted here and leaves `value` unchanged, whereas PictureToValue answers
    // kErrBadParam for one.
    if (data) value = val_MakeMediaObject(std::move(data));
    return kOk;
  }
  ZunResult ValueToPicture(const ScriptValue& value, Ref<MemHandle>& picture) override {
    if (!val_ToPictureHandle(value)) return refuseValue(value, kErrPictureExpected);
    picture = val_ToPictureHandle(value);
    return kOk;
  }
  ZunResult PictureToValue(Ref<MemHandle> picture, ScriptValue& value) override {
    if (!picture) return kErrBadParam;
    value = val_NewPictureObject(std::move(picture));
    return kOk;
  }
};

// Vectors are read straight from the script's own ScriptVector, while transforms are module
// objects reached through IZun3dTransformMatrix.
class VectorServices final : public Service<IZunMmVectorServices> {
 public:
  bool IsVector(const ScriptValue& value) override { return val_ToVector(value) != nullptr; }
  ZunResult ValueToVector(const ScriptValue& value, MmVector& vector) override {
    const ScriptVector* own = val_ToVector(value);
    if (!own) return refuseValue(value, kErrVectorExpected);
    vector = {own->x, own->y, own->z, own->w};
    return kOk;
  }
  ZunResult VectorToValue(const MmVector& vector, ScriptValue& value) override {
    value = val_NewVector({vector[0], vector[1], vector[2], vector[3]});
    return kOk;
  }
  ZunResult VectorDataPtr(const ScriptValue& value, float*& floats) override {
    if (!IsVector(value)) return refuseValue(value, kErrVectorExpected);
    // Points into the script's own vector instead of a copy, so it must not be used after that
    // vector is gone.
    floats = &val_ToVector(value)->x;
    return kOk;
  }

  bool IsTransform(const ScriptValue& value) override { return isModuleTransform(value); }
  ZunResult TransformToMatrix(const ScriptValue& value, MmMatrix& matrix) override {
    // A module object without this interface gives a null transform and is refused like any other
    // wrong value.
    const auto transform = query<IZun3dTransformMatrix>(val_ToModuleValue(value));
    return transform ? transform->GetMatrix(matrix) : refuseValue(value, kErrTransformExpected);
  }
  ZunResult MatrixToTransform(const MmMatrix& matrix, ScriptValue& value) override {
    Ref<IZun3dTransformMatrix> transform;
    if (const ZunResult result = reg_CreateInstance(k3dTransformClassId, transform); failed(result)) return result;
    if (const ZunResult result = transform->SetMatrix(matrix); failed(result)) return result;
    // The new object is known by its matrix interface, but val_NewModuleValue is given an
    // IZunMmXValue, hence the second query. `value` is written last, so a failure at any step
    // leaves it alone.
    const auto object = query<IZunMmXValue>(transform);
    if (!object) return kErrNoInterface;
    value = val_NewModuleValue(object);
    return kOk;
  }
};

}  // namespace

void* queryRichValueServices(const ZunID& id, Ref<IZunUnknown>& holder) {
  // Both classes are local to this file, so a service class added above can be reached only once
  // it is named here.
  return queryAmong<RichValueServices, VectorServices>(id, holder);
}

}  // namespace ruvi
