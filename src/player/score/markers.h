// The labels of a score's frames, and the names of its channels. Both are MarkerTables, which readers index directly.
#pragma once

#include <string_view>

#include "movie/records/movie_record.h"

namespace ruvi {

// The index of the first marker at or after the frame; the table's size when there is none.
size_t plr_LabelIndexAtOrAfter(const MarkerTable& table, int frame);
// Null when there is no marker at exactly that number.
const Marker* findMarker(const MarkerTable& table, int number);

// These compare a text's first line, whatever its case, and answer 0 when there is no such label or name.
int plr_FrameOfLabel(const MovieRecord& movie, std::string_view label);
int plr_ChannelOfName(const MovieRecord& movie, std::string_view name);

// An empty text removes the marker. A text is cut at 255 characters.
// False when the label would not fit in the table, which then stays as it was.
bool plr_SetFrameLabel(MovieRecord& movie, int frame, std::string_view label);
void plr_SetChannelName(MovieRecord& movie, int channel, std::string_view name);
// Installs other labels; they are in the order of their frames.
void plr_StoreMarkerTable(MovieRecord& movie, MarkerTable labels);

}  // namespace ruvi
