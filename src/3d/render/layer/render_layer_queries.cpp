// The render layer's queries: what the state cache holds, what the hardware can do, and points projected through
// the cached matrices. A failed layer answers its status.
#include <cmath>
#include <type_traits>

#include "3d/render/layer/render_layer_core.h"
#include "3d/render/layer/status_check.h"

namespace ruvi {
namespace {

// A value from the state cache, answered as the layer's queries answer: a null `out` refused, the status of a
// layer that failed, else the value with the status.
template <class T>
QLXRESULT answerCached(QLXRESULT status, T* out, const std::type_identity_t<T>& value) {
  if (!out) return qlx::kNullPointer;
  // On failure `*out` keeps what the caller had in it. The null test above comes first, so a null
  // pointer is reported as such on a failed layer too.
  if (qlxFailed(status)) return status;
  *out = value;
  return status;
}

// A setting kept for the colour and the depth buffer apart; another buffer is out of range.
template <class T>
QLXRESULT answerForBuffer(QLXRESULT status, uint32_t buffer, T* out, const std::type_identity_t<T>& color,
                          const std::type_identity_t<T>& depth) {
  // The buffer is judged only once the pointer and the status are good; otherwise `answerCached`
  // below reports those errors first.
  if (out && qlxSucceeded(status) && buffer != kQlxColorBuffer && buffer != kQlxDepthBuffer) return qlx::kOutOfRange;
  // Here a buffer other than colour is depth, or else the call fails before the value is used.
  return answerCached(status, out, buffer == kQlxColorBuffer ? color : depth);
}

}  // namespace

QLXRESULT CQLXRenderLayer2::GetOpaqueBlock(std::array<uint8_t, 16>* out) {
  return answerCached(cache_.status, out, cache_.opaqueBlock);
}

QLXRESULT CQLXRenderLayer2::GetCullMode(uint32_t* out) { return answerCached(cache_.status, out, cache_.cullMode); }

QLXRESULT CQLXRenderLayer2::GetSupportedBufferFormats(uint32_t buffer, std::array<bool, 5>* out) {
  return answerForBuffer(cache_.status, buffer, out, cache_.colorFormats, cache_.depthFormats);
}

QLXRESULT CQLXRenderLayer2::GetBufferFormat(uint32_t buffer, int32_t* out) {
  return answerForBuffer(cache_.status, buffer, out, cache_.colorFormat, cache_.depthFormat);
}

// Does not look at the status, so the cached function, at first the default one, can be read
// before the layer is initialised.
QLXRESULT CQLXRenderLayer2::GetDepthMode(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = cache_.depthFunction;
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::GetFocalLength(float* out) {
  // Half the requested viewport height over the tangent of half the field of view, which is in
  // radians. A height of 480 and the default 0.7853982 (45 degrees) give 240 / 0.41421, about
  // 579.4. The requested rectangle is used, not the clipped one, so clipping does not change the
  // focal length.
  return answerCached(cache_.status, out,
                      static_cast<float>(static_cast<float>(cache_.requestedViewport.height) * 0.5F /
                                         std::tan(static_cast<double>(cache_.fieldOfView * 0.5F))));
}

QLXRESULT CQLXRenderLayer2::GetGlobalAmbient(std::array<float, 3>* out) {
  // The fourth component is left out. The braced list works because `answerCached` takes its type
  // from `out` alone.
  return answerCached(cache_.status, out, {cache_.globalAmbient[0], cache_.globalAmbient[1], cache_.globalAmbient[2]});
}

QLXRESULT CQLXRenderLayer2::GetCapability(QLXCapability kind, QLXCapabilityValue* out) {
  if (!out) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  switch (kind) {
    case QLXCapability::RendererText: *out = cache_.renderer; break;
    case QLXCapability::VendorText: *out = cache_.vendor; break;
    case QLXCapability::VersionText: *out = cache_.version; break;
    // Counts the hardware units, not the eight logical ones. This and the other unsigned counts
    // are cast so that each integer answer is assigned as an int32_t, like the texture limit.
    case QLXCapability::TextureUnits: *out = static_cast<int32_t>(hardwareUnits_.size()); break;
    case QLXCapability::MaxTextureWidth:
    case QLXCapability::MaxTextureHeight: *out = cache_.limits.maxTextureSize; break;
    case QLXCapability::ReservedValue: *out = static_cast<int32_t>(cache_.reservedValue); break;
    case QLXCapability::MultisampleExtension:
    case QLXCapability::MultisampleSupported: *out = cache_.multisampleExtension; break;
    case QLXCapability::AntiAliasingEnabled:
    case QLXCapability::AntiAliasingOn: *out = cache_.antiAliasing; break;
    case QLXCapability::SampleCount: *out = static_cast<int32_t>(cache_.sampleCount); break;
    case QLXCapability::RenderTexturesAvailable: *out = cache_.renderTexturesAvailable; break;
    case QLXCapability::ReservedFlag: *out = false; break;
    // True only when both vertex and fragment programs are there.
    case QLXCapability::ShaderSupport: *out = cache_.vertexPrograms && cache_.fragmentPrograms; break;
    default: return qlx::kNotSupported;
  }
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::GetLimit(uint32_t kind, int32_t* out) {
  if (!out) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  switch (kind) {
    case 0: *out = cache_.limits.maxClipPlanes; break;
    case 1: *out = cache_.limits.maxLights; break;
    case 3: *out = 0; break;  // a limit that no realisation sets
    // Kind 2 has no case, so it is refused like 4 and above, and `*out` is left alone.
    default: return qlx::kNotSupported;
  }
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::GetModelMatrix(QLXMatrix4x4* out) { return answerCached(cache_.status, out, cache_.model); }

QLXRESULT CQLXRenderLayer2::GetPolygonMode(uint32_t* out) {
  return answerCached(cache_.status, out, cache_.polygonMode);
}

// No renderer is found by feature.
QLXRESULT CQLXRenderLayer2::IsFeatureAvailable(bool* out) {
  if (!out) return qlx::kNullPointer;
  *out = false;
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::GetSupportedTextureFormats(std::array<bool, 8>* out) {
  return answerCached(cache_.status, out, cache_.textureFormats);
}

// Gives the outward side-plane normals in view space, in the order bottom, top, right, left. They
// are worked out anew from the projection on each successful call and also kept in the cache.
QLXRESULT CQLXRenderLayer2::GetFrustumPlaneNormals(std::array<QLXVector3, 4>* out) {
  QLX_NEEDS_STATUS
  if (!out) return qlx::kNullPointer;
  const QLXMatrix4x4& p = cache_.projection;
  // An orthographic view has parallel sides, so its normals are the plain axes, in the same order
  // as the perspective ones.
  if (cache_.projectionMode == 1) {
    cache_.frustumNormals = {QLXVector3{0, -1, 0}, QLXVector3{0, 1, 0}, QLXVector3{1, 0, 0}, QLXVector3{-1, 0, 0}};
  } else {
    const float n = cache_.nearClip;
    // Half the width of the near rectangle, and below it half the height. A zero scale gives a
    // half size of 0 instead of a division by zero.
    const float a = p[0] != 0 ? n / p[0] : p[0];
    const float b = p[5] != 0 ? n / p[5] : p[5];
    // The centre of the near rectangle, which is off the axis only when the projection is skewed.
    const float cx = a * p[8], cy = b * p[9];
    // Each corner is also a direction from the eye, so two neighbouring corners span one side
    // plane of the frustum.
    const QLXVector3 topLeft = QLXVector3{cx - a, cy + b, -n}.normalized();
    const QLXVector3 topRight = QLXVector3{cx + a, cy + b, -n}.normalized();
    const QLXVector3 bottomLeft = QLXVector3{cx - a, cy - b, -n}.normalized();
    const QLXVector3 bottomRight = QLXVector3{cx + a, cy - b, -n}.normalized();
    // The order of each cross product makes its normal point outwards; swapping the two corners
    // would turn it inwards. With n, a and b all 1, (-1, -1, -1) x (1, -1, -1) is (0, -2, 2),
    // which points down and back, out of the bottom plane.
    cache_.frustumNormals = {bottomLeft.cross(bottomRight).normalized(), topRight.cross(topLeft).normalized(),
                             bottomRight.cross(topRight).normalized(), topLeft.cross(bottomLeft).normalized()};
  }
  *out = cache_.frustumNormals;
  return cache_.status;
}

// The render device asks, and copes with the refusal.
QLXRESULT CQLXRenderLayer2::GetViewport(int32_t*, int32_t*, int32_t*, int32_t*) { return qlx::kNotSupported; }

// Copies the cached matrix without looking at the status, so the matrices can be read before the
// layer is initialised.
QLXRESULT CQLXRenderLayer2::GetMatrix(QLXMatrixKind kind, QLXMatrix4x4* out) {
  if (!out) return qlx::kNullPointer;
  switch (kind) {
    case QLXMatrixKind::Model: *out = cache_.model; break;
    case QLXMatrixKind::View: *out = cache_.view; break;
    case QLXMatrixKind::Projection: *out = cache_.projection; break;
    case QLXMatrixKind::Auxiliary: *out = cache_.auxiliary; break;
    case QLXMatrixKind::LastView: *out = cache_.lastView; break;
    default: break;
  }
  return qlx::kOk;
}

// The cached distance is written even on a failed layer; the status is only returned beside it.
// `GetClipNear` does the same.
QLXRESULT CQLXRenderLayer2::GetClipFar(float* out) {
  if (!out) return qlx::kNullPointer;
  *out = cache_.farClip;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::GetClipNear(float* out) {
  if (!out) return qlx::kNullPointer;
  *out = cache_.nearClip;
  return cache_.status;
}

QLXRESULT CQLXRenderLayer2::GetBlendFunction(uint32_t* source, uint32_t* destination) {
  // Either pointer may be null, so a caller can ask for just one half of the pair.
  if (source) *source = cache_.blendFunction[0];
  if (destination) *destination = cache_.blendFunction[1];
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::GetDeviceInfo(void* out) { return out ? cache_.status : qlx::kNullPointer; }

QLXRESULT CQLXRenderLayer2::ProjectPoint(const QLXVector3* point, std::array<float, 2>* out) {
  if (!point || !out) return qlx::kNullPointer;
  QLXVector3 withDepth;
  const QLXRESULT result = ProjectPointWithDepth(point, &withDepth);
  // The depth is dropped here, and a failed projection leaves `*out` as it was.
  if (qlxSucceeded(result)) *out = {withDepth.x, withDepth.y};
  return result;
}

// Takes a point through the cached product of projection and model-view, so whatever changes
// either matrix must refresh that product first. The results run from 0 to 1 across the view
// volume, not in pixels. `point` and `out` may be the same vector, as all four sums are done
// before `*out` is written.
QLXRESULT CQLXRenderLayer2::ProjectPointWithDepth(const QLXVector3* point, QLXVector3* out) {
  if (!point || !out) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  const QLXMatrix4x4& m = cache_.projectionModelView;
  const QLXVector3& p = *point;
  // The matrix is stored by columns, with the translation in elements 12 to 14.
  const float x = m[12] + p.x * m[0] + p.y * m[4] + p.z * m[8];
  const float y = m[13] + p.x * m[1] + p.y * m[5] + p.z * m[9];
  const float z = m[14] + p.x * m[2] + p.y * m[6] + p.z * m[10];
  // Dividing by w gives -1 to 1, which the next line moves to 0 to 1. With an identity matrix w is
  // 1, and (0.5, -0.5, 0) becomes (0.75, 0.25, 0.5).
  const float w = m[15] + p.x * m[3] + p.y * m[7] + p.z * m[11];
  *out = {(x / w + 1) * 0.5F, (y / w + 1) * 0.5F, (z / w + 1) * 0.5F};
  return cache_.status;
}

// A side below 0, as one of 2^31 or more becomes when taken as a signed number, fits no texture either.
bool CQLXRenderLayer2::ExceedsMaxTextureHeight(int32_t height) {
  // A height equal to the limit still fits: with 2048, 2048 passes and 2049 exceeds. While the
  // limit has its default of 0, any height above 0 exceeds it.
  return height < 0 || cache_.limits.maxTextureSize < height;
}
bool CQLXRenderLayer2::ExceedsMaxTextureWidth(int32_t width) {
  return width < 0 || cache_.limits.maxTextureSize < width;
}

}  // namespace ruvi
