/*
 * Translates between member types and the symbols that name them, using one table for both
 * directions. Symbols outside the table can stand for module classes, which have no row here.
 */
#include <algorithm>

#include "movie/member/member_store.h"

namespace ruvi {
namespace {

struct MemberTypeRow {
  MemberType type;
  Symbol symbol;
};

constexpr MemberTypeRow kMemberTypes[] = {
    {MemberType::Bitmap, sym::bitmap},   {MemberType::FilmLoop, sym::filmLoop},
    {MemberType::Field, sym::field},     {MemberType::Palette, sym::palette},
    {MemberType::Picture, sym::picture}, {MemberType::Sound, sym::sound},
    {MemberType::Button, sym::button},   {MemberType::Shape, sym::shape},
    {MemberType::Movie, sym::movie},     {MemberType::DigitalVideo, sym::digitalVideo},
    {MemberType::Script, sym::script},   {MemberType::RichText, sym::richText},
    {MemberType::Ole, sym::ole},         {MemberType::Transition, sym::transition},
};

}  // namespace

// #sound gives MemberType::Sound. A symbol without a row becomes a type with the symbol's own
// number, which mbr_CreateMember later takes for a class key; below kFirstPlixClassKey the result
// is Empty.
MemberType mbr_TypeFromSymbol(Symbol symbol) {
  const auto* row = std::ranges::find(kMemberTypes, symbol, &MemberTypeRow::symbol);
  if (row != std::end(kMemberTypes)) return row->type;
  // The first few symbols would be taken for type numbers.
  return symbolNumber(symbol) >= kFirstPlixClassKey ? static_cast<MemberType>(symbol) : MemberType::Empty;
}

Symbol symbolOfMemberType(MemberType type) {
  const auto* row = std::ranges::find(kMemberTypes, type, &MemberTypeRow::type);
  return row == std::end(kMemberTypes) ? kNoSymbol : row->symbol;
}

}  // namespace ruvi
