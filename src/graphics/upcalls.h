// What graphics needs from the folders built on it.
#pragma once

#include "graphics/codecs/image_io.h"

namespace ruvi {

struct EditableText;
struct MovieScriptEnv;

// Read through whichever media agent knows the kind; null when there is none or it fails.
DecodedImage img_ImportThroughAgent(BufStream& stream, FourCC kind);
Ref<ColorTable> media_ReadColorTable(BufStream& stream, FourCC kind);
// Written by the writer of the agent whose format the kind names; false when there is none or it fails.
bool img_ExportThroughAgent(BufStream& stream, const Pixmap& pixmap, const ColorTable* table, FourCC kind);

// Lays the editor over the focused field, in the window of its movie. False when another editor shows there.
bool fld_ShowEditor(MovieScriptEnv& env, EditableText& field);

}  // namespace ruvi
