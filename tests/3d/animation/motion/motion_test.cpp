// Key tracks sampled, written, filtered and compressed, and the motion resource that holds them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "3d/animation/motion/key_frames.h"
#include "3d/animation/motion/motion.h"

namespace ruvi {
namespace {

#include "key_track_cases.inc"

using testing_motion::key;

// Samples key tracks at, between and beyond their keys, then checks how inserting, filtering and
// compressing change the list of keys, which this helper reduces to its times. Tracks stay sorted
// by time whatever the order of insertion, and sampling relies on neighbouring keys. The last test
// goes one level up, to the resource that owns named tracks, refuses work until it is given a
// scene graph, and starts empty when it is given one again.
std::vector<float> times(const QLXKeyTrack& track) {
  std::vector<float> out;
  for (const QLXKeyFrame& k : track.keys()) out.push_back(k.time);
  return out;
}

TEST(KeyTracks, SampleBetweenTheirKeysAndClampOutside) {
  QLXKeyTrack track;
  EXPECT_EQ(track.GetInterpolatedFrame(1).rotation, QLXQuaternion{});
  track.InsertKeyFrame(key(2, 2, 1.0f), 2);
  // A single key answers for every time, before it as well as after.
  EXPECT_EQ(track.GetInterpolatedFrame(-5).location.x, 2);
  track.InsertKeyFrame(key(0, 0), 0);
  EXPECT_FLOAT_EQ(track.GetInterpolatedFrame(0.5f).location.x, 0.5f);
  EXPECT_EQ(track.GetInterpolatedFrame(3).location.x, 2);
  EXPECT_EQ(track.GetInterpolatedFrame(2).location.x, 2);
  // Halfway in time is halfway round the turn.
  float ax, ay, az;
  track.GetInterpolatedFrame(1).rotation.GetEulerAngles(ax, ay, az);
  EXPECT_NEAR(az, 0.5f, 1e-5);
}

// Samples between and beyond the keys against scipy's spherical interpolation and numpy's linear one.
TEST(KeyTracks, SamplesMatchAnIndependentInterpolation) {
  auto vector = [](const std::array<float, 3>& v) { return QLXVector3{v[0], v[1], v[2]}; };
  for (const TrackCase& c : kTrackCases) {
    QLXKeyTrack track;
    for (const TrackKey& k : c.keys) {
      QLXKeyFrame frame;
      frame.location = vector(k.location);
      frame.rotation = {k.rotation[0], k.rotation[1], k.rotation[2], k.rotation[3]};
      frame.scale = vector(k.scale);
      // The frame's own time is left unset: the time passed here is the one the key gets.
      track.InsertKeyFrame(frame, k.time);
    }
    for (const TrackSample& sample : c.samples) {
      // Puts the sample's time into failure messages, which would otherwise not tell the samples
      // apart.
      SCOPED_TRACE(sample.time);
      const QLXInstant got = track.GetInterpolatedFrame(sample.time);
      for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR((&got.location.x)[j], sample.location[size_t(j)], 1e-5f);
        EXPECT_NEAR((&got.scale.x)[j], sample.scale[size_t(j)], 1e-5f);
      }
      const QLXQuaternion expected{sample.rotation[0], sample.rotation[1], sample.rotation[2], sample.rotation[3]};
      const float sign = got.rotation.dot(expected) < 0 ? -1.0f : 1.0f;  // q and -q are one rotation
      for (int j = 0; j < 4; ++j) EXPECT_NEAR((&got.rotation.w)[j] * sign, (&expected.w)[j], 2e-5f) << j;
    }
  }
}

TEST(KeyTracks, InsertOverwritesNearKeysAndKeepsOrder) {
  QLXKeyTrack track;
  track.InsertKeyFrame(key(3, 3), 3);
  track.InsertKeyFrame(key(2, 2), 2);
  // Only 0.005 from the key at 2, so it replaces that key, time included, instead of adding a
  // third.
  track.InsertKeyFrame(key(0, 9), 2.005f);
  EXPECT_EQ(times(track), (std::vector<float>{2.005f, 3}));
  EXPECT_EQ(track.keys()[0].location.x, 9);
  // Far enough from both neighbours to become a key of its own, placed between them.
  track.InsertKeyFrame(key(0, 1), 2.5f);
  EXPECT_EQ(times(track), (std::vector<float>{2.005f, 2.5f, 3}));
}

TEST(KeyTracks, FilterAndCompressThinTheKeys) {
  QLXKeyTrack filtered;
  for (const float t : {0.0f, 0.05f, 0.1f, 0.3f}) filtered.InsertKeyFrame(key(t, t), t);
  // The gap is measured from the last key kept: 0.05 is too close to 0 and goes, after which 0.1
  // is a full 0.1 from 0 and stays.
  filtered.Filter(0.1f);
  EXPECT_EQ(times(filtered), (std::vector<float>{0, 0.1f, 0.3f}));

  QLXKeyTrack line;
  for (const float t : {0.0f, 1.0f, 2.0f}) line.InsertKeyFrame(key(t, t), t);
  // The key at 1 lies exactly where its neighbours' interpolation puts it, so it can go without
  // changing a sample. The first and last keys stay.
  line.Compress(0.01f, 0.01f, 0.01f);
  EXPECT_EQ(times(line), (std::vector<float>{0, 2}));
  // Outer keys 172 degrees apart keep the middle one, which tells the way round.
  QLXKeyTrack wide;
  wide.InsertKeyFrame(key(0, 0, 0), 0);
  QLXKeyFrame middle = key(1, 0, 0);
  QLXKeyFrame end = key(2, 0, 3.0f);
  // Exactly halfway, so the tolerances alone would drop this key; only the wide angle between the
  // outer keys saves it.
  middle.rotation.Interpolate(wide.keys()[0].rotation, end.rotation, 0.5f);
  wide.InsertKeyFrame(middle, 1);
  wide.InsertKeyFrame(end, 2);
  wide.Compress(0.01f, 0.01f, 0.01f);
  EXPECT_EQ(times(wide).size(), 3u);
}

TEST(MotionResources, MeasureAndCheckTheirTracks) {
  auto resource = makeRef<CQLXMotionResource>();
  uint32_t index = 0;
  EXPECT_EQ(resource->AddTrack("Hip", &index), qlx::kNotInitialised);
  float duration = 0;
  EXPECT_EQ(resource->GetDuration(&duration), qlx::kNotInitialised);
  // A null graph is enough to make the resource usable.
  resource->SetSceneGraph(nullptr);
  ASSERT_EQ(resource->AddTrack("Hip", &index), qlx::kOk);
  uint32_t empty = 0;
  resource->AddTrack("Empty", &empty);
  const QLXKeyFrame keys[] = {key(1, 0), key(2, 1)};
  resource->InsertKeyFrames(index, 2, keys);
  uint32_t knee = 0;
  resource->AddTrack("Knee", &knee);
  const QLXKeyFrame late[] = {key(0.5f, 0), key(4, 1)};
  resource->InsertKeyFrames(knee, 2, late);
  ASSERT_EQ(resource->GetDuration(&duration), qlx::kOk);
  // Hip's 2 - 1, the first track's, although Knee runs longer.
  EXPECT_EQ(duration, 1);
  float span = 0;
  resource->GetTimeSpan(&span);
  // From Knee's first key to its last: 4 - 0.5.
  EXPECT_EQ(span, 3.5f);
  EXPECT_EQ(resource->FindTrack("Knee", &index), qlx::kOk);
  EXPECT_EQ(index, knee);
  EXPECT_EQ(resource->FindTrack("Elbow", &index), qlx::kBadArgument);
  EXPECT_EQ(resource->ClearTrack(7), qlx::kOutOfRange);
  QLXKeyFrame out[3];
  // Knee has keys 0 and 1; two keys starting from 1 would need a key 2, so the whole request is
  // refused.
  EXPECT_EQ(resource->GetKeyFrames(knee, 1, 2, out), qlx::kOutOfRange);
  // Giving the graph again drops all tracks, so it must come before filling a resource, not after.
  resource->SetSceneGraph(nullptr);
  uint32_t count = 9;
  resource->GetTrackCount(&count);
  EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace ruvi
