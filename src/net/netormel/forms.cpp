// From the arguments of a script to queries and request bodies.
#include "interfaces/host/player.h"
#include "interfaces/module/byte_array.h"
#include "net/netormel/net_script.h"

namespace ruvi {

// [body] [server OS] [character set] [content type]. The character set changes nothing.
ZunResult NetOrmelScript::net_ParseFormArgs(ValueSpan args, FormMode mode, FormArgs& form) {
  if (args.empty()) return kOk;
  const ScriptValue& first = args[0];
  const MmValueType type = utils().ValueType(first);
  form.fromList = type == MmValueType::PropList || (type == MmValueType::List && lists().Count(first) == 0);
  const bool hasBody = form.fromList || (mode == FormMode::Post && first.isString());
  if (!hasBody && (mode == FormMode::Post || type == MmValueType::List)) return kErrBadParam;
  args = args.subspan(hasBody);

  if (const auto lineEnd = args.empty() ? std::nullopt : lineEndOf(args[0].text())) {
    form.lineEnd = *lineEnd;
    args = args.subspan(1);
  }
  args = args.first(std::min<size_t>(args.size(), 2));
  if (args.size() == 2 && args[1].isString()) form.contentType = args[1].text();

  if (form.fromList) return encodeList(first, form);
  if (hasBody) form.body = withLineEnds(first.text(), form.lineEnd);
  return hasBody || args.empty() || args.back().isString() ? kOk : kErrStringExpected;
}

ZunResult NetOrmelScript::encodeList(const ScriptValue& list, FormArgs& form) {
  std::string& body = form.body.emplace();
  for (int32_t index = 1, count = lists().Count(list); index <= count; ++index) {
    std::string name;
    std::string text;
    ScriptValue value;
    ZunResult result = readPair(list, index, name, value);
    if (result == kOk) result = net_ValueText(value, text);
    if (result != kOk) return result;
    if (index > 1) body += '&';
    body += net_EncodeText(name, form.lineEnd) + '=' + net_EncodeText(text, form.lineEnd);
  }
  return kOk;
}

ZunResult NetOrmelScript::readPair(const ScriptValue& list, int32_t index, std::string& name, ScriptValue& value) {
  ScriptValue property;
  ZunResult result = lists().GetPropAt(list, index, property);
  if (result == kOk) result = net_ValueText(property, name);
  return result != kOk ? result : lists().GetAt(list, index, value);
}

ZunResult NetOrmelScript::net_ValueText(const ScriptValue& value, std::string& text) {
  if (value.isString()) return utils().ValueToString(value, text);
  Ref<IZunVtPlayer> player;
  ScriptValue converted;
  ZunResult result = callback().acquire(player);
  if (result == kOk) result = player->CallHandler(sym::string, {&value, 1}, &converted);
  return result != kOk ? result : utils().ValueToString(converted, text);
}

std::optional<std::string> NetOrmelScript::net_ByteArrayData(const ScriptValue& value) {
  Ref<IZunByteArray> array;
  if (failed(unwrap(value, array))) return std::nullopt;
  Bytes bytes(array->GetSize());
  array->GetBytes(0, bytes);
  return std::string(asText(bytes));
}

ZunResult NetOrmelScript::textPostBody(ValueSpan args, PostBody& body) {
  if (args.empty()) return kErrArgumentCount + 2;
  FormArgs form;
  if (const ZunResult result = net_ParseFormArgs(args, FormMode::Post, form); failed(result)) return result;
  body = {toBytes(*form.body), form.fromList ? "application/x-www-form-urlencoded" : form.contentType};
  return kOk;
}

ZunResult NetOrmelScript::bytePostBody(ValueSpan args, PostBody& body) {
  if (args.size() != 1) return kErrArgumentCount + 2;
  if (auto bytes = net_ByteArrayData(args[0])) {
    body = multipartBody({{"bytearray", std::move(*bytes), true}});
    return kOk;
  }
  std::vector<FormPart> parts;
  for (int32_t index = 1, count = lists().Count(args[0]); index <= count; ++index) {
    FormPart& part = parts.emplace_back();
    ScriptValue value;
    if (const ZunResult result = readPair(args[0], index, part.name, value); result != kOk) return result;
    if (auto bytes = net_ByteArrayData(value)) {
      part.data = std::move(*bytes);
      part.binary = true;
    } else if (const ZunResult result = net_ValueText(value, part.data); result != kOk) {
      return result;
    }
  }
  if (parts.empty()) return kErrBadParam;
  body = multipartBody(parts);
  return kOk;
}

ZunResult NetOrmelScript::urlEncode(ZunMmCallInfo& call) {
  FormArgs form;
  if (const ZunResult result = net_ParseFormArgs(call.args, FormMode::Post, form); failed(result)) return result;
  call.result = form.fromList ? *form.body : net_EncodeText(form.body.value_or(""), form.lineEnd);
  return kOk;
}

}  // namespace ruvi
