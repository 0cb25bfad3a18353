// The media of a cast member whose type a module adds. The player calls SetCallback first, then InitNewMedia or
// StreamInProps; streams arrive closed.
#pragma once

#include <string_view>

#include "interfaces/module/script_object.h"
#include "platform/base/geometry.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

class IZunMmAssetCallback;
class IZunPathName;

// What a class registers as "actorType".
enum class ActorType : int64_t { Sprite = 1, Transition = 2 };

// The bits of a class's "assetCaps" that the player reads.
enum AssetCap : uint32_t {
  kAssetRectSettable = 0x0200,
  kAssetMayBeLinked = 0x1000,
  kAssetMustBeLinked = 0x2000,
  kAssetReadsLinkedFile = 0x8000,
  kAssetTakesFilters = 0x10000,
};

// A flag of InitNewMedia: the module may ask the user.
inline constexpr uint32_t kInitMediaInteractive = 1;
// A stream-out size that is only known once the media has been written.
inline constexpr int64_t kUnknownMediaSize = -1;

class IZunMmXAsset : public IZunMmPropOwner {
 public:
  static constexpr ZunID kId = ZunID("AC401E5C-0001-A855-0000-0800072C6326");

  virtual ZunResult CallFunction(ZunMmCallInfo& call) = 0;
  virtual ZunResult SetCallback(IZunMmAssetCallback* callback) = 0;
  // A word from one of the member's actors. Code and data are the module's own.
  virtual ZunResult Notify(int32_t code, void* data) = 0;
  // With the registration point at the origin.
  virtual ZunResult GetDefaultRect(GfxRect& rect) = 0;

  virtual ZunResult InitNewMedia(uint32_t flags) = 0;
  virtual ZunResult StreamOutMedia(IZunStream& stream) = 0;
  // Null when the asset reads its linked file itself.
  virtual ZunResult StreamInMedia(IZunStream* stream) = 0;
  virtual ZunResult FreeMedia() = 0;
  virtual ZunResult GetMediaSize(int64_t& size) = 0;
  virtual ZunResult GetStreamOutMediaSize(int64_t& size) = 0;

  virtual ZunResult StreamOutProps(IZunStream& stream) = 0;
  virtual ZunResult StreamInProps(IZunStream& stream) = 0;
  virtual ZunResult GetPropsSize(int64_t& size) = 0;
  virtual ZunResult GetStreamOutPropsSize(int64_t& size) = 0;

  virtual ZunResult Close() = 0;
  // An IZunMmXSpriteActor or, for a transition class, an IZunMmXTransitionActor.
  virtual ZunResult NewSpriteActor(Ref<IZunUnknown>& actor) = 0;
};

class IZunMmXImport : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("3F1B7C54-6E0A-4D91-9C37-52A8D04E61B1");

  virtual ZunResult ImportFromStream(IZunStream& stream) = 0;
  virtual ZunResult ImportFromFile(IZunPathName& path) = 0;
  // Bytes taken for a file of that extension (without its dot), as a script names their kind: an asset whose reading
  // depends on the file's name reads them as it would the file.
  virtual ZunResult ImportFromNamedStream(IZunStream& stream, std::string_view extension) {
    (void)extension;
    return ImportFromStream(stream);
  }
};

// An asset that can serve as a cursor.
class IZunMmXCursor : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("FD82A7E2-FDED-11D0-885F-00059A206D9E");

  virtual ZunResult Start() = 0;
  virtual ZunResult Stop() = 0;
};

// Gives a new asset the properties of another of its class and, unless the media is linked, its media.
ZunResult reg_AssetDuplicateFrom(IZunMmXAsset& copy, IZunMmXAsset& original, bool linked);

}  // namespace ruvi
