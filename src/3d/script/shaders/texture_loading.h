// How textures take their images from scripts: a script image object into the texture or one face of a cube map,
// and compressed PVR data from a file. Everything is read and checked before the texture changes.
#pragma once

#include <cstdint>

#include "interfaces/script_value.h"
#include "platform/base/result.h"

namespace ruvi {

class CZun3dWorld;
class QLXTextureObject;

// The image into face 0, its size rounded to powers of two (ties going down). A texture that is no render target
// becomes one made from an image object. kErrBadParam for a void value; kErrInternal for an image whose alpha is
// neither absent nor 8 bits; kErrTypeMismatch for what is no image.
ZunResult LoadTextureImage(CZun3dWorld& world, QLXTextureObject& texture, const ScriptValue& image, bool alpha);
// The image of a cast member, as LoadTextureImage loads it; then the texture is one made from a cast member.
// kErrMemberExpected for what names no member, kErrNoSuchMember for a member without an image.
ZunResult LoadTextureMember(CZun3dWorld& world, QLXTextureObject& texture, const ScriptValue& member, bool alpha);
// A cube face's image: a member's when the value names one, else the value as an image object.
ZunResult CubeFaceSource(CZun3dWorld& world, const ScriptValue& value, ScriptValue& image);
// One face (0 to 5) of a cube map, from a square image whose side is the cube's edge (else kErrBadParam).
ZunResult LoadCubeFaceImage(CZun3dWorld& world, QLXTextureObject& texture, uint32_t face, const ScriptValue& image,
                            bool alpha);
// The file that scripts name, which must be PVR data (else kErrUnknownFormat).
ZunResult LoadPVRFile(CZun3dWorld& world, QLXTextureObject& texture, const ScriptValue& path);
// Script text of at most 256 bytes, taken as PVR data: text that is none leaves the texture as it was.
ZunResult LoadPVRText(CZun3dWorld& world, QLXTextureObject& texture, const ScriptValue& text);

}  // namespace ruvi
