/*
 * Looks up and edits the labels and channel names of a movie, which share one form: a table in
 * ascending order of number. Both setters go through setText, which cuts the text, checks the room
 * and keeps the order that plr_LabelIndexAtOrAfter and findMarker rely on. An edit that changes a
 * table ends in noteChanged, which marks the movie as modified and notifies the listeners.
 */
#include "player/score/markers.h"

#include <algorithm>

#include "movie/movie_change.h"
#include "movie/records/entry_scope.h"
#include "platform/text/text.h"
#include "stage/stage_context.h"
#include "stage/upcalls.h"

namespace ruvi {
namespace {

constexpr MovieChange kLabelsChanged{16};
constexpr MovieChange kChannelNameChanged{35};

constexpr size_t kLongestMarkerText = 255;  // in characters
constexpr size_t kMostMarkerBytes = 32000;  // of a table; once past it, no text grows

// Without a return character `find` gives npos and the whole text is compared. "Start\rnotes" is
// found as "start". Of several equal texts the one with the lowest number wins.
int numberOfText(const MarkerTable& table, std::string_view text) {
  const auto found = std::ranges::find_if(table, [text](const Marker& marker) {
    return txt_EqualNoCase(std::string_view(marker.text).substr(0, marker.text.find('\r')), text);
  });
  return found == table.end() ? 0 : found->number;
}

// Only a total above the limit is full, so the text that crosses it is still taken: at 31,990
// bytes a new one of 100 fits, and the table is full from then on.
bool isFull(const MarkerTable& table) {
  size_t bytes = 0;
  for (const Marker& marker : table) bytes += marker.text.size();
  return bytes > kMostMarkerBytes;
}

enum class TextChange { Made, NoneNeeded, TableFull };

TextChange setText(MarkerTable& table, int number, std::string_view text) {
  // A marker stores its number in 16 bits, so numbers beyond that are turned away before the cast
  // below.
  if (number <= 0 || number > INT16_MAX) return TextChange::NoneNeeded;
  text = text.substr(0, txt_CharsToBytes(text, kLongestMarkerText));
  const Marker* old = findMarker(table, number);
  const std::string_view oldText = old ? std::string_view(old->text) : "";
  if (!old && text.empty()) return TextChange::NoneNeeded;
  // Only growth is refused. A full table can still have texts shortened, replaced by one of equal
  // size or removed.
  if (text.size() > oldText.size() && isFull(table)) return TextChange::TableFull;
  Marker marker{static_cast<int16_t>(number), std::string(text)};
  auto place = table.begin() + static_cast<ptrdiff_t>(plr_LabelIndexAtOrAfter(table, number));
  // Erasing gives the place of the following marker, so the new text lands at the same index. With
  // markers at 1, 5 and 9, setting 5 erases index 1 and inserts before 9.
  if (old) place = table.erase(place);
  if (!marker.text.empty()) table.insert(place, std::move(marker));
  return TextChange::Made;
}

void noteChanged(MovieRecord& movie, MovieChange change = kLabelsChanged, int number = 0) {
  movie.modified = true;
  mov_NotifyMovieChange(movie.stage, change, number);
}

MovieRecord& movieOf(MovieContext& context, StageContext* stage) { return stage ? *stage->movie : *context.movie; }

}  // namespace

// Stops at the first number that is large enough, so it is right only for a table in ascending
// order.
size_t plr_LabelIndexAtOrAfter(const MarkerTable& table, int frame) {
  return std::ranges::find_if(table, [frame](const Marker& marker) { return marker.number >= frame; }) - table.begin();
}

const Marker* findMarker(const MarkerTable& table, int number) {
  const size_t index = plr_LabelIndexAtOrAfter(table, number);
  return index < table.size() && table[index].number == number ? &table[index] : nullptr;
}

int plr_FrameOfLabel(const MovieRecord& movie, std::string_view label) { return numberOfText(movie.labels, label); }

int plr_ChannelOfName(const MovieRecord& movie, std::string_view name) {
  return numberOfText(movie.channelNames, name);
}

// A list that was lost when the movie was read is the movie's again once something is put in it, and is saved from
// then on even when it is emptied.
bool plr_SetFrameLabel(MovieRecord& movie, int frame, std::string_view label) {
  // A text that needed no change counts as success; only a full table answers false.
  const TextChange change = setText(movie.labels, frame, label);
  if (change == TextChange::Made) {
    movie.labelsLost = false;
    noteChanged(movie);
  }
  return change != TextChange::TableFull;
}

void plr_SetChannelName(MovieRecord& movie, int channel, std::string_view name) {
  if (setText(movie.channelNames, channel, name) != TextChange::Made) return;
  movie.channelNamesLost = false;
  noteChanged(movie, kChannelNameChanged, channel);
}

void plr_StoreMarkerTable(MovieRecord& movie, MarkerTable labels) {
  // Installing an empty list leaves `labelsLost` as it was, since nothing was put in it.
  if (!labels.empty()) movie.labelsLost = false;
  movie.labels = std::move(labels);
  noteChanged(movie);
}

void plr_DeleteMarkersInRange(MovieContext& context, StageContext* stage, int firstFrame, int lastFrame) {
  MovieRecord& movie = movieOf(context, stage);
  const auto inRange = [&](const Marker& marker) { return marker.number >= firstFrame && marker.number <= lastFrame; };
  if (std::erase_if(movie.labels, inRange) > 0) noteChanged(movie);
}

void plr_ShiftMarkers(MovieContext& context, StageContext* stage, int fromFrame, int delta) {
  MovieRecord& movie = movieOf(context, stage);
  for (Marker& marker : movie.labels) {
    if (marker.number < fromFrame) continue;
    // Markers that move back stop at `fromFrame`, so they cannot pass those before it and the
    // table stays in order. With `fromFrame` 10 and a delta of 5, markers at 8, 10 and 12 end at
    // 8, 15 and 17.
    marker.number = static_cast<int16_t>(std::clamp(marker.number + delta, fromFrame, int{INT16_MAX}));
  }
  noteChanged(movie);
}

}  // namespace ruvi
