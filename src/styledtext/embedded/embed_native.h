// Embedded objects in the native document format: key 298 holds the shared images of kind-33 objects, key 20 one
// record per object record. Styles name their object by a number, the 1-based position of the object among the
// distinct objects of the style table; nothing stored is ever an address.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "styledtext/embedded/embed_record.h"

namespace ruvi {

struct SteDocument;
struct SteNativeWriter;
class SteNativeReader;

inline constexpr int16_t kSteEmbedKey = 20;
inline constexpr int16_t kSteSharedImageKey = 298;
inline constexpr int64_t kSteChainContinues = -1;

// Writes one finished payload as a key record; the answer is 0 or the failure that stops the writing.
using SteKeyRecordPut = std::function<int16_t(int16_t key, SteNativeWriter& payload)>;

// What the reader keeps between key records: the record a continuing record chains to, and where the shared
// images of this reading begin in the document's list (objects name them by their position in the file).
struct SteEmbedReadState {
  SteEmbedPtr last;
  std::optional<size_t> firstImage;
};

int16_t ste_WriteEmbeds(SteDocument& document, const SteKeyRecordPut& put);
void ste_WriteEmbedRecord(SteNativeWriter& payload, const std::vector<std::shared_ptr<SteSharedImage>>& images,
                          const SteEmbedRecord& record, int64_t number);
void ste_WriteEmbedFrame(SteNativeWriter& payload, const SteEmbedRecord& record);
void ste_WriteEmbedBlock(SteNativeWriter& payload, int64_t kind, const std::string& data);
// The 1-based position of an image in the list, or 0.
int64_t ste_FindInList(const std::vector<std::shared_ptr<SteSharedImage>>& list, const SteSharedImage* image);
// The number a style stores for its object: its position among the distinct objects of the style table, or 0.
int64_t ste_EmbedNumber(const SteDocument& document, const SteEmbedRecord* record);

// The reader of both keys; the answer is the loaded callback's, or 0.
int16_t ste_ReadEmbedKey(SteDocument& document, int16_t key, SteNativeReader& payload, SteEmbedReadState& state);
// `firstImage` is where this reading's shared images begin in the document's list.
SteEmbedPtr ste_ReadEmbedRecord(SteDocument& document, SteNativeReader& payload, int64_t& number,
                                size_t firstImage = 0);
void ste_ReadEmbedFrame(SteNativeReader& payload, SteEmbedRecord& record);
std::string ste_ReadEmbedBlock(SteNativeReader& payload, int64_t kind);
// A text of an embedded-object record, in 16-bit units when the document's names are.
std::string ste_ReadEmbedText(SteDocument& document, SteNativeReader& payload, size_t length);
void ste_WriteEmbedText(SteDocument& document, SteNativeWriter& payload, std::string_view text);

}  // namespace ruvi
