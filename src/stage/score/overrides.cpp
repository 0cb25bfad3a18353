/*
 * Carries what scripts did to a frame's channels across the decoding of the next frame. Before
 * decoding, the touched records are copied out of the current frame; afterwards either the record
 * or just its marked bits are written back. The functions share score.overrides: puppet flags,
 * changed flags with a bit mask per sprite, and a list of released records that the next decoding
 * resets from the score. Callers pass sprite indexes, while saved and released entries are record
 * numbers.
 */
#include "stage/score/overrides.h"

#include <algorithm>

#include "stage/score/span_table.h"

namespace ruvi {
namespace {

// Older movies lose a script's change as soon as the score writes to the same place.
constexpr uint32_t kFirstProductKeepingChanges = 0x600;

constexpr std::pair<EffectPuppet, EffectChannel> kPuppetedChannels[] = {
    {kPuppetPalette, kPaletteChannel},       {kPuppetSound1, kSound1Channel}, {kPuppetSound2, kSound2Channel},
    {kPuppetTransition, kTransitionChannel}, {kPuppetTempo, kTempoChannel},
};

bool isSpriteIndex(int index) { return index >= 0 && index < kMaxSpriteChannels; }

// Merges bit by bit: with record 0x12, saved 0x34 and mask 0x0F, the byte becomes 0x10 | 0x04 =
// 0x14.
void keepMaskedBits(ChannelRecord& record, const ChannelRecord& saved, const ChannelRecord& mask) {
  for (size_t i = 0; i < record.bytes.size(); ++i) {
    record.bytes[i] = (record.bytes[i] & ~mask.bytes[i]) | (saved.bytes[i] & mask.bytes[i]);
  }
}

// The span stays the one just decoded, or the sprite would go on naming the span of the frame it
// left.
void keepAllButSpan(ChannelRecord& record, const ChannelRecord& saved) {
  const SpanItem span = record.get(sprite_field::kSpan);
  record = saved;
  record.set(sprite_field::kSpan, span);
}

void release(ChannelOverrides& overrides, int channel) {
  if (std::ranges::count(overrides.released, channel) == 0) overrides.released.push_back(channel);
}

std::bitset<kMaxFrameChannels> channelsWithSpanAt(const ScoreData& data, int frame) {
  std::bitset<kMaxFrameChannels> covered;
  for (const auto& [item, span] : data.spans.records) {
    if (span.covers(frame)) covered[span.channel] = true;
  }
  return covered;
}

}  // namespace

// Has to run before decoding, which overwrites the records that are copied here.
std::vector<SavedChannel> score_SavePuppets(const ScoreRecord& score) {
  const ChannelOverrides& overrides = score.overrides;
  std::vector<SavedChannel> saved;
  const auto save = [&](int channel) { saved.push_back({channel, score.head.current[channel]}); };
  for (const auto& [bit, channel] : kPuppetedChannels) {
    if (overrides.effectPuppets & bit) save(channel);
  }
  if (const auto touched = overrides.puppets | overrides.changed; touched.any()) {
    for (int index = 0; index < score.bufferedSprites(); ++index) {
      if (touched[index]) save(recordOfSprite(index));
    }
  }
  return saved;
}

void score_RestorePuppets(ScoreRecord& score, const std::vector<SavedChannel>& saved) {
  for (const auto& [channel, before] : saved) {
    ChannelRecord& record = score.head.current[channel];
    const int index = channel - kEffectChannelCount;
    if (index < 0) {
      record = before;
    } else if (score.overrides.puppets[index]) {
      keepAllButSpan(record, before);
    } else if (score.productVersion >= kFirstProductKeepingChanges) {
      // The mask exists here: a saved sprite that is no puppet was saved for its changed flag,
      // which is set only after masks has grown to its index.
      keepMaskedBits(record, before, score.overrides.masks[index]);
    }
  }
}

bool score_GetPuppet(const ScoreRecord& score, int index) {
  return isSpriteIndex(index) && score.overrides.puppets[index];
}

void score_SetPuppet(ScoreRecord& score, int index, bool on) {
  if (!isSpriteIndex(index)) return;
  ChannelOverrides& overrides = score.overrides;
  if (!on) {
    // Comes before the clearing, which resets the changed flag tested here.
    if (overrides.puppets[index] || overrides.changed[index]) release(overrides, recordOfSprite(index));
    score_ClearScriptChanges(score, index);
  }
  overrides.puppets[index] = on;
}

void score_MarkChangedBits(ScoreRecord& score, int index, int offset, uint8_t bits) {
  if (!isSpriteIndex(index) || offset < 0 || offset >= kChannelRecordSize) return;
  ChannelOverrides& overrides = score.overrides;
  // Grows on demand: marking sprite 7 in an empty list makes 8 entries, the other seven without
  // any bits.
  if (index >= std::ssize(overrides.masks)) overrides.masks.resize(index + 1);
  overrides.masks[index].bytes[offset] |= bits;
  // A write after the sprite was given back cancels the pending reset, which would otherwise put
  // the score's record over the new value at the next decoding.
  if (!overrides.changed[index]) std::erase(overrides.released, recordOfSprite(index));
  overrides.changed[index] = true;
}

void score_MarkChangedBytes(ScoreRecord& score, int index, int offset, int count) {
  for (int i = 0; i < count; ++i) score_MarkChangedBits(score, index, offset + i, 0xFF);
}

void score_MarkChanged(ScoreRecord& score, int index, ChannelField field) {
  for (int i = 0; i < field.size; ++i) score_MarkChangedBits(score, index, field.offset + i, field.mask);
}

void score_ClearScriptChanges(ScoreRecord& score, int index) {
  if (!isSpriteIndex(index) || !score.overrides.changed[index]) return;
  // Marking only adds bits, so old ones left here would come back into force with the next change.
  score.overrides.masks[index] = {};
  score.overrides.changed[index] = false;
}

// A sprite that names a span is stale once that span is gone or does not cover the frame. One that
// names none is stale when some span covers its channel there, unless it is a puppet.
void score_DropStaleScriptChanges(ScoreRecord& score, int frame) {
  if (!score.data || score.overrides.changed.none()) return;
  std::optional<std::bitset<kMaxFrameChannels>> covered;
  const auto isStale = [&](int index) {
    if (const SpanItem item = score.sprite(index).get(sprite_field::kSpan)) {
      const SpanRecord* span = span_Get(*score.data, item);
      return !span || !span->covers(frame);
    }
    if (score.overrides.puppets[index]) return false;
    // Building this walks all spans, so it happens at most once per call and only when a sprite
    // without a span asks.
    if (!covered) covered = channelsWithSpanAt(*score.data, frame);
    return covered->test(recordOfSprite(index));
  };
  for (int index = 0; index < score.bufferedSprites(); ++index) {
    if (score.overrides.changed[index] && isStale(index)) score_ClearScriptChanges(score, index);
  }
}

// A channel that a script gives back takes the score's own record when the next frame is decoded: the frame as played,
// which the next frame's changes are decoded into, still holds what the script wrote there, and a next frame that
// names the same sound or palette as the one before, or a tempo of the same kind, writes nothing over it.
void score_ClearEffectPuppets(ScoreRecord& score, uint32_t bits) {
  ChannelOverrides& overrides = score.overrides;
  for (const auto& [bit, channel] : kPuppetedChannels) {
    if (overrides.effectPuppets & bits & bit) release(overrides, channel);
  }
  overrides.effectPuppets &= ~bits;
}

}  // namespace ruvi
