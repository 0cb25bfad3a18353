/*
 * Converts ids to text, streams them and makes random ones, keeping the bytes in text order
 * throughout.
 */
#include "platform/base/zun_id.h"

#include <fmt/core.h>

#include <random>

#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"

namespace ruvi {

std::string ZunID::toString() const {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += fmt::format("{:02X}", bytes[i]);
  }
  return text;
}

ZunID readZunId(ByteReader& in) {
  ZunID id;
  // The reader may be little-endian, so the integer is laid out again with its highest byte first:
  // a value of 0xAC734D52 gives the bytes AC 73 4D 52.
  be_WriteU32(&id.bytes[0], in.u32());
  be_WriteU16(&id.bytes[4], in.u16());
  be_WriteU16(&id.bytes[6], in.u16());
  for (uint8_t& byte : std::span(id.bytes).subspan(8)) byte = in.u8();
  return id;
}

void writeZunId(ByteWriter& out, const ZunID& id) {
  out.u32(be_ReadU32(&id.bytes[0]));
  out.u16(be_ReadU16(&id.bytes[4]));
  out.u16(be_ReadU16(&id.bytes[6]));
  out.bytes(std::span(id.bytes).subspan(8));
}

ZunID uid_New() {
  std::random_device source;
  ZunID id;
  for (size_t i = 0; i < id.bytes.size(); i += 4) be_WriteU32(&id.bytes[i], source());
  return id;
}

}  // namespace ruvi
