/*
 * Builds the world's members in one pass and publishes them once the required ones have been made.
 * The weak interface comes first, because the scheduler and the scene graph are made with it. Its
 * holders call through a forwarder whose raw target is cleared when a build fails or the services
 * are destroyed, so a late call gets an answer instead of reaching a dead object. The accessors
 * for members depend both on the initialised flag and on the member being held.
 */
#include "3d/scene/core/services.h"

#include <utility>

#include "3d/scene/core/engine_factory.h"
#include "3d/scene/graph/scene_graph.h"
#include "platform/base/clock.h"

namespace ruvi {

CQLXCoreServices::CQLXCoreServices(QLXMillisecondClock clock)
    : clock_(clock ? std::move(clock) : QLXMillisecondClock(time_Milliseconds)) {}

CQLXCoreServices::~CQLXCoreServices() {
  // The members go while the weak interface still forwards, so one that asks for the time during
  // its own release still gets it.
  scheduler_.reset();
  sceneGraph_.reset();
  textureManager_.reset();
  blockQueue_.reset();
  imageTools_.reset();
  languageTools_.reset();
  if (initialised_) {
    // Holders of the weak interface get 0x80000008 from now on.
    if (const auto ref = qlxQuery<QLXCoreServicesRef>(weak_)) ref->SetReference(nullptr);
    weak_.reset();
  }
  textureIdManager_.reset();
}

QLXRESULT CQLXCoreServices::Initialize() {
  // A repeated call on live services keeps the weak interface already handed out and builds new
  // members. After a failed call a new one is made, and holders of the old one stay cut off.
  if (!initialised_) {
    const auto ref = makeRef<CQLXCoreServicesRef>();
    ref->SetReference(this);
    weak_ = Ref<QLXCoreServices>(ref.get());
    // Set before the members are made, so that the option value and GetWeakInterface already work
    // for a member under construction. On a first call GetScheduler and the like still answer
    // 0x80000008, as nothing is held yet.
    initialised_ = true;
  }
  const QLXRESULT result = makeMembers();
  if (qlxFailed(result)) {
    // The accessors answer 0x80000008 from now on; the failure itself is answered too.
    initialised_ = false;
    if (const auto ref = qlxQuery<QLXCoreServicesRef>(weak_)) ref->SetReference(nullptr);
    weak_.reset();
  }
  return result;
}

// Everything is gathered in locals and moved into the fields after the last required step, so a
// failure leaves the fields as they were.
QLXRESULT CQLXCoreServices::makeMembers() {
  QLXEngineFactory& factory = qlxEngineFactory();
  Ref<QLXUnknown> scheduler;
  // A scheduler is required, so success with nothing made becomes kFailed. The makers below may
  // succeed with nothing; an accessor for such a member then answers 0x80000008.
  if (QLXRESULT result = factory.MakeScheduler(weak_.get(), &scheduler); qlxFailed(result) || !scheduler) {
    return qlxFailed(result) ? result : qlx::kFailed;
  }
  auto graph = makeRef<CQLXSceneGraph>();
  Ref<QLXUnknown> textureManager, blockQueue, imageTools, languageTools, textureIdManager;
  QLXRESULT result = graph->Initialize(weak_.get());
  if (qlxSucceeded(result)) result = factory.MakeTextureManager(&textureManager);
  if (qlxSucceeded(result)) result = factory.MakeDataBlockQueue(&blockQueue);
  if (qlxSucceeded(result)) result = factory.MakeImageTools(&imageTools);
  if (qlxSucceeded(result)) result = factory.MakeLanguageTools(&languageTools);
  if (qlxFailed(result)) return result;
  scheduler_ = std::move(scheduler);
  sceneGraph_ = Ref<QLXUnknown>(graph.get());
  textureManager_ = std::move(textureManager);
  blockQueue_ = std::move(blockQueue);
  imageTools_ = std::move(imageTools);
  languageTools_ = std::move(languageTools);
  // The texture id manager alone may fail without undoing the rest.
  if (qlxSucceeded(factory.MakeTextureIdManager(&textureIdManager))) textureIdManager_ = std::move(textureIdManager);
  return qlx::kOk;
}

QLXRESULT CQLXCoreServices::member(const Ref<QLXUnknown>& held, Ref<QLXUnknown>* out) const {
  if (!initialised_) return qlx::kNotInitialised;
  if (!out) return qlx::kNullPointer;
  if (!held) return qlx::kNotInitialised;
  *out = held;
  return qlx::kOk;
}

QLXRESULT CQLXCoreServices::GetWeakInterface(Ref<QLXCoreServices>* out) {
  if (!out) return qlx::kNullPointer;
  if (!initialised_) return qlx::kNotInitialised;
  *out = weak_;
  return qlx::kOk;
}

QLXRESULT CQLXCoreServices::GetOptionValue(uint32_t* out) {
  if (!initialised_) return qlx::kNotInitialised;
  if (!out) return qlx::kNullPointer;
  *out = optionValue_;
  return qlx::kOk;
}

QLXRESULT CQLXCoreServices::SetOptionValue(uint32_t value) {
  if (!initialised_) return qlx::kNotInitialised;
  optionValue_ = value;
  return qlx::kOk;
}

QLXRESULT CQLXCoreServicesRef::SetReference(CQLXCoreServices* target) {
  target_ = target;
  return qlx::kOk;
}

QLXRESULT CQLXCoreServicesRef::GetScheduler(Ref<QLXUnknown>* out) {
  return target_ ? target_->GetScheduler(out) : qlx::kNotInitialised;
}
QLXRESULT CQLXCoreServicesRef::GetSceneGraph(Ref<QLXUnknown>* out) {
  return target_ ? target_->GetSceneGraph(out) : qlx::kNotInitialised;
}
QLXRESULT CQLXCoreServicesRef::GetDataBlockQueue(Ref<QLXUnknown>* out) {
  return target_ ? target_->GetDataBlockQueue(out) : qlx::kNotInitialised;
}
QLXRESULT CQLXCoreServicesRef::GetImageTools(Ref<QLXUnknown>* out) {
  return target_ ? target_->GetImageTools(out) : qlx::kNotInitialised;
}
QLXRESULT CQLXCoreServicesRef::GetWeakInterface(Ref<QLXCoreServices>* out) {
  return target_ ? target_->GetWeakInterface(out) : qlx::kNotInitialised;
}
QLXRESULT CQLXCoreServicesRef::GetLanguageTools(Ref<QLXUnknown>* out) {
  return target_ ? target_->GetLanguageTools(out) : qlx::kNotInitialised;
}
QLXRESULT CQLXCoreServicesRef::GetOptionValue(uint32_t* out) {
  return target_ ? target_->GetOptionValue(out) : qlx::kNotInitialised;
}
QLXRESULT CQLXCoreServicesRef::SetOptionValue(uint32_t value) {
  return target_ ? target_->SetOptionValue(value) : qlx::kNotInitialised;
}
// A world whose services are gone has no clock; it stands still.
uint32_t CQLXCoreServicesRef::GetMilliseconds() { return target_ ? target_->GetMilliseconds() : 0; }
// Null once the target is gone, so callers must check before they draw.
QLXRandom* CQLXCoreServicesRef::GetRandom() { return target_ ? target_->GetRandom() : nullptr; }

}  // namespace ruvi
