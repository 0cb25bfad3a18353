/*
 * Keeps one texture manager alive at a time, makes textures and compressed sources through it, and
 * reworks residency priorities after a set number of calls. Tick counts calls and then starts
 * ResidencyPass, which reads the use counters of the textures on the shared resident list and has
 * each texture queue its new priority in the shared pending lists. Both source-creating methods go
 * through freeSlot first, so nothing is made for a missing or full texture.
 */
#include "3d/render/textures/texture_manager.h"

#include <algorithm>

#include "3d/render/textures/texture_residency.h"

namespace ruvi {

namespace {
// A plain pointer that holds no reference: callers keep the manager alive, and its destructor
// clears this so that the next Get makes a new one.
CQLXTextureManager* alive = nullptr;
constexpr uint64_t kHalvingSum = 0x5FFFFFFF;
}  // namespace

Ref<QLXTextureManager> CQLXTextureManager::Get() {
  if (alive) return Ref<QLXTextureManager>(alive);
  Ref<CQLXTextureManager> made(new CQLXTextureManager);
  alive = made.get();
  return made;
}

CQLXTextureManager::~CQLXTextureManager() {
  if (alive == this) alive = nullptr;
}

QLXRESULT CQLXTextureManager::Tick(const void* context) {
  // With an interval of 2, two calls only count and the third runs the pass; 0 runs it on each
  // call.
  if (calls_ < interval_) {
    ++calls_;
    return qlx::kOk;
  }
  calls_ = 0;
  return ResidencyPass(context);
}

QLXRESULT CQLXTextureManager::ResidencyPass(const void* context) {
  const auto& resident = texture_residency::Resident();
  const auto sums = [&] {
    std::array<uint64_t, 3> sum{};
    for (QLXTexturePriority* texture : resident) {
      uint32_t a = 0, b = 0, c = 0;
      texture->GetUseCounters(&a, &b, &c);
      sum[0] += a;
      sum[1] += b;
      sum[2] += c;
    }
    return sum;
  };
  std::array<uint64_t, 3> sum = sums();
  if (std::any_of(sum.begin(), sum.end(), [](uint64_t s) { return s > kHalvingSum; })) {
    // Halving roughly keeps the proportions: 9 and 3 become 4 and 1. Odd counts lose their
    // remainder, so the sums are taken afresh afterwards.
    for (QLXTexturePriority* texture : resident) {
      uint32_t a = 0, b = 0, c = 0;
      texture->GetUseCounters(&a, &b, &c);
      texture->SetUseCounters(a >> 1, b >> 1, c >> 1);
    }
    sum = sums();
  }
  auto& pending = texture_residency::Pending();
  // SetResidencyPriority only appends, so entries of the previous pass must go first.
  pending.ids.clear();
  pending.priorities.clear();
  const size_t room = std::max<size_t>(16, 2 * size_t{texture_residency::Holders()});
  if (pending.ids.capacity() < texture_residency::Holders()) {
    pending.ids.reserve(room);
    pending.priorities.reserve(room);
  }
  for (QLXTexturePriority* texture : resident) {
    uint32_t a = 0, b = 0, c = 0;
    texture->GetUseCounters(&a, &b, &c);
    // First counters of 3 and 1 give 0.75 and 0.25; a zero sum gives 1 to each instead of dividing
    // by zero.
    texture->SetResidencyPriority(sum[0] == 0 ? 1.0f : static_cast<float>(a) / static_cast<float>(sum[0]));
  }
  return context ? qlx::kOk : qlx::kNullPointer;
}

QLXRESULT CQLXTextureManager::DisableTexturing(QLXRenderLayer2* layer) {
  if (!layer) return qlx::kNullPointer;
  return layer->Disable(QLXFeature::TextureUnit, 0);
}

QLXRESULT CQLXTextureManager::SetTickInterval(uint32_t interval) {
  interval_ = interval;
  calls_ = 0;
  return qlx::kOk;
}

QLXRESULT CQLXTextureManager::CreateTexture(Ref<QLXTextureObject>* out) {
  if (!out) return qlx::kNullPointer;
  *out = makeRef<CQLXTextureObject>();
  return qlx::kOk;
}

QLXRESULT CQLXTextureManager::freeSlot(QLXTextureObject* texture, void* out, uint32_t* slot) {
  if (!texture) return qlx::kTextureMissing;
  if (!out) return qlx::kNullPointer;
  // The number of filled slots doubles as the index of the next free one, which holds while slots
  // are filled from 0 upwards without gaps.
  uint32_t count = 0, most = 0;
  if (const QLXRESULT result = texture->GetImageSourceCount(&count); qlxFailed(result)) return result;
  if (const QLXRESULT result = texture->GetMaxImageSourceCount(&most); qlxFailed(result)) return result;
  if (count >= most) return qlx::kTextureSourcesFull;
  *slot = count;
  return qlx::kOk;
}

QLXRESULT CQLXTextureManager::CreateImageSource(QLXTextureObject* texture, Ref<QLXTextureSource>* out) {
  uint32_t slot = 0;
  const QLXRESULT result = freeSlot(texture, out, &slot);
  return qlxFailed(result) ? result : qlx::kTextureSourceKindUnknown;
}

QLXRESULT CQLXTextureManager::CreateImageSourceOfKind(QLXTextureObject* texture, uint32_t kind,
                                                      Ref<QLXTextureSource>* out) {
  uint32_t slot = 0;
  if (const QLXRESULT result = freeSlot(texture, out, &slot); qlxFailed(result)) return result;
  if (kind != kCompressedSourceKind) return qlx::kTextureSourceKindUnknown;
  auto source = makeRef<CQLXCompressedTextureSource>();
  *out = Ref<QLXTextureSource>(source.get());
  return texture->SetImageSource(slot, source.get());
}

}  // namespace ruvi
