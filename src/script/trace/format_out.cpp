/*
 * Expands a format into one string and passes that to a sink in pieces. formatToSink walks the
 * format; for each % takeDirective parses the directive, argumentText makes the text and
 * appendDirective adds the spaces. The sink is called only after the whole format is expanded, and
 * a false answer from it drops the rest. wholeCharacters places the cuts, both here and in the
 * sink that fills a buffer.
 */
#include "script/trace/format_out.h"

#include <fmt/format.h>

#include <algorithm>

#include "interfaces/script_value.h"
#include "platform/base/log.h"
#include "platform/text/text.h"
#include "script/core/conversions.h"
#include "script/core/vm_context.h"
#include "script/trace/upcalls.h"

namespace ruvi {
namespace {

constexpr size_t kMaxWidth = 1024;
constexpr size_t kMaxCharLength = 4;

struct Directive {
  size_t width = 0;
  bool wide = false;
  char letter = '\0';
};

// NUL stands for the end of the text, so a NUL inside a format ends it as well.
char takeChar(std::string_view& text) {
  if (text.empty()) return '\0';
  const char first = text.front();
  text.remove_prefix(1);
  return first;
}

// "%12ld" gives width 12, wide and 'd'. Capping the width at each digit keeps a long run of digits
// from overflowing it. A format that ends early leaves the letter NUL, which writes no text.
Directive takeDirective(std::string_view& format) {
  Directive directive;
  char c = takeChar(format);
  for (; c >= '0' && c <= '9'; c = takeChar(format))
    directive.width = std::min(kMaxWidth, directive.width * 10 + (c - '0'));
  directive.wide = c == 'l';
  directive.letter = directive.wide ? takeChar(format) : c;
  return directive;
}

std::string integerText(const Directive& directive, int64_t value) {
  if (directive.letter == 'd') return std::to_string(directive.wide ? value : static_cast<int32_t>(value));
  // The unsigned cast makes -1 print as ffffffff, or as sixteen f's when wide.
  return fmt::format("{:x}", directive.wide ? static_cast<uint64_t>(value) : static_cast<uint32_t>(value));
}

std::string argumentText(VmContext& vm, const Directive& directive, const FormatArgument& argument) {
  const char letter = directive.letter;
  if (const auto* integer = std::get_if<int64_t>(&argument.value)) {
    return letter == 'd' || letter == 'x' ? integerText(directive, *integer) : "";
  }
  if (const auto* text = std::get_if<std::string_view>(&argument.value)) {
    if (letter == 's' || letter == 'S') return std::string(text->substr(0, text->find('\0')));
    return letter == 'p' ? std::string(*text) : "";
  }
  // Only the script value is left of the three kinds here, so std::get cannot throw.
  return letter == 'v' ? val_LiteralText(vm, *std::get<const ScriptValue*>(argument.value)) : "";
}

void appendDirective(std::string& output, const Directive& directive, std::string_view text) {
  const bool padded = directive.letter == 'd' || directive.letter == 'x' || directive.letter == 'p';
  output += text;
  // With width 5, %d turns 42 into "42" and three spaces, while %s turns "ab" into "ab" and five.
  output.append(directive.width - (padded ? std::min(directive.width, text.size()) : 0), ' ');
}

// The longest start of `text`, of at most `limit` bytes, that does not end inside a character.
std::string_view wholeCharacters(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  // Looks back over at most three bytes for a character that crosses the limit. If the last byte
  // before it starts a two-byte character, 2 > 1 and the cut moves back by one.
  for (size_t back = 1; back < kMaxCharLength && back <= limit; ++back) {
    if (txt_CharLength(text[limit - back]) > back) return text.substr(0, limit - back);
  }
  return text.substr(0, limit);
}

}  // namespace

bool formatToSink(VmContext& vm, const TextSink& sink, std::string_view format,
                  std::initializer_list<FormatArgument> arguments) {
  std::string output;
  const FormatArgument* next = arguments.begin();
  while (const char c = takeChar(format)) {
    if (c == '%') {
      const Directive directive = takeDirective(format);
      // Each directive uses up an argument while there are any, even if its letter writes nothing.
      appendDirective(output, directive, next == arguments.end() ? "" : argumentText(vm, directive, *next++));
    } else if (c != '\\') {
      output += c == '\n' ? '\r' : c;
    } else if (const char escaped = takeChar(format)) {
      // Other escaped characters stand for themselves, and a lone backslash at the end is dropped.
      output += escaped == 'n' ? '\r' : escaped;
    }
  }
  for (std::string_view rest = output; !rest.empty();) {
    // The limit is far above the length of a character, so no piece is empty and the loop
    // advances. Empty output never calls the sink.
    const std::string_view piece = wholeCharacters(rest, kMaxSinkPiece);
    if (!sink(piece)) return false;
    rest.remove_prefix(piece.size());
  }
  return true;
}

TextSink messageWindowSink(VmContext& vm) {
  return vm.globals.messageWindow ? vm.globals.messageWindow : plr_MessageWindowSink(vm);
}

TextSink zvq_PStringSink(std::string& buffer) {
  // The buffer is held by reference and must outlive the sink.
  return [&buffer](std::string_view text) {
    // The inner min keeps the room from wrapping below zero. With 1020 bytes held, two more of a
    // five-byte ASCII text fit and the answer is false.
    const std::string_view piece = wholeCharacters(text, kMaxSinkPiece - std::min(kMaxSinkPiece, buffer.size()));
    buffer += piece;
    return piece.size() == text.size() && buffer.size() < kMaxSinkPiece;
  };
}

void zvq_DebugAlert(std::string_view message) { logLine("DebugAlert: {}", message); }

}  // namespace ruvi
