// What every member has whatever its type: a name, flags, a script, a unique id and time stamps.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "movie/records/member_record.h"
#include "platform/base/zun_id.h"

namespace ruvi {

inline std::string_view mbr_GetName(const MemberRecord& member) {
  return member.info.countedText(MemberInfoItem::Name);
}
// The first 255 characters, which is what the name of a member or of a cast keeps.
std::string_view cutToNameLength(std::string_view name);
void mbr_SetName(MemberRecord& member, std::string_view name);

inline bool mbr_TestInfoFlag(const MemberRecord& member, MemberInfoFlag bit) { return member.info.flag(bit); }
inline void mbr_SetInfoFlag(MemberRecord& member, MemberInfoFlag bit) { member.info.setFlag(bit, true); }
inline void mbr_ClearInfoFlag(MemberRecord& member, MemberInfoFlag bit) { member.info.setFlag(bit, false); }
inline uint32_t mbr_GetInfoFlags(const MemberRecord& member) { return member.info.flags; }
inline void mbr_SetInfoFlags(MemberRecord& member, uint32_t flags) { member.info.flags = flags; }
inline bool mbr_IsLinked(const MemberRecord& member) { return member.info.flag(MemberInfoFlag::Linked); }

inline std::string_view mbr_GetScriptText(const MemberRecord& member) {
  return member.info.text(MemberInfoItem::ScriptText);
}
// Does nothing for a script member whose linked file is read-only.
void mbr_SetScriptText(MemberRecord& member, std::string_view text);
inline ByteSpan mbr_GetScriptStyles(const MemberRecord& member) {
  return member.info.item(MemberInfoItem::ScriptStyles);
}
// Does nothing for a linked script member.
void mbr_SetScriptStyles(MemberRecord& member, ByteSpan styles);
inline void mbr_SetScriptHandle(MemberRecord& member, Ref<MemHandle> handle) {
  member.info.scriptHandle = std::move(handle);
}
inline int32_t mbr_GetScriptIndex(const MemberRecord& member) { return member.info.scriptIndex; }
inline void mbr_SetScriptIndex(MemberRecord& member, int32_t index) { member.info.scriptIndex = index; }

// With `create`, a member that has no id gets one.
std::optional<ZunID> mbr_GetUniqueId(MemberRecord& member, bool create);
void mbr_ClearUniqueId(MemberRecord& member);

// Seconds since 1970 in local time.
uint32_t mbr_CurrentTime();
// The creation or the modification time; 0 when the member has none.
uint32_t memberTime(const MemberRecord& member, MemberInfoItem item);
void stampCreation(MemberRecord& member);
void mbr_StampModification(MemberRecord& member);

// Whether there was one.
bool mbr_RemoveThumbnail(MemberRecord& member);

}  // namespace ruvi
