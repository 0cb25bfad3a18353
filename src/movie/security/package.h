// Signed packages: RIFF files of form PCK2 that deliver modules. They are only read here; checking the signature and
// the certificate is for the caller.
//
// All is big-endian, and chunks start at even positions. INFO, CERT, FLST and FILE open with a fixed header whose
// fields are a 32-bit value and 4 unused bytes, the first being the header's size. Packed data is zlib's.
#pragma once

#include <string>

#include "interfaces/host/utilities.h"
#include "platform/base/four_cc.h"

namespace ruvi {

inline constexpr ZunResult kErrNotAPackage = -1;
inline constexpr ZunResult kErrOtherPackageChunk = -2;
inline constexpr ZunResult kErrPackageSizes = -3;
inline constexpr ZunResult kErrPackageVersion = -4;
inline constexpr ZunResult kErrBeyondPackageChunk = -5;
inline constexpr ZunResult kErrPackageFileList = -6;
// These three lack the top bit: compare the results of a package with kOk.
inline constexpr ZunResult kErrNotAPackageFile = 201;
inline constexpr ZunResult kErrPackageFileTooLong = 208;
inline constexpr ZunResult kErrPackageFileHeader = 210;
inline constexpr ZunResult kErrDestinationIsFolder = 0x80040386;
inline constexpr ZunResult kErrNoDecompressor = 0x8004044d;

struct PackageReader {
  IZunStream& stream;
  int64_t end = 0;  // of the data; 0 for that of the stream
};

// Reads the chunk at the stream's position, which must be of that code: RIFF, which opens the package, INFO, SIGN, CERT
// or FLST. Other codes do nothing. While it is still arriving the answer is kErrDataNotAvailable, and the call can be
// made again. The body of FLST is two NUL-terminated texts for each file.
ZunResult pkg_ReadChunk(PackageReader& reader, FourCC code, PackageSection& section);
// The same for a FILE chunk. A file that was made for it is deleted again when unpacking fails.
ZunResult pkg_UnpackFile(IZunStream& package, int64_t endOfData, IZunFile2& destination);

// Cuts a version after its first three numbers, or as many as it has.
void pkg_TrimVersionText(std::string& text);

}  // namespace ruvi
