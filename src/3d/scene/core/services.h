// The core services are the root object of one 3D world: they make and own the world's scheduler, scene graph,
// texture manager, data block queue, image and language tools and texture id manager, and hand out the shared ones.
// Long-lived members get the services' weak interface, which forwards every call while holding no count on them, so
// that nothing the services own keeps them alive. Time is the player's clock, given at construction.
#pragma once

#include <cstdint>
#include <functional>

#include "3d/base/result.h"
#include "3d/base/unknown.h"
#include "3d/scene/core/random.h"

namespace ruvi {

using QLXMillisecondClock = std::function<uint32_t()>;

class QLXCoreServices : virtual public QLXUnknown {
 public:
  // Makes the members; a failure is answered, and the accessors answer 0x80000008 afterwards.
  virtual QLXRESULT Initialize() = 0;
  // Each answers 0x80000008 before a successful Initialize and 0x80000005 for a null out.
  virtual QLXRESULT GetScheduler(Ref<QLXUnknown>* out) = 0;
  virtual QLXRESULT GetSceneGraph(Ref<QLXUnknown>* out) = 0;
  virtual QLXRESULT GetDataBlockQueue(Ref<QLXUnknown>* out) = 0;
  virtual QLXRESULT GetImageTools(Ref<QLXUnknown>* out) = 0;
  virtual QLXRESULT GetWeakInterface(Ref<QLXCoreServices>* out) = 0;
  virtual QLXRESULT GetLanguageTools(Ref<QLXUnknown>* out) = 0;
  virtual QLXRESULT GetOptionValue(uint32_t* out) = 0;
  virtual QLXRESULT SetOptionValue(uint32_t value) = 0;
  // The world's millisecond clock, which the scheduler, the load manager and the views read.
  virtual uint32_t GetMilliseconds() = 0;
  // The world's random numbers; null where the services keep none.
  virtual QLXRandom* GetRandom() { return nullptr; }

  // A member as one of its interfaces: 0x80000001 and null when it has not that interface.
  template <class I>
  QLXRESULT GetScheduler(Ref<I>* out) {
    return asInterface(&QLXCoreServices::GetScheduler, out);
  }
  template <class I>
  QLXRESULT GetSceneGraph(Ref<I>* out) {
    return asInterface(&QLXCoreServices::GetSceneGraph, out);
  }
  template <class I>
  QLXRESULT GetDataBlockQueue(Ref<I>* out) {
    return asInterface(&QLXCoreServices::GetDataBlockQueue, out);
  }
  template <class I>
  QLXRESULT GetImageTools(Ref<I>* out) {
    return asInterface(&QLXCoreServices::GetImageTools, out);
  }
  template <class I>
  QLXRESULT GetLanguageTools(Ref<I>* out) {
    return asInterface(&QLXCoreServices::GetLanguageTools, out);
  }

 private:
  template <class I>
  QLXRESULT asInterface(QLXRESULT (QLXCoreServices::*get)(Ref<QLXUnknown>*), Ref<I>* out) {
    if (!out) return (this->*get)(nullptr);
    *out = nullptr;
    Ref<QLXUnknown> member;
    const QLXRESULT result = (this->*get)(&member);
    if (qlxFailed(result)) return result;
    *out = qlxQuery<I>(member);
    return *out ? qlx::kOk : qlx::kNotSupported;
  }
};

class QLXCoreServicesRef : virtual public QLXUnknown {
 public:
  virtual QLXRESULT SetReference(class CQLXCoreServices* target) = 0;
};

class CQLXCoreServices final : public QLXCoreServices {
 public:
  explicit CQLXCoreServices(QLXMillisecondClock clock = {});
  ~CQLXCoreServices() override;

  using QLXCoreServices::GetDataBlockQueue;
  using QLXCoreServices::GetImageTools;
  using QLXCoreServices::GetLanguageTools;
  using QLXCoreServices::GetSceneGraph;
  using QLXCoreServices::GetScheduler;
  QLXRESULT Initialize() override;
  QLXRESULT GetScheduler(Ref<QLXUnknown>* out) override { return member(scheduler_, out); }
  QLXRESULT GetSceneGraph(Ref<QLXUnknown>* out) override { return member(sceneGraph_, out); }
  QLXRESULT GetDataBlockQueue(Ref<QLXUnknown>* out) override { return member(blockQueue_, out); }
  QLXRESULT GetImageTools(Ref<QLXUnknown>* out) override { return member(imageTools_, out); }
  QLXRESULT GetWeakInterface(Ref<QLXCoreServices>* out) override;
  QLXRESULT GetLanguageTools(Ref<QLXUnknown>* out) override { return member(languageTools_, out); }
  QLXRESULT GetOptionValue(uint32_t* out) override;
  QLXRESULT SetOptionValue(uint32_t value) override;
  uint32_t GetMilliseconds() override { return clock_(); }
  QLXRandom* GetRandom() override { return &random_; }

 private:
  QLXRESULT member(const Ref<QLXUnknown>& held, Ref<QLXUnknown>* out) const;
  QLXRESULT makeMembers();

  QLXMillisecondClock clock_;
  QLXRandom random_;
  Ref<QLXCoreServices> weak_;
  bool initialised_ = false;
  Ref<QLXUnknown> scheduler_;
  Ref<QLXUnknown> sceneGraph_;
  Ref<QLXUnknown> textureManager_;
  Ref<QLXUnknown> blockQueue_;
  Ref<QLXUnknown> imageTools_;
  Ref<QLXUnknown> textureIdManager_;
  Ref<QLXUnknown> languageTools_;
  uint32_t optionValue_ = 1;
};

// Forwards to its target without counting it; once the target is gone every call answers 0x80000008.
class CQLXCoreServicesRef final : public QLXCoreServices, public QLXCoreServicesRef {
 public:
  QLXRESULT SetReference(CQLXCoreServices* target) override;

  using QLXCoreServices::GetDataBlockQueue;
  using QLXCoreServices::GetImageTools;
  using QLXCoreServices::GetLanguageTools;
  using QLXCoreServices::GetSceneGraph;
  using QLXCoreServices::GetScheduler;
  QLXRESULT Initialize() override { return qlx::kFailed; }
  QLXRESULT GetScheduler(Ref<QLXUnknown>* out) override;
  QLXRESULT GetSceneGraph(Ref<QLXUnknown>* out) override;
  QLXRESULT GetDataBlockQueue(Ref<QLXUnknown>* out) override;
  QLXRESULT GetImageTools(Ref<QLXUnknown>* out) override;
  QLXRESULT GetWeakInterface(Ref<QLXCoreServices>* out) override;
  QLXRESULT GetLanguageTools(Ref<QLXUnknown>* out) override;
  QLXRESULT GetOptionValue(uint32_t* out) override;
  QLXRESULT SetOptionValue(uint32_t value) override;
  uint32_t GetMilliseconds() override;
  QLXRandom* GetRandom() override;

 private:
  CQLXCoreServices* target_ = nullptr;
};

}  // namespace ruvi
