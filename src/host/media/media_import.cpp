// Reading images and palettes in the formats that agents bring.

#include "graphics/upcalls.h"
#include "interfaces/receptors.h"
#include "platform/streams/buf_stream.h"
#include "registry/media/agents.h"
#include "registry/registry.h"

namespace ruvi {
namespace {

// Runs the first reader that can feed the receptor from the rest of the stream. The stream stays where it was.
template <class Receptor>
ZunResult host_ReadIntoReceptor(BufStream& stream, FormatCode format, const ZunID& receptorClass, void* target) {
  Ref<IZunAgentServices> agents;
  Ref<Receptor> receptor;
  if (const ZunResult result = reg_CreateInstance(kMediaServicesClassId, agents); failed(result)) return result;
  if (const ZunResult result = reg_CreateInstance(receptorClass, receptor); failed(result)) return result;
  receptor->SetSourceInfo(target);

  const int64_t start = stream.position();
  const std::optional<Bytes> bytes = stream.readRest();
  stream.seek(start);
  if (!bytes) return kErrStreamPosition;
  const auto data = makeRef<DataObject>();
  data->SetBytes(format, *bytes);

  Ref<IZunReader> reader;
  const ZunResult result = agents->FindReader(data, Receptor::kId, reader);
  return failed(result) ? result : reader->ReadInto(*receptor, Receptor::kId);
}

}  // namespace

DecodedImage img_ImportThroughAgent(BufStream& stream, FourCC kind) {
  DecodedImage image;
  return succeeded(host_ReadIntoReceptor<IZunReceptorPixels>(stream, kind, kImageReceptorClassId, &image))
             ? image
             : DecodedImage();
}

Ref<ColorTable> media_ReadColorTable(BufStream& stream, FourCC kind) {
  Ref<ColorTable> table;
  return succeeded(host_ReadIntoReceptor<IZunReceptorPalette>(stream, kind, kPaletteReceptorClassId, &table)) ? table
                                                                                                              : nullptr;
}

}  // namespace ruvi
