// An asset's way to its own member, to the sprites that show it, and to the file that it is linked to.

#include "host/cast/member_keys.h"
#include "host/support/host_classes.h"
#include "interfaces/host/callbacks.h"
#include "movie/cast/cast_table.h"
#include "movie/file/movie_file.h"
#include "movie/media/plix_asset.h"
#include "movie/member/linked_media.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "movie/modules/call_context.h"
#include "movie/movie_change.h"
#include "registry/files/path_name.h"
#include "registry/keys.h"
#include "registry/module.h"
#include "stage/sprites/sprite_actor.h"
#include "stage/sprites/sprite_media.h"

namespace ruvi {
namespace {

void notifyActors(StageContext& stage, const MemberRecord* member, int32_t code, void* data, ZunResult& last) {
  forEachActiveSprite(stage, [&](SpriteRecord& sprite) {
    if (const Ref<StageContext> nested = sprite.media.nested) return notifyActors(*nested, member, code, data, last);
    const Ref<IZunMmXSpriteActor> actor = stage_GetActorInterface(sprite);
    if (actor && spr_GetMember(stage, sprite) == member)
      last = reg_CallOut(&stage, actor, &IZunMmXSpriteActor::Notify, code, data);
  });
}

// Where the file was found, as the member's fileName tells it: a movie that has moved since it was saved finds its
// files where it is now, not where it was made. A file found nowhere is named as the member was given it.
ZunResult storeLinkedFile(const KeyedMember& m, IZunPathName& out) {
  PathRef path;
  const bool resolved = mbr_ResolveLinkedFile(m.movie, *m.member, path, LinkSearch::Quietly) ||
                        mbr_ResolveLinkedFile(m.movie, *m.member, path, LinkSearch::None);
  return out.SetFromString(resolved ? path_ToString(path) : std::string());
}

ZunResult importLinkedFile(const KeyedMember& m) {
  PathRef path;
  if (!mbr_ResolveLinkedFile(m.movie, *m.member, path, LinkSearch::None)) return kErrBadParam;
  mbr_ClearInfoFlag(*m.member, MemberInfoFlag::Linked);
  MemberSource source{.path = &path};
  MediaMessage message{.member = m.member, .stage = &m.stage, .code = MediaMessageCode::mmImport, .source = &source};
  if (mbr_SendMediaMessage(message)) return kOk;
  mbr_SetInfoFlag(*m.member, MemberInfoFlag::Linked);  // the file is still the only copy
  return kErrBadParam;
}

class AssetCallbackObject final
    : public HostComponent<IZunMmAssetCallback2, IZunMmAssetCallbackRef, IZunVtAssetCallback, IZunMmAssetFile> {
 public:
  MemberKey GetKey() override { return *key_; }
  void SetKey(const MemberKey& key) override { key_ = key; }

  ZunResult GetChangeFlags(uint32_t& flags) override {
    const ZunResult result = enter(kErrOutOfRange, [&](const KeyedMember& m) {
      if (m.member->changes & kChangedMedia) flags |= kAssetMediaChanged;
      if (m.member->changes & kChangedProperties) flags |= kAssetPropsChanged;
      return kOk;
    });
    if (failed(result)) flags = 0;
    return result;
  }
  ZunResult NoteChange(uint32_t flags) override {
    return enter(kErrOutOfRange, [&](const KeyedMember& m) {
      // A module that changed its media holds it, even where the player had let the media go and the module kept
      // it: the member counts as loaded again, so that a save writes what changed, not what the file held. Media
      // still arriving is left to its load.
      if ((flags & kAssetMediaChanged) && m.member->type == MemberType::Plix &&
          !m.member->has(kMemberLoaded | kMemberNotReady)) {
        m.member->set(kMemberLoaded);
        mbr_LinkPurgeList(*m.member);
      }
      mbr_NoteChange(
          &m.stage, *m.member,
          (flags & kAssetMediaChanged ? kChangedMedia : 0) | (flags & kAssetPropsChanged ? kChangedProperties : 0));
      return kOk;
    });
  }
  ZunResult NotifySprites(int32_t code, void* data) override {
    return enter(kOk, [&](const KeyedMember& m) {
      ZunResult last = kOk;
      notifyActors(stage_GetTopContext(m.stage), m.member, code, data, last);
      return last;
    });
  }
  ZunResult ResetMemberState() override {
    return enter(kErrOutOfRange, [](const KeyedMember& m) {
      if (m.member->type != MemberType::Plix) return kErrNotSupported;
      m.member->data<PlixData>().defaultRect.reset();
      mbr_NoteChange(&m.stage, *m.member, kChangedDisplay);
      return kOk;
    });
  }
  ZunResult EnsureMediaAvailable() override {
    return enter(kErrInternal, [](const KeyedMember& m) {
      ZunResult status = kOk;
      const bool available = mbr_EnsureMediaAvailable(m.movie, *m.member, &status);
      // Media that was changed since it was saved exists nowhere else, and stays.
      if (available && m.member->type == MemberType::Plix && m.member->has(kMemberLoaded) &&
          !(m.member->changes & kChangedMedia)) {
        mbr_UnlinkPurgeList(*m.member);
        m.member->clear(kMemberLoaded);
      }
      return MediaLock(&m.stage, *m.member) ? status : kErrInternal;
    });
  }
  ZunResult PurgeMedia() override {
    enter(kOk, [](const KeyedMember& m) { return mbr_TryPurgeMedia(&m.stage, *m.member), kOk; });
    return kOk;
  }

  ZunResult GetProp(Symbol property, ScriptValue& value) override {
    return host_MemberKeyProperty(*key_, false, property, value);
  }
  ZunResult SetProp(Symbol property, const ScriptValue& value) override {
    return setMemberKeyProperty(*key_, property, value);
  }
  MovieMemberRef GetMemberRef() override { return host_MemberKeyGetRef(*key_); }
  ZunResult CallHandler(Symbol handler, ValueSpan args, ScriptValue* result, bool* handled) override {
    return host_MemberKeyCallHandler(*key_, {handler, args, result}, handled);
  }

  ZunResult LocateFile(IZunPathName& path, uint32_t, IZunPathName& found) override {
    return enter(kOk, [&](const KeyedMember& m) {
      PathRef file = path.path();
      return mov_LocateFile(m.movie, mbr_GetCastLib(*m.member), file, FileKind::Any, {})
                 ? found.SetFromString(path_ToString(file))
                 : kOk;
    });
  }
  // The asset has read the file itself: the member only takes its name. Relinking it, as a script's fileName does,
  // would let the actors of its sprites go and have the file read again over what the asset has just read.
  ZunResult SetLinkedFile(IZunPathName& path) override {
    return enter(kOk, [&](const KeyedMember& m) {
      const bool wasLinked = mbr_IsLinked(*m.member);
      mbr_SetInfoFlag(*m.member, MemberInfoFlag::Linked);
      const bool named = mbr_SetLinkedPath(*m.member, path.path());
      if (!wasLinked) mbr_ClearInfoFlag(*m.member, MemberInfoFlag::Linked);
      if (!named) return kOk;
      m.member->clear(kMemberLinkFound);
      // The damage that the log named was the old file's.
      m.member->damageReported = false;
      mbr_CloseLinkedStream(*m.member);
      mov_NotifyMovieChange(&m.stage, MovieChange::MemberMedia, m.member->ref);
      mbr_NoteChange(&m.stage, *m.member, kChangedProperties | kChangedMedia);
      return kOk;
    });
  }
  ZunResult GetLinkedFile(IZunPathName& path) override {
    return enter(kOk, [&](const KeyedMember& m) { return storeLinkedFile(m, path); });
  }
  ZunResult GetNetStreamCacheFile(IZunPathName& path) override {
    return enter(kOk, [&](const KeyedMember& m) {
      Ref<IZunStream2> stream;
      if (!mbr_GetLinkedNetStream(m.movie, *m.member, stream, true)) return storeLinkedFile(m, path);
      Ref<IZunMIOProperties> properties;
      std::string file;
      ZunResult result = stream ? stream->GetProperties(properties) : kErrInternal;
      if (succeeded(result)) result = properties->Get(key::kMioNetStreamCacheFile, file);
      return failed(result) ? result : path.SetFromString(file, PathStyle::Slash);
    });
  }
  ZunResult SetMediaLinked(bool linked) override {
    return enter(kOk, [&](const KeyedMember& m) {
      if (linked) mbr_SetInfoFlag(*m.member, MemberInfoFlag::Linked);
      return !linked && mbr_IsLinked(*m.member) ? importLinkedFile(m) : kOk;
    });
  }
  bool IsMediaLinked() override {
    return enter(kFalse, [](const KeyedMember& m) { return mbr_IsLinked(*m.member) ? kOk : kFalse; }) == kOk;
  }
  ZunResult GetLinkedNetStream(Ref<IZunStream2>& stream) override {
    return enter(kOk, [&](const KeyedMember& m) {
      return mbr_GetLinkedNetStream(m.movie, *m.member, stream, true) ? kOk : kErrBadParam;
    });
  }

  // It is the capability that lets the media load while its file is still arriving.
  ZunResult SetModuleFlag(bool flag) override {
    return enter(kOk, [&](const KeyedMember& m) {
      if (auto* data = std::any_cast<PlixData>(&m.member->typeData)) {
        data->caps = flag ? data->caps | kAssetLoadsWhileStreaming : data->caps & ~kAssetLoadsWhileStreaming;
      }
      return kOk;
    });
  }
  bool GetModuleFlag() override {
    return enter(kFalse, [](const KeyedMember& m) {
             const auto* data = m.member->findData<PlixData>();
             return data && (data->caps & kAssetLoadsWhileStreaming) ? kOk : kFalse;
           }) == kOk;
  }

 private:
  template <class Work>
  ZunResult enter(ZunResult withoutMember, Work work) {
    return withMember(*key_, [&](const KeyedMember& m) -> ZunResult { return m.member ? work(m) : withoutMember; });
  }

  HeldKey key_;
};

}  // namespace

ZunResult createAssetCallback(IZunCallback& callback, Ref<IZunUnknown>& object) {
  return createObject<AssetCallbackObject>(callback, object);
}

}  // namespace ruvi
