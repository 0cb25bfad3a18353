#include "3d/worldfile/blocks/motion_blocks.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <optional>
#include <vector>

#include "3d/animation/mixer/mixer_construct.h"
#include "3d/animation/motion/motion.h"
#include "3d/base/blocks/block_types.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/palette/palette.h"

namespace ruvi {

namespace {

constexpr uint32_t kMotions = uint32_t(QLXPaletteType::Motions);
constexpr uint32_t kMixers = uint32_t(QLXPaletteType::Mixers);
// The older block type reads its adaptive contexts with a smaller count limit.
constexpr uint32_t kOldCountLimit = 256;
constexpr uint64_t kSmallestTrackBytes = 2 + 4 + 4 + 4;
// Key times are quantised to about a third of a millisecond.
constexpr float kTimeStep = 0.0030003001f;
constexpr float kTimeScale = 333.29998779296875f;
// A count of key records whose bytes would not fit in 32 bits.
constexpr uint32_t kMaxKeys = 97612894;
constexpr uint32_t kBestQuality = 1000;

namespace context {
constexpr uint32_t kTimeSign = 1, kTime = 2, kPositionSigns = 3, kPosition = 4, kRotationSigns = 5, kRotation = 6,
                   kScaleSigns = 7, kScale = 8;
}

// The product of the format, in its own order of terms, so that reader and writer agree to the bit.
QLXQuaternion product(const QLXQuaternion& p, const QLXQuaternion& d) {
  return {p.w * d.w - p.x * d.x - p.y * d.y - p.z * d.z, p.x * d.w + p.w * d.x + p.y * d.z - p.z * d.y,
          p.z * d.x + p.y * d.w + p.w * d.y - p.x * d.z, p.x * d.y + p.z * d.w + p.w * d.z - p.y * d.x};
}

// The rotation a key turns by from the one before: three quantised components, the fourth made up to unit length.
QLXQuaternion deltaRotation(float step, const uint32_t magnitude[3], uint8_t signs) {
  QLXQuaternion d;
  d.x = std::min(1.0f, step * float(magnitude[0]));
  d.y = std::min(1.0f, step * float(magnitude[1]));
  d.z = std::min(1.0f, step * float(magnitude[2]));
  d.w = std::sqrt(std::fabs(1 - d.x * d.x - d.y * d.y - d.z * d.z));
  if (signs & 1) d.w = -d.w;
  if (signs & 2) d.x = -d.x;
  if (signs & 4) d.y = -d.y;
  if (signs & 8) d.z = -d.z;
  return d;
}

float signedStep(float previous, float step, uint32_t magnitude, bool negative) {
  return negative ? previous - step * float(magnitude) : previous + step * float(magnitude);
}

QLXRESULT readVector(CQLXBitStream& in, QLXVector3* out) {
  QLX_TRY(in.ReadF32(&out->x));
  QLX_TRY(in.ReadF32(&out->y));
  return in.ReadF32(&out->z);
}

// Three coded magnitudes after their sign bits, added to `previous` in steps.
QLXRESULT readCodedVector(CQLXBitStream& in, uint32_t signContext, uint32_t context, float step, QLXVector3* value) {
  uint8_t signs = 0;
  uint32_t m[3] = {};
  QLX_TRY(in.ReadCompressedU8(signContext, &signs));
  for (uint32_t& each : m) QLX_TRY(in.ReadCompressedU32(context, &each));
  value->x = signedStep(value->x, step, m[0], signs & 1);
  value->y = signedStep(value->y, step, m[1], signs & 2);
  value->z = signedStep(value->z, step, m[2], signs & 4);
  return qlx::kOk;
}

QLXRESULT readKey(CQLXBitStream& in, uint32_t k, uint32_t count, float timeStep, float rotationStep, float positionStep,
                  float scaleStep, QLXKeyFrame* key) {
  const bool first = k == 0, last = k + 1 == count;
  if (first || last) {
    float delta = 0;
    QLX_TRY(in.ReadF32(&delta));
    key->time += delta;
  } else {
    uint8_t sign = 0;
    uint32_t magnitude = 0;
    QLX_TRY(in.ReadCompressedU8(context::kTimeSign, &sign));
    QLX_TRY(in.ReadCompressedU32(context::kTime, &magnitude));
    key->time = signedStep(key->time, timeStep, magnitude, sign & 1);
  }
  if (first) {
    QLXVector3 position, scale;
    QLX_TRY(readVector(in, &position));
    key->location = key->location + position;
    QLX_TRY(in.ReadF32(&key->rotation.w));
    QLX_TRY(in.ReadF32(&key->rotation.x));
    QLX_TRY(in.ReadF32(&key->rotation.y));
    QLX_TRY(in.ReadF32(&key->rotation.z));
    QLX_TRY(readVector(in, &scale));
    key->scale = key->scale + scale;
    return qlx::kOk;
  }
  QLX_TRY(readCodedVector(in, context::kPositionSigns, context::kPosition, positionStep, &key->location));
  uint8_t signs = 0;
  uint32_t m[3] = {};
  QLX_TRY(in.ReadCompressedU8(context::kRotationSigns, &signs));
  for (uint32_t& each : m) QLX_TRY(in.ReadCompressedU32(context::kRotation, &each));
  key->rotation = product(key->rotation, deltaRotation(rotationStep, m, signs));
  return readCodedVector(in, context::kScaleSigns, context::kScale, scaleStep, &key->scale);
}

bool finite(const QLXKeyFrame& key) {
  const QLXQuaternion& r = key.rotation;
  for (const float value : {key.time, key.location.x, key.location.y, key.location.z, r.w, r.x, r.y, r.z, key.scale.x,
                            key.scale.y, key.scale.z}) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

// Finds the entry of `name`, adding it when the palette has none.
QLXRESULT entryOf(QLXPalette& palette, const std::string& name, uint32_t* id) {
  if (qlxSucceeded(palette.Find(name, id))) return qlx::kOk;
  const QLXRESULT added = palette.Add(name, id);
  return qlxFailed(added) ? added : qlx::kOk;
}

QLXRESULT store(QLXPalette& palette, uint32_t id, QLXUnknown* object) {
  return id == 0 ? palette.SetDefaultResourcePtr(object) : palette.SetResourcePtr(id, object);
}

// The factor of a quality: the float nearest base^(quality + 1995), or `best` at the best quality.
float qualityFactor(uint32_t quality, double base, float best) {
  return quality >= kBestQuality ? best : float(std::pow(base, double(quality) + 1995));
}

// The whole number of steps nearest a scaled difference; none when 32 bits cannot count them, as for a key that is
// no number or lies billions of steps from the one before.
std::optional<uint32_t> magnitudeOf(float scaled) {
  constexpr float kPastMost = 4294967296.0f;
  const float size = std::fabs(scaled) + 0.5f;
  return size < kPastMost ? std::optional(uint32_t(size)) : std::nullopt;
}

// The magnitudes of a vector's three scaled components, when each can be counted.
std::optional<std::array<uint32_t, 3>> magnitudesOf(float factor, float x, float y, float z) {
  const auto mx = magnitudeOf(factor * x), my = magnitudeOf(factor * y), mz = magnitudeOf(factor * z);
  if (!mx || !my || !mz) return std::nullopt;
  return std::array{*mx, *my, *mz};
}

// `factor`, or where 32 bits cannot count the steps of every difference up to `largest` at it, the largest power of
// two that can, with room to spare for the roundings that the reader's keys carry: a key billions of steps from the
// one before is coded at a coarser step, which a reader takes from the block, rather than not at all. Keys read
// back from that step give the same power again. A difference past every float leaves the factor as it is, and
// such a key cannot be written.
float countableFactor(float factor, float largest) {
  constexpr float kMostSteps = 2147483648.0f;
  if (!std::isfinite(largest) || !(largest * factor >= kMostSteps)) return factor;
  return std::ldexp(1.0f, std::ilogb(kMostSteps / largest));
}

// The largest difference of one component of a vector from the key before, over the coded keys (all but the first).
float largestDifference(const std::vector<QLXKeyFrame>& keys, QLXVector3 QLXKeyFrame::*value) {
  float largest = 0;
  for (size_t k = 1; k < keys.size(); ++k) {
    const QLXVector3 d = keys[k].*value - keys[k - 1].*value;
    largest = std::max({largest, std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
  }
  return largest;
}

// The track behind an index of the motion's tracks, or null.
QLXKeyTrack* heldTrack(QLXMotionResource& motion, uint32_t index) {
  QLXMotion* held = motion.GetMotion();
  return held && index < held->tracks().size() ? &held->tracks()[index] : nullptr;
}

// Whether coding the positions at `step` gives every key back exactly as it is.
bool onGrid(const std::vector<QLXKeyFrame>& keys, float step) {
  const float factor = 1 / step;
  QLXVector3 at;
  for (size_t k = 0; k < keys.size(); ++k) {
    const QLXVector3 d = keys[k].location - at;
    if (k == 0) {
      at = at + d;
    } else {
      const auto m = magnitudesOf(factor, d.x, d.y, d.z);
      if (!m) return false;
      at.x = signedStep(at.x, step, (*m)[0], d.x < 0);
      at.y = signedStep(at.y, step, (*m)[1], d.y < 0);
      at.z = signedStep(at.z, step, (*m)[2], d.z < 0);
    }
    if (!(at == keys[k].location)) return false;
  }
  return true;
}

// The steps a track's keys are coded at, and the factors that are their inverses.
struct TrackSteps {
  float timeFactor = kTimeScale, timeStep = kTimeStep;
  float positionFactor = 1, positionStep = 1;
  float rotationFactor = 1, rotationStep = 1;
  float scaleFactor = 1, scaleStep = 1;
};

// A track that travels far gets a coarser position step, so that its magnitudes stay in range. Keys quantised
// before spread a little differently than they did then: while they still lie on the step they were quantised to,
// they keep it, and so the bytes they were saved as.
void choosePositionStep(const std::vector<QLXKeyFrame>& keys, uint32_t quality, const QLXKeyTrack* held,
                        TrackSteps& steps) {
  float positionFactor = qualityFactor(quality, 1.0020857809803534, 32768);
  QLXVector3 low{FLT_MAX, FLT_MAX, FLT_MAX}, high{-FLT_MAX, -FLT_MAX, -FLT_MAX};
  QLXVector3 before;
  for (const QLXKeyFrame& key : keys) {
    const QLXVector3 d = key.location - before;
    low = {std::min(low.x, d.x), std::min(low.y, d.y), std::min(low.z, d.z)};
    high = {std::max(high.x, d.x), std::max(high.y, d.y), std::max(high.z, d.z)};
    before = key.location;
  }
  const QLXVector3 spread = high - low;
  const float length = std::sqrt(spread.x * spread.x + spread.y * spread.y + spread.z * spread.z);
  if (length > 1) positionFactor /= length;
  positionFactor = countableFactor(std::max(positionFactor, 1.0f), largestDifference(keys, &QLXKeyFrame::location));
  float positionStep = 1 / positionFactor;
  const float kept = held ? held->positionStep() : 0;
  if (kept > 0 && kept != positionStep && kept >= positionStep / 2 && kept <= positionStep * 2 && onGrid(keys, kept)) {
    positionStep = kept;
    positionFactor = 1 / kept;
  }
  steps.positionFactor = positionFactor;
  steps.positionStep = positionStep;
}

double squaredLength(const QLXQuaternion& q) {
  return double(q.w) * q.w + double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z;
}

// Whether a rotation of this squared length is left as it is: one as near to unit length as rounding leaves it, and
// one of no length or no number, which no division makes a unit.
bool leftAsItIs(double square) {
  constexpr double kNearUnit = 1e-3;
  return !(square > 0) || !std::isfinite(square) || std::fabs(square - 1) <= kNearUnit;
}

// The later keys' rotations are coded as turns from the one before, which only a unit quaternion gives back: a first
// rotation far from one, as a damaged file may hold, would shrink or grow at every save. It is written as the unit
// rotation of its direction; one as near to unit as rounding leaves it stays as it is, bit for bit.
QLXQuaternion unitRotation(const QLXQuaternion& q) {
  const double square = squaredLength(q);
  if (leftAsItIs(square)) return q;
  const double length = std::sqrt(square);
  return {float(q.w / length), float(q.x / length), float(q.y / length), float(q.z / length)};
}

// The turn that takes the rotation before, as a reader has it, to the key's: its inverse times the key's. A turn that
// a reader could not take whole leaves it a rotation far from unit length, whose inverse is its conjugate over its
// squared length; one as near to unit as rounding leaves it turns by its conjugate, bit for bit.
QLXQuaternion turnFrom(const QLXQuaternion& p, const QLXQuaternion& q) {
  const QLXQuaternion d = product({p.w, -p.x, -p.y, -p.z}, q);
  const double square = squaredLength(p);
  if (leftAsItIs(square)) return d;
  return {float(d.w / square), float(d.x / square), float(d.y / square), float(d.z / square)};
}

// A vector's difference from the one a reader has: its signs, then the magnitudes of its three steps. The reader's
// vector moves on as the reader's will.
QLXRESULT writeCodedVector(CQLXBitStream& out, uint32_t signContext, uint32_t context, float factor, float step,
                           QLXVector3 value, QLXVector3* reconstructed) {
  const QLXVector3 d = value - *reconstructed;
  QLX_TRY(out.WriteCompressedU8(signContext, uint8_t((d.x < 0) | (d.y < 0) << 1 | (d.z < 0) << 2)));
  const auto m = magnitudesOf(factor, d.x, d.y, d.z);
  if (!m) return qlx::kOutOfRange;
  for (const uint32_t each : *m) QLX_TRY(out.WriteCompressedU32(context, each));
  reconstructed->x = signedStep(reconstructed->x, step, (*m)[0], d.x < 0);
  reconstructed->y = signedStep(reconstructed->y, step, (*m)[1], d.y < 0);
  reconstructed->z = signedStep(reconstructed->z, step, (*m)[2], d.z < 0);
  return qlx::kOk;
}

// One key, against the previous key as a reader has it: the first and last times in full, the others as steps;
// the first key's values in full, the others' as coded differences. `previous` becomes this key as a reader has it.
QLXRESULT writeKey(CQLXBitStream& out, const TrackSteps& steps, const QLXKeyFrame& key, bool first, bool last,
                   QLXKeyFrame& previous) {
  QLXKeyFrame now = previous;
  const float delta = key.time - previous.time;
  if (first || last) {
    QLX_TRY(out.WriteF32(delta));
    now.time = previous.time + delta;
  } else {
    const std::optional<uint32_t> m = magnitudeOf(delta * steps.timeFactor);
    if (!m) return qlx::kOutOfRange;
    QLX_TRY(out.WriteCompressedU8(context::kTimeSign, delta < 0 ? 1 : 0));
    QLX_TRY(out.WriteCompressedU32(context::kTime, *m));
    now.time = signedStep(previous.time, steps.timeStep, *m, delta < 0);
  }
  if (first) {
    // Adding zero writes a negative zero as the zero that a reader gets back, so that the bytes hold again.
    const QLXVector3 position = key.location - previous.location + QLXVector3{};
    const QLXVector3 scale = key.scale - previous.scale;
    const QLXQuaternion rotation = unitRotation(key.rotation);
    for (const float value : {position.x, position.y, position.z, rotation.w, rotation.x, rotation.y, rotation.z,
                              scale.x, scale.y, scale.z}) {
      QLX_TRY(out.WriteF32(value));
    }
    now.location = previous.location + position;
    now.rotation = rotation;
    now.scale = previous.scale + scale;
  } else {
    QLX_TRY(writeCodedVector(out, context::kPositionSigns, context::kPosition, steps.positionFactor, steps.positionStep,
                             key.location, &now.location));
    const QLXQuaternion& p = previous.rotation;
    const QLXQuaternion d = turnFrom(p, key.rotation);
    const uint8_t signs = uint8_t((d.w < 0) | (d.x < 0) << 1 | (d.y < 0) << 2 | (d.z < 0) << 3);
    // A reader takes no part of a turn past a whole unit: a larger one, which a damaged file's rotations ask for, is
    // written as a whole unit, which is what a reader makes of it, so that the key read back is written the same again.
    const auto m = magnitudesOf(steps.rotationFactor, std::clamp(d.x, -1.0f, 1.0f), std::clamp(d.y, -1.0f, 1.0f),
                                std::clamp(d.z, -1.0f, 1.0f));
    if (!m) return qlx::kOutOfRange;
    QLX_TRY(out.WriteCompressedU8(context::kRotationSigns, signs));
    for (const uint32_t each : *m) QLX_TRY(out.WriteCompressedU32(context::kRotation, each));
    now.rotation = product(p, deltaRotation(steps.rotationStep, m->data(), signs));
    QLX_TRY(writeCodedVector(out, context::kScaleSigns, context::kScale, steps.scaleFactor, steps.scaleStep, key.scale,
                             &now.scale));
  }
  previous = now;
  return qlx::kOk;
}

}  // namespace

QLXRESULT CQLXMotionLoader::decode(QLXDataBlock& block, CQLXBitStream& in, QLXSceneGraph& graph) {
  uint32_t type = 0;
  block.GetBlockType(&type);
  if (type != block::kMotion && type != block::kMotionMixer) return qlx::kNotSupported;
  if (type == block::kMotion) QLX_TRY(in.SetCountLimit(kOldCountLimit));
  Ref<QLXPalette> motions, mixers;
  QLX_TRY(graph.GetPalette(kMotions, &motions));
  QLX_TRY(graph.GetPalette(kMixers, &mixers));
  std::string name;
  QLX_TRY(in.ReadString(&name));
  QLX_TRY(mapName(kMotions, &name));
  uint32_t id = 0;
  QLX_TRY(entryOf(*motions, name, &id));
  Ref<QLXMotionResource> motion;
  motions->GetResourcePtr(id, &motion);
  if (!motion) {
    const auto made = makeRef<CQLXMotionResource>();
    made->SetSceneGraph(&graph);
    QLX_TRY(store(*motions, id, static_cast<QLXMotionResource*>(made.get())));
    motion = made.get();
  }
  uint32_t trackCount = 0;
  float timeStep = 0, rotationStep = 0;
  QLX_TRY(in.ReadU32(&trackCount));
  QLX_TRY(in.ReadF32(&timeStep));
  QLX_TRY(in.ReadF32(&rotationStep));
  // Each track takes at least its name's length, its key count and its two steps.
  if (trackCount > in.RemainingBits() / 8 / kSmallestTrackBytes) return qlx::kBadFileData;
  for (uint32_t t = 0; t < trackCount; ++t) {
    std::string trackName;
    QLX_TRY(in.ReadString(&trackName));
    uint32_t track = 0;
    if (qlxFailed(motion->FindTrack(trackName, &track))) QLX_TRY(motion->AddTrack(trackName, &track));
    uint32_t keyCount = 0;
    float positionStep = 0, scaleStep = 0;
    QLX_TRY(in.ReadU32(&keyCount));
    if (keyCount >= kMaxKeys) return qlx::kOutOfMemory;
    QLX_TRY(in.ReadF32(&positionStep));
    QLX_TRY(in.ReadF32(&scaleStep));
    // Keys are kept as they are read, so that a count larger than the block ends with the block, not in memory.
    std::vector<QLXKeyFrame> keys;
    QLXKeyFrame key;
    for (uint32_t k = 0; k < keyCount; ++k) {
      QLX_TRY(readKey(in, k, keyCount, timeStep, rotationStep, positionStep, scaleStep, &key));
      // Keys are kept in time order, which a time that is not a number has no place in; and a key is written as its
      // steps from the one before, which no key that the steps carried past every number has: a first rotation of
      // huge components turns the next key to infinity.
      if (in.PastEnd() || !finite(key)) return qlx::kBadFileData;
      keys.push_back(key);
    }
    if (in.PastEnd()) return qlx::kBadFileData;
    QLX_TRY(motion->ClearTrack(track));
    QLX_TRY(motion->InsertKeyFrames(track, uint32_t(keys.size()), keys.data()));
    if (QLXKeyTrack* held = heldTrack(*motion, track)) held->SetPositionStep(positionStep);
  }
  uint32_t mixerId = 0;
  QLX_TRY(entryOf(*mixers, name, &mixerId));
  Ref<QLXMixerConstruct> mixer;
  mixers->GetResourcePtr(mixerId, &mixer);
  if (!mixer) {
    const auto made = makeRef<CQLXMixerConstruct>();
    made->SetSceneGraph(&graph);
    QLX_TRY(made->SetMotionResource(motion.get()));
    QLX_TRY(store(*mixers, mixerId, static_cast<QLXMixerConstruct*>(made.get())));
  }
  return qlx::kOk;
}

void CQLXWriterMotion::SetQualityFactor(uint32_t quality) { quality_ = std::min(quality, kBestQuality); }

QLXRESULT CQLXWriterMotion::Encode(QLXUnknown* object, const std::string& name) {
  if (!object) return qlx::kNullPointer;
  if (!services()) return qlx::kNotInitialised;
  const Ref<QLXMotionResource> motion = qlxQuery<QLXMotionResource>(object);
  if (!motion) return qlx::kNotSupported;
  uint32_t trackCount = 0;
  QLX_TRY(motion->GetTrackCount(&trackCount));
  std::vector<std::vector<QLXKeyFrame>> tracks(trackCount);
  for (uint32_t t = 0; t < trackCount; ++t) {
    uint32_t count = 0;
    QLX_TRY(motion->GetKeyFrameCount(t, &count));
    tracks[t].resize(count);
    if (count) QLX_TRY(motion->GetKeyFrames(t, 0, count, tracks[t].data()));
  }
  TrackSteps steps;
  // The time step serves every track: the middle keys, whose times are coded, of all of them.
  float longestGap = 0;
  for (const std::vector<QLXKeyFrame>& keys : tracks) {
    for (size_t k = 1; k + 1 < keys.size(); ++k)
      longestGap = std::max(longestGap, std::fabs(keys[k].time - keys[k - 1].time));
  }
  steps.timeFactor = countableFactor(kTimeScale, longestGap);
  if (steps.timeFactor != kTimeScale) steps.timeStep = 1 / steps.timeFactor;
  steps.rotationFactor = qualityFactor(quality_, 1.0027820076332643, 65536);
  steps.rotationStep = 1 / steps.rotationFactor;
  const float scaleFactor = qualityFactor(quality_, 1.0017378489449165, 32768);
  CQLXBitStream out;
  QLX_TRY(out.WriteString(name));
  QLX_TRY(out.WriteU32(trackCount));
  QLX_TRY(out.WriteF32(steps.timeStep));
  QLX_TRY(out.WriteF32(steps.rotationStep));
  for (uint32_t t = 0; t < trackCount; ++t) {
    std::string trackName;
    QLX_TRY(motion->GetTrackName(t, &trackName));
    QLX_TRY(out.WriteString(trackName));
    std::vector<QLXKeyFrame>& keys = tracks[t];
    const auto count = uint32_t(keys.size());
    QLX_TRY(out.WriteU32(count));
    QLXKeyTrack* held = heldTrack(*motion, t);
    choosePositionStep(keys, quality_, held, steps);
    steps.scaleFactor = countableFactor(scaleFactor, largestDifference(keys, &QLXKeyFrame::scale));
    steps.scaleStep = 1 / steps.scaleFactor;
    QLX_TRY(out.WriteF32(steps.positionStep));
    QLX_TRY(out.WriteF32(steps.scaleStep));
    QLXKeyFrame previous;
    for (uint32_t k = 0; k < count; ++k) {
      QLX_TRY(writeKey(out, steps, keys[k], k == 0, k + 1 == count, previous));
      keys[k] = previous;
    }
    // The motion keeps what a reader of the block will have.
    if (keepKeys_) continue;
    QLX_TRY(motion->ClearTrack(t));
    QLX_TRY(motion->InsertKeyFrames(t, count, keys.data()));
    if (held) held->SetPositionStep(steps.positionStep);
  }
  QLX_TRY(out.WriteU32(0));
  return finish(out, block::kMotionMixer, 0);
}

}  // namespace ruvi
