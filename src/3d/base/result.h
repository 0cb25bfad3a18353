// The 3D engine's result codes. Zero is success, a negative code is a failure and a positive one a success with a
// status, so callers test `qlxFailed`, never for non-zero. Scripts and files see these numbers, so they are exact.
#pragma once

#include <cstdint>

namespace ruvi {

using QLXRESULT = int32_t;

constexpr bool qlxFailed(QLXRESULT result) { return result < 0; }
constexpr bool qlxSucceeded(QLXRESULT result) { return result >= 0; }

namespace qlx {

constexpr QLXRESULT code(uint32_t bits) { return static_cast<QLXRESULT>(bits); }

inline constexpr QLXRESULT kOk = 0;

// Failures of general meaning.
inline constexpr QLXRESULT kFailed = code(0x80000000);
inline constexpr QLXRESULT kNotSupported = code(0x80000001);
inline constexpr QLXRESULT kOutOfMemory = code(0x80000002);
inline constexpr QLXRESULT kBadFileData = code(0x80000003);
inline constexpr QLXRESULT kBadArgument = code(0x80000004);
inline constexpr QLXRESULT kNullPointer = code(0x80000005);
inline constexpr QLXRESULT kOutOfRange = code(0x80000006);
inline constexpr QLXRESULT kWrongState = code(0x80000007);
inline constexpr QLXRESULT kNotInitialised = code(0x80000008);
inline constexpr QLXRESULT kDefaultEntry = code(0x80000009);
inline constexpr QLXRESULT kInterrupted = code(0x8000000A);  // a step, a walk or a target switch could not go on
inline constexpr QLXRESULT kShortWrite = code(0x8000000B);
inline constexpr QLXRESULT kShortRead = code(0x8000000C);
inline constexpr QLXRESULT kNotFound = code(0x8000000D);
inline constexpr QLXRESULT kNoNameMap = code(0x8000000F);   // also a window kind that the render layer refuses
inline constexpr QLXRESULT kDrawFailed = code(0x8000000E);  // the hardware reported an error after a draw
inline constexpr QLXRESULT kBufferTooSmall = code(0x80000010);
inline constexpr QLXRESULT kUnknownMode = code(0x80000011);  // a mode number that an operation does not know
inline constexpr QLXRESULT kBadGeometry = code(0x80000012);  // also a stream announcing more than it holds
inline constexpr QLXRESULT kUnknownClass = code(0x80002000);

// Geometry tools. Refused: a progressive author mesh locked already, or more input faces than subdivision takes.
// Unbound: a progressive author mesh used unlocked, or an adjacency that names no mesh group.
inline constexpr QLXRESULT kGeometryRefused = code(0x81010001);
inline constexpr QLXRESULT kGeometryUnbound = code(0x81010002);

// Input, time, collision and scheduler services.
inline constexpr QLXRESULT kNoPickView = code(0x80007000);
inline constexpr QLXRESULT kPickFilterRefused = code(0x80007001);
inline constexpr QLXRESULT kBadTimerKind = code(0x80007002);
inline constexpr QLXRESULT kBadTimerFlags = code(0x80007003);
inline constexpr QLXRESULT kAlreadyRegistered = code(0x80007005);
inline constexpr QLXRESULT kBadServiceKind = code(0x80007007);
inline constexpr QLXRESULT kNoSuchService = code(0x80007008);

// Texture maps and attribute tables.
inline constexpr QLXRESULT kAttributeRowsMissing = code(0x82020011);
inline constexpr QLXRESULT kTextureMapEmpty = code(0x82020013);
inline constexpr QLXRESULT kTextureMapZeroSize = code(0x82020014);
inline constexpr QLXRESULT kTextureMapBadFormat = code(0x82020015);
inline constexpr QLXRESULT kAttributeNotFound = code(0x82020017);
inline constexpr QLXRESULT kAttributeSizeWrong = code(0x82020019);

// Palettes, block reading and queues, user property lists, point-at, view layers.
inline constexpr QLXRESULT kPaletteEnd = code(0x82030001);
inline constexpr QLXRESULT kPaletteEntryEmpty = code(0x82030002);
inline constexpr QLXRESULT kEndOfFileData = code(0x82040002);
inline constexpr QLXRESULT kStreamFailed = code(0x82040003);
inline constexpr QLXRESULT kStreamDataMissing = code(0x82040005);
inline constexpr QLXRESULT kQueueEmpty = code(0x82080008);
inline constexpr QLXRESULT kPropertyNameNotFound = code(0x820BA001);
inline constexpr QLXRESULT kPropertyValueMissing = code(0x820BA002);
inline constexpr QLXRESULT kPropertyIndexBeyond = code(0x820BA003);
inline constexpr QLXRESULT kPropertyNoEquals = code(0x820BA004);
inline constexpr QLXRESULT kUpParallel = code(0x820BA005);
inline constexpr QLXRESULT kTargetAtEye = code(0x820BA006);
inline constexpr QLXRESULT kLayerIndexBeyond = code(0x820BA007);

// Successes with a status.
inline constexpr QLXRESULT kBytesNotYetAvailable = code(0x02040001);
inline constexpr QLXRESULT kLastBlock = code(0x02080007);
inline constexpr QLXRESULT kValueNotYetKnown = code(0x0208000E);
inline constexpr QLXRESULT kMoreWork = code(0x02090001);
inline constexpr QLXRESULT kWriterComplete = code(0x020A0007);

}  // namespace qlx
}  // namespace ruvi

// Hands a failure on to the caller at once: `QLX_TRY(in.ReadU32(&count));` in a function answering QLXRESULT.
#define QLX_TRY(expression)                                                   \
  do {                                                                        \
    if (const QLXRESULT tried = (expression); qlxFailed(tried)) return tried; \
  } while (false)
