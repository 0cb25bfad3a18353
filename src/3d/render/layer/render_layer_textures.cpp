// The render layer's textures and render targets: ids, the texture state of each unit, texture data, and the
// stack of targets that drawing goes into, the window's or a texture's.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "3d/render/layer/render_layer_core.h"
#include "3d/render/layer/status_check.h"

namespace ruvi {
namespace {

// In the low word of a target id this stands for the window, not a texture. As a face it is the
// value for which BeginTexture marks a record as not ready.
constexpr uint32_t kAllOnes = 0xFFFFFFFF;
constexpr uint32_t kCompressed4 = 6;
constexpr uint32_t kCompressed2 = 7;
constexpr uint32_t kDefaultFormat = 9;

// A target id packs the texture id in its low 32 bits and the face in its high 32 bits:
// 0x0000000200000005 is face 2 of texture 5.
uint32_t lowWord(QLXRenderTargetId id) { return static_cast<uint32_t>(id); }
uint32_t highWord(QLXRenderTargetId id) { return static_cast<uint32_t>(id >> 32); }

bool is16Bit(uint32_t format) { return format >= 2 && format <= 5; }

}  // namespace

QLXRESULT CQLXRenderLayer2::GenerateTextureId(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  return textureIds_->GetId(out);
}

// Takes the id out of what refers to it before releasing it: the record table first, then the
// logical units, then the hardware units. The id is released last, so none of these units still
// names it if it is handed out again.
QLXRESULT CQLXRenderLayer2::DeleteTexture(uint32_t textureId) {
  QLX_NEEDS_STATUS
  if (textures_) {
    if (Ref<IRLTextureObject> record = textures_->find(textureId)) {
      textures_->remove(textureId);
      record->name = 0;  // its name goes below, once
    }
  }
  for (uint32_t unit = 0; unit < units_.size(); ++unit) {
    // Going through SetActiveTexture also recomputes flipT, which a deleted compressed texture
    // would otherwise leave set.
    if (units_[unit] && units_[unit]->textureId == textureId) SetActiveTexture(unit, 0);
  }
  for (auto& unit : hardwareUnits_) {
    if (unit->textureId == textureId) unit->textureId = 0;
  }
  return textureIds_->ReleaseId(textureId);
}

// An id from GenerateTextureId is not yet a texture: it answers false until a record is stored
// under it, as GetTextureObject does on first use.
QLXRESULT CQLXRenderLayer2::IsTexture(uint32_t textureId, bool* out) {
  QLX_NEEDS_STATUS
  if (!out) return qlx::kNullPointer;
  *out = textures_ && textures_->contains(textureId);
  return cache_.status;
}

// Records the binding first and judges it afterwards, so a kFailed answer still leaves the new id
// on the unit. An id without a record is accepted, and with it flipT turns false.
QLXRESULT CQLXRenderLayer2::SetActiveTexture(uint32_t unit, uint32_t textureId) {
  if (unit >= units_.size()) return qlx::kNotSupported;
  QLX_NEEDS_STATUS
  if (!units_[unit]) return qlx::kNotInitialised;
  IRLTextureUnit& state = *units_[unit];
  state.textureId = textureId;
  Ref<IRLTextureObject> record = textures_ ? textures_->find(textureId) : nullptr;
  QLXRESULT result = cache_.status;
  if (record && record->renderTexture) {
    // Sampling a texture that is being drawn into is undefined in OpenGL ES, so the current
    // target, or a render texture that EndTexture has not made ready again, answers kFailed.
    const bool drawnInto = !cache_.renderingToWindow && lowWord(cache_.currentRenderTarget) == textureId;
    result = drawnInto || !record->ready ? qlx::kFailed : result;
  }
  state.flipT = record && record->compressed;
  state.target = gl_enum::kTexture2D;
  return result;
}

QLXRESULT CQLXRenderLayer2::SetTextureBlendConstant(uint32_t unit, float value) {
  QLX_NEEDS_STATUS
  if (unit >= units_.size()) return qlx::kOutOfRange;
  if (!units_[unit]) return qlx::kNotInitialised;
  units_[unit]->blendConstant = value;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetTextureBlendSource(uint32_t unit, int32_t source) {
  QLX_NEEDS_STATUS
  if (unit >= units_.size()) return qlx::kOutOfRange;
  if (!units_[unit]) return qlx::kNotInitialised;
  units_[unit]->blendSource = source;
  return cache_.status;
}

// Axis 0 is the S direction and 1 the T direction. The mode is stored on the unit, not on the
// texture, so it stays when SetActiveTexture binds another one.
QLXRESULT CQLXRenderLayer2::SetTextureWrap(uint32_t unit, uint32_t axis, int32_t mode) {
  if (unit >= units_.size()) return qlx::kOutOfRange;
  QLX_NEEDS_STATUS
  if (!units_[unit]) return qlx::kNotInitialised;
  if (axis > 1) return qlx::kOutOfRange;
  (axis == 0 ? units_[unit]->wrapS : units_[unit]->wrapT) = mode;
  return cache_.status;
}

// Checks an image and notes on the record whether it is compressed; the pixels are tested for null
// but not read. Size and null checks come before GetTextureObject, so an image refused by them
// creates no record.
QLXRESULT CQLXRenderLayer2::SetTextureData(uint32_t textureId, const QLXTextureImage& image) {
  const uint32_t format = image.format == kDefaultFormat ? cache_.defaultTextureFormat : image.format;
  if (ExceedsMaxTextureWidth(static_cast<int32_t>(image.width)) ||
      ExceedsMaxTextureHeight(static_cast<int32_t>(image.height))) {
    return qlx::kOutOfRange;
  }
  if (!image.data) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  Ref<IRLTextureObject> record;
  if (const QLXRESULT failed = GetTextureObject(textureId, &record, 0); qlxFailed(failed)) return failed;
  // Compressed formats return here, ahead of the source layout check. The flag set on the record
  // is what SetActiveTexture copies to flipT.
  if (format == kCompressed4 || format == kCompressed2) {
    record->compressed = true;
    return 1;
  }
  return !is16Bit(format) && image.sourceLayout > 1 ? qlx::kOutOfRange : cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetDefaultTextureFormat(uint32_t format) {
  // Stopping at 5 keeps 6, 7 and 9 out, so a default set here cannot lead SetTextureData into the
  // compressed branch or refer back to the default itself.
  if (format > 5) return qlx::kOutOfRange;
  cache_.defaultTextureFormat = format;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetTextureFilterMag(uint32_t textureId, uint32_t filter) {
  QLX_NEEDS_STATUS
  Ref<IRLTextureObject> record;
  // The record is fetched, and made if missing, before the filter is judged, so a refused filter
  // can still leave a new record with its initial filters.
  if (const QLXRESULT failed = GetTextureObject(textureId, &record, 0); qlxFailed(failed)) return failed;
  // Magnification has no mipmap filters in OpenGL ES, so only the two plain ones pass.
  if (filter != gl_enum::kNearest && filter != gl_enum::kLinear) return qlx::kFailed;
  record->magFilter = filter;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetTextureFilterMin(uint32_t textureId, uint32_t filter) {
  QLX_NEEDS_STATUS
  Ref<IRLTextureObject> record;
  if (const QLXRESULT failed = GetTextureObject(textureId, &record, 0); qlxFailed(failed)) return failed;
  const bool known = filter == gl_enum::kNearest || filter == gl_enum::kLinear ||
                     (filter >= gl_enum::kNearestMipmapNearest && filter <= gl_enum::kLinearMipmapLinear);
  if (!known) return qlx::kFailed;
  record->minFilter = filter;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetTextureFunc(uint32_t unit, int32_t function) {
  if (unit >= units_.size()) return qlx::kNotSupported;
  QLX_NEEDS_STATUS
  if (!units_[unit]) return qlx::kNotInitialised;
  units_[unit]->function = function;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::SetTextureCoordinateSource(uint32_t unit, int32_t source) {
  if (unit >= units_.size()) return qlx::kOutOfRange;
  QLX_NEEDS_STATUS
  if (!units_[unit]) return qlx::kNotInitialised;
  units_[unit]->coordinateSource = source;
  return cache_.status;
}

Ref<IRLTextureObject> CQLXRenderLayer2::NewTextureObject(uint32_t, bool renderTexture) {
  auto record = makeRef<IRLTextureObject>();
  record->renderTexture = renderTexture;
  return record;
}

// Finds the record or makes one, so callers need no separate creation step. renderTexture matters
// only when a record is made: an existing one keeps its kind, which is why CreateRenderTexture
// checks it again.
QLXRESULT CQLXRenderLayer2::GetTextureObject(uint32_t textureId, Ref<IRLTextureObject>* out, uint32_t renderTexture) {
  if (!out) return qlx::kNullPointer;
  if (!textures_) return qlx::kNotInitialised;
  if ((*out = textures_->find(textureId))) return qlx::kOk;
  Ref<IRLTextureObject> record = NewTextureObject(textureId, renderTexture != 0);
  record->name = textureId;
  *out = record;
  return textures_->insert(textureId, std::move(record));
}

// Render targets.

QLXRESULT CQLXRenderLayer2::CreateRenderTexture(uint32_t textureId, const QLXTextureImage& image) {
  if (ExceedsMaxTextureWidth(static_cast<int32_t>(image.width)) ||
      ExceedsMaxTextureHeight(static_cast<int32_t>(image.height))) {
    return qlx::kOutOfRange;
  }
  QLX_NEEDS_STATUS
  Ref<IRLTextureObject> record;
  if (const QLXRESULT failed = GetTextureObject(textureId, &record, 1); qlxFailed(failed)) return failed;
  // A plain texture under the id is not driven as a render texture.
  if (!record->renderTexture) return qlx::kNullPointer;
  record->width = image.width;
  record->height = image.height;
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::CreateOffscreenTarget() { return qlx::kNotSupported; }
QLXRESULT CQLXRenderLayer2::SelectOffscreenTarget() { return qlx::kNotSupported; }
QLXRESULT CQLXRenderLayer2::ReleaseOffscreenTarget() { return qlx::kNotSupported; }

QLXRESULT CQLXRenderLayer2::SetRenderTarget(uint32_t textureId) {
  return SetRenderTargetId(qlxRenderTarget(textureId));
}

QLXRESULT CQLXRenderLayer2::SetRenderTargetFace(uint32_t textureId, uint32_t face) {
  return SetRenderTargetId(qlxRenderTarget(textureId, face));
}

QLXRESULT CQLXRenderLayer2::ReadRenderTarget(uint32_t textureId, void* buffer, uint32_t size) {
  QLX_NEEDS_STATUS
  if (textureId == kAllOnes) return cache_.status;
  Ref<IRLTextureObject> record = textures_ ? textures_->find(textureId) : nullptr;
  if (!record || !record->renderTexture) return qlx::kNullPointer;
  if (!buffer) return qlx::kNullPointer;
  // Four bytes a pixel, multiplied in 64 bits so that large sizes do not wrap at 32: 640 by 480
  // needs 1,228,800 bytes.
  const uint64_t needed = static_cast<uint64_t>(record->width) * record->height * 4;
  if (size < needed) return qlx::kBufferTooSmall;
  // Nothing is drawn here, so nothing was drawn into it.
  std::memset(buffer, 0, needed);
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::ReadRenderTargetFace(uint32_t textureId, uint32_t, void*, uint32_t) {
  QLX_NEEDS_STATUS
  if (textureId == kAllOnes) return cache_.status;
  Ref<IRLTextureObject> record = textures_ ? textures_->find(textureId) : nullptr;
  return record && record->renderTexture ? qlx::kOk : qlx::kNullPointer;
}

QLXRESULT CQLXRenderLayer2::PushRenderTargetState() {
  renderTargets_.push_back({cache_.deviceArea, cache_.windowArea, cache_.currentRenderTarget});
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::GetTopRenderTargetState(QLXRenderTargetId* id, QLXRect* deviceArea, QLXRect* windowArea) {
  if (!id || !deviceArea || !windowArea) return qlx::kNullPointer;
  if (renderTargets_.empty()) return qlx::kShortRead;
  const RenderTargetState& top = renderTargets_.back();
  *id = top.id;
  *deviceArea = top.deviceArea;
  *windowArea = top.windowArea;
  return qlx::kOk;
}

// Restores cache_ only; binding the restored target is left to the caller, as SetRenderTargetId
// does with BeginRenderTarget.
QLXRESULT CQLXRenderLayer2::PopRenderTargetState() {
  QLXRenderTargetId id = kQlxWindowTarget;
  QLXRect device, window;
  if (const QLXRESULT failed = GetTopRenderTargetState(&id, &device, &window); qlxFailed(failed)) return failed;
  cache_.currentRenderTarget = id;
  cache_.deviceArea = device;
  cache_.windowArea = window;
  renderTargets_.pop_back();
  return qlx::kOk;
}

// Ends because each pop removes one entry, and leaves the cache with the values of the earliest
// push. No target is bound here.
QLXRESULT CQLXRenderLayer2::PopAllRenderTargetStates() {
  while (!renderTargets_.empty()) PopRenderTargetState();
  return qlx::kOk;
}

// Enters a texture or, for all ones in the low word, leaves the current one. Leaving pops one
// level, so with texture 7 entered from texture 5 it returns to 5 and not to the window.
QLXRESULT CQLXRenderLayer2::SetRenderTargetId(QLXRenderTargetId id) {
  const int32_t width = cache_.deviceArea.width;
  const int32_t height = cache_.deviceArea.height;
  if (static_cast<int32_t>(lowWord(id)) < 0) {
    if (lowWord(id) != kAllOnes) return qlx::kBadArgument;
    // Leaving is refused when the window is already current or nothing was pushed. EndRenderTarget
    // comes last in the condition, so the record is marked ready only when there is a level to go
    // back to.
    if (lowWord(cache_.currentRenderTarget) == kAllOnes || renderTargets_.empty() ||
        qlxFailed(EndRenderTarget(cache_.currentRenderTarget))) {
      return qlx::kInterrupted;
    }
    PopRenderTargetState();
    if (qlxFailed(BeginRenderTarget(cache_.currentRenderTarget, nullptr, nullptr))) return qlx::kNullPointer;
    cache_.renderingToWindow = lowWord(cache_.currentRenderTarget) == kAllOnes;
    return qlx::kOk;
  }
  if (qlxFailed(EndRenderTarget(cache_.currentRenderTarget))) return qlx::kInterrupted;
  // Minus one marks a size that was not reported; the earlier device area's size is then used.
  int32_t reportedWidth = -1, reportedHeight = -1;
  const QLXRESULT begun = BeginRenderTarget(id, &reportedWidth, &reportedHeight);
  if (qlxFailed(begun)) {
    // Back to the target that was current; the caller learns why the new one failed.
    BeginRenderTarget(cache_.currentRenderTarget, nullptr, nullptr);
    return begun;
  }
  // Pushed only after the new target has begun, so a failure above leaves the stack as it was, and
  // before the cache changes, so the saved values are the old ones.
  PushRenderTargetState();
  cache_.currentRenderTarget = id;
  cache_.renderingToWindow = false;
  const QLXRect area = {0, 0, reportedWidth < 0 ? width : reportedWidth, reportedHeight < 0 ? height : reportedHeight};
  cache_.deviceArea = cache_.windowArea = area;
  return begun;
}

// A texture drawn into gives its own size, the area that viewports are placed in while it is the target.
QLXRESULT CQLXRenderLayer2::BeginRenderTarget(QLXRenderTargetId id, int32_t* width, int32_t* height) {
  if (lowWord(id) == kAllOnes) return BindWindowTarget();
  Ref<IRLTextureObject> record = textures_ ? textures_->find(lowWord(id)) : nullptr;
  if (!record || !record->renderTexture) return qlx::kNullPointer;
  if (width && height && record->width > 0 && record->height > 0) {
    *width = static_cast<int32_t>(std::min<uint32_t>(record->width, INT32_MAX));
    *height = static_cast<int32_t>(std::min<uint32_t>(record->height, INT32_MAX));
  }
  return BeginTexture(*record, highWord(id));
}

QLXRESULT CQLXRenderLayer2::EndRenderTarget(QLXRenderTargetId id) {
  if (lowWord(id) == kAllOnes) return qlx::kOk;
  Ref<IRLTextureObject> record = textures_ ? textures_->find(lowWord(id)) : nullptr;
  if (!record || !record->renderTexture) return qlx::kNullPointer;
  return EndTexture(*record, highWord(id));
}

QLXRESULT CQLXRenderLayer2::BindWindowTarget() { return MakeCurrent(); }

// Clears ready while the texture as a whole is the target; drawing into a single face leaves it as
// it is. EndTexture sets it in either case, and SetActiveTexture reads it.
QLXRESULT CQLXRenderLayer2::BeginTexture(IRLTextureObject& record, uint32_t face) {
  if (face == kAllOnes) record.ready = false;
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::EndTexture(IRLTextureObject& record, uint32_t) {
  record.ready = true;
  return qlx::kOk;
}

}  // namespace ruvi
