#include "player/sprites/channel_cursors.h"

#include "interfaces/module/asset.h"
#include "movie/records/entry_scope.h"
#include "player/events/delivery.h"
#include "player/events/input_events.h"
#include "player/members/member_lookup.h"
#include "player/members/member_props.h"
#include "player/sprites/script_stage.h"

namespace ruvi {
namespace {

enum CursorKind : int32_t { kBuiltInCursor = 1, kResourceCursor = 3, kModuleCursor = 4 };

constexpr int32_t kArrowCursor = -1;

// The cursor numbers of scripts, and the platform's codes for them.
constexpr std::pair<int32_t, int32_t> kBuiltInCursors[] = {{0, 1}, {-1, 1}, {1, 3}, {2, 2}, {3, 7}, {4, 4}, {200, 6}};

ChannelCursor numberedCursor(int32_t number) {
  for (const auto& [known, code] : kBuiltInCursors) {
    if (known == number) return {.number = number, .kind = kBuiltInCursor, .id = code};
  }
  return {.number = number, .kind = kResourceCursor, .id = number};
}

// The platform makes no cursors of bitmaps, so only a module's member can be one.
ChannelCursor memberCursor(VmContext& vm, const ChannelCursor& request) {
  const MemberRecord* member = findMember(vm, request.member);
  if (!member || member->type != MemberType::Plix) return numberedCursor(kArrowCursor);
  const auto cursor = query<IZunMmXCursor>(getMemberProp(vm, member->ref, MemberPropertyCode::Asset).object);
  if (!cursor) return numberedCursor(kArrowCursor);
  return {
      .number = kMemberCursor, .member = request.member, .mask = request.mask, .kind = kModuleCursor, .object = cursor};
}

}  // namespace

void plr_SetChannelCursor(VmContext& vm, int channel, const ChannelCursor& request) {
  const Ref<StageContext> stage(scriptStage(vm));
  ChannelScripts* entry = stage ? channelScriptsOf(*stage, channel) : nullptr;
  if (!entry) return;
  const EntryScope scope(*stage);
  MovieScriptEnv& env = *envOf(vm);
  if (const auto shown = query<IZunMmXCursor>(std::exchange(env.cursor.object, {}))) shown->Stop();
  entry->cursor = request.member.member > 0 ? memberCursor(vm, request) : numberedCursor(request.number);
  if (channel > 0) {
    entry->ownCursor = entry->cursor.number != 0;
    env.channelCursors = entry->ownCursor || std::ranges::any_of(stage->channelScripts, &ChannelScripts::ownCursor);
  }
  evt_ChooseCursor(env);
}

}  // namespace ruvi
