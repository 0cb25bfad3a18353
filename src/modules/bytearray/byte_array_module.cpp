// The ByteArray module: the global function byteArray, and the ByteArray member type whose media is one array.
#include "interfaces/kit/script_class.h"
#include "modules/bytearray/byte_array.h"
#include "modules/common/module_results.h"
#include "modules/modules.h"

namespace ruvi {
namespace {

// Gives scripts a global function that makes byte arrays, and registers the array class as a
// member type under the symbol ByteArray. The function creates an array through the callback by
// class id, fills it as its arguments ask and hands it back wrapped as a script value. The module
// row at the end ties the class table to the registration function.
constexpr uint32_t kByteArrayAssetCaps = kAssetMayBeLinked;

class CByteArrayScriptPlix final : public ScriptClass<CByteArrayScriptPlix> {
 public:
  static constexpr ZunID kClassId = ZunID("DE2A525C-343C-4A46-9570-85056C666C80");
  using ScriptClass::ScriptClass;

  // byteArray(), byteArray(size), byteArray(size, fill) or byteArray(text).
  ZunResult byteArray(ZunMmCallInfo& call) {
    // Here args[0] is already the script's first argument, unlike in the array's own methods,
    // where it stands for the array.
    const ValueSpan args = call.args;
    if (args.size() > 2) return kErrArguments;
    Ref<IZunByteArray> array;
    if (const ZunResult result = callback().CreateInstance(kByteArrayClassId, array); failed(result)) return result;
    // With no arguments none of the branches below runs, and the array is returned just as it was
    // created.
    ZunResult result = kOk;
    if (args.size() == 2) {
      if (!args[0].isInteger() || !args[1].isInteger() || args[0].integer() < 0) return kErrBadParam;
      // The fill keeps its low eight bits, so 256 fills with 0 and -1 with 255.
      result = array->SetSize(sizeOf(args[0].integer()), static_cast<uint8_t>(args[1].integer()));
    } else if (args.size() == 1 && args[0].isInteger()) {
      if (args[0].integer() < 0) return kErrBadParam;
      result = array->SetSize(sizeOf(args[0].integer()), 0);
    } else if (args.size() == 1 && args[0].isString()) {
      // The text's bytes are stored as they are, without a length prefix or a conversion to
      // another character set.
      result = array->SetBytes(asBytes(args[0].text()));
    } else if (args.size() == 1) {
      return kErrBadParam;
    }
    if (failed(result)) return result;
    return wrap(*query<IZunMmXValue>(array), call.result);
  }

  static constexpr MessageRow<CByteArrayScriptPlix> kMessages[] = {
      {"* byteArray * -- creates new ByteArray", &CByteArrayScriptPlix::byteArray},
  };

 private:
  // Sizes beyond what an array holds fail as they reserve.
  static size_t sizeOf(int64_t number) {
    // Clamping to one past the limit keeps an oversized number oversized. A plain cast could lose
    // high bits where size_t has 32 bits, turning 4294967297 into a size of 1.
    return static_cast<uint64_t>(number) > CByteArray::kMaxSize ? CByteArray::kMaxSize + 1
                                                                : static_cast<size_t>(number);
  }
};

ZunResult registerByteArrays(RegCache& cache, IZunCallback&) {
  registerScript<CByteArrayScriptPlix>(cache, scriptBanner("byteArray"), Safety::SafeWhenRestricted);
  registerMemberType(cache, kByteArrayClassId,
                     {.symbol = "ByteArray",
                      .displayName = "Byte Array",
                      .caps = kByteArrayAssetCaps,
                      .safety = Safety::SafeWhenRestricted});
  return kOk;
}

constexpr ClassRow kClasses[] = {classRow<CByteArrayScriptPlix>(), classRow<CByteArray>()};

}  // namespace

const ModuleRow kByteArrayModule = {"ByteArray", kClasses, &registerByteArrays};

}  // namespace ruvi
