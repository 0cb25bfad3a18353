// A compiled script: its handlers, names and literals. It is also the script value that `new` makes instances of.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/core/container.h"

namespace ruvi {

class ScriptInstance;
struct FastCode;
struct ScriptContextSlot;

using NameIndex = int32_t;  // into the name table of the script's castLib; -1 for none

enum ScriptFlags : uint32_t {
  kScriptKeepsSource = 0x1,  // in a stored script: empty or deleted
  kScriptMovie = 0x2,
  kScriptFreeNamesAreGlobal = 0x4,
  kScriptFreeNamesByName = 0x8,
  kScriptFactory = 0x10,
  kScriptOwnsReceiver = 0x20,
  kScriptExpression = 0x40,
  kScriptUnsaved = 0x80,
  kScriptOwnsDependents = 0x100,
  kScriptOneHandler = 0x200,
  kScriptLeadingHandler = 0x400,
  kScriptQuiet = 0x800,  // errors are not reported and end only the failing handler
  kScriptHidesHandlers = 0x1000,
  kScriptJavaScript = 0x4000,
  kScriptModernSyntax = 0x8000,
};

struct HandlerRecord {
  NameIndex name = -1;
  int32_t eventSlot = -1;
  std::vector<uint8_t> code;
  std::vector<NameIndex> arguments;
  std::vector<NameIndex> locals;
  std::vector<NameIndex> globals;
  int32_t sourcePosition = 0;
  int32_t firstLine = 0;
  std::vector<uint8_t> lineTable;
  int32_t maxStackDepth = 0;

  // Made by the interpreter at the first call. The code and the script's literals must not change after that.
  mutable std::shared_ptr<const FastCode> fastCode;
};

// The source line of a byte of the handler's code.
int zvq_LineOfOffset(const HandlerRecord& handler, size_t offset);

enum class LiteralType : int32_t { String = 1, Integer = 4, Float = 9, Data = 11 };

struct LiteralRecord {
  LiteralType type = LiteralType::Integer;  // as stored; files may hold other numbers
  ScriptValue value;                        // what the code pushes; a string of the bytes for Data
  uint8_t terminator = 0;                   // a String's last stored byte: the line end of a `when` text, else 0
};

class ScriptBlock final : public ContainerObject {
 public:
  explicit ScriptBlock(VmContext& vm);  // joins the root list
  ~ScriptBlock() override;

  bool hasFlag(uint32_t flag) const { return (flags & flag) != 0; }
  Symbol nameSymbol(NameIndex index) const;  // kNoSymbol outside the name table
  size_t byteSize() const;
  ScriptInstance& staticInstance(VmContext& vm);  // holds the properties of calls addressed to the script itself

  Symbol ilk(VmContext&) const override { return sym::script; }
  void writeText(VmContext& vm, std::string& out) const override;
  bool handleMessage(ScriptCall& call) override;
  bool handleMessageInScript(ScriptCall& call) override;
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override;
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override;
  StreamOutcome writeToStream(ValueStreamContext& writer) override;
  void visitChildren(const ChildVisitor& visit) const override;
  void releaseChildren() override;

  ScriptContextSlot* slot = nullptr;  // set when the script enters a context
  int32_t number = -1;                // its entry there
  int32_t dependsOn = -1;             // stored value C: the number of the script that owns this one
  int32_t valueD = 0;
  int32_t valueE = 0;
  int32_t valueF = -1;
  uint32_t flags = 0;
  int32_t precedence = 0;  // the member number word, castLib << 16 | member; the lowest wins a movie handler's name
  int64_t ownerWord = 0;   // the player's
  std::optional<std::string> source;
  std::string fileName;  // the file its source came from, when no member holds it; errors name it
  // The member that held it, as errors name it, once its cast has closed while the script was still in use: by a
  // handler that goes on after its movie was left, or by an instance that another movie took over.
  std::string heldBy;

  uint32_t eventMask = 0;
  std::vector<int32_t> eventHandlers;  // by event slot: a handler index or -1
  std::vector<NameIndex> properties;
  std::vector<NameIndex> globals;
  std::vector<HandlerRecord> handlers;
  std::vector<LiteralRecord> literals;

 private:
  friend int zvq_HandlerIndex(const ScriptBlock& script, Symbol name);

  Ref<ScriptInstance> staticInstance_;
  mutable std::unordered_map<Symbol, int> handlerIndexes_;  // made on first use
};

int zvq_HandlerIndex(const ScriptBlock& script, Symbol name);                    // -1 when it has none
const HandlerRecord* zvq_HandlerRecordAt(const ScriptBlock& script, int index);  // null out of range

}  // namespace ruvi
