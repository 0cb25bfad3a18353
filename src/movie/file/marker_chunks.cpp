// Frame labels and channel names share one stored form, big-endian: i16 count; for each entry, and once more for the
// end, i16 number and the offset of its text; then the texts, one after the other.
#include "movie/file/stored_texts.h"
#include "movie/fonts/subst_map.h"
#include "movie/records/movie_versions.h"
#include "movie/records/player_record.h"
#include "platform/text/encoding.h"

namespace ruvi {
namespace {

constexpr size_t kEntrySize = 4;

std::optional<MarkerTable> parseMarkers(ByteSpan chunk) {
  ByteReader in(chunk);
  const int16_t count = in.i16();
  if (count == 0 && chunk.size() != 1 && (chunk.empty() || in.holds(1, kEntrySize))) return MarkerTable{};
  if (count <= 0 || !in.holds(count + 1, kEntrySize)) return std::nullopt;
  ByteReader entries = in.sub((count + 1) * kEntrySize);
  const std::string_view texts = asText(in.rest());

  MarkerTable markers;
  int16_t number = entries.i16();
  size_t start = entries.u16();
  while (!entries.atEnd()) {
    const int16_t nextNumber = entries.i16();
    const size_t end = entries.u16();
    if (end < start || end > texts.size()) return std::nullopt;
    markers.push_back({std::exchange(number, nextNumber), std::string(texts.substr(start, end - start))});
    start = end;
  }
  return markers;
}

// Nothing when the table is too large for the form.
std::optional<Bytes> buildMarkers(const MarkerTable& markers) {
  ByteWriter out;
  std::string texts;
  out.u16(markers.size());
  for (const Marker& marker : markers) {
    out.i16(marker.number);
    out.u16(texts.size());
    texts += marker.text;
  }
  out.i16(0);
  out.u16(texts.size());
  out.text(texts);
  return markers.size() <= INT16_MAX && texts.size() <= UINT16_MAX ? std::optional(out.take()) : std::nullopt;
}

bool readMarkers(MovieRecord& movie, MarkerTable& table, bool& lost, BufStream& stream, uint32_t length) {
  table.clear();
  lost = true;
  const std::optional<Bytes> chunk = stream.readBytes(length);
  std::optional<MarkerTable> markers = chunk ? parseMarkers(*chunk) : std::nullopt;
  if (!markers) {
    err_SetPlayerError(*movie.context, chunk ? PlayerError::DamagedData : PlayerError::ReadFailed);
    return false;
  }
  table = std::move(*markers);
  lost = false;
  if (mov_GetProductVersion(movie.config) >= kProductWithUtf8) return true;
  for (Marker& marker : table) {
    font_MapCharsFromMac(movie.fontSubstMap.get(), marker.text);
    marker.text = txt_SystemToUtf8(marker.text);
  }
  return true;
}

bool writeMarkers(MovieRecord& movie, const MarkerTable& table, bool lost, BufStream* stream, uint32_t& length) {
  if (lost && table.empty()) {
    length = 0;
    return true;
  }
  const std::optional<Bytes> chunk = buildMarkers(table);
  const bool written = chunk && (!stream || stream->write(*chunk));
  length = written ? static_cast<uint32_t>(chunk->size()) : 0;
  if (!written) err_SetPlayerError(*movie.context, PlayerError::StreamFailed);
  return written;
}

}  // namespace

bool mov_ReadFrameLabels(MovieRecord& movie, BufStream& stream, uint32_t length) {
  return readMarkers(movie, movie.labels, movie.labelsLost, stream, length);
}

bool mov_WriteFrameLabels(MovieRecord& movie, BufStream* stream, uint32_t& length) {
  return writeMarkers(movie, movie.labels, movie.labelsLost, stream, length);
}

bool mov_ReadChannelNames(MovieRecord& movie, BufStream& stream, uint32_t length) {
  return readMarkers(movie, movie.channelNames, movie.channelNamesLost, stream, length);
}

bool mov_WriteChannelNames(MovieRecord& movie, BufStream* stream, uint32_t& length) {
  return writeMarkers(movie, movie.channelNames, movie.channelNamesLost, stream, length);
}

}  // namespace ruvi
