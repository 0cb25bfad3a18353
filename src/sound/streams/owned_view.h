// A stream that is a view of its owner rather than data of its own: it only reads forward, opening, closing and
// flushing do nothing, and once the owner has gone (`detach`) its reads answer nothing.
#pragma once

#include "platform/base/component.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

template <class Owner, class Interface = IZunStream>
class OwnedView : public Component<Interface> {
 public:
  explicit OwnedView(Owner& owner) : owner_(&owner) {}
  void detach() { owner_ = nullptr; }

  ZunResult Open(StreamMode, StreamSettings) override { return kOk; }
  ZunResult Close() override { return kOk; }
  ZunResult Flush() override { return kOk; }
  ZunResult GetModeAndSettings(StreamMode& mode, StreamSettings& settings) override {
    mode = StreamMode::Read;
    settings = StreamSettings::Sequential;
    return kOk;
  }

 protected:
  Owner* owner_;
};

}  // namespace ruvi
