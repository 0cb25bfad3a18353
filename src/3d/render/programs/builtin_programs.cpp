/*
 * Holds the shader source texts and constant names of the built-in programs in one static table,
 * and turns a row of it into program data on request. The texts and name lists are compile-time
 * constants, so a row only points at them and nothing is set up at run time. A request goes from
 * the enumerator to its row by plain indexing, then the row's names are written into a binary
 * constant table, and both go with a buffer of the row's compiled size and the source text to
 * qlxBuildProgramData. The table's order must therefore match the enumeration, and the order of a
 * name list decides the registers its constants get.
 */
#include "3d/render/programs/builtin_programs.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

namespace ruvi {
namespace {

using Names = std::string_view;

// A program text made of pieces joined when the player is built, so that what several programs share is written
// once.
template <std::size_t... N>
struct QLXJoinedText {
  // Each part is a string literal whose array length N counts the closing zero, so N - 1
  // characters of it are kept. Parts "ab" and "c" have lengths 3 and 2 and give an array of 2 + 1
  // = 3 characters.
  std::array<char, ((N - 1) + ...)> chars{};
  // Taking the parts as array references lets the compiler deduce the lengths N from the literals,
  // so a declaration needs no template arguments. A plain pointer would lose the length and not
  // match.
  constexpr explicit QLXJoinedText(const char (&... parts)[N]) {
    // The fold over the comma operator runs from left to right, so each part lands behind the one
    // before it. The position moves by N - 1, which makes the next part overwrite nothing and
    // leaves no zero byte in the middle of the text.
    std::size_t at = 0;
    ((std::copy_n(parts, N - 1, chars.data() + at), at += N - 1), ...);
  }
  // The view points into this object and has no closing zero, so it must be used with its length
  // and must not outlive the object. The joined texts below are namespace constants, which makes
  // their views valid for the whole run.
  constexpr std::string_view view() const { return {chars.data(), chars.size()}; }
};

// What the lit vertex programs share: the light's and the fog's uniforms, the attenuation by the light's kind,
// and the fog by its mode with the first three texture coordinates.
constexpr char kLitUniforms[] = R"(uniform vec3 lightPosition;
uniform vec3 eyePosition;
uniform vec3 directionalLightDir;
uniform vec4 lightAttenuationAndType;
uniform vec2 spotLightThetaPhiCosines;
uniform vec4 fogNearFarDensityDecayMode;
)";
// This piece goes inside main() and declares l and attenuation for the pieces after it. The vector
// l is left unnormalised because its length is the distance, and lightPosition must be in the same
// space as gl_Vertex. Kind 1 skips the falloff, and kind 3 adds a cone with a smooth edge. With
// cosines x = 0.9 and y = 0.7, a vertex at c = 0.8 gives t = 0.5 and a factor of 0.25 * 2 = 0.5.
constexpr char kLitAttenuation[] = R"(  float kind = lightAttenuationAndType.w;
  vec3 l = kind == 1.0 ? directionalLightDir : lightPosition - gl_Vertex.xyz;
  float dist = length(l);
  float attenuation = 1.0;
  if (kind != 1.0)
    attenuation = 1.0 / (lightAttenuationAndType.x + lightAttenuationAndType.y * dist +
                         lightAttenuationAndType.z * dist * dist);
  if (kind == 3.0) {
    float c = dot(normalize(-l), -directionalLightDir);
    float t = clamp((c - spotLightThetaPhiCosines.y) / (spotLightThetaPhiCosines.x - spotLightThetaPhiCosines.y),
                    0.0, 1.0);
    attenuation *= t * t * (3.0 - 2.0 * t);
  }
)";
// Needs attenuation from kLitAttenuation, and apply(), the matrix uniforms and the fog varying
// from the program around it; it declares p, which the last piece writes to gl_Position. Mode 0 is
// linear: near 10, far 50 and z = 20 give 30 / 40 = 0.75, where 1 means no fog. The attenuation is
// divided by 10 because a vertex colour is clamped to 0..1; the fragment programs multiply by 10
// again, so values up to 10 survive the trip.
constexpr char kLitFogAndCoordinates[] = R"(  vec4 p = apply(mWorldViewProj, gl_Vertex);
  float z = abs(p.z);
  float mode = fogNearFarDensityDecayMode.w;
  float density = fogNearFarDensityDecayMode.z;
  if (mode == 0.0)
    fog = clamp((fogNearFarDensityDecayMode.y - z) / (fogNearFarDensityDecayMode.y - fogNearFarDensityDecayMode.x),
                0.0, 1.0);
  else if (mode == 1.0)
    fog = exp(-density * z);
  else
    fog = exp(-(density * z) * (density * z));
  gl_FrontColor = vec4(attenuation / 10.0);
  gl_TexCoord[0] = apply(mTransformTex0Coord, gl_MultiTexCoord0);
  gl_TexCoord[1] = apply(mTransformTex1Coord, gl_MultiTexCoord1);
  gl_TexCoord[2] = apply(mTransformTex2Coord, gl_MultiTexCoord2);
)";

// The full-screen vertex programs copy the quad's clip-space corners; the flipping ones turn the image rows over
// for a layer whose textures run top-down.
constexpr std::string_view kPassThroughVertex = R"(varying vec2 uv;
void main() {
  gl_Position = gl_Vertex;
  uv = gl_MultiTexCoord0.xy;
  gl_TexCoord[0] = gl_MultiTexCoord0;
}
)";

// The row is turned over only when the flag is exactly 1.0, while several fragment programs test
// it against 0.0. The flag should therefore be 0 or 1, as a value between them would switch on one
// half of a pair and not the other. Both uv and gl_TexCoord[0] carry the turned coordinate.
constexpr std::string_view kFlippingVertex = R"(uniform float _isDirectxActive;
varying vec2 uv;
void main() {
  gl_Position = gl_Vertex;
  uv = gl_MultiTexCoord0.xy;
  if (_isDirectxActive == 1.0) uv.y = 1.0 - uv.y;
  gl_TexCoord[0] = vec4(uv, 0.0, 1.0);
}
)";

// The two offsets are added to the coordinate without a test of the flag, so a caller that wants
// an exact, unshifted copy has to set them to zero.
constexpr std::string_view kCopyFragment = R"(uniform sampler2D _BaseImage;
uniform float _halftexwidth;
uniform float _halftexheight;
varying vec2 uv;
void main() {
  gl_FragColor = texture2D(_BaseImage, uv + vec2(_halftexwidth, _halftexheight));
}
)";

// Each _Kernel entry makes one output channel: xyz weighs the source's red, green and blue, and w
// is added. A first row of (0.3, 0.6, 0.1, 0.05) on a grey of 0.5 gives red 0.5 + 0.05 = 0.55. The
// source's alpha takes no part, so a last row of (0, 0, 0, 1) is what makes the result opaque.
constexpr std::string_view kColorMatrixFragment = R"(uniform sampler2D _BaseImage;
uniform vec4 _Kernel[4];
uniform float _halftexwidth;
uniform float _halftexheight;
varying vec2 uv;
void main() {
  vec4 c = texture2D(_BaseImage, uv + vec2(_halftexwidth, _halftexheight));
  vec4 o;
  o.r = dot(_Kernel[0].xyz, c.rgb) + _Kernel[0].w;
  o.g = dot(_Kernel[1].xyz, c.rgb) + _Kernel[1].w;
  o.b = dot(_Kernel[2].xyz, c.rgb) + _Kernel[2].w;
  o.a = dot(_Kernel[3].xyz, c.rgb) + _Kernel[3].w;
  gl_FragColor = o;
}
)";

// Up to seven layers are laid over the base in order, each working on the result of the one
// before. Factor x multiplies, y adds and z subtracts: (1, 0, 0) gives o * s, (0, 1, 0) gives o +
// s, (0, 0, 1) gives o - s, and all zeros leave o as it was, which is how a layer is switched off.
// With the flag set, the paired vertex program has already turned uv, so turning it again here
// reads the layers the other way up from the base.
constexpr std::string_view kBlendFragment = R"(uniform sampler2D _BaseImage;
uniform sampler2D _texture1;
uniform sampler2D _texture2;
uniform sampler2D _texture3;
uniform sampler2D _texture4;
uniform sampler2D _texture5;
uniform sampler2D _texture6;
uniform sampler2D _texture7;
uniform vec4 _tex1BlendFactors;
uniform vec4 _tex2BlendFactors;
uniform vec4 _tex3BlendFactors;
uniform vec4 _tex4BlendFactors;
uniform vec4 _tex5BlendFactors;
uniform vec4 _tex6BlendFactors;
uniform vec4 _tex7BlendFactors;
uniform float _isDirectxActive;
varying vec2 uv;
vec4 blend(vec4 o, sampler2D image, vec4 f, vec2 at) {
  vec4 s = texture2D(image, at);
  o = o * ((1.0 - f.x) + f.x * s);
  o = o + f.y * s;
  return o - f.z * s;
}
void main() {
  vec2 at = uv;
  if (_isDirectxActive != 0.0) at.y = 1.0 - at.y;
  vec4 o = texture2D(_BaseImage, uv);
  o = blend(o, _texture1, _tex1BlendFactors, at);
  o = blend(o, _texture2, _tex2BlendFactors, at);
  o = blend(o, _texture3, _tex3BlendFactors, at);
  o = blend(o, _texture4, _tex4BlendFactors, at);
  o = blend(o, _texture5, _tex5BlendFactors, at);
  o = blend(o, _texture6, _tex6BlendFactors, at);
  o = blend(o, _texture7, _tex7BlendFactors, at);
  gl_FragColor = o;
}
)";

// Stretches what lies above the threshold over the full range: with a threshold of 0.5, a channel
// of 0.75 becomes 0.25 / 0.5 = 0.5 and one of 0.4 becomes 0. The threshold must stay below 1,
// since 1 - threshold is the divisor.
constexpr std::string_view kBrightPassFragment = R"(uniform sampler2D _BaseImage;
uniform float _BloomThreshold;
varying vec2 uv;
void main() {
  vec4 c = texture2D(_BaseImage, uv);
  gl_FragColor = clamp((c - _BloomThreshold) / (1.0 - _BloomThreshold), 0.0, 1.0);
}
)";

constexpr std::string_view kBloomCombineFragment = R"(uniform sampler2D _BaseImage;
uniform sampler2D _bloomImage;
uniform float _baseIntensity;
uniform float _bloomIntensity;
uniform float _baseSaturation;
uniform float _bloomSaturation;
uniform float _blurX;
uniform float _blurY;
uniform float _halftexwidth;
uniform float _halftexheight;
uniform float _isDirectxActive;
varying vec2 uv;
vec4 saturate(vec4 c, float s) {
  float grey = dot(c.rgb, vec3(0.3, 0.59, 0.11));
  vec4 g = vec4(grey, grey, grey, 1.0);
  return g + s * (c - g);
}
void main() {
  vec2 at = uv;
  if (_isDirectxActive != 0.0) at += vec2(_halftexwidth, _halftexheight);
  vec2 dx = vec2(2.0 * _halftexwidth, 0.0);
  vec2 dy = vec2(0.0, 2.0 * _halftexheight);
  vec4 src = texture2D(_BaseImage, at);
  vec4 bloom = texture2D(_bloomImage, at);
  for (float i = 1.0; i <= _blurX; i += 1.0)
    bloom += texture2D(_bloomImage, at + i * dx) + texture2D(_bloomImage, at - i * dx);
  for (float i = 1.0; i <= _blurY; i += 1.0)
    bloom += texture2D(_bloomImage, at + i * dy) + texture2D(_bloomImage, at - i * dy);
  bloom /= 2.0 * (_blurX + _blurY) + 1.0;
  src = saturate(src, _baseSaturation) * _baseIntensity;
  bloom = saturate(bloom, _bloomSaturation) * _bloomIntensity;
  gl_FragColor = src * (1.0 - clamp(bloom, 0.0, 1.0)) + bloom;
}
)";

// A 3 by 3 filter in which _Kernel[0] to _Kernel[2] are the rows and xyz the columns; w and the
// fourth entry are not read. The sum is not divided, so the weights must add up to 1 to keep the
// brightness. The sign m reverses the row order to follow the image's direction: for b = -1 the
// row is sampled at +ty when the flag is 0 and at -ty when it is 1.
constexpr std::string_view kConvolutionFragment = R"(uniform sampler2D _BaseImage;
uniform vec4 _Kernel[4];
uniform float _halftexwidth;
uniform float _halftexheight;
uniform float _isDirectxActive;
varying vec2 uv;
void main() {
  float tx = 2.0 * _halftexwidth;
  float ty = 2.0 * _halftexheight;
  float m = _isDirectxActive == 0.0 ? -1.0 : 1.0;
  vec2 at = uv;
  if (_isDirectxActive != 0.0) at += vec2(_halftexwidth, _halftexheight);
  vec4 o = vec4(0.0);
  for (int b = -1; b <= 1; ++b) {
    vec4 k = _Kernel[b + 1];
    float row = m * float(b) * ty;
    o += k.x * texture2D(_BaseImage, at + vec2(-tx, row));
    o += k.y * texture2D(_BaseImage, at + vec2(0.0, row));
    o += k.z * texture2D(_BaseImage, at + vec2(tx, row));
  }
  gl_FragColor = o;
}
)";

// Turns the image itself, because its vertex program only passes the coordinate through. The order
// counts: colour matrix and offset, then the shadow frame multiplied in, then noise and scan lines
// added, so the frame does not darken those two. The _isTex flags tell whether the two extra
// textures are read. Scan lines are bands of _scanWidth rows: with a width of 2, rows 2, 3, 6 and
// 7 are brightened. The width must be at least 1, as its whole part is a divisor, and the
// extension is needed for the integer % operator.
constexpr std::string_view kNightVisionFragment = R"(#extension GL_EXT_gpu_shader4 : enable
uniform sampler2D _BaseImage;
uniform sampler2D _shadowFrame;
uniform sampler2D _noiseAdd;
uniform vec4 _Kernel[4];
uniform vec4 _offset;
uniform float _scanWidth;
uniform float _scanOpacity;
uniform float _shadowOpacity;
uniform float _noiseOpacity;
uniform float _height;
uniform vec2 _isTex;
uniform float _isDirectxActive;
varying vec2 uv;
void main() {
  vec2 at = uv;
  if (_isDirectxActive == 1.0) at.y = 1.0 - at.y;
  vec4 c = texture2D(_BaseImage, at);
  vec4 o;
  o.r = dot(_Kernel[0].xyz, c.rgb) + _Kernel[0].w;
  o.g = dot(_Kernel[1].xyz, c.rgb) + _Kernel[1].w;
  o.b = dot(_Kernel[2].xyz, c.rgb) + _Kernel[2].w;
  o.a = dot(_Kernel[3].xyz, c.rgb) + _Kernel[3].w;
  o += _offset;
  if (_isTex.x == 1.0)
    o.rgb *= (1.0 - _shadowOpacity) + _shadowOpacity * texture2D(_shadowFrame, at).rgb;
  if (_isTex.y == 1.0) o.rgb += texture2D(_noiseAdd, at).rgb * _noiseOpacity;
  int w = int(_scanWidth);
  int y = int(_height * at.y);
  if ((y / w) % 2 == 1) o.rgb += vec3(_scanOpacity);
  gl_FragColor = o;
}
)";

// Reads speeds in the encoding that kBlurMotionVertex writes, and takes the longer of this frame's
// and the last frame's. The signs are resolved so that the samples run back along the movement: a
// motion of (0.02, 0.01) is stored as (0.02, 0.01, 1, 0) and becomes (-0.02, -0.01). Each axis is
// capped at ten half texel sizes to keep the ten samples close together. The first sample is the
// pixel itself and the last lies at nine tenths of the scaled speed.
constexpr std::string_view kVelocityBlurFragment = R"(uniform sampler2D _RenderTargetSampler;
uniform sampler2D _CurFramePixelVelSampler;
uniform sampler2D _LastFramePixelVelSampler;
uniform float _PixelBlurConst;
uniform float _halftexwidth;
uniform float _halftexheight;
varying vec2 uv;
void main() {
  vec4 cur = texture2D(_CurFramePixelVelSampler, uv);
  vec4 last = texture2D(_LastFramePixelVelSampler, uv);
  vec4 v = dot(last.xy, last.xy) > dot(cur.xy, cur.xy) ? last : cur;
  vec2 speed = vec2(min(v.x, 10.0 * _halftexwidth), min(v.y, 10.0 * _halftexheight));
  if (v.b < 0.5) speed.x = -speed.x;
  if (v.a < 0.5) speed.y = -speed.y;
  speed.x = -speed.x;
  vec4 sum = vec4(0.0);
  for (int k = 0; k < 10; ++k)
    sum += texture2D(_RenderTargetSampler, uv + speed * float(k) * _PixelBlurConst / 10.0);
  gl_FragColor = vec4(sum.rgb / 10.0, 1.0);
}
)";

// The red channel of _DepthBuffer is a blur amount rather than a distance: 0 keeps the sharp
// pixel, 1 takes the full blur, and values between mix them. Each step adds four samples, so a
// radius of 2 gives 1 + 8 = 9, which equals the divisor 4 * 2 + 1; the radius must be a whole
// number for that. The alpha stays that of the sharp pixel.
constexpr std::string_view kDepthBlurFragment = R"(uniform sampler2D _BaseImage;
uniform sampler2D _DepthBuffer;
uniform float _halftexwidth;
uniform float _halftexheight;
uniform float _blurradius;
varying vec2 uv;
void main() {
  float d = texture2D(_DepthBuffer, uv).r;
  vec4 s = texture2D(_BaseImage, uv);
  vec4 b = s;
  for (float i = 1.0; i <= _blurradius; i += 1.0) {
    vec2 dx = vec2(2.0 * i * _halftexwidth, 0.0);
    vec2 dy = vec2(0.0, 2.0 * i * _halftexheight);
    b += texture2D(_BaseImage, uv + dx) + texture2D(_BaseImage, uv - dx);
    b += texture2D(_BaseImage, uv + dy) + texture2D(_BaseImage, uv - dy);
  }
  b /= 4.0 * _blurradius + 1.0;
  gl_FragColor = vec4(s.rgb + d * (b.rgb - s.rgb), s.a);
}
)";

// Screen-space speed since the last frame as a colour: magnitudes in red and green, signs in blue and alpha.
constexpr std::string_view kBlurMotionVertex = R"(uniform vec4 mWorldViewProjection[4];
uniform vec4 mWorldViewProjectionLast[4];
vec4 clip(vec4 m[4], vec4 p) { return m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3] * p.w; }
void main() {
  vec4 now = clip(mWorldViewProjection, gl_Vertex);
  vec4 before = clip(mWorldViewProjectionLast, gl_Vertex);
  vec3 v = (now.xyz / now.w - before.xyz / before.w) / 2.0;
  gl_FrontColor = vec4(min(abs(v.x), 1.0), min(abs(v.y), 1.0), v.x > 0.0 ? 1.0 : 0.0, v.y > 0.0 ? 0.0 : 1.0);
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_Position = now;
}
)";

constexpr std::string_view kColourFragment = R"(void main() {
  gl_FragColor = gl_Color;
}
)";

constexpr std::string_view kDepthBufferVertex = R"(uniform vec4 mWorldViewProjection[4];
void main() {
  vec4 p = mWorldViewProjection[0] * gl_Vertex.x + mWorldViewProjection[1] * gl_Vertex.y +
           mWorldViewProjection[2] * gl_Vertex.z + mWorldViewProjection[3] * gl_Vertex.w;
  float d = abs(p.z / p.w);
  gl_FrontColor = vec4(d, d, d, 1.0);
  gl_Position = p;
}
)";

// How far the surface lies outside the focus band, as a grey level.
constexpr std::string_view kDepthBufferFragment = R"(uniform float focusdistance;
uniform float focusrange;
uniform float nearclip;
uniform float farclip;
void main() {
  float d = 0.5 * gl_Color.r + 0.5;
  float z = abs(nearclip * farclip / (farclip - d * (farclip - nearclip)));
  float blur = z < focusdistance ? 0.0 : clamp(abs(z - focusdistance) / focusrange, 0.0, 1.0);
  gl_FragColor = vec4(blur, blur, blur, 1.0);
}
)";

// The Fresnel effect: reflection and refraction through a cube map over the lit surface.
constexpr QLXJoinedText kFresnelVertexText(R"(uniform vec4 mWorldViewProj[4];
uniform vec4 mTransformTex0Coord[4];
uniform vec4 mTransformTex1Coord[4];
uniform vec4 mTransformTex2Coord[4];
)",
                                           kLitUniforms, R"(uniform vec3 eta;
uniform float fresnelBias;
uniform float fresnelScale;
uniform float fresnelPower;
varying vec3 normal, toLight, toEye, reflected, refractedR, refractedG, refractedB;
varying float reflection, fog;
vec4 apply(vec4 m[4], vec4 p) { return m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3] * p.w; }
void main() {
  vec3 n = normalize(gl_Normal);
  vec3 i = normalize(gl_Vertex.xyz - eyePosition);
  reflected = reflect(i, n);
  refractedR = refract(i, n, eta.x);
  refractedG = refract(i, n, eta.y);
  refractedB = refract(i, n, eta.z);
  reflection = clamp(fresnelBias + fresnelScale * pow(1.0 + dot(i, n), abs(fresnelPower)), 0.0, 1.0);
)",
                                           kLitAttenuation, R"(  normal = n;
  toLight = normalize(l);
  toEye = -i;
)",
                                           kLitFogAndCoordinates, R"(  gl_Position = p;
}
)");
// The pieces depend on their order: kLitAttenuation declares l before toLight is made from it, and
// kLitFogAndCoordinates declares p before gl_Position takes it. The reflected share grows towards
// grazing angles: with bias 0.1, scale 0.9 and power 2, a surface seen head-on has dot(i, n) = -1
// and gives 0.1, and one seen edge-on gives 1. The three eta values bend red, green and blue by
// different amounts.
constexpr std::string_view kFresnelVertex = kFresnelVertexText.view();

// The refracted colour takes one channel from each of three cube lookups, so different eta values
// spread the colours at edges. The shininess test drops the highlight for a value near zero, where
// an exponent of 0 would make pow() give 1 and light the whole surface. A fresnelOpacity of 0
// leaves just the lit surface.
constexpr std::string_view kFresnelFragment = R"(uniform samplerCube fresnelCube;
uniform sampler2D tex1;
uniform sampler2D tex2;
uniform vec4 lightColor;
uniform vec4 materialDiffuse;
uniform vec4 materialAmbient;
uniform vec4 materialEmissive;
uniform vec4 materialSpecular;
uniform float materialShininess;
uniform float fresnelOpacity;
varying vec3 normal, toLight, toEye, reflected, refractedR, refractedG, refractedB;
varying float reflection, fog;
void main() {
  vec3 n = normalize(normal);
  vec3 l = normalize(toLight);
  vec4 base = texture2D(tex1, gl_TexCoord[1].xy);
  float attenuation = gl_Color.r * 10.0;
  vec4 diffuse = max(dot(n, l), 0.0) * base * materialDiffuse * lightColor;
  vec4 specular = vec4(0.0);
  if (materialShininess > 0.00001) {
    vec3 h = normalize(l + normalize(toEye));
    specular = texture2D(tex2, gl_TexCoord[2].xy) * pow(max(dot(n, h), 0.0), 64.0 * materialShininess) *
               materialSpecular * lightColor;
  }
  vec4 lit = clamp(attenuation * (diffuse + specular) + base * materialAmbient + materialEmissive, 0.0, 1.0);
  vec4 mirrored = textureCube(fresnelCube, reflected);
  vec4 through = vec4(textureCube(fresnelCube, refractedR).r, textureCube(fresnelCube, refractedG).g,
                      textureCube(fresnelCube, refractedB).b, 1.0);
  float fresnel = reflection * fresnelOpacity;
  vec4 environment = (reflection * mirrored + (1.0 - reflection) * through) * fresnelOpacity;
  gl_FragColor = (1.0 - fresnel) * lit + fresnel * environment;
}
)";

// Light and view directions in the surface's tangent space, for per-pixel lighting from a normal map.
constexpr QLXJoinedText kNormalMapVertexText(R"(uniform vec4 mWorldViewProj[4];
uniform vec4 mTransformTex0Coord[4];
uniform vec4 mTransformTex1Coord[4];
uniform vec4 mTransformTex2Coord[4];
uniform vec4 mTransformTex3Coord[4];
uniform vec4 mTransformTex4Coord[4];
uniform vec4 mTransformTex5Coord[4];
)",
                                             kLitUniforms, R"(attribute vec3 TANGENT;
attribute vec3 BINORMAL;
varying vec3 tangentLight, tangentEye;
varying float fog;
vec4 apply(vec4 m[4], vec4 p) { return m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3] * p.w; }
void main() {
  mat3 toTangent = mat3(TANGENT.x, BINORMAL.x, gl_Normal.x, TANGENT.y, BINORMAL.y, gl_Normal.y, TANGENT.z,
                        BINORMAL.z, gl_Normal.z);
)",
                                             kLitAttenuation, R"(  tangentLight = toTangent * normalize(l);
  tangentEye = toTangent * normalize(eyePosition - gl_Vertex.xyz);
)",
                                             kLitFogAndCoordinates,
                                             R"(  gl_TexCoord[3] = apply(mTransformTex3Coord, gl_MultiTexCoord3);
  gl_TexCoord[4] = apply(mTransformTex4Coord, gl_MultiTexCoord4);
  gl_TexCoord[5] = apply(mTransformTex5Coord, gl_MultiTexCoord5);
  gl_TexCoord[6] = gl_MultiTexCoord6;
  gl_Position = p;
}
)");
// GLSL fills a mat3 column by column, so the listed order makes tangent, binormal and normal the
// rows of toTangent, and the product gives a direction's share along each of them. The fragment
// program can then compare the directions with normals read straight from the texture. Coordinate
// set 6, used for the normal map, is passed on without a matrix, unlike sets 0 to 5.
constexpr std::string_view kNormalMapVertex = kNormalMapVertexText.view();

// The red channel of tex6 is a height that shifts the lookups of tex1 and tex2 towards or away
// from the eye: 0.5 shifts nothing, and 1.0 with a parallaxHeight of 0.04 shifts by 0.04 times the
// eye direction's xy. The normal map and the three blended layers keep their own coordinates. In
// blend(), x multiplies, y adds and z replaces, so z means something else here than in
// kBlendFragment, and zeros keep the base. Lighting changes the colour only; alpha is that of the
// blended base.
constexpr std::string_view kNormalMapFragment = R"(uniform sampler2D normalMap;
uniform sampler2D tex1;
uniform sampler2D tex2;
uniform sampler2D tex3;
uniform sampler2D tex4;
uniform sampler2D tex5;
uniform sampler2D tex6;
uniform vec4 tex3BlendFactors;
uniform vec4 tex4BlendFactors;
uniform vec4 tex5BlendFactors;
uniform vec4 lightColor;
uniform vec4 materialDiffuse;
uniform vec4 materialAmbient;
uniform vec4 materialEmissive;
uniform vec4 materialSpecular;
uniform float materialShininess;
uniform float parallaxHeight;
varying vec3 tangentLight, tangentEye;
vec4 blend(vec4 o, vec4 s, vec4 f) { return f.x * o * s + f.y * (o + s) + f.z * s + (1.0 - f.x - f.y - f.z) * o; }
void main() {
  float h = texture2D(tex6, gl_TexCoord[0].xy).r;
  vec2 at = gl_TexCoord[1].xy + parallaxHeight * (2.0 * h - 1.0) * normalize(tangentEye).xy;
  vec3 n = normalize((texture2D(normalMap, gl_TexCoord[6].xy).xyz - 0.5) * 2.0);
  vec4 base = texture2D(tex1, at);
  base = blend(base, texture2D(tex3, gl_TexCoord[3].xy), tex3BlendFactors);
  base = blend(base, texture2D(tex4, gl_TexCoord[4].xy), tex4BlendFactors);
  base = blend(base, texture2D(tex5, gl_TexCoord[5].xy), tex5BlendFactors);
  vec3 l = normalize(tangentLight);
  vec3 hv = normalize(l + normalize(tangentEye));
  vec4 diffuse = max(dot(n, l), 0.0) * base * materialDiffuse * lightColor;
  vec4 specular = texture2D(tex2, at) * pow(max(dot(n, hv), 0.0), materialShininess * 64.0) * materialSpecular *
                  lightColor;
  float attenuation = gl_Color.r * 10.0;
  vec3 o = attenuation * (diffuse.rgb + specular.rgb) + base.rgb * materialAmbient.rgb + materialEmissive.rgb;
  gl_FragColor = vec4(clamp(o, 0.0, 1.0), base.a);
}
)";

// An array can't have zero elements, so this one holds an entry that the zero-length span after it
// never shows. Programs listed with kNoConstants get a constant blob of just the four-byte tag.
constexpr Names kNone[] = {""};
constexpr std::span<const Names> kNoConstants(kNone, 0);
// The lists of the full-screen effects leave out the leading underscore that the uniforms have in
// the source texts: isDirectxActive here is _isDirectxActive there. The lists of the motion, depth
// buffer, Fresnel and normal map programs match their texts exactly. A rename has to be made in
// both places.
constexpr Names kFlipping[] = {"isDirectxActive"};
constexpr Names kDepthBlur[] = {"BaseImage", "DepthBuffer", "halftexwidth", "halftexheight", "blurradius"};
constexpr Names kBlend[] = {"BaseImage",        "texture1",         "texture2",         "texture3",
                            "texture4",         "texture5",         "texture6",         "texture7",
                            "tex1BlendFactors", "tex2BlendFactors", "tex3BlendFactors", "tex4BlendFactors",
                            "tex5BlendFactors", "tex6BlendFactors", "tex7BlendFactors", "isDirectxActive"};
constexpr Names kBrightPass[] = {"BaseImage", "BloomThreshold"};
constexpr Names kBloomCombine[] = {"BaseImage",      "bloomImage",      "baseIntensity",  "bloomIntensity",
                                   "baseSaturation", "bloomSaturation", "blurX",          "blurY",
                                   "halftexwidth",   "halftexheight",   "isDirectxActive"};
constexpr Names kColorMatrix[] = {"BaseImage", "Kernel", "halftexwidth", "halftexheight"};
constexpr Names kCopy[] = {"BaseImage", "halftexwidth", "halftexheight"};
constexpr Names kConvolution[] = {"BaseImage", "Kernel", "halftexwidth", "halftexheight", "isDirectxActive"};
constexpr Names kVelocityBlur[] = {
    "RenderTargetSampler", "CurFramePixelVelSampler", "LastFramePixelVelSampler", "PixelBlurConst", "halftexwidth",
    "halftexheight"};
// The order here differs from that of the declarations in the source text, and it is this order
// that sets the registers: shadowFrame is the ninth name and gets register 8 * 4 = 32. Sorting the
// list would move the constants.
constexpr Names kNightVision[] = {"BaseImage",   "Kernel",        "offset",       "scanWidth",
                                  "scanOpacity", "shadowOpacity", "noiseOpacity", "height",
                                  "shadowFrame", "noiseAdd",      "isTex",        "isDirectxActive"};
constexpr Names kBlurMotion[] = {"mWorldViewProjection", "mWorldViewProjectionLast"};
constexpr Names kDepthBufferVertexConstants[] = {"mWorldViewProjection"};
// The fragment program divides by focusrange, so it must not be zero. With focusdistance 40 and
// focusrange 20, a surface at 50 gets a grey of 0.5, one at 60 or beyond gets 1, and anything
// nearer than 40 gets 0.
constexpr Names kDepthBufferFragmentConstants[] = {"focusdistance", "focusrange", "nearclip", "farclip"};
constexpr Names kFresnelVertexConstants[] = {"mWorldViewProj",
                                             "mTransformTex0Coord",
                                             "mTransformTex1Coord",
                                             "mTransformTex2Coord",
                                             "lightPosition",
                                             "eyePosition",
                                             "directionalLightDir",
                                             "lightAttenuationAndType",
                                             "spotLightThetaPhiCosines",
                                             "fogNearFarDensityDecayMode",
                                             "eta",
                                             "fresnelBias",
                                             "fresnelScale",
                                             "fresnelPower"};
constexpr Names kFresnelFragmentConstants[] = {"fresnelCube",
                                               "tex1",
                                               "tex2",
                                               "lightColor",
                                               "materialDiffuse",
                                               "materialAmbient",
                                               "materialEmissive",
                                               "materialSpecular",
                                               "materialShininess",
                                               "fresnelOpacity"};
// The light and fog names are shared with the Fresnel program but stand three places later, after
// the extra texture matrices. lightPosition is at register 28 here and at 16 there, so a register
// found for one program can't be reused for the other.
constexpr Names kNormalMapVertexConstants[] = {"mWorldViewProj",
                                               "mTransformTex0Coord",
                                               "mTransformTex1Coord",
                                               "mTransformTex2Coord",
                                               "mTransformTex3Coord",
                                               "mTransformTex4Coord",
                                               "mTransformTex5Coord",
                                               "lightPosition",
                                               "eyePosition",
                                               "directionalLightDir",
                                               "lightAttenuationAndType",
                                               "spotLightThetaPhiCosines",
                                               "fogNearFarDensityDecayMode"};
constexpr Names kNormalMapFragmentConstants[] = {"normalMap",
                                                 "tex1",
                                                 "tex2",
                                                 "tex3",
                                                 "tex4",
                                                 "tex5",
                                                 "tex6",
                                                 "tex3BlendFactors",
                                                 "tex4BlendFactors",
                                                 "tex5BlendFactors",
                                                 "lightColor",
                                                 "materialDiffuse",
                                                 "materialAmbient",
                                                 "materialEmissive",
                                                 "materialSpecular",
                                                 "materialShininess",
                                                 "parallaxHeight"};

using P = QLXBuiltinProgram;
using namespace gpuprofile;

// Row n must describe enumerator n, because qlxBuiltinProgram() indexes with the enumerator's
// value and doesn't compare the program field. A new program needs its enumerator and its row at
// the same position. Rows may share a text or a name list, as the flipping vertex programs do, and
// still have different profiles and sizes.
constexpr QLXBuiltinProgramRow kPrograms[] = {
    {P::DepthOfFieldVertex, kCompiledVertexAlt, 204, kVertexSource, kNoConstants, kPassThroughVertex},
    {P::DepthBlurFragment, kCompiledPixelAlt, 948, kPixelSource, kDepthBlur, kDepthBlurFragment},
    {P::BlendTexturesVertex, kCompiledVertex, 324, kVertexSource, kFlipping, kFlippingVertex},
    {P::BlendTexturesFragment, kCompiledPixel, 1876, kPixelSource, kBlend, kBlendFragment},
    {P::BrightPassVertex, kCompiledVertex, 324, kVertexSource, kFlipping, kFlippingVertex},
    {P::BloomCombineVertex, kCompiledVertexAlt, 332, kVertexSource, kFlipping, kFlippingVertex},
    {P::BrightPassFragment, kCompiledPixel, 348, kPixelSource, kBrightPass, kBrightPassFragment},
    {P::BloomCombineFragment, kCompiledPixelAlt, 1436, kPixelSource, kBloomCombine, kBloomCombineFragment},
    {P::AdjustColorVertex, kCompiledVertex, 324, kVertexSource, kFlipping, kFlippingVertex},
    {P::ColorMatrixFragment, kCompiledPixel, 652, kPixelSource, kColorMatrix, kColorMatrixFragment},
    {P::CopyVertex, kCompiledVertex, 324, kVertexSource, kFlipping, kFlippingVertex},
    {P::CopyFragment, kCompiledPixel, 320, kPixelSource, kCopy, kCopyFragment},
    {P::ConvolutionVertex, kCompiledVertex, 324, kVertexSource, kFlipping, kFlippingVertex},
    {P::ConvolutionFragment, kCompiledPixel, 1264, kPixelSource, kConvolution, kConvolutionFragment},
    {P::MotionBlurVertex, kCompiledVertexAlt, 204, kVertexSource, kNoConstants, kPassThroughVertex},
    {P::VelocityBlurFragment, kCompiledPixelAlt, 1016, kPixelSource, kVelocityBlur, kVelocityBlurFragment},
    {P::NightVisionVertex, kCompiledVertex, 148, kVertexSource, kNoConstants, kPassThroughVertex},
    {P::NightVisionFragment, kCompiledPixel, 1840, kPixelSource, kNightVision, kNightVisionFragment},
    {P::BlurMotionEffectVertex, kCompiledVertex, 564, kVertexSource, kBlurMotion, kBlurMotionVertex},
    {P::BlurMotionEffectFragment, kCompiledPixel, 124, kPixelSource, kNoConstants, kColourFragment},
    {P::DepthBufferEffectVertex, kCompiledVertex, 348, kVertexSource, kDepthBufferVertexConstants, kDepthBufferVertex},
    {P::DepthBufferEffectFragment, kCompiledPixel, 480, kPixelSource, kDepthBufferFragmentConstants,
     kDepthBufferFragment},
    {P::FresnelVertex, kCompiledVertex, 3100, kVertexSource, kFresnelVertexConstants, kFresnelVertex},
    {P::FresnelFragment, kCompiledPixel, 1628, kPixelSource, kFresnelFragmentConstants, kFresnelFragment},
    {P::NormalMapVertex, kCompiledVertex, 2832, kVertexSource, kNormalMapVertexConstants, kNormalMapVertex},
    {P::NormalMapFragment, kCompiledPixel, 1976, kPixelSource, kNormalMapFragmentConstants, kNormalMapFragment},
};

// Writes the low byte first whatever the byte order of the machine: 324 is 0x144 and is stored as
// 44 01 00 00 in hexadecimal.
void put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

// The span refers to a constant with static storage, so callers may keep it, and the rows' names
// and texts, for the whole run.
std::span<const QLXBuiltinProgramRow> qlxBuiltinPrograms() { return kPrograms; }

// No range check is made, so the argument must be a declared enumerator; a number cast to the type
// from outside has to be checked first.
const QLXBuiltinProgramRow& qlxBuiltinProgram(QLXBuiltinProgram program) {
  return kPrograms[static_cast<uint32_t>(program)];
}

// A record takes 37 bytes plus the length of its name, so isDirectxActive with 15 letters takes 52
// and a blob with that name alone takes 56 with the tag. The type fields are the same for each
// name, whether its uniform is a sampler, a float or a matrix, so a reader can't learn the real
// type from them.
std::vector<uint8_t> qlxConstantBlob(std::span<const std::string_view> names) {
  std::vector<uint8_t> blob{'B', 'A', 'T', 'C'};
  uint32_t registerIndex = 0;
  for (const std::string_view name : names) {
    blob.push_back(0);  // a stored record, not a description
    // The stored length counts the closing zero, which a string_view doesn't include and which is
    // pushed separately after the letters. "Kernel" is stored with length 7; the two places must
    // change together or a reader loses its place in the records.
    put32(blob, static_cast<uint32_t>(name.size() + 1));
    blob.insert(blob.end(), name.begin(), name.end());
    blob.push_back(0);
    blob.push_back(2);  // register set
    put32(blob, registerIndex);
    put32(blob, 4);                                                    // register count
    blob.push_back(1);                                                 // class
    blob.push_back(3);                                                 // type
    for (const uint32_t field : {4u, 4u, 1u, 0u}) put32(blob, field);  // rows, columns, elements, members
    put32(blob, 0);                                                    // no default value
    // Must match the register count written above, so that the ranges follow each other without
    // overlap: the first name has registers 0 to 3, the second 4 to 7, and the sixteenth name of
    // kBlend starts at 60.
    registerIndex += 4;
  }
  return blob;
}

// Builds the data afresh on each call and keeps no copy here. The result of qlxBuildProgramData is
// returned unchanged, so the caller must check it before using out.
QLXRESULT qlxMakeBuiltinProgram(QLXBuiltinProgram program, Ref<QLXShaderProgramData>* out) {
  const QLXBuiltinProgramRow& row = qlxBuiltinProgram(program);
  // The compiled program is for a render layer that this player does not have: only its size is its own.
  const std::vector<uint8_t> compiled(row.compiledSize);
  // The compiled buffer and the constant blob live only until this function returns, so the built
  // data must not go on pointing into them. The source text is different, as it has static
  // storage.
  return qlxBuildProgramData(row.compiledProfile, compiled, qlxConstantBlob(row.constants), row.sourceProfile,
                             row.source, out);
}

}  // namespace ruvi
