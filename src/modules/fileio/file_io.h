// The FileIO script class: an instance opens or creates one file, reads and writes it as text in a chosen character
// set or as bytes, and keeps the status of its last call, which scripts read with `status` and `error`. A failure is
// a status, never a script error, but for the wrong kind of value handed to the byte-array methods.
#pragma once

#include <bitset>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/kit/script_class.h"
#include "modules/common/charset_text.h"
#include "registry/files/file_object.h"

namespace ruvi {

class FileSupportStream;

// The status codes, with the texts of `error`.
enum class FileStatus : int32_t {
  Ok = 0,
  Memory = 1,
  EndOfFile = -1,
  DirectoryFull = -33,
  VolumeFull = -34,
  NoVolume = -35,
  IoError = -36,
  BadName = -37,
  NotOpen = -38,
  TooManyOpen = -42,
  NotFound = -43,
  NoDrive = -56,
  NoDisk = -65,
  NoFolder = -120,
  AlreadyOpen = -121,
  Exists = -122,
  ReadOnly = -123,
  WriteOnly = -124,
  BadCharset = -125,
  ConversionFailed = -126,
  BadParameter = -127,
};

enum class FileIoMode : int32_t { ReadWrite = 0, Read = 1, Write = 2 };

class FileIoScript final : public ScriptClass<FileIoScript> {
 public:
  static constexpr ZunID kClassId = ZunID("AD27ED36-000A-ED0C-0000-0800076E489A");
  using ScriptClass::ScriptClass;
  ZunResult init();
  ~FileIoScript() override;

  ZunResult fileName(ZunMmCallInfo& call);
  ZunResult status(ZunMmCallInfo& call);
  ZunResult error(ZunMmCallInfo& call);
  ZunResult setFilterMask(ZunMmCallInfo& call);
  ZunResult openFile(ZunMmCallInfo& call);
  ZunResult closeFile(ZunMmCallInfo& call);
  ZunResult noDialog(ZunMmCallInfo& call);
  ZunResult createFile(ZunMmCallInfo& call);
  ZunResult setPosition(ZunMmCallInfo& call);
  ZunResult getPosition(ZunMmCallInfo& call);
  ZunResult getLength(ZunMmCallInfo& call);
  ZunResult writeChar(ZunMmCallInfo& call);
  ZunResult writeString(ZunMmCallInfo& call);
  ZunResult writeReturn(ZunMmCallInfo& call);
  ZunResult readChar(ZunMmCallInfo& call);
  ZunResult readLine(ZunMmCallInfo& call);
  ZunResult readFile(ZunMmCallInfo& call);
  ZunResult readWord(ZunMmCallInfo& call);
  ZunResult readToken(ZunMmCallInfo& call);
  ZunResult setNewlineConversion(ZunMmCallInfo& call);
  ZunResult deleteFile(ZunMmCallInfo& call);
  ZunResult version(ZunMmCallInfo& call);
  ZunResult getOSDirectory(ZunMmCallInfo& call);
  ZunResult getCharSet(ZunMmCallInfo& call);
  ZunResult setCharSet(ZunMmCallInfo& call);
  ZunResult readByteArray(ZunMmCallInfo& call);
  ZunResult writeByteArray(ZunMmCallInfo& call);

  static constexpr MessageRow<FileIoScript> kMessages[] = {
      {"new object me -- create a new child instance"},
      {"-- FILEIO --"},
      {"fileName object me -- return fileName string of the open file", &FileIoScript::fileName},
      {"status object me -- return the error code of the last method called", &FileIoScript::status},
      {"error object me, int error -- return the error string of the error", &FileIoScript::error},
      {"setFilterMask object me, string mask -- set the filter mask for dialogs", &FileIoScript::setFilterMask},
      {"openFile object me, string fileName, int mode -- opens named file. valid modes: 0=r/w 1=r 2=w",
       &FileIoScript::openFile},
      {"closeFile object me -- close the file", &FileIoScript::closeFile},
      {"displayOpen object me -- displays an open dialog and returns the selected fileName to ormel",
       &FileIoScript::noDialog},
      {"displaySave object me, string title, string defaultFileName -- displays save dialog and returns selected "
       "fileName to ormel",
       &FileIoScript::noDialog},
      {"createFile object me, string fileName -- creates a new file called fileName", &FileIoScript::createFile},
      {"setPosition object me, int position -- set the file position", &FileIoScript::setPosition},
      {"getPosition object me -- get the file position", &FileIoScript::getPosition},
      {"getLength object me -- get the length of the open file", &FileIoScript::getLength},
      {"writeChar object me, string theChar -- write a single character (by ASCII code) to the file",
       &FileIoScript::writeChar},
      {"writeString object me, string theString -- write a null-terminated string to the file",
       &FileIoScript::writeString},
      {"writeReturn object me, symbol platform -- Inserts #unix, #macintosh or #windows platform line return.",
       &FileIoScript::writeReturn},
      {"readChar object me -- read the next character of the file and return it as an ASCII code value",
       &FileIoScript::readChar},
      {"readLine object me -- read the next line of the file (including the next RETURN) and return as a string",
       &FileIoScript::readLine},
      {"readFile object me -- read from current position to EOF and return as a string", &FileIoScript::readFile},
      {"readWord object me -- read the next word of the file and return it as a string", &FileIoScript::readWord},
      {"readToken object me, string skip, string break -- read the next token and return it as a string",
       &FileIoScript::readToken},
      {"getFinderInfo object me -- get the finder info for the open file (Mac Only)"},
      {"setFinderInfo object me, string attributes -- set the finder info for the open file (Mac Only)"},
      {"setNewlineConversion object me, integer on -- turn on/off automatic conversion of newline characters (Mac "
       "Only)",
       &FileIoScript::setNewlineConversion},
      {"delete object me -- deletes the open file", &FileIoScript::deleteFile},
      {"deleteFile object me -- deletes the open file", &FileIoScript::deleteFile},
      {"+ version plixRef -- display fileIO version and build information in the message window",
       &FileIoScript::version},
      {"* getOSDirectory -- returns the full path to the Mac System Folder or Windows Directory",
       &FileIoScript::getOSDirectory},
      {"getCharSet object me -- returns the current charSet that is being used", &FileIoScript::getCharSet},
      {"setCharSet object me, string charSet -- to set the charSet", &FileIoScript::setCharSet},
      {"readByteArray object me, int intBytes, * -- to read Number of bytes into ByteArray. If an existing ByteArray "
       "passed as input read data shall be appended to that byte array starting intoffset position. ",
       &FileIoScript::readByteArray},
      {"writeByteArray object me, ByteArray byteArray, * -- to write byteArray(or part of it) to file.",
       &FileIoScript::writeByteArray},
  };

 private:
  bool checkOpen(bool forReading, bool forWriting);
  void closeStream();
  // Reads at the position, which moves past what was read.
  ZunResult readAt(MutableByteSpan buffer, size_t& count);
  // Writes at the position and flushes; the status says how it went.
  void writeAt(ByteSpan bytes);
  struct TokenSets {
    std::bitset<256> skip, breaks;
    bool oneBreak = false;  // breaks holds one byte, which no line end turned becomes
  };
  std::string_view readToken(std::string_view skip, std::string_view breaks);  // valid until the next read
  std::string_view readTokenOnce(std::string_view skip, std::string_view breaks);
  std::string_view readTokenAhead(std::string_view skip, std::string_view breaks, const TokenSets& sets);
  std::string_view readTokenByCharacter(std::string_view skip, std::string_view breaks);
  void readRestOfCharacter(std::string& bytes);  // of the character whose first byte it holds
  bool readShiftedCharacter(std::string& bytes, int64_t from);
  // The bytes were read from `from` on: in a set with shift states they are read in the state that the file is in
  // there.
  void answerDecoded(ZunMmCallInfo& call, std::string_view bytes, int64_t from);
  std::string_view shiftStateAt(int64_t at);
  void forgetShifts();
  void relearnOnceWritten();  // the file's mark and states, when any instance has written it since
  // Reads on from the byte it holds, read at `from`, to the end of the UTF-7 character that the bytes there complete,
  // which goes in `text`.
  enum class Utf7Read { Character, NotAllowed, End };
  Utf7Read readUtf7Character(std::string& bytes, int64_t from, std::string& text);
  Utf7State utf7StateAt(int64_t at);
  // A UTF-16 file may begin with a byte-order mark, which says the order of its units and is no text. A set named
  // without an order reads and writes in the order its mark gives, so that text added to a file matches what it
  // holds; reading from the start passes over a mark in the order read. Many editors begin UTF-8 too with a mark
  // (EF BB BF), which reading in UTF-8 passes over in the same way.
  std::optional<CharsetKind> byteOrderMark();
  void learnByteOrder();  // after the file, its set or its first bytes change
  void passByteOrderMark();
  std::string_view textCharSet() const;  // charSet_, or the UTF-16 name of the order that the mark gives
  int64_t fileLength();
  std::string textArgument(const ZunMmCallInfo& call, size_t at);

  Ref<IZunFile2> file_;
  Ref<IZunStream2> stream_;                 // set exactly while a file is open
  FileSupportStream* ownStream_ = nullptr;  // stream_, when it is the module's own, read through in line
  std::string fileName_;
  int32_t openMode_ = -1;
  int64_t position_ = 0;
  bool newlineConversion_ = false;
  FileStatus status_ = FileStatus::Ok;
  std::string filterMask_;
  std::string charSet_ = "utf-8";
  CharsetKind charsetKind_ = CharsetKind::Utf8;  // of charSet_
  CharsetKind readKind_ = CharsetKind::Utf8;     // charsetKind_, in the order that the open file's mark gives
  std::optional<CodePage> asciiTrails_;          // charSet_'s, when its characters may go on with bytes of ASCII
  bool designations_ = false;                    // charSet_ shifts its state by designations, as ISO-2022-JP
  // The file has been looked through for designations up to shiftScanned_; the last of them ends at shiftEscapeEnd_.
  int64_t shiftScanned_ = 0, shiftEscapeEnd_ = 0;
  std::string shiftEscape_;
  uint64_t learntWrites_ = 0;  // the writes to the file before its mark and the states below were learnt
  bool utf7_ = false;  // charSet_ is UTF-7, whose state at a byte is utf7State_ at utf7Scanned_, or found from there
  int64_t utf7Scanned_ = 0;
  Utf7State utf7State_;
  int64_t utf7ReadStart_ = 0;  // and utf7StartState_ where the last token began, which a token read goes back to
  Utf7State utf7StartState_;
  std::vector<char> readAhead_;  // the bytes that readToken read ahead, with the token
  std::string characterToken_;   // the token that readToken read a character at a time
};

}  // namespace ruvi
