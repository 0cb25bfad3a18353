// `applyFilter` and `perlinNoise`.
#include <algorithm>

#include "script/collections/list.h"
#include "script/image/filter_object.h"
#include "script/image/image_call.h"
#include "script/image/noise.h"
#include "script/values/rect_point.h"

namespace ruvi::imageMethod {
namespace {

constexpr uint8_t kOpaqueAlpha = 255;
constexpr int kNoiseArguments = 7;  // with the receiver

void applyEach(ImageCall& call, const ListObject& filters, const GfxRect& rect) {
  // The size is read again and the element copied on each turn, so no iterator or reference into
  // the list is held while a filter runs.
  for (size_t index = 0; index < filters.elements.size(); ++index) {
    const ScriptValue element = filters.elements[index];
    // Void and 0 are passed over as empty places. Anything else that is no filter raises an error
    // and ends the run, with the effects of the filters before it kept.
    if (element.isVoid() || (element.isInteger() && element.integer() == 0)) continue;
    const auto* filter = element.as<FilterObject>();
    if (!filter) call.fail(ScriptError::WrongType, element);
    if (!filter || failed(flt_Apply(call.vm, *filter, *call.pixmap, rect))) return;
  }
}

// One point serves every octave; a list has a point for each.
void readOffsets(VmContext& vm, const ScriptValue& given, NoiseParams& params) {
  const auto offsetOf = [&vm](const ScriptValue& value) {
    GfxPointD point;
    val_GetFloatPair(vm, value, point);
    return NoiseOffset{point.x, point.y};
  };
  if (val_ToPoint(vm, given)) {
    params.offsets.fill(offsetOf(given));
  } else if (const ListObject* list = val_AsList(given)) {
    // Entries beyond the octaves that params can hold are ignored, and octaves beyond a shorter
    // list keep the offsets they had.
    for (size_t octave = 0; octave < std::min(list->elements.size(), params.offsets.size()); ++octave) {
      params.offsets[octave] = offsetOf(list->elements[octave]);
    }
  }
}

std::optional<NoiseParams> noiseParamsOf(ImageCall& call) {
  const auto number = [&call] { return val_ToFloat(call.vm, call.take()); };
  const auto integer = [&call] { return val_ToInteger(call.vm, call.take()); };
  // Each take() moves on to the next argument, so these reads must stay in the script's order.
  // Separate declarators are evaluated left to right, which arguments of one function call would
  // not be.
  const auto baseX = number(), baseY = number();
  const auto octaves = integer(), seed = integer(), stitch = integer(), fractal = integer();
  if (!baseX || !baseY || !octaves || !seed || !stitch || !fractal) return std::nullopt;
  // The octave count is clamped while still 64 bits wide, so a huge number ends at
  // kMaxNoiseOctaves and -1 at 0 before the cast narrows it.
  NoiseParams params{*baseX, *baseY,       static_cast<int>(std::clamp<int64_t>(*octaves, 0, kMaxNoiseOctaves)),
                     *seed,  *stitch != 0, *fractal != 0};

  const ImageOptions options(call.vm, call.take());
  params.grayscale = options.integer(sym::grayscale).value_or(0) != 0;
  params.channels = options.integer(sym::channelOptions).value_or(params.channels);
  readOffsets(call.vm, options.value(sym::offsets), params);
  return params;
}

bool img_PerlinNoise(const Pixmap& pixmap, NoiseParams params) {
  if (pixmap.depth != kFormatRgb32.depth) return false;
  // params is this function's own copy, so dropping the alpha channel for an image that has none
  // does not reach the caller.
  if (!pixmap.hasAlpha()) params.channels &= ~kNoiseAlpha;
  const NoiseGenerator generator(params, pixmap.width, pixmap.height);
  for (int y = 0; y < pixmap.height; ++y) generator.fillRow(y, std::span(pixmap.row32(y), pixmap.width));
  return true;
}

}  // namespace

ScriptValue applyFilter(ImageCall& call) {
  if (call.count() < 2 || call.count() > 3) return call.fail(ScriptError::WrongArgumentCount);
  const ScriptValue given = call[2];
  if (call.count() == 3 && !call.rectAt(3)) return call.fail(ScriptError::WrongType, call[3]);
  // Without a third argument the whole image is filtered; a given rectangle goes through the
  // call's mapping first.
  const GfxRect rect = call.count() == 3 ? call.mapped(*call.rectAt(3)) : call.pixmap->bounds();

  const ListObject* list = val_AsList(given);
  const auto* filter = given.as<FilterObject>();
  if (!list && !filter) return call.fail(ScriptError::WrongType, given);
  // Filters work on 32 bits, and take an image without alpha as opaque.
  if (call.pixmap->depth == kFormatRgb32.depth) {
    if (!call.pixmap->hasAlpha()) pix_SetAlpha(*call.pixmap, kOpaqueAlpha);
    // flt_Apply raises its own script error, so its result can be dropped here; the cast also
    // gives both branches the type void.
    list ? applyEach(call, *list, rect) : (void)flt_Apply(call.vm, *filter, *call.pixmap, rect);
  }
  // The change is reported even after a failure, since earlier filters of a list may have altered
  // pixels by then.
  return call.changed(true, std::nullopt);
}

ScriptValue perlinNoise(ImageCall& call) {
  if (call.count() < kNoiseArguments) return call.fail(ScriptError::WrongArgumentCount);
  // When an argument cannot be converted, the pixels stay untouched and no change is reported; the
  // answer is 0 either way.
  if (const auto params = noiseParamsOf(call))
    call.changed(img_PerlinNoise(*call.pixmap, *params), call.pixmap->bounds());
  return 0;
}

}  // namespace ruvi::imageMethod
