/*
 * Checks a call's arguments against the kinds its caller lists, the count first and then each kind
 * from the left, stopping at the first mismatch.
 */
#include "text/member/arg_check.h"

namespace ruvi {

namespace {

constexpr size_t kLargestCountedArity = 4;
constexpr ZunResult kErrManyArguments = kErrArgumentCount + 5;

ZunResult kindError(MmValueType kind) {
  switch (kind) {
    case MmValueType::Integer: return kErrIntegerExpected;
    case MmValueType::Symbol: return kErrSymbolExpected;
    case MmValueType::String: return kErrStringExpected;
    case MmValueType::Float: return kErrFloatExpected;
    case MmValueType::List:
    case MmValueType::PropList: return kErrOutOfRange;
    case MmValueType::Point: return kErrPointExpected;
    case MmValueType::Rect: return kErrRectExpected;
    default: return kErrBadParam;
  }
}

bool numeric(MmValueType kind) { return kind == MmValueType::Integer || kind == MmValueType::Float; }

}  // namespace

ZunResult tmb_CheckArgs(IZunMmUtils& utils, ValueSpan args, std::initializer_list<MmValueType> expected,
                        ScriptValue* refused) {
  if (args.size() != expected.size()) {
    // The code tells the expected count, not the given one: three arguments where two are expected
    // answer kErrArgumentCount + 2.
    return expected.size() <= kLargestCountedArity ? kErrArgumentCount + static_cast<ZunResult>(expected.size())
                                                   : kErrManyArguments;
  }
  size_t index = 0;
  for (const MmValueType kind : expected) {
    const MmValueType actual = utils.ValueType(args[index++]);
    // Nothing is converted here, so a float that passes for an integer reaches the caller still a
    // float.
    if (kind == kAnyValueKind || actual == kind || (numeric(kind) && numeric(actual))) continue;
    // The index has already moved on, hence the step back; a wrong count or a full match leaves
    // `refused` untouched.
    if (refused) *refused = args[index - 1];
    return kindError(kind);
  }
  return kOk;
}

}  // namespace ruvi
