// The runtime's formatter, which writes trace lines and the output of the debugging built-ins.
//
//   %d %x  a 32-bit integer in decimal or hexadecimal; %ld and %lx take all 64 bits
//   %s %S  a text, up to its first NUL
//   %p     a text
//   %v     the literal form of a script value
//
// A width after the % pads %d, %x and %p on the right; after any other it adds that many spaces. A line feed and \n
// write a carriage return. Formats may come from resources and modules: an argument that is missing, or of the wrong
// kind, writes nothing.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace ruvi {

class ScriptValue;
class VmContext;

// Takes a piece of text of whole characters; returns whether it wants more.
using TextSink = std::function<bool(std::string_view)>;

// The most that a sink is given at once.
inline constexpr size_t kMaxSinkPiece = 1022;

struct FormatArgument {
  template <std::integral Integer>
  FormatArgument(Integer integer) : value(static_cast<int64_t>(integer)) {}
  FormatArgument(const char* text) : value(std::string_view(text ? text : "")) {}
  FormatArgument(std::string_view text) : value(text) {}
  FormatArgument(const std::string& text) : value(std::string_view(text)) {}
  FormatArgument(const ScriptValue& scriptValue) : value(&scriptValue) {}

  std::variant<int64_t, std::string_view, const ScriptValue*> value;
};

// False when the sink has stopped the output.
bool formatToSink(VmContext& vm, const TextSink& sink, std::string_view format,
                  std::initializer_list<FormatArgument> arguments);

template <typename... Arguments>
bool zvq_FormatOut(VmContext& vm, const TextSink& sink, std::string_view format, const Arguments&... arguments) {
  return formatToSink(vm, sink, format, {FormatArgument(arguments)...});
}

TextSink messageWindowSink(VmContext& vm);

// Writes to the message window; without a context, nothing.
template <typename... Arguments>
void zvq_TraceOut(VmContext* vm, std::string_view format, const Arguments&... arguments) {
  if (vm) zvq_FormatOut(*vm, messageWindowSink(*vm), format, arguments...);
}

// A sink that appends to `buffer` until it holds kMaxSinkPiece bytes.
TextSink zvq_PStringSink(std::string& buffer);

void zvq_DebugAlert(std::string_view message);

}  // namespace ruvi
