// The compiler's vocabulary: the words that begin statements, and the words that may follow `the`.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "interfaces/symbol.h"

namespace ruvi {

struct CompileState;

// Compiles the rest of a statement whose first word has been read.
using StatementRoutine = void (*)(CompileState&);

enum TheWordFlag : uint16_t {
  kTheOfFirst = 0x001,    // `of` or `in` comes before the keyword: `the locH of sprite 3`
  kTheOfAfter = 0x002,    // `of` or `in` follows the keyword: `the last word of s`
  kTheOperand = 0x004,    // an operand follows
  kTheContinues = 0x008,  // `of` and the next row's phrase follow: `menuItem 1 of menu 2`
  kTheSettable = 0x010,   // it can be assigned
  kTheKeyword = 0x020,    // the keyword follows directly: `the long date`
  kTheFunction = 0x040,   // it is a call of the built-in of the same name
  kTheChunk = 0x100,      // a chunk may come before the keyword, which makes the category one higher
  kTheOfCastLib = 0x200,  // `of castLib` may follow
};

// Which kind of thing a numbered property belongs to.
enum class TheCategory : uint8_t {
  Runtime = 0,
  ChunkCount = 1,
  Menu = 2,
  MenuItem = 3,
  Sound = 4,
  Sprite = 6,
  Setting = 7,
  Count = 8,
  Member = 9,
  Field = 11,
  ScriptText = 20,
};

// One phrase that may follow a word after `the`, and the numbered property that it names.
struct TheWordRecord {
  uint16_t flags = 0;
  Symbol keyword = kNoSymbol;
  uint8_t property = 0;
  TheCategory category = TheCategory::Runtime;
};

struct CompilerTables {
  std::unordered_map<Symbol, StatementRoutine> statements;
  std::unordered_map<Symbol, std::vector<TheWordRecord>> theWords;
};

inline void ocmp_AddStatement(CompilerTables& tables, Symbol word, StatementRoutine routine) {
  tables.statements[word] = routine;
}

// Adds a phrase after those that the word has already.
inline void ocmp_AddTheWord(CompilerTables& tables, Symbol word, const TheWordRecord& record) {
  tables.theWords[word].push_back(record);
}

// The language's own words.
void ocmp_DeclareStatementWords(CompilerTables& tables);
void ocmp_RegisterTheWords(CompilerTables& tables);

// The player's: `go to frame 5`, `the locH of sprite 3`.
void ocmp_RegisterCommandSyntax(CompilerTables& tables);
void ocmp_RegisterPropertySyntax(CompilerTables& tables);

// Null, and no rows, for other words.
StatementRoutine findStatement(Symbol word);
std::span<const TheWordRecord> findTheWord(Symbol word);

}  // namespace ruvi
