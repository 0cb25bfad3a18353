// What the player hands to an asset or an actor so that it can reach its own member or sprite.
#pragma once

#include <string_view>

#include "interfaces/module/script_object.h"
#include "interfaces/records.h"
#include "platform/base/geometry.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

class IZunPathName;
class IZunVtMovie;

enum AssetChange : uint32_t { kAssetMediaChanged = 1, kAssetPropsChanged = 2 };

class IZunMmAssetCallback : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("ACC33D03-0136-8B39-0000-080007FC20C1");

  // Adds the pending changes to the word.
  virtual ZunResult GetChangeFlags(uint32_t& flags) = 0;
  virtual ZunResult NoteChange(uint32_t flags) = 0;
  // Calls Notify of every actor that shows the member, and answers what the last one did.
  virtual ZunResult NotifySprites(int32_t code, void* data) = 0;
  // The default rectangle has changed.
  virtual ZunResult ResetMemberState() = 0;
};

class IZunMmAssetCallback2 : public IZunMmAssetCallback {
 public:
  static constexpr ZunID kId = ZunID("5B0D82A6-3257-11D0-A222-00A02453444C");
  using Extends = IZunMmAssetCallback;

  // Has the media streamed in, downloading it if need be.
  virtual ZunResult EnsureMediaAvailable() = 0;
  virtual ZunResult PurgeMedia() = 0;
};

class IZunVtAssetCallback : public IZunMmPropOwner {
 public:
  static constexpr ZunID kId = ZunID("ACC33F91-0137-24E7-0000-080007FC20C1");

  virtual MovieMemberRef GetMemberRef() = 0;
  // Runs a handler of the member's script.
  virtual ZunResult CallHandler(Symbol handler, ValueSpan args, ScriptValue* result, bool* handled) = 0;
};

// Media kept in a file or at a URL instead of in the movie.
class IZunMmAssetFile : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("1C292400-1A7C-11D2-A718-00A0C98B9FF5");

  // Searches as the player does for linked media. Finding nothing is no failure, and leaves `found` as it was.
  virtual ZunResult LocateFile(IZunPathName& path, uint32_t searchFlags, IZunPathName& found) = 0;
  virtual ZunResult SetLinkedFile(IZunPathName& path) = 0;
  virtual ZunResult GetLinkedFile(IZunPathName& path) = 0;
  // The linked file itself when it is local.
  virtual ZunResult GetNetStreamCacheFile(IZunPathName& path) = 0;
  // Unlinking imports the file.
  virtual ZunResult SetMediaLinked(bool linked) = 0;
  virtual bool IsMediaLinked() = 0;
  virtual ZunResult GetLinkedNetStream(Ref<IZunStream2>& stream) = 0;
  // A flag of the member that is the module's to use.
  virtual ZunResult SetModuleFlag(bool flag) = 0;
  virtual bool GetModuleFlag() = 0;
};

class IZunMmSpriteCallback : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("ACC33D44-0136-9A83-0000-080007FC20C1");

  virtual ZunResult InvalidateSprite() = 0;
  // Redraws every sprite of the member.
  virtual ZunResult ForceRedraw() = 0;
  virtual ZunResult NotifyAsset(int32_t code, void* data) = 0;
};

class IZunVtSpriteCallback : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("ACC33FCA-0137-3251-0000-080007FC20C1");

  virtual ZunResult GetMovie(Ref<IZunVtMovie>& movie) = 0;
  virtual int32_t GetSpriteChannel() = 0;
  virtual ZunResult SendSpriteMessage(Symbol message, ValueSpan args, ScriptValue* result, bool* handled) = 0;
  // The sprite's rectangle as scripts read it, in the movie's own pixels, also before the sprite is first drawn.
  virtual ZunResult GetSpriteRect(GfxRect& rect) = 0;
};

class IZunMmCuePointCallback : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("6C711BF4-16E8-11D0-A046-00059A80E82F");

  // The index counts from 0.
  virtual ZunResult PostCuePoint(std::string_view name, int32_t index) = 0;
};

class IZunMmSpriteInvalidate : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("AC96CF79-0045-551B-0000-0040105023FB");

  virtual void InvalidateRect(const GfxRect& rect) = 0;
};

// Has the first sprite that shows a member redrawn.
class IZunMmMemberChanged : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("B80FFDAF-6D02-425C-8FDC-5EDEF5718F27");

  virtual ZunResult MemberChanged() = 0;
};

}  // namespace ruvi
