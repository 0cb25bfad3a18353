// A sprite's properties as scripts read and write them: by the numbers of the byte code, and by name.
#pragma once

#include <string>

#include "player/records/script_env.h"
#include "script/values/script_geometry.h"

namespace ruvi {

enum class ScriptSpritePropCode : int32_t {
  Type = 1,
  BackColor = 2,
  Bottom = 3,
  CastNum = 4,
  Constraint = 5,
  Cursor = 6,
  ForeColor = 7,
  Height = 8,
  Immediate = 9,
  Ink = 10,
  Left = 11,
  LineSize = 12,
  LocH = 13,
  LocV = 14,
  MovieRate = 15,
  MovieTime = 16,
  Pattern = 17,
  Puppet = 18,
  Right = 19,
  StartTime = 20,
  StopTime = 21,
  Stretch = 22,
  Top = 23,
  Trails = 24,
  Visible = 25,
  Width = 27,
  Blend = 28,
  ScriptNum = 29,
  MoveableSprite = 30,
  Editable = 31,
  ScoreColor = 32,
  Loc = 33,
  Rect = 34,
  MemberNum = 35,
  CastLibNum = 36,
  Member = 37,
  ScriptInstanceList = 38,
  CurrentTime = 39,
  MostRecentCuePoint = 40,
  Tweened = 41,
  Name = 42,
};

// Only for the properties that are integers: the others read 0 and ignore writes.
int64_t scr_GetSpritePropCode(VmContext& vm, int channel, ScriptSpritePropCode code);
void scr_SetSpritePropCode(VmContext& vm, int channel, ScriptSpritePropCode code, int64_t value);

// Asks the integer properties, the sprite's actor, its behaviours and the remaining properties, in that order.
ZunResult scr_SpriteProp(VmContext& vm, int channel, bool isSet, Symbol name, ScriptValue& value);

// The corners may come in any order, which gives a line its direction.
void scr_SetSpriteBox(MovieScriptEnv& env, int channel, const ScriptRect& box);
ScriptRect scr_GetSpriteBox(MovieScriptEnv& env, int channel);
// Keeps to the channel's constraint.
void scr_SetSpriteLoc(MovieScriptEnv& env, int channel, ScriptPoint loc);
ScriptPoint scr_GetSpriteLoc(MovieScriptEnv& env, int channel);
std::string scr_GetSpriteSpanName(MovieScriptEnv& env, int channel);
bool scr_SetSpriteSpanName(MovieScriptEnv& env, int channel, std::string_view name);

}  // namespace ruvi
