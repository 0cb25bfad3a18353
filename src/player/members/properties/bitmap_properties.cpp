// The properties of bitmaps, embedded objects and pictures.
#include "movie/media/bitmap_data.h"
#include "player/members/member_lookup.h"
#include "player/members/properties/property_rows.h"
#include "player/members/value_conversions.h"
#include "script/image/image_object.h"

namespace ruvi::member_properties {
namespace {

constexpr ZunResult kErrNoImage = 0x80040bd6;
constexpr int32_t kBestQuality = 100;

// The registration is read before the new picture goes in and written back after, so that
// replacing the picture does not move it. If setPicture fails, nothing is written back.
ZunResult setPictureKeepingRegistration(const Access& a) {
  const MemberPropertyValue registration = a.read(Code::Registration);
  const ZunResult result = setPicture(a);
  if (result == kOk) a.write(Code::Registration, registration);
  return result;
}

ZunResult getImage(const Access& a) {
  if (!a.read(Code::MediaReady).integer) return kErrNoImage;
  return a.answer(img_NewMemberImageValue(plr_MemberRefToScript(a.vm, a.id)));
}

ZunResult setImage(const Access& a) { return img_SetMemberImage(a.vm, a.value, plr_MemberRefToScript(a.vm, a.id)); }

// Reads the row's own code, so it serves both `palette` and `paletteRef`, which differ only in the
// form they give the script.
MovieMemberRef paletteOf(const Access& a) { return plr_MemberRefToScript(a.vm, a.read().member); }

// The script's number becomes a member reference and then a player id, the form that is stored;
// paletteOf goes the other way.
ZunResult setPalette(const Access& a) {
  const auto number = a.integer();
  if (!number) return a.reject(kErrIntegerExpected);
  return a.store({.member = plr_MemberRefToId(a.vm, plr_IntToMemberRef(a.vm, *number))});
}

// A failed conversion is returned as it is, and nothing is stored.
ZunResult setPaletteRef(const Access& a) {
  MovieMemberRef palette;
  const ZunResult result = val_ToPaletteRef(a.vm, a.value, palette);
  return failed(result) ? result : a.store({.member = plr_MemberRefToId(a.vm, palette)});
}

// A stored number that matches no choice reads as #movieSetting, while 253 reads as #jpeg.
ZunResult getCompression(const Access& a) {
  const Choice* choice = a.storedChoice();
  return a.answer(choice ? choice->name : sym::movieSetting);
}

// Only an unknown symbol is refused here as out of range. A value that is no symbol is left to
// setChoice.
ZunResult setCompression(const Access& a) {
  return a.value.isSymbol() && !a.chosen() ? a.reject(kErrOutOfRange) : setChoice(a);
}

// A stored 100 reads as 100, but 101 or more reads as the symbol #void.
ZunResult getQuality(const Access& a) {
  const int32_t quality = a.read().integer;
  return a.answer(quality > kBestQuality ? ScriptValue(sym::void_) : quality);
}

// A value that is no integer counts as 0 in the range check only, and so reaches setInteger, which
// deals with it. -1 and 101 are refused here.
ZunResult setQuality(const Access& a) {
  const int32_t quality = a.integer().value_or(0);
  return quality < 0 || quality > kBestQuality ? a.reject(kErrOutOfRange) : setInteger(a);
}

constexpr Choice kCompressions[] = {{sym::standard, 254}, {sym::jpeg, 253}, {sym::movieSetting, 251}};

// Also used for embedded objects. `useAlpha`, `dither` and `trimWhiteSpace` are bits of one stored
// number, picked by the mask in the row. `trimWhiteSpace` is the inverse of its bit: with
// kBitmapKeepsWhiteSpace set it reads as false.
constexpr Row kBitmapRows[] = {
    {sym::image, Code::Image, &getImage, &setImage},
    {sym::picture, Code::Picture, &getPicture, &setPictureKeepingRegistration},
    {sym::depth, Code::Depth, &getInteger},
    {sym::palette, Code::Palette, [](const Access& a) { return a.answer(plr_MemberRefToInt(paletteOf(a))); },
     &setPalette},
    {sym::paletteRef, Code::Palette, [](const Access& a) { return val_FromPaletteRef(a.vm, paletteOf(a), a.value); },
     &setPaletteRef},
    {sym::useAlpha, Code::AlphaFlags, &getBit, &setBit, kBitmapUsesAlpha},
    {sym::dither, Code::AlphaFlags, &getBit, &setBit, kBitmapDither},
    {sym::trimWhiteSpace, Code::AlphaFlags, &getInvertedBit, &setInvertedBit, kBitmapKeepsWhiteSpace},
    {sym::alphaThreshold, Code::AlphaThreshold, &getInteger, &setInteger},
    {sym::centerRegPoint, Code::CenterRegPoint, &getInteger, &setBoolean},
    {sym::imageCompression, Code::ImageCompression, &getCompression, &setCompression, 0, kCompressions},
    {sym::imageQuality, Code::ImageQuality, &getQuality, &setQuality},
};

// Unlike a bitmap's, this setter does not put the registration back.
constexpr Row kPictureRows[] = {{sym::picture, Code::Picture, &getPicture, &setPicture}};

}  // namespace

const Table kBitmapProperties = kBitmapRows;
const Table kPictureProperties = kPictureRows;

}  // namespace ruvi::member_properties
