// The ids by which the sound classes, their interfaces and the layouts of sample data are known, and the codes that
// only sound answers.
#pragma once

#include "platform/base/result.h"
#include "platform/base/zun_id.h"

namespace ruvi {

// A reader's class id is also the sample type of the data it reads.
inline constexpr ZunID kWaveSampleType = ZunID("6A5293A2-0810-11D0-B28A-000502E85810");
inline constexpr ZunID kAiffSampleType = ZunID("6A528EF2-0810-11D0-B28A-000502E85810");
inline constexpr ZunID kSndSampleType = ZunID("54414A60-4F99-11D0-80EA-00A0C9086956");
inline constexpr ZunID kMpegSampleType = ZunID("6FCEE3A0-44B7-11D1-A7D1-00A0C9086956");
inline constexpr ZunID kQlaSampleType = ZunID("4A3C7E60-40D3-11D0-A183-444553540000");
// Plain samples, and no compression.
inline constexpr ZunID kNoCompression = ZunID();

inline constexpr ZunID kSoundServicesClassId = ZunID("B98022C0-F88D-11D0-B858-00A0C9086956");
inline constexpr ZunID kAdpcmClassId = ZunID("E05BB2E0-42EE-11D0-80EA-00A0C9086956");
inline constexpr ZunID kIma4ClassId = ZunID("F3FB97C0-42DA-11D0-80EA-00A0C9086956");
inline constexpr ZunID kMpegDecompressClassId = ZunID("4F9368A0-44B8-11D1-A7D1-00A0C9086956");
inline constexpr ZunID kQlaDecompressClassId = ZunID("CDA45720-CAE7-11D0-A184-444553540000");
inline constexpr ZunID kLayer3ClassId = ZunID("5A08CD40-535B-11D0-A8BB-00A0C9008A48");
inline constexpr ZunID kLayer3FormatId = ZunID("FBEB2F80-581B-11D0-A8BB-00A0C9008A48");

inline constexpr ZunID kSoundStream8BitClassId = ZunID("658CDF10-F306-11D2-ABCC-424670000000");
inline constexpr ZunID kSoundStream8BitUnsignedClassId = ZunID("9055D224-F306-11D2-ABCC-424670000000");
inline constexpr ZunID kSoundStream16BitClassId = ZunID("B028956E-F306-11D2-ABCC-424670000000");
inline constexpr ZunID kSoundStream24BitClassId = ZunID("F3796C91-52E5-40E4-AE3E-A192834D9AAB");

// The registry category of compressors; decompressors register under IZunSoundDecompress.
inline constexpr ZunID kSoundCompressorCategory = ZunID("610B7120-80FF-11D0-80EB-00A0C9086956");

inline constexpr ZunResult kErrNoSource = 0x8004000a;
inline constexpr ZunResult kErrNothingYet = 0x80040014;
inline constexpr ZunResult kErrNameTooLong = 0x8004002d;
inline constexpr ZunResult kErrNoCompressor = 0x8004044d;
inline constexpr ZunResult kErrSoundExhausted = 0x8004044c;
inline constexpr ZunResult kErrBadSoundFile = 0x800412c2;
inline constexpr ZunResult kErrUnknownReceptor = 0x800412c4;
inline constexpr ZunResult kErrReceptorTaken = 0x800412c5;
inline constexpr ZunResult kErrNoSuchItem = 0x800412c6;

}  // namespace ruvi
