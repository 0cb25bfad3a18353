// The asset of a member whose media belongs to a module. While its class is missing the member has no asset, and
// keeps what was stored for it unread.
#pragma once

#include <optional>

#include "interfaces/host/callbacks.h"
#include "interfaces/module/asset.h"
#include "movie/member/media_message.h"

namespace ruvi {

inline constexpr FourCC kPlixMediaChunk = fourCC("XMED");

enum TransitionFlag : uint8_t { kTransitionWholeStage = 0x01, kTransitionBuiltIn = 0x02 };

struct TransitionData {
  uint8_t reserved = 0;
  uint8_t chunkSize = 1;
  int8_t transitionType = 0;
  uint8_t flags = 0;
  int16_t duration = 0;  // milliseconds
};

// The type data of module members and of transitions.
struct PlixData {
  Ref<IZunMmXAsset> asset;
  Ref<IZunMmAssetCallback> callback;
  int32_t assetId = 0;  // what scripts see in place of the asset
  Symbol classKey = kNoSymbol;
  uint32_t caps = 0;  // AssetCap bits
  std::optional<GfxRect> defaultRect;
  Bytes rawProperties;
  Bytes rawMedia;
  // Of a record whose class name could not be read: its type data as stored, written back as it came.
  std::optional<Bytes> unreadTypeData;
  TransitionData transition;
};

// Makes the asset of the member's class. It gets its callback from plx_ConnectAsset.
ZunResult plx_CreateAsset(StageContext* stage, MemberRecord& member);
void plx_ConnectAsset(StageContext* stage, MemberRecord& member);
// Tells the callback which slot the member is in now.
void plx_RefreshMemberRef(MemberRecord& member);
// Gives a copy of a member an asset of its own.
ZunResult plx_DuplicateAsset(StageContext* stage, MemberRecord& member);
ZunResult plx_CloseAsset(StageContext* stage, MemberRecord& member);
void plx_StoreClassInfo(MemberRecord& member, bool replace);

bool plx_ReadTypeData(StageContext* stage, MemberRecord& member, BufStream& in, bool blobForm);
bool plx_WriteTypeData(StageContext* stage, MemberRecord& member, BufStream& out);
ZunResult plx_ReadMediaChunk(StageContext* stage, MemberRecord& member, BufStream& in, uint32_t length);
// Without a stream it only measures.
ZunResult plx_WriteMediaChunk(StageContext* stage, MemberRecord& member, BufStream* out, uint32_t& length);

// With the registration point at the origin.
GfxRect plx_GetDefaultRect(StageContext* stage, MemberRecord& member);
ZunResult plx_ScriptProperty(StageContext* stage, MemberRecord& member, bool set, Symbol name, ScriptValue& value);

}  // namespace ruvi
