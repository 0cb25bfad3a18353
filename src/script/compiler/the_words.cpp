// The words that may follow `the`, and the phrases that may follow them.
#include "script/compiler/compiler_tables.h"

namespace ruvi {
namespace {

// The registration loops unpack this by position, so the word must stay first and the number
// second. The number is stored as it stands in the record and means something only together with
// that record's category and second word.
struct NumberedWord {
  Symbol word;
  uint8_t property;
};

// ---- The language

constexpr NumberedWord kRuntimeProperties[] = {
    {sym::floatPrecision, 0}, {sym::mouseDownScript, 1}, {sym::mouseUpScript, 2},
    {sym::keyDownScript, 3},  {sym::keyUpScript, 4},     {sym::timeoutScript, 5},
};

// These words become the second word of records filed under `last`, not entries of their own.
// Their numbers, 12 to 15, differ from the 1 to 4 that the chunk counts in kNumberPhrases use for
// the plural words.
constexpr NumberedWord kLastChunks[] = {{sym::char_, 12}, {sym::word, 13}, {sym::item, 14}, {sym::line, 15}};

// One row makes two records, because the same word can stand before `time` and before `date` and
// needs a different number for each.
struct ClockForm {
  Symbol word;
  uint8_t time;
  uint8_t date;
};

// The three spellings from `abbreviated` to `abbr` carry the same pair of numbers, so they give
// the same result. For example, `abbr` before `date` is registered with 10, just as `abbreviated`
// is.
constexpr ClockForm kClockForms[] = {
    {sym::short_, 6, 9}, {sym::abbreviated, 7, 10}, {sym::abbrev, 7, 10}, {sym::abbr, 7, 10}, {sym::long_, 8, 11},
};

// A word needs nothing here but its name: it is registered with kTheFunction and no second word,
// number or category. A word that takes an `of` phrase or can be assigned belongs in one of the
// numbered tables instead.
constexpr Symbol kLanguageFunctions[] = {
    sym::ticks,   sym::memorysize, sym::freeBlock, sym::freeBytes,  sym::maxinteger, sym::systemDate, sym::date,
    sym::time,    sym::result,     sym::clickLoc,  sym::paramCount, sym::pi,         sym::space,      sym::void_,
    sym::abs,     sym::length,     sym::string,    sym::symbol,     sym::numToChar,  sym::sqrt,       sym::integerp,
    sym::stringp, sym::charToNum,  sym::objectp,   sym::floatp,     sym::factory,    sym::integer,    sym::value,
    sym::float_,  sym::picturep,   sym::random,    sym::param,
};

// ---- The player

constexpr Symbol kPlayerFunctions[] = {
    sym::commandDown,
    sym::optionDown,
    sym::stillDown,
    sym::shiftDown,
    sym::controlDown,
    sym::mouseUp,
    sym::mouseDown,
    sym::rightMouseUp,
    sym::rightMouseDown,
    sym::clickOn,
    sym::frame,
    sym::key,
    sym::stageLeft,
    sym::stageRight,
    sym::stageTop,
    sym::stageBottom,
    sym::machineType,
    sym::mouseH,
    sym::mouseV,
    sym::selection,
    sym::movie,
    sym::pathname,
    sym::labelList,
    sym::markerlist,
    sym::pauseState,
    sym::mouseLine,
    sym::mouseItem,
    sym::mouseWord,
    sym::mouseChar,
    sym::mouseCast,
    sym::mouseMember,
    sym::colorQD,
    sym::doubleClick,
    sym::keyCode,
    sym::lastClick,
    sym::lastKey,
    sym::lastRoll,
    sym::lastEvent,
    sym::multisound,
    sym::marker,
    sym::label,
    sym::rollover,
    sym::soundBusy,
    sym::xFactoryList,
    sym::quickTimePresent,
    sym::movieFileSize,
    sym::movieFileFreeSize,
    sym::videoForWindowsPresent,
};

// The numbers have gaps and are written out, so rows may be reordered but not renumbered by
// position. `editableText` and `editable` share 31 and are therefore one property under two names.
// A word may also occur in another table with another number: `foreColor` is 7 here and 17 among
// the text properties, and the word after `of` decides between them.
constexpr NumberedWord kSpriteProperties[] = {
    {sym::type, 1},          {sym::backColor, 2},  {sym::bottom, 3},
    {sym::castNum, 4},       {sym::constraint, 5}, {sym::cursor, 6},
    {sym::foreColor, 7},     {sym::height, 8},     {sym::immediate, 9},
    {sym::ink, 10},          {sym::left, 11},      {sym::lineSize, 12},
    {sym::locH, 13},         {sym::locV, 14},      {sym::pattern, 17},
    {sym::puppet, 18},       {sym::right, 19},     {sym::stretch, 22},
    {sym::top, 23},          {sym::trails, 24},    {sym::width, 27},
    {sym::blend, 28},        {sym::scriptNum, 29}, {sym::moveableSprite, 30},
    {sym::editableText, 31}, {sym::editable, 31},  {sym::scoreColor, 32},
    {sym::loc, 33},          {sym::rect, 34},      {sym::memberNum, 35},
    {sym::castLibNum, 36},   {sym::member, 37},    {sym::scriptInstanceList, 38},
    {sym::tweened, 41},
};

// These stand alone, without an object after `of`, and all of them are registered as settable. The
// numbers count within TheCategory::Setting only, so they may repeat those of sprite properties.
constexpr NumberedWord kSettings[] = {
    {sym::beepOn, 1},         {sym::buttonStyle, 2},   {sym::centerStage, 3},       {sym::checkBoxAccess, 4},
    {sym::checkBoxType, 5},   {sym::colorDepth, 6},    {sym::exitLock, 8},          {sym::fixStageSize, 9},
    {sym::timeoutLapsed, 19}, {sym::selEnd, 23},       {sym::selStart, 24},         {sym::soundEnabled, 25},
    {sym::soundLevel, 26},    {sym::stageColor, 27},   {sym::switchColorDepth, 29}, {sym::timeoutKeydown, 30},
    {sym::timeoutLength, 31}, {sym::timeoutMouse, 32}, {sym::timeoutPlay, 33},      {sym::timer, 34},
    {sym::netPresent, 37},    {sym::safePlayer, 38},   {sym::soundKeepDevice, 39},  {sym::soundMixMedia, 40},
};

// The two flags steer addTextProperty: ofChunk adds kTheChunk to every record made for the word,
// and ofScript adds one more record, for `script`.
struct TextProperty {
  Symbol word;
  uint8_t property;
  bool ofChunk;
  bool ofScript;
};

// Old and new names of one property come in pairs with the same number and the same flags, as
// `textSize` and `fontSize` do with 7. If one of a pair is changed, the other must follow, or the
// two names will behave differently.
constexpr TextProperty kTextProperties[] = {
    {sym::textStyle, 3, true, true},   {sym::fontStyle, 3, true, true},   {sym::textFont, 4, true, true},
    {sym::font, 4, true, true},        {sym::textHeight, 5, true, false}, {sym::lineHeight, 5, true, false},
    {sym::textAlign, 6, false, false}, {sym::alignment, 6, false, false}, {sym::textSize, 7, true, true},
    {sym::fontSize, 7, true, true},    {sym::foreColor, 17, true, true},
};

// `name` is 1 here and also 1 for menu items and menus. The category keeps these apart, not the
// number.
constexpr NumberedWord kFieldProperties[] = {{sym::name, 1}, {sym::text, 2}, {sym::hilite, 9}};
constexpr NumberedWord kMenuItemProperties[] = {
    {sym::name, 1}, {sym::checkMark, 2}, {sym::enabled, 3}, {sym::script, 4}};

// The flag sets build on each other: a member phrase is an object phrase that may also name a cast
// library. The count of chunks leaves out kTheSettable, so unlike the other two it does not mark
// its phrase as assignable.
constexpr uint16_t kOfObject = kTheOfFirst | kTheOperand | kTheSettable;
constexpr uint16_t kOfMember = kOfObject | kTheOfCastLib;
constexpr uint16_t kCountOfChunks = kTheOfFirst | kTheOfAfter | kTheOperand;

// `the number of ...`
constexpr TheWordRecord kNumberPhrases[] = {
    {kCountOfChunks, sym::chars, 1, TheCategory::ChunkCount},
    {kCountOfChunks, sym::words, 2, TheCategory::ChunkCount},
    {kCountOfChunks, sym::items, 3, TheCategory::ChunkCount},
    {kCountOfChunks, sym::lines, 4, TheCategory::ChunkCount},
    {kTheOfFirst | kTheOfCastLib, sym::castMembers, 2, TheCategory::Count},
    {kTheOfFirst | kTheOfCastLib, sym::members, 2, TheCategory::Count},
    {kTheOfFirst | kTheOperand | kTheOfCastLib, sym::member, 10, TheCategory::Member},
    {kTheOfFirst | kTheOperand | kTheOfCastLib, sym::cast, 10, TheCategory::Member},
    {kTheOfFirst, sym::castLibs, 4, TheCategory::Count},
    {kTheOfFirst, sym::plixs, 5, TheCategory::Count},
    {kTheOfFirst, sym::menus, 3, TheCategory::Count},
    {kTheOfFirst | kTheContinues, sym::menuItems, 2, TheCategory::Menu},
    {kTheOperand, sym::menu, 2, TheCategory::Menu},
};

// Files one text property under each kind of object that has it. `textFont` gets four records, all
// with number 4, while `textAlign` gets three with number 6, as it has no script form. `member`
// and `cast` lead to the same category and so are interchangeable.
void addTextProperty(CompilerTables& tables, const TextProperty& text) {
  const uint16_t flags = text.ofChunk ? kOfMember | kTheChunk : kOfMember;
  ocmp_AddTheWord(tables, text.word, {flags, sym::member, text.property, TheCategory::Member});
  ocmp_AddTheWord(tables, text.word, {flags, sym::cast, text.property, TheCategory::Member});
  if (text.ofScript) ocmp_AddTheWord(tables, text.word, {flags, sym::script, text.property, TheCategory::ScriptText});
  ocmp_AddTheWord(tables, text.word, {flags, sym::field, text.property, TheCategory::Field});
}

}  // namespace

// Registers the words of the language itself; ocmp_RegisterPropertySyntax adds those of the
// player. Both may add several records for one word, so a word's records must differ in their
// second word or their flags to be told apart.
void ocmp_RegisterTheWords(CompilerTables& tables) {
  for (const Symbol word : kLanguageFunctions) ocmp_AddTheWord(tables, word, {kTheFunction});
  for (const auto& [word, property] : kRuntimeProperties) {
    // kNoSymbol fills the place of the second word, since the property number comes after it in
    // the record. The category keeps its default.
    ocmp_AddTheWord(tables, word, {kTheSettable, kNoSymbol, property});
  }
  // All four records share the word `last`, and the chunk word that follows selects the number:
  // `last` with `item` gives 14.
  for (const auto& [chunk, property] : kLastChunks) {
    ocmp_AddTheWord(tables, sym::last, {kTheKeyword | kTheOfAfter | kTheOperand, chunk, property});
  }
  for (const ClockForm& form : kClockForms) {
    ocmp_AddTheWord(tables, form.word, {kTheKeyword, sym::time, form.time});
    ocmp_AddTheWord(tables, form.word, {kTheKeyword, sym::date, form.date});
  }
}

void ocmp_RegisterPropertySyntax(CompilerTables& tables) {
  for (const Symbol word : kPlayerFunctions) ocmp_AddTheWord(tables, word, {kTheFunction});
  // The second word `sprite` keeps these records apart from those that the text properties add
  // later for the same word. `foreColor` ends up with five records: one for sprites and four from
  // addTextProperty.
  for (const auto& [word, property] : kSpriteProperties) {
    ocmp_AddTheWord(tables, word, {kOfObject, sym::sprite, property, TheCategory::Sprite});
  }
  for (const auto& [word, property] : kSettings) {
    ocmp_AddTheWord(tables, word, {kTheSettable, kNoSymbol, property, TheCategory::Setting});
  }
  for (const TextProperty& text : kTextProperties) addTextProperty(tables, text);
  for (const auto& [word, property] : kFieldProperties) {
    // kOfMember rather than kOfObject, so that a field, like a member, may be followed by its cast
    // library.
    ocmp_AddTheWord(tables, word, {kOfMember, sym::field, property, TheCategory::Field});
  }
  for (const auto& [word, property] : kMenuItemProperties) {
    // Each menu item property takes two records with the same number and category. The `menuItem`
    // one has kTheContinues, and the `menu` one lacks kTheOfFirst. Both must be kept in step.
    ocmp_AddTheWord(tables, word, {kOfObject | kTheContinues, sym::menuItem, property, TheCategory::MenuItem});
    ocmp_AddTheWord(tables, word, {kTheOperand | kTheSettable, sym::menu, property, TheCategory::MenuItem});
  }
  // These rows are complete records already, and the second word selects among them. A number is
  // unique only within its category: 2 is words as a ChunkCount, members as a Count and menu items
  // as a Menu.
  for (const TheWordRecord& phrase : kNumberPhrases) ocmp_AddTheWord(tables, sym::number, phrase);
  // This is the menu's own name. It shares `name`, `menu` and 1 with a record added in the loop
  // above, but differs from it by kTheOfFirst and by the category Menu.
  ocmp_AddTheWord(tables, sym::name, {kOfObject, sym::menu, 1, TheCategory::Menu});
  ocmp_AddTheWord(tables, sym::volume, {kOfObject, sym::sound, 1, TheCategory::Sound});
  // Uses number 1 of the category Count, which kNumberPhrases leaves free, as its own counts run
  // from 2 to 5.
  ocmp_AddTheWord(tables, sym::perFrameHook, {kTheSettable, kNoSymbol, 1, TheCategory::Count});
}

}  // namespace ruvi
