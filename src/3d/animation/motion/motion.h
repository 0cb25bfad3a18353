// Motions: named key tracks, each a time-ordered list of keys giving a location, a rotation and a scale at one
// moment, sampled by interpolation and thinned by filtering and compression. A motion resource puts one in a
// world's motion palette.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "3d/base/quaternion.h"
#include "3d/base/result.h"
#include "3d/base/vector.h"
#include "3d/scene/palette/marker.h"

namespace ruvi {

class QLXSceneGraph;

struct QLXInstant {
  QLXVector3 location;
  QLXQuaternion rotation;
  QLXVector3 scale{1, 1, 1};
};

struct QLXKeyFrame {
  QLXVector3 location;
  QLXQuaternion rotation;
  QLXVector3 scale{1, 1, 1};
  float time = 0;
  QLXInstant instant() const { return {location, rotation, scale}; }
};

class QLXKeyTrack {
 public:
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::vector<QLXKeyFrame>& keys() const { return keys_; }
  void Clear() {
    keys_.clear();
    positionStep_ = 0;
  }
  // The position step a world file last quantised the keys to, 0 when none: saved again at that step, keys that
  // still lie on it give the same bytes.
  float positionStep() const { return positionStep_; }
  void SetPositionStep(float step) { positionStep_ = step; }

  // The first key at or after the time, or null past the last.
  const QLXKeyFrame* LocateTime(float time) const;
  // Interpolated between the keys around the time; clamped to the first and last keys; the identity instant for a
  // track without keys.
  QLXInstant GetInterpolatedFrame(float time) const;
  // Overwrites a key within 0.01 of the time, else adds one in order.
  void InsertKeyFrame(const QLXKeyFrame& key, float time);
  // Keeps every key at least `minInterval` after the one kept before it.
  void Filter(float minInterval);
  // Drops keys that the keys around them interpolate within the tolerances.
  void Compress(float locationTolerance, float rotationTolerance, float scaleTolerance);

 private:
  // The index of the first key whose time is not below the time.
  size_t locate(float time) const;

  std::string name_ = "Track";
  std::vector<QLXKeyFrame> keys_;
  float positionStep_ = 0;
};

class QLXMotion {
 public:
  virtual ~QLXMotion() = default;

  std::vector<QLXKeyTrack>& tracks() { return tracks_; }
  const std::vector<QLXKeyTrack>& tracks() const { return tracks_; }
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  void FilterAllTracks(float minInterval);
  void CompressAllTracks(float locationTolerance, float rotationTolerance);
  // -1 when no track has the name.
  int32_t GetTrackIndexByName(const std::string& name) const;
  // The earliest first key and the latest last key over the tracks that have keys; 0 and 0 without any.
  QLXRESULT GetTimeLimits(float* start, float* end) const;

 private:
  std::vector<QLXKeyTrack> tracks_;
  std::string name_ = "motion";
};

class QLXMotionResource : virtual public QLXMarker {
 public:
  virtual QLXRESULT GetTrackCount(uint32_t* count) = 0;
  virtual QLXRESULT FindTrack(const std::string& name, uint32_t* index) = 0;
  virtual QLXRESULT AddTrack(const std::string& name, uint32_t* index) = 0;
  virtual QLXRESULT GetTrackName(uint32_t index, std::string* name) = 0;
  virtual QLXRESULT ClearTrack(uint32_t index) = 0;
  virtual QLXRESULT FilterAndCompressTracks(float minInterval, float locationTolerance, float rotationTolerance) = 0;
  virtual QLXRESULT InsertKeyFrames(uint32_t index, uint32_t count, const QLXKeyFrame* keys) = 0;
  virtual QLXRESULT GetKeyFrameCount(uint32_t index, uint32_t* count) = 0;
  virtual QLXRESULT GetKeyFrames(uint32_t index, uint32_t first, uint32_t count, QLXKeyFrame* out) = 0;
  virtual QLXRESULT GetInterpolatedFrame(uint32_t index, QLXKeyFrame* out, float time) = 0;
  virtual QLXRESULT GetDuration(float* duration) = 0;
  virtual QLXRESULT GetTimeSpan(float* span) = 0;
  virtual QLXRESULT GetSceneGraph(QLXSceneGraph** out) = 0;
  virtual QLXMotion* GetMotion() = 0;
};

class CQLXMotionResource final : public CQLXMarker, public QLXMotionResource {
 public:
  // Attaching (again) starts an empty motion.
  QLXRESULT SetSceneGraph(QLXSceneGraph* graph) override;

  QLXRESULT GetTrackCount(uint32_t* count) override;
  QLXRESULT FindTrack(const std::string& name, uint32_t* index) override;
  QLXRESULT AddTrack(const std::string& name, uint32_t* index) override;
  QLXRESULT GetTrackName(uint32_t index, std::string* name) override;
  QLXRESULT ClearTrack(uint32_t index) override;
  QLXRESULT FilterAndCompressTracks(float minInterval, float locationTolerance, float rotationTolerance) override;
  QLXRESULT InsertKeyFrames(uint32_t index, uint32_t count, const QLXKeyFrame* keys) override;
  QLXRESULT GetKeyFrameCount(uint32_t index, uint32_t* count) override;
  QLXRESULT GetKeyFrames(uint32_t index, uint32_t first, uint32_t count, QLXKeyFrame* out) override;
  QLXRESULT GetInterpolatedFrame(uint32_t index, QLXKeyFrame* out, float time) override;
  QLXRESULT GetDuration(float* duration) override;
  QLXRESULT GetTimeSpan(float* span) override;
  QLXRESULT GetSceneGraph(QLXSceneGraph** out) override;
  QLXMotion* GetMotion() override { return motion_.get(); }

 private:
  // The track at the index, or null: indices come from files and scripts.
  QLXKeyTrack* track(uint32_t index);

  std::unique_ptr<QLXMotion> motion_;
};

}  // namespace ruvi
