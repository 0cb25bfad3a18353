// The records that the shell sets up when the engine starts, and from which the player core hangs its own.
#pragma once

#include <vector>

#include "platform/base/result.h"
#include "platform/engine/host_callbacks.h"

namespace ruvi {

struct CoreGlobals;
struct ScriptRuntime;

struct EngineRecord {
  HostCallbacks callbacks;
  CoreGlobals* core = nullptr;
  std::vector<PlayerInstance*> players;  // the stage's first, then those of the movies in windows
  bool noDialogs = false;
  bool fullErrorText = false;  // script errors show their script and line
};

// Bits of `EngineData::flags`.
inline constexpr uint32_t kStartKeepWindowPlace = 0x2;
inline constexpr uint32_t kStartNoMenus = 0x4;
inline constexpr uint32_t kStartKeepCursor = 0x8;
inline constexpr uint32_t kStartInterpreterOption = 0x10;
inline constexpr uint32_t kStartRestricted = 0x20;
inline constexpr uint32_t kStartReportPlayState = 0x80;

struct EngineData {
  bool open = false;
  EngineRecord* engine = nullptr;
  PlayerRecord* player = nullptr;
  ScriptRuntime* runtime = nullptr;
  uint32_t flags = 0;
  bool restricted = false;
  PlayerInstance* mainPlayer = nullptr;
};

inline HostCallbacks& shell_GetHostCallbacks(EngineRecord& engine) { return engine.callbacks; }

inline constexpr std::string_view kProductName = "Vantorix";
inline constexpr std::string_view kProductVersion = "12.1.6";
inline constexpr std::string_view kBuildNumber = "156";

enum class EnvironmentString {
  RunMode = 1,
  ApplicationFolder = 4,
  ProductName = 5,
  Version = 6,
  Build = 7,
  EngineLanguage = 8,
  SystemLanguage = 9,
  DataFolder = 11,
};

ZunResult shell_GetEnvironmentString(const EngineRecord& engine, EnvironmentString which, std::string& text);

enum class RunMode { Other, Author, Plugin, Projector };
RunMode shell_GetRunMode(const EngineRecord& engine);

}  // namespace ruvi
