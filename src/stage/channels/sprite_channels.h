// Brings the sprites up to date with the current frame. Each channel's record is compared with the one that its sprite
// last took over, so only what changed costs work. Channels count from 0.
#pragma once

#include "stage/stage_context.h"

namespace ruvi {

void stage_UpdateSpriteChannels(StageContext& stage);
// May run the behaviours of a sprite that begins.
void stage_UpdateSpriteChannel(StageContext& stage, int index);
// After a script made a sprite moveable or editable, or not.
void stage_ApplyChannelRecord(StageContext& stage, int index);
void widenActiveRange(StageContext& stage, int index);

// The SpriteChange bits in which two records differ.
uint32_t compareChannelRecords(const ChannelRecord& record, const ChannelRecord& previous);

void stage_ComputeSpriteInteraction(StageContext& stage, SpriteRecord& sprite);
void stage_SummarizeChannels(StageContext& stage);

// Prepares an empty channel for the member that a script puts into it.
void stage_InitScriptRecord(ChannelRecord& record);
MemberRecord* stage_LookupChannelMember(const MovieRecord& movie, const ChannelRecord& record);

}  // namespace ruvi
