/*
 * Stores keys in time order, samples them, thins them, and exposes all this by track index through
 * a resource that reports failures as result codes. Lookups are binary searches over a track's
 * keys, so insertion, filtering and compression must leave the times ascending. Sampling and
 * compression share one interpolation helper, so a key is judged redundant by the same arithmetic
 * that later replaces it. The resource has no motion until a scene graph is attached, and its
 * methods check for that state before they touch a track.
 */
#include "3d/animation/motion/motion.h"

#include <algorithm>
#include <cmath>

#include "platform/text/text.h"

namespace ruvi {

namespace {

// Keys closer than this in time are one key.
constexpr float kSameTime = 0.01f;
// Fixed here because callers of the compression choose only the location and rotation tolerances.
constexpr float kScaleTolerance = 0.01f;
// A track's name keeps this many characters.
constexpr size_t kLongestName = 255;
// A turn this wide between the outer keys keeps the middle one, which tells the way round.
constexpr double kWidestInterpolatedTurn = 2.9670597054064274;

// Needs a.time < b.time, or the division has no meaning. With keys at 1 and 3, time 1.5 gives f =
// 0.5 / 2 = 0.25, a quarter of the way from a to b.
QLXInstant between(const QLXKeyFrame& a, const QLXKeyFrame& b, float time) {
  const float f = (time - a.time) / (b.time - a.time);
  QLXInstant out;
  out.location = QLXVector3::lerp(a.location, b.location, f);
  out.rotation.Interpolate(a.rotation, b.rotation, f);
  out.scale = QLXVector3::lerp(a.scale, b.scale, f);
  return out;
}

// The limit counts characters while substr counts bytes, hence the conversion. Adding and finding
// a track both cut the name, so an overlong name still matches its stored form.
std::string cut(const std::string& name) { return name.substr(0, txt_CharsToBytes(name, kLongestName)); }

bool within(QLXVector3 a, QLXVector3 b, float tolerance) {
  return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}

}  // namespace

size_t QLXKeyTrack::locate(float time) const {
  return size_t(
      std::lower_bound(keys_.begin(), keys_.end(), time, [](const QLXKeyFrame& key, float t) { return key.time < t; }) -
      keys_.begin());
}

// The pointer leads into the track's own vector and lasts only until the keys next change.
const QLXKeyFrame* QLXKeyTrack::LocateTime(float time) const {
  const size_t at = locate(time);
  return at < keys_.size() ? &keys_[at] : nullptr;
}

QLXInstant QLXKeyTrack::GetInterpolatedFrame(float time) const {
  if (keys_.empty()) return {};
  const size_t next = locate(time);
  if (next == 0) return keys_.front().instant();
  if (next == keys_.size()) return keys_.back().instant();
  // Here keys_[next - 1].time < time <= keys_[next].time, so the interval is never zero, even if
  // neighbouring keys share a time.
  return between(keys_[next - 1], keys_[next], time);
}

void QLXKeyTrack::InsertKeyFrame(const QLXKeyFrame& key, float time) {
  const size_t next = locate(time);
  QLXKeyFrame* target = nullptr;
  // The earlier neighbour is tried first and wins when both are close: with keys at 1.000 and
  // 1.012, inserting at 1.006 overwrites the first and moves it to 1.006. The new time lies
  // between the neighbours, so either overwrite keeps the order.
  if (next > 0 && time - keys_[next - 1].time < kSameTime) {
    target = &keys_[next - 1];
  } else if (next < keys_.size() && keys_[next].time - time < kSameTime) {
    target = &keys_[next];
  } else {
    target = &*keys_.insert(keys_.begin() + ptrdiff_t(next), QLXKeyFrame{});
  }
  *target = key;
  // The assignment also copied the key's own time; the requested one must win, because the
  // position in the list was chosen by it.
  target->time = time;
}

void QLXKeyTrack::Filter(float minInterval) {
  if (keys_.empty()) return;
  std::vector<QLXKeyFrame> kept{keys_.front()};
  for (size_t i = 1; i < keys_.size(); ++i) {
    // The gap is measured from the last key kept, not from the last one seen. With an interval of
    // 0.1 and keys at 0, 0.06 and 0.12, the second goes and the third stays, being 0.12 after the
    // first.
    if (!(minInterval > keys_[i].time - kept.back().time)) kept.push_back(keys_[i]);
  }
  keys_ = std::move(kept);
}

// Slides a window of three keys along the track and tests the middle one against the interpolation
// of the outer two. The first and last keys are never in the middle, so the track keeps its time
// range, and tracks of fewer than three keys stay as they are.
void QLXKeyTrack::Compress(float locationTolerance, float rotationTolerance, float scaleTolerance) {
  size_t q = 0;
  while (q + 2 < keys_.size()) {
    const QLXKeyFrame &a = keys_[q], &m = keys_[q + 1], &r = keys_[q + 2];
    const QLXInstant sample = between(a, r, m.time);
    const bool redundant = within(m.location, sample.location, locationTolerance) &&
                           within(m.scale, sample.scale, scaleTolerance) &&
                           std::fabs(m.rotation.w - sample.rotation.w) < rotationTolerance &&
                           std::fabs(m.rotation.x - sample.rotation.x) < rotationTolerance &&
                           std::fabs(m.rotation.y - sample.rotation.y) < rotationTolerance &&
                           std::fabs(m.rotation.z - sample.rotation.z) < rotationTolerance;
    if (!redundant) {
      ++q;
      continue;
    }
    const QLXQuaternion &p = a.rotation, &s = r.rotation;
    // The vector part of the rotation leading from p to s. For unit quaternions its squared length
    // is the squared sine of half the angle, so a value near zero means both outer keys have the
    // same orientation and the middle key can go without the angle test.
    const float x = p.w * s.x - s.w * p.x - p.y * s.z + p.z * s.y;
    const float y = p.w * s.y - s.w * p.y - p.z * s.x + p.x * s.z;
    const float z = p.w * s.z - s.w * p.z - p.x * s.y + p.y * s.x;
    bool drop = x * x + y * y + z * z < 1e-6f;
    if (!drop) {
      // The absolute value measures the shorter way round, and the cap at 1 keeps rounding from
      // pushing acos out of its domain. A quarter turn has a dot product near 0.707 and an angle
      // near 1.57, so the key goes; a half turn has 0 and 3.14, so it stays.
      const double angle = 2 * std::acos(std::min(1.0f, std::fabs(p.dot(s))));
      drop = angle < kWidestInterpolatedTurn;
    }
    if (drop) {
      // q stays put, so the same left key is next tested with the following pair. The references
      // into keys_ are stale from here and are bound afresh on the next pass.
      keys_.erase(keys_.begin() + ptrdiff_t(q + 1));
    } else {
      ++q;
    }
  }
}

void QLXMotion::FilterAllTracks(float minInterval) {
  for (QLXKeyTrack& track : tracks_) track.Filter(minInterval);
}

void QLXMotion::CompressAllTracks(float locationTolerance, float rotationTolerance) {
  for (QLXKeyTrack& track : tracks_) track.Compress(locationTolerance, rotationTolerance, kScaleTolerance);
}

// Exact comparison; among tracks sharing a name, the lowest index wins.
int32_t QLXMotion::GetTrackIndexByName(const std::string& name) const {
  for (size_t i = 0; i < tracks_.size(); ++i) {
    if (tracks_[i].name() == name) return int32_t(i);
  }
  return -1;
}

QLXRESULT QLXMotion::GetTimeLimits(float* start, float* end) const {
  if (!start || !end) return qlx::kNullPointer;
  // Reads only the end keys of each track, which is enough because keys are in time order.
  float low = 1e30f, high = -1e30f;
  bool any = false;
  for (const QLXKeyTrack& track : tracks_) {
    if (track.keys().empty()) continue;
    low = std::min(low, track.keys().front().time);
    high = std::max(high, track.keys().back().time);
    any = true;
  }
  *start = any ? low : 0;
  *end = any ? high : 0;
  return qlx::kOk;
}

QLXRESULT CQLXMotionResource::SetSceneGraph(QLXSceneGraph* graph) {
  // The base attaches first; if it fails, the present motion stays. On success the old motion is
  // destroyed, and pointers obtained from GetMotion die with it.
  if (const QLXRESULT attached = CQLXMarker::SetSceneGraph(graph); qlxFailed(attached)) return attached;
  motion_ = std::make_unique<QLXMotion>();
  return qlx::kOk;
}

// The pointer is good only until a track is added, since the vector may then move its elements.
QLXKeyTrack* CQLXMotionResource::track(uint32_t index) {
  return motion_ && index < motion_->tracks().size() ? &motion_->tracks()[index] : nullptr;
}

QLXRESULT CQLXMotionResource::GetTrackCount(uint32_t* count) {
  if (!count) return qlx::kNullPointer;
  *count = motion_ ? uint32_t(motion_->tracks().size()) : 0;
  return qlx::kOk;
}

QLXRESULT CQLXMotionResource::FindTrack(const std::string& name, uint32_t* index) {
  if (!index) return qlx::kNullPointer;
  // A miss still writes 0 to the index, so callers must go by the result and not by the value.
  const int32_t found = motion_ ? motion_->GetTrackIndexByName(cut(name)) : -1;
  *index = found < 0 ? 0 : uint32_t(found);
  return found < 0 ? qlx::kBadArgument : qlx::kOk;
}

QLXRESULT CQLXMotionResource::AddTrack(const std::string& name, uint32_t* index) {
  if (!index) return qlx::kNullPointer;
  if (!motion_) return qlx::kNotInitialised;
  // Names are not checked for duplicates: a second track of the same name gets its own index,
  // while a search by name keeps finding the first.
  motion_->tracks().emplace_back().SetName(cut(name));
  *index = uint32_t(motion_->tracks().size() - 1);
  return qlx::kOk;
}

QLXRESULT CQLXMotionResource::GetTrackName(uint32_t index, std::string* name) {
  if (!name) return qlx::kNullPointer;
  const QLXKeyTrack* t = track(index);
  if (!t) return qlx::kOutOfRange;
  *name = t->name();
  return qlx::kOk;
}

QLXRESULT CQLXMotionResource::ClearTrack(uint32_t index) {
  QLXKeyTrack* t = track(index);
  if (!t) return qlx::kOutOfRange;
  t->Clear();
  return qlx::kOk;
}

QLXRESULT CQLXMotionResource::FilterAndCompressTracks(float minInterval, float locationTolerance,
                                                      float rotationTolerance) {
  if (!motion_) return qlx::kNotInitialised;
  // Filtering runs first, so compression judges only the surviving keys. Track indices stay valid,
  // but key indices and counts may change.
  motion_->FilterAllTracks(minInterval);
  motion_->CompressAllTracks(locationTolerance, rotationTolerance);
  return qlx::kOk;
}

QLXRESULT CQLXMotionResource::InsertKeyFrames(uint32_t index, uint32_t count, const QLXKeyFrame* keys) {
  QLXKeyTrack* t = track(index);
  if (!t) return qlx::kOutOfRange;
  if (!keys && count) return qlx::kNullPointer;
  // Each key is placed by its own time, so the input may be unsorted; a later key within 0.01 of
  // an earlier one replaces it.
  for (uint32_t i = 0; i < count; ++i) t->InsertKeyFrame(keys[i], keys[i].time);
  return qlx::kOk;
}

QLXRESULT CQLXMotionResource::GetKeyFrameCount(uint32_t index, uint32_t* count) {
  if (!count) return qlx::kNullPointer;
  const QLXKeyTrack* t = track(index);
  if (!t) return qlx::kOutOfRange;
  *count = uint32_t(t->keys().size());
  return qlx::kOk;
}

QLXRESULT CQLXMotionResource::GetKeyFrames(uint32_t index, uint32_t first, uint32_t count, QLXKeyFrame* out) {
  const QLXKeyTrack* t = track(index);
  if (!t) return qlx::kOutOfRange;
  if (!out && count) return qlx::kNullPointer;
  // Summed in 64 bits because 32 could wrap: first 4294967295 with count 2 would come to 1 and
  // pass the check.
  if (uint64_t{first} + count > t->keys().size()) return qlx::kOutOfRange;
  std::copy_n(t->keys().begin() + first, count, out);
  return qlx::kOk;
}

QLXRESULT CQLXMotionResource::GetInterpolatedFrame(uint32_t index, QLXKeyFrame* out, float time) {
  if (!out) return qlx::kNullPointer;
  const QLXKeyTrack* t = track(index);
  if (!t) return qlx::kOutOfRange;
  const QLXInstant sample = t->GetInterpolatedFrame(time);
  // The time written is the one asked for, even when the pose is clamped: for a last key at 2,
  // time 5 returns that key's pose stamped 5.
  out->location = sample.location, out->rotation = sample.rotation, out->scale = sample.scale, out->time = time;
  return qlx::kOk;
}

// Measures the first track alone, unlike GetTimeSpan, which covers all tracks. With tracks running
// 0 to 2 and 1 to 5, this gives 2 and GetTimeSpan gives 5.
QLXRESULT CQLXMotionResource::GetDuration(float* duration) {
  if (!duration) return qlx::kNullPointer;
  if (!motion_) return qlx::kNotInitialised;
  const auto& tracks = motion_->tracks();
  *duration = tracks.empty() || tracks.front().keys().empty()
                  ? 0
                  : tracks.front().keys().back().time - tracks.front().keys().front().time;
  return qlx::kOk;
}

QLXRESULT CQLXMotionResource::GetTimeSpan(float* span) {
  // Succeeds without writing when there is no motion, so the caller's value stays as it was.
  if (!span || !motion_) return qlx::kOk;
  float start = 0, end = 0;
  motion_->GetTimeLimits(&start, &end);
  *span = end - start;
  return qlx::kOk;
}

QLXRESULT CQLXMotionResource::GetSceneGraph(QLXSceneGraph** out) {
  if (!out) return qlx::kNullPointer;
  *out = sceneGraph();
  return qlx::kOk;
}

}  // namespace ruvi
