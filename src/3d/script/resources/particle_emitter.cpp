// A particle system's emitter (how many particles, how fast, in which direction, from which region and along
// which path) and its colour, size and opacity ranges from birth to death.
#include <algorithm>
#include <array>

#include "3d/script/resources/particle_object.h"
#include "3d/script/support/conversions.h"

namespace ruvi {
namespace {

using namespace particle_index;

constexpr uint32_t kMostParticles = 100000;
constexpr float kMostAngle = 180;
constexpr uint32_t kStream = 1, kBurst = 0;
constexpr uint32_t kLinear = 0, kGaussian = 1;
// Points a region takes, by region mode: mode 0 has 1, mode 1 has 2 and mode 2 has 4. setPoints
// searches the table the other way round, so its order must stay that of the modes.
constexpr uint32_t kRegionPoints[] = {1, 2, 4};

}  // namespace

// Reads the whole region or the whole path. A failed engine read gives an empty vector, so callers
// see a list without points and not an error.
std::vector<QLXVector3> CZun3dGenParticle::points(bool region) {
  std::vector<QLXVector3> out;
  if (region) {
    const uint32_t mode = particles_->GetRegionMode();
    // Modes above 2 are held to the last entry: a mode of 5 reads 4 points and the index stays
    // inside the table.
    out.resize(kRegionPoints[std::min<uint32_t>(mode, 2)]);
    if (qlxFailed(particles_->GetRegion(static_cast<uint32_t>(out.size()), out.data()))) out.clear();
    return out;
  }
  uint32_t count = 0;
  // The path is asked for twice: the null buffer makes the first call give the count alone, and
  // the second fills the vector sized from it. With a count of 0 the second call is left out.
  if (qlxFailed(particles_->GetPath(&count, nullptr))) return out;
  out.resize(count);
  if (count && qlxFailed(particles_->GetPath(&count, out.data()))) out.clear();
  return out;
}

// One index answers a single vector. No index, or more than one, answers a new list of vectors.
ZunResult CZun3dGenParticle::getPoints(bool region, ValueSpan indexes, ScriptValue& out) {
  const std::vector<QLXVector3> all = points(region);
  if (indexes.size() == 1) {
    int64_t place = 0;
    if (const ZunResult result = toInteger(indexes[0], place); failed(result)) return result;
    // Places count from 1, so place 1 is all[0]; in a path of 3 points both 0 and 4 are refused.
    if (place < 1 || place > static_cast<int64_t>(all.size())) return kErrOutOfRange;
    return vectorValue(toVector(all[place - 1]), out);
  }
  if (const ZunResult result = lists().NewList(out); failed(result)) return result;
  for (const QLXVector3& point : all) {
    ScriptValue item;
    if (const ZunResult result = vectorValue(toVector(point), item); failed(result)) return result;
    if (const ZunResult result = lists().Append(out, item); failed(result)) return result;
  }
  return kOk;
}

// Changes one point or replaces the list. The engine's setters take the complete list, so an
// indexed write reads the points, alters one and sends them all back. Every conversion comes
// before the first setter, so a value that does not convert leaves the engine's points as they
// were.
ZunResult CZun3dGenParticle::setPoints(bool region, ValueSpan indexes, const ScriptValue& value) {
  std::vector<QLXVector3> all = points(region);
  if (indexes.size() > 1) return kOk;
  if (indexes.size() == 1) {
    int64_t place = 0;
    if (const ZunResult result = toInteger(indexes[0], place); failed(result)) return result;
    // A place outside a region is passed over with success, while outside a path it is an error.
    if (place < 1 || place > static_cast<int64_t>(all.size())) return region ? kOk : kErrOutOfRange;
    MmVector vector{};
    if (const ZunResult result = readVector(value, vector); failed(result)) return result;
    all[place - 1] = fromVector(vector);
  } else {
    const int32_t count = lists().Count(value);
    // A negative count marks a value that is no list. A count of 0 goes on, since an empty list is
    // accepted as a path, though not as a region.
    if (count < 0) return kErrTypeMismatch;
    all.assign(static_cast<size_t>(count), QLXVector3{});
    for (int32_t at = 0; at < count; ++at) {
      ScriptValue item;
      MmVector vector{};
      // Script lists count from 1 and the vector from 0.
      if (const ZunResult result = lists().GetAt(value, at + 1, item); failed(result)) return result;
      if (const ZunResult result = readVector(item, vector); failed(result)) return result;
      all[at] = fromVector(vector);
    }
    // A region has exactly 1, 2 or 4 points; a list of 3 stops here, before its count is turned
    // into a mode.
    if (region && std::ranges::find(kRegionPoints, static_cast<uint32_t>(count)) == std::end(kRegionPoints)) {
      return kErrOutOfRange;
    }
  }
  const auto count = static_cast<uint32_t>(all.size());
  if (!region) return MapEngineResult(particles_->SetPath(count, count ? all.data() : nullptr));
  // The count's position in the table is the mode, so 4 points give mode 2. The count is in the
  // table by now, being either checked above or taken from points().
  const auto mode = static_cast<uint32_t>(std::ranges::find(kRegionPoints, count) - std::begin(kRegionPoints));
  // The mode must change with the points, because points() sizes its next read by it. If the mode
  // is refused, the points are not sent.
  if (const QLXRESULT result = particles_->SetRegionMode(mode); qlxFailed(result)) return MapEngineResult(result);
  return MapEngineResult(particles_->SetRegion(count, all.data()));
}

ZunResult CZun3dGenParticle::getEmitter(int32_t index, ValueSpan indexes, ScriptValue& out) {
  switch (index) {
    // Any mode other than kStream reads as burst.
    case kMode: out = symbolValue(particles_->GetEmissionMode() == kStream ? "stream" : "burst"); return kOk;
    case kMinSpeed: out = static_cast<double>(particles_->GetMinSpeed()); return kOk;
    case kMaxSpeed: out = static_cast<double>(particles_->GetMaxSpeed()); return kOk;
    case kNumParticles: out = static_cast<int64_t>(particles_->GetNumParticles()); return kOk;
    case kDirection: return getVectorProperty(VectorPart::Direction, indexes, out);
    // Force has a name among the emitter's settings but no value: reading and writing are both
    // refused, each with its own code.
    case kForce: return kErrAccessNotSupported;
    case kLoop: out = particles_->GetLoop() ? 1 : 0; return kOk;
    case kPath: return getPoints(false, indexes, out);
    case kPathStrength: out = static_cast<double>(particles_->GetPathStrength()); return kOk;
    case kAngle: out = static_cast<double>(particles_->GetAngle()); return kOk;
    case kRegion: return getPoints(true, indexes, out);
    // The generator keeps the distribution in its aux value; anything but kGaussian reads as
    // linear.
    case kDistribution: out = symbolValue(particles_->GetAuxValue() == kGaussian ? "gaussian" : "linear"); return kOk;
    default: out = ScriptValue::makeVoid(); return kOk;
  }
}

ZunResult CZun3dGenParticle::setEmitter(int32_t index, ValueSpan indexes, const ScriptValue& value) {
  float number = 0;
  switch (index) {
    case kMode: {
      // isSymbol is asked first, so symbol() is taken only from a value that is one.
      const bool stream = value.isSymbol() && isIn("stream", value.symbol());
      if (!stream && !(value.isSymbol() && isIn("burst", value.symbol()))) {
        return refuseSymbol(value, "an emission mode", "#burst or #stream");
      }
      return MapEngineResult(particles_->SetEmissionMode(stream ? kStream : kBurst));
    }
    case kMinSpeed:
    case kMaxSpeed:
      if (const ZunResult result = readNumber(value, number); failed(result)) return result;
      // The test is negated so that a NaN, which fails every comparison, is refused along with the
      // negatives.
      if (!(number >= 0)) return kErrOutOfRange;
      return MapEngineResult(index == kMinSpeed ? particles_->SetMinSpeed(number) : particles_->SetMaxSpeed(number));
    case kNumParticles: {
      int64_t count = 0;
      // Only integers count here: a float is refused even when it is whole, such as 10.0, which
      // readNumber would let through.
      if (!value.isInteger() || failed(toInteger(value, count))) return kErrTypeMismatch;
      if (count < 0 || count > kMostParticles) return kErrOutOfRange;
      // An engine failure is answered as out of range here instead of going through
      // MapEngineResult.
      return qlxFailed(particles_->SetNumParticles(static_cast<uint32_t>(count))) ? kErrOutOfRange : kOk;
    }
    case kDirection: return setVectorProperty(VectorPart::Direction, indexes, value);
    case kForce: return kErr3dNotSupported;
    case kLoop: {
      uint8_t flag = 0;
      if (const ZunResult result = readFlag(value, flag); failed(result)) return result;
      return MapEngineResult(particles_->SetLoop(flag));
    }
    case kPath: return setPoints(false, indexes, value);
    case kPathStrength:
      if (const ZunResult result = readNumber(value, number); failed(result)) return result;
      if (!(number >= 0)) return kErrOutOfRange;
      return MapEngineResult(particles_->SetPathStrength(number));
    case kAngle:
      if (const ZunResult result = readNumber(value, number); failed(result)) return result;
      if (!(number >= 0 && number <= kMostAngle)) return kErrOutOfRange;
      return MapEngineResult(particles_->SetAngle(number));
    case kRegion: return setPoints(true, indexes, value);
    case kDistribution: {
      const bool gaussian = value.isSymbol() && isIn("gaussian", value.symbol());
      if (!gaussian && !(value.isSymbol() && isIn("linear", value.symbol()))) {
        return refuseSymbol(value, "a distribution", "#linear or #gaussian");
      }
      return MapEngineResult(particles_->SetAuxValue(gaussian ? kGaussian : kLinear));
    }
    default: return kOk;
  }
}

ZunResult CZun3dGenParticle::getRange(Group group, int32_t index, ValueSpan indexes, ScriptValue& out) {
  // The ranges share one set of names with the emitter, so a name such as kAngle can arrive here
  // and has to be turned away.
  if (index != kStart && index != kEnd) return kErrAccessNotSupported;
  const bool end = index == kEnd;
  switch (group) {
    case Group::ColorRange: {
      const ColorRecord color = colorOf(end);
      if (indexes.empty()) {
        IZunMmColor* services = colors();
        if (!services) return kErrNoInterface;
        out = services->ColorToValue(color);
        return kOk;
      }
      int64_t channel = 0;
      if (indexes.size() != 1 || failed(toInteger(indexes[0], channel))) return kErr3dBadIndex;
      // The channel is clamped while still 64 bits wide, so the narrowing cannot wrap: 9 becomes 4
      // and -3 becomes 0.
      return GetColorChannel(color, static_cast<int32_t>(std::clamp<int64_t>(channel, 0, 4)), out);
    }
    case Group::SizeRange:
      out = static_cast<double>(end ? particles_->GetSizeEnd() : particles_->GetSizeStart());
      return kOk;
    default: {
      // This branch serves the opacity range. Opacity is the fourth level of the colour, a
      // fraction that scripts see as a percentage: 0.25 reads as 25.
      const std::array<float, 4> levels = end ? particles_->GetColorEnd() : particles_->GetColorStart();
      out = static_cast<double>(levels[3] * kPercent);
      return kOk;
    }
  }
}

ZunResult CZun3dGenParticle::setRange(Group group, int32_t index, ValueSpan indexes, const ScriptValue& value) {
  if (index != kStart && index != kEnd) {
    // A colour range and the other ranges refuse a foreign name with different codes.
    return group == Group::ColorRange ? kErrAccessNotSupported : kErr3dNotSupported;
  }
  const bool end = index == kEnd;
  switch (group) {
    case Group::ColorRange: {
      // Starting from the stored colour lets a write to one channel keep the others.
      ColorRecord color = colorOf(end);
      if (indexes.empty()) {
        IZunMmColor* services = colors();
        if (!services) return kErrNoInterface;
        if (const ZunResult result = services->ValueToColor(value, color); failed(result)) return result;
        return storeColor(end, color);
      }
      int64_t channel = 0;
      if (indexes.size() != 1 || failed(toInteger(indexes[0], channel))) return kErr3dBadIndex;
      if (const ZunResult result =
              SetColorChannel(value, static_cast<int32_t>(std::clamp<int64_t>(channel, 0, 4)), color);
          failed(result)) {
        return result;
      }
      return storeColor(end, color);
    }
    case Group::SizeRange: {
      float size = 0;
      // toFloat alone decides what converts here; the check for a number that readNumber makes
      // first is not applied.
      if (const ZunResult result = toFloat(value, size); failed(result)) return result;
      if (!(size >= 0)) return kErrOutOfRange;
      return MapEngineResult(end ? particles_->SetSizeEnd(size) : particles_->SetSizeStart(size));
    }
    default: {
      float percent = 0;
      if (const ZunResult result = toFloat(value, percent); failed(result)) return result;
      // Both bounds are allowed, and a NaN fails the test.
      if (!(percent >= 0 && percent <= kPercent)) return kErrOutOfRange;
      // The opacity shares its record with the colour, which stays.
      std::array<float, 4> levels = end ? particles_->GetColorEnd() : particles_->GetColorStart();
      // Back to the engine's fraction: 50 is stored as 0.5.
      levels[3] = percent / kPercent;
      return MapEngineResult(end ? particles_->SetColorEnd(levels) : particles_->SetColorStart(levels));
    }
  }
}

}  // namespace ruvi
