// The properties of sounds, shapes, film loops, movies, videos, scripts and transitions.
#include "interfaces/sound_description.h"
#include "movie/media/script_media.h"
#include "movie/media/timed_media.h"
#include "player/members/member_vocabulary.h"
#include "player/members/properties/property_rows.h"
#include "script/collections/list.h"
#include "stage/sprite_record.h"

namespace ruvi::member_properties {
namespace {

// Neither cue getter uses the code of its row. The plr_ functions at the end of the file read
// Code::CuePoints themselves and hand back a finished script list.
ZunResult getCueNames(const Access& a) { return a.answer(plr_CuePointNames(a.vm, a.id)); }
ZunResult getCueTimes(const Access& a) { return a.answer(plr_CuePointTimes(a.vm, a.id)); }

// A row without a setter is read-only, since accessRow turns the null into kErrReadOnlyProperty.
// Here only loop can be written, and setBoolean keeps any number but 0 as 1.
constexpr Row kSoundRows[] = {
    {sym::loop, Code::Loop, &getInteger, &setBoolean},    {sym::duration, Code::Duration, &getInteger},
    {sym::sampleSize, Code::SampleSize, &getInteger},     {sym::sampleRate, Code::SampleRate, &getInteger},
    {sym::channelCount, Code::ChannelCount, &getInteger}, {sym::cuePointNames, Code::CuePoints, &getCueNames},
    {sym::cuePointTimes, Code::CuePoints, &getCueTimes},
};

// Scripts see the direction as 0 or 1, but the member keeps one of these two SpriteKind numbers.
constexpr auto kLineDown = static_cast<int32_t>(SpriteKind::LineDown);
constexpr auto kLineUp = static_cast<int32_t>(SpriteKind::LineUp);

// Tells a line from the other shapes by the number under the row's code. For any other number,
// reading gives kErrNoSuchProperty and writing an integer gives kErrReadOnlyProperty.
bool hasDirection(const Access& a) {
  const int32_t stored = a.read().integer;
  return stored == kLineDown || stored == kLineUp;
}

ZunResult getLineDirection(const Access& a) {
  a.value = a.read().integer == kLineUp;
  return hasDirection(a) ? kOk : kErrNoSuchProperty;
}

// The checks go from the type of the value to the member and then to the range. Writing 2 to a
// shape that is not a line is therefore kErrReadOnlyProperty, and writing 2 to a line is
// kErrOutOfRange.
ZunResult setLineDirection(const Access& a) {
  const auto up = a.integer();
  if (!up) return a.reject(kErrIntegerExpected);
  if (!hasDirection(a)) return kErrReadOnlyProperty;
  // A line has a direction to set; only the number is wrong.
  if (*up != 0 && *up != 1) return a.reject(kErrOutOfRange);
  return a.store({.integer = *up ? kLineUp : kLineDown});
}

// The numbers start at 1 because setChoice stores 0 for a symbol that is not listed. A choice kept
// as 0 would be picked by every unknown symbol.
constexpr Choice kShapeTypes[] = {{sym::rect, 1}, {sym::roundRect, 2}, {sym::oval, 3}, {sym::line, 4}};

constexpr Row kShapeRows[] = {
    {sym::shapeType, Code::ShapeType, &getChoice, &setChoice, 0, kShapeTypes},
    {sym::filled, Code::Filled, &getInteger, &setIntegerIfTaken},
    {sym::lineSize, Code::LineSize, &getInteger, &setIntegerIfTaken},
    {sym::pattern, Code::Pattern, &getInteger, &setIntegerIfTaken},
    {sym::lineDirection, Code::LineDirection, &getLineDirection, &setLineDirection},
};

// Writing 5 keeps 1 for sound and loop, which go through setBoolean, but 5 for center and crop,
// which go through setInteger.
constexpr Row kTimedRows[] = {
    {sym::sound, Code::Sound, &getInteger, &setBoolean},
    {sym::loop, Code::Loop, &getInteger, &setBoolean},
    {sym::center, Code::Center, &getInteger, &setInteger},
    {sym::crop, Code::Crop, &getInteger, &setInteger},
};

constexpr Row kMovieRows[] = {{sym::scriptsEnabled, Code::ScriptsEnabled, &getInteger, &setIntegerIfTaken}};

// How a video that ignores its sound track is paced, and the `frameRate` that says so.
constexpr int32_t kRateModeBits = 0x3800;
// This mode is left out of kRateModes because its rate is not implied by the bits: the number is
// kept apart, under Code::FrameRate.
constexpr int32_t kFixedRateMode = 0x2800;
struct RateMode {
  int32_t rate;
  int32_t bits;
};
// Searched by bits when reading and by rate when writing. Both columns must stay free of
// duplicates, as the search stops at the first match.
constexpr RateMode kRateModes[] = {{0, 0}, {-1, 0x0800}, {-2, 0x1800}};

// Flags of 0x1805 mask to 0x1800 and answer -2, while 0x2805 masks to 0x2800 and sends the read on
// to Code::FrameRate. Bits that match no mode, such as 0x2000, answer 0.
ZunResult getFrameRate(const Access& a) {
  const int32_t bits = a.read().integer & kRateModeBits;
  if (bits == kFixedRateMode) return a.answer(a.read(Code::FrameRate).integer);
  const auto* mode = std::ranges::find(kRateModes, bits, &RateMode::bits);
  return a.answer(mode == std::end(kRateModes) ? 0 : mode->rate);
}

// The row's code is the flag word, not the rate. A rate outside kRateModes is written to
// Code::FrameRate, then the mode bits of the flags are replaced and the other bits kept. From
// flags 0x0805, writing 15 keeps 15 as the rate and makes the flags 0x2805; writing -2 makes them
// 0x1805 and leaves the kept rate alone.
ZunResult setFrameRate(const Access& a) {
  const auto rate = a.integer();
  if (!rate) return a.reject(kErrIntegerExpected);
  const auto* mode = std::ranges::find(kRateModes, *rate, &RateMode::rate);
  const bool fixed = mode == std::end(kRateModes);
  if (fixed) a.write(Code::FrameRate, {.integer = *rate});
  return a.store({.integer = (a.read().integer & ~kRateModeBits) | (fixed ? kFixedRateMode : mode->bits)});
}

// The start of the request carries a track number here. Access::read would send the start of the
// Access, which accessRow leaves at 0, so the member is asked directly for track 1.
ZunResult getOfFirstTrack(const Access& a) {
  return a.answer(getMemberProp(a.vm, a.id, a.row.code, {.start = 1}).integer);
}

constexpr Choice kVideoTypes[] = {{sym::quickTime, 1}, {sym::videoForWindows, 2}};
constexpr Choice kTrackTypes[] = {
    {sym::video, 1}, {sym::sound, 2}, {sym::text, 3}, {sym::music, 4}, {sym::timeCode, 5}};

// The rows on Code::Flags share one word, and their setters write back the bits they do not own.
// The video row is inverted because the member keeps a hidden bit: writing 1 clears kVideoHidden.
// The frameRate row names no bit, since its accessors mask a group of bits themselves.
constexpr Row kVideoRows[] = {
    {sym::cuePointNames, Code::CuePoints, &getCueNames},
    {sym::cuePointTimes, Code::CuePoints, &getCueTimes},
    {sym::preload, Code::Flags, &getBit, &setBit, kVideoPreloads},
    {sym::controller, Code::Flags, &getBit, &setBit, kVideoHasController},
    {sym::directToStage, Code::Flags, &getBit, &setBit, kVideoDirectToStage},
    {sym::pausedAtStart, Code::Flags, &getBit, &setBit, kVideoPausedAtStart},
    {sym::video, Code::Flags, &getInvertedBit, &setInvertedBit, kVideoHidden},
    {sym::frameRate, Code::Flags, &getFrameRate, &setFrameRate},
    {sym::duration, Code::Duration, &getInteger},
    {sym::startTime, Code::TrackStartTime, &getOfFirstTrack},
    {sym::stopTime, Code::TrackStopTime, &getOfFirstTrack},
    {sym::track, Code::TrackType, [](const Access& a) { return a.answer(trackTypeOf(a.vm, a.id, 1)); }},
    {sym::tracks, Code::TrackCount, &getInteger},
    {sym::digitalVideoType, Code::VideoType, &getChoice, nullptr, 0, kVideoTypes},
    {sym::timeScale, Code::TimeScale, &getInteger},
};

constexpr Choice kScriptTypes[] = {{sym::parent, ScriptMemberData::kParent},
                                   {sym::movie, ScriptMemberData::kMovie},
                                   {sym::score, ScriptMemberData::kScore}};

// A kept number that is not in kScriptTypes reads as an internal error, where getChoice alone
// would answer 0. The setter is as strict and refuses an unlisted symbol instead of storing 0.
constexpr Row kScriptRows[] = {
    {sym::scriptType, Code::ScriptType, [](const Access& a) { return a.storedChoice() ? getChoice(a) : kErrInternal; },
     &setKnownChoice, 0, kScriptTypes},
    {sym::linked, Code::ScriptLinked, &getInteger, &setIntegerIfTaken},
};

constexpr Row kTransitionRows[] = {
    {sym::duration, Code::Duration, &getInteger, &setIntegerIfTaken},
    {sym::transitionType, Code::TransitionType, &getInteger, &setIntegerIfTaken},
    {sym::changeArea, Code::ChangeArea, &getInteger, &setIntegerIfTaken},
    {sym::chunkSize, Code::ChunkSize, &getInteger, &setIntegerIfTaken},
};

// The member pointer picks which field of each cue goes into the new list. The pointer form of
// any_cast gives null instead of throwing when the value holds no vector of cues, so the answer is
// then an empty list.
template <class Field>
ScriptValue listOfCuePoints(VmContext& vm, PlayerMemberRef id, Field CueItem::*field) {
  const MemberPropertyValue value = getMemberProp(vm, id, Code::CuePoints);
  std::vector<ScriptValue> elements;
  if (const auto* cues = std::any_cast<std::vector<CueItem>>(&value.other)) {
    for (const CueItem& cue : *cues) elements.emplace_back(cue.*field);
  }
  return val_NewList(vm, std::move(elements));
}

}  // namespace

// Each table is a span over its static array and copies no rows. The extern declarations in the
// header give these const objects external linkage; the arrays stay private to this source.
const Table kSoundProperties = kSoundRows;
const Table kShapeProperties = kShapeRows;
const Table kTimedProperties = kTimedRows;
const Table kMovieProperties = kMovieRows;
const Table kVideoProperties = kVideoRows;
const Table kScriptProperties = kScriptRows;
const Table kTransitionProperties = kTransitionRows;

// The track number travels as the start of the request. A kept 3 answers the symbol text, and a
// number outside kTrackTypes answers the integer 0.
ScriptValue trackTypeOf(VmContext& vm, PlayerMemberRef id, int32_t track) {
  const int32_t stored = getMemberProp(vm, id, Code::TrackType, {.start = track}).integer;
  const auto* type = std::ranges::find(kTrackTypes, stored, &Choice::stored);
  return type == std::end(kTrackTypes) ? 0 : ScriptValue(type->name);
}

}  // namespace ruvi::member_properties

namespace ruvi {

// Names and times are taken from the same cue vector in its order, so entry n of one list belongs
// to entry n of the other while the cues stay unchanged.
ScriptValue plr_CuePointNames(VmContext& vm, PlayerMemberRef id) {
  return member_properties::listOfCuePoints(vm, id, &CueItem::name);
}

ScriptValue plr_CuePointTimes(VmContext& vm, PlayerMemberRef id) {
  return member_properties::listOfCuePoints(vm, id, &CueItem::milliseconds);
}

}  // namespace ruvi
