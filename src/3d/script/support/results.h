// The answers of the 3D script layer to scripts and the host, and the one mapping of engine results onto them.
#pragma once

#include <string>
#include <string_view>

#include "3d/base/result.h"
#include "platform/base/result.h"

namespace ruvi {

// Codes of the 3D layer that the player's own tables do not name; they reach scripts as they stand.
inline constexpr ZunResult kErr3dNotSupported = 0x80046000;
inline constexpr ZunResult kErr3dAlreadyStarted = 0x80046001;
// The world of a wrapper, or the object it wraps, is gone.
inline constexpr ZunResult kErr3dGone = 0x80046002;
// Nothing of that name or at that place; a node without a parent.
inline constexpr ZunResult kErr3dNotFound = 0x80046003;
inline constexpr ZunResult kErr3dBadIndex = kErrIndexOutOfRange;
inline constexpr ZunResult kErr3dFailed = 0x80046005;
inline constexpr ZunResult kErr3dNameTaken = 0x80046006;
// A read by index of a property that has no items: the host reads the property and takes the item of its value.
inline constexpr ZunResult kErr3dNoItems = kErrNoSuchMethod;
inline constexpr ZunResult kErr3dOutsideClip = 0x80046007;
inline constexpr ZunResult kErr3dDegenerate = 0x80046008;
inline constexpr ZunResult kErr3dTimeout = 0x80046009;
inline constexpr ZunResult kErr3dCancelled = 0x8004600a;
// Argument counts that a method refuses.
inline constexpr ZunResult kErrArguments1 = 0x800407e1;
inline constexpr ZunResult kErrArguments2 = 0x800407e2;
inline constexpr ZunResult kErrArguments3 = 0x800407e3;
inline constexpr ZunResult kErrArguments4 = 0x800407e4;
inline constexpr ZunResult kErrArguments5 = 0x800407e5;
// Refusals that the host takes for a property that cannot be set (error 57 in scripts): a mesh's lists while its
// last allocation failed, and the engine's refusal of a primitive's setting that no other value would mend.
inline constexpr ZunResult kErr3dMeshDataUnusable = kErrReadOnlyProperty;
inline constexpr ZunResult kErr3dSettingRefused = kErrReadOnlyProperty;
inline constexpr ZunResult kErrStreamBadArgument = 0x80040052;
inline constexpr ZunResult kErrWriteShort = 0x80040053;
inline constexpr ZunResult kErrDependency = 0x80040018;

// Engine results as the host reads them: success is 0, and each failure has its host code.
ZunResult MapEngineResult(QLXRESULT result);

// The string form of a named wrapper: the kind, then the name quoted in parentheses.
std::string KindAndName(std::string_view kind, std::string_view name);

// What scripts are told when a method of a 3D object fails, in the 3D layer's own words, since the host's text for
// the same code means something else: a name that the world already holds, an object that is gone. The kind is a
// script's word for the object ("model", "group", "box"); empty when the failure has no words of its own.
std::string NameTakenText(std::string_view kind, std::string_view name);
std::string GoneText(std::string_view kind);

}  // namespace ruvi
