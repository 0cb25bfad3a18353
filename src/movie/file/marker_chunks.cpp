// Frame labels and channel names share one stored form, big-endian: i16 count; for each entry, and once more for the
// end, i16 number and the offset of its text; then the texts, one after the other.
#include "movie/file/stored_texts.h"
#include "movie/fonts/subst_map.h"
#include "movie/records/movie_versions.h"
#include "movie/records/player_record.h"
#include "platform/text/encoding.h"

namespace ruvi {
namespace {

// An entry is the 2-byte number followed by the 2-byte offset.
constexpr size_t kEntrySize = 4;

struct StoredMarkers {
  MarkerTable markers;
  MarkerEnd end;
};

std::optional<StoredMarkers> parseMarkers(ByteSpan chunk) {
  if (chunk.empty()) return StoredMarkers{};
  ByteReader in(chunk);
  const int16_t count = in.i16();
  // The closing entry makes one more than the count says: a count of 2 needs 3 entries, 12 bytes
  // after the count. A negative count is refused before it can become a size.
  if (chunk.size() == 1 || count < 0 || !in.holds(count + 1, kEntrySize)) return std::nullopt;
  ByteReader entries = in.sub((count + 1) * kEntrySize);
  const std::string_view texts = asText(in.rest());

  StoredMarkers stored;
  int16_t number = entries.i16();
  // Offsets count from the start of the texts, not of the chunk.
  size_t start = entries.u16();
  // A list without entries reads as empty whatever its closing entry says; that entry is kept only when it holds.
  if (start > texts.size()) return count == 0 ? std::optional(StoredMarkers{}) : std::nullopt;
  // An entry gives only where its text starts, so each text ends where the next entry's begins.
  // Entries (1, 0), (5, 3), (0, 7) over "abcdefgXY" give marker 1 "abc", marker 5 "defg" and the
  // end 0 with "XY".
  while (!entries.atEnd()) {
    const int16_t nextNumber = entries.i16();
    const size_t end = entries.u16();
    // Equal offsets make an empty text; falling ones would wrap the length below.
    if (end < start || end > texts.size()) return std::nullopt;
    stored.markers.push_back({std::exchange(number, nextNumber), std::string(texts.substr(start, end - start))});
    start = end;
  }
  stored.end = {number, std::string(texts.substr(start))};
  return stored;
}

// Nothing when the table is too large for the form.
std::optional<Bytes> buildMarkers(const MarkerTable& markers, const MarkerEnd& end) {
  ByteWriter out;
  std::string texts;
  out.u16(markers.size());
  for (const Marker& marker : markers) {
    out.i16(marker.number);
    out.u16(texts.size());
    texts += marker.text;
  }
  out.i16(end.number);
  out.u16(texts.size());
  texts += end.after;
  out.text(texts);
  // The sizes were narrowed while writing, so a table that is too large is dropped only here. No
  // offset exceeds the total length, so testing the total covers them all.
  return markers.size() <= INT16_MAX && texts.size() <= UINT16_MAX ? std::optional(out.take()) : std::nullopt;
}

// The character map works on the stored text, so it has to run before the change to UTF-8.
void convertOldText(MovieRecord& movie, std::string& text) {
  font_MapCharsFromMac(movie.fontSubstMap.get(), text);
  text = txt_SystemToUtf8(text);
}

bool readMarkers(MovieRecord& movie, MarkerTable& table, MarkerEnd& end, bool& lost, BufStream& stream,
                 uint32_t length) {
  // Set up front so that either failure leaves an empty list marked as lost.
  table.clear();
  end = {};
  lost = true;
  const std::optional<Bytes> chunk = stream.readBytes(length);
  std::optional<StoredMarkers> stored = chunk ? parseMarkers(*chunk) : std::nullopt;
  if (!stored) {
    err_SetPlayerError(*movie.context, chunk ? PlayerError::DamagedData : PlayerError::ReadFailed);
    return false;
  }
  table = std::move(stored->markers);
  end = std::move(stored->end);
  lost = false;
  // The version comes from movie.config, which must therefore be filled in before the lists are
  // read.
  if (mov_GetProductVersion(movie.config) >= kProductWithUtf8) return true;
  for (Marker& marker : table) convertOldText(movie, marker.text);
  convertOldText(movie, end.after);
  return true;
}

bool writeMarkers(MovieRecord& movie, const MarkerTable& table, const MarkerEnd& end, bool lost, BufStream* stream,
                  uint32_t& length) {
  // A list that was lost and never refilled produces no bytes, and FileWriter::add then makes no
  // chunk for it. Once it has an entry again it is written as usual.
  if (lost && table.empty()) {
    length = 0;
    return true;
  }
  const std::optional<Bytes> chunk = buildMarkers(table, end);
  // Without a stream nothing is written, but the length is still worked out.
  const bool written = chunk && (!stream || stream->write(*chunk));
  length = written ? static_cast<uint32_t>(chunk->size()) : 0;
  if (!written) err_SetPlayerError(*movie.context, PlayerError::StreamFailed);
  return written;
}

}  // namespace

bool mov_ReadFrameLabels(MovieRecord& movie, BufStream& stream, uint32_t length) {
  return readMarkers(movie, movie.labels, movie.labelsEnd, movie.labelsLost, stream, length);
}

bool mov_WriteFrameLabels(MovieRecord& movie, BufStream* stream, uint32_t& length) {
  return writeMarkers(movie, movie.labels, movie.labelsEnd, movie.labelsLost, stream, length);
}

// Channel names have a lost flag of their own, so damage to them does not touch the labels.
bool mov_ReadChannelNames(MovieRecord& movie, BufStream& stream, uint32_t length) {
  return readMarkers(movie, movie.channelNames, movie.channelNamesEnd, movie.channelNamesLost, stream, length);
}

bool mov_WriteChannelNames(MovieRecord& movie, BufStream* stream, uint32_t& length) {
  return writeMarkers(movie, movie.channelNames, movie.channelNamesEnd, movie.channelNamesLost, stream, length);
}

}  // namespace ruvi
