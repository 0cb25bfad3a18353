// What the hosting of modules needs from the player and the host.
#pragma once

#include <optional>
#include <string_view>

#include "container/chunk_file.h"
#include "interfaces/member_refs.h"
#include "interfaces/script_value.h"

namespace ruvi {

class Pixmap;
struct StageContext;

enum class PlixError : int32_t { DuplicateClass = 2, MissingClass = 3, OutOfMemory = 8 };
void host_AlertPlixError(PlixError code, std::string_view first, std::string_view second = {});

// Script values made for, or read in, the movie of a stage. A negative channel is a sound channel.
ScriptValue host_PaletteRefToValue(StageContext& stage, MovieMemberRef palette);
ScriptValue host_ChannelToValue(StageContext& stage, int32_t channel);
std::optional<int32_t> host_ValueToChannel(const ScriptValue& value);

// A closed stream, for a module, over one chunk of `file` (`length` bytes) or, for kNoChunk, over the whole file.
ZunResult host_NewChunkStream(ChunkFile& file, ChunkIndex chunk, int64_t length, Ref<IZunStream>& stream);

}  // namespace ruvi
