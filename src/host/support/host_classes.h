// The host's classes and services, each made by the file that implements it.
//
// A class is a row of kHostClassTable. A service is an object without a class of its own, made afresh for each query
// of the callback; its file answers for it with queryAmong, and has a row in kServiceFamilies.
#pragma once

#include "platform/base/component.h"
#include "registry/callback.h"

namespace ruvi {

using CreateHostObject = ZunResult(IZunCallback& callback, Ref<IZunUnknown>& object);
CreateHostObject createMovieObject, createCastLibObject, createCastMemberObject, createGraphicsContext,
    createScoreAccess, createScoreFrame, createScoreSound, createScoreSprite, createChunkStream, createSpriteInvalidate,
    createAssetCallback, createSpriteCallback, createMemberChanged, createImageReceptor, createPaletteReceptor;

using QueryServices = void*(const ZunID& id, Ref<IZunUnknown>& holder);
QueryServices queryValueServices, queryListServices, queryRichValueServices, queryImageServices, queryMediaServices,
    queryMemoryServices, queryPlayerServices, queryApplicationServices, queryIdleServices, queryTextServices,
    queryCharsetServices, queryMemberServices, queryMovieServices, queryUtilityServices, querySoundServices;

// Among all the families.
QueryServices host_GetInterface;

// Counts itself among the host's living objects (host_LiveObjectCount).
class LiveHostObject {
 public:
  LiveHostObject();
  LiveHostObject(const LiveHostObject&) : LiveHostObject() {}
  LiveHostObject& operator=(const LiveHostObject&) = default;
  ~LiveHostObject();
};

// Every object that the host hands to a module is one of these.
template <class... Interfaces>
class HostComponent : public Component<Interfaces...>, private LiveHostObject {};

// Through any service a module reaches all the others.
template <class... Interfaces>
class Service : public HostComponent<Interfaces...> {
 public:
  static bool offers(const ZunID& id) { return (isIdOf<Interfaces>(id) || ...); }

  void* QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) override {
    void* own = Component<Interfaces...>::QueryInterface(id, holder);
    return own ? own : host_GetInterface(id, holder);
  }

 private:
  template <class Interface>
  static bool isIdOf(const ZunID& id) {
    if constexpr (requires { typename Interface::Extends; }) {
      if (isIdOf<typename Interface::Extends>(id)) return true;
    }
    return id == Interface::kId;
  }
};

template <class... Services>
void* queryAmong(const ZunID& id, Ref<IZunUnknown>& holder) {
  void* found = nullptr;
  ((found = !found && Services::offers(id) ? makeRef<Services>()->QueryInterface(id, holder) : found), ...);
  return found;
}

}  // namespace ruvi
