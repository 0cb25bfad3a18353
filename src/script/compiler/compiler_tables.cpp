#include "script/compiler/compiler_tables.h"

namespace ruvi {
namespace {

CompilerTables ocmp_InitCompiler() {
  CompilerTables tables;
  ocmp_RegisterTheWords(tables);
  ocmp_RegisterPropertySyntax(tables);
  ocmp_DeclareStatementWords(tables);
  ocmp_RegisterCommandSyntax(tables);
  return tables;
}

const CompilerTables& compilerTables() {
  static const CompilerTables tables = ocmp_InitCompiler();
  return tables;
}

}  // namespace

StatementRoutine findStatement(Symbol word) {
  const auto& statements = compilerTables().statements;
  const auto found = statements.find(word);
  return found == statements.end() ? nullptr : found->second;
}

std::span<const TheWordRecord> findTheWord(Symbol word) {
  const auto& words = compilerTables().theWords;
  const auto found = words.find(word);
  if (found == words.end()) return {};
  return found->second;
}

}  // namespace ruvi
