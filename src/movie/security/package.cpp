/*
 * Reads a package one chunk at a time from a stream whose data may still be arriving.
 * pkg_ReadChunk peeks at a chunk's header, reads its data into memory, and lets the matching row
 * of kSections say how many header fields to take and which function reads the body. The reader's
 * end is carried from call to call: RIFF narrows it to the package's own length, so RIFF has to be
 * read before the other chunks. pkg_UnpackFile handles FILE chunks in the same way, but writes the
 * result to a file. Packed bytes from either go through unpack.
 */
#include "movie/security/package.h"

#include "interfaces/decompress.h"
#include "platform/base/byte_reader.h"
#include "registry/files/file_object.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"

namespace ruvi {
namespace {

constexpr int64_t kChunkHeaderSize = 8;
constexpr size_t kFieldSize = 8;
constexpr uint32_t kInfoVersion = 3;
constexpr int kVersionNumbers = 3;

// Field 0 is the header's own size in each of these lists, so the names start after it. The last
// name is the number of fields we take: six for INFO, or 48 bytes. Indices that are skipped over
// are fields that nothing here reads.
enum InfoField { kInfoVersionField = 1, kInfoUnpackedSize = 4, kInfoPackedSize, kInfoFields };
enum CertField { kCertUnpackedSize = 1, kCertPackedSize, kCertFields };
enum ListField { kListCount = 1, kListFields };
enum FileField { kHasFirstPart = 3, kHasSecondPart, kFirstPartLength, kSecondPartLength, kFileFields };

// Field 4 is read at byte 32. The header must already hold the field; the callers see to it by
// reading all the fields of its list first.
uint32_t fieldOf(ByteSpan header, int field) { return be_ReadU32(&header[field * kFieldSize]); }

// A stream that can tell how much has come so far is asked for that, any other for its end. A
// failed answer counts as not arrived.
bool hasArrived(IZunStream& stream, int64_t end) {
  int64_t length = 0;
  const Ref<IZunStream2> arriving = query<IZunStream2>(stream);
  return (arriving ? arriving->GetCurrentLength(length) : stream.GetEnd(length)) == kOk && length >= end;
}

// Leaves the stream after the bytes, or else where it was.
ZunResult readAt(IZunStream& stream, int64_t position, int64_t count, Bytes& bytes) {
  // Tested before the stream moves, so a caller that gets this answer can repeat the same call
  // later.
  if (!hasArrived(stream, position + count)) return kErrDataNotAvailable;
  bytes.resize(count);
  const ZunResult result = stream.SetPos(position);
  return result == kOk && count > 0 ? stream.Read(bytes, nullptr) : result;
}

struct ChunkHeader {
  int64_t start = 0;  // of its data
  FourCC code = 0;
  int64_t length = 0;
};

// Leaves the stream where it was.
ZunResult peekHeader(PackageReader& reader, ChunkHeader& chunk) {
  int64_t position = 0;
  if (const ZunResult result = reader.stream.GetPos(position); result != kOk) return result;
  // An end of 0 is replaced by the stream's own end and stays in the reader for the later calls.
  if (reader.end == 0 && reader.stream.GetEnd(reader.end) != kOk) return kErrDataNotAvailable;
  // Skips the padding byte after a chunk of odd length: position 21 becomes 22, while 22 stays.
  const int64_t start = position + position % 2;
  Bytes bytes;
  if (const ZunResult result = readAt(reader.stream, start, kChunkHeaderSize, bytes); result != kOk) return result;
  ByteReader in(bytes);
  // Items in braces are evaluated from left to right, so the code is read before the length.
  // Parentheses would not promise that order.
  chunk = {start + kChunkHeaderSize, in.u32(), in.u32()};
  return reader.stream.SetPos(position);
}

ZunResult unpack(ByteSpan packed, IZunStream& output, int64_t limit) {
  Ref<IZunCmpDecompress> decompressor;
  if (failed(reg_CreateInstance(kZlibCodecClassId, decompressor))) return kErrInternal;
  const auto input = makeRef<CMemStream>(packed);
  input->Open(StreamMode::Read, StreamSettings::Sequential);
  ZunResult result = decompressor->Begin(*input, nullptr);
  for (int64_t written = 0; result == kOk;) {
    result = decompressor->DecompressToStream(*input, output);
    // Measured after each step, so the output can pass the limit by one step's worth before this
    // stops it. It also overrules a step that has just finished.
    if (output.GetPos(written) == kOk && written > limit) result = kErrPackageSizes;
  }
  // kDecompressFinished is the one good way out of the loop. Any other result releases the
  // decompressor through Abort.
  if (result == kDecompressFinished) return decompressor->End();
  decompressor->Abort();
  // kErrNoDecompressor is what pkg_ReadChunk answers for a codec that is not registered, so the
  // same value from the codec itself is not passed on.
  return result == kErrNoDecompressor ? kErrInternal : result;
}

// Narrows the end but cannot widen it. With RIFF at position 0 and a length of 1000, the data
// starts at 8 and the end becomes 1008 at most. The stream is left at 12, after the form, where
// the first inner chunk begins.
ZunResult openPackage(PackageReader& reader, const ChunkHeader& chunk) {
  if (chunk.code != fourCC("RIFF")) return kErrNotAPackage;
  reader.end = std::min(reader.end, chunk.start + chunk.length);
  Bytes form;
  const ZunResult result = readAt(reader.stream, chunk.start, sizeof(FourCC), form);
  return result == kOk && be_ReadU32(form.data()) != fourCC("PCK2") ? kErrNotAPackage : result;
}

// Takes the fields that we know, and skips any after them.
ZunResult readFixedHeader(ByteReader& in, size_t fields, Bytes& header) {
  header = toBytes(in.bytes(fields * kFieldSize));
  if (!in.ok()) return kErrBeyondPackageChunk;
  // The stated size may be larger than what we know but not smaller. For CERT we take 24 bytes: a
  // size of 32 skips 8 more, and a size of 16 is an error.
  if (fieldOf(header, 0) < header.size()) return kErrPackageSizes;
  return in.skip(fieldOf(header, 0) - header.size()) ? kOk : kErrBeyondPackageChunk;
}

ZunResult readPackedBody(ByteReader& in, uint32_t unpackedSize, uint32_t packedSize, Bytes& body) {
  // With nothing to unpack the packed size is not looked at, and the body stays empty.
  if (unpackedSize == 0) return kOk;
  const ByteSpan packed = in.bytes(packedSize);
  if (!in.ok()) return kErrBeyondPackageChunk;
  const auto output = makeRef<CMemStream>();
  output->Open(StreamMode::Write, StreamSettings::Sequential);
  const ZunResult result = unpack(packed, *output, unpackedSize);
  body = std::move(output->handle()->bytes());
  // unpack refuses too much output; this also catches too little.
  return result == kOk && body.size() != unpackedSize ? kErrPackageSizes : result;
}

ZunResult readInfo(ByteReader& in, const Bytes& header, Bytes& body) {
  if (fieldOf(header, kInfoVersionField) != kInfoVersion) return kErrPackageVersion;
  return readPackedBody(in, fieldOf(header, kInfoUnpackedSize), fieldOf(header, kInfoPackedSize), body);
}

ZunResult readCertificate(ByteReader& in, const Bytes& header, Bytes& body) {
  return readPackedBody(in, fieldOf(header, kCertUnpackedSize), fieldOf(header, kCertPackedSize), body);
}

ZunResult readFileList(ByteReader& in, const Bytes& header, Bytes& body) {
  for (uint32_t count = fieldOf(header, kListCount); count > 0; --count) {
    in.skip(sizeof(uint32_t));
    // Counts the NULs, which are copied into the body too, and stops after the second.
    for (int texts = 0; texts < 2;) texts += body.emplace_back(in.u8()) == 0;
    // Tested after each file, so a count that is too high ends at the first file that is not
    // there.
    if (!in.ok()) return kErrPackageFileList;
  }
  return kOk;
}

ZunResult readSignature(ByteReader& in, const Bytes&, Bytes& body) {
  body = toBytes(in.rest());
  return kOk;
}

// A row with 0 header fields has no fixed header, and its body starts with the chunk's first byte.
struct SectionRow {
  FourCC code;
  size_t headerFields;
  ZunResult (*readBody)(ByteReader&, const Bytes& header, Bytes& body);
};
constexpr SectionRow kSections[] = {
    {fourCC("INFO"), kInfoFields, &readInfo},
    {fourCC("SIGN"), 0, &readSignature},
    {fourCC("CERT"), kCertFields, &readCertificate},
    {fourCC("FLST"), kListFields, &readFileList},
};

// The second part of a file is a fork that our files do not have.
ZunResult unpackParts(ByteReader in, IZunFile2& destination) {
  const ByteSpan header = in.bytes(kFileFields * kFieldSize);
  if (!in.ok()) return kErrPackageFileTooLong;
  // Unlike the other headers, this one must be exactly the 56 bytes that we know.
  if (fieldOf(header, 0) != header.size()) return kErrPackageFileHeader;
  // The field is compared as signed, so 0 and 0xFFFFFFFF both mean no first part. That is a
  // success, and a file just created for it stays empty.
  if (static_cast<int32_t>(fieldOf(header, kHasFirstPart)) < 1) return kOk;
  const ByteSpan packed = in.bytes(fieldOf(header, kFirstPartLength));
  if (!in.ok()) return kErrPackageFileTooLong;

  Ref<IZunStream2> file;
  ZunResult result = destination.NewStream(0, file);
  if (result == kOk) result = file->Open(StreamMode::Write, StreamSettings::Sequential);
  if (result != kOk) return result;
  result = unpack(packed, *file, INT64_MAX);
  // Closed after a failure too, but the first error is the one reported.
  const ZunResult closed = file->Close();
  return result == kOk ? closed : result;
}

}  // namespace

ZunResult pkg_ReadChunk(PackageReader& reader, FourCC code, PackageSection& section) {
  section = {};
  const auto row = std::ranges::find(kSections, code, &SectionRow::code);
  if (row == std::end(kSections) && code != fourCC("RIFF")) return kOk;
  // Asked before anything is read, and also for SIGN and FLST, which hold no packed data.
  if (!reg_IsClassRegistered(kZlibCodecClassId)) return kErrNoDecompressor;
  ChunkHeader chunk;
  if (const ZunResult result = peekHeader(reader, chunk); result != kOk) return result;
  if (row == std::end(kSections)) return openPackage(reader, chunk);
  // This comes before the test of the code, so a chunk that runs past the end is a size error
  // whatever its code.
  if (chunk.start + chunk.length > reader.end) return kErrPackageSizes;
  // The stream still stands before the chunk, so the caller can try another code there.
  if (chunk.code != code) return kErrOtherPackageChunk;

  Bytes data;
  ZunResult result = readAt(reader.stream, chunk.start, chunk.length, data);
  ByteReader in(data);
  if (result == kOk && row->headerFields > 0) result = readFixedHeader(in, row->headerFields, section.header);
  if (result == kOk) result = row->readBody(in, section.header, section.body);
  if (result != kOk) section = {};
  return result;
}

ZunResult pkg_UnpackFile(IZunStream& package, int64_t endOfData, IZunFile2& destination) {
  PackageReader reader{package, endOfData};
  ChunkHeader chunk;
  if (const ZunResult result = peekHeader(reader, chunk); result != kOk) return result;
  if (chunk.code != fourCC("FILE")) return kErrNotAPackageFile;
  if (chunk.start + chunk.length > reader.end) return kErrPackageFileTooLong;
  Bytes data;
  // The whole chunk is in memory before the destination is touched, so data that is late leaves no
  // half-made file.
  if (const ZunResult result = readAt(package, chunk.start, chunk.length, data); result != kOk) return result;

  if (destination.IsFolder()) return kErrDestinationIsFolder;
  const bool isNew = !destination.Exists();
  ZunResult result = isNew ? destination.Create() : kOk;
  if (result == kOk) result = unpackParts(ByteReader(data), destination);
  // A file that existed before is kept even when unpacking fails.
  if (result != kOk && isNew) destination.Delete();
  return result;
}

void pkg_TrimVersionText(std::string& text) {
  constexpr std::string_view kDigits = "0123456789";
  size_t end = 0;
  for (int numbers = 0; numbers < kVersionNumbers; ++numbers) {
    end = text.find_first_not_of(kDigits, text.find_first_of(kDigits, end));
    if (end == text.npos) return;
    if (text[end] != '.' && text[end] != ',') break;
  }
  text.resize(end);
}

}  // namespace ruvi
