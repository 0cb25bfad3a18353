// The player's own side of the objects that it hands to modules: their classes, and the interfaces through which it
// sets and reads what an object stands for. Modules have no use for these.
#pragma once

#include "platform/base/component.h"

namespace ruvi {

// Ties the objects modules hold to the player's own records. A class id names the kind of object,
// and the matching Ref interface, which has a separate id, then tells the object its target
// through a setter or InitChunkStream. Targets are raw pointers and numbers, alone or in small
// keys returned by value, so nothing here keeps a stage, sprite or score edit alive. Whoever ends
// such a record has to clear or replace the target first.
struct ChunkFile;
struct MovieContext;
struct PlayerRecord;
struct ScoreEdit;
struct SpriteRecord;
struct StageContext;

inline constexpr ZunID kMovieClassId = ZunID("AC402027-0002-1487-0000-0800072C6326");
inline constexpr ZunID kScoreAccessClassId = ZunID("AC401B0C-0000-E120-0000-0800072C6326");
inline constexpr ZunID kScoreFrameClassId = ZunID("AC5E8E2A-00FF-B917-0000-0800072C6326");
inline constexpr ZunID kScoreSoundClassId = ZunID("AC5E8E85-00FF-CE77-0000-0800072C6326");
inline constexpr ZunID kScoreSpriteClassId = ZunID("AC5E8ED9-00FF-E22C-0000-0800072C6326");
inline constexpr ZunID kCastLibClassId = ZunID("AC4020FE-0002-46B0-0000-0800072C6326");
inline constexpr ZunID kCastMemberClassId = ZunID("AC40213F-0002-5646-0000-0800072C6326");
// Differs from IZunVtChunkStreamRef::kId in a single digit, E369 against E36B: this one names the
// class, the other the interface.
inline constexpr ZunID kChunkStreamClassId = ZunID("AC736495-0012-E369-0000-080007F78FBF");
inline constexpr ZunID kGraphicsContextClassId = ZunID("AC402203-0002-840A-0000-0800072C6326");
inline constexpr ZunID kSpriteInvalidateClassId = ZunID("AC431D28-0098-A584-0000-0800072C6326");
inline constexpr ZunID kAssetCallbackClassId = ZunID("ACC34C14-013A-1572-0000-080007FC20C1");
inline constexpr ZunID kSpriteCallbackClassId = ZunID("ACC34C7E-013A-2E5A-0000-080007FC20C1");
inline constexpr ZunID kMemberChangedClassId = ZunID("D47BD756-18D8-4F73-A3F5-7F94EFCFE579");

// Equality compares all four fields as stored and resolves nothing. Position 2 (absolute false,
// castLib 2) and player id 2 (absolute true, castLib 2) are different keys, and a null stage never
// equals an explicit one, even if both lead to the same movie.
struct CastLibKey {
  StageContext* stage = nullptr;  // Null for the movie of the call.
  PlayerRecord* player = nullptr;
  bool absolute = false;  // The castLib is the player's id for it, not a position in the movie.
  int32_t castLib = 0;
  bool operator==(const CastLibKey&) const = default;
};

// Equal only if the cast keys are equal too, so the same member reached through two forms of
// CastLibKey compares as different.
struct MemberKey {
  CastLibKey cast;
  int32_t member = 0;
  bool operator==(const MemberKey&) const = default;
};

// Unlike the two keys above it has no operator==, so compare the fields one by one.
struct SpriteKey {
  StageContext* stage = nullptr;
  int32_t channel = 0;
};

class IZunVtMovieRef : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("AC402089-0002-2B9D-0000-0800072C6326");

  // Test for null before use, since a module may still hold the object after its movie has closed.
  virtual StageContext* GetMovie() = 0;
  // Null when the movie closes.
  virtual void SetMovie(StageContext* stage) = 0;
};

class IZunVtCastLibRef : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("AC402120-0002-4F16-0000-0800072C6326");

  virtual CastLibKey GetKey() = 0;
  virtual void SetKey(const CastLibKey& key) = 0;
};

class IZunVtMemberRef : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("AC40216A-0002-6071-0000-0800072C6326");

  virtual MemberKey GetKey() = 0;
  virtual void SetKey(const MemberKey& key) = 0;
};

class IZunMmAssetCallbackRef : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("ACC34C47-013A-2154-0000-080007FC20C1");

  virtual MemberKey GetKey() = 0;
  virtual void SetKey(const MemberKey& key) = 0;
};

class IZunMmSpriteCallbackRef : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("ACC34CB4-013A-3AE0-0000-080007FC20C1");

  virtual SpriteKey GetSpriteRef() = 0;
  virtual void SetSpriteRef(const SpriteKey& key) = 0;
};

// The target is the sprite record itself, not a stage and channel, so it does not follow the
// channel to another record. The dirty flag can be cleared as well as set.
class IZunMmSpriteInvalidateRef : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("AC431D45-0098-AC5A-0000-0800072C6326");

  virtual void SetSprite(SpriteRecord* sprite) = 0;
  virtual SpriteRecord* GetSprite() = 0;
  virtual void SetDirty(bool dirty) = 0;
  virtual bool GetDirty() = 0;
};

// Write-only: the target cannot be read back through this interface.
class IZunMmMemberChangedRef : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("E6BA5A78-0F60-4E3B-861A-FF4D80C665DB");

  virtual void SetTarget(MovieContext* movie, const MemberKey& member) = 0;
};

class IZunVtScoreFrameRef : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("AC5E8E55-00FF-C334-0000-0800072C6326");

  virtual ScoreEdit* GetEdit() = 0;
  virtual void SetEdit(ScoreEdit* edit) = 0;
};

// The channel may be out of range here, as it is checked only when a property is used.
struct ScoreChannelKey {
  ScoreEdit* edit = nullptr;
  int32_t channel = 0;
};

class IZunVtScoreSoundRef : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("AC5E8EA2-00FF-D4F2-0000-0800072C6326");

  virtual ScoreChannelKey GetChannelRef() = 0;
  virtual void SetChannelRef(const ScoreChannelKey& key) = 0;
};

// Same methods as IZunVtScoreSoundRef; only the id tells a sprite channel from a sound channel.
class IZunVtScoreSpriteRef : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("AC5E8EF0-00FF-E73F-0000-0800072C6326");

  virtual ScoreChannelKey GetChannelRef() = 0;
  virtual void SetChannelRef(const ScoreChannelKey& key) = 0;
};

class IZunVtChunkStreamRef : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("AC736495-0012-E36B-0000-080007F78FBF");

  // Chunk -1 is the whole file.
  virtual void InitChunkStream(ChunkFile* file, int32_t chunk, int64_t length) = 0;
};

}  // namespace ruvi
