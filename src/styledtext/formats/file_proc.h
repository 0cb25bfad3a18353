// The byte transfer beneath every filter and the native format: a source or sink that moves bytes at a position,
// reports the end of its data and can be moved. Each filter is handed one and never sees where the bytes live.
#pragma once

#include <cstdint>
#include <string>

#include "styledtext/memory/error_codes.h"

namespace ruvi {

// Result codes of the native format, beside the engine's own.
inline constexpr int16_t kSteStopReading = 1023;
inline constexpr int16_t kSteGlobalsDiffer = 1027;
inline constexpr int16_t kSteForeignWriter = 1028;
inline constexpr int16_t kSteBadTextBlock = 1033;

enum class SteFileVerb : int16_t {
  Transfer = 0,        // `length` bytes between `data` and the position; the position advances
  TransferMemRef = 1,  // the same with `data` a std::string, which a reader resizes to `length` first
  EndPosition = 2,     // the end of the data, stored as an int64_t at `data`
  SetPosition = 3,
  EndOfOutput = 4,  // the output ends at the position
  SetFileNumber = 5,
};

// A reader moves bytes from the source into `data`, a writer from `data` into the sink. The answer is 0 or an error
// code; a failed transfer leaves the position where it was.
class SteFileProc {
 public:
  virtual ~SteFileProc() = default;
  virtual int16_t operator()(void* data, SteFileVerb verb, int64_t& position, int64_t& length) = 0;

  // Helpers over the verbs.
  int16_t transfer(void* data, int64_t& position, int64_t length);
  int16_t endPosition(int64_t& end);
  int16_t setPosition(int64_t position);
};

// Reads from a byte string held elsewhere; the end is its size. Asked for its file number (verb 5), it hands out the
// source itself, as a std::string_view at `data`.
class SteMemoryReader final : public SteFileProc {
 public:
  explicit SteMemoryReader(std::string_view source) : source_(source) {}
  int16_t operator()(void* data, SteFileVerb verb, int64_t& position, int64_t& length) override;

 private:
  std::string_view source_;
};

// Writes into a byte string, growing it when a write passes its end; the output end (verb 4) sets its size to the
// position, and answers -108 when it cannot.
class SteMemoryWriter final : public SteFileProc {
 public:
  explicit SteMemoryWriter(std::string& sink) : sink_(sink) {}
  int16_t operator()(void* data, SteFileVerb verb, int64_t& position, int64_t& length) override;

 private:
  std::string& sink_;
};

// Moves no bytes and only advances the position: `ste_NullRead` and `ste_NullWrite`, used to measure.
class SteNullProc final : public SteFileProc {
 public:
  int16_t operator()(void* data, SteFileVerb verb, int64_t& position, int64_t& length) override;
};

// The platform file procedures `ste_FileRead` and `ste_FileWrite`. There is no platform file behind them here: a
// transfer moves nothing and succeeds, and failures of a real transfer map to the format's file errors.
class SteFileNumberProc final : public SteFileProc {
 public:
  explicit SteFileNumberProc(int16_t fileNumber) : fileNumber_(fileNumber) {}
  int16_t operator()(void* data, SteFileVerb verb, int64_t& position, int64_t& length) override;

 private:
  int16_t fileNumber_;
};

// The built-in procedures by the names the format gives them: the null ones move nothing and only advance the
// position; the file ones take the file's number.
inline SteNullProc ste_NullRead() { return {}; }
inline SteNullProc ste_NullWrite() { return {}; }
inline SteFileNumberProc ste_FileRead(int16_t fileNumber) { return SteFileNumberProc(fileNumber); }
inline SteFileNumberProc ste_FileWrite(int16_t fileNumber) { return SteFileNumberProc(fileNumber); }

// The format's file error for a transfer's failure code.
int16_t ste_MapFileError(int code);

}  // namespace ruvi
