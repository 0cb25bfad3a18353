// The player as a whole, and the application around it.
#pragma once

#include <string>
#include <string_view>

#include "interfaces/module/script_object.h"
#include "interfaces/records.h"

namespace ruvi {

class IZunPathName;
class IZunVtMovie;

// Its properties are all read-only. Indexes count from 1.
class IZunVtPlayer : public IZunMmPropOwner {
 public:
  static constexpr ZunID kId = ZunID("AC401B78-0000-FA7D-0000-0800072C6326");

  // A script's handler or a built-in.
  virtual ZunResult CallHandler(Symbol handler, ValueSpan args, ScriptValue* result) = 0;
  // A method of the first argument, as `value.method()` sends it: no handler of the movie takes it in its place, and
  // kErrHandlerNotFound says that the value has no such method.
  virtual ZunResult SendToValue(Symbol method, ValueSpan args, ScriptValue* result) = 0;
  virtual ScriptValue GetGlobalValue(Symbol name) = 0;
  virtual void SetGlobalValue(Symbol name, const ScriptValue& value) = 0;

  virtual ZunResult GetActiveMovie(Ref<IZunVtMovie>& movie) = 0;
  virtual int32_t GetMovieCount() = 0;
  virtual ZunResult GetNthMovie(int32_t index, Ref<IZunVtMovie>& movie) = 0;
  // On the movie's search path; kErrFileNotFound leaves `path` as it was.
  virtual ZunResult ResolveFileName(std::string_view name, std::string& path) = 0;

  virtual int32_t GetPlixClassCount() = 0;
  virtual ZunResult GetNthPlixClassSymbol(int32_t index, Symbol& symbol) = 0;
  virtual ZunResult GetPlixClassName(Symbol symbol, std::string& name) = 0;
};

enum class AppInfo : int32_t {
  RunMode = 1,
  ApplicationFolder = 4,
  ProductName = 5,
  Version = 6,
  Build = 7,
  Language = 8,
  SystemLanguage = 9,
  DataFolder = 11,
};

class IZunAppInfo : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("ACC7E2B8-000A-B4D0-0000-080007160DC3");

  virtual ZunResult GetInfo(AppInfo item, std::string& text) = 0;
};

class IZunVtVersionInfo : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("0967EA38-C145-11D2-8444-00A024C656E1");

  static constexpr int64_t kVersion = 103;
};

// To the message window, as it stands.
class IZunVtMessageOutput : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("2693C362-689F-11D0-A75E-00059A80E4FD");

  virtual ZunResult WriteText(std::string_view text) = 0;
  virtual ZunResult WriteText2(std::string_view text) = 0;
};

class IZunVtNetAccess : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("B14A0D22-A732-11D3-8C20-00104BED44B0");

  // Succeeds when the current movie may reach the URL.
  virtual ZunResult CheckUrlAccess(std::string_view url) = 0;
};

// Time for the player during long work, and a modal wait for transfers. Each query gives an object with a wait of its
// own.
class IZunVtIdle : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("705CCAC0-A393-11D4-A7A6-00A0C9E73736");

  virtual bool Idle() = 0;
  // False when no transfer is pending. Both may be null.
  virtual bool BeginWait(IZunUnknown* progressClient, IZunPathName* url) = 0;
  // False once the wait is over.
  virtual bool StepWait() = 0;
  virtual ZunResult EndWait(ZunResult result) = 0;
};

class IZunVtCursor : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("B8BCA0D1-7388-11D2-9120-00A0C92E3A0F");

  // Channel 0 is the whole stage; the members may be null.
  virtual ZunResult SetCursor(int32_t channel, int32_t cursor, const MovieMemberRef* bitmap,
                              const MovieMemberRef* mask) = 0;
};

class IZunProgress : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("AC887DDF-0010-5906-0000-080007377A34");

  virtual ZunResult SetProgress(int64_t remaining, int64_t total) = 0;
};

}  // namespace ruvi
