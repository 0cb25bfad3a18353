#include "styledtext/filters/import_source.h"

#include <algorithm>

#include "platform/text/encoding.h"
#include "platform/text/text.h"
#include "styledtext/formats/characters.h"

namespace ruvi {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";
constexpr size_t kLongestCharacter = 4;  // bytes of one character in any code page a source may declare
// How far into a source its declaration of a code page is looked for: a page's head, with the scripts and style
// sheets that saved pages carry before their meta tags, and not a whole long document.
constexpr size_t kDeclarationReach = 64 * 1024;

// The bytes at the end of UTF-16 `block` that do not make a whole character: an odd byte, a lone high surrogate.
size_t unfinishedUnits(std::string_view block, bool bigEndian) {
  size_t tail = block.size() % 2;
  const size_t whole = block.size() - tail;
  if (whole >= 2) {
    const auto first = static_cast<uint8_t>(block[whole - 2]);
    const auto second = static_cast<uint8_t>(block[whole - 1]);
    const uint16_t unit =
        bigEndian ? static_cast<uint16_t>(first << 8 | second) : static_cast<uint16_t>(second << 8 | first);
    if (unit >= 0xD800 && unit < 0xDC00) tail += 2;
  }
  return tail;
}

// How a block reads as UTF-8: its characters of several bytes, and the bytes that begin no character.
struct Utf8Census {
  size_t wide = 0;
  size_t strays = 0;
};

Utf8Census utf8Census(std::string_view text) {
  Utf8Census census;
  for (size_t stop = 0;; text.remove_prefix(stop + 1), ++census.strays) {
    const bool valid = txt_IsValidUtf8(text, &stop);
    const std::string_view whole = text.substr(0, stop);
    census.wide += static_cast<size_t>(
        std::count_if(whole.begin(), whole.end(), [](char c) { return static_cast<uint8_t>(c) >= 0xC0; }));
    if (valid) break;
  }
  return census;
}

}  // namespace

int16_t SteImportSource::AttachSource(SteFileProc* proc, std::optional<std::string_view> memorySource, int64_t start,
                                      int64_t end, bool buffered) {
  if (proc) {
    proc_ = proc;
  } else if (memorySource) {
    memoryReader_ = SteMemoryReader(*memorySource);
    proc_ = &memoryReader_;
  } else {
    proc_ = &nullReader_;
  }
  sourcePosition_ = startPosition_ = start;
  endPosition_ = end;
  encoding_ = SteSourceEncoding::Unknown;
  declaredPage_.reset();
  // Bytes that are UTF-8 throughout are text in it, as a script's string is, whatever the text says of itself.
  unicodeSource_ = !proc && memorySource && txt_IsValidUtf8(*memorySource);
  readBuffer_.clear();
  readIndex_ = 0;
  bufferedSourceBytes_ = 0;
  capture_.reset();
  replay_.clear();
  replayIndex_ = 0;
  lastResult_ = 0;
  if (endPosition_ == -1) {
    int64_t sourceEnd = 0;
    const int16_t result = proc_->endPosition(sourceEnd);
    if (result != 0) return result;
    endPosition_ = sourceEnd;
    proc_->setPosition(startPosition_);
  }
  if (!buffered) return 0;
  lastResult_ = fillBuffer();
  return lastResult_ == kSteEndOfSource ? 0 : lastResult_;
}

int16_t SteImportSource::ReadBlock(std::string& out, size_t length) {
  const int64_t room = endPosition_ - sourcePosition_;
  if (room <= 0) return kSteEndOfSource;
  const int64_t wanted = std::min<int64_t>(static_cast<int64_t>(length), room);
  std::string block(static_cast<size_t>(wanted), '\0');
  int64_t got = wanted;
  const int64_t before = sourcePosition_;
  int64_t position = sourcePosition_;
  const int16_t result = (*proc_)(block.data(), SteFileVerb::Transfer, position, got);
  if (result != 0 && !(result == kSteEndOfSource && got > 0)) return result;
  block.resize(static_cast<size_t>(std::clamp<int64_t>(got, 0, wanted)));
  sourcePosition_ = before + static_cast<int64_t>(block.size());
  std::string_view text = block;

  if (encoding_ == SteSourceEncoding::Unknown) {
    if (text.starts_with(kUtf8Mark)) {
      encoding_ = SteSourceEncoding::Utf8;
      text.remove_prefix(kUtf8Mark.size());
    } else if (text.starts_with(kUtf16LittleMark)) {
      encoding_ = SteSourceEncoding::Utf16Little;
      text.remove_prefix(kUtf16LittleMark.size());
    } else if (text.starts_with(kUtf16BigMark)) {
      encoding_ = SteSourceEncoding::Utf16Big;
      text.remove_prefix(kUtf16BigMark.size());
    } else if (const std::optional<CodePage> page = txt_UnmarkedUtf16(text)) {
      encoding_ = *page == kCodePageUtf16Big ? SteSourceEncoding::Utf16Big : SteSourceEncoding::Utf16Little;
    } else {
      encoding_ = SteSourceEncoding::Unmarked;
      if (codePageFinder_ && !keepBytes_ && !unicodeSource_) {
        const std::string opening = openingBytes(text);
        const std::string_view whole =
            std::string_view(opening).substr(0, opening.size() - ste_UnfinishedTail(opening));
        const Utf8Census census = utf8Census(whole);
        if (!(census.wide > 0 && census.strays == 0)) declaredPage_ = codePageFinder_(opening);
      }
    }
  }

  // A character that the block cuts is read whole with the next block.
  const bool more = sourcePosition_ < endPosition_;
  const bool utf16 = encoding_ == SteSourceEncoding::Utf16Little || encoding_ == SteSourceEncoding::Utf16Big;
  size_t tail = utf16 ? unfinishedUnits(text, encoding_ == SteSourceEncoding::Utf16Big) : ste_UnfinishedTail(text);
  if (!more || tail >= text.size()) tail = 0;
  if (declaredPage_) {
    // A character of several bytes that the block cuts does not convert; it is read whole with the next block.
    tail = 0;
    if (more) {
      while (tail < kLongestCharacter && tail < text.size() &&
             !txt_ToUtf8(text.substr(0, text.size() - tail), *declaredPage_, Unconvertible::Fail))
        ++tail;
      if (tail == kLongestCharacter || tail == text.size()) tail = 0;
    }
  }
  // Text whose characters of several bytes outnumber the bytes that begin none is UTF-8 with a few stray bytes, as a
  // page pieced together from parts may hold, and so is the rest of the source: read in another code page, each of
  // its characters would become two or three.
  if (!utf16 && !keepBytes_ && !declaredPage_ && encoding_ == SteSourceEncoding::Unmarked) {
    const Utf8Census census = utf8Census(text.substr(0, text.size() - tail));
    if (census.wide > census.strays) encoding_ = SteSourceEncoding::Utf8;
  }
  if (tail > 0 && !utf16 && !declaredPage_ && encoding_ != SteSourceEncoding::Utf8 &&
      !txt_IsValidUtf8(text.substr(0, text.size() - tail)))
    tail = 0;
  if (tail > 0) {
    text.remove_suffix(tail);
    sourcePosition_ -= static_cast<int64_t>(tail);
    proc_->setPosition(sourcePosition_);
  }

  // Convert first, and only then make NUL characters spaces, so that UTF-16 text keeps its zero bytes.
  std::string converted;
  if (utf16) {
    std::string units(text);
    if (encoding_ == SteSourceEncoding::Utf16Big) {
      for (size_t i = 0; i + 1 < units.size(); i += 2) std::swap(units[i], units[i + 1]);
    }
    converted = txt_Utf16ToUtf8(units).value_or(std::string());
  } else if (declaredPage_) {
    converted = txt_ToUtf8(text, *declaredPage_).value_or(std::string());
  } else if (keepBytes_ || txt_IsValidUtf8(text)) {
    converted.assign(text);
  } else if (encoding_ == SteSourceEncoding::Unmarked) {
    converted = txt_SystemToUtf8(text);
  } else {
    converted = txt_RepairUtf8(text);
  }
  std::replace(converted.begin(), converted.end(), '\0', ' ');
  out += converted;
  return result == kSteEndOfSource ? kSteOk : result;
}

std::string SteImportSource::openingBytes(std::string_view firstBlock) {
  std::string opening(firstBlock);
  int64_t position = sourcePosition_;
  while (opening.size() < kDeclarationReach && position < endPosition_) {
    const size_t wanted = std::min<size_t>(kSteImportBlockSize, kDeclarationReach - opening.size());
    std::string block(std::min<int64_t>(static_cast<int64_t>(wanted), endPosition_ - position), '\0');
    int64_t got = static_cast<int64_t>(block.size());
    int64_t at = position;
    const int16_t result = (*proc_)(block.data(), SteFileVerb::Transfer, at, got);
    if (result != 0 && !(result == kSteEndOfSource && got > 0)) break;
    const auto size = std::clamp<int64_t>(got, 0, static_cast<int64_t>(block.size()));
    if (size == 0) break;
    opening.append(block, 0, static_cast<size_t>(size));
    position += size;
  }
  proc_->setPosition(sourcePosition_);
  return opening;
}

int16_t SteImportSource::fillBuffer() {
  readBuffer_.clear();
  readIndex_ = 0;
  const int64_t before = sourcePosition_;
  const int16_t result = ReadBlock(readBuffer_, kSteImportBlockSize);
  bufferedSourceBytes_ = sourcePosition_ - before;
  return result;
}

int16_t SteImportSource::ReadChar(uint8_t& byte) {
  if (replayIndex_ < replay_.size()) {
    byte = static_cast<uint8_t>(replay_[replayIndex_++]);
    if (replayIndex_ == replay_.size()) {
      replay_.clear();
      replayIndex_ = 0;
    }
  } else {
    if (readIndex_ >= readBuffer_.size()) {
      byte = 0;
      return kSteEndOfSource;
    }
    byte = static_cast<uint8_t>(readBuffer_[readIndex_++]);
    if (capture_) *capture_ += static_cast<char>(byte);
    if (readIndex_ >= readBuffer_.size() && sourcePosition_ < endPosition_) {
      const int16_t result = fillBuffer();
      if (result != 0 && result != kSteEndOfSource) lastResult_ = result;
    }
  }
  previousChar_ = lastChar_;
  lastChar_ = byte;
  return kSteOk;
}

void SteImportSource::readAhead(size_t count) {
  while (readBuffer_.size() - std::min(readIndex_, readBuffer_.size()) < count && sourcePosition_ < endPosition_) {
    // The unread bytes stay, standing for their share of the source bytes behind the buffer.
    const size_t unread = readBuffer_.size() - std::min(readIndex_, readBuffer_.size());
    const int64_t unreadSource = readBuffer_.empty()
                                     ? 0
                                     : static_cast<int64_t>(static_cast<double>(unread) * bufferedSourceBytes_ /
                                                            static_cast<double>(readBuffer_.size()));
    readBuffer_.erase(0, readBuffer_.size() - unread);
    readIndex_ = 0;
    const int64_t before = sourcePosition_;
    const int16_t result = ReadBlock(readBuffer_, kSteImportBlockSize);
    bufferedSourceBytes_ = unreadSource + (sourcePosition_ - before);
    if (result != 0) {
      if (result != kSteEndOfSource) lastResult_ = result;
      break;
    }
    if (sourcePosition_ == before) break;
  }
}

uint8_t SteImportSource::PeekAhead(size_t distance) {
  const size_t replayLeft = replay_.size() - replayIndex_;
  if (distance < replayLeft) return static_cast<uint8_t>(replay_[replayIndex_ + distance]);
  const size_t ahead = distance - replayLeft;
  if (readIndex_ + ahead >= readBuffer_.size()) readAhead(ahead + 1);
  const size_t at = readIndex_ + ahead;
  return at < readBuffer_.size() ? static_cast<uint8_t>(readBuffer_[at]) : 0;
}

std::string SteImportSource::TakeCapture() {
  std::string bytes = capture_ ? std::move(*capture_) : std::string();
  capture_.reset();
  return bytes;
}

void SteImportSource::ReplayBytes(std::optional<std::string> bytes) {
  std::string given = bytes ? std::move(*bytes) : TakeCapture();
  // Bytes not yet replayed stay after the new ones.
  given += std::string_view(replay_).substr(replayIndex_);
  replay_ = std::move(given);
  replayIndex_ = 0;
}

int64_t SteImportSource::consumed() const {
  const size_t unread = readBuffer_.size() - std::min(readIndex_, readBuffer_.size());
  const int64_t unreadSource = readBuffer_.empty()
                                   ? 0
                                   : static_cast<int64_t>(static_cast<double>(unread) * bufferedSourceBytes_ /
                                                          static_cast<double>(readBuffer_.size()));
  return sourcePosition_ - startPosition_ - unreadSource;
}

bool SteImportSource::atEnd() const { return replayIndex_ >= replay_.size() && readIndex_ >= readBuffer_.size(); }

}  // namespace ruvi
