// Script errors. Raising one sets the run state to Error: the interpreter then reports it once and unwinds the running
// handlers. Native code raises, returns, and tests `vm.failed()` where it must not go on.
#pragma once

#include <string>
#include <string_view>

#include "interfaces/script_value.h"
#include "platform/base/result.h"

namespace ruvi {

class ScriptBlock;

// The text of an error is string resource kRunErrorTexts + its number.
enum class ScriptError : int32_t {
  General = 0,
  Interrupted = 1,
  OutOfMemory = 2,
  NoString = 3,  // stored as OutOfMemory
  HandlerNotDefined = 4,
  MessageNotAccepted = 5,
  DivideByZero = 6,
  IntegerExpected = 7,
  NumberExpected = 8,
  FloatExpected = 9,
  StringExpected = 10,
  SymbolExpected = 11,
  ObjectExpected = 12,
  ListExpected = 13,
  RectExpected = 14,
  PointExpected = 15,
  MemberExpected = 16,
  PictureExpected = 18,
  WrongType = 19,
  NoArgumentsExpected = 20,
  OneArgumentExpected = 21,
  TwoArgumentsExpected = 22,
  ThreeArgumentsExpected = 23,
  FourArgumentsExpected = 24,
  WrongArgumentCount = 25,
  FunctionNotDefined = 26,
  CommandNotDefined = 27,
  MethodNotDefined = 28,
  ModuleFileNotFound = 34,
  BadMemberNumber = 35,
  NoSuchMember = 36,
  MemberNotFound = 37,
  NoSuchMenuItem = 40,
  BadGoTarget = 41,
  BadSpriteNumber = 42,
  NoSuchPalette = 44,
  NoSuchSound = 45,
  BadSoundCommand = 46,
  ReceiverNotFound = 50,
  CorruptCode = 51,
  IndexTooLarge = 53,
  WindowNotOpened = 54,
  NoSuchProperty = 55,
  TellTargetExpected = 56,
  CannotSetProperty = 57,
  WrongAddArguments = 58,
  IndexBelowOne = 59,
  IndexOutOfRange = 60,
  ValueNotAllowed = 61,
  ElementNotInteger = 62,
  ElementMissing = 63,
  OddPropListCount = 69,
  FieldExpected = 72,
  InstanceMethodOnModule = 74,
  ModuleNotFound = 75,
  BadModuleName = 76,
  BadMethodLine = 77,
  BadMethodSeparator = 78,
  NoReplacedInstruction = 91,
  NotATransition = 93,
  MenuFieldExpected = 94,
  ModuleHasInstances = 96,
  UnknownResult = 97,
  ModuleCallRefused = 102,
  BadPreferenceFile = 103,
  ColorExpected = 105,
  NotDefinedForList = 106,
  NotDefinedForPropList = 107,
  AccessNotSupported = 108,
  ModuleValueExpected = 109,
  BadInitializer = 110,
  MemberHasNoText = 111,
  Silent = 112,
  ModuleNotImplemented = 113,
  ImageExpected = 114,
  ItemNotFound = 115,
  ModuleAborted = 116,
  DuplicateName = 117,
  InvalidOperation = 118,
  VectorExpected = 119,
  TransformExpected = 120,
  OperationFailed = 121,
  FileNotFound = 122,
  MediaNotReady = 123,
  NoSuchClass = 124,
  WorldError = 125,
  BadValue = 126,
  NestingTooDeep = 127,
};

inline constexpr int kRunErrorTexts = 2000;
inline constexpr int kCompileErrorTexts = 2600;

// "Argument `position` is missing", and "exactly `position` arguments are expected".
constexpr ScriptError argumentCountError(int position) {
  return static_cast<ScriptError>(static_cast<int>(ScriptError::NoArgumentsExpected) + (position < 5 ? position : 5));
}

void zvq_SetError(VmContext& vm, ScriptError error, const ScriptValue& offender);
void zvq_RaiseError(VmContext& vm, ScriptError error);
void zvq_WrongTypeError(VmContext& vm, ValueTag wanted, const ScriptValue& offender);
void zvq_KeepErrorValue(VmContext& vm, const ScriptValue& offender);
void zvq_ClearError(VmContext& vm);

// Keeps the value for a later report and passes the code on.
ZunResult val_ErrorAndResult(VmContext& vm, ZunResult result, const ScriptValue& offender);

ScriptError zvq_ErrorFromResult(ZunResult result);
// The errors that a value of the wrong kind raises. A setter that fails with one names the value it was given.
bool zvq_IsWrongKindError(ScriptError error);
// Raises the error of a setter's result when it says that the value was of the wrong kind, naming the value, and
// answers whether it did. A code without an error of its own for that kind is given words that say what was wanted.
bool zvq_RaiseWrongKindError(VmContext& vm, ZunResult result, const ScriptValue& given);
ZunResult zvq_SetErrorFromModuleResult(VmContext& vm, ZunResult result, Symbol method);

struct ErrorReport {
  ScriptBlock* script = nullptr;
  int resourceBase = kRunErrorTexts;
  int number = 0;
  std::string_view sourceText;
  int position = -1;  // in the source text, where the marker goes
  std::string_view additionalText;
  bool flag = false;
  int line = -1;             // of the script, from 0
  std::string_view message;  // in place of the text of the error's number
};

// Hands the error with its text to the player, and answers what the player does.
// The words of the failure just set, naming what failed, which its report gives in place of its error's text.
void zvq_SetErrorText(VmContext& vm, std::string text);

int zvq_ReportError(VmContext& vm, const ErrorReport& report);
int zvq_LastErrorNumber();
void zvq_SetLastErrorNumber(int number);

}  // namespace ruvi
