// The 32-bit result codes of the component architecture: zero is success, a set top bit is failure.
// Codes that belong to one area are constants in that area's header.
#pragma once

#include <cstdint>

namespace ruvi {

using ZunResult = uint32_t;

constexpr bool failed(ZunResult result) { return (result >> 31) != 0; }
constexpr bool succeeded(ZunResult result) { return !failed(result); }

inline constexpr ZunResult kOk = 0;
inline constexpr ZunResult kErrNotImplemented = 0x80004001;
inline constexpr ZunResult kErrBadParam = 0x80040001;
inline constexpr ZunResult kErrOutOfMemory = 0x80040002;
inline constexpr ZunResult kErrInUse = 0x80040003;
inline constexpr ZunResult kErrNoInterface = 0x80040004;
inline constexpr ZunResult kErrNoClass = 0x80040005;
inline constexpr ZunResult kErrFileNotFound = 0x80040006;
inline constexpr ZunResult kErrBadIndex = 0x80040013;
inline constexpr ZunResult kErrInternal = 0x80040014;

// Dictionaries.
inline constexpr ZunResult kErrKeyNotFound = 0x8004002a;
inline constexpr ZunResult kErrKeyWrongType = 0x8004002b;

// Streams and media exchange.
inline constexpr ZunResult kErrStreamNotOpen = 0x80040050;
inline constexpr ZunResult kErrStreamAlreadyOpen = 0x80040051;
inline constexpr ZunResult kErrStreamPosition = 0x80040053;
inline constexpr ZunResult kErrEndOfStream = 0x80040054;
inline constexpr ZunResult kErrStreamMode = 0x80040055;
inline constexpr ZunResult kErrStreamSettings = 0x80040056;
inline constexpr ZunResult kErrStreamFull = 0x80040058;
inline constexpr ZunResult kErrUnknownFormat = 0x800412c3;
inline constexpr ZunResult kErrDataNotAvailable = 0x800412e0;  // still arriving: ask again later
inline constexpr ZunResult kErrNoAgent = 0x80045208;

// Values, properties and calls.
inline constexpr ZunResult kErrNotSupported = 0x800407d0;
inline constexpr ZunResult kErrNotAvailable = 0x800407d1;
inline constexpr ZunResult kErrFailed = 0x800407d2;
inline constexpr ZunResult kErrNoSuchClass = 0x800407d3;
inline constexpr ZunResult kErrNoSuchProperty = 0x800407d5;
inline constexpr ZunResult kErrReadOnlyProperty = 0x800407d6;
inline constexpr ZunResult kErrNoString = 0x800407d7;
inline constexpr ZunResult kErrOutOfRange = 0x800407d8;
inline constexpr ZunResult kErrIntegerExpected = 0x800407d9;
inline constexpr ZunResult kErrSymbolExpected = 0x800407da;
inline constexpr ZunResult kErrFloatExpected = 0x800407db;
inline constexpr ZunResult kErrStringExpected = 0x800407dc;
inline constexpr ZunResult kErrPointExpected = 0x800407dd;
inline constexpr ZunResult kErrRectExpected = 0x800407de;
inline constexpr ZunResult kErrNoSuchMethod = 0x800407df;
inline constexpr ZunResult kErrArgumentCount = 0x800407e0;  // plus the number of arguments expected
inline constexpr ZunResult kErrTypeMismatch = 0x800407ef;
inline constexpr ZunResult kErrColorExpected = 0x800407f0;
inline constexpr ZunResult kErrAccessNotSupported = 0x800407f1;
inline constexpr ZunResult kErrModuleValueExpected = 0x800407f2;
inline constexpr ZunResult kErrClassNotAllowed = 0x800407f3;
inline constexpr ZunResult kErrWrongObjectKind = 0x800407f4;
// An index past the items of a module's property: its bytes, its entries, its layers.
inline constexpr ZunResult kErrIndexOutOfRange = 0x80046004;

// The player's objects.
inline constexpr ZunResult kErrMemberExpected = 0x80040bb8;
inline constexpr ZunResult kErrMediaExpected = 0x80040bb9;
inline constexpr ZunResult kErrPictureExpected = 0x80040bba;
inline constexpr ZunResult kErrNoSuchCastLib = 0x80040bc4;
inline constexpr ZunResult kErrNoSuchMember = 0x80040bc5;
inline constexpr ZunResult kErrHandlerNotFound = 0x80040bc9;
inline constexpr ZunResult kErrImageExpected = 0x80040bd5;
inline constexpr ZunResult kErrBadPlixEntry = 0x80040c1e;
inline constexpr ZunResult kErrBadPlixProperty = 0x80040c1f;

}  // namespace ruvi
