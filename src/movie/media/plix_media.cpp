// The media messages of module members, most of which go on to the asset.

#include "movie/media/plix_asset.h"
#include "movie/member/linked_media.h"
#include "movie/member/media_data.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/modules/call_context.h"
#include "movie/modules/hosting.h"
#include "movie/upcalls.h"
#include "platform/window/display.h"
#include "registry/files/path_name.h"
#include "script/image/image_object.h"
#include "script/values/media.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

using enum MediaMessageCode;

// When loading ends with this result, load records the player error DamagedData on the member;
// other failures it only returns.
constexpr ZunResult kErrNewerMedia = 0x80040018;

// Bits of the creation flags.
constexpr uint32_t kCreateWithoutMedia = 0x0002;
// Without this bit, finishCreation passes 0 to the asset, even if the interactive bit is set.
constexpr uint32_t kCreateMayAskUser = 0x8000;

// Calls the member's asset within the message's stage.
template <class Operation, class... Args>
ZunResult callAsset(const MediaMessage& message, Operation operation, Args&&... args) {
  return reg_CallOut(message.stage, message.member->data<PlixData>().asset, operation, std::forward<Args>(args)...);
}

// A failure becomes the player's result code, which scripts can read. Success leaves an earlier
// code standing.
bool reportToScript(const MediaMessage& message, ZunResult result) {
  if (failed(result)) plr_SetResultCode(*message.member->player, result);
  return succeeded(result);
}

// First half of the creation: the asset exists afterwards but has no callback and no media yet.
// finishCreation supplies both when mmAfterCreate arrives.
bool create(MediaMessage& message) {
  PlixData& data = message.member->data<PlixData>();
  data.classKey = Symbol{message.classKey};
  plx_StoreClassInfo(*message.member, false);
  if (!reportToScript(message, plx_CreateAsset(message.stage, *message.member))) return false;
  if (MemberSource* source = message.source) {
    // The asset's capabilities overrule the request. If it cannot be linked the answer is no; if
    // it must be, yes; only when both are possible does the requested link count. This is settled
    // before the common handling sees the source.
    source->link = (data.caps & kAssetMayBeLinked) && ((data.caps & kAssetMustBeLinked) || source->link);
  }
  return mbr_HandleCommonMessage(message);
}

bool finishCreation(MediaMessage& message) {
  // The callback comes before InitNewMedia, since the asset may need its member while it sets up
  // its media.
  plx_ConnectAsset(message.stage, *message.member);
  if (message.creationFlags & kCreateWithoutMedia) return true;
  const uint32_t flags = message.creationFlags & kCreateMayAskUser ? message.creationFlags & kInitMediaInteractive : 0;
  return reportToScript(message, callAsset(message, &IZunMmXAsset::InitNewMedia, flags));
}

bool importMedia(MediaMessage& message) {
  // A linked member imports nothing here; loadLinked fetches the media from the file.
  if (mbr_IsLinked(*message.member)) return true;
  const MemberSource& source = *message.source;
  const auto importer = query<IZunMmXImport>(message.member->data<PlixData>().asset);
  // A stream is preferred to a path. Only a failed import from a file sets the result code for
  // scripts, and with neither source the import fails.
  if (source.sourceStream) {
    return succeeded(reg_CallOut(message.stage, importer, &IZunMmXImport::ImportFromNamedStream, *source.sourceStream,
                                 std::string_view(source.sourceExtension)));
  }
  return source.path && reportToScript(message, reg_CallOut(message.stage, importer, &IZunMmXImport::ImportFromFile,
                                                            *newPathName(*source.path)));
}

// An asset may depend on its cast, for its fonts say, so in another cast the member gets a new one.
bool followInstall(MediaMessage& message) {
  MemberRecord& member = *message.member;
  plx_RefreshMemberRef(member);
  if (message.stage) spr_RedrawMemberSprites(*message.stage, member.ref, kRedrawMemberGone);
  // Within the same cast the asset stays as it is, and the refreshed slot is enough.
  if (member.ref.castLib == message.scratch->ref.castLib) return true;
  const ZunResult result = plx_DuplicateAsset(message.stage, member);
  // Closed only after the duplicate is made, because the copy is drawn from an asset that must
  // still be open. It is closed even when duplicating failed; the result tells only of the
  // duplication.
  plx_CloseAsset(message.stage, *message.scratch);
  return succeeded(result);
}

ZunResult loadLinked(MediaMessage& message) {
  MemberRecord& member = *message.member;
  PathRef path;
  if (!message.stage) return kErrInternal;
  if (!member.data<PlixData>().asset) return kOk;
  // The file is searched for before the capabilities are looked at, so an asset that opens the
  // file itself also profits from the search and its prompt.
  const bool found = mbr_ResolveLinkedFile(*message.stage->movie, member, path, LinkSearch::WithPrompt);
  // An asset that opens its linked file itself also says when it is missing.
  if (member.data<PlixData>().caps & kAssetReadsLinkedFile) {
    // A null stream tells the asset to read from its linked file.
    return callAsset(message, &IZunMmXAsset::StreamInMedia, nullptr);
  }
  // A missing file is no failure: load marks the member as loaded without media, and the search is
  // not repeated until it is unloaded.
  if (!found) return kOk;
  const auto file = openLinkedFile(*message.stage->movie, member);
  // The limit is 2,147,483,647 bytes; a longer file is answered as if it were not found.
  if (!file || file->length() > INT32_MAX) return kErrFileNotFound;
  return plx_ReadMediaChunk(message.stage, member, *file, static_cast<uint32_t>(file->length()));
}

ZunResult loadStored(MediaMessage& message) {
  const MemberChunk chunk = mbr_ReadChildChunk(*message.member, kPlixMediaChunk);
  // An absent chunk passes this test and leaves no stream, so a member that never stored media
  // loads as empty. Only a failed read is an error.
  if (chunk.status != ChunkReadStatus::ReadOrAbsent) return kErrInternal;
  return chunk.stream ? plx_ReadMediaChunk(message.stage, *message.member, *chunk.stream, chunk.length) : kOk;
}

bool load(MediaMessage& message) {
  MemberRecord& member = *message.member;
  if (member.has(kMemberLoaded)) return true;
  const ZunResult result = mbr_IsLinked(member) ? loadLinked(message) : loadStored(message);
  if (result == kErrNewerMedia) mbr_SetError(member, PlayerError::DamagedData);
  // Set from the result, so a failed load leaves the flag clear and the next request tries again.
  member.set(kMemberLoaded, succeeded(result));
  return succeeded(result);
}

// Frees what load can bring back: the asset's media, the raw bytes and the cached rectangle. The
// asset and its properties stay, and the result of FreeMedia does not stop the rest.
bool unload(MediaMessage& message) {
  if (!message.member->has(kMemberLoaded)) return true;
  callAsset(message, &IZunMmXAsset::FreeMedia);
  PlixData& data = message.member->data<PlixData>();
  data.rawMedia = {};
  data.defaultRect.reset();
  message.member->clear(kMemberLoaded);
  return true;
}

bool writeChunk(MediaMessage& message) {
  if (message.chunkKind != kPlixMediaChunk) return mbr_HandleCommonMessage(message);
  // A linked member has its media in a file of its own, so it succeeds with a length of 0 and
  // nothing is written.
  message.length = 0;
  if (mbr_IsLinked(*message.member)) return true;
  const ZunResult result = plx_WriteMediaChunk(message.stage, *message.member, message.stream, message.length);
  if (failed(result)) mbr_SetError(*message.member, PlayerError::WriteFailed);
  return succeeded(result);
}

bool measure(MediaMessage& message) {
  const PlixData& data = message.member->data<PlixData>();
  // Raw bytes count too, so that a member whose class is missing is measured by what it keeps.
  int64_t total = kMemberRecordSize + std::ssize(data.rawProperties) + std::ssize(data.rawMedia);
  for (const auto operation : {&IZunMmXAsset::GetStreamOutPropsSize, &IZunMmXAsset::GetMediaSize}) {
    // A size that cannot be had adds nothing, and a negative one counts as 0.
    if (int64_t size = 0; succeeded(callAsset(message, operation, size))) total += std::max<int64_t>(size, 0);
  }
  // The sum is made in 64 bits and then limited, so 3,000,000,000 is answered as 2,147,483,647 and
  // does not turn negative.
  message.answer = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
  return true;
}

ScriptValue assetProperty(const MediaMessage& message, Symbol name) {
  ScriptValue value;
  return succeeded(plx_ScriptProperty(message.stage, *message.member, false, name, value)) ? value : ScriptValue();
}

// The clipboard carries no member data, but it carries text: a text member gives its characters, as a field does,
// so that what it holds can be pasted into a field or a text member again, here or in another program.
bool copyToClipboard(const MediaMessage& message) {
  // Other classes are turned away before their asset is asked for anything.
  if (message.member->data<PlixData>().classKey != sym::text) return false;
  const ScriptValue text = assetProperty(message, sym::text);
  if (!text.isString()) return false;
  ui_ClipboardSetText(text.text());
  return true;
}

// The property reference is preferred; the value interface is asked for only when the asset lacks
// it.
Ref<IZunUnknown> valueInterfaceOf(const Ref<IZunMmXAsset>& asset) {
  if (const auto reference = query<IZunMmPropertyReference>(asset)) return reference;
  return query<IZunMmXValue>(asset);
}

bool getProperty(MediaMessage& message) {
  MemberRecord& member = *message.member;
  // Cleared at the start, so cases that find nothing, and properties that go on to the common
  // handling, start from an empty value.
  MemberPropertyValue& value = *message.value = {};
  plx_RefreshMemberRef(member);
  switch (message.property) {
    using enum MemberPropertyCode;
    case Rect: {
      const GfxRect rect = plx_GetDefaultRect(message.stage, member);
      // The asset's rectangle has the registration point at its origin; here it is moved to start
      // at 0, 0. The fallback of -16, -16, 16, 16 gives 0, 0, 32, 32, and RegPoint gives 16, 16
      // for it, so the two answers fit together.
      value.rect = rect.offset(-rect.topLeft());
      return true;
    }
    case RegPoint: value.point = -plx_GetDefaultRect(message.stage, member).topLeft(); return true;
    case Picture:
      value.handle = val_ToPictureHandle(assetProperty(message, sym::picture));
      return static_cast<bool>(value.handle);
    case Image: {
      const ScriptValue answer = assetProperty(message, sym::image);
      const ImageObject* image = answer.as<ImageObject>();
      // The pixmap itself is handed out, not the script object around it. An image object without
      // a pixmap answers false.
      if (image && image->source.pixmap) value.other = image->source.pixmap;
      return value.other.has_value();
    }
    case ClassIndex: value.integer = symbolNumber(member.data<PlixData>().classKey); return true;
    case Asset: value.object = member.data<PlixData>().asset; return true;
    case ClassCapabilities: value.integer = static_cast<int32_t>(member.data<PlixData>().caps); return true;
    case AssetSecondInterface:
      value.object = valueInterfaceOf(member.data<PlixData>().asset);
      return static_cast<bool>(value.object);
    case ClassId:
      // An id of the wrong size is not read, and the cleared one is returned with success.
      if (ByteReader in(member.info.item(MemberInfoItem::ClassId)); in.size() == sizeof(ZunID))
        value.id = readZunId(in);
      return true;
    default: return mbr_HandleCommonMessage(message);
  }
}

// Only the size of the rectangle is used, not its position. Width goes first; if the asset refuses
// it, height is not tried, and if it refuses height, the new width stays.
bool setProperty(MediaMessage& message) {
  MemberRecord& member = *message.member;
  if (message.property != MemberPropertyCode::Rect) return mbr_HandleCommonMessage(message);
  if (!(member.data<PlixData>().caps & kAssetRectSettable)) return false;
  ScriptValue width = message.value->rect.width();
  ScriptValue height = message.value->rect.height();
  return succeeded(plx_ScriptProperty(message.stage, member, true, sym::width, width)) &&
         succeeded(plx_ScriptProperty(message.stage, member, true, sym::height, height));
}

bool callMethod(MediaMessage& message) {
  const ZunResult result = callAsset(message, &IZunMmXAsset::CallFunction, *message.call);
  // A call that the asset does not support, or that has no class behind it, looks to the script
  // like an unknown method. The message counts as handled either way, so the outcome is in its
  // result and not in the returned bool.
  message.result = result == kErrNotSupported || result == kErrNoSuchClass ? kErrNoSuchMethod : result;
  return true;
}

}  // namespace

// Sends each media message of a module member to its handler, and what is not listed to the common
// handling. Messages that reach the asset depend on mmCreate or mmReadTypeData having come first,
// and mmDispose removes the type data that they use.
bool mbr_PlixMedia(MediaMessage& message) {
  MemberRecord& member = *message.member;
  StageContext* stage = message.stage;
  switch (message.code) {
    case mmCreate: return create(message);
    case mmAfterCreate: return finishCreation(message);
    case mmImport: return importMedia(message);
    case mmDispose: return succeeded(plx_CloseAsset(stage, member));
    case mmDuplicate: return succeeded(plx_DuplicateAsset(stage, member));
    case mmInstalled: return followInstall(message);
    case mmCastAttached: plx_RefreshMemberRef(member); return true;
    case mmLoad: return load(message);
    case mmUnload: return unload(message);
    // Unlike mmLoad, this leaves the loaded flag to the sender.
    case mmReadChunk: return succeeded(plx_ReadMediaChunk(stage, member, *message.stream, message.length));
    case mmWriteChunk: return writeChunk(message);
    // An unloaded member is left to the common handling, so its asset is not asked for sizes;
    // mmStoredSize asks it in either state.
    case mmMemorySize: return member.has(kMemberLoaded) ? measure(message) : mbr_HandleCommonMessage(message);
    case mmStoredSize: return measure(message);
    case mmLinkedFileKind:
      message.answer = reg_GetPlixClassIndex(reg_GetPlixClassTable(*member.player), member.data<PlixData>().classKey);
      return true;
    case mmSpriteKind: message.answer = static_cast<int32_t>(SpriteKind::Plix); return true;
    case mmCopyToClipboard: return copyToClipboard(message);
    case mmReadTypeData: return plx_ReadTypeData(stage, member, *message.stream, message.blobForm);
    case mmWriteTypeData: return plx_WriteTypeData(stage, member, *message.stream);
    // The count is set to 1 before the common handling runs, and must agree with the one kind that
    // mmListChunkKinds adds.
    case mmCountChunkKinds: message.answer = 1; return mbr_HandleCommonMessage(message);
    case mmListChunkKinds: message.chunkKinds->push_back(kPlixMediaChunk); return mbr_HandleCommonMessage(message);
    case mmScriptProperty:
      // The exact result stays in the message, so the sender can tell an unknown property from
      // another failure.
      message.result = plx_ScriptProperty(stage, member, message.isSet, Symbol{message.symbol}, *message.scriptValue);
      return succeeded(message.result);
    case mmCallMethod: return callMethod(message);
    case mmGetProperty: return getProperty(message);
    case mmSetProperty: return setProperty(message);
    default: return mbr_HandleCommonMessage(message);
  }
}

}  // namespace ruvi
