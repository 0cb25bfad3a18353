// The properties of `_key`, `_mouse`, `_sound`, `_system` and the motion sensors, and `the` properties of no object.
#include "platform/input/input_state.h"
#include "platform/system/random.h"
#include "platform/system/system_info.h"
#include "platform/text/text.h"
#include "player/bridge/system_services.h"
#include "player/facade/stage_functions.h"
#include "player/objects/property_rows.h"
#include "player/objects/top_level_properties.h"
#include "player/playback/playback.h"
#include "player/properties/host_lists.h"
#include "player/properties/script_sounds.h"
#include "script/builtins/upcalls.h"
#include "script/values/color.h"
#include "script/values/rect_point.h"
#include "script/values/upcalls.h"

namespace ruvi {
namespace {

using enum GlobalPropCode;

// A row names a property, then its reader, then its writer if it has one. A row without a writer
// can only be read, so setting it is a script error although the name still counts as found.
constexpr EnvRow kKeyProperties[] = {
    {sym::commandDown, &read<vm_CommandDown>},
    {sym::shiftDown, &read<vm_ShiftDown>},
    {sym::optionDown, &read<vm_OptionDown>},
    {sym::controlDown, &read<vm_ControlDown>},
    {sym::key, &read<[](MovieScriptEnv& env) { return txt_UnpackChar(env.runtime->lastKeyCharacter); }>},
    {sym::keyCode, &readSetting<KeyCode>},
};

ScriptValue getMouseLoc(VmContext& vm, MovieScriptEnv& env) {
  return val_NewPoint(vm, ScriptPoint::from(scr_MouseLoc(env)));
}

// A value that does not convert to a point raises PointExpected and leaves the pointer where it
// is.
void setMouseLoc(VmContext& vm, MovieScriptEnv& env, const ScriptValue& value) {
  if (const auto point = val_ToPoint(vm, value)) return scr_SetMouseLoc(env, point->narrowed());
  zvq_SetError(vm, ScriptError::PointExpected, value);
}

constexpr EnvRow kMouseProperties[] = {
    builtinRow<sym::mouseDown>(),
    builtinRow<sym::mouseUp>(),
    builtinRow<sym::rightMouseDown>(),
    builtinRow<sym::rightMouseUp>(),
    builtinRow<sym::stillDown>(),
    builtinRow<sym::clickLoc>(),
    {sym::mouseLoc, &getMouseLoc, &setMouseLoc},
    {sym::clickOn, &read<scr_ClickOn>},
    {sym::mouseH, &read<[](MovieScriptEnv& env) { return scr_MouseLoc(env).x; }>},
    {sym::mouseV, &read<[](MovieScriptEnv& env) { return scr_MouseLoc(env).y; }>},
    builtinRow<sym::mouseChar>(),
    builtinRow<sym::mouseWord>(),
    builtinRow<sym::mouseItem>(),
    builtinRow<sym::mouseLine>(),
    {sym::doubleClick, &readSetting<DoubleClick>},
    builtinRow<sym::mouseMember>(),
};

// The integer 0 is the one value accepted that is not text, so it is tested before the string
// check. It passes nullopt in place of a device name; any other value must pass as text or nothing
// is set.
void setSoundDevice(VmContext& vm, MovieScriptEnv& env, const ScriptValue& value) {
  if (value.identical(0)) return vm_SetSoundDevice(env, std::nullopt);
  if (val_CheckString(vm, value)) vm_SetSoundDevice(env, value.text());
}

constexpr EnvRow kSoundProperties[] = {
    settingRow<SoundEnabled>(sym::soundEnabled),       settingRow<SoundLevel>(sym::soundLevel),
    settingRow<SoundKeepDevice>(sym::soundKeepDevice), settingRow<SoundMixMedia>(sym::soundMixMedia),
    {sym::soundDeviceList, &read<vm_SoundDeviceList>}, {sym::soundDevice, &read<vm_GetSoundDevice>, &setSoundDevice},
};

// The seed's writer ignores the environment because num_SetRandomSeed takes none: the seed does
// not belong to one movie. `environment` and `environmentPropList` share a reader and so give the
// same list.
constexpr EnvRow kSystemProperties[] = {
    {sym::randomSeed, &read<num_GetRandomSeed>,
     &writeInteger<[](MovieScriptEnv&, uint32_t seed) { num_SetRandomSeed(seed); }>},
    {sym::milliSeconds, &read<vm_Milliseconds>},
    {sym::memorysize, &read<mem_GetPhysicalMemory>},
    {sym::freeBlock, &read<mem_GetTotalMemory>},
    {sym::freeBytes, &read<mem_GetFreeMemory>},
    settingRow<ColorDepth>(sym::colorDepth),
    {sym::desktopRectList, &read<vm_DesktopRectList>},
    {sym::environment, &read<environmentList>},
    {sym::environmentPropList, &read<environmentList>},
};

// One table is made for each sensor function given. The function is called again at each read, so
// a reading is not kept here between reads.
template <MotionReading& (*sensor)()>
constexpr EnvRow kMotionProperties[] = {
    {sym::x, &read<[] { return sensor().x; }>},
    {sym::y, &read<[] { return sensor().y; }>},
    {sym::z, &read<[] { return sensor().z; }>},
};

// The stage keeps its colour when the value is not a color; the script gets ColorExpected instead.
void scr_SetBgStageColor(VmContext& vm, MovieScriptEnv& env, const ScriptValue& value) {
  const auto color = val_ToColorRecord(value);
  if (!color) return zvq_SetError(vm, ScriptError::ColorExpected, value);
  plr_SetStageColor(*env.movie, *color);
}

// The host's callback is optional, and without one the property is empty text.
std::string commandLine(MovieScriptEnv& env) {
  const auto& host = env.runtime->engine->callbacks.commandLine;
  return host ? host() : "";
}

// These rows belong to no object and are reached only at the end of obj_HandleAnyTopLevelProp.
// Setting `preloadRam` takes an integer and drops it, so it reads 0 whatever was written.
constexpr EnvRow kOtherProperties[] = {
    {sym::preloadRam, &read<[] { return 0; }>, &writeInteger<[](MovieScriptEnv&, int) {}>},
    runtimeRow<&ScriptRuntime::cpuHogTicks>(sym::cpuHogTicks),
    {sym::keyPressed, &read<vm_KeyPressedText>},
    {sym::platform, &read<shell_GetSystemName>},
    {sym::bgStageColor, &read<[](MovieScriptEnv& env) { return val_ColorToValue(env.movie->config.stageColor); }>,
     &scr_SetBgStageColor},
    {sym::commandLine, &read<commandLine>},
};

}  // namespace

bool obj_HandleKeyProp(VmContext& vm, bool isSet, Symbol name, ScriptValue& value) {
  return accessProperty(kKeyProperties, vm, isSet, name, value);
}

bool obj_HandleMouseProp(VmContext& vm, bool isSet, Symbol name, ScriptValue& value) {
  return accessProperty(kMouseProperties, vm, isSet, name, value);
}

bool obj_HandleSoundProp(VmContext& vm, bool isSet, Symbol name, ScriptValue& value) {
  return accessProperty(kSoundProperties, vm, isSet, name, value);
}

bool obj_HandleSystemProp(VmContext& vm, bool isSet, Symbol name, ScriptValue& value) {
  return accessProperty(kSystemProperties, vm, isSet, name, value);
}

bool obj_HandleAccelerometerProp(VmContext& vm, bool isSet, Symbol name, ScriptValue& value) {
  return accessProperty(kMotionProperties<sys_GetAccelerometerRecord>, vm, isSet, name, value);
}

// The gyroscope is not among the handlers that obj_HandleAnyTopLevelProp tries. Its x, y and z
// have the same names as the accelerometer's, so `the x` can mean only one of the two sensors.
bool obj_HandleGyroscopeProp(VmContext& vm, bool isSet, Symbol name, ScriptValue& value) {
  return accessProperty(kMotionProperties<sys_GetGyroscopeRecord>, vm, isSet, name, value);
}

// The handlers are tried in the order listed and the first that knows the name ends the search, so
// the order decides who answers a name that two of them share. `value` is the input when `isSet`
// is true and the result otherwise.
bool obj_HandleAnyTopLevelProp(VmContext& vm, bool isSet, Symbol name, ScriptValue& value) {
  for (const auto handler : {obj_HandlePlayerProp, obj_HandleMovieProp, obj_HandleKeyProp, obj_HandleMouseProp,
                             obj_HandleSoundProp, obj_HandleSystemProp, obj_HandleAccelerometerProp}) {
    // True from a handler means only that the name is known. A write to a read-only property is
    // also true but has failed, so the answer comes from the state of `vm`.
    if (handler(vm, isSet, name, value)) return !vm.failed();
  }
  if (!accessProperty(kOtherProperties, vm, isSet, name, value)) zvq_SetError(vm, ScriptError::NoSuchProperty, name);
  return !vm.failed();
}

// The result can be dropped because an error stays recorded in `vm`.
void plr_MovieProperty(VmContext& vm, bool isSet, Symbol name, ScriptValue& value) {
  obj_HandleAnyTopLevelProp(vm, isSet, name, value);
}

}  // namespace ruvi
