// The classic properties of the movie and the system, which byte code addresses by number.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

enum class GlobalPropCode : int32_t {
  BeepOn = 1,
  ButtonStyle = 2,
  CenterStage = 3,
  CheckBoxAccess = 4,
  CheckBoxType = 5,
  ColorDepth = 6,
  ColorQd = 7,
  ExitLock = 8,
  FixStageSize = 9,
  FullColorPermit = 10,
  DoubleClick = 12,
  Key = 13,  // packed UTF-8
  LastClick = 14,
  LastEvent = 15,
  KeyCode = 16,
  LastKey = 17,
  LastRoll = 18,
  TimeoutLapsed = 19,
  MultiSound = 20,
  PauseState = 21,
  MediaComponentPresent = 22,
  SelEnd = 23,
  SelStart = 24,
  SoundEnabled = 25,
  SoundLevel = 26,
  StageColor = 27,
  StopEvent = 28,
  SwitchColorDepth = 29,
  TimeoutKeydown = 30,
  TimeoutLength = 31,
  TimeoutMouse = 32,
  TimeoutPlay = 33,
  Timer = 34,
  VideoForWindowsPresent = 36,
  NetPresent = 37,
  SafePlayer = 38,
  SoundKeepDevice = 39,
  SoundMixMedia = 40,
};

// Any other code, and any code without a movie, reads 0 and ignores writes.
int64_t scr_GetMovieProp(VmContext& vm, GlobalPropCode code);
void scr_SetMovieProp(VmContext& vm, GlobalPropCode code, const ScriptValue& value);

inline void scr_MovieProp(VmContext& vm, GlobalPropCode code, bool isSet, ScriptValue& value) {
  if (isSet) return scr_SetMovieProp(vm, code, value);
  value = scr_GetMovieProp(vm, code);
}

}  // namespace ruvi
