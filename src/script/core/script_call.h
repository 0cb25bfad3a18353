// ScriptCall: what a built-in or a method sees of the call made to it. Arguments count from 1; for a method, argument 1
// is the receiver. The typed readers raise the proper error and give 0, so read them all and then test once:
//
//   ScriptValue inflate(Box& box, ScriptCall& call) {
//     const auto dh = call.integer(2), dv = call.integer(3);
//     if (call.failed()) return {};
//     return box.inflated(dh, dv);
//   }
#pragma once

#include <span>
#include <string_view>

#include "script/core/vm_context.h"

namespace ruvi {

class ScriptCall {
 public:
  // The arguments are the top `count` values of the stack. Native code calls through script/interpreter/invoke.h.
  ScriptCall(VmContext& context, Symbol name, int count, bool resultWanted)
      : vm(context), message(name), wantsResult(resultWanted), arguments_(context.stack.top - count), count_(count) {}

  int count() const { return count_; }
  bool has(int position) const { return position >= 1 && position <= count_; }
  std::span<ScriptValue> arguments(int from = 1) const {
    return from > count_ ? std::span<ScriptValue>() : std::span(arguments_ + from - 1, arguments_ + count_);
  }
  const ScriptValue& operator[](int position) const { return has(position) ? arguments_[position - 1] : kVoid; }

  // The first error stands: once the call has failed these raise no more.
  const ScriptValue& value(int position);
  int64_t integer(int position);                    // whatever val_ToInteger takes
  int64_t integerOr(int position, int64_t absent);  // an optional argument
  double number(int position);                      // an integer or a float
  Symbol symbol(int position);                      // a symbol, or a string that names one
  std::string_view text(int position);              // a string
  ValueObject* object(int position);
  template <class T>
  T* objectAs(int position, ScriptError otherwise = ScriptError::WrongType) {
    T* found = value(position).as<T>();
    if (!found) fail(otherwise, (*this)[position]);
    return found;
  }
  bool expectCount(int count);  // raises "two arguments expected" and its like

  bool failed() const { return vm.failed(); }
  ScriptValue fail(ScriptError error, const ScriptValue& offender = {});  // `return call.fail(...)`

  // Ends handleMessage: `return call.answer(value)`.
  bool answer(ScriptValue value = {}) {
    result = std::move(value);
    return true;
  }
  // Ends a method row that does not take the call after all: `return call.decline()`.
  ScriptValue decline() {
    declined = true;
    return {};
  }

  // Changing the call in order to pass it on.
  void replaceArgument(int position, ScriptValue value) { arguments_[position - 1] = std::move(value); }
  void removeArgument(int position);
  bool forward(ValueObject& target, Symbol name);  // whether it was handled; the value is in `result`

  // Makes a handler the continuation of this call: it runs, with these arguments, when the native code has returned.
  void enter(ScriptBlock& script, int handlerIndex, ScriptInstance* receiver = nullptr);
  // Runs such a handler now, if there is one, and puts its value in `result`. The arguments are gone afterwards.
  void complete(bool maySuspend = false);

  VmContext& vm;
  Symbol message;
  const bool wantsResult;
  bool declined = false;
  // The receiver takes the call with its own handlers or no one does: an object that stands for the movie does not
  // pass it on to the movie's handlers, which have heard the event already.
  bool receiverAlone = false;
  int32_t subcode = 0;  // of the built-in's record
  ScriptValue result;

 private:
  void mismatch(int position, ValueTag wanted);

  ScriptValue* const arguments_;
  int count_;
};

}  // namespace ruvi
