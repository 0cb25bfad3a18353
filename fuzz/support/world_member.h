// A 3D member in a new movie, made once for a fuzz target, with streams over bytes for its media and properties.
#pragma once

#include "3d/script/member/world_asset.h"
#include "movie/cast/cast_table.h"
#include "movie/media/plix_asset.h"
#include "movie/member/member_store.h"
#include "movie/records/movie_context.h"
#include "platform/engine/player_instance.h"
#include "registry/streams/mem_stream.h"
#include "shell/engine.h"
#include "support/headless_player.h"

namespace ruvi {

class FuzzWorldMember {
 public:
  // The one member of the process. It is never destroyed: what its world holds would otherwise be let go of after the
  // program's thread-local pools have gone, as a player's worlds never are.
  static FuzzWorldMember& shared() {
    static FuzzWorldMember* const member = new FuzzWorldMember;
    return *member;
  }

  FuzzWorldMember() {
    session_.run("new(#quellarin3d)");
    MovieContext& movie = *session_.engine().player().context;
    MemberRecord* member = mbr_FindMember(*movie.player, plr_CastLibPosToId(*movie.movie, {1, 1}));
    if (member) asset_ = Ref<CZun3dAsset>(dynamic_cast<CZun3dAsset*>(member->data<PlixData>().asset.get()));
    if (!asset_) std::abort();
  }

  AuthoringSession& session() { return session_; }
  CZun3dAsset& asset() { return *asset_; }

  static Ref<CMemStream> streamOver(const uint8_t* data, size_t size) {
    return makeRef<CMemStream>(makeRef<MemHandle>(Bytes(data, data + size)));
  }
  static Bytes bytesOf(CMemStream& stream) {
    const Ref<MemHandle> handle = stream.handle();
    return Bytes(handle->data(), handle->data() + handle->size());
  }

 private:
  AuthoringSession session_;
  Ref<CZun3dAsset> asset_;
};

}  // namespace ruvi
