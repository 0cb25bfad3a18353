/*
 * Converts the 3D settings of a text member to and from their fixed 416-byte stored form. The
 * writer and the reader walk the same fields in the same order through paired overloads, so a
 * change to one side needs its match in the other. The reader checks the length and the tag before
 * it takes any field.
 */
#include "text/companion/buddy_record.h"

#include <algorithm>

#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/base/four_cc.h"

namespace ruvi {

namespace {

constexpr FourCC kBuddyTag = fourCC("3TEX");
constexpr size_t kTextureNameSize = 256;

// Keeps the low 32 bits of the value; the slot's other four bytes are zero.
void word(ByteWriter& out, int64_t value) {
  out.u32(static_cast<uint32_t>(value));
  out.u32(0);
}

// Reads the half as signed, so a displayFace of -1, stored as FFFFFFFF 00000000, comes back as -1.
int64_t word(ByteReader& in) {
  const int64_t value = in.i32();
  in.skip(4);
  return value;
}

void color(ByteWriter& out, const BuddyColor& value) {
  for (const uint8_t component : value) out.u8(component);
}

BuddyColor color(ByteReader& in) {
  BuddyColor value;
  for (uint8_t& component : value) component = in.u8();
  return value;
}

void vector(ByteWriter& out, const BuddyVector& value) {
  for (const float component : value) out.f32(component);
}

BuddyVector vector(ByteReader& in) {
  BuddyVector value;
  for (float& component : value) component = in.f32();
  return value;
}

}  // namespace

Bytes txt_WriteBuddyRecord(const TextBuddyRecord& r) {
  ByteWriter out;
  out.u32(kBuddyTag);
  out.u32(0);
  word(out, kBuddyRecordSize);
  for (const int64_t value : {r.displayFace, r.tunnelDepth, r.bevelType, r.bevelDepth, r.reserved1, r.smoothness,
                              r.reserved2, r.displayMode, r.directionalPreset, r.textureType, r.reflectivity})
    word(out, value);
  color(out, r.directionalColor);
  color(out, r.ambientColor);
  color(out, r.specularColor);
  vector(out, r.cameraPosition);
  vector(out, r.cameraRotation);
  // At most 255 bytes are copied into the zeroed field, so a terminating zero remains: a 300-byte
  // name loses its last 45.
  Bytes name(kTextureNameSize, 0);
  std::copy_n(r.textureMember.begin(), std::min(r.textureMember.size(), kTextureNameSize - 1), name.begin());
  out.bytes(name);
  // The name ends at byte 404; this padding starts the last slot at 408, which ends the record at
  // 416.
  out.u32(0);
  word(out, r.cameraOverrides);
  return out.take();
}

bool txt_ReadBuddyRecord(ByteSpan bytes, TextBuddyRecord& record) {
  // Longer input is accepted, and only its first 416 bytes are read.
  if (bytes.size() < kBuddyRecordSize) return false;
  ByteReader in(bytes.first(kBuddyRecordSize));
  if (in.u32() != kBuddyTag) return false;
  in.skip(4);
  (void)word(in);  // the size, which is not examined
  // Filled apart from the caller's record, which is replaced only once every read has succeeded.
  TextBuddyRecord r;
  for (int64_t* field : {&r.displayFace, &r.tunnelDepth, &r.bevelType, &r.bevelDepth, &r.reserved1, &r.smoothness,
                         &r.reserved2, &r.displayMode, &r.directionalPreset, &r.textureType, &r.reflectivity})
    *field = word(in);
  r.directionalColor = color(in);
  r.ambientColor = color(in);
  r.specularColor = color(in);
  r.cameraPosition = vector(in);
  r.cameraRotation = vector(in);
  const ByteSpan name = in.bytes(kTextureNameSize);
  // Without a zero in the field, all 256 bytes become the name.
  const auto end = std::find(name.begin(), name.end(), uint8_t{0});
  r.textureMember.assign(name.begin(), end);
  in.skip(4);
  r.cameraOverrides = word(in);
  if (!in.ok()) return false;
  record = std::move(r);
  return true;
}

}  // namespace ruvi
