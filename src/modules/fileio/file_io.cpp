#include "modules/fileio/file_io.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>

#include "interfaces/host/player.h"
#include "interfaces/module/byte_array.h"
#include "modules/common/charset_text.h"
#include "modules/fileio/support_file.h"
#include "modules/fileio/support_stream.h"
#include "modules/modules.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr size_t kMaxNameBytes = 1024;
constexpr size_t kMaxCharsetName = 49;
constexpr size_t kMaxFilterMask = 16;
constexpr size_t kMaxTokenSet = 256;
constexpr int64_t kByteOrderMarkSize = 2;  // in UTF-16
constexpr std::array<uint8_t, 3> kUtf8Mark = {0xEF, 0xBB, 0xBF};
constexpr int64_t kStreamSettings = 32;
constexpr std::string_view kVersionText = "FileIO for Vantorix 12.1.6.r156 (Jun 15 2015)";

struct StatusText {
  FileStatus status;
  std::string_view text;
};

constexpr StatusText kStatusTexts[] = {
    {FileStatus::Ok, "OK"},
    {FileStatus::Memory, "Memory allocation failure"},
    {FileStatus::DirectoryFull, "File directory full"},
    {FileStatus::VolumeFull, "Volume full"},
    {FileStatus::NoVolume, "Volume not found"},
    {FileStatus::IoError, "I/O Error"},
    {FileStatus::BadName, "Bad file name"},
    {FileStatus::NotOpen, "File not open"},
    {FileStatus::TooManyOpen, "Too many files open"},
    {FileStatus::NotFound, "File not found"},
    {FileStatus::NoDrive, "No such drive"},
    {FileStatus::NoDisk, "No disk in drive"},
    {FileStatus::NoFolder, "Directory not found"},
    {FileStatus::AlreadyOpen, "Instance has an open file"},
    {FileStatus::Exists, "File already exists"},
    {FileStatus::ReadOnly, "File is opened read-only"},
    {FileStatus::WriteOnly, "File is opened write-only"},
    {FileStatus::BadCharset, "Invalid Character Set"},
    {FileStatus::ConversionFailed, "character set conversion failed"},
    {FileStatus::BadParameter, "Invalid parameter"},
};

constexpr std::pair<FileIoMode, StreamMode> kStreamModes[] = {
    {FileIoMode::ReadWrite, StreamMode::ReadWrite},
    {FileIoMode::Read, StreamMode::Read},
    {FileIoMode::Write, StreamMode::Write},
};

constexpr char kCr = '\r', kLf = '\n';

MutableByteSpan asMutableBytes(std::string& text) { return {reinterpret_cast<uint8_t*>(text.data()), text.size()}; }

}  // namespace

ZunResult FileIoScript::init() {
  if (const ZunResult result = ModuleServices::init(); failed(result)) return result;
  if (succeeded(callback().CreateInstance(kSupportFileClassId, file_))) return kOk;
  if (const auto player = query<IZunVtPlayer>(callback())) {
    const ScriptValue text[] = {
        "The FileSupport Plix is required by the FileIO Plix. Please place it in your Plixs folder and restart "
        "Vantorix."};
    player->CallHandler(symbolFor("alert"), text, nullptr);
  }
  return kErrNoClass;
}

FileIoScript::~FileIoScript() { closeStream(); }

void FileIoScript::closeStream() {
  if (!stream_) return;
  stream_->Flush();
  stream_->Close();
  stream_ = nullptr;
  ownStream_ = nullptr;
  forgetShifts();
}

std::string FileIoScript::textArgument(const ZunMmCallInfo& call, size_t at) {
  std::string text;
  if (call.args.size() > at) utils().ValueToString(call.args[at], text);
  return text;
}

bool FileIoScript::checkOpen(bool forReading, bool forWriting) {
  if (!stream_) return status_ = FileStatus::NotOpen, false;
  if (forReading && openMode_ == static_cast<int32_t>(FileIoMode::Write)) return status_ = FileStatus::WriteOnly, false;
  if (forWriting && openMode_ == static_cast<int32_t>(FileIoMode::Read)) return status_ = FileStatus::ReadOnly, false;
  return true;
}

ZunResult FileIoScript::readAt(MutableByteSpan buffer, size_t& count) {
  count = 0;
  if (const ZunResult result = stream_->SetPos(position_); failed(result)) return result;
  const ZunResult result = stream_->Read(buffer, &count);
  position_ += static_cast<int64_t>(count);
  return result;
}

void FileIoScript::writeAt(ByteSpan bytes) {
  forgetShifts();
  const bool overMark = position_ < kByteOrderMarkSize;
  const bool moved = succeeded(stream_->SetPos(position_));
  bool written = moved && succeeded(stream_->Write(bytes, nullptr));
  // A write that fails partway has still written what it could: the position follows it, so that the next write
  // goes after those bytes and not over them. One that could not reach the position has written nothing, and the
  // stream is still where the last read or write left it.
  int64_t reached = 0;
  if (written) {
    position_ += static_cast<int64_t>(bytes.size());
  } else if (moved && succeeded(stream_->GetPos(reached))) {
    position_ = std::max(position_, reached);
  }
  written = succeeded(stream_->Flush()) && written;
  status_ = written ? FileStatus::Ok : FileStatus::IoError;
  if (overMark) learnByteOrder();
}

std::optional<CharsetKind> FileIoScript::byteOrderMark() {
  std::array<uint8_t, kUtf8Mark.size()> mark{};
  // The module's own stream is looked into without a read, which would refill its window before the length is
  // asked and so leave a reader blind to the file cut short underneath.
  size_t count = 0;
  if (ownStream_) {
    count = ownStream_->peek(0, mark);
  } else {
    const int64_t at = position_;
    position_ = 0;
    const bool read = succeeded(readAt(mark, count));
    position_ = at;
    if (!read) return std::nullopt;
  }
  if (count == kUtf8Mark.size() && mark == kUtf8Mark) return CharsetKind::Utf8;
  if (count < kByteOrderMarkSize) return std::nullopt;
  if (mark[0] == 0xFF && mark[1] == 0xFE) return CharsetKind::Utf16Little;
  if (mark[0] == 0xFE && mark[1] == 0xFF) return CharsetKind::Utf16Big;
  return std::nullopt;
}

void FileIoScript::learnByteOrder() {
  readKind_ = charsetKind_;
  if (!stream_ || !isUtf16(charsetKind_) || !takesOrderFromMark(charSet_)) return;
  const std::optional<CharsetKind> marked = byteOrderMark();
  if (marked && isUtf16(*marked)) readKind_ = *marked;
}

void FileIoScript::passByteOrderMark() {
  relearnOnceWritten();
  if (position_ != 0 || (readKind_ != CharsetKind::Utf8 && !isUtf16(readKind_))) return;
  if (byteOrderMark() != readKind_) return;
  position_ = readKind_ == CharsetKind::Utf8 ? static_cast<int64_t>(kUtf8Mark.size()) : kByteOrderMarkSize;
}

inline int64_t FileIoScript::fileLength() {
  int64_t end = 0;
  return succeeded(ownStream_ ? ownStream_->GetEnd(end) : stream_->GetEnd(end)) ? end : -1;
}

std::string_view FileIoScript::textCharSet() const {
  if (readKind_ == CharsetKind::Utf16Big) return "utf-16be";
  if (readKind_ == CharsetKind::Utf16Little) return "utf-16le";
  return charSet_;
}

// The designation in force at a byte is the last before it. The file is looked through once, from the start, as reads
// go on; only a read before the last designation found looks through it again.
std::string_view FileIoScript::shiftStateAt(int64_t at) {
  relearnOnceWritten();
  if (at < shiftEscapeEnd_) forgetShifts();
  if (at <= shiftScanned_) return shiftEscape_;
  constexpr size_t kBlock = 64 * 1024;
  const int64_t kept = position_;
  int64_t streamAt = 0;
  stream_->GetPos(streamAt);
  // A designation that the last look cut in two begins in its last bytes.
  int64_t from = std::max(shiftEscapeEnd_, shiftScanned_ - static_cast<int64_t>(kDesignationSize - 1));
  std::string block;
  while (from < at) {
    block.assign(static_cast<size_t>(std::min<int64_t>(kBlock, at - from)), '\0');
    position_ = from;
    size_t count = 0;
    if (failed(readAt(asMutableBytes(block), count)) || count == 0) break;
    block.resize(count);
    for (size_t i = block.find('\x1B'); i != std::string::npos; i = block.find('\x1B', i + 1)) {
      const Designation* designation = designationAt(std::string_view(block).substr(i));
      if (!designation || i + kDesignationSize > count) continue;
      shiftEscape_ = designation->escape;
      shiftEscapeEnd_ = from + static_cast<int64_t>(i + kDesignationSize);
    }
    shiftScanned_ = from + static_cast<int64_t>(count);
    if (count < kDesignationSize) break;
    from = shiftScanned_ < at ? shiftScanned_ - static_cast<int64_t>(kDesignationSize - 1) : shiftScanned_;
  }
  shiftScanned_ = std::max(shiftScanned_, at);
  position_ = kept;
  stream_->SetPos(streamAt);
  return shiftEscape_;
}

void FileIoScript::forgetShifts() {
  shiftScanned_ = shiftEscapeEnd_ = 0;
  shiftEscape_.clear();
  utf7Scanned_ = utf7ReadStart_ = 0;
  utf7State_ = utf7StartState_ = {};
}

// Another instance writing the same file changes the bytes that the mark and the states were found from, as this
// one's own writes do.
void FileIoScript::relearnOnceWritten() {
  if (!ownStream_ || ownStream_->writeCount() == learntWrites_) return;
  learntWrites_ = ownStream_->writeCount();
  learnByteOrder();
  forgetShifts();
}

// As for designations, the file is looked through once, forward, as reads go on, each leaving the state where it
// stopped; only a read before that point looks again from the start.
Utf7State FileIoScript::utf7StateAt(int64_t at) {
  relearnOnceWritten();
  if (at < utf7Scanned_) {
    const bool sinceStart = at >= utf7ReadStart_;
    utf7Scanned_ = sinceStart ? utf7ReadStart_ : 0;
    utf7State_ = sinceStart ? utf7StartState_ : Utf7State{};
  }
  constexpr size_t kBlock = 64 * 1024;
  const int64_t kept = position_;
  int64_t streamAt = 0;
  stream_->GetPos(streamAt);
  std::string block, text;
  for (position_ = utf7Scanned_; position_ < at;) {
    block.assign(static_cast<size_t>(std::min<int64_t>(kBlock, at - position_)), '\0');
    size_t count = 0;
    if (failed(readAt(asMutableBytes(block), count)) || count == 0) break;
    for (size_t i = 0; i < count; ++i) stepUtf7(utf7State_, static_cast<uint8_t>(block[i]), text);
    text.clear();
    utf7Scanned_ = position_;
  }
  position_ = kept;
  stream_->SetPos(streamAt);
  return utf7State_;
}

FileIoScript::Utf7Read FileIoScript::readUtf7Character(std::string& bytes, int64_t from, std::string& text) {
  Utf7State state = utf7StateAt(from);
  Utf7Read read = Utf7Read::Character;
  for (size_t at = 0; text.empty(); ++at) {
    if (!stepUtf7(state, static_cast<uint8_t>(bytes[at]), text)) {
      read = Utf7Read::NotAllowed;
      break;
    }
    if (!text.empty()) break;
    std::string next(1, '\0');
    size_t count = 0;
    if (failed(readAt(asMutableBytes(next), count)) || count == 0) {
      // The file may end after the zero bits that close a run, but not inside a character.
      read = state.cutsCharacter() ? Utf7Read::NotAllowed : Utf7Read::End;
      break;
    }
    bytes += next;
  }
  utf7Scanned_ = position_;
  utf7State_ = state;
  return read;
}

void FileIoScript::answerDecoded(ZunMmCallInfo& call, std::string_view bytes, int64_t from) {
  if (utf7_) {
    const std::string kept(bytes);  // looking for the state may move what the bytes lie in
    Utf7State state = utf7StateAt(from);
    std::optional<std::string> text = decodeUtf7(state, kept);
    if (text && from + static_cast<int64_t>(kept.size()) >= fileLength() && state.cutsCharacter()) text.reset();
    if (text) call.result = ScriptValue(*text);
    status_ = text ? FileStatus::Ok : FileStatus::ConversionFailed;
    return;
  }
  std::string shifted;
  if (designations_) {  // the bytes go first, since looking through the file may move what they lie in
    shifted = bytes;
    shifted.insert(0, shiftStateAt(from));
    bytes = shifted;
  }
  // A zero byte reads as the character 0, as a script's text holds it, so that a file holding one reads whole.
  if (readKind_ == CharsetKind::Utf8) {  // nothing to convert; a byte that is no UTF-8 reads as U+FFFD
    call.result = ScriptValue(txt_RepairUtf8(bytes));
    status_ = FileStatus::Ok;
    return;
  }
  const std::optional<std::string> text = decodeWholeText(textCharSet(), bytes);
  if (!text) {
    status_ = FileStatus::ConversionFailed;
    return;
  }
  call.result = ScriptValue(*text);
  status_ = FileStatus::Ok;
}

ZunResult FileIoScript::fileName(ZunMmCallInfo& call) {
  call.result = ScriptValue(fileName_);
  return kOk;
}

ZunResult FileIoScript::status(ZunMmCallInfo& call) {
  call.result = ScriptValue(static_cast<int32_t>(status_));
  return kOk;
}

ZunResult FileIoScript::error(ZunMmCallInfo& call) {
  int64_t code = 0;
  std::string_view text = "Unknown error";
  if (call.args.size() > 1 && succeeded(utils().ValueToInteger(call.args[1], code))) {
    for (const StatusText& row : kStatusTexts) {
      if (static_cast<int64_t>(row.status) == code) text = row.text;
    }
  }
  call.result = ScriptValue(text);
  return kOk;
}

ZunResult FileIoScript::setFilterMask(ZunMmCallInfo& call) {
  filterMask_ = textArgument(call, 1).substr(0, kMaxFilterMask);  // kept for dialogs, which this player has none of
  return kOk;
}

ZunResult FileIoScript::openFile(ZunMmCallInfo& call) {
  if (stream_) return status_ = FileStatus::AlreadyOpen, kOk;
  const std::string name = textArgument(call, 1);
  // A name too long to keep is refused, never cut to another file's name.
  if (name.empty() || name.size() > kMaxNameBytes) return status_ = FileStatus::BadName, kOk;
  std::string path = name;
  if (const auto player = query<IZunVtPlayer>(callback())) player->ResolveFileName(name, path);
  file_->SetPathFromString(path);
  if (!file_->IsReadable()) return status_ = FileStatus::NotFound, kOk;
  fileName_ = name;
  int64_t mode = -1;
  if (call.args.size() > 2) utils().ValueToInteger(call.args[2], mode);
  const auto row = std::ranges::find_if(kStreamModes, [&](const auto& r) { return int64_t(r.first) == mode; });
  Ref<IZunStream2> stream;
  if (row == std::end(kStreamModes) || failed(file_->NewStream(kStreamSettings, stream)) ||
      failed(stream->Open(row->second, StreamSettings::Random))) {
    fileName_.clear();
    return status_ = FileStatus::IoError, kOk;
  }
  stream_ = std::move(stream);
  ownStream_ = dynamic_cast<FileSupportStream*>(stream_.get());
  openMode_ = static_cast<int32_t>(mode);
  position_ = 0;
  learnByteOrder();
  status_ = FileStatus::Ok;
  return kOk;
}

ZunResult FileIoScript::closeFile(ZunMmCallInfo&) {
  if (!checkOpen(false, false)) return kOk;
  closeStream();
  status_ = FileStatus::Ok;
  position_ = 0;
  openMode_ = -1;
  fileName_.clear();
  return kOk;
}

ZunResult FileIoScript::noDialog(ZunMmCallInfo&) {
  status_ = FileStatus::Ok;
  return kOk;
}

ZunResult FileIoScript::createFile(ZunMmCallInfo& call) {
  if (stream_) return status_ = FileStatus::AlreadyOpen, kOk;
  const std::string name = textArgument(call, 1);
  if (name.empty() || name.size() > kMaxNameBytes) return status_ = FileStatus::BadName, kOk;
  file_->SetPathFromString(name);
  // Whatever is already there, a folder or a file that cannot be read, is a file that exists rather than a failure
  // to write one.
  if (file_->Exists()) return status_ = FileStatus::Exists, kOk;
  if (failed(file_->Create())) return status_ = FileStatus::IoError, kOk;
  fileName_ = name;
  if (const auto player = query<IZunVtPlayer>(callback())) player->ResolveFileName(name, fileName_);
  status_ = FileStatus::Ok;
  return kOk;
}

ZunResult FileIoScript::setPosition(ZunMmCallInfo& call) {
  int64_t position = 0;
  // A value that is no number, such as a string, says no position: it is refused rather than taken as 0.
  if (call.args.size() > 1 && failed(utils().ValueToInteger(call.args[1], position))) {
    return status_ = FileStatus::BadParameter, kOk;
  }
  position_ = position;
  status_ = FileStatus::Ok;
  return kOk;
}

ZunResult FileIoScript::getPosition(ZunMmCallInfo& call) {
  call.result = ScriptValue(position_);
  status_ = FileStatus::Ok;
  return kOk;
}

ZunResult FileIoScript::getLength(ZunMmCallInfo& call) {
  if (!checkOpen(false, false)) return kOk;
  const int64_t length = fileLength();
  if (length < 0) return status_ = FileStatus::IoError, kOk;
  call.result = ScriptValue(length);
  status_ = FileStatus::Ok;
  return kOk;
}

// The whole first character, however many bytes it takes.
ZunResult FileIoScript::writeChar(ZunMmCallInfo& call) {
  if (!checkOpen(false, true)) return kOk;
  const std::string text = textArgument(call, 1);
  if (text.empty()) return kOk;
  const std::optional<std::string> encoded = encodeText(textCharSet(), text.substr(0, txt_NextChar(text, 0)));
  if (!encoded) return status_ = FileStatus::ConversionFailed, kOk;
  writeAt(asBytes(*encoded));
  return kOk;
}

ZunResult FileIoScript::writeString(ZunMmCallInfo& call) {
  if (!checkOpen(false, true)) return kOk;
  const std::optional<std::string> encoded = encodeText(textCharSet(), textArgument(call, 1));
  if (!encoded) return status_ = FileStatus::ConversionFailed, kOk;
  writeAt(asBytes(*encoded));
  return kOk;
}

ZunResult FileIoScript::writeReturn(ZunMmCallInfo& call) {
  if (!checkOpen(false, true)) return kOk;
  Symbol platform = kNoSymbol;
  if (call.args.size() > 1 && call.args[1].isSymbol()) platform = call.args[1].symbol();
  std::string lineEnd = platform == symbolFor("unix") ? "\n" : platform == symbolFor("windows") ? "\r\n" : "\r";
  if (isUtf16(readKind_)) lineEnd = *encodeText(textCharSet(), lineEnd);
  writeAt(asBytes(lineEnd));
  return kOk;
}

ZunResult FileIoScript::readChar(ZunMmCallInfo& call) {
  if (!checkOpen(true, false)) return kOk;
  passByteOrderMark();
  if (position_ >= fileLength()) {
    call.result = ScriptValue("");
    return status_ = FileStatus::EndOfFile, kOk;
  }
  const int64_t from = position_;
  std::string bytes(1, '\0');
  size_t count = 0;
  if (failed(readAt(asMutableBytes(bytes), count))) return status_ = FileStatus::IoError, kOk;
  if (utf7_) {
    std::string text;
    switch (readUtf7Character(bytes, from, text)) {
      case Utf7Read::End: return call.result = ScriptValue(""), status_ = FileStatus::EndOfFile, kOk;
      case Utf7Read::NotAllowed: return status_ = FileStatus::ConversionFailed, kOk;
      case Utf7Read::Character: break;
    }
    if (newlineConversion_ && text == "\n") text = "\r";
    call.result = ScriptValue(text);
    return status_ = FileStatus::Ok, kOk;
  }
  if (designations_) {
    // Designations only set the state of the character after them: the file may end with one.
    if (!readShiftedCharacter(bytes, from)) return call.result = ScriptValue(""), status_ = FileStatus::EndOfFile, kOk;
    if (newlineConversion_ && bytes.back() == kLf) bytes.back() = kCr;
  } else {
    if (newlineConversion_ && bytes[0] == kLf) bytes[0] = kCr;
    readRestOfCharacter(bytes);
  }
  answerDecoded(call, bytes, from);
  return kOk;
}

// Reads the rest of the character whose first byte, read at `from`, it holds, with the designations that stand before
// it: one byte or two, as the last designation says. Only graphic bytes make pairs; a line end or a blank is a byte of
// its own in any state. False when the file ends after designations.
bool FileIoScript::readShiftedCharacter(std::string& bytes, int64_t from) {
  constexpr uint8_t kEscape = 0x1B, kFirstGraphic = 0x21, kDelete = 0x7F;
  bool doubleByte = false;
  if (const Designation* designation = designationAt(shiftStateAt(from))) doubleByte = designation->doubleByte;
  const auto more = [&](size_t wanted) {
    std::string tail(wanted, '\0');
    size_t count = 0;
    readAt(asMutableBytes(tail), count);
    bytes += tail.substr(0, count);
    return count;
  };
  for (size_t at = 0;; at = bytes.size() - 1) {
    const auto first = static_cast<uint8_t>(bytes[at]);
    if (first == kEscape) {
      more(kDesignationSize - 1);
      if (const Designation* designation = designationAt(std::string_view(bytes).substr(at))) {
        doubleByte = designation->doubleByte;
        if (more(1) == 0) return false;
        continue;
      }
      // An escape of nothing that the set knows is a byte of its own.
      position_ -= static_cast<int64_t>(bytes.size() - at - 1);
      bytes.resize(at + 1);
      return true;
    }
    if (doubleByte && first >= kFirstGraphic && first != kDelete) more(1);
    return true;
  }
}

// Its UTF-8 length, a whole UTF-16 unit or pair, or as many bytes as another set needs.
void FileIoScript::readRestOfCharacter(std::string& bytes) {
  const auto more = [&](size_t wanted) {
    std::string tail(wanted, '\0');
    size_t count = 0;
    readAt(asMutableBytes(tail), count);
    bytes += tail.substr(0, count);
  };
  const CharsetKind kind = readKind_;
  if (kind == CharsetKind::Utf8) {
    more(txt_CharLength(bytes[0]) - 1);
    // A byte that starts no character, as in text of another set, is one character of its own, and the bytes read
    // after it are read again as the next.
    if (bytes.size() > 1 && !txt_DecodeScalar(bytes)) {
      position_ -= static_cast<int64_t>(bytes.size() - 1);
      bytes.resize(1);
    }
  } else if (isUtf16(kind)) {
    // The high byte of each unit: a high surrogate goes on with a low one.
    const auto highByte = [&](size_t unit) -> uint8_t {
      const size_t at = 2 * unit + (kind == CharsetKind::Utf16Big ? 0 : 1);
      return at < bytes.size() ? static_cast<uint8_t>(bytes[at]) : 0;
    };
    constexpr uint8_t kFirstHigh = 0xD8, kFirstLow = 0xDC, kLastLow = 0xDF;
    more(1);
    if (highByte(0) >= kFirstHigh && highByte(0) < kFirstLow) {
      more(2);
      // A high surrogate that no low one follows is a unit of its own, and the unit after it is read again as the next.
      if (bytes.size() > 2 && (highByte(1) < kFirstLow || highByte(1) > kLastLow)) {
        position_ -= static_cast<int64_t>(bytes.size() - 2);
        bytes.resize(2);
      }
    }
  } else if (kind == CharsetKind::Other) {
    constexpr size_t kLongestCharacter = 4;  // of GB18030
    while (bytes.size() < kLongestCharacter && !decodeText(charSet_, bytes) && position_ < fileLength()) more(1);
    // A byte that starts no character of the set reads alone, and the bytes read after it are read again as the next.
    if (bytes.size() > 1 && !decodeText(charSet_, bytes)) {
      position_ -= static_cast<int64_t>(bytes.size() - 1);
      bytes.resize(1);
    }
  }
}

// Reads units until one in `breaks`, after passing over those in `skip`. Units are two bytes in UTF-16, where only
// an ASCII unit can be among the sets. The file is read ahead in blocks, and the position left just past the units
// taken, as if each had been read alone: a last unit cut short by the end of the file counts as read. The blocks
// start small, since most tokens are short, and grow for a long one, which stays whole in the block: the token
// answered lies there, until the next read.
std::string_view FileIoScript::readToken(std::string_view skip, std::string_view breaks) {
  if (utf7_) {  // a token read goes on past its end, to the break that it gives back
    utf7StartState_ = utf7StateAt(position_);
    utf7ReadStart_ = position_;
  }
  std::string_view token = readTokenOnce(skip, breaks);
  // A designation is no character: one that stands before a character of the skip set does not start the token, which
  // the skip goes on to find after it.
  const auto onlyDesignations = [](std::string_view bytes) {
    for (; !bytes.empty(); bytes.remove_prefix(kDesignationSize)) {
      if (!designationAt(bytes)) return false;
    }
    return true;
  };
  // So is the "-" that closes a run of UTF-7.
  const auto noCharacters = [&](std::string_view bytes) {
    if (designations_) return onlyDesignations(bytes);
    Utf7State state = utf7StateAt(position_ - static_cast<int64_t>(bytes.size()));
    const std::optional<std::string> text = decodeUtf7(state, bytes);
    return text && text->empty();
  };
  while ((designations_ || utf7_) && !skip.empty() && !token.empty() && noCharacters(token) &&
         position_ < fileLength()) {
    token = readTokenOnce(skip, breaks);
  }
  return token;
}

std::string_view FileIoScript::readTokenOnce(std::string_view skip, std::string_view breaks) {
  passByteOrderMark();
  // In a set whose characters may go on with bytes of ASCII, such a byte of the sets (a digit, a letter, "\\" or
  // "|", but no blank or line end) may lie inside a character, and so is compared with whole characters too.
  constexpr uint8_t kLowestAsciiTrail = 0x30;  // the digits that a four-byte character of GB18030 holds
  // In ISO-2022-JP every graphic byte may be one of a pair, and in UTF-7 a byte of base64 inside a run.
  constexpr uint8_t kLowestPaired = 0x21;
  const uint8_t lowestWhole = designations_ || utf7_                                        ? kLowestPaired
                              : readKind_ == CharsetKind::Other && asciiTrails_.has_value() ? kLowestAsciiTrail
                                                                                            : 0x80;
  const auto wholeOnly = [&](char c) { return static_cast<uint8_t>(c) >= lowestWhole; };
  if (std::ranges::any_of(skip, wholeOnly) || std::ranges::any_of(breaks, wholeOnly)) {
    return readTokenByCharacter(skip, breaks);
  }
  const size_t unitSize = isUtf16(readKind_) ? 2 : 1;
  TokenSets sets;
  // A line's one break, looked for a block at a time, where no line end is turned into another.
  sets.oneBreak = unitSize == 1 && !newlineConversion_ && !breaks.empty() &&
                  (breaks.size() == 1 || breaks.find_first_not_of(breaks.front()) == std::string_view::npos);
  // A line, the commonest read, needs no sets while it ends in the bytes held.
  bool setsFilled = false;
  const auto fillSets = [&] {
    for (const char c : skip) sets.skip.set(static_cast<uint8_t>(c));
    for (const char c : breaks) sets.breaks.set(static_cast<uint8_t>(c));
    setsFilled = true;
  };
  if (!skip.empty() || !sets.oneBreak) fillSets();

  // Most tokens end within the bytes that the stream holds already, and are taken from there as they stand. One that
  // runs past them, or whose line ends are turned, is read from the same place the long way.
  const ByteSpan held =
      ownStream_ && unitSize == 1 && !newlineConversion_ ? ownStream_->bytesAt(position_) : ByteSpan();
  if (!held.empty()) {
    size_t at = 0;
    if (!skip.empty()) {
      while (at < held.size() && sets.skip[held[at]]) ++at;
    }
    size_t stop = at;  // the break
    if (sets.oneBreak) {
      const void* found = std::memchr(held.data() + at, breaks.front(), held.size() - at);
      stop = found ? static_cast<size_t>(static_cast<const uint8_t*>(found) - held.data()) : held.size();
    } else {
      while (stop < held.size() && !sets.breaks[held[stop]]) ++stop;
    }
    if (stop < held.size()) {
      const size_t end = skip.empty() ? stop + 1 : stop;  // a token after a skip leaves its break to the next read
      position_ += static_cast<int64_t>(end);
      stream_->SetPos(position_);  // where a read would have left it, which the length it knows is measured by
      return {reinterpret_cast<const char*>(held.data()) + at, end - at};
    }
  }
  if (!setsFilled) fillSets();
  return readTokenAhead(skip, breaks, sets);
}

std::string_view FileIoScript::readTokenAhead(std::string_view skip, std::string_view breaks, const TokenSets& sets) {
  constexpr size_t kFirstReadAhead = 128, kLongestReadAhead = 64 * 1024;
  constexpr size_t kNone = std::string::npos;
  size_t readAhead = kFirstReadAhead;
  const CharsetKind kind = readKind_;
  const size_t unitSize = isUtf16(kind) ? 2 : 1;
  const size_t lowByte = kind == CharsetKind::Utf16Big ? 1 : 0;
  const std::bitset<256>&inSkip = sets.skip, &inBreaks = sets.breaks;
  const bool oneBreak = sets.oneBreak;

  // The block holds the file from blockStart on, `filled` bytes of it; it keeps its room from one read to the next.
  std::vector<char>& block = readAhead_;
  if (block.size() > 2 * kLongestReadAhead) std::vector<char>().swap(block);  // the room of a long token goes
  int64_t blockStart = position_;
  size_t filled = 0, used = 0;    // the bytes of the block read, and those taken of them
  size_t start = kNone, end = 0;  // the token's bytes in the block, once it has begun
  bool atEnd = false;
  const auto finish = [&] {
    position_ = blockStart + static_cast<int64_t>(used);
    return start == kNone ? std::string_view() : std::string_view(block.data() + start, end - start);
  };
  // The next unit's offset in block, or kNone at the end of the file. The block keeps the token so far.
  const auto next = [&]() -> size_t {
    if (filled - used < unitSize) {
      if (!atEnd) {
        const size_t passed = start == kNone ? used : start;
        if (passed > 0) std::memmove(block.data(), block.data() + passed, filled - passed);
        blockStart += static_cast<int64_t>(passed);
        filled -= passed;
        used -= passed;
        if (start != kNone) start -= passed, end -= passed;
        if (block.size() < filled + readAhead) block.resize(filled + readAhead);
        position_ = blockStart + static_cast<int64_t>(filled);
        size_t count = 0;
        if (failed(readAt({reinterpret_cast<uint8_t*>(block.data()) + filled, readAhead}, count))) count = 0;
        atEnd = count < readAhead;
        filled += count;
        readAhead = std::min(2 * readAhead, kLongestReadAhead);
      }
      if (filled - used < unitSize) {
        used = filled;
        return kNone;
      }
    }
    used += unitSize;
    return used - unitSize;
  };
  // A unit as one character of the sets: itself in one byte, an ASCII unit in two, and 0x80 for any other.
  const auto current = [&](size_t at) {
    if (unitSize == 1) return static_cast<uint8_t>(block[at]);
    const auto low = static_cast<uint8_t>(block[at + lowByte]), high = static_cast<uint8_t>(block[at + 1 - lowByte]);
    return high == 0 && low < 0x80 ? low : uint8_t{0x80};
  };

  // A line end turned is passed over as the CR it reads as, so that a token that the last read left at its break
  // passes over it, and still as the LF it is.
  const auto skipped = [&](size_t at) {
    const uint8_t c = current(at);
    return inSkip[c] || (newlineConversion_ && c == kLf && inSkip[kCr]);
  };
  size_t at = next();
  if (at == kNone) return finish();
  while (skipped(at)) {
    if ((at = next()) == kNone) return finish();
  }
  start = end = at;
  bool endedOnBreak = false;
  for (;;) {
    if (unitSize == 1) {
      // The rest of the block up to and with a break, at once.
      if (oneBreak) {
        const void* found = std::memchr(block.data() + at, breaks.front(), filled - at);
        endedOnBreak = found != nullptr;
        end = endedOnBreak ? static_cast<size_t>(static_cast<const char*>(found) - block.data()) + 1 : filled;
      } else {
        for (end = at; end < filled;) {
          auto c = static_cast<uint8_t>(block[end]);
          if (newlineConversion_ && c == kLf) block[end] = static_cast<char>(c = kCr);
          ++end;
          if (inBreaks[c]) {
            endedOnBreak = true;
            break;
          }
        }
      }
      used = end;
      if (endedOnBreak || (at = next()) == kNone) break;
      continue;
    }
    uint8_t c = current(at);
    if (newlineConversion_ && c == kLf) {
      c = kCr;
      block[at + lowByte] = kCr;
    }
    end = at + unitSize;
    if (inBreaks[c]) {
      endedOnBreak = true;
      break;
    }
    if ((at = next()) == kNone) break;
  }
  if (!skip.empty() && endedOnBreak) {
    end -= unitSize;
    used -= unitSize;
  }
  return finish();
}

// A set that holds a character beyond ASCII is compared with whole characters of the file, each as the file's set
// decodes it: a byte of such a character may also be a byte of another, or the file's set may write it otherwise. So
// is one whose byte of ASCII the file's set may also use inside a character.
// These sets are seldom used, so the file is read a character at a time.
std::string_view FileIoScript::readTokenByCharacter(std::string_view skip, std::string_view breaks) {
  constexpr char32_t kNoCharacter = 0xFFFFFFFF;
  const auto charactersOf = [](std::string_view text) {
    std::u32string characters;
    for (size_t at = 0; at < text.size(); at += txt_CharLength(text[at])) {
      if (const auto scalar = txt_DecodeScalar(text.substr(at))) characters += *scalar;
    }
    return characters;
  };
  const std::u32string skipping = charactersOf(skip), breaking = charactersOf(breaks);
  const auto among = [](const std::u32string& set, char32_t c) { return set.find(c) != std::u32string::npos; };
  const auto decodedScalar = [&](const std::string& bytes) {
    const std::optional<std::string> text =
        readKind_ == CharsetKind::Utf8 ? std::optional(bytes) : decodeText(textCharSet(), bytes);
    return text ? txt_DecodeScalar(*text).value_or(kNoCharacter) : kNoCharacter;
  };
  const std::optional<CodePage> trails = readKind_ == CharsetKind::Other ? asciiTrails_ : std::nullopt;
  const bool beyondAscii = std::ranges::any_of(skipping, [](char32_t c) { return c >= 0x80; }) ||
                           std::ranges::any_of(breaking, [](char32_t c) { return c >= 0x80; });
  std::string& token = characterToken_;
  token.clear();
  size_t last = 0;  // the bytes of the character taken last
  bool started = false, endedOnBreak = false;
  for (const int64_t length = fileLength(); position_ < length;) {
    std::string bytes(1, '\0');
    size_t count = 0;
    if (failed(readAt(asMutableBytes(bytes), count)) || count == 0) break;
    const auto first = static_cast<uint8_t>(bytes[0]);
    char32_t c = kNoCharacter;
    if (utf7_) {
      std::string text;
      const Utf7Read read = readUtf7Character(bytes, position_ - 1, text);
      if (read == Utf7Read::End) {
        if (started) token += bytes;
        break;
      }
      if (read == Utf7Read::Character) c = txt_DecodeScalar(text).value_or(kNoCharacter);
    } else if (designations_) {
      const int64_t from = position_ - 1;
      if (!readShiftedCharacter(bytes, from)) {
        if (started) token += bytes;
        break;
      }
      c = decodedScalar(std::string(shiftStateAt(from)) + bytes);
    } else if (first < 0x80 && (readKind_ == CharsetKind::Utf8 || trails)) {
      c = first;  // a character of its own, that needs no conversion
    } else if (trails) {
      // Its length is told by its lead byte, and only a set beyond ASCII needs it converted to be compared.
      std::string second(1, '\0');
      readAt(asMutableBytes(second), count);
      const size_t length = asciiTrailCharacterLength(*trails, first, count ? static_cast<uint8_t>(second[0]) : 0);
      position_ -= static_cast<int64_t>(count);
      if (length > 1) {
        std::string rest(length - 1, '\0');
        readAt(asMutableBytes(rest), count);
        bytes += rest.substr(0, count);
      }
      if (beyondAscii) c = decodedScalar(bytes);
    } else {
      readRestOfCharacter(bytes);
      c = decodedScalar(bytes);
    }
    const char32_t unturned = c;
    if (newlineConversion_ && c == kLf) {
      c = kCr;
      std::ranges::replace(bytes, kLf, kCr);
    }
    if (!started && (among(skipping, c) || among(skipping, unturned))) continue;
    started = true;
    token += bytes;
    last = bytes.size();
    if (among(breaking, c)) {
      endedOnBreak = true;
      break;
    }
  }
  if (!skip.empty() && endedOnBreak) {
    token.resize(token.size() - last);
    position_ -= static_cast<int64_t>(last);
    stream_->SetPos(position_);  // where a read would have left it
  }
  return token;
}

ZunResult FileIoScript::readLine(ZunMmCallInfo& call) {
  if (!checkOpen(true, false)) return kOk;
  if (position_ < 0) return status_ = FileStatus::IoError, kOk;  // the stream cannot be moved there
  passByteOrderMark();
  // Most lines lie whole in the bytes that the stream holds, before the length it knows: one is taken from there, and
  // needs neither the length asked nor the read set up. The rest go the long way, which gives them the same answer.
  if (ownStream_ && readKind_ == CharsetKind::Utf8 && !newlineConversion_) {
    if (const std::optional<ByteSpan> line = ownStream_->heldThrough(position_, kCr)) {
      position_ += static_cast<int64_t>(line->size());
      call.result = ScriptValue(txt_RepairUtf8({reinterpret_cast<const char*>(line->data()), line->size()}));
      status_ = FileStatus::Ok;
      return kOk;
    }
  }
  if (position_ >= fileLength()) return call.result = ScriptValue(""), kOk;
  const std::string_view line = readToken("", "\r");
  answerDecoded(call, line, position_ - static_cast<int64_t>(line.size()));
  return kOk;
}

ZunResult FileIoScript::readWord(ZunMmCallInfo& call) {
  if (!checkOpen(true, false)) return kOk;
  if (position_ < 0) return status_ = FileStatus::IoError, kOk;
  if (position_ >= fileLength()) return call.result = ScriptValue(""), kOk;
  const std::string_view word = readToken(" \t\r\n", " \t\r");
  answerDecoded(call, word, position_ - static_cast<int64_t>(word.size()));
  return kOk;
}

ZunResult FileIoScript::readToken(ZunMmCallInfo& call) {
  if (!checkOpen(true, false)) return kOk;
  if (position_ < 0) return status_ = FileStatus::IoError, kOk;
  const std::string skip = textArgument(call, 1).substr(0, kMaxTokenSet);
  const std::string breaks = textArgument(call, 2).substr(0, kMaxTokenSet);
  const std::string_view token = readToken(skip, breaks);
  answerDecoded(call, token, position_ - static_cast<int64_t>(token.size()));
  return kOk;
}

ZunResult FileIoScript::readFile(ZunMmCallInfo& call) {
  if (!checkOpen(true, false)) return kOk;
  passByteOrderMark();
  const int64_t length = fileLength();
  if (length < 0 || position_ < 0) return status_ = FileStatus::IoError, kOk;
  if (position_ >= length) return call.result = ScriptValue(""), kOk;
  std::string bytes;
  try {
    bytes.resize(static_cast<size_t>(length - position_));
  } catch (const std::bad_alloc&) {
    call.result = ScriptValue("");
    return status_ = FileStatus::Memory, kOk;
  }
  const int64_t from = position_;
  size_t count = 0;
  readAt(asMutableBytes(bytes), count);
  bytes.resize(count);
  if (newlineConversion_) std::ranges::replace(bytes, kLf, kCr);
  answerDecoded(call, bytes, from);
  return kOk;
}

ZunResult FileIoScript::setNewlineConversion(ZunMmCallInfo& call) {
  int64_t on = 0;
  if (call.args.size() > 1) utils().ValueToInteger(call.args[1], on);
  newlineConversion_ = on != 0;
  return kOk;
}

ZunResult FileIoScript::deleteFile(ZunMmCallInfo& call) {
  if (!checkOpen(false, false)) return kOk;
  closeFile(call);
  status_ = failed(file_->Delete()) ? FileStatus::IoError : FileStatus::Ok;
  return kOk;
}

ZunResult FileIoScript::version(ZunMmCallInfo& call) {
  call.result = ScriptValue(kVersionText);
  return kOk;
}

// There is no system folder here; the bundle's own data folder is what a script can write to.
ZunResult FileIoScript::getOSDirectory(ZunMmCallInfo& call) {
  std::string folder;
  if (const auto info = query<IZunAppInfo>(callback())) info->GetInfo(AppInfo::DataFolder, folder);
  call.result = ScriptValue(folder);
  return kOk;
}

ZunResult FileIoScript::getCharSet(ZunMmCallInfo& call) {
  call.result = ScriptValue(charSet_);
  return kOk;
}

ZunResult FileIoScript::setCharSet(ZunMmCallInfo& call) {
  std::string name;
  if (call.args.size() < 2 || failed(utils().ValueToString(call.args[1], name))) {
    return status_ = FileStatus::IoError, kOk;
  }
  const CharsetKind kind = name.size() > kMaxCharsetName ? CharsetKind::Unknown : charsetKind(name);
  if (kind == CharsetKind::Unknown) return status_ = FileStatus::BadCharset, kOk;
  charSet_ = txt_FoldCaseAscii(name);
  charsetKind_ = kind;
  asciiTrails_ = asciiTrailCodePage(charSet_);
  designations_ = shiftsByDesignation(charSet_);
  utf7_ = isUtf7(charSet_);
  forgetShifts();
  learnByteOrder();
  status_ = FileStatus::Ok;
  return kOk;
}

ZunResult FileIoScript::readByteArray(ZunMmCallInfo& call) {
  if (!checkOpen(true, false)) return kOk;
  int64_t count = 0, offset = 1;
  if (call.args.size() > 1) utils().ValueToInteger(call.args[1], count);
  if (count < 0) return status_ = FileStatus::BadParameter, kOk;
  Ref<IZunByteArray> target;
  if (call.args.size() > 2) {
    if (const ZunResult result = unwrap(call.args[2], target); failed(result)) {
      return status_ = FileStatus::IoError, result;
    }
    if (call.args.size() > 3) utils().ValueToInteger(call.args[3], offset);
    if (offset < 1) return status_ = FileStatus::BadParameter, kOk;
  } else if (const ZunResult result = callback().CreateInstance(kByteArrayClassId, target); failed(result)) {
    return status_ = FileStatus::IoError, result;
  }
  const int64_t length = fileLength();
  if (length < 0 || position_ < 0) return status_ = FileStatus::IoError, kOk;
  if (position_ >= length) return status_ = FileStatus::EndOfFile, kOk;
  Bytes bytes(static_cast<size_t>(std::min(count, length - position_)));
  size_t got = 0;
  readAt(bytes, got);
  bytes.resize(got);
  if (const ZunResult result = target->WriteBytes(static_cast<size_t>(offset - 1), bytes); failed(result)) {
    return status_ = FileStatus::IoError, result;
  }
  status_ = FileStatus::Ok;
  return wrap(*query<IZunMmXValue>(target), call.result);
}

ZunResult FileIoScript::writeByteArray(ZunMmCallInfo& call) {
  if (!checkOpen(false, true)) return kOk;
  Ref<IZunByteArray> source;
  if (call.args.size() < 2) return status_ = FileStatus::IoError, kErrArgumentCount;
  if (const ZunResult result = unwrap(call.args[1], source); failed(result))
    return status_ = FileStatus::IoError, result;
  const int64_t size = static_cast<int64_t>(source->GetSize());
  int64_t offset = 1;
  if (call.args.size() > 2) utils().ValueToInteger(call.args[2], offset);
  std::optional<int64_t> count;
  if (call.args.size() > 3) {
    int64_t given = 0;
    utils().ValueToInteger(call.args[3], given);
    if (given < 0) return status_ = FileStatus::BadParameter, kOk;
    count = given;
  }
  // A count of 0 takes nothing, from wherever; otherwise nothing before the array's first byte is ever read.
  if (count != 0 && (offset < 1 || (count && offset > size))) return status_ = FileStatus::BadParameter, kOk;
  const int64_t available = std::max<int64_t>(size - offset + 1, 0);
  Bytes bytes(static_cast<size_t>(count ? std::min(*count, available) : available));
  if (!bytes.empty()) source->GetBytes(static_cast<size_t>(offset - 1), bytes);
  writeAt(bytes);
  return kOk;
}

namespace {

ZunResult registerFileIo(RegCache& cache, IZunCallback&) {
  registerScript<FileIoScript>(cache, scriptBanner("fileio"), Safety::UnrestrictedOnly);
  return kOk;
}

constexpr ClassRow kClasses[] = {classRow<FileIoScript>(), classRow<FileSupportFile>()};

}  // namespace

const ModuleRow kFileIoModule = {"FileIO", kClasses, &registerFileIo};

}  // namespace ruvi
