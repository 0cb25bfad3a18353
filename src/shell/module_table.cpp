/*
 * Holds the list of linked-in modules, in their order of registration, and hands it out as a view.
 * The list starts as a copy of the fixed table, and an ExtraModule appends one row for its
 * lifetime, so that row comes after the fixed ones.
 */
#include "shell/module_table.h"

#include <initializer_list>
#include <vector>

#include "3d/script/module/world_module.h"
#include "host/host_module.h"
#include "modules/bitmapfilters/filter_module.h"
#include "modules/modules.h"
#include "modules/palette/palette_agent.h"
#include "modules/png/png_agent.h"
#include "net/modules.h"
#include "sound/channels/channel_access.h"
#include "sound/engine/sound_engine_module.h"
#include "sound/qla/streaming_module.h"
#include "sound/script/sound_channel_module.h"
#include "sound/sound_module.h"
#include "text/engine/text_manager.h"
#include "text/module/text_member_module.h"

namespace ruvi {

namespace {

// A module comes after those whose classes it needs as it registers.
const std::initializer_list<const ModuleRow*> kModules = {
    &kHostModule,
    &kBitmapFilterModule,
    &kSoundEngineModule,
    &kSoundAccessModule,
    &kSoundFormatsModule,
    &kMediaIoModule,
    &kStreamingAudioModule,
    &kPngModule,
    &kPaletteFileModule,
    &kInetModule,
    &kHostNetModule,
    &kNetOrmelModule,
    &kColorRatioModule,
    &kByteArrayModule,
    &kMatrixModule,
    &kFileIoModule,
    &kXmlModule,
    &kGameCenterModule,
    &kPurchaseModule,
    &kBannerAdModule,
    &kSoundChannelModule,
    &kTextEngineModule,
    &kTextMemberModule,
    &kQuellarin3dModule,
    &kServiceShutdownModule,
};

std::vector<const ModuleRow*> modules = kModules;

}  // namespace

// The view points into the vector, whose rows may move when an ExtraModule is made, so take it
// anew after that.
std::span<const ModuleRow* const> staticModules() { return modules; }

// Only the row's address is kept, so the row must outlive this object.
ExtraModule::ExtraModule(const ModuleRow& module) { modules.push_back(&module); }

// Takes off the last row without looking which it is, so these objects must end in the reverse
// order of their making.
ExtraModule::~ExtraModule() { modules.pop_back(); }

}  // namespace ruvi
