// A player with the network modules, entered as a module's call would find it, for tests of their interfaces.
#pragma once

#include "movie/records/entry_scope.h"
#include "net/mio/net_download.h"
#include "net/modules.h"
#include "net/upcalls.h"
#include "registry/files/file_object.h"
#include "support/loopback_servers.h"
#include "support/test_player.h"

namespace ruvi {

// The base's player exists before `scope_` enters it, and `scope_` is set before the constructor's
// body runs, so the modules are registered, and the methods called, with the player entered.
class NetSession : public TestPlayer {
 public:
  NetSession() {
    for (const ModuleRow* module : {&kMediaIoModule, &kInetModule, &kHostNetModule}) reg_AddStaticModule(*module);
  }

  IZunNetManager& manager() { return *reg_GetActiveNetManager(); }

  // Leaves the stream unopened; the file gets its address and cache mode before it makes the
  // stream.
  Ref<IZunStream2> newStream(const std::string& url, CacheMode mode = CacheMode::Normal, int64_t bufferSize = 0) {
    Ref<IZunFile2> file;
    Ref<IZunStream2> stream;
    reg_CreateInstance(kUrlFileClassId, file);
    file->SetPathFromString(url);
    file->SetCacheMode(static_cast<int32_t>(mode));
    file->NewStream(bufferSize, stream);
    return stream;
  }

  Ref<IZunStream2> open(const std::string& url, CacheMode mode = CacheMode::Normal, int64_t bufferSize = 0) {
    const auto stream = newStream(url, mode, bufferSize);
    stream->Open(StreamMode::Read, StreamSettings::Sequential);
    return stream;
  }

  // Gives the manager one turn before each check, so `done` is asked only after idling; false when
  // `eventually` gives up.
  bool idleUntil(const std::function<bool()>& done) {
    return eventually([&] {
      ZunResult status = kOk;
      manager().Idle(status);
      return done();
    });
  }
  bool finishTransfers() {
    return idleUntil([&] { return !manager().IsTransferring(); });
  }

 private:
  EntryScope scope_{player()};
};

}  // namespace ruvi
